#pragma once

#include "platform/views/Action.hpp"
#include "platform/views/Event.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UndoManager;

// An object in the responder chain: views, view controllers, windows, window controllers, and
// (in the application layer) documents and the application. Events a responder does not handle
// go on to its next responder; actions by name are performed by the first responder of the
// chain that knows them.
//
// Responders are always held by std::shared_ptr (make them with std::make_shared): the chain
// hands out shared pointers so that an action cannot destroy the object it runs on.
//
// A subclass offers actions either by registering them (addAction, usually in its
// constructor) or by overriding respondsToAction and performAction together.
class Responder : public ActionSender, public std::enable_shared_from_this<Responder> {
public:
    using ActionHandler = std::function<void(ActionSender* sender)>;

    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() override;

    // The next object of the chain. The default is the one set with setNextResponder; views,
    // view controllers, windows and window controllers work theirs out from where they stand.
    virtual std::shared_ptr<Responder> nextResponder() const;
    void setNextResponder(std::weak_ptr<Responder> next) { nextResponder_ = std::move(next); }

    // First responder status (the window asks; a refusal keeps the old first responder).
    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Events. Each default hands the event to the next responder, so a view that does not
    // care about scrolling lets its enclosing scroll view scroll.
    virtual void mouseDown(const Event& event);
    virtual void mouseDragged(const Event& event);
    virtual void mouseUp(const Event& event);
    virtual void rightMouseDown(const Event& event);
    virtual void rightMouseDragged(const Event& event);
    virtual void rightMouseUp(const Event& event);
    virtual void mouseMoved(const Event& event);
    virtual void mouseEntered(const Event& event);
    virtual void mouseExited(const Event& event);
    virtual void scrollWheel(const Event& event);
    virtual void keyDown(const Event& event);
    virtual void keyUp(const Event& event);
    virtual void flagsChanged(const Event& event);

    // Actions by name. respondsToAction answers for the registered actions; performAction runs
    // one and answers whether it did.
    virtual bool respondsToAction(std::string_view action) const;
    virtual bool performAction(std::string_view action, ActionSender* sender);

    // Performs the action on this responder or the first one after it that responds to it;
    // false when none does.
    bool tryToPerform(std::string_view action, ActionSender* sender);
    // The responder that tryToPerform would use, or null.
    std::shared_ptr<Responder> targetForAction(std::string_view action);

    // Whether a menu item whose action this responder performs is enabled. The default enables
    // it; a validator may also set the item's state.
    virtual bool validateMenuItem(ValidatedMenuItem& item);
    // Finds the target of the item's action along the chain and lets it validate the item;
    // false when nobody performs the action.
    bool validateAlongChain(ValidatedMenuItem& item);

    // The undo manager of this responder's context: the default asks the next responder
    // (a window answers with its document's).
    virtual std::shared_ptr<UndoManager> undoManager() const;

    // Called when no responder of the chain took a key event (the host may beep).
    virtual void noResponderFor(const Event& event);

protected:
    // Registers (or replaces) a named action; the handler may capture `this`, since it lives in
    // the object.
    void addAction(std::string name, ActionHandler handler);

private:
    std::weak_ptr<Responder> nextResponder_;
    std::vector<std::pair<std::string, ActionHandler>> actions_; // few per class: a flat list
};

} // namespace platform
