#pragma once
// The platform's text list (TStringList) on UTF-8 lines: an unsorted list of lines, duplicates
// kept, names and indexes compared ignoring case.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// How SaveToFile writes the lines: the system's ANSI code page (Windows-1252) or 7-bit ASCII
// (every character above 127 becomes "?").
enum class TEncoding { ANSI, ASCII };

class TStringList {
public:
    TStringList() = default;

    // Item separator, quote and strictness of DelimitedText.
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;
    char NameValueSeparator = '=';

    int Count() const { return static_cast<int>(m_items.size()); }
    // Index of the new line.
    int Add(std::string_view s);
    void AddStrings(const TStringList& other);
    void Insert(int index, std::string_view s);  // 0..Count
    void Delete(int index);
    void Clear() { m_items.clear(); }
    void Assign(const TStringList& other) { *this = other; }

    // An index outside the list throws "List index out of bounds (n)".
    std::string& operator[](int index);
    const std::string& operator[](int index) const;
    const std::string& Strings(int index) const { return (*this)[index]; }
    void Strings(int index, std::string_view s) { (*this)[index] = std::string(s); }

    // Every line followed by CR LF ("" for an empty list).
    std::string Text() const;
    // Replaces the lines; they end at CR LF, LF or CR; a final line end adds no empty line.
    void Text(std::string_view text);

    // The lines joined by Delimiter; a line holding the quote, the delimiter or (unless
    // StrictDelimiter) a character up to the blank is quoted with inner quotes doubled; a list of
    // one empty line gives two quotes.
    std::string DelimitedText() const;
    // Replaces the lines: quoted items lose their quotes (doubled quotes become one); unless
    // StrictDelimiter, blanks around items are dropped and a blank also separates items.
    void DelimitedText(std::string_view text);
    // DelimitedText with ',' and '"', never strict.
    std::string CommaText() const;
    void CommaText(std::string_view text);

    // name=value lines.
    std::string Names(int index) const;           // "" when the line has no separator
    std::string ValueFromIndex(int index) const;  // "" when the line has no separator
    std::string Values(std::string_view name) const;
    // An empty value deletes the line; a new name is added at the end.
    void Values(std::string_view name, std::string_view value);
    int IndexOfName(std::string_view name) const;

    // Case ignored (the system's locale compare); -1 when absent.
    int IndexOf(std::string_view s) const;
    // Stable sort with the same compare.
    void Sort();

    // A byte-order mark selects UTF-8 or UTF-16, otherwise the file is Windows-1252. What is not
    // a regular file is refused (runtime::read_regular_file).
    void LoadFromFile(const std::filesystem::path& file);
    // Text() in the chosen encoding; the file is replaced whole or not at all
    // (runtime::save_lines).
    void SaveToFile(const std::filesystem::path& file, TEncoding encoding = TEncoding::ANSI) const;

    std::vector<std::string>::iterator begin() { return m_items.begin(); }
    std::vector<std::string>::iterator end() { return m_items.end(); }
    std::vector<std::string>::const_iterator begin() const { return m_items.begin(); }
    std::vector<std::string>::const_iterator end() const { return m_items.end(); }

    bool operator==(const TStringList& other) const { return m_items == other.m_items; }

private:
    void check_index(int index) const;
    std::vector<std::string> m_items;
};
