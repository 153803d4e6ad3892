#include "platform/app/Document.hpp"

#include "platform/app/Application.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/app/PrintOperation.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/DelayedPerform.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr int neverClean = INT_MIN; // savedChangeCount_ that no change count reaches
constexpr std::string_view autosaveKey = "autosaveDocument";
} // namespace

Document::Document() : undoManager_(std::make_shared<UndoManager>()) {
    undoListener_ = undoManager_->addChangeListener(
        [this](UndoManager::Change change) { undoManagerChanged(int(change)); });
    addAction("saveDocument:", [this](ActionSender*) { saveDocument(); });
    addAction("saveDocumentAs:", [this](ActionSender*) { saveDocumentAs(); });
    addAction("revertDocumentToSaved:", [this](ActionSender*) { revertToSaved(); });
    addAction("printDocument:", [this](ActionSender*) { printDocument(); });
}

Document::~Document() {
    stopMonitoring();
    undoManager_->removeChangeListener(undoListener_);
}

bool Document::readFromData(std::string_view, const std::string&) { return false; }

Document::Decoder Document::decoderForType(const std::string&) const {
    return [](std::string bytes) { return DecodedData(std::move(bytes)); };
}

bool Document::installDecodedData(DecodedData decoded, const std::string& typeName) {
    const auto* bytes = std::any_cast<std::string>(&decoded);
    return bytes && readFromData(*bytes, typeName);
}

std::string Document::dataOfType(const std::string&) { return {}; }

bool Document::prepareSavePanel(SavePanel&) { return true; }

std::shared_ptr<PrintOperation> Document::printOperationWithSettings(const PrintInfo::Dictionary&) {
    return nullptr;
}

void Document::printDocument() {
    if (printing_)
        return; // one job at a time
    printing_ = printOperationWithSettings({});
    if (!printing_)
        return;
    std::shared_ptr<PrintOperation> job = printing_; // alive while it runs, even if done at once
    std::weak_ptr<Responder> weak = weak_from_this();
    job->runOperation([weak](bool) {
        if (auto self = std::static_pointer_cast<Document>(weak.lock()))
            self->printing_.reset();
    });
}

// --- File ---

void Document::setFileURL(std::optional<URL> url) {
    fileURL_ = std::move(url);
    updateWindowTitles();
}

std::string Document::displayName() const {
    if (fileURL_)
        return fileURL_->lastPathComponent();
    if (untitledNumber_ <= 1)
        return "Untitled";
    return "Untitled " + std::to_string(untitledNumber_);
}

std::string Document::windowTitle() const {
    return fileDeleted_ ? displayName() + " (deleted)" : displayName();
}

Document::FileRead Document::readAndDecode(const std::string& path, const Decoder& decoder) {
    FileRead read;
    read.stamp = FileStamp::of(path);
    FileContents contents = readWholeFile(path);
    if (contents.error)
        read.error = std::move(contents.error);
    else
        read.decoded = decoder(std::move(contents.bytes));
    return read;
}

std::optional<FileError> Document::readFromURL(const URL& url, const std::string& typeName) {
    requireMainThread();
    std::string path = url.filePath().value_or(url.string());
    return installFileRead(url, typeName, readAndDecode(path, decoderForType(typeName)));
}

Task Document::readFromURLInBackground(const URL& url, const std::string& typeName,
                                       std::function<void(std::optional<FileError>)> done) {
    requireMainThread();
    std::weak_ptr<Responder> weak = weak_from_this();
    return Task::run([weak, url, typeName, done = std::move(done),
                      decoder = decoderForType(typeName)]() -> Task {
        std::string path = url.filePath().value_or(url.string());
        auto work = [path, decoder] { return readAndDecode(path, decoder); };
        FileRead read = co_await detached(TaskPriority::userInitiated, std::move(work));
        auto self = std::static_pointer_cast<Document>(weak.lock());
        if (isCancelled() || !self)
            co_return;
        std::optional<FileError> error = self->installFileRead(url, typeName, std::move(read));
        if (done)
            done(std::move(error));
    });
}

