// Banks 033 and 273: the CNAB 240 payment remittances compared byte for byte with the files in
// data/; and the members that follow bank 001: what each publishes and how it dispatches.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto033.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_bank_files.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/payments/test_pagto.h"

namespace {

// The %s marks are never filled in here: the service type table below uses this text as a sentinel
// for "fails with the occurrence message", and the check then swaps it for ocorrencia_de("", "").
const char* const ocorrencia =
    "Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s";

// Both numbers are inserted as given, without padding or trimming, so empty arguments leave the
// two labels with nothing after them, which is what a title without numbers yields.
std::string ocorrencia_de(const std::string& nosso, const std::string& seu)
{
    return "Ocorrência inválida em remessa - Nosso número: " + nosso + " / Seu número: " + seu;
}

// ---- the members ----

struct publica {
    // Spelled exactly as the class is registered, capitals included, because the test compares it
    // with name(); lookups go through FindClass, which must accept other spellings.
    const char* classe;
    // One flag per published operation, in the order GerarPagto, GerarDarf, LerRetpagto,
    // CalcularDigitoNossoNumero, GetCampoLivreCodigoBarra; the rows below are positional, so a new
    // flag has to be added at the same place in each of them.
    bool gerar_pagto, gerar_darf, ler, digito, campo_livre;
};

// Which member publishes what, with the members in their order of registration.
const publica publicados[] = {
    {"TgbPagto237", true, false, true, true, true},
    {"Tgbpagto033", true, false, true, true, true},
    {"Tgbpagto341", true, false, true, true, true},
    {"Tgbpagto422", true, false, true, true, true},
    {"Tgbpagto634", true, false, true, false, false},
    {"Tgbpagto104", true, false, true, false, false},
    {"Tgbpagto748", true, false, true, false, false},
    {"Tgbpagto756", true, false, true, false, false},
    {"TgbpagtoDarf", false, true, true, true, true},
    {"Tgbpagto273", true, false, true, true, true},
    {"Tgbpagto246", true, false, true, true, true},
};

std::string minusculas(std::string s)
{
    // The cast to unsigned char is required: tolower is undefined for a negative value, which a
    // plain char can hold when it is not ASCII.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string maiusculas(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Checks both sides of each flag: an operation that is published but marked false in the table
// fails just like one that is missing.
TEST(PagtoMembros, EachMemberIsFoundInAnyCaseAndPublishesWhatItsTableSays)
{
    // Repeated at the start of these tests so that each can run alone; in a shared process the
    // registry is already filled, so a repeated call must leave one entry per class.
    register_payment_plugins();
    for (const auto& p : publicados) {
        SCOPED_TRACE(p.classe);
        const auto* c = runtime::FindClass(p.classe);
        // An assertion rather than an expectation, because the lines below dereference the
        // pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name(), p.classe);
        // Compares pointers, so another spelling must lead to the very same class object and not
        // merely to one of the same name.
        EXPECT_EQ(runtime::FindClass(minusculas(p.classe)), c);
        EXPECT_EQ(runtime::FindClass(maiusculas(p.classe)), c);
        EXPECT_EQ(c->publishes<gb_op_gerar>("GerarPagto"), p.gerar_pagto);
        EXPECT_EQ(c->publishes<gb_op_gerar>("GerarDarf"), p.gerar_darf);
        EXPECT_EQ(c->publishes<gb_op_ler>("LerRetpagto"), p.ler);
        EXPECT_EQ(c->publishes<gb_op_titulo>("CalcularDigitoNossoNumero"), p.digito);
        EXPECT_EQ(c->publishes<gb_op_titulo>("GetCampoLivreCodigoBarra"), p.campo_livre);
    }
}

// Registration order is treated as part of the contract, so moving a member in the registry means
// moving its row in publicados too.
TEST(PagtoMembros, RegisterInTheOrderOfTheirTableAfterBank001)
{
    register_payment_plugins();
    std::vector<std::string> registrados;
    // The registry has to be the outer loop: names are then collected in its order. With the loops
    // exchanged, the result would follow the table and the order check could not fail. Classes
    // outside the table are skipped, while a class registered twice would show up twice.
    for (const auto* c : runtime::class_registry::instance().classes())
        for (const auto& p : publicados)
            if (c->name() == p.classe) registrados.push_back(c->name());
    std::vector<std::string> esperados;
    for (const auto& p : publicados) esperados.push_back(p.classe);
    EXPECT_EQ(registrados, esperados);

    const auto& membros = pagto::membros();
    ASSERT_FALSE(membros.empty());
    // Bank 001 has no row in publicados, so its place at the head of the members' own list is
    // checked separately.
    EXPECT_STREQ(membros.front().classe, "Tgbpagto001");
}

// Bank 273 stands for the members that publish the two bank slip operations; they are called
// through the method pointers the registry returns, on a title that is filled in step by step.
TEST(PagtoMembros, BankSlipOperationsAreTheSharedOnes)
{
    register_payment_plugins();
    const auto* c = runtime::FindClass("Tgbpagto273");
    auto* digito = c->method<gb_op_titulo>("CalcularDigitoNossoNumero");
    auto* campo_livre = c->method<gb_op_titulo>("GetCampoLivreCodigoBarra");
    TgbTitulo t;
    EXPECT_EQ(digito(t), "0");
    t.NossoNumero = "5";
    // The expected digits agree with weights 2, 3, 4 from the right and the sum modulo 11: "5"
    // gives 5*2 = 10, written X, and "123" gives 3*2 + 2*3 + 1*4 = 16, leaving 5. An empty number
    // sums to 0.
    EXPECT_EQ(digito(t), "X");
    t.NossoNumero = "123";
    EXPECT_EQ(digito(t), "5");
    t.Cedente.ContaBancaria.Banco.SetCodigo("033");
    t.Cedente.ContaBancaria.CodigoAgencia = "12345";
    t.Cedente.CodigoCedente = "123456789";
    t.Carteira = "1";
    // Four parts make 25 characters: the number zero-filled to 11, the last four of agency
    // "12345", the last eight of "123456789", and the carteira padded with a blank to two.
    EXPECT_EQ(campo_livre(t), "00000000123" "2345" "23456789" "1 ");
}

// A run of one credit title of the bank, in the layout given.
struct run_de_um_titulo {
    // The title gets a bank code and nothing else, enough to pass the check for an empty run and
    // reach the layout check.
    explicit run_de_um_titulo(const std::string& banco, TLayoutArquivo layout)
    {
        run.LayoutArquivo = layout;
        TgbTitulo t;
        t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
        run.Titulos.Add(t);
    }
    TgbCobranca run;
};

// Covers three outcomes for a layout the member does not write: its own message, the message
// shared by several banks, or a plain false with no failure. In all three the output list must
// stay empty.
TEST(PagtoMembros, GenerationDispatchRefusesOrDeclinesLayoutsAsEachMemberSays)
{
    register_payment_plugins();
    const struct {
        const char* classe;
        TLayoutArquivo layout;
        const char* recusa;  // nullptr: returns false and writes nothing
    } casos[] = {
        {"Tgbpagto033", laCNAB400, "CNAB240 é o único layout disponível para Este banco "},
        {"Tgbpagto033", laCNAB500, "CNAB240 é o único layout disponível para Este banco "},
        {"Tgbpagto273", laOutro, "CNAB240 é o único layout disponível para Este banco "},
        {"Tgbpagto246", laCNAB400, "CNAB240 é o único layout disponível para Este banco "},
        {"TgbPagto237", laCNAB400, "Layout inválido para este banco"},
        {"TgbPagto237", laCNAB150, "Layout inválido para este banco"},
        {"Tgbpagto341", laCNAB500, nullptr},
        {"Tgbpagto341", laOutro, nullptr},
        {"Tgbpagto422", laCNAB240, nullptr},
        {"Tgbpagto634", laCNAB400, "Layout indisponivel para o banco 634"},
        {"Tgbpagto104", laCNAB400, "Layout não implementado. Favor utilizar layout CNAB240."},
        {"Tgbpagto748", laCNAB400, "Layout não disponível para o banco selecionado."},
        {"Tgbpagto756", laCNAB400, "Layout não disponível para o banco selecionado."},
        {"Tgbpagto756", laCNAB500, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.classe << " layout " << int(c.layout));
        // The prefix "Tgbpagto" has eight characters, so substr(8) leaves the bank code:
        // "Tgbpagto033" gives "033". TgbPagto237 differs in case but not in length.
        run_de_um_titulo r(std::string(c.classe).substr(8), c.layout);
        auto* gerar = runtime::FindClass(c.classe)->method<gb_op_gerar>("GerarPagto");
        TStringList remessa;
        // Starts as true so that the false expected from a declining member can only come from the
        // call itself.
        bool resultado = true;
        // An empty expected text means the call must end without a failure, so a declined layout
        // that raised a message would be caught here.
        EXPECT_EQ(mensagem([&] { resultado = gerar(r.run, remessa); }), c.recusa ? c.recusa : "");
        if (!c.recusa) {
            EXPECT_FALSE(resultado);
        }
        EXPECT_EQ(remessa.Count(), 0);
    }
}

// The reader is chosen by the length of the first line, and the run's layout is part of the
// result: the rows state what it holds after the failure.
TEST(PagtoMembros, ReturnDispatchByTheLengthOfTheFirstLine)
{
    register_payment_plugins();
    const struct {
        const char* classe;
        int tamanho;  // 0: no lines
        const char* mensagem;
        TLayoutArquivo layout;  // afterwards
    } casos[] = {
        {"TgbPagto237", 0, "O retorno está vazio. Não há dados para processar", laCNAB150},
        {"Tgbpagto756", 400, "Layout não definido para o banco selecionado.", laCNAB150},
        {"Tgbpagto756", 350, "Tamanho de registro inválido: 350", laOutro},
        {"Tgbpagto422", 240, "Tamanho de registro inválido: 240", laOutro},
        {"Tgbpagto033", 400, "Tamanho de registro inválido: 400", laOutro},
        {"TgbPagto237", 400, "Tamanho de registro inválido: 400", laOutro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.classe << " " << c.tamanho);
        // The run begins with a layout and a title that do not belong to the return, so the checks
        // below can tell what the call replaced from what it left alone.
        run_de_um_titulo r("001", laCNAB150);
        TStringList retorno;
        if (c.tamanho)
            for (int i = 0; i < 3; ++i) retorno.Add(std::string(static_cast<std::size_t>(c.tamanho), '1'));
        auto* ler = runtime::FindClass(c.classe)->method<gb_op_ler>("LerRetpagto");
        EXPECT_EQ(mensagem([&] { ler(r.run, retorno); }), c.mensagem);
        // A length the member does not recognise leaves laOutro. An empty return, and bank 756 at
        // 400 positions, keep the layout the run came with.
        EXPECT_EQ(r.run.LayoutArquivo, c.layout);
        // The title added by run_de_um_titulo must be gone although the call failed, even for an
        // empty return: the list is emptied before the failure.
        EXPECT_EQ(r.run.Titulos.Count(), 0);
    }
}

// Calls the helpers shared by the members directly, without the registry, so a failure here points
// at the helper and not at a bank's dispatch.
TEST(PagtoMembros, SharedChecksAndServiceTypeMaps)
{
    TgbCobranca run;
    EXPECT_EQ(mensagem([&] { pagto::exigir_titulos(run); }), "Não há títulos para gerar pagamento");
    run.LayoutArquivo = laCNAB240;
    EXPECT_EQ(mensagem([&] { pagto::exigir_layout(run, laCNAB240); }), "");
    // The message names the layout that was required, not the one the run has: a CNAB240 run asked
    // for CNAB400 is told about CNAB400.
    EXPECT_EQ(mensagem([&] { pagto::exigir_layout(run, laCNAB400); }),
              "CNAB400 é o único layout disponível para Este banco ");
    run.LayoutArquivo = laCNAB400;
    EXPECT_EQ(mensagem([&] { pagto::exigir_layout(run, laCNAB240); }),
              "CNAB240 é o único layout disponível para Este banco ");

    // The same service type can have a different code, or none, in each map: tspagtodiversos is
    // "98" for bank 237 and "20" for 341. The maps also differ in how they refuse a type, so the
    // expected failure text belongs to the row.
    const struct {
        const pagto::mapa_servicos& mapa;
        TTipoServico tipo;
        const char* codigo;  // or the failure
    } casos[] = {
        {pagto::servicos_237(), tspagtodiversos, "98"},
        {pagto::servicos_237(), tsPagtoCt_Trib_Impostos, "22"},
        {pagto::servicos_237(), tsConsultaTributosAPagar, ocorrencia},
        {pagto::servicos_634(), tsPagtoCt_Trib_Impostos, ocorrencia},
        {pagto::servicos_634(), tscobranca, "01"},
        {pagto::servicos_748_756(), tsConsultaTributosAPagar, "Tipo de Servico Inválido."},
        {pagto::servicos_748_756(), tspagtobeneficios, "90"},
        {pagto::servicos_341(), tspagtodiversos, "20"},
        {pagto::servicos_341(), tsPagtoCt_Trib_Impostos, "Tipo de Servico Inválido."},
        {pagto::servicos_341(), tspagamentosalarios, "30"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.tipo));
        TgbTitulo t;
        t.TipoServico = c.tipo;
        std::string obtido;
        // obtido is assigned only when codigo_servico returns; on a failure it stays empty and the
        // text lands in falha.
        const std::string falha = mensagem([&] { obtido = pagto::codigo_servico(c.mapa, t); });
        // Picks whichever of the two was produced, so one column can hold a code or a failure. The
        // title has no numbers, hence the two empty arguments.
        EXPECT_EQ(falha.empty() ? obtido : falha,
                  std::string(c.codigo) == ocorrencia ? ocorrencia_de("", "") : c.codigo);
    }
}

// ---- banks 033 and 273 ----

class Pagto033 : public remessa_pagto {
protected:
    // The bank given here is a starting value: tests for bank 273 change banco before they add
    // their titles.
    Pagto033() : remessa_pagto("033", "pagto033") {}

