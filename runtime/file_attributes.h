#pragma once
// Who a file is and who may write it: owner, group, bits, ACL and the other extended attributes,
// carried to a new file that takes its place.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace runtime::file_layer {

// Gives the new file Fd the extended attributes of the earlier file Earlier, its ACL
// (system.posix_acl_access) among them, and takes from it those it got from the folder that the
// earlier file lacks (a default ACL's); one that cannot be carried over refuses the save, naming
// it. Labels the system gives every new file (security.*) stay where the earlier file has none;
// those the kernel computes from a file's own bytes (IMA, EVM) are never copied, and neither is
// the mark of a save in place (which belongs to that file alone).
void carry_attributes(const std::filesystem::path& file, const std::filesystem::path& earlier, int fd);

// The groups this process is in.
bool in_group(gid_t gid);

// Whether User could write the file St (its ACL read from Fd, or by name from Path where Fd is
// -1), by the access check the system makes: root; the owner by the owner's bits; a user the ACL
// names by that entry under the mask; a member of the file's group or of a group the ACL names
// (the user's own groups) by those entries (under the mask); anyone else by the others' bits.
bool could_write(uid_t user, const struct stat& st, int fd, const std::filesystem::path& path = {});

// What Get (an extended attribute call given a buffer and its size) gives, sized as it asks;
// nullopt, errno set, when it fails.
template <class Get>
std::optional<std::string> sized(Get get)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size <= 0) return size == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
        std::string out(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return out;
        }
        if (errno != ERANGE) return std::nullopt;  // grown meanwhile: asked again
    }
}

}  // namespace runtime::file_layer
