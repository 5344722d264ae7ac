#include "runtime/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <linux/fs.h>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace runtime {
namespace {

std::string open_error(const std::filesystem::path& file, int err)
{
    std::string reason = err == ENOENT ? "The system cannot find the file specified"
                                       : std::strerror(err);
    return "Cannot open file \"" + file.string() + "\". " + reason;
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes, bool append)
{
    std::ofstream f(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!f)
        throw std::runtime_error(open_error(file, errno));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f)
        throw std::runtime_error("Cannot write file \"" + file.string() + "\". " +
                                 std::strerror(errno));
}

[[noreturn]] void write_error(const std::filesystem::path& file, int err)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". " + std::strerror(err));
}

std::runtime_error not_regular(const std::filesystem::path& file)
{
    return std::runtime_error("O arquivo \"" + file.string() + "\" não é um arquivo regular e foi recusado");
}

struct fd_closer {
    int fd;
    ~fd_closer() { ::close(fd); }
};

// The temporaries of a name are "." Stem "." n ".tmp" beside it. A name too long to take those
// 27 bytes more within the folder's longest gets a stem of its hash instead.
std::string temporary_stem(const std::filesystem::path& folder, const std::string& name)
{
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    if (name.size() + 27 <= static_cast<std::size_t>(longest)) return name;
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Path still names the file open as Fd (no other save removed it, or gave the name to its own).
bool names_open_file(const std::filesystem::path& path, int fd)
{
    struct stat named{}, open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

enum class lock_result { taken, held, unsupported };

// A write lock on the whole of Fd's file, owned by that open file rather than by the process:
// another descriptor of the process closing does not drop it, and it means the same from every
// PID namespace and, through NFS, from every machine.
lock_result lock_whole(int fd)
{
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return lock_result::taken;
    return errno == EAGAIN || errno == EACCES ? lock_result::held : lock_result::unsupported;
}

// Removes the temporary Path if no save holds it: its writer died (in whatever process,
// container or machine) between making it and renaming it. True when the name is free now.
// One this user may not open for writing stays.
bool remove_if_left_over(const std::filesystem::path& path)
{
    struct stat named{};
    if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT;
    if (!S_ISREG(named.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    const fd_closer closing{fd};
    // Locked, it is this save's alone: neither its writer nor another save removing it holds it.
    if (lock_whole(fd) != lock_result::taken || !names_open_file(path, fd)) return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// A temporary that cannot be made beside File: a folder that cannot be written is named.
std::string beside_error(const std::filesystem::path& file, const std::filesystem::path& folder, int err)
{
    if (err != EACCES && err != EPERM && err != EROFS) return open_error(file, err);
    std::error_code ec;
    const std::filesystem::path named = folder.empty() ? std::filesystem::current_path(ec) : folder;
    return "Cannot open file \"" + file.string() + "\". The folder \"" + named.string() +
           "\" cannot be written: " + std::strerror(err);
}

// What a save may not be given beside its target, for want of rights or room: a save writing into
// the file itself then keeps its copy elsewhere, or is refused.
bool no_room_beside(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENOSPC || err == EDQUOT || err == ENAMETOOLONG;
}

// A hidden file of replace_file beside Target (".x.n.tmp"): the new file renamed over it, or the
// copy of the new bytes of a save writing into the file itself, renamed to its own name once
// whole. The first of its names (n from 0) that is free, or that no one holds, so that a save
// looks at as many names as there are saves of that name running, however many other files the
// folder holds. The save holds a lock on it until it is done with it; those it finds left over
// it removes. Removed again unless it was renamed. Errors name File; where Tolerant, one the
// folder cannot hold (no rights, a read-only or full disk) is not made, valid() saying so.
class temporary_beside {
public:
    temporary_beside(const std::filesystem::path& file, const std::filesystem::path& target, mode_t mode,
                     bool tolerant = false)
    {
        const std::filesystem::path folder = target.parent_path();
        const std::string stem = temporary_stem(folder, target.filename().string());
        m_slot = [folder, stem](unsigned n) {
            const std::string name = "." + stem + "." + std::to_string(n) + ".tmp";
            return folder.empty() ? std::filesystem::path(name) : folder / name;
        };
        unsigned n = 0;
        for (int attempt = 0;; ++attempt) {
            if (attempt == 1000) throw std::runtime_error(open_error(file, EEXIST));
            m_path = m_slot(n);
            // Readable too: a copy is cloned from.
            m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd < 0) {
                const int err = errno;
                if (tolerant && no_room_beside(err)) {
                    m_error = err;
                    return;
                }
                if (err != EEXIST) throw std::runtime_error(beside_error(file, folder, err));
                if (!remove_if_left_over(m_path)) ++n;
                continue;
            }
            // Where the filesystem takes no locks no save can tell a held temporary, and none
            // removes one.
            const lock_result lock = lock_whole(m_fd);
            if (lock == lock_result::unsupported || (lock == lock_result::taken && names_open_file(m_path, m_fd)))
                break;
            // Taken for left over by another save in the moment between making and locking it:
            // that save removes it, or has removed it and freed the name.
            ::close(m_fd);
            m_fd = -1;
            if (lock == lock_result::held) ++n;
        }
        remove_left_over(n + 1);
    }
    ~temporary_beside()
    {
        // Removed while still locked: once unlocked, the name may be another save's.
        if (m_fd >= 0 && !m_renamed) ::unlink(m_path.c_str());
        if (m_fd >= 0) ::close(m_fd);
    }
    temporary_beside(const temporary_beside&) = delete;
    temporary_beside& operator=(const temporary_beside&) = delete;

    bool valid() const { return m_fd >= 0; }
    // Why a tolerant one was not made.
    int error() const { return m_error; }
    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }
    // Closes the file, its lock kept by another descriptor until the rename; false (errno set)
    // when the close reports a failed write.
    bool close()
    {
        const int kept = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (kept < 0) return false;
        const bool closed = ::close(m_fd) == 0;
        m_fd = kept;
        return closed;
    }
    void renamed() { m_renamed = true; }
    // Removed at once.
    void drop()
    {
        if (m_fd < 0) return;
        ::unlink(m_path.c_str());
        ::close(m_fd);
        m_fd = -1;
    }
    // The names left over by saves that died, from the N-th on: a save that died may have had
    // others of the name below it, which have ended since. Saves at once take the first names,
    // so a run of free ones ends it.
    void remove_left_over(unsigned n) const
    {
        for (unsigned k = n, free = 0; free < 16 && k <= n + 1000; ++k) {
            struct stat st{};
            if (::lstat(m_slot(k).c_str(), &st) != 0) {
                ++free;
                continue;
            }
            free = 0;
            if (m_slot(k) != m_path || m_fd < 0) remove_if_left_over(m_slot(k));
        }
    }

private:
    std::function<std::filesystem::path(unsigned)> m_slot;
    std::filesystem::path m_path;
    int m_fd = -1, m_error = 0;
    bool m_renamed = false;
};

// What Get (an extended attribute call given a buffer and its size) gives, sized as it asks;
// nullopt, errno set, when it fails.
template <class Get>
std::optional<std::string> sized(Get get)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size <= 0) return size == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
        std::string out(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return out;
        }
        if (errno != ERANGE) return std::nullopt;  // grown meanwhile: asked again
    }
}

