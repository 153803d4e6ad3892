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
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

} // namespace

DocumentController::DocumentController(DocumentFactory factory,
                                       std::shared_ptr<DocumentAlerts> alerts,
                                       std::shared_ptr<RecentDocuments> recents)
    : factory_(std::move(factory)), alerts_(std::move(alerts)), recents_(std::move(recents)) {}

std::shared_ptr<Document> DocumentController::documentForPath(const std::string& path) const {
    std::string wanted = canonicalPath(path);
    for (const auto& document : documents_)
        if (document->fileURL() && canonicalPath(*document->fileURL()->filePath()) == wanted)
            return document;
    return nullptr;
}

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
            drafts.emplace_back(stamp.modificationNanos, path);
        }
        ::closedir(dir);
    }
    std::sort(drafts.begin(), drafts.end()); // in the order they were last written
    int reopened = 0;
    for (const auto& [time, path] : drafts) {
        std::shared_ptr<Document> document = factory_();
        if (!document)
            break;
        addDocument(document);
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
    document->setUntitledNumber(++untitledCount_);
    addDocument(document);
    document->showWindows();
    return document;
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
    if (std::optional<FileError> error =
            document->readFromURL(URL::fileURL(absolute), defaultType_)) {
        if (alerts_)
            alerts_->showError("The document “" + lastPathComponent(path) +
                                   "” could not be opened.",
                               error->description());
        return nullptr;
    }
    addDocument(document);
    noteRecentDocument(absolute);
    document->showWindows();
    return document;
}

void DocumentController::openFiles(const std::vector<std::string>& paths) {
    for (const auto& path : paths)
        openDocument(path);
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
    std::erase_if(documents_, [&](const auto& d) { return d.get() == &document; });
}

void DocumentController::noteRecentDocument(const std::string& path) {
    if (recents_)
        recents_->noteRecentDocument(path);
}

void DocumentController::closeAllDocuments(std::function<void(bool)> done) {
    std::vector<std::weak_ptr<Document>> remaining(documents_.begin(), documents_.end());
    closeNext(std::move(remaining), std::move(done));
}

void DocumentController::closeNext(std::vector<std::weak_ptr<Document>> remaining,
                                   std::function<void(bool)> done) {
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
        if (!closed || !self) {
            done(false);
            return;
        }
        self->closeNext(remaining, done);
    });
}

} // namespace platform
