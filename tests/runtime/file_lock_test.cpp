// The file's lock: a wait bounded without any signal, timer or thread of the host's, saves
// that wait kept ahead of reads that come after them, reads that wait kept ahead of saves that
// come after them, a user who may only write the file queued as every saver, and a waiter that
// goes on once the holder lets go, with a fixed few inotify instances whatever the threads.
#include "runtime/file_lock.h"
#include "runtime/files.h"
#include "tests/support/other_process.h"
#include "tests/support/posix_acl.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace runtime;
using test_support::become;
using test_support::other_program_lock;
using test_support::scratch_dir;
using std::chrono::steady_clock;

namespace {

std::atomic<int> g_signals{0};
extern "C" void count_signal(int) { g_signals.fetch_add(1); }

// What processes of a test share: flags that stop and start them, and counts.
struct shared_state {
    std::atomic<int> stop{0};
    std::atomic<int> holding{0};
    std::atomic<long> saves[4]{};
    std::atomic<long> refused{0};
    std::atomic<int> wrong{0};
};

shared_state* make_shared_state()
{
    void* p = ::mmap(nullptr, sizeof(shared_state), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) shared_state;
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

// Ids no account of this machine has, from From on.
uid_t free_id(uid_t from, bool group)
{
    for (uid_t id = from;; ++id)
        if (group ? ::getgrgid(id) == nullptr : ::getpwuid(id) == nullptr) return id;
}

// A team of members and one user the file's ACL lets only write it (user:W:-w-).
struct team {
    gid_t group = free_id(61100, true);
    uid_t owner = free_id(61100, false);
    uid_t member = free_id(owner + 1, false);
    uid_t other = free_id(member + 1, false);
    uid_t writer = free_id(other + 1, false);
};

// Body in a process of its own as User, in its own group and Team's.
pid_t as_user(uid_t user, gid_t team, const std::function<void()>& body)
{
    return in_process([&] {
        if (!become(user, user, team)) ::_exit(100);
        body();
    });
}

// The team's file Bytes in Dir (which its users may enter): the owner's, 0660 to the team, with
// the ACL that lets the write-only user only write it where With_writer; saved into itself, as
// below.
std::filesystem::path team_file(const scratch_dir& dir, const team& t, const std::string& bytes, bool with_writer)
{
    ::chmod(dir.path.c_str(), 0755);
    const auto file = dir.path / "lista.ini";
    std::ofstream(file) << bytes;
    const std::string acl = test_support::acl_writing_only(t.writer);
    if (::chown(file.c_str(), t.owner, t.group) != 0 || ::chmod(file.c_str(), 0660) != 0 ||
        (with_writer && ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0))
        return {};
    std::filesystem::create_hard_link(file, dir.path / "lista.link");
    return file;
}

// Whether another holds a lock past the end of File's bytes (Size of them): one that waits, or
// queues, for the file. Exclusive_only: only an exclusive one, as a save's.
bool lock_past_the_end(const std::filesystem::path& file, off_t size, bool exclusive_only)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock past{};
    past.l_type = exclusive_only ? F_RDLCK : F_WRLCK;
    past.l_whence = SEEK_SET;
    past.l_start = size;
    past.l_len = 0;
    const bool held = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &past) == 0 && past.l_type != F_UNLCK;
    if (fd >= 0) ::close(fd);
    return held;
}

// The inotify instances this process has open.
int inotify_instances()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec).string() == "anon_inode:inotify") ++n;
    }
    return n;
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
    // The bound itself, and then nothing like waiting for good: how close to it is the bench's.
    EXPECT_GE(waited, std::chrono::milliseconds(4990));
    EXPECT_LT(waited, std::chrono::seconds(60));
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
    // A save kept out past the wait's bound is refused as the file in use.
    for (int save = 0; save < 20; ++save)
        EXPECT_NO_THROW(replace_file(file, std::string(1 << 20, save % 2 ? 'a' : 'b')));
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
        // A count of reads, not a time: a read kept out past the wait's bound is refused, and
        // how long reads wait is the bench's (tests/bench/lock_bench.cpp).
        int reads = 0, refused = 0;
        const auto until = steady_clock::now() + std::chrono::seconds(120);
        while (steady_clock::now() < until && reads + refused < 300) {
            try {
                const std::string got = read_file_bytes(file);
                EXPECT_TRUE(got == one || got == two);
                ++reads;
            } catch (const file_in_use&) {
                ++refused;
            }
        }
        s->stop = 1;
        for (const pid_t m : members) EXPECT_EQ(ended(m), 0);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(reads, 300);
        ::munmap(s, sizeof *s);
    }
}

