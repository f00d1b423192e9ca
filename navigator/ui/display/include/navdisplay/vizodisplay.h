// The scrolled drawing canvas of the navigator's graphical views.
//
// X keeps window positions and sizes in 16 bits, but a call tree or an
// object canvas grows far beyond 32,767 pixels. The canvas therefore keeps
// the size of its drawing (its extent) in 32 bits and shows a window of it:
// its drawing area is only as large as the visible part, the scroll bars
// range over the whole extent, and painting hands the subclass the exposed
// part in drawing coordinates. Subclasses draw at drawing coordinates minus
// viewX()/viewY() (toWindowX/toWindowY), which always fit in 16 bits for
// anything that can be seen.
#pragma once

#include <model/pio.h>
#include <views/vprint.h>
#include <views/vwindow.h>

#include <X11/Intrinsic.h>

#include <cstdarg>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ApdClasses;
class ApdReturnMessage;
class ApplicationDatabaseIf;
class PrintView;
class VizoDisplay;

namespace vizo {

enum Axis { Horizontal = 0, Vertical = 1 };

// What a scroll bar holds: its value (the drawing's coordinate at the
// visible part's edge), the slider's size (the visible part's length) and
// the two steps.
struct BarState {
    int value = 0, slider = 1, increment = 1, page = 1;
};

// The scrolled window under a canvas: the drawing's extent, the bars and
// the visible part. The canvas speaks to it only, so that its rules can be
// exercised over a model of it.
class ScrollSurface {
public:
    virtual ~ScrollSurface() = default;
    virtual int extent(Axis axis) const = 0;
    virtual void setExtent(Axis axis, int length) = 0;
    // False when the scrolled window has no bar for that axis.
    virtual bool bar(Axis axis, BarState *state) const = 0;
    // Sets the bar; with `notify` the canvas hears of the change as of a
    // drag (and repaints what came into view).
    virtual void setBar(Axis axis, const BarState &state, bool notify) = 0;
    // The visible part's size (0 x 0 without a clip window).
    virtual void clipSize(int *w, int *h) const = 0;
};

// Whether the line (x1, y1)-(x2, y2) is taken to lie in the area: 0 only for
// lines plainly beside it, 1 for everything else (the caller redraws those).
int compareareas(int ax, int ay, int aw, int ah, int x1, int y1, int x2, int y2);

// How far a tree must move right (positive), stay (0) or move back left
// (negative, in steps of half the node spacing) so that the node at drawing
// position `x` keeps its place from the left limit `left`. A spacing below 2
// counts as 2.
int left_overshoot(int x, int left, int spacing);

// A band dragged out to (x, y, w, h) of a canvas whose visible part is cw by
// ch: a band past the right or bottom edge is pulled back inside and grown
// by as much, so that it keeps its far corner in view. Left alone while the
// pointer (px, py) is within two pixels of the screen's (sw, sh) edge.
void keep_band_inside(int *x, int *y, int *w, int *h, int cw, int ch, int px, int py, int sw, int sh);

}  // namespace vizo

// What a canvas knows of a drawn object to size and scroll its drawing
// around it. Positions are the object's centre, before the canvas's shift.
class CanvasItem {
public:
    enum Kind { Plain = 0, ClassNode = 1, FunctionNode = 2, ClusterNode = 3 };
    virtual ~CanvasItem() = default;
    virtual int itemX() const = 0;
    virtual int itemY() const = 0;
    virtual Kind itemKind() const { return Plain; }
    // Width of the name window and its text windows (0: not known yet).
    virtual int nameAndTextExtent() const { return 0; }
    // Width of the name window alone (0: not known yet).
    virtual int nameWidth() const { return 0; }
    // Height of the message windows under the object.
    virtual int msgSize() const { return 0; }
    // Size of the picture of the object's current state.
    virtual void pictureSize(int *w, int *h) const { *w = 0, *h = 0; }
    // Class and function nodes: the width of their box.
    virtual int boxWidth() const { return 0; }
    // The run-time object drawn (0 for none), whose data browsers the view
    // keeps under this id.
    virtual long long itemObjectId() const { return 0; }
};

// A Source View as the canvas that opened it sees it.
class CanvasSourceView {
public:
    virtual ~CanvasSourceView() = default;
    virtual void savesettings() {}
    // Where it is on the screen.
    virtual void getsize(int *x, int *y, int *w, int *h) = 0;
    // Shows the file at the line; false when it cannot.
    virtual bool viewfile(const char *file, int line) = 0;
    virtual VWindow *sourceWindow() { return nullptr; }
    virtual void enable_buttons_and_menus(int) {}
    virtual void clear_filtering() {}
    virtual void hide_updates(int) {}
};

