#include "runtime/files.h"
#include "runtime/stringlist.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/free_ids.h"
#include "tests/support/other_process.h"
#include "tests/support/posix_acl.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace runtime;
using test_support::as_nobody;
using test_support::as_user;
using test_support::become;
using test_support::names_in;
using test_support::nobody_uid;
using test_support::paused_save;
using test_support::scratch_dir;
using test_support::small_tmpfs;

TEST(TextFile, PrivateFileReplacesWhateverHadItsNameWithoutFollowingIt)
{
    namespace fs = std::filesystem;
    scratch_dir dir;
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    const fs::path f = dir.path / "pedido.xml", other = dir.path / "outro.txt";
    write_private_file(f, "um");
    EXPECT_EQ(read_file_bytes(f), "um");
    EXPECT_EQ(fs::status(f).permissions(), owner);
    // A file anyone may read, and a link to another file: the name gets a new private file.
    fs::permissions(f, fs::perms::all);
    write_private_file(f, "dois");
    EXPECT_EQ(fs::status(f).permissions(), owner);
    write_file_bytes(other, "intocado");
    fs::remove(f);
    fs::create_symlink(other, f);
    write_private_file(f, "tres");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f)));
    EXPECT_EQ(read_file_bytes(f), "tres");
    EXPECT_EQ(read_file_bytes(other), "intocado");
    // A folder of that name stays, and nothing half-written is left beside it.
    fs::remove(f);
    fs::create_directory(f);
    EXPECT_THROW(write_private_file(f, "quatro"), std::runtime_error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

namespace {

enum class fault { size_limit, full_folder, name_is_a_folder };

// A write that cannot complete, or a name that cannot be replaced, leaves Folder as it was:
// the earlier file untouched, no file of the name if there was none, no new file left behind,
// and an error that names the file.
void expect_failed_save_leaves_folder(const std::filesystem::path& folder, fault f, bool earlier)
{
    const std::string big(200 * 1024, 'x');
    const auto file = folder / "arquivo.rem";
    if (f == fault::name_is_a_folder) {
        // A folder that is not empty cannot be renamed over.
        if (earlier) return;
        std::filesystem::create_directories(file / "dentro");
    } else if (earlier) {
        write_file_bytes(file, "earlier\r\n");
    }
    const auto before = names_in(folder);
    std::string error;
    try {
        std::unique_ptr<test_support::file_size_limit> limit;
        if (f == fault::size_limit) limit = std::make_unique<test_support::file_size_limit>(4096);
        replace_file(file, big);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("\"" + file.string() + "\""), std::string::npos) << error;
    EXPECT_EQ(names_in(folder), before);
    if (f == fault::name_is_a_folder)
        EXPECT_TRUE(std::filesystem::is_directory(file / "dentro"));
    else if (earlier)
        EXPECT_EQ(read_file_bytes(file), "earlier\r\n");
    else
        EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace

TEST(ReplaceFile, AFailedSaveLeavesTheFolderAsItWas)
{
    for (const fault f : {fault::size_limit, fault::name_is_a_folder}) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(static_cast<int>(f) * 2 + earlier);
            scratch_dir dir;
            expect_failed_save_leaves_folder(dir.path, f, earlier);
        }
    }
}

TEST(ReplaceFile, AFullDiskLeavesTheFolderAsItWas)
{
    scratch_dir dir;
    const small_tmpfs mount(dir.path / "full");
    if (!mount.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << mount.error() << "): the full disk is not tried";
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        expect_failed_save_leaves_folder(dir.path / "full", fault::full_folder, earlier);
    }
}

TEST(ReplaceFile, ReplacesWholeKeepingPermissionsAndLinks)
{
    scratch_dir dir;
    const auto file = dir.path / "arquivo.txt";
    replace_file(file, "um");
    EXPECT_EQ(read_file_bytes(file), "um");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    replace_file(file, "dois");
    EXPECT_EQ(read_file_bytes(file), "dois");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    // Through a link, the file it names is replaced and the link stays.
    const auto link = dir.path / "atalho.txt";
    std::filesystem::create_symlink(file, link);
    replace_file(link, "três");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file_bytes(file), "três");
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"arquivo.txt", "atalho.txt"}));

    try {
        replace_file(dir.path / "nenhuma" / "x.txt", "x");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + (dir.path / "nenhuma" / "x.txt").string() +
                                             "\". The system cannot find the file specified");
    }
}

namespace {

std::string denied(const std::filesystem::path& file)
{
    // The system's own text, in the process locale ("Permission denied" under C).
    return "Cannot open file \"" + file.string() + "\". " + std::strerror(EACCES);
}

long longest_name(const std::filesystem::path& folder)
{
    return ::pathconf(folder.c_str(), _PC_NAME_MAX);
}

struct stat stat_of(const std::filesystem::path& file)
{
    struct stat st{};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

// 0 when saving File is refused with Message, 1 when it saves, 2 when another error comes.
int refused_with(const std::filesystem::path& file, const std::string& message)
{
    try {
        replace_file(file, "novo");
        return 1;
    } catch (const std::runtime_error& e) {
        if (e.what() == message) return 0;
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

}  // namespace

// A file nobody may write (a remittance kept as sent) is refused, as the in-place write
// refused it, from root too; nothing is written.
TEST(ReplaceFile, AFileWithoutWriteBitsIsRefused)
{
    for (const mode_t mode : {0444, 0400, 0555}) {
        for (const bool through_link : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (through_link ? " link" : ""));
            scratch_dir dir;
            const auto file = dir.path / "remessa.rem";
            write_file_bytes(file, "enviado\r\n");
            ::chmod(file.c_str(), mode);
            const auto name = through_link ? dir.path / "atalho.rem" : file;
            if (through_link) std::filesystem::create_symlink("remessa.rem", name);
            const auto before = names_in(dir.path);
            EXPECT_EQ(refused_with(name, denied(name)), 0);
            EXPECT_EQ(read_file_bytes(file), "enviado\r\n");
            EXPECT_EQ(stat_of(file).st_mode & 07777, mode);
            EXPECT_EQ(names_in(dir.path), before);
        }
    }
}

// A user who may replace the folder's entries but not write the file itself is refused too;
// a group the user is in is kept, and so is one the user is not in: the file itself is written.
TEST(ReplaceFile, AsAnotherUserTheFilesAccessAndGroupCount)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a child as nobody";
    const gid_t own = 65534, other = 4242, foreign = 4343;  // any numbers serve as groups
    const uid_t nobody = nobody_uid();
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const auto folder = dir.path / "compartilhada";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), nobody, own), 0);

    const auto of_root = folder / "remessa.rem";
    write_file_bytes(of_root, "enviado\r\n");
    ::chmod(of_root.c_str(), 0644);
    EXPECT_EQ(as_nobody(own, other, [&] { return refused_with(of_root, denied(of_root)); }), 0);
    EXPECT_EQ(read_file_bytes(of_root), "enviado\r\n");
    EXPECT_EQ(stat_of(of_root).st_uid, 0u);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"remessa.rem"});

    const struct {
        gid_t earlier, kept;
    } groups[] = {{other, other}, {foreign, foreign}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.earlier);
        const auto file = folder / "lista.txt";
        write_file_bytes(file, "um");
        ASSERT_EQ(::chown(file.c_str(), nobody, g.earlier), 0);
        ::chmod(file.c_str(), 0664);
        const ino_t inode = stat_of(file).st_ino;
        EXPECT_EQ(as_nobody(own, other, [&] { return refused_with(file, ""); }), 1);
        EXPECT_EQ(read_file_bytes(file), "novo");
        EXPECT_EQ(stat_of(file).st_gid, g.kept);
        EXPECT_EQ(stat_of(file).st_ino == inode, g.earlier == foreign);
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"lista.txt", "remessa.rem"}));
        EXPECT_EQ(stat_of(file).st_mode & 07777, 0664u);
    }
}

