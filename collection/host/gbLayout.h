#pragma once
// The layout toolkit of every bank plug-in. A record is a table of fields; one writer places them
// as Windows-1252 bytes, one byte per position, and one reader cuts them back. Every table
// declared here is listed in layouts(), so that one test walks them all.
//
//   const cnab::record_layout<remessa> header_240{"001 CNAB 240 header de arquivo", 240, {
//       //  from width  format         value
//       {   1,   3,    cnab::num,      [](const remessa& r) { return r.banco; } },
//       {   4,   4,    cnab::fixed("0000") },
//       {   8,   1,    cnab::zeros },
//       ...
//   }};
//   Remessa.Add(header_240.write(r));      // throws when the record is not 240 positions
//
//   const cnab::return_layout<TgbTitulo> segmento_t{"001 CNAB 240 segmento T", 240, {
//       {  38,  20, [](TgbTitulo& t, const cnab::cut& v) { t.NossoNumero = v.text(); } },
//       {  82,  15, [](TgbTitulo& t, const cnab::cut& v) { t.ValorDocumento = v.cents(); } },
//   }};
//   segmento_t.read(cnab::record(Retorno[i]), titulo);
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/currency.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"

namespace cnab {

// ---- field formats ----

enum class kind {
    num,         // right-aligned, "0" on the left (PreencherCampo)
    counter,     // a record number or a count: as num, but never cut (too many digits raise)
    alfa,        // left-aligned, blanks on the right
    alfa_zeros,  // left-aligned, "0" on the right
    num_blanks,  // right-aligned, blanks on the left
    raw,         // the value as it stands: it must have the field's width already
    cents,       // Currency as whole cents, "0" on the left
    date,        // TDateTime in the field's pattern ("ddmmyyyy", "ddmmyy", "hhmmss")
    fixed,       // a literal of the field's width
    zeros,       // filler
    blanks,      // filler
    read,        // a field of a return layout
};

struct format {
    kind k;
    std::string text;  // the date pattern or the literal
};

inline const format num{kind::num, {}};
inline const format counter{kind::counter, {}};
inline const format alfa{kind::alfa, {}};
inline const format alfa_zeros{kind::alfa_zeros, {}};
inline const format num_blanks{kind::num_blanks, {}};
inline const format raw{kind::raw, {}};
inline const format cents{kind::cents, {}};
inline const format zeros{kind::zeros, {}};
inline const format blanks{kind::blanks, {}};
inline format date(std::string pattern) { return {kind::date, std::move(pattern)}; }
inline format fixed(std::string literal) { return {kind::fixed, std::move(literal)}; }

// What a field's value function gives. Text goes to the text formats; an amount to cents, a date
// to date. No value (std::monostate) is the field's filler: zeros, or blanks for text; a text
// given to cents or date is written as num (so "" is zeros there too).
using value = std::variant<std::monostate, std::string, Currency, TDateTime>;

// ---- the list of every layout ----

struct span {
    int from;
    int width;
    kind k;
    std::string text;
    bool has_value;
};

struct layout_view {
    std::string name;
    int length;
    bool complete;  // every position belongs to one field
    bool ordered;   // fields must be listed in position order (the writer appends them)
    std::vector<span> spans;
};

// Every layout declared in the program, in no particular order.
std::vector<const layout_view*> layouts();
// The faults of one table: overlaps, gaps (complete layouts), fields past the record's length or
// out of order, literals of another width. Empty when the table is sound.
std::vector<std::string> check_layout(const layout_view& layout);

class layout_base {
public:
    layout_base(const layout_base&) = delete;
    layout_base& operator=(const layout_base&) = delete;
    const layout_view& view() const { return m_view; }
    const std::string& name() const { return m_view.name; }
    int length() const { return m_view.length; }

protected:
    explicit layout_base(layout_view v);
    ~layout_base();
    layout_view m_view;
};

// The record's bytes of one field in its format; throws when the value does not fit the format.
std::string format_field(const layout_view& layout, const span& field, const value& v);
// The same bytes appended to Out, with no string of their own.
void append_field(std::string& out, const layout_view& layout, const span& field, const value& v);
// Throws, naming the record, when the bytes appended since Start are not the layout's length.
void check_record_length(const layout_view& layout, std::size_t length);
// The record with every field that has no value formatted in place and blanks for the others,
// or "" when the fields do not follow one another from position 1 to the end or one of them
// cannot be formatted (the record is then built field by field, and fails as it always did).
std::string fixed_fields(const layout_view& layout);
// Formats one field and puts it at its place in the record that begins at Start of Out.
void place_field(std::string& out, std::size_t start, const layout_view& layout, const span& field,
                 const value& v);
// The finished record as a line of text; throws, naming the record, when it is not the layout's
// length or holds a line break.
std::string finish_record(const layout_view& layout, const std::string& bytes);

// ---- writing ----

template <class C>
struct field {
    field(int f, int w, format fm, std::function<value(const C&)> g = nullptr)
        : from(f), width(w), fmt(std::move(fm)), get(std::move(g))
    {
    }
    int from;
    int width;
    format fmt;
    std::function<value(const C&)> get;
};

template <class C>
class record_layout : public layout_base {
public:
    record_layout(std::string name, int length, std::vector<field<C>> fields)
        : layout_base(make_view(std::move(name), length, fields)), m_fields(std::move(fields))
    {
        m_fixed = fixed_fields(m_view);
        if (!m_fixed.empty())
            for (std::size_t i = 0; i < m_fields.size(); ++i)
                if (m_fields[i].get) m_variable.push_back(i);
    }