// The names of a list of extended attributes as the system gives it; none where the filesystem
// keeps none. Errors name File.
template <class List>
std::vector<std::string> attribute_names(const std::filesystem::path& file, List list)
{
    const std::optional<std::string> names = sized(list);
    if (!names && errno == ENOTSUP) return {};
    if (!names) write_error(file, errno);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names->size();) {
        const std::size_t end = std::min(names->find('\0', i), names->size());
        if (end > i) out.push_back(names->substr(i, end - i));
        i = end + 1;
    }
    return out;
}

[[noreturn]] void attribute_error(const std::filesystem::path& file, const std::string& name, int err)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". The attribute " + name +
                             " cannot be kept: " + std::strerror(err));
}

// Gives the new file Fd the extended attributes of the earlier file Earlier, its ACL
// (system.posix_acl_access) among them, and takes from it those it got from the folder that the
// earlier file lacks (a default ACL's); one that cannot be carried over refuses the save, naming
// it. Labels the system gives every new file (security.*, SELinux's) stay where the earlier file
// has none; those the kernel computes from a file's own bytes (IMA, EVM) are never copied. The
// user sees, and so carries, only the attributes the system shows the user (the trusted ones
// only root).
void carry_attributes(const std::filesystem::path& file, const std::filesystem::path& earlier, int fd)
{
    const std::vector<std::string> kept = attribute_names(
        file, [&](char* b, std::size_t n) { return ::llistxattr(earlier.c_str(), b, n); });
    for (const std::string& name : kept) {
        if (name == "security.ima" || name == "security.evm") continue;
        const std::optional<std::string> value =
            sized([&](char* b, std::size_t n) { return ::lgetxattr(earlier.c_str(), name.c_str(), b, n); });
        if (!value && errno == ENODATA) continue;  // removed meanwhile
        if (!value) attribute_error(file, name, errno);
        // One the new file has already (a label the system gave it) is not set again.
        if (sized([&](char* b, std::size_t n) { return ::fgetxattr(fd, name.c_str(), b, n); }) == value) continue;
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) attribute_error(file, name, errno);
    }
    for (const std::string& name :
         attribute_names(file, [&](char* b, std::size_t n) { return ::flistxattr(fd, b, n); })) {
        if (name.starts_with("security.") || std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
        if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) attribute_error(file, name, errno);
    }
}

