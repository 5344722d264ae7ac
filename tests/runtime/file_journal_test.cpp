// A save in place keeps its journal in the file itself: every state a kill or a power cut can
// leave reads as the earlier bytes or the new ones whole, for every user who may read the file,
// through any name and on every filesystem at hand; a trailer written by hand gives nothing but
// bytes the file holds; a mark of an earlier release is refused naming its copy, never opened;
// and a read that ends a save keeps the file until it has read it.
#include "runtime/file_journal.h"
#include "runtime/file_mark.h"
#include "runtime/files.h"
#include "tests/support/free_ids.h"
#include "tests/support/listed_users.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/traced_call.h"

#include <gtest/gtest.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace runtime;
namespace journal = runtime::file_layer::journal;
using test_support::bytes_on_disk;
using test_support::names_in;
using test_support::scratch_dir;
using test_support::small_tmpfs;

namespace {

namespace fs = std::filesystem;

const std::vector<uid_t> ids = test_support::free_ids(4);
const gid_t team = ids[3];
struct person {
    const char* name;
    uid_t user;
    gid_t group;
    gid_t second;
};
// The file's owner, a member of its group who may write it, someone who may only read it, root.
const person own{"the owner", ids[0], ids[0], team}, mem{"a member", ids[1], ids[1], team},
    reader{"a reader who may not write", ids[2], ids[2], ids[2]}, root{"root", 0, 0, 0};
[[maybe_unused]] const bool listed =
    test_support::list_users({{"diario-dono", ids[0], ids[0]}, {"diario-membro", ids[1], ids[1]},
                              {"diario-leitor", ids[2], ids[2]}},
                             team, "diario-equipe", {"diario-dono", "diario-membro"});

int run_as(const person& who, const std::function<int()>& body)
{
    return test_support::as_user(who.user, who.group, who.second, [&] {
        try {
            return body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 9;
        }
    });
}

void lay(const fs::path& file, const std::string& bytes, mode_t mode = 0664)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(::chown(file.c_str(), own.user, team), 0);
    ::chmod(file.c_str(), mode);
}

// What Who reads of File through the layer: 0 the earlier bytes, 1 the new ones, 2 anything else,
// 3 refused as a save that did not end, 9 another failure.
int judged(const person& who, const fs::path& file, const std::string& earlier, const std::string& fresh)
{
    return run_as(who, [&] {
        try {
            const std::string got = read_file_bytes(file);
            return got == earlier ? 0 : got == fresh ? 1 : 2;
        } catch (const interrupted_save& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 3;
        }
    });
}

// The file a save from Earlier to Fresh leaves at a power cut: the trailer there or not, the
// tail's pages that reached the disk (the others a hole), the front's pages that did (the others
// the earlier bytes), and the cut.
struct laid {
    bool trailer = false;
    std::vector<bool> tail, front;
    bool cut = false;
};

std::string state_of(const std::string& earlier, const std::string& fresh, const laid& s)
{
    if (s.cut) return fresh;
    if (!s.trailer) return earlier;
    const auto g = journal::geometry_of(static_cast<off_t>(earlier.size()), static_cast<off_t>(fresh.size()));
    std::string out(static_cast<std::size_t>(g->size), '\0');
    out.replace(0, earlier.size(), earlier);
    for (std::size_t p = 0; p < s.tail.size(); ++p)
        if (s.tail[p]) {
            const std::size_t at = p * journal::page, n = std::min<std::size_t>(journal::page, fresh.size() - at);
            out.replace(static_cast<std::size_t>(g->tail) + at, n, fresh.substr(at, n));
        }
    for (std::size_t p = 0; p < s.front.size(); ++p)
        if (s.front[p]) {
            const std::size_t at = p * journal::page, n = std::min<std::size_t>(journal::page, fresh.size() - at);
            out.replace(at, n, fresh.substr(at, n));
        }
    const std::string t = journal::encode(journal::trailer{static_cast<off_t>(earlier.size()), g->tail,
                                                           static_cast<off_t>(fresh.size()), journal::hash_of(fresh)});
    out.replace(static_cast<std::size_t>(g->trailer_at), t.size(), t);
    return out;
}

