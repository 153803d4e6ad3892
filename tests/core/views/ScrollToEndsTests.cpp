// Scrolling to either end of the text keeps the column's margins: at the top the top inset shows
// above the first line, at the end the bottom inset below the last line (or a table's last
// border), in the reading view and the editor, whether the scroll view or the text view (the
// caret's document movements) does the scrolling.

#include "core/editor/EditorTextView.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

// Paragraphs, then a table: the end of the text is a table's bottom border.
std::u16string document(int paragraphs) {
    std::u16string text = u"# A heading at the top\n\n";
    for (int i = 0; i < paragraphs; ++i)
        text += u"A paragraph of reading text that fills a line of the column or two, so that "
                u"the document is as long as wanted.\n\n";
    text += u"| Name | Value |\n|---|---|\n| first | 1 |\n| last | 2 |\n";
    return text;
}

class ScrollToEndsTest : public testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override {
        RunLoop::main().runPending();
        Clock::setCurrent(nullptr);
    }

    struct Stack {
        std::shared_ptr<Window> window;
        std::shared_ptr<ColumnScrollView> scrollView;
        std::shared_ptr<TextView> textView;
        std::shared_ptr<View> keep; // the reading view, or the editor's storage holder
        std::shared_ptr<TextStorage> storage;
    };

    static Stack reading(const std::u16string& text) {
        Stack s;
        auto preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        preview->display(MarkdownRenderer(Theme::standard(), std::nullopt).render(text));
        s.window = std::make_shared<Window>(Rect(0, 0, 820, 600));
        s.window->setContentView(preview);
        s.scrollView = preview->scrollView();
        s.textView = preview->textView();
        s.keep = preview;
        return s;
    }

    static Stack editor(const std::u16string& text) {
        Stack s;
        s.storage = std::make_shared<TextStorage>(text);
        const auto stack = EditorTextView::make(s.storage, Theme::standard());
        s.window = std::make_shared<Window>(Rect(0, 0, 820, 600));
        s.window->setContentView(stack.scrollView);
        s.scrollView = stack.scrollView;
        s.textView = stack.textView;
        return s;
    }

    // The bottom of the text in the text view: its last line, or the blocks around it.
    static double textBottom(const Stack& s) {
        LayoutManager* manager = s.textView->layoutManager();
        const std::int64_t last = s.textView->textLength() - 1;
        double bottom = manager->lineFragmentRect(last).maxY();
        if (const auto style = s.storage ? nullptr
                                         : s.textView->textStorage()
                                               ->attribute(AttributeName::paragraphStyle, last)
                                               .paragraphStyle())
            for (const auto& block : style->textBlocks())
                bottom = std::max(bottom, manager->boundsRect(*block, last).maxY());
        return bottom + s.textView->textContainerOrigin().y;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(10);
};

TEST_F(ScrollToEndsTest, TheInsetsShowAtBothEnds) {
    struct Way {
        const char* name;
        bool byTextView; // the text view's caret movement, else the scroll view's scrolling
    };
    const Way ways[] = {{"scroll view", false}, {"caret", true}};
    for (const bool isEditor : {false, true}) {
        for (const int paragraphs : {60, 2}) {
            for (const Way& way : ways) {
                SCOPED_TRACE(std::string(isEditor ? "editor" : "reading view") + ", " +
                             std::to_string(paragraphs) + " paragraphs, by the " + way.name);
                const std::u16string text = document(paragraphs);
                Stack s = isEditor ? editor(text) : reading(text);
                s.window->layoutIfNeeded();
                const auto clip = s.scrollView->contentView();
                const double inset = s.scrollView->verticalInset;
                const auto perform = [&](const char* scroll, const char* caret) {
                    if (way.byTextView)
                        s.textView->tryToPerform(caret, nullptr);
                    else
                        s.scrollView->tryToPerform(scroll, nullptr);
                    s.window->layoutIfNeeded();
                };

                perform("scrollToEndOfDocument:", "moveToEndOfDocument:");
                const double bottom = textBottom(s);
                EXPECT_GE(s.textView->frame().height(), bottom + inset);
                EXPECT_GE(clip->bounds().maxY(), bottom + inset - 0.5);
                EXPECT_LE(clip->bounds().maxY(), s.textView->frame().maxY() + 0.5);

                // From the middle of the text back to the top.
                clip->scrollToPoint(Point(0, std::max(0.0, bottom / 2 - 300)));
                s.scrollView->reflectScrolledClipView(*clip);
                perform("scrollToBeginningOfDocument:", "moveToBeginningOfDocument:");
                EXPECT_EQ(clip->bounds().minY(), 0);
            }
        }
    }
}

} // namespace
} // namespace quillmere
