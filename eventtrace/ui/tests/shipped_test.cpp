// The guide's visualiser example as a user runs it: the block copied from
// the documentation into view.tcl, run with the shipped winscriptsh on a
// generator log in a fresh HOME, under Xvfb alone and under mwm. Its frame
// must come up on the screen, stay until the user closes it from its File
// menu, and show each step of the script.
#include "shipped.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <functional>
#include <regex>
#include <sstream>


using namespace celvane::test;
using namespace shipped;

namespace {
std::string artifacts(const std::string &what, bool wm) { return artifactsDir("jevron", wm, what); }

const char *kView = "# view.tcl, run as: winscriptsh view.tcl run1.jvr";

// The box of the pop-up menu a click opened (not one of `before`), once it
// holds still between two looks; w 0 when none came within five seconds.
XScreen::Box shownMenu(XScreen &screen, const std::vector<unsigned long> &before)
{
    XScreen::Box menu, last;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
         std::chrono::steady_clock::now() < until;) {
        menu = screen.popup(before);
        if (menu.w > 40 && menu.x == last.x && menu.y == last.y && menu.w == last.w && menu.h == last.h)
            return menu;
        last = menu;
    }
    return XScreen::Box {};
}

// The bands of rows with ink in a box (a menu's items, top to bottom), as
// {first row, after the last}; a blank of up to three rows stays inside a
// band, so that an item's underlined mnemonic is part of its item.
std::vector<std::pair<int, int>> inkBands(const Shot &s, const XScreen::Box &b)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = b.y + 1; y < b.y + b.h - 1; y++) {
        bool inked = false;
        for (int x = b.x + 4; x < b.x + b.w - 4 && !inked; x++)
            inked = dark(s.at(x, y));
        if (!inked)
            continue;
        if (!bands.empty() && y - bands.back().second <= 3)
            bands.back().second = y + 1;
        else
            bands.emplace_back(y, y + 1);
    }
    return bands;
}

// What a box of the screen says, read by OCR from a grab of it enlarged;
// psm 7 reads one line, 6 a block of them.
std::string readBox(XScreen &screen, const XScreen::Box &b, const std::string &png, int psm)
{
    Shot now = screen.grab(), cut;
    cut.w = b.w;
    cut.h = b.h;
    for (int y = 0; y < cut.h; y++)
        for (int x = 0; x < cut.w; x++)
            cut.px.push_back(now.at(b.x + x, b.y + y));
    savePng(cut, png);
    int st = -1;
    pipeOutput("convert '" + png + "' -colorspace Gray -resize 400% '" + png + ".big.png' 2>&1", &st);
    return pipeOutput("OMP_THREAD_LIMIT=1 tesseract '" + png + ".big.png' stdout --psm " + std::to_string(psm) +
                          " 2>/dev/null",
                      &st);
}

// What the frame's message pane says, read from the screen: the left half
// of the frame's bottom rows.
std::string messagePane(XScreen &screen, unsigned long win, const std::string &png)
{
    XScreen::Box b = screen.inner(win);
    return readBox(screen, XScreen::Box {b.x, b.y + b.h - 22, b.w / 2, 22}, png, 7);
}

// The message pane read until it holds `text` (ten seconds at most, each
// look a fresh reading of the screen); what it read last.
std::string messagePaneUntil(XScreen &screen, unsigned long win, const std::string &png, const std::string &text)
{
    std::string read;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
         read.find(text) == std::string::npos && std::chrono::steady_clock::now() < until;)
        read = messagePane(screen, win, png);
    return read;
}

// Where the first context's label is: the first ink of the labels' column
// below the menu bar, once the frame has drawn it; -1 when none came
// within ten seconds.
int firstLabelY(XScreen &screen, unsigned long win)
{
    XScreen::Box b = screen.inner(win);
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
         std::chrono::steady_clock::now() < until;) {
        Shot s = screen.grab();
        for (int y = b.y + 50; y < b.y + b.h / 2; y++)
            for (int x = b.x + 5; x < b.x + 60; x++)
                if (dark(s.at(x, y)))
                    return y + 4;
    }
    return -1;
}

// a desk with a generator log in its HOME (the generator's words)
struct LogDesk : Desk {
    explicit LogDesk(bool wm, const std::string &how = "large --records 2000") : Desk(wm), log(home.file("run1.jvr"))
    {
        std::string gen = "python3 " + sourcePath("eventtrace/tests/jvgen.py") + " " + how + " -o " + log;
        int st = -1;
        pipeOutput(gen + " 2>&1", &st);
        EXPECT_EQ(st, 0);
    }
    std::string log;
};

// the guide's view.tcl run by the shell on a generator log, its frame found
struct GuideView {
    explicit GuideView(bool wm, const std::string &how = "large --records 2000")
        : d(wm, how), file(d.home.write("view.tcl", docBlock(kView))), p("winscriptsh", {program("winscriptsh"), file, d.log},
                                                                       d.o)
    {
        p.start();
        win = findWindow(d.o, "^Jevron - run1.jvr$", milliseconds(20000));
    }
    // the pop-up menu that a click (xdotool's words) opens; w 0 when none
    XScreen::Box menuFrom(const std::vector<std::string> &click)
    {
        before = screen.popups();
        if (xdotool(d.o, click) != 0)
            return XScreen::Box {};
        return shownMenu(screen, before);
    }
    // Opens the File menu from the menu bar and clicks its item k (0:
    // Open..., Merge..., Save, Save As..., Print...), the open menu saved
    // to `shot`; "" once clicked, else what went wrong.
    std::string fileItem(size_t k, const std::string &shot)
    {
        XScreen::Box menu = menuFrom({"mousemove", "--window", std::to_string(win), "20", "9", "click", "1"});
        if (menu.w <= 0)
            return "no File menu\n" + p.log();
        auto items = inkBands(screen.grab(), menu);
        if (items.size() <= k)
            return "the File menu shows " + std::to_string(items.size()) + " items";
        savePng(screen.grab(), shot);
        if (xdotool(d.o, {"mousemove", std::to_string(menu.x + 30),
                          std::to_string((items[k].first + items[k].second) / 2), "click", "1"}) != 0)
            return "xdotool failed";
        return "";
    }
    // Save As... from the File menu (the menu saved under `dir`): its
    // chooser's window, 0 when none came
    unsigned long saveAsChooser(const std::string &dir)
    {
        if (fileItem(3, dir + "/file-menu.png") != "")
            return 0;
        return findWindow(d.o, "^Save As$", milliseconds(10000));
    }
    // whether the Save As chooser went within ten seconds
    bool saveAsGone()
    {
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             xdotool(d.o, {"search", "--onlyvisible", "--name", "^Save As$"}) == 0;)
            if (std::chrono::steady_clock::now() >= until)
                return false;
        return true;
    }
    LogDesk d;
    std::string file;
    Process p;
    unsigned long win = 0;
    XScreen screen {d.x.display()};
    std::vector<unsigned long> before;  // the pop-ups up before the last menu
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

