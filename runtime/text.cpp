#include "runtime/text.h"

#include "runtime/strutils.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <iterator>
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
        unsigned char out[8] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inleft = 1, outleft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t cp;
        if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && outleft == 4)
            cp = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        else
            // The five holes of Windows-1252 (0x81, 0x8D, 0x8F, 0x90, 0x9D): Windows maps them
            // to the C1 control of the same number, and so do we, both ways.
            cp = static_cast<char32_t>(b);
        t.to_unicode[b] = cp;
        t.from_unicode.emplace(cp, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
    return t;
}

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
        if (c == 0xFFFD && len == 1)
            out += '?';
        else
            out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string open_error(const std::filesystem::path& file, int err)
{
    std::string reason = err == ENOENT ? "The system cannot find the file specified"
                                       : std::strerror(err);
    return "Cannot open file \"" + file.string() + "\". " + reason;
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes, bool append)
{
    std::ofstream f(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!f)
        throw std::runtime_error(open_error(file, errno));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f)
        throw std::runtime_error("Cannot write file \"" + file.string() + "\". " +
                                 std::strerror(errno));
}

}  // namespace

std::string from_utf8(std::string_view utf8, code_page target)
{
    if (target == code_page::utf8)
        return clean_utf8(utf8);
    const auto& t = table(target).from_unicode;
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len;
        char32_t c = utf8_next(utf8, i, len);
        i += len;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        auto it = t.find(c);
        out += it == t.end() ? '?' : static_cast<char>(it->second);
    }
    return out;
}

std::string to_utf8(std::string_view bytes, code_page source)
{
    if (source == code_page::utf8)
        return clean_utf8(bytes);
    const auto& t = table(source).to_unicode;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            utf8_append(out, t[b]);
    }
    return out;
}

std::string utf8_to_ascii(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len;
        char32_t c = utf8_next(utf8, i, len);
        i += len;
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string normalize_line_ends(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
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

std::string read_file_bytes(const std::filesystem::path& file)
{
    std::ifstream f(file, std::ios::binary);
    if (!f)
        throw std::runtime_error(open_error(file, errno));
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::filesystem::path& file, std::string_view bytes)
{
    write_bytes(file, bytes, false);
}

void write_private_file(const std::filesystem::path& file, std::string_view bytes)
{
    const auto fail = [&](const std::string& what, int err) {
        throw std::runtime_error(what + " \"" + file.string() + "\". " + std::strerror(err));
    };
    std::random_device random;
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = file;
        temporary += "." + std::to_string(random()) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            fail("Cannot open file", errno);
    }
    if (fd < 0)
        fail("Cannot open file", EEXIST);
    int err = 0;
    for (std::size_t done = 0; err == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    // rename replaces whatever has the name, a link included, without following it.
    if (err == 0 && ::rename(temporary.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        fail("Cannot write file", err);
    }
}

std::string read_text_file_1252(const std::filesystem::path& file)
{
    return normalize_line_ends(cp1252_to_utf8(read_file_bytes(file)));
}

void write_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text)
{
    write_bytes(file, utf8_to_cp1252(utf8_text), false);
}

void append_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text)
{
    write_bytes(file, utf8_to_cp1252(utf8_text), true);
}

}  // namespace runtime
