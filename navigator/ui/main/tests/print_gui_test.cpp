// Printing the navigator's canvases the user's way in the shipped ruduvoz
// under Xvfb (and under mwm), fresh HOME and the real kstrndb: the window's
// Print view... clicked in its menu, the print dialog answered by clicks
// (the complete view, or a part dragged out on the canvas), the printer
// set to a file in the printer dialog. The page Ghostscript renders must
// show what the canvas shows: a box with its name's ink inside it and the
// line to the next box; a file that cannot be written is told with the
// reason.
#include "drawnframes.h"
#include "ocrread.h"
#include "printedpage.h"
#include "ruduvozdriver.h"

#include <csignal>
#include <map>
#include <sys/stat.h>


using namespace ruduvoztest;
using namespace printedpage;

namespace {

constexpr unsigned long kBlue = 0x0000ff, kRed = 0xff0000;

// The frames of a colour on the page: a top edge is a run of the colour at
// least 30 pixels long, its bottom edge the next run of it straight down.
std::vector<Box> framesOnPage(const Page &page, unsigned long colour)
{
    std::vector<Box> out;
    for (int y = 0; y < page.h; ++y)
        for (int x = 0; x < page.w;) {
            if (!near(page.at(x, y), colour)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < page.w && near(page.at(end, y), colour))
                ++end;
            bool top = end - x >= 30 && !near(page.at((x + end) / 2, y - 1), colour);
            if (top) {
                int mid = (x + end) / 2, bottom = y + 2;
                while (bottom < page.h && bottom < y + 80 && !near(page.at(mid, bottom), colour))
                    ++bottom;
                if (bottom < y + 80 && bottom - y > 8)
                    out.push_back({x, y, end - x, bottom - y});
            }
            x = end;
        }
    return out;
}

// Dark pixels strictly inside a frame, a pixel clear of its edges: the
// name written in the box.
int inkInside(const Page &page, const Box &b)
{
    int n = 0;
    for (int y = b.y + 2; y < b.y + b.h - 1; ++y)
        for (int x = b.x + 2; x < b.x + b.w - 2; ++x)
            n += dark(page.at(x, y));
    return n;
}

// Ink on a page outside the band a part was printed in, but for the
// title's rows above `titleRows` and the cut marks, a square `mark` pixels
// each way around each of the band's corners.
int inkOutside(const Page &page, const Box &band, int titleRows, int mark)
{
    int n = 0;
    for (int y = titleRows; y < page.h; ++y)
        for (int x = 0; x < page.w; ++x) {
            if (page.at(x, y) == 0xffffff ||
                (x >= band.x - 1 && x <= band.x + band.w && y >= band.y - 1 && y <= band.y + band.h))
                continue;
            bool atMark = false;
            for (int cx : {band.x, band.x + band.w})
                for (int cy : {band.y, band.y + band.h})
                    atMark = atMark || (std::abs(x - cx) <= mark && std::abs(y - cy) <= mark);
            n += !atMark;
        }
    return n;
}

// The right-most column with dark ink strictly inside a frame (the name
// written in it), or the frame's left edge when there is none.
template <typename At> int inkRight(const Box &b, At at)
{
    int right = b.x;
    for (int y = b.y + 2; y < b.y + b.h - 1; ++y)
        for (int x = b.x + 2; x < b.x + b.w - 2; ++x)
            if (dark(at(x, y)))
                right = std::max(right, x);
    return right;
}

// The frames of a colour on the screen that are boxes (a frame's bottom
// edge over its shadow's counts as one too, a low one).
std::vector<Box> boxesIn(Ruduvoz &r, const Widget &area, unsigned long colour)
{
    std::vector<Box> out;
    for (const Box &b : framesIn(r, area, colour))
        if (b.h > 8)
            out.push_back(b);
    return out;
}

// A widget of a dialog known by another of its widgets (the dialogs take
// the names of the windows they are over), placed on the screen.
bool inDialogOf(Ruduvoz &r, const std::string &marker, const std::string &name, Widget &found)
{
    std::vector<Widget> ws = parse(r.dump());
    for (size_t m = 0; m < ws.size(); ++m) {
        if (ws[m].name != marker || !ws[m].managed)
            continue;
        size_t s = m;
        while (s > 0 && ws[s].cls.find("Shell") == std::string::npos)
            --s;
        for (size_t i = s + 1; i < ws.size() && ws[i].depth > ws[s].depth; ++i)
            if (ws[i].name == name && ws[i].managed) {
                found = Ruduvoz::onScreen(ws, i, s);
                return found.w > 0;
            }
    }
    return false;
}

// A click on a button of a dialog once the server has the dialog where the
// dump says, and the dialog gone after it (a screenshot tells of one that
// stays).
bool clickInDialogOf(Ruduvoz &r, const std::string &marker, const std::string &name)
{
    Widget w;
    if (!r.untilOnScreen([&] { return inDialogOf(r, marker, name, w) && r.find(marker, w) && r.shellPlaced(); }))
        return false;
    if (!inDialogOf(r, marker, name, w))
        return false;
    r.clickOn(w);
    if (r.until([&] { return !r.find(marker, w); }, 10000))
        return true;
    r.shot("print-dialog-stays-" + marker);
    fprintf(stderr, "the dialog of %s stays after a click on %s at %d,%d %dx%d\n", marker.c_str(), name.c_str(), w.x,
            w.y, w.w, w.h);
    return false;
}

class Print : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }

    // The window's Print menu, its Print view... item: the print dialog
    // answered with the complete view on or off (and, when asked, the cut
    // marks on or off and a scale typed), then OK.
    static bool askToPrint(Ruduvoz &r, const std::string &window, bool complete, const std::string &scale = "",
                           int cutMarks = -1)
    {
        if (!r.menu("Print", "Print view...", window))
            return false;
        Widget box;
        if (!r.untilOnScreen([&] { return r.find("CompleteViewCheckBox", box) && box.w > 0 && r.shellPlaced(); }))
            return false;
        auto setBox = [&](const std::string &name, bool on) {
            Widget b;
            if (!r.find(name, b))
                return false;
            if (Ruduvoz::valueOf(b) != (on ? "on" : "off"))
                r.clickOn(b);
            return r.until([&] { return r.find(name, b) && Ruduvoz::valueOf(b) == (on ? "on" : "off"); });
        };
        if (!setBox("CompleteViewCheckBox", complete) || (cutMarks >= 0 && !setBox("CutMarksCheckBox", cutMarks)))
            return false;
        Widget field;
        if (!scale.empty() && !(r.find("ScaleEditLine", field) && r.typeInto(field, scale)))
            return false;
        return clickInDialogOf(r, "CompleteViewCheckBox", "OKButton");
    }
    // A project of one source file in the test's work directory: its
    // project file.
    static std::string project(Ruduvoz &r, const std::string &name, const std::string &source)
    {
        mkdir(r.work.file("src").c_str(), 0700);
        r.work.write("src/" + name + ".cpp", source);
        return r.work.write(name + ".PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    }
    // The program started, the project opened and its Class View shown,
    // a class typed into it to select it (framed blue): the canvas and the
    // selected box as the screen shows them.
    static bool selectInClassView(Ruduvoz &r, const std::string &prj, const std::string &name, Widget &canvas,
                                  Box &selected)
    {
        if (!r.openProject(prj) || !r.click("ClassViewBtn") ||
            !r.waitWindow(titleOf("CLASS_VIEW_TITLE", prj.substr(prj.rfind('/') + 1))))
            return false;
        return selectNext(r, name, canvas, selected);
    }
    // The small project's Class View with Shape selected (a screenshot of
    // it taken), and where a band starts that takes in Shape's box: above
    // and left of it.
    bool shapeSelected(Ruduvoz &r, Widget &canvas, Box &shape, int &left, int &top, const std::string &shotName)
    {
        bool shown = selectInClassView(r, smallProject(r), "Shape", canvas, shape);
        r.shot(shotName + suffix());
        left = std::max(canvas.x + 2, shape.x - 10), top = std::max(canvas.y + 2, shape.y - 8);
        return shown;
    }
    // Another class of the open Class View selected, its name drawn in its
    // box (ink past the box's middle).
    static bool selectNext(Ruduvoz &r, const std::string &name, Widget &canvas, Box &selected)
    {
        if (!r.enterText("AppClassView", 0, name))
            return false;
        return r.untilOnScreen([&] {
            std::vector<Box> blue;
            if (!r.inWindow("AppClassView", "XmDrawingArea", 1, canvas) ||
                (blue = boxesIn(r, canvas, kBlue)).size() != 1)
                return false;
            selected = blue[0];
            return screenInkRight(r, selected) > selected.x + selected.w / 2;
        });
    }
    // The right end of the ink inside a box on the screen.
    static int screenInkRight(Ruduvoz &r, const Box &b)
    {
        std::vector<unsigned long> px = r.xwatch->pixels(b.x, b.y, b.w, b.h);
        if (px.size() != size_t(b.w) * size_t(b.h))
            return b.x;
        return inkRight(b, [&](int x, int y) { return px[size_t(y - b.y) * size_t(b.w) + size_t(x - b.x)]; });
    }
    // A band dragged out on the canvas with the first button, from one
    // corner to the other.
    static void drag(Ruduvoz &r, int left, int top, int right, int bottom)
    {
        r.xdo("mousemove " + std::to_string(left) + " " + std::to_string(top) + " mousedown 1 mousemove " +
              std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2) + " mousemove " +
              std::to_string(right) + " " + std::to_string(bottom) + " mouseup 1");
    }
    // The printer dialog: to a file or a command, typed into its field,
    // then OK. With `long_print` the print that follows keeps the program
    // busy, writing no dump: the dialog's going is seen on the display.
    static bool printTo(Ruduvoz &r, bool command, const std::string &text, bool long_print = false)
    {
        const std::string choice = command ? "ToCommand" : "ToFile", edit = command ? "CommandEditLine" : "FileEditLine";
        Widget radio, field;
        if (!r.untilOnScreen([&] { return r.find(choice, radio) && radio.w > 0 && r.shellPlaced(); }))
            return false;
        // Each choice says what its field holds, and the window is named.
        EXPECT_EQ(radio.label, command ? "Command:" : "File:");
        EXPECT_NE(r.window("Printer"), 0ul) << "the printer dialog has no title of its own";
        if (Ruduvoz::valueOf(radio) != "on")
            r.clickOn(radio);
        if (!r.until([&] { return r.find(choice, radio) && Ruduvoz::valueOf(radio) == "on"; }) ||
            !r.until([&] { return r.find(edit, field) && field.sensitive; }) || !r.typeInto(field, text))
            return false;
        if (!long_print)
            return clickInDialogOf(r, choice, "OKButton");
        Widget ok;
        if (!inDialogOf(r, choice, "OKButton", ok))
            return false;
        r.clickOn(ok);
        return r.xwatch->waitFor([&] { return r.window("Printer") == 0; }, 10000);
    }
    // The printed file rendered: the page for the checks, a PNG to look
    // at and one three times as fine for tesseract.
    static bool render(const std::string &ps, const std::string &name, Page &page, std::string &png)
    {
        png = artifact(name);
        return printedpage::render(ps, png, page, 3);
    }
    static std::string fine(const std::string &png) { return png.substr(0, png.size() - 4) + "-fine.png"; }
    // What tesseract reads inside a box of the page, from the finer
    // rendering: three pixels inside its frame, whose sides stand `corner`
    // beyond the ends of its top edge (an octagon's cut corners).
    static std::string readBox(const std::string &png, const Box &b, int corner)
    {
        return ocr(fine(png), 3 * (b.x - corner + 3), 3 * (b.y + 3), 3 * (b.w + 2 * corner - 6), 3 * (b.h - 4));
    }
    // Until the print file is whole (the kit writes it when the job ends).
    static bool printed(Ruduvoz &r, const std::string &ps)
    {
        return r.until([&] { return readFile(ps).find("%%EOF") != std::string::npos; }, 30000) ||
               readFile(ps).find("%%EOF") != std::string::npos;
    }
};

