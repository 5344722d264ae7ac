/*
 * Checks the text conversions of numbers, amounts and dates in both directions, against Brazilian
 * settings: decimal comma, point between thousands, day before month. The conversions read the
 * process-wide FormatSettings unless a call passes its own TFormatSettings, so the fixture resets
 * that shared state around each test. Most tests walk a table of inputs and expected texts, with a
 * trace naming the failing row. The parsing tests also pin the exact error message, which error_of
 * captures as a string so it can be compared like any other result.
 */
#include "runtime/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Every test leaves the process-wide settings as start-up sets them.
class Formats : public ::testing::Test {
protected:
    // Resetting here as well means a test does not depend on what ran earlier in the same process.
    void SetUp() override { runtime::force_brazilian_formats(); }
    void TearDown() override
    {
        // Tests here assign to FormatSettings or install a fixed clock without undoing it; these
        // two calls do that, even when an assertion has failed.
        runtime::force_brazilian_formats();
        runtime::reset_clock();
    }
};

// Runs f and turns a conversion error into its message. A call that wrongly succeeds yields "no
// error", so the comparison fails with a readable difference. Other exception types pass through
// and fail the test.
template <class F>
std::string error_of(F f)
{
    try {
        f();
    } catch (const runtime::EConvertError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST_F(Formats, FormatFloatPatterns)
{
    // The double nearest 1.005 lies slightly below it, yet "1,01" is expected: rounding must start
    // from the short decimal value, not the binary one. The section is chosen after rounding:
    // -0.001 shows as zero at two decimals, so it takes the third section if there is one,
    // otherwise the first, without a sign. Grouping is by threes wherever the comma stands in the
    // pattern, so "#,####0.0000" still gives "1.234,5000".
    const struct { const char* format; double value; const char* expected; } cases[] = {
        // rounding of the last shown digit, half away from zero on the decimal value
        {"#,##0.00", 1234.5, "1.234,50"},
        {"0.00", 1.005, "1,01"},
        {"0.00", -1.005, "-1,01"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.125, "0,13"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"#,##0", 999.5, "1.000"},
        {"0.##########", 0.1 + 0.2, "0,3"},
        {"0.##########", 2, "2"},
        {"0.##########", 1.0 / 3, "0,3333333333"},
        {"00.0##########", 3.14159, "03,14159"},
        {"00.0", 2.96, "03,0"},
        // grouping and forced digits
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234567.891, "-1.234.567,89"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,####0.0000", 1234.5, "1.234,5000"},
        {"#,0.0000", 1234.56789, "1.234,5679"},
        {"#0.00;-#0.00", 1234.5, "1234,50"},
        {"#000000000", 1234, "000001234"},
        {"#000", 5, "005"},
        {"#000", 12345, "12345"},
        {"00", -5, "-05"},
        {"#", 0, ""},
        {"#.##", 0.5, ",5"},
        {"0", 123456789012.0, "123456789012"},
        {"0.00", 1e20, "100000000000000000000,00"},
        // sections and literals
        {"#,0.00;-#,0.00", -1234.5, "-1.234,50"},
        {"#,0.00;-#,0.00", 0, "0,00"},
        {"###,###,###,###,##0.00;(###,###,###,###,##0.00)", -1234.5, "(1.234,50)"},
        {"###,###,###,###,##0.00;(###,###,###,###,##0.00)", 1234.5, "1.234,50"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", -0.001, "zero"},
        {"0.00;-0.00", -0.001, "0,00"},
        {"0.00", -0.001, "0,00"},
        {"'R$ '#,##0.00", 5, "R$ 5,00"},
        {"\"x;y\"0", 7, "x;y7"},
        {"", 1234.5, "1234,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << ' ' << c.value);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected);
    }
    // Values that are not finite ignore the pattern and give fixed words.
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

TEST_F(Formats, FormatFloatFollowsTheSettingsGiven)
{
    TFormatSettings us;
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
    // Without a settings argument the global values apply as they stand at the moment of the call,
    // so a change takes effect at once.
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ThousandSeparator = ' ';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1 234.50");
}

TEST_F(Formats, FormatCurrWorksOnTheExactAmount)
{
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::from_double(1234.5)), "1.234,50");
    // A raw unit is one ten-thousandth, so 10050 is 1.0050, an exact tie at two decimals that goes
    // away from zero. Likewise -25000 is -2.5 and gives "-3".
    EXPECT_EQ(FormatCurr("0.00", Currency::from_raw(10050)), "1,01");
    EXPECT_EQ(FormatCurr("0.00", Currency::from_raw(-10050)), "-1,01");
    EXPECT_EQ(FormatCurr("0", Currency::from_raw(-25000)), "-3");
    EXPECT_EQ(FormatCurr("0.0000", Currency::from_raw(1)), "0,0001");
    // The lowest raw value is -922337203685477.5808, which rounds to ...478. It has no positive
    // counterpart in 64 bits, so simply negating it to format the digits would overflow.
    EXPECT_EQ(FormatCurr("0", Currency::from_raw(std::numeric_limits<std::int64_t>::min())),
              "-922337203685478");
}

TEST_F(Formats, FloatToStrIsTheShortGeneralForm)
{
    // At most 15 significant digits are kept, which hides the binary tail of 0.1 + 0.2. The
    // exponent form starts at 1E15, whose 16 digits no longer fit, and below 0,00001 on the small
    // side.
    const struct { double value; const char* expected; } cases[] = {
        {1500, "1500"},        {1234.5, "1234,5"},   {0.1 + 0.2, "0,3"},
        {-0.5, "-0,5"},        {0, "0"},             {1.0 / 3, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},      {1e15, "1E15"},
        {0.00001, "0,00001"},  {0.000001, "1E-6"},   {-1.5e-7, "-1,5E-7"},
        {2.5e300, "2,5E300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToStr(c.value), c.expected);
    }
}

TEST_F(Formats, AmountsAsText)
{
    // Trailing zeros of the four stored decimals are dropped: raw 125000 gives "12,5", not
    // "12,5000".
    EXPECT_EQ(CurrToStr(Currency::from_double(12.5)), "12,5");
    EXPECT_EQ(CurrToStr(Currency::from_int(-3)), "-3");
    EXPECT_EQ(CurrToStr(Currency::from_raw(1)), "0,0001");
    EXPECT_EQ(CurrToStr(Currency{}), "0");
    // Amounts show the currency before the number, negative ones in parentheses.
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2), "R$1.234,50");
    EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2), "(R$1.234,50)");
    // The amount rounds to zero at two decimals, so the parentheses for negatives must disappear
    // too.
    EXPECT_EQ(CurrToStrF(Currency::from_double(-0.004), TFloatFormat::ffCurrency, 2), "R$0,00");
    EXPECT_EQ(CurrToStrF(Currency::from_double(1234567.891), TFloatFormat::ffCurrency, 2),
              "R$1.234.567,89");
    // ffNumber groups the thousands, ffFixed does not.
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffNumber, 15, 2), "1.234,50");
    EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffFixed, 15, 2), "-1234,50");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST_F(Formats, StrToFloatReadsTheDecimalComma)
{
    // Blanks around the number are ignored, and digits may be missing on one side of the comma. A
    // value too small for a double, such as 1e-400, becomes zero instead of an error.
    const struct { const char* text; double expected; } good[] = {
        {"1,5", 1.5},    {" 1,5 ", 1.5}, {"-2", -2},     {"+3,25", 3.25},   {",5", 0.5},
        {"1,", 1},       {"1E3", 1000},  {"1,5e-2", 0.015}, {"0000012345", 12345},
        {"1e-400", 0},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.expected);
    }
    // The point is refused both as decimal and as thousands separator, so formatted text like
    // "1.234,5" cannot be read back. Overflow, as in 1e400, is an error, unlike underflow.
    const char* bad[] = {"abc", "1.5", "1.234,5", "", " ", "1,5,", "e5", "1E", "-", "1 2", "1e400"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of([&] { StrToFloat(text); }),
                  "'" + std::string(text) + "' is not a valid floating point value");
        // The 9 is a marker: a failed Try call must leave the caller's variable untouched.
        double v = 9;
        EXPECT_FALSE(TryStrToFloat(text, v));
        EXPECT_EQ(v, 9);
    }
    EXPECT_EQ(StrToFloatDef("x", 7), 7);
    TFormatSettings us;
    us.DecimalSeparator = '.';
    EXPECT_EQ(StrToFloat("1.5", us), 1.5);
}

