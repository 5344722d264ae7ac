/*
 * Keeps table rows in memory as optional text, one entry per cell, and gives typed reading,
 * editing, sorting, filtering and searching over them. A value pairs such a text with a type and
 * converts it; a field reads and writes one column of the current row through value. A dataset
 * stores rows in m_rows with their ids alongside in m_ids, while m_view lists the indexes of the
 * visible rows in sort order and m_pos points into m_view. Edits collect in m_buffer until Post
 * stores them and rebuilds the view. The structure and rows must be set before activate, which is
 * the order mem_table follows.
 */
#include "runtime/db/dataset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/db/error.h"
#include "runtime/db/filter.h"
#include "runtime/db/values.h"
#include "runtime/format.h"

namespace runtime::db {

using namespace detail;

// The kind tells what form the text of a cell has, so types of one kind can exchange text
// unchanged. Types not listed, such as strings and ftGuid, count as text.
value_kind kind_of(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte:
        return value_kind::integer;
    case ftFloat: case ftSingle: case ftExtended:
        return value_kind::floating;
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return value_kind::decimal;
    case ftBoolean:
        return value_kind::boolean;
    case ftDate:
        return value_kind::date;
    case ftTime:
        return value_kind::time;
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset:
        return value_kind::date_time;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary:
    case ftOraBlob: case ftParadoxOle: case ftDBaseOle: case ftStream:
        return value_kind::binary;
    default:
        return value_kind::text;
    }
}

// ---- value ---------------------------------------------------------------------------------

value::value(int v) : type(ftInteger), text(std::to_string(v)) {}
value::value(std::int64_t v) : type(ftLargeint), text(std::to_string(v)) {}
value::value(double v) : type(ftFloat), text(format_float(v)) {}
value::value(Currency v) : type(ftCurrency), text(format_currency(v)) {}
value::value(std::string v) : type(ftString), text(std::move(v)) {}
value::value(const char* v) : type(ftString), text(std::string(v)) {}
value::value(std::string_view v) : type(ftString), text(std::string(v)) {}
// Booleans are held as "t" or "f"; the conversions below compare with exactly "t", so other text
// under a boolean type reads as false.
value value::boolean(bool v) { return value(ftBoolean, std::string(v ? "t" : "f")); }

// Only date and time types keep the type passed in; for others the result is typed ftDateTime, and
// converted_to puts the wanted type back.
value value::date_time(TDateTime v, TFieldType t)
{
    switch (kind_of(t)) {
    case value_kind::date: return value(t, format_date(v));
    case value_kind::time: return value(t, format_time(v));
    default: return value(ftDateTime, format_date_time(v));
    }
}

namespace {

// Being noreturn, a call can end a switch branch in the conversions below without a break or a
// return.
[[noreturn]] void not_convertible(const std::string& text, const char* what)
{
    throw error("'" + text + "' is not a valid " + what);
}

}  // namespace

// Null gives an empty string. Floating and date kinds are parsed and formatted again, so stored
// text that does not parse throws here, while integers, text and binary come back as stored.
std::string value::AsString() const
{
    if (!text) return {};
    switch (kind_of(type)) {
    case value_kind::floating:
        return FloatToStr(AsFloat());
    case value_kind::decimal: {
        // shown with every decimal it has, not cut to four as an amount would be
        std::string s = display_number(*text);
        for (char& c : s)
            if (c == ',') c = FormatSettings.DecimalSeparator;
        return s;
    }
    case value_kind::boolean:
        return *text == "t" ? "True" : "False";
    case value_kind::date:
        return DateToStr(AsDateTime());
    case value_kind::time:
        return TimeToStr(AsDateTime());
    case value_kind::date_time:
        return DateTimeToStr(AsDateTime());
    default:
        return *text;
    }
}

// Null reads as 0, so a caller that must tell it from a stored zero has to test IsNull. Dates,
// times and binary values throw.
std::int64_t value::AsLargeInt() const
{
    if (!text) return 0;
    switch (kind_of(type)) {
    case value_kind::integer:
    case value_kind::text: {
        if (auto v = parse_int(*text)) return *v;
        not_convertible(*text, "integer value");
    }
    case value_kind::floating:
    case value_kind::decimal: {
        double d = AsFloat();
        // The limit lies just under 2^63, about 9.22e18, so the cast below cannot overflow;
        // infinities and NaN are turned away too.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) not_convertible(*text, "integer value");
        // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        return static_cast<std::int64_t>(std::nearbyint(d));  // half to even, as the platform rounds
    }
    case value_kind::boolean:
        return *text == "t" ? 1 : 0;
    default:
        not_convertible(*text, "integer value");
    }
}

