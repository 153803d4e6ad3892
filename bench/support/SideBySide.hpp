#pragma once
// Timing two pieces of work side by side, so that their ratio does not depend on what else the
// machine was doing: both run in every iteration of one loop, taking turns at going first.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace quillmere::bench {

// CPU time of the calling thread, in seconds: time the thread spent waiting for a core counts
// for neither side. Reading it is a system call (about 2 microseconds on a virtual machine), so
// it suits work of a tenth of a millisecond and more.
inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of a callable's whole run by the thread's CPU time.
template <typename Work> double timedByThreadClock(Work&& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// Seconds of a callable's whole run by the monotonic clock, which costs tens of nanoseconds a
// reading: for work of a few microseconds, which a busy machine seldom interrupts.
template <typename Work> double timedBySteadyClock(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle value of the samples (which it reorders).
inline double median(std::vector<double>& samples) {
    if (samples.empty())
        return 0;
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// Runs `measured` and `baseline` once per iteration, alternately first, each returning the
// seconds of its own timed part (untimed preparation stays outside it). Reports "ratio", the
// measured side's median time over the baseline's, and each side's median in microseconds under
// the given names; the iteration's manual time is the measured side's. Medians, because on a
// busy machine a few samples are stretched by the thread losing its core, and those would decide
// sums of short work.
template <typename Measured, typename Baseline>
void runSideBySide(benchmark::State& state, Measured&& measured, Baseline&& baseline,
                   const std::string& measuredName = "measured_us",
                   const std::string& baselineName = "baseline_us") {
    std::vector<double> measuredSeconds;
    std::vector<double> baselineSeconds;
    bool measuredFirst = true;
    for (auto _ : state) {
        double one = 0;
        if (measuredFirst) {
            one = measured();
            baselineSeconds.push_back(baseline());
        } else {
            baselineSeconds.push_back(baseline());
            one = measured();
        }
        measuredSeconds.push_back(one);
        measuredFirst = !measuredFirst;
        state.SetIterationTime(one);
    }
    const double measuredMedian = median(measuredSeconds);
    const double baselineMedian = median(baselineSeconds);
    state.counters["ratio"] = measuredMedian / baselineMedian;
    state.counters[measuredName] = 1e6 * measuredMedian;
    state.counters[baselineName] = 1e6 * baselineMedian;
}

} // namespace quillmere::bench
