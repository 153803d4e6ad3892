#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// Delayed perform requests: an action for a target, run once after a delay on Clock::current(),
// on the main thread, unless it is cancelled first or the target is gone by then. A request is
// named by its target and a key (the name of the action), so that an object can cancel what it
// asked for earlier: scroller->flash() cancels its pending "fade" and asks again.
//
// The target is held weakly: a pending request never keeps its target alive, and a request
// whose target has been destroyed does nothing when its time comes.

// Runs action() after delay seconds while target exists. Several requests may wait for one
// target and key; each runs once.
void performAfterDelay(double delay, std::weak_ptr<const void> target, std::string key,
                       std::function<void()> action);

// Runs action(target) after delay seconds, if the target still exists then.
template <class Target>
void performAfter(double delay, const std::weak_ptr<Target>& target, std::string_view key,
                  std::type_identity_t<std::function<void(Target&)>> action) {
    performAfterDelay(delay, target, std::string(key), [target, action = std::move(action)] {
        if (auto strong = target.lock()) {
            action(*strong);
        }
    });
}
template <class Target>
void performAfter(double delay, const std::shared_ptr<Target>& target, std::string_view key,
                  std::type_identity_t<std::function<void(Target&)>> action) {
    performAfter(delay, std::weak_ptr<Target>(target), key, std::move(action));
}

// Cancels every waiting request of target with key.
void cancelPerform(const std::weak_ptr<const void>& target, std::string_view key);
template <class Target>
void cancelPerform(const std::shared_ptr<Target>& target, std::string_view key) {
    cancelPerform(std::weak_ptr<const void>(target), key);
}
template <class Target>
void cancelPerform(const std::weak_ptr<Target>& target, std::string_view key) {
    cancelPerform(std::weak_ptr<const void>(target), key);
}

// Number of requests waiting (for tests).
std::size_t pendingPerformCount();

} // namespace platform
