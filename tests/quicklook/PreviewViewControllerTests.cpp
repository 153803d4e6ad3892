/*
 * Follows the preview controller from a request to the text on view: which files it shows, what it
 * does with those it cannot read, and on which thread and how often it answers. Most tests make a
 * controller, pass it a URL with a handler from Answers, turn the main run loop by hand and then
 * read the text view's storage. That order matters, because an answer is expected once the loop
 * turns and not inside the request. The later tests cover overlapping requests, calls and releases
 * from other threads, and use through PreviewService.
 */
#include "quicklook/PreviewViewController.hpp"

#include "core/layout/ColumnTextBlock.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/Attachments.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextStorage.hpp"
#include "quicklook/PreviewService.hpp"
#include "support/FifoWriter.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using namespace platform;

// What the completion handlers of one test received, in order, and on which thread.
struct Answers {
    std::vector<std::optional<FileError>> received;
    bool allOnMainThread = true;

    // Whether exactly `count` answers came, all of them without an error.
    bool areSuccesses(std::size_t count) const {
        if (received.size() != count)
            return false;
        for (const auto& error : received)
            if (error)
                return false;
        return true;
    }

    // The handler keeps a bare pointer to this object, so an Answers must stay in place and
    // outlive the requests made with it. allOnMainThread can go from true to false but not back,
    // so one answer on a wrong thread is remembered.
    PreviewingController::CompletionHandler handler() {
        return [this](std::optional<FileError> error) {
            allOnMainThread = allOnMainThread && isMainThread();
            received.push_back(std::move(error));
        };
    }
};

std::u16string shownText(const PreviewViewController& controller) {
    return std::u16string(controller.preview()->textView()->textStorage()->string());
}

URL fixture(std::string_view name) { return URL::fileURL(testsupport::fixturePath(name)); }

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// bytes are in place when a request follows.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Asks for a preview, checks that nothing happens before the main loop turns, then lets it
// turn until everything posted has run.
void prepare(PreviewViewController& controller, const URL& url, Answers& answers) {
    // A count, not a test for empty, because some tests use one Answers for several requests.
    const std::size_t before = answers.received.size();
    controller.preparePreviewOfFile(url, answers.handler());
    EXPECT_EQ(answers.received.size(), before) << "answered before the request returned";
    RunLoop::main().runPending();
}

TEST(PreviewViewController, ItsViewIsTheReadingViewEmptyUntilAFileIsShown) {
    auto controller = PreviewViewController::make();
    ASSERT_NE(controller->preview(), nullptr);
    EXPECT_EQ(controller->view(), controller->preview());
    EXPECT_EQ(controller->preview()->viewController(), controller);
    EXPECT_EQ(shownText(*controller), u"");
    EXPECT_TRUE(controller->preview()->headings().empty());
}

TEST(PreviewViewController, ShowsFilesOfEveryEncodingAndShape) {
    const testsupport::TemporaryDirectory directory;
    writeFile(directory.file("empty.md"), "");
    // A name in ISO Latin-1 bytes, as old file systems hold them.
    writeFile(directory.file("caf\xe9.md"), "# Latin name\n");
    struct Case {
        URL url;
        std::vector<std::u16string> shown; // in this order
        std::vector<std::u16string> absent;
    };
    // For the UTF-16 file the absent parts are the byte order mark kept as a character, and its
    // two bytes taken as one character each.
    const std::vector<Case> cases = {
        {URL::fileURL(directory.file("empty.md").string()), {}, {}},
        {URL::fileURL(directory.file("caf\xe9.md").string()), {u"Latin name"}, {}},
        // Front matter: its lines as a code block (without the fences), then the body.
        {fixture("quicklook/front-matter.md"),
         {u"title: Field notes\ntags: [birds, weather]", u"Morning walk", u"A heron by the river."},
         {u"---", u"*"}},
        {fixture("quicklook/utf16-bom.md"),
         {u"Grüße aus Köln", u"Café ☕ and naïve text, 𝄞 included."},
         {u"\ufeff", u"\xfe\xff"}},
        {fixture("quicklook/latin1.md"),
         {u"Café", u"À bientôt, señor. Ça coûte 5 EUR? Non: 5 £."},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.string());
        auto controller = PreviewViewController::make();
        Answers answers;
        prepare(*controller, c.url, answers);
        ASSERT_EQ(answers.received.size(), 1u);
        EXPECT_EQ(answers.received[0], std::nullopt);
        EXPECT_TRUE(answers.allOnMainThread);
        const std::u16string text = shownText(*controller);
        // An empty list demands an empty text; without this check the loop below would pass for
        // the empty file whatever was shown.
        if (c.shown.empty()) {
            EXPECT_EQ(text, u"");
        }
        // The search for a part starts behind the end of the one before, so parts in the wrong
        // order fail. A missing part leaves the position alone, and the rest are still looked for
        // from there.
        std::size_t from = 0;
        for (const std::u16string& part : c.shown) {
            const std::size_t at = text.find(part, from);
            EXPECT_NE(at, std::u16string::npos) << "missing in order: " << part.size();
            from = at == std::u16string::npos ? from : at + part.size();
        }
        for (const std::u16string& part : c.absent)
            EXPECT_EQ(text.find(part), std::u16string::npos);
    }
}

