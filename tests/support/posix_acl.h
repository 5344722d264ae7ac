#pragma once
// A POSIX ACL as the system keeps it in system.posix_acl_access, for tests that give a file one
// without the acl tools: tag, rights and id per entry.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <sys/types.h>

namespace test_support {

constexpr std::uint32_t acl_user_obj = 0x01, acl_user = 0x02, acl_group_obj = 0x04, acl_group = 0x08,
                        acl_mask = 0x10, acl_other = 0x20, acl_no_id = 0xFFFFFFFF;

inline std::string acl_bytes(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    std::string b;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> 8 * i & 0xFF);
    };
    put(2, 4);  // the format's version
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return b;
}

// Owner, the file's group and the mask read and write, Writer write alone, others nothing: a
// 0660 file that lets Writer only write it.
inline std::string acl_writing_only(uid_t writer)
{
    return acl_bytes({{acl_user_obj, 6, acl_no_id},
                      {acl_user, 2, writer},
                      {acl_group_obj, 6, acl_no_id},
                      {acl_mask, 6, acl_no_id},
                      {acl_other, 0, acl_no_id}});
}

}  // namespace test_support
