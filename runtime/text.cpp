/*
 * Converts text between UTF-8, which the program works in, and the bytes of files in Windows-1252,
 * ISO-8859-1, ASCII or UTF-16. Bytes read are decoded and may have their line ends unified; text
 * to write is encoded in memory first and then handed over in one call. Characters the target
 * cannot hold become "?" instead of raising an error. The code page tables are the only shared
 * state and are not changed once built.
 */
#include "runtime/text.h"

#include "runtime/files.h"
#include "runtime/strutils.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <unordered_map>

namespace runtime {
namespace {

// One byte of the 8-bit code page to its code point, and back. The tables come from glibc's
// iconv once; conversions are then lookups, the same from every thread.
struct code_page_table {
    std::array<char32_t, 256> to_unicode{};
    std::unordered_map<char32_t, unsigned char> from_unicode;
};

code_page_table build_table(const char* iconv_name)
{
    code_page_table t;
    iconv_t cd = iconv_open("UTF-32LE", iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + iconv_name);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        // Room for two code points, so that the test for exactly 4 bytes left accepts one and no
        // more.
        unsigned char out[8] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inleft = 1, outleft = sizeof out;
        // Resets the converter, so that a byte that failed leaves nothing behind for the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t cp;
        if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && outleft == 4)
            cp = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        else
            // The five holes of Windows-1252 (0x81, 0x8D, 0x8F, 0x90, 0x9D): Windows maps them
            // to the C1 control of the same number, and so do we, both ways.
            cp = static_cast<char32_t>(b);
        t.to_unicode[b] = cp;
        // emplace keeps the first entry, so if two bytes gave the same code point the lower one
        // would be used for encoding.
        t.from_unicode.emplace(cp, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
    return t;
}

// Both tables are built at the first call, whichever is asked for; C++ lets one thread build them
// while others wait. UTF-8 has no table and would get the Latin-1 one, so callers deal with it
// beforehand.
const code_page_table& table(code_page cp)
{
    static const code_page_table cp1252 = build_table("WINDOWS-1252");
    static const code_page_table latin1 = build_table("ISO-8859-1");
    return cp == code_page::windows1252 ? cp1252 : latin1;
}

// Valid UTF-8 stays; each invalid byte becomes "?".
std::string clean_utf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len;
        char32_t c = utf8_next(s, i, len);
        // The length test keeps a real U+FFFD, which is three valid bytes, from being replaced.
        if (c == 0xFFFD && len == 1)
            out += '?';
        else
            out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

// UTF-16 bytes (after the byte-order mark) to UTF-8; a lone surrogate becomes "?".
std::string utf16_to_utf8(std::string_view bytes, bool big_endian)
{
    std::string out;
    auto unit = [&](std::size_t i) {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(big_endian ? b0 << 8 | b1 : b1 << 8 | b0);
    };
    // Needs two whole bytes, so an odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Example: the units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
                // extra step of 2 skips the second unit; when the pair does not match, that unit
                // is read again on its own.
                utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += '?';
        else
            utf8_append(out, u);
    }
    return out;
}

}  // namespace

void append_from_utf8(std::string& out, std::string_view utf8, code_page target)
{
    if (target == code_page::utf8) {
        out += clean_utf8(utf8);
        return;
    }
    const auto& t = table(target).from_unicode;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len;
        char32_t c = utf8_next(utf8, i, len);
        i += len;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        auto it = t.find(c);
        // Invalid bytes end here too: they decode to U+FFFD, which neither table holds.
        out += it == t.end() ? '?' : static_cast<char>(it->second);
    }
}

std::string from_utf8(std::string_view utf8, code_page target)
{
    if (target == code_page::utf8)
        return clean_utf8(utf8);
    std::string out;
    out.reserve(utf8.size());
    append_from_utf8(out, utf8, target);
    return out;
}

