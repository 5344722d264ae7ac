// The steps of a save in place and the judging of a file by its last bytes.
//
// A save from E earlier bytes to N new ones, under the file's exclusive lock:
//  1. the trailer, by one write at its place past the tail, which extends the file, and a sync:
//     from then on the file ends in it. A filesystem writes a file's pages back in any order and
//     may set the size on the disk to the end of those it wrote (ext4 does, page by page), so the
//     tail's pages, unsynced, could otherwise end the file after a power cut without a trailer;
//  2. the new bytes into the tail [T, T + N), T page-aligned past both sizes; the front's missing
//     blocks taken, so that a full disk refuses the save here;
//  3. a sync: the tail is on the disk before the front changes, as InnoDB's doublewrite pages are
//     before they go into place;
//  4. the new bytes over the front [0, N) (on btrfs and XFS, its whole blocks cloned from the
//     tail's);
//  5. a sync: the front is the new bytes;
//  6. the file cut to N. This needs no sync of its own: a power cut that loses the cut leaves the
//     trailer and a tail that hashes, which reads as the new bytes, and the next save's first
//     sync takes the cut with it.
// Judging: a file that ends in a trailer (valid checksum, its sizes giving exactly its geometry)
// is a save that did not end. A tail that hashes means the front may be anything from the earlier
// bytes to the new ones: the content is the tail. One that does not means the save died before
// step 3 ended, so the front is still the earlier bytes: the content is [0, E). A file that ends
// in no trailer holds no save's bytes past its earlier end: a kill leaves the trailer written
// before any of them, and a power cut the synced trailer.
#include "runtime/file_journal.h"

