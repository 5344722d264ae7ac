// A file that several people use at once, on a team share: reads and saves that wait for each
// other, another program that holds the file, saves that died, and a full disk that copies on
// write.
#include "runtime/file_journal.h"
#include "runtime/files.h"
#include "runtime/inifile.h"
#include "tests/support/free_ids.h"
#include "tests/support/listed_users.h"
#include "tests/support/other_process.h"
#include "tests/support/refused_call.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace runtime;
using test_support::become;
using test_support::bytes_on_disk;
using test_support::names_in;
using test_support::other_program_lock;
using test_support::scratch_dir;
using test_support::small_tmpfs;

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Ids no one has on this machine.
const std::vector<uid_t> ids = test_support::free_ids(5);
const gid_t team = ids[4];
// The file's owner, two members of its group, someone outside.
struct person {
    uid_t user;
    gid_t group;
};
const person own{ids[0], team}, mem{ids[1], team}, both{ids[2], team}, outsider{ids[3], ids[3]};
// Listed by the system, as a real share's members are: whether a user could have written a file
// is the system's word on its groups.
[[maybe_unused]] const bool listed = test_support::list_users(
    {{"varnel-own", ids[0], ids[0]}, {"varnel-mem", ids[1], ids[1]}, {"varnel-both", ids[2], ids[2]},
     {"varnel-outsider", ids[3], ids[3]}},
    team, "varnel-team", {"varnel-own", "varnel-mem", "varnel-both"});

void put_on_disk(const fs::path& file, const std::string& bytes, uid_t user, gid_t group, mode_t mode)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(::chown(file.c_str(), user, group), 0);
    ::chmod(file.c_str(), mode);
}

// A child process as Who, started at once; wait() gives Body's result (100: could not become
// Who, -1: killed).
class as {
public:
    as(const person& who, const std::function<int()>& body)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (!become(who.user, who.user, who.group)) ::_exit(100);
            int rc = 3;
            try {
                rc = body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
            ::_exit(rc);
        }
    }
    ~as() { wait(); }
    as(const as&) = delete;
    as& operator=(const as&) = delete;
    pid_t pid() const { return m_pid; }
    int wait()
    {
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
        }
        return m_rc;
    }

private:
    pid_t m_pid = -1;
    int m_rc = -1;
};

int run_as(const person& who, const std::function<int()>& body) { return as(who, body).wait(); }

// The usual team share: a folder of root's and the team's, set-group-ID, writable by the team,
// on a tmpfs of its own where one can be mounted (no disk time hides a race there); the file
// Varnel.ini of own's and the team's, 0664, in it.
struct team_share {
    scratch_dir dir;
    fs::path folder = dir.path / "equipe";
    std::optional<small_tmpfs> mount;
    fs::path file = folder / "Varnel.ini";
    explicit team_share(const std::string& bytes = "[Servidor]\r\nHost=erp.example\r\n")
    {
        ::chmod(dir.path.c_str(), 0755);
        mount.emplace(folder, "size=64m");
        EXPECT_EQ(::chown(folder.c_str(), 0, team), 0);
        ::chmod(folder.c_str(), 02775);
        put_on_disk(file, bytes, own.user, team, 0664);
    }
};

// How a call ended: 0 saved or read, 1 refused as the file in use, 2 refused otherwise.
int outcome(const std::function<void()>& call, const std::string& expected_refusal = {})
{
    try {
        call();
        return 0;
    } catch (const file_in_use& e) {
        return expected_refusal.empty() || e.what() == expected_refusal ? 1 : 2;
    } catch (const std::exception& e) {
        const std::string what = e.what();
        if (!expected_refusal.empty() && what.find(expected_refusal) != std::string::npos) return 1;
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

std::string in_use(const fs::path& file)
{
    return "Cannot open file \"" + file.string() +
           "\". The process cannot access the file because it is being used by another process";
}

// Whether a save of Folder's File from Earlier bytes to Fresh ones is in the middle of its write:
// its hidden file beside the name (a rename's), or the file neither size (a save in place's, its
// journal at the end).
bool mid_save(const fs::path& folder, const fs::path& file, std::uintmax_t earlier, std::uintmax_t fresh)
{
    const auto names = names_in(folder);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.front() == '.'; }) ||
           (!ec && size != earlier && size != fresh);
}

}  // namespace