TEST(PreviewViewController, FrontMatterIsACodeBlockAboveTheBody) {
    auto controller = PreviewViewController::make();
    Answers answers;
    prepare(*controller, fixture("quicklook/front-matter.md"), answers);
    TextStorage& storage = *controller->preview()->textView()->textStorage();
    // Gives the text blocks of the paragraph that holds the first occurrence of a text, or an
    // empty list if it has no paragraph style.
    const auto blocksAt = [&](std::u16string_view part) {
        // A failed find gives npos, which becomes -1 as a signed index, so the check against 0
        // reports missing text.
        const std::int64_t at = std::int64_t(storage.string().find(part));
        EXPECT_GE(at, 0);
        const auto style = storage.attribute(AttributeName::paragraphStyle, at).paragraphStyle();
        return style ? style->textBlocks() : std::vector<std::shared_ptr<TextBlock>>{};
    };
    const auto frontMatter = blocksAt(u"tags:");
    ASSERT_EQ(frontMatter.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<RoundedTextBlock>(frontMatter[0]));
    EXPECT_TRUE(blocksAt(u"heron").empty());
    // The body's heading is the single entry: the front matter, title line included, adds none.
    ASSERT_EQ(controller->preview()->headings().size(), 1u);
    EXPECT_EQ(controller->preview()->headings()[0].title, u"Morning walk");
}

TEST(PreviewViewController, RelativePicturesResolveNextToTheFile) {
    // The fixture names ../images/picture.png, which exists next to the fixture's folder and
    // not next to the test's working directory.
    auto controller = PreviewViewController::make();
    Answers answers;
    prepare(*controller, fixture("quicklook/relative-image.md"), answers);
    ASSERT_EQ(answers.received.size(), 1u);
    TextStorage& storage = *controller->preview()->textView()->textStorage();
    // U+FFFC is the object replacement character, which holds the place of an attachment in text;
    // the attachment is an attribute at that index.
    const std::int64_t at = std::int64_t(storage.string().find(u'\ufffc'));
    ASSERT_GE(at, 0);
    const auto attachment = storage.attribute(AttributeName::attachment, at).attachment();
    ASSERT_TRUE(attachment);
    const auto cell = std::dynamic_pointer_cast<ImageAttachmentCell>(attachment->attachmentCell());
    ASSERT_TRUE(cell) << "the picture was not found";
    EXPECT_EQ(cell->picture.size(), Size(24, 16));
}

