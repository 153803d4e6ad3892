#pragma once

#include "platform/views/Responder.hpp"

#include <memory>

namespace platform {

class View;

// Manages one view: makes it on first use (loadView), hears when it appears, and follows it
// in the responder chain (view → its controller → the view's superview or window).
//
// Controllers are made with std::make_shared.
class ViewController : public Responder {
public:
    ViewController() = default;
    ~ViewController() override;

    // The view, made by loadView on first access.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Makes the view this controller's (and the controller the view's next responder).
    void setView(std::shared_ptr<View> view);

    // Makes the view; the default makes an empty one. An override must call setView.
    virtual void loadView();
    // The window showing the view came to the front from hidden.
    virtual void viewDidAppear() {}

    // After the view: the view's superview, or its window when it is a content view.
    std::shared_ptr<Responder> nextResponder() const override;

private:
    std::shared_ptr<View> view_;
    bool loading_ = false; // guards against view() from inside loadView
};

} // namespace platform
