// The kit in a real program under Xvfb: the event trace that "-Xevents"
// turns on, driven by real xdotool clicks and keys, and the icons the
// window manager is given, read back from the server.
#include <gtest/gtest.h>

#include "celvane/testsupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace celvane::test;

namespace {

// Each test gets its own X server, a connection of its own to it and an empty-handed HOME
// directory. run() has to come first in a test, since xdo() needs a window to aim at and traced()
// reads the log of the process that run() started. It may be called again, which replaces the
// process.
class KitProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        x_ = std::make_unique<Xvfb>(800, 600);
        dpy_ = XOpenDisplay(x_->display().c_str());
        ASSERT_NE(dpy_, nullptr);
    }
    // gtest calls this even when the assertion in SetUp() failed, so the connection may still be
    // null here.
    void TearDown() override
    {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    // Starts the program and answers its window.
    Window run(std::vector<std::string> args, const TempDir *cwd = nullptr)
    {
        Process::Options o;
        o.env = {{"DISPLAY", x_->display()}, {"HOME", home_.path()}};
        if (cwd)
            o.cwd = cwd->path();
        // The executable's path goes in front, so the caller passes options only.
        args.insert(args.begin(), testProgram("views_kit_window"));
        prog_ = std::make_unique<Process>("kitwindow", args, o);
        prog_->start();
        // The program prints this line after XSync(), so once it is seen the window exists on the
        // server. A result of 0 means it never came; no real window has that id.
        if (!prog_->waitForLine("window 0x"))
            return 0;
        std::smatch m;
        // The matches in m point into this string, so it must be a named copy that outlives the
        // search.
        std::string log = prog_->log();
        if (!std::regex_search(log, m, std::regex("window (0x[0-9a-f]+)")))
            return 0;
        return Window(strtoul(m[1].str().c_str(), nullptr, 16));
    }
    int xdo(const std::string &args)
    {
        return system(("DISPLAY=" + x_->display() + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    bool inside(Window w, Window top)
    {
        // Climbs from w towards the root, whose parent is 0 and ends the loop. The limit of 20
        // levels bounds the walk.
        for (int i = 0; i < 20 && w; i++) {
            if (w == top)
                return true;
            Window root, parent, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy_, w, &root, &parent, &kids, &n))
                return false;
            // Only the parent matters here, but Xlib allocates the list of children, and leaves it
            // null when there are none.
            if (kids)
                XFree(kids);
            w = parent;
        }
        return false;
    }
    // The trace lines of one event kind in the program's output.
    std::vector<Window> traced(const std::string &name, int number)
    {
        std::vector<Window> out;
        std::istringstream in(prog_->log());
        // The whole line must match: "KeyPress 2 0x40000a" yields window 0x40000a for the name
        // KeyPress and number 2, while a line with anything more on it is passed over.
        std::regex line("^" + name + " " + std::to_string(number) + " 0x([0-9a-f]+)$");
        std::smatch m;
        for (std::string l; std::getline(in, l);)
            if (std::regex_match(l, m, line))
                out.push_back(Window(strtoul(m[1].str().c_str(), nullptr, 16)));
        return out;
    }

    // Members are destroyed in reverse order, so the process goes first, then its home directory,
    // and the server last.
    std::unique_ptr<Xvfb> x_;
    Display *dpy_ = nullptr;
    TempDir home_;
    std::unique_ptr<Process> prog_;
};

TEST_F(KitProgram, TheEventTraceWritesOneLinePerEventOnlyWhenAsked)
{
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "-Xevents" : "no trace");
        Window top = run(asked ? std::vector<std::string>{"-Xevents"} : std::vector<std::string>{});
        ASSERT_NE(top, 0u) << prog_->log();
        // The point is relative to the window and falls within the 240 by 160 view.
        ASSERT_EQ(xdo("mousemove --window " + std::to_string(top) + " 60 60"), 0);
        usleep(200000);
        // Focus follows the pointer on a bare server: the key goes to the view.
        ASSERT_EQ(xdo("click 1"), 0);
        ASSERT_EQ(xdo("key x"), 0);
        if (asked) {
            // The key's release is the last input sent, so when its line is there the lines of the
            // click and the key press are there too.
            ASSERT_TRUE(prog_->waitForLine("KeyRelease 3 0x")) << prog_->log();
            auto presses = traced("ButtonPress", ButtonPress);
            ASSERT_EQ(presses.size(), 1u) << "one click, one line:\n" << prog_->log();
            // The press may be reported on a child window, so any descendant of the outer window
            // counts.
            EXPECT_TRUE(inside(presses[0], top)) << std::hex << presses[0] << " is not the program's";
            EXPECT_EQ(traced("ButtonRelease", ButtonRelease).size(), 1u);
            EXPECT_EQ(traced("KeyPress", KeyPress).size(), 1u);
            EXPECT_FALSE(traced("Expose", Expose).empty()) << "the view was drawn";
        } else {
            // Without a trace there is no line to wait for; the pause gives unwanted lines time to
            // appear.
            usleep(500000);
            EXPECT_EQ(prog_->log().find("ButtonPress"), std::string::npos) << prog_->log();
            EXPECT_EQ(prog_->log().find("KeyPress"), std::string::npos);
        }
        prog_->stop();
    }
}

