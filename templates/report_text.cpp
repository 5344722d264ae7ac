/*
 * Turns a tree of components into indented object text and parses such text back into a tree.
 * Writing walks the tree depth first and appends finished lines to one vector. Reading is a
 * recursive descent over a vector of lines with a single cursor, where each level of recursion
 * expects two more blanks of indentation. Strings pass through UTF-16 units in both directions,
 * because characters outside printable ASCII are written as numeric codes. A value that cannot be
 * written raises std::invalid_argument, while faulty text raises std::runtime_error with a line
 * number.
 */
#include "templates/report_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace templates {

// Items are values that may hold a list_value again, so the comparison is defined outside the
// struct, where both types are complete.
bool list_value::operator==(const list_value& other) const { return items == other.items; }

// Searches in stored order, so the first of two equal names wins. The pointer leads into
// properties and can dangle once a property is added or removed.
const value* component::find(std::string_view property_name) const
{
    for (const auto& p : properties)
        if (p.name == property_name)
            return &p.val;
    return nullptr;
}

// Looks at direct children, not at deeper levels. The pointer leads into children and is bound to
// that vector in the same way.
const component* component::child(std::string_view object_name) const
{
    for (const auto& c : children)
        if (c.name == object_name)
            return &c;
    return nullptr;
}

namespace {

// The engine cuts long strings every 64 characters and writes 64 hex digits per line.
constexpr std::size_t line_length = 64;

std::string indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

// The engine keeps its strings as UTF-16; character codes are UTF-16 units.
std::u16string utf8_to_units(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        // The lead byte gives the length and the first payload bits: É is C3 89, so cp starts as 3
        // with n = 2, and the second byte makes it C9. A stray continuation byte matches no branch
        // and is refused.
        if (b < 0x80) { cp = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 4; }
        else throw std::invalid_argument("invalid UTF-8 in a report string");
        // Tested before the continuation bytes are read, so the loop below stays inside s when the
        // text stops in the middle of a character.
        if (i + n > s.size())
            throw std::invalid_argument("invalid UTF-8 in a report string");
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                throw std::invalid_argument("invalid UTF-8 in a report string");
            cp = (cp << 6) | (c & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            // Beyond 16 bits a character takes two units: 1F600 less 10000 is F600, whose upper
            // ten bits give D83D and lower ten DE00. In the text that is #55357#56832.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string units_to_utf8(const std::u16string& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        // Joins a high unit with the low unit right after it and skips the second. A surrogate
        // without its partner is encoded alone in three bytes, which utf8_to_units turns back into
        // the same unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, cp);
    }
    return out;
}

// DEL is a control character: inside quotes the reader refuses it.
bool plain(char16_t u) { return u >= ' ' && u < 127 && u != '\''; }

// One piece of a string: quoted runs of plain characters, everything else as #code.
std::string encode_units(const std::u16string& units, std::size_t from, std::size_t to)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = from; i < to; ++i) {
        const char16_t u = units[i];
        if (plain(u)) {
            if (!quoted) { out.push_back('\''); quoted = true; }
            out.push_back(static_cast<char>(u));
        } else {
            // The open run is closed before a code: a'b becomes 'a'#39'b', and SÉRIE becomes
            // 'S'#201'RIE'. The writer therefore does not double apostrophes.
            if (quoted) { out.push_back('\''); quoted = false; }
            out += '#' + std::to_string(static_cast<unsigned>(u));
        }
    }
    if (quoted)
        out.push_back('\'');
    return out;
}

std::string encode_short_string(std::string_view s)
{
    const auto units = utf8_to_units(s);
    // encode_units gives nothing at all for an empty range, and a property line with nothing after
    // the equals sign means that the string starts on the next line.
    return units.empty() ? "''" : encode_units(units, 0, units.size());
}

