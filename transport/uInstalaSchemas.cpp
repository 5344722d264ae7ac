#include "transport/uInstalaSchemas.h"

#include "runtime/resources.h"

void GravaSchemas(const std::filesystem::path& pasta, std::span<const TSchemaRecurso> tabela)
{
    std::filesystem::create_directories(pasta);
    for (const TSchemaRecurso& s : tabela)
        runtime::save_resource_to_file(s.Recurso, "XSD", pasta / s.Arquivo);
}

std::vector<TSchemaRecurso> SchemasEmbutidos(std::span<const TSchemaRecurso> tabela)
{
    std::vector<TSchemaRecurso> embutidos;
    for (const TSchemaRecurso& s : tabela)
        if (runtime::has_resource(s.Recurso, "XSD"))
            embutidos.push_back(s);
    return embutidos;
}
