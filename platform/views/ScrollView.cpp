/*
 * Shows part of a document through a clip view and keeps the scrollers, the find bar and the
 * elastic edges in step with it. Moves made here, from keys, scrollers, wheel, touchpad or spring,
 * go through scrollClipView, which moves the clip view and then updates the knobs. Touchpad pulls
 * add up in logical_, a position without resistance that displayedFor turns into the stretched one
 * on screen. When a pull or momentum goes past an edge, a timed spring brings the content back,
 * and a later scroll stops it or makes it give way.
 */
#include "platform/views/ScrollView.hpp"

#include "platform/graphics/Drawing.hpp"
#include "platform/views/AnimationContext.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The resistance of content pulled past an edge: the shown distance grows ever more slowly
// with the distance pulled and never reaches the visible length d.
constexpr double rubberCoefficient = 0.55;

// With d = 400, a pull of 100 shows 400 * (1 - 1 / 1.1375), about 48 points. The sign is taken off
// first and put back, so both edges resist alike.
double rubber(double pulled, double d) {
    if (d <= 0)
        return 0;
    const double sign = pulled < 0 ? -1 : 1;
    const double x = std::abs(pulled);
    return sign * (1 - 1 / (x * rubberCoefficient / d + 1)) * d;
}

// The inverse of rubber: with d = 400, about 48 points shown gives back a pull of 100.
double unrubber(double shown, double d) {
    if (d <= 0)
        return 0;
    const double sign = shown < 0 ? -1 : 1;
    // At y = d the formula below would divide by zero, so the shown distance is capped just short
    // of it and the result stays finite.
    const double y = std::min(std::abs(shown), d * 0.999);
    return sign * d * (1 / (1 - y / d) - 1) / rubberCoefficient;
}

// A cubic that starts fast and slows towards the end: at half the time, 1 - 0.125 = 0.875 of the
// way is done.
double easeOut(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

// mayBegin counts as a start too, so a running spring stops before the first movement arrives.
bool began(const Event& e) {
    return containsAny(e.phase(), EventPhase::began | EventPhase::mayBegin);
}
bool endedOrCancelled(EventPhase phase) {
    return containsAny(phase, EventPhase::ended | EventPhase::cancelled);
}
} // namespace

ScrollView::ScrollView(Rect frame) : View(frame), style_(Scroller::preferredScrollerStyle()) {
    contentView_ = std::make_shared<ClipView>();
    addSubview(contentView_);
    tile();
    // The page is worked out when the action runs, so it follows the current height. Two pages
    // overlap by pageScroll points, and a very small view still moves by at least one point.
    auto page = [this] { return std::max(1.0, contentView_->bounds().height() - pageScroll); };
    addAction("scrollPageDown:", [this, page](ActionSender*) { scrollVerticallyBy(page()); });
    addAction("scrollPageUp:", [this, page](ActionSender*) { scrollVerticallyBy(-page()); });
    addAction("scrollLineDown:", [this](ActionSender*) { scrollVerticallyBy(lineScroll); });
    addAction("scrollLineUp:", [this](ActionSender*) { scrollVerticallyBy(-lineScroll); });
    addAction("scrollToBeginningOfDocument:",
              [this](ActionSender*) { scrollVerticallyTo(scrollRange().minY()); });
    addAction("scrollToEndOfDocument:",
              [this](ActionSender*) { scrollVerticallyTo(scrollRange().maxY()); });
}

ScrollView::~ScrollView() {
    // Someone may keep a scroller alive after this view: its handler must not reach back.
    for (Scroller* s : {vertical_.get(), horizontal_.get()})
        if (s)
            s->setActionHandler({});
    // The timer callbacks carry a plain pointer to this view, so those still pending are cancelled
    // with it.
    Clock& clock = Clock::current();
    for (Clock::TimerId id : {springTimer_, verticalFade_, horizontalFade_})
        if (id)
            clock.cancel(id);
    if (styleObservation_.isValid())
        NotificationCenter::defaultCenter().removeObserver(styleObservation_);
}

void ScrollView::setDocumentView(std::shared_ptr<View> view) {
    // The clip view reflects the new document; the places of the clip view and the
    // scrollers do not depend on it, so there is nothing to tile (a subclass that works out
    // geometry from its document does so at its next tile).
    contentView_->setDocumentView(std::move(view));
}

