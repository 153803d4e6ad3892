/*
 * Tests how positions in text are found and how a text view turns keys, clicks, drags and time
 * into a selection. The first tests call the boundary functions directly on strings; the others
 * send events through the fixture's window and read the view's selection back. Positions count
 * UTF-16 units, and a Range is a location and a length, so it does not tell which end moves. Steps
 * within a test build on the selection left by the step before. Blinking, the find indicator and
 * autoscrolling run on the fixture's manual clock, so time passes only when a test advances it.
 */
#include "platform/text/TextBoundaries.hpp"

#include "TextViewTestSupport.hpp"

#include <vector>

using namespace viewtest;
namespace b = platform::boundaries;

namespace {

// Every caret stop from the start to the end of a text, by clusters.
std::vector<std::int64_t> clusterStops(std::u16string_view text) {
    // Position 0 is a stop even in an empty text, for which the result is just {0}. The loop ends
    // only because nextCluster moves forward on each call and lands exactly on the text's length
    // at the end.
    std::vector<std::int64_t> stops{0};
    for (std::int64_t i = 0; i < std::int64_t(text.size());) {
        i = b::nextCluster(text, i);
        stops.push_back(i);
    }
    return stops;
}

// The stops include both 0 and the text's length. In the family case three surrogate pairs and two
// joiners make 2+1+2+1+2 = 8 units, so the first stop after 0 is 8 and the "!" ends at 9.
struct ClusterCase {
    const char* name;
    std::u16string text;
    std::vector<std::int64_t> stops;
};

} // namespace

TEST(TextBoundaries, ClustersForwardAndBackward) {
    const std::vector<ClusterCase> cases = {
        {"ascii", u"ab", {0, 1, 2}},
        {"combining acute", u"e\u0301x", {0, 2, 3}},
        {"two combining marks", u"a\u0323\u0302b", {0, 3, 4}},
        {"surrogate pair", u"a\U0001D11Eb", {0, 1, 3, 4}},
        {"emoji with skin tone", u"\U0001F44D\U0001F3FDx", {0, 4, 5}},
        {"family (ZWJ sequence)", u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {0, 8, 9}},
        {"flag", u"\U0001F1EB\U0001F1F7a", {0, 4, 5}},
        {"CR LF is one stop", u"a\r\nb", {0, 1, 3, 4}},
        {"lone CR and LF", u"\r\n\n\r", {0, 2, 3, 4}},
        {"Hangul jamo", u"\u1100\u1161\u11A8.", {0, 3, 4}},
    };
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clusterStops(c.text), c.stops);
        // Backward visits the same stops in reverse.
        std::vector<std::int64_t> back{std::int64_t(c.text.size())};
        // Each stop goes in at the front, so the list ends up ascending and can be compared with
        // the same expected stops.
        for (std::int64_t i = std::int64_t(c.text.size()); i > 0;) {
            i = b::previousCluster(c.text, i);
            back.insert(back.begin(), i);
        }
        EXPECT_EQ(back, c.stops);
    }
}

TEST(TextBoundaries, WordsAndParagraphs) {
    // The words lie at 0-5, 7-11, 13-18, 21-26 and 27-31. CR LF takes up 19 and 20, and the last
    // break is at 31, which makes 32 units in all.
    const std::u16string text = u"Hello, wide  world.\r\nnaïve café\n";
    EXPECT_EQ(b::nextWordEnd(text, 0), 5);
    EXPECT_EQ(b::nextWordEnd(text, 5), 11);  // skips ", "
    EXPECT_EQ(b::nextWordEnd(text, 11), 18); // skips two spaces
    EXPECT_EQ(b::nextWordEnd(text, 18), 26); // over the CR LF into "naïve"
    EXPECT_EQ(b::previousWordStart(text, 26), 21);
    EXPECT_EQ(b::previousWordStart(text, 21), 13); // back over CR LF and "."
    EXPECT_EQ(b::previousWordStart(text, 13), 7);
    EXPECT_EQ(b::wordRange(text, 8), (Range{7, 4}));
    EXPECT_EQ(b::wordRange(text, 11), (Range{11, 2})); // the run of spaces
    EXPECT_EQ(b::wordRange(text, 31), (Range{27, 4})); // end of paragraph: the word before
    // A paragraph's range includes its break: 19 units of text and CR LF make 21, and the second
    // has 10 and one LF. A position right after a break belongs to the next paragraph, so 21 is
    // its own paragraph start.
    EXPECT_EQ(b::paragraphRangeAt(text, 3), (Range{0, 21}));
    EXPECT_EQ(b::paragraphRangeAt(text, 22), (Range{21, 11}));
    EXPECT_EQ(b::paragraphStart(text, 21), 21);
    EXPECT_EQ(b::paragraphEnd(text, 0), 21);
}

class TextViewSelectionTest : public TextViewTest {};

