// Bank 643: the slip rules, the CNAB 400 remittance compared byte for byte with the file in
// data/, protests refused, and the return read back with its texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collection/banks/gbCob643.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills what the three titles share; each builder calls it first, so a field set afterwards wins,
// as titulo_tres does with the registration kind. The bank code set here decides whose name and
// digit rule the host answers with, and GerarRemessa refuses a title whose code is not 643.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "1234567";
    c.DigitoCodigoCedente = "8";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("643");
    // Left at two digits on purpose: the slip prints it as given, "12/1234567", while the bar code
    // field has to fill it with zeros.
    c.ContaBancaria.CodigoAgencia = "12";
    t.DataDocumento = EncodeDate(2026, 3, 1);
    t.DataProcessamento = EncodeDate(2026, 3, 8);
}

// Movement, kind and acceptance that the file does not carry; a protest on the due date.
void titulo_um(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "1";
    t.NossoNumero = "123";
    t.SeuNumero = "NF 1001/1";
    t.NumeroDocumento = "1001/1";
    t.TipoOcorrenciaInt = "02";
    t.EspecieDocumento = edRecibo;
    t.AceiteDocumento = adSim;
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.DataProtesto = t.DataVencimento;
    t.ValorDocumento = centavos(100500);
    t.ValorMoraJuros = centavos(75);
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorDesconto = centavos(1000);
    t.ValorIOF = centavos(38);
    t.ValorAbatimento = centavos(500);
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "12345", "São Paulo", "SP");
}

// Sets no protest, discount, interest, rebate or kind, so the remittance also covers a title with
// those fields at their defaults. The value of 25 cents is small enough to show the zero filling
// of amounts.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    t.Carteira = "2";
    t.NossoNumero = "45678";
    t.SeuNumero = "NF 1002/1";
    t.NumeroDocumento = "1002/1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25);
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// Both parties of kind "other".
void titulo_tres(TgbTitulo& t)
{
    // Must run before the next line, since cedente sets the kind to tiPessoaJuridica and would
    // overwrite tiOutro.
    cedente(t);
    t.Cedente.TipoInscricao = tiOutro;
    t.Carteira = "3";
    t.NossoNumero = "9";
    t.SeuNumero = "NF 1003/1";
    t.NumeroDocumento = "1003/1";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(200);
    sacado(t, tiOutro, "1", "Fulano", "Rua A", "1", "", "", "", "Campinas", "SP");
}

// GoogleTest builds a new fixture for each test, so the layout chosen in the constructor is back
// to CNAB 400 even after a test has switched it.
class Bank643 : public bank_fixture<TgbBanco643> {
protected:
    Bank643() { run.LayoutArquivo = laCNAB400; }
};

}  // namespace

TEST_F(Bank643, SlipRulesThroughTheHost)
{
    // The name is given in lower case, so the registry has to find the class whatever the case of
    // the letters.
    EXPECT_NE(runtime::FindClass("tgbbanco643"), nullptr);
    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "Banco Pine S/A");
    // 00000123 by weights 2 to 9 from the right: 3*2 + 2*3 + 1*4 = 16, 16 mod 11 = 5, 11 - 5.
    EXPECT_EQ(t.DigitoNossoNumero(), "6");
    // The 25 digits hold, in this order, a 7, the agency 12, the code 1234567 with its digit 8,
    // the number 123 and a closing 2, with zeros filling the gaps. A field one digit shorter or
    // longer would shift what follows it in the bar code.
    EXPECT_EQ(TgbBanco643::GetCampoLivreCodigoBarra(t), "7001200123456780000001232");
    // The kind starts as "DM" to prove that FormatarBoleto empties it; starting from an empty
    // string, a method that never touched it would pass too.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco643::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "12/1234567");
    EXPECT_EQ(nosso, "000000123-6");
    EXPECT_EQ(carteira, "1");
    EXPECT_EQ(especie, "");
    // An empty portfolio is printed as "0", not left blank.
    t.Carteira.clear();
    TgbBanco643::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(carteira, "0");

    // The layout is changed last because the slip checks above do not need it. The refusal is an
    // error whose text names both the bank and the layout.
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco643::GerarRemessa(run, l); }),
              "A geração de arquivo de remessa para o Banco Pine S/A não está está disponível para o "
              "layout laCNAB240");
}

TEST_F(Bank643, RemittanceThroughTheHost)
{
    // The order of these calls is the order of the detail records, and so part of the byte
    // comparison.
    adicionar(run, titulo_um);
    adicionar(run, titulo_dois);
    adicionar(run, titulo_tres);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob643_400.rem")));
}

