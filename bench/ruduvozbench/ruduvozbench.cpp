// Starts the navigator program ruduvoz (splash time 0, private HOME) and
// the window kit's one-window program views_kit_window in turn on one
// private Xvfb, and measures from exec to the map of the main window
// (titled "Ruduvoz") or of the kit's window (titled "kit window"). Prints
// the medians and their ratio; the goal is a start under one second.
#include "celvane/testsupport.h"

#include <X11/Xlib.h>

#include "xtitle.h"
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace celvane::test;

namespace {

// Seconds from the start of the program to the map of its window; -1 when
// it never comes (30 s).
double startToMap(Display *d, const std::vector<std::string> &argv, const std::string &want,
                  const Process::Options &o)
{
    auto t0 = Clock::now();
    Process p("bench", argv, o);
    p.start();
    // A window may be mapped before it takes its title: the mapped ones
    // are asked again until one carries it.
    std::vector<Window> mapped;
    while (std::chrono::duration<double>(Clock::now() - t0).count() < 30) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify)
                mapped.push_back(e.xmap.window);
        }
        for (Window w : mapped)
            if (windowTitle(d, w) == want)
                return std::chrono::duration<double>(Clock::now() - t0).count();
        XSync(d, False);
        if (!XPending(d))
            usleep(1000);
    }
    return -1;
}

// Windows of a program that has just been stopped may be gone when asked.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    Xvfb x(1280, 1024);
    Display *d = XOpenDisplay(x.display().c_str());
    if (!d) {
        fprintf(stderr, "ruduvozbench: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    TempDir home;
    Process::Options o;
    o.env["DISPLAY"] = x.display();
    o.env["HOME"] = home.path();
    o.env["LC_ALL"] = "C";
    o.cwd = home.path();
    std::vector<double> nav, kit;
    for (int i = 0; i < runs; ++i) {
        kit.push_back(startToMap(d, {buildBase() + "/host/tests/views_kit_window"}, "kit window", o));
        nav.push_back(startToMap(d, {program("ruduvoz"), "-intro_wait", "0"}, "Ruduvoz", o));
    }
    double n = median(nav), k = median(kit);
    printf("ruduvoz: exec to main window mapped, median of %d: %.3f s\n", runs, n);
    printf("views_kit_window: exec to its window mapped, median of %d: %.3f s\n", runs, k);
    printf("ratio ruduvoz / kit window: %.2f (goal: ruduvoz under 1 s: %s)\n", k > 0 ? n / k : -1.0,
           n >= 0 && n < 1.0 ? "met" : "missed");
    XCloseDisplay(d);
    return n >= 0 ? 0 : 1;
}
