// The mark a save in place leaves on a file, read as from outside: whoever may write the file may
// set one, so a damaged mark, or one that names what is not the copy of that save, is never
// taken at its word.
#include "runtime/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace runtime;
using test_support::bytes_on_disk;
using test_support::names_in;
using test_support::scratch_dir;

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

}  // namespace

// A mark that does not read as a save sets it, or that names a file other than the copy it was set
// for (another file, one of another inode or size, a link): the file may be cut and nothing says
// with what, so reads and changes are refused naming the mark, and a save of the whole file makes
// it whole again; the file named is never read into it.
TEST(FileJournal, AMarkThatIsNotASavesIsNeverTakenAtItsWord)
{
    scratch_dir dir;
    const auto file = dir.path / "Varnel.ini", other = dir.path / "segredo.txt";
    std::ofstream(other) << "nao e a copia";
    struct stat o{};
    ASSERT_EQ(::stat(other.c_str(), &o), 0);
    const std::string head = "varnel-gravando 1\ncopia " + std::to_string(o.st_dev) + " ";
    const struct {
        const char* what;
        std::string value;
        const char* said;
    } cases[] = {
        {"empty", "", "danificada"},
        {"some other text", "lixo", "danificada"},
        {"regions that leave a gap", head + std::to_string(o.st_ino) + " 0 13\nN 0 5\nN 6 13\ncaminho " + other.string(),
         "danificada"},
        {"a relative path", head + std::to_string(o.st_ino) + " 0 13\nN 0 13\ncaminho segredo.txt", "danificada"},
        {"another inode", head + std::to_string(o.st_ino + 1) + " 0 13\nN 0 13\ncaminho " + other.string(),
         "não existe mais ou não é dessa gravação"},
        {"another size", head + std::to_string(o.st_ino) + " 0 12\nN 0 12\ncaminho " + other.string(),
         "não existe mais ou não é dessa gravação"},
        {"a file gone", head + "1 0 13\nN 0 13\ncaminho " + (dir.path / "sumiu").string(),
         "não existe mais ou não é dessa gravação"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "[Servidor]\r\nHost=x";
        ASSERT_EQ(::setxattr(file.c_str(), mark, c.value.data(), c.value.size(), 0), 0);
        EXPECT_NE(refusal([&] { read_file_bytes(file); }).find(c.said), std::string::npos);
        EXPECT_NE(refusal([&] { update_file(file, [](const std::string*) { return std::string("y"); }); }).find(c.said),
                  std::string::npos);
        EXPECT_EQ(bytes_on_disk(file), "[Servidor]\r\nHost=x");
        const bool damaged = std::string(c.said) == "danificada";
        if (damaged) {
            ::removexattr(file.c_str(), mark);
            continue;
        }
        replace_file(file, "inteiro");
        EXPECT_EQ(read_file_bytes(file), "inteiro");
        EXPECT_LT(::getxattr(file.c_str(), mark, nullptr, 0), 0);
        EXPECT_EQ(bytes_on_disk(other), "nao e a copia");
    }
}
