/*
 * Follows documents from creation or opening through editing, autosaving, saving and reverting to
 * closing and quitting, against real files in a temporary folder. The fixture's controller makes
 * the documents, while scripted alerts record each question and error and give the answer a test
 * has set beforehand. Time passes only when a test advances the manual clock, which sets off
 * autosaves; background readings and file monitor reports arrive only while a test runs the main
 * run loop. The tests then compare the file's contents, the document's text and edited state, and
 * the recorded alerts.
 */
#include "AppTestSupport.hpp"

#include "platform/app/DocumentController.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"
#include "platform/views/WindowController.hpp"
#include "support/FifoWriter.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace apptest;

namespace {

// A text document with one window, as the application's documents have.
class WindowedDocument : public TextDocument {
public:
    // One window per document, which is why the tests can reach it as windowControllers()[0].
    void makeWindowControllers() override {
        addWindowController(std::make_shared<WindowController>(std::make_shared<Window>()));
    }
};

// A document that takes no file for one of its kind: every read is refused after the bytes.
class RefusingDocument : public WindowedDocument {
public:
    // Returns false without giving a reason of its own, so the text of the error shown has to come
    // from the code that called it.
    bool readFromData(std::string_view, const std::string&) override { return false; }
};

// File calls whose every write fails, as on a full disk.
struct FullDisk : FileSystemCalls {
    // errno is set before returning -1, as the real call does, because the message shown to the
    // user is expected to mention the missing space. The other calls are inherited unchanged, so
    // only writing fails.
    ssize_t write(int, const char*, std::size_t) override {
        errno = ENOSPC;
        return -1;
    }
};

class DocumentLifeCycle : public testing::Test {
protected:
    // The tests keep their own references to the alerts and recents that the controller uses, so
    // they can script answers and read records while it works. The factory makes a
    // WindowedDocument for new and opened documents alike, which text() relies on.
    DocumentLifeCycle() {
        alerts = std::make_shared<ScriptedAlerts>();
        recents = std::make_shared<Recents>();
        controller = std::make_shared<DocumentController>(
            [] { return std::make_shared<WindowedDocument>(); }, alerts, recents);
    }
    struct Recents : RecentDocuments {
        void noteRecentDocument(const std::string& path) override { paths.push_back(path); }
        std::vector<std::string> paths;
    };
    // The cast is unchecked. It holds for documents of controllers whose factory makes a
    // TextDocument or a class derived from it; TextViewDocument further down is not one and must
    // not be passed here.
    static TextDocument& text(const std::shared_ptr<Document>& document) {
        return static_cast<TextDocument&>(*document);
    }
    // The file at `path`, holding `contents`, opened on a disk where every write fails.
    std::shared_ptr<Document> openOnAFullDisk(const std::string& path,
                                              const std::string& contents) {
        // The file is written and opened first, with working calls, so the failures begin only
        // with the document's own saves. Passing nullptr to setFileSystemCalls later makes saving
        // work again.
        writeFile(path, contents);
        auto document = controller->openDocument(path);
        document->setFileSystemCalls(&fullDisk);
        return document;
    }

    // Opens path as the program does, the file read on a worker, and waits for the answer.
    std::shared_ptr<Document> openInBackground(DocumentController& opener,
                                               const std::string& path) {
        // A flag of its own, because a null document is a valid answer: it means the opening
        // failed, not that the answer is still to come.
        bool answered = false;
        std::shared_ptr<Document> opened;
        opener.openDocument(path, [&](std::shared_ptr<Document> document) {
            answered = true;
            opened = std::move(document);
        });
        // The answer is delivered through the main run loop, so the loop has to turn here; merely
        // blocking would keep the answer from arriving.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answered; }));
        return opened;
    }
    // Lets the readings still on the workers end and their tasks finish.
    static void finishReadings() {
        // The order matters: once no worker is busy, what they posted to the main loop may still
        // be queued, and runPending delivers it. Without the second step an unwanted answer could
        // arrive after a test has made its checks.
        RunLoop::main().runUntil([] { return detachedWorkInProgress() == 0; });
        RunLoop::main().runPending();
    }

    // Members are built in this order and destroyed in reverse. The clock is installed before the
    // controller can make a document, and the controller goes before fullDisk, to which its
    // documents may still point, and before the folder with their files is removed.
    ManualClockScope clockScope;
    TempFolder folder;
    FullDisk fullDisk;
    std::shared_ptr<ScriptedAlerts> alerts;
    std::shared_ptr<Recents> recents;
    std::shared_ptr<DocumentController> controller;
};

} // namespace

TEST_F(DocumentLifeCycle, UntitledDocumentsAreNumbered) {
    // Both documents stay open, so the second needs a number to tell it apart; the first goes
    // without one.
    auto first = controller->newDocument();
    auto second = controller->newDocument();
    EXPECT_EQ(first->displayName(), "Untitled");
    EXPECT_EQ(second->displayName(), "Untitled 2");
    ASSERT_EQ(first->windowControllers().size(), 1u);
    EXPECT_EQ(first->windowControllers()[0]->window()->title(), "Untitled");
    EXPECT_TRUE(first->windowControllers()[0]->window()->isVisible());
    // Window and document share one undo manager, so a step registered through the window also
    // counts towards the document's edited state.
    EXPECT_EQ(first->windowControllers()[0]->window()->undoManager(), first->undoManager());
}