// The columns of a timeline's graph in its frame's box b: right of the
// 100 pixels of labels, left of the vertical scroll bar.
struct Graph {
    explicit Graph(const XScreen::Box &b) : left(b.x + 102), right(b.x + b.w - 24) {}
    int left, right;
};

// an executing bar's pixel: the first processor's green, the second's magenta
bool green(uint32_t p) { return (p >> 8 & 0xFF) >= 100 && (p >> 16 & 0xFF) < 90 && (p & 0xFF) < 90; }
bool magenta(uint32_t p) { return (p >> 16 & 0xFF) >= 200 && (p >> 8 & 0xFF) < 90 && (p & 0xFF) >= 200; }

// The columns of the graph where the row of a label (its band of ink)
// has a pixel that passes `is` within 6 rows of its line, left to right.
std::vector<int> rowColumns(const Shot &s, std::pair<int, int> label, const Graph &g, bool (*is)(uint32_t))
{
    std::vector<int> cols;
    int mid = (label.first + label.second) / 2;
    for (int x = g.left; x < g.right; x++) {
        bool on = false;
        for (int y = mid - 6; y <= mid + 6 && !on; y++)
            on = is(s.at(x, y));
        if (on)
            cols.push_back(x);
    }
    return cols;
}

// The screen once the frame shows `rows` labels (their bands of ink) and
// `drawn` holds for them (ten seconds at most), saved to `png`.
Shot labelledShot(XScreen &screen, unsigned long win, size_t rows, std::vector<std::pair<int, int>> &labels,
                  const std::function<bool(const Shot &)> &drawn, const std::string &png)
{
    const XScreen::Box b = screen.inner(win);
    Shot s;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
         std::chrono::steady_clock::now() < until;) {
        s = screen.grab();
        labels = inkBands(s, XScreen::Box {b.x + 5, b.y + 50, 60, b.h - 100});
        if (labels.size() == rows && drawn(s))
            break;
    }
    savePng(s, png);
    return s;
}

// The guide's own log (tA runs, then tB, then tC; its last record
// switches to idle) as the guide's view.tcl leaves it: white, from 0.01 s
// to 0.021 s. Idle runs from that last switch only, so its row holds no
// executing bar; it was drawn running from the log's start beside tA.
// tA's bar up to its switch at 0.02 s shows that the rows are read.
TEST_P(ShippedView, IdleRunsOnlyFromTheSwitchIntoIt)
{
    bool wm = GetParam();
    GuideView v(wm, "scenario task_reuse");
    ASSERT_NE(v.win, 0u) << v.p.log();
    ASSERT_TRUE(v.p.waitForLine("tB tC tA idle\n", milliseconds(20000))) << "the rows' order\n" << v.p.log();
    const XScreen::Box b = v.screen.inner(v.win);
    const Graph g(b);
    std::vector<std::pair<int, int>> rows;
    // the last step of the script (the white background) drawn
    Shot s = labelledShot(
        v.screen, v.win, 4, rows,
        [&](const Shot &s) {
            return s.at(g.right - 10, b.y + b.h - 60) == 0xFFFFFF && !rowColumns(s, rows[2], g, green).empty();
        },
        artifacts("idle-row", wm) + "/view.png");
    ASSERT_EQ(rows.size(), 4u) << "label rows";
    EXPECT_GT((int)rowColumns(s, rows[2], g, green).size(), (g.right - g.left) * 8 / 10) << "tA runs over most of the view";
    EXPECT_EQ(rowColumns(s, rows[3], g, green).size(), 0u) << "idle drawn running before the switch into it";
    v.p.stop();
}

// Two generator logs in a fresh HOME, run1.jvr and run2.jvr of the
// generator's scenarios `first` and `second`, and the shell running
// `script` on them, its frame found.
struct MergedRun {
    MergedRun(bool wm, const std::string &first, const std::string &second, const std::string &script)
        : d(wm, "scenario " + first), file(write(second, script)), p("winscriptsh", {program("winscriptsh"), file}, d.o)
    {
        p.start();
        win = findWindow(d.o, "^Jevron - run1.jvr$", milliseconds(20000));
    }
    std::string write(const std::string &second, const std::string &script)
    {
        int st = -1;
        pipeOutput("python3 " + sourcePath("eventtrace/tests/jvgen.py") + " scenario " + second + " -o " +
                       d.home.file("run2.jvr") + " 2>&1",
                   &st);
        EXPECT_EQ(st, 0);
        return d.home.write("merge.tcl", script);
    }
    LogDesk d;
    std::string file;
    Process p;
    unsigned long win = 0;
};

// A second log merged in (its task tX running from its first record at
// 5 ms, before the first log's 10 ms) and the whole log shown: the view
// begins with tX's first record, so its magenta bar starts at the graph's
// left edge. The second log's records before its first time stamp used to
// count as time 0, and the view began 5 ms of nothing before it.
TEST_P(ShippedView, AMergedLogStartsWithItsFirstRecord)
{
    bool wm = GetParam();
    MergedRun r(wm, "task_reuse", "merge_second",
                "dllLoad jevron.dll\n"
                "proc intervalChanged {interval} {}\n"
                "jvTargetDocCreate run1.jvr\n"
                "jvEventBaseMerge run2.jvr\n"
                "zoomMax\n"
                "puts [jvContextList]\n");
    Process &p = r.p;
    unsigned long win = r.win;
    ASSERT_NE(win, 0u) << p.log();
    ASSERT_TRUE(p.waitForLine("tB tX.1 tC tA idle idle.1\n", milliseconds(20000))) << "the rows' order\n" << p.log();
    XScreen screen(r.d.x.display());
    const Graph g(screen.inner(win));
    std::vector<std::pair<int, int>> rows;
    Shot s = labelledShot(
        screen, win, 6, rows, [&](const Shot &s) { return !rowColumns(s, rows[1], g, magenta).empty(); },
        artifacts("merged-start", wm) + "/view.png");
    ASSERT_EQ(rows.size(), 6u) << "label rows";
    std::vector<int> tx = rowColumns(s, rows[1], g, magenta);
    ASSERT_FALSE(tx.empty()) << "no bar of tX";
    EXPECT_LE(tx.front(), g.left + 1) << "tX's bar begins " << tx.front() - g.left << " pixels into the view";
    p.stop();
}

