// Bank 237: the CNAB 240 and 500-position payment files compared byte for byte with the files in
// data/, and both returns read back into titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto237.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/payments/test_pagto.h"

namespace {

// Gives the complete text for one title, so the stopped runs below can also check which title was
// blamed: numbers "55" and "X1" end up after their labels exactly as typed.
std::string ocorrencia_de(const std::string& nosso, const std::string& seu)
{
    return "Ocorrência inválida em remessa - Nosso número: " + nosso + " / Seu número: " + seu;
}

// Holds one run with fixed number, dates and output path. Tests add titles with titulo or bill and
// then either go through the host with gerar, which writes and rereads a file, or call a generator
// or reader of gbPagto237 directly.
class Pagto237 : public ::testing::Test {
protected:
    Pagto237()
    {
        // Needed before the run is generated through the host or a class is looked up with
        // FindClass, since both depend on the registered members.
        register_payment_plugins();
        run.NumeroArquivo = 27;
        // The file's own time, 14:30:15, differs on purpose from the clock's 08:07:06 set below,
        // so the expected files show which of the two a field was taken from.
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.LayoutArquivo = laCNAB240;
        // The members are declared further down, but their initializers run before this body, so
        // pasta already exists.
        run.NomeArquivo = pasta / "pagamento.rem";
        // Fixes the current time, without which the byte comparisons would change from one run to
        // the next.
        runtime::set_clock([] { return EncodeDateTime(2026, 3, 9, 8, 7, 6, 0); });
    }
    // The replaced clock is global to the process; without this reset it would leak into the tests
    // that run afterwards.
    ~Pagto237() override { runtime::reset_clock(); }

    // The cedente is filled in first and muda runs after it, so a test can override what the
    // cedente set. inscricao and conta_cedente are read at this moment: changing them affects
    // titles added later, not those already in the run.
    void titulo(const std::function<void(TgbTitulo&)>& muda)
    {
        TgbTitulo t;
        cedente(t, "237", inscricao, conta_cedente);
        muda(t);
        run.Titulos.Add(t);
    }

    // Sets the document value and the payment to the same amount, in cents, and releases the
    // movement; tests that need a discount or a blocked payment change the title afterwards.
    void bill(const char* codigo, const char* nome, TTipoInscricao tipo, const char* cpf, const char* seu,
              TDateTime vencimento, std::int64_t valor)
    {
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            t.InstrucaoMovimento = insMovLiberado;
            t.CodBarraPgto = codigo;
            sacado(t, tipo, cpf, nome, "", "", "", "", "", "", "");
            t.SeuNumero = seu;
            // Takes the fourth character of seu, so "BL 2" gives "NN2". The text must have at
            // least four characters.
            t.NossoNumero = std::string("NN") + seu[3];
            t.DataVencimento = vencimento;
            t.ValorDocumento = centavos(valor);
            t.Valorpagamento = centavos(valor);
        });
    }

    // Goes through the host, so dispatch, generation and file writing are covered together. A
    // failed expectation does not stop the helper, and the file is read in either case.
    std::string gerar()
    {
        EXPECT_TRUE(run.GerarPagamento());
        return runtime::read_file_bytes(run.NomeArquivo);
    }

    // These two are starting values for the cedente; a test changes them before its first title.
    TTipoInscricao inscricao = tiPessoaJuridica;
    std::string conta_cedente = "13000123";
    pasta_temporaria pasta{"pagto237"};
    TgbCobranca run;
};

TEST(Pagto237Layouts, EveryRecordTableCoversItsRecord)
{
    // Counts the matching tables so that a renamed prefix, which would leave the loop with nothing
    // to check, is noticed. The number has to follow when a table is added.
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        if (l->name.rfind("237 pagamento", 0) != 0) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    EXPECT_EQ(tabelas, 11);
}

// ---- CNAB 240 ----

