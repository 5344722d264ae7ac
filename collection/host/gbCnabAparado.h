#pragma once
// The amounts some CNAB 400 and bank 104 layouts write among blanks (their fields 280-292, and
// 104's 108-137): read trimmed on both sides, as those layouts give them. Every other amount is
// right-aligned (cnab::cut::cents).
#include <cstdint>
#include <limits>
#include <string_view>

#include "collection/host/gbCnab.h"

namespace cnab {

inline Currency centavos_aparados(const cut& v)
{
    std::string_view b = v.bytes();
    while (!b.empty() && b.front() == ' ') b.remove_prefix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    return Currency::from_cents(v.number(b, std::numeric_limits<std::int64_t>::max() / 100,
                                         "is not a valid floating point value",
                                         "is not a valid amount: above 922337203685477,58"));
}

inline Currency valor_aparado_ou_zero(const cut& v)
{
    return v.bytes().find_first_not_of(" 0") == std::string_view::npos ? Currency() : centavos_aparados(v);
}

}  // namespace cnab
