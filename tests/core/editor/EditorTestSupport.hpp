#pragma once
// The product's editor stack in a window, on the manual clock, for editor tests.

#include "core/editor/EditorTextView.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillmere::editortest {

class EditorStackTest : public testing::Test {
protected:
    void SetUp() override { platform::Clock::setCurrent(clock); }
    void TearDown() override {
        // Let finished workers hand back their results before the clock goes.
        if (view)
            platform::RunLoop::main().runUntil([this] { return !view->isAnalysisPending(); }, 30);
        platform::RunLoop::main().runPending();
        platform::Clock::setCurrent(nullptr);
    }

    // The product's stack on a storage holding `text`, shown in a window `height` points tall.
    EditorTextView::Stack openStack(std::u16string text, const Theme& theme = Theme::standard(),
                                    double height = 600) {
        storage = std::make_shared<platform::TextStorage>(std::move(text));
        const auto stack = EditorTextView::make(storage, theme);
        view = stack.textView;
        window = std::make_shared<platform::Window>(platform::Rect(0, 0, 820, height));
        window->setContentView(stack.scrollView);
        window->makeKeyAndOrderFront();
        return stack;
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(50);
    std::shared_ptr<platform::TextStorage> storage;
    std::shared_ptr<EditorTextView> view;
    std::shared_ptr<platform::Window> window;
};

} // namespace quillmere::editortest
