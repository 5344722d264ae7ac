#include "runtime/file_errors.h"

#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace runtime::file_layer {

std::string open_error(const std::filesystem::path& file, int err)
{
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
    if (err != EACCES && err != EPERM && err != EROFS) return open_error(file, err);
    std::error_code ec;
    const std::filesystem::path named = folder.empty() ? std::filesystem::current_path(ec) : folder;
    return "Cannot open file \"" + file.string() + "\". The folder \"" + named.string() +
           "\" cannot be written: " + std::strerror(err);
}

file_in_use in_use(const std::filesystem::path& file)
{
    return file_in_use("Cannot open file \"" + file.string() +
                       "\". The process cannot access the file because it is being used by another process");
}

std::runtime_error overtaken(const std::filesystem::path& file)
{
    return std::runtime_error("Cannot write file \"" + file.string() +
                              "\". Another program replaced the file while it was being saved: it holds that "
                              "program's contents, and this save is not in it");
}

void failed_with_copy(const std::filesystem::path& file, int err, const std::filesystem::path& copy)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". " + std::strerror(err) +
                             ". Its new contents are whole in \"" + copy.string() + "\"");
}

void attribute_error(const std::filesystem::path& file, const std::string& name, int err)
{
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". The attribute " + name +
                             " cannot be kept: " + std::strerror(err));
}

namespace {

std::string cut_text(const std::filesystem::path& file, const std::string& saver)
{
    return "O arquivo \"" + file.string() + "\" pode estar incompleto: uma gravação " + saver + "foi interrompida";
}

// How a person removes the mark: the attribute, or the file beside the copy that holds it.
std::string remove_mark(const std::filesystem::path& file, const std::filesystem::path& mark_file = {})
{
    if (!mark_file.empty()) return "rm \"" + mark_file.string() + "\"";
    return std::string("setfattr -x ") + "user.varnel.gravando \"" + file.string() + "\"";
}

}  // namespace

std::string interrupted(const std::filesystem::path& file, uid_t owner, const std::filesystem::path& copy,
                        const std::string& why)
{
    return cut_text(file, "do usuário " + user_name(owner) + " ") + " e o conteúdo novo está inteiro em \"" +
           copy.string() + "\". " + why;
}

std::string damaged_mark(const std::filesystem::path& file)
{
    return "O arquivo \"" + file.string() + "\" pode estar incompleto: ele tem a marca \"user.varnel.gravando\" de "
           "uma gravação interrompida, danificada. Confira o arquivo e remova a marca (" + remove_mark(file) + ").";
}

std::string copy_gone(const std::filesystem::path& file, const std::filesystem::path& copy,
                      const std::filesystem::path& mark_file)
{
    return cut_text(file, "") + " e a cópia \"" + copy.string() +
           "\" com o conteúdo novo não existe mais ou não é dessa gravação. Até que o arquivo seja gravado inteiro "
           "de novo, ou que alguém o confira e remova a marca (" + remove_mark(file, mark_file) +
           "), ele não é lido nem alterado.";
}

std::string only_its_user_reads(uid_t owner)
{
    return "Só o usuário " + user_name(owner) + " e o administrador (root) podem ler essa cópia: a próxima leitura ou "
           "gravação do arquivo por um deles conclui a gravação; até lá o arquivo não é lido nem gravado por outro "
           "usuário.";
}

std::string unfinished_why(const std::string& failure)
{
    return "A próxima leitura ou gravação tenta concluí-la de novo: " + failure;
}

std::string cannot_tell_why(const std::filesystem::path& file, const std::filesystem::path& mark_file)
{
    return "Quem a gravou não podia ler o arquivo, e não se sabe se foi ela ou outro programa que gravou o que "
           "ele tem agora. Confira o arquivo e a cópia e remova a marca (" + remove_mark(file, mark_file) +
           "); até lá o arquivo não é lido nem alterado, a não ser gravado inteiro de novo.";
}

