#pragma once

#include "platform/graphics/Appearance.hpp"
#include "platform/views/Window.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class HostWindow;

// The program's connection to the desktop: an AdwApplication running GLib's default main
// context (so the system clock's timers, posted work and tasks run between GTK's events), the
// desktop windows of the program's Windows, and the desktop settings the views follow: the
// dark preference (AdwStyleManager) as every window's Appearance, and the overlay-scrolling
// setting (GtkSettings gtk-overlay-scrolling) as Scroller::preferredScrollerStyle().
class HostApplication {
public:
    enum class Uniqueness {
        unique,    // a second start hands over to the first (needs a session bus)
        nonUnique, // every start is its own process
    };

    HostApplication(std::string applicationId, Uniqueness uniqueness);
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    // Runs until the last window has closed (or quit()). onActivate runs once the desktop is
    // ready, to show the first windows. Returns the process's exit status.
    int run(int argc, char** argv, std::function<void(HostApplication&)> onActivate);
    void quit();

    // Gives window a desktop window (not yet shown: call window->makeKeyAndOrderFront()).
    HostWindow& show(std::shared_ptr<Window> window);
    const std::vector<std::unique_ptr<HostWindow>>& windows() const { return windows_; }

    // An application action "app.<name>" with keyboard accelerators ("<Control>q").
    void addAction(const std::string& name, std::vector<std::string> accelerators,
                   std::function<void()> activate);

    // The desktop's light or dark preference.
    const Appearance& desktopAppearance() const;

    GtkApplication* gtkApplication() const { return application_; }

    // From HostWindow: its GTK window is gone.
    void windowDidClose(HostWindow& window);

private:
    void followDesktopSettings();
    static void onActivate(GApplication*, gpointer self);
    static void onDarkChanged(GObject*, GParamSpec*, gpointer self);
    static void onOverlayScrollingChanged(GObject*, GParamSpec*, gpointer self);

    GtkApplication* application_; // owned (one reference)
    std::function<void(HostApplication&)> activate_;
    std::vector<std::unique_ptr<HostWindow>> windows_;
    std::vector<std::function<void()>*> actions_; // closures of the actions, freed at the end
    bool followingSettings_ = false;
    // Expires with the application, for work it posted to the run loop.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
