// What a window tells its desktop host and keeps for it: first-responder changes (the host moves
// the desktop's keyboard focus with them) and the frame saved under an autosave name.

#include "ViewTestSupport.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace viewtest;

namespace {

class FocusRecordingHost : public WindowHost {
public:
    void windowFirstResponderDidChange() override { ++changes; }
    int changes = 0;
};

class AcceptingView : public View {
public:
    using View::View;
    bool acceptsFirstResponder() const override { return accepts; }
    bool accepts = true;
};

} // namespace

TEST(WindowHost, HearsOfEveryChangeOfFirstResponder) {
    auto window = makeWindow(300, 200);
    auto editor = std::make_shared<AcceptingView>(Rect(0, 0, 300, 100));
    auto reader = std::make_shared<AcceptingView>(Rect(0, 100, 300, 100));
    auto label = std::make_shared<AcceptingView>(Rect(0, 0, 10, 10));
    label->accepts = false;
    window->contentView()->addSubview(editor);
    window->contentView()->addSubview(reader);
    window->contentView()->addSubview(label);
    FocusRecordingHost host;
    window->setHost(&host);

    struct Step {
        const char* what;
        std::function<void()> action;
        int changes; // the host's count after the step
    };
    const Step steps[] = {
        {"to the editor", [&] { window->makeFirstResponder(editor); }, 1},
        {"to the editor again", [&] { window->makeFirstResponder(editor); }, 1},
        {"to the reading view (a mode switch)", [&] { window->makeFirstResponder(reader); }, 2},
        {"a click in the editor",
         [&] {
             window->sendEvent(Event::mouse(EventType::leftMouseDown, {20, 20}));
         },
         3},
        {"to a view that refuses: the window takes it", [&] { window->makeFirstResponder(label); },
         4},
        {"to the window itself, which it already is", [&] { window->makeFirstResponder(nullptr); },
         4},
        {"back to the editor", [&] { window->makeFirstResponder(editor); }, 5},
        {"to the window", [&] { window->makeFirstResponder(nullptr); }, 6},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(host.changes, step.changes) << step.what;
    }
    window->setHost(nullptr);
}

namespace {

// Settings of the test's own and the manual clock, as the program's windows would use them.
class FrameAutosaveTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        defaults = std::make_shared<UserDefaults>(folder.file("settings.ini").string());
        UserDefaults::setStandard(defaults);
    }
    void TearDown() override {
        UserDefaults::setStandard(nullptr);
        ManualClockTest::TearDown();
    }
    // The frame in the settings file ("none" when none is there).
    std::string saved() const {
        return UserDefaults(defaults->path())
            .stringForKey(Window::frameDefaultsKey("Document"))
            .value_or("none");
    }
    static std::shared_ptr<Window> makeNamedWindow() {
        auto window = makeWindow(860, 900);
        window->setContentMinSize({380, 260});
        window->setFrameAutosaveName("Document");
        return window;
    }

    testsupport::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults;
};

} // namespace

TEST_F(FrameAutosaveTest, ASizeFromTheDesktopIsSavedAndTakenByTheNextWindow) {
    auto first = makeNamedWindow();
    EXPECT_EQ(first->contentSize(), (Size{860, 900})); // nothing saved yet
    EXPECT_EQ(saved(), "none");

    // The user drags the window's edge: sizes arrive frame after frame, and the last one is
    // written once they rest.
    first->setContentSize({800, 700});
    clock->advance(0.2);
    first->setContentSize({700, 560});
    clock->advance(0.2);
    EXPECT_EQ(saved(), "none");
    clock->advance(0.5);
    EXPECT_EQ(saved(), "0 0 700 560");

    // The next launch: a window with the same name opens at that size.
    auto second = makeNamedWindow();
    EXPECT_EQ(second->contentSize(), (Size{700, 560}));

    // Closing saves at once, without waiting.
    second->setContentSize({640, 480});
    second->close();
    EXPECT_EQ(saved(), "0 0 640 480");
    EXPECT_EQ(makeNamedWindow()->contentSize(), (Size{640, 480}));
}

TEST_F(FrameAutosaveTest, AFrameThatCannotBeAWindowIsIgnored) {
    struct Case {
        const char* saved;
        Size opens; // the content size a new window takes
    };
    const Case cases[] = {
        {"0 0 500 400", {500, 400}}, {"0 0 100 100", {380, 260}}, // clamped to the minimum size
        {"garbage", {860, 900}},     {"0 0 -5 400", {860, 900}},  {"0 0 500", {860, 900}},
        {"0 0 nan 400", {860, 900}}, {"0 0 inf 400", {860, 900}}, {"", {860, 900}},
    };
    for (const Case& c : cases) {
        defaults->setString(Window::frameDefaultsKey("Document"), c.saved);
        EXPECT_EQ(makeNamedWindow()->contentSize(), c.opens) << "saved: " << c.saved;
    }
    // A window without a name neither reads nor writes.
    defaults->removeObjectForKey(Window::frameDefaultsKey("Document"));
    auto unnamed = makeWindow(860, 900);
    unnamed->setContentSize({500, 400});
    clock->advance(1);
    unnamed->close();
    EXPECT_EQ(saved(), "none");
}
