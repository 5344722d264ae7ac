// The copy of a save in place, and the mark that ties it to the file.
//
// A save that writes into the file itself (a member saving another's file, a file with other hard
// links) first writes its new bytes whole and synced to a copy: "x.gravando" beside the name it
// saves through, with the file's group and bits (never more than the file gives, and the file's
// owner when root makes it), or, where the saver may not make files there, a name of the file's
// path and inode in a folder of the saver's own. Then it sets the mark (mark_attribute) on the
// file's inode, synced, before the first byte of the file changes, and rewrites it before each
// step of the save: the mark names the copy (its path, device and inode), the saver, and, region
// by region, what the file may hold should the save die in that step: the new bytes (N), the
// earlier ones by their hash (O), either of them page by page or nothing past the end (P), the new
// ones or nothing past the end (A), the earlier ones or nothing once cut (T), or what cannot be
// told (X, a saver who may not read the file). After the last sync the mark says the file is whole
// by its hash alone; the copy goes, then the mark. A mark of earlier bytes only (O) that the file
// matches leaves it whole: the save died before the file changed, or once it was done.
//
// Every read and save looks at the mark with one call on the descriptor it holds, whatever name
// it came through and whoever it is. A marked file whose bytes are as the mark allows was cut by
// a save that died: anyone who may write it finishes that save from the copy, itself a save in
// place under the mark, so that a kill while finishing leaves the same state; anyone else is
// refused, as SQLite refuses a connection that may not roll back a hot journal. A marked file
// that holds anything else was changed since by another program: as vim says of a swap file
// older than its file, the copy is never applied; the file is taken as it now is, and the copy
// set aside as "x.gravando.antiga" and said. A copy whose user could not have written the file is
// no copy. A filesystem that keeps no marks falls back on the copy beside the name alone.
#include "runtime/file_journal.h"

#include "runtime/file_attributes.h"
#include "runtime/file_errors.h"
#include "runtime/file_io.h"
#include "runtime/file_lock.h"
#include "runtime/file_temporaries.h"
#include "runtime/program.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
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

// The unit a kill can leave half old, half new: the kernel copies a write into the file, and a
// filesystem shares blocks, page by page (4 KiB, or a multiple of it).
constexpr off_t page = 4096;
// What one step of a save writes: its pages' earlier hashes fit in the mark beside a long path.
constexpr off_t step_bytes = 512 * 1024;
// Regions a mark may describe: a finished part, a step, the earlier rest, a tail written first.
constexpr std::size_t most_regions = 6;
constexpr const char* mark_header = "varnel-gravando 1";
// The name of a copy set aside, older than its file.
constexpr const char* older_suffix = ".antiga";

// ---- hashes ---------------------------------------------------------------------------------

std::uint64_t fnv(std::string_view bytes, std::uint64_t h = 14695981039346656037ULL)
{
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// FNV-1a over 8-byte words, then the bytes left: a page is hashed at the pace it is read.
std::int64_t page_hash(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037ULL;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        h = (h ^ word) * 1099511628211ULL;
    }
    h = fnv(bytes.substr(at), h);
    return static_cast<std::int64_t>((h ^ (h >> 32)) & 0xffffffffULL);
}

std::uint64_t fold(const std::vector<std::int64_t>& pages)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::int64_t p : pages) {
        const auto v = static_cast<std::uint32_t>(p);
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        h = fnv(std::string_view(b, 4), h);
    }
    return h;
}

// The hashes of Fd's bytes in [From, To), page by page from From; -1 for a page past Size.
std::vector<std::int64_t> hashes_of(int fd, off_t from, off_t to, off_t size, int& err)
{
    std::vector<std::int64_t> out;
    std::string buffer(static_cast<std::size_t>(page), '\0');
    for (off_t a = from; a < to; a += page) {
        const off_t end = std::min({a + page, to, std::max(size, a)});
        if (end <= a) {
            out.push_back(-1);
            continue;
        }
        if ((err = read_at(fd, buffer.data(), static_cast<std::size_t>(end - a), a))) return {};
        out.push_back(page_hash(std::string_view(buffer.data(), static_cast<std::size_t>(end - a))));
    }
    return out;
}

