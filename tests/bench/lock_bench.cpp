// How the file's lock shares one small file (4 KB) among processes of real users that read and
// save it at once, through the file layer's reads and saves. The file is a member's in a team
// folder, 0660 to the team, with an ACL that lets one more user only write it (user:W:-w-, so
// that its saves open it for writing alone); its second hard link keeps every save in the file
// itself. Members read and save; the write-only user saves beside them:
//   a) 8 readers and 4 savers (3 members and the write-only user) for SECONDS: reads per reader
//      (fewest, most), the longest read; saves per member (fewest, most) and the write-only
//      user's, the longest save, CPU per save (user + system of the saving processes over their
//      saves), CPU per read, and how many were refused as the file in use;
//   b) 6 savers (5 members and the write-only user) for SECONDS: saves per member, the write-only
//      user's, the longest save, refused;
//   c) 100,000 reads (or as many as 3 x SECONDS allow) beside one member saving one save after
//      another: how many were refused;
//   d) 200 rounds of a member's save holding the file while another member's read waits for it:
//      how long after the save lets go the read has the file, median and 90th percentile;
//   e) one member saving alone for SECONDS: saves, CPU per save (what a save costs unqueued).
// Every process is forked and made its user (setresuid, as root starts it); times are
// CLOCK_MONOTONIC, shared through anonymous shared memory.
// A program to run by hand as root (not a ctest test), on the filesystem to measure, built in
// Release:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target lock_bench
//   build/bench/tests/bench/lock_bench DIR [SECONDS=60] [abcde: the runs to make]
//   taskset -c 0,1 build/bench/tests/bench/lock_bench DIR 60      (two cores, as CI has)
#include "runtime/files.h"
#include "tests/support/posix_acl.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct tally {
    long done = 0;
    long refused = 0;
    long long longest_ns = 0;
    // CPU the process spent, user and system.
    long long cpu_ns = 0;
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

// The users of a run: members of the team (the first owns the file) and one that may only write
// the file. Numbers no account of this machine has.
struct users {
    gid_t team = 0;
    std::array<uid_t, 4> members{};
    uid_t writer = 0;
};

uid_t free_id(uid_t from, bool group)
{
    for (uid_t id = from;; ++id)
        if (group ? ::getgrgid(id) == nullptr : ::getpwuid(id) == nullptr) return id;
}

users pick_users()
{
    users u;
    u.team = free_id(61000, true);
    uid_t next = 61000;
    for (uid_t& m : u.members) next = (m = free_id(next, false)) + 1;
    u.writer = free_id(next, false);
    return u;
}

// Makes this process User, in its own group and the team.
void become(uid_t user, gid_t team)
{
    const gid_t groups[] = {user, team};
    if (::setgroups(2, groups) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) {
        std::perror("setresuid");
        ::_exit(3);
    }
}

long long cpu_ns_of_self()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    const auto ns = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_usec * 1000LL; };
    return ns(r.ru_utime) + ns(r.ru_stime);
}

long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

// Body run in a process of its own for each of Count, as the user Who gives for its number, given
// its number; the CPU the process spent goes into its tally.
std::vector<pid_t> start(shared* s, int count, int first, const std::function<uid_t(int)>& who, gid_t team,
                         const std::function<void(int)>& body)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            become(who(first + i), team);
            body(first + i);
            s->of[first + i].cpu_ns = cpu_ns_of_self();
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
    long fewest = 0, most = 0, refused = 0, done = 0;
    long long longest_ns = 0, cpu_ns = 0;
    // CPU per call, in ms.
    double cpu_ms() const { return done ? ms(cpu_ns) / static_cast<double>(done) : 0.0; }
};

