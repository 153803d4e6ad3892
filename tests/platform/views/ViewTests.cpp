/*
 * Tests of the view tree: geometry, layout, coordinate conversion, hit testing, damage, drawing
 * and inherited appearance. Each test builds its own small tree, changes it and compares frames,
 * rectangles or pixels with values worked out by hand. Resizing and hit testing need no window,
 * but layout, damage and drawing go through one. There a change is only noted at first, and
 * displayIfNeeded or takeDamage then settles layout and uses up the collected damage. Some tests
 * therefore call takeDamage once after setup, so that later checks see only their own changes.
 * Coordinates start at the top left and y grows downwards.
 */
#include "platform/graphics/Drawing.hpp"
#include "platform/views/ClipView.hpp"

#include "ViewTestSupport.hpp"

using namespace viewtest;

// The parent gains 100 points across and 60 down, and the mask names the parts that may take up
// that gain. A single flexible part takes it whole: the height goes from 40 to 100, or the top
// margin from 20 to 80. With no flexible part on an axis the child keeps its position and size
// there, which is why none and maxXMargin expect the same frame.
TEST(View, AutoresizingFollowsTheMask) {
    // A 100×100 superview holding a child at (10, 20, 30, 40) grows to 200×160.
    struct Case {
        unsigned mask;
        Rect expected;
    };
    namespace A = Autoresizing;
    const std::vector<Case> cases = {
        {A::none, Rect(10, 20, 30, 40)},
        {A::widthSizable, Rect(10, 20, 130, 40)},
        {A::heightSizable, Rect(10, 20, 30, 100)},
        {A::widthSizable | A::heightSizable, Rect(10, 20, 130, 100)}, // 18
        {A::minXMargin, Rect(110, 20, 30, 40)},                       // sticks to the right
        {A::maxXMargin, Rect(10, 20, 30, 40)},
        {A::minYMargin, Rect(10, 80, 30, 40)}, // top margin grows: sticks to the bottom
        // Two flexible parts share the change in proportion: margin 10, width 30 → 1:3.
        {A::minXMargin | A::widthSizable, Rect(35, 20, 105, 40)},
        // All three horizontal parts: 10, 30 and 60 of the 100 extra points.
        {A::minXMargin | A::widthSizable | A::maxXMargin, Rect(20, 20, 60, 40)},
    };
    // In the 1:3 case the 100 extra points split into 25 and 75, so x becomes 10 + 25 = 35 and the
    // width 30 + 75 = 105.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A fresh pair for each case, because the resize changes the child's frame and the next
        // case must start from (10, 20, 30, 40) again.
        auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
        auto child = std::make_shared<View>(Rect(10, 20, 30, 40));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child's frame is read straight after this call, so autoresizing has to happen inside
        // setFrameSize and not wait for a layout pass.
        parent->setFrameSize({200, 160});
        EXPECT_EQ(child->frame(), c.expected);
    }
}

// A child that fills its parent must come back from a size of zero. Growing from 0 to 50 by 70
// gives the child the whole change, although it has no size left to take a proportion of.
TEST(View, AutoresizingShrinksToZeroAndNotBelow) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect(0, 0, 100, 100));
    child->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    parent->addSubview(child);
    parent->setFrameSize({0, 0});
    EXPECT_EQ(child->frame(), Rect(0, 0, 0, 0));
    parent->setFrameSize({50, 70});
    EXPECT_EQ(child->frame(), Rect(0, 0, 50, 70));
    // With autoresizing off the child keeps 50 by 70, even though it is now larger than its 10 by
    // 10 parent.
    parent->setAutoresizesSubviews(false);
    parent->setFrameSize({10, 10});
    EXPECT_EQ(child->frame(), Rect(0, 0, 50, 70));
}

TEST(View, LayoutRunsBeforeDrawingAndOnlyWhenNeeded) {
    auto window = makeWindow(200, 100);
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    // Layout is asked for explicitly here; further down the size change alone has to do it.
    view->setNeedsLayout();
    Canvas canvas(200, 100);
    window->displayIfNeeded(canvas.cr.get());
    EXPECT_EQ(view->layouts, 1);
    // Shows that the first display did draw the view, so that the empty list after the second
    // display means something.
    ASSERT_FALSE(view->drawn.empty());

    // Layout happened before the draw, and a second display without changes does neither.
    view->drawn.clear();
    window->displayIfNeeded(canvas.cr.get());
    EXPECT_EQ(view->layouts, 1);
    EXPECT_TRUE(view->drawn.empty());

    // A size change asks for layout by itself.
    view->setFrameSize({120, 100});
    window->displayIfNeeded(canvas.cr.get());
    EXPECT_EQ(view->layouts, 2);
}

