#pragma once

#include "platform/app/Application.hpp"
#include "platform/app/StandardUpdaterController.hpp"

#include <memory>

namespace quillmere {

// The application's delegate: it owns the updater, started as soon as the delegate exists, and
// puts "Check for Updates…" into the application menu once launching has finished. Documents and
// windows are the document framework's business, not the delegate's.
//
// Made with std::make_shared (the application holds it as its delegate and, being a responder,
// it follows the application in the responder chain). Main thread only.
class AppDelegate : public platform::Responder, public platform::ApplicationDelegate {
public:
    static constexpr const char* updateItemTitle = "Check for Updates…";
    static constexpr const char* aboutAction = "orderFrontStandardAboutPanel:";
    static constexpr const char* checkForUpdatesAction = "checkForUpdates:";

    // Makes the updater with the given settings and starts it at once.
    explicit AppDelegate(platform::StandardUpdaterController::Settings updaterSettings);

    void applicationDidFinishLaunching() override;
    bool applicationSupportsSecureRestorableState() override;

    // Inserts the update item below the About item of the application menu (the submenu of the
    // main menu's first item), or at index 1 when there is no About item. Does nothing without a
    // main menu, without items, or without a submenu there.
    void insertUpdateMenuItem();

    // Kept for the life of the delegate; the update item's target.
    const std::shared_ptr<platform::StandardUpdaterController>& updaterController() const {
        return updaterController_;
    }

private:
    std::shared_ptr<platform::StandardUpdaterController> updaterController_;
};

} // namespace quillmere
