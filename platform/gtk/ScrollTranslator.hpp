#pragma once

#include "platform/foundation/Clock.hpp"
#include "platform/views/Event.hpp"

#include <functional>

namespace platform {

// Turns the scroll input of the desktop into the views' scroll-wheel events, with the phases
// the scroll views need. It knows nothing of GTK: the host calls it from the signals of its
// scroll controller (scroll-begin, scroll, scroll-end, decelerate), so it is tested headless.
//
// - A classic wheel (deltas in wheel notches) gives line deltas without phases: each notch is
//   Event::wheelLinesPerNotch lines. With Shift held a wheel scrolls sideways: its vertical
//   delta becomes a horizontal one and the other way round (so does a smooth wheel's).
// - A touchpad (deltas in surface points) gives precise deltas: between begin() and end() the
//   events carry the gesture's phases (began on the first, changed after, ended with no delta).
// - decelerate() continues a gesture that ended moving as momentum: events with momentum
//   phases (began, changed, ended), generated on Clock::current() at about 60 per second
//   while the speed decays as GTK's own kinetic scrolling does. A new gesture stops it.
//
// The desktop's deltas are positive towards the end of the document (scroll down); the views'
// are positive towards its top, so every delta changes sign here.
class ScrollTranslator {
public:
    enum class Unit { wheel, surface };
    using Sink = std::function<void(const Event&)>;

    // Momentum: velocity decays as exp(-friction · t); it stops below minimumSpeed (points/s).
    static constexpr double friction = 4;
    static constexpr double minimumSpeed = 10;
    static constexpr double tickInterval = 1.0 / 60; // seconds between momentum events

    // sink receives every event, including the momentum ones produced later on the clock.
    explicit ScrollTranslator(Sink sink) : sink_(std::move(sink)) {}
    ~ScrollTranslator();
    ScrollTranslator(const ScrollTranslator&) = delete;
    ScrollTranslator& operator=(const ScrollTranslator&) = delete;

    // Where the pointer is (window points) and which modifiers are held, for the next events.
    void setPointer(Point locationInWindow, ModifierFlags modifiers) {
        location_ = locationInWindow;
        modifiers_ = modifiers;
    }

    void begin();
    void scroll(double dx, double dy, Unit unit);
    void end();
    // Velocity in surface points per second, desktop direction.
    void decelerate(double vx, double vy);

    bool isInGesture() const { return inGesture_; }
    bool hasMomentum() const { return momentumTimer_ != 0; }

private:
    void send(double dx, double dy, bool precise, EventPhase phase, EventPhase momentum);
    void stopMomentum();
    void momentumTick();

    Sink sink_;
    Point location_;
    ModifierFlags modifiers_ = ModifierFlags::none;
    bool inGesture_ = false;      // between begin() and end()
    bool gestureStarted_ = false; // the gesture's began event has been sent
    // Momentum: the velocity at its start (points/s, views' direction), the clock time it
    // started, the distance already sent, and the timer of the next event (0: none).
    double velocityX_ = 0;
    double velocityY_ = 0;
    double momentumStart_ = 0;
    double sentX_ = 0;
    double sentY_ = 0;
    bool momentumStarted_ = false; // the momentum's began event has been sent
    Clock::TimerId momentumTimer_ = 0;
};

} // namespace platform
