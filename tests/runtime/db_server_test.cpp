// Connections, queries and transactions against the test cluster's PostgreSQL server.
#include <gtest/gtest.h>

#include "runtime/db/error.h"
#include "runtime/db/query.h"
#include "tests/support/scratch_database.h"

using namespace runtime::db;

namespace {

// Runs the statement through the connection under test and returns the first field of the first
// row. The scratch database's own scalar() reads from outside that connection's transaction, so
// the two are not interchangeable.
std::string scalar(connection& c, const std::string& sql)
{
    query q{c};
    q.SQL.Add(sql);
    q.Open();
    return q.Fields(0).AsString();
}

}  // namespace

class Database : public ::testing::Test {
protected:
    // Must stay declared before con: members are built in this order, and con takes its settings
    // from db. Destruction runs in reverse, so the connection goes away before the database.
    test_support::scratch_database db{"", "UTF8"};
    connection con{settings_of(db, "UTF8")};
    void SetUp() override
    {
        // The table is created from outside con, so it is there whatever con later rolls back. The
        // two numeric columns differ in scale, 4 against 10 decimals, because that decides which
        // field type a query reports.
        db.exec("create table t (id integer primary key, txt varchar(100), ch char(10),"
                " val numeric(15,4), big numeric(30,10), tm timestamp, dt date, ok boolean)");
        con.Open();
    }
};

TEST(Connection, ShowsItsApplicationNameAndConvertsText)
{
    test_support::scratch_database erp{"", "LATIN1"};
    test_support::scratch_database wms{"", "UTF8"};
    erp.exec("create table item (nome varchar(20)); insert into item values ('Açúcar')");
    wms.exec("create table item (nome varchar(20))");
    connection latin1{settings_of(erp, "LATIN1", "Integrador Torvik com WMS")};
    connection utf8{settings_of(wms, "UTF8", "Integrador Torvik com WMS mov Saida")};
    latin1.Open();
    utf8.Open();

    // pg_stat_activity covers the whole cluster, so one connection can see both sessions. The
    // filter on the two database names keeps out unrelated sessions on the same server.
    query names{utf8};
    names.SQL.Add("select application_name from pg_stat_activity");
    names.SQL.Add("where datname in (:erp, :wms) order by application_name");
    names.ParamByName("erp").AsString(erp.name());
    names.ParamByName("wms").AsString(wms.name());
    names.Open();
    std::vector<std::string> apps;
    for (; !names.Eof(); names.Next()) apps.push_back(names.FieldByName("application_name").AsString());
    EXPECT_EQ(apps, (std::vector<std::string>{"Integrador Torvik com WMS", "Integrador Torvik com WMS mov Saida"}));
    EXPECT_EQ(scalar(latin1, "select current_setting('client_encoding')"), "LATIN1");

    query read{latin1};
    read.SQL.Add("select nome from item");
    read.Open();
    // Looked up as NOME here and as nome below: field names match without regard to case. This is
    // an ASSERT because the rest of the test copies this value.
    ASSERT_EQ(read.FieldByName("NOME").AsString(), "Açúcar");

    query write{utf8};
    write.SQL.Add("insert into item (nome) values (:nome)");
    // The text was read over a LATIN1 connection and is bound on a UTF8 one, so it must be held in
    // one common encoding in between.
    write.ParamByName("nome").AssignField(read.FieldByName("nome"));
    write.ExecSQL();
    EXPECT_EQ(write.RowsAffected(), 1);
    EXPECT_EQ(wms.scalar("select nome from item"), "Açúcar");

    // and back into the LATIN1 database, stored as its own characters
    query back{latin1};
    back.SQL.Add("insert into item (nome) values (:nome)");
    back.ParamByName("nome").AsString("Pão ação €");
    back.ExecSQL();
    // The hex shows the characters as single LATIN1 bytes: ã is e3 and ç is e7. Text stored as
    // undecoded UTF-8 would show c3a3 and c3a7 instead.
    EXPECT_EQ(erp.scalar("select encode(convert_to(nome, 'LATIN1'), 'hex') from item where nome like 'P%'"),
              "50e36f2061e7e36f203f");  // € has no LATIN1 character: "?"
}

