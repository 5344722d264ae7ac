// Bank 085: the CNAB 240 remittance (bank 041's file with fields of its own) compared byte for
// byte with its file in data/, and the CNAB 240 return read back into titles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob085.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"

// The titles of the bank 041 remittance (gbCob041_test.cpp).
void titulo_041_um(TgbTitulo& t);
// Defined outside the unnamed namespace of gbCob041_test.cpp, so both test files must be linked
// into the same program and the signatures must stay equal.
void titulo_041_dois(TgbTitulo& t);

namespace {

// Takes bank 041's title and overrides it afterwards. The bank code must change or the title is
// refused as foreign, and the protest moves from three days to ten because bank 085 accepts no
// period shorter than five.
void titulo_um(TgbTitulo& t)
{
    titulo_041_um(t);
    t.Cedente.ContaBancaria.Banco.SetCodigo("085");
    t.NossoNumero = "123";
    t.EmissaoBoleto = ebBancoEmite;
    t.EspecieDocumento = edNotaFiscal;
    t.ValorMoraJuros = centavos(200);
    t.DataProtesto = t.DataVencimento + 10;
}

// Replaces the instruction and the kind of printing that titulo_041_dois sets, since this bank
// refuses both. The fine, discount and payer are kept from there.
void titulo_dois(TgbTitulo& t)
{
    titulo_041_dois(t);
    t.Cedente.ContaBancaria.Banco.SetCodigo("085");
    t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto;
    // An empty number is allowed: a blank one is written as twenty zeros, where 123 is written
    // from the left and filled with blanks.
    t.NossoNumero = "";
    t.EmissaoBoleto = ebClienteEmite;
    t.EspecieDocumento = edDuplicataServico;
    // A protest on the due date itself counts as none and gives 300, so it is not caught by the
    // minimum of five days.
    t.DataProtesto = t.DataVencimento;
}

// The number and moment are fixed because they end up in the compared file. The layout is set here
// as the one this bank can write; the failure test overrides it.
class Bank085 : public bank_fixture<TgbBanco085> {
protected:
    Bank085()
    {
        run.NumeroArquivo = 5;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 8, 5, 9, 0);
        run.LayoutArquivo = laCNAB240;
    }
};

}  // namespace

TEST_F(Bank085, Cnab240Remittance)
{
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    // Goes through the run rather than the bank class, so finding the bank by its code and writing
    // the file are tested along with the records.
    ASSERT_TRUE(run.GerarRemessa());
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), runtime::read_file_bytes(dados("cob085_240.rem")));
}

TEST_F(Bank085, Cnab240SegmentPAndFailures)
{
    const struct {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        int de, tamanho;
        // For example the last case expects 2 followed by blanks for the write-off, although the
        // title still has the date thirty days after the due date that titulo_041_um gave it.
        const char* esperado;
    } casos[] = {
        {"nosso número em branco", [](TgbTitulo& t) { t.NossoNumero = " "; }, 38, 20, "00000000000000000000"},
        {"nosso número 123", [](TgbTitulo&) {}, 38, 20, "123                 "},
        {"protesto 10 dias", [](TgbTitulo&) {}, 221, 3, "110"},
        {"protesto 5 dias", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 5; }, 221, 3, "105"},
        {"protesto no vencimento", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento; }, 221, 3, "300"},
        {"juros sem data", [](TgbTitulo&) {}, 118, 24, "100000000000000000000200"},
        {"duplicata mercantil", [](TgbTitulo& t) { t.EspecieDocumento = edDuplicataMercantil; }, 107, 2, "02"},
        {"outra espécie", [](TgbTitulo& t) { t.EspecieDocumento = edApoliceSeguro; }, 107, 2, "99"},
        {"cancelar protesto", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto; }, 16, 2, "41"},
        {"baixa e contrato", [](TgbTitulo&) {}, 224, 17, "2   090000000000 "},
    };
    // A new run for each case, so that index 2 is segment P of the one title just changed.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TgbCobranca r;
        r.LayoutArquivo = laCNAB240;
        adicionar(r, titulo_um, c.muda);
        TStringList l;
        ASSERT_TRUE(TgbBanco085::GerarRemessa(r, l));
        EXPECT_EQ(Copy(l[2], c.de, c.tamanho), c.esperado);
    }

    // The protest cases mark the limits together with the table above: 5 days and 10 days are
    // written, 3 are too few and 100 too many.
    const struct {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        const char* erro;
    } falhas[] = {
        {"dispensar juros", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDispensarJuros; },
         "Ocorrência inválida em remessa - Nosso número: 123 / Seu número: NF 501"},
        {"banco reemite", [](TgbTitulo& t) { t.EmissaoBoleto = ebBancoReemite; },
         "Identificação inválida de emissão de boleto em remessa - Nosso número: 123 / Seu número: NF 501"},
        {"protesto 3 dias", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 3; },
         "Quantidade de dias para protesto menor que 5"},
        {"protesto 100 dias", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 100; },
         "Quantidade de dias para protesto maior que 99"},
        {"outro banco", [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("041"); },
         "O título (Nosso Número: 123) não pertence ao banco 085 (CECRED)"},
    };
    for (const auto& c : falhas) {
        SCOPED_TRACE(c.nome);
        TgbCobranca r;
        r.LayoutArquivo = laCNAB240;
        adicionar(r, titulo_um, c.muda);
        TStringList l;
        // The bank class is called directly, so the text comes from its own checks; those naming a
        // title take the 123 and NF 501 of titulo_um.
        EXPECT_EQ(mensagem([&] { TgbBanco085::GerarRemessa(r, l); }), c.erro);
    }
    // The fixture's run has no titles at this point, so the refusal of the layout comes before the
    // check for an empty run.
    for (TLayoutArquivo layout : {laCNAB400, laCNAB444}) {
        run.LayoutArquivo = layout;
        TStringList l;
        EXPECT_EQ(mensagem([&] { TgbBanco085::GerarRemessa(run, l); }),
                  "A geração de arquivo de remessa para o CECRED não está está disponível para o layout CNAB400");
    }
}

