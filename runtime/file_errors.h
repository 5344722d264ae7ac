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
// A write that failed once the file may have changed: the new bytes are whole in Copy.
[[noreturn]] void failed_with_copy(const std::filesystem::path& file, int err, const std::filesystem::path& copy);
[[noreturn]] void attribute_error(const std::filesystem::path& file, const std::string& name, int err);

// A save in place that died (file_journal.h). Only names this program derived and checked are
// shown: the copy's, and the user of that copy or of the folder of the saver's own that holds it.
std::string interrupted(const std::filesystem::path& file, uid_t owner, const std::filesystem::path& copy,
                        const std::string& why);
// The mark names nothing that can be a copy of this file, or does not read as this program writes it.
std::string damaged_mark(const std::filesystem::path& file);
// Mark_file: where the mark is kept in a file beside the copy, that file; empty: on the file's inode.
std::string copy_gone(const std::filesystem::path& file, const std::filesystem::path& copy,
                      const std::filesystem::path& mark_file = {});
std::string only_its_user_reads(uid_t owner);
std::string unfinished_why(const std::string& failure);
std::string cannot_tell_why(const std::filesystem::path& file, const std::filesystem::path& mark_file = {});
// The save was cut by a restart of the machine, and the file is neither its new bytes nor the earlier ones.
std::string cut_by_restart_why(const std::filesystem::path& file, const std::filesystem::path& mark_file = {});
inline constexpr const char* writers_finish =
    "Quem pode gravar o arquivo conclui a gravação na próxima leitura ou gravação dele; até lá o arquivo não é "
    "lido nem gravado por quem não pode gravá-lo.";
inline constexpr const char* readers_finish =
    "Quem pode ler e gravar o arquivo conclui a gravação na próxima leitura ou gravação dele.";
inline constexpr const char* removers_finish =
    "Quem pode gravar o arquivo e remover a cópia conclui a gravação na próxima leitura ou gravação dele; até lá o "
    "arquivo não é lido nem gravado por quem não pode removê-la.";
// A copy beside a file that keeps no marks, with nothing that ties it to the file.
std::string untied_copy(const std::filesystem::path& file, const std::filesystem::path& copy);
// A save in place refused where the filesystem keeps no mark on File and its folder takes no copy
// beside it, Why saying what keeps it out: a folder that cannot be written, or a name taken.
std::string no_copy_beside(const std::filesystem::path& file, const std::string& why);
std::string folder_not_written(const std::filesystem::path& folder, int err);
std::string name_taken(const std::filesystem::path& name);
std::string copy_not_removed(const std::filesystem::path& file, const std::filesystem::path& copy, int err);
std::string copy_set_aside(const std::filesystem::path& file, const std::filesystem::path& copy,
                           const std::filesystem::path& aside);
// Why the folder St cannot hold User's copies; empty where it is User's and no one else may write it.
std::string own_folder_refused(const struct stat& st, uid_t user);
// A folder for a copy passed over, and why, after the refusal of the first.
std::string passed_over(const std::filesystem::path& folder, const std::string& why);

// The user's login name, or the number where the system knows none.
std::string user_name(uid_t uid);

}  // namespace runtime::file_layer

namespace runtime::file_layer {

// Saves in place nested deeper than any save leaves (file_journal.h).
std::string nested_too_deep(const std::filesystem::path& file);
// A file an earlier release marked as being saved, its mark naming Copy (text only, maybe empty).
std::string old_mark_refused(const std::filesystem::path& file, const std::string& copy);

}  // namespace runtime::file_layer
