/*
 * Implements the view tree: geometry, tree links, autoresizing, layout, damage, drawing, hit
 * testing and scrolling. The frame and bounds setters refuse non-finite input, store the new
 * value, then mark damage and invalidate the window's cursor rectangles. Damage is clipped to what
 * the ancestors show and handed to the window in its coordinates, while drawing runs down from a
 * view to its subviews, back to front. Drawing, hit testing, visibility and conversion all rest on
 * one mapping, plus the frame origin and minus the bounds origin, so they must change together.
 * Window changes, autoresizing and layout loop over copies of the subview list, because overrides
 * may alter the tree.
 */
#include "platform/views/View.hpp"

#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/AnimationContext.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/ViewController.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform {

View::View(Rect frame) : frame_(frame.isNull() ? Rect() : frame.standardized()) {}

View::~View() {
    // Other owners may keep a subview alive after this view is gone, and its raw superview_ would
    // then dangle.
    for (const auto& subview : subviews_)
        subview->superview_ = nullptr;
}

std::shared_ptr<View> View::superview() const {
    if (!superview_)
        return nullptr;
    // Gives null instead of throwing while the superview has no shared owner, as when its
    // constructor is still running or it is being destroyed.
    return std::static_pointer_cast<View>(superview_->weak_from_this().lock());
}

// --- Geometry ---

namespace {
bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
} // namespace

// The whole rectangle is checked first, so a bad size cannot leave just the origin applied. It is
// standardized before the split because setFrameSize would clamp a negative width to 0: x 20 with
// width -10 must become x 10 with width 10.
void View::setFrame(Rect frame) {
    if (frame.isNull() || !isFinite(frame.origin) ||
        !isFinite(Point{frame.size.width, frame.size.height}))
        return;
    frame = frame.standardized();
    setFrameOrigin(frame.origin);
    setFrameSize(frame.size);
}

void View::setFrameOrigin(Point origin) {
    // A non-finite coordinate (bad input from a host or a computation) is refused: it
    // would poison every conversion below this view.
    if (origin == frame_.origin || !isFinite(origin))
        return;
    const Rect old = frame_;
    frame_.origin = origin;
    frameDidChange(old);
}

void View::setFrameSize(Size size) {
    if (!isFinite(Point{size.width, size.height}))
        return;
    size.width = std::max(0.0, size.width);
    size.height = std::max(0.0, size.height);
    if (size == frame_.size)
        return;
    const Rect old = frame_;
    // Stored before the subviews are resized: resizeWithOldSuperviewSize gets the old size as its
    // argument but reads the new one from this frame_.
    frame_.size = size;
    if (autoresizesSubviews_)
        resizeSubviewsWithOldSize(old.size);
    setNeedsLayout();
    frameDidChange(old);
}

void View::setBoundsOrigin(Point origin) {
    if (origin == boundsOrigin_ || !isFinite(origin))
        return;
    // The frame stays put, so the superview is not told; the content shifts inside the view, so
    // all of its visible part is redrawn.
    boundsOrigin_ = origin;
    setNeedsDisplay();
    geometryDidChange();
}

// The damage covers the old and the new place, so what the view uncovers is painted again: a 10 by
// 10 view moved from x 0 to x 20 damages x 0 to 30. A root view has no superview to damage and
// marks itself.
void View::frameDidChange(Rect oldFrame) {
    if (View* superview = superview_) {
        superview->setNeedsDisplayInRect(oldFrame.unionWith(frame_));
        superview->subviewFrameDidChange(*this);
    } else {
        setNeedsDisplay();
    }
    geometryDidChange();
    if (std::shared_ptr<Window> window = window_.lock())
        window->invalidateTrackingAreas(this);
}

void View::geometryDidChange() {
    if (std::shared_ptr<Window> window = window_.lock())
        window->invalidateCursorRects();
}

// --- Tree ---

void View::addSubview(std::shared_ptr<View> view) {
    if (view)
        insertSubview(std::move(view), subviews_.size());
}