int value::AsInteger() const
{
    // Reading 64 bits first lets an oversized number be refused instead of wrapped: 3000000000
    // throws.
    std::int64_t v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        not_convertible(*text, "32-bit integer value");
    return static_cast<int>(v);
}

double value::AsFloat() const
{
    if (!text) return 0;
    switch (kind_of(type)) {
    case value_kind::boolean:
        return *text == "t" ? 1 : 0;
    case value_kind::date:
    case value_kind::time:
    case value_kind::date_time:
        return AsDateTime();
    case value_kind::binary:
        not_convertible(*text, "floating point value");
    default:
        if (auto v = parse_float(*text)) return *v;
        not_convertible(*text, "floating point value");
    }
}

Currency value::AsCurrency() const
{
    if (!text) return {};
    switch (kind_of(type)) {
    case value_kind::integer:
    case value_kind::floating:
    case value_kind::decimal:
    case value_kind::text:
        if (auto v = parse_currency(*text)) return *v;
        not_convertible(*text, "currency value");
    case value_kind::boolean:
        // Raw units are ten-thousandths, so 10000 stands for an amount of 1.
        return Currency::from_raw(*text == "t" ? 10000 : 0);
    default:
        not_convertible(*text, "currency value");
    }
}

// A number is taken directly as a TDateTime, whose whole part counts days and whose fraction is
// the time of day. Text goes through parse_date_time, and null gives 0.
TDateTime value::AsDateTime() const
{
    if (!text) return 0;
    switch (kind_of(type)) {
    case value_kind::integer:
    case value_kind::floating:
    case value_kind::decimal:
        return AsFloat();
    case value_kind::boolean:
    case value_kind::binary:
        not_convertible(*text, "date and time");
    default:
        if (auto v = parse_date_time(*text)) return *v;
        not_convertible(*text, "date and time");
    }
}

bool value::AsBoolean() const
{
    if (!text) return false;
    switch (kind_of(type)) {
    case value_kind::boolean:
        return *text == "t";
    case value_kind::integer:
    case value_kind::floating:
    case value_kind::decimal:
        return AsFloat() != 0;
    case value_kind::text:
        if (text->empty()) return false;
        // Only the first letter counts: "Yes" and "yellow" are both true. Text starting with
        // anything else, "1" included, goes on to the throw below.
        switch ((*text)[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        }
        [[fallthrough]];
    default:
        not_convertible(*text, "boolean value");
    }
}

// Every typed write to a field passes through here. Null stays null under the new type. Most
// conversions go through the As methods, so their errors surface here as exceptions.
value value::converted_to(TFieldType target) const
{
    if (!text) return value(target, std::nullopt);
    value_kind from = kind_of(type), to = kind_of(target);
    // One kind has one text form, so ftFloat to ftSingle, for example, needs no parsing and the
    // text is copied as it stands.
    if (from == to) return value(target, text);
    switch (to) {
    case value_kind::text:
    case value_kind::binary:
        return value(target, AsString());
    case value_kind::integer:
        // Blank text counts as no value: writing "  " to an integer field makes it null instead of
        // throwing. The other non-text targets, binary aside, treat blank text the same way.
        if (from == value_kind::text && trim_right_blanks(*text).empty()) return value(target, std::nullopt);
        return value(target, std::to_string(AsLargeInt()));
    case value_kind::floating:
        if (from == value_kind::text && trim_right_blanks(*text).empty()) return value(target, std::nullopt);
        if (from == value_kind::decimal || from == value_kind::integer) {
            return value(target, format_float(AsFloat()));
        }
        return value(target, format_float(AsFloat()));
    case value_kind::decimal:
        if (from == value_kind::text && trim_right_blanks(*text).empty()) return value(target, std::nullopt);
        if (from == value_kind::floating || from == value_kind::integer) {
            // already exact decimal text
            if (parse_currency(*text) || from == value_kind::integer) return value(target, *text);
        }
        return value(target, format_currency(AsCurrency()));
    case value_kind::boolean: {
        if (from == value_kind::text) {
            // Here the whole word must match, unlike in AsBoolean: "1" and "yes" are accepted,
            // "yellow" throws.
            std::string t = lower_ascii(trim_right_blanks(*text));
            if (t.empty()) return value(target, std::nullopt);
            if (t == "true" || t == "t" || t == "y" || t == "yes" || t == "1") return boolean(true);
            if (t == "false" || t == "f" || t == "n" || t == "no" || t == "0") return boolean(false);
            not_convertible(*text, "boolean value");
        }
        value b = boolean(AsBoolean());
        b.type = target;
        return b;
    }
    case value_kind::date:
    case value_kind::time:
    case value_kind::date_time: {
        if (from == value_kind::text && trim_right_blanks(*text).empty()) return value(target, std::nullopt);
        value v = date_time(AsDateTime(), target);
        // date_time may have answered with ftDateTime for a target such as ftTimeStamp, so the
        // requested type is restored.
        v.type = target;
        return v;
    }
    }
    return value(target, text);
}

// ---- field_defs ----------------------------------------------------------------------------

field_def& field_defs::Add(std::string name, TFieldType type, int size, bool required)
{
    field_def d;
    d.Name = std::move(name);
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    m_items.push_back(std::move(d));
    return m_items.back();
}

// Names match without regard to case; the first match wins, and -1 means there is none.
int field_defs::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (iequals(m_items[i].Name, name)) return static_cast<int>(i);
    return -1;
}

