#pragma once
// The schema files the library objects and the REINF writer put beside the program at every
// start: each one an embedded resource of type "XSD" saved under its file name. The lists of
// what the build embeds are the fiscal layer's (transport/fiscal/schema.h).
#include <filesystem>
#include <span>

#include "transport/fiscal/schema.h"

// Creates the folder with its parents and writes every pair in order, replacing existing files.
// A missing resource or a file that cannot be written raises; the files before it stay.
void GravaSchemas(const std::filesystem::path& pasta,
                  std::span<const fiscal::schemas::schema_resource> tabela);
