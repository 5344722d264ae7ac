/*
 * Splits the mask into positions and literals, then fills the positions with the value's
 * characters, from the left or, after a leading "!", from the right.
 */
#include "runtime/mask.h"

#include <algorithm>
#include <vector>

std::string FormatMaskText(std::string_view EditMask, std::string_view Value)
{
    bool da_direita = false;
    char branco = ' ';
    std::vector<std::pair<bool, char>> partes;  // (position, literal)
    std::size_t i = 0;
    if (i < EditMask.size() && EditMask[i] == '!') {
        da_direita = true;
        ++i;
    }
    for (; i < EditMask.size() && EditMask[i] != ';'; ++i) {
        if (EditMask[i] == '\\' && i + 1 < EditMask.size()) partes.emplace_back(false, EditMask[++i]);
        else if (EditMask[i] == '#') partes.emplace_back(true, '\0');
        else partes.emplace_back(false, EditMask[i]);
    }
    // Only a ";" after the one that ended the loop gives the fill character: "##;0;_" stops at 2,
    // finds 4 and takes "_"; "##;0" keeps the blank.
    const auto ultimo = EditMask.rfind(';');
    if (ultimo != std::string_view::npos && ultimo > i && ultimo + 1 < EditMask.size())
        branco = EditMask[ultimo + 1];

    std::string out;
    if (da_direita) {
        // Built backwards, then reversed: "!##/##" with "123" gives " 1/23". Characters beyond the
        // positions are dropped at the front.
        std::size_t resta = Value.size();
        for (auto p = partes.rbegin(); p != partes.rend(); ++p)
            out += !p->first ? p->second : resta > 0 ? Value[--resta] : branco;
        std::reverse(out.begin(), out.end());
    } else {
        std::size_t usado = 0;
        for (const auto& p : partes)
            out += !p.first ? p.second : usado < Value.size() ? Value[usado++] : branco;
        // Here the surplus is kept, after the mask.
        out += Value.substr(usado);
    }
    return out;
}
