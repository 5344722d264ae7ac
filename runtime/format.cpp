/*
 * Turns numbers, currency amounts and dates into text and back, following a TFormatSettings. For
 * output, a double or Currency first becomes a decimal digit string with an exponent; rounding and
 * layout then work on those digits, either by a pattern or by a fixed, number, currency or general
 * style. For input, numbers go through one scanner that splits off sign, digits and exponent,
 * while dates and times share a cursor that moves along the text. Overloads without a settings
 * argument read the global FormatSettings at the moment of the call. The Try functions report
 * failure by returning false, the plain ones throw EConvertError, and the Def ones return the
 * caller's default.
 */
#include "runtime/format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

TFormatSettings FormatSettings;

namespace runtime {
// Resets the global to a default-constructed TFormatSettings, so the values come from that type's
// own initialisers and earlier changes to the global are lost.
void force_brazilian_formats()
{
    FormatSettings = TFormatSettings{};
}
}  // namespace runtime

namespace {

// A decimal number as the platform's float record keeps it: value = 0.digits x 10^exponent,
// no leading or trailing zero digits; no digits at all is zero.
struct decimal {
    // Both decimal_of overloads and round_decimals clear this when no digits remain, so a zero
    // never carries a minus sign.
    bool negative = false;
    std::string digits;
    // Place of the point counted from the left of digits: 123.45 is "12345" with 3, and 0.00123 is
    // "123" with -2.
    int exponent = 0;
    bool zero() const { return digits.empty(); }
};

// Restores the no-outer-zeros form that the other helpers rely on. Each leading zero removed
// lowers the exponent by one, so "00123" with 3 becomes "123" with 1, still 1.23. The sign is left
// alone, so callers clear it themselves when the result is zero.
void normalise(decimal& d)
{
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    d.digits.erase(0, first);
    d.exponent -= static_cast<int>(first);
    // Zeros at the right end carry no value after the point, so the exponent stays. A nonzero
    // digit is known to exist here, so the search cannot fail.
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

// The double rounded to `precision` significant digits (correctly, on its binary value).
decimal decimal_of(double v, int precision)
{
    decimal d;
    // Negative zero has its sign bit set too; the second test keeps it from counting as negative.
    d.negative = std::signbit(v) && v != 0;
    char buf[64];
    // Scientific form has one digit before the point, hence precision - 1 after it. 1234.5 at 15
    // digits gives "1.23450000000000e+03", which ends up as "12345" with exponent 4. The value
    // must be finite, because infinities and NaN are written without the 'e' that is searched for
    // below.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                 precision - 1);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            d.digits += c;
    int exp = 0;
    std::string_view exp_text = text.substr(e + 1);
    // from_chars accepts a minus sign but not a plus, so the plus has to go first.
    if (!exp_text.empty() && exp_text.front() == '+')
        exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
    // The text has its point after the first digit and decimal has it before, which makes the
    // exponent one larger.
    d.exponent = exp + 1;
    normalise(d);
    if (d.zero())
        d.negative = false;
    return d;
}

// Exact, with no binary floating point involved: the raw value counts ten-thousandths, so the
// point sits four places from the right. 12.34 has raw 123400, six digits, giving exponent 2 and,
// once normalised, "1234".
decimal decimal_of(Currency c)
{
    decimal d;
    const std::int64_t raw = c.raw();
    d.negative = raw < 0;
    // The magnitude of the lowest raw value does not fit in int64.
    const auto magnitude = raw < 0 ? static_cast<std::uint64_t>(-(raw + 1)) + 1u
                                   : static_cast<std::uint64_t>(raw);
    d.digits = std::to_string(magnitude);
    d.exponent = static_cast<int>(d.digits.size()) - 4;
    normalise(d);
    if (d.zero())
        d.negative = false;
    return d;
}

// Rounds half away from zero so that `decimals` digits remain after the point.
void round_decimals(decimal& d, int decimals)
{
    if (d.zero())
        return;
    // Number of leading digits that survive. It can be negative: 0.004 is "4" with exponent -2, so
    // one decimal gives -1, meaning that even the first dropped place is a zero and the result is
    // zero.
    const long keep = static_cast<long>(d.exponent) + decimals;
    if (keep >= static_cast<long>(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        normalise(d);
        d.negative = false;
        return;
    }
    // The first dropped digit alone decides, whatever the sign. With keep at 0 there may be no
    // digits left to raise, yet 0.05 at one decimal must still become 0.1; the insertion below
    // covers that.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = d.digits.size();
        // Carries through a run of nines. 9.996 at two decimals keeps "999", turns it into "000",
        // then gains a leading 1 and one more exponent step, which is 10.
        while (i > 0 && d.digits[i - 1] == '9')
            d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[i - 1];
        }
    }
    normalise(d);
    if (d.zero())
        d.negative = false;
}

// Digits left of the point, or an empty string when the magnitude is below 1; callers decide
// whether to show a 0. Zeros that normalise removed are put back, so "12" with exponent 4 gives
// "1200".
std::string integer_digits(const decimal& d)
{
    if (d.exponent <= 0)
        return {};
    std::string s = d.digits.substr(0, static_cast<std::size_t>(d.exponent));
    s.append(static_cast<std::size_t>(d.exponent) - s.size(), '0');
    return s;
}

// Digits right of the point without trailing zeros, empty for whole numbers. A negative exponent
// stands for zeros directly after the point: "123" with -2 gives "00123".
std::string fraction_digits(const decimal& d)
{
    std::string s;
    if (d.exponent < 0)
        s.assign(static_cast<std::size_t>(-d.exponent), '0');
    if (static_cast<long>(d.digits.size()) > d.exponent)
        s += d.digits.substr(static_cast<std::size_t>(d.exponent > 0 ? d.exponent : 0));
    return s;
}

std::string group_thousands(const std::string& digits, char separator)
{
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        // Counting from the right end puts the separators in the right places for any length: in
        // 1234567 they follow the 1 (six left) and the 4 (three left).
        const std::size_t left = digits.size() - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += separator;
    }
    return out;
}

