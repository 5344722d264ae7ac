/*
 * Checks how TDBIMemoryData copies records from one data set to another: which records a load or a
 * save takes, how fields are matched and converted, and what is left behind when a copy fails. A
 * load or save with a positive count starts at the source's current record, so the cursor's place
 * before each call is part of the test. Most cases use an in-memory source of eight records, and
 * the last fixture loads from a real query to cover field types and the opening and closing of the
 * source.
 */
#include "controls/DbiMemoryData.h"

#include <string>
#include <vector>

#include "runtime/db/error.h"
#include "runtime/db/query.h"
#include "tests/controls/dbi_database.h"

using namespace runtime::db;

namespace {

// A source of eight numbered records.
class MemoryData : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.FieldDefs().Add("cod", ftInteger);
        source.FieldDefs().Add("nome", ftString, 10);
        source.FieldDefs().Add("valor", ftFloat);
        source.CreateDataSet();
        for (int i = 1; i <= 8; ++i) {
            source.Append();
            source.FieldByName("cod").AsInteger(i);
            source.FieldByName("nome").AsString("r" + std::to_string(i));
            // Record 2 keeps a null valor, which the load test and the sort test rely on. The
            // others hold half their number, so record 3 has 1.5.
            if (i != 2) source.FieldByName("valor").AsFloat(i / 2.0);
            source.Post();
        }
    }
    // Walks the whole set and leaves it at its end, so a caller that needs a position must set it
    // again.
    static std::vector<int> codes(dataset& d)
    {
        std::vector<int> out;
        for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("cod").AsInteger());
        return out;
    }

    mem_table source;
    TDBIMemoryData table;
};

TEST_F(MemoryData, LoadsFromTheFirstOrTheCurrentRecord)
{
    // A positive count starts at the current record and stops at the end of the source, so 5
    // records from record 7 give only 7 and 8. Zero or a negative count takes everything from the
    // first record, wherever the cursor is. The order of the rows matters, since lmAppend builds
    // on the row before it.
    const struct { int from, count; TDBIMemoryLoadMode mode; int loaded; std::vector<int> rows; } cases[] = {
        {5, 3, lmCopy, 3, {5, 6, 7}},
        {5, 0, lmCopy, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {5, -1, lmCopy, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {7, 5, lmCopy, 2, {7, 8}},
        {2, 1, lmAppend, 1, {7, 8, 2}},  // appended to what the last case left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.count);
        source.RecNo(c.from);
        EXPECT_EQ(table.LoadFromDataSet(source, c.count, c.mode), c.loaded);
        EXPECT_EQ(codes(table), c.rows);
        table.First();
        EXPECT_EQ(table.RecNo(), 1);
        EXPECT_TRUE(source.Active());
        // Checked after every load, because a disable without its matching enable would leave
        // bound controls frozen.
        EXPECT_FALSE(source.ControlsDisabled() || table.ControlsDisabled());
    }
    // Values keep their types and nulls.
    ASSERT_TRUE(table.Locate("cod", 2));
    EXPECT_TRUE(table.FieldByName("valor").IsNull());
    EXPECT_EQ(table.FieldByName("nome").Size(), 10);

    // A table loaded from itself copies nothing instead of growing while it is being read.
    EXPECT_EQ(table.LoadFromDataSet(table, 0, lmAppend), 0);
}

TEST_F(MemoryData, AppendsToTheRecordsItHolds)
{
    source.RecNo(1);
    table.LoadFromDataSet(source, 2, lmCopy);
    mem_table four;
    four.FieldDefs() = source.FieldDefs();
    four.CreateDataSet();
    // The load above moved the source, so it goes back to the first record before four is filled
    // by hand.
    source.First();
    for (int i = 0; i < 4; ++i, source.Next()) {
        four.Append();
        CopyRecord(source, four, true);
        four.Post();
    }
    // A count of zero starts at the first record although four stands on its last. It adds 4 to
    // the 2 held and leaves four at its end.
    EXPECT_EQ(table.LoadFromDataSet(four, 0, lmAppend), 4);
    EXPECT_EQ(table.RecordCount(), 6);
    // The table's filter is switched off for the load.
    table.Filter("cod = 1");
    table.Filtered(true);
    EXPECT_EQ(table.LoadFromDataSet(four, 1, lmAppend), 0);  // four is at its end
    four.First();
    EXPECT_EQ(table.LoadFromDataSet(four, 1, lmAppend), 1);
    // The filter stays off after the load, so all seven records are counted and not just those
    // with cod 1.
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), 7);
}

