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

}  // namespace kitgui
