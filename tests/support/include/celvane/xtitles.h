// The titles of the windows a display shows, as it shows them.
#pragma once

#include <atomic>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace celvane::test {

// A connection of its own, read by a thread of its own from the moment it
// is made: each window the display maps (or a window manager takes into
// its frame) has its title read at once. A window that is up only for a
// moment, such as a wait box while a list fills, is gone before a test
// that searches the windows between its own steps could find it; read
// here it is seen whatever the test is doing meanwhile.
class XTitleLog {
public:
    explicit XTitleLog(const std::string &display) : d_(XOpenDisplay(display.c_str()))
    {
        if (!d_)
            throw std::runtime_error("cannot open display " + display);
        if (pipe(stop_) != 0) {
            XCloseDisplay(d_);
            throw std::runtime_error("no pipe for the title log");
        }
        // A window may go between its report and our look at it.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
        XFlush(d_);
        thread_ = std::thread([this] { run(); });
    }
    ~XTitleLog()
    {
        done_ = true;
        (void)!write(stop_[1], "x", 1);
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
        XCloseDisplay(d_);
    }
    XTitleLog(const XTitleLog &) = delete;
    XTitleLog &operator=(const XTitleLog &) = delete;

    bool saw(const std::string &title)
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto &t : titles_)
            if (t == title)
                return true;
        return false;
    }

    // Every title seen, in turn, one a line: for a failure's message.
    std::string all()
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::string out;
        for (const auto &t : titles_)
            out += "\"" + t + "\"\n";
        return out;
    }

private:
    void run()
    {
        while (!done_) {
            if (!XPending(d_)) {
                pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
                poll(p, 2, -1);
                continue;
            }
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == CreateNotify)   // a window manager's frame: its client is mapped inside
                XSelectInput(d_, e.xcreatewindow.window, SubstructureNotifyMask);
            else if (e.type == MapNotify)
                note(e.xmap.window);
            else if (e.type == ReparentNotify)
                note(e.xreparent.window);
        }
    }
    // The title as UTF-8, whatever its type (Motif sets compound text,
    // which XFetchName leaves out).
    void note(Window w)
    {
        XTextProperty tp{};
        if (!XGetTextProperty(d_, w, &tp, XA_WM_NAME) || !tp.value)
            return;
        std::string title;
        char **list = nullptr;
        int n = 0;
        if (Xutf8TextPropertyToTextList(d_, &tp, &list, &n) >= Success && list && n > 0)
            title = list[0];
        else
            title.assign(reinterpret_cast<const char *>(tp.value), tp.nitems);
        if (list)
            XFreeStringList(list);
        XFree(tp.value);
        std::lock_guard<std::mutex> hold(lock_);
        titles_.push_back(title);
    }

    Display *d_;
    int stop_[2] = {-1, -1};
    std::atomic<bool> done_{false};
    std::mutex lock_;
    std::vector<std::string> titles_;
    std::thread thread_;
};

}  // namespace celvane::test
