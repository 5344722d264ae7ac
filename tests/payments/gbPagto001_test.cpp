// Bank 001's payments: the CNAB 240 and 400-character remittances compared byte for byte with
// the files in data/, the batching and the refusals, and the returns read back into titles.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"

namespace {

// Fills in the paying company, which each title builder below calls first. Calling a builder on a
// title already filled therefore puts these Cedente values back, and a test that needs another
// company must change the title after its builder has run.
void empresa(TgbTitulo& t)
{
    auto& c = t.Cedente;
    // Neither a person nor a legal entity: EachRunStartsAfresh relies on this value being written
    // as "3" in the 240 file and "03" in the 400 one. Tests that need a legal entity override it
    // per title.
    c.TipoInscricao = tiOutro;
    c.NumeroCPFCGC = "12345678000195";
    c.CodigoCedente = "123456";
    c.Nome = "Comércio Ação Ltda";
    c.ContaBancaria.Banco.SetCodigo("1");
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "67890";
    c.ContaBancaria.DigitoConta = "1";
    c.Endereco.Rua = "Rua Direita";
    c.Endereco.Numero = "10";
    c.Endereco.Complemento = "sala 2";
    c.Endereco.Cidade = "São Paulo";
    c.Endereco.SetCEP("01001000");
    c.Endereco.SetEstado("SP");
}

// Sets a person's bank account; the credits use it for the payee, so bank "1" or "237" here
// decides whether the credit stays within bank 001.
void conta(TgbPessoa& p, const char* banco, const char* agencia, const char* digito_agencia,
           const char* numero, const char* digito)
{
    p.ContaBancaria.Banco.SetCodigo(banco);
    p.ContaBancaria.CodigoAgencia = agencia;
    p.ContaBancaria.DigitoAgencia = digito_agencia;
    p.ContaBancaria.NumeroConta = numero;
    p.ContaBancaria.DigitoConta = digito;
}

// A credit to a payee of bank 001 itself: no service complement.
void credito_jose(TgbTitulo& t)
{
    empresa(t);
    t.TipoServico = tspagamentofornecedor;
    t.FormaLancamento = flcreditocontacorrente;
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "01310100", "São Paulo", "SP");
    conta(t.Sacado, "1", "4321", "0", "98765", "3");
    t.SeuNumero = "NF 1001";
    t.NossoNumero = "1001";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(1050);
    t.Valorpagamento = centavos(1050);
}

// A credit to another bank's payee, with charges.
void credito_beta(TgbTitulo& t)
{
    empresa(t);
    t.TipoServico = tspagamentofornecedor;
    t.FormaLancamento = flcreditocontacorrente;
    // The complement goes with a credit to another bank. RefusalsStopTheRun swaps in one that has
    // no code and expects the whole run to be refused.
    t.ComplTipoServico = cspagtofornecedores;
    sacado(t, tiPessoaJuridica, "11222333000181", "Fornecedor Beta SA", "Av Rio Branco", "1", "",
           "Centro", "20040002", "Rio de Janeiro", "RJ");
    conta(t.Sacado, "237", "0456", "7", "1234567", "8");
    t.SeuNumero = "NF 1002";
    t.NossoNumero = "1002";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    t.ValorDocumento = centavos(5);
    t.Valorpagamento = centavos(5);
    t.ValorMulta = centavos(1);
    t.ValorOutrasDespesas = centavos(2);
}

// A city tax bill given by its typed line of 48 digits.
void tributo(TgbTitulo& t)
{
    empresa(t);
    t.FormaLancamento = flPagTribCodBarra;
    // Four blocks of 11 digits, each followed by its check digit. Dropping every twelfth digit (5,
    // 6, 7 and 8) leaves the 44-digit bar code: 82660000001, 23400000000, 12345678901,
    // 20260310000.
    t.CodBarraPgto = "826600000015" "234000000006" "123456789017" "202603100008";
    t.Sacado.Nome = "Prefeitura de São Paulo";
    t.DataVencimento = EncodeDate(2026, 3, 10);
    // The tax record carries this date at column 100; TaxBillsAreOneSegmentOEach clears it on one
    // title to see what an unset date becomes.
    t.DataBaixa = EncodeDate(2026, 3, 10);
    t.Valorpagamento = centavos(12345);
    t.SeuNumero = "IPTU 3";
    t.NossoNumero = "3003";
}

