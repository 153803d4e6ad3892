// Starting layout where it is needed: a query far beyond the laid-out text lays out near its
// target instead of everything above it. The text skipped is held by estimated records (no
// lines, an estimated height), which begin and end at clean boundaries, so that layout can
// start at either end of one as it would after any paragraph outside text blocks. Queries lay
// out the parts of estimates they reach; the idle slices lay out the rest from the top.

#include "platform/text/LayoutManagerPrivate.hpp"

#include "platform/foundation/TextLines.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// UTF-16 units beyond the laid-out text from which a query jumps instead of laying out all of
// them: a fifth of a second of typesetting or so. Nearer text is laid out whole, so its
// geometry is exact at once; beyond it, waiting would be worse than an estimated height.
constexpr std::int64_t jumpDistance = 262144;
// UTF-16 units laid out before a character a query asks for, when it lies in an estimate: a
// couple of screenfuls, so that the screen showing the character, and the lines above it,
// are laid out with it and do not move when the estimate above is replaced.
constexpr std::int64_t leadCharacters = 16384;
// Points per UTF-16 unit when too little text is laid out to measure it on: a line of about
// 17 points per 70 characters.
constexpr double defaultPointsPerCharacter = 0.25;

ParagraphRecord makeEstimate(std::int64_t start, std::int64_t length, double top, double height) {
    ParagraphRecord record;
    record.start = start;
    record.length = length;
    record.top = top;
    // Whole points: sums and differences of laid-out heights with estimates stay exact, so
    // a part laid out below an estimate ends where it would have from the top.
    record.advance = std::max(0.0, std::round(height));
    record.dirty = true;
    record.estimated = true;
    return record;
}

} // namespace

// ---- Clean boundaries ------------------------------------------------------------------------

bool LayoutManagerPrivate::hasTextBlocksAt(std::int64_t index) const {
    const AttributeRuns& runs = storage->runs();
    const auto* style =
        runs.attributesOf(runs.indexAt(index))
            .get<std::shared_ptr<const ParagraphStyle>>(AttributeName::paragraphStyle);
    return style && *style && !(*style)->textBlocks().empty();
}

std::int64_t LayoutManagerPrivate::cleanBoundaryAtOrBefore(std::int64_t index,
                                                           std::int64_t lowest) const {
    const TextStorage& text = *storage;
    const std::int64_t length = text.length();
    index = std::min(index, length - 1);
    // Whether a paragraph starts at p: after a terminator, not between the halves of CR LF.
    auto startsParagraph = [&](std::int64_t p) {
        if (p == 0)
            return true;
        const char16_t before = text.characterAt(p - 1);
        return isParagraphTerminator(before) && !(before == u'\r' && text.characterAt(p) == u'\n');
    };
    std::int64_t p = index;
    while (p > lowest && !startsParagraph(p))
        --p;
    while (p > lowest) {
        if (!hasTextBlocksAt(p) && (p == 0 || !hasTextBlocksAt(p - 1)))
            return p;
        --p;
        while (p > lowest && !startsParagraph(p))
            --p;
    }
    return -1;
}

// ---- Records ---------------------------------------------------------------------------------

bool LayoutManagerPrivate::hasEstimates() const {
    if (!mayHaveEstimates)
        return false;
    for (std::size_t i = firstDirty(); i < records.size(); ++i)
        if (records[i].estimated)
            return true;
    mayHaveEstimates = false;
    return false;
}

void LayoutManagerPrivate::splitEstimate(std::size_t e, std::int64_t at) {
    settleShift(e + 1); // the new record after e must not owe the shift
    const std::int64_t start = startOf(e);
    const std::int64_t length = records[e].length;
    const double height = records[e].advance;
    const double head = std::floor(height * double(at - start) / double(length));
    records[e].length = at - start;
    records[e].advance = head;
    ParagraphRecord tail = makeEstimate(at, start + length - at, topOf(e) + head, height - head);
    records.insert(records.begin() + std::ptrdiff_t(e) + 1, std::move(tail));
    if (shift.active())
        ++shift.from;
    ++dirtyCount;
    dirtyHint = std::min(dirtyHint, e);
}

