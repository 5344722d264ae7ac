// The protocol of a save in place: its copy, the steps under the mark, and settling a mark found.
//
// A save that writes into the file itself (a member saving another's file, a file with other hard
// links) first writes its new bytes whole and synced to a copy: "x.gravando" beside the name it
// saves through, with the file's group and bits (never more than the file gives, and the file's
// owner when root makes it), or, where the saver may not make files there, a name of the file's
// path and inode in a folder of the saver's own; the copy is tied to the file's inode. Then it
// sets the mark (file_mark.h) on the file's inode, synced, before the first byte of the file
// changes, and rewrites it before each step of the save, saying region by region what the file
// may hold should the save die in that step. After the last sync the mark says the file is whole
// by its hash alone; the copy goes, then the mark. A mark of earlier bytes only (O) that the file
// matches leaves it whole: the save died before the file changed, or once it was done.
//
// Where the machine's boot can be told, the marks also say it and the new and earlier bytes whole,
// and a save syncs a fixed number of times: the copy is written, the file marked, the copy named,
// then the copy, the file and the folder synced (on ext4 the first sync commits them all); the
// steps' marks are not synced, and the mark of the end goes with the file's bytes in one sync; the
// copy and the mark then go unsynced. A kill leaves what was written, so a mark of this boot is
// judged as one of every step synced. After a restart only the whole counts: the new bytes, or the
// earlier file with a copy that holds the new bytes; anything else is refused.
//
// Every read and save looks at the mark with one call on the descriptor it holds, whatever name
// it came through and whoever it is. A marked file whose bytes are as the mark allows was cut by
// a save that died: anyone who may write it finishes that save from the copy, itself a save in
// place under the mark, so that a kill while finishing leaves the same state; anyone else is
// refused, as SQLite refuses a connection that may not roll back a hot journal. A marked file
// that holds anything else was changed since by another program: as vim says of a swap file
// older than its file, the copy is never applied; the file is taken as it now is, and the copy
// set aside as "x.gravando.antiga" and said. What a saver who could not read the file left over
// bytes the file still has is never finished: nothing tells the save's bytes from another
// program's, and the file is refused until it is saved whole or a person looks. A filesystem that
// keeps no marks falls back on the copy beside the name alone, with its mark kept whole beside
// it; there a save in place is made only where both can lie beside it.
#include "runtime/file_journal.h"

