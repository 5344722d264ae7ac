// Bank 394: bank 320's slip rules, the CNAB 400 remittance with the file number in header and
// trailer compared byte for byte with the file in data/, and the return read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/banks/gbCob394.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The beneficiary and dates common to the three titles. titulo_um and titulo_dois call it
// themselves, and titulo_tres gets it by way of titulo_dois.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "6789";
    c.DigitoCodigoCedente = "0";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("394");
    c.ContaBancaria.CodigoAgencia = "123";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 9);
}

// A number of three digits, 100.50.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "1";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // Fifteen days after the due date; the second title has no protest date, so the remittance
    // covers both cases.
    t.DataProtesto = EncodeDate(2026, 3, 25);
    t.ValorDocumento = centavos(10050);
    t.ValorMoraJuros = centavos(75);
    t.ValorAbatimento = centavos(500);
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// 0.25, a discount, kind "Outros".
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "2";
    t.NossoNumero = "87654321";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.TipoOcorrencia = toRemessaConcederDesconto;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(10);
    t.EspecieDocumento = edOutros;
    t.AceiteDocumento = adNao;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// A kind and an occurrence the bank has no code for, after a title with mapped ones.
void titulo_tres(TgbTitulo& t)
{
    // Starts from the second title and changes what differs, so any field added to titulo_dois
    // reaches this one too and changes its record in the expected file.
    titulo_dois(t);
    t.NossoNumero = "555";
    t.SeuNumero = "NF 1003/1";
    t.NumeroDocumento = "1003/1";
    t.TipoOcorrencia = toRemessaDispensarJuros;
    t.ValorDocumento = centavos(1000);
    // The date and the amount of the discount are both cleared; otherwise the 0.10 inherited from
    // titulo_dois would be written here as well.
    t.DataDesconto = 0;
    t.ValorDesconto = Currency();
    t.EspecieDocumento = edDuplicataServico;
}

class Bank394 : public bank_fixture<TgbBanco394> {
protected:
    Bank394() { run.LayoutArquivo = laCNAB400; }
};

}  // namespace

TEST_F(Bank394, SlipRulesAreBank320s)
{
    EXPECT_NE(runtime::FindClass("TgbBanco394"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BMC");
    // The digit is taken over the number padded to fourteen digits, without the agency or the
    // wallet.
    EXPECT_EQ(t.DigitoNossoNumero(), CalcularModulo11("00000000000123", 9, false));
    // A fixed 5 opens the field, the code 6789 ends at position 7 and the number 123 at position
    // 25, with zeros between them.
    EXPECT_EQ(TgbBanco394::GetCampoLivreCodigoBarra(t), "5006789000000000000000123");

    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco394::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o BMC não está está disponível para o layout "
              "laCNAB240");
}

TEST_F(Bank394, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    // The order matters: the third title has no codes of its own for kind and occurrence and
    // directly follows one that has, so a value carried over from the record before would show in
    // the comparison.
    adicionar(run, titulo_tres);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob394_400.rem")));

    // The file number keeps its last digits where its field is narrower, as the bank numbers them.
    run.NumeroArquivo = 1234;
    TStringList l;
    ASSERT_TRUE(TgbBanco394::GerarRemessa(run, l));
    // The header has six positions for the file number, so 1234 is padded to 001234.
    EXPECT_EQ(Copy(l[0], 109, 6), "001234");
    EXPECT_EQ(Copy(l[4], 392, 3), "234");
}

TEST_F(Bank394, TitleOfAnotherBankWritesNoFile)
{
    adicionar(run, titulo_um);
    // The valid first title comes before the foreign one, so the missing file shows that checking
    // is finished before anything is written.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("745"); });
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), "Titulo não pertence ao banco 394 - BMC");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

TEST_F(Bank394, ReturnReadBack)
{
    const TStringList arquivo = carregar("cob394_400.ret");
    ASSERT_TRUE(TgbBanco394::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 31);
    // Four titles are needed by the loop and by the table further down, which reads up to index 3;
    // hence an ASSERT.
    ASSERT_EQ(run.Titulos.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "0123");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "4");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "394");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Carteira, "1");
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.NossoNumero, "12300000000000");
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    EXPECT_EQ(Trim(a.NumeroDocumento), "1001/1");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação normal");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoDadosAlterados);
    // Two blanks, 17 characters of text and 31 blanks make 50. The reason is kept untrimmed, and
    // the code and the description hold the same text.
    const std::string motivo = "  TITULO JA BAIXADO" + std::string(31, ' ');
    EXPECT_EQ(a.MotivoRejeicaoComando, motivo);
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, motivo);
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(10050));
    // The amounts are read back as exact cents, 250 being 2.50, and each goes to a field of its
    // own.
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));

    // The rows belong to the second, third and fourth titles. Their dates also cover the century
    // split, with 70 read as 1970 and 69 as 2069.
    const struct {
        const char* codigo;
        TDateTime data;
        const char* texto;
    } casos[] = {
        {"49", EncodeDate(1970, 3, 15), "47-Pedido de baixa acatado"},
        {"17", EncodeDate(2069, 1, 1), "17-Outras liquidações"},
        {"47", EncodeDate(2026, 3, 2), ""},
    };
    for (int i = 0; i < 3; ++i) {
        // Title 0 was checked above, so row i of the table goes with title i + 1.
        const TgbTitulo& t = run.Titulos[i + 1];
        SCOPED_TRACE(casos[i].codigo);
        EXPECT_EQ(t.OcorrenciaOriginal, casos[i].codigo);
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, casos[i].texto);
        // The type is the general one for these three codes, whether or not the code has a text.
        EXPECT_EQ(t.TipoOcorrencia, toRetornoOutrasOcorrencias);
        EXPECT_EQ(t.DataOcorrencia, casos[i].data);
    }

    // Blank other credits or a blank occurrence code are refused; through the host no title stays.
    for (const auto& [pos, largura] : {std::pair{280, 13}, std::pair{109, 2}}) {
        SCOPED_TRACE(pos);
        TStringList l = arquivo;
        // The replacement is as wide as the field, so the record length stays right and the error
        // can only come from converting the blanks. Position 280 is index 279.
        l[2].replace(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(largura),
                     std::string(static_cast<std::size_t>(largura), ' '));
        EXPECT_THROW(TgbBanco394::LerRetorno(run, l), runtime::EConvertError);
        // The direct call above reads the list in memory; from here the same lines go through a
        // file, so that the host's own handling of a failure is covered too.
        run.NomeArquivo = pasta / "retorno.ret";
        l.SaveToFile(run.NomeArquivo);
        EXPECT_THROW(run.LerRetorno(), runtime::EConvertError);
        // The host must also drop what was read before the bad record, since the first title of
        // this file is good.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

TEST(Bank394Texts, OccurrenceTexts)
{
    EXPECT_EQ(TgbBanco394::VerificaOcorrenciaOriginal("02"), "02-Entrada confirmada");
    EXPECT_EQ(TgbBanco394::VerificaOcorrenciaOriginal("86"), "55-Pagamento");
    EXPECT_EQ(TgbBanco394::VerificaOcorrenciaOriginal("99"), "59-Outros");
    // Blanks give an empty text, while a code with a letter raises an error; a caller therefore
    // has to be ready for both.
    EXPECT_EQ(TgbBanco394::VerificaOcorrenciaOriginal("  "), "");
    EXPECT_THROW(TgbBanco394::VerificaOcorrenciaOriginal("X1"), runtime::EConvertError);
}