// A regular file opened for reading, or -1 (errno set); what is not a regular file is refused at
// once. The name is looked at through a descriptor that opens nothing (opening a pipe without a
// writer waits, opening a device may act on it), and the very file it names is then opened,
// waiting as any open does for a lease (a file server's, a sync agent's) to be given back.
int open_regular(const std::filesystem::path& file)
{
    for (;;) {
        const int path = ::open(file.c_str(), O_PATH | O_CLOEXEC);
        if (path < 0) return -1;
        const fd_closer closing{path};
        struct stat st{};
        if (::fstat(path, &st) != 0) return -1;
        if (!S_ISREG(st.st_mode)) throw not_regular(file);
        const std::string again = "/proc/self/fd/" + std::to_string(path);
        int fd;
        do fd = ::open(again.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != ENOENT) return fd;
        // Without /proc, the name once more, without waiting: a pipe that took the name since
        // would wait for a writer for good. Only the very file looked at is read; a lease makes
        // the open fail at once and is waited for by opening again.
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            ::usleep(10000);
            continue;
        }
        if (fd < 0) return -1;
        struct stat opened{};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        // Another file has the name now: looked at again.
        ::close(fd);
    }
}

// One lock on the file itself for every read and save, as SQLite takes it on its database file: a
// read holds it shared while it reads, a save exclusive from what it reads to its last sync. A byte
// far past any file's end stands for a save that waits: a save takes it first and reads that
// start later wait behind it, so that reads one after another never keep a save out; a read
// holds it only while it takes its own lock. Other programs' POSIX locks on the file (an office
// suite's on the documents it has open, lockf's) conflict with both.
constexpr off_t pending_byte = std::numeric_limits<off_t>::max() - 1;
// How long a read or save waits for the file, as SQLite's busy timeout: then it is refused.
constexpr std::chrono::milliseconds busy_timeout{5000};

enum class lock_kind { shared, exclusive };

extern "C" void lock_wait_cut(int) {}

// The signal that cuts a wait for a lock short: a timer sends it to the waiting thread.
int lock_wait_signal()
{
    static const int signo = [] {
        struct sigaction cut{};
        cut.sa_handler = lock_wait_cut;
        sigemptyset(&cut.sa_mask);
        cut.sa_flags = 0;  // no restart: the wait ends with EINTR
        ::sigaction(SIGRTMAX - 1, &cut, nullptr);
        return SIGRTMAX - 1;
    }();
    return signo;
}

// Lock Type over Len bytes of Fd from Start (0: to the end), waited for until Deadline. The kernel
// queues the waiters and gives the lock to one of them as soon as it is free, so that saves one
// after another never keep a read out, nor reads a save; a timer cuts the wait short now and then
// to look at the deadline (also when one of its signals came just before the wait began).
lock_result lock_range(int fd, short type, off_t start, off_t len, std::chrono::steady_clock::time_point deadline)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = len;
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return lock_result::taken;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return lock_result::unsupported;
    const int signo = lock_wait_signal();
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = signo;
    ev._sigev_un._tid = ::gettid();
    timer_t timer{};
    const bool timed = ::timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
    sigset_t only{}, before{};
    sigemptyset(&only);
    sigaddset(&only, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    itimerspec every{};
    every.it_value.tv_nsec = every.it_interval.tv_nsec = 50'000'000;
    if (timed) ::timer_settime(timer, 0, &every, nullptr);
    lock_result got = lock_result::held;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::fcntl(fd, timed ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) {
            got = lock_result::taken;
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) {
            got = lock_result::unsupported;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no timer: asked again
    }
    if (timed) ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return got;
}

void unlock_range(int fd, off_t start, off_t len)
{
    struct flock range{};
    range.l_type = F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = len;
    ::fcntl(fd, F_OFD_SETLK, &range);
}

// The lock Kind on the whole file open as Fd; false where the filesystem takes no locks. Held by
// another past the wait, the read or save is refused naming File as in use.
bool lock_file(int fd, lock_kind kind, const std::filesystem::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + busy_timeout;
    const short type = kind == lock_kind::shared ? F_RDLCK : F_WRLCK;
    lock_result got = lock_range(fd, type, pending_byte, 1, deadline);
    if (got == lock_result::taken) got = lock_range(fd, type, 0, 0, deadline);
    if (got != lock_result::taken) unlock_range(fd, 0, 0);
    if (got == lock_result::unsupported) return false;
    if (got == lock_result::held)
        throw file_in_use("Cannot open file \"" + file.string() +
                          "\". The process cannot access the file because it is being used by another process");
    if (kind == lock_kind::shared) unlock_range(fd, pending_byte, 1);
    return true;
}

