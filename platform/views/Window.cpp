#include "platform/views/Window.hpp"

#include "platform/foundation/DelayedPerform.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/View.hpp"
#include "platform/views/ViewController.hpp"
#include "platform/views/WindowController.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <locale>
#include <optional>
#include <sstream>
#include <utility>

namespace platform {

namespace {
// More damage rectangles than this are merged into one: past a handful, clipping to each
// costs more than drawing their union.
constexpr std::size_t maxDamageRects = 8;

// A resize by the user sends a new size every frame; the frame is written once it has rested
// this long (seconds), so that a drag does not rewrite the settings file sixty times a second.
constexpr double frameSaveDelay = 0.5;
constexpr std::string_view frameSaveKey = "saveFrameUsingAutosaveName";

// A saved frame is "x y width height" in points. The desktop does not tell this program where a
// window is, so the origin is always 0 0 and only the size is taken back.
std::string frameString(Size size) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "0 0 " << size.width << ' ' << size.height;
    return out.str();
}

std::optional<Size> sizeFromFrameString(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double x = 0, y = 0, width = 0, height = 0;
    if (!(in >> x >> y >> width >> height))
        return std::nullopt;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    return Size{width, height};
}

constexpr unsigned primaryButton = 1u << 0;
constexpr unsigned secondaryButton = 1u << 1;

// Visits the views of a tree back to front (the drawing order), skipping hidden subtrees.
void forEachVisibleView(View& root, const std::function<void(View&)>& visit) {
    if (root.isHidden())
        return;
    visit(root);
    for (const auto& subview : std::vector(root.subviews()))
        forEachVisibleView(*subview, visit);
}
} // namespace

struct Window::TrackingState {
    struct Inside {
        std::weak_ptr<TrackingArea> area;
        std::weak_ptr<View> view;
    };
    std::vector<Inside> inside; // the areas the pointer is in, as of the last pointer event
};

Window::Window(Rect contentRect)
    : contentSize_(contentRect.isNull() ? Size() : contentRect.standardized().size),
      tracking_(std::make_unique<TrackingState>()) {
    addAction("performClose:", [this](ActionSender* sender) { performClose(sender); });
}

Window::~Window() = default;

// --- Content ---

void Window::setContentView(std::shared_ptr<View> view) {
    if (view == contentView_)
        return;
    if (contentView_) {
        viewWillLeave(*contentView_);
        contentView_->setWindowRecursively(nullptr);
    }
    contentView_ = std::move(view);
    if (contentView_) {
        contentView_->removeFromSuperview();
        contentView_->setFrame(contentRect());
        contentView_->setWindowRecursively(std::static_pointer_cast<Window>(shared_from_this()));
        contentView_->setNeedsLayout();
    }
    addDirtyRect(contentRect());
}

void Window::setContentViewController(std::shared_ptr<ViewController> controller) {
    contentViewController_ = std::move(controller);
    if (!contentViewController_) {
        setContentView(nullptr);
        return;
    }
    std::shared_ptr<View> view = contentViewController_->view();
    const Size size = view->frame().size;
    if (size.width > 0 && size.height > 0)
        setContentSize(size);
    setContentView(view);
}

void Window::setContentSize(Size size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height))
        return;
    size.width = std::max(size.width, contentMinSize_.width);
    size.height = std::max(size.height, contentMinSize_.height);
    if (size == contentSize_)
        return;
    contentSize_ = size;
    if (contentView_)
        contentView_->setFrame(contentRect());
    addDirtyRect(contentRect());
    scheduleFrameSave();
    if (host_)
        host_->windowContentSizeDidChange();
}

void Window::setFrameAutosaveName(std::string name) {
    if (name == frameAutosaveName_)
        return;
    cancelFrameSave();
    frameAutosaveName_ = std::move(name);
    if (frameAutosaveName_.empty())
        return;
    const std::optional<std::string> saved =
        UserDefaults::standard().stringForKey(frameDefaultsKey(frameAutosaveName_));
    if (std::optional<Size> size = saved ? sizeFromFrameString(*saved) : std::nullopt)
        setContentSize(*size);
    // What was just read needs no saving.
    cancelFrameSave();
}

