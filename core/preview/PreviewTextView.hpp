#pragma once
// The read-only text view of the reading view. Rendered tables wider than the visible area keep
// their full width and scroll sideways inside the text, each on its own, while the document
// scrolls vertically as usual: a table's offset lives in its FlexibleTextTable, and a change of
// it moves the laid-out line fragments and block rectangles of the table's rows on screen
// sideways and redraws them, without laying any text out again; rows off screen are moved when
// they are drawn (or measured for a selection), so a step costs what the visible rows cost.
//
// Scroll events are routed in scrollWheel by a SidewaysGesture: a touchpad gesture that begins
// over a table that can scroll is held back until it has moved a few points, then goes to the
// table or, replayed in order, to the document. Each wide table has a small TableScroller placed
// under its rows by layout().

#include "core/preview/SidewaysGesture.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/TrackingArea.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class FlexibleTextTable;
class TableScroller;

class PreviewTextView : public platform::TextView, public platform::LayoutManagerDelegate {
public:
    // On a container that belongs to a layout manager (the factory's stack).
    PreviewTextView(platform::Rect frame, std::shared_ptr<platform::TextContainer> container);
    explicit PreviewTextView(platform::Rect frame = platform::Rect());
    ~PreviewTextView() override;

    // The tables of the displayed rendering that lie in no text block; replaced on display.
    std::vector<RenderedTable> tables;
    // One scroller per table that can scroll and is laid out, in the order of `tables`.
    std::vector<std::shared_ptr<TableScroller>> scrollers;
    // The area that reports pointer movement over the visible part of the view.
    std::shared_ptr<platform::TrackingArea> hoverTracking;
    // Where the scroll events of the gesture in progress go.
    const SidewaysGesture& gesture() const { return gesture_; }

    // (inset width - slack, inset height): a column container is the visible width plus a
    // slack on each side, so its x = slack is the view's left edge.
    platform::Point textContainerOrigin() const override;

    // The first table whose range holds the character, or null.
    const RenderedTable* table(std::int64_t characterIndex) const;
    // The table that can scroll under a point of the view, or nothing: its nearest glyph must
    // lie in the table and the point within the bounds of that glyph's innermost text block.
    std::optional<RenderedTable> scrollableTable(platform::Point point);
    // The table a scroll event at a point moves: the scrollable table under it, or the table
    // of the table scroller the point is on.
    std::optional<RenderedTable> tableForScrolling(platform::Point point);
    // Forgets the gesture in progress and drops its held events: they and the table it
    // targets belong to the text shown before, so a new rendering starts with no gesture.
    void resetGesture();
    // Moves a table to an offset clamped to 0 ... maxScrollOffset and shows it there.
    void scrollTable(const RenderedTable& table, double offset);
    // Moves the laid-out part of a character range sideways by dx points (no layout).
    void shiftTableLayout(platform::Range range, double dx);
    // Brings the laid-out rows of a table that meet a character range to the table's current
    // offset (no layout), each row by what it still owes; answers the union of the moved rows'
    // bounds (container coordinates), null when none moved. A sideways step moves only the
    // rows on screen; the others follow when they are drawn or measured.
    platform::Rect settleTableRows(const RenderedTable& table, platform::Range range);
    // The same for the rows near a rectangle of the view: those with lines within rowReach
    // points of it, so that a row whose padding alone shows is moved with the others.
    platform::Rect settleTableRows(const RenderedTable& table, platform::Rect rect);
    static constexpr double rowReach = 64;
    // Scrolls the table that holds a non-empty selection so that the selection shows.
    void revealSelectionInTable();

    // Table scrollers: creates, places, updates and removes them.
    void layoutTableScrollers();
    // The band of a completely laid-out table's rows across the whole view, or nothing.
    std::optional<platform::Rect> tableBand(platform::Range range);
    // The bounds of the innermost text block of a character's paragraph (container
    // coordinates), or nothing.
    std::optional<platform::Rect> textBlockBounds(std::int64_t characterIndex);
    // The action of every table scroller ("scrollerMoved:").
    void scrollerMoved(TableScroller& scroller);

    void scrollWheel(const platform::Event& event) override;
    // Settles the rows of scrolled tables in the rectangle before drawing it.
    void draw(const platform::Rect& dirtyRect, cairo_t* cr) override;
    void layout() override;
    void setFrameSize(platform::Size size) override;
    void updateTrackingAreas() override;
    void mouseMoved(const platform::Event& event) override;
    // Background layout reached the end: the table scrollers can be placed.
    void didCompleteLayout(platform::LayoutManager& layoutManager,
                           platform::TextContainer* container, bool atEnd) override;

private:
    void registerTableActions();
    TableScroller* scrollerFor(const FlexibleTextTable& table) const;

    SidewaysGesture gesture_;
};

} // namespace quillmere