// The class hierarchy of two classes, Shape selected (framed blue), printed
// whole: Shape's blue box on the page with its name inside it (read back),
// Circle's name on the page, and the line from Shape's box to Circle's.
TEST_P(Print, TheClassViewPrintsItsBoxesNamesAndLines)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(smallProject(r))) << r.dump();
    ASSERT_TRUE(r.click("ClassViewBtn")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("CLASS_VIEW_TITLE", "one.PRJ"))) << r.dump();
    ASSERT_TRUE(r.enterText("AppClassView", 0, "Shape")) << r.dump();
    Widget canvas;
    size_t framed = 0;
    bool shown = r.untilOnScreen([&] {
        return r.inWindow("AppClassView", "XmDrawingArea", 1, canvas) &&
               (framed = boxesIn(r, canvas, kBlue).size()) == 1;
    });
    r.shot("print-classview" + suffix());
    ASSERT_TRUE(shown) << framed << " blue frames in " << canvas.line;

    const std::string ps = r.work.file("classes.ps");
    ASSERT_TRUE(askToPrint(r, "AppClassView", true)) << r.dump();
    r.shot("print-classview-printer" + suffix());
    ASSERT_TRUE(printTo(r, false, ps)) << r.dump();
    ASSERT_TRUE(printed(r, ps)) << r.dump();
    const std::string text = readFile(ps);
    EXPECT_NE(text.find("(Shape) show"), std::string::npos);
    EXPECT_NE(text.find("(Circle) show"), std::string::npos);
    EXPECT_NE(text.find("(" + titleOf("CLASS_VIEW_TITLE", "one.PRJ") + ") show"), std::string::npos) << "the title";

    Page page;
    std::string png;
    ASSERT_TRUE(render(ps, "print-classview-page" + suffix(), page, png));
    std::vector<Box> blue = framesOnPage(page, kBlue);
    ASSERT_EQ(blue.size(), 1u) << "Shape's box, selected, in " << png;
    const Box &shape = blue[0];
    EXPECT_GT(inkInside(page, shape), 20) << "Shape's name inside its box";
    std::string read = readBox(png, shape, 0);
    EXPECT_TRUE(unread(words("Shape"), read).empty()) << "read: " << read;
    // Circle's box to the right, its left edge the first dark column as
    // tall as Shape's box; the line from the middle of Shape's right edge
    // (past its shadow, which lies two pixels right of and below the
    // frame, the line level with its middle) to it.
    const int mid = shape.y + 2 + shape.h / 2, start = shape.x + shape.w;
    auto column = [&](int x) {
        int n = 0;
        for (int y = shape.y - 10; y < shape.y + shape.h + 10; ++y)
            n += dark(page.at(x, y));
        return n;
    };
    int edge = start + 3;
    while (edge < page.w && edge < start + 200 && column(edge) < shape.h - 4)
        ++edge;
    ASSERT_LT(edge, start + 200) << "no box right of Shape's in " << png;
    EXPECT_GT(edge - start, 6) << "room for a line between the boxes";
    EXPECT_TRUE(lineBetween(page, start + 2, mid, edge, mid)) << "from " << start << "," << mid << " to " << edge << " in " << png;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// A call tree of a chain, main calls alpha calls beta, shown a