TEST_F(Bank085, Cnab240Return)
{
    // The name is the only input: the run finds the bank and the layout from the file itself,
    // which is why both are checked afterwards.
    run.NomeArquivo = dados("cob085_240.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 5);
    // The Y segment between the pairs is passed over.
    ASSERT_EQ(run.Titulos.Count(), 3);
    const struct {
        TTipoOcorrencia tipo;
        const char* motivo;
        const char* texto;
    } casos[] = {
        {toRetornoLiquidadoSemRegistro, "00        ", "00-Crédito ou Débito Efetivado "},
        {toRetornoRecebimentoInstrucaoSustarProtesto, "A4        ", "A4-Sacado DDA "},
        {toRetornoRegistroRecusado, "0304XY    ",
         "03-Código do Segmento Inválido  / 04-Código de Movimento Não Permitido para Carteira  / "
         "XY-Retorno não tratado "},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.TipoOcorrencia, casos[i].tipo);
        // The raw field keeps its ten characters. 0304XY is read as the pairs 03, 04 and XY, each
        // text ends in a blank, and the texts are joined by a slash; the blank rest adds nothing.
        EXPECT_EQ(t.MotivoRejeicaoComando, casos[i].motivo);
        EXPECT_EQ(t.DescricaoMotivoRejeicaoComando, casos[i].texto);
        // The reader leaves these two empty for the three titles, so callers have to go by
        // TipoOcorrencia.
        EXPECT_EQ(t.OcorrenciaOriginal, "");
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, "");
        EXPECT_EQ(t.Cedente.CodigoCedente, "12345678901234567890");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "085");
        EXPECT_EQ(t.Sacado.Nome, "JOAO PEREIRA");
    }
    EXPECT_EQ(run.Titulos[2].DataCredito, 0);

    TStringList l = carregar("cob085_240.ret");
    l[0].replace(0, 3, "041");
    EXPECT_EQ(mensagem([&] { TgbBanco085::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 085 - CECRED");
    // 400 characters are recognised as a layout and refused by name, while 444 are an unknown
    // length and set the layout to laOutro.
    EXPECT_EQ(mensagem([&] { TgbBanco085::LerRetorno(run, lista({std::string(400, ' ')})); }),
              "O retorno para Layout CNAB400 não disponível.");
    EXPECT_EQ(mensagem([&] { TgbBanco085::LerRetorno(run, lista({std::string(444, ' ')})); }),
              "Tamanho de registro inválido: 444");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
}

// One code at a time: a blank gives no text, an unknown pair keeps its code in front of the
// standard phrase, and the three-character 123 gets a different phrase.
TEST(Bank085Texts, ReasonTexts)
{
    const struct {
        const char* motivo;
        const char* texto;
    } casos[] = {
        {"00", "00-Crédito ou Débito Efetivado "},
        {"99", "99-Rejeição da alteração do número do título dado pelo cadente "},
        {"A3", "A3-Rejeição da Alteração dos dados do sacador/avalista "},
        {"B1", "B1-Autorizado recebimento parcial "},
        {"XY", "XY-Retorno não tratado "},
        {"  ", ""},
        {"123", "Retorno não tratado Código: 123; "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        EXPECT_EQ(TgbBanco085::VerificaMotivoRejeicaoComando240(c.motivo), c.texto);
    }
}
