/*
 * Answers queries about the lines, positions and block rectangles of a text held as paragraph
 * records, and turns edits and settings into invalidation. Records store line and block rectangles
 * relative to their own top and line starts relative to their own start, so answers are formed by
 * adding topOf() and startOf(). Queries for a position first lay out what they need and look up
 * the record afterwards, because a lookup finds nothing beyond laidEnd. Glyph indices and
 * character indices are the same numbers here, both counting UTF-16 units.
 */
#include "platform/text/LayoutManager.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/text/LayoutManagerPrivate.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

// ---- Shared state: records dropped, containers, block instances ----------------------------

LayoutManagerPrivate::LayoutManagerPrivate(LayoutManager& owner)
    : q(owner), pango(sharedTypesettingContext()),
      alive(std::make_shared<LayoutManagerPrivate*>(this)) {}

// Clears the pointer inside the shared cell, so that a copy of alive held elsewhere reads null
// instead of the address of a destroyed object.
LayoutManagerPrivate::~LayoutManagerPrivate() {
    *alive = nullptr;
    cancelIdle();
}

// Removes the records from index from to the last, with their cached layouts and their share of
// dirtyCount. laidEnd falls back to the start of the first dropped record, which has to be read
// before the erase: with records starting at 0, 40 and 90, dropRecords(1) keeps one record and
// sets laidEnd to 40. An index past the last record changes nothing, not even finished.
void LayoutManagerPrivate::dropRecords(std::size_t from) {
    if (from >= records.size())
        return;
    for (std::size_t i = from; i < records.size(); ++i) {
        cache.erase(records[i].layoutId);
        dirtyCount -= records[i].dirty ? 1 : 0;
    }
    laidEnd = startOf(from);
    records.erase(records.begin() + std::ptrdiff_t(from), records.end());
    // A pending shift that starts beyond the remaining records has nothing left to move, and would
    // name an index that is gone.
    if (shift.active() && shift.from >= records.size())
        shift = PendingShift();
    finished = false;
    // Caps the hint at one past the last remaining record.
    dirtyHint = std::min(dirtyHint, records.size());
}

// The first container stands for the whole list; later ones are stored but not returned here.
TextContainer* LayoutManagerPrivate::container() const {
    return containers.empty() ? nullptr : containers.front().get();
}

std::int64_t LayoutManagerPrivate::textLength() const { return storage ? storage->length() : 0; }

// Finds the record of block that covers the character at index; null if the index is not laid out
// or its paragraph does not refer to the block. The block's data sits in an owning record,
// ref.back places earlier: from record 7 a back of 2 leads to records[5]. Its rectangles are
// relative to that record's top, so callers need owner to make them absolute. owner is untouched
// on null, and the returned pointer goes stale when records changes.
BlockRecord* LayoutManagerPrivate::blockInstance(const TextBlock& block, std::int64_t index,
                                                 std::size_t* owner) {
    if (records.empty() || index < 0 || index >= laidEnd)
        return nullptr;
    std::size_t i = recordAt(index);
    const ParagraphRecord& record = records[i];
    for (const BlockRef& ref : record.blockRefs) {
        // A reference reaching back past the first record would wrap the unsigned subtraction
        // below.
        if (ref.back > i)
            continue;
        std::size_t o = i - ref.back;
        BlockRecord& instance = records[o].blocks[ref.slot];
        // Blocks are matched by identity; two blocks with equal contents are different blocks.
        if (instance.block.get() == &block) {
            if (owner)
                *owner = o;
            return &instance;
        }
    }
    return nullptr;
}

// ---- LayoutManager: the text system ---------------------------------------------------------

LayoutManager::LayoutManager() : d_(std::make_unique<LayoutManagerPrivate>(*this)) {}

// Containers are shared and may outlive this object, so their back pointer is cleared, except
// where a container already belongs to another manager.
LayoutManager::~LayoutManager() {
    for (auto& container : d_->containers)
        if (container->layoutManager() == this)
            container->setLayoutManager(nullptr);
}

TextStorage* LayoutManager::textStorage() const { return d_->storage; }

