#pragma once
// The layout manager of every text view of the system: before the platform's own backgrounds
// it paints rounded backgrounds for two custom attributes, a rectangle hugging a run's glyphs
// on each line (inline code) and a band across the container behind a run's lines (code
// blocks in the editor). The attribute's value is the fill colour.

#include "platform/text/LayoutManager.hpp"

#include <string_view>

namespace platform {
class Color;
}

namespace quillmere {

// Attribute keys whose value (a platform::Color) asks for a rounded background.
inline constexpr std::string_view quillmereInlineBackground = "QuillmereInlineBackground";
inline constexpr std::string_view quillmereBlockBackground = "QuillmereBlockBackground";

class QuillmereLayoutManager : public platform::LayoutManager {
public:
    QuillmereLayoutManager() = default;

    double inlineCornerRadius = 4; // points, of the inline rectangles
    double blockCornerRadius = 7;  // points, of the block bands

    // The custom backgrounds, then the platform's (which therefore lie over them).
    void drawBackground(platform::Range glyphRange, platform::Point origin) override;

    void drawCustomBackgrounds(platform::Range glyphRange, platform::Point origin);
    void fillInlineBackground(const platform::Color& color, platform::Range characterRange,
                              platform::Point origin);

private:
    void fillBlockBands(platform::Range characters, platform::Point origin);
};

} // namespace quillmere
