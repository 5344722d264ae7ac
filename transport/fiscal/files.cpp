#include "transport/fiscal/files.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "runtime/files.h"

namespace fiscal {

namespace {

std::string reason(const std::error_code& ec)
{
    switch (ec.value()) {
    case EACCES:
    case EPERM: return "permissão negada";
    case ENOENT: return "o caminho não existe";
    case ENOTDIR:
    case EEXIST: return "parte do caminho não é uma pasta";
    case EROFS: return "o disco é somente leitura";
    case ENOSPC: return "não há espaço no disco";
    default: return ec.message();
    }
}

}  // namespace

void save_xml_file(const std::filesystem::path& file, std::string_view bytes, bool make_folder)
{
    const std::string head = "Não foi possível gravar o arquivo XML \"" + file.string() + "\"";
    if (file.has_parent_path()) {
        const std::filesystem::path folder = file.parent_path();
        try {
            if (make_folder)
                runtime::make_program_folder(folder);
        } catch (const runtime::folder_error& e) {
            throw std::runtime_error(head + ": a pasta \"" + folder.string() + "\" não pôde ser criada ("
                                     + reason(std::error_code(e.code(), std::generic_category())) + ").");
        }
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            throw std::runtime_error(head + ": a pasta \"" + folder.string() + "\" não existe.");
    }
    try {
        runtime::write_program_file(file, bytes, make_folder);
    } catch (const std::exception& e) {
        throw std::runtime_error(head + ": " + e.what());
    }
}

}  // namespace fiscal
