#pragma once
// User and group ids no account or group on this machine has, for test users made for a run:
// fixed ones may be a real account's here.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Count ids from From up, each unused as a user id and as a group id.
inline std::vector<uid_t> free_ids(int count, uid_t from = 20000)
{
    std::vector<uid_t> out;
    for (uid_t id = from; static_cast<int>(out.size()) < count && id < from + 100000; ++id)
        if (::getpwuid(id) == nullptr && ::getgrgid(static_cast<gid_t>(id)) == nullptr) out.push_back(id);
    return out;
}

}  // namespace test_support