TEST_F(MemoryData, AFailedLoadPostsNoHalfRecord)
{
    table.FieldDefs().Add("cod", ftInteger);
    table.FieldDefs().Add("nome", ftInteger);  // "r1" is no number
    table.CreateDataSet();
    // cod is already accepted when nome fails, so a new record is half filled. It has to be
    // cancelled, leaving the table browsing and empty.
    EXPECT_THROW(table.LoadFromDataSet(source, 0, lmAppend), error);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_FALSE(source.ControlsDisabled() || table.ControlsDisabled());
}

TEST_F(MemoryData, SavesIntoAnotherDataSet)
{
    source.First();
    table.LoadFromDataSet(source, 0, lmCopy);
    mem_table dest;
    dest.FieldDefs().Add("nome", ftString, 10);
    dest.FieldDefs().Add("cod", ftLargeint);
    dest.FieldDefs().Add("extra", ftString, 5);
    table.RecNo(6);
    // dest has its fields in another order, a wider integer and one field the table lacks.
    // Matching by name copies the two they share and leaves extra null.
    EXPECT_EQ(table.SaveToDataSet(dest, 2), 2);  // opened for it
    EXPECT_EQ(codes(dest), (std::vector<int>{6, 7}));
    dest.Last();
    table.First();
    // Zero saves all eight behind the two already there. The cursor of dest then stands on its
    // first record, which is still r6.
    EXPECT_EQ(table.SaveToDataSet(dest, 0), 8);
    EXPECT_EQ(dest.RecordCount(), 10);
    EXPECT_EQ(dest.RecNo(), 1);
    EXPECT_EQ(dest.FieldByName("nome").AsString(), "r6");
    EXPECT_TRUE(dest.FieldByName("extra").IsNull());
    EXPECT_EQ(table.SaveToDataSet(table, 0), 0);
}