void View::addSubview(std::shared_ptr<View> view, Placement placement, const View* relativeTo) {
    if (!view)
        return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& v) { return v.get() == relativeTo; });
    std::size_t index;
    // When relativeTo is null or not a subview of this view, above means on top of all the others
    // and below means under them all.
    if (it == subviews_.end())
        index = placement == Placement::above ? subviews_.size() : 0;
    else
        index = std::size_t(it - subviews_.begin()) + (placement == Placement::above ? 1 : 0);
    insertSubview(std::move(view), index);
}

// The index counts positions in the list as it is at the call, so it still includes the view
// itself when that is already a subview here.
void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    // A view cannot hold itself or one of its ancestors.
    if (view.get() == this || isDescendantOf(*view))
        return;
    if (view->superview_ == this) {
        // Moving among the siblings: keep the index meaningful after the removal.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const std::size_t old = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        // With siblings A, B, C, placing A above B asks for index 2; once A is out the list is B,
        // C, so the index drops to 1 and the result is B, A, C.
        if (old < index)
            --index;
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())),
                         view);
        view->setNeedsDisplay();
        return;
    }
    view->removeFromSuperview();
    // Clamped after the removal, since leaving the former superview runs viewDidMoveToWindow
    // overrides, which may have changed this view's list.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    // Linked before the window is passed down, so viewDidMoveToWindow already finds the view in
    // its new place.
    view->superview_ = this;
    view->setWindowRecursively(window_.lock());
    setNeedsDisplayInRect(view->frame_);
}

void View::removeFromSuperview() {
    View* superview = superview_;
    if (!superview)
        return;
    std::shared_ptr<View> self = sharedView(); // the superview held the last reference, maybe
    superview->setNeedsDisplayInRect(frame_);
    // The window hears of the departure while the view still has its superview and window; the
    // links are cut only afterwards, and viewDidMoveToWindow then runs on a detached view.
    if (std::shared_ptr<Window> window = window_.lock())
        window->viewWillLeave(*this);
    auto& siblings = superview->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    superview_ = nullptr;
    setWindowRecursively(nullptr);
}

// The walk starts at the view itself, so a view counts as its own descendant.
bool View::isDescendantOf(const View& view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == &view)
            return true;
    return false;
}

std::shared_ptr<ScrollView> View::enclosingScrollView() const {
    for (auto v = superview(); v; v = v->superview())
        if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(v))
            return scrollView;
    return nullptr;
}

std::shared_ptr<ClipView> View::enclosingClipView() const {
    for (auto v = superview(); v; v = v->superview())
        if (auto clipView = std::dynamic_pointer_cast<ClipView>(v))
            return clipView;
    return nullptr;
}

void View::setWindowRecursively(const std::shared_ptr<Window>& window) {
    // A window that has been destroyed locks to null, so going from it to no window is not a
    // change and viewDidMoveToWindow is not called.
    const bool changed = window_.lock() != window;
    window_ = window;
    if (changed) {
        if (window) {
            window->invalidateTrackingAreas(this);
            window->invalidateCursorRects();
            // A layout request made while the view had no window reached nobody; it is passed on
            // now.
            if (needsLayout_)
                window->noteNeedsLayout();
        }
        viewDidMoveToWindow();
    }
    // Goes on even when this view's window did not change, so every subview in the list ends up
    // with the same window.
    for (const auto& subview : std::vector(subviews_))
        subview->setWindowRecursively(window);
}

// The controller comes before the superview, so it is offered what its view passes on ahead of the
// view's ancestors. A view without a superview leads to the window only if it is the window's
// content view.
std::shared_ptr<Responder> View::nextResponder() const {
    if (auto next = Responder::nextResponder())
        return next;
    if (auto controller = viewController_.lock())
        return controller;
    if (std::shared_ptr<View> superview = this->superview())
        return superview;
    if (auto window = window_.lock(); window && window->contentView().get() == this)
        return window;
    return nullptr;
}

