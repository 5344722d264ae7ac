#pragma once
// TDBIMemoryData: the kit's in-memory table, which takes another data set's structure and
// records and gives its records back; and the copy of one record's values into another's.
#include <string>

#include "runtime/db/dataset.h"

enum TDBIMemoryLoadMode { lmCopy, lmAppend };

class TDBIMemoryData : public runtime::db::mem_table {
public:
    TDBIMemoryData() = default;

    // Leaves a closed table alone.
    void EmptyTable() { mem_table::EmptyTable(); }
    // The table must be closed. Its fields go; with a source, the source's field definitions
    // are taken without the types the table does not hold and without calculated ones.
    void CopyStructure(runtime::db::dataset* Source);
    // Appends up to RecordCount records (all from the first when 0 or less, otherwise from the
    // source's current record); gives the number loaded. The source's open state is kept.
    int LoadFromDataSet(runtime::db::dataset& Source, int RecordCount, TDBIMemoryLoadMode Mode);
    // The same into Dest, which is opened when closed and ends on its first record.
    int SaveToDataSet(runtime::db::dataset& Dest, int RecordCount);
    // The order becomes the fields; the table has one order only, ascending.
    void SortOnFields(const std::string& FieldNames, bool CaseInsensitive = false, bool Descending = false);
};

// Whether a field of this type survives CopyStructure.
bool MemoryDataKeepsType(runtime::db::TFieldType type);

// Dest must be editing or appending. By name: every field of Source sets Dest's field of that
// name, when Dest has one. By position: the fields defined at the same place in both.
void CopyRecord(runtime::db::dataset& Source, runtime::db::dataset& Dest, bool ByName);
