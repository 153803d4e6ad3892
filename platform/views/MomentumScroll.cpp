/*
 * Turns the velocity at the lift of the fingers into a fading run of scroll events. start()
 * records the velocity and the clock time and schedules the first tick; each tick sends the
 * distance gained since the one before and schedules another, until both axes are slow or the
 * window is gone. A nonzero timer_ marks a running glide.
 */
#include "platform/views/MomentumScroll.hpp"

#include "platform/views/AnimationContext.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"

#include <cmath>

namespace platform {

MomentumScroll::~MomentumScroll() {
    if (timer_)
        Clock::current().cancel(timer_);
}

double MomentumScroll::travelled(double velocity, double t) {
    // The integral of velocity * exp(-friction * t), so a glide covers less than velocity /
    // friction: 400 points per second gives under 100 points.
    return velocity / friction * (1 - std::exp(-friction * t));
}

void MomentumScroll::start(Point location, double velocityX, double velocityY) {
    stop();
    if (!std::isfinite(velocityX) || !std::isfinite(velocityY) || !std::isfinite(location.x) ||
        !std::isfinite(location.y))
        return;
    if (std::abs(velocityX) < stopSpeed && std::abs(velocityY) < stopSpeed)
        return;
    location_ = location;
    velocityX_ = velocityX;
    velocityY_ = velocityY;
    start_ = Clock::current().now();
    lastX_ = lastY_ = 0;
    sentBegan_ = false;
    timer_ = Clock::current().schedule(AnimationContext::frameInterval, [this] { tick(); });
}

void MomentumScroll::stop() {
    if (!timer_)
        return;
    Clock::current().cancel(timer_);
    timer_ = 0;
    if (sentBegan_)
        send(0, 0, unsigned(EventPhase::ended));
}

void MomentumScroll::send(double dx, double dy, unsigned phase) {
    if (std::shared_ptr<Window> window = window_.lock())
        window->sendEvent(
            Event::scrollWheel(location_, dx, dy, true, EventPhase::none, EventPhase(phase)));
}

void MomentumScroll::tick() {
    timer_ = 0;
    // Position comes from elapsed time, not from a count of frames, so a late frame sends a larger
    // delta and the path stays the same.
    const double t = Clock::current().now() - start_;
    const double x = travelled(velocityX_, t);
    const double y = travelled(velocityY_, t);
    const double dx = x - lastX_;
    const double dy = y - lastY_;
    lastX_ = x;
    lastY_ = y;
    const double decay = std::exp(-friction * t);
    const bool slow =
        std::abs(velocityX_ * decay) < stopSpeed && std::abs(velocityY_ * decay) < stopSpeed;
    send(dx, dy, unsigned(sentBegan_ ? EventPhase::changed : EventPhase::began));
    sentBegan_ = true;
    if (slow || window_.expired()) {
        send(0, 0, unsigned(EventPhase::ended));
        return;
    }
    timer_ = Clock::current().schedule(AnimationContext::frameInterval, [this] { tick(); });
}

} // namespace platform