// A bill of another bank, paid with a discount and interest.
void boleto(TgbTitulo& t)
{
    empresa(t);
    t.TipoServico = tspagamentofornecedor;
    t.FormaLancamento = flpagtotitulosoutrosbancos;
    // Already the 44-digit bar code, not a typed line. Digits 10 to 19, 0000015000, are the amount
    // in centavos and agree with ValorDocumento below.
    t.CodBarraPgto = "34191234500000150001234567890123456789012345";
    t.Sacado.TipoInscricao = tiPessoaJuridica;
    t.Sacado.NumeroCPFCGC = "33444555000166";
    t.Sacado.Nome = "Fornecedor Gama Ltda";
    t.DataVencimento = EncodeDate(2026, 3, 20);
    t.ValorDocumento = centavos(15000);
    t.ValorDesconto = centavos(500);
    t.ValorMoraJuros = centavos(100);
    t.DataBaixa = EncodeDate(2026, 3, 19);
    // The document's value less the discount plus the interest: 15000 - 500 + 100 = 14600
    // centavos. Change one of them and this has to follow.
    t.Valorpagamento = centavos(14600);
    t.SeuNumero = "NF 1004";
    t.NossoNumero = "4004";
}

// Gives each test its own run, already set up for a CNAB 240 remittance that would be written to a
// temporary folder. Tests add titles, change the layout where needed, then either generate in
// memory with gerar, write through the host, or read a return with ler.
class Pagto001 : public ::testing::Test {
protected:
    Pagto001()
    {
        // The fixture is built anew for each test, so registration is repeated and has to tolerate
        // plugins that are already there.
        register_payment_plugins();
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.NomeArquivo = pasta / "pagamento.rem";
        run.LayoutArquivo = laCNAB240;
    }
    // Cnab400Return pins the clock. Resetting it here, and not at the end of that test, also
    // covers a test that leaves early on a failed ASSERT.
    ~Pagto001() override { runtime::reset_clock(); }

    // Calls the bank's generator directly, so the lines can be examined without a file. It uses
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    TStringList gerar()
    {
        TStringList l;
        EXPECT_TRUE(Tgbpagto001::GerarPagto(run, l));
        return l;
    }
    // Shortens the shared helper of the same name, which this member hides; hence the :: in the
    // call. The change muda is applied after the builder f, so it can override or remove what f
    // has set.
    void adicionar(preencher f, const std::function<void(TgbTitulo&)>& muda = {})
    {
        ::adicionar(run, f, muda);
    }
    // Reads a file of data/ through the host and returns the text of the error raised, or "" when
    // there is none. The titles and header values stay in run for the test to inspect.
    std::string ler(const std::string& arquivo)
    {
        run.NomeArquivo = dados(arquivo);
        return mensagem([&] { EXPECT_TRUE(run.LerRetPgto()); });
    }

    pasta_temporaria pasta{"gbpagto"};
    TgbCobranca run;
};

TEST_F(Pagto001, RegisteredUnderItsNameWithItsOperations)
{
    // Three spellings that differ only in case must find the same class, since lookup by name
    // ignores case.
    for (const char* nome : {"TgbPagto001", "Tgbpagto001", "TGBPAGTO001"}) {
        const auto* c = runtime::FindClass(nome);
        ASSERT_NE(c, nullptr) << nome;
        EXPECT_TRUE(c->publishes<gb_op_gerar>("GerarPagto"));
        EXPECT_TRUE(c->publishes<gb_op_ler>("LerRetpagto"));
        EXPECT_TRUE(c->publishes<gb_op_titulo>("CalcularDigitoNossoNumero"));
        EXPECT_TRUE(c->publishes<gb_op_titulo>("GetCampoLivreCodigoBarra"));
    }
    ASSERT_FALSE(pagto::membros().empty());
    // The member list holds class names as text; this checks that its first entry leads to the
    // registered class.
    EXPECT_EQ(runtime::FindClass(pagto::membros()[0].classe)->name(), "Tgbpagto001");
}

