/*
 * Drives MomentumScroll on a hand-advanced clock and checks the wheel events it sends into a
 * window. Each glide starts at a point over a scroll view, and its events reach the document view,
 * which logs phase and vertical delta before passing them on to be scrolled. A glide makes
 * progress when the test calls clock->advance, so the state between two calls can be checked
 * exactly.
 */
#include "platform/views/AnimationContext.hpp"
#include "platform/views/MomentumScroll.hpp"
#include "platform/views/ScrollView.hpp"

#include "ViewTestSupport.hpp"

#include <cmath>

using namespace viewtest;

namespace {

class PhaseLog : public View {
public:
    using View::View;
    std::vector<EventPhase> phases;
    double travelled = 0;
    void scrollWheel(const Event& e) override {
        phases.push_back(e.momentumPhase());
        travelled += e.scrollingDeltaY();
        // Without this call the event would end here and the clip view would not move.
        View::scrollWheel(e);
    }
};

class MomentumScrollTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        window = makeWindow(300, 300);
        scrollView = std::make_shared<ScrollView>(Rect(0, 0, 300, 300));
        document = std::make_shared<PhaseLog>(Rect(0, 0, 300, 10000));
        scrollView->setDocumentView(document);
        window->contentView()->addSubview(scrollView);
        // Half way down the document, so a glide either way has room before it meets an end.
        scrollView->contentView()->scrollToPoint({0, 5000});
    }
    double y() const { return scrollView->contentView()->bounds().y(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<PhaseLog> document;
};

} // namespace

TEST_F(MomentumScrollTest, GlidesToAStopWithMomentumPhases) {
    MomentumScroll glide(window);
    glide.start({100, 100}, 0, -1000); // content moving up: scrolling down
    EXPECT_TRUE(glide.isRunning());
    EXPECT_TRUE(document->phases.empty()); // the first frame comes from the clock
    clock->advance(5);
    EXPECT_FALSE(glide.isRunning());
    ASSERT_GE(document->phases.size(), 3u);
    EXPECT_EQ(document->phases.front(), EventPhase::began);
    EXPECT_EQ(document->phases[1], EventPhase::changed);
    EXPECT_EQ(document->phases.back(), EventPhase::ended);
    // It ends once slower than stopSpeed: it covered (1000 - 15) / friction, give or take a frame.
    const double expected = (1000 - MomentumScroll::stopSpeed) / MomentumScroll::friction;
    // The tolerance is one frame's distance at the starting speed, the fastest the glide goes.
    EXPECT_NEAR(-document->travelled, expected, 1000 * AnimationContext::frameInterval);
    EXPECT_NEAR(y(), 5000 - document->travelled, 1e-6); // negative deltas scroll down
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(MomentumScrollTest, StoppingEndsTheGlideAndSlowStartsSendNothing) {
    MomentumScroll glide(window);
    glide.start({100, 100}, 0, 800);
    clock->advance(0.1);
    glide.stop();
    EXPECT_EQ(document->phases.back(), EventPhase::ended);
    const std::size_t sent = document->phases.size();
    clock->advance(2);
    EXPECT_EQ(document->phases.size(), sent);

    glide.start({100, 100}, 5, -10); // below the stop speed
    EXPECT_FALSE(glide.isRunning());
    // NaN compares false with every number, so a plain "slower than stopSpeed" test would not
    // catch it.
    glide.start({100, 100}, std::nan(""), 500);
    EXPECT_FALSE(glide.isRunning());

    // A glide whose window goes away ends quietly.
    glide.start({100, 100}, 0, 500);
    window.reset();
    scrollView.reset();
    document.reset();
    clock->advance(2);
    EXPECT_FALSE(glide.isRunning());
}

TEST_F(MomentumScrollTest, AGlideIntoTheTopBouncesBack) {
    scrollView->contentView()->scrollToPoint({0, 30});
    MomentumScroll glide(window);
    // Positive deltas scroll up: at 3000 points a second the 30 points above are used up in about
    // 0.01 s.
    glide.start({100, 100}, 0, 3000);
    clock->advance(0.2);
    // Leaves time for the spring-back, which has to land on exactly 0.
    clock->advance(2);
    EXPECT_EQ(y(), 0);
    EXPECT_FALSE(scrollView->isOverscrolled());
}
