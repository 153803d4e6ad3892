// Table scrollers: where they stand, when they come and go, what clicks and drags on them do,
// and how overlay scrollers flash and fade on the clock.

#include "PreviewTestSupport.hpp"

#include "platform/views/AnimationContext.hpp"

#include <algorithm>

namespace quillmere::previewtest {
namespace {

class TableScrollerTest : public PreviewTest {
protected:
    static bool isSubview(const View& parent, const std::shared_ptr<TableScroller>& scroller) {
        const auto& subviews = parent.subviews();
        return std::find(subviews.begin(), subviews.end(), scroller) != subviews.end();
    }
    // A press and release at a point of the scroller (its own coordinates), through the window.
    void click(Reading& r, TableScroller& scroller, Point point) {
        const Point inWindow = scroller.convertPointToWindow(point);
        r.window->sendEvent(Event::mouse(EventType::leftMouseDown, inWindow));
        r.window->sendEvent(Event::mouse(EventType::leftMouseUp, inWindow));
    }
    void moveMouse(Reading& r, Point inView) {
        r.window->sendEvent(
            Event::mouse(EventType::mouseMoved, r.view->convertPointToWindow(inView), 0));
    }
};

TEST_F(TableScrollerTest, StandsUnderTheTableRowsAcrossTheSpan) {
    struct Case {
        ScrollerStyle style;
        double belowRows; // from the rows' bottom to the scroller's top
    };
    for (const Case c : {Case{ScrollerStyle::legacy, 2}, Case{ScrollerStyle::overlay, -2}}) {
        Scroller::setPreferredScrollerStyle(c.style);
        Reading r = makeWideTableReading();
        r.window->layoutIfNeeded();
        // One scroller for each of the three tables that scroll, in order; none for the one
        // that fits.
        ASSERT_EQ(r.view->scrollers.size(), 3u);
        const auto scroller = r.view->scrollers[0];
        EXPECT_EQ(scroller->table->table, r.table(0).table);
        EXPECT_EQ(r.view->scrollers[1]->table->table, r.table(2).table);
        EXPECT_EQ(r.view->scrollers[2]->table->table, r.table(3).table);
        const Rect band = *r.view->tableBand(r.table(0).range);
        EXPECT_EQ(scroller->frame(),
                  Rect(28, band.maxY() + c.belowRows, r.view->frame().width() - 56, 11));
        EXPECT_EQ(scroller->controlSize(), ControlSize::small);
        EXPECT_EQ(scroller->scrollerStyle(), c.style);
        EXPECT_EQ(scroller->action(), "scrollerMoved:");
        EXPECT_TRUE(isSubview(*r.view, scroller));
        EXPECT_FALSE(scroller->isHidden());
        EXPECT_EQ(scroller->alphaValue(), 1);

        // A view no wider than both edge insets gives a scroller of no width.
        r.view->setFrameSize(Size(56, r.view->frame().height()));
        r.window->layoutIfNeeded();
        EXPECT_EQ(scroller->frame().width(), 0);
    }
}

TEST_F(TableScrollerTest, KnobStandsForTheVisiblePart) {
    struct Case {
        double width;
        double range;
        double offset;
        double proportion;
        double value;
    };
    const Case cases[] = {
        {200, 300, 150, 0.4, 0.5}, {200, 300, 300, 0.4, 1}, {200, 0, 0, 1, 0}, {0, 0, 0, 1, 0}};
    for (const Case& c : cases) {
        auto scroller = std::make_shared<TableScroller>(Rect(0, 0, c.width, 11));
        FlexibleTextTable table;
        table.maxScrollOffset = c.range;
        table.scrollOffset = c.offset;
        scroller->synchronize(table);
        EXPECT_DOUBLE_EQ(scroller->knobProportion(), c.proportion);
        EXPECT_DOUBLE_EQ(scroller->doubleValue(), c.value);
    }
}

TEST_F(TableScrollerTest, ComeAndGoWithTheRoomTheTablesHave) {
    auto window = std::make_shared<Window>(Rect(0, 0, 1000, 700));
    auto preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
    window->setContentView(preview);
    window->makeKeyAndOrderFront();
    const RenderedMarkdown rendered = renderFixture("render/wide-table.md");
    preview->display(rendered);
    auto view = std::dynamic_pointer_cast<PreviewTextView>(preview->textView());
    auto layOutAll = [&] {
        view->layoutManager()->ensureLayout();
        window->layoutIfNeeded();
    };
    layOutAll();
    // At 1000 points only the last table is too wide.
    ASSERT_EQ(view->scrollers.size(), 1u);
    const auto last = view->scrollers[0];
    EXPECT_EQ(last->table->table, rendered.tables[3].table);

    window->setContentSize(Size(600, 700));
    layOutAll();
    ASSERT_EQ(view->scrollers.size(), 3u);
    const auto first = view->scrollers[0];
    EXPECT_EQ(first->table->table, rendered.tables[0].table);
    EXPECT_EQ(view->scrollers[2], last); // kept
    EXPECT_TRUE(isSubview(*view, first));

    window->setContentSize(Size(1000, 700));
    layOutAll();
    ASSERT_EQ(view->scrollers.size(), 1u);
    EXPECT_EQ(view->scrollers[0], last);
    EXPECT_FALSE(isSubview(*view, first));

    // Tables that vanish with a new display take their scrollers with them.
    window->setContentSize(Size(600, 700));
    layOutAll();
    ASSERT_EQ(view->scrollers.size(), 3u);
    const auto kept = view->scrollers;
    preview->display(MarkdownRenderer(Theme::standard(), std::nullopt).render(u"Just text.\n"));
    layOutAll();
    EXPECT_TRUE(view->scrollers.empty());
    for (const auto& scroller : kept)
        EXPECT_FALSE(isSubview(*view, scroller));
}

TEST_F(TableScrollerTest, WaitsForTheTableToBeLaidOut) {
    Reading r = makeWideTableReading();
    r.window->layoutIfNeeded();
    ASSERT_EQ(r.view->scrollers.size(), 3u);
    const auto first = r.view->scrollers[0];
    const auto second = r.view->scrollers[1];
    const Rect frame = first->frame();
    const Rect secondFrame = second->frame();

    // Tables being laid out again (a cell of the first waits, and so does all after it) keep
    // their scrollers where they were.
    r.layoutManager()->invalidateLayout(Range{r.table(0).range.location + 40, 1});
    r.view->setFrameSize(Size(500, r.view->frame().height()));
    r.window->layoutIfNeeded();
    ASSERT_EQ(r.view->scrollers.size(), 3u);
    EXPECT_EQ(r.view->scrollers[0], first);
    EXPECT_EQ(first->frame(), frame);
    EXPECT_EQ(second->frame(), secondFrame);
    r.layOut();
    r.window->layoutIfNeeded();
    EXPECT_EQ(first->frame().width(), 500 - 56);

    // Tables not laid out at all get none, until the layout manager reports the end.
    r.layoutManager()->textContainerChangedGeometry();
    r.view->scrollers.clear();
    r.view->layoutTableScrollers();
    EXPECT_TRUE(r.view->scrollers.empty());
    r.layOut();
    EXPECT_TRUE(r.view->needsLayout());
    r.window->layoutIfNeeded();
    EXPECT_EQ(r.view->scrollers.size(), 3u);
}

TEST_F(TableScrollerTest, ClicksInTheTrackPageAndTheKnobDrags) {
    Reading r = makeWideTableReading(300);
    r.window->layoutIfNeeded();
    ASSERT_FALSE(r.view->scrollers.empty());
    TableScroller& scroller = *r.view->scrollers[0];
    const FlexibleTextTable& table = *r.table(0).table;
    const double page = scroller.frame().width() * 0.9;
    const double max = table.maxScrollOffset;
    ASSERT_GT(max, page);

    const double mid = scroller.bounds().midY();
    auto afterKnob = [&] {
        return Point(scroller.rectForPart(ScrollerPart::knob).maxX() + 3, mid);
    };
    auto beforeKnob = [&] {
        return Point(scroller.rectForPart(ScrollerPart::knob).minX() - 3, mid);
    };
    click(r, scroller, afterKnob());
    EXPECT_DOUBLE_EQ(table.scrollOffset, page);
    click(r, scroller, afterKnob());
    EXPECT_DOUBLE_EQ(table.scrollOffset, max); // clamped
    EXPECT_DOUBLE_EQ(scroller.doubleValue(), 1);
    click(r, scroller, beforeKnob());
    EXPECT_DOUBLE_EQ(table.scrollOffset, max - page);
    click(r, scroller, beforeKnob());
    EXPECT_DOUBLE_EQ(table.scrollOffset, 0);

    // Dragging the knob past the end stops exactly at the end.
    const Rect knob = scroller.rectForPart(ScrollerPart::knob);
    const Point grab = scroller.convertPointToWindow(Point(knob.midX(), mid));
    r.window->sendEvent(Event::mouse(EventType::leftMouseDown, grab));
    r.window->sendEvent(Event::mouse(EventType::leftMouseDragged, Point(grab.x + 2000, grab.y)));
    r.window->sendEvent(Event::mouse(EventType::leftMouseUp, Point(grab.x + 2000, grab.y)));
    EXPECT_EQ(table.scrollOffset, max);
    EXPECT_DOUBLE_EQ(scroller.knobProportion(),
                     scroller.frame().width() / (scroller.frame().width() + max));
}

TEST_F(TableScrollerTest, OverlayScrollersFadeAfterTheLastFlash) {
    Reading r = makeWideTableReading();
    r.window->layoutIfNeeded();
    const auto scroller = r.view->scrollers.at(0);
    const RenderedTable& table = r.table(0);
    clock->advance(2); // the flash of its creation has run out
    ASSERT_TRUE(scroller->isHidden());

    // Scrolling the table shows it; it hides 1.5 s after that.
    r.view->scrollTable(table, 30);
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 1);
    clock->advance(1.25);
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_LT(scroller->alphaValue(), 1); // fading
    clock->advance(0.3);
    EXPECT_TRUE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 0);

