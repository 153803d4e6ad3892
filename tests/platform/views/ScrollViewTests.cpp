#include "platform/views/ScrollView.hpp"

#include "ViewTestSupport.hpp"

#include <cmath>

using namespace viewtest;

namespace {

// Counts the scrolls that pass through the one path every scroll must take.
class CountingScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    std::vector<Point> scrolls;
    void scrollClipView(ClipView& clip, Point point) override {
        scrolls.push_back(point);
        ScrollView::scrollClipView(clip, point);
    }
};

Event wheel(double lines) { return Event::scrollWheel({100, 100}, 0, lines, false); }
Event pad(double dy, EventPhase phase, EventPhase momentum = EventPhase::none, double dx = 0) {
    return Event::scrollWheel({100, 100}, dx, dy, true, phase, momentum);
}

class ScrollViewTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        make(ScrollerStyle::legacy);
    }
    void make(ScrollerStyle style) {
        window = makeWindow(400, 300);
        scrollView = std::make_shared<CountingScrollView>(Rect(0, 0, 400, 300));
        scrollView->setScrollerStyle(style);
        scrollView->setHasVerticalScroller(true);
        document = std::make_shared<View>(Rect(0, 0, 386, 5000));
        scrollView->setDocumentView(document);
        window->contentView()->addSubview(scrollView);
        scrollView->scrolls.clear();
    }
    double y() const { return scrollView->contentView()->bounds().y(); }
    double maxY() const { return 5000 - scrollView->contentView()->bounds().height(); }
    void send(const Event& e) { window->sendEvent(e); }

    std::shared_ptr<Window> window;
    std::shared_ptr<CountingScrollView> scrollView;
    std::shared_ptr<View> document;
};

} // namespace

TEST_F(ScrollViewTest, TilesTheClipViewBesideLegacyScrollersAndUnderOverlayOnes) {
    EXPECT_EQ(scrollView->contentSize(), (Size{386, 300}));
    EXPECT_EQ(scrollView->contentView()->frame(), Rect(0, 0, 386, 300));
    EXPECT_EQ(scrollView->verticalScroller()->frame(), Rect(386, 0, 14, 300));
    scrollView->setBorderType(BorderType::lineBorder);
    EXPECT_EQ(scrollView->contentView()->frame(), Rect(1, 1, 384, 298));
    scrollView->setBorderType(BorderType::noBorder);
    scrollView->setScrollerStyle(ScrollerStyle::overlay);
    EXPECT_EQ(scrollView->contentSize(), (Size{400, 300}));
    EXPECT_EQ(scrollView->verticalScroller()->frame(), Rect(386, 0, 14, 300));
    scrollView->setHasHorizontalScroller(true);
    EXPECT_EQ(scrollView->horizontalScroller()->frame(), Rect(0, 286, 386, 14));
    // The frame follows its superview by its mask and tiles again.
    scrollView->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    window->setContentSize({600, 500});
    EXPECT_EQ(scrollView->contentView()->frame(), Rect(0, 0, 600, 500));
    EXPECT_EQ(Scroller::width(ControlSize::small, ScrollerStyle::legacy), 11);
}

