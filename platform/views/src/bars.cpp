/*
 * Picture buttons, draggable sashes, self-arranging tool bars and balloon help, built on Motif
 * widgets. Both button classes store what their setters are given and pass it to the widget in
 * apply(), which returns at once while there is no widget; build() calls it again, so settings may
 * come before or after the widgets. Toggle clicks and sash drags arrive through static Xt handlers
 * that get the kit object as client data. A sash moves only its own widget during a drag, and on
 * release moveTo() records the place and has the parent lay out its children. Balloon help is
 * switched on the vendor shell, while each text belongs to a control's widget.
 */
#include "views/vbars.h"

#include "views/vnotifier.h"

#include "balloons.h"
#include "pressed.h"

#include <X11/IntrinsicP.h>
#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>
#include <Xm/ToolTipCT.h>
#include <Xm/TraitP.h>

V_DEFINE_ABSTRACT(VIconButton, VButton)
V_DEFINE_ABSTRACT(VBitMapButton, VButton)
V_DEFINE_ABSTRACT(VSash, VControl)
V_DEFINE_ABSTRACT(VToolBar, VWindow)
V_DEFINE_CLASS(VControlHelp, VObject)

// Picture buttons.

VIconButton::VIconButton(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VButton(frame, parent, name, style)
{
    // The base made a text button already when the parent had widgets.
    if (widget_)
        apply();
}

// Serves buttons whose widgets come later with the parent's. When the parent already has widgets,
// the base constructor builds before this override is in force, which is why the constructor calls
// apply() itself.
void VIconButton::build(Widget parentWidget)
{
    VButton::build(parentWidget);
    apply();
}

// Only the pointer is kept, so the picture must live as long as the button may apply it. Null
// turns the button back to its text label.
void VIconButton::setIcon(VBitMap *icon)
{
    icon_ = icon;
    apply();
}

// Negative values become 0 because Motif's Dimension is unsigned: -1 would turn into a huge
// margin.
void VIconButton::setShift(int pixels)
{
    shift_ = pixels < 0 ? 0 : pixels;
    apply();
}

void VIconButton::setBevelThickness(int pixels)
{
    bevel_ = pixels < 0 ? 0 : pixels;
    apply();
}

void VIconButton::hilite(bool on)
{
    hilite_ = on;
    apply();
}

void VIconButton::apply()
{
    if (!widget_)
        return;
    showPressed(widget_, hilite_);
    Pixmap p = icon_ ? icon_->pixmap() : 0;
    XtVaSetValues(widget_, XmNshadowThickness, (Dimension)bevel_, XmNmarginWidth, (Dimension)shift_,
                  XmNmarginHeight, (Dimension)shift_, XmNlabelType, p ? XmPIXMAP : XmSTRING, NULL);
    // The pixmap is set only when there is one; without it the label type above has already fallen
    // back to the text.
    if (p)
        XtVaSetValues(widget_, XmNlabelPixmap, p, NULL);
}

// Bitmap buttons.

namespace {
// The frame is the picture's size plus the margin on both sides: a 16 x 16 picture with margin 3
// gives 22 x 22. The corner may be a ratio, the size is in pixels. Without pictures only the
// margins remain.
VFrame pictureFrame(VRatio x, VRatio y, VBitMaps *maps, int margin)
{
    int w = 0, h = 0;
    if (maps)
        maps->sizeOfImage(&w, &h);
    VFrame f(x, y, VRatio(w + 2 * margin), VRatio(h + 2 * margin));
    return f;
}
}  // namespace

// The margin is clamped twice because the base is constructed, and needs the frame, before margin_
// exists. A kind other than TwoState counts as Push. The picture set is kept by pointer, not
// copied.
VBitMapButton::VBitMapButton(VRatio x, VRatio y, VBitMaps *bitmaps, int kind, VWindow *parent, long style,
                             int margin, int, const char *name)
    : VButton(pictureFrame(x, y, bitmaps, margin < 0 ? 0 : margin), parent, name, style, ""),
      bitmaps_(bitmaps), kind_(kind == TwoState ? TwoState : Push), margin_(margin < 0 ? 0 : margin)
{
    // The base made a push button already when the parent had widgets; a
    // two-state button is a toggle.
    rebuild(parent);
}

void VBitMapButton::build(Widget pw)
{
    if (kind_ == Push) {
        VButton::build(pw);
        apply();
        return;
    }
    // With neither indicator nor select fill, the toggle shows its state through the picture and
    // the shadow.
    Widget w = XtVaCreateWidget(getName(), xmToggleButtonWidgetClass, pw, XmNindicatorOn, False,
                                XmNfillOnSelect, False, NULL);
    XtAddCallback(w, XmNvalueChangedCallback, changed, this);
    placeAndManage(w);
    apply();
}

void VBitMapButton::apply()
{
    if (!widget_)
        return;
    VBitMap *first = bitmaps_ ? bitmaps_->at(0) : nullptr;
    VBitMap *second = bitmaps_ ? bitmaps_->at(1) : nullptr;
    Pixmap p0 = first ? first->pixmap() : 0, p1 = second ? second->pixmap() : 0;
    // Shadow and inner margin add up to margin_, which keeps the picture inside the frame that
    // pictureFrame() worked out: margin 5 gives shadow 2 and margin 3, margin 1 gives shadow 1 and
    // margin 0.
    Dimension shadow = Dimension(margin_ < 2 ? margin_ : 2);
    XtVaSetValues(widget_, XmNshadowThickness, shadow, XmNhighlightThickness, (Dimension)0, XmNmarginWidth,
                  (Dimension)(margin_ - shadow), XmNmarginHeight, (Dimension)(margin_ - shadow),
                  XmNlabelType, p0 ? XmPIXMAP : XmSTRING, NULL);
    if (!p0)
        return;
    XtVaSetValues(widget_, XmNlabelPixmap, p0, NULL);
    if (kind_ == TwoState) {
        // A toggle left without pictures for its disabled look draws its
        // picture shifted and cut: it gets greyed copies of its own.
        freeGreyed();
        greyed_[0] = greyed(p0);
        greyed_[1] = p1 ? greyed(p1) : 0;
        // With a single picture both states show it, and the shadow alone tells them apart.
        XtVaSetValues(widget_, XmNselectPixmap, p1 ? p1 : p0, NULL);
        if (greyed_[0])
            XtVaSetValues(widget_, XmNlabelInsensitivePixmap, greyed_[0], XmNselectInsensitivePixmap,
                          greyed_[1] ? greyed_[1] : greyed_[0], NULL);
        XmToggleButtonSetState(widget_, sequence_ == 1, False);
    }
}

// This runs before the base destructors, while widget_ can still be read for the display that
// freeing needs.
VBitMapButton::~VBitMapButton() { freeGreyed(); }

void VBitMapButton::freeGreyed()
{
    Display *d = widget_ ? XtDisplay(widget_) : nullptr;
    for (Pixmap &p : greyed_) {
        if (p && d)
            XFreePixmap(d, p);
        // Zeroing the entry keeps the next call, from apply() or the destructor, from freeing the
        // same pixmap twice.
        p = 0;
    }
}

// Returns a new pixmap that the caller must free, or 0 when the picture's geometry cannot be had.
// The copy takes the picture's own depth, since XCopyArea works only between equal depths.
Pixmap VBitMapButton::greyed(Pixmap picture)
{
    Display *d = XtDisplay(widget_);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (!picture || !XGetGeometry(d, picture, &root, &x, &y, &w, &h, &border, &depth))
        return 0;
    Pixmap out = XCreatePixmap(d, root, w, h, depth);
    GC gc = XCreateGC(d, out, 0, nullptr);
    XCopyArea(d, picture, out, gc, 0, 0, w, h, 0, 0);
    static const char checker[] = {0x01, 0x02};
    Pixmap stipple = XCreateBitmapFromData(d, root, checker, 2, 2);
    Pixel background = 0;
    XtVaGetValues(widget_, XmNbackground, &background, NULL);
    XSetForeground(d, gc, background);
    XSetStipple(d, gc, stipple);
    // With FillStippled the fill touches only the pixels whose stipple bit is set; the rest keep
    // the picture, so it shows through the background colour.
    XSetFillStyle(d, gc, FillStippled);
    XFillRectangle(d, out, gc, 0, 0, w, h);
    XFreePixmap(d, stipple);
    XFreeGC(d, gc);
    return out;
}

void VBitMapButton::setStartSequence(int sequence)
{
    if (kind_ != TwoState)
        return;
    // Any nonzero value counts as 1, so toggle() can pass the negated state. The False below keeps
    // Motif from calling changed(), and so from reporting a click that nobody made.
    sequence_ = sequence ? 1 : 0;
    if (widget_)
        XmToggleButtonSetState(widget_, sequence_ == 1, False);
}

void VBitMapButton::toggle() { setStartSequence(!sequence_); }

void VBitMapButton::changed(Widget w, XtPointer self, XtPointer)
{
    auto *b = static_cast<VBitMapButton *>(self);
    // The state is the program's: the click only reports.
    XmToggleButtonSetState(w, b->sequence_ == 1, False);
    // Motif has flipped the toggle before this callback runs. With sequence_ 0, a click sets it,
    // the line above clears it again, and the picture changes only if the program calls toggle()
    // or setStartSequence().
    b->clicked();
}

// Sashes.

VSash::VSash(const VFrame &frame, VWindow *parent, const char *name, int sashStyle)
    : VControl(frame, parent, name, StyleDefault), sashStyle_(sashStyle == Flat ? Flat : Upright)
{
    realizeIfParentMade();
}

void VSash::build(Widget pw)
{
    Widget w = XtVaCreateWidget(getName(), xmDrawingAreaWidgetClass, pw, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                XmNshadowThickness, (Dimension)1, NULL);
    XtAddEventHandler(w, ButtonPressMask | ButtonReleaseMask | Button1MotionMask, False, pointer, this);
    placeAndManage(w);
    // The cursor is defined on an X window, which exists only once the widget is realized.
    XtRealizeWidget(w);
    // The double arrow of the way it moves.
    Cursor c = XCreateFontCursor(XtDisplay(w), sashStyle_ == Upright ? 108 /* sb_h_double_arrow */
                                                                      : 116 /* sb_v_double_arrow */);
    XDefineCursor(XtDisplay(w), XtWindow(w), c);
}

// Takes a position along the sash's axis: x for an upright sash, y for a flat one. The frame is
// settled first, then the parent lays out, then fire() runs, so whoever hears it finds the new
// layout.
void VSash::moveTo(int pos)
{
    int pw = 0, ph = 0;
    if (parent_)
        parent_->clientSize(&pw, &ph);
    int extent = sashStyle_ == Upright ? pw : ph;
    int size = sashStyle_ == Upright ? frame_.w : frame_.h;
    if (pos > extent - size - minimum_)
        pos = extent - size - minimum_;
    // The lower limit is checked last, so it wins in a parent too small for both. With extent 400,
    // size 6 and minimum 20, positions run from 20 to 374.
    if (pos < minimum_)
        pos = minimum_;
    int &at = sashStyle_ == Upright ? frame_.x : frame_.y;
    at = pos;
    // A ratio frame keeps the new share of the parent (rounded up, so that
    // it gives this very position back).
    int bit = sashStyle_ == Upright ? 0 : 1;
    // Position 100 of 300 is stored as 3334, which resolves to 100; rounding down would store 3333
    // and resolve to 99. This must precede frameChildren, which places ratio frames from their
    // parts.
    if ((frame_.ratioMask & (1 << bit)) && extent > 0)
        frame_.parts[bit] = int(((long long)pos * 10000 + extent - 1) / extent);
    if (parent_)
        parent_->frameChildren(-1, -1, 0);
    if (Widget o = outer())
        XtVaSetValues(o, XmNx, (Position)frame_.x, XmNy, (Position)frame_.y, NULL);
    fire();
}

void VSash::pointer(Widget w, XtPointer self, XEvent *ev, Boolean *)
{
    auto *s = static_cast<VSash *>(self);
    bool upright = s->sashStyle_ == Upright;
    switch (ev->type) {
    case ButtonPress:
        // grab_ is where in the sash the button went down; a negative value means that no drag is
        // under way.
        if (ev->xbutton.button == Button1)
            s->grab_ = upright ? ev->xbutton.x : ev->xbutton.y;
        break;
    case MotionNotify:
        if (s->grab_ >= 0) {
            // The sash follows the pointer; the panes follow on release.
            int along = upright ? ev->xmotion.x : ev->xmotion.y;
            // Event positions are relative to the sash, which moves along, so each difference is
            // just the step still missing: grabbed at 3 with the pointer now at 8, it moves by 5
            // and the pointer is at 3 again.
            Position x = w->core.x, y = w->core.y;
            (upright ? x : y) += Position(along - s->grab_);
            XtMoveWidget(w, x, y);
        }
        break;
    case ButtonRelease:
        if (s->grab_ >= 0) {
            s->grab_ = -1;
            // The drag itself has no limits and leaves frame_ alone; moveTo() takes the widget's
            // last position and pulls it into range.
            s->moveTo(upright ? w->core.x : w->core.y);
        }
        break;
    }
}

// Tool bars.

VToolBar::VToolBar(const VFrame &frame, VWindow *parent, long style) : VWindow(frame, parent, style)
{
    realizeIfParentMade();
}

// Returns the board already managed. Sizes below 1 become 1, as an X window cannot have zero width
// or height. The counter is stepped outside XtSetArg because that macro may evaluate its first
// argument more than once. The eight settings fill the array, so a ninth needs a larger one.
Widget createBoard(Widget parent, const char *name, const VFrame &frame, int shadow)
{
    Arg a[8];
    int n = 0;
    XtSetArg(a[n], XmNx, frame.x), n++;
    XtSetArg(a[n], XmNy, frame.y), n++;
    XtSetArg(a[n], XmNwidth, frame.w > 0 ? frame.w : 1), n++;
    XtSetArg(a[n], XmNheight, frame.h > 0 ? frame.h : 1), n++;
    XtSetArg(a[n], XmNmarginWidth, 0), n++;
    XtSetArg(a[n], XmNmarginHeight, 0), n++;
    XtSetArg(a[n], XmNresizePolicy, XmRESIZE_NONE), n++;
    XtSetArg(a[n], XmNshadowThickness, shadow), n++;
    Widget w = XmCreateBulletinBoard(parent, const_cast<char *>(name), a, n);
    XtManageChild(w);
    return w;
}

void VToolBar::build(Widget pw)
{
    setWidget(createBoard(pw, getName(), frame_, 1));
    hidden_ = false;
}

// Places the present children at once. Switching it off leaves them where they are.
void VToolBar::setAutoPlace(int on, int gap)
{
    auto_ = on != 0;
    gap_ = gap < 0 ? 0 : gap;
    place();
}

void VToolBar::place()
{
    if (!auto_)
        return;
    // Children go left to right in creation order: with gap 4 and widths 20 and 30 they start at 4
    // and 28. Hidden ones take up room too.
    int x = gap_;
    for (int i = 0; i < children_.count(); i++) {
        auto *c = static_cast<VWindow *>(children_.idAt(i));
        int cx, cy, w, h;
        c->getAbs(&cx, &cy, &w, &h);
        // A widget's real size goes before the recorded one, since the toolkit may have sized it
        // differently.
        if (Widget cw = c->outer()) {
            w = cw->core.width, h = cw->core.height;
        }
        // Centred in height: a child 20 high in a bar of 30 sits at 5. One as high as the bar or
        // higher starts at 0.
        int y = frame_.h > h ? (frame_.h - h) / 2 : 0;
        c->move(x, y, w, h);
        x += w + gap_;
    }
}

// Balloon help: the toolkit's tool tips on the top window's shell.

void endBalloons(Widget w)
{
    if (!w)
        return;
    // The slide destroyed first, while the balloon it moves still lives: a
    // destroy asked for inside an event is carried out in the order asked.
    if (XtIsVendorShell(w))
        if (auto *tip = static_cast<XmToolTipConfigTrait>(XmeTraitGet(w, XmQTtoolTipConfig)))
            if (Widget slider = tip->slider) {
                // The tip's pointer is cleared before the destroy so that the tip no longer refers
                // to a slider about to go.
                tip->slider = nullptr;
                XtDestroyWidget(slider);
            }
    if (!XtIsWidget(w))  // a gadget: no pop-ups, no children
        return;
    // Pop-up shells hang in a list of their own, not among the composite children, so both have to
    // be walked.
    for (Cardinal i = 0; i < w->core.num_popups; ++i)
        endBalloons(w->core.popup_list[i]);
    if (XtIsComposite(w)) {
        auto *c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; ++i)
            endBalloons(c->composite.children[i]);
    }
}

