// Input a host or a computation may get wrong: none of it crashes or leaves the views in a
// state they cannot recover from.
#include "platform/views/ScrollView.hpp"
#include "platform/views/WindowController.hpp"

#include "ViewTestSupport.hpp"

#include <limits>

using namespace viewtest;

namespace {
// NaN compares false with everything, so a plain range check with < or > does not catch it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
} // namespace

// Each call mixes a bad number with an ordinary one, and the whole call must be refused, not just
// the bad half. The frame therefore keeps its first value, and the bounds stay at its size with a
// zero origin.
TEST(BadInput, NonFiniteGeometryIsRefused) {
    auto view = std::make_shared<View>(Rect(1, 2, 3, 4));
    view->setFrame(Rect(notANumber, 0, 10, 10));
    view->setFrameOrigin({infinite, 0});
    view->setFrameSize({10, notANumber});
    view->setBoundsOrigin({0, -infinite});
    EXPECT_EQ(view->frame(), Rect(1, 2, 3, 4));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 3, 4));
    // Unlike NaN, a negative size is corrected: the width becomes 0 and the height of 7 is
    // accepted.
    view->setFrameSize({-5, 7}); // negative sizes become zero
    EXPECT_EQ(view->frame().size, (Size{0, 7}));

    auto window = makeWindow(100, 100);
    window->setContentSize({notANumber, 50});
    EXPECT_EQ(window->contentSize(), (Size{100, 100}));
}

TEST(BadInput, BrokenEventsMoveNothing) {
    auto window = makeWindow(200, 200);
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 200, 200));
    scrollView->setDocumentView(std::make_shared<View>(Rect(0, 0, 200, 2000)));
    window->contentView()->addSubview(scrollView);
    // Starts away from both ends, so that a wrong move in either direction would show.
    scrollView->contentView()->scrollToPoint({0, 100});
    const std::vector<Event> events = {
        Event::scrollWheel({50, 50}, 0, notANumber, false),
        Event::scrollWheel({50, 50}, infinite, 0, true, EventPhase::changed),
        Event::scrollWheel({notANumber, notANumber}, 0, -3, false),  // nowhere: hits no view
        Event::scrollWheel({50, 50}, 0, 5, true, EventPhase::ended), // an end without a start
        Event::mouse(EventType::leftMouseUp, {50, 50}),              // a release without a press
        Event::mouse(EventType::leftMouseDragged, {50, 50}),         // a drag without a press
        Event::mouse(EventType::mouseMoved, {notANumber, 0}, 0),
        Event::key(EventType::keyDown, u"", Key::none),
    };
    // The events go to one window in sequence, so a state left behind by a broken one would affect
    // those after it.
    for (const Event& e : events)
        window->sendEvent(e);
    const double y = scrollView->contentView()->bounds().y();
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_GE(y, 0);
    // A 2000-point document in a 200-point view can scroll by at most 1800.
    EXPECT_LE(y, 1800);
    // The lone "ended" moved the content 5 points up; nothing else moved it.
    EXPECT_EQ(y, 95);
}

TEST(BadInput, ATreeCannotHoldItself) {
    auto a = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto b = std::make_shared<View>(Rect(0, 0, 10, 10));
    a->addSubview(b);
    // The views hold their children by shared pointer, so a cycle would also keep both of them
    // alive for good.
    b->addSubview(a); // would make a cycle: refused
    a->addSubview(a);
    EXPECT_EQ(a->subviews().size(), 1u);
    EXPECT_TRUE(b->subviews().empty());
    // The refused calls must leave no trace, not even a superview set on the way.
    EXPECT_EQ(a->superview(), nullptr);
    a->addSubview(nullptr);
    b->removeFromSuperview();
    b->removeFromSuperview(); // twice is harmless
    EXPECT_TRUE(a->subviews().empty());
}

// The controller is asked on both routes, the action sent by name and the direct call. The first
// answer is no, the second yes, so the window closes and the host hears of it once.
TEST(WindowClosing, TheControllerDecidesWhetherAUserCloseGoesAhead) {
    struct Asking : WindowController {
        using WindowController::WindowController;
        bool allow = false;
        int asked = 0;
        bool windowShouldClose() override {
            ++asked;
            return allow;
        }
    };
    struct Host : WindowHost {
        int closes = 0;
        void windowClose() override { ++closes; }
    } host;
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto controller = std::make_shared<Asking>(window);
    window->setHost(&host);
    controller->showWindow(nullptr);
    // True says that the action found a receiver, not that the window closed.
    EXPECT_TRUE(window->sendAction("performClose:", nullptr));
    EXPECT_TRUE(window->isVisible());
    controller->allow = true;
    window->performClose(nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller->asked, 2);
    EXPECT_EQ(host.closes, 1);
    // The host is a local object known to the window by its address, so it is detached before the
    // test ends.
    window->setHost(nullptr);
}

TEST(WindowCursor, FollowsContentThatScrollsUnderAStillPointer) {
    struct Link : View {
        using View::View;
        void resetCursorRects() override {
            // The rectangle is in document coordinates, 100 to 120 from the top, and has to be
            // translated as the content scrolls.
            addCursorRect(Rect(0, 100, bounds().width(), 20), Cursor::pointingHand);
        }
    };
    struct Host : WindowHost {
        std::vector<Cursor> shown;
        void windowCursorDidChange(Cursor c) override { shown.push_back(c); }
    } host;
    auto window = makeWindow(200, 200);
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 200, 200));
    scrollView->setDocumentView(std::make_shared<Link>(Rect(0, 0, 200, 2000)));
    window->contentView()->addSubview(scrollView);
    window->setHost(&host);
    // With nothing scrolled, the pointer is at 50 in the document, outside the link's 100 to 120.
    window->sendEvent(Event::mouse(EventType::mouseMoved, {50, 50}, 0));
    EXPECT_TRUE(host.shown.empty());                   // arrow, as before
    // Scrolling by 60 brings the link to 40..60 in the window, around the pointer at 50. No mouse
    // event follows, so the new cursor has to come from the display pass below.
    scrollView->contentView()->scrollToPoint({0, 60}); // the link comes under the pointer
    Canvas canvas(200, 200);
    window->displayIfNeeded(canvas.cr.get());
    EXPECT_EQ(host.shown, std::vector<Cursor>{Cursor::pointingHand});
    window->setHost(nullptr);
}

TEST(BadInput, AScrollerOutlivingItsScrollViewSendsNothing) {
    auto window = makeWindow(200, 200);
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 200, 200));
    scrollView->setScrollerStyle(ScrollerStyle::legacy);
    scrollView->setHasVerticalScroller(true);
    scrollView->setDocumentView(std::make_shared<View>(Rect(0, 0, 200, 2000)));
    std::shared_ptr<Scroller> scroller = scrollView->verticalScroller();
    // The scroll view was not added to the window, so this destroys it; the scroller lives on
    // through the local pointer.
    scrollView.reset();
    scroller->hitPart(); // still usable
    window->contentView()->addSubview(scroller);
    // The point is near the right edge and well below a knob resting at the top, so the press
    // lands on the track and counts as a page step. Its action has no scroll view left to reach.
    window->sendEvent(Event::mouse(EventType::leftMouseDown, {193, 150}));
    window->sendEvent(Event::mouse(EventType::leftMouseUp, {193, 150}));
    EXPECT_EQ(scroller->hitPart(), ScrollerPart::incrementPage);
}
