#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class View;

// Groups changes made through view animators (view.animator().setAlphaValue(0)) into one
// animation that runs on the clock (platform::Clock::current()), a frame every 1/60 s, and calls
// a completion when the duration has passed. Outside a group an animator sets the value at
// once. A direct assignment of the property (view.setAlphaValue) stops its animation; the
// group's completion still runs at the end, so it must look at the state it finds.
class AnimationContext {
public:
    // Seconds between two animation frames.
    static constexpr double frameInterval = 1.0 / 60;
    // Duration of a group that does not set one.
    static constexpr double defaultDuration = 0.25;

    // Runs `changes` with a new context as the current one, then animates what it changed over
    // the duration; `completion` (may be empty) runs on the main thread once the duration has
    // passed, even when nothing was animated or the animation was stopped.
    static void runAnimationGroup(double duration,
                                  const std::function<void(AnimationContext&)>& changes,
                                  std::function<void()> completion = {});
    static void runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                  std::function<void()> completion = {}) {
        runAnimationGroup(defaultDuration, changes, std::move(completion));
    }

    // The context whose changes block is running, or null.
    static AnimationContext* currentContext();

    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }

    // Records an animation of the view's alpha to the target (used by View::Animator).
    void animateAlpha(View& view, double target);

    // Groups whose animations have not finished (for tests).
    static std::size_t runningGroupCount();

private:
    struct Change {
        std::weak_ptr<View> view;
        double from = 0;
        double to = 0;
        std::uint64_t id = 0; // the view's alphaAnimation_ while this change owns its alpha
    };
    struct Group;

    explicit AnimationContext(double duration) : duration_(duration) {}
    static void tick(const std::shared_ptr<Group>& group);

    double duration_;
    std::vector<Change> changes_;
};

} // namespace platform
