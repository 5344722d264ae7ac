#include "tests/support/child_run.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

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
    const char* before = std::getenv("QT_QPA_PLATFORM");
    const std::string kept = before ? before : "";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    // A new run of the program: the platform is read as the application starts.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    in_a_child(body);
    GTEST_FLAG_SET(death_test_style, style);
    if (before)
        setenv("QT_QPA_PLATFORM", kept.c_str(), 1);
    else
        unsetenv("QT_QPA_PLATFORM");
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
