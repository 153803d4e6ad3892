#pragma once

#include "platform/views/View.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The parts of a scroller a point can fall on. The line arrows exist for completeness; this
// desktop's scroll bars have none, so a click never reports them.
enum class ScrollerPart {
    none,
    decrementPage, // the slot before the knob
    knob,
    incrementPage, // the slot after the knob
    decrementLine,
    incrementLine,
    knobSlot,
};

enum class ControlSize { regular, small };

// legacy: a bar with a slot that takes room beside the content; overlay: a thin knob drawn
// over the content that shows while scrolling and fades away.
enum class ScrollerStyle { legacy, overlay };

// A scroll bar: a knob in a slot. Its orientation follows its frame (wider than tall:
// horizontal). knobProportion is the visible part of the whole (0...1), doubleValue the knob's
// position (0 at the start, 1 at the end). A click in the slot reports a page part, a drag of
// the knob moves doubleValue; each sends the action, whose receiver reads hitPart.
//
// Drawn like the desktop's (Adwaita) scroll bars: a rounded knob, darker when hovered and
// while dragged; overlay scrollers show a thin knob that widens while the pointer is over them.
class Scroller : public View {
public:
    // A press in the slot pages once, then again after pageRepeatDelay and every
    // pageRepeatInterval while held, until the knob reaches the pointer (seconds).
    static constexpr double pageRepeatDelay = 0.35;
    static constexpr double pageRepeatInterval = 0.05;

    explicit Scroller(Rect frame = Rect());
    ~Scroller() override;

    // The desktop's overlay-scrolling setting; the host sets it, and every scroll view and
    // scroller made afterwards takes it. A change is posted to the default notification
    // centre under preferredScrollerStyleDidChangeNotification.
    static ScrollerStyle preferredScrollerStyle();
    static void setPreferredScrollerStyle(ScrollerStyle style);
    static constexpr std::string_view preferredScrollerStyleDidChangeNotification =
        "ScrollerPreferredScrollerStyleDidChange";
    // The thickness of a scroller (points).
    static double width(ControlSize controlSize, ScrollerStyle style);
    // Whether a subclass may be shown as an overlay scroller.
    static bool isCompatibleWithOverlayScrollers() { return true; }

    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);
    ScrollerStyle scrollerStyle() const { return style_; }
    void setScrollerStyle(ScrollerStyle style);

    double knobProportion() const { return knobProportion_; }
    void setKnobProportion(double proportion); // clamped to 0...1
    double doubleValue() const { return value_; }
    void setDoubleValue(double value); // clamped to 0...1
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    bool isHorizontal() const { return frame().width() > frame().height(); }
    // The part the last click or drag was on (knob while dragging).
    ScrollerPart hitPart() const { return hitPart_; }
    // The part under a point of the scroller's own coordinates.
    ScrollerPart testPart(Point point) const;
    // The rectangle of the knob or the knob slot (empty for other parts).
    Rect rectForPart(ScrollerPart part) const;
    // Whether the pointer is over the scroller (an overlay knob is wide then).
    bool isHovered() const { return hovered_; }

    // Target and action: a handler when set, otherwise the action name sent to the target, or
    // along the window's responder chain when there is no target.
    void setTarget(std::weak_ptr<Responder> target) { target_ = std::move(target); }
    void setAction(std::string action) { action_ = std::move(action); }
    const std::string& action() const { return action_; }
    void setActionHandler(std::function<void(Scroller&)> handler) { handler_ = std::move(handler); }
    void sendAction();

    // Drawing pieces, called by draw() with drawingContext() set: the slot (only legacy
    // scrollers and hovered overlay ones draw one) and the knob.
    virtual void drawKnobSlot(const Rect& slotRect, bool highlight);
    virtual void drawKnob();
    void draw(const Rect& dirtyRect, cairo_t* cr) override;

    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void mouseEntered(const Event& event) override;
    void mouseExited(const Event& event) override;
    void updateTrackingAreas() override;
    void resetCursorRects() override;

protected:
    // The context of the draw() in progress; null outside one.
    cairo_t* drawingContext() const { return cr_; }

private:
    double along(Point p) const { return isHorizontal() ? p.x : p.y; }
    void schedulePageRepeat(double delay);
    void stopPageRepeat();
    double knobThickness() const;
    double margin() const;

    ControlSize controlSize_ = ControlSize::regular;
    ScrollerStyle style_;
    double knobProportion_ = 0; // 0...1; 1: everything is visible, no knob
    double value_ = 0;          // 0...1
    bool enabled_ = true;
    ScrollerPart hitPart_ = ScrollerPart::none;
    bool dragging_ = false;
    double dragOffset_ = 0;        // pointer distance from the knob's start when the drag began
    Point pointer_;                // the pointer during a press, in the scroller's coordinates
    std::uint64_t pageRepeat_ = 0; // clock timer of the next page repeat; 0: none
    bool hovered_ = false;
    std::weak_ptr<Responder> target_;
    std::string action_;
    std::function<void(Scroller&)> handler_;
    std::shared_ptr<TrackingArea> hoverArea_;
    cairo_t* cr_ = nullptr;
};

} // namespace platform
