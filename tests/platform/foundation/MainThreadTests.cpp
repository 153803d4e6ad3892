#include "platform/foundation/MainThread.hpp"

#include <gtest/gtest.h>

#include <thread>

TEST(MainThread, MainThreadPassesBothChecks) {
    EXPECT_TRUE(platform::isMainThread());
    platform::checkMainThread("test");
    platform::requireMainThread("test");
}

TEST(MainThread, OtherThreadIsNotMain) {
    bool seenAsMain = true;
    std::thread([&] { seenAsMain = platform::isMainThread(); }).join();
    EXPECT_FALSE(seenAsMain);
}

TEST(MainThreadDeathTest, CheckStopsInStopMode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { platform::checkMainThread("worker"); }).join(),
                 "worker was called off the main thread");
}

TEST(MainThreadDeathTest, CheckOnlyReportsInReportMode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::setMainThreadViolationMode(platform::MainThreadViolationMode::report);
            std::thread([] { platform::checkMainThread("worker"); }).join();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "worker was called off the main thread");
}

TEST(MainThreadDeathTest, RequireAlwaysStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::setMainThreadViolationMode(platform::MainThreadViolationMode::report);
            std::thread([] { platform::requireMainThread("worker"); }).join();
        },
        "worker was called off the main thread");
}
