#include "runtime/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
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

// The files a save makes beside its target: the hidden new file that is renamed over it, or the
// copy of the new bytes that a save writing into the file itself leaves where a person finds it
// should the save die mid-write ("x.gravando", then "x.gravando.1"...).
enum class beside_kind { renamed, copy };

// A file of replace_file beside the target: the first of its names (n from 0) that is free, or
// that no one holds, so that a save looks at as many names as there are saves of that name
// running, however many other files the folder holds. The save holds a lock on it until it is
// done with it; those it finds left over it removes (a copy's only once the target is whole
// again: until then it may be the one whole copy of a save that died). Removed again unless it
// was renamed. Errors name File; a copy that the folder cannot hold (no rights, a read-only or
// full disk) is not made, and valid() says so.
class temporary_beside {
public:
    temporary_beside(const std::filesystem::path& file, const std::filesystem::path& target, mode_t mode,
                     beside_kind kind = beside_kind::renamed)
    {
        const std::filesystem::path folder = target.parent_path();
        const std::string stem = temporary_stem(folder, target.filename().string());
        m_slot = [folder, stem, kind](unsigned n) {
            const std::string name = kind == beside_kind::copy
                                         ? stem + ".gravando" + (n ? "." + std::to_string(n) : std::string())
                                         : "." + stem + "." + std::to_string(n) + ".tmp";
            return folder.empty() ? std::filesystem::path(name) : folder / name;
        };
        unsigned n = 0;
        for (int attempt = 0;; ++attempt) {
            if (attempt == 1000) throw std::runtime_error(open_error(file, EEXIST));
            m_path = m_slot(n);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd < 0) {
                const int err = errno;
                if (kind == beside_kind::copy && (err == EACCES || err == EPERM || err == EROFS || err == ENOSPC ||
                                                  err == EDQUOT || err == ENAMETOOLONG))
                    return;
                if (err != EEXIST) throw std::runtime_error(beside_error(file, folder, err));
                if (kind == beside_kind::copy || !remove_if_left_over(m_path)) ++n;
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
        if (kind == beside_kind::renamed) remove_left_over(n + 1);
    }
    ~temporary_beside()
    {
        // Removed while still locked: once unlocked, the name may be another save's.
        if (m_fd >= 0 && !m_renamed && !m_kept) ::unlink(m_path.c_str());
        if (m_fd >= 0) ::close(m_fd);
    }
    temporary_beside(const temporary_beside&) = delete;
    temporary_beside& operator=(const temporary_beside&) = delete;

    bool valid() const { return m_fd >= 0; }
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
    // Left where it is: a copy that holds the only whole new bytes.
    void keep() { m_kept = true; }
    // Removed at once: a copy the folder could not hold whole.
    void drop()
    {
        if (m_fd < 0) return;
        ::unlink(m_path.c_str());
        ::close(m_fd);
        m_fd = -1;
    }
    // The names of this kind left over by saves that died, from the N-th on: a save that died
    // may have had others of the name below it, which have ended since. Saves at once take the
    // first names, so a run of free ones ends it.
    void remove_left_over(unsigned n = 0) const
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
    int m_fd = -1;
    bool m_renamed = false, m_kept = false;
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

// A file's bytes, at most Limit of them. Regular_only refuses at once what is not a regular file.
std::string read_bytes(const std::filesystem::path& file, bool regular_only, std::size_t limit)
{
    const int fd = regular_only ? open_regular(file) : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(open_error(file, errno));
    const fd_closer closing{fd};
    const auto too_big = [&] {
        return std::runtime_error("O arquivo \"" + file.string() + "\" passa de " + std::to_string(limit) +
                                  " bytes e foi recusado");
    };
    // Read in one piece into a buffer of the file's size; what is not a regular file (a pipe)
    // or grows while read is read on to its end.
    std::string bytes;
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular_only && !regular) throw not_regular(file);
    if (regular && static_cast<std::uintmax_t>(st.st_size) > limit) throw too_big();
    if (regular && st.st_size > 0)
        bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    char more[4096];
    for (;;) {
        // Past the expected size, a small read tells the end from more bytes; never more than
        // one byte past the limit.
        const bool full = done == bytes.size();
        const std::size_t left = limit - std::min(limit, done);
        const std::size_t ask = left < sizeof more ? left + 1 : sizeof more;
        const ssize_t n = full ? ::read(fd, more, ask)
                               : ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw std::runtime_error("Cannot read file \"" + file.string() + "\". " + std::strerror(errno));
        if (n == 0) break;
        if (full) bytes.append(more, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
        if (done > limit) throw too_big();
    }
    bytes.resize(done);
    return bytes;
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

// Writes Bytes whole into a new file beside Target, created with Mode (less the umask) and then
// given Earlier's owner and group, Earlier's extended attributes and Keep's bits where they are
// set, all before the first byte; renames it over Target and syncs the folder; errors name File.
// Nothing but the complete file ever has Target's name. False, with nothing written, when the new
// file cannot be given Earlier's owner and group (a user not in the file's group, a root whom the
// share squashes): a rename would change who may read or write it.
bool write_beside_and_rename(const std::filesystem::path& file, const std::filesystem::path& target,
                             std::string_view bytes, mode_t mode, std::optional<mode_t> keep,
                             const struct stat* earlier = nullptr)
{
    temporary_beside tmp(file, target, mode);
    // Before the bits: a change of owner clears the set-id ones.
    if (earlier) {
        [[maybe_unused]] const int given =
            ::fchown(tmp.fd(), ::geteuid() == 0 ? earlier->st_uid : static_cast<uid_t>(-1), earlier->st_gid);
        struct stat now{};
        if (::fstat(tmp.fd(), &now) != 0) write_error(file, errno);
        if (now.st_uid != earlier->st_uid || now.st_gid != earlier->st_gid) return false;
        // Before the bits too: an ACL sets the bits from its entries (and may clear set-group-ID),
        // while the bits set after it change only its mask, which the earlier bits show already.
        carry_attributes(file, target, tmp.fd());
    }
    if (keep && ::fchmod(tmp.fd(), *keep) != 0)
        write_error(file, errno);
    if (const int err = write_at(tmp.fd(), bytes, 0)) write_error(file, err);
    if (::fsync(tmp.fd()) != 0 || !tmp.close())
        write_error(file, errno);
    // rename replaces whatever has the name, a link included, without following it.
    if (::rename(tmp.path().c_str(), target.c_str()) != 0)
        write_error(file, errno);
    tmp.renamed();
    sync_folder(target);
    return true;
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

// Writes Bytes into the file Target itself, for a save that a rename would give to another owner
// or group, or that would part the file from its other hard links: being the same file, it keeps
// its owner, group, bits, ACL, attributes and links. The bytes go first, whole and synced, to a
// copy beside it that a person finds ("x.gravando"), where the folder can hold one, so that a save
// that dies mid-write leaves the new bytes whole there; the space is reserved before the first
// byte of the file changes, so a full disk refuses with the earlier file whole; a write that
// fails later puts the earlier bytes back where it can, or names the copy. The file is locked
// while it is written. False when the name no longer holds the file Earlier looked at.
bool write_in_place(const std::filesystem::path& file, const std::filesystem::path& target, std::string_view bytes,
                    const struct stat& earlier)
{
    bool readable = false;
    const int fd = open_in_place(file, target, earlier, readable);
    if (fd < 0) return false;
    const fd_closer closing{fd};
    // One writer at a time; a lock no filesystem here supports is gone without.
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLKW, &whole) != 0) {
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) break;
        write_error(file, errno);
    }
    // Another save may have renamed its file over the name meanwhile.
    if (!names_open_file(target, fd)) return false;
    struct stat now{};
    if (::fstat(fd, &now) != 0) write_error(file, errno);
    std::optional<std::string> before;
    if (readable) {
        before = std::string(static_cast<std::size_t>(now.st_size), '\0');
        std::size_t done = 0;
        while (done < before->size()) {
            const ssize_t n = ::pread(fd, before->data() + done, before->size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw std::runtime_error("Cannot read file \"" + file.string() + "\". " + std::strerror(errno));
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        before->resize(done);
    }

    temporary_beside copy(file, target, 0600, beside_kind::copy);
    if (copy.valid()) {
        int err = write_at(copy.fd(), bytes, 0);
        if (!err && (::fsync(copy.fd()) != 0 || !copy.close())) err = errno;
        // A copy the folder has no room for is gone without; the file's own space is tried.
        if (err == ENOSPC || err == EDQUOT || err == EFBIG) copy.drop();
        else if (err) write_error(file, err);
        else sync_folder(target);
    }

    const off_t old_size = now.st_size, new_size = static_cast<off_t>(bytes.size());
    std::string_view head = bytes;
    // The whole range, not just past the earlier end: a sparse file's holes take space when
    // written too.
    int reserved = new_size > 0 ? -1 : 0;
    while (reserved != 0) {
        reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, new_size);
        if (reserved != 0 && errno != EINTR) break;
    }
    if (reserved != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS) write_error(file, errno);
        // Where space cannot be reserved, the bytes past the earlier end go first, and are cut
        // off again when they do not fit.
        if (new_size > old_size) {
            if (const int err = write_at(fd, bytes.substr(static_cast<std::size_t>(old_size)), old_size)) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, old_size);
                write_error(file, err);
            }
            head = bytes.substr(0, static_cast<std::size_t>(old_size));
        }
    }
    int err = write_at(fd, head, 0);
    if (!err && new_size < old_size && ::ftruncate(fd, new_size) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (err) {
        const bool restored = before && write_at(fd, *before, 0) == 0 && ::ftruncate(fd, old_size) == 0 &&
                              ::fsync(fd) == 0;
        if (restored || !copy.valid()) write_error(file, err);
        copy.keep();
        throw std::runtime_error("Cannot write file \"" + file.string() + "\". " + std::strerror(err) +
                                 ". Its new contents are whole in \"" + copy.path().string() + "\"");
    }
    // The file is whole again: a copy left by a save that died is no longer needed.
    copy.remove_left_over();
    return true;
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

}  // namespace

void write_private_file(const std::filesystem::path& file, std::string_view bytes)
{
    // A link gives way to the private file; a pipe, a device, a socket or a folder does not.
    struct stat st{};
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw not_regular(file);
    write_beside_and_rename(file, file, bytes, 0600, 0600);
}

void replace_file(const std::filesystem::path& file, std::string_view bytes)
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
        // A new file gets what the umask (or the folder's default ACL) allows, as any other.
        if (!existed) {
            write_beside_and_rename(file, target, bytes, 0666, std::nullopt);
            return;
        }
        // The new file of one in place is made for its user alone, and has the earlier one's
        // bits, owner, group and attributes before any byte goes into it. Where it could not have
        // them, or the file has other links, the file itself is written.
        const bool own = ::geteuid() == 0 || (::geteuid() == st.st_uid && in_group(st.st_gid));
        if (st.st_nlink == 1 && own && write_beside_and_rename(file, target, bytes, 0600, st.st_mode & 07777, &st))
            return;
        if (write_in_place(file, target, bytes, st)) return;
    }
    throw std::runtime_error(open_error(file, EAGAIN));
}

}  // namespace runtime
