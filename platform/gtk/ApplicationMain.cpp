#include "platform/gtk/ApplicationMain.hpp"

#include "platform/app/Application.hpp"
#include "platform/app/Document.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/app/MenuToolbarItem.hpp"
#include "platform/app/Toolbar.hpp"
#include "platform/app/ToolbarItemGroup.hpp"
#include "platform/gtk/HostApplication.hpp"
#include "platform/gtk/HostPrintOperation.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/views/Window.hpp"

#include <map>

namespace platform {

namespace {

// The accelerator of a key equivalent ("<Control><Shift>s"); empty when there is none.
std::string acceleratorFor(const MenuItem& item) {
    const std::string& key = item.keyEquivalent();
    if (key.empty())
        return {};
    gunichar character = g_utf8_get_char(key.c_str());
    KeyModifiers modifiers = item.keyEquivalentModifierMask();
    std::string accelerator;
    if (contains(modifiers, KeyModifiers::command) || contains(modifiers, KeyModifiers::control))
        accelerator += "<Control>";
    if (contains(modifiers, KeyModifiers::option))
        accelerator += "<Alt>";
    // An upper-case key equivalent means Shift, as on the platform the commands come from.
    if (contains(modifiers, KeyModifiers::shift) || g_unichar_isupper(character))
        accelerator += "<Shift>";
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(g_unichar_tolower(character)));
    return name ? accelerator + name : std::string();
}

// A symbol name of the layer in terms of the desktop's icon theme.
const char* iconNameFor(const std::string& symbol) {
    static const std::map<std::string, const char*> icons = {
        {"list.bullet.indent", "view-list-symbolic"},
        {"pencil", "document-edit-symbolic"},
        {"eye", "view-reveal-symbolic"},
    };
    auto found = icons.find(symbol);
    return found == icons.end() ? "open-menu-symbolic" : found->second;
}

// Turns platform menus into GMenuModels whose items activate GActions of an action map; each
// rebuild replaces the actions it made before.
class MenuBridge {
public:
    MenuBridge(Application& application, GActionMap* map, std::string prefix)
        : application_(application), map_(map), prefix_(std::move(prefix)) {}
    ~MenuBridge() { clearActions(); }

    GMenu* build(Menu& menu) {
        clearActions();
        GMenu* model = g_menu_new();
        append(menu, model);
        return model;
    }

    // Validates every command along the responder chain and shows the result.
    void refresh() {
        std::shared_ptr<Responder> start = application_.chainStart();
        for (const Entry& entry : entries_) {
            std::shared_ptr<MenuItem> item = entry.item.lock();
            if (!item)
                continue;
            Menu::validateItem(*item, start);
            g_simple_action_set_enabled(entry.action, item->isEnabled());
            if (entry.stateful)
                g_simple_action_set_state(entry.action,
                                          g_variant_new_boolean(item->state() == ControlState::on));
        }
    }

private:
    struct Entry {
        std::weak_ptr<MenuItem> item;
        GSimpleAction* action; // owned by the action map
        std::string name;
        bool stateful;
    };

    void append(Menu& menu, GMenu* model) {
        GMenu* section = g_menu_new();
        auto flush = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
                g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
        };
        for (const auto& item : menu.items()) {
            if (item->isSeparatorItem()) {
                flush();
                continue;
            }
            // Menus have no indentation of their own: the steps become leading spaces.
            std::string title(std::size_t(item->indentationLevel()) * 4, ' ');
            title += item->title();
            if (item->submenu()) {
                GMenu* sub = g_menu_new();
                append(*item->submenu(), sub);
                g_menu_append_submenu(section, title.c_str(), G_MENU_MODEL(sub));
                g_object_unref(sub);
                continue;
            }
            if (item->action().empty()) {
                g_menu_append(section, title.c_str(), "menu.none"); // no such action: insensitive
                continue;
            }
            std::string name = prefix_ + std::to_string(entries_.size());
            bool stateful =
                item->state() != ControlState::off || item->action().substr(0, 6) == "toggle";
            GSimpleAction* action = stateful
                                        ? g_simple_action_new_stateful(name.c_str(), nullptr,
                                                                       g_variant_new_boolean(false))
                                        : g_simple_action_new(name.c_str(), nullptr);
            g_signal_connect(action, "activate", G_CALLBACK(onActivate), this);
            g_action_map_add_action(map_, G_ACTION(action));
            g_object_unref(action);
            entries_.push_back({item, action, name, stateful});
            std::string detailed = scope() + name;
            g_menu_append(section, title.c_str(), detailed.c_str());
        }
        flush();
        g_object_unref(section);
    }

