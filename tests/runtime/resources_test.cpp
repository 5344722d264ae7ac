/*
 * Checks that resources embedded in the executable come back byte for byte, are looked up by name
 * and type together, and can be saved to disk. The files under TEST_DATA_DIR serve as the
 * reference for both the embedded and the saved bytes. Tests that write do so in a temporary
 * folder of their own, removed when the test ends.
 */
#include "runtime/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/source_path.h"

namespace {

// Binary mode keeps the bytes untranslated. A file that cannot be opened reads as an empty string,
// not as an error.
std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path data_dir = TEST_DATA_DIR;

struct temp_dir {
    std::filesystem::path path;
    temp_dir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "varnel-res-XXXXXX").string();
        // mkdtemp writes the unique letters over the X's in the buffer itself, so it needs a
        // writable string.
        path = ::mkdtemp(tmpl.data());
    }
    ~temp_dir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(Resources, EmbeddedBytesAreTheFileBytes)
{
    const struct { const char* name; const char* type; const char* file; } cases[] = {
        {"AllBytes", "BIN", "resource_all_bytes.bin"},   // every byte value, NUL and 0xFF included
        {"Empty", "BIN", "resource_empty.bin"},
        {"cte_v3.00.xsd", "XSD", "resource_schema.xsd"},
        {"cte_v3_00.xsd", "XSD", "resource_all_bytes.bin"},  // same C identifier as the one above
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test here, since find_resource throws on a missing name.
        ASSERT_TRUE(runtime::has_resource(c.name, c.type));
        const std::string expected = read_file(data_dir / c.file);
        EXPECT_EQ(std::string(runtime::find_resource(c.name, c.type)), expected);
    }
    // A fixed size, so the check does not rest on the data file alone: two empty strings would
    // pass the loop above.
    EXPECT_EQ(runtime::find_resource("AllBytes", "BIN").size(), 768u);
    // An empty resource is found and has no bytes, unlike a missing one, which throws.
    EXPECT_TRUE(runtime::find_resource("Empty", "BIN").empty());
}

TEST(Resources, NameAndTypeIgnoreCase)
{
    EXPECT_TRUE(runtime::has_resource("allbytes", "bin"));
    EXPECT_TRUE(runtime::has_resource("CTE_V3.00.XSD", "xsd"));
    // The type is part of the key: AllBytes is there as BIN only.
    EXPECT_FALSE(runtime::has_resource("AllBytes", "XSD"));
    EXPECT_FALSE(runtime::has_resource("borlndmm", "DLL"));
}

TEST(Resources, MissingResourceThrows)
{
    try {
        runtime::find_resource("borlndmm", "DLL");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Resource borlndmm not found");
    }
    temp_dir dir;
    EXPECT_THROW(runtime::save_resource_to_file("borlndmm", "DLL", dir.path / "borlndmm.DLL"),
                 std::runtime_error);
    // A failed lookup must not leave an empty file at the target.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "borlndmm.DLL"));
}

TEST(Resources, SaveCreatesFoldersAndReplacesTheFile)
{
    temp_dir dir;
    const auto file = dir.path / "CTe" / "Schemas" / "cte_v3.00.xsd";
    runtime::save_resource_to_file("cte_v3.00.xsd", "XSD", file);
    EXPECT_EQ(read_file(file), read_file(data_dir / "resource_schema.xsd"));

    runtime::save_resource_to_file("AllBytes", "BIN", file);
    EXPECT_EQ(read_file(file), read_file(data_dir / "resource_all_bytes.bin"));

    // Going from 768 bytes to none shows that no old content stays behind the new.
    runtime::save_resource_to_file("Empty", "BIN", file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    // Nothing left behind from writing beside and renaming.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()), 1);
}

TEST(Resources, SaveThatCannotCreateTheFileThrows)
{
    temp_dir dir;
    std::ofstream(dir.path / "plain").put('x');
    // A folder where a file is: the folder cannot be made.
    EXPECT_THROW(runtime::save_resource_to_file("AllBytes", "BIN", dir.path / "plain" / "x.bin"),
                 std::runtime_error);
    // A file where a folder is: the rename cannot replace it.
    std::filesystem::create_directory(dir.path / "folder");
    // The file inside lets the last check show that the refused save left the folder's contents
    // alone.
    std::ofstream(dir.path / "folder" / "keep").put('k');
    try {
        runtime::save_resource_to_file("AllBytes", "BIN", dir.path / "folder");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path / "folder" / "keep"));
}
