// A text view with lazy layout: a long text is laid out only as far as it shows, its height is
// estimated until layout reaches the end, and everything that needs the geometry of text further
// down (moving the caret, scrolling to a range, a click, printing) lays out as far as that text
// and then acts exactly as on a text laid out whole.

#include "TextViewTestSupport.hpp"
#include "platform/app/PrintOperation.hpp"
#include "platform/views/ClipView.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace viewtest {
namespace {

// Lines of different lengths, some wrapping at the view's width, so that an estimate from the
// first screen is close but not exact.
std::u16string longText(int lines) {
    std::u16string text;
    for (int i = 0; i < lines; ++i) {
        text += u"Line " + platform::utf16FromUTF8(std::to_string(i)) + u" of the text";
        if (i % 7 == 3)
            text += u", which goes on long enough to wrap onto a second line of the view";
        text += u"\n";
    }
    return text;
}

class TextViewLazyLayoutTest : public TextViewTest {
protected:
    void SetUp() override {
        TextViewTest::SetUp();
        // A second view, laid out whole, in a window of its own: what the lazy one must match.
        exactWindow = std::make_shared<Window>(Rect(0, 0, 400, 300));
        exactScroll = std::make_shared<ScrollView>(Rect(0, 0, 400, 300));
        exactScroll->setHasVerticalScroller(true);
        exactWindow->setContentView(exactScroll);
        const Size content = exactScroll->contentSize();
        exact = std::make_shared<TextView>(Rect(0, 0, content.width, content.height));
        exact->setAutoresizingMask(Autoresizing::widthSizable);
        exactScroll->setDocumentView(exact);
        exactWindow->makeKeyAndOrderFront();
        exactWindow->makeFirstResponder(exact);
    }

    // Both views on the same text; the idle loop lays nothing out behind the tests' back.
    void open(const std::u16string& text) {
        view->layoutManager()->setBackgroundLayoutEnabled(false);
        view->setLazyLayoutEnabled(true);
        scrollView->contentView()->scrollToPoint(Point(0, 0));
        exactScroll->contentView()->scrollToPoint(Point(0, 0));
        // Through an empty text: the storage keeps the layout of a text set again unchanged.
        view->setString(u"");
        view->setString(text);
        exact->setString(text);
        window->layoutIfNeeded();
        exactWindow->layoutIfNeeded();
    }
    LayoutManager& manager() const { return *view->layoutManager(); }
    std::int64_t laid() const { return manager().firstUnlaidCharacterIndex(); }
    double clipTop(const TextView& v) const { return v.enclosingClipView()->bounds().minY(); }
    // The exact height of the whole text in the view.
    double exactHeight(TextView& v) {
        LayoutManager* m = v.layoutManager();
        m->ensureLayout();
        const std::int64_t length = v.textLength();
        const double bottom =
            std::max(m->lineFragmentRect(length - 1).maxY(), m->extraLineFragmentRect().maxY());
        return std::ceil(bottom) + 2 * v.textContainerInset().height;
    }