TEST_F(DocumentLifeCycle, EditedStateFollowsTheUndoManagerAlone) {
    auto document = controller->newDocument();
    EXPECT_FALSE(document->isDocumentEdited());
    // edit() only changes the text and registers an undo step; it never marks the document itself.
    // The state seen here therefore comes from the undo manager.
    text(document).edit("a");
    EXPECT_TRUE(document->isDocumentEdited());
    document->undoManager()->undo();
    EXPECT_FALSE(document->isDocumentEdited());
    // Undoing ran edit() with the old text, which registered the opposite step in turn. That is
    // the step redone here.
    document->undoManager()->redo();
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DocumentLifeCycle, OpenEditAutosaveSaveRevertClose) {
    std::string path = folder.file("notes.md");
    writeFile(path, "# Notes\n");
    // This form of openDocument reads the file at once and returns the document; the form with a
    // callback, tested further down, reads on a worker.
    auto document = controller->openDocument(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->displayName(), "notes.md");
    EXPECT_EQ(text(document).text, "# Notes\n");
    EXPECT_FALSE(document->isDocumentEdited());
    // Reading the file's text in is no undoable step, or the user could undo back to an empty
    // document.
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(recents->paths.size(), 1u);
    EXPECT_EQ(controller->openDocument(path), document) << "one document per file";

    text(document).edit("# Notes\nmore\n");
    // With a delay of D, the clock stops at D - 0.5 after the first edit, and then at D - 0.5
    // after the second. By then 2D - 1 have passed since the first edit, yet nothing is written,
    // because the second restarted the delay. One more second takes it to D + 0.5 and the save
    // happens.
    clockScope.clock->advance(Document::autosaveDelay - 0.5);
    EXPECT_EQ(contentsOf(path), "# Notes\n") << "not before the delay";
    text(document).edit("# Notes\nmore text\n");
    clockScope.clock->advance(Document::autosaveDelay - 0.5);
    EXPECT_EQ(contentsOf(path), "# Notes\n") << "the delay counts from the last change";
    clockScope.clock->advance(1);
    EXPECT_EQ(contentsOf(path), "# Notes\nmore text\n");
    EXPECT_FALSE(document->isDocumentEdited());

    // The undo history outlives the save: the step goes back to the text without "more text",
    // which no longer matches the file.
    document->undoManager()->undo();
    EXPECT_TRUE(document->isDocumentEdited()) << "undoing past a save is a change";
    // Reverting takes the text from the file again and empties the undo history, whose steps would
    // no longer fit the text.
    EXPECT_TRUE(document->revertToSaved());
    EXPECT_EQ(text(document).text, "# Notes\nmore text\n");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());

    // The clock stands still between this edit and the close, so the write can only come from
    // closing.
    text(document).edit("last words");
    // Held by the test so that the window can still be examined after the controller has let go of
    // the document.
    auto window = document->windowControllers()[0]->window();
    window->performClose(nullptr);
    EXPECT_EQ(contentsOf(path), "last words") << "closing autosaves in place";
    EXPECT_TRUE(alerts->asked.empty());
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DocumentLifeCycle, ClosingAnEditedUntitledDocumentAsks) {
    // Each row pairs the scripted answers with the outcome: whether the document leaves the
    // controller and whether a file appears. The last row agrees to save but gives no location,
    // which must count as a cancel and not as a lost text.
    struct Case {
        DocumentAlerts::SaveChoice choice;
        bool givesLocation;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {DocumentAlerts::SaveChoice::cancel, true, false, false},
        {DocumentAlerts::SaveChoice::dontSave, true, true, false},
        {DocumentAlerts::SaveChoice::save, true, true, true},
        {DocumentAlerts::SaveChoice::save, false, false, false}, // save panel cancelled
    };
    // Gives each round a file name of its own, so a file saved in one round cannot be mistaken for
    // another's. It is already incremented when the checks run, hence the n - 1 below.
    int n = 0;
    for (const Case& c : cases) {
        std::string path = folder.file("saved" + std::to_string(n++) + ".md");
        alerts->saveChoice = c.choice;
        alerts->saveLocation = c.givesLocation ? std::optional(path) : std::nullopt;
        alerts->asked.clear();
        auto document = controller->newDocument();
        text(document).edit("draft");
        // Taken before closing, because a successful save renames the document after its file,
        // while the questions still use the untitled name.
        std::string name = document->displayName();
        document->windowControllers()[0]->window()->performClose(nullptr);
        ASSERT_FALSE(alerts->asked.empty());
        EXPECT_EQ(alerts->asked[0], "save? " + name);
        // Looks for this very document instead of an empty list: the one cancelled in the first
        // round is still open in the rounds that follow.
        bool open = std::find(controller->documents().begin(), controller->documents().end(),
                              document) != controller->documents().end();
        EXPECT_EQ(open, !c.closes) << n;
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.saved) << n;
        if (c.saved) {
            EXPECT_EQ(contentsOf(path), "draft");
            // Saving an untitled document asks twice: first whether to save, then where, with the
            // display name plus ".md" as the suggestion. at() throws if the second question is
            // missing, where an index would read past the end.
            EXPECT_EQ(alerts->asked.at(1), "save as: " + name + ".md");
            EXPECT_EQ(document->displayName(), "saved" + std::to_string(n - 1) + ".md");
        }
        if (!c.closes) {
            EXPECT_TRUE(document->isDocumentEdited()) << "the text is kept";
        }
    }
}