// The existing records describe the previous text, so everything is invalidated before idle work
// starts on the new one. Without a storage the text length is 0 and there is nothing to schedule.
void LayoutManager::setTextStorage(TextStorage* storage) {
    d_->storage = storage;
    d_->invalidateAll();
    if (storage)
        d_->scheduleIdle();
    else
        d_->cancelIdle();
}

// Receives the edited range in offsets of the new text. An edit of attributes alone counts as no
// change in length, whatever changeInLength holds.
void LayoutManager::processEditing(TextStorage&, TextStorageEditActions editedMask,
                                   Range editedRange, std::int64_t changeInLength, Range) {
    bool charactersChanged = contains(editedMask, TextStorageEditActions::editedCharacters);
    std::int64_t change = charactersChanged ? changeInLength : 0;
    // Where the edited range ended in the old text. Replacing two units at 10 by five gives the
    // range {10, 5} and a change of 3, so oldEnd is 12. A composition at 20 then moves to 23, one
    // at 11, inside the replaced units, goes to 15, and one at 10 stays.
    std::int64_t oldEnd = editedRange.max() - change;
    if (!d_->markedText.empty()) {
        // The composition keeps its place in the text around it.
        if (d_->markedIndex >= oldEnd)
            d_->markedIndex += change;
        else if (d_->markedIndex > editedRange.location)
            d_->markedIndex = editedRange.max();
    }
    // The end passed here belongs to the text before the edit; the change in length goes beside
    // it.
    d_->markDirty(editedRange.location, std::max(oldEnd, editedRange.location), change);
    d_->scheduleIdle();
}

const std::vector<std::shared_ptr<TextContainer>>& LayoutManager::textContainers() const {
    return d_->containers;
}

// The container gets its manager before the move, since the parameter is empty afterwards.
void LayoutManager::addTextContainer(std::shared_ptr<TextContainer> container) {
    if (!container)
        return;
    container->setLayoutManager(this);
    d_->containers.push_back(std::move(container));
    d_->invalidateAll();
}

// Detaches the container while the list still holds it, as erasing may release the last reference.
// An index past the end is ignored.
void LayoutManager::removeTextContainer(std::size_t index) {
    if (index >= d_->containers.size())
        return;
    d_->containers[index]->setLayoutManager(nullptr);
    d_->containers.erase(d_->containers.begin() + std::ptrdiff_t(index));
    d_->invalidateAll();
}

std::weak_ptr<LayoutManagerDelegate> LayoutManager::delegate() const { return d_->delegate; }

void LayoutManager::setDelegate(std::weak_ptr<LayoutManagerDelegate> delegate) {
    d_->delegate = std::move(delegate);
}

// Switches idle work only; queries go on calling layoutRange() for what they need.
void LayoutManager::setBackgroundLayoutEnabled(bool enabled) {
    d_->backgroundLayout = enabled;
    if (enabled)
        d_->scheduleIdle();
    else
        d_->cancelIdle();
}

// ---- Mapping --------------------------------------------------------------------------------

std::int64_t LayoutManager::numberOfGlyphs() const { return d_->textLength(); }

namespace {

// Cuts range to 0..length. The end is clamped no lower than the start, so a range wholly outside
// becomes an empty one at the nearer edge: with a length of 10, {8, 5} gives {8, 2} and {15, 3}
// gives {10, 0}.
Range clampRange(Range range, std::int64_t length) {
    std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length);
    std::int64_t end = std::clamp<std::int64_t>(range.max(), start, length);
    return {start, end - start};
}

} // namespace

// With one glyph index per UTF-16 unit the mapping is a plain cut to the text and needs no layout.
// The actual range is therefore the returned one.
Range LayoutManager::glyphRange(Range characterRange, Range* actualCharacterRange) const {
    Range range = clampRange(characterRange, d_->textLength());
    if (actualCharacterRange)
        *actualCharacterRange = range;
    return range;
}

Range LayoutManager::characterRange(Range glyphRange, Range* actualGlyphRange) const {
    Range range = clampRange(glyphRange, d_->textLength());
    if (actualGlyphRange)
        *actualGlyphRange = range;
    return range;
}

