/*
 * Connects one GTK widget's input method to the text view that is the window's first responder,
 * and its right clicks to the text view under the pointer. Text being composed reaches the view as
 * marked text; finished text goes through the window as a key event. In return, the input method
 * is told the caret's place and the text around it. Signal handlers get the host as raw user data
 * and look the text view up anew, since focus can move between signals. The view counts UTF-16
 * units, while GTK counts bytes or code points, so offsets are converted on the way.
 */
#include "platform/gtk/TextInputHost.hpp"

#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/gtk/HostDocumentAlerts.hpp"
#include "platform/gtk/InputTranslation.hpp"
#include "platform/views/Pasteboard.hpp"
#include "platform/views/TextView.hpp"

#include <algorithm>

namespace platform {

namespace {

// The desktop clipboard. Reading is asynchronous: the text arrives on the main loop.
class DesktopPasteboard final : public Pasteboard {
public:
    void setString(std::u16string text) override {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return;
        // The text is offered as UTF-8 bytes, never as a string value: GTK serializes a string
        // value through a converter stream that it closes synchronously when done, and on X11
        // that close waits for the main loop to send the last part of a large transfer, which
        // it then can never do (the program froze and the other program got nothing). Bytes are
        // written to the requesting program asynchronously, whatever their size.
        const std::string utf8 = utf8FromUTF16(text);
        GBytes* bytes = g_bytes_new(utf8.data(), utf8.size());
        GdkContentProvider* provider =
            gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", bytes);
        // The provider holds its own reference to the bytes, and the clipboard one to the
        // provider, so both local references are dropped here.
        g_bytes_unref(bytes);
        gdk_clipboard_set_content(gdk_display_get_clipboard(display), provider);
        g_object_unref(provider);
    }
    void readString(std::function<void(std::optional<std::u16string>)> done) override {
        GdkDisplay* display = gdk_display_get_default();
        if (!display) {
            done(std::nullopt);
            return;
        }
        // The read finishes after this function has returned, so the callback moves to the heap.
        // The completion handler takes it into a unique_ptr, which frees it on both of its paths.
        auto* callback = new std::function<void(std::optional<std::u16string>)>(std::move(done));
        gdk_clipboard_read_text_async(
            gdk_display_get_clipboard(display), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void(std::optional<std::u16string>)>> done(
                    static_cast<std::function<void(std::optional<std::u16string>)>*>(data));
                char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
                // Null means that the read failed or the clipboard has no text; the caller still
                // gets an answer, as it does without a display.
                if (!text) {
                    (*done)(std::nullopt);
                    return;
                }
                std::u16string converted = utf16FromUTF8(text);
                g_free(text);
                (*done)(std::move(converted));
            },
            callback);
    }
};

void openWithDesktop(const std::string& url) {
    GError* error = nullptr;
    // A failure is only logged; whoever asked for the link to be opened is not told.
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        g_warning("Cannot open %s: %s", url.c_str(), error ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

// Byte offset in UTF-8 of a UTF-16 offset into text.
int utf8Offset(std::u16string_view text, std::int64_t index) {
    // Converts the text before the index and counts its bytes: in "né", index 2 gives 3, as é
    // takes two bytes in UTF-8. The index must not exceed the text's length, or substr throws.
    return int(utf8FromUTF16(text.substr(0, std::size_t(index))).size());
}

} // namespace

void TextInputHost::install(GtkWidget* widget, GtkEventController* keyController,
                            std::shared_ptr<Window> window) {
    static bool processWide = false;
    // The pasteboard, link opener and link alerts are shared by the whole process, so only the
    // first install sets them.
    if (!processWide) {
        processWide = true;
        Pasteboard::setGeneral(std::make_shared<DesktopPasteboard>());
        TextView::setLinkOpener(openWithDesktop);
        TextView::setLinkAlerts(std::make_shared<HostLinkAlerts>());
    }
    auto* host = new TextInputHost(widget, keyController, std::move(window));
    // Hands the host to the widget, whose object data deletes it. Installing again on the same
    // widget would replace the data under this key and so delete the earlier host.
    g_object_set_data_full(G_OBJECT(widget), "quillmere-text-input", host,
                           [](gpointer data) { delete static_cast<TextInputHost*>(data); });
}

TextInputHost::TextInputHost(GtkWidget* widget, GtkEventController* keyController,
                             std::shared_ptr<Window> window)
    : widget_(widget), im_(gtk_im_multicontext_new()), keyController_(keyController),
      window_(std::move(window)) {
    gtk_im_context_set_client_widget(im_, widget_);
    // The key controller now offers each key to the input method first; a key the method takes
    // comes back as a commit or preedit signal instead of key-pressed.
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keyController), im_);
    g_signal_connect(im_, "commit", G_CALLBACK(onCommit), this);
    g_signal_connect(im_, "preedit-changed", G_CALLBACK(onPreeditChanged), this);
    g_signal_connect(im_, "retrieve-surrounding", G_CALLBACK(onRetrieveSurrounding), this);
    g_signal_connect(im_, "delete-surrounding", G_CALLBACK(onDeleteSurrounding), this);
    // After the view's own handler: the key has moved the caret by then.
    g_signal_connect_after(keyController, "key-pressed", G_CALLBACK(onKeyPressedAfter), this);
    auto* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "enter", G_CALLBACK(onFocusEnter), this);
    g_signal_connect(focus, "leave", G_CALLBACK(onFocusLeave), this);
    gtk_widget_add_controller(widget_, focus);
    auto* context = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(context), GDK_BUTTON_SECONDARY);
    g_signal_connect(context, "pressed", G_CALLBACK(onContextClick), this);
    gtk_widget_add_controller(widget_, GTK_EVENT_CONTROLLER(context));
}