TEST(PreviewViewController, AFileThatCannotBeReadGivesItsReadErrorAndLeavesTheView) {
    const testsupport::TemporaryDirectory directory;
    std::filesystem::create_directory(directory.file("folder.md"));
    // The links name each other, so following either one ends in ELOOP. Their targets are relative
    // and resolve inside the temporary directory.
    std::filesystem::create_symlink("loop-b.md", directory.file("loop-a.md"));
    std::filesystem::create_symlink("loop-a.md", directory.file("loop-b.md"));
    writeFile(directory.file("locked.md"), "# Locked\n");
    std::filesystem::permissions(directory.file("locked.md"), std::filesystem::perms::none);
    // Nothing but regular files, and none beyond the size limit: a FIFO (its writer would
    // answer a read, so that the test cannot hang), a device that never ends, a sparse file.
    const testsupport::FifoWriter fifo(directory.file("pipe.md").string(), "# From a pipe\n");
    std::filesystem::create_symlink("/dev/zero", directory.file("zero.md"));
    writeFile(directory.file("huge.md"), "");
    // One byte above the limit is the smallest size that must be refused.
    std::filesystem::resize_file(directory.file("huge.md"), platform::maxReadableFileSize + 1);
    struct Case {
        std::string name;
        int code;
    };
    // A folder is told apart from the other things that are not regular files: it gives EISDIR,
    // while the FIFO and the device give ENODEV.
    std::vector<Case> cases = {
        {"missing.md", ENOENT}, {"folder.md", EISDIR}, {"loop-a.md", ELOOP},
        {"pipe.md", ENODEV},    {"zero.md", ENODEV},   {"huge.md", EFBIG},
    };
    // Permissions do not hold the superuser back.
    if (geteuid() != 0)
        cases.push_back({"locked.md", EACCES});

    auto controller = PreviewViewController::make();
    Answers answers;
    // A readable file comes first, so the failures below have text and headings to lose. One
    // controller goes through all the cases, so a failed request must not spoil the next one
    // either.
    prepare(*controller, fixture("quicklook/second.md"), answers);
    const std::u16string shown = shownText(*controller);
    const std::vector<Heading> headings = controller->preview()->headings();
    ASSERT_NE(shown.find(u"Only this text should show."), std::u16string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file(c.name).string();
        // Emptied for each case, so that the count of one below belongs to this request.
        answers.received.clear();
        prepare(*controller, URL::fileURL(path), answers);
        ASSERT_EQ(answers.received.size(), 1u);
        ASSERT_TRUE(answers.received[0].has_value());
        EXPECT_EQ(answers.received[0]->code, c.code);
        // The error names the path that was asked for. For zero.md that is the link itself, not
        // /dev/zero.
        EXPECT_EQ(answers.received[0]->path, path);
        EXPECT_EQ(shownText(*controller), shown);
        EXPECT_EQ(controller->preview()->headings(), headings);
    }

    // A new controller whose first request fails shows nothing.
    auto fresh = PreviewViewController::make();
    // The earlier controller still shows its file, so an empty text can be checked on a new one
    // alone.
    answers.received.clear();
    prepare(*fresh, URL::fileURL(directory.file("missing.md").string()), answers);
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_TRUE(answers.received[0].has_value());
    EXPECT_EQ(shownText(*fresh), u"");
}

TEST(PreviewViewController, TwoRequestsInARowShowTheSecondFileOnly) {
    auto controller = PreviewViewController::make();
    Answers answers;
    // Both requests are made before the loop turns. The first is overtaken but still gets its
    // answer, without an error, while its text must not remain.
    controller->preparePreviewOfFile(fixture("quicklook/front-matter.md"), answers.handler());
    controller->preparePreviewOfFile(fixture("quicklook/second.md"), answers.handler());
    EXPECT_TRUE(answers.received.empty());
    RunLoop::main().runPending();
    EXPECT_TRUE(answers.areSuccesses(2));
    const std::u16string text = shownText(*controller);
    EXPECT_NE(text.find(u"Second file"), std::u16string::npos);
    EXPECT_EQ(text.find(u"heron"), std::u16string::npos);
    EXPECT_EQ(text.find(u"Field notes"), std::u16string::npos);
    ASSERT_EQ(controller->preview()->headings().size(), 1u);
    EXPECT_EQ(controller->preview()->headings()[0].title, u"Second file");
}