TEST_F(DocumentLifeCycle, ClosingAnUneditedDocumentDoesNotAsk) {
    auto document = controller->newDocument();
    // An untitled document without edits holds nothing to lose, so it closes without a question
    // although it has no file.
    document->windowControllers()[0]->window()->performClose(nullptr);
    EXPECT_TRUE(alerts->asked.empty());
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(DocumentLifeCycle, AWriteErrorIsShownAndTheTextStaysEdited) {
    const std::string path = folder.file("notes.md");
    auto document = openOnAFullDisk(path, "old");
    text(document).edit("precious");
    // Advancing by exactly the delay is enough to set the autosave off, and it runs within this
    // call, so the error can be checked straight away.
    clockScope.clock->advance(Document::autosaveDelay);
    ASSERT_EQ(alerts->errors.size(), 1u);
    // The message has two parts: what could not be done, and the system's reason, which comes from
    // the ENOSPC set by FullDisk.
    EXPECT_NE(alerts->errors[0].find("could not be saved"), std::string::npos);
    EXPECT_NE(alerts->errors[0].find("space"), std::string::npos);
    // A failed save must leave the previous contents whole; the new text exists only in memory at
    // this point.
    EXPECT_EQ(contentsOf(path), "old");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(text(document).text, "precious");

    // Closing tries once more, fails, and asks instead of dropping the text.
    alerts->saveChoice = DocumentAlerts::SaveChoice::cancel;
    document->windowControllers()[0]->window()->performClose(nullptr);
    // Still open: after the failed attempt the scripted cancel kept the document, and with it the
    // only copy of the new text.
    EXPECT_EQ(controller->documents().size(), 1u);
    document->setFileSystemCalls(nullptr);
    bool saved = false;
    // The callback runs before saveDocument returns when there is nothing to ask, so its result
    // can be read on the next line.
    document->saveDocument([&](bool ok) { saved = ok; });
    EXPECT_TRUE(saved);
    EXPECT_EQ(contentsOf(path), "precious");
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentLifeCycle, ReadErrorsAreShownAndOpenNothing) {
    // A folder with a document's extension: the name alone must not decide whether something can
    // be opened.
    mkdir(folder.file("folder.md").c_str(), 0755);
    // Nothing is waited on: a FIFO (whose writer would answer a read, so that the test cannot
    // hang), a device that never ends, a file beyond the size limit (sparse).
    const testsupport::FifoWriter fifo(folder.file("pipe.md"), "# From a pipe\n");
    // The link is followed, so what counts is the kind of its target, a character device, and not
    // that of the link.
    symlink("/dev/zero", folder.file("zero.md").c_str());
    writeFile(folder.file("huge.md"), "");
    // One byte past the limit. truncate extends the file without writing data, so the test needs
    // hardly any disk space for it.
    ASSERT_EQ(truncate(folder.file("huge.md").c_str(), maxReadableFileSize + 1), 0);
    writeFile(folder.file("refused.md"), "not for this kind");
    // Whether the bytes are taken depends on the document class, so this case needs a controller
    // with another factory. It shares the alerts, so errors of both controllers land in the same
    // list.
    auto refusing = std::make_shared<DocumentController>(
        [] { return std::make_shared<RefusingDocument>(); }, alerts);
    struct Case {
        const char* name;
        const char* reason;
        DocumentController* opener;
    };
    const Case cases[] = {{"missing.md", "doesn't exist", controller.get()},
                          {"folder.md", "is a folder", controller.get()},
                          {"pipe.md", "not a regular file", controller.get()},
                          {"zero.md", "not a regular file", controller.get()},
                          {"huge.md", "too large to open", controller.get()},
                          {"refused.md", "multibyte", refusing.get()}};
    // The same message whether the file is read here or on a worker.
    for (bool inBackground : {false, true})
        for (const Case& c : cases) {
            const std::string path = folder.file(c.name);
            // Emptied for each case, so that the count below proves exactly one message per failed
            // opening.
            alerts->errors.clear();
            EXPECT_FALSE(inBackground ? openInBackground(*c.opener, path)
                                      : c.opener->openDocument(path));
            ASSERT_EQ(alerts->errors.size(), 1u) << path;
            EXPECT_NE(alerts->errors[0].find("“" + std::string(c.name) + "” could not be opened"),
                      std::string::npos)
                << alerts->errors[0];
            EXPECT_NE(alerts->errors[0].find(c.reason), std::string::npos) << alerts->errors[0];
            // A failed opening has to leave the count as well, or the controller would seem to be
            // reading for ever.
            EXPECT_EQ(c.opener->openingsInProgress(), 0u);
        }
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_TRUE(refusing->documents().empty());
}

TEST_F(DocumentLifeCycle, AFileReadInTheBackgroundOpensAsOneReadHere) {
    std::string path = folder.file("notes.md");
    writeFile(path, "# Notes\n");
    bool answered = false;
    std::shared_ptr<Document> first;
    // Returns before the file's text is in. The answer waits for the main loop, which has not
    // turned yet, so the checks that follow see the state in between without racing the worker.
    controller->openDocument(path, [&](std::shared_ptr<Document> document) {
        answered = true;
        first = std::move(document);
    });
    // Nothing shows before the text is in: no document, no window, no recent file.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_EQ(controller->openingsInProgress(), 1u);
    // The same file asked for again (under another spelling) while it is read: one reading.
    auto second = openInBackground(*controller, folder.path() + "/./notes.md");
    // The helper waited only for the second request's answer. The first must have been answered by
    // then too, since both wait for the same reading.
    ASSERT_TRUE(answered);
    ASSERT_TRUE(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(controller->documents().size(), 1u);
    // reads counts the calls of readFromData, so 1 proves that the second request joined the first
    // instead of loading the text again.
    EXPECT_EQ(text(first).reads, 1);
    EXPECT_EQ(text(first).text, "# Notes\n");
    EXPECT_EQ(first->displayName(), "notes.md");
    EXPECT_FALSE(first->isDocumentEdited());
    EXPECT_FALSE(first->undoManager()->canUndo());
    // Two requests, one opening: the file is noted as recent once.
    EXPECT_EQ(recents->paths.size(), 1u);
    ASSERT_EQ(first->windowControllers().size(), 1u);
    EXPECT_TRUE(first->windowControllers()[0]->window()->isVisible());
    // Open already: shown at once, not read again.
    EXPECT_EQ(openInBackground(*controller, path), first);
    EXPECT_EQ(text(first).reads, 1);
    // It is watched and saved like a file read here.
    text(first).edit("# Notes\nmore\n");
    // The autosave works only if the document was tied to its file, its undo manager and the clock
    // just as after a direct opening.
    clockScope.clock->advance(Document::autosaveDelay);
    EXPECT_EQ(contentsOf(path), "# Notes\nmore\n");
}

TEST_F(DocumentLifeCycle, QuittingOrGoingAwayWhileFilesAreReadOpensNothing) {
    std::string path = folder.file("notes.md");
    writeFile(path, "# Notes\n");
    // A list and not a flag, because the number of answers matters: a request that was called off
    // must be answered once, and not again when its reading ends.
    std::vector<std::shared_ptr<Document>> answers;
    controller->openDocument(path, [&](std::shared_ptr<Document> d) { answers.push_back(d); });
    bool closed = false;
    // No document is open yet, so closing succeeds at once; it also answers the waiting request
    // with null, before the main loop turns.
    controller->closeAllDocuments([&](bool done) { closed = done; });
    EXPECT_TRUE(closed);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]) << "called off";
    // The worker may still be reading after the request was called off. Its result has to arrive
    // and be dropped before the counts below mean anything.
    finishReadings();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_TRUE(alerts->errors.empty());

    // A controller that goes while its file is read leaves nothing behind (the sanitizer
    // build checks for leaks) and hears nothing.
    auto brief = std::make_shared<DocumentController>(
        [] { return std::make_shared<WindowedDocument>(); }, alerts);
    bool answered = false;
    brief->openDocument(path, [&](std::shared_ptr<Document>) { answered = true; });
    // Gives up the test's reference while the reading is under way. Unlike closeAllDocuments,
    // which answers null, a controller that goes away does not answer at all.
    brief.reset();
    finishReadings();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(alerts->errors.empty());
}

