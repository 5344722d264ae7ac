/*
 * Writes and reads fixed-width bank records described by tables of spans, one Windows-1252 byte
 * per position. On the way out, append_field formats a value and checks its width, place_field
 * puts it into a copy of the template that fixed_fields prepared, and finish_record checks the
 * whole record and turns it into UTF-8. On the way in, a record holds the bytes, field cuts a view
 * out of them, and the cut converts it to text, number, amount or date, raising its errors through
 * refuse. Layout objects enter themselves in a mutex-guarded list for as long as they live.
 * read_segment_groups walks the detail lines of a return and tells its caller when a group is
 * done.
 */
#include "collection/host/gbLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "collection/host/gbCobranca.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

namespace cnab {

namespace {

// A function-local static, so it exists even when a table at namespace scope in another source
// file is constructed first. It is finished before that table's constructor ends, so it is also
// destroyed after it, and the destructor can still lock it.
std::mutex& layouts_mutex()
{
    static std::mutex m;
    return m;
}

// Holds bare pointers it does not own; touch it only with layouts_mutex held.
std::vector<const layout_view*>& layout_list()
{
    static std::vector<const layout_view*> list;
    return list;
}

// Counts positions, not UTF-8 bytes: "ç" takes two bytes in the source text and one in the record.
int utf8_to_cp1252_size(std::string_view text)
{
    return static_cast<int>(runtime::utf8_to_cp1252(text).size());
}

std::string positions(const span& f)
{
    return std::to_string(f.from) + "-" + std::to_string(f.from + f.width - 1);
}

// A logic_error, while a wrong width or a line break is a runtime_error, so a caller can tell a
// value of the wrong type from a value that does not fit.
[[noreturn]] void wrong_value(const layout_view& layout, const span& f)
{
    throw std::logic_error("O registro " + layout.name + ": o valor do campo das posições " +
                           positions(f) + " não serve ao seu formato");
}

// At least Width digits, the sign in front of them (so a negative amount never fits).
std::string cents_text(Currency v, int width)
{
    const std::int64_t c = v.cents();
    std::string digits = std::to_string(c < 0 ? -c : c);
    // With width 5, 1234 cents become "01234" and -1234 become "-01234", six characters that the
    // width check at the end of append_field refuses.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return c < 0 ? "-" + digits : digits;
}

// The result may point into the string held by v, so v must outlive it. No value gives empty text,
// which the padding then fills; an amount or a date in a text field is refused.
std::string_view as_text(const layout_view& layout, const span& f, const value& v)
{
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    wrong_value(layout, f);
}

}  // namespace

layout_base::layout_base(layout_view v) : m_view(std::move(v))
{
    // The list keeps the address of m_view, which stays right because the class can be neither
    // copied nor assigned.
    std::lock_guard lock(layouts_mutex());
    layout_list().push_back(&m_view);
}

layout_base::~layout_base()
{
    std::lock_guard lock(layouts_mutex());
    auto& list = layout_list();
    list.erase(std::remove(list.begin(), list.end(), &m_view), list.end());
}

std::vector<const layout_view*> layouts()
{
    // Returns a copy, so the caller walks it without the lock; each pointer in it is good only
    // while its layout lives.
    std::lock_guard lock(layouts_mutex());
    return layout_list();
}

// Gathers every fault instead of stopping at the first. One pass takes the fields in table order
// for the checks on a single field, a second takes them by position for overlaps and gaps.
std::vector<std::string> check_layout(const layout_view& layout)
{
    std::vector<std::string> faults;
    auto fault = [&](const std::string& text) { faults.push_back(layout.name + ": " + text); };
    if (layout.length <= 0) fault("tamanho de registro inválido");

    for (std::size_t i = 0; i < layout.spans.size(); ++i) {
        const span& f = layout.spans[i];
        if (f.from < 1 || f.width < 1) {
            fault("campo " + positions(f) + " sem posição válida");
            // Skips only the remaining checks of this field; it still takes part in the pass by
            // position below.
            continue;
        }
        if (f.from + f.width - 1 > layout.length)
            fault("campo " + positions(f) + " passa do fim do registro");
        if (f.k == kind::fixed && utf8_to_cp1252_size(f.text) != f.width)
            fault("literal \"" + f.text + "\" do campo " + positions(f) + " não tem " +
                  std::to_string(f.width) + " posições");
        if (f.k == kind::raw && !f.has_value) fault("campo " + positions(f) + " bruto sem valor");
        if (layout.ordered && i > 0 && f.from < layout.spans[i - 1].from)
            fault("campo " + positions(f) + " fora de ordem");
    }

    // Sorted in a copy, because the table's own order matters to the writer and return tables may
    // list their fields in any order.
    std::vector<span> sorted = layout.spans;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const span& a, const span& b) { return a.from < b.from; });
    int next = 1;  // the first position not yet covered
    for (const span& f : sorted) {
        if (f.from < next)
            fault("campo " + positions(f) + " sobrepõe o anterior");
        else if (f.from > next && layout.complete)
            fault("posições " + std::to_string(next) + "-" + std::to_string(f.from - 1) +
                  " sem campo");
        // The maximum matters when one field lies inside another: after 1-10 and then 3-4, next
        // stays 11. Falling back to 5 would report a gap that is not there.
        next = std::max(next, f.from + f.width);
    }
    // The gap after the last field: fields ending at 230 in a record of 240 leave next at 231 and
    // report 231-240.
    if (layout.complete && next <= layout.length)
        fault("posições " + std::to_string(next) + "-" + std::to_string(layout.length) +
              " sem campo");
    return faults;
}