std::string Window::frameDefaultsKey(std::string_view name) {
    return "Window Frame " + std::string(name);
}

void Window::saveFrameUsingAutosaveName() {
    cancelFrameSave();
    if (frameAutosaveName_.empty())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    const std::string key = frameDefaultsKey(frameAutosaveName_);
    const std::string frame = frameString(contentSize_);
    if (defaults.stringForKey(key) != frame)
        defaults.setString(key, frame);
}

void Window::cancelFrameSave() {
    if (std::weak_ptr<Responder> weak = weak_from_this(); !weak.expired())
        cancelPerform(weak, frameSaveKey);
}

void Window::scheduleFrameSave() {
    // No name, or a window still being built (not yet shared): nothing to keep.
    if (frameAutosaveName_.empty() || weak_from_this().expired())
        return;
    std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
    cancelFrameSave();
    performAfter(frameSaveDelay, weak, frameSaveKey,
                 [](Window& window) { window.saveFrameUsingAutosaveName(); });
}

void Window::setContentMinSize(Size size) {
    contentMinSize_ = Size{std::max(0.0, size.width), std::max(0.0, size.height)};
    if (host_)
        host_->windowContentSizeDidChange();
    setContentSize(contentSize_);
}

void Window::setTitle(std::string title) {
    if (title == title_)
        return;
    title_ = std::move(title);
    if (host_)
        host_->windowTitleDidChange();
}

void Window::setDocumentEdited(bool edited) {
    if (edited == documentEdited_)
        return;
    documentEdited_ = edited;
    if (host_)
        host_->windowTitleDidChange();
}

void Window::setSubtitle(std::string subtitle) {
    if (subtitle == subtitle_)
        return;
    subtitle_ = std::move(subtitle);
    if (host_)
        host_->windowTitleDidChange();
}

std::shared_ptr<WindowController> Window::windowController() const {
    if (!windowController_)
        return nullptr;
    return std::static_pointer_cast<WindowController>(windowController_->weak_from_this().lock());
}

std::shared_ptr<Responder> Window::nextResponder() const {
    if (auto next = Responder::nextResponder())
        return next;
    return windowController();
}

std::shared_ptr<UndoManager> Window::undoManager() const {
    return undoManager_ ? undoManager_ : Responder::undoManager();
}

void Window::setAppearance(const Appearance& appearance) {
    if (appearance == appearance_)
        return;
    appearance_ = appearance;
    addDirtyRect(contentRect());
}

void Window::setBackingScaleFactor(double scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale == backingScaleFactor_)
        return;
    backingScaleFactor_ = scale;
    addDirtyRect(contentRect());
}

// --- Responders ---

std::shared_ptr<Responder> Window::firstResponder() const {
    if (auto responder = firstResponder_.lock())
        return responder;
    return std::const_pointer_cast<Responder>(shared_from_this());
}

bool Window::makeFirstResponder(std::shared_ptr<Responder> responder) {
    std::shared_ptr<Responder> current = firstResponder();
    // Null stands for the window itself.
    if (responder == current || (!responder && current.get() == this))
        return true;
    if (current.get() != this && !current->resignFirstResponder())
        return false;
    firstResponder_.reset();
    if (!responder || responder.get() == this) {
        if (host_)
            host_->windowFirstResponderDidChange();
        return true;
    }
    const bool accepted = responder->acceptsFirstResponder() && responder->becomeFirstResponder();
    if (accepted)
        firstResponder_ = responder; // else the window itself is first responder now
    if (host_)
        host_->windowFirstResponderDidChange();
    return accepted;
}

std::shared_ptr<Responder> Window::targetForActionFromFirstResponder(std::string_view action) {
    return firstResponder()->targetForAction(action);
}

