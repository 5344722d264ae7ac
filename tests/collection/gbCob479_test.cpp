// Bank 479: the slip rules, the CNAB 400 remittance compared byte for byte with the file in
// data/, and the return read back with its two account layouts and its motives.
#include <gtest/gtest.h>

#include <string>

#include "collection/banks/gbCob479.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Both titles use this company. The agency and account are shorter than the fields that hold them,
// and the company code has seven digits plus a separate check digit.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "1234567";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("479");
    c.ContaBancaria.CodigoAgencia = "12";
    c.ContaBancaria.NumeroConta = "6789";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

void titulo_um(TgbTitulo& t)
{
    cedente(t);
    // The short number shows the padding: 14 digits on the slip, followed by its check digit 6.
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(10050);
    t.ValorDesconto = centavos(1000);
    // This kind has no code of its own in the remittance and goes out as OT, while the receipt of
    // titulo_dois goes out as RE.
    t.EspecieDocumento = edNotaPromissoria;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.NossoNumero = "45678";
    t.SeuNumero = "NF 1002/1";
    t.TipoOcorrencia = toRemessaBaixar;
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    t.EspecieDocumento = edRecibo;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

class Bank479 : public bank_fixture<TgbBanco479> {
protected:
    Bank479() { run.LayoutArquivo = laCNAB400; }
};

}  // namespace

TEST_F(Bank479, SlipRulesThroughTheHost)
{
    EXPECT_NE(runtime::FindClass("TgbBanco479"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Bank Boston");
    EXPECT_EQ(t.DigitoNossoNumero(), "6");
    // The company code takes the first nine digits, 001234567. Zeros and the number 123 follow,
    // and the last digit is 9, which is not the number's own check digit 6.
    EXPECT_EQ(TgbBanco479::GetCampoLivreCodigoBarra(t), "0012345670000000000001239");
    // The kind starts with a value on purpose: the empty string expected below shows that
    // FormatarBoleto clears it.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco479::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "12/1234567-8");
    EXPECT_EQ(nosso, "00000000000123-6");
    EXPECT_EQ(especie, "");
}

TEST_F(Bank479, Remittance)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob479_400.rem")));

    TStringList l;
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { TgbBanco479::GerarRemessa(run, l); }),
              "CNAB400 é o único layout de cobrança disponível para o banco 479 - Bank Boston");
    // The refusal comes before anything is written to the list.
    EXPECT_EQ(l.Count(), 0);
    run.LayoutArquivo = laCNAB400;
    // The two good titles are still in the run, so this adds a third, and its movement alone makes
    // the whole remittance fail.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; });
    EXPECT_EQ(mensagem([&] { TgbBanco479::GerarRemessa(run, l); }), "Ocorrência não disponível para Bank Boston");

    // Different kinds may share a code: the school fee and the receipt both give RE. The field is
    // columns 148-149 of the detail.
    const struct {
        TEspecieDocumento especie;
        const char* codigo;
    } especies[] = {{edNotaPromissoria, "OT"}, {edMensalidadeEscolar, "RE"}, {edRecibo, "RE"},
                    {edDuplicataMercantil, "DM"}, {edNotaSeguro, "NS"}};
    for (const auto& e : especies) {
        run.Titulos.Clear();
        adicionar(run, titulo_um, [&](TgbTitulo& t) { t.EspecieDocumento = e.especie; });
        ASSERT_TRUE(TgbBanco479::GerarRemessa(run, l));
        EXPECT_EQ(Copy(l[1], 148, 2), e.codigo);
    }
}

TEST_F(Bank479, ReturnReadBack)
{
    TStringList arquivo = carregar("cob479_400.ret");
    ASSERT_TRUE(TgbBanco479::LerRetorno(run, arquivo));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);
    // What the three details have in common. The company code comes back in eight digits, and
    // OcorrenciaOriginal stays empty: for this bank the occurrence is found in the type and the
    // description.
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.CodigoCedente, "01234567");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "479");
        EXPECT_EQ(t.OcorrenciaOriginal, "");
        EXPECT_EQ(t.SeuNumero, "NF 1001/1");
        EXPECT_EQ(t.ValorDesconto, centavos(1000));
        EXPECT_EQ(t.ValorAbatimento, Currency());
    }
    // Blanks at 332-335: the account and agency of 38-50 and 51-62; no agency there, and the
    // later details' agency never reaches this stored title.
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "0000000006789");
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    // An unknown motive is replaced by the general 999 text and leaves the description empty.
    EXPECT_EQ(a.MotivoRejeicaoComando, "999 - Outros motivos");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "");
    // Without a credit date in the detail the title keeps zero, even though it is settled.
    EXPECT_EQ(a.DataCredito, 0);
    EXPECT_EQ(Trim(a.Sacado.Nome), "JOSE DA SILVA");

    const TgbTitulo& b = run.Titulos[1];
    // With 332-335 filled in, this title has an agency and a shorter account, unlike the thirteen
    // digits of the first.
    EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "98765");
    EXPECT_EQ(b.Cedente.ContaBancaria.CodigoAgencia, "0034");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "101-DATA DE EMISSÃO INVÁLIDA");
    EXPECT_EQ(b.DataCredito, EncodeDate(2026, 3, 11));

    // An unknown motive after a known one; an unknown occurrence.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.Cedente.ContaBancaria.CodigoAgencia, "0056");
    // The general text replaces the known motive, whose description is not kept.
    EXPECT_EQ(c.MotivoRejeicaoComando, "999 - Outros motivos");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "99-Ocorrência não Prevista");

    TStringList ruim = arquivo;
    // Columns 109-110 hold the occurrence. Letters there raise a conversion error, while an
    // unknown number is accepted and described as not foreseen.
    ruim[1].replace(108, 2, "AB");
    EXPECT_THROW(TgbBanco479::LerRetorno(run, ruim), runtime::EConvertError);
}

TEST(Bank479Texts, OccurrenceTexts)
{
    // The texts are compared exactly, with the blank at the end here and the double blank in the
    // next one, so tidying the table would break these checks. A blank code gives an empty text,
    // not the one for an unknown occurrence.
    EXPECT_EQ(TgbBanco479::VerificaOcorrenciaOriginal("26"), "26-Alteração de seu número rejeitada ");
    EXPECT_EQ(TgbBanco479::VerificaOcorrenciaOriginal("97"), "97-Baixa por transferência de COBRANÇA  para CESSÃO/VENDOR");
    EXPECT_EQ(TgbBanco479::VerificaOcorrenciaOriginal("  "), "");
}