// A visible find bar takes the top inside the border; the clip view and the vertical scroller
// start under it, for every border and scroller style, and get the room back when it hides.
TEST_F(ScrollViewTest, AFindBarTakesTheTopAndTheContentStartsBelowIt) {
    struct Case {
        ScrollerStyle style;
        BorderType border;
        Rect bar, clip, scroller;
    };
    const Case cases[] = {
        {ScrollerStyle::legacy, BorderType::noBorder, Rect(0, 0, 400, 30), Rect(0, 30, 386, 270),
         Rect(386, 30, 14, 270)},
        {ScrollerStyle::legacy, BorderType::lineBorder, Rect(1, 1, 398, 30), Rect(1, 31, 384, 268),
         Rect(385, 31, 14, 268)},
        {ScrollerStyle::overlay, BorderType::noBorder, Rect(0, 0, 400, 30), Rect(0, 30, 400, 270),
         Rect(400 - Scroller::width(ControlSize::regular, ScrollerStyle::overlay), 30,
              Scroller::width(ControlSize::regular, ScrollerStyle::overlay), 270)},
    };
    for (const Case& c : cases) {
        make(c.style);
        scrollView->setBorderType(c.border);
        const Rect clipBefore = scrollView->contentView()->frame();
        auto bar = std::make_shared<View>(Rect(0, 0, 10, 30));
        scrollView->setFindBarView(bar);
        EXPECT_EQ(bar->superviewPointer(), nullptr) << "not shown until visible";
        EXPECT_EQ(scrollView->contentView()->frame(), clipBefore);
        scrollView->setFindBarVisible(true);
        EXPECT_TRUE(scrollView->isFindBarVisible());
        EXPECT_EQ(bar->superviewPointer(), scrollView.get());
        EXPECT_EQ(bar->frame(), c.bar);
        EXPECT_EQ(scrollView->contentView()->frame(), c.clip);
        EXPECT_EQ(scrollView->contentSize(), c.clip.size);
        EXPECT_EQ(scrollView->verticalScroller()->frame(), c.scroller);
        // The whole document still scrolls into view: its end shows above the bottom edge.
        scrollView->contentView()->scrollToPoint(Point(0, 1e9));
        EXPECT_EQ(scrollView->contentView()->bounds().maxY(), 5000);
        scrollView->setFindBarVisible(false);
        EXPECT_EQ(bar->superviewPointer(), nullptr);
        EXPECT_EQ(scrollView->contentView()->frame(), clipBefore);
    }
}

TEST_F(ScrollViewTest, WheelNotchesScrollByLinesAndStopAtTheEnds) {
    send(wheel(-Event::wheelLinesPerNotch)); // one notch down
    EXPECT_EQ(y(), 48);
    send(wheel(Event::wheelLinesPerNotch * 2)); // two notches up: clamped at the top
    EXPECT_EQ(y(), 0);
    for (int i = 0; i < 200; ++i)
        send(wheel(-3));
    EXPECT_EQ(y(), maxY());
    EXPECT_EQ(scrollView->scrolls.size(), 202u); // every step passed scrollClipView
    EXPECT_FALSE(scrollView->isOverscrolled());
    EXPECT_EQ(clock->pendingCount(), 0u); // no spring-back for a wheel
}

TEST_F(ScrollViewTest, TouchpadGestureAndMomentumMoveTheClipView) {
    using P = EventPhase;
    send(pad(0, P::mayBegin));
    send(pad(0, P::began));
    for (int i = 0; i < 5; ++i)
        send(pad(-10, P::changed));
    EXPECT_EQ(y(), 50);
    send(pad(0, P::ended));
    send(pad(-20, P::none, P::began));
    send(pad(-20, P::none, P::changed));
    send(pad(-20, P::none, P::changed));
    send(pad(0, P::none, P::ended));
    EXPECT_EQ(y(), 110);
    // Only the events that moved something scrolled, each once.
    EXPECT_EQ(scrollView->scrolls.size(), 8u);
    EXPECT_FALSE(scrollView->isOverscrolled());
    EXPECT_FALSE(scrollView->contentView()->allowsOverscroll());
}

