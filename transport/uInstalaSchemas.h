#pragma once
// The schema files the library objects and the REINF writer put beside the program at every
// start: each one an embedded resource of type "XSD" saved under its file name.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct TSchemaRecurso {
    std::string Recurso;  // the embedded resource's name
    std::string Arquivo;  // the file written
};

// Creates the folder with its parents and writes every pair in order, replacing existing files.
// A missing resource or a file that cannot be written raises; the files before it stay.
void GravaSchemas(const std::filesystem::path& pasta, std::span<const TSchemaRecurso> tabela);

// The pairs of the table whose resources this build carries, in table order. A build without
// the official packages carries the project's own set, under other names.
std::vector<TSchemaRecurso> SchemasEmbutidos(std::span<const TSchemaRecurso> tabela);
