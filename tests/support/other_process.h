#pragma once
// A test's code run in another process: as another user, or a save stopped in the middle of its
// write and then killed; another program holding a lock on a file.
#include <csignal>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

inline uid_t nobody_uid()
{
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

// Makes this process the user User in the groups First (its own) and Second; false when it
// cannot.
inline bool become(uid_t user, gid_t first, gid_t second)
{
    const gid_t groups[] = {first, second};
    return ::setgroups(2, groups) == 0 && ::setresgid(first, first, first) == 0 &&
           ::setresuid(user, user, user) == 0;
}

// Runs Body in a child process as the user User, in the groups First (its own) and Second;
// gives back Body's result, 100 when the child could not become User, -1 when it did not end.
inline int as_user(uid_t user, gid_t first, gid_t second, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!become(user, first, second)) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int as_nobody(gid_t first, gid_t second, const std::function<int()>& body)
{
    return as_user(nobody_uid(), first, second, body);
}

inline int g_paused_fd = -1;

extern "C" inline void stop_in_the_write(int)
{
    const char c = 'p';
    [[maybe_unused]] const ssize_t n = ::write(g_paused_fd, &c, 1);
    for (;;) ::pause();
}

// A save (Save, writing more than 4096 bytes) held in the middle of writing its bytes, by User
// (0: root) in a process of its own, or of a PID namespace of its own as a container's saver is:
// the file size limit stops it inside its write until it is killed.
class paused_save {
public:
    paused_save(const std::function<void()>& save, uid_t user = 0, bool own_namespace = false)
    {
        int pids[2], paused[2];
        if (::pipe(pids) != 0 || ::pipe(paused) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            if (own_namespace && ::unshare(CLONE_NEWPID) != 0) ::_exit(101);
            const pid_t saver = ::fork();
            if (saver == 0) {
                if (user != 0 && !become(user, 65534, 65534)) ::_exit(100);
                g_paused_fd = paused[1];
                std::signal(SIGXFSZ, stop_in_the_write);
                const rlimit small{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &small);
                try {
                    save();
                } catch (...) {
                }
                ::_exit(102);
            }
            [[maybe_unused]] const ssize_t n = ::write(pids[1], &saver, sizeof saver);
            int status = 0;
            ::waitpid(saver, &status, 0);
            ::_exit(0);
        }
        ::close(pids[1]);
        ::close(paused[1]);
        char c;
        if (::read(pids[0], &m_saver, sizeof m_saver) == sizeof m_saver) m_paused = ::read(paused[0], &c, 1) == 1;
        ::close(pids[0]);
        ::close(paused[0]);
    }
    ~paused_save() { kill(); }
    paused_save(const paused_save&) = delete;
    paused_save& operator=(const paused_save&) = delete;

    bool paused() const { return m_paused; }
    // Kills the saver, as a crash or a machine going down would.
    void kill()
    {
        if (m_child <= 0) return;
        if (m_saver > 0) ::kill(m_saver, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1, m_saver = -1;
    bool m_paused = false;
};

// Another program holding a POSIX lock on File (as lockf, or an office suite on what it has
// open) until it is gone: Type F_RDLCK a reader's lock, F_WRLCK a writer's.
class other_program_lock {
public:
    other_program_lock(const std::filesystem::path& file, short type)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(file.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
            struct flock whole{};
            whole.l_type = type;
            whole.l_whence = SEEK_SET;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 'n';
        m_held = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~other_program_lock()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    other_program_lock(const other_program_lock&) = delete;
    other_program_lock& operator=(const other_program_lock&) = delete;
    bool held() const { return m_held; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

}  // namespace test_support