    // A TED of 10.125 to a person's account and a DOC of 10.135 to a company's.
    void ted_e_doc()
    {
        // The payee's address, the discounts and the surcharges are filled in here and largely
        // left out of the second title, so the expected files cover both full and empty fields.
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flTED;
            t.ComplTipoServico = cscreditoconta;
            sacado(t, tiPessoaFisica, "12345678909", "José da Silva", "Rua das Flores", "100", "apto 12",
                   "Centro", "04567", "São Paulo", "SP");
            conta(t, "341", "4321", "7", "98765", "1");
            t.SeuNumero = "PG 1001";
            t.NossoNumero = "123";
            t.DataVencimento = EncodeDate(2026, 3, 10);
            // from_raw counts ten-thousandths, so 101250 is 10.125, an exact tie between 10.12 and
            // 10.13. Half to even gives 10.12.
            t.Valorpagamento = Currency::from_raw(101250);
            t.ValorDocumento = centavos(1500);
            t.ValorAbatimento = centavos(100);
            t.ValorDesconto = centavos(50);
            t.ValorMoraJuros = centavos(25);
            t.ValorOutrasDespesas = centavos(10);
            t.ValorMulta = centavos(20);
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = fldocted;
            t.ComplTipoServico = csoutros;
            sacado(t, tiPessoaJuridica, "98765432000110", "Fornecedora Beta S/A", "Av. Brasil", "2500", "",
                   "Jardins", "01430001", "São Paulo", "SP");
            conta(t, "237", "55", "", "1234567", "X");
            t.SeuNumero = "PG 1002";
            t.DataVencimento = EncodeDate(2026, 3, 11);
            // The opposite tie: 10.135 lies between 10.13 and 10.14, and half to even gives 10.14.
            // Rounding ties upwards would pass this one but fail the first title, and rounding
            // them downwards the reverse, so both amounts are needed.
            t.Valorpagamento = Currency::from_raw(101350);
            t.ValorDocumento = Currency::from_raw(101350);
        });
    }

    // Two PIX payments: to an e-mail key, and to the payee's bank details (key type "5").
    void pix()
    {
        // This title has bank details as well as a key, so that the test can show the key taking
        // precedence over the account.
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flPIX;
            sacado(t, tiPessoaFisica, "12345678909", "Fulano de Tal", "", "", "", "", "", "", "");
            t.Sacado.TipoChavePix = "02";
            t.Sacado.ChavePix = "fulano@exemplo.com.br";
            conta(t, "260", "9999", "1", "777", "2");
            t.SeuNumero = "PIX 1";
            t.NossoNumero = "9";
            t.DataVencimento = EncodeDate(2026, 3, 12);
            t.Valorpagamento = centavos(100);
        });
        titulo([](TgbTitulo& t) {
            t.FormaLancamento = flPIX;
            t.ComplTipoServico = cspagtofornecedores;
            sacado(t, tiPessoaJuridica, "44555666000199", "Loja Delta Ltda", "", "", "", "", "", "", "");
            t.Sacado.TipoChavePix = "5";
            conta(t, "1", "1", "X", "2222", "3");
            t.SeuNumero = "PIX 2";
            t.DataVencimento = EncodeDate(2026, 3, 12);
            t.Valorpagamento = centavos(250);
        });
    }

    // Calls a generator directly, without the host, and so returns lines instead of writing a
    // file. It uses EXPECT_TRUE because ASSERT macros cannot be used in a function that returns a
    // value.
    TStringList linhas(gb_op_gerar* gerar)
    {
        TStringList l;
        EXPECT_TRUE(gerar(run, l));
        return l;
    }

};