TEST_F(DocumentLifeCycle, AFileChangedOnDiskReloadsOrAsks) {
    std::string path = folder.file("notes.md");
    writeFile(path, "one");
    auto document = controller->openDocument(path);

    // No changes here: the other program's text comes in quietly.
    writeFileAtomically(path, "two");
    // Called directly so that the test does not depend on when the file monitor reports. With no
    // edits here there is nothing to lose, hence no question.
    document->checkFileOnDisk();
    EXPECT_EQ(text(document).text, "two");
    EXPECT_TRUE(alerts->asked.empty());

    // Changes on both sides: the user keeps theirs, and the save overwrites the file.
    text(document).edit("mine");
    writeFileAtomically(path, "theirs");
    alerts->diskChoice = DocumentAlerts::ChangedOnDiskChoice::keepMine;
    // The save itself notices that the file is no longer the version this document read or wrote
    // last; no checkFileOnDisk has to come first.
    document->saveDocument();
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked[0], "changed on disk: notes.md");
    document->saveDocument();
    EXPECT_EQ(contentsOf(path), "mine");

    // ...or reloads, dropping their own.
    text(document).edit("mine again");
    writeFileAtomically(path, "theirs again");
    alerts->diskChoice = DocumentAlerts::ChangedOnDiskChoice::reload;
    // This time the autosave runs into the foreign version. After the reload the text, the file
    // and the edited state agree again.
    clockScope.clock->advance(Document::autosaveDelay);
    EXPECT_EQ(text(document).text, "theirs again");
    EXPECT_EQ(contentsOf(path), "theirs again");
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentLifeCycle, ADeletedFileKeepsTheTextAndIsWrittenAgain) {
    std::string path = folder.file("notes.md");
    writeFile(path, "keep me");
    auto document = controller->openDocument(path);
    unlink(path.c_str());
    document->checkFileOnDisk();
    EXPECT_EQ(text(document).text, "keep me");
    // There is no undo step behind this: the loss of the file alone makes the document count as
    // edited, since its text now exists nowhere on disk.
    EXPECT_TRUE(document->isDocumentEdited());
    // Closing goes the same way as for other unsaved text and ends with the file back at its old
    // path.
    document->windowControllers()[0]->window()->performClose(nullptr);
    EXPECT_EQ(contentsOf(path), "keep me");
}