TEST(ReplaceFile, RootKeepsTheOwnerAndGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    scratch_dir dir;
    const auto file = dir.path / "remessa.rem";
    write_file_bytes(file, "um");
    ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
    ::chmod(file.c_str(), 0640);
    replace_file(file, "dois");
    EXPECT_EQ(read_file_bytes(file), "dois");
    const struct stat st = stat_of(file);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The temporary beside a name near the longest the folder allows takes a shorter name.
TEST(ReplaceFile, NamesUpToTheLongestTheFolderAllowsSave)
{
    scratch_dir dir;
    const long longest = longest_name(dir.path);
    ASSERT_GT(longest, 40);
    for (const long length : {longest - 28, longest - 27, longest - 14, longest - 1, longest}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(static_cast<std::size_t>(length) - 4, 'r') + ".rem";
        replace_file(dir.path / name, "um");
        replace_file(dir.path / name, "dois");
        EXPECT_EQ(read_file_bytes(dir.path / name), "dois");
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{name});
        std::filesystem::remove(dir.path / name);
    }
}

TEST(ReplaceFile, ADanglingLinkMakesTheFileItNames)
{
    namespace fs = std::filesystem;
    scratch_dir dir;
    fs::create_directory(dir.path / "sub");
    const struct {
        std::vector<std::pair<std::string, std::string>> links;  // name, where it points
        std::string made;
    } cases[] = {
        {{{"atalho.rem", "remessa.rem"}}, "remessa.rem"},
        {{{"atalho.rem", "meio.rem"}, {"meio.rem", "sub/remessa.rem"}}, "sub/remessa.rem"},
        {{{"atalho.rem", (dir.path / "sub" / "absoluto.rem").string()}}, "sub/absoluto.rem"},
        {{{"sub/atalho.rem", "../acima.rem"}}, "acima.rem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to, dir.path / name);
        const auto first = dir.path / c.links.front().first;
        replace_file(first, "um");
        for (const auto& l : c.links)
            EXPECT_TRUE(fs::is_symlink(dir.path / l.first));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / c.made)));
        EXPECT_EQ(read_file_bytes(dir.path / c.made), "um");
        for (const auto& l : c.links)
            fs::remove(dir.path / l.first);
        fs::remove(dir.path / c.made);
    }
    // A link into a folder that does not exist, and links in a ring, name the link.
    fs::create_symlink("nenhuma/remessa.rem", dir.path / "perdido.rem");
    EXPECT_EQ(refused_with(dir.path / "perdido.rem",
                           "Cannot open file \"" + (dir.path / "perdido.rem").string() +
                               "\". The system cannot find the file specified"),
              0);
    fs::create_symlink("anel2.rem", dir.path / "anel1.rem");
    fs::create_symlink("anel1.rem", dir.path / "anel2.rem");
    EXPECT_EQ(refused_with(dir.path / "anel1.rem", "Cannot open file \"" + (dir.path / "anel1.rem").string() +
                                                       "\". " + std::strerror(ELOOP)),
              0);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"anel1.rem", "anel2.rem", "perdido.rem", "sub"}));
}

// A process killed while it saved (here by the file size limit) leaves its temporary; the next
// save of that name removes it.
TEST(ReplaceFile, TheTemporaryOfAProcessThatDiedGoesAtTheNextSave)
{
    scratch_dir probe;
    const long longest = longest_name(probe.path);
    for (const std::string& name : {std::string("arquivo.rem"), std::string(static_cast<std::size_t>(longest) - 4, 'r') + ".rem"}) {
        SCOPED_TRACE(name.size());
        scratch_dir dir;
        const auto file = dir.path / name;
        replace_file(file, "anterior");
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit no_core{0, 0}, small{4096, 4096};
            ::setrlimit(RLIMIT_CORE, &no_core);
            std::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &small);
            try {
                replace_file(file, std::string(64 * 1024, 'x'));
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        ASSERT_EQ(names_in(dir.path).size(), 2u);
        replace_file(file, "novo");
        EXPECT_EQ(read_file_bytes(file), "novo");
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{name});
    }
}

// Temporaries that saves which died left past free names (a save takes the first free name, and
// those below it may have ended since) go at the next save; one a save holds stays.
TEST(ReplaceFile, LeftOverTemporariesPastFreeNamesGo)
{
    scratch_dir dir;
    const auto file = dir.path / "remessa.rem";
    write_file_bytes(file, "anterior");
    for (const int n : {2, 9, 20, 4})
        write_file_bytes(dir.path / (".remessa.rem." + std::to_string(n) + ".tmp"), "cortado");
    const int held = ::open((dir.path / ".remessa.rem.4.tmp").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    replace_file(file, "novo");
    EXPECT_EQ(read_file_bytes(file), "novo");
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{".remessa.rem.4.tmp", "remessa.rem"}));
    ::close(held);
    replace_file(file, "terceiro");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"remessa.rem"});
}