// The index must lie within the list, as it is not checked here.
void field_defs::Delete(int i) { m_items.erase(m_items.begin() + i); }

// ---- field ---------------------------------------------------------------------------------

const std::optional<std::string>& field::cell() const { return m_dataset->cell(m_index); }

bool field::IsNull() const { return !cell().has_value(); }
// Built anew at each read from the cell of the current row, so the result follows the cursor, and
// during an edit it shows the pending text.
value field::Value() const { return value(m_def.DataType, cell()); }
std::string field::AsString() const { return Value().AsString(); }
int field::AsInteger() const { return Value().AsInteger(); }
std::int64_t field::AsLargeInt() const { return Value().AsLargeInt(); }
double field::AsFloat() const { return Value().AsFloat(); }
Currency field::AsCurrency() const { return Value().AsCurrency(); }
TDateTime field::AsDateTime() const { return Value().AsDateTime(); }
bool field::AsBoolean() const { return Value().AsBoolean(); }

// Writes reach only m_buffer; the stored row stays as it was until Post, which is what lets Cancel
// drop the changes. The text must already be in the form of the field's type, as Value below makes
// sure.
void field::set(std::optional<std::string> text)
{
    dataset& ds = *m_dataset;
    if (ds.m_state != dsEdit && ds.m_state != dsInsert && ds.m_state != dsSetKey)
        throw error("Dataset not in edit or insert mode");
    ds.m_buffer.at(static_cast<std::size_t>(m_index)) = std::move(text);
}

// Conversion runs before set, so a value that does not fit throws and leaves the buffer as it was.
void field::Value(const value& v) { set(v.converted_to(m_def.DataType).text); }

int field::DisplayWidth() const
{
    // A width set for the field wins over the defaults by type below.
    if (m_width) return *m_width;
    switch (m_def.DataType) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        return m_def.Size > 0 ? m_def.Size : 20;
    case ftSmallint: case ftShortint: return 6;
    case ftWord: case ftByte: return 5;
    case ftInteger: case ftAutoInc: case ftLongWord: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftFloat: case ftCurrency: case ftSingle: case ftExtended: return 16;
    // A precision of 10 gives a width of 12.
    case ftBCD: case ftFMTBcd: return m_def.Precision > 0 ? m_def.Precision + 2 : 16;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset: return 19;
    case ftGuid: return 38;
    default: return 10;
    }
}

TFieldAlignment field::Alignment() const
{
    if (m_alignment) return *m_alignment;
    switch (kind_of(m_def.DataType)) {
    case value_kind::integer: case value_kind::floating: case value_kind::decimal:
        return faRightJustify;
    default:
        return faLeftJustify;
    }
}