TEST_F(MemoryData, SortsAscendingWhateverItIsAsked)
{
    source.First();
    table.LoadFromDataSet(source, 0, lmCopy);
    table.SortOnFields("valor", true, true);
    EXPECT_EQ(table.IndexFieldNames(), "valor");
    // Both flags were passed as true and the order still ascends. Record 2 comes first because its
    // valor is null.
    EXPECT_EQ(codes(table), (std::vector<int>{2, 1, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MemoryData, CopiesARecordByNameOrByPosition)
{
    mem_table dest;
    dest.FieldDefs().Add("valor", ftString, 10);
    dest.FieldDefs().Add("COD", ftInteger);
    dest.CreateDataSet();
    source.RecNo(3);
    // Caught by hand because the wording is checked too. dest was only created, so it is browsing
    // and takes no values.
    try {
        CopyRecord(source, dest, true);
        FAIL();
    } catch (const error& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }

    dest.Append();
    // Names match without regard to case, so cod fills COD. The number 1.5 is turned into text
    // with a decimal comma.
    CopyRecord(source, dest, true);
    EXPECT_EQ(dest.FieldByName("cod").AsInteger(), 3);
    EXPECT_EQ(dest.FieldByName("valor").AsString(), "1,5");
    dest.Post();

    // By position: cod into valor, nome into cod; the third source field has no partner.
    source.RecNo(2);
    dest.Append();
    dest.FieldByName("cod").AsInteger(99);
    EXPECT_THROW(CopyRecord(source, dest, false), error);  // "r2" into an integer
    dest.Cancel();
    mem_table texts;
    texts.FieldDefs().Add("a", ftString, 10);
    texts.FieldDefs().Add("b", ftString, 10);
    texts.CreateDataSet();
    texts.Append();
    CopyRecord(source, texts, false);
    EXPECT_EQ(texts.FieldByName("a").AsString(), "2");
    EXPECT_EQ(texts.FieldByName("b").AsString(), "r2");
}

TEST_F(MemoryData, TakesStructureOnlyWhileClosed)
{
    source.First();
    table.LoadFromDataSet(source, 0, lmCopy);
    // An open table refuses a new structure, as it already holds records laid out by the old one.
    EXPECT_THROW(table.CopyStructure(&source), error);
    table.Close();
    table.EmptyTable();  // closed: left alone
    table.CopyStructure(nullptr);
    // A null source leaves the table with no fields at all.
    EXPECT_EQ(table.FieldCount(), 0);
    table.CopyStructure(&source);
    EXPECT_EQ(table.FieldCount(), 3);
    table.Open();
    table.EmptyTable();
    EXPECT_TRUE(table.IsEmpty());
}

TEST(MemoryDataTypes, KeepsTheTypesTheTableHolds)
{
    // These two lists fix which column types survive a load. A type moved from one to the other
    // changes which fields a table loaded from a query has.
    for (TFieldType t : {ftString, ftInteger, ftBCD, ftDate, ftDateTime, ftBlob, ftMemo, ftFixedChar,
                         ftWideString, ftLargeint, ftADT, ftOraClob, ftVariant, ftGuid})
        EXPECT_TRUE(MemoryDataKeepsType(t)) << t;
    for (TFieldType t : {ftUnknown, ftCursor, ftArray, ftReference, ftDataSet, ftInterface, ftIDispatch,
                         ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo, ftLongWord, ftSingle})
        EXPECT_FALSE(MemoryDataKeepsType(t)) << t;
}

class MemoryDataFromQuery : public ::testing::Test, protected ItemsDatabase {
protected:
    void SetUp() override { erp.Open(); }
};

TEST_F(MemoryDataFromQuery, DropsFieldsOfTypesItDoesNotHoldAndClosesAClosedSource)
{
    query q{erp};
    q.SQL.Add("select cod_item, des_item, val_preco, dat_cadastro, dat_alteracao, val_custo, ind_ativo");
    q.SQL.Add("from tab_item order by cod_item");
    TDBIMemoryData table;
    // q is still closed, so the load has to open it and close it again, and it returns all three
    // items.
    EXPECT_EQ(table.LoadFromDataSet(q, 0, lmCopy), 3);
    EXPECT_FALSE(q.Active());  // closed again
    std::vector<std::string> names;
    for (int i = 0; i < table.FieldCount(); ++i) names.push_back(table.Fields(i).FieldName());
    // dat_alteracao and val_custo arrive with types the table does not hold, so five of the seven
    // columns remain.
    EXPECT_EQ(names, (std::vector<std::string>{"cod_item", "des_item", "val_preco", "dat_cadastro", "ind_ativo"}));
    table.Last();
    EXPECT_EQ(table.FieldByName("des_item").AsString(), "Arruela");
    EXPECT_EQ(table.FieldByName("val_preco").AsString(), "0,1");
    EXPECT_DOUBLE_EQ(table.FieldByName("dat_cadastro").AsDateTime(), EncodeDate(2024, 1, 5));

    // An open source stays open, and where the load left it.
    q.Open();
    q.RecNo(2);
    table.Close();
    EXPECT_EQ(table.LoadFromDataSet(q, 1, lmCopy), 1);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(table.FieldByName("des_item").AsString(), "Porca");

    // A query takes no records.
    EXPECT_THROW(table.SaveToDataSet(q, 0), error);
    EXPECT_FALSE(q.ControlsDisabled() || table.ControlsDisabled());
}

}  // namespace
