// The file's lock, as SQLite locks its database file (os_unix.c), on the file itself:
//
//   read:  PENDING shared, then WHOLE shared, then PENDING dropped; WHOLE held while it reads.
//   save:  PENDING exclusive, then WHOLE exclusive, then PENDING dropped; WHOLE held from what it
//          reads to its last sync.
//
// PENDING is a byte far past any file's end. A save that waits holds it, so reads that come
// after it cannot start and reads one after another never keep it out; it drops it once it has
// the file, so that the next save that waits can queue behind it and saves one after another
// alternate instead of the same one winning each time. A read holds it only while it takes its
// own lock. The locks are open-file-description locks (F_OFD_SETLK): owned by the open file, not
// the process, the same from every PID namespace and, through NFS, from every machine, and in
// conflict with other programs' POSIX locks (lockf, fcntl, an office suite's on what it has open)
// on the file or any part of it.
//
// A lock that is held is asked again after a short sleep, as SQLite's busy handler does, until
// busy_timeout: no signal, timer or thread of the host program is used.
#include "runtime/file_lock.h"

#include "runtime/file_errors.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <thread>

namespace runtime::file_layer {
namespace {

constexpr off_t pending_byte = std::numeric_limits<off_t>::max() - 1;
// The sleeps between asks: short at first, for locks held a moment; then a steady pace, the
// same for every waiter, so that none gains on another by having waited less.
constexpr std::chrono::milliseconds busy_sleeps[] = {std::chrono::milliseconds(1), std::chrono::milliseconds(2),
                                                     std::chrono::milliseconds(5), std::chrono::milliseconds(10)};

lock_result set_range(int fd, short type, off_t start, off_t len)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = len;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return lock_result::taken;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EACCES ? lock_result::held : lock_result::unsupported;
    }
}

void unlock_range(int fd, off_t start, off_t len) { set_range(fd, F_UNLCK, start, len); }

}  // namespace

bool lock_file(int fd, lock_kind kind, const std::filesystem::path& file, bool* waited)
{
    const short type = kind == lock_kind::shared ? F_RDLCK : F_WRLCK;
    const auto deadline = std::chrono::steady_clock::now() + busy_timeout;
    bool pending = false;
    for (std::size_t ask = 0;; ++ask) {
        lock_result got = lock_result::taken;
        if (!pending) got = set_range(fd, type, pending_byte, 1);
        if (got == lock_result::taken) {
            // A save keeps its place in the queue while it waits; a read gives it up.
            pending = kind == lock_kind::exclusive;
            got = set_range(fd, type, 0, 0);
            if (got == lock_result::taken) {
                unlock_range(fd, pending_byte, 1);
                if (waited) *waited = ask > 0;
                return true;
            }
            if (!pending) unlock_range(fd, pending_byte, 1);
        }
        if (got == lock_result::unsupported) {
            unlock_file(fd);
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            unlock_file(fd);
            throw in_use(file);
        }
        const auto sleep = busy_sleeps[std::min(ask, std::size(busy_sleeps) - 1)];
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(sleep, deadline - now));
    }
}

void unlock_file(int fd) { unlock_range(fd, 0, 0); }

lock_result try_lock_whole(int fd) { return set_range(fd, F_WRLCK, 0, 0); }

bool locked_by_another(int fd)
{
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
}

}  // namespace runtime::file_layer
