#include "platform/views/Scroller.hpp"

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>

namespace platform {

namespace {
// The desktop's setting, as the host last reported it. Adwaita scrolls with overlay
// indicators unless the user turned overlay scrolling off.
ScrollerStyle preferredStyle = ScrollerStyle::overlay;

// Adwaita's scroll bar metrics, in points: the knob keeps a margin from the ends and sides
// of the slot, has a minimum length, and is 8 thick (6 for small scrollers); an overlay knob
// is a 3-point line until the pointer comes near.
constexpr double regularWidth = 14;
constexpr double smallWidth = 11;
constexpr double regularMargin = 3;
constexpr double smallMargin = 2.5;
constexpr double regularKnob = 8;
constexpr double smallKnob = 6;
constexpr double thinKnob = 3;
constexpr double regularMinKnobLength = 40;
constexpr double smallMinKnobLength = 24;
} // namespace

Scroller::Scroller(Rect frame) : View(frame), style_(preferredStyle) {}

Scroller::~Scroller() { stopPageRepeat(); }

ScrollerStyle Scroller::preferredScrollerStyle() { return preferredStyle; }

void Scroller::setPreferredScrollerStyle(ScrollerStyle style) {
    if (style == preferredStyle)
        return;
    preferredStyle = style;
    NotificationCenter::defaultCenter().post(preferredScrollerStyleDidChangeNotification, nullptr);
}

double Scroller::width(ControlSize controlSize, ScrollerStyle) {
    // Both styles take the same thickness for their hit area: an overlay scroller widens its
    // knob in place when hovered, so its frame must already hold the wide knob.
    return controlSize == ControlSize::small ? smallWidth : regularWidth;
}

void Scroller::setControlSize(ControlSize size) {
    if (size == controlSize_)
        return;
    controlSize_ = size;
    setNeedsDisplay();
}

void Scroller::setScrollerStyle(ScrollerStyle style) {
    if (style == style_)
        return;
    style_ = style;
    setNeedsDisplay();
}

void Scroller::setKnobProportion(double proportion) {
    proportion = std::clamp(proportion, 0.0, 1.0);
    if (proportion == knobProportion_)
        return;
    knobProportion_ = proportion;
    setNeedsDisplay();
}

void Scroller::setDoubleValue(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_)
        return;
    value_ = value;
    setNeedsDisplay();
}

void Scroller::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    setNeedsDisplay();
}

double Scroller::margin() const {
    return controlSize_ == ControlSize::small ? smallMargin : regularMargin;
}

double Scroller::knobThickness() const {
    if (style_ == ScrollerStyle::overlay && !hovered_ && !dragging_)
        return thinKnob;
    return controlSize_ == ControlSize::small ? smallKnob : regularKnob;
}

Rect Scroller::rectForPart(ScrollerPart part) const {
    const Rect b = bounds();
    const bool horizontal = isHorizontal();
    const double length = horizontal ? b.width() : b.height();
    const double m = margin();
    const double slotLength = std::max(0.0, length - 2 * m);
    if (part == ScrollerPart::knobSlot)
        return b;
    if (part != ScrollerPart::knob || !enabled_ || knobProportion_ >= 1 || slotLength <= 0)
        return Rect();
    const double minLength =
        controlSize_ == ControlSize::small ? smallMinKnobLength : regularMinKnobLength;
    const double knobLength =
        std::min(slotLength, std::max(minLength, slotLength * knobProportion_));
    const double start = m + value_ * (slotLength - knobLength);
    // The knob keeps to the outer edge (right, bottom), where a thin overlay line stays put
    // when it widens.
    const double thickness = knobThickness();
    const double across = (horizontal ? b.height() : b.width()) - m - thickness;
    return horizontal ? Rect(b.x() + start, b.y() + across, knobLength, thickness)
                      : Rect(b.x() + across, b.y() + start, thickness, knobLength);
}

ScrollerPart Scroller::testPart(Point p) const {
    if (!bounds().contains(p))
        return ScrollerPart::none;
    const Rect knob = rectForPart(ScrollerPart::knob);
    if (knob.isEmpty())
        return ScrollerPart::none;
    // The knob is hit across the whole thickness, not just where it is painted.
    const double start = isHorizontal() ? knob.minX() : knob.minY();
    const double end = isHorizontal() ? knob.maxX() : knob.maxY();
    const double at = along(p);
    if (at < start)
        return ScrollerPart::decrementPage;
    if (at >= end)
        return ScrollerPart::incrementPage;
    return ScrollerPart::knob;
}

void Scroller::sendAction() {
    std::shared_ptr<Responder> keep = shared_from_this(); // the action may remove the scroller
    if (handler_) {
        std::function<void(Scroller&)> handler = handler_;
        handler(*this);
        return;
    }
    if (action_.empty())
        return;
    if (std::shared_ptr<Responder> target = target_.lock()) {
        target->performAction(action_, this);
        return;
    }
    if (std::shared_ptr<Window> w = window())
        w->sendAction(action_, this);
}

// --- Events ---

void Scroller::mouseDown(const Event& event) {
    const Point p = convertPointFromView(event.locationInWindow(), nullptr);
    const ScrollerPart part = testPart(p);
    if (part == ScrollerPart::none)
        return;
    hitPart_ = part;
    pointer_ = p;
    if (part == ScrollerPart::knob) {
        const Rect knob = rectForPart(ScrollerPart::knob);
        dragging_ = true;
        dragOffset_ = along(p) - (isHorizontal() ? knob.minX() : knob.minY());
        setNeedsDisplay();
        return;
    }
    sendAction();
    schedulePageRepeat(pageRepeatDelay);
}

