#pragma once

#include "platform/app/DocumentAlerts.hpp"
#include "platform/foundation/FileAccess.hpp"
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
    // Opens the file (or shows the document that has it open already). On a read error the
    // error is shown and nothing is returned.
    std::shared_ptr<Document> openDocument(const std::string& path);
    // Files named on the command line or handed over by a second start of the program.
    void openFiles(const std::vector<std::string>& paths);
    // "openDocument:": asks for files with the open panel and opens them.
    void openDocumentWithPanel();

    // Quitting: autosaves what autosaves in place and asks about the rest, one document after
    // another; done(true) when every document closed, done(false) when the user cancelled.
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
    void addDocument(const std::shared_ptr<Document>& document);
    void closeNext(std::vector<std::weak_ptr<Document>> remaining, std::function<void(bool)> done);

    DocumentFactory factory_;
    std::shared_ptr<DocumentAlerts> alerts_;
    std::shared_ptr<RecentDocuments> recents_; // may be null
    std::vector<std::shared_ptr<Document>> documents_;
    std::weak_ptr<Responder> next_;
    std::string defaultType_ = "net.daringfireball.markdown";
    std::string draftFolder_;
    int untitledCount_ = 0; // untitled documents made so far; numbers are not reused
};

} // namespace platform
