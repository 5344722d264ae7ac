#pragma once
// Files embedded in the executable at build time (cmake/resources.cmake), found by name and type.
#include <filesystem>
#include <optional>
#include <string_view>

namespace runtime {

// Made by the generated file of each embedded resource; registers it before main().
struct resource_registration {
    resource_registration(std::string_view name, std::string_view type, std::string_view bytes);
};

// The bytes of a resource; name and type match ignoring case. Throws when there is none.
std::string_view find_resource(std::string_view name, std::string_view type);
bool has_resource(std::string_view name, std::string_view type);

// Writes the resource's bytes to a file, creating its folder, as write_program_file writes
// (files.h): a file that holds them already is left as it is; throws on failure.
void save_resource_to_file(std::string_view name, std::string_view type,
                           const std::filesystem::path& file);

}  // namespace runtime