// --- Visibility ---

void View::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    // Damage first while still visible, then again after, so both states reach the host.
    if (View* superview = superview_)
        superview->setNeedsDisplayInRect(frame_);
    hidden_ = hidden;
    if (View* superview = superview_)
        superview->setNeedsDisplayInRect(frame_);
    else
        setNeedsDisplay();
    geometryDidChange();
}

void View::setAlphaValue(double alpha) {
    alphaAnimation_ = 0; // a direct assignment wins over a running animation
    alpha = std::clamp(alpha, 0.0, 1.0);
    // The animation id is cleared ahead of this test, so assigning the value the view already has
    // still stops the animation.
    if (alpha == alpha_)
        return;
    alpha_ = alpha;
    setNeedsDisplay();
}

void View::Animator::setAlphaValue(double alpha) {
    if (AnimationContext* context = AnimationContext::currentContext())
        context->animateAlpha(view_, std::clamp(alpha, 0.0, 1.0));
    else
        view_.setAlphaValue(alpha);
}

// --- Autoresizing ---

void View::resizeSubviewsWithOldSize(Size oldSize) {
    // Resizing calls overridable setters and subviewFrameDidChange, which may alter the list,
    // hence the copy.
    for (const auto& subview : std::vector(subviews_))
        subview->resizeWithOldSuperviewSize(oldSize);
}

namespace {
// Spreads the change of the superview's length over the flexible parts of one axis (the
// margin before, the length, the margin after) in proportion to their present lengths, or
// evenly when they are all zero.
void resizeAxis(double oldSuper, double newSuper, bool minFlexible, bool sizeFlexible,
                bool maxFlexible, double& origin, double& size) {
    const double delta = newSuper - oldSuper;
    const int flexibleCount = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
    if (delta == 0 || flexibleCount == 0)
        return;
    // Example: the superview grows from 100 to 200, origin 20, size 60, all flexible. The parts
    // are 20, 60 and 20, so the origin gains 20 and the size 60, giving 40 and 120 with 40 left
    // after. Negative margins count as zero, so a view reaching past the edge does not turn a
    // share round.
    const double minPart = minFlexible ? std::max(0.0, origin) : 0;
    const double sizePart = sizeFlexible ? std::max(0.0, size) : 0;
    const double maxPart = maxFlexible ? std::max(0.0, oldSuper - origin - size) : 0;
    const double total = minPart + sizePart + maxPart;
    double originShare, sizeShare;
    if (total > 0) {
        originShare = delta * minPart / total;
        sizeShare = delta * sizePart / total;
    } else {
        // Example: a view of width 0 with only its width flexible, in a superview growing from 0
        // to 100, takes the whole 100; dividing by total would be a division by zero.
        originShare = minFlexible ? delta / flexibleCount : 0;
        sizeShare = sizeFlexible ? delta / flexibleCount : 0;
    }
    origin += originShare;
    // A shrink can exceed the flexible length: size 60 as the only flexible part, with the
    // superview going from 100 to 20, would give -20 and stops at 0.
    size = std::max(0.0, size + sizeShare);
}
} // namespace

void View::resizeWithOldSuperviewSize(Size oldSuperviewSize) {
    const View* superview = superview_;
    if (!superview || autoresizingMask_ == Autoresizing::none)
        return;
    const Size newSize = superview->frame_.size;
    const unsigned m = autoresizingMask_;
    Rect f = frame_;
    resizeAxis(oldSuperviewSize.width, newSize.width, m & Autoresizing::minXMargin,
               m & Autoresizing::widthSizable, m & Autoresizing::maxXMargin, f.origin.x,
               f.size.width);
    resizeAxis(oldSuperviewSize.height, newSize.height, m & Autoresizing::minYMargin,
               m & Autoresizing::heightSizable, m & Autoresizing::maxYMargin, f.origin.y,
               f.size.height);
    // Going through setFrame lets a changed size reach this view's own subviews in turn, by way of
    // setFrameSize.
    setFrame(f);
}