// Credits, a tax bill and a bill: three batches, the company's code of the file header in the
// first batch header and the details' "9" in the later ones, numbers 2P+1 and 2P+2.
TEST_F(Pagto001, Cnab240FileThroughTheHost)
{
    adicionar(credito_jose);
    adicionar(credito_beta);
    adicionar(tributo);
    adicionar(boleto);
    ASSERT_TRUE(run.GerarPagamento());
    // Comparing raw bytes also covers what a comparison by lines could hide, such as the encoding
    // of accented names and the line endings.
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), runtime::read_file_bytes(dados("pagto001_240.rem")));
    EXPECT_EQ(run.TipoMovimento, tmremPagto);
}

TEST_F(Pagto001, BatchesFollowTheFormasInTheirOrder)
{
    // A batch closes when the forma changes, and titles are not regrouped: credit, credit, DOC,
    // credit gives three batches, the last credit not joining the first two.
    for (const auto f : {flcreditocontacorrente, flcreditocontacorrente, flDOC, flcreditocontacorrente})
        adicionar(credito_beta, [f](TgbTitulo& t) { t.FormaLancamento = f; });
    const TStringList l = gerar();
    // File header, a header and a trailer for each of 3 batches, two records for each of 4 titles,
    // file trailer: 16 lines. It is an ASSERT because the fixed indexes below depend on it.
    ASSERT_EQ(l.Count(), 1 + 3 * 2 + 4 * 2 + 1);
    const std::vector<std::string> lotes{Copy(l[1], 4, 4), Copy(l[7], 4, 4), Copy(l[11], 4, 4)};
    EXPECT_EQ(lotes, (std::vector<std::string>{"0001", "0002", "0003"}));
    EXPECT_EQ(Copy(l[7], 12, 2), "03");  // the DOC batch
    // Record numbers come from the title's position in the whole run and don't restart with the
    // batch: 2 * 2 + 1 = 5, even though this is the first detail of its batch.
    EXPECT_EQ(Copy(l[8], 9, 6), "00005A");  // title at position 2
    EXPECT_EQ(Copy(l[8], 18, 3), "700");
    // The file trailer counts 3 batches and 16 records, itself included.
    EXPECT_EQ(Copy(l[l.Count() - 1], 18, 12), "000003000016");
}

TEST_F(Pagto001, TaxBillsAreOneSegmentOEach)
{
    for (int i = 0; i < 3; ++i) adicionar(tributo);
    // A zero date is day zero of TDateTime, 30 December 1899. It is written out as that day and
    // not as zeros or blanks.
    run.Titulos[1].DataBaixa = 0;
    const TStringList l = gerar();
    EXPECT_EQ(Copy(l[3], 100, 8), "30121899");  // an unset date
    ASSERT_EQ(l.Count(), 7);
    EXPECT_EQ(Copy(l[1], 14, 3), "010");
    // One record per title, yet the numbering still moves by two for each: 1, 3, 5.
    EXPECT_EQ(Copy(l[2], 9, 6), "00001O");
    EXPECT_EQ(Copy(l[3], 9, 6), "00003O");
    EXPECT_EQ(Copy(l[4], 9, 6), "00005O");
    // The 48 digits of the typed line come out as the 44 of the bar code.
    EXPECT_EQ(Copy(l[2], 18, 44), "82660000001234000000001234567890120260310000");
    // The batch trailer counts its own batch's records: header, three details and itself.
    EXPECT_EQ(Copy(l[5], 18, 6), "000005");
}

TEST_F(Pagto001, OtherLayoutsWriteNothing)
{
    adicionar(credito_jose);
    run.LayoutArquivo = laCNAB150;
    TStringList l;
    // An unsupported layout is answered with false and an empty list, not with an exception as in
    // the refusals below.
    EXPECT_FALSE(Tgbpagto001::GerarPagto(run, l));
    EXPECT_EQ(l.Count(), 0);
}