namespace {

const char* binary_type_name(TFieldType t)
{
    switch (t) {
    case ftBytes: return "Bytes";
    case ftVarBytes: return "VarBytes";
    case ftGraphic: return "Graphic";
    case ftTypedBinary: return "TypedBinary";
    case ftOraBlob: return "OraBlob";
    case ftParadoxOle: return "ParadoxOle";
    case ftDBaseOle: return "DBaseOle";
    case ftStream: return "Stream";
    default: return "Blob";
    }
}

}  // namespace

std::string field::DisplayText() const
{
    const value v = Value();
    if (kind_of(m_def.DataType) == value_kind::binary) {
        // A binary value has no text to show: its kind stands for it, in capitals when it holds one.
        std::string name = binary_type_name(m_def.DataType);
        // A null ftBlob shows as "(Blob)", one with content as "(BLOB)". Subtracting 32 turns an
        // ASCII small letter into its capital.
        if (!v.IsNull())
            for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return "(" + name + ")";
    }
    if (v.IsNull()) return {};
    // Only ftCurrency is shown as money with the configured decimals; ftBCD and ftFMTBcd, though
    // of the same kind, show their full text through AsString.
    if (m_def.DataType == ftCurrency)
        return CurrToStrF(v.AsCurrency(), TFloatFormat::ffCurrency, FormatSettings.CurrencyDecimals);
    return v.AsString();
}
// These typed setters all wrap their argument in a value and let Value convert it, so writing "12"
// to an integer field stores 12.
void field::AsString(std::string_view v) { Value(value(v)); }
void field::AsInteger(int v) { Value(value(v)); }
void field::AsLargeInt(std::int64_t v) { Value(value(v)); }
void field::AsFloat(double v) { Value(value(v)); }
void field::AsCurrency(Currency v) { Value(value(v)); }
void field::AsDateTime(TDateTime v) { Value(value::date_time(v)); }
void field::AsBoolean(bool v) { Value(value::boolean(v)); }
void field::Clear() { set(std::nullopt); }

// ---- dataset -------------------------------------------------------------------------------

dataset::dataset() = default;
// Defined here because deleting the filter through its unique_ptr needs the complete
// filter_expression type.
dataset::~dataset() = default;

void dataset::Close() { deactivate(); }

void dataset::check_active() const
{
    if (m_state == dsInactive) throw error("Cannot perform this operation on a closed dataset");
}

// Field objects are made anew, so pointers and references obtained earlier from Fields or
// FindField dangle after this. Field i reads cell i of every row, so rows must follow the order of
// the definitions.
void dataset::set_structure(const field_defs& defs)
{
    m_defs = defs;
    m_fields.clear();
    for (int i = 0; i < defs.Count(); ++i)
        m_fields.push_back(std::unique_ptr<field>(new field(*this, i, defs[i])));
}

// The view still holds indexes into the old rows afterwards, so activate has to follow before
// anything reads them. Clearing the ids makes activate number the new rows.
void dataset::set_rows(std::vector<row> rows)
{
    m_rows = std::move(rows);
    m_ids.clear();
}

void dataset::activate()
{
    // Rows put in place by a kind of data set get their bookmarks here.
    if (m_ids.size() != m_rows.size()) {
        m_ids.clear();
        // The counter is not reset on closing, so a bookmark from an earlier opening matches none
        // of the new rows.
        for (std::size_t i = 0; i < m_rows.size(); ++i) m_ids.push_back(m_next_id++);
    }
    m_state = dsBrowse;
    m_filter.reset();
    try {
        if (m_filtered && !m_filter_text.empty())
            m_filter = std::make_unique<filter_expression>(m_filter_text, *this);
        rebuild_view(std::nullopt);
    } catch (...) {
        // a filter or sort order that does not fit the new rows leaves the data set closed
        deactivate();
        throw;
    }
}

// Drops rows, view and pending edit but keeps the fields, filter text and sort settings, so the
// next activate applies them again. Both end flags become true, so a loop that runs until the end
// does not start.
void dataset::deactivate()
{
    m_state = dsInactive;
    m_rows.clear();
    m_ids.clear();
    m_view.clear();
    m_buffer.clear();
    m_editing_row.reset();
    m_filter.reset();
    m_pos = 0;
    m_eof = m_bof = true;
}

// During an edit the buffer stands in for the current row. A closed or empty data set reads as
// null instead of throwing; that null is static because a reference is returned. The reference
// holds only until the row or the buffer changes.
const std::optional<std::string>& dataset::cell(int index) const
{
    static const std::optional<std::string> null;
    auto i = static_cast<std::size_t>(index);
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsSetKey) return m_buffer.at(i);
    if (m_state == dsInactive || m_view.empty()) return null;
    return m_rows[m_view[m_pos]].at(i);
}

