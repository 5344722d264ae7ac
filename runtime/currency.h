#pragma once
// Currency as the platform keeps it: a 64-bit integer of ten-thousandths.
#include <compare>
#include <concepts>
#include <cstdint>
#include <stdexcept>

// Arithmetic that leaves the 64-bit range raises std::overflow_error ("Integer overflow");
// a double too large for Currency raises it too, a division by zero std::domain_error.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency from_raw(std::int64_t ten_thousandths) { Currency c; c.m_value = ten_thousandths; return c; }
    static Currency from_double(double v);                 // rounds half to even at 4 decimals
    static constexpr Currency from_cents(std::int64_t cents) { return from_raw(cents * 100); }
    static Currency from_int(std::int64_t units);
    constexpr std::int64_t raw() const { return m_value; }
    std::int64_t cents() const;                             // rounded half to even
    double to_double() const;

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    friend Currency operator-(Currency a);
    // Any integer type, so that `amount * 3` is not ambiguous with the double overload.
    template <std::integral I>
    friend Currency operator*(Currency a, I n) { return a.times(static_cast<std::int64_t>(n)); }
    template <std::integral I>
    friend Currency operator*(I n, Currency a) { return a.times(static_cast<std::int64_t>(n)); }
    friend Currency operator*(Currency a, double f);        // product rounded half to even
    friend Currency operator*(double f, Currency a) { return a * f; }
    friend Currency operator*(Currency a, Currency b);      // rounded half to even
    template <std::integral I>  // rounded half to even
    friend Currency operator/(Currency a, I n) { return a.divided(static_cast<std::int64_t>(n)); }
    friend Currency operator/(Currency a, double f);        // rounded half to even
    friend double operator/(Currency a, Currency b);        // a ratio is no amount
    Currency& operator+=(Currency b) { return *this = *this + b; }
    Currency& operator-=(Currency b) { return *this = *this - b; }
    Currency& operator*=(std::int64_t n) { return *this = *this * n; }

private:
    Currency times(std::int64_t n) const;
    Currency divided(std::int64_t n) const;
    std::int64_t m_value = 0;
};
