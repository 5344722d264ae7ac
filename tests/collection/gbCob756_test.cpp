// Bank 756: the slip rules, the choice among its three layouts, the CNAB 400, own CNAB 240 and
// Banco do Brasil CNAB 240 remittances compared byte for byte with the files in data/, and the
// three returns read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/banks/gbCob756.h"
#include "collection/host/gbCobranca.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills the issuer side shared by both test titles. The values reappear in expected strings
// further down, such as client code 123456 with digit 7 in the bar code and branch 3069 on the
// slip, and they feed the files in data/, so a change here has to be carried into those files too.
void cedente(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.DigitoCodigoCedente = "7";
    c.Nome = "Cooperativa Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("756");
    c.ContaBancaria.CodigoAgencia = "3069";
    c.ContaBancaria.DigitoAgencia = "1";
    c.ContaBancaria.NumeroConta = "12345";
    c.ContaBancaria.DigitoConta = "6";
    t.DataDocumento = EncodeDate(2026, 3, 1);
}

// Interest from the day after the due date, a fine without days of its own, a protest ten days
// after the due date, printed by the client.
void titulo_um(TgbTitulo& t)
{
    // Runs first so that a second call on the same title also puts back the issuer fields. The
    // slip test relies on this after overwriting the client code and its digit.
    cedente(t);
    t.NossoNumero = "1234567";
    t.SeuNumero = "NF1001";
    t.Carteira = "1";
    t.VariacaoCarteira = "1";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(150000);
    // 0.75, which the CNAB 400 detail writes with four decimals as 007500. The fine of 2.50 below
    // becomes 025000 in the same way.
    t.ValorMoraJuros = centavos(75);
    t.DataMoraJuros = EncodeDate(2026, 3, 11);
    t.TipoJuros = 1;
    t.ValMulta = centavos(250);
    t.TipoMulta = 2;
    // Only the date is set here. In the bank's own CNAB 240 it ends up in segment R, the segment
    // that exists because of the fine.
    t.DataBaixa = EncodeDate(2026, 5, 10);
    t.DataProtesto = EncodeDate(2026, 3, 20);
    t.EspecieDocumento = edDuplicataMercantil;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "01310100", "São Paulo", "SP");
}

// A change of due date printed by the bank, with a discount, a rebate and IOF; a five-digit CEP.
void titulo_dois(TgbTitulo& t)
{
    cedente(t);
    // The second title carries a command other than a plain registration, so the remittance files
    // hold two different occurrences side by side.
    t.TipoOcorrencia = toRemessaAlterarVencimento;
    // Kept short so that the zero padding shows in the files. Its check digit is 5: 9x3 + 8x7 =
    // 83, remainder 6.
    t.NossoNumero = "89";
    t.SeuNumero = "ABC";
    t.Carteira = "1";
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.ValorDocumento = centavos(25010);
    t.ValorDesconto = centavos(1000);
    // An explicit discount date, ten days before the due date. Title 1 has none, and there the
    // CNAB 400 case with a discount gets the due date instead.
    t.DataDesconto = EncodeDate(2026, 3, 5);
    t.ValorAbatimento = centavos(500);
    t.ValorIOF = centavos(38);
    t.EspecieDocumento = edNotaFiscal;
    t.AceiteDocumento = adSim;
    // The bank's own CNAB 240 accepts this value but refuses ebBancoReemite, which the CNAB 400
    // accepts.
    t.EmissaoBoleto = ebBancoEmite;
    sacado(t, tiPessoaJuridica, "98765432000110", "Padaria Pão Quente", "Av. Brasil", "2000", "",
           "Jardim América", "20040", "Rio de Janeiro", "RJ");
}

// The helpers work on the fixture's shared run. um and dois reset the layout, the linked bank and
// the titles on each call, but other fields, such as NomeArquivo, keep what the test last gave
// them.
class Bank756 : public bank_fixture<TgbBanco756> {
protected:
    // The remittance of title 1 changed by Muda, in Layout.
    TStringList um(TLayoutArquivo layout, const std::function<void(TgbTitulo&)>& muda = {},
                   const char* vinculado = "")
    {
        run.LayoutArquivo = layout;
        // Set on each call, also to empty, so that a "BB" from an earlier call in the same test
        // cannot steer this one into the Banco do Brasil layout.
        run.CobrancaBancoVinculado = vinculado;
        // Without this the title of an earlier call would stay in the run, and the line counts and
        // indexes checked by the callers would shift.
        run.Titulos.Clear();
        // Muda is applied to the title already filled by titulo_um, so a case states just what
        // differs. An empty Muda leaves title 1 as it is.
        adicionar(run, titulo_um, muda);
        return linhas();
    }

    // Loads the two standard titles and stops there. Unlike um it generates nothing, so a test can
    // still alter run.Titulos or pick which operation to call.
    void dois(TLayoutArquivo layout, const char* vinculado = "")
    {
        run.LayoutArquivo = layout;
        run.CobrancaBancoVinculado = vinculado;
        run.Titulos.Clear();
        adicionar(run, titulo_um);
        adicionar(run, titulo_dois);
    }

    // The error text raised while generating title 1 changed by Muda. The lines that um returns
    // are dropped, since only the message matters here.
    std::string erro(const std::function<void(TgbTitulo&)>& muda, TLayoutArquivo layout,
                     const char* vinculado = "")
    {
        return mensagem([&] { um(layout, muda, vinculado); });
    }
};

