// The call tree's Show calls and Show callers taken the user's way in the
// shipped ruduvoz under Xvfb (and under mwm), fresh HOME and the real
// kstrndb: a function of a long name that calls fifteen others of long
// names (or is called by fifteen), chosen in the Functions window and
// opened in the call tree (its default size), its box clicked and the
// tool bar's button pressed. The new column must land in the visible part
// of the canvas, the expanded function still on the screen, the window the
// size it was. A function chosen from the main window opens whole in a
// window narrower than its tree, and an enlarged window shows the tree.
#include "drawnframes.h"
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

using namespace ruduvoztest;

namespace {

constexpr unsigned long kBlue = 0x0000ff, kRed = 0xff0000, kBlack = 0x000000;
// One expansion: the function opened in the call tree, the tool bar's
// button pressed (1 Show calls, 3 Show callers), the stem of the fifteen
// names it brings.
struct Expansion {
    const char *name, *function;
    int button;
    const char *stem;
};
const Expansion kExpansions[] = {
    {"ShowCalls", "refreshEveryAddressBookEntry", 1, "storeContactField"},
    {"ShowCallers", "logContactChange", 3, "notifyListener"},
};
void PrintTo(const Expansion &e, std::ostream *os) { *os << e.name; }

// The project, names as long as the Qt address book's: the function and
// one of its new neighbours do not fit side by side in the window's
// default width. One function calls fifteen, fifteen call another.
std::string hubProject(Ruduvoz &r)
{
    mkdir(r.work.file("src").c_str(), 0700);
    std::string text = "int logContactChange(int code) { return code; }\n", calls, notify;
    for (int i = 0; i < 15; ++i) {
        std::string letter(1, char('A' + i));
        text += "int storeContactField" + letter + "(int code) { return code + " + std::to_string(i) + "; }\n";
        text += "int notifyListener" + letter + "(int code) { return logContactChange(code); }\n";
        calls += "    total += storeContactField" + letter + "(code);\n";
        notify += "    total += notifyListener" + letter + "(total);\n";
    }
    text += "int refreshEveryAddressBookEntry(int code)\n{\n    int total = 0;\n" + calls + "    return total;\n}\n";
    text += "int main(void)\n{\n    int total = refreshEveryAddressBookEntry(1);\n" + notify + "    return total;\n}\n";
    r.work.write("src/hub.c", text);
    return r.work.write("hub.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
}

// The project opened, the function chosen in the Functions window and
// opened in the call tree through its Cross-reference menu: the call
// tree's shell and its canvas as they stand on the screen.
void openCallTree(Ruduvoz &r, const std::string &project, const char *function, Widget &shell, Widget &canvas)
{
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(project, 120000)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.enterText("MethodList", 0, function)) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("items=1 ") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.clickFirstLine("MethodList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("selected=") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.shellOf("CallTreeView", shell) && r.shellPlaced("CallTreeView", false) &&
               r.inWindow("CallTreeView", "XmDrawingArea", 1, canvas) && canvas.w > 50;
    })) << r.dump();
}

class CallTree : public ::testing::TestWithParam<std::tuple<Expansion, bool>> {
protected:
    std::string suffix() const
    {
        return std::string("-") + std::get<0>(GetParam()).name + (std::get<1>(GetParam()) ? "-mwm" : "");
    }
};

