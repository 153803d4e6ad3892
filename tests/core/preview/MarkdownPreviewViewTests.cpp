// The reading view: how it is set up, what a display replaces and keeps, the slack its tables
// ask for, scrolling to headings, following internal links, and the print view.

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTestSupport.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Cursor.hpp"

#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <memory>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

// Runs a real MarkdownPreviewView through renderings made from markdown text, then reads the
// results back from its text view, scroll view and layout manager. The tests share no view: each
// builds its own, displays a rendering, acts on it by scrolling, clicking or laying out, and
// compares the outcome with numbers worked out from the layout or with a second view. Display has
// to come before any scrolling or link, because headings and text arrive with the rendering. Most
// scroll checks come down to the top edge of the clip view's bounds. The base fixture supplies the
// manual clock and the overlay scroller style, and the test of clicked links also installs
// handlers shared by all text views, which it must take out again.
class MarkdownPreviewViewTest : public previewtest::PreviewTest {
protected:
    static RenderedMarkdown render(std::u16string_view markdown) {
        return MarkdownRenderer(Theme::standard(), std::nullopt).render(markdown);
    }
    // Headings far enough apart that each can be scrolled to the top.
    static std::u16string longDocument() {
        // Filler follows the last title too. Without it the text would end just under "End", and
        // that heading could not reach the top of a 600-point view.
        std::u16string text;
        // The repeated title is deliberate: it makes the second "Details" take the slug
        // "details-1", and lets a link to "details" show which of the two it finds.
        const char16_t* titles[] = {u"Intro", u"Details", u"Details", u"End"};
        for (const char16_t* title : titles) {
            text += u"# " + std::u16string(title) + u"\n\n";
            for (int i = 0; i < 30; ++i)
                text += u"A paragraph of reading text to fill the page.\n\n";
        }
        return text;
    }
    static RenderedMarkdown withTables(std::vector<RenderedTable> tables) {
        // The text itself holds no table. The tables are attached by hand, so the slack depends
        // only on the widths given and not on how any cell is rendered.
        RenderedMarkdown rendered = render(u"Text\n");
        rendered.tables = std::move(tables);
        return rendered;
    }
    static RenderedTable table(std::vector<double> comfortable, std::size_t columns, double chrome,
                               double indent = 0) {
        auto t = std::make_shared<FlexibleTextTable>();
        t->comfortableWidths = std::move(comfortable);
        // One entry for each column: the number of columns is what multiplies the cell chrome in
        // the expected slack.
        t->naturalWidths.assign(columns, 10);
        t->cellChrome = chrome;
        t->indent = indent;
        // The table is held by a shared pointer, so copies of this entry refer to the same table.
        // Its empty range claims no characters of the text.
        return RenderedTable{t, Range{0, 0}};
    }
    std::shared_ptr<MarkdownPreviewView> makePreview() {
        auto preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        // The width of 1000 enters the expected numbers of several tests, such as a container
        // width of 1000 + 2 x slack.
        preview->setFrameSize(Size(1000, 600));
        return preview;
    }
    static double scrollY(const MarkdownPreviewView& preview) {
        return preview.scrollView()->contentView()->bounds().minY();
    }
};

