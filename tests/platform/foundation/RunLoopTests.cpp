/*
 * Drives the main run loop from the test's own thread and compares the order in which queued work
 * ran. Work is queued with post() or performAtEndOfTurn() and runs only once runPending(), run()
 * or runUntil() turns the loop. The tests share the loop that RunLoop::main() returns, so each one
 * drains what it queued before the locals captured by reference go out of scope.
 */
#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::RunLoop;

TEST(RunLoop, PostedWorkRunsOnTheMainThreadInOrderIncludingWorkItPosts) {
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> order;
    const auto mainThread = std::this_thread::get_id();
    loop.post([&] {
        order.push_back("first");
        loop.post([&] { order.push_back("posted by first"); });
    });
    std::thread worker([&] {
        loop.post([&] {
            order.push_back(std::this_thread::get_id() == mainThread ? "from worker, on main"
                                                                     : "from worker, elsewhere");
        });
    });
    // Joining first guarantees that the worker's post is queued before the loop turns. It lands
    // behind "first" but ahead of the work that "first" posts while running, hence the expected
    // order.
    worker.join();
    EXPECT_TRUE(order.empty()) << "posting never runs the work inside the caller";
    loop.runPending();
    EXPECT_EQ(order,
              (std::vector<std::string>{"first", "from worker, on main", "posted by first"}));
}

TEST(RunLoop, EndOfTurnWorkRunsAfterTheCurrentDispatchAndBeforeLaterWork) {
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("event 1");
        loop.performAtEndOfTurn([&] { order.push_back("end of turn 1"); });
        const auto cancelled = loop.performAtEndOfTurn([&] { order.push_back("cancelled"); });
        loop.cancel(cancelled);
        order.push_back("event 1 goes on");
    });
    loop.post([&] { order.push_back("event 2"); });
    loop.runPending();
    // Both posts are ready in the first iteration, so the end of the first turn follows them.
    EXPECT_EQ(order,
              (std::vector<std::string>{"event 1", "event 1 goes on", "event 2", "end of turn 1"}));

    order.clear();
    // Event 4 is posted while the turn is already under way, so it waits for the next one and the
    // end-of-turn work gets in before it, unlike event 2 above.
    loop.post([&] {
        order.push_back("event 3");
        loop.performAtEndOfTurn([&] { order.push_back("end of turn 3"); });
        loop.post([&] { order.push_back("event 4"); });
    });
    loop.runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"event 3", "end of turn 3", "event 4"}));
    loop.cancel(12345); // unknown ids are ignored
}

TEST(RunLoop, RunReturnsWhenQuitAndRunsNest) {
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> order;
    EXPECT_FALSE(loop.isRunning());
    // The inner run() is called from work that the outer run() is executing. The first quit() ends
    // only the inner one, so control comes back here and a second quit() is needed to end the
    // outer.
    loop.post([&] {
        order.push_back("outer running");
        loop.post([&] {
            order.push_back("inner running");
            loop.quit();
        });
        loop.run();
        order.push_back("inner returned");
        loop.quit();
    });
    loop.run();
    EXPECT_EQ(order,
              (std::vector<std::string>{"outer running", "inner running", "inner returned"}));
    EXPECT_FALSE(loop.isRunning());
}

TEST(RunLoop, RunUntilWaitsForAWorker) {
    std::atomic<bool> done{false};
    std::thread worker([&] { RunLoop::main().post([&] { done = true; }); });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
    worker.join();
}
