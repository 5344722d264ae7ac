// How the file's lock shares one small file (4 KB) among processes that read and save it at once,
// through the file layer's reads and saves; the saves are a member's, into the file itself (the
// file has a second hard link, so that no save renames a new file over it):
//   a) 8 readers and 4 savers for SECONDS: reads per reader (fewest, most), the longest read, the
//      longest save, and how many were refused as the file in use;
//   b) 6 savers for SECONDS: saves per saver (fewest, most), the longest save;
//   c) 100,000 reads (or as many as 3 x SECONDS allow) beside one member saving one save after
//      another: how many were refused;
//   d) 200 rounds of a save holding the file while a read waits for it: how long after the save
//      lets go the read has the file, median and 90th percentile.
// Every process is forked; times are CLOCK_MONOTONIC, shared through anonymous shared memory.
// A program to run by hand (not a ctest test), on the filesystem to measure, built in Release:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target lock_bench
//   build/bench/tests/bench/lock_bench DIR [SECONDS=60] [abcd: the runs to make]
//   taskset -c 0,1 build/bench/tests/bench/lock_bench DIR 60      (two cores, as CI has)
#include "runtime/files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct tally {
    long done = 0;
    long refused = 0;
    long long longest_ns = 0;
};

constexpr int most_processes = 16;
constexpr int rounds = 200;

struct shared {
    std::atomic<int> stop{0};
    std::atomic<int> holding{0};
    std::atomic<int> round{0};
    tally of[most_processes];
    long long released_ns[rounds];
    long long got_ns[rounds];
};

long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

// Body run in a process of its own for each of Count, given its number.
std::vector<pid_t> start(int count, int first, const std::function<void(int)>& body)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            body(first + i);
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    return pids;
}

void wait_all(const std::vector<pid_t>& pids)
{
    for (const pid_t pid : pids) ::waitpid(pid, nullptr, 0);
}

// One read or save timed into T.
void timed(tally& t, const std::function<void()>& call)
{
    const long long began = now_ns();
    try {
        call();
        ++t.done;
    } catch (const runtime::file_in_use&) {
        ++t.refused;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ++t.refused;
    }
    t.longest_ns = std::max(t.longest_ns, now_ns() - began);
}

void reader(shared* s, const fs::path& file, int i)
{
    while (s->stop.load() == 0) timed(s->of[i], [&] { runtime::read_file_bytes(file); });
}

void saver(shared* s, const fs::path& file, int i, const std::string& one, const std::string& two)
{
    for (long n = 0; s->stop.load() == 0; ++n) timed(s->of[i], [&] { runtime::replace_file(file, n % 2 ? one : two); });
}

void reset(shared* s)
{
    s->stop = 0;
    s->holding = 0;
    s->round = 0;
    for (auto& t : s->of) t = tally{};
}

double ms(long long ns) { return static_cast<double>(ns) / 1e6; }

struct spread {
    long fewest = 0, most = 0, refused = 0;
    long long longest_ns = 0;
};

spread over(const shared* s, int first, int count)
{
    spread r{s->of[first].done, s->of[first].done, 0, 0};
    for (int i = first; i < first + count; ++i) {
        r.fewest = std::min(r.fewest, s->of[i].done);
        r.most = std::max(r.most, s->of[i].done);
        r.refused += s->of[i].refused;
        r.longest_ns = std::max(r.longest_ns, s->of[i].longest_ns);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [SECONDS]\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const std::string runs = argc > 3 ? argv[3] : "abcd";
    const auto runs_ = [&](char run) { return runs.find(run) != std::string::npos; };
    const fs::path file = dir / "lock_bench.ini", link = dir / "lock_bench.link";
    const std::string one(4096, '1'), two(4000, '2');
    fs::remove(file);
    fs::remove(link);
    runtime::write_file_bytes(file, one);
    fs::create_hard_link(file, link);

    void* memory = ::mmap(nullptr, sizeof(shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    auto* s = new (memory) shared;
    const auto run_for = [&](std::vector<pid_t> pids) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        s->stop = 1;
        wait_all(pids);
    };

    std::printf("%s, %d s\n", dir.c_str(), seconds);
    // a) 8 readers and 4 savers.
    reset(s);
    if (runs_('a')) {
        auto pids = start(8, 0, [&](int i) { reader(s, file, i); });
        const auto savers = start(4, 8, [&](int i) { saver(s, file, i, one, two); });
        pids.insert(pids.end(), savers.begin(), savers.end());
        run_for(pids);
    }
    const spread a_reads = over(s, 0, 8), a_saves = over(s, 8, 4);
    if (runs_('a'))
        std::printf("a) 8 readers + 4 savers: reads/reader %ld-%ld, longest read %.1f ms, saves/saver %ld-%ld, "
                "longest save %.1f ms, refused %ld\n",
                a_reads.fewest, a_reads.most, ms(a_reads.longest_ns), a_saves.fewest, a_saves.most,
                ms(a_saves.longest_ns), a_reads.refused + a_saves.refused);

    // b) 6 savers.
    reset(s);
    if (runs_('b')) {
        run_for(start(6, 0, [&](int i) { saver(s, file, i, one, two); }));
        const spread b = over(s, 0, 6);
        std::printf("b) 6 savers: saves/saver %ld-%ld, longest save %.1f ms, refused %ld\n", b.fewest, b.most,
                ms(b.longest_ns), b.refused);
    }

    // c) 100,000 reads beside a member saving one save after another.
    reset(s);
    if (runs_('c')) {
        const auto member = start(1, 1, [&](int i) { saver(s, file, i, one, two); });
        // Bounded in time too: where reads starve, each may wait the whole bound.
        const auto until = clock_type::now() + std::chrono::seconds(3 * seconds);
        for (int n = 0; n < 100000 && clock_type::now() < until; ++n)
            timed(s->of[0], [&] { runtime::read_file_bytes(file); });
        s->stop = 1;
        wait_all(member);
        std::printf("c) %ld reads beside a member saving: refused %ld, longest read %.1f ms, saves %ld\n",
                    s->of[0].done + s->of[0].refused, s->of[0].refused, ms(s->of[0].longest_ns), s->of[1].done);
    }

    // d) A read waiting for a save that holds the file: from the save letting go to the read
    //    having the file.
    reset(s);
    if (runs_('d')) {
        const auto waiter = start(1, 0, [&](int) {
            for (int r = 0; r < rounds; ++r) {
                while (s->holding.load() != r + 1) std::this_thread::yield();
                runtime::read_file_bytes(file);
                s->got_ns[r] = now_ns();
                s->round = r + 1;
            }
        });
        for (int r = 0; r < rounds; ++r) {
            runtime::update_file(file, [&](const std::string*) {
                s->holding = r + 1;
                // Long enough for the read to be waiting.
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                return r % 2 ? one : two;
            });
            s->released_ns[r] = now_ns();
            while (s->round.load() != r + 1) std::this_thread::yield();
        }
        wait_all(waiter);
        std::vector<long long> late;
        for (int r = 0; r < rounds; ++r) late.push_back(std::max(0LL, s->got_ns[r] - s->released_ns[r]));
        std::sort(late.begin(), late.end());
        std::printf("d) a waiting read has the file after the save lets go: median %.3f ms, p90 %.3f ms\n",
                ms(late[late.size() / 2]), ms(late[late.size() * 9 / 10]));
    }

    fs::remove(file);
    fs::remove(link);
    ::munmap(memory, sizeof(shared));
    return 0;
}