TEST_F(Pagto001, RefusalsStopTheRun)
{
    struct caso {
        const char* nome;
        std::function<void(TgbTitulo&)> muda;
        std::string texto;
    };
    // Each change is applied to a title already filled by tributo, and texto is the whole expected
    // message. The titles' numbers appear in it, so 3003 and IPTU 3 come from that builder.
    const std::vector<caso> casos{
        {"47 digits", [](TgbTitulo& t) { t.CodBarraPgto.pop_back(); },
         "Código de Barras inválido.82660000001523400000000612345678901720260310000"},
        {"bill without our number", [](TgbTitulo& t) {
             // Rewrites the tax title as a bill before removing its number, since this refusal
             // concerns bills.
             boleto(t);
             t.NossoNumero.clear();
         }, "Nosso numero nao preenchido"},
        {"tax service", [](TgbTitulo& t) { t.TipoServico = tsPagtoCt_Trib_Impostos; },
         "Ocorrência inválida em remessa - Nosso número: 3003 / Seu número: IPTU 3"},
        {"forma without code", [](TgbTitulo& t) { t.FormaLancamento = flPIX; },
         "Ocorrência inválida em remessa - Nosso número: 3003 / Seu número: IPTU 3"},
        {"complement without code", [](TgbTitulo& t) {
             // credito_beta doesn't touch the bar code, so the one left by tributo has to be
             // removed for the title to be a plain credit.
             t.CodBarraPgto.clear();
             credito_beta(t);
             t.ComplTipoServico = cspagtohonorarios;
         }, "Ocorrência inválida em remessa - Nosso número: 1002 / Seu número: NF 1002"},
        {"another bank", [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("237"); },
         "O título (Nosso Número: 3003) não pertence ao banco 001 "},
    };
    for (const auto& c : casos) {
        run.Titulos.Clear();
        // A valid title goes first, so the refusal is seen to stop a run that has already met a
        // good one.
        adicionar(credito_jose);
        adicionar(tributo, c.muda);
        TStringList l;
        EXPECT_EQ(mensagem([&] { Tgbpagto001::GerarPagto(run, l); }), c.texto) << c.nome;
    }
    run.Titulos.Clear();
    TStringList l;
    // Both generators are called directly, without GerarPagto, because each has to refuse an empty
    // run itself.
    EXPECT_EQ(mensagem([&] { Tgbpagto001::GerarPagtoCNAB240(run, l); }),
              "Não há títulos para gerar pagamento");
    EXPECT_EQ(mensagem([&] { Tgbpagto001::GerarPagtoCNAB400(run, l); }),
              "Não há títulos para gerar pagamento");
}

TEST_F(Pagto001, TypedLinesAndBarCodes)
{
    const std::string barras = "82660000001234000000001234567890120260310000";
    // A bar code of 44 digits passes unchanged, 48 digits lose their check digits, and another
    // length raises an error that ends with the text received.
    EXPECT_EQ(pagto::ConverterLinhaDigitavel(barras), barras);
    EXPECT_EQ(pagto::ConverterLinhaDigitavel("826600000015234000000006123456789017202603100008"), barras);
    EXPECT_EQ(mensagem([] { pagto::ConverterLinhaDigitavel("123"); }), "Código de Barras inválido.123");

    TgbTitulo t;
    t.NossoNumero = "5";
    // Both results fit a modulus 11 with weights 2, 3, 4 from the right: 5 * 2 = 10, written "X",
    // and 3 * 2 + 2 * 3 + 1 * 4 = 16, which leaves 5.
    EXPECT_EQ(Tgbpagto001::CalcularDigitoNossoNumero(t), "X");
    t.NossoNumero = "123";
    EXPECT_EQ(Tgbpagto001::CalcularDigitoNossoNumero(t), "5");
    t.Cedente.ContaBancaria.CodigoAgencia = "12345";
    t.Cedente.CodigoCedente = "123456789";
    t.Carteira = "1";
    // The 25 characters are our number zero-filled to 11, the last 4 of the agency, the last 8 of
    // the company's code and the Carteira padded to 2. Values that are too long lose their
    // leftmost digits: 12345 becomes 2345.
    EXPECT_EQ(Tgbpagto001::GetCampoLivreCodigoBarra(t), "00000000123" "2345" "23456789" "1 ");
}