TEST_P(CallTree, TheNewColumnComesIntoView)
{
    const Expansion &e = std::get<0>(GetParam());
    Ruduvoz r(std::get<1>(GetParam()));
    std::vector<std::string> callees;
    for (int i = 0; i < 15; ++i)
        callees.push_back(e.stem + std::string(1, char('A' + i)));
    Widget shell, canvas;
    ASSERT_NO_FATAL_FAILURE(openCallTree(r, hubProject(r), e.function, shell, canvas));
    // The function alone, framed in blue as the selection.
    std::vector<Box> root;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (root = framesIn(r, canvas, kBlue)).size() == 1; }))
        << r.dump();
    r.shot("calltree-opened" + suffix());
    // Clicked at its place (a little inside its frame), then the button.
    r.xdo("mousemove " + std::to_string(root[0].x + 10) + " " + std::to_string(root[0].y + 6) + " click 1");
    Widget show;
    ASSERT_TRUE(r.until([&] {
        auto bs = r.widgetsIn("CallTreeView", "XmPushButton");
        if (int(bs.size()) <= e.button)
            return false;
        show = bs[size_t(e.button)];
        return show.w > 0 && show.sensitive;
    })) << r.dump();
    r.xdo("mousemove " + std::to_string(show.x + show.w / 2) + " " + std::to_string(show.y + show.h / 2) +
          " click 1");
    // The new ones drawn in red, each box whole inside the visible part,
    // as many as its height holds (from the rows' pitch on the screen);
    // the function's own box still there.
    int fit = 0, whole = 0;
    auto count = [&] {
        std::vector<Box> red = framesIn(r, canvas, kRed);
        std::vector<int> tops;
        whole = 0;
        for (const Box &b : red) {
            whole += inside(b, canvas);
            tops.push_back(b.y);
        }
        std::sort(tops.begin(), tops.end());
        int pitch = tops.size() >= 2 ? (tops.back() - tops.front()) / int(tops.size() - 1) : 0;
        fit = pitch > 0 ? std::min(int(callees.size()), (canvas.h - 20) / pitch - 1) : int(callees.size());
        return red.size() >= 2 && whole >= fit && !framesIn(r, canvas, kBlue).empty();
    };
    bool seen = r.xwatch->waitFor(count, 20000);
    r.shot("calltree-calls-shown" + suffix());
    EXPECT_TRUE(seen) << whole << " callees whole in the canvas " << canvas.w << "x" << canvas.h << "+" << canvas.x
                      << "+" << canvas.y << " where " << fit << " fit, " << framesIn(r, canvas, kRed).size()
                      << " red frames, " << framesIn(r, canvas, kBlue).size() << " blue";
    EXPECT_GE(fit, 5);
    // Their names read inside their frames, each one of the callees (one
    // letter misread allowed).
    int named = 0;
    std::string shot = artifact("calltree-calls-shown" + suffix()), reads;
    for (const Box &b : framesIn(r, canvas, kRed)) {
        if (!inside(b, canvas))
            continue;
        std::string read = ocr(shot, b.x, b.y + 2, b.w, b.h - 3);
        reads += read + "|";
        named += std::any_of(callees.begin(), callees.end(),
                             [&](const std::string &c) { return unread(words(c + "(int code)"), read).empty(); });
    }
    EXPECT_GE(named, whole - 1) << "read: " << reads;
    // The window keeps the size it had.
    Widget after;
    ASSERT_TRUE(r.shellOf("CallTreeView", after));
    EXPECT_EQ(after.w, shell.w);
    EXPECT_EQ(after.h, shell.h);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// A function that 150 others call, their names of many lengths, the