TEST_F(ScrollViewTest, PullingPastTheTopStretchesAndSpringsBackOnTheClock) {
    using P = EventPhase;
    send(pad(0, P::began));
    send(pad(100, P::changed)); // pull down at the top
    const double pulled = y();
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -100); // with resistance
    send(pad(100, P::changed));
    EXPECT_LT(y(), pulled);              // further, ...
    EXPECT_GT(y() - pulled, pulled - 0); // ... but less than the first 100 points gave
    send(pad(0, P::ended));
    const double released = y();
    // The momentum of a released pull is dropped.
    send(pad(50, P::none, P::began));
    send(pad(50, P::none, P::changed));
    send(pad(0, P::none, P::ended));
    EXPECT_EQ(y(), released);

    clock->advance(0.1);
    EXPECT_LT(y(), 0);
    EXPECT_GT(y(), released); // on its way back
    clock->advance(1);
    EXPECT_EQ(y(), 0);
    EXPECT_FALSE(scrollView->isOverscrolled());
    EXPECT_FALSE(scrollView->contentView()->allowsOverscroll());
    EXPECT_EQ(scrollView->scrolls.back(), (Point{0, 0})); // the spring-back scrolled too
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(ScrollViewTest, MomentumIntoTheBottomStretchesThenSettlesAtTheEnd) {
    using P = EventPhase;
    scrollView->contentView()->scrollToPoint({0, maxY() - 30});
    send(pad(0, P::began));
    send(pad(-20, P::changed));
    send(pad(0, P::ended));
    EXPECT_EQ(y(), maxY() - 10);
    send(pad(-40, P::none, P::began));
    send(pad(-40, P::none, P::changed));
    EXPECT_GT(y(), maxY());
    send(pad(0, P::none, P::ended));
    clock->advance(1);
    EXPECT_EQ(y(), maxY());
}

TEST_F(ScrollViewTest, ElasticityNoneAndAutomaticHorizontally) {
    using P = EventPhase;
    scrollView->setVerticalScrollElasticity(ScrollElasticity::none);
    send(pad(0, P::began));
    send(pad(100, P::changed, P::none, 100)); // down and right at the top left
    EXPECT_EQ(scrollView->contentView()->bounds().origin, (Point{0, 0}));
    // Reversing takes effect at once: nothing was stored past the edge.
    send(pad(-10, P::changed));
    EXPECT_EQ(y(), 10);
    send(pad(0, P::ended));
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(ScrollViewTest, ANewGestureTakesOverFromTheSpringBack) {
    using P = EventPhase;
    send(pad(0, P::began));
    send(pad(80, P::changed));
    send(pad(0, P::ended));
    clock->advance(0.05);
    const double during = y();
    ASSERT_LT(during, 0);
    send(pad(0, P::began)); // fingers down again: the content stays where it is
    EXPECT_EQ(y(), during);
    clock->advance(1);
    EXPECT_EQ(y(), during); // the spring stopped; the gesture holds it
    send(pad(-200, P::changed));
    EXPECT_GT(y(), 0);
    send(pad(0, P::ended));
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(ScrollViewTest, TheScrollerFollowsTheClipView) {
    const auto scroller = scrollView->verticalScroller();
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), 300.0 / 5000);
    EXPECT_EQ(scroller->doubleValue(), 0);
    scrollView->contentView()->scrollTo({0, maxY() / 2});
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 0.5);
    // A document that shrinks pulls the clip view back inside and updates the knob.
    document->setFrameSize({386, 1000});
    EXPECT_EQ(y(), 700);
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), 0.3);
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 1);
    document->setFrameSize({386, 200});
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(scroller->knobProportion(), 1);
    EXPECT_EQ(scroller->testPart({7, 100}), ScrollerPart::none); // nothing to scroll
}

TEST_F(ScrollViewTest, PageClicksAndKnobDragsScroll) {
    const auto scroller = scrollView->verticalScroller();
    const Rect knob = scroller->rectForPart(ScrollerPart::knob);
    EXPECT_EQ(knob.height(), 40); // the minimum length for a long document
    EXPECT_EQ(knob.y(), 3);

    auto click = [&](double wy) {
        send(Event::mouse(EventType::leftMouseDown, {393, wy}));
        send(Event::mouse(EventType::leftMouseUp, {393, wy}));
    };
    click(200); // below the knob
    EXPECT_EQ(scroller->hitPart(), ScrollerPart::incrementPage);
    EXPECT_EQ(y(), 290); // a page less the 10 points kept
    const Rect moved = scroller->rectForPart(ScrollerPart::knob);
    click(moved.y() - 1); // just above the knob
    EXPECT_EQ(scroller->hitPart(), ScrollerPart::decrementPage);
    EXPECT_EQ(y(), 0);

    // Dragging the knob by half the travel scrolls half the document.
    const double travel = 300 - 2 * 3 - 40;
    send(Event::mouse(EventType::leftMouseDown, {393, 20}));
    EXPECT_EQ(scroller->hitPart(), ScrollerPart::knob);
    send(Event::mouse(EventType::leftMouseDragged, {393, 20 + travel / 2}));
    EXPECT_NEAR(y(), maxY() / 2, 1e-9);
    send(Event::mouse(EventType::leftMouseDragged, {393, 5000})); // far past the end
    EXPECT_EQ(y(), maxY());
    send(Event::mouse(EventType::leftMouseUp, {393, 5000}));
    EXPECT_EQ(scroller->doubleValue(), 1);
    const std::size_t scrolls = scrollView->scrolls.size();
    EXPECT_EQ(scrolls, 4u); // two page clicks, two drag steps, all through scrollClipView
}

