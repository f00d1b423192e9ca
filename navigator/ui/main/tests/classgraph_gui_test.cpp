// The Class View's lines on real trees, in the shipped ruduvoz under Xvfb
// (and under mwm) with a fresh HOME: make navigate's script on googletest's
// sources and on Qt 5's widgets examples (with Qt's include paths, which
// the script adds), then Display/Class View. Read off the screen, every
// line meets a box only at the middle of its left side (where a line comes
// in) or of its right side (where lines leave), never elsewhere on its
// edges, and the lines joined to a box lead to another box's side (or out
// of the part of the drawing on the screen). Long edges ran behind wide
// boxes: a line from one class to another passed under a third one's box,
// in at its top or its side and out at the other.
#include "drawnframes.h"
#include "ruduvozdriver.h"

#include <algorithm>
#include <sys/stat.h>

using namespace ruduvoztest;

namespace {

class ClassGraph : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : "-xvfb"; }
};

// A box as the screen shows it: the frame's top-left corner, the frame's
// width and the rows from its top edge to its bottom edge; the shadow, two
// pixels wide, lies a white pixel right of and below the frame, and the
// lines meet the box level with the middle of the box with its shadow.
struct Drawn {
    int x, y, w, h;
    int right() const { return x + w + 2; }    // the shadow's last column
    int bottom() const { return y + h + 3; }   // the shadow's last row
    int mid() const { return y + 2 + (h + 2) / 2; }
    bool holds(int px, int py) const { return px >= x && px <= right() && py >= y && py <= bottom(); }
};

// What is wrong with the lines of the canvas's visible part, one fault a
// line ("" when nothing); `boxes` gets the boxes found.
std::string lineFaults(Ruduvoz &r, const Widget &canvas, std::vector<Drawn> &boxes)
{
    boxes.clear();
    std::vector<unsigned long> px = r.xwatch->pixels(canvas.x, canvas.y, canvas.w, canvas.h);
    if (px.size() != size_t(canvas.w) * size_t(canvas.h))
        return "the canvas cannot be read";
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= canvas.w || y >= canvas.h ? 0xffffffUL : px[size_t(y) * size_t(canvas.w) + size_t(x)];
    };
    auto dark = [&](int x, int y) { return at(x, y) == 0x000000; };
    // Boxes of every state's colour: black, selected, shown, active,
    // excluded. A level line of 30 pixels or more is no box: a box has
    // its left side down from its top edge and white inside.
    for (unsigned long colour : {0x000000UL, 0x0000ffUL, 0xff0000UL, 0x00ff00UL, 0x606060UL})
        for (const Box &b : framesIn(r, canvas, colour)) {
            // Whole in the visible part: the top edge short of both sides
            // (the bottom edge is found below; the frames' own height may
            // stop at the label).
            Drawn d{b.x - canvas.x, b.y - canvas.y, b.w, 0};
            if (d.x < 2 || d.right() + 2 >= canvas.w || d.y < 1 || at(d.x + 1, d.y + 1) != 0xffffff)
                continue;
            // The bottom edge: down a white column inside the left side,
            // past the end of a line coming in and short of the label.
            int y = d.y + 1;
            while (y < canvas.h && y < d.y + 80 && at(d.x + 4, y) == 0xffffff)
                ++y;
            d.h = y - d.y;
            bool side = at(d.x + 4, y) == colour && d.h >= 10 && d.bottom() + 2 < canvas.h;
            for (int yy = d.y; yy <= y && side; ++yy)
                side = at(d.x, yy) == colour;
            if (side)
                boxes.push_back(d);
        }
    std::string faults;
    auto name = [](const Drawn &d) { return "the box at " + std::to_string(d.x) + "," + std::to_string(d.y); };
    // The ring of pixels just outside each box and its shadow: dark only
    // at the middle of the left side and of the right side.
    for (const Drawn &d : boxes) {
        for (int x = d.x - 1; x <= d.right() + 1; ++x)
            for (int y : {d.y - 1, d.bottom() + 1})
                if (dark(x, y))
                    faults += "a line meets the top or bottom of " + name(d) + " at " + std::to_string(x) + "," +
                              std::to_string(y) + "\n";
        for (int x : {d.x - 1, d.right() + 1})
            for (int y = d.y; y <= d.bottom(); ++y)
                if (dark(x, y) && std::abs(y - d.mid()) > 1)
                    faults += "a line meets the side of " + name(d) + " at " + std::to_string(x) + "," +
                              std::to_string(y) + ", not at its middle (row " + std::to_string(d.mid()) + ")\n";
    }
    // The lines between the boxes, each piece of connected dark pixels
    // outside them: it comes into a box's left side and leaves one's
    // right side, or runs out of the visible part.
    std::vector<int> seen(px.size(), 0);
    auto inBox = [&](int x, int y) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Drawn &d) { return d.holds(x, y); });
    };
    for (int y0 = 0; y0 < canvas.h; ++y0)
        for (int x0 = 0; x0 < canvas.w; ++x0) {
            if (!dark(x0, y0) || seen[size_t(y0) * size_t(canvas.w) + size_t(x0)] || inBox(x0, y0))
                continue;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            seen[size_t(y0) * size_t(canvas.w) + size_t(x0)] = 1;
            bool border = false, white = false, intoLeft = false, outOfRight = false;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                border = border || x <= 1 || y <= 1 || x >= canvas.w - 2 || y >= canvas.h - 2;
                // Lines run over the canvas's grey; what touches white is
                // a box the visible part cuts, not checked here.
                white = white || at(x - 1, y) == 0xffffff || at(x + 1, y) == 0xffffff ||
                        at(x, y - 1) == 0xffffff || at(x, y + 1) == 0xffffff;
                for (const Drawn &d : boxes) {
                    intoLeft = intoLeft || (x == d.x - 1 && std::abs(y - d.mid()) <= 1);
                    outOfRight = outOfRight || (x == d.right() + 1 && std::abs(y - d.mid()) <= 1);
                }
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= canvas.w || ny >= canvas.h || !dark(nx, ny) || inBox(nx, ny))
                            continue;
                        int &s = seen[size_t(ny) * size_t(canvas.w) + size_t(nx)];
                        if (!s)
                            s = 1, todo.push_back({nx, ny});
                    }
            }
            if (!border && !white && !(intoLeft && outOfRight))
                faults += "the line through " + std::to_string(x0) + "," + std::to_string(y0) +
                          (intoLeft ? " comes from no box's right side\n" : " goes into no box's left side\n");
        }
    return faults;
}

