#pragma once
// A test's code run in another process as another user, stopped at the entry of each of its
// system calls: to kill it at any one call, or to look at what it holds between two of them.
#include "tests/support/other_process.h"

#include <csignal>
#include <functional>

#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Runs Body as User (groups First and Second) in a traced child. At the entry of each system call
// it makes once it is that user, At is called with the call's count (from 1) and number, before
// the call runs; false kills the child there. Gives Body's result, or -1 where it was killed.
inline int traced(uid_t user, gid_t first, gid_t second, const std::function<int()>& body,
                  const std::function<bool(int count, long number)>& at)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!become(user, first, second)) ::_exit(100);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(101);
        ::raise(SIGSTOP);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSTOPPED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)));
    int count = 0, signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        signal = 0;
        if (::waitpid(child, &status, 0) != child) return -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return -1;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        if (!at(++count, static_cast<long>(info.entry.nr))) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
    }
}

}  // namespace test_support
