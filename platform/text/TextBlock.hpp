#pragma once

#include "platform/foundation/Range.hpp"
#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Geometry.hpp"

#include <array>
#include <memory>
#include <optional>

typedef struct _cairo cairo_t;

namespace platform {

class LayoutManager; // platform/text/LayoutManager.hpp
class TextContainer; // platform/text/TextContainer.hpp
class TextTable;

// How a width of a text block is given.
enum class TextBlockValueType {
    absolute,   // points
    percentage, // per cent of the width of the rectangle the block is laid out in
};

// The three layers around a block's content, innermost first.
enum class TextBlockLayer { padding, border, margin };

// The four edges of a block; y grows downwards, so minY is the top.
enum class TextBlockEdge { minX, minY, maxX, maxY };

enum class TextBlockVerticalAlignment { top, middle, bottom, baseline };

// A rectangular block that paragraphs lay their lines out in: a content width, and for each
// layer a width per edge, each absolute or a percentage; a background colour and a border
// colour per edge. Paragraphs name their blocks in ParagraphStyle::textBlocks, outermost first;
// paragraphs that carry the same block object (identity) share one block.
//
// The placement operations are virtual so that subclasses can place themselves differently;
// the base behaviour is written beside each. Blocks are shared objects: hold them by
// std::shared_ptr. Subclasses override copy() to return their own type (the copy constructor
// copies every setting).
class TextBlock {
public:
    TextBlock();
    TextBlock(const TextBlock&) = default;
    TextBlock& operator=(const TextBlock&) = delete;
    virtual ~TextBlock() = default;

    // The content width: unset until setContentWidth is called (then the content takes what is
    // left of the rectangle after the edges).
    bool hasContentWidth() const { return settings_->hasContentWidth; }
    double contentWidth() const { return settings_->contentWidth; }
    TextBlockValueType contentWidthValueType() const { return settings_->contentWidthType; }
    void setContentWidth(double value, TextBlockValueType type);

    double width(TextBlockLayer layer, TextBlockEdge edge) const;
    TextBlockValueType widthValueType(TextBlockLayer layer, TextBlockEdge edge) const;
    void setWidth(double value, TextBlockValueType type, TextBlockLayer layer, TextBlockEdge edge);
    // The same width for all four edges of a layer.
    void setWidth(double value, TextBlockValueType type, TextBlockLayer layer);

    const std::optional<Color>& backgroundColor() const { return settings_->backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    const std::optional<Color>& borderColor(TextBlockEdge edge) const;
    void setBorderColor(std::optional<Color> color, TextBlockEdge edge);
    // The same colour for all four edges.
    void setBorderColor(const std::optional<Color>& color);

    TextBlockVerticalAlignment verticalAlignment() const { return settings_->verticalAlignment; }
    void setVerticalAlignment(TextBlockVerticalAlignment value);

    // The table this block is a cell of; none for a plain block.
    virtual std::shared_ptr<TextTable> table() const { return nullptr; }

    // One layer's width on one edge in points, a percentage taken of referenceWidth.
    double resolvedWidth(TextBlockLayer layer, TextBlockEdge edge, double referenceWidth) const;
    // Margin + border + padding on one edge in points.
    double edgeOffset(TextBlockEdge edge, double referenceWidth) const;
    // The content width in points for a rectangle of the given width whose edges take
    // horizontalOffsets: absolute → the value; percentage → value% of (width − offsets);
    // unset → width − offsets.
    double resolvedContentWidth(double width, double horizontalOffsets) const;

    // The rectangle the block's text is laid out in (its content rectangle), for a block laid
    // out at point inside inRect. Base: left/right/top = edgeOffset of minX/maxX/minY;
    // x = inRect.minX + left, y = point.y + top, width = the resolved content width,
    // height = inRect.maxY − y.
    virtual Rect rectForLayout(Point point, Rect inRect, TextContainer* container,
                               Range characterRange);

    // The block's whole rectangle for its content rectangle: contentRect grown by the edge
    // offsets (margins included) on all four sides.
    virtual Rect boundsRect(Rect contentRect, Rect inRect, TextContainer* container,
                            Range characterRange);

    // Draws the block's background into cr, whose user space is the text view's (flipped, in
    // points). frame is the block's bounds rectangle; appearance resolves dynamic colours;
    // characterRange is the block's text; layoutManager is the manager drawing (may be null).
    // Base: inside the margins, fills the background colour when there is one, then paints each
    // border edge of non-zero width that has a colour. Percentage margins and borders are taken
    // of frame.width, the only width known here. The cairo state is left as it was found.
    virtual void drawBackground(cairo_t* cr, Rect frame, const Appearance& appearance,
                                Range characterRange, LayoutManager* layoutManager);

    // A new block with the same settings.
    virtual std::shared_ptr<TextBlock> copy() const;

    // Whether this block and another share one set of settings: copies do until either is
    // changed. A caller that changes many alike blocks the same way (a table's cells) can keep
    // them sharing with shareSettings.
    bool sharesSettingsWith(const TextBlock& other) const { return settings_ == other.settings_; }
    // Takes the other block's settings (all of them), sharing them with it.
    void shareSettings(const TextBlock& other) { settings_ = other.settings_; }

private:
    struct Width {
        double value = 0;
        TextBlockValueType type = TextBlockValueType::absolute;
    };
    // Everything a block is set to. Shared between a block and its copies until one of them is
    // changed: a table's cells are copies of a few prototypes, and hundreds of thousands of
    // cells each with settings of their own took most of a large table's memory.
    struct Settings {
        // [layer][edge], indexed by the enumerators' values.
        std::array<std::array<Width, 4>, 3> widths{};
        bool hasContentWidth = false;
        double contentWidth = 0; // meaningful when hasContentWidth
        TextBlockValueType contentWidthType = TextBlockValueType::absolute;
        std::optional<Color> backgroundColor;             // none: no background is painted
        std::array<std::optional<Color>, 4> borderColors; // per edge; none: not painted
        TextBlockVerticalAlignment verticalAlignment = TextBlockVerticalAlignment::top;
    };
    // The settings to change: this block's own, copied first when another block shares them.
    Settings& mutableSettings();

    std::shared_ptr<const Settings> settings_; // never null; see Settings
};

} // namespace platform
