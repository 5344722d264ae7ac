// Open, read, the two save paths and the choice between them.
//
// A read opens the file, takes its shared lock (file_lock.h), judges the file by its last bytes
// (a save in place that did not end: file_journal.h) and reads. A save takes the exclusive lock on
// the earlier file from before it reads what it changes to its last sync, ends a save in place
// that did not end, and then either writes a new file beside it and renames it over the name (the
// new file given the earlier one's owner, group, bits, ACL and attributes: file_attributes.h),
// or, where that would change who may read or write the file or part it from its other hard
// links, writes into the file itself, its journal at the file's end (file_journal.h). A save that
// finds at its end that another program gave the name to a file of its own meanwhile is refused,
// and writes nothing over that file.
#include "runtime/files.h"

#include "runtime/file_attributes.h"
#include "runtime/file_errors.h"
#include "runtime/file_io.h"
#include "runtime/file_journal.h"
#include "runtime/file_lock.h"
#include "runtime/file_temporaries.h"
#include "runtime/office_lock.h"
#include "runtime/program.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <sys/random.h>
#include <dirent.h>
#include <sys/file.h>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace runtime {
namespace {

using namespace file_layer;
namespace fs = std::filesystem;

// Times a read or save looks at the name again when another save renamed its file over it
// meanwhile: far more than saves one after another while it waits.
constexpr int most_renames_seen = 100;

void write_bytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f) throw_open_error(file, errno);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) write_error(file, errno);
}

