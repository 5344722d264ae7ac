#include "tests/support/child_run.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/text.h"

namespace test_support {

namespace {

// The child's failures, on its stderr for the parent to show.
[[noreturn]] void end_child()
{
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.message());
    }
    std::fflush(nullptr);
    std::_Exit(result.Failed() ? 1 : 0);
}

// Runs body in a new run of the program with the environment variable Name set to Value.
void in_a_new_run(const char* name, const std::string& value, const std::function<void()>& body)
{
    const char* before = std::getenv(name);
    const std::string kept = before ? before : "";
    setenv(name, value.c_str(), 1);
    // A new run of the program: the platform is read as the application starts.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    in_a_child(body);
    GTEST_FLAG_SET(death_test_style, style);
    if (before)
        setenv(name, kept.c_str(), 1);
    else
        unsetenv(name);
}

// A program started for the test and ended with it.
class started {
public:
    explicit started(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its chatter (a menu file it misses) is no finding of the test.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, 1, 2);
        if (posix_spawnp(&m_pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&quiet);
    }
    started(const started&) = delete;
    started& operator=(const started&) = delete;
    ~started()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool running()
    {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) != 0)
            m_pid = -1;
        return m_pid > 0;
    }

private:
    pid_t m_pid = -1;
};

}  // namespace

void in_a_child(const std::function<void()>& body)
{
    EXPECT_EXIT(
        {
            body();
            end_child();
        },
        ::testing::ExitedWithCode(0), "");
}

void on_a_screen(int width, int height, const std::function<void()>& body)
{
    namespace fs = std::filesystem;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const fs::path config = fs::temp_directory_path() / ("offscreen_" + size + ".json");
    runtime::write_file_bytes(config, "{\"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, "
                                      "\"width\": " + std::to_string(width) +
                                      ", \"height\": " + std::to_string(height) +
                                      ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n");
    in_a_new_run("QT_QPA_PLATFORM", "offscreen:configfile=" + config.string(), body);
}

void under_a_window_manager(int width, int height, const std::function<void()>& body)
{
    namespace fs = std::filesystem;
    // The new run passes here again on its way to the body: the display is its parent's.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
        in_a_new_run("QT_QPA_PLATFORM", "xcb", body);
        return;
    }
    for (const char* program : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    // Xvfb picks a free display and writes its number to the pipe once it takes clients.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    started x({"Xvfb", "-displayfd", std::to_string(pipe_ends[1]), "-screen", "0", size,
               "-nolisten", "tcp"});
    ::close(pipe_ends[1]);
    std::string number;
    char c = 0;
    pollfd ready{pipe_ends[0], POLLIN, 0};
    while (::poll(&ready, 1, 10000) == 1 && ::read(pipe_ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipe_ends[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;

    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", display.c_str(), 1);
    // openbox runs its start-up command once it manages the display.
    const fs::path managing = fs::temp_directory_path() / ("openbox_" + number);
    fs::remove(managing);
    started wm({"openbox", "--sm-disable", "--startup", "touch " + managing.string()});
    QElapsedTimer clock;
    clock.start();
    while (!fs::exists(managing) && wm.running() && clock.elapsed() < 10000)
        ::usleep(20000);
    const bool managed = fs::exists(managing);
    fs::remove(managing);
    if (managed)
        in_a_new_run("QT_QPA_PLATFORM", "xcb", body);
    if (before)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(managed) << "openbox did not start on " << display;
}

void on_a_worker(const std::function<void()>& body)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

}  // namespace test_support
