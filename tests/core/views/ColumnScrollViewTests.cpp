// The column scroll view: the column's inset for a visible width, the geometry it writes into
// a reading view's column container or an editor's inset, tiling that changes nothing when
// nothing changed, pinning a document shown from its top, and the text-view factory.

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/preview/PreviewTestSupport.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/TextView.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

std::u16string manyLines(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += u"A line of text that fills some of the column, number " +
                std::u16string(1, char16_t(u'0' + i % 10)) + u".\n";
    return text;
}

// Overlay scrollers take no room, so the content width is the frame's width.
class ColumnScrollViewTest : public previewtest::PreviewTest {
protected:
    // Holds the storage, scroll view and text view together so that they live as long as the test
    // needs them. The raw pointers its methods return belong to the text view's stack and must not
    // outlive it.
    struct Stack {
        std::shared_ptr<TextStorage> storage;
        std::shared_ptr<ColumnScrollView> scrollView;
        std::shared_ptr<TextView> textView;
        // Null when the text view's container is of another type, so callers that depend on the
        // column assert on it first.
        ColumnTextContainer* column() const {
            return dynamic_cast<ColumnTextContainer*>(textView->textContainer());
        }
        LayoutManager* layoutManager() const { return textView->layoutManager(); }
    };

    // Builds the stack in an 820 by 900 frame, then sizes it to the wanted width at a height of
    // 500 and tiles it. The explicit tile matters for the editor, which the factory leaves
    // untiled. The default 200 lines are tall enough to scroll by the distances the tests use.
    Stack make(TextColumn column, double width, std::u16string text = manyLines(200)) {
        Stack stack;
        stack.storage = std::make_shared<TextStorage>(std::move(text));
        auto made =
            makeScrollingTextView(stack.storage, column, viewType<TextView>, Rect(0, 0, 820, 900));
        stack.scrollView = made.scrollView;
        stack.textView = made.textView;
        stack.scrollView->setFrameSize(Size(width, 500));
        stack.scrollView->tile();
        return stack;
    }
};

TEST_F(ColumnScrollViewTest, ColumnInsetForVisibleWidths) {
    struct Case {
        double width;
        double inset;
    };
    // The inset is half of what the width leaves beside the 720 column, rounded down, and at least
    // 28. So 777 leaves 57, half is 28.5 and gives 28; 779 gives 29.5 and so 29; 700 and 0 leave
    // less than nothing and fall back to 28.
    const Case cases[] = {{1000, 140}, {777, 28}, {779, 29}, {700, 28}, {1001, 140}, {0, 28}};
    // The view's own frame plays no part: the inset is worked out from the width passed in.
    ColumnScrollView view(Rect(0, 0, 820, 900));
    for (const Case& c : cases)
        EXPECT_EQ(view.columnInset(c.width), c.inset) << "width " << c.width;
}

TEST_F(ColumnScrollViewTest, ReadingContainerGetsTheColumnGeometry) {
    struct Case {
        double width;
        double slack;
        double inset;
    };
    // With width 779 and slack 12 the container is 779 + 24 = 803 wide, while the column inset
    // stays at 29, since the slack does not enter into it.
    const Case cases[] = {{1000, 0, 140}, {1000, 35.5, 140}, {779, 12, 29}, {400, 0, 28}};
    for (const Case& c : cases) {
        Stack stack = make(TextColumn::reading, 820);
        // The slack is set before the resize because assigning it does not tile; the new frame
        // size below is what brings it into the container.
        stack.scrollView->containerSlack = c.slack;
        stack.scrollView->setFrameSize(Size(c.width, 500));
        const ColumnTextContainer* column = stack.column();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->visibleWidth, c.width);
        EXPECT_EQ(column->columnInset, c.inset);
        // The edge inset is the least margin and stays at 28 even where the column inset grows to
        // 140.
        EXPECT_EQ(column->edgeInset, 28);
        EXPECT_EQ(column->slack, c.slack);
        EXPECT_EQ(column->size().width, c.width + 2 * c.slack);
        // The horizontal inset is zero because the column container holds the margins itself;
        // adding them here too would indent the text twice.
        EXPECT_EQ(stack.textView->textContainerInset(), Size(0, 26));
    }
}