// A regular file opened for reading, or -1 (errno set); what is not a regular file is refused at
// once. The name is looked at through a descriptor that opens nothing (opening a pipe without a
// writer waits, opening a device may act on it), and the very file it names is then opened,
// waiting as any open does for a lease (a file server's, a sync agent's) to be given back.
int open_regular(const fs::path& file)
{
    for (;;) {
        const unique_fd path(::open(file.c_str(), O_PATH | O_CLOEXEC));
        if (!path) return -1;
        struct stat st{};
        if (::fstat(path.get(), &st) != 0) return -1;
        if (!S_ISREG(st.st_mode)) throw not_regular(file);
        const std::string again = "/proc/self/fd/" + std::to_string(path.get());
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

// The file open as Fd opened again for writing too, the very same file: -1 where this user may
// not write it.
int reopen_for_writing(int fd, const fs::path& name)
{
    const std::string again = "/proc/self/fd/" + std::to_string(fd);
    int out = ::open(again.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (out < 0 && errno == ENOENT) out = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0) return -1;
    struct stat a{}, b{};
    if (::fstat(fd, &a) != 0 || ::fstat(out, &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
        ::close(out);
        return -1;
    }
    return out;
}

// The name File leads to: through each symbolic link in turn to the file the last one names,
// whether that exists or not.
fs::path followed(const fs::path& file)
{
    fs::path target = file;
    struct stat st{};
    for (int links = 0; ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++links) {
        if (links == 40) throw_open_error(file, ELOOP);
        std::error_code ec;
        const fs::path to = fs::read_symlink(target, ec);
        if (ec) throw_open_error(file, ec.value());
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    return target;
}

// The Size bytes of the file open as Fd from where it stands, or as many as it still has.
std::string read_exactly(const fs::path& file, int fd, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_error(file, errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// The same from the file's start.
std::string read_exactly_at(const fs::path& file, int fd, std::size_t size)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) read_error(file, errno);
    return read_exactly(file, fd, size);
}

// A read that found a save in place that did not end, by a reader who may write the file: the
// save is ended under the exclusive lock on the very file opened again for writing, which is
// then made shared and read from, so that no save comes in between the end and the read, as
// SQLite keeps its lock from a rollback to the read. -1 where the reader may not write the file:
// it reads what the file holds by its trailer instead, never refused.
int finish_for_read(const fs::path& file, int fd, bool locked)
{
    unique_fd writable(reopen_for_writing(fd, file));
    if (!writable) return -1;
    if (locked) {
        unlock_file(fd);
        lock_file(writable.get(), lock_kind::exclusive, file);
    }
    journal::settle(file, writable.get());
    if (locked) downgrade_file(writable.get());
    return writable.release();
}

// A file's bytes, at most Limit of them, read under the file's shared lock. Regular_only refuses
// at once what is not a regular file.
std::string read_bytes(const fs::path& file, bool regular_only, std::size_t limit)
{
    const auto refused = [&] { return too_big(file, limit); };
    for (int renames = 0;; ++renames) {
        const unique_fd fd(regular_only ? open_regular(file) : ::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) throw_open_error(file, errno);
        // Locked before it is looked at: what it holds and its size are then what no save changes
        // until the read ends. What is no regular file takes no lock that counts.
        bool waited = false;
        bool locked = lock_file(fd.get(), lock_kind::shared, file, &waited);
        struct stat st{};
        const bool regular = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
        if (regular_only && !regular) throw not_regular(file);
        if (!regular) {
            if (locked) unlock_file(fd.get());
            return read_to_end(file, fd.get(), 0, limit, refused);
        }
        // A save renamed its file over the name while this read waited: that one is read.
        if (waited && renames < most_renames_seen) {
            struct stat named{};
            if (::stat(file.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
                continue;
        }
        journal::refuse_old_mark(file, fd.get());
        if (!locked) {
            // No lock to hold a save off: what was read is judged as it was read.
            const std::string bytes = read_to_end(file, fd.get(), static_cast<std::size_t>(st.st_size),
                                                  std::numeric_limits<std::size_t>::max(), refused);
            const std::string_view content = journal::content_of(bytes, file);
            if (content.size() > limit) throw refused();
            return std::string(content);
        }
        // A file past the limit is judged by its trailer and tail alone: at most the limit read.
        if (static_cast<std::uintmax_t>(st.st_size) > limit)
            return journal::read_content(file, fd.get(), st.st_size, limit, refused);
        // Under its lock no save changes the file: its size is what there is to read, and its last
        // bytes say whether a save in place did not end.
        std::string bytes = read_exactly(file, fd.get(), static_cast<std::size_t>(st.st_size));
        if (!journal::unfinished(bytes)) return bytes;
        const unique_fd writable(finish_for_read(file, fd.get(), locked));
        if (writable) {
            if (::fstat(writable.get(), &st) != 0) read_error(file, errno);
            bytes = read_exactly(file, writable.get(), static_cast<std::size_t>(st.st_size));
        }
        const std::string_view content = journal::content_of(bytes, file);
        if (content.size() > limit) throw refused();
        return std::string(content);
    }
}

enum class renamed { done, other_owner, no_temporary, name_taken };

// Writes Bytes whole into a new file beside Target, created with Mode (less the umask) and then
// given Group where set, Earlier's owner and group, Earlier's extended attributes and Keep's bits
// where they are set, all before the first byte; renames it over Target and syncs the folder;
// errors name File. Nothing but the complete file ever has Target's name. Other_owner, with
// nothing written, when the new file cannot be given Earlier's owner and group (a user not in the
// file's group, a root whom the share squashes): a rename would change who may read or write it.
// No_temporary (errno set) where Tolerant and the folder cannot hold it. Name_taken where
// Only_new and another save made the name meanwhile. Locked, the earlier file open and locked exclusive: the name is given to the
// new file only while it still names that one, or the save is refused (another program replaced
// it meanwhile).
renamed write_beside_and_rename(const fs::path& file, const fs::path& target, std::string_view bytes, mode_t mode,
                                std::optional<mode_t> keep, const struct stat* earlier = nullptr,
                                bool tolerant = false, bool only_new = false, int locked = -1,
                                std::optional<gid_t> group = std::nullopt)
{
    temporary_beside tmp(file, target, mode, tolerant);
    if (!tmp.valid()) {
        errno = tmp.error();
        return renamed::no_temporary;
    }
    // Where it is not allowed, the file keeps the group it was made with.
    if (group) {
        [[maybe_unused]] const int given = ::fchown(tmp.fd(), static_cast<uid_t>(-1), *group);
    }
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
    if (keep && ::fchmod(tmp.fd(), *keep) != 0) write_error(file, errno);
    if (const int err = write_at(tmp.fd(), bytes, 0)) write_error(file, err);
    if (::fsync(tmp.fd()) != 0 || !tmp.close()) write_error(file, errno);
    if (only_new) {
        // A new file leaves one that another save made meanwhile to be saved over as an earlier file.
        if (::renameat2(AT_FDCWD, tmp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            tmp.renamed();
            sync_folder(target);
            return renamed::done;
        }
        if (errno == EEXIST) return renamed::name_taken;
        if (errno != EINVAL && errno != ENOSYS) write_error(file, errno);
    }
    if (locked >= 0) {
        // Exchanged, so that the file that had the name is what comes back: the earlier one, or
        // another program's, which is given its name again untouched.
        if (::renameat2(AT_FDCWD, tmp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            if (!names_open_file(tmp.path(), locked)) {
                ::renameat2(AT_FDCWD, tmp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
                throw overtaken(file);
            }
            sync_folder(target);
            return renamed::done;  // the earlier file, under the hidden name, goes with tmp
        }
        if (errno != EINVAL && errno != ENOSYS) write_error(file, errno);
        if (!names_open_file(target, locked)) throw overtaken(file);
    }
    // rename replaces whatever has the name, a link included, without following it.
    if (::rename(tmp.path().c_str(), target.c_str()) != 0) write_error(file, errno);
    tmp.renamed();
    sync_folder(target);
    return renamed::done;
}

// Opens the regular file Target for writing into it (and for reading, where the user may), or
// gives -1 when the name no longer holds the file Earlier looked at; Readable tells which.
int open_in_place(const fs::path& file, const fs::path& target, const struct stat& earlier, bool& readable)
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
        if (fd < 0) throw_open_error(file, errno);
        struct stat opened{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == earlier.st_dev &&
            opened.st_ino == earlier.st_ino)
            return fd;
        ::close(fd);
        return -1;
    }
}

// Saves File with Given, or with what Change makes of the earlier bytes, under the file's
// exclusive lock from the read to the last sync; a new file is made with New_mode (less the umask).
void save(const fs::path& file, std::string_view given, const change_function* change, mode_t new_mode = 0666)
{
    // Looked at again when another save renamed its file over the name meanwhile: each time another
    // save has ended, so only a file busy past the wait's bound refuses it.
    const auto deadline = std::chrono::steady_clock::now() + busy_timeout;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) throw in_use(file);
        // Through a symbolic link the file it names is replaced (or made), not the link.
        const fs::path target = followed(file);
        struct stat st{};
        const bool existed = ::lstat(target.c_str(), &st) == 0;
        // What is not a regular file (a pipe, a device, a socket, a folder) is never replaced by
        // one: a save through a link to /dev/null would make the null device a file.
        if (existed && !S_ISREG(st.st_mode)) throw not_regular(file);
        // A file the user may not write stays as it is, as an in-place write would leave it; one
        // without any write bit is kept as sent, from root too, whom the access check lets through.
        if (existed && ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
            throw_open_error(file, (st.st_mode & 0222) == 0 ? EACCES : errno);
        std::string made;
        // A new file gets what the umask (or the folder's default ACL) allows, as any other; one
        // that another save made meanwhile is saved over as an earlier file.
        if (!existed) {
            if (change) made = (*change)(nullptr);
            if (write_beside_and_rename(file, target, change ? std::string_view(made) : given, new_mode, std::nullopt,
                                        nullptr, false, true) == renamed::done)
                return;
            continue;
        }
        // A document an office suite has open, saved there or not, is not saved over under it.
        refuse_if_open_in_office(target, file);
        bool readable = false;
        const unique_fd fd(open_in_place(file, target, st, readable));
        if (!fd) continue;
        const bool locked = lock_file(fd.get(), lock_kind::exclusive, file);
        // Another save may have renamed its file over the name meanwhile.
        if (!names_open_file(target, fd.get())) continue;
        // A mark of an earlier release holds off all but a save of the whole file, which drops it.
        const bool marked = journal::old_mark_of(fd.get()).present;
        if (change) journal::refuse_old_mark(file, fd.get());
        if (::fstat(fd.get(), &st) != 0) write_error(file, errno);
        std::optional<std::string> earlier;
        if (readable && change) {
            // Read once; its last bytes say whether a save in place did not end.
            std::string raw = read_exactly(file, fd.get(), static_cast<std::size_t>(st.st_size));
            if (journal::unfinished(raw)) {
                journal::settle(file, fd.get());
                if (::fstat(fd.get(), &st) != 0) write_error(file, errno);
                raw = read_exactly_at(file, fd.get(), static_cast<std::size_t>(st.st_size));
            }
            earlier = std::string(journal::content_of(raw, file));
        } else if (readable) {
            // A save of the whole file goes on over saves nested past judging, keeping them as
            // its earlier bytes: once it ends, the file is whole again.
            bool settled = false;
            try {
                settled = journal::settle(file, fd.get());
            } catch (const interrupted_save&) {
            }
            if (settled && ::fstat(fd.get(), &st) != 0) write_error(file, errno);
        }
        if (change) made = (*change)(earlier ? &*earlier : nullptr);
        const std::string_view bytes = change ? std::string_view(made) : given;
        // The new file of one in place is made for its user alone, and has the earlier one's
        // bits, owner, group and attributes before any byte goes into it. Where it could not have
        // them, the file has other links or the folder takes no new file, the file itself is
        // written.
        const bool own = ::geteuid() == 0 || (::geteuid() == st.st_uid && in_group(st.st_gid));
        if (st.st_nlink == 1 && own &&
            write_beside_and_rename(file, target, bytes, 0600, st.st_mode & 07777, &st, true, false,
                                    locked ? fd.get() : -1) == renamed::done)
            return;
        // One who may not read the file cannot tell a save that did not end (nor one who could not
        // end it): its earlier bytes are the whole file, judged again in turn by whoever reads it.
        journal::save_in_place(file, fd.get(), st.st_size, bytes);
        if (marked) ::fremovexattr(fd.get(), journal::mark_attribute);
        // Another program that takes no lock may have given the name to a file of its own.
        if (!names_open_file(target, fd.get())) throw overtaken(file);
        return;
    }
}

// The folder of a file the program writes under a name it makes, reached from Base's descriptor
// one part at a time without following a link; Name is the file's name in it.
struct program_place {
    unique_fd folder;
    fs::path name;
    fs::path folder_path;  // for the texts
    // Why a folder it made could not be given its parent's group, to be said after the write.
    std::string refused;
};

fs::path whole(const fs::path& p)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    return (ec ? p : absolute).lexically_normal();
}

// Folders already said to give their group to nobody through this user's files: said once.
bool first_time_said(const fs::path& folder)
{
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard guard(lock);
    return said.insert(folder.string()).second;
}

std::string group_refused(const fs::path& made, const fs::path& folder, gid_t group, const std::string& why)
{
    return "O usuário \"" + user_name(::geteuid()) + "\" não pôde dar a \"" + made.string() + "\" o grupo " +
           std::to_string(group) + " da pasta \"" + folder.string() + "\" (" + why +
           "): os outros usuários do grupo não poderão gravá-lo";
}

std::string not_written_in(const fs::path& file, const fs::path& folder, int err)
{
    std::string whose;
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) {
        char bits[8];
        std::snprintf(bits, sizeof bits, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        whose = " (do usuário \"" + user_name(st.st_uid) + "\", modo " + bits + ")";
    }
    return "O usuário \"" + user_name(::geteuid()) + "\" não pode gravar \"" + file.string() + "\" na pasta \"" +
           folder.string() + "\"" + whose + ": " + std::strerror(err);
}

// What is made in Folder (St) is for everyone who may write Folder: its group and the group's
// write bit where the group may write it, the others' write bit where they may. Fd is what was
// made, with the bits the umask left; Extra the bits a folder takes besides. Where the group
// cannot be given and only the group would have let others write, the text of why, else empty.
std::string give_shared(int fd, const struct stat& folder, mode_t extra)
{
    struct stat now{};
    if (::fstat(fd, &now) != 0) return {};
    mode_t bits = now.st_mode & 07777;
    std::string refused;
    if (folder.st_mode & S_IWOTH) {
        // Everyone may write it: no group needed.
        bits |= S_IWGRP | S_IWOTH | (extra & (S_IRWXG | S_IRWXO));
    } else if (folder.st_mode & S_IWGRP) {
        if (now.st_gid != folder.st_gid && ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) != 0)
            refused = std::strerror(errno);
        bits |= S_IWGRP | (extra & (S_IRWXG | S_ISGID));
    }
    if (folder.st_mode & S_ISVTX) bits |= extra & S_ISVTX;
    if (bits != (now.st_mode & 07777)) ::fchmod(fd, bits);
    return refused;
}

// Said once for each folder, after the file is written.
void say_group_refused(const std::string& why, const fs::path& made, const program_place& place, const struct stat& folder)
{
    if (!why.empty() && first_time_said(place.folder_path))
        throw std::runtime_error(group_refused(made, place.folder_path, folder.st_gid, why));
    if (!place.refused.empty()) throw std::runtime_error(place.refused);
}

// A planted name that is not a folder (a link, a pipe, a device) at a folder's name gives way to
// a folder of ours; a regular file there or a name this user may not remove is refused.
bool replace_by_folder(int parent, const fs::path& part)
{
    struct stat st{};
    if (::fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) return false;
    if (::unlinkat(parent, part.c_str(), 0) != 0) return false;
    return ::mkdirat(parent, part.c_str(), 0777) == 0 || errno == EEXIST;
}

// File below Base: the one given, or the program's folder, or File's own folder; of these, the
// nearest folder that is there. A folder it makes takes its group, setgid, sticky and shared bits
// from the folder it is made in.
program_place reach(const fs::path& file, const fs::path& given, bool make, bool folder_only = false)
{
    const fs::path path = whole(file);
    fs::path base = whole(given.empty() ? program_folder() : given);
    fs::path below = path.lexically_relative(base);
    if (below.empty() || below == "." || *below.begin() == "..") base = path.parent_path();
    // Folders still to be made are made from the nearest that is there.
    struct stat there{};
    while (::stat(base.c_str(), &there) != 0 && errno == ENOENT && base.has_relative_path()) base = base.parent_path();
    below = path.lexically_relative(base);
    std::vector<fs::path> parts;
    for (const fs::path& part : below)
        if (!part.empty() && part != ".") parts.push_back(part);
    program_place place;
    if (!folder_only) {
        if (parts.empty()) throw not_regular(file);
        place.name = parts.back();
        parts.pop_back();
    }
    // The base itself is where the program runs, or the folder a caller was given: followed.
    place.folder.reset(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder) {
        const int err = errno;
        throw folder_error(open_error(file, err), err);
    }
    place.folder_path = base;
    const auto open_part = [&](const fs::path& part) {
        return ::openat(place.folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    std::string refused;
    fs::path refused_in;
    struct stat refused_folder{};
    for (const fs::path& part : parts) {
        const fs::path reached = place.folder_path / part;
        struct stat parent{};
        if (::fstat(place.folder.get(), &parent) != 0) throw_open_error(file, errno);
        unique_fd next(open_part(part));
        bool made = false;
        if (!next && errno == ENOENT && make) {
            made = ::mkdirat(place.folder.get(), part.c_str(), 0777) == 0;
            if (made || errno == EEXIST) next.reset(open_part(part));
        } else if (!next && (errno == ELOOP || errno == ENOTDIR)) {
            // Never followed: the planted name goes, and the folder is ours.
            made = replace_by_folder(place.folder.get(), part);
            if (made) next.reset(open_part(part));
            else errno = ENOTDIR;
        }
        // One of this user's that an earlier version made for this user alone is given the
        // shared bits too: the next user who starts the program may write it then. Root's are
        // an administrator's choice.
        struct stat own{};
        if (!made && next && ::fstat(next.get(), &own) == 0 && own.st_uid == ::geteuid() && ::geteuid() != 0)
            made = true;
        if (made && next) {
            const std::string why = give_shared(next.get(), parent, S_IRWXG | S_ISGID | S_IRWXO | S_ISVTX);
            if (!why.empty() && refused.empty()) {
                refused = why;
                refused_in = reached;
                refused_folder = parent;
            }
        }
        if (!next && (errno == ELOOP || errno == ENOTDIR)) throw folder_error(not_a_folder(reached).what(), ENOTDIR);
        if (!next) {
            const int err = errno;
            if (err == EACCES || err == EPERM) throw folder_error(not_written_in(reached, place.folder_path, err), err);
            throw folder_error(open_error(file, err), err);
        }
        place.folder = std::move(next);
        place.folder_path = reached;
    }
    if (!refused.empty() && first_time_said(refused_in.parent_path()))
        place.refused = group_refused(refused_in, refused_in.parent_path(), refused_folder.st_gid, refused);
    return place;
}

// A regular file the program may go on adding to: this user's, or one the program made for all
// who run it (its bits let this user write it without root's leave). Another user's file that
// only root's leave would open is not the program's, and neither is one with other names.
bool ours_to_append(const struct stat& st, int dir, const char* name)
{
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_uid == ::geteuid()) return true;
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && in_group(st.st_gid))) return true;
    // An ACL may let this user write it too; root's leave does not count.
    return ::geteuid() != 0 && ::faccessat(dir, name, W_OK, AT_EACCESS) == 0;
}

// The place's file opened to append, made when missing for all who may write its folder. A name
// planted there (a link, a pipe, a device, a file not the program's) is removed through the
// folder and the file made anew; never opened. One that cannot be removed is refused.
int open_program_file(const fs::path& file, const program_place& place, std::string& refused)
{
    const int dir = place.folder.get();
    const char* name = place.name.c_str();
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    struct stat folder{};
    if (::fstat(dir, &folder) != 0) throw_open_error(file, errno);
    // A member who plants again as fast as the plant is removed is refused after a few turns.
    for (int turn = 0; turn < 16; ++turn) {
        int fd = ::openat(dir, name, flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            // Made and written all the same where its group cannot be given.
            refused = give_shared(fd, folder, 0);
            return fd;
        }
        if (errno == EACCES || errno == EPERM) {
            // The folder takes no new file from this user: the name may still be the program's.
            const int err = errno;
            struct stat st{};
            if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                throw std::runtime_error(not_written_in(file, place.folder_path, err));
        } else if (errno != EEXIST) {
            throw_open_error(file, errno);
        }
        struct stat st{};
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            throw_open_error(file, errno);
        }
        if (S_ISDIR(st.st_mode)) throw not_regular(file);
        if (ours_to_append(st, dir, name)) {
            fd = ::openat(dir, name, flags);
            if (fd < 0 && (errno == ELOOP || errno == ENXIO || errno == ENOENT)) continue;
            if (fd < 0 && (errno == EACCES || errno == EPERM))
                throw std::runtime_error(not_written_in(file, place.folder_path, errno));
            if (fd < 0) throw_open_error(file, errno);
            unique_fd opened(fd);
            struct stat now{};
            if (::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
                ours_to_append(now, dir, name)) {
                // This user's file from an earlier version, made for this user alone, is shared now
                // (root's stay as an administrator left them).
                if (now.st_uid == ::geteuid() && ::geteuid() != 0) refused = give_shared(fd, folder, 0);
                return opened.release();
            }
            continue;
        }
        if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) {
            if (S_ISREG(st.st_mode))
                throw std::runtime_error("O arquivo \"" + file.string() + "\" é do usuário \"" + user_name(st.st_uid) +
                                         "\", não foi feito para o programa e não foi usado");
            throw not_regular(file);
        }
    }
    throw not_regular(file);
}

// The place's regular file St already holds Bytes (one that cannot be read does not).
bool holds(const program_place& place, const struct stat& st, std::string_view bytes)
{
    if (static_cast<std::uintmax_t>(st.st_size) != bytes.size()) return false;
    const unique_fd fd(
        ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened{};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) return false;
    std::string held(bytes.size(), '\0');
    return read_at(fd.get(), held.data(), held.size(), 0) == 0 && held == bytes;
}

// A name no one can tell beforehand, for a new file beside the place's.
std::string unguessable(const program_place& place)
{
    unsigned char random[12];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(random, &t, std::min(sizeof t, sizeof random));
    }
    std::string name = "." + place.name.string().substr(0, 200) + ".";
    static const char digits[] = "0123456789abcdef";
    for (const unsigned char c : random) {
        name += digits[c >> 4];
        name += digits[c & 15];
    }
    return name + ".tmp";
}