namespace {

// ddmmyyyy, ddmmyy and hhmmss, the patterns of the bank files, without the general formatter.
bool fast_date(std::string& out, const std::string& pattern, TDateTime d)
{
    // Writes the last two digits of n with a leading zero; the year 2026 goes out as two(20) and
    // two(26).
    auto two = [&](int n) {
        out += static_cast<char>('0' + n / 10 % 10);
        out += static_cast<char>('0' + n % 10);
    };
    const bool ddmm = pattern.size() >= 6 && pattern.compare(0, 4, "ddmm") == 0;
    if (ddmm && (pattern.size() == 8 ? pattern.compare(4, 4, "yyyy") == 0
                                     : pattern.size() == 6 && pattern.compare(4, 2, "yy") == 0)) {
        int y = 0, m = 0, day = 0;
        DecodeDate(d, y, m, day);
        two(day);
        two(m);
        if (pattern.size() == 8) two(y / 100);
        two(y % 100);
        return true;
    }
    if (pattern == "hhmmss") {
        int h = 0, mi = 0, sec = 0, ms = 0;
        DecodeTime(d, h, mi, sec, ms);
        two(h);
        two(mi);
        two(sec);
        return true;
    }
    // Nothing has been appended when the pattern is not one of these, so the caller can go on with
    // FormatDateTime on the same string.
    return false;
}

[[noreturn]] void counter_too_long(const layout_view& layout, const span& f, const std::string& text)
{
    throw std::runtime_error("O registro " + layout.name + ": o número " + text +
                             " passa do limite de " + std::string(f.width, '9') +
                             " do campo das posições " + positions(f));
}

// The position of the first CR or LF, npos without one: find_first_of looks each byte up in
// the set with a call of its own, and every record of every file goes through here.
std::size_t first_line_break(std::string_view bytes)
{
    // Eight bytes at a time (a zero byte in W xor the repeated CR or LF), then the word found.
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    // Subtracting one from a zero byte sets its high bit, and the mask with ~v drops bytes that
    // had the bit set already. The result is nonzero exactly when some byte of v is zero.
    auto has_zero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        // memcpy reads the word at any alignment. Byte order does not matter, since the test only
        // asks whether some byte matched and the loop below finds which.
        std::memcpy(&w, bytes.data() + i, 8);
        if (has_zero(w ^ (ones * '\r')) || has_zero(w ^ (ones * '\n'))) break;
    }
    // Covers both the word that stopped the first loop and the last bytes that do not fill a word.
    for (; i < bytes.size(); ++i)
        if (bytes[i] == '\r' || bytes[i] == '\n') return i;
    return std::string_view::npos;
}