    // The record for this context, as a line for the file's list.
    std::string write(const C& context) const
    {
        std::string bytes;
        write_to(bytes, context);
        return finish_record(m_view, bytes);
    }

    // The record's Windows-1252 bytes appended to Out, built in place: the fields without a
    // value are formatted once, when the table is made, and only the others for each record.
    void write_to(std::string& out, const C& context) const
    {
        const std::size_t start = out.size();
        if (m_fixed.empty()) {
            for (std::size_t i = 0; i < m_fields.size(); ++i) {
                const auto& f = m_fields[i];
                append_field(out, m_view, m_view.spans[i], f.get ? f.get(context) : value{});
            }
            check_record_length(m_view, out.size() - start);
            return;
        }
        out += m_fixed;
        for (const std::size_t i : m_variable)
            place_field(out, start, m_view, m_view.spans[i], m_fields[i].get(context));
    }

private:
    static layout_view make_view(std::string name, int length, const std::vector<field<C>>& fields)
    {
        layout_view v{std::move(name), length, true, true, {}};
        for (const auto& f : fields)
            v.spans.push_back({f.from, f.width, f.fmt.k, f.fmt.text, static_cast<bool>(f.get)});
        return v;
    }
    std::vector<field<C>> m_fields;
    std::string m_fixed;                // the record with its fields without a value in place
    std::vector<std::size_t> m_variable;  // the fields with a value
};

// ---- reading ----

// The one rule of the two-digit years of the returns: above the pivot the century before Seculo,
// the others in Seculo (19yy and 20yy unless said). pivo_69 is the usual one (69 is 2069, 70 is
// 1970); sempre_20yy puts every year in the 2000s. "00" is a year like any other.
inline constexpr int pivo_69 = 69;
inline constexpr int sempre_20yy = 99;
constexpr int ano_de_dois_digitos(int yy, int pivot = pivo_69, int seculo = 2000)
{
    return yy > pivot ? seculo - 100 + yy : seculo + yy;
}

// A pivot with its century.
struct regra_de_ano {
    int pivo = pivo_69;
    int seculo = 2000;
};
// The current-century rule, for the clock's year Ano read once per file: up to Ano's last two
// digits the year is in Ano's century, above them in the century before (2026: "26" is 2026,
// "27" is 1927).
constexpr regra_de_ano seculo_corrente(int ano)
{
    return {ano % 100, ano - ano % 100};
}
// The same rule for the clock's year now.
regra_de_ano seculo_do_relogio();
// The hundred-year window that begins 50 years before the given year, the rule of the payment
// returns: with 2026, 76 to 99 are 1976 to 1999 and 00 to 75 are 2000 to 2075.
constexpr int ano_na_janela(int yy, int ano_atual)
{
    const int inicio = ano_atual - 50;
    const int ano = inicio - inicio % 100 + yy;
    return ano < inicio ? ano + 100 : ano;
}
// The same window around the clock's year.
int ano_na_janela(int yy);

// One field cut from a record, as the file holds it: a view on the record's bytes, valid while
// the record is. A field beyond the end of a short line is shorter or empty, never an error.
// A numeric field is right-aligned digits: blanks may stand before the first digit, but a sign,
// a comma or a blank among or after the digits is damage, and the conversions raise the
// platform's conversion error naming the line (when the record knows it) and the field's
// positions.
class cut {
public:
    explicit cut(std::string_view bytes, int from = 0, int width = 0, int line = 0)
        : m_bytes(bytes), m_from(from), m_width(width), m_line(line)
    {
    }
    std::string text() const;     // as read, in UTF-8
    std::string trimmed() const;  // without blanks and control characters at either end
    int integer() const;          // the digits as a number
    Currency cents() const;       // the digits divided by 100
    // The same for an amount that a layout reads trimmed: a field that starts with a blank is
    // written among blanks, so blanks may follow its digits too; one that starts with a digit
    // is zero-filled, and a blank after its digits is damage, as in cents.
    Currency cents_trimmed() const;
    TDateTime date_ddmmyyyy() const;
    // The year by ano_de_dois_digitos with Pivot and Seculo.
    TDateTime date_ddmmyy(int pivot = pivo_69, int seculo = 2000) const;
    TDateTime date_ddmmyy(const regra_de_ano& r) const { return date_ddmmyy(r.pivo, r.seculo); }
    // The two-digit year in the window around the clock's year (ano_na_janela).
    TDateTime date_ddmmyy_in_window() const;
    TDateTime date_yyyymmdd() const;
    // The date of date_ddmmyyyy in Out, or false (Out untouched) where that one is refused.
    bool try_date_ddmmyyyy(TDateTime& out) const;
    std::string_view bytes() const { return m_bytes; }
    // Width positions of this field from its Offset-th (0 the first), as a field of their own:
    // a reader that takes a value out of a wider field names the value's own positions.
    cut part(int offset, int width) const;
    // The bytes without the blanks before the first digit: what must be digits.
    std::string_view digits() const;
    // The number that Digits (this field's bytes or a part of them) hold, when it is digits only
    // and at most Most; otherwise the conversion error quoting the field with Message (with Above
    // for a number beyond Most, when given).
    std::int64_t number(std::string_view digits, std::int64_t most, const char* message,
                        const char* above = nullptr) const;
    // The platform's conversion error with Message, naming the line and the positions.
    [[noreturn]] void refuse(const std::string& message) const;
    // The same for a code that was read as text and converted later (code_error): the field's
    // positions when the code is this field's, otherwise the line alone.
    [[noreturn]] void refuse_code(const std::string& code, const std::string& message) const;

private:
    // Cents of Digits, this field's bytes or a part of them.
    Currency cents_of(std::string_view digits) const;
    // The date of the digits at the three offsets (two for day and month, Year_width for the
    // year), its year mapped by Year.
    template <class Year>
    TDateTime date(std::size_t day, std::size_t month, std::size_t year, std::size_t year_width,
                   Year&& map) const;
    // The same date in Out, or false where date refuses it.
    template <class Year>
    bool try_date(std::size_t day, std::size_t month, std::size_t year, std::size_t year_width,
                  Year&& map, TDateTime& out) const;
    std::string_view m_bytes;
    int m_from, m_width, m_line;
};

// The conversion error of a code taken as a number away from its field (numero_do_codigo on a
// text a setter kept): the layout that runs the setter names the line and positions.
class code_error : public runtime::EConvertError {
public:
    code_error(std::string code, const std::string& message)
        : runtime::EConvertError(message), m_code(std::move(code))
    {
    }
    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

// A line of a bank file as Windows-1252 bytes, one byte per position: its own copy of a line of
// the file's list, or a view on bytes that the file drivers keep for the whole file. Line is its
// number in the file (from 1; 0 when the reader does not say), named by conversion errors.
class record {
public:
    explicit record(std::string_view utf8_line, int line = 0);
    static record view(std::string_view cp1252_bytes, int line = 0);
    record(const record& other);
    record& operator=(const record& other);
    int length() const { return static_cast<int>(m_bytes.size()); }
    cut field(int from, int width) const;
    std::string text(int from, int width) const { return field(from, width).text(); }
    // The one byte at a position, blank beyond the end of the line.
    char at(int position) const
    {
        return position >= 1 && position <= length() ? m_bytes[position - 1] : ' ';
    }
    std::string_view bytes() const { return m_bytes; }
    int line() const { return m_line; }

private:
    record() = default;
    std::string m_own;
    std::string_view m_bytes;
    int m_line = 0;
};

template <class C>
struct return_field {
    int from;
    int width;
    std::function<void(C&, const cut&)> set;
};

enum class coverage { partial, complete };

template <class C>
class return_layout : public layout_base {
public:
    return_layout(std::string name, int length, std::vector<return_field<C>> fields,
                  coverage c = coverage::partial)
        : layout_base(make_view(std::move(name), length, fields, c)), m_fields(std::move(fields))
    {
    }

