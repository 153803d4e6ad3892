#include "platform/views/ClipView.hpp"

#include "ViewTestSupport.hpp"

using namespace viewtest;

namespace {

Event moveTo(double x, double y) { return Event::mouse(EventType::mouseMoved, {x, y}, 0); }

// A view that keeps one tracking area of the given options over a fixed rectangle,
// rebuilt whenever its geometry changes.
class Tracked : public RecordingView {
public:
    Tracked(Rect frame, TrackingAreaOptions options, Rect area)
        : RecordingView(frame), options_(options), area_(area) {}
    int updates = 0;
    void updateTrackingAreas() override {
        ++updates;
        if (current_)
            removeTrackingArea(current_);
        current_ = std::make_shared<TrackingArea>(area_, options_, weak_from_this());
        addTrackingArea(current_);
    }

private:
    TrackingAreaOptions options_;
    Rect area_;
    std::shared_ptr<TrackingArea> current_;
};

} // namespace

TEST(TrackingArea, ReportsEnteringMovingAndLeaving) {
    using O = TrackingAreaOptions;
    auto window = makeWindow(200, 200);
    auto view = std::make_shared<Tracked>(
        Rect(50, 50, 100, 100), O::mouseEnteredAndExited | O::mouseMoved | O::activeAlways,
        Rect(10, 10, 20, 20));
    window->contentView()->addSubview(view);
    window->sendEvent(moveTo(0, 0));
    window->sendEvent(moveTo(65, 65)); // inside the area (view point 15, 15)
    window->sendEvent(moveTo(70, 70));
    window->sendEvent(moveTo(90, 90)); // inside the view, outside the area
    EXPECT_EQ(view->log, (std::vector<std::string>{"entered", "moved", "moved", "exited"}));
    EXPECT_EQ(view->updates, 1); // built once, when it came into the window

    // Leaving the window leaves every area.
    view->log.clear();
    window->sendEvent(moveTo(65, 65));
    window->sendEvent(Event::mouse(EventType::mouseExited, {-1, -1}, 0));
    EXPECT_EQ(view->log, (std::vector<std::string>{"entered", "moved", "exited"}));

    // A moved view rebuilds its areas before the next pointer event.
    view->setFrameOrigin({0, 0});
    view->log.clear();
    window->sendEvent(moveTo(15, 15));
    EXPECT_EQ(view->updates, 2);
    EXPECT_EQ(view->log, (std::vector<std::string>{"entered", "moved"}));
}

TEST(TrackingArea, ActivityOptionsAndVisibleRect) {
    using O = TrackingAreaOptions;
    auto window = makeWindow(200, 200);
    // Mouse moved, active in key window, in visible rect: the options written as 0x222.
    const auto options = TrackingAreaOptions(0x222);
    ASSERT_TRUE(contains(options, O::inVisibleRect));
    auto clip = std::make_shared<ClipView>(Rect(0, 0, 100, 100));
    auto document = std::make_shared<Tracked>(Rect(0, 0, 100, 1000), options, Rect());
    window->contentView()->addSubview(clip);
    clip->setDocumentView(document);
    clip->scrollToPoint({0, 400});

    window->sendEvent(moveTo(50, 50)); // the zero rectangle still covers what is visible
    EXPECT_EQ(document->log, std::vector<std::string>{"moved"});
    window->sendEvent(moveTo(150, 50)); // outside the clip view: not visible there
    EXPECT_EQ(document->log.size(), 1u);

    window->setKeyWindow(false); // active in key window only
    window->sendEvent(moveTo(50, 60));
    EXPECT_EQ(document->log.size(), 1u);
    window->setKeyWindow(true);
    window->sendEvent(moveTo(50, 60));
    EXPECT_EQ(document->log.size(), 2u);

    // A hidden view tracks nothing.
    clip->setHidden(true);
    window->sendEvent(moveTo(50, 70));
    EXPECT_EQ(document->log.size(), 2u);
}

TEST(TrackingArea, DropsAreasOfViewsThatLeaveTheWindow) {
    using O = TrackingAreaOptions;
    auto window = makeWindow(200, 200);
    auto view = std::make_shared<Tracked>(
        Rect(0, 0, 100, 100), O::mouseEnteredAndExited | O::activeAlways, Rect(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    window->sendEvent(moveTo(10, 10));
    view->removeFromSuperview();
    window->sendEvent(moveTo(20, 20));
    EXPECT_EQ(view->log, std::vector<std::string>{"entered"}); // no exit after it left
}

namespace {
class Cursored : public View {
public:
    Cursored(Rect frame, Cursor cursor) : View(frame), cursor_(cursor) {}
    int resets = 0;
    void resetCursorRects() override {
        ++resets;
        addCursorRect(Rect(0, 0, bounds().width(), bounds().height() / 2), cursor_);
    }

private:
    Cursor cursor_;
};
} // namespace

TEST(CursorRects, TheTopmostRectangleUnderThePointerWins) {
    auto window = makeWindow(200, 200);
    auto text = std::make_shared<Cursored>(Rect(0, 0, 200, 200), Cursor::iBeam); // top half
    auto link = std::make_shared<Cursored>(Rect(20, 20, 40, 40), Cursor::pointingHand);
    window->contentView()->addSubview(text);
    text->addSubview(link);
    struct Case {
        Point p;
        Cursor expected;
    };
    const std::vector<Case> cases = {
        {{10, 10}, Cursor::iBeam},
        {{30, 30}, Cursor::pointingHand},
        {{30, 50}, Cursor::iBeam},  // lower half of the link view has none
        {{10, 150}, Cursor::arrow}, // lower half of the text view
    };
    for (const Case& c : cases)
        EXPECT_EQ(window->cursorAt(c.p), c.expected);
    EXPECT_EQ(text->resets, 1); // built once while valid

    struct Host : WindowHost {
        std::vector<Cursor> shown;
        void windowCursorDidChange(Cursor c) override { shown.push_back(c); }
    } host;
    window->setHost(&host);
    window->sendEvent(moveTo(10, 10));
    window->sendEvent(moveTo(12, 12)); // same cursor: not reported again
    window->sendEvent(moveTo(30, 30));
    window->sendEvent(moveTo(10, 150));
    EXPECT_EQ(host.shown,
              (std::vector<Cursor>{Cursor::iBeam, Cursor::pointingHand, Cursor::arrow}));

    // Invalidation rebuilds them from resetCursorRects (discarding the old ones first).
    window->invalidateCursorRectsForView(link.get());
    EXPECT_EQ(window->cursorAt({30, 30}), Cursor::pointingHand);
    EXPECT_EQ(text->resets, 2);
    EXPECT_EQ(link->cursorRects().size(), 1u);
    link->setHidden(true);
    EXPECT_EQ(window->cursorAt({30, 30}), Cursor::iBeam);
    window->setHost(nullptr);
    EXPECT_EQ(cursorThemeName(Cursor::pointingHand), "pointer");
}
