// Waits on a display's windows without polling, and reads its screen.
#pragma once

#include <chrono>
#include <functional>
#include <poll.h>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace celvane::test {

// The test's own connection to the display, asleep until X reports
// something of the top windows: made, mapped, moved, reparented by the
// window manager, or a property (a title) changed; or until anything is
// drawn on the screen (the damage the server reports of the root window
// and all below it), so that a wait for what a program draws wakes when
// it draws, not on a clock.
class XWatch {
public:
    explicit XWatch(const std::string &display) : d_(XOpenDisplay(display.c_str()))
    {
        if (!d_)
            throw std::runtime_error("cannot open display " + display);
        // A window may go between its report and our interest in it.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask | PropertyChangeMask);
        // A program started before the watch has windows already: their
        // children's maps are reported too.
        watchBelow(DefaultRootWindow(d_));
        int error = 0;
        if (XDamageQueryExtension(d_, &damageEvent_, &error))
            damage_ = XDamageCreate(d_, DefaultRootWindow(d_), XDamageReportNonEmpty);
        XFlush(d_);
    }
    ~XWatch() { XCloseDisplay(d_); }
    XWatch(const XWatch &) = delete;
    XWatch &operator=(const XWatch &) = delete;

    // Until `done` holds, checked at the start and after every batch of
    // events; false when `ms` pass first. With `alsoFd` (an inotify
    // descriptor, say, made non-blocking), also whenever that one has news,
    // which is read away: for a state that X and a file tell together.
    bool waitFor(const std::function<bool()> &done, int ms = 20000, int alsoFd = -1)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            if (!XPending(d_)) {
                pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {alsoFd, POLLIN, 0}};
                if (poll(p, alsoFd < 0 ? 1 : 2, int(left)) > 0 && (p[1].revents & POLLIN)) {
                    char news[4096];
                    while (read(alsoFd, news, sizeof news) > 0) {
                    }
                }
            }
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                Window w = e.type == CreateNotify    ? e.xcreatewindow.window
                           : e.type == ReparentNotify ? e.xreparent.window
                           : e.type == MapNotify      ? e.xmap.window
                                                      : 0;
                // The windows below the root too: a window manager's frame
                // holds the program's shell, whose title changes later.
                if (w)
                    XSelectInput(d_, w, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
                // The damage is reported once until it is taken away: taken
                // at each report, the next drawing is reported again.
                if (damage_ && e.type == damageEvent_ + XDamageNotify)
                    XDamageSubtract(d_, damage_, None, None);
            }
        }
        return true;
    }

    // The runs of rows of the screen area x, y, w, h that hold dark
    // (text) pixels, as [first, last] rows from y: one run per line of text.
    std::vector<std::pair<int, int>> darkRows(int x, int y, int w, int h)
    {
        std::vector<std::pair<int, int>> runs;
        XImage *image = XGetImage(d_, DefaultRootWindow(d_), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return runs;
        for (int row = 0; row < h; ++row) {
            bool dark = false;
            for (int col = 0; col < w && !dark; ++col) {
                unsigned long p = XGetPixel(image, col, row);
                dark = ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200;
            }
            if (dark && (runs.empty() || runs.back().second != row - 1))
                runs.push_back({row, row});
            else if (dark)
                runs.back().second = row;
        }
        XDestroyImage(image);
        return runs;
    }

    // Whether a shown window of the size w x h lies at x, y of the screen
    // (a top window, or one inside a window manager's frame).
    bool placed(int x, int y, int w, int h)
    {
        return shownWhere([&](int rx, int ry, int rw, int rh) { return rx == x && ry == y && rw == w && rh == h; });
    }
    // Whether a shown window of the size w x h lies anywhere on the screen.
    bool shownSized(int w, int h)
    {
        return shownWhere([&](int, int, int rw, int rh) { return rw == w && rh == h; });
    }
    // Whether a shown window (a top window, or one inside a window
    // manager's frame) has a place on the screen and size that `fits`.
    bool shownWhere(const std::function<bool(int x, int y, int w, int h)> &fits)
    {
        std::function<bool(Window, int)> at = [&](Window parent, int depth) {
            Window root, up, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d_, parent, &root, &up, &children, &n))
                return false;
            bool found = false;
            for (unsigned i = 0; i < n && !found; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d_, children[i], &a) || a.map_state != IsViewable)
                    continue;
                int rx = 0, ry = 0;
                Window child;
                XTranslateCoordinates(d_, children[i], root, 0, 0, &rx, &ry, &child);
                found = fits(rx, ry, a.width, a.height) || (depth < 3 && at(children[i], depth + 1));
            }
            if (children)
                XFree(children);
            return found;
        };
        return at(DefaultRootWindow(d_), 0);
    }
    // Whether the window (or the window manager's frame around it) is
    // the topmost of the screen's windows that are mapped.
    // The child of the root that holds the window: the window manager's
    // frame around it, or the window itself without one; 0 when X cannot
    // tell.
    Window outermost(Window w)
    {
        Window root = DefaultRootWindow(d_), parent = 0, *children = nullptr, unused;
        unsigned n = 0;
        for (Window at = w;; at = parent) {
            if (!XQueryTree(d_, at, &unused, &parent, &children, &n))
                return 0;
            if (children)
                XFree(children);
            if (parent == root)
                return at;
        }
    }
    // Where that frame's top-left corner is on the screen.
    bool frameAt(Window w, int *x, int *y)
    {
        XWindowAttributes a;
        Window f = outermost(w);
        if (!f || !XGetWindowAttributes(d_, f, &a))
            return false;
        *x = a.x, *y = a.y;
        return true;
    }
    // The whole of that frame on the screen: where it starts and ends.
    bool frameRect(Window w, int *x, int *y, int *right, int *bottom)
    {
        XWindowAttributes a;
        Window f = outermost(w);
        if (!f || !XGetWindowAttributes(d_, f, &a))
            return false;
        *x = a.x, *y = a.y;
        *right = a.x + a.width + 2 * a.border_width, *bottom = a.y + a.height + 2 * a.border_width;
        return true;
    }
    bool onTop(Window w)
    {
        Window root = DefaultRootWindow(d_), parent = 0, *children = nullptr, unused;
        unsigned n = 0;
        if (!(w = outermost(w)))
            return false;
        if (!XQueryTree(d_, root, &unused, &parent, &children, &n))
            return false;
        Window top = 0;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d_, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput)
                top = children[i];
        }
        if (children)
            XFree(children);
        return top == w;
    }
    // What a window manager sends when the user closes a window.
    void wmClose(unsigned long window)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, window, False, NoEventMask, &ev);
        XFlush(d_);
    }
    // How many pixels of the screen area x, y, w, h are of the colour
    // 0xRRGGBB.
    int countPixels(int x, int y, int w, int h, unsigned long rgb)
    {
        XImage *image = XGetImage(d_, DefaultRootWindow(d_), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return -1;
        int n = 0;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                n += (XGetPixel(image, col, row) & 0xffffff) == rgb;
        XDestroyImage(image);
        return n;
    }

    // The colours (0xRRGGBB) of the screen area x, y, w, h, row by row;
    // empty when the area is off the screen.
    std::vector<unsigned long> pixels(int x, int y, int w, int h)
    {
        std::vector<unsigned long> out;
        XImage *image = XGetImage(d_, DefaultRootWindow(d_), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.reserve(size_t(w) * size_t(h));
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                out.push_back(XGetPixel(image, col, row) & 0xffffff);
        XDestroyImage(image);
        return out;
    }

private:
    void watchBelow(Window parent)
    {
        Window root, up, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, parent, &root, &up, &children, &n))
            return;
        for (unsigned i = 0; i < n; i++) {
            XSelectInput(d_, children[i], StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
            watchBelow(children[i]);
        }
        if (children)
            XFree(children);
    }

    Display *d_;
    Damage damage_ = 0;
    int damageEvent_ = 0;
};
}  // namespace celvane::test