// Fixed form with at most `decimals` digits after the point, trailing zeros dropped.
std::string plain_fixed(const decimal& d, char decimal_separator)
{
    std::string out = d.negative ? "-" : "";
    const std::string i = integer_digits(d);
    out += i.empty() ? "0" : i;
    const std::string f = fraction_digits(d);
    if (!f.empty())
        out += decimal_separator + f;
    return out;
}

// Chooses between plain and exponent form. With precision 15, 1e14 has exponent 15 and is written
// out in full, while 1e15 has 16 and becomes "1E15". At the small end 0.00001 stays plain and
// 0.000001 becomes "1E-6".
std::string general(decimal d, int precision, char decimal_separator)
{
    if (d.zero())
        return "0";
    if (d.exponent > precision || d.exponent < -4) {
        std::string out = d.negative ? "-" : "";
        out += d.digits[0];
        if (d.digits.size() > 1)
            out += decimal_separator + d.digits.substr(1);
        out += 'E';
        // One digit stands before the separator here, while decimal counts from before the first
        // digit, so the printed exponent is one lower. It gets no plus sign and no padding.
        out += std::to_string(d.exponent - 1);
        return out;
    }
    return plain_fixed(d, decimal_separator);
}

// Meant for values that are not finite: whatever is neither NaN nor negative is reported as
// positive infinity.
std::string special_text(double v)
{
    if (std::isnan(v))
        return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Cuts a pattern at its first two semicolons outside quotes, so the result has one to three
// sections and the first one always exists. Further semicolons stay in the third section as text,
// and an unclosed quote hides everything up to the end. The views point into the caller's pattern
// and must not outlive it.
std::vector<std::string_view> split_sections(std::string_view format)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' && sections.size() < 2) {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

// What a section asks for, counted before any output, because the rounding depends on dec_places
// and the first integer placeholder must know how many follow it.
struct section_layout {
    int int_places = 0;      // placeholders before the point
    int min_int_digits = 0;  // from the first "0" on
    int dec_places = 0;      // placeholders after the point
    int min_dec_digits = 0;  // up to the last "0"
    bool thousands = false;
};

// Quoted text is skipped. "#,##0.0#" yields four integer places of which one is required, two
// decimals of which one is required, and thousands grouping.
section_layout analyse(std::string_view section)
{
    section_layout l;
    bool after_point = false;
    int first_zero = -1;
    char quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        switch (c) {
        case '\'':
        case '"':
            quote = c;
            break;
        case '0':
        case '#':
            if (after_point) {
                ++l.dec_places;
                if (c == '0')
                    l.min_dec_digits = l.dec_places;
            } else {
                // Only the first zero matters, since every placeholder to its right is then
                // required as well: "0##" demands three digits.
                if (c == '0' && first_zero < 0)
                    first_zero = l.int_places;
                ++l.int_places;
            }
            break;
        case '.':
            after_point = true;
            break;
        case ',':
            // A comma anywhere before the point turns grouping on; its position in the pattern has
            // no effect on where separators appear.
            if (!after_point)
                l.thousands = true;
            break;
        default:
            break;
        }
    }
    if (first_zero >= 0)
        l.min_int_digits = l.int_places - first_zero;
    return l;
}

