#include "core/preview/PreviewTextView.hpp"
#include "core/preview/PreviewTextViewPrivate.hpp"

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/TableScroller.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>
#include <utility>

namespace quillmere {

using platform::Event;
using platform::Point;
using platform::Range;
using platform::Rect;

PreviewTextView::PreviewTextView(Rect frame, std::shared_ptr<platform::TextContainer> container)
    : TextView(frame, std::move(container)) {
    platform::checkMainThread();
    registerTableActions();
    // A long document shows its first screen without being laid out to its end.
    setLazyLayoutEnabled(true);
}

PreviewTextView::PreviewTextView(Rect frame) : TextView(frame) {
    platform::checkMainThread();
    registerTableActions();
    // A long document shows its first screen without being laid out to its end.
    setLazyLayoutEnabled(true);
}

PreviewTextView::~PreviewTextView() = default;

void PreviewTextView::registerTableActions() {
    addAction("scrollerMoved:", [this](platform::ActionSender* sender) {
        if (auto* scroller = dynamic_cast<TableScroller*>(sender))
            scrollerMoved(*scroller);
    });
}

Point PreviewTextView::textContainerOrigin() const {
    platform::checkMainThread();
    const auto* column = dynamic_cast<const ColumnTextContainer*>(textContainer());
    const double slack = column ? column->slack : 0;
    return Point(textContainerInset().width - slack, textContainerInset().height);
}

const RenderedTable* PreviewTextView::table(std::int64_t characterIndex) const {
    for (const RenderedTable& candidate : tables)
        if (candidate.range.location <= characterIndex && characterIndex < candidate.range.max())
            return &candidate;
    return nullptr;
}

using previewtext::innermostBlock;

std::optional<RenderedTable> PreviewTextView::scrollableTable(Point point) {
    platform::LayoutManager* layoutManager = this->layoutManager();
    platform::TextContainer* container = textContainer();
    platform::TextStorage* storage = textStorage();
    if (!layoutManager || !container || !storage || storage->length() == 0)
        return std::nullopt;
    // Documents whose tables all fit pay this one pass and nothing else.
    if (std::none_of(tables.begin(), tables.end(),
                     [](const RenderedTable& t) { return t.table->maxScrollOffset > 0; }))
        return std::nullopt;
    const Point inContainer(point.x - textContainerOrigin().x,
                            point.y - textContainerInset().height);
    const std::int64_t glyph = layoutManager->glyphIndex(inContainer);
    const std::int64_t index = layoutManager->characterIndex(glyph);
    const RenderedTable* found = table(index);
    if (!found || !(found->table->maxScrollOffset > 0))
        return std::nullopt;
    const auto block = innermostBlock(*storage, index);
    if (!block)
        return std::nullopt;
    // The nearest glyph of a point above or below the table may still lie in it.
    const Rect bounds = layoutManager->boundsRect(*block, glyph);
    if (bounds.minY() <= inContainer.y && inContainer.y <= bounds.maxY())
        return *found;
    return std::nullopt;
}

std::optional<RenderedTable> PreviewTextView::tableForScrolling(Point point) {
    if (auto found = scrollableTable(point))
        return found;
    // A scroller lies just under its table's rows, outside the table's bounds.
    for (const auto& scroller : scrollers)
        if (scroller->table && scroller->table->table->maxScrollOffset > 0 &&
            scroller->frame().contains(point))
            return scroller->table;
    return std::nullopt;
}

void PreviewTextView::resetGesture() { gesture_.reset(); }

void PreviewTextView::scrollTable(const RenderedTable& target, double offset) {
    FlexibleTextTable& table = *target.table;
    const double old = table.scrollOffset;
    const double clamped = std::min(table.maxScrollOffset, offset > 0 ? offset : 0);
    table.scrollOffset = clamped;
    if (old - clamped == 0)
        return;
    // A larger offset moves the table's text to the left. Only the rows on screen move now.
    {
        const Rect moved = settleTableRows(target, visibleRect());
        if (!moved.isNull()) {
            // The moved rows across the whole view: everything drawn there moves with them (the
            // view's background is one colour), so their pixels move and only what the move
            // exposes is drawn. A point more above and below, where a border's edge may reach,
            // is drawn again, with the rows' outer point (the pixels the rows cover in part).
            const Rect view = bounds();
            const Rect rows(view.minX(), moved.minY() + textContainerInset().height, view.width(),
                            moved.height());
            if (drawsBackground())
                scrollRect(rows, platform::Size(old - clamped, 0));
            else // what shows through would move too
                setNeedsDisplayInRect(rows);
            setNeedsDisplayInRect(Rect(rows.minX(), rows.minY() - 1, rows.width(), 2));
            setNeedsDisplayInRect(Rect(rows.minX(), rows.maxY() - 1, rows.width(), 2));
        }
    }
    if (auto window = this->window())
        window->invalidateCursorRectsForView(this);
    if (TableScroller* scroller = scrollerFor(table)) {
        scroller->synchronize(table);
        scroller->flash();
    }
}

void PreviewTextView::shiftTableLayout(Range range, double dx) {
    platform::LayoutManager* layoutManager = this->layoutManager();
    platform::TextStorage* storage = textStorage();
    if (!layoutManager || !storage)
        return;
    // Only what is laid out moves; text laid out later is placed by the table itself.
    const std::int64_t laid =
        layoutManager->isLaidOut(range) ? range.max() : layoutManager->firstUnlaidCharacterIndex();
    const std::int64_t end = std::min({range.max(), laid, storage->length()});
    if (range.location >= end)
        return;
    const Range characters{range.location, end - range.location};

    std::vector<previewtext::PlacedBlock> blocks;
    const std::u16string_view text = storage->string();
    for (std::int64_t p = range.location; p < end;) {
        const Range paragraph = platform::paragraphRange(text, Range{p, 0});
        if (auto block = innermostBlock(*storage, p))
            blocks.push_back(previewtext::placedBlock(*layoutManager, std::move(block), paragraph));
        if (paragraph.max() <= p)
            break;
        p = paragraph.max();
    }
    const Rect moved = previewtext::moveSideways(*layoutManager, characters, blocks, dx);
    if (moved.isNull())
        return;
    // The table's rows across the whole view, a point more above and below.
    const Rect view = bounds();
    setNeedsDisplayInRect(Rect(view.minX(), moved.minY() + textContainerInset().height - 1,
                               view.width(), moved.height() + 2));
}

void PreviewTextView::scrollWheel(const Event& event) {
    platform::checkMainThread();
    const Point point = convertPointFromWindow(event.locationInWindow());
    SidewaysGesture::Decision decision =
        gesture_.feed(event, [&] { return tableForScrolling(point); });
    switch (decision.action) {
    case SidewaysGesture::Decision::Action::hold:
        return;
    case SidewaysGesture::Decision::Action::moveTable:
        if (decision.distance != 0)
            scrollTable(*decision.table, decision.table->table->scrollOffset - decision.distance);
        return;
    case SidewaysGesture::Decision::Action::toDocument:
        for (const Event& e : decision.events)
            TextView::scrollWheel(e);
        return;
    }
}

void PreviewTextView::revealSelectionInTable() {
    // A selection being dragged does not move tables.
    if (platform::Event::pressedMouseButtons() != 0)
        return;
    platform::LayoutManager* layoutManager = this->layoutManager();
    platform::TextContainer* container = textContainer();
    if (!layoutManager || !container)
        return;
    const Range selection = selectedRange();
    if (selection.length <= 0)
        return;
    const RenderedTable* found = table(selection.location);
    if (!found || !(found->table->maxScrollOffset > 0))
        return;
    const RenderedTable target = *found;
    const FlexibleTextTable& table = *target.table;

    settleTableRows(target, selection); // rows off screen may still owe a step
    Rect rect = layoutManager->boundingRect(layoutManager->glyphRange(selection))
                    .offsetBy(textContainerOrigin().x, 0);
    // The cell's padding and border show with it.
    const double widen = table.cellChrome * 0.5 + 1;
    rect = Rect(rect.x() - widen, rect.y(), rect.width() + 2 * widen, rect.height());

    const auto* column = dynamic_cast<const ColumnTextContainer*>(container);
    const double edge = column ? column->edgeInset : 0;
    const double a = bounds().minX() + edge;
    const double b = std::max(bounds().maxX() - edge, a);
    double offset = table.scrollOffset;
    if (rect.maxX() > b)
        offset += rect.maxX() - b;
    // The left edge wins when the rectangle is wider than the span.
    if (a > rect.minX() - (offset - table.scrollOffset))
        offset = table.scrollOffset - (a - rect.minX());
    scrollTable(target, offset);
}

TableScroller* PreviewTextView::scrollerFor(const FlexibleTextTable& table) const {
    for (const auto& scroller : scrollers)
        if (scroller->table && scroller->table->table.get() == &table)
            return scroller.get();
    return nullptr;
}

} // namespace quillmere