TEST(Connection, WrongPasswordRaisesTheServersTextAndStaysClosed)
{
    test_support::scratch_database db;
    auto s = settings_of(db, "UTF8");
    // This relies on the server asking for a password. Under trust authentication the login would
    // succeed and the test would reach FAIL.
    s.password += "-wrong";
    connection c{s};
    try {
        c.Open();
        FAIL() << "opened with a wrong password";
    } catch (const sql_error& e) {
        EXPECT_NE(std::string(e.what()).find("password authentication failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.Connected());
    s.client_charset = "EBCDIC";
    connection odd{s};
    EXPECT_THROW(odd.Open(), error);
}

TEST_F(Database, ParametersAreBoundNeverWritten)
{
    query q{con};
    q.SQL.Add("select to_char(to_timestamp(:quando, 'YYYY/MM/DD HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS') as a,");
    q.SQL.Add("  cast(:quando as timestamp)::date as b, :texto as c, ':x' as d -- :y");
    // quando appears twice but counts once, and texto is the second. The colons in the time
    // format, the quoted ':x' and the commented :y add nothing.
    EXPECT_EQ(q.ParamCount(), 2);
    q.ParamByName("QUANDO").AsString("2024/03/05 07:08:09");
    q.ParamByName("texto").AsString("ok");
    q.Open();
    EXPECT_EQ(q.FieldByName("a").AsString(), "2024/03/05 07:08:09");
    // Column a is text formatted by the server and comes back as is. Column b is a real date, so
    // AsString writes it day first.
    EXPECT_EQ(q.FieldByName("b").AsString(), "05/03/2024");
    EXPECT_EQ(q.FieldByName("d").AsString(), ":x");

    // Each value has characters that mean something in SQL or in the parameter syntax. Bound as
    // data, they must come back unchanged.
    const char* values[] = {"O'Brien", "C:\\temp\\x", "'; drop table t; --", "\"quoted\"", "$1 :p"};
    int id = 0;
    for (const char* v : values) {
        SCOPED_TRACE(v);
        query ins{con};
        ins.SQL.Add("insert into t (id, txt) values (:id, :txt)");
        ins.ParamByName("id").AsInteger(++id);
        ins.ParamByName("txt").AsString(v);
        ins.ExecSQL();
        query sel{con};
        // Comparing txt on the server as well proves that the stored text equals the bound one,
        // not just that both directions change it alike.
        sel.SQL.Add("select txt from t where id = :id and txt = :txt");
        sel.ParamByName("id").AsInteger(id);
        sel.ParamByName("txt").AsString(v);
        sel.Open();
        ASSERT_EQ(sel.RecordCount(), 1);
        EXPECT_EQ(sel.FieldByName("txt").AsString(), v);
    }
    // The count also shows that the table is still there after the value containing a drop
    // statement.
    EXPECT_EQ(db.scalar("select count(*) from t"), "5");
}

TEST_F(Database, ReadsTypesExactlyAndTrimsText)
{
    db.exec("insert into t values (1, 'abc  ', 'xy', 12345678901.2345, 0.1234567891,"
            " '2024-02-29 13:45:10.25', '2024-02-29', true),"
            " (2, '', null, null, null, null, null, null)");
    const char* sql = "select * from t order by id";
    {
        query q{con};
        q.SQL.Add(sql);
        q.Open();
        EXPECT_EQ(q.RecordCount(), 2);
        // Four decimals fit the raw steps of Currency and give ftBCD, while the ten decimals of
        // big give ftFMTBcd.
        EXPECT_EQ(q.FieldByName("val").DataType(), ftBCD);
        EXPECT_EQ(q.FieldByName("val").AsCurrency().raw(), 123456789012345);
        EXPECT_EQ(q.FieldByName("val").AsString(), "12345678901,2345");
        EXPECT_EQ(q.FieldByName("big").DataType(), ftFMTBcd);
        EXPECT_EQ(q.FieldByName("big").AsString(), "0,1234567891");
        EXPECT_EQ(q.FieldByName("tm").DataType(), ftTimeStamp);
        EXPECT_DOUBLE_EQ(q.FieldByName("tm").AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 250));
        EXPECT_EQ(q.FieldByName("dt").DataType(), ftDate);
        // The server pads char(10) with blanks, and txt was stored with two trailing ones. Both
        // are trimmed on reading.
        EXPECT_EQ(q.FieldByName("ch").AsString(), "xy");
        EXPECT_EQ(q.FieldByName("txt").AsString(), "abc");
        EXPECT_TRUE(q.FieldByName("ok").AsBoolean());
        EXPECT_EQ(q.FieldByName("id").DataType(), ftInteger);
        q.Next();
        // Row 2 holds an empty string in txt and null in the columns checked below. The two must
        // stay distinct, even though a null also reads as zero or empty text.
        EXPECT_FALSE(q.FieldByName("txt").IsNull());
        EXPECT_EQ(q.FieldByName("txt").AsString(), "");
        for (const char* f : {"ch", "val", "big", "tm", "dt", "ok"}) {
            SCOPED_TRACE(f);
            EXPECT_TRUE(q.FieldByName(f).IsNull());
        }
        EXPECT_EQ(q.FieldByName("val").AsCurrency().raw(), 0);
        q.Next();
        EXPECT_TRUE(q.Eof());
    }
    // The mapping is switched on an open connection and shows in the query opened afterwards:
    // numerics become ftFloat and timestamps ftDateTime.
    con.type_mapping(true);
    query q{con};
    q.SQL.Add(sql);
    q.Open();
    EXPECT_EQ(q.FieldByName("val").DataType(), ftFloat);
    // Exact equality is fair here: the value has 15 significant digits, and both sides are the
    // double nearest to the same decimal.
    EXPECT_EQ(q.FieldByName("val").AsFloat(), 12345678901.2345);
    EXPECT_EQ(q.FieldByName("big").DataType(), ftFloat);
    EXPECT_EQ(q.FieldByName("tm").DataType(), ftDateTime);
    EXPECT_DOUBLE_EQ(q.FieldByName("tm").AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 250));
}

TEST_F(Database, CopiesARowByNameWithItsTypes)
{
    // Edge values: the smallest step of val, a 25-digit big that a double cannot hold, a time
    // before day zero, the first day of year 1, and a row of nulls.
    db.exec("insert into t values (1, 'Pão', 'c', 0.0001, 123456789012345.0123456789,"
            " '1899-12-29 06:00:00', '0001-01-01', false), (2, null, null, null, null, null, null, null)");
    query src{con};
    // Adding 10 gives the copies free keys and lets the final check pair each copy with its source
    // row.
    src.SQL.Add("select id + 10 as id, txt, ch, val, big, tm, dt, ok from t order by id");
    src.Open();
    query ins{con};
    ins.SQL.Add("insert into t (id, txt, ch, val, big, tm, dt, ok)");
    ins.SQL.Add("select :id, :txt, :ch, :val, :big, :tm, :dt, :ok");
    // One prepared text is run once per row, so each pass must replace all eight parameters,
    // including values with nulls on the second pass.
    for (; !src.Eof(); src.Next()) {
        for (int i = 0; i < src.FieldCount(); ++i)
            ins.ParamByName(src.Fields(i).FieldName()).AssignField(src.Fields(i));
        ins.ExecSQL();
    }
    // "is not distinct from" treats two nulls as equal. With "=" the null row would drop out and
    // the count would be 1.
    EXPECT_EQ(db.scalar("select count(*) from t a join t b on b.id = a.id + 10 where"
                        " a.txt is not distinct from b.txt and a.ch is not distinct from b.ch and"
                        " a.val is not distinct from b.val and a.big is not distinct from b.big and"
                        " a.tm is not distinct from b.tm and a.dt is not distinct from b.dt and"
                        " a.ok is not distinct from b.ok"),
              "2");
}

TEST_F(Database, ServerErrorsCarryTheMessageStateAndQuery)
{
    query q{con};
    q.SQL.Add("select * from missing_table where a = :a");
    q.ParamByName("a").AsInteger(1);
    try {
        q.Open();
        FAIL();
    } catch (const sql_error& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR:  relation \"missing_table\" does not exist");
        EXPECT_EQ(e.sqlstate(), "42P01");
        // The error carries the text as written, with :a rather than $1, and each added line ends
        // in a newline.
        EXPECT_EQ(e.query(), "select * from missing_table where a = :a\n");
    }
    EXPECT_FALSE(q.Active());

    query upd{con};
    upd.SQL.Add("update t set txt = 'x'");
    EXPECT_THROW(upd.Open(), error);  // no result set
    upd.ExecSQL();
    EXPECT_EQ(upd.RowsAffected(), 0);

    con.Close();
    // A closed connection is not reopened by running a statement.
    EXPECT_THROW(upd.ExecSQL(), error);
}

