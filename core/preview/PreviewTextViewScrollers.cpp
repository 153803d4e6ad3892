// The parts of the preview text view that create, place, update and drive the table scrollers.

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/preview/TableScroller.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>

namespace quillmere {

using platform::Point;
using platform::Range;
using platform::Rect;
using platform::ScrollerStyle;

// Looks the paragraph style up at the character and takes the last entry of its text blocks, the
// innermost one, then asks the layout manager for that block's bounds over all glyphs of the
// paragraph. The index is checked first, so an empty storage or an index equal to its length gives
// nothing rather than an attribute lookup past the end.
std::optional<Rect> PreviewTextView::textBlockBounds(std::int64_t characterIndex) {
    platform::LayoutManager* layoutManager = this->layoutManager();
    platform::TextStorage* storage = textStorage();
    if (!layoutManager || !storage || characterIndex < 0 || characterIndex >= storage->length())
        return std::nullopt;
    const auto style = storage->attribute(platform::AttributeName::paragraphStyle, characterIndex)
                           .paragraphStyle();
    if (!style || style->textBlocks().empty())
        return std::nullopt;
    const Range paragraph = platform::paragraphRange(storage->string(), Range{characterIndex, 0});
    return layoutManager->boundsRect(*style->textBlocks().back(),
                                     layoutManager->glyphRange(paragraph));
}

// Joins the top of the first character's block to the bottom of the last character's block. Only
// the vertical edges of those blocks are used, so a table's sideways offset does not change its
// band.
std::optional<Rect> PreviewTextView::tableBand(Range range) {
    platform::LayoutManager* layoutManager = this->layoutManager();
    platform::TextStorage* storage = textStorage();
    if (!layoutManager || !storage)
        return std::nullopt;
    // A range reaching past the text is cut to it: location 100 and max 180 in a storage of 150
    // characters give end 150, and the last character looked up is 149.
    const std::int64_t end = std::min(range.max(), storage->length());
    if (range.location >= end)
        return std::nullopt;
    // A table still being laid out has no band yet.
    if (!layoutManager->isLaidOut(Range(range.location, end - range.location)))
        return std::nullopt;
    const auto first = textBlockBounds(range.location);
    const auto last = textBlockBounds(end - 1);
    if (!first || !last || !(last->maxY() > first->minY()))
        return std::nullopt;
    const Rect view = bounds();
    // Block bounds are in container coordinates, so the inset height is added to get view
    // coordinates.
    return Rect(view.minX(), textContainerInset().height + first->minY(), view.width(),
                last->maxY() - first->minY());
}

// Builds the new list in the order of `tables`, reusing a scroller when its table is the same
// object. Whatever is not carried over into `kept` leaves the view at the end, including the
// scroller of a table that now fits.
void PreviewTextView::layoutTableScrollers() {
    const auto* column = dynamic_cast<const ColumnTextContainer*>(textContainer());
    const double edge = column ? column->edgeInset : 0;
    const ScrollerStyle style = platform::Scroller::preferredScrollerStyle();
    const double thickness = platform::Scroller::width(platform::ControlSize::small, style);
    // A legacy scroller sits 2 points below the table's last row; an overlay one reaches
    // thickness - 9 points up into that row and ends 9 points below it.
    const double rise = style == ScrollerStyle::overlay ? thickness - 9 : -2;

    std::vector<std::shared_ptr<TableScroller>> kept;
    for (const RenderedTable& entry : tables) {
        if (!(entry.table->maxScrollOffset > 0))
            continue;
        std::shared_ptr<TableScroller> scroller;
        for (const auto& candidate : scrollers)
            if (candidate->table && candidate->table->table == entry.table) {
                scroller = candidate;
                break;
            }
        const auto band = tableBand(entry.range);
        if (!band) {
            // Not laid out yet: an existing scroller stays where it was.
            if (scroller)
                kept.push_back(scroller);
            continue;
        }
        const Rect view = bounds();
        // With a band ending at y = 200, a legacy scroller starts at 202. An overlay one 11 points
        // thick has a rise of 2, so it covers 198 to 209.
        const Rect frame(view.minX() + edge, band->maxY() - rise,
                         std::max(0.0, view.width() - 2 * edge), thickness);
        const bool isNew = !scroller;
        if (isNew) {
            scroller = std::make_shared<TableScroller>(frame);
            scroller->setControlSize(platform::ControlSize::small);
            // The target is passed as a weak pointer because the view itself holds its scrollers.
            // shared_from_this needs the view to be owned by a shared_ptr by the time it is laid
            // out.
            scroller->setTarget(std::weak_ptr<platform::Responder>(shared_from_this()));
            scroller->setAction("scrollerMoved:");
            scroller->setEnabled(true);
            addSubview(scroller);
        }
        // Refreshed on each placement of a reused scroller too, since scrollerMoved, scrollerFor
        // and the hit tests find the table through this entry.
        scroller->table = entry;
        if (scroller->frame() != frame)
            scroller->setFrame(frame);
        if (isNew || scroller->scrollerStyle() != style) {
            scroller->setScrollerStyle(style);
            scroller->setAlphaValue(1);
            scroller->setHidden(false);
            scroller->flash();
        }
        scroller->synchronize(*entry.table);
        kept.push_back(std::move(scroller));
    }
    // The old list keeps each scroller alive while it is being removed, so it is replaced only
    // afterwards.
    for (const auto& old : scrollers)
        if (std::find(kept.begin(), kept.end(), old) == kept.end())
            old->removeFromSuperview();
    scrollers = std::move(kept);
}

// Turns the part that was hit into an offset and leaves the limits to scrollTable: at offset 30
// with a page of 400, a page back asks for -370 and ends at 0.
void PreviewTextView::scrollerMoved(TableScroller& scroller) {
    platform::checkMainThread();
    if (!scroller.table)
        return;
    // A copy, so that `table` stays valid even if the scroller's own entry is replaced during the
    // move.
    const RenderedTable target = *scroller.table;
    const FlexibleTextTable& table = *target.table;
    const double page = scroller.frame().width() * TableScroller::pageFraction;
    double offset = 0;
    switch (scroller.hitPart()) {
    case platform::ScrollerPart::incrementPage:
        offset = table.scrollOffset + page;
        break;
    case platform::ScrollerPart::decrementPage:
        offset = table.scrollOffset - page;
        break;
    default: // the knob, a jump in the track, the line arrows
        // The scroller's value acts as a fraction of the largest offset: 0.25 with a maximum of
        // 800 gives 200.
        offset = scroller.doubleValue() * table.maxScrollOffset;
        break;
    }
    scrollTable(target, offset);
    // Also when the table did not move: the knob shows the real position after a drag past
    // an end.
    scroller.synchronize(table);
    scroller.flash();
}

void PreviewTextView::layout() {
    // First the view's height (the real one once background layout reached the end).
    TextView::layout();
    layoutTableScrollers();
}

// Scroller frames derive from the view's width, so a new size calls for placing them again. That
// waits for the next layout pass.
void PreviewTextView::setFrameSize(platform::Size size) {
    TextView::setFrameSize(size);
    setNeedsLayout(true);
}

void PreviewTextView::didCompleteLayout(platform::LayoutManager&, platform::TextContainer*, bool) {
    platform::requireMainThread();
    // How scrollers appear once background layout reaches a table.
    setNeedsLayout(true);
}

void PreviewTextView::updateTrackingAreas() {
    TextView::updateTrackingAreas();
    if (hoverTracking)
        removeTrackingArea(hoverTracking);
    using Options = platform::TrackingAreaOptions;
    // The empty rectangle is enough because inVisibleRect makes the area follow the visible part
    // of the view. The previous area is removed first, so repeated updates do not pile up areas.
    hoverTracking = std::make_shared<platform::TrackingArea>(
        Rect(), Options::mouseMoved | Options::activeInKeyWindow | Options::inVisibleRect,
        std::weak_ptr<platform::Responder>(shared_from_this()));
    addTrackingArea(hoverTracking);
}

void PreviewTextView::mouseMoved(const platform::Event& event) {
    TextView::mouseMoved(event);
    if (scrollers.empty())
        return;
    const Point point = convertPointFromWindow(event.locationInWindow());
    // Looked up once for all scrollers. It is empty when the pointer is on a scroller below its
    // table's rows, which is why the frame is tested as well.
    const auto hovered = scrollableTable(point);
    for (const auto& scroller : scrollers) {
        const bool overTable =
            hovered && scroller->table && scroller->table->table == hovered->table;
        if (overTable || scroller->frame().contains(point))
            scroller->flash();
    }
}

} // namespace quillmere
