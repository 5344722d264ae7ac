/*
 * Builds a string by walking the format once: literal characters are copied, and each "%"
 * specifier is read from left to right as index, "-", width, precision and type. The chosen
 * argument is turned into text, padded to the width and appended. One argument position runs
 * through the whole walk: a "*" and a converted value each take the argument there and move it on,
 * while an index sets it outright. A bad specifier or an argument of the wrong kind ends the call
 * with an exception, so no partial result is returned.
 */
#include "runtime/text_format.h"

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

#include <vector>

namespace {

using runtime::format_arg;

[[noreturn]] void invalid(std::string_view format)
{
    throw runtime::EConvertError("Format '" + std::string(format)
                                 + "' invalid or incompatible with argument");
}

// Width is a minimum: text that is already as long or longer comes back uncut. A negative width,
// which "*" can supply, adds no blanks.
std::string pad(std::string s, int width, bool left_align)
{
    const int length = Length(s);
    if (width > length) {
        const std::string blanks(static_cast<std::size_t>(width - length), ' ');
        s = left_align ? s + blanks : blanks + s;
    }
    return s;
}

// Takes the lowest four bits each round and puts their digit in front: 255 gives "F", then "FF".
// The test comes after the first round so that 0 gives "0" and not an empty string.
std::string hex(std::uint64_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    do {
        r.insert(r.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return r;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<runtime::format_arg> list)
{
    const std::vector<format_arg> args(list);
    std::size_t next = 0;
    std::string out;
    std::size_t i = 0;
    // Digits are added onto what value already holds, so callers set it to 0 first. A "*" replaces
    // the value instead and uses up an argument, which must be an integer.
    const auto number = [&](int& value) {
        if (i < format.size() && format[i] == '*') {
            ++i;
            if (next >= args.size() || !std::holds_alternative<std::int64_t>(args[next].value))
                invalid(format);
            value = static_cast<int>(std::get<std::int64_t>(args[next++].value));
            return true;
        }
        bool any = false;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            value = value * 10 + (format[i++] - '0');
            any = true;
        }
        return any;
    };
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // An argument index is digits and ":"; "*" is never one.
        std::size_t digits_end = i;
        // Looks ahead without moving i, because the digits may turn out to be a width: in "%5d"
        // the 5 is a width, in "%5:d" an index.
        while (digits_end < format.size() && format[digits_end] >= '0' && format[digits_end] <= '9')
            ++digits_end;
        if (digits_end > i && digits_end < format.size() && format[digits_end] == ':') {
            int index = 0;
            number(index);
            ++i;
            // Later specifiers go on from here: "%1:s %s" uses arguments 1 and 2, counted from 0.
            next = static_cast<std::size_t>(index);
        }
        bool left = false;
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        int width = 0;
        number(width);
        // -1 means that no precision was given; a "." without digits means 0.
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            number(precision);
        }
        // Catches a format that ends inside a specifier, and an index or a "*" that has moved past
        // the last argument.
        if (i >= format.size() || next >= args.size())
            invalid(format);
        // Setting this bit turns an upper-case ASCII letter into lower case, so "%D" works as
        // "%d".
        const char type = static_cast<char>(format[i++] | 0x20);
        const auto& v = args[next++].value;
        std::string text;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (!std::holds_alternative<std::int64_t>(v))
                invalid(format);
            const std::int64_t n = std::get<std::int64_t>(v);
            // The sign is held apart so that precision zeros go between it and the digits: -42
            // with "%.5d" gives "-00042". Negating as unsigned also covers the smallest 64-bit
            // value, which has no positive counterpart.
            const bool negative = type == 'd' && n < 0;
            std::string digits;
            if (type == 'x')
                digits = hex(static_cast<std::uint64_t>(n));
            else if (type == 'u')
                digits = std::to_string(static_cast<std::uint32_t>(n));
            else
                digits = std::to_string(negative ? -static_cast<std::uint64_t>(n)
                                                 : static_cast<std::uint64_t>(n));
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            text = negative ? "-" + digits : digits;
            break;
        }
        case 's':
            if (!std::holds_alternative<std::string>(v))
                invalid(format);
            // For text, precision is an upper limit on the length, applied before the padding.
            text = std::get<std::string>(v);
            if (precision >= 0 && Length(text) > precision)
                text = Copy(text, 1, precision);
            break;
        case 'f':
        case 'n':
        case 'g':
        case 'm': {
            // Integers are refused here, not converted. A Currency goes through double for f, n
            // and g, but m formats it directly.
            double d = 0;
            if (std::holds_alternative<double>(v))
                d = std::get<double>(v);
            else if (std::holds_alternative<Currency>(v))
                d = std::get<Currency>(v).to_double();
            else
                invalid(format);
            if (type == 'f')
                text = FloatToStrF(d, TFloatFormat::ffFixed, 18, precision < 0 ? 2 : precision);
            else if (type == 'n')
                text = FloatToStrF(d, TFloatFormat::ffNumber, 18, precision < 0 ? 2 : precision);
            else if (type == 'g')
                text = FloatToStrF(d, TFloatFormat::ffGeneral, precision < 0 ? 15 : precision, 3);
            else if (std::holds_alternative<Currency>(v))
                text = CurrToStrF(std::get<Currency>(v), TFloatFormat::ffCurrency,
                                  precision < 0 ? FormatSettings.CurrencyDecimals : precision);
            else
                text = FloatToStrF(d, TFloatFormat::ffCurrency, 18,
                                   precision < 0 ? FormatSettings.CurrencyDecimals : precision);
            break;
        }
        default:
            invalid(format);
        }
        out += pad(std::move(text), width, left);
    }
    return out;
}
