// The database layer's parts that need no server: parameters in SQL text, value conversions,
// and the in-memory table with Locate, filters and sort orders.
#include <gtest/gtest.h>

#include "runtime/db/error.h"
#include "runtime/db/query.h"
#include "runtime/format.h"

using namespace runtime::db;

TEST(ParseParameters, FindsNamesOnlyOutsideQuotesCommentsAndCasts)
{
    // Each row gives the input, the text with numbered placeholders and the names in order of
    // first use. :Cod and :cod share $1, and the first spelling is kept. The 1:2 of an array slice
    // is no parameter, because a name cannot start with a digit. An unterminated quote swallows
    // the rest without raising, which leaves the complaint to the server.
    const struct {
        const char* sql;
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"select :a, :b", "select $1, $2", {"a", "b"}},
        {"where x = :Cod and y = :cod", "where x = $1 and y = $1", {"Cod"}},
        {"to_timestamp(:d, 'YYYY/MM/DD HH24:MI:SS')", "to_timestamp($1, 'YYYY/MM/DD HH24:MI:SS')", {"d"}},
        {"select :v::date, x::numeric(15,4)", "select $1::date, x::numeric(15,4)", {"v"}},
        {"select 'it''s :no', :yes", "select 'it''s :no', $1", {"yes"}},
        {"select E'a\\' :no', :yes", "select E'a\\' :no', $1", {"yes"}},
        {"select \":no\" from t -- :no\nwhere a = :yes", "select \":no\" from t -- :no\nwhere a = $1", {"yes"}},
        {"/* :no /* :nested */ :no */ :yes", "/* :no /* :nested */ :no */ $1", {"yes"}},
        {"select $$ :no $$, $t$ ':no $t$, :yes", "select $$ :no $$, $t$ ':no $t$, $1", {"yes"}},
        {"select a[1:2], :p_1", "select a[1:2], $1", {"p_1"}},
        {"select ':unterminated", "select ':unterminated", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        parsed_sql p = parse_parameters(c.sql);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.names, c.names);
    }
}

TEST(Query, ParamValuesSurviveAChangeOfTheText)
{
    query q;
    q.SQL.Add("select :a, :b");
    // Names match without regard to case, so A sets the parameter written as :a.
    q.ParamByName("A").AsInteger(7);
    q.ParamByName("b").AsString("x");
    // For a moment the text has no parameters at all. The value of b must outlive that, since
    // callers replace a statement by Clear followed by Add.
    q.SQL.Clear();
    q.SQL.Add("select :b, :c");
    EXPECT_EQ(q.ParamCount(), 2);
    EXPECT_EQ(q.ParamByName("b").AsString(), "x");
    EXPECT_TRUE(q.ParamByName("c").IsNull());
    // A name that is gone from the new text raises instead of creating a parameter that nothing
    // would use.
    EXPECT_THROW(q.ParamByName("a"), error);
}

TEST(Query, WithoutConnectionFailsWhenOpened)
{
    query q;
    q.SQL.Add("select 1");
    try {
        // Building the query and adding text works without a connection. The lack of one is
        // reported at Open, as an error and not a crash.
        q.Open();
        FAIL() << "opened without a connection";
    } catch (const error& e) {
        EXPECT_NE(std::string(e.what()).find("no database connection"), std::string::npos);
    }
    EXPECT_FALSE(q.Active());
}

