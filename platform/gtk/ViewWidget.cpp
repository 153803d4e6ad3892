/*
 * Shows a Window's content inside GTK and feeds it GTK's input. A small GObject subclass owns one
 * ViewWidget and forwards dispose, snapshot, allocation and measuring to it. On each frame the
 * backing store is brought up to date, and its pixels go to GTK as strips of rows, with render
 * nodes kept from frame to frame where nothing was drawn. Event controllers translate GTK signals
 * into Events for the window. The press, drag and motion handlers share the state of the current
 * press, so that one press yields one run of down, dragged and up events. Scrolling passes through
 * a ScrollTranslator, which sends its events on to the same window.
 */
#include "platform/gtk/ViewWidget.hpp"

#include "platform/gtk/TextInputHost.hpp"

#include "platform/gtk/InputTranslation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

// The GObject side: a final GtkWidget subclass whose instance points at its ViewWidget.
G_DECLARE_FINAL_TYPE(QmViewWidget, qm_view_widget, QM, VIEW_WIDGET, GtkWidget)

struct _QmViewWidget {
    GtkWidget parent_instance;
    platform::ViewWidget* view; // owned; deleted in dispose
};

G_DEFINE_FINAL_TYPE(QmViewWidget, qm_view_widget, GTK_TYPE_WIDGET)

static void qm_view_widget_init(QmViewWidget* self) { self->view = nullptr; }

// GObject may run dispose more than once. Swapping the pointer for null makes a second run delete
// nothing, and the class functions below, which test the pointer, do nothing once the view is
// gone.
static void qm_view_widget_dispose(GObject* object) {
    auto* self = QM_VIEW_WIDGET(object);
    delete std::exchange(self->view, nullptr);
    G_OBJECT_CLASS(qm_view_widget_parent_class)->dispose(object);
}

static void qm_view_widget_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    if (auto* view = QM_VIEW_WIDGET(widget)->view)
        view->snapshot(snapshot);
}

static void qm_view_widget_size_allocate(GtkWidget* widget, int width, int height, int) {
    if (auto* view = QM_VIEW_WIDGET(widget)->view)
        view->sizeAllocate(width, height);
}

// The sizes are zeroed first because GTK reads them even when there is no view to ask.
static void qm_view_widget_measure(GtkWidget* widget, GtkOrientation orientation, int, int* minimum,
                                   int* natural, int*, int*) {
    *minimum = *natural = 0;
    if (auto* view = QM_VIEW_WIDGET(widget)->view)
        view->measure(orientation, minimum, natural);
}

static void qm_view_widget_class_init(QmViewWidgetClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = qm_view_widget_dispose;
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->snapshot = qm_view_widget_snapshot;
    widgetClass->size_allocate = qm_view_widget_size_allocate;
    widgetClass->measure = qm_view_widget_measure;
}

namespace platform {

// The GObject has to exist before its ViewWidget, whose constructor sets properties and attaches
// controllers on it. Until the assignment the instance holds the null from init.
GtkWidget* ViewWidget::create(std::shared_ptr<Window> window) {
    auto* widget = GTK_WIDGET(g_object_new(qm_view_widget_get_type(), nullptr));
    QM_VIEW_WIDGET(widget)->view = new ViewWidget(widget, std::move(window));
    return widget;
}

// Accepts null and widgets of other types, so callers can pass a widget they know nothing about. A
// widget that has been disposed also gives null.
ViewWidget* ViewWidget::from(GtkWidget* widget) {
    if (!widget || !G_TYPE_CHECK_INSTANCE_TYPE(widget, qm_view_widget_get_type()))
        return nullptr;
    return QM_VIEW_WIDGET(widget)->view;
}

ViewWidget::ViewWidget(GtkWidget* widget, std::shared_ptr<Window> window)
    : widget_(widget), window_(std::move(window)),
      scroll_([this](const Event& event) { window_->sendEvent(event); }) {
    // GTK gives keyboard focus only to focusable widgets, so the grab in onPressed and the key
    // controller both depend on this.
    gtk_widget_set_focusable(widget_, TRUE);
    gtk_widget_set_hexpand(widget_, TRUE);
    gtk_widget_set_vexpand(widget_, TRUE);
    installControllers();
    g_signal_connect(
        widget_, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
            auto* view = static_cast<ViewWidget*>(self);
            view->window_->setBackingScaleFactor(gtk_widget_get_scale_factor(view->widget_));
        }),
        this);
}

