#pragma once

#include "platform/app/DocumentAlerts.hpp"
#include "platform/foundation/FileAccess.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Document;
class Responder;

// Keeps the open documents: makes new untitled ones (numbered "Untitled", "Untitled 2", ...),
// opens files (one document per file: opening an open file shows its windows again), notes
// recent files, and closes everything when the program quits.
//
// Made with std::make_shared; main thread only.
class DocumentController : public std::enable_shared_from_this<DocumentController> {
public:
    using DocumentFactory = std::function<std::shared_ptr<Document>()>;

    DocumentController(DocumentFactory factory, std::shared_ptr<DocumentAlerts> alerts,
                       std::shared_ptr<RecentDocuments> recents = nullptr);

    const std::vector<std::shared_ptr<Document>>& documents() const { return documents_; }
    std::shared_ptr<Document> documentForPath(const std::string& path) const;

    // "newDocument:": an untitled document with its windows shown.
    std::shared_ptr<Document> newDocument();
    // Opens the file (or shows the document that has it open already), reading it on this
    // thread. On a read error the error is shown and nothing is returned.
    std::shared_ptr<Document> openDocument(const std::string& path);
    // Opens the file without holding up the main thread: it is read and decoded on a worker,
    // and the document is added and its windows shown once its contents are in (the window
    // never shows an empty text that the file then replaces). On a read error the error is
    // shown as above. done (may be empty) hears the document, or null after an error or when
    // the opening was called off (closeAllDocuments). A file open already shows its windows at
    // once; a file being read already is not read again: done waits for that reading.
    using OpenCompletion = std::function<void(std::shared_ptr<Document>)>;
    void openDocument(const std::string& path, OpenCompletion done);
    // Files named on the command line, handed over by a second start of the program or chosen
    // in the open panel, opened as above; done (may be empty) hears, once every one has been
    // read, how many show a document.
    void openFiles(const std::vector<std::string>& paths,
                   std::function<void(std::size_t opened)> done = nullptr);
    // Files being read for opening.
    std::size_t openingsInProgress() const { return openings_.size(); }
    // "openDocument:": asks for files with the open panel and opens them.
    void openDocumentWithPanel();

    // Quitting: calls off the files being read for opening, autosaves what autosaves in place
    // and asks about the rest, one document after another; done(true) when every document
    // closed, done(false) when the user cancelled.
    void closeAllDocuments(std::function<void(bool)> done);

    // Where untitled documents keep their text until they are saved or closed (empty, the
    // default: nowhere).
    void setDraftFolder(std::string folder) { draftFolder_ = std::move(folder); }
    // Opens, as edited untitled documents, the drafts that a program which ended without
    // closing them left in the draft folder; how many it opened.
    int reopenDrafts();

    // The type name given to documents it opens and makes.
    void setDefaultType(std::string type) { defaultType_ = std::move(type); }
    // The responder after every document in the chain (the application).
    void setNextResponder(std::weak_ptr<Responder> responder) { next_ = std::move(responder); }
    std::shared_ptr<Responder> nextResponderAfterDocuments() const { return next_.lock(); }

    // From Document.
    void removeDocument(const Document& document);
    void noteRecentDocument(const std::string& path);

private:
    // A file being read for opening: its document is added once the reading is done.
    struct Opening {
        std::string path; // canonical
        std::shared_ptr<Document> document;
        Task reading;
        std::vector<OpenCompletion> done;
    };
    void finishOpening(const std::string& path, const std::string& shownPath,
                       std::optional<FileError> error);
    void cancelOpenings();
    void showOpenError(const std::string& path, const FileError& error);
    void addDocument(const std::shared_ptr<Document>& document);
    void closeNext(std::vector<std::weak_ptr<Document>> remaining, std::function<void(bool)> done);

    DocumentFactory factory_;
    std::shared_ptr<DocumentAlerts> alerts_;
    std::shared_ptr<RecentDocuments> recents_; // may be null
    std::vector<std::shared_ptr<Document>> documents_;
    std::vector<Opening> openings_; // in the order they were asked for
    std::weak_ptr<Responder> next_;
    std::string defaultType_ = "net.daringfireball.markdown";
    std::string draftFolder_;
    int untitledCount_ = 0; // untitled documents made so far; numbers are not reused
};

} // namespace platform