// Whoever opens Source Views of its own and keeps them (a canvas, a
// message view): each opens 10 pixels right of and below the last, goes
// with its keeper, and tells the keeper when it closes itself.
class SourceViewKeeper {
public:
    virtual ~SourceViewKeeper();
    // Makes a Source View for a keeper at (x, y) (both INT_MAX: no
    // position given); set once by the source view's library.
    using SourceViewOpener = std::function<CanvasSourceView *(SourceViewKeeper *keeper, int x, int y)>;
    static void setSourceViewOpener(SourceViewOpener opener);
    // Opens a Source View on `file` at `line`, 10 pixels right of and below
    // the last one opened (which first saves its settings). Nothing without
    // a file; a view that cannot show the file goes at once. True when one
    // opened.
    bool source(const char *file, int line);
    void delete_fileview(CanvasSourceView *view);
    void remove_fileviews();
    // What removing them writes (each one's settings and place), written
    // with them left open, in the order they go: the last one first.
    void fileviews_save_places();
    const std::vector<CanvasSourceView *> &fileviews() const { return sourceViews_; }
    // Passed on to every Source View.
    void fileviews_cursor(int shape, int on);
    void fileviews_enable(int on);
    void fileviews_clear_filtering();
    void fileviews_hide_updates(int on);

private:
    std::vector<CanvasSourceView *> sourceViews_;
};

// The window a canvas sits in, as far as the canvas asks it: in the replay
// form of a view the canvas follows the replay's returns, not the run's.
class CanvasOwner {
public:
    virtual ~CanvasOwner() = default;
    virtual bool replayView() const = 0;
};

class VizoDisplay : public VView, public SourceViewKeeper {
    V_DECLARE_CLASS(VizoDisplay)
public:
    enum ScrollMethod { ScrollNone = 0, ScrollJump = 1, ScrollSmooth = 2 };

    VizoDisplay();
    VizoDisplay(const VFrame &frame, VWindow *parent, VWindow *owner = nullptr, long style = StyleDefault);
    ~VizoDisplay() override;

    // The settings the canvas reads itself (chunk width of tree canvases).
    void getsettings();

    // --- scrolling ---
    void set_scroll_method(int method) { scroll_method = method; }
    void set_scroll_amount(int amount) { scroll_amount = amount; }
    int scrollMethod() const { return scroll_method; }
    // Keyboard scrolling by `delta` pixels, kept inside the drawing.
    void vertical_keymove(int delta);
    void horizontal_keymove(int delta);
    void vertical_keymove_to(int) {}
    void horizontal_keymove_to(int) {}
    // Grows the drawing to hold the lowest and the right-most object.
    void set_scrollbar_sizes(const CanvasItem *lowest, const CanvasItem *rightmost);
    // The extent rule for one object: grows the drawing to hold it, shrinks
    // it to the right-most (bottom) object after a paint.
    void set_scrollbar_sizes(const CanvasItem *obj, int rightmost, int bottom);
    int need_to_moveby(const CanvasItem *node);
    int calc_left_overshoot(const CanvasItem *node);
    // Scrolls (and grows the drawing) so that the object with its windows
    // can be seen.
    void shiftdisplay(const CanvasItem *obj);
    int checkpos(const CanvasItem *) { return 1; }
    // Whether the view's top window is an icon (its windows mapped but not
    // viewable).
    virtual int iconified();

    // --- the drawing's window ---
    // The drawing's point at the visible part's top-left corner.
    int viewX() const { return viewX_; }
    int viewY() const { return viewY_; }
    // While the canvas draws for the printer they place onto the page.
    int toWindowX(int x) const { return printing_ ? x + printOx_ : x - viewX_; }
    int toWindowY(int y) const { return printing_ ? y + printOy_ : y - viewY_; }
    // The drawing's extent (32 bits) and the visible part's size.
    int extentWidth() const;
    int extentHeight() const;
    void setExtent(int w, int h);
    // Scrolls so that the drawing's (x, y) is at the top-left, through the
    // bars (their call-backs repaint).
    void scrollToPoint(int x, int y);
    // The visible part moved over the drawing: windows that lie on the
    // canvas (name and message windows) follow.
    virtual void view_moved() {}

