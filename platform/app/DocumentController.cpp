/*
 * Tracks documents from the request to the close. A request to open a path first looks for an open
 * document with the same canonical path and only then asks the factory for a new one; documents
 * join documents_ through addDocument, which hands them the shared alerts, type and draft folder.
 * Background openings wait in openings_, keyed by canonical path, until finishOpening or
 * cancelOpenings takes them out and answers their callbacks. Closing walks a snapshot of the
 * documents, moving on only after each one has answered.
 */
#include "platform/app/DocumentController.hpp"

#include "platform/app/Document.hpp"
#include "platform/foundation/MainThread.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace platform {

namespace {

// The same file under any spelling of its path (relative, through links).
std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist, so such a path is compared exactly as it was
    // spelled.
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

} // namespace

DocumentController::DocumentController(DocumentFactory factory,
                                       std::shared_ptr<DocumentAlerts> alerts,
                                       std::shared_ptr<RecentDocuments> recents)
    : factory_(std::move(factory)), alerts_(std::move(alerts)), recents_(std::move(recents)) {}

// Both sides are resolved at the time of the call, so a link and its target find the same
// document. Documents without a file URL are passed over.
std::shared_ptr<Document> DocumentController::documentForPath(const std::string& path) const {
    std::string wanted = canonicalPath(path);
    for (const auto& document : documents_)
        if (document->fileURL() && canonicalPath(*document->fileURL()->filePath()) == wanted)
            return document;
    return nullptr;
}

// Sets the document up before it is listed. The controller is passed weakly, because documents_
// already owns the document and a strong pointer back would keep both alive.
void DocumentController::addDocument(const std::shared_ptr<Document>& document) {
    document->setAlerts(alerts_);
    document->setController(weak_from_this());
    document->setFileType(defaultType_);
    document->setDraftFolder(draftFolder_);
    documents_.push_back(document);
}

int DocumentController::reopenDrafts() {
    requireMainThread();
    if (draftFolder_.empty())
        return 0;
    std::vector<std::pair<std::int64_t, std::string>> drafts;
    if (DIR* dir = ::opendir(draftFolder_.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (!name.starts_with("untitled-") || !name.ends_with(".md"))
                continue;
            std::string path = draftFolder_ + "/" + name;
            FileStamp stamp = FileStamp::of(path);
            if (!stamp.exists)
                continue;
            if (stamp.size == 0) {
                ::unlink(path.c_str()); // made, then ended before any text was in it
                continue;
            }
            // The time comes first in the pair, so it decides the sort; drafts with equal times
            // fall back to the order of their paths.
            drafts.emplace_back(stamp.modificationNanos, path);
        }
        ::closedir(dir);
    }
    std::sort(drafts.begin(), drafts.end()); // in the order they were last written
    int reopened = 0;
    for (const auto& [time, path] : drafts) {
        std::shared_ptr<Document> document = factory_();
        // Without a document there is nothing to restore into: the drafts not reached yet stay on
        // disk and are not counted.
        if (!document)
            break;
        addDocument(document);
        // The document is listed before its draft is restored, so a failed restore has to take it
        // out again. It uses up no untitled number.
        if (!document->restoreDraft(path)) {
            removeDocument(*document);
            continue;
        }
        document->setUntitledNumber(++untitledCount_);
        document->showWindows();
        ++reopened;
    }
    return reopened;
}

std::shared_ptr<Document> DocumentController::newDocument() {
    requireMainThread();
    std::shared_ptr<Document> document = factory_();
    if (!document)
        return nullptr;
    // The count is shared with reopenDrafts: after two reopened drafts the first new document gets
    // number 3.
    document->setUntitledNumber(++untitledCount_);
    addDocument(document);
    document->showWindows();
    return document;
}

void DocumentController::showOpenError(const std::string& path, const FileError& error) {
    if (alerts_)
        alerts_->showError("The document “" + lastPathComponent(path) + "” could not be opened.",
                           error.description());
}

std::shared_ptr<Document> DocumentController::openDocument(const std::string& path) {
    requireMainThread();
    if (auto open = documentForPath(path)) {
        open->showWindows();
        return open;
    }
    std::shared_ptr<Document> document = factory_();
    if (!document)
        return nullptr;
    std::string absolute = canonicalPath(path);
    // The file is read before the document is added, so one that cannot be read never enters
    // documents_ or the recent files.
    if (std::optional<FileError> error =
            document->readFromURL(URL::fileURL(absolute), defaultType_)) {
        showOpenError(path, *error);
        return nullptr;
    }
    addDocument(document);
    noteRecentDocument(absolute);
    document->showWindows();
    return document;
}

