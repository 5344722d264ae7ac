/*
 * Converts between the texts that hold database values and the platform's types, in both
 * directions. The format functions write one canonical form, with "." as decimal mark and ISO
 * dates, while the parse functions accept more spellings and return nullopt unless the whole text
 * fits. Dates and times are read in two steps: fixed positions give the date, parse_time_part
 * reads the clock, and combine joins them. The functions keep no state, so calls need no order.
 * The letter comparisons at the end fold ASCII only.
 */
#include "runtime/db/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace runtime::db::detail {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads n digits at s[pos]; returns -1 when they are not all digits.
int digits(std::string_view s, std::size_t pos, std::size_t n)
{
    // The length is checked before any character is read, so callers may ask for positions past
    // the end and get -1 for a short text.
    if (pos + n > s.size()) return -1;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!is_digit(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// With date -1.0 and time 0.25 the result is -1.25, not -0.75; with date 1.0 it is 1.25.
TDateTime combine(TDateTime date, TDateTime time)
{
    // Before 30/12/1899 the platform keeps the time as a positive fraction of a negative day.
    return date < 0 ? date - time : date + time;
}

// hh:mm[:ss[.fff...]] at the start of s; returns the characters used or 0.
std::size_t parse_time_part(std::string_view s, TDateTime& out)
{
    std::size_t used = 0;
    int h = -1, m = -1, sec = 0, ms = 0;
    // The second character decides between a one- and a two-digit hour: "7:05" gives h_len 1 and
    // uses 4 characters, "07:05" gives 2 and uses 5. What follows the time is left for the caller
    // to judge.
    int h_len = (s.size() > 1 && is_digit(s[1])) ? 2 : 1;
    h = digits(s, 0, static_cast<std::size_t>(h_len));
    if (h < 0 || s.size() < static_cast<std::size_t>(h_len) + 3 || s[h_len] != ':') return 0;
    m = digits(s, static_cast<std::size_t>(h_len) + 1, 2);
    if (m < 0) return 0;
    used = static_cast<std::size_t>(h_len) + 3;
    if (used < s.size() && s[used] == ':') {
        sec = digits(s, used + 1, 2);
        if (sec < 0) return 0;
        used += 3;
        if (used < s.size() && (s[used] == '.' || s[used] == ',')) {
            std::size_t p = used + 1;
            int scale = 100;
            while (p < s.size() && is_digit(s[p])) {
                // The scale runs 100, 10, 1 and then 0 by integer division, so ".25" adds 200 and
                // 50 to make 250 ms, and a fourth digit adds nothing.
                ms += (s[p] - '0') * scale;  // further digits are cut, not rounded
                scale /= 10;
                ++p;
            }
            used = p;
        }
    }
    // The end of the day, 24:00, is accepted only when exact and becomes one whole day, because
    // the range check below refuses hour 24.
    if (h == 24 && m == 0 && sec == 0 && ms == 0) {
        out = 1.0;
        return used;
    }
    if (h > 23 || m > 59 || sec > 59) return 0;
    out = EncodeTime(h, m, sec, ms);
    return used;
}

}  // namespace

std::string format_float(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // perhaps with an exponent. It adds no terminator, so the string is cut at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string format_currency(Currency v)
{
    std::int64_t raw = v.raw();
    bool negative = raw < 0;
    // Negating in unsigned arithmetic keeps the most negative raw value valid; negating it as a
    // signed number would overflow.
    unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw)
                                      : static_cast<unsigned long long>(raw);
    std::string s = std::to_string(mag / 10000);
    unsigned long long frac = mag % 10000;
    if (frac != 0) {
        char f[8];
        // The padding keeps zeros after the point: raw -10500 gives whole part 1 and frac 500,
        // written "0500", trimmed to "05", and the result is "-1.05".
        std::snprintf(f, sizeof f, "%04llu", frac);
        std::string fs(f);
        while (!fs.empty() && fs.back() == '0') fs.pop_back();
        s += '.';
        s += fs;
    }
    return negative ? "-" + s : s;
}

std::string format_date(TDateTime v)
{
    int y, m, d;
    DecodeDate(v, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string format_time(TDateTime v)
{
    int h, m, s, ms;
    DecodeTime(v, h, m, s, ms);
    char buf[32];
    // Milliseconds are written only when there are some, so whole seconds keep the short form.
    if (ms != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, m, s, ms);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

std::string format_date_time(TDateTime v) { return format_date(v) + " " + format_time(v); }

std::optional<std::int64_t> parse_int(std::string_view s)
{
    s = trim(s);
    // from_chars refuses a leading "+", so it is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Besides bad characters this refuses numbers that overflow 64 bits, and "12a", where reading
    // stops before the end.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parse_float(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // These are the spellings format_float writes, so non-finite values survive a round trip.
    if (s == "NaN") return std::nan("");
    if (s == "Infinity") return HUGE_VAL;
    if (s == "-Infinity") return -HUGE_VAL;
    std::string t(s);
    // Both marks become ".", so a text with thousands separators fails: "1.234,5" turns into
    // "1.234.5" and reading stops at the second point.
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<Currency> parse_currency(std::string_view s)
{
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Texts with an exponent go through double instead of the digit-by-digit path. The bound keeps
    // the value times 10000 within 64 bits.
    if (s.find_first_of("eE") != std::string_view::npos) {
        auto d = parse_float(s);
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 9.2e14) return std::nullopt;
        return Currency::from_double(negative ? -*d : *d);
    }
    std::size_t p = 0;
    __int128 whole = 0;
    bool any = false;
    while (p < s.size() && is_digit(s[p])) {
        whole = whole * 10 + (s[p] - '0');
        // This limit lies above the largest currency value, so nothing valid is lost, and it stops
        // a long run of digits from overflowing the accumulator.
        if (whole > (__int128)1000000000000000LL) return std::nullopt;
        ++p;
        any = true;
    }
    std::string frac;
    if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
        ++p;
        while (p < s.size() && is_digit(s[p])) {
            frac += s[p];
            ++p;
            any = true;
        }
    }
    // At least one digit is needed on either side of the mark: ".5" and "5." pass, "." alone does
    // not.
    if (!any || p != s.size()) return std::nullopt;
    std::string kept = frac.substr(0, 4);
    // Padding to four digits gives the fraction its weight: "5" becomes 5000 ten-thousandths.
    kept.resize(4, '0');
    __int128 raw = whole * 10000 + std::stoi(kept);
    if (frac.size() > 4) {
        std::string rest = frac.substr(4);
        bool up = false;
        // An exact half goes to the even neighbour: 1.00005 has raw 10000 and stays, 1.00015 has
        // raw 10001 and becomes 10002. Any nonzero digit after the 5 rounds up.
        if (rest[0] > '5') up = true;
        else if (rest[0] == '5')
            up = rest.find_first_not_of('0', 1) != std::string::npos || (raw % 2) != 0;
        if (up) ++raw;
    }
    // The sign comes after rounding, so a negative amount rounds to the mirror of its positive
    // one.
    if (negative) raw = -raw;
    if (raw > (__int128)INT64_MAX || raw < (__int128)INT64_MIN) return std::nullopt;
    return Currency::from_raw(static_cast<std::int64_t>(raw));
}

std::optional<TDateTime> parse_date_time(std::string_view s)
{
    s = trim(s);
    if (s.empty()) return std::nullopt;
    int y = -1, m = -1, d = -1;
    std::size_t used = 0;
    // The separators' positions choose the layout; a text matching neither leaves used at 0 and is
    // tried as a time alone.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
        used = 10;
    } else if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
        d = digits(s, 0, 2), m = digits(s, 3, 2), y = digits(s, 6, 4);
        used = 10;
    }
    TDateTime date = 0, time = 0;
    if (used == 0) {
        // a time alone
        std::size_t n = parse_time_part(s, time);
        // A time alone must fill the whole text, so a zone after it is refused here, unlike after
        // a date.
        if (n == 0 || n != s.size()) return std::nullopt;
        return time;
    }
    if (y < 0 || m < 0 || d < 0) return std::nullopt;
    // A date that EncodeDate rejects by throwing is reported like any other unreadable text.
    try {
        date = EncodeDate(y, m, d);
    } catch (...) {
        return std::nullopt;
    }
    std::string_view rest = s.substr(used);
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == 'T')) {
        rest.remove_prefix(1);
        std::size_t n = parse_time_part(rest, time);
        if (n == 0) return std::nullopt;
        rest.remove_prefix(n);
        // A zone written by the server ("+00", "-03:00") is the session's own: the clock
        // value shown is what is kept.
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            std::size_t q = 1;
            while (q < rest.size() && (is_digit(rest[q]) || rest[q] == ':')) ++q;
            rest.remove_prefix(q);
        }
    }
    if (rest == " BC" || !rest.empty()) return std::nullopt;
    return combine(date, time);
}

std::string display_number(std::string_view canonical)
{
    std::string s(canonical);
    auto dot = s.find('.');
    // Zeros are trimmed only after a decimal point: "12.50" shows as "12,5" and "3.00" as "3",
    // while "100" stays. An exponent's zeros must remain, since they carry magnitude.
    if (dot != std::string::npos && s.find_first_of("eE") == std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    for (char& c : s)
        if (c == '.') c = ',';
    // Trimming can leave a bare minus zero, as "-0.00" does.
    if (s == "-0") s = "0";
    return s;
}

std::string trim_right_blanks(std::string s)
{
    auto end = s.find_last_not_of(' ');
    // A text of blanks only has no last other character and becomes empty. Tabs are kept.
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

std::string lower_ascii(std::string_view s)
{
    std::string r(s);
    // Bytes outside A to Z stay as they are, so accented letters in UTF-8 keep their case and
    // their bytes stay intact.
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // Folds like lower_ascii, but character by character, without building copies.
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace runtime::db::detail