// level at a time from the tool bar (alpha then framed blue as the
// selection, beta red as what the last show reached), and a part
// dragged out over main and alpha only, printed through a command:
// on the page both boxes where they lay in the band with their names
// inside and the line between them, beta not.
TEST_P(Print, ACallTreePrintsThePartDraggedOut)
{
    Ruduvoz r(GetParam());
    mkdir(r.work.file("src").c_str(), 0700);
    // Short names: the three columns fit the window's first width, so
    // that no show scrolls it.
    r.work.write("src/chain.c", "int beta(void) { return 2; }\nint alpha(void) { return beta() + 1; }\n"
                                "int main(void) { return alpha(); }\n");
    std::string prj = r.work.write("chain.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.enterText("MethodList", 0, "main")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("items=1 ") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.clickFirstLine("MethodList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("selected=") != std::string::npos; }));
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    Widget canvas;
    std::vector<Box> blue, red;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.shellPlaced("CallTreeView", false) && r.inWindow("CallTreeView", "XmDrawingArea", 1, canvas) &&
               (blue = boxesIn(r, canvas, kBlue)).size() == 1;
    })) << r.dump();
    // A box clicked a little inside its frame, then Show calls.
    auto showCalls = [&](const Box &b) {
        r.xdo("mousemove " + std::to_string(b.x + 10) + " " + std::to_string(b.y + 6) + " click 1");
        Widget show;
        if (!r.until([&] {
                auto bs = r.widgetsIn("CallTreeView", "XmPushButton");
                return bs.size() > 1 && (show = bs[1]).w > 0 && show.sensitive;
            }))
            return false;
        r.clickOn(show);
        return true;
    };
    const Box main = blue[0];
    ASSERT_TRUE(showCalls(main)) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (red = boxesIn(r, canvas, kRed)).size() == 1; }, 20000)) << r.dump();
    ASSERT_TRUE(showCalls(red[0])) << r.dump();
    // The last show's beta red right of alpha, the selection; main where it
    // was, framed black now (its top edge: a black run along it).
    auto blackEdge = [&] {
        int n = 0;
        for (unsigned long p : r.xwatch->pixels(main.x, main.y, main.w, 1))
            n += p == 0;
        return n > main.w * 8 / 10;
    };
    bool shown = r.xwatch->waitFor(
        [&] {
            red = boxesIn(r, canvas, kRed), blue = boxesIn(r, canvas, kBlue);
            return red.size() == 1 && blue.size() == 1 && main.x + main.w < blue[0].x &&
                   blue[0].x + blue[0].w < red[0].x && blackEdge();
        },
        20000);
    r.shot("print-calltree" + suffix());
    ASSERT_TRUE(shown) << red.size() << " red, " << blue.size() << " blue";
    const Box alpha = blue[0], beta = red[0];

    const std::string ps = r.work.file("calls.ps");
    ASSERT_TRUE(askToPrint(r, "CallTreeView", false)) << r.dump();
    // The band from above and left of main's box to below alpha's,
    // its right edge between alpha and beta.
    const int left = main.x - 12, top = std::min(main.y, alpha.y) - 6;
    const int right = (alpha.x + alpha.w + beta.x) / 2, bottom = std::max(main.y + main.h, alpha.y + alpha.h) + 6;
    drag(r, left, top, right, bottom);
    ASSERT_TRUE(printTo(r, true, "dd status=none of=" + ps)) << r.dump();
    ASSERT_TRUE(printed(r, ps)) << r.dump();
    r.shot("print-calltree-printed" + suffix());

    Page page;
    std::string png;
    ASSERT_TRUE(render(ps, "print-calltree-part" + suffix(), page, png));
    blue = framesOnPage(page, kBlue), red = framesOnPage(page, kRed);
    ASSERT_EQ(blue.size(), 1u) << "alpha's box in " << png;
    EXPECT_TRUE(red.empty()) << "beta lies outside the part, in " << png;
    EXPECT_EQ(readFile(ps).find("(beta"), std::string::npos);
    // The band's corner is the page's (20, 40): a box lies on the page as
    // it lay in the band.
    auto onPage = [&](const Box &b) { return Box{b.x - left + 20, b.y - top + 40, b.w, b.h}; };
    const Box alphaOnPage = onPage(alpha), mainOnPage = onPage(main);
    EXPECT_NEAR(blue[0].x, alphaOnPage.x, 3);
    EXPECT_NEAR(blue[0].y, alphaOnPage.y, 3);
    std::string read = readBox(png, alphaOnPage, alphaOnPage.h / 4 + 1);
    EXPECT_TRUE(unread(words("alpha"), read).empty()) << "read: " << read;
    // main's box: its black frame's top edge and its name inside.
    int edge = 0;
    for (int x = mainOnPage.x; x < mainOnPage.x + mainOnPage.w; ++x)
        edge += dark(page.at(x, mainOnPage.y)) || dark(page.at(x, mainOnPage.y + 1));
    EXPECT_GT(edge, mainOnPage.w * 8 / 10) << "main's frame in " << png;
    EXPECT_GT(inkInside(page, mainOnPage), 20) << "main's name";
    read = readBox(png, mainOnPage, mainOnPage.h / 4 + 1);
    EXPECT_NE(read.find("main"), std::string::npos) << "read: " << read;
    // The call's line from main's right corner to alpha's left one: a
    // box's top edge ends a corner short of them (a quarter of the box's
    // height and one), its shadow's middle is the line's height.
    const int corner = mainOnPage.h / 4 + 1;
    const int mainRight = mainOnPage.x + mainOnPage.w + corner, alphaLeft = alphaOnPage.x - corner;
    EXPECT_GT(alphaLeft - mainRight, 4) << "room for the line";
    EXPECT_TRUE(lineBetween(page, mainRight, mainOnPage.y + mainOnPage.h / 2 + 2, alphaLeft,
                            alphaOnPage.y + alphaOnPage.h / 2 + 2))
        << "the call's line in " << png;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Shape's box (selected, framed blue) cut in two by the right edge of the
