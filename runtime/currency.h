#pragma once
// Currency as the platform keeps it: a 64-bit integer of ten-thousandths.
#include <cstdint>

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency from_raw(std::int64_t ten_thousandths) { Currency c; c.m_value = ten_thousandths; return c; }
    static Currency from_double(double v);                 // rounds half to even at 4 decimals
    static constexpr Currency from_cents(std::int64_t cents) { return from_raw(cents * 100); }
    constexpr std::int64_t raw() const { return m_value; }
    std::int64_t cents() const;                             // rounded half to even
    double to_double() const;
    // arithmetic and comparison are added with the rest of the type
    friend constexpr bool operator==(Currency a, Currency b) = default;
private:
    std::int64_t m_value = 0;
};