// --- Scrollers and tiling ---

void ScrollView::installScroller(std::shared_ptr<Scroller>& slot,
                                 std::shared_ptr<Scroller> scroller, bool has) {
    // setHasVerticalScroller and its horizontal twin pass in the scroller already in the slot to
    // show it again; that one must not be removed first.
    if (slot && slot != scroller)
        slot->removeFromSuperview();
    slot = std::move(scroller);
    if (!slot)
        return;
    slot->setScrollerStyle(style_);
    Scroller* raw = slot.get();
    // The scroll view owns its scrollers, so a plain pointer to itself cannot dangle here.
    slot->setActionHandler([this](Scroller& s) { scrollerMoved(s); });
    // A scroller installed while its axis is switched off is kept and styled, but stays out of the
    // view until the axis is switched on.
    if (has) {
        addSubview(slot, Placement::above, contentView_.get());
        if (style_ == ScrollerStyle::overlay) {
            raw->setAlphaValue(0);
            raw->setHidden(true);
        }
    }
    tile();
}

void ScrollView::setHasVerticalScroller(bool has) {
    // An unchanged flag still goes on when it is true and no scroller exists yet, so that one gets
    // made.
    if (has == hasVertical_ && (!has || vertical_))
        return;
    hasVertical_ = has;
    if (has && !vertical_) {
        // installScroller tiles at its end, so this path can return without another tile().
        installScroller(vertical_, std::make_shared<Scroller>(Rect(0, 0, 14, 100)), true);
        return;
    }
    if (has)
        installScroller(vertical_, vertical_, true);
    else if (vertical_)
        vertical_->removeFromSuperview();
    tile();
}

// Switching off only takes the scroller out of the view. The object stays in horizontal_, and
// switching on again puts the same one back.
void ScrollView::setHasHorizontalScroller(bool has) {
    if (has == hasHorizontal_ && (!has || horizontal_))
        return;
    hasHorizontal_ = has;
    if (has && !horizontal_) {
        installScroller(horizontal_, std::make_shared<Scroller>(Rect(0, 0, 100, 14)), true);
        return;
    }
    if (has)
        installScroller(horizontal_, horizontal_, true);
    else if (horizontal_)
        horizontal_->removeFromSuperview();
    tile();
}

void ScrollView::setVerticalScroller(std::shared_ptr<Scroller> scroller) {
    if (!scroller)
        scroller = std::make_shared<Scroller>(Rect(0, 0, 14, 100));
    installScroller(vertical_, std::move(scroller), hasVertical_);
}

void ScrollView::setHorizontalScroller(std::shared_ptr<Scroller> scroller) {
    if (!scroller)
        scroller = std::make_shared<Scroller>(Rect(0, 0, 100, 14));
    installScroller(horizontal_, std::move(scroller), hasHorizontal_);
}

void ScrollView::setScrollerStyle(ScrollerStyle style) {
    // Cleared before the early return: asking for the style already in use also pins it against
    // later changes of the preferred style.
    followsPreferredStyle_ = false;
    if (style == style_)
        return;
    style_ = style;
    // Scrollers that are switched off are updated as well, so they have the right style and
    // visibility when they come back.
    for (Scroller* s : {vertical_.get(), horizontal_.get()}) {
        if (!s)
            continue;
        s->setScrollerStyle(style);
        // Legacy scrollers stay; overlay ones wait for the next scroll.
        s->setAlphaValue(style == ScrollerStyle::legacy ? 1 : 0);
        s->setHidden(style == ScrollerStyle::overlay);
    }
    tile();
}

void ScrollView::setBorderType(BorderType type) {
    if (type == borderType_)
        return;
    borderType_ = type;
    tile();
    setNeedsDisplay();
}

double ScrollView::borderWidth() const { return borderType_ == BorderType::noBorder ? 0 : 1; }