// The horizontal scroll bar of a frame's view as box b of a grab shows
// it: the bar's columns [left, right), the arrows' width and the thumb's
// columns [from, to) in its trough; `fault` tells what is missing.
struct HBar {
    int left = 0, right = 0, arrow = 0, from = 0, to = 0;
    std::string fault;
};
HBar readHBar(const Shot &s, const XScreen::Box &b)
{
    HBar h;
    const uint32_t white = 0xFFFFFF;
    // grey edges of the bar's parts: their dark sides
    auto edge = [](uint32_t c) { return (c >> 16 & 0xFF) == (c >> 8 & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF); };
    // The bar's top edge is the first row of the frame's lower half that is
    // white nearly from the frame's left edge to the vertical bar: the
    // arrows' and the thumb's light edges and the trough between them,
    // broken only by the parts' dark sides. (The labels' column beside the
    // graph is grey, and the graph black or white beyond it.)
    int top = -1;
    for (int y = b.y + b.h / 2; y < b.y + b.h && top < 0; y++) {
        int whites = 0, span = b.w - 34;
        for (int x = b.x + 4; x < b.x + b.w - 30; x++)
            whites += s.at(x, y) == white;
        if (s.at(b.x + 4, y) == white && whites >= span * 9 / 10)
            top = y;
    }
    if (top < 0) {
        h.fault = "no horizontal scroll bar";
        return h;
    }
    h.left = b.x;
    while (h.left < b.x + 4 && s.at(h.left, top) != white)
        h.left++;
    // it ends where the grey corner beside the vertical bar begins
    h.right = b.x + b.w / 2;
    while (h.right < b.x + b.w && (s.at(h.right, top) == white || edge(s.at(h.right, top))))
        h.right++;
    // the left arrow is a square: its height down to its dark lower edge
    auto light = [](uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) > 150; };
    int y = top + 1;
    while (y < b.y + b.h && light(s.at(h.left + 4, y)))
        y++;
    h.arrow = y - top + 1;
    if (h.arrow < 8 || h.arrow > 40) {
        h.fault = "no arrow at the bar's left end (" + std::to_string(h.arrow) + " rows)";
        return h;
    }
    // the thumb: what is not the trough's white in the bar's middle row,
    // with its own light left edge
    int mid = top + h.arrow / 2, lo = h.left + h.arrow, hi = h.right - h.arrow;
    h.from = h.to = 0;
    for (int x = lo; x < hi; x++)
        if (s.at(x, mid) != white) {
            if (!h.from)
                h.from = std::max(lo, x - 1);
            h.to = x + 1;
        }
    if (!h.from)
        h.fault = "no thumb in the trough";
    return h;
}

// Two logs merged into one document and the view left or set as the
// table says: the horizontal thumb stands for the visible interval over
// the merged log's whole, read in pixels from the screen. The view's own
// report (intervalChanged) and the base's interval are checked against
// the logs' times first, so that the thumb is held to what it must show.
TEST_P(ShippedView, TheThumbIsTheViewOverTheMergedLog)
{
    bool wm = GetParam();
    const struct {
        const char *first, *second, *step;
        double viewStart, viewEnd, start, end;
    } cases[] = {
        // the second log begins earlier: the view of the first stays, now
        // the later part of the whole
        {"task_reuse", "merge_second", "", 0.01, 0.04, 0.005, 0.04},
        // the second log ends later: the view stays at the start
        {"merge_second", "task_reuse", "", 0.005, 0.02, 0.005, 0.04},
        // a view set inside the merged log
        {"task_reuse", "merge_second", "onIntervalChange \"0.015 0.025\"", 0.015, 0.025, 0.005, 0.04},
        // a log longer than a second shows its first; the merged one starts earlier
        {"packs", "merge_second", "", 0.1, 1.1, 0.005, 3.1},
    };
    int n = 0;
    for (auto &c : cases) {
        std::string name = std::string(c.first) + "+" + c.second + (*c.step ? "+step" : "");
        SCOPED_TRACE(name);
        MergedRun r(wm, c.first, c.second,
                    std::string("dllLoad jevron.dll\n"
                                "proc intervalChanged {interval} {puts \"view $interval\"}\n"
                                "jvTargetDocCreate run1.jvr\n"
                                "lassign [jvEventBaseCommand] cmd handle\n"
                                "jvEventBaseMerge run2.jvr\n") +
                        c.step +
                        "\nputs \"whole [jvEventBaseEval $handle $cmd interval]\"\n"
                        "puts merged\n");
        Process &p = r.p;
        ASSERT_NE(r.win, 0u) << p.log();
        ASSERT_TRUE(p.waitForLine("merged\n", milliseconds(20000))) << p.log();
        // what the view and the base say
        std::string log = p.log();
        double vs = -1, ve = -1, s = -1, e = -1;
        size_t at = log.rfind("view ");
        ASSERT_NE(at, std::string::npos) << log;
        std::sscanf(log.c_str() + at, "view %lf %lf", &vs, &ve);
        std::sscanf(log.c_str() + log.rfind("whole "), "whole %lf %lf", &s, &e);
        EXPECT_NEAR(vs, c.viewStart, 1e-6) << log;
        EXPECT_NEAR(ve, c.viewEnd, 1e-6) << log;
        EXPECT_NEAR(s, c.start, 1e-6) << log;
        EXPECT_NEAR(e, c.end, 1e-6) << log;
        // the thumb, once the frame has drawn it so (ten seconds at most)
        XScreen screen(r.d.x.display());
        const XScreen::Box b = screen.inner(r.win);
        HBar bar;
        int from = 0, to = 0;
        Shot shot;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             std::chrono::steady_clock::now() < until;) {
            shot = screen.grab();
            bar = readHBar(shot, b);
            double trough = bar.right - bar.left - 2 * bar.arrow, whole = c.end - c.start;
            from = bar.left + bar.arrow + (int)std::lround(trough * (c.viewStart - c.start) / whole);
            to = from + (int)std::lround(trough * (c.viewEnd - c.viewStart) / whole);
            if (bar.fault.empty() && std::abs(bar.from - from) <= 3 && std::abs(bar.to - to) <= 3)
                break;
        }
        savePng(shot, artifacts("merged-thumb", wm) + "/case" + std::to_string(++n) + ".png");
        ASSERT_EQ(bar.fault, "");
        EXPECT_NEAR(bar.from, from, 3) << "the thumb's left end; the bar " << bar.left << ".." << bar.right;
        EXPECT_NEAR(bar.to, to, 3) << "the thumb's right end; the bar " << bar.left << ".." << bar.right;
        p.stop();
    }
}

