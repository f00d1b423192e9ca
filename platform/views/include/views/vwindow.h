// Windows: a VWindow has a name (the X resource name of its widgets), a kit
// parent, children in creation order, a frame and a style. Without a display
// a window is a hidden record of all that; with one it owns Motif widgets.
#pragma once

#include <functional>

#include "views/vcollect.h"
#include "views/vstring.h"

#include <X11/Intrinsic.h>

#include <concepts>

class VPopupMenu;
class VBrush;
class VBitMap;
class VIcon;

// One coordinate of a frame: whole numbers are pixels, fractions (a float
// or double, 0.5 is half) are parts of the parent's client area, kept to
// 1/10000.
struct VRatio {
    VRatio(std::integral auto pixels) : pixels(int(pixels)) {}
    VRatio(std::floating_point auto part) : tenThousandths(int(part * 10000 + (part < 0 ? -0.5 : 0.5))), ratio(true) {}
    // Pixels of this coordinate in a parent `extent` pixels long.
    int resolve(int extent) const
    {
        return ratio ? int((long long)tenThousandths * extent / 10000) : pixels;
    }
    int pixels = 0;
    int tenThousandths = 0;
    bool ratio = false;
};

// A window's place in its parent: corner and size. Each coordinate may be
// pixels or a ratio of the parent's client area; a window framed by ratios
// keeps those ratios when its parent is resized.
// A space a frame is measured in: the size of a parent's client area or of
// the screen.
struct VLocation {
    int w = 0, h = 0;
    VLocation() = default;
    VLocation(int w_, int h_) : w(w_), h(h_) {}
};

struct VFrame {
    int x = 0, y = 0, w = 0, h = 0;
    VFrame() = default;
    VFrame(std::integral auto x_, std::integral auto y_, std::integral auto w_, std::integral auto h_)
        : x(int(x_)), y(int(y_)), w(int(w_)), h(int(h_))
    {
    }
    // Any coordinate a fraction: a ratio frame (so (0.2, 0, 0.8, 0.995)
    // never becomes pixels by accident).
    VFrame(VRatio x_, VRatio y_, VRatio w_, VRatio h_) : x(x_.pixels), y(y_.pixels), w(w_.pixels), h(h_.pixels)
    {
        VRatio r[4] = {x_, y_, w_, h_};
        for (int i = 0; i < 4; i++)
            if (r[i].ratio)
                ratioMask |= 1 << i, parts[i] = r[i].tenThousandths;
    }
    // All four coordinates as ratios (also whole ones: (0, 0, 1, 1) is the
    // whole parent).
    static VFrame ratios(double x, double y, double w, double h)
    {
        VFrame f;
        double v[4] = {x, y, w, h};
        for (int i = 0; i < 4; i++)
            f.parts[i] = int(v[i] * 10000 + 0.5);
        f.ratioMask = 15;
        return f;
    }
    bool isRatio() const { return ratioMask != 0; }
    // The frame in pixels inside `space`.
    void get(const VLocation &space, int *px, int *py, int *pw, int *ph) const
    {
        VFrame f = resolve(space.w, space.h);
        *px = f.x, *py = f.y, *pw = f.w, *ph = f.h;
    }
    // The frame in pixels inside a parent of w x h.
    VFrame resolve(int parentW, int parentH) const
    {
        VFrame f(x, y, w, h);
        int *out[4] = {&f.x, &f.y, &f.w, &f.h};
        int ext[4] = {parentW, parentH, parentW, parentH};
        for (int i = 0; i < 4; i++)
            if (ratioMask & (1 << i))
                *out[i] = int((long long)parts[i] * ext[i] / 10000);
        return f;
    }
    int ratioMask = 0;   // bit i: coordinate i (x, y, w, h) is parts[i]
    int parts[4] = {0, 0, 0, 0};
};

