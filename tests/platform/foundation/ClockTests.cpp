/*
 * Exercises two clocks that run scheduled callbacks. The manual one moves only through advance, so
 * firing order and times can be checked exactly. The system one needs the GLib main context to be
 * iterated before its callbacks run.
 */
#include "platform/foundation/Clock.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

using platform::ManualClock;

TEST(ManualClock, FiresDueTimersInDeadlineOrderAtTheirDeadlines) {
    ManualClock clock(10);
    std::vector<std::string> fired;
    clock.schedule(0.3, [&] { fired.push_back("b@" + std::to_string(clock.now())); });
    // Starting at 10, this fires at 10.1 and schedules another for 10.2, which comes before the
    // 10.3 pair; those two share a deadline and fire in the order they were scheduled.
    clock.schedule(0.1, [&] {
        fired.push_back("a@" + std::to_string(clock.now()));
        // A timer scheduled by a timer fires within the same advance when it falls due.
        clock.schedule(0.1, [&] { fired.push_back("c@" + std::to_string(clock.now())); });
    });
    const auto late = clock.schedule(5, [&] { fired.push_back("late"); });
    clock.schedule(0.3, [&] { fired.push_back("tie"); });

    clock.advance(0.5);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"a@10.100000", "c@10.200000", "b@10.300000", "tie"}));
    EXPECT_DOUBLE_EQ(clock.now(), 10.5);
    EXPECT_EQ(clock.pendingCount(), 1u);

    clock.cancel(late);
    clock.cancel(late); // unknown ids are ignored
    // This passes 15, when the cancelled timer was due.
    clock.advance(10);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(SystemClock, FiresOnTheMainContextAndCancels) {
    platform::SystemClock clock;
    int fired = 0;
    const double start = clock.now();
    clock.schedule(0, [&] { ++fired; });
    const auto cancelled = clock.schedule(0, [&] { fired += 100; });
    clock.cancel(cancelled);
    while (fired == 0) {
        g_main_context_iteration(nullptr, TRUE);
    }
    // Drains what is still ready, so a cancelled timer that had survived would add its 100.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(fired, 1);
    EXPECT_GE(clock.now(), start);
}