// In a sticky folder (as /tmp) another user, who may not write the file, plants its hidden names
// for the next saves: links, a folder, files of their own, more than a save looks at of its own.
// The owner's and root's saves pass them over, follow and remove none, and still remove a
// temporary of the owner's that no save holds.
TEST(ReplaceFile, HiddenNamesPlantedInAStickyFolderAreBypassedAndLeftAsTheyAre)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant as another user";
    namespace fs = std::filesystem;
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const fs::path folder = dir.path / "publica", secret = dir.path / "segredo";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    write_file_bytes(secret, "do dono");
    ASSERT_EQ(::chown(secret.c_str(), 1000, 1000), 0);
    const fs::path file = folder / "a.ini";
    write_file_bytes(file, "anterior");
    ASSERT_EQ(::chown(file.c_str(), 1000, 1000), 0);
    ::chmod(file.c_str(), 0644);
    const auto hidden = [&](int n) { return folder / (".a.ini." + std::to_string(n) + ".tmp"); };
    constexpr int planted = 1010;
    ASSERT_EQ(as_nobody(65534, 65534, [&] {
                  for (int n = 0; n < planted; ++n) {
                      if (n == 3) ::mkdir(hidden(n).c_str(), 0777);
                      else if (n == 5 || n == 7) write_file_bytes(hidden(n), "de outro");
                      else if (::symlink(secret.c_str(), hidden(n).c_str()) != 0) return 1;
                  }
                  return ::chmod(hidden(5).c_str(), 0666);
              }),
              0);
    const std::vector<std::string> plants = [&] {
        std::vector<std::string> names = names_in(folder);
        names.erase(std::find(names.begin(), names.end(), "a.ini"));
        return names;
    }();
    const auto left_as_planted = [&] {
        for (const std::string& name : plants) {
            struct stat st{};
            if (::lstat((folder / name).c_str(), &st) != 0 || st.st_uid != nobody_uid()) return false;
        }
        return fs::read_symlink(hidden(0)) == secret && fs::is_directory(fs::symlink_status(hidden(3))) &&
               read_file_bytes(hidden(5)) == "de outro" && read_file_bytes(hidden(7)) == "de outro";
    };
    // The owner's own left-over, further up, goes.
    write_file_bytes(hidden(planted + 2), "cortado");
    ASSERT_EQ(::chown(hidden(planted + 2).c_str(), 1000, 1000), 0);
    EXPECT_EQ(as_user(1000, 1000, 1000, [&] { return refused_with(file, ""); }), 1);
    EXPECT_EQ(read_file_bytes(file), "novo");
    replace_file(file, "de root");
    EXPECT_EQ(read_file_bytes(file), "de root");
    EXPECT_EQ(stat_of(file).st_uid, 1000u);
    std::vector<std::string> expected = plants;
    expected.push_back("a.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
    EXPECT_TRUE(left_as_planted());
    EXPECT_EQ(read_file_bytes(secret), "do dono");
}

// A file the saver may write in a folder it may not (a settings file given to a service account
// in a folder of the administrator's) is written in place, its journal in the file itself:
// nothing is made anywhere else, in the folder, the saver's home or a shared one.
TEST(ReplaceFile, WhereTheFolderCannotBeWrittenTheFileItselfIsWritten)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a child as nobody";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const auto program = dir.path / "programa", home = dir.path / "casa";
    std::filesystem::create_directory(program);
    std::filesystem::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), nobody_uid(), 65534), 0);
    const auto file = program / "Varnel.ini";
    write_file_bytes(file, "anterior");
    ::chmod(file.c_str(), 0600);
    ASSERT_EQ(::chown(file.c_str(), nobody_uid(), 65534), 0);
    const auto shared = [] {
        std::vector<std::string> out;
        for (const char* tmp : {"/var/tmp", "/tmp"})
            for (const auto& e : std::filesystem::directory_iterator(tmp))
                if (e.path().filename().string().starts_with("varnel-")) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = shared();
    for (const std::string& h : {home.string(), std::string("/nonexistent")}) {
        SCOPED_TRACE(h);
        write_file_bytes(file, "anterior");
        EXPECT_EQ(as_nobody(65534, 65534, [&] {
                      ::setenv("HOME", h.c_str(), 1);
                      return refused_with(file, "");
                  }),
                  1);
        EXPECT_EQ(read_file_bytes(file), "novo");
        EXPECT_EQ(stat_of(file).st_uid, nobody_uid());
        EXPECT_EQ(stat_of(file).st_mode & 07777, 0600u);
        EXPECT_EQ(names_in(program), std::vector<std::string>{"Varnel.ini"});
        EXPECT_TRUE(names_in(home).empty());
        EXPECT_EQ(shared(), before);
    }

    // A new file still needs the folder, and says so.
    const auto fresh = program / "novo.ini";
    const std::string message = "Cannot open file \"" + fresh.string() + "\". The folder \"" + program.string() +
                                "\" cannot be written: " + std::strerror(EACCES);
    EXPECT_EQ(as_nobody(65534, 65534, [&] { return refused_with(fresh, message); }), 0);
}

namespace {

std::string not_regular(const std::filesystem::path& file)
{
    return "O arquivo \"" + file.string() + "\" não é um arquivo regular e foi recusado";
}

// A unix socket bound at Path; the socket file stays when the descriptor closes.
bool make_socket(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return bound;
}

mode_t type_of(const std::filesystem::path& file)
{
    struct stat st{};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

}  // namespace

// A pipe, a socket, a device or a folder under the name, or at the end of its links, is never
// replaced by a regular file: the save is refused naming the file, and the thing stays.
TEST(ReplaceFile, WhatIsNotARegularFileIsRefusedNamingIt)
{
    namespace fs = std::filesystem;
    const struct {
        const char* kind;
        std::function<bool(const fs::path&)> make;
        mode_t type;
    } kinds[] = {
        {"pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, S_IFIFO},
        {"socket", make_socket, S_IFSOCK},
        // The system's null device made again in the test's own folder, where only root may.
        {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         S_IFCHR},
        {"folder", [](const fs::path& p) { return ::mkdir(p.c_str(), 0777) == 0; }, S_IFDIR},
    };
    bool device_refused = false;
    for (const auto& k : kinds) {
        for (const bool through_link : {false, true}) {
            SCOPED_TRACE(std::string(k.kind) + (through_link ? " through a link" : ""));
            scratch_dir dir;
            const auto thing = dir.path / "remessa.rem";
            if (!k.make(thing)) {
                if (k.type != S_IFCHR) ADD_FAILURE() << std::strerror(errno);
                continue;
            }
            const auto name = through_link ? dir.path / "atalho.rem" : thing;
            if (through_link) fs::create_symlink(thing, name);
            const auto before = names_in(dir.path);
            const bool refused = refused_with(name, not_regular(name)) == 0;
            EXPECT_TRUE(refused);
            if (k.type == S_IFCHR && through_link) device_refused = refused && type_of(thing) == S_IFCHR;
            // A private file replaces a link, but nothing else that is not a regular file.
            if (!through_link) {
                try {
                    write_private_file(name, "x");
                    ADD_FAILURE() << "saved";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), not_regular(name));
                }
            }
            EXPECT_EQ(type_of(thing), k.type);
            EXPECT_EQ(names_in(dir.path), before);
        }
    }
    // Another user is refused the same way.
    if (::geteuid() == 0) {
        scratch_dir dir;
        ::chmod(dir.path.c_str(), 0777);
        const auto pipe = dir.path / "remessa.rem", link = dir.path / "atalho.rem";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
        fs::create_symlink(pipe, link);
        EXPECT_EQ(as_nobody(65534, 65534, [&] { return refused_with(link, not_regular(link)); }), 0);
        EXPECT_EQ(type_of(pipe), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"atalho.rem", "remessa.rem"}));
    }
    // The system's null device only once a device of the test's own was refused through a link
    // (so a save that replaced devices replaced that one, not the system's).
    struct stat null{};
    if (!device_refused || ::lstat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode)) return;
    scratch_dir dir;
    const auto link = dir.path / "descarte.rem";
    fs::create_symlink("/dev/null", link);
    EXPECT_EQ(refused_with(link, not_regular(link)), 0);
    struct stat after{};
    ASSERT_EQ(::lstat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, null.st_rdev);
    EXPECT_EQ(after.st_ino, null.st_ino);
}