    std::string scope() const { return G_IS_APPLICATION(map_) ? "app." : "tb."; }

    void clearActions() {
        for (const Entry& entry : entries_)
            g_action_map_remove_action(map_, entry.name.c_str());
        entries_.clear();
    }

    static void onActivate(GSimpleAction* action, GVariant*, gpointer data) {
        auto* self = static_cast<MenuBridge*>(data);
        for (const Entry& entry : self->entries_) {
            if (entry.action != action)
                continue;
            std::shared_ptr<MenuItem> item = entry.item.lock();
            if (!item)
                return;
            // Checked again now: the chain may have changed since the menu was validated.
            std::shared_ptr<Responder> start = self->application_.chainStart();
            Menu::validateItem(*item, start);
            if (item->isEnabled())
                Menu::performItem(*item, start);
            break;
        }
        self->refresh();
    }

    Application& application_;
    GActionMap* map_; // the application or a window's action group
    std::string prefix_;
    std::vector<Entry> entries_;
};

struct Runner {
    HostApplication host;
    std::shared_ptr<Application> application;
    std::unique_ptr<MenuBridge> mainMenuBridge;
    GMenu* mainModel = nullptr;
    std::vector<std::unique_ptr<MenuBridge>> toolbarBridges; // live as long as the program
    bool launched = false;

    explicit Runner(const std::string& id)
        : host(id, HostApplication::Uniqueness::unique), application(Application::shared()) {}

    void buildMainMenu() {
        if (mainModel)
            g_object_unref(mainModel);
        mainModel = nullptr;
        if (!application->mainMenu())
            return;
        mainMenuBridge = std::make_unique<MenuBridge>(
            *application, G_ACTION_MAP(host.gtkApplication()), "menu-item-");
        mainModel = mainMenuBridge->build(*application->mainMenu());
        installAccelerators(*application->mainMenu(), 0);
        mainMenuBridge->refresh();
    }

    // Accelerators in the order build() numbered the commands.
    int installAccelerators(Menu& menu, int next) {
        for (const auto& item : menu.items()) {
            if (item->isSeparatorItem())
                continue;
            if (item->submenu()) {
                next = installAccelerators(*item->submenu(), next);
                continue;
            }
            if (item->action().empty())
                continue;
            std::string accelerator = acceleratorFor(*item);
            std::string detailed = "app.menu-item-" + std::to_string(next++);
            const char* accels[] = {accelerator.c_str(), nullptr};
            gtk_application_set_accels_for_action(host.gtkApplication(), detailed.c_str(),
                                                  accelerator.empty() ? accels + 1 : accels);
        }
        return next;
    }