bool Window::sendAction(std::string_view action, ActionSender* sender) {
    std::shared_ptr<Responder> target = targetForActionFromFirstResponder(action);
    return target && target->performAction(action, sender);
}

bool Window::validateMenuItemFromFirstResponder(ValidatedMenuItem& item) {
    return firstResponder()->validateAlongChain(item);
}

// --- Events ---

std::shared_ptr<View> Window::hitView(Point p) const {
    return contentView_ ? contentView_->hitTest(p) : nullptr;
}

void Window::sendEvent(const Event& event) {
    std::shared_ptr<Window> self = std::static_pointer_cast<Window>(shared_from_this());
    const Point location = event.locationInWindow();
    switch (event.type()) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown: {
        const bool primary = event.type() == EventType::leftMouseDown;
        Event::setPressedMouseButtons(Event::pressedMouseButtons() |
                                      (primary ? primaryButton : secondaryButton));
        lastMouseLocation_ = location;
        std::shared_ptr<View> view = hitView(location);
        if (!view)
            return;
        if (primary && view != firstResponder() && view->acceptsFirstResponder())
            makeFirstResponder(view);
        (primary ? mouseDownView_ : rightMouseDownView_) = view;
        if (primary)
            view->mouseDown(event);
        else
            view->rightMouseDown(event);
        return;
    }
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged: {
        lastMouseLocation_ = location;
        const bool primary = event.type() == EventType::leftMouseDragged;
        if (auto view = (primary ? mouseDownView_ : rightMouseDownView_).lock()) {
            if (primary)
                view->mouseDragged(event);
            else
                view->rightMouseDragged(event);
        }
        return;
    }
    case EventType::leftMouseUp:
    case EventType::rightMouseUp: {
        const bool primary = event.type() == EventType::leftMouseUp;
        Event::setPressedMouseButtons(Event::pressedMouseButtons() &
                                      ~(primary ? primaryButton : secondaryButton));
        std::weak_ptr<View>& slot = primary ? mouseDownView_ : rightMouseDownView_;
        std::shared_ptr<View> view = slot.lock();
        slot.reset();
        if (view) {
            if (primary)
                view->mouseUp(event);
            else
                view->rightMouseUp(event);
        }
        // The pointer may have left areas during the drag: bring entered and exited up to date.
        dispatchMouseMoved(Event(event).withType(EventType::mouseMoved));
        return;
    }
    case EventType::mouseMoved:
        dispatchMouseMoved(event);
        return;
    case EventType::mouseEntered:
        dispatchMouseMoved(Event(event).withType(EventType::mouseMoved));
        return;
    case EventType::mouseExited:
        // The pointer left the window: every area it was in is left.
        dispatchMouseMoved(Event(event).withType(EventType::mouseMoved).withLocation({-1e9, -1e9}));
        return;
    case EventType::keyDown:
        firstResponder()->keyDown(event);
        return;
    case EventType::keyUp:
        firstResponder()->keyUp(event);
        return;
    case EventType::flagsChanged:
        firstResponder()->flagsChanged(event);
        return;
    case EventType::scrollWheel:
        lastMouseLocation_ = location;
        if (std::shared_ptr<View> view = hitView(location))
            view->scrollWheel(event);
        return;
    }
}

void Window::setKeyWindow(bool isKey) { isKey_ = isKey; }

void Window::makeKeyAndOrderFront() {
    const bool appearing = !isVisible_;
    isVisible_ = true;
    isKey_ = true;
    if (host_)
        host_->windowOrderFront();
    if (appearing && contentViewController_)
        contentViewController_->viewDidAppear();
}

void Window::orderOut() {
    if (!isVisible_)
        return;
    isVisible_ = false;
    isKey_ = false;
}

void Window::performClose(ActionSender*) {
    std::shared_ptr<WindowController> controller = windowController();
    if (controller && !controller->windowShouldClose())
        return;
    close();
}

