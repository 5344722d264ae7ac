// The file's lock: a wait bounded without any signal, timer or thread of the host's, saves
// that wait kept ahead of reads that come after them, reads that wait kept ahead of saves that
// come after them, and a waiter that goes on as soon as the holder lets go.
#include "runtime/files.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace runtime;
using test_support::other_program_lock;
using test_support::scratch_dir;
using std::chrono::steady_clock;

namespace {

std::atomic<int> g_signals{0};
extern "C" void count_signal(int) { g_signals.fetch_add(1); }

// What processes of a test share: a flag that stops them, and times.
struct shared_state {
    std::atomic<int> stop{0};
    std::atomic<int> holding{0};
    std::atomic<long long> released{0};
};

shared_state* make_shared_state()
{
    void* p = ::mmap(nullptr, sizeof(shared_state), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) shared_state;
}

long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Body in a process of its own, until it returns.
pid_t in_process(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

int ended(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file of a member's, saved into itself: a second name keeps every save from renaming a new
// file over it.
std::filesystem::path saved_in_place(const scratch_dir& dir, const std::string& bytes)
{
    const auto file = dir.path / "lista.ini";
    std::ofstream(file) << bytes;
    std::filesystem::create_hard_link(file, dir.path / "lista.link");
    return file;
}

}  // namespace

// A host that uses the real-time signals itself, with a handler of its own, ignoring them or
// leaving them at their default (which would end the program): a wait for a file another program
// holds ends at its bound all the same, and the host's settings and handlers are never touched.
TEST(FileLock, TheWaitIsBoundedWithoutTakingAnySignal)
{
    scratch_dir dir;
    const auto file = dir.path / "Varnel.ini";
    std::ofstream(file) << "[Servidor]\r\n";
    const other_program_lock holder(file, F_WRLCK);
    ASSERT_TRUE(holder.held());
    // One wait with every kind of host at once: a signal sent to the thread would be counted,
    // lost (and the wait unbounded), or would end the program.
    const auto handler_of = [](int s) {
        switch ((s - SIGRTMIN) % 3) {
        case 0: return &count_signal;
        case 1: return static_cast<void (*)(int)>(SIG_IGN);
        default: return static_cast<void (*)(int)>(SIG_DFL);
        }
    };
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) std::signal(s, handler_of(s));
    const auto started = steady_clock::now();
    EXPECT_THROW(read_file_bytes(file), file_in_use);
    const auto waited = steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(4990));
    EXPECT_LT(waited, std::chrono::milliseconds(5300));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        struct sigaction now{};
        ::sigaction(s, nullptr, &now);
        EXPECT_EQ(now.sa_handler, handler_of(s)) << s;
    }
    EXPECT_EQ(g_signals.load(), 0);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) std::signal(s, SIG_DFL);
}

// Reads one after another, each overlapping the next, never keep a save out: the save waits only
// for those that had begun, and reads that come after it wait for it.
TEST(FileLock, ReadsOneAfterAnotherNeverKeepASaveOut)
{
    scratch_dir dir;
    const auto file = dir.path / "lista.csv";
    std::ofstream(file) << std::string(1 << 20, 'a');
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                read_file_bytes(file);
                reads.fetch_add(1);
            }
        });
    while (reads.load() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int save = 0; save < 20; ++save) {
        const auto started = steady_clock::now();
        EXPECT_NO_THROW(replace_file(file, std::string(1 << 20, save % 2 ? 'a' : 'b')));
        EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(2));
    }
    stop = true;
    for (auto& t : readers) t.join();
}

// Members saving one save after another, one or several at once, each into the file itself:
// reads beside them go on, none refused as the file in use and none waiting long, however close
// together the saves come.
TEST(FileLock, ReadsBesideMembersSavingOneSaveAfterAnotherGoOn)
{
    for (const int savers : {1, 3}) {
        SCOPED_TRACE(std::to_string(savers) + " saving");
        scratch_dir dir;
        const std::string one(8192, '1'), two(6000, '2');
        const auto file = saved_in_place(dir, one);
        shared_state* s = make_shared_state();
        ASSERT_NE(s, nullptr);
        std::vector<pid_t> members;
        for (int i = 0; i < savers; ++i)
            members.push_back(in_process([&] {
                for (long n = 0; s->stop.load() == 0; ++n) replace_file(file, n % 2 ? one : two);
            }));
        int reads = 0, refused = 0;
        auto longest = steady_clock::duration::zero();
        const auto until = steady_clock::now() + std::chrono::seconds(2);
        while (steady_clock::now() < until && reads < 3000) {
            const auto began = steady_clock::now();
            try {
                const std::string got = read_file_bytes(file);
                EXPECT_TRUE(got == one || got == two);
                ++reads;
            } catch (const file_in_use&) {
                ++refused;
            }
            longest = std::max(longest, steady_clock::now() - began);
        }
        s->stop = 1;
        for (const pid_t m : members) EXPECT_EQ(ended(m), 0);
        EXPECT_EQ(refused, 0);
        // Every save that ends lets the waiting reads in: far more than the few the old wait got,
        // on a disk slow to sync too.
        EXPECT_GE(reads, 100);
        EXPECT_LT(longest, std::chrono::milliseconds(500));
        ::munmap(s, sizeof *s);
    }
}

