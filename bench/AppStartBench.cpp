// How long Quillmere takes from being started on a 1 MB Markdown file to its first window drawn, in
// edit mode and in read mode, against the least any program could do with that file: parse it with
// cmark-gfm and render HTML (in this process), plus the time the GTK host takes to start and draw
// an empty window (the same program with QM_BENCH_EMPTY_WINDOW). Both sides run in every iteration,
// taking turns at going first; the ratio is of processor time. Target: a ratio of at most 6. Also
// reports the peak resident memory of the program at its first frame (target: under 150 MB in both
// modes).
//
// It starts real windows, so it needs an X display: run it through bench/app-start.sh, which starts
// a virtual one. Without a display the benchmark reports an error and measures nothing.
#include "support/CmarkBaseline.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include "platform/foundation/UserDefaults.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quillmere::bench;

constexpr std::size_t fileBytes = 1 << 20;

struct Launch {
    double seconds = 0;    // wall time from fork to the program's end at its first frame
    double cpuSeconds = 0; // processor time of the program, all its threads, user and system
    long peakRssKb = -1;   // as the program reported it; -1: it did not
};

// A folder of settings and files for the runs, removed at the end.
struct Setup {
    Setup() {
        char pattern[] = "/tmp/quillmere-start-XXXXXX";
        folder = mkdtemp(pattern);
        file = folder + "/start.md";
        std::ofstream(file, std::ios::binary) << generateMarkdownCorpus(fileBytes);
        for (const char* mode : {"edit", "read"}) {
            std::string config = folder + "/" + mode;
            std::filesystem::create_directories(config + "/quillmere");
            platform::UserDefaults(config + "/quillmere/settings.ini")
                .setString("DocumentMode", mode);
        }
    }
    ~Setup() { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string file;
};

// Starts the program with the environment given and waits for its end.
Launch launch(const std::vector<std::string>& environment, const std::string& file) {
    int output[2];
    if (pipe(output) != 0)
        return {};
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        if (file.empty())
            execl(QM_QUILLMERE_PROGRAM, QM_QUILLMERE_PROGRAM, nullptr);
        else
            execl(QM_QUILLMERE_PROGRAM, QM_QUILLMERE_PROGRAM, file.c_str(), nullptr);
        _exit(127);
    }
    close(output[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(output[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Launch result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    auto found = text.find("peak-rss-kb=");
    if (found != std::string::npos)
        result.peakRssKb = std::strtol(text.c_str() + found + 12, nullptr, 10);
    return result;
}

void AppStart(benchmark::State& state, const char* mode) {
    if (!g_getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run bench/app-start.sh");
        return;
    }
    Setup setup;
    std::string bytes;
    {
        std::ifstream in(setup.file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The host draws with Cairo; without GDK_DEBUG=gl-disable GTK would still load the X
    // server's OpenGL stack, which under Xvfb is Mesa's software renderer with 44 MB of LLVM,
    // a cost of the virtual display rather than of the program.
    std::vector<std::string> common = {"QM_BENCH_FIRST_FRAME=1", "NO_AT_BRIDGE=1",
                                       "GSK_RENDERER=cairo", "GDK_DEBUG=gl-disable",
                                       "HOME=" + setup.folder};
    std::vector<std::string> program = common;
    program.push_back("XDG_CONFIG_HOME=" + setup.folder + "/" + mode);
    std::vector<std::string> empty = common;
    empty.push_back("XDG_CONFIG_HOME=" + setup.folder + "/edit");
    empty.push_back("QM_BENCH_EMPTY_WINDOW=1");

    // The ratio is of processor time, which the machine's load barely changes; the wall-clock
    // ratio (what a person waits, the X server included) is reported beside it.
    long peakKb = 0;
    long emptyPeakKb = 0;
    std::vector<double> programWall;
    std::vector<double> referenceWall;
    runSideBySide(
        state,
        [&] {
            Launch started = launch(program, setup.file);
            peakKb = std::max(peakKb, started.peakRssKb);
            programWall.push_back(started.seconds);
            return started.cpuSeconds;
        },
        [&] {
            double parseWall = 0;
            double parse = timedByThreadClock([&] {
                parseWall = timedBySteadyClock([&] { runCmarkBaseline(bytes, CmarkOutput::html); });
            });
            Launch host = launch(empty, {});
            emptyPeakKb = std::max(emptyPeakKb, host.peakRssKb);
            referenceWall.push_back(parseWall + host.seconds);
            return parse + host.cpuSeconds;
        },
        "program_cpu_us", "cmark_html_plus_empty_window_cpu_us");
    state.counters["wall_ratio"] = median(programWall) / median(referenceWall);
    state.counters["program_wall_ms"] = 1e3 * median(programWall);
    state.counters["peak_rss_mb"] = double(peakKb) / 1024;
    state.counters["empty_window_peak_rss_mb"] = double(emptyPeakKb) / 1024;
}

BENCHMARK_CAPTURE(AppStart, edit, "edit")
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppStart, read, "read")
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
