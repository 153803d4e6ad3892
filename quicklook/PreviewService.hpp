#pragma once

#include "quicklook/PreviewingController.hpp"

#include "platform/foundation/FileAccess.hpp"
#include "platform/foundation/URL.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class View;
class ViewController;
} // namespace platform

namespace quillmere {

// Plays the part of the desktop's file-preview service for one preview plug-in, as that
// service would: it makes the plug-in's principal controller, takes the controller's view, and
// asks it to prepare each preview through the previewing protocol, running the main loop until
// the controller answers. Main thread.
class PreviewService {
public:
    // Makes the plug-in's principal controller: a view controller that is also a
    // PreviewingController.
    using PrincipalClass = std::function<std::shared_ptr<platform::ViewController>()>;

    // Makes the controller and takes its view at once, as the service does before any request.
    // A principal class that makes no previewing controller is a fault of the plug-in: the
    // program stops with a message.
    explicit PreviewService(const PrincipalClass& principalClass);
    ~PreviewService();
    PreviewService(const PreviewService&) = delete;
    PreviewService& operator=(const PreviewService&) = delete;

    const std::shared_ptr<platform::ViewController>& controller() const { return controller_; }
    const std::shared_ptr<platform::View>& view() const { return view_; }

    // Asks the controller to prepare the preview of url and runs the main loop until its
    // completion handler has been called; returns what the handler received: nothing when the
    // preview is showing, or the read error.
    std::optional<platform::FileError> preparePreview(const platform::URL& url);

    // How often the controller has called a completion handler since the service was made
    // (the protocol allows one call per request).
    int answerCount() const { return *answerCount_; }

private:
    std::shared_ptr<platform::ViewController> controller_;
    PreviewingController* previewing_; // the same object as controller_, through the protocol
    std::shared_ptr<platform::View> view_;
    // Shared with the handlers, which may outlive the service in a controller that keeps them.
    std::shared_ptr<int> answerCount_ = std::make_shared<int>(0);
};

} // namespace quillmere
