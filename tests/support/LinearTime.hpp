#pragma once

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

namespace quillmere::testing {

// Seconds of processor time the calling thread has used: unlike the wall clock it does not run
// while the thread waits for a processor, so a loaded machine barely moves it.
inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How much slower `measured` runs than `reference`: the two are timed side by side, alternating
// in one loop, so that whatever slows the machine down (other builds, sanitizers, caches) falls
// on both alike and cancels out of the ratio. The fastest run of each counts.
template <typename Measured, typename Reference>
double timeRatio(int rounds, Measured&& measured, Reference&& reference) {
    double fastest[2] = {std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const double start = threadSeconds();
            if (which == 0)
                measured();
            else
                reference();
            fastest[which] = std::min(fastest[which], threadSeconds() - start);
        }
    }
    // A reference too fast for the clock still gives a finite ratio.
    return fastest[0] / std::max(fastest[1], 1e-6);
}

// Ordinary Markdown of the given size in bytes: paragraphs of a few lines with emphasis, inline
// code and links, as dense in nodes as most pathological inputs but posing no difficulty. What
// a pathological input of the same size is timed against.
inline std::string ordinaryMarkdown(std::size_t bytes) {
    static constexpr std::string_view line =
        "Some *emphasis*, a `code span` and a [link](x) on one line.\n";
    std::string text;
    text.reserve(bytes + line.size());
    for (int lines = 1; text.size() < bytes; ++lines)
        text += lines % 5 == 0 ? std::string_view("\n") : line;
    text.resize(bytes);
    return text;
}

} // namespace quillmere::testing