// The new bytes of a file kept from other users are never open to them, not even in the moment
// before the new file is given the earlier one's rights: another user who tries to open every
// temporary in the folder while the saves run opens none.
TEST(ReplaceFile, AnotherUserNeverOpensTheNewBytesOfAPrivateFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the saver and the watcher as other users";
    const uid_t nobody = nobody_uid(), watcher = 4242;
    for (const uid_t saver : {uid_t(0), nobody}) {
        SCOPED_TRACE(saver);
        scratch_dir dir;
        ::chmod(dir.path.c_str(), 0755);
        const auto folder = dir.path / "compartilhada";
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), saver, saver ? 65534 : 0), 0);
        ::chmod(folder.c_str(), 0755);
        const auto file = folder / "remessa.rem";
        write_file_bytes(file, "anterior");
        ASSERT_EQ(::chown(file.c_str(), saver, saver ? 65534 : 0), 0);
        ::chmod(file.c_str(), 0600);

        struct shared {
            std::atomic<int> stop, looks, opened;
        };
        void* memory = ::mmap(nullptr, sizeof(shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        auto* s = new (memory) shared{};
        const pid_t looking = ::fork();
        if (looking == 0) {
            if (!become(watcher, watcher, watcher)) ::_exit(100);
            while (!s->stop) {
                DIR* d = ::opendir(folder.c_str());
                if (!d) ::_exit(101);
                while (const dirent* e = ::readdir(d)) {
                    if (!std::string_view(e->d_name).ends_with(".tmp")) continue;
                    ++s->looks;
                    const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                    if (fd >= 0) {
                        ++s->opened;
                        ::close(fd);
                    }
                }
                ::closedir(d);
            }
            ::_exit(0);
        }
        const auto saves = [&] {
            for (int i = 0; i < 100; ++i)
                if (refused_with(file, "") != 1) return 1;
            return 0;
        };
        EXPECT_EQ(saver == 0 ? saves() : as_user(saver, 65534, 65534, saves), 0);
        s->stop = 1;
        int status = 0;
        ::waitpid(looking, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(s->opened.load(), 0) << "of " << s->looks.load() << " tries";
        EXPECT_EQ(stat_of(file).st_mode & 07777, 0600u);
        ::munmap(memory, sizeof(shared));
    }
}

namespace {

using test_support::acl_bytes;
using test_support::acl_user_obj, test_support::acl_user, test_support::acl_group_obj,
    test_support::acl_group, test_support::acl_mask, test_support::acl_other, test_support::acl_no_id;

std::optional<std::string> attribute(const std::filesystem::path& file, const char* name)
{
    char value[4096];
    const ssize_t n = ::lgetxattr(file.c_str(), name, value, sizeof value);
    if (n < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

bool set_attribute(const std::filesystem::path& file, const char* name, const std::string& value)
{
    return ::lsetxattr(file.c_str(), name, value.data(), value.size(), 0) == 0;
}

// A folder for saves by root and by nobody, with the file Name of root's in it.
struct shared_folder {
    scratch_dir dir;
    std::filesystem::path folder = dir.path / "compartilhada";
    std::filesystem::path file;
    shared_folder(const std::string& name, const std::string& bytes, mode_t mode)
    {
        ::chmod(dir.path.c_str(), 0755);
        std::filesystem::create_directory(folder);
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(folder.c_str(), nobody_uid(), 65534), 0);
        }
        file = folder / name;
        write_file_bytes(file, bytes);
        ::chmod(file.c_str(), mode);
    }
};

}  // namespace

// A file keeps its ACL and its extended attributes: a 0600 file of another user that grants
// nobody rw as well keeps that grant and its mask (the group bits do not become the group's
// rights), whether root or nobody saves it: its very ACL, so its owner reads it still, nobody
// too, and neither its group nor nobody's nor anyone else does.
TEST(ReplaceFile, KeepsTheAclAndExtendedAttributes)
{
    const uid_t nobody = nobody_uid(), owner = 4000;
    const std::string acl = acl_bytes({{acl_user_obj, 6, acl_no_id},
                                       {acl_user, 6, nobody},
                                       {acl_group_obj, 0, acl_no_id},
                                       {acl_mask, 6, acl_no_id},
                                       {acl_other, 0, acl_no_id}});
    for (const bool by_nobody : {false, true}) {
        SCOPED_TRACE(by_nobody ? "nobody" : "the user");
        if (by_nobody && ::geteuid() != 0) continue;
        shared_folder s("remessa.rem", "anterior", 0600);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(s.file.c_str(), owner, owner), 0);
        }
        if (!set_attribute(s.file, "system.posix_acl_access", acl) || !set_attribute(s.file, "user.origem", "banco"))
            GTEST_SKIP() << "no ACL or user attribute can be set here: " << std::strerror(errno);
        // Only root sees and sets the trusted ones.
        const bool trusted = !by_nobody && ::geteuid() == 0;
        if (trusted) {
            ASSERT_TRUE(set_attribute(s.file, "trusted.varnel", std::string("\0\1", 2)));
        }
        const mode_t mode = stat_of(s.file).st_mode & 07777;
        EXPECT_EQ(mode, 0660u);  // the group bits show the mask
        if (by_nobody)
            EXPECT_EQ(as_nobody(65534, 65534, [&] { return refused_with(s.file, ""); }), 1);
        else
            replace_file(s.file, "novo");
        EXPECT_EQ(read_file_bytes(s.file), "novo");
        EXPECT_EQ(attribute(s.file, "system.posix_acl_access"), acl);
        EXPECT_EQ(attribute(s.file, "user.origem"), "banco");
        if (trusted) {
            EXPECT_EQ(attribute(s.file, "trusted.varnel"), std::string("\0\1", 2));
        }
        EXPECT_EQ(stat_of(s.file).st_mode & 07777, mode);
        if (::geteuid() != 0) continue;
        const auto reads = [&] {
            try {
                return read_file_bytes(s.file) == "novo" ? 0 : 1;
            } catch (const std::runtime_error&) {
                return 2;
            }
        };
        EXPECT_EQ(as_user(owner, owner, owner, reads), 0);
        EXPECT_EQ(as_nobody(65534, 65534, reads), 0);
        EXPECT_EQ(as_user(4242, owner, owner, reads), 2);
        EXPECT_EQ(as_user(4242, 65534, 65534, reads), 2);
        EXPECT_EQ(as_user(4343, 4343, 4343, reads), 2);
    }
}

