#include "platform/views/TextView.hpp"

#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphLayout.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextBoundaries.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/SpellChecker.hpp"
#include "platform/views/TextFinder.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

// Hears the storage's edits for the view. The storage owns it and may outlive the view, so the
// view clears `view` when it goes.
class TextView::StorageObserver final : public TextStorageObserver {
public:
    explicit StorageObserver(TextView* view) : view(view) {}
    void setTextStorage(TextStorage* storage) override { this->storage = storage; }
    void processEditing(TextStorage&, TextStorageEditActions mask, Range editedRange,
                        std::int64_t changeInLength, Range) override {
        if (view && contains(mask, TextStorageEditActions::editedCharacters))
            view->storageDidEdit(editedRange, changeInLength);
        else if (view) {
            view->invalidateRange(editedRange);
            if (auto window = view->window())
                window->invalidateCursorRectsForView(view);
        }
    }

    TextView* view;                 // null once the view is gone
    TextStorage* storage = nullptr; // the storage this is attached to; null when let go
};

namespace {
TextView::LinkOpener& linkOpener() {
    static TextView::LinkOpener opener;
    return opener;
}
std::shared_ptr<LinkAlerts>& linkAlerts() {
    static std::shared_ptr<LinkAlerts> alerts;
    return alerts;
}
} // namespace

TextView::TextView(Rect frame, std::shared_ptr<TextContainer> container)
    : View(frame), container_(std::move(container)) {
    if (!container_)
        container_ = std::make_shared<TextContainer>(Size(frame.width(), 1e7));
    container_->setTextView(this);
    container_->setLayoutObserver(this);
    linkTextAttributes_.set(AttributeName::foregroundColor, Color::link());
    linkTextAttributes_.set(AttributeName::underlineStyle, std::int64_t(1));
    registerActions();
    attachToStorage();
}

TextView::TextView(Rect frame) : TextView(frame, nullptr) {
    ownStorage_ = std::make_shared<TextStorage>();
    auto layoutManager = std::make_shared<LayoutManager>();
    layoutManager->addTextContainer(container_);
    container_->setWidthTracksTextView(true);
    ownStorage_->addLayoutManager(layoutManager);
    attachToStorage();
    containerWidthFollowsView();
}

TextView::~TextView() {
    *alive_ = false;
    stopCaretBlink();
    if (findIndicatorTimer_)
        Clock::current().cancel(findIndicatorTimer_);
    if (autoscrollTimer_)
        Clock::current().cancel(autoscrollTimer_);
    if (observer_) {
        observer_->view = nullptr;
        if (observer_->storage)
            observer_->storage->removeObserver(observer_.get());
    }
    if (container_ && container_->textView() == this)
        container_->setTextView(nullptr);
    if (container_ && container_->layoutObserver() == this)
        container_->setLayoutObserver(nullptr);
}

void TextView::attachToStorage() {
    TextStorage* storage = textStorage();
    if (!storage || (observer_ && observer_->storage == storage))
        return;
    if (observer_) {
        observer_->view = nullptr;
        if (observer_->storage)
            observer_->storage->removeObserver(observer_.get());
    }
    observer_ = std::make_shared<StorageObserver>(this);
    storage->addObserver(observer_);
}

LayoutManager* TextView::layoutManager() const {
    return container_ ? container_->layoutManager() : nullptr;
}

TextStorage* TextView::textStorage() const {
    LayoutManager* manager = layoutManager();
    return manager ? manager->textStorage() : nullptr;
}

std::u16string_view TextView::string() const {
    TextStorage* storage = textStorage();
    return storage ? std::u16string_view(storage->string()) : std::u16string_view();
}

std::int64_t TextView::textLength() const {
    TextStorage* storage = textStorage();
    return storage ? storage->length() : 0;
}

void TextView::setString(std::u16string_view text) {
    TextStorage* storage = textStorage();
    if (!storage)
        return;
    discardMarkedText();
    isEditing_ = true;
    storage->replaceCharacters(Range{0, storage->length()}, text);
    isEditing_ = false;
    setSelectedRanges({Range{0, 0}}, SelectionAffinity::downstream, false);
    storageDidEdit(Range{0, storage->length()}, 0);
}

