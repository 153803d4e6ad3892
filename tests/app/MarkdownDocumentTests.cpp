#include "AppTestSupport.hpp"

#include "core/document/TextFileCodec.hpp"
#include "platform/app/PrintOperation.hpp"
#include "platform/app/SavePanel.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

using namespace platform;
using namespace apptest;
using quillmere::MarkdownDocument;
using quillmere::TextFileFormat;

namespace {

class MarkdownDocumentTest : public testing::Test {
protected:
    // Where a file is read: here, or (as the program opens one) on a worker.
    enum class Reading { here, inBackground };
    // A document read from a file holding bytes, as the document controller reads
    // one.
    std::shared_ptr<MarkdownDocument> open(std::string_view bytes, std::string name = "in.md",
                                           Reading reading = Reading::here) {
        std::filesystem::path path = world.folder.file(name);
        writeFile(path, bytes);
        auto document = std::make_shared<MarkdownDocument>();
        const URL url = URL::fileURL(path.string());
        if (reading == Reading::here) {
            EXPECT_FALSE(document->readFromURL(url, "net.daringfireball.markdown"));
            return document;
        }
        std::optional<std::optional<FileError>> answer;
        Task task = document->readFromURLInBackground(
            url, "net.daringfireball.markdown",
            [&answer](std::optional<FileError> error) { answer = std::move(error); });
        EXPECT_EQ(document->textStorage()->length(), 0) << "not installed before the loop turns";
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(answer && *answer);
        return document;
    }
    std::string save(MarkdownDocument& document, const std::string& name = "out.md") {
        std::filesystem::path path = world.folder.file(name);
        EXPECT_TRUE(document.saveToPath(path.string()));
        return contentsOf(path);
    }
    static void type(MarkdownDocument& document, std::u16string_view text) {
        auto& storage = *document.textStorage();
        storage.replaceCharacters(Range(storage.length(), 0), text);
    }

    AppWorld world;
};

} // namespace

TEST_F(MarkdownDocumentTest, AnEmptyFileOpensEmptyAndUneditedAndSavesAsZeroBytes) {
    auto document = open("");
    EXPECT_EQ(document->textStorage()->length(), 0);
    EXPECT_EQ(document->fileFormat(), TextFileFormat::utf8());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(save(*document), "");

    // A new document is empty UTF-8 too.
    auto untitled = std::make_shared<MarkdownDocument>();
    EXPECT_EQ(untitled->textStorage()->length(), 0);
    EXPECT_EQ(untitled->fileFormat(), TextFileFormat::utf8());
    EXPECT_TRUE(untitled->autosavesInPlace());
}

TEST_F(MarkdownDocumentTest, FilesAreWrittenBackByteForByteInTheFormTheyCameIn) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"UTF-16 LE with a mark and CR LF",
         "\xFF\xFE#\0 \0H\0\xE9\0\r\0\n\0\x3C\xD8\x89\xDF\r\0\n\0"s,
         u"# H\u00E9\r\n\U0001F389\r\n"},
        {"UTF-16 BE with a mark", "\xFE\xFF\0#\0 \0x\0\n"s, u"# x\n"},
        {"UTF-8 with a mark and CR", "\xEF\xBB\xBFone\rtwo\xE2\x82\xAC"s, u"one\rtwo\u20AC"},
        {"UTF-8 without a mark", "plain *text*\n"s, u"plain *text*\n"},
        {"Latin-1", "caf\xE9 cr\xE8me\n"s, u"caf\u00E9 cr\u00E8me\n"},
    };
    for (Reading reading : {Reading::here, Reading::inBackground})
        for (const Case& c : cases) {
            auto document = open(c.bytes, "in.md", reading);
            EXPECT_EQ(document->textStorage()->string(), c.text) << c.name;
            EXPECT_FALSE(document->isDocumentEdited()) << c.name;
            EXPECT_FALSE(document->undoManager()->canUndo()) << c.name;
            EXPECT_EQ(save(*document), c.bytes) << c.name;
            // And again after an edit that the encoding can hold, undone.
            type(*document, u"e");
            document->textStorage()->replaceCharacters(
                Range(document->textStorage()->length() - 1, 1), u"");
            EXPECT_EQ(save(*document), c.bytes) << c.name;
        }
    for (Reading reading : {Reading::here, Reading::inBackground}) {
        auto marked = open(cases[0].bytes, "in.md", reading);
        EXPECT_EQ(marked->fileFormat(), TextFileFormat(StringEncoding::utf16LittleEndian(), true));
        auto latin1 = open(cases[4].bytes, "in.md", reading);
        EXPECT_EQ(latin1->fileFormat().encoding, StringEncoding::isoLatin1());
    }
}