// Extended values are written in fixed notation with 16 significant digits and 18 decimals.
std::string format_float(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("a report length or weight must be finite");
    // Zero gets its exponent by hand, since its logarithm is minus infinity and cannot become an
    // int.
    int exponent = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(v))));
    // 12.5 has exponent 1 and gets 14 decimals; 0.001 has exponent -3 and is held at 18; 1e20
    // would get -5 and is held at 0.
    const int decimals = std::max(0, std::min(18, 15 - exponent));
    // Every digit of the integer part, however many: 1e100 has 101.
    std::string s(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, v)), '\0');
    std::snprintf(s.data(), s.size() + 1, "%.*f", decimals, v);
    // With 0 decimals printf leaves out the point. The reader tells a double from an integer by
    // it, so 1e20 gets one here and 18 zeros below.
    if (s.find('.') == std::string::npos)
        s += '.';
    const auto have = s.size() - s.find('.') - 1;
    s.append(18 - std::min<std::size_t>(18, have), '0');
    return s;
}

// Gives the text of a value that fits on one line, for plain properties and list items alike.
// write_property handles raw data and lists before it comes here, so from there the two throwing
// overloads are reached through list items.
std::string scalar_text(const value& v)
{
    struct visitor {
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return format_float(d); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(const std::string& s) const { return encode_short_string(s); }
        std::string operator()(const identifier& id) const { return id.name; }
        std::string operator()(const set_value& set) const
        {
            std::string out = "[";
            for (std::size_t i = 0; i < set.members.size(); ++i)
                out += (i ? ", " : "") + set.members[i];
            return out + "]";
        }
        std::string operator()(const binary_value&) const
        {
            throw std::invalid_argument("raw data cannot stand inside a list");
        }
        std::string operator()(const list_value&) const
        {
            throw std::invalid_argument("a list cannot stand inside a list");
        }
    };
    return std::visit(visitor{}, v);
}

void write_property(std::vector<std::string>& out, const property& p, int depth)
{
    const std::string head = indent(depth) + p.name + " = ";
    const std::string more = indent(depth + 1);
    // Length is counted in UTF-16 units, not in bytes or written characters: 64 units stay on the
    // property's line, while 150 are cut into 64, 64 and 22.
    if (const auto* s = std::get_if<std::string>(&p.val)) {
        const auto units = utf8_to_units(*s);
        if (units.size() <= line_length) {
            out.push_back(head + encode_short_string(*s));
            return;
        }
        out.push_back(head);  // the engine starts a long string on the next line
        // A cut may fall between the two halves of a surrogate pair. The reader gathers the units
        // of all pieces before converting to UTF-8, so the halves meet again.
        for (std::size_t from = 0; from < units.size(); from += line_length) {
            const auto to = std::min(units.size(), from + line_length);
            out.push_back(more + encode_units(units, from, to) + (to < units.size() ? " +" : ""));
        }
        return;
    }
    if (const auto* b = std::get_if<binary_value>(&p.val)) {
        static const char digits[] = "0123456789ABCDEF";
        if (b->bytes.empty()) {
            out.push_back(head + "{}");
            return;
        }
        out.push_back(head + "{");
        std::string line;
        for (std::size_t i = 0; i < b->bytes.size(); ++i) {
            // Plain char may be signed; without the cast a byte above 7F could give a negative
            // index.
            const auto c = static_cast<unsigned char>(b->bytes[i]);
            line.push_back(digits[c >> 4]);
            line.push_back(digits[c & 15]);
            // 64 digits are 32 bytes, so 40 bytes make one full line and one of 16 digits, and the
            // brace closes the last line.
            if (line.size() == line_length || i + 1 == b->bytes.size()) {
                out.push_back(more + line + (i + 1 == b->bytes.size() ? "}" : ""));
                line.clear();
            }
        }
        return;
    }
    if (const auto* l = std::get_if<list_value>(&p.val)) {
        // The closing parenthesis hangs on the last item, so a list without items needs its own
        // form.
        if (l->items.empty()) {
            out.push_back(head + "()");
            return;
        }
        out.push_back(head + "(");
        for (std::size_t i = 0; i < l->items.size(); ++i)
            out.push_back(more + scalar_text(l->items[i]) + (i + 1 == l->items.size() ? ")" : ""));
        return;
    }
    out.push_back(head + scalar_text(p.val));
}

