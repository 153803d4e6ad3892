// The editor on a long text: it opens at its first screen without laying the whole text out,
// reaches far text exactly where an editor laid out whole would show it, and its height, an
// estimate until then, becomes the real one once background layout reaches the end.

#include "core/editor/EditorTextView.hpp"

#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using platform::Event;
using platform::EventType;
using platform::Key;
using platform::Range;
using platform::Rect;
using platform::RunLoop;
using quillmere::EditorTextView;

namespace {

// Sections of a heading and paragraphs long enough to wrap in the editor's column.
std::u16string longMarkdown(int sections) {
    std::u16string text;
    for (int s = 0; s < sections; ++s) {
        text += u"## Section " + platform::utf16FromUTF8(std::to_string(s)) + u"\n\n";
        for (int p = 0; p < 4; ++p)
            text += u"Some *words* of a paragraph that runs on for long enough to wrap onto a "
                    u"second line in the editor's column, with `code` and a [link](x.md).\n\n";
    }
    return text;
}

// An editor in a window, as a document window shows it.
struct EditorWindow {
    std::shared_ptr<platform::TextStorage> storage;
    std::shared_ptr<quillmere::ColumnScrollView> scrollView;
    std::shared_ptr<EditorTextView> view;
    std::shared_ptr<platform::Window> window;
    platform::CairoSurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 600)};
    platform::CairoPtr cr{cairo_create(surface.get())};

    EditorWindow(std::u16string text, bool lazy) {
        storage = std::make_shared<platform::TextStorage>(std::move(text));
        const auto stack = EditorTextView::make(storage, quillmere::Theme::standard());
        scrollView = stack.scrollView;
        view = stack.textView;
        // Nothing is laid out behind the test's back.
        view->layoutManager()->setBackgroundLayoutEnabled(false);
        view->setLazyLayoutEnabled(lazy);
        window = std::make_shared<platform::Window>(Rect(0, 0, 820, 600));
        window->setContentView(scrollView);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(view);
        draw();
    }
    void draw() {
        window->layoutIfNeeded();
        window->display(cr.get(), window->contentView()->frame());
    }
    std::int64_t laid() const { return view->layoutManager()->firstUnlaidCharacterIndex(); }
    double clipTop() const { return scrollView->contentView()->bounds().minY(); }
};

class EditorTextViewLayoutTest : public testing::Test {
protected:
    void SetUp() override { platform::Clock::setCurrent(clock); }
    void TearDown() override {
        RunLoop::main().runPending();
        platform::Clock::setCurrent(nullptr);
    }
    // The delayed styling of a long text: the delay, then the worker's snapshot applied.
    void runAnalysis(EditorTextView& view) {
        clock->advance(EditorTextView::analysisDelay);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !view.isAnalysisPending(); }, 30));
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(50);
};

TEST_F(EditorTextViewLayoutTest, ALongTextOpensAtItsFirstScreenAndTakesItsHeightLater) {
    EditorWindow editor(longMarkdown(400), true);
    const std::int64_t length = editor.storage->length();
    EXPECT_LT(editor.laid(), length / 50);
    EXPECT_TRUE(editor.view->isHeightEstimated());
    // The caret blinking and the styling of the whole text lay out nothing more.
    clock->advance(EditorTextView::caretBlinkPeriod * 2);
    runAnalysis(*editor.view);
    editor.draw();
    EXPECT_LT(editor.laid(), length / 50);
    EXPECT_TRUE(editor.view->isHeightEstimated());

    // Background layout reaches the end: the next pass gives the real height.
    editor.view->layoutManager()->setBackgroundLayoutEnabled(true);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return editor.laid() == length; }, 60));
    editor.draw();
    EXPECT_FALSE(editor.view->isHeightEstimated());
    platform::LayoutManager& manager = *editor.view->layoutManager();
    const double bottom = std::max(manager.lineFragmentRect(length - 1).maxY(),
                                   manager.extraLineFragmentRect().maxY());
    EXPECT_EQ(editor.view->frame().height(),
              std::ceil(bottom) + 2 * editor.view->textContainerInset().height);
}

