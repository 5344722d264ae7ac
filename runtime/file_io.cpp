/*
 * Reads and writes through descriptors, going on after interrupted or partial calls until the
 * range is done. write_at and read_at leave the descriptor's position alone and return an errno
 * value, while read_to_end moves the position and throws.
 */
#include "runtime/file_io.h"

#include "runtime/file_errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace runtime::file_layer {

bool names_open_file(const std::filesystem::path& path, int fd)
{
    // lstat looks at the name itself, so a symbolic link put there does not match the file it
    // points to. Device and inode are compared together because inode numbers repeat across
    // filesystems.
    struct stat named{}, open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

int write_at(int fd, std::string_view bytes, off_t at)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int read_at(int fd, char* out, std::size_t size, off_t at)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, out + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // An early end sets no errno, so EIO stands for it; returning errno here could report
        // success.
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void sync_folder(const std::filesystem::path& target)
{
    // A folder that cannot be synced (some network shares) still holds the file under its name.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string read_to_end(const std::filesystem::path& file, int fd, std::size_t size, std::size_t limit,
                        const std::function<std::runtime_error()>& too_big)
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    char more[4096];
    for (;;) {
        // Past the expected size, a small read tells the end from more bytes; never more than
        // one byte past the limit.
        const bool full = done == bytes.size();
        // With limit 10 and 10 bytes read, left is 0 and one byte is asked for: an end accepts the
        // file, a byte makes done 11 and throws.
        const std::size_t left = limit - std::min(limit, done);
        const std::size_t ask = left < sizeof more ? left + 1 : sizeof more;
        // Once bytes is full, reading into it would ask for 0 bytes and look like the end, so more
        // is used.
        const ssize_t n = full ? ::read(fd, more, ask) : ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_error(file, errno);
        if (n == 0) break;
        if (full) bytes.append(more, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
        if (done > limit) throw too_big();
    }
    // A file shorter than expected leaves unused zeros at the end, which are cut off here.
    bytes.resize(done);
    return bytes;
}

}  // namespace runtime::file_layer
