#include "transport/fiscal/files.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/files.h"
#include "runtime/program.h"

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

fs::path whole(const fs::path& p)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    return (ec ? p : absolute).lexically_normal();
}

class descriptor {
public:
    explicit descriptor(int fd) : m_fd(fd) {}
    ~descriptor() { if (m_fd >= 0) ::close(m_fd); }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Why an earlier regular file of that name may not be replaced: it has no write bit, or this
// user may not write it. Reached as the save reaches it (Base followed, nothing below it);
// what cannot be reached so is left for the save to refuse.
std::string kept_earlier(const fs::path& file, const fs::path& chosen)
{
    const fs::path path = whole(file);
    fs::path base = whole(chosen.empty() ? runtime::program_folder() : chosen);
    fs::path below = path.lexically_relative(base);
    if (below.empty() || below == "." || *below.begin() == "..") {
        base = path.parent_path();
        below = path.filename();
    }
    std::vector<fs::path> parts;
    for (const fs::path& part : below)
        if (!part.empty() && part != ".") parts.push_back(part);
    if (parts.empty())
        return {};
    const fs::path name = parts.back();
    parts.pop_back();
    descriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& part : parts) {
        if (folder.get() < 0)
            return {};
        folder.reset(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat st{};
    if (folder.get() < 0 || ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return {};
    if ((st.st_mode & 0222) == 0)
        return "o arquivo é somente leitura e foi mantido como estava.";
    if (::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return "este usuário não tem permissão de gravar o arquivo, que foi mantido como estava.";
    return {};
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
    if (const std::string kept = kept_earlier(file, chosen); !kept.empty())
        throw std::runtime_error(head + ": " + kept);
    try {
        runtime::write_program_file(file, bytes, make_folder, chosen);
    } catch (const std::exception& e) {
        throw std::runtime_error(head + ": " + e.what());
    }
}

}  // namespace fiscal
