// Bank 745: bank 320's slip rules, the CNAB 400 remittance with its protest and message limits
// compared byte for byte with the file in data/, and the return read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/banks/gbCob320.h"
#include "collection/banks/gbCob745.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Base of both titles, called before they set their own fields. Agency and code are shorter than
// the fields they end up in, so zero filling shows in the bar code, while the slip prints them
// unfilled as "123/6789".
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "6789";
    c.DigitoCodigoCedente = "0";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("745");
    c.ContaBancaria.CodigoAgencia = "123";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 9);
}

// A protest five days after the due date, two instruction lines; the occurrence, kind and
// acceptance are the bank's whatever the title says.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "1";
    t.NossoNumero = "1234567";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.TipoOcorrencia = toRemessaBaixar;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // Five days is the smallest count the bank's check accepts; one day less would make the whole
    // remittance fail.
    t.DataProtesto = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    t.ValorAbatimento = centavos(500);
    t.EspecieDocumento = edRecibo;
    t.AceiteDocumento = adSim;
    // The outer blanks and the accents are deliberate: the byte comparison then also fixes how the
    // message field treats them.
    t.Instrucoes.Add("  Não receber após vencto ");
    t.Instrucoes.Add("Cobrar juros");
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// A protest on the due date, a discount, no instructions.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "2";
    t.NossoNumero = "87654321";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    // A protest on the due date itself must not be caught by the minimum of five days, or no file
    // would be written.
    t.DataProtesto = t.DataVencimento;
    t.ValorDocumento = centavos(25010);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank745 : public bank_fixture<TgbBanco745> {
protected:
    Bank745() { run.LayoutArquivo = laCNAB400; }

    TStringList um(const std::function<void(TgbTitulo&)>& muda)
    {
        run.Titulos.Clear();
        adicionar(run, titulo_um, muda);
        return linhas();
    }
};

}  // namespace

TEST_F(Bank745, SlipRulesAreBank320s)
{
    EXPECT_NE(runtime::FindClass("TgbBanco745"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "CITIBANK");
    // Compared with bank 320's own function instead of a fixed digit, so the two banks cannot
    // drift apart unnoticed.
    EXPECT_EQ(t.DigitoNossoNumero(), TgbBanco320::CalcularDigitoNossoNumero(t));
    // The 25 digits start with a 5, carry the code 6789 and end with the number 1234567; zeros
    // fill the rest.
    EXPECT_EQ(TgbBanco745::GetCampoLivreCodigoBarra(t), "5006789000000000001234567");
    std::string agencia, nosso, carteira, especie;
    TgbBanco745::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "123/6789");
    // The portfolio is padded with blanks to three characters, so code that compares it must not
    // expect a bare "1".
    EXPECT_EQ(carteira, "1  ");

    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco745::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o CITIBANK não está está disponível para o layout "
              "laCNAB240");
}

TEST_F(Bank745, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob745_400.rem")));
}

TEST_F(Bank745, TitleOfAnotherBankWritesNoFile)
{
    adicionar(run, titulo_um);
    // The good title comes first, so the refusal happens when a valid record has already been
    // possible. The host must still leave no file behind, not one holding the first title alone.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("320"); });
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), "Titulo não pertence ao banco 745 - CITIBANK");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

