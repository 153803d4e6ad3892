/*
 * Prints one line to standard error, with fixed texts in place of a null location or message.
 */
#include "platform/foundation/CallbackBoundary.hpp"

#include <cstdio>

namespace platform {

void reportStoppedException(const char* where, const char* message) noexcept {
    std::fprintf(stderr, "Quillmere: %s stopped on an exception: %s\n", where ? where : "(unknown)",
                 message ? message : "(not a std::exception)");
}

} // namespace platform
