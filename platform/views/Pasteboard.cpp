/*
 * Keeps the process-wide clipboard in one function-local static, made on first use; setGeneral
 * swaps it, so don't hold general()'s reference across that call.
 */
#include "platform/views/Pasteboard.hpp"

namespace platform {

namespace {
std::shared_ptr<Pasteboard>& installed() {
    static std::shared_ptr<Pasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    return pasteboard;
}
} // namespace

Pasteboard& Pasteboard::general() { return *installed(); }

void Pasteboard::setGeneral(std::shared_ptr<Pasteboard> pasteboard) {
    installed() = pasteboard ? std::move(pasteboard) : std::make_shared<MemoryPasteboard>();
}

} // namespace platform
