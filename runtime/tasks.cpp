/*
 * Runs each started task's body once on a pool thread and lets other threads watch, cancel or wait
 * for it. start() queues a call to run(), a worker takes it, and run() records the outcome and
 * wakes the waiters. Each task's status and flags are guarded by its own mutex, the queue and idle
 * count by the pool's. Cancelling only sets a flag, which the body has to look at, for instance
 * through task_pause.
 */
#include "runtime/tasks.h"

#include <deque>
#include <thread>
#include <vector>

#include "runtime/datetime.h"

namespace runtime {

namespace {

// Set by run() around the body. It is a plain pointer because the queued call holds a task_ptr for
// as long as the body runs.
thread_local task* running_task = nullptr;

// Grows a thread when work arrives and none is idle, so a long-running body never holds back
// the next one; threads stay for the life of the process.
class thread_pool {
public:
    static thread_pool& instance()
    {
        static thread_pool pool;
        return pool;
    }

    void submit(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        // Queued before the test below, so the size includes this work. Example: with one idle
        // thread already woken for earlier work, the queue holds 2 against 1 idle and a new thread
        // starts.
        m_queue.push_back(std::move(work));
        // Idle threads already woken still count as idle until they take their work.
        if (static_cast<int>(m_queue.size()) > m_idle &&
            static_cast<int>(m_threads.size()) < task_pool_max_threads)
            m_threads.emplace_back([this] { worker(); });
        else
            m_wake.notify_one();
    }

    ~thread_pool()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so that a worker between its check and its sleep cannot miss it.
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }

private:
    void worker()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            // The condition is checked before sleeping, so work queued while all threads were busy
            // is picked up without a wake-up.
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            --m_idle;
            // Tests the queue, not m_stop: work still queued when the pool stops is run before the
            // threads leave.
            if (m_queue.empty())
                return;  // stopping
            auto work = std::move(m_queue.front());
            m_queue.pop_front();
            // The body must run unlocked, or no other thread could submit or take work meanwhile.
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stop = false;
};

}  // namespace

task::task(std::function<void()> body) : m_body(std::move(body)) {}

task::~task() = default;

task_ptr task::create(std::function<void()> body)
{
    // The constructor is private, which rules out make_shared. A shared_ptr has to own the task,
    // because start() and current() call shared_from_this().
    return task_ptr(new task(std::move(body)));
}

task_ptr task::current()
{
    return running_task ? running_task->shared_from_this() : nullptr;
}

void task::start()
{
    {
        std::lock_guard lock(m_mutex);
        // Check and change happen under one lock, so of two simultaneous calls just one queues the
        // body.
        if (m_status != task_status::created || m_cancel)
            return;
        m_status = task_status::waiting_to_run;
    }
    // The pool keeps the task alive until its body has run.
    thread_pool::instance().submit([self = shared_from_this()] { self->run(); });
}

void task::run()
{
    {
        std::lock_guard lock(m_mutex);
        // Cancelled while still queued: the body is skipped, but m_ended must be set or wait()
        // would block forever.
        if (m_cancel) {
            m_ended = true;
            m_changed.notify_all();
            return;
        }
        m_status = task_status::running;
    }
    task* outer = running_task;
    running_task = this;
    task_status result = task_status::completed;
    std::string error;
    // Nothing the body throws may leave here, since an exception escaping a pool thread ends the
    // process.
    try {
        m_body();
    } catch (const std::exception& e) {
        result = task_status::exception;
        error = e.what();
    } catch (...) {
        result = task_status::exception;
        error = "unknown exception";
    }
    running_task = outer;
    // The body is not needed any more: let go of what it holds (the window, for one).
    std::function<void()> body = std::move(m_body);
    {
        std::lock_guard lock(m_mutex);
        // An exception outranks a cancel request; a body that returns normally after one counts as
        // cancelled.
        m_status = result == task_status::completed && m_cancel ? task_status::cancelled : result;
        m_error = error;
        m_ended = true;
    }
    m_changed.notify_all();
}

void task::cancel()
{
    std::lock_guard lock(m_mutex);
    // A result already recorded stays as it is; a late cancel does not turn completed into
    // cancelled.
    if (m_ended)
        return;
    m_cancel = true;
    if (m_status == task_status::created)
        m_ended = true;  // never started: it will never run
    m_changed.notify_all();
}

bool task::cancel_requested() const
{
    std::lock_guard lock(m_mutex);
    return m_cancel;
}

task_status task::status() const
{
    std::lock_guard lock(m_mutex);
    // The flag hides the stored status, which may still be running. A cancelled body that throws
    // reads as cancelled until it has ended and as exception afterwards.
    if (m_cancel && !(m_ended && m_status == task_status::exception))
        return task_status::cancelled;
    return m_status;
}

bool task::finished() const
{
    const task_status s = status();
    return s == task_status::completed || s == task_status::cancelled ||
           s == task_status::exception;
}

bool task::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool task::wait_for(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_ended; });
}

// Blocks until the task is run or cancelled, so a task nobody starts keeps the caller here. A body
// must not wait for its own task.
void task::wait() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ended; });
}

std::string task::error_message() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void task_pause(std::chrono::milliseconds duration)
{
    task* t = running_task;
    if (!t) {
        pause(duration);
        return;
    }
    // The raw pointer is enough, as the pause happens inside the body and the task outlives it.
    pause(duration, [t] { return t->cancel_requested(); });
}

}  // namespace runtime