// ---- the mark -------------------------------------------------------------------------------

struct region {
    char kind = 'X';
    off_t from = 0, to = 0;
    std::uint64_t hash = 0;             // O
    std::vector<std::int64_t> pages;    // P: earlier hash of each page, -1 where it had none
};

struct mark {
    fs::path copy;
    dev_t copy_dev = 0;
    ino_t copy_ino = 0;
    uid_t saver = 0;
    off_t new_size = 0;
    std::vector<region> regions;
};

std::string encode(const mark& m)
{
    std::string out = std::string(mark_header) + "\ncopia " + std::to_string(m.copy_dev) + " " +
                      std::to_string(m.copy_ino) + " " + std::to_string(m.saver) + " " + std::to_string(m.new_size) + "\n";
    char hex[24];
    for (const region& r : m.regions) {
        out += r.kind;
        out += " " + std::to_string(r.from) + " " + std::to_string(r.to);
        if (r.kind == 'O' || r.kind == 'T') {
            std::snprintf(hex, sizeof hex, " %016llx", static_cast<unsigned long long>(r.hash));
            out += hex;
        }
        for (const std::int64_t p : r.pages) {
            if (p < 0) {
                out += " -";
                continue;
            }
            std::snprintf(hex, sizeof hex, " %08llx", static_cast<unsigned long long>(p));
            out += hex;
        }
        out += "\n";
    }
    return out + "caminho " + m.copy.string();
}

// A mark as a save sets it, or nothing: whoever may write the file may set one, so it is read as
// from outside.
std::optional<mark> decode(std::string_view text)
{
    std::size_t at = 0;
    const auto line = [&]() -> std::optional<std::string_view> {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view l = text.substr(at, end - at);
        at = end + 1;
        return l;
    };
    std::vector<std::string_view> words;
    const auto split = [&](std::string_view l) {
        words.clear();
        for (std::size_t i = 0; i <= l.size();) {
            const std::size_t sp = std::min(l.find(' ', i), l.size());
            words.push_back(l.substr(i, sp - i));
            i = sp + 1;
        }
    };
    const auto number = [](std::string_view w, auto& out, int base = 10) {
        if (w.empty() || w.size() > 20) return false;
        const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out, base);
        return ec == std::errc() && p == w.data() + w.size() && out >= 0;
    };
    const auto header = line();
    if (!header || *header != mark_header) return std::nullopt;
    const auto copy = line();
    if (!copy) return std::nullopt;
    split(*copy);
    mark m;
    unsigned long long dev = 0, ino = 0, saver = 0;
    long long size = 0;
    if (words.size() != 5 || words[0] != "copia" || !number(words[1], dev) || !number(words[2], ino) ||
        !number(words[3], saver) || !number(words[4], size))
        return std::nullopt;
    m.copy_dev = static_cast<dev_t>(dev);
    m.copy_ino = static_cast<ino_t>(ino);
    m.saver = static_cast<uid_t>(saver);
    m.new_size = static_cast<off_t>(size);
    for (;;) {
        if (text.substr(at).starts_with("caminho ")) break;
        const auto l = line();
        if (!l || m.regions.size() == most_regions) return std::nullopt;
        split(*l);
        region r;
        long long from = 0, to = 0;
        if (words.size() < 3 || words[0].size() != 1 || !number(words[1], from) || !number(words[2], to) || to < from)
            return std::nullopt;
        r.kind = words[0][0];
        r.from = static_cast<off_t>(from);
        r.to = static_cast<off_t>(to);
        // Regions follow one another from the start.
        if (r.from != (m.regions.empty() ? 0 : m.regions.back().to)) return std::nullopt;
        if (r.kind == 'N' || r.kind == 'X' || r.kind == 'A') {
            if (words.size() != 3 || (r.kind != 'X' && r.to > m.new_size)) return std::nullopt;
        } else if (r.kind == 'O' || r.kind == 'T') {
            unsigned long long h = 0;
            if (words.size() != 4 || words[3].size() != 16 || !number(words[3], h, 16)) return std::nullopt;
            r.hash = h;
        } else if (r.kind == 'P') {
            const off_t count = (r.to - r.from + page - 1) / page;
            if (static_cast<off_t>(words.size()) - 3 != count) return std::nullopt;
            for (std::size_t i = 3; i < words.size(); ++i) {
                long long p = 0;
                if (words[i] == "-") p = -1;
                else if (words[i].size() != 8 || !number(words[i], p, 16)) return std::nullopt;
                r.pages.push_back(p);
            }
        } else {
            return std::nullopt;
        }
        m.regions.push_back(std::move(r));
    }
    m.copy = fs::path(std::string(text.substr(at + 8)));
    if (m.regions.empty() || !m.copy.is_absolute()) return std::nullopt;
    return m;
}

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

