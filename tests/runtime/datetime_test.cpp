/*
 * Checks date arithmetic on a day count whose zero is 30/12/1899 and whose fraction is the time of
 * day. Encoding and decoding are tested as inverses over years 1 to 9999, and the expected serials
 * feed later checks on weekdays, truncation and day distances. The last two tests change
 * process-wide settings, the clock and the pause scale, and put them back to normal running.
 */
#include "runtime/datetime.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <limits>

TEST(EncodeDate, CountsDaysFromTheLastDaysOf1899)
{
    // 1900 has no 29 February, so 1 March is 2 + 31 + 28 = 61. Each row is checked in both
    // directions.
    const struct { int y, m, d; double expected; } cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 29, -1},    {1900, 1, 1, 2},     {1900, 3, 1, 61},
        {2000, 1, 1, 36526},   {2024, 2, 29, 45351},  {1997, 10, 7, 35710}, {1, 1, 1, -693593},
        {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << '-' << c.m << '-' << c.d);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.expected);
        int y = 0, m = 0, d = 0;
        DecodeDate(c.expected, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST(EncodeDate, RejectsDaysThatDoNotExist)
{
    const int cases[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                            {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << '-' << c[1] << '-' << c[2]);
        // An arbitrary start value shows that a failed TryEncodeDate leaves its output argument
        // alone.
        TDateTime d = 123;
        EXPECT_FALSE(TryEncodeDate(c[0], c[1], c[2], d));
        EXPECT_EQ(d, 123);
        try {
            EncodeDate(c[0], c[1], c[2]);
            ADD_FAILURE() << "no error";
        } catch (const runtime::EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

TEST(EncodeTime, RoundTripsEveryPartAndRejectsOutOfRange)
{
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{23, 59, 59, 999}));
    // Near serial 45356 a double resolves a little under a microsecond, so the sum does not hold
    // 45 ms exactly. Decoding has to round to the nearest millisecond, since cutting could give
    // 44.
    DecodeTime(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45), h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{14, 7, 9, 45}));
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), runtime::EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), runtime::EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), runtime::EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), runtime::EConvertError);
}

TEST(DecodeDateTime, BeforeDayZeroTheTimeIsTheAbsoluteFraction)
{
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    // The whole part picks the day and the fraction counts forward from its midnight: -1 is
    // 29/12/1899 and 0.25 is 06:00. Plain floor arithmetic would give 18:00 on the 28th.
    DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h, n}), (std::array{1899, 12, 29, 6, 0}));
    // The whole part is zero here, so -0.5 names the same noon as 0.5.
    DecodeDateTime(-0.5, y, m, d, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h}), (std::array{1899, 12, 30, 12}));
    // For negative days the encoder must subtract the time: -1 - 0.25, not -1 + 0.25.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

TEST(DecodeDateTime, ATimeThatRoundsToMidnightIsTheNextDay)
{
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    // 1e-10 of a day is about 9 microseconds, which rounds to a full 24 hours. The carry must
    // reach the day, month and year instead of giving hour 24 or 31 December at 00:00.
    DecodeDateTime(EncodeDate(2024, 12, 31) + 1 - 1e-10, y, m, d, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{2025, 1, 1, 0, 0, 0, 0}));
}

TEST(DayOfWeek, SundayIsOne)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 12, 8)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 12, 10) + 0.9), 3);
    EXPECT_EQ(DayOfWeek(0), 7);  // 30/12/1899 was a Saturday
    // Serials below zero need a remainder that is brought back into range, because % in C++ keeps
    // the sign of the dividend.
    EXPECT_EQ(DayOfWeek(-1), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);
}

TEST(Calendar, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    EXPECT_EQ(DaysInAMonth(2024, 4), 30);
    EXPECT_EQ(DaysInAMonth(2024, 12), 31);
}

TEST(Round, HalvesGoToTheEvenNeighbour)
{
    // 4503599627370497 is 2^52 + 1. Adding 0.5 and flooring would turn it into ...498, so large
    // whole numbers have to pass through unchanged.
    const struct { double v; std::int64_t expected; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999999, 2}, {2.5000001, 3}, {-2.6, -3}, {0, 0}, {4503599627370497.0, 4503599627370497},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Round(c.v), c.expected);
    }
    EXPECT_THROW(Round(1e19), runtime::EInvalidOp);
    EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), runtime::EInvalidOp);
}

TEST(Trunc, CutsTowardZero)
{
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(EncodeDate(2024, 3, 5) + 0.99), 45356);
    EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);
    EXPECT_DOUBLE_EQ(Frac(45356.75), 0.75);
    EXPECT_EQ(DateOf(45356.75), 45356);
    EXPECT_THROW(Trunc(-1e19), runtime::EInvalidOp);
}

TEST(DaysBetween, WholeDaysOfTheDistanceEitherWay)
{
    // The distance is 8.75 days, which counts as 8 in either direction, although the calendar
    // dates are 9 apart.
    const TDateTime a = EncodeDateTime(2024, 1, 10, 12, 0, 0, 0);
    const TDateTime b = EncodeDateTime(2024, 1, 1, 18, 0, 0, 0);
    EXPECT_EQ(DaysBetween(a, b), 8);
    EXPECT_EQ(DaysBetween(b, a), 8);
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 10), EncodeDate(2024, 3, 5)), 5);
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 5), 0), 45356);
    // Counted on millisecond stamps: a hair under a day is a day.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 6) - 1e-10, EncodeDate(2024, 3, 5)), 1);
    EXPECT_EQ(MilliSecondsBetween(EncodeTime(0, 0, 1, 500), 0), 1500);
    EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
}

TEST(Clock, NowAndDateComeFromTheSettableClock)
{
    runtime::set_clock([] { return EncodeDateTime(2026, 6, 15, 10, 30, 0, 0); });
    EXPECT_EQ(Now(), EncodeDateTime(2026, 6, 15, 10, 30, 0, 0));
    EXPECT_EQ(Date(), EncodeDate(2026, 6, 15));
    // The replaced clock outlives this test body, so it is reset before Now() is compared with the
    // system time.
    runtime::reset_clock();
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const double unix_days = std::chrono::duration<double, std::ratio<86400>>(since_epoch).count();
    // Local time is within a day of UTC.
    EXPECT_NEAR(Now(), unix_days + 25569, 1.0);
}

TEST(Pause, IsScaledForTestsAndCutShortByCancellation)
{
    using namespace std::chrono;
    runtime::set_pause_scale(0.01);
    auto start = steady_clock::now();
    // The scale turns 2000 ms into about 20 ms. The lower bound proves that it still waits, the
    // upper one that the scale was applied.
    runtime::pause(milliseconds(2000));
    auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(15));
    EXPECT_LT(took, milliseconds(1000));

    runtime::set_pause_scale(1.0);
    int polls = 0;
    start = steady_clock::now();
    // The callback ends the pause when it returns true. An exact count of 3 shows that it is not
    // asked again after that.
    runtime::pause(milliseconds(60000), [&] { return ++polls >= 3; });
    took = steady_clock::now() - start;
    EXPECT_EQ(polls, 3);
    EXPECT_LT(took, milliseconds(2000));
}
