/*
 * Checks how actions, menu validation, keys and mouse events find their receiver along a chain of
 * responders, and how a window controller and its window work together. Most tests build a Chain,
 * which links eight named responders from a leaf view up to an application, and let some of them
 * offer an action. Whoever performs an action writes its name to one shared log, so the log shows
 * both who was reached and that nobody else was.
 */
#include "platform/foundation/UserDefaults.hpp"
#include "platform/views/ViewController.hpp"
#include "platform/views/WindowController.hpp"

#include "ViewTestSupport.hpp"
#include "support/TemporaryDirectory.hpp"

using namespace viewtest;

namespace {

// A responder that performs the actions it is given and logs them under its name.
template <class Base> class Acting : public Base {
public:
    // The name comes first and the other arguments go on to Base, so the same template wraps a
    // view with a frame, a window or a plain responder.
    template <class... Args>
    explicit Acting(std::string name, Args&&... args)
        : Base(std::forward<Args>(args)...), name_(std::move(name)) {}

    void offer(const std::string& action, std::vector<std::string>* log) {
        // The handler outlives this call, so it holds its own copy of the action, but log is a
        // bare pointer and must stay valid for as long as the action can be performed. A leaf that
        // offers "copy:" logs "leaf copy:". The this-> is required because Base depends on the
        // template parameter.
        this->addAction(
            action, [this, log, action](ActionSender*) { log->push_back(name_ + " " + action); });
    }

    std::string name_;
};

class Item : public ValidatedMenuItem {
public:
    explicit Item(std::string action) : action_(std::move(action)) {}
    // The view points into action_, so it is good only while the item lives.
    std::string_view action() const override { return action_; }
    int tag() const override { return 0; }
    ControlState state() const override { return state_; }
    // Keeps the state so that a test can read back what validation set.
    void setState(ControlState s) override { state_ = s; }

private:
    std::string action_;
    ControlState state_ = ControlState::off;
};

class CheckingController : public Acting<WindowController> {
public:
    using Acting::Acting;
    bool readMode = false;
    // Returns true whatever the item is, so a disabled result in a test cannot come from here.
    // Only the read mode item has its state changed.
    bool validateMenuItem(ValidatedMenuItem& item) override {
        if (item.action() == "toggleReadMode:")
            item.setState(readMode ? ControlState::on : ControlState::off);
        return true;
    }
};

struct Chain {
    // As the first member it is destroyed last, after the references to the responders whose
    // handlers hold its address.
    std::vector<std::string> log;
    std::shared_ptr<Acting<Responder>> document = std::make_shared<Acting<Responder>>("document");
    std::shared_ptr<Acting<Responder>> application =
        std::make_shared<Acting<Responder>>("application");
    std::shared_ptr<Window> window =
        std::make_shared<Acting<Window>>("window", Rect(0, 0, 300, 200));
    // Takes window, so it has to be declared after it: members are initialised in the order of
    // declaration.
    std::shared_ptr<CheckingController> controller =
        std::make_shared<CheckingController>("controller", window);
    std::shared_ptr<Acting<ViewController>> viewController =
        std::make_shared<Acting<ViewController>>("viewController");
    std::shared_ptr<Acting<View>> content = std::make_shared<Acting<View>>("content");
    std::shared_ptr<Acting<View>> middle =
        std::make_shared<Acting<View>>("middle", Rect(0, 0, 100, 100));
    std::shared_ptr<Acting<RecordingView>> leaf =
        std::make_shared<Acting<RecordingView>>("leaf", Rect(10, 10, 20, 20));

    // The order matters towards the end: the leaf has to be in the window's view tree and willing
    // to accept before it can become first responder. The document is linked to the application by
    // hand, which completes the chain.
    Chain() {
        viewController->setView(content);
        window->setContentViewController(viewController);
        content->addSubview(middle);
        middle->addSubview(leaf);
        controller->setDocument(document);
        document->setNextResponder(application);
        leaf->acceptsFirst = true;
        window->makeFirstResponder(leaf);
    }
    // Everybody offers the action: who performs it after the given ones stop offering?
    void offerAll(const std::string& action) {
        leaf->offer(action, &log);
        middle->offer(action, &log);
        content->offer(action, &log);
        viewController->offer(action, &log);
        // window is declared as a plain Window pointer but is created as Acting<Window>, so this
        // downcast is valid and gives access to offer.
        static_cast<Acting<Window>&>(*window).offer(action, &log);
        controller->offer(action, &log);
        document->offer(action, &log);
        application->offer(action, &log);
    }
};

} // namespace

