// Bank 389: the slip rules, the CNAB 400 remittance compared byte for byte with the file in
// data/ whatever the run's layout, and the return read back with its texts.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob389.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Shared by both titles, which call it first. The beneficiary's code and its digit are kept apart,
// because the slip uses the code alone while the return gives both together. No account number is
// set.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "1234567";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("389");
    c.ContaBancaria.CodigoAgencia = "12";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.Carteira = "09";
}

void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.VariacaoCarteira = "019";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    // Interest starts one day after the due date; the second title leaves this date, the interest
    // and the rebate unset.
    t.DataMoraJuros = EncodeDate(2026, 3, 11);
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(10050);
    t.AceiteDocumento = adSim;
    t.ValorMoraJuros = centavos(75);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "45678";
    t.SeuNumero = "NF 1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    // 25 cents, an amount below one unit, so the record must fill its value field with leading
    // zeros.
    t.ValorDocumento = centavos(25);
    t.AceiteDocumento = adNao;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank389 : public bank_fixture<TgbBanco389> {
protected:
    // The layout is left as the base gives it, because this bank's remittance does not depend on
    // it; the file number is part of the expected bytes.
    Bank389() { run.NumeroArquivo = 7; }
};

}  // namespace

TEST_F(Bank389, SlipRulesThroughTheHost)
{
    EXPECT_NE(runtime::FindClass("TgbBanco389"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Mercantil Brasil");
    // 0012 0000000123 by weights 2 to 9 from the right: 29, 29 mod 11 = 7, 11 - 7.
    EXPECT_EQ(t.DigitoNossoNumero(), "4");
    // Agency 0012, number 0000000123, its digit 4, the code 001234567 and a final 2 make the 25
    // characters. The code's own digit, 8, is left out.
    EXPECT_EQ(TgbBanco389::GetCampoLivreCodigoBarra(t), "0012000000012340012345672");
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco389::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "0012 / 001234567");
    // Ten digits of number and the check digit 4 run together, without the hyphen or dot other
    // banks put between them.
    EXPECT_EQ(nosso, "00000001234");
    EXPECT_EQ(carteira, "09 ");
    EXPECT_EQ(especie, "");
}

TEST_F(Bank389, RemittanceWhateverTheLayout)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    // The same run generates three times and must give the same bytes, so generating may not
    // advance the file number or alter the titles.
    for (TLayoutArquivo layout : {laCNAB400, laCNAB240, laOutro}) {
        SCOPED_TRACE(static_cast<int>(layout));
        run.LayoutArquivo = layout;
        EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob389_400.rem")));
    }

    // A wallet of three characters would shift the header: refused.
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.Carteira = "109"; });
    TStringList l;
    // Part of the message is enough: it names the record that would not fit, and the rest of the
    // wording may change.
    EXPECT_NE(mensagem([&] { TgbBanco389::GerarRemessa(run, l); }).find("389 CNAB 400 header"), std::string::npos);
    // A file number of six digits does not fit and is never cut.
    run.Titulos.Clear();
    // A title that is accepted above goes in, so the file number alone can cause the refusal that
    // follows.
    adicionar(run, titulo_dois);
    run.NumeroArquivo = 123456;
    EXPECT_NE(mensagem([&] { TgbBanco389::GerarRemessa(run, l); }), "");

    // The file number goes back to one that fits, so that the foreign bank is the one thing left
    // to refuse. The good title added before stays in the run ahead of it.
    run.NumeroArquivo = 7;
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    EXPECT_EQ(mensagem([&] { TgbBanco389::GerarRemessa(run, l); }),
              "Titulo não pertence ao banco 389 - Banco Mercantil Brasil");
}

TEST_F(Bank389, ReturnReadBack)
{
    TStringList arquivo = carregar("cob389_400.ret");
    // The fixture set 7, the very number expected below; clearing it first proves that the 7 comes
    // from the file.
    run.NumeroArquivo = 0;
    ASSERT_TRUE(TgbBanco389::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(1999, 12, 31));
    EXPECT_EQ(run.NumeroArquivo, 7);
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "389");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "0012");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "0006789");
    EXPECT_EQ(a.Cedente.CodigoCedente, "012345678");
    EXPECT_EQ(a.NossoNumero, "00000000123");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.ValorDocumento, centavos(10050));
    EXPECT_EQ(a.ValorMulta, centavos(200));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));

    const TgbTitulo& b = run.Titulos[1];
    // Type and text are decided separately: code 32 has a type of its own but only the general
    // text.
    EXPECT_EQ(b.TipoOcorrencia, toRetornoComandoRecusado);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "32-Ocorrência não Prevista");
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 1, 1));
    // No credit date is reported as 0, which the zero-day case below must not be confused with.
    EXPECT_EQ(b.DataCredito, 0);

    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "99-Ocorrência não Prevista");
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 1, 1));

    // A credit date with day 0 is no date.
    TStringList dia_zero = arquivo;
    // Index 295 is position 296 in the second title's record. The text reads as day 00, month 01,
    // year 00; it must raise an error and not pass as an absent date.
    dia_zero[2].replace(295, 6, "000100");
    EXPECT_THROW(TgbBanco389::LerRetorno(run, dia_zero), runtime::EConvertError);

    // No file of this name is opened, since the lines are passed in directly; the name is there
    // for the error message.
    run.NomeArquivo = "retorno.ret";
    EXPECT_EQ(mensagem([&] { TgbBanco389::LerRetorno(run, lista({"389" + std::string(237, ' ')})); }),
              "retorno.ret não é um arquivo de retorno de cobrança");
    TStringList banco = arquivo;
    banco[0].replace(76, 3, "341");
    EXPECT_EQ(mensagem([&] { TgbBanco389::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco 389 - Banco Mercantil Brasil");
    // An empty list has its own message and is caught before a header is looked for.
    EXPECT_EQ(mensagem([&] { TgbBanco389::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    // A header and a trailer without titles form a valid return. The trailer is built with its
    // type 9 at position 1 and sequence 000002 in the last six. The count of 0 also shows that the
    // titles of the earlier read were cleared.
    ASSERT_TRUE(TgbBanco389::LerRetorno(run, lista({arquivo[0], linha(400, {{1, "9"}, {395, "000002"}})})));
    EXPECT_EQ(run.Titulos.Count(), 0);
}

TEST(Bank389Texts, OccurrenceTexts)
{
    EXPECT_EQ(TgbBanco389::VerificaOcorrenciaOriginal("02"), "02-Entrada Confirmada");
    EXPECT_EQ(TgbBanco389::VerificaOcorrenciaOriginal("85"), "85-BAIXA DE TÍTULO PROTESTADO");
    EXPECT_EQ(TgbBanco389::VerificaOcorrenciaOriginal("  "), "");
    // The code is kept as it was given, without a zero in front, and one character raises no
    // error, unlike the banks that convert the code to a number.
    EXPECT_EQ(TgbBanco389::VerificaOcorrenciaOriginal("7"), "7-Ocorrência não Prevista");
}
