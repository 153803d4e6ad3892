/*
 * Checks how a MenuBridge exports a Menu tree as a GMenu model with actions in a GLib action
 * group, and how it keeps both in step with the menu. Fixture wires an application, a window whose
 * controller validates and performs the commands, and a small menu. The tests build the bridge,
 * refresh it or announce an opening, and read the result through GLib's own interfaces. Activating
 * an action goes the other way and has to end in the controller's handler. The controller is
 * reached through the key window, so tests that expect its commands to be enabled set that window
 * first.
 */
#include "platform/gtk/MenuBridge.hpp"

#include "platform/app/Application.hpp"
#include "platform/app/Menu.hpp"
#include "platform/views/Window.hpp"
#include "platform/views/WindowController.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// A document window's controller: a mode it shows with a check mark, a Bold command that it
// only enables (its name starts with "toggle" but it has no state), and a count of both.
class ModeController : public WindowController {
public:
    explicit ModeController(std::shared_ptr<Window> window) : WindowController(std::move(window)) {
        addAction("toggleReadMode:", [this](ActionSender*) { readMode = !readMode; });
        addAction("toggleStrong:", [this](ActionSender*) { ++bolds; });
        addAction("wrapLines:", [this](ActionSender*) { ++wraps; });
        // Several items share this action, so the handler tells them apart by the sender's title.
        // The bridge therefore has to pass the chosen MenuItem itself as the sender.
        addAction("openFile:", [this](ActionSender* sender) {
            opened.push_back(dynamic_cast<MenuItem*>(sender)->title());
        });
    }
    // Setting a state is what makes an item checkable, so Read Mode gains a check box the first
    // time this runs for it. Bold gets only a yes or no and stays a plain command, enabled while
    // the read mode is off.
    bool validateMenuItem(ValidatedMenuItem& item) override {
        if (item.action() == "toggleReadMode:")
            item.setState(readMode ? ControlState::on : ControlState::off);
        if (item.action() == "toggleStrong:")
            return !readMode;
        return true;
    }
    bool readMode = false;
    int bolds = 0;
    int wraps = 0;
    std::vector<std::string> opened; // titles of the files chosen
};

// Holds the menu and the GLib objects of one test. The constructor stops short of making the
// bridge, so that a test can first set the key window or change the menu. build() has to run
// before the helpers that take a MenuItem, because they look up its action name through the
// bridge.
struct Fixture {
    Fixture() {
        application = std::make_shared<Application>();
        window = std::make_shared<Window>();
        controller = std::make_shared<ModeController>(window);
        controller->setNextResponder(application);

        auto view = std::make_shared<Menu>("View");
        readItem = MenuItem::make("Read Mode", "toggleReadMode:", "r");
        boldItem = MenuItem::make("Bold", "toggleStrong:", "b");
        wrapItem = MenuItem::make("Wrap Lines", "wrapLines:");
        // Checkable without a validator that sets a state: the case of a check box that exists but
        // stays off.
        wrapItem->setCheckable(true);
        // The controller has no handler for this action, so the item is expected to be disabled.
        orphanItem = MenuItem::make("Nobody", "nobodyDoesThis:");
        view->addItem(readItem);
        view->addItem(MenuItem::separatorItem());
        view->addItem(boldItem);
        view->addItem(wrapItem);
        view->addItem(orphanItem);
        auto viewItem = MenuItem::make("View");
        viewItem->setSubmenu(view);
        menu = std::make_shared<Menu>("Main");
        menu->addItem(viewItem);
        actions = g_simple_action_group_new();
    }
    ~Fixture() {
        bridge.reset(); // removes its actions from the group first
        g_object_unref(actions);
        // Null until build() has run; after that it is the one reference the fixture has to give
        // back.
        if (model)
            g_object_unref(model);
    }

    void build() {
        bridge = std::make_unique<MenuBridge>(*application, G_ACTION_MAP(actions), "tb.", "item-");
        // The returned model belongs to the fixture. This assignment overwrites the pointer, so a
        // test that builds a second time releases the old model first.
        model = bridge->build(*menu);
    }
    GActionGroup* group() const { return G_ACTION_GROUP(actions); }
    // The bare name, as the action group knows it. The "tb." prefix appears only in the model's
    // action attribute.
    std::string name(const MenuItem& item) const { return bridge->actionNameFor(item); }
    // A check box is an action with a state, so a null state type means a plain command.
    bool isStateful(const MenuItem& item) const {
        return g_action_group_get_action_state_type(group(), name(item).c_str()) != nullptr;
    }
    // An action without a state counts as not ticked, so a false here does not tell an empty check
    // box from a plain command; isStateful does. The state comes as a new reference and is
    // released once read.
    bool isTicked(const MenuItem& item) const {
        GVariant* state = g_action_group_get_action_state(group(), name(item).c_str());
        if (!state)
            return false;
        bool ticked = g_variant_get_boolean(state);
        g_variant_unref(state);
        return ticked;
    }
    bool isEnabled(const MenuItem& item) const {
        return g_action_group_get_action_enabled(group(), name(item).c_str());
    }
    // Enters through the action group, the way a chosen menu row does, and not through the
    // controller.
    void activate(const MenuItem& item) {
        g_action_group_activate_action(group(), name(item).c_str(), nullptr);
    }