std::size_t pages_of(const std::string& bytes) { return (bytes.size() + journal::page - 1) / journal::page; }

// Text of Size bytes that differs from page to page, so that a page out of place shows.
std::string text(std::size_t size, char seed)
{
    std::string out(size, seed);
    for (std::size_t i = 0; i < size; i += 97) out[i] = static_cast<char>('a' + (i / journal::page + seed) % 26);
    return out;
}

struct sizes {
    const char* what;
    std::string earlier, fresh;
};
const std::vector<sizes>& size_cases()
{
    static const std::vector<sizes> all = {
        {"within one page", "[Servidor]\r\nHost=erp.example\r\n", "[Servidor]\r\nHost=outro\r\n"},
        {"three pages and a bit to five", text(3 * 4096 + 5, 'e'), text(5 * 4096 + 77, 'n')},
        {"five pages to two and a byte", text(5 * 4096, 'e'), text(2 * 4096 + 1, 'n')},
        {"empty to two pages", "", text(2 * 4096, 'n')},
        {"two pages to empty", text(2 * 4096, 'e'), ""},
    };
    return all;
}

// Every state a power cut can leave of a save, in the order of its syncs: before the first, the
// trailer or not; before the second, any of the tail's pages; before the third, any of the front's;
// then the cut or not. Where the tail is whole, the new bytes; before, the earlier ones.
struct cut_state {
    std::string what;
    laid s;
    bool fresh;
};
std::vector<cut_state> cut_states(const sizes& c)
{
    const std::size_t tail = pages_of(c.fresh), front = pages_of(c.fresh);
    std::vector<cut_state> out;
    out.push_back({"nothing on the disk", {}, false});
    const auto tail_of = [&](const std::function<bool(std::size_t)>& on) {
        std::vector<bool> v(tail);
        for (std::size_t p = 0; p < tail; ++p) v[p] = on(p);
        return v;
    };
    out.push_back({"the trailer alone", {true, tail_of([](std::size_t) { return false; }), {}, false}, tail == 0});
    for (std::size_t k = 1; k < tail; ++k)
        out.push_back({"the tail's first " + std::to_string(k) + " pages",
                       {true, tail_of([&](std::size_t p) { return p < k; }), {}, false}, false});
    if (tail > 1) {
        out.push_back({"the tail's last page alone", {true, tail_of([&](std::size_t p) { return p + 1 == tail; }), {}, false}, false});
        out.push_back({"every other page of the tail", {true, tail_of([](std::size_t p) { return p % 2 == 1; }), {}, false}, false});
    }
    const std::vector<bool> whole(tail, true);
    for (std::size_t k = 0; k <= front; ++k) {
        std::vector<bool> f(front);
        for (std::size_t p = 0; p < front; ++p) f[p] = p < k;
        out.push_back({"the tail whole, the front's first " + std::to_string(k) + " pages", {true, whole, f, false}, true});
    }
    if (front > 1) {
        std::vector<bool> f(front);
        f.back() = true;
        out.push_back({"the tail whole, the front's last page alone", {true, whole, f, false}, true});
    }
    out.push_back({"the cut", {true, whole, std::vector<bool>(front, true), true}, true});
    return out;
}

// The team's folder in Dir, root's and set-group-ID to the team (made where it is not there yet),
// which the team's users reach.
fs::path team_folder(const scratch_dir& dir)
{
    ::chmod(dir.path.c_str(), 0755);
    const fs::path folder = dir.path / "equipe";
    fs::create_directories(folder);
    ::chown(folder.c_str(), 0, team);
    ::chmod(folder.c_str(), 02775);
    return folder;
}

}  // namespace

