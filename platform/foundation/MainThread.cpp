#include "platform/foundation/MainThread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace platform {
namespace {

const std::thread::id mainThreadId = std::this_thread::get_id();

// Set once at start-up by tests or the host; read from any thread.
std::atomic<MainThreadViolationMode> violationMode{MainThreadViolationMode::report};

// The tree's root as the compiler saw it, taken from this file's own path, so that a report
// names a file from the root ("core/editor/EditorTextView.cpp") wherever the tree was built.
constexpr std::string_view thisFile = __FILE__;
constexpr std::string_view thisFileInTree = "platform/foundation/MainThread.cpp";

std::string_view pathInTree(std::string_view path) {
    if (thisFile.ends_with(thisFileInTree)) {
        const std::string_view root = thisFile.substr(0, thisFile.size() - thisFileInTree.size());
        if (path.starts_with(root))
            path.remove_prefix(root.size());
    }
    return path;
}

// "Quillmere: void quillmere::EditorTextView::restyle() (core/editor/EditorTextView.cpp:140)
// was called off the main thread".
void reportViolation(const CallSite& where) {
    const std::string_view file = pathInTree(where.file_name());
    std::fprintf(stderr, "Quillmere: %s (%.*s:%u) was called off the main thread\n",
                 where.function_name(), static_cast<int>(file.size()), file.data(),
                 static_cast<unsigned>(where.line()));
}

} // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void setMainThreadViolationMode(MainThreadViolationMode mode) { violationMode.store(mode); }

MainThreadViolationMode mainThreadViolationMode() { return violationMode.load(); }

void checkMainThread(CallSite where) {
    if (isMainThread())
        return;
    reportViolation(where);
    if (violationMode.load() == MainThreadViolationMode::stop)
        std::abort();
}

void requireMainThread(CallSite where) {
    if (isMainThread())
        return;
    reportViolation(where);
    std::abort();
}

} // namespace platform