#include "runtime/file_errors.h"
#include "runtime/file_io.h"
#include "runtime/files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runtime::file_layer::journal {
namespace {

namespace fs = std::filesystem;

std::optional<trailer> trailer_of(std::string_view bytes)
{
    if (bytes.size() < trailer_size) return std::nullopt;
    return decode(bytes.substr(bytes.size() - trailer_size), static_cast<off_t>(bytes.size()));
}

bool tail_hashes(std::string_view tail, const trailer& t) { return hash_of(tail) == t.hash; }

int sync_data(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

// Step 4: the front given the tail's bytes. Where the filesystem shares blocks (btrfs, XFS), its
// whole blocks are the tail's own, cloned rather than written again; the rest is written.
int write_front(int fd, std::string_view bytes, off_t tail)
{
    struct stat st{};
    const off_t block = ::fstat(fd, &st) == 0 && st.st_blksize > 0 ? st.st_blksize : page;
    const off_t whole = static_cast<off_t>(bytes.size()) / block * block;
    off_t done = 0;
    if (whole >= 16 * page && tail % block == 0) {
        file_clone_range range{};
        range.src_fd = fd;
        range.src_offset = static_cast<std::uint64_t>(tail);
        range.src_length = static_cast<std::uint64_t>(whole);
        range.dest_offset = 0;
        if (::ioctl(fd, FICLONERANGE, &range) == 0) done = whole;
    }
    return write_at(fd, bytes.substr(static_cast<std::size_t>(done)), done);
}

}  // namespace

bool unfinished(std::string_view bytes) { return trailer_of(bytes).has_value(); }

std::string_view content_of(std::string_view bytes, const fs::path& file)
{
    for (int depth = 0;; ++depth) {
        const std::optional<trailer> t = trailer_of(bytes);
        if (!t) return bytes;
        if (depth == most_depth) throw interrupted_save(nested_too_deep(file));
        const std::string_view tail = bytes.substr(static_cast<std::size_t>(t->tail), static_cast<std::size_t>(t->size));
        if (tail_hashes(tail, *t)) return tail;
        bytes = bytes.substr(0, static_cast<std::size_t>(t->earlier));
    }
}

std::string read_content(const fs::path& file, int fd, off_t size, std::size_t limit,
                         const std::function<std::runtime_error()>& too_big)
{
    const auto read_part = [&](off_t at, off_t count) {
        std::string out(static_cast<std::size_t>(count), '\0');
        if (const int err = read_at(fd, out.data(), out.size(), at)) read_error(file, err);
        return out;
    };
    for (int depth = 0;; ++depth) {
        std::optional<trailer> t;
        if (size >= static_cast<off_t>(trailer_size))
            t = decode(read_part(size - static_cast<off_t>(trailer_size), trailer_size), size);
        if (!t) {
            if (static_cast<std::uintmax_t>(size) > limit) throw too_big();
            return read_part(0, size);
        }
        if (depth == most_depth) throw interrupted_save(nested_too_deep(file));
        if (static_cast<std::uintmax_t>(t->size) <= limit) {
            std::string tail = read_part(t->tail, t->size);
            if (tail_hashes(tail, *t)) return tail;
        }
        // Past the limit, the new bytes are refused whichever way the tail is; the earlier are judged.
        size = t->earlier;
    }
}

bool settle(const fs::path& file, int fd)
{
    bool changed = false;
    for (int depth = 0;; ++depth) {
        struct stat st{};
        if (::fstat(fd, &st) != 0) read_error(file, errno);
        if (st.st_size < static_cast<off_t>(trailer_size)) return changed;
        std::string last(trailer_size, '\0');
        if (const int err = read_at(fd, last.data(), last.size(), st.st_size - static_cast<off_t>(trailer_size)))
            read_error(file, err);
        const std::optional<trailer> t = decode(last, st.st_size);
        if (!t) return changed;
        if (depth == most_depth) throw interrupted_save(nested_too_deep(file));
        std::string tail(static_cast<std::size_t>(t->size), '\0');
        if (const int err = read_at(fd, tail.data(), tail.size(), t->tail)) read_error(file, err);
        if (tail_hashes(tail, *t)) {
            // Steps 4 to 6 again, from the tail: a kill here leaves the same state, and a failure
            // (a disk that copies on write, full) the file as it was, read from its tail.
            return write_front(fd, tail, t->tail) == 0 && sync_data(fd) == 0 && ::ftruncate(fd, t->size) == 0;
        }
        // Cut before the front changed: the earlier bytes, judged again where they end in a trailer.
        // A cut refused leaves the file as it was, which reads as them all the same.
        if (::ftruncate(fd, t->earlier) != 0) return changed;
        [[maybe_unused]] const int synced = ::fdatasync(fd);
        changed = true;
    }
}

void save_in_place(const fs::path& file, int fd, off_t earlier, std::string_view bytes)
{
    const auto fresh = static_cast<off_t>(bytes.size());
    const std::optional<geometry> g = geometry_of(earlier, fresh);
    if (!g) write_error(file, EFBIG);
    const std::string mark = encode(trailer{earlier, g->tail, fresh, hash_of(bytes)});
    // Until the tail is synced, a failure leaves the earlier file as it was.
    const auto undo = [&](int err) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, earlier);
        write_error(file, err);
    };
    if (const int err = write_at(fd, mark, g->trailer_at)) undo(err);
    if (const int err = sync_data(fd)) undo(err);
    if (const int err = write_at(fd, bytes, g->tail)) undo(err);
    // The front's blocks the file lacks (where it grows, or has holes) taken now, so that a full
    // disk refuses the save here and not once the front has begun to change.
    if (fresh > 0 && ::fallocate(fd, 0, 0, fresh) != 0 && (errno == ENOSPC || errno == EDQUOT)) undo(errno);
    if (const int err = sync_data(fd)) undo(err);
    // The save stands from here, as a transaction once its log is synced: the file reads as the
    // new bytes whatever is left undone (a disk that copies on write, full, takes no new front),
    // and the next read or save by one who may write it does the rest.
    if (write_front(fd, bytes, g->tail) == 0 && sync_data(fd) == 0) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, fresh);
    }
}

void refuse_old_mark(const fs::path& file, int fd)
{
    const old_mark m = old_mark_of(fd);
    if (m.present) throw interrupted_save(old_mark_refused(file, m.copy));
}

}  // namespace runtime::file_layer::journal