// Shared by the bank's own layout and the Banco do Brasil one, which word this refusal alike. It
// names title 1, so it fits only titles made by titulo_um.
const char* const ocorrencia_invalida =
    "Ocorrência inválida em remessa - Nosso número: 1234567 / Seu número: NF1001";

}  // namespace

// ---- the slip ----

TEST_F(Bank756, CheckDigitFreeFieldAndPrintedFields)
{
    // The weights from the right are 3, 7, 9, 1 and then repeat. The digit is 11 minus the
    // remainder by 11, except that remainders 0 and 1 give 0. For 123: 3x3 + 2x7 + 1x9 = 32,
    // remainder 10, digit 1.
    const struct {
        const char* nosso;
        const char* digito;
    } casos[] = {
        {"1", "8"},        // 3, remainder 3
        {"12", "9"},       // 2x3 + 1x7 = 13, remainder 2
        {"0", "0"},        // remainder 0
        {"4", "0"},        // 12, remainder 1
        {"123", "1"},      // 32, remainder 10
        {"89", "5"},       // 83, remainder 6
        {"1234567", "0"},  // the fourth weight is 1: 144, remainder 1
        {"00012", "9"},    // as stored: leading zeros weigh nothing
        {"", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nosso);
        // A fresh title with nothing but the number set, which shows that neither the branch nor
        // the client code enters the digit.
        TgbTitulo t;
        t.NossoNumero = c.nosso;
        EXPECT_EQ(TgbBanco756::CalcularDigitoNossoNumero(t), c.digito);
    }
    // A letter among the digits raises a conversion error; it is not skipped or counted as zero.
    TgbTitulo letra;
    letra.NossoNumero = "12A";
    EXPECT_THROW(TgbBanco756::CalcularDigitoNossoNumero(letra), runtime::EConvertError);

    TgbTitulo t;
    titulo_um(t);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), "BANCOOB");
    // Twenty-five digits: a fixed 5, the client code with its digit (1234567), then the bank
    // number filled with zeros to seventeen.
    EXPECT_EQ(TgbBanco756::GetCampoLivreCodigoBarra(t), "5123456700000000001234567");
    const auto codigo = t.CodigoBarra();
    // ASSERT rather than EXPECT, because the two checks below cut by position and mean nothing if
    // the length is off.
    ASSERT_EQ(Length(codigo->Codigo), 44);
    EXPECT_EQ(Copy(codigo->Codigo, 1, 4), "7569");
    // The free field takes positions 20 to 44, the tail of the bar code, and must arrive there
    // unchanged.
    EXPECT_EQ(Copy(codigo->Codigo, 20, 25), "5123456700000000001234567");
    // Longer values keep their last characters.
    t.NossoNumero = "12345678901234567890";
    t.Cedente.CodigoCedente = "98765432";
    t.Cedente.DigitoCodigoCedente = "1";
    // The code 98765432 with digit 1 is cut to 7654321. The twenty-digit number keeps its last
    // fifteen digits, 678901234567890, behind two zeros.
    EXPECT_EQ(TgbBanco756::GetCampoLivreCodigoBarra(t), "5765432100678901234567890");

    // Undoes the long values set above before the printed fields are checked.
    titulo_um(t);
    // The kind starts as "DM" so that the last check proves FormatarBoleto clears it; an empty
    // start would prove nothing.
    std::string agencia, nosso, carteira, especie = "DM";
    TgbBanco756::FormatarBoleto(t, agencia, nosso, carteira, especie);
    EXPECT_EQ(agencia, "3069/123456");
    // The number is filled to fifteen digits and followed by its check digit, which is 0 for
    // 1234567 as in the table above.
    EXPECT_EQ(nosso, "000000001234567-0");
    // The wallet is padded with blanks to three characters.
    EXPECT_EQ(carteira, "1  ");
    EXPECT_EQ(especie, "");
}

// The lists add up to 4 + 4 + 3 + 1 + 2 + 1 = 15. Each name is asked for together with its
// signature type, so an operation published under the right name with another signature is meant
// to fail here.
TEST_F(Bank756, PublishesItsFifteenOperations)
{
    // The lookup is by the lower-case name although the class is written TgbBanco756.
    const auto* c = runtime::FindClass("tgbbanco756");
    ASSERT_NE(c, nullptr);
    // The layout-specific operations are published next to the general one, so each can be called
    // directly without going through the choice by run.LayoutArquivo.
    for (const char* op : {"GerarRemessa", "GerarRemessaCNAB400", "GerarRemessaCNAB240", "GerarRemessaCNAB240_BB"})
        EXPECT_TRUE(c->publishes<gb_op_gerar>(op)) << op;
    for (const char* op : {"LerRetorno", "LerRetornoCNAB400", "LerRetornoCNAB240", "LerRetornoCNAB240_BB"})
        EXPECT_TRUE(c->publishes<gb_op_ler>(op)) << op;
    using texto = std::string(std::string_view);
    for (const char* op : {"VerificaOcorrenciaOriginal", "VerificaMotivoRejeicaoComando",
                           "VerificaMotivoRejeicaoComando240"})
        EXPECT_TRUE(c->publishes<texto>(op)) << op;
    EXPECT_TRUE(c->publishes<gb_op_nome>("GetNomeBanco"));
    EXPECT_TRUE(c->publishes<gb_op_titulo>("CalcularDigitoNossoNumero"));
    EXPECT_TRUE(c->publishes<gb_op_titulo>("GetCampoLivreCodigoBarra"));
    EXPECT_TRUE(c->publishes<gb_op_formatar_boleto>("FormatarBoleto"));
}

