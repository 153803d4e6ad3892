// What the preview text view keeps up around a table's sideways move: the pointer's cursor over
// a moved link, the table's scroller after an action that moved nothing, and its one area that
// tracks the pointer.

#include "PreviewTestSupport.hpp"

#include <string>

namespace quillmere::previewtest {
namespace {

class PreviewUpkeepTest : public PreviewTest {};

// The centre of the first character of a text in a table, in the view's coordinates.
Point centreOf(Reading& r, std::u16string_view text, std::size_t table) {
    const std::u16string& string = r.view->textStorage()->string();
    const auto at = string.find(text, std::size_t(r.table(table).range.location));
    EXPECT_NE(at, std::u16string::npos);
    const Rect rect =
        r.layoutManager()
            ->boundingRect(r.layoutManager()->glyphRange(Range{std::int64_t(at), 1}))
            .offsetBy(r.view->textContainerOrigin().x, r.view->textContainerOrigin().y);
    return Point(rect.midX(), rect.midY());
}

// A link in a cell shows the pointing hand where it is after the table moved, not where it was.
TEST_F(PreviewUpkeepTest, TheCursorFollowsALinkThatMovedSideways) {
    Reading r = makeWideTableReading();
    const RenderedTable& table = r.table(2); // its second column holds a link
    ASSERT_GT(table.table->maxScrollOffset, 40);
    const Point before = r.view->convertPointToWindow(centreOf(r, u"link", 2));
    ASSERT_LT(before.x, r.view->visibleRect().maxX());
    EXPECT_EQ(r.window->cursorAt(before), Cursor::pointingHand);

    r.view->scrollTable(table, 40);
    const Point after = r.view->convertPointToWindow(centreOf(r, u"link", 2));
    ASSERT_EQ(after.x, before.x - 40);
    EXPECT_EQ(r.window->cursorAt(after), Cursor::pointingHand);
    EXPECT_EQ(r.window->cursorAt(before), Cursor::iBeam);
}

// An action of the scroller that leaves the table where it was (a drag past its end) still
// flashes the scroller and sets its knob from the table.
TEST_F(PreviewUpkeepTest, AScrollerActionThatMovesNothingStillShowsTheTable) {
    Reading r = makeWideTableReading();
    r.window->layoutIfNeeded();
    const RenderedTable& table = r.table(0);
    const auto scroller = r.view->scrollers.at(0);
    const double max = table.table->maxScrollOffset;
    r.view->scrollTable(table, max);
    clock->advance(2); // the scroller has faded out
    ASSERT_TRUE(scroller->isHidden());
    const double proportion = scroller->knobProportion();
    scroller->setKnobProportion(0.9); // out of step with the table

    // A drag of the knob further right than the end.
    const Rect knob = scroller->rectForPart(ScrollerPart::knob);
    const Point grab = scroller->convertPointToWindow(Point(knob.midX(), knob.midY()));
    scroller->mouseDown(Event::mouse(EventType::leftMouseDown, grab));
    scroller->mouseDragged(Event::mouse(EventType::leftMouseDragged, Point(grab.x + 300, grab.y)));
    scroller->mouseUp(Event::mouse(EventType::leftMouseUp, Point(grab.x + 300, grab.y)));
    EXPECT_EQ(table.table->scrollOffset, max);
    EXPECT_FALSE(scroller->isHidden());
    EXPECT_EQ(scroller->alphaValue(), 1);
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), proportion);
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 1);
}

// The window asks for tracking areas again after every scroll and resize: the view keeps one
// area of its own, not one more each time.
TEST_F(PreviewUpkeepTest, UpdatingTrackingAreasReplacesTheOldArea) {
    Reading r = makeWideTableReading();
    r.view->updateTrackingAreas();
    const std::size_t count = r.view->trackingAreas().size();
    const auto first = r.view->hoverTracking;
    ASSERT_TRUE(first);
    for (int i = 0; i < 3; ++i)
        r.view->updateTrackingAreas();
    EXPECT_EQ(r.view->trackingAreas().size(), count);
    const auto& areas = r.view->trackingAreas();
    EXPECT_EQ(std::find(areas.begin(), areas.end(), first), areas.end());
    EXPECT_NE(std::find(areas.begin(), areas.end(), r.view->hoverTracking), areas.end());
}

} // namespace
} // namespace quillmere::previewtest
