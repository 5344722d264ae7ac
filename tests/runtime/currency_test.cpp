/*
 * Checks a money type that holds a 64-bit count of ten-thousandths, so 1.5 is raw 15000. Values
 * enter through from_raw, from_int, from_cents or from_double, pass through arithmetic, and are
 * read back with raw(), cents() or to_double(). The cases pin three rules: products, quotients and
 * cents() round half to even, overflow raises, and a zero divisor raises.
 */
#include "runtime/currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
Currency raw(std::int64_t v) { return Currency::from_raw(v); }
constexpr std::int64_t max_raw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min_raw = std::numeric_limits<std::int64_t>::min();
}  // namespace

TEST(Currency, FromDoubleKeepsFourDecimalsExactly)
{
    // The double sum 0.1 + 0.2 lies slightly above 0.3 and must still give 3000. -0.00006 is -0.6
    // of a raw step and rounds to -1, where truncation would give 0.
    const struct { double v; std::int64_t expected; } cases[] = {
        {0.1 + 0.2, 3000}, {1.005, 10050}, {-2.675, -26750}, {0.00004, 0}, {-0.00006, -1},
        {123456789.1234, 1234567891234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Currency::from_double(c.v).raw(), c.expected);
    }
    EXPECT_THROW(Currency::from_double(1e15), std::overflow_error);
    EXPECT_THROW(Currency::from_double(std::numeric_limits<double>::quiet_NaN()), std::overflow_error);
}

TEST(Currency, CentsRoundHalfToEven)
{
    // 12350 is 123.5 cents and goes up to the even 124, while 12250 is 122.5 and goes down to 122.
    // 12251 is past the half, so it goes to 123.
    const struct { std::int64_t raw; std::int64_t cents; } cases[] = {
        {12345, 123}, {12350, 124}, {12250, 122}, {12251, 123}, {-12350, -124},
        {-12250, -122}, {-12251, -123}, {50, 0}, {150, 2}, {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(raw(c.raw).cents(), c.cents);
    }
    EXPECT_EQ(Currency::from_cents(350).raw(), 35000);
    EXPECT_DOUBLE_EQ(raw(12345).to_double(), 1.2345);
}

TEST(Currency, SumsStayExactWhereDoublesDrift)
{
    Currency total;
    for (int i = 0; i < 10; ++i)
        total += Currency::from_double(0.1);
    EXPECT_EQ(total, Currency::from_int(1));
    EXPECT_EQ(Currency::from_double(0.1) + Currency::from_double(0.2), Currency::from_double(0.3));
    EXPECT_EQ((Currency::from_double(0.3) - Currency::from_double(0.1)).cents(), 20);
    EXPECT_EQ((-raw(5)).raw(), -5);
}

TEST(Currency, ProductsAndQuotientsRoundHalfToEven)
{
    EXPECT_EQ((raw(15000) * raw(22500)).raw(), 33750);  // 1.5 x 2.25
    EXPECT_EQ((raw(1) * raw(5000)).raw(), 0);           // 0.00005 -> 0
    EXPECT_EQ((raw(3) * raw(5000)).raw(), 2);           // 0.00015 -> 0.0002
    EXPECT_EQ((raw(1) * 0.5).raw(), 0);
    EXPECT_EQ((raw(3) * 0.5).raw(), 2);
    EXPECT_EQ((raw(5) * 0.5).raw(), 2);
    EXPECT_EQ((raw(100000) * 3).raw(), 300000);
    EXPECT_EQ((3 * raw(100000)).raw(), 300000);
    EXPECT_EQ((raw(100000) / 3).raw(), 33333);
    EXPECT_EQ((raw(5) / 2).raw(), 2);
    EXPECT_EQ((raw(7) / 2).raw(), 4);
    EXPECT_EQ((raw(-7) / 2).raw(), -4);
    EXPECT_EQ((raw(100000) / 4.0).raw(), 25000);
    EXPECT_DOUBLE_EQ(raw(50000) / raw(20000), 2.5);
    EXPECT_THROW(raw(1) / std::int64_t{0}, std::domain_error);
    EXPECT_THROW(raw(1) / 0.0, std::domain_error);
    EXPECT_THROW(raw(1) / Currency{}, std::domain_error);
}

TEST(Currency, OverflowRaisesInsteadOfWrapping)
{
    EXPECT_THROW(raw(max_raw) + raw(1), std::overflow_error);
    EXPECT_THROW(raw(min_raw) - raw(1), std::overflow_error);
    EXPECT_THROW(-raw(min_raw), std::overflow_error);
    EXPECT_THROW(raw(max_raw) * 2, std::overflow_error);
    EXPECT_THROW(raw(max_raw) * raw(20000), std::overflow_error);
    EXPECT_THROW(raw(max_raw) * 2.0, std::overflow_error);
    // Scaled by 10000 this is 9223372036854780000, which is 4193 above the int64 maximum.
    EXPECT_THROW(Currency::from_int(922337203685478), std::overflow_error);
    // Rounding must also work at the lowest value. The fraction dropped is .08 of a cent, so the
    // truncating division gives the same result.
    EXPECT_EQ(raw(min_raw).cents(), min_raw / 100);
}

TEST(Currency, ComparesByValue)
{
    EXPECT_LT(raw(1), raw(2));
    EXPECT_GT(raw(-1), raw(-2));
    EXPECT_LE(raw(2), raw(2));
    EXPECT_NE(raw(2), raw(3));
    EXPECT_EQ(Currency{}, raw(0));
}