// ---- choice of layout ----

TEST_F(Bank756, LayoutIsChosenByTheRunAndTheLinkedBank)
{
    TStringList l;
    // A layout this bank does not have is answered with false, not with an exception. The list
    // stays empty, and the host passes the false on without leaving a file behind.
    dois(laCNAB444);
    EXPECT_FALSE(TgbBanco756::GerarRemessa(run, l));
    EXPECT_EQ(l.Count(), 0);
    EXPECT_FALSE(run.GerarRemessa());
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));

    // The linked bank counts only when it is exactly "BB" and the layout is CNAB 240. Two titles
    // give 1 + 4 + 1 = 6 lines through Banco do Brasil, 2 + 5 + 2 = 9 in the own file, and 1 + 2 +
    // 1 = 4 in CNAB 400. In the CNAB 240 starts, the eighth character tells a batch header (1)
    // from a file header (0).
    const struct {
        TLayoutArquivo layout;
        const char* vinculado;
        int linhas;
        const char* inicio;
    } casos[] = {
        {laCNAB240, "BB", 6, "75600001R"},  // through Banco do Brasil: one batch
        {laCNAB240, "bb", 9, "75600000 "},  // the bank's own file
        {laCNAB240, "", 9, "75600000 "},
        {laCNAB400, "BB", 4, "01REMESSA01"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.vinculado);
        dois(c.layout, c.vinculado);
        // Emptied between cases so that the count belongs to this layout alone.
        l.Clear();
        ASSERT_TRUE(TgbBanco756::GerarRemessa(run, l));
        ASSERT_EQ(l.Count(), c.linhas);
        EXPECT_EQ(Copy(l[0], 1, Length(c.inicio)), c.inicio);
    }

    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
    // The length of the first line picks the reader. The second line is one character long, yet
    // the message names 399.
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, lista({std::string(399, '0'), "9"})); }),
              "Tamanho de registro inválido: 399");
    // The last case above left CNAB 400 in the run, so this shows that a refused return resets the
    // layout and does not keep the remittance's.
    EXPECT_EQ(run.LayoutArquivo, laOutro);

    // The host lets a Banco do Brasil return through in any case; only "BB" reads it as one.
    run.NomeArquivo = dados("cob756_240bb.ret");
    run.CobrancaBancoVinculado = "BB";
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.Titulos.Count(), 2);
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    run.CobrancaBancoVinculado = "bb";
    // In lower case the same file goes to the bank's own reader, which refuses it at its first
    // header check.
    EXPECT_EQ(mensagem([&] { run.LerRetorno(); }),
              run.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
    // The two titles from the successful read are gone: a failed read does not leave the earlier
    // result in the run.
    EXPECT_EQ(run.Titulos.Count(), 0);
}

// ---- CNAB 400 remittance ----

TEST_F(Bank756, Cnab400RemittanceThroughTheHost)
{
    dois(laCNAB400);
    const std::string bytes = gerar();
    EXPECT_EQ(bytes, runtime::read_file_bytes(dados("cob756_400.rem")));
    // "COBRANÇA" is one byte a letter: 400 bytes before every line break.
    for (std::size_t at = 0; at < bytes.size(); at += 402) EXPECT_EQ(bytes.substr(at + 400, 2), "\r\n");
    // Header, two details and trailer, each 400 bytes plus the two of the line break, also after
    // the last line.
    EXPECT_EQ(bytes.size(), 4u * 402);

    // A third title, of another bank, joins the two good ones. The bank check is made for each
    // title's own issuer, so one stranger is enough to refuse the remittance.
    adicionar(run, titulo_dois, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("001"); });
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco756::GerarRemessaCNAB400(run, l); }),
              "Titulo não pertence ao banco 756 - BANCOOB");
}

