/*
 * Puts the program's questions to the user as GTK dialogs and hands the results back through
 * callbacks. Message questions go through ask(), which reports the chosen response as a string id
 * that each method maps to its own answer type. File choosers go through runChooser(), which keeps
 * the callback on the heap until the user responds. These methods return without waiting for the
 * user, so whatever an answer needs is copied or moved into its closure.
 */
#include "platform/gtk/HostDocumentAlerts.hpp"

#include "platform/app/Application.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/gtk/MessageDialog.hpp"

#include <adwaita.h>

namespace platform {

namespace {

// Shows a message dialog whose responses map to answers; the closure lives until it answers.
void ask(GtkWindow* parent, const std::string& heading, const std::string& body,
         const std::vector<std::pair<std::string, std::string>>& responses,
         const char* defaultResponse, const char* closeResponse,
         std::function<void(const std::string&)> answer,
         const char* destructiveResponse = nullptr) {
    // Each response pairs an id with a label: answer receives the id, the user sees the label. The
    // default response is the one Enter picks, and the close response is reported when the dialog
    // is dismissed without a button.
    GtkWidget* dialog = adw_message_dialog_new(parent, heading.c_str(), body.c_str());
    for (const auto& [id, label] : responses)
        adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), id.c_str(), label.c_str());
    if (defaultResponse)
        adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), defaultResponse);
    if (closeResponse)
        adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), closeResponse);
    if (destructiveResponse)
        adw_message_dialog_set_response_appearance(ADW_MESSAGE_DIALOG(dialog), destructiveResponse,
                                                   ADW_RESPONSE_DESTRUCTIVE);
    presentMessageDialog(dialog, std::move(answer));
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtkFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
        for (const std::string& pattern : filter.patterns)
            gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, gtkFilter);
        // The chooser holds its own reference to the filter, so the one from creation is given up.
        g_object_unref(gtkFilter);
    }
}

// Shows the chooser and returns at once; deliver later turns the response into a call of the
// answer. deliver is a plain function pointer that cannot capture, so its state travels in the
// Answer it is passed.
template <class Answer>
void runChooser(GtkFileChooserNative* chooser, Answer answer,
                void (*deliver)(GtkFileChooser*, int, Answer&)) {
    struct Pending {
        Answer answer;
        void (*deliver)(GtkFileChooser*, int, Answer&);
    };
    // Owned by the response handler below, which deletes it after delivering.
    auto* pending = new Pending{std::move(answer), deliver};
    g_signal_connect(chooser, "response",
                     G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                         auto* pending = static_cast<Pending*>(data);
                         // Delivery comes first, because it reads the chosen files from the dialog
                         // and the callback from pending. Both are released afterwards, the dialog
                         // by dropping the reference its creation returned.
                         pending->deliver(GTK_FILE_CHOOSER(dialog), response, pending->answer);
                         delete pending;
                         g_object_unref(dialog);
                     }),
                     pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

} // namespace

// Answers null when there is no key window or when its host is not a HostWindow; the dialog then
// opens without a parent.
GtkWindow* HostDocumentAlerts::keyDesktopWindow() {
    std::shared_ptr<Window> window = Application::shared()->keyWindow();
    auto* host = window ? dynamic_cast<HostWindow*>(window->host()) : nullptr;
    return host ? host->gtkWindow() : nullptr;
}

void HostDocumentAlerts::askToSaveChanges(const std::string& displayName,
                                          std::function<void(SaveChoice)> answer) {
    ask(parentWindow_(),
        "Do you want to save the changes made to the document “" + displayName + "”?",
        "Your changes will be lost if you don't save them.",
        {{"cancel", "Cancel"}, {"discard", "Don't Save"}, {"save", "Save"}}, "save", "cancel",
        [answer](const std::string& response) {
            // Any id other than save or discard counts as cancel, so dismissing the dialog does
            // not discard the changes.
            answer(response == "save"      ? SaveChoice::save
                   : response == "discard" ? SaveChoice::dontSave
                                           : SaveChoice::cancel);
        });
}

void HostDocumentAlerts::askAboutChangeOnDisk(const std::string& displayName, DiskChange,
                                              std::function<void(ChangedOnDiskChoice)> answer) {
    // Keeping is both the default and the close response, so neither Enter nor dismissal throws
    // away the user's edits; reloading takes a deliberate click.
    ask(parentWindow_(),
        "The file for the document “" + displayName + "” has been changed by another application.",
        "Reload it to see the other application's version and lose your changes, or keep your "
        "version to overwrite the file when you save.",
        {{"keep", "Keep My Version"}, {"reload", "Reload"}}, "keep", "keep",
        [answer](const std::string& response) {
            answer(response == "reload" ? ChangedOnDiskChoice::reload
                                        : ChangedOnDiskChoice::keepMine);
        });
}

void HostDocumentAlerts::askToOverwriteLockedFile(const std::string& displayName,
                                                  std::function<void(bool)> answer) {
    // Enter and dismissal both report cancel, which answers false. Overwriting is marked
    // destructive so that it stands out as the risky button.
    ask(
        parentWindow_(), "The file “" + displayName + "” is locked.",
        "You don't have permission to change this file. Do you want to overwrite it with your "
        "changes anyway? Until you do, your changes are not saved.",
        {{"cancel", "Cancel"}, {"overwrite", "Overwrite"}}, "cancel", "cancel",
        [answer](const std::string& response) { answer(response == "overwrite"); }, "overwrite");
}