// Only legacy scrollers take room from the content; overlay ones lie on top of it. A bordered 200
// by 100 view with overlay scrollers and no find bar leaves 198 by 98.
Size ScrollView::contentSize() const {
    const double border = borderWidth();
    double width = frame().width() - 2 * border;
    double height = frame().height() - 2 * border - findBarHeight();
    if (style_ == ScrollerStyle::legacy) {
        const double w = Scroller::width(ControlSize::regular, style_);
        if (hasVertical_)
            width -= w;
        if (hasHorizontal_)
            height -= w;
    }
    return Size{std::max(0.0, width), std::max(0.0, height)};
}

double ScrollView::findBarHeight() const {
    return isFindBarVisible() ? std::max(0.0, findBar_->frame().height()) : 0;
}

void ScrollView::setFindBarView(std::shared_ptr<View> bar) {
    if (bar == findBar_)
        return;
    // The bar may have been given to another parent meanwhile, so it is removed only while it is
    // still a child of this view.
    if (findBar_ && findBar_->superviewPointer() == this)
        findBar_->removeFromSuperview();
    findBar_ = std::move(bar);
    if (findBar_ && findBarVisible_)
        addSubview(findBar_);
    tile();
    setNeedsDisplay();
}

void ScrollView::setFindBarVisible(bool visible) {
    if (visible == findBarVisible_)
        return;
    findBarVisible_ = visible;
    if (findBar_ && visible)
        addSubview(findBar_);
    else if (findBar_ && findBar_->superviewPointer() == this)
        findBar_->removeFromSuperview();
    tile();
    setNeedsDisplay();
}

// Places the parts from the outside in: the border, then the find bar, then the clip view and the
// scrollers in what is left. The knobs come last, because they are computed from the clip view's
// new bounds.
void ScrollView::tile() {
    const double border = borderWidth();
    Rect inner = bounds().insetBy(border, border);
    // With no area left inside the border, the parts keep the frames they had.
    if (inner.isNull())
        return;
    if (const double bar = findBarHeight(); bar > 0) {
        findBar_->setFrame(
            Rect(inner.x(), inner.y(), inner.width(), std::min(bar, inner.height())));
        inner =
            Rect(inner.x(), inner.y() + bar, inner.width(), std::max(0.0, inner.height() - bar));
    }
    const Size content = contentSize();
    contentView_->setFrame(Rect(inner.origin, content));
    const double w = Scroller::width(ControlSize::regular, style_);
    // With both scrollers on, each stops w short of the shared corner so that they do not overlap;
    // for legacy scrollers draw() fills that square.
    if (hasVertical_ && vertical_)
        vertical_->setFrame(Rect(inner.maxX() - w, inner.y(), w,
                                 std::max(0.0, inner.height() - (hasHorizontal_ ? w : 0))));
    if (hasHorizontal_ && horizontal_)
        horizontal_->setFrame(Rect(inner.x(), inner.maxY() - w,
                                   std::max(0.0, inner.width() - (hasVertical_ ? w : 0)), w));
    reflectScrolledClipView(*contentView_);
}

void ScrollView::setFrameSize(Size size) {
    // The base class must take the new size first, since tile() reads it back from the bounds.
    View::setFrameSize(size);
    tile();
}

void ScrollView::reflectScrolledClipView(ClipView& clip) {
    // A clip view other than the one this view tiles says nothing about its scrollers.
    if (&clip != contentView_.get())
        return;
    const Rect document = clip.documentRect();
    const Rect b = clip.bounds();
    auto reflectAxis = [](Scroller* s, double visible, double length, double position) {
        if (!s)
            return;
        // A document of 1000 points seen through 250 gives a knob of 0.25; at position 300 its
        // value is 300 / 750 = 0.4. An empty document gets a full knob, and one that fits gets
        // value 0, which also avoids dividing by zero.
        s->setKnobProportion(length > 0 ? visible / length : 1);
        s->setDoubleValue(length > visible ? position / (length - visible) : 0);
    };
    reflectAxis(hasVertical_ ? vertical_.get() : nullptr, b.height(), document.height(),
                b.y() - document.y());
    reflectAxis(hasHorizontal_ ? horizontal_.get() : nullptr, b.width(), document.width(),
                b.x() - document.x());
    // Flash only when the content has really moved, so a resize that keeps the origin leaves
    // overlay scrollers hidden. This follows the knob updates because flashScrollers reads the new
    // proportions.
    if (b.origin != lastReflectedOrigin_) {
        lastReflectedOrigin_ = b.origin;
        flashScrollers();
    }
}