// The 400-character file: a company, a note and a receipt.
TEST_F(Pagto001, Cnab400File)
{
    run.LayoutArquivo = laCNAB400;
    run.DataArquivo = EncodeDate(2024, 3, 5);
    // Replaces the tiOutro that empresa sets, so that the expected file shows a legal entity.
    const auto pessoa_juridica = [](TgbTitulo& t) { t.Cedente.TipoInscricao = tiPessoaJuridica; };
    adicionar(credito_jose, [&](TgbTitulo& t) {
        pessoa_juridica(t);
        t.EspecieDocumento = edNotaFiscal;
        t.NumeroDocumento = "1001";
        t.DataVencimento = EncodeDate(2024, 3, 10);
    });
    adicionar(credito_beta, [&](TgbTitulo& t) {
        pessoa_juridica(t);
        t.SeuNumero = "REC 7";
        t.EspecieDocumento = edRecibo;
        t.NumeroDocumento = "7";
        t.FormaLancamento = flDOC;
        t.DataVencimento = EncodeDate(2024, 3, 15);
        t.ValorDocumento = centavos(20000);
        t.ValorAbatimento = centavos(100);
        t.ValorDesconto = centavos(50);
        t.ValorMulta = centavos(25);
        t.ValorMoraJuros = centavos(50);
        // Removes the 2 centavos that credito_beta puts here; otherwise they would remain beside
        // the other charges.
        t.ValorOutrasDespesas = Currency();
        t.CodBarraPgto = "34191234500000150001234567890123456789012345";
    });
    ASSERT_TRUE(run.GerarPagamento());
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), runtime::read_file_bytes(dados("pagto001_400.rem")));
}

// No run leaves its inscription code to the next: any other kind of company writes "03".
TEST_F(Pagto001, EachRunStartsAfresh)
{
    adicionar(credito_jose, [](TgbTitulo& t) { t.Cedente.TipoInscricao = tiPessoaJuridica; });
    run.LayoutArquivo = laCNAB240;
    // The result is not needed: this run is here only to use a legal entity's code, which the
    // following runs must not inherit.
    gerar();
    run.LayoutArquivo = laCNAB400;
    run.Titulos.Clear();
    adicionar(credito_jose);
    EXPECT_EQ(Copy(gerar()[1], 2, 2), "03");
    run.LayoutArquivo = laCNAB240;
    // The same title goes back through the 240 layout, where both the file header and the batch
    // header must show the one-digit code of tiOutro.
    const TStringList l = gerar();
    EXPECT_EQ(Copy(l[0], 18, 1), "3");
    EXPECT_EQ(Copy(l[1], 18, 1), "3");
}

TEST_F(Pagto001, Cnab240Return)
{
    ASSERT_EQ(ler("pagto001_240.ret"), "");
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 27);
    // The fixture's time of 14:30:15 is gone, which shows that the date was read from the return.
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 9));
    ASSERT_EQ(run.Titulos.Count(), 3);

    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(a.Cedente.Nome, "COMERCIO ACAO LTDA");
    // SeuNumero keeps the blanks that fill its field, while names come back trimmed.
    EXPECT_EQ(a.SeuNumero, "NF 1001             ");
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    // The person's 11-digit number keeps the zeros that fill the 14-digit field.
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "00012345678909");
    EXPECT_EQ(a.Valorpagamento, centavos(1050));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorAbatimento, centavos(10));
    EXPECT_EQ(a.ValorDesconto, centavos(20));
    EXPECT_EQ(a.ValorMoraJuros, Currency());  // left blank
    EXPECT_EQ(a.ValorOutrasDespesas, centavos(3));
    // The occurrence field is split into two-character codes, one for each of five slots, each
    // shown as code and text. Here two are used and the other three stay empty.
    EXPECT_EQ(a.OcorrenciaPgto1, "00 - Crédito ou Débito Efetuado");
    EXPECT_EQ(a.OcorrenciaPgto2, "BD - Confirmação de Pagamento Agendado");
    EXPECT_EQ(a.OcorrenciaPgto3 + a.OcorrenciaPgto4 + a.OcorrenciaPgto5, "");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);

    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.Sacado.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(b.ValorAbatimento, centavos(100));
    EXPECT_EQ(b.ValorMoraJuros, centavos(7));
    EXPECT_EQ(b.ValorOutrasDespesas, Currency());
    EXPECT_EQ(b.DataCredito, TDateTime(0));  // not paid yet
    // An unknown code is kept in front of a general text, and the title counts as refused.
    EXPECT_EQ(b.OcorrenciaPgto1, "ZZ - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);

    const TgbTitulo& j = run.Titulos[2];
    EXPECT_EQ(Trim(j.NossoNumero), "4004");
    EXPECT_EQ(j.ValorDocumento, centavos(15000));
    EXPECT_EQ(j.Valorpagamento, centavos(14600));
    EXPECT_EQ(j.DataVencimento, EncodeDate(2026, 3, 20));
    // The authentication keeps its full width of 64, blanks included, so only its beginning is
    // compared next.
    EXPECT_EQ(j.AutenticacaoPagamento.size(), 64u);
    EXPECT_EQ(j.AutenticacaoPagamento.substr(0, 12), "AUTENTICACAO");
    EXPECT_EQ(j.ProtocoloPagamento, "PROTOCOLO-2026-0000000001");
    EXPECT_EQ(j.ValorAbatimento, Currency());  // nothing of the credits before it
    EXPECT_EQ(a.AutenticacaoPagamento, "");
}