TEST(Value, ConvertsAsThePlatformAccessorsDo)
{
    // The constructor takes text with a decimal point, while AsString writes a comma and drops
    // trailing zeros. The next rows show that the zeros of a whole 100 stay.
    EXPECT_EQ(value(ftBCD, "12.3400").AsString(), "12,34");
    EXPECT_EQ(value(ftBCD, "-0.5000").AsString(), "-0,5");
    EXPECT_EQ(value(ftBCD, "100").AsString(), "100");
    // Scaled by 10000 this is 123456789012345.6789, which rounds up to ...346. It has 19
    // significant digits, so going through a double could lose some of them.
    EXPECT_EQ(value(ftFMTBcd, "12345678901.23456789").AsCurrency().raw(), 123456789012346);
    EXPECT_EQ(value(ftBCD, "0.00005").AsCurrency().raw(), 0);   // half to even
    EXPECT_EQ(value(ftBCD, "0.00015").AsCurrency().raw(), 2);
    // -25000.5 steps is a tie, and the even neighbour is -25000.
    EXPECT_EQ(value(ftBCD, "-2.50005").AsCurrency().raw(), -25000);
    EXPECT_DOUBLE_EQ(value(ftBCD, "12.34").AsFloat(), 12.34);
    EXPECT_EQ(value(ftFloat, "2.5").AsInteger(), 2);              // half to even
    EXPECT_EQ(value(ftString, " 42 ").AsInteger(), 42);
    EXPECT_THROW(value(ftString, "4x").AsInteger(), error);
    // 3000000000 is above the 32-bit maximum of 2147483647, so it raises instead of wrapping.
    EXPECT_THROW(value(ftLargeint, "3000000000").AsInteger(), error);
    EXPECT_EQ(value(ftLargeint, "3000000000").AsLargeInt(), 3000000000LL);
    EXPECT_TRUE(value(ftBoolean, "t").AsBoolean());
    EXPECT_EQ(value(ftBoolean, "f").AsString(), "False");
    EXPECT_EQ(value(ftDate, "2024-02-29").AsString(), "29/02/2024");
    // The text form ends at whole seconds, so the 250 ms do not show.
    EXPECT_EQ(value(ftTimeStamp, "2024-02-29 13:45:10.250").AsString(), "29/02/2024 13:45:10");
    EXPECT_DOUBLE_EQ(value(ftTimeStamp, "2024-02-29 00:00:00+00").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(value(ftInteger, std::nullopt).AsInteger(), 0);
    EXPECT_EQ(value(ftString, std::nullopt).AsString(), "");
    // Reading a null gives 0 or empty text, but converting it keeps it null, so a copied null does
    // not turn into a zero.
    EXPECT_EQ(value(ftString, std::nullopt).converted_to(ftInteger).text, std::nullopt);
    // Into another field's type
    EXPECT_EQ(value("12,5").converted_to(ftFloat).text, "12.5");
    // Empty text has no number in it and becomes null, whereas text such as "4x" above raises.
    EXPECT_EQ(value("").converted_to(ftInteger).text, std::nullopt);
    EXPECT_EQ(value(Currency::from_raw(123400)).converted_to(ftBCD).text, "12.34");
    EXPECT_EQ(value::date_time(EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6)).text,
              "2024-01-02 03:04:05.006");
    // User text is day first and the stored form is year first. A day that does not exist, as in
    // the next case, is refused and not moved into March.
    EXPECT_EQ(value("31/12/2023").converted_to(ftDate).text, "2023-12-31");
    EXPECT_THROW(value("31/02/2023").converted_to(ftDate), error);
}

// Gives each test four rows in a known insertion order: Açúcar, sal, O'Brien, Sal grosso. Item 1
// occurs under both companies, and O'Brien has no quantity, which the tests on keys, nulls and
// sorting depend on.
class MemTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.FieldDefs().Add("cod_item", ftInteger);
        t.FieldDefs().Add("empresa", ftString, 5);
        t.FieldDefs().Add("nome", ftString, 20);
        t.FieldDefs().Add("qtde", ftBCD, 4);
        t.CreateDataSet();
        const struct { int cod; const char* emp; const char* nome; const char* qtde; } rows[] = {
            {3, "1", "Açúcar", "1.5"}, {1, "1", "sal", "2"}, {2, "2", "O'Brien", nullptr},
            {1, "2", "Sal grosso", "10.25"},
        };
        for (const auto& r : rows) {
            t.Append();
            t.FieldByName("COD_ITEM").AsInteger(r.cod);
            t.FieldByName("empresa").AsString(r.emp);
            t.FieldByName("nome").AsString(r.nome);
            // Skipping the assignment leaves the field null, which is not the same as storing
            // empty text or zero.
            if (r.qtde) t.FieldByName("qtde").AsString(r.qtde);
            t.Post();
        }
    }
    // Lists the visible rows in their current order. It moves the cursor and leaves it at Eof, so
    // position checks have to come before it.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("nome").AsString());
        return out;
    }
    mem_table t;
};

