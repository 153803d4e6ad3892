#pragma once

#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Geometry.hpp"
#include "platform/views/Cursor.hpp"
#include "platform/views/Responder.hpp"

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Toolbar; // of the application layer; the window only keeps it for its host
class TrackingArea;
class View;
class ViewController;
class WindowController;

// What the desktop side of a window (the GTK host) is told. Every call comes on the main
// thread; the default of each does nothing, so a headless window needs no host.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Damage or layout is waiting: schedule a frame that calls Window::displayIfNeeded.
    virtual void windowNeedsDisplay() {}
    virtual void windowTitleDidChange() {}
    virtual void windowCursorDidChange(Cursor) {}
    // The program changed the content size or the minimum size.
    virtual void windowContentSizeDidChange() {}
    virtual void windowOrderFront() {}
    virtual void windowClose() {}
    // Another responder (or the window itself) became first responder: the keyboard focus of
    // the desktop must go to what shows the content, wherever a click had left it.
    virtual void windowFirstResponderDidChange() {}
};

// A top-level window: its content view tree, title, first responder, and the host-facing
// entry points through which the desktop feeds sizes, input and drawing. Coordinates "in the
// window" are points from the top left of the content area, y downwards; the content view
// fills the content area.
//
// How a host drives it:
//  - setHost(this) once; the WindowHost callbacks then report what the desktop must follow
//    (a frame is wanted, title, cursor, content size, showing and closing);
//  - the desktop's size allocation → setContentSize; its dark preference → setAppearance;
//    its scale factor → setBackingScaleFactor; focus in and out → setKeyWindow;
//  - every input → sendEvent, with locations in window points, scroll deltas by the rules of
//    Event, and Event::setPressedMouseButtons kept current;
//  - windowNeedsDisplay → schedule a frame; in it, displayIfNeeded(cr) (layout, then the
//    damage only) or, when the desktop redraws everything, display(cr, the whole content).
//    displayIfNeeded draws into the pixels of the frame before, which it may move first
//    (pixel moves of scrolling content); a host that redraws everything takes the damage
//    first (takeDamage), which drops the waiting moves with it.
//
// Windows are made with std::make_shared.
class Window : public Responder {
public:
    explicit Window(Rect contentRect = Rect(0, 0, 480, 360));
    ~Window() override;

    // --- Content ---
    std::shared_ptr<View> contentView() const { return contentView_; }
    // The view gets the content size as its frame and resizes with the window.
    void setContentView(std::shared_ptr<View> view);
    std::shared_ptr<ViewController> contentViewController() const { return contentViewController_; }
    // Loads the controller's view and makes it the content view; the window takes the view's
    // size as its content size.
    void setContentViewController(std::shared_ptr<ViewController> controller);

