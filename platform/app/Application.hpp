#pragma once

#include "platform/app/Menu.hpp"
#include "platform/views/Responder.hpp"

#include <functional>
#include <memory>

namespace platform {

class DocumentController;
class Window;

// Told about the application's life; every operation has a default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual bool applicationSupportsSecureRestorableState() { return false; }
};

// The one application object: its main menu (the first item's submenu is the application
// menu), its delegate, the document controller, the key window, and the end of the responder
// chain. The host (applicationMain in the GTK host) drives it: finishLaunching once the desktop
// is ready, setKeyWindow on focus changes, updateMenu before a menu opens, performKeyEquivalent
// for shortcuts, and a terminate handler that ends the process.
//
// Main thread only.
class Application : public Responder {
public:
    // The shared application, made on first use.
    static std::shared_ptr<Application> shared();
    // Forgets the shared application (tests).
    static void resetShared();

    const std::shared_ptr<Menu>& mainMenu() const { return mainMenu_; }
    void setMainMenu(std::shared_ptr<Menu> menu);

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    // Kept for the life of the application (the delegate of the main interface is its only
    // owner).
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<DocumentController>& documentController() const {
        return documentController_;
    }
    void setDocumentController(std::shared_ptr<DocumentController> controller);

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(std::weak_ptr<Window> window) { keyWindow_ = std::move(window); }

    // Where actions without a target start: the key window's first responder (or the window),
    // else the application itself.
    std::shared_ptr<Responder> chainStart();

    void finishLaunching();
    bool isRunning() const { return launched_; }

    // Before a menu opens.
    void updateMenu(Menu& menu) { menu.update(chainStart()); }
    // A shortcut from the desktop; true when a menu command took it.
    bool performKeyEquivalent(std::string_view key, KeyModifiers modifiers);
    // Sends an action to target, or along the chain when target is null.
    bool sendAction(std::string_view action, const std::shared_ptr<Responder>& target,
                    ActionSender* sender);

    // "terminate:": closes the documents (autosaving, asking), then ends the program through
    // the handler the host installed.
    void terminate(ActionSender* sender);
    void setTerminateHandler(std::function<void()> handler) { terminate_ = std::move(handler); }

    // Gives a window that is about to be shown its desktop window (installed by the host; a
    // headless program has none).
    using WindowPresenter = std::function<void(const std::shared_ptr<Window>&)>;
    void setWindowPresenter(WindowPresenter presenter) { presenter_ = std::move(presenter); }
    void presentWindow(const std::shared_ptr<Window>& window) {
        if (presenter_ && window)
            presenter_(window);
    }

    // The delegate, when it is a responder, follows the application in the chain.
    std::shared_ptr<Responder> nextResponder() const override;

    Application();

private:
    std::shared_ptr<Menu> mainMenu_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<DocumentController> documentController_;
    std::weak_ptr<Window> keyWindow_;
    std::function<void()> terminate_;
    WindowPresenter presenter_;
    bool launched_ = false;
};

} // namespace platform
