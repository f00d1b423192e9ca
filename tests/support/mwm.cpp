/*
 * Starts /usr/bin/mwm on the given X display and lets the constructor return only once
 * _MOTIF_WM_INFO has appeared on the root window. The process stays in proc_ until the destructor
 * stops it.
 */
#include "celvane/mwm.h"

#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>

namespace celvane::test {
using Clock = std::chrono::steady_clock;

Mwm::Mwm(const std::string &display, const std::string &configFile, const std::string &home)
{
    Process::Options o;
    o.env = {{"DISPLAY", display}, {"HOME", home.empty() ? home_.path() : home}};
    std::vector<std::string> argv {"/usr/bin/mwm"};
    if (!configFile.empty())
        argv.insert(argv.end(), {"-xrm", "Mwm*configFile: " + configFile});
    proc_ = std::make_unique<Process>("mwm", argv, o);
    proc_->start();
    Display *d = XOpenDisplay(display.c_str());
    if (!d)
        throw std::runtime_error("mwm: cannot open display " + display);
    Atom info = XInternAtom(d, "_MOTIF_WM_INFO", False);
    bool up = false;
    // Also ends when the process exits, so a failed start is reported at once with its log and not
    // after the full 30 seconds.
    for (auto end = Clock::now() + milliseconds(30000); !up && Clock::now() < end && proc_->running();) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = nullptr;
        // Success alone proves nothing: asking for a property that does not exist succeeds too,
        // with n at 0.
        up = XGetWindowProperty(d, DefaultRootWindow(d), info, 0, 2, False, AnyPropertyType, &type, &format, &n,
                                &after, &data) == Success && n > 0;
        if (data)
            XFree(data);
        if (!up)
            std::this_thread::sleep_for(milliseconds(10));
    }
    XCloseDisplay(d);
    if (!up)
        throw std::runtime_error("mwm did not start on " + display + ":\n" + proc_->log());
}

Mwm::~Mwm() { proc_->stop(); }
}  // namespace celvane::test
