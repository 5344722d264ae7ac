#pragma once
// The texts of the file layer's refusals and failures, in one place: the program has shown them
// in these words since it ran on Windows, and the tests and people's notes look for them.
#include "runtime/files.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace runtime::file_layer {

// "Cannot open file "x". <reason>", with Windows' words for a missing file.
std::string open_error(const std::filesystem::path& file, int err);
[[noreturn]] void throw_open_error(const std::filesystem::path& file, int err);
[[noreturn]] void read_error(const std::filesystem::path& file, int err);
[[noreturn]] void write_error(const std::filesystem::path& file, int err);
std::runtime_error not_regular(const std::filesystem::path& file);
std::runtime_error not_a_folder(const std::filesystem::path& folder);
std::runtime_error too_big(const std::filesystem::path& file, std::size_t limit);
// A hidden file that cannot be made beside File: a folder that cannot be written is named.
std::string beside_error(const std::filesystem::path& file, const std::filesystem::path& folder, int err);
// Another program holds the file past the wait.
file_in_use in_use(const std::filesystem::path& file);
// Another program gave the name to a file of its own while this save wrote.
std::runtime_error overtaken(const std::filesystem::path& file);
[[noreturn]] void attribute_error(const std::filesystem::path& file, const std::string& name, int err);

// The user's login name, or the number where the system knows none.
std::string user_name(uid_t uid);

// Saves in place nested deeper than any save leaves (file_journal.h).
std::string nested_too_deep(const std::filesystem::path& file);
// A file an earlier release marked as being saved, its mark naming Copy (text only, maybe empty).
std::string old_mark_refused(const std::filesystem::path& file, const std::string& copy);

}  // namespace runtime::file_layer
