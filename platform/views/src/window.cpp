/*
 * Maintains a tree of windows over Motif widgets: it builds the widgets, turns X events into
 * handler calls and lays children out when their container changes size. Creation resolves the
 * frame, lets build make the widgets and then hooks up events with the window as call-back data.
 * Layout runs from frameChildren through move, using the ratios and attachments stored in each
 * child. Windows and widgets can go in either order, so destroy call-backs clear pointers to dead
 * widgets, while destructors withdraw the handlers that still name the window.
 */
#include "views/vwindow.h"
#include "balloons.h"
#include "views/vhooks.h"
#include "views/vmenu.h"
#include "views/vprint.h"
#include "views/vnotifier.h"
#include "views/vstyle.h"
#include "views/vrsc.h"

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>
#include <Xm/AtomMgr.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

V_DEFINE_ABSTRACT(VDisplay, VObject)
V_DEFINE_CLASS(VWindow, VDisplay)

static VObject *VAppView_make() { return new VAppView(true); }
// Making an instance through this record opens a view at once, as the maker passes true and the
// constructor goes on to createView.
VClass VAppViewCls("VAppView", &VWindowCls, sizeof(VAppView), VAppView_make);
VClass *VAppView::iam() const { return &VAppViewCls; }

VWindow::VWindow() { setName(motif_qrk_resource); }

VWindow::VWindow(const VFrame &frame, VWindow *parent, long style)
    : parent_(parent), frame_(frame), style_(style)
{
    if (parent)
        attachTo(parent);
    setName(motif_qrk_resource);
}

// Links both ways but does not leave a former parent's list, so the callers here use it only for a
// window that is in no list yet.
void VWindow::attachTo(VWindow *parent)
{
    parent_ = parent;
    parent->children_.add(this);
}


namespace {
// The axes (1 across, 2 down) whose size a laid-out window takes from its
// attachments on both sides, by the window.
std::map<VWindow *, int> &ownedAxes()
{
    static std::map<VWindow *, int> axes;
    return axes;
}

// A window whose size the layout sets on an axis keeps it when one of its
// own children asks for another: a scrolled list whose items change asks
// its scrolled window for the height of its lines, and the list shrank
// away from the field attached below it, leaving a strip of nothing.
void keepLaidOutSize(Widget w, XtPointer self, XEvent *ev, Boolean *)
{
    if (ev->type != ConfigureNotify)
        return;
    auto *win = static_cast<VWindow *>(self);
    auto found = ownedAxes().find(win);
    if (found == ownedAxes().end())
        return;
    const VFrame &f = win->frame();
    Arg a[2];
    int n = 0;
    // Comparing with the laid-out size also ends the exchange: the resize made here reports the
    // wanted size and asks for nothing more. With axis 2 owned, a height of 300 laid out and 120
    // reported, 300 is set again.
    if ((found->second & 1) && f.w > 0 && ev->xconfigure.width != f.w)
        XtSetArg(a[n], XmNwidth, (Dimension)f.w), n++;
    if ((found->second & 2) && f.h > 0 && ev->xconfigure.height != f.h)
        XtSetArg(a[n], XmNheight, (Dimension)f.h), n++;
    if (n)
        XtSetValues(w, a, n);
}
}  // namespace

VWindow::~VWindow()
{
    // The map goes by address, so an entry left behind could be applied to a later window
    // allocated at the same place.
    ownedAxes().erase(this);
    // Xt can still deliver events to these widgets after the window is deleted, so the handlers
    // that carry this pointer come off first.
    dropEvents();
    stopWatching();
    // Children go first, each taking itself out of our list.
    while (children_.count())
        delete children_.idAt(children_.count() - 1);
    if (parent_)
        parent_->children_.removeSame(this);
    if (widget_) {
        // Removed before the widget is destroyed, or Xt would later call it with a deleted window.
        // A widget already being destroyed is left to finish.
        XtRemoveCallback(widget_, XmNdestroyCallback, destroyed, this);
        Widget w = outer();
        widget_ = nullptr;
        if (w && !(w)->core.being_destroyed)
            XtDestroyWidget(w);
    }
    // deleteLater hands this pointer to the notifier, so a window deleted directly has to be
    // withdrawn there as well.
    notifier.endModal(this);
    notifier.forgetDeferred(this);
}

void VWindow::setName(const char *name) { name_.puts(name); }

// Without a parent, or while the parent has no container, the widgets go under the notifier's top
// level instead.
Widget VWindow::parentWidget() const
{
    if (parent_ && parent_->container())
        return parent_->container();
    return notifier.topLevel();
}

// Xt may destroy the widget on its own, for instance along with its parent. The call-back then
// clears widget_, so later tests of it see that the widget is gone.
void VWindow::setWidget(Widget w)
{
    widget_ = w;
    if (w)
        XtAddCallback(w, XmNdestroyCallback, destroyed, this);
}

void VWindow::destroyed(Widget, XtPointer self, XtPointer)
{
    static_cast<VWindow *>(self)->widget_ = nullptr;
}

void VWindow::create()
{
    // Without a display, or with the widgets already there, only the frame is resolved. show still
    // records the state, so isHidden answers even for a window that has no widget.
    if (notifier.hasDisplay() && !widget_)
        buildWidgets();
    else
        resolveFrame();
    if (!(style_ & StyleHidden))
        show(1);
}

void VWindow::build(Widget) {}

void VWindow::buildWidgets()
{
    // The frame comes first because build reads it in pixels, and the event widget is asked for
    // only after build has had its chance to make one.
    resolveFrame();
    build(parentWidget());
    // attachWin may have run before the parent had a container to watch, so the request is
    // repeated here. Repeating it costs nothing, since watchParentSize returns once the parent is
    // watched.
    for (auto &a : attach_)
        if (a.type != AttachNone)
            watchParentSize();
    Widget w = eventWidget();
    if (!w)
        return;
    EventMask mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    // Other windows select the pointer events alone, so windowEvent does not call paint, resized,
    // givenFocus or the key handlers for them.
    if (isA(&VAppViewCls) || isA(&VViewCls))
        mask |= KeyPressMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
    // handled_ can name only one widget, so an earlier one is released before the new one is
    // recorded; otherwise the destructor could not take the handler off it.
    dropEvents();
    XtAddEventHandler(w, mask, False, windowEvent, this);
    handled_ = w;
    XtAddCallback(w, XmNdestroyCallback, handledGone, this);
}

