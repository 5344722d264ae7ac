#pragma once
// Text inside the program is UTF-8. Code pages are converted only at the edges.
#include "runtime/files.h"

#include <filesystem>
#include <span>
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
// The same conversions appended to Out (code_page::utf8 appends the text cleaned of invalid
// bytes; ascii gives utf8_to_ascii).
void append_from_utf8(std::string& out, std::string_view utf8, code_page target);
void append_utf8_as_ascii(std::string& out, std::string_view utf8);
// to_utf8 appended to Out.
void append_to_utf8(std::string& out, std::string_view bytes, code_page source);
// No byte above 127.
bool is_ascii(std::string_view bytes);

// A text file's bytes as UTF-8: a byte-order mark selects UTF-8 or UTF-16 (little or big
// endian), otherwise the bytes are Windows-1252. The line ends stay as they are.
std::string decode_text_bytes(std::string_view bytes);

// Whole text files in Windows-1252. Reading accepts CR LF, LF or CR line ends and returns the
// text with every line end as CR LF (a last line without a line end stays without one); writing
// stores the UTF-8 text as Windows-1252 bytes exactly as given (the caller puts the CR LF),
// through replace_file: a full disk or a kill leaves the earlier file whole. A file that cannot
// be opened throws with the platform's text: Cannot open file "x". <reason>
std::string read_text_file_1252(const std::filesystem::path& file);
void write_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);
// Appending is for the program's own files, its logs: written as append_program_file writes
// (files.h), no link followed below Base.
void append_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text,
                           const std::filesystem::path& base = {});

// How save_lines puts the lines of a text file (bank files, exported lists) on disk.
struct line_file_rule {
    bool ascii = false;             // every character above 127 as "?" instead of Windows-1252
    bool skip_blank_lines = false;  // lines of nothing but blanks and control characters left out
    bool break_after_last = true;   // CR LF after the list's last line too
};
// The UTF-8 lines converted straight into one buffer sized for them, each followed by CR LF
// (as Rule says), and written once through replace_file.
void save_lines(const std::filesystem::path& file, std::span<const std::string> lines,
                const line_file_rule& rule = {});
// The bytes save_lines puts on disk.
std::string line_file_bytes(std::span<const std::string> lines, const line_file_rule& rule = {});

// Every CR LF, lone LF and lone CR becomes CR LF.
std::string normalize_line_ends(std::string_view text);

}  // namespace runtime