std::optional<FileError> Document::installFileRead(const URL& url, const std::string& typeName,
                                                   FileRead read) {
    std::string path = url.filePath().value_or(url.string());
    if (read.error)
        return read.error;
    if (!installDecodedData(std::move(read.decoded), typeName))
        return FileError{EILSEQ, path};
    // Saves of this file that were killed half way left their temporary files behind.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    removeStaleSaveTemporaries(path, std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    fileType_ = typeName;
    diskStamp_ = read.stamp;
    undoManager_->removeAllActions();
    markClean();
    setFileURL(url);
    startMonitoring();
    return std::nullopt;
}

// --- Change state ---

void Document::undoManagerChanged(int change) {
    switch (UndoManager::Change(change)) {
    case UndoManager::Change::done:
    case UndoManager::Change::redone:
        ++changeCount_;
        break;
    case UndoManager::Change::undone:
        --changeCount_;
        break;
    case UndoManager::Change::cleared:
        // The steps back to the saved state are gone: edited stays edited for good.
        if (isDocumentEdited())
            savedChangeCount_ = neverClean;
        return;
    }
    updateWindowsEditedState();
    scheduleAutosave();
}

void Document::updateWindowsEditedState() {
    for (const auto& controller : windowControllers_)
        if (auto window = controller->window())
            window->setDocumentEdited(isDocumentEdited());
}

void Document::markClean() {
    changeCount_ = 0;
    savedChangeCount_ = 0;
    firstUnsavedChange_ = -1;
    cancelPerform(weak_from_this(), autosaveKey);
    breakUndoCoalescing();
    updateWindowsEditedState();
}

// A text view adds the characters typed in a row to the undo step the first one registered,
// without telling the undo manager again. After the file was written or read, typing on must
// start a step of its own, or the document would never count it as a change: it would close
// without saving it, or reload another program's version over it.
void Document::breakUndoCoalescing() {
    std::function<void(View&)> visit = [&visit](View& view) {
        if (auto* textView = dynamic_cast<TextView*>(&view))
            textView->breakUndoCoalescing();
        for (const auto& subview : view.subviews())
            visit(*subview);
    };
    for (const auto& controller : windowControllers_)
        if (auto window = controller->window())
            if (auto content = window->contentView())
                visit(*content);
}

// The save comes autosaveDelay after the last change, and never later than
// autosaveMaximumDelay after the first change it would save: steady typing is saved as well.
void Document::scheduleAutosave() {
    if (!autosavesInPlace())
        return;
    std::weak_ptr<Responder> self = weak_from_this();
    cancelPerform(self, autosaveKey);
    if (!isDocumentEdited()) {
        firstUnsavedChange_ = -1;
        return;
    }
    double now = Clock::current().now();
    if (firstUnsavedChange_ < 0)
        firstUnsavedChange_ = now;
    double delay =
        std::min(autosaveDelay, std::max(0.0, firstUnsavedChange_ + autosaveMaximumDelay - now));
    performAfter(delay, self, autosaveKey, [](Responder& responder) {
        auto& document = static_cast<Document&>(responder);
        // The next change starts the count anew, whether this save writes or has to wait.
        document.firstUnsavedChange_ = -1;
        document.autosaveIfNeeded();
    });
}

void Document::autosaveIfNeeded() { autosave(Report::once); }

void Document::autosave(Report report) {
    if (!autosavesInPlace() || !isDocumentEdited() || askingAboutDisk_ || closing_)
        return;
    if (!fileURL_) {
        writeDraft();
        return;
    }
    // A deleted file is written again only when the user saves it.
    if (fileDeleted_)
        return;
    // When another program changed the file the user decides first; keeping this version
    // writes it as soon as they have.
    std::weak_ptr<Responder> weak = weak_from_this();
    checkFileOnDisk([weak, report](bool mayWrite) {
        auto self = std::static_pointer_cast<Document>(weak.lock());
        if (!self || !mayWrite || !self->isDocumentEdited() || !self->fileURL_ ||
            self->fileDeleted_)
            return;
        std::string path = *self->fileURL_->filePath();
        // What needs the user's consent waits for a save they ask for; the document stays
        // edited meanwhile.
        if (self->mustAskBeforeWriting(path))
            return;
        self->writeToFile(path, report);
    });
}