TEST_F(Pagto237, BillsOfTheBankInTheFirstBatchAndTheOthersInTheSecond)
{
    // A cedente of another kind: "3" in the file header and the first batch, then the "9" that
    // the first batch's segments left.
    inscricao = tiOutro;
    // The list alternates other banks and bank 237, so the batches cannot be a simple split of the
    // list: the second and fourth bills go into the first batch, the first and third into the
    // second.
    bill("34191790010104351004791020150008291070026000", "Distribuidora Um Ltda", tiPessoaJuridica,
         "11222333000181", "BL 1", EncodeDate(2026, 3, 15), 20000);
    bill("23791234500000100001234060000012345600123450", "Maria Souza", tiPessoaFisica, "98765432100",
         "BL 2", EncodeDate(2026, 3, 16), 5000);
    // Three characters too many: the field keeps the last 44.
    bill("34191790010104351004791020150008291070026000999", "Serviços Gama", tiOutro, "123", "BL 3",
         EncodeDate(2026, 3, 17), 8010);
    bill("23799876500000030001234090000076543210012340", "Joao Lima", tiPessoaFisica, "11122233344",
         "BL 4", EncodeDate(2026, 3, 18), 3000);
    auto& t = run.Titulos;
    // DataBaixa is set for the first and third titles only, so both batches' expected records
    // include a date taken from different sources of input.
    t[0].DataBaixa = EncodeDate(2026, 3, 14);
    t[0].ValorAbatimento = centavos(500);
    t[0].ValorDesconto = centavos(100);
    t[0].ValorMulta = centavos(200);
    t[0].ValorMoraJuros = centavos(50);
    t[0].ValorOutrasDespesas = centavos(25);
    // Replaces the 200.00 that bill had set with the net amount: 200.00 - 5.00 - 1.00 + 2.00 +
    // 0.50 + 0.25 = 196.75.
    t[0].Valorpagamento = centavos(19675);
    t[2].DataBaixa = EncodeDate(2026, 3, 17);
    // Overrides the released movement set by bill, so one batch contains both a released and a
    // blocked payment.
    t[3].InstrucaoMovimento = insMovBloqueado;

    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag237_bloquetos.rem")));
    // Each batch header's title was given the service it was written with; the forma stays.
    EXPECT_EQ(t[0].TipoServico, tspagamentofornecedor);
    // t[1] is the first bill of bank 237 and t[0] the first of the others, so these two head the
    // batches. t[2] and t[3] follow them and still hold tspagtodiversos.
    EXPECT_EQ(t[1].TipoServico, tspagamentofornecedor);
    EXPECT_EQ(t[2].TipoServico, tspagtodiversos);
    EXPECT_EQ(t[3].TipoServico, tspagtodiversos);
    EXPECT_EQ(t[0].FormaLancamento, flBloqueto);
}

// Three titles with different formas and purposes go through one run; the expected file shows that
// the choice between credits and bills is made once, for the run, and not title by title.
TEST_F(Pagto237, FirstTitleACreditWritesSegmentsAAndBForEveryTitle)
{
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = fltedoutratitularidade;
        t.InstrucaoMovimento = insMovLiberado;
        t.ComplTipoServico = cspagtofornecedores;
        credito_a_pessoa(t);
        // Set after the helper so that it applies to the account the helper filled in.
        t.Sacado.ContaBancaria.ContaPoupanca = true;
    });
    // A payee of bank 001 gets no complement, so the code that has none is never asked for.
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flDOCD;
        t.ComplTipoServico = cspagtohonorarios;
        credito_a_empresa(t, "1");
    });
    // A bill later in the list is written as a credit too: the first title chose the run.
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flBloqueto;
        t.ComplTipoServico = csoutros;
        // A bar code of bank 237 on a title that is written as a credit: it has no influence on
        // the kind of records chosen.
        t.CodBarraPgto = "2379";
        sacado(t, tiPessoaFisica, "22233344455", "Ana Paula", "", "", "", "", "", "", "");
        conta(t, "237", "0101", "2", "55555", "0");
        t.SeuNumero = "PG 1003";
        t.Valorpagamento = centavos(500);
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag237_ted_doc.rem")));
}

