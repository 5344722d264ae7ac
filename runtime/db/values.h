#pragma once
// Conversions between canonical value texts and the platform's types (inside the db layer).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/datetime.h"

namespace runtime::db::detail {

std::string format_float(double v);                 // shortest exact, "." decimal
std::string format_currency(Currency v);            // exact, "." decimal, no trailing zeros
std::string format_date(TDateTime v);               // yyyy-mm-dd
std::string format_time(TDateTime v);               // hh:mm:ss[.zzz]
std::string format_date_time(TDateTime v);          // yyyy-mm-dd hh:mm:ss[.zzz]

std::optional<std::int64_t> parse_int(std::string_view s);   // whole text, blanks around allowed
std::optional<double> parse_float(std::string_view s);       // "." or "," decimal
std::optional<Currency> parse_currency(std::string_view s);  // exact, rounded half to even at 4 decimals
// ISO (yyyy-mm-dd, hh:mm:ss[.f], both, with an optional zone) or dd/mm/yyyy[ hh:mm[:ss]].
std::optional<TDateTime> parse_date_time(std::string_view s);

// A decimal text without trailing zeros, "," as its decimal separator.
std::string display_number(std::string_view canonical);

std::string trim_right_blanks(std::string s);
std::string lower_ascii(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace runtime::db::detail