TEST_F(Database, NestedTransactionsAreSavepoints)
{
    auto insert = [&](int id) {
        query q{con};
        q.SQL.Add("insert into t (id) values (:id)");
        q.ParamByName("id").AsInteger(id);
        q.ExecSQL();
    };
    con.Commit();    // none active: nothing happens
    con.Rollback();
    EXPECT_FALSE(con.InTransaction());

    con.StartTransaction();
    insert(1);
    // With a transaction already open, this sets a savepoint, so the matching Rollback or Commit
    // ends just this level.
    con.StartTransaction();
    insert(2);
    con.Rollback();  // only its own insert
    EXPECT_TRUE(con.InTransaction());
    con.StartTransaction();
    insert(3);
    con.Commit();    // releases the savepoint; the outer one still open
    // Read from outside con, so the rows stay invisible until the outermost Commit.
    EXPECT_EQ(db.scalar("select count(*) from t"), "0");
    con.Commit();
    EXPECT_FALSE(con.InTransaction());
    EXPECT_EQ(db.scalar("select string_agg(id::text, ',' order by id) from t"), "1,3");

    {
        // The guard starts a transaction when built and rolls it back when destroyed without
        // commit(). Nested guards follow the savepoint rule above, so 4 is kept while 5 is lost.
        transaction outer{con};
        insert(4);
        {
            transaction inner{con};
            insert(5);
        }  // not committed: rolled back
        outer.commit();
    }
    {
        transaction lost{con};
        insert(6);
    }
    EXPECT_EQ(db.scalar("select string_agg(id::text, ',' order by id) from t"), "1,3,4");
}

