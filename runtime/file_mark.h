#pragma once
// The trailer a save in place writes past its new bytes at the end of the file itself, and the
// mark earlier releases set on a file they were saving. Both are read as from outside: whoever
// may write the file may write either, so nothing they say is ever used outside the file.
//
// The trailer is 64 bytes, at an offset a multiple of 64 (so that it never straddles a sector
// or a page): a magic, the earlier size E, the tail's offset T and size N, the XXH3 hash of the
// tail's bytes, and an XXH3 checksum of all of it. Its geometry is fixed by E and N alone:
// T = round_up(max(E, N), page), the trailer at round_up(T + N, 64), the file's size just past it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace runtime::file_layer::journal {

// The unit a kill can leave half old, half new, and what the tail is aligned to.
inline constexpr off_t page = 4096;
inline constexpr std::size_t trailer_size = 64;

struct trailer {
    off_t earlier = 0;     // E: the file's bytes before the save are [0, E)
    off_t tail = 0;        // T
    off_t size = 0;        // N: the new bytes are [T, T + N)
    std::uint64_t hash = 0;
};

// XXH3-64 of Bytes.
std::uint64_t hash_of(std::string_view bytes);

// Where a save from E bytes to N puts its tail and its trailer, and the file's size while it runs;
// none where that would not fit an off_t.
struct geometry {
    off_t tail, trailer_at, size;
};
std::optional<geometry> geometry_of(off_t earlier, off_t fresh);

std::string encode(const trailer& t);
// The trailer that the last trailer_size bytes Last of a file of Size bytes hold: one of valid
// checksum and of the geometry its sizes give, or none (those are just the file's bytes).
std::optional<trailer> decode(std::string_view last, off_t size);

// The mark of earlier releases on the inode, and the copy it named as text (never opened).
inline constexpr const char* mark_attribute = "user.varnel.gravando";
struct old_mark {
    bool present = false;
    std::string copy;  // printable text, possibly empty
};
// The mark on the file open as Fd; where the filesystem keeps none, or it cannot be read, none.
old_mark old_mark_of(int fd);

}  // namespace runtime::file_layer::journal
