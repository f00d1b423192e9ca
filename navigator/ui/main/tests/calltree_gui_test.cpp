// The call tree's Show calls and Show callers taken the user's way in the
// shipped ruduvoz under Xvfb (and under mwm), fresh HOME and the real
// kstrndb: a function of a long name that calls fifteen others of long
// names (or is called by fifteen), chosen in the Functions window and
// opened in the call tree (its default size), its box clicked and the
// tool bar's button pressed. The new column must land in the visible part
// of the canvas, the expanded function still on the screen, the window the
// size it was.
#include "drawnframes.h"
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <sys/stat.h>

#include <algorithm>

using namespace ruduvoztest;

namespace {

constexpr unsigned long kBlue = 0x0000ff, kRed = 0xff0000;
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
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(hubProject(r), 120000)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.enterText("MethodList", 0, e.function)) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("items=1 ") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.clickFirstLine("MethodList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("selected=") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    Widget shell, canvas;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.shellOf("CallTreeView", shell) && r.shellPlaced("CallTreeView", false) &&
               r.inWindow("CallTreeView", "XmDrawingArea", 1, canvas) && canvas.w > 50;
    })) << r.dump();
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

INSTANTIATE_TEST_SUITE_P(Ruduvoz, CallTree, ::testing::Combine(::testing::ValuesIn(kExpansions), ::testing::Values(false, true)),
                         [](const ::testing::TestParamInfo<std::tuple<Expansion, bool>> &i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Mwm" : "Xvfb");
                         });

}  // namespace
