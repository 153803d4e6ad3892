// Typesetting: paragraphs in order from a clean boundary (no text block open), placing their
// text blocks and table rows, then their lines. Edits mark records dirty; re-layout starts at
// the clean boundary before the first dirty record and stops at the first unchanged paragraph
// it reaches at a clean boundary, moving every record after it by the change in height.

#include "platform/text/LayoutManagerPrivate.hpp"

#include "platform/foundation/CallbackBoundary.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

constexpr double unbounded = 1e7; // height of the rectangle an open block lays out in
// Half a frame at 60 Hz: a background slice leaves the rest of the frame to input and drawing.
constexpr double idleSliceSeconds = 0.008;
// An edit over more paragraphs than a couple of screenfuls (or more characters than a few
// pages of prose) would stall the keystroke if typeset at once: its layout is dropped instead
// and done lazily, only as far as the view shows.
constexpr std::size_t largeEditParagraphs = 64;
constexpr std::int64_t largeEditCharacters = 32768;
// Lines broken anew after an edit in a long paragraph need not meet the old line starts again
// (a text that repeats itself can keep them apart to its end): past a few pieces, the rest of
// the paragraph is left to be laid out again when it is shown, a few pieces at a time.
constexpr std::size_t piecesBeforeDeferring = 3;
// Characters laid out before their density of records predicts how many the whole text needs.
constexpr std::int64_t minimumSampleForReserve = 16384;

double now() { return double(g_get_monotonic_time()) / 1e6; }

} // namespace

// ---- Paragraphs of the storage -----------------------------------------------------------------

bool LayoutManagerPrivate::startsInsideParagraph(std::int64_t index) const {
    return index > 0 && index <= textLength() &&
           !isParagraphTerminator(storage->characterAt(index - 1));
}

ParagraphInput LayoutManagerPrivate::paragraphAt(std::int64_t index, std::int64_t window) const {
    // Read unit by unit: the storage's gap stays at the last edit.
    const TextStorage& text = *storage;
    std::int64_t length = text.length();
    // A composition is shown in a paragraph laid out whole (from its line start on).
    if (!markedText.empty() && markedIndex >= index && markedIndex <= index + 2 * window)
        window = 0;
    // A paragraph (or rest of one) up to twice the window is laid out whole: pieces are kept
    // to at least a window, so that the line left over at each cut costs little.
    const std::int64_t scanEnd = window > 0 ? std::min(length, index + 2 * window) : length;
    std::int64_t end = index;
    while (end < scanEnd && !isParagraphTerminator(text.characterAt(end)))
        ++end;
    ParagraphInput input;
    input.continuation = startsInsideParagraph(index);
    if (end == scanEnd && end < length) {
        // A piece: about `window` units, ending after a space where one comes soon, so that
        // the piece's last line (left to the next piece) is not one cut inside a word that a
        // whole layout would break elsewhere; never inside a surrogate pair.
        constexpr std::int64_t wordReach = 1024;
        std::int64_t cut = index + window;
        const std::int64_t reach = std::min(cut + wordReach, end);
        std::int64_t space = cut;
        while (space < reach && text.characterAt(space) != u' ')
            ++space;
        cut = space < reach ? space + 1 : cut;
        if (cut < end && (text.characterAt(cut - 1) & 0xFC00) == 0xD800)
            ++cut;
        input.piece = true;
        input.range = {index, cut - index};
        input.textLength = cut - index;
    } else {
        input.textLength = end - index;
        if (end < length) {
            bool crlf = text.characterAt(end) == u'\r' && text.characterAt(end + 1) == u'\n';
            end += crlf ? 2 : 1;
        }
        input.range = {index, end - index};
    }
    static const std::shared_ptr<const ParagraphStyle> defaultStyle =
        ParagraphStyle::defaultStyle();
    input.style = defaultStyle.get();
    if (index < length) {
        const AttributeRuns& runs = storage->runs();
        const auto* style =
            runs.attributesOf(runs.indexAt(index))
                .get<std::shared_ptr<const ParagraphStyle>>(AttributeName::paragraphStyle);
        if (style && *style)
            input.style = style->get();
    }
    return input;
}

