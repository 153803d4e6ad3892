/*
 * Follows coroutine tasks through their life: Task::run() executes the body up to its first wait,
 * and a clock or the run loop resumes it later. Most tests install a ManualClock, so a sleep ends
 * when advance() reaches its time and no real time passes. Cancelled sleeps and results of
 * detached work come back through the main run loop instead, which the test has to turn with
 * runPending() or runUntil(). Bodies capture test locals by reference, so each task has to finish
 * before its test returns.
 */
#include "platform/foundation/Task.hpp"

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using platform::Clock;
using platform::ManualClock;
using platform::RunLoop;
using platform::Task;
using platform::TaskPriority;

namespace {

// Puts a fresh manual clock in place for each test. TearDown() turns the loop before it removes
// the clock, so that resumptions still queued do not run against the system clock. By then the
// test body's locals are gone, so this is no substitute for finishing the tasks in the test
// itself.
class TaskTest : public testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override {
        RunLoop::main().runPending();
        Clock::setCurrent(nullptr);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// An owner that records where it was destroyed.
struct Owner {
    // The pointed-to id must outlive the owner, so tests declare it first. It starts as a default
    // id, which equals no running thread and therefore means "not destroyed yet".
    explicit Owner(std::thread::id* destroyedOn) : destroyedOn(destroyedOn) {}
    ~Owner() { *destroyedOn = std::this_thread::get_id(); }
    std::thread::id* destroyedOn;
    int delivered = 0;
};

} // namespace

TEST_F(TaskTest, RunsUpToItsFirstWaitAtOnceAndTheRestWhenTheSleepEnds) {
    std::vector<std::string> steps;
    Task task = Task::run([&]() -> Task {
        steps.push_back("start");
        co_await platform::sleep(0.02);
        steps.push_back("woke at " + std::to_string(Clock::current().now()));
    });
    EXPECT_EQ(steps, std::vector<std::string>{"start"});
    EXPECT_FALSE(task.isFinished());

    // Stops just short of the 0.02 s deadline, then crosses it. The second step appears without
    // turning the run loop, so advance() itself resumes the sleeper.
    clock->advance(0.019);
    EXPECT_EQ(steps.size(), 1u);
    clock->advance(0.001);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "woke at 0.020000"}));
    EXPECT_TRUE(task.isFinished());
}

TEST_F(TaskTest, ABodyThatNeverWaitsHasFinishedWhenRunReturns) {
    int runs = 0;
    Task task = Task::run([&runs]() -> Task {
        ++runs;
        co_return;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(task.isFinished());
}

TEST(TaskOnTheSystemClock, SleepsOnTheMainContext) {
    // No clock installed: the sleep is a GLib timeout that fires while the loop runs.
    bool woke = false;
    Task task = Task::run([&woke]() -> Task {
        co_await platform::sleep(0);
        woke = platform::isMainThread();
    });
    // Even a sleep of zero seconds suspends the body; it cannot finish before the loop has turned.
    EXPECT_FALSE(task.isFinished());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return task.isFinished(); }));
    EXPECT_TRUE(woke);
}

TEST_F(TaskTest, CancellingEndsTheSleepEarlyInALaterTurn) {
    std::vector<std::string> steps;
    Task task = Task::run([&]() -> Task {
        co_await platform::sleep(0.15);
        steps.push_back(platform::isCancelled() ? "cancelled" : "slept");
        // A sleep of a task already cancelled does not wait.
        co_await platform::sleep(10);
        steps.push_back("second sleep over");
    });
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(steps.empty()) << "the task resumes in a later turn, not inside cancel()";
    EXPECT_EQ(clock->pendingCount(), 0u) << "the sleep's timer is forgotten";

    RunLoop::main().runPending();
    EXPECT_EQ(steps, (std::vector<std::string>{"cancelled", "second sleep over"}));
    // The clock never moved, so neither the 0.15 s sleep nor the 10 s one was waited out.
    EXPECT_DOUBLE_EQ(clock->now(), 0);
    EXPECT_TRUE(task.isFinished());
    task.cancel(); // harmless on a finished task
}

