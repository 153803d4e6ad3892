#pragma once
// What a benchmark that runs the program's own classes sets up first: a clock that moves only
// when the benchmark moves it, and settings of its own.

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <glib.h>

#include <memory>
#include <string>

namespace quillmere::bench {

// The clock every editor and document schedules on, made the current clock at the first call
// and the same one after: time moves only where the benchmark advances it, so that an analysis
// or a pause wakes exactly when a case wants it to.
inline platform::ManualClock& manualClock() {
    static const std::shared_ptr<platform::ManualClock> clock = [] {
        auto made = std::make_shared<platform::ManualClock>(0);
        platform::Clock::setCurrent(made);
        return made;
    }();
    return *clock;
}

// Settings of the benchmark's own in a temporary folder, so that a document opens in edit mode
// whatever the user's settings say, and nothing of the user's is written. Once per program.
inline void useOwnSettings() {
    static const bool done = [] {
        gchar* folder = g_dir_make_tmp("quillmere-bench-XXXXXX", nullptr);
        const std::string path = std::string(folder ? folder : "/tmp") + "/settings.ini";
        g_free(folder);
        platform::UserDefaults::setStandard(std::make_shared<platform::UserDefaults>(path));
        return true;
    }();
    (void)done;
}

} // namespace quillmere::bench
