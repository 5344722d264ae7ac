// The mark a save in place leaves on a file, read as from outside: whoever may write the file may
// set one, so a damaged mark, or one that names what is not the copy of that save, is never
// taken at its word.
#include "runtime/file_mark.h"
#include "runtime/files.h"
#include "tests/support/crafted_mark.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace runtime;
using test_support::as_user;
using test_support::bytes_on_disk;
using test_support::names_in;
using test_support::scratch_dir;
namespace journal = runtime::file_layer::journal;
namespace fs = std::filesystem;

namespace {

const char* const mark = "user.varnel.gravando";

std::string refusal(const std::function<void()>& call)
{
    try {
        call();
        return "";
    } catch (const interrupted_save& e) {
        return e.what();
    }
}

struct stat stat_of(const fs::path& p)
{
    struct stat st{};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

void set_mark(const fs::path& file, const std::string& value)
{
    ASSERT_EQ(::setxattr(file.c_str(), mark, value.data(), value.size(), 0), 0);
}

}  // namespace

// A mark that does not read as a save sets it, or whose copy is gone or is another file (another
// inode or size, not tied to this file): the file may be cut and nothing says with what, so reads
// and changes are refused naming the mark, and a save of the whole file makes it whole again
// where the mark itself is sound; what lies under the copy's name is never read into it.
TEST(FileJournal, AMarkThatIsNotASavesIsNeverTakenAtItsWord)
{
    scratch_dir dir;
    const auto file = dir.path / "Varnel.ini", copy = dir.path / "Varnel.ini.gravando";
    std::ofstream(file, std::ios::binary) << "[Servidor]\r\nHost=x";
    std::ofstream(copy) << "nao e a copia";
    const struct stat o = stat_of(copy);
    // Encoded once the file holds what the case starts from: the mark records it.
    const auto text = [&](const fs::path& named, ino_t ino, off_t size, std::vector<journal::region> regions) {
        return std::function<std::string()>([=, &o, &file] {
            struct stat c = o;
            c.st_ino = ino;
            c.st_size = size;
            return journal::encode(test_support::mark_naming(named, c, 0, stat_of(file), regions));
        });
    };
    const auto literal = [](const char* value) { return std::function<std::string()>([=] { return value; }); };
    const journal::region whole{'N', 0, 13, 0, {}};
    // A folder of root's own for copies, as root's own environment gives it, with none in it.
    const fs::path own = dir.path / "estado/varnel/gravando";
    fs::create_directories(own);
    ::chmod(own.c_str(), 0700);
    const char* const state = std::getenv("XDG_STATE_HOME");
    const std::optional<std::string> earlier_state = state ? std::optional<std::string>(state) : std::nullopt;
    ::setenv("XDG_STATE_HOME", (dir.path / "estado").c_str(), 1);
    const fs::path gone = journal::own_copy(own, file, stat_of(file));
    const struct {
        const char* what;
        std::function<std::string()> value;
        bool tied;
        const char* said;
    } cases[] = {
        {"empty", literal(""), true, "danificada"},
        {"some other text", literal("lixo"), true, "danificada"},
        {"regions that leave a gap", text(copy, o.st_ino, 13, {{'N', 0, 5, 0, {}}, {'N', 6, 13, 0, {}}}), true,
         "danificada"},
        {"a relative path", text("Varnel.ini.gravando", o.st_ino, 13, {whole}), true, "danificada"},
        {"a name that is no copy's of this file", text(dir.path / "sumiu.ini.gravando", 1, 13, {whole}), true,
         "danificada"},
        // First of those a whole save then ends: its name has the file's first inode.
        {"a copy gone", text(gone, 1, 13, {whole}), true, "não existe mais ou não é dessa gravação"},
        {"another inode", text(copy, o.st_ino + 1, 13, {whole}), true, "não existe mais ou não é dessa gravação"},
        {"another size", text(copy, o.st_ino, 12, {{'N', 0, 12, 0, {}}}), true,
         "não existe mais ou não é dessa gravação"},
        {"a copy not tied to this file", text(copy, o.st_ino, 13, {whole}), false,
         "não existe mais ou não é dessa gravação"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "[Servidor]\r\nHost=x";
        if (c.tied) {
            const int fd = ::open(copy.c_str(), O_RDONLY);
            journal::tie_copy(fd, stat_of(file));
            ::close(fd);
        } else {
            ::removexattr(copy.c_str(), journal::copy_attribute);
        }
        set_mark(file, c.value());
        EXPECT_NE(refusal([&] { read_file_bytes(file); }).find(c.said), std::string::npos);
        EXPECT_NE(refusal([&] { update_file(file, [](const std::string*) { return std::string("y"); }); }).find(c.said),
                  std::string::npos);
        EXPECT_EQ(bytes_on_disk(file), "[Servidor]\r\nHost=x");
        EXPECT_EQ(bytes_on_disk(copy), "nao e a copia");
        if (std::string(c.said) == "danificada") {
            ::removexattr(file.c_str(), mark);
            continue;
        }
        replace_file(file, "inteiro");
        EXPECT_EQ(read_file_bytes(file), "inteiro");
        EXPECT_LT(::getxattr(file.c_str(), mark, nullptr, 0), 0);
        EXPECT_EQ(bytes_on_disk(copy), "nao e a copia");
    }
    if (earlier_state) ::setenv("XDG_STATE_HOME", earlier_state->c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

namespace {

const gid_t team = 6000;
// The file's owner, another member, the service account (no home), the member who plants marks.
struct person {
    const char* name;
    uid_t user;
    gid_t group;
};
const person root{"root", 0, 0}, own{"owner", 5001, team}, mem{"member", 5002, team}, atk{"attacker", 5003, team},
    svc{"service account", 5006, team};

void put(const fs::path& file, const std::string& bytes, uid_t user, gid_t group, mode_t mode)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(::chown(file.c_str(), user, group), 0);
    ::chmod(file.c_str(), mode);
}

void folder(const fs::path& p, uid_t user, gid_t group, mode_t mode)
{
    fs::create_directories(p);
    EXPECT_EQ(::chown(p.c_str(), user, group), 0);
    ::chmod(p.c_str(), mode);
}

// What is done to a file meanwhile, seen through inotify: opened, read, changed, moved, removed.
class watched {
public:
    watched(const fs::path& file, bool opening) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const std::uint32_t mask = IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF |
                                   IN_CLOSE_WRITE | (opening ? IN_OPEN : 0);
        EXPECT_GE(::inotify_add_watch(m_fd, file.c_str(), mask), 0) << file;
    }
    ~watched() { ::close(m_fd); }
    watched(const watched&) = delete;
    watched& operator=(const watched&) = delete;
    bool touched() const
    {
        char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
};

}  // namespace

// A member of the file's group who sets crafted marks on the team's settings file, each naming
// something that is no copy of it (a file of root's only, the owner's private file, the service
// account's, a path through a linked folder, the file itself, another file's copy beside it or
// moved under this file's copy name), with every kind of region. Whoever then reads or saves the
// file (root, its owner, another member, the service account) is refused with the file named and
// nothing of the mark's in the text: the named file is never opened, changed, moved or removed,
// and the settings file stays as it is.
TEST(FileJournal, AMarkSetByAMemberNeverReachesWhatItNames)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const fs::path share = dir.path / "equipe", file = share / "Varnel.ini";
    folder(share, 0, team, 02775);
    folder(dir.path / "cofre", 0, 0, 0755);
    folder(dir.path / "casa", own.user, own.user, 0755);
    folder(dir.path / "svc", svc.user, svc.user, 0755);
    ASSERT_EQ(::symlink("cofre", (dir.path / "atalho").c_str()), 0);
    const std::string settings = "[Servidor]\r\nHost=erp.example\r\nSenha=segredo\r\n";
    const std::string secret = "root:$6$hash-que-ninguem-le:19000:0:99999:7:::\n";
    // Another file of the share, with the copy of a save of it that died.
    const fs::path other = share / "Outro.ini", other_copy = share / "Outro.ini.gravando";
    const struct {
        const char* what;
        fs::path named;       // what the mark names
        fs::path lies;        // where that file really is
        uid_t user;
        mode_t mode;
        bool moved_in;        // under this file's copy name: it is opened, never read
    } targets[] = {
        {"a file of root's only", dir.path / "cofre/shadow", dir.path / "cofre/shadow", 0, 0600, false},
        {"the owner's private file", dir.path / "casa/segredo.txt", dir.path / "casa/segredo.txt", own.user, 0600,
         false},
        {"the service account's", dir.path / "svc/.pgpass", dir.path / "svc/.pgpass", svc.user, 0600, false},
        {"a path through a linked folder", dir.path / "atalho/shadow", dir.path / "cofre/shadow", 0, 0600, false},
        {"the file itself", file, file, own.user, 0664, false},
        {"another file's copy", other_copy, other_copy, mem.user, 0660, false},
        {"another file's copy moved under this file's copy name", share / "Varnel.ini.gravando",
         share / "Varnel.ini.gravando", mem.user, 0660, true},
    };
    const char kinds[] = {'N', 'O', 'P', 'A', 'T', 'X'};
    for (const auto& t : targets) {
        for (const char kind : kinds) {
            SCOPED_TRACE(std::string(t.what) + ", region " + kind);
            put(file, settings, own.user, team, 0664);
            put(other, "[Outro]\r\nK=1\r\n", own.user, team, 0660);
            if (t.lies != file) put(t.lies, secret, t.user, t.user == mem.user ? team : t.user, t.mode);
            if (t.user == mem.user) {
                // A real copy of the other file: tied to it, as its saver made it.
                const int fd = ::open(t.lies.c_str(), O_RDONLY);
                journal::tie_copy(fd, stat_of(other));
                ::close(fd);
            }
            const struct stat before = stat_of(t.lies);
            const off_t size = before.st_size;
            journal::region r{kind, 0, size, 0, {}};
            if (kind == 'O' || kind == 'T') r.hash = 0x0123456789abcdefULL;
            if (kind == 'P') r.pages.assign(static_cast<std::size_t>((size + 4095) / 4096), -1);
            journal::mark m = test_support::mark_naming(t.named, before, t.user, stat_of(file), {r});
            if (kind == 'A') m.file.size = 0;
            const std::string value = journal::encode(m);
            EXPECT_EQ(as_user(atk.user, atk.user, team,
                              [&] {
                                  return ::setxattr(file.c_str(), mark, value.data(), value.size(), 0) == 0 ? 0 : 1;
                              }),
                      0);
            // The file itself is opened by every read, and reopened for writing by whoever may.
            std::optional<watched> seen;
            if (t.lies != file) seen.emplace(t.lies, !t.moved_in);
            for (const person& who : {root, own, mem, svc}) {
                SCOPED_TRACE(who.name);
                const auto refused = [&](const std::function<void()>& call) {
                    const std::string said = refusal(call);
                    if (said.find("\"" + file.string() + "\" pode estar incompleto") == std::string::npos) return 1;
                    // Nothing the mark says but a name of a copy of this very file.
                    if (said.find(t.named.string()) != std::string::npos && !t.moved_in && t.named != file) return 2;
                    if (said.find("root") != std::string::npos || said.find("5002") != std::string::npos) return 3;
                    return 0;
                };
                EXPECT_EQ(as_user(who.user, who.user, who.group,
                                  [&] {
                                      if (const int r = refused([&] { read_file_bytes(file); })) return r;
                                      return refused([&] {
                                          update_file(file, [](const std::string*) { return std::string("K=1"); });
                                      });
                                  }),
                          0);
            }
            if (seen) {
                EXPECT_FALSE(seen->touched());
            }
            EXPECT_EQ(bytes_on_disk(file), settings);
            EXPECT_GE(::getxattr(file.c_str(), mark, nullptr, 0), 0);
            if (t.lies != file) {
                EXPECT_EQ(bytes_on_disk(t.lies), secret);
                const struct stat after = stat_of(t.lies);
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_FALSE(fs::exists(t.lies.string() + ".antiga"));
                fs::remove(t.lies);
            }
            EXPECT_EQ(names_in(share), (std::vector<std::string>{"Outro.ini", "Varnel.ini"}));
            ::removexattr(file.c_str(), mark);
        }
    }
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

// A save into a file of several steps (a second hard link makes it one in place) reads the
// earlier bytes once, and the new ones never: it holds them.
TEST(FileJournal, ASaveInPlaceReadsTheEarlierFileOnce)
{
    scratch_dir dir;
    const fs::path file = dir.path / "remessa.rem", link = dir.path / "outro-nome.rem";
    const std::string earlier(3 * 1024 * 1024 + 100, 'a'), saved(earlier.size(), 'b');
    std::ofstream(file, std::ios::binary) << earlier;
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    const std::uint64_t before = bytes_read();
    replace_file(file, saved);
    const std::uint64_t read = bytes_read() - before;
    EXPECT_GE(read, earlier.size());
    EXPECT_LT(read, earlier.size() + 64 * 1024);
    EXPECT_EQ(bytes_on_disk(link), saved);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"outro-nome.rem", "remessa.rem"}));
}

