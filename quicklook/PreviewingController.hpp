#pragma once

#include "platform/foundation/FileAccess.hpp"
#include "platform/foundation/URL.hpp"

#include <functional>
#include <optional>

namespace quillmere {

// What a file-browser preview plug-in answers: the preview service makes the plug-in's
// controller, takes its view and then asks it, once per file the person looks at, to prepare
// the preview of that file. This desktop has no such service; PreviewService plays its part.
class PreviewingController {
public:
    // Receives nothing when the preview is showing, or why the file could not be read.
    using CompletionHandler = std::function<void(std::optional<platform::FileError>)>;

    virtual ~PreviewingController() = default;

    // Starts preparing the preview of the file at url and returns before it is ready; the
    // handler is called exactly once, on the main thread, when the preview is showing or has
    // failed.
    virtual void preparePreviewOfFile(const platform::URL& url,
                                      CompletionHandler completionHandler) = 0;
};

} // namespace quillmere
