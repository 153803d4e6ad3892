/*
 * Exercises the main-thread checks from both sides: called on the test's own thread they must
 * return, called from a std::thread they must report. The death tests match the report, which
 * names the wrapper that made the call, as a regular expression. Each violation happens inside a
 * death-test statement, so the end of the process and the changed violation mode stay in the child
 * process.
 */
#include "platform/foundation/MainThread.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Callers whose names the reports must carry.
void checkedOperation() { platform::checkMainThread(); }
void requiredOperation() { platform::requireMainThread(); }

// A report names the calling function, then its file (from the tree's root) and line.
constexpr const char* checkedReport =
    "checkedOperation\\(\\) \\(tests/platform/foundation/MainThreadTests.cpp:[0-9]+\\) was "
    "called off the main thread";
constexpr const char* requiredReport =
    "requiredOperation\\(\\) \\(tests/platform/foundation/MainThreadTests.cpp:[0-9]+\\) was "
    "called off the main thread";

} // namespace

TEST(MainThread, MainThreadPassesBothChecks) {
    EXPECT_TRUE(platform::isMainThread());
    checkedOperation();
    requiredOperation();
}

TEST(MainThread, OtherThreadIsNotMain) {
    bool seenAsMain = true;
    std::thread([&] { seenAsMain = platform::isMainThread(); }).join();
    EXPECT_FALSE(seenAsMain);
}

TEST(MainThreadDeathTest, CheckStopsInStopMode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { checkedOperation(); }).join(), checkedReport);
}

TEST(MainThreadDeathTest, CheckOnlyReportsInReportMode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 is reached only if checkedOperation() returned, so the check reported and let
    // the thread go on.
    EXPECT_EXIT(
        {
            platform::setMainThreadViolationMode(platform::MainThreadViolationMode::report);
            std::thread([] { checkedOperation(); }).join();
            std::exit(3);
        },
        testing::ExitedWithCode(3), checkedReport);
}

TEST(MainThreadDeathTest, RequireAlwaysStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Report mode is set here too, yet the process must still die: the mode does not soften
    // requireMainThread().
    EXPECT_DEATH(
        {
            platform::setMainThreadViolationMode(platform::MainThreadViolationMode::report);
            std::thread([] { requiredOperation(); }).join();
        },
        requiredReport);
}
