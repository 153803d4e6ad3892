#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The pixels of the pictures an SVG document embeds (its `href`s that are data URLs, nested SVG
// data counted with what it embeds in turn). librsvg decodes every such picture whole, at its
// own size, however small it is drawn: a few kilobytes of embedded PNG can take gigabytes. Other
// references count 0: the SVG is loaded without a base file, so librsvg loads no file and no
// web address it names. Nothing when a reference cannot be measured (one written through an
// entity, or nesting deeper than a few levels).
std::optional<double> svgReferencedPixels(std::string_view text);

} // namespace platform