    void present(const std::shared_ptr<Window>& window) {
        HostWindow& hostWindow = host.show(window);
        GtkWidget* content =
            adw_application_window_get_content(ADW_APPLICATION_WINDOW(hostWindow.gtkWindow()));
        GtkWidget* header = gtk_widget_get_first_child(content);
        if (!ADW_IS_HEADER_BAR(header))
            return;
        if (mainModel) {
            GtkWidget* button = gtk_menu_button_new();
            gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
            gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(mainModel));
            gtk_menu_button_set_primary(GTK_MENU_BUTTON(button), TRUE);
            gtk_menu_button_set_create_popup_func(
                GTK_MENU_BUTTON(button),
                +[](GtkMenuButton*, gpointer data) {
                    static_cast<Runner*>(data)->mainMenuBridge->refresh();
                },
                this, nullptr);
            adw_header_bar_pack_end(ADW_HEADER_BAR(header), button);
        }
        if (window->toolbar())
            placeToolbar(*window->toolbar(), ADW_HEADER_BAR(header), hostWindow.gtkWindow());
        std::weak_ptr<Window> weak = window;
        g_signal_connect_data(
            hostWindow.gtkWindow(), "notify::is-active",
            G_CALLBACK(+[](GtkWindow* gtkWindow, GParamSpec*, gpointer data) {
                auto* pair = static_cast<FocusLink*>(data);
                if (gtk_window_is_active(gtkWindow))
                    pair->runner->application->setKeyWindow(pair->window);
                if (pair->runner->mainMenuBridge)
                    pair->runner->mainMenuBridge->refresh();
            }),
            new FocusLink{this, weak},
            +[](gpointer data, GClosure*) { delete static_cast<FocusLink*>(data); },
            GConnectFlags(0));
    }

    struct FocusLink {
        Runner* runner;
        std::weak_ptr<Window> window;
    };

    void placeToolbar(Toolbar& toolbar, AdwHeaderBar* header, GtkWindow* gtkWindow) {
        const auto& items = toolbar.items();
        // Items before a flexible space sit at the start; the others at the end, in order.
        std::vector<GtkWidget*> start, end;
        bool afterSpace = false;
        for (const auto& item : items) {
            if (item->isFlexibleSpace()) {
                afterSpace = true;
                continue;
            }
            if (GtkWidget* widget = widgetFor(item, gtkWindow))
                (afterSpace ? end : start).push_back(widget);
        }
        for (GtkWidget* widget : start)
            adw_header_bar_pack_start(header, widget);
        for (auto it = end.rbegin(); it != end.rend(); ++it)
            adw_header_bar_pack_end(header, *it);
    }

    GtkWidget* widgetFor(const std::shared_ptr<ToolbarItem>& item, GtkWindow* gtkWindow) {
        if (auto group = std::dynamic_pointer_cast<ToolbarItemGroup>(item))
            return groupWidget(group);
        if (auto menuItem = std::dynamic_pointer_cast<MenuToolbarItem>(item))
            return menuButton(menuItem, gtkWindow);
        if (item->isSpace())
            return gtk_separator_new(GTK_ORIENTATION_VERTICAL);
        GtkWidget* button = gtk_button_new_with_label(item->label().c_str());
        gtk_widget_set_tooltip_text(button, item->toolTip().c_str());
        std::weak_ptr<ToolbarItem> weak = item;
        g_signal_connect_data(
            button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                if (auto item = static_cast<std::weak_ptr<ToolbarItem>*>(data)->lock())
                    item->activate();
            }),
            new std::weak_ptr<ToolbarItem>(weak),
            +[](gpointer data, GClosure*) {
                delete static_cast<std::weak_ptr<ToolbarItem>*>(data);
            },
            GConnectFlags(0));
        return button;
    }

    struct SegmentLink {
        std::weak_ptr<ToolbarItemGroup> group;
        int index;
        bool* syncing; // shared by the group's buttons while the selection is shown
    };

    GtkWidget* groupWidget(const std::shared_ptr<ToolbarItemGroup>& group) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_add_css_class(box, "linked");
        gtk_widget_set_tooltip_text(box, group->toolTip().c_str());
        GtkToggleButton* first = nullptr;
        auto* syncing = new bool(false);
        g_object_set_data_full(
            G_OBJECT(box), "syncing", syncing, +[](gpointer p) { delete static_cast<bool*>(p); });
        std::vector<GtkWidget*> buttons;
        for (std::size_t i = 0; i < group->subitems().size(); ++i) {
            GtkWidget* button =
                gtk_toggle_button_new_with_label(group->subitems()[i]->label().c_str());
            if (group->selectionMode() == ToolbarItemGroup::SelectionMode::selectOne) {
                if (first)
                    gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), first);
                else
                    first = GTK_TOGGLE_BUTTON(button);
            }
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button),
                                         group->isSelectedAtIndex(int(i)));
            gtk_widget_set_tooltip_text(button, group->toolTip().c_str());
            g_signal_connect_data(
                button, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                    auto* link = static_cast<SegmentLink*>(data);
                    auto group = link->group.lock();
                    if (!group || *link->syncing)
                        return;
                    bool selectOne =
                        group->selectionMode() == ToolbarItemGroup::SelectionMode::selectOne;
                    if (selectOne && !gtk_toggle_button_get_active(button))
                        return; // the other button's toggle reports the new choice
                    group->clickSegment(link->index);
                }),
                new SegmentLink{group, int(i), syncing},
                +[](gpointer data, GClosure*) { delete static_cast<SegmentLink*>(data); },
                GConnectFlags(0));
            gtk_box_append(GTK_BOX(box), button);
            buttons.push_back(button);
        }
        // The selection also changes from code (the menu command): follow it.
        struct Follow {
            std::weak_ptr<ToolbarItemGroup> group;
            std::vector<GtkWidget*> buttons;
            bool* syncing;
            std::uint64_t seen;
        };
        auto* follow = new Follow{group, buttons, syncing, group->selectionGeneration()};
        gtk_widget_add_tick_callback(
            box,
            +[](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                auto* f = static_cast<Follow*>(data);
                auto group = f->group.lock();
                if (!group)
                    return G_SOURCE_REMOVE;
                if (group->selectionGeneration() != f->seen) {
                    f->seen = group->selectionGeneration();
                    *f->syncing = true;
                    for (std::size_t i = 0; i < f->buttons.size(); ++i)
                        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(f->buttons[i]),
                                                     group->isSelectedAtIndex(int(i)));
                    *f->syncing = false;
                }
                return G_SOURCE_CONTINUE;
            },
            follow, +[](gpointer data) { delete static_cast<Follow*>(data); });
        return box;
    }

    struct MenuButtonLink {
        Runner* runner;
        std::weak_ptr<MenuToolbarItem> item;
        MenuBridge* bridge;
    };

    GtkWidget* menuButton(const std::shared_ptr<MenuToolbarItem>& item, GtkWindow*) {
        GtkWidget* button = gtk_menu_button_new();
        std::string symbol = item->image() ? item->image()->symbolName() : std::string();
        gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), iconNameFor(symbol));
        gtk_menu_button_set_always_show_arrow(GTK_MENU_BUTTON(button), item->showsIndicator());
        gtk_widget_set_tooltip_text(button, item->toolTip().c_str());
        GSimpleActionGroup* actions = g_simple_action_group_new();
        gtk_widget_insert_action_group(button, "tb", G_ACTION_GROUP(actions));
        toolbarBridges.push_back(
            std::make_unique<MenuBridge>(*application, G_ACTION_MAP(actions), "item-"));
        g_object_unref(actions);
        auto* link = new MenuButtonLink{this, item, toolbarBridges.back().get()};
        // Rebuilt from the menu (and its delegate) each time it opens.
        gtk_menu_button_set_create_popup_func(
            GTK_MENU_BUTTON(button),
            +[](GtkMenuButton* button, gpointer data) {
                auto* link = static_cast<MenuButtonLink*>(data);
                auto item = link->item.lock();
                if (!item || !item->menu())
                    return;
                link->runner->application->updateMenu(*item->menu());
                GMenu* model = link->bridge->build(*item->menu());
                link->bridge->refresh();
                gtk_menu_button_set_menu_model(button, G_MENU_MODEL(model));
                g_object_unref(model);
            },
            link, +[](gpointer data) { delete static_cast<MenuButtonLink*>(data); });
        return button;
    }

    void openFiles(GFile** files, int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            if (char* path = g_file_get_path(files[i])) {
                paths.push_back(path);
                g_free(path);
            }
        if (application->documentController())
            application->documentController()->openFiles(paths);
    }

    void finishLaunching() {
        if (launched)
            return;
        launched = true;
        application->finishLaunching();
        buildMainMenu(); // after the delegate had its say (an item it inserted)
    }
};

} // namespace