// ---- where a copy goes ----------------------------------------------------------------------

fs::path copy_beside(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    const std::string name = temporary_stem(folder, target.filename().string()) + ".gravando";
    return folder.empty() ? fs::path(name) : folder / name;
}

fs::path absolute_path(const fs::path& p)
{
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return ec ? p : a;
}

// Folder (made for this user alone where missing) is this user's own and no one else may write
// it: as ssh asks of ~/.ssh, so that no one else can remove or change a copy in it.
bool own_folder(const fs::path& folder, bool base)
{
    struct stat st{};
    if ((base ? ::stat(folder.c_str(), &st) : ::lstat(folder.c_str(), &st)) != 0) {
        if (base || errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0) return false;
        if (::lstat(folder.c_str(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// The folders of this user's own for copies, in the order they are tried: its state folder under
// the XDG base directories, then, for a user with no home that can hold one (a service account's
// /nonexistent), one of its own in /var/tmp and then /tmp, as vim keeps its swap files. Each is
// used only when it and every folder made on the way are the user's and writable by no one else.
std::vector<fs::path> own_copy_folders()
{
    std::vector<fs::path> out;
    const auto under = [&](const fs::path& base, std::initializer_list<const char*> parts) {
        if (!own_folder(base, true)) return;
        fs::path p = base;
        for (const char* part : parts) {
            p /= part;
            if (!own_folder(p, false)) return;
        }
        out.push_back(p);
    };
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h == '/') home = h;
    if (home.empty()) {
        passwd pw{}, *found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        under(state, {"varnel", "gravando"});
    else if (!home.empty() && home != "/")
        under(home, {".local", "state", "varnel", "gravando"});
    const std::string mine = "varnel-gravando-" + std::to_string(::geteuid());
    for (const char* tmp : {"/var/tmp", "/tmp"}) {
        const fs::path p = fs::path(tmp) / mine;
        if (own_folder(p, false)) out.push_back(p);
    }
    return out;
}

// The name in Folder of the copy of Target, the file St: its whole path, "/" as "%", and its inode.
fs::path own_copy(const fs::path& folder, const fs::path& target, const struct stat& st)
{
    std::error_code ec;
    const fs::path parent = target.parent_path().empty() ? "." : target.parent_path();
    const fs::path where = fs::weakly_canonical(fs::absolute(parent, ec), ec);
    std::string name = (where / target.filename()).string();
    std::replace(name.begin(), name.end(), '/', '%');
    name += "@" + std::to_string(st.st_ino);
    return folder / (temporary_stem(folder, name) + ".gravando");
}

void say_set_aside(const fs::path& file, const fs::path& copy, const fs::path& aside)
{
    runtime::start_up_warning("A cópia \"" + copy.string() + "\" de uma gravação interrompida do arquivo \"" +
                              file.string() + "\" é mais antiga que o arquivo, que mudou depois dela, e não foi usada: " +
                              (aside.empty() ? "ela ficou onde está." : "ela foi guardada como \"" + aside.string() + "\"."));
}

// Gives a copy older than its file a name that says so; the name it had is free again. Empty
// where the copy cannot be moved (another user's in a sticky folder).
fs::path set_aside(const fs::path& copy)
{
    const fs::path aside = copy.string() + older_suffix;
    if (::rename(copy.c_str(), aside.c_str()) != 0) return {};
    sync_folder(aside);
    return aside;
}

// The copy of a save in place: the new bytes, whole and synced under their own name.
struct kept_copy {
    std::unique_ptr<temporary_beside> hidden;
    fs::path name;
    int fd = -1;
    struct stat st{};
    void remove() const
    {
        if (fd >= 0 && names_open_file(name, fd)) ::unlink(name.c_str());
        sync_folder(name);
    }
};

// Gives the copy Fd the file St's group and bits (its owner too, for root), never more than the
// file gives: where the saver cannot give it the file's group, its group has what others have.
void own_as_file(int fd, const struct stat& st)
{
    mode_t mode = st.st_mode & 0666;
    if (::fchown(fd, ::geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) != 0)
        mode = (mode & ~static_cast<mode_t>(070)) | ((mode & 06) << 3);
    ::fchmod(fd, mode & ~static_cast<mode_t>(0111));
}

// Bytes, the new contents of Target (the file St), kept whole and synced beside it or, where the
// saver may not make files there, in a folder of the saver's own. None fitting (a full disk)
// refuses the save, the file untouched and nothing left beside it.
kept_copy keep_copy(const fs::path& file, const fs::path& target, const struct stat& st, std::string_view bytes,
                    const std::function<int(const fs::path&, int)>& before_naming)
{
    std::string refused;
    std::vector<fs::path> names{absolute_path(copy_beside(target))};
    bool own_listed = false;
    for (std::size_t place = 0; place < names.size(); ++place) {
        const fs::path& name = names[place];
        const auto next_place = [&] {
            if (own_listed) return;
            own_listed = true;
            for (const fs::path& folder : own_copy_folders()) names.push_back(own_copy(folder, target, st));
        };
        auto copy = std::make_unique<temporary_beside>(file, name, 0600, true);
        if (!copy->valid()) {
            const int err = copy->error();
            if (err == ENOSPC || err == EDQUOT) write_error(file, err);
            const fs::path folder = name.parent_path();
            refused += refused.empty() ? beside_error(file, folder, err)
                                       : "; nor can \"" + folder.string() + "\": " + std::strerror(err);
            next_place();
            continue;
        }
        own_as_file(copy->fd(), st);
        int err = write_at(copy->fd(), bytes, 0);
        if (!err && (::fsync(copy->fd()) != 0 || !copy->close())) err = errno;
        if (err) {
            copy->drop();
            write_error(file, err);
        }
        // The file is marked before the copy has a name: a save that dies in between leaves a
        // mark that says the file is untouched, never a copy no mark names.
        if (const int e = before_naming(name, copy->fd())) {
            copy->drop();
            write_error(file, e);
        }
        // Its name only once whole: a copy under it is always whole new contents. The file holds
        // no mark of an earlier save now, so what has the name is no copy of it: older, set aside.
        for (int round = 0; round < 2; ++round) {
            int moved = ::renameat2(AT_FDCWD, copy->path().c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
            if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) moved = ::link(copy->path().c_str(), name.c_str());
            if (moved == 0) {
                copy->renamed();
                if (struct stat hidden{}; ::lstat(copy->path().c_str(), &hidden) == 0 && hidden.st_nlink > 1)
                    ::unlink(copy->path().c_str());
                sync_folder(name);
                kept_copy kept{std::move(copy), name, -1, {}};
                kept.fd = kept.hidden->fd();
                ::fstat(kept.fd, &kept.st);
                return kept;
            }
            err = errno;
            if (err != EEXIST || round == 1) break;
            const fs::path aside = set_aside(name);
            if (aside.empty()) break;
            say_set_aside(file, name, aside);
        }
        copy->drop();
        if (err != EEXIST) write_error(file, err);
        if (refused.empty()) refused = open_error(file, EEXIST);
        next_place();
    }
    throw std::runtime_error(refused.empty() ? open_error(file, EACCES) : refused);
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
    // Finishing: the file carries Base, the mark of the save that died, which it keeps should this
    // one give up.
    stepped_write(const fs::path& file, int fd, bool readable, const mark& base, off_t old_size, bool finishing = false)
        : m_file(file), m_fd(fd), m_readable(readable), m_mark(base), m_old(old_size), m_new(base.new_size),
          m_finishing(finishing), m_marked(finishing)
    {
    }

    // The earlier bytes' hashes, page by page; 0 or the error.
    int prepare()
    {
        if (!m_readable) return 0;
        int err = 0;
        m_grid = hashes_of(m_fd, 0, m_old, m_old, err);
        return err;
    }

    // The mark of a save that has not changed the file yet, naming the copy to be Copy (open as
    // Fd); 0 or the error (none where the filesystem keeps no marks).
    int mark_untouched(const fs::path& copy, int fd)
    {
        struct stat c{};
        if (::fstat(fd, &c) != 0) return errno;
        m_mark.copy = copy;
        m_mark.copy_dev = c.st_dev;
        m_mark.copy_ino = c.st_ino;
        return set({earlier(0, m_old)});
    }

    // A save given up before the file changed, its copy gone or never named: its mark goes.
    void abandon()
    {
        if (m_marked) ::fremovexattr(m_fd, mark_attribute);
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
    int set(std::vector<region> regions)
    {
        m_mark.regions = std::move(regions);
        const std::string value = encode(m_mark);
        if (::fsetxattr(m_fd, mark_attribute, value.data(), value.size(), 0) == 0 && ::fsync(m_fd) == 0) {
            m_marked = true;
            return 0;
        }
        const int err = errno;
        // A filesystem that keeps no marks is saved as before there were marks.
        if (err == ENOTSUP && (!m_changed || m_unmarked)) {
            m_unmarked = true;
            return 0;
        }
        if (m_changed) failed_with_copy(m_file, err, m_mark.copy);
        return err;
    }
    [[noreturn]] void failed(int err) const { failed_with_copy(m_file, err, m_mark.copy); }
    // Given up before the file changed: the file gets back the mark it had before, its own
    // "untouched" or that of the save being finished, never none while a copy has its name.
    void give_back()
    {
        if (m_marked && !m_changed) set(m_finishing ? m_original : std::vector<region>{earlier(0, m_old)});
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
        int err = 0;
        region r{'P', from, to, 0, hashes_of(m_fd, from, to, size, err)};
        if (err) failed(err);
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
        std::int64_t last = -1;
        if (m_readable && m_new % page) {
            int err = 0;
            const std::vector<std::int64_t> h = hashes_of(m_fd, m_new - m_new % page, m_new, m_new, err);
            if (err) failed(err);
            last = h.front();
        }
        if (m_readable) {
            m_grid.resize(static_cast<std::size_t>((m_new + page - 1) / page));
            if (last >= 0) m_grid.back() = last;
        }
        if (done < m_new) regions.push_back(earlier(done, m_new));
        // Past the new end: the earlier bytes, or nothing once cut.
        int err = 0;
        regions.push_back({m_readable ? 'T' : 'X', m_new, m_old,
                           m_readable ? fold(hashes_of(m_fd, m_new, m_old, m_old, err)) : 0, {}});
        if (err) failed(err);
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
    int finish()
    {
        m_changed = true;
        if (::ftruncate(m_fd, m_new) != 0 || ::fsync(m_fd) != 0) failed(errno);
        if (!m_marked) return 0;
        int err = 0;
        const std::vector<std::int64_t> pages = hashes_of(m_copy, 0, m_new, m_new, err);
        if (err) failed(err);
        if ((err = set({{'O', 0, m_new, fold(pages), {}}}))) failed(err);
        return 0;
    }

public:
    // The copy gone, the mark goes.
    void done()
    {
        if (m_marked && ::fremovexattr(m_fd, mark_attribute) != 0 && errno != ENODATA) failed(errno);
        if (m_marked && ::fsync(m_fd) != 0) failed(errno);
        m_marked = false;
    }

private:

    const fs::path& m_file;
    int m_fd;
    bool m_readable;
    int m_copy = -1;
    mark m_mark;
    off_t m_old, m_new;
    std::vector<std::int64_t> m_grid;
    bool m_finishing;
    const std::vector<region> m_original = m_mark.regions;
    bool m_marked, m_changed = false, m_cut = false, m_unmarked = false;
};

// ---- a mark found ---------------------------------------------------------------------------

// Whether Fd's bytes in [From, To) are Copy's.
bool same_bytes(int fd, int copy, off_t from, off_t to)
{
    std::string a(static_cast<std::size_t>(page), '\0'), b(static_cast<std::size_t>(page), '\0');
    for (off_t at = from; at < to; at += page) {
        const auto n = static_cast<std::size_t>(std::min(page, to - at));
        if (read_at(fd, a.data(), n, at) || read_at(copy, b.data(), n, at)) return false;
        if (std::memcmp(a.data(), b.data(), n) != 0) return false;
    }
    return true;
}

// Whether the file Fd, of Size bytes, holds what the mark allows a save that died to leave.
bool as_the_save_left_it(int fd, int copy, const mark& m, off_t size)
{
    if (size == m.new_size && same_bytes(fd, copy, 0, size)) return true;
    if (size > m.regions.back().to) return false;
    std::string buffer(static_cast<std::size_t>(page), '\0');
    for (const region& r : m.regions) {
        if (r.kind == 'X') continue;
        if (r.kind == 'N') {
            if (size < r.to || !same_bytes(fd, copy, r.from, r.to)) return false;
        } else if (r.kind == 'O' || r.kind == 'T') {
            // T: cut away whole, or there whole.
            if (r.kind == 'T' && size <= r.from) continue;
            int err = 0;
            if (size < r.to || fold(hashes_of(fd, r.from, r.to, size, err)) != r.hash || err) return false;
        } else if (r.kind == 'A') {
            if (size > r.from && !same_bytes(fd, copy, r.from, std::min(size, r.to))) return false;
        } else {
            for (std::size_t i = 0; i < r.pages.size(); ++i) {
                const off_t a = r.from + static_cast<off_t>(i) * page;
                if (a >= size) break;
                const off_t end = std::min({a + page, r.to, size});
                const auto n = static_cast<std::size_t>(end - a);
                if (read_at(fd, buffer.data(), n, a)) return false;
                const bool earlier = r.pages[i] >= 0 && page_hash(std::string_view(buffer.data(), n)) == r.pages[i];
                const bool fresh = end <= m.new_size && same_bytes(fd, copy, a, end);
                if (!earlier && !fresh) return false;
            }
        }
    }
    return true;
}

// Whether the user of the copy C could have written the file St: by the system's access check, or
// as a member of the file's group where the group may write, which the copy's group proves (only a
// member gives a file that group), also for a user the system here does not list.
bool copy_of_a_writer(const struct stat& c, const struct stat& st, int fd)
{
    if (could_write(c.st_uid, st, fd)) return true;
    return c.st_uid != st.st_uid && c.st_gid == st.st_gid && (st.st_mode & S_IWGRP) != 0;
}

// Whether the mark says the save had not changed the file yet and the file is indeed as it was.
bool untouched(int fd, const mark& m, off_t size)
{
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) return false;
    for (const region& r : m.regions)
        if (r.kind != 'O') return false;
    if (size != m.regions.back().to) return false;
    for (const region& r : m.regions) {
        int err = 0;
        if (fold(hashes_of(fd, r.from, r.to, size, err)) != r.hash || err) return false;
    }
    return true;
}

std::string cut_text(const fs::path& file, uid_t saver)
{
    return "O arquivo \"" + file.string() + "\" pode estar incompleto: uma gravação do usuário " + user_name(saver) +
           " foi interrompida";
}

[[noreturn]] void refuse(const fs::path& file, const mark& m, const std::string& why)
{
    throw interrupted_save(cut_text(file, m.saver) + " e o conteúdo novo está inteiro em \"" + m.copy.string() +
                           "\". " + why);
}

// Finishes the save that died: the copy written into the file Fd (locked exclusive) as a save in
// place, under the mark (Marked: the file carries M), then the copy goes.
void finish_from(const fs::path& file, int fd, int copy, const mark& m, off_t size, bool marked)
{
    stepped_write writing(file, fd, true, m, size, marked);
    int err = writing.prepare();
    if (!err) err = writing.run(copy);
    if (err) failed_with_copy(file, err, m.copy);
    if (::unlink(m.copy.c_str()) != 0 && errno != ENOENT) {
        const int e = errno;
        writing.done();
        throw std::runtime_error("Cannot write file \"" + file.string() + "\". It is whole again, but its copy \"" +
                                 m.copy.string() + "\" cannot be removed: " + std::strerror(e));
    }
    sync_folder(m.copy);
    writing.done();
}

// Finish_from, for What: a read that cannot finish the save is refused as one of a file that may
// be cut (it stays marked), never read as empty or whole; a save is refused with what failed.
void finish(const fs::path& file, int fd, int copy, const mark& m, off_t size, bool marked, purpose what)
{
    try {
        finish_from(file, fd, copy, m, size, marked);
    } catch (const interrupted_save&) {
        throw;
    } catch (const std::exception& e) {
        if (what != purpose::read) throw;
        refuse(file, m, std::string("A próxima leitura ou gravação tenta concluí-la de novo: ") + e.what());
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

void settle(const fs::path& file, int fd, bool writable, purpose what)
{
    std::string value;
    if (read_mark(fd, value) != got::mark) return;
    const std::optional<mark> m = decode(value);
    if (!m)
        throw interrupted_save("O arquivo \"" + file.string() + "\" pode estar incompleto: ele tem a marca \"" +
                               mark_attribute + "\" de uma gravação interrompida, danificada. Confira o arquivo e "
                               "remova a marca (setfattr -x " + mark_attribute + " \"" + file.string() + "\").");
    struct stat st{};
    if (::fstat(fd, &st) != 0) read_error(file, errno);
    // The copy, when it is the one this mark was set for and its user could have written the file.
    unique_fd copy(::open(m->copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int open_err = copy ? 0 : errno;
    struct stat c{};
    const bool usable = copy && ::fstat(copy.get(), &c) == 0 && S_ISREG(c.st_mode) && c.st_nlink == 1 &&
                        c.st_dev == m->copy_dev && c.st_ino == m->copy_ino && c.st_size == m->new_size &&
                        copy_of_a_writer(c, st, fd);
    if (untouched(fd, *m, st.st_size) && !(usable && writable)) {
        // Died before the file changed, or once it was whole and synced: the file is whole.
        if (writable && ::fremovexattr(fd, mark_attribute) == 0) ::fsync(fd);
        return;
    }
    if (!usable && open_err == EACCES) {
        const std::string saver = user_name(m->saver);
        refuse(file, *m, "Só o usuário " + saver + " e o administrador (root) podem ler essa cópia: a próxima "
                         "leitura ou gravação do arquivo por um deles conclui a gravação; até lá o arquivo não é "
                         "lido nem gravado por outro usuário.");
    }
    if (!usable) {
        // Nothing of the file is read: a whole new file makes it whole again.
        if (what == purpose::replace && writable) return;
        throw interrupted_save(cut_text(file, m->saver) + " e a cópia \"" + m->copy.string() +
                               "\" com o conteúdo novo não existe mais ou não é dessa gravação. Até que o arquivo "
                               "seja gravado inteiro de novo, ou que alguém o confira e remova a marca (setfattr -x " +
                               mark_attribute + " \"" + file.string() + "\"), ele não é lido nem alterado.");
    }
    // One who may not read the file cannot tell what it holds.
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        if (what == purpose::replace) return;
        refuse(file, *m, "Quem pode ler e gravar o arquivo conclui a gravação na próxima leitura ou gravação dele.");
    }
    if (!as_the_save_left_it(fd, copy.get(), *m, st.st_size)) {
        // Changed since by another program: taken as it is, the older copy never applied.
        if (!writable) return;
        if (::fremovexattr(fd, mark_attribute) != 0 && errno != ENODATA) write_error(file, errno);
        ::fsync(fd);
        say_set_aside(file, m->copy, set_aside(m->copy));
        return;
    }
    if (!writable)
        refuse(file, *m, "Quem pode gravar o arquivo conclui a gravação na próxima leitura ou gravação dele; até "
                         "lá o arquivo não é lido nem gravado por quem não pode gravá-lo.");
    finish(file, fd, copy.get(), *m, st.st_size, true, what);
}

void settle_unmarked(const fs::path& file, const fs::path& target, int fd, bool writable, purpose what)
{
    const fs::path name = absolute_path(copy_beside(target));
    unique_fd copy(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!copy && errno == ENOENT) return;
    struct stat st{}, c{};
    if (::fstat(fd, &st) != 0) read_error(file, errno);
    if (copy && (::fstat(copy.get(), &c) != 0 || !S_ISREG(c.st_mode) || c.st_nlink != 1)) return;
    if (!copy) {
        // Only one who may write the file counts: what the rest leave changes nothing.
        if (::lstat(name.c_str(), &c) != 0 || !S_ISREG(c.st_mode) || !copy_of_a_writer(c, st, fd)) return;
    } else if (!copy_of_a_writer(c, st, fd) || locked_by_another(copy.get())) {
        return;
    }
    mark m;
    m.copy = name;
    m.saver = c.st_uid;
    m.new_size = c.st_size;
    if (!copy)
        refuse(file, m, "Só o usuário " + user_name(c.st_uid) + " e o administrador (root) podem ler essa cópia: a "
                        "próxima leitura ou gravação do arquivo por um deles conclui a gravação.");
    if (what == purpose::replace && writable) {
        ::unlink(name.c_str());
        return;
    }
    if (!writable)
        refuse(file, m, "Quem pode gravar o arquivo conclui a gravação na próxima leitura ou gravação dele.");
    finish(file, fd, copy.get(), m, st.st_size, false, what);
}

void save_in_place(const fs::path& file, const fs::path& target, int fd, bool readable, const struct stat& st,
                   std::string_view bytes)
{
    mark base;
    base.saver = ::geteuid();
    base.new_size = static_cast<off_t>(bytes.size());
    stepped_write writing(file, fd, readable, base, st.st_size);
    if (const int err = writing.prepare()) read_error(file, err);
    const auto mark_untouched = [&](const fs::path& name, int hidden) { return writing.mark_untouched(name, hidden); };
    std::optional<kept_copy> kept;
    try {
        kept.emplace(keep_copy(file, target, st, bytes, mark_untouched));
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
