#pragma once
// Text inside the program is UTF-8. Code pages are converted only at the edges.
#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

enum class code_page { utf8, windows1252, latin1 };

// A character the target code page lacks becomes "?" (one per character, whatever its UTF-8
// length). Invalid UTF-8 input bytes become "?" too, one per byte.
std::string from_utf8(std::string_view utf8, code_page target);
std::string to_utf8(std::string_view bytes, code_page source);

inline std::string utf8_to_cp1252(std::string_view s) { return from_utf8(s, code_page::windows1252); }
inline std::string cp1252_to_utf8(std::string_view s) { return to_utf8(s, code_page::windows1252); }
inline std::string utf8_to_latin1(std::string_view s) { return from_utf8(s, code_page::latin1); }
inline std::string latin1_to_utf8(std::string_view s) { return to_utf8(s, code_page::latin1); }
// UTF-8 to 7-bit ASCII: every character above 127 becomes "?".
std::string utf8_to_ascii(std::string_view utf8);

// Whole text files in Windows-1252. Reading accepts CR LF, LF or CR line ends and returns the
// text with every line end as CR LF (a last line without a line end stays without one); writing
// stores the UTF-8 text as Windows-1252 bytes exactly as given (the caller puts the CR LF).
// A file that cannot be opened throws with the platform's text: Cannot open file "x". <reason>
std::string read_text_file_1252(const std::filesystem::path& file);
void write_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);
void append_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);

// Raw bytes of a file, and a file written whole from bytes (replacing it).
std::string read_file_bytes(const std::filesystem::path& file);
void write_file_bytes(const std::filesystem::path& file, std::string_view bytes);
// A file only its owner may read or write (mode 0600), written whole from bytes: made under a
// new name beside it (created exclusively, no link followed) and renamed over the old one, so
// that a link, a file of other permissions or a half-written file never stands in its place.
// A failure throws with the platform's text and leaves the old file as it was.
void write_private_file(const std::filesystem::path& file, std::string_view bytes);

// Every CR LF, lone LF and lone CR becomes CR LF.
std::string normalize_line_ends(std::string_view text);

}  // namespace runtime