void append_to_utf8(std::string& out, std::string_view bytes, code_page source)
{
    if (source == code_page::utf8) {
        out += clean_utf8(bytes);
        return;
    }
    const auto& t = table(source).to_unicode;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t j = i;
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
        // Copies the whole run of ASCII up to the next high byte at once; the run is empty when
        // two high bytes follow each other.
        out.append(bytes.data() + i, j - i);
        if (j == bytes.size()) break;
        utf8_append(out, t[static_cast<unsigned char>(bytes[j])]);
        i = j + 1;
    }
}

std::string to_utf8(std::string_view bytes, code_page source)
{
    if (source == code_page::utf8)
        return clean_utf8(bytes);
    // Bank files are mostly plain ASCII: copied as they are, and in runs otherwise.
    if (is_ascii(bytes)) return std::string(bytes);
    std::string out;
    // Only a guess to save reallocations: each high byte grows to two or three, and the string
    // grows further if needed.
    out.reserve(bytes.size() + bytes.size() / 8);
    append_to_utf8(out, bytes, source);
    return out;
}

void append_utf8_as_ascii(std::string& out, std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len;
        char32_t c = utf8_next(utf8, i, len);
        i += len;
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
}

std::string utf8_to_ascii(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    append_utf8_as_ascii(out, utf8);
    return out;
}

// Collects all bytes with OR and tests the top bits once at the end, so there is no early exit.
// Empty input counts as ASCII.
bool is_ascii(std::string_view bytes)
{
    // Eight bytes at a time: bank files are mostly long lines of plain ASCII.
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        // memcpy because the text need not be aligned for a 64-bit read.
        std::memcpy(&w, bytes.data() + i, 8);
        high |= w;
    }
    for (; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// The mark itself is not part of the result. UTF-8 without a mark is read as Windows-1252, so its
// accented letters come out as two or more characters. Input shorter than a mark is fine, since
// substr shortens the piece.
std::string decode_text_bytes(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return clean_utf8(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return utf16_to_utf8(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return utf16_to_utf8(bytes.substr(2), true);
    return cp1252_to_utf8(bytes);
}

std::string normalize_line_ends(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a CR LF pair is skipped so that it does not count as a second line end.
            // Text already in this form is unchanged; "a\nb\rc" becomes "a\r\nb\r\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string line_file_bytes(std::span<const std::string> lines, const line_file_rule& rule)
{
    // Windows-1252 and ASCII never take more bytes than the UTF-8 they come from.
    std::size_t size = 0;
    for (const std::string& l : lines)
        size += l.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    // An empty line counts as blank, as does one of control characters; the cast keeps accented
    // letters from doing so.
    auto blank = [](const std::string& l) {
        for (const char c : l)
            if (static_cast<unsigned char>(c) > ' ') return false;
        return true;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (rule.skip_blank_lines && blank(l)) continue;
        // Plain ASCII is the same in both encodings, so it is copied without decoding.
        if (is_ascii(l))
            bytes += l;
        else if (rule.ascii)
            append_utf8_as_ascii(bytes, l);
        else
            append_from_utf8(bytes, l, code_page::windows1252);
        if (rule.break_after_last || i + 1 != lines.size())
            bytes += "\r\n";
    }
    return bytes;
}

void save_lines(const std::filesystem::path& file, std::span<const std::string> lines,
                const line_file_rule& rule)
{
    // The bytes are complete before replace_file is called, so an error while encoding leaves the
    // file untouched.
    replace_file(file, line_file_bytes(lines, rule));
}

std::string read_text_file_1252(const std::filesystem::path& file)
{
    // No byte-order mark is looked for here, unlike in decode_text_bytes.
    return normalize_line_ends(cp1252_to_utf8(read_file_bytes(file)));
}

void write_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text)
{
    // Line ends are written as they stand in the text; the caller provides CR LF if the file needs
    // it.
    replace_file(file, utf8_to_cp1252(utf8_text));
}

void append_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text,
                           const std::filesystem::path& base)
{
    // Just the new text is encoded, which works because Windows-1252 has no state carried over
    // from the bytes before it.
    append_program_file(file, utf8_to_cp1252(utf8_text), base);
}

}  // namespace runtime