// longest far wider than the call tree's window, as a much-used Qt call's
// callers are (QWidget::setLayout has some 145 in Qt's widgets examples).
std::string crowdProject(Ruduvoz &r)
{
    mkdir(r.work.file("src").c_str(), 0700);
    const char *const parts[] = {"Dialog", "Window", "Panel", "Page", "Settings", "Network",
                                 "Proxy", "Advanced", "Layout", "Options", "Editor", "Viewer"};
    std::string text = "int applyWidgetLayout(int code) { return code; }\n", calls;
    for (int i = 0; i < 150; ++i) {
        std::string name = "make";
        for (int k = 0; k < 1 + (i % 5) * 2; ++k)
            name += parts[(i * 7 + k) % 12];
        name += std::to_string(i);
        text += "int " + name + "(int code) { return applyWidgetLayout(code + " + std::to_string(i) + "); }\n";
        calls += "    total += " + name + "(total);\n";
    }
    text += "int main(void)\n{\n    int total = 0;\n" + calls + "    return total;\n}\n";
    r.work.write("src/crowd.c", text);
    return r.work.write("crowd.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
}

// The callers of that function as they stand in the canvas, framed in
// `colour` (red when just shown, black when the tree opened with them):
// their column is wider than the window, and its boxes stand aligned on
// their left ends, where their names begin. The view must show those
// ends, a window's height of them at one place across, the names read in
// them: kept beside the function it showed the right ends of the longest
// names and, for the rest, only lines leading off to the left.
void expectCallersShowWhereTheirNamesBegin(Ruduvoz &r, Widget &canvas, unsigned long colour,
                                           const std::string &shotName)
{
    std::vector<Box> starts;
    auto started = [&] {
        starts.clear();
        std::map<int, int> across;
        for (Box b : framesIn(r, canvas, colour)) {
            // The bottom edge straight down from the top edge's left end,
            // short of where the name begins: black names are black as the
            // frames around them are.
            std::vector<unsigned long> down = r.xwatch->pixels(b.x + 2, b.y + 2, 1, canvas.y + canvas.h - b.y - 2);
            auto edge = std::find(down.begin(), down.end(), colour);
            b.h = edge == down.end() ? 0 : int(edge - down.begin()) + 2;
            if (b.x > canvas.x + 2 && b.y >= canvas.y && b.h > 8 && b.y + b.h + 2 < canvas.y + canvas.h)
                starts.push_back(b), ++across[b.x];
        }
        // The column's left end: where most of them begin (a line that
        // looks like a frame's top edge begins anywhere).
        auto column = std::max_element(across.begin(), across.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
        if (column == across.end())
            return false;
        starts.erase(std::remove_if(starts.begin(), starts.end(), [&](const Box &b) { return b.x != column->first; }),
                     starts.end());
        return starts.size() >= 5;
    };
    bool seen = r.xwatch->waitFor(started, 20000);
    std::string shot = artifact(shotName);
    r.shot(shotName);
    ASSERT_TRUE(seen) << starts.size() << " callers' boxes start in the canvas " << canvas.w << "x" << canvas.h
                      << "+" << canvas.x << "+" << canvas.y << ", " << framesIn(r, canvas, colour).size()
                      << " frames of its colour";
    // Each begins with its name: "make" and the first word after it.
    int named = 0;
    std::string reads;
    for (const Box &b : starts) {
        std::string read = ocr(shot, b.x, b.y + 2, std::min(b.w, canvas.x + canvas.w - b.x), b.h - 3);
        reads += read + "|";
        named += read.find("make") != std::string::npos;
    }
    EXPECT_GE(named, int(starts.size()) - 1) << "read: " << reads;
}

// Show callers on that function, taken from the call tree's tool bar.
class CallTreeCrowd : public ::testing::TestWithParam<bool> {};

TEST_P(CallTreeCrowd, ManyCallersShowWhereTheirNamesBegin)
{
    const std::string suffix = GetParam() ? "-mwm" : "";
    Ruduvoz r(GetParam());
    Widget shell, canvas;
    ASSERT_NO_FATAL_FAILURE(openCallTree(r, crowdProject(r), "applyWidgetLayout", shell, canvas));
    std::vector<Box> root;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (root = framesIn(r, canvas, kBlue)).size() == 1; })) << r.dump();
    r.xdo("mousemove " + std::to_string(root[0].x + 10) + " " + std::to_string(root[0].y + 6) + " click 1");
    Widget show;
    ASSERT_TRUE(r.until([&] {
        auto bs = r.widgetsIn("CallTreeView", "XmPushButton");
        if (bs.size() <= 3)
            return false;
        show = bs[3];   // Show callers
        return show.w > 0 && show.sensitive;
    })) << r.dump();
    r.xdo("mousemove " + std::to_string(show.x + show.w / 2) + " " + std::to_string(show.y + show.h / 2) +
          " click 1");
    ASSERT_NO_FATAL_FAILURE(expectCallersShowWhereTheirNamesBegin(r, canvas, kRed, "calltree-many-callers" + suffix));
    Widget after;
    ASSERT_TRUE(r.shellOf("CallTreeView", after));
    EXPECT_EQ(after.w, shell.w);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The main window's Display/Function Call Tree, that function chosen in