int applicationMain(int argc, char** argv, ApplicationSetup setup) {
    Runner runner(setup.applicationId);
    GApplication* gapp = G_APPLICATION(runner.host.gtkApplication());
    g_application_set_flags(
        gapp, GApplicationFlags(g_application_get_flags(gapp) | G_APPLICATION_HANDLES_OPEN));
    installHostPrinting();
    if (setup.loadMainInterface)
        setup.loadMainInterface(*runner.application);
    runner.application->setTerminateHandler([&runner] { runner.host.quit(); });
    runner.application->setWindowPresenter(
        [&runner](const std::shared_ptr<Window>& window) { runner.present(window); });

    g_signal_connect(
        gapp, "open",
        G_CALLBACK(+[](GApplication*, GFile** files, int count, const char*, gpointer data) {
            auto* runner = static_cast<Runner*>(data);
            runner->finishLaunching();
            runner->openFiles(files, count);
        }),
        &runner);
    int status = runner.host.run(argc, argv, [&runner](HostApplication&) {
        // A start without files: a new document, or (a second start) the open ones again.
        runner.finishLaunching();
        auto controller = runner.application->documentController();
        if (!controller)
            return;
        if (controller->documents().empty())
            controller->newDocument();
        else
            controller->documents().front()->showWindows();
    });
    if (runner.mainModel)
        g_object_unref(runner.mainModel);
    runner.application->setWindowPresenter(nullptr);
    runner.application->setTerminateHandler(nullptr);
    return status;
}

} // namespace platform
