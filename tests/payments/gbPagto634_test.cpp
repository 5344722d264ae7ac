// Banks 634 and 104: the CNAB 240 payment files compared byte for byte with the files in data/,
// their checks, and their returns read back into titles with their occurrence tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto634.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/payments/test_pagto.h"

namespace {

// Builds the failure text expected when a writer refuses a title's forma, service or purpose. Both
// of the title's numbers go into it, so a test that compares the whole text also proves which
// title stopped the run.
std::string ocorrencia_de(const std::string& nosso, const std::string& seu)
{
    return "Ocorrência inválida em remessa - Nosso número: " + nosso + " / Seu número: " + seu;
}

// Fills in only the payee and the payee's account, here at bank 341. Forma, service, dates and
// amounts stay as the fixture's title gave them, so a test that needs other values sets them after
// this call.
void jose(TgbTitulo& t)
{
    sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
           "Centro", "04567", "São Paulo", "SP");
    conta(t, "341", "4321", "7", "98765", "1");
}

// Turns a title into a bill paid by its bar code. It overwrites SeuNumero and NossoNumero with "BL
// 1" and "NN1", so a test that wants other numbers, or none, has to assign them after calling it.
// The payment date in DataBaixa is one day before the due date, which keeps the two apart in the
// written record.
void boleto(TgbTitulo& t, const char* codigo)
{
    t.FormaLancamento = flliquidacaotitulosdobanco;
    t.CodBarraPgto = codigo;
    sacado(t, tiPessoaJuridica, "11222333000181", "Distribuidora Um Ltda", "", "", "", "", "", "", "");
    t.DataVencimento = EncodeDate(2026, 3, 15);
    t.DataBaixa = EncodeDate(2026, 3, 14);
    t.ValorDocumento = centavos(20000);
    t.Valorpagamento = centavos(20000);
    t.SeuNumero = "BL 1";
    t.NossoNumero = "NN1";
}

// Fixture for both banks' writers. The member banco chooses the bank, and both titulo and falha
// read it at the moment they are called, so a bank 104 test must assign banco before it adds its
// first title.
class Pagto634 : public pagto_run {
protected:
    Pagto634() : pagto_run("pagto634") { banco = "634"; }

    // A title of the bank's cedente; bank 104's with its agreement and a longer account.
    void titulo(const std::function<void(TgbTitulo&)>& muda)
    {
        // The cedente's fields are filled in before muda runs, so what a test sets in muda wins
        // over these defaults. Reversing the two would undo a test's change to, for example,
        // CodigoCedente.
        pagto_run::titulo([&](TgbTitulo& t) {
            auto& c = t.Cedente;
            c.CodCompromisso = "12";
            c.ParametroTransmissao = "7";
            // The numbers are made as long as the fields under test need: a six-digit agreement
            // and a thirteen-digit account, with its digit kept apart in DigitoConta.
            if (banco == "104") {
                c.CodigoCedente = "123456";
                c.ContaBancaria.NumeroConta = "1234567890123";
                c.ContaBancaria.DigitoConta = "6";
            }
            muda(t);
        });
    }

    // A credit to José's account at bank 341.
    void credito()
    {
        // The amounts all differ, so a value written into the wrong field changes the file. The
        // document's 150000 cents in particular can't pass for the 101250 actually paid.
        titulo([](TgbTitulo& t) {
            jose(t);
            t.ComplTipoServico = cspagtofornecedores;
            t.SeuNumero = "PG 1001";
            t.NossoNumero = "123";
            t.DataVencimento = EncodeDate(2026, 3, 10);
            t.Valorpagamento = centavos(101250);
            t.ValorDocumento = centavos(150000);
            t.ValorAbatimento = centavos(100);
            t.ValorDesconto = centavos(50);
            t.ValorMoraJuros = centavos(25);
            t.ValorOutrasDespesas = centavos(10);
            t.ValorMulta = centavos(20);
        });
    }

    // The lines the bank's writer gives, or its failure.
    std::string falha(TStringList& l)
    {
        // The writer is looked up by its registered class name, such as "Tgbpagto634", and called
        // directly instead of through GerarPagamento. That way the lines written before a failure
        // remain in l for the caller to inspect. An empty result means the writer raised nothing.
        auto* gerar = runtime::FindClass("Tgbpagto" + banco)->method<gb_op_gerar>("GerarPagto");
        return mensagem([&] { gerar(run, l); });
    }
};

