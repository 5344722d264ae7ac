#pragma once
// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d (decimal), u (unsigned), x (hexadecimal, upper case), s (text), f (fixed), n (fixed with
// thousands), g (general) and m (money), and "%%" for a percent sign. Width and precision
// may be "*", taken from the next argument. Numbers use FormatSettings.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "runtime/currency.h"
#include "runtime/datetime.h"  // runtime::EConvertError

namespace runtime {

struct format_arg {
    std::variant<std::int64_t, double, std::string, Currency> value;

    template <class I>
        requires std::is_integral_v<I>
    format_arg(I v) : value(static_cast<std::int64_t>(v)) {}
    format_arg(double v) : value(v) {}
    format_arg(Currency v) : value(v) {}
    format_arg(std::string_view v) : value(std::string(v)) {}
    format_arg(const std::string& v) : value(v) {}
    format_arg(const char* v) : value(std::string(v)) {}
};

}  // namespace runtime

// A bad specifier, or one whose argument is missing or of the wrong kind, raises
// runtime::EConvertError "Format '<format>' invalid or incompatible with argument".
std::string Format(std::string_view format, std::initializer_list<runtime::format_arg> args);