// Each row changes one plain title into a failing one. The run goes through the host, and a
// failure must leave no file behind, not even a partial one.
TEST_F(Pagto237, RunsThatStopWithTheirMessage)
{
    const struct {
        const char* caso;
        // Applied after the common numbers are set, so a row can also take something away, as the
        // one that clears NossoNumero does.
        std::function<void(TgbTitulo&)> muda;
        std::string mensagem;
    } casos[] = {
        {"credito em conta", [](TgbTitulo& t) { t.FormaLancamento = flcreditocontacorrente; },
         "Forma de Pagamento inválida"},
        {"consulta de tributos", [](TgbTitulo& t) {
             t.FormaLancamento = flDOCD;
             t.TipoServico = tsConsultaTributosAPagar;
         }, ocorrencia_de("55", "X1")},
        {"complemento sem codigo", [](TgbTitulo& t) {
             t.FormaLancamento = flDOCD;
             t.ComplTipoServico = cspagtobolsaauxilio;
         }, ocorrencia_de("55", "X1")},
        {"boleto sem nosso numero", [](TgbTitulo& t) {
             t.FormaLancamento = flBloqueto;
             t.CodBarraPgto = "2379";
             t.NossoNumero.clear();
         }, "Nosso numero nao preenchido"},
        {"boleto sem codigo", [](TgbTitulo& t) { t.FormaLancamento = flBloqueto; },
         "Codigo de barras nao preenchido"},
        {"tributo de 47", [](TgbTitulo& t) {
             t.FormaLancamento = flPagTribCodBarra;
             t.CodBarraPgto = std::string(47, '8');
         }, "Código de Barras inválido." + std::string(47, '8')},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Without this the failing title of the case before would stay first in the list and stop
        // the run with its own message.
        run.Titulos.Clear();
        titulo([&](TgbTitulo& t) {
            // Both numbers are given to each case because the occurrence message quotes them.
            t.NossoNumero = "55";
            t.SeuNumero = "X1";
            c.muda(t);
        });
        EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }), c.mensagem);
        EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    }
    TStringList l;
    // The last case's title, with its 47-character code, is still in the run. Getting the layout
    // message shows that the generator checks the layout itself, before it looks at the bar code.
    run.LayoutArquivo = laCNAB500;
    EXPECT_EQ(mensagem([&] { gbPagto237::GerarPagtoCNAB240(run, l); }),
              "CNAB240 é o único layout disponível para Este banco ");
}

// Follows one tax title through the generator and checks selected positions instead of a whole
// file.
TEST_F(Pagto237, TaxesByBarCodeAreSegmentOWithTheTaxService)
{
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPagTribCodBarra;
        t.CodBarraPgto = "858900000009876000000000100000000000000000010001";
        t.Valorpagamento = centavos(9876);
        t.SeuNumero = "IPTU";
    });
    TStringList l;
    ASSERT_TRUE(gbPagto237::GerarPagtoCNAB240(run, l));
    // File header, batch header, one segment O, batch trailer and file trailer. The count is
    // asserted because the lines below index the list.
    ASSERT_EQ(l.Count(), 5);
    // Starts at position 10 with the service: "22" is the code the bank's map gives to
    // tsPagtoCt_Trib_Impostos, although the title itself was added without that type.
    EXPECT_EQ(Copy(l[1], 10, 7), "2211012");
    EXPECT_EQ(Copy(l[2], 14, 4), "O009");
    // The 48 typed characters are four blocks of 12, each ending in a check digit. Dropping the
    // twelfth of each (9, 0, 0 and 1) leaves 11 + 11 + 11 + 11 = 44: 858900000009 becomes
    // 85890000000, 876000000000 becomes 87600000000, and so on.
    EXPECT_EQ(Copy(l[2], 18, 44), "85890000000876000000001000000000000000001000");
    // The service the batch was written with is stored back into the caller's title.
    EXPECT_EQ(run.Titulos[0].TipoServico, tsPagtoCt_Trib_Impostos);
}

// ---- CNAB 240 return ----