// --- Geometry ---

void TextView::setTextContainerInset(Size inset) {
    if (inset == inset_)
        return;
    inset_ = inset;
    containerWidthFollowsView();
    sizeToFit();
    setNeedsDisplay();
}

Point TextView::textContainerOrigin() const { return Point(inset_.width, inset_.height); }

Rect TextView::containerRect(const Rect& viewRect) const {
    const Point origin = textContainerOrigin();
    return viewRect.offsetBy(-origin.x, -origin.y);
}

void TextView::setVerticallyResizable(bool resizable) {
    verticallyResizable_ = resizable;
    sizeToFit();
}

void TextView::containerWidthFollowsView() {
    if (!container_ || !container_->widthTracksTextView())
        return;
    const double width = std::max(0.0, frame().width() - 2 * inset_.width);
    if (container_->size().width != width) {
        container_->setSize(Size(width, container_->size().height));
        // The text is laid out again at the new width: its height with it, at the next pass.
        if (lazyLayout_) {
            heightNeedsUpdate_ = true;
            heightPerCharacter_ = 0; // measured again at the new width
            setNeedsLayout(true);
        }
    }
}

void TextView::setFrameSize(Size size) {
    View::setFrameSize(size);
    containerWidthFollowsView();
    if (container_ && container_->heightTracksTextView()) {
        const double height = std::max(0.0, size.height - 2 * inset_.height);
        if (container_->size().height != height)
            container_->setSize(Size(container_->size().width, height));
    }
}

double TextView::textBottom() {
    LayoutManager* manager = layoutManager();
    if (!manager)
        return 0;
    manager->ensureLayout();
    // The last line (with what its paragraph and blocks keep below it) or the caret's line
    // after a final line break ends the text. Asking for the last line costs a lookup, where
    // the used rectangle of the whole container would visit every paragraph at each keystroke.
    const std::int64_t length = textLength();
    double bottom = length > 0 ? manager->lineFragmentRect(length - 1).maxY() : 0;
    // Text that ends inside text blocks (a table, a code block's panel) ends below their
    // bottom padding, border and margin, which no line fragment holds.
    if (length > 0) {
        const auto style =
            textStorage()->attribute(AttributeName::paragraphStyle, length - 1).paragraphStyle();
        if (style)
            for (const auto& block : style->textBlocks())
                if (block)
                    bottom = std::max(bottom, manager->boundsRect(*block, length - 1).maxY());
    }
    const Rect extra = manager->extraLineFragmentRect();
    if (!extra.isEmpty())
        bottom = std::max(bottom, extra.maxY());
    return bottom;
}

bool TextView::isBelowText(double y) {
    LayoutManager* manager = layoutManager();
    if (!manager)
        return true;
    // Layout stops below y while text remains: the text goes on below it.
    manager->ensureLayout(Rect(0, 0, container_->size().width, std::max(0.0, y)));
    if (manager->firstUnlaidCharacterIndex() < textLength())
        return false;
    return y >= textBottom();
}

void TextView::fitHeight(double textHeight) {
    double height = std::ceil(textHeight) + 2 * inset_.height;
    height = std::clamp(height, minSize_.height, std::max(minSize_.height, maxSize_.height));
    // A view in a scroll view fills at least the visible height, so a click below short text
    // still lands in the view.
    if (const auto clip = enclosingClipView())
        height = std::max(height, clip->bounds().height());
    if (height != frame().height())
        setFrameSize(Size(frame().width(), height));
}