// The offset counts from 0 and f.from from 1, so their sum is the position in the record: offset 2
// in a field at 10 is position 12.
void check_no_line_break(const layout_view& layout, const span& f, std::string_view bytes)
{
    const auto brk = first_line_break(bytes);
    if (brk != std::string_view::npos)
        throw std::runtime_error("O registro " + layout.name +
                                 " tem uma quebra de linha na posição " +
                                 std::to_string(f.from + brk));
}

}  // namespace

// Each kind only appends; the one width check at the end measures what was added since start,
// whatever Out held before. After a throw Out may hold part of the field, so the record must be
// dropped.
void append_field(std::string& out, const layout_view& layout, const span& f, const value& v)
{
    const std::size_t start = out.size();
    switch (f.k) {
    case kind::num:
        AcrescentarCampo(out, as_text(layout, f, v), f.width, false, '0');
        break;
    case kind::counter: {
        // Blanks and control characters at the ends are removed before the digits are counted, so
        // " 12 " fits a field of 2. With width 5, "123456" raises an error that gives 99999 as the
        // limit.
        std::string_view text = as_text(layout, f, v);
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
        if (static_cast<int>(text.size()) > f.width) counter_too_long(layout, f, std::string(text));
        AcrescentarCampo(out, text, f.width, false, '0');
        break;
    }
    case kind::alfa:
        AcrescentarCampo(out, as_text(layout, f, v), f.width, true, ' ');
        break;
    case kind::alfa_zeros:
        AcrescentarCampo(out, as_text(layout, f, v), f.width, true, '0');
        break;
    case kind::num_blanks:
        AcrescentarCampo(out, as_text(layout, f, v), f.width, false, ' ');
        break;
    case kind::raw: {
        const std::string_view text = as_text(layout, f, v);
        if (SomenteAscii(text))
            out += text;
        else
            out += runtime::utf8_to_cp1252(text);
        // Raw bytes bypass the padding helper and write_to does not call finish_record, so a line
        // break has to be stopped here.
        check_no_line_break(layout, f, std::string_view(out).substr(start));
        break;
    }
    case kind::cents:
        if (const auto* c = std::get_if<Currency>(&v)) {
            // Whole cents from Currency, never from a double; a value that needs more digits
            // than the field, or a sign, is caught below instead of shifting the record.
            out += cents_text(*c, f.width);
        } else {
            AcrescentarCampo(out, as_text(layout, f, v), f.width, false, '0');
        }
        break;
    case kind::date:
        if (const auto* d = std::get_if<TDateTime>(&v)) {
            // A pattern that gives more or fewer characters than the field is caught by the width
            // check below.
            if (!fast_date(out, f.text, *d)) out += FormatDateTime(f.text, *d);
        } else {
            AcrescentarCampo(out, as_text(layout, f, v), f.width, false, '0');
        }
        break;
    case kind::fixed:
        out += runtime::utf8_to_cp1252(f.text);
        check_no_line_break(layout, f, std::string_view(out).substr(start));
        break;
    case kind::zeros:
        out.append(static_cast<std::size_t>(f.width), '0');
        break;
    case kind::blanks:
        out.append(static_cast<std::size_t>(f.width), ' ');
        break;
    case kind::read:
        // The format of return tables, which have no written form.
        wrong_value(layout, f);
    }
    const std::size_t written = out.size() - start;
    if (static_cast<int>(written) != f.width)
        throw std::runtime_error("O registro " + layout.name + " não pôde ser montado: o campo das posições " +
                                 positions(f) + " ficou com " + std::to_string(written) +
                                 " caracteres em vez de " + std::to_string(f.width));
}

