#include "platform/graphics/ScaledPNG.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// At most this many source pixels a side are averaged into one target pixel, evenly spread
// over the ones it covers: beyond that, more samples hardly change the result but cost time for
// every pixel of an enormous picture.
constexpr std::int64_t samplesPerSide = 4;

// The source indices averaged into target index t when `source` indices shrink to `target`:
// of the span of s with s × target / source = t, all when it is short, else samplesPerSide
// evenly spread.
template <typename Visit>
void forEachSample(std::int64_t t, std::int64_t source, std::int64_t target, Visit visit) {
    const std::int64_t first = (t * source + target - 1) / target;
    const std::int64_t end = ((t + 1) * source + target - 1) / target;
    const std::int64_t count = end - first;
    if (count <= samplesPerSide) {
        for (std::int64_t s = first; s < end; ++s)
            visit(s);
        return;
    }
    for (std::int64_t k = 0; k < samplesPerSide; ++k)
        visit(first + (2 * k + 1) * count / (2 * samplesPerSide));
}

// Reads single pixels of PNG rows as stored (any colour type and depth) as 8-bit RGBA. The
// decoder converts only the pixels it samples: letting libpng convert whole rows would cost time
// for every pixel of an enormous picture.
class StoredPixels {
public:
    using RGBA = std::array<std::uint32_t, 4>;

    StoredPixels(png_structp png, png_infop info)
        : colorType_(png_get_color_type(png, info)), depth_(png_get_bit_depth(png, info)),
          channels_(png_get_channels(png, info)) {
        png_colorp colors = nullptr;
        int colorCount = 0;
        if (png_get_PLTE(png, info, &colors, &colorCount) & PNG_INFO_PLTE)
            for (int i = 0; i < std::min(colorCount, 256); ++i)
                palette_[i] = {colors[i].red, colors[i].green, colors[i].blue, 255};
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p key = nullptr;
        if (png_get_tRNS(png, info, &alphas, &alphaCount, &key) & PNG_INFO_tRNS) {
            if (colorType_ == PNG_COLOR_TYPE_PALETTE && alphas)
                for (int i = 0; i < std::min(alphaCount, 256); ++i)
                    palette_[i][3] = alphas[i];
            else if (key) {
                hasKey_ = true;
                key_ = colorType_ == PNG_COLOR_TYPE_GRAY
                           ? std::array<std::uint32_t, 3>{key->gray, 0, 0}
                           : std::array<std::uint32_t, 3>{key->red, key->green, key->blue};
            }
        }
    }

    RGBA at(const png_byte* row, std::size_t x) const {
        const std::size_t first = x * std::size_t(channels_);
        switch (colorType_) {
        case PNG_COLOR_TYPE_PALETTE:
            return palette_[sample(row, first)];
        case PNG_COLOR_TYPE_GRAY: {
            const std::uint32_t gray = sample(row, first);
            const std::uint32_t level = to8(gray);
            return {level, level, level, hasKey_ && gray == key_[0] ? 0u : 255u};
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const std::uint32_t level = to8(sample(row, first));
            return {level, level, level, to8(sample(row, first + 1))};
        }
        case PNG_COLOR_TYPE_RGB: {
            const std::array<std::uint32_t, 3> rgb{sample(row, first), sample(row, first + 1),
                                                   sample(row, first + 2)};
            return {to8(rgb[0]), to8(rgb[1]), to8(rgb[2]), hasKey_ && rgb == key_ ? 0u : 255u};
        }
        default: // RGB with alpha
            return {to8(sample(row, first)), to8(sample(row, first + 1)),
                    to8(sample(row, first + 2)), to8(sample(row, first + 3))};
        }
    }

private:
    // The i-th sample of a row at the stored depth (1, 2, 4, 8 or 16 bits, most significant
    // first).
    std::uint32_t sample(const png_byte* row, std::size_t i) const {
        switch (depth_) {
        case 16:
            return std::uint32_t(row[2 * i]) << 8 | row[2 * i + 1];
        case 8:
            return row[i];
        default: {
            const std::size_t bit = i * std::size_t(depth_);
            const int shift = 8 - depth_ - int(bit % 8);
            return (row[bit / 8] >> shift) & ((1u << depth_) - 1);
        }
        }
    }
    std::uint32_t to8(std::uint32_t value) const {
        return depth_ == 16 ? value >> 8 : depth_ == 8 ? value : value * 255 / ((1u << depth_) - 1);
    }

