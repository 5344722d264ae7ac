#pragma once
// Ini files as the system's profile-file routines keep them: no cache, every read looks at the
// file and every write changes the file at once, leaving its other lines as they were.
// Section and key names are matched ignoring case; the file is Windows-1252 with CR LF.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    // A bare file name ("NFeConfig.ini") is looked for in the program's folder, where the system
    // looked in the Windows folder.
    explicit TIniFile(const std::filesystem::path& file);

    const std::filesystem::path& FileName() const { return m_file; }

    // The value with surrounding blanks removed, and one pair of matching quotes around it
    // ("x" or 'x'); a key present with an empty value reads as empty, not as the default. A
    // missing file, section or key gives the default (its trailing blanks removed).
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view default_value) const;
    // Decimal, or hexadecimal with "0x"; anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int default_value) const;
    // An integer: 0 is false, any other true; not an integer gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool default_value) const;

    // An existing key keeps its line's place; a new key goes after the last line of its section,
    // a new section at the end of the file. Each write saves the whole file through
    // runtime::replace_file (the earlier file stays whole when it fails, and keeps its
    // permissions, ACL and attributes); a file it makes is for its user and group alone (0660
    // less the umask), as it holds passwords. Throws "Unable to write to <file>. <cause>" on
    // failure.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    struct Entry {
        std::string section, key, value;
    };
    // The keys in their order, saved in one save: the file holds all of them or, when the save
    // fails, none, and then reads as before. It is byte for byte what WriteString of each key
    // in turn would leave.
    void WriteStrings(const std::vector<Entry>& entries);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

    void UpdateFile() {}  // every write is already in the file

private:
    std::filesystem::path m_file;
};