std::string format_field(const layout_view& layout, const span& f, const value& v)
{
    std::string bytes;
    append_field(bytes, layout, f, v);
    return bytes;
}

// Builds the template that write_to copies for each record. The blanks of the fields with a value
// only hold their place until place_field overwrites them. An empty result makes write_to append
// field by field.
std::string fixed_fields(const layout_view& layout)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::max(layout.length, 0)));
    int next = 1;
    for (const span& f : layout.spans) {
        // Fields must follow one another without gap or overlap, or an offset in the template
        // would not be the field's position.
        if (f.from != next || f.width < 1) return {};
        try {
            if (f.has_value)
                bytes.append(static_cast<std::size_t>(f.width), ' ');
            else
                append_field(bytes, layout, f, value{});
        } catch (const std::exception&) {
            // The same field raises its error when a record is written. Letting the exception out
            // here would leave a layout's constructor, which for a table at namespace scope ends
            // the program.
            return {};
        }
        next = f.from + f.width;
    }
    // With a length of 240, a last field 231-240 leaves next at 241.
    if (next != layout.length + 1) return {};
    return bytes;
}

// Overwrites width bytes and never lengthens Out, so the whole record must already stand from
// start on, as it does once write_to has appended the template.
void place_field(std::string& out, std::size_t start, const layout_view& layout, const span& f,
                 const value& v)
{
    char* const dest = out.data() + start + static_cast<std::size_t>(f.from - 1);
    const bool text = std::holds_alternative<std::string>(v) || std::holds_alternative<std::monostate>(v);
    // A counter is left out on purpose of this short path: it must raise when it has too many
    // digits, and append_field does that.
    if (text && (f.k == kind::num || f.k == kind::alfa || f.k == kind::alfa_zeros ||
                 f.k == kind::num_blanks)) {
        const bool left = f.k == kind::alfa || f.k == kind::alfa_zeros;
        const char fill = f.k == kind::alfa || f.k == kind::num_blanks ? ' ' : '0';
        PreencherCampoEm(dest, as_text(layout, f, v), f.width, left, fill);
        return;
    }
    if (f.k == kind::cents) {
        if (const auto* c = std::get_if<Currency>(&v)) {
            // Whole cents, digit by digit from the right; a negative amount or one too long
            // takes the path below and its error.
            std::int64_t n = c->cents();
            std::size_t i = static_cast<std::size_t>(f.width);
            // With width 5, 1234 fills the last four places and leaves i at 1, so one zero goes in
            // front. With width 3, n is still 1 when the places run out, and the value goes on to
            // append_field.
            for (; i > 0 && n > 0; n /= 10) dest[--i] = static_cast<char>('0' + n % 10);
            if (n == 0 && c->cents() >= 0) {
                std::memset(dest, '0', i);
                return;
            }
        }
    }
    // One buffer per thread, kept between calls so that its memory is reused; cleared first
    // because append_field adds to what is there.
    thread_local std::string scratch;
    scratch.clear();
    append_field(scratch, layout, f, v);
    // append_field throws unless it added exactly f.width bytes, so the copy neither reads past
    // scratch nor touches the next field.
    std::memcpy(out.data() + start + static_cast<std::size_t>(f.from - 1), scratch.data(),
                static_cast<std::size_t>(f.width));
}

// Needed where write_to appends field by field; a template that is not empty has already been
// shown to cover the whole length.
void check_record_length(const layout_view& layout, std::size_t length)
{
    if (static_cast<int>(length) != layout.length)
        throw std::runtime_error("O registro " + layout.name + " ficou com " +
                                 std::to_string(length) + " posições em vez de " +
                                 std::to_string(layout.length));
}