TEST_F(Database, CommitAfterAFailedStatementRaises)
{
    con.StartTransaction();
    query ok{con};
    ok.SQL.Add("insert into t (id) values (1)");
    ok.ExecSQL();
    EXPECT_THROW(ok.ExecSQL(), sql_error);  // duplicate key
    try {
        // After a failed statement PostgreSQL answers COMMIT with a rollback and reports no error.
        // Commit has to notice this itself, or the caller would believe the first insert was
        // saved.
        con.Commit();
        FAIL() << "a commit that the server turned into a rollback passed as a commit";
    } catch (const sql_error& e) {
        EXPECT_EQ(e.sqlstate(), "25P02");
    }
    // Although Commit raised, the transaction is over, so the caller has nothing left to roll
    // back.
    EXPECT_FALSE(con.InTransaction());
    EXPECT_EQ(db.scalar("select count(*) from t"), "0");
    // The same key goes in without a conflict because the first row was rolled back.
    ok.ExecSQL();  // the connection works again
    EXPECT_EQ(db.scalar("select count(*) from t"), "1");
}

TEST_F(Database, FiltersAndLocatesAQueryResult)
{
    db.exec("insert into t (id, txt) select g, 'item ' || g from generate_series(1, 50) g");
    query q{con};
    q.SQL.Add("select cast(id as integer) as cod_item, txt from t order by id");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 50);
    EXPECT_TRUE(q.Locate("cod_item", 37));
    EXPECT_EQ(q.FieldByName("txt").AsString(), "item 37");
    q.Filter("cod_item >= 10 and cod_item < 13");
    // The cursor stood on item 37, which the filter hides, so it moves to the first visible row,
    // 10.
    q.Filtered(true);
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("cod_item").AsInteger(), 10);
    EXPECT_THROW(q.Append(), error);  // results are read-only
    q.Close();
    q.Open();  // the filter holds for the new result
    EXPECT_EQ(q.RecordCount(), 3);

    q.Close();
    q.SQL.Clear();
    q.SQL.Add("select txt from t");
    EXPECT_THROW(q.Open(), error);  // the filter names a field the new result lacks
    EXPECT_FALSE(q.Active());
    // Filter text and query stay as they were. Switching the filter off is enough for the same
    // Open to succeed.
    q.Filtered(false);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 50);
}

TEST_F(Database, ALostConnectionRaisesAndStillCloses)
{
    con.StartTransaction();
    std::string pid = scalar(con, "select pg_backend_pid()");
    // The session is ended from outside, so con learns of it at its next statement.
    db.exec("select pg_terminate_backend(" + pid + ")");
    // The error is reported, but the transaction state is cleared all the same. Otherwise Close
    // and Open would start from a transaction that no longer exists.
    EXPECT_THROW(con.Rollback(), sql_error);
    EXPECT_FALSE(con.InTransaction());
    con.Close();
    EXPECT_FALSE(con.Connected());
    con.Open();  // opened afresh
    EXPECT_EQ(scalar(con, "select 1"), "1");
}