    std::shared_ptr<Window> exactWindow;
    std::shared_ptr<ScrollView> exactScroll;
    std::shared_ptr<TextView> exact;
};

TEST_F(TextViewLazyLayoutTest, ALongTextIsLaidOutAsFarAsItShowsAndItsHeightEstimated) {
    const std::u16string text = longText(3000);
    open(text);
    const auto length = static_cast<std::int64_t>(text.size());
    EXPECT_LT(laid(), length / 50);
    EXPECT_TRUE(view->isHeightEstimated());
    // Drawing the window and the caret lays out nothing more.
    const std::int64_t laidAtOpen = laid();
    Canvas canvas(400, 300);
    window->display(canvas.cr.get(), window->contentView()->frame());
    view->caretRect(view->selectedRange().location);
    EXPECT_EQ(laid(), laidAtOpen);
    // Nor does the whole text selected and drawn.
    view->doCommand("selectAll:");
    window->display(canvas.cr.get(), window->contentView()->frame());
    EXPECT_EQ(laid(), laidAtOpen);
    view->setSelectedRange(Range{0, 0});

    const double estimate = view->frame().height();
    const double real = exactHeight(*exact);
    EXPECT_EQ(exact->frame().height(), real);
    EXPECT_NEAR(estimate, real, real * 0.1);
    EXPECT_NE(estimate, real);

    // Background layout going on: the estimate is made again once the laid-out part doubled,
    // from more of the text, at the next layout pass.
    manager().ensureLayoutForCharacterRange(Range{0, laidAtOpen + laidAtOpen / 2});
    view->textLayoutDidProgress(false);
    EXPECT_FALSE(view->needsLayout());
    manager().ensureLayoutForCharacterRange(Range{0, length / 2});
    view->textLayoutDidProgress(false);
    EXPECT_TRUE(view->needsLayout());
    window->layoutIfNeeded();
    EXPECT_TRUE(view->isHeightEstimated());
    EXPECT_NE(view->frame().height(), estimate);
    EXPECT_LT(std::abs(view->frame().height() - real), std::abs(estimate - real) / 2);

    // Layout reaching the end (the idle loop's work) gives the real height at the next layout
    // pass.
    manager().ensureLayout();
    EXPECT_TRUE(view->needsLayout());
    window->layoutIfNeeded();
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), real);

    // The same on the idle loop, from the start.
    view->setString(text);
    ASSERT_TRUE(view->isHeightEstimated());
    manager().setBackgroundLayoutEnabled(true);
    RunLoop::main().runUntil([&] { return laid() == length; }, 30);
    window->layoutIfNeeded();
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), real);
}

TEST_F(TextViewLazyLayoutTest, ShortTextsAndViewsWithoutLazyLayoutAreSizedExactly) {
    open(u"One line\nand another\n");
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), scrollView->contentSize().height);

    // Without lazy layout the whole text is laid out at once.
    view->setLazyLayoutEnabled(false);
    view->setString(longText(600));
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(laid(), view->textLength());
    EXPECT_EQ(view->frame().height(), exactHeight(*view));
}

// Each action runs on both views; the lazy one must end with the same selection, scrolled to
// the same place, having laid out no more than the text the action reached (plus a screen).
TEST_F(TextViewLazyLayoutTest, ActionsThatReachFarTextLayOutEnoughAndActAsOnWholeLayout) {
    const std::u16string text = longText(3000);
    const auto length = static_cast<std::int64_t>(text.size());
    using Action = std::function<void(TextView&)>;
    const auto command = [](std::string name, int times = 1) -> Action {
        return [name, times](TextView& v) {
            for (int i = 0; i < times; ++i)
                v.doCommand(name);
        };
    };
    const std::int64_t far = static_cast<std::int64_t>(text.find(u"Line 2100 "));
    struct Case {
        const char* name;
        Action action;
        bool laysOutAll;    // the action reaches the end of the text
        std::int64_t shown; // the offset that must be in view afterwards; -1: the caret's
    };
    const Case cases[] = {
        {"end of document", command("moveToEndOfDocument:"), true, -1},
        {"pages down", command("pageDown:", 12), false, -1},
        {"lines down past the first screen", command("moveDown:", 40), false, -1},
        {"range scrolled to",
         [&](TextView& v) {
             v.scrollRangeToVisible(Range{far, 9});
         },
         false, far},
        {"far text selected to the end and shown",
         [&](TextView& v) {
             v.setSelectedRange(Range{far, length - far});
             v.scrollRangeToVisible(v.selectedRange());
         },
         false, -1},
        {"caret put far away and shown",
         [&](TextView& v) {
             v.setSelectedRange(Range{far + 3, 0});
             v.scrollRangeToVisible(v.selectedRange());
         },
         false, -1},
        {"click after scrolling down",
         [&](TextView& v) {
             v.enclosingClipView()->scrollToPoint(Point(0, 4000));
             const Point p = v.convertPointToWindow(Point(60, 4100.5));
             v.window()->sendEvent(Event::mouse(EventType::leftMouseDown, p, 1));
             v.window()->sendEvent(Event::mouse(EventType::leftMouseUp, p, 1));
         },
         false, -1},
        {"line up and down at the end",
         [&](TextView& v) {
             v.doCommand("moveToEndOfDocument:");
             v.doCommand("moveUp:");
             v.doCommand("moveUp:");
             v.doCommand("moveDown:");
         },
         true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(text);
        c.action(*view);
        c.action(*exact);
        endEvent();
        EXPECT_EQ(view->selectedRange(), exact->selectedRange());
        EXPECT_EQ(clipTop(*view), clipTop(*exact));
        const std::int64_t shown = c.shown >= 0 ? c.shown : view->selectedRange().location;
        const Rect rect = view->caretRect(shown);
        EXPECT_EQ(rect, exact->caretRect(shown));
        EXPECT_TRUE(view->visibleRect().contains(rect.origin));
        // The frame takes in everything laid out so far.
        EXPECT_GE(view->frame().height(), rect.maxY());
        if (c.laysOutAll) {
            EXPECT_FALSE(view->isHeightEstimated());
            EXPECT_EQ(view->frame().height(), exact->frame().height());
        } else {
            // As far as the text reached and the screen that shows it, hardly more.
            EXPECT_LT(laid(), shown + 2000);
            EXPECT_TRUE(view->isHeightEstimated());
        }
    }
}

// What a window shows of its text, left of where the scrollers go (their knobs stand for a
// height that may be estimated), as rows of pixels.
std::vector<std::uint32_t> textPixels(Window& window) {
    window.makeKeyAndOrderFront(); // the caret and the selection as in a key window
    Canvas canvas(400, 300);
    window.display(canvas.cr.get(), window.contentView()->frame());
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 370; ++x)
            pixels.push_back(canvas.pixel(x, y));
    return pixels;
}

