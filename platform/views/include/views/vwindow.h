// Windows: a VWindow has a name (the X resource name of its widgets), a kit
// parent, children in creation order, a frame and a style. Without a display
// a window is a hidden record of all that; with one it owns Motif widgets.
#pragma once

#include "views/vcollect.h"
#include "views/vstring.h"

#include <X11/Intrinsic.h>

struct VFrame {
    int x = 0, y = 0, w = 0, h = 0;
    VFrame() = default;
    VFrame(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
};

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
};

class VWindow : public VObject {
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
    void move(int x, int y, int w = -1, int h = -1);
    // Position and size on the screen (the frame when there is no display).
    void getAbs(int *x, int *y, int *w, int *h) const;
    void setSensitive(bool on);
    // The first descendant of this name (and class, when given).
    VWindow *findWindow(const char *name, VClass *cls = nullptr) const;
    // Asked by the window manager's Close: true lets the window go.
    virtual bool close() { return true; }
    // Deletes the window at the next turn of the event loop.
    void deleteLater();

protected:
    // Called once the name is known: subclasses make their widgets here,
    // under `parentWidget`, named getName().
    virtual void build(Widget parentWidget);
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
    static void destroyed(Widget, XtPointer self, XtPointer);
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
    void setTitle(const char *title);
    // The picture (an X pixmap) and name the window manager shows for the
    // iconified window.
    void setAppIcon(unsigned long pixmap, const char *name);
    bool created() const { return created_; }

protected:
    void build(Widget parentWidget) override;
    void createView(const VFrame &frame, VWindow *parent, long style);

private:
    static void wmClose(Widget, XtPointer self, XtPointer);
    Widget shell_ = nullptr;
    Widget area_ = nullptr;
    bool created_ = false;
};

extern VClass VWindowCls, VAppViewCls;
