/*
 * Checks where a text view places its text, how its frame grows, what it redraws and how it
 * scrolls, mostly inside the fixture's scroll view and window. Text and container settings go in
 * first, and the tests then compare caret rectangles, frame sizes and drawn areas with values
 * derived from the layout. Two tests draw to a canvas before typing, so that later drawing
 * reflects the keystroke. The last test builds the storage, layout manager and container by hand
 * to check who keeps them alive.
 */
#include "TextViewTestSupport.hpp"

#include <cmath>

using namespace viewtest;

class TextViewGeometryTest : public TextViewTest {};

TEST_F(TextViewGeometryTest, InsetPlacesTheContainerAndNarrowsIt) {
    view->setTextContainerInset(Size(10, 20));
    EXPECT_EQ(view->textContainerOrigin(), Point(10, 20));
    // The inset applies on both sides, so a width of 10 takes 20 off. The same must hold after the
    // scroll view is resized.
    EXPECT_EQ(view->textContainer()->size().width, view->frame().width() - 20);
    scrollView->setFrameSize(Size(300, 300));
    EXPECT_EQ(view->textContainer()->size().width, view->frame().width() - 20);
    view->setString(u"x");
    const Rect caret = view->caretRect(0);
    EXPECT_NEAR(caret.minX(), 10 + view->textContainer()->lineFragmentPadding(), 0.5);
    EXPECT_NEAR(caret.minY(), 20, 0.5);
}

TEST_F(TextViewGeometryTest, SubclassOriginMovesEverything) {
    class Shifted : public TextView {
    public:
        using TextView::TextView;
        // Caret rectangles and hit testing must both go through this override, or they would
        // disagree about where the text is.
        Point textContainerOrigin() const override { return Point(-30, 7); }
    };
    auto shifted = std::make_shared<Shifted>(Rect(0, 0, 300, 200));
    shifted->setString(u"abc");
    EXPECT_NEAR(shifted->caretRect(0).minX(), -30 + 5, 0.5);
    // The reverse mapping: a point just right of the caret after "c" must give index 3, the end of
    // the text. Its y of 10 lies 3 below the shifted origin.
    EXPECT_EQ(shifted->characterIndexForInsertion(Point(shifted->caretRect(3).minX() + 1, 10)), 3);
}

TEST_F(TextViewGeometryTest, HeightFollowsTheTextWithinMinAndMax) {
    const double visible = scrollView->contentSize().height;
    view->setTextContainerInset(Size(0, 26));
    view->setString(u"short");
    EXPECT_EQ(view->frame().height(), visible); // never shorter than what the scroll view shows
    std::u16string lines;
    for (int i = 0; i < 100; ++i)
        lines += u"line\n";
    view->setString(lines);
    const double used = view->layoutManager()->usedRect().maxY();
    const double extra = view->layoutManager()->extraLineFragmentRect().maxY();
    EXPECT_GE(extra, used); // the caret's line after the final line break ends the text
    // The inset height of 26 counts at top and bottom, hence 52.
    EXPECT_EQ(view->frame().height(), std::ceil(extra) + 52);
    view->setMaxSize(Size(1e7, 500));
    view->insertText(u"more\n");
    EXPECT_EQ(view->frame().height(), 500);
    // Resizing goes off before the limit is raised, so the next insertion finds room to grow and
    // must still leave the height at 500.
    view->setVerticallyResizable(false);
    view->setMaxSize(Size(1e7, 1e7));
    view->insertText(u"x");
    EXPECT_EQ(view->frame().height(), 500);
}

TEST_F(TextViewGeometryTest, KeystrokeRedrawsOnlyWhatIsVisibleFromTheEditDown) {
    std::u16string lines;
    for (int i = 0; i < 2000; ++i)
        lines += u"a line of the long text\n";
    view->setString(lines);
    // Each line has 24 units including its break, so this is the start of the sixth line.
    view->setSelectedRange(Range{24 * 5, 0});
    window->layoutIfNeeded();
    Canvas canvas(400, 300);
    // This first pass draws what is pending from setup, so the rectangle returned after typing
    // covers the keystroke alone.
    window->displayIfNeeded(canvas.cr.get());
    type(u"x");
    const Rect drawn = window->displayIfNeeded(canvas.cr.get());
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_LE(drawn.height(), 300);
    EXPECT_GE(drawn.minY(), view->caretRect(24 * 5).minY() - 5);
}

