#include "AppTestSupport.hpp"

#include "app/DocumentWindowController.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;
using namespace apptest;
using quillmere::MarkdownDocument;

// Bad files never crash the program and never lose text: what cannot be read or written is
// reported by the document layer, and the text stays in the window.
namespace {

class Robustness : public testing::Test {
protected:
    std::shared_ptr<MarkdownDocument> openPath(const std::filesystem::path& path) {
        return std::static_pointer_cast<MarkdownDocument>(
            world.controller->openDocument(path.string()));
    }
    // notes.md holding "# Notes\n" with the given mode, in a folder the ordinary user may not
    // write into (its parent is theirs to enter). The caller gives the folder back its write
    // permission at the end, so that it can be removed.
    std::filesystem::path notesInALockedFolder(mode_t fileMode) {
        std::filesystem::path folder = world.folder.file("locked");
        std::filesystem::create_directory(folder);
        std::filesystem::path path = folder / "notes.md";
        writeFile(path, "# Notes\n");
        chmod(path.c_str(), fileMode);
        chmod(folder.c_str(), 0555);
        chmod(world.folder.path().c_str(), 0755);
        return path;
    }
    // Words typed at the end of the text, registered as a change as typing does.
    static void typeAtTheEnd(MarkdownDocument& document) {
        auto& storage = *document.textStorage();
        storage.replaceCharacters(Range(storage.length(), 0), u"precious words\n");
        document.undoManager()->registerUndo([] {}, nullptr);
        RunLoop::main().runPending();
    }
    AppWorld world;
};

} // namespace

TEST_F(Robustness, LargeAndBinaryFilesOpenAndAreWrittenBackUnchanged) {
    std::string large;
    while (large.size() < 10 * 1024 * 1024)
        large += "## Section\n\nA paragraph with *some* words, `code` and a [link](x).\n\n";
    std::string binary;
    for (int i = 0; i < 64 * 1024; ++i)
        binary += char((i * 7919 + i / 256) & 0xFF);
    binary += std::string(100, '\0');

    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"large.md", large}, {"binary.md", binary}}) {
        std::filesystem::path path = world.folder.file(name);
        writeFile(path, bytes);
        auto document = openPath(path);
        ASSERT_TRUE(document) << name;
        EXPECT_TRUE(world.alerts->errors.empty()) << name;
        ASSERT_EQ(document->windowControllers().size(), 1u);
        EXPECT_GT(document->textStorage()->length(), 0);
        // Saved without a change: exactly the bytes that were read.
        std::filesystem::path copy = world.folder.file("copy-" + name);
        ASSERT_TRUE(document->saveToPath(copy.string()));
        EXPECT_TRUE(contentsOf(copy) == bytes) << name;
        document->close();
    }
}

TEST_F(Robustness, AnUnreadableFileIsReportedAndOpensNothing) {
    std::filesystem::permissions(world.folder.path(), std::filesystem::perms::owner_all |
                                                          std::filesystem::perms::others_exec);
    std::filesystem::path path = world.folder.file("secret.md");
    writeFile(path, "# Secret\n");
    chmod(path.c_str(), 0);
    std::shared_ptr<MarkdownDocument> document;
    {
        AsOrdinaryUser user;
        document = openPath(path);
    }
    EXPECT_FALSE(document);
    ASSERT_EQ(world.alerts->errors.size(), 1u);
    EXPECT_NE(world.alerts->errors[0].find("could not be opened"), std::string::npos);
    EXPECT_TRUE(world.controller->documents().empty());
}

TEST_F(Robustness, AFileInAReadOnlyFolderIsSavedInPlace) {
    // The folder does not let the ordinary user make the temporary file of an atomic save; the
    // file is theirs and writable, so it is written in place.
    const std::filesystem::path path = notesInALockedFolder(0666);
    const std::filesystem::path folder = path.parent_path();
    auto document = openPath(path);
    ASSERT_TRUE(document);
    typeAtTheEnd(*document);
    ASSERT_TRUE(document->isDocumentEdited());
    bool saved = false;
    {
        AsOrdinaryUser user;
        document->saveDocument([&](bool ok) { saved = ok; });
    }
    EXPECT_TRUE(saved);
    EXPECT_TRUE(world.alerts->errors.empty());
    EXPECT_EQ(contentsOf(path), "# Notes\nprecious words\n");
    EXPECT_FALSE(document->isDocumentEdited());
    chmod(folder.c_str(), 0755);
}

TEST_F(Robustness, AFileNobodyMayWriteKeepsItsTextWhenSavingFails) {
    // Neither the folder nor the file may be written: the save fails with an error, once per
    // save the user asks for, and the text stays.
    const std::filesystem::path path = notesInALockedFolder(0444);
    const std::filesystem::path folder = path.parent_path();
    auto document = openPath(path);
    ASSERT_TRUE(document);
    world.alerts->overwriteLocked = true;
    typeAtTheEnd(*document);
    bool saved = true;
    {
        AsOrdinaryUser user;
        document->saveDocument([&](bool ok) { saved = ok; });
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(world.alerts->errors.size(), 1u);
    EXPECT_NE(world.alerts->errors[0].find("could not be saved"), std::string::npos);
    EXPECT_EQ(contentsOf(path), "# Notes\n");
    EXPECT_EQ(document->textStorage()->string(), u"# Notes\nprecious words\n");
    EXPECT_TRUE(document->isDocumentEdited());
    chmod(folder.c_str(), 0755);
}