namespace {

// Who tries a file: a user in the groups First (its own) and Second.
struct person {
    const char* who;
    uid_t user;
    gid_t first, second;
};

// The rights (4 read, 2 write) Someone has on File, tried by opening it in a process of theirs.
int rights_of(const std::filesystem::path& file, const person& someone)
{
    return as_user(someone.user, someone.first, someone.second, [&] {
        int rights = 0;
        for (const auto& [bit, how] : {std::pair{4, O_RDONLY}, std::pair{2, O_WRONLY}}) {
            const int fd = ::open(file.c_str(), how | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) rights |= bit;
            if (fd >= 0) ::close(fd);
        }
        return rights;
    });
}

// The rights of each of People on File, then after each of Savers saved it in turn: every one
// has exactly what they had, and the file is still the one it was, of the same owner, group,
// bits and ACL.
void expect_saves_keep_everyones_rights(const std::filesystem::path& file, const std::vector<person>& people,
                                        const std::vector<person>& savers)
{
    std::vector<int> before;
    for (const person& p : people) before.push_back(rights_of(file, p));
    const struct stat was = stat_of(file);
    const auto acl = attribute(file, "system.posix_acl_access");
    int n = 0;
    for (const person& saver : savers) {
        SCOPED_TRACE(std::string("saved by ") + saver.who);
        const std::string bytes = "novo " + std::to_string(++n);
        EXPECT_EQ(as_user(saver.user, saver.first, saver.second, [&] {
                      try {
                          replace_file(file, bytes);
                          return 0;
                      } catch (const std::runtime_error& e) {
                          std::fprintf(stderr, "%s\n", e.what());
                          return 1;
                      }
                  }),
                  0);
        EXPECT_EQ(read_file_bytes(file), bytes);
        const struct stat now = stat_of(file);
        EXPECT_EQ(now.st_uid, was.st_uid);
        EXPECT_EQ(now.st_gid, was.st_gid);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(attribute(file, "system.posix_acl_access"), acl);
        for (std::size_t i = 0; i < people.size(); ++i) EXPECT_EQ(rights_of(file, people[i]), before[i]) << people[i].who;
    }
}

}  // namespace

// A save by a user whom the file cannot be given to, who may write it through an ACL entry, a
// group or the others' bits, never changes who may read or write it, for anyone: the owner, the
// group's members, the saver's group, a group an entry shuts out, and those in two of them.
TEST(ReplaceFile, ASaveByAnotherUserKeepsWhoMayReadAndWriteTheFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the saver and the others as other users";
    const uid_t nobody = nobody_uid();
    const struct {
        const char* kind;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string acl;  // none: the bits alone
        person saver;
    } cases[] = {
        {"a user entry", 1000, 1000, 0640,
         acl_bytes({{acl_user_obj, 6, acl_no_id}, {acl_user, 6, nobody}, {acl_group_obj, 4, acl_no_id},
                    {acl_mask, 6, acl_no_id}, {acl_other, 0, acl_no_id}}),
         {"nobody", nobody, 65534, 65534}},
        {"a group entry", 1000, 1000, 0640,
         acl_bytes({{acl_user_obj, 6, acl_no_id}, {acl_group_obj, 4, acl_no_id}, {acl_group, 6, 2000},
                    {acl_mask, 6, acl_no_id}, {acl_other, 0, acl_no_id}}),
         {"a member of 2000", 5000, 3000, 2000}},
        {"the group's bits", 1000, 1000, 0664, "", {"a member of 1000", 5000, 3000, 1000}},
        {"its owner, not of its group", 5000, 1000, 0640, "", {"the owner", 5000, 3000, 3000}},
        // The others may read what the file's group may not.
        {"a user entry over the others' read", 1000, 1000, 0604,
         acl_bytes({{acl_user_obj, 6, acl_no_id}, {acl_user, 6, 5000}, {acl_group_obj, 0, acl_no_id},
                    {acl_mask, 6, acl_no_id}, {acl_other, 4, acl_no_id}}),
         {"a user of its entry", 5000, 3000, 3000}},
        {"its owner, a group shut out", 5000, 1000, 0644,
         acl_bytes({{acl_user_obj, 6, acl_no_id}, {acl_group_obj, 4, acl_no_id}, {acl_group, 0, 2000},
                    {acl_mask, 4, acl_no_id}, {acl_other, 4, acl_no_id}}),
         {"the owner", 5000, 3000, 3000}},
        {"the others' bits", 1000, 1000, 0646, "", {"an outsider", 5000, 3000, 3000}},
        // Every user's own group is one shared group, a directory's "users".
        {"a shared own group, a group shut out", 1000, 100, 0660,
         acl_bytes({{acl_user_obj, 6, acl_no_id}, {acl_group_obj, 6, acl_no_id}, {acl_group, 0, 2000},
                    {acl_mask, 6, acl_no_id}, {acl_other, 0, acl_no_id}}),
         {"a colleague", 5000, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        scratch_dir dir;
        ::chmod(dir.path.c_str(), 0755);
        const auto folder = dir.path / "compartilhada";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0777);
        const auto file = folder / "Varnel.ini";
        write_file_bytes(file, "anterior");
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ::chmod(file.c_str(), c.mode);
        if (!c.acl.empty() && !set_attribute(file, "system.posix_acl_access", c.acl))
            GTEST_SKIP() << "no ACL can be set here: " << std::strerror(errno);
        const gid_t owners = c.owner == 5000 ? 3000u : c.group == 100 ? 100u : 1100u;
        const std::vector<person> people = {
            // In a group of their own, not the file's: the owner's rights are the owner's alone.
            {"the owner", c.owner, owners, owners},
            {"a member of the file's group", 4242, c.group, c.group},
            {"a member of the saver's group", 4343, c.saver.first, c.saver.first},
            {"a member of 2000", 4444, 2000, 2000},
            {"an outsider", 4545, 4545, 4545},
            {"in the saver's group and 2000", 4646, c.saver.first, 2000},
            {"in the saver's group and the file's", 4747, c.saver.first, c.group},
            c.saver,
        };
        expect_saves_keep_everyones_rights(file, people, {c.saver, c.saver});
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"Varnel.ini"});
    }
}