    // --- painting ---
    int paint() override;
    int resized(int w, int h) override;
    // Draws the part (x, y, w, h) of the drawing (drawing coordinates).
    virtual int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port);
    int keyShiftCtrlHit(int) override { return 0; }
    virtual int maximum_extent() { return 0; }
    virtual void clear() {}
    virtual void loaded() {}
    virtual void halt() {}
    // Drawing without the selection or the cross-reference mark.
    virtual void reset_selected() {}
    virtual void reset_xreferenced() {}
    virtual void updateall() {}
    virtual void redraw(int) {}

    // --- printing ---
    // Print...: the print dialog over the view window `view`; for a part
    // the user then drags a band out on the canvas (the presses of that
    // modal loop go to print_press). The printer is asked for and the
    // complete drawing or the part is drawn onto it through drawarea,
    // under `title`, with the dialog's cut marks and scale; a print that
    // cannot be delivered is told in a message box with the reason.
    void printview(VWindow *view, const std::string &title);
    // Print setup...: the printer every print starts from.
    static void printsetup(VWindow *parent);
    // Every canvas's mouseDn asks first: while a part is being chosen the
    // press drags the band out and ends the choosing (true: taken).
    bool print_press(int x, int y);
    // Drawing onto the printer now: no windows, no screen-only marks.
    bool printing() const { return printing_; }
    // The dialog while it or the printing is on (presses do nothing else).
    PrintView *print_view = nullptr;

    // --- the data model ---
    // The classes whose tracing changed (the engine's trigger 2): each
    // class's name and whether it is traced now go to set_class_flags.
    void update_classes(ApdClasses *classes);
    virtual void set_class_flags(const char *, int) {}
    // A return reported by the engine (trigger 12, or 13 on a replay view).
    virtual void retmsg(Sp<ApdReturnMessage>) {}
    // The trigger the canvas hears returns on (0 while registered on none).
    long returnTrigger() const { return returnTrigger_; }
    // Keeps a band dragged out over the canvas inside its visible part.
    void rubber_band_moved(VRectangle *band, int);

    // --- Source Views opened from the canvas (SourceViewKeeper) ---
    // Passed on to every Source View (the cursor only while the canvas is
    // shown).
    virtual void set_cursor(int shape, int on);
    virtual void enable_buttons_and_menus(int on);
    virtual void clear_filtering();
    void hide_updates(int on);

    // --- what the canvas uses that others own ---
    // Tree canvases answer their left indent, node spacing and move their
    // whole tree.
    virtual bool isTreeCanvas() const { return false; }
    virtual int treeIndent() const { return 12; }
    virtual int treeSpacing() const { return 40; }
    virtual void moveTreeBy(int, int) {}
    // Class canvas box height and call-tree node height (shiftdisplay's room
    // below class and function nodes).
    virtual int nodeHeight() const { return 0; }
    // The largest picture of the application (kept by the main window).
    static void setLargestPicture(int w, int h);
    static void largestPicture(int *w, int *h);

    // The scrolled window the canvas speaks to: its own Motif one unless
    // another is given (not owned).
    void setSurface(vizo::ScrollSurface *surface) { surface_ = surface ? surface : own_.get(); }
    vizo::ScrollSurface *surface() const { return surface_; }

    Widget outer() const override { return scrolled_; }

    // Fields the views and subclasses read and set.
    int painted_width = 0, painted_height = 0;
    int shift_x = 0, shift_y = 0;
    int busy = 0;
    int scroll_method = ScrollJump;
    int scroll_amount = 30;
    int chunk_resize_width = 0;
    int size_warned = 0;
    int expandnames = 0, fullmessagenames = 0;
    VWindow *parent_window = nullptr;
    VWindow *owner_view = nullptr;
    VPort *port = nullptr;
    VBrush background_brush;
    VPen background_pen, text_pen;

protected:
    void build(Widget parentWidget) override;
    // The view's menus off (0) while a part is dragged out, on (1) after.
    virtual void print_menus(int) {}
    // The font of the page's title (none: the port's own).
    virtual VFont *print_font() { return nullptr; }
    // For a canvas that follows returns through a registration of its own:
    // the base's return registration is taken back.
    void drop_return_trigger();

private:
    friend class MotifSurface;
    long paint_for_printer(VObject &dialog, VRectangle &area);
    long band_moved(VRectangle &area, int flag);
    bool printing_ = false, choosing_part_ = false;
    // The page's point of the drawing's (0, 0) while printing.
    int printOx_ = 0, printOy_ = 0;
    VWindow *print_window_ = nullptr;
    std::string printTitle_;
    void init();
    void growTo(vizo::Axis axis, int length, bool chunked);
    void keymove(vizo::Axis axis, int delta);
    // The view's window moved over the drawing: copies what stays visible
    // and paints what came into view.
    void moveView(int x, int y);
    void paintArea(int x, int y, int w, int h);
    static void barMoved(Widget, XtPointer self, XtPointer);
    static void graphicsExposed(Widget, XtPointer self, XEvent *ev, Boolean *);
    static void areaDestroyed(Widget, XtPointer form, XtPointer);
    static void clipResized(Widget, XtPointer self, XEvent *ev, Boolean *);
    void sizeBars();
    void registerTriggers();
    void unregisterTriggers();
    static int updateClassesCB(void *self, va_list args);
    static int addReturnCB(void *self, va_list args);
    // The database registered with and the return trigger chosen then, so
    // that the same registration is taken back whatever changed since.
    ApplicationDatabaseIf *registeredWith_ = nullptr;
    long returnTrigger_ = 0;

    Widget scrolled_ = nullptr, clip_ = nullptr, hbar_ = nullptr, vbar_ = nullptr;
    GC copyGC_ = nullptr;
    int extentW_ = 1, extentH_ = 1;
    int viewX_ = 0, viewY_ = 0;
    std::unique_ptr<vizo::ScrollSurface> own_;
    vizo::ScrollSurface *surface_ = nullptr;
};

extern VClass VizoDisplayCls;