void LayoutManagerPrivate::stopInEstimate(std::size_t from, std::size_t estimate, std::int64_t c,
                                          double y, std::vector<ParagraphRecord>& fresh) {
    const std::int64_t end = endOf(estimate);
    const double bottom = topOf(estimate) + records[estimate].advance;
    // What is left keeps the rest of the estimate's height, so that the text below stays in
    // place; when the laid-out part already took more, it moves down by the difference.
    const double restHeight = std::max(0.0, std::round(bottom - y));
    fresh.push_back(makeEstimate(c, end - c, y, restHeight));
    const std::size_t rest = from + fresh.size() - 1;
    splice(from, estimate + 1, fresh);
    ++dirtyCount;
    dirtyHint = std::min(dirtyHint, rest);
    const double dy = y + records[rest].advance - bottom;
    addShift(rest + 1, 0, dy);
    if (finished) {
        extraFragment = extraFragment.offsetBy(0, dy);
        extraUsed = extraUsed.offsetBy(0, dy);
    }
}

void LayoutManagerPrivate::resolveEstimate(std::size_t e, std::int64_t index,
                                           std::int64_t limitCharacter, double limitY,
                                           double deadline) {
    const std::int64_t start = startOf(e);
    const std::int64_t end = endOf(e);
    std::size_t before = SIZE_MAX; // the estimate left above the part laid out
    if (index > start) {
        const std::int64_t boundary = cleanBoundaryAtOrBefore(std::min(index, end - 1), start);
        if (boundary > start) {
            splitEstimate(e, boundary);
            before = e++;
        }
    }
    std::size_t from = e;
    while (from > 0 && records[from - 1].hasBlocks())
        --from;
    const bool hasNext = e + 1 < records.size();
    const double nextTop = hasNext ? topOf(e + 1) : 0;
    run(from, limitCharacter, limitY, deadline, e);
    if (!hasNext)
        return;
    const std::size_t next = recordAt(end);
    if (startOf(next) != end)
        return;
    double dy = topOf(next) - nextTop;
    if (dy != 0 && before != SIZE_MAX && records[before].estimated &&
        records[before].advance - dy >= 0) {
        // The estimate above takes the difference: what was laid out lands where the text
        // after it already stands.
        records[before].advance -= dy;
        addShift(before + 1, 0, -dy);
        if (finished) {
            extraFragment = extraFragment.offsetBy(0, -dy);
            extraUsed = extraUsed.offsetBy(0, -dy);
        }
        dy = 0;
    }
    if (dy != 0)
        notifyShift(nextTop, dy);
}

bool LayoutManagerPrivate::jumpTowards(std::int64_t index) {
    const std::int64_t length = textLength();
    if (finished || index - laidEnd <= jumpDistance)
        return false;
    const std::int64_t lowest = laidEnd + jumpDistance / 2;
    const std::int64_t boundary =
        cleanBoundaryAtOrBefore(std::max(lowest + 1, index - leadCharacters), lowest);
    if (boundary <= laidEnd)
        return false;
    settleAllShifts();
    const double bottom = records.empty() ? 0 : records.back().top + records.back().advance;
    const double rate = pointsPerCharacter();
    ParagraphRecord above =
        makeEstimate(laidEnd, boundary - laidEnd, bottom, rate * double(boundary - laidEnd));
    ParagraphRecord below = makeEstimate(boundary, length - boundary, bottom + above.advance,
                                         rate * double(length - boundary));
    records.push_back(std::move(above));
    records.push_back(std::move(below));
    dirtyCount += 2;
    mayHaveEstimates = true;
    dirtyHint = std::min(dirtyHint, records.size() - 2);
    laidEnd = length;
    finished = true; // the records reach the end; the extra fragment waits for the last part
    extraFragment = extraUsed = Rect::null();
    notifiedComplete = false;
    return true;
}

double LayoutManagerPrivate::pointsPerCharacter() const {
    // As tall per character as the text laid out so far (the top of the text, usually).
    const double bottom = records.empty() ? 0 : topOf(records.size() - 1) + records.back().advance;
    return laidEnd >= 2048 && bottom > 0 ? bottom / double(laidEnd) : defaultPointsPerCharacter;
}

// ---- Queries ---------------------------------------------------------------------------------

