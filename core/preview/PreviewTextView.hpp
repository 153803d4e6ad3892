#pragma once
// The read-only text view of the reading view. Rendered tables wider than the visible area keep
// their full width and scroll sideways inside the text, each on its own, while the document
// scrolls vertically as usual: a table's offset lives in its FlexibleTextTable, and a change of
// it moves the table's laid-out line fragments and block rectangles sideways and redraws the
// table's band, without laying any text out again.

#include "core/render/MarkdownRenderer.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/TextView.hpp"

#include <memory>
#include <vector>

namespace quillmere {

class PreviewTextView : public platform::TextView, public platform::LayoutManagerDelegate {
public:
    // On a container that belongs to a layout manager (the factory's stack).
    PreviewTextView(platform::Rect frame, std::shared_ptr<platform::TextContainer> container);
    explicit PreviewTextView(platform::Rect frame = platform::Rect());

    // The tables of the displayed rendering that lie in no text block; replaced on display.
    std::vector<RenderedTable> tables;

    // The view's scrolling is all done in scrollWheel: it declines responsive scrolling.
    static bool isCompatibleWithResponsiveScrolling() { return false; }

    // (inset width - slack, inset height): a column container is the visible width plus a
    // slack on each side, so its x = slack is the view's left edge.
    platform::Point textContainerOrigin() const override;

    // The first table whose range holds the character, or null.
    const RenderedTable* table(std::int64_t characterIndex) const;

    // Scrolls the table that holds a non-empty selection so the selection shows.
    void revealSelectionInTable();

    // Background layout reached the end: the table scrollers can be placed.
    void didCompleteLayout(platform::LayoutManager& layoutManager,
                           platform::TextContainer* container, bool atEnd) override;
};

} // namespace quillmere