TEST_F(ScrollViewTest, ScrollRectToVisibleTakesTheSamePath) {
    EXPECT_TRUE(document->scrollRectToVisible(Rect(0, 1000, 10, 20)));
    EXPECT_EQ(y(), 1020 - 300);
    EXPECT_FALSE(document->scrollRectToVisible(Rect(0, 800, 10, 20))); // already visible
    EXPECT_TRUE(document->scrollRectToVisible(Rect(0, 100, 10, 20)));
    EXPECT_EQ(y(), 100);
    EXPECT_EQ(scrollView->scrolls.size(), 2u);
}

TEST_F(ScrollViewTest, OverlayScrollersShowWhileScrollingAndFadeOnTheClock) {
    make(ScrollerStyle::overlay);
    const auto scroller = scrollView->verticalScroller();
    EXPECT_TRUE(scroller->isHidden());
    send(wheel(-3));
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 1);

    clock->advance(1.0);
    send(wheel(-3)); // scrolling again restarts the wait
    clock->advance(1.1);
    EXPECT_EQ(scroller->alphaValue(), 1);
    clock->advance(0.1 + 0.15); // 1.2 s after the last scroll, half way through the fade
    EXPECT_GT(scroller->alphaValue(), 0);
    EXPECT_LT(scroller->alphaValue(), 1);
    EXPECT_FALSE(scroller->isHidden());
    clock->advance(0.2);
    EXPECT_EQ(scroller->alphaValue(), 0);
    EXPECT_TRUE(scroller->isHidden());

    // A scroll during the fade keeps it shown.
    send(wheel(-3));
    clock->advance(1.2 + 0.1);
    send(wheel(-3));
    clock->advance(0.5);
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 1);

    // The pointer resting on the scroller keeps it; it fades after the pointer leaves.
    send(Event::mouse(EventType::mouseMoved, {395, 100}, 0));
    EXPECT_TRUE(scroller->isHovered());
    clock->advance(5);
    EXPECT_EQ(scroller->alphaValue(), 1);
    send(Event::mouse(EventType::mouseMoved, {100, 100}, 0));
    clock->advance(2);
    EXPECT_TRUE(scroller->isHidden());
}

TEST_F(ScrollViewTest, TheDesktopsScrollerStyleReachesScrollViewsThatFollowIt) {
    const ScrollerStyle before = Scroller::preferredScrollerStyle();
    auto following = std::make_shared<ScrollView>(Rect(0, 0, 200, 200));
    following->setHasVerticalScroller(true);
    window->contentView()->addSubview(following);
    const ScrollerStyle other =
        before == ScrollerStyle::overlay ? ScrollerStyle::legacy : ScrollerStyle::overlay;
    Scroller::setPreferredScrollerStyle(other);
    EXPECT_EQ(following->scrollerStyle(), other);
    EXPECT_EQ(following->verticalScroller()->scrollerStyle(), other);
    EXPECT_EQ(scrollView->scrollerStyle(), ScrollerStyle::legacy); // fixed by the test
    Scroller::setPreferredScrollerStyle(before);
    EXPECT_EQ(following->scrollerStyle(), before);
}

