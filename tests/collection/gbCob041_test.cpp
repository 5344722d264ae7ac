// Bank 041: the CNAB 240 and CNAB 400 remittances compared byte for byte with the files in data/,
// and both returns read back into titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/banks/gbCob041.h"
#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"

namespace {

// The common base of the titles of both layouts, and through titulo_041_um and titulo_041_dois of
// bank 085's file as well. A value changed here can break the comparison with cob041_240.rem,
// cob041_400.rem and cob085_240.rem at once.
void cedente_041(TgbTitulo& t)
{
    auto& c = t.Cedente;
    c.TipoInscricao = tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "1234567890";
    c.Nome = "Loja Gaúcha Ltda";
    c.ContaBancaria.Banco.SetCodigo("041");
    c.ContaBancaria.CodigoAgencia = "0123";
    c.ContaBancaria.DigitoAgencia = "4";
    c.ContaBancaria.NumeroConta = "5678901";
    c.ContaBancaria.DigitoConta = "2";
    t.DataDocumento = EncodeDate(2026, 3, 9);
    t.DataProcessamento = EncodeDate(2026, 3, 9);
}

// The two payers differ in what the records must cope with: a person with an eleven-digit number,
// accents and a complement, and a company with fourteen digits, no complement and a postal code of
// five digits instead of eight.
void pagador(TgbTitulo& t, bool pessoa)
{
    if (pessoa)
        sacado(t, tiPessoaFisica, "12345678909", "João Pereira", "Rua da Praia", "50", "sala 2",
               "Centro Histórico", "90010000", "Porto Alegre", "RS");
    else
        sacado(t, tiPessoaJuridica, "98765432000110", "Comércio Rio Grande", "Av. Ipiranga", "1000", "",
               "Azenha", "90160", "Porto Alegre", "RS");
}

}  // namespace

// The titles of the CNAB 240 file, also bank 085's (gbCob085_test.cpp).

// Interest without a date, a protest three days after the due date, a write-off after thirty.
void titulo_041_um(TgbTitulo& t)
{
    cedente_041(t);
    // Twelve digits, two more than segment P keeps: the field test expects 3456789012, the last
    // ten, followed by blanks up to the twenty places of the field.
    t.NossoNumero = "123456789012";
    t.Carteira = "17";
    t.SeuNumero = "NF 501";
    t.DataVencimento = EncodeDate(2026, 4, 10);
    t.ValorDocumento = centavos(30000);
    t.EspecieDocumento = edApoliceSeguro;
    t.ValorMoraJuros = centavos(150);
    // Three days give 203 in segment P, while ten days give 110: the leading code changes with the
    // length of the period, not just the day count.
    t.DataProtesto = t.DataVencimento + 3;
    t.DataBaixa = t.DataVencimento + 30;
    pagador(t, true);
}

// Discounted, reprinted by the bank, with a discount date, a protest after ten days and a fine.
void titulo_041_dois(TgbTitulo& t)
{
    cedente_041(t);
    // Bank 041 takes this instruction, but bank 085 refuses both it and ebBancoReemite below, so
    // gbCob085_test.cpp replaces the two after calling this function.
    t.TipoOcorrencia = toRemessaDispensarJuros;
    t.NossoNumero = "77";
    t.TipoCobrancaRemessa = tcrCobrancaDescontada;
    t.EmissaoBoleto = ebBancoReemite;
    t.SeuNumero = "NF 502";
    t.DataVencimento = EncodeDate(2026, 5, 5);
    t.ValorDocumento = centavos(9990);
    t.EspecieDocumento = edFatura;
    t.AceiteDocumento = adSim;
    t.ValorDesconto = centavos(500);
    t.DataDesconto = EncodeDate(2026, 4, 30);
    t.ValorIOF = centavos(10);
    t.ValorAbatimento = centavos(100);
    t.DataProtesto = t.DataVencimento + 10;
    t.ValMulta = centavos(200);
    // A small number rather than a calendar date. In the CNAB 400 titles the 5 set the same way
    // turns up as the last digit of 02005.
    t.DataMulta = 3;
    pagador(t, false);
}