TEST_F(MarkdownDocumentTest, ACharacterOutsideLatin1TurnsTheDocumentIntoUtf8ForGood) {
    auto document = open("caf\xE9\n");
    EXPECT_EQ(document->fileFormat().encoding, StringEncoding::isoLatin1());
    type(*document, u"\u20AC"); // the euro sign is not in ISO Latin-1
    EXPECT_EQ(save(*document), "caf\xC3\xA9\n\xE2\x82\xAC");
    EXPECT_EQ(document->fileFormat(), TextFileFormat::utf8());

    // Without the euro sign the text would fit Latin-1 again; it stays UTF-8 all
    // the same.
    document->textStorage()->replaceCharacters(Range(5, 1), u"");
    EXPECT_EQ(save(*document, "again.md"), "caf\xC3\xA9\n");
    EXPECT_EQ(document->fileFormat(), TextFileFormat::utf8());
}

TEST_F(MarkdownDocumentTest, InstallingTextIsOneEditThatRegistersNoUndo) {
    auto document = std::make_shared<MarkdownDocument>();
    // Stands in for the editor: it records an undo step for every change of
    // characters.
    int characterEdits = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        TextStorage::didProcessEditingNotification, document->textStorage().get(),
        [&](const Notification&) {
            if (!contains(document->textStorage()->editedMask(),
                          TextStorageEditActions::editedCharacters))
                return;
            ++characterEdits;
            document->undoManager()->registerUndo([] {}, document.get());
        });
    type(*document, u"typed before");
    RunLoop::main().runPending(); // the typing's undo group closes with its event
    ASSERT_TRUE(document->undoManager()->canUndo());
    document->undoManager()->removeAllActions();

    document->installText(u"new text", TextFileFormat(StringEncoding::utf16BigEndian(), true));
    RunLoop::main().runPending();
    EXPECT_EQ(characterEdits, 2);
    EXPECT_EQ(document->textStorage()->string(), u"new text");
    EXPECT_EQ(document->fileFormat(), TextFileFormat(StringEncoding::utf16BigEndian(), true));
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());

    // The same storage object keeps the text: whoever holds it stays attached.
    auto storage = document->textStorage();
    document->readFromData("read again", "anything");
    RunLoop::main().runPending();
    EXPECT_EQ(document->textStorage(), storage);
    EXPECT_EQ(storage->string(), u"read again");
    EXPECT_EQ(characterEdits, 3);
    EXPECT_FALSE(document->undoManager()->canUndo());
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(MarkdownDocumentTest, TheSavePanelShowsTheExtension) {
    auto document = std::make_shared<MarkdownDocument>();
    SavePanel panel;
    ASSERT_TRUE(panel.isExtensionHidden);
    EXPECT_TRUE(document->prepareSavePanel(panel));
    EXPECT_FALSE(panel.isExtensionHidden);
}

namespace {

// The size of the font at a position of a text view's text.
double fontSizeAt(TextView& view, std::int64_t index) {
    AttributeValue value = view.textStorage()->attribute(AttributeName::font, index, nullptr);
    const Font* font = value.get<Font>();
    return font ? font->pointSize() : 0;
}

} // namespace

TEST_F(MarkdownDocumentTest, PrintSettingsCannotChangePaginationOrCentring) {
    auto document = open("# Title\n\nSome text.\n");
    PrintInfo own = document->printInfo();
    own.setPaperSize(Size(500, 700));
    own.setRightMargin(50);
    document->setPrintInfo(own);

    PrintInfo::Dictionary settings = {
        {PrintInfo::horizontalPaginationKey, double(PrintInfo::PaginationMode::clip)},
        {PrintInfo::verticalPaginationKey, double(PrintInfo::PaginationMode::fit)},
        {PrintInfo::horizontallyCenteredKey, true},
        {PrintInfo::verticallyCenteredKey, true},
        {PrintInfo::leftMarginKey, 30.0},
        {"Copies", 3.0},
    };
    auto operation = document->printOperationWithSettings(settings);
    ASSERT_TRUE(operation);
    const PrintInfo& info = operation->printInfo();
    EXPECT_EQ(info.horizontalPagination(), PrintInfo::PaginationMode::fit);
    EXPECT_EQ(info.verticalPagination(), PrintInfo::PaginationMode::automatic);
    EXPECT_FALSE(info.isHorizontallyCentered());
    EXPECT_FALSE(info.isVerticallyCentered());
    // Every other setting passed in wins over the document's own; the rest comes from it.
    EXPECT_EQ(info.leftMargin(), 30);
    EXPECT_EQ(info.number("Copies", 0), 3);
    EXPECT_EQ(info.rightMargin(), 50);
    EXPECT_EQ(info.paperSize(), Size(500, 700));
    // The view is exactly as wide as the paper less the side margins.
    EXPECT_EQ(operation->view()->frame().width(), 500 - 30 - 50);
    EXPECT_EQ(operation->jobTitle(), "in.md");
    // The document's own settings are not touched.
    EXPECT_EQ(document->printInfo().leftMargin(), 72);
    EXPECT_TRUE(document->printInfo().isHorizontallyCentered());
}

