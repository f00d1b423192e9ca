/*
 * Runs the Xt event loop and keeps the state that nested waits, modal boxes, cursors and timers
 * share. After openDisplay() has connected and put its button dispatchers in, start(),
 * startLoopWait() and startModal() all loop over dispatchOne(), and each ends when code run from
 * inside that dispatch changes running_, loopWaits_ or modals_. Objects given to deferDelete() are
 * deleted between events. Views report their creation and deletion, which is how busy cursors
 * reach them and how a deleted view leaves the modal list.
 */
#include "views/vnotifier.h"
#include "views/vhooks.h"
#include "views/vwindow.h"
#include "views/vprint.h"
#include "xerrors/xerrors.h"
#include "xmtext/xmtext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <X11/Shell.h>
#include <Xm/Xm.h>

VNotifier notifier;

namespace {
XtEventDispatchProc defaultPress = nullptr, defaultRelease = nullptr;
// The dispatchers the trace stands in front of, by event number.
XtEventDispatchProc untraced[LASTEvent] = {};

const char *const kEventNames[LASTEvent] = {
    nullptr,          nullptr,          "KeyPress",         "KeyRelease",       "ButtonPress",
    "ButtonRelease",  "MotionNotify",   "EnterNotify",      "LeaveNotify",      "FocusIn",
    "FocusOut",       "KeymapNotify",   "Expose",           "GraphicsExpose",   "NoExpose",
    "VisibilityNotify", "CreateNotify", "DestroyNotify",    "UnmapNotify",      "MapNotify",
    "MapRequest",     "ReparentNotify", "ConfigureNotify",  "ConfigureRequest", "GravityNotify",
    "ResizeRequest",  "CirculateNotify", "CirculateRequest", "PropertyNotify",  "SelectionClear",
    "SelectionRequest", "SelectionNotify", "ColormapNotify", "ClientMessage",   "MappingNotify",
    "GenericEvent",
};
}  // namespace

const char *VNotifier::eventName(int type)
{
    return type >= 0 && type < LASTEvent && kEventNames[type] ? kEventNames[type] : "Unknown";
}

void VNotifier::traceEvents(bool on)
{
    // Needed for more than speed: installing the trace twice would save dispatchTraced as the
    // dispatcher behind itself, and it would then call itself without end.
    if (on == trace_)
        return;
    trace_ = on;
    if (!display_)
        return;   // openDisplay puts the trace in
    if (on) {
        installTrace();
        return;
    }
    for (int t = KeyPress; t < LASTEvent; t++)
        XtSetEventDispatcher(display_, t, untraced[t]);
}

void VNotifier::installTrace()
{
    for (int t = KeyPress; t < LASTEvent; t++)
        untraced[t] = XtSetEventDispatcher(display_, t, dispatchTraced);
}

// Prints the event, then returns what the dispatcher it displaced returns, so tracing does not
// change how events are handled.
Boolean VNotifier::dispatchTraced(XEvent *ev)
{
    fprintf(stderr, "%s %d 0x%lx\n", eventName(ev->type), ev->type, (unsigned long)ev->xany.window);
    XtEventDispatchProc next = ev->type >= 0 && ev->type < LASTEvent ? untraced[ev->type] : nullptr;
    return next ? next(ev) : False;
}
int noticedAppViewCreation = 0;

V_DEFINE_CLASS(VTimer, VObject)

VNotifier::VNotifier() = default;

// Made on first use, so a timer can be started before a display is open.
XtAppContext VNotifier::appContext()
{
    if (!app_) {
        XtToolkitInitialize();
        app_ = XtCreateApplicationContext();
    }
    return app_;
}