// ---- Records bookkeeping -------------------------------------------------------------------

std::size_t LayoutManagerPrivate::firstDirty() const {
    if (dirtyCount == 0)
        return records.size();
    for (std::size_t i = std::min(dirtyHint, records.size()); i < records.size(); ++i)
        if (records[i].dirty)
            return i;
    return records.size();
}

void LayoutManagerPrivate::invalidateAll() {
    cache.clear();
    knownLines.clear();
    records.clear();
    shift = PendingShift();
    laidEnd = 0;
    finished = false;
    notifiedComplete = false;
    dirtyHint = SIZE_MAX;
    dirtyCount = 0;
    extraFragment = extraUsed = Rect::null();
}

bool LayoutManagerPrivate::editMeetsNextLine(std::int64_t oldStart) const {
    // The line after the last piece begins at laidEnd; only the word there decides whether
    // it could have joined the piece's last line, and no word a line could hold is this long.
    constexpr std::int64_t wordReach = 4096;
    if (oldStart - laidEnd > wordReach)
        return false;
    for (std::int64_t i = laidEnd; i < oldStart; ++i)
        if (isParagraphTerminator(storage->characterAt(i)))
            return false;
    return true;
}

void LayoutManagerPrivate::markDirty(std::int64_t oldStart, std::int64_t oldEnd,
                                     std::int64_t change) {
    notifiedComplete = false;
    if (records.empty()) {
        invalidateAll();
        return;
    }
    if (!finished && records.back().more && oldStart >= laidEnd && editMeetsNextLine(oldStart)) {
        dropRecords(records.size() - 1);
        return;
    }
    if (oldStart > laidEnd || (oldStart == laidEnd && !finished))
        return;
    const TextStorage& text = *storage;
    if (oldStart == laidEnd && oldStart > 0 &&
        isParagraphTerminator(text.characterAt(oldStart - 1)) &&
        text.characterAt(oldStart - 1) != u'\r') {
        finished = false; // text added after the final break: only new paragraphs to lay out
        return;
    }
    std::size_t first = oldStart >= laidEnd ? records.size() - 1 : recordAt(oldStart);
    if (first > 0 && oldStart == startOf(first) && oldStart > 0 && oldStart <= text.length() &&
        text.characterAt(oldStart - 1) == u'\r')
        --first; // a line feed inserted after a carriage return joins them into one break
    // A word edited in the first line of a paragraph's later piece may now fit at the end of
    // the line before, which belongs to the piece before.
    if (first > 0 && records[first].continuation &&
        (records[first].lines.empty() ||
         oldStart <= startOf(first) + records[first].lines.front().length))
        --first;
    if (oldEnd > laidEnd) {
        dropRecords(first);
        return;
    }
    std::size_t last = oldEnd >= laidEnd ? records.size() - 1 : recordAt(oldEnd);
    // Re-layout of a dirty record runs to its end at once; the paragraphs of a large edit (a
    // paste, a slice of styling) are instead held at their old height, as an estimate laid out
    // again where it is shown and in idle slices, and the layout after them stays.
    const bool large =
        last - first > largeEditParagraphs || (oldEnd - oldStart) + change > largeEditCharacters;
    settleShift(last + 1);
    ParagraphRecord merged;
    merged.start = records[first].start;
    merged.length = records[last].start + records[last].length - merged.start + change;
    merged.top = records[first].top;
    merged.advance = records[last].top + records[last].advance - merged.top;
    merged.dirty = true;
    for (std::size_t i = first; i <= last; ++i) {
        merged.hadBlocks = merged.hadBlocks || records[i].hasBlocks();
        merged.estimated = merged.estimated || records[i].estimated || large;
        cache.erase(records[i].layoutId);
        dirtyCount -= records[i].dirty ? 1 : 0;
    }
    ++dirtyCount;
    mayHaveEstimates = mayHaveEstimates || merged.estimated;
    records.erase(records.begin() + std::ptrdiff_t(first) + 1,
                  records.begin() + std::ptrdiff_t(last) + 1);
    records[first] = std::move(merged);
    if (shift.active())
        shift.from -= last - first;
    addShift(first + 1, change, 0);
    laidEnd += change;
    dirtyHint = std::min(dirtyHint, first);
}