    Size contentSize() const { return contentSize_; }
    // From the program or from the host (the desktop resized the window). Clamped to the
    // minimum size; resizes the content view.
    void setContentSize(Size size);
    Size contentMinSize() const { return contentMinSize_; }
    void setContentMinSize(Size size);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string subtitle);
    // Whether the window's document has unsaved changes; the host marks the title while it
    // has (the document sets it as its change state goes).
    bool isDocumentEdited() const { return documentEdited_; }
    void setDocumentEdited(bool edited);
    // The toolbar the host shows in the window's title bar.
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    void setToolbar(std::shared_ptr<Toolbar> toolbar) { toolbar_ = std::move(toolbar); }

    // The window keeps its frame in the standard user defaults under this name (empty: not
    // kept): setting the name takes the frame saved under it, if any, and from then on every
    // change of size is saved (shortly after it, and at once when the window closes).
    const std::string& frameAutosaveName() const { return frameAutosaveName_; }
    void setFrameAutosaveName(std::string name);
    // The user defaults key of the frame saved under an autosave name.
    static std::string frameDefaultsKey(std::string_view name);
    // Writes the frame under the autosave name now, if there is one.
    void saveFrameUsingAutosaveName();

    // The controller that owns this window (non-owning: it owns the window and clears the
    // link when it goes).
    std::shared_ptr<WindowController> windowController() const;
    WindowController* windowControllerPointer() const { return windowController_; }
    void setWindowController(WindowController* controller) { windowController_ = controller; }
    // The window's next responder is its window controller unless one is set explicitly.
    std::shared_ptr<Responder> nextResponder() const override;

    // Its own undo manager when one is set, else the chain's (the document's).
    std::shared_ptr<UndoManager> undoManager() const override;
    void setUndoManager(std::shared_ptr<UndoManager> manager) { undoManager_ = std::move(manager); }

    // --- Appearance ---
    const Appearance& appearance() const { return appearance_; }
    // From the host (the desktop's dark preference) or the program; redraws everything.
    void setAppearance(const Appearance& appearance);

    // Device pixels per point, from the host; drawing stays in points (the host scales the
    // context), but a view may align hairlines with it.
    double backingScaleFactor() const { return backingScaleFactor_; }
    void setBackingScaleFactor(double scale);

    // --- Responders ---
    std::shared_ptr<Responder> firstResponder() const;
    // Asks the old first responder to resign and the new one to accept and become first
    // responder; null makes the window itself first responder. False when refused.
    bool makeFirstResponder(std::shared_ptr<Responder> responder);
    // Sends an action along the chain from the first responder; false when nobody took it.
    bool sendAction(std::string_view action, ActionSender* sender);
    // The responder that sendAction would use for the action, or null.
    std::shared_ptr<Responder> targetForActionFromFirstResponder(std::string_view action);
    // Validates a menu item along the chain from the first responder.
    bool validateMenuItemFromFirstResponder(ValidatedMenuItem& item);

    // --- Host interface ---
    void setHost(WindowHost* host) { host_ = host; } // non-owning; the host clears it
    WindowHost* host() const { return host_; }
    // Dispatches one input event: keys to the first responder, clicks to the view under the
    // pointer (drags and the release to the view that got the press), scrolls to the view
    // under the pointer, moves to the tracking areas.
    void sendEvent(const Event& event);
    bool isKeyWindow() const { return isKey_; }
    void setKeyWindow(bool isKey);
    bool isVisible() const { return isVisible_; }
    // Shows the window and makes it key; the content view controller is told it appeared.
    void makeKeyAndOrderFront();
    void orderOut();
    // Closes without asking (hides, then tells the host).
    void close();
    // The close button or the "performClose:" action: closes when the window controller
    // agrees (windowShouldClose), which is where a document asks about unsaved changes.
    void performClose(ActionSender* sender);

    // Runs layout() wherever it is needed (before drawing, after a resize).
    void layoutIfNeeded();
    // The damage collected since the last call, in window coordinates, after a layout pass.
    // Pixel moves still waiting are dropped and their rectangles returned as damage: the
    // caller draws what it took itself.
    std::vector<Rect> takeDamage();
    // Draws the tree into the context (set up for window coordinates) within the rectangle.
    void display(cairo_t* cr, const Rect& dirtyRect);
    // Lays out, takes the damage and draws it; answers the union drawn (null: nothing).
    Rect displayIfNeeded(cairo_t* cr);

    // --- Cursor and tracking ---
    // The cursor the pointer should show at a window point.
    Cursor cursorAt(Point pointInWindow);
    // Cursor rectangles are rebuilt before the next pointer event or cursor query.
    void invalidateCursorRectsForView(const View* view);
    void invalidateCursorRects() { cursorRectsValid_ = false; }
    void invalidateTrackingAreas(View* view);

    // --- From views (internal to the layer) ---
    void addDirtyRect(const Rect& rectInWindow);
    // A rectangle of pixels (window coordinates, whole device pixels) that the next display
    // moves by `delta` before it draws the damage.
    struct PixelMove {
        Rect rect;
        Size delta;
    };
    // Moves the pixels drawn in a rectangle (window coordinates) by delta at the next display
    // instead of drawing them again (View::scrollRect). Only whole device pixels move, by a
    // whole number of them: what the move exposes, the rectangle's partly covered edge pixels
    // and the damage already waiting inside it (which moves with the pixels) become damage;
    // a delta of a fraction of a pixel damages the whole rectangle instead.
    void movePixels(const Rect& rectInWindow, Size delta);
    const std::vector<PixelMove>& pendingPixelMoves() const { return moves_; }
    void noteNeedsLayout();
    void viewWillLeave(const View& view);

private:
    struct TrackingState;

    void dispatchMouseMoved(const Event& event);
    void updateCursor(Point pointInWindow);
    void rebuildCursorRects();
    void refreshTrackingAreas();
    void requestDisplay();
    void scheduleFrameSave();
    void cancelFrameSave();
    Rect contentRect() const { return Rect(Point(), contentSize_); }
    std::shared_ptr<View> hitView(Point pointInWindow) const;

    Size contentSize_;
    Size contentMinSize_;
    std::string title_;
    std::string subtitle_;
    bool documentEdited_ = false;
    std::string frameAutosaveName_; // user defaults name of the saved frame; empty: not saved
    std::shared_ptr<View> contentView_;
    std::shared_ptr<ViewController> contentViewController_;
    WindowController* windowController_ = nullptr; // non-owning, see windowController()
    std::shared_ptr<UndoManager> undoManager_;
    Appearance appearance_ = Appearance::light();
    std::shared_ptr<Toolbar> toolbar_;
    double backingScaleFactor_ = 1;
    std::weak_ptr<Responder> firstResponder_; // expired or null: the window itself
    WindowHost* host_ = nullptr;
    bool isKey_ = false;
    bool isVisible_ = false;

    std::vector<Rect> damage_;      // window coordinates; merged when they overlap
    std::vector<PixelMove> moves_;  // done in order by the next display, before the damage
    bool needsLayout_ = false;      // some view of the tree needs layout
    bool displayRequested_ = false; // the host was told and has not drawn yet

    std::weak_ptr<View> mouseDownView_; // receives drags and the release of a press
    std::weak_ptr<View> rightMouseDownView_;
    bool cursorRectsValid_ = false;
    Cursor cursor_ = Cursor::arrow;       // the cursor last reported to the host
    Point lastMouseLocation_{-1e9, -1e9}; // window coordinates; far away until one arrives
    std::vector<std::weak_ptr<View>> trackingInvalid_; // views whose areas need rebuilding
    std::unique_ptr<TrackingState> tracking_;
};

} // namespace platform