    std::shared_ptr<Application> application;
    std::shared_ptr<Window> window;
    std::shared_ptr<ModeController> controller;
    std::shared_ptr<Menu> menu;
    std::shared_ptr<MenuItem> readItem, boldItem, wrapItem, orphanItem;
    GSimpleActionGroup* actions;
    std::unique_ptr<MenuBridge> bridge;
    GMenu* model = nullptr;
};

} // namespace

TEST(MenuItem, IsCheckableOnceGivenAStateOrWhenMadeSo) {
    auto plain = MenuItem::make("Bold", "toggleStrong:");
    EXPECT_FALSE(plain->isCheckable()) << "a toggle name alone does not make a check box";
    auto stated = MenuItem::make("Read Mode", "toggleReadMode:");
    stated->setState(ControlState::off);
    EXPECT_TRUE(stated->isCheckable()) << "even an off state marks it";
    EXPECT_EQ(stated->state(), ControlState::off);
    auto flagged = MenuItem::make("Wrap", "wrapLines:");
    flagged->setCheckable(true);
    EXPECT_TRUE(flagged->isCheckable());
    flagged->setCheckable(false);
    EXPECT_FALSE(flagged->isCheckable());
    EXPECT_FALSE(MenuItem::separatorItem()->isCheckable());
}

TEST(MenuBridge, OnlyCheckableItemsGetACheckBoxThatFollowsValidation) {
    Fixture f;
    f.application->setKeyWindow(f.window);
    // Validating first lets the controller give Read Mode its state before any action is made, so
    // its action has a check box from the start. The next test takes the opposite order.
    f.application->updateMenu(*f.readItem->menu()); // as the host does before building
    f.build();
    f.bridge->refresh();

    EXPECT_TRUE(f.isStateful(*f.readItem)) << "its validator sets a state";
    EXPECT_TRUE(f.isStateful(*f.wrapItem)) << "made checkable explicitly";
    EXPECT_FALSE(f.isStateful(*f.boldItem)) << "a plain command despite its name";
    EXPECT_FALSE(f.isStateful(*f.orphanItem));
    EXPECT_FALSE(f.isTicked(*f.readItem));
    EXPECT_TRUE(f.isEnabled(*f.boldItem));
    EXPECT_FALSE(f.isEnabled(*f.orphanItem)) << "nobody performs it";

    // Choosing the command performs it once, and the check box and Bold follow at once.
    f.activate(*f.readItem);
    EXPECT_TRUE(f.controller->readMode);
    EXPECT_TRUE(f.isTicked(*f.readItem));
    EXPECT_FALSE(f.isEnabled(*f.boldItem));
    f.activate(*f.boldItem);
    EXPECT_EQ(f.controller->bolds, 0) << "a disabled command does not run from a stale menu";

    // Changed directly and not through an action, so the tick and Bold follow only after the
    // refresh.
    f.controller->readMode = false;
    f.bridge->refresh();
    EXPECT_FALSE(f.isTicked(*f.readItem));
    EXPECT_TRUE(f.isEnabled(*f.boldItem));
    f.activate(*f.wrapItem);
    EXPECT_EQ(f.controller->wraps, 1);
    EXPECT_FALSE(f.isTicked(*f.wrapItem)) << "nobody gave it a state: it stays off";
}

TEST(MenuBridge, AnItemBecomesCheckableWhenItsValidatorFirstSetsAState) {
    Fixture f;
    // Built at launch, before any window is key: nobody validates the mode command yet.
    f.build();
    f.bridge->refresh();
    // Kept for comparison: a GAction cannot gain a state later, so the check box takes a new
    // action, which has to appear under the old name.
    const std::string name = f.name(*f.readItem);
    ASSERT_FALSE(name.empty());
    EXPECT_FALSE(f.isStateful(*f.readItem));
    EXPECT_FALSE(f.isEnabled(*f.readItem));

    f.application->setKeyWindow(f.window);
    f.controller->readMode = true;
    f.bridge->refresh();
    EXPECT_EQ(f.name(*f.readItem), name) << "same action name: the menu rows stay valid";
    EXPECT_TRUE(f.isStateful(*f.readItem));
    EXPECT_TRUE(f.isTicked(*f.readItem));
    EXPECT_TRUE(f.isEnabled(*f.readItem));
    EXPECT_FALSE(f.isStateful(*f.boldItem));

    // The replaced action still performs the command (once).
    f.activate(*f.readItem);
    // The mode was on, so one run turns it off. If the old and the new action both performed the
    // command, it would be on again.
    EXPECT_FALSE(f.controller->readMode);
    EXPECT_FALSE(f.isTicked(*f.readItem));
}

