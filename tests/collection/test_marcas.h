#pragma once
// The damages of a mark, the field a reader compares to choose what a record or a title is.
#include <string>
#include <vector>

// Each byte of the field in turn made a blank, a lower-case letter (its own where it is a
// capital), a stray byte and a sign.
inline std::vector<std::string> danos_da_marca(const std::string& campo)
{
    std::vector<std::string> d;
    for (std::size_t k = 0; k < campo.size(); ++k) {
        const char c = campo[k];
        const char minuscula = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : 'a';
        for (const char x : {' ', minuscula, '\xFF', '+'}) {
            std::string s = campo;
            s[k] = x;
            if (s != campo) d.push_back(s);
        }
    }
    return d;
}