spread over(const shared* s, int first, int count)
{
    spread r{s->of[first].done, s->of[first].done, 0, 0, 0, 0};
    for (int i = first; i < first + count; ++i) {
        r.fewest = std::min(r.fewest, s->of[i].done);
        r.most = std::max(r.most, s->of[i].done);
        r.refused += s->of[i].refused;
        r.done += s->of[i].done;
        r.longest_ns = std::max(r.longest_ns, s->of[i].longest_ns);
        r.cpu_ns += s->of[i].cpu_ns;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [SECONDS] [abcde]\n", argv[0]);
        return 2;
    }
    if (::geteuid() != 0) {
        std::fprintf(stderr, "%s: run as root: its processes are made the team's users\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const std::string runs = argc > 3 ? argv[3] : "abcde";
    const auto runs_ = [&](char run) { return runs.find(run) != std::string::npos; };
    const users u = pick_users();
    // The team's folder, set-group-ID, and the member's file in it.
    const fs::path dir = fs::path(argv[1]) / "lock_bench";
    fs::remove_all(dir);
    fs::create_directory(dir);
    if (::chown(dir.c_str(), 0, u.team) != 0 || ::chmod(dir.c_str(), 02775) != 0) return 1;
    const fs::path file = dir / "lock_bench.ini", link = dir / "lock_bench.link";
    const std::string one(4096, '1'), two(4000, '2');
    runtime::write_file_bytes(file, one);
    const std::string acl = test_support::acl_writing_only(u.writer);
    if (::chown(file.c_str(), u.members[0], u.team) != 0 || ::chmod(file.c_str(), 0660) != 0 ||
        ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        std::perror("the file's owner, mode or ACL");
        return 1;
    }
    fs::create_hard_link(file, link);

    void* memory = ::mmap(nullptr, sizeof(shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    auto* s = new (memory) shared;
    const auto run_for = [&](std::vector<pid_t> pids) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        s->stop = 1;
        wait_all(pids);
    };
    const auto member = [&](int i) { return u.members[static_cast<std::size_t>(i) % u.members.size()]; };
    const auto add = [](std::vector<pid_t>& to, const std::vector<pid_t>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };

    std::printf("%s, %d s\n", dir.c_str(), seconds);
    // a) 8 readers and 4 savers: 3 members and the write-only user.
    reset(s);
    if (runs_('a')) {
        auto pids = start(s, 8, 0, member, u.team, [&](int i) { reader(s, file, i); });
        add(pids, start(s, 3, 8, member, u.team, [&](int i) { saver(s, file, i, one, two); }));
        add(pids, start(s, 1, 11, [&](int) { return u.writer; }, u.team, [&](int i) { saver(s, file, i, one, two); }));
        run_for(pids);
        const spread reads = over(s, 0, 8), saves = over(s, 8, 3), writer = over(s, 11, 1);
        std::printf("a) 8 readers + 4 savers: reads/reader %ld-%ld, longest read %.1f ms, CPU/read %.3f ms; "
                    "saves/member %ld-%ld, write-only saver's %ld, longest save %.1f ms, CPU/save %.3f ms "
                    "(write-only %.3f ms); refused %ld (write-only %ld)\n",
                    reads.fewest, reads.most, ms(reads.longest_ns), reads.cpu_ms(), saves.fewest, saves.most,
                    writer.done, ms(std::max(saves.longest_ns, writer.longest_ns)),
                    ms(saves.cpu_ns + writer.cpu_ns) / static_cast<double>(std::max(1L, saves.done + writer.done)),
                    writer.cpu_ms(), reads.refused + saves.refused + writer.refused, writer.refused);
        std::fflush(stdout);
    }

    // b) 6 savers: 5 members and the write-only user.
    reset(s);
    if (runs_('b')) {
        auto pids = start(s, 5, 0, member, u.team, [&](int i) { saver(s, file, i, one, two); });
        add(pids, start(s, 1, 5, [&](int) { return u.writer; }, u.team, [&](int i) { saver(s, file, i, one, two); }));
        run_for(pids);
        const spread b = over(s, 0, 5), writer = over(s, 5, 1);
        std::printf("b) 6 savers: saves/member %ld-%ld, write-only saver's %ld, longest save %.1f ms, "
                    "CPU/save %.3f ms, refused %ld (write-only %ld)\n",
                    b.fewest, b.most, writer.done, ms(std::max(b.longest_ns, writer.longest_ns)),
                    ms(b.cpu_ns + writer.cpu_ns) / static_cast<double>(std::max(1L, b.done + writer.done)),
                    b.refused + writer.refused, writer.refused);
        std::fflush(stdout);
    }

    // e) One member saving alone: what a save costs without any wait.
    reset(s);
    if (runs_('e')) {
        run_for(start(s, 1, 0, member, u.team, [&](int i) { saver(s, file, i, one, two); }));
        const spread e = over(s, 0, 1);
        std::printf("e) 1 saver alone: saves %ld, longest save %.1f ms, CPU/save %.3f ms\n", e.done, ms(e.longest_ns),
                    e.cpu_ms());
        std::fflush(stdout);
    }

    // c) 100,000 reads beside a member saving one save after another.
    reset(s);
    if (runs_('c')) {
        const auto saving = start(s, 1, 1, member, u.team, [&](int i) { saver(s, file, i, one, two); });
        const auto reading = start(s, 1, 0, member, u.team, [&](int) {
            // Bounded in time too: where reads starve, each may wait the whole bound.
            const auto until = clock_type::now() + std::chrono::seconds(3 * seconds);
            for (int n = 0; n < 100000 && clock_type::now() < until; ++n)
                timed(s->of[0], [&] { runtime::read_file_bytes(file); });
        });
        wait_all(reading);
        s->stop = 1;
        wait_all(saving);
        std::printf("c) %ld reads beside a member saving: refused %ld, longest read %.1f ms, saves %ld\n",
                    s->of[0].done + s->of[0].refused, s->of[0].refused, ms(s->of[0].longest_ns), s->of[1].done);
        std::fflush(stdout);
    }

    // d) A member's read waiting for another member's save that holds the file: from the save
    //    letting go to the read having the file.
    reset(s);
    if (runs_('d')) {
        const auto waiter = start(s, 1, 1, member, u.team, [&](int) {
            for (int r = 0; r < rounds; ++r) {
                while (s->holding.load() != r + 1) std::this_thread::yield();
                runtime::read_file_bytes(file);
                s->got_ns[r] = now_ns();
                s->round = r + 1;
            }
        });
        const auto holder = start(s, 1, 0, member, u.team, [&](int) {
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
        });
        wait_all(holder);
        wait_all(waiter);
        std::vector<long long> late;
        for (int r = 0; r < rounds; ++r) late.push_back(std::max(0LL, s->got_ns[r] - s->released_ns[r]));
        std::sort(late.begin(), late.end());
        std::printf("d) a waiting read has the file after the save lets go: median %.3f ms, p90 %.3f ms\n",
                    ms(late[late.size() / 2]), ms(late[late.size() * 9 / 10]));
    }

    fs::remove_all(dir);
    ::munmap(memory, sizeof(shared));
    return 0;
}