bool VNotifier::openDisplay(int *argc, char **argv, const char *appClass, const char *name,
                            XrmOptionDescRec *options, int numOptions)
{
    if (display_)
        return true;
    XtAppContext app = appContext();
    xmtext::alignLangWithLocale();
    // Has to come before XtOpenDisplay, which calls the language procedure while it sets the
    // display up.
    XtSetLanguageProc(app, nullptr, nullptr);
    // Xt wants an argument count and vector it can change, so a caller without any gets an empty
    // pair.
    int dummyArgc = 0;
    char *dummyArgv[] = {const_cast<char *>("views"), nullptr};
    if (!argc) {
        argc = &dummyArgc;
        argv = dummyArgv;
    }
    display_ = XtOpenDisplay(app, name, nullptr, appClass, options, numOptions, argc, argv);
    if (!display_)
        return false;
    // a refused request is logged and the program goes on (a program may
    // put its own handler in place afterwards)
    xerrors::install(program_invocation_short_name);
    Arg a[2];
    // This shell is there to own a window and is not mapped. It is given a size of 1 by 1 because
    // Xt refuses to realize a shell of zero size.
    XtSetArg(a[0], XmNmappedWhenManaged, False);
    topLevel_ = XtAppCreateShell(nullptr, appClass, applicationShellWidgetClass, display_, a, 1);
    XtSetArg(a[0], XmNwidth, 1);
    XtSetArg(a[1], XmNheight, 1);
    XtSetValues(topLevel_, a, 2);
    XtRealizeWidget(topLevel_);
    defaultPress = XtSetEventDispatcher(display_, ButtonPress, dispatchPointer);
    defaultRelease = XtSetEventDispatcher(display_, ButtonRelease, dispatchPointer);
    // Comes after the button dispatchers, so the trace saves dispatchPointer as the one behind it
    // and traced presses are still dropped while the program is busy.
    if (trace_)
        installTrace();
    return true;
}

Boolean VNotifier::dispatchPointer(XEvent *ev)
{
    // Dropped while the program is busy; counted, so tests can see it.
    if (!notifier.mousePressing_) {
        // A dropped click is a press and a release but counts once. True tells Xt that the event
        // was dealt with.
        if (ev->type == ButtonPress)
            notifier.dropped_++;
        return True;
    }
    // Otherwise Xt's own dispatching (grabs, insensitive widgets...).
    XtEventDispatchProc def = ev->type == ButtonPress ? defaultPress : defaultRelease;
    return def ? def(ev) : False;
}

// Climbs from the view's outer widget to its shell. The result is 0 for a null view or a shell not
// yet realized, and the cursor methods take that as nothing to do.
Window VNotifier::topWindowOf(VWindow *w) const
{
    Widget s = w ? w->outer() : nullptr;
    while (s && !XtIsShell(s))
        s = XtParent(s);
    return s && XtIsRealized(s) ? XtWindow(s) : 0;
}

Cursor VNotifier::xCursor(int shape)
{
    // Glyphs of the standard cursor font.
    static const struct {
        int shape;
        unsigned glyph;
    } glyphs[] = {{CursorArea, 34 /* crosshair */}, {CursorBusy, 150 /* watch */},
                  {CursorNoEntry, 24 /* circle */}, {CursorPopup, 10 /* bogosity */},
                  {CursorMove, 52 /* fleur */}};
    // Shapes 1 to 31 index the cache, where a cursor is created at its first use and kept.
    // Anything else gives None, with which a window shows its parent's cursor.
    if (!display_ || shape <= 0 || shape >= 32)
        return None;
    if (!cursors_[shape]) {
        unsigned glyph = 68;   // the left pointer for shapes without their own
        for (auto &g : glyphs)
            if (g.shape == shape)
                glyph = g.glyph;
        cursors_[shape] = XCreateFontCursor(display_, glyph);
    }
    return cursors_[shape];
}

void VNotifier::setCursorFor(VWindow *w, int shape)
{
    Window win = topWindowOf(w);
    if (!win)
        return;
    // Removes the window's earlier entry first, so shaped_ holds at most one per window and
    // cursorOf() finds the current shape. For the normal cursor this is all that is needed.
    restoreCursorFor(w);
    if (shape == CursorNormal)
        return;
    XDefineCursor(display_, win, xCursor(shape));
    shaped_.push_back(Shaped{win, shape});
    XFlush(display_);
}

void VNotifier::restoreCursorFor(VWindow *w)
{
    Window win = topWindowOf(w);
    for (size_t i = 0; i < shaped_.size(); i++) {
        // A view without a window gives 0 here and matches nothing, since setCursorFor() does not
        // store 0.
        if (shaped_[i].window != win)
            continue;
        XUndefineCursor(display_, win);
        shaped_.erase(shaped_.begin() + long(i));
        XFlush(display_);
        return;
    }
}

