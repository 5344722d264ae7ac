/*
 * Works on UTF-8 text that is held as bytes but addressed by character. utf8_next is the one
 * decoder under it all: counting, offsets, case mapping and the locale-like compare step through a
 * string by the length it returns. Character positions are turned into byte offsets by utf8_offset
 * before cutting or searching, and turned back by char_count. The accent-aware functions go
 * through upper_char and lower_char, while the plain ones touch ASCII bytes alone. No state is
 * kept between calls, so results depend on the arguments alone.
 */
#include "runtime/strutils.h"

#include <algorithm>

namespace runtime {

// The caller must pass i < s.size(), because the first byte is read unchecked. A real U+FFFD in
// the text comes back with length 3, so callers tell it from an invalid byte by testing for length
// 1.
char32_t utf8_next(std::string_view s, std::size_t i, std::size_t& length)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Checks the bounds before reading, so a sequence cut off by the end of the text fails here
    // instead of reading past it.
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return k < s.size() && byte(k) >= lo && byte(k) <= hi;
    };
    const unsigned b = byte(i);
    length = 1;
    if (b < 0x80)
        return b;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
    // Example: C3 A7 gives 0x03 << 6 | 0x27 = 0xE7, "ç".
    if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
        length = 2;
        return (b & 0x1F) << 6 | (byte(i + 1) & 0x3F);
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // The second byte has a narrower range after two leads: after E0 a value below A0 would be
        // an overlong form, and after ED a value above 9F would be a surrogate.
        unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        if (cont(i + 1, lo, hi) && cont(i + 2)) {
            length = 3;
            return (b & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
        }
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF, the last code point.
        unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        if (cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3)) {
            length = 4;
            return (b & 0x07) << 18 | (byte(i + 1) & 0x3F) << 12 | (byte(i + 2) & 0x3F) << 6 |
                   (byte(i + 3) & 0x3F);
        }
    }
    return 0xFFFD;
}

// The reserve is an upper bound, since each character takes at least one byte.
std::u32string utf8_decode(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0, len; i < s.size(); i += len)
        out += utf8_next(s, i, len);
    return out;
}

// The code point is not checked: a surrogate or a value above U+10FFFF would be written as bytes
// that utf8_next rejects. Example: U+20AC takes the three-byte branch and gives E2 82 AC.
void utf8_append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_encode(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        utf8_append(out, c);
    return out;
}

// Stops at whichever comes first, the end of the text or the wanted character, so the result can
// go straight to substr without throwing.
std::size_t utf8_offset(std::string_view s, std::size_t char_index)
{
    std::size_t i = 0, len;
    for (; i < s.size() && char_index > 0; --char_index) {
        utf8_next(s, i, len);
        i += len;
    }
    return i;
}

namespace {

std::size_t char_count(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0, len; i < s.size(); i += len, ++n)
        utf8_next(s, i, len);
    return n;
}

// Every pair mapped here has the same UTF-8 length in both cases, so byte offsets found in a
// case-folded copy hold in the original. The dotted and dotless i and the long s stay as they
// are for that reason.
bool is_upper_latin(char32_t c)
{
    // 0xD7 is the multiplication sign, which sits among the capitals but has no case.
    if (c >= 0xC0 && c <= 0xDE)
        return c != 0xD7;
    // In these runs each capital is even and its small letter is the next odd number; in the runs
    // tested next it is the other way round. The gaps between them hold characters without such a
    // neighbour.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1;
    return c == 0x178;
}

bool is_lower_latin(char32_t c)
{
    // 0xF7 is the division sign. The sharp s (0xDF) lies just below the range, as it has no single
    // capital here.
    if (c >= 0xE0 && c <= 0xFF)
        return c != 0xF7;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 0;
    return false;
}

// Applies f to each character and encodes the result again. StringReplace relies on the output
// having the same byte layout as the input, so f must not change a character's encoded length.
template <class F>
std::string map_chars(std::string_view s, F f)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0, len; i < s.size(); i += len) {
        char32_t c = utf8_next(s, i, len);
        if (c == 0xFFFD && len == 1)
            out += s[i];  // an invalid byte passes through untouched
        else
            utf8_append(out, f(c));
    }
    return out;
}