// Attachments: a side of a window kept at a distance from its parent's
// border (AttachFrame) or from the facing side of a sibling (AttachWindow).
// A window attached on two opposite sides stretches between them.
enum VAttachSide { AttachLeft = 0, AttachRight = 1, AttachTop = 2, AttachBottom = 3 };
enum VAttachType { AttachNone = 0, AttachFrame = 1, AttachWindow = 2 };

// Window styles, bits that may be combined.
enum : long {
    StyleDefault = 0,
    StyleBorder = 1 << 0,
    StyleCaption = 1 << 1,
    StyleCloseBox = 1 << 2,
    StyleModalBorder = 1 << 3,
    StyleHidden = 1 << 4,
    StyleHorizontal = 1 << 5,
    StyleAutoToggle = 1 << 6,
    StyleCenter = 1 << 7,
    StyleDefaultButton = 1 << 8,
    StyleNoAutoDefault = 1 << 9,
    StyleVertical = 1 << 10,
    // Application views: what the window manager offers (a view with none
    // of these and no caption or close box gets the window manager's
    // defaults), and a start as an icon.
    StyleSizable = 1 << 11,
    StyleMaximize = 1 << 12,
    StyleMinimize = 1 << 13,
    StyleAutoScroll = 1 << 14,
    StyleMinimized = 1 << 15,
    // Views: scroll bars the view itself manages (see VView).
    StyleHScroll = 1 << 16,
    StyleVScroll = 1 << 17,
};

class VWindow;

// What a window tells of itself (getInfo).
struct VWinInfo {
    Widget outer = nullptr;     // the widget that sits at the frame
    Widget widget = nullptr;    // the window's own widget
    const VClass *cls = nullptr;
    VFrame frame;
    long style = 0;
    bool hidden = true;
};

// Something a port draws on: a window or a printer.
class VDisplay : public VObject {
    V_DECLARE_CLASS(VDisplay)
};

class VWindow : public VDisplay {
    V_DECLARE_CLASS(VWindow)
public:
    VWindow();
    VWindow(const VFrame &frame, VWindow *parent, long style = StyleDefault);
    ~VWindow() override;
    VWindow(const VWindow &) = delete;
    VWindow &operator=(const VWindow &) = delete;

    const char *getName() const { return name_.gets(); }
    void setName(const char *name);
    VWindow *getParent() const { return parent_; }
    const VOrdCollect &children() const { return children_; }
    long style() const { return style_; }
    const VFrame &frame() const { return frame_; }
    // The window's own widget and its outermost one (the shell of a top window).
    Widget widget() const { return widget_; }
    virtual Widget outer() const { return widget_; }
    // Where children's widgets go.
    virtual Widget container() const { return widget_; }
    // Makes the widgets of this window and of every child not yet made.
    void realizeTree();
    // For constructors of controls: the widgets now when the parent has
    // its own already (else they come with the parent's).
    void realizeIfParentMade()
    {
        if (parent_ && parent_->widget())
            realizeTree();
    }