// A log that does not open: the shell shows only the command's result
// ("cannot open file", which reads as if view.tcl were missing), so the
// reason reaches standard error, with the system's reason for a log that
// is not there; the reason used to be kept in errorInfo only.
TEST_P(ShippedView, ALogThatDoesNotOpenSaysWhyOnStandardError)
{
    bool wm = GetParam();
    std::string example = docBlock(kView);
    ASSERT_NE(example, "");
    LogDesk d(wm);
    std::string file = d.home.write("view.tcl", example);
    // (no log: the user left out the script's argument)
    const struct {
        std::string log, why;
    } cases[] = {
        {d.home.file("missing.jvr"), "Could not load " + d.home.file("missing.jvr") + ": No such file or directory"},
        {d.home.write("empty.jvr", ""), "Invalid File: " + d.home.file("empty.jvr") + " is empty"},
        {"", "Could not load a log: its file name is empty"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.log);
        std::vector<std::string> words {program("winscriptsh"), file};
        if (!c.log.empty())
            words.push_back(c.log);
        Process p("winscriptsh", words, d.o);
        p.start();
        EXPECT_TRUE(p.waitForLine("Jevron: " + c.why + "\n", milliseconds(20000))) << p.log();
        // The shell's own line follows the reason in a write of its own.
        EXPECT_TRUE(p.waitForLine("cannot open file", milliseconds(20000))) << p.log();
        // (the reason comes after the open has failed: a view would be up by now)
        EXPECT_NE(xdotool(d.o, {"search", "--onlyvisible", "--name", "^Jevron - "}), 0) << "a view opened";
        XScreen screen(d.x.display());
        std::string shot = c.log.empty() ? "no-log" : c.log.substr(c.log.rfind('/') + 1);
        savePng(screen.grab(), artifacts("view-not-opened", wm) + "/" + shot + ".png");
        p.stop(9, milliseconds(0));
    }
}

// The time ruler of a timeline shown in box b of a grab: the graph's
// columns [left, right) and the labels over the ruler's ticks as runs of
// ink columns; `fault` tells what is missing when there is none.
struct Ruler {
    struct Run {
        int start, end;
    };
    int left = 0, right = 0;
    std::vector<Run> labels;
    std::string fault;
};
Ruler readRuler(const Shot &now, const XScreen::Box &b)
{
    Ruler r;
    // the ruler's face is a light grey (the system's button face)
    auto grey = [](uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) > 150; };
    auto ink = [](uint32_t c) { return (int)(c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) < 300; };
    // the graph: the longest black run of a row; its right end is where
    // the vertical scroll bar begins
    int left = 0, right = 0, row = 0;
    for (int y = b.y; y < b.y + b.h; y++)
        for (int x = b.x; x < b.x + b.w;) {
            int x0 = x;
            while (x < b.x + b.w && now.at(x, y) == 0)
                x++;
            if (x - x0 > right - left)
                left = x0, right = x, row = y;
            x = std::max(x, x0 + 1);
        }
    r.left = left;
    r.right = right;
    if (right - left <= b.w / 2) {
        r.fault = "no timeline in the window";
        return r;
    }
    // the ruler: the grey rows above it, labels over the bottom 7 rows' ticks
    auto greyRow = [&](int y) {
        int c = 0;
        for (int x = left; x < right; x++)
            c += grey(now.at(x, y));
        return c > (right - left) / 2;
    };
    int bottom = row;
    while (bottom > b.y && !greyRow(bottom))
        bottom--;
    if (bottom <= b.y + 30) {
        r.fault = "no ruler above the timeline";
        return r;
    }
    // the labels: runs of ink columns over the ticks, up to the window's edge
    int blank = 99;
    for (int x = left; x < b.x + b.w; x++) {
        bool any = false;
        for (int y = bottom - 29; y < bottom - 7 && !any; y++)
            any = x < right && ink(now.at(x, y));
        if (any) {
            if (blank > 5)
                r.labels.push_back({x, x + 1});
            r.labels.back().end = x + 1;
            blank = 0;
        } else {
            blank++;
        }
    }
    if (r.labels.size() < 3)
        r.fault = "the ruler shows no labels";
    return r;
}

// The time ruler's labels lie whole inside the timeline: a label that
// would run under the vertical scroll bar is left out, not drawn cut. The
// script takes the guide's commands on its standard input, as a user's
// script reading a terminal would; the ends of the intervals are spread so
// that for any font the last label of one of them would reach the edge.
TEST_P(ShippedView, RulerLabelsStayInsideTheTimeline)
{
    bool wm = GetParam();
    Desk d(wm);
    std::string log = d.home.file("run1.jvr");
    int st = -1;
    pipeOutput("python3 " + sourcePath("eventtrace/tests/jvgen.py") + " scenario task_reuse -o " + log + " 2>&1", &st);
    ASSERT_EQ(st, 0);
    std::string script = d.home.write("ruler.tcl", R"TCL(
dllLoad jevron.dll
proc intervalChanged {interval} {}
jvTargetDocCreate [lindex $argv 0]
fconfigure stdin -blocking 0 -buffering line
set n 0
proc next {} {
    if {[gets stdin line] >= 0} {
        uplevel #0 $line
        puts "<<done [incr ::n]>>"
        flush stdout
    } elseif {[eof stdin]} {
        fileevent stdin readable {}
    }
}
fileevent stdin readable next
puts "<<ready>>"
flush stdout
)TCL");
    Process::Options o = d.o;
    o.keepStdinPipe = true;
    Process p("winscriptsh", {program("winscriptsh"), script, log}, o);
    p.start();
    ASSERT_TRUE(p.waitForLine("<<ready>>", milliseconds(20000))) << p.log();
    unsigned long win = findWindow(d.o, "^Jevron - run1.jvr$", milliseconds(20000));
    ASSERT_NE(win, 0u) << p.log();
    XScreen screen(d.x.display());
    std::string dir = artifacts("ruler", wm);
    Shot before = screen.grab();
    int n = 0;
    for (const char *end : {"0.0390", "0.0392", "0.0394", "0.0396", "0.0398"}) {
        SCOPED_TRACE(end);
        p.send(std::string("onIntervalChange {0.01 ") + end + "}\n");
        ASSERT_TRUE(p.waitForLine("<<done " + std::to_string(++n) + ">>", milliseconds(10000))) << p.log();
        // the repaint has reached the screen when the window changed and
        // then holds still between two looks
        XScreen::Box b = screen.inner(win);
        Shot now = screen.grab(), last;
        auto until = std::chrono::steady_clock::now() + milliseconds(5000);
        while (now.sameIn(before, b.x, b.y, b.x + b.w, b.y + b.h) || !now.sameIn(last, b.x, b.y, b.x + b.w, b.y + b.h)) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the timeline did not repaint";
            last = now;
            now = screen.grab();
        }
        before = now;
        savePng(now, dir + "/interval-" + end + ".png");
        Ruler ruler = readRuler(now, b);
        ASSERT_EQ(ruler.fault, "");
        const int right = ruler.right, left = ruler.left;
        const std::vector<Ruler::Run> &runs = ruler.labels;
        int widest = 0;
        for (const Ruler::Run &r : runs)
            widest = std::max(widest, r.end - r.start);
        // every label here has as many digits as the widest: each has its
        // room before the edge
        for (const Ruler::Run &r : runs)
            EXPECT_LE(r.start + widest, right + 1)
                << "a label at x " << r.start - left << " is " << r.end - r.start << " of " << widest
                << " pixels wide, cut at the timeline's edge (x " << right - left << ")";
    }
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
    p.stop();
}