bool dataset::row_visible(const row& r) const { return !m_filter || m_filter->matches(r); }

// Picks the visible rows, sorts them and then places the cursor. Only indexes are sorted; the rows
// in m_rows never move. keep_row is an index into m_rows, not a view position. An unknown sort
// field throws with the view unfinished, so callers that change the filter or order catch that,
// restore the old settings and build again.
void dataset::rebuild_view(std::optional<std::size_t> keep_row)
{
    m_view.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (row_visible(m_rows[i])) m_view.push_back(i);

    // reorder leaves at most one of the two set, a field list or an index name; the fields of a
    // named index replace the list.
    std::string_view rest = m_index_fields;
    TIndexOptions all_options = 0;
    if (!m_index_name.empty()) {
        for (const auto& ix : m_indexes)
            if (iequals(ix.name, m_index_name)) {
                rest = ix.fields;
                all_options = ix.options;
            }
    }
    struct key { int index; bool descending; bool case_insensitive; };
    std::vector<key> keys;
    // For "Name:DN; City" the rows sort by Name, descending and ignoring case, then by City
    // ascending. A suffix can only add to the options of the index, not switch them off.
    while (!rest.empty()) {
        auto sep = rest.find(';');
        std::string_view name = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
        bool desc = all_options & ixDescending, ci = all_options & ixCaseInsensitive;
        if (auto colon = name.find(':'); colon != std::string_view::npos) {
            std::string_view opts = name.substr(colon + 1);
            desc = desc || opts.find_first_of("Dd") != std::string_view::npos;
            ci = ci || opts.find_first_of("Nn") != std::string_view::npos;
            name = name.substr(0, colon);
        }
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Empty parts are skipped, so "A;;B" sorts by A and then B; rest has already moved on, so
        // the loop still ends.
        if (name.empty()) continue;
        keys.push_back({FieldByName(name).Index(), desc, ci});
    }
    if (!keys.empty()) {
        std::stable_sort(m_view.begin(), m_view.end(), [&](std::size_t a, std::size_t b) {
            for (const key& k : keys) {
                TFieldType t = m_fields[static_cast<std::size_t>(k.index)]->DataType();
                int c = compare_values(value(t, m_rows[a][static_cast<std::size_t>(k.index)]),
                                       value(t, m_rows[b][static_cast<std::size_t>(k.index)]),
                                       k.case_insensitive);
                // The first key that differs decides; a descending key turns the comparison round.
                if (c != 0) return k.descending ? c > 0 : c < 0;
            }
            // Rows equal on all keys must compare as not less, as the sort requires; being stable,
            // it then leaves them in the order they are stored.
            return false;
        });
    }

    m_pos = 0;
    if (keep_row) {
        auto it = std::find(m_view.begin(), m_view.end(), *keep_row);
        // When the kept row is hidden by the filter, the cursor stays on the first visible row.
        if (it != m_view.end()) m_pos = static_cast<std::size_t>(it - m_view.begin());
    }
    m_bof = m_pos == 0;
    m_eof = m_view.empty();
}

void dataset::First()
{
    check_active();
    // A pending edit is posted first, which may rebuild the view and move the cursor; the position
    // is therefore set afterwards. The other moves rely on the same order.
    CheckBrowseMode();
    m_pos = 0;
    m_bof = true;
    m_eof = m_view.empty();
}

void dataset::Last()
{
    check_active();
    CheckBrowseMode();
    m_pos = m_view.empty() ? 0 : m_view.size() - 1;
    // The end flag is set while the cursor rests on the last row, so its fields stay readable but
    // Next does nothing.
    m_eof = true;
    m_bof = m_view.empty();
}

void dataset::Next()
{
    check_active();
    CheckBrowseMode();
    if (m_eof) return;
    m_bof = false;
    // Stepping past the last row sets the flag without moving. With three rows the first two calls
    // reach positions 1 and 2, and the third only sets m_eof, so a loop that tests it before each
    // step visits every row once.
    if (m_view.empty() || m_pos + 1 >= m_view.size()) {
        m_eof = true;
        return;
    }
    ++m_pos;
}