// strips_ holds raw pointers, each with one reference of ours, which the vector would not release
// by itself.
ViewWidget::~ViewWidget() { dropStrips(0, int(strips_.size())); }

// The range is clamped to the vector, so callers may pass one that runs past either end. Dropped
// entries become null and keep their place; snapshot() makes new nodes for them.
void ViewWidget::dropStrips(int first, int last) {
    for (int i = std::max(first, 0); i < std::min(last, int(strips_.size())); ++i)
        if (strips_[std::size_t(i)])
            gsk_render_node_unref(std::exchange(strips_[std::size_t(i)], nullptr));
}

// The temporary string supplies a terminated C string and lives until the call has returned.
void ViewWidget::setCursor(Cursor cursor) {
    gtk_widget_set_cursor_from_name(widget_, std::string(cursorThemeName(cursor)).c_str());
}

void ViewWidget::snapshot(GtkSnapshot* snapshot) {
    const int width = gtk_widget_get_width(widget_);
    const int height = gtk_widget_get_height(widget_);
    if (width <= 0 || height <= 0)
        return;
    const int scale = gtk_widget_get_scale_factor(widget_);
    // The update comes before the size and data are read, since it can change both. It returns the
    // area it drew, in points, which decides below which strips are out of date.
    const Rect drawn = backing_.update(*window_, width, height, scale);
    if (!backing_.data())
        return;
    const int pixelWidth = backing_.pixelWidth();
    const int pixelHeight = backing_.pixelHeight();
    // Rounded up, so a last, shorter strip covers the remainder: 100 rows give (100 + 31) / 32 = 4
    // strips, the last with 100 - 96 = 4 rows.
    const int count = (pixelHeight + stripHeight - 1) / stripHeight;
    if (pixelWidth != stripsPixelWidth_ || pixelHeight != stripsPixelHeight_) {
        // The nodes are released before assign(), which would otherwise overwrite the pointers and
        // leak them. After a change of size each strip is cut anew.
        dropStrips(0, int(strips_.size()));
        strips_.assign(std::size_t(count), nullptr);
        stripsPixelWidth_ = pixelWidth;
        stripsPixelHeight_ = pixelHeight;
    } else {
        const auto [first, last] = stripsTouched(drawn, scale);
        dropStrips(first, last);
    }
    for (int i = 0; i < count; ++i) {
        const int top = i * stripHeight;
        const int rows = std::min(stripHeight, pixelHeight - top);
        GskRenderNode*& node = strips_[std::size_t(i)];
        if (!node)
            node = stripNode(backing_, top, rows, scale, width);
        // The snapshot takes a reference of its own, so ours stays in strips_ for the next frame.
        gtk_snapshot_append_node(snapshot, node);
    }
}

// Rounds outwards, so a pixel that is only partly covered still counts as touched. Points 10 to 40
// at scale 2 are rows 20 to 80: the first strip is 20 / 32 = 0 and the end is (80 + 31) / 32 = 3,
// so strips 0, 1 and 2 are remade. A part above the top edge is cut off at 0; the end may lie past
// the last strip, which dropStrips() allows for.
std::pair<int, int> ViewWidget::stripsTouched(Rect drawn, int scale) {
    if (drawn.isEmpty() || drawn.maxY() <= 0)
        return {0, 0};
    const double top = std::floor(std::max(0.0, drawn.minY()) * scale);
    const double bottom = std::ceil(drawn.maxY() * scale);
    return {int(top) / stripHeight, (int(bottom) + stripHeight - 1) / stripHeight};
}

