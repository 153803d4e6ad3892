#pragma once

#include "platform/app/StandardUpdaterController.hpp"

namespace platform {

// The updater's messages as desktop dialogs; "Download…" opens the release's page in the
// user's browser (the program never fetches the release itself).
class HostUpdaterDriver final : public UpdaterUserDriver {
public:
    void askPermissionForAutomaticChecks(std::function<void(bool)> answer) override;
    void showUpToDate(const std::string& currentVersion) override;
    void showUpdateFound(const AppcastItem& item, const std::string& currentVersion) override;
    void showUpdateError(const std::string& message) override;
    void showUpdatesFromPackageManager() override;
};

} // namespace platform
