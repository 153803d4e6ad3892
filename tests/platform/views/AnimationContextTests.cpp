/*
 * Runs view animations on a clock that the tests move by hand, so the outcome does not depend on
 * real time. Changes made through a view's animator inside runAnimationGroup are spread over the
 * group's duration, and the completion is called from a later clock step. The tests check that
 * this completion arrives even when the animation is cut short or its view is gone.
 */
#include "platform/views/AnimationContext.hpp"

#include "ViewTestSupport.hpp"

using namespace viewtest;

using AnimationContextTest = ManualClockTest;

TEST_F(AnimationContextTest, AnimatesAlphaOnTheClockAndCompletesAtTheEnd) {
    auto window = makeWindow(100, 100);
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->contentView()->addSubview(view);
    int completions = 0;
    AnimationContext::runAnimationGroup(
        0.3, [&](AnimationContext&) { view->animator().setAlphaValue(0); }, [&] { ++completions; });
    EXPECT_EQ(view->alphaValue(), 1); // nothing happens before the clock moves
    // Empties the damage collected so far, so that what is found after the advance comes from the
    // animation's frames.
    window->takeDamage();
    clock->advance(0.15);
    // Half of the 0.3 seconds has passed; the wide bounds leave room for an easing curve.
    EXPECT_GT(view->alphaValue(), 0.3);
    EXPECT_LT(view->alphaValue(), 0.7);
    EXPECT_FALSE(window->takeDamage().empty()); // each frame redraws the view
    EXPECT_EQ(completions, 0);
    clock->advance(0.15);
    EXPECT_EQ(view->alphaValue(), 0);
    EXPECT_EQ(completions, 1);
    // Neither the group nor a timer may stay behind once the animation is over.
    EXPECT_EQ(AnimationContext::runningGroupCount(), 0u);
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(AnimationContextTest, ADirectAssignmentStopsTheAnimationButNotTheCompletion) {
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    // No alpha has the value -1, so it reveals a completion that was not called.
    double alphaAtCompletion = -1;
    AnimationContext::runAnimationGroup(
        0.3, [&](AnimationContext&) { view->animator().setAlphaValue(0); },
        [&] { alphaAtCompletion = view->alphaValue(); });
    clock->advance(0.1);
    // Set at a third of the way; the fade must not overwrite it on later frames, while the group
    // still runs to its end.
    view->setAlphaValue(1); // a flash during the fade
    clock->advance(0.5);
    EXPECT_EQ(view->alphaValue(), 1);
    EXPECT_EQ(alphaAtCompletion, 1);
}

TEST_F(AnimationContextTest, ChangesOutsideAGroupAndZeroDurations) {
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    view->animator().setAlphaValue(0.25); // no group: at once
    EXPECT_EQ(view->alphaValue(), 0.25);

    bool completed = false;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            // A zero duration applies the value before the call returns, but the completion waits
            // for the clock, even if that moves by 0.
            context.setDuration(0);
            view->animator().setAlphaValue(0.75);
        },
        [&] { completed = true; });
    EXPECT_EQ(view->alphaValue(), 0.75);
    EXPECT_FALSE(completed); // never inside the call
    clock->advance(0);
    EXPECT_TRUE(completed);

    // The view may go away while animated: the group finishes without it.
    completed = false;
    AnimationContext::runAnimationGroup(
        0.3, [&](AnimationContext&) { view->animator().setAlphaValue(0); },
        [&] { completed = true; });
    // Drops the test's reference while the fade is running; the completion captures just the flag,
    // so it can run without the view.
    view.reset();
    clock->advance(1);
    EXPECT_TRUE(completed);
}