// Writes d through the pattern and expects it to be rounded to l.dec_places already, since the
// fraction is only cut here. The sign comes from minus alone; d.negative is not consulted.
std::string apply_section(std::string_view section, const section_layout& l, const decimal& d,
                          bool minus, const TFormatSettings& fs)
{
    // Empty for magnitudes below 1, so "#.00" shows 0.5 with nothing before the separator, while
    // "0.00" is padded to one digit.
    std::string int_digits = integer_digits(d);
    if (static_cast<int>(int_digits.size()) < l.min_int_digits)
        int_digits.insert(0, static_cast<std::size_t>(l.min_int_digits) - int_digits.size(), '0');
    std::string dec_digits = fraction_digits(d).substr(0, static_cast<std::size_t>(l.dec_places));
    if (static_cast<int>(dec_digits.size()) < l.min_dec_digits)
        dec_digits.append(static_cast<std::size_t>(l.min_dec_digits) - dec_digits.size(), '0');

    std::string out = minus ? "-" : "";
    const int total = static_cast<int>(int_digits.size());
    int next_digit = 0;  // index into int_digits
    // Emits integer digits up to index upto and continues where the last call stopped, so literals
    // may stand between digits. The separators depend on how many digits remain, not on the
    // pattern.
    auto put_int = [&](int upto) {
        for (; next_digit < upto && next_digit < total; ++next_digit) {
            out += int_digits[static_cast<std::size_t>(next_digit)];
            const int left = total - 1 - next_digit;
            if (l.thousands && left > 0 && left % 3 == 0)
                out += fs.ThousandSeparator;
        }
    };
    int int_place = 0;
    int dec_place = 0;
    bool after_point = false;
    char quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        switch (c) {
        case '\'':
        case '"':
            quote = c;
            break;
        case '0':
        case '#':
            if (after_point) {
                if (dec_place < static_cast<int>(dec_digits.size()))
                    out += dec_digits[static_cast<std::size_t>(dec_place)];
                ++dec_place;
            } else {
                // The first placeholder takes every digit the pattern has no room for.
                ++int_place;
                // Leaves just enough digits for the placeholders still to come. 12345 through
                // "0-00" writes 123 at the first placeholder, then 4 and 5, giving "123-45". With
                // fewer digits than placeholders the bound is zero or negative at first and
                // nothing is written.
                put_int(total - (l.int_places - int_place));
            }
            break;
        case '.':
            if (!after_point) {
                after_point = true;
                // Flushes integer digits for patterns with no placeholder before the point: 12.5
                // through ".00" still shows its 12.
                put_int(total);
                // With "0.##" a whole number has no decimals to show, so the separator is dropped
                // as well.
                if (!dec_digits.empty())
                    out += fs.DecimalSeparator;
            } else {
                out += c;
            }
            break;
        case ',':
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Picks the section by sign, rounds to that section's decimals, and picks again if rounding left
// zero. An empty second or third section falls back to the first. With "0.00;(0.00)", -1.5 gives
// 1.50 in brackets, while -0.001 rounds away and is written by the first section as zero.
std::string format_decimal(std::string_view format, decimal d, const TFormatSettings& fs)
{
    const auto sections = split_sections(format);
    const bool negative = d.negative;
    std::size_t index = 0;
    if (d.zero()) {
        if (sections.size() > 2 && !sections[2].empty())
            index = 2;
    } else if (negative && sections.size() > 1 && !sections[1].empty()) {
        index = 1;
    }
    section_layout layout = analyse(sections[index]);
    round_decimals(d, layout.dec_places);
    // A value that rounds to nothing is shown as zero, never with the negative section's sign.
    if (d.zero() && index != 2) {
        const std::size_t zero_index = sections.size() > 2 && !sections[2].empty() ? 2 : 0;
        if (zero_index != index) {
            index = zero_index;
            layout = analyse(sections[index]);
        }
    }
    // A minus is added only when the first section has to serve a negative value; the second
    // section is expected to carry its own sign or brackets.
    const bool minus = index == 0 && negative && !d.zero();
    return apply_section(sections[index], layout, d, minus, fs);
}

// Returns the magnitude without a sign, so callers have to add one. There is always at least one
// integer digit and exactly `digits` decimals.
std::string number_form(decimal d, int digits, bool thousands, const TFormatSettings& fs)
{
    round_decimals(d, digits);
    std::string i = integer_digits(d);
    if (i.empty())
        i.assign(1, '0');
    std::string out = thousands ? group_thousands(i, fs.ThousandSeparator) : i;
    if (digits > 0) {
        std::string f = fraction_digits(d);
        // Rounding left at most `digits` decimals, so this only pads with zeros.
        f.resize(static_cast<std::size_t>(digits), '0');
        out += fs.DecimalSeparator + f;
    }
    return out;
}

std::string currency_form(decimal d, int digits, const TFormatSettings& fs)
{
    // Remembered here because the flag is cleared below, and because a negative amount that rounds
    // to zero must use the positive layout.
    const bool negative = d.negative;
    round_decimals(d, digits);
    d.negative = false;
    const std::string n = number_form(d, digits, true, fs);
    const std::string& c = fs.CurrencyString;
    if (!negative || d.zero()) {
        // Where the symbol stands for positive amounts and zero. Code 0 and any value not listed
        // put it directly in front.
        switch (fs.CurrencyFormat) {
        case 1: return n + c;
        case 2: return c + " " + n;
        case 3: return n + " " + c;
        default: return c + n;
        }
    }
    // Negative layouts: n is the unsigned number and c the currency symbol, and the minus or
    // brackets come from the chosen case. Code 0 and unlisted values use brackets with the symbol
    // in front.
    switch (fs.NegCurrFormat) {
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "(" + c + n + ")";
    }
}

// Common end of FloatToStrF and CurrToStrF. The value arrives already rounded to its significant
// digits; digits, the count of decimals, is limited to 0 through 18.
std::string float_to_text(const decimal& rounded, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& fs)
{
    if (digits < 0)
        digits = 0;
    if (digits > 18)
        digits = 18;
    // With more integer digits than the precision covers, the missing ones would have to be made
    // up as zeros. general() picks exponent form here, so 1e20 in fixed style at precision 15
    // becomes "1E20".
    if (format != TFloatFormat::ffGeneral && rounded.exponent > precision)
        return general(rounded, precision, fs.DecimalSeparator);
    switch (format) {
    case TFloatFormat::ffFixed: {
        const std::string n = number_form(rounded, digits, false, fs);
        // Rounded again only to learn the sign: -0.004 at two decimals becomes zero, and
        // round_decimals clears the flag, so no minus appears.
        decimal r = rounded;
        round_decimals(r, digits);
        return (r.negative ? "-" : "") + n;
    }
    case TFloatFormat::ffNumber: {
        const std::string n = number_form(rounded, digits, true, fs);
        decimal r = rounded;
        round_decimals(r, digits);
        return (r.negative ? "-" : "") + n;
    }
    case TFloatFormat::ffCurrency:
        return currency_form(rounded, digits, fs);
    case TFloatFormat::ffGeneral:
        break;
    }
    return general(rounded, precision, fs.DecimalSeparator);
}

int clamp_precision(int precision, int most)
{
    return precision < 2 ? 2 : precision > most ? most : precision;
}

[[noreturn]] void invalid_integer(std::string_view s)
{
    throw runtime::EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

[[noreturn]] void invalid_float(std::string_view s)
{
    throw runtime::EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

template <class Int>
bool parse_integer(std::string_view s, Int& value)
{
    // Leading spaces and one sign are accepted. Trailing spaces are not, since any character that
    // is not a digit fails. value is written only on success.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == s.size())
        return false;
    // Accumulate as a negative number so that the lowest value fits.
    Int v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        // Each step is checked for overflow, so a text of any length is rejected rather than
        // wrapped. For a 32-bit int, "-2147483648" just fits.
        if (__builtin_mul_overflow(v, Int{10}, &v) || __builtin_sub_overflow(v, Int(c - '0'), &v))
            return false;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so "2147483648" is refused here instead of
        // overflowing in the negation.
        if (v == std::numeric_limits<Int>::min())
            return false;
        v = -v;
    }
    value = v;
    return true;
}

// The parts of a number written with the settings' decimal separator.
struct number_text {
    bool negative = false;
    std::string digits;  // integer digits then fraction digits
    int fraction = 0;    // how many of the digits follow the separator
    long exponent = 0;
};

// Splits a number without computing it: digits times 10^(exponent - fraction) is the magnitude.
// With a comma as separator, "-12,50e3" gives "1250", fraction 2, exponent 3. Spaces around the
// number are allowed, and one digit on either side of the separator is enough. n must come in
// freshly initialised, because digits and counts are added to it.
bool scan_number(std::string_view s, char decimal_separator, number_text& n)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        n.negative = s[i++] == '-';
    bool any = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            n.digits += c;
            if (point)
                ++n.fraction;
            any = true;
        } else if (c == decimal_separator && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            exp_negative = s[i++] == '-';
        bool exp_any = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            exp_any = true;
            // Stops growing once it reaches 100000, which keeps a long exponent from overflowing;
            // its remaining digits are still consumed.
            if (n.exponent < 100000)
                n.exponent = n.exponent * 10 + (s[i] - '0');
        }
        if (!exp_any)
            return false;
        if (exp_negative)
            n.exponent = -n.exponent;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    // Anything left over, such as a thousands separator that ended the digit loop, makes the whole
    // text invalid.
    return i == s.size();
}

bool parse_float(std::string_view s, double& value, const TFormatSettings& fs)
{
    number_text n;
    if (!scan_number(s, fs.DecimalSeparator, n))
        return false;
    // Rebuilt without a decimal point so that from_chars can read it whatever separator the
    // settings use: "12,50" becomes "1250e-2".
    std::string text = n.negative ? "-" : "";
    text += n.digits;
    text += 'e';
    text += std::to_string(n.exponent - n.fraction);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v,
                                   std::chars_format::scientific);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || !std::isfinite(v)) {
        // Too small to hold is still a number (zero); too large is not.
        const auto first = n.digits.find_first_not_of('0');
        // Where the point lies relative to the first nonzero digit. It tells the two range errors
        // apart: "1e-400" gives -399 and is taken as zero, while "1e400" gives 401 and fails.
        const long magnitude = static_cast<long>(n.digits.size()) - n.fraction -
                               static_cast<long>(first) + n.exponent;
        if (r.ec == std::errc::result_out_of_range && first != std::string::npos && magnitude < 0) {
            value = 0;
            return true;
        }
        return false;
    }
    value = v;
    return true;
}

