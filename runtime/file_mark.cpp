// The mark's text and the copy it names: every check of what a mark says lives here.
//
// As SQLite derives a hot journal's name from its database's and never reads it from the
// database, a copy is looked for only under a name this program gives a copy of this very file:
// beside one of the file's own names ("x.gravando" where "x" in that folder is this file), or in a
// folder of the saver's own as its save derives it (its listed home's ".local/state/varnel/
// gravando", "/var/tmp/varnel-gravando-UID", "/tmp/varnel-gravando-UID"; its own environment's
// only for the saver itself), the saver's and writable by no one else, under the name made of
// this file's path and its inode. The path in the mark is only compared with those; a mark that
// names anything else is damaged, and nothing it names is opened.
#include "runtime/file_mark.h"

#include "runtime/file_attributes.h"
#include "runtime/file_errors.h"
#include "runtime/file_temporaries.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace runtime::file_layer::journal {
namespace {

namespace fs = std::filesystem;

constexpr const char* mark_header = "varnel-gravando 2";
constexpr const char* synced_once_header = "varnel-gravando 3";
constexpr const char* copy_suffix = ".gravando";
constexpr const char* older_suffix = ".antiga";
constexpr const char* sum_line = "soma ";
constexpr const char* acl_attribute = "system.posix_acl_access";

std::string hex16(std::uint64_t v)
{
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
    return hex;
}

std::string tie_text(const struct stat& st)
{
    return "varnel-copia 2 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// Whether the user of the copy C could have written the file St, by the system's access check:
// a user the system does not list is in no group, and so no member of the file's.
bool copy_of_a_writer(const struct stat& c, const struct stat& st, int fd) { return could_write(c.st_uid, st, fd); }

// Opens each part of Folder in turn from "/", following no link: the folder, or -1 with errno;
// Last, where given, the deepest folder reached.
int walk(const fs::path& folder, unique_fd* last)
{
    unique_fd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& part : folder.relative_path()) {
        unique_fd in(::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat s{};
        if (in && (::fstat(in.get(), &s) != 0 || !S_ISDIR(s.st_mode))) {
            in.reset();
            errno = ENOTDIR;
        }
        if (!in) {
            const int err = errno;
            if (last) *last = std::move(at);
            errno = err;
            return -1;
        }
        at = std::move(in);
    }
    return at.release();
}

// The folders a copy of Saver's own goes to, as its save derives them: its home's state folder by
// the system's word, the shared ones and, for the saver itself, the one its own environment gives.
std::vector<fs::path> own_folders_of(uid_t saver)
{
    std::vector<fs::path> out;
    const auto state_in = [&](const fs::path& base, std::initializer_list<const char*> parts) {
        fs::path folder = base;
        for (const char* part : parts) folder /= part;
        out.push_back(folder.lexically_normal());
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(folder, ec);
        if (!ec) out.push_back(real);
    };
    passwd pw{}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(saver, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        *found->pw_dir == '/')
        state_in(found->pw_dir, {".local", "state", "varnel", "gravando"});
    if (::geteuid() == saver) {
        if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
            state_in(state, {"varnel", "gravando"});
        else if (const char* home = std::getenv("HOME"); home && *home == '/')
            state_in(home, {".local", "state", "varnel", "gravando"});
    }
    for (const fs::path& shared : shared_own_folders(saver)) out.push_back(shared);
    return out;
}

// Whether P, in Folder, is the name a copy of the file St is given there: by the name the read
// came through or its target, or by the path its name holds where that path is this very file.
bool own_copy_name(const fs::path& p, const fs::path& folder, const fs::path& file, const fs::path& target,
                   const struct stat& st)
{
    if (own_copy(folder, file, st) == p || own_copy(folder, target, st) == p) return true;
    const std::string leaf = p.filename().string(), tail = "@" + std::to_string(st.st_ino) + copy_suffix;
    if (!leaf.ends_with(tail)) return false;
    std::string named = leaf.substr(0, leaf.size() - tail.size());
    std::replace(named.begin(), named.end(), '%', '/');
    const fs::path path(named);
    if (!path.is_absolute() || path != path.lexically_normal() || !path.has_filename() ||
        own_copy(folder, path, st) != p)
        return false;
    const unique_fd in(open_folder(path.parent_path()));
    struct stat b{};
    return in && ::fstatat(in.get(), path.filename().c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(b.st_mode) &&
           b.st_dev == st.st_dev && b.st_ino == st.st_ino;
}

bool own_by(const struct stat& s, uid_t user) { return own_folder_refused(s, user).empty(); }

// The ACL Get gives: "" where there is none, nullopt where it cannot be read.
template <class Get>
std::optional<std::string> acl_of(Get get)
{
    errno = 0;
    std::optional<std::string> acl = sized(get);
    if (!acl && (errno == ENODATA || errno == ENOTSUP)) return std::string();
    return acl;
}

// Whether the file C, with the ACL Acl, is kept as a save keeps a copy of the file St (open as
// Fd): its user's alone, so that only that user or root wrote its tie and its bytes, or read by
// exactly the file's readers (its group, bits and ACL), so that whoever else could have written
// them gains nothing. Root's copy takes the file's user, and so one of root's beside another's
// file is no save's.
bool kept_as_a_copy(const struct stat& c, const std::optional<std::string>& acl, const struct stat& st, int fd)
{
    if (c.st_uid == 0 && st.st_uid != 0) return false;
    if ((c.st_mode & 07777) == 0600) return true;
    if (c.st_gid != st.st_gid || (c.st_mode & 07666) != (st.st_mode & 0666) || (c.st_mode & 0111 & ~st.st_mode))
        return false;
    const std::optional<std::string> file_acl =
        acl_of([&](char* b, std::size_t n) { return ::fgetxattr(fd, acl_attribute, b, n); });
    return acl && file_acl && *acl == *file_acl;
}

// Looks at what Leaf names in Out's folder: usable where it is a regular file of one link, other
// than the file St (open as Fd), tied to it (where Tied), whose user could have written it (where
// Writer: for one who would act on it; the caller compares the rest).
void look_at(found_copy& out, const std::string& leaf, const struct stat& st, int fd, bool tied, bool writer)
{
    out.leaf = leaf;
    struct stat c{};
    if (::fstatat(out.folder.get(), leaf.c_str(), &c, AT_SYMLINK_NOFOLLOW) != 0) {
        out.state = errno == ENOENT ? copy_state::absent : copy_state::other;
        return;
    }
    out.state = copy_state::other;
    out.st = c;
    // Only a regular file is opened: opening a device may act on it.
    if (!S_ISREG(c.st_mode) || (c.st_dev == st.st_dev && c.st_ino == st.st_ino)) return;
    out.owner = c.st_uid;
    out.fd.reset(::openat(out.folder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!out.fd) {
        if (errno != EACCES || c.st_nlink != 1) return;
        // Closed to this user: said only of what is kept as a copy is.
        const unique_fd at(::openat(out.folder.get(), leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        const std::string by = "/proc/self/fd/" + std::to_string(at.get());
        struct stat a{};
        if (at && ::fstat(at.get(), &a) == 0 && a.st_dev == c.st_dev && a.st_ino == c.st_ino &&
            kept_as_a_copy(a, acl_of([&](char* b, std::size_t n) { return ::getxattr(by.c_str(), acl_attribute, b, n); }),
                           st, fd))
            out.state = copy_state::unreadable;
        return;
    }
    if (::fstat(out.fd.get(), &out.st) != 0 || out.st.st_dev != c.st_dev || out.st.st_ino != c.st_ino ||
        !kept_as_a_copy(out.st, acl_of([&](char* b, std::size_t n) { return ::fgetxattr(out.fd.get(), acl_attribute, b, n); }),
                        st, fd)) {
        out.fd.reset();
        return;
    }
    // Its links as the filesystem counts them now: a FUSE mount keeps a count it cached.
    struct statx fresh{};
    if (::statx(out.fd.get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_NLINK, &fresh) == 0)
        out.st.st_nlink = fresh.stx_nlink;
    const std::optional<std::string> tie =
        sized([&](char* b, std::size_t n) { return ::fgetxattr(out.fd.get(), copy_attribute, b, n); });
    if (S_ISREG(out.st.st_mode) && out.st.st_nlink == 1 && (!tied || tie == tie_text(st)) &&
        (!writer || copy_of_a_writer(out.st, st, fd)))
        out.state = copy_state::usable;
}

}  // namespace

std::uint64_t fnv(std::string_view bytes, std::uint64_t h)
{
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL, prime2 = 0xC2B2AE3D27D4EB4FULL,
                        prime3 = 0x165667B19E3779F9ULL, prime4 = 0x85EBCA77C2B2AE63ULL,
                        prime5 = 0x27D4EB2F165667C5ULL;

std::uint64_t rotl(std::uint64_t v, int by) { return (v << by) | (v >> (64 - by)); }

// Little-endian, whatever the machine: the hash is of the bytes, and marks go between machines.
template <class T>
T little(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        T r = 0;
        for (std::size_t i = 0; i < sizeof v; ++i) r = (r << 8) | ((v >> (8 * i)) & 0xff);
        v = r;
    }
    return v;
}

std::uint64_t xxh_round(std::uint64_t acc, std::uint64_t input) { return rotl(acc + input * prime2, 31) * prime1; }

std::uint64_t xxh_merge(std::uint64_t acc, std::uint64_t lane) { return (acc ^ xxh_round(0, lane)) * prime1 + prime4; }

}  // namespace

// XXH64: four lanes over 32-byte stripes, merged, then the tail by 8, 4 and 1 bytes, avalanched.
std::uint64_t xxh64(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t h;
    if (bytes.size() >= 32) {
        std::uint64_t v1 = prime1 + prime2, v2 = prime2, v3 = 0, v4 = 0 - prime1;
        for (; end - p >= 32; p += 32) {
            v1 = xxh_round(v1, little<std::uint64_t>(p));
            v2 = xxh_round(v2, little<std::uint64_t>(p + 8));
            v3 = xxh_round(v3, little<std::uint64_t>(p + 16));
            v4 = xxh_round(v4, little<std::uint64_t>(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = xxh_merge(h, v1);
        h = xxh_merge(h, v2);
        h = xxh_merge(h, v3);
        h = xxh_merge(h, v4);
    } else {
        h = prime5;
    }
    h += static_cast<std::uint64_t>(bytes.size());
    for (; end - p >= 8; p += 8) h = rotl(h ^ xxh_round(0, little<std::uint64_t>(p)), 27) * prime1 + prime4;
    if (end - p >= 4) {
        h = rotl(h ^ (static_cast<std::uint64_t>(little<std::uint32_t>(p)) * prime1), 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p) h = rotl(h ^ (static_cast<unsigned char>(*p) * prime5), 11) * prime1;
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

// FNV-1a over 8-byte words, then the bytes left: a page is hashed at the pace it is read. Either
// hash keeps 32 bits, so that a step's pages fit in its mark.
std::int64_t page_hash(std::string_view bytes, hashing kind)
{
    if (kind == hashing::xxh64) {
        const std::uint64_t x = xxh64(bytes);
        return static_cast<std::int64_t>((x ^ (x >> 32)) & 0xffffffffULL);
    }
    std::uint64_t h = fnv_basis;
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
    std::uint64_t h = fnv_basis;
    for (const std::int64_t p : pages) {
        const auto v = static_cast<std::uint32_t>(p);
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        h = fnv(std::string_view(b, 4), h);
    }
    return h;
}

std::vector<std::int64_t> hashes_of(int fd, off_t from, off_t to, off_t size, int& err, hashing kind)
{
    page_hasher grid(from, to, size, kind);
    if ((err = read_pages(fd, grid.first(), grid.last(), {&grid}))) return {};
    return grid.take();
}

page_hasher::page_hasher(off_t from, off_t to, off_t size, hashing kind)
    : m_from(from), m_to(to), m_end(std::max(from, std::min(to, size))), m_at(from), m_kind(kind)
{
}

void page_hasher::feed(off_t at, std::string_view bytes)
{
    off_t a = std::max(at, m_at);
    const off_t b = std::min(at + static_cast<off_t>(bytes.size()), m_end);
    while (a < b) {
        const off_t start = m_from + static_cast<off_t>(m_out.size()) * page;
        const off_t end = std::min(start + page, m_end);
        const off_t upto = std::min(b, end);
        const std::string_view part =
            bytes.substr(static_cast<std::size_t>(a - at), static_cast<std::size_t>(upto - a));
        if (m_pending.empty() && a == start && upto == end) {
            m_out.push_back(page_hash(part, m_kind));
        } else {
            m_pending.append(part);
            if (start + static_cast<off_t>(m_pending.size()) == end) {
                m_out.push_back(page_hash(m_pending, m_kind));
                m_pending.clear();
            }
        }
        a = upto;
    }
    m_at = std::max(m_at, a);
}

std::vector<std::int64_t> page_hasher::take()
{
    // Pages that start past the end have no bytes.
    const off_t span = m_to - m_from;
    const auto count = static_cast<std::size_t>(span / page + (span % page != 0));
    while (m_out.size() < count) m_out.push_back(-1);
    return std::move(m_out);
}

int read_pages(int fd, off_t from, off_t to, const std::vector<page_hasher*>& grids)
{
    // Large reads: a page at a time costs a system call per 4 KiB.
    constexpr off_t chunk = 1024 * 1024;
    if (to <= from) return 0;
    std::string buffer(static_cast<std::size_t>(std::min(chunk, to - from)), '\0');
    for (off_t a = from; a < to;) {
        const auto n = static_cast<std::size_t>(std::min(chunk, to - a));
        if (const int err = read_at(fd, buffer.data(), n, a)) return err;
        for (page_hasher* grid : grids) grid->feed(a, std::string_view(buffer.data(), n));
        a += static_cast<off_t>(n);
    }
    return 0;
}

namespace {

bool boot_text(std::string_view id)
{
    return id.size() == 36 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
           });
}

}  // namespace

const std::string& current_boot()
{
    static const std::string id = [] {
        char buffer[64] = {};
        const unique_fd in(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
        const ssize_t n = in ? ::read(in.get(), buffer, sizeof buffer - 1) : -1;
        std::string text = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return boot_text(text) ? text : std::string();
    }();
    return id;
}

std::uint64_t mount_of(int fd)
{
    // Not in every libc's headers yet: the values are the kernel's.
    constexpr unsigned mount_id = 0x00001000U, unique_mount_id = 0x00004000U;
    struct statx sx{};
    if (::statx(fd, "", AT_EMPTY_PATH, mount_id | unique_mount_id, &sx) != 0) return 0;
    return (sx.stx_mask & (mount_id | unique_mount_id)) ? sx.stx_mnt_id : 0;
}

file_state state_of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool same_state(const file_state& a, const file_state& b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

std::string encode(const mark& m)
{
    const bool once = !m.boot.empty();
    std::string out = std::string(once ? synced_once_header : mark_header) + "\ncopia " +
                      std::to_string(m.copy_dev) + " " + std::to_string(m.copy_ino) + " " + std::to_string(m.saver) + " " + std::to_string(m.new_size) +
                      "\narquivo " + std::to_string(m.file.dev) + " " + std::to_string(m.file.ino) + " " +
                      std::to_string(m.file.size) + " " + std::to_string(m.file.modified.tv_sec) + " " +
                      std::to_string(m.file.modified.tv_nsec) + "\n";
    if (once) {
        out += "boot " + m.boot + (m.mount ? " " + std::to_string(m.mount) : std::string()) + "\nanterior ";
        out += m.earlier ? std::to_string(m.earlier->size) + " " + hex16(m.earlier->hash) : std::string("-");
        out += "\nnova " + std::to_string(m.fresh.size) + " " + hex16(m.fresh.hash) + "\n";
    }
    for (const region& r : m.regions) {
        out += r.kind;
        out += " " + std::to_string(r.from) + " " + std::to_string(r.to);
        if (r.kind == 'O' || r.kind == 'T') out += " " + hex16(r.hash);
        for (const std::int64_t p : r.pages) out += p < 0 ? " -" : " " + hex16(static_cast<std::uint64_t>(p)).substr(8);
        out += "\n";
    }
    out += "caminho " + m.copy.string() + "\n";
    return out + sum_line + hex16(fnv(out));
}

std::optional<mark> decode(std::string_view text)
{
    // The checksum first: a damaged disk or a careless hand leaves text that may still parse.
    constexpr std::size_t sum_size = 5 + 16;
    if (text.size() < sum_size + 1 || text[text.size() - sum_size - 1] != '\n' ||
        text.substr(text.size() - sum_size, 5) != sum_line)
        return std::nullopt;
    const std::string_view body = text.substr(0, text.size() - sum_size);
    if (hex16(fnv(body)) != text.substr(text.size() - 16)) return std::nullopt;

    std::size_t at = 0;
    const auto line = [&]() -> std::optional<std::string_view> {
        const std::size_t end = body.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view l = body.substr(at, end - at);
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
        if (w.empty() || w.size() > 19) return false;
        const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out, base);
        return ec == std::errc() && p == w.data() + w.size() && out >= 0;
    };
    const auto header = line();
    if (!header || (*header != mark_header && *header != synced_once_header)) return std::nullopt;
    const bool once = *header == synced_once_header;
    mark m;
    {
        const auto copy = line();
        if (!copy) return std::nullopt;
        split(*copy);
        long long dev = 0, ino = 0, saver = 0, size = 0;
        if (words.size() != 5 || words[0] != "copia" || !number(words[1], dev) || !number(words[2], ino) ||
            !number(words[3], saver) || !number(words[4], size) || saver > 0xfffffffeLL)
            return std::nullopt;
        m.copy_dev = static_cast<dev_t>(dev);
        m.copy_ino = static_cast<ino_t>(ino);
        m.saver = static_cast<uid_t>(saver);
        m.new_size = static_cast<off_t>(size);
    }
    {
        const auto file = line();
        if (!file) return std::nullopt;
        split(*file);
        long long dev = 0, ino = 0, size = 0, sec = 0, nsec = 0;
        if (words.size() != 6 || words[0] != "arquivo" || !number(words[1], dev) || !number(words[2], ino) ||
            !number(words[3], size) || !number(words[4], sec) || !number(words[5], nsec) || nsec >= 1000000000)
            return std::nullopt;
        m.file = {static_cast<dev_t>(dev), static_cast<ino_t>(ino), static_cast<off_t>(size),
                  {static_cast<time_t>(sec), static_cast<long>(nsec)}};
    }
    if (once) {
        const auto boot = line();
        if (!boot || !boot->starts_with("boot ")) return std::nullopt;
        const std::string_view id = boot->substr(5, 36), rest = boot->substr(std::min<std::size_t>(boot->size(), 41));
        long long mount = 0;
        if (!boot_text(id) || (!rest.empty() && (rest.front() != ' ' || !number(rest.substr(1), mount) || mount <= 0)))
            return std::nullopt;
        m.boot = std::string(id);
        m.mount = static_cast<std::uint64_t>(mount);
        const auto earlier = line();
        if (!earlier) return std::nullopt;
        split(*earlier);
        long long size = 0;
        unsigned long long h = 0;
        // "-": its saver could not read the file.
        if (words.size() == 3 && words[0] == "anterior" && number(words[1], size) && words[2].size() == 16 &&
            number(words[2], h, 16))
            m.earlier = mark::whole{static_cast<off_t>(size), h};
        else if (words.size() != 2 || words[0] != "anterior" || words[1] != "-")
            return std::nullopt;
        // The new bytes, of the copy's size.
        const auto fresh = line();
        if (!fresh) return std::nullopt;
        split(*fresh);
        if (words.size() != 3 || words[0] != "nova" || !number(words[1], size) || size != m.new_size ||
            words[2].size() != 16 || !number(words[2], h, 16))
            return std::nullopt;
        m.fresh = mark::whole{static_cast<off_t>(size), h};
    }
    for (;;) {
        if (body.substr(at).starts_with("caminho ")) break;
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
            // New bytes past the end are written only where the file ended, as the mark was set.
            if (r.kind == 'A' && m.file.size > r.from) return std::nullopt;
        } else if (r.kind == 'O' || r.kind == 'T') {
            unsigned long long h = 0;
            if (words.size() != 4 || words[3].size() != 16 || !number(words[3], h, 16)) return std::nullopt;
            r.hash = h;
        } else if (r.kind == 'P') {
            const off_t span = r.to - r.from;
            const off_t count = span / page + (span % page != 0);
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
    const std::string_view path = body.substr(at + 8, body.size() - at - 9);
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    m.copy = fs::path(std::string(path));
    // The regions cover the file as it was or as it is to be, no more.
    if (m.regions.empty() || m.regions.back().to > std::max(m.new_size, m.file.size) || !m.copy.is_absolute())
        return std::nullopt;
    return m;
}

fs::path copy_beside(const fs::path& target)
{
    std::error_code ec;
    const fs::path given = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::path folder = fs::canonical(given, ec);
    if (ec) folder = fs::absolute(given, ec);
    return folder / (temporary_stem(folder, target.filename().string()) + copy_suffix);
}

fs::path own_copy(const fs::path& folder, const fs::path& target, const struct stat& st)
{
    std::error_code ec;
    const fs::path parent = target.parent_path().empty() ? "." : target.parent_path();
    const fs::path where = fs::weakly_canonical(fs::absolute(parent, ec), ec);
    std::string name = (where / target.filename()).string();
    std::replace(name.begin(), name.end(), '/', '%');
    name += "@" + std::to_string(st.st_ino);
    return folder / (temporary_stem(folder, name) + copy_suffix);
}

std::vector<fs::path> shared_own_folders(uid_t user)
{
    const std::string mine = "varnel-gravando-" + std::to_string(user);
    return {fs::path("/var/tmp") / mine, fs::path("/tmp") / mine};
}

void tie_copy(int fd, const struct stat& st)
{
    const std::string value = tie_text(st);
    ::fsetxattr(fd, copy_attribute, value.data(), value.size(), 0);
}

int open_folder(const fs::path& folder)
{
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    return walk(folder, nullptr);
}

bool found_copy::holds_name() const
{
    struct stat now{};
    return folder && fd && ::fstatat(folder.get(), leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

namespace {

void sync_at(int folder)
{
    const unique_fd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace

bool found_copy::removable() const
{
    struct stat f{};
    if (!folder || ::fstat(folder.get(), &f) != 0) return false;
    const std::string at = "/proc/self/fd/" + std::to_string(folder.get());
    if (::faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    const uid_t me = ::geteuid();
    return !(f.st_mode & S_ISVTX) || me == 0 || me == f.st_uid || me == st.st_uid;
}

int found_copy::remove() const
{
    if (!holds_name()) return 0;
    if (::unlinkat(folder.get(), leaf.c_str(), 0) != 0) return errno == ENOENT ? 0 : errno;
    sync_at(folder.get());
    return 0;
}

int rename_aside(int folder, const std::string& leaf, const std::string& aside)
{
    int moved = ::renameat2(folder, leaf.c_str(), folder, aside.c_str(), RENAME_NOREPLACE);
    // A folder that cannot rename without replacing: a second name, then the first goes.
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS) &&
        (moved = ::linkat(folder, leaf.c_str(), folder, aside.c_str(), 0)) == 0)
        ::unlinkat(folder, leaf.c_str(), 0);
    if (moved != 0) return errno;
    sync_at(folder);
    return 0;
}

fs::path found_copy::set_aside() const
{
    if (!holds_name()) return {};
    const std::string aside = leaf + older_suffix;
    if (rename_aside(folder.get(), leaf, aside) != 0) return {};
    return name.parent_path() / aside;
}

found_copy find_copy(const mark& m, const fs::path& file, const fs::path& target, int fd, const struct stat& st,
                     bool acting)
{
    found_copy out;
    const fs::path& p = m.copy;
    const std::string leaf = p.filename().string();
    const std::size_t suffix = std::char_traits<char>::length(copy_suffix);
    if (!p.is_absolute() || p != p.lexically_normal() || leaf.size() <= suffix || !leaf.ends_with(copy_suffix))
        return out;
    const fs::path folder_name = p.parent_path();
    const std::string base = leaf.substr(0, leaf.size() - suffix);
    const auto same_file = [&](const struct stat& s) { return s.st_dev == st.st_dev && s.st_ino == st.st_ino; };

    unique_fd folder(open_folder(folder_name));
    const int folder_err = folder ? 0 : errno;
    bool named = false;
    if (folder) {
        // Beside one of the file's names: "x" in that folder is this very file.
        struct stat b{};
        named = ::fstatat(folder.get(), base.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(b.st_mode) &&
                same_file(b) && temporary_stem(folder_name, base) == base;
        // Or the shorter name a long one is given, beside the name the read or save went through.
        for (const fs::path& through : {file, target}) {
            if (named || copy_beside(through) != p) continue;
            struct stat here{}, there{};
            const unique_fd own(::open(copy_beside(through).parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            named = own && ::fstat(own.get(), &here) == 0 && ::fstat(folder.get(), &there) == 0 &&
                    here.st_dev == there.st_dev && here.st_ino == there.st_ino;
        }
    }
    // Or in a folder of the saver's own, under the name a copy of this very file is given there.
    const std::vector<fs::path> own = own_folders_of(m.saver);
    const bool own_name = !named && std::find(own.begin(), own.end(), folder_name) != own.end() &&
                          own_copy_name(p, folder_name, file, target, st);
    if (!named && own_name) {
        struct stat f{};
        if (folder && ::fstat(folder.get(), &f) == 0 && own_by(f, m.saver)) {
            named = true;
        } else if (!folder && folder_err == EACCES) {
            // Closed to this user on the way: by a folder of the saver's own that no one else may
            // write, so that only the saver or root put anything under it.
            unique_fd last;
            struct stat l{};
            if (walk(folder_name, &last) < 0 && errno == EACCES && last && ::fstat(last.get(), &l) == 0 &&
                own_by(l, m.saver)) {
                out.state = copy_state::unreadable;
                out.name = p;
                out.owner = m.saver;
            }
            return out;
        }
    }
    if (!named) return out;

    out.name = p;
    out.folder = std::move(folder);
    look_at(out, leaf, st, fd, true, acting);
    if (out.state == copy_state::usable &&
        !(out.st.st_uid == m.saver && out.st.st_dev == m.copy_dev && out.st.st_ino == m.copy_ino &&
          out.st.st_size == m.new_size))
        out.state = copy_state::other;
    if (out.state == copy_state::unreadable && out.owner != m.saver) out.state = copy_state::other;
    return out;
}

found_copy copy_named(const fs::path& name, const struct stat& st, int fd, bool acting)
{
    found_copy out;
    out.name = name;
    out.state = copy_state::absent;
    out.folder.reset(open_folder(name.parent_path()));
    if (!out.folder) return out;
    look_at(out, name.filename().string(), st, fd, false, acting);
    return out;
}

fs::path mark_beside(const fs::path& copy) { return copy.string() + ".marca"; }

std::optional<mark> mark_kept_beside(const found_copy& found, const struct stat& st, int fd)
{
    const fs::path& copy = found.name;
    // Only the copy's user wrote it: that user's own, with no write bit for anyone else, beside a
    // copy kept as a save keeps one (or none left, where the mark is only taken away).
    const bool kept = found.state == copy_state::usable || found.state == copy_state::unreadable;
    if (!kept && found.state != copy_state::absent) return std::nullopt;
    const unique_fd folder(open_folder(copy.parent_path()));
    if (!folder) return std::nullopt;
    const std::string leaf = mark_beside(copy).filename().string();
    struct stat k{};
    if (::fstatat(folder.get(), leaf.c_str(), &k, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(k.st_mode) ||
        k.st_nlink != 1 || k.st_size > 16384 || (k.st_mode & 022) || (kept && k.st_uid != found.st.st_uid) ||
        !copy_of_a_writer(k, st, fd))
        return std::nullopt;
    const unique_fd in(::openat(folder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened{};
    if (!in || ::fstat(in.get(), &opened) != 0 || opened.st_ino != k.st_ino || opened.st_dev != k.st_dev)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(k.st_size), '\0');
    if (read_at(in.get(), text.data(), text.size(), 0) != 0) return std::nullopt;
    std::optional<mark> m = decode(text);
    if (!m || m->copy != copy || m->file.dev != st.st_dev || m->file.ino != st.st_ino || m->saver != k.st_uid)
        return std::nullopt;
    return m;
}

}  // namespace runtime::file_layer::journal