TEST_F(Pagto237, Return240TakesTheCompanyFromTheFileHeaderAndItsOwnOccurrences)
{
    // Each pair is a position, counted from 1, and the text placed there. The batch header carries
    // a different agreement on purpose: the titles must keep the one from the file header.
    const TStringList retorno = lista({
        linha(240, {{1, "2370000"}, {8, "0"}, {18, "2"}, {19, "12345678000195"}, {33, "CONV237         "},
                    {53, "01234"}, {58, "5"}, {59, "000013000123"}, {71, "4"}, {73, "EMPRESA DO ARQUIVO"},
                    {143, "2"}, {144, "09032026"}, {158, "000027"}}),
        linha(240, {{1, "23700011"}, {9, "C"}, {33, "OUTRO CONVENIO"}}),
        segmento('A', {{1, "23700013"}, {44, "JOSE DA SILVA"}, {74, "PG 1001"}, {94, "10032026"},
                       {120, "000000000001012"}, {135, "123"}, {155, "10032026"}, {163, "000000000001500"},
                       {231, "BD        "}}),
        segmento('B', {{1, "23700013"}, {18, "1"}, {19, "12345678909"}, {151, "000000000000100"}}),
        segmento('J', {{1, "23700013"}, {92, "16032026"}, {100, "000000000005000"}, {145, "16032026"},
                       {153, "000000000005000"}, {183, "BL 2"}, {203, "NN2"}, {231, "          "}}),
        segmento('J', {{1, "23700013"}, {18, "52"}}),
        segmento('Z', {{1, "23700013"}, {15, "AUTENTICACAO"}, {79, "PROTOCOLO"}}),
        segmento('O', {{1, "23700013"}, {62, "CIA DE LUZ"}, {92, "20032026"}, {100, "19032026"},
                       {108, "000000000012345"}, {123, "LUZ 03"}, {143, "77"}, {231, "00CG  TAZZ"}}),
        linha(240, {{1, "23700015"}}),
        linha(240, {{1, "23799999"}}),
    });
    auto* ler = runtime::FindClass("Tgbpagto237")->method<gb_op_ler>("LerRetpagto");
    ASSERT_TRUE(ler(run, retorno));
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    // Ten lines give three titles: A with its B, J with the 52 and Z that follow it, and O. The
    // headers, trailers and complementary segments add no title of their own.
    ASSERT_EQ(run.Titulos.Count(), 3);
    const TgbTitulo& a = run.Titulos[0];
    // This field keeps its trailing blanks, while the name below comes back trimmed; comparing
    // either without that difference in mind would fail.
    EXPECT_EQ(a.Cedente.CodigoCedente, "CONV237         ");
    EXPECT_EQ(a.Cedente.Nome, "EMPRESA DO ARQUIVO");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(a.Valorpagamento, centavos(1012));
    EXPECT_EQ(a.ValorDocumento, centavos(1500));
    // Comes from segment B, at position 151, so it shows that B was applied to the title opened by
    // the A before it.
    EXPECT_EQ(a.ValorAbatimento, centavos(100));
    EXPECT_EQ(a.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(a.OcorrenciaPgto1, "BD - Confirmação de Pagamento Agendado");
    const TgbTitulo& j = run.Titulos[1];
    // A blank occurrence field is reported as refused, with no text, rather than as paid.
    EXPECT_EQ(j.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(j.OcorrenciaPgto1, "");
    // Segment Z is attached to the J before it. The text is returned at the full width of its
    // field: 12 characters and 52 blanks, 64 in all.
    EXPECT_EQ(j.AutenticacaoPagamento, "AUTENTICACAO" + std::string(52, ' '));
    EXPECT_EQ(j.NossoNumero, "NN2" + std::string(17, ' '));
    // The ten characters "00CG  TAZZ" are five codes of two: "00" makes the title paid, CG fills
    // the second text, the blank pair occupies the third place, TA and ZZ fill the fourth and
    // fifth. A blank therefore does not move the later codes forward.
    const TgbTitulo& o = run.Titulos[2];
    EXPECT_EQ(o.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(o.Valorpagamento, centavos(12345));
    EXPECT_EQ(o.OcorrenciaPgto2, "CG - Valor do abatimento inválido");
    EXPECT_EQ(o.OcorrenciaPgto4, "TA - Lote não Aceito - Totais do Lote com Diferença.");
    // A code of the shared table that the bank does not list.
    EXPECT_EQ(o.OcorrenciaPgto5, "ZZ - Outras Ocorrencias nao especificadas");
    // An unlisted code does not fail: it keeps its own two letters and gets the general text.
    EXPECT_EQ(gbPagto237::DescricaoOcorrenciaPgto("ZA"), "ZA - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(gbPagto237::DescricaoOcorrenciaPgto("CF"), "CF - Valor do documento inválido");
}

// Segment B's 196-210, which this bank's layout reads trimmed: among blanks when the field starts
// with a blank, zero-filled when it starts with a digit (a blank after its digits is a digit
// lost). Bank 033's layout reads the same field right-aligned.
TEST_F(Pagto237, Return240SegmentBOtherExpensesReadTrimmed)
{
    // The same 15 characters are read by both banks. Amounts are in cents, so "000000000001234" is
    // 12.34, and -1 stands for a read that must fail, a value no valid row uses.
    const struct {
        const char* campo;
        std::int64_t lido_237;  // -1: refused
        std::int64_t lido_033;
    } casos[] = {
        {"000000000001234", 1234, 1234},
        {"           1234", 1234, 1234},
        {"   1234        ", 1234, -1},
        {"               ", 0, 0},
        {"00000000000123 ", -1, -1},
        {"   12 34       ", -1, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        // The bank code is placed in front of each line, which makes the two returns identical
        // apart from the bank.
        for (const char* banco : {"237", "033"}) {
            SCOPED_TRACE(banco);
            const std::string b = banco;
            const TStringList retorno = lista({
                linha(240, {{1, b + "0000"}, {8, "0"}, {18, "2"}, {143, "2"}, {144, "09032026"}, {158, "000027"}}),
                linha(240, {{1, b + "00011"}, {9, "C"}, {18, "2"}}),
                segmento('A', {{1, b + "00013"}, {74, "PG 1"}, {94, "10032026"}, {120, "000000000000100"},
                               {155, "10032026"}, {163, "000000000000100"}, {231, "00"}}),
                segmento('B', {{1, b + "00013"}, {18, "1"}, {19, "12345678909"}, {196, c.campo}}),
                linha(240, {{1, b + "00015"}}),
                linha(240, {{1, b + "99999"}}),
            });
            const std::int64_t lido = b == "237" ? c.lido_237 : c.lido_033;
            auto* ler = runtime::FindClass("Tgbpagto" + b)->method<gb_op_ler>("LerRetpagto");
            if (lido < 0) {
                EXPECT_EQ(mensagem([&] { ler(run, retorno); }),
                          "Linha 4 do retorno, posições 196-210: '" + std::string(c.campo) +
                              "' is not a valid floating point value");
                // After a refusal there is nothing more to check for this bank, and the other one
                // still has its turn.
                continue;
            }
            // Wrapping the call turns an unexpected failure into a text that the assertion prints,
            // instead of an exception that would end the test without saying which field caused
            // it.
            ASSERT_EQ(mensagem([&] { EXPECT_TRUE(ler(run, retorno)); }), "");
            // The run is reused through the whole table, so a count of one also shows that a read
            // does not add to the titles of the read before.
            ASSERT_EQ(run.Titulos.Count(), 1);
            EXPECT_EQ(run.Titulos[0].ValorOutrasDespesas, centavos(lido));
        }
    }
}

// A segment A without its B: the line after it is read in its own turn, so no payment is lost.
TEST_F(Pagto237, Return240SegmentAWithoutBLeavesTheNextLineToItself)
{
    // Builds a credit line whose number and occurrence code are its own; the rest is the same, so
    // these two values identify which line a title came from.
    const auto a = [](const char* seu, const char* codigo) {
        return segmento('A', {{1, "23700013"}, {74, seu}, {94, "10032026"}, {120, "000000000000100"},
                              {155, "10032026"}, {163, "000000000000100"}, {231, codigo}});
    };
    const TStringList retorno = lista({
        linha(240, {{1, "2370000"}, {8, "0"}, {18, "2"}, {143, "2"}, {144, "09032026"}, {158, "000027"}}),
        linha(240, {{1, "23700011"}, {9, "C"}}),
        a("PG 1", "00"),
        a("PG 2", "BD"),
        linha(240, {{1, "23700015"}}),
        linha(240, {{1, "23799999"}}),
    });
    // The second segment A stands where a B could be. The reader has to look at that line, see
    // that it is not a B and still process it afterwards.
    ASSERT_TRUE(gbPagto237::LerRetPagtoCNAB240(run, retorno));
    ASSERT_EQ(run.Titulos.Count(), 2);
    // Trimmed before comparing because text fields can come back with the blanks of their record.
    EXPECT_EQ(Trim(run.Titulos[0].SeuNumero), "PG 1");
    EXPECT_EQ(run.Titulos[0].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(Trim(run.Titulos[1].SeuNumero), "PG 2");
    EXPECT_EQ(run.Titulos[1].TipoOcorrencia, toRetornoRegistroConfirmado);
}

// ---- the 500-position file ----

const char* const linha_237 = "23791234019000000123245005432103498760000015000";
// A bar code of 44 digits, while linha_237 above is the typed line of 47 digits. The file test
// uses one of each, since the two forms hold the payee's account at different places.
const char* const barras_341 = "34191790010104351004791020150008291070026000";

TEST_F(Pagto237, File500OfACreditAndTwoBills)
{
    // The layout is changed from the fixture's CNAB240 before generating, which makes the host
    // reach the 500-position generator.
    run.LayoutArquivo = laCNAB500;
    run.TipoMovimento = tmRemessaTeste;
    // Seven digits instead of the fixture's eight, set before the titles because titulo copies it
    // in as each one is added.
    conta_cedente = "1300012";
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flcreditocontacorrente;
        // A credit has no use for a bar code; it is given one here to show below that the run
        // clears it.
        t.CodBarraPgto = "23790000000000000000000000000000000000000000";
        sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "", "", "04567000",
               "", "");
        conta(t, "341", "4321", "7", "98765", "1");
        t.SeuNumero = "PG 1";
        t.DataVencimento = EncodeDate(2026, 3, 10);
        t.DataDocumento = EncodeDate(2026, 3, 1);
        t.DataBaixa = EncodeDate(2026, 3, 10);
        // The raw value is 20.015, half a cent above 20.01, so the record depends on how the
        // amount is brought to cents.
        t.ValorDocumento = Currency::from_raw(200150);
        t.EspecieDocumento = edDuplicata;
        t.NumeroDocumento = "NF 123";
    });
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flBloqueto;
        t.CodBarraPgto = linha_237;
        sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta S/A", "Av. Brasil", "2500", "", "",
               "01430001", "", "");
        conta(t, "237", "9999", "1", "11111", "2");
        t.SeuNumero = "PG 2";
        t.DataVencimento = EncodeDate(2026, 3, 20);
        t.DataDocumento = EncodeDate(2026, 3, 2);
        t.DataBaixa = EncodeDate(2026, 3, 19);
        t.ValorDocumento = centavos(15000);
        // 1.2399 and, below it, 0.5099 are not ties: cutting them gives 1.23 and 0.50, rounding
        // gives 1.24 and 0.51, so the expected file tells the two methods apart.
        t.ValorMulta = Currency::from_raw(12399);
        t.ValorDesconto = Currency::from_raw(5099);
        t.EspecieDocumento = edNotaFiscal;
        t.NumeroDocumento = "NF 456";
    });
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flBloqueto;
        t.CodBarraPgto = barras_341;
        sacado(t, tiPessoaFisica, "11122233344", "Maria Souza", "", "", "", "", "", "", "");
        conta(t, "341", "0500", "3", "777", "4");
        t.SeuNumero = "PG 3";
        t.DataVencimento = EncodeDate(2026, 3, 25);
        t.ValorDocumento = centavos(8010);
        t.ValorMoraJuros = centavos(10);
        t.ValorOutrasDespesas = centavos(5);
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag237_500.rem")));

    const auto& t = run.Titulos;
    // Generation changes the caller's titles: the code of the credit is emptied, while the bill
    // below keeps its typed line as it was given.
    EXPECT_EQ(t[0].CodBarraPgto, "");
    EXPECT_EQ(t[1].CodBarraPgto, linha_237);
    // Bank 237's bill carries the payee's account; another bank's leaves the caller's.
    const auto& c1 = t[1].Sacado.ContaBancaria;
    // The account is taken from the typed line: without check digits its free part reads 1234 09
    // 00000012345 0054321 0. The digits agree with modulo 11: 1234 gives 4*2 + 3*3 + 2*4 + 1*5 =
    // 30, remainder 8, so 3; 0054321 gives 70, remainder 4, so 7. The caller's 9999-1 11111-2 is
    // replaced.
    EXPECT_EQ(c1.CodigoAgencia + "-" + c1.DigitoAgencia + " " + c1.NumeroConta + "-" + c1.DigitoConta,
              "1234-3 0054321-7");
    const auto& c2 = t[2].Sacado.ContaBancaria;
    EXPECT_EQ(c2.CodigoAgencia + "-" + c2.DigitoAgencia + " " + c2.NumeroConta + "-" + c2.DigitoConta,
              "0500-3 777-4");
}