void LayoutManagerPrivate::splice(std::size_t from, std::size_t to,
                                  std::vector<ParagraphRecord>& fresh) {
    settleShift(to);
    for (std::size_t i = from; i < to; ++i) {
        cache.erase(records[i].layoutId);
        dirtyCount -= records[i].dirty ? 1 : 0;
    }
    // Block rectangles were kept in container coordinates while their instances were open.
    for (ParagraphRecord& record : fresh)
        for (BlockRecord& block : record.blocks) {
            block.layoutRect = block.layoutRect.offsetBy(0, -record.top);
            block.boundsRect = block.boundsRect.offsetBy(0, -record.top);
        }
    std::ptrdiff_t growth = std::ptrdiff_t(fresh.size()) - std::ptrdiff_t(to - from);
    if (growth > 0)
        reserveRecords(records.size() + std::size_t(growth));
    if (to - from == fresh.size()) {
        std::move(fresh.begin(), fresh.end(), records.begin() + std::ptrdiff_t(from));
    } else {
        records.erase(records.begin() + std::ptrdiff_t(from), records.begin() + std::ptrdiff_t(to));
        records.insert(records.begin() + std::ptrdiff_t(from),
                       std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    if (shift.active())
        shift.from = std::size_t(std::ptrdiff_t(shift.from) + growth);
    // Dirty records before `from` (estimates above a part laid out) keep theirs.
    if (dirtyHint >= from)
        dirtyHint = from + fresh.size();
}

void LayoutManagerPrivate::reserveRecords(std::size_t needed) {
    if (needed <= records.capacity())
        return;
    // Doubling would move every record again each time the table fills: in a text of a
    // hundred thousand paragraphs that is a move of tens of megabytes in one idle slice. The
    // table grows instead to what the whole text will need at the density of records laid out
    // so far (and a margin), while it is still small and cheap to move; the memory is touched
    // only as records fill it.
    std::size_t wanted = std::max(needed, 2 * records.capacity());
    const std::int64_t length = textLength();
    if (laidEnd >= minimumSampleForReserve && laidEnd < length && !records.empty()) {
        const double perCharacter = double(records.size()) / double(laidEnd);
        const double expected = double(records.size()) + perCharacter * double(length - laidEnd);
        wanted = std::max(wanted, std::size_t(expected * 1.25));
    }
    records.reserve(wanted);
}

// ---- Driving layout --------------------------------------------------------------------------

void LayoutManagerPrivate::layoutUpTo(std::int64_t characterIndex) {
    if (!storage || !container())
        return;
    for (;;) {
        std::size_t dirty = firstDirty();
        if (dirty < records.size() && startOf(dirty) < characterIndex) {
            if (records[dirty].estimated)
                resolveEstimate(dirty, startOf(dirty), characterIndex,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity());
            else
                relayout(dirty);
            continue;
        }
        if (finished || laidEnd >= characterIndex)
            break;
        run(records.size(), characterIndex, std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(), SIZE_MAX);
    }
    noteProgress();
}

void LayoutManagerPrivate::layoutAll() { layoutUpTo(std::numeric_limits<std::int64_t>::max()); }

bool LayoutManagerPrivate::isComplete() const { return finished && firstDirty() >= records.size(); }

void LayoutManagerPrivate::relayout(std::size_t dirty) {
    std::size_t from = dirty;
    while (from > 0 && records[from - 1].hasBlocks())
        --from;
    run(from, 0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        dirty);
}

// Lays paragraphs out from record index `from` (a clean boundary). With old records ahead it
// stops at the first unchanged one at a clean boundary past `mustPass`; past the old records it
// stops at a clean boundary once it reached limitCharacter or limitY or ran past the deadline.
void LayoutManagerPrivate::run(std::size_t from, std::int64_t limitCharacter, double limitY,
                               double deadline, std::size_t mustPass) {
    FlowState flow;
    std::int64_t c = from < records.size() ? startOf(from) : laidEnd;
    flow.y = from == 0 ? 0 : topOf(from - 1) + records[from - 1].advance;
    std::size_t old = from;
    std::vector<ParagraphRecord> fresh;
    bool previousHasBlocks = false;
    std::size_t piecesTypeset = 0;
    std::int64_t length = textLength();
    for (;;) {
        while (old < records.size() && endOf(old) <= c)
            ++old;
        bool oldValid = old < records.size() && startOf(old) == c && !records[old].dirty;
        // An estimate ahead is where layout may stop, at its start or inside it.
        bool atEstimate = old < records.size() && records[old].estimated;
        bool clean = flow.stack.empty() && !previousHasBlocks;
        if (c >= length) {
            finishText(flow, fresh);
            splice(from, records.size(), fresh);
            laidEnd = length;
            finished = true;
            return;
        }
        // An unchanged record is met again where it begins in the same way: at a paragraph's
        // start, or at a line start inside one.
        const bool meetsOld = (oldValid && records[old].continuation == startsInsideParagraph(c)) ||
                              (atEstimate && startOf(old) == c);
        if (meetsOld && clean && !records[old].hasBlocks() && !fresh.empty() &&
            (mustPass == SIZE_MAX || old > mustPass)) {
            double dy = flow.y - topOf(old);
            std::size_t resume = from + fresh.size();
            splice(from, old, fresh);
            addShift(resume, 0, dy);
            if (finished) {
                extraFragment = extraFragment.offsetBy(0, dy);
                extraUsed = extraUsed.offsetBy(0, dy);
            }
            return;
        }
        bool limitReached = c >= limitCharacter || flow.y >= limitY || now() > deadline;
        if (atEstimate && startOf(old) < c && clean && limitReached) {
            stopInEstimate(from, old, c, flow.y, fresh);
            return;
        }
        if (old >= records.size() && clean && limitReached) {
            splice(from, records.size(), fresh);
            laidEnd = c;
            finished = false;
            return;
        }
        if (old < records.size() && !atEstimate && clean &&
            piecesTypeset >= piecesBeforeDeferring && fresh.back().more &&
            (mustPass == SIZE_MAX || old > mustPass)) {
            deferRestOfParagraph(from, old, c, flow.y, fresh);
            return;
        }
        ParagraphInput input = paragraphAt(c, pieceLength / 2);
        ParagraphRecord* reuse = nullptr;
        if (oldValid && !input.piece && records[old].length == input.range.length &&
            records[old].continuation == input.continuation && !records[old].more)
            reuse = &records[old];
        // A piece may end where an old record begins, so that re-layout after an edit inside
        // a long paragraph meets the unchanged records again.
        std::int64_t cut = -1;
        for (std::size_t k = old; input.piece && k < records.size() && k < old + 2; ++k) {
            if (startOf(k) > c) {
                if (!records[k].dirty && records[k].continuation)
                    cut = startOf(k);
                break;
            }
        }
        fresh.emplace_back();
        fresh.back().start = c;
        fresh.back().length = input.range.length;
        typesetParagraph(fresh, input, flow, reuse, cut);
        previousHasBlocks = fresh.back().hasBlocks();
        piecesTypeset += fresh.back().more ? 1 : 0;
        c = fresh.back().start + fresh.back().length;
    }
}

void LayoutManagerPrivate::deferRestOfParagraph(std::size_t from, std::size_t old, std::int64_t c,
                                                double y, std::vector<ParagraphRecord>& fresh) {
    std::size_t last = old;
    while (last + 1 < records.size() && records[last].more)
        ++last;
    settleShift(last + 1);
    const double oldBottom = topOf(last) + records[last].advance;
    ParagraphRecord rest;
    rest.start = c;
    rest.length = endOf(last) - c;
    rest.top = y;
    rest.advance = std::max(0.0, oldBottom - y);
    rest.dirty = true;
    for (std::size_t i = old; i <= last; ++i)
        rest.hadBlocks = rest.hadBlocks || records[i].hasBlocks();
    fresh.push_back(std::move(rest));
    const std::size_t resume = from + fresh.size();
    splice(from, last + 1, fresh);
    ++dirtyCount;
    dirtyHint = std::min(dirtyHint, resume - 1);
    const double dy = y + records[resume - 1].advance - oldBottom;
    if (dy != 0) {
        addShift(resume, 0, dy);
        if (finished) {
            extraFragment = extraFragment.offsetBy(0, dy);
            extraUsed = extraUsed.offsetBy(0, dy);
        }
    }
}

// ---- One paragraph ---------------------------------------------------------------------------

static bool isInTableCell(const ParagraphStyle& style);

void LayoutManagerPrivate::typesetParagraph(std::vector<ParagraphRecord>& fresh,
                                            const ParagraphInput& input, FlowState& flow,
                                            ParagraphRecord* reuse, std::int64_t cut) {
    const ParagraphStyle& style = *input.style;
    const auto& blocks = style.textBlocks();
    std::size_t keep = 0;
    while (keep < flow.stack.size() && keep < blocks.size() &&
           flow.stack[keep].block == blocks[keep])
        ++keep;
    closeBlocks(keep, blocks, flow, fresh);
    openBlocks(input, flow, fresh, keep);

    ParagraphRecord& record = fresh.back();
    record.top = flow.y;
    TextContainer* tc = container();
    Rect area = flow.stack.empty() ? Rect(0, flow.y, tc->size().width, unbounded)
                                   : flow.stack.back().layoutRect;
    Rect proposed(area.minX(), flow.y, area.width(), 0);
    Rect remaining;
    Rect fragment =
        tc->lineFragmentRect(proposed, input.range.location, WritingDirection::natural, &remaining);
    fragment = Rect(fragment.minX(), 0, std::max(0.0, fragment.width()), 0);
    LineSettings settings = lineSettings(style, fragment, input.continuation);

    const bool reused = reuse && reuse->fragment == fragment &&
                        reuse->layoutWidth == settings.width &&
                        reuse->layoutIndent == settings.indent;
    // Only a table's cells: other text repeats too seldom to repay the keys and their memory.
    std::optional<KnownLinesKey> key;
    if (!reused && isInTableCell(style))
        key = knownLinesKey(input, settings);
    if (reused) {
        record.lines = std::move(reuse->lines);
        record.advance = reuse->advance;
        record.layoutId = reuse->layoutId;
        record.continuation = input.continuation;
        reuse->layoutId = 0;
    } else if (auto known = key ? knownLines.find(*key) : knownLines.end();
               known != knownLines.end()) {
        // Its Pango layout is made only when something asks for it.
        record.length = input.range.length;
        record.continuation = false;
        record.more = false;
        record.typesetLength = 0;
        record.layoutId = 0;
        ++typesetCount;
        placeLines(record, known->second, style, fragment, settings, known->second.size());
    } else {
        ParagraphInput current = input;
        auto layout = buildLayout(current, fragment, settings);
        std::size_t lines = layout->lines().size();
        while (current.piece) {
            if (!current.continuation && !layout->startsLeftToRight()) {
                // A paragraph that begins right to left is laid out whole: its later lines,
                // set on their own, could not know its direction.
                current = paragraphAt(current.range.location, 0);
            } else if (std::size_t kept = keepPieceLines(record, *layout, cut); kept > 0) {
                lines = kept;
                break;
            } else {
                // Not one whole line in the piece (a line of narrow or unbreakable text): a
                // larger one.
                current = paragraphAt(current.range.location, 2 * current.range.length);
            }
            layout = buildLayout(current, fragment, settings);
            lines = layout->lines().size();
        }
        if (!current.piece)
            record.length = current.range.length;
        record.continuation = current.continuation;
        record.more = current.piece;
        record.typesetLength = current.piece ? current.textLength : 0;
        record.layoutId = nextLayoutId++;
        ++typesetCount;
        placeLines(record, layout->lines(), style, fragment, settings, lines);
        if (key && !current.piece) {
            // Bounded: a text of unique short paragraphs starts the list again now and then.
            constexpr std::size_t keptLines = 1024;
            if (knownLines.size() >= keptLines)
                knownLines.clear();
            knownLines.emplace(std::move(*key), layout->lines());
        }
        cache.insert(record.layoutId, std::move(layout));
        if (input.piece) {
            // The blocks around the piece (or the paragraph it became) end where it ends.
            const std::int64_t end = record.start + record.length;
            for (const OpenBlock& open : flow.stack)
                fresh[open.owner].blocks[open.slot].length = end - fresh[open.owner].start;
        }
    }
    record.fragment = fragment;
    record.layoutWidth = settings.width;
    record.layoutIndent = settings.indent;
    flow.y = record.top + record.advance;
}

std::size_t LayoutManagerPrivate::keepPieceLines(ParagraphRecord& record,
                                                 const ParagraphLayout& layout,
                                                 std::int64_t cut) const {
    const auto& lines = layout.lines();
    if (lines.size() < 2)
        return 0;
    std::size_t kept = lines.size() - 1;
    for (std::size_t i = 1; cut > record.start && i < kept; ++i) {
        if (record.start + std::int64_t(lines[i].start) == cut) {
            kept = i;
            break;
        }
    }
    record.length = std::int64_t(lines[kept].start);
    return kept;
}

// A table cell brings its own padding, and its content width is measured to hold its text
// exactly: insetting the lines again by the container's padding would wrap a cell's longest
// line a few points short of its measured width.
static bool isInTableCell(const ParagraphStyle& style) {
    const auto& blocks = style.textBlocks();
    return !blocks.empty() && dynamic_cast<const TextTableBlock*>(blocks.back().get()) != nullptr;
}

LineSettings LayoutManagerPrivate::lineSettings(const ParagraphStyle& style, const Rect& fragment,
                                                bool continuation) const {
    double padding = isInTableCell(style) ? 0 : container()->lineFragmentPadding();
    double first = style.firstLineHeadIndent();
    double head = style.headIndent();
    double tail = style.tailIndent();
    LineSettings settings;
    settings.padding = padding;
    settings.left = padding + std::min(first, head);
    double right = tail > 0 ? padding + tail : fragment.width() - padding + tail;
    settings.width = std::max(0.0, right - settings.left);
    settings.indent = first - head;
    if (continuation) {
        // No first line here: every line is set where the paragraph's later lines are.
        if (settings.indent < 0) {
            settings.left -= settings.indent;
            settings.width = std::max(0.0, settings.width + settings.indent);
        }
        settings.indent = 0;
    }
    return settings;
}

void LayoutManagerPrivate::placeLines(ParagraphRecord& record,
                                      const std::vector<ParagraphLine>& lines,
                                      const ParagraphStyle& style, const Rect& fragment,
                                      const LineSettings& settings, std::size_t keep) {
    double padding = settings.padding;
    record.lines.clear();
    record.lines.reserve(keep);
    double y = 0;
    for (std::size_t i = 0; i < keep; ++i) {
        const ParagraphLine& line = lines[i];
        bool isLast = i + 1 == keep;
        double before = i == 0 && !record.continuation ? style.paragraphSpacingBefore() : 0;
        double after = isLast && !record.more ? style.paragraphSpacing() : 0;
        double height = before + line.height + style.lineSpacing() + after;
        LineRecord out;
        out.start = std::int32_t(line.start);
        out.length = std::int32_t(isLast ? record.length - std::int64_t(line.start) : line.length);
        out.rect = Rect(fragment.minX(), y, fragment.width(), height);
        double usedWidth = settings.left + line.x + line.width + padding;
        out.used = Rect(fragment.minX(), y + before, std::max(usedWidth, 2 * padding), line.height);
        out.baseline = before + line.ascent;
        out.textLeft = settings.left;
        record.lines.push_back(out);
        y += height;
    }
    record.advance = y;
}

// ---- Text blocks and table rows --------------------------------------------------------------

void LayoutManagerPrivate::openBlocks(const ParagraphInput& input, FlowState& flow,
                                      std::vector<ParagraphRecord>& fresh, std::size_t keep) {
    std::size_t index = fresh.size() - 1;
    ParagraphRecord& record = fresh[index];
    const auto& blocks = input.style->textBlocks();
    TextContainer* tc = container();
    for (std::size_t level = 0; level < keep; ++level) {
        OpenBlock& open = flow.stack[level];
        BlockRecord& instance = fresh[open.owner].blocks[open.slot];
        instance.length = input.range.max() - fresh[open.owner].start;
        record.blockRefs.push_back({std::uint32_t(index - open.owner), std::uint32_t(open.slot)});
    }
    for (std::size_t level = keep; level < blocks.size(); ++level) {
        const std::shared_ptr<TextBlock>& block = blocks[level];
        if (!block)
            continue;
        Rect inRect = level == 0 ? Rect(0, flow.y, tc->size().width, unbounded)
                                 : flow.stack.back().layoutRect;
        inRect = Rect(inRect.minX(), inRect.minY(), inRect.width(), unbounded);
        double y = flow.y;
        if (auto* cell = dynamic_cast<TextTableBlock*>(block.get())) {
            const TextTable* table = cell->table().get();
            if (flow.row.table != table || flow.row.startingRow != cell->startingRow()) {
                if (flow.row.table)
                    finishRow(flow, fresh, false);
                flow.row.table = table;
                flow.row.startingRow = cell->startingRow();
                flow.row.top = flow.row.bottom = flow.y;
            }
            y = flow.row.top;
        }
        Rect layoutRect = block->rectForLayout({inRect.minX(), y}, inRect, tc, input.range);
        flow.y = layoutRect.minY();
        BlockRecord instance;
        instance.block = block;
        instance.length = input.range.length;
        instance.layoutRect = layoutRect;
        std::size_t slot = record.blocks.size();
        record.blocks.push_back(std::move(instance));
        record.blockRefs.push_back({0, std::uint32_t(slot)});
        flow.stack.push_back({block, index, slot, inRect, layoutRect});
    }
}

void LayoutManagerPrivate::closeBlocks(std::size_t keep,
                                       const std::vector<std::shared_ptr<TextBlock>>& next,
                                       FlowState& flow, std::vector<ParagraphRecord>& fresh) {
    TextContainer* tc = container();
    while (flow.stack.size() > keep) {
        OpenBlock open = flow.stack.back();
        flow.stack.pop_back();
        ParagraphRecord& owner = fresh[open.owner];
        BlockRecord& instance = owner.blocks[open.slot];
        Rect content = open.layoutRect;
        content.size.height = std::max(0.0, flow.y - content.minY());
        Range range{owner.start, instance.length};
        Rect bounds = open.block->boundsRect(content, open.inRect, tc, range);
        instance.layoutRect = content;
        instance.boundsRect = bounds;
        auto* cell = dynamic_cast<TextTableBlock*>(open.block.get());
        if (!cell || flow.row.table == nullptr) {
            flow.y = bounds.maxY();
            continue;
        }
        flow.row.bottom = std::max(flow.row.bottom, bounds.maxY());
        flow.row.collapsedBorder = std::max(
            flow.row.collapsedBorder, cell->width(TextBlockLayer::border, TextBlockEdge::maxY));
        flow.row.cells.push_back({open.owner, open.slot});
        std::size_t depth = flow.stack.size();
        auto* nextCell = depth == keep && depth < next.size()
                             ? dynamic_cast<TextTableBlock*>(next[depth].get())
                             : nullptr;
        bool sameTable = nextCell && nextCell->table().get() == flow.row.table;
        if (sameTable && nextCell->startingRow() == flow.row.startingRow)
            flow.y = flow.row.top;
        else
            finishRow(flow, fresh, sameTable);
    }
}

void LayoutManagerPrivate::finishRow(FlowState& flow, std::vector<ParagraphRecord>& fresh,
                                     bool nextRowFollows) {
    for (auto [owner, slot] : flow.row.cells) {
        Rect& bounds = fresh[owner].blocks[slot].boundsRect;
        bounds.size.height = flow.row.bottom - bounds.minY();
    }
    flow.y = flow.row.bottom;
    if (nextRowFollows && flow.row.table->collapsesBorders())
        flow.y -= flow.row.collapsedBorder;
    flow.row = OpenRow();
}

void LayoutManagerPrivate::finishText(FlowState& flow, std::vector<ParagraphRecord>& fresh) {
    closeBlocks(0, {}, flow, fresh);
    if (flow.row.table)
        finishRow(flow, fresh, false);
    computeExtraFragment(flow.y);
}

void LayoutManagerPrivate::computeExtraFragment(double y) {
    extraFragment = extraUsed = Rect::null();
    const std::int64_t length = storage->length();
    if (length > 0 && !isParagraphTerminator(storage->characterAt(length - 1)))
        return;
    std::int64_t last = length - 1;
    ParagraphInput input;
    input.range = {length, 0};
    std::shared_ptr<const ParagraphStyle> style = ParagraphStyle::defaultStyle();
    if (last >= 0) {
        if (auto found = storage->attribute(AttributeName::paragraphStyle, last).paragraphStyle())
            style = found;
    }
    input.style = style.get();
    ParagraphSettings settings;
    settings.baseFont = fontAt(last);
    ParagraphLayout probe(pango, u"", {}, settings);
    double height = probe.lines().front().height + input.style->lineSpacing();
    TextContainer* tc = container();
    Rect remaining;
    Rect fragment = tc->lineFragmentRect(Rect(0, y, tc->size().width, height), input.range.location,
                                         WritingDirection::natural, &remaining);
    extraFragment = Rect(fragment.minX(), y, std::max(0.0, fragment.width()), height);
    double padding = tc->lineFragmentPadding();
    extraUsed = Rect(fragment.minX(), y, 2 * padding, probe.lines().front().height);
}

// ---- The idle loop ---------------------------------------------------------------------------

void LayoutManagerPrivate::scheduleIdle() {
    if (!backgroundLayout || idleSource != 0 || !storage || !container() || isComplete())
        return;
    auto* token = new std::shared_ptr<LayoutManagerPrivate*>(alive);
    idleSource = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, &LayoutManagerPrivate::idleSlice, token,
        [](gpointer data) { delete static_cast<std::shared_ptr<LayoutManagerPrivate*>*>(data); });
}

void LayoutManagerPrivate::cancelIdle() {
    if (idleSource != 0)
        g_source_remove(idleSource);
    idleSource = 0;
}

// GLib calls this from C: nothing may unwind out of it. A slice that throws (a container, block
// or attachment overriding the layout's hooks) may have left the records half replaced, so the
// layout is dropped, to be done again on the next query, and the slice stops without
// rescheduling itself.
gboolean LayoutManagerPrivate::idleSlice(gpointer data) noexcept {
    LayoutManagerPrivate* d = **static_cast<std::shared_ptr<LayoutManagerPrivate*>*>(data);
    if (!d)
        return G_SOURCE_REMOVE;
    return callbackBoundary(
        "background layout", [d] { return d->runIdleSlice(); },
        [d]() -> gboolean {
            d->idleSource = 0;
            d->invalidateAll();
            return G_SOURCE_REMOVE;
        });
}

gboolean LayoutManagerPrivate::runIdleSlice() {
    if (!storage || !container()) {
        idleSource = 0; // nothing to lay out until a storage and a container are back
        return G_SOURCE_REMOVE;
    }
    double deadline = now() + idleSliceSeconds;
    while (!isComplete() && now() < deadline) {
        std::size_t dirty = firstDirty();
        if (dirty < records.size() && records[dirty].estimated)
            resolveEstimate(dirty, startOf(dirty), std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<double>::infinity(), deadline);
        else if (dirty < records.size())
            relayout(dirty);
        else
            run(records.size(), std::numeric_limits<std::int64_t>::max(),
                std::numeric_limits<double>::infinity(), deadline, SIZE_MAX);
    }
    if (!isComplete()) {
        if (TextContainer* shown = container(); shown && shown->layoutObserver())
            shown->layoutObserver()->textLayoutDidProgress(false);
        return G_SOURCE_CONTINUE;
    }
    idleSource = 0;
    noteProgress();
    return G_SOURCE_REMOVE;
}

void LayoutManagerPrivate::noteProgress() {
    if (!isComplete()) {
        scheduleIdle();
        return;
    }
    if (notifiedComplete)
        return;
    notifiedComplete = true;
    // The view showing the text may have sized itself from part of it.
    if (TextContainer* shown = container(); shown && shown->layoutObserver())
        shown->layoutObserver()->textLayoutDidProgress(true);
    if (auto delegateObject = delegate.lock())
        delegateObject->didCompleteLayout(q, container(), true);
}

} // namespace platform