// While another program holds a lock on the file, what it keeps out waits a few seconds and is
// refused naming the file as in use, never hangs, and writes nothing; what it lets through goes.
// Every way the file is read or saved: the owner's save (a rename), a member's (the file itself),
// the settings' read and save, a file from outside.
TEST(SharedFile, AnotherProgramsLockRefusesWhatItKeepsOutWithinTheBound)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    const std::string earlier = bytes_on_disk(share.file);
    const fs::path f = share.file;
    struct attempt {
        const char* what;
        person who;
        std::function<void()> call;
        std::string refusal;
    };
    const std::vector<attempt> saves{
        {"the owner's save", own, [&] { replace_file(f, "novo"); }, in_use(f)},
        {"a member's save", mem, [&] { replace_file(f, "novo"); }, in_use(f)},
        {"a member's settings save", mem, [&] { TIniFile(f).WriteString("Servidor", "Host", "x"); },
         "Unable to write to " + f.string() + ". " + in_use(f)},
    };
    const std::vector<attempt> reads{
        {"a read", own, [&] { read_file_bytes(f); }, in_use(f)},
        {"a read from outside", mem, [&] { read_regular_file(f); }, in_use(f)},
        {"a settings read", mem, [&] { TIniFile(f).ReadString("Servidor", "Host", ""); }, in_use(f)},
    };
    for (const short type : {F_RDLCK, F_WRLCK}) {
        SCOPED_TRACE(type == F_RDLCK ? "another program reading" : "another program writing");
        const other_program_lock holder(f, type);
        ASSERT_TRUE(holder.held());
        // All at once: each waits the bound on its own.
        std::vector<std::unique_ptr<as>> running;
        std::vector<const attempt*> tried;
        const auto started = steady_clock::now();
        for (const auto* list : {&saves, &reads})
            for (const attempt& a : *list) {
                const bool kept_out = type == F_WRLCK || list == &saves;
                tried.push_back(&a);
                running.push_back(std::make_unique<as>(a.who, [&a, kept_out] {
                    const auto began = steady_clock::now();
                    const int got = outcome(a.call, kept_out ? a.refusal : std::string());
                    const auto waited = steady_clock::now() - began;
                    if (kept_out && got == 1 && (waited < std::chrono::seconds(3) || waited > std::chrono::seconds(8)))
                        return 4;
                    return got;
                }));
            }
        for (std::size_t i = 0; i < running.size(); ++i) {
            const bool kept_out = type == F_WRLCK || i < saves.size();
            EXPECT_EQ(running[i]->wait(), kept_out ? 1 : 0) << tried[i]->what;
        }
        EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(12));
        EXPECT_EQ(bytes_on_disk(f), earlier);
        EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
    }
    // Once it lets go, all goes through.
    EXPECT_EQ(run_as(mem, [&] { return outcome([&] { replace_file(f, "novo"); }); }), 0);
    EXPECT_EQ(run_as(own, [&] { return read_file_bytes(f) == "novo" ? 0 : 1; }), 0);
}

// Reads by the owner while a member saves two versions in turn, writing the file itself: every
// read gets one version whole, never one's length with the other's bytes.
TEST(SharedFile, ReadsDuringSavesInPlaceAreNeverMixed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string one(3000, '1'), two(7000, '2');
    team_share share(one);
    auto* done = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    new (done) std::atomic<int>(0);
    as saver(mem, [&] {
        // A pause between saves lets reads run between them as well as into them.
        const auto until = steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < 200000 && done->load() == 0 && steady_clock::now() < until; ++i) {
            replace_file(share.file, i % 2 ? one : two);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        done->store(1);
        return 0;
    });
    const int mixed = run_as(own, [&] {
        int reads = 0, wrong = 0;
        // Whatever ends the reads ends the saves too: a refused read fails the test, never hangs it.
        try {
            for (; reads < 20000 && done->load() == 0; ++reads) {
                const std::string got = read_file_bytes(share.file);
                if (got != one && got != two) ++wrong;
            }
        } catch (...) {
            done->store(1);
            throw;
        }
        done->store(1);
        std::printf("%d reads during the saves, %d mixed\n", reads, wrong);
        std::fflush(stdout);
        return std::min(wrong, 99);
    });
    EXPECT_EQ(saver.wait(), 0);
    EXPECT_EQ(mixed, 0);
    ::munmap(done, sizeof(std::atomic<int>));
}

