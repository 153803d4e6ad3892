#pragma once

#include <source_location>

namespace platform {

// What a call from the wrong thread does after it has been reported.
enum class MainThreadViolationMode {
    report, // print the report to standard error and go on
    stop,   // print the report and abort
};

// The main thread is the thread that loaded the program (static initialisation runs there).
bool isMainThread();

void setMainThreadViolationMode(MainThreadViolationMode mode);
MainThreadViolationMode mainThreadViolationMode();

// Reports a call made off the main thread and goes on, or stops, by the mode above. The report
// names the calling function and its file and line (the default argument is the caller's).
void checkMainThread(std::source_location where = std::source_location::current());

// Stops the program when called off the main thread, whatever the mode.
void requireMainThread(std::source_location where = std::source_location::current());

} // namespace platform