TEST(ResponderChain, RunsFromTheFirstResponderUpToTheApplication) {
    Chain chain;
    std::vector<std::string> order;
    // Acting<Responder> is a different class from Acting<View> and the other instantiations, so
    // the cast succeeds just for the document and the application. Both get the same label; the
    // loop ends at the application, which has no next responder.
    for (std::shared_ptr<Responder> r = chain.window->firstResponder(); r; r = r->nextResponder())
        order.push_back(dynamic_cast<Acting<Responder>*>(r.get()) ? "document/app"
                        : r == chain.leaf                         ? "leaf"
                        : r == chain.middle                       ? "middle"
                        : r == chain.content                      ? "content"
                        : r == chain.viewController               ? "viewController"
                        : r == chain.window                       ? "window"
                        : r == chain.controller                   ? "controller"
                                                                  : "?");
    EXPECT_EQ(order,
              (std::vector<std::string>{"leaf", "middle", "content", "viewController", "window",
                                        "controller", "document/app", "document/app"}));
}

TEST(ResponderChain, TheFirstResponderThatKnowsAnActionPerformsIt) {
    // Each case: the responders that offer the action → the one that performs it.
    struct Case {
        std::vector<std::string> offering;
        std::string performer;
    };
    // In {"middle", "controller"} the climb starts at the leaf, which offers nothing, and stops at
    // middle, so the controller must not log anything.
    const std::vector<Case> cases = {
        {{"leaf", "content", "application"}, "leaf"},
        {{"middle", "controller"}, "middle"},
        {{"viewController", "window"}, "viewController"},
        {{"window", "document"}, "window"},
        {{"controller", "application"}, "controller"},
        {{"document", "application"}, "document"},
        {{"application"}, "application"},
    };
    for (const Case& c : cases) {
        // A new chain for each case, as offers and log entries of the previous one would otherwise
        // carry over.
        Chain chain;
        // Generic because the responders have unrelated Acting types; a responder that is not
        // listed is left without the action.
        auto offerIf = [&](auto& r, const std::string& name) {
            if (std::find(c.offering.begin(), c.offering.end(), name) != c.offering.end())
                r.offer("toggleReadMode:", &chain.log);
        };
        offerIf(*chain.leaf, "leaf");
        offerIf(*chain.middle, "middle");
        offerIf(*chain.content, "content");
        offerIf(*chain.viewController, "viewController");
        offerIf(static_cast<Acting<Window>&>(*chain.window), "window");
        offerIf(*chain.controller, "controller");
        offerIf(*chain.document, "document");
        offerIf(*chain.application, "application");
        SCOPED_TRACE(c.performer);
        EXPECT_TRUE(chain.window->sendAction("toggleReadMode:", nullptr));
        // Comparing the whole log also proves that the action was performed once and by nobody
        // further up.
        EXPECT_EQ(chain.log, std::vector<std::string>{c.performer + " toggleReadMode:"});
    }
}

TEST(ResponderChain, UnknownActionsReachNobody) {
    Chain chain;
    chain.offerAll("copy:");
    EXPECT_FALSE(chain.window->sendAction("paste:", nullptr));
    EXPECT_FALSE(chain.leaf->tryToPerform("paste:", nullptr));
    EXPECT_EQ(chain.window->targetForActionFromFirstResponder("paste:"), nullptr);
    EXPECT_TRUE(chain.log.empty());
    // tryToPerform from the middle of the chain skips what lies below.
    EXPECT_TRUE(chain.middle->tryToPerform("copy:", nullptr));
    EXPECT_EQ(chain.log, std::vector<std::string>{"middle copy:"});
}

TEST(ResponderChain, ValidationAsksTheTargetAndLetsItSetTheState) {
    Chain chain;
    // Only the controller offers the action, so validation has to climb past the leaf, the views
    // and the window to find it.
    chain.controller->offer("toggleReadMode:", &chain.log);
    Item item("toggleReadMode:");
    chain.controller->readMode = true;
    EXPECT_TRUE(chain.window->validateMenuItemFromFirstResponder(item));
    EXPECT_EQ(item.state(), ControlState::on);
    // Going back to off shows that the state is written each time, since off is also what a new
    // item starts with.
    chain.controller->readMode = false;
    EXPECT_TRUE(chain.window->validateMenuItemFromFirstResponder(item));
    EXPECT_EQ(item.state(), ControlState::off);
    // Nobody performs it: disabled.
    Item orphan("noSuchAction:");
    // The controller would answer true for this item too, so the false comes from nobody offering
    // the action.
    EXPECT_FALSE(chain.window->validateMenuItemFromFirstResponder(orphan));
    EXPECT_TRUE(chain.log.empty()); // validating performs nothing
}