// The letter an accented Latin letter sorts with (lower case), 0 for a non-letter.
char32_t base_letter(char32_t c)
{
    // Lower-casing first lets the tables below serve both cases; U+0178 becomes 0xFF here and is
    // answered by the Latin-1 table.
    c = lower_char(c);
    if (c >= 'a' && c <= 'z')
        return c;
    if (c >= 0xE0 && c <= 0xFF && c != 0xF7) {
        // One letter per code point from 0xE0 on, so the position matters: 0xE9 ("é") reads index
        // 9, an "e". The slash only holds the place of 0xF7, which the condition above keeps out.
        static const char base[] = "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
        return static_cast<unsigned char>(base[c - 0xE0]);
    }
    if (c == 0xDF)
        return 's';
    struct range { char32_t from, to; char letter; };
    static const range ranges[] = {
        {0x100, 0x105, 'a'}, {0x106, 0x10D, 'c'}, {0x10E, 0x111, 'd'}, {0x112, 0x11B, 'e'},
        {0x11C, 0x123, 'g'}, {0x124, 0x127, 'h'}, {0x128, 0x131, 'i'}, {0x132, 0x133, 'i'},
        {0x134, 0x135, 'j'}, {0x136, 0x138, 'k'}, {0x139, 0x142, 'l'}, {0x143, 0x14B, 'n'},
        {0x14C, 0x153, 'o'}, {0x154, 0x159, 'r'}, {0x15A, 0x161, 's'}, {0x162, 0x167, 't'},
        {0x168, 0x173, 'u'}, {0x174, 0x175, 'w'}, {0x176, 0x178, 'y'}, {0x179, 0x17E, 'z'},
        {0x17F, 0x17F, 's'},
    };
    for (const auto& r : ranges)
        if (c >= r.from && c <= r.to)
            return static_cast<char32_t>(r.letter);
    return 0;
}

// Primary weight: punctuation and symbols first, then digits, then letters (accents and case
// ignored), then the rest of Unicode.
std::uint32_t primary_weight(char32_t c)
{
    // The added constants keep the groups apart, since each is larger than any weight in the group
    // before. Example: "-" weighs 0x2D, "1" weighs 0x20031 and both "e" and "É" weigh 0x30065.
    if (char32_t b = base_letter(c))
        return 0x30000 + b;
    if (c >= '0' && c <= '9')
        return 0x20000 + c;
    if (c < 0x180)
        return c;
    return 0x40000 + c;
}

int sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

char32_t upper_char(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (!is_lower_latin(c))
        return c;
    // Must come before the range arithmetic: the capital of 0xFF lies in Latin Extended-A, not
    // 0x20 below it.
    if (c == 0xFF)
        return 0x178;
    if (c >= 0xE0 && c <= 0xFE)
        return c - 0x20;
    // What is left is Latin Extended-A, where the capital directly precedes its small letter.
    return c - 1;
}

char32_t lower_char(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (!is_upper_latin(c))
        return c;
    // The counterpart of the special case in upper_char; adding 1 would give 0x179, another
    // letter's capital.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0xC0 && c <= 0xDE)
        return c + 0x20;
    return c + 1;
}

}  // namespace runtime

using runtime::utf8_next;

// Working byte by byte is enough: the bytes of a multi-byte character are all 0x80 or above and
// never match the range.
std::string UpperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return runtime::map_chars(s, runtime::upper_char); }
std::string AnsiLowerCase(std::string_view s) { return runtime::map_chars(s, runtime::lower_char); }