// Two members and the owner change one settings file at once, each its own keys and one key they
// share: the file is whole, every key holds the last value its writer wrote, the shared one the
// last value of one of them, and nothing else is lost.
TEST(SharedFile, SettingsSavedByMembersAtOnceLoseNoKey)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share("[Servidor]\r\nHost=erp.example\r\nSenha=segredo\r\n");
    const auto writer = [&](const char* name, int keys) {
        return [&share, name, keys] {
            TIniFile ini(share.file);
            for (int i = 0; i < keys; ++i) {
                ini.WriteString(name, "k" + std::to_string(i), std::to_string(i));
                ini.WriteString("Servidor", "Ultimo", std::string(name) + std::to_string(i));
            }
            return 0;
        };
    };
    {
        as a(mem, writer("mem", 150)), b(both, writer("both", 150)), c(own, writer("own", 50));
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
        EXPECT_EQ(c.wait(), 0);
    }
    const TIniFile ini(share.file);
    EXPECT_EQ(ini.ReadString("Servidor", "Host", ""), "erp.example");
    EXPECT_EQ(ini.ReadString("Servidor", "Senha", ""), "segredo");
    const std::string last = ini.ReadString("Servidor", "Ultimo", "");
    EXPECT_TRUE(last == "mem149" || last == "both149" || last == "own49") << last;
    for (const auto& [name, keys] : std::map<std::string, int>{{"mem", 150}, {"both", 150}, {"own", 50}})
        for (int i = 0; i < keys; ++i) EXPECT_EQ(ini.ReadString(name, "k" + std::to_string(i), "?"), std::to_string(i));
    // Nothing but sections and keys, each key once in its section.
    const std::string text = bytes_on_disk(share.file);
    std::map<std::string, int> lines;
    std::string section;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line cut at the end";
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        ASSERT_FALSE(line.empty());
        if (line.front() == '[' && line.back() == ']') {
            EXPECT_EQ(++lines[line], 1) << line;
            section = line;
            continue;
        }
        EXPECT_NE(line.find('='), std::string::npos) << line;
        EXPECT_EQ(++lines[section + line.substr(0, line.find('='))], 1) << line;
    }
    EXPECT_EQ(lines.size(), 4u + 150 + 150 + 50 + 3);
    EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
}

// A member's save of the file itself and the owner's save (a rename) that come together: the one
// that comes second waits for the first to end, and is what the file holds, whichever comes first.
// The first is stopped in the middle of its write while the second starts.
TEST(SharedFile, OverlappingSavesLeaveTheLastToSaySaved)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    const std::string big(8 * 1024 * 1024, 'p'), members = "do membro", owners = "do dono";
    for (const bool member_first : {true, false}) {
        SCOPED_TRACE(member_first ? "the member's save first" : "the owner's save first");
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            put_on_disk(share.file, "anterior", own.user, team, 0664);
            as first(member_first ? mem : own, [&] {
                const sched_param idle{};
                ::sched_setscheduler(0, SCHED_IDLE, &idle);
                replace_file(share.file, big);
                return 0;
            });
            // Stopped once its hidden file beside the name, or its tail, is being written.
            for (const auto until = steady_clock::now() + std::chrono::seconds(5); steady_clock::now() < until;) {
                if (mid_save(share.folder, share.file, 8, big.size())) {
                    caught = ::kill(first.pid(), SIGSTOP) == 0;
                    break;
                }
                if (::waitpid(first.pid(), nullptr, WNOHANG) != 0) break;
            }
            if (!caught) continue;
            // Still in the middle of its save: its file is not whole yet.
            if (bytes_on_disk(share.file) == big || !mid_save(share.folder, share.file, 8, big.size())) {
                caught = false;
                ::kill(first.pid(), SIGCONT);
                continue;
            }
            const std::string& bytes = member_first ? owners : members;
            as second(member_first ? own : mem, [&] {
                replace_file(share.file, bytes);
                return 0;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(::waitpid(second.pid(), nullptr, WNOHANG), 0) << "the second save did not wait";
            ::kill(first.pid(), SIGCONT);
            EXPECT_EQ(first.wait(), 0);
            EXPECT_EQ(second.wait(), 0);
            EXPECT_EQ(bytes_on_disk(share.file), bytes);
            EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
        }
        EXPECT_TRUE(caught) << "no save was caught in the middle of its write";
    }
}