TEST(PreviewViewController, NothingIsCachedBetweenRequestsForOneFile) {
    const testsupport::TemporaryDirectory directory;
    const std::filesystem::path path = directory.file("changing.md");
    writeFile(path, "# Before\n");
    auto controller = PreviewViewController::make();
    Answers answers;
    prepare(*controller, URL::fileURL(path.string()), answers);
    EXPECT_NE(shownText(*controller).find(u"Before"), std::u16string::npos);
    // Same path and same controller, so text remembered by path, or left over in the view, would
    // show up as "Before".
    writeFile(path, "# After\n");
    prepare(*controller, URL::fileURL(path.string()), answers);
    EXPECT_EQ(shownText(*controller).find(u"Before"), std::u16string::npos);
    EXPECT_NE(shownText(*controller).find(u"After"), std::u16string::npos);
    EXPECT_EQ(answers.received.size(), 2u);
}

TEST(PreviewViewController, ARequestFromAnotherThreadIsAnsweredOnTheMainThread) {
    auto controller = PreviewViewController::make();
    Answers answers;
    std::thread([&] {
        controller->preparePreviewOfFile(fixture("quicklook/second.md"), answers.handler());
    }).join();
    // The join means the request has returned by now, and the main loop has not turned since, so
    // no answer may have arrived yet.
    EXPECT_TRUE(answers.received.empty());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !answers.received.empty(); }));
    // Turns the loop again after the first answer, so that a second one posted behind it would
    // break the count of one.
    RunLoop::main().runPending();
    EXPECT_TRUE(answers.areSuccesses(1));
    EXPECT_TRUE(answers.allOnMainThread);
    EXPECT_NE(shownText(*controller).find(u"Second file"), std::u16string::npos);
}

TEST(PreviewViewController, ARequestIsAnsweredOnceEvenWhenTheCallerLetsGoOfTheController) {
    // Declared outside the block because the handler writes to it after the controller's variable
    // is gone.
    Answers answers;
    std::weak_ptr<PreviewViewController> weak;
    {
        auto controller = PreviewViewController::make();
        weak = controller;
        controller->preparePreviewOfFile(fixture("quicklook/second.md"), answers.handler());
    }
    EXPECT_FALSE(weak.expired()); // the request keeps it
    RunLoop::main().runPending();
    EXPECT_TRUE(answers.areSuccesses(1));
    // With the answer given, the request lets go of the controller, and nothing else holds it.
    EXPECT_TRUE(weak.expired());
}

TEST(PreviewViewController, ALastReferenceDroppedElsewhereIsDestroyedOnTheMainThread) {
    auto controller = PreviewViewController::make();
    controller->view();
    std::weak_ptr<PreviewViewController> weak = controller;
    // Weak, so that the test does not keep the view alive itself.
    std::weak_ptr<View> view = controller->view();
    // The move leaves the test with weak pointers only, so the reset on the thread drops the last
    // strong reference. The lambda is mutable because reset() changes its capture.
    std::thread([moved = std::move(controller)]() mutable { moved.reset(); }).join();
    // The controller is gone for its holders, but its destruction, which takes the view with
    // it, waits for the main thread.
    EXPECT_TRUE(weak.expired());
    // A weak pointer expires as soon as the last owner lets go, even if the object is still to be
    // deleted. So the view, which the controller still holds, is what shows that the destruction
    // has not happened yet.
    EXPECT_FALSE(view.expired());
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(view.expired());
}

TEST(PreviewViewController, TheServicePreparesThroughTheProtocolAndShowsTheControllersView) {
    PreviewService service([] { return PreviewViewController::make(); });
    auto controller = std::dynamic_pointer_cast<PreviewViewController>(service.controller());
    ASSERT_TRUE(controller);
    EXPECT_EQ(service.view(), controller->preview());
    // The test does not turn the run loop here: preparePreview returns once the answer is in, and
    // the text can be read at once.
    EXPECT_EQ(service.preparePreview(fixture("quicklook/second.md")), std::nullopt);
    EXPECT_NE(shownText(*controller).find(u"Second file"), std::u16string::npos);
    const std::optional<FileError> error =
        service.preparePreview(URL::fileURL("/nonexistent/quillmere/file.md"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_EQ(error->path, "/nonexistent/quillmere/file.md");
    // The failed request leaves the earlier file on view, through the service as well.
    EXPECT_NE(shownText(*controller).find(u"Second file"), std::u16string::npos);
    // A failure counts as an answer too: one success and one error make 2.
    EXPECT_EQ(service.answerCount(), 2);
}

} // namespace
} // namespace quillmere