void sync_folder(const std::filesystem::path& target)
{
    // A folder that cannot be synced (some network shares) still holds the file under its name.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Writes Bytes at At of Fd; gives 0, or the error of the write that failed.
int write_at(int fd, std::string_view bytes, off_t at)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The bytes of the file open as Fd, read on to its end from where it stands, at most Limit
// (Too_big gives the error past it, of which no more than one byte is read); Size is what the
// file is expected to hold. What is not a regular file (a pipe) or grows while read is read on
// to its end.
std::string read_to_end(const std::filesystem::path& file, int fd, std::size_t size, std::size_t limit,
                        const std::function<std::runtime_error()>& too_big)
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    char more[4096];
    for (;;) {
        // Past the expected size, a small read tells the end from more bytes; never more than
        // one byte past the limit.
        const bool full = done == bytes.size();
        const std::size_t left = limit - std::min(limit, done);
        const std::size_t ask = left < sizeof more ? left + 1 : sizeof more;
        const ssize_t n = full ? ::read(fd, more, ask) : ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("Cannot read file \"" + file.string() + "\". " + std::strerror(errno));
        if (n == 0) break;
        if (full) bytes.append(more, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
        if (done > limit) throw too_big();
    }
    bytes.resize(done);
    return bytes;
}

// The bytes of the file open as Fd, not read before.
std::string read_open(const std::filesystem::path& file, int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0) throw std::runtime_error("Cannot read file \"" + file.string() + "\". " + std::strerror(errno));
    return read_to_end(file, fd, static_cast<std::size_t>(st.st_size), std::numeric_limits<std::size_t>::max(),
                       [] { return std::runtime_error(""); });
}

// The copy of a save that writes into the file itself holds the new bytes, whole and synced. It is
// written under a hidden name and takes its own only once whole: "x.gravando" beside the file or,
// where the saver may not make files there, a name of the file's path and inode in the saver's own
// folder. While one exists that no running save holds, the file may be cut (as SQLite's hot
// journal says of its database): its owner's next read or save finishes the save from it, anyone
// else's is refused naming it.
std::filesystem::path copy_beside(const std::filesystem::path& target)
{
    const std::filesystem::path folder = target.parent_path();
    const std::string name = temporary_stem(folder, target.filename().string()) + ".gravando";
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

// The saver's own folder for copies, where the XDG base directories keep a user's state.
std::optional<std::filesystem::path> own_copies_folder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return std::filesystem::path(state) / "varnel" / "gravando";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h == '/') home = h;
    if (home.empty()) {
        passwd pw{}, *found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return std::filesystem::path(home) / ".local" / "state" / "varnel" / "gravando";
}

// The name in Folder of the copy of Target, the file St: its whole path, "/" as "%", and its inode,
// so that a copy is never taken for that of another file that has the name since.
std::filesystem::path own_copy(const std::filesystem::path& folder, const std::filesystem::path& target,
                               const struct stat& st)
{
    std::error_code ec;
    const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
    std::filesystem::path where = std::filesystem::weakly_canonical(std::filesystem::absolute(parent, ec), ec);
    std::string name = (where / target.filename()).string();
    std::replace(name.begin(), name.end(), '/', '%');
    name += "@" + std::to_string(st.st_ino);
    return folder / (temporary_stem(folder, name) + ".gravando");
}

struct interrupted {
    std::filesystem::path copy;
    uid_t owner;
};

// Whether a running save holds Copy (asked where the filesystem takes no locks on the file).
bool held_by_a_save(const std::filesystem::path& copy)
{
    const int fd = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const fd_closer closing{fd};
    struct flock whole{};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
}

// The copy of a save of Target (the file St) that died: the file may be cut. Where the file is
// Locked, no save of it runs. A copy is one only when it is a regular file of one name whose user
// could have saved the file: one planted by someone who may not write the file changes nothing.
std::optional<interrupted> find_interrupted(const std::filesystem::path& target, const struct stat& st, bool locked)
{
    const auto copy_at = [&](const std::filesystem::path& copy) -> std::optional<interrupted> {
        struct stat c{};
        if (::lstat(copy.c_str(), &c) != 0 || !S_ISREG(c.st_mode) || c.st_nlink != 1) return std::nullopt;
        // Where the group's bits (an ACL's mask) and the others' give no write, only the owner
        // (and root) may write the file.
        if (c.st_uid != 0 && c.st_uid != st.st_uid && (st.st_mode & 0022) == 0) return std::nullopt;
        if (!locked && held_by_a_save(copy)) return std::nullopt;
        return interrupted{copy, c.st_uid};
    };
    if (auto found = copy_at(copy_beside(target))) return found;
    const std::optional<std::filesystem::path> folder = own_copies_folder();
    struct stat f{};
    if (!folder || ::stat(folder->c_str(), &f) != 0) return std::nullopt;
    auto found = copy_at(own_copy(*folder, target, st));
    if (found && found->owner != ::geteuid()) return std::nullopt;
    return found;
}

