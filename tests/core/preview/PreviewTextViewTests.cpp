// The preview text view: which scroll events go to a wide table and which to the document,
// moving a table's laid-out text without layout, finding the table under a point, and keeping
// a selection inside a table visible.

#include "PreviewTestSupport.hpp"

#include <cmath>
#include <string>

namespace quillmere::previewtest {
namespace {

using Phase = EventPhase;

struct Step {
    bool overTable; // else over the first paragraph
    double dx;
    double dy;
    Phase phase = Phase::none;
    Phase momentum = Phase::none;
    bool precise = true; // false: a classic wheel counting lines
};

struct GestureCase {
    const char* name;
    double startOffset;
    std::vector<Step> steps;
    double offset;                                 // of the first table afterwards
    std::vector<std::pair<double, double>> passed; // deltas that reached the document, in order
    std::size_t held = 0;                          // events still held at the end
};

class PreviewGestureTest : public PreviewTest {};

TEST_F(PreviewGestureTest, RoutesEventsBetweenTheTableAndTheDocument) {
    const GestureCase cases[] = {
        {"held while undecided", 0, {{true, -3, 1, Phase::began}}, 0, {}, 1},
        {"decided for the table with the whole distance",
         0,
         {{true, -3, 1, Phase::began}, {true, -3, 0, Phase::changed}},
         6,
         {}},
        {"decided for the document: held events replayed in order",
         0,
         {{true, -1, 3, Phase::began}, {true, -1, 3, Phase::changed}},
         0,
         {{-1, 3}, {-1, 3}}},
        {"equal movement goes to the document",
         0,
         {{true, -3, 3, Phase::began}, {true, -3, 3, Phase::changed}},
         0,
         {{-3, 3}, {-3, 3}}},
        {"an end decides early",
         0,
         {{true, -2, 1, Phase::began}, {true, -1, 0, Phase::ended}},
         3,
         {}},
        {"a cancel decides early",
         0,
         {{true, -1, 2, Phase::began}, {true, 0, 0, Phase::cancelled}},
         0,
         {{-1, 2}, {0, 0}}},
        {"momentum decides early",
         0,
         {{true, -2, 1, Phase::began}, {true, -1, 0, Phase::none, Phase::began}},
         3,
         {}},
        {"a table gesture swallows vertical movement and keeps its momentum",
         0,
         {{true, -3, 0, Phase::began},
          {true, -3, 0, Phase::changed},
          {true, 0, 10, Phase::changed},
          {true, -4, 20, Phase::none, Phase::changed},
          {false, 0, 30, Phase::none, Phase::changed}},
         10,
         {}},
        {"a gesture begun outside every table scrolls the document",
         0,
         {{false, -1, 0, Phase::began}, {true, -10, 0, Phase::changed}},
         0,
         {{-1, 0}, {-10, 0}}},
        {"a sideways wheel moves the table 24 points a line",
         0,
         {{true, -1, 0, Phase::none, Phase::none, false}},
         24,
         {}},
        {"a vertical wheel over the table scrolls the document",
         0,
         {{true, 0, -1, Phase::none, Phase::none, false}},
         0,
         {{0, -1}}},
        {"movement against the start is used up",
         0,
         {{true, 4, 0, Phase::began},
          {true, 4, 0, Phase::changed},
          {true, 2, 0, Phase::none, Phase::none, false}},
         0,
         {}},
        {"offsets stop at the largest",
         100,
         {{true, -6, 0, Phase::began}, {true, -30, 0, Phase::changed}},
         -1, // maxScrollOffset
         {}},
        {"a wheel ends an undecided gesture and replays it",
         0,
         {{true, -1, 1, Phase::began}, {true, 0, -1, Phase::none, Phase::none, false}},
         0,
         {{-1, 1}, {0, -1}}},
    };
    for (const GestureCase& c : cases) {
        Reading r = makeWideTableReading();
        const RenderedTable& table = r.table(0);
        ASSERT_GT(table.table->maxScrollOffset, 20) << "the fixture's first table must scroll";
        r.view->scrollTable(table, c.startOffset);
        const Point over = r.overTable(0);
        const Point outside(100, 90);
        ASSERT_FALSE(r.view->scrollableTable(outside));
        for (const Step& s : c.steps)
            r.view->scrollWheel(Event::scrollWheel(s.overTable ? over : outside, s.dx, s.dy,
                                                   s.precise, s.phase, s.momentum));
        const double expected = c.offset < 0 ? table.table->maxScrollOffset : c.offset;
        EXPECT_EQ(table.table->scrollOffset, expected) << c.name;
        ASSERT_EQ(r.host->wheels.size(), c.passed.size()) << c.name;
        for (std::size_t i = 0; i < c.passed.size(); ++i) {
            EXPECT_EQ(r.host->wheels[i].scrollingDeltaX(), c.passed[i].first) << c.name << " " << i;
            EXPECT_EQ(r.host->wheels[i].scrollingDeltaY(), c.passed[i].second)
                << c.name << " " << i;
        }
        EXPECT_EQ(r.view->gesture().heldEvents().size(), c.held) << c.name;
    }
}

TEST_F(PreviewGestureTest, DocumentsWhoseTablesFitScrollLikeAPlainTextView) {
    Reading r = makeFittingTableReading();
    ASSERT_EQ(r.rendered.tables.size(), 1u);
    for (const RenderedTable& t : r.rendered.tables)
        ASSERT_EQ(t.table->maxScrollOffset, 0);
    const Point over = r.overTable(0);
    const Step steps[] = {{true, -3, 1, Phase::began},
                          {true, -3, 0, Phase::changed},
                          {true, -1, 0, Phase::ended},
                          {true, -2, 0, Phase::none, Phase::began},
                          {true, -1, 0, Phase::none, Phase::none, false}};
    std::size_t sent = 0;
    for (const Step& s : steps) {
        const Event e = Event::scrollWheel(over, s.dx, s.dy, s.precise, s.phase, s.momentum);
        r.view->scrollWheel(e);
        ++sent;
        ASSERT_EQ(r.host->wheels.size(), sent); // at once
        EXPECT_EQ(r.host->wheels.back().scrollingDeltaX(), s.dx);
        EXPECT_EQ(r.host->wheels.back().phase(), s.phase);
        EXPECT_EQ(r.host->wheels.back().momentumPhase(), s.momentum);
    }
}

class PreviewScrollTableTest : public PreviewTest {};

// The range of the text of the cell that holds `text` within the first table.
Range cellText(const Reading& r, std::u16string_view text) {
    const std::u16string& string = r.view->textStorage()->string();
    const auto at = string.find(text, std::size_t(r.table(0).range.location));
    EXPECT_NE(at, std::u16string::npos);
    return Range{std::int64_t(at), std::int64_t(text.size())};
}

// The line fragment of a character, in container coordinates.
Rect fragmentOf(Reading& r, std::int64_t index) {
    return r.layoutManager()->lineFragmentRect(index);
}

// A wheel or a gesture on a table's own scroller, under the table's rows, moves that table; a
// vertical wheel there still scrolls the document.
TEST_F(PreviewGestureTest, EventsOnATablesScrollerMoveItsTable) {
    for (ScrollerStyle style : {ScrollerStyle::overlay, ScrollerStyle::legacy}) {
        SCOPED_TRACE(style == ScrollerStyle::overlay ? "overlay" : "legacy");
        Scroller::setPreferredScrollerStyle(style);
        Reading r = makeWideTableReading();
        r.window->layoutIfNeeded();
        const RenderedTable& table = r.table(0);
        ASSERT_FALSE(r.view->scrollers.empty());
        const auto scroller = r.view->scrollers[0];
        ASSERT_EQ(scroller->table->table, table.table);
        // The scroller's lowest row of points: below the table's rows, on the scroller.
        const Point on = scroller->convertPointToWindow(
            Point(scroller->bounds().midX(), scroller->bounds().maxY() - 1));
        ASSERT_FALSE(r.view->scrollableTable(r.view->convertPointFromWindow(on)));
        ASSERT_EQ(r.host->hitTest(on).get(), scroller.get());

        r.window->sendEvent(Event::scrollWheel(on, -1, 0, false)); // a wheel tilted right
        EXPECT_EQ(table.table->scrollOffset, SidewaysGesture::wheelLine);
        r.window->sendEvent(Event::scrollWheel(on, -3, 1, true, Phase::began));
        r.window->sendEvent(Event::scrollWheel(on, -4, 0, true, Phase::changed));
        EXPECT_EQ(table.table->scrollOffset, SidewaysGesture::wheelLine + 7);
        EXPECT_TRUE(r.host->wheels.empty());
        r.window->sendEvent(Event::scrollWheel(on, 0, -1, false));
        EXPECT_EQ(table.table->scrollOffset, SidewaysGesture::wheelLine + 7);
        EXPECT_EQ(r.host->wheels.size(), 1u);
    }
}

// A new rendering starts without the gesture of the one before: neither its decision, nor its
// held events, nor the table it moved reach the new text.
TEST_F(PreviewGestureTest, ANewRenderingStartsWithNoGesture) {
    struct Case {
        const char* name;
        std::vector<Step> before; // sent to the old rendering
    };
    const Case cases[] = {
        {"decided for a table", {{true, -3, 0, Phase::began}, {true, -3, 0, Phase::changed}}},
        {"undecided over a table", {{true, -2, 1, Phase::began}}},
    };
    const RenderedMarkdown plain = MarkdownRenderer(Theme::standard(), std::nullopt)
                                       .render(testsupport::readFixtureText("render/nesting.md"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r = makeWideTableReading();
        const Point over = r.overTable(0);
        for (const Step& s : c.before)
            r.view->scrollWheel(Event::scrollWheel(over, s.dx, s.dy, true, s.phase, s.momentum));
        ASSERT_TRUE(r.host->wheels.empty());

        r.preview->display(plain);
        r.layOut();
        EXPECT_EQ(r.view->gesture().kind(), SidewaysGesture::Kind::document);
        EXPECT_TRUE(r.view->gesture().heldEvents().empty());
        std::vector<Rect> fragments;
        const std::int64_t length = r.view->textStorage()->length();
        for (std::int64_t i = 0; i < length; i += 7)
            fragments.push_back(fragmentOf(r, i));

        // The gesture goes on (momentum after the fingers left) over the new text.
        r.view->scrollWheel(Event::scrollWheel(over, -8, 0, true, Phase::none, Phase::began));
        r.view->scrollWheel(Event::scrollWheel(over, -6, 0, true, Phase::none, Phase::changed));
        std::size_t k = 0;
        for (std::int64_t i = 0; i < length; i += 7, ++k)
            ASSERT_EQ(fragmentOf(r, i), fragments[k]) << "character " << i;
        // The document had them, and nothing from before.
        ASSERT_EQ(r.host->wheels.size(), 2u);
        EXPECT_EQ(r.host->wheels[0].scrollingDeltaX(), -8);
    }
}

TEST_F(PreviewScrollTableTest, MovesOnlyTheTableAndLaysNothingOut) {
    Reading r = makeWideTableReading();
    const RenderedTable& table = r.table(0);
    const std::int64_t firstCell = table.range.location;
    const std::int64_t lastCell = table.range.max() - 2;
    const std::int64_t after = table.range.max() + 2; // "A short table that fits..."
    const Rect cellBefore = fragmentOf(r, firstCell);
    const Rect lastBefore = fragmentOf(r, lastCell);
    const Rect afterBefore = fragmentOf(r, after);
    const auto blockBefore = r.view->textBlockBounds(firstCell);
    const auto band = r.view->tableBand(table.range);
    ASSERT_TRUE(blockBefore && band);
    const auto typeset = r.layoutManager()->paragraphsTypeset();
    r.window->takeDamage();

    r.view->scrollTable(table, 50);
    EXPECT_EQ(table.table->scrollOffset, 50);
    EXPECT_EQ(fragmentOf(r, firstCell), cellBefore.offsetBy(-50, 0));
    EXPECT_EQ(fragmentOf(r, lastCell), lastBefore.offsetBy(-50, 0));
    EXPECT_EQ(*r.view->textBlockBounds(firstCell), blockBefore->offsetBy(-50, 0));
    EXPECT_EQ(fragmentOf(r, after), afterBefore);
    EXPECT_EQ(r.layoutManager()->paragraphsTypeset(), typeset);
    EXPECT_EQ(r.layoutManager()->firstUnlaidCharacterIndex(), r.view->textStorage()->length());
    // The band of the table's rows across the whole view is redrawn, a point more each way.
    const auto damage = r.window->takeDamage();
    ASSERT_FALSE(damage.empty());
    Rect damaged = Rect::null();
    for (const Rect& d : damage)
        damaged = damaged.unionWith(d);
    EXPECT_EQ(damaged.minX(), 0);
    EXPECT_EQ(damaged.width(), r.view->frame().width());
    EXPECT_LE(damaged.minY(), band->minY() - 1);
    EXPECT_GE(damaged.maxY(), band->maxY() + 1);
    // Nothing else but the table's scroller, just under its rows.
    EXPECT_LT(damaged.height(), band->height() + 20);

    // To the offset it has: nothing moves, nothing is redrawn.
    r.view->scrollTable(table, 50);
    EXPECT_EQ(fragmentOf(r, firstCell), cellBefore.offsetBy(-50, 0));
    EXPECT_TRUE(r.window->takeDamage().empty());

    // The text laid out again agrees with the moved text.
    r.layoutManager()->invalidateLayout(table.range);
    r.layOut();
    EXPECT_EQ(fragmentOf(r, firstCell), cellBefore.offsetBy(-50, 0));
}

TEST_F(PreviewScrollTableTest, OffsetsStayWithinTheirRange) {
    Reading r = makeWideTableReading();
    const RenderedTable& table = r.table(0);
    const double max = table.table->maxScrollOffset;
    const std::pair<double, double> cases[] = {
        {-5, 0}, {max + 1000, max}, {max / 2, max / 2}, {0, 0}, {std::nan(""), 0}};
    for (const auto& [wanted, expected] : cases) {
        r.view->scrollTable(table, wanted);
        EXPECT_EQ(table.table->scrollOffset, expected) << wanted;
    }
}

TEST_F(PreviewScrollTableTest, APartlyLaidOutTableMovesItsLaidOutPartOnly) {
    Reading full = makeWideTableReading();
    const std::int64_t firstCell = full.table(0).range.location;
    const Rect firstAtRest = fragmentOf(full, firstCell);
    const std::int64_t lastRowCell = full.rendered.tables[0].range.max() - 60;

    Reading r = makeWideTableReading();
    const RenderedTable& table = r.table(0);
    // A table is laid out whole; a cell of its second row waits to be laid out again.
    r.layoutManager()->invalidateLayout(Range{cellText(r, u"Venus").location, 1});
    ASSERT_LT(r.layoutManager()->firstUnlaidCharacterIndex(), table.range.max());
    ASSERT_GT(table.table->maxScrollOffset, 60);
    r.view->scrollTable(table, 60);
    EXPECT_EQ(fragmentOf(r, firstCell).minX(), firstAtRest.minX() - 60);
    // The rest is placed by the table at the new offset when it is laid out.
    r.layOut();
    const Rect lastRow = fragmentOf(r, lastRowCell);
    const Rect lastRowAtRest = fragmentOf(full, lastRowCell);
    EXPECT_EQ(lastRow.minX(), lastRowAtRest.minX() - 60);
    EXPECT_EQ(fragmentOf(r, firstCell).minX(), firstAtRest.minX() - 60);
}

// A table far down a long document, laid out ahead of the text above it (a jump to it): it
// has its band and scroller, and a sideways step moves its rows.
TEST_F(PreviewScrollTableTest, ATableLaidOutAheadOfTheTextAboveItScrolls) {
    std::u16string text;
    while (text.size() < 400000)
        text += u"A paragraph of filler text long enough to wrap once or twice in the column "
                u"of the reading view, before the table.\n\n";
    text += testsupport::readFixtureText("render/wide-table.md");
    Reading r =
        makeReading(MarkdownRenderer(Theme::standard(), std::nullopt).render(text), 600, false);
    const RenderedTable& table = r.table(0);
    r.layoutManager()->ensureLayoutForCharacterRange(table.range);
    ASSERT_LT(r.layoutManager()->firstUnlaidCharacterIndex(), table.range.location);
    ASSERT_TRUE(r.layoutManager()->isLaidOut(table.range));
    const auto band = r.view->tableBand(table.range);
    ASSERT_TRUE(band.has_value());
    // The table on screen, as a jump to it shows it.
    r.view->setFrameOrigin(Point(0, 200 - band->minY()));
    const std::int64_t firstCell = table.range.location;
    const std::int64_t lastCell = table.range.max() - 2;
    const Rect cellBefore = fragmentOf(r, firstCell);
    const Rect lastBefore = fragmentOf(r, lastCell);
    r.view->scrollTable(table, 50);
    EXPECT_EQ(fragmentOf(r, firstCell), cellBefore.offsetBy(-50, 0));
    EXPECT_EQ(fragmentOf(r, lastCell), lastBefore.offsetBy(-50, 0));
}

TEST_F(PreviewScrollTableTest, FindsTheScrollableTableUnderAPoint) {
    Reading r = makeWideTableReading();
    const auto band = *r.view->tableBand(r.table(0).range);
    const auto fitting = *r.view->tableBand(r.table(1).range);
    const double rowY = band.minY() + 20;
    struct Case {
        const char* name;
        Point point;
        bool found;
    };
    const Case cases[] = {
        {"over a cell", Point(100, rowY), true},
        {"in the margin beside a row", Point(8, rowY), true},
        {"over the last row", Point(300, band.maxY() - 4), true},
        {"in the gap above the table", Point(100, band.minY() - 5), false},
        {"in the gap below the table", Point(100, band.maxY() + 4), false},
        {"over a paragraph", Point(100, 90), false},
        {"over a table that fits", Point(60, fitting.minY() + 10), false},
    };
    for (const Case& c : cases) {
        const auto found = r.view->scrollableTable(c.point);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            EXPECT_EQ(found->table, r.table(0).table) << c.name;
        }
    }
    EXPECT_EQ(r.view->table(r.table(1).range.location)->table, r.table(1).table);
    EXPECT_EQ(r.view->table(r.table(0).range.location - 1), nullptr);
}

class PreviewRevealTest : public PreviewTest {};

TEST_F(PreviewRevealTest, ScrollsASelectedCellIntoTheVisibleSpan) {
    Reading r = makeWideTableReading();
    const RenderedTable& table = r.table(0);
    table.table->cellChrome = 16; // widened by 16 / 2 + 1 = 9 each side
    const double a = 28;
    const double b = r.view->bounds().width() - 28;
    auto rectOf = [&](Range range) {
        return r.layoutManager()
            ->boundingRect(r.layoutManager()->glyphRange(range))
            .offsetBy(r.view->textContainerOrigin().x, 0);
    };

    // A cell off to the right: its widened right edge comes to the end of the span.
    const Range right = cellText(r, u"Craters everywhere");
    const Rect rightRect = rectOf(right);
    ASSERT_GT(rightRect.maxX() + 9, b);
    r.view->setSelectedRange(right);
    EXPECT_DOUBLE_EQ(table.table->scrollOffset,
                     std::min(table.table->maxScrollOffset, rightRect.maxX() + 9 - b));

    // Back to a cell at the left: its widened left edge comes to the start of the span.
    const Range left = cellText(r, u"Mercury");
    r.view->scrollTable(table, table.table->maxScrollOffset);
    const Rect leftRect = rectOf(left);
    r.view->setSelectedRange(left);
    EXPECT_DOUBLE_EQ(table.table->scrollOffset,
                     std::max(0.0, table.table->maxScrollOffset - (a - (leftRect.minX() - 9))));

    // Wider than the span: the left edge wins.
    r.view->scrollTable(table, 40);
    const Range row{cellText(r, u"Venus").location, 0};
    const Range wide{row.location, cellText(r, u"scorching plain").max() - row.location};
    const Rect wideRect = rectOf(wide);
    ASSERT_GT(wideRect.width() + 18, b - a);
    r.view->setSelectedRange(wide);
    EXPECT_DOUBLE_EQ(table.table->scrollOffset, std::max(0.0, 40 - (a - (wideRect.minX() - 9))));
}

TEST_F(PreviewRevealTest, NoTableMovesWhileAButtonIsDown) {
    Reading r = makeWideTableReading();
    const RenderedTable& table = r.table(0);
    const Range right = cellText(r, u"Craters everywhere");
    Event::setPressedMouseButtons(1);
    r.view->setSelectedRange(right);
    EXPECT_EQ(table.table->scrollOffset, 0);
    Event::setPressedMouseButtons(0);
    r.view->setSelectedRange(Range{right.location, right.length - 1});
    EXPECT_GT(table.table->scrollOffset, 0);

    // Empty selections and selections outside every wide table move nothing.
    r.view->scrollTable(table, 0);
    r.view->setSelectedRange(Range{right.location, 0});
    r.view->setSelectedRange(Range{0, 5});
    r.view->setSelectedRange(Range{r.table(1).range.location, 3});
    EXPECT_EQ(table.table->scrollOffset, 0);
}

} // namespace
} // namespace quillmere::previewtest

