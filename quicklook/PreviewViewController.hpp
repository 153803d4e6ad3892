#pragma once

#include "quicklook/PreviewingController.hpp"

#include "platform/views/ViewController.hpp"

#include <memory>

namespace quillmere {

class MarkdownPreviewView;

// The file-browser preview plug-in's principal controller: its view is one reading view, and
// each request reads a Markdown file, decodes it, renders it with the standard theme (relative
// links and pictures resolve next to the file) and shows it there. Nothing is kept between
// requests but what the view shows; no settings, no size limit.
//
// Main thread, except that a request may be made from any thread: its work and its answer
// happen on the main thread. The controller is always destroyed on the main thread: when its
// last reference goes away elsewhere, the destruction is handed to the main loop.
class PreviewViewController final : public platform::ViewController, public PreviewingController {
    struct MakeToken {}; // only make() constructs, so every controller has its deleter

public:
    // A controller with an empty reading view in the standard theme.
    static std::shared_ptr<PreviewViewController> make();

    explicit PreviewViewController(MakeToken);
    ~PreviewViewController() override;

    // The reading view; it is the controller's view.
    const std::shared_ptr<MarkdownPreviewView>& preview() const { return preview_; }

    // The view is the reading view (nothing else is made).
    void loadView() override;

    // Returns at once. In a later turn of the main loop the whole file is read, decoded and
    // rendered, the view shows it, and the handler receives nothing; when the file cannot be
    // read, the handler receives the read error as it came and the view keeps what it showed.
    void preparePreviewOfFile(const platform::URL& url,
                              CompletionHandler completionHandler) override;

private:
    // The steps of one request, on the main thread.
    void showPreviewOfFile(const platform::URL& url, const CompletionHandler& completionHandler);

    const std::shared_ptr<MarkdownPreviewView> preview_; // never null; made with the controller
};

} // namespace quillmere
