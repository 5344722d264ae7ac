/*
 * Does money arithmetic on the raw count of ten-thousandths, so 1.50 is held as 15000. Sums and
 * integer products use the compiler's overflow checks, integer quotients and products of two
 * amounts go through 128 bits and narrow, and work with a double factor or divisor ends in
 * round_half_even. In these functions a result outside 64 bits raises an error instead of
 * wrapping.
 */
#include "runtime/currency.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void overflow()
{
    throw std::overflow_error("Integer overflow");
}

// n / d rounded to the nearest integer, an exact half to the even one.
__int128 divide_half_even(__int128 n, __int128 d)
{
    if (d == 0)
        throw std::domain_error("Division by zero");
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    __int128 r = n % d;
    // The division cut toward zero, so a tie moves away from zero only when q is odd: -35000 /
    // 10000 leaves q = -3 and becomes -4, while -25000 / 10000 stays -2.
    if (r < 0) {
        r = -r;
        const __int128 twice = 2 * r;
        if (twice > d || (twice == d && q % 2 != 0))
            --q;
    } else {
        const __int128 twice = 2 * r;
        if (twice > d || (twice == d && q % 2 != 0))
            ++q;
    }
    return q;
}

std::int64_t narrow(__int128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        overflow();
    return static_cast<std::int64_t>(v);
}

std::int64_t round_half_even(double v)
{
    // The bounds are plus and minus 2^63, exact as doubles; the largest int64 is not, so the upper
    // test is >=. NaN and infinities are refused here too.
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        overflow();
    const double floor = std::floor(v);
    const double diff = v - floor;
    double r = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0))
        r = floor + 1;
    if (r >= 9223372036854775808.0)
        overflow();
    return static_cast<std::int64_t>(r);
}

}  // namespace

Currency Currency::from_double(double v)
{
    return from_raw(round_half_even(v * 10000.0));
}

Currency Currency::from_int(std::int64_t units)
{
    std::int64_t r = 0;
    if (__builtin_mul_overflow(units, std::int64_t{10000}, &r))
        overflow();
    return from_raw(r);
}

std::int64_t Currency::cents() const
{
    // In 64 bits (every field of every bank file asks for it): a hundredth of an int64 always
    // fits, and the remainder rounds as divide_half_even does.
    std::int64_t q = m_value / 100;
    const std::int64_t r = m_value % 100;
    // Raw 12350 gives q = 123 and r = 50, a tie on an odd q, so 124 cents; raw 12250 stays at 122.
    const std::int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > 100 || (twice == 100 && q % 2 != 0)) q += r < 0 ? -1 : 1;
    return q;
}

double Currency::to_double() const
{
    return static_cast<double>(m_value) / 10000.0;
}

Currency operator+(Currency a, Currency b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.m_value, b.m_value, &r))
        overflow();
    return Currency::from_raw(r);
}

Currency operator-(Currency a, Currency b)
{
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a.m_value, b.m_value, &r))
        overflow();
    return Currency::from_raw(r);
}

Currency operator-(Currency a)
{
    // Subtracting from zero makes the lowest value raise the overflow error, since its positive
    // does not fit in 64 bits.
    return Currency{} - a;
}

Currency Currency::times(std::int64_t n) const
{
    std::int64_t r = 0;
    if (__builtin_mul_overflow(m_value, n, &r))
        overflow();
    return Currency::from_raw(r);
}

Currency operator*(Currency a, double f)
{
    return Currency::from_raw(round_half_even(static_cast<double>(a.m_value) * f));
}

Currency operator*(Currency a, Currency b)
{
    // The raw product carries the scale twice, so one 10000 is divided out: 1.5 * 2.25 is 15000 *
    // 22500 / 10000 = 33750, or 3.375.
    return Currency::from_raw(
        narrow(divide_half_even(static_cast<__int128>(a.m_value) * b.m_value, 10000)));
}

Currency Currency::divided(std::int64_t n) const
{
    return from_raw(narrow(divide_half_even(m_value, n)));
}

Currency operator/(Currency a, double f)
{
    // Without this test a zero divisor would give infinity or NaN and be reported as an overflow.
    if (f == 0)
        throw std::domain_error("Division by zero");
    return Currency::from_raw(round_half_even(static_cast<double>(a.m_value) / f));
}

double operator/(Currency a, Currency b)
{
    if (b.m_value == 0)
        throw std::domain_error("Division by zero");
    // The scales cancel: 15000 / 7500 is the plain ratio 2.0.
    return static_cast<double>(a.m_value) / static_cast<double>(b.m_value);
}
