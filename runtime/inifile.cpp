#include "runtime/inifile.h"

#include "runtime/files.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

#include <climits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

std::vector<std::string> split(std::string_view text)
{
    TStringList list;
    list.Text(text);
    return {list.begin(), list.end()};
}

std::vector<std::string> load(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return {};
    try {
        return split(runtime::cp1252_to_utf8(runtime::read_file_bytes(file)));
    } catch (const runtime::file_in_use&) {
        throw;  // never the defaults in place of what another program keeps from us
    } catch (const runtime::interrupted_save&) {
        throw;  // nor of a file that may be cut
    } catch (const std::exception&) {
        return {};  // an unreadable file reads as empty, as the profile routines do
    }
}

// The file's bytes: Windows-1252, each line ended by CR LF.
std::string as_saved(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    return runtime::utf8_to_cp1252(text);
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string> section_name(std::string_view line)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    std::size_t close = t.rfind(']');
    std::string_view inner = std::string_view(t).substr(1, close == std::string::npos || close == 0
                                                               ? std::string::npos
                                                               : close - 1);
    return Trim(inner);
}

// "key = value" -> key; nullopt for a line without "=".
std::optional<std::string> key_name(std::string_view line)
{
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, eq));
}

bool same_name(std::string_view a, std::string_view b) { return AnsiSameText(Trim(a), Trim(b)); }

// The first line of the section ([begin, end) after its header), or begin == npos when absent.
struct span {
    std::size_t header = std::string::npos, end = 0;
};

span find_section(const std::vector<std::string>& lines, std::string_view section)
{
    span s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = section_name(lines[i]);
        if (!name)
            continue;
        if (s.header != std::string::npos) {
            s.end = i;
            return s;
        }
        if (same_name(*name, section))
            s.header = i;
    }
    s.end = lines.size();
    return s;
}

std::size_t find_key(const std::vector<std::string>& lines, span s, std::string_view key)
{
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
        auto name = key_name(lines[i]);
        if (name && same_name(*name, key))
            return i;
    }
    return std::string::npos;
}

void put_key(std::vector<std::string>& lines, std::string_view section, std::string_view key,
             std::string_view value)
{
    const std::string entry = Trim(key) + "=" + std::string(value);
    span s = find_section(lines, section);
    if (s.header == std::string::npos) {
        lines.push_back(std::string("[").append(section).append("]"));
        lines.push_back(entry);
    } else if (std::size_t at = find_key(lines, s, key); at != std::string::npos) {
        lines[at] = *key_name(lines[at]) + "=" + std::string(value);
    } else {
        // After the section's last line that is not blank, so blank separators stay below it.
        std::size_t pos = s.header + 1;
        for (std::size_t i = s.header + 1; i < s.end; ++i)
            if (!Trim(lines[i]).empty())
                pos = i + 1;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), entry);
    }
}

bool parse_int(std::string s, int& out)
{
    if (s.size() > 2 && (s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0))
        s.replace(0, 2, 1, '$');
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        if (v > 0x100000000LL)
            return false;
    }
    if (negative)
        v = -v;
    if (base == 16 && v > INT_MAX && v <= UINT_MAX)
        v -= 0x100000000LL;  // hexadecimal fills the 32 bits, as the platform reads it
    if (v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

TIniFile::TIniFile(const std::filesystem::path& file)
    : m_file(file.has_parent_path() ? file : runtime::program_folder() / file)
{
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) const
{
    const auto lines = load(m_file);
    span s = find_section(lines, section);
    std::size_t at = s.header == std::string::npos ? std::string::npos : find_key(lines, s, key);
    if (at == std::string::npos)
        return TrimRight(default_value);
    const std::string& line = lines[at];
    std::string value = Trim(std::string_view(line).substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // The platform reads through a buffer of 2048 characters.
    return Copy(value, 1, 2047);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const
{
    int v;
    return parse_int(ReadString(section, key, ""), v) ? v : default_value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool default_value) const
{
    return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    WriteStrings({{std::string(section), std::string(key), std::string(value)}});
}

void TIniFile::WriteStrings(const std::vector<Entry>& entries)
{
    if (entries.empty())
        return;
    // Read and saved under one lock: another save of the file never comes between.
    const auto change = [&](const std::string* earlier) {
        std::vector<std::string> lines = earlier ? split(runtime::cp1252_to_utf8(*earlier)) : std::vector<std::string>();
        std::string bytes;
        for (const auto& e : entries) {
            put_key(lines, e.section, e.key, e.value);
            bytes = as_saved(lines);
            // The next key sees the file as this one left it on disk: a line break in a value
            // starts a line of its own, a letter Windows-1252 lacks reads back as "?".
            lines = split(runtime::cp1252_to_utf8(bytes));
        }
        return bytes;
    };
    // Saved whole or not at all: a full disk or a kill mid-save leaves the earlier settings.
    // Settings hold passwords: a new file is for its user and group alone (an existing one
    // keeps its bits).
    try {
        runtime::update_file(m_file, change, 0660);
    } catch (const std::exception& e) {
        throw std::runtime_error("Unable to write to " + m_file.string() + ". " + e.what());
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}