void ScrollView::scrollClipView(ClipView& clip, Point point) {
    clip.scrollToPoint(point);
    reflectScrolledClipView(clip);
}

void ScrollView::scrollerMoved(Scroller& scroller) {
    const bool vertical = &scroller == vertical_.get();
    const Rect document = contentView_->documentRect();
    const Rect b = contentView_->bounds();
    const double visible = vertical ? b.height() : b.width();
    const double length = vertical ? document.height() : document.width();
    const double start = vertical ? document.y() : document.x();
    const double now = vertical ? b.y() : b.x();
    // The document fits on this axis, so there is nowhere to scroll to.
    if (length <= visible)
        return;
    const double page = std::max(1.0, visible - pageScroll);
    double to = now;
    switch (scroller.hitPart()) {
    case ScrollerPart::incrementPage:
        to = now + page;
        break;
    case ScrollerPart::decrementPage:
        to = now - page;
        break;
    case ScrollerPart::incrementLine:
        to = now + lineScroll;
        break;
    case ScrollerPart::decrementLine:
        to = now - lineScroll;
        break;
    default:
        // The reverse of the value set in reflectScrolledClipView: 0.4 with 750 points of travel
        // puts the content 300 points past the document's start.
        to = start + scroller.doubleValue() * (length - visible);
        break;
    }
    // A running spring would otherwise compete with the position the person has just chosen.
    stopSpringBack();
    scrollClipView(*contentView_, vertical ? Point{b.x(), to} : Point{to, b.y()});
}

void ScrollView::scrollVerticallyBy(double points) {
    // The step counts from the nearest resting place, so a page down during a stretch past the
    // edge is measured from that edge.
    scrollVerticallyTo(clampToRange(contentView_->bounds().origin).y + points);
}

void ScrollView::scrollVerticallyTo(double y) {
    stopSpringBack();
    // Overscroll is switched off before the move, and y is handed on as it came, so holding it to
    // the range is left to the clip view.
    contentView_->setAllowsOverscroll(false);
    const Point from = clampToRange(contentView_->bounds().origin);
    scrollClipView(*contentView_, Point{from.x, y});
}

void ScrollView::keyDown(const Event& event) {
    const char* action = nullptr;
    // Only these four modifiers are tested; other flags do not stop a plain arrow. Arrows with one
    // of them go on to View::keyDown, while the page, home and end keys scroll with or without
    // modifiers.
    const bool plain = (event.modifierFlags() & (ModifierFlags::shift | ModifierFlags::control |
                                                 ModifierFlags::option | ModifierFlags::command)) ==
                       ModifierFlags::none;
    switch (event.key()) {
    case Key::pageDown:
        action = "scrollPageDown:";
        break;
    case Key::pageUp:
        action = "scrollPageUp:";
        break;
    case Key::home:
        action = "scrollToBeginningOfDocument:";
        break;
    case Key::end:
        action = "scrollToEndOfDocument:";
        break;
    case Key::down:
        action = plain ? "scrollLineDown:" : nullptr;
        break;
    case Key::up:
        action = plain ? "scrollLineUp:" : nullptr;
        break;
    default:
        break;
    }
    // Going through performAction by name lets a subclass replace a handler or override the method
    // and still be reached from the keyboard.
    if (action)
        performAction(action, nullptr);
    else
        View::keyDown(event);
}

// --- Overlay scrollers ---

void ScrollView::flashScrollers() {
    if (style_ != ScrollerStyle::overlay)
        return;
    for (Scroller* s :
         {hasVertical_ ? vertical_.get() : nullptr, hasHorizontal_ ? horizontal_.get() : nullptr}) {
        // A full knob means the document fits, so there is nothing to show on that axis.
        if (!s || s->knobProportion() >= 1)
            continue;
        s->setHidden(false);
        s->setAlphaValue(1);
        scheduleFade(*s);
    }
}