// This user's new files beside the place's that a writer killed mid-write left: a writer holds
// its new file locked until the rename, so one no one holds is a dead writer's. Others' are left.
void remove_left_over_new_files(const program_place& place)
{
    const std::string head = "." + place.name.string().substr(0, 200) + ".";
    const int listed = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* d = ::fdopendir(listed);
    if (!d) {
        ::close(listed);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() == head.size() + 24 + 4 && n.compare(0, head.size(), head) == 0 &&
            n.compare(n.size() - 4, 4, ".tmp") == 0)
            names.push_back(n);
    }
    ::closedir(d);
    for (const std::string& n : names) {
        const unique_fd fd(::openat(place.folder.get(), n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st{}, named{};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(place.folder.get(), n.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
            named.st_dev == st.st_dev)
            ::unlinkat(place.folder.get(), n.c_str(), 0);
    }
}
}  // namespace

std::string read_file_bytes(const fs::path& file)
{
    return read_bytes(file, false, std::numeric_limits<std::size_t>::max());
}

std::string read_regular_file(const fs::path& file, std::size_t limit) { return read_bytes(file, true, limit); }

void write_file_bytes(const fs::path& file, std::string_view bytes) { write_bytes(file, bytes); }

void append_program_file(const fs::path& file, std::string_view bytes, const fs::path& base)
{
    const program_place place = reach(file, base, false);
    std::string refused;
    const unique_fd fd(open_program_file(file, place, refused));
    // Opened to append, every write goes at the end, whatever the offset says.
    if (const int err = write_at(fd.get(), bytes, 0)) write_error(file, err);
    struct stat folder{};
    if (::fstat(place.folder.get(), &folder) == 0) say_group_refused(refused, file, place, folder);
}