void TextView::sizeToFit() {
    LayoutManager* manager = layoutManager();
    heightNeedsUpdate_ = false;
    if (!verticallyResizable_ || !manager) {
        heightIsEstimate_ = false;
        return;
    }
    const std::int64_t length = textLength();
    if (lazyLayout_) {
        // Down to the bottom of what the enclosing clip view shows (view coordinates).
        const auto clip = enclosingClipView();
        const double shownBottom = clip ? clip->bounds().maxY() : bounds().maxY();
        const double shownTop = clip ? clip->bounds().minY() : bounds().minY();
        const double wanted = std::max(1.0, shownBottom - inset_.height);
        const double top = std::clamp(shownTop - inset_.height, 0.0, wanted);
        manager->ensureLayout(Rect(0, top, container_->size().width, wanted - top));
        // The layout manager went ahead of its laid-out text and holds the text it skipped at
        // an estimated height: its bottom is the text's.
        if (const double estimated = manager->estimatedTextBottom(); estimated >= 0) {
            heightIsEstimate_ = true;
            fitHeight(estimated);
            return;
        }
        const std::int64_t laid = manager->firstUnlaidCharacterIndex();
        if (laid < length) {
            // The rest of the text is taken to be as tall, per character, as the part laid
            // out (which reaches at least as far as anything asked for, so the estimate never
            // ends above laid-out text). The rate is measured again only when the laid-out
            // part has doubled or halved: typing in the laid-out part changes its length, not
            // what the rest is thought to need, so the height moves only as the typed text
            // does.
            heightIsEstimate_ = true;
            const double laidBottom = laid > 0 ? manager->lineFragmentRect(laid - 1).maxY() : 0;
            if (!(heightPerCharacter_ > 0) || laid >= 2 * heightSample_ ||
                2 * laid < heightSample_) {
                heightPerCharacter_ = laid > 0 ? laidBottom / double(laid) : 0;
                heightSample_ = laid;
            }
            fitHeight(laidBottom + double(length - laid) * heightPerCharacter_);
            return;
        }
    }
    heightIsEstimate_ = false;
    heightPerCharacter_ = 0;
    fitHeight(textBottom()); // exact (and cheap once the layout is complete)
}

void TextView::layOutToEnd() {
    LayoutManager* manager = layoutManager();
    if (!manager || !container_ || !heightIsEstimate_)
        return;
    manager->ensureLayout();
    sizeToFit();
}

void TextView::layOutEndOfText() {
    LayoutManager* manager = layoutManager();
    if (!manager || !container_)
        return;
    manager->ensureLayoutForCharacterRange(Range(textLength(), 0));
    sizeToFit();
}

void TextView::setLazyLayoutEnabled(bool enabled) {
    if (lazyLayout_ == enabled)
        return;
    lazyLayout_ = enabled;
    sizeToFit();
}

void TextView::textLayoutDidProgress(bool atEnd) {
    if (!lazyLayout_)
        return;
    if (!atEnd) {
        // Between the measurements of the rate nothing would change but the part laid out;
        // estimates held by the layout manager change at every step.
        LayoutManager* manager = layoutManager();
        if (!heightIsEstimate_ || !manager ||
            (manager->firstUnlaidCharacterIndex() < 2 * heightSample_ &&
             manager->estimatedTextBottom() < 0))
            return;
    }
    heightNeedsUpdate_ = true;
    setNeedsLayout(true);
}

void TextView::textLayoutDidShift(double below, double dy) {
    if (dy == 0)
        return;
    heightNeedsUpdate_ = true;
    setNeedsLayout(true);
    setNeedsDisplay();
    const auto clip = enclosingClipView();
    if (!clip || !verticallyResizable_)
        return;
    // Text above what is shown grew or shrank: what is shown keeps its place on the screen,
    // the view growing with the text and the clip view scrolling by as much.
    if (below + textContainerOrigin().y > clip->bounds().minY())
        return;
    const Size size = frame().size;
    const Point origin(clip->bounds().minX(), clip->bounds().minY() + dy);
    if (dy > 0) {
        setFrameSize(Size(size.width, size.height + dy));
        clip->scrollToPoint(origin);
    } else {
        clip->scrollToPoint(origin);
        setFrameSize(Size(size.width, std::max(0.0, size.height + dy)));
    }
}

void TextView::layout() {
    View::layout();
    if (!heightNeedsUpdate_ && !heightIsEstimate_)
        return;
    LayoutManager* manager = layoutManager();
    // An estimate stays until the layout reaches the end, or until the area shown reaches
    // below the laid-out text (a taller window, a scroll to the estimated end): that part is
    // laid out then, and an estimate that fell short of it grows. A new width sizes the view
    // again at once.
    if (heightNeedsUpdate_ ||
        (manager && (manager->firstUnlaidCharacterIndex() >= textLength() || showsUnlaidText())))
        sizeToFit();
}

