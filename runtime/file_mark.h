#pragma once
// The mark of a save in place and the copy it names, read as from outside: whoever may write the
// file may set a mark on it, so nothing a mark says is opened, read, moved or removed unless it is
// a copy this program made of that very file, under a name this program gives such copies.
//
// The mark is text: a header, the copy's device, inode, saver and size, the file's device, inode,
// size and modification time as the mark was last set, the regions of the file and what each may
// hold, the copy's name, and a checksum over all of it. A save that syncs only its first mark
// (version 3) adds the boot of the machine as it was set and the size and hash of the earlier
// file and of the new bytes: after a restart its later marks, and even its copy's bytes, may not
// have reached the disk, and only those still tell. The copy carries the device and inode of
// the file it was made for (copy_attribute), which whoever may write the copy may set: it counts
// only on a copy kept as a save keeps one, where such a writer gains nothing by it.
#include "runtime/file_io.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace runtime::file_layer::journal {

inline constexpr const char* mark_attribute = "user.varnel.gravando";
inline constexpr const char* copy_attribute = "user.varnel.copia";

// The unit a kill can leave half old, half new: the kernel copies a write into the file, and a
// filesystem shares blocks, page by page (4 KiB, or a multiple of it).
inline constexpr off_t page = 4096;
// Regions a mark may describe: a finished part, a step, the earlier rest, a tail written first.
inline constexpr std::size_t most_regions = 6;

inline constexpr std::uint64_t fnv_basis = 14695981039346656037ULL;
std::uint64_t fnv(std::string_view bytes, std::uint64_t h = fnv_basis);
// XXH64 of Bytes, seed 0.
std::uint64_t xxh64(std::string_view bytes);

// How a mark hashes its pages: version 2 by FNV-1a, version 3 by XXH64, several times cheaper per
// byte. A mark is always judged by its own version's.
enum class hashing { fnv, xxh64 };

// The hashes a mark holds: of a page's bytes, of a region's pages folded into one, and of Fd's
// bytes in [From, To) page by page from From (-1 for a page past Size; Err set on failure).
std::int64_t page_hash(std::string_view bytes, hashing kind = hashing::fnv);
std::uint64_t fold(const std::vector<std::int64_t>& pages);
std::vector<std::int64_t> hashes_of(int fd, off_t from, off_t to, off_t size, int& err,
                                    hashing kind = hashing::fnv);

// The page hashes of [From, To) as hashes_of gives them, of bytes handed over in order as they
// are read, so that one read of a file serves several grids.
class page_hasher {
public:
    page_hasher(off_t from, off_t to, off_t size, hashing kind = hashing::fnv);
    // The bytes it takes: [first(), last()).
    off_t first() const { return m_from; }
    off_t last() const { return m_end; }
    // Bytes of the file from At on; those it does not take are passed over.
    void feed(off_t at, std::string_view bytes);
    std::vector<std::int64_t> take();

private:
    off_t m_from, m_to, m_end, m_at;
    hashing m_kind;
    std::string m_pending;
    std::vector<std::int64_t> m_out;
};
// Reads [From, To) of Fd once, in large reads, into every one of Grids (none may be null); 0 or
// the error.
int read_pages(int fd, off_t from, off_t to, const std::vector<page_hasher*>& grids);

// The boot id of the running machine, or empty where it cannot be read.
const std::string& current_boot();
// The mount the open file Fd lies on, by the kernel's id that no later mount takes (or the older
// one a later mount may take again, where the kernel has no such id); 0 where it cannot be told.
std::uint64_t mount_of(int fd);

// What a region of the file may hold should the save die: the new bytes (N), the earlier ones by
// their hash (O), either of them page by page or nothing past the end (P), the new ones or nothing
// past the end (A), the earlier ones or nothing once cut (T), or what the saver, who may not read
// the file, cannot tell (X).
struct region {
    char kind = 'X';
    off_t from = 0, to = 0;
    std::uint64_t hash = 0;           // O, T
    std::vector<std::int64_t> pages;  // P: earlier hash of each page, -1 where it had none
};

// The file as a mark was set on it.
struct file_state {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec modified{};
};
file_state state_of(const struct stat& st);
bool same_state(const file_state& a, const file_state& b);

