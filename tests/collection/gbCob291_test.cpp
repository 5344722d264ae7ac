// Bank 291: the slip rules, the "Bordero Escritural" remittance compared byte for byte with the
// file in data/, and the return read back with its three-character occurrence codes.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob291.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// The agency 12 and the code 12345 are left unpadded here, so the zeros in a slip text such as
// 012/012345-8 can come only from the bank's own rules.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "12345";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("291");
    c.ContaBancaria.CodigoAgencia = "12";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 8);
}

// Movement, kind and acceptance that the file does not carry.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.TipoOcorrencia = toRemessaBaixar;
    t.EspecieDocumento = edRecibo;
    t.AceiteDocumento = adSim;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(10050);
    t.ValorDesconto = centavos(1000);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// Sets no movement, kind, acceptance or discount, so those keep the title's defaults. The payer
// has no complement, district or postal code, and the amount is 25 cents, so blank and nearly
// empty fields are covered next to the full title 1.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "456";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    sacado(t, tiOutro, "1", "Fulano", "Rua A", "1", "", "", "", "Campinas", "SP");
}

class Bank291 : public bank_fixture<TgbBanco291> {
protected:
    // googletest builds a new fixture for each test, so the layout is set again before each test
    // body runs.
    Bank291() { run.LayoutArquivo = laCNAB400; }
};

}  // namespace

TEST_F(Bank291, SlipRulesThroughTheHost)
{
    // A null here means that no class is registered under this name, and a lookup by name would
    // not find the bank.
    EXPECT_NE(runtime::FindClass("TgbBanco291"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BCN");
    EXPECT_EQ(t.DigitoNossoNumero(), "6");
    // The field has 25 digits: the agency 12 as 012, the code 12345 after two zeros, then the
    // number 123 padded with zeros, and 17 at the end.
    EXPECT_EQ(TgbBanco291::GetCampoLivreCodigoBarra(t), "0120012345000000000012317");
    // The kind starts as DM so that the empty text expected below proves that the call cleared it.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco291::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "012/012345-8");
    EXPECT_EQ(nosso, "0000123-6");
    EXPECT_EQ(especie, "");
}

TEST_F(Bank291, RemittanceThroughTheHost)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    // Comparing whole files as bytes also catches changes in padding, character set and line ends,
    // which a comparison field by field could miss.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob291_400.rem")));
    TStringList l;
    // The change runs after titulo_dois has filled the title; the other way round, cedente would
    // set the bank back to 291 and nothing would be refused.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    EXPECT_EQ(mensagem([&] { TgbBanco291::GerarRemessa(run, l); }), "Titulo não pertence ao banco 291 - BCN");
}

TEST_F(Bank291, ReturnReadBack)
{
    TStringList arquivo = carregar("cob291_400.ret");
    ASSERT_TRUE(TgbBanco291::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 1);  // the header's record number
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "237");  // whatever stands there
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
        EXPECT_EQ(t.Valorpagamento, centavos(10000));
        EXPECT_EQ(t.ValorDocumento, centavos(10050));
    }
    // The kind of occurrence and its text are separate results: code 02 has a text of its own but
    // falls in the general kind, while 253 below is a payment without a text.
    EXPECT_EQ(run.Titulos[0].TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(run.Titulos[0].DescricaoOcorrenciaOriginal, "02-Entrada Confirmada");
    EXPECT_EQ(run.Titulos[1].OcorrenciaOriginal, "253");
    EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(run.Titulos[1].DescricaoOcorrenciaOriginal, "");
    // The number keeps its leading zeros, so code that compares it with the 456 of a title must
    // allow for the padding.
    EXPECT_EQ(run.Titulos[1].NossoNumero, "000000000000456");
    EXPECT_EQ(run.Titulos[2].DescricaoOcorrenciaOriginal, "06-Liquidação Normal");

    TStringList brancos = arquivo;
    brancos[1].replace(107, 3, "   ");
    EXPECT_THROW(TgbBanco291::LerRetorno(run, brancos), runtime::EConvertError);
    // The refusal below starts with this name, so it must be set before the call.
    run.NomeArquivo = "retorno.ret";
    TStringList outro = arquivo;
    // The new text is as long as the 19 characters it replaces, so the record keeps its length and
    // only the literal can cause the refusal.
    outro[0].replace(0, 19, "02RETORNO01PAGAMENT");
    EXPECT_EQ(mensagem([&] { TgbBanco291::LerRetorno(run, outro); }),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
}

TEST(Bank291Texts, OccurrenceTexts)
{
    // Both 006 and 06 stand for the same entry: the text found begins with the two-digit code
    // although three characters were passed.
    EXPECT_EQ(TgbBanco291::VerificaOcorrenciaOriginal("006"), "06-Liquidação Normal");
    EXPECT_EQ(TgbBanco291::VerificaOcorrenciaOriginal("33"), "33-Confirmação de Pedido de Alteração de  outros dados");
    EXPECT_EQ(TgbBanco291::VerificaOcorrenciaOriginal("389"), "");
    // The lookup answers blanks with an empty text, whereas LerRetorno above refuses a file with
    // blanks in the code's place.
    EXPECT_EQ(TgbBanco291::VerificaOcorrenciaOriginal("  "), "");
}
