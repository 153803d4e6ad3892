#pragma once

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Geometry.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/text/TextAttachmentCell.hpp"

#include <optional>
#include <string_view>

// The cells of the three kinds of inline objects in rendered text: task check boxes, the
// placeholder symbol of a picture that cannot be shown, and pictures fitted to the line. All are
// main-thread objects, made by the renderer and drawn by the layout manager.
namespace quillmere {

// The drawn check box of a task-list item: a rounded square, outlined when open, filled with
// a white tick when ticked.
class CheckboxAttachmentCell : public platform::TextAttachmentCell {
public:
    CheckboxAttachmentCell(bool checked, double side, platform::Color accent,
                           platform::Color outline);

    platform::Size cellSize() const override;
    // The box reaches side × 0.14 (rounded) below the baseline.
    platform::Point cellBaselineOffset() const override;
    void draw(cairo_t* cr, platform::Rect frame,
              const platform::Appearance& appearance) const override;

    const bool checked;
    const double side; // points, edge of the square cell
    const platform::Color accent;
    const platform::Color outline;
};

// A system symbol (the missing-picture "photo") in one colour at the size of its text.
class SymbolAttachmentCell : public platform::TextAttachmentCell {
public:
    SymbolAttachmentCell(std::string_view symbolName, platform::Color color, double pointSize);

    platform::Size cellSize() const override;
    // The bottom of the symbol lies 2 points below the baseline.
    platform::Point cellBaselineOffset() const override;
    void draw(cairo_t* cr, platform::Rect frame,
              const platform::Appearance& appearance) const override;

    const std::optional<platform::Image> symbol; // nothing when no symbol has that name
};

// A picture standing on the baseline, shrunk to the room left on its line but never below
// 40 points wide and never enlarged.
class ImageAttachmentCell : public platform::TextAttachmentCell {
public:
    explicit ImageAttachmentCell(platform::Image picture);

    platform::Rect cellFrame(platform::TextContainer* container,
                             platform::Rect proposedLineFragment, platform::Point glyphPosition,
                             std::int64_t characterIndex) const override;
    platform::Size cellSize() const override;
    void draw(cairo_t* cr, platform::Rect frame,
              const platform::Appearance& appearance) const override;

    // The picture's size scaled to at most max(40, maxWidth) wide, in whole points; (0, 0) for a
    // picture without a positive size.
    platform::Size fittedSize(double maxWidth) const;

    // Pictures are fitted to at least this many points, however narrow the line.
    static constexpr double minimumFittedWidth = 40;

    const platform::Image picture;
};

} // namespace quillmere