    virtual void show(int on = 1);
    void hide() { show(0); }
    bool isHidden() const;
    // Where the top-left corner of the window manager's frame (the shell's
    // own without one) was when the window was last hidden; false when it
    // was never shown and hidden. A window saving its place as it closes
    // takes it from here: once hidden it is no longer in its frame.
    bool placeWhenHidden(int *x, int *y) const;
    // The top-left corner of a realized shell's window manager frame (the
    // shell itself without one) on the screen; false when X cannot tell.
    static bool frameOrigin(Widget shell, int *x, int *y);
    void move(int x, int y, int w = -1, int h = -1);
    // Keeps `side` `offset` pixels from the parent's border (AttachFrame,
    // target null) or from the facing side of sibling `target`
    // (AttachWindow: right of its right side for AttachLeft...). AttachNone
    // drops the side's attachment. Takes effect at the parent's next
    // frameChildren, and whenever the parent's size changes.
    void attachWin(int side, VWindow *target, int type, int offset = 0);
    void attachWin(int side, int type, int offset = 0) { attachWin(side, nullptr, type, offset); }
    // Lays the children out again: ratio frames against the client area
    // of w x h (-1: the current size), then attachments.
    void frameChildren(int w = -1, int h = -1, int flag = 0);
    // The client area's size: where children go.
    void clientSize(int *w, int *h) const;
    // Position and size on the screen (the frame when there is no display).
    void getAbs(int *x, int *y, int *w, int *h) const;
    // Position in the parent and size, in pixels (the frame as placed in
    // the parent while the window has no widgets).
    void getWindowRect(int *x, int *y, int *w, int *h) const;
    void setSensitive(bool on);
    // The first descendant of this name (and class, when given).
    VWindow *findWindow(const char *name, VClass *cls = nullptr) const;
    // Asked by the window manager's Close: true lets the window go.
    virtual bool close() { return true; }
    // Asked when the program ends as a whole: true when the window deleted
    // itself and lets the end go on (dialogs do); the base keeps the window
    // and answers false.
    virtual bool quit() { return false; }
    // The borders the window manager puts around top windows, in pixels.
    static int frameBorderWidth();
    static int resizeBorderWidth();
    static int titleBarWidth();

    // Events, for subclasses to answer (1: handled). Positions are pixels
    // of the window; `buttons` has 1 for the left, 2 the middle and 4 the
    // right button held. A handler may delete its window (deleteLater).
    // Mouse events reach every window; paint, resized, givenFocus and the
    // keys reach application views.
    virtual int mouseDn(int, int) { return 0; }
    virtual int mouseUp(int, int) { return 0; }
    virtual int mouseDbl(int, int) { return 0; }
    virtual int rmouseDn(int, int) { return 0; }
    // Moves with a button held, or any move while the notifier tracks.
    virtual int mouseMv(int, int, int) { return 0; }
    virtual int mouseEnter(int) { return 0; }
    virtual int mouseExit(int) { return 0; }
    // Part of the window is to be drawn again: the notifier's
    // exposedRect() says which.
    virtual int paint() { return 0; }
    virtual int resized(int, int) { return 0; }
    virtual int givenFocus() { return 0; }
    virtual int leftHit() { return 0; }
    virtual int rightHit() { return 0; }
    virtual int upHit() { return 0; }
    virtual int downHit() { return 0; }
    virtual int priorHit() { return 0; }
    virtual int nextHit() { return 0; }
    virtual int homeHit() { return 0; }
    virtual int endHit() { return 0; }
    virtual int enterHit() { return 0; }
    virtual int escapeHit() { return 0; }
    // A Shift or Control key pressed on its own (KeyShift, KeyControl): the
    // canvases take it as the start of a keyboard-driven pointer action.
    enum { KeyShift = 1, KeyControl = 2 };
    virtual int keyShiftCtrlHit(int) { return 0; }
    // The widget whose events are the window's.
    virtual Widget eventWidget() const { return widget_; }
    // Draws the whole window again now (paint runs before this returns).
    void update();
    // Back to the background colour, without painting.
    void erase();
    // Told after the window's background was cleared (erase); answers
    // whether the window drew anything over it.
    virtual int erased() { return 0; }
    // Makes what is left of a window read from an archive: the widgets of
    // children added since, laid out in the window.
    virtual void loadResources();
    // Above every other window on the screen.
    void bringToTop();
    // The window's background in the brush's colour (its controls' too
    // when `children` is set); shadows follow the colour.
    void setBackground(const VBrush *brush, int children = 0);
    // The keyboard focus to the next group of controls.
    void nextFocus();
    // Fills the record with the window's widgets, class, frame, style and
    // state; windows built around another widget report it as outer.
    virtual void getInfo(VWinInfo &info) const;
    // The keyboard focus: to this window (an application view's drawing
    // area takes the keys its key handlers hear); false when it cannot.
    bool takeFocus();
    // Whether the keyboard focus of the window's top-level window is in
    // this window (its own widget or one inside it).
    bool hasFocus() const;
    // Deletes the window at the next turn of the event loop.
    void deleteLater();

protected:
    // Called once the name is known: subclasses make their widgets here,
    // under `parentWidget`, named getName().
    virtual void build(Widget parentWidget);
    // Told after setBackground gave the window's widgets the new colour
    // and the shades Motif derives from it: a window that keeps colours of
    // its own besides (a radio button's fill) puts them back here.
    virtual void recoloured() {}
    Widget parentWidget() const;
    void setWidget(Widget w);
    void create();
    void attachTo(VWindow *parent);