// The length itself is a possible answer, the place after the last unit, so the result is not
// always the index of a character.
std::int64_t LayoutManager::characterIndex(std::int64_t glyphIndex) const {
    return std::clamp<std::int64_t>(glyphIndex, 0, d_->textLength());
}

// ---- Layout -----------------------------------------------------------------------------------

void LayoutManager::ensureLayout() { d_->layoutAll(); }

void LayoutManager::ensureLayoutForCharacterRange(Range characterRange) {
    d_->layoutRange(characterRange.location, characterRange.max());
}

void LayoutManager::ensureLayout(Rect rect) { d_->layoutRangeY(rect.minY(), rect.maxY()); }

// Looks without laying anything out. Starting at firstDirty() relies on no estimated record lying
// before the first dirty one, and the early break on tops that increase. A record at 100 with an
// advance of 40 answers for 139 but not for 140.
bool LayoutManager::isHeightEstimatedAt(double y) const {
    const auto& d = *d_;
    if (!d.hasEstimates())
        return false;
    for (std::size_t i = d.firstDirty(); i < d.records.size(); ++i) {
        const double top = d.topOf(i);
        if (top > y)
            break;
        if (d.records[i].estimated && y < top + d.records[i].advance)
            return true;
    }
    return false;
}

// Returns -1 when there is no estimate to report: layout has not finished, there are no records,
// or none of them is estimated. Otherwise the bottom is that of the last record or of the extra
// fragment, whichever is lower on the page.
double LayoutManager::estimatedTextBottom() const {
    if (!d_->finished || d_->records.empty() || !d_->hasEstimates())
        return -1;
    const double bottom = d_->topOf(d_->records.size() - 1) + d_->records.back().advance;
    return d_->extraFragment.isNull() ? bottom : std::max(bottom, d_->extraFragment.maxY());
}

// A dirty record lies before laidEnd, so its start is the earlier answer; laidEnd counts only when
// no record is dirty.
std::int64_t LayoutManager::firstUnlaidCharacterIndex() {
    std::size_t dirty = d_->firstDirty();
    if (dirty < d_->records.size())
        return d_->startOf(dirty);
    return d_->laidEnd;
}

// Reports without starting layout; an empty range, or one beginning at or past the end of the
// text, counts as laid out. Suppose the text is laid out to 100 and the only dirty record is an
// estimated one over 0..50: {60, 10} is laid out, {40, 30} is not. If that record were dirty but
// not estimated, both would be refused.
bool LayoutManager::isLaidOut(Range characterRange) const {
    const auto& d = *d_;
    const std::int64_t end = std::min(characterRange.max(), d.textLength());
    if (characterRange.location >= end)
        return true;
    if (end > d.laidEnd)
        return false;
    // Text waiting to be laid out again above the range may move it; an estimate above it is
    // the part not laid out yet, which the layout below it does not wait for.
    for (std::size_t i = d.firstDirty(); i < d.records.size() && d.startOf(i) < end; ++i) {
        if (!d.records[i].dirty)
            continue;
        if (!d.records[i].estimated || d.endOf(i) > characterRange.location)
            return false;
    }
    return true;
}

// The text keeps its length, hence the change of 0. An empty range is passed on too, which
// setMarkedText() relies on to name a bare position.
void LayoutManager::invalidateLayout(Range characterRange, Range* actualCharacterRange) {
    Range range = clampRange(characterRange, d_->textLength());
    d_->markDirty(range.location, range.max(), 0);
    if (actualCharacterRange)
        *actualCharacterRange = range;
    d_->scheduleIdle();
}

void LayoutManager::textContainerChangedGeometry() {
    d_->invalidateAll();
    d_->scheduleIdle();
}

// ---- Queries ----------------------------------------------------------------------------------

TextContainer* LayoutManager::textContainer(std::int64_t glyphIndex, Range* effectiveGlyphRange) {
    // An index outside the text gives null and leaves effectiveGlyphRange unwritten. For one
    // inside, the range is the whole text, as a single container answers for all of it.
    if (glyphIndex < 0 || glyphIndex >= d_->textLength())
        return nullptr;
    d_->layoutRange(glyphIndex, glyphIndex + 1);
    if (effectiveGlyphRange)
        *effectiveGlyphRange = {0, d_->textLength()};
    return d_->container();
}