TEST_F(Bank756, Cnab400DetailFields)
{
    // Must stay equal to the due date in titulo_um, because the protest cases are offsets from it.
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // Positions count from 1, as Copy does. In the first case 0100 marks the fine, 007500 is the
    // interest and 025000 the fine, both with four decimals; without a fine the first four digits
    // turn to 0000. Protest days are the whole days between the two dates whatever their order, so
    // five days before gives 05 and 10.75 days gives 10. The discount case writes the due date
    // 100326 and then thirteen digits of cents.
    const struct {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        int de, tamanho;
        const char* esperado;
    } casos[] = {
        {"multa 2,5", {}, 157, 16, "0100007500025000"},
        {"sem multa", [](TgbTitulo& t) { t.ValMulta = Currency(); }, 157, 16, "0000007500000000"},
        {"juros 99,9999", [](TgbTitulo& t) { t.ValorMoraJuros = Currency::from_raw(999999); }, 161, 6, "999999"},
        {"sem protesto", [](TgbTitulo& t) { t.DataProtesto = 0; }, 392, 2, "00"},
        {"protesto 99 dias", [&](TgbTitulo& t) { t.DataProtesto = venc + 99; }, 392, 2, "99"},
        {"protesto antes", [&](TgbTitulo& t) { t.DataProtesto = venc - 5; }, 392, 2, "05"},
        {"protesto com hora", [&](TgbTitulo& t) { t.DataProtesto = venc + 10.75; }, 392, 2, "10"},
        {"seu número de letras", [](TgbTitulo& t) { t.SeuNumero = "abc"; }, 111, 10, "       ABC"},
        {"nosso número longo", [](TgbTitulo& t) { t.NossoNumero = "12345678901234"; }, 63, 12, "345678901234"},
        {"banco emite", [](TgbTitulo& t) { t.EmissaoBoleto = ebBancoReemite; }, 106, 1, "1"},
        {"desconto", [](TgbTitulo& t) { t.ValorDesconto = centavos(5); }, 174, 19, "1003260000000000005"},
        {"comando ignorado", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaBaixar; }, 109, 2, "01"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TStringList l = um(laCNAB400, c.muda);
        // Header, detail and trailer, so index 1 below is the detail of the only title.
        ASSERT_EQ(l.Count(), 3);
        EXPECT_EQ(Copy(l[1], c.de, c.tamanho), c.esperado);
    }

    // Too many protest days are refused, never cut; so is a four-decimal amount from 100.00 on.
    EXPECT_EQ(erro([&](TgbTitulo& t) { t.DataProtesto = venc + 120; }, laCNAB400),
              "Quantidade de dias para protesto maior que 99");
    // Six digits with four decimals hold at most 99.9999; 100.00 would need 1000000, seven digits.
    // The raw value -100 is -0.01, and a negative amount is refused as well.
    for (auto muda : {std::function<void(TgbTitulo&)>([](TgbTitulo& t) { t.ValMulta = centavos(10000); }),
                      std::function<void(TgbTitulo&)>([](TgbTitulo& t) { t.ValorMoraJuros = centavos(10000); }),
                      std::function<void(TgbTitulo&)>([](TgbTitulo& t) { t.ValorMoraJuros = Currency::from_raw(-100); })}) {
        const std::string e = erro(muda, laCNAB400);
        // Only the part naming the record is compared, so the rest of the wording may change
        // without breaking the test.
        EXPECT_NE(e.find("756 CNAB 400 detalhe"), std::string::npos) << e;
    }
}

// ---- the bank's own CNAB 240 remittance ----

TEST_F(Bank756, Cnab240RemittanceThroughTheHost)
{
    dois(laCNAB240);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob756_240.rem")));

    // The first title's fine adds its R: P, Q, R, P, Q numbered 1 to 5, counts 7 and 9.
    TStringList l = linhas();
    ASSERT_EQ(l.Count(), 9);
    const char* segmentos[] = {"00001P", "00002Q", "00003R", "00004P", "00005Q"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Copy(l[i + 2], 9, 6), segmentos[i]);
    // The batch trailer counts the batch header, the five segments and itself: 1 + 5 + 1 = 7. The
    // file trailer below gives one batch and nine lines, which adds the file header and itself.
    EXPECT_EQ(Copy(l[7], 18, 6), "000007");
    EXPECT_EQ(Copy(l[8], 18, 12), "000001000009");

    // Without a fine: six lines, counts 4 and 6.
    l = um(laCNAB240, [](TgbTitulo& t) { t.ValMulta = Currency(); });
    ASSERT_EQ(l.Count(), 6);
    // Batch header, P, Q and trailer make 4; the two file records bring the total to 6.
    EXPECT_EQ(Copy(l[4], 18, 6), "000004");
    EXPECT_EQ(Copy(l[5], 18, 12), "000001000006");
}

