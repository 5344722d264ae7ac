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

// A file replaced whole or not at all: the bytes go to a new file beside it, synced, that is
// renamed over the name, with the earlier file's owner, group, bits, ACL and attributes given to
// it before its first byte; a reader or a crash sees the earlier file or the new one. Where the
// new file could not have the earlier owner and group (a save by a user who is not the owner or
// not in its group) or the file has other hard links, the file itself is written, so that nothing
// changes who may read or write it: the bytes go whole and synced to "x.gravando" beside it first
// (where the folder holds them) and the space is reserved; a kill mid-write leaves them there.
// A failure names File and leaves the earlier file whole (a write in place that fails past its
// first byte puts the earlier bytes back, or names the copy). What is not a regular file is
// refused (O arquivo "x" não é um arquivo regular e foi recusado), and so is one the user may not
// write or without any write bit (Cannot open file "x". Permission denied). A link keeps pointing
// where it did.
void replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace runtime
