/*
 * Holds the application's shared state and routes commands. Menu shortcuts and actions without a
 * target start at chainStart, which follows the key window's focus, and the application answers
 * quitting, new and open itself when they reach it. Quitting passes through the document
 * controller first, so the installed handler runs only after the documents report that they
 * closed.
 */
#include "platform/app/Application.hpp"

#include "platform/app/DocumentController.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/views/Window.hpp"

namespace platform {

namespace {
// Returned by reference so that shared can fill the slot and resetShared can empty it.
std::shared_ptr<Application>& sharedSlot() {
    static std::shared_ptr<Application> application;
    return application;
}
} // namespace

std::shared_ptr<Application> Application::shared() {
    requireMainThread();
    std::shared_ptr<Application>& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<Application>();
    return slot;
}

void Application::resetShared() { sharedSlot().reset(); }

Application::Application() {
    addAction("terminate:", [this](ActionSender* sender) { terminate(sender); });
    addAction("newDocument:", [this](ActionSender*) {
        if (documentController_)
            documentController_->newDocument();
    });
    addAction("openDocument:", [this](ActionSender*) {
        if (documentController_)
            documentController_->openDocumentWithPanel();
    });
}

void Application::setMainMenu(std::shared_ptr<Menu> menu) { mainMenu_ = std::move(menu); }

// The controller holds the application weakly as its next responder; weak_from_this needs the
// application to be owned by a shared_ptr already, as shared makes it.
void Application::setDocumentController(std::shared_ptr<DocumentController> controller) {
    documentController_ = std::move(controller);
    if (documentController_)
        documentController_->setNextResponder(weak_from_this());
}

std::shared_ptr<Responder> Application::chainStart() {
    // The key window is held weakly, so one that has been destroyed falls through to the
    // application.
    if (auto window = keyWindow_.lock()) {
        if (auto first = window->firstResponder())
            return first;
        return window;
    }
    return shared_from_this();
}

void Application::finishLaunching() {
    requireMainThread();
    if (launched_)
        return;
    // Set before the delegate is told, so a nested call returns at once and isRunning is already
    // true inside the callback.
    launched_ = true;
    if (delegate_)
        delegate_->applicationDidFinishLaunching();
}

bool Application::performKeyEquivalent(std::string_view key, KeyModifiers modifiers) {
    return mainMenu_ && mainMenu_->performKeyEquivalent(key, modifiers, chainStart());
}

bool Application::sendAction(std::string_view action, const std::shared_ptr<Responder>& target,
                             ActionSender* sender) {
    // An explicit target alone gets the action; when it refuses, the chain is not tried.
    if (target)
        return target->performAction(action, sender);
    return chainStart()->tryToPerform(action, sender);
}

void Application::terminate(ActionSender*) {
    // The weak pointer lets the answer come late: if the application is gone by then, or closedAll
    // is false, nothing ends.
    auto finish = [weak = weak_from_this()](bool closedAll) {
        auto self = std::static_pointer_cast<Application>(weak.lock());
        if (closedAll && self && self->terminate_)
            self->terminate_();
    };
    if (documentController_)
        documentController_->closeAllDocuments(finish);
    else
        finish(true);
}

std::shared_ptr<Responder> Application::nextResponder() const {
    // The cast gives null for a missing delegate as well as for one that is no Responder.
    if (auto responder = std::dynamic_pointer_cast<Responder>(delegate_))
        return responder;
    return Responder::nextResponder();
}

} // namespace platform