void write_component(std::vector<std::string>& out, const component& c, int depth)
{
    out.push_back(indent(depth) + "object " + c.name + ": " + c.class_name);
    // Properties must come before owned objects: read_object refuses a property that follows a
    // child.
    for (const auto& p : c.properties)
        write_property(out, p, depth + 1);
    for (const auto& child : c.children)
        write_component(out, child, depth + 1);
    out.push_back(indent(depth) + "end");
}

// ---------------------------------------------------------------- reader

class reader {
public:
    // Keeps a reference, so the lines must outlive the reader. The string views passed between its
    // methods point into them as well.
    explicit reader(const std::vector<std::string>& lines) : m_lines(lines) {}

    component read_root()
    {
        // The root has to start on the very first line. Blank lines are skipped after its end, but
        // inside an object they fail the indentation check.
        component root = read_object(0);
        while (m_next < m_lines.size() && trimmed(m_next).empty())
            ++m_next;
        if (m_next < m_lines.size())
            fail(m_next, "text after the end of the report object");
        return root;
    }

private:
    const std::vector<std::string>& m_lines;
    std::size_t m_next = 0;

    [[noreturn]] void fail(std::size_t line, const std::string& why) const
    {
        throw std::runtime_error("report text, line " + std::to_string(line + 1) + ": " + why);
    }