TEST_F(DocumentLifeCycle, QuittingClosesEveryDocumentOrStopsAtCancel) {
    std::string path = folder.file("a.md");
    writeFile(path, "a");
    // One document with a file and one without, since quitting treats them differently: the first
    // can be saved without asking, the second needs an answer.
    auto saved = controller->openDocument(path);
    text(saved).edit("a edited");
    auto untitled = controller->newDocument();
    text(untitled).edit("draft");

    alerts->saveChoice = DocumentAlerts::SaveChoice::cancel;
    // Starts as true so that the false below proves the callback ran; the second attempt then has
    // to turn it from false to true.
    bool result = true;
    controller->closeAllDocuments([&](bool closed) { result = closed; });
    EXPECT_FALSE(result);
    EXPECT_EQ(contentsOf(path), "a edited") << "the file autosaved on the way";
    // Stopping at cancel does not bring back what was closed before it: the file's document is
    // gone and only the untitled one is left.
    EXPECT_EQ(controller->documents().size(), 1u);

    alerts->saveChoice = DocumentAlerts::SaveChoice::dontSave;
    controller->closeAllDocuments([&](bool closed) { result = closed; });
    EXPECT_TRUE(result);
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(DocumentLifeCycle, TheFileMonitorNoticesAnotherProgramsSave) {
    std::string path = folder.file("watched.md");
    writeFile(path, "before");
    // From here on nothing calls checkFileOnDisk, so the new text can reach the document only
    // through the file monitor.
    auto document = controller->openDocument(path);
    writeFileAtomically(path, "after");
    // The monitor reports through the main loop; nothing here waits unless the report is late.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return text(document).text == "after"; }, 20));
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentLifeCycle, StepsGroupedByEventCountAsOneChange) {
    auto document = controller->newDocument();
    // TextDocument switches grouping off in its constructor so that each edit is a step of its
    // own. Here it is switched on again, which lets edits of one event share a step.
    document->undoManager()->setGroupsByEvent(true);
    text(document).edit("a");
    text(document).edit("ab");
    RunLoop::main().runPending(); // the end of the event closes the group
    EXPECT_TRUE(document->isDocumentEdited());
    // One undo takes back both edits, from "ab" to the empty text. Were the edits counted singly,
    // two changes against one undo would leave the document marked as edited.
    document->undoManager()->undo();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(text(document).text, "");
}

namespace {

// A document whose window shows its text in a text view, as a real editor's does: the text
// view is the truth and typing goes through its undo steps.
class TextViewDocument : public Document {
public:
    // On opening there is no view yet, so the text waits in the member until makeWindowControllers
    // hands it over. On a revert or reload the view exists and has to be updated here, or the
    // window would go on showing the old text.
    bool readFromData(std::string_view data, const std::string&) override {
        text = utf16FromUTF8(data);
        if (textView)
            textView->setString(text);
        return true;
    }
    // The view comes first because typing changes only its string; the member still holds what was
    // last read.
    std::string dataOfType(const std::string&) override {
        return utf8FromUTF16(textView ? textView->string() : text);
    }
    bool autosavesInPlace() const override { return true; }
    // Runs after the text has been read, so the view starts with the file's contents. Adding the
    // controller ties the window to this document, and through it the typing to the document's
    // undo manager.
    void makeWindowControllers() override {
        auto window = std::make_shared<Window>(Rect(0, 0, 300, 200));
        textView = std::make_shared<TextView>(Rect(0, 0, 300, 200));
        textView->setString(text);
        window->setContentView(textView);
        addWindowController(std::make_shared<WindowController>(window));
        window->makeFirstResponder(textView);
    }
    // One key press: the character, then the end of the event's turn of the run loop.
    void type(std::u16string_view characters) {
        // Inserting registers an undo step, and the turn of the loop closes its group. Calls of
        // type() are therefore separate events, as key presses are.
        textView->insertText(characters);
        RunLoop::main().runPending();
    }
    // The text as last read, in UTF-16 like the view's string. It is not kept up to date while the
    // user types.
    std::u16string text;
    std::shared_ptr<TextView> textView;
};

} // namespace

TEST_F(DocumentLifeCycle, TypingOnAfterASaveOrARevertIsAChange) {
    auto textController = std::make_shared<DocumentController>(
        [] { return std::make_shared<TextViewDocument>(); }, alerts, recents);
    std::string path = folder.file("typed.txt");
    writeFile(path, "one\n");
    // The cast is sound because this controller's factory makes nothing but TextViewDocument. The
    // fixture's own controller would make another class.
    auto document = std::static_pointer_cast<TextViewDocument>(textController->openDocument(path));
    ASSERT_TRUE(document && document->textView);

    // Two characters in a row make one undo step; a save falls between them. The window shows
    // the change state all along.
    auto window = document->windowControllers()[0]->window();
    document->type(u"A");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window->isDocumentEdited());
    // The save has to end the run of typing. If the next character joined the step of the first,
    // the undo manager would see no new step and the change would go unnoticed.
    document->saveDocument();
    EXPECT_EQ(contentsOf(path), "Aone\n");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(window->isDocumentEdited());
    document->type(u"B");
    EXPECT_TRUE(document->isDocumentEdited()) << "the second character changed the text too";
    EXPECT_TRUE(window->isDocumentEdited());

    // Undo takes back only what came after the save, which leaves the saved text.
    document->undoManager()->undo();
    // The "B" is gone and the "A" stays. With one step for both characters, undo would have gone
    // back to "one", past the saved text.
    EXPECT_EQ(utf8FromUTF16(document->textView->string()), "Aone\n");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(window->isDocumentEdited());

    // Another program's save while nothing is changed here comes in quietly; what is typed next
    // is a change that the next save writes, and closing keeps it.
    document->type(u"C");
    document->saveDocument();
    writeFileAtomically(path, "theirs\n");
    document->checkFileOnDisk();
    EXPECT_EQ(utf8FromUTF16(document->textView->string()), "theirs\n");
    // "theirs" fills the indices 0 to 5, so 6 is the place before the line break. Typing there
    // gives "theirs!?" with the line break still at the end.
    document->textView->setSelectedRange(Range{6, 0});
    document->type(u"!");
    document->type(u"?");
    EXPECT_TRUE(document->isDocumentEdited());
    // The clock has not moved since the typing, so closing has to write it. The undo state must
    // have survived the quiet reload, or the document would look unedited and the typing would be
    // lost.
    window->performClose(nullptr);
    EXPECT_EQ(contentsOf(path), "theirs!?\n") << "closing saved the typing";
    EXPECT_TRUE(alerts->asked.empty());
}

