#pragma once

#include "platform/app/DocumentAlerts.hpp"
#include "platform/views/LinkSafety.hpp"

#include <gtk/gtk.h>

#include <functional>

namespace platform {

// The document layer's questions as desktop dialogs: AdwMessageDialog for questions and
// errors, GtkFileChooserNative (the desktop portal where there is one) for the open and save
// panels. Dialogs are modal to the key window when there is one.
class HostDocumentAlerts final : public DocumentAlerts {
public:
    // parentWindow: the desktop window to attach a dialog to (null: none); by default the
    // desktop window of the application's key window.
    explicit HostDocumentAlerts(std::function<GtkWindow*()> parentWindow = keyDesktopWindow)
        : parentWindow_(std::move(parentWindow)) {}
    static GtkWindow* keyDesktopWindow();

    void askToSaveChanges(const std::string& displayName,
                          std::function<void(SaveChoice)> answer) override;
    void askAboutChangeOnDisk(const std::string& displayName, DiskChange change,
                              std::function<void(ChangedOnDiskChoice)> answer) override;
    void askToOverwriteLockedFile(const std::string& displayName,
                                  std::function<void(bool)> answer) override;
    void askToChangeFormat(const std::string& displayName, const std::string& from,
                           const std::string& to, std::function<void(bool)> answer) override;
    void showError(const std::string& title, const std::string& message) override;
    void chooseSaveLocation(const SavePanel& panel,
                            std::function<void(std::optional<std::string>)> answer) override;
    void chooseFilesToOpen(const OpenPanel& panel,
                           std::function<void(std::vector<std::string>)> answer) override;

private:
    std::function<GtkWindow*()> parentWindow_;
};

// The questions about links as desktop dialogs, modal to the key window.
class HostLinkAlerts final : public LinkAlerts {
public:
    void askToOpenLink(const std::string& url, std::function<void(bool)> answer) override;
    void showLinkRefused(const std::string& url, const std::string& message) override;
};

// The desktop's recently used files (GtkRecentManager).
class HostRecentDocuments final : public RecentDocuments {
public:
    void noteRecentDocument(const std::string& path) override;
};

} // namespace platform
