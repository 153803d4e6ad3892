/*
 * Tests delayed calls that are identified by a target object and a string key. The fixture
 * installs a manual clock as the current one, so a request runs only when a test advances time.
 * The tests cover restarting a wait, cancelling by target and key, and targets that die before
 * their request is due.
 */
#include "platform/foundation/DelayedPerform.hpp"

#include "platform/foundation/Clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Clock;
using platform::ManualClock;

namespace {

struct Scroller {
    std::vector<std::string> log;
};

class DelayedPerformTest : public testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

} // namespace

TEST_F(DelayedPerformTest, RunsAfterTheDelayAndAFreshRequestRestartsTheWait) {
    auto scroller = std::make_shared<Scroller>();
    // A flash: cancel the pending fade, ask for it again in 1.2 s.
    const auto flash = [&] {
        // Without this cancel, the first request would still fire at 1.2. With it, the second
        // flash at 1.0 moves the fade to 2.2, so nothing has run at 2.0.
        platform::cancelPerform(scroller, "fade");
        platform::performAfter(1.2, scroller, "fade", [&](Scroller& s) {
            s.log.push_back("fade at " + std::to_string(clock->now()));
        });
    };
    flash();
    clock->advance(1.0);
    flash();
    clock->advance(1.0);
    EXPECT_TRUE(scroller->log.empty());
    EXPECT_EQ(platform::pendingPerformCount(), 1u);
    clock->advance(0.2);
    EXPECT_EQ(scroller->log, std::vector<std::string>{"fade at 2.200000"});
    EXPECT_EQ(platform::pendingPerformCount(), 0u);
}

TEST_F(DelayedPerformTest, CancelsOnlyTheTargetsRequestsWithThatKey) {
    auto first = std::make_shared<Scroller>();
    auto second = std::make_shared<Scroller>();
    const auto note = [](std::string text) {
        // The text is captured by value because the returned callback runs after note has
        // returned.
        return [text](Scroller& s) { s.log.push_back(text); };
    };
    platform::performAfter(1, first, "fade", note("first fade"));
    // A second request under the same target and key, so the one cancel below has to remove both.
    platform::performAfter(1, first, "fade", note("first fade again"));
    platform::performAfter(1, first, "show", note("first show"));
    platform::performAfter(1, second, "fade", note("second fade"));
    platform::cancelPerform(std::weak_ptr<Scroller>(first), "fade");
    clock->advance(1);
    EXPECT_EQ(first->log, std::vector<std::string>{"first show"});
    EXPECT_EQ(second->log, std::vector<std::string>{"second fade"});
    platform::cancelPerform(first, "fade"); // nothing waiting: harmless
}

TEST_F(DelayedPerformTest, NeverKeepsItsTargetAliveNorRunsForADeadOne) {
    auto scroller = std::make_shared<Scroller>();
    std::weak_ptr<Scroller> weak = scroller;
    bool ran = false;
    platform::performAfter(1.2, weak, "fade", [&](Scroller&) { ran = true; });
    // This drops the only strong reference; the weak pointer expires at once only if the waiting
    // request holds none.
    scroller.reset();
    EXPECT_TRUE(weak.expired());
    clock->advance(2);
    EXPECT_FALSE(ran);
    // The request leaves the pending count once its time passes, even though its callback was
    // skipped.
    EXPECT_EQ(platform::pendingPerformCount(), 0u);
}
