// What the screen shows of a kit window, for the window tests to wait on
// (with KitGui::waitFor) instead of sleeping: the program caught up with
// the server, a widget or a list line drawn. Needs kitgui.h before it.
#pragma once

#include <X11/Xlib.h>
#include <Xm/List.h>
#include <Xm/Xm.h>

#include <cstdlib>

namespace kitgui {

// Whether the program has handled all the server told it: it runs what
// is pending (events, due timers, work put off to the loop), and after a
// round trip no event waits. The exposures of windows just shown,
// uncovered or resized are then drawn, so that a picture taken now shows
// their contents, and the geometry the window manager gave is known.
inline bool caughtUp()
{
    Display *d = notifier.display();
    notifier.yield();
    XSync(d, False);
    return XEventsQueued(d, QueuedAlready) == 0;
}

// Whether a rectangle of a widget's window holds a pixel other than the
// widget's background: something (text, a mark, a frame) drawn there.
inline bool drawnIn(Widget w, int x, int y, int width, int height)
{
    if (!w || !XtIsRealized(w) || width <= 0 || height <= 0)
        return false;
    Pixel background = 0;
    XtVaGetValues(w, XmNbackground, &background, nullptr);
    Display *d = notifier.display();
    XSync(d, False);
    XImage *img = XGetImage(d, XtWindow(w), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    bool drawn = false;
    for (int j = 0; img && j < height && !drawn; ++j)
        for (int i = 0; i < width && !drawn; ++i)
            drawn = XGetPixel(img, i, j) != background;
    if (img)
        XDestroyImage(img);
    return drawn;
}

// The same over the whole widget (inside its border).
inline bool drawnIn(Widget w)
{
    return w && drawnIn(w, 0, 0, int(w->core.width), int(w->core.height));
}

// Whether line `position` (1 the first) of a Motif list is in view and
// drawn: its text, or the highlight of a selected line.
inline bool lineDrawn(Widget list, int position)
{
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    return XmListPosToBounds(list, position, &x, &y, &w, &h) && drawnIn(list, x, y, w, h);
}

// Whether a shell's window stands at (x, y) with the size w x h on the
// server, give or take `slack` pixels (a window manager's frame, or its
// rounding of a size).
inline bool placedNear(Widget shell, int x, int y, int w, int h, int slack = 40)
{
    Display *d = notifier.display();
    XWindowAttributes a;
    Window child;
    int rx = 0, ry = 0;
    return shell && XtIsRealized(shell) && XGetWindowAttributes(d, XtWindow(shell), &a) &&
           XTranslateCoordinates(d, XtWindow(shell), DefaultRootWindow(d), 0, 0, &rx, &ry, &child) &&
           std::abs(rx - x) <= slack && std::abs(ry - y) <= slack && std::abs(a.width - w) <= slack &&
           std::abs(a.height - h) <= slack;
}

// Whether the window `at` is `target` or lies inside it, by the server's
// tree of windows.
inline bool insideWindow(Window at, Window target)
{
    Display *d = notifier.display();
    for (Window root = DefaultRootWindow(d); at && at != root && at != None;) {
        if (at == target)
            return true;
        Window r = 0, up = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, at, &r, &up, &kids, &n))
            return false;
        if (kids)
            XFree(kids);
        at = up;
    }
    return false;
}

// Whether keys typed now reach the shell of `w`: the server's focus is in
// its window (given by a window manager, which does so a moment after the
// window shows or a click), or it follows the pointer (no window manager)
// and the pointer is over the shell.
inline bool keysReach(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    if (!w || !XtIsRealized(w))
        return false;
    Display *d = notifier.display();
    Window root = DefaultRootWindow(d), at = 0, child = 0;
    int revert = 0;
    XGetInputFocus(d, &at, &revert);
    if (at == PointerRoot) {
        int rx, ry, cx, cy;
        unsigned mask;
        Window r;
        at = root;
        while (XQueryPointer(d, at, &r, &child, &rx, &ry, &cx, &cy, &mask) && child)
            at = child;
    }
    return insideWindow(at, XtWindow(w));
}

}  // namespace kitgui
