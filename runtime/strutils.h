#pragma once
// The platform's basic string routines on UTF-8 text. Positions and lengths count characters
// (Unicode code points), never bytes; an invalid UTF-8 byte counts as one character.
#include <string>
#include <string_view>

namespace runtime {
// UTF-8 decoding: the code point at byte offset i and its byte length; an invalid or truncated
// sequence gives U+FFFD with length 1, so that every byte is consumed exactly once.
char32_t utf8_next(std::string_view s, std::size_t i, std::size_t& length);
std::u32string utf8_decode(std::string_view s);
void utf8_append(std::string& out, char32_t cp);
std::string utf8_encode(std::u32string_view s);
// Byte offset of character index (0-based); s.size() when past the end.
std::size_t utf8_offset(std::string_view s, std::size_t char_index);

// The accented Latin letters one to one (Latin-1 and Latin Extended-A); other characters stay.
char32_t upper_char(char32_t c);
char32_t lower_char(char32_t c);
}  // namespace runtime

// ASCII letters only, as the platform's UpperCase/LowerCase.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Accented Latin letters too ("ação" -> "AÇÃO"), one character for one.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Remove leading/trailing characters up to and including the blank (control characters too).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
inline TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b)
{
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Without rfReplaceAll only the first occurrence is replaced; an empty pattern changes nothing.
std::string StringReplace(std::string_view s, std::string_view old_pattern,
                          std::string_view new_pattern, TReplaceFlags flags);

// 1-based character position of sub in s at or after character offset, 0 when absent (also for
// an empty sub or an offset outside s).
int Pos(std::string_view sub, std::string_view s, int offset = 1);
// count characters from the 1-based character index (an index below 1 counts as 1).
std::string Copy(std::string_view s, int index, int count);
std::string Copy(std::string_view s, int index);
// Number of characters.
int Length(std::string_view s);

// 'text' with inner single quotes doubled.
std::string QuotedStr(std::string_view s);
// quote + s with every quote doubled + quote.
std::string AnsiQuotedStr(std::string_view s, char quote);

// Case-insensitive for ASCII letters only, ordinal otherwise (the platform's CompareText).
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-insensitive like the system's locale compare: accented letters sort next to their base
// letter, punctuation before digits before letters; case is ignored, accents are not.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