namespace {

// Whether File ends in a save in place that did not end.
bool unfinished(const fs::path& file) { return runtime::file_layer::journal::unfinished(bytes_on_disk(file)); }

// Settings of some size, so that a save can be caught in the middle of its write.
std::string big_settings(const std::string& host = "erp.example")
{
    std::string text = "[Servidor]\r\nHost=" + host + "\r\nSenha=segredo\r\n[Lista]\r\n";
    for (int i = 0; i < 80000; ++i) text += "item" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    return text;
}

// Runs Save as Who and kills it once it has begun to write into File (whose bytes Reset puts
// back before each try): true once a try left the file cut (neither Earlier nor Saved) in the
// middle of a save in place.
bool cut_by_a_killed_save(const person& who, const fs::path& file, const std::function<void()>& reset,
                          const std::string& earlier, const std::string& saved, const std::function<void()>& save)
{
    std::mt19937 random(2026);
    for (int attempt = 0; attempt < 40; ++attempt) {
        reset();
        as saver(who, [&] {
            const sched_param idle{};
            ::sched_setscheduler(0, SCHED_IDLE, &idle);
            save();
            return 0;
        });
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        char head[64] = {};
        for (const auto until = steady_clock::now() + std::chrono::seconds(10);
             steady_clock::now() < until && ::waitpid(saver.pid(), nullptr, WNOHANG) == 0 &&
             ::pread(fd, head, sizeof head, 0) == sizeof head &&
             std::string_view(head, sizeof head) == std::string_view(earlier).substr(0, sizeof head);)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
        ::kill(saver.pid(), SIGKILL);
        saver.wait();
        const std::string now = bytes_on_disk(file);
        if (now != earlier && now != saved && runtime::file_layer::journal::unfinished(now)) return true;
        // Killed before the file changed or once it was whole: what the save left is settled by
        // a read, as any would, before the earlier bytes go back.
        read_file_bytes(file);
    }
    return false;
}

// The usual settings save of Host, as Who, killed in the middle of Share's file (Earlier put
// back before each try; Saved what the whole save gives): true once the file was left cut.
bool settings_save_cut(const team_share& share, const person& who, const std::string& earlier,
                       const std::string& saved)
{
    return cut_by_a_killed_save(
        who, share.file, [&] { put_on_disk(share.file, earlier, own.user, team, 0664); }, earlier, saved,
        [&] { TIniFile(share.file).WriteString("Servidor", "Host", "outro.example"); });
}

}  // namespace