    int colorType_, depth_, channels_;
    std::array<RGBA, 256> palette_{};    // by index; entries the file lacks are transparent black
    bool hasKey_ = false;                // grey or RGB: one stored colour means transparent
    std::array<std::uint32_t, 3> key_{}; // that colour at the stored depth (grey: first only)
};

// Averages source rows into the rows of a smaller ARGB32 surface. Source row y falls into target
// row y × targetHeight / sourceHeight, source column x into target column x × targetWidth /
// sourceWidth. Rows come in increasing order; a target row that no row reached (a surface
// taller than the rows given) repeats the one above.
class RowDownscaler {
public:
    RowDownscaler(int sourceWidth, int sourceHeight, cairo_surface_t* target)
        : sourceHeight_(sourceHeight), targetWidth_(cairo_image_surface_get_width(target)),
          targetHeight_(cairo_image_surface_get_height(target)),
          data_(cairo_image_surface_get_data(target)),
          stride_(cairo_image_surface_get_stride(target)), sums_(std::size_t(targetWidth_) * 4),
          counts_(targetWidth_), isWritten_(targetHeight_, false) {
        for (int column = 0; column < targetWidth_; ++column)
            forEachSample(column, sourceWidth, targetWidth_, [&](std::int64_t x) {
                samples_.push_back({std::uint32_t(x), std::uint32_t(column)});
            });
    }

    // Adds source row y, as stored in the file.
    void addRow(int y, const png_byte* row, const StoredPixels& pixels) {
        const int targetRow = int(std::int64_t(y) * targetHeight_ / sourceHeight_);
        if (targetRow != currentRow_) {
            flush();
            currentRow_ = targetRow;
            sampledRows_.clear();
            forEachSample(targetRow, sourceHeight_, targetHeight_,
                          [&](std::int64_t s) { sampledRows_.push_back(int(s)); });
        }
        if (std::find(sampledRows_.begin(), sampledRows_.end(), y) == sampledRows_.end())
            return;
        for (const Sample& sample : samples_) {
            const StoredPixels::RGBA pixel = pixels.at(row, sample.source);
            const std::uint32_t alpha = pixel[3];
            std::uint64_t* sum = &sums_[std::size_t(sample.target) * 4];
            sum[0] += alpha;
            sum[1] += pixel[0] * alpha;
            sum[2] += pixel[1] * alpha;
            sum[3] += pixel[2] * alpha;
            ++counts_[sample.target];
        }
    }

    // Writes the last row and fills the rows no source row reached.
    void finish() {
        flush();
        int filled = -1; // the latest target row with pixels
        for (int row = 0; row < targetHeight_; ++row) {
            if (isWritten_[row]) {
                filled = row;
                continue;
            }
            // The top rows before any written one take the first written row.
            int from = filled;
            if (from < 0) {
                from =
                    int(std::find(isWritten_.begin(), isWritten_.end(), true) - isWritten_.begin());
                if (from == targetHeight_)
                    return;
            }
            std::copy_n(data_ + std::ptrdiff_t(from) * stride_, targetWidth_ * 4,
                        data_ + std::ptrdiff_t(row) * stride_);
        }
    }

private:
    void flush() {
        if (currentRow_ < 0)
            return;
        auto* out = reinterpret_cast<std::uint32_t*>(data_ + std::ptrdiff_t(currentRow_) * stride_);
        for (int x = 0; x < targetWidth_; ++x) {
            const std::uint64_t count = counts_[x];
            std::uint64_t* sum = &sums_[std::size_t(x) * 4];
            if (count > 0) {
                // Premultiplied: a colour is Σ(c·a) / (255·count), the alpha Σa / count.
                const auto average = [count](std::uint64_t total, std::uint64_t unit) {
                    return std::uint32_t((total + unit * count / 2) / (unit * count));
                };
                out[x] = average(sum[0], 1) << 24 | average(sum[1], 255) << 16 |
                         average(sum[2], 255) << 8 | average(sum[3], 255);
            }
            std::fill_n(sum, 4, 0);
            counts_[x] = 0;
        }
        isWritten_[currentRow_] = true;
    }

    struct Sample {
        std::uint32_t source, target; // columns
    };