TextInputHost::~TextInputHost() {
    if (popover_)
        gtk_widget_unparent(popover_);
    // The key controller also refers to the context, which may therefore outlive this host. Its
    // handlers must be gone by then, since they carry a raw pointer to the host.
    g_signal_handlers_disconnect_by_data(im_, this);
    gtk_im_context_set_client_widget(im_, nullptr);
    g_object_unref(im_);
}

std::shared_ptr<TextView> TextInputHost::focusedTextView() const {
    // Null when the first responder is not a text view; the callers then leave the input method
    // and the text alone.
    return std::dynamic_pointer_cast<TextView>(window_->firstResponder());
}

void TextInputHost::updateCursorLocation() {
    auto view = focusedTextView();
    if (!view)
        return;
    const Rect caret =
        view->convertRectToView(view->caretRect(view->selectedRange().location), nullptr);
    // GTK takes whole numbers in the client widget's coordinates. A caret 0.5 wide would be cut to
    // 0, so the width is kept at 1 or more.
    GdkRectangle area{int(caret.minX()), int(caret.minY()), std::max(1, int(caret.width())),
                      int(caret.height())};
    gtk_im_context_set_cursor_location(im_, &area);
    updateAccessibleLabel();
}

void TextInputHost::updateAccessibleLabel() {
    auto view = focusedTextView();
    // An empty label leaves the widget's previous one in place. The -1 ends GTK's list of
    // properties.
    if (view && !view->accessibilityLabel().empty())
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       view->accessibilityLabel().c_str(), -1);
}

void TextInputHost::onCommit(GtkIMContext*, const char* text, gpointer self) {
    auto* host = static_cast<TextInputHost*>(self);
    const std::u16string committed = utf16FromUTF8(text);
    if (committed.empty())
        return;
    // Committed text travels as a typed key, so every responder gets it as it would a key,
    // with the Shift of the key that typed it (Shift+Space pages back in a reader). A commit
    // that ends a composition comes from no key, or from one with its own modifiers.
    const auto state = unsigned(gtk_event_controller_get_current_event_state(host->keyController_) &
                                GDK_SHIFT_MASK);
    // Goes through the window rather than to a text view, so a commit also works when the first
    // responder is something else.
    host->window_->sendEvent(
        Event::key(EventType::keyDown, committed, Key::character, modifierFlagsFromGdk(state))
            .withCharactersIgnoringModifiers(committed));
    host->updateCursorLocation();
}