void Window::close() {
    std::shared_ptr<Window> self = std::static_pointer_cast<Window>(shared_from_this());
    if (std::shared_ptr<WindowController> controller = windowController())
        controller->windowWillClose();
    saveFrameUsingAutosaveName();
    orderOut();
    if (host_)
        host_->windowClose();
}

// --- Tracking areas and cursors ---

void Window::invalidateTrackingAreas(View* view) {
    if (!view || view->trackingInvalid_)
        return;
    view->trackingInvalid_ = true;
    trackingInvalid_.push_back(std::static_pointer_cast<View>(view->weak_from_this().lock()));
}

void Window::refreshTrackingAreas() {
    // updateTrackingAreas may invalidate other views: take the list first.
    for (int pass = 0; pass < 4 && !trackingInvalid_.empty(); ++pass) {
        std::vector<std::weak_ptr<View>> pending;
        pending.swap(trackingInvalid_);
        for (const auto& weak : pending) {
            std::shared_ptr<View> view = weak.lock();
            if (!view)
                continue;
            view->trackingInvalid_ = false;
            if (view->window().get() == this)
                view->updateTrackingAreas();
        }
    }
}

void Window::dispatchMouseMoved(const Event& event) {
    refreshTrackingAreas();
    const Point location = event.locationInWindow();
    lastMouseLocation_ = location;
    std::vector<TrackingState::Inside> now;
    if (contentView_) {
        forEachVisibleView(*contentView_, [&](View& view) {
            if (view.trackingAreas().empty())
                return;
            const Rect visible = view.visibleRect();
            for (const auto& area : view.trackingAreas()) {
                const TrackingAreaOptions o = area->options();
                const bool active =
                    contains(o, TrackingAreaOptions::activeAlways) ||
                    contains(o, TrackingAreaOptions::activeInActiveApp) ||
                    (contains(o, TrackingAreaOptions::activeInKeyWindow) && isKey_) ||
                    (contains(o, TrackingAreaOptions::activeWhenFirstResponder) &&
                     firstResponder().get() == &view);
                if (!active)
                    continue;
                const Rect r = view.effectiveRect(*area).intersection(visible);
                if (r.isEmpty() || !view.convertRectToView(r, nullptr).contains(location))
                    continue;
                now.push_back({area, std::static_pointer_cast<View>(view.weak_from_this().lock())});
            }
        });
    }
    auto holds = [](const std::vector<TrackingState::Inside>& list, const TrackingArea* area) {
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& in) { return in.area.lock().get() == area; });
    };
    const std::vector<TrackingState::Inside> before = std::exchange(tracking_->inside, now);
    for (const auto& in : before) {
        std::shared_ptr<TrackingArea> area = in.area.lock();
        if (!area || holds(now, area.get()) ||
            !contains(area->options(), TrackingAreaOptions::mouseEnteredAndExited))
            continue;
        if (auto owner = area->owner())
            owner->mouseExited(Event(event).withType(EventType::mouseExited));
    }
    std::vector<Responder*> moved; // each owner hears one mouseMoved per event
    for (const auto& in : now) {
        std::shared_ptr<TrackingArea> area = in.area.lock();
        std::shared_ptr<Responder> owner = area ? area->owner() : nullptr;
        if (!owner)
            continue;
        if (!holds(before, area.get()) &&
            contains(area->options(), TrackingAreaOptions::mouseEnteredAndExited))
            owner->mouseEntered(Event(event).withType(EventType::mouseEntered));
        if (contains(area->options(), TrackingAreaOptions::mouseMoved) &&
            std::find(moved.begin(), moved.end(), owner.get()) == moved.end()) {
            moved.push_back(owner.get());
            owner->mouseMoved(event);
        }
    }
    updateCursor(location);
}

void Window::invalidateCursorRectsForView(const View*) { cursorRectsValid_ = false; }

void Window::rebuildCursorRects() {
    cursorRectsValid_ = true;
    if (!contentView_)
        return;
    forEachVisibleView(*contentView_, [](View& view) {
        view.discardCursorRects();
        view.resetCursorRects();
    });
}