// band dragged out, Circle's box beyond it: on the page Shape's frame runs
// from where it lay in the band to the band's edge and stops there, and
// there is no ink past the band but the title and the cut marks.
TEST_P(Print, APartPrintedEndsAtTheBandsEdges)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas;
    Box shape;
    int left = 0, top = 0;
    ASSERT_TRUE(shapeSelected(r, canvas, shape, left, top, "print-cut-classview")) << r.dump();
    const int right = shape.x + shape.w / 2, bottom = shape.y + shape.h + 10;

    const std::string ps = r.work.file("cut.ps");
    ASSERT_TRUE(askToPrint(r, "AppClassView", false)) << r.dump();
    drag(r, left, top, right, bottom);
    ASSERT_TRUE(printTo(r, false, ps)) << r.dump();
    ASSERT_TRUE(printed(r, ps)) << r.dump();
    Page page;
    std::string png;
    ASSERT_TRUE(render(ps, "print-cut-page" + suffix(), page, png));
    // The band's corner is the page's (20, 40); the title's line is above
    // the cut marks' reach.
    const Box band{20, 40, right - left, bottom - top};
    EXPECT_EQ(inkOutside(page, band, 30, 9), 0) << "ink past the band " << band.x << "," << band.y << " " << band.w
                                                << "x" << band.h << " in " << png;
    const int y = shape.y - top + band.y, from = shape.x - left + band.x, edge = band.x + band.w;
    auto blueAt = [&](int x) { return near(page.at(x, y), kBlue) || near(page.at(x, y + 1), kBlue); };
    int run = 0;
    for (int x = from; x < edge; ++x)
        run += blueAt(x);
    EXPECT_GT(run, (edge - from) * 8 / 10) << "Shape's frame up to the band's edge in " << png;
    int past = 0;
    for (int x = edge + 1; x < edge + shape.w; ++x)
        past += blueAt(x);
    EXPECT_EQ(past, 0) << "Shape's frame past the band's edge in " << png;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// While the band is held (the first button down on the canvas, the
