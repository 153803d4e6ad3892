#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace platform {

// Where a call comes from, taken by a default argument: the caller's function, file and line.
// std::source_location where the standard library has it; where it does not (libstdc++ 12
// offers it only to compilers with __builtin_source_location, which Clang 14 lacks), the same
// from the builtins both GCC and Clang have.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
class CallSite {
public:
    static constexpr CallSite current(const char* file = __builtin_FILE(),
                                      const char* function = __builtin_FUNCTION(),
                                      unsigned line = __builtin_LINE()) noexcept {
        CallSite site;
        site.file_ = file;
        site.function_ = function;
        site.line_ = line;
        return site;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
};
#endif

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
void checkMainThread(CallSite where = CallSite::current());

// Stops the program when called off the main thread, whatever the mode.
void requireMainThread(CallSite where = CallSite::current());

} // namespace platform