namespace {

// How a read of File as User ended: 0 it gave Bytes, 1 refused as a save that died, 2 otherwise.
int read_as(uid_t user, const fs::path& file, const std::string& bytes)
{
    return as_user(user, user, user, [&] {
        try {
            return read_file_bytes(file) == bytes ? 0 : 2;
        } catch (const interrupted_save&) {
            return 1;
        } catch (const std::exception&) {
            return 2;
        }
    });
}

}  // namespace

// A save in place cut by a restart of the machine: only its first mark surely reached the disk,
// and its copy only where the file changed, so a mark of an earlier boot is trusted only where the
// file is whole: the new bytes, as the mark says them, read as they are, the mark gone, and the
// copy with them unless it holds other bytes; the earlier file, finished only from a copy that
// holds the new bytes, else taken as it is and the copy set aside. A file of both, as the mark
// says or not, is refused saying so and the way out, and left as it is with its copy and mark:
// never finished, set aside or read as whole; a whole save then goes. The same file under a mark
// of this boot, or of a save that synced every mark, is judged as ever, each by its own hash:
// finished, or taken as it is and the copy set aside.
TEST(FileJournal, AMarkOfASaveCutByARestartIsTrustedOnlyWhereTheFileIsWhole)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can read as another user";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const fs::path file = dir.path / "Varnel.ini", copy = dir.path / "Varnel.ini.gravando";
    const uid_t reader = 5003;  // may read the file and its copy, not write them
    constexpr std::size_t step = 512 * 1024, size = 1200000;
    std::string earlier, saved;
    for (std::size_t i = 0; earlier.size() < size; ++i) {
        earlier += "item" + std::to_string(i) + "=antes\r\n";
        saved += "item" + std::to_string(i) + "=depois\r\n";
    }
    earlier.resize(size);
    saved.resize(size);
    constexpr std::size_t page = journal::page;
    using journal::hashing;
    const auto pages_of = [&](const std::string& bytes, std::size_t from, std::size_t to, hashing kind) {
        std::vector<std::int64_t> out;
        for (std::size_t a = from; a < to; a += page) out.push_back(journal::page_hash(bytes.substr(a, page), kind));
        return out;
    };
    const auto folded = [&](const std::string& bytes, std::size_t from, std::size_t to, hashing kind) {
        return journal::fold(pages_of(bytes, from, to, kind));
    };
    // In the middle of its second step: the first new, the second page by page, the rest earlier.
    const auto second_step = [&](hashing kind) {
        return std::vector<journal::region>{{'N', 0, step, 0, {}},
                                            {'P', step, 2 * step, 0, pages_of(earlier, step, 2 * step, kind)},
                                            {'O', 2 * step, size, folded(earlier, 2 * step, size, kind), {}}};
    };
    const std::string as_marked = saved.substr(0, step) + earlier.substr(step);
    std::string changed_since = as_marked;
    changed_since.replace(size - 10, 10, "=alterado\n");
    // What a copy named before its sync holds after a restart that lost its bytes.
    const std::string lost(size, '\0');
    const std::string other_boot = "00000000-0000-4000-8000-000000000000", this_boot = journal::current_boot();
    ASSERT_NE(this_boot, other_boot);
    const std::optional<std::string> gone;
    const struct {
        const char* what;
        std::string on_disk, boot;
        hashing pages;                   // how the mark's pages are hashed
        std::optional<std::string> held;  // what the copy holds, or none: gone
        int reader_gets;                 // read_as
        std::string after;               // root's read, or empty: refused for the restart
        bool set_aside;
        bool other_mount = false;        // set in this boot, on a mount of the disk gone since
    } cases[] = {
        {"the new bytes, after a restart", saved, other_boot, hashing::xxh64, saved, 0, saved, false},
        {"the new bytes, their copy gone, after a restart", saved, other_boot, hashing::xxh64, gone, 0, saved, false},
        {"the new bytes beside a copy of other bytes, after a restart", saved, other_boot, hashing::xxh64, as_marked, 0,
         saved, true},
        {"the earlier file, after a restart", earlier, other_boot, hashing::xxh64, saved, 0, saved, false},
        {"the earlier file beside a copy that lost its bytes, after a restart", earlier, other_boot, hashing::xxh64,
         lost, 0, earlier, true},
        {"the earlier file, its copy gone, after a restart", earlier, other_boot, hashing::xxh64, gone, 0, earlier,
         false},
        {"as the mark says, after a restart", as_marked, other_boot, hashing::xxh64, saved, 1, "", false},
        {"not as the mark says, after a restart", changed_since, other_boot, hashing::xxh64, saved, 1, "", false},
        {"as the mark says, in this boot", as_marked, this_boot, hashing::xxh64, saved, 1, saved, false},
        {"as the mark says, in this boot, on a mount of the disk gone since (a stick pulled)", as_marked, this_boot,
         hashing::xxh64, saved, 1, "", false, true},
        {"not as the mark says, in this boot", changed_since, this_boot, hashing::xxh64, saved, 0, changed_since,
         true},
        {"as the mark says, hashed as every mark synced hashes, in this boot", as_marked, this_boot, hashing::fnv,
         saved, 0, as_marked, true},
        {"as the mark says, every mark synced", as_marked, "", hashing::fnv, saved, 1, saved, false},
        {"as the mark says, every mark synced, hashed as a later mark", as_marked, "", hashing::xxh64, saved, 0,
         as_marked, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(file, c.on_disk, 0, 0, 0644);
        put(copy, c.held.value_or(saved), 0, 0, 0644);
        const int fd = ::open(copy.c_str(), O_RDONLY);
        journal::tie_copy(fd, stat_of(file));
        ::close(fd);
        journal::mark m = test_support::mark_naming(copy, stat_of(copy), 0, stat_of(file), second_step(c.pages));
        m.boot = c.boot;
        if (c.boot == this_boot) {
            const int f = ::open(file.c_str(), O_RDONLY);
            m.mount = journal::mount_of(f) + (c.other_mount ? 1 : 0);
            ::close(f);
        }
        m.earlier = journal::mark::whole{static_cast<off_t>(size), folded(earlier, 0, size, c.pages)};
        m.fresh = journal::mark::whole{static_cast<off_t>(size), folded(saved, 0, size, c.pages)};
        set_mark(file, journal::encode(m));
        if (!c.held) fs::remove(copy);
        EXPECT_EQ(read_as(reader, file, c.on_disk), c.reader_gets);
        EXPECT_EQ(bytes_on_disk(file), c.on_disk);
        if (!c.after.empty()) {
            EXPECT_EQ(read_file_bytes(file), c.after);
            EXPECT_LT(::getxattr(file.c_str(), mark, nullptr, 0), 0);
            const std::vector<std::string> left = c.set_aside ? std::vector<std::string>{"Varnel.ini", "Varnel.ini.gravando.antiga"}
                                                              : std::vector<std::string>{"Varnel.ini"};
            EXPECT_EQ(names_in(dir.path), left);
            if (c.set_aside) {
                EXPECT_EQ(bytes_on_disk(copy.string() + ".antiga"), c.held.value_or(""));
            }
            fs::remove(copy.string() + ".antiga");
            continue;
        }
        const std::string said = refusal([&] { read_file_bytes(file); });
        EXPECT_NE(said.find("cortada por um reinício da máquina"), std::string::npos) << said;
        EXPECT_NE(said.find("\"" + copy.string() + "\""), std::string::npos) << said;
        EXPECT_NE(said.find("setfattr -x user.varnel.gravando \"" + file.string() + "\""), std::string::npos) << said;
        EXPECT_NE(refusal([&] { update_file(file, [](const std::string*) { return std::string("K=1"); }); })
                      .find("reinício da máquina"),
                  std::string::npos);
        EXPECT_EQ(bytes_on_disk(file), c.on_disk);
        EXPECT_EQ(bytes_on_disk(copy), saved);
        EXPECT_GE(::getxattr(file.c_str(), mark, nullptr, 0), 0);
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"Varnel.ini", "Varnel.ini.gravando"}));
        // The way out: the file saved whole.
        replace_file(file, "inteiro");
        EXPECT_EQ(read_file_bytes(file), "inteiro");
        fs::remove(copy);
    }
}
