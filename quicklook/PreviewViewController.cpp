#include "quicklook/PreviewViewController.hpp"

#include "core/document/TextFileCodec.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <glib.h>

#include <cerrno>
#include <string>
#include <utility>

namespace quillmere {

std::shared_ptr<PreviewViewController> PreviewViewController::make() {
    // The view tree, the text system and the handlers a controller holds belong to the main
    // thread: a last reference dropped elsewhere (by the service's own threads) posts the
    // destruction there instead of running it on the spot.
    return std::shared_ptr<PreviewViewController>(
        new PreviewViewController(MakeToken{}), [](PreviewViewController* controller) {
            if (platform::isMainThread()) {
                delete controller;
                return;
            }
            platform::RunLoop::main().post([controller] { delete controller; });
        });
}

PreviewViewController::PreviewViewController(MakeToken)
    : preview_(std::make_shared<MarkdownPreviewView>(Theme::standard())) {
    platform::checkMainThread();
}

PreviewViewController::~PreviewViewController() = default;

void PreviewViewController::loadView() {
    platform::checkMainThread();
    setView(preview_);
}

void PreviewViewController::preparePreviewOfFile(const platform::URL& url,
                                                 CompletionHandler completionHandler) {
    // The request's work is a task of its own that first moves to the main thread: posted to
    // the main loop, it runs in a later turn, after this call has returned, whichever thread
    // made the call. It keeps the controller, so the handler is answered even when the caller
    // lets the controller go meanwhile, and the closure is destroyed on the main thread.
    auto self = std::static_pointer_cast<PreviewViewController>(shared_from_this());
    platform::RunLoop::main().post(
        [self = std::move(self), url, handler = std::move(completionHandler)] {
            self->showPreviewOfFile(url, handler);
        });
}

void PreviewViewController::showPreviewOfFile(const platform::URL& url,
                                              const CompletionHandler& completionHandler) {
    const auto answer = [&](std::optional<platform::FileError> error) {
        if (completionHandler)
            completionHandler(std::move(error));
    };
    // The file's name as the file system has it: bytes, which need not be UTF-8.
    gchar* name =
        url.isFileURL() ? g_filename_from_uri(url.string().c_str(), nullptr, nullptr) : nullptr;
    if (!name) {
        // Only files are previewed; the service hands over nothing else.
        answer(platform::FileError{EPROTONOSUPPORT, url.string()});
        return;
    }
    const std::string path = name;
    g_free(name);
    // Read into memory rather than mapped: a mapped file that another program shortens kills
    // the process at the next touch of the pages it lost, and decoding copies the text anyway.
    platform::FileContents contents = platform::readWholeFile(path);
    if (contents.error) {
        answer(std::move(contents.error));
        return;
    }
    std::u16string text = TextFileCodec::decode(contents.bytes).text;
    contents.bytes = std::string(); // the bytes are not needed while rendering a large file
    const MarkdownRenderer renderer(Theme::standard(), url);
    preview_->display(renderer.render(text));
    answer(std::nullopt);
}

} // namespace quillmere