TEST_F(Bank756, Cnab240SegmentFields)
{
    const TDateTime venc = EncodeDate(2026, 3, 10);
    // Here linha is the index in the list: 2 is segment P, 3 is Q and 4 is R. DataMulta holds a
    // number of days after the due date, not a date: 5 gives 15 March, and unset gives the next
    // day. Interest is a code and an eight-digit date, with zeros when there is no date. Protest
    // is a code and two digits of days: 105 for five days, 300 when the protest date is the due
    // date itself.
    const struct {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        int linha, de, tamanho;
        const char* esperado;
    } casos[] = {
        {"nosso número em branco", [](TgbTitulo& t) { t.NossoNumero = "  "; }, 2, 38, 20, "00000000000000000000"},
        {"multa no dia seguinte", {}, 4, 67, 8, "11032026"},
        {"multa com dias", [](TgbTitulo& t) { t.DataMulta = 5; }, 4, 67, 8, "15032026"},
        {"dispensar juros", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, 2, 16, 2, "13"},
        {"juros de outro tipo", [](TgbTitulo& t) { t.TipoJuros = 2; }, 2, 118, 9, "211032026"},
        {"juros sem data", [](TgbTitulo& t) { t.DataMoraJuros = 0; }, 2, 118, 9, "100000000"},
        {"protesto no vencimento", [&](TgbTitulo& t) { t.DataProtesto = venc; }, 2, 221, 3, "300"},
        {"protesto em 5 dias", [&](TgbTitulo& t) { t.DataProtesto = venc + 5; }, 2, 221, 3, "105"},
        {"uf de uma letra", [](TgbTitulo& t) { t.Sacado.Endereco.SetEstado("R"); }, 3, 152, 2, " R"},
        {"outro sacado", [](TgbTitulo& t) { t.Sacado.TipoInscricao = tiOutro; }, 3, 18, 1, "3"},
        {"sem baixa", [](TgbTitulo& t) { t.DataBaixa = 0; }, 4, 200, 8, "00000000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TStringList l = um(laCNAB240, c.muda);
        // Two headers, P, Q, R and two trailers. No case removes the fine, so segment R is there
        // and the indexes in the table hold.
        ASSERT_EQ(l.Count(), 7);
        EXPECT_EQ(Copy(l[c.linha], c.de, c.tamanho), c.esperado);
    }

    // A command with no code in this layout stops the remittance, where the CNAB 400 writes 01
    // even for toRemessaBaixar.
    EXPECT_EQ(erro([](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; }, laCNAB240),
              ocorrencia_invalida);
    EXPECT_EQ(erro([](TgbTitulo& t) { t.EmissaoBoleto = ebBancoReemite; }, laCNAB240),
              "Identificação inválida de emissão de boleto em remessa - Nosso número: 1234567 / "
              "Seu número: NF1001");
    // One day past the two-digit limit; the CNAB 400 cases show that 99 itself still passes.
    EXPECT_EQ(erro([&](TgbTitulo& t) { t.DataProtesto = venc + 100; }, laCNAB240),
              "Quantidade de dias para protesto maior que 99");
    dois(laCNAB240);
    // The second title is changed after loading, so the message must name 89: the check reaches
    // past the first title.
    run.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("001");
    TStringList l;
    EXPECT_EQ(mensagem([&] { TgbBanco756::GerarRemessa(run, l); }),
              "O título (Nosso Número: 89) não pertence ao banco 756 (BANCOOB)");
    // The emptiness check belongs to the operation itself, which is why it is called directly and
    // not through GerarRemessa.
    run.Titulos.Clear();
    EXPECT_EQ(mensagem([&] { TgbBanco756::GerarRemessaCNAB240(run, l); }), "Não há títulos para gerar remessa");
}

// ---- CNAB 240 through Banco do Brasil ----

TEST_F(Bank756, Cnab240ThroughBancoDoBrasil)
{
    dois(laCNAB240, "BB");
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob756_240bb.rem")));

    // Four segments numbered 1 to 4; the trailer counts six lines and sums the values in cents.
    const TStringList l = linhas();
    // Title 1 still has its fine, but this layout writes no segment R for it: a batch header, P
    // and Q for each title, and the batch trailer.
    ASSERT_EQ(l.Count(), 6);
    const char* segmentos[] = {"00001P", "00002Q", "00003P", "00004Q"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Copy(l[i + 1], 9, 6), segmentos[i]);
    // Six digits of line count, then seventeen of total: 150000 + 25010 = 175010 cents. Discounts,
    // rebates and IOF are not taken off.
    EXPECT_EQ(Copy(l[5], 18, 23), "00000600000000000175010");

    // No interest: "1" and fifteen zeros.
    const TStringList sem = um(laCNAB240, [](TgbTitulo& t) { t.ValorMoraJuros = Currency(); }, "BB");
    EXPECT_EQ(Copy(sem[1], 118, 16), "1000000000000000");

    // Waiving interest has no code here.
    EXPECT_EQ(erro([](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, laCNAB240, "BB"),
              ocorrencia_invalida);
    // This path makes its own bank check: going through Banco do Brasil still requires the
    // issuer's bank to be 756.
    EXPECT_EQ(erro([](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("001"); }, laCNAB240, "BB"),
              "O título (Nosso Número: 1234567) não pertence ao banco 756 (BANCOOB)");
    run.Titulos.Clear();
    TStringList vazia;
    EXPECT_EQ(mensagem([&] { TgbBanco756::GerarRemessaCNAB240_BB(run, vazia); }),
              "Não há títulos para gerar remessa");
}

// ---- returns ----

TEST_F(Bank756, Cnab400ReturnReadBack)
{
    const TStringList arquivo = carregar("cob756_400.ret");
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, arquivo));
    // The layout is found from the 400-character first line and recorded in the run; the test does
    // not set it.
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    ASSERT_EQ(run.Titulos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.Cedente.Nome, "COOPERATIVA ACAO LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "756");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.Cedente.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "3069");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "6");
        EXPECT_EQ(t.Carteira, "01");
        EXPECT_EQ(t.MotivoRejeicaoComando, "");
        // The credit date equals the occurrence date in each of the three titles of this layout.
        EXPECT_EQ(t.DataCredito, t.DataOcorrencia);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "00012345");
    // Text fields keep the width they have in the record, so the expected value is padded to 25.
    // SeuNumero below likewise ends in four blanks to make ten, while the issuer's name comes
    // trimmed.
    EXPECT_EQ(a.NumeroDocumento, PreencherCampo("DOC1001", 25, true, ' '));
    EXPECT_EQ(a.NossoNumero, "000001234567");
    EXPECT_EQ(a.OcorrenciaOriginal, "06");
    EXPECT_EQ(a.DescricaoOcorrenciaOriginal, "06-LIQUIDAÇÃO NORMAL");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.SeuNumero, "NF1001    ");
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.Valorpagamento, centavos(150075));
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));

    // 07 has a kind but no text; 99 neither, after a line that had one; years 70 and 69.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "012345");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoLiquidadoPorConta);
    EXPECT_EQ(b.DescricaoOcorrenciaOriginal, "");
    // Two-digit years turn at 70: 70 is read as 1970, while the 69 of the third title becomes
    // 2069.
    EXPECT_EQ(b.DataOcorrencia, EncodeDate(1970, 1, 1));
    EXPECT_EQ(b.ValorMoraJuros, Currency());
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(c.DescricaoOcorrenciaOriginal, "");
    EXPECT_EQ(c.DataOcorrencia, EncodeDate(2069, 12, 31));

    // The header is compared without its accents: plain letters pass, another literal does not.
    const std::string acentuado = "02RETORNO01COBRANÇA";
    // Guards the replacements below: if the data file began otherwise, they would overwrite the
    // wrong characters.
    ASSERT_EQ(arquivo[0].substr(0, acentuado.size()), acentuado);
    TStringList plano = arquivo;
    plano[0].replace(0, acentuado.size(), "02RETORNO01COBRANCA");
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, plano));
    EXPECT_EQ(run.Titulos.Count(), 3);
    // The message quotes the run's file name, so it is set to a known value first.
    run.NomeArquivo = "retorno.ret";
    TStringList outro = arquivo;
    outro[0].replace(0, acentuado.size(), "02RETORNO01PAGAMENT");
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, outro); }),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    // Starts from the copy without accents, so that byte offset 76 is position 77 of the record
    // whatever the encoding of the accented letter.
    TStringList banco = plano;
    banco[0].replace(76, 3, "748");
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, banco); }),
              "Este não é um retorno de cobrança do banco 756 - BANCOOB");
    // Called directly, because LerRetorno would send a 240-character line to another reader. Each
    // reader checks the length for itself.
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetornoCNAB400(run, lista({std::string(240, ' ')})); }),
              "Tamanho de registro diferente de 400 bytes. Tamanho = 240 bytes");
    EXPECT_EQ(run.LayoutArquivo, laOutro);

    // Header and trailer alone: no title.
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, lista({arquivo[0], linha(400, {{1, "9"}, {395, "000002"}})})));
    EXPECT_EQ(run.Titulos.Count(), 0);
}