void TextInputHost::onPreeditChanged(GtkIMContext* im, gpointer self) {
    auto* host = static_cast<TextInputHost*>(self);
    auto view = host->focusedTextView();
    if (!view)
        return;
    char* preedit = nullptr;
    int cursor = 0; // in characters (code points) of the preedit
    gtk_im_context_get_preedit_string(im, &preedit, nullptr, &cursor);
    const std::u16string text = utf16FromUTF8(preedit ? preedit : "");
    g_free(preedit);
    // An empty preedit means that the composition was finished or cancelled, so the marked text
    // goes.
    if (text.empty()) {
        view->discardMarkedText();
        return;
    }
    // Turns the cursor from code points into UTF-16 units, counting a surrogate pair as two. For
    // an emoji followed by "a", cursor 2 gives 2 + 1 = 3 units. The size check ends the loop if
    // the cursor lies past the text.
    std::int64_t units = 0;
    for (int i = 0; i < cursor && units < std::int64_t(text.size()); ++i)
        units += (text[std::size_t(units)] >= 0xD800 && text[std::size_t(units)] <= 0xDBFF) ? 2 : 1;
    view->setMarkedText(text, Range{units, 0});
    host->updateCursorLocation();
}

gboolean TextInputHost::onRetrieveSurrounding(GtkIMContext* im, gpointer self) {
    auto view = static_cast<TextInputHost*>(self)->focusedTextView();
    if (!view)
        return FALSE;
    // The paragraph around the caret is what input methods look at; of a very long paragraph,
    // the words beside the caret are enough, and each key would otherwise copy all of it.
    constexpr std::int64_t surroundingReach = 2048;
    const std::u16string_view text = view->string();
    const Range selection = view->selectedRange();
    const Range paragraph =
        paragraphRangeWithin(text, Range{selection.location, 0}, surroundingReach);
    const std::u16string_view around =
        text.substr(std::size_t(paragraph.location), std::size_t(paragraph.length));
    const std::string utf8 = utf8FromUTF16(around);
    // A selection may run past the paragraph, so its end is cut to the text handed over. With a
    // paragraph at 100 of length 20 and a selection from 110 to 160, the cursor is at 20 and the
    // anchor at 10, before both become byte offsets.
    const int cursor =
        utf8Offset(around, std::min(selection.max(), paragraph.max()) - paragraph.location);
    const int anchor = utf8Offset(around, selection.location - paragraph.location);
    gtk_im_context_set_surrounding_with_selection(im, utf8.c_str(), int(utf8.size()), cursor,
                                                  anchor);
    return TRUE;
}

gboolean TextInputHost::onDeleteSurrounding(GtkIMContext*, int offset, int count, gpointer self) {
    auto view = static_cast<TextInputHost*>(self)->focusedTextView();
    if (!view || !view->isEditable())
        return FALSE;
    const std::u16string_view text = view->string();
    // Offsets count characters (code points) from the caret.
    auto step = [&](std::int64_t at, int characters) {
        // Forward, a high surrogate is stepped over together with its partner; the end of the text
        // stops the walk.
        while (characters > 0 && at < std::int64_t(text.size())) {
            at += (text[std::size_t(at)] >= 0xD800 && text[std::size_t(at)] <= 0xDBFF) ? 2 : 1;
            --characters;
        }
        while (characters < 0 && at > 0) {
            // Backward, a low surrogate just before the position means a pair. With "a" and an
            // emoji (3 units), the caret at 3, offset -1 and count 1, start is 1 and end is 3
            // again, so the whole pair is deleted.
            at -= (at >= 2 && text[std::size_t(at - 1)] >= 0xDC00 &&
                   text[std::size_t(at - 1)] <= 0xDFFF)
                      ? 2
                      : 1;
            ++characters;
        }
        return at;
    };
    const std::int64_t start = step(view->selectedRange().location, offset);
    const std::int64_t end = step(start, count);
    const Range range{start, end - start};
    // Nothing is deleted when the walk was stopped at an edge of the text and left an empty range,
    // or when the view refuses the change.
    if (range.empty() || !view->shouldChangeTextInRange(range, u""))
        return FALSE;
    // The view is asked first, then changed, then told that the change is complete; keep this
    // order.
    view->replaceCharacters(range, u"");
    view->didChangeText();
    return TRUE;
}