// enable() reads delay_ and parent_, which the initialisers have set by then. It has no effect
// while the parent has no shell, so it must be called again once the widgets exist.
VControlHelp::VControlHelp(VWindow *parent, int delayMs) : parent_(parent), delay_(delayMs) { enable(true); }

void VControlHelp::enable(bool on)
{
    Widget shell = parent_ ? parent_->outer() : nullptr;
    while (shell && !XtIsVendorShell(shell))
        shell = XtParent(shell);
    // Both settings belong to the shell: they hold for every control in that window, and the delay
    // set last wins.
    if (shell)
        XtVaSetValues(shell, XmNtoolTipEnable, on ? True : False, XmNtoolTipPostDelay, delay_, NULL);
}

// Takes down the balloon showing now, or one still waiting to show, without switching balloon help
// off.
void VControlHelp::dismiss(Widget control)
{
    Widget shell = control;
    while (shell && !XtIsVendorShell(shell))
        shell = XtParent(shell);
    auto *tip = shell ? static_cast<XmToolTipConfigTrait>(XmeTraitGet(shell, XmQTtoolTipConfig)) : nullptr;
    if (!tip)
        return;
    // Pending timers go first so that none fires after the pop-down; their ids are cleared because
    // a removed timer must not be removed again.
    if (tip->timer) {
        XtRemoveTimeOut(tip->timer);
        tip->timer = 0;
    }
    if (tip->duration_timer) {
        XtRemoveTimeOut(tip->duration_timer);
        tip->duration_timer = 0;
    }
    if (tip->label && XtParent(tip->label))
        XtPopdown(XtParent(tip->label));
}

// The control needs its widget already: without one the text is dropped, not kept for later. Null
// text counts as empty.
void VControlHelp::add(VWindow *control, const char *text)
{
    Widget w = control ? control->widget() : nullptr;
    if (!w)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    XtVaSetValues(w, XmNtoolTipString, s, NULL);
    XmStringFree(s);
}