TEST_F(DocumentLifeCycle, TheAnswerAboutAChangeOnDiskFinishesTheSaveThatAsked) {
    using Choice = DocumentAlerts::ChangedOnDiskChoice;
    std::string path = folder.file("notes.md");
    writeFile(path, "one");
    auto document = controller->openDocument(path);
    // Leaves each question about the disk open until answerDisk is called, as a real dialog would,
    // so that the time in between can be tested.
    alerts->deferDiskAnswers = true;
    // Three states are needed: not answered yet, saved and not saved. A plain bool could not tell
    // the first from the last.
    std::optional<bool> saved;
    auto save = [&] {
        // Clears the result of the previous save, which could otherwise pass for this one's.
        saved.reset();
        document->saveDocument([&](bool ok) { saved = ok; });
    };

    // Save waits for the answer; keeping this version writes it.
    text(document).edit("mine");
    writeFileAtomically(path, "theirs");
    save();
    EXPECT_FALSE(saved.has_value()) << "nothing is decided before the answer";
    EXPECT_EQ(contentsOf(path), "theirs");
    // Returns whether a question was open. The answer carries the waiting save to its end within
    // this call, so no second save is needed.
    ASSERT_TRUE(alerts->answerDisk(Choice::keepMine));
    EXPECT_EQ(saved, true);
    EXPECT_EQ(contentsOf(path), "mine");
    EXPECT_FALSE(document->isDocumentEdited());

    // Reloading their version ends the save.
    text(document).edit("mine 2");
    writeFileAtomically(path, "theirs 2");
    save();
    ASSERT_TRUE(alerts->answerDisk(Choice::reload));
    // The save reports false although the user answered: their text was dropped, not written.
    EXPECT_EQ(saved, false);
    EXPECT_EQ(text(document).text, "theirs 2");
    EXPECT_EQ(contentsOf(path), "theirs 2");
    EXPECT_FALSE(document->isDocumentEdited());

    // The autosave asks as well; a save while the question is open neither asks again nor
    // writes; keeping this version then writes it without another change.
    text(document).edit("mine 3");
    writeFileAtomically(path, "theirs 3");
    clockScope.clock->advance(Document::autosaveDelay);
    // One question in each of the three rounds: two asked by saves, this one by the autosave.
    EXPECT_EQ(alerts->asked.size(), 3u);
    save();
    // Answered at once with false and not left waiting, so the caller is not kept hanging on a
    // question it did not raise.
    EXPECT_EQ(saved, false);
    EXPECT_EQ(alerts->asked.size(), 3u);
    EXPECT_EQ(contentsOf(path), "theirs 3");
    ASSERT_TRUE(alerts->answerDisk(Choice::keepMine));
    EXPECT_EQ(contentsOf(path), "mine 3");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(alerts->answerDisk(Choice::keepMine)) << "one question, one answer";
}

TEST_F(DocumentLifeCycle, ALockedFileIsOverwrittenOnlyWhenTheUserSaysSo) {
    // mkdtemp makes a folder for its owner alone. The wider mode lets another user work in it too,
    // whose saves may need to create files beside the document.
    chmod(folder.path().c_str(), 0777);
    std::string path = folder.file("locked.md");
    writeFile(path, "old");
    AsOrdinaryUser::own(path);
    // Owner and mode are set before the AsOrdinaryUser object below is made, while the test still
    // has the rights it started with. The system lets root write in spite of mode bits, so 0444
    // would not lock the file for a test run as root.
    chmod(path.c_str(), 0444);
    AsOrdinaryUser user;
    auto document = controller->openDocument(path);
    ASSERT_TRUE(document);

    // Autosaving, closing's autosave included, never writes it; the document stays edited.
    text(document).edit("mine");
    // The longest time an autosave may be put off, so by now one was due and left the file alone.
    clockScope.clock->advance(Document::autosaveMaximumDelay);
    EXPECT_EQ(contentsOf(path), "old");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(alerts->asked.empty()) << "an autosave asks nothing";

    // Saving asks; no leaves the file alone.
    std::optional<bool> saved;
    alerts->overwriteLocked = false;
    document->saveDocument([&](bool ok) { saved = ok; });
    // Declining is an ordinary outcome: the save reports false, and the edit stays pending.
    EXPECT_EQ(saved, false);
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked[0], "overwrite locked? locked.md");
    EXPECT_EQ(contentsOf(path), "old");
    EXPECT_TRUE(document->isDocumentEdited());

    // Yes writes it, and the file stays locked.
    alerts->overwriteLocked = true;
    document->saveDocument([&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, true) << testing::PrintToString(alerts->errors)
                           << testing::PrintToString(alerts->asked);
    EXPECT_EQ(contentsOf(path), "mine");
    EXPECT_FALSE(document->isDocumentEdited());
    struct stat info {};
    stat(path.c_str(), &info);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
    // that st_mode also holds. Mode and owner are both checked because a save that puts a new file
    // in place of the old has to carry them over.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(info.st_uid, AsOrdinaryUser::user());
}