void TextInputHost::onFocusEnter(GtkEventControllerFocus*, gpointer self) {
    auto* host = static_cast<TextInputHost*>(self);
    gtk_im_context_focus_in(host->im_);
    // The caret may have moved while the widget was without focus.
    host->updateCursorLocation();
}

void TextInputHost::onFocusLeave(GtkEventControllerFocus*, gpointer self) {
    auto* host = static_cast<TextInputHost*>(self);
    gtk_im_context_focus_out(host->im_);
}

void TextInputHost::onContextClick(GtkGestureClick*, int, double x, double y, gpointer self) {
    static_cast<TextInputHost*>(self)->showContextMenu(x, y);
}

void TextInputHost::showContextMenu(double x, double y) {
    auto content = window_->contentView();
    if (!content)
        return;
    // The click's widget coordinates are used as window points, both here and for the menu's
    // items.
    auto view = std::dynamic_pointer_cast<TextView>(content->hitTest(Point(x, y)));
    if (!view)
        return;
    // Kept in a member because the actions run after this function has returned and find their
    // item by index.
    menuItems_ = view->menuForPoint(view->convertPointFromWindow(Point(x, y)));
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    GSimpleActionGroup* group = g_simple_action_group_new();
    for (std::size_t i = 0; i < menuItems_.size(); ++i) {
        // An empty title is a separator: it closes the current section and opens the next. It
        // still uses up an index, so "Cut", "", "Paste" give the actions item0 and item2, matching
        // their places in menuItems_.
        if (menuItems_[i].title.empty()) {
            g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
            continue;
        }
        const std::string name = "item" + std::to_string(i);
        GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
        g_signal_connect(action, "activate",
                         G_CALLBACK(+[](GSimpleAction* action, GVariant*, gpointer self) {
                             auto* host = static_cast<TextInputHost*>(self);
                             const std::string name = g_action_get_name(G_ACTION(action));
                             // Cuts off the four letters of "item": "item12" gives 12. The check
                             // below covers an index beyond the current list and an item without
                             // an action.
                             const std::size_t index = std::stoul(name.substr(4));
                             if (index < host->menuItems_.size() && host->menuItems_[index].action)
                                 host->menuItems_[index].action();
                         }),
                         this);
        g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
        g_object_unref(action);
        g_menu_append(section, menuItems_[i].title.c_str(), ("textmenu." + name).c_str());
    }
    // The last section has no separator after it, so it is added here.
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    // Replaces the group that the previous context menu left under the same prefix.
    gtk_widget_insert_action_group(widget_, "textmenu", G_ACTION_GROUP(group));
    g_object_unref(group);
    // The old popover must leave the widget before popover_ is overwritten, or it would stay as a
    // child that nothing here could remove.
    if (popover_)
        gtk_widget_unparent(popover_);
    popover_ = gtk_popover_menu_new_from_model(G_MENU_MODEL(menu));
    g_object_unref(menu);
    // A popover needs a parent before it can pop up, and the rectangle set below is in that
    // parent's coordinates.
    gtk_widget_set_parent(popover_, widget_);
    gtk_popover_set_has_arrow(GTK_POPOVER(popover_), FALSE);
    // A rectangle of one by one at the click makes the menu open there.
    const GdkRectangle at{int(x), int(y), 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(popover_), &at);
    gtk_popover_popup(GTK_POPOVER(popover_));
}

gboolean TextInputHost::onKeyPressedAfter(GtkEventControllerKey*, guint, guint, GdkModifierType,
                                          gpointer self) {
    static_cast<TextInputHost*>(self)->updateCursorLocation();
    // The key is only observed here, so it stays free for other handlers.
    return FALSE;
}

} // namespace platform