// Each axis has one timer, and a new flash restarts it, so the delay counts from the last
// movement. The scroller passed in must be one of this view's two, as the one that is not
// vertical_ gets the horizontal timer.
void ScrollView::scheduleFade(Scroller& scroller) {
    Clock::TimerId& timer = &scroller == vertical_.get() ? verticalFade_ : horizontalFade_;
    Clock& clock = Clock::current();
    if (timer)
        clock.cancel(timer);
    std::weak_ptr<Scroller> weak = std::static_pointer_cast<Scroller>(scroller.shared_from_this());
    std::weak_ptr<Responder> weakSelf = weak_from_this();
    timer = clock.schedule(overlayFadeDelay, [this, weak, weakSelf, &timer] {
        // This test has to come before a member is touched: both this and the timer reference
        // point into the scroll view.
        if (weakSelf.expired())
            return;
        timer = 0;
        std::shared_ptr<Scroller> s = weak.lock();
        if (!s || style_ != ScrollerStyle::overlay)
            return;
        if (s->isHovered()) { // the pointer rests on it: keep it until it leaves
            scheduleFade(*s);
            return;
        }
        AnimationContext::runAnimationGroup(
            overlayFadeDuration, [&](AnimationContext&) { s->animator().setAlphaValue(0); },
            [weak] {
                std::shared_ptr<Scroller> faded = weak.lock();
                // A flash during the fade set the alpha back: the scroller stays.
                if (faded && faded->alphaValue() == 0)
                    faded->setHidden(true);
            });
    });
}

void ScrollView::viewDidMoveToWindow() {
    // One observation serves the view for its whole life, so moving to another window adds no
    // second one.
    if (!window() || styleObservation_.isValid())
        return;
    // shared_from_this needs an owning shared_ptr, which does not exist yet in the constructor;
    // that is why the observer is added here.
    auto self = std::static_pointer_cast<ScrollView>(shared_from_this());
    styleObservation_ = NotificationCenter::defaultCenter().addObserver(
        self, &ScrollView::preferredStyleChanged,
        Scroller::preferredScrollerStyleDidChangeNotification, nullptr);
}

void ScrollView::preferredStyleChanged(const Notification&) {
    if (!followsPreferredStyle_)
        return;
    setScrollerStyle(Scroller::preferredScrollerStyle());
    // setScrollerStyle treats its call as an explicit choice and clears this flag, so it is set
    // again to keep following later changes.
    followsPreferredStyle_ = true;
}

// --- Wheel and touchpad ---

bool ScrollView::elasticOnAxis(bool vertical) const {
    const ScrollElasticity e = vertical ? verticalElasticity_ : horizontalElasticity_;
    if (e != ScrollElasticity::automatic)
        return e == ScrollElasticity::allowed;
    // Under automatic, the vertical axis stretches even when the document fits, but the horizontal
    // one only when the document is wider than the view.
    if (vertical)
        return true;
    return contentView_->documentRect().width() > contentView_->bounds().width();
}

// The rectangle holds the allowed origins of the clip view, not the document itself: 300 by 1000
// seen through 300 by 250 gives 0 by 750. A document that fits gives size 0, which pins it to its
// start.
Rect ScrollView::scrollRange() const {
    const Rect document = contentView_->documentRect();
    const Size visible = contentView_->bounds().size;
    return Rect(document.x(), document.y(), std::max(0.0, document.width() - visible.width),
                std::max(0.0, document.height() - visible.height));
}

Point ScrollView::clampToRange(Point p) const {
    const Rect range = scrollRange();
    // std::clamp needs its lower bound to be no greater than its upper one; the zero floor in
    // scrollRange guarantees that.
    return Point{std::clamp(p.x, range.minX(), range.maxX()),
                 std::clamp(p.y, range.minY(), range.maxY())};
}

// Inside the range both positions are equal. Beyond it only the excess is resisted: with a visible
// height of 400 and a start at 0, logical y = -100 shows at about -48. An axis that is not elastic
// stops at its edge.
Point ScrollView::displayedFor(Point logical) const {
    const Point inside = clampToRange(logical);
    const Size visible = contentView_->bounds().size;
    Point shown = inside;
    if (elasticOnAxis(false))
        shown.x += rubber(logical.x - inside.x, visible.width);
    if (elasticOnAxis(true))
        shown.y += rubber(logical.y - inside.y, visible.height);
    return shown;
}