// Works on the decimal digits directly, so no binary rounding creeps in. "12,34567" has int_len 6:
// the raw value is 123456, and the 7 beyond it rounds up to 123457, which is 12.3457.
bool parse_currency(std::string_view s, Currency& value, const TFormatSettings& fs)
{
    number_text n;
    if (!scan_number(s, fs.DecimalSeparator, n))
        return false;
    const auto first = n.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        value = Currency{};
        return true;
    }
    std::string digits = n.digits.substr(first);
    // Position of the point counted from the left of the significant digits, then scaled by 10^4.
    const long int_len =
        static_cast<long>(n.digits.size()) - n.fraction - static_cast<long>(first) + n.exponent + 4;
    // The largest int64 has 19 digits, so anything longer cannot fit. The limit also bounds the
    // loop below and keeps raw well inside 128 bits.
    if (int_len > 19)
        return false;
    __int128 raw = 0;
    // Positions past the end of the digits count as zeros: "5" has int_len 5 and becomes 50000.
    for (long k = 0; k < int_len; ++k)
        raw = raw * 10 + (k < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0);
    // Round half to even on what lies beyond the fourth decimal.
    if (int_len >= 0 && int_len < static_cast<long>(digits.size())) {
        const std::string rest = digits.substr(static_cast<std::size_t>(int_len));
        const char lead = rest[0];
        const bool beyond_half = rest.find_first_not_of('0', 1) != std::string::npos;
        // An exact tie goes to the even neighbour: 0.00015 goes up to 0.0002, but 0.00005 goes
        // down to 0. Any nonzero digit after the 5 makes it more than half.
        if (lead > '5' || (lead == '5' && (beyond_half || raw % 2 != 0)))
            ++raw;
    } else if (int_len < 0) {
        raw = 0;
    }
    if (n.negative)
        raw = -raw;
    // Checked after the sign is applied, because the negative side reaches one unit further than
    // the positive.
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        return false;
    value = Currency::from_raw(static_cast<std::int64_t>(raw));
    return true;
}