// A read that waits for a save goes on once the save lets go of the file, and has what that save
// made, before the next save; how soon is the bench's (tests/bench/lock_bench.cpp, d).
TEST(FileLock, AWaitingReadHasWhatTheSaveItWaitedForMade)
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
            while (s->stop.load() != r) std::this_thread::yield();
        }
    });
    for (int r = 1; r <= rounds; ++r) {
        while (s->holding.load() != r) std::this_thread::yield();
        EXPECT_EQ(read_file_bytes(file), r % 2 ? one : two) << "round " << r;
        s->stop = r;
    }
    EXPECT_EQ(ended(holder), 0);
    ::munmap(s, sizeof *s);
}

// A member's read that has to wait (another program holds the file's bytes) is let in before a
// save that comes after it, though the save is the one that has the file next: the read has the
// earlier bytes, and the save goes on after it.
TEST(FileLock, AReadThatWaitsGoesBeforeASaveThatComesAfterIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const team t;
    scratch_dir dir;
    const std::string earlier(4096, 'e'), saved(3000, 's');
    const auto file = team_file(dir, t, earlier, false);
    ASSERT_FALSE(file.empty());
    shared_state* s = make_shared_state();
    ASSERT_NE(s, nullptr);
    // Another program locks the bytes it has, and lets go when it ends.
    const pid_t program = in_process([&] {
        const int fd = ::open(file.c_str(), O_RDWR);
        struct flock bytes{};
        bytes.l_type = F_WRLCK;
        bytes.l_whence = SEEK_SET;
        bytes.l_len = static_cast<off_t>(earlier.size());
        if (fd < 0 || ::fcntl(fd, F_SETLK, &bytes) != 0) ::_exit(2);
        s->holding = 1;
        while (s->stop.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (s->holding.load() == 0) std::this_thread::yield();
    const pid_t reader = as_user(t.member, t.group, [&] {
        if (read_file_bytes(file) != earlier) s->wrong = 1;
    });
    // The read waits, holding its place past the file's end; then a save comes.
    while (!lock_past_the_end(file, static_cast<off_t>(earlier.size()), false)) std::this_thread::yield();
    const pid_t saver = as_user(t.other, t.group, [&] { replace_file(file, saved); });
    while (!lock_past_the_end(file, static_cast<off_t>(earlier.size()), true)) std::this_thread::yield();
    // Time for the save to take what it can before the program lets go; the order does not hang on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s->stop = 1;
    EXPECT_EQ(ended(program), 0);
    EXPECT_EQ(ended(reader), 0);
    EXPECT_EQ(ended(saver), 0);
    EXPECT_EQ(s->wrong.load(), 0) << "the read had the later save's bytes";
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == saved) << "the save did not go on";
    ::munmap(s, sizeof *s);
}

// A user the file's ACL lets only write it (so its saves open it for writing alone) saves beside
// members saving one save after another and a member reading: it queues as they do, each of its
// saves goes through, none refused, and it has its turns among theirs.
TEST(FileLock, ASaverThatMayOnlyWriteTheFileQueuesAsAnyOther)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const team t;
    scratch_dir dir;
    const std::string one(4096, '1'), two(4000, '2');
    const auto file = team_file(dir, t, one, true);
    ASSERT_FALSE(file.empty());
    ASSERT_NE(::access(file.c_str(), F_OK), -1);
    shared_state* s = make_shared_state();
    ASSERT_NE(s, nullptr);
    const auto saving = [&](int who) {
        return [&, who] {
            for (long n = 0; s->stop.load() == 0; ++n) {
                try {
                    replace_file(file, n % 2 ? one : two);
                    s->saves[who].fetch_add(1);
                } catch (const file_in_use&) {
                    s->refused.fetch_add(1);
                }
            }
        };
    };
    std::vector<pid_t> others{as_user(t.owner, t.group, saving(0)), as_user(t.member, t.group, saving(1)),
                              as_user(t.other, t.group, [&] {
                                  while (s->stop.load() == 0) {
                                      try {
                                          const std::string got = read_file_bytes(file);
                                          if (got != one && got != two) s->wrong = 1;
                                      } catch (const file_in_use&) {
                                          s->refused.fetch_add(1);
                                      }
                                  }
                              })};
    while (s->saves[0].load() + s->saves[1].load() < 10) std::this_thread::yield();
    constexpr long turns = 20;
    const pid_t writer = as_user(t.writer, t.group, [&] {
        // It may not read the file: what it opens is open for writing alone.
        if (::open(file.c_str(), O_RDONLY) >= 0) ::_exit(3);
        for (long n = 0; n < turns; ++n) {
            try {
                replace_file(file, n % 2 ? one : two);
                s->saves[2].fetch_add(1);
            } catch (const file_in_use&) {
                s->refused.fetch_add(1);
            }
        }
    });
    const long before = s->saves[0].load() + s->saves[1].load();
    EXPECT_EQ(ended(writer), 0);
    const long beside = s->saves[0].load() + s->saves[1].load() - before;
    s->stop = 1;
    for (const pid_t p : others) EXPECT_EQ(ended(p), 0);
    EXPECT_EQ(s->saves[2].load(), turns);
    EXPECT_EQ(s->refused.load(), 0);
    EXPECT_EQ(s->wrong.load(), 0);
    // Its turns among the two members': a few of theirs for each of its own, not hundreds.
    EXPECT_LE(beside, 2 * turns * 4) << beside << " members' saves beside its " << turns;
    ::munmap(s, sizeof *s);
}

// A hundred threads, each waiting for the file once at the same time: the process has a fixed
// few inotify instances for their waits (the user's limit is usually 128 instances for all of
// its programs), and every read goes through.
TEST(FileLock, WaitsOfManyThreadsShareAFixedFewInotifyInstances)
{
    scratch_dir dir;
    const std::string one(4096, '1'), two(4000, '2');
    const auto file = saved_in_place(dir, one);
    shared_state* s = make_shared_state();
    ASSERT_NE(s, nullptr);
    const int before = inotify_instances();
    const pid_t holder = in_process([&] {
        update_file(file, [&](const std::string*) {
            s->holding = 1;
            while (s->stop.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return two;
        });
    });
    while (s->holding.load() == 0) std::this_thread::yield();
    constexpr int threads = 100;
    std::atomic<int> asking{0}, waited{0}, read{0}, done{0};
    std::atomic<bool> leave{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < threads; ++i)
        readers.emplace_back([&] {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            bool had_to_wait = false;
            asking.fetch_add(1);
            try {
                if (fd >= 0 && file_layer::lock_file(fd, file_layer::lock_kind::shared, file, &had_to_wait)) {
                    char got[8] = {};
                    if (::pread(fd, got, sizeof got, 0) > 0 && got[0] == '2') read.fetch_add(1);
                }
            } catch (const file_in_use&) {
            }
            if (fd >= 0) ::close(fd);
            waited.fetch_add(had_to_wait ? 1 : 0);
            done.fetch_add(1);
            // Alive until counted: a thread's own instance would still be open.
            while (!leave.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    while (asking.load() < threads) std::this_thread::yield();
    // Each at its first wait, while the save holds the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int waiting = inotify_instances() - before;
    s->stop = 1;
    EXPECT_EQ(ended(holder), 0);
    while (done.load() < threads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int after = inotify_instances() - before;
    leave = true;
    for (auto& r : readers) r.join();
    EXPECT_GT(waited.load(), threads / 2) << "too few threads had to wait for the test to tell";
    EXPECT_EQ(read.load(), threads);
    EXPECT_LE(waiting, 4);
    EXPECT_LE(after, 4);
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
