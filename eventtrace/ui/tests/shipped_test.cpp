// The guide's visualiser example as a user runs it: the block copied from
// the documentation into view.tcl, run with the shipped winscriptsh on a
// generator log in a fresh HOME, under Xvfb alone and under mwm. Its frame
// must come up on the screen, stay until the user closes it from its File
// menu, and show each step of the script.
#include "shipped.h"

#include <sys/wait.h>


using namespace celvane::test;
using namespace shipped;

namespace {
std::string artifacts(const std::string &what, bool wm) { return artifactsDir("jevron", wm, what); }

const char *kView = "# view.tcl, run as: winscriptsh view.tcl run1.jvr";

// a desk with a generator log in its HOME
struct LogDesk : Desk {
    explicit LogDesk(bool wm) : Desk(wm), log(home.file("run1.jvr"))
    {
        std::string gen = "python3 " + sourcePath("eventtrace/tests/jvgen.py") + " large --records 2000 -o " + log;
        int st = -1;
        pipeOutput(gen + " 2>&1", &st);
        EXPECT_EQ(st, 0);
    }
    std::string log;
};

class ShippedView : public ::testing::TestWithParam<bool> {};

TEST_P(ShippedView, ComesUpOnTheScreenStaysAndCloses)
{
    bool wm = GetParam();
    std::string example = docBlock(kView);
    ASSERT_NE(example, "") << "the view.tcl example is not in the guide";
    LogDesk d(wm);
    std::string file = d.home.write("view.tcl", example);
    auto start = std::chrono::steady_clock::now();
    Process p("winscriptsh", {program("winscriptsh"), file, d.log}, d.o);
    p.start();
    unsigned long win = findWindow(d.o, "^Jevron - run1.jvr$", milliseconds(20000));
    ASSERT_NE(win, 0u) << p.log();
    auto shown = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("the frame shown %lld ms after start\n", (long long)shown.count());
    EXPECT_EQ(p.wait(milliseconds(1000)), -1) << "the shell ended with its frame up:\n" << p.log();
    XScreen screen(d.x.display());
    savePng(screen.grab(), artifacts("view", wm) + "/shown.png");
    // the frame and the window manager's decoration around it on the screen
    XScreen::Box b = screen.outer(win);
    EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= screen.width() && b.y + b.h <= screen.height())
        << b.x << "," << b.y << " " << b.w << "x" << b.h;
    // File, then its last item, Close
    std::vector<unsigned long> before = screen.popups();
    ASSERT_EQ(xdotool(d.o, {"mousemove", "--window", std::to_string(win), "20", "9", "click", "1"}), 0);
    XScreen::Box menu;
    auto until = std::chrono::steady_clock::now() + milliseconds(5000);
    // the File menu drops from the menu bar: its corner lies inside the frame
    XScreen::Box frame = screen.inner(win);
    auto dropped = [&](const XScreen::Box &m) {
        return m.w > 0 && m.x >= frame.x && m.x < frame.x + frame.w && m.y >= frame.y && m.y < frame.y + frame.h / 2;
    };
    // and the same box twice running: a pop-up the layer maps and then moves
    // is not yet where its items will be
    XScreen::Box last;
    for (;;) {
        menu = screen.popup(before);
        if (dropped(menu) && menu.x == last.x && menu.y == last.y && menu.w == last.w && menu.h == last.h)
            break;
        if (std::chrono::steady_clock::now() >= until)
            break;
        last = menu;
        xdotool(d.o, {"getmouselocation"});
    }
    if (!before.empty())
        std::printf("%zu pop-up(s) already up before the click\n", before.size());
    ASSERT_TRUE(dropped(menu)) << "no File menu (" << menu.x << "," << menu.y << " " << menu.w << "x" << menu.h << ")\n"
                               << p.log();
    savePng(screen.grab(), artifacts("view", wm) + "/file-menu.png");
    xdotool(d.o, {"mousemove", std::to_string(menu.x + 20), std::to_string(menu.y + menu.h - 10), "click", "1"});
    int st = p.wait(milliseconds(20000));
    ASSERT_NE(st, -1) << "the shell did not end with its frame closed:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), 0) << p.log();
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
}

// zooming, an interval and the white background each reach the screen
// while the shell waits between the commands in vwait
TEST_P(ShippedView, StepsReachTheScreen)
{
    bool wm = GetParam();
    std::string example = docBlock(kView);
    ASSERT_NE(example, "");
    LogDesk d(wm);
    std::string file = d.home.write("view.tcl", example);
    stepThrough(d.x.display(), d.o, file, {d.log}, "^Jevron - run1.jvr$",
                {"jvTargetDocCreate", "zoomIn", "zoomOut", "onIntervalChange", "jvDisplaySet"},
                artifacts("view-steps", wm));
}

INSTANTIATE_TEST_SUITE_P(Jevron, ShippedView, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &i) {
    return std::string(i.param ? "UnderMwm" : "NoWindowManager");
});
}  // namespace