TEST_F(Bank756, Cnab240ReturnReadBack)
{
    const TStringList arquivo = carregar("cob756_240.ret");
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    // The file number and date come from the file header, so they are checked once and not per
    // title.
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    // The unknown Y segment between two titles gives none.
    ASSERT_EQ(run.Titulos.Count(), 3);
    // The issuer's data must be repeated in each title. Branch and account keep their leading
    // zeros: five digits for the branch and twelve for the account, wider than in the Banco do
    // Brasil layout.
    for (int i = 0; i < 3; ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "756");
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(c.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(c.CodigoCedente, PreencherCampo("0123456", 20, true, ' '));
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "03069");
        EXPECT_EQ(c.ContaBancaria.DigitoAgencia, "1");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "000000012345");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "6");
        EXPECT_EQ(c.Nome, "COOPERATIVA ACAO LTDA");
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.NossoNumero, "0001234567010140    ");
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    // Changing this number in the data file can also change the payer's kind expected below, since
    // that is read from a position inside it.
    EXPECT_EQ(a.SeuNumero, PreencherCampo("SEU00011", 25, true, ' '));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);  // position 113, inside the number above
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "000012345678909");
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    // The field is ten characters of two-character codes. The blank pairs give no text, and the
    // texts found are joined with " / ".
    EXPECT_EQ(a.MotivoRejeicaoComando, "0102      ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando,
              "01-Código do Banco Inválido / 02-Código do Registro Detalhe Inválido");
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.ValorDesconto, centavos(1000));
    EXPECT_EQ(a.ValorAbatimento, centavos(500));
    EXPECT_EQ(a.ValorIOF, centavos(38));
    EXPECT_EQ(a.Valorpagamento, Currency());  // not read
    EXPECT_EQ(a.ValorOutrasDespesas, centavos(100));
    EXPECT_EQ(a.ValorOutrosCreditos, centavos(200));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    // This layout sets the occurrence kind but leaves the original code empty, unlike the CNAB 400
    // return, which keeps 06.
    EXPECT_EQ(a.OcorrenciaOriginal, "");

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(b.Sacado.TipoInscricao, tiOutro);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "01-Código do Banco Inválido");
    EXPECT_EQ(b.DataOcorrencia, 0);  // zeros are no date
    EXPECT_EQ(b.DataCredito, 0);

    // Three codes, and a T without its U keeps none of the U values read before.
    const TgbTitulo& c = run.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(c.DescricaoMotivoRejeicaoComando,
              "01-Código do Banco Inválido / 02-Código do Registro Detalhe Inválido / A4-Sacado DDA");
    EXPECT_EQ(c.ValorMoraJuros, Currency());
    EXPECT_EQ(c.DataOcorrencia, 0);

    // The first two lines are checked in order.
    run.NomeArquivo = "retorno.ret";
    // Each case damages one place and expects the message of the check that covers it: return
    // mark, bank, record type, then batch type on the second line. The new text is as long as what
    // it replaces, so the length check stays satisfied.
    const struct {
        int linha, posicao;
        const char* texto;
        const char* erro;
    } checagens[] = {
        {0, 143, "1", "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240"},
        {0, 1, "001", "Este não é um retorno de cobrança do banco 756 - BANCOOB"},
        {0, 8, "1", "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {1, 9, "T02", "Este não é um lote de retorno de cobrança"},
    };
    for (const auto& c : checagens) {
        SCOPED_TRACE(c.erro);
        TStringList l = arquivo;
        // Positions in the table count from 1 and replace counts from 0, hence the minus one.
        l[c.linha].replace(static_cast<std::size_t>(c.posicao - 1), std::string(c.texto).size(), c.texto);
        EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, l); }), c.erro);
    }
    // Called directly, because LerRetorno would refuse 239 characters earlier and with another
    // message.
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetornoCNAB240(run, lista({std::string(239, ' ')})); }),
              "Tamanho de registro diferente de 240 bytes. Tamanho = 239 bytes");

    // A segment the reader does not know, between a T and its U, is passed over.
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, arquivo));
    const int titulos = run.Titulos.Count();
    // A copy of the field values, not a reference, since the next LerRetorno replaces the titles
    // in the run.
    const gb_titulo_fields primeiro = run.Titulos[0];
    TStringList partido = arquivo;
    // Puts the unknown segment between the first T and its U. The two sequence numbers in
    // positions 9 to 13 are then rewritten, so the lines still run 1, 2, 3 and only the order of
    // the segments is under test.
    std::swap(partido[3], partido[4]);
    partido[3].replace(8, 5, "00002");
    partido[4].replace(8, 5, "00003");
    // These three checks pin down what the data file must hold for the swap to mean anything:
    // index 13 is the segment letter, first of the unknown segment and then of the U.
    ASSERT_NE(partido[3][13], 'T');
    ASSERT_NE(partido[3][13], 'U');
    ASSERT_EQ(partido[4][13], 'U');
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, partido));
    ASSERT_EQ(run.Titulos.Count(), titulos);
    EXPECT_TRUE(run.Titulos[0] == primeiro);
}