std::string cut_by_restart_why(const std::filesystem::path& file, const std::filesystem::path& mark_file)
{
    return "A gravação foi cortada por um reinício da máquina, e não se sabe o que dela chegou ao disco: o arquivo "
           "não é nem o conteúdo novo nem o de antes. Compare o arquivo com a cópia; grave o arquivo inteiro de novo, "
           "ou remova a marca (" + remove_mark(file, mark_file) + ") se ele estiver certo; até lá o arquivo não é lido "
           "nem alterado, a não ser gravado inteiro de novo.";
}

std::string untied_copy(const std::filesystem::path& file, const std::filesystem::path& copy)
{
    return "A cópia \"" + copy.string() + "\" ao lado do arquivo \"" + file.string() +
           "\" não tem marca de uma gravação que a ligue a ele: não foi usada nem removida.";
}

std::string no_copy_beside(const std::filesystem::path& file, const std::string& why)
{
    return "O arquivo \"" + file.string() + "\" não foi gravado: este sistema de arquivos não guarda marca no "
           "arquivo, e a pasta dele não aceita a cópia ao lado dele (" + why + "), de modo que uma gravação "
           "interrompida no meio não se distinguiria de um arquivo inteiro. O arquivo ficou como estava.";
}

std::string folder_not_written(const std::filesystem::path& folder, int err)
{
    return "a pasta \"" + folder.string() + "\" não pode ser gravada: " + std::strerror(err);
}

std::string name_taken(const std::filesystem::path& name)
{
    // Appended onto a string that holds the quote already: GCC 12 cannot see the bounds of a
    // quote put in front of the name, and warns of an overflow that cannot be.
    std::string text(1, '"');
    text += name.native();
    text += "\" já existe e não pode ser substituído por quem grava";
    return text;
}

std::string copy_not_removed(const std::filesystem::path& file, const std::filesystem::path& copy, int err)
{
    return "Cannot write file \"" + file.string() + "\". It is whole again, but its copy \"" + copy.string() +
           "\" cannot be removed: " + std::strerror(err);
}

std::string copy_set_aside(const std::filesystem::path& file, const std::filesystem::path& copy,
                           const std::filesystem::path& aside)
{
    return "A cópia \"" + copy.string() + "\" de uma gravação interrompida do arquivo \"" + file.string() +
           "\" é mais antiga que o arquivo, que mudou depois dela, e não foi usada: " +
           (aside.empty() ? "ela ficou onde está." : "ela foi guardada como \"" + aside.string() + "\".");
}

std::string own_folder_refused(const struct stat& st, uid_t user)
{
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != user) return "it belongs to " + user_name(st.st_uid);
    if (st.st_mode & 022) return "others may write it";
    return "";
}

std::string passed_over(const std::filesystem::path& folder, const std::string& why)
{
    return "; nor can \"" + folder.string() + "\": " + why;
}

std::string user_name(uid_t uid)
{
    passwd pw{}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) return found->pw_name;
    return std::to_string(uid);
}

}  // namespace runtime::file_layer

namespace runtime::file_layer {

std::string nested_too_deep(const std::filesystem::path& file)
{
    return "O arquivo \"" + file.string() + "\" termina em gravações interrompidas umas dentro das outras, mais do "
           "que uma gravação deixa, e foi recusado como danificado.";
}

std::string old_mark_refused(const std::filesystem::path& file, const std::string& copy)
{
    const std::string named = copy.empty() ? std::string("numa cópia que ela não nomeia")
                                           : "na cópia \"" + copy + "\"";
    return "O arquivo \"" + file.string() + "\" tem a marca de uma gravação interrompida de uma versão anterior do "
           "programa, que guardava os bytes novos " + named + ", e não é lido nem alterado enquanto a tiver. Se "
           "quiser, restaure o arquivo dessa cópia à mão; depois remova a marca: setfattr -x user.varnel.gravando \"" +
           file.string() + "\"";
}

}  // namespace runtime::file_layer
