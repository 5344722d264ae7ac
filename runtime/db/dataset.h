#pragma once
// Data sets held in memory: the rows of an opened query or of a memory table, with fields read
// and written through the platform's typed accessors, a cursor, Locate, a filter and a sort
// order over the loaded rows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/currency.h"
#include "runtime/datetime.h"

namespace runtime::db {

// The platform's field types, in the platform's order (code depends on "this type and all after it").
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
    ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Options of an index added at run time.
enum TIndexOption : unsigned { ixDescending = 1, ixCaseInsensitive = 2 };
using TIndexOptions = unsigned;

// How a field's text sits in its column, in the platform's order.
enum TFieldAlignment { faLeftJustify, faRightJustify, faCenter };

// A record's place, kept across sorting, filtering and other records' changes. Empty: none.
struct TBookmark {
    std::uint64_t id = 0;
    bool empty() const { return id == 0; }
    friend bool operator==(const TBookmark&, const TBookmark&) = default;
};

// How values of a type are kept and converted.
enum class value_kind { text, integer, floating, decimal, boolean, date, time, date_time, binary };
value_kind kind_of(TFieldType type);

// One value with its type. The text is the canonical form that also goes to the server:
// integers and decimals in plain decimal with ".", floats in their shortest exact form,
// booleans "t"/"f", dates "yyyy-mm-dd", times "hh:mm:ss[.zzz]", date-times both joined by a
// blank, binary values as their raw bytes, texts as UTF-8. No text means null.
struct value {
    TFieldType type = ftUnknown;
    std::optional<std::string> text;

    value() = default;
    value(TFieldType t, std::optional<std::string> s) : type(t), text(std::move(s)) {}
    value(int v);
    value(std::int64_t v);
    value(double v);
    value(Currency v);
    value(std::string v);
    value(const char* v);
    value(std::string_view v);
    static value boolean(bool v);
    static value date_time(TDateTime v, TFieldType type = ftDateTime);

