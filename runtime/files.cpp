#include "runtime/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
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

// The new file of replace_file, beside the target: the first of its temporaries (n from 0) that
// is free, or that no one holds, so that a save looks at as many names as there are saves of
// that name running, however many other files the folder holds. The save holds a lock on it
// until it is renamed over the target; those it finds left over, there and just beyond, it
// removes. Removed again unless it was renamed. Errors name File.
class temporary_beside {
public:
    temporary_beside(const std::filesystem::path& file, const std::filesystem::path& target, mode_t mode)
    {
        const std::filesystem::path folder = target.parent_path();
        const std::string stem = temporary_stem(folder, target.filename().string());
        const auto slot = [&](unsigned n) {
            const std::string name = "." + stem + "." + std::to_string(n) + ".tmp";
            return folder.empty() ? std::filesystem::path(name) : folder / name;
        };
        unsigned n = 0;
        for (int attempt = 0;; ++attempt) {
            if (attempt == 1000) throw std::runtime_error(open_error(file, EEXIST));
            m_path = slot(n);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd < 0) {
                if (errno != EEXIST) throw std::runtime_error(beside_error(file, folder, errno));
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
        // Past free names too: a save that died may have had others of the name below it, which
        // have ended since. Saves at once take the first names, so a run of free ones ends it.
        for (unsigned k = n + 1, free = 0; free < 16 && k <= n + 1000; ++k) {
            struct stat st{};
            if (::lstat(slot(k).c_str(), &st) != 0) {
                ++free;
                continue;
            }
            free = 0;
            remove_if_left_over(slot(k));
        }
    }
    ~temporary_beside()
    {
        // Removed while still locked: once unlocked, the name may be another save's.
        if (!m_renamed) ::unlink(m_path.c_str());
        if (m_fd >= 0) ::close(m_fd);
    }
    temporary_beside(const temporary_beside&) = delete;
    temporary_beside& operator=(const temporary_beside&) = delete;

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

private:
    std::filesystem::path m_path;
    int m_fd = -1;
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

// One entry of a POSIX ACL as the system keeps it in system.posix_acl_access.
struct acl_entry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
constexpr std::uint16_t acl_user_obj = 0x01, acl_user = 0x02, acl_group_obj = 0x04, acl_group = 0x08,
                        acl_mask = 0x10, acl_other = 0x20;
constexpr std::uint32_t acl_version = 2, acl_no_id = 0xFFFFFFFF;
constexpr const char* access_acl = "system.posix_acl_access";

// The entries of an access ACL (little endian: a version, then tag, rights and id per entry);
// nullopt when the bytes are not one.
std::optional<std::vector<acl_entry>> parse_acl(std::string_view bytes)
{
    const auto number = [&](std::size_t at, int size) {
        std::uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || number(0, 4) != acl_version) return std::nullopt;
    std::vector<acl_entry> entries;
    for (std::size_t at = 4; at < bytes.size(); at += 8)
        entries.push_back({static_cast<std::uint16_t>(number(at, 2)), static_cast<std::uint16_t>(number(at + 2, 2)),
                           number(at + 4, 4)});
    return entries;
}

std::string acl_text(const std::vector<acl_entry>& entries)
{
    std::string b;
    const auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) b += static_cast<char>(v >> 8 * i & 0xFF);
    };
    put(acl_version, 4);
    for (const acl_entry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return b;
}

// The rights (4 read, 2 write, 1 execute) this process has on File.
std::uint16_t own_rights(const std::filesystem::path& file)
{
    std::uint16_t rights = 0;
    for (const auto& [bit, mode] : {std::pair{4, R_OK}, std::pair{2, W_OK}, std::pair{1, X_OK}})
        if (::faccessat(AT_FDCWD, file.c_str(), mode, AT_EACCESS) == 0) rights |= static_cast<std::uint16_t>(bit);
    return rights;
}

// The new file Fd could not be given the earlier file's owner or group (Earlier: the earlier
// file's status, Now: the new one's): its ACL keeps everyone's rights. The earlier owner and group
// get a named entry each with the rights they had; the saver, the owner now, keeps its own; the
// saver's group, the group now, gets what its members had (the others' rights, or its named
// entry's); every other entry keeps what the earlier mask let it have, and the new mask lets
// none have more. Set-user-ID and set-group-ID go with an owner or group that goes, as a write
// in place drops them. Gives the bits the file is to have. Where the folder keeps no ACL, the
// save is refused unless owner, group and others had the same rights.
mode_t keep_rights(const std::filesystem::path& file, const std::filesystem::path& earlier_file,
                   const struct stat& earlier, const struct stat& now, int fd, mode_t keep)
{
    const bool owner_kept = now.st_uid == earlier.st_uid, group_kept = now.st_gid == earlier.st_gid;
    std::vector<acl_entry> was;
    const std::optional<std::string> bytes =
        sized([&](char* b, std::size_t n) { return ::lgetxattr(earlier_file.c_str(), access_acl, b, n); });
    if (bytes) {
        const auto parsed = parse_acl(*bytes);
        if (!parsed) attribute_error(file, access_acl, EINVAL);
        was = *parsed;
    } else if (errno == ENODATA || errno == ENOTSUP) {
        // The bits are an ACL of three entries.
        was = {{acl_user_obj, static_cast<std::uint16_t>(earlier.st_mode >> 6 & 7), acl_no_id},
               {acl_group_obj, static_cast<std::uint16_t>(earlier.st_mode >> 3 & 7), acl_no_id},
               {acl_other, static_cast<std::uint16_t>(earlier.st_mode & 7), acl_no_id}};
    } else {
        attribute_error(file, access_acl, errno);
    }
    std::uint16_t user_obj = 0, group_obj = 0, other = 0, mask = 7;
    for (const acl_entry& e : was) {
        if (e.tag == acl_user_obj) user_obj = e.perm;
        if (e.tag == acl_group_obj) group_obj = e.perm;
        if (e.tag == acl_other) other = e.perm;
        if (e.tag == acl_mask) mask = e.perm;
    }
    // The members of a group have the rights of its entries together.
    std::optional<std::uint16_t> saver_group;
    std::uint16_t earlier_group = group_obj;
    for (const acl_entry& e : was) {
        if (e.tag == acl_group && e.id == now.st_gid) saver_group = static_cast<std::uint16_t>(e.perm & mask);
        if (e.tag == acl_group && e.id == earlier.st_gid) earlier_group |= e.perm;
    }
    const std::uint16_t saver = owner_kept ? user_obj : own_rights(earlier_file);
    std::vector<acl_entry> acl{{acl_user_obj, saver, acl_no_id},
                               {acl_group_obj,
                                static_cast<std::uint16_t>(group_kept ? group_obj & mask : saver_group.value_or(other)),
                                acl_no_id},
                               {acl_other, other, acl_no_id}};
    if (!owner_kept) acl.push_back({acl_user, user_obj, earlier.st_uid});
    if (!group_kept) acl.push_back({acl_group, static_cast<std::uint16_t>(earlier_group & mask), earlier.st_gid});
    for (const acl_entry& e : was) {
        // The new owner's and group's entries are theirs as owner and group now.
        if (e.tag == acl_user && e.id != now.st_uid && (owner_kept || e.id != earlier.st_uid))
            acl.push_back({e.tag, static_cast<std::uint16_t>(e.perm & mask), e.id});
        if (e.tag == acl_group && e.id != now.st_gid && (group_kept || e.id != earlier.st_gid))
            acl.push_back({e.tag, static_cast<std::uint16_t>(e.perm & mask), e.id});
    }
    std::uint16_t new_mask = 0;
    for (const acl_entry& e : acl)
        if (e.tag == acl_user || e.tag == acl_group || e.tag == acl_group_obj) new_mask |= e.perm;
    acl.push_back({acl_mask, new_mask, acl_no_id});
    std::sort(acl.begin(), acl.end(),
              [](const acl_entry& a, const acl_entry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    const mode_t kept_ids = (keep & S_ISVTX) | (owner_kept ? keep & S_ISUID : 0) | (group_kept ? keep & S_ISGID : 0);
    const std::string text = acl_text(acl);
    if (::fsetxattr(fd, access_acl, text.data(), text.size(), 0) != 0) {
        const int err = errno;
        if (err != ENOTSUP) attribute_error(file, access_acl, err);
        // Where owner, group and others have the same rights, whose the file is changes nothing.
        if (!bytes && user_obj == group_obj && group_obj == other && saver == user_obj)
            return kept_ids | (keep & 0777);
        const std::string user = "user " + std::to_string(earlier.st_uid),
                          group = "group " + std::to_string(earlier.st_gid);
        throw std::runtime_error("Cannot write file \"" + file.string() + "\". Saved by this user it would no "
                                 "longer be of " + (owner_kept ? group : group_kept ? user : user + " and " + group) +
                                 ", and the folder keeps no ACL that would keep their rights: " + std::strerror(err));
    }
    return kept_ids | static_cast<mode_t>(saver << 6 | new_mask << 3 | other);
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

// Writes Bytes whole into a new file beside Target, created with Mode (less the umask) and then
// given Earlier's group (and owner, for root) where the process may, Earlier's extended
// attributes and Keep's bits where they are set, all before the first byte; renames it over
// Target and syncs the folder; errors name File. Nothing but the complete file ever has Target's
// name.
void write_beside_and_rename(const std::filesystem::path& file, const std::filesystem::path& target,
                             std::string_view bytes, mode_t mode, std::optional<mode_t> keep,
                             const struct stat* earlier = nullptr)
{
    temporary_beside tmp(file, target, mode);
    // Before the bits: a change of owner clears the set-id ones. A group the user is not in
    // cannot be given, and the file takes the user's.
    if (earlier) {
        [[maybe_unused]] const int given =
            ::fchown(tmp.fd(), ::geteuid() == 0 ? earlier->st_uid : static_cast<uid_t>(-1), earlier->st_gid);
        // Before the bits too: an ACL sets the bits from its entries (and may clear set-group-ID),
        // while the bits set after it change only its mask, which the earlier bits show already.
        carry_attributes(file, target, tmp.fd());
        // A file that is now another user's or group's keeps who may read and write it in its ACL.
        struct stat now{};
        if (::fstat(tmp.fd(), &now) != 0) write_error(file, errno);
        if (now.st_uid != earlier->st_uid || now.st_gid != earlier->st_gid)
            keep = keep_rights(file, target, *earlier, now, tmp.fd(), keep.value_or(0));
    }
    if (keep && ::fchmod(tmp.fd(), *keep) != 0)
        write_error(file, errno);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(tmp.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            write_error(file, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(tmp.fd()) != 0 || !tmp.close())
        write_error(file, errno);
    // rename replaces whatever has the name, a link included, without following it.
    if (::rename(tmp.path().c_str(), target.c_str()) != 0)
        write_error(file, errno);
    tmp.renamed();
    // The rename itself reaches the disk with the folder; a folder that cannot be synced (some
    // network shares) still holds the complete file under its name.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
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
    // Through a symbolic link the file it names is replaced (or made), not the link.
    const std::filesystem::path target = followed(file);
    struct stat st{};
    const bool existed = ::lstat(target.c_str(), &st) == 0;
    // What is not a regular file (a pipe, a device, a socket, a folder) is never replaced by one:
    // a save through a link to /dev/null would make the null device a file.
    if (existed && !S_ISREG(st.st_mode)) throw not_regular(file);
    // A file the user may not write stays as it is, as an in-place write would leave it; one
    // without any write bit is kept as sent, from root too, whom the access check lets through.
    if (existed && ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        throw std::runtime_error(open_error(file, (st.st_mode & 0222) == 0 ? EACCES : errno));
    // A new file gets what the umask (or the folder's default ACL) allows, as any other. The new
    // file of one in place is made for its user alone, and has the earlier one's bits, owner,
    // group and attributes before any byte goes into it.
    write_beside_and_rename(file, target, bytes, existed ? 0600 : 0666,
                            existed ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt,
                            existed ? &st : nullptr);
}

}  // namespace runtime