// A layout method may resize a subview while the pass is running. The pass has to pick up the
// child's new need for layout before it ends, or the child would be drawn with a stale
// arrangement.
TEST(View, LayoutThatChangesGeometryIsSettledInTheSamePass) {
    // The parent's layout resizes the child, whose layout then runs in the same pass.
    struct Parent : View {
        std::shared_ptr<RecordingView> child = std::make_shared<RecordingView>(Rect(0, 0, 10, 10));
        Parent() : View(Rect(0, 0, 100, 100)) { addSubview(child); }
        void layout() override { child->setFrameSize({bounds().width(), 10}); }
    };
    auto window = makeWindow(300, 100);
    auto parent = std::make_shared<Parent>();
    window->contentView()->addSubview(parent);
    // Clears what the setup left behind. The child's counter is not reset afterwards, so the 1
    // expected below also means that the child was not laid out here.
    window->takeDamage();
    parent->setFrameSize({250, 100});
    // takeDamage settles layout before it returns, so no canvas is needed to run the pass.
    window->takeDamage();
    EXPECT_EQ(parent->child->frame().width(), 250);
    EXPECT_EQ(parent->child->layouts, 1);
    EXPECT_FALSE(window->contentView()->needsLayout());
}

// Each step up the tree adds the view's origin and takes off the scroll offset of a clip view on
// the way. A null view stands for window coordinates, and each conversion is also checked in the
// other direction for points.
TEST(View, ConvertsPointsAndRectanglesThroughScrolledAncestors) {
    auto window = makeWindow(400, 400);
    auto a = std::make_shared<View>(Rect(10, 20, 300, 300));
    auto clip = std::make_shared<ClipView>(Rect(5, 5, 100, 100));
    auto document = std::make_shared<View>(Rect(0, 0, 100, 1000));
    window->contentView()->addSubview(a);
    a->addSubview(clip);
    clip->setDocumentView(document);
    clip->scrollToPoint({0, 300});

    // Document point (7, 310) is 10 below the clip's top: window (10+5+7, 20+5+10).
    EXPECT_EQ(document->convertPointToView({7, 310}, nullptr), (Point{22, 35}));
    EXPECT_EQ(document->convertPointFromView({22, 35}, nullptr), (Point{7, 310}));
    EXPECT_EQ(document->convertPointToView({7, 310}, a.get()), (Point{12, 15}));
    EXPECT_EQ(a->convertPointToView({12, 15}, document.get()), (Point{7, 310}));
    // Standardized, the rectangle is (0, 280, 50, 20). Its top lies 20 above the scroll position,
    // so in the window y is 20 + 5 - 20 = 5. That is above the clip view's top edge at 25:
    // conversion does not clip, unlike visibleRect below.
    EXPECT_EQ(document->convertRectToView(Rect(0, 300, 50, -20), nullptr),
              Rect(15, 5, 50, 20)); // standardized on the way
    EXPECT_EQ(document->visibleRect(), Rect(0, 300, 100, 100));
    EXPECT_EQ(clip->documentVisibleRect(), Rect(0, 300, 100, 100));
}