// Calls the generator directly for the amounts and goes through the host for the failures, so the
// missing output file can be checked too.
TEST_F(Pagto237, File500AmountsAndFailures)
{
    run.LayoutArquivo = laCNAB500;
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flTED;
        t.ValorDocumento = centavos(500);
        t.ValorDesconto = centavos(1000);
    });
    TStringList l;
    ASSERT_TRUE(gbPagto237::GerarPagtoCNAB500(run, l));
    ASSERT_EQ(l.Count(), 3);
    // A negative payment is written as the bank has always received it: zeros, a minus, digits.
    EXPECT_EQ(Copy(l[1], 205, 15), "00000000000-500");
    EXPECT_EQ(Copy(l[1], 264, 2), "08");
    // The trailer's count is 3, the header, the detail and the trailer itself. The total after it
    // has 17 positions and carries the same negative amount.
    EXPECT_EQ(Copy(l[2], 1, 24), "9000003" "0000000000000-500");

    run.Titulos[0].FormaLancamento = flPIX;
    // The cause follows a general first line, separated by a carriage return and a line feed, so
    // callers that look for a cause have to search inside the text.
    EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }),
              "Erro ao gerar o arquivo de remessa.\r\nModalidade de pagamento não definida ou não selecionada.");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    // A bill of bank 237 whose account is no number stops the run.
    run.Titulos[0].FormaLancamento = flBloqueto;
    // 3 + 41 characters make a code of the full 44, so its length is acceptable and the failure
    // comes from its content.
    run.Titulos[0].CodBarraPgto = "237" + std::string(41, 'x');
    // Compares only the general first line, since the cause that follows is the text of a failed
    // conversion.
    EXPECT_NE(mensagem([&] { run.GerarPagamento(); }).find("Erro ao gerar o arquivo de remessa.\r\n"), std::string::npos);
    run.Titulos.Clear();
    // With no titles the message arrives alone, without the general first line of the failures
    // above.
    EXPECT_EQ(mensagem([&] { gbPagto237::GerarPagtoCNAB500(run, l); }), "Não há títulos para gerar pagamento");
}

