/*
 * Drives a text view through its window and checks how it treats links, its find bar and misspelt
 * words. A link click passes from the view to the delegate and, if that declines it, to the opener
 * or the link alerts; each stage writes a record that the tests compare. The find tests send keys
 * through the same window and read back the finder's matches and the view's selection. The
 * spelling tests need an English dictionary on the machine and skip themselves without one. Where
 * the result is a matter of looks, the window is drawn into a 400 by 300 canvas and its pixels are
 * counted.
 */
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/views/SpellChecker.hpp"
#include "platform/views/TextFinder.hpp"

#include "TextViewTestSupport.hpp"
#include "support/TemporaryDirectory.hpp"

#include <fstream>
#include <vector>

using namespace viewtest;

namespace {

// Keeps a record of the clicks offered to it and answers each with `handles`, so one flag decides
// whether the view goes on to deal with the link itself.
struct LinkDelegate : TextViewDelegate {
    bool handles = false;
    std::vector<std::string> clicked;
    bool clickedOnLink(TextView&, const AttributeValue& link, std::int64_t index) override {
        const URL* url = link.get<URL>();
        clicked.push_back((url ? url->string() : std::string("?")) + "@" + std::to_string(index));
        return handles;
    }
};

// The host's questions about links, answered by the test.
struct ScriptedLinkAlerts : LinkAlerts {
    bool answer = false;
    // Questions and refusals share one log, so a test can check their order as well as their text.
    std::vector<std::string> log;
    void askToOpenLink(const std::string& url, std::function<void(bool)> reply) override {
        log.push_back("ask " + url);
        // The reply is given before this call returns, so a test can look at the opened links
        // straight after the click.
        reply(answer);
    }
    void showLinkRefused(const std::string& url, const std::string& message) override {
        log.push_back("refused " + url + ": " + message);
    }
};

} // namespace

