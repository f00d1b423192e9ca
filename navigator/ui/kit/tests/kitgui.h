// A kit program under a private Xvfb, run in the test's own process: the
// kit opens the display as start-up would (private HOME, profile and
// language tables), and the tests drive its windows through xdotool from
// timers of the kit's own loop.
#pragma once

#include <gtest/gtest.h>

#include "celvane/mwm.h"
#include "celvane/testsupport.h"
#include "celvane/xwatch.h"
#include "navkit/navkit.h"

#include <navbase/language.h>
#include <views/vdialog.h>
#include <views/vdump.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <X11/Xutil.h>
#include <Xm/List.h>

#include <algorithm>
#include <vector>
#include <chrono>
#include <poll.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// What the screen shows, waited on by the helpers below as by the tests.
#include "drawn.h"

namespace kitgui {

using namespace celvane::test;

// The display watched on a connection of the test's own (XWatch), for
// what must be seen without running the kit's loop. XWatch ignores the X
// errors of the whole process; the kit's own handler comes back when the
// watch goes.
class OwnWatch {
public:
    explicit OwnWatch(const std::string &display) : kept_(XSetErrorHandler(nullptr)), watch(display) {}
    ~OwnWatch() { XSetErrorHandler(kept_); }
    OwnWatch(const OwnWatch &) = delete;
    OwnWatch &operator=(const OwnWatch &) = delete;
    bool waitFor(const std::function<bool()> &done, int ms) { return watch.waitFor(done, ms); }

private:
    XErrorHandler kept_;
    XWatch watch;
};

inline std::string artifact(const std::string &name)
{
    return artifactDir() + "/views-" + name + ".png";
}

inline std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A test's settings written by sections ("[Section]" then "key=value"
// lines, which read easier in a test) in the form the navigator's profile
// keeps them: "Section:key = value". Lines already in that form stay.
inline std::string profileText(const std::string &sections)
{
    std::istringstream in(sections);
    std::string out, section, line;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        size_t colon = line.find(':');
        if (colon != std::string::npos && colon < eq)
            out += line + "\n";
        else
            out += section + ":" + line.substr(0, eq) + " = " + line.substr(eq + 1) + "\n";
    }
    return out;
}

// The profile's text by sections again, for tests that read what was
// written: "[Section]" then its "key=value" lines, the sections in the
// order of their first key, the keys in the profile's order.
inline std::string profileSections(const std::string &profile)
{
    std::vector<std::pair<std::string, std::string>> sections;
    std::istringstream in(profile);
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(':'), eq = line.find(" = ");
        if (colon == std::string::npos || eq == std::string::npos || colon > eq)
            continue;
        std::string section = line.substr(0, colon);
        std::string pair = line.substr(colon + 1, eq - colon - 1) + "=" + line.substr(eq + 3) + "\n";
        auto it = std::find_if(sections.begin(), sections.end(), [&](auto &s) { return s.first == section; });
        if (it == sections.end())
            sections.push_back({section, pair});
        else
            it->second += pair;
    }
    std::string out;
    for (auto &s : sections)
        out += "[" + s.first + "]\n" + s.second;
    return out;
}

// The colour (0xRRGGBB) of one pixel of a widget's window as the server
// holds it; ~0 when it cannot be read (outside the window).
inline unsigned long widgetPixel(Widget w, int x, int y)
{
    XSync(notifier.display(), False);
    XImage *img = XGetImage(notifier.display(), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = img ? XGetPixel(img, 0, 0) & 0xffffff : ~0ul;
    if (img)
        XDestroyImage(img);
    return p;
}

// The size of a window's shell as the kit's widget dump gives it ("WxH").
inline std::string dumpedSize(VWindow *w)
{
    std::string first = views::dumpWidgets(w->outer());
    first = first.substr(0, first.find('\n'));
    size_t x = first.find_last_of(' ', first.find('+'));
    std::string g = first.substr(x + 1);
    return g.substr(0, g.find('+'));
}

// The one selected position (1 the first) of a Motif list; 0 when none is
// selected, minus the count when several are.
// The X name of the font a widget draws its text in ("" for the kit's own).
inline std::string fontOf(Widget widget)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(widget, XmNrenderTable, &table, NULL);
    XmRendition r = table ? XmRenderTableGetRendition(table, const_cast<char *>(XmFONTLIST_DEFAULT_TAG)) : nullptr;
    char *name = nullptr;
    if (r) {
        Arg a[1];
        XtSetArg(a[0], XmNfontName, &name);
        XmRenditionRetrieve(r, a, 1);
    }
    std::string out = name && name != reinterpret_cast<char *>(XmAS_IS) ? name : "";
    if (r)
        XmRenditionFree(r);
    return out;
}