bool TextView::showsUnlaidText() {
    LayoutManager* manager = layoutManager();
    if (!manager)
        return false;
    const std::int64_t laid = manager->firstUnlaidCharacterIndex();
    if (laid >= textLength())
        return false;
    const auto clip = enclosingClipView();
    const double shownBottom = clip ? clip->bounds().maxY() : bounds().maxY();
    const double laidBottom = laid > 0 ? manager->lineFragmentRect(laid - 1).maxY() : 0;
    return shownBottom - inset_.height > laidBottom;
}

// --- Look ---

void TextView::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    setNeedsDisplay();
}

void TextView::setBackgroundColor(Color color) {
    backgroundColor_ = std::move(color);
    setNeedsDisplay();
}

void TextView::setLinkTextAttributes(AttributeDictionary attributes) {
    linkTextAttributes_ = std::move(attributes);
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable)
        discardMarkedText();
    setNeedsDisplay();
}

void TextView::setTypingAttributes(AttributeDictionary attributes) {
    typingAttributes_ = std::move(attributes);
}

void TextView::draw(const Rect& dirtyRect, cairo_t* cr) {
    const Appearance appearance = effectiveAppearance();
    if (drawsBackground_)
        fillRect(cr, dirtyRect, backgroundColor_, appearance);
    LayoutManager* manager = layoutManager();
    if (!manager)
        return;
    manager->setDrawingTarget(DrawingTarget{cr, appearance});
    manager->setLinkDisplayAttributes(linkTextAttributes_);
    const Point origin = textContainerOrigin();
    // The lines crossing the dirty rectangle and the text blocks whose backgrounds and borders
    // reach into it: drawing a part of the view gives the pixels of drawing all of it.
    const Range glyphs = manager->glyphRangeForDrawing(containerRect(dirtyRect));
    manager->drawBackground(glyphs, origin);
    drawSelection(glyphs);
    if (finder_)
        drawHighlights(finder_->matches(), Color::systemOrange().withAlphaComponent(0.35), glyphs);
    manager->drawGlyphs(glyphs, origin);
    drawSpelling(glyphs);
    if (findIndicator_)
        drawHighlights({*findIndicator_}, Color::rgb(1, 0.85, 0, 0.6), glyphs);
    drawMarkedText();
    drawCaret();
    manager->setDrawingTarget(DrawingTarget{});
}

std::vector<Rect> TextView::rectsForRange(Range range) {
    std::vector<Rect> rects;
    LayoutManager* manager = layoutManager();
    const std::int64_t length = textLength();
    range.location = std::clamp<std::int64_t>(range.location, 0, length);
    range.length = std::clamp<std::int64_t>(range.length, 0, length - range.location);
    if (!manager || range.empty())
        return rects;
    const Point origin = textContainerOrigin();
    manager->enumerateLineFragments(
        range, [&](Rect fragment, Rect used, TextContainer*, Range line, bool&) {
            // From the first glyph's place, never from the fragment's padding.
            double left =
                fragment.minX() + manager->location(std::max(range.location, line.location)).x;
            double right = used.maxX();
            if (range.max() < line.max())
                right = fragment.minX() + manager->location(range.max()).x;
            else
                right = std::max(right, fragment.maxX()); // the line break is selected too
            if (right > left)
                // The used rectangle's height: paragraph spacing is not part of the line.
                rects.push_back(
                    Rect(left + origin.x, used.minY() + origin.y, right - left, used.height()));
        });
    return rects;
}

void TextView::drawHighlights(const std::vector<Range>& ranges, const Color& color, Range visible) {
    cairo_t* cr = layoutManager()->drawingTarget().cairo;
    for (const Range& range : ranges) {
        if (range.max() < visible.location || range.location > visible.max())
            continue;
        // Only the visible lines (whole lines, so a cut end still reaches the line's end): a
        // selection of the whole of a long text must not lay all of it out.
        for (const Rect& rect : rectsForRange(intersectionRange(range, visible)))
            fillRect(cr, rect, color, effectiveAppearance());
    }
}