Cursor Window::cursorAt(Point location) {
    if (!cursorRectsValid_)
        rebuildCursorRects();
    Cursor cursor = Cursor::arrow;
    if (!contentView_)
        return cursor;
    // Later views are drawn over earlier ones, so the last rectangle found wins.
    forEachVisibleView(*contentView_, [&](View& view) {
        if (view.cursorRects().empty())
            return;
        const Rect visible = view.visibleRect();
        for (const auto& cursorRect : view.cursorRects()) {
            const Rect r = cursorRect.rect.intersection(visible);
            if (!r.isEmpty() && view.convertRectToView(r, nullptr).contains(location))
                cursor = cursorRect.cursor;
        }
    });
    return cursor;
}

void Window::updateCursor(Point location) {
    const Cursor cursor = cursorAt(location);
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    if (host_)
        host_->windowCursorDidChange(cursor);
}

// --- Layout, damage and drawing ---

void Window::viewWillLeave(const View& view) {
    if (auto responder = firstResponder_.lock()) {
        auto* asView = dynamic_cast<View*>(responder.get());
        if (asView && asView->isDescendantOf(view))
            firstResponder_.reset();
    }
    for (std::weak_ptr<View>* slot : {&mouseDownView_, &rightMouseDownView_})
        if (auto v = slot->lock(); v && v->isDescendantOf(view))
            slot->reset();
    auto& inside = tracking_->inside;
    inside.erase(std::remove_if(inside.begin(), inside.end(),
                                [&](const auto& in) {
                                    auto v = in.view.lock();
                                    return !v || v->isDescendantOf(view);
                                }),
                 inside.end());
    cursorRectsValid_ = false;
}

void Window::requestDisplay() {
    if (displayRequested_)
        return;
    displayRequested_ = true;
    if (host_)
        host_->windowNeedsDisplay();
}

void Window::addDirtyRect(const Rect& rect) {
    const Rect r = rect.intersection(contentRect());
    if (r.isEmpty())
        return;
    for (Rect& d : damage_) {
        if (d.contains(r))
            return;
        if (r.contains(d)) {
            d = r;
            requestDisplay();
            return;
        }
    }
    if (damage_.size() >= maxDamageRects) {
        Rect all = r;
        for (const Rect& d : damage_)
            all = all.unionWith(d);
        damage_.assign(1, all);
    } else {
        damage_.push_back(r);
    }
    requestDisplay();
}

void Window::noteNeedsLayout() {
    needsLayout_ = true;
    requestDisplay();
}

void Window::layoutIfNeeded() {
    std::shared_ptr<Window> self = std::static_pointer_cast<Window>(shared_from_this());
    // Layout may ask for more layout (a view resizes another); a few passes settle it, and the
    // bound keeps a view that always asks again from hanging the program.
    for (int pass = 0; pass < 8 && needsLayout_; ++pass) {
        needsLayout_ = false;
        if (contentView_)
            contentView_->layoutSubtreeIfNeeded();
    }
}

std::vector<Rect> Window::takeDamage() {
    layoutIfNeeded();
    for (const PixelMove& move : std::exchange(moves_, {}))
        addDirtyRect(move.rect);
    displayRequested_ = false;
    return std::exchange(damage_, {});
}