    // A flash during the fade keeps it shown.
    r.view->scrollTable(table, 40);
    clock->advance(1.35);
    scroller->flash();
    clock->advance(0.3);
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 1);
    clock->advance(1.6);
    EXPECT_TRUE(scroller->isHidden());

    // The pointer moving over the table keeps flashing it.
    r.view->scrollTable(table, 50);
    for (int i = 0; i < 4; ++i) {
        clock->advance(1);
        moveMouse(r, r.overTable(0, 120 + i));
        EXPECT_FALSE(scroller->isHidden()) << i;
    }
    // And over the scroller itself.
    clock->advance(1);
    moveMouse(r, Point(scroller->frame().midX(), scroller->frame().midY()));
    clock->advance(1);
    EXPECT_FALSE(scroller->isHidden());
    // Elsewhere it does nothing.
    moveMouse(r, Point(100, 90));
    clock->advance(1.6);
    EXPECT_TRUE(scroller->isHidden());
}

TEST_F(TableScrollerTest, LegacyScrollersStayShown) {
    Scroller::setPreferredScrollerStyle(ScrollerStyle::legacy);
    Reading r = makeWideTableReading();
    r.window->layoutIfNeeded();
    const auto scroller = r.view->scrollers.at(0);
    r.view->scrollTable(r.table(0), 30);
    clock->advance(5);
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 1);

    // A change of the desktop's style reaches the scrollers at the next layout pass.
    Scroller::setPreferredScrollerStyle(ScrollerStyle::overlay);
    r.view->setNeedsLayout(true);
    r.window->layoutIfNeeded();
    EXPECT_EQ(scroller->scrollerStyle(), ScrollerStyle::overlay);
    EXPECT_EQ(scroller->frame().minY(), r.view->tableBand(r.table(0).range)->maxY() - 2);
    clock->advance(1.6);
    EXPECT_TRUE(scroller->isHidden());
}

TEST_F(TableScrollerTest, PointerMovesWithoutScrollersChangeNothing) {
    Reading r = makeFittingTableReading();
    r.window->layoutIfNeeded();
    ASSERT_TRUE(r.view->scrollers.empty());
    moveMouse(r, r.overTable(0));
    EXPECT_TRUE(r.view->scrollers.empty());
    EXPECT_EQ(r.table(0).table->scrollOffset, 0);
}

TEST_F(TableScrollerTest, ShowsTheArrowAndNoTrackWhenOverlaid) {
    auto scroller = std::make_shared<TableScroller>(Rect(0, 0, 200, 11));
    EXPECT_FALSE(scroller->table.has_value());
    scroller->resetCursorRects();
    ASSERT_EQ(scroller->cursorRects().size(), 1u);
    EXPECT_EQ(scroller->cursorRects()[0].rect, scroller->bounds());
    EXPECT_EQ(scroller->cursorRects()[0].cursor, Cursor::arrow);
    EXPECT_TRUE(TableScroller::isCompatibleWithOverlayScrollers());
}

} // namespace
} // namespace quillmere::previewtest