namespace {

// A new fixture object is built for each test, so layouts, titles and messages set on run in one
// test do not reach the next.
class Bank041 : public bank_fixture<TgbBanco041> {
protected:
    Bank041()
    {
        run.NumeroArquivo = 5;
        // A fixed moment keeps the generated bytes independent of the clock, and the one-digit
        // hour, minute and second make a missing leading zero show up in the comparison.
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 8, 5, 9, 0);
        run.Mensagem1 = "Não receber após o vencimento";
    }
};

// Wallet R is one of those that bring the extra header block at 110-126. The variation 19 set here
// ends that block, padded to ten places: 0808 P 0000000019.
void titulo_400_especial(TgbTitulo& t)
{
    cedente_041(t);
    t.Carteira = "R";
    t.VariacaoCarteira = "19";
    t.NumeroDocumento = "501";
    t.NossoNumero = "12345";
    t.SeuNumero = "NF 501";
    t.DataVencimento = EncodeDate(2026, 4, 10);
    t.ValorDocumento = centavos(1000);
    t.ValorMoraJuros = centavos(33);
    t.ValMulta = centavos(200);
    t.DataMulta = 5;
    pagador(t, true);
}

// Built on the special title, so the interest of 33 cents, the fine and the cedent are inherited;
// everything that must differ is set after the call and would be lost if set before it.
void titulo_400_comum(TgbTitulo& t)
{
    titulo_400_especial(t);
    t.Carteira = "1";
    t.EmissaoBoleto = ebBancoEmite;
    // Two characters are needed: the field at 109-110 is not padded, and the failure test shows
    // that a single character stops the record.
    t.TipoOcorrenciaInt = "06";
    t.NumeroDocumento = "502";
    t.NossoNumero = "77";
    t.SeuNumero = "NF 502";
    t.DataVencimento = EncodeDate(2026, 5, 5);
    t.ValorDocumento = centavos(550);
    t.AceiteDocumento = adSim;
    t.DataProtesto = t.DataVencimento + 5;
    t.DataDesconto = EncodeDate(2026, 4, 30);
    t.ValorDesconto = centavos(25);
    pagador(t, false);
}

}  // namespace

// ---- CNAB 240 remittance ----

TEST_F(Bank041, Cnab240Remittance)
{
    run.LayoutArquivo = laCNAB240;
    adicionar(run, titulo_041_um);
    adicionar(run, titulo_041_dois);
    // The whole file is compared, so field widths, line ends and record order are all covered
    // here; the slices below then look at the counters alone.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob041_240.rem")));

    // One title without a fine: six lines; with one, R takes sequence 3.
    run.Titulos.Clear();
    adicionar(run, titulo_041_um);
    TStringList l = linhas();
    // File header, batch header, P, Q and two trailers. The batch trailer counts 4, leaving out
    // the file's own header and trailer, and the file trailer counts 6.
    ASSERT_EQ(l.Count(), 6);
    EXPECT_EQ(Copy(l[4], 18, 6), "000004");
    EXPECT_EQ(Copy(l[5], 24, 6), "000006");
    // One cent is enough to bring in segment R. It goes between Q and the batch trailer, which
    // moves both trailers down one line and raises both counts by one.
    run.Titulos[0].ValMulta = centavos(1);
    l = linhas();
    ASSERT_EQ(l.Count(), 7);
    EXPECT_EQ(Copy(l[4], 9, 6), "00003R");
    EXPECT_EQ(Copy(l[5], 18, 6), "000005");
    EXPECT_EQ(Copy(l[6], 24, 6), "000007");
}