// A log whose events all share one time stamp: its frame showed an empty
// ruler, the view being that one instant wide, and Context State gave
// every point of it that same time. The ruler must mark the time from the
// log's stamp on, and a point its own time.
TEST_P(ShippedView, ALogOfOneTimeStampShowsARulerAndPointTimes)
{
    bool wm = GetParam();
    Desk d(wm);
    std::string log = d.home.file("one.jvr");
    int st = -1;
    std::string out = pipeOutput("python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import jvgen as g; "
                                 "open(sys.argv[2], \"wb\").write(g.encode([g.timebase(), g.config(0x100), "
                                 "g.task(0x100, b\"tA\", 100), (56, 40, []), (52, 40, [0x100, 100])]))' " +
                                     sourcePath("eventtrace/tests") + " " + log + " 2>&1",
                                 &st);
    ASSERT_EQ(st, 0) << out;
    std::string script = d.home.write("one.tcl", "dllLoad jevron.dll\nproc intervalChanged {interval} {}\n"
                                                 "jvTargetDocCreate [lindex $argv 0]\n");
    Process p("winscriptsh", {program("winscriptsh"), script, log}, d.o);
    p.start();
    unsigned long win = findWindow(d.o, "^Jevron - one.jvr$", milliseconds(20000));
    ASSERT_NE(win, 0u) << p.log();
    XScreen screen(d.x.display());
    // the frame's face once it has drawn it and holds still between two looks
    XScreen::Box b = screen.inner(win);
    Shot now, last;
    Ruler ruler;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);;) {
        now = screen.grab();
        if (now.sameIn(last, b.x, b.y, b.x + b.w, b.y + b.h) && (ruler = readRuler(now, b)).fault.empty())
            break;
        if (std::chrono::steady_clock::now() >= until)
            break;
        last = now;
    }
    std::string dir = artifacts("one-stamp", wm);
    savePng(now, dir + "/frame.png");
    ASSERT_EQ(ruler.fault, "") << p.log();
    // Context State at three quarters of the graph, on tA's row, from the
    // timeline's menu: the point is 0.75 s past the stamp at 40 ms
    int row = firstLabelY(screen, win);
    ASSERT_GT(row, 0) << "no context labels";
    std::vector<unsigned long> before = screen.popups();
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(ruler.left + 3 * (ruler.right - ruler.left) / 4),
                            std::to_string(row), "click", "3"}),
              0);
    ASSERT_GT(shownMenu(screen, before).w, 0) << "no timeline menu\n" << p.log();
    ASSERT_EQ(xdotool(d.o, {"key", "s"}), 0);
    unsigned long dlg = findWindow(d.o, "^Context State$", milliseconds(10000));
    ASSERT_NE(dlg, 0u) << "no Context State dialog\n" << p.log();
    // its fields, right of their labels: the lower ones, how long the
    // state lasted and, last, the point's time (the only time in ms there)
    XScreen::Box box = screen.inner(dlg);
    box.x += box.w / 3;
    box.w -= box.w / 3;
    box.y += box.h * 2 / 5;
    box.h = box.h * 7 / 20;
    std::string read, line;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
         line.empty() && std::chrono::steady_clock::now() < until;) {
        read = readBox(screen, box, dir + "/context-state.png", 4);
        std::istringstream in(read);
        for (std::string l; std::getline(in, l);)
            if (l.find(" ms") != std::string::npos)
                line = l;
    }
    double ms = 0;
    EXPECT_TRUE(sscanf(line.c_str(), "%lf ms", &ms) == 1 && ms > 700 && ms < 900)
        << "the point's time reads \"" << line << "\" in:\n" << read;
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
    p.stop();
}

// The context state report, opened from a context label's menu by a
// click at the menu item's place: its figures (times of six digits and a
// unit over the first second of a generated log) must stand whole in their
// columns, read back from the screen; columns too narrow for them used to
// end every figure in "...", the unit lost.
TEST_P(ShippedView, StateReportShowsItsFiguresWhole)
{
    bool wm = GetParam();
    LogDesk d(wm);
    std::string file = d.home.write("report.tcl", "dllLoad jevron.dll\nproc intervalChanged {interval} {}\n"
                                                  "jvTargetDocCreate [lindex $argv 0]\n");
    Process p("winscriptsh", {program("winscriptsh"), file, d.log}, d.o);
    p.start();
    unsigned long win = findWindow(d.o, "^Jevron - run1.jvr$", milliseconds(20000));
    ASSERT_NE(win, 0u) << p.log();
    XScreen screen(d.x.display());
    std::string dir = artifacts("state-report", wm);
    XScreen::Box b = screen.inner(win);
    int labelY = firstLabelY(screen, win);
    ASSERT_GE(labelY, 0) << "no context label drawn\n" << p.log();
    std::vector<unsigned long> before = screen.popups();
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(b.x + 20), std::to_string(labelY), "click", "3"}), 0);
    // the label's menu: its one separator, the state report the item under it
    XScreen::Box menu = shownMenu(screen, before);
    ASSERT_GT(menu.w, 0) << "no label menu\n" << p.log();
    int separator = -1;
    {
        Shot s = screen.grab();
        for (int y = menu.y + 4; y < menu.y + menu.h - 4 && separator < 0; y++) {
            // (a line darker than the menu's face, across it)
            uint32_t c = s.at(menu.x + 10, y);
            bool shade = (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) < 500;
            int lined = 0;
            for (int x = menu.x + 10; x < menu.x + menu.w - 10; x++)
                lined += shade && s.at(x, y) == c;
            if (lined == menu.w - 20)
                separator = y;
        }
    }
    ASSERT_GE(separator, 0) << "no separator in the label menu";
    savePng(screen.grab(), dir + "/label-menu.png");
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(menu.x + 40), std::to_string(separator + 10), "click", "1"}),
              0);
    unsigned long dlg = findWindow(d.o, "^Context State$", milliseconds(10000));
    ASSERT_NE(dlg, 0u) << p.log();
    // the tally is on the screen when the list holds rows and the dialog
    // holds still between two looks
    XScreen::Box db = screen.inner(dlg);
    XScreen::Box list {db.x + 10, db.y + 74, db.w - 20, 180};
    Shot now, last;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the report showed no rows\n" << p.log();
        now = screen.grab();
        bool rows = !inkRuns(now, list, {list.y + 26, list.y + 60}, 3).empty();
        if (rows && now.sameIn(last, db.x, db.y, db.x + db.w, db.y + db.h))
            break;
        last = now;
    }
    savePng(now, dir + "/report.png");
    Shot cut;
    cut.w = list.w;
    cut.h = list.h;
    for (int y = 0; y < list.h; y++)
        for (int x = 0; x < list.w; x++)
            cut.px.push_back(now.at(list.x + x, list.y + y));
    std::string png = dir + "/report-list.png", big = dir + "/report-list-big.png";
    savePng(cut, png);
    int st = -1;
    pipeOutput("convert '" + png + "' -colorspace Gray -resize 400% '" + big + "' 2>&1", &st);
    ASSERT_EQ(st, 0);
    std::string read = pipeOutput("OMP_THREAD_LIMIT=1 tesseract '" + big + "' stdout --psm 6 2>/dev/null", &st);
    ASSERT_EQ(st, 0) << read;
    EXPECT_NE(read.find("Total"), std::string::npos) << read;
    EXPECT_EQ(read.find(".."), std::string::npos) << "figures cut short:\n" << read;
    EXPECT_EQ(read.find("\u2026"), std::string::npos) << "figures cut short:\n" << read;
    // each state's row: its count and four times, each with its unit
    std::istringstream lines(read);
    int rowsRead = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Total") == 0 || line.find("State") != std::string::npos || line.find_first_not_of(" ") ==
                                                                                        std::string::npos)
            continue;
        // (a number, then its unit: "s", "ms", "ns" or the micro sign's,
        // which the reading may take for a "u" or join to the number; a
        // sign drawn as the box of a missing character reads as none)
        static const std::regex time("\\d[\\d.]*\\s?(?:\xc2\xb5|u|m|n)?s(?![A-Za-z0-9])");
        auto units = std::distance(std::sregex_iterator(line.begin(), line.end(), time), std::sregex_iterator());
        EXPECT_EQ(units, 4) << "a row without its four times whole: " << line;
        rowsRead++;
    }
    EXPECT_GE(rowsRead, 1) << read;
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
    p.stop();
}