// ---- dates ----

std::string padded(int n, int width)
{
    // The width counts digits only, so -5 at width 2 is "-05".
    std::string s = std::to_string(n < 0 ? -n : n);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return n < 0 ? "-" + s : s;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Expands a date pattern run by run, a run being one character repeated. Tokens that stand for a
// whole format from the settings call this function again with depth + 1, appending to the same
// string.
void append_date_format(std::string& out, std::string_view format, TDateTime value,
                        const TFormatSettings& fs, int depth)
{
    // A format in the settings may itself contain a token that refers back to it; the depth limit
    // ends such a loop.
    if (depth > 2)
        return;
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, min, sec, msec);
    char last_token = ' ';
    std::size_t i = 0;
    while (i < format.size()) {
        const char starter = format[i];
        std::size_t count = 1;
        while (i + count < format.size() && format[i + count] == starter)
            ++count;
        char token = upper(starter);
        if (token >= 'A' && token <= 'Z') {
            // "m" right after an "h" is the minute.
            if (token == 'M' && last_token == 'H')
                token = 'N';
            last_token = token;
        }
        switch (token) {
        case 'Y':
            // One or two letters give the year within its century (2024 becomes "24"); more give
            // at least four digits.
            out += count <= 2 ? padded(year % 100, 2) : padded(year, 4);
            break;
        case 'M':
            if (count <= 2)
                out += padded(month, static_cast<int>(count));
            else if (count == 3)
                out += fs.ShortMonthNames[static_cast<std::size_t>(month - 1)];
            else
                out += fs.LongMonthNames[static_cast<std::size_t>(month - 1)];
            break;
        case 'D':
            // Six or more letters share the long date format. DayOfWeek counts from 1 and the name
            // arrays from 0, hence the subtraction.
            switch (count > 6 ? 6 : count) {
            case 1:
            case 2: out += padded(day, static_cast<int>(count)); break;
            case 3: out += fs.ShortDayNames[static_cast<std::size_t>(DayOfWeek(value) - 1)]; break;
            case 4: out += fs.LongDayNames[static_cast<std::size_t>(DayOfWeek(value) - 1)]; break;
            case 5: append_date_format(out, fs.ShortDateFormat, value, fs, depth + 1); break;
            default: append_date_format(out, fs.LongDateFormat, value, fs, depth + 1); break;
            }
            break;
        case 'H':
            out += padded(hour, count == 1 ? 1 : 2);
            break;
        case 'N':
            out += padded(min, count == 1 ? 1 : 2);
            break;
        case 'S':
            out += padded(sec, count == 1 ? 1 : 2);
            break;
        case 'Z':
            out += padded(msec, count == 1 ? 1 : 3);
            break;
        case 'T':
            append_date_format(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                               depth + 1);
            break;
        case 'C':
            append_date_format(out, fs.ShortDateFormat, value, fs, depth + 1);
            // At exactly midnight the time is left out and only the date appears.
            if (hour != 0 || min != 0 || sec != 0 || msec != 0) {
                out += ' ';
                append_date_format(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
            break;
        case '/':
            out.append(count, fs.DateSeparator);
            break;
        case ':':
            out.append(count, fs.TimeSeparator);
            break;
        case '\'':
        case '"': {
            // Literal text up to the closing quote; a run of quotes is a run of empty literals.
            std::size_t j = i + 1;
            while (j < format.size() && format[j] != starter)
                out += format[j++];
            // An unclosed quote runs to the end of the pattern. i already points past the literal,
            // so the common advance at the bottom must be skipped.
            i = j < format.size() ? j + 1 : j;
            continue;
        }
        default:
            // Copies the original character, not the upper-cased token, so unknown letters keep
            // their case.
            out.append(count, starter);
            break;
        }
        i += count;
    }
}

// A cursor over the text that scan_date and scan_time move in turn. Spaces are skipped before each
// part, and the position is not restored after a failure, so a fresh attempt needs a new scanner.
struct scanner {
    std::string_view s;
    std::size_t pos = 0;

    void blanks()
    {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
    }
    bool at_end()
    {
        blanks();
        return pos == s.size();
    }
    // length is reported separately because the century rule depends on digits typed, not on the
    // value. A fifth digit stays unread, so a following separator or end check fails.
    bool number(int& n, int& length)
    {
        blanks();
        n = 0;
        length = 0;
        // At most four digits make one part of a date or time.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && length < 4) {
            n = n * 10 + (s[pos++] - '0');
            ++length;
        }
        return length > 0;
    }
    bool character(char c)
    {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

enum class date_order { dmy, mdy, ymd };

// The first d, m or y in the pattern, in either case, settles the order in which the parts are
// read; without one, day comes first.
date_order order_of(std::string_view short_date_format)
{
    for (char c : short_date_format) {
        switch (upper(c)) {
        case 'D': return date_order::dmy;
        case 'M': return date_order::mdy;
        case 'Y': return date_order::ymd;
        default: break;
        }
    }
    return date_order::dmy;
}

// Reads two or three parts. With two the year is the current one, and year-first settings read
// them as month then day. Nothing is range-checked here; TryEncodeDate's result decides.
bool scan_date(scanner& sc, TDateTime& value, const TFormatSettings& fs)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!sc.number(n1, l1) || !sc.character(fs.DateSeparator) || !sc.number(n2, l2))
        return false;
    const date_order order = order_of(fs.ShortDateFormat);
    int year = 0, month = 0, day = 0, year_length = 0;
    if (sc.character(fs.DateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        switch (order) {
        case date_order::dmy: day = n1; month = n2; year = n3; year_length = l3; break;
        case date_order::mdy: month = n1; day = n2; year = n3; year_length = l3; break;
        case date_order::ymd: year = n1; year_length = l1; month = n2; day = n3; break;
        }
    } else {
        int m = 0, d = 0;
        DecodeDate(Now(), year, m, d);
        // The current year is already complete, so this keeps it out of the two-digit rule below.
        year_length = 4;
        if (order == date_order::dmy) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    if (year_length <= 2) {
        int current = 0, m = 0, d = 0;
        DecodeDate(Now(), current, m, d);
        // Places a short year in the hundred years starting at this base. If the current year is
        // 2024 and the window 50, the base is 1974: 80 becomes 1980, while 30 first becomes 1930,
        // falls below the base and moves to 2030. A window of 0 simply uses the current century.
        const int century_base = current - fs.TwoDigitYearCenturyWindow;
        year += century_base / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && year < century_base)
            year += 100;
    }
    return TryEncodeDate(year, month, day, value);
}

// The hour alone is enough. Minutes, seconds and milliseconds are optional from the right, but a
// separator that has been read must be followed by a number.
bool scan_time(scanner& sc, TDateTime& value, const TFormatSettings& fs)
{
    int hour = 0, min = 0, sec = 0, msec = 0, length = 0;
    if (!sc.number(hour, length))
        return false;
    if (sc.character(fs.TimeSeparator)) {
        if (!sc.number(min, length))
            return false;
        if (sc.character(fs.TimeSeparator)) {
            if (!sc.number(sec, length))
                return false;
            if (sc.character(fs.DecimalSeparator) && !sc.number(msec, length))
                return false;
        }
    }
    return TryEncodeTime(hour, min, sec, msec, value);
}

}  // namespace

// ---- numbers ----

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return special_text(value);
    if (format.empty())
        return FloatToStr(value, fs);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
    return format_decimal(format, decimal_of(value, 15), fs);
}