std::string user_name(uid_t uid)
{
    passwd pw{}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

[[noreturn]] void refuse_interrupted(const std::filesystem::path& file, const interrupted& i)
{
    const std::string who = user_name(i.owner);
    throw interrupted_save("O arquivo \"" + file.string() + "\" pode estar incompleto: uma gravação do usuário " +
                           who + " foi interrompida e o conteúdo novo está inteiro em \"" + i.copy.string() +
                           "\". A próxima leitura ou gravação do arquivo pelo usuário " + who +
                           " conclui a gravação; até lá o arquivo não é lido nem gravado por outro usuário.");
}

[[noreturn]] void failed_with_copy(const std::filesystem::path& file, int err, const std::filesystem::path& copy)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". " + std::strerror(err) +
                             ". Its new contents are whole in \"" + copy.string() + "\"");
}

bool clone_unsupported(int err)
{
    return err == EOPNOTSUPP || err == ENOTTY || err == EXDEV || err == EINVAL || err == EPERM || err == ENOSYS ||
           err == EBADF || err == ETXTBSY || err == EISDIR;
}

// The whole of Copy given to the file Fd by sharing its blocks (btrfs, XFS): no more room needed,
// on a full copy-on-write disk too. False, with the file as it was, where the filesystem cannot;
// Err is set when it tried and failed.
bool cloned(int fd, int copy, off_t size, int& err)
{
    err = 0;
    if (::ioctl(fd, FICLONE, copy) != 0) {
        if (!clone_unsupported(errno)) err = errno;
        return err != 0;
    }
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) err = errno;
    return true;
}