// Recovers the pull behind a stretched position, so a gesture that catches the content in
// mid-spring continues from there without a jump.
Point ScrollView::logicalFor(Point displayed) const {
    const Point inside = clampToRange(displayed);
    const Size visible = contentView_->bounds().size;
    return Point{inside.x + unrubber(displayed.x - inside.x, visible.width),
                 inside.y + unrubber(displayed.y - inside.y, visible.height)};
}

bool ScrollView::isOverscrolled() const {
    const Point origin = contentView_->bounds().origin;
    // Exact comparison works here because clamping returns a point inside the range unchanged.
    return clampToRange(origin) != origin;
}

void ScrollView::moveBy(double dx, double dy) {
    // Deltas follow the content: a positive delta moves it right or down, towards its start.
    logical_.x -= dx;
    logical_.y -= dy;
    // An axis that may not stretch stops at its edge, so reversing takes effect at once.
    const Point inside = clampToRange(logical_);
    if (!elasticOnAxis(false))
        logical_.x = inside.x;
    if (!elasticOnAxis(true))
        logical_.y = inside.y;
    // Must come before the scroll, or the clip view would still be set to refuse the stretched
    // position.
    contentView_->setAllowsOverscroll(true);
    scrollClipView(*contentView_, displayedFor(logical_));
}

// Events part three ways: those without a phase are single wheel steps, those with a gesture phase
// track the fingers through logical_, and the rest are momentum, which may be dropped after a
// bounce.
void ScrollView::scrollWheel(const Event& event) {
    if (!std::isfinite(event.scrollingDeltaX()) || !std::isfinite(event.scrollingDeltaY()))
        return; // a broken device report moves nothing
    const EventPhase phase = event.phase();
    const EventPhase momentum = event.momentumPhase();
    // Precise deltas are already in points; others count lines, so a delta of 2 becomes 2 *
    // lineScroll points.
    const double dx =
        event.scrollingDeltaX() * (event.hasPreciseScrollingDeltas() ? 1 : lineScroll);
    const double dy =
        event.scrollingDeltaY() * (event.hasPreciseScrollingDeltas() ? 1 : lineScroll);

    if (phase == EventPhase::none && momentum == EventPhase::none) {
        // A classic wheel (or smooth deltas without a gesture): a clamped step from where the
        // content rests.
        stopSpringBack();
        const Point from = clampToRange(contentView_->bounds().origin);
        scrollClipView(*contentView_, Point{from.x - dx, from.y - dy});
        return;
    }
    if (began(event)) {
        stopSpringBack();
        inGesture_ = true;
        // A new gesture also ends the dropping of momentum, in case the earlier momentum sent no
        // end event.
        ignoringMomentum_ = false;
        logical_ = logicalFor(contentView_->bounds().origin);
    }
    if (phase != EventPhase::none) {
        if (!inGesture_) // a gesture whose start we never saw: pick it up here
            logical_ = logicalFor(contentView_->bounds().origin);
        inGesture_ = true;
        // The move comes before the test for the end, because the closing event may carry a last
        // delta.
        if (dx != 0 || dy != 0)
            moveBy(dx, dy);
        if (endedOrCancelled(phase)) {
            inGesture_ = false;
            // Pulled past an edge: settle now and drop the momentum that follows.
            if (isOverscrolled()) {
                ignoringMomentum_ = true;
                startSpringBack();
            } else {
                contentView_->setAllowsOverscroll(false);
            }
        }
        return;
    }
    // Momentum after the fingers left.
    if (ignoringMomentum_) {
        // The event that ends the momentum is dropped too, but it clears the flag so that the next
        // run is heard.
        if (endedOrCancelled(momentum))
            ignoringMomentum_ = false;
        return;
    }
    // The content may have moved since the last gesture, so the sum starts afresh from what is
    // shown, before this event's own delta is added.
    if (containsAny(momentum, EventPhase::began))
        logical_ = logicalFor(contentView_->bounds().origin);
    if (dx != 0 || dy != 0)
        moveBy(dx, dy);
    if (isOverscrolled() && !endedOrCancelled(momentum)) {
        // Momentum that runs into an edge bounces: it shows the first step past the edge,
        // then settles back while the rest of the momentum is dropped.
        ignoringMomentum_ = true;
        startSpringBack();
        return;
    }
    // The closing event is kept out of the bounce above: it would set ignoringMomentum_ with no
    // later end event in this run to clear it.
    if (endedOrCancelled(momentum)) {
        if (isOverscrolled())
            startSpringBack();
        else
            contentView_->setAllowsOverscroll(false);
    }
}