TEST_F(ScrollViewTest, HoldingThePressInTheSlotPagesUntilTheKnobReachesThePointer) {
    send(Event::mouse(EventType::leftMouseDown, {393, 120}));
    EXPECT_EQ(y(), 290);
    clock->advance(Scroller::pageRepeatDelay - 0.01);
    EXPECT_EQ(y(), 290); // not yet
    clock->advance(0.01);
    EXPECT_EQ(y(), 580);
    clock->advance(1); // the knob (40 long, moving ~17 points a page) reaches y 120 and stops
    const double stopped = y();
    const Rect knob = scrollView->verticalScroller()->rectForPart(ScrollerPart::knob);
    EXPECT_LE(knob.minY(), 120);
    EXPECT_GT(knob.maxY(), 120);
    clock->advance(1);
    EXPECT_EQ(y(), stopped);
    send(Event::mouse(EventType::leftMouseUp, {393, 120}));
    EXPECT_EQ(clock->pendingCount(), 0u);

    // Releasing early stops the repeat.
    send(Event::mouse(EventType::leftMouseDown, {393, 290}));
    const double once = y();
    send(Event::mouse(EventType::leftMouseUp, {393, 290}));
    clock->advance(1);
    EXPECT_EQ(y(), once);
}

TEST_F(ScrollViewTest, KeysAndActionsThatNobodyBelowTookScroll) {
    auto key = [&](Key k, ModifierFlags m = ModifierFlags::none) {
        send(Event::key(EventType::keyDown, u"", k, m));
    };
    // The document is not first responder material: keys go to the window and the scroll
    // view hears them only when it is on the chain, so make the document's chain start there.
    struct Focus : View {
        bool acceptsFirstResponder() const override { return true; }
    };
    auto focus = std::make_shared<Focus>();
    document->addSubview(focus);
    ASSERT_TRUE(window->makeFirstResponder(focus));
    key(Key::pageDown);
    EXPECT_EQ(y(), 290);
    key(Key::down);
    EXPECT_EQ(y(), 306);
    key(Key::up, ModifierFlags::shift); // not a plain arrow: left alone
    EXPECT_EQ(y(), 306);
    key(Key::end);
    EXPECT_EQ(y(), maxY());
    key(Key::pageDown);
    EXPECT_EQ(y(), maxY());
    key(Key::home);
    EXPECT_EQ(y(), 0);
    EXPECT_TRUE(window->sendAction("scrollToEndOfDocument:", nullptr));
    EXPECT_EQ(y(), maxY());
    EXPECT_TRUE(window->sendAction("scrollPageUp:", nullptr));
    EXPECT_EQ(y(), maxY() - 290);
}

TEST_F(ScrollViewTest, DragsPastTheEdgeAutoscrollTowardsThePointer) {
    struct Dragging : View {
        using View::View;
        void mouseDragged(const Event& e) override { autoscroll(e); }
        void mouseDown(const Event&) override {}
    };
    auto dragging = std::make_shared<Dragging>(Rect(0, 0, 386, 5000));
    scrollView->setDocumentView(dragging);
    scrollView->scrolls.clear();
    send(Event::mouse(EventType::leftMouseDown, {100, 100}));
    send(Event::mouse(EventType::leftMouseDragged, {100, 200})); // inside: nothing
    EXPECT_EQ(y(), 0);
    send(Event::mouse(EventType::leftMouseDragged, {100, 320})); // 20 below the clip view
    EXPECT_EQ(y(), 20);
    send(Event::mouse(EventType::leftMouseDragged, {100, 900})); // far below: one step
    EXPECT_EQ(y(), 20 + View::autoscrollStep);
    send(Event::mouse(EventType::leftMouseDragged, {100, -50})); // above
    EXPECT_EQ(y(), 20 + View::autoscrollStep - 50);
    send(Event::mouse(EventType::leftMouseUp, {100, -50}));
    EXPECT_EQ(scrollView->scrolls.size(), 3u);
}
