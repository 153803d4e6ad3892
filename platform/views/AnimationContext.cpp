#include "platform/views/AnimationContext.hpp"

#include "platform/foundation/Clock.hpp"
#include "platform/views/View.hpp"

#include <algorithm>

namespace platform {

namespace {
// Main-thread state: the contexts whose changes blocks run (nested groups stack), the id of
// the last alpha animation, and the groups in flight.
std::vector<AnimationContext*> contextStack;
std::uint64_t lastAnimationId = 0;
std::size_t runningGroups = 0;

// Ease in and out, as the platform's default timing.
double ease(double t) { return t * t * (3 - 2 * t); }
} // namespace

struct AnimationContext::Group {
    double start = 0;    // clock seconds
    double duration = 0; // seconds
    std::vector<Change> changes;
    std::function<void()> completion;
};

AnimationContext* AnimationContext::currentContext() {
    return contextStack.empty() ? nullptr : contextStack.back();
}

std::size_t AnimationContext::runningGroupCount() { return runningGroups; }

void AnimationContext::animateAlpha(View& view, double target) {
    Change change;
    change.view = std::static_pointer_cast<View>(view.shared_from_this());
    change.from = view.alpha_;
    change.to = target;
    change.id = ++lastAnimationId;
    view.alphaAnimation_ = change.id; // a newer animation of the same view takes over
    changes_.push_back(change);
}

void AnimationContext::runAnimationGroup(double duration,
                                         const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completion) {
    AnimationContext context(duration);
    contextStack.push_back(&context);
    if (changes)
        changes(context);
    contextStack.pop_back();

    auto group = std::make_shared<Group>();
    group->start = Clock::current().now();
    group->duration = std::max(0.0, context.duration_);
    group->changes = std::move(context.changes_);
    group->completion = std::move(completion);
    ++runningGroups;
    if (group->duration == 0) {
        // Nothing to interpolate: the values land now, the completion comes from the clock
        // like any other, never inside the caller.
        tick(group);
        return;
    }
    Clock::current().schedule(std::min(frameInterval, group->duration), [group] { tick(group); });
}

void AnimationContext::tick(const std::shared_ptr<Group>& group) {
    Clock& clock = Clock::current();
    const double elapsed = clock.now() - group->start;
    // A microsecond of slack: clock arithmetic must not leave a last, zero-length frame.
    const bool finished = group->duration <= 0 || elapsed >= group->duration - 1e-6;
    const double t = finished ? 1 : ease(std::clamp(elapsed / group->duration, 0.0, 1.0));
    for (Change& change : group->changes) {
        std::shared_ptr<View> view = change.view.lock();
        if (!view || view->alphaAnimation_ != change.id)
            continue; // gone, or its alpha was set directly or by a newer animation
        view->setAlphaAnimated(change.from + (change.to - change.from) * t);
        if (finished)
            view->alphaAnimation_ = 0;
    }
    if (!finished) {
        const double remaining = group->duration - elapsed;
        clock.schedule(std::min(frameInterval, remaining), [group] { tick(group); });
        return;
    }
    auto complete = [group] {
        --runningGroups;
        if (group->completion) {
            std::function<void()> completion = std::move(group->completion);
            completion();
        }
    };
    if (group->duration <= 0)
        clock.schedule(0, complete);
    else
        complete();
}

} // namespace platform