TEST_F(MarkdownPreviewViewTest, IsSetUpAsAReadOnlyReadingColumn) {
    Theme theme = Theme::standard();
    // The width and colours are set here by hand so that the checks below follow the theme passed
    // in.
    theme.contentWidth = 600;
    theme.background = Color::rgb(0.9, 0.9, 0.8);
    theme.link = Color::rgb(0.1, 0.2, 0.9);
    auto preview = std::make_shared<MarkdownPreviewView>(theme);
    // Checked before any size is set, so this is the frame the view gives itself.
    EXPECT_EQ(preview->frame(), Rect(0, 0, 820, 900));
    ASSERT_EQ(preview->subviews().size(), 1u);
    EXPECT_EQ(preview->subviews()[0], preview->scrollView());
    EXPECT_EQ(preview->scrollView()->frame(), Rect(0, 0, 820, 900));
    EXPECT_EQ(preview->scrollView()->autoresizingMask(), 18u);
    EXPECT_TRUE(preview->headings().empty());

    const auto textView = preview->textView();
    ASSERT_NE(std::dynamic_pointer_cast<PreviewTextView>(textView), nullptr);
    EXPECT_FALSE(textView->isEditable());
    EXPECT_TRUE(textView->isSelectable());
    EXPECT_TRUE(textView->usesFindBar());
    EXPECT_TRUE(textView->isIncrementalSearchingEnabled());
    EXPECT_EQ(textView->accessibilityLabel(), "Markdown preview");
    EXPECT_NE(textView->delegate(), nullptr);
    EXPECT_EQ(textView->backgroundColor(), theme.background);
    EXPECT_EQ(preview->scrollView()->backgroundColor(), theme.background);
    EXPECT_EQ(preview->scrollView()->maxContentWidth(), 600);
    // The link look: the theme's colour and the pointing hand, no underline.
    const AttributeDictionary& link = textView->linkTextAttributes();
    EXPECT_EQ(link.size(), 2u);
    ASSERT_NE(link.find(AttributeName::foregroundColor), nullptr);
    EXPECT_EQ(*link.find(AttributeName::foregroundColor)->get<Color>(), theme.link);
    EXPECT_EQ(link.find(AttributeName::underlineStyle), nullptr);

    // The column follows the theme: at 1000 points, a 600 column leaves margins of 200.
    preview->setFrameSize(Size(1000, 600));
    preview->layoutSubtreeIfNeeded();
    // This pointer is used again after the theme changes, so setTheme must keep the same container
    // and only give it new insets: (1000 - 800) / 2 = 100.
    const auto* column = dynamic_cast<ColumnTextContainer*>(textView->textContainer());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->columnInset, 200);
    // A new theme applies at once.
    theme.contentWidth = 800;
    preview->setTheme(theme);
    preview->layoutSubtreeIfNeeded();
    EXPECT_EQ(column->columnInset, 100);
}

TEST_F(MarkdownPreviewViewTest, TablesSetTheContainerSlack) {
    struct Case {
        const char* name;
        std::vector<RenderedTable> tables;
        // The expected slack: the comfortable widths added up, plus the chrome times the number of
        // columns, plus 1, rounded up.
        double slack;
    };
    // With two tables the larger need counts: 200 + 20 + 1 = 221 against 400 + 10 + 1 = 411. In
    // the last case 300 + 10 + 1 = 311 leaves out the indent of 200.
    const Case cases[] = {
        {"no tables", {}, 0},
        {"one table", {table({100.5, 200}, 3, 23)}, 371}, // ceil(300.5 + 23 x 3 + 1)
        {"the wider of two", {table({100, 100}, 2, 10), table({400}, 1, 10)}, 411},
        {"indent ignored", {table({300}, 1, 10, 200)}, 311},
    };
    for (const Case& c : cases) {
        auto preview = makePreview();
        preview->scrollView()->containerSlack = 5; // so that even 0 is a change
        preview->display(withTables(c.tables));
        EXPECT_EQ(preview->scrollView()->containerSlack, c.slack) << c.name;
        const auto* column =
            dynamic_cast<ColumnTextContainer*>(preview->textView()->textContainer());
        // No layout pass is asked for between the display and this check, so display itself must
        // have tiled the scroll view.
        EXPECT_EQ(column->slack, c.slack) << c.name << ": tiled with the new slack";
        // The slack is added on both sides: for the single table, 1000 + 2 x 371 = 1742.
        EXPECT_EQ(column->size().width, 1000 + 2 * c.slack) << c.name;
        const auto content = std::dynamic_pointer_cast<PreviewTextView>(preview->textView());
        EXPECT_EQ(content->tables.size(), c.tables.size()) << c.name;
        EXPECT_TRUE(content->needsLayout()) << c.name;
    }
}

TEST_F(MarkdownPreviewViewTest, DisplayReplacesTextHeadingsAndTablesButKeepsTheScrollPosition) {
    auto preview = makePreview();
    const RenderedMarkdown first = render(longDocument());
    preview->display(first);
    EXPECT_EQ(preview->textView()->string(), first.attributedString->string());
    ASSERT_EQ(preview->headings().size(), 4u);
    EXPECT_EQ(preview->headings()[2].slug, u"details-1");

    preview->scrollView()->contentView()->scrollToPoint(Point(0, 300));
    // The same rendering again: nothing moves, and the scroll view is not tiled again (it would
    // take up the new least margin).
    preview->scrollView()->minHorizontalInset = 40;
    preview->display(first);
    EXPECT_EQ(scrollY(*preview), 300);
    const auto* column = dynamic_cast<ColumnTextContainer*>(preview->textView()->textContainer());
    // The inset from the earlier tiling. Another tiling would have made it 40.
    EXPECT_EQ(column->edgeInset, 28);

    // One more heading on top makes the text longer, so 300 is still a valid position and a
    // changed value could not come from the document getting too short.
    const RenderedMarkdown second = render(u"# Other\n\n" + longDocument());
    preview->display(second);
    EXPECT_EQ(scrollY(*preview), 300);
    EXPECT_EQ(preview->textView()->string(), second.attributedString->string());
    EXPECT_EQ(preview->headings().front().title, u"Other");
}

