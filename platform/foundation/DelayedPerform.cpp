#include "platform/foundation/DelayedPerform.hpp"

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/MainThread.hpp"

#include <algorithm>
#include <map>

namespace platform {

namespace {

// One waiting request: whom it is for, under which key, and its timer on the clock it was
// scheduled on (weakly: a test may replace the clock, and its timers go with it).
struct Request {
    std::weak_ptr<const void> target;
    std::string key;
    std::weak_ptr<Clock> clock;
    Clock::TimerId timer = 0;
};

// Waiting requests by a serial number, in the order they were made. Main thread only.
std::map<std::uint64_t, Request>& requests() {
    static std::map<std::uint64_t, Request> waiting;
    return waiting;
}

bool sameTarget(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

void performAfterDelay(double delay, std::weak_ptr<const void> target, std::string key,
                       std::function<void()> action) {
    checkMainThread();
    static std::uint64_t nextSerial = 1;
    const std::uint64_t serial = nextSerial++;
    // Requests left behind on a replaced clock can never run: drop them.
    std::erase_if(requests(), [](const auto& entry) { return entry.second.clock.expired(); });
    std::shared_ptr<Clock> clock = Clock::currentShared();
    Request request{target, std::move(key), clock, 0};
    request.timer = clock->schedule(delay, [serial, target, action = std::move(action)] {
        requests().erase(serial);
        if (!target.expired()) {
            action();
        }
    });
    requests().emplace(serial, std::move(request));
}

void cancelPerform(const std::weak_ptr<const void>& target, std::string_view key) {
    checkMainThread();
    auto& waiting = requests();
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->second.key == key && sameTarget(it->second.target, target)) {
            if (auto clock = it->second.clock.lock()) {
                clock->cancel(it->second.timer);
            }
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t pendingPerformCount() {
    // Requests left behind on a replaced clock can never run; they do not count.
    return static_cast<std::size_t>(
        std::count_if(requests().begin(), requests().end(),
                      [](const auto& entry) { return !entry.second.clock.expired(); }));
}

} // namespace platform