// Finishes the save that died leaving the copy I (this user's): the file open as Fd, locked, gets
// its bytes, synced, and only then the copy goes.
void finish_from(const std::filesystem::path& file, int fd, const interrupted& i)
{
    const int copy = ::open(i.copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (copy < 0) failed_with_copy(file, errno, i.copy);
    const fd_closer closing{copy};
    struct stat st{};
    if (::fstat(copy, &st) != 0) failed_with_copy(file, errno, i.copy);
    int err = 0;
    if (!cloned(fd, copy, st.st_size, err)) {
        std::string chunk(1 << 20, '\0');
        for (off_t at = 0; !err && at < st.st_size;) {
            const ssize_t n = ::pread(copy, chunk.data(), chunk.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? errno : EIO;
                break;
            }
            err = write_at(fd, std::string_view(chunk.data(), static_cast<std::size_t>(n)), at);
            at += n;
        }
        if (!err && ::ftruncate(fd, st.st_size) != 0) err = errno;
        if (!err && ::fsync(fd) != 0) err = errno;
    }
    if (err) failed_with_copy(file, err, i.copy);
    // Left there, the copy would have the file taken for cut again and again.
    if (::unlink(i.copy.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Cannot write file \"" + file.string() + "\". It is whole again, but its copy \"" +
                                 i.copy.string() + "\" cannot be removed: " + std::strerror(errno));
    sync_folder(i.copy);
}

// Opens the regular file Target for writing into it (and for reading, where the user may), or
// gives -1 when the name no longer holds the file Earlier looked at; Readable tells which.
int open_in_place(const std::filesystem::path& file, const std::filesystem::path& target, const struct stat& earlier,
                  bool& readable)
{
    for (;;) {
        readable = true;
        // Without waiting: a pipe that took the name since would wait for a reader for good.
        int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            readable = false;
            fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        // A lease (a file server's, a sync agent's) is waited for, as any open waits for it.
        if (fd < 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            ::usleep(10000);
            continue;
        }
        if (fd < 0 && (errno == ELOOP || errno == ENXIO || errno == ENOENT)) return -1;
        if (fd < 0) throw std::runtime_error(open_error(file, errno));
        struct stat opened{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == earlier.st_dev &&
            opened.st_ino == earlier.st_ino)
            return fd;
        ::close(fd);
        return -1;
    }
}

// The name File leads to: through each symbolic link in turn to the file the last one names,
// whether that exists or not.
std::filesystem::path followed(const std::filesystem::path& file)
{
    std::filesystem::path target = file;
    struct stat st{};
    for (int links = 0; ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++links) {
        if (links == 40) throw std::runtime_error(open_error(file, ELOOP));
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(target, ec);
        if (ec) throw std::runtime_error(open_error(file, ec.value()));
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    return target;
}

// The file Target, this user's copy of an interrupted save beside it or in the user's folder,
// has that save finished; false when the name no longer holds the file looked at.
bool finish_interrupted(const std::filesystem::path& file, const std::filesystem::path& target,
                        const interrupted& found)
{
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bool readable = false;
    int fd = -1;
    try {
        fd = open_in_place(file, target, st, readable);
    } catch (const std::exception&) {
        refuse_interrupted(file, found);  // no longer the user's to write
    }
    if (fd < 0) return false;
    const fd_closer closing{fd};
    const bool locked = lock_file(fd, lock_kind::exclusive, file);
    if (!names_open_file(target, fd)) return false;
    struct stat now{};
    if (::fstat(fd, &now) != 0) write_error(file, errno);
    if (const std::optional<interrupted> i = find_interrupted(target, now, locked)) {
        if (i->owner != ::geteuid()) refuse_interrupted(file, *i);
        finish_from(file, fd, *i);
    }
    return true;
}

// A file's bytes, at most Limit of them, read under the file's shared lock. Regular_only refuses
// at once what is not a regular file.
std::string read_bytes(const std::filesystem::path& file, bool regular_only, std::size_t limit)
{
    for (int tries = 0;; ++tries) {
        const int fd = regular_only ? open_regular(file) : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error(open_error(file, errno));
        const fd_closer closing{fd};
        const auto too_big = [&] {
            return std::runtime_error("O arquivo \"" + file.string() + "\" passa de " + std::to_string(limit) +
                                      " bytes e foi recusado");
        };
        struct stat st{};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular_only && !regular) throw not_regular(file);
        if (regular) {
            const bool locked = lock_file(fd, lock_kind::shared, file);
            // A save renamed its file over the name while this read waited: that one is read.
            struct stat named{};
            if (tries < 100 && (::stat(file.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
                                named.st_ino != st.st_ino))
                continue;
            const std::filesystem::path target = followed(file);
            if (const std::optional<interrupted> i = find_interrupted(target, st, locked)) {
                if (i->owner != ::geteuid() || tries >= 100) refuse_interrupted(file, *i);
                unlock_range(fd, 0, 0);
                finish_interrupted(file, target, *i);
                continue;
            }
            if (::fstat(fd, &st) != 0)
                throw std::runtime_error("Cannot read file \"" + file.string() + "\". " + std::strerror(errno));
        }
        // Read in one piece into a buffer of the file's size.
        if (regular && static_cast<std::uintmax_t>(st.st_size) > limit) throw too_big();
        return read_to_end(file, fd, regular ? static_cast<std::size_t>(st.st_size) : 0, limit, too_big);
    }
}

}  // namespace

std::string read_file_bytes(const std::filesystem::path& file)
{
    return read_bytes(file, false, std::numeric_limits<std::size_t>::max());
}

std::string read_regular_file(const std::filesystem::path& file, std::size_t limit)
{
    return read_bytes(file, true, limit);
}

void write_file_bytes(const std::filesystem::path& file, std::string_view bytes)
{
    write_bytes(file, bytes, false);
}

void append_file_bytes(const std::filesystem::path& file, std::string_view bytes)
{
    write_bytes(file, bytes, true);
}

namespace {

enum class renamed { done, other_owner, no_temporary, name_taken };

// Writes Bytes whole into a new file beside Target, created with Mode (less the umask) and then
// given Earlier's owner and group, Earlier's extended attributes and Keep's bits where they are
// set, all before the first byte; renames it over Target and syncs the folder; errors name File.
// Nothing but the complete file ever has Target's name. Other_owner, with nothing written, when
// the new file cannot be given Earlier's owner and group (a user not in the file's group, a root
// whom the share squashes): a rename would change who may read or write it. No_temporary where
// Tolerant and the folder cannot hold it. Name_taken where Only_new and another save made the
// name meanwhile.
renamed write_beside_and_rename(const std::filesystem::path& file, const std::filesystem::path& target,
                                std::string_view bytes, mode_t mode, std::optional<mode_t> keep,
                                const struct stat* earlier = nullptr, bool tolerant = false, bool only_new = false)
{
    temporary_beside tmp(file, target, mode, tolerant);
    if (!tmp.valid()) return renamed::no_temporary;
    // Before the bits: a change of owner clears the set-id ones.
    if (earlier) {
        [[maybe_unused]] const int given =
            ::fchown(tmp.fd(), ::geteuid() == 0 ? earlier->st_uid : static_cast<uid_t>(-1), earlier->st_gid);
        struct stat now{};
        if (::fstat(tmp.fd(), &now) != 0) write_error(file, errno);
        if (now.st_uid != earlier->st_uid || now.st_gid != earlier->st_gid) return renamed::other_owner;
        // Before the bits too: an ACL sets the bits from its entries (and may clear set-group-ID),
        // while the bits set after it change only its mask, which the earlier bits show already.
        carry_attributes(file, target, tmp.fd());
    }
    if (keep && ::fchmod(tmp.fd(), *keep) != 0)
        write_error(file, errno);
    if (const int err = write_at(tmp.fd(), bytes, 0)) write_error(file, err);
    if (::fsync(tmp.fd()) != 0 || !tmp.close())
        write_error(file, errno);
    // rename replaces whatever has the name, a link included, without following it; a new file
    // leaves one that another save made meanwhile to be saved over as an earlier file.
    int moved = only_new ? ::renameat2(AT_FDCWD, tmp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) : -1;
    if (only_new && moved != 0 && errno == EEXIST) return renamed::name_taken;
    if (moved != 0 && (!only_new || errno == EINVAL || errno == ENOSYS))
        moved = ::rename(tmp.path().c_str(), target.c_str());
    if (moved != 0)
        write_error(file, errno);
    tmp.renamed();
    sync_folder(target);
    return renamed::done;
}

// The groups this process is in.
bool in_group(gid_t gid)
{
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), gid) != groups.begin() + std::max(got, 0);
}

// Makes Folder and those above it that are missing, for this user alone.
int make_private_folders(const std::filesystem::path& folder)
{
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (const int err = make_private_folders(folder.parent_path())) return err;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// The whole new bytes of a save writing into the file itself, synced under their own name.
struct kept_copy {
    std::unique_ptr<temporary_beside> file;
    std::filesystem::path name;
    // Gone once the file holds the bytes.
    void remove() const
    {
        if (names_open_file(name, file->fd())) ::unlink(name.c_str());
        sync_folder(name);
    }
};

// Bytes, the new contents of Target (the file St), kept whole and synced beside it or, where the
// saver may not make files there (or a copy that no save of the file made holds the name), in the
// saver's own folder. None fitting (a full disk) refuses the save, the file untouched and nothing
// left beside it.
kept_copy keep_copy(const std::filesystem::path& file, const std::filesystem::path& target, const struct stat& st,
                    std::string_view bytes)
{
    std::string refused;
    for (int place = 0; place < 2; ++place) {
        std::filesystem::path name = copy_beside(target);
        if (place == 1) {
            const std::optional<std::filesystem::path> folder = own_copies_folder();
            if (!folder) break;
            if (const int err = make_private_folders(*folder)) {
                refused += "; nor can \"" + folder->string() + "\": " + std::strerror(err);
                break;
            }
            name = own_copy(*folder, target, st);
        }
        auto copy = std::make_unique<temporary_beside>(file, name, 0600, true);
        if (!copy->valid()) {
            const int err = copy->error();
            if (err == ENOSPC || err == EDQUOT) write_error(file, err);
            const std::filesystem::path folder = name.parent_path().empty() ? "." : name.parent_path();
            refused += (refused.empty() ? beside_error(file, folder, err)
                                        : "; nor can \"" + folder.string() + "\": " + std::strerror(err));
            continue;
        }
        int err = write_at(copy->fd(), bytes, 0);
        if (!err && (::fsync(copy->fd()) != 0 || !copy->close())) err = errno;
        if (err) {
            copy->drop();
            write_error(file, err);
        }
        // Its name only once whole: a copy under it is always the whole new contents.
        int moved = ::renameat2(AT_FDCWD, copy->path().c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) moved = ::link(copy->path().c_str(), name.c_str());
        if (moved != 0) {
            err = errno;
            copy->drop();
            if (err != EEXIST) write_error(file, err);
            if (refused.empty()) refused = open_error(file, EEXIST);
            continue;
        }
        copy->renamed();
        if (struct stat hidden{}; ::lstat(copy->path().c_str(), &hidden) == 0 && hidden.st_nlink > 1)
            ::unlink(copy->path().c_str());
        sync_folder(name);
        return {std::move(copy), name};
    }
    throw std::runtime_error(refused.empty() ? open_error(file, EACCES) : refused);
}

// Writes Bytes into the file itself, open as Fd and locked, for a save that a rename would give to
// another owner or group, or that would part the file from its other hard links: being the same
// file, it keeps its owner, group, bits, ACL, attributes and links. The bytes go first, whole and
// synced, to a copy (see keep_copy); then the copy's blocks are given to the file where the
// filesystem shares blocks, or the space is reserved before the first byte of the file changes,
// so that a full disk refuses with the earlier file whole. A write that fails once the file has
// changed keeps the copy and names it; the next read or save finishes from it.
void write_in_place(const std::filesystem::path& file, const std::filesystem::path& target, int fd,
                    std::string_view bytes, const struct stat& st)
{
    const kept_copy copy = keep_copy(file, target, st, bytes);
    const off_t old_size = st.st_size, new_size = static_cast<off_t>(bytes.size());
    int err = 0;
    if (cloned(fd, copy.file->fd(), new_size, err)) {
        if (err) failed_with_copy(file, err, copy.name);
        copy.remove();
        return;
    }
    std::string_view head = bytes;
    // The whole range, not just past the earlier end: a sparse file's holes take space when
    // written too.
    int reserved = new_size > 0 ? -1 : 0;
    while (reserved != 0) {
        reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, new_size);
        if (reserved != 0 && errno != EINTR) break;
    }
    if (reserved != 0) {
        err = errno;
        if (err != EOPNOTSUPP && err != ENOSYS) {
            copy.remove();
            write_error(file, err);
        }
        // Where space cannot be reserved, the bytes past the earlier end go first, and are cut
        // off again when they do not fit.
        if (new_size > old_size) {
            if ((err = write_at(fd, bytes.substr(static_cast<std::size_t>(old_size)), old_size))) {
                if (::ftruncate(fd, old_size) != 0) failed_with_copy(file, err, copy.name);
                copy.remove();
                write_error(file, err);
            }
            head = bytes.substr(0, static_cast<std::size_t>(old_size));
        }
    }
    err = write_at(fd, head, 0);
    if (!err && new_size < old_size && ::ftruncate(fd, new_size) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (err) failed_with_copy(file, err, copy.name);
    copy.remove();
}

// Saves File with Given, or with what Change makes of the earlier bytes, under the file's
// exclusive lock from the read to the last sync.
void save(const std::filesystem::path& file, std::string_view given, const change_function* change)
{
    // Looked at again when another save renamed its file over the name meanwhile.
    for (int tries = 0; tries < 100; ++tries) {
        // Through a symbolic link the file it names is replaced (or made), not the link.
        const std::filesystem::path target = followed(file);
        struct stat st{};
        const bool existed = ::lstat(target.c_str(), &st) == 0;
        // What is not a regular file (a pipe, a device, a socket, a folder) is never replaced by
        // one: a save through a link to /dev/null would make the null device a file.
        if (existed && !S_ISREG(st.st_mode)) throw not_regular(file);
        // A file the user may not write stays as it is, as an in-place write would leave it; one
        // without any write bit is kept as sent, from root too, whom the access check lets through.
        if (existed && ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
            throw std::runtime_error(open_error(file, (st.st_mode & 0222) == 0 ? EACCES : errno));
        std::string made;
        // A new file gets what the umask (or the folder's default ACL) allows, as any other; one
        // that another save made meanwhile is saved over as an earlier file.
        if (!existed) {
            if (change) made = (*change)(nullptr);
            if (write_beside_and_rename(file, target, change ? std::string_view(made) : given, 0666, std::nullopt,
                                        nullptr, false, true) == renamed::done)
                return;
            continue;
        }
        bool readable = false;
        const int fd = open_in_place(file, target, st, readable);
        if (fd < 0) continue;
        const fd_closer closing{fd};
        const bool locked = lock_file(fd, lock_kind::exclusive, file);
        // Another save may have renamed its file over the name meanwhile.
        if (!names_open_file(target, fd)) continue;
        if (::fstat(fd, &st) != 0) write_error(file, errno);
        if (const std::optional<interrupted> i = find_interrupted(target, st, locked)) {
            if (i->owner != ::geteuid()) refuse_interrupted(file, *i);
            finish_from(file, fd, *i);
            if (::fstat(fd, &st) != 0) write_error(file, errno);
        }
        if (change) {
            const std::optional<std::string> earlier =
                readable ? std::optional<std::string>(read_open(file, fd)) : std::nullopt;
            made = (*change)(earlier ? &*earlier : nullptr);
        }
        const std::string_view bytes = change ? std::string_view(made) : given;
        // The new file of one in place is made for its user alone, and has the earlier one's
        // bits, owner, group and attributes before any byte goes into it. Where it could not have
        // them, the file has other links or the folder takes no new file, the file itself is
        // written.
        const bool own = ::geteuid() == 0 || (::geteuid() == st.st_uid && in_group(st.st_gid));
        if (st.st_nlink == 1 && own &&
            write_beside_and_rename(file, target, bytes, 0600, st.st_mode & 07777, &st, true) == renamed::done)
            return;
        write_in_place(file, target, fd, bytes, st);
        return;
    }
    throw std::runtime_error(open_error(file, EAGAIN));
}

}  // namespace

void write_private_file(const std::filesystem::path& file, std::string_view bytes)
{
    // A link gives way to the private file; a pipe, a device, a socket or a folder does not.
    struct stat st{};
    const bool existed = ::lstat(file.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw not_regular(file);
    // Not replaced while another program reads or writes it.
    const int fd = existed && S_ISREG(st.st_mode) ? ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    const fd_closer closing{fd};
    if (fd >= 0) lock_file(fd, lock_kind::exclusive, file);
    write_beside_and_rename(file, file, bytes, 0600, 0600);
}

void replace_file(const std::filesystem::path& file, std::string_view bytes)
{
    save(file, bytes, nullptr);
}

void update_file(const std::filesystem::path& file, const change_function& change)
{
    save(file, {}, &change);
}

}  // namespace runtime
