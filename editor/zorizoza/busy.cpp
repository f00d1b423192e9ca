// Long work on the editor's one thread: the busy cursor on every window,
// the work's share done in the status line, and the keys and clicks given
// meanwhile thrown away.
#include "editor.h"

#include <X11/IntrinsicP.h>
#include <X11/cursorfont.h>
#include <cstdio>
#include <ctime>
#include <vector>

namespace rivuv {

namespace {

int depth = 0;                 // Busy scopes open now (they nest)
std::vector<Window> marked;    // windows given the busy cursor
bool saidAny = false;          // the status line tells of the work

double secondsSince(const struct timespec &t)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - t.tv_sec) + double(now.tv_nsec - t.tv_nsec) / 1e9;
}

// Every realized shell of the program: the main window, its dialogs and
// menus. A cursor defined on a shell's window holds for all windows
// inside it that define none of their own.
void shells(Widget w, std::vector<Window> &out)
{
    if (XtIsShell(w) && XtIsRealized(w))
        out.push_back(XtWindow(w));
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            shells(c->composite.children[i], out);
    }
    for (Cardinal i = 0; XtIsWidget(w) && i < w->core.num_popups; i++)
        shells(w->core.popup_list[i], out);
}

// The status line shows `text` (messageString keeps the editor's own
// status) and is drawn now, not when the event loop next runs.
void showNow(const std::string &text)
{
    setLabel(ed.message, text.c_str());
    Display *d = XtDisplay(ed.shell);
    XSync(d, False);
    XmUpdateDisplay(ed.shell);
}

}  // namespace

// While the status line tells of the work, the statuses the work sets
// (" Editing:" at its first edit, say) wait in messageString for its
// end: drawn at once they would replace the busy text, and drawn only
// when the work next tells its progress they left a blank line meanwhile
// (a label is cleared when it is set and drawn on the next exposure).
bool busySaysStatus() { return saidAny; }

Busy::Busy(std::string what, bool sayAtOnce) : what_(std::move(what))
{
    if (!ed.shell || !XtIsRealized(ed.shell))
        return;
    active_ = true;
    clock_gettime(CLOCK_MONOTONIC, &last_);
    if (depth++ == 0) {
        Display *d = XtDisplay(ed.shell);
        static Cursor watch = None;
        if (watch == None)
            watch = XCreateFontCursor(d, XC_watch);
        marked.clear();
        shells(ed.shell, marked);
        for (Window w : marked)
            XDefineCursor(d, w, watch);
        saidAny = false;
        XFlush(d);
    }
    if (sayAtOnce)
        say(what_ + " ...");
}

void Busy::say(const std::string &text)
{
    showNow(text);
    saidAny = true;
}

void Busy::progress(long done, long total, const std::string &note)
{
    // At once the first time, then a few times a second: each look at
    // the clock is cheap, each redraw of the status line costs a trip to
    // the server.
    if (!active_ || (progressed_ && secondsSince(last_) < 0.2))
        return;
    if (total <= 0) {
        // No share yet: what the work changed in the window so far (a
        // first edit may lay it out anew, clearing the status line) is
        // drawn before it goes on.
        XSync(XtDisplay(ed.shell), False);
        XmUpdateDisplay(ed.shell);
        return;
    }
    progressed_ = true;
    clock_gettime(CLOCK_MONOTONIC, &last_);
    char pct[16];
    snprintf(pct, sizeof pct, "%3ld%%", done * 100 / total);
    say(what_ + "  " + pct + note);
}

Busy::~Busy()
{
    if (!active_ || --depth > 0)
        return;
    Display *d = XtDisplay(ed.shell);
    for (Window w : marked)
        XUndefineCursor(d, w);
    marked.clear();
    if (!saidAny)
        return;
    // The work's own status (found, saved, replaced), or the one of
    // before, takes the status line back.
    saidAny = false;
    // Keys and clicks given while the status line said the work runs
    // were aimed at a text the user had not seen yet (a half-replaced
    // one, one still loading): acted on now, they would land somewhere
    // else than meant. They are dropped, and the status line says so.
    // Work too small to say so keeps them: a quick key repeat, or keys
    // typed ahead on a loaded machine, must not be lost.
    XSync(d, False);
    const long input = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       ButtonMotionMask;
    XEvent e;
    int dropped = 0;
    while (XCheckMaskEvent(d, input, &e))
        dropped += e.type == KeyPress || e.type == ButtonPress;
    if (dropped > 0)
        appendStatus("  (keys and clicks given meanwhile were ignored)");
    showWaitingLine();
    showMessageString();
}

}  // namespace rivuv
