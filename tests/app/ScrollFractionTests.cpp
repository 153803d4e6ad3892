// The scroll position carried between the editor and the reading view as a fraction: a view
// pulled past either end by the elastic bounce still gives 0 or 1, and going back to the top
// lays nothing out.

#include "AppTestSupport.hpp"

#include "app/DocumentViewController.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextView.hpp"

#include <gtest/gtest.h>

using namespace platform;
using quillmere::DocumentViewController;

namespace {

TEST(ScrollFraction, APositionPulledPastAnEndCountsAsThatEnd) {
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 200, 100));
    scrollView->setDocumentView(std::make_shared<View>(Rect(0, 0, 200, 400)));
    const auto clip = scrollView->contentView();
    clip->setAllowsOverscroll(true);
    const std::pair<double, double> cases[] = {{-40, 0}, {0, 0}, {150, 0.5}, {300, 1}, {360, 1}};
    for (const auto& [y, fraction] : cases) {
        clip->scrollToPoint(Point(0, y));
        ASSERT_EQ(clip->bounds().minY(), y);
        EXPECT_DOUBLE_EQ(DocumentViewController::scrollFraction(*scrollView), fraction) << y;
    }
}

// The top is the top whatever the final height: a long reading view sent to its top is not laid
// out to its end for it.
TEST(ScrollFraction, TheTopNeedsNoLayoutToTheEnd) {
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text += u"A paragraph of reading text, long enough to fill most of a line.\n\n";
    auto preview = std::make_shared<quillmere::MarkdownPreviewView>(quillmere::Theme::standard());
    preview->setFrameSize(Size(900, 600));
    preview->display(
        quillmere::MarkdownRenderer(quillmere::Theme::standard(), std::nullopt).render(text));
    auto view = preview->textView();
    const std::int64_t length = view->textStorage()->length();
    ASSERT_LT(view->layoutManager()->firstUnlaidCharacterIndex(), length);
    DocumentViewController::setScrollFraction(0, *preview->scrollView());
    EXPECT_EQ(preview->scrollView()->contentView()->bounds().minY(), 0);
    EXPECT_LT(view->layoutManager()->firstUnlaidCharacterIndex(), length);
    // Any other place needs the real height.
    DocumentViewController::setScrollFraction(0.5, *preview->scrollView());
    EXPECT_EQ(view->layoutManager()->firstUnlaidCharacterIndex(), length);
}

} // namespace