// --- Drafts of untitled documents ---

void Document::writeDraft() {
    if (draftFolder_.empty() || changeCount_ == draftChangeCount_)
        return;
    if (draftPath_.empty()) {
        if (g_mkdir_with_parents(draftFolder_.c_str(), 0700) != 0)
            return;
        std::string path = draftFolder_ + "/untitled-XXXXXX.md";
        int fd = ::mkstemps(path.data(), 3);
        if (fd < 0)
            return;
        ::close(fd);
        draftPath_ = path;
    }
    int countBeingSaved = changeCount_;
    FileSystemCalls& calls = calls_ ? *calls_ : FileSystemCalls::standard();
    if (!writeFileAtomically(draftPath_, dataOfType(fileType_), calls))
        draftChangeCount_ = countBeingSaved;
    // The draft is no file of the user's: the document stays edited, and a draft that could
    // not be written is tried again after the next change.
}

void Document::removeDraft() {
    if (draftPath_.empty())
        return;
    ::unlink(draftPath_.c_str());
    draftPath_.clear();
    draftChangeCount_ = INT_MIN + 1;
}

bool Document::restoreDraft(const std::string& path) {
    FileContents contents = readWholeFile(path);
    if (contents.error || !readFromData(contents.bytes, fileType_))
        return false;
    undoManager_->removeAllActions();
    markClean();
    draftPath_ = path;
    draftChangeCount_ = changeCount_;
    savedChangeCount_ = neverClean; // its text is in no file of the user's yet
    updateWindowsEditedState();
    return true;
}

// --- Saving ---

bool Document::writeToFile(const std::string& path, Report report) {
    int countBeingSaved = changeCount_;
    std::string bytes = dataOfType(fileType_);
    FileSystemCalls& calls = calls_ ? *calls_ : FileSystemCalls::standard();
    if (std::optional<FileError> error = writeFileAtomically(path, bytes, calls)) {
        // The text stays in memory and the document stays edited, so nothing is lost. An
        // autosave that keeps failing says so once, not after every pause in typing.
        bool show = report == Report::always || (report == Report::once && !autosaveErrorShown_);
        if (report == Report::once)
            autosaveErrorShown_ = true;
        if (show && alerts_)
            alerts_->showError("The document “" + displayName() + "” could not be saved.",
                               error->description());
        return false;
    }
    autosaveErrorShown_ = false;
    savedChangeCount_ = countBeingSaved;
    if (changeCount_ == countBeingSaved)
        firstUnsavedChange_ = -1;
    diskStamp_ = FileStamp::of(path);
    breakUndoCoalescing();
    updateWindowsEditedState();
    return true;
}

bool Document::saveToPath(const std::string& path) {
    requireMainThread();
    if (!writeToFile(path, Report::always))
        return false;
    removeDraft();
    bool moved = !fileURL_ || fileURL_->filePath() != path;
    if (moved || fileDeleted_) {
        fileDeleted_ = false;
        setFileURL(URL::fileURL(path));
        startMonitoring();
        if (auto controller = controller_.lock())
            controller->noteRecentDocument(path);
    }
    cancelPerform(weak_from_this(), autosaveKey);
    return true;
}