// The usual team share: a folder of root's and the team's, set-group-ID, whose ACL and default
// ACL give the team rwx. A file one member makes is the team's; every member's save, in any
// order, keeps every member's rights, and the next member's save goes through. Then, a file of
// the owner's group that a member saved and the owner saved again: a member taken out of the
// group has the rights of the others, no more.
TEST(ReplaceFile, OnATeamShareEveryMembersSaveKeepsEveryonesRights)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    // Ids no one has on this machine.
    const std::vector<uid_t> ids = test_support::free_ids(5);
    const gid_t team = ids[4];
    const person own{"own", ids[0], ids[0], team}, mem{"mem", ids[1], ids[1], team}, both{"both", ids[2], ids[2], team},
        outsider{"an outsider", ids[3], ids[3], ids[3]};
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const auto folder = dir.path / "equipe";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, team), 0);
    ::chmod(folder.c_str(), 02750);
    const std::string grant = acl_bytes({{acl_user_obj, 7, acl_no_id},
                                         {acl_group_obj, 5, acl_no_id},
                                         {acl_group, 7, team},
                                         {acl_mask, 7, acl_no_id},
                                         {acl_other, 0, acl_no_id}});
    if (!set_attribute(folder, "system.posix_acl_access", grant) ||
        !set_attribute(folder, "system.posix_acl_default", grant))
        GTEST_SKIP() << "no ACL can be set here: " << std::strerror(errno);
    const auto file = folder / "remessa.rem";
    ASSERT_EQ(as_user(own.user, own.first, own.second, [&] { return refused_with(file, ""); }), 1);
    EXPECT_EQ(stat_of(file).st_gid, team);
    EXPECT_EQ(rights_of(file, both), 6);
    expect_saves_keep_everyones_rights(file, {own, mem, both, outsider}, {mem, both, own, mem});
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"remessa.rem"});

    const auto of_group = folder / "lista.txt";
    write_file_bytes(of_group, "anterior");
    ASSERT_EQ(::chown(of_group.c_str(), own.user, 7000), 0);
    ASSERT_EQ(::removexattr(of_group.c_str(), "system.posix_acl_access"), 0);
    ::chmod(of_group.c_str(), 0664);
    const person in_g0{"mem in 7000", mem.user, 7000, team}, out_of_g0{"mem out of 7000", mem.user, mem.first, team};
    expect_saves_keep_everyones_rights(of_group, {own, in_g0, out_of_g0, outsider},
                                       {in_g0, {"own in 7000", own.user, 7000, team}});
    EXPECT_EQ(rights_of(of_group, out_of_g0), 4);
    EXPECT_EQ(attribute(of_group, "system.posix_acl_access"), std::nullopt);
}

// Where the folder keeps no ACL (ramfs), every save that a rename would give to another owner or
// group writes the file itself: it is saved, and whose it is and who may write it stay.
TEST(ReplaceFile, WhereTheFolderKeepsNoAclASaveByAnotherUserKeepsTheRightsToo)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the saver as another user";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const small_tmpfs mount(dir.path / "ramfs", "", "ramfs");
    if (!mount.mounted()) GTEST_SKIP() << "no ramfs can be mounted here (" << mount.error() << ")";
    const auto folder = dir.path / "ramfs";
    ::chmod(folder.c_str(), 0777);
    const struct {
        uid_t owner;
        mode_t mode;
        gid_t saver_second;
    } cases[] = {
        {1000, 0660, 1000},  // saved by a member of its group
        {5000, 0640, 3000},  // by its owner, who is not in its group
        {1000, 0602, 3000},  // by another, through the others' bits
        {1000, 0666, 3000},  // everyone may write it alike
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.mode));
        const auto file = folder / "Varnel.ini";
        write_file_bytes(file, "anterior");
        ASSERT_EQ(::chown(file.c_str(), c.owner, 1000), 0);
        ::chmod(file.c_str(), c.mode);
        const person saver{"the saver", 5000, 3000, c.saver_second};
        expect_saves_keep_everyones_rights(file,
                                           {{"the owner", c.owner, 1100, 1100},
                                            {"a member of 1000", 4242, 1000, 1000},
                                            {"a member of 3000", 4343, 3000, 3000},
                                            {"in 3000 and 1000", 4444, 3000, 1000},
                                            saver},
                                           {saver});
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"Varnel.ini"});
        std::filesystem::remove(file);
    }
}

// In a sticky folder (as /tmp) only a file's owner may rename over it: another user's save writes
// the file itself, as any write its rights allow.
TEST(ReplaceFile, InAStickyFolderAnotherUsersSaveWritesTheFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the saver as another user";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const auto folder = dir.path / "publica";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    const auto file = folder / "Varnel.ini";
    write_file_bytes(file, "anterior");
    ASSERT_EQ(::chown(file.c_str(), 1000, 1000), 0);
    ::chmod(file.c_str(), 0664);
    const ino_t inode = stat_of(file).st_ino;
    expect_saves_keep_everyones_rights(file, {{"the owner", 1000, 1100, 1100}, {"an outsider", 4545, 4545, 4545}},
                                       {{"a member of 1000", 5000, 3000, 1000}});
    EXPECT_EQ(stat_of(file).st_ino, inode);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"Varnel.ini"});
    // Its owner's own save still goes through a new file.
    ASSERT_EQ(as_user(1000, 1000, 1000, [&] { return refused_with(file, ""); }), 1);
    EXPECT_NE(stat_of(file).st_ino, inode);
}

// A file of several names is written in place, by its owner and by root alike: every name shows
// the new bytes, and the links stay.
TEST(ReplaceFile, AFileWithOtherLinksIsWrittenInPlace)
{
    scratch_dir dir;
    const auto file = dir.path / "remessa.rem", other = dir.path / "copia.rem";
    write_file_bytes(file, "anterior, mais longo");
    std::filesystem::create_hard_link(file, other);
    const ino_t inode = stat_of(file).st_ino;
    for (const std::string& bytes : {std::string("novo"), std::string(100 * 1024, 'x'), std::string("curto")}) {
        replace_file(file, bytes);
        EXPECT_EQ(read_file_bytes(file), bytes);
        EXPECT_EQ(read_file_bytes(other), bytes);
        EXPECT_EQ(stat_of(file).st_ino, inode);
        EXPECT_EQ(stat_of(file).st_nlink, 2u);
    }
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"copia.rem", "remessa.rem"}));
}

// A full disk refuses a save written in place before the file changes: the earlier file stays
// whole, cut back to its size, and nothing is left beside it.
TEST(ReplaceFile, AFullDiskRefusesASaveInPlaceWithTheEarlierFileWhole)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount the small disk and run the saver as another user";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const small_tmpfs mount(dir.path / "full", "size=64k");
    if (!mount.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (" << mount.error() << ")";
    const auto folder = dir.path / "full";
    ::chmod(folder.c_str(), 0777);
    const auto file = folder / "remessa.rem";
    // Another user's save of Size bytes, refused for want of room with the file as it was.
    const auto refused_whole = [&](std::size_t size) {
        const std::string earlier = read_file_bytes(file);
        const std::string message = "Cannot write file \"" + file.string() + "\". " + std::strerror(ENOSPC);
        EXPECT_EQ(as_user(5000, 3000, 3000, [&] {
                      try {
                          replace_file(file, std::string(size, 'n'));
                          return 1;
                      } catch (const std::runtime_error& e) {
                          if (e.what() == message) return 0;
                          std::fprintf(stderr, "%s\n", e.what());
                          return 2;
                      }
                  }),
                  0);
        EXPECT_EQ(read_file_bytes(file), earlier);
        // Cut back to its earlier size: nothing of the save is left at its end.
        EXPECT_TRUE(test_support::bytes_on_disk(file) == earlier);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"remessa.rem"});
    };
    write_file_bytes(file, std::string(20 * 1024, 'a'));
    ASSERT_EQ(::chown(file.c_str(), 1000, 1000), 0);
    ::chmod(file.c_str(), 0666);
    for (const std::size_t size : {40u * 1024, 200u * 1024}) {
        SCOPED_TRACE(size);
        refused_whole(size);
    }
    // A sparse file of the same length: its holes take space only once they are written.
    std::filesystem::remove(file);
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "a", 1, 0), 1);
        ASSERT_EQ(::ftruncate(fd, 48 * 1024), 0);
        ::close(fd);
    }
    ASSERT_EQ(::chown(file.c_str(), 1000, 1000), 0);
    ::chmod(file.c_str(), 0666);
    SCOPED_TRACE("sparse");
    refused_whole(48 * 1024);
}

