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
#include "platform/gtk/MenuBridge.hpp"
#include "platform/gtk/ToolbarImage.hpp"
#include "platform/gtk/ViewWidget.hpp"
#include "platform/views/Window.hpp"

#include <string>

namespace platform {

namespace {

// Where the keyboard goes when a menu of the window closes: the content view.
constexpr const char* contentWidgetKey = "quillmere-content-widget";

// When a menu's popover closes, the keyboard goes back to the window's content if the focus was
// left behind in the popover. GTK leaves it on a row of the hidden popover after a command was
// chosen with the keyboard, and then every later key, shortcuts included, is lost.
void onMenuClosed(GtkPopover* popover, gpointer) {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(popover));
    if (!GTK_IS_WINDOW(root))
        return;
    GtkWidget* focus = gtk_root_get_focus(root);
    const bool lost = !focus || focus == GTK_WIDGET(popover) ||
                      gtk_widget_is_ancestor(focus, GTK_WIDGET(popover)) ||
                      !gtk_widget_get_mapped(focus);
    auto* content = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(root), contentWidgetKey));
    if (lost && content)
        gtk_widget_grab_focus(content);
}

// Header bar controls act on the content without taking the keyboard from it: a click leaves
// GTK's focus where it was, so typing goes on into the text (Tab still reaches the controls).
void keepFocusOnClick(GtkWidget* control) {
    gtk_widget_set_focus_on_click(control, FALSE);
    // A menu button is clicked through the toggle button inside it.
    if (GTK_IS_MENU_BUTTON(control))
        for (GtkWidget* child = gtk_widget_get_first_child(control); child;
             child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_BUTTON(child))
                gtk_widget_set_focus_on_click(child, FALSE);
}

void returnFocusWhenClosed(GtkPopover* popover) {
    if (popover)
        g_signal_connect(popover, "closed", G_CALLBACK(onMenuClosed), nullptr);
}

struct Runner {
    HostApplication host;
    std::shared_ptr<Application> application;
    std::unique_ptr<MenuBridge> mainMenuBridge;
    GMenu* mainModel = nullptr;
    std::vector<std::unique_ptr<MenuBridge>> toolbarBridges; // live as long as the program
    bool launched = false;
    // The last request to open files showed no window: every file failed (each with a message
    // the person dismisses). When the program then ends, it ends with a failure status.
    bool openShowedNothing = false;

    explicit Runner(const std::string& id)
        : host(id, HostApplication::Uniqueness::unique), application(Application::shared()) {}

    void buildMainMenu() {
        if (mainModel)
            g_object_unref(mainModel);
        mainModel = nullptr;
        if (!application->mainMenu())
            return;
        mainMenuBridge = std::make_unique<MenuBridge>(
            *application, G_ACTION_MAP(host.gtkApplication()), "app.", "menu-item-");
        mainModel = mainMenuBridge->build(*application->mainMenu());
        installAccelerators(*application->mainMenu());
        mainMenuBridge->refresh();
    }

    // The accelerators of the commands, by the actions the bridge made for them.
    void installAccelerators(Menu& menu) {
        for (const auto& item : menu.items()) {
            if (item->submenu()) {
                installAccelerators(*item->submenu());
                continue;
            }
            std::string name = mainMenuBridge->actionNameFor(*item);
            if (name.empty())
                continue;
            std::string accelerator = MenuBridge::acceleratorFor(*item);
            std::string detailed = "app." + name;
            const char* accels[] = {accelerator.c_str(), nullptr};
            gtk_application_set_accels_for_action(host.gtkApplication(), detailed.c_str(),
                                                  accelerator.empty() ? accels + 1 : accels);
        }
    }

