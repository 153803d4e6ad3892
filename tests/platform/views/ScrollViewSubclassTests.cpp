// The ways the reading view and the editor build on the scroll view: a scroll view that pins
// its document to the top while its geometry changes, a document view that holds back
// scroll events and hands them on later, and small scrollers of its own driven by actions.
#include "platform/views/AnimationContext.hpp"
#include "platform/views/ScrollView.hpp"

#include "ViewTestSupport.hpp"

using namespace viewtest;

namespace {

// Keeps a document shown from its top at the top while the geometry changes: every scroll
// made meanwhile goes to y = 0.
class PinningScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    bool pinsTop = false;
    int tiles = 0;
    double documentWidthAtLastTile = -1;

    void scrollClipView(ClipView& clip, Point point) override {
        ScrollView::scrollClipView(clip, Point{point.x, pinsTop ? 0 : point.y});
    }
    void setFrameSize(Size size) override {
        auto clip = contentView();
        if (pinsTop || clip->bounds().minY() > 26) {
            ScrollView::setFrameSize(size);
            return;
        }
        pinsTop = true;
        ScrollView::setFrameSize(size);
        pinsTop = false;
        if (clip->bounds().minY() != 0) {
            clip->scrollToPoint({clip->bounds().minX(), 0});
            reflectScrolledClipView(*clip);
        }
    }
    void tile() override {
        ScrollView::tile();
        ++tiles;
        if (auto document = documentView())
            documentWidthAtLastTile = document->frame().width();
        // The text system re-lays out and scrolls to keep its selection in view.
        if (auto document = documentView())
            document->scrollRectToVisible(Rect(0, 40, 10, 10));
    }
};

class WheelHoldingView : public View {
public:
    using View::View;
    bool holding = true;
    std::vector<Event> held;
    void scrollWheel(const Event& event) override {
        if (holding) {
            held.push_back(event);
            return;
        }
        for (const Event& e : std::exchange(held, {}))
            View::scrollWheel(e);
        View::scrollWheel(event);
    }
};

class SmallScroller : public Scroller {
public:
    using Scroller::Scroller;
    int slotsDrawn = 0;
    void drawKnobSlot(const Rect& slot, bool highlight) override {
        if (scrollerStyle() == ScrollerStyle::legacy) {
            ++slotsDrawn;
            Scroller::drawKnobSlot(slot, highlight);
        }
    }
    void resetCursorRects() override { addCursorRect(bounds(), Cursor::arrow); }
};

class TableView : public View {
public:
    TableView() : View(Rect(0, 0, 400, 1000)) {
        addAction("scrollerMoved:", [this](ActionSender* sender) {
            auto* scroller = dynamic_cast<Scroller*>(sender);
            parts.push_back(scroller ? scroller->hitPart() : ScrollerPart::none);
        });
    }
    std::vector<ScrollerPart> parts;
    void resetCursorRects() override { addCursorRect(bounds(), Cursor::iBeam); }
};

using ScrollViewSubclassTest = ManualClockTest;

} // namespace

TEST_F(ScrollViewSubclassTest, APinnedResizeKeepsTheDocumentAtTheTop) {
    auto window = makeWindow(400, 300);
    auto scrollView = std::make_shared<PinningScrollView>(Rect(0, 0, 400, 300));
    scrollView->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    auto document = std::make_shared<View>(Rect(0, 0, 400, 3000));
    document->setAutoresizingMask(Autoresizing::widthSizable);
    scrollView->setDocumentView(document);
    window->contentView()->addSubview(scrollView);

    // Shown from within 26 points of the top: a window resize (autoresizing reaches the
    // override) ends at the top, even though tile() scrolled to y 40 meanwhile.
    scrollView->contentView()->scrollToPoint({0, 20});
    window->setContentSize({300, 200});
    EXPECT_EQ(scrollView->contentView()->bounds().y(), 0);
    EXPECT_EQ(document->frame().width(), 300); // the clip view's width, through the mask...
    EXPECT_EQ(scrollView->documentWidthAtLastTile, 300); // ...already when tile() ran

    // Further down, the resize is left alone and the text system's scroll goes through.
    scrollView->contentView()->scrollToPoint({0, 27});
    window->setContentSize({350, 250});
    EXPECT_EQ(scrollView->contentView()->bounds().y(), 27);

    // Marking the scroll view for layout tiles it at the next display.
    const int before = scrollView->tiles;
    scrollView->setNeedsLayout();
    window->takeDamage();
    EXPECT_EQ(scrollView->tiles, before + 1);
}

