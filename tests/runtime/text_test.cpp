#include "runtime/text.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mount.h>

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
    }
    ~small_tmpfs()
    {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

}  // namespace

// A write that cannot complete, or a name that cannot be replaced, leaves the folder as it was:
// the earlier file untouched, no file of the name if there was none, no new file left behind,
// and an error that names the file.
TEST(ReplaceFile, AFailedSaveLeavesTheFolderAsItWas)
{
    const std::string big(200 * 1024, 'x');
    enum class fault { size_limit, full_folder, name_is_a_folder };
    for (const fault f : {fault::size_limit, fault::full_folder, fault::name_is_a_folder}) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(static_cast<int>(f) * 2 + earlier);
            scratch_dir dir;
            std::filesystem::path folder = dir.path;
            std::unique_ptr<small_tmpfs> mount;
            if (f == fault::full_folder) {
                folder = dir.path / "full";
                mount = std::make_unique<small_tmpfs>(folder);
                if (!mount->mounted()) {
                    std::printf("no tmpfs can be mounted here: the full folder is not tried\n");
                    continue;
                }
            }
            const auto file = folder / "arquivo.rem";
            if (f == fault::name_is_a_folder) {
                // A folder that is not empty cannot be renamed over.
                std::filesystem::create_directories(file / "dentro");
                if (earlier) continue;
            } else if (earlier) {
                write_file_bytes(file, "earlier\r\n");
            }
            const auto before = names_in(folder);
            std::string error;
            try {
                std::unique_ptr<test_support::file_size_limit> limit;
                if (f == fault::size_limit) limit = std::make_unique<test_support::file_size_limit>(4096);
                replace_file(file, big);
                FAIL() << "no exception";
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
