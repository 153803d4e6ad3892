#pragma once

#include "platform/foundation/FileAccess.hpp"
#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Geometry.hpp"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
} // namespace platform

namespace quillmere {

// A picture of a prepared preview, drawn without a display: the controller's view in a window
// of its own, painted into a PNG of exactly the requested number of pixels. This is what the
// file browser's thumbnails are made of.
class PreviewPicture {
public:
    // Pictures narrower than this are miniatures of a view this many points wide, scaled down
    // to the pixels asked for: a 256-pixel thumbnail then shows a page of the document in its
    // reading column, not a dozen words of body text in a column 200 points wide.
    static constexpr double minimumLayoutWidth = 640; // points

    // The largest edge accepted, in pixels: a picture of 16384 × 16384 pixels takes 1 GB.
    static constexpr int maximumEdge = 16384;

    PreviewPicture(int pixelWidth, int pixelHeight, const platform::Appearance& appearance);

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Points drawn per pixel edge: 1, or less for a miniature.
    double scale() const;
    // The size the view is laid out at, in points: the pixel size divided by the scale.
    platform::Size layoutSize() const;

    // Moves the controller's view into a window of layoutSize(), lays it out and draws it into
    // a PNG written to path (atomically: a reader never sees half a picture). Returns why the
    // file could not be written, or nothing.
    std::optional<platform::FileError>
    write(const std::shared_ptr<platform::ViewController>& controller,
          const std::string& path) const;

private:
    int pixelWidth_;  // 1 ... maximumEdge
    int pixelHeight_; // 1 ... maximumEdge
    platform::Appearance appearance_;
};

} // namespace quillmere