TEST_F(MemTable, FiltersTheLoadedRows)
{
    // In "qtde > 1,75" the comma is a decimal sign: 1.5 fails, 2 and 10.25 pass, and the null row
    // comes in through "is null". In the "not" case O'Brien passes the first condition and is
    // dropped by the second.
    const struct { const char* filter; std::vector<std::string> expected; } cases[] = {
        {"cod_item = 1 and empresa = '2'", {"Sal grosso"}},
        {"cod_item = 1", {"sal", "Sal grosso"}},
        {"empresa = 1", {"Açúcar", "sal"}},          // a text field against a number
        {"nome = 'O''Brien'", {"O'Brien"}},
        {"nome LIKE 'Sal%'", {"Sal grosso"}},        // case counts
        {"qtde > 1,75 or qtde is null", {"sal", "O'Brien", "Sal grosso"}},
        {"not (cod_item = 1) and qtde IS NOT NULL", {"Açúcar"}},
        {"cod_item = 9", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        t.Filtered(false);
        t.Filter(c.filter);
        t.Filtered(true);
        // Checked before names() runs, because that walk ends at Eof whatever the filter matched.
        EXPECT_EQ(t.Eof(), c.expected.empty());
        EXPECT_EQ(t.RecordCount(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(names(), c.expected);
    }
    t.Filtered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(MemTable, BadFilterRaisesAndKeepsTheOneInForce)
{
    t.Filter("empresa = '2'");
    t.Filtered(true);
    // The first four fail on the text alone: an unknown field, a missing operand, an open quote
    // and an unknown operator. The last is well formed and fails when a name is compared with a
    // number, so the rows must be tried before the old filter is given up.
    const char* bad[] = {"cod_item = A1", "cod_item = 1 and", "nome = 'x", "cod_item == 1",
                         "nome = 1"};  // "sal" is no number
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        EXPECT_THROW(t.Filter(f), error);
        EXPECT_EQ(t.Filter(), "empresa = '2'");
        EXPECT_EQ(t.RecordCount(), 2);
    }
}

TEST_F(MemTable, LocatesOnOneOrMoreFields)
{
    EXPECT_TRUE(t.Locate("cod_item", 2));
    EXPECT_EQ(t.FieldByName("nome").AsString(), "O'Brien");
    // Values pair with the field names by position. Item 1 alone would stop at sal, and company 2
    // makes it Sal grosso.
    EXPECT_TRUE(t.Locate("cod_item;empresa", {1, "2"}));
    EXPECT_EQ(t.FieldByName("nome").AsString(), "Sal grosso");
    EXPECT_FALSE(t.Locate("cod_item", 7));
    EXPECT_EQ(t.FieldByName("nome").AsString(), "Sal grosso");  // cursor stays
    EXPECT_FALSE(t.Locate("nome", "SAL"));
    // Ignoring case still compares the whole value, so this finds sal. The prefix search below
    // needs loPartialKey as well.
    EXPECT_TRUE(t.Locate("nome", "SAL", loCaseInsensitive));
    EXPECT_EQ(t.FieldByName("cod_item").AsInteger(), 1);
    EXPECT_TRUE(t.Locate("nome", "sal g", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(t.FieldByName("empresa").AsString(), "2");
    // A default value is null and matches the row whose quantity is null.
    EXPECT_TRUE(t.Locate("qtde", value()));
    EXPECT_EQ(t.FieldByName("nome").AsString(), "O'Brien");
    EXPECT_FALSE(t.Locate("cod_item", "x"));  // no such key, no error
    // An unknown field name is a mistake in the call and raises, while a key that cannot match
    // just returns false.
    EXPECT_THROW(t.Locate("nada", 1), error);
    t.Filter("empresa = '1'");
    t.Filtered(true);
    EXPECT_FALSE(t.Locate("nome", "O'Brien"));  // only visible rows
}

TEST_F(MemTable, SortsByIndexFieldNames)
{
    // ":D" reverses that one field. The two rows of item 1 come first, with company 2 before
    // company 1.
    t.IndexFieldNames("cod_item;empresa:D");
    EXPECT_EQ(names(), (std::vector<std::string>{"Sal grosso", "sal", "O'Brien", "Açúcar"}));
    t.IndexFieldNames("qtde");
    // Nulls sort first, and quantities compare as numbers: as text, 10.25 would come before 2.
    EXPECT_EQ(names(), (std::vector<std::string>{"O'Brien", "Açúcar", "sal", "Sal grosso"}));
    // An empty list goes back to insertion order, so sorting must not disturb the stored sequence.
    t.IndexFieldNames("");
    EXPECT_EQ(names(), (std::vector<std::string>{"Açúcar", "sal", "O'Brien", "Sal grosso"}));
    EXPECT_THROW(t.IndexFieldNames("nada"), error);
    // The rejected name did not replace the setting in force.
    EXPECT_EQ(t.IndexFieldNames(), "");
}

TEST_F(MemTable, EditsOnlyInEditOrInsertState)
{
    t.First();
    try {
        t.FieldByName("nome").AsString("x");
        FAIL();
    } catch (const error& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
    t.Edit();
    t.FieldByName("nome").AsString("Açúcar mascavo");
    // Cancel brings back the values from before Edit, including fields already written.
    t.Cancel();
    EXPECT_EQ(t.FieldByName("nome").AsString(), "Açúcar");
    t.Edit();
    t.FieldByName("qtde").AsCurrency(Currency::from_raw(12345));
    t.Post();
    EXPECT_EQ(t.FieldByName("qtde").AsString(), "1,2345");
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 3);
    // Deleting moves the cursor to the row that follows, here from Açúcar to sal.
    EXPECT_EQ(t.FieldByName("nome").AsString(), "sal");
    EXPECT_THROW(t.FieldByName("cod_item").AsString("abc"), error);  // not editing either
    t.Append();
    // The row is in insert state now, so this error comes from the text not being a number. Cancel
    // then drops the unfinished row.
    EXPECT_THROW(t.FieldByName("cod_item").AsString("abc"), error);
    t.Cancel();
    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    // An empty table is still open: its fields can be looked up and read as null. Close keeps the
    // field definitions too.
    EXPECT_TRUE(t.FieldByName("nome").IsNull());
    t.Close();
    EXPECT_EQ(t.FieldDefs().Count(), 4);
}

TEST_F(MemTable, SetsBofAndEofAsThePlatformDoes)
{
    // After each step: the current name, Bof, Eof.
    const struct { const char* step; const char* nome; bool bof, eof; } steps[] = {
        {"First", "Açúcar", true, false},  {"Next", "sal", false, false},
        {"Prior", "Açúcar", false, false}, {"Prior", "Açúcar", true, false},
        {"Last", "Sal grosso", false, true}, {"Next", "Sal grosso", false, true},
        {"Prior", "O'Brien", false, false}, {"Next", "Sal grosso", false, false},
        {"Next", "Sal grosso", false, true}, {"Locate", "Açúcar", false, false},
        {"Prior", "Açúcar", true, false},   {"RecNo", "O'Brien", false, false},
        {"Edit", "O'Brien", false, false},  {"Post", "O'Brien", false, false},
        {"Append", "", false, true},        {"Post", "novo", false, false},
        {"Last", "novo", false, true},      {"Delete", "Sal grosso", false, false},
    };
    // The steps depend on each other, each starting where the one before stopped. Arriving on the
    // first row with Prior does not set Bof, and arriving on the last with Next does not set Eof;
    // another attempt to move past the end does. First and Last set their flag at once, and
    // Locate, RecNo and Post clear both.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        std::string step = s.step;
        if (step == "First") t.First();
        else if (step == "Next") t.Next();
        else if (step == "Prior") t.Prior();
        else if (step == "Last") t.Last();
        else if (step == "Locate") ASSERT_TRUE(t.Locate("cod_item", 3));
        else if (step == "RecNo") t.RecNo(3);
        else if (step == "Edit") t.Edit();
        else if (step == "Post") {
            // Post follows both Edit and Append in the table, and the appended row alone needs a
            // name.
            if (t.State() == dsInsert) t.FieldByName("nome").AsString("novo");
            t.Post();
        } else if (step == "Append") t.Append();
        else if (step == "Delete") t.Delete();
        EXPECT_EQ(t.FieldByName("nome").AsString(), s.nome);
        EXPECT_EQ(t.Bof(), s.bof);
        EXPECT_EQ(t.Eof(), s.eof);
    }
    t.Filter("cod_item = 9");
    t.Filtered(true);
    // With no visible rows both flags hold together, and moving either way does not change that.
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    t.Next();
    t.Prior();
    EXPECT_TRUE(t.Bof() && t.Eof());
}

TEST_F(MemTable, BookmarksFollowTheirRecord)
{
    t.Last();
    const TBookmark grosso = t.GetBookmark();
    t.First();
    const TBookmark acucar = t.GetBookmark();
    EXPECT_FALSE(grosso.empty());
    EXPECT_LT(t.CompareBookmarks(acucar, grosso), 0);
    EXPECT_EQ(t.CompareBookmarks(grosso, grosso), 0);
    // An empty bookmark sorts before any real one here instead of raising.
    EXPECT_LT(t.CompareBookmarks(TBookmark{}, acucar), 0);

    // Sorting changes the places, not the records.
    t.IndexFieldNames("cod_item;empresa:D");
    // The order is now Sal grosso, sal, O'Brien, Açúcar, so the same two bookmarks compare the
    // other way round.
    EXPECT_LT(t.CompareBookmarks(grosso, acucar), 0);
    t.GotoBookmark(acucar);
    EXPECT_EQ(t.FieldByName("nome").AsString(), "Açúcar");
    // Açúcar is the last row in this order, yet jumping to it does not set Eof.
    EXPECT_FALSE(t.Bof() || t.Eof());

    // Deleting another record keeps it; deleting it makes it invalid.
    ASSERT_TRUE(t.Locate("nome", "sal"));
    t.Delete();
    t.GotoBookmark(grosso);
    EXPECT_EQ(t.FieldByName("nome").AsString(), "Sal grosso");
    // The cursor is on Sal grosso after the jump, so this removes the very record that the
    // bookmark names.
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(grosso));
    EXPECT_TRUE(t.BookmarkValid(acucar));
    EXPECT_THROW(t.GotoBookmark(grosso), error);

    // A filtered-out record has no place to go to.
    t.Filter("cod_item = 2");
    t.Filtered(true);
    // The record still exists, but a bookmark counts as valid only while its row is visible.
    EXPECT_FALSE(t.BookmarkValid(acucar));
    t.Filtered(false);
    t.Append();
    // A row that has not been posted has no identity to return to, so its bookmark is empty. A
    // closed table gives the same.
    EXPECT_TRUE(t.GetBookmark().empty());
    t.Cancel();
    t.Close();
    EXPECT_TRUE(t.GetBookmark().empty());
}

TEST_F(MemTable, AddsIndexesAtRunTime)
{
    t.AddIndex("nome__IdxA", "nome");
    t.AddIndex("nome__IdxD", "nome", ixDescending);
    t.AddIndex("nome_ci", "nome", ixCaseInsensitive);
    // Index names clash without regard to case, even when the new index is on another field.
    EXPECT_THROW(t.AddIndex("NOME__IDXA", "cod_item"), error);
    EXPECT_TRUE(t.HasIndex("Nome__IdxD"));

    t.IndexName("nome__IdxA");
    // This order is case-sensitive, and capitals come before small letters, so Sal grosso precedes
    // sal. In the case-insensitive index below, sal is the shorter prefix and comes first.
    EXPECT_EQ(names(), (std::vector<std::string>{"Açúcar", "O'Brien", "Sal grosso", "sal"}));
    t.IndexName("nome__IdxD");
    EXPECT_EQ(names(), (std::vector<std::string>{"sal", "Sal grosso", "O'Brien", "Açúcar"}));
    t.IndexName("nome_ci");
    EXPECT_EQ(names(), (std::vector<std::string>{"Açúcar", "O'Brien", "sal", "Sal grosso"}));

    // One order at a time: field names clear the index and the other way round.
    t.IndexFieldNames("cod_item");
    EXPECT_EQ(t.IndexName(), "");
    t.IndexName("nome__IdxD");
    EXPECT_EQ(t.IndexFieldNames(), "");
    EXPECT_THROW(t.IndexName("nada"), error);
    // As with field names, a failed change keeps the index in force.
    EXPECT_EQ(t.IndexName(), "nome__IdxD");
    // Deleting the index in use clears the selection and returns the rows to insertion order.
    t.DeleteIndex("nome__idxd");
    EXPECT_EQ(t.IndexName(), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"Açúcar", "sal", "O'Brien", "Sal grosso"}));
}

TEST(Field, ShowsItsValueUnderTheRegionalSettings)
{
    // Has to come first: the expected texts below, with decimal comma, day-first dates and
    // currency sign, depend on these formats.
    runtime::force_brazilian_formats();
    mem_table t;
    t.FieldDefs().Add("nome", ftString, 30);
    t.FieldDefs().Add("qtde", ftInteger);
    t.FieldDefs().Add("preco", ftFloat);
    t.FieldDefs().Add("total", ftCurrency);
    // Twelve digits of precision give a display width of 14, two more than the digits.
    t.FieldDefs().Add("peso", ftBCD, 4).Precision = 12;
    t.FieldDefs().Add("ativo", ftBoolean);
    t.FieldDefs().Add("data", ftDate);
    t.FieldDefs().Add("hora", ftDateTime);
    t.FieldDefs().Add("foto", ftBlob);
    t.CreateDataSet();
    t.Append();
    t.FieldByName("nome").AsString("Parafuso");
    t.FieldByName("qtde").AsInteger(-12);
    t.FieldByName("preco").AsFloat(1234.5);
    // Raw 12345000 is 1234.50. It shows with a thousands separator and sign, while the ftFloat
    // value of the same amount shows as plain 1234,5.
    t.FieldByName("total").AsCurrency(Currency::from_raw(12345000));
    t.FieldByName("peso").AsString("2.125");
    t.FieldByName("ativo").AsBoolean(true);
    t.FieldByName("data").AsDateTime(EncodeDate(2024, 12, 10));
    t.FieldByName("hora").AsDateTime(EncodeDate(2024, 12, 10) + EncodeTime(8, 5, 0, 0));
    t.FieldByName("foto").AsString(std::string("\x01\x02", 2));
    t.Post();

    // The label defaults to the field name, and numeric fields align right. Text takes its
    // declared size as width, and the date and time widths match the length of their formatted
    // text.
    const struct { const char* field; const char* text; const char* label; int width; TFieldAlignment align; } cases[] = {
        {"nome", "Parafuso", "nome", 30, faLeftJustify},
        {"qtde", "-12", "qtde", 11, faRightJustify},
        {"preco", "1234,5", "preco", 16, faRightJustify},
        {"total", "R$1.234,50", "total", 16, faRightJustify},
        {"peso", "2,125", "peso", 14, faRightJustify},
        {"ativo", "True", "ativo", 5, faLeftJustify},
        {"data", "10/12/2024", "data", 10, faLeftJustify},
        {"hora", "10/12/2024 08:05:00", "hora", 19, faLeftJustify},
        {"foto", "(BLOB)", "foto", 10, faLeftJustify},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const field& f = t.FieldByName(c.field);
        EXPECT_EQ(f.DisplayText(), c.text);
        EXPECT_EQ(f.DisplayLabel(), c.label);
        EXPECT_EQ(f.DisplayWidth(), c.width);
        EXPECT_EQ(f.Alignment(), c.align);
        EXPECT_TRUE(f.Visible());
        EXPECT_EQ(f.Origin(), "");
    }

    // A new row with nothing assigned: nulls show as empty text, not as 0 or False.
    t.Append();
    for (const char* name : {"nome", "qtde", "total", "ativo", "data"})
        EXPECT_EQ(t.FieldByName(name).DisplayText(), "") << name;
    // A blob shows a marker in place of its bytes. Capitals mean that it has content, and "(Blob)"
    // that it is null.
    EXPECT_EQ(t.FieldByName("foto").DisplayText(), "(Blob)");
    t.Cancel();

    field& f = t.FieldByName("nome");
    f.DisplayLabel("Descrição");
    // Zero is kept as a width of its own and does not fall back to the default of 30.
    f.DisplayWidth(0);
    f.Visible(false);
    f.Origin("tab_item.des_item");
    EXPECT_EQ(f.DisplayLabel(), "Descrição");
    EXPECT_EQ(f.DisplayWidth(), 0);
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.Origin(), "tab_item.des_item");
}