void ScrollView::startSpringBack() {
    stopSpringBack();
    springFrom_ = contentView_->bounds().origin;
    springTo_ = clampToRange(springFrom_);
    // springTick compares this with the real origin to notice a scroll made by someone else
    // between two frames.
    springShown_ = springFrom_;
    springStart_ = Clock::current().now();
    std::weak_ptr<Responder> weak = weak_from_this();
    springTimer_ = Clock::current().schedule(AnimationContext::frameInterval, [this, weak] {
        if (!weak.expired())
            springTick();
    });
}

void ScrollView::stopSpringBack() {
    if (!springTimer_)
        return;
    Clock::current().cancel(springTimer_);
    springTimer_ = 0;
}

void ScrollView::springTick() {
    // The id is spent once the timer fires; zero marks the spring as idle unless a further frame
    // is scheduled below.
    springTimer_ = 0;
    if (contentView_->bounds().origin != springShown_) {
        // Another scroll moved the content meanwhile; it wins.
        contentView_->setAllowsOverscroll(false);
        return;
    }
    // Progress follows the clock rather than a count of frames, so late frames do not lengthen the
    // spring. From y = -48 to 0, half the time gives -48 + 48 * 0.875 = -6.
    const double t =
        std::clamp((Clock::current().now() - springStart_) / springBackDuration, 0.0, 1.0);
    const double e = easeOut(t);
    // The target is taken again each frame: the document may have changed size meanwhile.
    springTo_ = clampToRange(springTo_);
    const Point p{springFrom_.x + (springTo_.x - springFrom_.x) * e,
                  springFrom_.y + (springTo_.y - springFrom_.y) * e};
    // The small tolerance keeps a rounding error in the division from costing one more frame.
    const bool done = t >= 1 - 1e-9;
    if (done)
        contentView_->setAllowsOverscroll(false);
    // The last frame uses the target itself, so the content rests exactly on the edge with no
    // rounding left over.
    scrollClipView(*contentView_, done ? springTo_ : p);
    // Read back from the clip view instead of copied from p, so the next frame's comparison holds
    // even if the clip view placed it slightly differently.
    springShown_ = contentView_->bounds().origin;
    logical_ = springShown_;
    if (done)
        return;
    std::weak_ptr<Responder> weak = weak_from_this();
    springTimer_ = Clock::current().schedule(AnimationContext::frameInterval, [this, weak] {
        if (!weak.expired())
            springTick();
    });
}

// --- Drawing ---

void ScrollView::draw(const Rect& dirtyRect, cairo_t* cr) {
    (void)dirtyRect;
    const Rect b = bounds();
    const Appearance appearance = effectiveAppearance();
    if (style_ == ScrollerStyle::legacy && hasVertical_ && hasHorizontal_) {
        // The corner where two legacy scrollers meet continues their troughs.
        const double w = Scroller::width(ControlSize::regular, style_);
        // The same inset and width as in tile(), so the square fits the gap left between the two
        // scrollers.
        const Rect inner = b.insetBy(borderWidth(), borderWidth());
        fillRect(cr, Rect(inner.maxX() - w, inner.maxY() - w, w, w),
                 appearance.isDark() ? Color::rgb(0.17, 0.17, 0.17) : Color::rgb(0.98, 0.98, 0.98),
                 appearance);
    }
    if (borderType_ == BorderType::noBorder)
        return;
    // A hairline in the separator colour, drawn inside the bounds.
    setSourceColor(cr, Color::separator(), appearance);
    cairo_set_line_width(cr, 1);
    // Cairo centres a stroke on its path, so the half-point inset keeps the one-point line wholly
    // inside the bounds: at the left edge it covers 0 to 1.
    cairo_rectangle(cr, b.x() + 0.5, b.y() + 0.5, b.width() - 1, b.height() - 1);
    cairo_stroke(cr);
}

} // namespace platform