// A choice of the timeline's menu that runs a procedure of the scripts,
// which the guide's script does not define, chosen by `choose` (xdotool's
// words, given the menu's box) once the menu is up: told on standard error
// as `line` and in the message pane (read from the screen) with `word`.
void toldWhenTheScriptLacksIt(bool wm, const std::string &name,
                              const std::function<std::vector<std::string>(const XScreen::Box &)> &choose,
                              const std::string &line, const std::string &word)
{
    ASSERT_NE(docBlock(kView), "");
    GuideView v(wm);
    Process &p = v.p;
    unsigned long win = v.win;
    ASSERT_NE(win, 0u) << p.log();
    XScreen &screen = v.screen;
    std::string dir = artifacts(name, wm);
    XScreen::Box b = screen.inner(win);
    XScreen::Box menu =
        v.menuFrom({"mousemove", std::to_string(b.x + b.w / 2), std::to_string(b.y + b.h / 2), "click", "3"});
    ASSERT_GT(menu.w, 0) << "no timeline menu\n" << p.log();
    savePng(screen.grab(), dir + "/menu.png");
    ASSERT_EQ(xdotool(v.d.o, choose(menu)), 0);
    EXPECT_TRUE(p.waitForLine(line, milliseconds(10000))) << p.log();
    std::string read = messagePaneUntil(screen, win, dir + "/message.png", word);
    EXPECT_NE(read.find(word), std::string::npos) << "the message pane reads: " << read;
    savePng(screen.grab(), dir + "/told.png");
    EXPECT_EQ(p.wait(milliseconds(0)), -1) << "the shell ended:\n" << p.log();
    p.stop();
}

// Help from the timeline's menu goes to the scripts' jevronHelpShow; the
// guide's script defines none, and the choice used to do nothing at all.
// Chosen by a click at the menu item's place (its last: help on the
// legend), it is now told.
TEST_P(ShippedView, HelpWithoutAHelpProcedureSaysSo)
{
    toldWhenTheScriptLacksIt(
        GetParam(), "help",
        [](const XScreen::Box &menu) {
            return std::vector<std::string> {"mousemove", std::to_string(menu.x + 40),
                                             std::to_string(menu.y + menu.h - 10), "click", "1"};
        },
        "Jevron: No help shown: invalid command name \"jevronHelpShow\"\n", "No help shown");
}

// "Tool Tips" hands the switch to the scripts' showTooltips, which the
// guide's script lacks too: chosen by its underlined letter, it said
// nothing and only turned its check mark.
TEST_P(ShippedView, ToolTipsWithoutTheirProcedureSaySo)
{
    toldWhenTheScriptLacksIt(
        GetParam(), "tooltips", [](const XScreen::Box &) { return std::vector<std::string> {"key", "t"}; },
        "Jevron: Tool tips not switched: invalid command name \"showTooltips\"\n", "Tool tips not switched");
}

// The timeline menu's "Zoom To" holds the presets (the whole log first).
// Clicked at its place, its submenu must open beside it, on the screen; it
// opened as far below the menu as the menu was below the screen's top, for
// a menu in the middle of the screen past its bottom edge. Its first item,
// clicked, shows the whole log (the generator's 2000 records: 44.532 ms).
TEST_P(ShippedView, ZoomToOpensItsPresetsBesideIt)
{
    ASSERT_NE(docBlock(kView), "");
    GuideView v(GetParam());
    Process &p = v.p;
    ASSERT_NE(v.win, 0u) << p.log();
    XScreen &screen = v.screen;
    std::string dir = artifacts("zoom-to", GetParam());
    XScreen::Box b = screen.inner(v.win);
    XScreen::Box menu =
        v.menuFrom({"mousemove", std::to_string(b.x + b.w / 2), std::to_string(b.y + b.h * 2 / 3), "click", "3"});
    ASSERT_GT(menu.w, 0) << "no timeline menu\n" << p.log();
    // Zoom In, Zoom Out, Zoom To: the third item
    auto items = inkBands(screen.grab(), menu);
    ASSERT_GE(items.size(), 3u);
    int zoomTo = (items[2].first + items[2].second) / 2;
    ASSERT_EQ(xdotool(v.d.o, {"mousemove", std::to_string(menu.x + 40), std::to_string(zoomTo), "click", "1"}), 0);
    XScreen::Box sub;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "no submenu\n" << p.log();
        sub = shownMenu(screen, v.before);
        if (sub.w > 0 && (sub.x != menu.x || sub.y != menu.y))
            break;
    }
    savePng(screen.grab(), dir + "/presets.png");
    EXPECT_TRUE(sub.y >= 0 && sub.y + sub.h <= screen.height() && sub.x + sub.w <= screen.width())
        << "the presets at " << sub.x << "," << sub.y << " " << sub.w << "x" << sub.h << " run off the screen";
    EXPECT_LE(std::abs(sub.y - items[2].first), items[2].second - items[2].first + 8)
        << "the presets at y " << sub.y << ", their item at " << items[2].first;
    EXPECT_GE(sub.x, menu.x + menu.w - 4) << "the presets are not beside the menu";
    auto presets = inkBands(screen.grab(), sub);
    ASSERT_GE(presets.size(), 1u);
    ASSERT_EQ(xdotool(v.d.o, {"mousemove", std::to_string(sub.x + 30),
                              std::to_string((presets[0].first + presets[0].second) / 2), "click", "1"}),
              0);
    std::string read = messagePaneUntil(screen, v.win, dir + "/message.png", "44.532 ms");
    EXPECT_NE(read.find("44.532 ms"), std::string::npos) << "the message pane reads: " << read;
    savePng(screen.grab(), dir + "/whole-log.png");
    p.stop();
}