inline int selectedPosition(Widget list)
{
    int *positions = nullptr, n = 0;
    if (!XmListGetSelectedPos(list, &positions, &n))
        return 0;
    int p = n == 1 ? positions[0] : -n;
    XtFree(reinterpret_cast<char *>(positions));
    return p;
}

// Runs a function from the loop every `ms` milliseconds until stopped (or
// once), also inside modal loops.
class Every : public VObject {
public:
    Every(int ms, std::function<void()> f, bool once = false) : f_(std::move(f))
    {
        t_.uponTimeout(this, methodOf(Every, fire));
        t_.start(ms, once);
    }
    void stop() { t_.stop(); }
    // A step that clicks or settles runs the event loop, where the timer can
    // fire again: the step would then run a second time inside the first
    // (typing and clicking twice on a loaded machine). A firing while one is
    // under way is skipped.
    long fire(VObject &)
    {
        if (running_)
            return 0;
        running_ = true;
        struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{running_};
        f_();
        return 0;
    }

private:
    std::function<void()> f_;
    VTimer t_;
    bool running_ = false;
};

class After : public Every {
public:
    After(int ms, std::function<void()> f) : Every(ms, std::move(f), true) {}
};

// What a user does in order, from the loop's timer (also inside modal
// loops): each step waits for its moment and answers true once it acted;
// the steps that can act at once run in one go.
class Script {
public:
    using Step = std::function<bool()>;
    explicit Script(std::vector<Step> steps, int ms = 50) : steps_(std::move(steps))
    {
        timer_ = std::make_unique<Every>(ms, [this] {
            while (at_ < steps_.size() && steps_[at_]())
                ++at_;
            if (at_ >= steps_.size())
                timer_->stop();
        });
    }
    // The step waited for now (the count of steps once all acted).
    size_t at() const { return at_; }

private:
    std::vector<Step> steps_;
    size_t at_ = 0;
    std::unique_ptr<Every> timer_;
};

class KitGui : public ::testing::Test {
protected:
    void start(const std::string &language = "en", const std::string &profile = "",
               std::vector<std::string> args = {})
    {
        // The kit keeps the one display it opened for the whole process:
        // a second test in the same process would talk to the first
        // test's server, gone by now, and die of an I/O error on it.
        // (Thrown, so that the test's body stops here too.)
        if (notifier.display())
            throw std::runtime_error("one kit test per process: run the tests through ctest, or one "
                                     "--gtest_filter at a time");
        x_ = std::make_unique<Xvfb>(1280, 1024);
        setenv("DISPLAY", x_->display().c_str(), 1);
        setenv("HOME", home_.path().c_str(), 1);
        // The same tests again with a window manager between the program
        // and the server: its decorations, placement and focus grants.
        if (underMwm())
            wm_ = startMwm();
        ASSERT_EQ(chdir(home_.path().c_str()), 0);
        kit_set_profile(home_.write("ruduvoz.ini", profileText(profile)).c_str());
        std::string langDir = buildBase() + "/host/resource/";
        CreateCurrentLanguage(language.c_str(), langDir.c_str(), 0);
        // The kit takes its locale from the environment, as start-up does.
        bool ja = language.rfind("ja", 0) == 0;
        setenv("LC_ALL", ja ? "ja_JP.eucJP" : "C", 1);
        if (ja) {
            EXPECT_NE(setlocale(LC_ALL, "ja_JP.eucJP"), nullptr) << "setup generates ja_JP.eucJP";
        }
        argv_ = {"navkit"};
        for (auto &a : args)
            argv_.push_back(a);
        std::vector<char *> av;
        for (auto &a : argv_)
            av.push_back(a.data());
        av.push_back(nullptr);
        int ac = static_cast<int>(argv_.size());
        ASSERT_TRUE(notifier.openDisplay(&ac, av.data(), "Ruduvoz"));
        navkit_install();
        // A bound on every test: whatever is modal ends, and the test fails.
        // Generous: a test that drives several dialogs takes well over 20 s
        // on a loaded machine, and only a loop that never ends must trip it.
        watchdog_ = std::make_unique<After>(120000, [] {
            ADD_FAILURE() << "watchdog: a modal loop did not end";
            while (VWindow *w = notifier.currentModal()) {
                if (w->isA(&VDialogCls))
                    static_cast<VDialog *>(w)->cancel();
                else
                    notifier.endModal(w);
            }
        });
    }
    void TearDown() override
    {
        fflush(stdout);
        wm_.reset();
    }

