#pragma once
// Edit masks as the forms and reports show values: "#" a character of the value, "\x" the literal
// x, a leading "!" fills the positions from the right; after ";" the save flag (ignored: the value
// never holds the literals) and the character of unfilled positions.
#include <string>
#include <string_view>

std::string FormatMaskText(std::string_view EditMask, std::string_view Value);
