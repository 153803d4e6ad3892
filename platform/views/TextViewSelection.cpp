// The text view's selection: where clicks and drags put it, how keys move it, and how it is
// shown and scrolled to. Positions are always grapheme cluster boundaries when the view moves
// them itself; a CR LF pair is never split.

#include "platform/foundation/TextLines.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextBoundaries.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// Moves a position that falls between the CR and the LF of a pair to before the CR.
std::int64_t keepLineEndWhole(std::u16string_view text, std::int64_t position) {
    if (position > 0 && position < static_cast<std::int64_t>(text.size()) &&
        text[std::size_t(position - 1)] == u'\r' && text[std::size_t(position)] == u'\n')
        return position - 1;
    return position;
}

// The same on the storage, unit by unit (a selection change follows every keystroke).
std::int64_t keepLineEndWhole(const TextStorage* storage, std::int64_t position) {
    if (storage && position > 0 && position < storage->length() &&
        storage->characterAt(position - 1) == u'\r' && storage->characterAt(position) == u'\n')
        return position - 1;
    return position;
}

} // namespace

void TextView::setSelectedRange(Range range) {
    setSelectedRanges({range}, SelectionAffinity::downstream, false);
}

void TextView::setSelectedRanges(std::vector<Range> ranges, SelectionAffinity affinity,
                                 bool stillSelecting) {
    const TextStorage* text = textStorage();
    const std::int64_t length = textLength();
    if (ranges.empty())
        ranges.push_back(Range{0, 0});
    for (Range& range : ranges) {
        const std::int64_t start =
            keepLineEndWhole(text, std::clamp<std::int64_t>(range.location, 0, length));
        std::int64_t end = start;
        if (range.length > 0) {
            end = std::clamp<std::int64_t>(range.location + range.length, start, length);
            // An end between CR and LF takes the LF along.
            if (keepLineEndWhole(text, end) != end)
                end += 1;
        }
        range = Range{start, std::min(end, length) - start};
    }
    const bool changed = ranges != selectedRanges_ || affinity != affinity_;
    if (changed) {
        for (const Range& range : selectedRanges_)
            invalidateRange(range);
        selectedRanges_ = std::move(ranges);
        affinity_ = affinity;
        for (const Range& range : selectedRanges_)
            invalidateRange(range);
        if (!isEditing_) {
            breakTypingCoalescing();
            takeTypingAttributesFromText();
        }
        restartCaretBlink();
        // The composition stands at the caret.
        if (hasMarkedText())
            invalidateMarkedText();
    }
    if (!stillSelecting && (changed || dragged_))
        if (auto delegate = this->delegate())
            delegate->textViewDidChangeSelection(*this);
}

void TextView::takeTypingAttributesFromText() {
    // Text typed where the caret was put continues the text before it (the first character's
    // look at the very start). Typing itself does not come here: it keeps what it types with.
    TextStorage* storage = textStorage();
    if (typingAttributes_.empty() || !storage || storage->length() == 0)
        return;
    const std::int64_t location = std::min(selectedRange().location, storage->length());
    AttributeDictionary attributes = storage->attributes(location > 0 ? location - 1 : 0);
    // A picture is never typed again.
    attributes.remove(AttributeName::attachment);
    typingAttributes_ = std::move(attributes);
}

std::int64_t TextView::anchor() const {
    const Range selection = selectedRange();
    if (anchor_ == selection.location || anchor_ == selection.max())
        return anchor_;
    return selection.location;
}

void TextView::scrollRangeToVisible(Range range) {
    Rect target = caretRect(range.location);
    // A range taller than the visible area shows from its top: its lines further down than a
    // visible height below its start change nothing, and are not laid out for it.
    if (LayoutManager* manager = layoutManager(); manager && !range.empty()) {
        const Rect visible = visibleRect().isEmpty() ? bounds() : visibleRect();
        const Range reach = manager->glyphRange(
            containerRect(Rect(0, target.minY(), container_->size().width, visible.height() + 1)));
        if (reach.max() > range.location)
            range.length = std::min(range.max(), reach.max()) - range.location;
    }
    if (!range.empty())
        for (const Rect& rect : rectsForRange(range))
            target = target.unionWith(rect);
    // The text is laid out down to the range now: an estimated height grows to take it in.
    if (heightIsEstimate_)
        sizeToFit();
    // A few points of room, so the caret is not flush with the edge.
    target = target.insetBy(-2, -2).standardized();
    // At either end of the text the inset there shows too: the first line does not touch the
    // top edge, nor the last line (or the blocks around it) the bottom edge.
    if (LayoutManager* manager = layoutManager()) {
        const double firstLineBottom =
            textLength() > 0 ? manager->lineFragmentRect(0).maxY() + textContainerOrigin().y : 0;
        if (target.minY() < firstLineBottom)
            target = Rect(target.minX(), bounds().minY(), target.width(),
                          std::max(0.0, target.maxY() - bounds().minY()));
        if (range.max() >= textLength())
            target = Rect(target.minX(), target.minY(), target.width(),
                          std::max(0.0, bounds().maxY() - target.minY()));
    }
    scrollRectToVisible(target);
}

