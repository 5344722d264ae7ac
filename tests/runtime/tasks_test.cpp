/*
 * Takes tasks from creation to each way they can end: completed, cancelled or stopped by an
 * exception. The bodies share atomics with the test thread by reference, so a started body must be
 * over before the test's locals go out of scope. Where timing matters, the body raises a flag or
 * the test polls the status before the next step.
 */
#include "runtime/tasks.h"

#include "runtime/datetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using runtime::task;
using runtime::task_status;

TEST(Task, RunsOnceOnThePoolAndKnowsItselfAsCurrent)
{
    std::atomic<bool> era_ela{false};
    std::atomic<bool> liberar{false};
    runtime::task_ptr t;
    t = task::create([&] {
        // Read when the body runs, after start(), so t already holds what create() returned.
        era_ela = task::current() == t;
        while (!liberar)
            std::this_thread::sleep_for(1ms);
    });
    EXPECT_EQ(t->status(), task_status::created);
    EXPECT_FALSE(t->finished());
    t->start();
    // The body is held by liberar, so the running status cannot slip by between two polls; a body
    // free to end could leave this loop turning forever.
    while (t->status() != task_status::running)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(t->finished());
    liberar = true;
    t->wait();
    EXPECT_EQ(t->status(), task_status::completed);
    EXPECT_TRUE(t->finished());
    EXPECT_TRUE(era_ela);
    EXPECT_EQ(task::current(), nullptr);
}

TEST(Task, CancelReadsAtOnceAndCutsTheTasksPauseShort)
{
    runtime::set_pause_scale(1.0);
    std::atomic<bool> pausando{false};
    auto t = task::create([&] {
        pausando = true;
        runtime::task_pause(60s);
    });
    t->start();
    while (!pausando)
        std::this_thread::sleep_for(1ms);
    // Timed from here, after the body has signalled, so the thread's start-up does not count
    // against the 30 s.
    const auto antes = std::chrono::steady_clock::now();
    t->cancel();
    EXPECT_EQ(t->status(), task_status::cancelled);
    EXPECT_TRUE(t->finished());
    // Half the pause: proof enough that it was cut, with room for a loaded machine.
    ASSERT_TRUE(t->wait_for(30s));
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 30s);
    EXPECT_EQ(t->status(), task_status::cancelled);
}

TEST(Task, ExceptionEndsTheTaskWithItsMessage)
{
    auto t = task::create([] { throw std::runtime_error("falhou"); });
    t->start();
    t->wait();
    EXPECT_EQ(t->status(), task_status::exception);
    EXPECT_EQ(t->error_message(), "falhou");
    t->cancel();  // too late: it stays ended by the exception
    EXPECT_EQ(t->status(), task_status::exception);
}

TEST(Task, CancelledBeforeStartNeverRuns)
{
    std::atomic<bool> rodou{false};
    auto t = task::create([&] { rodou = true; });
    t->cancel();
    t->start();
    EXPECT_TRUE(t->ended());
    EXPECT_EQ(t->status(), task_status::cancelled);
    // Gives a body queued by mistake time to run; checked at once, the flag could still be false.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(rodou);
}

TEST(Task, LongBodiesDoNotHoldBackOthers)
{
    // More bodies than cores, each waiting for all the others to be running at once.
    constexpr int n = 12;
    std::atomic<int> rodando{0};
    std::vector<runtime::task_ptr> ts;
    for (int i = 0; i < n; ++i) {
        ts.push_back(task::create([&] {
            ++rodando;
            // A body gives up after 5 s, so the waits below end even if the others do not come.
            const auto limite = std::chrono::steady_clock::now() + 5s;
            while (rodando < n && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(1ms);
        }));
        ts.back()->start();
    }
    for (auto& t : ts)
        t->wait();
    EXPECT_EQ(rodando, n);
}