// Each state laid by hand, judged by each who may read the file (the reader who may not write
// first, through the name and through a second hard link; then those who may write, who end the
// save): always the earlier bytes or the new ones whole, the same for all, and once someone who
// may write has read it, the file holds exactly that.
TEST(FileJournal, EveryStateAPowerCutLeavesReadsWhole)
{
    if (::geteuid() != 0 || !listed) GTEST_SKIP() << "only root can run the readers as other users";
    scratch_dir dir;
    const fs::path folder = dir.path / "equipe";
    const small_tmpfs mount(folder, "size=64m");
    team_folder(dir);
    const fs::path file = folder / "Varnel.ini", link = folder / "outro-nome.ini";
    int states = 0;
    for (const sizes& c : size_cases()) {
        for (const cut_state& st : cut_states(c)) {
            SCOPED_TRACE(std::string(c.what) + ", " + st.what);
            const int want = st.fresh ? 1 : 0;
            for (const person* writer : {&mem, &own, &root}) {
                lay(file, state_of(c.earlier, c.fresh, st.s));
                fs::remove(link);
                ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
                EXPECT_EQ(judged(reader, file, c.earlier, c.fresh), want);
                EXPECT_EQ(judged(reader, link, c.earlier, c.fresh), want);
                EXPECT_EQ(judged(*writer, link, c.earlier, c.fresh), want) << writer->name;
                EXPECT_TRUE(bytes_on_disk(file) == (st.fresh ? c.fresh : c.earlier)) << writer->name;
                EXPECT_EQ(judged(reader, file, c.earlier, c.fresh), want);
                ++states;
            }
        }
    }
    std::printf("%d states judged\n", states);
}

namespace {

// A trailer with every field as given, its checksum right unless Bad_sum.
std::string crafted(std::uint64_t e, std::uint64_t t, std::uint64_t n, std::uint64_t hash, bool bad_sum = false)
{
    std::string out = journal::encode(journal::trailer{0, 0, 0, 0});
    const auto put = [&](std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    put(16, e);
    put(24, t);
    put(32, n);
    put(40, hash);
    std::uint64_t sum = XXH3_64bits(out.data(), 56);
    if (bad_sum) sum ^= 1;
    put(56, sum);
    return out;
}

}  // namespace

// A member who may write the file writes trailers by hand, every field off in turn: root, the
// owner and a reader who may not write read only bytes the file holds (the trailer taken for a
// save's only where all of it holds together), never bytes from elsewhere, never a crash; and
// after those who may write have read it, the file holds just what they read.
TEST(FileJournal, AHandMadeTrailerGivesOnlyBytesTheFileHolds)
{
    if (::geteuid() != 0 || !listed) GTEST_SKIP() << "only root can run the readers as other users";
    scratch_dir dir;
    const fs::path folder = team_folder(dir);
    const fs::path file = folder / "retorno.ret";
    const std::string front = text(6000, 'f'), theirs = text(3000, 'm');
    // A file of the member's: Front, a hole to page 2, Theirs at page 2, then the trailer.
    const auto with = [&](const std::string& trailer, std::size_t at = 2 * 4096 + 3008) {
        std::string out(at, '\0');
        out.replace(0, front.size(), front);
        out.replace(2 * 4096, theirs.size(), theirs);
        return out + trailer;
    };
    const std::uint64_t h = journal::hash_of(theirs), huge = ~std::uint64_t{0};
    const std::uint64_t size = 2 * 4096 + 3008 + 64;
    struct hostile {
        const char* what;
        std::string bytes;
        std::optional<std::string> reads;  // none: the file as it is
        bool refused = false;
    };
    std::string nested = front;
    for (int depth = 0; depth < 6; ++depth) {
        const auto g = journal::geometry_of(static_cast<off_t>(nested.size()), 5);
        std::string next(static_cast<std::size_t>(g->trailer_at), '\0');
        next.replace(0, nested.size(), nested);
        next += journal::encode(journal::trailer{static_cast<off_t>(nested.size()), g->tail, 5, 0});
        nested = next;
    }
    const std::vector<hostile> cases = {
        {"its tail as it says", with(crafted(6000, 8192, 3000, h)), theirs},
        {"its tail not as it says", with(crafted(6000, 8192, 3000, h ^ 1)), front},
        {"a checksum off", with(crafted(6000, 8192, 3000, h, true)), std::nullopt},
        {"the tail not page-aligned", with(crafted(6000, 8190, 3000, h)), std::nullopt},
        {"the tail before the earlier end", with(crafted(9000, 8192, 3000, h)), std::nullopt},
        {"the earlier size past the file", with(crafted(size + 1, 8192, 3000, h)), std::nullopt},
        {"the tail past the file", with(crafted(6000, size, 3000, h)), std::nullopt},
        {"sizes that overflow", with(crafted(huge, huge - 4095, huge, h)), std::nullopt},
        {"a tail that wraps", with(crafted(6000, huge - 4095, 3000 + 4096, h)), std::nullopt},
        {"the size off by one", with(crafted(6000, 8192, 3000, h), 2 * 4096 + 3009), std::nullopt},
        {"a trailer cut short", with(crafted(6000, 8192, 3000, h).substr(0, 63)), std::nullopt},
        {"a trailer alone, of nothing", journal::encode(journal::trailer{0, 0, 0, journal::hash_of("")}), ""},
        {"saves nested past any save's", nested, std::nullopt, true},
    };
    for (const hostile& c : cases) {
        SCOPED_TRACE(c.what);
        for (const person* who : {&reader, &own, &root}) {
            SCOPED_TRACE(who->name);
            lay(file, "");
            ASSERT_EQ(run_as(mem, [&] {
                          std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
                          return 0;
                      }),
                      0);
            const std::string expected = c.reads ? *c.reads : c.bytes;
            EXPECT_EQ(judged(*who, file, expected, "\x01"), c.refused ? 3 : 0);
            if (who != &reader && !c.refused) {
                EXPECT_TRUE(bytes_on_disk(file) == expected);
            }
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"retorno.ret"});
        }
    }
    // Over saves nested past judging, a save of the whole file still goes, and the file is whole.
    for (const person* who : {&mem, &own}) {
        SCOPED_TRACE(who->name);
        lay(file, nested);
        EXPECT_EQ(run_as(*who, [&] {
                      replace_file(file, "novo");
                      return 0;
                  }),
                  0);
        EXPECT_EQ(bytes_on_disk(file), "novo");
    }
}

