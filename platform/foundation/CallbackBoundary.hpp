#pragma once

#include <exception>
#include <type_traits>

namespace platform {

// Reports on standard error an exception that a callback from C code stopped: where it was
// stopped and its message (or that it was not a std::exception).
void reportStoppedException(const char* where, const char* message) noexcept;

// Runs `body` inside a callback that C code makes (a GLib source, a parser hook): no exception
// may unwind through the C frames, so one that leaves `body` is reported and `recover` runs in
// its place, putting the caller's state back in order; the result is body's or recover's.
// `recover` itself must not throw.
template <typename Body, typename Recover>
std::invoke_result_t<Body&> callbackBoundary(const char* where, Body&& body,
                                             Recover&& recover) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        reportStoppedException(where, error.what());
    } catch (...) {
        reportStoppedException(where, nullptr);
    }
    return recover();
}

} // namespace platform
