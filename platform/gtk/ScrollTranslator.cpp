/*
 * Scroll input comes in through begin(), scroll(), end() and decelerate() and goes out through
 * send(), which adds the last pointer location, the modifiers and the clock's time. Two separate
 * flags, gestureStarted_ and momentumStarted_, record whether a began event went out, so that an
 * ended event follows only then. Momentum runs on a timer that momentumTick() renews, and a
 * nonzero momentumTimer_ means a tick is pending.
 */
#include "platform/gtk/ScrollTranslator.hpp"

#include <cmath>
#include <utility>

namespace platform {

ScrollTranslator::~ScrollTranslator() {
    if (momentumTimer_ != 0) {
        Clock::current().cancel(momentumTimer_);
    }
}

void ScrollTranslator::send(double dx, double dy, bool precise, EventPhase phase,
                            EventPhase momentum) {
    sink_(Event::scrollWheel(location_, dx, dy, precise, phase, momentum, modifiers_,
                             Clock::current().now()));
}

void ScrollTranslator::begin() {
    // Runs first so that the momentum's ended event reaches the sink before the new gesture's
    // began.
    stopMomentum();
    inGesture_ = true;
    gestureStarted_ = false;
}

void ScrollTranslator::scroll(double dx, double dy, Unit unit) {
    if (!inGesture_ && contains(modifiers_, ModifierFlags::shift)) {
        // Shift turns a wheel sideways, as in GTK's scrolled windows. A touchpad gesture has
        // both axes of its own and is left alone.
        std::swap(dx, dy);
    }
    if (unit == Unit::wheel) {
        stopMomentum();
        send(-dx * Event::wheelLinesPerNotch, -dy * Event::wheelLinesPerNotch, false,
             EventPhase::none, EventPhase::none);
        return;
    }
    if (!inGesture_) {
        // Smooth deltas outside a gesture (a high-resolution wheel): plain precise steps.
        send(-dx, -dy, true, EventPhase::none, EventPhase::none);
        return;
    }
    send(-dx, -dy, true, gestureStarted_ ? EventPhase::changed : EventPhase::began,
         EventPhase::none);
    gestureStarted_ = true;
}

void ScrollTranslator::end() {
    if (!inGesture_) {
        return;
    }
    inGesture_ = false;
    // A gesture without any delta sent no began event, so it gets no ended one either.
    if (gestureStarted_) {
        send(0, 0, true, EventPhase::ended, EventPhase::none);
    }
    gestureStarted_ = false;
}

void ScrollTranslator::decelerate(double vx, double vy) {
    stopMomentum();
    if (std::hypot(vx, vy) < minimumSpeed) {
        return;
    }
    velocityX_ = -vx;
    velocityY_ = -vy;
    momentumStart_ = Clock::current().now();
    sentX_ = 0;
    sentY_ = 0;
    momentumStarted_ = false;
    momentumTimer_ = Clock::current().schedule(tickInterval, [this] { momentumTick(); });
}

void ScrollTranslator::momentumTick() {
    // The timer has fired, so its id is spent and must not be cancelled later.
    momentumTimer_ = 0;
    const double elapsed = Clock::current().now() - momentumStart_;
    const double decay = std::exp(-friction * elapsed);
    // Distance covered since the start: the integral of v0 · exp(-friction · t).
    const double x = velocityX_ / friction * (1 - decay);
    const double y = velocityY_ / friction * (1 - decay);
    // Sending the distance since the last tick means a late tick loses none: from 400 points/s,
    // 63.2 points are covered after 0.25 s, on the way to 100.
    const double dx = x - sentX_;
    const double dy = y - sentY_;
    sentX_ = x;
    sentY_ = y;
    send(dx, dy, true, EventPhase::none,
         momentumStarted_ ? EventPhase::changed : EventPhase::began);
    momentumStarted_ = true;
    // From 400 points/s the speed falls to 10 after ln(40) / 4, about 0.92 s.
    if (std::hypot(velocityX_, velocityY_) * decay < minimumSpeed) {
        send(0, 0, true, EventPhase::none, EventPhase::ended);
        momentumStarted_ = false;
        return;
    }
    momentumTimer_ = Clock::current().schedule(tickInterval, [this] { momentumTick(); });
}

void ScrollTranslator::stopMomentum() {
    if (momentumTimer_ == 0) {
        return;
    }
    Clock::current().cancel(momentumTimer_);
    momentumTimer_ = 0;
    if (momentumStarted_) {
        send(0, 0, true, EventPhase::none, EventPhase::ended);
    }
    momentumStarted_ = false;
}

} // namespace platform