std::int64_t TextView::characterIndexForInsertion(Point pointInView) {
    LayoutManager* manager = layoutManager();
    const std::u16string_view text = string();
    const auto length = static_cast<std::int64_t>(text.size());
    if (!manager || length == 0)
        return 0;
    const Point origin = textContainerOrigin();
    const Point point(pointInView.x - origin.x, pointInView.y - origin.y);
    // The nearest glyph lays the text out down to the point. The caret's line after a final
    // line break lies below all the text: only when that layout reached the end can the point
    // be on it.
    double fraction = 0;
    std::int64_t index = manager->glyphIndex(point, &fraction);
    if (manager->firstUnlaidCharacterIndex() >= length) {
        const Rect extra = manager->extraLineFragmentRect();
        if (!extra.isEmpty() && point.y >= extra.minY())
            return length;
    }
    index = std::clamp<std::int64_t>(index, 0, length);
    if (index < length && isParagraphTerminator(text[std::size_t(index)]))
        return keepLineEndWhole(text, index);
    index = boundaries::clusterStart(text, index);
    if (fraction > 0.5)
        index = boundaries::nextCluster(text, index);
    return index;
}

Range TextView::rangeForGranularity(std::int64_t index, SelectionGranularity granularity) {
    const std::u16string_view text = string();
    switch (granularity) {
    case SelectionGranularity::word:
        return boundaries::wordRange(text, index);
    case SelectionGranularity::paragraph:
        return boundaries::paragraphRangeAt(text, index);
    case SelectionGranularity::character:
        break;
    }
    return Range{index, 0};
}

// --- Mouse ---

void TextView::mouseDown(const Event& event) {
    if (!isSelectable()) {
        View::mouseDown(event);
        return;
    }
    if (auto window = this->window(); window && window->firstResponder().get() != this)
        window->makeFirstResponder(sharedView());
    unmarkText();
    const Point point = convertPointFromWindow(event.locationInWindow());
    const std::int64_t index = characterIndexForInsertion(point);
    dragged_ = false;
    goalX_ = -1;
    granularity_ = event.clickCount() >= 3   ? SelectionGranularity::paragraph
                   : event.clickCount() == 2 ? SelectionGranularity::word
                                             : SelectionGranularity::character;
    pendingLink_.reset();
    if (contains(event.modifierFlags(), ModifierFlags::shift)) {
        const std::int64_t fixed = anchor();
        dragOrigin_ = Range{fixed, 0};
        const Range clicked = rangeForGranularity(index, granularity_);
        const Range range = index < fixed ? unionRange(Range{fixed, 0}, clicked)
                                          : unionRange(Range{fixed, 0}, clicked);
        anchor_ = fixed;
        setSelectedRanges({range}, SelectionAffinity::downstream, true);
        return;
    }
    if (event.clickCount() <= 1) {
        // A click on a link follows it when the button comes up without a drag. The glyph
        // under the pointer decides, not the caret position nearest to it.
        LayoutManager* manager = layoutManager();
        const Point origin = textContainerOrigin();
        const Point inContainer(point.x - origin.x, point.y - origin.y);
        if (manager && !string().empty()) {
            const std::int64_t glyph = manager->glyphIndex(inContainer);
            const Rect used = manager->lineFragmentUsedRect(glyph);
            const Rect fragment = manager->lineFragmentRect(glyph);
            if (fragment.contains(inContainer) && inContainer.x <= used.maxX()) {
                AttributeValue link = linkAt(glyph);
                if (link) {
                    pendingLink_ = std::move(link);
                    pendingLinkIndex_ = glyph;
                }
            }
        }
    }
    dragOrigin_ = rangeForGranularity(index, granularity_);
    anchor_ = dragOrigin_.location;
    setSelectedRanges({dragOrigin_}, SelectionAffinity::downstream, true);
}

void TextView::mouseDragged(const Event& event) {
    if (!isSelectable()) {
        View::mouseDragged(event);
        return;
    }
    dragged_ = true;
    pendingLink_.reset();
    const Point point = convertPointFromWindow(event.locationInWindow());
    const std::int64_t index = characterIndexForInsertion(point);
    const Range reached = rangeForGranularity(index, granularity_);
    const Range range = unionRange(dragOrigin_, reached);
    anchor_ = reached.location < dragOrigin_.location ? dragOrigin_.max() : dragOrigin_.location;
    setSelectedRanges({range}, SelectionAffinity::downstream, true);
    // Dragging past the visible edge scrolls the text along, and goes on scrolling on the
    // clock while the pointer rests out there with the button held.
    if (autoscrollTimer_) {
        Clock::current().cancel(autoscrollTimer_);
        autoscrollTimer_ = 0;
    }
    if (autoscroll(event)) {
        std::weak_ptr<bool> alive = alive_;
        autoscrollTimer_ = Clock::current().schedule(autoscrollInterval, [this, alive, event] {
            if (alive.expired())
                return;
            autoscrollTimer_ = 0;
            if (Event::pressedMouseButtons() & 1u)
                mouseDragged(event);
        });
    }
}