TEST_F(MarkdownPreviewViewTest, ScrollsAHeadingTwelvePointsBelowTheTop) {
    auto preview = makePreview();
    const RenderedMarkdown rendered = render(longDocument());
    preview->display(rendered);
    const auto textView = preview->textView();
    // Down twice and then back up, so that a jump is tried in both directions.
    for (std::size_t i : {1u, 2u, 0u}) {
        const Heading& heading = rendered.headings[i];
        preview->scrollTo(heading);
        // Asked for after the jump, in container coordinates; the container's origin is added
        // below to compare it with the scroll position.
        const Rect rect = textView->layoutManager()->boundingRect(
            textView->layoutManager()->glyphRange(heading.range));
        EXPECT_EQ(scrollY(*preview),
                  std::max(0.0, rect.y() + textView->textContainerOrigin().y - 12))
            << "heading " << i;
    }
}

// A document too long to lay out whole for a jump: scrolling to its last heading lays out the
// text around the heading, not all the text above it; once the text above is laid out (in the
// background), the heading is still twelve points below the top, where a whole layout puts it.
TEST_F(MarkdownPreviewViewTest, AFarHeadingIsShownAtOnceAndStaysAsTheTextAboveIsLaidOut) {
    std::u16string text;
    // 90 sections of 50 paragraphs make 4500 paragraphs of filler, the measure for the limit on
    // typeset paragraphs below.
    for (int section = 0; section < 90; ++section) {
        text += u"## Section " + platform::utf16FromUTF8(std::to_string(section)) + u"\n\n";
        for (int i = 0; i < 50; ++i)
            text += u"A paragraph of reading text to fill the page, long enough to wrap.\n\n";
        text += u"> A quoted remark\n> over two lines.\n\n```\ncode\nmore code\n```\n\n";
    }
    const RenderedMarkdown rendered = render(text);
    ASSERT_GT(rendered.attributedString->length(), 300000);
    const Heading& last = rendered.headings.back();
    auto preview = makePreview();
    preview->display(rendered);
    const auto textView = preview->textView();
    LayoutManager& manager = *textView->layoutManager();
    // A function rather than a stored value, because the heading's rectangle can move when the
    // text above it gets its real height.
    const auto headingTop = [&] {
        const Rect rect = manager.boundingRect(manager.glyphRange(last.range));
        return rect.y() + textView->textContainerOrigin().y - 12;
    };
    preview->scrollTo(last);
    // The estimate is zero or more while text has been laid out ahead of the text above it, and
    // negative once the layout is continuous again, which is what the run loop waits for below.
    ASSERT_GE(manager.estimatedTextBottom(), 0) << "laid out from the top";
    // Under a third of the filler paragraphs, so the jump cannot have typeset everything above the
    // last heading.
    EXPECT_LT(manager.paragraphsTypeset(), 1500u);
    EXPECT_EQ(scrollY(*preview), headingTop());

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return manager.estimatedTextBottom() < 0; }));
    // The end of the background layout does not size the view by itself; the next layout pass
    // replaces the estimated height with the real one.
    preview->layoutSubtreeIfNeeded();
    EXPECT_FALSE(textView->isHeightEstimated());
    EXPECT_EQ(scrollY(*preview), headingTop());
    // The view to compare with: laid out completely before its jump, so its position owes nothing
    // to an estimate.
    auto whole = makePreview();
    whole->display(rendered);
    whole->textView()->layoutManager()->ensureLayout();
    whole->scrollTo(last);
    EXPECT_EQ(scrollY(*preview), scrollY(*whole));
    EXPECT_EQ(textView->frame().height(), whole->textView()->frame().height());
}

