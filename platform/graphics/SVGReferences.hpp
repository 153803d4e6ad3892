#pragma once

#include <optional>
#include <string>

namespace platform {

// The pixels of the pictures an SVG file refers to (its `href`s: embedded data URLs and files
// beside it, nested SVG files counted with what they refer to in turn). librsvg decodes every
// such picture whole, at its own size, however small it is drawn: a few kilobytes of embedded
// PNG can take gigabytes. Nothing when a reference cannot be measured (one written through an
// entity, or nesting deeper than a few levels); references that lead to no picture count 0.
std::optional<double> svgReferencedPixels(const std::string& path);

} // namespace platform