int VNotifier::cursorOf(VWindow *w) const
{
    Window win = topWindowOf(w);
    for (const Shaped &s : shaped_)
        if (s.window == win)
            return s.shape;
    return CursorNormal;
}

void VNotifier::setCursorForAll(int shape)
{
    if (main_)
        setCursorFor(main_, shape);
    for (int i = 0; i < views_.count(); i++)
        setCursorFor(static_cast<VWindow *>(views_.idAt(i)), shape);
}

void VNotifier::restoreCursor()
{
    if (main_)
        restoreCursorFor(main_);
    for (int i = 0; i < views_.count(); i++)
        restoreCursorFor(static_cast<VWindow *>(views_.idAt(i)));
}

bool VNotifier::isScreenMonochrome() const
{
    // A negative pretend_ means that the display is asked; 1 claims a monochrome screen and
    // another value claims colour.
    if (pretend_ >= 0)
        return pretend_ == 1;
    return display_ && DefaultDepth(display_, DefaultScreen(display_)) == 1;
}

bool VNotifier::keyStatus(int key) const
{
    if (!display_)
        return false;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    // Asks the server for the modifiers held now, at the cost of a round trip, and not for those
    // of the last event handled.
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    switch (key) {
    case KeyShift: return mask & ShiftMask;
    case KeyControl: return mask & ControlMask;
    case KeyAlt: return mask & Mod1Mask;
    case KeyMod4: return mask & Mod4Mask;
    default: return false;
    }
}

void VNotifier::getCursorPos(int *x, int *y) const
{
    *x = *y = 0;
    if (!display_)
        return;
    Window root, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, x, y, &wx, &wy, &mask);
}

// Grows one box, kept as left, top, right and bottom, around the parts exposed; right less than
// left marks it empty, and a negative width empties it. After (10, 10, 20, 20) and (50, 0, 10, 5)
// it holds 10, 0, 60, 30, which exposedRect() returns as x 10, y 0, width 50, height 30.
void VNotifier::noteExposed(int x, int y, int w, int h)
{
    if (w < 0) {
        exposed_[2] = -1, exposed_[0] = 0;
        return;
    }
    if (exposed_[2] < exposed_[0]) {
        exposed_[0] = x, exposed_[1] = y, exposed_[2] = x + w, exposed_[3] = y + h;
        return;
    }
    exposed_[0] = std::min(exposed_[0], x), exposed_[1] = std::min(exposed_[1], y);
    exposed_[2] = std::max(exposed_[2], x + w), exposed_[3] = std::max(exposed_[3], y + h);
}

VRectangle *VNotifier::exposedRect() const
{
    if (exposed_[2] < exposed_[0])
        return nullptr;
    // Made anew at each call and not kept by the notifier.
    return new VRectangle(exposed_[0], exposed_[1], exposed_[2] - exposed_[0], exposed_[3] - exposed_[1]);
}

void VNotifier::beginWait()
{
    // Waits nest: the first begin sets the busy cursor and the last end takes it off. An endWait()
    // too many is ignored, so the count stays at zero or above.
    if (waits_++ == 0)
        setCursorForAll(CursorBusy);
}

void VNotifier::endWait()
{
    if (waits_ > 0 && --waits_ == 0)
        restoreCursor();
}

void VNotifier::dispatchOne()
{
    XtAppProcessEvent(appContext(), XtIMAll);
    // Runs after this event's handlers have returned, so an object may defer its own deletion from
    // its call-back. A nested loop comes through here too: what an outer handler deferred may be
    // gone when a wait or a modal box returns to it.
    runDeferred();
}

// Handles what is already pending without blocking, and tells whether there was anything.
bool VNotifier::yield()
{
    bool any = false;
    XtAppContext app = appContext();
    while (XtAppPending(app)) {
        XtAppProcessEvent(app, XtIMAll);
        any = true;
    }
    runDeferred();
    return any;
}

void VNotifier::start()
{
    running_ = true;
    while (running_)
        dispatchOne();
}

