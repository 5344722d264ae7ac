/*
 * Checks how TStringList turns lines into text and back, looks up names, sorts, guards its indexes
 * and reads or writes files. Tests mostly build a list with list_of, set its options, run an
 * operation and compare the result with literal text or with the vector from lines_of. Larger sets
 * of cases sit in tables, where SCOPED_TRACE names the row that failed. Text beyond ASCII is
 * spelled as UTF-8 byte escapes, so the expectations don't depend on how the source file is
 * encoded.
 */
#include "runtime/stringlist.h"

#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>

namespace {

TStringList list_of(std::initializer_list<const char*> lines)
{
    TStringList l;
    for (const char* s : lines)
        l.Add(s);
    return l;
}

std::vector<std::string> lines_of(const TStringList& l) { return {l.begin(), l.end()}; }
using lines = std::vector<std::string>;

// Ties a temporary directory to a scope: the destructor removes it with its contents, even when a
// failed assertion or an exception leaves the test early.
struct scratch_dir {
    std::filesystem::path path;
    scratch_dir()
    {
        // mkdtemp overwrites the six trailing X characters in place, so the template must be a
        // writable string that ends in exactly those.
        std::string tmpl = (std::filesystem::temp_directory_path() / "sl_test.XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~scratch_dir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(TStringList, DelimitedTextQuotesBlanksQuotesAndDelimiters)
{
    TStringList l = list_of({"a b", "", "x\"y", "p;q"});
    l.Delimiter = ';';
    // The empty line stays bare because the delimiters around it already mark it, while an inner
    // quote is doubled inside its quoted item.
    EXPECT_EQ(l.DelimitedText(), "\"a b\";;\"x\"\"y\";\"p;q\"");

    TStringList back;
    back.Delimiter = ';';
    // The text doesn't say which delimiter it was written with, so the reading list needs the same
    // one set before this call.
    back.DelimitedText(l.DelimitedText());
    EXPECT_EQ(lines_of(back), (lines{"a b", "", "x\"y", "p;q"}));
}

TEST(TStringList, DelimitedTextWriteCases)
{
    // An empty list and a list with one empty line must differ in text, or reading couldn't tell
    // them apart. Strict mode stops blanks from forcing quotes, but an item holding the delimiter
    // is still quoted.
    const struct { std::initializer_list<const char*> items; char delimiter; bool strict; const char* text; } cases[] = {
        {{"a", "b"}, ',', false, "a,b"},
        {{"tab\there"}, ',', false, "\"tab\there\""},          // a character below the blank
        {{"a b", "c"}, ',', true, "a b,c"},                    // strict: blanks are plain text
        {{"a,b"}, ',', true, "\"a,b\""},
        {{""}, ';', false, "\"\""},                            // one empty line gives two quotes
        {{}, ';', false, ""},
        {{"", ""}, ';', false, ";"},
        {{"linha com brancos", "93"}, ' ', false, "\"linha com brancos\" 93"},
        {{"\xC3\xA7\xC3\xA3o"}, ';', false, "\xC3\xA7\xC3\xA3o"},  // letters above 127 are not blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList l = list_of(c.items);
        l.Delimiter = c.delimiter;
        l.StrictDelimiter = c.strict;
        EXPECT_EQ(l.DelimitedText(), c.text);
    }
}

TEST(TStringList, DelimitedTextReadCases)
{
    // Without strict, a run of blanks around a delimiter counts as part of one separator. A
    // closing quote ends its item by itself, so "ab"cd gives two items with no delimiter between
    // them.
    const struct { const char* text; bool strict; lines expected; } cases[] = {
        {"a,b", false, {"a", "b"}},
        {"a b,c", false, {"a", "b", "c"}},       // a blank separates too
        {"a b,c", true, {"a b", "c"}},
        {"  a ,  b  ", false, {"a", "b"}},       // blanks around items dropped
        {"a,", false, {"a", ""}},                // a final delimiter adds an empty item
        {",a", false, {"", "a"}},
        {"a, ", false, {"a"}},                   // ...but not when blanks follow it
        {"", false, {}},
        {"\"\"", false, {""}},
        {"\"a \"\"b\"\" c\",d", false, {"a \"b\" c", "d"}},
        {"\"open", false, {"open"}},             // unclosed quote runs to the end
        {"\"ab\"cd,e", false, {"ab", "cd", "e"}},
        {" , ", true, {" ", " "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList l;
        // Must be set before the text is assigned, since splitting happens in that call. Delimiter
        // is left alone, so these rows also rely on a comma as its default.
        l.StrictDelimiter = c.strict;
        l.DelimitedText(c.text);
        EXPECT_EQ(lines_of(l), c.expected);
    }
}

TEST(TStringList, CommaTextIgnoresTheListsOwnSettings)
{
    TStringList l = list_of({"a b", "c;d", "e"});
    l.Delimiter = ';';
    l.StrictDelimiter = true;
    // With the list's own settings, c;d would be quoted and the blank in the first item would not.
    EXPECT_EQ(l.CommaText(), "\"a b\",c;d,e");
    EXPECT_EQ(l.Delimiter, ';');
    // Assigning replaces the three earlier lines, and the blank separates x from y although
    // StrictDelimiter was set to true.
    l.CommaText("x y,\"z,w\"");
    EXPECT_EQ(lines_of(l), (lines{"x", "y", "z,w"}));
}

TEST(TStringList, KeyListForInClauses)
{
    TStringList keys;
    keys.Delimiter = ',';
    for (int k : {12, 7, 130})
        keys.Add(std::to_string(k));
    EXPECT_EQ(keys.DelimitedText(), "12,7,130");
}

TEST(TStringList, TextJoinsWithCrLfAfterEveryLine)
{
    // CR LF ends each line rather than standing between lines, so the last line has one too and a
    // single empty line differs from an empty list.
    EXPECT_EQ(list_of({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
    EXPECT_EQ(TStringList().Text(), "");
    EXPECT_EQ(list_of({""}).Text(), "\r\n");
}

TEST(TStringList, SettingTextSplitsOnAnyLineEnd)
{
    // CR LF counts as one line end but LF CR as two, which leaves an empty line between a and b. A
    // line end at the very end of the text doesn't open another line.
    const struct { const char* text; lines expected; } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // PrintToString escapes control characters, so the CR and LF of a failing row can be read
        // in the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        TStringList l;
        l.Text(c.text);
        EXPECT_EQ(lines_of(l), c.expected);
    }
}

TEST(TStringList, NamesAndValues)
{
    // The first equals sign splits name from value, so url has the value a=b. A line without one
    // has an empty name and can't be found by its full text.
    TStringList l = list_of({"Host=smtp.x", "porta=587", "sem separador", "url=a=b"});
    EXPECT_EQ(l.Values("HOST"), "smtp.x");
    EXPECT_EQ(l.Values("url"), "a=b");
    EXPECT_EQ(l.Values("nada"), "");
    EXPECT_EQ(l.Names(0), "Host");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.ValueFromIndex(3), "a=b");
    EXPECT_EQ(l.IndexOfName("PORTA"), 1);
    EXPECT_EQ(l.IndexOfName("sem separador"), -1);

    // The whole line is rewritten, so the name takes the new spelling: porta=587 becomes Porta=25
    // at the same index.
    l.Values("Porta", "25");
    EXPECT_EQ(l[1], "Porta=25");
    l.Values("novo", "1");
    EXPECT_EQ(l[4], "novo=1");
    // An empty value deletes the line, taking the count from five to four and moving later lines
    // down by one.
    l.Values("HOST", "");
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.IndexOfName("host"), -1);
}

TEST(TStringList, IndexOfIgnoresCaseButNotAccents)
{
    TStringList l = list_of({"x", "a\xC3\xA7\xC3\xA3o"});
    EXPECT_EQ(l.IndexOf("A\xC3\x87\xC3\x83O"), 1);
    EXPECT_EQ(l.IndexOf("X"), 0);
    EXPECT_EQ(l.IndexOf("acao"), -1);
}

TEST(TStringList, SortIgnoresCaseAndKeepsAccentsWithTheirLetter)
{
    TStringList l = list_of({"b", "\xC3\x81gua", "Zebra", "abelha", "_x", "10", "2", "agua"});
    l.Sort();
    // Digits compare character by character, so 10 precedes 2. Sorting by bytes would put Zebra
    // before abelha and the accented word last.
    EXPECT_EQ(lines_of(l),
              (lines{"_x", "10", "2", "abelha", "agua", "\xC3\x81gua", "b", "Zebra"}));
}

TEST(TStringList, EditingAndBounds)
{
    TStringList l;
    EXPECT_EQ(l.Add("b"), 0);
    l.Insert(0, "a");
    // An index equal to the count appends. One past that is rejected, as the insert at 3 into two
    // lines shows below.
    l.Insert(2, "c");
    EXPECT_EQ(lines_of(l), (lines{"a", "b", "c"}));
    l.Delete(1);
    l[1] = "z";
    EXPECT_EQ(lines_of(l), (lines{"a", "z"}));
    // The message is checked as well as the type, hence the explicit try block. FAIL is reached
    // only if index 2 is accepted in a list of two lines.
    try {
        (void)l[2];
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(l.Delete(-1), std::out_of_range);
    EXPECT_THROW(l.Insert(3, "x"), std::out_of_range);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(TStringList, SaveToFileWritesWindows1252OrAscii)
{
    scratch_dir dir;
    TStringList l = list_of({"S\xC3\xA3o Paulo", "\xE2\x82\xAC"});
    l.SaveToFile(dir.path / "ansi.txt");
    // The euro sign shrinks from three UTF-8 bytes to the single byte 0x80.
    EXPECT_EQ(runtime::read_file_bytes(dir.path / "ansi.txt"), "S\xE3o Paulo\r\n\x80\r\n");
    l.SaveToFile(dir.path / "ascii.txt", TEncoding::ASCII);
    // Each character that ASCII lacks becomes one question mark, not one for each of its bytes.
    EXPECT_EQ(runtime::read_file_bytes(dir.path / "ascii.txt"), "S?o Paulo\r\n?\r\n");
}

TEST(TStringList, LoadFromFileFollowsTheByteOrderMark)
{
    scratch_dir dir;
    // UTF-16 text holds zero bytes, so those rows pass explicit lengths: 14 is a 2-byte mark plus
    // six 2-byte units. The row without a mark is read as Windows-1252.
    const struct { const char* name; std::string bytes; } files[] = {
        {"ansi", "S\xE3o\r\nb\n"},
        {"utf8", "\xEF\xBB\xBFS\xC3\xA3o\rb"},
        {"utf16le", std::string("\xFF\xFES\0\xE3\0o\0\r\0\n\0b\0", 14)},
        {"utf16be", std::string("\xFE\xFF\0S\0\xE3\0o\0\n\0b", 12)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        runtime::write_file_bytes(dir.path / f.name, f.bytes);
        TStringList l;
        l.LoadFromFile(dir.path / f.name);
        EXPECT_EQ(lines_of(l), (lines{"S\xC3\xA3o", "b"}));
    }
    TStringList l;
    EXPECT_THROW(l.LoadFromFile(dir.path / "none"), std::runtime_error);
}