TEST_F(Pagto237, File500BillCodesOfOddLengthsKeepTheRecordWhole)
{
    run.LayoutArquivo = laCNAB500;
    // The codes end before the bank's free part, after the bank number, and after five characters;
    // reading past their end must give blanks rather than a failure or a shorter record.
    for (const char* codigo : {"", "237", "23790"})
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            t.CodBarraPgto = codigo;
        });
    TStringList l;
    ASSERT_TRUE(gbPagto237::GerarPagtoCNAB500(run, l));
    // The field has 40 positions and stays blank for the empty code and for "237", which have
    // nothing beyond the bank number.
    EXPECT_EQ(Copy(l[1], 374, 40), std::string(40, ' '));
    EXPECT_EQ(Copy(l[2], 374, 40), std::string(40, ' '));
    // 25 + 2 + 13 = 40. The "09" agrees with the fifth character of "23790" followed by the
    // fourth; the parts around it have no characters to show and stay blank.
    EXPECT_EQ(Copy(l[3], 374, 40), std::string(25, ' ') + "09" + std::string(13, ' '));
    // Unlike the text field above, this one is filled with zeros when the code is too short to
    // supply it.
    EXPECT_EQ(Copy(l[3], 136, 15), std::string(15, '0'));
}

// ---- the 500-position return ----