TEST_F(ScrollViewSubclassTest, TilingHappensOnGeometryChangesAndLayoutNotOnANewDocument) {
    auto window = makeWindow(400, 300);
    auto scrollView = std::make_shared<PinningScrollView>(Rect(0, 0, 400, 300));
    window->contentView()->addSubview(scrollView);
    window->takeDamage();
    int tiles = scrollView->tiles;
    scrollView->setDocumentView(std::make_shared<View>(Rect(0, 0, 400, 3000)));
    EXPECT_EQ(scrollView->tiles, tiles);
    scrollView->setFrameSize({380, 300});
    EXPECT_EQ(scrollView->tiles, ++tiles);
    scrollView->setHasHorizontalScroller(true);
    EXPECT_GT(scrollView->tiles, tiles);
}

TEST_F(ScrollViewSubclassTest, ADocumentCanHoldScrollEventsAndHandThemOnInOrder) {
    using P = EventPhase;
    auto window = makeWindow(400, 300);
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 400, 300));
    auto document = std::make_shared<WheelHoldingView>(Rect(0, 0, 400, 3000));
    scrollView->setDocumentView(document);
    window->contentView()->addSubview(scrollView);
    auto send = [&](double dy, EventPhase phase) {
        window->sendEvent(Event::scrollWheel({50, 50}, 0, dy, true, phase));
    };
    send(0, P::began);
    send(-2, P::changed);
    send(-2, P::changed);
    EXPECT_EQ(scrollView->contentView()->bounds().y(), 0);
    document->holding = false;
    send(-2, P::changed);
    EXPECT_EQ(scrollView->contentView()->bounds().y(), 6);
    send(0, P::ended);
    EXPECT_TRUE(document->held.empty());
}

TEST_F(ScrollViewSubclassTest, OwnScrollersSendTheirActionAlongToTheTargetAndFade) {
    auto window = makeWindow(400, 300);
    auto table = std::make_shared<TableView>();
    window->contentView()->addSubview(table);
    auto scroller = std::make_shared<SmallScroller>(Rect(28, 100, 344, 11));
    scroller->setControlSize(ControlSize::small);
    scroller->setScrollerStyle(ScrollerStyle::legacy);
    scroller->setTarget(table);
    scroller->setAction("scrollerMoved:");
    table->addSubview(scroller);
    scroller->setKnobProportion(0.4);
    scroller->setDoubleValue(0);
    ASSERT_TRUE(scroller->isHorizontal());

    window->sendEvent(Event::mouse(EventType::leftMouseDown, {300, 105}));
    window->sendEvent(Event::mouse(EventType::leftMouseUp, {300, 105}));
    window->sendEvent(Event::mouse(EventType::leftMouseDown, {40, 105}));
    window->sendEvent(Event::mouse(EventType::leftMouseDragged, {200, 105}));
    window->sendEvent(Event::mouse(EventType::leftMouseUp, {200, 105}));
    EXPECT_EQ(table->parts,
              (std::vector<ScrollerPart>{ScrollerPart::incrementPage, ScrollerPart::knob}));
    EXPECT_GT(scroller->doubleValue(), 0);

    // An arrow over the scroller, the text cursor around it.
    EXPECT_EQ(window->cursorAt({200, 105}), Cursor::arrow);
    EXPECT_EQ(window->cursorAt({200, 150}), Cursor::iBeam);

    // Legacy scrollers draw their slot, overlay ones do not.
    Canvas canvas(400, 300);
    window->displayIfNeeded(canvas.cr.get());
    EXPECT_EQ(scroller->slotsDrawn, 1);
    scroller->setScrollerStyle(ScrollerStyle::overlay);
    window->displayIfNeeded(canvas.cr.get());
    EXPECT_EQ(scroller->slotsDrawn, 1);

    // A fade the way the reading view does it, and a hide on completion if still faded.
    AnimationContext::runAnimationGroup(
        0.3, [&](AnimationContext&) { scroller->animator().setAlphaValue(0); },
        [weak = std::weak_ptr<Scroller>(scroller)] {
            if (auto s = weak.lock(); s && s->alphaValue() == 0)
                s->setHidden(true);
        });
    clock->advance(0.3);
    EXPECT_TRUE(scroller->isHidden());
    // Taken out of the view when its table goes.
    scroller->removeFromSuperview();
    EXPECT_TRUE(table->subviews().empty());
}