// The caller owns the returned node. Rows are counted in device pixels but the node's bounds are
// in points: at scale 2, row 32 with a height of 32 becomes y = 16 and a height of 16.
GskRenderNode* ViewWidget::stripNode(const BackingStore& backing, int top, int height, int scale,
                                     int widthInPoints) {
    const double y = static_cast<double>(top) / scale;
    const graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0, static_cast<float>(y), static_cast<float>(widthInPoints),
                           static_cast<float>(height) / static_cast<float>(scale));
    GskRenderNode* node = gsk_cairo_node_new(&bounds);
    // The node records a copy of the strip, never the store itself, which changes.
    CairoSurfacePtr strip(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, backing.pixelWidth(), height));
    const int stride = cairo_image_surface_get_stride(strip.get());
    unsigned char* to = cairo_image_surface_get_data(strip.get());
    const unsigned char* from =
        backing.data() + static_cast<std::ptrdiff_t>(backing.stride()) * top;
    // The two surfaces may pad their rows differently, so rows are copied one by one, each from
    // its own stride and no longer than the shorter of the two.
    const auto rowBytes = static_cast<std::size_t>(std::min(stride, backing.stride()));
    for (int row = 0; row < height; ++row)
        std::memcpy(to + static_cast<std::ptrdiff_t>(stride) * row,
                    from + static_cast<std::ptrdiff_t>(backing.stride()) * row, rowBytes);
    // Cairo has to be told that the pixels were written behind its back, or it may go on using
    // what it held of the surface before.
    cairo_surface_mark_dirty(strip.get());
    // With the device scale set, one pixel of the strip covers 1 / scale points, so it fills the
    // node's bounds and lands pixel for pixel on a screen of that scale.
    cairo_surface_set_device_scale(strip.get(), scale, scale);
    CairoPtr cr(gsk_cairo_node_get_draw_context(node));
    // SOURCE replaces what is beneath instead of blending with it, so the strip's alpha is carried
    // over as it is.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), strip.get(), 0, y);
    cairo_paint(cr.get());
    return node;
}

// The bytes wrap the store's memory and hold a reference to its surface, dropped by
// cairo_surface_destroy when the last user of the bytes lets go. The texture takes its own
// reference to the bytes, so the unref below gives up only ours. GDK_MEMORY_DEFAULT is the layout
// of Cairo's ARGB32 pixels. The caller owns the texture.
GdkTexture* ViewWidget::textureOf(const BackingStore& backing) {
    cairo_surface_t* surface = cairo_surface_reference(backing.surface());
    GBytes* bytes = g_bytes_new_with_free_func(
        backing.data(), static_cast<gsize>(backing.stride()) * backing.pixelHeight(),
        reinterpret_cast<GDestroyNotify>(cairo_surface_destroy), surface);
    GdkTexture* texture =
        gdk_memory_texture_new(backing.pixelWidth(), backing.pixelHeight(), GDK_MEMORY_DEFAULT,
                               bytes, static_cast<gsize>(backing.stride()));
    g_bytes_unref(bytes);
    return texture;
}

void ViewWidget::sizeAllocate(int width, int height) {
    // The scale factor is known here, before the frame's snapshot: damage it causes is drawn
    // in this frame. A later change is followed through notify::scale-factor.
    window_->setBackingScaleFactor(gtk_widget_get_scale_factor(widget_));
    // A point is one of GTK's logical pixels, so the allocation needs no conversion.
    window_->setContentSize(Size{static_cast<double>(width), static_cast<double>(height)});
}

// Fractions round up so that content is not cut off: a minimum width of 200.2 asks for 201. The
// natural size is the window's current content size, raised to the minimum because GTK requires
// natural to be at least minimum.
void ViewWidget::measure(GtkOrientation orientation, int* minimum, int* natural) const {
    const bool horizontal = orientation == GTK_ORIENTATION_HORIZONTAL;
    const Size min = window_->contentMinSize();
    const Size size = window_->contentSize();
    *minimum = static_cast<int>(std::ceil(horizontal ? min.width : min.height));
    *natural =
        std::max(*minimum, static_cast<int>(std::ceil(horizontal ? size.width : size.height)));
}

// --- Input ---