std::string finish_record(const layout_view& layout, const std::string& bytes)
{
    if (static_cast<int>(bytes.size()) != layout.length)
        throw std::runtime_error("O registro " + layout.name + " ficou com " +
                                 std::to_string(bytes.size()) + " posições em vez de " +
                                 std::to_string(layout.length));
    const auto brk = first_line_break(bytes);
    if (brk != std::string::npos)
        throw std::runtime_error("O registro " + layout.name +
                                 " tem uma quebra de linha na posição " + std::to_string(brk + 1));
    // Converted only after the checks: in UTF-8 an accented letter takes more than one byte, and
    // length and positions could no longer be counted in bytes.
    return runtime::cp1252_to_utf8(bytes);
}

// ---- reading ----

std::string cut::text() const
{
    // ASCII bytes are the same in both encodings, so they need no conversion.
    if (SomenteAscii(m_bytes)) return std::string(m_bytes);
    return runtime::cp1252_to_utf8(m_bytes);
}

std::string cut::trimmed() const
{
    std::string_view v = m_bytes;
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ') v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ') v.remove_suffix(1);
    return cut(v).text();
}

// A cut without a position gives the bare message. Otherwise the positions come from the declared
// width, not from the bytes present, so a field on a short line is still named in full: from 82
// with width 15 is 82-96.
void cut::refuse(const std::string& message) const
{
    if (m_from <= 0) throw runtime::EConvertError(message);
    const std::string posicoes = std::to_string(m_from) + "-" + std::to_string(m_from + m_width - 1);
    if (m_line > 0)
        throw runtime::EConvertError("Linha " + std::to_string(m_line) + " do retorno, posições " +
                                     posicoes + ": " + message);
    throw runtime::EConvertError("Posições " + posicoes + " do retorno: " + message);
}

void cut::refuse_code(const std::string& code, const std::string& message) const
{
    // An empty code would be found in any field, so it is excluded and the error names the line
    // alone.
    if (!code.empty() && m_bytes.find(code) != std::string_view::npos) refuse(message);
    if (m_line > 0)
        throw runtime::EConvertError("Linha " + std::to_string(m_line) + " do retorno: " + message);
    throw runtime::EConvertError(message);
}

std::int64_t cut::number(std::string_view digits, std::int64_t most, const char* message,
                         const char* above) const
{
    std::int64_t n = 0;
    // A field of blanks arrives here empty, since digits() strips them; it is refused, not read as
    // zero.
    if (digits.empty()) refuse(std::string("'").append(text()).append("' ").append(message));
    // Each byte is tested before it is added: a byte that is no digit adds nothing.
    for (const char c : digits)
        if (c < '0' || c > '9') refuse(std::string("'").append(text()).append("' ").append(message));
    // Up to 18 digits no int64 overflows on the way: only the end is compared with Most.
    if (digits.size() <= 18) {
        for (const char c : digits) n = n * 10 + (c - '0');
        if (n <= most) return n;
        // The loop below starts again from the first digit, either to refuse a number beyond most
        // or to read one of more than 18 digits, which may be only leading zeros.
        n = 0;
    }
    for (const char c : digits) {
        // Tests before multiplying, so n never overflows. With most 2147483647 and n at 214748364,
        // a 7 gives the limit 214748364 and passes, while an 8 gives 214748363 and is refused.
        if (n > (most - (c - '0')) / 10)
            refuse(std::string("'").append(text()).append("' ").append(above ? above : message));
        n = n * 10 + (c - '0');
    }
    return n;
}

cut cut::part(int offset, int width) const
{
    // Clamped because substr throws when it starts past the end; on a short line the part is
    // simply empty. Part 5 of a field at 38 reports its positions from 43.
    const std::size_t de = std::min(static_cast<std::size_t>(offset), m_bytes.size());
    return cut(m_bytes.substr(de, static_cast<std::size_t>(width)), m_from > 0 ? m_from + offset : 0,
               width, m_line);
}

// Strips spaces only, unlike trimmed: a tab or other control character stays and makes number
// refuse the field.
std::string_view cut::digits() const
{
    std::string_view b = m_bytes;
    while (!b.empty() && b.front() == ' ') b.remove_prefix(1);
    return b;
}

