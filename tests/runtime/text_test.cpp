/*
 * Pins down the text conversions byte by byte, then the file functions built around them. Source
 * strings are UTF-8 written as hex escapes, so the expected bytes do not depend on how the
 * compiler reads this source. The file cases write into a scratch folder and read the raw bytes
 * back, which shows line ends and code page exactly as stored.
 */
#include "runtime/text.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace runtime;

using test_support::names_in;
using test_support::scratch_dir;

TEST(CodePage, Utf8ToWindows1252)
{
    const struct { const char* utf8; const char* bytes; } cases[] = {
        {"a\xC3\xA7\xC3\xA3o", "a\xE7\xE3o"},                 // ação
        {"\xE2\x82\xAC", "\x80"},                              // € lives in the 0x80 row
        {"\xC5\xA0\xC5\x93", "\x8A\x9C"},                      // Š œ
        {"\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6", "\x93\x94\x85"},  // “ ” …
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                    // one "?" per character, not per byte
        {"x\xF0\x9F\x98\x80y", "x?y"},                         // a 4-byte character
        {"\xC4\x80", "?"},                                     // Ā: no best-fit to A
        {"a\xFF" "b", "a?b"},                                  // invalid byte
        {"\xC3", "?"},                                         // truncated sequence
        {"\xC0\xAF", "??"},                                    // overlong form
        {"\xED\xA0\x80", "???"},                               // a surrogate is not a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.bytes);
    }
}

TEST(CodePage, Utf8ToLatin1LacksTheWindowsRow)
{
    EXPECT_EQ(utf8_to_latin1("a\xC3\xA7\xC3\xA3o"), "a\xE7\xE3o");
    // The euro's three UTF-8 bytes become a single "?", since Latin-1 has no such character. The
    // next two lines read the same byte 0x80 both ways: as U+0080 in Latin-1, as the euro in
    // Windows-1252.
    EXPECT_EQ(utf8_to_latin1("\xE2\x82\xAC 10"), "? 10");
    EXPECT_EQ(latin1_to_utf8("\x80"), "\xC2\x80");
    EXPECT_EQ(cp1252_to_utf8("\x80"), "\xE2\x82\xAC");
}

TEST(CodePage, EveryByteRoundTrips)
{
    // Holds a NUL as its first byte, so the conversions must go by the string's length and not
    // stop at a terminator.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (code_page cp : {code_page::windows1252, code_page::latin1}) {
        std::string utf8 = to_utf8(all, cp);
        EXPECT_EQ(from_utf8(utf8, cp), all);
    }
    // The holes of Windows-1252 map to the C1 controls, as on Windows.
    EXPECT_EQ(cp1252_to_utf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
}

TEST(CodePage, Utf8TargetCleansInvalidBytes)
{
    EXPECT_EQ(from_utf8("ok \xC3\xA9 \xFE", code_page::utf8), "ok \xC3\xA9 ?");
    // A U+FFFD already in the text is a valid character and stays; only the stray 0x80 after it
    // turns into "?".
    EXPECT_EQ(to_utf8("\xEF\xBF\xBD\x80", code_page::utf8), "\xEF\xBF\xBD?");
    EXPECT_EQ(utf8_to_ascii("a\xC3\xA7\xC3\xA3o\xE2\x82\xAC"), "a??o?");
}

TEST(TextFile, WritesWindows1252BytesAsGiven)
{
    scratch_dir dir;
    auto f = dir.path / "log.txt";
    write_text_file_1252(f, "A\xC3\xA7\xC3\xA3o\r\n");
    append_text_file_1252(f, "\xE2\x82\xAC" "2\r\n");
    // The literal is split after \x80 because a hex escape would otherwise take in the digit 2.
    EXPECT_EQ(read_file_bytes(f), "A\xE7\xE3o\r\n\x80" "2\r\n");
    write_text_file_1252(f, "novo");
    EXPECT_EQ(read_file_bytes(f), "novo");
}

TEST(TextFile, ReadingGivesCrLfWhateverTheFileHad)
{
    scratch_dir dir;
    auto f = dir.path / "in.txt";
    write_file_bytes(f, "um\ndois\rtr\xEAs\r\nquatro");
    EXPECT_EQ(read_text_file_1252(f), "um\r\ndois\r\ntr\xC3\xAAs\r\nquatro");
    // Read as a lone CR, a CR LF pair and a lone LF: three breaks, so the pair must not be counted
    // twice.
    EXPECT_EQ(normalize_line_ends("\r\r\n\n"), "\r\n\r\n\r\n");
}

TEST(TextFile, MissingFileThrowsThePlatformText)
{
    scratch_dir dir;
    try {
        read_text_file_1252(dir.path / "none.txt");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + (dir.path / "none.txt").string() +
                                             "\". The system cannot find the file specified");
    }
    // The folder "no" does not exist, and writing must fail rather than create it.
    EXPECT_THROW(write_text_file_1252(dir.path / "no" / "dir.txt", "x"), std::runtime_error);
}

TEST(SaveLines, ConvertsEachLineAndEndsThemAsTheRuleSays)
{
    // The second and fourth lines both count as blank, so skipping blanks leaves just "A" and the
    // third.
    const std::vector<std::string> lines{"A", "", "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC", " \t"};
    const struct {
        line_file_rule rule;
        std::string bytes;
    } cases[] = {
        {{}, "A\r\n\r\na\xE7\xE3o \x80\r\n \t\r\n"},
        {{.ascii = true}, "A\r\n\r\na??o ?\r\n \t\r\n"},
        {{.skip_blank_lines = true}, "A\r\na\xE7\xE3o \x80\r\n"},
        {{.break_after_last = false}, "A\r\n\r\na\xE7\xE3o \x80\r\n \t"},
        // The blank last line is left out, the break of the line before it stays.
        {{.skip_blank_lines = true, .break_after_last = false}, "A\r\na\xE7\xE3o \x80\r\n"},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Every case saves over the same file, so leftovers of a longer earlier result would show
        // up in the comparison.
        save_lines(dir.path / "f.txt", lines, c.rule);
        EXPECT_EQ(read_file_bytes(dir.path / "f.txt"), c.bytes);
    }
    save_lines(dir.path / "f.txt", std::vector<std::string>{});
    EXPECT_EQ(read_file_bytes(dir.path / "f.txt"), "");
    // The folder must hold the saved file alone, with no temporary one left beside it.
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"f.txt"});
}
