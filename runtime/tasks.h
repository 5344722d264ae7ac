#pragma once
// Tasks on a thread pool, as the platform's task library offers them: a body that runs once on a
// pool thread, a status, cancellation that the body watches for, and the task running the
// current code. A cancelled task reads as cancelled at once; its body ends when it next looks.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace runtime {

enum class task_status { created, waiting_to_run, running, completed, waiting_for_children,
                         cancelled, exception };

class task;
using task_ptr = std::shared_ptr<task>;

class task : public std::enable_shared_from_this<task> {
public:
    // A new task in the created state; nothing runs until start().
    static task_ptr create(std::function<void()> body);
    // The task whose body is running on this thread; null outside any task.
    static task_ptr current();

    ~task();
    task(const task&) = delete;
    task& operator=(const task&) = delete;

    // Queues the body on the default pool; a task already started is left alone.
    void start();
    // Asks the body to end. The status reads cancelled from now on, unless the body has already
    // ended; a task never started will not run.
    void cancel();
    bool cancel_requested() const;

    task_status status() const;
    // Completed, cancelled or ended by an exception.
    bool finished() const;
    // The body has returned (or will never run); unlike finished(), false while a cancelled body
    // is still winding down.
    bool ended() const;
    // Waits for ended(); false when the time ran out.
    bool wait_for(std::chrono::milliseconds timeout) const;
    void wait() const;
    // The message of what the body raised (status exception).
    std::string error_message() const;

private:
    explicit task(std::function<void()> body);
    void run();

    std::function<void()> m_body;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    task_status m_status = task_status::created;
    bool m_cancel = false;
    bool m_ended = false;
    std::string m_error;
};

// The fixed pause of the running task, cut short when that task is cancelled. Outside a task it
// is the plain pause.
void task_pause(std::chrono::milliseconds duration);

// Threads the default pool holds at most; more tasks than this wait for a free thread.
inline constexpr int task_pool_max_threads = 64;

}  // namespace runtime