    void present(const std::shared_ptr<Window>& window) {
        HostWindow& hostWindow = host.show(window);
        GtkWidget* content =
            adw_application_window_get_content(ADW_APPLICATION_WINDOW(hostWindow.gtkWindow()));
        GtkWidget* header = gtk_widget_get_first_child(content);
        if (!ADW_IS_HEADER_BAR(header))
            return;
        g_object_set_data(G_OBJECT(hostWindow.gtkWindow()), contentWidgetKey,
                          hostWindow.viewWidget().widget());
        if (mainModel) {
            GtkWidget* button = gtk_menu_button_new();
            gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
            gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(mainModel));
            gtk_menu_button_set_primary(GTK_MENU_BUTTON(button), TRUE);
            keepFocusOnClick(button);
            returnFocusWhenClosed(gtk_menu_button_get_popover(GTK_MENU_BUTTON(button)));
            gtk_menu_button_set_create_popup_func(
                GTK_MENU_BUTTON(button),
                +[](GtkMenuButton*, gpointer data) {
                    static_cast<Runner*>(data)->mainMenuBridge->menuWillOpen();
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
        keepFocusOnClick(button);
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

    // One segment of a group: its image, as in a GNOME header bar, with the label as the
    // tooltip (over the group's own on a second line) and the accessible name; a segment
    // without an image shows its label.
    GtkWidget* segmentButton(const ToolbarItem& segment, const std::string& groupToolTip) {
        if (!segment.image()) {
            GtkWidget* button = gtk_toggle_button_new_with_label(segment.label().c_str());
            if (!groupToolTip.empty())
                gtk_widget_set_tooltip_text(button, groupToolTip.c_str());
            return button;
        }
        GtkWidget* button = gtk_toggle_button_new();
        gtk_button_set_child(GTK_BUTTON(button),
                             toolbarImageWidget(*segment.image(), 16, host.desktopAppearance()));
        gtk_widget_add_css_class(button, "image-button");
        std::string tip = segment.label();
        if (!groupToolTip.empty())
            tip += tip.empty() ? groupToolTip : "\n" + groupToolTip;
        if (!tip.empty())
            gtk_widget_set_tooltip_text(button, tip.c_str());
        gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       segment.label().c_str(), -1);
        return button;
    }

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
            const ToolbarItem& segment = *group->subitems()[i];
            GtkWidget* button = segmentButton(segment, group->toolTip());
            keepFocusOnClick(button);
            if (group->selectionMode() == ToolbarItemGroup::SelectionMode::selectOne) {
                if (first)
                    gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), first);
                else
                    first = GTK_TOGGLE_BUTTON(button);
            }
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button),
                                         group->isSelectedAtIndex(int(i)));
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
        if (item->image())
            gtk_menu_button_set_child(
                GTK_MENU_BUTTON(button),
                toolbarImageWidget(*item->image(), 16, host.desktopAppearance()));
        else
            gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
        gtk_menu_button_set_always_show_arrow(GTK_MENU_BUTTON(button), item->showsIndicator());
        keepFocusOnClick(button);
        gtk_widget_set_tooltip_text(button, item->toolTip().c_str());
        GSimpleActionGroup* actions = g_simple_action_group_new();
        gtk_widget_insert_action_group(button, "tb", G_ACTION_GROUP(actions));
        toolbarBridges.push_back(
            std::make_unique<MenuBridge>(*application, G_ACTION_MAP(actions), "tb.", "item-"));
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
                returnFocusWhenClosed(gtk_menu_button_get_popover(button));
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
        auto controller = application->documentController();
        if (!controller) {
            openShowedNothing = host.windows().empty();
            return;
        }
        // The files are read off the main thread and their windows come later: the application
        // is held until then, or it would end now for want of a window.
        GApplication* gapp = G_APPLICATION(host.gtkApplication());
        g_application_hold(gapp);
        controller->openFiles(paths, [this, gapp](std::size_t) {
            openShowedNothing = host.windows().empty();
            g_application_release(gapp);
        });
    }

    void finishLaunching() {
        if (launched)
            return;
        launched = true;
        application->finishLaunching();
        // What untitled documents a crash or a kill left open come back first.
        if (auto controller = application->documentController())
            controller->reopenDrafts();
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
    // A start that opened nothing it was given (a missing file, a folder) is a failed one, for a
    // shell or a file manager that looks at the status.
    if (status == 0 && runner.openShowedNothing)
        status = 1;
    if (runner.mainModel)
        g_object_unref(runner.mainModel);
    runner.application->setWindowPresenter(nullptr);
    runner.application->setTerminateHandler(nullptr);
    return status;
}

} // namespace platform