TEST_F(Bank745, ProtestDaysAndMessageLimits)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // Days are cut to whole ones, not rounded: 5.5 counts as 5 and gives "0605", while 4.9 counts
    // as 4 and is refused. The field is "06" followed by two digits of days, so 99 is the largest
    // that fits. A protest date before the due date is treated like none and gives "0000".
    const struct {
        double protesto;  // days after the due date; 0 no protest date
        const char* campo;  // 157-160, or the error
    } casos[] = {
        {0, "0000"}, {-3, "0000"}, {5, "0605"}, {5.5, "0605"}, {99, "0699"},
        {4, "Quantidade de dias para protesto menor que 5"},
        {4.9, "Quantidade de dias para protesto menor que 5"},
        {100, "Quantidade de dias para protesto maior que 99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protesto);
        const auto muda = [&](TgbTitulo& t) {
            t.DataVencimento = venc;
            // Zero must become an empty date here; adding it to the due date would test a protest
            // on that day instead.
            t.DataProtesto = c.protesto == 0 ? 0 : venc + c.protesto;
        };
        // The length tells the two kinds of case apart: four characters are the expected field, a
        // longer text is the expected error. A new error text of four characters would be taken
        // for a field.
        if (Length(c.campo) == 4)
            EXPECT_EQ(Copy(um(muda)[1], 157, 4), c.campo);
        else
            EXPECT_EQ(mensagem([&] { um(muda); }), c.campo);
    }

    // The widest message that fits: an asterisk, 37 letters, a separating blank and "B" make 1 +
    // 37 + 1 + 1 = 40, the full width of the field at position 352.
    const std::string quarenta = "*" + std::string(37, 'A') + " B";
    const TStringList l = um([](TgbTitulo& t) {
        t.Instrucoes.Clear();
        t.Instrucoes.Add("A");
        t.Instrucoes.Add("B");
    });
    // Instructions are joined by one blank after a leading asterisk, and the rest of the 40
    // positions is filled with blanks.
    EXPECT_EQ(Copy(l[1], 352, 40), "*A B" + std::string(36, ' '));
    EXPECT_EQ(Copy(um([](TgbTitulo& t) {
                  t.Instrucoes.Clear();
                  t.Instrucoes.Add(std::string(37, 'A'));
                  t.Instrucoes.Add("B");
              })[1], 352, 40), quarenta);
    EXPECT_EQ(mensagem([&] {
                  um([](TgbTitulo& t) {
                      t.Instrucoes.Clear();
                      // One letter more than the accepted case. The separator counts towards the
                      // limit but the asterisk does not: 38 + 1 + 1 = 40, above 39, and the text
                      // is refused instead of being cut.
                      t.Instrucoes.Add(std::string(38, 'A'));
                      t.Instrucoes.Add("B");
                  });
              }),
              "Total de caracteres das mensagens superior a 39");
}

TEST_F(Bank745, ReturnReadBack)
{
    const TStringList arquivo = carregar("cob745_400.ret");
    // A value is set before reading so that the check below can tell "left alone" from "reset to
    // zero".
    run.NumeroArquivo = 5;
    ASSERT_TRUE(TgbBanco745::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 5);  // not in this return
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "01234");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "745");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    // The number comes back twelve digits long with zeros on the right, unlike the "1234567" that
    // titulo_um sends, so the two cannot be matched by plain equality.
    EXPECT_EQ(a.NossoNumero, "123456700000");
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    EXPECT_EQ(Trim(a.NumeroDocumento), "1001/1");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO/PAGAMENTO");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoDadosAlterados);
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 3, 15));
    EXPECT_EQ(b.TipoOcorrencia, toRetornoAbatimentoConcedido);
    // Type and text are looked up separately: code 03 gives a rebate type next to this text, and
    // both results are fixed here.
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "03-TRANSAÇÃO REJEITADA");
    // Each two-digit code found adds its text and one blank, which is why the result also ends in
    // a blank.
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando,
              "16-Id.registro de dados diferente de 1 (pos 1) 22-Número bancário inválido (pos 63) ");

    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(c.TipoOcorrencia, toRetornoAbatimentoCancelado);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "");

    TStringList l = arquivo;
    // Blanks positions 109 and 110, the occurrence, in the first detail. The text lookup accepts a
    // blank code, as the test below shows, but reading the return needs a number there and raises
    // an error.
    l[1].replace(108, 2, "  ");
    EXPECT_THROW(TgbBanco745::LerRetorno(run, l), runtime::EConvertError);
}

TEST(Bank745Texts, OccurrenceAndRejectionTexts)
{
    EXPECT_EQ(TgbBanco745::VerificaOcorrenciaOriginal("11"), "11-Em Ser (a vencer)");
    EXPECT_EQ(TgbBanco745::VerificaOcorrenciaOriginal("53"), "53-CUSTO DE SUSTAÇÃO");
    EXPECT_EQ(TgbBanco745::VerificaOcorrenciaOriginal("04"), "");
    EXPECT_EQ(TgbBanco745::VerificaOcorrenciaOriginal("  "), "");
    EXPECT_THROW(TgbBanco745::VerificaOcorrenciaOriginal("A1"), runtime::EConvertError);
    // The rejection field holds ten codes of two digits. Nine blank pairs are passed over and the
    // tenth is still read, so a blank pair does not end the search.
    EXPECT_EQ(TgbBanco745::VerificaMotivoRejeicaoComando(std::string(18, ' ') + "97"),
              "97-Falta data de desconto em alteração desta data. Mantendo o vencimento original ");
    EXPECT_EQ(TgbBanco745::VerificaMotivoRejeicaoComando(std::string(20, ' ')), "");
    // The valid 16 in front does not save the call: a pair that is not a number raises an error
    // and no partial text is returned.
    EXPECT_THROW(TgbBanco745::VerificaMotivoRejeicaoComando("16XY"), runtime::EConvertError);
}