// File > Print... writes the page to jevron.ps in the working folder (no
// printer here); chosen by clicks at the menu's places, it used to leave
// the user no word of where the page went. The message pane says it.
TEST_P(ShippedView, PrintSaysWhereThePageWent)
{
    ASSERT_NE(docBlock(kView), "");
    GuideView v(GetParam());
    Process &p = v.p;
    ASSERT_NE(v.win, 0u) << p.log();
    XScreen &screen = v.screen;
    std::string dir = artifacts("print", GetParam());
    ASSERT_EQ(v.fileItem(4, dir + "/file-menu.png"), "");  // Print...
    std::string page = v.d.home.file("jevron.ps"), read;
    read = messagePaneUntil(screen, v.win, dir + "/message.png", "Printed to");
    EXPECT_NE(read.find("Printed to"), std::string::npos) << "the message pane reads: " << read;
    EXPECT_NE(read.find("jevron.ps"), std::string::npos) << "the message pane reads: " << read;
    struct stat st;
    EXPECT_EQ(stat(page.c_str(), &st), 0) << page;
    savePng(screen.grab(), dir + "/printed.png");
    p.stop();
}

// File > Save As..., chosen at its place in the menu, opens a chooser for
// the name to save to: it shows the names and types, and no "Open as
// read-only" box, which means nothing when saving (it used to show one).
TEST_P(ShippedView, SaveAsAsksNoReadOnlyChoice)
{
    ASSERT_NE(docBlock(kView), "");
    GuideView v(GetParam());
    Process &p = v.p;
    ASSERT_NE(v.win, 0u) << p.log();
    XScreen &screen = v.screen;
    std::string dir = artifacts("save-as", GetParam());
    unsigned long dlg = v.saveAsChooser(dir);
    ASSERT_NE(dlg, 0u) << "no Save As chooser\n" << p.log();
    // the chooser's whole face, read once it holds still between two looks
    XScreen::Box b = screen.inner(dlg);
    Shot now, last;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the chooser did not settle\n" << p.log();
        now = screen.grab();
        if (now.sameIn(last, b.x, b.y, b.x + b.w, b.y + b.h) && !now.sameIn(Shot {}, b.x, b.y, b.x + b.w, b.y + b.h))
            break;
        last = now;
    }
    savePng(now, dir + "/chooser.png");
    // (its lower part, left of the buttons: the name, the types and what
    // would stand under them)
    std::string read = readBox(screen, XScreen::Box {b.x, b.y + b.h - 110, b.w - 105, 110}, dir + "/chooser-lower.png", 6);
    EXPECT_NE(read.find("File name"), std::string::npos) << "the chooser reads:\n" << read;
    EXPECT_NE(read.find("All files"), std::string::npos) << "the chooser reads:\n" << read;
    EXPECT_EQ(read.find("read-only"), std::string::npos) << "the chooser reads:\n" << read;
    EXPECT_EQ(read.find("read only"), std::string::npos) << "the chooser reads:\n" << read;
    // Escape leaves it without saving, the frame still up
    ASSERT_EQ(xdotool(v.d.o, {"key", "Escape"}), 0);
    EXPECT_TRUE(v.saveAsGone()) << "Escape left the chooser up";
    EXPECT_EQ(p.wait(milliseconds(0)), -1) << "the shell ended:\n" << p.log();
    p.stop();
}

// Save As... onto the very log the frame shows (the user types its name
// and answers the chooser's "already exists" with Yes): the log was
// opened for writing, emptied, and then copied onto itself, so the user's
// log was left with nothing in it. It must keep every byte.
TEST_P(ShippedView, SaveAsOverItsOwnLogKeepsIt)
{
    GuideView v(GetParam());
    ASSERT_NE(v.win, 0u) << v.p.log();
    Process &p = v.p;
    const std::string before = readFile(v.d.log);
    ASSERT_GT(before.size(), 1000u);
    std::string dir = artifacts("save-over", GetParam());
    ASSERT_NE(v.saveAsChooser(dir), 0u) << "no Save As chooser\n" << p.log();
    // the name field has the keys when the chooser opens
    ASSERT_EQ(xdotool(v.d.o, {"type", "--delay", "30", "run1.jvr"}), 0);
    ASSERT_EQ(xdotool(v.d.o, {"key", "Return"}), 0);
    ASSERT_TRUE(p.waitForLine("already exists.\n", milliseconds(10000))) << p.log();
    savePng(v.screen.grab(), dir + "/replace.png");
    ASSERT_EQ(xdotool(v.d.o, {"key", "Return"}), 0);  // Yes, the default
    ASSERT_TRUE(v.saveAsGone()) << "the chooser stayed up\n" << p.log();
    // the save runs before the frame handles its next click: once the File
    // menu opens again, whatever the save did is done
    XScreen::Box menu = v.menuFrom({"mousemove", "--window", std::to_string(v.win), "20", "9", "click", "1"});
    ASSERT_GT(menu.w, 0) << "the frame handles no click after the save\n" << p.log();
    ASSERT_EQ(xdotool(v.d.o, {"key", "Escape"}), 0);
    std::string after = readFile(v.d.log);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the log changed";
    savePng(v.screen.grab(), dir + "/saved.png");
    EXPECT_EQ(p.wait(milliseconds(0)), -1) << "the shell ended:\n" << p.log();
    p.stop();
}

// Save As... to a new name: the frame shows the log under that name from
// then on, its title too (it kept the name the log was opened with, so
// the user could not tell which file the frame stands for).
TEST_P(ShippedView, SaveAsRetitlesTheFrame)
{
    GuideView v(GetParam());
    ASSERT_NE(v.win, 0u) << v.p.log();
    Process &p = v.p;
    std::string dir = artifacts("save-as-title", GetParam());
    ASSERT_NE(v.saveAsChooser(dir), 0u) << "no Save As chooser\n" << p.log();
    ASSERT_EQ(xdotool(v.d.o, {"type", "--delay", "30", "copy.jvr"}), 0);
    ASSERT_EQ(xdotool(v.d.o, {"key", "Return"}), 0);
    ASSERT_TRUE(v.saveAsGone()) << "the chooser stayed up\n" << p.log();
    EXPECT_EQ(findWindow(v.d.o, "^Jevron - copy.jvr$", milliseconds(10000)), v.win)
        << "the frame is not titled after the saved file\n" << p.log();
    EXPECT_EQ(readFile(v.d.home.file("copy.jvr")), readFile(v.d.log));
    savePng(v.screen.grab(), dir + "/saved-as.png");
    EXPECT_EQ(p.wait(milliseconds(0)), -1) << "the shell ended:\n" << p.log();
    p.stop();
}

