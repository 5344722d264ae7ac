#pragma once
// The texts of the audit-log viewer: cleaning a stored audit document before it is parsed, the
// title-casing of month names and the display of empty values.
#include <string>
#include <string_view>

// Over the whole text: "&" becomes "e", curved double quotes straight ones, and the signs the
// XML parser chokes on "?"; then blanks and control characters go from both ends.
std::string LimpaTextoLog(std::string_view texto);

// XML mode: the first 37 characters (the XML declaration) stay as they are; from the 38th on,
// accented letters become plain ones and "?", "!", quotes and other signs become "*".
std::string TrocaCaracteresEspeciais(std::string_view texto);

// Each blank-separated word with its first letter upper-cased, except the small words
// ("de", "da", "e", "p/", ...), which stay as written.
std::string FormataTitulo(std::string_view texto);

// What a value shows: the text, or "<Vazio>" when it is empty or only blanks.
std::string ValorExibido(std::string_view valor);
