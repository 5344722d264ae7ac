#pragma once
// Folders a test makes and removes: a scratch folder under the temporary folder, and a tmpfs
// of a few KiB on a folder, as a full disk.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace test_support {

// A new empty folder under the temporary folder, removed with all it holds.
struct scratch_dir {
    std::filesystem::path path;
    scratch_dir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "scratch.XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~scratch_dir() { std::filesystem::remove_all(path); }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
};

// The names in Folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of File on disk, read past the file layer in one piece: the files of the shared-file
// tests run to megabytes, read again and again.
inline std::string bytes_on_disk(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Every name under Folder with its size, for comparing what an operation left there.
inline std::string names_and_sizes(const std::filesystem::path& folder)
{
    std::string out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out += " " + e.path().lexically_relative(folder).string() +
               (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : "");
    return out;
}

// A tmpfs of a few KiB (or Options; or a filesystem of Type) mounted on Folder, when the
// process may mount one (root).
class small_tmpfs {
public:
    explicit small_tmpfs(const std::filesystem::path& folder, const char* options = "size=16k",
                         const char* type = "tmpfs")
        : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = ::mount(type, folder.c_str(), type, 0, options) == 0;
        if (!m_mounted) m_error = std::strerror(errno);
    }
    ~small_tmpfs()
    {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace test_support