TEST(ResponderChain, FirstResponderNeedsConsentOnBothSides) {
    Chain chain;
    auto other = std::make_shared<RecordingView>(Rect(40, 40, 10, 10));
    chain.content->addSubview(other);
    EXPECT_FALSE(chain.window->makeFirstResponder(other)); // does not accept
    // The leaf held the role before this attempt. It has given it up by the time the other view
    // refuses, so the window is left with it and not the leaf.
    EXPECT_EQ(chain.window->firstResponder(), chain.window);

    other->acceptsFirst = true;
    EXPECT_TRUE(chain.window->makeFirstResponder(other));
    EXPECT_EQ(chain.window->firstResponder(), other);

    // Removing the first responder from the window hands the role back to the window.
    other->removeFromSuperview();
    EXPECT_EQ(chain.window->firstResponder(), chain.window);
}

TEST(ResponderChain, KeysGoToTheFirstResponderAndClicksMakeIt) {
    Chain chain;
    // Chain already made the leaf first responder; clearing that makes the click below the cause
    // of the change.
    chain.window->makeFirstResponder(nullptr);
    // The leaf covers 10 to 30 on both axes inside middle, which starts at the origin, so (15, 15)
    // hits it.
    chain.window->sendEvent(Event::mouse(EventType::leftMouseDown, {15, 15}));
    EXPECT_EQ(chain.window->firstResponder(), chain.leaf);
    chain.window->sendEvent(Event::key(EventType::keyDown, u"a", Key::character));
    // This is the leaf's own record of events, separate from the chain's log of actions.
    EXPECT_EQ(chain.leaf->log, (std::vector<std::string>{"down", "key a"}));
}

TEST(ResponderChain, UnhandledEventsClimbToTheSuperview) {
    auto window = makeWindow(200, 200);
    auto outer = std::make_shared<RecordingView>(Rect(0, 0, 200, 200));
    auto inner = std::make_shared<View>(Rect(10, 10, 50, 50)); // handles nothing
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    // The press lands on inner, which covers 10 to 60, and reaches outer because inner does not
    // handle it. The drag and the release at (120, 120) lie outside inner, and outer still sees
    // each of them once.
    window->sendEvent(Event::mouse(EventType::leftMouseDown, {20, 20}));
    window->sendEvent(Event::mouse(EventType::leftMouseDragged, {120, 120}));
    window->sendEvent(Event::mouse(EventType::leftMouseUp, {120, 120}));
    EXPECT_EQ(outer->log, (std::vector<std::string>{"down", "dragged", "up"}));
}

TEST(WindowController, OwnsTheWindowAndShowsItsContent) {
    struct Appearing : ViewController {
        int appeared = 0;
        // The size differs from the window's 100 by 100, so the check on contentSize can tell
        // which of the two was used.
        void loadView() override { setView(std::make_shared<View>(Rect(0, 0, 860, 900))); }
        void viewDidAppear() override { ++appeared; }
    };
    // The autosave name reads and writes the window's frame: in settings of the test's own.
    struct OwnSettings {
        testsupport::TemporaryDirectory folder;
        OwnSettings() {
            UserDefaults::setStandard(
                std::make_shared<UserDefaults>(folder.file("settings.ini").string()));
        }
        // Runs before folder is destroyed, so the standard settings stop pointing at the file
        // before its directory goes. As settings is declared ahead of the window and the
        // controllers, it also outlasts them.
        ~OwnSettings() { UserDefaults::setStandard(nullptr); }
    } settings;
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto controller = std::make_shared<WindowController>(window);
    auto content = std::make_shared<Appearing>();
    window->setContentViewController(content);
    EXPECT_EQ(window->contentSize(), (Size{860, 900})); // taken from the view
    EXPECT_EQ(window->windowController(), controller);
    controller->setWindowFrameAutosaveName("QuillmereDocumentWindow");
    EXPECT_EQ(window->frameAutosaveName(), "QuillmereDocumentWindow");

    EXPECT_FALSE(window->isVisible());
    controller->showWindow(nullptr);
    // Showing a visible window again must not report a second appearance: appeared stays at 1.
    controller->showWindow(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(content->appeared, 1);

    window->setContentMinSize({380, 260});
    // The minimum works on each axis by itself: the width of 100 is raised to 380, while the
    // height of 1000 is above 260 and stays.
    window->setContentSize({100, 1000});
    EXPECT_EQ(window->contentSize(), (Size{380, 1000}));
    EXPECT_EQ(window->contentView()->frame(), Rect(0, 0, 380, 1000));

    controller.reset(); // the window outlives its controller here: the link goes
    // Both links have to be cleared, or a later climb from the window would run into a destroyed
    // controller.
    EXPECT_EQ(window->windowController(), nullptr);
    EXPECT_EQ(window->nextResponder(), nullptr);
}
