#pragma once

#include "platform/views/Responder.hpp"

#include <memory>
#include <string>

namespace platform {

class Window;
class WindowController;

// The side of a document that its window controllers consult when a window closes (the
// application layer's Document implements it).
class WindowControllerOwner {
public:
    virtual ~WindowControllerOwner() = default;
    // Whether the window may close now. An owner that must ask the user first answers false
    // and closes the window itself once the answer allows it.
    virtual bool windowControllerShouldClose(WindowController& controller) = 0;
    // The window is closing.
    virtual void windowControllerWillClose(WindowController& controller) = 0;
};

// Owns one window and stands between it and its document in the responder chain
// (window → window controller → document → application). The document is a responder of the
// application layer, held weakly (the document owns its window controllers).
//
// Controllers are made with std::make_shared.
class WindowController : public Responder {
public:
    explicit WindowController(std::shared_ptr<Window> window = nullptr);
    ~WindowController() override;

    std::shared_ptr<Window> window() const { return window_; }
    // Takes the window and makes this controller its controller.
    void setWindow(std::shared_ptr<Window> window);
    // Asked before the user's close goes ahead; false keeps the window open. The default asks
    // the document when it is a WindowControllerOwner.
    virtual bool windowShouldClose();
    // The window is closing (told by the window); the default tells the document.
    virtual void windowWillClose();

    std::shared_ptr<Responder> document() const { return document_.lock(); }
    void setDocument(std::weak_ptr<Responder> document) { document_ = std::move(document); }

    // Shows the window and makes it key.
    virtual void showWindow(ActionSender* sender);
    void close();

    bool shouldCascadeWindows() const { return shouldCascade_; }
    void setShouldCascadeWindows(bool cascade) { shouldCascade_ = cascade; }
    // Passed on to the window (which stores it for the application layer).
    const std::string& windowFrameAutosaveName() const { return frameAutosaveName_; }
    void setWindowFrameAutosaveName(std::string name);

    // The document when there is one, else the explicitly set next responder.
    std::shared_ptr<Responder> nextResponder() const override;

private:
    std::shared_ptr<Window> window_;
    std::weak_ptr<Responder> document_;
    bool shouldCascade_ = true;
    std::string frameAutosaveName_;
};

} // namespace platform