namespace {
// The cast matters where char is signed: without it the bytes of accented letters would be
// negative and be trimmed as blanks.
bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string Trim(std::string_view s)
{
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && blank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && blank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

// Searches in a folded copy but cuts from the original, so text outside the matches keeps its
// case. Replaced text is not searched again and matches do not overlap: "aa" to "b" in "aaa" gives
// "ba".
std::string StringReplace(std::string_view s, std::string_view old_pattern,
                          std::string_view new_pattern, TReplaceFlags flags)
{
    // An empty needle would be found at every position without moving from forward, and the loop
    // would not end.
    if (old_pattern.empty())
        return std::string(s);
    const bool ignore_case = flags & rfIgnoreCase;
    // Upper-casing keeps every character's byte length, so offsets in the folded copy hold.
    const std::string hay = ignore_case ? AnsiUpperCase(s) : std::string(s);
    const std::string needle = ignore_case ? AnsiUpperCase(old_pattern) : std::string(old_pattern);
    std::string out;
    std::size_t from = 0;
    while (from <= hay.size()) {
        std::size_t at = hay.find(needle, from);
        if (at == std::string::npos)
            break;
        out.append(s.substr(from, at - from));
        out.append(new_pattern);
        // When the match ends the text, from equals hay.size(); the next find then fails and
        // nothing is left to append.
        from = at + needle.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    if (from < s.size())
        out.append(s.substr(from));
    return out;
}

int Pos(std::string_view sub, std::string_view s, int offset)
{
    if (sub.empty() || offset < 1)
        return 0;
    // Characters to bytes for the search, then bytes to characters for the result. Example:
    // Pos("b", "çab") finds byte 3, counts two characters before it and returns 3.
    const std::size_t start = runtime::utf8_offset(s, static_cast<std::size_t>(offset - 1));
    if (start >= s.size())
        return 0;
    const std::size_t at = s.find(sub, start);
    if (at == std::string_view::npos)
        return 0;
    return static_cast<int>(runtime::char_count(s.substr(0, at))) + 1;
}

std::string Copy(std::string_view s, int index, int count)
{
    if (count <= 0)
        return {};
    // Only the start is moved; count stays as given, so Copy("abc", -1, 2) gives "ab".
    if (index < 1)
        index = 1;
    const std::size_t from = runtime::utf8_offset(s, static_cast<std::size_t>(index - 1));
    // Measured on the rest of the text, so it is a byte length and not an end position. Example:
    // Copy("ação", 2, 2) gets from = 1 and len = 4, the bytes of "çã".
    const std::size_t len = runtime::utf8_offset(s.substr(from), static_cast<std::size_t>(count));
    return std::string(s.substr(from, len));
}

std::string Copy(std::string_view s, int index)
{
    if (index < 1)
        index = 1;
    return std::string(s.substr(runtime::utf8_offset(s, static_cast<std::size_t>(index - 1))));
}

int Length(std::string_view s) { return static_cast<int>(runtime::char_count(s)); }

// Compares bytes, so quote has to be an ASCII character; such a byte cannot occur inside a
// multi-byte one. Example: O'Neil with a single quote gives 'O''Neil'.
std::string AnsiQuotedStr(std::string_view s, char quote)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += quote;
    for (char c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// The sign carries the order and the size is just a difference, so test against zero, not against
// 1 or -1. When one text begins the other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Folding to upper case also fixes where the symbols between "Z" and "a" sort: "_" (0x5F)
        // comes after every letter.
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y)
            return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Compares in steps, each used only when the one before ties: base letters, length, then accents.
// A later letter thus outweighs an earlier accent: "aça" sorts before "acb", yet "acao" sorts
// before "ação".
int AnsiCompareText(std::string_view a, std::string_view b)
{
    const std::u32string x = runtime::utf8_decode(a), y = runtime::utf8_decode(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto wx = runtime::primary_weight(x[i]), wy = runtime::primary_weight(y[i]);
        if (wx != wy)
            return wx < wy ? -1 : 1;
    }
    // Lengths are in characters, not bytes, so accented letters do not make a text count as
    // longer.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // Same letters: the unaccented one first; case never counts.
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cx = runtime::lower_char(x[i]), cy = runtime::lower_char(y[i]);
        // Equal weights mean the same base letter or the same character. Plain letters have lower
        // code points than their accented forms, which puts them first.
        if (cx != cy)
            return runtime::sign(static_cast<long long>(cx) - static_cast<long long>(cy));
    }
    return 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }
