#pragma once
// Descriptors of the file layer: closed by their owner, written whole, synced with their folder.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace runtime::file_layer {

// A descriptor closed when its owner goes.
class unique_fd {
public:
    explicit unique_fd(int fd = -1) : m_fd(fd) {}
    ~unique_fd() { reset(); }
    unique_fd(unique_fd&& o) noexcept : m_fd(o.release()) {}
    unique_fd& operator=(unique_fd&& o) noexcept
    {
        if (this != &o) reset(o.release());
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Path still names the file open as Fd (no save removed it, or gave the name to its own).
bool names_open_file(const std::filesystem::path& path, int fd);
// Writes Bytes at At of Fd; gives 0, or the error of the write that failed.
int write_at(int fd, std::string_view bytes, off_t at);
// Reads Size bytes at At of Fd into Out; gives 0, or the error (EIO for an early end).
int read_at(int fd, char* out, std::size_t size, off_t at);
// Syncs the folder that holds Target, so that a name given or removed there stays.
void sync_folder(const std::filesystem::path& target);
// The bytes of the file open as Fd, read on to its end from where it stands, at most Limit
// (Too_big gives the error past it, of which no more than one byte is read); Size is what the
// file is expected to hold. What is not a regular file (a pipe) or grows while read is read on
// to its end.
std::string read_to_end(const std::filesystem::path& file, int fd, std::size_t size, std::size_t limit,
                        const std::function<std::runtime_error()>& too_big);

}  // namespace runtime::file_layer