TEST(Pagto033Layouts, EveryRecordTableCoversItsRecord)
{
    int tabelas = 0;
    for (const auto* l : cnab::layouts()) {
        // rfind with start position 0 can match only at the beginning, which makes this a "starts
        // with" test; tables of other banks and purposes are skipped.
        if (l->name.rfind("033 pagamento", 0) != 0 && l->name.rfind("273 pagamento", 0) != 0) continue;
        ++tabelas;
        EXPECT_EQ(cnab::check_layout(*l), std::vector<std::string>{}) << l->name;
    }
    // Guards the loop itself: if a prefix changed and nothing matched, the checks above would pass
    // without running. Adding or removing a table means changing this count.
    EXPECT_EQ(tabelas, 15);
}

// The layout is changed after the titles are in place, so the refusal is due to the layout and not
// to an empty run, and it must come before the host creates the file.
TEST_F(Pagto033, OnlyCnab240AndTheHostSavesNothingElse)
{
    ted_e_doc();
    run.LayoutArquivo = laCNAB400;
    EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }),
              "CNAB240 é o único layout disponível para Este banco ");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
}

TEST_F(Pagto033, TedAndDocInOneBatchWithAmountsRoundedHalfToEven)
{
    ted_e_doc();
    // The whole file is compared as bytes, so line endings, padding and character encoding count
    // as well as the values.
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag033_ted_doc.rem")));
}