std::string header_500(const std::string& tipo, const std::string& processamento)
{
    // The positions that vary are the kind of registration at 10 and the processing type at 106.
    // The "1" at 68 marks the file as a return; a "3" there is refused further down.
    return linha(500, {{1, "0"}, {2, "04567890"}, {10, tipo}, {11, "123456789000009"}, {26, "EMPRESA 500"},
                       {68, "1"}, {74, "00027"}, {79, "19990309"}, {106, processamento}});
}

std::string detalhe_500(const std::string& conta, const std::string& situacao, const std::string& codigos)
{
    // codigos starts at 279 and holds up to five codes of two characters. The date at 266 is 31
    // February, to exercise a date that does not exist, and the two amounts differ by one cent so
    // that they cannot be confused.
    return linha(500, {{1, "1"}, {3, "123456789000009"}, {18, "JOSE"}, {139, "000000012345"}, {151, "PG 1"},
                       {166, "20260310"}, {174, "20260309"}, {195, "0000002001"}, {205, "000000000002002"},
                       {266, "20260231"}, {277, situacao}, {279, codigos}, {480, conta}});
}

// The status depends on three values together. In processing 1 with situation 01 the code decides:
// AA is refused, BD confirmed. With situation 02 the same AA is confirmed. In processing 3 with
// situation 02, HF is paid and AL refused, and an unknown XX counts as paid; with situation 01
// even HF is refused.
TEST_F(Pagto237, Return500StatusByProcessingSituationAndClass)
{
    const struct {
        const char* processamento;
        const char* situacao;
        const char* codigo;
        TTipoOcorrencia esperado;
    } casos[] = {
        {"1", "01", "AA", toRetornoRegistroRecusado},
        {"1", "01", "BD", toRetornoRegistroConfirmado},
        {"1", "05", "AL", toRetornoRegistroRecusado},
        {"1", "06", "BW", toRetornoBaixado},
        {"1", "09", "  ", toRetornoBaixado},
        {"1", "02", "AA", toRetornoRegistroConfirmado},
        {"2", "01", "FO", toRetornoRegistroRecusado},
        {"2", "05", "HF", toRetornoRegistroConfirmado},
        {"3", "01", "HF", toRetornoRegistroRecusado},
        {"3", "02", "AL", toRetornoRegistroRecusado},
        {"3", "02", "HF", toRetornoLiquidado},
        {"3", "02", "XX", toRetornoLiquidado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.processamento << " " << c.situacao << " " << c.codigo);
        const TStringList retorno = lista({header_500("2", c.processamento),
                                           detalhe_500("1234567", c.situacao, c.codigo), linha(500, {{1, "9"}})});
        ASSERT_TRUE(gbPagto237::LerRetPagtoCNAB500(run, retorno));
        // Each case reads into the same run, so a count of one requires the reader to drop the
        // title of the case before.
        ASSERT_EQ(run.Titulos.Count(), 1);
        EXPECT_EQ(run.Titulos[0].TipoOcorrencia, c.esperado);
    }
    const TStringList invalido =
        lista({header_500("2", "4"), detalhe_500("1234567", "01", "BD"), linha(500, {{1, "9"}})});
    // A processing type outside 1 to 3 stops the read with a message instead of giving the titles
    // some default status.
    EXPECT_EQ(mensagem([&] { gbPagto237::LerRetPagtoCNAB500(run, invalido); }),
              "Tipo de Processamento informado no registro Header na posição 106 a 106 inválido.");
}

