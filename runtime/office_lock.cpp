#include "runtime/office_lock.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/file_attributes.h"
#include "runtime/files.h"

namespace runtime {

namespace {

// Anyone may write the lock file, so it is read as a stranger's: a line is a few hundred bytes,
// and a name that fills the message box hides what it asks the person to do.
constexpr std::size_t most_read = 4096;
constexpr std::size_t longest_field = 100;

// The fields shown, in the order the lock file gives them.
enum field { office_user, system_user, machine, opened_at, fields_shown };

std::filesystem::path lock_file_of(const std::filesystem::path& target)
{
    return target.parent_path() / (".~lock." + target.filename().string() + "#");
}

// At most most_read bytes of Lock, when it is a regular file: never a link followed, never a
// pipe or device waited on. Empty when it cannot be read.
std::string head_of(const std::filesystem::path& lock)
{
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(most_read);
        std::size_t got = 0;
        while (got < most_read) {
            const ssize_t n = ::read(fd, bytes.data() + got, most_read - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return bytes;
}

// The fields of the record on the first line: a '\' takes the next character as it is, ',' parts
// fields, ';' ends the record; a line cut short gives the fields it has. A line without a single
// ',' is no record, and gives none.
std::vector<std::string> fields_of(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find_first_of("\r\n"));
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < bytes.size() && fields.size() <= fields_shown; ++i) {
        const char c = bytes[i];
        if (c == '\\') {
            if (++i < bytes.size()) fields.back() += bytes[i];
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == ';') {
            break;
        } else {
            fields.back() += c;
        }
    }
    if (fields.size() == 1) fields.clear();
    fields.resize(fields_shown);
    return fields;
}

// The code points of Text, or none when it is not well-formed UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included).
bool decode_utf8(std::string_view text, std::vector<char32_t>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        char32_t cp = 0, least = 0;
        if (b < 0x80) { len = 1; cp = b; }
        else if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; least = 0x80; }
        else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; least = 0x800; }
        else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; least = 0x10000; }
        else return false;
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

// Control characters, and those that turn the direction of text, break its line or hide in it (a
// byte order mark): a name in the lock file must not reorder or split the message it is shown in.
bool dropped(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

void append_utf8(std::string& s, char32_t cp)
{
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A field as it may be shown: empty when it is not UTF-8 (a damaged file: better no name than a
// wrong one), without control characters or blanks around it, and cut to longest_field bytes
// between two characters.
std::string readable(std::string_view raw)
{
    std::vector<char32_t> cps;
    if (!decode_utf8(raw, cps)) return {};
    std::string s;
    for (const char32_t cp : cps)
        if (!dropped(cp)) append_utf8(s, cp);
    s = trimmed(s);
    if (s.size() > longest_field) {
        std::size_t end = longest_field;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        s = trimmed(s.substr(0, end));
    }
    return s;
}

}  // namespace

void refuse_if_open_in_office(const std::filesystem::path& target, const std::filesystem::path& shown)
{
    const std::filesystem::path lock = lock_file_of(target);
    // Whatever stands under the name counts, a link or a folder too. A name that cannot be looked
    // at (a folder that may not be searched, a name too long for the lock file) shows no lock
    // file, and the save itself says what is wrong with the folder.
    struct stat st{};
    if (::lstat(lock.c_str(), &st) != 0) return;
    // The suite makes no lock file for a document its user cannot edit: one whose owner could
    // not write the document is no editor's (a plant in a folder anyone may write, as /tmp).
    struct stat document{};
    if (::lstat(target.c_str(), &document) == 0 && !file_layer::could_write(st.st_uid, document, -1, target)) return;

    std::array<std::string, fields_shown> f;
    if (S_ISREG(st.st_mode)) {
        const std::vector<std::string> raw = fields_of(head_of(lock));
        for (std::size_t i = 0; i < f.size(); ++i) f[i] = readable(raw[i]);
    }
    const std::string& who = f[office_user].empty() ? f[system_user] : f[office_user];
    std::string text = "O arquivo \"" + shown.string() + "\" está aberto em outro programa";
    if (!who.empty()) text += " por " + who;
    if (!f[machine].empty()) text += " em " + f[machine];
    if (!f[opened_at].empty()) text += " desde " + f[opened_at];
    text += " e não foi gravado. Feche-o nesse programa e grave de novo; se ele já não está aberto, "
            "remova o arquivo de bloqueio \"" + lock.string() + "\".";
    throw file_in_use(text);
}

}  // namespace runtime
