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

// While it lives, the system lists User's home as Home: a reader finds a user's own folder of
// copies by the system's word alone. The list bound over /etc/passwd is bound anew (no mount
// goes over a bound file already removed), and as it was again at the end.
class listed_home {
public:
    listed_home(uid_t user, const std::string& home)
    {
        std::ostringstream in;
        in << std::ifstream("/etc/passwd").rdbuf();
        m_was = in.str();
        std::istringstream lines(m_was);
        std::string all, line;
        const std::string id = ":" + std::to_string(user) + ":";
        while (std::getline(lines, line)) {
            // name:x:uid:gid:gecos:home:shell
            std::size_t at = line.find(':');
            if (at != std::string::npos) at = line.find(':', at + 1);
            if (at != std::string::npos && line.compare(at, id.size(), id) == 0) {
                std::size_t field = at;
                for (int i = 0; i < 3 && field != std::string::npos; ++i) field = line.find(':', field + 1);
                const std::size_t end = field == std::string::npos ? field : line.find(':', field + 1);
                if (end != std::string::npos) line = line.substr(0, field + 1) + home + line.substr(end);
            }
            all += line + "\n";
        }
        m_bound = bind(all);
    }
    ~listed_home()
    {
        if (m_bound) bind(m_was);
    }
    listed_home(const listed_home&) = delete;
    listed_home& operator=(const listed_home&) = delete;
    bool bound() const { return m_bound; }

private:
    static bool bind(const std::string& text)
    {
        std::string tmpl = "/tmp/listed_home.XXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) return false;
        ::close(fd);
        std::ofstream(tmpl) << text;
        ::chmod(tmpl.c_str(), 0644);
        ::umount2("/etc/passwd", MNT_DETACH);
        const bool bound = ::mount(tmpl.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
        ::unlink(tmpl.c_str());
        return bound;
    }
    std::string m_was;
    bool m_bound = false;
};

}  // namespace test_support