// Checks the layout tables themselves, with no title involved. check_layout must return an empty
// list for each selected table, and the layout's name is printed when it doesn't.
TEST(Pagto634Layouts, EveryRecordTableCoversItsRecord)
{
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        const std::string banco = l->name.substr(0, 4);
        // The prefix is compared with its trailing space, and "pagamento" must appear in the name,
        // so tables of these banks that serve other purposes are passed over.
        if ((banco != "634 " && banco != "104 ") || l->name.find("pagamento") == std::string::npos) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    // 634's seven records and three it reads, 104's four and two.
    EXPECT_EQ(tabelas, 7 + 3 + 4 + 2);
}

TEST_F(Pagto634, ACreditIsSegmentsAAndBInOneBatch)
{
    credito();
    // The comparison is of whole files as bytes, so line ends, padding and the encoding of
    // accented letters count as much as the fields do.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag634_credito.rem")));
}

TEST_F(Pagto634, BillsAreLoneSegmentsJNumberedAndCountedAsWritten)
{
    inscricao = tiOutro;
    titulo([](TgbTitulo& t) {
        boleto(t, "63491790010104351004791020150008291070026000");
        t.ValorAbatimento = centavos(500);
        t.ValorDesconto = centavos(100);
        t.ValorMulta = centavos(200);
        t.ValorMoraJuros = centavos(50);
        t.ValorOutrasDespesas = centavos(25);
        // The net amount follows from the lines above: 20000 - 500 - 100 + 200 + 50 + 25 = 19675
        // cents.
        t.Valorpagamento = centavos(19675);
    });
    titulo([](TgbTitulo& t) {
        // Three characters too many: the field keeps the first 44.
        boleto(t, "23793381286000782713695000063305975520000008999");
        sacado(t, tiOutro, "123", "Serviços Gama", "", "", "", "", "", "", "");
        t.DataVencimento = EncodeDate(2026, 3, 17);
        // An empty payment date, against the first bill's filled one, so the expected file covers
        // both forms of the field.
        t.DataBaixa = TDateTime();
        t.ValorDocumento = t.Valorpagamento = centavos(8010);
        t.SeuNumero = "BL 2";
        t.NossoNumero = "NN2";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag634_bloquetos.rem")));
}

TEST_F(Pagto634, BatchesAreRunsOfOneFormaNumberedThroughTheFile)
{
    // A bill, two credits, a bill: three batches. The company's other kind is "9" in the file
    // header, then what the batch before left: "0" after a J, "9" after an A.
    inscricao = tiOutro;
    titulo([](TgbTitulo& t) { boleto(t, "6349"); });
    titulo([](TgbTitulo& t) { jose(t); });
    titulo([](TgbTitulo& t) { jose(t); });
    titulo([](TgbTitulo& t) { boleto(t, "6349"); });
    TStringList l;
    ASSERT_EQ(falha(l), "");
    std::vector<std::string> registros;
    // Reduces each record to a short tag chosen by its type at position 8: H for the file header,
    // L for a batch header, the segment's own letter for a detail, T for a batch trailer and F for
    // the file trailer. Only batch numbers, forma, layout version, kind of registration, sequence
    // numbers and counts survive, so a failure shows the structure and not 240 characters a line.
    for (int i = 0; i < l.Count(); ++i) {
        const std::string r = l[i];
        const std::string tipo = Copy(r, 8, 1);
        if (tipo == "0") registros.push_back("H" + Copy(r, 18, 1));
        if (tipo == "1") registros.push_back("L" + Copy(r, 4, 4) + Copy(r, 12, 2) + Copy(r, 14, 3) + Copy(r, 18, 1));
        if (tipo == "3") registros.push_back(Copy(r, 14, 1) + Copy(r, 9, 5));
        if (tipo == "5") registros.push_back("T" + Copy(r, 18, 6));
        if (tipo == "9") registros.push_back("F" + Copy(r, 18, 12));
    }
    // Details are numbered on from batch to batch: J is 1, the credits take 2 to 5 and the last J
    // is 6. A batch trailer counts its own header and itself, so two credits of two segments give
    // 1 + 4 + 1 = 6. The file trailer holds 3 batches and 1 + 3 + 6 + 3 + 1 = 14 records.
    EXPECT_EQ(registros, (std::vector<std::string>{
        "H9",
        "L000130030" "9", "J00001", "T000003",
        "L000201031" "0", "A00002", "B00003", "A00004", "B00005", "T000006",
        "L000330030" "9", "J00006", "T000003",
        "F000003000014"}));
}

TEST_F(Pagto634, RefusesWhatItsMapsAndChecksDoNotHold)
{
    // The line counts tell where the run stopped. The first credit leaves four lines: file header,
    // batch header, A and B. A different forma first closes that batch, making five, and then
    // fails on the new batch header. A bad purpose keeps the forma, so it fails at its segment A
    // with four. The bill gets its batch header written, the sixth line, before its missing number
    // is noticed.
    const struct {
        const char* caso;
        std::function<void(TgbTitulo&)> muda;  // on the second of two credits
        std::string falha;
        int linhas;  // written before the failure
    } casos[] = {
        {"another bank's title", [](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("104"); },
         "O título (Nosso Número: N2) não pertence ao banco 634 ", 4},
        {"TED", [](TgbTitulo& t) { t.FormaLancamento = flTED; }, ocorrencia_de("N2", "S2"), 5},
        {"DOC", [](TgbTitulo& t) { t.FormaLancamento = flDOC; }, ocorrencia_de("N2", "S2"), 5},
        {"tax service", [](TgbTitulo& t) { t.FormaLancamento = fldocted; t.TipoServico = tsPagtoCt_Trib_Impostos; },
         ocorrencia_de("N2", "S2"), 5},
        {"purpose", [](TgbTitulo& t) { t.ComplTipoServico = cspensaoalimenticia; }, ocorrencia_de("N2", "S2"), 4},
        {"bill without our number", [](TgbTitulo& t) { boleto(t, "6349"); t.NossoNumero = ""; t.SeuNumero = "S2"; },
         "Nosso numero nao preenchido", 6},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // One run serves the whole loop, so the titles of the case before have to go first.
        run.Titulos.Clear();
        titulo([](TgbTitulo& t) { jose(t); });
        titulo([&](TgbTitulo& t) {
            jose(t);
            t.NossoNumero = "N2";
            t.SeuNumero = "S2";
            // Applied last, over the numbers just set. This is why the bill case assigns SeuNumero
            // again: boleto has replaced "S2" with "BL 1".
            c.muda(t);
        });
        TStringList l;
        EXPECT_EQ(falha(l), c.falha);
        EXPECT_EQ(l.Count(), c.linhas);
        // The same titles go through the host as well, which must pass the failure on and leave no
        // file behind, although the writer had already produced several lines.
        EXPECT_NE(mensagem([&] { run.GerarPagamento(); }), "");
        EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    }
}

TEST_F(Pagto634, APayeeAtBank001GetsNoPurpose)
{
    // cspensaoalimenticia is refused for a payee at another bank, as the test above shows. Here it
    // must go through, with blanks for the purpose, so the payee's bank has to be considered
    // before the purpose is looked up.
    for (const auto compl_ : {cspensaoalimenticia, csoutros, cscreditoconta}) {
        SCOPED_TRACE(int(compl_));
        run.Titulos.Clear();
        titulo([&](TgbTitulo& t) {
            jose(t);
            t.Sacado.ContaBancaria.Banco.SetCodigo("001");
            t.ComplTipoServico = compl_;
        });
        TStringList l;
        ASSERT_EQ(falha(l), "");
        // Index 2 is the first segment A, after the file header and the batch header.
        EXPECT_EQ(Copy(l[2], 218, 2), "  ");
    }
    // Elsewhere the bank's own codes: "13" for the others.
    run.Titulos[0].Sacado.ContaBancaria.Banco.SetCodigo("237");
    run.Titulos[0].ComplTipoServico = csoutros;
    TStringList l;
    ASSERT_EQ(falha(l), "");
    EXPECT_EQ(Copy(l[2], 218, 2), "13");
}

// ---- bank 104 ----

TEST_F(Pagto634, Bank104WritesItsOwnHeadersAndSegmentFields)
{
    // Must come before the titles are added, since titulo gives bank 104's agreement and account
    // only when banco already says so.
    banco = "104";
    // Makes this a test run. The next test leaves the movement alone and expects the "P" of a real
    // one at position 41.
    run.TipoMovimento = tmRemessaTeste;
    titulo([](TgbTitulo& t) {
        jose(t);
        t.FormaLancamento = flTED;
        t.TipoServico = tspagamentofornecedor;
        t.ComplTipoServico = cspagtofornecedores;
        // Three formas follow one another here: a TED to a payee without an agency digit, a DOC
        // whose account digit is the letter X, and a bill. The expected file thus covers an empty
        // and a non-numeric check digit.
        t.Sacado.ContaBancaria.DigitoAgencia = "";
        t.SeuNumero = "1234567";
        t.NossoNumero = "9876543210";
        t.DataVencimento = EncodeDate(2026, 3, 5);
        t.Valorpagamento = centavos(101250);
    });
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flDOC;
        t.TipoServico = tspagamentofornecedor;
        t.ComplTipoServico = cspagtoaluguel;
        sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta S/A", "Av. Brasil", "2500", "",
               "Jardins", "01430001", "São Paulo", "SP");
        conta(t, "237", "55", "0", "1234567", "X");
        t.SeuNumero = "77";
        t.NossoNumero = "55";
        t.DataVencimento = EncodeDate(2026, 3, 11);
        t.Valorpagamento = t.ValorDocumento = centavos(101350);
    });
    titulo([](TgbTitulo& t) {
        boleto(t, "10491790010104351004791020150008291070026000");
        t.TipoServico = tspagamentofornecedor;
        t.SeuNumero = "BL1";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag104_ted_doc_boleto.rem")));
}

TEST_F(Pagto634, Bank104MarksRealRunsAndItsCompanyCodes)
{
    banco = "104";
    inscricao = tiOutro;
    titulo([](TgbTitulo& t) { jose(t); });
    titulo([](TgbTitulo& t) { jose(t); t.FormaLancamento = flcreditocontapoupanca; });
    // Only the first title is changed, and the second keeps the agreement "123456". Finding
    // "12345678" in the file header therefore shows that the header takes its company from the
    // first title.
    run.Titulos[0].Cedente.CodigoCedente = "12345678";
    run.Titulos[0].Cedente.ContaBancaria.NumeroConta = "123";
    TStringList l;
    ASSERT_EQ(falha(l), "");
    // Two formas make two batches of four lines each, header, A, B and trailer. With the file
    // header and trailer that is 10, and it puts the second batch header at index 5.
    ASSERT_EQ(l.Count(), 10);
    EXPECT_EQ(Copy(l[0], 41, 1), "P");
    EXPECT_EQ(Copy(l[0], 33, 8), "12345678");
    EXPECT_EQ(Copy(l[0], 59, 12), "012300000000");
    // "3" in the file header and the first batch; the second gets the "9" of the A before it.
    EXPECT_EQ(Copy(l[0], 18, 1), "3");
    EXPECT_EQ(Copy(l[1], 18, 1), "3");
    EXPECT_EQ(Copy(l[5], 18, 1), "9");
    EXPECT_EQ(Copy(l[5], 12, 2), "05");
}

TEST_F(Pagto634, Bank104RefusesWhatItsMapsDoNotHold)
{
    banco = "104";
    // Each change is applied to the second of two titles, after a plain credit that the writer
    // accepts. An empty falha means the run must succeed.
    const struct {
        std::function<void(TgbTitulo&)> muda;
        std::string falha;
    } casos[] = {
        {[](TgbTitulo& t) { t.FormaLancamento = fldocted; },
         "Forma de pagamento inválida para este banco.\r\n" + ocorrencia_de("N1", "S1")},
        {[](TgbTitulo& t) { t.FormaLancamento = flcreditocontapoupanca; t.TipoServico = tscobranca; },
         ocorrencia_de("N1", "S1")},
        {[](TgbTitulo& t) { t.FormaLancamento = flDOC; t.ComplTipoServico = cspensaoalimenticia; },
         ocorrencia_de("N1", "S1")},
        // Only a DOC carries a purpose.
        {[](TgbTitulo& t) { t.FormaLancamento = flTED; t.ComplTipoServico = cspensaoalimenticia; }, ""},
        {[](TgbTitulo& t) { t.Cedente.ContaBancaria.Banco.SetCodigo("634"); },
         "O título (Nosso Número: N1) não pertence ao banco 104 "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falha);
        run.Titulos.Clear();
        titulo([](TgbTitulo& t) { jose(t); });
        titulo([&](TgbTitulo& t) {
            jose(t);
            t.NossoNumero = "N1";
            t.SeuNumero = "S1";
            c.muda(t);
        });
        TStringList l;
        EXPECT_EQ(falha(l), c.falha);
    }
    // The titles of the last case are still in place, one of them belonging to bank 634. The
    // layout's message is expected all the same, so the layout is checked before that title's bank
    // is.
    run.LayoutArquivo = laCNAB400;
    TStringList l;
    EXPECT_EQ(falha(l), "Layout não implementado. Favor utilizar layout CNAB240.");
}

// ---- the returns ----

TEST(OcorrenciasPgto634e104, EachBankStatesItsCodesOfTheSharedTable)
{
    // The sizes catch a code added to or dropped from either bank's table, which the samples below
    // could miss.
    EXPECT_EQ(gbPagto634::ocorrencias_634().size(), 59u);
    EXPECT_EQ(gbPagto104::ocorrencias_104().size(), 75u);
    // The same code can mean different things: "HI" has a text of its own at 104 but falls back to
    // the general one at 634. A code missing from the bank's table keeps its letters in front of
    // the general text, with blanks trimmed, so " Z" gives "Z - ...". Two blanks give an empty
    // text.
    const struct {
        std::function<std::string(std::string_view)> descricao;
        const char* codigo;
        const char* texto;
    } casos[] = {
        {gbPagto634::DescricaoOcorrenciaPgto, "CG", "CG - Valor do abatimento inválido"},
        {gbPagto634::DescricaoOcorrenciaPgto, "HI", "HI - Outras Ocorrencias nao especificadas"},
        {gbPagto634::DescricaoOcorrenciaPgto, "BF", "BF - Outras Ocorrencias nao especificadas"},
        {gbPagto634::DescricaoOcorrenciaPgto, "BE", "BE - CPF/CGC do creditado não correponde a agencia/conta informada"},
        {gbPagto634::DescricaoOcorrenciaPgto, "AM", "AM - Agência Mantenedora da Conta Conta Corrente do Favorecido Inválida"},
        {gbPagto634::DescricaoOcorrenciaPgto, "TA", "TA - Lote não Aceito - Totais do Lote com Diferença."},
        {gbPagto634::DescricaoOcorrenciaPgto, "  ", ""},
        {gbPagto104::DescricaoOcorrenciaPgto, "HM", "HM - Versão do Arquivo inválido"},
        {gbPagto104::DescricaoOcorrenciaPgto, "ZB", "ZB - Outras Ocorrencias nao especificadas"},
        {gbPagto104::DescricaoOcorrenciaPgto, "HI", "HI - Número da remessa inválido"},
        {gbPagto104::DescricaoOcorrenciaPgto, "YA", "YA - Titulo não encontrado"},
        {gbPagto104::DescricaoOcorrenciaPgto, "HH", "HH - Lote de Serviço Inválido"},
        {gbPagto104::DescricaoOcorrenciaPgto, "TC", "TC - Lote de arquivo sem trailler"},
        {gbPagto104::DescricaoOcorrenciaPgto, " Z", "Z - Outras Ocorrencias nao especificadas"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(c.descricao(c.codigo), c.texto);
    }
}

// Fixture for the returns. A test either saves its lines and reads them through LerRetPgto, or
// hands them straight to the bank's reader. In the second case NomeArquivo needs no file behind it
// and matters only for the text of a failure.
class Ret634 : public ::testing::Test {
protected:
    Ret634()
    {
        register_payment_plugins();
        run.NomeArquivo = pasta / "retorno.ret";
    }
    void salvar(const TStringList& l) { l.SaveToFile(run.NomeArquivo); }

    pasta_temporaria pasta{"ret634"};
    TgbCobranca run;
};

TEST_F(Ret634, EachPaymentIsATitleOfItsOwnWithTheFilesCompany)
{
    salvar(carregar("ret634_pagamentos.ret"));
    ASSERT_TRUE(run.LerRetPgto());
    EXPECT_EQ(run.LayoutArquivo, laCNAB240);
    EXPECT_EQ(run.NumeroArquivo, 28);
    EXPECT_EQ(run.DataArquivo, EncodeDate(2026, 3, 20));
    ASSERT_EQ(run.Titulos.Count(), 2);
    // The company's data is in both titles, the credit and the bill. Codes and account numbers
    // come back at the full width of their fields, with zeros and blanks kept, while the name is
    // trimmed.
    for (int i = 0; i < 2; ++i) {
        const auto& c = run.Titulos[i].Cedente;
        SCOPED_TRACE(i);
        EXPECT_EQ(c.ContaBancaria.Banco.Codigo(), "634");
        EXPECT_EQ(c.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(c.NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(c.CodigoCedente, "4567890" + std::string(13, ' '));
        EXPECT_EQ(c.ContaBancaria.CodigoAgencia, "01234");
        EXPECT_EQ(c.ContaBancaria.NumeroConta, "000013000123");
        EXPECT_EQ(c.Nome, "COMERCIO ACAO LTDA");
        // The reader leaves this kind as it is whatever the occurrence codes say, unlike bank
        // 756's reader, which derives it from them.
        EXPECT_EQ(run.Titulos[i].TipoOcorrencia, toRemessaRegistrar);
    }
    const TgbTitulo& a = run.Titulos[0];
    EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(a.SeuNumero, "PG 1001" + std::string(13, ' '));
    EXPECT_EQ(a.NossoNumero, "12300000000000000000");
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2026, 3, 10));
    EXPECT_EQ(a.DataCredito, EncodeDate(2026, 3, 11));
    EXPECT_EQ(a.ValorDocumento, centavos(101250));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "00012345678909");
    EXPECT_EQ(a.ValorAbatimento, centavos(100));
    EXPECT_EQ(a.ValorDesconto, Currency());
    EXPECT_EQ(a.ValorMoraJuros, centavos(25));
    EXPECT_EQ(a.ValorOutrasDespesas, centavos(30));
    EXPECT_EQ(a.CodOcorrenciaPgto1, "00");
    EXPECT_EQ(a.OcorrenciaPgto1, "00 - Crédito ou Débito Efetuado");
    EXPECT_EQ(a.OcorrenciaPgto2, "");

    const TgbTitulo& j = run.Titulos[1];
    // The bill follows José's segments A and B in the file, and neither his name, his document
    // number nor his rebate may carry over to it.
    EXPECT_EQ(j.Sacado.Nome, "");
    EXPECT_EQ(j.Sacado.NumeroCPFCGC, "");
    EXPECT_EQ(j.ValorAbatimento, Currency());
    EXPECT_EQ(j.DataVencimento, EncodeDate(2026, 3, 15));
    EXPECT_EQ(j.ValorDocumento, centavos(20000));
    EXPECT_EQ(j.DataCredito, EncodeDate(2026, 3, 16));
    EXPECT_EQ(j.Valorpagamento, centavos(19675));
    EXPECT_EQ(j.SeuNumero, "BL 1" + std::string(16, ' '));
    EXPECT_EQ(j.NossoNumero, "NN1" + std::string(17, ' '));
    // The field is kept raw, ten characters long, and also cut into pairs: CG, HI, BD and then
    // blanks. The fourth code is therefore two blanks, not an empty string.
    EXPECT_EQ(j.MotivoRejeicaoComando, "CGHIBD    ");
    EXPECT_EQ(j.OcorrenciaPgto1, "CG - Valor do abatimento inválido");
    EXPECT_EQ(j.OcorrenciaPgto2, "HI - Outras Ocorrencias nao especificadas");
    EXPECT_EQ(j.OcorrenciaPgto3, "BD - Confirmação de Pagamento Agendado");
    EXPECT_EQ(j.CodOcorrenciaPgto4, "  ");
}

// A header the reader accepts: type "0" at position 8, "2" for a return at 143, the date as day,
// month and year at 144 and the file's number at 158. Tests break one of these at a time.
std::string header_634(const char* banco = "634")
{
    return linha(240, {{1, banco}, {4, "0000"}, {8, "0"}, {18, "2"}, {144, "20032026"}, {143, "2"},
                       {158, "000001"}});
}

// Makes a batch header from '1' and a batch trailer from '5'. The "C" at position 9 is what the
// reader demands of a batch header.
std::string lote(char tipo)
{
    return linha(240, {{1, "634"}, {4, "0001"}, {8, std::string(1, tipo)}, {9, "C"}});
}

TEST_F(Ret634, OnlySegmentsABAndJGiveTitles)
{
    auto a = [](const char* seu) {
        return segmento('A', {{1, "634"}, {8, "3"}, {74, seu}, {94, "10032026"}, {155, "11032026"},
                              {163, "000000000000100"}});
    };
    const auto j = segmento('J', {{1, "634"}, {8, "3"}, {92, "15032026"}, {100, "000000000000200"},
                                  {145, "16032026"}, {153, "000000000000200"}, {183, "J1"}});
    const auto b = segmento('B', {{1, "634"}, {8, "3"}, {18, "1"}, {19, "99"}});
    auto* ler = runtime::FindClass("Tgbpagto634")->method<gb_op_ler>("LerRetpagto");
    // An A without its B, a J after it, a batch between, a lone B and an A with its B.
    const TStringList l = lista({header_634(), lote('1'), a("A1"), j, lote('5'), lote('1'), b, a("A2"), b,
                                 lote('5'), linha(240, {{1, "634"}, {4, "9999"}, {8, "9"}})});
    ASSERT_TRUE(ler(run, l));
    std::vector<std::string> titulos;
    for (int i = 0; i < run.Titulos.Count(); ++i)
        titulos.push_back(Trim(run.Titulos[i].SeuNumero) + "/" + Trim(run.Titulos[i].Sacado.NumeroCPFCGC));
    // Each entry is SeuNumero, a slash and the document number that only a segment B brings. A1
    // stays without a number because the J starts its own title. The lone B has no open payment to
    // join, so it makes a title with just "99". A2 is completed by the B after it and doesn't add
    // a further title.
    EXPECT_EQ(titulos, (std::vector<std::string>{"A1/", "J1/", "/99", "A2/99"}));
}

TEST_F(Ret634, RefusesAFileThatIsNotAPaymentReturn)
{
    auto* ler = runtime::FindClass("Tgbpagto634")->method<gb_op_ler>("LerRetpagto");
    // Each of the three broken lines differs from a good one in one character. Indices count from
    // 0 and the layout's positions from 1, so [142] is position 143, [7] is position 8 and [8] is
    // position 9.
    std::string nao_retorno = header_634();
    nao_retorno[142] = '1';
    std::string nao_header = header_634();
    nao_header[7] = '1';
    std::string lote_errado = lote('1');
    lote_errado[8] = 'D';
    const std::string fim = linha(240, {{1, "634"}, {8, "9"}});
    const struct {
        TStringList linhas;
        std::string falha;
    } casos[] = {
        {lista({nao_retorno, lote('1'), fim}),
         run.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240"},
        {lista({nao_header, lote('1'), fim}),
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {lista({header_634(), lote_errado, fim}), "Este não é um lote de retorno de cobrança"},
        {lista({}), "O retorno está vazio. Não há dados para processar"},
        {lista({"634"}), "Tamanho de registro inválido: 3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falha);
        EXPECT_EQ(mensagem([&] { ler(run, c.linhas); }), c.falha);
        // A refused return leaves no title, even where the file header was good and the batch
        // header after it was at fault.
        EXPECT_EQ(run.Titulos.Count(), 0);
    }
}

TEST_F(Ret634, Bank104ReadsItsOwnPositions)
{
    const TStringList l = lista({
        header_634("104").replace(32, 20, "123456ABCDEFGHIJKLMN"),
        linha(240, {{1, "104"}, {8, "1"}, {9, "C"}}),
        segmento('A', {{1, "104"}, {8, "3"}, {74, "654321XXXXXX"}, {94, "10032026"},
                       {120, "000000000012345"}, {135, "123456789ABCDEFGHIJK"}, {155, "11032026"},
                       {163, "000000000000100"}, {231, "HMZB"}}),
        linha(240, {{1, "104"}, {8, "5"}}),
        linha(240, {{1, "104"}, {8, "9"}}),
    });
    salvar(l);
    // The run holds no title and hasn't been told a bank, so 104 has to be found from the saved
    // file.
    ASSERT_TRUE(run.LerRetPgto());
    ASSERT_EQ(run.Titulos.Count(), 1);
    const TgbTitulo& t = run.Titulos[0];
    EXPECT_EQ(t.Cedente.CodigoCedente, "123456");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "104");
    EXPECT_EQ(t.SeuNumero, "654321");
    EXPECT_EQ(t.NossoNumero, "123456789");
    // The amount at position 163 is the paid one in the layout's order, but it lands in
    // ValorDocumento, and the one at 120 in Valorpagamento. The two differ so that an exchange
    // would show.
    EXPECT_EQ(t.Valorpagamento, centavos(12345));
    EXPECT_EQ(t.ValorDocumento, centavos(100));
    EXPECT_EQ(t.OcorrenciaPgto1, "HM - Versão do Arquivo inválido");
    EXPECT_EQ(t.OcorrenciaPgto2, "ZB - Outras Ocorrencias nao especificadas");
}

}  // namespace