// Each case changes one thing in titulo_041_um and reads a slice of segment P, so a failure points
// at one field. Cases whose change is empty check the title as it stands.
TEST_F(Bank041, Cnab240SegmentPFields)
{
    // Has to equal the due date in titulo_041_um: the ten-day protest case counts from it, and
    // expects 110 for venc + 10.
    const TDateTime venc = EncodeDate(2026, 4, 10);
    const struct {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        // The start is counted from 1, as in the layout, because Copy counts that way; the list
        // index and std::string positions used elsewhere count from 0.
        int de, tamanho;
        // For example 110042026000000000000150 is code 1, the date 10-04-2026 and 150 cents in
        // fifteen places. Without interest the code is 3 and date and amount are zeros.
        const char* esperado;
    } casos[] = {
        {"juros sem data", [](TgbTitulo&) {}, 118, 24, "110042026000000000000150"},
        {"juros datados", [](TgbTitulo& t) { t.DataMoraJuros = EncodeDate(2026, 4, 12); }, 118, 24,
         "112042026000000000000150"},
        {"sem juros", [](TgbTitulo& t) { t.ValorMoraJuros = Currency(); }, 118, 24, "300000000000000000000000"},
        {"protesto 3 dias", [](TgbTitulo&) {}, 221, 3, "203"},
        {"protesto 10 dias", [&](TgbTitulo& t) { t.DataProtesto = venc + 10; }, 221, 3, "110"},
        {"sem protesto", [](TgbTitulo& t) { t.DataProtesto = 0; }, 221, 3, "300"},
        {"baixa 30 dias", [](TgbTitulo&) {}, 224, 4, "1030"},
        {"sem baixa", [](TgbTitulo& t) { t.DataBaixa = 0; }, 224, 4, "0000"},
        {"carteira 17", [](TgbTitulo&) {}, 58, 1, "7"},
        {"carteira A", [](TgbTitulo& t) { t.Carteira = "A"; }, 58, 1, "1"},
        {"vinculada", [](TgbTitulo& t) { t.TipoCobrancaRemessa = tcrCobrancaVinculada; }, 58, 1, "2"},
        {"nosso número de 12 dígitos", [](TgbTitulo&) {}, 38, 20, "3456789012          "},
        {"banco emite", [](TgbTitulo& t) { t.EmissaoBoleto = ebBancoEmite; }, 61, 2, "11"},
        {"outra espécie", [](TgbTitulo& t) { t.EspecieDocumento = edWarrant; }, 107, 2, "99"},
        {"movimento", [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto; }, 16, 2, "10"},
        {"contrato", [](TgbTitulo&) {}, 228, 13, "0900008050761"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TgbCobranca r;
        r.LayoutArquivo = laCNAB240;
        // The case's change is applied on top of the values of titulo_041_um, so setting
        // DataProtesto to 0 really removes the protest and gives 300.
        adicionar(r, titulo_041_um, c.muda);
        TStringList l;
        ASSERT_TRUE(TgbBanco041::GerarRemessa(r, l));
        // Index 2 is segment P of the first title, after the file header and the batch header.
        EXPECT_EQ(Copy(l[2], c.de, c.tamanho), c.esperado);
    }
}

TEST_F(Bank041, RemittanceFailures)
{
    run.LayoutArquivo = laCNAB240;
    TStringList l;
    // No title has been added yet, so this has to run before the loop fills the run.
    EXPECT_EQ(mensagem([&] { TgbBanco041::GerarRemessa(run, l); }), "Não há títulos para gerar remessa");
    const struct {
        const char* nome;
        TLayoutArquivo layout;
        std::function<void(TgbTitulo&)> muda;
        const char* erro;
    } casos[] = {
        {"outro banco", laCNAB240, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("104"); },
         "O título (Nosso Número: 77) não pertence ao banco 041 (BANRISUL)"},
        {"ocorrência", laCNAB240, [](TgbTitulo& t) { t.TipoOcorrencia = toRemessaDebitarEmConta; },
         "Ocorrência inválida em remessa - Nosso número: 77 / Seu número: NF 502"},
        {"protesto de 100 dias", laCNAB240, [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 100; },
         "Quantidade de dias para protesto maior que 99"},
        {"outro banco em 400", laCNAB400, [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("104"); },
         "Titulo não pertence ao banco 041 - BANRISUL"},
        // Two characters or the record fails, instead of a line one short.
        {"ocorrência de um caractere", laCNAB400, [](TgbTitulo& t) { t.TipoOcorrenciaInt = "1"; },
         "O registro 041 CNAB 400 detalhe não pôde ser montado: o campo das posições 109-110 ficou com 1 "
         "caracteres em vez de 2"},
        {"protesto de 100 dias em 400", laCNAB400, [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento + 100; },
         "Quantidade de dias para protesto maior que 99"},
    };
    // The first title is good and the second one broken, so the failure comes with work already
    // done. The messages that name a title must therefore give 77 and NF 502, not the first
    // title's number.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        run.Titulos.Clear();
        run.LayoutArquivo = c.layout;
        adicionar(run, titulo_041_um);
        adicionar(run, titulo_041_dois, c.muda);
        // Removed before the call so that a file left by something earlier cannot be mistaken for
        // output of this case; a failed run must leave none behind.
        std::filesystem::remove(run.NomeArquivo);
        EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }), c.erro);
        EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    }
    // These layouts are not an error: the result is false and the list stays empty. The run still
    // holds the title with the 100-day protest from the last case, and it is not reported.
    for (TLayoutArquivo layout : {laCNAB444, laCNAB400Esp}) {
        run.LayoutArquivo = layout;
        TStringList vazia;
        EXPECT_FALSE(TgbBanco041::GerarRemessa(run, vazia));
        EXPECT_EQ(vazia.Count(), 0);
    }
}

