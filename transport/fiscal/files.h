#pragma once
// The fiscal XML files a carrier must keep (authorised documents, the authority's answers to
// events), saved whole or not at all.
#include <filesystem>
#include <string_view>

namespace fiscal {

// A folder the user chose (in the settings, or given by the caller): followed as given, a link
// included; only what is missing of it is made, below what is there, as make_program_folder
// makes folders. Throws runtime::folder_error.
void make_chosen_folder(const std::filesystem::path& folder);

// Saves the bytes through runtime::write_program_file, which follows no link below the
// program's folder, or below Chosen where the file lies in a folder the user chose (which is
// followed as given): a reader or a crash sees the earlier file or the new one, never a cut
// one. With make_folder the missing folders are made first. An earlier file without any write
// bit, or that this user may not write, is kept and the save refused. A failure throws
// std::runtime_error naming the file, in Portuguese, and leaves an earlier file of that name as
// it was.
void save_xml_file(const std::filesystem::path& file, std::string_view bytes, bool make_folder = false,
                   const std::filesystem::path& chosen = {});

}  // namespace fiscal
