#pragma once
// While it lives, the process may write files of at most Limit bytes: a longer write fails with
// EFBIG (SIGXFSZ ignored) as on a full disk, without killing the process.
#include <csignal>

#include <sys/resource.h>

namespace test_support {

class file_size_limit {
public:
    explicit file_size_limit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~file_size_limit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int);
};

}  // namespace test_support