TEST_F(ColumnScrollViewTest, EditorInsetLeavesOutTheLinePadding) {
    struct Case {
        double width;
        double padding;
        Size inset;
    };
    // The inset is the column inset less the padding, and not below zero: 140 - 5 = 135, 28 - 5 =
    // 23, and 140 - 200 becomes 0.
    const Case cases[] = {
        {1000, 5, Size(135, 26)}, // the column starts at 140; the padding indents the text
        {60, 5, Size(23, 26)},    // narrow: the margins stay at 28
        {1000, 200, Size(0, 26)}, // a padding wider than the inset never gives a negative inset
    };
    for (const Case& c : cases) {
        Stack stack = make(TextColumn::plain, 820);
        // The padding has to be in place before the resize, whose tiling reads it to work out the
        // inset.
        stack.textView->textContainer()->setLineFragmentPadding(c.padding);
        stack.scrollView->setFrameSize(Size(c.width, 500));
        EXPECT_EQ(stack.textView->textContainerInset(), c.inset) << "width " << c.width;
        // At width 1000 and padding 5 the container is 1000 - 270 = 730 wide, which is the 720
        // column plus the padding on both sides.
        EXPECT_EQ(stack.textView->textContainer()->size().width,
                  std::max(0.0, c.width - 2 * c.inset.width));
    }
}

TEST_F(ColumnScrollViewTest, TheFactoryDoesNotTileTheEditor) {
    auto storage = std::make_shared<TextStorage>(u"text");
    auto made =
        makeScrollingTextView(storage, TextColumn::plain, viewType<TextView>, Rect(0, 0, 820, 900));
    EXPECT_EQ(made.textView->textContainerInset(), Size(0, 0));
    // Until the first tile the editor's container simply follows the text view's width; a reading
    // stack, by contrast, is tiled by the factory and has this turned off.
    EXPECT_TRUE(made.textView->textContainer()->widthTracksTextView());
    made.scrollView->tile();
    EXPECT_EQ(made.textView->textContainerInset(),
              Size(45, 26)); // 820: margins of 50, less the padding
}

TEST_F(ColumnScrollViewTest, ASecondTileChangesNothing) {
    Stack stack = make(TextColumn::reading, 1000);
    LayoutManager* layoutManager = stack.layoutManager();
    layoutManager->ensureLayout();
    const auto length = stack.storage->length();
    ASSERT_EQ(layoutManager->firstUnlaidCharacterIndex(), length);
    // The count of typeset paragraphs is needed beside the first unlaid index: text thrown away
    // and laid out again at once would leave the index at the end but raise the count.
    const auto typeset = layoutManager->paragraphsTypeset();
    const Size size = stack.column()->size();

    stack.scrollView->tile();
    EXPECT_EQ(layoutManager->firstUnlaidCharacterIndex(), length);
    EXPECT_EQ(layoutManager->paragraphsTypeset(), typeset);
    EXPECT_EQ(stack.column()->size(), size);
}

TEST_F(ColumnScrollViewTest, OnlyTheChangedGeometryIsLaidOutAgain) {
    Stack stack = make(TextColumn::reading, 1000);
    // The first unlaid index tells whether layout was dropped: it equals the length after a full
    // layout and falls below it once something is invalidated. The text is therefore laid out in
    // full before each change, so that a drop can come from that change alone.
    LayoutManager* layoutManager = stack.layoutManager();
    const auto length = stack.storage->length();

    // A new slack: the container's width differs from the new target, so it is resized.
    layoutManager->ensureLayout();
    stack.scrollView->containerSlack = 40;
    EXPECT_EQ(stack.column()->size().width, 1000); // assigning lays nothing out
    stack.scrollView->tile();
    // The slack is added on both sides: 1000 + 2 * 40 = 1080.
    EXPECT_EQ(stack.column()->size().width, 1080);
    EXPECT_EQ(stack.column()->slack, 40);
    EXPECT_LT(layoutManager->firstUnlaidCharacterIndex(), length);

    // A new least margin on a wide window: the column stays, the edge inset changes and the
    // container, already of the right width, hears of a geometry change instead.
    layoutManager->ensureLayout();
    // The least margin of 30 is well under the 140 that centring gives, so it alters the edge
    // inset and not where the column stands.
    stack.scrollView->minHorizontalInset = 30;
    stack.scrollView->tile();
    EXPECT_EQ(stack.column()->columnInset, 140);
    EXPECT_EQ(stack.column()->edgeInset, 30);
    EXPECT_EQ(stack.column()->size().width, 1080);
    EXPECT_LT(layoutManager->firstUnlaidCharacterIndex(), length);
}