// The text holds two links on one line: "web" at offsets 4 to 6, with a web address, and "anchor"
// at offsets 12 to 17, with an anchor address. The tests pick characters by these offsets, so a
// change to the text must move the ranges too.
class TextViewLinkTest : public TextViewTest {
protected:
    void SetUp() override {
        TextViewTest::SetUp();
        view->setString(u"see web and anchor here");
        view->textStorage()->addAttribute(AttributeName::link, *URL::make("https://example.org/"),
                                          Range{4, 3});
        view->textStorage()->addAttribute(AttributeName::link,
                                          *URL::make("x-quillmere-anchor:intro"), Range{12, 6});
        // This stops editing by the user, not by the program: a later test still replaces the text
        // with setString.
        view->setEditable(false);
        view->setDelegate(delegate);
        // The opener only records the address, so no test starts a real desktop program. It
        // captures this fixture and is set on the class, not on one view, which is why TearDown
        // has to clear it.
        TextView::setLinkOpener([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        // Both hooks are set for the class and would outlast this test. A stale opener would write
        // into a destroyed fixture, and stale alerts would upset the test that first clicks
        // without any.
        TextView::setLinkOpener(nullptr);
        TextView::setLinkAlerts(nullptr);
        TextViewTest::TearDown();
    }
    // The point is in the view's coordinates, so code that sends its own events must convert it to
    // the window's. Only the first rectangle is used: the range must yield at least one, and
    // should lie on a single line for the point to be its middle.
    Point middleOf(Range range) {
        const Rect r = view->rectsForRange(range).front();
        return Point(r.midX(), r.midY());
    }

    std::shared_ptr<LinkDelegate> delegate = std::make_shared<LinkDelegate>();
    std::vector<std::string> opened;
};

TEST_F(TextViewLinkTest, HandledClickStaysInTheProgram) {
    delegate->handles = true;
    click(middleOf(Range{5, 1}));
    EXPECT_EQ(delegate->clicked, (std::vector<std::string>{"https://example.org/@5"}));
    EXPECT_TRUE(opened.empty());
}

// The delegate is offered both links and declines both. Only the web address then reaches the
// opener; offset 14 lies inside "anchor".
TEST_F(TextViewLinkTest, UnhandledWebLinkOpensOnTheDesktopButAnchorsNever) {
    click(middleOf(Range{5, 1}));
    click(middleOf(Range{14, 1}));
    EXPECT_EQ(delegate->clicked.size(), 2u);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/"}));
}

// Two kinds of link go through the same clicks: a javascript address, which opens only after a
// yes, and a file address naming a shell script, which is refused with no question asked.
TEST_F(TextViewLinkTest, OtherKindsOfLinkAreAskedAboutAndProgramsNeverOpen) {
    testsupport::TemporaryDirectory folder;
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before any link to it is clicked.
    std::ofstream(folder.file("run.sh")) << "echo hi\n";
    const std::string script = URL::fileURL(folder.file("run.sh").string()).string();
    view->setString(u"js script");
    view->textStorage()->addAttribute(AttributeName::link, *URL::make("javascript:alert(1)"),
                                      Range{0, 2});
    view->textStorage()->addAttribute(AttributeName::link, *URL::make(script), Range{3, 6});

    // Without the host's questions nothing of either kind opens.
    click(middleOf(Range{0, 1}));
    click(middleOf(Range{4, 1}));
    EXPECT_TRUE(opened.empty());

    auto alerts = std::make_shared<ScriptedLinkAlerts>();
    TextView::setLinkAlerts(alerts);
    click(middleOf(Range{0, 1})); // Cancel
    EXPECT_TRUE(opened.empty());
    alerts->answer = true;
    click(middleOf(Range{0, 1})); // Open
    EXPECT_EQ(opened, std::vector<std::string>{"javascript:alert(1)"});
    // The answer is still yes from the click before, so a script that was merely asked about would
    // open here and make the count 2.
    click(middleOf(Range{4, 1})); // refused whatever the answer would be
    EXPECT_EQ(opened.size(), 1u);
    // One entry for each of the three clicks made since the alerts were set; the two clicks before
    // that left none.
    ASSERT_EQ(alerts->log.size(), 3u);
    EXPECT_EQ(alerts->log[0], "ask javascript:alert(1)");
    EXPECT_EQ(alerts->log[1], "ask javascript:alert(1)");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // entry begins with the refusal and the script's address.
    EXPECT_EQ(alerts->log[2].rfind("refused " + script + ": ", 0), 0u) << alerts->log[2];
    EXPECT_NE(alerts->log[2].find("is a program or script"), std::string::npos);
}

TEST_F(TextViewLinkTest, ClickOutsideLinksOrDragFollowsNothing) {
    click(middleOf(Range{0, 1}));
    // The press lands on the link at offset 4 and the release on the "d" of "and" at offset 10.
    // The events are sent by hand because press and release differ in place.
    const Point start = view->convertPointToWindow(middleOf(Range{4, 1}));
    const Point end = view->convertPointToWindow(middleOf(Range{10, 1}));
    window->sendEvent(Event::mouse(EventType::leftMouseDown, start));
    window->sendEvent(Event::mouse(EventType::leftMouseDragged, end));
    window->sendEvent(Event::mouse(EventType::leftMouseUp, end));
    EXPECT_TRUE(delegate->clicked.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(TextViewLinkTest, PointingHandOverLinks) {
    // Old rectangles are discarded first, so the count below covers only those made by this reset.
    view->discardCursorRects();
    view->resetCursorRects();
    int hands = 0;
    for (const auto& rect : view->cursorRects())
        if (rect.cursor == Cursor::pointingHand) {
            ++hands;
            EXPECT_TRUE(rect.rect.contains(middleOf(Range{5, 1})) ||
                        rect.rect.contains(middleOf(Range{14, 1})));
        }
    EXPECT_EQ(hands, 2);
}

// The view's link look is drawn over the link runs only, replacing their own colour and
// underline on screen while the storage keeps its attributes.
TEST_F(TextViewLinkTest, LinkTextAttributesOverlayTheDrawnLinksOnly) {
    TextStorage& storage = *view->textStorage();
    // The whole text is made red, links included, so any blue or green found later must come from
    // the view's link look.
    const Color red = Color::rgb(0.9, 0, 0);
    storage.addAttribute(AttributeName::foregroundColor, red, Range{0, storage.length()});
    storage.addAttribute(AttributeName::underlineStyle, std::int64_t(1), Range{12, 6});
    // Taken after both attributes are added and before anything is drawn, so the comparison at the
    // end shows whether drawing changed the storage.
    const AttributedString before = storage.attributedSubstring(Range{0, storage.length()});
    struct Case {
        const char* file;
        AttributeDictionary linkAttributes;
        const char* webLook;   // "blue", "green" or "red": the colour of the link "web"
        bool webUnderlined;    // a line under "web"
        bool anchorUnderlined; // a line under "anchor" (its own underline unless replaced)
    };
    // An empty dictionary leaves each link its own look: "web" red and plain, "anchor" red and
    // underlined. In the last case an underline style of 0 is itself a replacement, so it takes
    // away the line that "anchor" has of its own.
    const Case cases[] = {
        {"blue-underlined.png",
         {{AttributeName::foregroundColor, Color::rgb(0, 0, 1)},
          {AttributeName::underlineStyle, std::int64_t(1)}},
         "blue",
         true,
         true},
        {"own-attributes.png", {}, "red", false, true},
        {"green-no-underline.png",
         {{AttributeName::foregroundColor, Color::rgb(0, 0.7, 0)},
          {AttributeName::underlineStyle, std::int64_t(0)}},
         "green",
         false,
         false},
    };
    testsupport::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        view->setLinkTextAttributes(c.linkAttributes);
        Canvas canvas(400, 300);
        window->display(canvas.cr.get(), Rect(0, 0, 400, 300));
        ASSERT_EQ(cairo_surface_write_to_png(canvas.surface.get(), directory.file(c.file).c_str()),
                  CAIRO_STATUS_SUCCESS);
        // Which colours the ink inside a range has, and whether some row of it is a line.
        auto look = [&](Range range, int* blue, int* green, int* redInk, bool* underlined) {
            const Rect r = view->rectsForRange(range).front();
            // The canvas holds the whole window, so the rectangle's corner is converted before its
            // pixels are read.
            const Point origin = view->convertPointToWindow(Point(r.minX(), r.minY()));
            *blue = *green = *redInk = 0;
            *underlined = false;
            for (int y = int(origin.y); y < int(origin.y + r.height()); ++y) {
                // A row counts as a line when nearly all its columns are inked, which the gaps
                // between letters prevent in ordinary rows. For a range 30 wide starting at a
                // whole pixel, the loop visits 28 columns and 27 must be inked.
                int inked = 0;
                for (int x = int(origin.x) + 1; x < int(origin.x + r.width()) - 1; ++x) {
                    const int rr = canvas.red(x, y), gg = canvas.green(x, y),
                              bb = canvas.blue(x, y);
                    // White sums to 765 and is skipped; the text's red sums to about 230. A pixel
                    // halfway between them, about 242, 128, 128, sums to 498: it counts as ink for
                    // the underline but as no colour, since its green is not below 120.
                    if (rr + gg + bb > 600)
                        continue; // background
                    ++inked;
                    *blue += bb > 150 && rr < 120 && gg < 120;
                    *green += gg > 100 && rr < 100 && bb < 100;
                    *redInk += rr > 150 && gg < 120 && bb < 120;
                }
                *underlined = *underlined || inked >= int(r.width()) - 3;
            }
        };
        int blue, green, redInk;
        bool underlined;
        look(Range{4, 3}, &blue, &green, &redInk, &underlined);
        const std::string web = c.webLook;
        EXPECT_GT(web == "blue" ? blue : web == "green" ? green : redInk, 20);
        // With a blue or green look no red may be left in "web", so the link colour replaces the
        // text's own. With no link look neither blue nor green may appear.
        EXPECT_EQ(web == "red" ? blue + green : redInk, 0) << "only the link look shows";
        EXPECT_EQ(underlined, c.webUnderlined);
        look(Range{12, 6}, &blue, &green, &redInk, &underlined);
        EXPECT_EQ(underlined, c.anchorUnderlined);
        look(Range{0, 3}, &blue, &green, &redInk, &underlined); // "see": no link
        EXPECT_GT(redInk, 20);
        EXPECT_EQ(blue + green, 0);
        EXPECT_FALSE(underlined);
    }
    EXPECT_TRUE(storage.attributedSubstring(Range{0, storage.length()}) == before)
        << "the storage keeps its own attributes";
}

// The word "cat" occurs six times when case is ignored, at offsets 0, 4, 8, 12, 22 and 29. Those
// at 12 and 22 lie inside "category" and "scatter", so whole words are not required.
class TextViewFindTest : public TextViewTest {
protected:
    void SetUp() override {
        TextViewTest::SetUp();
        view->setUsesFindBar(true);
        view->setIncrementalSearchingEnabled(true);
        view->setString(u"Cat cat CAT category\nscatter cat");
    }
};

TEST_F(TextViewFindTest, IncrementalCaseInsensitiveSearchWithCounts) {
    chord(u'f', ModifierFlags::control);
    ASSERT_TRUE(view->isFindBarVisible());
    // The bar belongs to the scroll view and not to the text's clip view, so scrolling the text
    // does not carry it away.
    EXPECT_EQ(view->finder().bar()->superviewPointer(), scrollView.get());
    type(u"ca");
    EXPECT_EQ(view->finder().matches().size(), 6u);
    type(u"t ");
    EXPECT_EQ(view->finder().matches().size(), 3u); // "Cat ", "cat ", "CAT "
    key(Key::backspace);
    const std::vector<Range> all = view->finder().matches();
    EXPECT_EQ(all, (std::vector<Range>{{0, 3}, {4, 3}, {8, 3}, {12, 3}, {22, 3}, {29, 3}}));
    EXPECT_EQ(view->selectedRange(), (Range{0, 3}));
    EXPECT_EQ(view->finder().matchCountText(), "1 of 6");
    // Enter and Ctrl+G both step forward: from the match at 0 to the one at 4, then to the one at
    // 8, which is the third.
    key(Key::enter);
    EXPECT_EQ(view->selectedRange(), (Range{4, 3}));
    chord(u'g', ModifierFlags::control);
    EXPECT_EQ(view->finder().matchCountText(), "3 of 6");
    // Three steps back from the match at 8 go to 4, to 0 and then round to 29.
    key(Key::enter, ModifierFlags::shift);
    key(Key::enter, ModifierFlags::shift);
    key(Key::enter, ModifierFlags::shift);
    EXPECT_EQ(view->selectedRange(), (Range{29, 3})); // wrapped around to the last
    chord(u'g', ModifierFlags::control);
    EXPECT_EQ(view->selectedRange(), (Range{0, 3}));
    chord(u'g', ModifierFlags::control | ModifierFlags::shift);
    EXPECT_EQ(view->finder().matchCountText(), "6 of 6");
    key(Key::escape);
    EXPECT_FALSE(view->isFindBarVisible());
    EXPECT_EQ(text(), "Cat cat CAT category\nscatter cat"); // nothing typed into the text
}

// The bar opens above the text: the text that was at the top moves down below it, nothing is
// drawn under the bar, and a match found near the bottom is shown above the bottom edge.
TEST_F(TextViewFindTest, TheFindBarSitsAboveTheTextNotOverIt) {
    std::u16string lines;
    // The letter at the end changes from line to line, so text moved by a whole line too many
    // would not match the first picture.
    for (int i = 0; i < 60; ++i)
        lines += u"line of text " + std::u16string(1, char16_t(u'A' + i % 26)) + u"\n";
    lines += u"the needle at the end";
    view->setString(lines);
    view->setSelectedRange(Range{0, 0});
    Canvas closed(400, 300);
    window->display(closed.cr.get(), Rect(0, 0, 400, 300));

    chord(u'f', ModifierFlags::control);
    ASSERT_TRUE(view->isFindBarVisible());
    const double bar = TextFinder::barHeight;
    EXPECT_EQ(view->finder().bar()->frame(), Rect(0, 0, 400, bar));
    EXPECT_EQ(scrollView->contentView()->frame().minY(), bar);
    Canvas open(400, 300);
    window->display(open.cr.get(), Rect(0, 0, 400, 300));
    testsupport::TemporaryDirectory directory;
    ASSERT_EQ(cairo_surface_write_to_png(open.surface.get(), directory.file("bar.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    // The text below the bar is the text that was at the top, moved down by the bar's height.
    int moved = 0, inked = 0;
    // Only rows that still fit in the window after moving down by the bar's height are compared,
    // and the 20 columns at the right edge are left out.
    for (int y = 0; y + int(bar) < 300; ++y)
        for (int x = 0; x < 380; ++x) {
            const bool ink = (closed.pixel(x, y) & 0xff) < 128;
            inked += ink;
            moved += ink && closed.pixel(x, y) == open.pixel(x, y + int(bar));
        }
    // Without a minimum of ink, two blank pictures would pass the comparison that follows.
    EXPECT_GT(inked, 200);
    EXPECT_EQ(moved, inked);

    type(u"needle");
    // Typing alone selects the match, with no Enter, because the fixture turns incremental
    // searching on.
    EXPECT_EQ(view->selectedRange(), (Range{std::int64_t(lines.find(u"needle")), 6}));
    const Rect match = view->rectsForRange(view->selectedRange()).front();
    const Rect visible = view->visibleRect();
    EXPECT_TRUE(visible.contains(match)) << "the match shows in the shortened clip view";
    const Point inWindow = view->convertPointToWindow(Point(match.minX(), match.minY()));
    EXPECT_GE(inWindow.y, bar);
    EXPECT_LE(inWindow.y + match.height(), 300);

    key(Key::escape);
    EXPECT_FALSE(view->isFindBarVisible());
    EXPECT_EQ(scrollView->contentView()->frame().minY(), 0);
    EXPECT_EQ(scrollView->findBarView(), nullptr);
}

TEST_F(TextViewFindTest, CaseSensitiveNoMatchAndEditsFindAgain) {
    view->finder().setCaseSensitive(true);
    view->finder().setSearchText(u"CAT");
    EXPECT_EQ(view->finder().matches().size(), 1u);
    view->finder().setSearchText(u"dog");
    EXPECT_EQ(view->finder().matchCountText(), "No matches");
    view->setSelectedRange(Range{0, 0});
    // The finder is not told of this edit. It must search again by itself for "dog", which had no
    // match a moment ago.
    view->insertText(u"dog ");
    EXPECT_EQ(view->finder().matches(), (std::vector<Range>{{0, 3}}));
    // A match may not cut a cluster.
    view->setString(u"e\u0301 e");
    // The first "e" forms one cluster with the accent at offset 1, so matching it alone would cut
    // the cluster. Only the bare "e" at offset 3 is left.
    view->finder().setCaseSensitive(false);
    view->finder().setSearchText(u"e");
    EXPECT_EQ(view->finder().matches(), (std::vector<Range>{{3, 1}}));
}

TEST_F(TextViewFindTest, WithoutFindBarCtrlFDoesNothing) {
    view->setUsesFindBar(false);
    chord(u'f', ModifierFlags::control);
    EXPECT_FALSE(view->isFindBarVisible());
}

TEST_F(TextViewTest, SpellingMarksTheMisspeltWordAndOffersSuggestions) {
    SpellChecker probe;
    if (!probe.isAvailable())
        GTEST_SKIP() << "no Enchant dictionary installed (hunspell-en-us)";
    // Any language code that begins with "en" will do, so the result does not hang on one regional
    // dictionary.
    if (probe.language().rfind("en", 0) != 0)
        GTEST_SKIP() << "the dictionary in use is " << probe.language() << ", not English";
    view->setString(u"This sentense has one mistake, 42 numbers and a URL.");
    view->setContinuousSpellCheckingEnabled(true);
    // The whole list is compared, so this also checks that "42" and "URL" are not marked.
    EXPECT_EQ(view->misspelledRanges(), (std::vector<Range>{{5, 8}}));
    const Rect word = view->rectsForRange(Range{5, 8}).front();
    // The menu is asked for at the middle of the word, without selecting the word first.
    const auto menu = view->menuForPoint(Point(word.midX(), word.midY()));
    std::vector<std::string> titles;
    for (const auto& item : menu)
        titles.push_back(item.title);
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "sentence"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Add to Dictionary"), titles.end());
    // Choosing a suggestion corrects the word as one undoable step.
    for (const auto& item : menu)
        if (item.title == "sentence")
            item.action();
    EXPECT_EQ(text(), "This sentence has one mistake, 42 numbers and a URL.");
    EXPECT_TRUE(view->misspelledRanges().empty());
    view->undoManager()->undo();
    EXPECT_EQ(text(), "This sentense has one mistake, 42 numbers and a URL.");
}

TEST_F(TextViewTest, SpellingLeavesWebAndMailAddressesAlone) {
    SpellChecker probe;
    if (!probe.isAvailable() || probe.language().rfind("en", 0) != 0)
        GTEST_SKIP() << "no English Enchant dictionary installed (hunspell-en-us)";
    view->setContinuousSpellCheckingEnabled(true);
    struct Case {
        const char16_t* text;
        std::vector<Range> misspelt;
    };
    // The made-up words in the first two texts and the mail text lie inside addresses, so any
    // range reported there is an address being read. In the fourth text the address and its
    // brackets fill offsets 0 to 25 and a space follows, which puts the misspelt word at 27.
    const Case cases[] = {
        {u"Visit https://exampel.org/wrnog/pth now", {}},
        {u"See www.qwzxq.org or ftp://qwzx.example/zzq", {}},
        // Markdown's link text is prose; only the address in brackets is left alone.
        {u"[sentense](https://qwzx.example/zzq)", {{1, 8}}},
        {u"<https://qwzx.example/zzq> sentense", {{27, 8}}},
        {u"Mail qwzx@exampel.org or mailto:zzq@qwzx.example", {}},
        // Not addresses (the word breaks keep the "@" inside the word): a mention, a name
        // without a host, and a lone scheme separator.
        {u"Ask @qwzxy", {{4, 6}}},
        {u"qwzxy@home", {{0, 10}}},
        {u"see :// qwzxy", {{8, 5}}},
    };
    for (const Case& c : cases) {
        // Checking was turned on once, before the loop, so each new text must be checked afresh
        // without stale ranges from the last.
        view->setString(c.text);
        EXPECT_EQ(view->misspelledRanges(), c.misspelt) << text();
    }
}

// A long paragraph is checked where it is shown: the misspelt word on the first lines is found,
// the one far below them is not read at all.
TEST_F(TextViewTest, SpellingReadsTheShownPartOfALongParagraph) {
    SpellChecker probe;
    if (!probe.isAvailable() || probe.language().rfind("en", 0) != 0)
        GTEST_SKIP() << "no English Enchant dictionary installed (hunspell-en-us)";
    std::u16string text = u"A sentense starts it";
    while (text.size() < 40000)
        text += u" and more words follow";
    // The added piece starts with a space, so the word itself begins one past the current length.
    const std::int64_t far = std::int64_t(text.size()) + 1;
    text += u" mistaek";
    view->setString(text);
    view->setContinuousSpellCheckingEnabled(true);
    EXPECT_EQ(view->misspelledRanges(), (std::vector<Range>{{2, 8}}));
    // Where the view shows the far word, that one is found.
    view->scrollRangeToVisible(Range{far, 7});
    const std::vector<Range> shown = view->misspelledRanges();
    ASSERT_FALSE(shown.empty());
    // Words found earlier may still be in the list, so only its last entry is compared.
    EXPECT_EQ(shown.back(), (Range{far, 7}));
}

// The dotted line under a misspelt last word of the text spans the word only, not the rest of
// its line up to the column's edge.
TEST_F(TextViewTest, TheLastMisspeltWordIsUnderlinedUnderItsGlyphsOnly) {
    SpellChecker probe;
    if (!probe.isAvailable() || probe.language().rfind("en", 0) != 0)
        GTEST_SKIP() << "no English Enchant dictionary installed (hunspell-en-us)";
    // The word is tried both at the very end of the text and just before a line break.
    for (const char16_t* text : {u"The end sentense", u"The end sentense\nnext"}) {
        SCOPED_TRACE(utf8FromUTF16(text));
        view->setString(text);
        view->setContinuousSpellCheckingEnabled(true);
        ASSERT_EQ(view->misspelledRanges(), (std::vector<Range>{{8, 8}}));
        const Rect word = view->rectsForRange(Range{8, 7}).front(); // up to the last letter
        const Point right = view->convertPointToWindow(Point(word.maxX(), word.maxY()));
        Canvas canvas(400, 300);
        window->display(canvas.cr.get(), Rect(0, 0, 400, 300));
        // Red ink below the word, none well past its last letter.
        int redNear = 0, redFar = 0;
        // The band runs from 4 pixels above the word's bottom edge to 2 below it, across the whole
        // window. The measured range leaves out the last letter, so 12 pixels are allowed for it:
        // with a right edge at 100, red at 112 is near and at 113 far.
        for (int y = int(right.y) - 4; y <= int(right.y) + 2; ++y)
            for (int x = 0; x < 400; ++x) {
                // Black letters fail the test on red, and a white background fails it on green and
                // blue, so neither is counted.
                const bool red =
                    canvas.red(x, y) > 150 && canvas.green(x, y) < 120 && canvas.blue(x, y) < 120;
                if (!red)
                    continue;
                (x > int(right.x) + 12 ? redFar : redNear) += 1;
            }
        EXPECT_GT(redNear, 0);
        EXPECT_EQ(redFar, 0);
    }
}