    std::string display() const { return x_->display(); }
    // Whether the program runs its windows under mwm (CELVANE_TEST_WM=mwm,
    // set where a test program is registered a second time, as "mwm.").
    static bool underMwm()
    {
        const char *wm = getenv("CELVANE_TEST_WM");
        return wm && std::string(wm) == "mwm";
    }
    // Under mwm the picture's name ends in "-mwm".
    void shot(const std::string &name) { x_->screenshot(artifact(underMwm() ? name + "-mwm" : name)); }
    void settle(int ms = 200)
    {
        XSync(notifier.display(), False);
        for (int i = 0; i < ms / 10; i++) {
            notifier.yield();
            usleep(10000);
        }
    }
    // Runs the loop until `done` holds (at most `ms`), sleeping between
    // checks on the X connection: an event wakes it at once; the short cap
    // on each sleep lets the kit's timers run.
    template <class P>
    static bool waitFor(P done, int ms = 10000)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Display *d = notifier.display();
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            XSync(d, False);
            if (!XPending(d)) {
                pollfd pf{ConnectionNumber(d), POLLIN, 0};
                poll(&pf, 1, int(std::min<long>(left.count(), 20)));
            }
            notifier.yield();
        }
        return true;
    }
    // Whether X shows the widget's window.
    static bool viewable(Widget w)
    {
        XWindowAttributes a;
        return w && XtIsRealized(w) && XGetWindowAttributes(notifier.display(), XtWindowOfObject(w), &a) &&
               a.map_state == IsViewable;
    }
    // Whether any pixel of the rectangle of the widget's window is black
    // (ink of a label or a mark).
    static bool inkIn(Widget w, int x, int y, int width, int height)
    {
        XSync(notifier.display(), False);
        XImage *img = XGetImage(notifier.display(), XtWindow(w), x, y, unsigned(width), unsigned(height), AllPlanes,
                                ZPixmap);
        bool ink = false;
        for (int j = 0; img && j < height && !ink; ++j)
            for (int i = 0; i < width && !ink; ++i)
                ink = (XGetPixel(img, i, j) & 0xffffff) == 0;
        if (img)
            XDestroyImage(img);
        return ink;
    }
    int xdo(const std::string &args)
    {
        XSync(notifier.display(), False);
        return system(("DISPLAY=" + display() + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    // A real pointer click in the middle of a widget. (No --sync: it waits
    // for ever when the pointer is already there.)
    void click(Widget w)
    {
        ASSERT_NE(w, nullptr);
        // A dialog managed a moment ago may not be on the screen yet.
        waitFor([&] { return viewable(w); }, 3000);
        waitFor(caughtUp, 3000);
        Position x = 0, y = 0;
        XtTranslateCoords(w, w->core.width / 2, w->core.height / 2, &x, &y);
        // A window that went a moment ago (a dialog closed, under a window
        // manager its frame too) may still cover the point: the click waits,
        // a while at most, until the point shows the widget's own window
        // (its uncovering reaches the program as an expose).
        waitFor([&] { return showsAt(w, x, y); }, 5000);
        EXPECT_EQ(xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 click 1"), 0);
    }
    // Whether the middle of the widget shows on the screen.
    bool showsAt(Widget w)
    {
        Position x = 0, y = 0;
        XtTranslateCoords(w, w->core.width / 2, w->core.height / 2, &x, &y);
        return showsAt(w, x, y);
    }
    // Whether the screen point x, y shows the widget's window (or one
    // inside it): the deepest mapped window there, by stacking order.
    bool showsAt(Widget w, int x, int y)
    {
        Display *d = notifier.display();
        Window root = DefaultRootWindow(d), at = root, child = 0;
        int cx = 0, cy = 0;
        while (XTranslateCoordinates(d, root, at, x, y, &cx, &cy, &child) && child)
            at = child;
        return insideWindow(at, XtWindowOfObject(w));
    }
    std::string faultLog() { return slurp(home_.file(".ruduvozerror")); }
    // Debian's mwm on the test's display, with the test's resource file.
    // Under mwm already, the test takes over the one running.
    std::unique_ptr<Mwm> startMwm()
    {
        if (wm_)
            return std::move(wm_);
        return std::make_unique<Mwm>(display(), home_.write(".mwmrc", slurp(sourcePath("navigator/ui/kit/tests/mwmrc"))),
                                     home_.path());
    }
    // What the window manager sends when the user closes a window.
    static void wmClose(Widget shell)
    {
        Display *d = notifier.display();
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = XtWindow(shell);
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev);
    }

    TempDir home_;
    std::unique_ptr<Xvfb> x_;
    std::vector<std::string> argv_;
    std::unique_ptr<After> watchdog_;
    std::unique_ptr<Mwm> wm_;
};

}  // namespace kitgui