void TextView::drawSelection(Range glyphRange) {
    if (!isSelectable())
        return;
    const auto window = this->window();
    const bool focused = window && window->firstResponder().get() == this;
    const Color inactive = Color::rgb(0.5, 0.5, 0.5, 0.25);
    drawHighlights(selectedRanges_, focused ? selectionColor_ : inactive, glyphRange);
}

Rect TextView::caretRect(std::int64_t index) {
    LayoutManager* manager = layoutManager();
    const Point origin = textContainerOrigin();
    const std::int64_t length = textLength();
    index = std::clamp<std::int64_t>(index, 0, length);
    if (!manager)
        return Rect(origin.x, origin.y, 1, 16);
    // Only the end of the text can be on the caret's line after a final line break: elsewhere
    // the text is laid out no further than the caret.
    if (index == length) {
        const Rect extra = manager->extraLineFragmentRect();
        if (!extra.isEmpty() || length == 0) {
            const Rect used = manager->extraLineFragmentUsedRect();
            const double height = extra.height() > 0 ? extra.height() : 16;
            return Rect(origin.x + (used.isNull() ? extra.minX() : used.minX()),
                        origin.y + extra.minY(), 1, height);
        }
    }
    // At the end of the text the caret stands after the last glyph of the last line.
    const std::int64_t glyph = index == length ? length - 1 : index;
    Range line;
    const Rect fragment = manager->lineFragmentRect(glyph, &line);
    double x = fragment.minX() + manager->location(glyph).x;
    if (index == length)
        x = fragment.minX() + manager->lineFragmentUsedRect(glyph).maxX() -
            container_->lineFragmentPadding();
    // A caret at the start of a wrapped line that the affinity puts on the line before.
    if (affinity_ == SelectionAffinity::upstream && index == line.location && index > 0 &&
        index < length) {
        Range previousLine;
        const Rect previous = manager->lineFragmentRect(index - 1, &previousLine);
        if (previousLine.max() == index && !isParagraphTerminatorAt(index - 1))
            return Rect(origin.x + previous.minX() +
                            manager->lineFragmentUsedRect(index - 1).maxX() -
                            container_->lineFragmentPadding(),
                        origin.y + previous.minY(), 1, previous.height());
    }
    const Rect used = manager->lineFragmentUsedRect(glyph);
    return Rect(origin.x + x, origin.y + used.minY(), 1, used.height());
}

bool TextView::isParagraphTerminatorAt(std::int64_t index) const {
    TextStorage* storage = textStorage();
    if (!storage || index < 0 || index >= storage->length())
        return false;
    return isParagraphTerminator(storage->characterAt(index));
}

void TextView::drawCaret() {
    if (!caretOn_ || hasMarkedText() || !selectedRange().empty() || !editable_)
        return;
    cairo_t* cr = layoutManager()->drawingTarget().cairo;
    fillRect(cr, caretRect(selectedRange().location), insertionPointColor_, effectiveAppearance());
}

void TextView::drawMarkedText() {
    LayoutManager* manager = layoutManager();
    TextStorage* storage = textStorage();
    if (!hasMarkedText() || !manager || !storage)
        return;
    // Inside a paragraph the layout manager draws the composition in its line. After a final
    // line break (or in an empty text) the caret's line has no paragraph: the composition is
    // set here, as that line's text would be, at its start.
    const std::int64_t length = storage->length();
    const Rect extra = manager->extraLineFragmentRect();
    if (selectedRange().location != length || (length > 0 && extra.isEmpty()))
        return;
    // The font typing would give it: the typing attributes', else the last character's.
    const Font* font = typingAttributes_.get<Font>(AttributeName::font);
    const AttributeValue last = storage->attribute(AttributeName::font, length - 1);
    if (!font)
        font = last.get<Font>();
    const Font base = font ? *font : Font();
    ParagraphRun run;
    run.length = markedText_.size();
    run.font = base.pangoDescription();
    ParagraphSettings settings;
    settings.baseFont = base.pangoDescription();
    settings.insertion = markedText_;
    const ParagraphLayout layout(sharedTypesettingContext(), u"", {run}, settings);
    cairo_t* cr = manager->drawingTarget().cairo;
    // Black without a colour, as the layout manager draws such text.
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (const Color* color = typingAttributes_.get<Color>(AttributeName::foregroundColor))
        setSourceColor(cr, *color, effectiveAppearance());
    const Point origin = textContainerOrigin();
    const double left =
        origin.x + (extra.isNull() ? 0 : extra.minX()) + container_->lineFragmentPadding();
    const double top = origin.y + (extra.isNull() ? 0 : extra.minY());
    layout.drawLine(cr, 0, left, top + layout.lines().front().ascent);
}