namespace {

struct LineHit {
    std::size_t record = 0;
    std::size_t line = 0;
    bool found = false;
};

// Lays out the character before searching and then checks laidEnd again, so that recordAt() is not
// asked about text without a record.
LineHit findLine(LayoutManagerPrivate& d, std::int64_t index) {
    if (index < 0 || index >= d.textLength())
        return {};
    d.layoutRange(index, index + 1);
    if (index >= d.laidEnd || d.records.empty())
        return {};
    std::size_t r = d.recordAt(index);
    const ParagraphRecord& record = d.records[r];
    std::int64_t offset = index - d.startOf(r);
    // Finds the first line starting after offset, then steps back one. With lines starting at 0,
    // 12 and 30, offset 12 stops at the third line and yields index 1. The lines must be in
    // ascending order of start.
    auto it = std::upper_bound(
        record.lines.begin(), record.lines.end(), offset,
        [](std::int64_t value, const LineRecord& line) { return value < line.start; });
    // No line starts at or before offset, which includes a record without lines; stepping back
    // would leave the vector.
    if (it == record.lines.begin())
        return {};
    return {r, std::size_t(it - record.lines.begin()) - 1, true};
}

// Adds only the record's top; horizontal positions are stored without a paragraph offset.
Rect absolute(const Rect& rect, double top) { return rect.offsetBy(0, top); }

} // namespace

// When no line is found the result is the zero rectangle and effectiveGlyphRange keeps its old
// value, so callers cannot take it as filled in.
Rect LayoutManager::lineFragmentRect(std::int64_t glyphIndex, Range* effectiveGlyphRange) {
    LineHit hit = findLine(*d_, glyphIndex);
    if (!hit.found)
        return Rect::zero();
    const LineRecord& line = d_->records[hit.record].lines[hit.line];
    if (effectiveGlyphRange)
        *effectiveGlyphRange = {d_->startOf(hit.record) + line.start, line.length};
    return absolute(line.rect, d_->topOf(hit.record));
}

Rect LayoutManager::lineFragmentUsedRect(std::int64_t glyphIndex, Range* effectiveGlyphRange) {
    LineHit hit = findLine(*d_, glyphIndex);
    if (!hit.found)
        return Rect::zero();
    const LineRecord& line = d_->records[hit.record].lines[hit.line];
    if (effectiveGlyphRange)
        *effectiveGlyphRange = {d_->startOf(hit.record) + line.start, line.length};
    return absolute(line.used, d_->topOf(hit.record));
}

// The x is measured from the left edge of the line fragment, not of the container: boundingRect()
// adds rect.minX() to the same sum.
Point LayoutManager::location(std::int64_t glyphIndex) {
    LineHit hit = findLine(*d_, glyphIndex);
    if (!hit.found)
        return {};
    const LineRecord& line = d_->records[hit.record].lines[hit.line];
    ParagraphLayout* layout = d_->layoutFor(hit.record);
    double x = line.textLeft;
    // With no layout, or one with fewer lines than the record, x stays at the left edge of the
    // line's text. The offset handed over counts from the start of the paragraph, not of the line.
    if (layout && hit.line < layout->lines().size())
        x += layout->xForOffset(hit.line, std::size_t(glyphIndex - d_->startOf(hit.record)));
    return {x, line.baseline};
}

// Visits, in text order, whole lines that share at least one character with the range, even where
// the range begins or ends inside them. References into records are held while visit runs, so it
// must not change the text or the records.
void LayoutManager::enumerateLineFragments(Range glyphRange, const LineFragmentVisitor& visit) {
    Range range = clampRange(glyphRange, d_->textLength());
    if (range.empty())
        return;
    d_->layoutRange(range.location, range.max());
    // Limits the walk to text that has records, should layout end before the requested range does.
    std::int64_t end = std::min(range.max(), d_->laidEnd);
    if (d_->records.empty() || range.location >= end)
        return;
    for (std::size_t r = d_->recordAt(range.location); r < d_->records.size(); ++r) {
        std::int64_t start = d_->startOf(r);
        if (start >= end)
            break;
        double top = d_->topOf(r);
        for (const LineRecord& line : d_->records[r].lines) {
            Range lineRange{start + line.start, line.length};
            // Both ranges are half-open: a line over 20..30 is left out for a range that starts at
            // 30.
            if (lineRange.max() <= range.location || lineRange.location >= end)
                continue;
            bool stop = false;
            visit(absolute(line.rect, top), absolute(line.used, top), d_->container(), lineRange,
                  stop);
            if (stop)
                return;
        }
    }
}