// A text too long to lay out whole for a jump: the end is shown at once, laid out from a little
// above it, the rest of the text held at an estimated height. The caret and a click are those
// of the whole layout; laying the rest out in the background keeps the screen where it is, and
// leaves the layout, the height and the very pixels of the whole.
TEST_F(TextViewLazyLayoutTest, TheEndShownAtOnceIsTheEndOfTheWholeLayout) {
    const std::u16string text = longText(12000);
    open(text);
    const auto length = static_cast<std::int64_t>(text.size());
    view->doCommand("moveToEndOfDocument:");
    exact->doCommand("moveToEndOfDocument:");
    endEvent();
    window->layoutIfNeeded();
    exactWindow->layoutIfNeeded();
    ASSERT_GE(manager().estimatedTextBottom(), 0) << "laid out from the top";
    EXPECT_LT(manager().paragraphsTypeset(), 3000u);
    EXPECT_TRUE(view->isHeightEstimated());
    EXPECT_EQ(view->selectedRange(), Range(length, 0));
    const auto onScreen = [&](TextView& v, std::int64_t index) {
        return v.caretRect(index).offsetBy(0, -clipTop(v));
    };
    // The same place on the screen, but for the fraction of a point by which the estimated
    // height's rounding differs from the real one's.
    EXPECT_NEAR(onScreen(*view, length).minY(), onScreen(*exact, length).minY(), 1);
    EXPECT_TRUE(view->visibleRect().contains(view->caretRect(length).origin));

    // A click and a drag on the screen select what they select in the whole layout.
    for (auto [from, to] : {std::pair{Point(60, 40.5), Point(60, 40.5)},
                            std::pair{Point(30, 100.5), Point(200, 220.5)}}) {
        for (TextView* v : {view.get(), exact.get()}) {
            v->window()->sendEvent(Event::mouse(EventType::leftMouseDown, from, 1));
            v->window()->sendEvent(Event::mouse(EventType::leftMouseDragged, to, 1));
            v->window()->sendEvent(Event::mouse(EventType::leftMouseUp, to, 1));
        }
        endEvent();
        EXPECT_EQ(view->selectedRange(), exact->selectedRange());
    }
    EXPECT_GE(manager().estimatedTextBottom(), 0);

    // The text above laid out in the background: the screen does not move.
    manager().setBackgroundLayoutEnabled(true);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return manager().estimatedTextBottom() < 0; }));
    window->layoutIfNeeded();
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), exact->frame().height());
    EXPECT_EQ(clipTop(*view), clipTop(*exact));
    EXPECT_EQ(textPixels(*window), textPixels(*exactWindow));
    EXPECT_EQ(manager().dump(), exact->layoutManager()->dump());
}