TEST_F(Bank756, Cnab240ReturnThroughBancoDoBrasil)
{
    // Must be set before reading: a 240-character line alone does not tell the two CNAB 240
    // readers apart.
    run.CobrancaBancoVinculado = "BB";
    const TStringList arquivo = carregar("cob756_240bb.ret");
    ASSERT_TRUE(TgbBanco756::LerRetorno(run, arquivo));
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 11));
    EXPECT_EQ(run.NumeroArquivo, 28);
    ASSERT_EQ(run.Titulos.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TgbCedente& c = run.Titulos[i].Cedente;
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "756");
        EXPECT_EQ(c.CodigoCedente, "0123456");
        // Four digits of branch and ten of account, against five and twelve in the bank's own
        // return.
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "3069");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "0000012345");
        EXPECT_EQ(c.ContaBancaria.DigitoConta, "6");
        EXPECT_EQ(c.Nome, "COOPERATIVA ACAO LTDA");
        EXPECT_EQ(c.NumeroCPFCGC, "");  // not in this file
        EXPECT_EQ(c.ContaBancaria.DigitoAgencia, "");
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoTituloEmSer);
    EXPECT_EQ(a.NossoNumero, PreencherCampo("1234567", 20, true, ' '));
    EXPECT_EQ(a.ValorDocumento, centavos(150000));
    EXPECT_EQ(a.SeuNumero, PreencherCampo("NF1001", 25, true, ' '));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "00012345678909");
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, centavos(250));
    // The code is kept with its padding to ten characters, while the text beside it is looked up
    // without the blanks.
    EXPECT_EQ(a.MotivoRejeicaoComando, "A1        ");
    EXPECT_EQ(a.DescricaoMotivoRejeicaoComando, "A1-Rejeição da Alteração do Número Controle do Participante");
    EXPECT_EQ(a.ValorMoraJuros, centavos(75));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    // The field is one code: 0102 is the number 102, which has no text.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(b.Sacado.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(b.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(b.ValorMoraJuros, Currency());

    // No file header or trailer, but the batch is numbered and counted by its trailer: a line
    // lost, repeated or out of its place, or the trailer missing, refuses the file whole.
    const auto sem = [&](int i) {
        TStringList l = arquivo;
        l.Delete(i);
        return l;
    };
    // The copy goes in right behind the original, so the repeated line carries a sequence number
    // already used.
    const auto com_repetida = [&](int i) {
        TStringList l = arquivo;
        l.Insert(i, l[i]);
        return l;
    };
    const struct {
        TStringList l;
        const char* erro;
    } danos[] = {
        {lista({arquivo[0], arquivo[1], arquivo[2]}),
         "Linha 3 do retorno: o retorno termina sem o trailer de lote (registro tipo 5)"},
        {sem(6), "Linha 6 do retorno: o retorno termina sem o trailer de lote (registro tipo 5)"},
        {sem(5), "Linha 6 do retorno: o trailer conta 000007 registros, mas o retorno tem 6"},
        {sem(2), "Linha 3 do retorno: número sequencial 00003 onde se esperava 00002"},
        {com_repetida(2), "Linha 4 do retorno: número sequencial 00002 onde se esperava 00003"},
        {lista({arquivo[0], arquivo[2], arquivo[1], arquivo[3], arquivo[4], arquivo[5], arquivo[6]}),
         "Linha 2 do retorno: número sequencial 00002 onde se esperava 00001"},
    };
    for (const auto& d : danos) {
        SCOPED_TRACE(d.erro);
        EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, d.l); }), d.erro);
        // Titles read before the damaged line are dropped as well, so a caller does not see half a
        // file.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
    // A U right after the batch header, numbered as the file runs, has no T to complete.
    TStringList u_sozinho = arquivo;
    // Offset 13 is the segment letter. The sequence number is left alone, so the numbering check
    // passes and the missing T is what gets reported.
    u_sozinho[1].replace(13, 1, "U");
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, u_sozinho); }),
              "Linha 2 do retorno: segmento U sem o segmento T que abre o grupo");

    run.NomeArquivo = "retorno.ret";
    // The marks differ from the own layout: the first line is a batch header, so position 9 must
    // say return and position 8 must not be the file header's 0.
    const struct {
        int posicao;
        const char* texto;
        const char* erro;
    } checagens[] = {
        {9, "R", "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240"},
        {1, "001", "Este não é um retorno de cobrança do banco 756 - BANCOOB"},
        {8, "0", "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
    };
    for (const auto& c : checagens) {
        SCOPED_TRACE(c.erro);
        TStringList l = arquivo;
        l[0].replace(static_cast<std::size_t>(c.posicao - 1), std::string(c.texto).size(), c.texto);
        EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetorno(run, l); }), c.erro);
    }
    TStringList letras = arquivo;
    // The reason is converted as a single number here and not split into pairs as in the own
    // layout, so letters that form no known code raise a conversion error.
    letras[1].replace(214, 4, "A1A2");
    EXPECT_THROW(TgbBanco756::LerRetorno(run, letras), runtime::EConvertError);
    EXPECT_EQ(mensagem([&] { TgbBanco756::LerRetornoCNAB240_BB(run, lista({std::string(400, ' ')})); }),
              "Tamanho de registro diferente de 240 bytes. Tamanho = 400 bytes");
    // A refusal by the layout's own operation resets the layout too, not only one that comes
    // through LerRetorno.
    EXPECT_EQ(run.LayoutArquivo, laOutro);

    // This reader checks no structure: lines cut anywhere give titles or a clear error.
    for (int i = 1; i < arquivo.Count(); ++i) {
        // The lengths fall on both sides of places the reader looks at: 13 ends just before the
        // segment letter, 14 just includes it, and 239 is one short of a full record.
        for (const int tamanho : {0, 1, 13, 14, 16, 100, 113, 200, 216, 239}) {
            SCOPED_TRACE(testing::Message() << i << " " << tamanho);
            TStringList l = arquivo;
            l[i].resize(static_cast<std::size_t>(tamanho));
            // Both outcomes are accepted, a normal return or an exception with a message. What
            // this guards against is an index outside the line or an error without text.
            try {
                TgbBanco756::LerRetorno(run, l);
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()), "");
            }
        }
    }
}