TEST(MenuBridge, TheModelNamesTheActionsItMadeAndARebuildReplacesThem) {
    Fixture f;
    f.build();
    GMenuModel* model = G_MENU_MODEL(f.model);
    // Every run of items between separators is a section, the top level's too.
    ASSERT_EQ(g_menu_model_get_n_items(model), 1);
    // Each link lookup returns a new reference, so a level can be released as soon as the next one
    // is in hand.
    GMenuModel* top = g_menu_model_get_item_link(model, 0, G_MENU_LINK_SECTION);
    ASSERT_NE(top, nullptr);
    GMenuModel* view = g_menu_model_get_item_link(top, 0, G_MENU_LINK_SUBMENU);
    g_object_unref(top);
    ASSERT_NE(view, nullptr);
    // The separator splits the View menu into two sections.
    EXPECT_EQ(g_menu_model_get_n_items(view), 2);
    GMenuModel* second = g_menu_model_get_item_link(view, 1, G_MENU_LINK_SECTION);
    ASSERT_NE(second, nullptr);
    char* action = nullptr;
    // Bold is the first row after the separator, and its attribute joins the bridge's prefix to
    // the name in the group.
    ASSERT_TRUE(g_menu_model_get_item_attribute(second, 0, G_MENU_ATTRIBUTE_ACTION, "s", &action));
    EXPECT_EQ(action, "tb." + f.name(*f.boldItem));
    g_free(action);
    g_object_unref(second);
    g_object_unref(view);

    gchar** before = g_action_group_list_actions(f.group());
    // Read Mode, Bold, Wrap Lines and Nobody have an action each. The separator and the View row,
    // which only opens a submenu, have none.
    EXPECT_EQ(g_strv_length(before), 4u);
    g_strfreev(before);
    g_object_unref(f.model);
    f.model = f.bridge->build(*f.menu);
    gchar** after = g_action_group_list_actions(f.group());
    EXPECT_EQ(g_strv_length(after), 4u) << "the old actions went";
    g_strfreev(after);
}

TEST(MenuBridge, AcceleratorsFromKeyEquivalents) {
    struct Case {
        const char* key;
        KeyModifiers modifiers;
        const char* accelerator;
    };
    // Command and Control both become <Control>, and Option becomes <Alt>. An upper-case letter
    // stands for the lower-case one with Shift, so "S" and a shifted "s" give the same
    // accelerator. A comma is written by its key name, and a key that is empty or not valid text
    // gives an empty accelerator.
    const Case cases[] = {
        {"s", KeyModifiers::command, "<Control>s"},
        {"S", KeyModifiers::command, "<Control><Shift>s"},
        {"s", KeyModifiers::command | KeyModifiers::shift, "<Control><Shift>s"},
        {"p", KeyModifiers::command | KeyModifiers::option, "<Control><Alt>p"},
        {"r", KeyModifiers::control, "<Control>r"},
        {",", KeyModifiers::command, "<Control>comma"},
        {"", KeyModifiers::command, ""},
        {"\xff", KeyModifiers::command, ""}, // not UTF-8
    };
    for (const Case& c : cases) {
        auto item = MenuItem::make("Item", "act:", c.key);
        item->setKeyEquivalentModifierMask(c.modifiers);
        EXPECT_EQ(MenuBridge::acceleratorFor(*item), c.accelerator) << c.key;
    }
}

namespace {

// The labels of a menu model's rows, through its sections; a submenu's row counts, its rows not.
std::vector<std::string> labelsOf(GMenuModel* model) {
    std::vector<std::string> labels;
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        // A section is only a grouping, so its rows are added in its place and the result reads
        // like the menu from top to bottom.
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            auto inner = labelsOf(section);
            labels.insert(labels.end(), inner.begin(), inner.end());
            g_object_unref(section);
            continue;
        }
        char* label = nullptr;
        if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label))
            labels.emplace_back(label);
        // g_free accepts null, so a row without a label needs no case of its own.
        g_free(label);
    }
    return labels;
}

