#include "transport/fiscal/files.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "runtime/files.h"

namespace fiscal {

namespace fs = std::filesystem;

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

void make_chosen_folder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return;
    // The folder as given is the base: what is there of it is followed, the rest made.
    runtime::make_program_folder(folder, folder);
}

void save_xml_file(const fs::path& file, std::string_view bytes, bool make_folder, const fs::path& chosen)
{
    const std::string head = "Não foi possível gravar o arquivo XML \"" + file.string() + "\"";
    if (file.has_parent_path()) {
        const fs::path folder = file.parent_path();
        try {
            if (make_folder && !chosen.empty())
                make_chosen_folder(folder);
            else if (make_folder)
                runtime::make_program_folder(folder);
        } catch (const runtime::folder_error& e) {
            throw std::runtime_error(head + ": a pasta \"" + folder.string() + "\" não pôde ser criada ("
                                     + reason(std::error_code(e.code(), std::generic_category())) + ").");
        }
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            throw std::runtime_error(head + ": a pasta \"" + folder.string() + "\" não existe.");
    }
    // A file the user made read-only, or that this user may not write, is the user's word.
    switch (runtime::program_file_access(file, chosen)) {
    case runtime::earlier_program_file::read_only:
        throw std::runtime_error(head + ": o arquivo é somente leitura e foi mantido como estava.");
    case runtime::earlier_program_file::not_writable:
        throw std::runtime_error(head + ": este usuário não tem permissão de gravar o arquivo, que foi mantido "
                                        "como estava.");
    case runtime::earlier_program_file::none:
    case runtime::earlier_program_file::writable:
        break;
    }
    try {
        runtime::write_program_file(file, bytes, make_folder, chosen);
    } catch (const std::exception& e) {
        throw std::runtime_error(head + ": " + e.what());
    }
}

}  // namespace fiscal
