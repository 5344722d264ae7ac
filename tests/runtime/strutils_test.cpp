/*
 * Checks the string functions on UTF-8 text, where one character may take several bytes. Case
 * mapping and comparison come in pairs, one limited to ASCII and one that knows accented letters.
 * Copy and Pos count characters from 1, with 0 from Pos meaning not found, whereas the utf8
 * helpers at the end work with byte offsets from 0. The tests share no state and can run in any
 * order.
 */
#include "runtime/strutils.h"

#include <gtest/gtest.h>

TEST(Strutils, UpperCaseTouchesAsciiOnlyAnsiUpperCaseAccentsToo)
{
    EXPECT_EQ(UpperCase("a\xC3\xA7\xC3\xA3o"), "A\xC3\xA7\xC3\xA3O");            // AçãO
    // The capital of U+00FF is U+0178, so the usual distance of 32 between cases doesn't hold for
    // every letter.
    EXPECT_EQ(AnsiUpperCase("a\xC3\xA7\xC3\xA3o \xC3\xBF \xC5\x93"),
              "A\xC3\x87\xC3\x83O \xC5\xB8 \xC5\x92");                           // AÇÃO Ÿ Œ
    EXPECT_EQ(AnsiLowerCase("\xC3\x89RICA \xC5\xB8"), "\xC3\xA9rica \xC3\xBF");  // érica ÿ
    // Subtracting 32 blindly would turn the division sign U+00F7 into the multiplication sign
    // U+00D7.
    EXPECT_EQ(AnsiUpperCase("\xC3\x9F \xC3\xB7 \xC2\xB5"), "\xC3\x9F \xC3\xB7 \xC2\xB5");  // ß ÷ µ stay
    EXPECT_EQ(LowerCase("\xC3\x89Z"), "\xC3\x89z");
}

TEST(Strutils, TrimRemovesEverythingUpToTheBlank)
{
    EXPECT_EQ(Trim("\t \x01 ab c \r\n"), "ab c");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \x1F"), "  a");
    // Bytes above 127 are negative where char is signed, so a signed comparison with the blank
    // would trim the letter away.
    EXPECT_EQ(Trim(" \xC3\xA9 "), "\xC3\xA9");
    EXPECT_EQ(Trim("   "), "");
}

TEST(Strutils, PositionsAndLengthsCountCharacters)
{
    const char* acao = "a\xC3\xA7\xC3\xA3o";  // ação: 4 characters, 6 bytes
    EXPECT_EQ(Length(acao), 4);
    EXPECT_EQ(Length(""), 0);
    EXPECT_EQ(Copy(acao, 2, 2), "\xC3\xA7\xC3\xA3");
    // A start of 0 acts as 1 and doesn't shorten the count: two characters still come back.
    EXPECT_EQ(Copy(acao, 0, 2), "a\xC3\xA7");
    EXPECT_EQ(Copy(acao, 3, 100), "\xC3\xA3o");
    EXPECT_EQ(Copy(acao, 5, 1), "");
    EXPECT_EQ(Copy(acao, 2, -1), "");
    EXPECT_EQ(Copy(acao, 4), "o");
    EXPECT_EQ(Pos("\xC3\xA3o", acao), 3);
    EXPECT_EQ(Pos("x", acao), 0);
    EXPECT_EQ(Pos("", acao), 0);
    // The start is a character position too. Byte 3 would be the first a, but character 3 is the
    // second accented letter, so the match is at 4. The literal is split because a hex escape
    // would swallow the following a.
    EXPECT_EQ(Pos("a", "\xC3\xA9" "a" "\xC3\xA9" "a", 3), 4);
    EXPECT_EQ(Pos("a", "aa", 3), 0);
}

TEST(Strutils, StringReplaceFlags)
{
    EXPECT_EQ(StringReplace("a;b;c", ";", "\r\n", rfReplaceAll), "a\r\nb\r\nc");
    EXPECT_EQ(StringReplace("a;b;c", ";", "-", rfNone), "a-b;c");
    EXPECT_EQ(StringReplace("A\xC3\x87\xC3\x83O e a\xC3\xA7\xC3\xA3o", "a\xC3\xA7\xC3\xA3o", "x",
                            rfReplaceAll | rfIgnoreCase),
              "x e x");
    EXPECT_EQ(StringReplace("Abc abc", "abc", "x", rfReplaceAll), "Abc x");
    // Matches don't overlap: the first two letters become b and the single a left over no longer
    // matches.
    EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");
    // An empty pattern matches nothing and leaves the text as it was.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

TEST(Strutils, Quoting)
{
    EXPECT_EQ(QuotedStr("d'Avila"), "'d''Avila'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("x\"y", '"'), "\"x\"\"y\"");
}

TEST(Strutils, CompareTextIsAsciiOnlyAnsiCompareTextKnowsAccents)
{
    EXPECT_TRUE(SameText("Host", "HOST"));
    EXPECT_FALSE(SameText("\xC3\xA7", "\xC3\x87"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_TRUE(AnsiSameText("a\xC3\xA7\xC3\xA3o", "A\xC3\x87\xC3\x83O"));
    EXPECT_FALSE(AnsiSameText("acao", "a\xC3\xA7\xC3\xA3o"));
    // An accented letter sorts with its letter, not after "z" as its code would put it.
    EXPECT_LT(AnsiCompareText("a", "\xC3\xA1"), 0);
    EXPECT_LT(AnsiCompareText("\xC3\xA1", "b"), 0);
    // Accents count only when the letters are otherwise equal: here r before v decides, although a
    // plain a sorts before an accented one.
    EXPECT_LT(AnsiCompareText("\xC3\x81rvore", "avi\xC3\xA3o"), 0);  // Árvore < avião
    EXPECT_LT(AnsiCompareText("B", "c"), 0);
    // The underscore has a higher ASCII code than the digits (95 against 48), so this order can't
    // come from comparing bytes.
    EXPECT_LT(AnsiCompareText("_", "0"), 0);
    EXPECT_LT(AnsiCompareText("9", "a"), 0);
    EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
    EXPECT_EQ(AnsiCompareText("ABC", "abc"), 0);
}

TEST(Utf8, DecodeEncodeAndOffsets)
{
    std::size_t len;
    EXPECT_EQ(runtime::utf8_next("\xE2\x82\xAC", 0, len), U'\u20AC');
    EXPECT_EQ(len, 3u);
    // A cut-off sequence yields the replacement character and a length of 1, so a loop that
    // advances by len still moves forward.
    EXPECT_EQ(runtime::utf8_next("\xE2\x82", 0, len), U'\uFFFD');
    EXPECT_EQ(len, 1u);
    EXPECT_EQ(runtime::utf8_encode(runtime::utf8_decode("a\xC3\xA9\xF0\x9F\x98\x80")),
              "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(runtime::utf8_offset("a\xC3\xA9z", 2), 3u);
    // An index beyond the last character gives the size of the text in bytes, here 2.
    EXPECT_EQ(runtime::utf8_offset("ab", 5), 2u);
}