TEST_F(Formats, StrToCurrReadsExactlyAndRoundsHalfToEven)
{
    // Ties at the fifth decimal go to the even unit: 0,00005 is half a unit and gives 0, 0,00015
    // is 1.5 units and gives 2. Later digits still count, so 0,000050001 is above the tie and
    // gives 1. FormatCurr differs, taking ties away from zero.
    const struct { const char* text; std::int64_t raw; } good[] = {
        {"1,23456", 12346},  {"0,00005", 0},      {"0,00015", 2},  {"-1,00025", -10002},
        {"12,5", 125000},    {"1E2", 1000000},    {"0,000050001", 1},
        {"922337203685477,5807", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToCurr(c.text).raw(), c.raw);
    }
    // Scaled by 10000 this exceeds the 64-bit raw value, and the message is the one for floating
    // point.
    EXPECT_EQ(error_of([] { StrToCurr("922337203685478"); }),
              "'922337203685478' is not a valid floating point value");
    EXPECT_THROW(StrToCurr("1.5"), runtime::EConvertError);
}

TEST_F(Formats, StrToIntReadsWholeNumbersOnly)
{
    // A leading zero does not mean octal: "0102" is 102. The lowest int is written as a
    // subtraction because 2147483648 by itself does not fit an int.
    const struct { const char* text; int expected; } good[] = {
        {"12", 12}, {" 12", 12}, {"-7", -7}, {"+7", 7}, {"0102", 102},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.expected);
    }
    // A trailing blank is an error although a leading one is accepted, unlike in StrToFloat.
    const char* bad[] = {"abc", "12 ", "", " ", "-", "1,5", "2147483648", "a4", "A4", "0x10"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of([&] { StrToInt(text); }),
                  "'" + std::string(text) + "' is not a valid integer value");
        EXPECT_EQ(StrToIntDef(text, -1), -1);
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(StrToInt64("9223372036854775808"), runtime::EConvertError);
    // One above the int range, so getting the fallback 0 would reveal a 32-bit step on the way.
    EXPECT_EQ(StrToInt64Def("2147483648", 0), 2147483648);
}