void HostDocumentAlerts::askToChangeFormat(const std::string& displayName, const std::string& from,
                                           const std::string& to,
                                           std::function<void(bool)> answer) {
    // The encoding names appear in the text and the button label, but the id stays fixed. With to
    // as "UTF-8" the button reads "Save in UTF-8" and still reports "convert".
    ask(
        parentWindow_(),
        "The document “" + displayName + "” can't be saved in its encoding, " + from + ".",
        "The text now holds characters that " + from + " cannot store. Saving it in " + to +
            " changes how every character outside plain ASCII is stored in the file, which "
            "other programs may then read differently.",
        {{"cancel", "Cancel"}, {"convert", "Save in " + to}}, "cancel", "cancel",
        [answer](const std::string& response) { answer(response == "convert"); }, "convert");
}

void HostDocumentAlerts::showError(const std::string& title, const std::string& message) {
    // The program stays while the message is up, until the person dismisses it. A program
    // started only to open a file that could not be opened has no window besides; without the
    // hold it would end at once and take the message with it.
    GApplication* application = g_application_get_default();
    if (application) {
        // The closure below keeps this raw pointer until the user answers, so it needs a reference
        // of its own besides the hold.
        g_object_ref(application);
        g_application_hold(application);
    }
    ask(parentWindow_(), title, message, {{"ok", "OK"}}, "ok", "ok",
        [application](const std::string&) {
            if (!application)
                return;
            // Ends the hold before dropping the reference, as the release still needs the object.
            // Each hold needs exactly one release, or the program would not end after its last
            // window.
            g_application_release(application);
            g_object_unref(application);
        });
}

void HostDocumentAlerts::chooseSaveLocation(
    const SavePanel& panel, std::function<void(std::optional<std::string>)> answer) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        panel.title.c_str(), parentWindow_(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_current_name(fileChooser, panel.nameFieldStringValue.c_str());
    // Without a directory the chooser picks its own starting folder.
    if (!panel.directory.empty()) {
        GFile* folder = g_file_new_for_path(panel.directory.c_str());
        gtk_file_chooser_set_current_folder(fileChooser, folder, nullptr);
        g_object_unref(folder);
    }
    addFilters(fileChooser, panel.filters);
    using Answer = std::pair<std::function<void(std::optional<std::string>)>, std::string>;
    // The required extension is copied beside the callback, because panel is the caller's
    // reference and may be gone when the user responds.
    runChooser<Answer>(
        chooser, Answer{std::move(answer), panel.requiredExtension},
        +[](GtkFileChooser* fileChooser, int response, Answer& pending) {
            GFile* file =
                response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(fileChooser) : nullptr;
            // The path is null after a cancel and also for a location that has no local path. Both
            // answer an empty optional.
            char* path = file ? g_file_get_path(file) : nullptr;
            std::optional<std::string> result;
            if (path) {
                result = path;
                // A name typed without an extension gets the document's.
                std::string name = result->substr(result->find_last_of('/') + 1);
                // With extension "txt", "/home/me/notes" becomes "/home/me/notes.txt", while
                // "notes.md" stays as typed. Testing the part after the last slash keeps a dot in
                // a folder name, as in "/a.b/notes", from counting as an extension.
                if (!pending.second.empty() && name.find('.') == std::string::npos)
                    *result += "." + pending.second;
            }
            g_free(path);
            if (file)
                g_object_unref(file);
            pending.first(result);
        });
}

void HostDocumentAlerts::chooseFilesToOpen(const OpenPanel& panel,
                                           std::function<void(std::vector<std::string>)> answer) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        panel.title.c_str(), parentWindow_(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), panel.allowsMultipleSelection);
    addFilters(GTK_FILE_CHOOSER(chooser), panel.filters);
    using Answer = std::function<void(std::vector<std::string>)>;
    runChooser<Answer>(
        chooser, std::move(answer), +[](GtkFileChooser* fileChooser, int response, Answer& answer) {
            // Stays empty after a cancel, and the answer is still called, so the caller hears back
            // either way.
            std::vector<std::string> paths;
            if (response == GTK_RESPONSE_ACCEPT) {
                GListModel* files = gtk_file_chooser_get_files(fileChooser);
                for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                    // Both the list and each item taken from it come with a reference that must be
                    // dropped here. Items without a local path are skipped, so there can be fewer
                    // paths than files picked.
                    auto* file = G_FILE(g_list_model_get_item(files, i));
                    if (char* path = g_file_get_path(file)) {
                        paths.push_back(path);
                        g_free(path);
                    }
                    g_object_unref(file);
                }
                g_object_unref(files);
            }
            answer(paths);
        });
}

void HostLinkAlerts::askToOpenLink(const std::string& url, std::function<void(bool)> answer) {
    // Opening takes an explicit click: Enter and dismissal both answer false.
    ask(HostDocumentAlerts::keyDesktopWindow(), "Open this link?",
        url + "\n\nThis link is not a web, mail or file address. Open it only if you trust the "
              "document it comes from.",
        {{"cancel", "Cancel"}, {"open", "Open"}}, "cancel", "cancel",
        [answer](const std::string& response) { answer(response == "open"); });
}

void HostLinkAlerts::showLinkRefused(const std::string&, const std::string& message) {
    // Nothing depends on the response, so the answer does nothing; the url is left out of the
    // dialog.
    ask(HostDocumentAlerts::keyDesktopWindow(), "This link was not opened", message, {{"ok", "OK"}},
        "ok", "ok", [](const std::string&) {});
}

void HostRecentDocuments::noteRecentDocument(const std::string& path) {
    // The recent list stores URIs, so a space in the path becomes %20. The conversion fails for a
    // relative path, and the document is then left out of the list without an error.
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return;
    gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
    g_free(uri);
}

} // namespace platform
