/*
 * Runs the parameter lookups, server clock readings and next-value helpers against a PostgreSQL
 * test database, and for other dialects compares the SQL text they send. Rows go in through the
 * fixture's db and are read back by the library calls. Globals steer the results: TipoBanco picks
 * the dialect, DadosEmpresa the company to fall back on, and TipoAutenticacaoEmail can override a
 * stored setting. They have to be set before the call under test.
 */
#include <gtest/gtest.h>

#include <regex>

#include "runtime/format.h"
#include "tests/support/erp_base_fixture.h"

using Parametros = ErpBase;

TEST_F(Parametros, CompanyParameterGivesTheValueOrTheDefault)
{
    // The columns are parameter, company and value. Parameter 1 differs between companies 10 and
    // 20, and parameter 5 exists only for 20, so a lookup with the wrong company shows up.
    db.exec("insert into tab_parametro_empresa values (1, 10, 'S'), (1, 20, 'N'), (2, 10, ''), "
            "(3, 10, null), (4, 10, '   '), (5, 20, 'valor')");
    // With 20 as the current company, the rows that pass 10 also prove that an explicit company
    // wins: parameter 1 must give S there, not N.
    DadosEmpresa.CodEmpresa = 20;
    const struct { int parametro, empresa; const char* esperado; } casos[] = {
        {1, 10, "S"}, {1, 20, "N"},
        {2, 10, "padrão"},  // empty text
        {3, 10, "padrão"},  // null
        {4, 10, "padrão"},  // blanks only come back empty
        {9, 10, "padrão"},  // no row
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.parametro << '/' << c.empresa);
        EXPECT_EQ(ObtemParametroEmpresa(c.parametro, c.empresa, "padrão"), c.esperado);
        EXPECT_EQ(ObtemParametroEmpresaAtual(c.parametro, "padrão", c.empresa), c.esperado);
    }
    // No company, or none above 0: the current one.
    EXPECT_EQ(ObtemParametroEmpresaAtual(1, "x"), "N");
    EXPECT_EQ(ObtemParametroEmpresaAtual(5, "x", -3), "valor");
    // Company 0 becomes 20, where parameter 2 has no row, so the default comes back.
    EXPECT_EQ(ObtemParametroEmpresaAtual(2, "x", 0), "x");
}

TEST_F(Parametros, DatabaseErrorsRaiseInsteadOfGivingTheDefault)
{
    // With the tables gone, a lookup that swallowed the failure would return its default and look
    // like a missing row.
    db.exec("drop table tab_parametro_empresa; drop table tab_parametro_sistema");
    EXPECT_THROW(ObtemParametroEmpresa(1, 10, "x"), runtime::db::sql_error);
    EXPECT_THROW(ObtemParametroEmpresaAtual(1, "x", 10), runtime::db::sql_error);
    EXPECT_THROW(ObtemParametroSistema(1), runtime::db::sql_error);

    TConnectionManager::SetDefault(nullptr);
    EXPECT_THROW(ObtemParametroEmpresa(1, 10, "x"), runtime::db::error);
}

TEST_F(Parametros, SystemParameterAndTheMailSecuritySetting)
{
    db.exec("insert into tab_parametro_sistema values (7, 'sete'), (74, '1')");
    EXPECT_EQ(ObtemParametroSistema(7), "sete");
    EXPECT_EQ(ObtemParametroSistema(8), "");

    // Emptied so that the call falls through to parameter 74. This must be the first such read in
    // the process, since the value found is then kept.
    TipoAutenticacaoEmail = "";
    EXPECT_EQ(ObtemTipoAutenticacaoEmail(), "1");
    db.exec("update tab_parametro_sistema set val_parametro = '0' where cod_parametro = 74");
    EXPECT_EQ(ObtemTipoAutenticacaoEmail(), "1");  // kept for the life of the process
    TipoAutenticacaoEmail = " 2 ";
    EXPECT_EQ(ObtemTipoAutenticacaoEmail(), "2");
    // Blank counts as not set, so the kept 1 returns even though the table now holds 0.
    TipoAutenticacaoEmail = "  ";
    EXPECT_EQ(ObtemTipoAutenticacaoEmail(), "1");
    TipoAutenticacaoEmail = "";
}

TEST_F(Parametros, ServerClockInThePostgreSQLDialect)
{
    // Year-first text of fixed width sorts in time order, so plain string comparison can bracket
    // each reading between antes and depois.
    auto servidor = [&] { return db.scalar("select to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')"); };
    const std::string antes = servidor();
    const TDateTime com_hora = ObtemDataServidor(true);
    const TDateTime data = ObtemDataServidor(false);
    const TDateTime data_hora = ObtemDataHoraServidor();
    const std::string hora = ObtemHoraServidor(true), hora_minuto = ObtemHoraServidor(false);
    const std::string depois = servidor();

    int a, m, d, h, n, s, ms;
    DecodeDateTime(com_hora, a, m, d, h, n, s, ms);
    EXPECT_EQ(ms, 0);
    const std::string texto = FormatDateTime("yyyy-mm-dd hh:nn:ss", com_hora);
    EXPECT_GE(texto, antes);
    EXPECT_LE(texto, depois);

    EXPECT_EQ(Frac(data), 0.0);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", data), depois.substr(0, 10));
    EXPECT_GE(FormatDateTime("yyyy-mm-dd hh:nn:ss", data_hora), antes);
    EXPECT_LE(FormatDateTime("yyyy-mm-dd hh:nn:ss", data_hora), depois);

    ASSERT_EQ(hora.size(), 8u);
    EXPECT_TRUE(std::regex_match(hora, std::regex(R"(\d\d:\d\d:\d\d)"))) << hora;
    // Position 11 is just past the date and its blank: 2024-03-05 14:07:09 leaves 14:07:09.
    EXPECT_GE(hora, antes.substr(11));
    EXPECT_LE(hora, depois.substr(11));
    ASSERT_EQ(hora_minuto.size(), 5u);
    EXPECT_GE(hora_minuto, antes.substr(11, 5));
    EXPECT_LE(hora_minuto, depois.substr(11, 5));
}