TEST_F(MarkdownDocumentTest, PrintingRendersAtBodySize12WithTheFileAsBase) {
    writeFile(world.folder.file("picture.png"), testsupport::readFixture("images/picture.png"));
    const std::string text = "Body text.\n\n![a picture](picture.png)\n";
    auto saved = open(text);
    auto operation = saved->printOperationWithSettings({});
    auto* view = dynamic_cast<TextView*>(operation->view().get());
    ASSERT_TRUE(view);
    EXPECT_EQ(fontSizeAt(*view, 0), 12);
    EXPECT_EQ(view->frame().width(), 595.2756 - 72 - 72);
    // The picture next to the file is found through the file's URL: it shows instead of the
    // placeholder with its description.
    EXPECT_NE(view->textStorage()->string().find(u'\uFFFC'), std::u16string::npos);
    EXPECT_EQ(view->textStorage()->string().find(u"a picture"), std::u16string::npos);
    EXPECT_GE(operation->pages().size(), 1u);

    // An untitled document has no base: the relative picture is not found.
    auto untitled = std::make_shared<MarkdownDocument>();
    untitled->installText(std::u16string(text.begin(), text.end()), TextFileFormat::utf8());
    auto untitledOperation = untitled->printOperationWithSettings({});
    auto* untitledView = dynamic_cast<TextView*>(untitledOperation->view().get());
    ASSERT_TRUE(untitledView);
    EXPECT_NE(untitledView->textStorage()->string().find(u"a picture"), std::u16string::npos);
    EXPECT_EQ(untitledOperation->jobTitle(), "Untitled");
}

TEST_F(MarkdownDocumentTest, ASaveNeverChangesTheEncodingWithoutAsking) {
    // UTF-8 with one stray byte is read in a single-byte encoding ("é" shows as two
    // characters). Written as UTF-8, every accent would be encoded twice: c3 a9 -> c3 83 c2 a9.
    const std::string bytes = "caf\xC3\xA9 \xFF na\xC3\xAFve\n";
    auto document = world.open(bytes, "stray.md");
    ASSERT_TRUE(document);
    ASSERT_NE(document->fileFormat().encoding, StringEncoding::utf8());
    auto typeAsTheEditorDoes = [&](std::u16string_view text) {
        type(*document, text);
        document->undoManager()->registerUndo([] {}, nullptr);
        RunLoop::main().runPending();
    };

    // A character the encoding has saves quietly, byte for byte.
    typeAsTheEditorDoes(u"e");
    world.clock->advance(Document::autosaveMaximumDelay);
    EXPECT_EQ(contentsOf(world.folder.file("stray.md")), bytes + "e");
    EXPECT_FALSE(document->isDocumentEdited());

    // One it lacks: the autosave does not write, asks nothing and the document stays edited.
    typeAsTheEditorDoes(u"\u2192");
    world.clock->advance(Document::autosaveMaximumDelay);
    EXPECT_EQ(contentsOf(world.folder.file("stray.md")), bytes + "e");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(world.alerts->asked.empty());

    // Saving asks; Cancel writes nothing.
    std::optional<bool> saved;
    world.alerts->changeFormat = false;
    document->saveDocument([&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, false);
    ASSERT_EQ(world.alerts->asked.size(), 1u);
    EXPECT_EQ(world.alerts->asked[0].rfind("change format? stray.md: ", 0), 0u);
    EXPECT_NE(world.alerts->asked[0].find(" -> Unicode (UTF-8)"), std::string::npos);
    EXPECT_EQ(contentsOf(world.folder.file("stray.md")), bytes + "e");
    EXPECT_TRUE(document->isDocumentEdited());

    // Closing asks whether to save, and that save asks about the encoding again.
    world.alerts->saveChoice = DocumentAlerts::SaveChoice::save;
    document->windowControllers()[0]->window()->performClose(nullptr);
    EXPECT_EQ(world.alerts->asked.size(), 3u);
    EXPECT_EQ(contentsOf(world.folder.file("stray.md")), bytes + "e");
    EXPECT_EQ(world.controller->documents().size(), 1u);

    // With consent it is written in UTF-8, and stays so.
    world.alerts->changeFormat = true;
    document->saveDocument([&](bool ok) { saved = ok; });
    EXPECT_EQ(saved, true);
    EXPECT_EQ(document->fileFormat(), TextFileFormat::utf8());
    EXPECT_EQ(quillmere::TextFileCodec::decode(contentsOf(world.folder.file("stray.md"))).text,
              document->textStorage()->string());
    EXPECT_FALSE(document->isDocumentEdited());
}