    // Trailing blanks and tabs carry no meaning.
    std::string_view trimmed(std::size_t i) const
    {
        std::string_view s = m_lines[i];
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // The line's content after exactly the indentation of depth, or fails.
    std::string_view at_depth(std::size_t i, int depth) const
    {
        const std::string_view s = trimmed(i);
        const auto n = static_cast<std::size_t>(depth) * 2;
        // Deeper indentation fails just like shallower: at depth 2 the content must start at
        // offset 4 exactly. A line with no content fails the size test.
        if (s.size() <= n || s.find_first_not_of(' ') != n)
            fail(i, "expected indentation of " + std::to_string(n) + " blanks");
        return s.substr(n);
    }

    std::size_t take_line()
    {
        if (m_next >= m_lines.size())
            fail(m_lines.empty() ? 0 : m_lines.size() - 1, "unexpected end of text");
        return m_next++;
    }

    static bool is_name_char(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    }

    static bool is_name(std::string_view s, bool dotted)
    {
        if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
            return false;
        // Starts as true so that a leading dot is refused like two dots in a row, and the final
        // test refuses a trailing one. With dotted set, Font.Size passes, but .Size, Font..Size
        // and Font. fail.
        bool after_dot = true;
        for (char c : s) {
            if (c == '.') {
                if (!dotted || after_dot)
                    return false;
                after_dot = true;
            } else if (is_name_char(c)) {
                after_dot = false;
            } else {
                return false;
            }
        }
        return !after_dot;
    }

    component read_object(int depth)
    {
        const std::size_t i = take_line();
        const std::string_view s = at_depth(i, depth);
        if (!s.starts_with("object "))
            fail(i, "expected an object line");
        const auto rest = s.substr(7);
        const auto colon = rest.find(": ");
        if (colon == std::string_view::npos || !is_name(rest.substr(0, colon), false) ||
            !is_name(rest.substr(colon + 2), false))
            fail(i, "malformed object line");
        component c;
        c.name = std::string(rest.substr(0, colon));
        c.class_name = std::string(rest.substr(colon + 2));
        for (;;) {
            if (m_next >= m_lines.size())
                fail(i, "object " + c.name + " is not closed");
            const std::string_view line = trimmed(m_next);
            const std::string close = indent(depth) + "end";
            // Compared before the indentation check, because the closing line stands one level
            // shallower than the object's contents.
            if (line == close) {
                ++m_next;
                return c;
            }
            // This only peeks; the cursor stays put, and read_object or read_property takes the
            // same line again.
            const std::string_view inner = at_depth(m_next, depth + 1);
            if (inner.starts_with("object ")) {
                c.children.push_back(read_object(depth + 1));
            } else {
                if (!c.children.empty())
                    fail(m_next, "property after an owned object");
                c.properties.push_back(read_property(depth + 1));
            }
        }
    }

    property read_property(int depth)
    {
        const std::size_t i = take_line();
        const std::string_view s = at_depth(i, depth);
        // The first match counts, so the same characters inside a quoted value do not matter. No
        // blank is required after the sign, as trimming removes it when the value is empty.
        const auto eq = s.find(" =");
        if (eq == std::string_view::npos || !is_name(s.substr(0, eq), true))
            fail(i, "malformed property line");
        property p;
        p.name = std::string(s.substr(0, eq));
        std::string_view rest = s.substr(eq + 2);
        if (!rest.empty()) {
            if (rest[0] != ' ' || rest.size() == 1)
                fail(i, "malformed property line");
            rest.remove_prefix(1);
        }
        if (rest.empty()) {
            p.val = read_continued_string(depth + 1);
        } else if (rest == "()") {
            p.val = list_value{};
        } else if (rest == "(") {
            p.val = read_list(depth + 1);
        } else if (rest == "{}") {
            p.val = binary_value{};
        } else if (rest == "{") {
            p.val = read_binary(depth + 1);
        } else if (rest[0] == '\'' || rest[0] == '#') {
            // Also accepts a string that begins on the property's line and goes on after a plus, a
            // form the writer does not produce. The units are handed on, so conversion waits for
            // the whole string.
            std::u16string units;
            if (parse_string_piece(i, rest, units))
                p.val = units_to_utf8(read_string_pieces(depth + 1, units));
            else
                p.val = units_to_utf8(units);
        } else {
            p.val = parse_scalar(i, rest);
        }
        return p;
    }

    // Decodes quoted runs and #codes; returns true when the piece ends with " +".
    bool parse_string_piece(std::size_t line, std::string_view s, std::u16string& units) const
    {
        std::size_t k = 0;
        bool any = false;
        while (k < s.size()) {
            if (s[k] == '\'') {
                ++k;
                for (;;) {
                    if (k >= s.size())
                        fail(line, "unterminated string");
                    if (s[k] == '\'') {
                        // Inside quotes a doubled apostrophe stands for one, so 'a''b' and the
                        // writer's 'a'#39'b' read the same.
                        if (k + 1 < s.size() && s[k + 1] == '\'') {
                            units.push_back(u'\'');
                            k += 2;
                            continue;
                        }
                        ++k;
                        break;
                    }
                    const auto c = static_cast<unsigned char>(s[k]);
                    if (c < ' ' || c > 126)
                        fail(line, "character outside ASCII in a string");
                    units.push_back(c);
                    ++k;
                }
                any = true;
            } else if (s[k] == '#') {
                ++k;
                unsigned code = 0;
                // Parsing stops at the first non-digit, so #13#10 gives two units. A code must fit
                // in 16 bits.
                const auto [end, ec] = std::from_chars(s.data() + k, s.data() + s.size(), code);
                if (ec != std::errc{} || end == s.data() + k || code > 0xFFFF)
                    fail(line, "malformed character code");
                units.push_back(static_cast<char16_t>(code));
                k = static_cast<std::size_t>(end - s.data());
                any = true;
            } else if (any && s.substr(k) == " +") {
                // The plus counts only as the whole rest of the line after at least one run or
                // code; standing alone it is malformed.
                return true;
            } else {
                fail(line, "malformed string");
            }
        }
        if (!any)
            fail(line, "malformed string");
        return false;
    }

    std::u16string read_string_pieces(int depth, std::u16string units)
    {
        for (;;) {
            const std::size_t i = take_line();
            if (!parse_string_piece(i, at_depth(i, depth), units))
                return units;
        }
    }

    std::string read_continued_string(int depth)
    {
        return units_to_utf8(read_string_pieces(depth, {}));
    }

    list_value read_list(int depth)
    {
        list_value l;
        for (;;) {
            const std::size_t i = take_line();
            std::string_view s = at_depth(i, depth);
            // A parenthesis within a quoted item is not taken for the end, because such an item
            // ends with its quote: 'a)' goes on to the next line, while 'a)') closes the list.
            const bool last = s.ends_with(')');
            if (last)
                s.remove_suffix(1);
            if (s.empty())
                fail(i, "empty list item");
            if (s[0] == '\'' || s[0] == '#') {
                std::u16string units;
                if (parse_string_piece(i, s, units))
                    fail(i, "a list item stands on one line");
                l.items.push_back(units_to_utf8(units));
            } else {
                l.items.push_back(parse_scalar(i, s));
            }
            if (last)
                return l;
        }
    }

    binary_value read_binary(int depth)
    {
        binary_value b;
        for (;;) {
            const std::size_t i = take_line();
            std::string_view s = at_depth(i, depth);
            const bool last = s.ends_with('}');
            if (last)
                s.remove_suffix(1);
            // Lines shorter than 64 digits are accepted anywhere, but each must hold whole bytes,
            // so a brace alone on a line fails.
            if (s.empty() || s.size() % 2 != 0 || s.size() > line_length)
                fail(i, "malformed hexadecimal line");
            for (std::size_t k = 0; k < s.size(); k += 2) {
                unsigned byte = 0;
                const auto [end, ec] = std::from_chars(s.data() + k, s.data() + k + 2, byte, 16);
                if (ec != std::errc{} || end != s.data() + k + 2)
                    fail(i, "malformed hexadecimal line");
                b.bytes.push_back(static_cast<char>(byte));
            }
            if (last)
                return b;
        }
    }

    value parse_scalar(std::size_t line, std::string_view s) const
    {
        // Expects s not to be empty, which both callers check. True and False come first because
        // they would also pass as identifiers; written as true, the word does become an
        // identifier.
        if (s == "True")
            return true;
        if (s == "False")
            return false;
        if (s[0] == '[') {
            // A lone opening bracket fails here, which keeps the length computed below from
            // wrapping under zero.
            if (s.back() != ']')
                fail(line, "malformed set");
            set_value set;
            std::string_view inner = s.substr(1, s.size() - 2);
            while (!inner.empty()) {
                const auto comma = inner.find(", ");
                const auto member = inner.substr(0, comma);
                if (!is_name(member, false))
                    fail(line, "malformed set");
                set.members.emplace_back(member);
                if (comma == std::string_view::npos)
                    break;
                inner.remove_prefix(comma + 2);
                if (inner.empty())
                    fail(line, "malformed set");
            }
            return set;
        }
        if (s[0] == '-' || (s[0] >= '0' && s[0] <= '9')) {
            // A point or an exponent makes a double, anything else an integer: 5 becomes an int64
            // and 5.0 a double. An integer too large for 64 bits fails instead of turning into a
            // double.
            if (s.find_first_of(".eE") != std::string_view::npos) {
                double d = 0;
                const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
                if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(d))
                    fail(line, "malformed number");
                return d;
            }
            std::int64_t n = 0;
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (ec != std::errc{} || end != s.data() + s.size())
                fail(line, "malformed number");
            return n;
        }
        if (!is_name(s, true))
            fail(line, "malformed value");
        return identifier{std::string(s)};
    }
};

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // A final line break adds no empty line, and a last line without one is still taken. Empty
    // lines in between are kept, so the line numbers in messages match the text.
    while (from < text.size()) {
        auto to = text.find('\n', from);
        if (to == std::string_view::npos)
            to = text.size();
        auto line = text.substr(from, to - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        from = to + 1;
    }
    return lines;
}

}  // namespace

std::vector<std::string> write_report_lines(const component& root)
{
    std::vector<std::string> out;
    write_component(out, root, 0);
    return out;
}

std::string write_report_text(const component& root)
{
    std::string text;
    for (const auto& line : write_report_lines(root))
        text += line + "\r\n";
    return text;
}

component read_report_lines(const std::vector<std::string>& lines)
{
    return reader(lines).read_root();
}

// The split lines are a temporary that lives until parsing is done. The returned tree owns its
// strings and keeps no view of text.
component read_report_text(std::string_view text) { return read_report_lines(split_lines(text)); }

}  // namespace templates