// --- Layout ---

void View::setNeedsLayout(bool needsLayout) {
    // Passing false clears just this flag; a window that has already been notified is not told.
    needsLayout_ = needsLayout;
    if (needsLayout)
        if (std::shared_ptr<Window> window = window_.lock())
            window->noteNeedsLayout();
}

void View::layoutSubtreeIfNeeded() {
    std::shared_ptr<View> self = sharedView(); // layout may remove this view
    if (needsLayout_) {
        // Cleared before layout() runs, so a request layout() makes for this same view is kept for
        // a later pass instead of being wiped.
        needsLayout_ = false;
        layout();
    }
    // The copy is taken after layout(), so subviews it added are included. The superview test
    // skips those that an earlier sibling's layout has since removed.
    for (const auto& subview : std::vector(subviews_))
        if (subview->superview_ == this)
            subview->layoutSubtreeIfNeeded();
}

// --- Drawing ---

void View::setNeedsDisplayInRect(const Rect& rect) {
    std::shared_ptr<Window> window = window_.lock();
    if (!window || rect.isEmpty())
        return;
    // Clipping to the visible part keeps content scrolled out of sight from adding to the window's
    // dirty area.
    const Rect visible = rect.intersection(visibleRect());
    if (visible.isEmpty())
        return;
    window->addDirtyRect(convertRectToView(visible, nullptr));
}

void View::scrollRect(const Rect& rect, Size delta) {
    std::shared_ptr<Window> window = window_.lock();
    if (!window || rect.isEmpty())
        return;
    const Rect visible = rect.intersection(visibleRect());
    if (visible.isEmpty())
        return;
    // A translucent view blends the pixels of what lies under it, which stays.
    for (const View* v = this; v; v = v->superview_)
        if (v->alpha_ < 1) {
            setNeedsDisplayInRect(visible);
            return;
        }
    const Rect inWindow = convertRectToView(visible, nullptr);
    window->movePixels(inWindow, delta);
    // Views drawn after this one (its subviews, and the later siblings of it and of its
    // ancestors) stay where they are: drawn again over the rectangle, and where the move
    // took their pixels.
    auto over = [&](const View& v) {
        if (v.hidden_ || !v.superview_)
            return;
        const Rect frame =
            v.superview_->convertRectToView(v.frame_, nullptr).intersection(inWindow);
        if (frame.isEmpty())
            return;
        // Example: for a move by -10 in y, a sibling at y 50 to 70 is redrawn there and also at 40
        // to 60, where the move carried a copy of its pixels.
        window->addDirtyRect(frame);
        window->addDirtyRect(frame.offsetBy(delta.width, delta.height).intersection(inWindow));
    };
    for (const auto& subview : subviews_)
        over(*subview);
    // At each level up to the root, the siblings later in the list are drawn over this branch, so
    // they need the same repair as the subviews.
    for (const View* child = this; child->superview_; child = child->superview_) {
        const auto& siblings = child->superview_->subviews_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& s) { return s.get() == child; });
        if (it == siblings.end())
            continue;
        for (++it; it != siblings.end(); ++it)
            over(**it);
    }
}

void View::draw(const Rect&, cairo_t*) {}

// The view's own alpha is still applied by drawRecursive, but its hidden flag is not consulted;
// only subviews are skipped for being hidden.
void View::displayRectIgnoringOpacity(const Rect& rect, cairo_t* cr) {
    CairoSaveGuard guard(cr);
    const Rect b = bounds();
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    drawRecursive(rect, cr);
}

