#include "platform/gtk/HostWindow.hpp"

#include "platform/gtk/HostApplication.hpp"
#include "platform/gtk/ViewWidget.hpp"

namespace platform {

HostWindow::HostWindow(HostApplication& application, std::shared_ptr<Window> window)
    : application_(application), window_(std::move(window)) {
    GtkWidget* gtkWindow = adw_application_window_new(application.gtkApplication());
    gtkWindow_ = GTK_WINDOW(gtkWindow);

    GtkWidget* header = adw_header_bar_new();
    GtkWidget* title = adw_window_title_new(window_->title().c_str(), window_->subtitle().c_str());
    title_ = ADW_WINDOW_TITLE(title);
    adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), title);

    GtkWidget* content = ViewWidget::create(window_);
    viewWidget_ = ViewWidget::from(content);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), header);
    gtk_box_append(GTK_BOX(box), content);
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(gtkWindow), box);
    // The desktop's name of the window (task switchers, xdotool) is the title too.
    gtk_window_set_title(gtkWindow_, window_->title().c_str());

    g_signal_connect(gtkWindow, "close-request", G_CALLBACK(onCloseRequest), this);
    g_signal_connect(gtkWindow, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(gtkWindow, "notify::is-active", G_CALLBACK(onActiveChanged), this);

    window_->setAppearance(application.desktopAppearance());
    window_->setHost(this);
}

HostWindow::~HostWindow() {
    if (window_->host() == this)
        window_->setHost(nullptr);
    if (!destroyed_) {
        g_signal_handlers_disconnect_by_data(gtkWindow_, this);
        gtk_window_destroy(gtkWindow_);
    }
}

void HostWindow::windowNeedsDisplay() {
    if (!destroyed_)
        viewWidget_->setNeedsDisplay();
}

void HostWindow::windowTitleDidChange() {
    if (destroyed_)
        return;
    // Unsaved changes show as a dot before the title in the header bar, as GNOME's editors
    // show them; the desktop's name of the window stays the plain title.
    const std::string shown = (window_->isDocumentEdited() ? "• " : "") + window_->title();
    adw_window_title_set_title(title_, shown.c_str());
    adw_window_title_set_subtitle(title_, window_->subtitle().c_str());
    gtk_window_set_title(gtkWindow_, window_->title().c_str());
}

void HostWindow::windowCursorDidChange(Cursor cursor) {
    if (!destroyed_)
        viewWidget_->setCursor(cursor);
}

void HostWindow::windowContentSizeDidChange() {
    if (!destroyed_)
        gtk_widget_queue_resize(viewWidget_->widget());
}

void HostWindow::windowOrderFront() {
    if (destroyed_)
        return;
    gtk_window_present(gtkWindow_);
    gtk_widget_grab_focus(viewWidget_->widget());
}

void HostWindow::windowClose() {
    if (!destroyed_)
        gtk_window_destroy(gtkWindow_);
}

void HostWindow::windowFirstResponderDidChange() {
    // The first responder lives among the views, and every view is in the view widget: GTK's
    // focus goes there, or keys would keep going to whatever widget had it (a toolbar button
    // just clicked) and never reach the new first responder.
    if (!destroyed_ && !gtk_widget_has_focus(viewWidget_->widget()))
        gtk_widget_grab_focus(viewWidget_->widget());
}

gboolean HostWindow::onCloseRequest(GtkWindow*, gpointer self) {
    // The close button asks the window, which asks its controller (a document with unsaved
    // changes may refuse); when it agrees, Window::close destroys the GTK window through
    // windowClose. GTK itself never closes it.
    auto* host = static_cast<HostWindow*>(self);
    std::shared_ptr<Window> window = host->window_;
    window->performClose(nullptr);
    return TRUE;
}

void HostWindow::onDestroy(GtkWidget*, gpointer self) {
    auto* host = static_cast<HostWindow*>(self);
    host->destroyed_ = true;
    host->window_->setHost(nullptr);
    host->application_.windowDidClose(*host);
}

void HostWindow::onActiveChanged(GObject*, GParamSpec*, gpointer self) {
    auto* host = static_cast<HostWindow*>(self);
    host->window_->setKeyWindow(gtk_window_is_active(host->gtkWindow_));
}

} // namespace platform
