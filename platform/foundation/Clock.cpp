/*
 * Chooses the clock in force and implements timers twice, over GLib timeouts and over a
 * hand-advanced time. Both clocks hand out growing ids and take a timer out of their maps before
 * running its action, so an action can schedule more timers or cancel its own id harmlessly.
 * Scheduling and advancing belong to the main thread.
 */
#include "platform/foundation/Clock.hpp"

#include "platform/foundation/MainThread.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::shared_ptr<Clock>& installedClock() {
    static std::shared_ptr<Clock> clock;
    return clock;
}

std::shared_ptr<Clock> systemClock() {
    // Never destroyed: its GLib timeouts refer to it for the life of the process.
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

} // namespace

Clock& Clock::current() {
    if (auto& clock = installedClock()) {
        return *clock;
    }
    // The reference stays valid because systemClock() keeps a shared pointer that is never
    // deleted.
    static Clock& system = *systemClock();
    return system;
}

std::shared_ptr<Clock> Clock::currentShared() {
    if (auto& clock = installedClock()) {
        return clock;
    }
    return systemClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    requireMainThread();
    installedClock() = std::move(clock);
}

// One GLib timeout: the source id (0 once it has fired or was removed) and the action.
struct SystemClock::Pending {
    guint source = 0;
    std::function<void()> action;
};

double SystemClock::now() const { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

Clock::TimerId SystemClock::schedule(double delay, std::function<void()> action) {
    checkMainThread();
    const TimerId id = nextId_++;
    auto pending = std::make_shared<Pending>();
    pending->action = std::move(action);
    pending_.emplace(id, pending);

    struct Context {
        SystemClock* clock;
        TimerId id;
    };
    // Milliseconds, rounded up so that a timer never fires before its deadline.
    const double milliseconds = std::ceil(std::max(0.0, delay) * 1000);
    // A delay of 0.0125 s gives 12.5 ms and is rounded up to 13. The cap keeps the value within a
    // 32-bit guint, since converting a larger double would be undefined.
    const auto interval = static_cast<guint>(std::min(milliseconds, 4.0e9));
    pending->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, interval,
        [](gpointer data) -> gboolean {
            auto* context = static_cast<Context*>(data);
            auto& map = context->clock->pending_;
            if (auto found = map.find(context->id); found != map.end()) {
                // This copy keeps the entry, and with it the running action, alive after the erase
                // below.
                auto fired = found->second;
                fired->source = 0;
                map.erase(found);
                fired->action();
            }
            return G_SOURCE_REMOVE;
        },
        new Context{this, id}, [](gpointer data) { delete static_cast<Context*>(data); });
    return id;
}

void SystemClock::cancel(TimerId id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) {
        return;
    }
    // Removing the source also runs its destroy callback, which frees the Context.
    if (found->second->source != 0) {
        g_source_remove(found->second->source);
    }
    pending_.erase(found);
}

Clock::TimerId ManualClock::schedule(double delay, std::function<void()> action) {
    checkMainThread();
    const TimerId id = nextId_++;
    const double deadline = now_ + std::max(0.0, delay);
    timers_.emplace(Key{deadline, id}, std::move(action));
    deadlines_.emplace(id, deadline);
    return id;
}

void ManualClock::cancel(TimerId id) {
    auto found = deadlines_.find(id);
    if (found == deadlines_.end()) {
        return;
    }
    // The stored deadline rebuilds the exact key, so both maps lose the timer together.
    timers_.erase(Key{found->second, id});
    deadlines_.erase(found);
}

void ManualClock::advance(double seconds) {
    checkMainThread();
    const double target = now_ + std::max(0.0, seconds);
    // The first timer is looked up anew each round, so newly scheduled ones count. From time 0, if
    // a timer due at 1 schedules another with delay 1, advance(3) runs them at 1 and 2 and ends at
    // 3.
    while (!timers_.empty() && timers_.begin()->first.deadline <= target) {
        auto first = timers_.begin();
        now_ = std::max(now_, first->first.deadline);
        auto action = std::move(first->second);
        deadlines_.erase(first->first.id);
        timers_.erase(first);
        action();
    }
    now_ = target;
}

} // namespace platform
