/*
 * Checks how the runtime finds the program's folder, resolves Windows-style relative paths under
 * it and reports the four-part file version. The folder can be overridden for the whole process,
 * so the path test sets its own and clears it again before it ends.
 */
#include "runtime/program.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable)
{
    const auto folder = runtime::program_folder();
    EXPECT_TRUE(folder.is_absolute());
    // Holds only while the test executable keeps this name.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "runtime_platform_tests")) << folder;
    // Not the process's current folder when that differs.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path("/");
    EXPECT_EQ(runtime::program_folder(), folder);
    std::filesystem::current_path(cwd);
}

TEST(ProgramFolder, WindowsRelativePathsGoUnderIt)
{
    runtime::set_program_folder("/opt/varnel/");
    // Leading and doubled backslashes collapse, a trailing one survives as a slash, and an empty
    // name gives the folder without its final slash.
    const struct { const char* windows; const char* expected; } cases[] = {
        {"Log", "/opt/varnel/Log"},
        {"CTe\\Schemas", "/opt/varnel/CTe/Schemas"},
        {"\\NFSe\\\\Schemas", "/opt/varnel/NFSe/Schemas"},
        {"CTe\\XML\\", "/opt/varnel/CTe/XML/"},
        {"Varnel.ini", "/opt/varnel/Varnel.ini"},
        {"", "/opt/varnel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(runtime::program_path(c.windows).string(), c.expected);
    }
    // An empty path drops the override.
    runtime::set_program_folder({});
    EXPECT_EQ(runtime::program_path("Log"), runtime::program_folder() / "Log");
    EXPECT_NE(runtime::program_folder(), std::filesystem::path("/opt/varnel"));
}

TEST(FileVersion, FourNumbersFromTheBuild)
{
    EXPECT_EQ(runtime::file_version_text(), "3.0.0.21");
    const auto v = runtime::file_version();
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.release, 0);
    EXPECT_EQ(v.build, 21);
}