void dataset::Prior()
{
    check_active();
    CheckBrowseMode();
    if (m_bof) return;
    // After Last, clearing the flag here lets Prior step back to the row before and Next work
    // again.
    m_eof = false;
    if (m_view.empty() || m_pos == 0) {
        m_bof = true;
        return;
    }
    --m_pos;
}

// After a jump neither end flag is set while rows exist, even on the first or last row; only
// First, Last or a step beyond an end sets them.
void dataset::resync() { m_bof = m_eof = m_view.empty(); }

// Searches only the view, so a row hidden by the filter counts as not found even though it is
// still stored.
std::optional<std::size_t> dataset::view_position(const TBookmark& b) const
{
    if (b.empty() || m_state == dsInactive) return std::nullopt;
    for (std::size_t p = 0; p < m_view.size(); ++p)
        if (m_ids[m_view[p]] == b.id) return p;
    return std::nullopt;
}

TBookmark dataset::GetBookmark() const
{
    // A row being inserted has no id until Post, so it has no bookmark yet.
    if (m_state == dsInactive || m_view.empty() || m_state == dsInsert) return {};
    return {m_ids[m_view[m_pos]]};
}

bool dataset::BookmarkValid(const TBookmark& b) const { return view_position(b).has_value(); }

void dataset::GotoBookmark(const TBookmark& b)
{
    check_active();
    CheckBrowseMode();
    // Looked up only after the pending edit is posted, since that can re-sort or hide rows.
    auto p = view_position(b);
    if (!p) throw error("Record not found");
    m_pos = *p;
    resync();
}

int dataset::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (a == b) return 0;
    if (a.empty()) return -1;
    if (b.empty()) return 1;
    auto pa = view_position(a), pb = view_position(b);
    if (pa && pb) return *pa < *pb ? -1 : 1;
    // When either row is not in the view there is no position to compare, so the ids decide, which
    // grow in the order they were given out.
    return a.id < b.id ? -1 : 1;
}

// Counts visible rows only; a row being inserted is not included before Post.
int dataset::RecordCount() const { return m_state == dsInactive ? 0 : static_cast<int>(m_view.size()); }

int dataset::RecNo() const
{
    if (m_state == dsInactive || m_view.empty()) return 0;
    return static_cast<int>(m_pos) + 1;
}

void dataset::RecNo(int n)
{
    check_active();
    CheckBrowseMode();
    // A number outside 1 to the visible row count leaves the cursor alone, though a pending edit
    // has already been posted.
    if (n < 1 || static_cast<std::size_t>(n) > m_view.size()) return;
    m_pos = static_cast<std::size_t>(n - 1);
    resync();
}

field& dataset::Fields(int i)
{
    if (i < 0 || i >= FieldCount()) throw error("List index out of bounds (" + std::to_string(i) + ")");
    return *m_fields[static_cast<std::size_t>(i)];
}

field* dataset::FindField(std::string_view name)
{
    for (auto& f : m_fields)
        if (iequals(f->FieldName(), name)) return f.get();
    return nullptr;
}

field& dataset::FieldByName(std::string_view name)
{
    if (field* f = FindField(name)) return *f;
    throw error("Field '" + std::string(name) + "' not found");
}

// Scans the view from its first row and stops at the first match. Without a match the cursor does
// not move, but a pending edit is posted either way.
bool dataset::Locate(std::string_view key_fields, const std::vector<value>& key_values,
                     TLocateOptions options)
{
    check_active();
    CheckBrowseMode();
    std::vector<field*> fs;
    std::string_view rest = key_fields;
    while (true) {
        auto sep = rest.find(';');
        std::string_view name = rest.substr(0, sep);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Unlike in a sort list, an empty part is not skipped here but looked up as a name.
        fs.push_back(&FieldByName(name));
        if (sep == std::string_view::npos) break;
        rest = rest.substr(sep + 1);
    }
    if (fs.size() != key_values.size())
        throw error("Locate needs one value for each of the fields " + std::string(key_fields));

    bool ci = options & loCaseInsensitive, partial = options & loPartialKey;
    for (std::size_t p = 0; p < m_view.size(); ++p) {
        const row& r = m_rows[m_view[p]];
        bool all = true;
        for (std::size_t k = 0; k < fs.size() && all; ++k) {
            value cellv(fs[k]->DataType(), r[static_cast<std::size_t>(fs[k]->Index())]);
            const value& want = key_values[k];
            // Null matches only null; it is settled here so that the comparisons below always have
            // two texts.
            if (want.IsNull() || cellv.IsNull()) {
                all = want.IsNull() && cellv.IsNull();
                continue;
            }
            // The two options affect text fields only; other kinds are compared as typed values.
            bool textual = kind_of(fs[k]->DataType()) == value_kind::text;
            if (textual && (partial || ci)) {
                std::string have = *cellv.text, key = want.AsString();
                if (ci) {
                    have = lower_ascii(have);
                    key = lower_ascii(key);
                }
                // The key must be a prefix of the cell: "Smi" finds "Smith", but "Smith" does not
                // find "Smi". An empty key matches any text that is not null.
                all = partial ? have.compare(0, key.size(), key) == 0 : have == key;
            } else {
                try {
                    all = compare_values(cellv, want, false) == 0;
                } catch (const error&) {
                    all = false;  // a key that cannot be that field's value matches no row
                }
            }
        }
        if (all) {
            m_pos = p;
            resync();
            return true;
        }
    }
    return false;
}

