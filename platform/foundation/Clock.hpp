#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform {

// The one monotonic clock every delay of the program reads: debounces, fades, animations,
// autosave, caret blinking. Times are in seconds (double) from an arbitrary origin. Timers run
// on the main thread. Tests install a ManualClock and advance it; nothing waits for real time.
class Clock {
public:
    // Identifies one scheduled timer; 0 is never a valid id.
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    // Seconds since the clock's origin; never goes back.
    virtual double now() const = 0;

    // Calls action once, on the main thread, when now() has reached now() + delay (a negative
    // delay counts as 0). The action may schedule and cancel timers itself.
    virtual TimerId schedule(double delay, std::function<void()> action) = 0;

    // Forgets a timer that has not fired yet; an unknown or fired id is ignored.
    virtual void cancel(TimerId id) = 0;

    // The clock in force: the system clock unless a test installed another one.
    static Clock& current();
    // The same clock, shared: whoever must reach it again later (to cancel a timer) keeps a
    // weak reference, which expires when a test replaces the clock.
    static std::shared_ptr<Clock> currentShared();
    // Installs a clock for the whole process (nullptr: back to the system clock). Main thread,
    // before anything schedules on the clock being replaced.
    static void setCurrent(std::shared_ptr<Clock> clock);
};

// Real time from the monotonic system clock; timers are GLib timeouts on the main context, so
// they fire while the main loop runs (RunLoop, or a test spinning the context).
class SystemClock final : public Clock {
public:
    double now() const override;
    TimerId schedule(double delay, std::function<void()> action) override;
    void cancel(TimerId id) override;

private:
    struct Pending;
    std::map<TimerId, std::shared_ptr<Pending>> pending_; // timers not yet fired, by id
    TimerId nextId_ = 1;
};

// A clock that moves only when told to. advance() fires every timer that falls due, in the
// order of their deadlines (ties in the order they were scheduled), with now() set to each
// timer's deadline while it runs, including timers that fired timers schedule within the span.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0) : now_(start) {}

    double now() const override { return now_; }
    TimerId schedule(double delay, std::function<void()> action) override;
    void cancel(TimerId id) override;

    // Moves the clock forward by seconds (never back) and fires the timers due on the way.
    void advance(double seconds);
    // Number of timers waiting.
    std::size_t pendingCount() const { return timers_.size(); }

private:
    struct Key {
        double deadline;
        TimerId id; // ids grow, so equal deadlines fire in scheduling order
        bool operator<(const Key& other) const {
            return deadline != other.deadline ? deadline < other.deadline : id < other.id;
        }
    };
    double now_;
    std::map<Key, std::function<void()>> timers_; // by deadline
    std::map<TimerId, double> deadlines_;         // id → deadline, for cancel
    TimerId nextId_ = 1;
};

} // namespace platform