std::string read_program_file(const fs::path& file, std::size_t limit, const fs::path& base)
{
    program_place place;
    try {
        place = reach(file, base, false);
    } catch (const std::exception&) {
        return {};
    }
    struct stat st{};
    if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !ours_to_append(st, place.folder.get(), place.name.c_str()))
        return {};
    const unique_fd fd(
        ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened{};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) return {};
    std::string bytes(std::min<std::uintmax_t>(limit, static_cast<std::uintmax_t>(opened.st_size)), '\0');
    const ssize_t n = ::pread(fd.get(), bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

void write_program_file(const fs::path& file, std::string_view bytes, bool make_folders, const fs::path& base)
{
    const program_place place = reach(file, base, make_folders);
    const int dir = place.folder.get();
    struct stat st{};
    if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) throw not_regular(file);
        if (S_ISREG(st.st_mode) && holds(place, st, bytes)) return;
    }
    struct stat folder{};
    if (::fstat(dir, &folder) != 0) throw_open_error(file, errno);
    remove_left_over_new_files(place);
    // The new file is made exclusively under a name no one could plant beforehand and renamed
    // over the name: whatever has it (a link, a pipe, a device, a file) is replaced, not followed.
    std::string tmp;
    unique_fd fd;
    for (int turn = 0; turn < 16 && !fd; ++turn) {
        tmp = unguessable(place);
        fd.reset(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) break;
    }
    // Held until the rename: a later writer takes an unheld one for a dead writer's.
    if (fd) ::flock(fd.get(), LOCK_EX);
    if (!fd) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS)
            throw std::runtime_error(not_written_in(file, place.folder_path, err));
        throw_open_error(file, err);
    }
    bool renamed = false;
    const auto drop = [&] {
        if (!renamed) ::unlinkat(dir, tmp.c_str(), 0);
    };
    std::string why;
    try {
        why = give_shared(fd.get(), folder, 0);
        if (const int err = write_at(fd.get(), bytes, 0)) write_error(file, err);
        if (::fsync(fd.get()) != 0) write_error(file, errno);
        // Renamed while still held, then closed.
        if (::renameat(dir, tmp.c_str(), dir, place.name.c_str()) != 0) {
            const int err = errno;
            if (err == EACCES || err == EPERM)
                throw std::runtime_error(not_written_in(file, place.folder_path, err));
            write_error(file, err);
        }
        renamed = true;
        fd.reset();
    } catch (...) {
        drop();
        throw;
    }
    ::fsync(dir);
    say_group_refused(why, file, place, folder);
}

