#include "runtime/text.h"
#include "runtime/stringlist.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace runtime;

namespace {

struct scratch_dir {
    std::filesystem::path path;
    scratch_dir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "text_test.XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~scratch_dir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(CodePage, Utf8ToWindows1252)
{
    const struct { const char* utf8; const char* bytes; } cases[] = {
        {"a\xC3\xA7\xC3\xA3o", "a\xE7\xE3o"},                 // ação
        {"\xE2\x82\xAC", "\x80"},                              // € lives in the 0x80 row
        {"\xC5\xA0\xC5\x93", "\x8A\x9C"},                      // Š œ
        {"\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6", "\x93\x94\x85"},  // “ ” …
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                    // one "?" per character, not per byte
        {"x\xF0\x9F\x98\x80y", "x?y"},                         // a 4-byte character
        {"\xC4\x80", "?"},                                     // Ā: no best-fit to A
        {"a\xFF" "b", "a?b"},                                  // invalid byte
        {"\xC3", "?"},                                         // truncated sequence
        {"\xC0\xAF", "??"},                                    // overlong form
        {"\xED\xA0\x80", "???"},                               // a surrogate is not a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.bytes);
    }
}

TEST(CodePage, Utf8ToLatin1LacksTheWindowsRow)
{
    EXPECT_EQ(utf8_to_latin1("a\xC3\xA7\xC3\xA3o"), "a\xE7\xE3o");
    EXPECT_EQ(utf8_to_latin1("\xE2\x82\xAC 10"), "? 10");
    EXPECT_EQ(latin1_to_utf8("\x80"), "\xC2\x80");
    EXPECT_EQ(cp1252_to_utf8("\x80"), "\xE2\x82\xAC");
}

TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (code_page cp : {code_page::windows1252, code_page::latin1}) {
        std::string utf8 = to_utf8(all, cp);
        EXPECT_EQ(from_utf8(utf8, cp), all);
    }
    // The holes of Windows-1252 map to the C1 controls, as on Windows.
    EXPECT_EQ(cp1252_to_utf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
}

TEST(CodePage, Utf8TargetCleansInvalidBytes)
{
    EXPECT_EQ(from_utf8("ok \xC3\xA9 \xFE", code_page::utf8), "ok \xC3\xA9 ?");
    EXPECT_EQ(to_utf8("\xEF\xBF\xBD\x80", code_page::utf8), "\xEF\xBF\xBD?");
    EXPECT_EQ(utf8_to_ascii("a\xC3\xA7\xC3\xA3o\xE2\x82\xAC"), "a??o?");
}

TEST(TextFile, WritesWindows1252BytesAsGiven)
{
    scratch_dir dir;
    auto f = dir.path / "log.txt";
    write_text_file_1252(f, "A\xC3\xA7\xC3\xA3o\r\n");
    append_text_file_1252(f, "\xE2\x82\xAC" "2\r\n");
    EXPECT_EQ(read_file_bytes(f), "A\xE7\xE3o\r\n\x80" "2\r\n");
    write_text_file_1252(f, "novo");
    EXPECT_EQ(read_file_bytes(f), "novo");
}

TEST(TextFile, ReadingGivesCrLfWhateverTheFileHad)
{
    scratch_dir dir;
    auto f = dir.path / "in.txt";
    write_file_bytes(f, "um\ndois\rtr\xEAs\r\nquatro");
    EXPECT_EQ(read_text_file_1252(f), "um\r\ndois\r\ntr\xC3\xAAs\r\nquatro");
    EXPECT_EQ(normalize_line_ends("\r\r\n\n"), "\r\n\r\n\r\n");
}

TEST(TextFile, MissingFileThrowsThePlatformText)
{
    scratch_dir dir;
    try {
        read_text_file_1252(dir.path / "none.txt");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + (dir.path / "none.txt").string() +
                                             "\". The system cannot find the file specified");
    }
    EXPECT_THROW(write_text_file_1252(dir.path / "no" / "dir.txt", "x"), std::runtime_error);
}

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

std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs of a few KiB mounted on Folder, when the process may mount one (root).
class small_tmpfs {
public:
    explicit small_tmpfs(const std::filesystem::path& folder) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") == 0;
        if (!m_mounted) m_error = std::strerror(errno);
    }
    ~small_tmpfs()
    {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_error;
};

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

// Runs Body in a child process as the user nobody, in the groups First (its own) and Second;
// gives back Body's result, 100 when the child could not become nobody, -1 when it did not end.
int as_nobody(gid_t first, gid_t second, const std::function<int()>& body)
{
    const passwd* pw = ::getpwnam("nobody");
    const uid_t nobody = pw ? pw->pw_uid : 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {first, second};
        if (::setgroups(2, groups) != 0 || ::setresgid(first, first, first) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
// a group the user is in is kept, one the user is not in gives way to the user's.
TEST(ReplaceFile, AsAnotherUserTheFilesAccessAndGroupCount)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a child as nobody";
    const gid_t own = 65534, other = 4242, foreign = 4343;  // any numbers serve as groups
    const passwd* pw = ::getpwnam("nobody");
    const uid_t nobody = pw ? pw->pw_uid : 65534;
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
    } groups[] = {{other, other}, {foreign, own}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.earlier);
        const auto file = folder / "lista.txt";
        write_file_bytes(file, "um");
        ASSERT_EQ(::chown(file.c_str(), nobody, g.earlier), 0);
        ::chmod(file.c_str(), 0664);
        EXPECT_EQ(as_nobody(own, other, [&] { return refused_with(file, ""); }), 1);
        EXPECT_EQ(read_file_bytes(file), "novo");
        EXPECT_EQ(stat_of(file).st_gid, g.kept);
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
// save of that name removes it. A temporary of a process still running stays.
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
        std::vector<std::string> left{name};
        if (name.size() + 27 <= static_cast<std::size_t>(longest)) {
            const std::string running = "." + name + ".1.0.tmp";  // process 1 always runs
            write_file_bytes(dir.path / running, "");
            left.insert(left.begin(), running);
        }
        replace_file(file, "novo");
        EXPECT_EQ(read_file_bytes(file), "novo");
        EXPECT_EQ(names_in(dir.path), left);
    }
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

TEST(SaveLines, ConvertsEachLineAndEndsThemAsTheRuleSays)
{
    const std::vector<std::string> lines{"A", "", "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC", " \t"};
    const struct {
        line_file_rule rule;
        std::string bytes;
    } cases[] = {
        {{}, "A\r\n\r\na\xE7\xE3o \x80\r\n \t\r\n"},
        {{.ascii = true}, "A\r\n\r\na??o ?\r\n \t\r\n"},
        {{.skip_blank_lines = true}, "A\r\na\xE7\xE3o \x80\r\n"},
        {{.break_after_last = false}, "A\r\n\r\na\xE7\xE3o \x80\r\n \t"},
        // The blank last line is left out, the break of the line before it stays.
        {{.skip_blank_lines = true, .break_after_last = false}, "A\r\na\xE7\xE3o \x80\r\n"},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        save_lines(dir.path / "f.txt", lines, c.rule);
        EXPECT_EQ(read_file_bytes(dir.path / "f.txt"), c.bytes);
    }
    save_lines(dir.path / "f.txt", std::vector<std::string>{});
    EXPECT_EQ(read_file_bytes(dir.path / "f.txt"), "");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"f.txt"});
}
