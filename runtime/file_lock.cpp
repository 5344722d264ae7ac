// The file's lock, as SQLite locks its database file (os_unix.c), on the file itself:
//
//   read:  WHOLE shared where no one holds PENDING, and no one holds it once WHOLE is taken; WHOLE
//          held while it reads.
//   save:  RESERVED exclusive, then PENDING exclusive, then WHOLE exclusive, then PENDING
//          dropped; RESERVED and WHOLE held from what it reads to its last sync.
//
// RESERVED, PENDING and the waiting bytes are bytes far past any file's end, and WHOLE is every
// byte below them, so that a save that merely waits keeps no read out. Saves wait for each other
// on RESERVED, reads going on meanwhile; only the save that holds RESERVED takes PENDING, which
// keeps reads that come after it out while it waits for those already in. A read that has to wait
// holds READERS-WAITING shared until it has the file, and a save lets it in before it takes
// PENDING, so that a member saving one save after another never keeps reads out. A save that has
// to wait holds one of the SAVERS-WAITING bytes exclusive, a byte of its own, so that a save open
// only for writing (which can take no shared lock) waits as any other; those bytes are in tiers,
// a waiting save goes up one for each save it waits through, and only the highest ask, so that
// saves go in the order they came whatever order the kernel wakes them in; a save that comes
// fresh while another waits goes behind it, so that the save that just ended does not win again
// each time. The locks are open-file-description locks (F_OFD_SETLK): owned
// by the open file, not the process, the same from every PID namespace and, through NFS, from
// every machine, and in conflict with other programs' POSIX locks (lockf, fcntl, an office
// suite's on what it has open) on the file or any part of it.
//
// A holder of these locks lets go of them when it closes the file, so a waiter watches for the
// close it waits for and asks again at once: a save's close (IN_CLOSE_WRITE) where it waits for a
// save, any close where a save waits for reads to end; a close no waiter waits for wakes none.
// The file is watched where the waiter may read it; a save that may only write it watches its
// folder for closes of the name it opened. The watches are made in a few inotify instances the
// process keeps and its waits take turns with; a wait that finds none free, or cannot watch,
// sleeps a short while between asks, as SQLite's busy handler does. Other programs' locks, let go
// without a close, are asked again at a steady pace. No signal, timer or thread of the host
// program is used, and a lock taken at once costs no call more than the locks themselves.
#include "runtime/file_lock.h"

#include "runtime/file_errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include <utility>
#include <unistd.h>

