#pragma once
// A save in place keeps its journal in the file itself, as LMDB keeps every version in its one
// data file: the new bytes go first past the file's end behind a trailer (file_mark.h), synced,
// and only then over the front. Whoever reads the file through the layer, through any name, on
// any filesystem, judges it by its own last bytes: nothing outside the file is ever looked at.
#include "runtime/file_mark.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace runtime::file_layer::journal {

// Saves in place one inside another (a saver who may not read the file cannot tell one that did
// not end, and keeps the whole file as its earlier bytes) judged this deep at most; a file nested
// deeper is refused as damaged.
inline constexpr int most_depth = 4;

// What a file's bytes hold: the file whole where they end in no trailer, else the new bytes
// where the tail hashes as its trailer says, else the earlier bytes judged again. A view into
// Bytes (a whole file as read); throws where nested past most_depth.
std::string_view content_of(std::string_view bytes, const std::filesystem::path& file);
// Whether Bytes end in a trailer: a save in place that did not end.
bool unfinished(std::string_view bytes);

// What the file open as Fd (Size bytes, locked at least shared) holds, read by its parts: the
// trailer, the tail, and only where that does not hash, the earlier bytes; a content over Limit
// is refused with Too_big.
std::string read_content(const std::filesystem::path& file, int fd, off_t size, std::size_t limit,
                         const std::function<std::runtime_error()>& too_big);

// Ends a save in place that did not end, in the file open as Fd for reading and writing under the
// exclusive lock: the new bytes whole in the tail are written over the front and the file cut
// to them; a tail that does not hash cuts the file back to its earlier bytes. True where it
// changed the file. Where the front cannot be written (a full disk that copies on write) or the
// file cut, it is left as it was, which reads the same.
bool settle(const std::filesystem::path& file, int fd);

// Writes Bytes into the file itself, open as Fd under the exclusive lock, of Earlier bytes
// (settled where the saver may read it; the whole file where it may not). The new bytes and the
// trailer go past the end and are synced before the front changes. A full disk before that cuts
// the file back and refuses the save with the earlier file whole; after it, the save stands.
void save_in_place(const std::filesystem::path& file, int fd, off_t earlier, std::string_view bytes);

// Refuses a read or a change (interrupted_save) of a file an earlier release marked as being
// saved, naming the copy that mark names and the way out; nothing it names is ever opened.
void refuse_old_mark(const std::filesystem::path& file, int fd);

}  // namespace runtime::file_layer::journal