// The model of the first submenu row found in model, through its sections (a new reference).
GMenuModel* firstSubmenuOf(GMenuModel* model) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        // This reference passes to the caller, who has to release it.
        if (GMenuModel* sub = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU))
            return sub;
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            GMenuModel* sub = firstSubmenuOf(section);
            // The submenu found inside holds its own reference, so the section can go before the
            // result is returned.
            g_object_unref(section);
            if (sub)
                return sub;
        }
    }
    return nullptr;
}

// Lists files the way a recent-files menu does: its items are replaced before the menu opens.
class FileListDelegate : public MenuDelegate {
public:
    // Each call makes new items, so a MenuItem fetched before it is no longer in the menu
    // afterwards. The counter also includes calls that a test makes itself.
    void menuNeedsUpdate(Menu& menu) override {
        ++updates;
        menu.removeAllItems();
        for (const auto& file : files)
            menu.addItem(MenuItem::make(file, "openFile:"));
    }
    std::vector<std::string> files;
    int updates = 0;
};

int actionCount(GActionGroup* group) {
    gchar** names = g_action_group_list_actions(group);
    int count = int(g_strv_length(names));
    g_strfreev(names);
    return count;
}

} // namespace

TEST(MenuBridge, MenusWhoseItemsChangeAreShownAsTheyAreNowInTheSameModels) {
    Fixture f;
    f.application->setKeyWindow(f.window);
    // View > Recent, a submenu inside a submenu, with a delegate that fills it.
    auto recent = std::make_shared<Menu>("Recent");
    auto files = std::make_shared<FileListDelegate>();
    files->files = {"a.md"};
    recent->setDelegate(files);
    // Called by hand so that the first build already finds a.md. This is update number one, and
    // menuWillOpen() below brings the count to 2.
    files->menuNeedsUpdate(*recent);
    auto recentItem = MenuItem::make("Recent");
    recentItem->setSubmenu(recent);
    f.readItem->menu()->addItem(recentItem);
    f.build();
    f.bridge->refresh();
    GMenuModel* top = G_MENU_MODEL(f.model);
    GMenuModel* view = firstSubmenuOf(top);
    ASSERT_NE(view, nullptr);
    // Held while the menu changes below. Reading new labels through this same pointer proves that
    // the bridge edits the model in place.
    GMenuModel* recentModel = firstSubmenuOf(view);
    ASSERT_NE(recentModel, nullptr);
    EXPECT_EQ(labelsOf(recentModel), std::vector<std::string>{"a.md"});
    // Five at this point: the fixture's four and the one for a.md. Two files in place of one make
    // 6, and Zoom later makes 7.
    const int before = actionCount(f.group());

    // Before the menu opens, the delegate lists other files: the rows the desktop already links
    // to change, the old file's action goes and each new one opens its own file.
    files->files = {"b.md", "c.md"};
    f.bridge->menuWillOpen();
    EXPECT_EQ(files->updates, 2);
    EXPECT_EQ(labelsOf(recentModel), (std::vector<std::string>{"b.md", "c.md"}));
    EXPECT_EQ(actionCount(f.group()), before + 1);
    // Chosen in reverse order, so the recorded titles show that each row opens its own file and
    // not simply the first or the last.
    f.activate(*recent->itemAtIndex(1));
    f.activate(*recent->itemAtIndex(0));
    EXPECT_EQ(f.controller->opened, (std::vector<std::string>{"c.md", "b.md"}));
    EXPECT_TRUE(f.isEnabled(*f.boldItem)) << "validation still reaches the other rows";

    // A plain refresh with nothing changed rebuilds nothing: the names stay.
    const std::string name = f.name(*recent->itemAtIndex(0));
    f.bridge->refresh();
    EXPECT_EQ(f.name(*recent->itemAtIndex(0)), name);

    // A change to the View menu itself rebuilds it with its submenu, leaving no stale actions.
    f.readItem->menu()->addItem(MenuItem::make("Zoom", "zoom:"));
    f.bridge->refresh();
    EXPECT_EQ(labelsOf(view), (std::vector<std::string>{"Read Mode", "Bold", "Wrap Lines", "Nobody",
                                                        "Recent", "Zoom"}));
    EXPECT_EQ(actionCount(f.group()), before + 2);
    // The View rows were rebuilt, so the Recent model is looked up again from them and not taken
    // from the earlier pointer.
    GMenuModel* newRecent = firstSubmenuOf(view);
    ASSERT_NE(newRecent, nullptr);
    EXPECT_EQ(labelsOf(newRecent), (std::vector<std::string>{"b.md", "c.md"}));
    g_object_unref(newRecent);
    g_object_unref(recentModel);
    g_object_unref(view);
}