void dataset::change_filter(std::string text, bool on)
{
    if (text == m_filter_text && on == m_filtered) return;
    // While closed there are no rows to judge, so the settings are only stored and activate
    // compiles them.
    if (!Active()) {
        m_filter_text = std::move(text);
        m_filtered = on;
        return;
    }
    CheckBrowseMode();
    std::unique_ptr<filter_expression> compiled;
    // Compiled before any member changes, so an expression that does not compile throws and leaves
    // the filter in force untouched.
    if (on && !text.empty()) compiled = std::make_unique<filter_expression>(text, *this);
    std::string old_text = std::exchange(m_filter_text, std::move(text));
    bool old_on = std::exchange(m_filtered, on);
    std::unique_ptr<filter_expression> old = std::exchange(m_filter, std::move(compiled));
    try {
        rebuild_view(std::nullopt);
    } catch (...) {
        // A row the expression cannot judge: keep the filter that was in force.
        m_filter_text = std::move(old_text);
        m_filtered = old_on;
        m_filter = std::move(old);
        // The failed attempt left the view partly filled, so it is built again with the old
        // filter.
        rebuild_view(std::nullopt);
        throw;
    }
}

void dataset::Filter(std::string expression) { change_filter(std::move(expression), m_filtered); }
void dataset::Filtered(bool on) { change_filter(m_filter_text, on); }

void dataset::reorder(std::string fields, std::string name)
{
    std::string old_fields = std::exchange(m_index_fields, std::move(fields));
    std::string old_name = std::exchange(m_index_name, std::move(name));
    // A closed data set only remembers the order; an unknown field name then shows up as an
    // exception from activate.
    if (!Active()) return;
    CheckBrowseMode();
    try {
        rebuild_view(std::nullopt);
    } catch (...) {
        m_index_fields = std::move(old_fields);
        m_index_name = std::move(old_name);
        rebuild_view(std::nullopt);
        throw;
    }
}

void dataset::IndexFieldNames(std::string names) { reorder(std::move(names), {}); }

void dataset::IndexName(std::string name)
{
    // Checked before anything changes, so an unknown name keeps the present order. An empty name
    // is allowed and returns the rows to the order they are stored in.
    if (!name.empty() && !HasIndex(name)) throw error("Index '" + name + "' not found");
    reorder({}, std::move(name));
}

// Only records the index; sorting starts once IndexName selects it. Field names are not looked up
// here, so a wrong one throws when the index is used.
void dataset::AddIndex(std::string name, std::string fields, TIndexOptions options)
{
    if (name.empty()) throw error("An index needs a name");
    if (HasIndex(name)) throw error("Index '" + name + "' already exists");
    m_indexes.push_back({std::move(name), std::move(fields), options});
}

bool dataset::HasIndex(std::string_view name) const
{
    for (const auto& ix : m_indexes)
        if (iequals(ix.name, name)) return true;
    return false;
}

void dataset::DeleteIndex(std::string_view name)
{
    // An index in use is switched off first, so that m_index_name does not go on naming a removed
    // one.
    if (iequals(name, m_index_name)) IndexName({});
    std::erase_if(m_indexes, [&](const index_def& ix) { return iequals(ix.name, name); });
}

