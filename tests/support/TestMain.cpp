#include "platform/foundation/MainThread.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A call from the wrong thread is a fault in every test: stop at once so it is seen.
    platform::setMainThreadViolationMode(platform::MainThreadViolationMode::stop);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
