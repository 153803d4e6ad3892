#include "platform/foundation/MainThread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

const std::thread::id mainThreadId = std::this_thread::get_id();

// Set once at start-up by tests or the host; read from any thread.
std::atomic<MainThreadViolationMode> violationMode{MainThreadViolationMode::report};

void reportViolation(const char* where) {
    std::fprintf(stderr, "Quillmere: %s was called off the main thread\n",
                 where ? where : "(unknown)");
}

} // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void setMainThreadViolationMode(MainThreadViolationMode mode) { violationMode.store(mode); }

MainThreadViolationMode mainThreadViolationMode() { return violationMode.load(); }

void checkMainThread(const char* where) {
    if (isMainThread())
        return;
    reportViolation(where);
    if (violationMode.load() == MainThreadViolationMode::stop)
        std::abort();
}

void requireMainThread(const char* where) {
    if (isMainThread())
        return;
    reportViolation(where);
    std::abort();
}

} // namespace platform
