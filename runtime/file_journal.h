#pragma once
// The copy of a save that writes into the file itself, as SQLite's hot journal is its database's:
// it belongs to the file, not to its saver or to the name the save went through.
#include "runtime/file_mark.h"

#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace runtime::file_layer::journal {

enum class marked { no, yes, cannot_tell };
// Whether the file open as Fd carries the mark: one call on the descriptor.
marked carries_mark(int fd);

// What the caller is to do with the file once a mark on it is settled.
enum class purpose { read, change, replace };

// Settles the mark on the file open as Fd, File the name it was reached through and Target the
// name that leads to (file_mark.h: where its copy is looked for): Fd is open for
// reading and writing and holds the exclusive lock where Writable, else for reading under the
// shared lock. A save that died, its copy whole and the file as it left it, is finished from the
// copy by anyone who may write the file; one who may not, or who cannot read the copy, is refused
// (interrupted_save) naming it and who can end it. A copy older than the file (the file saved or
// replaced by another program since) is set aside and said, never applied: the file is taken as
// it now is. Where the copy is gone, only a Replace of the whole file goes on.
void settle(const std::filesystem::path& file, const std::filesystem::path& target, int fd, bool writable,
            purpose what);

// Where the filesystem keeps no marks: the copy a save left beside Target is finished from or
// refused as above, by the name alone.
void settle_unmarked(const std::filesystem::path& file, const std::filesystem::path& target, int fd, bool writable,
                     purpose what);

// Writes Bytes into the file itself, open as Fd (readable where Readable) and locked exclusive,
// Target the name it was reached through and St what it is: the bytes go first, whole and synced,
// to a copy beside it (or, where the saver may not make files there and the file can carry the
// mark, in a folder of the saver's own; where it cannot, the save is refused untouched), then
// into the file step by step under the mark. A full disk refuses the save with the
// earlier file whole and nothing beside it; a failure once the file may have changed keeps the
// copy and names it.
void save_in_place(const std::filesystem::path& file, const std::filesystem::path& target, int fd, bool readable,
                   const struct stat& st, std::string_view bytes);

}  // namespace runtime::file_layer::journal
