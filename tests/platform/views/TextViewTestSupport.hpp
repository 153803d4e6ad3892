#pragma once

// A text view in a window, driven by synthetic events, for the text view tests.

#include "ViewTestSupport.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Pasteboard.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextView.hpp"

#include <string>

namespace viewtest {

inline std::string utf8(std::u16string_view text) { return platform::utf8FromUTF16(text); }

class TextViewTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        Pasteboard::setGeneral(nullptr);
        window = std::make_shared<Window>(Rect(0, 0, 400, 300));
        // As the product builds it: the text view is the document of a scroll view and as wide
        // as its content.
        scrollView = std::make_shared<ScrollView>(Rect(0, 0, 400, 300));
        scrollView->setHasVerticalScroller(true);
        window->setContentView(scrollView);
        const Size content = scrollView->contentSize();
        view = std::make_shared<TextView>(Rect(0, 0, content.width, content.height));
        view->setAutoresizingMask(Autoresizing::widthSizable);
        scrollView->setDocumentView(view);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(view);
    }
    void TearDown() override {
        endEvent();
        Pasteboard::setGeneral(nullptr);
        ManualClockTest::TearDown();
    }

    // Ends the turn of the run loop an event ran in (closes its undo group).
    void endEvent() { RunLoop::main().runPending(); }

    void key(Key k, ModifierFlags modifiers = ModifierFlags::none) {
        window->sendEvent(Event::key(EventType::keyDown, u"", k, modifiers));
        endEvent();
    }
    // A character key with modifiers (a chord such as Ctrl+Z).
    void chord(char16_t c, ModifierFlags modifiers) {
        window->sendEvent(
            Event::key(EventType::keyDown, std::u16string(1, c), Key::character, modifiers)
                .withCharactersIgnoringModifiers(std::u16string(1, c)));
        endEvent();
    }
    // Types text one key per UTF-16 unit (surrogate pairs as one key).
    void type(std::u16string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF) ? 2 : 1;
            std::u16string chars(text.substr(i, n));
            i += n - 1;
            if (chars == u"\n")
                window->sendEvent(Event::key(EventType::keyDown, u"\r", Key::enter));
            else
                window->sendEvent(Event::key(EventType::keyDown, chars, Key::character)
                                      .withCharactersIgnoringModifiers(chars));
            endEvent();
        }
    }
    void click(Point inView, int count = 1, ModifierFlags modifiers = ModifierFlags::none) {
        const Point p = view->convertPointToWindow(inView);
        window->sendEvent(Event::mouse(EventType::leftMouseDown, p, count, modifiers));
        window->sendEvent(Event::mouse(EventType::leftMouseUp, p, count, modifiers));
        endEvent();
    }
    std::string text() const { return utf8(view->string()); }

    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<TextView> view;
};

} // namespace viewtest