    int sourceHeight_;
    int targetWidth_, targetHeight_;    // pixels
    unsigned char* data_;               // the target surface's pixels
    int stride_;                        // bytes per target row
    std::vector<Sample> samples_;       // the source columns averaged, by target column
    std::vector<int> sampledRows_;      // the source rows averaged into the current target row
    std::vector<std::uint64_t> sums_;   // per target column: Σa, Σr·a, Σg·a, Σb·a
    std::vector<std::uint32_t> counts_; // per target column: source pixels summed
    std::vector<bool> isWritten_;       // per target row
    int currentRow_ = -1;               // target row being gathered; -1: none yet
};

// Everything one decoding owns, kept outside the function that calls setjmp: libpng reports
// errors by jumping back there, and objects it modified must stay valid across the jump.
struct PNGReading {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    CairoSurfacePtr surface;
    std::vector<png_byte> row;          // one row as read
    std::vector<png_byte> whole;        // every row of an interlaced picture decoded whole
    std::vector<png_bytep> rowPointers; // into `whole`
    std::unique_ptr<StoredPixels> pixels;
    std::unique_ptr<RowDownscaler> scaler;
    int targetWidth = 0, targetHeight = 0; // pixels

    ~PNGReading() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

[[noreturn]] void failDecoding(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Reads and scales the rows; false when libpng reports an error. No object with a destructor
// may live in this frame (libpng leaves it by longjmp).
bool readScaled(PNGReading& reading) {
    png_structp png = reading.png;
    png_infop info = reading.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, reading.file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const bool isInterlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // The target never has more pixels than the picture: the decoder only shrinks.
    reading.targetWidth =
        std::min(reading.targetWidth, int(std::min<png_uint_32>(width, 1u << 30)));
    reading.targetHeight =
        std::min(reading.targetHeight, int(std::min<png_uint_32>(height, 1u << 30)));
    const bool decodesWhole = isInterlaced && double(width) * height <= maxWholeInterlacedPNGPixels;
    if (decodesWhole)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    reading.pixels = std::make_unique<StoredPixels>(png, info);
    const StoredPixels& pixels = *reading.pixels;

    reading.surface.reset(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, reading.targetWidth, reading.targetHeight));
    if (cairo_surface_status(reading.surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_surface_flush(reading.surface.get());
    // The last pass of an interlaced picture read alone is a picture of its own, as wide and
    // half as tall.
    const bool readsLastPass = isInterlaced && !decodesWhole;
    if (readsLastPass && PNG_PASS_ROWS(height, 6) == 0)
        return false;
    reading.scaler = std::make_unique<RowDownscaler>(
        int(width), int(readsLastPass ? PNG_PASS_ROWS(height, 6) : height), reading.surface.get());

    if (decodesWhole) {
        reading.whole.resize(rowBytes * height);
        reading.rowPointers.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            reading.rowPointers[y] = reading.whole.data() + rowBytes * y;
        png_read_image(png, reading.rowPointers.data());
        for (png_uint_32 y = 0; y < height; ++y)
            reading.scaler->addRow(int(y), reading.rowPointers[y], pixels);
    } else if (!isInterlaced) {
        reading.row.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reading.row.data(), nullptr);
            reading.scaler->addRow(int(y), reading.row.data(), pixels);
        }
    } else {
        // Without interlace handling libpng hands out each pass as a small picture of its own;
        // only the last one, every odd row at full width, is kept.
        reading.row.resize(rowBytes);
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
            if (rows == 0 || PNG_PASS_COLS(width, pass) == 0)
                continue;
            for (png_uint_32 y = 0; y < rows; ++y) {
                png_read_row(png, reading.row.data(), nullptr);
                if (pass == 6)
                    reading.scaler->addRow(int(y), reading.row.data(), pixels);
            }
        }
    }
    return true;
}

} // namespace

CairoSurfacePtr decodeScaledPNG(const std::string& path, int targetWidth, int targetHeight) {
    if (targetWidth < 1 || targetHeight < 1)
        return nullptr;
    PNGReading reading;
    reading.file = std::fopen(path.c_str(), "rbe");
    if (!reading.file)
        return nullptr;
    reading.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecoding, ignoreWarning);
    if (!reading.png)
        return nullptr;
    reading.info = png_create_info_struct(reading.png);
    if (!reading.info)
        return nullptr;
    reading.targetWidth = targetWidth;
    reading.targetHeight = targetHeight;
    if (!readScaled(reading) || !reading.scaler)
        return nullptr;
    reading.scaler->finish();
    cairo_surface_mark_dirty(reading.surface.get());
    return std::move(reading.surface);
}

} // namespace platform