// A hard-linked file cut by a save killed in the middle: whichever name is read, by whoever may
// read it, it is the earlier settings or the new ones whole; a member's save through the other
// name keeps every key of that.
TEST(SharedFile, AHardLinkedFileIsCutThroughEveryName)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const fs::path other = share.folder / "f2.ini";
    ASSERT_EQ(::link(share.file.c_str(), other.c_str()), 0);
    // Two links: the owner's save writes the file itself.
    ASSERT_TRUE(settings_save_cut(share, own, earlier, saved));
    const int read = run_as(outsider, [&] {
        const std::string got = read_file_bytes(other);
        return got == earlier ? 0 : got == saved ? 1 : 2;
    });
    EXPECT_TRUE(read == 0 || read == 1) << read;
    EXPECT_EQ(run_as(mem,
                     [&] {
                         TIniFile ini(other);
                         ini.WriteString("S", "K3", "by-mem");
                         return 0;
                     }),
              0);
    EXPECT_EQ(run_as(own,
                     [&] {
                         const TIniFile ini(share.file);
                         return ini.ReadString("S", "K3", "") == "by-mem" &&
                                        ini.ReadString("Servidor", "Host", "") ==
                                            (read == 1 ? "outro.example" : "erp.example") &&
                                        ini.ReadString("Lista", "item79999", "") == std::string(20, 'v')
                                    ? 0
                                    : 1;
                     }),
              0);
    struct stat a{}, b{};
    ASSERT_EQ(::stat(share.file.c_str(), &a), 0);
    ASSERT_EQ(::stat(other.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(names_in(share.folder), (std::vector<std::string>{"Varnel.ini", "f2.ini"}));
}

// A save stopped in the middle of its write while another program, which takes no lock, gives the
// name to a file of its own: let go, the save is refused, and the other program's file is there
// untouched. Both paths: the owner's (a rename) and a member's (the file itself).
TEST(SharedFile, ASaveOvertakenByAnotherProgramIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string big(8 * 1024 * 1024, 'p');
    for (const person& who : {own, mem}) {
        SCOPED_TRACE(who.user == own.user ? "the owner's save" : "a member's save");
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            team_share share("anterior");
            const fs::path theirs = share.folder / "documento.tmp";
            auto* refused = static_cast<std::atomic<int>*>(
                ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
            new (refused) std::atomic<int>(0);
            as saver(who, [&] {
                const sched_param idle{};
                ::sched_setscheduler(0, SCHED_IDLE, &idle);
                try {
                    replace_file(share.file, big);
                } catch (const std::exception& e) {
                    refused->store(std::string(e.what()).find("Another program replaced the file while it was "
                                                              "being saved") != std::string::npos ? 1 : 2);
                }
                return 0;
            });
            for (const auto until = steady_clock::now() + std::chrono::seconds(5); steady_clock::now() < until;) {
                if (mid_save(share.folder, share.file, 8, big.size())) {
                    caught = ::kill(saver.pid(), SIGSTOP) == 0;
                    break;
                }
                if (::waitpid(saver.pid(), nullptr, WNOHANG) != 0) break;
            }
            if (!caught || bytes_on_disk(share.file) == big) {
                caught = false;
                ::kill(saver.pid(), SIGCONT);
                continue;
            }
            put_on_disk(theirs, "do outro programa", own.user, team, 0664);
            ASSERT_EQ(::rename(theirs.c_str(), share.file.c_str()), 0);
            ::kill(saver.pid(), SIGCONT);
            EXPECT_EQ(saver.wait(), 0);
            EXPECT_EQ(refused->load(), 1);
            EXPECT_EQ(bytes_on_disk(share.file), "do outro programa");
            EXPECT_FALSE(unfinished(share.file));
            ::munmap(refused, sizeof(std::atomic<int>));
        }
        EXPECT_TRUE(caught) << "no save was caught in the middle of its write";
    }
}

// Two members saving the settings key after key at once, again and again: each waits its turn,
// none is ever refused, no key lost.
TEST(SharedFile, MembersSavingAtOnceAreNeverRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        team_share share;
        const auto writer = [&](const char* name) {
            return [&share, name] {
                TIniFile ini(share.file);
                int refused = 0;
                for (int i = 0; i < 300; ++i) {
                    try {
                        ini.WriteString(name, "k" + std::to_string(i), std::to_string(i));
                    } catch (const std::exception&) {
                        ++refused;
                    }
                }
                return std::min(refused, 99);
            };
        };
        as a(mem, writer("mem")), b(both, writer("both"));
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
        const TIniFile ini(share.file);
        for (const char* name : {"mem", "both"})
            for (int i = 0; i < 300; ++i) EXPECT_EQ(ini.ReadString(name, "k" + std::to_string(i), "?"), std::to_string(i));
    }
}

