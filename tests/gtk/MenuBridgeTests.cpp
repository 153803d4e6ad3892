#include "platform/gtk/MenuBridge.hpp"

#include "platform/app/Application.hpp"
#include "platform/app/Menu.hpp"
#include "platform/views/Window.hpp"
#include "platform/views/WindowController.hpp"

#include <gtest/gtest.h>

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
    }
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
};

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
        wrapItem->setCheckable(true);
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
        if (model)
            g_object_unref(model);
    }

    void build() {
        bridge = std::make_unique<MenuBridge>(*application, G_ACTION_MAP(actions), "tb.", "item-");
        model = bridge->build(*menu);
    }
    GActionGroup* group() const { return G_ACTION_GROUP(actions); }
    std::string name(const MenuItem& item) const { return bridge->actionNameFor(item); }
    bool isStateful(const MenuItem& item) const {
        return g_action_group_get_action_state_type(group(), name(item).c_str()) != nullptr;
    }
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
    EXPECT_FALSE(f.controller->readMode);
    EXPECT_FALSE(f.isTicked(*f.readItem));
}

TEST(MenuBridge, TheModelNamesTheActionsItMadeAndARebuildReplacesThem) {
    Fixture f;
    f.build();
    GMenuModel* model = G_MENU_MODEL(f.model);
    // Every run of items between separators is a section, the top level's too.
    ASSERT_EQ(g_menu_model_get_n_items(model), 1);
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
    ASSERT_TRUE(g_menu_model_get_item_attribute(second, 0, G_MENU_ATTRIBUTE_ACTION, "s", &action));
    EXPECT_EQ(action, "tb." + f.name(*f.boldItem));
    g_free(action);
    g_object_unref(second);
    g_object_unref(view);

    gchar** before = g_action_group_list_actions(f.group());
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
