#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// How urgently detached work wants a worker thread: waiting work of a higher priority is taken
// first; work of one priority is taken in the order it was submitted.
enum class TaskPriority {
    background,
    utility,
    medium, // the priority of work given none
    userInitiated,
};

namespace detail {
struct TaskState;
struct SleepRequest;
template <class Function> struct DetachedRequest;
template <class Function> class DetachedAwaiter;
} // namespace detail

// A unit of asynchronous work bound to the main thread: a C++20 coroutine whose every step runs
// on the main thread, between the events of the run loop. A task is written as a lambda
// returning Task and started with Task::run; its steps read in order, the waits are co_awaits:
//
//     analysis_.cancel();
//     analysis_ = platform::Task::run([weak = weak_from_this()]() -> platform::Task {
//         co_await platform::sleep(0.02);            // ends early when the task is cancelled
//         auto self = weak.lock();
//         if (platform::isCancelled() || !self)
//             co_return;
//         auto work = [text = self->copyOfText()] { return analyse(text); };
//         self.reset();                              // hold the owner only while using it
//         auto snapshot = co_await platform::detached(platform::TaskPriority::userInitiated,
//                                                     std::move(work));
//         self = weak.lock();                        // back on the main thread
//         if (platform::isCancelled() || !self)
//             co_return;
//         self->apply(std::move(snapshot));
//     });
//
// The rules the shape relies on:
// - The lambda is kept alive by the task until the task ends, so its captures may be used after
//   any suspension. It captures its owner by std::weak_ptr and locks it after each co_await;
//   the task never keeps its owner alive unless the body holds a strong reference itself.
// - Task::run starts the body at once, on the calling (main) thread, and returns at the first
//   co_await; a body that never waits has finished when run returns.
// - A task lives until it ends even when nobody keeps its handle: the handle is for cancelling.
//   Cancelling is cooperative: it sets the flag that isCancelled() reads, and ends a sleep in
//   progress early (the task resumes in a later turn of the run loop). The body decides what to
//   do about it.
// - Only platform::sleep and platform::detached can be awaited in a task (others would resume
//   it off the main thread); anything else fails to compile.
// - Every step of the body, its end and the destruction of its locals and of the lambda happen
//   on the main thread. Detached work runs on a worker thread and is never interrupted.
// - Work that owns something (a capture with a destructor, such as a copy of a text or a
//   shared_ptr) is made as a named local and moved into detached(): GCC 12 destroys a lambda
//   written inside the co_await expression twice. Work that captures only references to the
//   task's locals (which outlive the work) may be written in place.
class Task {
public:
    struct promise_type;

    // No task: cancel() does nothing, isFinished() answers true.
    Task() = default;

    // Starts body, a callable returning Task (a coroutine lambda), on the main thread.
    template <class Body>
    requires std::is_invocable_r_v<Task, Body&>
    static Task run(Body body) {
        auto closure = std::make_shared<Body>(std::move(body));
        Task task = (*closure)();
        task.start(std::move(closure));
        return task;
    }

    // Asks the task to stop (see above). Harmless on a finished or empty task.
    void cancel() const;
    bool isCancelled() const;
    // Whether the body has run to its end (an empty handle counts as finished).
    bool isFinished() const;

