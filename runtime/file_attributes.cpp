/*
 * Carries a file's extended attributes to the file that takes its place, and works out from mode
 * bits, groups and ACL whether a user could write a file. carry_attributes first copies what the
 * earlier file has, then removes what it lacks. could_write and in_group both test membership
 * against the list groups_of gives.
 */
#include "runtime/file_attributes.h"

#include "runtime/file_errors.h"
#include "runtime/file_mark.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace runtime::file_layer {
namespace {

// The names of a list of extended attributes as the system gives it; none where the filesystem
// keeps none. Errors name File.
template <class List>
std::vector<std::string> attribute_names(const std::filesystem::path& file, List list)
{
    // errno is read straight after the call that set it. ENOTSUP counts as an empty list, so a
    // filesystem without attributes does not stop a save.
    const std::optional<std::string> names = sized(list);
    if (!names && errno == ENOTSUP) return {};
    if (!names) write_error(file, errno);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names->size();) {
        // A NUL ends each name: for user.a and user.b, 14 bytes in all, end is 6, then 13, and i
        // reaches 14, which stops the loop.
        const std::size_t end = std::min(names->find('\0', i), names->size());
        if (end > i) out.push_back(names->substr(i, end - i));
        i = end + 1;
    }
    return out;
}

// The groups User is in, as the system would give a process of that user.
std::vector<gid_t> groups_of(uid_t user)
{
    // For the process's own user the kernel's list is taken, not the account database's. getgroups
    // need not include the effective group, so it is added; a duplicate does not matter to a
    // membership search.
    if (user == ::geteuid()) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
        const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
        groups.resize(static_cast<std::size_t>(std::max(got, 0)));
        groups.push_back(::getegid());
        return groups;
    }
    passwd pw{}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(user, &pw, buffer, sizeof buffer, &found) != 0 || !found) return {};
    std::vector<gid_t> groups(64);
    for (;;) {
        // When the array is too short, getgrouplist fails and puts the number needed in count:
        // with 70 groups the first call fails, the array grows to 134, and the second call fits
        // and is cut to 70.
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<std::size_t>(count));
            return groups;
        }
        groups.resize(static_cast<std::size_t>(count) + 64);
    }
}

// The kernel's form of system.posix_acl_access: a version, then tag, permission and id each.
constexpr std::uint32_t acl_version = 2;
enum : std::uint16_t { acl_user_obj = 1, acl_user = 2, acl_group_obj = 4, acl_group = 8, acl_mask = 16 };
constexpr std::uint16_t acl_write = 2;

}  // namespace

void carry_attributes(const std::filesystem::path& file, const std::filesystem::path& earlier, int fd)
{
    const std::vector<std::string> kept = attribute_names(
        file, [&](char* b, std::size_t n) { return ::llistxattr(earlier.c_str(), b, n); });
    const auto carried = [](const std::string& name) {
        return name != "security.ima" && name != "security.evm" && name != journal::mark_attribute;
    };
    for (const std::string& name : kept) {
        // A name skipped here is still in kept, so the second loop does not remove it from the new
        // file either.
        if (!carried(name)) continue;
        const std::optional<std::string> value =
            sized([&](char* b, std::size_t n) { return ::lgetxattr(earlier.c_str(), name.c_str(), b, n); });
        if (!value && errno == ENODATA) continue;  // removed meanwhile
        if (!value) attribute_error(file, name, errno);
        // One the new file has already (a label the system gave it) is not set again.
        if (sized([&](char* b, std::size_t n) { return ::fgetxattr(fd, name.c_str(), b, n); }) == value) continue;
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) attribute_error(file, name, errno);
    }
    for (const std::string& name :
         attribute_names(file, [&](char* b, std::size_t n) { return ::flistxattr(fd, b, n); })) {
        // The list now includes the names just copied; being in kept, they stay.
        if (name.starts_with("security.") || std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
        if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) attribute_error(file, name, errno);
    }
}

bool in_group(gid_t gid)
{
    const std::vector<gid_t> groups = groups_of(::geteuid());
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool could_write(uid_t user, const struct stat& st, int fd, const std::filesystem::path& path)
{
    if (user == 0) return true;
    // The owner's bits decide alone: under mode 0464 the owner is refused even as a member of the
    // group.
    if (user == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
    const std::vector<gid_t> groups = groups_of(user);
    const auto member = [&](gid_t g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
    const std::optional<std::string> acl = sized([&](char* b, std::size_t n) {
        return fd >= 0 ? ::fgetxattr(fd, "system.posix_acl_access", b, n)
                       : ::getxattr(path.c_str(), "system.posix_acl_access", b, n);
    });
    std::uint32_t version = 0;
    if (acl && acl->size() >= 4) std::memcpy(&version, acl->data(), 4);
    // A usable value is 4 bytes of version and whole 8-byte entries, so 44 bytes hold five.
    if (!acl || acl->size() < 4 || version != acl_version || (acl->size() - 4) % 8 != 0) {
        // No ACL: the group's bits, else the others'.
        if (member(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
        return (st.st_mode & S_IWOTH) != 0;
    }
    // The group class's bits are the mask where the ACL has one.
    const bool mask_writes = (st.st_mode & S_IWGRP) != 0;
    // The entries are all read before deciding, because one matching group entry that allows
    // writing is enough, whatever the other groups' entries say.
    bool named_user = false, user_writes = false, in_a_group = false, group_writes = false;
    for (std::size_t at = 4; at + 8 <= acl->size(); at += 8) {
        std::uint16_t tag = 0, perm = 0;
        std::uint32_t id = 0;
        std::memcpy(&tag, acl->data() + at, 2);
        std::memcpy(&perm, acl->data() + at + 2, 2);
        std::memcpy(&id, acl->data() + at + 4, 4);
        const bool writes = (perm & acl_write) != 0;
        if (tag == acl_user && id == user) named_user = true, user_writes = writes;
        if ((tag == acl_group_obj && member(st.st_gid)) || (tag == acl_group && member(id))) {
            in_a_group = true;
            group_writes = group_writes || writes;
        }
    }
    // The order matters: a named user's entry overrides the groups', and a group match that denies
    // writing does not fall through to the others' bits.
    if (named_user) return user_writes && mask_writes;
    if (in_a_group) return group_writes && mask_writes;
    return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace runtime::file_layer