void Scroller::schedulePageRepeat(double delay) {
    stopPageRepeat();
    std::weak_ptr<Responder> weak = weak_from_this();
    pageRepeat_ = Clock::current().schedule(delay, [this, weak] {
        std::shared_ptr<Responder> self = weak.lock();
        if (!self)
            return;
        pageRepeat_ = 0;
        // The knob has come under the pointer: paging is over.
        if (testPart(pointer_) != hitPart_)
            return;
        sendAction();
        if (!weak.expired())
            schedulePageRepeat(pageRepeatInterval);
    });
}

void Scroller::stopPageRepeat() {
    if (!pageRepeat_)
        return;
    Clock::current().cancel(pageRepeat_);
    pageRepeat_ = 0;
}

void Scroller::mouseDragged(const Event& event) {
    const Point p = convertPointFromView(event.locationInWindow(), nullptr);
    pointer_ = p;
    if (!dragging_)
        return;
    const Rect knob = rectForPart(ScrollerPart::knob);
    const double length = isHorizontal() ? bounds().width() : bounds().height();
    const double knobLength = isHorizontal() ? knob.width() : knob.height();
    const double travel = length - 2 * margin() - knobLength;
    if (travel <= 0)
        return;
    hitPart_ = ScrollerPart::knob;
    setDoubleValue((along(p) - dragOffset_ - margin()) / travel);
    sendAction();
}

void Scroller::mouseUp(const Event&) {
    stopPageRepeat();
    if (!dragging_)
        return;
    dragging_ = false;
    setNeedsDisplay();
}

void Scroller::mouseEntered(const Event&) {
    hovered_ = true;
    setNeedsDisplay();
}

void Scroller::mouseExited(const Event&) {
    hovered_ = false;
    setNeedsDisplay();
}

void Scroller::updateTrackingAreas() {
    if (hoverArea_)
        removeTrackingArea(hoverArea_);
    hoverArea_ = std::make_shared<TrackingArea>(Rect(),
                                                TrackingAreaOptions::mouseEnteredAndExited |
                                                    TrackingAreaOptions::activeAlways |
                                                    TrackingAreaOptions::inVisibleRect,
                                                weak_from_this());
    addTrackingArea(hoverArea_);
}

void Scroller::resetCursorRects() { addCursorRect(bounds(), Cursor::arrow); }

// --- Drawing ---

void Scroller::draw(const Rect&, cairo_t* cr) {
    cr_ = cr;
    drawKnobSlot(rectForPart(ScrollerPart::knobSlot), hovered_ || dragging_);
    drawKnob();
    cr_ = nullptr;
}

void Scroller::drawKnobSlot(const Rect& slot, bool highlight) {
    if (!cr_)
        return;
    const Appearance appearance = effectiveAppearance();
    const bool dark = appearance.isDark();
    if (style_ == ScrollerStyle::overlay) {
        // A hovered overlay scroller shows a faint track behind the widened knob.
        if (!highlight)
            return;
        const double m = margin();
        const double thickness = knobThickness();
        const Rect track = isHorizontal() ? Rect(slot.x() + m, slot.maxY() - m - thickness,
                                                 std::max(0.0, slot.width() - 2 * m), thickness)
                                          : Rect(slot.maxX() - m - thickness, slot.y() + m,
                                                 thickness, std::max(0.0, slot.height() - 2 * m));
        fillRoundedRect(cr_, track, thickness / 2, thickness / 2, Color::white(dark ? 1 : 0, 0.1),
                        appearance);
        return;
    }
    // Legacy: an opaque trough with a hairline towards the content.
    fillRect(cr_, slot, dark ? Color::rgb(0.17, 0.17, 0.17) : Color::rgb(0.98, 0.98, 0.98),
             appearance);
    const Color line = dark ? Color::white(1, 0.1) : Color::white(0, 0.12);
    const Rect edge = isHorizontal() ? Rect(slot.x(), slot.y(), slot.width(), 1)
                                     : Rect(slot.x(), slot.y(), 1, slot.height());
    fillRect(cr_, edge, line, appearance);
}

void Scroller::drawKnob() {
    if (!cr_)
        return;
    const Rect knob = rectForPart(ScrollerPart::knob);
    if (knob.isEmpty())
        return;
    const Appearance appearance = effectiveAppearance();
    // The foreground colour at 20 % opacity, 40 % hovered, 60 % while dragged.
    const double alpha = dragging_ ? 0.6 : hovered_ ? 0.4 : 0.2;
    const double radius = std::min(knob.width(), knob.height()) / 2;
    const Color colour =
        appearance.isDark() ? Color::white(1, alpha + 0.1) : Color::white(0, alpha);
    fillRoundedRect(cr_, knob, radius, radius, colour, appearance);
    if (style_ == ScrollerStyle::overlay && !hovered_ && !dragging_) {
        // The thin line floats over any content: a faint rim of the opposite colour keeps it
        // visible on a background of its own colour.
        const Color rim = appearance.isDark() ? Color::white(0, 0.3) : Color::white(1, 0.3);
        strokeRoundedRect(cr_, knob.insetBy(-0.5, -0.5), radius + 0.5, radius + 0.5, 1, rim,
                          appearance);
    }
}

} // namespace platform
