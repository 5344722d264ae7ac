#pragma once
// Test users the system lists, for this test process and its children alone: the system's own
// /etc/passwd and /etc/group with the users' lines added, bound over them in a mount namespace
// of the process's own. Code that asks the system who a user is and which groups it is in (who
// could have written a file) then sees them as a real deployment's accounts.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

struct listed_user {
    const char* name;
    uid_t user;
    gid_t group;  // its own group
};

// Lists Users, and the group Team (named Team_name) of the Members among them; false where the
// process may not (not root, or before threads cannot be had). Call before any thread starts.
inline bool list_users(const std::vector<listed_user>& users, gid_t team, const char* team_name,
                       const std::vector<const char*>& members)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const auto bind_with = [](const char* system_file, const std::string& added) {
        std::ostringstream text;
        text << std::ifstream(system_file).rdbuf();
        std::string tmpl = "/tmp/listed_users.XXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) return false;
        ::close(fd);
        std::string all = text.str();
        if (!all.empty() && all.back() != '\n') all += '\n';
        std::ofstream(tmpl) << all << added;
        ::chmod(tmpl.c_str(), 0644);
        const bool bound = ::mount(tmpl.c_str(), system_file, nullptr, MS_BIND, nullptr) == 0;
        ::unlink(tmpl.c_str());
        return bound;
    };
    std::string passwd, group;
    for (const listed_user& u : users) {
        passwd += std::string(u.name) + ":x:" + std::to_string(u.user) + ":" + std::to_string(u.group) + "::" +
                  "/nonexistent:/usr/sbin/nologin\n";
        group += std::string(u.name) + ":x:" + std::to_string(u.group) + ":\n";
    }
    group += std::string(team_name) + ":x:" + std::to_string(team) + ":";
    for (std::size_t i = 0; i < members.size(); ++i) group += (i ? "," : "") + std::string(members[i]);
    group += "\n";
    return bind_with("/etc/passwd", passwd) && bind_with("/etc/group", group);
}

}  // namespace test_support
