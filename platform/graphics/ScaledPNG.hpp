#pragma once

#include "platform/graphics/GraphicsHandles.hpp"

#include <string>

namespace platform {

// The largest interlaced PNG, in pixels, that is decoded whole before it is scaled down. Adam7
// delivers a picture's rows out of order, so averaging them needs the whole picture in memory
// (4 bytes a pixel); a larger interlaced picture is scaled from its last pass alone, the odd
// rows at full width, which arrive in order.
inline constexpr double maxWholeInterlacedPNGPixels = 6144.0 * 6144.0;

// Decodes a PNG file straight into an ARGB32 surface of targetWidth × targetHeight pixels, each
// at least 1 and at most the picture's own. Every target pixel is the average of the source
// pixels it covers (alpha-weighted), gathered row by row as the file is read: a picture whose
// pixels would take hundreds of megabytes costs only its target's memory and a few rows. Null
// when the file cannot be read or is not a valid PNG.
CairoSurfacePtr decodeScaledPNG(const std::string& path, int targetWidth, int targetHeight);

} // namespace platform