    VString name_;
    VWindow *parent_ = nullptr;
    VOrdCollect children_;
    VFrame frame_;
    long style_ = StyleDefault;
    Widget widget_ = nullptr;
    bool hidden_ = true;
    bool hiddenPlaceKnown_ = false;
    int hiddenX_ = 0, hiddenY_ = 0;
    static void destroyed(Widget, XtPointer self, XtPointer);
    // Stops hearing the widgets' events: a window going away while its
    // widgets wait for Xt's deferred destruction must get none of theirs
    // (a modal loop run meanwhile would hand them to a dead window).
    void dropEvents();
    // Stops hearing the size of this window's container (its children's
    // layout), for the same reason: a destructor's part.
    void stopWatching();
    // The frame in pixels now (ratio frames against the parent's client area).
    VFrame placedFrame() const;
    // Brings the pixel fields of a ratio frame up to date.
    void resolveFrame();
    // Makes the widgets and starts hearing their events.
    void buildWidgets();
    // The parent lays this window out again when its size changes.
    void watchParentSize();
    struct Attachment {
        int type = AttachNone;
        VWindow *target = nullptr;
        int offset = 0;
    } attach_[4];

private:
    static void containerResized(Widget, XtPointer self, XEvent *ev, Boolean *);
    static void windowEvent(Widget, XtPointer self, XEvent *ev, Boolean *);
    static void handledGone(Widget, XtPointer self, XtPointer);
    static void watchedGone(Widget, XtPointer self, XtPointer);
    Widget handled_ = nullptr;   // the widget whose events reach windowEvent
    Widget watched_ = nullptr;   // the container whose size reaches containerResized
    Time lastPress_ = 0;
    int lastX_ = -100, lastY_ = -100;
    bool watching_ = false;
    int laidW_ = -1, laidH_ = -1;
};

// A top-level application window: a shell holding a main window with a
// drawing area, all named after the view. Without a display it stays a
// hidden record, registered with the notifier like any other view.
class VAppView : public VWindow {
    V_DECLARE_CLASS(VAppView)
public:
    // The caller's name is not used: application views take the name of the
    // window kind set last (motif_qrk_resource).
    explicit VAppView(bool createNow = true);
    explicit VAppView(const char *name);
    VAppView(const VFrame &frame, long style);
    VAppView(const char *name, const VFrame &frame, long style);
    ~VAppView() override;
    void operator()(const VFrame &frame, long style);
    void operator()(const VFrame &frame, long style, const char *name);
    void operator()(const VFrame &frame, VWindow *parent, long style, const char *name);

