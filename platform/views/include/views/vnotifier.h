// The kit's event loop over one Xt application context. It runs without a
// display (timers and deferred work only) until openDisplay() connects one.
#pragma once

#include "views/vobject.h"
#include "views/vcollect.h"

#include <X11/Intrinsic.h>

#include <vector>

class VWindow;
class VAppView;
class VRectangle;

class VNotifier {
public:
    VNotifier();
    // The application context, made on first use.
    XtAppContext appContext();
    // Connects to the display named by DISPLAY (or `name`) and makes the
    // application shell. False when no display can be opened.
    bool openDisplay(int *argc, char **argv, const char *appClass, const char *name = nullptr,
                     XrmOptionDescRec *options = nullptr, int numOptions = 0);
    Display *display() const { return display_; }
    Widget topLevel() const { return topLevel_; }
    bool hasDisplay() const { return display_ != nullptr; }

    // Runs until stop() (or until the main view goes and nothing is modal).
    void start();
    void stop() { running_ = false; }
    // Handles what is pending without waiting; answers whether anything was.
    bool yield();
    // Handles one event or timer, waiting for it.
    void dispatchOne();

    // A wait that lets every event through (no window is modal): runs until
    // endLoopWait(). Waits nest; endLoopWait ends the innermost.
    void startLoopWait();
    void endLoopWait();
    int loopWaitDepth() const { return loopWaits_; }

    // Modal loops nest: startModal runs until endModal for that window.
    void startModal(VWindow *w);
    void endModal(VWindow *w = nullptr);
    VWindow *currentModal() const;
    int modalDepth() const { return modals_.count(); }

    // Deletion deferred to the next turn of the loop: a window may ask for
    // its own end from inside one of its call-backs.
    void deferDelete(VObject *o);
    void runDeferred();
    // An object deleted before its deferred deletion (a window deleted with
    // its parent) is taken off the list.
    void forgetDeferred(VObject *o) { deferred_.removeSame(o); }

    void noteAppViewCreation(VAppView *v);
    VAppView *mainView() const { return main_; }
    const VOrdCollect &views() const { return views_; }
    void noteAppViewDeletion(VAppView *v);

    void getScreenSize(int *w, int *h) const;
    // A screen of one bit per pixel; pretendMonochrome(1) or (0) makes the
    // program treat the screen as such or as colour whatever it is, -1
    // asks the screen again.
    bool isScreenMonochrome() const;
    void pretendMonochrome(int mode) { pretend_ = mode < 0 ? -1 : mode != 0; }

    // Cursor shapes: 0 normal, 1 area choice, 5 busy (the watch), 18 no
    // entry, 19 the pop-up pointer, 20 move. A window's cursor covers the
    // whole top-level window it lies in.
    enum : int { CursorNormal = 0, CursorArea = 1, CursorBusy = 5, CursorNoEntry = 18, CursorPopup = 19,
                       CursorMove = 20 };
    void setCursorFor(VWindow *w, int shape);
    void restoreCursorFor(VWindow *w);
    // Every application view.
    void setCursorForAll(int shape);
    void restoreCursor();
    // The shape last set on the window's top-level window (0 when none).
    int cursorOf(VWindow *w) const;
    // The X cursor of a shape (None for 0), made once.
    Cursor xCursor(int shape);

    // While off, mouse presses and releases on the program's windows are
    // dropped, so no button or list reacts.
    void mousePressing(bool on) { mousePressing_ = on; }
    bool mousePressingOn() const { return mousePressing_; }
    // Busy periods of the program: nested; the first shows the busy cursor
    // on every application view, the last takes it away.
    void beginWait();
    void endWait();
    int waitDepth() const { return waits_; }
    // Moves of the pointer with no button held reach mouseMv only while
    // tracking is on.
    void mouseTracking(bool on) { tracking_ = on; }
    bool mouseTrackingOn() const { return tracking_; }
    // Whether a modifier key is down now: KeyShift, KeyControl, KeyAlt.
    enum : int { KeyShift = 2017, KeyControl = 2019, KeyAlt = 2025, KeyMod4 = 2027 };
    bool keyStatus(int key) const;
    // The pointer on the screen.
    void getCursorPos(int *x, int *y) const;
    // During paint: a new copy of the area to draw (the caller deletes it);
    // null outside paint.
    VRectangle *exposedRect() const;
    void noteExposed(int x, int y, int w, int h);
    // Mouse presses dropped while pressing was off.
    int droppedPresses() const { return dropped_; }
    // The event trace ("-Xevents"): while on, every X event the loop
    // dispatches writes one line on standard error: the event's name, its
    // number and its window in hexadecimal ("ButtonPress 4 0x1a00007").
    void traceEvents(bool on);
    bool tracingEvents() const { return trace_; }
    // The name of an X event number ("Unknown" past the core events).
    static const char *eventName(int type);
    // The button that posts pop-up menus (3 = right).
    int popupButton = 3;
    // Set by the dialog layer: places a window about to run modally, and
    // hears the end of a modal run.
    void (*placeModal)(VWindow *w) = nullptr;
    void (*modalEnded)(VWindow *w) = nullptr;

private:
    XtAppContext app_ = nullptr;
    Display *display_ = nullptr;
    Widget topLevel_ = nullptr;
    bool running_ = false;
    VOrdCollect modals_;
    VOrdCollect deferred_;
    VOrdCollect views_;
    VAppView *main_ = nullptr;
    bool mousePressing_ = true;
    bool tracking_ = false;
    int pretend_ = -1;
    int exposed_[4] = {0, 0, -1, -1};   // x, y, right, bottom; empty when right < x
    int waits_ = 0;
    int loopWaits_ = 0;
    int dropped_ = 0;
    struct Shaped {
        Window window;
        int shape;
    };
    std::vector<Shaped> shaped_;
    Cursor cursors_[32] = {};
    bool trace_ = false;
    static Boolean dispatchPointer(XEvent *ev);
    static Boolean dispatchTraced(XEvent *ev);
    void installTrace();
    Window topWindowOf(VWindow *w) const;
};

extern VNotifier notifier;
// Set by every registration of an application view; the navigator clears it.
extern int noticedAppViewCreation;

// A timer that calls a client's method (one-shot or repeating) from the loop.
class VTimer : public VObject {
    V_DECLARE_CLASS(VTimer)
public:
    VTimer() = default;
    ~VTimer() override;
    VTimer(const VTimer &) = delete;
    VTimer &operator=(const VTimer &) = delete;
    void uponTimeout(VObject *client, method m) { client_ = client, method_ = m; }
    // Starts (or restarts) the timer: every `ms` milliseconds, or once.
    void start(unsigned long ms, bool once = false);
    void stop();
    bool running() const { return id_ != 0; }
    int fired() const { return fired_; }

private:
    static void expired(XtPointer self, XtIntervalId *id);
    VObject *client_ = nullptr;
    method method_ = nullptr;
    XtIntervalId id_ = 0;
    unsigned long ms_ = 0;
    bool once_ = false;
    int fired_ = 0;
};

extern VClass VTimerCls;