// A point of the icon and the colour expected there, each part from 0 to 255.
struct Pixel {
    int x, y;
    unsigned r, g, b;
};

TEST_F(KitProgram, ViewIconsReachTheWindowManagerWithTheirPictureAndName)
{
    // In an X bitmap the lowest bit is the leftmost pixel and rows fill whole bytes. Twelve pixels
    // take two bytes, so 0x0f sets x 0 to 3, and x 4 is the first clear one.
    TempDir dir;
    // 12 x 2: the first row's left four pixels set, everything else clear.
    dir.write("arrow.xbm", "#define arrow_width 12\n#define arrow_height 2\n"
                           "static unsigned char arrow_bits[] = {\n 0x0f, 0x00, 0x00, 0x00 };\n");
    // A null iconName or file skips that check, and an empty pixel list leaves only the size to be
    // compared.
    struct Case {
        std::vector<std::string> args;
        const char *iconName;
        const char *file;   // the file a named icon was read from
        int w, h;
        std::vector<Pixel> pixels;
    } cases[] = {
        // From a bitmap: black on white.
        {{"-bitmap-icon", dir.file("arrow.xbm"), "-icon-name", "Arrow View"}, "Arrow View", nullptr, 12, 2,
         {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {4, 0, 255, 255, 255}, {0, 1, 255, 255, 255}}},
        // From a name found in the working directory, in its colour on grey.
        {{"-named-icon", "arrow", "255,0,0"}, nullptr, "./arrow.xbm", 12, 2,
         {{1, 0, 255, 0, 0}, {11, 1, 192, 192, 192}}},
        // From a name along the system's bitmaps.
        {{"-named-icon", "xlogo16", "0,128,0", "-icon-name", "Logo"}, "Logo", "/usr/include/X11/bitmaps/xlogo16", 16, 16, {}},
        // A name that finds nothing: a plain square of the colour.
        {{"-named-icon", "no-such-picture", "0,0,255"}, nullptr, "", 16, 16,
         {{0, 0, 0, 0, 255}, {15, 15, 0, 0, 255}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        // The directory becomes the program's working directory, which is how the bare name
        // "arrow" is found as ./arrow.xbm.
        Window top = run(c.args, &dir);
        ASSERT_NE(top, 0u) << prog_->log();
        if (c.file) {
            // This line is printed before the window line that run() waits for, so the log already
            // holds it.
            EXPECT_NE(prog_->log().find("icon file \"" + std::string(c.file) + "\""), std::string::npos)
                << prog_->log();
        }
        XWMHints *hints = XGetWMHints(dpy_, top);
        ASSERT_NE(hints, nullptr);
        ASSERT_TRUE(hints->flags & IconPixmapHint) << prog_->log();
        // The pixmap's id is copied out before the hints are freed. The pixmap itself belongs to
        // the program, which must keep running until the picture has been read.
        Pixmap icon = hints->icon_pixmap;
        XFree(hints);
        Window root;
        int x, y;
        unsigned w = 0, h = 0, border, depth;
        ASSERT_TRUE(XGetGeometry(dpy_, icon, &root, &x, &y, &w, &h, &border, &depth));
        EXPECT_EQ(int(w), c.w);
        EXPECT_EQ(int(h), c.h);
        XImage *img = XGetImage(dpy_, icon, 0, 0, w, h, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        Colormap cm = DefaultColormap(dpy_, DefaultScreen(dpy_));
        for (const Pixel &p : c.pixels) {
            XColor col;
            // The image holds pixel values, not colours, so the default colormap has to translate
            // them.
            col.pixel = XGetPixel(img, p.x, p.y);
            XQueryColor(dpy_, cm, &col);
            // X gives each part in 16 bits and the high byte is compared: 0xc0c0 becomes 192.
            EXPECT_EQ(col.red >> 8, p.r) << "at " << p.x << "," << p.y;
            EXPECT_EQ(col.green >> 8, p.g) << "at " << p.x << "," << p.y;
            EXPECT_EQ(col.blue >> 8, p.b) << "at " << p.x << "," << p.y;
        }
        XDestroyImage(img);
        if (c.iconName) {
            char *name = nullptr;
            ASSERT_TRUE(XGetIconName(dpy_, top, &name));
            EXPECT_STREQ(name, c.iconName);
            XFree(name);
        }
        prog_->stop();
    }
}

}  // namespace