void DocumentController::openDocument(const std::string& path, OpenCompletion done) {
    requireMainThread();
    if (auto open = documentForPath(path)) {
        open->showWindows();
        if (done)
            done(open);
        return;
    }
    std::string absolute = canonicalPath(path);
    // A second request for a file still being read joins the first: its callback is queued on the
    // same opening and gets the same answer.
    for (Opening& opening : openings_)
        if (opening.path == absolute) {
            if (done)
                opening.done.push_back(std::move(done));
            return;
        }
    std::shared_ptr<Document> document = factory_();
    if (!document) {
        if (done)
            done(nullptr);
        return;
    }
    Opening opening{absolute, document, {}, {}};
    if (done)
        opening.done.push_back(std::move(done));
    // The completion finds its opening by path in openings_, so it has to run after the push at
    // the end of this method. It holds the controller weakly and does nothing once the controller
    // is gone.
    std::weak_ptr<DocumentController> weak = weak_from_this();
    opening.reading = document->readFromURLInBackground(
        URL::fileURL(absolute), defaultType_,
        [weak, absolute, path](std::optional<FileError> error) {
            if (auto self = weak.lock())
                self->finishOpening(absolute, path, std::move(error));
        });
    openings_.push_back(std::move(opening));
}

void DocumentController::finishOpening(const std::string& path, const std::string& shownPath,
                                       std::optional<FileError> error) {
    auto found = std::find_if(openings_.begin(), openings_.end(),
                              [&](const Opening& opening) { return opening.path == path; });
    // cancelOpenings may have taken the opening away while the file was being read; the late
    // result then adds no document and shows no error.
    if (found == openings_.end())
        return;
    // The opening leaves the list before any callback runs: a callback may open another file, and
    // a push to openings_ could invalidate the iterator.
    Opening opening = std::move(*found);
    openings_.erase(found);
    std::shared_ptr<Document> document;
    if (error) {
        // The error names the path as it was asked for, while the lookup above needs the canonical
        // one.
        showOpenError(shownPath, *error);
    } else {
        document = opening.document;
        addDocument(document);
        noteRecentDocument(path);
        document->showWindows();
    }
    for (const OpenCompletion& done : opening.done)
        done(document);
}

void DocumentController::cancelOpenings() {
    // The documents go with their openings; their readings finish on the workers and find
    // nobody to give the text to.
    std::vector<Opening> cancelled = std::move(openings_);
    // The list is empty before the first callback runs, so a callback that opens a file starts a
    // new opening that the loop below does not cancel.
    openings_.clear();
    for (Opening& opening : cancelled) {
        opening.reading.cancel();
        for (const OpenCompletion& done : opening.done)
            done(nullptr);
    }
}

void DocumentController::openFiles(const std::vector<std::string>& paths,
                                   std::function<void(std::size_t)> done) {
    struct Progress {
        std::size_t waiting = 0;
        std::size_t opened = 0;
        std::function<void(std::size_t)> done;
    };
    // waiting starts at the full number of paths because openDocument can answer at once for a
    // file already open; counting up in the loop could reach zero too early. With three paths of
    // which one fails, done hears 2. The same file given twice counts twice.
    auto progress = std::make_shared<Progress>(Progress{paths.size(), 0, std::move(done)});
    // With no paths the loop below makes no callback, so the answer has to come from here.
    if (paths.empty() && progress->done)
        progress->done(0);
    for (const auto& path : paths)
        openDocument(path, [progress](std::shared_ptr<Document> document) {
            progress->opened += document ? 1 : 0;
            if (--progress->waiting == 0 && progress->done)
                progress->done(progress->opened);
        });
}

void DocumentController::openDocumentWithPanel() {
    if (!alerts_)
        return;
    std::weak_ptr<DocumentController> weak = weak_from_this();
    alerts_->chooseFilesToOpen(OpenPanel(), [weak](std::vector<std::string> paths) {
        if (auto self = weak.lock())
            self->openFiles(paths);
    });
}

void DocumentController::removeDocument(const Document& document) {
    // Matched by address; a document that is not listed changes nothing. The list may hold the
    // last owner, so the caller needs its own if it goes on using the document.
    std::erase_if(documents_, [&](const auto& d) { return d.get() == &document; });
}

void DocumentController::noteRecentDocument(const std::string& path) {
    if (recents_)
        recents_->noteRecentDocument(path);
}

void DocumentController::closeAllDocuments(std::function<void(bool)> done) {
    cancelOpenings();
    // A copy, because documents_ can change while the closing waits for answers; weak, so that it
    // does not keep closed documents alive.
    std::vector<std::weak_ptr<Document>> remaining(documents_.begin(), documents_.end());
    closeNext(std::move(remaining), std::move(done));
}

// Takes one document off the front, asks it to close, and calls itself with the rest from the
// answer. done must be callable, as it is not checked here.
void DocumentController::closeNext(std::vector<std::weak_ptr<Document>> remaining,
                                   std::function<void(bool)> done) {
    // Documents that went away since the snapshot count as closed.
    while (!remaining.empty() && remaining.front().expired())
        remaining.erase(remaining.begin());
    if (remaining.empty()) {
        done(true);
        return;
    }
    std::shared_ptr<Document> document = remaining.front().lock();
    remaining.erase(remaining.begin());
    std::weak_ptr<DocumentController> weak = weak_from_this();
    document->canCloseDocument([weak, remaining, done](bool closed) {
        auto self = weak.lock();
        // A refusal ends the whole round: later documents are not asked, and those already closed
        // stay closed. A controller that is gone also answers false.
        if (!closed || !self) {
            done(false);
            return;
        }
        self->closeNext(remaining, done);
    });
}

} // namespace platform
