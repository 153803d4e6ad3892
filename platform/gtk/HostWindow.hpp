#pragma once

#include "platform/views/Window.hpp"

#include <adwaita.h>

#include <memory>

namespace platform {

class HostApplication;
class ViewWidget;

// The desktop window of one Window: an AdwApplicationWindow whose AdwHeaderBar shows the title
// and subtitle in an AdwWindowTitle, above the ViewWidget that shows the content view tree.
// It answers the Window's host calls and tells the Window about the desktop's changes (size,
// focus, closing). Made and owned by HostApplication; lives until its GTK window is destroyed.
class HostWindow final : public WindowHost {
public:
    HostWindow(HostApplication& application, std::shared_ptr<Window> window);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    const std::shared_ptr<Window>& window() const { return window_; }
    GtkWindow* gtkWindow() const { return gtkWindow_; }
    ViewWidget& viewWidget() const { return *viewWidget_; }

    void windowNeedsDisplay() override;
    void windowTitleDidChange() override;
    void windowCursorDidChange(Cursor cursor) override;
    void windowContentSizeDidChange() override;
    void windowOrderFront() override;
    void windowClose() override;
    void windowFirstResponderDidChange() override;

private:
    static gboolean onCloseRequest(GtkWindow*, gpointer self);
    static void onDestroy(GtkWidget*, gpointer self);
    static void onActiveChanged(GObject*, GParamSpec*, gpointer self);

    HostApplication& application_;
    std::shared_ptr<Window> window_;
    GtkWindow* gtkWindow_;   // owned by GTK's list of toplevels until destroyed
    AdwWindowTitle* title_;  // in the header bar
    ViewWidget* viewWidget_; // owned by its widget
    bool destroyed_ = false; // the GTK window is gone; nothing may be asked of it
};

} // namespace platform
