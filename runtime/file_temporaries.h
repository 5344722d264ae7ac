#pragma once
// Hidden files beside a file (".x.n.tmp"), and those a save that died left there.
//
// A save makes its new file, or the copy of its new bytes, under the first of these names (n from
// 0) that is free or that no one holds, so that a save looks at as many names as there are saves
// of that name running, however many other files the folder holds. The save holds an exclusive
// lock on its hidden file until it is done with it; a hidden file no one holds is one whose
// writer died (in whatever process, container or machine) and the next save removes it.
#include "runtime/file_io.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace runtime::file_layer {

// The stem of the hidden names and copies of Name in Folder: Name itself, or its hash where Name
// is too long to take what they add within the folder's longest name.
std::string temporary_stem(const std::filesystem::path& folder, const std::string& name);

// A hidden file beside Target, made with Mode (less the umask), readable and writable, locked.
// Removed again unless renamed. Errors name File; where Tolerant, one the folder cannot hold (no
// rights, a read-only or full disk) is not made, valid() saying so and error() why.
class temporary_beside {
public:
    temporary_beside(const std::filesystem::path& file, const std::filesystem::path& target, mode_t mode,
                     bool tolerant = false);
    ~temporary_beside();
    temporary_beside(const temporary_beside&) = delete;
    temporary_beside& operator=(const temporary_beside&) = delete;

    bool valid() const { return m_fd >= 0; }
    int error() const { return m_error; }
    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }
    // Closes the file, its lock kept by another descriptor until the rename; false (errno set)
    // when the close reports a failed write.
    bool close();
    // It has another name now, which stays.
    void renamed() { m_renamed = true; }
    // Removed at once.
    void drop();

private:
    void remove_left_over(unsigned from) const;

    std::function<std::filesystem::path(unsigned)> m_slot;
    std::filesystem::path m_path;
    int m_fd = -1, m_error = 0;
    bool m_renamed = false, m_sticky = false;
};

}  // namespace runtime::file_layer