TEST_F(DocumentLifeCycle, AFailingAutosaveIsShownOnceAndNeverBesideTheCloseQuestion) {
    const std::string path = folder.file("notes.md");
    auto document = openOnAFullDisk(path, "old");
    // Three rounds of typing, each followed by an autosave that fails: three failures but a single
    // message.
    for (const char* typed : {"a", "ab", "abc"}) {
        text(document).edit(typed);
        clockScope.clock->advance(Document::autosaveMaximumDelay);
    }
    EXPECT_EQ(alerts->errors.size(), 1u) << "one error, not one per pause in typing";

    // A save the user asks for says why it failed, each time.
    document->saveDocument();
    EXPECT_EQ(alerts->errors.size(), 2u);

    // Closing tries quietly, then asks alone; its Save is an attempt of the user's.
    alerts->saveChoice = DocumentAlerts::SaveChoice::cancel;
    // Closing makes an attempt of its own, which also fails. The error count stays at 2, so the
    // user faces the question alone and not an error beside it.
    document->windowControllers()[0]->window()->performClose(nullptr);
    EXPECT_EQ(alerts->errors.size(), 2u);
    // The list was not cleared before, so this also shows that none of the failed saves above
    // asked anything.
    EXPECT_EQ(alerts->asked, std::vector<std::string>{"save? notes.md"});
    alerts->saveChoice = DocumentAlerts::SaveChoice::save;
    document->windowControllers()[0]->window()->performClose(nullptr);
    // Choosing Save in the question counts as asking for a save, so its failure is shown; the
    // document stays open because its text is still not on disk.
    EXPECT_EQ(alerts->errors.size(), 3u);
    EXPECT_EQ(controller->documents().size(), 1u);

    // Once a save works, the next failing autosave is shown again.
    document->setFileSystemCalls(nullptr);
    // The success is what allows the next failure to be shown; without it the autosave below would
    // stay silent like the second and third above.
    document->saveDocument();
    EXPECT_FALSE(document->isDocumentEdited());
    document->setFileSystemCalls(&fullDisk);
    text(document).edit("abcd");
    clockScope.clock->advance(Document::autosaveMaximumDelay);
    EXPECT_EQ(alerts->errors.size(), 4u);
}

TEST_F(DocumentLifeCycle, SteadyTypingIsSavedEveryFewSeconds) {
    std::string path = folder.file("notes.md");
    writeFile(path, "");
    auto document = controller->openDocument(path);
    // A key every half second for half a minute: there is never a pause of autosaveDelay.
    std::string typed;
    double lastSave = 0;
    std::string lastSaved;
    // 60 keys. Steps of 0.5 are exact in binary, so t does not drift and the loop ends at exactly
    // 30.
    for (double t = 0.5; t <= 30; t += 0.5) {
        typed += 'x';
        text(document).edit(typed);
        clockScope.clock->advance(0.5);
        // A save shows only as a change in the file. Both sides start empty, so the first
        // difference is the first autosave.
        if (contentsOf(path) != lastSaved) {
            lastSaved = contentsOf(path);
            // The extra 0.5 is one step of the loop, the precision with which a save can be
            // noticed.
            EXPECT_LE(t - lastSave, Document::autosaveMaximumDelay + 0.5) << t;
            lastSave = t;
        }
    }
    // Proves that saving went on to the end: without it a run that never saved would pass, as the
    // check in the loop would not have been reached.
    EXPECT_GE(lastSave, 30 - Document::autosaveMaximumDelay - 0.5);
    // At two keys a second, the text still missing from the file is at most two characters for
    // each second since the last save.
    EXPECT_GE(lastSaved.size(), typed.size() - 2 * (Document::autosaveMaximumDelay + 0.5));
}

TEST_F(DocumentLifeCycle, UntitledTextIsKeptInADraftUntilSavedOrClosed) {
    std::string drafts = folder.file("drafts");
    // The draft folder is only a name so far; the test does not create it, so that is left to the
    // code that writes the first draft.
    controller->setDraftFolder(drafts);
    auto document = controller->newDocument();
    text(document).edit("first thoughts");
    clockScope.clock->advance(Document::autosaveDelay);
    ASSERT_FALSE(document->draftPath().empty());
    // rfind with position 0 tries only the start of the string, so 0 means that the path begins
    // with the draft folder.
    EXPECT_EQ(document->draftPath().rfind(drafts + "/", 0), 0u);
    EXPECT_EQ(contentsOf(document->draftPath()), "first thoughts");
    EXPECT_TRUE(document->isDocumentEdited()) << "a draft is no saved file";
    text(document).edit("first thoughts, more");
    clockScope.clock->advance(Document::autosaveDelay);
    EXPECT_EQ(contentsOf(document->draftPath()), "first thoughts, more");

    // The program is killed: the next start opens the draft as an edited untitled document.
    auto next = std::make_shared<DocumentController>(
        [] { return std::make_shared<WindowedDocument>(); }, alerts, recents);
    // The first controller is still alive with its document open; a second one on the same folder
    // plays the next start. It finds the draft because a killed program has no chance to remove
    // it.
    next->setDraftFolder(drafts);
    EXPECT_EQ(next->reopenDrafts(), 1);
    ASSERT_EQ(next->documents().size(), 1u);
    auto restored = next->documents()[0];
    EXPECT_EQ(text(restored).text, "first thoughts, more");
    EXPECT_TRUE(restored->isDocumentEdited());
    // The draft's path must not pass for the document's file, or a later save would go to the
    // draft folder without asking for a place.
    EXPECT_FALSE(restored->fileURL());
    EXPECT_EQ(restored->windowControllers().size(), 1u);
    // Copied because the document is closed next, and the file has to be looked for afterwards.
    std::string draft = restored->draftPath();

    // Closed with Don't Save: the draft goes.
    alerts->saveChoice = DocumentAlerts::SaveChoice::dontSave;
    restored->windowControllers()[0]->window()->performClose(nullptr);
    EXPECT_TRUE(next->documents().empty());
    EXPECT_NE(access(draft.c_str(), F_OK), 0);

    // Saved to a file: the draft goes as well.
    auto other = controller->newDocument();
    text(other).edit("kept for good");
    clockScope.clock->advance(Document::autosaveDelay);
    // Copied before the save, which empties draftPath once the draft is no longer needed.
    draft = other->draftPath();
    ASSERT_EQ(contentsOf(draft), "kept for good");
    // An untitled document asks where to save even when the save is called directly, so the answer
    // has to be ready.
    alerts->saveLocation = folder.file("kept.md");
    bool saved = false;
    other->saveDocument([&](bool ok) { saved = ok; });
    EXPECT_TRUE(saved);
    EXPECT_EQ(contentsOf(folder.file("kept.md")), "kept for good");
    EXPECT_NE(access(draft.c_str(), F_OK), 0);
    EXPECT_TRUE(other->draftPath().empty());
}