TEST_F(Pagto033, Bank273WritesSegmentAAloneWithItsOwnFields)
{
    // Set before the titles are added. They are the same two as in the test before, so the
    // differences between the expected files come from the bank.
    banco = "273";
    ted_e_doc();
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag273_ted_doc.rem")));
}

TEST_F(Pagto033, BillsOfTheBankFirstThenTheOthersInListOrder)
{
    // A cedente of another kind: "3" in the file header and the first batch, then the "9" the
    // first batch's segments left.
    inscricao = tiOutro;
    // Adds a bill with its code and payee; dates, amounts and numbers are set afterwards by index,
    // in the order of the calls.
    const auto bill = [&](const char* codigo, const char* nome, TTipoInscricao tipo, const char* cpf) {
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            t.CodBarraPgto = codigo;
            sacado(t, tipo, cpf, nome, "", "", "", "", "", "", "");
        });
    };
    bill("34191790010104351004791020150008291070026000", "Distribuidora Um Ltda", tiPessoaJuridica,
         "11222333000181");
    bill("03399876500000050009123456700000000123450101", "Maria Souza", tiPessoaFisica, "98765432100");
    // Three characters too many: the field keeps the first 44.
    bill("23793381286000782713695000063305975520000008999", "Serviços Gama", tiOutro, "123");
    // Indexes follow the list and not the file: t[1] is the bill of bank 033 and goes into the
    // first batch, ahead of t[0] and t[2].
    auto& t = run.Titulos;
    t[0].DataVencimento = EncodeDate(2026, 3, 15);
    t[0].DataBaixa = EncodeDate(2026, 3, 14);
    t[0].ValorDocumento = centavos(20000);
    t[0].ValorAbatimento = centavos(500);
    t[0].ValorDesconto = centavos(100);
    t[0].ValorMulta = centavos(200);
    t[0].ValorMoraJuros = centavos(50);
    t[0].ValorOutrasDespesas = centavos(25);
    // The net of the fields above: 200.00 - 5.00 - 1.00 + 2.00 + 0.50 + 0.25 = 196.75.
    t[0].Valorpagamento = centavos(19675);
    t[0].SeuNumero = "BL 1";
    t[0].NossoNumero = "NN1";
    t[1].DataVencimento = EncodeDate(2026, 3, 16);
    t[1].ValorDocumento = centavos(5000);
    t[1].Valorpagamento = centavos(5000);
    t[1].SeuNumero = "BL 2";
    t[2].DataVencimento = EncodeDate(2026, 3, 17);
    t[2].DataBaixa = EncodeDate(2026, 3, 17);
    t[2].ValorDocumento = centavos(8010);
    t[2].Valorpagamento = centavos(8010);
    t[2].SeuNumero = "BL 3";
    t[2].NossoNumero = "NN3";

    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag033_bloquetos.rem")));
    // Generation replaces flBloqueto in the caller's titles according to the bank at the start of
    // the bar code: "033" is the bank's own, "341" and "237" are others.
    EXPECT_EQ(t[0].FormaLancamento, flpagtotitulosoutrosbancos);
    EXPECT_EQ(t[1].FormaLancamento, flliquidacaotitulosdobanco);
    EXPECT_EQ(t[2].FormaLancamento, flpagtotitulosoutrosbancos);
}

