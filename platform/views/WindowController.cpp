/*
 * Keeps the link between a controller and its window in step on both sides: the controller shares
 * ownership of the window, while the window holds only a raw pointer back, set on taking the
 * window and cleared on letting it go. Questions and notices about closing pass to the document
 * when it implements WindowControllerOwner, and the responder chain reaches the document through
 * nextResponder.
 */
#include "platform/views/WindowController.hpp"

#include "platform/views/Window.hpp"

namespace platform {

WindowController::WindowController(std::shared_ptr<Window> window) : window_(std::move(window)) {
    if (window_)
        window_->setWindowController(this);
}

WindowController::~WindowController() {
    // Another controller may have taken the window meanwhile, and its link must survive this one's
    // end.
    if (window_ && window_->windowControllerPointer() == this)
        window_->setWindowController(nullptr);
}

void WindowController::setWindow(std::shared_ptr<Window> window) {
    if (window_ && window_ != window)
        window_->setWindowController(nullptr);
    window_ = std::move(window);
    if (window_) {
        window_->setWindowController(this);
        // A name given before there was a window takes effect here.
        if (!frameAutosaveName_.empty())
            window_->setFrameAutosaveName(frameAutosaveName_);
    }
}

void WindowController::showWindow(ActionSender*) {
    if (!window_)
        return;
    window_->makeKeyAndOrderFront();
}

bool WindowController::windowShouldClose() {
    auto owner = std::dynamic_pointer_cast<WindowControllerOwner>(document());
    // Without a document that can answer, nobody objects and the window may close.
    return !owner || owner->windowControllerShouldClose(*this);
}

void WindowController::windowWillClose() {
    // The owner may drop its reference to this controller while it is told.
    std::shared_ptr<Responder> self = shared_from_this();
    if (auto owner = std::dynamic_pointer_cast<WindowControllerOwner>(document()))
        owner->windowControllerWillClose(*this);
}

void WindowController::close() {
    if (window_)
        window_->close();
}

void WindowController::setWindowFrameAutosaveName(std::string name) {
    frameAutosaveName_ = std::move(name);
    if (window_)
        window_->setFrameAutosaveName(frameAutosaveName_);
}

std::shared_ptr<Responder> WindowController::nextResponder() const {
    if (auto document = document_.lock())
        return document;
    return Responder::nextResponder();
}

} // namespace platform
