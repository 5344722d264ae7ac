/*
 * Table-driven checks of the text, address, list and fiscal-record helpers. The plain text tests
 * call a helper for each row of a table and compare the result, with SCOPED_TRACE naming the row
 * that failed. The record tests go through the FiscalRecords fixture, which opens a scratch
 * database and makes its connection the process default, because the helpers under test take no
 * connection argument. Each record test inserts its own rows, so none depends on what another left
 * behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ConnLibrary.h"
#include "base/uBiblPadrao3.h"
#include "runtime/stringlist.h"
#include "tests/support/scratch_database.h"

TEST(CompletaTexto, PadsWithWholeCopiesOnTheChosenSide)
{
    // Padding is added until the length reaches tamanho or passes it. With "ab" and a target of 5,
    // "12" grows to 4 characters and then to 6, so the result is "12abab". Empty padding could
    // never reach the target, so the text comes back unchanged.
    const struct { const char* texto; const char* enchimento; const char* lado; int tamanho; const char* esperado; } casos[] = {
        {"12", "0", "E", 5, "00012"},
        {"12", "0", "D", 5, "12000"},
        {"12", "0", "d", 5, "00012"},  // only an upper-case D means the right
        {"12", "ab", "D", 5, "12abab"},  // whole copies: it may overshoot
        {"12345", "0", "E", 5, "12345"},
        {"123456", "0", "D", 5, "123456"},  // never cut
        {"12", "", "E", 5, "12"},
        {"ção", "-", "E", 5, "--ção"},  // characters, not bytes
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + "/" + c.enchimento + "/" + c.lado);
        EXPECT_EQ(CompletaTexto(c.texto, c.enchimento, c.lado, c.tamanho), c.esperado);
    }
}

TEST(SeparaEndereco, StreetNameAndNumber)
{
    // The first word goes to p1, the rest up to the comma to p2, and what follows to p3, with
    // later commas dropped: ", 100, SALA 2" gives "100 SALA 2". "RUA,120" has no space, so it
    // stays whole in p1 and the address is not valid.
    const struct { const char* endereco; const char* p1; const char* p2; const char* p3; bool valido; } casos[] = {
        {"RUA DAS FLORES, 120", "RUA", "DAS FLORES", "120", true},
        {"AV. BRASIL, 100, SALA 2", "AV.", "BRASIL", "100 SALA 2", true},
        {"RUA DAS FLORES", "RUA", "DAS FLORES", "", false},
        {"RUA DAS FLORES,", "RUA", "DAS FLORES", "", false},
        {"RUA DAS FLORES, ,", "RUA", "DAS FLORES", "", false},
        {"RODOVIA", "RODOVIA", "", "", false},
        {"RUA,120", "RUA,120", "", "", false},
        {"   ", "", "", "", false},
        {"", "", "", "", false},
        {"RUA São João, 7", "RUA", "São João", "7", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco);
        // Non-empty starting values show that all three outputs are overwritten, even for a blank
        // address.
        std::string p1 = "x", p2 = "y", p3 = "z";
        SeparaEndereco(c.endereco, p1, p2, p3);
        EXPECT_EQ(p1, c.p1);
        EXPECT_EQ(p2, c.p2);
        EXPECT_EQ(p3, c.p3);
        EXPECT_EQ(EnderecoValido(c.endereco), c.valido);
    }
}

TEST(ExisteNaLista, IgnoresTheCaseOfPlainLettersOnly)
{
    EXPECT_TRUE(ExisteNaLista("ABC", {"x", "abc"}));
    EXPECT_FALSE(ExisteNaLista("ABC", {"x", "abcd"}));
    EXPECT_FALSE(ExisteNaLista("ABC", {}));
    // Ç and Ã do not match ç and ã. The next line passes because only the plain A differs in case.
    EXPECT_FALSE(ExisteNaLista("AÇÃO", {"ação"}));
    EXPECT_TRUE(ExisteNaLista("AçãO", {"açãO"}));
}

TEST(DivideTexto, KeepsInnerEmptyPiecesAndDropsABlankTail)
{
    using A = TStringArray;
    // Only a blank last piece is dropped: "a;b; " gives two pieces, while "a; b " keeps " b " with
    // its spaces.
    const struct { const char* texto; A esperado; } casos[] = {
        {"a;;b", A{"a", "", "b"}},
        {"a;b;", A{"a", "b"}},
        {"a;b; ", A{"a", "b"}},
        {"a; b ", A{"a", " b "}},  // the last piece is kept untrimmed
        {";a", A{"", "a"}},
        {"", A{}},
        {"abc", A{"abc"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(DivideTexto(c.texto, ';'), c.esperado);
    }
}

namespace {

class FiscalRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        erp.Open();
        TConnectionManager::SetDefault(&erp);
        TipoBanco = 2;
    }
    void TearDown() override
    {
        // The connection is a member and is destroyed after TearDown, so the global default must
        // stop pointing at it here.
        TConnectionManager::SetDefault(nullptr);
        TipoBanco = 0;
    }

    // Declared before erp because erp takes its settings from it; members are destroyed in
    // reverse, so the connection goes before its database.
    test_support::scratch_database db{"base/uBiblPadrao3.sql", "LATIN1"};
    TFDConnection erp{settings_of(db)};
};

std::vector<std::string> linhas(const TStringList& l) { return {l.begin(), l.end()}; }

}  // namespace

TEST_F(FiscalRecords, LoadingAddressAloneOrTheGeneralOnes)
{
    db.exec("insert into tab_pessoa values"
            " (1, ' carga@x.com ', 'geral@x.com', 'outro@x.com'),"
            " (2, null, ' geral@y.com', 'outro@y.com'),"
            " (3, '  ', null, 'GERAL@Y.COM'),"
            " (4, null, null, null)");
    const struct { int pessoa; std::vector<std::string> antes, depois; } casos[] = {
        {1, {}, {"carga@x.com"}},
        {1, {"CARGA@X.COM"}, {"CARGA@X.COM"}},  // the list compares ignoring case
        {2, {}, {"geral@y.com", "outro@y.com"}},
        {3, {"geral@y.com"}, {"geral@y.com"}},  // a blank loading address counts as none
        {4, {"a@b.c"}, {"a@b.c"}},
        {99, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pessoa);
        TStringList lista;
        for (const auto& e : c.antes) lista.Add(e);
        ObtemEmailsPessoa(c.pessoa, lista);
        EXPECT_EQ(linhas(lista), c.depois);
    }
}

TEST_F(FiscalRecords, NumberingColumnFollowsParameter137AndTheOriginState)
{
    // Company 1 sits in city 10, state 35. Bill 100 starts in city 11, also state 35, and bill 101
    // in city 20, state 41, so only 101 gets the second column.
    db.exec("insert into tab_cidade values (10, 35), (11, 35), (20, 41);"
            "insert into tab_empresa values (1, 10), (2, 10), (0, 10);"
            "insert into tab_modelo_documento_fiscal values (57);"
            "insert into tab_tr_conhecimento_frete values"
            " (100, 1, 11, 57), (101, 1, 20, null), (200, 2, 20, 57);"
            "insert into tab_parametro_empresa values (137, 1, 'S'), (137, 2, 's')");
    const struct { int seq; const char* esperado; } casos[] = {
        {100, "num_inicial_doc_fiscal"},    // origin in the company's own state
        {101, "num_inicial_doc_fiscal_2"},  // from another state, no document model
        {200, "num_inicial_doc_fiscal"},    // parameter set, but not exactly "S"
        {999, "num_inicial_doc_fiscal"},    // no freight bill: company 0, no parameter
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.seq);
        EXPECT_EQ(ObtemCampoNumeracao(c.seq), c.esperado);
    }

    // A company 0 that numbers apart still finds no freight bill and keeps the first column.
    db.exec("insert into tab_parametro_empresa values (137, 0, 'S')");
    EXPECT_EQ(ObtemCampoNumeracao(999), "num_inicial_doc_fiscal");
}

TEST_F(FiscalRecords, DatabaseErrorsPass)
{
    db.exec("drop table tab_pessoa");
    TStringList lista;
    EXPECT_ANY_THROW(ObtemEmailsPessoa(1, lista));
}