namespace {

// A btrfs of Size MiB on a loop device mounted on Folder, where root can make and mount one.
class btrfs_disk {
public:
    btrfs_disk(const fs::path& image, const fs::path& folder, int mib) : m_folder(folder)
    {
        fs::create_directories(folder);
        if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0) {
            m_error = "mkfs.btrfs is not installed";
            return;
        }
        const std::string make = "truncate -s " + std::to_string(mib) + "M '" + image.string() +
                                 "' && mkfs.btrfs -q -f '" + image.string() + "' >/dev/null 2>&1 && mount -o loop '" +
                                 image.string() + "' '" + folder.string() + "' 2>/dev/null";
        m_mounted = std::system(make.c_str()) == 0;
        if (!m_mounted) m_error = "a btrfs image cannot be mounted here";
    }
    ~btrfs_disk()
    {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    fs::path m_folder;
    bool m_mounted = false;
    std::string m_error;
};

// Fills the disk of Folder with Filler until about Free bytes are left (as the disk counts them).
void leave_free(const fs::path& folder, const fs::path& filler, std::uintmax_t free)
{
    fs::remove(filler);
    ::sync();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(1 << 20, 'f');
    for (int pass = 0; pass < 4; ++pass) {
        std::error_code ec;
        const fs::space_info space = fs::space(folder, ec);
        if (ec || space.available <= free + 64 * 1024) break;
        for (std::uintmax_t left = space.available - free; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
            const ssize_t put = ::write(fd, block.data(), n);
            if (put <= 0) break;
            left -= static_cast<std::uintmax_t>(put);
        }
        ::fsync(fd);
        ::sync();
    }
    ::close(fd);
}

}  // namespace

// On a disk that copies on write (btrfs, where overwriting a byte takes new room), a member's save
// of the file itself at any fill of the disk is refused with the earlier file exactly as it was,
// or stands: read as the new bytes by everyone, even where the disk had no room left to rewrite
// the front (the new bytes then stay whole at the file's end); never a file neither earlier nor
// new, and nothing beside it. New bytes shorter and longer than the earlier ones, by lengths that
// are not whole blocks.
TEST(SharedFile, AFullCopyOnWriteDiskNeverDestroysTheFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount the disk and run the members as other users";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const fs::path folder = dir.path / "btrfs";
    const btrfs_disk disk(dir.path / "disco.img", folder, 256);
    if (!disk.mounted()) GTEST_SKIP() << disk.error();
    const fs::path share = folder / "equipe", filler = folder / "enchimento";
    fs::create_directory(share);
    ASSERT_EQ(::chown(share.c_str(), 0, team), 0);
    ::chmod(share.c_str(), 02775);
    const fs::path file = share / "remessa.rem";
    int saved = 0, refused = 0;
    const struct {
        std::size_t earlier, fresh;
    } sizes[] = {{3u << 20, (3u << 20) - 4097}, {8u << 20, (8u << 20) + 12345}, {8388608, 8388508}};
    for (const auto& size : sizes) {
        const std::string earlier(size.earlier, 'a'), fresh(size.fresh, 'n');
        for (const double free_mib : {1.0, 3.5, 12.0, 16.0}) {
            SCOPED_TRACE(std::to_string(size.earlier) + " to " + std::to_string(size.fresh) + " bytes with " +
                         std::to_string(free_mib) + " MiB free");
            fs::remove(filler);
            put_on_disk(file, earlier, own.user, team, 0664);
            ::sync();
            leave_free(folder, filler, static_cast<std::uintmax_t>(free_mib * (1 << 20)));
            const int got = run_as(mem, [&] {
                try {
                    replace_file(file, fresh);
                    return 0;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    return 1;
                }
            });
            const std::string now = bytes_on_disk(file);
            const std::string read = run_as(outsider, [&] {
                const std::string got = read_file_bytes(file);
                return got == fresh ? 0 : got == earlier ? 1 : 2;
            }) == 0 ? fresh : now;
            if (got == 0) {
                ++saved;
                EXPECT_TRUE(read == fresh);
                EXPECT_TRUE(now == fresh || unfinished(file));
            } else {
                ++refused;
                EXPECT_TRUE(now == earlier) << "refused and the file changed";
            }
            EXPECT_EQ(names_in(share), std::vector<std::string>{"remessa.rem"});
        }
    }
    std::printf("on btrfs: %d saved, %d refused with the file whole\n", saved, refused);
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
}