TEST_F(MarkdownPreviewViewTest, ScrollToOnlyForHeadingsWithinTheText) {
    auto preview = makePreview();
    const RenderedMarkdown rendered = render(longDocument());
    preview->display(rendered);
    const std::int64_t length = preview->textView()->textStorage()->length();

    // Starts one past the end of the text, so the jump must be ignored and the new view stays at
    // 0.
    Heading past{1, u"Gone", Range{length + 1, 4}, u"gone"};
    preview->scrollTo(past);
    EXPECT_EQ(scrollY(*preview), 0);

    // A heading that starts exactly at the end of the text still scrolls, to the last line.
    Heading atEnd{1, u"End", Range{length, 0}, u"end"};
    preview->scrollTo(atEnd);
    EXPECT_GT(scrollY(*preview), 0);
}

TEST_F(MarkdownPreviewViewTest, FollowsInternalLinksAndLeavesOthersToTheDesktop) {
    auto preview = makePreview();
    const RenderedMarkdown rendered = render(longDocument());
    preview->display(rendered);
    const auto textView = preview->textView();
    // The delegate is called directly, without mouse events, so only its own answer and scrolling
    // are tested.
    const auto delegate = textView->delegate();
    ASSERT_NE(delegate, nullptr);

    struct Case {
        const char* name;
        AttributeValue link;
        bool handled;
        std::optional<std::size_t> scrolledTo; // index of the heading now at the top
    };
    // A link to a missing heading still counts as handled, though nothing scrolls: it is internal
    // and must not go on to the desktop. A plain string is not handled even when it looks like an
    // anchor.
    const Case cases[] = {
        {"to a heading", *MarkdownRenderer::anchorURL(u"end"), true, 3},
        // Two headings "Details": the base slug finds the first.
        {"to the first of two", *MarkdownRenderer::anchorURL(u"details"), true, 1},
        {"to no heading", *MarkdownRenderer::anchorURL(u"nowhere"), true, std::nullopt},
        {"web link", *URL::make("https://example.org/page"), false, std::nullopt},
        {"file link", URL::fileURL("/tmp/notes.md"), false, std::nullopt},
        {"not a URL", std::string("#details"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Back to the top before each case, so that a position left by the one before cannot pass
        // for a result.
        preview->scrollView()->contentView()->scrollToPoint(Point(0, 0));
        EXPECT_EQ(delegate->clickedOnLink(*textView, c.link, 0), c.handled) << c.name;
        if (c.scrolledTo) {
            // The expected position comes from scrollTo itself. The view then returns to the top
            // and the link is followed again, so the two ways must end at the same place.
            preview->scrollTo(rendered.headings[*c.scrolledTo]);
            const double expected = scrollY(*preview);
            preview->scrollView()->contentView()->scrollToPoint(Point(0, 0));
            delegate->clickedOnLink(*textView, c.link, 0);
            EXPECT_EQ(scrollY(*preview), expected) << c.name;
            // Guards against a comparison of 0 with 0, which would hold even if neither call
            // scrolled.
            EXPECT_GT(expected, 0) << c.name;
        } else {
            EXPECT_EQ(scrollY(*preview), 0) << c.name;
        }
    }
}

namespace {

// The host's questions about links: every question is answered with `answer`.
struct AnsweringLinkAlerts : LinkAlerts {
    bool answer = false;
    std::vector<std::string> asked, refused;
    void askToOpenLink(const std::string& url, std::function<void(bool)> reply) override {
        asked.push_back(url);
        // Replies before returning, so the outcome of a click is already recorded when the click
        // ends.
        reply(answer);
    }
    void showLinkRefused(const std::string& url, const std::string&) override {
        refused.push_back(url);
    }
};

} // namespace

TEST_F(MarkdownPreviewViewTest, ClickedLinksOpenOnlyWhatIsSafeToOpen) {
    testsupport::TemporaryDirectory folder;
    std::ofstream(folder.file("run.sh")) << "rm -rf ~\n";
    std::ofstream(folder.file("other.md")) << "# Other\n";
    // notes.md is never written. Only its address matters, as the base from which the relative
    // links other.md and run.sh are resolved.
    const URL base = URL::fileURL(folder.file("notes.md").string());
    const std::u16string markdown = u"# Top\n\n[web](https://example.org/) [doc](other.md) "
                                    u"[js](javascript:alert(1)) [sh](run.sh) [top](#top)\n";
    const RenderedMarkdown rendered = MarkdownRenderer(Theme::standard(), base).render(markdown);
    auto preview = makePreview();
    // The window turns the mouse events into clicks on the text view, so the whole path from the
    // event to the opener is covered.
    auto window = std::make_shared<Window>(Rect(0, 0, 1000, 600));
    window->setContentView(preview);
    window->makeKeyAndOrderFront();
    preview->display(rendered);
    const auto textView = preview->textView();
    // The clicks are aimed at character rectangles, which need the text laid out first.
    textView->layoutManager()->ensureLayout();

    std::vector<std::string> opened;
    // The opener is shared by all text views and refers to a local list, so it must be removed
    // before this test returns. It only records, so nothing is really opened.
    TextView::setLinkOpener([&opened](const std::string& url) { opened.push_back(url); });
    auto alerts = std::make_shared<AnsweringLinkAlerts>();
    TextView::setLinkAlerts(alerts);
    const auto clickOn = [&](std::u16string_view label) {
        // The search finds the first match and minds case, so "top" passes over the heading "Top"
        // and lands on the link.
        const std::u16string text(textView->string());
        const auto at = std::int64_t(text.find(label));
        // A failure here leaves only this function, so the handlers are still removed at the end
        // of the test.
        ASSERT_GE(at, 0);
        const Rect r = textView->rectsForRange(Range{at, 1}).front();
        const Point p = textView->convertPointToWindow(Point(r.midX(), r.midY()));
        window->sendEvent(Event::mouse(EventType::leftMouseDown, p));
        window->sendEvent(Event::mouse(EventType::leftMouseUp, p));
    };
    clickOn(u"web");
    clickOn(u"doc");
    clickOn(u"js"); // Cancel
    clickOn(u"sh");
    clickOn(u"top");
    alerts->answer = true;
    clickOn(u"js"); // Open
    TextView::setLinkOpener(nullptr);
    TextView::setLinkAlerts(nullptr);

    const std::string other = URL::fileURL(folder.file("other.md").string()).string();
    const std::string script = URL::fileURL(folder.file("run.sh").string()).string();
    // "javascript:alert(1)" comes last because its first click was answered with no. The script
    // and the link to "#top" never reach the opener.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/", other, "javascript:alert(1)"}));
    // Asked on both clicks: the first answer is not remembered. The web and document links open
    // without a question.
    EXPECT_EQ(alerts->asked,
              (std::vector<std::string>{"javascript:alert(1)", "javascript:alert(1)"}));
    EXPECT_EQ(alerts->refused, std::vector<std::string>{script});
}

TEST_F(MarkdownPreviewViewTest, PrintViewIsLightStandAloneAndAsTallAsItsText) {
    std::shared_ptr<TextView> view;
    {
        const RenderedMarkdown rendered = render(longDocument());
        // The rendering is gone after this block, so the view returned must itself keep the text
        // and layout objects checked below.
        view = MarkdownPreviewView::makePrintView(rendered, 500);
    } // the caller keeps only the view
    ASSERT_NE(view->textStorage(), nullptr);
    EXPECT_GT(view->textStorage()->length(), 1000);
    EXPECT_EQ(view->appearance(), Appearance::light());
    EXPECT_FALSE(view->isEditable());
    EXPECT_FALSE(view->drawsBackground());
    EXPECT_FALSE(view->isVerticallyResizable());
    EXPECT_EQ(view->frame().width(), 500);
    EXPECT_EQ(view->enclosingScrollView(), nullptr);
    LayoutManager* layoutManager = view->layoutManager();
    // Nothing here asks for layout, so makePrintView must have laid out the text to its end; the
    // height below depends on that.
    EXPECT_EQ(layoutManager->firstUnlaidCharacterIndex(), view->textStorage()->length());
    EXPECT_EQ(view->frame().height(), std::ceil(layoutManager->usedRect().height()));
    EXPECT_EQ(dynamic_cast<ColumnTextContainer*>(view->textContainer()), nullptr);
    // Light even where everything around it is dark.
    auto dark = std::make_shared<View>(Rect(0, 0, 600, 600));
    dark->setAppearance(Appearance::dark());
    dark->addSubview(view);
    EXPECT_EQ(view->effectiveAppearance(), Appearance::light());

    const auto empty = MarkdownPreviewView::makePrintView(render(u""), 300);
    // Fixes the origin and the width of 300, and lets the height be whatever the empty text gives
    // as long as it is at least 1.
    EXPECT_EQ(empty->frame(), Rect(0, 0, 300, std::max(1.0, empty->frame().height())));
    EXPECT_GE(empty->frame().height(), 1);
}

} // namespace
} // namespace quillmere