// ---- texts ----

TEST(Bank756Texts, OccurrenceAndReasonTexts)
{
    // The code is repeated in front of its text. A code without a text, 08 or blanks here, gives
    // an empty string and no error.
    const struct {
        const char* codigo;
        const char* texto;
    } ocorrencias[] = {
        {"02", "02-ENTRADA CONFIRMADA"}, {"03", "03-TRANSAÇÃO REJEITADA"},
        {"05", "05-LIQUIDACAO SEM REGISTRO"}, {"09", "09-BAIXA DE TITULO"},
        {"10", "10-BAIXA SOLICITADA"}, {"11", "11-Em Ser (a vencer)"}, {"08", ""}, {"  ", ""},
    };
    for (const auto& o : ocorrencias) {
        SCOPED_TRACE(o.codigo);
        EXPECT_EQ(TgbBanco756::VerificaOcorrenciaOriginal(o.codigo), o.texto);
    }

    // Fills a four-character start to the twenty characters of the field, room for ten two-digit
    // codes. Each text found is followed by a blank, also the last one, and a code without a text,
    // such as 17, adds nothing.
    const std::string brancos(16, ' ');
    EXPECT_EQ(TgbBanco756::VerificaMotivoRejeicaoComando("1625" + brancos),
              "16-Id.registro de dados diferente de 1 (pos 1) 25-Id.ocorrência inválido (pos.109) ");
    EXPECT_EQ(TgbBanco756::VerificaMotivoRejeicaoComando("1617" + brancos),
              "16-Id.registro de dados diferente de 1 (pos 1) ");
    // The code sits in the last pair behind nine blank ones, so blanks are passed over and do not
    // end the search.
    EXPECT_EQ(TgbBanco756::VerificaMotivoRejeicaoComando("  " + brancos + "97"),
              "97-Falta data de desconto em alteração desta data. Mantendo o vencimento original ");
    EXPECT_EQ(TgbBanco756::VerificaMotivoRejeicaoComando(std::string(20, ' ')), "");
    // A known first code does not save the field: the letters in the second pair still raise the
    // error.
    EXPECT_THROW(TgbBanco756::VerificaMotivoRejeicaoComando("16XY" + brancos), runtime::EConvertError);

    // This operation takes one code, with blanks around it allowed, as in " A3 ". Numbers outside
    // the table, such as 00 and 100, give an empty text, and so does a blank code.
    const struct {
        const char* codigo;
        const char* texto;
    } motivos[] = {
        {"A1", "A1-Rejeição da Alteração do Número Controle do Participante"},
        {" A3 ", "A3-Rejeição da Alteração dos dados do sacado/avalista"},
        {"A4", "A4-Sacado DDA"},
        {"01", "01-Código do Banco Inválido"},
        {"21", "21-Esécie do Titulo Inválida"},
        {"99", "99-Rejeição da alteração do número do título dado pelo cadente"},
        {"00", ""}, {"100", ""}, {"", ""}, {"  ", ""},
    };
    for (const auto& m : motivos) {
        SCOPED_TRACE(m.codigo);
        EXPECT_EQ(TgbBanco756::VerificaMotivoRejeicaoComando240(m.codigo), m.texto);
    }
    // The A codes are matched exactly: lower case, an A code not in the table, another letter or
    // two codes run together all go to the number conversion and fail there. A field with several
    // codes therefore has to be split before the call.
    for (const char* letras : {"A5", "B1", "a1", "A1A2"})
        EXPECT_THROW(TgbBanco756::VerificaMotivoRejeicaoComando240(letras), runtime::EConvertError) << letras;
}