int cut::integer() const
{
    return static_cast<int>(number(digits(), std::numeric_limits<int>::max(), "is not a valid integer value"));
}

Currency cut::cents_of(std::string_view digits) const
{
    // The most cents a Currency holds: 922337203685477,58.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 100;
    return Currency::from_cents(
        number(digits, most, "is not a valid floating point value", "is not a valid amount: above 922337203685477,58"));
}

Currency cut::cents() const
{
    return cents_of(digits());
}

Currency cut::cents_trimmed() const
{
    // Only a field that starts with a blank was written among blanks; one that starts with a
    // digit was zero-filled, and a blank after its digits is a digit lost, never a tenth.
    if (m_bytes.empty() || m_bytes.front() != ' ') return cents();
    // "  1234 " is read as 12,34, while "1234  " took the return above and is refused for its
    // blanks.
    std::string_view b = digits();
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    return cents_of(b);
}

namespace {

// The number of N digits at From of the bytes, or -1 when one of them is no digit: a blank in a
// part of a date is a digit lost, never a smaller day, month or year.
int date_part(std::string_view b, std::size_t from, std::size_t n)
{
    // A line that ends inside the date gives -1 here, which also keeps the loop within the bytes.
    if (from + n > b.size()) return -1;
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        if (b[i] < '0' || b[i] > '9') return -1;
        v = v * 10 + (b[i] - '0');
    }
    return v;
}

}  // namespace

int ano_na_janela(int yy)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(Now(), ano, mes, dia);
    return ano_na_janela(yy, ano);
}

template <class Year>
bool cut::try_date(std::size_t day, std::size_t month, std::size_t year, std::size_t year_width,
                   Year&& map, TDateTime& out) const
{
    const int d = date_part(m_bytes, day, 2), m = date_part(m_bytes, month, 2), y = date_part(m_bytes, year, year_width);
    TDateTime data = 0;
    // The size must match exactly, so a field cut short by the line or wider than the pattern is
    // refused. The parts are tested before map runs, so a year rule never receives -1.
    if (m_bytes.size() != 4 + year_width || d < 0 || m < 0 || y < 0 || !TryEncodeDate(map(y), m, d, data))
        return false;
    out = data;
    return true;
}

template <class Year>
TDateTime cut::date(std::size_t day, std::size_t month, std::size_t year, std::size_t year_width,
                    Year&& map) const
{
    TDateTime data = 0;
    if (!try_date(day, month, year, year_width, std::forward<Year>(map), data))
        refuse("'" + text() + "' is not a valid date");
    return data;
}

bool cut::try_date_ddmmyyyy(TDateTime& out) const
{
    return try_date(0, 2, 4, 4, [](int y) { return y; }, out);
}

TDateTime cut::date_ddmmyyyy() const
{
    return date(0, 2, 4, 4, [](int y) { return y; });
}

TDateTime cut::date_yyyymmdd() const
{
    // In "20260315" the day is at offset 6, the month at 4 and the year at 0.
    return date(6, 4, 0, 4, [](int y) { return y; });
}

TDateTime cut::date_ddmmyy_in_window() const
{
    return date(0, 2, 4, 2, [](int y) { return ano_na_janela(y); });
}

// Reads the clock once for a rule that can be kept and given to date_ddmmyy for a whole file;
// date_ddmmyy_in_window asks the clock again for each field.
regra_de_ano seculo_do_relogio()
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(Now(), ano, mes, dia);
    return seculo_corrente(ano);
}

TDateTime cut::date_ddmmyy(int pivot, int seculo) const
{
    return date(0, 2, 4, 2, [&](int y) { return ano_de_dois_digitos(y, pivot, seculo); });
}

// Converted to one byte per position, so that field can use positions as offsets. m_bytes views
// m_own and relies on m_own being declared, and so initialized, first.
record::record(std::string_view utf8_line, int line)
    : m_own(SomenteAscii(utf8_line) ? std::string(utf8_line) : runtime::utf8_to_cp1252(utf8_line)),
      m_bytes(m_own), m_line(line)
{
}

