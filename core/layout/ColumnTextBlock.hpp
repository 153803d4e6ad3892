#pragma once
// Text blocks that keep rendered content inside the reading column: block quotes and rules
// (ColumnTextBlock) and code blocks with a rounded fill (RoundedTextBlock).

#include "platform/graphics/Color.hpp"
#include "platform/text/TextBlock.hpp"

namespace quillmere {

// A text block laid out in the reading column of a ColumnTextContainer; in any other
// container it is a plain text block.
class ColumnTextBlock : public platform::TextBlock {
public:
    ColumnTextBlock() = default;
    ColumnTextBlock(const ColumnTextBlock&) = default;

    std::shared_ptr<platform::TextTable> table() const override { return nullptr; }
    platform::Rect rectForLayout(platform::Point point, platform::Rect inRect,
                                 platform::TextContainer* container,
                                 platform::Range characterRange) override;
    platform::Rect boundsRect(platform::Rect contentRect, platform::Rect inRect,
                              platform::TextContainer* container,
                              platform::Range characterRange) override;
    std::shared_ptr<platform::TextBlock> copy() const override;
};

// A column block painted as a rounded fill inside its margins (no background colour, no
// borders); its padding lies inside the fill.
class RoundedTextBlock : public ColumnTextBlock {
public:
    RoundedTextBlock() = default;
    RoundedTextBlock(const RoundedTextBlock&) = default;

    platform::Color fillColor = platform::Color::clear();
    double cornerRadius = 7; // points, horizontal and vertical

    void drawBackground(cairo_t* cr, platform::Rect frame, const platform::Appearance& appearance,
                        platform::Range characterRange,
                        platform::LayoutManager* layoutManager) override;
    // Copies keep the fill colour object and the radius.
    std::shared_ptr<platform::TextBlock> copy() const override;
};

} // namespace quillmere