TEST_F(EditorTextViewLayoutTest, RevealingAFarHeadingShowsItWhereAWholeLayoutWould) {
    const std::u16string text = longMarkdown(400);
    EditorWindow lazy(text, true);
    EditorWindow whole(text, false);
    ASSERT_EQ(whole.laid(), whole.storage->length());
    for (int section : {20, 300, 399}) {
        SCOPED_TRACE(section);
        const std::u16string title =
            u"## Section " + platform::utf16FromUTF8(std::to_string(section));
        const Range heading{static_cast<std::int64_t>(text.find(title + u"\n")),
                            static_cast<std::int64_t>(title.size())};
        lazy.view->reveal(heading);
        whole.view->reveal(heading);
        EXPECT_EQ(lazy.view->selectedRange(), Range(heading.location, 0));
        EXPECT_EQ(lazy.clipTop(), whole.clipTop());
        const Rect caret = lazy.view->caretRect(heading.location);
        EXPECT_EQ(caret, whole.view->caretRect(heading.location));
        EXPECT_TRUE(lazy.view->visibleRect().contains(caret));
        EXPECT_LT(lazy.laid(), heading.max() + 3000);
    }
}

TEST_F(EditorTextViewLayoutTest, TypingAtTheTopKeepsTheCaretsLineInPlace) {
    EditorWindow editor(longMarkdown(400), true);
    runAnalysis(*editor.view);
    editor.draw();
    // In the first paragraph's second line, with the text scrolled a little.
    const std::int64_t caret = 60;
    editor.scrollView->contentView()->scrollToPoint(platform::Point(0, 20));
    editor.view->setSelectedRange(Range{caret, 0});
    const double onScreen = editor.view->caretRect(caret).minY() - editor.clipTop();
    const double height = editor.view->frame().height();
    const std::int64_t laid = editor.laid();
    for (const char16_t* letter : {u"a", u"b", u"c", u"d"}) {
        editor.window->sendEvent(Event::key(EventType::keyDown, letter, Key::character)
                                     .withCharactersIgnoringModifiers(letter));
        RunLoop::main().runPending();
        editor.draw();
    }
    const std::int64_t after = caret + 4;
    EXPECT_EQ(editor.view->selectedRange(), Range(after, 0));
    EXPECT_EQ(editor.clipTop(), 20);
    EXPECT_EQ(editor.view->caretRect(after).minY() - editor.clipTop(), onScreen);
    EXPECT_TRUE(editor.view->isHeightEstimated());
    // The rest of the text is thought as tall as before: the height moves by what the letters
    // did to their paragraph (a line at most), where a new rate per character, measured on the
    // laid-out part now four letters longer, would move it by hundreds of points.
    EXPECT_LE(std::abs(editor.view->frame().height() - height),
              1.5 * editor.view->caretRect(after).height());
    EXPECT_LT(editor.laid(), laid + 1000);
}

} // namespace

// The caret keys in a long text, laid out lazily or whole: after every move the caret shows,
// and Page Up and Page Down move the caret and the view together, by the same distance.
TEST_F(EditorTextViewLayoutTest, TheViewFollowsTheCaretAndPagesWithIt) {
    for (bool lazy : {true, false}) {
        SCOPED_TRACE(lazy ? "lazy" : "whole");
        EditorWindow editor(longMarkdown(60), lazy);
        editor.view->setSelectedRange(Range{0, 0});
        auto press = [&](Key key) {
            editor.window->sendEvent(Event::key(EventType::keyDown, u"", key));
            editor.draw();
        };
        auto caret = [&] { return editor.view->caretRect(editor.view->selectedRange().location); };
        auto shows = [&] { return editor.view->visibleRect().contains(caret()); };
        for (int i = 0; i < 40; ++i) {
            press(Key::down);
            ASSERT_TRUE(shows()) << "after Down " << i;
        }
        ASSERT_GT(editor.clipTop(), 0);
        for (Key key : {Key::pageDown, Key::pageDown, Key::pageUp, Key::pageDown}) {
            const double top = editor.clipTop();
            const double onScreen = caret().minY() - top;
            const std::int64_t before = editor.view->selectedRange().location;
            press(key);
            const double moved = editor.clipTop() - top;
            EXPECT_TRUE(shows());
            EXPECT_NE(editor.view->selectedRange().location, before);
            // A page less a line, and the caret where it was on the screen (within a line).
            EXPECT_NEAR(std::abs(moved), 600 - 30, 30)
                << "Page " << (key == Key::pageUp ? "Up" : "Down");
            EXPECT_NEAR(caret().minY() - editor.clipTop(), onScreen, 25);
        }
        press(Key::end); // the line's end: still in view
        EXPECT_TRUE(shows());
    }
}