// ---- CNAB 400 remittance ----

TEST_F(Bank041, Cnab400Remittance)
{
    // The special title goes first because the first title's wallet decides the header block; with
    // the order reversed the header would have blanks at 110-126.
    run.LayoutArquivo = laCNAB400;
    adicionar(run, titulo_400_especial);
    adicionar(run, titulo_400_comum);
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("cob041_400.rem")));
}

// The wallet of the first title steers the header, the detail fields and the format of the total.
// The two titles add up to 1550 cents, written as 1550 for wallet 1 and as 155000 for wallet A.
TEST_F(Bank041, Cnab400WalletsAndTotals)
{
    const struct {
        const char* nome;
        const char* carteira;
        TTipoMovimento movimento;
        // The line is an index from 0: 0 is the header, 1 the title whose wallet the case changes,
        // 2 the common title and 3 the trailer.
        int linha, de, tamanho;
        const char* esperado;
    } casos[] = {
        {"R em produção", "R", tmRemessa, 0, 110, 17, "0808 P 0000000019"},
        {"R em teste", "R", tmRemessaTeste, 0, 110, 17, "8808 X 0000000019"},
        {"S em teste", "S", tmRemessaTeste, 0, 110, 17, "8808 X 0000000019"},
        {"N sem bloco", "N", tmRemessa, 0, 110, 17, "                 "},
        {"N é especial", "N", tmRemessa, 1, 148, 2, "  "},
        {"1 sem bloco", "1", tmRemessa, 0, 110, 17, "                 "},
        {"multa na 1", "1", tmRemessa, 1, 322, 5, "02005"},
        {"multa na R", "R", tmRemessa, 1, 322, 5, "02000"},
        {"juros na 1", "1", tmRemessa, 1, 161, 13, "0000000000033"},
        {"juros na S", "S", tmRemessa, 1, 161, 13, " 000000000000"},
        {"total", "1", tmRemessa, 3, 28, 13, "0000000001550"},
        {"total na A", "A", tmRemessa, 3, 28, 13, "0000000155000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TgbCobranca r;
        r.LayoutArquivo = laCNAB400;
        r.TipoMovimento = c.movimento;
        adicionar(r, titulo_400_especial, [&](TgbTitulo& t) { t.Carteira = c.carteira; });
        adicionar(r, titulo_400_comum);
        TStringList l;
        ASSERT_TRUE(TgbBanco041::GerarRemessa(r, l));
        // Stops the case here if a line is missing, because the trailer is read through index 3
        // just below.
        ASSERT_EQ(l.Count(), 4);
        EXPECT_EQ(Copy(l[c.linha], c.de, c.tamanho), c.esperado);
    }
}

// ---- returns ----

TEST_F(Bank041, Cnab240Return)
{
    run.NomeArquivo = dados("cob041_240.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 5);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 10));
    ASSERT_EQ(run.Titulos.Count(), 4);
    // In file order, one entry for each title. The third has an occurrence without a text of its
    // own and the fourth has no reason, so both ends of the joined text are covered.
    const struct {
        TTipoOcorrencia tipo;
        const char* motivo;
        const char* ocorrencia;
    } casos[] = {
        {toRetornoLiquidado, "03 = Liquidação no Guichê de Caixa em Dinheiro",
         "06 – Liquidação normal - 03 = Liquidação no Guichê de Caixa em Dinheiro"},
        {toRetornoRegistroRecusado, "08-Nosso Numero Inválido / 10-Carteira Inválida",
         "03 – Entrada rejeitada - 08-Nosso Numero Inválido / 10-Carteira Inválida"},
        {toRetornoDebitoTarifas, "03 = Tarifa de Sustação", " - 03 = Tarifa de Sustação"},
        {toRetornoRegistroConfirmado, "", "02 – Confirmação de entrada - "},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.TipoOcorrencia, casos[i].tipo);
        EXPECT_EQ(t.DescricaoMotivoRejeicaoComando, casos[i].motivo);
        // The occurrence text and the reason text are joined with a dash even when one of them is
        // empty: the result then starts or ends with the separator.
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, casos[i].ocorrencia);
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "041");
        // The field is kept at its full sixteen characters, blanks included, so code that compares
        // cedent codes must allow for the padding.
        EXPECT_EQ(t.Cedente.CodigoCedente, "1234567890      ");
        EXPECT_EQ(t.Cedente.Nome, "LOJA GAUCHA LTDA");
    }
    EXPECT_EQ(run.Titulos[0].NossoNumero, "3456789012          ");
    EXPECT_EQ(run.Titulos[0].Valorpagamento, centavos(30150));
    EXPECT_EQ(run.Titulos[1].DataCredito, 0);
    // The raw field keeps its ten characters. It is read in pairs, 08 and 10, which gave the two
    // texts joined by a slash above; the blank pairs add nothing.
    EXPECT_EQ(run.Titulos[1].MotivoRejeicaoComando, "0810      ");
    // A T alone has no U values, none of the U before it.
    EXPECT_EQ(run.Titulos[2].DataOcorrencia, 0);
    EXPECT_EQ(run.Titulos[3].DataOcorrencia, EncodeDate(2026, 4, 13));

    // Read again as a list and handed straight to the bank's reader, so the damage stays in memory
    // and the file in data/ is not touched.
    TStringList l = carregar("cob041_240.ret");
    l[0].replace(0, 3, "001");
    EXPECT_EQ(mensagem([&] { TgbBanco041::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 041 - BANRISUL");
}

TEST_F(Bank041, Cnab400Return)
{
    run.NomeArquivo = dados("cob041_400.ret");
    ASSERT_TRUE(run.LerRetorno());
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.NumeroArquivo, 7);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    // Every line between header and trailer is a detail, whatever its first character.
    ASSERT_EQ(run.Titulos.Count(), 3);
    const struct {
        const char* ocorrencia;
        TTipoOcorrencia tipo;
        const char* descricao;
        const char* motivo;
        // The first two dates sit on either side of the point where a two-digit year changes
        // century: 70 is read as 1970 and 69 as 2069.
        TDateTime data;
    } casos[] = {
        {"07", toRetornoLiquidadoParcialmente, "07 – Liquidação parcial", "", EncodeDate(1970, 5, 15)},
        {"03", toRetornoRegistroRecusado, "03 – Entrada rejeitada", "99-Outros motivos", EncodeDate(2069, 5, 15)},
        {"02", toRetornoRegistroConfirmado, "02 – Confirmação de entrada", "08-Nosso Número inválido",
         EncodeDate(2026, 4, 1)},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TgbTitulo& t = run.Titulos[i];
        EXPECT_EQ(t.OcorrenciaOriginal, casos[i].ocorrencia);
        EXPECT_EQ(t.TipoOcorrencia, casos[i].tipo);
        EXPECT_EQ(t.DescricaoOcorrenciaOriginal, casos[i].descricao);
        EXPECT_EQ(t.DescricaoMotivoRejeicaoComando, casos[i].motivo);
        EXPECT_EQ(t.DataOcorrencia, casos[i].data);
        EXPECT_EQ(t.DataCredito, casos[i].data);
        EXPECT_EQ(t.LocalPagamento, "041");
        EXPECT_EQ(t.Cedente.Nome, "LOJA GAUCHA LTDA");
        EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "041");
        EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(t.NumeroDocumento, "501");
        EXPECT_EQ(t.SeuNumero, "NF 501    ");
        EXPECT_EQ(t.ValorDocumento, centavos(1000));
        EXPECT_EQ(t.ValorDespesaCobranca, centavos(150));
        EXPECT_EQ(t.ValorIOF, centavos(1));
        EXPECT_EQ(t.ValorMoraJuros, centavos(33));
        EXPECT_EQ(t.ValorOutrosCreditos, centavos(5));
    }
    EXPECT_EQ(run.Titulos[0].NossoNumero, "0000012345");

    // Blank 386-394 is file number 0; the checks come in order.
    run.NomeArquivo = "retorno.ret";
    TStringList l = carregar("cob041_400.ret");
    // Index 385 is position 386. The replacement has the same length as the field, so the record
    // keeps its 400 characters and is still recognised by its length.
    l[0].replace(385, 9, "         ");
    ASSERT_TRUE(TgbBanco041::LerRetorno(run, l));
    EXPECT_EQ(run.NumeroArquivo, 0);
    l[0].replace(76, 3, "104");
    EXPECT_EQ(mensagem([&] { TgbBanco041::LerRetorno(run, l); }),
              "Este não é um retorno de cobrança do banco 041 - BANRISUL");
    // The bank code is still 104 from the step above, yet the message is now about the file type:
    // the type is checked before the bank.
    l[0].replace(0, 19, "02RETORNO01CHEQUES ");
    EXPECT_EQ(mensagem([&] { TgbBanco041::LerRetorno(run, l); }),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    // The record length picks the reader. 444 belongs to neither layout this bank reads, so it is
    // refused and the layout is left as laOutro.
    EXPECT_EQ(mensagem([&] { TgbBanco041::LerRetorno(run, lista({std::string(444, ' ')})); }),
              "Tamanho de registro inválido: 444");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    EXPECT_EQ(mensagem([&] { TgbBanco041::LerRetorno(run, TStringList()); }),
              "O retorno está vazio. Não há dados para processar");
}

TEST(Bank041Texts, Cnab400Reasons)
{
    const struct {
        const char* codigo;
        const char* texto;
    } casos[] = {
        {"01", "01-Código do Banco inválido"}, {"86", "86-Seu número inválido"}, {"55", "99-Outros motivos"},
        {"  ", ""}, {"03", "99-Outros motivos"},
    };
    // Codes without an entry, such as 55 and 03, share the text of 99, while a blank code means
    // there is no reason and gives an empty text.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(TgbBanco041::VerificaMotivoRejeicaoComando(c.codigo), c.texto);
    }
    // The code is converted to a number first, so letters raise an error instead of falling back
    // to the text of 99.
    EXPECT_THROW(TgbBanco041::VerificaMotivoRejeicaoComando("A1"), runtime::EConvertError);
    EXPECT_EQ(TgbBanco041::VerificaOcorrenciaOriginal("69"), "69 – Cancelamento dos dados do rateio");
    EXPECT_EQ(TgbBanco041::VerificaOcorrenciaOriginal("99"), "");
    // The CNAB 240 table is separate: 03 has a text here, while in the CNAB 400 table above it
    // falls back to 99.
    EXPECT_EQ(TgbBanco041::VerificaMotivoRejeicaoComando240("03", "03"), "03-Código do Segmento Inválido");
}