void ViewWidget::installControllers() {
    // The controller emits "decelerate" only with the KINETIC flag. The widget takes ownership of
    // each controller added here, so none is released by hand.
    auto* scroll = gtk_event_controller_scroll_new(GtkEventControllerScrollFlags(
        GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES | GTK_EVENT_CONTROLLER_SCROLL_KINETIC));
    g_signal_connect(scroll, "scroll-begin", G_CALLBACK(onScrollBegin), this);
    g_signal_connect(scroll, "scroll", G_CALLBACK(onScroll), this);
    g_signal_connect(scroll, "scroll-end", G_CALLBACK(onScrollEnd), this);
    g_signal_connect(scroll, "decelerate", G_CALLBACK(onDecelerate), this);
    gtk_widget_add_controller(widget_, scroll);

    auto* click = gtk_gesture_click_new();
    // Button 0 means any button; by default the gesture would report the primary one alone. The
    // drag gesture is set the same way so that it follows secondary presses too.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    g_signal_connect(click, "pressed", G_CALLBACK(onPressed), this);
    gtk_widget_add_controller(widget_, GTK_EVENT_CONTROLLER(click));

    auto* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), 0);
    g_signal_connect(drag, "drag-update", G_CALLBACK(onDragUpdate), this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(onDragEnd), this);
    gtk_widget_add_controller(widget_, GTK_EVENT_CONTROLLER(drag));

    auto* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(onMotion), this);
    // Entering has the same signature as moving and is handled as a move, so the pointer's
    // position is known before the first motion inside.
    g_signal_connect(motion, "enter", G_CALLBACK(onMotion), this);
    g_signal_connect(motion, "leave", G_CALLBACK(onLeave), this);
    gtk_widget_add_controller(widget_, motion);

    auto* key = gtk_event_controller_key_new();
    g_signal_connect(key, "key-pressed", G_CALLBACK(onKeyPressed), this);
    g_signal_connect(key, "key-released", G_CALLBACK(onKeyReleased), this);
    gtk_widget_add_controller(widget_, key);
    // Typing goes through the input method first; it hands back what it commits.
    TextInputHost::install(widget_, key, window_);
}

// The cast comes before the division, which keeps the milliseconds: 1500 becomes 1.5 seconds.
double ViewWidget::eventTime(GtkEventController* controller) const {
    // GDK event times are milliseconds.
    return static_cast<double>(gtk_event_controller_get_current_event_time(controller)) / 1000;
}

// Scroll signals carry no position, so the last one seen here is kept for them.
void ViewWidget::notePointer(GtkEventController* controller, double x, double y) {
    pointer_ = Point{x, y};
    scroll_.setPointer(
        pointer_, modifierFlagsFromGdk(gtk_event_controller_get_current_event_state(controller)));
}

void ViewWidget::sendMouse(EventType type, Point location, int clickCount,
                           GtkEventController* from) {
    const unsigned state = gtk_event_controller_get_current_event_state(from);
    window_->sendEvent(
        Event::mouse(type, location, clickCount, modifierFlagsFromGdk(state), eventTime(from)));
}

void ViewWidget::onScrollBegin(GtkEventControllerScroll*, gpointer self) {
    static_cast<ViewWidget*>(self)->scroll_.begin();
}

gboolean ViewWidget::onScroll(GtkEventControllerScroll* controller, double dx, double dy,
                              gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    // Modifiers may have changed since the pointer last moved, and a drag moves pointer_ without
    // telling scroll_, so both are passed again before the deltas.
    view->scroll_.setPointer(view->pointer_,
                             modifierFlagsFromGdk(gtk_event_controller_get_current_event_state(
                                 GTK_EVENT_CONTROLLER(controller))));
    const bool wheel = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL;
    view->scroll_.scroll(dx, dy,
                         wheel ? ScrollTranslator::Unit::wheel : ScrollTranslator::Unit::surface);
    // TRUE marks the scroll as handled, so an enclosing scrollable widget does not scroll as well.
    return TRUE;
}

void ViewWidget::onScrollEnd(GtkEventControllerScroll*, gpointer self) {
    static_cast<ViewWidget*>(self)->scroll_.end();
}

