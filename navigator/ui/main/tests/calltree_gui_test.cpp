// The call tree's Show calls taken the user's way in the shipped ruduvoz
// under Xvfb (and under mwm), fresh HOME and the real kstrndb: a function
// of a long name that calls fifteen others of long names, chosen in the
// Functions window and opened in the call tree (its default size), its
// box clicked and the tool bar's Show calls pressed. The new callees must
// land in the visible part of the canvas, the expanded function still on
// the screen, the window the size it was.
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <sys/stat.h>

#include <algorithm>

using namespace ruduvoztest;

namespace {

constexpr unsigned long kBlue = 0x0000ff, kRed = 0xff0000;
const std::string kRoot = "refreshEveryAddressBookEntry", kStem = "storeContactField";

// The project: one function calling fifteen others, names as long as the
// Qt address book's: the function and one callee do not fit side by side
// in the window's default width.
std::string hubProject(Ruduvoz &r, std::vector<std::string> *callees)
{
    mkdir(r.work.file("src").c_str(), 0700);
    std::string text, calls;
    for (int i = 0; i < 15; ++i) {
        std::string name = kStem + std::string(1, char('A' + i));
        callees->push_back(name);
        text += "int " + name + "(int code) { return code + " + std::to_string(i) + "; }\n";
        calls += "    total += " + name + "(code);\n";
    }
    text += "int " + kRoot + "(int code)\n{\n    int total = 0;\n" + calls + "    return total;\n}\n";
    text += "int main(void) { return " + kRoot + "(1); }\n";
    r.work.write("src/hub.c", text);
    return r.work.write("hub.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
}

// A box drawn on the canvas: its frame's top edge, a run of the frame
// colour with no such colour just above or below it along the run (below
// the bottom edge lies the shadow), on the screen.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;   // h: down to the bottom edge, 0 when cut
};
std::vector<Box> framesIn(Ruduvoz &r, const Widget &area, unsigned long colour)
{
    std::vector<Box> out;
    std::vector<unsigned long> px = r.xwatch->pixels(area.x, area.y, area.w, area.h);
    if (px.size() != size_t(area.w) * size_t(area.h))
        return out;
    auto at = [&](int x, int y) { return y < 0 || y >= area.h ? 0ul : px[size_t(y) * size_t(area.w) + size_t(x)]; };
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w;) {
            if (at(x, y) != colour) {
                ++x;
                continue;
            }
            int end = x;
            while (end < area.w && at(end, y) == colour)
                ++end;
            int clear = 0;
            for (int i = x; i < end; ++i)
                clear += at(i, y - 1) != colour && at(i, y + 1) != colour;
            if (end - x >= 30 && clear * 10 >= (end - x) * 9) {
                int bottom = y + 2, mid = (x + end) / 2;
                while (bottom < area.h && at(mid, bottom) != colour)
                    ++bottom;
                out.push_back({area.x + x, area.y + y, end - x, bottom < area.h ? bottom - y : 0});
            }
            x = end;
        }
    return out;
}

// Whether a box lies whole in the visible part: its top edge ends short of
// both sides (the cut corners beyond it), its bottom edge above the
// visible part's bottom.
bool inside(const Box &b, const Widget &area)
{
    return b.x > area.x + 2 && b.x + b.w < area.x + area.w - 2 && b.y >= area.y && b.h > 8 &&
           b.y + b.h + 2 < area.y + area.h;
}

class CallTree : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }
};

TEST_P(CallTree, ShowCallsBringsTheNewCalleesIntoView)
{
    Ruduvoz r(GetParam());
    std::vector<std::string> callees;
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(hubProject(r, &callees), 120000)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.enterText("MethodList", 0, "refresh*")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("items=1 ") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.clickFirstLine("MethodList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("selected=") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    Widget shell, canvas;
    ASSERT_TRUE(r.until([&] {
        return r.shellOf("CallTreeView", shell) && r.shellPlaced("CallTreeView", false) &&
               r.inWindow("CallTreeView", "XmDrawingArea", 1, canvas) && canvas.w > 50;
    })) << r.dump();
    // The function alone, framed in blue as the selection.
    std::vector<Box> root;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (root = framesIn(r, canvas, kBlue)).size() == 1; }))
        << r.dump();
    r.shot("calltree-opened" + suffix());
    // Clicked at its place (a little inside its frame), then Show calls.
    r.xdo("mousemove " + std::to_string(root[0].x + 10) + " " + std::to_string(root[0].y + 6) + " click 1");
    Widget show;
    ASSERT_TRUE(r.until([&] {
        auto bs = r.widgetsIn("CallTreeView", "XmPushButton");
        // The tool bar's second button: Show calls.
        if (bs.size() < 2)
            return false;
        show = bs[1];
        return show.w > 0 && show.sensitive;
    })) << r.dump();
    r.xdo("mousemove " + std::to_string(show.x + show.w / 2) + " " + std::to_string(show.y + show.h / 2) +
          " click 1");
    // The callees drawn in red, each box whole inside the visible part,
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

INSTANTIATE_TEST_SUITE_P(Ruduvoz, CallTree, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