void View::drawRecursive(const Rect& dirtyInSelf, cairo_t* cr) {
    const Rect dirty = dirtyInSelf.intersection(bounds());
    if (dirty.isEmpty() || alpha_ <= 0)
        return;
    // The view and its subviews are drawn into one group that is then painted once with alpha.
    // Blending each separately at 0.5 would give 0.75 coverage where two opaque ones overlap.
    const bool group = alpha_ < 1;
    if (group)
        cairo_push_group(cr);
    {
        // The scope ends before the subviews are drawn, so neither this clip nor state that draw()
        // leaves in the context carries over to them.
        CairoSaveGuard guard(cr);
        cairo_rectangle(cr, dirty.x(), dirty.y(), dirty.width(), dirty.height());
        cairo_clip(cr);
        draw(dirty, cr);
    }
    for (const auto& subview : subviews_) {
        if (subview->hidden_)
            continue;
        const Rect inFrame = dirty.intersection(subview->frame_);
        if (inFrame.isEmpty())
            continue;
        // Example: with a frame y of 20 and a bounds origin y of 100, dy is -80, so content at y
        // 100 lands at 20. The dirty rectangle takes the opposite shift, from 20 to 100.
        const double dx = subview->frame_.x() - subview->boundsOrigin_.x;
        const double dy = subview->frame_.y() - subview->boundsOrigin_.y;
        CairoSaveGuard guard(cr);
        cairo_translate(cr, dx, dy);
        subview->drawRecursive(inFrame.offsetBy(-dx, -dy), cr);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha_);
    }
}

// Works from the root down: each level moves its superview's visible part into its own coordinates
// and cuts it to its bounds. Where nothing remains, the answer is an empty rectangle at the bounds
// origin and not a null one, so callers can use its position.
Rect View::visibleRect() const {
    const View* superview = superview_;
    if (!superview)
        return bounds();
    const Rect inSuperview = superview->visibleRect();
    const Rect inSelf =
        inSuperview.offsetBy(boundsOrigin_.x - frame_.x(), boundsOrigin_.y - frame_.y());
    const Rect visible = bounds().intersection(inSelf);
    return visible.isNull() ? Rect(boundsOrigin_, Size()) : visible;
}

void View::setAppearance(std::optional<Appearance> appearance) {
    appearance_ = std::move(appearance);
    // Subviews that inherit the appearance are repainted too, because damage is by area and they
    // draw inside these bounds.
    setNeedsDisplay();
}

Appearance View::effectiveAppearance() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->appearance_)
            return *v->appearance_;
    if (std::shared_ptr<Window> window = window_.lock())
        return window->appearance();
    return Appearance::light();
}

// --- Hit testing and conversion ---

std::shared_ptr<View> View::hitTest(Point p) {
    if (hidden_ || !frame_.contains(p))
        return nullptr;
    const Point inSelf{p.x - frame_.x() + boundsOrigin_.x, p.y - frame_.y() + boundsOrigin_.y};
    // Searched from the back of the list because the last subview is drawn on top. A subview is
    // reached only through its superview's frame, so parts that stick out of it cannot be hit.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (std::shared_ptr<View> hit = (*it)->hitTest(inSelf))
            return hit;
    return sharedView();
}

Point View::convertPointToWindow(Point p) const {
    for (const View* v = this; v; v = v->superview_) {
        p.x += v->frame_.x() - v->boundsOrigin_.x;
        p.y += v->frame_.y() - v->boundsOrigin_.y;
    }
    return p;
}

Point View::convertPointFromWindow(Point p) const {
    // The mapping to the window is a pure shift, so the image of the zero point is the whole
    // offset. This inverse, and the rectangle conversions that keep the size as it is, hold only
    // as long as views do not scale or rotate.
    const Point zero = convertPointToWindow(Point());
    return Point{p.x - zero.x, p.y - zero.y};
}

Point View::convertPointFromView(Point point, const View* view) const {
    return convertPointFromWindow(view ? view->convertPointToWindow(point) : point);
}

Point View::convertPointToView(Point point, const View* view) const {
    const Point inWindow = convertPointToWindow(point);
    return view ? view->convertPointFromWindow(inWindow) : inWindow;
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
    if (rect.isNull())
        return rect;
    const Rect r = rect.standardized();
    return Rect(convertPointFromView(r.origin, view), r.size);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    if (rect.isNull())
        return rect;
    const Rect r = rect.standardized();
    return Rect(convertPointToView(r.origin, view), r.size);
}