std::string FormatFloat(std::string_view format, double value)
{
    return FormatFloat(format, value, FormatSettings);
}

std::string FormatCurr(std::string_view format, Currency value, const TFormatSettings& fs)
{
    // An empty pattern means the shortest plain form, not empty output.
    if (format.empty())
        return CurrToStr(value, fs);
    return format_decimal(format, decimal_of(value), fs);
}

std::string FormatCurr(std::string_view format, Currency value)
{
    return FormatCurr(format, value, FormatSettings);
}

// The decimals argument of 0 has no effect, because the general style ignores it.
std::string FloatToStr(double value, const TFormatSettings& fs)
{
    return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

std::string FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return special_text(value);
    // Seventeen significant digits are enough to tell any two doubles apart, so more would add
    // nothing.
    precision = clamp_precision(precision, 17);
    return float_to_text(decimal_of(value, precision), format, precision, digits, fs);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

std::string CurrToStr(Currency value, const TFormatSettings& fs)
{
    // A raw amount has at most 19 digits, four of them after the point, so the exponent lies
    // between -3 and 15 and the exponent form is never chosen.
    return general(decimal_of(value), 19, fs.DecimalSeparator);
}

std::string CurrToStr(Currency value)
{
    return CurrToStr(value, FormatSettings);
}

std::string CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs)
{
    return float_to_text(decimal_of(value), format, 19, digits, fs);
}

