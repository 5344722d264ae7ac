#pragma once
// Text inside the program is UTF-8. Code pages are converted only at the edges.
#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

enum class code_page { utf8, windows1252, latin1 };

// A character the target code page lacks becomes "?". Invalid UTF-8 input bytes become "?" too.
std::string from_utf8(std::string_view utf8, code_page target);
std::string to_utf8(std::string_view bytes, code_page source);

inline std::string utf8_to_cp1252(std::string_view s) { return from_utf8(s, code_page::windows1252); }
inline std::string cp1252_to_utf8(std::string_view s) { return to_utf8(s, code_page::windows1252); }
inline std::string utf8_to_latin1(std::string_view s) { return from_utf8(s, code_page::latin1); }
inline std::string latin1_to_utf8(std::string_view s) { return to_utf8(s, code_page::latin1); }

// Whole text files in Windows-1252. Reading accepts CR LF, LF or CR line ends and returns
// lines joined by CR LF as the file had them; writing stores the UTF-8 text as Windows-1252.
std::string read_text_file_1252(const std::filesystem::path& file);
void write_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);
void append_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);

}  // namespace runtime