// pointer moved on), the program waits for the pointer and stays awake:
// a window laid over the canvas and taken away again, the canvas shows
// Shape's box again where it was covered, and the band's edge with it,
// before the button comes up; the band follows the pointer's next move.
// Then the button up ends the band and the printer dialog comes. The band
// looked at the pointer every 10 ms and left the rest of the program
// asleep: what the window had covered stayed blank until the drag ended.
TEST_P(Print, TheProgramStaysAwakeWhileTheBandIsHeld)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas;
    Box shape;
    int left = 0, top = 0;
    ASSERT_TRUE(shapeSelected(r, canvas, shape, left, top, "print-band-classview")) << r.dump();
    int right = shape.x + shape.w + 30, bottom = shape.y + shape.h + 12;
    ASSERT_TRUE(askToPrint(r, "AppClassView", false)) << r.dump();
    // The band's right edge, drawn in xor: down the column the pointer is
    // in, every pixel the inverse of what the canvas shows there.
    std::map<int, std::vector<unsigned long>> under;
    for (int x : {right, right + 20})
        under[x] = r.xwatch->pixels(x, top + 4, 1, bottom - top - 8);
    auto edgeAt = [&](int x) {
        auto px = r.xwatch->pixels(x, top + 4, 1, bottom - top - 8);
        int inverse = 0;
        for (size_t i = 0; i < px.size() && i < under[x].size(); ++i)
            inverse += px[i] == (under[x][i] ^ 0xffffff);
        return inverse >= int(under[x].size()) * 8 / 10;
    };
    r.xdo("mousemove " + std::to_string(left) + " " + std::to_string(top) + " mousedown 1 mousemove " +
          std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2) + " mousemove " +
          std::to_string(right) + " " + std::to_string(bottom));
    ASSERT_TRUE(r.xwatch->waitFor([&] { return edgeAt(right); }, 10000)) << "no band follows the pointer";
    auto shapeFramed = [&] { return r.xwatch->countPixels(shape.x, shape.y, shape.w, 1, kBlue) >= shape.w * 8 / 10; };
    ASSERT_TRUE(shapeFramed());

    // A window of the test's own over Shape's box and the band's edge, then
    // gone: the canvas is exposed there while the button is still down.
    Display *d = XOpenDisplay(r.x->display().c_str());
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x808080;
    const int cx = shape.x + 4, cy = top + 2, cw = right + 10 - cx, ch = bottom + 6 - cy;
    Window cover = XCreateWindow(d, DefaultRootWindow(d), cx, cy, unsigned(cw), unsigned(ch), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    bool covered = r.xwatch->waitFor([&] { return r.xwatch->countPixels(cx, cy, cw, ch, 0x808080) == cw * ch; },
                                     10000);
    r.shot("print-band-covered" + suffix());
    XDestroyWindow(d, cover);
    XSync(d, False);
    XCloseDisplay(d);
    ASSERT_TRUE(covered) << "the test's window never showed";
    bool again = r.xwatch->waitFor([&] { return shapeFramed() && edgeAt(right); }, 10000);
    r.shot("print-band-exposed" + suffix());
    EXPECT_TRUE(again) << "what the window covered is not drawn again while the band is held: Shape framed "
                       << shapeFramed() << ", the band's edge " << edgeAt(right);
    // The band follows on.
    right += 20;
    r.xdo("mousemove " + std::to_string(right) + " " + std::to_string(bottom));
    EXPECT_TRUE(r.xwatch->waitFor([&] { return edgeAt(right); }, 10000))
        << "the band stopped following the pointer";
    r.xdo("mouseup 1");
    const std::string ps = r.work.file("held.ps");
    ASSERT_TRUE(printTo(r, false, ps)) << r.dump();
    ASSERT_TRUE(printed(r, ps)) << r.dump();
    EXPECT_NE(readFile(ps).find("(Shape) show"), std::string::npos);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The class hierarchy printed whole at 400 per cent, larger than a page
// holds, without cut marks: it goes onto pages in bands, each band between
// the page's margins with nothing past them (the title above it too),
// Shape's selected box on the first, and the long-named derived class's
// box, which the first band's right edge cuts, going on on the second page
// at the same height. The margins are the page's own: an A4 page is
// 793 x 1122 of its pixels (0.75 point), the band 20 in from the left and
// right, 40 below the top and 20 above the bottom.
TEST_P(Print, ALargeViewGoesOntoPagesInBands)
{
    Ruduvoz r(GetParam());
    const std::string prj = project(r, "wide", "class Shape { public: int area; };\n"
                                               "class CircleOfTheLongerNames : public Shape { public: int radius; };\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas;
    Box shape;
    ASSERT_TRUE(selectInClassView(r, prj, "Shape", canvas, shape)) << r.dump();

    const std::string ps = r.work.file("large.ps");
    ASSERT_TRUE(askToPrint(r, "AppClassView", true, "400", 0)) << r.dump();
    ASSERT_TRUE(printTo(r, false, ps)) << r.dump();
    ASSERT_TRUE(printed(r, ps)) << r.dump();
    std::vector<Page> pages;
    ASSERT_TRUE(renderPages(ps, artifact("print-large-page" + suffix()), pages));
    ASSERT_GT(pages.size(), 1u) << "one page for a view larger than it";
    const Box band{20, 40, 793 - 40, 1122 - 60}, paper{20, 0, 793 - 40, 1122};
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(inkOutside(pages[i], band, 30, 0), 0) << "ink in the margins";
        EXPECT_EQ(inkOutside(pages[i], paper, 0, 0), 0) << "the title past the side margins";
    }
    int shapeBlue = 0;
    for (int y = band.y; y < band.y + band.h; ++y)
        for (int x = band.x; x < band.x + band.w; ++x)
            shapeBlue += near(pages[0].at(x, y), kBlue);
    EXPECT_GT(shapeBlue, 100) << "Shape's frame on the first page";
    // The derived box's top and bottom edges: the rows dark along the
    // second page's first 20 columns are dark along 20 columns at the first
    // band's right end too (whole drawing pixels of 4 page pixels fit in
    // the band: 188 of them, to the page's column 772).
    auto edgeRows = [&](const Page &p, int from) {
        std::vector<int> out;
        for (int y = band.y; y < band.y + band.h; ++y) {
            int n = 0;
            for (int x = from; x < from + 20; ++x)
                n += dark(p.at(x, y));
            if (n == 20)
                out.push_back(y);
        }
        return out;
    };
    std::vector<int> left = edgeRows(pages[0], band.x + 4 * (band.w / 4) - 20), right = edgeRows(pages[1], band.x);
    EXPECT_FALSE(right.empty()) << "the derived box going on on the second page";
    for (int y : right)
        EXPECT_TRUE(std::find(left.begin(), left.end(), y) != left.end())
            << "row " << y << " of the second page's edge is not on the first page's";
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Names of letters the screen's font and the printer's face make of other
// widths, each selected (framed blue) and the view printed whole: on the
// page the name lies inside its box, ending as far from the box's right
// edge as on the screen (neither past it nor short of it), nothing of it
// across the frame or right of the box's shadow, and tesseract reads it
// there.
TEST_P(Print, EveryNameSitsInsideItsBoxOnPaper)
{
    Ruduvoz r(GetParam());
    const char *names[] = {"WWMemoryWindowManager", "fulfilling", "Rectangle"};
    std::string source;
    for (const char *n : names)
        source += std::string("class ") + n + " { public: int value; };\n";
    const std::string prj = project(r, "names", source);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    bool first = true;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        Widget canvas;
        Box screen;
        bool shown = first ? selectInClassView(r, prj, name, canvas, screen) : selectNext(r, name, canvas, screen);
        first = false;
        r.shot(std::string("print-names-") + name + suffix());
        ASSERT_TRUE(shown) << r.dump();
        const int screenGap = screen.x + screen.w - screenInkRight(r, screen);

        const std::string ps = r.work.file(std::string(name) + ".ps");
        ASSERT_TRUE(askToPrint(r, "AppClassView", true)) << r.dump();
        ASSERT_TRUE(printTo(r, false, ps)) << r.dump();
        ASSERT_TRUE(printed(r, ps)) << r.dump();
        Page page;
        std::string png;
        ASSERT_TRUE(render(ps, std::string("print-names-page-") + name + suffix(), page, png));
        std::vector<Box> blue = framesOnPage(page, kBlue);
        ASSERT_EQ(blue.size(), 1u) << png;
        const Box b = blue[0];
        auto at = [&](int x, int y) { return page.at(x, y); };
        EXPECT_NEAR(b.x + b.w - inkRight(b, at), screenGap, 3) << "the name's end in its box in " << png;
        // Nothing crosses the frame: the rows just inside its top and
        // bottom edges are clear, and so is the page right of its shadow.
        int crossing = 0;
        for (int x = b.x + 2; x < b.x + b.w - 1; ++x)
            crossing += dark(page.at(x, b.y + 1)) + dark(page.at(x, b.y + b.h - 1));
        for (int y = b.y; y <= b.y + b.h; ++y)
            for (int x = b.x + b.w + 4; x < b.x + b.w + 40; ++x)
                crossing += dark(page.at(x, y));
        EXPECT_EQ(crossing, 0) << "ink across the box's frame in " << png;
        std::string read = readBox(png, b, 0);
        EXPECT_TRUE(unread(words(name), read).empty()) << "read: " << read;
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Prints that cannot be delivered, one after the other in one Class View:
// the message box tells each with its reason, and the view prints again
// after it.
TEST_P(Print, APrintThatCannotBeDeliveredIsToldWithTheReason)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(smallProject(r))) << r.dump();
    ASSERT_TRUE(r.click("ClassViewBtn")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("CLASS_VIEW_TITLE", "one.PRJ"))) << r.dump();
    // A directory stands where the file is to go (even root cannot
    // replace one by a file).
    const std::string taken = r.work.file("taken.ps");
    mkdir(taken.c_str(), 0700);
    struct Failure {
        const char *name;
        bool command;
        std::string destination, said;
    };
    const Failure failures[] = {
        {"directory", false, taken, "cannot write " + taken + ": Is a directory"},
        {"command-fails", true, "false", "false ended with status 1"},
        {"no-command", true, "no-such-print-command -P lp", "cannot run no-such-print-command: No such file or directory"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(askToPrint(r, "AppClassView", true)) << r.dump();
        ASSERT_TRUE(printTo(r, f.command, f.destination)) << r.dump();
        std::string said;
        ASSERT_TRUE(r.until([&] { return !(said = r.message()).empty(); })) << r.dump();
        r.shot(std::string("print-failed-") + f.name + suffix());
        EXPECT_EQ(said, f.said);
        EXPECT_TRUE(r.answer("OK")) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.message().empty(); })) << r.dump();
    }
    struct stat st;
    EXPECT_TRUE(stat(taken.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << "the directory stays";
    // Nothing left beside it.
    EXPECT_EQ(shell("ls -A " + r.work.path() + " | grep -c '^taken.ps'"), "1\n");
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The print box's Cancel button where the screen shows it: the box found
// by its title, the button the lowest window inside it of a button's
// size (the box keeps its words above it). The program writes no dump
// while it prints: the place comes from the display.
bool abortBoxCancel(Ruduvoz &r, Box &button)
{
    unsigned long box = r.window(tableText("uifttls", "PRINTER_ABORT_TITLE"));
    if (!box)
        return false;
    Display *d = XOpenDisplay(r.x->display().c_str());
    if (!d)
        return false;
    bool found = false;
    std::vector<Window> todo{Window(box)};
    while (!todo.empty()) {
        Window w = todo.back(), root, parent, *kids = nullptr;
        todo.pop_back();
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n))
            continue;
        for (unsigned i = 0; i < n; ++i) {
            todo.push_back(kids[i]);
            XWindowAttributes a;
            int x = 0, y = 0;
            Window child;
            if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable || a.width < 60 ||
                a.width > 200 || a.height < 20 || a.height > 60 ||
                !XTranslateCoordinates(d, kids[i], a.root, 0, 0, &x, &y, &child))
                continue;
            if (!found || y > button.y)
                button = {x, y, a.width, a.height}, found = true;
        }
        if (kids)
            XFree(kids);
    }
    XCloseDisplay(d);
    return found;
}