TEST_F(ColumnScrollViewTest, SettingMaxContentWidthAlwaysAsksForLayout) {
    Stack stack = make(TextColumn::reading, 1000);
    // Clears the layout request left from building the stack, so that the one seen below comes
    // from the setter.
    stack.scrollView->layoutSubtreeIfNeeded();
    ASSERT_FALSE(stack.scrollView->needsLayout());
    stack.scrollView->setMaxContentWidth(720); // the value it has
    EXPECT_TRUE(stack.scrollView->needsLayout());
    LayoutManager* layoutManager = stack.layoutManager();
    // Lays out all the text before the pass, so the check after it shows that a pass with
    // unchanged geometry invalidates nothing.
    layoutManager->ensureLayout();
    stack.scrollView->layoutSubtreeIfNeeded();
    EXPECT_EQ(layoutManager->firstUnlaidCharacterIndex(), stack.storage->length());

    stack.scrollView->setMaxContentWidth(600);
    stack.scrollView->layoutSubtreeIfNeeded();
    // The narrower column is centred again during the layout pass, without a direct tile: (1000 -
    // 600) / 2 = 200.
    EXPECT_EQ(stack.column()->columnInset, 200);
}

TEST_F(ColumnScrollViewTest, ADocumentViewThatIsNoTextViewGetsOnlyThePlatformTiling) {
    // Runs once with a plain view and once with no document at all, since tiling must cope with
    // both.
    for (bool withDocument : {true, false}) {
        auto scrollView = std::make_shared<ColumnScrollView>(Rect(0, 0, 400, 300));
        scrollView->setHasVerticalScroller(true);
        if (withDocument)
            scrollView->setDocumentView(std::make_shared<View>(Rect(0, 0, 400, 2000)));
        scrollView->setFrameSize(Size(1000, 500));
        // The clip view fills the new frame, while the plain document below keeps its width of 400
        // because no column geometry is applied to it.
        EXPECT_EQ(scrollView->contentView()->frame(), Rect(0, 0, 1000, 500));
        if (withDocument) {
            EXPECT_EQ(scrollView->documentView()->frame().width(), 400);
        }
    }
}

TEST_F(ColumnScrollViewTest, ADocumentShownFromItsTopStaysAtTheTop) {
    // A new frame size, a new column width and a tile, or a frame only taller (the column
    // stays, so only the resize itself pins).
    enum class Change { resize, retile, taller };
    struct Case {
        double scrolledTo;
        Change change;
        double expected;
    };
    using enum Change;
    // The limit is the vertical inset of 26, with 26 itself included: up to there just the top
    // margin has scrolled away and the view returns to 0, while from 27 on the position is kept.
    // The overscrolled -8 also ends at 0.
    const Case cases[] = {
        {20, resize, 0}, {20, retile, 0},  {26, resize, 0},  {26, retile, 0},  {26, taller, 0},
        {-8, resize, 0}, {27, resize, 27}, {27, retile, 27}, {27, taller, 27}, {300, retile, 300},
    };
    for (const Case& c : cases) {
        Stack stack = make(TextColumn::reading, 1000);
        const auto clip = stack.scrollView->contentView();
        if (c.scrolledTo < 0) { // pulled below the top by the elastic bounce
            // Overscroll is allowed just for this scroll, to let the clip view take a negative
            // position, and turned off again before the change under test.
            clip->setAllowsOverscroll(true);
            clip->scrollToPoint(Point(0, c.scrolledTo));
            clip->setAllowsOverscroll(false);
        } else {
            clip->scrollToPoint(Point(0, c.scrolledTo));
        }
        // Makes sure the starting position was really taken; a clip view that had limited it would
        // make the case test something else.
        ASSERT_EQ(clip->bounds().minY(), c.scrolledTo);
        const char* how = "resized";
        switch (c.change) {
        case resize:
            // At 700 the inset is 28, which leaves a column of 644 instead of 720, so the width
            // change lays the text out anew.
            stack.scrollView->setFrameSize(Size(700, 480));
            break;
        case retile:
            // Setting the width asks for layout but does not tile at once, so the tile below
            // applies it: the inset goes from 140 to 250.
            stack.scrollView->setMaxContentWidth(500);
            stack.scrollView->tile();
            how = "retiled";
            break;
        case taller:
            stack.scrollView->setFrameSize(Size(1000, 520));
            how = "made taller";
            break;
        }
        EXPECT_EQ(clip->bounds().minY(), c.expected) << "from " << c.scrolledTo << " " << how;
        // The pin lasts for the change alone; if it stayed on, later scrolling would be held at
        // the top.
        EXPECT_FALSE(stack.scrollView->pinsTop());
    }
}

// A text view that, like the text system keeping its selection in view, scrolls while the
// scroll view resizes it.
class ScrollingWhileResizedView : public TextView {
public:
    using TextView::TextView;
    // Off while the factory builds and tiles the stack, so that the resizes made there do not
    // scroll.
    bool armed = false;
    // Starts at -1, a position the test does not expect, so a value still there means the armed
    // resize never happened.
    double seenY = -1;
    // Resizes first and then scrolls to 60, recording where the clip view really ended up. That
    // reading is taken in the middle of the scroll view's own change, where a look afterwards
    // would show just the final position.
    void setFrameSize(Size size) override {
        TextView::setFrameSize(size);
        if (auto clip = enclosingClipView(); clip && armed) {
            clip->scrollTo(Point(0, 60));
            seenY = clip->bounds().minY();
        }
    }
};

