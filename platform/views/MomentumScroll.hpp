#pragma once

#include "platform/foundation/Clock.hpp"
#include "platform/graphics/Geometry.hpp"

#include <memory>

namespace platform {

class Window;

// The glide after a touchpad gesture, for hosts whose desktop reports only the velocity at
// the lift of the fingers (GTK's decelerate signal): it sends the window scroll events with a
// momentum phase (began, changed..., ended) a frame apart on the clock, slowing down
// exponentially, as the platform's own momentum events would come.
class MomentumScroll {
public:
    // The velocity falls by e every 1 / friction seconds.
    static constexpr double friction = 4;
    // Below this speed on both axes (points per second) the glide ends.
    static constexpr double stopSpeed = 15;

    explicit MomentumScroll(std::weak_ptr<Window> window) : window_(std::move(window)) {}
    ~MomentumScroll();
    MomentumScroll(const MomentumScroll&) = delete;
    MomentumScroll& operator=(const MomentumScroll&) = delete;

    // Starts a glide at the pointer's place with a velocity in points per second, signed
    // like scroll deltas (positive moves the content right or down). A running glide is
    // ended first. Too slow a velocity sends nothing.
    void start(Point locationInWindow, double velocityX, double velocityY);
    // Ends a running glide with a momentum "ended" event (fingers touched down again).
    void stop();
    bool isRunning() const { return timer_ != 0; }

private:
    void tick();
    void send(double dx, double dy, unsigned phase);
    // Distance covered after t seconds on one axis.
    static double travelled(double velocity, double t);

    std::weak_ptr<Window> window_;
    Point location_;       // window coordinates of the events
    double velocityX_ = 0; // points per second at the start
    double velocityY_ = 0;
    double start_ = 0; // clock seconds
    double lastX_ = 0; // distance already sent, points
    double lastY_ = 0;
    bool sentBegan_ = false;
    Clock::TimerId timer_ = 0; // the next frame; 0 when no glide runs
};

} // namespace platform