void ViewWidget::onDecelerate(GtkEventControllerScroll*, double vx, double vy, gpointer self) {
    static_cast<ViewWidget*>(self)->scroll_.decelerate(vx, vy);
}

// Other buttons are ignored before any state changes. The press state is stored before the event
// goes out, so code run by the window's handling of it already finds the press under way.
// onDragUpdate and onDragEnd rely on dragStart_ and pressIsSecondary_ set here.
void ViewWidget::onPressed(GtkGestureClick* gesture, int count, double x, double y, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (button != GDK_BUTTON_PRIMARY && button != GDK_BUTTON_SECONDARY)
        return;
    gtk_widget_grab_focus(view->widget_);
    view->pressIsSecondary_ = button == GDK_BUTTON_SECONDARY;
    view->pressing_ = true;
    view->dragStart_ = Point{x, y};
    view->sendMouse(view->pressIsSecondary_ ? EventType::rightMouseDown : EventType::leftMouseDown,
                    Point{x, y}, count, GTK_EVENT_CONTROLLER(gesture));
}

// The offsets are measured from the start of the drag, not from the last update, so they are added
// to dragStart_: a press at (100, 50) with offset (5, -3) is at (105, 47). Without a press that
// was sent, nothing is reported.
void ViewWidget::onDragUpdate(GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    if (!view->pressing_)
        return;
    view->pointer_ = Point{view->dragStart_.x + dx, view->dragStart_.y + dy};
    view->sendMouse(view->pressIsSecondary_ ? EventType::rightMouseDragged
                                            : EventType::leftMouseDragged,
                    view->pointer_, 1, GTK_EVENT_CONTROLLER(gesture));
}

void ViewWidget::onDragEnd(GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    if (!view->pressing_)
        return;
    // Cleared before the release is sent, so each press gets one release at most, and onMotion
    // reports plain moves again.
    view->pressing_ = false;
    view->sendMouse(view->pressIsSecondary_ ? EventType::rightMouseUp : EventType::leftMouseUp,
                    Point{view->dragStart_.x + dx, view->dragStart_.y + dy}, 1,
                    GTK_EVENT_CONTROLLER(gesture));
}

// Position and button state are recorded even during a press; only the mouseMoved event is held
// back then.
void ViewWidget::onMotion(GtkEventControllerMotion* controller, double x, double y, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    view->notePointer(GTK_EVENT_CONTROLLER(controller), x, y);
    // Buttons may have been let go outside the window; the state of a move is current.
    Event::setPressedMouseButtons(pressedButtonsFromGdk(
        gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller))));
    if (view->pressing_)
        return; // the drag gesture reports moves while a button is held
    view->sendMouse(EventType::mouseMoved, Point{x, y}, 0, GTK_EVENT_CONTROLLER(controller));
}

void ViewWidget::onLeave(GtkEventControllerMotion* controller, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    // A drag may go on outside the widget, so leaving during a press must not look like a jump far
    // away.
    if (view->pressing_)
        return;
    // The pointer left the content: a move far outside it ends every tracking area's stay.
    view->sendMouse(EventType::mouseMoved, Point{-1e9, -1e9}, 0, GTK_EVENT_CONTROLLER(controller));
}

// The window gets the event in either case; the result only decides whether GTK passes the key on.
// Control+S goes on, while a plain letter or one with Shift stops here.
gboolean ViewWidget::onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint,
                                  GdkModifierType state, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    view->window_->sendEvent(keyEventFromGdk(EventType::keyDown, keyval, state,
                                             view->eventTime(GTK_EVENT_CONTROLLER(controller))));
    // Chords with Control, Alt or Super go on to the application's shortcuts as well.
    return (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) ? FALSE : TRUE;
}

void ViewWidget::onKeyReleased(GtkEventControllerKey* controller, guint keyval, guint,
                               GdkModifierType state, gpointer self) {
    auto* view = static_cast<ViewWidget*>(self);
    view->window_->sendEvent(keyEventFromGdk(EventType::keyUp, keyval, state,
                                             view->eventTime(GTK_EVENT_CONTROLLER(controller))));
}

} // namespace platform
