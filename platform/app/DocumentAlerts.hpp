#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/SavePanel.hpp"

namespace platform {

// The questions and messages of the document layer, asked by the host (dialogs in the GTK host,
// scripted answers in tests). Every answer comes through a callback, at once or later; the
// document does nothing further until it arrives.
class DocumentAlerts {
public:
    enum class SaveChoice { save, dontSave, cancel };
    enum class ChangedOnDiskChoice { reload, keepMine };
    enum class DiskChange { modified, deleted };

    virtual ~DocumentAlerts() = default;

    // "Do you want to save the changes made to the document “name”?"
    virtual void askToSaveChanges(const std::string& displayName,
                                  std::function<void(SaveChoice)> answer) = 0;
    // The file was changed by another program while this one has changes of its own.
    virtual void askAboutChangeOnDisk(const std::string& displayName, DiskChange change,
                                      std::function<void(ChangedOnDiskChoice)> answer) = 0;
    // The file is locked: the user may not write it (its permissions say so). answer(true):
    // overwrite it all the same; answer(false): leave it alone.
    virtual void askToOverwriteLockedFile(const std::string& displayName,
                                          std::function<void(bool)> answer) = 0;
    // The text no longer fits the encoding the file is stored in: saving it would store the
    // whole file in another form (from, to: the forms' names). answer(true): save it so;
    // answer(false): do not save.
    virtual void askToChangeFormat(const std::string& displayName, const std::string& from,
                                   const std::string& to, std::function<void(bool)> answer) = 0;
    // A file could not be read or written; the message says why.
    virtual void showError(const std::string& title, const std::string& message) = 0;
    // The save panel: where to save a document (a file-system path), nothing when cancelled.
    virtual void chooseSaveLocation(const SavePanel& panel,
                                    std::function<void(std::optional<std::string>)> answer) = 0;
    // The open panel: the files to open (none when cancelled).
    virtual void chooseFilesToOpen(const OpenPanel& panel,
                                   std::function<void(std::vector<std::string>)> answer) {
        (void)panel;
        answer({});
    }
};

// The desktop's list of recently used files (GtkRecentManager in the GTK host).
class RecentDocuments {
public:
    virtual ~RecentDocuments() = default;
    virtual void noteRecentDocument(const std::string& path) = 0;
};

} // namespace platform
