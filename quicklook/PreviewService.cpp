#include "quicklook/PreviewService.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/views/View.hpp"
#include "platform/views/ViewController.hpp"

#include <cstdio>
#include <cstdlib>

namespace quillmere {

PreviewService::PreviewService(const PrincipalClass& principalClass) {
    platform::requireMainThread();
    controller_ = principalClass();
    previewing_ = dynamic_cast<PreviewingController*>(controller_.get());
    if (!previewing_) {
        std::fputs("The preview plug-in's principal class is not a previewing controller.\n",
                   stderr);
        std::abort();
    }
    view_ = controller_->view();
}

PreviewService::~PreviewService() = default;

std::optional<platform::FileError> PreviewService::preparePreview(const platform::URL& url) {
    platform::requireMainThread();
    // The answer lives beside the counter so that a handler called after this wait has ended
    // (a faulty controller calling twice) writes into memory that still exists.
    struct Answer {
        bool received = false;
        std::optional<platform::FileError> error;
    };
    auto answer = std::make_shared<Answer>();
    previewing_->preparePreviewOfFile(
        url, [answer, count = answerCount_](std::optional<platform::FileError> error) {
            ++*count;
            if (answer->received)
                return;
            answer->received = true;
            answer->error = std::move(error);
        });
    // Reading and rendering a large file takes as long as it takes: wait without a deadline,
    // a minute of real time per turn of the loop.
    while (!answer->received)
        platform::RunLoop::main().runUntil([&] { return answer->received; }, 60);
    return answer->error;
}

} // namespace quillmere
