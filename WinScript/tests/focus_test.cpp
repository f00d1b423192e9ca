// Where the keys act in lists, trees and tables, as a user moving with Tab
// sees it: the shipped winscriptsh on a dialog of a button, three lists, a
// tree and a table, in a fresh HOME, under Xvfb alone and under mwm. Tab,
// the arrows, Home, End, Page Up and Page Down go through the X server
// (xdotool); the screen is read back and the dotted frame looked for
// around the text of the item the keys act on.
#include "shipped.h"

#include <map>

using namespace celvane::test;
using namespace shipped;

namespace {

// The frame goes around the item's text, through its ground: between its
// dots every pixel of its four sides is that ground (text cut by the frame,
// or a frame across two rows, shows other colours there).
bool frameOnGround(const Shot &s, const XScreen::Box &m, uint32_t ground)
{
    auto dot = [&](int x, int y) { return s.at(x, y) != ground; };
    int left = m.x, right = m.x + m.w - 1, top = m.y, bottom = m.y + m.h - 1;
    for (int x = left; x <= right; x++)
        for (int y : {top, bottom})
            if (dot(x, y) && x + 1 <= right && dot(x + 1, y))
                return false;
    for (int y = top; y <= bottom; y++)
        for (int x : {left, right})
            if (dot(x, y) && y + 1 <= bottom && dot(x, y + 1))
                return false;
    return true;
}

class ShippedFocusMarks : public ::testing::TestWithParam<bool> {};

TEST_P(ShippedFocusMarks, TabAndTheMovingKeysShowWhereTheyAct)
{
    bool wm = GetParam();
    // every "selchange" numbered, so that one too many or too few shows
    ScriptRun run(wm, "focus", R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
set n 0
proc told {what} { puts "ev [incr ::n] $what ." }
dialogCreate -name d -modeless -title Focus -w 340 -h 120 -controls {
    {button -name go -x 5 -y 100 -w 40 -h 14 -title Go -callback {told pressed}}
    {list -name a -x 5 -y 5 -w 55 -h 90 -callback {told "a [controlSelectionGet d.a]"}}
    {list -name b -x 65 -y 5 -w 55 -h 90 -multisel -callback {told "b [controlSelectionGet d.b]"}}
    {list -name e -x 125 -y 5 -w 40 -h 90}
    {tree -name t -x 170 -y 5 -w 70 -h 90 -callback {
        if {[controlEventGet d.t] eq "selchange"} { told "t [controlSelectionGet d.t]" }}}
    {table -name g -x 245 -y 5 -w 90 -h 90 -columns 2 -columnheader -callback {told "g [controlSelectionGet d.g]"}}
}
controlValuesSet d.a {one two three four five six seven eight nine ten eleven twelve}
controlValuesSet d.b {red green blue grey}
controlValuesSet d.t {{Fruit {{Apple} {Pear}}} Vegetables Herbs}
controlPropertySet d.g -columnheaders {Plant Rows}
controlPropertySet d.g -columnwidths {45 40}
controlValuesSet d.g {{Leek 12} {Pear 3} {Sage 7}}
)TCL" + tellPlaces("a b e t g"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Focus$", 20)) << p.log();
    XScreen screen(run.d.x.display());
    const char *names[] = {"list a", "list b", "empty list e", "tree t", "table g"};
    std::string shots = artifactsDir("winscript", wm, "focus-marks");

    // Takes the screen until `holds` says yes (at most 5 s); the last grab.
    auto grabUntil = [&](const std::function<bool(const Shot &)> &holds) {
        Shot s = screen.grab();
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
             !holds(s) && std::chrono::steady_clock::now() < until;)
            s = screen.grab();
        return s;
    };
    // (looked for a little beyond the place the script tells: that is the
    // control's inside, its edge drawn around it)
    auto markOf = [&](const Shot &s, int k) {
        XScreen::Box b = run.box(k);
        return focusMark(s, XScreen::Box {b.x - 4, b.y - 4, b.w + 8, b.h + 8});
    };
    // the dialog comes up with the focus on its button: no mark anywhere
    Shot s = grabUntil([&](const Shot &) { return true; });
    savePng(s, shots + "/start.png");
    for (int k = 0; k < 5; k++)
        EXPECT_FALSE(markOf(s, k)) << names[k] << " shows a focus mark without the focus";

    // The steps: keys, the control that has the focus then, the row its
    // mark must be on (counted from the first row in view, -1: the mark
    // goes round the empty control) and the event the keys cause ("" none).
    // "~" in an event stands for the row count shown, learnt from Page Down.
    struct Step {
        std::vector<std::string> keys;
        int control, row;
        std::string event;
    };
    int shown = 0;  // the rows list a shows: learnt from Page Down
    std::vector<Step> steps = {
        {{"Tab"}, 0, 0, ""},
        {{"Down"}, 0, 1, "a 1"},
        {{"Page_Down"}, 0, -2, "a ~+1"},  // a page on: the row at the list's bottom
        {{"End"}, 0, -2, "a 11"},
        {{"Page_Up"}, 0, 0, "a 11-~"},  // a page back: the row at its top
        {{"Home"}, 0, 0, "a 0"},
        {{"Up"}, 0, 0, ""},  // already at the first: nothing moves
        {{"Tab"}, 1, 0, ""},
        {{"Down"}, 1, 1, ""},  // several choices: the arrows move the mark alone
        {{"space"}, 1, 1, "b 1"},
        {{"End"}, 1, 3, ""},
        {{"Tab"}, 2, -1, ""},
        {{"Tab"}, 3, 0, ""},  // on the first item, nothing chosen yet
        {{"Down"}, 3, 1, "t Vegetables"},
        {{"Home"}, 3, 0, "t Fruit"},
        {{"Right"}, 3, 0, ""},  // Fruit opens, the mark stays
        {{"Down"}, 3, 1, "t Fruit Apple"},
        {{"End"}, 3, 4, "t Herbs"},
        {{"Tab"}, 4, 0, ""},
        {{"Down"}, 4, 1, "g 1"},
        {{"End"}, 4, 2, "g 2"},
        {{"Tab"}, -1, 0, ""},  // back on the button
        {{"shift+Tab"}, 4, 2, ""},  // and back into the table, on its row
    };
    std::map<int, XScreen::Box> first;  // each control's first mark on an item: its row 0
    int events = 0, n = 0;
    for (auto &st : steps) {
        n++;
        std::string what = "step " + std::to_string(n) + " (";
        for (auto &k : st.keys)
            what += k + " ";
        what += st.control >= 0 ? std::string("in ") + names[st.control] + ")" : "on the button)";
        SCOPED_TRACE(what);
        std::vector<std::string> args {"key"};
        args.insert(args.end(), st.keys.begin(), st.keys.end());
        ASSERT_EQ(xdotool(run.d.o, args), 0);
        if (!st.event.empty()) {
            std::string ev = st.event;
            if (ev.find('~') != std::string::npos) {
                if (ev == "a ~+1") {
                    // Page Down from row 1 goes as many rows on as the list shows
                    std::string mark = "ev " + std::to_string(events + 1) + " a ";
                    ASSERT_TRUE(p.waitForLine(mark)) << p.log();
                    std::string log = p.log();
                    shown = std::stoi(log.substr(log.find(mark) + mark.size())) - 1;
                    ASSERT_GT(shown, 2) << "rows shown";
                    ASSERT_LT(shown, 11) << "list a should not show all its entries";
                    ev = "a " + std::to_string(shown + 1);
                } else {
                    ev = "a " + std::to_string(11 - shown);
                }
            }
            ASSERT_TRUE(p.waitForLine("ev " + std::to_string(++events) + " " + ev + " .\n")) << p.log();
        }
        int row = st.row == -2 ? shown - 1 : st.row;
        // the mark where it must be, and in no other control
        auto placed = [&](const Shot &g) {
            for (int k = 0; k < 5; k++) {
                auto m = markOf(g, k);
                if ((bool)m != (k == st.control))
                    return false;
                if (m && first.count(k) && row >= 0 && m->y != first[k].y + row * first[k].h)
                    return false;
            }
            return true;
        };
        s = grabUntil(placed);
        savePng(s, shots + "/step-" + std::to_string(n) + ".png");
        for (int k = 0; k < 5; k++) {
            if (k != st.control) {
                EXPECT_FALSE(markOf(s, k)) << names[k] << " shows a focus mark without the focus";
            }
        }
        if (st.control < 0)
            continue;
        auto m = markOf(s, st.control);
        ASSERT_TRUE(m) << names[st.control] << " shows no focus mark";
        XScreen::Box box = run.box(st.control);
        Inside in = insideOf(s, *m);
        if (row < 0) {
            // round the empty list, just inside its sunken edge
            EXPECT_LE(std::abs(m->x - box.x), 4);
            EXPECT_LE(std::abs(m->y - box.y), 4);
            EXPECT_LE(std::abs(box.x + box.w - (m->x + m->w)), 4);
            EXPECT_LE(std::abs(box.y + box.h - (m->y + m->h)), 4);
            EXPECT_EQ(in.ink.w, 0) << "the empty list shows something inside its mark";
            continue;
        }
        // round one item's text: the text inside, the frame through the
        // item's own ground and never across the text
        EXPECT_GT(in.ink.w, 3) << "no text inside the mark";
        EXPECT_GT(in.ink.h, 3) << "no text inside the mark";
        EXPECT_TRUE(frameOnGround(s, *m, in.ground)) << "the mark crosses text or other rows";
        EXPECT_LT(m->h, box.h / 3) << "the mark is no row's";
        if (!first.count(st.control))
            first[st.control] = *m;
        const XScreen::Box &r0 = first[st.control];
        EXPECT_EQ(m->h, r0.h) << "the mark changed its height";
        EXPECT_EQ(m->y, r0.y + row * r0.h) << "the mark is not on row " << row;
        if (st.control == 4) {
            // a table row: both cells inside the mark
            EXPECT_GT(in.ink.x + in.ink.w, m->x + m->w / 2) << "the second cell is outside the mark";
        }
        if (st.control == 3 && st.event == "t Fruit Apple") {
            EXPECT_GT(m->x, r0.x) << "Apple's label should stand right of Fruit's";
        }
    }
    p.stop();
}

INSTANTIATE_TEST_SUITE_P(WinScriptShell, ShippedFocusMarks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "UnderMwm" : "NoWindowManager");
                         });
}  // namespace
