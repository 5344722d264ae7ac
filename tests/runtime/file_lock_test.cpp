// The file's lock: a wait bounded without any signal, timer or thread of the host's, and saves
// that wait kept ahead of reads that come after them.
#include "runtime/files.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace runtime;
using test_support::other_program_lock;
using test_support::scratch_dir;
using std::chrono::steady_clock;

namespace {

std::atomic<int> g_signals{0};
extern "C" void count_signal(int) { g_signals.fetch_add(1); }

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