TEST_F(TextViewSelectionTest, ArrowsStepOverWholeClusters) {
    // The clusters are 2, 4, 2 and 2 units long, which puts the stops at 2, 6, 8 and 10. The loops
    // press more often than there are stops, to show that the caret stays put at either end.
    const std::u16string text = u"e\u0301\U0001F44D\U0001F3FD\r\n\U0001D11E";
    view->setString(text);
    std::vector<std::int64_t> forward;
    for (int i = 0; i < 6; ++i) {
        key(Key::right);
        forward.push_back(view->selectedRange().location);
    }
    EXPECT_EQ(forward, (std::vector<std::int64_t>{2, 6, 8, 10, 10, 10}));
    std::vector<std::int64_t> backward;
    for (int i = 0; i < 5; ++i) {
        key(Key::left);
        backward.push_back(view->selectedRange().location);
    }
    EXPECT_EQ(backward, (std::vector<std::int64_t>{8, 6, 2, 0, 0}));
}

// The words lie at 0-3, 4-7, 8-13, 14-18, 19-23 and 25-28, with CR LF at 23 and 24. Extending
// keeps the fixed end: going up from 25 to 14 gives {14, 11}, with the location now at the moving
// end.
TEST_F(TextViewSelectionTest, KeyChordsMoveAndExtend) {
    view->setString(u"one two three\nfour five\r\nsix");
    struct Step {
        Key key;
        ModifierFlags modifiers;
        Range expected;
    };
    const auto ctrl = ModifierFlags::control, shift = ModifierFlags::shift;
    const std::vector<Step> steps = {
        {Key::right, ctrl, {3, 0}},
        {Key::right, ctrl | shift, {3, 4}},
        {Key::right, ctrl | shift, {3, 10}},
        {Key::left, ModifierFlags::none, {3, 0}}, // collapses to the start
        {Key::end, ModifierFlags::none, {13, 0}},
        {Key::down, ctrl, {23, 0}},                 // end of "four five", before CR LF
        {Key::right, ModifierFlags::none, {25, 0}}, // over CR LF at once
        {Key::home, shift, {25, 0}},                // already at the line start
        {Key::up, ctrl | shift, {14, 11}},          // to the previous paragraph's start
        {Key::end, ctrl, {28, 0}},
        {Key::home, ctrl | shift, {0, 28}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        key(steps[i].key, steps[i].modifiers);
        EXPECT_EQ(view->selectedRange(), steps[i].expected);
    }
    chord(u'a', ModifierFlags::control);
    EXPECT_EQ(view->selectedRange(), (Range{0, 28}));
}

// The lines start at 0, 9 and 12. Column 6 does not exist in "ab", so the caret stops at 11, but
// the next move still aims for column 6 and reaches 12 + 6 = 18. Up from the first line goes to
// the start of the text, and a page down in this short text goes to its end.
TEST_F(TextViewSelectionTest, UpAndDownKeepTheColumn) {
    view->setString(u"abcdefgh\nab\nabcdefgh");
    view->setSelectedRange(Range{6, 0});
    key(Key::down);
    EXPECT_EQ(view->selectedRange(), (Range{11, 0})); // end of the short line
    key(Key::down);
    EXPECT_EQ(view->selectedRange(), (Range{18, 0})); // back in the remembered column
    key(Key::up);
    key(Key::up);
    EXPECT_EQ(view->selectedRange(), (Range{6, 0}));
    key(Key::up);
    EXPECT_EQ(view->selectedRange(), (Range{0, 0}));
    key(Key::pageDown);
    EXPECT_EQ(view->selectedRange().location, 20);
}

TEST_F(TextViewSelectionTest, ClicksSelectCaretWordAndParagraph) {
    view->setString(u"alpha beta gamma\nsecond line");
    // Asking the layout for the word's rectangle keeps the click points right whatever the font's
    // metrics are. Three points in is still nearer the front of the "b", so a single click puts
    // the caret at 6.
    const Rect beta = view->rectsForRange(Range{6, 4}).front();
    const Point inBeta(beta.minX() + 3, beta.midY());
    click(inBeta);
    EXPECT_EQ(view->selectedRange(), (Range{6, 0}));
    click(inBeta, 2);
    EXPECT_EQ(view->selectedRange(), (Range{6, 4}));
    click(inBeta, 3);
    EXPECT_EQ(view->selectedRange(), (Range{0, 17}));
    // Shift-click extends from where the selection started.
    click(inBeta);
    const Rect line2 = view->rectsForRange(Range{17, 6}).front();
    // One point inside the right edge of "second" is nearest to position 23. The plain click
    // before it set the fixed end to 6, hence a length of 17.
    click(Point(line2.maxX() - 1, line2.midY()), 1, ModifierFlags::shift);
    EXPECT_EQ(view->selectedRange(), (Range{6, 17}));
    // Below the text: the end.
    click(Point(200, 290));
    EXPECT_EQ(view->selectedRange(), (Range{28, 0}));
}

// The events are sent one by one, not with click, so that the delegate's count can be read while
// the button is still down. The delegate is set after the text, which keeps changes made by
// setString out of the count.
TEST_F(TextViewSelectionTest, DragSelectsAndTellsTheDelegateOnceAtTheEnd) {
    struct Delegate : TextViewDelegate {
        int changes = 0;
        void textViewDidChangeSelection(TextView&) override { ++changes; }
    };
    auto delegate = std::make_shared<Delegate>();
    view->setString(u"drag across these words");
    view->setDelegate(delegate);
    const Rect start = view->rectsForRange(Range{5, 1}).front();
    const Rect end = view->rectsForRange(Range{12, 1}).front();
    window->sendEvent(Event::mouse(EventType::leftMouseDown, view->convertPointToWindow(Point(
                                                                 start.minX() + 1, start.midY()))));
    window->sendEvent(Event::mouse(EventType::leftMouseDragged,
                                   view->convertPointToWindow(Point(end.maxX() - 1, end.midY()))));
    EXPECT_EQ(delegate->changes, 0);
    window->sendEvent(Event::mouse(EventType::leftMouseUp,
                                   view->convertPointToWindow(Point(end.maxX() - 1, end.midY()))));
    // The drag starts at the front edge of unit 5 and ends at the back edge of unit 12, so the
    // selection runs to 13.
    EXPECT_EQ(view->selectedRange(), (Range{5, 8}));
    EXPECT_EQ(delegate->changes, 1);
}

// The CR is at 2 and the LF at 3, so position 3 lies inside the pair. A caret there moves back to
// 2, while a selection ending there grows to 4 and takes in the whole break. A range beyond the
// text becomes a caret at its end.
TEST_F(TextViewSelectionTest, SelectionNeverSplitsCRLF) {
    view->setString(u"ab\r\ncd");
    view->setSelectedRange(Range{3, 0});
    EXPECT_EQ(view->selectedRange(), (Range{2, 0}));
    view->setSelectedRange(Range{1, 2});
    EXPECT_EQ(view->selectedRange(), (Range{1, 3}));
    view->setSelectedRange(Range{40, 3});
    EXPECT_EQ(view->selectedRange(), (Range{6, 0}));
}

TEST_F(TextViewSelectionTest, FindIndicatorEndsOnTheClock) {
    view->setString(u"flash me");
    view->showFindIndicatorForRange(Range{6, 2});
    EXPECT_EQ(view->findIndicatorRange(), (Range{6, 2}));
    clock->advance(TextView::findIndicatorDuration + 0.01);
    EXPECT_FALSE(view->findIndicatorRange());
}

TEST_F(TextViewSelectionTest, CaretBlinksOnTheClock) {
    view->setString(u"x");
    clock->advance(0.01); // the view blinks once the window has made it first responder
    view->setSelectedRange(Range{1, 0});
    EXPECT_TRUE(view->isCaretVisible());
    // The caret shows for the first half of a period and is hidden for the second. The extra 0.01
    // carries over to later steps and keeps each check just past a switch, not on it.
    clock->advance(TextView::caretBlinkPeriod / 2 + 0.01);
    EXPECT_FALSE(view->isCaretVisible());
    clock->advance(TextView::caretBlinkPeriod / 2);
    EXPECT_TRUE(view->isCaretVisible());
    // A selection change shows the caret at once.
    clock->advance(TextView::caretBlinkPeriod / 2);
    // The clock now stands 1.5 periods and a little after the last selection change, in a hidden
    // half, so only this change can make the caret visible.
    view->setSelectedRange(Range{0, 0});
    EXPECT_TRUE(view->isCaretVisible());
}

TEST_F(TextViewSelectionTest, DragBelowTheVisibleTextScrollsOnWhileHeld) {
    std::u16string lines;
    for (int i = 0; i < 200; ++i)
        lines += u"line of text\n";
    view->setString(lines);
    // Taken before the drag, because after scrolling the same window point lies over other text.
    const std::int64_t anchor = view->characterIndexForInsertion(Point(20, 20));
    window->sendEvent(
        Event::mouse(EventType::leftMouseDown, view->convertPointToWindow(Point(20, 20))));
    // Held below the window's bottom edge.
    window->sendEvent(Event::mouse(EventType::leftMouseDragged, Point(20, 330)));
    // The drag event itself already scrolls. The clock then drives further steps without new mouse
    // events, and the selection grows with them.
    const double first = view->visibleRect().minY();
    EXPECT_GT(first, 0);
    clock->advance(TextView::autoscrollInterval * 5 + 0.001);
    EXPECT_GT(view->visibleRect().minY(), first);
    const Range selected = view->selectedRange();
    EXPECT_EQ(selected.location, anchor);
    // Each line has 13 units with its break, so this asks for more than 20 lines.
    EXPECT_GT(selected.length, 13 * 20);
    window->sendEvent(Event::mouse(EventType::leftMouseUp, Point(20, 330)));
    const double afterRelease = view->visibleRect().minY();
    // A whole second without movement shows that releasing the button ended the repeated
    // scrolling.
    clock->advance(1);
    EXPECT_EQ(view->visibleRect().minY(), afterRelease);
}
