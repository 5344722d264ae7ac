// The file's lock, as SQLite locks its database file (os_unix.c), on the file itself:
//
//   read:  PENDING shared, then WHOLE shared, then PENDING dropped; WHOLE held while it reads.
//   save:  RESERVED exclusive, then PENDING exclusive, then WHOLE exclusive, then PENDING
//          dropped; RESERVED and WHOLE held from what it reads to its last sync.
//
// RESERVED, PENDING and the two waiting bytes are bytes far past any file's end, and WHOLE is
// every byte below them, so that a save that merely waits keeps no read out. Saves wait for each
// other on RESERVED, reads going on meanwhile; only the save that holds RESERVED takes PENDING,
// which keeps reads that come after it out while it waits for those already in. A read that has
// to wait holds READERS-WAITING shared until it has the file, and a save lets it in before it
// takes PENDING, so that a member saving one save after another never keeps reads out; a save
// that has to wait holds SAVERS-WAITING the same way, and a save that comes fresh goes behind it,
// so that the save that just ended does not win again each time. The locks are
// open-file-description locks (F_OFD_SETLK): owned by the open file, not the process, the same
// from every PID namespace and, through NFS, from every machine, and in conflict with other
// programs' POSIX locks (lockf, fcntl, an office suite's on what it has open) on the file or any
// part of it.
//
// A holder of these locks lets go of them when it closes the file, so a waiter watches the file
// for a close (through an inotify instance its thread keeps) and asks again at once; other
// programs' locks, let go without a close, are asked again at a steady pace. Where the file
// cannot be watched, the wait is a short sleep between asks, as SQLite's busy handler's. No
// signal, timer or thread of the host program is used, and a lock taken at once costs no call
// more than the locks themselves.
#include "runtime/file_lock.h"

#include "runtime/file_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace runtime::file_layer {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The last four bytes a lock can name, in this order; a fresh save takes all four at once.
constexpr off_t readers_waiting = std::numeric_limits<off_t>::max();
constexpr off_t pending_byte = readers_waiting - 1;
constexpr off_t savers_waiting = readers_waiting - 2;
constexpr off_t reserved_byte = readers_waiting - 3;
constexpr off_t whole_length = reserved_byte;

// Waits while another holder's lock is one that goes without a close: a read's PENDING, a
// waiter's byte. Then the steady pace below, the same for every waiter.
constexpr microseconds moment_sleeps[] = {microseconds(20), microseconds(50), microseconds(100),
                                          microseconds(200), microseconds(500), microseconds(1000)};
// Asks after a close: the kernel tells of it just before it drops the closer's locks.
constexpr microseconds after_close[] = {microseconds(0), microseconds(20), microseconds(50), microseconds(100),
                                        microseconds(200)};
// Where the file cannot be watched: short at first, for locks held a moment; then a steady pace.
constexpr microseconds busy_sleeps[] = {milliseconds(1), milliseconds(2), milliseconds(5), milliseconds(10)};
// Watched, for other programs' locks let go without a close.
constexpr microseconds steady_pace = milliseconds(10);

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