// --- Scrolling ---

namespace {
// The least move of a visible span [lo, lo + visible) that shows [a, b): a span that does not
// fit is aligned on its start.
double revealOnAxis(double lo, double visible, double a, double b) {
    // Example: with 100 to 150 visible, showing 140 to 170 moves the start to 120, showing 80 to
    // 90 moves it to 80, and 110 to 120 leaves it at 100.
    if (b - a >= visible || a < lo)
        return a;
    if (b > lo + visible)
        return b - visible;
    return lo;
}
} // namespace

bool View::scrollRectToVisible(const Rect& rect) {
    std::shared_ptr<ClipView> clip = enclosingClipView();
    if (!clip || rect.isNull())
        return false;
    // In the clip view's own coordinates the result can serve directly as its new bounds origin.
    const Rect r = clip->convertRectFromView(rect, this);
    const Rect b = clip->bounds();
    const Point target{revealOnAxis(b.x(), b.width(), r.minX(), r.maxX()),
                       revealOnAxis(b.y(), b.height(), r.minY(), r.maxY())};
    if (target == b.origin)
        return false;
    const Point before = b.origin;
    clip->scrollTo(target);
    // Read back from the clip view, so the answer tells whether it really moved and not just that
    // a scroll was asked for.
    return clip->bounds().origin != before;
}

bool View::autoscroll(const Event& event) {
    std::shared_ptr<ClipView> clip = enclosingClipView();
    if (!clip)
        return false;
    const Point p = clip->convertPointFromView(event.locationInWindow(), nullptr);
    const Rect b = clip->bounds();
    // Example: with bounds from 0 to 200, a point at 215 gives 15, one at 300 gives 60 and one at
    // -100 gives -60. Scrolling shifts the converted point along with the bounds, so a pointer at
    // rest outside keeps the same distance and repeated calls keep scrolling.
    auto beyond = [](double v, double lo, double hi) {
        if (v < lo)
            return std::max(v - lo, -autoscrollStep);
        if (v > hi)
            return std::min(v - hi, autoscrollStep);
        return 0.0;
    };
    const double dx = beyond(p.x, b.minX(), b.maxX());
    const double dy = beyond(p.y, b.minY(), b.maxY());
    if (dx == 0 && dy == 0)
        return false;
    const Point before = b.origin;
    clip->scrollTo(Point{before.x + dx, before.y + dy});
    return clip->bounds().origin != before;
}

void View::scrollPoint(Point point) {
    // The point becomes the clip view's requested bounds origin even if it is already visible,
    // unlike in scrollRectToVisible.
    if (std::shared_ptr<ClipView> clip = enclosingClipView())
        clip->scrollTo(clip->convertPointFromView(point, this));
}

// --- Tracking areas and cursor rectangles ---

void View::addTrackingArea(std::shared_ptr<TrackingArea> area) {
    if (area)
        trackingAreas_.push_back(std::move(area));
}

void View::removeTrackingArea(const std::shared_ptr<TrackingArea>& area) {
    // Compares by identity and removes each occurrence, since addTrackingArea accepts the same
    // area twice; an area that is not in the list changes nothing.
    trackingAreas_.erase(std::remove(trackingAreas_.begin(), trackingAreas_.end(), area),
                         trackingAreas_.end());
}

Rect View::effectiveRect(const TrackingArea& area) const {
    // Computed anew at each call, so an inVisibleRect area follows scrolling and resizing without
    // being replaced.
    return contains(area.options(), TrackingAreaOptions::inVisibleRect) ? visibleRect()
                                                                        : area.rect();
}

void View::addCursorRect(const Rect& rect, Cursor cursor) {
    // Entries pile up until discardCursorRects, so a resetCursorRects override has to add its full
    // set each time.
    if (!rect.isEmpty())
        cursorRects_.push_back({rect.standardized(), cursor});
}

} // namespace platform
