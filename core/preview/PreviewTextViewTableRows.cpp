// Bringing the rows of a table that scrolls sideways to the table's offset, row by row, as they
// come on screen: a step moves the visible rows only, and drawing moves the others when they
// are drawn.

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/preview/PreviewTextViewPrivate.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmere {

using platform::Range;
using platform::Rect;

namespace previewtext {

std::shared_ptr<platform::TextBlock> innermostBlock(const platform::TextStorage& storage,
                                                    std::int64_t index) {
    const auto style =
        storage.attribute(platform::AttributeName::paragraphStyle, index).paragraphStyle();
    if (!style || style->textBlocks().empty())
        return nullptr;
    return style->textBlocks().back();
}

PlacedBlock placedBlock(platform::LayoutManager& layoutManager,
                        std::shared_ptr<platform::TextBlock> block, Range paragraph) {
    const Range glyphs = layoutManager.glyphRange(paragraph);
    const Rect layout = layoutManager.layoutRect(*block, glyphs);
    const Rect bounds = layoutManager.boundsRect(*block, glyphs);
    return {std::move(block), glyphs, layout, bounds};
}

Rect moveSideways(platform::LayoutManager& layoutManager, Range characters,
                  const std::vector<PlacedBlock>& blocks, double dx) {
    // The fragments are read first and moved after: the enumeration does not see its own moves.
    struct Fragment {
        Range glyphs;
        Rect rect;
        Rect used;
    };
    std::vector<Fragment> fragments;
    layoutManager.enumerateLineFragments(
        layoutManager.glyphRange(characters),
        [&](Rect rect, Rect used, platform::TextContainer*, Range glyphs, bool&) {
            fragments.push_back({glyphs, rect, used});
        });
    for (const Fragment& f : fragments)
        layoutManager.setLineFragmentRect(f.rect.offsetBy(dx, 0), f.glyphs, f.used.offsetBy(dx, 0));
    Rect moved = Rect::null();
    for (const PlacedBlock& b : blocks) {
        layoutManager.setLayoutRect(b.layout.offsetBy(dx, 0), *b.block, b.glyphs);
        layoutManager.setBoundsRect(b.bounds.offsetBy(dx, 0), *b.block, b.glyphs);
        moved = moved.unionWith(b.bounds);
    }
    return moved;
}

} // namespace previewtext

using previewtext::innermostBlock;
using previewtext::PlacedBlock;

namespace {

// The table cell of the paragraph style at a character, or null.
const platform::TextTableBlock* cellAt(const platform::TextStorage& storage, std::int64_t index) {
    return dynamic_cast<const platform::TextTableBlock*>(innermostBlock(storage, index).get());
}

bool sameRow(const platform::TextTableBlock& a, const platform::TextTableBlock& b) {
    return a.table() == b.table() && a.startingRow() == b.startingRow();
}

} // namespace

Rect PreviewTextView::settleTableRows(const RenderedTable& target, Range range) {
    platform::LayoutManager* layoutManager = this->layoutManager();
    platform::TextStorage* storage = textStorage();
    if (!layoutManager || !storage || !target.table)
        return Rect::null();
    const FlexibleTextTable& table = *target.table;
    // Only what is laid out moves; text laid out later is placed by the table itself.
    const std::int64_t laid = layoutManager->isLaidOut(target.range)
                                  ? target.range.max()
                                  : layoutManager->firstUnlaidCharacterIndex();
    const std::int64_t limit = std::min({target.range.max(), laid, storage->length()});
    const std::int64_t end = std::min(range.max(), limit);
    std::int64_t p = std::max(range.location, target.range.location);
    if (p >= end)
        return Rect::null();
    const std::u16string_view text = storage->string();
    p = std::max(platform::paragraphRange(text, Range{p, 0}).location, target.range.location);
    // Back to the first cell of the row.
    if (const platform::TextTableBlock* cell = cellAt(*storage, p))
        while (p > target.range.location) {
            const platform::TextTableBlock* before = cellAt(*storage, p - 1);
            if (!before || !sameRow(*before, *cell))
                break;
            p = platform::paragraphRange(text, Range{p - 1, 0}).location;
        }

    Rect moved = Rect::null();
    // The blocks of a row with the first paragraph of each; placed (their rectangles looked
    // up) only when the row owes a move, which on a step of the visible rows most do not
    // when drawn.
    std::vector<std::pair<std::shared_ptr<platform::TextBlock>, Range>> parts;
    std::vector<PlacedBlock> blocks;
    while (p < end) {
        // The row's paragraphs and their cells.
        const auto first = innermostBlock(*storage, p);
        const auto* firstCell = dynamic_cast<const platform::TextTableBlock*>(first.get());
        parts.clear();
        std::int64_t q = p;
        while (q < limit) {
            const Range paragraph = platform::paragraphRange(text, Range{q, 0});
            auto block = q == p ? first : innermostBlock(*storage, q);
            const auto* cell = dynamic_cast<const platform::TextTableBlock*>(block.get());
            if (q > p && (!firstCell || !cell || !sameRow(*cell, *firstCell)))
                break;
            // A cell of several paragraphs is one block instance, moved once.
            if (block && (parts.empty() || parts.back().first != block))
                parts.emplace_back(std::move(block), paragraph);
            if (paragraph.max() <= q)
                break;
            q = paragraph.max();
            if (!firstCell)
                break; // not a table row: one paragraph at a time
        }
        // What the row owes: the table places its first cell's bounds at its left edge, less
        // the offset, plus the columns before the cell.
        double dx = 0;
        if (firstCell && !parts.empty()) {
            double expected = table.unscrolledLeft - table.scrollOffset;
            for (std::int64_t column = 0; column < firstCell->startingColumn(); ++column)
                expected += table.placedColumnWidth(column);
            const Rect bounds = layoutManager->boundsRect(
                *parts.front().first, layoutManager->glyphRange(parts.front().second));
            dx = expected - bounds.minX();
        }
        if (std::abs(dx) > 1e-6) {
            blocks.clear();
            for (const auto& [block, paragraph] : parts)
                blocks.push_back(previewtext::placedBlock(*layoutManager, block, paragraph));
            moved = moved.unionWith(
                previewtext::moveSideways(*layoutManager, Range{p, q - p}, blocks, dx));
        }
        if (q <= p)
            break;
        p = q;
    }
    return moved;
}

// The characters of the rows near a rectangle of the view.
static Range rowsNear(PreviewTextView& view, Rect rect) {
    platform::LayoutManager* layoutManager = view.layoutManager();
    if (!layoutManager || !view.textContainer() || rect.isNull())
        return Range{0, 0};
    const Rect inContainer(rect.minX() - view.textContainerOrigin().x,
                           rect.minY() - view.textContainerInset().height -
                               PreviewTextView::rowReach,
                           rect.width(), rect.height() + 2 * PreviewTextView::rowReach);
    return layoutManager->glyphRange(inContainer);
}

Rect PreviewTextView::settleTableRows(const RenderedTable& target, Rect rect) {
    return settleTableRows(target, rowsNear(*this, rect));
}

void PreviewTextView::draw(const Rect& dirtyRect, cairo_t* cr) {
    if (std::any_of(tables.begin(), tables.end(),
                    [](const RenderedTable& t) { return t.table->maxScrollOffset > 0; })) {
        const Range drawn = rowsNear(*this, dirtyRect);
        for (const RenderedTable& entry : tables)
            if (entry.table->maxScrollOffset > 0 && entry.range.location < drawn.max() &&
                drawn.location < entry.range.max())
                settleTableRows(entry, drawn);
    }
    TextView::draw(dirtyRect, cr);
}

} // namespace quillmere