// Whether another open file holds Byte.
bool held_by_another(int fd, off_t byte)
{
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

enum class until { close, moment };

// The inotify instance of this thread's waits, made at its first wait and kept: closing one that
// has watched a file waits for the kernel to retire the watch (milliseconds, even when idle),
// which a waiter would otherwise pay at each wait. The host may close the number and give it to
// an instance of its own (closefrom, another thread), which looks the same from outside; so the
// instance carries a mark of its own, a watch on this process's /proc folder with a mask no one
// asks for, and is used again only while its fdinfo lists that watch: another's is left alone.
// A child after fork makes its own (the one it inherited is shared with its parent).
class thread_watcher {
public:
    thread_watcher() = default;
    ~thread_watcher()
    {
        if (ours()) ::close(m_fd);
    }
    thread_watcher(const thread_watcher&) = delete;
    thread_watcher& operator=(const thread_watcher&) = delete;

    // The instance, with no event left of an earlier wait, or -1 (the user's limits, no /proc).
    int get()
    {
        if (m_fd >= 0 && m_pid != ::getpid()) {
            // Inherited: its parent's too. Closed here only where it is still that instance.
            if (marked(m_fd, m_anchor)) ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0 && !ours()) m_fd = -1;
        if (m_fd < 0) make();
        if (m_fd >= 0) drain(m_fd);
        return m_fd;
    }

    // Reads what events there are, never more: a read never waits.
    static void drain(int in)
    {
        char events[4096];
        int ready = 0;
        while (::ioctl(in, FIONREAD, &ready) == 0 && ready > 0)
            if (::read(in, events, std::min(sizeof events, static_cast<std::size_t>(ready))) <= 0) return;
    }

private:
    static constexpr std::uint32_t anchor_mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;

    void make()
    {
        struct stat folder{};
        const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (in < 0) return;
        if (::stat("/proc/self", &folder) != 0 || ::inotify_add_watch(in, "/proc/self", anchor_mask) < 0) {
            ::close(in);
            return;
        }
        m_fd = in;
        m_pid = ::getpid();
        m_anchor = folder.st_ino;
    }
    bool ours() const { return m_fd >= 0 && m_pid == ::getpid() && marked(m_fd, m_anchor); }
    // Whether the descriptor In is an inotify instance that holds the watch on the /proc folder
    // of inode Anchor with this program's mask.
    static bool marked(int in, ino_t anchor)
    {
        const std::string info = "/proc/self/fdinfo/" + std::to_string(in);
        const int fd = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        char text[4096];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        if (n <= 0) return false;
        char want[96];
        std::snprintf(want, sizeof want, " ino:%lx sdev:", static_cast<unsigned long>(anchor));
        char mask[32];
        std::snprintf(mask, sizeof mask, " mask:%x ", static_cast<unsigned>(anchor_mask));
        const std::string_view all(text, static_cast<std::size_t>(n));
        for (std::size_t at = all.find("inotify wd:"); at != std::string_view::npos;
             at = all.find("inotify wd:", at + 1)) {
            const std::string_view line = all.substr(at, all.find('\n', at) - at);
            if (line.find(want) != std::string_view::npos && line.find(mask) != std::string_view::npos) return true;
        }
        return false;
    }

    int m_fd = -1;
    pid_t m_pid = 0;
    ino_t m_anchor = 0;
};

// The waits between asks of one lock_file, up to its deadline; the watch is made at the first.
class waits {
public:
    waits(int fd, steady_clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}
    ~waits()
    {
        if (m_watch < 0) return;
        ::inotify_rm_watch(m_watch, m_wd);
        thread_watcher::drain(m_watch);
    }
    waits(const waits&) = delete;
    waits& operator=(const waits&) = delete;

    // Whether any ask failed.
    bool waited() const { return m_tried; }
    // False once the deadline has passed.
    bool next(until what)
    {
        const auto now = steady_clock::now();
        if (now >= m_deadline) return false;
        if (!m_tried) {
            m_tried = true;
            m_watch = watch(m_fd);
            // Asked once more now that a close would be seen: one that came before is not missed.
            if (m_watch >= 0) return true;
        }
        microseconds wait;
        if (m_closed < std::size(after_close)) {
            wait = after_close[m_closed++];
        } else if (what == until::moment && m_moments < std::size(moment_sleeps)) {
            wait = moment_sleeps[m_moments++];
        } else {
            if (what == until::close) m_moments = 0;
            wait = m_watch >= 0 ? steady_pace : busy_sleeps[std::min(m_sleeps++, std::size(busy_sleeps) - 1)];
        }
        const auto left = std::chrono::duration_cast<microseconds>(m_deadline - now) + microseconds(1);
        if (left < wait) wait = left;
        if (wait.count() == 0) return true;
        if (m_watch < 0) {
            std::this_thread::sleep_for(wait);
            return true;
        }
        pollfd closes{m_watch, POLLIN, 0};
        const timespec span{static_cast<time_t>(wait.count() / 1000000),
                            static_cast<long>(wait.count() % 1000000) * 1000};
        if (::ppoll(&closes, 1, &span, nullptr) > 0) {
            thread_watcher::drain(m_watch);
            m_closed = 0;
            m_moments = 0;
        }
        return true;
    }

private:
    // This thread's inotify instance told of every close of the open file Fd, or -1 where there
    // can be none (the user's limits, a file only written, no /proc).
    int watch(int fd)
    {
        thread_local thread_watcher watcher;
        const int in = watcher.get();
        if (in < 0) return -1;
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        m_wd = ::inotify_add_watch(in, self.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
        return m_wd < 0 ? -1 : in;
    }


    int m_fd;
    steady_clock::time_point m_deadline;
    int m_watch = -1, m_wd = -1;
    bool m_tried = false;
    std::size_t m_closed = std::size(after_close), m_moments = 0, m_sleeps = 0;
};

// Why a lock_file gives up: the filesystem takes no locks, or the deadline passed.
enum class given_up { no, unsupported, in_use };

given_up lock_shared(int fd, waits& wait)
{
    bool registered = false;
    for (;;) {
        lock_result got = set_range(fd, F_RDLCK, pending_byte, 1);
        until what = until::close;
        if (got == lock_result::taken) {
            got = set_range(fd, F_RDLCK, 0, whole_length);
            if (got == lock_result::taken) {
                unlock_range(fd, pending_byte, registered ? 2 : 1);
                return given_up::no;
            }
            unlock_range(fd, pending_byte, 1);
        }
        if (got == lock_result::unsupported) return given_up::unsupported;
        if (!registered) {
            registered = set_range(fd, F_RDLCK, readers_waiting, 1) == lock_result::taken;
            // A fresh save holds it for the moment it takes the file.
            if (!registered) what = until::moment;
        }
        if (!wait.next(what)) return given_up::in_use;
    }
}

given_up lock_exclusive(int fd, waits& wait)
{
    bool reserved = false, pending = false, registered = false, fresh = true;
    // At once, where no one holds or waits for the file: RESERVED, PENDING and both waiting bytes
    // in one ask, the last three dropped once it has the file.
    lock_result got = set_range(fd, F_WRLCK, reserved_byte, 4);
    if (got == lock_result::taken) {
        got = set_range(fd, F_WRLCK, 0, whole_length);
        if (got == lock_result::taken) {
            unlock_range(fd, savers_waiting, 3);
            return given_up::no;
        }
        // Reads are in: they end while this waits, and others may queue behind it.
        unlock_range(fd, savers_waiting, 1);
        unlock_range(fd, readers_waiting, 1);
        reserved = pending = true;
        fresh = false;
    }
    for (;;) {
        if (got == lock_result::unsupported) return given_up::unsupported;
        until what = until::close;
        if (!reserved) {
            if (fresh && held_by_another(fd, savers_waiting)) {
                // Saves that were waiting go first.
                what = until::moment;
            } else if ((got = set_range(fd, F_WRLCK, reserved_byte, 1)) == lock_result::taken) {
                reserved = true;
                if (registered) unlock_range(fd, savers_waiting, 1);
            } else if (!registered && got == lock_result::held) {
                registered = set_range(fd, F_RDLCK, savers_waiting, 1) == lock_result::taken;
                fresh = false;
            }
        }
        if (reserved && !pending) {
            if (held_by_another(fd, readers_waiting)) {
                // Reads that were waiting go first.
                what = until::moment;
            } else if ((got = set_range(fd, F_WRLCK, pending_byte, 1)) == lock_result::taken) {
                pending = true;
            } else {
                // A read holds it for the moment it takes the file.
                what = until::moment;
            }
        }
        if (pending) {
            if ((got = set_range(fd, F_WRLCK, 0, whole_length)) == lock_result::taken) {
                unlock_range(fd, pending_byte, 1);
                return given_up::no;
            }
        }
        if (got == lock_result::unsupported) return given_up::unsupported;
        if (!wait.next(what)) return given_up::in_use;
    }
}

}  // namespace

bool lock_file(int fd, lock_kind kind, const std::filesystem::path& file, bool* waited)
{
    if (waited) *waited = false;
    // Whatever it takes before the first ask that fails is the locks alone.
    waits wait(fd, steady_clock::now() + busy_timeout);
    const given_up end = kind == lock_kind::shared ? lock_shared(fd, wait) : lock_exclusive(fd, wait);
    if (end != given_up::no) unlock_file(fd);
    if (end == given_up::in_use) throw in_use(file);
    if (waited) *waited = wait.waited();
    return end == given_up::no;
}

void unlock_file(int fd) { unlock_range(fd, 0, 0); }

lock_result try_lock_whole(int fd) { return set_range(fd, F_WRLCK, 0, whole_length); }

void downgrade_file(int fd) { set_range(fd, F_RDLCK, 0, whole_length); }

}  // namespace runtime::file_layer