// A folder's default ACL is for the files made in it: an earlier file without an ACL gets none
// from it at a save, a new file gets it as any new file does.
TEST(ReplaceFile, AFoldersDefaultAclGoesOnlyToNewFiles)
{
    for (const bool by_nobody : {false, true}) {
        SCOPED_TRACE(by_nobody ? "nobody" : "the user");
        if (by_nobody && ::geteuid() != 0) continue;
        shared_folder s("remessa.rem", "anterior", 0664);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(s.file.c_str(), nobody_uid(), 65534), 0);
        }
        const std::string grant = acl_bytes({{acl_user_obj, 7, acl_no_id},
                                             {acl_user, 6, 4242},
                                             {acl_group_obj, 7, acl_no_id},
                                             {acl_mask, 7, acl_no_id},
                                             {acl_other, 5, acl_no_id}});
        if (!set_attribute(s.folder, "system.posix_acl_default", grant))
            GTEST_SKIP() << "no default ACL can be set here: " << std::strerror(errno);
        const auto fresh = s.folder / "nova.rem";
        const auto save = [&] { return refused_with(s.file, "") == 1 && refused_with(fresh, "") == 1 ? 0 : 1; };
        EXPECT_EQ(by_nobody ? as_nobody(65534, 65534, save) : save(), 0);
        EXPECT_EQ(read_file_bytes(s.file), "novo");
        EXPECT_EQ(attribute(s.file, "system.posix_acl_access"), std::nullopt);
        EXPECT_EQ(stat_of(s.file).st_mode & 07777, 0664u);
        EXPECT_NE(attribute(fresh, "system.posix_acl_access"), std::nullopt);
    }
}

// An attribute that cannot be carried over refuses the save, naming it and the file: the owner
// of a file of mode 0200 may write it but not read its user attributes.
TEST(ReplaceFile, AnAttributeThatCannotBeKeptRefusesTheSave)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a child as nobody";
    shared_folder s("remessa.rem", "enviado\r\n", 0600);
    ASSERT_EQ(::chown(s.file.c_str(), nobody_uid(), 65534), 0);
    if (!set_attribute(s.file, "user.origem", "banco"))
        GTEST_SKIP() << "no user attribute can be set here: " << std::strerror(errno);
    ::chmod(s.file.c_str(), 0200);
    const auto before = names_in(s.folder);
    const std::string message = "Cannot write file \"" + s.file.string() +
                                "\". The attribute user.origem cannot be kept: " + std::strerror(EACCES);
    EXPECT_EQ(as_nobody(65534, 65534, [&] { return refused_with(s.file, message); }), 0);
    EXPECT_EQ(read_file_bytes(s.file), "enviado\r\n");
    EXPECT_EQ(attribute(s.file, "user.origem"), "banco");
    EXPECT_EQ(names_in(s.folder), before);
}

// A temporary that is being written stays, whoever writes it and in whatever PID namespace
// (another container, another machine on the share); once its writer is gone, the next save of
// the name removes it. A save meanwhile waits for the writer, and is refused as the file in use
// when the writer does not finish.
TEST(ReplaceFile, ATemporaryBeingWrittenStaysAndOneLeftOverGoes)
{
    const uid_t nobody = nobody_uid();
    const bool root = ::geteuid() == 0;
    const struct {
        uid_t writer, next;
        bool own_namespace;
    } cases[] = {
        {0, 0, false},
        {0, 0, true},
        {nobody, 0, true},
        {0, nobody, false},
        {nobody, nobody, true},
    };
    for (const auto& c : cases) {
        const bool waits = &c == &cases[0] || &c == &cases[2];
        SCOPED_TRACE(std::to_string(c.writer) + " then " + std::to_string(c.next) +
                     (c.own_namespace ? " from another PID namespace" : ""));
        if (!root && (c.writer || c.next || c.own_namespace)) continue;
        shared_folder s("remessa.rem", "anterior", 0666);
        if (root) {
            ASSERT_EQ(::chown(s.file.c_str(), nobody, 65534), 0);
        }
        const auto save = [&](const std::string& bytes) {
            const auto body = [&] {
                try {
                    replace_file(s.file, bytes);
                    return 0;
                } catch (const std::runtime_error& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    return 1;
                }
            };
            return c.next ? as_user(c.next, 65534, 65534, body) : body();
        };
        paused_save writing([&] { replace_file(s.file, std::string(64 * 1024, 'x')); }, c.writer, c.own_namespace);
        ASSERT_TRUE(writing.paused());
        ASSERT_EQ(names_in(s.folder).size(), 2u);
        const auto live = names_in(s.folder);
        if (waits) {
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(save("segundo"), 1);
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
            EXPECT_EQ(names_in(s.folder), live);
        }
        writing.kill();
        EXPECT_EQ(read_file_bytes(s.file), "anterior");
        EXPECT_EQ(save("terceiro"), 0);
        EXPECT_EQ(read_file_bytes(s.file), "terceiro");
        EXPECT_EQ(names_in(s.folder), std::vector<std::string>{"remessa.rem"});
    }
}

// Saves of one name from several processes, and threads, at once all succeed, each file whole,
// and leave no temporary behind: none takes another's for left over.
TEST(ReplaceFile, SavesOfOneNameAtOnceAllSucceed)
{
    scratch_dir dir;
    const auto file = dir.path / "remessa.rem";
    std::vector<pid_t> savers;
    for (int p = 0; p < 3; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::atomic<int> failed{0};
            const auto saves = [&](char c) {
                const std::string bytes(1000 + c, c);
                for (int i = 0; i < 60; ++i) {
                    try {
                        replace_file(file, bytes);
                        const std::string now = read_file_bytes(file);
                        if (now.empty() || now != std::string(now.size(), now[0])) ++failed;
                    } catch (const std::runtime_error& e) {
                        std::fprintf(stderr, "%s\n", e.what());
                        ++failed;
                    }
                }
            };
            std::thread other(saves, static_cast<char>('a' + 2 * p));
            saves(static_cast<char>('b' + 2 * p));
            other.join();
            ::_exit(failed ? 1 : 0);
        }
        savers.push_back(child);
    }
    for (const pid_t s : savers) {
        int status = 0;
        ::waitpid(s, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"remessa.rem"});
}