TEST_F(Pagto237, Return500ReadsTheCompanyTheTitlesAndTheirTexts)
{
    // Two details with different accounts and codes under one header: the first checks the fields,
    // the second that nothing is carried over from the first.
    const TStringList retorno = lista({
        header_500("1", "3"),
        detalhe_500("1234567", "02", "HFBDAA    "),
        detalhe_500("7654321", "02", "AL  F5    "),
        linha(500, {{1, "9"}}),
    });
    ASSERT_TRUE(gbPagto237::LerRetPagtoCNAB500(run, retorno));
    EXPECT_EQ(run.LayoutArquivo, laCNAB500);
    EXPECT_EQ(run.NumeroArquivo, 27);
    EXPECT_EQ(run.DataArquivo, EncodeDate(1999, 3, 9));
    // Set because the two details have different accounts at position 480, 1234567 and 7654321.
    EXPECT_TRUE(run.PossuiVariasContas);
    ASSERT_EQ(run.Titulos.Count(), 2);
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "2345678909");
    EXPECT_EQ(a.Cedente.CodigoCedente, "04567890");
    EXPECT_EQ(a.Cedente.Nome, "EMPRESA 500");
    // The cedente is assembled from two records: the account comes from the detail, the name and
    // code from the header, and the bank is set to 237 by the reader.
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "1234567");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(a.NossoNumero, "000000012345");
    EXPECT_EQ(a.SeuNumero, "PG 1");
    EXPECT_EQ(a.DataVencimento, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 9));
    EXPECT_EQ(a.DataCredito, TDateTime());  // 31 February is no date
    // The fields have different widths, ten positions at 195 and fifteen at 205, but both are read
    // in cents: 20.01 and 20.02.
    EXPECT_EQ(a.ValorDocumento, centavos(2001));
    EXPECT_EQ(a.Valorpagamento, centavos(2002));
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "123456789000009");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    // The codes HF, BD and AA become one text, joined by carriage returns in the order of the
    // record. The blanks at the end of single texts belong to them and are kept.
    EXPECT_EQ(a.OcorrenciaPgto1, "Processado e debitado\rPagamento agendado \rArquivo duplicado ");
    EXPECT_EQ(a.MotivoRejeicaoComando, "");
    // The second title's first code is a rejection: its texts go to the other property, and
    // the first stays empty, nothing of the title before.
    const TgbTitulo& b = run.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(b.MotivoRejeicaoComando, "\rValor do trailler não confere");
    EXPECT_EQ(b.OcorrenciaPgto1, "");
    EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "7654321");

    // The lookup returns a class and a text together; class 0 is the answer for a code it does not
    // know, so an unknown code is a value to handle and not a failure.
    EXPECT_EQ(gbPagto237::DescricaoOcorrenciaPgto500("JP").classe, 3);
    EXPECT_EQ(gbPagto237::DescricaoOcorrenciaPgto500("LM").texto, "Número  de Lista de Débito Inválido ");
    EXPECT_EQ(gbPagto237::DescricaoOcorrenciaPgto500("ZZ").classe, 0);
}

TEST_F(Pagto237, Return500RefusesWhatIsNoReturn)
{
    // Set because one of the messages quotes the file name; no file of that name is read, as the
    // lines are passed in directly.
    run.NomeArquivo = "ret.txt";
    const struct {
        TStringList retorno;
        std::string mensagem;
    } casos[] = {
        {lista({linha(400, {{1, "0"}})}), "Tamanho de registro diferente de 500 bytes. Tamanho = 400 bytes"},
        {lista({linha(500, {{1, "0"}, {68, "3"}})}), "ret.txt não é um arquivo de retorno de cobrança com layout CNAB500"},
        {lista({linha(500, {{1, "1"}, {68, "2"}})}),
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB500"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Three separate checks on the first line are covered: its length, the return mark at
        // position 68, and the record type at position 1. The last row has a different mark from
        // header_500 but a detail's record type, and the message is about the type.
        EXPECT_EQ(mensagem([&] { gbPagto237::LerRetPagtoCNAB500(run, c.retorno); }), c.mensagem);
    }
}

}  // namespace
