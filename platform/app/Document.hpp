#pragma once

#include "platform/app/DocumentAlerts.hpp"
#include "platform/app/PrintInfo.hpp"
#include "platform/foundation/FileAccess.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/views/Responder.hpp"
#include "platform/views/WindowController.hpp"

#include <any>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GFileMonitor GFileMonitor;
typedef struct _GFile GFile;

namespace platform {

class DocumentController;
class PrintOperation;
class UndoManager;

// One open file (or an untitled document): its contents through readFromData/dataOfType, its
// undo manager, its window controllers and its life cycle: saving (atomically, in place when
// autosavesInPlace), reverting, closing with the unsaved-changes question, and noticing when
// another program changes the file.
//
// Unsaved changes are counted from the undo manager alone: a step done or redone counts one up,
// one undone counts one down, and the document is edited while the count differs from the count
// at the last save or read. A subclass never sets the state itself.
//
// Documents are made with std::make_shared; main thread only.
class Document : public Responder, public WindowControllerOwner {
public:
    // Seconds after the last change at which a document that autosaves in place saves itself,
    // and at most this many seconds after the first change it has not saved yet, however
    // steadily the typing goes on.
    static constexpr double autosaveDelay = 2;
    static constexpr double autosaveMaximumDelay = 5;

    // How a save would store the document differently from the file it came from (its text no
    // longer fits the file's encoding): the form it was in and the one it would be written in,
    // as a person names them.
    struct FormatChange {
        std::string from;
        std::string to;
    };

    Document();
    ~Document() override;

    // --- What a subclass provides ---
    // Installs the contents of a file; false when the bytes are not a document of this kind.
    virtual bool readFromData(std::string_view data, const std::string& typeName);
    // Reading in two halves, so that a file can be read and decoded off the main thread: a
    // decoder turns the bytes into what installDecodedData then installs on the main thread.
    // The decoder runs on a worker: it is given no document and must touch none. The default
    // decoder keeps the bytes and the default install hands them to readFromData.
    using DecodedData = std::any;
    using Decoder = std::function<DecodedData(std::string bytes)>;
    virtual Decoder decoderForType(const std::string& typeName) const;
    // Installs what this document's decoder made; false when the bytes were not a document of
    // this kind.
    virtual bool installDecodedData(DecodedData decoded, const std::string& typeName);
    // The bytes to write for the current contents.
    virtual std::string dataOfType(const std::string& typeName);
    // What writing the current contents would change about the file's form; nothing when it
    // is written the way it was read. A save asks the user first, and an autosave waits.
    virtual std::optional<FormatChange> formatChangeForSaving() { return std::nullopt; }
    // Whether changes are saved into the file itself, a few seconds after they were made and
    // when a window closes or the program quits, instead of waiting for Save.
    virtual bool autosavesInPlace() const { return false; }
    // Makes the document's window controllers (addWindowController); called once, by showing.
    virtual void makeWindowControllers() {}
    // Adjusts the save panel before it is shown; false: do not show it.
    virtual bool prepareSavePanel(SavePanel& panel);
    // The print job for the document with the given settings over its own print info; null:
    // the document does not print.
    virtual std::shared_ptr<PrintOperation>
    printOperationWithSettings(const PrintInfo::Dictionary& settings);

    // The document's own print settings (page setup).
    const PrintInfo& printInfo() const { return printInfo_; }
    void setPrintInfo(PrintInfo info) { printInfo_ = std::move(info); }
    // "printDocument:": makes the job and runs it, keeping it until it is done.
    void printDocument();

    // --- File ---
    const std::optional<URL>& fileURL() const { return fileURL_; }
    void setFileURL(std::optional<URL> url);
    const std::string& fileType() const { return fileType_; }
    void setFileType(std::string type) { fileType_ = std::move(type); }
    // The file's name, or "Untitled" ("Untitled 2", ...) before it has one.
    std::string displayName() const;
    // The window title: the display name, marked when another program deleted the file.
    std::string windowTitle() const;
    // Another program deleted the file (or moved it to the trash) while the document is open:
    // the text stays, autosaving stops and closing asks.
    bool isFileDeleted() const { return fileDeleted_; }
    // Another program renamed or moved the file to newPath: the document follows it.
    void fileWasMoved(const std::string& newPath);
    void setUntitledNumber(int number) { untitledNumber_ = number; }

    // Reads the file at url into the document; on failure the error says why and the document
    // is unchanged.
    std::optional<FileError> readFromURL(const URL& url, const std::string& typeName);
    // The same without holding up the main thread: the file is checked, read and decoded on a
    // worker, and installed on the main thread in a later turn of the run loop, where done
    // hears nothing (read) or the error (the document unchanged). done is not called when the
    // task was cancelled or the document went away first; the worker's result is then dropped.
    Task readFromURLInBackground(const URL& url, const std::string& typeName,
                                 std::function<void(std::optional<FileError>)> done);

    // --- Change state ---
    std::shared_ptr<UndoManager> undoManager() const override { return undoManager_; }
    bool isDocumentEdited() const { return changeCount_ != savedChangeCount_; }

    // --- Windows ---
    void addWindowController(std::shared_ptr<WindowController> controller);
    void removeWindowController(const WindowController& controller);
    const std::vector<std::shared_ptr<WindowController>>& windowControllers() const {
        return windowControllers_;
    }
    // Makes the window controllers the first time, then shows every window.
    void showWindows();