// A file an earlier release marked as being saved, the mark naming a pipe: every read and change
// is refused, by anyone, naming that copy and the way out, and the pipe is never opened (opening
// it would wait for a writer for good: the reader is stopped then); a save of the whole file goes
// on and drops the mark.
TEST(FileJournal, AnEarlierReleasesMarkIsRefusedNamingItsCopyWhichIsNeverOpened)
{
    if (::geteuid() != 0 || !listed) GTEST_SKIP() << "only root can run the readers as other users";
    scratch_dir dir;
    const fs::path folder = team_folder(dir);
    const fs::path file = folder / "Varnel.ini", copy = folder / "Varnel.ini.gravando";
    ASSERT_EQ(::mkfifo(copy.c_str(), 0666), 0);
    struct stat before{};
    ASSERT_EQ(::stat(copy.c_str(), &before), 0);
    const std::string mark = "varnel-gravando 3\ncopia 1 2 3 4\narquivo 1 2 3 4 5\ncaminho " + copy.string() +
                             "\nsoma 0123456789abcdef";
    const auto refused = [&](const person& who, const std::function<void()>& call) {
        return run_as(who, [&] {
            ::alarm(60);
            try {
                call();
                return 1;
            } catch (const interrupted_save& e) {
                const std::string what = e.what();
                return what.find("\"" + copy.string() + "\"") != std::string::npos &&
                               what.find("setfattr -x user.varnel.gravando \"" + file.string() + "\"") !=
                                   std::string::npos
                           ? 0
                           : 2;
            }
        });
    };
    for (const person* who : {&reader, &mem, &own, &root}) {
        SCOPED_TRACE(who->name);
        lay(file, "[Servidor]\r\nHost=erp.example\r\n");
        ASSERT_EQ(::setxattr(file.c_str(), journal::mark_attribute, mark.data(), mark.size(), 0), 0);
        EXPECT_EQ(refused(*who, [&] { read_file_bytes(file); }), 0);
        EXPECT_EQ(refused(*who, [&] { read_regular_file(file); }), 0);
        if (who != &reader) {
            EXPECT_EQ(refused(*who, [&] { update_file(file, [](const std::string*) { return std::string("x"); }); }),
                      0);
            EXPECT_EQ(run_as(*who, [&] {
                          replace_file(file, "novo");
                          return 0;
                      }),
                      0);
            EXPECT_EQ(bytes_on_disk(file), "novo");
            EXPECT_LT(::getxattr(file.c_str(), journal::mark_attribute, nullptr, 0), 0);
        }
    }
    // A mark too long for any those releases set is refused too, naming no copy, where the
    // filesystem keeps one that long.
    lay(file, "x");
    const std::string long_mark(9000, 'm');
    if (::setxattr(file.c_str(), journal::mark_attribute, long_mark.data(), long_mark.size(), 0) == 0) {
        EXPECT_EQ(run_as(own,
                         [&] {
                             try {
                                 read_file_bytes(file);
                                 return 1;
                             } catch (const interrupted_save&) {
                                 return 0;
                             }
                         }),
                  0);
    }
    struct stat after{};
    ASSERT_EQ(::stat(copy.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
}

// A read by the owner that ends a save a member left: from the moment the save is ended (the file
// cut to its new bytes) to the read's last call on the file, another save can never take the
// file: at every call the reader makes, the file is locked against a save. Looked at between
// calls, not timed.
TEST(FileJournal, AReadThatEndsASaveKeepsTheFileUntilItHasRead)
{
    if (::geteuid() != 0 || !listed) GTEST_SKIP() << "only root can run the reader as another user";
    scratch_dir dir;
    const fs::path folder = team_folder(dir);
    const fs::path file = folder / "Varnel.ini";
    const std::string earlier = text(5 * 4096 + 3, 'e'), fresh = text(3 * 4096 + 11, 'n');
    laid s{true, std::vector<bool>(pages_of(fresh), true), std::vector<bool>(2, true), false};
    s.front.resize(pages_of(fresh));
    lay(file, state_of(earlier, fresh, s));
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    bool ended = false;
    int calls_after = 0, unguarded = 0;
    const int rc = test_support::traced(
        own.user, own.group, own.second,
        [&] { return read_file_bytes(file) == fresh ? 0 : 1; },
        [&](int, long number) {
            if (ended) {
                struct flock l{};
                l.l_type = F_WRLCK;
                l.l_whence = SEEK_SET;
                l.l_start = 0;
                l.l_len = 1;
                ++calls_after;
                if (::fcntl(probe, F_OFD_GETLK, &l) == 0 && l.l_type == F_UNLCK) ++unguarded;
                // Its first close: the read is done.
                if (number == SYS_close) ended = false;
            }
            struct stat now{};
            if (!ended && calls_after == 0 && ::fstat(probe, &now) == 0 &&
                now.st_size == static_cast<off_t>(fresh.size()))
                ended = true;
            return true;
        });
    ::close(probe);
    EXPECT_EQ(rc, 0);
    EXPECT_GT(calls_after, 0) << "the read was never seen ending the save";
    EXPECT_EQ(unguarded, 0) << "at " << unguarded << " of the reader's calls after the end, a save could take the file";
    EXPECT_EQ(bytes_on_disk(file), fresh);
}

namespace {

// A folder on a filesystem of Kind, root's and the team's, or why there is none.
class disk {
public:
    disk(const std::string& kind, const fs::path& at, const fs::path& scratch) : m_at(at), m_kind(kind)
    {
        fs::create_directories(at);
        const auto sh = [](const std::string& command) { return std::system(command.c_str()) == 0; };
        const std::string image = (scratch / (kind.substr(0, 4) + ".img")).string();
        if (kind == "tmpfs" || kind == "ramfs") {
            m_mount.emplace(at, kind == "tmpfs" ? "size=64m" : "", kind.c_str());
            if (!m_mount->mounted()) m_error = kind + " cannot be mounted: " + m_mount->error();
        } else if (kind.starts_with("FUSE")) {
            const fs::path under = at.string() + ".disco";
            m_mount.emplace(under, "size=64m");
            if (!sh("command -v bindfs >/dev/null 2>&1")) {
                m_error = "bindfs is not installed";
            } else if (!sh("bindfs --force-user=" + std::to_string(own.user) + " --force-group=" + std::to_string(team) +
                           " --perms=0664:a+D --xattr-none '" + under.string() + "' '" + at.string() +
                           "' 2>/dev/null")) {
                m_error = "bindfs did not mount (is /dev/fuse there?)";
            } else {
                m_fuse = true;
            }
        } else {
            const std::string tool = kind == "ext4, 1 KiB blocks" ? "mkfs.ext4 -q -F -b 1024" : kind == "btrfs" ? "mkfs.btrfs -q -f" : "mkfs.xfs -q -f";
            const std::string size = kind == "xfs" ? "320M" : "160M";
            if (!sh("command -v " + tool.substr(0, tool.find(' ')) + " >/dev/null 2>&1")) {
                m_error = tool.substr(0, tool.find(' ')) + " is not installed";
            } else if (!sh("truncate -s " + size + " '" + image + "' && " + tool + " '" + image +
                           "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + at.string() + "' 2>/dev/null")) {
                m_error = "a loop image of " + kind + " cannot be mounted here";
            } else {
                m_loop = true;
            }
        }
        // A folder of its own: a fresh ext4 has lost+found.
        if (m_error.empty()) {
            fs::create_directory(folder());
            ::chown(folder().c_str(), 0, team);
            ::chmod(folder().c_str(), 02775);
        }
    }
    ~disk()
    {
        if (m_fuse || m_loop) ::umount2(m_at.c_str(), MNT_DETACH);
    }
    disk(const disk&) = delete;
    disk& operator=(const disk&) = delete;
    const std::string& error() const { return m_error; }
    fs::path folder() const { return m_at / "equipe"; }
    // Modes other than the ones forced do not hold here, nor hard links: each name is a file of
    // its own to the kernel, as on the disks (FAT) such mounts stand for.
    bool forced() const { return m_fuse; }

private:
    fs::path m_at;
    std::string m_kind, m_error;
    std::optional<small_tmpfs> m_mount;
    bool m_fuse = false, m_loop = false;
};

struct killed_save {
    const char* what;
    const sizes* size;
    const person* saver;
    mode_t mode;
    // Those who read it after the kill, in this order; those who may write end the save.
    std::vector<const person*> readers;
    // The file as a save before it left it: a save that did not end, its tail not whole.
    bool left_cut = false;
};

}  // namespace

// A member's save killed at each of its calls in turn, and a save by one who may only write the
// file (who cannot tell a save that did not end, and keeps the whole file as its earlier bytes),
// on every filesystem at hand: then the reader who may not write, through the name and through
// a second hard link, the member, the owner and root each read the earlier bytes or the new ones
// whole, the same for all, and once one who may write has read it, the file holds just that.
TEST(FileJournal, ASaveKilledAtAnyCallReadsWholeOnEveryFilesystem)
{
    if (::geteuid() != 0 || !listed) GTEST_SKIP() << "only root can mount the disks and run the users";
    const std::vector<sizes>& all = size_cases();
    const std::vector<killed_save> saves = {
        {"a member's save within one page", &all[0], &mem, 0664, {&reader, &mem, &own, &root}},
        {"a member's save of pages", &all[1], &mem, 0664, {&reader, &mem, &own, &root}},
        {"a member's save that shortens", &all[2], &mem, 0664, {&reader, &own, &root}},
        // Group -w-: the member may only write it.
        {"a save by one who may only write", &all[1], &mem, 0624, {&reader, &own, &root}},
        {"one who may only write over a save that did not end", &all[2], &mem, 0624, {&reader, &own, &root}, true},
    };
    int kills = 0, cut = 0;
    for (const std::string kind : {"tmpfs", "ramfs", "ext4, 1 KiB blocks", "btrfs", "xfs",
                                   "FUSE with forced owner and bits, no extended attributes"}) {
        scratch_dir dir;
        ::chmod(dir.path.c_str(), 0755);
        const disk d(kind, dir.path / "disco", dir.path);
        if (!d.error().empty()) {
            std::printf("%s skipped: %s\n", kind.c_str(), d.error().c_str());
            continue;
        }
        const fs::path folder = d.folder(), file = folder / "Varnel.ini";
        const fs::path link = d.forced() ? file : folder / "outro-nome.ini";
        for (const killed_save& c : saves) {
            if (d.forced() && c.mode != 0664) continue;
            SCOPED_TRACE(kind + ": " + c.what);
            const std::string& earlier = c.size->earlier;
            const std::string& fresh = c.size->fresh;
            laid before{true, std::vector<bool>(pages_of(fresh), false), {}, false};
            if (!before.tail.empty()) before.tail.front() = true;
            // What the earlier save left, of some other new bytes: its earlier bytes are the content.
            const std::string start = c.left_cut ? state_of(earlier, text(fresh.size() + 9, 'x'), before) : earlier;
            for (int at = 1; at < 2000; ++at) {
                SCOPED_TRACE(at);
                lay(file, start, c.mode);
                if (link != file) {
                    fs::remove(link);
                    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
                }
                const int rc = test_support::traced(
                    c.saver->user, c.saver->group, c.saver->second,
                    [&] {
                        replace_file(file, fresh);
                        return 0;
                    },
                    [&](int count, long) { return count < at; });
                const std::string now = bytes_on_disk(file);
                if (rc != -1) {
                    EXPECT_EQ(rc, 0);
                    EXPECT_TRUE(now == fresh);
                    break;
                }
                ++kills;
                cut += now != earlier && now != fresh && now != start;
                std::vector<int> read;
                read.push_back(judged(reader, link, earlier, fresh));
                for (const person* who : c.readers) read.push_back(judged(*who, who == &mem ? link : file, earlier, fresh));
                    for (const int r : read) {
                    EXPECT_TRUE(r == read.front() && (r == 0 || r == 1))
                        << "read " << r << " where the first read " << read.front();
                }
                EXPECT_TRUE(bytes_on_disk(file) == (read.front() == 1 ? fresh : earlier));
                EXPECT_EQ(names_in(folder).size(), link == file ? 1u : 2u);
            }
        }
    }
    std::printf("%d kills, %d of them left the file cut\n", kills, cut);
    EXPECT_GT(cut, 0);
}

namespace {

// The bytes this process has read through read calls so far, by the kernel's count.
std::uint64_t bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

}  // namespace

// Judging a file costs no read of its own: a read reads the file once and looks at the end of
// what it read; a change in place (a second hard link makes it one) reads the earlier bytes once,
// a save of the whole file only its last bytes, and neither the new ones.
TEST(FileJournal, JudgingAFileReadsNothingMore)
{
    scratch_dir dir;
    const fs::path file = dir.path / "remessa.rem", link = dir.path / "outro-nome.rem";
    const std::string earlier(3 * 1024 * 1024 + 100, 'a'), saved(earlier.size(), 'b');
    std::ofstream(file, std::ios::binary) << earlier;
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    const struct {
        const char* what;
        std::function<void()> call;
        std::uint64_t least, most;
    } cases[] = {
        {"a read", [&] { EXPECT_EQ(read_file_bytes(file), earlier); }, earlier.size(), earlier.size() + 64 * 1024},
        {"a change", [&] { update_file(file, [&](const std::string* was) { return was && *was == earlier ? saved : std::string(); }); },
         earlier.size(), earlier.size() + 64 * 1024},
        {"a save of the whole file", [&] { replace_file(file, earlier); }, 0, 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = bytes_read();
        c.call();
        const std::uint64_t read = bytes_read() - before;
        EXPECT_GE(read, c.least);
        EXPECT_LT(read, c.most);
    }
    EXPECT_EQ(bytes_on_disk(link), earlier);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"outro-nome.rem", "remessa.rem"}));
}