TEST_F(Pagto033, BarCodeRunRewritesTheFormaAlsoWhenItFails)
{
    for (const char* codigo : {"0339", "3419", "2379"})
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = flBloqueto;
            t.CodBarraPgto = codigo;
        });
    // An amount that outgrows its field stops the run at the second batch's first bill.
    run.Titulos[1].Valorpagamento = Currency::from_raw(1'000'000'000'000'000'000);
    EXPECT_NE(mensagem([&] { run.GerarPagamento(); }), "");
    EXPECT_FALSE(std::filesystem::exists(run.NomeArquivo));
    EXPECT_EQ(run.Titulos[0].FormaLancamento, flliquidacaotitulosdobanco);
    EXPECT_EQ(run.Titulos[1].FormaLancamento, flpagtotitulosoutrosbancos);
    // The third title still has its original forma because the run stopped before reaching it,
    // while the second was rewritten before its amount failed. A caller that retries must expect
    // such a mixed list.
    EXPECT_EQ(run.Titulos[2].FormaLancamento, flBloqueto);
}

// Runs the same kind of list through two banks' generators to show that "own" depends on the bank,
// and that a batch with no bills is left out altogether.
TEST_F(Pagto033, EachBankTakesItsOwnBillsIntoTheFirstBatch)
{
    const struct {
        const char* banco;
        gb_op_gerar* gerar;
        std::vector<const char*> codigos;
        std::vector<const char*> lote_e_forma;  // positions 4-7 and 12-13 of each batch header
        const char* trailer;                    // file trailer 18-29: batches, records
        const char* primeiro;                   // the first segment J's bar code
    } casos[] = {
        {"273", &gbPagto273::GerarPagtoCNAB240, {"0339", "2739"}, {"000130", "000231"}, "000002000010", "2739"},
        {"033", &gbPagto033::GerarPagtoCNAB240, {"0339", "0331"}, {"000130"}, "000001000008", "0339"},
        {"033", &gbPagto033::GerarPagtoCNAB240, {"2379", ""}, {"000131"}, "000001000008", "2379"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.banco);
        banco = c.banco;
        // The run is shared by the cases, so the titles of the case before have to go first.
        run.Titulos.Clear();
        for (const char* codigo : c.codigos)
            titulo([&](TgbTitulo& t) {
                t.FormaLancamento = flBloqueto;
                t.CodBarraPgto = codigo;
            });
        const TStringList l = linhas(c.gerar);
        std::vector<std::string> lotes;
        // A "1" at position 8 marks a batch header. Copy counts positions from 1, while the list
        // index counts from 0. When the bank has no bill of its own, the other banks' batch is
        // number 0001, not 0002.
        for (int i = 0; i < l.Count(); ++i)
            if (Copy(l[i], 8, 1) == "1") lotes.push_back(Copy(l[i], 4, 4) + Copy(l[i], 12, 2));
        EXPECT_EQ(lotes, std::vector<std::string>(c.lote_e_forma.begin(), c.lote_e_forma.end()));
        ASSERT_GT(l.Count(), 0);
        // Worked count for two bills in two batches: one file header, two batch headers, two
        // records for each bill, two batch trailers and one file trailer make 10. With a single
        // batch it is 8.
        EXPECT_EQ(Copy(l[l.Count() - 1], 18, 12), c.trailer);
        // The third line is the first segment, after the file and batch headers. For bank 273 it
        // is "2739", listed second but written first.
        EXPECT_EQ(Copy(l[2], 18, 4), c.primeiro);
    }
}

