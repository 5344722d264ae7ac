#include "transport/uInstalaSchemas.h"

#include "runtime/files.h"
#include "runtime/resources.h"

#include <stdexcept>

void GravaSchemas(const std::filesystem::path& pasta,
                  std::span<const fiscal::schemas::schema_resource> tabela)
{
    runtime::make_program_folder(pasta);
    for (const auto& s : tabela) {
        const std::filesystem::path arquivo = pasta / s.file;
        // A schema an earlier version left that this user may not rewrite is said in the words of
        // the program's own files: which user, which folder and whose it is.
        try {
            runtime::write_program_file(arquivo, runtime::find_resource(s.resource, "XSD"));
        } catch (const std::exception& e) {
            throw std::runtime_error("O schema \"" + arquivo.string() + "\" não pôde ser gravado. " + e.what());
        }
    }
}