void TextView::mouseUp(const Event& event) {
    if (!isSelectable()) {
        View::mouseUp(event);
        return;
    }
    if (pendingLink_ && !dragged_) {
        const AttributeValue link = *pendingLink_;
        pendingLink_.reset();
        setSelectedRanges(selectedRanges_, affinity_, false);
        openLink(link, pendingLinkIndex_);
        return;
    }
    if (autoscrollTimer_) {
        Clock::current().cancel(autoscrollTimer_);
        autoscrollTimer_ = 0;
    }
    setSelectedRanges(selectedRanges_, affinity_, false);
    dragged_ = false;
}

// --- Keys ---

std::int64_t TextView::lineBoundary(std::int64_t from, bool toEnd) {
    LayoutManager* manager = layoutManager();
    const std::u16string_view text = string();
    const auto length = static_cast<std::int64_t>(text.size());
    if (!manager || length == 0)
        return 0;
    if (from == length && !manager->extraLineFragmentRect().isEmpty())
        return length;
    Range line;
    const std::int64_t glyph =
        (from == length || (affinity_ == SelectionAffinity::upstream && from > 0 &&
                            !isParagraphTerminator(text[std::size_t(from - 1)])))
            ? from - 1
            : from;
    manager->lineFragmentRect(std::clamp<std::int64_t>(glyph, 0, length - 1), &line);
    if (!toEnd)
        return line.location;
    std::int64_t end = line.max();
    // Before the line's terminator (a CR LF counts whole).
    if (end > line.location && isParagraphTerminator(text[std::size_t(end - 1)]))
        end = keepLineEndWhole(text, end - 1);
    return end;
}

std::int64_t TextView::lineMove(std::int64_t from, int lines) {
    LayoutManager* manager = layoutManager();
    const auto length = static_cast<std::int64_t>(string().size());
    if (!manager)
        return from;
    const Rect caret = caretRect(from);
    if (goalX_ < 0)
        goalX_ = caret.minX();
    double y = caret.midY();
    const Rect visible = visibleRect();
    if (lines > 1 || lines < -1) {
        // A page: the visible height less a line, so one line stays in view.
        const double page = std::max(
            caret.height(), (visible.isEmpty() ? bounds() : visible).height() - caret.height());
        y += lines > 0 ? page : -page;
    } else {
        y += lines > 0 ? caret.height() : -caret.height();
    }
    const Point origin = textContainerOrigin();
    if (y < origin.y)
        return 0;
    if (isBelowText(y - origin.y))
        return length;
    return characterIndexForInsertion(Point(goalX_, y));
}

void TextView::moveCaret(std::int64_t index, bool extend) {
    const std::int64_t fixed = anchor();
    const bool keepGoal = goalX_ >= 0;
    if (extend) {
        anchor_ = fixed;
        const Range range =
            index < fixed ? Range{index, fixed - index} : Range{fixed, index - fixed};
        setSelectedRanges({range}, SelectionAffinity::downstream, false);
    } else {
        anchor_ = index;
        setSelectedRanges({Range{index, 0}}, affinity_, false);
    }
    if (!keepGoal)
        goalX_ = -1;
    scrollRangeToVisible(Range{index, 0});
}

// A movement as it runs: where it starts, and where paging leaves the caret on the screen.
struct TextView::Move {
    TextView& view;
    std::u16string_view text;
    Range selection;
    std::int64_t head;                // the end that moves: the one away from the anchor
    bool extend;                      // the selection grows or shrinks instead of collapsing
    SelectionAffinity affinity;       // the caret's affinity before the move
    std::optional<double> pageOffset; // paging: points from the visible top to the caret