    // Whether two handles are of the same task.
    bool operator==(const Task& other) const { return state_ == other.state_; }

private:
    explicit Task(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
    void start(std::shared_ptr<void> closure);

    std::shared_ptr<detail::TaskState> state_;
};

// In a task: whether it has been cancelled. Outside any task: false.
bool isCancelled();

// Awaited in a task: waits delay seconds on Clock::current() (a negative delay counts as 0).
// Returns early, in a later turn of the run loop, when the task is cancelled, and at once when
// it was cancelled before; the caller checks isCancelled() afterwards.
detail::SleepRequest sleep(double delay);

// Awaited in a task: runs function() on a worker thread and resumes the task on the main thread
// with its value. The function and everything it captures must be safe to use off the main
// thread; it is destroyed on the worker once it has returned. It is never cancelled.
template <class Function>
detail::DetachedRequest<std::decay_t<Function>> detached(TaskPriority priority,
                                                         Function&& function) {
    return {priority, std::forward<Function>(function)};
}
template <class Function>
detail::DetachedRequest<std::decay_t<Function>> detached(Function&& function) {
    return detached(TaskPriority::medium, std::forward<Function>(function));
}

// How many pieces of detached work have been handed to the workers and not yet returned from
// them (their tasks may still be waiting to resume). For tests and benchmarks that wait for the
// workers without turning the run loop. Any thread.
std::size_t detachedWorkInProgress();

// Tunes the C library's allocator for a program whose workers make and free blocks as large as
// a whole text: blocks of a megabyte and more are always mapped on their own and unmapped when
// freed (never kept in a thread's arena), and the arenas are few. Call first thing in main().
void configureAllocatorForWorkers();

// Reports about `bytes` just freed by a large release (a parse tree, a copy of the text). Once
// enough has been freed since the last time, the free pages of every arena go back to the
// system: what a worker freed would otherwise stay with its arena. Any thread; meant for
// workers, since giving the pages back takes a few milliseconds.
void noteLargeRelease(std::size_t bytes);

namespace detail {

struct SleepRequest {
    double delay; // seconds
};

template <class Function> struct DetachedRequest {
    TaskPriority priority;
    Function function;
};

// The suspension of a sleeping task: the timer is scheduled when the task suspends.
class SleepAwaiter {
public:
    SleepAwaiter(TaskState* task, double delay) : task_(task), delay_(delay) {}
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}

private:
    TaskState* task_; // the awaiting task; it outlives its own suspension
    double delay_;    // seconds
};

// Work handed to the worker pool on behalf of a task. work() runs on a worker thread; the rest
// of the job, including its reference to the task, is touched on the main thread only.
struct DetachedJob {
    virtual ~DetachedJob() = default;
    virtual void work() noexcept = 0;

    std::shared_ptr<TaskState> task; // the task to resume once work() has returned
    TaskPriority priority = TaskPriority::medium;
    std::uint64_t sequence = 0; // submission order, for equal priorities
};

// Queues job for a worker; the task resumes on the main thread when the job is done.
void submitDetached(TaskState* task, TaskPriority priority, std::unique_ptr<DetachedJob> job);

template <class Function> class DetachedAwaiter {
public:
    using Result = std::invoke_result_t<Function&>;

    DetachedAwaiter(TaskState* task, DetachedRequest<Function>&& request)
        : task_(task), priority_(request.priority), function_(std::move(request.function)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) {
        submitDetached(task_, priority_, std::make_unique<Job>(std::move(function_), &result_));
    }
    Result await_resume() {
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*result_);
        }
    }

private:
    // The value of the work; std::monostate stands for a void result.
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

    struct Job final : DetachedJob {
        Job(Function&& work, std::optional<Stored>* slot)
            : function(std::move(work)), result(slot) {}
        void work() noexcept override {
            if constexpr (std::is_void_v<Result>) {
                (*function)();
                result->emplace();
            } else {
                result->emplace((*function)());
            }
            function.reset(); // the captures go with the work, off the main thread
        }
        std::optional<Function> function;
        std::optional<Stored>* result; // in the suspended task's frame, which outlives the job
    };

    TaskState* task_;
    TaskPriority priority_;
    Function function_; // moved into the job on suspension
    std::optional<Stored> result_;
};

} // namespace detail

struct Task::promise_type {
    Task get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    // The system's code raises nothing; an exception escaping a task is a fault.
    void unhandled_exception() noexcept { std::terminate(); }

    detail::SleepAwaiter await_transform(detail::SleepRequest request) noexcept {
        return {state, request.delay};
    }
    template <class Function>
    detail::DetachedAwaiter<Function> await_transform(detail::DetachedRequest<Function> request) {
        return {state, std::move(request)};
    }

    detail::TaskState* state = nullptr; // owns this frame; set by get_return_object
};

} // namespace platform