void dataset::Append()
{
    check_active();
    if (!CanModify()) throw error("Cannot modify a read-only dataset");
    CheckBrowseMode();
    // Every cell starts as null. The row lives only in the buffer and joins m_rows in Post.
    m_buffer.assign(m_fields.size(), std::nullopt);
    m_editing_row.reset();
    m_state = dsInsert;
    m_bof = false;
    m_eof = true;
}

void dataset::Edit()
{
    check_active();
    if (!CanModify()) throw error("Cannot modify a read-only dataset");
    // An edit or insert already under way keeps its buffer, so calling Edit again loses nothing.
    if (m_state == dsEdit || m_state == dsInsert) return;
    if (m_view.empty()) {
        Append();
        return;
    }
    // The index into m_rows is kept, not the view position, because m_rows is what Post writes to.
    m_editing_row = m_view[m_pos];
    m_buffer = m_rows[*m_editing_row];
    m_state = dsEdit;
}

void dataset::Post()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    // Checked before anything is stored: a missing value throws with the state and buffer intact,
    // so the caller can fill it in and post again.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->m_def.Required && !m_buffer[i])
            throw error("Field '" + m_fields[i]->FieldName() + "' must have a value");
    std::size_t target;
    if (m_state == dsInsert) {
        m_rows.push_back(std::move(m_buffer));
        // Row and id are added together, which keeps m_ids and m_rows in step, as bookmarks need.
        m_ids.push_back(m_next_id++);
        target = m_rows.size() - 1;
    } else {
        target = *m_editing_row;
        m_rows[target] = std::move(m_buffer);
    }
    m_buffer.clear();
    m_editing_row.reset();
    m_state = dsBrowse;
    // New values may move the row in the sort order or hide it; the cursor follows it if it is
    // still visible and otherwise goes to the first row.
    rebuild_view(target);
    resync();
}

void dataset::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    m_buffer.clear();
    m_editing_row.reset();
    m_state = dsBrowse;
    // Neither Edit nor Append moves m_pos, so the cursor is back on the row it had before.
    resync();
}

void dataset::Delete()
{
    check_active();
    if (!CanModify()) throw error("Cannot modify a read-only dataset");
    // Unlike the moves, which post, this drops pending changes.
    Cancel();
    if (m_view.empty()) throw error("Cannot perform this operation on an empty dataset");
    // Saved because rebuild_view sets the cursor back to the first row.
    std::size_t pos = m_pos;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(m_view[pos]));
    m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(m_view[pos]));
    // Erasing a row shifts the indexes of all later ones down by one, so the whole view is built
    // again.
    rebuild_view(std::nullopt);
    // The cursor lands on the row that followed, or on the new last one: deleting position 4 of
    // five rows leaves it at 3.
    if (!m_view.empty()) m_pos = std::min(pos, m_view.size() - 1);
    resync();
}

// Every move calls this first, so leaving a row saves it. If Post throws, for instance over a
// missing required value, the move does not take place.
void dataset::CheckBrowseMode()
{
    if (m_state == dsEdit || m_state == dsInsert) Post();
}

// ---- mem_table -----------------------------------------------------------------------------

void mem_table::CreateFields() { set_structure(FieldDefs()); }

void mem_table::ClearFields()
{
    if (Active()) throw error("Cannot perform this operation on an open dataset");
    // set_structure replaces the definitions along with the fields, so they are copied and put
    // back. Only the field objects go, and the next Open makes them again.
    field_defs keep = FieldDefs();
    set_structure(field_defs{});
    FieldDefs() = keep;
}

// Always makes the fields anew from the definitions, so definitions changed since the last opening
// take effect; any rows are lost.
void mem_table::CreateDataSet()
{
    if (Active()) Close();
    set_structure(FieldDefs());
    set_rows({});
    activate();
}

void mem_table::Open()
{
    if (Active()) return;
    // Existing field objects are kept, so references to them survive closing and reopening. The
    // table itself starts empty each time.
    if (FieldCount() == 0) set_structure(FieldDefs());
    if (FieldCount() == 0) throw error("Cannot open a memory table without fields");
    set_rows({});
    activate();
}

void mem_table::Close() { dataset::Close(); }

void mem_table::EmptyTable()
{
    if (!Active()) return;
    // The pending edit must go first, as activate sets the state but does not clear the buffer or
    // the row being edited.
    Cancel();
    set_rows({});
    activate();
}

}  // namespace runtime::db