#include "runtime/file_attributes.h"
#include "runtime/file_errors.h"
#include "runtime/file_io.h"
#include "runtime/file_lock.h"
#include "runtime/file_mark.h"
#include "runtime/file_temporaries.h"
#include "runtime/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace runtime::file_layer::journal {
namespace {

namespace fs = std::filesystem;

constexpr const char* acl_attribute = "system.posix_acl_access";
// What one step of a save writes: its pages' earlier hashes fit in the mark beside a long path.
constexpr off_t step_bytes = 512 * 1024;

enum class got { mark, none, unsupported, unreadable };

got read_mark(int fd, std::string& value)
{
    char buffer[8192];
    const ssize_t n = ::fgetxattr(fd, mark_attribute, buffer, sizeof buffer);
    if (n >= 0) {
        value.assign(buffer, static_cast<std::size_t>(n));
        return got::mark;
    }
    if (errno == ENODATA) return got::none;
    if (errno == ENOTSUP) return got::unsupported;
    if (errno == ERANGE) {
        value = "?";  // longer than any this program sets: damaged
        return got::mark;
    }
    return got::unreadable;
}

// Whether the file open as Fd can carry the mark on its inode, asked as setting it asks, so that
// one who may only write the file is answered too: by removing a name no mark has, which changes
// nothing.
bool takes_marks(int fd)
{
    return ::fremovexattr(fd, "user.varnel.sonda") == 0 || errno != ENOTSUP;
}

// Whether the mark kept beside a copy may go under Name: free, or a file this user may replace. A
// link, a folder, or another user's file in a sticky folder is never followed, replaced or removed.
bool mark_may_take(const fs::path& name)
{
    const unique_fd folder(open_folder(name.parent_path()));
    struct stat f{}, k{};
    if (!folder || ::fstat(folder.get(), &f) != 0) return false;
    if (::fstatat(folder.get(), name.filename().c_str(), &k, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    const uid_t me = ::geteuid();
    return S_ISREG(k.st_mode) && (!(f.st_mode & S_ISVTX) || me == 0 || me == f.st_uid || me == k.st_uid);
}

// ---- where a copy goes ----------------------------------------------------------------------

// Why Folder (made for this user alone where missing) may not hold this user's copies; empty
// where it is this user's own and no one else may write it, as ssh asks of ~/.ssh, so that no one
// else can remove or change a copy in it.
std::string not_own(const fs::path& folder, bool base)
{
    struct stat st{};
    if ((base ? ::stat(folder.c_str(), &st) : ::lstat(folder.c_str(), &st)) != 0) {
        if (base || errno != ENOENT) return std::strerror(errno);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
        if (::lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
    }
    return own_folder_refused(st, ::geteuid());
}

// The folders of this user's own for copies, made one at a time as a copy needs one, in the order
// they are tried: its state folder under the XDG base directories, then, for a user with no home
// that can hold one (a service account's /nonexistent), one of its own in /var/tmp and then /tmp,
// as vim keeps its swap files. Each is used only when it and every folder made on the way are the
// user's and writable by no one else; those passed over are said, with why.
class own_folders {
public:
    own_folders()
    {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h == '/') home = h;
        if (home.empty()) {
            passwd pw{}, *found = nullptr;
            char buffer[4096];
            if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
                home = found->pw_dir;
        }
        if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
            m_places.push_back({state, {"varnel", "gravando"}});
        else if (!home.empty() && home != "/")
            m_places.push_back({home, {".local", "state", "varnel", "gravando"}});
        for (const fs::path& shared : shared_own_folders(::geteuid()))
            m_places.push_back({shared.parent_path(), {shared.filename().string()}});
    }

    // The next folder that can hold a copy, or none; Passed gets those passed over.
    std::optional<fs::path> next(std::string& passed)
    {
        while (m_at < m_places.size()) {
            const place& p = m_places[m_at++];
            fs::path folder = p.base;
            std::string why = p.parts.size() > 1 ? not_own(folder, true) : std::string();
            for (const std::string& part : p.parts) {
                if (!why.empty()) break;
                folder /= part;
                why = not_own(folder, false);
            }
            std::error_code ec;
            const fs::path real = fs::canonical(folder, ec);
            if (why.empty() && !ec) return real;
            passed += passed_over(folder, why.empty() ? ec.message() : why);
        }
        return std::nullopt;
    }

private:
    struct place {
        fs::path base;
        std::vector<std::string> parts;
    };
    std::vector<place> m_places;
    std::size_t m_at = 0;
};

void say_set_aside(const fs::path& file, const fs::path& copy, const fs::path& aside)
{
    runtime::start_up_warning(copy_set_aside(file, copy, aside));
}

// The copy of a save in place: the new bytes, whole and synced under their own name.
struct kept_copy {
    std::unique_ptr<temporary_beside> hidden;
    fs::path name;
    int fd = -1;
    struct stat st{};
    // Its file's marks say the new bytes by their hash: a copy left by a restart is only cleaned up.
    bool synced_once = false;
    void remove() const
    {
        if (fd >= 0 && names_open_file(name, fd)) ::unlink(name.c_str());
        if (!synced_once) sync_folder(name);
    }
};

// What own_as_file makes: a copy, or the mark kept beside one, which no one but its saver writes.
enum class kept_for { copy, mark };

// Gives the copy Fd the group, bits and ACL of the file St (open as File_fd; its owner too, for
// root), so that no one reads it who may not read the file: where the saver cannot give it the
// file's group or ACL, it is the saver's alone (a mark, which the file's readers read too, gives
// its group what others have). A mark has no write bit but its user's.
void own_as_file(int fd, int file_fd, const struct stat& st, kept_for what = kept_for::copy)
{
    mode_t mode = st.st_mode & (what == kept_for::copy ? 0666 : 0644);
    const bool grouped = ::fchown(fd, ::geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) == 0;
    errno = 0;
    const std::optional<std::string> acl =
        sized([&](char* b, std::size_t n) { return ::fgetxattr(file_fd, acl_attribute, b, n); });
    if (acl || (errno != ENODATA && errno != ENOTSUP)) {
        struct stat now{};
        if (!acl || !grouped || ::fchmod(fd, mode) != 0 ||
            ::fsetxattr(fd, acl_attribute, acl->data(), acl->size(), 0) != 0 ||
            // The ACL gives the group's bits its mask: a mark's loses its write bit.
            (what == kept_for::mark && (::fstat(fd, &now) != 0 || ::fchmod(fd, now.st_mode & 07755) != 0)))
            ::fchmod(fd, 0600);
        return;
    }
    if (!grouped) mode = what == kept_for::copy ? 0600 : (mode & ~static_cast<mode_t>(070)) | ((mode & 06) << 3);
    ::fchmod(fd, mode);
}

// Gives a copy that has a name no mark names (a save that died before its mark, or what someone
// left under it) a name that says it is older; empty where it cannot be moved (another user's in
// a sticky folder).
fs::path set_aside(const fs::path& copy)
{
    const unique_fd folder(open_folder(copy.parent_path()));
    if (!folder) return {};
    const std::string leaf = copy.filename().string(), aside = leaf + ".antiga";
    if (rename_aside(folder.get(), leaf, aside) != 0) return {};
    return copy.parent_path() / aside;
}

// Bytes, the new contents of Target (the file St, open as File_fd), kept whole and synced beside it or, where the
// saver may not make files there, in a folder of the saver's own. None fitting (a full disk)
// refuses the save, the file untouched and nothing left beside it. Beside_only: the file takes
// no mark, and a mark kept beside a copy elsewhere is one no reader looks for, so only the place
// beside it will do. Unnamed undoes Before_naming for a name the copy then did not get. Once:
// whether the mark Before_naming set says the new bytes by their hash, so that the copy may have
// its name before its sync (a restart that loses its bytes is told by them), and the copy, the
// mark and the name are synced together.
kept_copy keep_copy(const fs::path& file, const fs::path& target, int file_fd, const struct stat& st,
                    std::string_view bytes, bool beside_only,
                    const std::function<int(const fs::path&, int)>& before_naming, const std::function<void()>& unnamed,
                    const std::function<bool()>& once)
{
    std::string refused;
    own_folders own;
    const auto next = [&]() -> std::optional<fs::path> {
        if (beside_only) return std::nullopt;
        const std::optional<fs::path> folder = own.next(refused);
        if (!folder) return std::nullopt;
        return own_copy(*folder, target, st);
    };
    for (std::optional<fs::path> name = copy_beside(target); name; name = next()) {
        if (beside_only && !mark_may_take(mark_beside(*name))) {
            refused = no_copy_beside(file, name_taken(mark_beside(*name)));
            continue;
        }
        auto copy = std::make_unique<temporary_beside>(file, *name, 0600, true);
        if (!copy->valid()) {
            const int err = copy->error();
            if (err == ENOSPC || err == EDQUOT) write_error(file, err);
            const fs::path folder = name->parent_path();
            if (beside_only)
                refused = no_copy_beside(file, folder_not_written(folder, err));
            else
                refused += refused.empty() ? beside_error(file, folder, err) : passed_over(folder, std::strerror(err));
            continue;
        }
        own_as_file(copy->fd(), file_fd, st);
        tie_copy(copy->fd(), st);
        // The file is marked before the copy has a name: a save that dies in between leaves a
        // mark that says the file is untouched, never a copy no mark names. Marked first, so that
        // where one journal serves both (ext4) the copy's sync takes the mark with it.
        if (const int e = before_naming(*name, copy->fd())) {
            copy->drop();
            write_error(file, e);
        }
        const bool synced_once = once();
        int err = write_at(copy->fd(), bytes, 0);
        if (!err && ((!synced_once && ::fsync(copy->fd()) != 0) || !copy->close() ||
                     (!synced_once && ::fsync(file_fd) != 0)))
            err = errno;
        if (err) {
            copy->drop();
            write_error(file, err);
        }
        // Its name only once whole: a copy under it is always whole new contents. The file holds
        // no mark of an earlier save now, so what has the name is no copy of it: older, set aside.
        for (int round = 0; round < 2; ++round) {
            int moved = ::renameat2(AT_FDCWD, copy->path().c_str(), AT_FDCWD, name->c_str(), RENAME_NOREPLACE);
            if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) moved = ::link(copy->path().c_str(), name->c_str());
            if (moved == 0) {
                copy->renamed();
                // A link, where the folder cannot rename without replacing: the hidden name goes,
                // judged by what the name holds now, not by a link count a mount may keep.
                if (struct stat hidden{}, named{}; ::lstat(copy->path().c_str(), &hidden) == 0 &&
                                                   ::lstat(name->c_str(), &named) == 0 &&
                                                   hidden.st_dev == named.st_dev && hidden.st_ino == named.st_ino)
                    ::unlink(copy->path().c_str());
                kept_copy kept{std::move(copy), *name, -1, {}, synced_once};
                kept.fd = kept.hidden->fd();
                // Before the first byte of the file changes: where one journal serves them all
                // (ext4), the copy's sync takes its name and the file's mark with it.
                if (synced_once && (::fsync(kept.fd) != 0 || ::fsync(file_fd) != 0)) {
                    err = errno;
                    kept.synced_once = false;
                    kept.remove();
                    unnamed();
                    write_error(file, err);
                }
                sync_folder(*name);
                ::fstat(kept.fd, &kept.st);
                return kept;
            }
            err = errno;
            if (err != EEXIST || round == 1) break;
            const fs::path aside = set_aside(*name);
            if (aside.empty()) break;
            say_set_aside(file, *name, aside);
        }
        copy->drop();
        // The mark set for that name names no copy of this save's: it goes before anything else.
        unnamed();
        if (err != EEXIST) write_error(file, err);
        if (beside_only) refused = no_copy_beside(file, name_taken(*name));
        if (refused.empty()) refused = open_error(file, EEXIST);
    }
    throw std::runtime_error(refused.empty() ? open_error(file, EACCES) : refused);
}

// Removes the mark kept beside Copy for the file Fd (where Written, only while its name holds that
// very file), through its folder's descriptor, and what writes of it that died left of its hidden
// files: each is written under the file's exclusive lock, which Fd holds (taken again here, which
// tells whether the filesystem takes locks), so that none is being written. 0 or the error.
int remove_kept_mark(const fs::path& copy, int fd, const struct stat* written = nullptr)
{
    const fs::path kept = mark_beside(copy);
    const unique_fd folder(open_folder(kept.parent_path()));
    if (!folder) return errno == ENOENT ? 0 : errno;
    const std::string leaf = kept.filename().string();
    int err = 0;
    struct stat now{};
    if (::fstatat(folder.get(), leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool ours = S_ISREG(now.st_mode) &&
                          (!written || (now.st_dev == written->st_dev && now.st_ino == written->st_ino));
        if (ours && ::unlinkat(folder.get(), leaf.c_str(), 0) != 0 && errno != ENOENT) err = errno;
    } else if (errno != ENOENT) {
        err = errno;
    }
    remove_left_over_beside(kept, try_lock_whole(fd) == lock_result::taken);
    sync_folder(kept);
    return err;
}

// ---- the steps of a save in place -----------------------------------------------------------

bool clone_unsupported(int err)
{
    return err == EOPNOTSUPP || err == ENOTTY || err == EXDEV || err == EINVAL || err == EPERM || err == ENOSYS ||
           err == EBADF || err == ETXTBSY || err == EISDIR;
}

// The new bytes of Copy written into the file Fd step by step, each step under a mark that says
// what the file may hold should the save die in it.
class stepped_write {
public:
    // Finishing: the file carries Base, the mark of the save that died (on its inode, or where
    // Beside, in the file beside its copy), which it keeps should this one give up.
    // Bytes: the new bytes, where the caller holds them.
    stepped_write(const fs::path& file, int fd, bool readable, const mark& base, off_t old_size, bool finishing = false,
                  bool beside = false, std::optional<std::string_view> bytes = std::nullopt)
        : m_file(file), m_fd(fd), m_readable(readable), m_mark(base), m_old(old_size), m_new(base.new_size),
          m_bytes(bytes), m_finishing(finishing), m_marked(finishing), m_beside(beside)
    {
        // Where the boot can be told, only the first mark and the end are synced; a finish keeps
        // the found mark's way, whose earlier file is the one its saver had. A mark kept beside
        // the copy is synced at every step.
        m_mark.boot = (finishing && base.boot.empty()) || beside ? std::string() : current_boot();
        m_mark.mount = m_mark.boot.empty() ? 0 : mount_of(fd);
        if (!finishing) m_mark.earlier.reset();
        // The new bytes whole, as a found mark of the same hashing says them.
        m_fresh_known = finishing && !base.boot.empty() && !m_mark.boot.empty();
    }

    // Every hash of the earlier bytes the steps need, in one read of them: the pages', and where
    // the file gets shorter, the page the new end falls in up to it and the pages past it; 0 or
    // the error.
    int prepare()
    {
        const hashing kind = hashing_of(m_mark);
        if (m_bytes && !m_finishing) {
            // The new bytes whole, from those held: the first mark says them.
            page_hasher fresh(0, m_new, m_new, kind);
            fresh.feed(0, *m_bytes);
            m_mark.fresh = mark::whole{m_new, fold(fresh.take())};
            m_fresh_known = true;
        }
        if (!m_readable) return 0;
        page_hasher grid(0, m_old, m_old, kind);
        std::vector<page_hasher*> grids{&grid};
        std::optional<page_hasher> end_page, past_end;
        if (m_new < m_old) {
            if (m_new % page) grids.push_back(&end_page.emplace(m_new - m_new % page, m_new, m_new, kind));
            grids.push_back(&past_end.emplace(m_new, m_old, m_old, kind));
        }
        if (const int err = read_pages(m_fd, 0, m_old, grids)) return err;
        m_grid = grid.take();
        if (end_page) m_end_page = end_page->take().front();
        if (past_end) m_past_end = fold(past_end->take());
        if (!m_finishing) m_mark.earlier = mark::whole{m_old, fold(m_grid)};
        return 0;
    }

    // The mark of a save that has not changed the file yet, naming the copy to be Copy (open as
    // Fd); 0 or the error (none where the filesystem keeps no marks). Read_beside: Copy is the
    // name beside the file, where every reader looks for a mark kept beside its copy.
    int mark_untouched(const fs::path& copy, int fd, bool read_beside)
    {
        struct stat c{};
        if (::fstat(fd, &c) != 0) return errno;
        m_read_beside = read_beside;
        m_mark.copy = copy;
        m_mark.copy_dev = c.st_dev;
        m_mark.copy_ino = c.st_ino;
        // Its user as the filesystem says: one without owners (FAT) gives every file the mount's.
        m_mark.saver = c.st_uid;
        // Synced by the caller with the copy, before the copy has its name.
        return set({earlier(0, m_old)}, false);
    }

    // Whether only the first mark and the end are synced.
    bool synced_once() const { return !m_mark.boot.empty(); }

    // A save given up before the file changed, its copy gone or never named: its mark goes.
    void abandon()
    {
        if (m_marked && !m_beside) ::fremovexattr(m_fd, mark_attribute);
        if (m_marked && m_beside) remove_kept();
        m_marked = false;
    }

    // Gives 0 once the file holds the new bytes of Copy, synced, and its mark is gone; before the
    // file changed, the error that refuses the save, the file marked as before it (the caller
    // removes its copy, then abandons); after, throws with the copy named.
    int run(int copy)
    {
        m_copy = copy;
        int err = by_clone();
        if (err == -1) err = by_writes();
        if (err) give_back();
        return err;
    }

private:
    // Sets the mark; before the file first changed a failure gives its error, after it throws.
    // Synced: where the boot cannot be told, each mark is, before the step it is set for.
    int set(std::vector<region> regions, bool synced = true)
    {
        m_mark.regions = std::move(regions);
        // The file as the mark is set: what lets a region its saver could not read be told later.
        struct stat now{};
        if (::fstat(m_fd, &now) != 0) {
            if (m_changed) failed(errno);
            return errno;
        }
        m_mark.file = state_of(now);
        const std::string value = encode(m_mark);
        const bool each = synced && m_mark.boot.empty();
        if (!m_beside && ::fsetxattr(m_fd, mark_attribute, value.data(), value.size(), 0) == 0 &&
            (!each || ::fsync(m_fd) == 0)) {
            m_marked = true;
            return 0;
        }
        int err = m_beside ? ENOTSUP : errno;
        // A filesystem that keeps no marks: the mark goes whole and synced into a file beside the
        // copy, with the copy's owner, group and bits, before the file changes.
        if (err == ENOTSUP && (!m_changed || m_beside) && m_read_beside) {
            m_beside = true;
            if (!(err = write_beside(now, encode(m_mark)))) {
                m_marked = true;
                return 0;
            }
        }
        if (m_changed) failed_with_copy(m_file, err, m_mark.copy);
        return err;
    }
    int write_beside(const struct stat& st, const std::string& value)
    {
        const fs::path name = mark_beside(m_mark.copy);
        temporary_beside tmp(m_file, name, 0600, true);
        if (!tmp.valid()) return tmp.error();
        own_as_file(tmp.fd(), m_fd, st, kept_for::mark);
        if (const int err = write_at(tmp.fd(), value, 0)) return err;
        struct stat kept{};
        if (::fstat(tmp.fd(), &kept) != 0 || ::fsync(tmp.fd()) != 0 || !tmp.close()) return errno;
        if (::rename(tmp.path().c_str(), name.c_str()) != 0) return errno;
        tmp.renamed();
        m_kept = kept;
        sync_folder(name);
        return 0;
    }
    void unmark() const
    {
        if (!m_beside) {
            if (::fremovexattr(m_fd, mark_attribute) != 0 && errno != ENODATA) failed(errno);
            // A mark of the whole file left by a restart only says it is whole.
            if (m_mark.boot.empty() && ::fsync(m_fd) != 0) failed(errno);
            return;
        }
        if (const int err = remove_kept()) failed(err);
    }
    // Removes the mark kept beside the copy where its name still holds the file this save wrote
    // there, never what another put under it; 0 or the error.
    int remove_kept() const { return remove_kept_mark(m_mark.copy, m_fd, &m_kept); }
    [[noreturn]] void failed(int err) const { failed_with_copy(m_file, err, m_mark.copy); }
    // Given up before the file changed: the file gets back the mark it had before, its own
    // "untouched" or that of the save being finished, never none while a copy has its name.
    void give_back()
    {
        if (!m_marked || m_changed) return;
        if (!m_finishing) {
            set({earlier(0, m_old)});
            return;
        }
        // As found, its boot too: what it says was never checked after a restart.
        m_mark.boot = m_original.boot;
        m_mark.mount = m_original.mount;
        set(m_original.regions);
    }

    // The earlier bytes of [From, To): by their hash, or unknown where the saver may not read.
    region earlier(off_t from, off_t to) const
    {
        region r{m_readable ? 'O' : 'X', from, to, 0, {}};
        if (!m_readable) return r;
        std::vector<std::int64_t> pages(m_grid.begin() + from / page, m_grid.begin() + (to + page - 1) / page);
        r.hash = fold(pages);
        return r;
    }
    // A step over [From, To): each page new or earlier, or not there yet.
    region step(off_t from, off_t to, off_t size)
    {
        if (from >= size) return {'A', from, to, 0, {}};
        if (!m_readable) return {'X', from, to, 0, {}};
        // Steps start on a page, and the file up to Size holds what prepare read there.
        region r{'P', from, to, 0, {}};
        for (off_t a = from; a < to; a += page)
            r.pages.push_back(a >= size ? -1 : m_grid[static_cast<std::size_t>(a / page)]);
        return r;
    }
    std::vector<region> around(off_t done, region current, off_t rest_to, bool tail)
    {
        std::vector<region> out;
        if (done > 0) out.push_back({'N', 0, done, 0, {}});
        const off_t end = current.to;
        out.push_back(std::move(current));
        if (end < rest_to) out.push_back(earlier(end, rest_to));
        if (tail) out.push_back({'N', m_old, m_new, 0, {}});
        return out;
    }

    // Cuts the file to the new size, under a mark that allows it cut or not. Done: what is new.
    void cut(off_t done)
    {
        std::vector<region> regions;
        if (done > 0) regions.push_back({'N', 0, done, 0, {}});
        // The page the new end falls in holds earlier bytes only up to that end once cut.
        if (m_readable) {
            m_grid.resize(static_cast<std::size_t>((m_new + page - 1) / page));
            if (m_new % page) m_grid.back() = m_end_page;
        }
        if (done < m_new) regions.push_back(earlier(done, m_new));
        // Past the new end: the earlier bytes, or nothing once cut.
        regions.push_back({m_readable ? 'T' : 'X', m_new, m_old, m_readable ? m_past_end : 0, {}});
        if (const int err = set(std::move(regions))) failed(err);
        m_changed = true;
        if (::ftruncate(m_fd, m_new) != 0) failed(errno);
        m_cut = true;
    }

    // On a filesystem that shares blocks (btrfs, XFS), each step gives the file the copy's blocks:
    // no new room is needed, on a full copy-on-write disk too. -1 where it cannot share them (the
    // file as it was).
    int by_clone()
    {
        const off_t aligned = m_new / page * page;
        if (aligned == 0) return -1;
        for (off_t a = 0; a < aligned; a += step_bytes)
            if (const int err = clone_step(a, std::min(a + step_bytes, aligned), false)) return err;
        // The copy's end is taken only where it is the file's end too: the file is cut first.
        if (m_new < m_old) cut(aligned);
        if (aligned < m_new) clone_step(aligned, m_new, true);
        return finish();
    }

    int clone_step(off_t a, off_t b, bool to_end)
    {
        const off_t size = m_cut ? m_new : std::max(m_old, a);
        if (const int err = set(around(a, step(a, b, size), m_cut ? m_new : m_old, false))) {
            if (m_changed) failed(err);
            return err;
        }
        file_clone_range range{};
        range.src_fd = m_copy;
        range.src_offset = static_cast<std::uint64_t>(a);
        range.src_length = to_end ? 0 : static_cast<std::uint64_t>(b - a);
        range.dest_offset = static_cast<std::uint64_t>(a);
        if (::ioctl(m_fd, FICLONERANGE, &range) != 0) {
            const int err = errno;
            if (m_changed) failed(err);
            // Nothing shared yet: refused (a full disk), or written instead, the mark kept, as it
            // holds for the file as it is.
            return clone_unsupported(err) ? -1 : err;
        }
        m_changed = true;
        return 0;
    }

    int by_writes()
    {
        // The whole range, not just past the earlier end: a sparse file's holes take space when
        // written too.
        int reserved = m_new > 0 ? -1 : 0;
        while (reserved != 0) {
            reserved = ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, m_new);
            if (reserved != 0 && errno != EINTR) break;
        }
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
        if (m_new < m_old) cut(0);
        bool tail = false;
        // Where room cannot be reserved, the bytes past the earlier end go first, and are cut off
        // again when they do not fit: the earlier file stays whole.
        if (reserved != 0 && m_new > m_old) {
            std::vector<region> regions{earlier(0, m_old), step(m_old, m_new, m_old)};
            if (const int err = set(std::move(regions)); err) return err;
            m_changed = true;
            if (const int err = copy_range(m_old, m_new)) {
                if (::ftruncate(m_fd, m_old) != 0 || ::fsync(m_fd) != 0) failed(err);
                // As it was: the save is given up as one that changed nothing.
                m_changed = false;
                return err;
            }
            tail = true;
        }
        const off_t limit = tail ? m_old : m_new, rest = std::min(m_old, m_new);
        for (off_t a = 0; a < limit; a += step_bytes) {
            const off_t b = std::min(a + step_bytes, limit);
            const off_t size = m_cut ? m_new : std::max(m_old, tail ? m_new : a);
            const int err = set(around(a, step(a, b, size), rest, tail));
            if (err) {
                if (m_changed) failed(err);
                return err;
            }
            m_changed = true;
            if (const int e = copy_range(a, b)) failed(e);
        }
        return finish();
    }

    int copy_range(off_t from, off_t to)
    {
        // A save holds the bytes it put in the copy.
        if (m_bytes)
            return write_at(m_fd, m_bytes->substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
                            from);
        std::string buffer(static_cast<std::size_t>(std::min<off_t>(to - from, step_bytes)), '\0');
        for (off_t a = from; a < to;) {
            const auto n = static_cast<std::size_t>(std::min<off_t>(to - a, step_bytes));
            if (const int err = read_at(m_copy, buffer.data(), n, a)) return err;
            if (const int err = write_at(m_fd, std::string_view(buffer.data(), n), a)) return err;
            a += static_cast<off_t>(n);
        }
        return 0;
    }

    // The file holds the new bytes, synced; the mark now says so by their hash alone, so that the
    // copy may go before the mark does (done) and a save that dies in between leaves a file whole.
    // Where the steps' marks were not synced, the mark of the whole goes with the bytes in one
    // sync: after a restart it holds only where the file matches it.
    int finish()
    {
        m_changed = true;
        if (::ftruncate(m_fd, m_new) != 0) failed(errno);
        const bool together = m_marked && !m_beside && !m_mark.boot.empty();
        if (!together && ::fsync(m_fd) != 0) failed(errno);
        if (!m_marked) return 0;
        int err = 0;
        std::uint64_t whole = m_mark.fresh.hash;
        if (!m_fresh_known) whole = fold(hashes_of(m_copy, 0, m_new, m_new, err, hashing_of(m_mark)));
        if (err) failed(err);
        if ((err = set({{'O', 0, m_new, whole, {}}}, !together))) failed(err);
        if (together && ::fsync(m_fd) != 0) failed(errno);
        return 0;
    }

public:
    // The copy gone, the mark goes.
    void done()
    {
        if (m_marked) unmark();
        m_marked = false;
    }

private:

    const fs::path& m_file;
    int m_fd;
    bool m_readable;
    int m_copy = -1;
    mark m_mark;
    off_t m_old, m_new;
    std::optional<std::string_view> m_bytes;
    bool m_fresh_known = false;
    std::vector<std::int64_t> m_grid;
    // Of the earlier bytes where the file gets shorter: the page of the new end up to it, and
    // past it, folded.
    std::int64_t m_end_page = -1;
    std::uint64_t m_past_end = 0;
    bool m_finishing;
    const mark m_original = m_mark;
    bool m_marked, m_changed = false, m_cut = false, m_beside;
    // Finishing: the copy was found beside the file.
    bool m_read_beside = m_beside;
    // The mark this save kept beside the copy, as written.
    struct stat m_kept{};
};

// ---- a mark found ---------------------------------------------------------------------------

// Whether Fd's bytes in [From, To) are Copy's.
bool same_bytes(int fd, int copy, off_t from, off_t to)
{
    constexpr off_t chunk = 1024 * 1024;
    const auto most = static_cast<std::size_t>(std::clamp<off_t>(to - from, 0, chunk));
    std::string a(most, '\0'), b(most, '\0');
    for (off_t at = from; at < to; at += chunk) {
        const auto n = static_cast<std::size_t>(std::min(chunk, to - at));
        if (read_at(fd, a.data(), n, at) || read_at(copy, b.data(), n, at)) return false;
        if (std::memcmp(a.data(), b.data(), n) != 0) return false;
    }
    return true;
}

enum class left { as_the_save_left_it, changed_since, cannot_tell, cut_by_restart, copy_not_whole };

// Whether M was set by a save that synced only its first mark, before this machine last started
// (or on another machine), or on a mount of the filesystem (the file open as Fd) gone since: what
// its later marks said may never have reached the disk.
bool from_before_restart(const mark& m, int fd)
{
    return !m.boot.empty() && (m.boot != current_boot() || (m.mount != 0 && m.mount != mount_of(fd)));
}

// Whether Fd, Size long, holds the bytes Whole says.
bool holds(int fd, const mark& m, const mark::whole& whole, off_t size)
{
    int err = 0;
    return size == whole.size && fold(hashes_of(fd, 0, size, size, err, hashing_of(m))) == whole.hash && !err;
}

// Whether the file Fd, Size long, is the earlier file M names as a whole.
bool is_earlier_file(int fd, const mark& m, off_t size) { return m.earlier && holds(fd, m, *m.earlier, size); }

// Whether the file Fd (St) holds what the mark allows a save that died to leave. Bytes the file
// still has where its saver could not read it (X) cannot be told from another program's: a size
// and a time can be put back as they were. After a restart only the earlier file whole can be
// told here (the new bytes whole are settled before), finished only from a copy that reached the
// disk whole; anything else may be the save's bytes that reached the disk in any order.
left how_left(int fd, int copy, const mark& m, const struct stat& st)
{
    const off_t size = st.st_size;
    if (from_before_restart(m, fd)) {
        if (!is_earlier_file(fd, m, size)) return left::cut_by_restart;
        struct stat c{};
        return ::fstat(copy, &c) == 0 && holds(copy, m, m.fresh, c.st_size) ? left::as_the_save_left_it
                                                                              : left::copy_not_whole;
    }
    if (size == m.new_size && same_bytes(fd, copy, 0, size)) return left::as_the_save_left_it;
    if (size > m.regions.back().to) return left::changed_since;
    bool unknown = false;
    std::string buffer(static_cast<std::size_t>(page), '\0');
    for (const region& r : m.regions) {
        if (r.kind == 'X') {
            unknown = unknown || size > r.from;
        } else if (r.kind == 'N') {
            if (size < r.to || !same_bytes(fd, copy, r.from, r.to)) return left::changed_since;
        } else if (r.kind == 'O' || r.kind == 'T') {
            // T: cut away whole, or there whole.
            if (r.kind == 'T' && size <= r.from) continue;
            int err = 0;
            if (size < r.to || fold(hashes_of(fd, r.from, r.to, size, err, hashing_of(m))) != r.hash || err)
                return left::changed_since;
        } else if (r.kind == 'A') {
            if (size > r.from && !same_bytes(fd, copy, r.from, std::min(size, r.to))) return left::changed_since;
        } else {
            for (std::size_t i = 0; i < r.pages.size(); ++i) {
                const off_t a = r.from + static_cast<off_t>(i) * page;
                if (a >= size) break;
                const off_t end = std::min({a + page, r.to, size});
                const auto n = static_cast<std::size_t>(end - a);
                if (read_at(fd, buffer.data(), n, a)) return left::changed_since;
                const bool earlier =
                    r.pages[i] >= 0 && page_hash(std::string_view(buffer.data(), n), hashing_of(m)) == r.pages[i];
                const bool fresh = end <= m.new_size && same_bytes(fd, copy, a, end);
                if (!earlier && !fresh) return left::changed_since;
            }
        }
    }
    if (unknown) return left::cannot_tell;
    return left::as_the_save_left_it;
}

// Whether the mark says the save had not changed the file yet and the file is indeed as it was
// (or, after a restart, the file is the earlier one whole).
bool untouched(int fd, const mark& m, off_t size)
{
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) return false;
    if (from_before_restart(m, fd) && is_earlier_file(fd, m, size)) return true;
    for (const region& r : m.regions)
        if (r.kind != 'O') return false;
    if (size != m.regions.back().to) return false;
    for (const region& r : m.regions) {
        int err = 0;
        if (fold(hashes_of(fd, r.from, r.to, size, err, hashing_of(m))) != r.hash || err) return false;
    }
    return true;
}

// Finishes the save that died from Copy: its bytes written into the file Fd (locked exclusive)
// as a save in place, under the mark M (on the inode, or where Beside in the file beside the
// copy), then the copy goes. Where the
// copy cannot be removed, the file is whole and said so.
void finish_from(const fs::path& file, int fd, const found_copy& copy, const mark& m, off_t size, bool beside)
{
    stepped_write writing(file, fd, true, m, size, true, beside);
    // Its steps' marks unsynced too: the copy and the mark found reach the disk before the file
    // changes, as a save's do.
    if (writing.synced_once()) {
        if (::fsync(copy.fd.get()) != 0 || ::fsync(fd) != 0) failed_with_copy(file, errno, copy.name);
        // Its name, where this user may read its folder.
        if (const unique_fd folder(::openat(copy.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
            ::fsync(folder.get());
    }
    int err = writing.prepare();
    if (!err) err = writing.run(copy.fd.get());
    if (err) failed_with_copy(file, err, copy.name);
    if (const int e = copy.remove()) {
        writing.done();
        throw std::runtime_error(copy_not_removed(file, copy.name, e));
    }
    writing.done();
}

// Finish_from, for What: a read that cannot finish the save is refused as one of a file that may
// be cut (it stays marked), never read as empty or whole; a save is refused with what failed.
void finish(const fs::path& file, int fd, const found_copy& copy, const mark& m, off_t size, bool beside,
            purpose what)
{
    try {
        finish_from(file, fd, copy, m, size, beside);
    } catch (const interrupted_save&) {
        throw;
    } catch (const std::exception& e) {
        if (what != purpose::read) throw;
        throw interrupted_save(interrupted(file, copy.owner, copy.name, unfinished_why(e.what())));
    }
}

}  // namespace

marked carries_mark(int fd)
{
    std::string value;
    switch (read_mark(fd, value)) {
    case got::mark: return marked::yes;
    case got::none: return marked::no;
    default: return marked::cannot_tell;
    }
}

namespace {

// Settles the mark M found for the file Fd (St), its copy Copy; Beside: the mark is kept in the
// file beside the copy, not on the inode.
void settle_found(const fs::path& file, int fd, const struct stat& st, const mark& m, const found_copy& copy,
                  bool beside, bool writable, purpose what)
{
    const auto unmark = [&] {
        if (!beside) {
            if (::fremovexattr(fd, mark_attribute) != 0 && errno != ENODATA) write_error(file, errno);
            ::fsync(fd);
        } else {
            remove_kept_mark(copy.name, fd);
        }
    };
    const bool usable = copy.state == copy_state::usable;
    if (from_before_restart(m, fd) && holds(fd, m, m.fresh, st.st_size)) {
        // The new bytes whole, synced with the mark of the end: the save was done. Its copy goes
        // only where it holds these very bytes; any other is never applied, and set aside.
        if (!writable) return;
        if (usable && !same_bytes(fd, copy.fd.get(), 0, st.st_size)) {
            unmark();
            say_set_aside(file, copy.name, copy.set_aside());
            return;
        }
        if (usable && copy.removable()) copy.remove();
        unmark();
        return;
    }
    if (untouched(fd, m, st.st_size) && !(usable && writable)) {
        // Died before the file changed, or once it was whole and synced: the file is whole. Its
        // mark stays while the copy keeps its name, so that its saver's next save tells it apart.
        if (writable && (copy.state == copy_state::absent || copy.state == copy_state::other)) unmark();
        return;
    }
    if (copy.state == copy_state::unreadable)
        throw interrupted_save(interrupted(file, copy.owner, copy.name, only_its_user_reads(copy.owner)));
    if (!usable) {
        // Nothing of the file is read: a whole new file makes it whole again.
        if (what == purpose::replace && writable) return;
        throw interrupted_save(copy_gone(file, copy.name, beside ? mark_beside(copy.name) : fs::path()));
    }
    // One who may not read the file cannot tell what it holds.
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        if (what == purpose::replace) return;
        throw interrupted_save(interrupted(file, copy.owner, copy.name, readers_finish));
    }
    switch (how_left(fd, copy.fd.get(), m, st)) {
    case left::copy_not_whole:
        // After a restart, the earlier file whole beside a copy that never reached the disk whole:
        // the save died before the file changed.
    case left::changed_since:
        // Changed since by another program: taken as it is, the older copy never applied.
        if (!writable) return;
        unmark();
        say_set_aside(file, copy.name, copy.set_aside());
        return;
    case left::cannot_tell:
        if (what == purpose::replace && writable) return;
        throw interrupted_save(
            interrupted(file, copy.owner, copy.name, cannot_tell_why(file, beside ? mark_beside(copy.name) : fs::path())));
    case left::cut_by_restart:
        if (what == purpose::replace && writable) return;
        throw interrupted_save(interrupted(file, copy.owner, copy.name,
                                           cut_by_restart_why(file, beside ? mark_beside(copy.name) : fs::path())));
    case left::as_the_save_left_it: break;
    }
    if (!writable) throw interrupted_save(interrupted(file, copy.owner, copy.name, writers_finish));
    // Where nothing on the file says a save is being finished, the copy must go once it is: a
    // finish that could not remove it would leave a copy for the next reader to finish again.
    if (beside && !copy.removable())
        throw interrupted_save(interrupted(file, copy.owner, copy.name, removers_finish));
    finish(file, fd, copy, m, st.st_size, beside, what);
}

// Says once in the log a copy beside a file that nothing ties to it.
void say_untied(const fs::path& file, const fs::path& copy)
{
    static std::mutex guard;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(guard);
    if (said.insert(copy.string()).second) runtime::start_up_warning(untied_copy(file, copy));
}

}  // namespace

void settle(const fs::path& file, const fs::path& target, int fd, bool writable, purpose what)
{
    std::string value;
    if (read_mark(fd, value) != got::mark) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) read_error(file, errno);
    const std::optional<mark> m = decode(value);
    // Damaged, another file's, or naming what is no copy of this file: nothing it names is touched.
    if (!m || m->file.dev != st.st_dev || m->file.ino != st.st_ino) throw interrupted_save(damaged_mark(file));
    const found_copy copy = find_copy(*m, file, target, fd, st, writable);
    if (copy.state == copy_state::not_a_copy_name) throw interrupted_save(damaged_mark(file));
    settle_found(file, fd, st, *m, copy, false, writable, what);
}

void settle_unmarked(const fs::path& file, const fs::path& target, int fd, bool writable, purpose what)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0) read_error(file, errno);
    const fs::path name = copy_beside(target);
    found_copy copy = copy_named(name, st, fd, writable);
    const std::optional<mark> m = mark_kept_beside(copy, st, fd);
    if (!m) {
        // Nothing ties it to the file: never applied, never removed.
        if (copy.state != copy_state::absent) say_untied(file, name);
        return;
    }
    if (copy.state == copy_state::usable &&
        !(copy.st.st_uid == m->saver && copy.st.st_dev == m->copy_dev && copy.st.st_ino == m->copy_ino &&
          copy.st.st_size == m->new_size))
        copy.state = copy_state::other;
    if (copy.state == copy_state::unreadable && copy.owner != m->saver) copy.state = copy_state::other;
    settle_found(file, fd, st, *m, copy, true, writable, what);
}

void save_in_place(const fs::path& file, const fs::path& target, int fd, bool readable, const struct stat& st,
                   std::string_view bytes)
{
    mark base;
    base.saver = ::geteuid();
    base.new_size = static_cast<off_t>(bytes.size());
    const bool beside_only = !takes_marks(fd);
    stepped_write writing(file, fd, readable, base, st.st_size, false, beside_only, bytes);
    if (const int err = writing.prepare()) read_error(file, err);
    const fs::path beside = copy_beside(target);
    const auto mark_untouched = [&](const fs::path& name, int hidden) {
        return writing.mark_untouched(name, hidden, name == beside);
    };
    std::optional<kept_copy> kept;
    try {
        kept.emplace(keep_copy(file, target, fd, st, bytes, beside_only, mark_untouched, [&] { writing.abandon(); },
                               [&] { return writing.synced_once(); }));
    } catch (...) {
        writing.abandon();
        throw;
    }
    const kept_copy& copy = *kept;
    if (const int err = writing.run(copy.fd)) {
        copy.remove();
        writing.abandon();
        write_error(file, err);
    }
    copy.remove();
    writing.done();
}

}  // namespace runtime::file_layer::journal
