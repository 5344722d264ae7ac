/*
 * Builds the file layer's error texts from a path and, where a system call failed, the errno value
 * the caller passes in. Some functions throw the error themselves, others return the exception for
 * the caller to throw, and the rest return plain text for the caller to wrap in an exception type
 * of its choice.
 */
#include "runtime/file_errors.h"

#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace runtime::file_layer {

std::string open_error(const std::filesystem::path& file, int err)
{
    // Only ENOENT gets fixed words; other errors take the system's text, which can vary with the
    // locale.
    const std::string reason = err == ENOENT ? "The system cannot find the file specified" : std::strerror(err);
    return "Cannot open file \"" + file.string() + "\". " + reason;
}

void throw_open_error(const std::filesystem::path& file, int err)
{
    throw std::runtime_error(open_error(file, err));
}

void read_error(const std::filesystem::path& file, int err)
{
    throw std::runtime_error("Cannot read file \"" + file.string() + "\". " + std::strerror(err));
}

void write_error(const std::filesystem::path& file, int err)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". " + std::strerror(err));
}

std::runtime_error not_regular(const std::filesystem::path& file)
{
    return std::runtime_error("O arquivo \"" + file.string() + "\" não é um arquivo regular e foi recusado");
}

std::runtime_error not_a_folder(const std::filesystem::path& folder)
{
    return std::runtime_error("O caminho \"" + folder.string() + "\" não é uma pasta e foi recusado");
}

std::runtime_error too_big(const std::filesystem::path& file, std::size_t limit)
{
    return std::runtime_error("O arquivo \"" + file.string() + "\" passa de " + std::to_string(limit) +
                              " bytes e foi recusado");
}

std::string beside_error(const std::filesystem::path& file, const std::filesystem::path& folder, int err)
{
    // These three errors mean the folder refused the new file, so blaming the file would mislead.
    // Other errors, such as ENOSPC, get the ordinary open text.
    if (err != EACCES && err != EPERM && err != EROFS) return open_error(file, err);
    std::error_code ec;
    // An empty folder means a bare file name, so the current folder is named instead. With ec, a
    // failed lookup gives an empty path rather than an exception that would hide the error being
    // reported.
    const std::filesystem::path named = folder.empty() ? std::filesystem::current_path(ec) : folder;
    return "Cannot open file \"" + file.string() + "\". The folder \"" + named.string() +
           "\" cannot be written: " + std::strerror(err);
}

file_in_use in_use(const std::filesystem::path& file)
{
    // The separate type lets a handler tell a file that is busy from the other failures.
    return file_in_use("Cannot open file \"" + file.string() +
                       "\". The process cannot access the file because it is being used by another process");
}

std::runtime_error overtaken(const std::filesystem::path& file)
{
    return std::runtime_error("Cannot write file \"" + file.string() +
                              "\". Another program replaced the file while it was being saved: it holds that "
                              "program's contents, and this save is not in it");
}

void attribute_error(const std::filesystem::path& file, const std::string& name, int err)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". The attribute " + name +
                             " cannot be kept: " + std::strerror(err));
}

std::string user_name(uid_t uid)
{
    // pw_name points into buffer, which ends with this function, so the name is returned as a
    // string of its own. A uid without an account, say 1234, comes back as "1234".
    passwd pw{}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) return found->pw_name;
    return std::to_string(uid);
}

std::string nested_too_deep(const std::filesystem::path& file)
{
    // The journal's readers give this text when one more trailer turns up after most_depth of
    // them.
    return "O arquivo \"" + file.string() + "\" termina em gravações interrompidas umas dentro das outras, mais do "
           "que uma gravação deixa, e foi recusado como danificado.";
}

std::string old_mark_refused(const std::filesystem::path& file, const std::string& copy)
{
    // An empty copy gets a phrase of its own, so that the text does not show a pair of empty
    // quotes.
    const std::string named = copy.empty() ? std::string("numa cópia que ela não nomeia")
                                           : "na cópia \"" + copy + "\"";
    return "O arquivo \"" + file.string() + "\" tem a marca de uma gravação interrompida de uma versão anterior do "
           "programa, que guardava os bytes novos " + named + ", e não é lido nem alterado enquanto a tiver. Se "
           "quiser, restaure o arquivo dessa cópia à mão; depois remova a marca: setfattr -x user.varnel.gravando \"" +
           file.string() + "\"";
}

}  // namespace runtime::file_layer