void Document::saveDocument(std::function<void(bool)> done) {
    if (!fileURL_) {
        saveDocumentAs(std::move(done));
        return;
    }
    // When another program changed the file the save waits for the user's answer: keeping
    // this version goes on with it, reloading theirs ends it.
    std::weak_ptr<Responder> weak = weak_from_this();
    checkFileOnDisk([weak, done](bool mayWrite) {
        auto self = std::static_pointer_cast<Document>(weak.lock());
        if (!self || !mayWrite || !self->fileURL_) {
            if (done)
                done(false);
            return;
        }
        std::string path = *self->fileURL_->filePath();
        self->confirmSave(path, [weak, done, path](bool confirmed) {
            auto self = std::static_pointer_cast<Document>(weak.lock());
            bool saved = self && confirmed && self->saveToPath(path);
            if (done)
                done(saved);
        });
    });
}

bool Document::mustAskBeforeWriting(const std::string& path) {
    if (!mayWriteFile(path))
        return true;
    // A draft becomes a new file: there is no form of the user's to keep.
    return fileURL_ && formatChangeForSaving().has_value();
}

void Document::confirmSave(const std::string& path, std::function<void(bool)> then) {
    std::weak_ptr<Responder> weak = weak_from_this();
    auto askAboutFormat = [weak, then](bool goOn) {
        auto self = std::static_pointer_cast<Document>(weak.lock());
        if (!self || !goOn) {
            then(false);
            return;
        }
        std::optional<FormatChange> change =
            self->fileURL_ ? self->formatChangeForSaving() : std::nullopt;
        if (!change) {
            then(true);
            return;
        }
        if (!self->alerts_) {
            then(false); // nobody to ask: the file keeps its form
            return;
        }
        self->alerts_->askToChangeFormat(self->displayName(), change->from, change->to, then);
    };
    if (mayWriteFile(path)) {
        askAboutFormat(true);
        return;
    }
    if (!alerts_) {
        then(false);
        return;
    }
    alerts_->askToOverwriteLockedFile(lastPathComponent(path), askAboutFormat);
}

void Document::saveDocumentAs(std::function<void(bool)> done) {
    if (!alerts_) {
        if (done)
            done(false);
        return;
    }
    SavePanel panel;
    panel.nameFieldStringValue = fileURL_ ? displayName() : displayName() + ".md";
    if (fileURL_) {
        std::string path = *fileURL_->filePath();
        panel.directory = path.substr(0, path.find_last_of('/') + 1);
    }
    if (!prepareSavePanel(panel)) {
        if (done)
            done(false);
        return;
    }
    std::weak_ptr<Responder> weak = weak_from_this();
    alerts_->chooseSaveLocation(panel, [weak, done](std::optional<std::string> path) {
        auto self = std::static_pointer_cast<Document>(weak.lock());
        if (!self || !path) {
            if (done)
                done(false);
            return;
        }
        self->confirmSave(*path, [weak, done, path](bool confirmed) {
            auto self = std::static_pointer_cast<Document>(weak.lock());
            bool saved = self && confirmed && self->saveToPath(*path);
            if (done)
                done(saved);
        });
    });
}

bool Document::revertToSaved() {
    if (!fileURL_)
        return false;
    return reloadFromDisk();
}

bool Document::reloadFromDisk() {
    std::string path = *fileURL_->filePath();
    FileStamp stamp = FileStamp::of(path);
    FileContents contents = readWholeFile(path);
    if (contents.error || !readFromData(contents.bytes, fileType_)) {
        FileError error = contents.error.value_or(FileError{EILSEQ, path});
        if (alerts_)
            alerts_->showError("The document “" + displayName() + "” could not be reverted.",
                               error.description());
        return false;
    }
    diskStamp_ = stamp;
    if (fileDeleted_) {
        fileDeleted_ = false;
        updateWindowTitles();
    }
    undoManager_->removeAllActions();
    markClean();
    return true;
}

// --- Changes on disk ---

void Document::checkFileOnDisk() { checkFileOnDisk(nullptr); }