namespace {

// The rectangle shrunk to whole device pixels at `scale` (null when none is left).
Rect innerPixels(const Rect& rect, double scale) {
    const double left = std::ceil(rect.minX() * scale - 1e-6) / scale;
    const double top = std::ceil(rect.minY() * scale - 1e-6) / scale;
    const double right = std::floor(rect.maxX() * scale + 1e-6) / scale;
    const double bottom = std::floor(rect.maxY() * scale + 1e-6) / scale;
    if (right <= left || bottom <= top)
        return Rect::null();
    return Rect(left, top, right - left, bottom - top);
}

bool isWholeNumber(double value) { return std::abs(value - std::round(value)) < 1e-6; }

// The parts of `outer` outside `inner` (which lies inside it), as up to four rectangles.
std::vector<Rect> outside(const Rect& outer, const Rect& inner) {
    std::vector<Rect> parts;
    if (inner.isNull())
        return {outer};
    auto add = [&](const Rect& r) {
        if (!r.isEmpty())
            parts.push_back(r);
    };
    add(Rect(outer.minX(), outer.minY(), outer.width(), inner.minY() - outer.minY()));
    add(Rect(outer.minX(), inner.maxY(), outer.width(), outer.maxY() - inner.maxY()));
    add(Rect(outer.minX(), inner.minY(), inner.minX() - outer.minX(), inner.height()));
    add(Rect(inner.maxX(), inner.minY(), outer.maxX() - inner.maxX(), inner.height()));
    return parts;
}

// More waiting moves than this are given up for damage: a frame that comes that late redraws.
constexpr std::size_t maxPixelMoves = 16;

// A move in device pixels of the target: the rectangle and the delta.
struct DeviceMove {
    long x0, y0, x1, y1; // the rectangle; x1 and y1 excluded
    long dx, dy;
};

// The point in the pixels of the context's target when it lies on a whole one. Cairo's device
// space is the surface's before its device scale and offset, which are applied here.
std::optional<std::pair<long, long>> wholeDevicePoint(cairo_t* cr, double x, double y) {
    cairo_user_to_device(cr, &x, &y);
    cairo_surface_t* target = cairo_get_target(cr);
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    x = x * scaleX + offsetX;
    y = y * scaleY + offsetY;
    if (!isWholeNumber(x) || !isWholeNumber(y))
        return std::nullopt;
    return std::pair(std::lround(x), std::lround(y));
}

// Moves the pixels of the context's target, in order, when the target is an image surface of
// four bytes a pixel that the context maps onto without rotation or a fraction of a pixel;
// false (and nothing moved) otherwise.
bool movePixelsOfTarget(cairo_t* cr, const std::vector<Window::PixelMove>& moves) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return false;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0 || !(matrix.xx > 0) || !(matrix.yy > 0))
        return false;
    const long width = cairo_image_surface_get_width(target);
    const long height = cairo_image_surface_get_height(target);
    std::vector<DeviceMove> device;
    for (const Window::PixelMove& move : moves) {
        const auto a = wholeDevicePoint(cr, move.rect.minX(), move.rect.minY());
        const auto b = wholeDevicePoint(cr, move.rect.maxX(), move.rect.maxY());
        const auto shifted = wholeDevicePoint(cr, move.rect.minX() + move.delta.width,
                                              move.rect.minY() + move.delta.height);
        // A rectangle reaching off the surface would bring in pixels that are not there.
        if (!a || !b || !shifted || a->first < 0 || a->second < 0 || b->first > width ||
            b->second > height)
            return false;
        device.push_back({a->first, a->second, b->first, b->second, shifted->first - a->first,
                          shifted->second - a->second});
    }
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const long stride = cairo_image_surface_get_stride(target);
    if (!data)
        return false;
    for (const DeviceMove& m : device) {
        // The pixels that land inside the rectangle, and where they come from.
        const long x0 = std::max(m.x0, m.x0 + m.dx), x1 = std::min(m.x1, m.x1 + m.dx);
        const long y0 = std::max(m.y0, m.y0 + m.dy), y1 = std::min(m.y1, m.y1 + m.dy);
        if (x1 <= x0 || y1 <= y0)
            continue;
        const std::size_t bytes = std::size_t(x1 - x0) * 4;
        // Rows in the order that reads every source row before it is overwritten.
        for (long i = 0; i < y1 - y0; ++i) {
            const long y = m.dy > 0 ? y1 - 1 - i : y0 + i;
            std::memmove(data + y * stride + x0 * 4, data + (y - m.dy) * stride + (x0 - m.dx) * 4,
                         bytes);
        }
        cairo_surface_mark_dirty_rectangle(target, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    }
    return true;
}

} // namespace