void make_program_folder(const fs::path& folder, const fs::path& base)
{
    const program_place place = reach(folder, base, true, true);
    if (!place.refused.empty()) throw folder_error(place.refused, EPERM);
}

void remove_program_file(const fs::path& file, const fs::path& base)
{
    const program_place place = reach(file, base, false);
    if (::unlinkat(place.folder.get(), place.name.c_str(), 0) != 0 && errno != ENOENT) {
        const int err = errno;
        if (err == EACCES || err == EPERM)
            throw std::runtime_error(not_written_in(file, place.folder_path, err));
        throw_open_error(file, err);
    }
}

earlier_program_file program_file_access(const fs::path& file, const fs::path& base)
{
    program_place place;
    try {
        place = reach(file, base, false);
    } catch (const std::exception&) {
        return earlier_program_file::none;
    }
    const int dir = place.folder.get();
    struct stat st{};
    if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return earlier_program_file::none;
    if ((st.st_mode & 0222) == 0) return earlier_program_file::read_only;
    if (::faccessat(dir, place.name.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return earlier_program_file::not_writable;
    return earlier_program_file::writable;
}

void write_private_file(const fs::path& file, std::string_view bytes)
{
    // A link gives way to the private file; a pipe, a device, a socket or a folder does not.
    struct stat st{};
    const bool existed = ::lstat(file.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw not_regular(file);
    // Not replaced while another program reads or writes it.
    const unique_fd fd(existed && S_ISREG(st.st_mode)
                           ? ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                           : -1);
    if (fd) lock_file(fd.get(), lock_kind::exclusive, file);
    write_beside_and_rename(file, file, bytes, 0600, 0600);
}

void replace_file(const fs::path& file, std::string_view bytes) { save(file, bytes, nullptr); }

void update_file(const fs::path& file, const change_function& change, mode_t new_mode)
{
    save(file, {}, &change, new_mode);
}

}  // namespace runtime
