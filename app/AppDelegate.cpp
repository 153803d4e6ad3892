#include "app/AppDelegate.hpp"

#include "platform/foundation/MainThread.hpp"

#include <algorithm>

namespace quillmere {

using platform::Application;
using platform::Menu;
using platform::MenuItem;

AppDelegate::AppDelegate(platform::StandardUpdaterController::Settings updaterSettings) {
    platform::checkMainThread();
    updaterController_ =
        std::make_shared<platform::StandardUpdaterController>(std::move(updaterSettings));
    // Started before launching has finished: the updater runs from the moment the delegate does.
    updaterController_->startUpdater();
}

void AppDelegate::applicationDidFinishLaunching() {
    platform::checkMainThread();
    insertUpdateMenuItem();
}

bool AppDelegate::applicationSupportsSecureRestorableState() {
    platform::checkMainThread();
    return true;
}

void AppDelegate::insertUpdateMenuItem() {
    platform::checkMainThread();
    const std::shared_ptr<Menu>& mainMenu = Application::shared()->mainMenu();
    if (!mainMenu || mainMenu->numberOfItems() == 0)
        return;
    std::shared_ptr<Menu> appMenu = mainMenu->itemAtIndex(0)->submenu();
    if (!appMenu)
        return;

    auto item = MenuItem::make(updateItemTitle, checkForUpdatesAction, "");
    item->setTarget(updaterController_);

    // Only the action identifies the About item; titles differ between languages. Items without
    // an action never match, since the action searched for is not empty.
    int about = appMenu->indexOfItemWithAction(aboutAction);
    int position = about >= 0 ? about + 1 : 1;
    // An application menu without items has no index 1; the item then goes first.
    position = std::min(position, appMenu->numberOfItems());
    appMenu->insertItem(item, position);
}

} // namespace quillmere