// The search goes from the topmost subview down and into its children, and falls back to the view
// itself. In root coordinates inner covers 45 to 55 on both axes, so (45, 45) hits it and (44, 44)
// hits only above. A point outside the root gives null.
TEST(View, HitTestFindsTheTopmostVisibleView) {
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto below = std::make_shared<View>(Rect(0, 0, 60, 60));
    auto above = std::make_shared<View>(Rect(40, 40, 60, 60));
    auto inner = std::make_shared<View>(Rect(5, 5, 10, 10));
    root->addSubview(below);
    root->addSubview(above);
    above->addSubview(inner);
    struct Case {
        Point p;
        View* expected;
    };
    const std::vector<Case> cases = {
        {{10, 10}, below.get()}, {{50, 50}, inner.get()},
        {{45, 45}, inner.get()}, {{44, 44}, above.get()},
        {{70, 10}, root.get()},  {{100, 100}, nullptr}, // right edge is out
        {{-1, 5}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(root->hitTest(c.p).get(), c.expected);
    }
    // Hiding a view takes its subviews out of the search too: (50, 50) hit inner before and now
    // falls through to below.
    above->setHidden(true);
    EXPECT_EQ(root->hitTest({50, 50}).get(), below.get());
    // Reordering: below goes on top.
    above->setHidden(false);
    // Adding a view that is already a subview moves it. The last entry in subviews is the topmost
    // one.
    root->addSubview(below, View::Placement::above, above.get());
    EXPECT_EQ(root->subviews().back(), below);
    EXPECT_EQ(root->hitTest({50, 50}).get(), below.get());
}

// The document is scrolled by 500 inside a clip view at (50, 50), so document y 520 is window y
// 70. The second rectangle would reach from 140 to 170, but the clip view ends at 150, which
// leaves a height of 10.
TEST(View, DamageIsCollectedInWindowCoordinatesAndClippedToWhatShows) {
    auto window = makeWindow(300, 200);
    auto clip = std::make_shared<ClipView>(Rect(50, 50, 100, 100));
    auto document = std::make_shared<View>(Rect(0, 0, 100, 1000));
    window->contentView()->addSubview(clip);
    clip->setDocumentView(document);
    clip->scrollToPoint({0, 500});
    window->takeDamage();

    int requests = 0;
    // A local struct cannot use the test's local variables directly, so it reaches the counter
    // through a pointer.
    struct Host : WindowHost {
        int* requests;
        void windowNeedsDisplay() override { ++*requests; }
    } host;
    host.requests = &requests;
    // Set after the setup's damage has been taken, so the count starts at zero with nothing
    // pending.
    window->setHost(&host);

    document->setNeedsDisplayInRect(Rect(10, 520, 20, 10)); // visible
    document->setNeedsDisplayInRect(Rect(10, 590, 20, 30)); // half visible
    document->setNeedsDisplayInRect(Rect(10, 0, 20, 10));   // scrolled away
    EXPECT_EQ(requests, 1);                                 // one request until the host draws
    EXPECT_EQ(window->takeDamage(),
              (std::vector<Rect>{Rect(60, 70, 20, 10), Rect(60, 140, 20, 10)}));
    EXPECT_TRUE(window->takeDamage().empty());

    document->setNeedsDisplay();
    // Taking the damage allows the next request, so this change is announced again.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(window->takeDamage(), std::vector<Rect>{Rect(50, 50, 100, 100)});

    // Many small rectangles are merged: few rectangles, covering all of them.
    for (int i = 0; i < 20; ++i)
        window->contentView()->setNeedsDisplayInRect(Rect(i * 10, 0, 5, 5));
    const std::vector<Rect> merged = window->takeDamage();
    EXPECT_LE(merged.size(), 8u);
    Rect all = Rect::null();
    for (const Rect& r : merged)
        all = all.unionWith(r);
    // The last small rectangle starts at 190 and is 5 wide, so the union ends at 195. Merging may
    // cover gaps but must not reach beyond that.
    EXPECT_EQ(all, Rect(0, 0, 195, 5));
    // A rectangle inside one already collected adds nothing.
    window->contentView()->setNeedsDisplayInRect(Rect(0, 0, 100, 100));
    window->contentView()->setNeedsDisplayInRect(Rect(10, 10, 5, 5));
    EXPECT_EQ(window->takeDamage(), std::vector<Rect>{Rect(0, 0, 100, 100)});
    // The host is declared after the window and so is destroyed first; the window must not keep a
    // pointer to it.
    window->setHost(nullptr);
}

// Each view fills the whole canvas unless it is clipped to its frame, so a pixel outside the
// frames, such as (5, 5), shows whether the clip holds.
TEST(View, DrawingIsClippedAndTranslatedAndHonoursHiddenAndAlpha) {
    struct Filled : View {
        Color colour;
        Filled(Rect frame, Color c) : View(frame), colour(std::move(c)) {}
        void draw(const Rect& dirty, cairo_t* cr) override {
            // Draws far past its bounds on purpose: the clip must hold.
            (void)dirty;
            setSourceColor(cr, colour, effectiveAppearance());
            cairo_rectangle(cr, -1000, -1000, 3000, 3000);
            cairo_fill(cr);
        }
    };
    auto window = makeWindow(100, 100);
    auto red = std::make_shared<Filled>(Rect(10, 10, 30, 30), Color::rgb(1, 0, 0));
    auto blue = std::make_shared<Filled>(Rect(50, 10, 30, 30), Color::rgb(0, 0, 1));
    auto green = std::make_shared<Filled>(Rect(10, 50, 30, 30), Color::rgb(0, 1, 0));
    window->contentView()->addSubview(red);
    window->contentView()->addSubview(blue);
    window->contentView()->addSubview(green);
    blue->setHidden(true);
    green->setAlphaValue(0.5);
    Canvas canvas(100, 100);
    window->display(canvas.cr.get(), Rect(0, 0, 100, 100));
    EXPECT_EQ(canvas.red(20, 20), 255);
    EXPECT_EQ(canvas.red(5, 5), 250); // the window background around it
    EXPECT_EQ(canvas.blue(60, 20), 250);
    EXPECT_EQ(canvas.red(60, 20), 250); // hidden: background only
    // Half of 255 plus half of the background's 250 gives 252.5 for green, and half of 250 gives
    // 125 for red. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(canvas.green(20, 60), 253, 1);
    EXPECT_NEAR(canvas.red(20, 60), 125, 1); // half green over near-white
}

// The view sets no appearance of its own, so it takes that of its nearest ancestor that has one,
// and the window's comes last. The content view's light setting therefore wins while the window
// stays dark.
TEST(View, AccessibilityLabelAndAppearanceAreKept) {
    auto window = makeWindow(100, 100);
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->contentView()->addSubview(view);
    view->setAccessibilityLabel("Markdown preview");
    EXPECT_EQ(view->accessibilityLabel(), "Markdown preview");
    EXPECT_FALSE(view->effectiveAppearance().isDark());
    window->setAppearance(Appearance::dark());
    EXPECT_TRUE(view->effectiveAppearance().isDark());
    window->contentView()->setAppearance(Appearance::light()); // a print view stays light
    EXPECT_FALSE(view->effectiveAppearance().isDark());
}