    // Cuts every field in the table's order and hands it to its setter; a code the setter could
    // not convert is refused naming the line and the field.
    void read(const record& r, C& target) const
    {
        for (const auto& f : m_fields) {
            if (!f.set) continue;
            const cut v = r.field(f.from, f.width);
            try {
                f.set(target, v);
            } catch (const code_error& e) {
                v.refuse_code(e.code(), e.what());
            }
        }
    }

private:
    static layout_view make_view(std::string name, int length,
                                 const std::vector<return_field<C>>& fields, coverage c)
    {
        layout_view v{std::move(name), length, c == coverage::complete, false, {}};
        for (const auto& f : fields)
            v.spans.push_back({f.from, f.width, kind::read, {}, static_cast<bool>(f.set)});
        return v;
    }
    std::vector<return_field<C>> m_fields;
};

// ---- CNAB 240 returns ----

struct segment {
    char letter;                              // the segment code at the segment column
    std::function<void(const record&)> read;  // fills the working title
};

// The bare group loop, without the file checks: plug-ins read their returns with
// cnab::return_240 (gbCnab.h), which checks the file's structure first.
// Reads the detail lines first..last (indexes into lines, inclusive) in groups: a group is the
// given segments in their order, each of them optional; when a group has read at least one
// line, close() runs (the reader adds its title). A line that starts no group is passed over, so
// an unknown or misplaced segment never stops or repeats the walk; a segment of a letter the group
// does not know is passed over inside a group too. A group opened by Last may
// still be completed up to Last_follower (a file without trailer whose last line never opens a
// group but may complete one).
void read_segment_groups(const TStringList& lines, int first, int last,
                         const std::vector<segment>& group, const std::function<void()>& close,
                         int column = 14, int last_follower = -1);

// The texts of a field of two-character reason codes, joined with " / ": a field shorter than
// three characters once trimmed is one code; otherwise each pair in turn until only blanks are
// left.
std::string describe_reasons(std::string_view field,
                             const std::function<std::string(std::string_view code)>& text_of);

}  // namespace cnab