TEST_F(TaskTest, ReplacingAPendingTaskRunsOnlyTheLastOne) {
    // The debounce pattern: each request cancels the pending task and starts a new one.
    int runs = 0;
    Task pending;
    const auto request = [&] {
        // On the first request this cancels a default-constructed Task, which does nothing.
        pending.cancel();
        pending = Task::run([&runs]() -> Task {
            co_await platform::sleep(0.35);
            if (platform::isCancelled())
                co_return;
            ++runs;
        });
    };
    // Requests come at 0, 0.1, 0.2, 0.3 and 0.4 s, each before the previous 0.35 s sleep is over.
    // runPending() lets the cancelled body wake, see its cancellation and return without counting.
    // The last task is due at 0.75 s; the loop leaves the clock at 0.5 s, and the final advance to
    // 0.85 s lets it run.
    for (int key = 0; key < 5; ++key) {
        request();
        clock->advance(0.1);
        RunLoop::main().runPending();
    }
    EXPECT_EQ(runs, 0);
    clock->advance(0.35);
    EXPECT_EQ(runs, 1);
}

TEST_F(TaskTest, HoldsItsOwnerWeaklyAndFindsItGoneAfterTheSleep) {
    std::thread::id destroyedOn;
    auto owner = std::make_shared<Owner>(&destroyedOn);
    bool ownerFound = true;
    auto capturedToken = std::make_shared<int>(7);
    std::weak_ptr<int> token = capturedToken;
    // The token is moved in, which leaves the lambda with the only strong reference: the weak copy
    // outside expires exactly when the captures are destroyed. The owner goes in weakly, so
    // owner.reset() can destroy it while the task sleeps.
    Task task = Task::run([weak = std::weak_ptr<Owner>(owner),
                           capturedToken = std::move(capturedToken), &ownerFound]() -> Task {
        co_await platform::sleep(0.35);
        // The strong reference is taken only after the wait. Locked before co_await, it would live
        // in the coroutine frame and keep the owner alive for the whole sleep.
        auto self = weak.lock();
        ownerFound = self != nullptr;
        if (!self)
            co_return;
        ++self->delivered;
    });
    owner.reset();
    EXPECT_EQ(destroyedOn, std::this_thread::get_id()) << "the sleeping task kept its owner";
    EXPECT_FALSE(token.expired()) << "the lambda's captures live while the task does";

    clock->advance(0.35);
    EXPECT_FALSE(ownerFound);
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(token.expired()) << "the lambda goes when the task ends";
}

TEST_F(TaskTest, LivesOnWithoutItsHandle) {
    int runs = 0;
    // The returned handle is discarded at once; this must neither cancel the task nor destroy its
    // sleeping body.
    Task::run([&runs]() -> Task {
        co_await platform::sleep(1);
        ++runs;
    });
    clock->advance(1);
    EXPECT_EQ(runs, 1);

    Task empty;
    EXPECT_TRUE(empty.isFinished());
    EXPECT_FALSE(empty.isCancelled());
    empty.cancel();
}