// A save costs what it costs in an empty folder however many other files the folder holds (on
// a tmpfs when one can be mounted, where no disk time hides the difference).
TEST(ReplaceFile, ASavesCostDoesNotGrowWithTheFoldersOtherFiles)
{
    using clock = std::chrono::steady_clock;
    scratch_dir dir;
    const small_tmpfs mount(dir.path / "pastas", "size=64m");
    const auto empty = dir.path / "pastas" / "vazia", full = dir.path / "pastas" / "cheia";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(full);
    const int at = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (int i = 0; i < 50000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "r%05d.rem", i);
        const int fd = ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
    }
    ::close(at);
    const auto cheapest = [](const std::filesystem::path& folder) {
        clock::duration best = clock::duration::max();
        for (int i = 0; i < 15; ++i) {
            const auto start = clock::now();
            replace_file(folder / "remessa.rem", "0123456789\r\n");
            best = std::min(best, clock::now() - start);
        }
        return best;
    };
    const auto in_empty = cheapest(empty), in_full = cheapest(full);
    EXPECT_LT(in_full, in_empty * 3 + std::chrono::milliseconds(2))
        << std::chrono::duration<double, std::milli>(in_full).count() << " ms among 50,000 files, "
        << std::chrono::duration<double, std::milli>(in_empty).count() << " ms alone";
    EXPECT_EQ(names_in(empty), std::vector<std::string>{"remessa.rem"});
}

TEST(ReadRegularFile, WhatIsNotARegularFileIsRefusedAtOnce)
{
    namespace fs = std::filesystem;
    scratch_dir dir;
    const auto fifo = dir.path / "retorno.ret", folder = dir.path / "pasta";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    const std::function<void(const fs::path&)> readers[] = {
        [](const fs::path& p) { read_regular_file(p); },
        [](const fs::path& p) { read_regular_file(p, 100); },
        [](const fs::path& p) { TStringList().LoadFromFile(p); },
    };
    for (const fs::path& p : {fs::path("/dev/zero"), fifo, folder}) {
        for (const auto& read : readers) {
            SCOPED_TRACE(p);
            const auto start = std::chrono::steady_clock::now();
            try {
                read(p);
                ADD_FAILURE() << "read";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "O arquivo \"" + p.string() + "\" não é um arquivo regular e foi recusado");
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
}

TEST(ReadRegularFile, AFileOverTheLimitIsRefused)
{
    scratch_dir dir;
    const auto file = dir.path / "cte.xml";
    write_file_bytes(file, "0123456789");
    EXPECT_EQ(read_regular_file(file), "0123456789");
    EXPECT_EQ(read_regular_file(file, 10), "0123456789");
    for (const std::size_t limit : {9u, 0u}) {
        try {
            read_regular_file(file, limit);
            ADD_FAILURE() << limit;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "O arquivo \"" + file.string() + "\" passa de " +
                                                 std::to_string(limit) + " bytes e foi recusado");
        }
    }
    write_file_bytes(file, "");
    EXPECT_EQ(read_regular_file(file, 0), "");
    EXPECT_THROW(read_regular_file(dir.path / "nenhum.xml"), std::runtime_error);
}

namespace {

// A write lease on File, taken by a child process that lets the lease's break signal pass, and
// given back Hold after it took it.
class lease_holder {
public:
    lease_holder(const std::filesystem::path& file, std::chrono::milliseconds hold)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            std::signal(SIGIO, SIG_IGN);
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
            ::usleep(static_cast<useconds_t>(hold.count() * 1000));
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = '0';
        m_held = ::read(ready[0], &held, 1) == 1 && held == '1';
        ::close(ready[0]);
    }
    ~lease_holder()
    {
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
    }
    lease_holder(const lease_holder&) = delete;
    lease_holder& operator=(const lease_holder&) = delete;
    bool held() const { return m_held; }

private:
    pid_t m_child = -1;
    bool m_held = false;
};

}  // namespace

// A regular file under a lease (a file server's, a sync agent's) is read once the lease is given
// back: the read waits, as any open does, and is never refused with "Resource temporarily
// unavailable"; by the lease's owner and by another user.
TEST(ReadRegularFile, AFileUnderALeaseIsReadOnceTheLeaseIsGivenBack)
{
    for (const bool by_nobody : {false, true}) {
        SCOPED_TRACE(by_nobody ? "nobody" : "the user");
        if (by_nobody && ::geteuid() != 0) continue;
        scratch_dir dir;
        ::chmod(dir.path.c_str(), 0755);
        const auto file = dir.path / "retorno.ret";
        write_file_bytes(file, "conteudo\r\n");
        ::chmod(file.c_str(), 0644);
        const auto start = std::chrono::steady_clock::now();
        lease_holder lease(file, std::chrono::milliseconds(400));
        if (!lease.held()) GTEST_SKIP() << "no lease can be taken here (see /proc/sys/fs/leases-enable)";
        const auto reads = [&] {
            try {
                return read_regular_file(file, 100) == "conteudo\r\n" ? 0 : 1;
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 2;
            }
        };
        EXPECT_EQ(by_nobody ? as_nobody(65534, 65534, reads) : reads(), 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    }
}

namespace {

// Runs Body in a child process that sees no /proc (an empty tmpfs over it, in a mount namespace
// of its own); Body's result, 77 when /proc cannot be hidden, -1 when the child did not end
// within Limit (it is killed then).
int without_proc(const std::function<int()>& body, std::chrono::seconds limit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0 || ::access("/proc/self/fd", F_OK) == 0)
            ::_exit(77);
        ::_exit(body());
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return -1;
        }
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Without /proc, a file read while another process swaps its name for a pipe again and again is
// read, or refused as not a regular file, and never waited for; one under a lease is read once
// the lease is given back.
TEST(ReadRegularFile, WithoutProcANameSwappedForAPipeIsNeverWaitedFor)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can hide /proc";
    scratch_dir dir;
    const auto file = dir.path / "retorno.ret", pipe = dir.path / "outro.ret", leased = dir.path / "lease.ret";
    write_file_bytes(file, "conteudo\r\n");
    write_file_bytes(leased, "arrendado\r\n");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int result = without_proc(
        [&] {
            std::atomic<bool> stop{false};
            std::thread swapping([&] {
                while (!stop) ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
            });
            int read = 0, refused = 0, other = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
            while (std::chrono::steady_clock::now() < end) {
                try {
                    if (read_regular_file(file, 100) == "conteudo\r\n") ++read;
                    else ++other;
                } catch (const std::runtime_error& e) {
                    if (std::string(e.what()) == not_regular(file)) ++refused;
                    else ++other;
                }
            }
            stop = true;
            swapping.join();
            std::fprintf(stderr, "%d read, %d refused, %d else\n", read, refused, other);
            if (other || !read || !refused) return 1;
            const auto start = std::chrono::steady_clock::now();
            lease_holder lease(leased, std::chrono::milliseconds(300));
            if (!lease.held()) return 0;
            if (read_regular_file(leased, 100) != "arrendado\r\n") return 2;
            return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(200) ? 0 : 3;
        },
        std::chrono::seconds(10));
    if (result == 77) GTEST_SKIP() << "/proc cannot be hidden here";
    EXPECT_EQ(result, 0) << (result == -1 ? "a read waited for a pipe" : "");
}
