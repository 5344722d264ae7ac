#pragma once
// Text inside the program is UTF-8. Code pages are converted only at the edges.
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
// stores the UTF-8 text as Windows-1252 bytes exactly as given (the caller puts the CR LF).
// A file that cannot be opened throws with the platform's text: Cannot open file "x". <reason>
std::string read_text_file_1252(const std::filesystem::path& file);
void write_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);
void append_text_file_1252(const std::filesystem::path& file, std::string_view utf8_text);

// Raw bytes of a file, and a file written whole from bytes (replacing it).
std::string read_file_bytes(const std::filesystem::path& file);
// The bytes of a file from outside (an import, a bank return, a statement): what is not a
// regular file (a folder, a pipe, a device) is refused at once, and so is a file of more than
// Limit bytes, of which no more than one byte past Limit is read. Each refusal names the file.
// A regular file under a lease (a file server's, a sync agent's) is read once the lease is
// given back.
std::string read_regular_file(const std::filesystem::path& file,
                              std::size_t limit = static_cast<std::size_t>(-1));
void write_file_bytes(const std::filesystem::path& file, std::string_view bytes);
// A file only its owner may read or write (mode 0600), written whole from bytes: made under a
// new name beside it (created exclusively, no link followed) and renamed over the old one, so
// that a link, a file of other permissions or a half-written file never stands in its place.
// A pipe, a device, a socket or a folder of that name is refused, as replace_file refuses it.
// A failure throws with the platform's text and leaves the old file as it was.
void write_private_file(const std::filesystem::path& file, std::string_view bytes);

// A file replaced whole or not at all: the bytes go to a new file beside it, are synced to disk
// and the new file is renamed over the name, so a reader, or a crash, sees the earlier file or
// the new one, never a cut one. On any failure the new file is removed, an earlier file of that
// name stays as it was, and the error names File. A file in place keeps its permissions and
// group (and owner, when root saves), its ACL and extended attributes, all given to the new file
// (made for its user alone) before its first byte; an attribute that cannot be carried over
// refuses the save, naming it. One the user may not write, or that has no write bit at all
// (kept as sent), is refused as an in-place write would refuse it: Cannot open file "x".
// Permission denied. A symbolic link keeps pointing where it did and the file it names is
// replaced, or made when it does not exist; what is not a regular file there (a pipe, a device,
// a socket, a folder) is refused: O arquivo "x" não é um arquivo regular e foi recusado. The
// new file's writer holds a lock on it; one no writer holds, left by a save that died (in any
// process, container or machine), is removed at the name's next save.
void replace_file(const std::filesystem::path& file, std::string_view bytes);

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

// Every CR LF, lone LF and lone CR becomes CR LF.
std::string normalize_line_ends(std::string_view text);

}  // namespace runtime
