#pragma once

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

// Reports a call made off the main thread and goes on, or stops, by the mode above.
void checkMainThread(const char* where);

// Stops the program when called off the main thread, whatever the mode.
void requireMainThread(const char* where);

} // namespace platform