struct mark {
    std::filesystem::path copy;
    dev_t copy_dev = 0;
    ino_t copy_ino = 0;
    uid_t saver = 0;
    off_t new_size = 0;
    file_state file;
    std::vector<region> regions;
    // Version 3 only: the boot as the mark was set, the earlier file whole (none where its saver
    // could not read it) and the new bytes whole, each by its size and its pages folded. Empty
    // boot: version 2, every mark synced before its step.
    struct whole {
        off_t size = 0;
        std::uint64_t hash = 0;
    };
    std::string boot;
    // The filesystem's mount as the mark was set (0: not known): a disk that went away and came
    // back (a USB stick pulled, a network disk dropped) may have lost what was not synced, as at
    // a restart, with the machine's boot unchanged.
    std::uint64_t mount = 0;
    std::optional<whole> earlier;
    whole fresh;
};

inline hashing hashing_of(const mark& m) { return m.boot.empty() ? hashing::fnv : hashing::xxh64; }

std::string encode(const mark& m);
// A mark as a save sets it, or nothing (damaged, by hand or by a disk, or of an older version).
std::optional<mark> decode(std::string_view text);

// The name beside Target (its folder without links) of the copy of a save through it.
std::filesystem::path copy_beside(const std::filesystem::path& target);
// The name in Folder, a folder of the saver's own, of the copy of Target, the file St: its whole
// path, "/" as "%", and its inode.
std::filesystem::path own_copy(const std::filesystem::path& folder, const std::filesystem::path& target,
                               const struct stat& st);
// The shared folders where a user with no home of its own keeps its copies.
std::vector<std::filesystem::path> shared_own_folders(uid_t user);

// Gives the copy Fd, made for the file St, the attribute that ties it to that file.
void tie_copy(int fd, const struct stat& st);

enum class copy_state {
    not_a_copy_name,  // the mark names what is no copy of this file: a damaged mark
    absent,           // no file has that name
    unreadable,       // in a folder of the saver's own that this user may not read
    other,            // a file that is not the copy this mark was set for
    usable,
};

// The copy a mark names, looked for under the names of copies of this very file only, reached
// through its folder's descriptor without following a link in any part of its path.
struct found_copy {
    copy_state state = copy_state::not_a_copy_name;
    std::filesystem::path name;  // a name of a copy of this file, or empty
    uid_t owner = 0;             // the copy's user, or that of its folder where unreadable
    unique_fd folder, fd;
    std::string leaf;
    struct stat st{};

    // Whether the name still holds this very copy.
    bool holds_name() const;
    // Removes the name where it still holds this copy; 0, or the error.
    int remove() const;
    // Whether this user may remove the name (write the folder, and own it or the copy where sticky).
    bool removable() const;
    // Gives the copy a name that says it is older than its file; empty where it cannot.
    std::filesystem::path set_aside() const;
};

// Looks for the copy M names of the file open as Fd (St), reached as File through Target. Usable
// only when it is a regular file of one link, of the mark's saver and the inode, device and size
// the mark says, tied to this file, kept as a save keeps a copy (its user's alone, 0600, or read
// by exactly the file's readers: its group, bits and ACL; never root's beside another's file), and, for one Acting on it (who may write the file, and so
// finish from it, set it aside or remove it), its saver could have written the file; one who may
// not write the file never acts on a copy, and is only told of it.
found_copy find_copy(const mark& m, const std::filesystem::path& file, const std::filesystem::path& target, int fd,
                     const struct stat& st, bool acting);

// The copy under Name, a name this program gives copies of the file St (open as Fd), as it lies,
// where the filesystem keeps no marks (and so no tie on the copy either).
found_copy copy_named(const std::filesystem::path& name, const struct stat& st, int fd, bool acting);

// Where the filesystem keeps no marks, the mark is kept whole in a file of its own beside the copy:
// this is its name, and the mark it holds for the file St (open as Fd) naming the copy Found
// (copy_named) of this very file, where that copy is kept as a save keeps one (or is gone) and
// the mark is a file of one link of the copy's user, its saver, who could have written the file,
// that no one else may write.
std::filesystem::path mark_beside(const std::filesystem::path& copy);
std::optional<mark> mark_kept_beside(const found_copy& found, const struct stat& st, int fd);

// Gives Leaf in Folder (a descriptor) the name Aside, never over a name already taken (EEXIST):
// 0, or the error.
int rename_aside(int folder, const std::string& leaf, const std::string& aside);

// Opens Folder (absolute) as a path descriptor without following a link in any part; -1 and errno.
int open_folder(const std::filesystem::path& folder);

}  // namespace runtime::file_layer::journal
