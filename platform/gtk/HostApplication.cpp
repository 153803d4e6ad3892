/*
 * Runs the program inside an AdwApplication and owns its desktop windows. run() hands control to
 * GLib; an activation first connects the desktop settings, then calls the program's callback,
 * which can add windows through show(). A window that has closed comes back through
 * windowDidClose(), which drops it from windows_ in posted work. Signal handlers get a raw host
 * pointer, so the destructor disconnects the settings handlers before the host goes.
 */
#include "platform/gtk/HostApplication.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/views/Scroller.hpp"

#include <algorithm>

namespace platform {

HostApplication::HostApplication(std::string applicationId, Uniqueness uniqueness)
    : application_(GTK_APPLICATION(adw_application_new(
          applicationId.c_str(), uniqueness == Uniqueness::unique ? G_APPLICATION_DEFAULT_FLAGS
                                                                  : G_APPLICATION_NON_UNIQUE))) {
    g_signal_connect(application_, "activate", G_CALLBACK(onActivate), this);
}

// Windows go first, because each one was built with a reference to this host.
HostApplication::~HostApplication() {
    windows_.clear();
    if (followingSettings_) {
        // The style manager and the settings object are shared and outlive the host, so a later
        // change would otherwise call a handler with a dangling pointer.
        g_signal_handlers_disconnect_by_data(adw_style_manager_get_default(), this);
        if (GtkSettings* settings = gtk_settings_get_default())
            g_signal_handlers_disconnect_by_data(settings, this);
    }
    g_object_unref(application_);
    for (auto* action : actions_)
        delete action;
}

int HostApplication::run(int argc, char** argv, std::function<void(HostApplication&)> onActivate) {
    activate_ = std::move(onActivate);
    return g_application_run(G_APPLICATION(application_), argc, argv);
}

void HostApplication::quit() { g_application_quit(G_APPLICATION(application_)); }

void HostApplication::onActivate(GApplication*, gpointer self) {
    auto* host = static_cast<HostApplication*>(self);
    // GTK is initialised by the time activate fires, so the desktop settings can be read here. A
    // further activation passes through again: the settings are not connected twice, but activate_
    // runs once more.
    host->followDesktopSettings();
    if (host->activate_)
        host->activate_(*host);
}

void HostApplication::followDesktopSettings() {
    if (followingSettings_)
        return;
    followingSettings_ = true;
    g_signal_connect(adw_style_manager_get_default(), "notify::dark", G_CALLBACK(onDarkChanged),
                     this);
    if (GtkSettings* settings = gtk_settings_get_default()) {
        g_signal_connect(settings, "notify::gtk-overlay-scrolling",
                         G_CALLBACK(onOverlayScrollingChanged), this);
        // The notify signal reports changes alone, so the current value is applied by hand once.
        onOverlayScrollingChanged(G_OBJECT(settings), nullptr, this);
    }
}

const Appearance& HostApplication::desktopAppearance() const {
    return adw_style_manager_get_dark(adw_style_manager_get_default()) ? Appearance::dark()
                                                                       : Appearance::light();
}

void HostApplication::onDarkChanged(GObject*, GParamSpec*, gpointer self) {
    auto* host = static_cast<HostApplication*>(self);
    for (auto& window : host->windows_)
        window->window()->setAppearance(host->desktopAppearance());
}

void HostApplication::onOverlayScrollingChanged(GObject* settings, GParamSpec*, gpointer) {
    gboolean overlay = TRUE;
    g_object_get(settings, "gtk-overlay-scrolling", &overlay, nullptr);
    const ScrollerStyle style = overlay ? ScrollerStyle::overlay : ScrollerStyle::legacy;
    if (style != Scroller::preferredScrollerStyle())
        Scroller::setPreferredScrollerStyle(style);
}

HostWindow& HostApplication::show(std::shared_ptr<Window> window) {
    windows_.push_back(std::make_unique<HostWindow>(*this, std::move(window)));
    return *windows_.back();
}

void HostApplication::windowDidClose(HostWindow& window) {
    // The window's own signal handler is on the stack: let it return before it goes.
    HostWindow* closed = &window;
    // The raw pointer serves just for comparison and is not dereferenced. The weak pointer is
    // tested before windows_ is touched, since this would dangle once the host is destroyed.
    RunLoop::main().post([this, closed, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired())
            return; // the application went first and took its windows with it
        std::erase_if(windows_, [closed](const auto& w) { return w.get() == closed; });
    });
}

void HostApplication::addAction(const std::string& name, std::vector<std::string> accelerators,
                                std::function<void()> activate) {
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    // Signal data is a plain pointer, so the function moves to the heap and actions_ keeps it
    // until the destructor deletes it.
    auto* closure = new std::function<void()>(std::move(activate));
    actions_.push_back(closure);
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                         (*static_cast<std::function<void()>*>(data))();
                     }),
                     closure);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    g_object_unref(action);
    std::vector<const char*> accels;
    for (const auto& accelerator : accelerators)
        accels.push_back(accelerator.c_str());
    // GTK expects a null-terminated array. Name "quit" with "<Control>q" binds "app.quit" to that
    // key; an empty list leaves just the terminator, which clears the action's shortcuts.
    accels.push_back(nullptr);
    const std::string detailed = "app." + name;
    gtk_application_set_accels_for_action(application_, detailed.c_str(), accels.data());
}

} // namespace platform
