// Pictures that declare enormous sizes beside honest ones of the size they are shown at, each
// decoded for a column 720 points wide, interleaved in one loop so that machine load cancels:
//   png: 12000 × 12000 pixels of one-bit grey (17 KB of file) vs 720 × 720 pixels of RGB
//   svg: 16000 × 16000 points with a blur filter (200 bytes) vs the same at 720 × 720
// Counters: the time of each side per decode, their ratio, and the peak resident memory of the
// whole run (the hostile PNG decoded whole took 550 MB, the SVG 6 GB).
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/graphics/Image.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <glib.h>
#include <png.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A directory of its own holding the pictures, made once and removed at exit.
struct PictureDirectory {
    PictureDirectory() {
        std::string pattern = std::string(g_get_tmp_dir()) + "/quillmere-picture-bench-XXXXXX";
        if (g_mkdtemp(pattern.data()))
            path = pattern;
    }
    ~PictureDirectory() {
        for (const char* name : {"huge.png", "column.png", "huge.svg", "column.svg"})
            std::remove((path + "/" + name).c_str());
        std::remove(path.c_str());
    }
    std::string path;
};
const std::string& pictureDirectory() {
    static const PictureDirectory directory;
    return directory.path;
}

std::string writeHugePNG() {
    const std::string path = pictureDirectory() + "/huge.png";
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        constexpr png_uint_32 side = 12000;
        png_init_io(png, file);
        png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        std::vector<png_byte> row((side + 7) / 8, 0);
        for (png_uint_32 y = 0; y < side; ++y)
            png_write_row(png, row.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

std::string writeColumnPNG() {
    const std::string path = pictureDirectory() + "/column.png";
    platform::CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 720, 720));
    platform::CairoPtr cr(cairo_create(surface.get()));
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 720, 720);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
    cairo_set_source(cr.get(), gradient);
    cairo_paint(cr.get());
    cairo_pattern_destroy(gradient);
    cairo_surface_write_to_png(surface.get(), path.c_str());
    return path;
}

std::string writeBlurredSVG(const char* name, int side) {
    const std::string path = pictureDirectory() + "/" + name;
    const std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='" +
                             std::to_string(side) + "' height='" + std::to_string(side) +
                             "'><filter id='f'><feGaussianBlur stdDeviation='4'/></filter>"
                             "<rect width='100%' height='100%' fill='red' filter='url(#f)'/></svg>";
    g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr);
    return path;
}

double peakMemoryMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void decodeSideBySide(benchmark::State& state, const std::string& hostile,
                      const std::string& honest) {
    platform::Image::DecodeLimit limit;
    limit.maxWidth = 720;
    using Clock = std::chrono::steady_clock;
    Clock::duration hostileTime{}, honestTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        auto first = platform::Image::fromFile(hostile, limit);
        auto middle = Clock::now();
        auto second = platform::Image::fromFile(honest, limit);
        auto end = Clock::now();
        if (!first || !second) {
            state.SkipWithError("a picture did not load");
            return;
        }
        benchmark::DoNotOptimize(first->pixelSize());
        benchmark::DoNotOptimize(second->pixelSize());
        hostileTime += middle - start;
        honestTime += end - middle;
    }
    const double n = double(state.iterations());
    state.counters["hostileMs"] =
        std::chrono::duration<double, std::milli>(hostileTime).count() / n;
    state.counters["honestMs"] = std::chrono::duration<double, std::milli>(honestTime).count() / n;
    state.counters["ratio"] = double(hostileTime.count()) / double(honestTime.count());
    state.counters["peakMB"] = peakMemoryMB();
}

void hostilePNG(benchmark::State& state) {
    static const std::string hostile = writeHugePNG();
    static const std::string honest = writeColumnPNG();
    decodeSideBySide(state, hostile, honest);
}

void hostileSVG(benchmark::State& state) {
    static const std::string hostile = writeBlurredSVG("huge.svg", 16000);
    static const std::string honest = writeBlurredSVG("column.svg", 720);
    decodeSideBySide(state, hostile, honest);
}

} // namespace

BENCHMARK(hostilePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(hostileSVG)->Unit(benchmark::kMillisecond);