// its dialog: the tree opens with the function's calls and callers shown
// at once, and the callers must show as Show callers shows them. Left to
// the function's own place, the view showed the function and the lines
// to its callers, their boxes out of sight.
TEST_P(CallTreeCrowd, ChosenFromTheMainWindowItsCallersShowWhereTheirNamesBegin)
{
    const std::string suffix = GetParam() ? "-mwm" : "";
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(crowdProject(r), 120000)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Function Call Tree")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("SELECT_FUNCTION_TITLE"))) << r.dump();
    ASSERT_TRUE(r.enterText("Choose a function", 0, "applyWidgetLayout(int code)")) << r.dump();
    Widget canvas;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.shellPlaced("CallTreeView", false) && r.inWindow("CallTreeView", "XmDrawingArea", 1, canvas) &&
               canvas.w > 50;
    })) << r.dump();
    ASSERT_NO_FATAL_FAILURE(
        expectCallersShowWhereTheirNamesBegin(r, canvas, kBlack, "calltree-chosen-many-callers" + suffix));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, CallTreeCrowd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// Display/Function Call Tree of the main window, the function of a caller
// and fifteen callees chosen in its dialog: the tree is laid out with its
// calls and callers in a window narrower than the tree. The function's
// box opens whole in view, its name read in it (it was scrolled to 30
// pixels left of the box, which cut its long name at the window's right
// edge). Made large by the window manager, the window shows the caller
// left of it and the callees right of it.
class CallTreeGrown : public ::testing::TestWithParam<bool> {};

TEST_P(CallTreeGrown, TheChosenFunctionOpensWholeAndAnEnlargedWindowShowsItsTree)
{
    const std::string suffix = GetParam() ? "-mwm" : "";
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(hubProject(r), 120000)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Function Call Tree")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("SELECT_FUNCTION_TITLE"))) << r.dump();
    ASSERT_TRUE(r.enterText("Choose a function", 0, "refreshEveryAddressBookEntry(int code)")) << r.dump();
    Widget canvas;
    std::vector<Box> root;
    auto rootWhole = [&] {
        return r.shellPlaced("CallTreeView", false) && r.inWindow("CallTreeView", "XmDrawingArea", 1, canvas) &&
               canvas.w > 50 && (root = framesIn(r, canvas, kBlue)).size() == 1 && inside(root[0], canvas);
    };
    bool whole = r.xwatch->waitFor(rootWhole, 20000);
    std::string shot = artifact("calltree-chosen-opened" + suffix);
    r.shot("calltree-chosen-opened" + suffix);
    ASSERT_TRUE(whole) << root.size() << " blue frames in the canvas " << canvas.w << "x" << canvas.h << "+"
                       << canvas.x << "+" << canvas.y
                       << (root.empty() ? std::string() : ", the first at " + std::to_string(root[0].x) + " to " +
                                                               std::to_string(root[0].x + root[0].w));
    std::string read = ocr(shot, root[0].x, root[0].y + 2, root[0].w, root[0].h - 3);
    EXPECT_TRUE(unread(words("refreshEveryAddressBookEntry(int code)"), read).empty()) << "read: " << read;

    r.xdo("windowsize " + std::to_string(r.window(titleOf("CALLTREE_VIEW_TITLE", "hub.PRJ"))) + " 1100 700");
    ASSERT_TRUE(r.xwatch->waitFor([&] { return rootWhole() && canvas.w > 900; }, 20000)) << r.dump();
    shot = artifact("calltree-chosen-enlarged" + suffix);
    r.shot("calltree-chosen-enlarged" + suffix);
    // The caller's name in the function's row left of it, a callee's in
    // the rows right of it.
    read = ocr(shot, canvas.x + 4, root[0].y + 2, root[0].x - canvas.x - 8, root[0].h - 3);
    EXPECT_TRUE(unread(words("main(void)"), read).empty())
        << "read left of the function (" << root[0].x << "," << root[0].y << " " << root[0].w << "x" << root[0].h
        << " in the canvas at " << canvas.x << "): " << read;
    int right = root[0].x + root[0].w;
    read = ocr(shot, right, canvas.y, std::min(400, canvas.x + canvas.w - right), canvas.h);
    EXPECT_TRUE(unread(words("storeContactFieldA(int code) storeContactFieldO(int code)"), read).empty())
        << "read right of the function: " << read;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, CallTreeGrown, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

INSTANTIATE_TEST_SUITE_P(Ruduvoz, CallTree, ::testing::Combine(::testing::ValuesIn(kExpansions), ::testing::Values(false, true)),
                         [](const ::testing::TestParamInfo<std::tuple<Expansion, bool>> &i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Mwm" : "Xvfb");
                         });

}  // namespace