TEST_F(DocumentLifeCycle, ARenamedFileIsFollowed) {
    std::string path = folder.file("notes.md");
    std::string renamed = folder.file("renamed.md");
    writeFile(path, "one");
    auto document = controller->openDocument(path);
    ASSERT_EQ(rename(path.c_str(), renamed.c_str()), 0);
    // The move is reported by hand, which tests the document's response apart from the file
    // monitor's timing.
    document->fileWasMoved(renamed);
    EXPECT_EQ(document->displayName(), "renamed.md");
    EXPECT_EQ(document->windowControllers()[0]->window()->title(), "renamed.md");
    // A new name does not change the text, so it leaves nothing to save.
    EXPECT_FALSE(document->isDocumentEdited());
    text(document).edit("two");
    document->saveDocument();
    EXPECT_EQ(contentsOf(renamed), "two");
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the old name is not made again";
    EXPECT_TRUE(alerts->asked.empty());

    // The file monitor reports the rename through the main loop.
    std::string again = folder.file("again.md");
    // This rename is not announced to the document. It also follows a save, so the monitoring must
    // have carried on with the file as that save left it.
    ASSERT_EQ(rename(renamed.c_str(), again.c_str()), 0);
    EXPECT_TRUE(
        RunLoop::main().runUntil([&] { return document->displayName() == "again.md"; }, 20));
    // The old name disappears in a rename just as in a deletion; the two must be told apart.
    EXPECT_FALSE(document->isFileDeleted());
}

TEST_F(DocumentLifeCycle, ADeletedFileIsShownAndOnlyTheCloseQuestionWritesItAgain) {
    std::string path = folder.file("notes.md");
    writeFile(path, "keep me");
    auto document = controller->openDocument(path);
    auto window = document->windowControllers()[0]->window();
    unlink(path.c_str());
    document->checkFileOnDisk();
    EXPECT_TRUE(document->isFileDeleted());
    EXPECT_EQ(window->title(), "notes.md (deleted)");
    // The window shows the same unsaved mark as for edited text, though nothing has been typed
    // yet.
    EXPECT_TRUE(window->isDocumentEdited());

    // Typing on and pausing writes nothing back.
    text(document).edit("keep me, edited");
    // Even the longest delay passes without a write: a file that someone removed does not come
    // back by an autosave, only by the user's choice.
    clockScope.clock->advance(Document::autosaveMaximumDelay);
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    // Quitting asks; Don't Save leaves the file deleted.
    alerts->saveChoice = DocumentAlerts::SaveChoice::dontSave;
    bool closed = false;
    controller->closeAllDocuments([&](bool ok) { closed = ok; });
    // Don't Save counts as closed, so quitting goes on, with neither the file nor the text written
    // anywhere.
    EXPECT_TRUE(closed);
    EXPECT_EQ(alerts->asked, std::vector<std::string>{"save? notes.md"});
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(DocumentLifeCycle, OpeningRemovesTheStaleTemporariesOfKilledSaves) {
    std::string path = folder.file("notes.md");
    writeFile(path, "text");
    // The names are built from a dot, the document's file name, a fixed tag and six varying
    // characters. Two of them show that every leftover goes and not just the first.
    const std::string leftovers[] = {".notes.md.quillmere-Ab12Cd", ".notes.md.quillmere-xY34zW"};
    for (const std::string& name : leftovers)
        writeFile(folder.file(name), "half a save");
    // Same pattern, but for another document, whose save may still be under way; only temporaries
    // with this file's own name may be removed.
    writeFile(folder.file(".other.md.quillmere-Ab12Cd"), "another file's");
    auto document = controller->openDocument(path);
    ASSERT_TRUE(document);
    for (const std::string& name : leftovers)
        EXPECT_NE(access(folder.file(name).c_str(), F_OK), 0) << name;
    EXPECT_EQ(access(folder.file(".other.md.quillmere-Ab12Cd").c_str(), F_OK), 0);
}