// Unites one rectangle per touched line, as high as the line fragment but only as wide as the
// characters of the range on it.
Rect LayoutManager::boundingRect(Range glyphRange) {
    Range range = clampRange(glyphRange, d_->textLength());
    // Starting from the null rectangle keeps the origin out of the union, which a zero rectangle
    // would draw in. Callers get zero, not null, if nothing was added.
    Rect result = Rect::null();
    if (range.empty())
        return Rect::zero();
    enumerateLineFragments(range, [&](Rect rect, Rect, TextContainer*, Range lineRange, bool&) {
        std::size_t r = d_->recordAt(lineRange.location);
        const ParagraphRecord& record = d_->records[r];
        std::int64_t base = d_->startOf(r);
        std::size_t lineIndex = 0;
        // The visitor is told the line's range but not its index, so this finds the last line that
        // starts at or before it.
        while (lineIndex + 1 < record.lines.size() &&
               record.lines[lineIndex + 1].start <= lineRange.location - base)
            ++lineIndex;
        const LineRecord& line = record.lines[lineIndex];
        ParagraphLayout* layout = d_->layoutFor(r);
        double left = rect.minX();
        double right = rect.minX();
        if (layout && lineIndex < layout->lines().size()) {
            // Both ends are cut to the line and counted from the paragraph's start. For the range
            // {105, 20} and the line {100, 10} in a paragraph starting at 90, from is 15 and to is
            // 20.
            std::int64_t from = std::max(range.location, lineRange.location) - base;
            std::int64_t to = std::min(range.max(), lineRange.max()) - base;
            auto span = layout->spanOnLine(lineIndex, std::size_t(from), std::size_t(to));
            if (span) {
                left = rect.minX() + line.textLeft + span->first;
                right = rect.minX() + line.textLeft + span->second;
            } else {
                // Without a span the line contributes a rectangle of no width at the position of
                // from.
                left = right =
                    rect.minX() + line.textLeft + layout->xForOffset(lineIndex, std::size_t(from));
            }
        }
        result = result.unionWith(Rect(left, rect.minY(), right - left, rect.height()));
    });
    return result.isNull() ? Rect::zero() : result;
}

// Needs the layout of the whole text, so its cost grows with the text and not with what is on
// screen.
Rect LayoutManager::usedRect() {
    d_->layoutAll();
    Rect result = Rect::null();
    for (std::size_t r = 0; r < d_->records.size(); ++r) {
        double top = d_->topOf(r);
        for (const LineRecord& line : d_->records[r].lines)
            result = result.unionWith(absolute(line.used, top));
    }
    // The extra line's rectangles are already absolute, unlike those in the records, so no top is
    // added.
    if (!d_->extraUsed.isNull())
        result = result.unionWith(d_->extraUsed);
    return result.isNull() ? Rect::zero() : result;
}

// Asks for layout at the end of the text before reading the fragment. A null fragment means there
// is none and is handed out as zero.
Rect LayoutManager::extraLineFragmentRect() {
    d_->layoutRange(d_->textLength(), d_->textLength());
    return d_->extraFragment.isNull() ? Rect::zero() : d_->extraFragment;
}

Rect LayoutManager::extraLineFragmentUsedRect() {
    d_->layoutRange(d_->textLength(), d_->textLength());
    return d_->extraUsed.isNull() ? Rect::zero() : d_->extraUsed;
}

// ---- Text blocks -----------------------------------------------------------------------------