// A read that waits for a save goes on as soon as the save lets go of the file, not at the next
// of a pace of asks.
TEST(FileLock, AWaitingReadGoesOnAsSoonAsTheSaveLetsGo)
{
    scratch_dir dir;
    const std::string one(4096, '1'), two(4000, '2');
    const auto file = saved_in_place(dir, one);
    shared_state* s = make_shared_state();
    ASSERT_NE(s, nullptr);
    constexpr int rounds = 15;
    const pid_t holder = in_process([&] {
        for (int r = 1; r <= rounds; ++r) {
            update_file(file, [&](const std::string*) {
                s->holding = r;
                // Long enough for the read to be waiting, past its first asks.
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                return r % 2 ? one : two;
            });
            s->released = now_ns();
            while (s->stop.load() != r) std::this_thread::yield();
        }
    });
    std::vector<long long> late;
    for (int r = 1; r <= rounds; ++r) {
        while (s->holding.load() != r) std::this_thread::yield();
        read_file_bytes(file);
        late.push_back(now_ns() - s->released.load());
        s->stop = r;
    }
    EXPECT_EQ(ended(holder), 0);
    std::sort(late.begin(), late.end());
    // Well under the polled wait's pace (a median of 5 ms and more), with room for a loaded machine.
    EXPECT_LT(late[rounds / 2], 4'000'000) << "median in ns";
    ::munmap(s, sizeof *s);
}

// A host that closes every descriptor it did not open itself and then makes its own inotify
// instance, which takes the number the file layer's had: a read that waits for a member's save
// afterwards neither hangs on the host's instance nor takes its events.
TEST(FileLock, AWaitLeavesTheHostsOwnInotifyInstanceAlone)
{
    for (const int flags : {0, int{IN_NONBLOCK}}) {
        SCOPED_TRACE(flags ? "host's instance non-blocking" : "host's instance blocking");
        scratch_dir dir;
        const auto file = saved_in_place(dir, std::string(4096, '1'));
        const auto watched = dir.path / "pasta";
        std::filesystem::create_directory(watched);
        shared_state* s = make_shared_state();
        ASSERT_NE(s, nullptr);
        const pid_t host = ::fork();
        if (host == 0) {
            ::alarm(4);
            // A read that waits for a member's save, which holds the file a moment.
            const auto contended_read = [&](int round) {
                const pid_t member = in_process([&] {
                    update_file(file, [&](const std::string*) {
                        s->holding = round;
                        std::this_thread::sleep_for(std::chrono::milliseconds(40));
                        return std::string(4096, '2');
                    });
                });
                while (s->holding.load() != round) std::this_thread::yield();
                read_file_bytes(file);
                return ended(member) == 0;
            };
            if (!contended_read(1)) ::_exit(2);
            int layers = -1;
            for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
                std::error_code ec;
                if (std::filesystem::read_symlink(e.path(), ec).string() == "anon_inode:inotify")
                    layers = std::stoi(e.path().filename().string());
            }
            if (layers < 0) ::_exit(3);
            ::closefrom(3);
            const int mine = ::inotify_init1(flags | IN_CLOEXEC);
            if (mine < 0 || (mine != layers && (::dup2(mine, layers) != layers || ::close(mine) != 0))) ::_exit(4);
            if (::inotify_add_watch(layers, watched.c_str(), IN_CREATE) < 0) ::_exit(5);
            std::ofstream(watched / "novo");
            if (!contended_read(2)) ::_exit(6);
            pollfd ready{layers, POLLIN, 0};
            char events[4096];
            if (::poll(&ready, 1, 0) != 1 || ::read(layers, events, sizeof events) <= 0) ::_exit(7);
            const auto* event = reinterpret_cast<const inotify_event*>(events);
            ::_exit(event->mask & IN_CREATE && std::string(event->name) == "novo" ? 0 : 8);
        }
        EXPECT_EQ(ended(host), 0) << "-1: hung";
        ::munmap(s, sizeof *s);
    }
}