    bool IsNull() const { return !text.has_value(); }
    // Reads as the platform's accessors do; null reads as "", 0, false or 0 (no date).
    std::string AsString() const;
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The same value converted into the canonical form of another type; throws when it does not fit.
    value converted_to(TFieldType target) const;
};

class dataset;

struct field_def {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;       // characters of a text; decimals of a decimal
    int Precision = 0;  // all digits of a decimal
    bool Required = false;
    bool InternalCalcField = false;  // worked out by the data set itself, never stored
};

class field_defs {
public:
    field_def& Add(std::string name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return static_cast<int>(m_items.size()); }
    field_def& operator[](int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const field_def& operator[](int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const;  // -1 when absent; case ignored
    void Delete(int i);
    void Clear() { m_items.clear(); }

private:
    std::vector<field_def> m_items;
};

class field {
public:
    const std::string& FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    int Precision() const { return m_def.Precision; }
    int Index() const { return m_index; }
    dataset& DataSet() const { return *m_dataset; }

    // How the field is shown. The label is the field name until one is given; the width is in
    // characters, by the type until one is given.
    const std::string& DisplayLabel() const { return m_label ? *m_label : m_def.Name; }
    void DisplayLabel(std::string label) { m_label = std::move(label); }
    int DisplayWidth() const;
    void DisplayWidth(int width) { m_width = width; }
    bool Visible() const { return m_visible; }
    void Visible(bool on) { m_visible = on; }
    TFieldAlignment Alignment() const;
    void Alignment(TFieldAlignment a) { m_alignment = a; }
    // The column the field comes from, for conditions written against the table; may be empty.
    const std::string& Origin() const { return m_origin; }
    void Origin(std::string origin) { m_origin = std::move(origin); }
    // The text shown for the value under the process-wide regional settings: empty for null,
    // currency with its symbol, binary values as their kind in brackets.
    std::string DisplayText() const;

    bool IsNull() const;
    std::string AsString() const;
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    value Value() const;

    // Writes: only while the data set is being edited or appended to.
    void AsString(std::string_view v);
    void AsInteger(int v);
    void AsLargeInt(std::int64_t v);
    void AsFloat(double v);
    void AsCurrency(Currency v);
    void AsDateTime(TDateTime v);
    void AsBoolean(bool v);
    void Value(const value& v);
    void Assign(const field& source) { Value(source.Value()); }
    void Clear();

private:
    friend class dataset;
    field(dataset& ds, int index, field_def def) : m_dataset(&ds), m_index(index), m_def(std::move(def)) {}
    const std::optional<std::string>& cell() const;
    void set(std::optional<std::string> text);

    dataset* m_dataset;
    int m_index;
    field_def m_def;
    std::optional<std::string> m_label;
    std::optional<int> m_width;
    std::optional<TFieldAlignment> m_alignment;
    bool m_visible = true;
    std::string m_origin;
};

class filter_expression;

class dataset {
public:
    dataset();
    virtual ~dataset();
    dataset(const dataset&) = delete;
    dataset& operator=(const dataset&) = delete;

    virtual void Open() = 0;
    virtual void Close();
    bool Active() const { return m_state != dsInactive; }
    TDataSetState State() const { return m_state; }

    // Cursor over the visible rows (after the filter, in the order of IndexFieldNames).
    // Bof and Eof are set as the platform sets them: First sets Bof, Last sets Eof, and moving
    // past an end sets that end's flag; any other move or change of the current record (Locate,
    // RecNo, Post, Delete, a bookmark) clears both, and both are set while there is no record.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const;  // 1-based; 0 when there is no current row
    void RecNo(int n);

    // The current record's bookmark (empty when there is none); GotoBookmark raises when that
    // record is gone or hidden. CompareBookmarks orders by place in the visible rows, an empty
    // bookmark first.
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    bool BookmarkValid(const TBookmark& b) const;
    void GotoBookmark(const TBookmark& b);
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    void FreeBookmark(TBookmark&) {}

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    field& Fields(int i);
    field& FieldByName(std::string_view name);   // case ignored; throws when absent
    field* FindField(std::string_view name);
    field_defs& FieldDefs() { return m_defs; }
    const field_defs& FieldDefs() const { return m_defs; }

    // First visible row whose fields (names separated by ";") equal the values; moves there and
    // returns true, or leaves the cursor where it was and returns false.
    bool Locate(std::string_view key_fields, const std::vector<value>& key_values,
                TLocateOptions options = 0);
    bool Locate(std::string_view key_field, const value& key_value, TLocateOptions options = 0)
    {
        return Locate(key_field, std::vector<value>{key_value}, options);
    }

    // A filter over the loaded rows: comparisons (=, <>, <, <=, >, >=, LIKE, IS [NOT] NULL) of
    // fields with numbers and quoted texts, joined by AND / OR / NOT and parentheses.
    const std::string& Filter() const { return m_filter_text; }
    void Filter(std::string expression);
    bool Filtered() const { return m_filtered; }
    void Filtered(bool on);

    // Sort order of the visible rows: field names separated by ";", a name followed by ":D"
    // sorts descending. Empty: the order in which the rows were loaded or appended.
    const std::string& IndexFieldNames() const { return m_index_fields; }
    void IndexFieldNames(std::string names);

    // Named indexes added at run time; the current one (IndexName) gives the order instead of
    // IndexFieldNames, and setting either clears the other. An empty name: no index.
    void AddIndex(std::string name, std::string fields, TIndexOptions options = 0);
    bool HasIndex(std::string_view name) const;
    void DeleteIndex(std::string_view name);
    const std::string& IndexName() const { return m_index_name; }
    void IndexName(std::string name);

    // Bound controls repaint only while this count is 0.
    void DisableControls() { ++m_controls_disabled; }
    void EnableControls() { if (m_controls_disabled > 0) --m_controls_disabled; }
    bool ControlsDisabled() const { return m_controls_disabled > 0; }

    virtual bool CanModify() const { return false; }
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();  // posts a pending edit or append
    void UpdateCursorPos() {}

protected:
    using row = std::vector<std::optional<std::string>>;
    // For the kinds of data set: replace structure and rows, then show them.
    void set_structure(const field_defs& defs);
    void set_rows(std::vector<row> rows);
    std::vector<row>& rows() { return m_rows; }
    void activate();
    void deactivate();
    void check_active() const;

private:
    friend class field;
    friend class filter_expression;
    const std::optional<std::string>& cell(int index) const;
    void rebuild_view(std::optional<std::size_t> keep_row);
    void resync();
    std::optional<std::size_t> view_position(const TBookmark& b) const;
    void reorder(std::string fields, std::string name);
    void change_filter(std::string text, bool on);
    bool row_visible(const row& r) const;

    TDataSetState m_state = dsInactive;
    field_defs m_defs;
    std::vector<std::unique_ptr<field>> m_fields;
    std::vector<row> m_rows;
    std::vector<std::uint64_t> m_ids;  // one per row, for bookmarks
    std::uint64_t m_next_id = 1;
    std::vector<std::size_t> m_view;  // indexes into m_rows, visible and sorted
    std::size_t m_pos = 0;            // position in m_view
    bool m_eof = true;
    bool m_bof = true;
    row m_buffer;                     // the row being edited or appended
    std::optional<std::size_t> m_editing_row;
    std::string m_filter_text;
    bool m_filtered = false;
    std::unique_ptr<filter_expression> m_filter;
    std::string m_index_fields;
    struct index_def {
        std::string name, fields;
        TIndexOptions options;
    };
    std::vector<index_def> m_indexes;
    std::string m_index_name;
    int m_controls_disabled = 0;
};

// An in-memory table whose fields are defined at run time (FieldDefs, then CreateDataSet).
// Closing it discards its rows; its field definitions stay.
class mem_table : public dataset {
public:
    mem_table() = default;
    void CreateDataSet();
    void Open() override;
    void Close() override;
    void EmptyTable();
    bool CanModify() const override { return true; }
    // Structure changes while closed: drop the fields, or make them from FieldDefs.
    void ClearFields();
    void CreateFields();
};

}  // namespace runtime::db