    Widget outer() const override { return shell_; }
    Widget container() const override { return area_; }
    Widget drawingArea() const { return area_; }
    Widget eventWidget() const override { return area_; }
    void setTitle(const char *title);
    // The picture (an X pixmap) and name the window manager shows for the
    // iconified window.
    void setAppIcon(unsigned long pixmap, const char *name);
    // The same from a kit icon: the view keeps a copy of its picture, so the
    // icon may go at once. An icon without a picture sets the name only.
    void setAppIcon(VIcon &icon, const char *name);
    bool created() const { return created_; }
    // Adds a menu to the view's menu bar (made with the first), after
    // those added before. The menu must outlive the view's widgets or be
    // deleted before them.
    void addPopup(VPopupMenu *menu);
    Widget menuBar() const { return menuBar_; }
    // Adds styles after creation: StyleMinimized makes it an icon now.
    void addStyle(long style);
    // Whether the window is an icon (as the window manager says, else as
    // the program asked).
    bool isIconic() const;
    const VOrdCollect &menus() const { return menus_; }
    // Where the application view made next goes, decided just before its
    // shell first maps: that view takes `place` (as it takes the window
    // kind's resource name) and calls it with itself then, so that it
    // opens where it belongs rather than where its defaults put it, to
    // move there once its contents are made. An empty function drops one
    // that no view took.
    static void placeNextWhenMapped(std::function<void(VAppView *)> place);
    void show(int on = 1) override;

protected:
    void build(Widget parentWidget) override;
    void createView(const VFrame &frame, VWindow *parent, long style);

private:
    static void wmClose(Widget, XtPointer self, XtPointer);
    void applyStyle();
    Widget shell_ = nullptr;
    Widget area_ = nullptr;
    Widget menuBar_ = nullptr;
    VOrdCollect menus_;
    VBitMap *iconPicture_ = nullptr;   // what the window manager shows now
    bool created_ = false;
    std::function<void(VAppView *)> placeWhenMapped_;
};

// A child view with its own drawing area of any size inside a scrolled
// window: the user scrolls with its scroll bars (shown when the drawing is
// larger than the view). Events, paint and ports go to the drawing area,
// in drawing coordinates.
class VView : public VWindow {
    V_DECLARE_CLASS(VView)
public:
    VView() = default;
    VView(const VFrame &frame, VWindow *parent, long style = StyleDefault);
    // Makes the widgets now (for views made with the default constructor
    // and then given a frame and parent).
    void create(const VFrame &frame, VWindow *parent, long style = StyleDefault);
    // While the widgets live (the drawing area is the window's widget).
    Widget outer() const override { return widget_ ? scrolled_ : nullptr; }
    Widget container() const override { return widget_; }
    Widget eventWidget() const override { return widget_; }
    Widget drawingArea() const { return widget_; }
    // The drawing's size (at least the view's).
    void setDrawingSize(int w, int h);
    // Scrolls so that the drawing's (x, y) is at the view's top-left.
    void scrollTo(int x, int y);
    // The drawing's point at the view's top-left.
    void scrollPosition(int *x, int *y) const;
    void setTitle(const char *title) { title_.puts(title); }
    const char *title() const { return title_.gets(); }

    // ---- scroll bars managed by the view ----
    // Made with StyleHScroll and/or StyleVScroll, the view is only as large
    // as its window and gets bars of its own: it decides what a position
    // means, sets each bar's slider and range, hears every change and moves
    // its contents itself (setDrawingSize and scrollTo do nothing then).
    bool managesScrollBars() const { return (style_ & (StyleHScroll | StyleVScroll)) != 0; }
    Widget scrollBar(bool vertical) const { return vertical ? vbar_ : hbar_; }
    // Called with the new position on every change: an arrow, a page in
    // the trough, a drag, a jump to either end.
    void onScrollChange(bool vertical, std::function<void(int)> call);
    void setScrollIncrements(bool vertical, int line, int page);
    // The slider's size and the range's maximum (the minimum is 0); the
    // position is pulled into the new range.
    void setScrollSlider(bool vertical, int size, int maximum);
    int scrollBarPosition(bool vertical) const;
    // Moves what the window shows by (dx, dy) pixels (positive: right,
    // down); the bands that are uncovered are cleared and exposed.
    void scrollContents(int dx, int dy);
    // Paints the window's pending exposures now, before this returns.
    void flushExposures();

protected:
    void build(Widget parentWidget) override;

private:
    static void barMoved(Widget, XtPointer self, XtPointer call);
    Widget scrolled_ = nullptr, area_ = nullptr;
    Widget hbar_ = nullptr, vbar_ = nullptr;
    std::function<void(int)> onHoriz_, onVert_;
    VString title_;
};

extern VClass VDisplayCls, VWindowCls, VAppViewCls, VViewCls;
