/*
 * Holds an ordered list of strings and converts it to and from lines of text and delimited, quoted
 * text. The setters for a whole text replace the present items, while the getters build a new
 * string and leave the list as it is. Items can also be read as name and value, split at
 * NameValueSeparator on each call, so nothing has to be kept in step when an item changes.
 * Searches run from the front and, like Sort, compare through AnsiCompareText.
 */
#include "runtime/stringlist.h"

#include "runtime/strutils.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

bool is_blank(char c)
{
    auto b = static_cast<unsigned char>(c);
    // NUL does not count as blank.
    return b >= 1 && b <= ' ';
}

}  // namespace

void TStringList::check_index(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int TStringList::Add(std::string_view s)
{
    m_items.emplace_back(s);
    return Count() - 1;
}

void TStringList::AddStrings(const TStringList& other)
{
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}

void TStringList::Insert(int index, std::string_view s)
{
    // Unlike check_index, this accepts index == Count(), which appends.
    if (index < 0 || index > Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    m_items.emplace(m_items.begin() + index, s);
}

void TStringList::Delete(int index)
{
    check_index(index);
    m_items.erase(m_items.begin() + index);
}

std::string& TStringList::operator[](int index)
{
    check_index(index);
    return m_items[static_cast<std::size_t>(index)];
}

const std::string& TStringList::operator[](int index) const
{
    check_index(index);
    return m_items[static_cast<std::size_t>(index)];
}

// The last item gets a line break too, so a list holding one empty item gives "\r\n" and an empty
// list gives "".
std::string TStringList::Text() const
{
    std::string out;
    for (const auto& s : m_items) {
        out += s;
        out += "\r\n";
    }
    return out;
}

// CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", "" and "b". A break at the very end
// adds no empty item, so "a\n" gives just "a".
void TStringList::Text(std::string_view text)
{
    m_items.clear();
    if (text.empty()) return;
    // The next CR and the next LF, each looked for again only once passed: return files of
    // hundreds of thousands of lines are split here.
    const char* p = text.data();
    const char* const end = p + text.size();
    auto next = [&](char c) {
        return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
    };
    const char* cr = next('\r');
    const char* lf = next('\n');
    while (p < end) {
        // A null pointer means no such character is left, and it stays null. Without this, a text
        // with LF alone would be searched to its end for a CR at every line.
        if (cr && cr < p) cr = next('\r');
        if (lf && lf < p) lf = next('\n');
        const char* brk = !cr ? lf : !lf ? cr : std::min(cr, lf);
        if (!brk) brk = end;
        m_items.emplace_back(p, static_cast<std::size_t>(brk - p));
        p = brk;
        // The order matters: CR then LF is taken as one break, whereas LF then CR counts as two.
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
    }
}

std::string TStringList::DelimitedText() const
{
    // A lone empty item is written as two quote characters, since an empty result would read back
    // as an empty list.
    if (m_items.size() == 1 && m_items[0].empty())
        return std::string(2, QuoteChar);
    std::string out;
    for (std::size_t k = 0; k < m_items.size(); ++k) {
        const std::string& s = m_items[k];
        // Quotes only items that would otherwise be split or misread. With comma and double quote,
        // the items "a b" and "c" give "a b",c when StrictDelimiter is off, and a b,c when it is
        // on.
        const bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == QuoteChar || c == Delimiter ||
                   (!StrictDelimiter && static_cast<unsigned char>(c) <= ' ');
        });
        if (k > 0)
            out += Delimiter;
        out += quote ? AnsiQuotedStr(s, QuoteChar) : s;
    }
    return out;
}

