/*
 * Passes events and named actions along a chain of weakly held next responders. The default event
 * handlers call the same method on the next responder, so an event climbs until an override keeps
 * it or the chain ends. Actions sit in a flat list per responder; targetForAction walks the chain
 * to the first responder that knows the name, and performAction runs the handler there.
 */
#include "platform/views/Responder.hpp"

#include <algorithm>

namespace platform {

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::nextResponder() const { return nextResponder_.lock(); }

namespace {
// The call through the member pointer is still virtual, so the next responder's own override runs.
// With no next responder the event is dropped.
template <class Method> void forward(const Responder& self, Method method, const Event& event) {
    if (std::shared_ptr<Responder> next = self.nextResponder())
        ((*next).*method)(event);
}
} // namespace

void Responder::mouseDown(const Event& e) { forward(*this, &Responder::mouseDown, e); }
void Responder::mouseDragged(const Event& e) { forward(*this, &Responder::mouseDragged, e); }
void Responder::mouseUp(const Event& e) { forward(*this, &Responder::mouseUp, e); }
void Responder::rightMouseDown(const Event& e) { forward(*this, &Responder::rightMouseDown, e); }
void Responder::rightMouseDragged(const Event& e) {
    forward(*this, &Responder::rightMouseDragged, e);
}
void Responder::rightMouseUp(const Event& e) { forward(*this, &Responder::rightMouseUp, e); }
void Responder::mouseMoved(const Event& e) { forward(*this, &Responder::mouseMoved, e); }
void Responder::mouseEntered(const Event& e) { forward(*this, &Responder::mouseEntered, e); }
void Responder::mouseExited(const Event& e) { forward(*this, &Responder::mouseExited, e); }
void Responder::scrollWheel(const Event& e) { forward(*this, &Responder::scrollWheel, e); }
void Responder::flagsChanged(const Event& e) { forward(*this, &Responder::flagsChanged, e); }

void Responder::keyDown(const Event& e) {
    // Unlike the other events, a key press that runs off the end of the chain is reported, by the
    // last responder, through noResponderFor.
    if (std::shared_ptr<Responder> next = nextResponder())
        next->keyDown(e);
    else
        noResponderFor(e);
}

void Responder::keyUp(const Event& e) { forward(*this, &Responder::keyUp, e); }

void Responder::noResponderFor(const Event&) {}

bool Responder::respondsToAction(std::string_view action) const {
    return std::any_of(actions_.begin(), actions_.end(),
                       [&](const auto& entry) { return entry.first == action; });
}

bool Responder::performAction(std::string_view action, ActionSender* sender) {
    for (const auto& [name, handler] : actions_) {
        if (name == action) {
            // A copy: the handler may replace the registrations while it runs.
            ActionHandler run = handler;
            run(sender);
            // Leave the loop at once: if the handler changed actions_, the loop's iterator and
            // name may no longer be valid.
            return true;
        }
    }
    return false;
}

std::shared_ptr<Responder> Responder::targetForAction(std::string_view action) {
    // Throws std::bad_weak_ptr while no shared_ptr owns this responder, so it cannot be called
    // from a constructor.
    std::shared_ptr<Responder> current = shared_from_this();
    // A chain is short; the bound only guards against a cycle made by setNextResponder.
    for (int depth = 0; current && depth < 1000; ++depth) {
        if (current->respondsToAction(action))
            return current;
        current = current->nextResponder();
    }
    return nullptr;
}

bool Responder::tryToPerform(std::string_view action, ActionSender* sender) {
    // Holding the shared pointer keeps the target alive while its handler runs.
    std::shared_ptr<Responder> target = targetForAction(action);
    return target && target->performAction(action, sender);
}

bool Responder::validateMenuItem(ValidatedMenuItem&) { return true; }

bool Responder::validateAlongChain(ValidatedMenuItem& item) {
    std::shared_ptr<Responder> target = targetForAction(item.action());
    return target && target->validateMenuItem(item);
}

std::shared_ptr<UndoManager> Responder::undoManager() const {
    std::shared_ptr<Responder> next = nextResponder();
    return next ? next->undoManager() : nullptr;
}

void Responder::addAction(std::string name, ActionHandler handler) {
    for (auto& entry : actions_) {
        // Replacing in place keeps names unique, so the first match in performAction is the only
        // one.
        if (entry.first == name) {
            entry.second = std::move(handler);
            return;
        }
    }
    actions_.emplace_back(std::move(name), std::move(handler));
}

} // namespace platform