    // --- Commands (also actions: "saveDocument:", "saveDocumentAs:", "revertDocumentToSaved:",
    // "performClose:" reaches the window) ---
    // Saves to the file (asking for a place when untitled). done(true) once the file holds the
    // document; done(false) when the user cancelled or the write failed (after the error was
    // shown).
    void saveDocument(std::function<void(bool)> done = nullptr);
    void saveDocumentAs(std::function<void(bool)> done = nullptr);
    // Writes the document to path and makes it the document's file.
    bool saveToPath(const std::string& path);
    // Reads the file again, dropping the changes and the undo history.
    bool revertToSaved();
    // Asks, when needed, whether to save; then closes every window and leaves the controller.
    // done(true) when the document closed.
    void canCloseDocument(std::function<void(bool)> done);
    void close();
    // Saves now when the document autosaves in place and is edited: into its file, or for an
    // untitled document into its draft (see setDraftFolder). Never overwrites a file the user
    // may not write, never changes the file's form and never writes back a deleted file: such
    // a document stays edited until the user saves it. A failure is shown the first time only.
    void autosaveIfNeeded();

    // Where an untitled document keeps its text while it has no file, so that a crash loses
    // none of it; empty (the default): nowhere. The draft goes when the document is saved to a
    // file or closed.
    void setDraftFolder(std::string folder) { draftFolder_ = std::move(folder); }
    const std::string& draftPath() const { return draftPath_; }
    // Makes the draft at path this (untitled) document's: its text, edited, is read from it.
    bool restoreDraft(const std::string& path);

    // Another program may have changed the file: compares it with what was read or written
    // last and reloads (no changes here) or asks (changes here). The host's file monitor calls
    // it; so does every save before it writes.
    void checkFileOnDisk();

    // --- Wiring, set by the document controller ---
    void setAlerts(std::shared_ptr<DocumentAlerts> alerts) { alerts_ = std::move(alerts); }
    void setController(std::weak_ptr<DocumentController> controller) {
        controller_ = std::move(controller);
    }
    // For tests that inject faults into saving.
    void setFileSystemCalls(FileSystemCalls* calls) { calls_ = calls; }

    // WindowControllerOwner
    bool windowControllerShouldClose(WindowController& controller) override;
    void windowControllerWillClose(WindowController& controller) override;

    // Responder: the application follows the document in the chain.
    std::shared_ptr<Responder> nextResponder() const override;

private:
    // A file read and decoded (on any thread), to be installed on the main thread.
    struct FileRead {
        FileStamp stamp; // the file as it was before its bytes were read
        DecodedData decoded;
        std::optional<FileError> error;
    };
    static FileRead readAndDecode(const std::string& path, const Decoder& decoder);
    std::optional<FileError> installFileRead(const URL& url, const std::string& typeName,
                                             FileRead read);
    void undoManagerChanged(int change);
    void scheduleAutosave();
    enum class Report { always, once, never };
    bool writeToFile(const std::string& path, Report report);
    void autosave(Report report);
    void writeDraft();
    void removeDraft();
    // Asks what a save to path needs the user's consent to (overwriting a file they may not
    // write, changing the file's form), then then(true) to go on or then(false) to stop.
    void confirmSave(const std::string& path, std::function<void(bool)> then);
    bool mustAskBeforeWriting(const std::string& path);
    bool reloadFromDisk();
    void updateWindowTitles();
    void updateWindowsEditedState();
    void startMonitoring();
    void stopMonitoring();
    void markClean();
    void breakUndoCoalescing();
    // checkFileOnDisk, then then(true) once the document may write its file (nothing changed
    // there, or it was reloaded while unchanged here, or the user chose to keep this version)
    // or then(false) (the user reloaded theirs, or a question is still open). With a question
    // the answer comes later.
    void checkFileOnDisk(std::function<void(bool mayWrite)> then);
    static void onFileChanged(GFileMonitor*, GFile*, GFile*, int event, void* self);

    std::optional<URL> fileURL_;
    std::string fileType_ = "public.plain-text";
    int untitledNumber_ = 1; // 1: "Untitled", n > 1: "Untitled n"
    std::shared_ptr<UndoManager> undoManager_;
    std::uint64_t undoListener_ = 0;
    int changeCount_ = 0;          // steps done minus steps undone since the document began
    int savedChangeCount_ = 0;     // changeCount_ when the file matched; INT_MIN: never again
    FileStamp diskStamp_;          // the file as last read or written
    bool askingAboutDisk_ = false; // a reload question is open

    bool fileDeleted_ = false;           // another program deleted the file; the text is only here
    bool autosaveErrorShown_ = false;    // since the last save that worked
    double firstUnsavedChange_ = -1;     // Clock time of the first change not saved; -1: none
    std::string draftFolder_;            // empty: untitled documents keep no draft
    std::string draftPath_;              // the untitled document's draft, once written
    int draftChangeCount_ = INT_MIN + 1; // changeCount_ when the draft was written

    bool madeWindowControllers_ = false;
    bool closing_ = false;
    std::vector<std::shared_ptr<WindowController>> windowControllers_;
    std::shared_ptr<DocumentAlerts> alerts_;
    std::weak_ptr<DocumentController> controller_;
    FileSystemCalls* calls_ = nullptr; // null: the standard calls
    PrintInfo printInfo_;
    std::shared_ptr<PrintOperation> printing_; // the job being run, kept until it is done
    GFileMonitor* monitor_ = nullptr;          // owned; watches the file while there is one
};

} // namespace platform
