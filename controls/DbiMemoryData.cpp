/*
 * Fills an in-memory table from another data set and writes it back, one record at a time through
 * CopyRecord, with fields matched by name. Both transfers disable the controls of both data sets
 * while they run and enable them again on success and on failure. A load in lmCopy mode first
 * rebuilds the fields through CopyStructure; lmAppend keeps the fields as they are.
 */
#include "controls/DbiMemoryData.h"

#include <algorithm>
#include <limits>

#include "runtime/db/error.h"

using namespace runtime::db;

bool MemoryDataKeepsType(TFieldType type)
{
    switch (type) {
    case ftUnknown: case ftCursor: case ftArray: case ftReference: case ftDataSet:
    case ftInterface: case ftIDispatch:
        return false;
    default:
        // This relies on the order of the enumeration: ftTimeStamp and the types after it are
        // refused.
        return type < ftTimeStamp;
    }
}

void TDBIMemoryData::CopyStructure(dataset* Source)
{
    ClearFields();  // raises on an open table
    if (!Source)
        return;
    field_defs defs = Source->FieldDefs();
    // Runs from the end because a deletion shifts the definitions behind it.
    for (int i = defs.Count() - 1; i >= 0; --i)
        if (!MemoryDataKeepsType(defs[i].DataType) || defs[i].InternalCalcField)
            defs.Delete(i);
    FieldDefs() = defs;
    CreateFields();
}

int TDBIMemoryData::LoadFromDataSet(dataset& Source, int RecordCount, TDBIMemoryLoadMode Mode)
{
    if (&Source == this)
        return 0;
    const bool wasOpen = Source.Active();
    Source.DisableControls();
    DisableControls();
    int count = 0;
    try {
        Filtered(false);
        Source.Open();
        Source.CheckBrowseMode();
        Source.UpdateCursorPos();
        if (Mode == lmCopy) {
            Close();
            CopyStructure(&Source);
        }
        Open();
        CheckBrowseMode();
        // A positive count starts at the source's current record: with 5 and the cursor on the
        // third record, records three to seven are loaded.
        if (RecordCount <= 0) {
            Source.First();
            RecordCount = std::numeric_limits<int>::max();
        }
        while (!Source.Eof()) {
            Append();
            CopyRecord(Source, *this, true);
            Post();
            // Leaving before Next keeps the source on the last record copied when the limit is
            // reached.
            if (++count >= RecordCount)
                break;
            Source.Next();
        }
    } catch (...) {
        // A record that failed half-way is dropped, never posted by the move below.
        Cancel();
        // The failure may have come while this table was closed, for example in CopyStructure.
        if (Active())
            First();
        EnableControls();
        if (!wasOpen)
            Source.Close();
        Source.EnableControls();
        throw;
    }
    First();
    EnableControls();
    if (!wasOpen)
        Source.Close();
    Source.EnableControls();
    return count;
}

int TDBIMemoryData::SaveToDataSet(dataset& Dest, int RecordCount)
{
    if (&Dest == this)
        return 0;
    CheckBrowseMode();
    UpdateCursorPos();
    Dest.DisableControls();
    DisableControls();
    int count = 0;
    // Shared by both ways out. Dest may still be closed here, when opening it was what failed.
    auto finish = [&] {
        if (Dest.Active())
            Dest.First();
        Dest.EnableControls();
        EnableControls();
    };
    try {
        if (Dest.Active())
            Dest.CheckBrowseMode();
        else
            Dest.Open();
        if (RecordCount <= 0) {
            First();
            RecordCount = std::numeric_limits<int>::max();
        }
        while (!Eof()) {
            Dest.Append();
            CopyRecord(*this, Dest, true);
            Dest.Post();
            if (++count >= RecordCount)
                break;
            Next();
        }
    } catch (...) {
        Dest.Cancel();
        finish();
        throw;
    }
    finish();
    return count;
}

void TDBIMemoryData::SortOnFields(const std::string& FieldNames, bool, bool)
{
    IndexFieldNames(FieldNames);
}

void CopyRecord(dataset& Source, dataset& Dest, bool ByName)
{
    const TDataSetState state = Dest.State();
    if (state != dsEdit && state != dsInsert && state != dsSetKey)
        throw error("Dataset not in edit or insert mode");
    if (ByName) {
        for (int i = 0; i < Source.FieldCount(); ++i) {
            field& from = Source.Fields(i);
            if (field* to = Dest.FindField(from.FieldName()))
                to->Value(from.Value());
        }
        return;
    }
    // Only as many places as the shorter list has are paired: with 5 and 3 definitions, the first
    // three. A definition without a field is skipped and does not shift the later pairs.
    const int n = std::min(Source.FieldDefs().Count(), Dest.FieldDefs().Count());
    for (int i = 0; i < n; ++i) {
        field* from = Source.FindField(Source.FieldDefs()[i].Name);
        field* to = Dest.FindField(Dest.FieldDefs()[i].Name);
        if (from && to)
            to->Value(from->Value());
    }
}
