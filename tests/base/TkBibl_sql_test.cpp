/*
 * Checks the helpers that write SQL literals, bind parameters, read single values or rows, query
 * the catalogue, run statements and log administrative actions. Literals are compared as text
 * first and later sent to the server to see that it reads them back as meant. TipoBanco selects
 * the dialect throughout. ExecutaSQL works on the library connection while db looks at the tables
 * from a separate session, so the tests can tell what was stored, what is still uncommitted and
 * which session a setting belongs to.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/db/query.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "tests/support/erp_base_fixture.h"

using runtime::db::value;

TEST(LiteraisSQL, DatesAmountsAndNull)
{
    const TDateTime dia = EncodeDate(2024, 3, 5);
    // The 999 milliseconds show that the fraction is cut: the text must end in 09, where rounding
    // would give 10.
    const TDateTime momento = EncodeDateTime(2024, 3, 5, 14, 7, 9, 999);
    // The two SQL formatters turn zero and negative dates into NULL, but FormataDataMesDiaAno has
    // no such case: 0 is day zero of TDateTime, 30 December 1899.
    const struct { std::string obtido, esperado; } casos[] = {
        {FormataDataSQL(0), "NULL"},
        {FormataDataSQL(-1), "NULL"},
        {FormataDataSQL(momento), "'2024-03-05'"},
        {FormataDataHoraSQL(-1), "NULL"},
        {FormataDataHoraSQL(0), "NULL"},
        {FormataDataHoraSQL(momento), "'03/05/2024 14:07:09'"},
        {FormataDataHoraSQL(dia), "'03/05/2024 00:00:00'"},
        {FormataDataMesDiaAno(0), "'12/30/1899'"},
        {FormataDataMesDiaAno(momento), "'03/05/2024'"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);

    // A raw Currency counts ten-thousandths, so 12'345'000 is 1234.5 and -100 is -0.01. Trailing
    // zeros are dropped, the separator is a point, and only dialect 2 gets quotes.
    const struct { int dialeto; Currency valor; const char* esperado; } valores[] = {
        {1, Currency::from_raw(12'345'000), "1234.5"},
        {2, Currency::from_raw(12'345'000), "'1234.5'"},
        {3, Currency::from_raw(12'345'000), "1234.5"},
        {1, Currency::from_raw(10'000'000'000), "1000000"},
        {1, Currency::from_raw(-100), "-0.01"},
        {1, Currency::from_raw(12'345), "1.2345"},
        {2, Currency(), "'0'"},
    };
    for (const auto& c : valores) {
        SCOPED_TRACE(c.esperado);
        TipoBanco = c.dialeto;
        EXPECT_EQ(FormataValorSQL(c.valor), c.esperado);
    }
    // These are plain tests without a fixture, so the global is put back by hand; otherwise it
    // would stay at 2, the dialect of the last row.
    TipoBanco = 0;
}

TEST(LiteraisSQL, ParameterTypeFollowsTheValue)
{
    TFDQuery q;
    q.SQL.Add("select :p");
    const TDateTime dia = EncodeDate(2024, 3, 5);
    using namespace runtime::db;
    // Most types pass through, but a Currency is bound as ftFloat and a date without time is
    // widened to ftDateTime at midnight. Half a day added to dia gives 12:00:00.
    const struct { value valor; TFieldType tipo; const char* texto; } casos[] = {
        {value("abc"), ftString, "abc"},
        {value(42), ftInteger, "42"},
        {value(2.5), ftFloat, "2.5"},
        {value(Currency::from_raw(12'345)), ftFloat, "1.2345"},
        {value::date_time(dia, ftDate), ftDateTime, "2024-03-05 00:00:00"},
        {value::date_time(dia + 0.5), ftDateTime, "2024-03-05 12:00:00"},
        {value(std::int64_t{5'000'000'000}), ftLargeint, "5000000000"},  // as it is
        {value::boolean(true), ftBoolean, "t"},
        {value(ftWideString, "wide"), ftWideString, "wide"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Defined as P and read back as p: parameter names match without regard to case.
        DefineParametroQuery(q, "P", c.valor);
        EXPECT_EQ(q.ParamByName("p").DataType(), c.tipo);
        EXPECT_EQ(q.ParamByName("p").Value().text, std::optional<std::string>(c.texto));
    }
    DefineParametroQuery(q, "p", value(ftString, std::nullopt));
    EXPECT_TRUE(q.ParamByName("p").IsNull());
    // A name that the statement lacks is an error; no parameter is created for it.
    EXPECT_THROW(DefineParametroQuery(q, "outro", value(1)), runtime::db::error);
}

// Gives each test a fresh three-row table. Row 2 has a null amount and date, to set a null column
// apart from a missing row, and row 3 has a name with an apostrophe and the highest cod.
class LeituraSQL : public ErpBase {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called explicitly, and before db
        // is used.
        ErpBase::SetUp();
        db.exec("create table tab_teste (cod integer, nom varchar(30), val numeric(10,2), dta date);"
                "insert into tab_teste values (1, 'Ana', 10.5, '2024-01-02'), (2, 'Bia', null, null),"
                " (3, 'O''Neil', 2, '2024-12-31')");
    }
};

TEST_F(LeituraSQL, ValueOfAColumn)
{
    EXPECT_EQ(ObtemValorCampo("tab_teste", "nom", "cod = 2").AsString(), "Bia");
    // A missing row and a null column both come back as null, so the caller can't tell them apart
    // from the result.
    EXPECT_TRUE(ObtemValorCampo("tab_teste", "nom", "cod = 9").IsNull());
    EXPECT_TRUE(ObtemValorCampo("tab_teste", "val", "cod = 2").IsNull());
    EXPECT_EQ(ObtemValorCampo("tab_teste", "nom", "  ", "cod desc").AsString(), "O'Neil");  // no WHERE
    EXPECT_EQ(ObtemValorCampo("tab_teste", "nom", "cod > 1", " ").AsString(), "Bia");        // no ORDER BY
    EXPECT_EQ(ObtemValorCampo("tab_teste", "dta", "cod = 3").AsDateTime(), EncodeDate(2024, 12, 31));

    const value padrao("padrão");
    EXPECT_EQ(ObtemValorCampoPadrao("tab_teste", "nom", "cod = 1", "", padrao).AsString(), "Ana");
    // The default replaces a null column as well as a missing row, and it need not match the
    // column's type: here text stands in for a numeric amount.
    EXPECT_EQ(ObtemValorCampoPadrao("tab_teste", "val", "cod = 2", "", padrao).AsString(), "padrão");
    EXPECT_EQ(ObtemValorCampoPadrao("tab_teste", "nom", "cod = 9", "", padrao).AsString(), "padrão");

    // No column at all, or a bad statement: the data-access layer's errors.
    EXPECT_THROW(ObtemValorCampo("tab_teste", "", "cod = 9"), runtime::db::error);
    EXPECT_THROW(ObtemValorCampo("tab_nao_existe", "x", ""), runtime::db::sql_error);
}

TEST_F(LeituraSQL, EveryColumnOfTheFirstRow)
{
    auto linha = ObtemValoresCampos("tab_teste", "cod, nom, val, dta", "cod = 1");
    ASSERT_EQ(linha.size(), 4u);
    EXPECT_EQ(linha[0].AsInteger(), 1);
    EXPECT_EQ(linha[1].AsString(), "Ana");
    EXPECT_EQ(linha[2].AsFloat(), 10.5);
    EXPECT_EQ(linha[3].AsDateTime(), EncodeDate(2024, 1, 2));

    // Without a row the result still holds one null per selected column, so callers can index it
    // by column position without checking for a row first.
    for (const auto& vazia : {ObtemValoresCampos("tab_teste", "cod, nom, val", "cod = 9"),
                              ObtemRegistroSQL("select cod, nom, val from tab_teste where cod = 9")}) {
        ASSERT_EQ(vazia.size(), 3u);
        for (const auto& v : vazia) EXPECT_TRUE(v.IsNull());
    }
    auto registro = ObtemRegistroSQL("select nom, val from tab_teste order by cod desc");
    ASSERT_EQ(registro.size(), 2u);
    EXPECT_EQ(registro[0].AsString(), "O'Neil");
    // The column has two decimals, yet a whole amount can still be read as an integer.
    EXPECT_EQ(registro[1].AsInteger(), 2);
}

TEST_F(LeituraSQL, TypedValuesWithDefaults)
{
    // The default of -1 matches no stored value, so each line shows whether the row or the default
    // was used. Missing rows and nulls both give the default.
    EXPECT_EQ(ObtemInteiroSQL("select cod from tab_teste where nom = 'Bia'", -1), 2);
    EXPECT_EQ(ObtemInteiroSQL("select cod from tab_teste where cod = 9", -1), -1);
    EXPECT_EQ(ObtemInteiroSQL("select null::integer", -1), -1);
    EXPECT_EQ(ObtemTextoSQL("select nom from tab_teste where cod = 3", "?"), "O'Neil");
    EXPECT_EQ(ObtemTextoSQL("select nom from tab_teste where cod = 9", "?"), "?");
    EXPECT_EQ(ObtemNumeroSQL("select val from tab_teste where cod = 1", -1), 10.5);
    EXPECT_EQ(ObtemNumeroSQL("select val from tab_teste where cod = 2", -1), -1);

    EXPECT_EQ(ObtemInteiroTabela("tab_teste", "cod", "", -1), 1);  // first row of the whole table
    // The condition is SQL text, so the caller doubles the apostrophe in O'Neil.
    EXPECT_EQ(ObtemInteiroTabela("tab_teste", "cod", "nom = 'O''Neil'", -1), 3);
    EXPECT_EQ(ObtemTextoTabela("tab_teste", "nom", "cod = 2", "?"), "Bia");
    EXPECT_EQ(ObtemTextoTabela("tab_teste", "nom", "cod = 9", "?"), "?");

    EXPECT_EQ(ObtemInteiroChave("tab_teste", "cod", "nom", "'Bia'", 0), 2);  // the caller quotes
    EXPECT_EQ(ObtemInteiroChave("tab_teste", "cod", "nom", "'Zé'", 0), 0);
    EXPECT_EQ(ObtemTextoChave("tab_teste", "nom", "cod", "3", "?"), "O'Neil");
    EXPECT_EQ(ObtemTextoChave("tab_teste", "nom", "", "3", "?"), "Ana");  // no key column, no condition

    // The default covers missing data only; a failing statement still raises.
    EXPECT_THROW(ObtemInteiroSQL("select x from tab_nao_existe", 0), runtime::db::sql_error);
}

TEST_F(LeituraSQL, ListOfIntegers)
{
    // Values are taken row by row and, within a row, column by column: (1, 2) then (3, 4) gives
    // 1,2,3,4.
    EXPECT_EQ(ObtemListaInteirosSQL("select 1, 2 union all select 3, 4"), "1,2,3,4");
    EXPECT_EQ(ObtemListaInteirosSQL("select cod from tab_teste order by cod"), "1,2,3");
    EXPECT_EQ(ObtemListaInteirosSQL("select cod, val from tab_teste where cod = 2"), "2,0");  // null as 0
    // No row gives empty text, not 0, so a caller has to handle an empty list.
    EXPECT_EQ(ObtemListaInteirosSQL("select cod from tab_teste where cod = 9"), "");
}

TEST_F(LeituraSQL, LiteralsAreReadBackByTheServer)
{
    // Day 25 can't be a month, so the month-first text 03/25/2024 is accepted only if the session
    // reads dates in that order.
    const TDateTime momento = EncodeDateTime(2024, 3, 25, 14, 7, 9, 0);
    const struct { std::string sql; const char* esperado; } casos[] = {
        {"select cast(" + FormataDataSQL(momento) + " as date)::text", "2024-03-25"},
        {"select cast(" + FormataDataHoraSQL(momento) + " as timestamp)::text", "2024-03-25 14:07:09"},
        {"select cast(" + FormataDataMesDiaAno(momento) + " as date)::text", "2024-03-25"},
        {"select cast(" + FormataValorSQL(Currency::from_raw(12'345'000)) + " as numeric)::text", "1234.5"},
        {"select coalesce(cast(" + FormataDataSQL(0) + " as date)::text, 'nulo')", "nulo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ObtemTextoSQL(c.sql, "?"), c.esperado);
    }
}

using Catalogo = ErpBase;

TEST_F(Catalogo, TablesAndColumnsOnPostgreSQL)
{
    // The new table exists only in the second schema. That separates a search through all schemas,
    // made when none is named, from a search limited to one.
    db.exec("create schema outro; create table outro.tab_so_aqui (cod integer)");
    EXPECT_TRUE(ExisteTabela("TAB_LOG_ADMIN"));
    EXPECT_TRUE(ExisteTabela("tab_log_admin", "public"));
    EXPECT_FALSE(ExisteTabela("tab_log_admin", "outro"));
    EXPECT_TRUE(ExisteTabela("tab_so_aqui"));
    EXPECT_TRUE(ExisteTabela("Tab_So_Aqui", "outro"));
    EXPECT_FALSE(ExisteTabela("tab_nao_existe"));
    // Joined into the statement unescaped, this name would make the condition true for any table;
    // compared as a value it matches nothing.
    EXPECT_FALSE(ExisteTabela("x' or 'a' = 'a"));

    EXPECT_TRUE(ExisteCampo("tab_log_admin", "Des_Resultado"));
    // ExisteCampo takes no schema, so it also finds columns of tables outside public.
    EXPECT_TRUE(ExisteCampo("TAB_SO_AQUI", "cod"));
    EXPECT_FALSE(ExisteCampo("tab_log_admin", "cod"));
    EXPECT_FALSE(ExisteCampo("tab_nao_existe", "seq_log"));
    EXPECT_FALSE(ExisteCampo("x' or '1' = '1", "seq_log"));
}

TEST_F(Catalogo, FirebirdStatementsCompareInUpperCase)
{
    for (int dialeto : {1, 3}) {
        SCOPED_TRACE(dialeto);
        TipoBanco = dialeto;
        // The name is put in upper case and its apostrophe doubled: tab_d'agua becomes
        // TAB_D''AGUA. ExisteTabela compares it with the bare catalogue column, while ExisteCampo
        // applies UPPER to the catalogue side too.
        EXPECT_EQ(enviado([] { ExisteTabela("tab_d'agua"); }),
                  "SELECT count(*) FROM RDB$RELATIONS\nWHERE RDB$RELATION_NAME = 'TAB_D''AGUA'");
        EXPECT_EQ(enviado([] { ExisteCampo("tab_log_admin", "Seq_Log"); }),
                  "SELECT COUNT(*) FROM rdb$relation_fields WHERE UPPER(rdb$field_name) = 'SEQ_LOG' "
                  "AND UPPER(rdb$relation_name) = 'TAB_LOG_ADMIN'");
    }
}

class ExecucaoSQL : public ErpBase {
protected:
    void SetUp() override
    {
        ErpBase::SetUp();
        db.exec("create table tab_texto (des text)");
    }
};

TEST_F(ExecucaoSQL, BlankTextDoesNothing)
{
    // Blank text has to return before the connection is looked at. The second call shows that real
    // text does need DMBiblioteca.
    DMBiblioteca = nullptr;
    EXPECT_TRUE(ExecutaSQL(" \r\n\t "));
    EXPECT_THROW(ExecutaSQL("select 1"), runtime::db::error);
}

TEST_F(ExecucaoSQL, BackslashesAreStoredOnce)
{
    // The C++ literal holds one backslash, and exactly one must come back.
    EXPECT_TRUE(ExecutaSQL("insert into tab_texto values ('a\\b')"));
    EXPECT_EQ(db.scalar("select des from tab_texto"), "a\\b");

    // An old-style server session reads a backslash as an escape: then it is doubled.
    ExecutaSQL("set standard_conforming_strings = off");
    ExecutaSQL("delete from tab_texto");
    EXPECT_TRUE(ExecutaSQL("insert into tab_texto values ('c\\d')"));
    EXPECT_EQ(db.scalar("select des from tab_texto"), "c\\d");

    // Other dialects never touch them.
    TipoBanco = 1;
    // Switched on again so that the server stores backslashes as sent. The literal below holds
    // two, and doubling them would store four.
    ExecutaSQL("set standard_conforming_strings = on");
    ExecutaSQL("delete from tab_texto");
    ExecutaSQL("insert into tab_texto values ('e\\\\f')");
    EXPECT_EQ(db.scalar("select des from tab_texto"), "e\\\\f");
}

TEST_F(ExecucaoSQL, NamedParametersAreBoundNeverPasted)
{
    // A value that would break or change the statement if it were pasted in, on a session that
    // reads backslashes as escapes.
    ExecutaSQL("set standard_conforming_strings = off");
    const std::string valor = "x'); delete from tab_texto; --\\";
    // The colon sits inside a quoted literal, so it must not be taken for a parameter even on the
    // overload that looks for them.
    EXPECT_TRUE(ExecutaSQL("insert into tab_texto values ('a:b')", {}));
    EXPECT_TRUE(ExecutaSQL("insert into tab_texto values (:des)", {{"DES", Variant(valor)}}));
    // Two rows remain, so the delete inside the value was stored as text and never ran.
    EXPECT_EQ(db.scalar("select count(*) from tab_texto"), "2");
    EXPECT_EQ(db.scalar("select des from tab_texto where des <> 'a:b'"), valor);
    EXPECT_TRUE(ExecutaSQL("select des from tab_texto where des = :des", {{"des", Variant(valor)}}));
    EXPECT_THROW(ExecutaSQL("insert into tab_texto values (:des)", {{"outro", Variant("y")}}),
                 std::exception);
}

TEST_F(ExecucaoSQL, RunsOnTheLibraryConnection)
{
    // Clearing the default connection proves that ExecutaSQL and the transaction calls don't
    // depend on it.
    TConnectionManager::SetDefault(nullptr);
    IniciaTransacao();
    EXPECT_TRUE(ExecutaSQL("  INSERT INTO tab_texto VALUES ('x')"));
    EXPECT_EQ(db.scalar("select count(*) from tab_texto"), "0");  // not committed yet
    ConfirmaTransacao();
    EXPECT_EQ(db.scalar("select count(*) from tab_texto"), "1");
    EXPECT_THROW(ExecutaSQL("insert into tab_nao_existe values (1)"), runtime::db::sql_error);
}

TEST_F(ExecucaoSQL, SelectIsOpenedAnythingElseExecuted)
{
    db.exec("create sequence s");
    // The leading line break and blanks are skipped when looking for SELECT. Each of the three
    // rows advances the sequence, so last_value shows that the query really ran to its end.
    EXPECT_TRUE(ExecutaSQL("\n   select nextval('s') from generate_series(1, 3)"));
    EXPECT_EQ(db.scalar("select last_value from s"), "3");
    // This starts with WITH, so it is executed rather than opened, even though it contains a
    // select.
    EXPECT_TRUE(ExecutaSQL("with n as (select nextval('s')) update tab_texto set des = 'y'"));
    // Opened, so a SELECT that makes a table instead of returning rows is refused.
    EXPECT_THROW(ExecutaSQL("  select 1 as um into tab_copia"), runtime::db::error);
}

class LogAdmin : public ErpBase {};

TEST_F(LogAdmin, WritesTheRowAndReturnsItsSequence)
{
    // The clock is fixed at 59 seconds, and the stored hour must read 14:07:00: the log keeps
    // hours and minutes only.
    runtime::set_clock([] { return EncodeDateTime(2024, 3, 5, 14, 7, 59, 0); });
    DadosUsuario.NomUsuario = "O'Brien";
    std::string resultado;
    // Each copy has 4 characters but 6 bytes, 600 bytes in all, so cutting by bytes would keep
    // less text than cutting by characters.
    for (int i = 0; i < 100; ++i) resultado += "ação";  // 400 characters, more bytes

    const std::string acao = "UPDATE t SET a = 'x\\y' WHERE b = 1";
    EXPECT_EQ(GravaLogAdmin(acao, resultado), 1);
    EXPECT_EQ(GravaLogAdmin("segunda", "ok"), 2);

    // In SQL, joining with null gives null, so this one comparison also proves that none of the
    // joined columns was left null.
    const char* linha = "select nom_usuario || '|' || dta_log || '|' || hra_log || '|' || nom_host || '|' "
                        "|| nom_usuario_windows || '|' || des_acao || '|' || length(des_resultado) "
                        "from tab_log_admin where seq_log = 1";
    EXPECT_EQ(db.scalar(linha), "O'Brien|2024-03-05|14:07:00|" + ObtemNomeComputador() + "|" +
                                    ObtemUsuarioWindows() + "|" + acao + "|255");
    // The first 255 characters are 63 whole copies, 252 characters, plus the first three of the
    // next.
    EXPECT_EQ(db.scalar("select des_resultado from tab_log_admin where seq_log = 1"), Copy(resultado, 1, 255));
    EXPECT_NE(db.scalar("select num_ip from tab_log_admin where seq_log = 1"), "");
    EXPECT_LE(Length(ObtemNomeComputador()), 15);
    EXPECT_FALSE(ObtemNomeComputador().empty());
    EXPECT_FALSE(ObtemUsuarioWindows().empty());
}

TEST_F(LogAdmin, WithoutItsTableNothingIsWritten)
{
    db.exec("drop table tab_log_admin");
    // A missing log table is reported as 0 and does not raise, so the caller's own work can go on.
    EXPECT_EQ(GravaLogAdmin("acao", "resultado"), 0);
}
