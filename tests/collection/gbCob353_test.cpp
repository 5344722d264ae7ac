// Bank 353: the slip rules, the CNAB 400 remittance compared byte for byte with the file in data/
// and the return read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "collection/banks/gbCob353.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills the beneficiary and the document dates that both titles share; titulo_um and titulo_dois
// call it first and then add their own fields. The agency has three digits here, so the expected
// texts below show it padded to four, as 0123.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "6789";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("353");
    c.ContaBancaria.CodigoAgencia = "123";
    c.ContaBancaria.DigitoAgencia = "4";
    c.ContaBancaria.NumeroConta = "56789";
    c.ContaBancaria.DigitoConta = "0";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    // Since this day differs from the file's date, a header dated from this field would not match
    // the expected remittance.
    t.DataProcessamento = EncodeDate(2026, 3, 8);  // the file's date is the 9th
}

// A seven-digit number, a discharge.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "1";
    t.NossoNumero = "1234567";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.TipoOcorrencia = toRemessaBaixar;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = EncodeDate(2026, 3, 25);
    // centavos takes a whole number of cents, so 150000 is 1,500.00; amounts stay exact and can be
    // compared with EXPECT_EQ.
    t.ValorDocumento = centavos(150000);
    t.ValorMoraJuros = centavos(75);
    t.ValorAbatimento = centavos(500);
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// An occurrence the bank has no code for, a discount.
void titulo_dois(TgbTitulo& t)
{
    // No protest date, interest or rebate is set in this title, so its record also covers how the
    // remittance writes absent values.
    cedente(t);
    t.Carteira = "2";
    t.NossoNumero = "87654321";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.TipoOcorrencia = toRemessaDispensarJuros;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.EspecieDocumento = edApoliceSeguro;
    t.AceiteDocumento = adNao;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// bank_fixture supplies the run, the output folder and gerar(). GoogleTest builds a new fixture
// object for each test, so a layout or title changed in one test does not reach the next.
class Bank353 : public bank_fixture<TgbBanco353> {
protected:
    Bank353() { run.LayoutArquivo = laCNAB400; }
};

}  // namespace

TEST_F(Bank353, SlipRules)
{
    EXPECT_NE(runtime::FindClass("TgbBanco353"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Santander");
    // The expected digit comes from the shared routine, so the checks below pin which digits and
    // arguments the bank passes to it, not the arithmetic itself. The agency and the account take
    // no part in it.
    const std::string digito = CalcularModulo11("1234567", 9, false);
    EXPECT_EQ(t.DigitoNossoNumero(), digito);
    // The free field is 25 characters: agency 0123, account 00056789, number 1234567, its
    // one-character digit and five zeros.
    EXPECT_EQ(TgbBanco353::GetCampoLivreCodigoBarra(t), "0123000567891234567" + digito + "00000");
    // especie starts as "DM" and must come back empty, which shows that FormatarBoleto overwrites
    // it instead of leaving the caller's value.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco353::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0123/00056789-0");
    EXPECT_EQ(nosso, "1234567-" + digito);
    EXPECT_EQ(carteira, "1  ");
    EXPECT_EQ(especie, "");

    // No title has been added in this test, so the refusal has to come from the layout alone.
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco353::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o Banco Santander não está está disponível para o "
              "layout laCNAB240");
}

TEST_F(Bank353, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    // The comparison is on whole file contents, so padding, accents, line ends and the order in
    // which the titles were added all count.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob353_400.rem")));
}

TEST_F(Bank353, TitleOfAnotherBankWritesNoFile)
{
    adicionar(run, titulo_um);
    // The change passed as third argument runs after titulo_dois has filled the title, which is
    // why it can replace the bank code that cedente set.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("033"); });
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), "Titulo não pertence ao banco 353 - Banco Santander");
    // The first title is valid, so this would fail if the host wrote records to disk before it had
    // checked the second one.
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

TEST_F(Bank353, ReturnReadBack)
{
    const TStringList arquivo = carregar("cob353_400.ret");
    ASSERT_TRUE(TgbBanco353::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 31);
    // An ASSERT is needed here because the code below indexes three titles; with fewer, going on
    // would read past the list.
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "0123");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "4");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "353");
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Carteira, "1");
        // The credit date equals the occurrence date in each of the three titles, including those
        // with years 1970 and 2069.
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.NossoNumero, "12345670");
    // The text fields come back with the padding of their fixed-width columns, hence the Trim
    // before comparing.
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    EXPECT_EQ(Trim(a.NumeroDocumento), "1001/1");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoDadosAlterados);
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Cedente.TipoInscricao, tiPessoaFisica);
    // Years have two digits in the record: 70 is read as 1970, and the third title's 69 as 2069,
    // the two sides of the century split.
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 3, 15));
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoAbatimentoCancelado);

    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.Cedente.TipoInscricao, tiOutro);
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 1, 1));
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "17-LIQUIDADO EM CARTÓRIO");
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);

    // Blank other credits or a blank occurrence code are refused; through the host no title stays.
    for (const auto& [pos, largura] : {std::pair{280, 13}, std::pair{109, 2}}) {
        SCOPED_TRACE(pos);
        // A new copy for each case, so the blanks of the first case are gone when the second is
        // tried.
        TStringList l = arquivo;
        // pos counts from 1 as the layout does and the string from 0, so 280 becomes index 279.
        // l[2] is the second title, after the header and the first title; the blanks have the
        // width they replace, so the record keeps its length.
        l[2].replace(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(largura),
                     std::string(static_cast<std::size_t>(largura), ' '));
        EXPECT_THROW(TgbBanco353::LerRetorno(run, l), runtime::EConvertError);
        run.NomeArquivo = pasta / "retorno.ret";
        l.SaveToFile(run.NomeArquivo);
        EXPECT_THROW(run.LerRetorno(), runtime::EConvertError);
        // The good read left three titles in the run and the first record of this file is still
        // readable, yet none may remain after the host's failed read.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

TEST(Bank353Texts, OccurrenceTexts)
{
    EXPECT_EQ(TgbBanco353::VerificaOcorrenciaOriginal("01"), "01-TÍTULO NÃO EXISTE");
    EXPECT_EQ(TgbBanco353::VerificaOcorrenciaOriginal("16"), "16-TÍT. JÁ BAIXADO/LIQUIDADO");
    EXPECT_EQ(TgbBanco353::VerificaOcorrenciaOriginal("18"), "");
    // Two blanks give an empty text here, although a return file with a blank occurrence code is
    // refused; that refusal does not come from this function.
    EXPECT_EQ(TgbBanco353::VerificaOcorrenciaOriginal("  "), "");
    EXPECT_THROW(TgbBanco353::VerificaOcorrenciaOriginal("0X"), runtime::EConvertError);
}