    std::int64_t length() const { return static_cast<std::int64_t>(text.size()); }
    // Whether the move collapses a selection (and so starts from its end on the side it goes
    // to).
    bool collapses() const { return !extend && !selection.empty(); }
    std::int64_t from(bool forward) const {
        if (!collapses())
            return head;
        return forward ? selection.max() : selection.location;
    }
    // The view pages with the caret: the caret keeps its place on the screen.
    std::int64_t page(int direction) {
        if (const Rect visible = view.visibleRect(); !visible.isEmpty())
            pageOffset = view.caretRect(head).minY() - visible.minY();
        return view.lineMove(head, 2 * direction);
    }
    // The start or end of the line; the end of a wrapped line stands before its break, at the
    // end of the line it ends (upstream).
    std::int64_t lineBoundary(bool toEnd) {
        view.affinity_ = affinity;
        const std::int64_t target = view.lineBoundary(head, toEnd);
        view.affinity_ =
            toEnd && target < length() && !isParagraphTerminator(text[std::size_t(target)])
                ? SelectionAffinity::upstream
                : SelectionAffinity::downstream;
        return target;
    }
};

// One movement command; each also has a form that extends the selection.
struct TextView::Movement {
    std::string_view name; // the action's name without the colon
    bool vertical;         // keeps the caret's goal x over a run of such moves
    std::int64_t (*target)(Move& move);
};

void TextView::registerMovementActions() {
    using Move = TextView::Move;
    static constexpr Movement movements[] = {
        {"moveLeft", false,
         [](Move& m) {
             return m.collapses() ? m.from(false) : boundaries::previousCluster(m.text, m.head);
         }},
        {"moveRight", false,
         [](Move& m) {
             return m.collapses() ? m.from(true) : boundaries::nextCluster(m.text, m.head);
         }},
        {"moveWordLeft", false,
         [](Move& m) { return boundaries::previousWordStart(m.text, m.head); }},
        {"moveWordRight", false, [](Move& m) { return boundaries::nextWordEnd(m.text, m.head); }},
        {"moveUp", true, [](Move& m) { return m.view.lineMove(m.from(false), -1); }},
        {"moveDown", true, [](Move& m) { return m.view.lineMove(m.from(true), 1); }},
        {"pageUp", true, [](Move& m) { return m.page(-1); }},
        {"pageDown", true, [](Move& m) { return m.page(1); }},
        {"moveToBeginningOfLine", false, [](Move& m) { return m.lineBoundary(false); }},
        {"moveToEndOfLine", false, [](Move& m) { return m.lineBoundary(true); }},
        {"moveToBeginningOfParagraph", false,
         [](Move& m) {
             // From a paragraph's start, on to the start of the one before.
             std::int64_t target = boundaries::paragraphStart(m.text, m.head);
             if (target == m.head && m.head > 0)
                 target = boundaries::paragraphStart(m.text,
                                                     boundaries::previousCluster(m.text, m.head));
             return target;
         }},
        {"moveToEndOfParagraph", false,
         [](Move& m) {
             // Before the paragraph's terminator; from there, on to the end of the next one.
             std::int64_t target = paragraphBounds(m.text, Range{m.head, 0}).contentsEnd;
             if (target == m.head && m.head < m.length())
                 target = paragraphBounds(m.text, Range{boundaries::nextCluster(m.text, m.head), 0})
                              .contentsEnd;
             return target;
         }},
        {"moveToBeginningOfDocument", false, [](Move&) { return std::int64_t(0); }},
        {"moveToEndOfDocument", false, [](Move& m) { return m.length(); }},
    };
    for (const Movement& movement : movements) {
        const std::string name(movement.name);
        addAction(name + ":", [this, &movement](ActionSender*) { runMovement(movement, false); });
        addAction(name + "AndModifySelection:",
                  [this, &movement](ActionSender*) { runMovement(movement, true); });
    }
}

void TextView::runMovement(const Movement& movement, bool extend) {
    const Range selection = selectedRange();
    const std::int64_t head = anchor() == selection.location ? selection.max() : selection.location;
    Move state{*this, string(), selection, head, extend, affinity_, std::nullopt};
    if (!movement.vertical)
        goalX_ = -1;
    affinity_ = SelectionAffinity::downstream;
    const std::int64_t target = movement.target(state);
    const double goal = goalX_;
    moveCaret(target, extend);
    if (state.pageOffset)
        placeCaretOnScreen(target, *state.pageOffset);
    if (movement.vertical)
        goalX_ = goal;
}

void TextView::placeCaretOnScreen(std::int64_t index, double offset) {
    const std::shared_ptr<ClipView> clip = enclosingClipView();
    if (!clip)
        return;
    const Rect caret = caretRect(index);
    const Point top = clip->convertPointFromView(Point(0, caret.minY() - offset), this);
    clip->scrollTo(Point(clip->bounds().minX(), top.y));
    // Whatever the document's ends allowed, the caret shows.
    scrollRangeToVisible(Range{index, 0});
}

void TextView::selectAll(ActionSender*) {
    if (!isSelectable())
        return;
    if (auto delegate = this->delegate())
        delegate->textViewWillUseWholeText(*this);
    anchor_ = 0;
    setSelectedRanges({Range{0, static_cast<std::int64_t>(string().size())}},
                      SelectionAffinity::downstream, false);
}

} // namespace platform
