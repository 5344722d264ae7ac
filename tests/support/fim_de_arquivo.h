#pragma once
// A return as a DOS program or a transfer may end or break its lines: the DOS end-of-file byte
// (0x1A) as a last line of its own, after a line break or without one, and CR CR LF for every
// line break. Each reads as the file written with CR LF.
#include <string>
#include <utility>
#include <vector>

namespace danos {

inline std::vector<std::pair<std::string, std::string>> quebras_dos(const std::string& bytes)
{
    std::string cr_cr_lf;
    for (const char c : bytes) {
        if (c == '\n') cr_cr_lf += '\r';
        cr_cr_lf += c;
    }
    return {{"ending with the DOS end-of-file byte", bytes + "\x1A"},
            {"ending with the DOS end-of-file byte and a line break", bytes + "\x1A\r\n"},
            {"CR CR LF for every line break", cr_cr_lf},
            {"both", cr_cr_lf + "\x1A"}};
}

}  // namespace danos