TEST_F(Pagto001, Cnab400Return)
{
    // Years have two digits in this layout and their century depends on the current year. With
    // 2026 pinned, 75 is read as 2075 and 76 as 1976; without it the expected dates would shift as
    // time passes.
    runtime::set_clock([] { return EncodeDate(2026, 6, 1); });
    ASSERT_EQ(ler("pagto001_400.ret"), "");
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 5));
    EXPECT_EQ(run.NumeroArquivo, 27);
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& t = run.Titulos[0];
    EXPECT_EQ(t.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(t.Cedente.Nome, "COMERCIO ACAO LTDA");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(t.Sacado.Nome, "JOSE DA SILVA");
    // Five slots of three characters, joined by carriage returns. The unknown code ABC stands as
    // it is, and the two empty slots leave only their separators. With no reason at all the text
    // is empty, as in the second title.
    EXPECT_EQ(t.MotivoRejeicaoComando, "Conta-Corrente não Cadastrada.\rArquivo já processado.\rABC\r\r");
    EXPECT_EQ(t.CodOcorrenciaPgto1, "BD ");
    // In this layout BD has no text of its own and gets the general one, unlike in the 240 return.
    // The stored code keeps its third, blank character, while the text shows it trimmed.
    EXPECT_EQ(t.OcorrenciaPgto1, "BD - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(t.Valorpagamento, centavos(1050));
    EXPECT_EQ(t.DataOcorrencia, EncodeDate(2075, 3, 10));
    EXPECT_EQ(run.Titulos[1].DataOcorrencia, EncodeDate(1976, 3, 15));
    EXPECT_EQ(run.Titulos[1].Cedente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(run.Titulos[1].DataCredito, TDateTime(0));
    EXPECT_EQ(run.Titulos[1].MotivoRejeicaoComando, "");
    EXPECT_EQ(run.Titulos[2].DataOcorrencia, EncodeDate(2000, 1, 1));
    EXPECT_EQ(run.Titulos[2].Cedente.TipoInscricao, tiOutro);
}

TEST_F(Pagto001, ReturnRefusals)
{
    TStringList vazio;
    EXPECT_EQ(mensagem([&] { Tgbpagto001::LerRetpagto(run, vazio); }),
              "O retorno está vazio. Não há dados para processar");
    // One character short of a 240 record. The error reports the length found, and the layout set
    // by the fixture must not survive the failed detection.
    const TStringList curta = lista({std::string(239, ' ')});
    EXPECT_EQ(mensagem([&] { Tgbpagto001::LerRetpagto(run, curta); }), "Tamanho de registro inválido: 239");
    EXPECT_EQ(run.LayoutArquivo, laOutro);
    run.NomeArquivo = "ret.txt";
    // Column 143 tells the direction of the file: "1" is a remittance, "2" a return. The message
    // names the file, hence the NomeArquivo set above.
    const TStringList remessa = lista({linha(240, {{8, "0"}, {143, "1"}})});
    EXPECT_EQ(mensagem([&] { Tgbpagto001::LerRetpagto(run, remessa); }),
              "ret.txt não é um arquivo de retorno de cobrança com layout CNAB240");
    // The header is now that of a return, so the refusal comes from the second record, which is
    // not a valid batch header.
    const TStringList sem_lote = lista({linha(240, {{8, "0"}, {18, "2"}, {143, "2"}, {144, "09032026"}, {158, "1"}}),
                                        linha(240, {{9, "T"}})});
    EXPECT_EQ(mensagem([&] { Tgbpagto001::LerRetpagto(run, sem_lote); }),
              "Este não é um lote de retorno de cobrança");
}

TEST_F(Pagto001, OccurrenceTexts)
{
    EXPECT_EQ(Tgbpagto001::DescricaoOcorrenciaPgto("  "), "");
    EXPECT_EQ(Tgbpagto001::DescricaoOcorrenciaPgto("TA"), "TA - Lote não Aceito - Totais do Lote com Diferença.");
    // The 400 layout's description gives the text alone, whereas the 240 one puts the code in
    // front.
    EXPECT_EQ(Tgbpagto001::DescricaoOcorrenciaPgto400("247"), "Opção não permitida, convêncio Modal.Varejo.");
    EXPECT_EQ(Tgbpagto001::DescricaoOcorrenciaPgto400("   "), "");
    // The window runs from 50 years before the reference year to 49 after it. For 2026 that is
    // 1976 to 2075; for 2060 it is 2010 to 2109, so 9 becomes 2109.
    EXPECT_EQ(cnab::ano_na_janela(0, 2026), 2000);
    EXPECT_EQ(cnab::ano_na_janela(75, 2026), 2075);
    EXPECT_EQ(cnab::ano_na_janela(76, 2026), 1976);
    EXPECT_EQ(cnab::ano_na_janela(9, 2060), 2109);
}

}  // namespace

namespace {

TEST(PaymentLayouts, EveryPaymentLayoutCoversItsRecord)
{
    register_payment_plugins();
    int pagamentos = 0;
    for (const cnab::layout_view* l : cnab::layouts()) {
        if (l->name.find("pagamento") == std::string::npos) continue;
        ++pagamentos;
        // Each problem found is reported as a failure of its own, so one run lists them all.
        for (const auto& falta : cnab::check_layout(*l)) ADD_FAILURE() << falta;
    }
    // Keeps the test from passing with nothing checked, should the layouts be missing or renamed;
    // adding more needs no change here.
    EXPECT_GE(pagamentos, 16);
}

// Every payment member's reader, on the returns in data/ cut short or with bytes damaged,
// gives titles or a clear error, never a crash.
TEST(PaymentReturns, DamagedFilesGiveAResultOrAnError)
{
    register_payment_plugins();
    // The fixed seed makes the same damage on every run, so a failure can be repeated from the
    // class, file and case number in its message.
    std::mt19937 aleatorio(20261216);
    // Digits, blanks and letters found in codes, plus one byte outside ASCII. The character after
    // \xC7 must not be a hexadecimal digit, or it would be taken as part of the escape.
    const std::string alfabeto = "0123456789 ABJOZ52\xC7-";
    for (const auto& m : pagto::membros()) {
        auto* ler = runtime::FindClass(m.classe)->method<gb_op_ler>("LerRetpagto");
        // Each reader receives all of these files, so most pairs also test a bank's reader on
        // another bank's return.
        for (const char* arquivo : {"pagto001_240.ret", "pagto001_400.ret",
                                    "ret033_pagamentos.ret", "ret273_pagamentos.ret",
                                    "pagto479_240.ret", "pagto356_240.ret", "pagto399_240.ret",
                                    "ret634_pagamentos.ret", "ret341_pagamentos.ret",
                                    "ret341_400.ret", "ret756_pagamentos.ret"}) {
            const TStringList original = carregar(arquivo);
            for (int caso = 0; caso < 400; ++caso) {
                TStringList l;
                // The first 40 cases cut the file after n lines, from none up to the whole and
                // then round again: with 9 lines, case 9 keeps all and case 10 none. The other
                // cases keep every line and damage one.
                const int n = caso < 40 ? caso % (original.Count() + 1) : original.Count();
                for (int i = 0; i < n; ++i) l.Add(original[i]);
                if (caso >= 40 && l.Count() > 0) {
                    std::string& s = l[static_cast<int>(aleatorio() % l.Count())];
                    if (!s.empty()) s[aleatorio() % s.size()] = alfabeto[aleatorio() % alfabeto.size()];
                    // Every seventh case also shortens the damaged line, to a length from zero up
                    // to its full size.
                    if (caso % 7 == 0) s.resize(aleatorio() % (s.size() + 1));
                }
                // A new run for each case, so titles or header values left by a failed reading
                // can't affect the next.
                TgbCobranca run;
                run.NomeArquivo = "retorno.ret";
                try {
                    ler(run, l);
                } catch (const std::exception& e) {
                    // An exception is an accepted outcome provided that it says something; reading
                    // without one is accepted too, whatever titles result.
                    EXPECT_NE(std::string(e.what()), "") << m.classe << " " << arquivo << " " << caso;
                }
            }
        }
    }
}

}  // namespace