namespace runtime::file_layer {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The last bytes a lock can name: READERS-WAITING, PENDING, RESERVED, then the SAVERS-WAITING
// bytes; a fresh save takes them all at once.
constexpr off_t readers_waiting = std::numeric_limits<off_t>::max();
constexpr off_t pending_byte = readers_waiting - 1;
constexpr off_t reserved_byte = readers_waiting - 2;
// As many as saves may wait at once and each still have one; past them a save waits unqueued.
constexpr off_t savers_slots = 64;
constexpr off_t savers_waiting = reserved_byte - savers_slots;
constexpr off_t whole_length = savers_waiting;

// Waits while another holder's lock is one that goes without a close: a read's PENDING, a
// waiter's byte. Then the steady pace below, the same for every waiter.
constexpr microseconds moment_sleeps[] = {microseconds(20), microseconds(50), microseconds(100),
                                          microseconds(200), microseconds(500), microseconds(1000)};
// Asks after a close: the kernel tells of it just before it drops the closer's locks. A read, or
// a save that waits for the one save ahead of it, asks at once and then a few times more; a save
// waiting for reads to end, one of several, once they are surely gone; a save that waits with
// others for a save to end, at a moment drawn for it (see waits::next) and then a few times more;
// a save behind others that wait, not at all: the next close is the one it waits for.
enum class asks { all, few, drawn, none };
// Each ends the same: a closer the kernel is slow to let go of (a busy file's lock list) is asked
// for again within milliseconds, not at the steady pace.
constexpr microseconds after_close[] = {microseconds(0),   microseconds(20),   microseconds(50),
                                        microseconds(100), microseconds(200),  microseconds(500),
                                        microseconds(1000), microseconds(2000), microseconds(5000)};
constexpr microseconds after_a_read[] = {microseconds(20),   microseconds(200),  microseconds(500),
                                         microseconds(1000), microseconds(2000), microseconds(5000)};
constexpr microseconds after_the_draw[] = {microseconds(200), microseconds(500), microseconds(1000),
                                           microseconds(2000), microseconds(5000)};
constexpr std::size_t most_asks = std::size(after_close);
// Where the file cannot be watched: short at first, for locks held a moment; then a steady pace.
constexpr microseconds busy_sleeps[] = {milliseconds(1), milliseconds(2), milliseconds(5), milliseconds(10)};
// The span within which a save waiting for another save asks after its close.
constexpr microseconds draw_span{50};
// Watched, for other programs' locks let go without a close.
constexpr microseconds steady_pace = milliseconds(10);

// The closes a waiter waits for: a save's (the file open for writing), or any.
constexpr std::uint32_t a_saves_close = IN_CLOSE_WRITE;
constexpr std::uint32_t any_close = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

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

// Whether another open file holds any of the Len bytes from Start; Exclusive_only: with an
// exclusive lock.
bool held_by_another(int fd, off_t start, off_t len = 1, bool exclusive_only = false)
{
    struct flock range{};
    range.l_type = exclusive_only ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = len;
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// The SAVERS-WAITING bytes are in tiers, one for each round a save has waited, the last for
// every save that has waited as long or longer: a save waiting goes up a tier each round it does
// not win, and asks only while none waits in a tier above its own, so that the save that has
// waited longest goes next, whatever order the kernel wakes waiters in.
constexpr int saver_tiers = 8;
constexpr off_t tier_slots = savers_slots / saver_tiers;

off_t tier_start(int tier) { return savers_waiting + tier * tier_slots; }

// A SAVERS-WAITING byte of Tier of this open file's own, looked for from a place that differs by
// process and thread so that waiters rarely ask for the same; -1 where every one is taken.
off_t take_saver_slot(int fd, int tier)
{
    const auto from = static_cast<off_t>((static_cast<std::uint64_t>(::getpid()) * 2654435761U +
                                          static_cast<std::uint64_t>(::gettid())) %
                                         static_cast<std::uint64_t>(tier_slots));
    for (off_t i = 0; i < tier_slots; ++i) {
        const off_t byte = tier_start(tier) + (from + i) % tier_slots;
        switch (set_range(fd, F_WRLCK, byte, 1)) {
        case lock_result::taken: return byte;
        case lock_result::held: continue;
        case lock_result::unsupported: return -1;
        }
    }
    return -1;
}

// The place of a save in the queue of saves that wait: the SAVERS-WAITING byte it holds, if any.
class queued {
public:
    explicit queued(int fd) : m_fd(fd) {}
    bool in() const { return m_slot >= 0; }
    void join(std::size_t round)
    {
        for (m_tier = 0; m_tier < saver_tiers && m_slot < 0; ++m_tier) m_slot = take_saver_slot(m_fd, m_tier);
        --m_tier;
        m_round = round;
    }
    // Up a tier, for each round it has not won since it last looked.
    void lost(std::size_t round)
    {
        if (m_slot < 0 || round == m_round) return;
        m_round = round;
        if (m_tier + 1 == saver_tiers) return;
        const off_t up = take_saver_slot(m_fd, m_tier + 1);
        if (up < 0) return;
        unlock_range(m_fd, m_slot, 1);
        m_slot = up;
        ++m_tier;
    }
    // Whether another save waits in the same tier: one that has waited as long.
    bool tied() const
    {
        return m_slot >= 0 && held_by_another(m_fd, tier_start(m_tier), tier_slots);
    }
    // Whether a save that has waited longer waits.
    bool others_first() const
    {
        return m_slot >= 0 && m_tier + 1 < saver_tiers &&
               held_by_another(m_fd, tier_start(m_tier + 1), tier_start(saver_tiers) - tier_start(m_tier + 1));
    }
    void leave()
    {
        if (m_slot >= 0) unlock_range(m_fd, m_slot, 1);
        m_slot = -1;
    }

private:
    int m_fd;
    off_t m_slot = -1;
    int m_tier = 0;
    std::size_t m_round = 0;
};

enum class until { close, moment };

// The inotify instances of the process's waits, a fixed few, each used by one wait at a time and
// kept between waits: closing one that has watched a file waits for the kernel to retire the
// watch (milliseconds, even when idle), which a waiter would otherwise pay at each wait. The host
// may close the number and give it to an instance of its own (closefrom, another thread), which
// looks the same from outside; so each instance carries a mark of its own, a watch on this
// process's /proc folder with a mask no one asks for, and is used again only while its fdinfo
// lists that watch: another's is left alone. A child after fork makes its own (the ones it
// inherited are shared with its parent, and may have been in use by a thread it does not have).
class watcher {
public:
    static constexpr int count = 4;

    // A free one of the few, taken until given back; null where all are in use.
    static watcher* take()
    {
        const pid_t self = ::getpid();
        for (watcher& w : s_all) {
            pid_t user = w.m_user.load(std::memory_order_relaxed);
            // Taken in this process, or free; one taken in the parent before a fork is free here.
            if (user == self) continue;
            if (w.m_user.compare_exchange_strong(user, self, std::memory_order_acquire)) return &w;
        }
        return nullptr;
    }
    void give_back() { m_user.store(0, std::memory_order_release); }

    // The instance, with no event left of an earlier wait, or -1 (the user's limits, no /proc).
    int get()
    {
        if (m_fd >= 0 && m_pid != ::getpid()) {
            // Inherited: its parent's too. Closed here only where it is still that instance.
            if (marked(m_fd, m_anchor)) ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0 && !marked(m_fd, m_anchor)) m_fd = -1;
        if (m_fd < 0) make();
        if (m_fd >= 0) drain(m_fd);
        return m_fd;
    }

    // Reads what events there are, never more: a read never waits. Events that keep coming (a
    // file read over and over) are left once it has read as many as there were.
    static void drain(int in)
    {
        alignas(inotify_event) char events[4096];
        int ready = 0;
        if (::ioctl(in, FIONREAD, &ready) != 0) return;
        for (std::size_t left = static_cast<std::size_t>(std::max(ready, 0)); left > 0;) {
            const ssize_t n = ::read(in, events, std::min(sizeof events, left));
            if (n <= 0) return;
            left -= std::min(left, static_cast<std::size_t>(n));
        }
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

    static watcher s_all[count];

    std::atomic<pid_t> m_user{0};
    int m_fd = -1;
    pid_t m_pid = 0;
    ino_t m_anchor = 0;
};

constinit watcher watcher::s_all[watcher::count];

// The waits between asks of one lock_file, up to its deadline; the watch is made at the first.
class waits {
public:
    waits(int fd, steady_clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}
    ~waits()
    {
        if (!m_watcher) return;
        if (m_wd >= 0) ::inotify_rm_watch(m_watch, m_wd);
        if (m_watch >= 0) watcher::drain(m_watch);
        m_watcher->give_back();
    }
    waits(const waits&) = delete;
    waits& operator=(const waits&) = delete;

    // Whether any ask failed.
    bool waited() const { return m_tried; }
    // How many rounds the waits have seen since the first ask that failed: a close waited for, or
    // a wait at the steady pace (or unwatched, a sleep of the busy pace) that ended by its time.
    std::size_t rounds() const { return m_rounds; }
    // Waits before the next ask for a close of those Closes (a_saves_close, any_close), or as
    // What says; false once the deadline has passed. Drawn: after a close, the first ask comes at a
    // random moment of a short while, where several waiters want what only one can have.
    bool next(until what, std::uint32_t closes, asks after = asks::all)
    {
        const auto now = steady_clock::now();
        if (now >= m_deadline) return false;
        if (!m_tried) {
            m_tried = true;
            watch(closes);
            // Asked once more now that a close would be seen: one that came before is not missed.
            if (m_watch >= 0) return true;
        } else if (m_watch >= 0 && closes != m_closes) {
            // Asked once more now that the closes it waits for are seen: those that came before are
            // not missed.
            if (rewatch(closes)) return true;
        }
        microseconds wait;
        bool round = false;
        const auto [sequence, count] = after == asks::all     ? std::pair{after_close, std::size(after_close)}
                                       : after == asks::few   ? std::pair{after_a_read, std::size(after_a_read)}
                                       : after == asks::drawn ? std::pair{after_the_draw, std::size(after_the_draw)}
                                                              : std::pair{after_close, std::size_t{0}};
        if (m_closed < count) {
            wait = sequence[m_closed++];
        } else if (what == until::moment && m_moments < std::size(moment_sleeps)) {
            wait = moment_sleeps[m_moments++];
        } else {
            if (what == until::close) m_moments = 0;
            wait = m_watch >= 0 ? steady_pace : busy_sleeps[std::min(m_sleeps++, std::size(busy_sleeps) - 1)];
            round = true;
        }
        const auto left = std::chrono::duration_cast<microseconds>(m_deadline - now) + microseconds(1);
        if (left < wait) wait = left;
        if (wait.count() == 0) return true;
        if (m_watch < 0) {
            std::this_thread::sleep_for(wait);
            m_rounds += round;
            return true;
        }
        const auto until_time = now + wait;
        for (;;) {
            const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(until_time - steady_clock::now());
            pollfd ready{m_watch, POLLIN, 0};
            const timespec span{static_cast<time_t>(std::max<long long>(rest.count(), 0) / 1000000000),
                                static_cast<long>(std::max<long long>(rest.count(), 0) % 1000000000)};
            if (rest.count() <= 0 || ::ppoll(&ready, 1, &span, nullptr) <= 0) {
                m_rounds += round;
                return true;
            }
            if (closed()) {
                ++m_rounds;
                m_closed = 0;
                m_moments = 0;
                // The kernel tells every watcher of a close in the same order each time, and the
                // first to ask then would ask before the locks are dropped: where several want
                // what only one can have, each asks at a moment drawn for it, so that they take
                // turns by chance alike rather than by that order.
                if (after == asks::drawn)
                    std::this_thread::sleep_for(microseconds(draw() % static_cast<std::uint64_t>(draw_span.count())));
                return true;
            }
        }
    }

private:
    static std::uint64_t draw()
    {
        thread_local std::uint64_t state = 0;
        if (state == 0)
            state = (static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(::gettid()) ^
                     static_cast<std::uint64_t>(steady_clock::now().time_since_epoch().count())) |
                    1;
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }

    // Watches for the closes Closes of the open file: the file itself where this user may read it,
    // else its folder for closes of the name it was opened by. Nothing where no instance is free
    // or neither may be watched.
    void watch(std::uint32_t closes)
    {
        m_watcher = watcher::take();
        if (!m_watcher) return;
        m_watch = m_watcher->get();
        if (m_watch < 0) return;
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        m_closes = closes;
        m_wd = ::inotify_add_watch(m_watch, self.c_str(), closes);
        if (m_wd < 0 && errno == EACCES) {
            char name[4096];
            const ssize_t n = ::readlink(self.c_str(), name, sizeof name - 1);
            const std::string_view path(name, n > 0 ? static_cast<std::size_t>(n) : 0);
            const std::size_t slash = path.rfind('/');
            if (n > 0 && static_cast<std::size_t>(n) < sizeof name - 1 && path.front() == '/' &&
                slash != std::string_view::npos && !path.ends_with(" (deleted)")) {
                m_folder = std::string(path.substr(0, std::max<std::size_t>(slash, 1)));
                m_name = std::string(path.substr(slash + 1));
                m_wd = ::inotify_add_watch(m_watch, m_folder.c_str(), closes | IN_ONLYDIR);
            }
        }
        if (m_wd < 0) m_watch = -1;
    }
    // The same watch, told of the closes Closes instead; false where it cannot be.
    bool rewatch(std::uint32_t closes)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        const char* what = m_folder.empty() ? self.c_str() : m_folder.c_str();
        if (::inotify_add_watch(m_watch, what, closes | (m_folder.empty() ? 0 : IN_ONLYDIR)) != m_wd) return false;
        m_closes = closes;
        return true;
    }
    // Whether the events there are tell of a close waited for.
    bool closed()
    {
        alignas(inotify_event) char events[4096];
        bool seen = false;
        // One read: events that come meanwhile wake the next wait.
        const ssize_t n = ::read(m_watch, events, sizeof events);
        for (ssize_t at = 0; n > 0 && at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            const char* name = events + at + sizeof event;
            if (event.wd == m_wd && (event.mask & m_closes) != 0 &&
                (m_folder.empty() || (event.len > 0 && m_name == std::string_view(name, ::strnlen(name, event.len)))))
                seen = true;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
        return seen;
    }

    int m_fd;
    steady_clock::time_point m_deadline;
    watcher* m_watcher = nullptr;
    int m_watch = -1, m_wd = -1;
    std::uint32_t m_closes = 0;
    // Where the file is watched through its folder: the folder and the file's name in it.
    std::string m_folder, m_name;
    bool m_tried = false;
    std::size_t m_closed = most_asks, m_moments = 0, m_sleeps = 0, m_rounds = 0;
};

// Why a lock_file gives up: the filesystem takes no locks, or the deadline passed.
enum class given_up { no, unsupported, in_use };

given_up lock_shared(int fd, waits& wait)
{
    bool registered = false;
    for (;;) {
        lock_result got = lock_result::held;
        until what = until::close;
        // A save that holds PENDING waits for the reads that are in to end: this one waits for it.
        // Looked at, not taken, so that reads one after another never keep the save from taking it;
        // and looked at again once in, for a save that took it meanwhile.
        if (!held_by_another(fd, pending_byte, 1, true)) {
            got = set_range(fd, F_RDLCK, 0, whole_length);
            if (got == lock_result::taken) {
                if (!held_by_another(fd, pending_byte, 1, true)) {
                    if (registered) unlock_range(fd, readers_waiting, 1);
                    return given_up::no;
                }
                unlock_range(fd, 0, whole_length);
                got = lock_result::held;
            }
        }
        if (got == lock_result::unsupported) return given_up::unsupported;
        if (!registered) {
            registered = set_range(fd, F_RDLCK, readers_waiting, 1) == lock_result::taken;
            // A fresh save holds it for the moment it takes the file.
            if (!registered) what = until::moment;
        }
        // Only a save keeps a read out, and it lets go when it closes the file.
        if (!wait.next(what, a_saves_close)) return given_up::in_use;
    }
}

given_up lock_exclusive(int fd, waits& wait)
{
    bool reserved = false, pending = false, fresh = true;
    queued queue(fd);
    // The round in which this save went behind saves that were waiting (none: it did not).
    std::size_t behind = std::numeric_limits<std::size_t>::max();
    // At once, where no one holds or waits for the file: RESERVED, PENDING and every waiting byte
    // in one ask, all but RESERVED dropped once it has the file.
    lock_result got = set_range(fd, F_WRLCK, savers_waiting, readers_waiting - savers_waiting + 1);
    if (got == lock_result::taken) {
        got = set_range(fd, F_WRLCK, 0, whole_length);
        if (got == lock_result::taken) {
            unlock_range(fd, savers_waiting, savers_slots);
            unlock_range(fd, pending_byte, 2);
            return given_up::no;
        }
        // Reads are in: they end while this waits, and others may queue behind it.
        unlock_range(fd, savers_waiting, savers_slots);
        unlock_range(fd, readers_waiting, 1);
        reserved = pending = true;
        fresh = false;
    }
    for (;;) {
        if (got == lock_result::unsupported) return given_up::unsupported;
        until what = until::close;
        bool deferred = false;
        if (!reserved) {
            if (fresh) {
                fresh = false;
                if (held_by_another(fd, savers_waiting, savers_slots)) {
                    // Saves that were waiting go first: this one waits behind them for a round.
                    queue.join(wait.rounds());
                    behind = wait.rounds();
                }
            }
            deferred = (behind == wait.rounds() && held_by_another(fd, savers_waiting, savers_slots)) ||
                       queue.others_first();
            if (deferred) {
                got = lock_result::held;
            } else if ((got = set_range(fd, F_WRLCK, reserved_byte, 1)) == lock_result::taken) {
                reserved = true;
                queue.leave();
            } else if (!queue.in() && got == lock_result::held) {
                queue.join(wait.rounds());
            }
            if (!reserved) queue.lost(wait.rounds());
        }
        if (reserved && !pending) {
            if (held_by_another(fd, readers_waiting)) {
                // Reads that were waiting go first.
                what = until::moment;
            } else if ((got = set_range(fd, F_WRLCK, pending_byte, 1)) == lock_result::taken) {
                pending = true;
            } else {
                // Another program's lock, or a fresh save's for the moment it takes the file.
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
        // Waiting for RESERVED: for the save that holds it to close the file; holding PENDING: for
        // the reads that are in to end; between them, for the reads that waited to be in, which
        // takes no close.
        // Where another has waited as long, which of them asks first after the close is drawn.
        if (!wait.next(what, pending ? any_close : a_saves_close,
                       !reserved ? (deferred                        ? asks::none
                                    : !queue.in() || queue.tied() ? asks::drawn
                                                                  : asks::all)
                       : pending ? asks::few
                                 : asks::all))
            return given_up::in_use;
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

void downgrade_file(int fd)
{
    // One lock of the open file over the same range changes kind at once; RESERVED goes after.
    set_range(fd, F_RDLCK, 0, whole_length);
    unlock_range(fd, reserved_byte, 1);
}

}  // namespace runtime::file_layer
