#pragma once
// Draws laid-out text without a display: the whole text of a layout manager's first container
// into a PNG file, for looking at layouts in tests and while developing.

#include "platform/graphics/Appearance.hpp"

#include <string>

namespace platform {

class LayoutManager;

// Lays the whole text out and draws its backgrounds and glyphs on the appearance's text
// background, with `margin` points around the container. Returns false when the file cannot
// be written.
bool writeLayoutPNG(LayoutManager& layoutManager, const Appearance& appearance,
                    const std::string& path, double margin = 10);

} // namespace platform