void Document::checkFileOnDisk(std::function<void(bool)> then) {
    auto proceed = [&then](bool mayWrite) {
        if (then)
            then(mayWrite);
    };
    if (askingAboutDisk_) {
        proceed(false); // the open question decides; nothing is written meanwhile
        return;
    }
    if (!fileURL_ || closing_) {
        proceed(true);
        return;
    }
    std::string path = *fileURL_->filePath();
    FileStamp now = FileStamp::of(path);
    if (now == diskStamp_) {
        proceed(true);
        return;
    }
    if (!now.exists) {
        // Deleted: keep the text and say so in the title. Only a save the user asks for
        // writes the file again; the document is edited so that closing asks about it.
        diskStamp_ = now;
        bool wasDeleted = fileDeleted_;
        fileDeleted_ = true;
        if (!isDocumentEdited())
            savedChangeCount_ = neverClean;
        cancelPerform(weak_from_this(), autosaveKey);
        updateWindowTitles();
        updateWindowsEditedState();
        if (!wasDeleted && alerts_ && !autosavesInPlace())
            alerts_->showError("The file for the document “" + displayName() +
                                   "” has been deleted.",
                               "The text is kept; save the document to write it again.");
        proceed(true);
        return;
    }
    if (fileDeleted_) {
        fileDeleted_ = false; // a file of that name is back
        updateWindowTitles();
    }
    if (!isDocumentEdited()) {
        reloadFromDisk();
        proceed(true);
        return;
    }
    if (!alerts_) {
        diskStamp_ = now; // nobody to ask: keep the changes made here
        proceed(true);
        return;
    }
    askingAboutDisk_ = true;
    std::weak_ptr<Responder> weak = weak_from_this();
    alerts_->askAboutChangeOnDisk(
        displayName(), DocumentAlerts::DiskChange::modified,
        [weak, now, then = std::move(then)](DocumentAlerts::ChangedOnDiskChoice choice) {
            auto self = std::static_pointer_cast<Document>(weak.lock());
            if (!self)
                return;
            self->askingAboutDisk_ = false;
            const bool keepMine = choice == DocumentAlerts::ChangedOnDiskChoice::keepMine;
            if (keepMine)
                self->diskStamp_ = now; // theirs is overwritten by the next save
            else
                self->reloadFromDisk();
            if (then)
                then(keepMine);
        });
}

void Document::fileWasMoved(const std::string& newPath) {
    if (!fileURL_ || closing_)
        return;
    // A move to the trash is a deletion: saving there would hide the text from the user.
    std::string trash = std::string(g_get_user_data_dir()) + "/Trash/";
    FileStamp stamp = FileStamp::of(newPath);
    if (newPath.starts_with(trash) || !stamp.exists) {
        checkFileOnDisk();
        return;
    }
    // The stamp is the file's, not its name's: when the file was not changed on the way, the
    // check below finds nothing to do.
    setFileURL(URL::fileURL(newPath));
    startMonitoring();
    if (auto controller = controller_.lock())
        controller->noteRecentDocument(newPath);
    checkFileOnDisk();
}

void Document::onFileChanged(GFileMonitor*, GFile* file, GFile* other, int event, void* data) {
    auto* self = static_cast<Document*>(data);
    switch (GFileMonitorEvent(event)) {
    case G_FILE_MONITOR_EVENT_RENAMED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
        // Our file renamed to another name: follow it. (A file renamed over ours arrives as a
        // rename too, with ours as the other file; that is a change of ours.)
        if (other && self->fileURL_) {
            char* path = g_file_get_path(file);
            char* otherPath = g_file_get_path(other);
            bool ours = path && *self->fileURL_->filePath() == path;
            std::string moved = otherPath ? otherPath : "";
            g_free(path);
            g_free(otherPath);
            if (ours && !moved.empty()) {
                self->fileWasMoved(moved);
                break;
            }
        }
        self->checkFileOnDisk();
        break;
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
        self->checkFileOnDisk();
        break;
    default:
        break;
    }
}