void VWindow::handledGone(Widget w, XtPointer self, XtPointer)
{
    auto *win = static_cast<VWindow *>(self);
    // The test keeps the end of an earlier widget from clearing the record of a newer one.
    if (win->handled_ == w)
        win->handled_ = nullptr;
}

void VWindow::dropEvents()
{
    if (!handled_)
        return;
    // XtAllEvents with True removes the handler whatever mask it was added with, so the choice
    // made in buildWidgets need not be repeated.
    XtRemoveEventHandler(handled_, XtAllEvents, True, windowEvent, this);
    XtRemoveCallback(handled_, XmNdestroyCallback, handledGone, this);
    handled_ = nullptr;
}

void VWindow::windowEvent(Widget w, XtPointer self, XEvent *ev, Boolean *)
{
    auto *win = static_cast<VWindow *>(self);
    // Each branch calls one handler last: it may delete the window.
    switch (ev->type) {
    case ButtonPress: {
        const XButtonEvent &b = ev->xbutton;
        if (b.button == Button3) {
            win->rmouseDn(b.x, b.y);
        } else if (b.button == Button1) {
            Time multi = XtGetMultiClickTime(XtDisplay(w));
            // With a multi-click time of 200 ms, presses at 1000 and 1150 no more than 4 pixels
            // apart on each axis make a double click.
            bool dbl = b.time - win->lastPress_ <= multi && abs(b.x - win->lastX_) <= 4 && abs(b.y - win->lastY_) <= 4;
            // Setting 0 after a double click makes a third quick press count as a new single one.
            // The state is stored before the handler runs, as the window may be gone afterwards.
            win->lastPress_ = dbl ? 0 : b.time;
            win->lastX_ = b.x, win->lastY_ = b.y;
            if (dbl)
                win->mouseDbl(b.x, b.y);
            else
                win->mouseDn(b.x, b.y);
        }
        break;
    }
    case ButtonRelease:
        if (ev->xbutton.button == Button1)
            win->mouseUp(ev->xbutton.x, ev->xbutton.y);
        break;
    case MotionNotify: {
        unsigned st = ev->xmotion.state;
        // Held buttons are packed as 1, 2 and 4, so the first and third together give 5. Movement
        // with none held is passed on only while the notifier tracks the mouse.
        int buttons = (st & Button1Mask ? 1 : 0) | (st & Button2Mask ? 2 : 0) | (st & Button3Mask ? 4 : 0);
        if (buttons || notifier.mouseTrackingOn())
            win->mouseMv(ev->xmotion.x, ev->xmotion.y, buttons);
        break;
    }
    case EnterNotify:
        win->mouseEnter(int(ev->xcrossing.state));
        break;
    case LeaveNotify:
        win->mouseExit(int(ev->xcrossing.state));
        break;
    case Expose: {
        // The parts of one exposure arrive together: one paint for all.
        const XExposeEvent &e = ev->xexpose;
        notifier.noteExposed(e.x, e.y, e.width, e.height);
        // count tells how many parts are still to come: three parts arrive with 2, 1 and 0, and
        // the last one paints. The notifier call after paint does not touch the window, which
        // paint may have deleted.
        if (e.count == 0) {
            win->paint();
            notifier.noteExposed(0, 0, -1, -1);
        }
        break;
    }
    case ConfigureNotify:
        win->resized(ev->xconfigure.width, ev->xconfigure.height);
        break;
    case FocusIn:
        win->givenFocus();
        break;
    case KeyPress: {
        // Index 0 takes the key's unshifted symbol, so an arrow pressed with Shift still reaches
        // its arrow handler.
        KeySym k = XLookupKeysym(&ev->xkey, 0);
        switch (k) {
        case XK_Left: win->leftHit(); break;
        case XK_Right: win->rightHit(); break;
        case XK_Up: win->upHit(); break;
        case XK_Down: win->downHit(); break;
        case XK_Prior: win->priorHit(); break;
        case XK_Next: win->nextHit(); break;
        case XK_Home: win->homeHit(); break;
        case XK_End: win->endHit(); break;
        case XK_Return: case XK_KP_Enter: win->enterHit(); break;
        case XK_Escape: win->escapeHit(); break;
        case XK_Shift_L: case XK_Shift_R: win->keyShiftCtrlHit(KeyShift); break;
        case XK_Control_L: case XK_Control_R: win->keyShiftCtrlHit(KeyControl); break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
}

void VWindow::update()
{
    Widget w = eventWidget();
    if (!w || !XtIsRealized(w))
        return;
    Display *d = XtDisplay(w);
    XClearArea(d, XtWindow(w), 0, 0, 0, 0, True);
    // The exposure is handled before update returns.
    XSync(d, False);
    XEvent ev;
    // Only this window's exposures are taken from the queue. Input and the events of other windows
    // wait for the main loop, so update does not dispatch them out of turn.
    while (XCheckWindowEvent(d, XtWindow(w), ExposureMask, &ev))
        XtDispatchEvent(&ev);
}

void VWindow::erase()
{
    Widget w = eventWidget();
    // False asks for no exposure, so the area stays blank until something paints it; update passes
    // True to get the repaint.
    if (w && XtIsRealized(w))
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, False);
    erased();
}

void VWindow::loadResources()
{
    // The whole subtree gets its widgets before the layout, so that frameChildren has something to
    // move. Without a display widget_ stays null and no layout is done.
    realizeTree();
    if (widget_)
        frameChildren();
}

void VWindow::setBackground(const VBrush *brush, int children)
{
    if (!brush)
        return;
    // The brush is const, so the colour is realized in a copy. If that fails, neither this window
    // nor its children change.
    VColor c = brush->color;
    if (!c.realize())
        return;
    // XmChangeColor derives the matching foreground and shadow colours too, which setting the
    // background resource alone would not do.
    for (Widget w : {widget_, eventWidget()})
        if (w)
            XmChangeColor(w, c.pixel());
    recoloured();
    if (!children)
        return;
    for (int i = 0; i < children_.count(); i++)
        static_cast<VWindow *>(children_.idAt(i))->setBackground(brush, children);
}

void VWindow::nextFocus()
{
    if (widget_ && XtIsRealized(widget_))
        XmProcessTraversal(widget_, XmTRAVERSE_NEXT_TAB_GROUP);
}

void VWindow::getInfo(VWinInfo &info) const
{
    info.outer = outer();
    info.widget = widget_;
    info.cls = iam();
    info.frame = frame_;
    info.style = style_;
    info.hidden = hidden_;
}

int VWindow::frameBorderWidth()
{
    // The program may supply this measure through a hook; without one it counts as 0. The two
    // methods below follow the same rule.
    return views::hooks().frameBorderWidth ? views::hooks().frameBorderWidth() : 0;
}

int VWindow::resizeBorderWidth()
{
    return views::hooks().resizeBorderWidth ? views::hooks().resizeBorderWidth() : 0;
}

int VWindow::titleBarWidth()
{
    return views::hooks().titleBarWidth ? views::hooks().titleBarWidth() : 0;
}

bool VWindow::takeFocus()
{
    Widget w = eventWidget();
    if (!w || !XtIsRealized(w))
        return false;
    // Motif refuses the focus to a widget whose traversal is off, so it is turned on before
    // asking.
    XtVaSetValues(w, XmNtraversalOn, True, NULL);
    return XmProcessTraversal(w, XmTRAVERSE_CURRENT);
}

bool VWindow::hasFocus() const
{
    Widget w = eventWidget();
    if (!w || !XtIsRealized(w))
        return false;
    // The search climbs from the widget that has the focus, so a focused text field inside this
    // window counts as this window having it.
    for (Widget f = XmGetFocusWidget(w); f; f = XtParent(f))
        if (f == w)
            return true;
    return false;
}

void VWindow::bringToTop()
{
    Widget s = outer();
    // Stacking among top-level windows is decided at the shell, so a nested window brings forward
    // the whole shell it sits in.
    while (s && !XtIsShell(s))
        s = XtParent(s);
    if (s && XtIsRealized(s))
        XRaiseWindow(XtDisplay(s), XtWindow(s));
}

void VWindow::realizeTree()
{
    if (!notifier.hasDisplay())
        return;
    if (!widget_)
        buildWidgets();
    // Children follow their parent because parentWidget needs the parent's container. A window
    // that already has its widgets keeps them, and the walk still goes on below it.
    for (int i = 0; i < children_.count(); i++)
        static_cast<VWindow *>(children_.idAt(i))->realizeTree();
}

// A window manager usually puts the shell inside a frame window of its own. The climb stops at the
// window directly below the root, so the result is the frame's corner; a shell without a frame
// yields its own. On failure x and y are not written.
bool VWindow::frameOrigin(Widget shell, int *x, int *y)
{
    if (!XtIsShell(shell) || !XtIsRealized(shell))
        return false;
    Display *d = XtDisplay(shell);
    Window w = XtWindow(shell), root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    for (;;) {
        if (!XQueryTree(d, w, &root, &parent, &kids, &n))
            return false;
        if (kids)
            XFree(kids);
        if (parent == root || !parent)
            break;
        w = parent;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return false;
    *x = a.x, *y = a.y;
    return true;
}

namespace {
bool frameAt(Widget shell, int x, int y)
{
    int fx, fy;
    return VWindow::frameOrigin(shell, &fx, &fy) && fx == x && fy == y;
}
}  // namespace

void VWindow::show(int on)
{
    hidden_ = !on;
    if (!widget_)
        return;
    Widget w = outer();
    if (XtIsShell(w)) {
        if (on) {
            XtRealizeWidget(w);
            XtPopup(w, XtGrabNone);
        } else {
            XWindowAttributes a;
            // The place is read before the shell is popped down, while its frame is still on the
            // screen. An iconic window is not viewable, so the place known from an earlier hiding
            // is kept.
            if (XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable)
                hiddenPlaceKnown_ = frameOrigin(w, &hiddenX_, &hiddenY_);
            XtPopdown(w);
        }
    } else if (on) {
        XtManageChild(w);
    } else {
        XtUnmanageChild(w);
    }
}

bool VWindow::isHidden() const { return hidden_; }

bool VWindow::placeWhenHidden(int *x, int *y) const
{
    if (!hiddenPlaceKnown_)
        return false;
    *x = hiddenX_, *y = hiddenY_;
    return true;
}

void VWindow::move(int x, int y, int w, int h)
{
    frame_.x = x, frame_.y = y;
    // A negative size means "keep it". Zero is stored in the frame but not sent on, since X has no
    // windows of size zero: move(10, 20, -1, 0) keeps the width, stores height 0 and asks the
    // widget only for a place.
    if (w >= 0)
        frame_.w = w;
    if (h >= 0)
        frame_.h = h;
    if (Widget o = outer()) {
        Arg a[4];
        int n = 0;
        // A window whose frame is where it is asked to be only changes its
        // size: asking for the place again would give the window manager
        // the shell's own place (inside the frame), and the frame would
        // move down by its title bar.
        if (!frameAt(o, x, y)) {
            XtSetArg(a[n], XmNx, (Position)x), n++;
            XtSetArg(a[n], XmNy, (Position)y), n++;
        }
        if (w > 0)
            XtSetArg(a[n], XmNwidth, (Dimension)w), n++;
        if (h > 0)
            XtSetArg(a[n], XmNheight, (Dimension)h), n++;
        XtSetValues(o, a, n);
        // A window's new place reaches the server now: the program may go
        // on to wait for the engine before it reads events again, and the
        // window would stand where it opened, over the others, until then.
        if (XtIsShell(o) && XtIsRealized(o))
            XFlush(XtDisplay(o));
    }
}

// Gives the place on the root window, while getWindowRect reads the widget's own x and y, which
// for a child count from its parent. Before realization the stored frame is returned untranslated.
void VWindow::getAbs(int *x, int *y, int *w, int *h) const
{
    Widget o = outer();
    if (!o || !XtIsRealized(o)) {
        *x = frame_.x, *y = frame_.y, *w = frame_.w, *h = frame_.h;
        return;
    }
    Position px = 0, py = 0;
    Dimension dw = 0, dh = 0;
    XtVaGetValues(o, XmNwidth, &dw, XmNheight, &dh, NULL);
    XtTranslateCoords(o, 0, 0, &px, &py);
    *x = px, *y = py, *w = dw, *h = dh;
}

void VWindow::getWindowRect(int *x, int *y, int *w, int *h) const
{
    Widget o = outer();
    if (!o) {
        // A frame given in ratios is resolved for the answer, so the caller gets pixels; the
        // stored frame stays as it was.
        VFrame f = placedFrame();
        *x = f.x, *y = f.y, *w = f.w, *h = f.h;
        return;
    }
    Position px = 0, py = 0;
    Dimension dw = 0, dh = 0;
    XtVaGetValues(o, XmNx, &px, XmNy, &py, XmNwidth, &dw, XmNheight, &dh, NULL);
    *x = px, *y = py, *w = dw, *h = dh;
}

void VWindow::setSensitive(bool on)
{
    if (widget_)
        XtSetSensitive(widget_, on);
}

// Searches depth first: a child is tested, then everything below it, then the next child. This
// window itself is not tested, a null class accepts any, and a child with the right name but the
// wrong class is still searched below.
VWindow *VWindow::findWindow(const char *name, VClass *cls) const
{
    for (int i = 0; i < children_.count(); i++) {
        auto *c = static_cast<VWindow *>(children_.idAt(i));
        if (strcmp(c->getName(), name) == 0 && (!cls || c->isA(cls)))
            return c;
        if (VWindow *d = c->findWindow(name, cls))
            return d;
    }
    return nullptr;
}

// For handlers and call-backs that are still running inside the window, where deleting it at once
// would pull it from under them.
void VWindow::deleteLater() { notifier.deferDelete(this); }

void VWindow::clientSize(int *w, int *h) const
{
    // Until it is realized a container may not have its final size, so the frame stands for it.
    Widget c = container();
    if (c && XtIsRealized(c)) {
        *w = c->core.width, *h = c->core.height;
        return;
    }
    *w = frame_.w, *h = frame_.h;
}

VFrame VWindow::placedFrame() const
{
    int pw = 0, ph = 0;
    if (parent_) {
        parent_->clientSize(&pw, &ph);
    } else {
        notifier.getScreenSize(&pw, &ph);
    }
    return frame_.resolve(pw, ph);
}

void VWindow::resolveFrame()
{
    if (!frame_.isRatio())
        return;
    // Only the four pixel fields are taken over. Replacing the whole frame could lose the ratios
    // that the next resize starts from.
    VFrame r = placedFrame();
    frame_.x = r.x, frame_.y = r.y, frame_.w = r.w, frame_.h = r.h;
    watchParentSize();
}

void VWindow::watchParentSize()
{
    // The watch belongs to the parent: one handler serves all its children, which is why the flag
    // and the watched widget are set on parent_ and why the parent's own destructor takes the
    // handler off.
    Widget c = parent_ ? parent_->container() : nullptr;
    if (!c || parent_->watching_)
        return;
    parent_->watching_ = true;
    // The parent leaves its children where the kit puts them.
    if (XtIsSubclass(c, xmDrawingAreaWidgetClass) || XtIsSubclass(c, xmBulletinBoardWidgetClass))
        XtVaSetValues(c, XmNresizePolicy, XmRESIZE_NONE, NULL);
    XtAddEventHandler(c, StructureNotifyMask, False, containerResized, parent_);
    parent_->watched_ = c;
    XtAddCallback(c, XmNdestroyCallback, watchedGone, parent_);
}

void VWindow::watchedGone(Widget w, XtPointer self, XtPointer)
{
    auto *win = static_cast<VWindow *>(self);
    if (win->watched_ == w) {
        win->watched_ = nullptr;
        win->watching_ = false;
    }
}

void VWindow::stopWatching()
{
    // A window deleted inside a call-back of its widgets (a button that
    // closes it, a warning shown right after): Xt destroys the widgets only
    // when the dispatch ends, and a modal loop run meanwhile still sends
    // their resizes.
    if (!watched_)
        return;
    XtRemoveEventHandler(watched_, StructureNotifyMask, False, containerResized, this);
    XtRemoveCallback(watched_, XmNdestroyCallback, watchedGone, this);
    watched_ = nullptr;
    watching_ = false;
}

void VWindow::containerResized(Widget, XtPointer self, XEvent *ev, Boolean *)
{
    if (ev->type != ConfigureNotify)
        return;
    auto *w = static_cast<VWindow *>(self);
    // laidW_ and laidH_ hold the size of the last layout, so an event that only moves the
    // container, or reports the same size again, starts no new layout.
    if (ev->xconfigure.width != w->laidW_ || ev->xconfigure.height != w->laidH_)
        w->frameChildren(ev->xconfigure.width, ev->xconfigure.height, 0);
}

void VWindow::attachWin(int side, VWindow *target, int type, int offset)
{
    // side is used as an index, and frameChildren reads 0 and 1 as the near and far edge across, 2
    // and 3 as those down. The side constants have to keep that order.
    if (side < AttachLeft || side > AttachBottom)
        return;
    // Only siblings can be attached to; anything else is the parent's border.
    if (type == AttachWindow && (!target || target == this || target->parent_ != parent_))
        type = AttachFrame, target = nullptr;
    attach_[side] = Attachment{type, type == AttachWindow ? target : nullptr, offset};
    if (type != AttachNone)
        watchParentSize();
}


// Works on copies first: rectangles start from the children's frames, the attachments adjust them
// in passes, and only the settled result is moved into place. A negative width or height stands
// for the present client size.
void VWindow::frameChildren(int w, int h, int)
{
    int cw, ch;
    clientSize(&cw, &ch);
    if (w < 0)
        w = cw;
    if (h < 0)
        h = ch;
    laidW_ = w, laidH_ = h;
    // Children placed first may be the targets of later ones; a few passes
    // settle chains written in any order.
    int n = children_.count();
    std::vector<VFrame> placed(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        auto *c = static_cast<VWindow *>(children_.idAt(i));
        placed[size_t(i)] = c->frame_.resolve(w, h);
    }
    auto indexOf = [&](VWindow *t) {
        for (int i = 0; i < n; i++)
            if (children_.idAt(i) == t)
                return i;
        return -1;
    };
    // With A attached to B and B to C, listed in that order, pass 1 settles C, pass 2 B and pass 3
    // A; pass 4 finds no change. The limit also ends the loop when windows are attached in a
    // circle.
    for (int pass = 0; pass < 4; pass++) {
        bool changed = false;
        for (int i = 0; i < n; i++) {
            auto *c = static_cast<VWindow *>(children_.idAt(i));
            VFrame f = placed[size_t(i)];
            int lo[2] = {f.x, f.y}, size[2] = {f.w, f.h};
            int extent[2] = {w, h};
            for (int axis = 0; axis < 2; axis++) {
                const Attachment &a = c->attach_[axis * 2], &b = c->attach_[axis * 2 + 1];
                // In a frame 400 wide, offset 10 gives a left edge at 10 and a right edge at 390.
                // Against a neighbour at 50 that is 100 wide, offset 5 gives a left edge at 155 or
                // a right edge at 45.
                auto edgeOf = [&](const Attachment &at, bool nearSide) {
                    if (at.type == AttachFrame)
                        return nearSide ? at.offset : extent[axis] - at.offset;
                    int t = indexOf(at.target);
                    const VFrame &tf = placed[size_t(t < 0 ? i : t)];
                    int tlo = axis ? tf.y : tf.x, tsize = axis ? tf.h : tf.w;
                    return nearSide ? tlo + tsize + at.offset : tlo - at.offset;
                };
                bool hasLo = a.type != AttachNone, hasHi = b.type != AttachNone;
                if (hasLo)
                    lo[axis] = edgeOf(a, true);
                // Two attached edges stretch the window, while a far edge alone slides it and
                // keeps its size. With a far edge at 390, a left edge at 10 makes it 380 wide;
                // without that, a width of 100 puts it at 290.
                if (hasHi) {
                    int hi = edgeOf(b, false);
                    if (hasLo)
                        size[axis] = hi - lo[axis];
                    else
                        lo[axis] = hi - size[axis];
                }
                // A container smaller than the offsets would yield a size of zero or less, which a
                // widget cannot take.
                if (size[axis] < 1)
                    size[axis] = 1;
            }
            VFrame g(lo[0], lo[1], size[0], size[1]);
            if (g.x != f.x || g.y != f.y || g.w != f.w || g.h != f.h)
                placed[size_t(i)] = g, changed = true;
        }
        if (!changed)
            break;
    }
    for (int i = 0; i < n; i++) {
        auto *c = static_cast<VWindow *>(children_.idAt(i));
        const VFrame &g = placed[size_t(i)];
        bool laidOut = c->frame_.isRatio();
        for (auto &a : c->attach_)
            laidOut = laidOut || a.type != AttachNone;
        // A child with neither ratios nor attachments stays where the program put it.
        if (!laidOut)
            continue;
        // The layout owns an axis only when both of its edges are attached; with one edge the size
        // is still the window's own. Bit 1 stands for across and bit 2 for down, as
        // keepLaidOutSize reads them.
        int axes = 0;
        for (int axis = 0; axis < 2; axis++)
            if (c->attach_[axis * 2].type != AttachNone && c->attach_[axis * 2 + 1].type != AttachNone)
                axes |= 1 << axis;
        if (Widget o = axes ? c->outer() : nullptr) {
            ownedAxes()[c] = axes;
            // Taking the handler off first keeps it single, however often the layout runs.
            XtRemoveEventHandler(o, StructureNotifyMask, False, keepLaidOutSize, c);
            XtAddEventHandler(o, StructureNotifyMask, False, keepLaidOutSize, c);
        }
        // The ratios stay: the next resize starts from them again.
        VFrame keep = c->frame_;
        c->move(g.x, g.y, g.w, g.h);
        if (keep.isRatio()) {
            keep.x = g.x, keep.y = g.y, keep.w = g.w, keep.h = g.h;
            c->frame_ = keep;
        }
    }
}

VAppView::VAppView(bool createNow)
{
    // With false the object stays empty until one of the call operators is used.
    if (createNow)
        createView(VFrame(), nullptr, StyleDefault);
}

VAppView::VAppView(const char *) { createView(VFrame(), nullptr, StyleDefault); }
VAppView::VAppView(const VFrame &frame, long style) { createView(frame, nullptr, style); }
VAppView::VAppView(const char *, const VFrame &frame, long style) { createView(frame, nullptr, style); }

void VAppView::operator()(const VFrame &frame, long style) { createView(frame, nullptr, style); }
void VAppView::operator()(const VFrame &frame, long style, const char *) { createView(frame, nullptr, style); }
void VAppView::operator()(const VFrame &frame, VWindow *parent, long style, const char *)
{
    createView(frame, parent, style);
}

void VAppView::createView(const VFrame &frame, VWindow *parent, long style)
{
    // Only the first call takes effect, whether it came from a constructor or a call operator, so
    // a view cannot get a second shell.
    if (created_)
        return;
    created_ = true;
    frame_ = frame;
    style_ = style;
    if (parent && !parent_)
        attachTo(parent);
    setName(motif_qrk_resource);
    notifier.noteAppViewCreation(this);
    create();
}

VAppView::~VAppView()
{
    // These steps are done here because the shell is this class's to destroy. Clearing widget_
    // then makes the base destructor skip its own widget part, and the emptied child list and
    // dropped handlers leave it nothing to repeat.
    dropEvents();
    stopWatching();
    notifier.noteAppViewDeletion(this);
    while (children_.count())
        delete children_.idAt(children_.count() - 1);
    if (widget_)
        XtRemoveCallback(widget_, XmNdestroyCallback, destroyed, this);
    widget_ = nullptr;
    if (shell_ && !(shell_)->core.being_destroyed) {
        endBalloons(shell_);
        XtDestroyWidget(shell_);
    }
    shell_ = nullptr;
    // Deleted after the shell has been told to go, since the shell's icon resource refers to this
    // picture's pixmap.
    delete iconPicture_;
}

namespace {
std::function<void(VAppView *)> &next_placing()
{
    static std::function<void(VAppView *)> place;
    return place;
}
}  // namespace

// The function waits in a single shared slot until the next view is built; that view takes it over
// and runs it when first shown. Another call before then replaces the waiting function.
void VAppView::placeNextWhenMapped(std::function<void(VAppView *)> place) { next_placing() = std::move(place); }

void VAppView::show(int on)
{
    if (on && shell_ && placeWhenMapped_) {
        // Realized first: the placing reads the window's size.
        auto place = std::move(placeWhenMapped_);
        // Emptied before the call, so the placing runs once even if it shows the view again
        // itself.
        placeWhenMapped_ = nullptr;
        XtRealizeWidget(shell_);
        place(this);
    }
    VWindow::show(on);
}

void VAppView::build(Widget)
{
    placeWhenMapped_ = std::move(next_placing());
    // A moved-from function has no guaranteed state, so the slot is emptied explicitly; otherwise
    // a later view might pick up the same placing.
    next_placing() = nullptr;
    // The widgets take the view's own name, or the kind's when it has none.
    const char *nm = *getName() ? getName() : motif_qrk_resource;
    Arg a[6];
    int n = 0;
    // A frame without a positive size passes no place either and leaves both to the toolkit and
    // the window manager. With the delete response, at most five of the six argument slots are
    // used.
    if (frame_.w > 0 && frame_.h > 0) {
        XtSetArg(a[n], XmNwidth, frame_.w), n++;
        XtSetArg(a[n], XmNheight, frame_.h), n++;
        XtSetArg(a[n], XmNx, frame_.x), n++;
        XtSetArg(a[n], XmNy, frame_.y), n++;
    }
    // Motif would otherwise destroy the shell when the user closes it. Here wmClose asks the view
    // first.
    XtSetArg(a[n], XmNdeleteResponse, XmDO_NOTHING), n++;
    shell_ = XtAppCreateShell(nm, "Ruduvoz", topLevelShellWidgetClass, notifier.display(), a, n);
    Widget mw = XmCreateMainWindow(shell_, const_cast<char *>(nm), nullptr, 0);
    // Children sit exactly at their frames: no margins.
    Arg m[2];
    XtSetArg(m[0], XmNmarginWidth, 0);
    XtSetArg(m[1], XmNmarginHeight, 0);
    area_ = XmCreateDrawingArea(mw, const_cast<char *>(nm), m, 2);
    XtManageChild(area_);
    XtManageChild(mw);
    setWidget(mw);
    Atom del = XmInternAtom(notifier.display(), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell_, del, wmClose, this);
    applyStyle();
}

void VAppView::applyStyle()
{
    if (!shell_)
        return;
    // When none of these styles is set the hints are left alone, and the window manager's own
    // defaults apply.
    const long asked = StyleSizable | StyleMaximize | StyleMinimize | StyleCaption | StyleCloseBox;
    if (style_ & asked) {
        // The window manager's functions and decorations, from the styles.
        int functions = MWM_FUNC_MOVE, decorations = MWM_DECOR_BORDER;
        // Without the "all" bits the hints list what the window has. StyleCaption alone therefore
        // gives a window that can be moved, with a border and a title but no resize handles or
        // buttons.
        if (style_ & StyleSizable)
            functions |= MWM_FUNC_RESIZE, decorations |= MWM_DECOR_RESIZEH;
        if (style_ & StyleMaximize)
            functions |= MWM_FUNC_MAXIMIZE, decorations |= MWM_DECOR_MAXIMIZE;
        if (style_ & StyleMinimize)
            functions |= MWM_FUNC_MINIMIZE, decorations |= MWM_DECOR_MINIMIZE;
        if (style_ & StyleCaption)
            decorations |= MWM_DECOR_TITLE;
        if (style_ & StyleCloseBox)
            functions |= MWM_FUNC_CLOSE, decorations |= MWM_DECOR_MENU;
        XtVaSetValues(shell_, XmNmwmFunctions, functions, XmNmwmDecorations, decorations, NULL);
    }
    if (style_ & StyleMinimized)
        XtVaSetValues(shell_, XmNiconic, True, XmNinitialState, IconicState, NULL);
}

void VAppView::addStyle(long style)
{
    // combine, unlike a plain OR, lets a new choice replace the old one within an exclusive group.
    style_ = VExclusiveStyle::combine(style_, style);
    applyStyle();
}

bool VAppView::isIconic() const
{
    if (!shell_)
        return false;
    Display *d = XtDisplay(shell_);
    // Once the window is realized, the WM_STATE property kept by the window manager tells the real
    // state. The shell's own resource answers before that, or when the property is absent.
    if (XtIsRealized(shell_)) {
        Atom wmState = XInternAtom(d, "WM_STATE", False), type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = nullptr;
        bool known = XGetWindowProperty(d, XtWindow(shell_), wmState, 0, 2, False, wmState, &type, &format, &n, &after,
                                        &data) == Success &&
                     n > 0 && data;
        // Xlib hands back 32-bit property items as an array of long, even where long has 64 bits,
        // so the state is read through that type.
        long state = known ? reinterpret_cast<long *>(data)[0] : 0;
        if (data)
            XFree(data);
        if (known)
            return state == IconicState;
    }
    Boolean iconic = False;
    XtVaGetValues(shell_, XmNiconic, &iconic, NULL);
    return iconic;
}


V_DEFINE_CLASS(VView, VWindow)

VView::VView(const VFrame &frame, VWindow *parent, long style) { create(frame, parent, style); }

void VView::create(const VFrame &frame, VWindow *parent, long style)
{
    // Once there are widgets a further call changes nothing. Under a parent without widgets only
    // the data are stored, and the parent's realizeTree builds the view later.
    if (widget_)
        return;
    frame_ = frame;
    style_ = style;
    if (parent && !parent_)
        attachTo(parent);
    setName(*getName() ? getName() : motif_qrk_resource);
    if (parent && parent->widget())
        realizeTree();
}

void VView::build(Widget pw)
{
    const char *nm = *getName() ? getName() : motif_qrk_resource;
    // There are two ways to scroll. Here the program does it: the bars only report values, and
    // scrollContents shifts the picture. In the other case Motif does it, moving a larger drawing
    // area behind a clip window.
    if (managesScrollBars()) {
        scrolled_ = XtVaCreateWidget(nm, xmScrolledWindowWidgetClass, pw, XmNscrollingPolicy, XmAPPLICATION_DEFINED,
                                     XmNscrollBarDisplayPolicy, XmSTATIC, XmNx, (Position)frame_.x, XmNy,
                                     (Position)frame_.y, XmNwidth, (Dimension)(frame_.w > 0 ? frame_.w : 1),
                                     XmNheight, (Dimension)(frame_.h > 0 ? frame_.h : 1), NULL);
        area_ = XtVaCreateManagedWidget(nm, xmDrawingAreaWidgetClass, scrolled_, XmNmarginWidth, 0, XmNmarginHeight,
                                        0, XmNresizePolicy, XmRESIZE_NONE, NULL);
        for (int vertical = 0; vertical < 2; vertical++) {
            if (!(style_ & (vertical ? StyleVScroll : StyleHScroll)))
                continue;
            // A slider as long as the range leaves nothing to scroll, and the bar stays that way
            // until setScrollSlider gives it real numbers.
            Widget bar = XtVaCreateManagedWidget(vertical ? "vbar" : "hbar", xmScrollBarWidgetClass, scrolled_,
                                                 XmNorientation, vertical ? XmVERTICAL : XmHORIZONTAL, XmNminimum, 0,
                                                 XmNmaximum, 1, XmNsliderSize, 1, XmNvalue, 0, NULL);
            // Without call-backs of their own, arrows, pages and jumps
            // report through valueChanged; a drag reports as it goes.
            XtAddCallback(bar, XmNvalueChangedCallback, barMoved, this);
            XtAddCallback(bar, XmNdragCallback, barMoved, this);
            (vertical ? vbar_ : hbar_) = bar;
        }
        XmScrolledWindowSetAreas(scrolled_, hbar_, vbar_, area_);
        setWidget(area_);
        // VView::create does not call show, so a view that is not meant to be hidden is managed
        // here, and hidden_ is brought into line.
        if (!(style_ & StyleHidden)) {
            XtManageChild(scrolled_);
            hidden_ = false;
        }
        return;
    }
    scrolled_ = XtVaCreateWidget(nm, xmScrolledWindowWidgetClass, pw, XmNscrollingPolicy, XmAUTOMATIC,
                                 XmNscrollBarDisplayPolicy, XmAS_NEEDED, XmNx, (Position)frame_.x, XmNy,
                                 (Position)frame_.y, XmNwidth, (Dimension)(frame_.w > 0 ? frame_.w : 1), XmNheight,
                                 (Dimension)(frame_.h > 0 ? frame_.h : 1), NULL);
    area_ = XtVaCreateManagedWidget(nm, xmDrawingAreaWidgetClass, scrolled_, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                    XmNresizePolicy, XmRESIZE_NONE, XmNwidth,
                                    (Dimension)(frame_.w > 0 ? frame_.w : 1), XmNheight,
                                    (Dimension)(frame_.h > 0 ? frame_.h : 1), NULL);
    setWidget(area_);
    if (!(style_ & StyleHidden)) {
        XtManageChild(scrolled_);
        hidden_ = false;
    }
}

void VView::barMoved(Widget bar, XtPointer self, XtPointer call)
{
    auto *v = static_cast<VView *>(self);
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(call);
    // One call-back serves both bars, so the widget decides which function gets the value; without
    // a function the movement is not reported.
    auto &to = bar == v->vbar_ ? v->onVert_ : v->onHoriz_;
    if (to && cb)
        to(cb->value);
}

void VView::onScrollChange(bool vertical, std::function<void(int)> call)
{
    (vertical ? onVert_ : onHoriz_) = std::move(call);
}

void VView::setScrollIncrements(bool vertical, int line, int page)
{
    // Motif accepts only positive increments, hence the lower bound of 1.
    if (Widget bar = scrollBar(vertical))
        XtVaSetValues(bar, XmNincrement, std::max(line, 1), XmNpageIncrement, std::max(page, 1), NULL);
}

void VView::setScrollSlider(bool vertical, int size, int maximum)
{
    Widget bar = scrollBar(vertical);
    if (!bar)
        return;
    // The slider must fit the range and the value must leave room for it. For maximum 100 and size
    // 20, a value of 90 becomes 80; for maximum 50 and size 80, the size becomes 50 and the value
    // 0.
    maximum = std::max(maximum, 1);
    size = std::clamp(size, 1, maximum);
    int value = 0;
    XtVaGetValues(bar, XmNvalue, &value, NULL);
    // Motif checks each resource against the others as they stand, so
    // all three go in one call.
    XtVaSetValues(bar, XmNmaximum, maximum, XmNsliderSize, size, XmNvalue, std::clamp(value, 0, maximum - size),
                  NULL);
}

int VView::scrollBarPosition(bool vertical) const
{
    int value = 0;
    if (Widget bar = scrollBar(vertical))
        XtVaGetValues(bar, XmNvalue, &value, NULL);
    return value;
}

void VView::scrollContents(int dx, int dy)
{
    if (!area_ || !XtIsRealized(area_) || (!dx && !dy))
        return;
    Display *d = XtDisplay(area_);
    Window w = XtWindow(area_);
    int width = area_->core.width, height = area_->core.height;
    // A shift by the full width or height leaves no old pixels to reuse, so the whole area is
    // exposed instead of copied.
    if (std::abs(dx) >= width || std::abs(dy) >= height) {
        XClearArea(d, w, 0, 0, 0, 0, True);
        return;
    }
    GC gc = XCreateGC(d, w, 0, nullptr);
    // Positive distances move the picture right and down. In an area 200 wide, dx = -30 copies 170
    // columns from x = 30 to x = 0.
    XCopyArea(d, w, w, gc, std::max(0, -dx), std::max(0, -dy), unsigned(width - std::abs(dx)),
              unsigned(height - std::abs(dy)), std::max(0, dx), std::max(0, dy));
    XFreeGC(d, gc);
    // The copy leaves a strip of stale pixels on the side the picture came from: for that dx of
    // -30 it starts at 170 and is 30 wide. Clearing it with True brings an exposure, so only the
    // strip is repainted.
    if (dx)
        XClearArea(d, w, dx > 0 ? 0 : width + dx, 0, unsigned(std::abs(dx)), unsigned(height), True);
    if (dy)
        XClearArea(d, w, 0, dy > 0 ? 0 : height + dy, unsigned(width), unsigned(std::abs(dy)), True);
}

void VView::flushExposures()
{
    if (!area_ || !XtIsRealized(area_))
        return;
    Display *d = XtDisplay(area_);
    XSync(d, False);
    XEvent ev;
    // Paints the uncovered strips now. Another scrollContents before that would copy them while
    // they are still blank.
    while (XCheckTypedWindowEvent(d, XtWindow(area_), Expose, &ev))
        XtDispatchEvent(&ev);
}

void VView::setDrawingSize(int w, int h)
{
    if (!area_ || managesScrollBars())
        return;
    Dimension vw = 0, vh = 0;
    Widget clip = nullptr;
    XtVaGetValues(scrolled_, XmNclipWindow, &clip, NULL);
    if (clip)
        XtVaGetValues(clip, XmNwidth, &vw, XmNheight, &vh, NULL);
    // The drawing area does not get smaller than the visible part: in a clip window 300 wide, a
    // request for 200 gives 300.
    XtVaSetValues(area_, XmNwidth, (Dimension)std::max(w, int(vw)), XmNheight, (Dimension)std::max(h, int(vh)), NULL);
}

void VView::scrollTo(int x, int y)
{
    if (!scrolled_ || managesScrollBars())
        return;
    Widget bars[2] = {nullptr, nullptr};
    XtVaGetValues(scrolled_, XmNhorizontalScrollBar, &bars[0], XmNverticalScrollBar, &bars[1], NULL);
    int want[2] = {x, y};
    for (int i = 0; i < 2; i++) {
        if (!bars[i])
            continue;
        int value, slider, inc, page, min = 0, max = 0;
        XmScrollBarGetValues(bars[i], &value, &slider, &inc, &page);
        XtVaGetValues(bars[i], XmNminimum, &min, XmNmaximum, &max, NULL);
        // The value can go no further than the maximum less the slider: with 0 to 500 and a slider
        // of 200, a wish for 400 ends at 300. The inner max keeps the upper bound from falling
        // below the lower one, which std::clamp does not allow.
        int v = std::clamp(want[i], min, std::max(min, max - slider));
        // Notifying moves the drawing area as a drag would.
        XmScrollBarSetValues(bars[i], v, slider, inc, page, True);
    }
}

// Motif scrolls by giving the drawing area a negative place within its clip window, so an area at
// x = -50 means 50 pixels are scrolled away.
void VView::scrollPosition(int *x, int *y) const
{
    *x = area_ ? -area_->core.x : 0;
    *y = area_ ? -area_->core.y : 0;
}

void VAppView::addPopup(VPopupMenu *menu)
{
    // A menu already in the list is ignored, so its pulldown is not built a second time.
    if (!menu || menus_.indexOfSame(menu) >= 0)
        return;
    menus_.add(menu);
    if (!widget_)
        return;
    // The bar is made with the first menu, so a view without menus gives no height to an empty
    // one.
    if (!menuBar_) {
        menuBar_ = XmCreateMenuBar(widget_, const_cast<char *>("menubar"), nullptr, 0);
        XtManageChild(menuBar_);
        XtVaSetValues(widget_, XmNmenuBar, menuBar_, NULL);
    }
    menu->buildPulldown(menuBar_);
    // The bar grew a button: managing it again lets the main window lay it
    // out at its new height (an unrealised main window keeps the first).
    XtUnmanageChild(menuBar_);
    XtManageChild(menuBar_);
}

void VAppView::setTitle(const char *title)
{
    if (shell_)
        XtVaSetValues(shell_, XmNtitle, title, XmNiconName, title, NULL);
}

void VAppView::setAppIcon(unsigned long pixmap, const char *name)
{
    if (!shell_)
        return;
    // A zero pixmap or a null name leaves that part of the icon as it was.
    if (pixmap)
        XtVaSetValues(shell_, XmNiconPixmap, (Pixmap)pixmap, NULL);
    if (name)
        XtVaSetValues(shell_, XmNiconName, name, NULL);
}

void VAppView::setAppIcon(VIcon &icon, const char *name)
{
    VBitMap *copy = nullptr;
    if (shell_ && icon.pixmap()) {
        int w, h;
        icon.sizeOfImage(&w, &h);
        // The view keeps a picture of its own because the window manager may read the pixmap long
        // after this call, when the caller's icon may have changed or gone. Without a picture only
        // the name is set.
        copy = new VBitMap(w, h);
        copy->copy(*icon.bitmap());
    }
    setAppIcon(copy ? copy->pixmap() : 0, name);
    if (copy) {
        // The window manager now reads the new picture; the old one can go.
        delete iconPicture_;
        iconPicture_ = copy;
    }
}

void VAppView::wmClose(Widget, XtPointer self, XtPointer)
{
    auto *v = static_cast<VAppView *>(self);
    // close can refuse by returning false. Deletion is put off because this runs inside a
    // call-back of the very shell the destructor destroys.
    if (v->close())
        v->deleteLater();
}