TEST_F(Formats, FormatDateTimePatterns)
{
    // Every field except the hour and year needs padding, so a lost leading zero shows up in the
    // result.
    const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    // "mm" means minutes right after an hour field and the month elsewhere: "hhmmss" gives 140709,
    // "ddmmyy" gives 050324. "nn" is always minutes. Letter case is ignored, and an empty format
    // acts like "c".
    const struct { const char* format; const char* expected; } cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
        {"yymmddhhnnss", "240305140709"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"dd 'de' mmmm 'de' yyyy", "05 de março de 2024"},
        {"DD/MM/YYYY HH:MM:SS", "05/03/2024 14:07:09"},
        {"mm/dd/yyyy hh:mm:ss", "03/05/2024 14:07:09"},
        {"HH:MM", "14:07"},
        {"hhmmss", "140709"},
        {"DDHHmmss", "05140709"},
        {"ddmmyy", "050324"},
        {"ddmmyyyy", "05032024"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyy.mm.dd", "2024.03.05"},
        {"yyyymmmdd", "2024mar05"},
        {"yyyymmmddhhnn", "2024mar051407"},
        {"mm/yyyy", "03/2024"},
        {"d/m/yy", "5/3/24"},
        {"h:n:s.z", "14:7:9.45"},
        {"ddd dddd", "ter terça-feira"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "terça-feira, 5 de março de 2024"},
        {"c", "05/03/2024 14:07:09"},
        {"t", "14:07:09"},
        {"\"dia\" d", "dia 5"},
        {"", "05/03/2024 14:07:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(c.format, t), c.expected);
    }
}

TEST_F(Formats, FormatDateTimeSeparatorsNamesAndEdgeValues)
{
    const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    TFormatSettings other;
    // The slash and colon in a pattern are placeholders for the configured separators, not literal
    // characters.
    other.DateSeparator = '-';
    other.TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t, other), "05-03-2024 14.07");
    // The name arrays count from zero, so index 2 is March.
    FormatSettings.LongMonthNames[2] = "Março";
    EXPECT_EQ(FormatDateTime("dd 'de' mmmm 'de' yyyy", t), "05 de Março de 2024");
    runtime::force_brazilian_formats();
    EXPECT_EQ(FormatSettings.LongMonthNames[2], "março");

    // Day zero is 30/12/1899. In a negative value the fraction still counts forward from midnight:
    // -1 is the day before, and .25 is 06:00.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
    // 1e-10 of a day is under nine microseconds, so rounding to milliseconds reaches midnight and
    // must carry into day, month and year.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EncodeDate(2024, 12, 31) + 1 - 1e-10),
              "01/01/2025 00:00:00.000");
    // At exactly midnight the time part is left out.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(DateTimeToStr(t), "05/03/2024 14:07:09");
    EXPECT_EQ(DateToStr(t), "05/03/2024");
    EXPECT_EQ(TimeToStr(t), "14:07:09");
}