TEST_F(TextViewLazyLayoutTest, TypingAtTheTopKeepsTheCaretsLineAndTheEstimate) {
    open(longText(3000));
    view->setSelectedRange(Range{5, 0});
    const double caretOnScreen = view->caretRect(5).minY() - clipTop(*view);
    const std::int64_t laidAtOpen = laid();
    const double estimate = view->frame().height();
    type(u"typed ");
    EXPECT_EQ(view->selectedRange(), Range(11, 0));
    EXPECT_TRUE(view->isHeightEstimated());
    EXPECT_EQ(view->caretRect(11).minY() - clipTop(*view), caretOnScreen);
    // The same part laid out, a few characters longer: the estimate hardly moves.
    EXPECT_EQ(laid(), laidAtOpen + 6);
    EXPECT_NEAR(view->frame().height(), estimate, 2);

    // Scrolled down a little, a new line moves the text below it by one line and nothing
    // above it.
    view->enclosingClipView()->scrollToPoint(Point(0, 100));
    const std::int64_t line8 = static_cast<std::int64_t>(view->string().find(u"Line 8 "));
    const std::int64_t line12 = static_cast<std::int64_t>(view->string().find(u"Line 12 "));
    const Rect above = view->caretRect(line8 - 1);
    const Rect below = view->caretRect(line12);
    view->setSelectedRange(Range{line8, 0});
    type(u"\n");
    EXPECT_EQ(clipTop(*view), 100);
    EXPECT_EQ(view->caretRect(line8 - 1), above);
    EXPECT_NEAR(view->caretRect(line12 + 1).minY() - below.minY(), below.height(), 1);
    EXPECT_TRUE(view->isHeightEstimated());
}

TEST_F(TextViewLazyLayoutTest, PrintingLaysTheWholeTextOut) {
    open(longText(1000));
    ASSERT_TRUE(view->isHeightEstimated());
    PrintInfo info;
    const auto operation = PrintOperation::printOperationWithView(view, info);
    const auto pages = operation->pages();
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), exactHeight(*exact));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back().viewRect.maxY(), view->frame().height());
}

// After a jump the text above the end is held at an estimated height: pages need all of it.
TEST_F(TextViewLazyLayoutTest, PrintingAfterAJumpLaysTheWholeTextOut) {
    open(longText(12000));
    view->doCommand("moveToEndOfDocument:");
    endEvent();
    window->layoutIfNeeded();
    ASSERT_GE(manager().estimatedTextBottom(), 0);
    PrintInfo info;
    const auto operation = PrintOperation::printOperationWithView(view, info);
    const auto pages = operation->pages();
    EXPECT_LT(manager().estimatedTextBottom(), 0);
    EXPECT_FALSE(view->isHeightEstimated());
    EXPECT_EQ(view->frame().height(), exactHeight(*exact));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back().viewRect.maxY(), view->frame().height());
}

TEST_F(TextViewLazyLayoutTest, ANewWidthSizesTheViewAgain) {
    open(longText(3000));
    const double wide = view->frame().height();
    view->setFrameSize(Size(200, view->frame().height()));
    window->layoutIfNeeded();
    // More lines wrap: a taller estimate, from the text laid out again at the new width.
    EXPECT_TRUE(view->isHeightEstimated());
    EXPECT_LT(laid(), view->textLength() / 20);
    exact->setFrameSize(Size(200, exact->frame().height()));
    const double real = exactHeight(*exact);
    EXPECT_GT(real, wide * 1.05);
    EXPECT_NEAR(view->frame().height(), real, real * 0.1);
}

} // namespace
} // namespace viewtest