void TextView::drawSpelling(Range glyphRange) {
    if (!spellChecker_ || !continuousSpellChecking_)
        return;
    cairo_t* cr = layoutManager()->drawingTarget().cairo;
    // Every dot of every word goes into one path, filled once: this runs at every keystroke's
    // frame, over all the visible text below the edit.
    cairo_save(cr);
    setSourceColor(cr, Color::systemRed(), effectiveAppearance());
    for (const Range& word : spellChecker_->misspellings(*this, glyphRange)) {
        std::vector<Rect> rects = rectsForRange(word);
        if (!rects.empty() && word.max() >= textLength()) {
            // The last word of the text: a range at the text's end reaches to the column's
            // edge, as a selected line break does; the word's line ends at its last glyph.
            const Rect used = layoutManager()->lineFragmentUsedRect(word.max() - 1);
            const double right =
                textContainerOrigin().x + used.maxX() - container_->lineFragmentPadding();
            Rect& last = rects.back();
            last = Rect(last.minX(), last.minY(),
                        std::clamp(right - last.minX(), 0.0, last.width()), last.height());
        }
        for (const Rect& rect : rects) {
            // A dotted red line under the word.
            const double y = rect.maxY() - 2;
            for (double x = rect.minX(); x < rect.maxX(); x += 3)
                cairo_rectangle(cr, x, y, std::min(2.0, rect.maxX() - x), 1.5);
        }
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void TextView::invalidateRange(Range range) {
    // Only the visible part: restyling a long text must not lay all of it out to find where
    // its lines are.
    if (LayoutManager* manager = layoutManager(); manager && !range.empty()) {
        const Rect visible = visibleRect().isEmpty() ? bounds() : visibleRect();
        const Range shown = manager->glyphRange(containerRect(visible));
        if (range.max() < shown.location || range.location > shown.max())
            return;
        range = intersectionRange(range, shown);
    }
    for (const Rect& rect : rectsForRange(range))
        setNeedsDisplayInRect(rect.insetBy(-2, -2));
    if (range.empty())
        setNeedsDisplayInRect(caretRect(range.location).insetBy(-2, -2));
}

// --- Caret blinking ---

void TextView::restartCaretBlink() {
    stopCaretBlink();
    const auto window = this->window();
    if (!window || window->firstResponder().get() != this || !editable_)
        return;
    caretOn_ = true;
    setNeedsDisplayInRect(caretRect(selectedRange().location).insetBy(-2, -2));
    std::weak_ptr<bool> alive = alive_;
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, alive, weakStep = std::weak_ptr<std::function<void()>>(step)]() {
        if (alive.expired())
            return;
        caretOn_ = !caretOn_;
        setNeedsDisplayInRect(caretRect(selectedRange().location).insetBy(-2, -2));
        if (auto next = weakStep.lock())
            blinkTimer_ = Clock::current().schedule(caretBlinkPeriod / 2, *next);
    };
    blinkStep_ = step;
    blinkTimer_ = Clock::current().schedule(caretBlinkPeriod / 2, *step);
}

void TextView::stopCaretBlink() {
    if (blinkTimer_)
        Clock::current().cancel(blinkTimer_);
    blinkTimer_ = 0;
    blinkStep_.reset();
    if (caretOn_) {
        caretOn_ = false;
        if (layoutManager())
            setNeedsDisplayInRect(caretRect(selectedRange().location).insetBy(-2, -2));
    }
}

bool TextView::becomeFirstResponder() {
    // The window has not recorded the change yet; blink once it has.
    std::weak_ptr<bool> alive = alive_;
    Clock::current().schedule(0, [this, alive] {
        if (!alive.expired())
            restartCaretBlink();
    });
    setNeedsDisplay();
    return true;
}

bool TextView::resignFirstResponder() {
    stopCaretBlink();
    unmarkText();
    setNeedsDisplay();
    return true;
}

// --- Find indicator ---

void TextView::showFindIndicatorForRange(Range range) {
    const std::int64_t length = textLength();
    if (range.location > length)
        return;
    range.length = std::min(range.length, length - range.location);
    if (findIndicator_)
        invalidateRange(*findIndicator_);
    if (findIndicatorTimer_)
        Clock::current().cancel(findIndicatorTimer_);
    findIndicator_ = range;
    invalidateRange(range);
    std::weak_ptr<bool> alive = alive_;
    findIndicatorTimer_ = Clock::current().schedule(findIndicatorDuration, [this, alive] {
        if (alive.expired())
            return;
        findIndicatorTimer_ = 0;
        if (findIndicator_)
            invalidateRange(*findIndicator_);
        findIndicator_.reset();
    });
}

// --- Storage edits ---

void TextView::storageDidEdit(Range editedRange, std::int64_t changeInLength) {
    const std::int64_t length = textLength();
    if (!isEditing_) {
        // Someone else changed the text: the selection keeps its place in the text around it.
        const std::int64_t oldEnd = editedRange.max() - changeInLength;
        std::vector<Range> ranges = selectedRanges_;
        for (Range& range : ranges) {
            auto shift = [&](std::int64_t position) {
                if (position >= oldEnd)
                    return position + changeInLength;
                return std::min(position, editedRange.max());
            };
            const std::int64_t start = shift(range.location);
            const std::int64_t end = shift(range.max());
            range = Range{std::clamp<std::int64_t>(start, 0, length), 0};
            range.length = std::clamp<std::int64_t>(end, range.location, length) - range.location;
        }
        breakTypingCoalescing();
        selectedRanges_ = ranges;
    }
    if (finder_)
        finder_->textDidChange();
    if (spellChecker_)
        spellChecker_->textDidChange(editedRange, changeInLength);
    // Links may have moved under the pointer.
    if (auto window = this->window())
        window->invalidateCursorRectsForView(this);
    std::optional<double> bottomBefore;
    std::swap(bottomBefore, editedParagraphBottom_);
    LayoutManager* manager = layoutManager();
    bool sameHeight = false;
    if (bottomBefore && isEditing_ && manager && editedRange.max() < length) {
        const Range paragraph = textStorage()->paragraphRangeFor(Range{editedRange.location, 0});
        sameHeight = paragraph.max() < length &&
                     manager->lineFragmentRect(paragraph.max() - 1).maxY() == *bottomBefore;
    }
    if (!sameHeight)
        sizeToFit();
    // Lines after the edit may have moved: redraw from the edited line to the bottom of what
    // is visible (a bounded area, whatever the length of the text). When the edited
    // paragraph kept its height, nothing after it moved: its own lines are enough.
    if (!manager)
        return;
    double top = 0;
    if (editedRange.location < length) {
        top = manager->lineFragmentRect(editedRange.location).minY() + textContainerOrigin().y;
    } else if (length > 0) {
        top = manager->lineFragmentRect(length - 1).minY() + textContainerOrigin().y;
    }
    const Rect visible = visibleRect();
    double bottom = visible.isEmpty() ? bounds().maxY() : visible.maxY();
    if (sameHeight)
        bottom = std::min(bottom, *bottomBefore + textContainerOrigin().y);
    if (bottom > top)
        setNeedsDisplayInRect(Rect(bounds().minX(), top, bounds().width(), bottom - top));
}

// --- Links ---

void TextView::setLinkOpener(LinkOpener opener) { linkOpener() = std::move(opener); }

void TextView::setLinkAlerts(std::shared_ptr<LinkAlerts> alerts) {
    linkAlerts() = std::move(alerts);
}

AttributeValue TextView::linkAt(std::int64_t index) const {
    TextStorage* storage = textStorage();
    if (!storage || index < 0 || index >= storage->length())
        return AttributeValue();
    return storage->attribute(AttributeName::link, index);
}

void TextView::openLink(const AttributeValue& link, std::int64_t index) {
    if (auto delegate = this->delegate(); delegate && delegate->clickedOnLink(*this, link, index))
        return;
    std::string url;
    if (const URL* value = link.get<URL>())
        url = value->string();
    else if (const std::string* text = link.get<std::string>())
        url = *text;
    const std::string internal = std::string(internalAnchorScheme) + ":";
    if (url.empty() || url.rfind(internal, 0) == 0 || url.front() == '#')
        return;
    const LinkVerdict verdict = judgeLink(url);
    const std::shared_ptr<LinkAlerts> alerts = linkAlerts();
    switch (verdict.treatment) {
    case LinkTreatment::open:
        if (linkOpener())
            linkOpener()(url);
        break;
    case LinkTreatment::ask:
        if (alerts)
            alerts->askToOpenLink(url, [url](bool open) {
                if (open && linkOpener())
                    linkOpener()(url);
            });
        break;
    case LinkTreatment::refuse:
        if (alerts)
            alerts->showLinkRefused(url, verdict.reason);
        break;
    }
}

void TextView::resetCursorRects() {
    addCursorRect(visibleRect().isEmpty() ? bounds() : visibleRect(), Cursor::iBeam);
    TextStorage* storage = textStorage();
    LayoutManager* manager = layoutManager();
    if (!storage || !manager)
        return;
    const Rect visible = visibleRect().isEmpty() ? bounds() : visibleRect();
    const Range glyphs = manager->glyphRange(containerRect(visible));
    std::int64_t index = glyphs.location;
    while (index < glyphs.max()) {
        // The run is looked for within the visible glyphs only: a text without links has one
        // run of "no link" from end to end, and finding its ends would read every run.
        Range run;
        const AttributeValue link = storage->attribute(AttributeName::link, index, &run, glyphs);
        if (run.max() <= index)
            break;
        if (link)
            for (const Rect& rect : rectsForRange(intersectionRange(run, glyphs)))
                addCursorRect(rect, Cursor::pointingHand);
        index = run.max();
    }
}

// --- Find and spelling ---

TextFinder& TextView::finder() {
    if (!finder_)
        finder_ = std::make_unique<TextFinder>(*this);
    return *finder_;
}

bool TextView::isFindBarVisible() const { return finder_ && finder_->isVisible(); }

void TextView::setContinuousSpellCheckingEnabled(bool enabled) {
    continuousSpellChecking_ = enabled;
    if (enabled && !spellChecker_)
        spellChecker_ = std::make_unique<SpellChecker>();
    setNeedsDisplay();
}

std::vector<Range> TextView::misspelledRanges() {
    if (!spellChecker_ || !continuousSpellChecking_ || !layoutManager())
        return {};
    const Rect visible = visibleRect().isEmpty() ? bounds() : visibleRect();
    return spellChecker_->misspellings(*this, layoutManager()->glyphRange(containerRect(visible)));
}

std::vector<TextMenuItem> TextView::menuForPoint(Point pointInView) {
    std::vector<TextMenuItem> items;
    const std::int64_t index = characterIndexForInsertion(pointInView);
    for (const Range& word : misspelledRanges()) {
        if (index < word.location || index > word.max())
            continue;
        const std::u16string text(
            string().substr(std::size_t(word.location), std::size_t(word.length)));
        for (const std::u16string& suggestion : spellChecker_->suggestions(text))
            items.push_back({utf8FromUTF16(suggestion), [this, word, suggestion, text] {
                                 if (string().substr(std::size_t(word.location),
                                                     std::size_t(word.length)) != text ||
                                     !shouldChangeTextInRange(word, suggestion))
                                     return;
                                 replaceSelection(word, suggestion, "Spelling", false);
                                 didChangeText();
                             }});
        items.push_back({"Add to Dictionary", [this, text] {
                             spellChecker_->addToDictionary(text);
                             setNeedsDisplay();
                         }});
        items.push_back({"", {}});
        break;
    }
    items.push_back({"Cut", [this] { cut(nullptr); }});
    items.push_back({"Copy", [this] { copy(nullptr); }});
    items.push_back({"Paste", [this] { paste(nullptr); }});
    return items;
}

} // namespace platform
