#pragma once

// What text views need from the desktop, for one view widget: an input method context
// (GtkIMMulticontext) that composes text and feeds the first responder's marked text and
// committed text, with the caret's place for the candidate window and the text around it for
// the input method; the desktop clipboard (GdkClipboard) as the text views' pasteboard; links
// opened by the desktop's default handler; and the accessible label of the focused view.

#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace platform {

class TextView;

class TextInputHost {
public:
    // Attaches an input method to the widget's key controller; the host lives as long as the
    // widget. Installs the desktop clipboard and link opener for the process on first use.
    static void install(GtkWidget* widget, GtkEventController* keyController,
                        std::shared_ptr<Window> window);

    TextInputHost(GtkWidget* widget, GtkEventController* keyController,
                  std::shared_ptr<Window> window);
    ~TextInputHost();
    TextInputHost(const TextInputHost&) = delete;
    TextInputHost& operator=(const TextInputHost&) = delete;

    // Tells the input method where the caret is now (after every key and click).
    void updateCursorLocation();

private:
    std::shared_ptr<TextView> focusedTextView() const;
    void updateAccessibleLabel();
    static void onCommit(GtkIMContext*, const char* text, gpointer self);
    static void onPreeditChanged(GtkIMContext*, gpointer self);
    static gboolean onRetrieveSurrounding(GtkIMContext*, gpointer self);
    static gboolean onDeleteSurrounding(GtkIMContext*, int offset, int count, gpointer self);
    static void onFocusEnter(GtkEventControllerFocus*, gpointer self);
    static void onFocusLeave(GtkEventControllerFocus*, gpointer self);
    // A right click on a text view shows its context menu (spelling suggestions, the clipboard).
    static void onContextClick(GtkGestureClick*, int count, double x, double y, gpointer self);
    void showContextMenu(double x, double y);
    static gboolean onKeyPressedAfter(GtkEventControllerKey*, guint, guint, GdkModifierType,
                                      gpointer self);

    GtkWidget* widget_; // non-owning: the widget owns this host (object data)
    GtkIMContext* im_;  // owned
    // non-owning: the widget's key controller, whose key event a commit comes from
    GtkEventController* keyController_;
    std::shared_ptr<Window> window_;
    std::vector<TextMenuItem> menuItems_; // the items of the menu shown last, by index
    GtkWidget* popover_ = nullptr;        // the context menu; a child of the widget
};

} // namespace platform