// Without StrictDelimiter, blanks separate items as a delimiter does and are dropped around them:
// with a comma as Delimiter, "a b, c" gives "a", "b" and "c". With it, only Delimiter separates
// and blanks belong to the item, giving "a b" and " c".
void TStringList::DelimitedText(std::string_view text)
{
    m_items.clear();
    // The platform reads the text as a C string: it ends at a NUL character.
    text = text.substr(0, text.find('\0'));
    const std::size_t n = text.size();
    std::size_t p = 0;
    auto skip_blanks = [&] {
        if (!StrictDelimiter)
            while (p < n && is_blank(text[p]))
                ++p;
    };
    skip_blanks();
    while (p < n) {
        std::string item;
        if (text[p] == QuoteChar) {
            // Up to the closing quote, a doubled quote standing for one; an unclosed quote runs
            // to the end of the text.
            ++p;
            while (p < n) {
                if (text[p] == QuoteChar) {
                    if (p + 1 < n && text[p + 1] == QuoteChar) {
                        item += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            std::size_t start = p;
            while (p < n && text[p] != Delimiter &&
                   (StrictDelimiter || static_cast<unsigned char>(text[p]) > ' '))
                ++p;
            item.assign(text.substr(start, p - start));
        }
        m_items.push_back(std::move(item));
        skip_blanks();
        // Two delimiters in a row need no special case: the next turn starts on the second one and
        // adds an empty item, so "a,,b" gives three.
        if (p < n && text[p] == Delimiter) {
            // A delimiter at the very end stands for one more, empty item.
            if (p + 1 == n)
                m_items.emplace_back();
            ++p;
            skip_blanks();
        }
    }
}

std::string TStringList::CommaText() const
{
    // Works on a copy so that the list's own delimiter settings stay as the caller set them.
    TStringList copy = *this;
    copy.Delimiter = ',';
    copy.QuoteChar = '"';
    copy.StrictDelimiter = false;
    return copy.DelimitedText();
}

void TStringList::CommaText(std::string_view text)
{
    // Parsed by a new list with default settings; only its items are taken over, so this list's
    // settings neither affect the parsing nor change.
    TStringList parsed;
    parsed.DelimitedText(text);
    m_items = std::move(parsed.m_items);
}

std::string TStringList::Names(int index) const
{
    const std::string& s = (*this)[index];
    std::size_t at = s.find(NameValueSeparator);
    return at == std::string::npos ? std::string() : s.substr(0, at);
}

std::string TStringList::ValueFromIndex(int index) const
{
    // A negative index, such as IndexOfName's -1, gives an empty string; one past the end still
    // throws.
    if (index < 0)
        return {};
    const std::string& s = (*this)[index];
    std::size_t at = s.find(NameValueSeparator);
    // Split at the first separator only: with '=', "a=b=c" has the name "a" and the value "b=c".
    return at == std::string::npos ? std::string() : s.substr(at + 1);
}

int TStringList::IndexOfName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        std::size_t at = m_items[i].find(NameValueSeparator);
        // Items without a separator are passed over, even when their whole text equals the name.
        if (at != std::string::npos &&
            AnsiCompareText(std::string_view(m_items[i]).substr(0, at), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// A missing name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
std::string TStringList::Values(std::string_view name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::Values(std::string_view name, std::string_view value)
{
    int i = IndexOfName(name);
    // An empty value removes the first item of that name instead of storing "name="; later
    // duplicates stay.
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string line = std::string(name) + NameValueSeparator + std::string(value);
    if (i < 0)
        Add(line);
    else
        m_items[static_cast<std::size_t>(i)] = std::move(line);
}

int TStringList::IndexOf(std::string_view s) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (AnsiCompareText(m_items[i], s) == 0)
            return static_cast<int>(i);
    return -1;
}

void TStringList::Sort()
{
    // Stable, so items that compare equal keep their relative order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
}

void TStringList::LoadFromFile(const std::filesystem::path& file)
{
    // The file is read and decoded before Text clears the list, so an exception from either step
    // leaves the old items in place.
    Text(runtime::decode_text_bytes(runtime::read_regular_file(file)));
}

void TStringList::SaveToFile(const std::filesystem::path& file, TEncoding encoding) const
{
    runtime::save_lines(file, m_items, {.ascii = encoding == TEncoding::ASCII});
}