Rect LayoutManager::layoutRect(const TextBlock& block, Range glyphRange) {
    // Only the start of glyphRange selects the block; its length is ignored. Layout comes first
    // because blockInstance() returns null at or beyond laidEnd.
    d_->layoutRange(glyphRange.location, glyphRange.location + 1);
    std::size_t owner = 0;
    BlockRecord* instance = d_->blockInstance(block, glyphRange.location, &owner);
    return instance ? absolute(instance->layoutRect, d_->topOf(owner)) : Rect::zero();
}

Rect LayoutManager::boundsRect(const TextBlock& block, Range glyphRange) {
    return boundsRect(block, glyphRange.location, nullptr);
}

// The effective range spans the whole block, from the start of the owning record, and not just the
// paragraph at glyphIndex. Where the character is not in the block, the range is set to notFound
// and the rectangle is zero.
Rect LayoutManager::boundsRect(const TextBlock& block, std::int64_t glyphIndex,
                               Range* effectiveGlyphRange) {
    d_->layoutRange(glyphIndex, glyphIndex + 1);
    std::size_t owner = 0;
    BlockRecord* instance = d_->blockInstance(block, glyphIndex, &owner);
    if (!instance) {
        if (effectiveGlyphRange)
            *effectiveGlyphRange = {Range::notFound, 0};
        return Rect::zero();
    }
    if (effectiveGlyphRange)
        *effectiveGlyphRange = {d_->startOf(owner), instance->length};
    return absolute(instance->boundsRect, d_->topOf(owner));
}

// Starts no layout, so nothing is stored if the character has not been laid out or is not in the
// block. The owner's top is taken off again: a y of 130 in a record at 100 is kept as 30, and
// layoutRect() returns 130.
void LayoutManager::setLayoutRect(Rect rect, const TextBlock& block, Range glyphRange) {
    std::size_t owner = 0;
    if (BlockRecord* instance = d_->blockInstance(block, glyphRange.location, &owner))
        instance->layoutRect = rect.offsetBy(0, -d_->topOf(owner));
}

void LayoutManager::setBoundsRect(Rect rect, const TextBlock& block, Range glyphRange) {
    std::size_t owner = 0;
    if (BlockRecord* instance = d_->blockInstance(block, glyphRange.location, &owner))
        instance->boundsRect = rect.offsetBy(0, -d_->topOf(owner));
}

// ---- Direct edits ----------------------------------------------------------------------------

void LayoutManager::setLineFragmentRect(Rect rect, Range glyphRange, Rect usedRect) {
    // Cut to laidEnd, not to the text length: only lines that exist can be moved, and none are
    // laid out for this call.
    Range range = clampRange(glyphRange, d_->laidEnd);
    if (range.empty() || d_->records.empty())
        return;
    double dx = 0;
    double dy = 0;
    double usedDx = 0;
    double usedDy = 0;
    bool first = true;
    for (std::size_t r = d_->recordAt(range.location); r < d_->records.size(); ++r) {
        std::int64_t start = d_->startOf(r);
        if (start >= range.max())
            break;
        double top = d_->topOf(r);
        for (LineRecord& line : d_->records[r].lines) {
            std::int64_t lineStart = start + line.start;
            if (lineStart + line.length <= range.location || lineStart >= range.max())
                continue;
            // The first touched line takes the given rectangles as they are; the later ones keep
            // their size and move by the same distance. If the first goes from y 100 to 110, lines
            // at 120 and 140 go to 130 and 150. Used rectangles follow a distance of their own.
            if (first) {
                Rect current = absolute(line.rect, top);
                Rect currentUsed = absolute(line.used, top);
                // The distances must be taken before line.rect and line.used are replaced below,
                // or they would come out as 0.
                dx = rect.minX() - current.minX();
                dy = rect.minY() - current.minY();
                usedDx = usedRect.minX() - currentUsed.minX();
                usedDy = usedRect.minY() - currentUsed.minY();
                line.rect = rect.offsetBy(0, -top);
                line.used = usedRect.offsetBy(0, -top);
                first = false;
                continue;
            }
            // A distance is the same in relative and absolute coordinates, so top plays no part
            // here.
            line.rect = line.rect.offsetBy(dx, dy);
            line.used = line.used.offsetBy(usedDx, usedDy);
        }
    }
}

// ---- Drawing ---------------------------------------------------------------------------------

