/*
 * Shows that the preview service turns an answer that arrives later, by way of another thread,
 * into a plain return value. The service is given a factory, makes the controller and loads its
 * view during construction, and then returns from preparePreview with whatever error the handler
 * received. A death test covers a factory whose controller lacks the previewing interface.
 */
#include "quicklook/PreviewService.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/views/View.hpp"
#include "platform/views/ViewController.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

using namespace platform;

// A plug-in controller that answers each request from a worker thread's post to the main loop,
// with the error it is told to give, and records what it was asked.
class ScriptedController : public ViewController, public PreviewingController {
public:
    void loadView() override {
        ++viewsLoaded;
        setView(std::make_shared<View>());
    }
    void preparePreviewOfFile(const URL& url, CompletionHandler handler) override {
        requested.push_back(url);
        // The error is copied when the request is made, so a later change to nextError affects
        // later requests alone. The detached thread uses its own captures and no member.
        std::thread([handler = std::move(handler), error = nextError] {
            RunLoop::main().post([handler, error] { handler(error); });
        }).detach();
    }
    std::optional<FileError> nextError;
    std::vector<URL> requested;
    int viewsLoaded = 0;
};

TEST(PreviewService, TakesTheViewFirstAndWaitsForEachAnswer) {
    std::shared_ptr<ScriptedController> made;
    PreviewService service([&] {
        made = std::make_shared<ScriptedController>();
        return made;
    });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(service.controller(), made);
    EXPECT_EQ(made->viewsLoaded, 1);
    EXPECT_EQ(service.view(), made->view());
    EXPECT_TRUE(made->requested.empty());

    // The scripted controller records URLs without opening them, so these files need not exist.
    const URL first = URL::fileURL("/tmp/first.md");
    EXPECT_EQ(service.preparePreview(first), std::nullopt);
    made->nextError = FileError{EACCES, "/tmp/second.md"};
    const URL second = URL::fileURL("/tmp/second.md");
    const std::optional<FileError> error = service.preparePreview(second);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, EACCES);
    EXPECT_EQ(error->path, "/tmp/second.md");
    EXPECT_EQ(made->requested, (std::vector<URL>{first, second}));
    EXPECT_EQ(service.answerCount(), 2);
    EXPECT_EQ(made->viewsLoaded, 1);
}

TEST(PreviewServiceDeathTest, APrincipalClassThatCannotPreviewIsAFault) {
    // A plain ViewController does not implement PreviewingController, so construction itself must
    // end the process with this text on stderr.
    EXPECT_DEATH(PreviewService([] { return std::make_shared<ViewController>(); }),
                 "not a previewing controller");
}

} // namespace
} // namespace quillmere