std::size_t LayoutManagerPrivate::dirtyRecordFor(std::int64_t from, std::int64_t to) const {
    for (std::size_t i = firstDirty(); i < records.size(); ++i) {
        const std::int64_t start = startOf(i);
        if (start >= to)
            break;
        if (!records[i].dirty)
            continue;
        if (!records[i].estimated || start + records[i].length > from)
            return i;
    }
    return records.size();
}

std::size_t LayoutManagerPrivate::dirtyRecordForY(double minY, double maxY) const {
    // The lines the range reaches into, and the line at its top: a range of no height stands
    // for the line at its height, and one above the text for the first line.
    const double first = std::max(minY, 0.0);
    for (std::size_t i = firstDirty(); i < records.size(); ++i) {
        const ParagraphRecord& record = records[i];
        const double top = topOf(i);
        if (!record.dirty)
            continue;
        if (top > maxY && top > first)
            break;
        if (!record.estimated)
            return i;
        if (record.advance > 0 && top + record.advance > minY && (top < maxY || top <= first))
            return i;
    }
    return records.size();
}

void LayoutManagerPrivate::layoutRange(std::int64_t from, std::int64_t to) {
    if (!storage || !container())
        return;
    const std::int64_t length = textLength();
    // The end of the text needs its last paragraph, and the layout finished there.
    const bool toEnd = to >= length;
    if (toEnd)
        from = std::min(from, std::max<std::int64_t>(0, length - 1));
    to = std::min(to, length);
    for (;;) {
        const std::size_t dirty = dirtyRecordFor(from, std::max(to, from + 1));
        if (dirty < records.size()) {
            if (records[dirty].estimated)
                resolveEstimate(dirty, std::max(startOf(dirty), from - leadCharacters),
                                toEnd ? length : to, infinity, infinity);
            else
                relayout(dirty);
            continue;
        }
        if (finished || (laidEnd >= to && !toEnd))
            break;
        if (jumpTowards(from))
            continue;
        run(records.size(), toEnd ? std::numeric_limits<std::int64_t>::max() : to, infinity,
            infinity, SIZE_MAX);
    }
    noteProgress();
}

void LayoutManagerPrivate::layoutRangeY(double minY, double maxY) {
    if (!storage || !container())
        return;
    // A height that is no number is taken as the top: it would lay out the whole text.
    minY = std::isnan(minY) ? 0 : minY;
    maxY = std::isnan(maxY) ? minY : maxY;
    for (;;) {
        const std::size_t dirty = dirtyRecordForY(minY, maxY);
        if (dirty < records.size()) {
            if (records[dirty].estimated) {
                // The character as far into the estimate as the height is (proportionally).
                const ParagraphRecord& record = records[dirty];
                const double top = topOf(dirty);
                const double through = std::clamp((minY - top) / record.advance, 0.0, 1.0);
                const std::int64_t index =
                    startOf(dirty) + std::int64_t(through * double(record.length - 1));
                resolveEstimate(dirty, index, std::numeric_limits<std::int64_t>::max(), maxY,
                                infinity);
            } else {
                relayout(dirty);
            }
            continue;
        }
        const double bottom =
            records.empty() ? 0 : topOf(records.size() - 1) + records.back().advance;
        if (finished || (!records.empty() && bottom > maxY))
            break;
        // Far below the laid-out text (a view scrolled far down whose layout was dropped): the
        // character as far down as the height is, at the rate of the text laid out so far.
        if (minY > bottom &&
            jumpTowards(laidEnd + std::int64_t(std::min((minY - bottom) / pointsPerCharacter(),
                                                        double(textLength())))))
            continue;
        // Lines down to the one at maxY, and at least the first line (the nearest to a height
        // above the text). A run stops at the first clean boundary its flow reaches at or past
        // its limit: just past both, so that it lays out at least a paragraph, as it must for
        // this loop to end (its flow starts at the bottom, at most maxY, or at 0 with none).
        run(records.size(), std::numeric_limits<std::int64_t>::max(),
            std::nextafter(std::max(maxY, 0.0), infinity), infinity, SIZE_MAX);
    }
    noteProgress();
}

void LayoutManagerPrivate::notifyShift(double below, double dy) {
    if (TextContainer* shown = container(); shown && shown->layoutObserver())
        shown->layoutObserver()->textLayoutDidShift(below, dy);
}

} // namespace platform
