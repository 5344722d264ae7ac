#pragma once
// The fiscal XML files a carrier must keep (authorised documents, the authority's answers to
// events), saved whole or not at all.
#include <filesystem>
#include <string_view>

namespace fiscal {

// Saves the bytes through runtime::write_program_file, which follows no link below the
// program's folder or the one given: a reader or a crash sees the earlier file or the new one,
// never a cut one. With make_folder the missing folders
// are made first. A failure throws std::runtime_error naming the file, in Portuguese, and leaves
// an earlier file of that name as it was.
void save_xml_file(const std::filesystem::path& file, std::string_view bytes, bool make_folder = false);

}  // namespace fiscal