TEST_F(Formats, StrToDateInDayMonthYearOrderWithTheCenturyWindow)
{
    // The fixed clock supplies the missing year of "15/03" and anchors the century window. In 2026
    // the window runs from 1976 to 2075, so "76" is 1976 and "75" is 2075; with the real clock
    // these rows would expire.
    runtime::set_clock([] { return EncodeDateTime(2026, 6, 15, 10, 0, 0, 0); });
    const struct { const char* text; int y, m, d; } good[] = {
        {"10/12/2024", 2024, 12, 10}, {" 1/2/2024 ", 2024, 2, 1}, {"10 / 12 / 2024", 2024, 12, 10},
        {"10/12/24", 2024, 12, 10},   {"01/01/76", 1976, 1, 1},   {"01/01/75", 2075, 1, 1},
        {"01/01/01", 2001, 1, 1},     {"01/01/00", 2000, 1, 1},   {"1/1/5", 2005, 1, 1},
        {"15/03", 2026, 3, 15},       {"29/02/2024", 2024, 2, 29},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDate(c.text), EncodeDate(c.y, c.m, c.d));
    }
    // Impossible dates are refused, not rolled over into the next month, and text left after the
    // date is an error.
    const char* bad[] = {"31/02/2024", "29/02/2023", "10-12-2024", "", "abc", "10/12/2024x",
                         "32/01/2024", "10/13/2024", "10122024", "10/12/", "00/00/0000"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of([&] { StrToDate(text); }),
                  "'" + std::string(text) + "' is not a valid date");
        TDateTime d = 7;
        EXPECT_FALSE(TryStrToDate(text, d));
        EXPECT_EQ(d, 7);
    }
    // A date written with a two-digit year and read back lands in the window.
    EXPECT_EQ(StrToDate(FormatDateTime("dd/mm/yy", EncodeDate(1999, 7, 1))), EncodeDate(1999, 7, 1));
    // The order of the fields comes from ShortDateFormat, so the same kind of text now reads month
    // first.
    TFormatSettings us;
    us.ShortDateFormat = "MM/dd/yyyy";
    EXPECT_EQ(StrToDate("12/10/2024", us), EncodeDate(2024, 12, 10));
}

TEST_F(Formats, StrToTimeAndStrToDateTime)
{
    EXPECT_EQ(StrToTime("14:30:15"), EncodeTime(14, 30, 15, 0));
    EXPECT_EQ(StrToTime("14:30"), EncodeTime(14, 30, 0, 0));
    // Milliseconds follow the decimal comma, not a point.
    EXPECT_EQ(StrToTime("10:00:00,123"), EncodeTime(10, 0, 0, 123));
    EXPECT_EQ(error_of([] { StrToTime("25:99"); }), "'25:99' is not a valid time");
    EXPECT_THROW(StrToTime("14:60"), runtime::EConvertError);
    EXPECT_THROW(StrToTime("14:"), runtime::EConvertError);

    EXPECT_EQ(StrToDateTime("10/12/2024 14:30:15"), EncodeDateTime(2024, 12, 10, 14, 30, 15, 0));
    EXPECT_EQ(StrToDateTime("10/12/2024"), EncodeDate(2024, 12, 10));
    // A time alone gives just the day fraction, with day zero as its date.
    EXPECT_EQ(StrToDateTime("14:30"), EncodeTime(14, 30, 0, 0));
    // The inverse of the -1.25 case in the formatting test.
    EXPECT_EQ(StrToDateTime("29/12/1899 06:00"), -1.25);
    // The message quotes the whole input, not just the faulty time part.
    EXPECT_EQ(error_of([] { StrToDateTime("10/12/2024 25:99"); }),
              "'10/12/2024 25:99' is not a valid date and time");
}
