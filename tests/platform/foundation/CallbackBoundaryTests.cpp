/*
 * Checks that callbackBoundary hands back a callback's result untouched, and that when the
 * callback throws it reports to stderr and returns the recovery function's value instead.
 */
#include "platform/foundation/CallbackBoundary.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace platform {
namespace {

TEST(CallbackBoundary, PassesTheResultThroughAndStopsExceptions) {
    // The operand of noexcept is not run; this checks at compile time that the call is noexcept
    // although neither lambda is.
    static_assert(noexcept(callbackBoundary(
        "x", [] { return 1; }, [] { return 0; })));
    int recovered = 0;
    // The comma operator counts the call, then yields -1, a value distinct from the callback's 7.
    const auto recover = [&] { return ++recovered, -1; };
    EXPECT_EQ(callbackBoundary(
                  "a callback", [] { return 7; }, recover),
              7);
    EXPECT_EQ(recovered, 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(callbackBoundary(
                  "a callback", []() -> int { throw std::runtime_error("out of paper"); }, recover),
              -1);
    // An int has no what(), so the report needs a fixed text.
    EXPECT_EQ(callbackBoundary(
                  "another callback", []() -> int { throw 42; }, recover),
              -1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recovered, 2);
    EXPECT_NE(report.find("a callback stopped on an exception: out of paper"), std::string::npos);
    EXPECT_NE(report.find("another callback stopped on an exception: (not a std::exception)"),
              std::string::npos);
}

} // namespace
} // namespace platform