// The tree's Class View, opened from the Display menu once make navigate
// has the class list up: its canvas on the screen.
void openOnTree(Ruduvoz &r, const std::string &tree, const std::string &prj, Widget &canvas)
{
    r.env["ZORVAN_BASE"] = buildBase();
    r.env["LANG"] = "C.UTF-8";
    r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh"), tree});
    ASSERT_TRUE(r.waitWindow("Classes - " + prj, 240000)) << r.p->log() << r.dump();
    ASSERT_TRUE(r.menu("Display", "Class View")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("CLASS_VIEW_TITLE", prj), 60000)) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.shellPlaced("AppClassView", false) && r.inWindow("AppClassView", "XmDrawingArea", 1, canvas) &&
               canvas.w > 50;
    })) << r.dump();
}

// The lines of the visible part checked once its boxes are drawn, the
// picture kept; then the view paged down three times with clicks in the
// vertical scroll bar's trough, and checked again each time.
void expectLinesMissTheBoxes(Ruduvoz &r, Widget &canvas, const std::string &shot)
{
    auto check = [&](const std::string &name) {
        std::vector<Drawn> boxes;
        std::string faults;
        bool clean = r.xwatch->waitFor(
            [&] {
                // The canvas as it is now: the window may take its size
                // (grown to the lattice) after it was first found.
                Widget now;
                if (r.inWindow("AppClassView", "XmDrawingArea", 1, now) && now.w > 50)
                    canvas = now;
                faults = lineFaults(r, canvas, boxes);
                return boxes.size() >= 8 && faults.empty();
            },
            20000);
        r.shot(name);
        EXPECT_GE(boxes.size(), 8u) << "boxes on the screen in " << artifact(name);
        EXPECT_TRUE(clean) << faults.substr(0, 3000) << boxes.size() << " boxes on the canvas at " << canvas.x << ","
                           << canvas.y << ": see " << artifact(name);
    };
    check(shot);
    Widget bar;
    bool vertical = false;
    for (int i = 0; i < 4 && !vertical; ++i)
        vertical = r.inWindow("AppClassView", "XmScrollBar", i, bar) && bar.h > 4 * bar.w;
    ASSERT_TRUE(vertical) << r.dump();
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page) + " down");
        auto before = r.xwatch->pixels(canvas.x, canvas.y, canvas.w, canvas.h);
        // In the trough just above the bottom arrow: a page down.
        r.xdo("mousemove " + std::to_string(bar.x + bar.w / 2) + " " + std::to_string(bar.y + bar.h - bar.w - 4) +
              " click 1");
        ASSERT_TRUE(r.xwatch->waitFor(
            [&] { return r.xwatch->pixels(canvas.x, canvas.y, canvas.w, canvas.h) != before; }, 10000))
            << "the view did not scroll";
        check(shot + "-down" + std::to_string(page));
    }
}

TEST_P(ClassGraph, GoogletestsLinesPassUnderNoBox)
{
    struct stat st;
    ASSERT_EQ(stat("/usr/src/googletest/googletest/src/gtest.cc", &st), 0) << "install googletest";
    Ruduvoz r(GetParam());
    Widget canvas;
    ASSERT_NO_FATAL_FAILURE(openOnTree(r, "/usr/src/googletest", "googletest.PRJ", canvas));
    expectLinesMissTheBoxes(r, canvas, "classgraph-googletest" + suffix());
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

TEST_P(ClassGraph, QtWidgetsExamplesLinesPassUnderNoBox)
{
    struct stat st;
    const std::string tree = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets";
    ASSERT_EQ(stat((tree + "/widgets").c_str(), &st), 0) << "install qtbase5-examples";
    Ruduvoz r(GetParam());
    Widget canvas;
    ASSERT_NO_FATAL_FAILURE(openOnTree(r, tree, "widgets.PRJ", canvas));
    expectLinesMissTheBoxes(r, canvas, "classgraph-qtwidgets" + suffix());
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, ClassGraph, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