TEST_F(Pagto033, UtilityBillsRunWritesEveryTitleAsSegmentO)
{
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flPagConcessionarias;
        // This code has 48 characters and the next title's has 44; both lengths are accepted,
        // while the 47 tried at the end is refused.
        t.CodBarraPgto = "836000000015234500000001000000000002123456789013";
        t.Sacado.Nome = "Cia de Luz";
        t.DataVencimento = EncodeDate(2026, 3, 20);
        t.DataBaixa = EncodeDate(2026, 3, 19);
        t.Valorpagamento = centavos(12345);
        t.SeuNumero = "LUZ 03";
    });
    // A credit later in the list is written as a bill too: the first title chose the run.
    titulo([](TgbTitulo& t) {
        t.FormaLancamento = flcreditocontacorrente;
        t.CodBarraPgto = "85890000000987600000000000000000000000000001";
        t.Sacado.Nome = "Prefeitura";
        t.DataVencimento = EncodeDate(2026, 3, 25);
        t.Valorpagamento = centavos(9876);
        t.SeuNumero = "IPTU";
        t.NossoNumero = "77";
    });
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag033_concessionarias.rem")));

    TStringList l;
    // The codes are spoiled after the file comparison, and the generator is called directly so
    // that its message arrives without the host.
    run.Titulos[1].CodBarraPgto.clear();
    EXPECT_EQ(mensagem([&] { gbPagto033::GerarPagtoCNAB240(run, l); }), "Codigo de barras nao preenchido");
    run.Titulos[1].CodBarraPgto = std::string(47, '8');
    EXPECT_EQ(mensagem([&] { gbPagto033::GerarPagtoCNAB240(run, l); }),
              "Código de Barras inválido." + std::string(47, '8'));
}