std::string CurrToStrF(Currency value, TFloatFormat format, int digits)
{
    return CurrToStrF(value, format, digits, FormatSettings);
}

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

bool TryStrToInt(std::string_view s, int& value)
{
    return parse_integer(s, value);
}

int StrToInt(std::string_view s)
{
    int v = 0;
    if (!parse_integer(s, v))
        invalid_integer(s);
    return v;
}

// The default covers every kind of failure, from empty text to a number out of range.
int StrToIntDef(std::string_view s, int def)
{
    int v = 0;
    return parse_integer(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, std::int64_t& value)
{
    return parse_integer(s, value);
}

std::int64_t StrToInt64(std::string_view s)
{
    std::int64_t v = 0;
    if (!parse_integer(s, v))
        invalid_integer(s);
    return v;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def)
{
    std::int64_t v = 0;
    return parse_integer(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs)
{
    return parse_float(s, value, fs);
}

bool TryStrToFloat(std::string_view s, double& value)
{
    return parse_float(s, value, FormatSettings);
}

double StrToFloat(std::string_view s, const TFormatSettings& fs)
{
    double v = 0;
    if (!parse_float(s, v, fs))
        invalid_float(s);
    return v;
}

double StrToFloat(std::string_view s)
{
    return StrToFloat(s, FormatSettings);
}

// Text too small for a double counts as 0 and does not yield the default; text too large does.
double StrToFloatDef(std::string_view s, double def)
{
    double v = 0;
    return parse_float(s, v, FormatSettings) ? v : def;
}

bool TryStrToCurr(std::string_view s, Currency& value, const TFormatSettings& fs)
{
    return parse_currency(s, value, fs);
}

Currency StrToCurr(std::string_view s, const TFormatSettings& fs)
{
    // Malformed and out-of-range amounts both raise the same error as StrToFloat.
    Currency c;
    if (!parse_currency(s, c, fs))
        invalid_float(s);
    return c;
}

Currency StrToCurr(std::string_view s)
{
    return StrToCurr(s, FormatSettings);
}

// ---- dates ----

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs)
{
    std::string out;
    // An empty pattern acts as "c": the short date, followed by the long time unless it is
    // midnight.
    append_date_format(out, format.empty() ? std::string_view("c") : format, value, fs, 0);
    return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings);
}