// A print that takes long, cancelled from the print box while it runs:
// the print command does not end (a printer that does not answer), the
// program's other windows frozen meanwhile. The box's Cancel, clicked
// where it shows with its word read there, takes the box down at once;
// the console says the command was stopped before it ended (what it had
// of the document is not taken for a print); no command is left running,
// and the next print is whole. The box's Cancel could not be pressed:
// the print ran without letting its events in.
TEST_P(Print, ALongPrintStopsAtTheBoxsCancel)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas;
    Box shape;
    ASSERT_TRUE(selectInClassView(r, smallProject(r), "Shape", canvas, shape)) << r.dump();
    const std::string box = tableText("uifttls", "PRINTER_ABORT_TITLE");
    // A command the program leaves running ends with the test all the same.
    struct Reaper {
        Ruduvoz &r;
        ~Reaper()
        {
            for (pid_t pid : childrenRunning(r.p->pid(), "sleep"))
                kill(pid, SIGKILL);
        }
    } reaper{r};
    ASSERT_TRUE(askToPrint(r, "AppClassView", true)) << r.dump();
    ASSERT_TRUE(printTo(r, true, "sleep 600", true)) << r.dump();
    Box cancel;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return abortBoxCancel(r, cancel); }, 20000)) << "no print box";
    ASSERT_TRUE(untilInProc([&] { return childrenRunning(r.p->pid(), "sleep").size() == 1; }, 10000))
        << "no print command running";
    const std::string shot = artifact("print-cancel-box" + suffix());
    r.x->screenshot(shot);
    auto pressed = std::chrono::steady_clock::now();
    r.xdo("mousemove " + std::to_string(cancel.x + cancel.w / 2) + " " + std::to_string(cancel.y + cancel.h / 2) +
          " click 1");
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(box) == 0; }, 5000)) << "the print box stays after its Cancel";
    EXPECT_TRUE(untilInProc([&] { return childrenRunning(r.p->pid(), "sleep").empty(); }, 5000))
        << "the print command goes on";
    const std::string said = tableText("uifmsgs", "PRINT_COMMAND_STOPPED_MSG", {"sleep"});
    std::string last;
    EXPECT_TRUE(r.until([&] {
        Widget console;
        return r.find("Console", console) && (last = dumpField(console.line, "last")) == said;
    })) << last;
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_LT(took, 5.0) << "the print went on " << took << " s after Cancel";
    r.shot("print-cancelled" + suffix());
    // What was clicked was the box's Cancel, as the screen showed it.
    EXPECT_TRUE(unread({"Cancel"}, ocr(shot, cancel.x, cancel.y, cancel.w, cancel.h)).empty());
    // The next print is whole.
    const std::string ps = r.work.file("after.ps");
    ASSERT_TRUE(askToPrint(r, "AppClassView", true)) << r.dump();
    ASSERT_TRUE(printTo(r, false, ps)) << r.dump();
    ASSERT_TRUE(printed(r, ps)) << r.dump();
    EXPECT_NE(readFile(ps).find("(Shape) show"), std::string::npos);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Print, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
