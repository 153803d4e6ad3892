#pragma once

#include "platform/gtk/BackingStore.hpp"
#include "platform/gtk/ScrollTranslator.hpp"
#include "platform/views/Window.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>
#include <vector>

namespace platform {

// The one GTK widget of a window's content: it owns nothing of the view tree but shows the
// Window's content view. Its size allocation becomes the window's content size, its snapshot
// draws the damage into the backing store and hands the pixels to GTK at the widget's scale
// factor, and its event controllers feed the window with the views' events:
//
//   scroll       GtkEventControllerScroll: wheel notches as lines; touchpad deltas as points
//                with phases from scroll-begin/scroll-end, momentum from decelerate
//   clicks       GtkGestureClick: the press with its click count
//   drags        GtkGestureDrag: drags and the release that ends them
//   pointer      GtkEventControllerMotion: moves (tracking areas, cursor)
//   keys         GtkEventControllerKey
class ViewWidget {
public:
    // A new widget (floating reference, as GTK constructors return) showing window.
    static GtkWidget* create(std::shared_ptr<Window> window);
    // The object behind a widget made by create(), or null.
    static ViewWidget* from(GtkWidget* widget);

    GtkWidget* widget() const { return widget_; }
    const std::shared_ptr<Window>& window() const { return window_; }

    // A texture of the store's pixels for the frame being built, without a copy: it keeps the
    // store's surface alive, and the store changes the pixels only in the next snapshot, by
    // which time GTK has rendered this frame and dropped its nodes.
    static GdkTexture* textureOf(const BackingStore& backing);
    // A node drawing a copy of rows [top, top + height) of the store's pixels (device pixels),
    // widthInPoints wide.
    static GskRenderNode* stripNode(const BackingStore& backing, int top, int height, int scale,
                                    int widthInPoints);
    // Rows of device pixels in one strip of the frame (see strips_).
    static constexpr int stripHeight = 32;
    // The strips [first, second) that a rectangle drawn (points) at the scale touches; none for
    // an empty rectangle.
    static std::pair<int, int> stripsTouched(Rect drawn, int scale);

    // The views have damage or layout waiting: draw in the next frame.
    void setNeedsDisplay() { gtk_widget_queue_draw(widget_); }
    void setCursor(Cursor cursor);

    ViewWidget(GtkWidget* widget, std::shared_ptr<Window> window);
    ~ViewWidget();
    ViewWidget(const ViewWidget&) = delete;
    ViewWidget& operator=(const ViewWidget&) = delete;

    // The widget class's virtual functions and signal handlers.
    void snapshot(GtkSnapshot* snapshot);
    void sizeAllocate(int width, int height);
    void measure(GtkOrientation orientation, int* minimum, int* natural) const;

private:
    void installControllers();
    double eventTime(GtkEventController* controller) const;
    void notePointer(GtkEventController* controller, double x, double y);
    void sendMouse(EventType type, Point location, int clickCount, GtkEventController* from);

    static void onScrollBegin(GtkEventControllerScroll*, gpointer self);
    static gboolean onScroll(GtkEventControllerScroll*, double dx, double dy, gpointer self);
    static void onScrollEnd(GtkEventControllerScroll*, gpointer self);
    static void onDecelerate(GtkEventControllerScroll*, double vx, double vy, gpointer self);
    static void onPressed(GtkGestureClick*, int count, double x, double y, gpointer self);
    static void onDragUpdate(GtkGestureDrag*, double dx, double dy, gpointer self);
    static void onDragEnd(GtkGestureDrag*, double dx, double dy, gpointer self);
    static void onMotion(GtkEventControllerMotion*, double x, double y, gpointer self);
    static void onLeave(GtkEventControllerMotion*, gpointer self);
    static gboolean onKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType,
                                 gpointer self);
    static void onKeyReleased(GtkEventControllerKey*, guint keyval, guint, GdkModifierType,
                              gpointer self);

    GtkWidget* widget_; // the GObject this object belongs to; it deletes us when finalized
    std::shared_ptr<Window> window_;
    BackingStore backing_;
    // The frame's pixels as strips of stripHeight rows, each a node of its own, top down (null:
    // to be made from the store). A strip nothing was drawn in keeps its node, so GTK finds the
    // same node there as in the last frame and repaints and presents only the strips that
    // changed, not the whole window for a line of text. The nodes are Cairo nodes: GTK's Cairo
    // renderer draws them clipped to the damage, where a texture would be converted whole in
    // every frame.
    std::vector<GskRenderNode*> strips_;
    int stripsPixelWidth_ = 0; // the store's size when the strips were cut
    int stripsPixelHeight_ = 0;
    void dropStrips(int first, int last); // strips [first, last)
    ScrollTranslator scroll_;
    Point pointer_;                 // last pointer position (points in the widget)
    Point dragStart_;               // where the current press began
    bool pressIsSecondary_ = false; // the current press is of the secondary button
    bool pressing_ = false;         // a press was sent and its release has not been
};

} // namespace platform
