/*
 * Creates the view on first request and links both ways: the controller owns the view, the view
 * points back weakly, and nextResponder reads the view's current place without ever loading it.
 */
#include "platform/views/ViewController.hpp"

#include "platform/views/View.hpp"
#include "platform/views/Window.hpp"

namespace platform {

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    // During loadView, before setView has run, a nested call returns null instead of recursing.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        loading_ = false;
        if (!view_) // a loadView that made nothing still leaves a usable controller
            setView(std::make_shared<View>());
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    // The old view may already point to another controller; that link must survive.
    if (view_ && view_->viewController_.lock().get() == this)
        view_->viewController_.reset();
    view_ = std::move(view);
    // shared_from_this needs a shared owner, so a constructor cannot call this with a view.
    if (view_)
        view_->viewController_ = std::static_pointer_cast<ViewController>(shared_from_this());
}

void ViewController::loadView() { setView(std::make_shared<View>()); }

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (auto next = Responder::nextResponder())
        return next;
    if (!view_)
        return nullptr;
    if (auto superview = view_->superview())
        return superview;
    if (auto window = view_->window(); window && window->contentView() == view_)
        return window;
    return nullptr;
}

} // namespace platform
