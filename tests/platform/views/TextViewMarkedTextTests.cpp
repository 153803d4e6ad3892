#include "platform/graphics/Font.hpp"

#include "TextViewTestSupport.hpp"
#include "support/TemporaryDirectory.hpp"

#include <string>

using namespace viewtest;

namespace {

Font dejaVu(double size) {
    return *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright),
                       size);
}

// A window with a text view in a scroll view, as the fixture builds it.
struct Stack {
    Stack() {
        window = std::make_shared<Window>(Rect(0, 0, 400, 300));
        auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 400, 300));
        scrollView->setHasVerticalScroller(true);
        window->setContentView(scrollView);
        const Size content = scrollView->contentSize();
        view = std::make_shared<TextView>(Rect(0, 0, content.width, content.height));
        view->setAutoresizingMask(Autoresizing::widthSizable);
        scrollView->setDocumentView(view);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TextView> view;
};

int differingPixels(const Canvas& a, const Canvas& b) {
    int count = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

class TextViewMarkedTextTest : public TextViewTest {};

// The composition is drawn in its line exactly as the same text would be if it were in the
// storage, underlined: the characters after it move aside, the paragraph wraps around it and
// the lines after it move down. The storage never holds it.
TEST_F(TextViewMarkedTextTest, CompositionIsSetInItsLineLikeUnderlinedText) {
    const AttributeDictionary typing{{AttributeName::font, dejaVu(15)}};
    struct Case {
        const char* file;
        std::u16string text;
        std::int64_t caret;
        std::u16string marked;
    };
    const std::u16string longLine = u"A paragraph long enough to end close to the right edge "
                                    u"of the view where a few more letters make it wrap.\nNext";
    const Case cases[] = {
        {"middle.png", u"hello world\nsecond line", 5,
         u"\u304B\u3093\u3058"}, // boxes without CJK fonts
        {"end-of-text.png", u"hello", 5, u"xyz"},
        {"wraps.png", longLine, 40, u"composed\u00E9\u00E8"},
        {"after-final-break.png", u"first\n", 6, u"\u00E9t\u00E9"},
        {"empty-text.png", u"", 0, u"\u304B"},
    };
    testsupport::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        window->makeFirstResponder(view);
        view->setTypingAttributes(typing);
        view->setString(c.text);
        view->textStorage()->setAttributes(typing, Range{0, view->textStorage()->length()});
        view->setSelectedRange(Range{c.caret, 0});
        const double heightBefore = view->frame().height();
        view->setMarkedText(c.marked, Range{std::int64_t(c.marked.size()), 0});
        EXPECT_EQ(view->string(), c.text);
        Canvas composing(400, 300);
        window->display(composing.cr.get(), Rect(0, 0, 400, 300));
        ASSERT_EQ(
            cairo_surface_write_to_png(composing.surface.get(), directory.file(c.file).c_str()),
            CAIRO_STATUS_SUCCESS);

        // The same text with the composition in the storage, underlined.
        Stack reference;
        std::u16string whole = c.text;
        whole.insert(std::size_t(c.caret), c.marked);
        reference.view->setString(whole);
        TextStorage& storage = *reference.view->textStorage();
        storage.setAttributes(typing, Range{0, storage.length()});
        storage.addAttribute(AttributeName::underlineStyle, std::int64_t(1),
                             Range{c.caret, std::int64_t(c.marked.size())});
        reference.view->setSelectedRange(Range{c.caret + std::int64_t(c.marked.size()), 0});
        Canvas expected(400, 300);
        reference.window->display(expected.cr.get(), Rect(0, 0, 400, 300));
        ASSERT_EQ(
            cairo_surface_write_to_png(expected.surface.get(),
                                       directory.file(std::string("expected-") + c.file).c_str()),
            CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(differingPixels(composing, expected), 0);
        EXPECT_EQ(view->frame().height(), reference.view->frame().height());

        // Cancelled: the text is drawn as before the composition.
        key(Key::escape);
        EXPECT_FALSE(view->hasMarkedText());
        EXPECT_EQ(view->frame().height(), heightBefore);
        window->makeFirstResponder(nullptr); // no caret, as in the picture compared with
        Canvas after(400, 300);
        window->display(after.cr.get(), Rect(0, 0, 400, 300));
        Stack plain;
        plain.view->setString(c.text);
        plain.view->textStorage()->setAttributes(typing,
                                                 Range{0, plain.view->textStorage()->length()});
        Canvas plainPicture(400, 300);
        plain.window->display(plainPicture.cr.get(), Rect(0, 0, 400, 300));
        EXPECT_EQ(differingPixels(after, plainPicture), 0);
    }
}

// Committing puts the composed text into the storage once and the layout shows it without
// the underline; an edit before a composition carries it along.
TEST_F(TextViewMarkedTextTest, CommitAndEditsAroundTheComposition) {
    view->setString(u"abc def");
    view->setSelectedRange(Range{7, 0});
    view->setMarkedText(u"\u304B", Range{1, 0});
    LayoutManager& manager = *view->layoutManager();
    EXPECT_EQ(manager.markedText(), u"\u304B");
    EXPECT_EQ(manager.markedTextIndex(), 7);
    view->textStorage()->replaceCharacters(Range{0, 0}, u">> ");
    EXPECT_EQ(manager.markedTextIndex(), 10);
    EXPECT_EQ(view->selectedRange(), (Range{10, 0}));
    view->insertText(u"\u304B");
    EXPECT_TRUE(manager.markedText().empty());
    EXPECT_EQ(text(), ">> abc def\u304B");
    EXPECT_EQ(view->selectedRange(), (Range{11, 0}));
}