void Document::startMonitoring() {
    stopMonitoring();
    if (!fileURL_)
        return;
    GFile* file = g_file_new_for_path(fileURL_->filePath()->c_str());
    // Watching the file (not the folder) with WATCH_MOVES still reports a rename over it, which
    // is how most editors save.
    monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor_)
        g_signal_connect(monitor_, "changed", G_CALLBACK(onFileChanged), this);
}

void Document::stopMonitoring() {
    if (!monitor_)
        return;
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_file_monitor_cancel(monitor_);
    g_object_unref(monitor_);
    monitor_ = nullptr;
}

// --- Windows ---

void Document::addWindowController(std::shared_ptr<WindowController> controller) {
    if (!controller)
        return;
    controller->setDocument(weak_from_this());
    if (auto window = controller->window())
        window->setUndoManager(undoManager_);
    windowControllers_.push_back(std::move(controller));
    updateWindowTitles();
    updateWindowsEditedState();
}

void Document::removeWindowController(const WindowController& controller) {
    std::erase_if(windowControllers_, [&](const auto& c) { return c.get() == &controller; });
}

void Document::showWindows() {
    if (!madeWindowControllers_) {
        madeWindowControllers_ = true;
        makeWindowControllers();
    }
    for (const auto& controller : std::vector(windowControllers_)) {
        std::shared_ptr<Window> window = controller->window();
        if (window && !window->host())
            Application::shared()->presentWindow(window);
        controller->showWindow(this);
    }
}

void Document::updateWindowTitles() {
    for (const auto& controller : windowControllers_)
        if (auto window = controller->window())
            window->setTitle(windowTitle());
}

// --- Closing ---

bool Document::windowControllerShouldClose(WindowController&) {
    if (windowControllers_.size() > 1)
        return true; // the document stays open in its other windows
    // The document closes its last window itself once the question (if any) is answered.
    canCloseDocument([](bool) {});
    return false;
}

void Document::windowControllerWillClose(WindowController& controller) {
    std::shared_ptr<Responder> self = shared_from_this();
    removeWindowController(controller);
    if (windowControllers_.empty() && madeWindowControllers_ && !closing_) {
        autosave(Report::never);
        close();
    }
}

void Document::canCloseDocument(std::function<void(bool)> done) {
    if (!isDocumentEdited()) {
        close();
        done(true);
        return;
    }
    if (autosavesInPlace() && fileURL_) {
        // Quietly: when it fails the question below comes alone, and its Save shows why.
        autosave(Report::never);
        if (!isDocumentEdited()) {
            close();
            done(true);
            return;
        }
    }
    if (!alerts_) {
        done(false);
        return;
    }
    std::weak_ptr<Responder> weak = weak_from_this();
    alerts_->askToSaveChanges(displayName(), [weak, done](DocumentAlerts::SaveChoice choice) {
        auto self = std::static_pointer_cast<Document>(weak.lock());
        if (!self || choice == DocumentAlerts::SaveChoice::cancel) {
            done(false);
            return;
        }
        if (choice == DocumentAlerts::SaveChoice::dontSave) {
            self->close();
            done(true);
            return;
        }
        self->saveDocument([weak, done](bool saved) {
            auto self = std::static_pointer_cast<Document>(weak.lock());
            if (saved && self)
                self->close();
            done(saved && self);
        });
    });
}

void Document::close() {
    if (closing_)
        return;
    closing_ = true;
    std::shared_ptr<Responder> self = shared_from_this();
    cancelPerform(weak_from_this(), autosaveKey);
    stopMonitoring();
    // Closed without saving, by the user's choice or with nothing to save: the draft goes.
    removeDraft();
    std::vector<std::shared_ptr<WindowController>> controllers = std::move(windowControllers_);
    windowControllers_.clear();
    for (const auto& controller : controllers)
        controller->close();
    if (auto controller = controller_.lock())
        controller->removeDocument(*this);
}

std::shared_ptr<Responder> Document::nextResponder() const {
    if (auto controller = controller_.lock())
        if (auto next = controller->nextResponderAfterDocuments())
            return next;
    return Responder::nextResponder();
}

} // namespace platform
