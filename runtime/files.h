#pragma once
// Files read and saved whole: a file from outside read only when it is a regular file, and a
// save that leaves the earlier file or the new one, never a cut one.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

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
// Bytes added at the end of a file (made when it does not exist).
void append_file_bytes(const std::filesystem::path& file, std::string_view bytes);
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
// refuses the save, naming it. A save never changes who may read or write the file: one that
// becomes the saver's, or the saver's group's, as a user who is not its owner or not in its group
// saves it, keeps the earlier owner's and group's rights in named ACL entries and gives the
// saver's group no more than the others had; where the folder keeps no ACL such a save is
// refused, naming the cause, unless owner, group and others have the same rights. One the user may not write, or that has no write bit at all
// (kept as sent), is refused as an in-place write would refuse it: Cannot open file "x".
// Permission denied. A symbolic link keeps pointing where it did and the file it names is
// replaced, or made when it does not exist; what is not a regular file there (a pipe, a device,
// a socket, a folder) is refused: O arquivo "x" não é um arquivo regular e foi recusado. The
// new file's writer holds a lock on it; one no writer holds, left by a save that died (in any
// process, container or machine), is removed at the name's next save.
void replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace runtime