std::string DateToStr(TDateTime value)
{
    // Five letters select ShortDateFormat from the global settings.
    return FormatDateTime("ddddd", value);
}

std::string TimeToStr(TDateTime value)
{
    // Two letters select LongTimeFormat; a single one would select the short form.
    return FormatDateTime("tt", value);
}

std::string DateTimeToStr(TDateTime value)
{
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    scanner sc{s};
    // Parsed into a local so that value keeps its old content on failure, including when valid
    // text is followed by something else.
    TDateTime d = 0;
    if (!scan_date(sc, d, fs) || !sc.at_end())
        return false;
    value = d;
    return true;
}

bool TryStrToDate(std::string_view s, TDateTime& value)
{
    return TryStrToDate(s, value, FormatSettings);
}

TDateTime StrToDate(std::string_view s, const TFormatSettings& fs)
{
    TDateTime d = 0;
    if (!TryStrToDate(s, d, fs))
        throw runtime::EConvertError("'" + std::string(s) + "' is not a valid date");
    return d;
}

TDateTime StrToDate(std::string_view s)
{
    return StrToDate(s, FormatSettings);
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    scanner sc{s};
    TDateTime t = 0;
    if (!scan_time(sc, t, fs) || !sc.at_end())
        return false;
    value = t;
    return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value)
{
    return TryStrToTime(s, value, FormatSettings);
}

TDateTime StrToTime(std::string_view s)
{
    TDateTime t = 0;
    if (!TryStrToTime(s, t, FormatSettings))
        throw runtime::EConvertError("'" + std::string(s) + "' is not a valid time");
    return t;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    scanner sc{s};
    TDateTime d = 0;
    TDateTime t = 0;
    // The date must come first, and the time after it is optional. If either scan fails or text is
    // left over, the whole input is tried again from the start as a time.
    if (scan_date(sc, d, fs) && (sc.at_end() || (scan_time(sc, t, fs) && sc.at_end()))) {
        // Before day 0 the fraction still counts the time of day forward but is written with the
        // day's sign, so day -1 at 06:00 is -1.25, not -0.75.
        value = d < 0 ? d - t : d + t;
        return true;
    }
    // A time alone is a time of day 0.
    return TryStrToTime(s, value, fs);
}

bool TryStrToDateTime(std::string_view s, TDateTime& value)
{
    return TryStrToDateTime(s, value, FormatSettings);
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(s, v, fs))
        throw runtime::EConvertError("'" + std::string(s) + "' is not a valid date and time");
    return v;
}

TDateTime StrToDateTime(std::string_view s)
{
    return StrToDateTime(s, FormatSettings);
}