namespace quillmere::previewtest {
namespace {

class PreviewHeightTest : public PreviewTest {};

TEST_F(PreviewHeightTest, ALongDocumentIsLaidOutOnlyAsFarAsItShows) {
    std::u16string text;
    for (int i = 0; i < 2000; ++i)
        text += u"A paragraph of reading text, long enough to fill most of a line.\n\n";
    auto preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
    preview->setFrameSize(Size(1000, 600));
    preview->display(MarkdownRenderer(Theme::standard(), std::nullopt).render(text));
    auto view = std::dynamic_pointer_cast<PreviewTextView>(preview->textView());
    LayoutManager* layoutManager = view->layoutManager();
    const std::int64_t length = view->textStorage()->length();

    EXPECT_LT(layoutManager->firstUnlaidCharacterIndex(), length / 10);
    EXPECT_TRUE(view->isHeightEstimated());
    const double estimate = view->frame().height();

    // A heading beyond the laid-out part can be scrolled to.
    const RenderedMarkdown withHeading =
        MarkdownRenderer(Theme::standard(), std::nullopt).render(text + u"# The end\n\nLast.\n");
    preview->display(withHeading);
    ASSERT_TRUE(view->isHeightEstimated());
    preview->scrollTo(withHeading.headings.back());
    const Rect heading =
        layoutManager->boundingRect(layoutManager->glyphRange(withHeading.headings.back().range));
    const double top = preview->scrollView()->contentView()->bounds().minY();
    EXPECT_GT(top, estimate / 2);
    EXPECT_LE(top, heading.minY() + 26 - 12);
    preview->scrollView()->contentView()->scrollToPoint(Point(0, 0));
    preview->display(MarkdownRenderer(Theme::standard(), std::nullopt).render(text));

    // Layout reaches the end (on the idle loop in the program); the next layout pass sets the
    // real height.
    layoutManager->ensureLayout();
    EXPECT_TRUE(view->needsLayout());
    preview->layoutSubtreeIfNeeded();
    EXPECT_FALSE(view->isHeightEstimated());
    const double exact = std::ceil(layoutManager->lineFragmentRect(length - 1).maxY()) + 2 * 26;
    EXPECT_EQ(view->frame().height(), exact);
    // Equal paragraphs: the estimate was close.
    EXPECT_NEAR(estimate, exact, exact * 0.05);

    // A short document is sized exactly at once.
    preview->display(MarkdownRenderer(Theme::standard(), std::nullopt).render(u"Short.\n"));
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), 600);
}

} // namespace
} // namespace quillmere::previewtest
