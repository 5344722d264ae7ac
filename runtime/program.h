#pragma once
// The running program: its folder (where its ini files, logs and schema folders live) and the
// file version of the build.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace runtime {

// The folder of the running executable, without a trailing separator.
std::filesystem::path program_folder();
// Tests point the program at a folder of their own; an empty path goes back to the real one.
void set_program_folder(const std::filesystem::path& folder);

// A Windows-style relative path ("Log", "CTe\\Schemas") under the program's folder.
std::filesystem::path program_path(std::string_view relative);
// Backslashes become "/" and runs of separators one.
std::string to_unix_path(std::string_view windows_path);

struct file_version_number {
    int major = 0, minor = 0, release = 0, build = 0;
};

// What the program notices as it starts and goes on without (Qt's translation missing, the forms'
// face not installed): said on stderr at once and in the program's log once that log is there.
// Notes said before a log is installed wait for it and are handed over when it is.
void start_up_warning(std::string text);
// Installs the program's log for those notes (empty: none) and hands it every note waiting.
void set_start_up_log(std::function<void(const std::string&)> log);

// "3.0.0.21": the four numbers of the build's version.
std::string file_version_text();
file_version_number file_version();

}  // namespace runtime