// Copies nothing: the bytes must outlive the record, its copies and every cut taken from them.
record record::view(std::string_view cp1252_bytes, int line)
{
    record r;
    r.m_bytes = cp1252_bytes;
    r.m_line = line;
    return r;
}

record::record(const record& other) : m_own(other.m_own), m_bytes(other.m_bytes), m_line(other.m_line)
{
    // A copy of an owning record must view its own string, or it would dangle once the other is
    // gone. A record made by view keeps pointing at the outside bytes. With copying declared there
    // is no implicit move, so a moved record is handled here too.
    if (other.m_bytes.data() == other.m_own.data()) m_bytes = m_own;
}

record& record::operator=(const record& other)
{
    if (this != &other) {
        m_own = other.m_own;
        m_bytes = other.m_bytes.data() == other.m_own.data() ? std::string_view(m_own) : other.m_bytes;
        m_line = other.m_line;
    }
    return *this;
}

cut record::field(int from, int width) const
{
    if (from < 1 || width <= 0) return cut(std::string_view());
    // Past the end the cut is empty but keeps its positions, so a conversion error can still name
    // the field; substr would throw here.
    if (from > length()) return cut(std::string_view(), from, width, m_line);
    return cut(m_bytes.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(width)), from,
               width, m_line);
}

// ---- CNAB 240 returns ----

void read_segment_groups(const TStringList& lines, int first, int last,
                         const std::vector<segment>& group, const std::function<void()>& close,
                         int column, int last_follower)
{
    last = std::min(last, lines.Count() - 1);
    // With last 9 and last_follower 10, a group opened on line index 9 may take index 10, but
    // index 10 opens no group. The default of -1 leaves both limits equal.
    const int last_completing = std::min(std::max(last, last_follower), lines.Count() - 1);
    int i = std::max(first, 0);
    while (i <= last) {
        bool read_any = false;
        const auto known = [&](int k) {
            const std::string letter = record(lines[k]).text(column, 1);
            for (const segment& s : group)
                if (letter.size() == 1 && letter[0] == s.letter) return true;
            return false;
        };
        // Each segment takes at most one line. For a group T, U the lines T, Y, U make one group
        // with Y passed over, while T, T, U make two: the second T is known, does not match U, and
        // stays for the next group.
        for (const segment& s : group) {
            // Inside a group, a segment the reader does not know is passed over.
            while (read_any && i <= last_completing && !known(i)) ++i;
            if (i > (read_any ? last_completing : last)) break;
            // Indexes count from 0 and the lines named in errors from 1.
            const record r(lines[i], i + 1);
            const std::string letter = r.text(column, 1);
            // The segment is absent from this group; the same line is then tried against the next
            // one.
            if (letter.size() != 1 || letter[0] != s.letter) continue;
            if (s.read) s.read(r);
            read_any = true;
            ++i;
        }
        // Either a segment moved i on or the else does, so the walk always ends.
        if (read_any)
            close();
        else
            ++i;  // a segment the reader does not know
    }
}

std::string describe_reasons(std::string_view field,
                             const std::function<std::string(std::string_view code)>& text_of)
{
    // One code goes to text_of as it stands, blanks included.
    if (Length(Trim(field)) < 3) return text_of(field);
    std::string description;
    // Pair by pair from the start of the field, so that a blank pair inside it never hides the
    // codes after it.
    std::string rest(field);
    // "0102  05  " gives 01, 02, a blank pair and 05, then stops because only blanks are left. The
    // blank pair is handed to text_of as well. Copy counts from 1, so Copy(rest, 3) drops the pair
    // just read.
    while (!Trim(rest).empty()) {
        if (!description.empty()) description += " / ";
        description += text_of(Copy(rest, 1, 2));
        rest = Copy(rest, 3);
    }
    return description;
}

}  // namespace cnab
