#include "platform/foundation/Task.hpp"

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <glib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace detail {

// The shared record of one task. It owns the coroutine frame and the lambda the frame runs in.
// Whoever will resume the task (a timer, a posted wake-up, a detached job) holds a strong
// reference, so a task lives until it ends whether or not anybody keeps its handle.
struct TaskState : std::enable_shared_from_this<TaskState> {
    ~TaskState() {
        // A task that never ended (its clock was replaced under it) is dropped here.
        if (frame) {
            frame.destroy();
        }
    }

    std::coroutine_handle<> frame; // null once the body has ended
    std::shared_ptr<void> closure; // the lambda the body runs in; released after the frame
    bool started = false;
    bool cancelled = false;
    // The timer of a sleep in progress (0: not sleeping) and the clock it was scheduled on.
    Clock::TimerId sleepTimer = 0;
    std::weak_ptr<Clock> sleepClock;
};

namespace {

// The task whose body is running on this thread (only ever the main thread), or null.
thread_local TaskState* currentTask = nullptr;

// Runs the task's next step. When the body has ended, its frame and lambda are destroyed here,
// on the main thread, while the caller's reference keeps the record itself alive.
void resume(const std::shared_ptr<TaskState>& task) {
    if (!task->frame || task->frame.done()) {
        return;
    }
    TaskState* outer = currentTask;
    currentTask = task.get();
    task->frame.resume();
    currentTask = outer;
    if (task->frame.done()) {
        std::exchange(task->frame, nullptr).destroy();
        task->closure.reset();
    }
}

} // namespace

bool SleepAwaiter::await_ready() const noexcept { return task_->cancelled; }

void SleepAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    auto task = task_->shared_from_this();
    std::shared_ptr<Clock> clock = Clock::currentShared();
    task->sleepClock = clock;
    task->sleepTimer = clock->schedule(delay_, [task] {
        task->sleepTimer = 0;
        task->sleepClock.reset();
        resume(task);
    });
}

namespace {

std::atomic<std::size_t> workInProgress{0};

// Detached work runs on GLib's shared thread pool, one thread per processor, the most urgent
// waiting job first.
gint compareJobs(gconstpointer a, gconstpointer b, gpointer) {
    const auto* first = static_cast<const DetachedJob*>(a);
    const auto* second = static_cast<const DetachedJob*>(b);
    if (first->priority != second->priority) {
        return first->priority > second->priority ? -1 : 1;
    }
    return first->sequence < second->sequence ? -1 : (first->sequence > second->sequence ? 1 : 0);
}

void runJob(gpointer data, gpointer) {
    auto* job = static_cast<DetachedJob*>(data);
    job->work();
    workInProgress.fetch_sub(1, std::memory_order_release);
    // Only the main thread touches the job's reference to the task, so the task's last
    // reference never goes away on a worker.
    RunLoop::main().post([job] {
        std::shared_ptr<TaskState> task = std::move(job->task);
        delete job;
        resume(task);
    });
}

GThreadPool* workerPool() {
    static GThreadPool* pool = [] {
        const gint threads = std::max(2, static_cast<gint>(g_get_num_processors()));
        GThreadPool* made = g_thread_pool_new(runJob, nullptr, threads, FALSE, nullptr);
        g_thread_pool_set_sort_function(made, compareJobs, nullptr);
        return made;
    }();
    return pool;
}

} // namespace

void submitDetached(TaskState* task, TaskPriority priority, std::unique_ptr<DetachedJob> job) {
    static std::atomic<std::uint64_t> nextSequence{0};
    job->task = task->shared_from_this();
    job->priority = priority;
    job->sequence = nextSequence++;
    workInProgress.fetch_add(1, std::memory_order_relaxed);
    g_thread_pool_push(workerPool(), job.release(), nullptr);
}

} // namespace detail

std::size_t detachedWorkInProgress() {
    return detail::workInProgress.load(std::memory_order_acquire);
}

void configureAllocatorForWorkers() {
#ifdef __GLIBC__
    // The mapping threshold stays glibc's own: a fixed one would map and unmap the frame-sized
    // buffers of every frame. Blocks freed in an arena go back through noteLargeRelease().
    mallopt(M_ARENA_MAX, 4);
#endif
}

void noteLargeRelease(std::size_t bytes) {
    constexpr std::size_t trimEvery = std::size_t(32) << 20;
    static std::atomic<std::size_t> freedSinceTrim{0};
    if (freedSinceTrim.fetch_add(bytes, std::memory_order_relaxed) + bytes < trimEvery)
        return;
    freedSinceTrim.store(0, std::memory_order_relaxed);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

Task Task::promise_type::get_return_object() {
    auto task = std::make_shared<detail::TaskState>();
    task->frame = std::coroutine_handle<promise_type>::from_promise(*this);
    state = task.get();
    return Task(std::move(task));
}

void Task::start(std::shared_ptr<void> closure) {
    requireMainThread();
    if (!state_ || state_->started) {
        return;
    }
    state_->started = true;
    state_->closure = std::move(closure);
    detail::resume(state_);
}

void Task::cancel() const {
    checkMainThread();
    if (!state_ || state_->cancelled) {
        return;
    }
    state_->cancelled = true;
    if (state_->sleepTimer == 0) {
        return;
    }
    // End the sleep: forget its timer and resume the task in a later turn, not inside the
    // caller, which is typically in the middle of replacing this task with a new one.
    if (auto clock = state_->sleepClock.lock()) {
        clock->cancel(state_->sleepTimer);
    }
    state_->sleepTimer = 0;
    state_->sleepClock.reset();
    RunLoop::main().post([task = state_] { detail::resume(task); });
}

bool Task::isCancelled() const { return state_ && state_->cancelled; }

bool Task::isFinished() const { return !state_ || (state_->started && !state_->frame); }

bool isCancelled() { return detail::currentTask && detail::currentTask->cancelled; }

detail::SleepRequest sleep(double delay) { return {delay}; }

} // namespace platform