void VNotifier::startLoopWait()
{
    // With an outer wait at depth 1 and an inner one at 2, the first endLoopWait() leaves 1: the
    // inner loop ends and the outer goes on. The second leaves 0 and ends the outer.
    int depth = ++loopWaits_;
    if (display_)
        XFlush(display_);
    // Ended when endLoopWait has brought the depth below ours (a nested
    // wait ends first).
    while (loopWaits_ >= depth)
        dispatchOne();
}

void VNotifier::endLoopWait()
{
    if (loopWaits_ > 0)
        loopWaits_--;
}

void VNotifier::startModal(VWindow *w)
{
    if (!w)
        return;
    if (placeModal)
        placeModal(w);
    if (display_) {
        XSync(display_, False);
        XFlush(display_);
    }
    // A box a busy command puts up to ask or to tell takes the user's
    // answer: presses reach it (a busy period of its own, begun after it,
    // drops them again), and the state before comes back when it ends.
    const bool pressing = mousePressing_;
    mousePressing_ = true;
    modals_.add(w);
    // Ends when endModal() or noteAppViewDeletion() takes w off the list. Ending an outer box
    // while an inner one is up does not return at once: the inner loop sits above it on the stack
    // and has to end first.
    while (modals_.indexOfSame(w) >= 0)
        dispatchOne();
    mousePressing_ = pressing;
}

// Null stands for the innermost box. Taking it off the list is what lets its startModal() return,
// after the event at hand.
void VNotifier::endModal(VWindow *w)
{
    if (!w)
        w = currentModal();
    if (!w)
        return;
    modals_.removeSame(w);
    if (modalEnded)
        modalEnded(w);
}

VWindow *VNotifier::currentModal() const
{
    return modals_.count() ? static_cast<VWindow *>(modals_.idAt(modals_.count() - 1)) : nullptr;
}

void VNotifier::deferDelete(VObject *o)
{
    // An object queued twice would be deleted twice.
    if (o && deferred_.indexOfSame(o) < 0)
        deferred_.add(o);
}

void VNotifier::runDeferred()
{
    while (deferred_.count()) {
        // Taken off the queue before it is deleted, so a destructor may defer further objects; the
        // loop counts again and deletes those too.
        VObject *o = deferred_.removeAt(0);
        delete o;
    }
}

void VNotifier::noteAppViewCreation(VAppView *v)
{
    if (!v)
        return;
    // The first view becomes the main one and is kept out of views_, so the cursor loops visit it
    // once. After its deletion, the next view created takes its place.
    if (!main_)
        main_ = v;
    else
        views_.add(v);
    noticedAppViewCreation = 1;
}

void VNotifier::noteAppViewDeletion(VAppView *v)
{
    if (main_ == v)
        main_ = nullptr;
    views_.removeSame(v);
    modals_.removeSame(v);
}

void VNotifier::getScreenSize(int *w, int *h) const
{
    if (display_) {
        *w = DisplayWidth(display_, DefaultScreen(display_));
        *h = DisplayHeight(display_, DefaultScreen(display_));
    } else {
        *w = *h = 0;
    }
}

VTimer::~VTimer() { stop(); }

void VTimer::start(unsigned long ms, bool once)
{
    // Starting again replaces the pending time-out, so a timer has one at most and stop() can
    // reach it.
    stop();
    ms_ = ms;
    once_ = once;
    id_ = XtAppAddTimeOut(notifier.appContext(), ms, expired, this);
}

void VTimer::stop()
{
    if (id_)
        XtRemoveTimeOut(id_);
    id_ = 0;
}

void VTimer::expired(XtPointer self, XtIntervalId *)
{
    auto *t = static_cast<VTimer *>(self);
    // An Xt time-out fires once and its id is then spent, so stop() must not remove it. A
    // repeating timer is set again before the client is called, which lets the client's method
    // stop it.
    t->id_ = 0;
    t->fired_++;
    if (!t->once_)
        t->id_ = XtAppAddTimeOut(notifier.appContext(), t->ms_, expired, t);
    // The client may delete the timer here: touch nothing after the call.
    if (t->client_ && t->method_)
        t->client_->perform(t->method_, *t);
}