TEST_F(ColumnScrollViewTest, ScrollsDuringAPinnedChangeGoToTheTop) {
    auto storage = std::make_shared<TextStorage>(manyLines(200));
    auto made = makeScrollingTextView(storage, TextColumn::reading,
                                      viewType<ScrollingWhileResizedView>, Rect(0, 0, 820, 900));
    made.scrollView->contentView()->scrollToPoint(Point(0, 0));
    made.textView->armed = true;
    made.scrollView->setFrameSize(Size(900, 500));
    // The scroll to 60 was turned into one to 0 while the pin was on, not merely undone at the
    // end.
    EXPECT_EQ(made.textView->seenY, 0);
    EXPECT_EQ(made.scrollView->contentView()->bounds().minY(), 0);

    // Further down than the top margin nothing is pinned.
    made.scrollView->contentView()->scrollToPoint(Point(0, 100));
    made.scrollView->setFrameSize(Size(950, 500));
    // From 100 there is no pin, so the same scroll during the resize reaches 60.
    EXPECT_EQ(made.textView->seenY, 60);
}

TEST_F(ColumnScrollViewTest, TheFactoryBuildsTheStack) {
    auto storage = std::make_shared<TextStorage>(u"Some text\n");
    // Held by the test itself, so it can still be asked for its storage after the factory has
    // detached it.
    auto oldManager = std::make_shared<LayoutManager>();
    storage->addLayoutManager(oldManager);
    auto first = makeScrollingTextView(storage, TextColumn::reading, viewType<TextView>,
                                       Rect(0, 0, 820, 900));
    EXPECT_EQ(oldManager->textStorage(), nullptr);
    // Asserted rather than expected, because the next line indexes the first manager.
    ASSERT_EQ(storage->layoutManagers().size(), 1u);
    EXPECT_NE(dynamic_cast<QuillmereLayoutManager*>(storage->layoutManagers()[0].get()), nullptr);

    const auto& textView = first.textView;
    EXPECT_EQ(first.scrollView->documentView(), textView);
    EXPECT_TRUE(first.scrollView->hasVerticalScroller());
    EXPECT_FALSE(first.scrollView->hasHorizontalScroller());
    EXPECT_EQ(first.scrollView->borderType(), BorderType::noBorder);
    EXPECT_EQ(first.scrollView->horizontalScrollElasticity(), ScrollElasticity::none);
    EXPECT_TRUE(textView->isVerticallyResizable());
    EXPECT_EQ(textView->autoresizingMask(), Autoresizing::widthSizable);
    EXPECT_EQ(textView->frame().origin, Point(0, 0));
    EXPECT_EQ(textView->minSize(), Size(0, 0));
    // The scroll view sets the container's width, so the container must not follow the text view
    // and overwrite it.
    EXPECT_FALSE(textView->textContainer()->widthTracksTextView());
    EXPECT_EQ(textView->textStorage(), storage.get());
    // Tiled once: the container has its column before any text is shown.
    const auto* column = dynamic_cast<ColumnTextContainer*>(textView->textContainer());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->visibleWidth, 820);
    EXPECT_EQ(column->columnInset, 50);
    EXPECT_EQ(textView->textContainerInset(), Size(0, 26));

    // A second stack on the same storage takes it over.
    auto second =
        makeScrollingTextView(storage, TextColumn::plain, viewType<TextView>, Rect(0, 0, 820, 900));
    // The first text view stays alive but loses its text, since the storage is left with one
    // layout manager, that of the newest stack.
    EXPECT_EQ(first.textView->textStorage(), nullptr);
    ASSERT_EQ(storage->layoutManagers().size(), 1u);
    EXPECT_EQ(second.textView->textStorage(), storage.get());
}

TEST_F(ColumnScrollViewTest, ANewScrollViewStartsWithTheDefaults) {
    ColumnScrollView view(Rect(0, 0, 100, 100));
    // The other tests count on these defaults: the insets of 140 and 28, the vertical 26 and the
    // container widths without slack all follow from them.
    EXPECT_EQ(view.maxContentWidth(), 720);
    EXPECT_EQ(view.minHorizontalInset, 28);
    EXPECT_EQ(view.verticalInset, 26);
    EXPECT_EQ(view.containerSlack, 0);
    EXPECT_FALSE(view.pinsTop());
}

} // namespace
} // namespace quillmere