TEST_F(Pagto033, PixToAKeyZeroesTheAccountAndWritesTheKeyInSegmentB)
{
    pix();
    EXPECT_EQ(gerar(), runtime::read_file_bytes(dados("pag033_pix.rem")));
}

// The refusal comes from the first PIX title, so the message carries that title's numbers and not
// those of the second.
TEST_F(Pagto033, Bank273RefusesPix)
{
    banco = "273";
    pix();
    run.Titulos[0].NossoNumero = "9";
    EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }), ocorrencia_de("9", "PIX 1"));
}

// A title needs a code both for its forma and for its purpose. The rows separate the two: flDOC is
// combined with cscreditoconta, a purpose accepted in the row for flcreditocontacorrente, so the
// refusal can only be due to the forma.
TEST_F(Pagto033, FormasAndPurposesWithoutACodeStopTheRun)
{
    const struct {
        TFormaLancamento forma;
        TComplTipoServico finalidade;
        // For a refusal the letter names the record that stops the run: "H" the batch header, "A"
        // segment A.
        const char* recusa;  // nullptr: written, with this purpose at 218-219
        const char* codigo;
    } casos[] = {
        {flTED, cspagtofornecedores, nullptr, "07"},
        {flcreditocontacorrente, cscreditoconta, nullptr, "01"},
        {flTED, cstransferenciainternacional, "A", nullptr},
        {flDOC, cscreditoconta, "H", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.forma));
        run.Titulos.Clear();
        titulo([&](TgbTitulo& t) {
            t.FormaLancamento = c.forma;
            t.ComplTipoServico = c.finalidade;
            t.NossoNumero = "55";
            t.SeuNumero = "X1";
        });
        TStringList l;
        const std::string falha = mensagem([&] { gbPagto033::GerarPagtoCNAB240(run, l); });
        if (c.recusa) {
            EXPECT_EQ(falha, ocorrencia_de("55", "X1"));
            // The forma is refused at the batch header, the purpose at segment A.
            EXPECT_EQ(l.Count(), std::string(c.recusa) == "H" ? 1 : 2);
        } else {
            EXPECT_EQ(falha, "");
            // File header, batch header, segments A and B, batch trailer and file trailer; l[2] is
            // therefore segment A, where the purpose is read.
            ASSERT_EQ(l.Count(), 6);
            EXPECT_EQ(Copy(l[2], 218, 2), c.codigo);
        }
    }
}

}  // namespace