TEST_F(Parametros, FirebirdAndOracleStatements)
{
    const struct { int dialeto; const char* rotina; std::function<void()> chama; const char* sql; } casos[] = {
        {1, "data e hora", [] { ObtemDataServidor(true); }, "SELECT CAST('now' AS DATE) AS data\nFROM RDB$DATABASE"},
        {1, "data", [] { ObtemDataServidor(false); }, "SELECT CAST('today' AS DATE) AS data\nFROM RDB$DATABASE"},
        {1, "carimbo", [] { ObtemDataHoraServidor(); }, "SELECT CURRENT_TIMESTAMP AS data FROM RDB$DATABASE"},
        {1, "hora", [] { ObtemHoraServidor(true); }, "SELECT CAST('NOW' AS DATE) AS hora\nFROM RDB$DATABASE"},
        {1, "gerador", [] { ProximoValorSequencia("GEN_ALERTA"); },
         "SELECT GEN_ID(GEN_ALERTA, 1) AS seq\nFROM   RDB$DATABASE"},
        {3, "data e hora", [] { ObtemDataServidor(true); }, "SELECT DATE AS data FROM dual"},
        {3, "data", [] { ObtemDataServidor(false); }, "SELECT DATE AS data FROM dual"},
        {3, "carimbo", [] { ObtemDataHoraServidor(); }, "SELECT DATE AS data FROM dual"},
        {3, "hora", [] { ObtemHoraServidor(false); }, "SELECT TIME AS hora FROM dual"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.dialeto << ' ' << c.rotina);
        TipoBanco = c.dialeto;
        EXPECT_EQ(enviado(c.chama), c.sql);
    }
}

TEST_F(Parametros, DialectsWithoutAStatementAreRefused)
{
    TipoBanco = 3;
    EXPECT_THROW(ProximoValorSequencia("gen_alerta"), runtime::db::error);
    TipoBanco = 0;
    EXPECT_THROW(ObtemDataServidor(true), runtime::db::error);
    EXPECT_THROW(ObtemHoraServidor(true), runtime::db::error);
    // A generator's name is written bare into the Firebird text: only a plain name goes.
    TipoBanco = 1;
    try {
        // Pasted in, this name would close the GEN_ID call and turn the rest of the line into a
        // comment.
        ProximoValorSequencia("g, 1) AS seq FROM t; --");
        ADD_FAILURE() << "accepted";
    } catch (const runtime::db::sql_error&) {
        ADD_FAILURE() << "sent to the server";
    } catch (const runtime::db::error& e) {
        EXPECT_STREQ(e.what(), "Nome de gerador inválido: g, 1) AS seq FROM t; --");
    }
}

TEST_F(Parametros, NextValueOfAColumn)
{
    db.exec("create table tab_teste (seq integer, grupo integer)");
    EXPECT_EQ(ProximoValorCampo("seq", "tab_teste", ""), 1);
    db.exec("insert into tab_teste values (3, 1), (7, 2), (null, 3), (-5, 4), (0, 5)");
    // The result is the highest value plus one, but at least 1: 7 gives 8, while null, no row, 0
    // and -5 give 1. The extra text carries its own WHERE.
    const struct { const char* extra; int esperado; } casos[] = {
        {"", 8}, {"WHERE grupo = 1", 4}, {"WHERE grupo = 9", 1}, {"WHERE grupo = 3", 1},
        {"WHERE grupo = 4", 1}, {"WHERE grupo = 5", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.extra);
        EXPECT_EQ(ProximoValorCampo("seq", "tab_teste", c.extra), c.esperado);
    }
}

TEST_F(Parametros, NextValueOfASequenceIsSixtyFourBits)
{
    // This is 2 to the power 32, whose low 32 bits are zero, so a result squeezed into 32 bits
    // would come out as 0.
    db.exec("create sequence gen_teste start 4294967296");
    EXPECT_EQ(ProximoValorSequencia("gen_teste"), 4294967296LL);
    EXPECT_EQ(ProximoValorSequencia("public.GEN_TESTE"), 4294967297LL);
    // The name is a value, not SQL text.
    EXPECT_THROW(ProximoValorSequencia("gen_teste') AS seq, nextval('gen_teste"), runtime::db::sql_error);
    // PostgreSQL does not undo nextval when a statement fails, so an unchanged last_value proves
    // that the refused name never advanced the sequence.
    EXPECT_EQ(db.scalar("select last_value from gen_teste"), "4294967297");
}