TEST_F(TaskTest, DetachedWorkRunsOnAWorkerAndResumesOnTheMainThreadWithItsValue) {
    std::thread::id workerThread;
    std::thread::id resumedOn;
    int value = 0;
    bool voidDone = false;
    Task task = Task::run([&]() -> Task {
        value = co_await platform::detached(TaskPriority::userInitiated, [&workerThread] {
            workerThread = std::this_thread::get_id();
            return 6 * 7;
        });
        resumedOn = std::this_thread::get_id();
        co_await platform::detached([] {}); // no value, no explicit priority
        voidDone = platform::isMainThread();
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(value, 42);
    EXPECT_NE(workerThread, std::this_thread::get_id());
    // A default id would mean that the work never ran, a case the comparison with the main thread
    // alone would let through.
    EXPECT_NE(workerThread, std::thread::id());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_TRUE(voidDone);
}

// Work made as a named local may own its captures: each is released exactly once (a lambda
// written inside the co_await expression would be destroyed twice by GCC 12).
TEST_F(TaskTest, DetachedWorkOwnsItsCapturesOnce) {
    auto text = std::make_shared<const std::u16string>(u"seven u");
    std::size_t length = 0;
    long usesDuring = 0;
    Task task = Task::run([text, &length, &usesDuring]() -> Task {
        auto work = [text] { return text->size(); };
        length = co_await platform::detached(TaskPriority::userInitiated, std::move(work));
        // Counted while the local work is still in scope. Two references are possible only if
        // neither that moved-from local nor any copy made for the worker still holds the text.
        usesDuring = text.use_count();
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(usesDuring, 2) << "the test's handle and the body's capture";
    EXPECT_EQ(text.use_count(), 1);
}

TEST_F(TaskTest, DetachedWorkIsNotInterruptedAndACancelledTaskDropsItsResult) {
    // A statistics run: it holds its owner across the work, and drops the result when a newer
    // request cancelled it meanwhile. The owner goes on the main thread when the task ends.
    std::thread::id destroyedOn;
    auto owner = std::make_shared<Owner>(&destroyedOn);
    std::atomic<bool> release{false};
    std::atomic<bool> workFinished{false};
    Task task = Task::run([weak = std::weak_ptr<Owner>(owner), &release, &workFinished]() -> Task {
        co_await platform::sleep(0.35);
        auto self = weak.lock();
        if (platform::isCancelled() || !self)
            co_return;
        // Spins until the test sets release, which keeps the work in progress while the owner is
        // released and the task cancelled.
        const int count = co_await platform::detached([&release, &workFinished] {
            while (!release.load()) {
                std::this_thread::yield();
            }
            workFinished = true;
            return 3;
        });
        if (platform::isCancelled())
            co_return;
        self->delivered = count;
    });
    // The sleep ends here and the body runs on to the detached work, holding self. After
    // owner.reset() that is the last strong reference. cancel() has to come before release = true,
    // so that the body is sure to find itself cancelled when it resumes; release has to come
    // before runUntil(), which would otherwise wait for work that cannot end.
    clock->advance(0.35);
    owner.reset();
    EXPECT_EQ(destroyedOn, std::thread::id()) << "the woken run keeps its owner";
    task.cancel();
    release = true;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return task.isFinished(); }));
    EXPECT_TRUE(workFinished);
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST_F(TaskTest, EightTasksAtOnce) {
    constexpr int taskCount = 8;
    std::vector<Task> tasks;
    // -1 cannot be a real sum, so a slot that was never written fails the final comparison. The
    // slots need no lock because they are written on the main thread only.
    std::vector<long long> sums(taskCount, -1);
    std::atomic<int> working{0};
    for (int i = 0; i < taskCount; ++i) {
        tasks.push_back(Task::run([i, &sums, &working]() -> Task {
            co_await platform::sleep(0.01 * i);
            const long long sum = co_await platform::detached(
                i % 2 ? TaskPriority::background : TaskPriority::userInitiated, [i, &working] {
                    ++working;
                    std::vector<long long> numbers(20000 + i);
                    std::iota(numbers.begin(), numbers.end(), 0);
                    --working;
                    return std::accumulate(numbers.begin(), numbers.end(), 0LL);
                });
            co_await platform::sleep(0.5);
            if (platform::isMainThread())
                sums[i] = sum;
        }));
    }
    // The first sleeps last 0 to 0.07 s, so this wakes all eight tasks and hands their work to the
    // workers. Eight pending timers then mean that each task has its sum and has entered its
    // second sleep.
    clock->advance(0.1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return clock->pendingCount() == taskCount; }));
    // Cancelling only cuts the second sleep short. This body does not ask isCancelled(), so task 3
    // still stores its sum, but it resumes from the run loop and needs the runPending() below.
    tasks[3].cancel();
    clock->advance(0.5);
    RunLoop::main().runPending();
    for (int i = 0; i < taskCount; ++i) {
        EXPECT_TRUE(tasks[i].isFinished()) << i;
        const long long n = 20000 + i;
        // The sum of 0 to n - 1; for i = 0 that is 20000 * 19999 / 2 = 199990000.
        EXPECT_EQ(sums[i], n * (n - 1) / 2) << i;
    }
    EXPECT_EQ(working.load(), 0);
}

TEST_F(TaskTest, EachTaskSeesItsOwnCancellation) {
    std::vector<std::string> seen;
    Task inner;
    // Cancelled during its sleep, outer resumes from runPending() and starts inner, which runs at
    // once inside outer's body. Inner must see its own state there, not outer's, and outer must
    // find its own again once run() returns. The last entry comes from advance(1), when inner
    // wakes by itself, still not cancelled.
    Task outer = Task::run([&]() -> Task {
        co_await platform::sleep(1);
        seen.push_back(platform::isCancelled() ? "outer cancelled" : "outer running");
        inner = Task::run([&]() -> Task {
            seen.push_back(platform::isCancelled() ? "inner cancelled" : "inner running");
            co_await platform::sleep(1);
            seen.push_back(platform::isCancelled() ? "inner cancelled" : "inner running");
        });
        seen.push_back(platform::isCancelled() ? "outer cancelled" : "outer running");
    });
    EXPECT_FALSE(platform::isCancelled()) << "outside any task";
    outer.cancel();
    RunLoop::main().runPending();
    clock->advance(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer cancelled", "inner running", "outer cancelled",
                                              "inner running"}));
}