const DrawingTarget& LayoutManager::drawingTarget() const { return d_->target; }

void LayoutManager::setDrawingTarget(DrawingTarget target) { d_->target = target; }

const std::u16string& LayoutManager::markedText() const { return d_->markedText; }

std::int64_t LayoutManager::markedTextIndex() const { return d_->markedIndex; }

// The old place is invalidated while the fields still name it and the new one after they are set,
// so a composition that moves between paragraphs has both typeset again.
void LayoutManager::setMarkedText(std::u16string_view text, std::int64_t index) {
    index = std::clamp<std::int64_t>(index, 0, d_->textLength());
    // With no text before or after, the index makes no difference and nothing is invalidated.
    if (text == d_->markedText && (text.empty() || index == d_->markedIndex))
        return;
    // The paragraphs that show the old and the new composition are typeset again.
    if (!d_->markedText.empty())
        invalidateLayout(Range(std::min(d_->markedIndex, d_->textLength()), 0));
    d_->markedText = std::u16string(text);
    d_->markedIndex = index;
    if (!text.empty())
        invalidateLayout(Range(index, 0));
}

void LayoutManager::setLinkDisplayAttributes(AttributeDictionary attributes) {
    // The identity test comes first, as it can spare comparing the contents.
    if (attributes.isIdenticalTo(d_->linkAttributes) || attributes == d_->linkAttributes)
        return;
    d_->linkAttributes = std::move(attributes);
    // Colours and underlines are part of the cached layouts' decorations; the geometry stays.
    ++d_->decorationGeneration;
}

std::uint64_t LayoutManager::paragraphsTypeset() const { return d_->typesetCount; }

std::uint64_t LayoutManager::layoutsRebuilt() const { return d_->rebuildCount; }

void LayoutManager::setLayoutCacheBudget(std::size_t bytes) { d_->cache.setBudget(bytes); }
std::size_t LayoutManager::layoutCacheBudget() const { return d_->cache.budget(); }

// A negative length counts as 0. Everything is invalidated even when the value stays the same.
void LayoutManager::setPieceLength(std::int64_t units) {
    d_->pieceLength = std::max<std::int64_t>(0, units);
    d_->invalidateAll();
    d_->scheduleIdle();
}

namespace {

// Two decimals keep dumps comparable as text. Output too long for the buffer is cut by snprintf,
// but still terminated.
std::string format(const Rect& r) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%.2f %.2f %.2f %.2f)", r.x(), r.y(), r.width(),
                  r.height());
    return buffer;
}

} // namespace

// Lays out the whole text, then prints record by record: the blocks a record owns, then its lines,
// and the extra line last. A block is listed once, at its owner, with the owner's start; the
// paragraphs that merely refer to it do not repeat it.
std::string LayoutManager::dump() {
    d_->layoutAll();
    std::string out;
    char buffer[96];
    for (std::size_t r = 0; r < d_->records.size(); ++r) {
        const ParagraphRecord& record = d_->records[r];
        double top = d_->topOf(r);
        std::int64_t start = d_->startOf(r);
        for (std::size_t level = 0; level < record.blocks.size(); ++level) {
            const BlockRecord& block = record.blocks[level];
            std::snprintf(buffer, sizeof buffer, "block %lld+%lld ", (long long)start,
                          (long long)block.length);
            out += buffer + std::string("layout ") + format(absolute(block.layoutRect, top)) +
                   " bounds " + format(absolute(block.boundsRect, top)) + "\n";
        }
        for (const LineRecord& line : record.lines) {
            std::snprintf(buffer, sizeof buffer, "line %lld+%d ", (long long)(start + line.start),
                          line.length);
            // Appends behind the text already in buffer, with the size reduced by what that takes
            // up.
            std::snprintf(buffer + std::strlen(buffer), sizeof buffer - std::strlen(buffer),
                          "base %.2f ", line.baseline);
            out += buffer + format(absolute(line.rect, top)) + " used " +
                   format(absolute(line.used, top)) + "\n";
        }
    }
    if (!d_->extraFragment.isNull())
        out += "extra " + format(d_->extraFragment) + " used " + format(d_->extraUsed) + "\n";
    return out;
}

} // namespace platform
