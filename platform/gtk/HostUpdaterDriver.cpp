/*
 * Shows the updater's messages as Adwaita message dialogs. Each public method chooses the texts,
 * the buttons and the preferred button, and present builds the dialog over the key window. The
 * answer arrives later through a callback that receives the id of the chosen response, not its
 * label. Plain notices pass a callback that does nothing.
 */
#include "platform/gtk/HostUpdaterDriver.hpp"

#include "platform/gtk/HostDocumentAlerts.hpp"
#include "platform/gtk/MessageDialog.hpp"

#include <adwaita.h>

namespace platform {

namespace {

// The responses are pairs of id and label, added in the order given. preferred must be one of
// those ids, or null to leave the dialog without a default or highlighted button.
void present(const std::string& heading, const std::string& body,
             std::vector<std::pair<const char*, const char*>> responses, const char* preferred,
             std::function<void(const std::string&)> answer) {
    GtkWidget* dialog =
        adw_message_dialog_new(HostDocumentAlerts::keyDesktopWindow(), heading.c_str(), nullptr);
    // Release notes may carry markup of their own; they are shown as plain text.
    adw_message_dialog_set_body(ADW_MESSAGE_DIALOG(dialog), body.c_str());
    for (const auto& [id, label] : responses)
        adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), id, label);
    if (preferred) {
        adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), preferred);
        adw_message_dialog_set_response_appearance(ADW_MESSAGE_DIALOG(dialog), preferred,
                                                   ADW_RESPONSE_SUGGESTED);
    }
    presentMessageDialog(dialog, std::move(answer));
}

// The text of release notes without their HTML tags.
std::string plainText(const std::string& html) {
    // One pass with a flag: '<' starts skipping and '>' ends it, and neither is copied.
    // "<li>Faster <b>start</b></li>" becomes "Faster start"; a tag leaves no space or line break
    // in its place.
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c;
    }
    return text;
}

} // namespace

// Only the id "yes" answers true; whatever else the dialog reports counts as no.
void HostUpdaterDriver::askPermissionForAutomaticChecks(std::function<void(bool)> answer) {
    present("Check for updates automatically?",
            "The program can look for a newer version once a day. It only tells you about it; "
            "nothing is downloaded or installed.",
            {{"no", "Don't Check"}, {"yes", "Check Automatically"}}, "yes",
            [answer](const std::string& response) { answer(response == "yes"); });
}

void HostUpdaterDriver::showUpToDate(const std::string& currentVersion) {
    present("You're up to date!", "Version " + currentVersion + " is the newest version.",
            {{"ok", "OK"}}, "ok", [](const std::string&) {});
}

void HostUpdaterDriver::showUpdateFound(const AppcastItem& item,
                                        const std::string& currentVersion) {
    // With versions 2.1 and 2.0 the body starts "Version 2.1 is available; you have 2.0.",
    // followed by a blank line and the notes.
    std::string body = "Version " + item.version + " is available; you have " + currentVersion +
                       ".\n\n" + plainText(item.releaseNotes);
    // Copied because item is only a reference for this call, while the callback runs once the user
    // has answered.
    std::string page = item.downloadPage;
    present("A new version is available", body, {{"later", "Later"}, {"download", "Download…"}},
            "download", [page](const std::string& response) {
                // The feed's reader lets only web pages through; a page is opened only as one.
                if (response == "download" && isWebAddress(page))
                    g_app_info_launch_default_for_uri(page.c_str(), nullptr, nullptr);
            });
}

void HostUpdaterDriver::showUpdateError(const std::string& message) {
    present("Update Error", message, {{"ok", "OK"}}, "ok", [](const std::string&) {});
}

void HostUpdaterDriver::showUpdatesFromPackageManager() {
    present("Updates come from your system",
            "This program is updated through the system's package manager or software centre.",
            {{"ok", "OK"}}, "ok", [](const std::string&) {});
}

} // namespace platform