// A keystroke reads the paragraphs around it, never the whole text as one string: the storage's
// gap stays at the caret through typing, backspace, re-layout and drawing (spelling and links
// included), and the text is what was typed.
TEST_F(TextViewGeometryTest, KeystrokesNeverMakeTheWholeTextContiguous) {
    std::u16string lines;
    for (int i = 0; i < 2000; ++i)
        lines += u"a line of the long text with a link\n";
    view->setString(lines);
    // Lines are 36 units long. The link covers "line" in the twenty-first, and the caret sits at
    // offset 10 of that same line, so drawing the visible part meets both.
    const Range link{36 * 20 + 2, 4};
    view->textStorage()->addAttribute(AttributeName::link, std::string("https://e.org"), link);
    view->setLinkTextAttributes({{AttributeName::underlineStyle, std::int64_t(1)}});
    view->setContinuousSpellCheckingEnabled(true);
    const std::int64_t caret = 36 * 20 + 10;
    view->setSelectedRange(Range{caret, 0});
    view->scrollRangeToVisible(Range{caret, 0});
    Canvas canvas(400, 300);
    window->displayIfNeeded(canvas.cr.get());
    type(u"xy\u00e9z");
    window->displayIfNeeded(canvas.cr.get());
    key(Key::backspace);
    window->displayIfNeeded(canvas.cr.get());
    const TextBuffer& buffer = view->textStorage()->textBuffer();
    EXPECT_FALSE(buffer.isFlat());
    // Four characters typed and one deleted leave the gap three units past the starting caret.
    EXPECT_EQ(buffer.gapStart(), caret + 3);
    EXPECT_EQ(view->selectedRange(), (Range{caret + 3, 0}));
    lines.insert(std::size_t(caret), u"xy\u00e9");
    // Compared last, because it asks for the whole text as one string, which the checks above are
    // there to rule out.
    EXPECT_EQ(view->string(), lines);
}

TEST_F(TextViewGeometryTest, ScrollRangeToVisibleScrollsTheClipView) {
    std::u16string lines;
    for (int i = 0; i < 300; ++i)
        lines += u"line\n";
    view->setString(lines);
    view->scrollRangeToVisible(Range{5 * 250, 4});
    const Rect visible = view->visibleRect();
    EXPECT_TRUE(visible.contains(view->caretRect(5 * 250)));
    key(Key::home, ModifierFlags::control);
    EXPECT_EQ(view->visibleRect().minY(), 0);
}

TEST(TextViewStandalone, KeptStorageLivesAsLongAsTheView) {
    // A print view: the maker keeps only the view.
    std::shared_ptr<TextView> view;
    {
        auto storage = std::make_shared<TextStorage>(u"printed text");
        auto layoutManager = std::make_shared<LayoutManager>();
        storage->addLayoutManager(layoutManager);
        auto container = std::make_shared<TextContainer>(Size(200, 1e7));
        layoutManager->addTextContainer(container);
        view = std::make_shared<TextView>(Rect(0, 0, 200, 10), container);
        // The local pointers end with this block, so the view itself has to hold the storage for
        // the checks below.
        view->keepTextStorage(storage);
        view->setEditable(false);
        view->setDrawsBackground(false);
        view->setVerticallyResizable(false);
    }
    ASSERT_NE(view->textStorage(), nullptr);
    EXPECT_EQ(utf8(view->string()), "printed text");
    // No window draws this view, so layout is asked for explicitly before its size is read.
    view->layoutManager()->ensureLayout();
    EXPECT_GT(view->layoutManager()->usedRect().height(), 0);
    // The text has been laid out, yet the height stays at 10 because vertical resizing is off.
    EXPECT_EQ(view->frame().height(), 10);
}