// A member's settings save killed at any moment, then at once the owner's read and the member's
// next save: the owner reads the whole settings, earlier or new, never a cut file read as whole
// and never refused; the member's next save keeps every key.
TEST(SharedFile, AKillDuringASettingsSaveNeverLosesAKey)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    std::string whole = "[Servidor]\r\nHost=erp.example\r\nSenha=segredo\r\n[Lista]\r\n";
    for (int i = 0; i < 30000; ++i) whole += "item" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    team_share share(whole);
    const auto save = [&] {
        // Behind the test, whose every wake-up takes the processor at once, on one core too.
        const sched_param idle{};
        ::sched_setscheduler(0, SCHED_IDLE, &idle);
        TIniFile(share.file).WriteString("Servidor", "Host", "outro.example");
        return 0;
    };
    std::string saved = whole;
    saved.replace(saved.find("erp.example"), 11, "outro.example");
    // Kills spread over the time a whole save takes, from its start.
    const auto started = steady_clock::now();
    EXPECT_EQ(run_as(mem, save), 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - started);
    std::mt19937 random(2026);
    int refused = 0, cut = 0;
    for (int kill = 0; kill < 14; ++kill) {
        SCOPED_TRACE(kill);
        put_on_disk(share.file, whole, own.user, team, 0664);
        auto saver = std::make_unique<as>(mem, save);
        if (kill % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (span.count() + 1)));
        } else {
            // Once the write into the file has begun, a moment later.
            const int fd = ::open(share.file.c_str(), O_RDONLY | O_CLOEXEC);
            char head[64] = {};
            for (const auto until = steady_clock::now() + span * 4;
                 steady_clock::now() < until && ::pread(fd, head, sizeof head, 0) == sizeof head &&
                 std::string_view(head, sizeof head) == std::string_view(whole).substr(0, sizeof head);)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        }
        ::kill(saver->pid(), SIGKILL);
        saver->wait();
        const std::string now = bytes_on_disk(share.file);
        if (now != whole && now != saved) ++cut;
        const int read = run_as(own, [&] {
            try {
                const TIniFile ini(share.file);
                const std::string host = ini.ReadString("Servidor", "Host", "");
                const bool keys = ini.ReadString("Servidor", "Senha", "") == "segredo" &&
                                  ini.ReadString("Lista", "item29999", "") == std::string(20, 'v');
                return keys && (host == "erp.example" || host == "outro.example") ? 0 : 1;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 2;
            }
        });
        EXPECT_EQ(read, 0) << "a cut file read as whole, or refused";
        refused += read == 2;
        EXPECT_EQ(run_as(mem,
                         [&] {
                             TIniFile ini(share.file);
                             ini.WriteString("Servidor", "Porta", "5432");
                             return ini.ReadString("Servidor", "Senha", "") == "segredo" &&
                                            ini.ReadString("Lista", "item29999", "") == std::string(20, 'v')
                                        ? 0
                                        : 1;
                         }),
                  0);
        EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
    }
    std::printf("14 kills in a save of %lld us: %d left the file cut, %d reads by the owner refused\n",
                static_cast<long long>(span.count()), cut, refused);
}

// A list exported over a spreadsheet that an office suite has open, saved there or not (the
// suite then holds no lock, only its lock file beside the document): the export is refused naming
// who has it open and the lock file, nothing written, whoever saves; reads go on. Once the suite
// closes it (or a person removes the lock file a crash left), the export goes.
TEST(SharedFile, ADocumentOpenInAnOfficeSuiteIsNotSavedOver)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    const fs::path sheet = share.folder / "lista.csv", lock = share.folder / ".~lock.lista.csv#";
    put_on_disk(sheet, "antes", own.user, team, 0664);
    put_on_disk(lock, ",Maria Souza,estacao7,17.12.2026 15:49,file:///home/maria/.config/libreoffice/4;", own.user,
                team, 0664);
    for (const person& who : {own, mem}) {
        EXPECT_EQ(run_as(who,
                         [&] {
                             try {
                                 replace_file(sheet, "exportado");
                                 return 1;
                             } catch (const file_in_use& e) {
                                 const std::string what = e.what();
                                 return what.find("Maria Souza") != std::string::npos &&
                                                what.find("\"" + lock.string() + "\"") != std::string::npos
                                            ? 0
                                            : 2;
                             }
                         }),
                  0);
        EXPECT_EQ(run_as(who, [&] { return read_file_bytes(sheet) == "antes" ? 0 : 1; }), 0);
    }
    EXPECT_EQ(bytes_on_disk(sheet), "antes");
    fs::remove(lock);
    EXPECT_EQ(run_as(mem, [&] { return outcome([&] { replace_file(sheet, "exportado"); }); }), 0);
    EXPECT_EQ(bytes_on_disk(sheet), "exportado");
}