TEST_F(Bank643, ProtestIsTheBanksBusiness)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // The limit is the due date itself, and the comparison keeps the fraction of the day: 10 March
    // plus 0.5 is already late and refused, while the due date and three days before it pass. A
    // date of 0 stands for no protest and passes as well.
    const struct {
        TDateTime protesto;
        bool recusa;
    } casos[] = {{venc + 1, true}, {venc + 0.5, true}, {venc, false}, {venc - 3, false}, {0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protesto);
        // Without this the late title of an earlier case would stay in the list and make the
        // accepted cases fail.
        run.Titulos.Clear();
        adicionar(run, titulo_um, [&](TgbTitulo& t) { t.DataProtesto = c.protesto; });
        TStringList l;
        if (c.recusa)
            EXPECT_EQ(mensagem([&] { TgbBanco643::GerarRemessa(run, l); }),
                      "Informações de protesto devem ser tratadas junto ao Banco Pine S/A");
        else
            EXPECT_EQ(mensagem([&] { TgbBanco643::GerarRemessa(run, l); }), "");
    }

    run.Titulos.Clear();
    // The change is applied after titulo_um has run, otherwise cedente would put 643 back and
    // nothing would be refused.
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("341"); });
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco643::GerarRemessa(run, l); }),
              "Titulo não pertence ao banco 643 - Banco Pine S/A");

    // Two titles: the trailer counts and sums what was written.
    run.Titulos.Clear();
    adicionar(run, titulo_um, [](TgbTitulo& t) { t.ValorDocumento = centavos(10050); });
    adicionar(run, titulo_dois);
    ASSERT_TRUE(TgbBanco643::GerarRemessa(run, l));
    // One header, two details and one trailer. The same list went to the refused call above, so a
    // count of four also shows that no line from that attempt is left in it.
    ASSERT_EQ(l.Count(), 4);
    // After the first two digits come eight for the number of titles, 00000002, and thirteen for
    // their sum in cents: 10050 + 25 = 10075, written 0000000010075.
    EXPECT_EQ(Copy(l[3], 1, 23), "91000000020000000010075");
    // Positions 395 to 400 number the record within the file, and the trailer is the fourth.
    EXPECT_EQ(Copy(l[3], 395, 6), "000004");
    // A file number of four digits does not fit the trailer and is never cut.
    run.NumeroArquivo = 1000;
    EXPECT_NE(mensagem([&] { TgbBanco643::GerarRemessa(run, l); }), "");
}

TEST_F(Bank643, ReturnReadBack)
{
    // Stays undamaged to the end of the test; the refusals below each alter a copy of it.
    TStringList arquivo = carregar("cob643_400.ret");
    ASSERT_TRUE(TgbBanco643::LerRetorno(run, arquivo));
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);  // the type-2 line gives none
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "643");
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(Trim(a.SeuNumero), "NF 1001/1");
    // Fixed-width fields come back as they stand in the record: nine digits here, the agency as
    // "0012" and the document number with its four trailing blanks. Code that compares them with
    // the values sent must allow for this filling.
    EXPECT_EQ(a.NossoNumero, "000000123");
    EXPECT_EQ(a.MotivoRejeicaoComando, "066");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "066-TÍTULO JÁ EXISTE       (TFC)");
    EXPECT_EQ(a.Carteira, "1");
    EXPECT_EQ(a.OcorrenciaOriginal, "06");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO NORMAL");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoDadosAlterados);  // the bank's map, not its text
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.NumeroDocumento, "1001/1    ");
    EXPECT_EQ(a.ValorDocumento, centavos(100500));
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "0012");
    EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "7");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(100));

    // Three blanks of rejection; an occurrence with no text; year 70 is 1970.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Cedente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 3, 15));

    // Year 69 is 2069.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.Cedente.TipoInscricao, tiOutro);
    // The type and the text come from separate tables: occurrence 21 gives the settled type
    // together with a transfer text. Changing one table must not be expected to change the other.
    EXPECT_EQ(c.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "21-TRANSFERÊNCIA DE CEDENTE");
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando, "001-MOEDA INVÁLIDA");
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 1, 1));

    TStringList banco = arquivo;
    // Offsets count from 0 here, so 76 is position 77 of the header. Three characters replace
    // three, which keeps the record length and leaves the bank code as the one thing wrong.
    banco[0].replace(76, 3, "341");
    EXPECT_EQ(mensagem([&] { TgbBanco643::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco 643 - Banco Pine S/A");
    // Set beforehand because the next refusal quotes the file name.
    run.NomeArquivo = "retorno.ret";
    TStringList outro = arquivo;
    // Nineteen characters replace nineteen, so the record keeps its length and is refused for its
    // service name, not its size.
    outro[0].replace(0, 19, "02RETORNO01PAGAMENT");
    EXPECT_EQ(mensagem([&] { TgbBanco643::LerRetorno(run, outro); }),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
}

TEST(Bank643Texts, OccurrenceAndRejectionTexts)
{
    // A number without a text, such as "01", and a blank code both give an empty string; letters
    // are a different case and raise a conversion error.
    const struct {
        const char* codigo;
        const char* texto;
    } ocorrencias[] = {
        {"02", "02-ENTRADA CONFIRMADA"}, {"51", "51-VALOR DO TÍTULO ALTERADO"}, {"01", ""}, {"  ", ""},
    };
    for (const auto& o : ocorrencias) {
        SCOPED_TRACE(o.codigo);
        EXPECT_EQ(TgbBanco643::VerificaOcorrenciaOriginal(o.codigo), o.texto);
    }
    EXPECT_THROW(TgbBanco643::VerificaOcorrenciaOriginal("AB"), runtime::EConvertError);

    // The codes around the ends of the table are tried: 099 has a text, while 000 and 100 lie
    // outside and give an empty string. The runs of blanks inside the texts are part of them and
    // are compared too.
    const struct {
        const char* codigo;
        const char* texto;
    } rejeicoes[] = {
        {"066", "066-TÍTULO JÁ EXISTE       (TFC)"},
        {"050", "050-ABATIMENTO COM VALOR PARA OPERAÇÃO \"01\"  (Entrada de Título)"},
        {"099", "099-INCLUSÃO DE TERCEIRA MOEDA INVÁLIDA"},
        {"000", ""}, {"100", ""}, {"   ", ""},
    };
    for (const auto& r : rejeicoes) {
        SCOPED_TRACE(r.codigo);
        EXPECT_EQ(TgbBanco643::VerificaMotivoRejeicaoComando(r.codigo), r.texto);
    }
    // "0X6" looks like a hexadecimal number and must not be read as 6.
    EXPECT_THROW(TgbBanco643::VerificaMotivoRejeicaoComando("0X6"), runtime::EConvertError);
}
