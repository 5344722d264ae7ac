#include "transport/uInstalaSchemas.h"

#include "runtime/files.h"
#include "runtime/resources.h"

void GravaSchemas(const std::filesystem::path& pasta,
                  std::span<const fiscal::schemas::schema_resource> tabela)
{
    runtime::make_program_folder(pasta);
    for (const auto& s : tabela)
        runtime::save_resource_to_file(s.resource, "XSD", pasta / s.file);
}