void Window::movePixels(const Rect& rectInWindow, Size delta) {
    const Rect rect = rectInWindow.intersection(contentRect());
    if (rect.isEmpty() || (delta.width == 0 && delta.height == 0))
        return;
    const double scale = backingScaleFactor_ > 0 ? backingScaleFactor_ : 1;
    const Rect inner = innerPixels(rect, scale);
    if (inner.isNull() || !isWholeNumber(delta.width * scale) ||
        !isWholeNumber(delta.height * scale) || std::abs(delta.width) >= inner.width() ||
        std::abs(delta.height) >= inner.height() || moves_.size() >= maxPixelMoves) {
        addDirtyRect(rect);
        return;
    }
    // Damage waiting inside the rectangle is pixels not yet drawn: they move too, and must
    // still be drawn where they land.
    const std::vector<Rect> waiting = damage_;
    moves_.push_back({inner, delta});
    for (const Rect& d : waiting) {
        const Rect moved = d.intersection(inner).offsetBy(delta.width, delta.height);
        addDirtyRect(moved.intersection(inner));
    }
    for (const Rect& edge : outside(rect, inner))
        addDirtyRect(edge);
    for (const Rect& exposed :
         outside(inner, inner.intersection(inner.offsetBy(delta.width, delta.height))))
        addDirtyRect(exposed);
    requestDisplay();
}

namespace {

// The rectangle grown to whole pixels of the target. A clip with a fractional edge (a
// scroller's frame, a line at a fractional y) covers the pixels along it only in part, and the
// drawing there would be blended into what the pixels held before instead of replacing it.
Rect alignedToPixels(cairo_t* cr, const Rect& rect) {
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    double left = std::floor(std::min(x0, x1)), top = std::floor(std::min(y0, y1));
    double right = std::ceil(std::max(x0, x1)), bottom = std::ceil(std::max(y0, y1));
    cairo_device_to_user(cr, &left, &top);
    cairo_device_to_user(cr, &right, &bottom);
    return Rect(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                std::abs(bottom - top));
}

} // namespace

void Window::display(cairo_t* cr, const Rect& dirtyRect) {
    layoutIfNeeded();
    const Rect dirty = alignedToPixels(cr, dirtyRect.intersection(contentRect()));
    if (dirty.isEmpty())
        return;
    CairoSaveGuard guard(cr);
    cairo_rectangle(cr, dirty.x(), dirty.y(), dirty.width(), dirty.height());
    cairo_clip(cr);
    // The window's own background under everything (Adwaita's window colours).
    fillRect(cr, dirty,
             appearance_.isDark() ? Color::rgb(0.14, 0.14, 0.14) : Color::rgb(0.98, 0.98, 0.98),
             appearance_);
    if (!contentView_ || contentView_->isHidden())
        return;
    const Rect frame = contentView_->frame();
    const Point origin = contentView_->bounds().origin;
    cairo_translate(cr, frame.x() - origin.x, frame.y() - origin.y);
    contentView_->drawRecursive(dirty.offsetBy(origin.x - frame.x(), origin.y - frame.y()), cr);
}

Rect Window::displayIfNeeded(cairo_t* cr) {
    layoutIfNeeded();
    const std::vector<PixelMove> moves = std::exchange(moves_, {});
    std::vector<Rect> damage = takeDamage();
    // Scrolling or layout may have moved a cursor rectangle under a pointer that stood still.
    if (!cursorRectsValid_ && contentRect().contains(lastMouseLocation_))
        updateCursor(lastMouseLocation_);
    Rect drawn = Rect::null();
    if (!moves.empty()) {
        if (movePixelsOfTarget(cr, moves)) {
            for (const PixelMove& move : moves)
                drawn = drawn.unionWith(move.rect);
        } else {
            // Pixels that cannot be moved are drawn where they belong.
            for (const PixelMove& move : moves)
                damage.push_back(move.rect);
        }
    }
    for (const Rect& r : damage) {
        display(cr, r);
        drawn = drawn.unionWith(r);
    }
    return drawn;
}

} // namespace platform