// A script with a main window of its own and a log to show: the frame
// comes up under the main window's menu bar, which it used to cover (it
// opened at the screen's corner). A click at the bar's File, then at its
// item, reaches the script.
TEST_P(ShippedView, ANewFrameLeavesTheMainWindowsMenuBarReachable)
{
    bool wm = GetParam();
    LogDesk d(wm);
    std::string file = d.home.write("main.tcl", R"TCL(
mainWindowCreate -title "Main" -menu
menuCreate -name bar
menuItemAppend bar -popup -name File "&File"
menuItemAppend File -callback {puts "chose open."} "&Open"
windowMenuSet mainwindow bar
update
dllLoad jevron.dll
proc intervalChanged {interval} {}
jvTargetDocCreate [lindex $argv 0]
)TCL");
    Process p("winscriptsh", {program("winscriptsh"), file, d.log}, d.o);
    p.start();
    unsigned long main = findWindow(d.o, "^Main$", milliseconds(20000));
    ASSERT_NE(main, 0u) << p.log();
    unsigned long win = findWindow(d.o, "^Jevron - run1.jvr$", milliseconds(20000));
    ASSERT_NE(win, 0u) << p.log();
    XScreen screen(d.x.display());
    std::string dir = artifacts("main-window", wm);
    // both up, where the layer and the manager leave them: two looks alike
    Shot now = screen.grab(), last;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
         !now.sameIn(last, 0, 0, screen.width(), screen.height()) && std::chrono::steady_clock::now() < until;) {
        last = now;
        now = screen.grab();
    }
    savePng(now, dir + "/opened.png");
    XScreen::Box m = screen.inner(main), f = screen.outer(win);
    EXPECT_GE(f.y, m.y + 18) << "the frame (and its decoration) at y " << f.y << " covers the menu bar at y " << m.y;
    std::vector<unsigned long> before = screen.popups();
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(m.x + 20), std::to_string(m.y + 9), "click", "1"}), 0);
    XScreen::Box menu = shownMenu(screen, before);
    ASSERT_GT(menu.w, 0) << "no menu from the main window's bar\n" << p.log();
    savePng(screen.grab(), dir + "/main-file-menu.png");
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(menu.x + 30), std::to_string(menu.y + menu.h / 2), "click",
                            "1"}),
              0);
    EXPECT_TRUE(p.waitForLine("chose open.", milliseconds(10000))) << p.log();
    p.stop();
}

// A context label's pop-up menu, opened by a right click at the label,
// follows the pointer and the keys as the menu bar's menus do: the row
// under the pointer lights, End and Up move the light over the items that
// can be chosen (past the greyed ones), Return chooses (the state report
// comes up), Escape closes the menu, an item's letter chooses it.
TEST_P(ShippedView, PopUpMenusFollowThePointerAndTheKeys)
{
    ASSERT_NE(docBlock(kView), "");
    GuideView v(GetParam());
    Process &p = v.p;
    ASSERT_NE(v.win, 0u) << p.log();
    XScreen &screen = v.screen;
    std::string dir = artifacts("popup-keys", GetParam());
    XScreen::Box b = screen.inner(v.win);
    int labelY = firstLabelY(screen, v.win);
    ASSERT_GE(labelY, 0) << "no context label drawn\n" << p.log();
    auto open = [&] {
        return v.menuFrom({"mousemove", std::to_string(b.x + 20), std::to_string(labelY), "click", "3"});
    };
    auto key = [&](const char *k) { return xdotool(v.d.o, {"key", k}); };
    // whether the lit rows of the open menu are an item's (`row`, its ink):
    // the light begins a little above its text, and the text's white may
    // part it, so its top is what tells
    auto lights = [](std::pair<int, int> lit, std::pair<int, int> row) {
        return lit.second > 0 && lit.first >= row.first - 8 && lit.first < row.second;
    };
    auto litIn = [&](const XScreen::Box &menu, std::pair<int, int> row) {
        std::pair<int, int> lit;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
             std::chrono::steady_clock::now() < until && !lights(lit, row);)
            lit = highlightBand(screen.grab(), menu);
        return lit;
    };
    // a dialog of the menu's, found up and then closed by Escape
    auto closes = [&](const char *title) {
        unsigned long dlg = findWindow(v.d.o, title, milliseconds(10000));
        if (!dlg)
            return std::string("no ") + title + "\n" + p.log();
        savePng(screen.grab(), dir + "/dialog.png");
        key("Escape");
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             xdotool(v.d.o, {"search", "--onlyvisible", "--name", title}) == 0;)
            if (std::chrono::steady_clock::now() >= until)
                return std::string("Escape left ") + title + " up";
        return std::string();
    };
    XScreen::Box menu = open();
    ASSERT_GT(menu.w, 0) << "no label menu\n" << p.log();
    // Hide <context>, Hide All, then Expose and Show All Contexts greyed
    // (nothing is hidden: no ink of their own), Context State Report...,
    // Context Attributes...
    savePng(screen.grab(), dir + "/opened.png");
    auto items = inkBands(screen.grab(), menu);
    ASSERT_EQ(items.size(), 4u) << "the label menu shows " << items.size() << " items in black";
    ASSERT_EQ(xdotool(v.d.o, {"mousemove", std::to_string(menu.x + 40),
                              std::to_string((items[1].first + items[1].second) / 2)}),
              0);
    auto lit = litIn(menu, items[1]);
    savePng(screen.grab(), dir + "/pointed.png");
    EXPECT_TRUE(lights(lit, items[1])) << "the row under the pointer is not lit (lit: " << lit.first << "-"
                                       << lit.second << ")";
    const struct {
        const char *key;
        size_t item;
    } moves[] = {{"End", 3}, {"Up", 2}, {"Up", 1}, {"Down", 2}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.key);
        ASSERT_EQ(key(m.key), 0);
        lit = litIn(menu, items[m.item]);
        EXPECT_TRUE(lights(lit, items[m.item]))
            << "item " << m.item << " not lit (lit: " << lit.first << "-" << lit.second << ")";
    }
    savePng(screen.grab(), dir + "/moved.png");
    ASSERT_EQ(key("Return"), 0);
    EXPECT_EQ(closes("^Context State$"), "") << "Return on the report's item";
    // Escape closes a menu, nothing chosen
    menu = open();
    ASSERT_GT(menu.w, 0) << "no label menu the second time\n" << p.log();
    ASSERT_EQ(key("Escape"), 0);
    bool closed = false;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
         !closed && std::chrono::steady_clock::now() < until;)
        closed = screen.popup(v.before).w == 0;
    EXPECT_TRUE(closed) << "Escape left the menu up";
    // the underlined letter of Context Attributes... (its "t") chooses it
    menu = open();
    ASSERT_GT(menu.w, 0) << "no label menu the third time\n" << p.log();
    ASSERT_EQ(key("t"), 0);
    EXPECT_EQ(closes("^Context Attributes$"), "") << "the letter";
    p.stop();
}

INSTANTIATE_TEST_SUITE_P(Jevron, ShippedView, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &i) {
    return std::string(i.param ? "UnderMwm" : "NoWindowManager");
});
}  // namespace
