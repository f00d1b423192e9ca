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

// One key press after another on a dialog whose controls the script told
// with tellPlaces, and where the focus mark must show then. Every event the
// script tells is a line "ev N WHAT .", N counting from 1, so that one too
// many or too few shows.
class FocusWalk {
public:
    FocusWalk(ScriptRun &run, std::vector<std::string> names, const std::string &shots)
        : run_(run), names_(std::move(names)), shots_(shots), screen_(run.d.x.display())
    {
    }
    // The screen until `holds` says yes (at most 5 s); the last grab.
    Shot grabUntil(const std::function<bool(const Shot &)> &holds)
    {
        Shot s = screen_.grab();
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
             !holds(s) && std::chrono::steady_clock::now() < until;)
            s = screen_.grab();
        return s;
    }
    // (looked for a little beyond the place the script tells: that is the
    // control's inside, its edge drawn around it)
    std::optional<XScreen::Box> markOf(const Shot &s, int k)
    {
        XScreen::Box b = run_.box(k);
        return focusMark(s, XScreen::Box {b.x - 4, b.y - 4, b.w + 8, b.h + 8});
    }
    void noMarkBut(const Shot &s, int control)
    {
        for (int k = 0; k < (int)names_.size(); k++) {
            if (k != control) {
                EXPECT_FALSE(markOf(s, k)) << names_[k] << " shows a focus mark without the focus";
            }
        }
    }
    // The next event told, "" for none: waits for it (and so shows one
    // told before it that was not expected).
    ::testing::AssertionResult told(const std::string &what)
    {
        if (what.empty())
            return ::testing::AssertionSuccess();
        if (run_.p.waitForLine("ev " + std::to_string(++events_) + " " + what + " .\n"))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no event " << events_ << " \"" << what << "\"\n" << run_.p.log();
    }
    // The text of the next event that begins with `what`, after it.
    std::string nextTold(const std::string &what)
    {
        std::string mark = "ev " + std::to_string(events_ + 1) + " " + what;
        if (!run_.p.waitForLine(mark))
            return "";
        std::string log = run_.p.log();
        size_t at = log.find(mark) + mark.size();
        return log.substr(at, log.find(" .\n", at) - at);
    }
    // Presses `keys`; then control `control` (-1 none of them) must show
    // the mark, on its row `row` counted from the first in view (-1: round
    // the empty control), and no other control any. Answers the mark.
    std::optional<XScreen::Box> press(const std::vector<std::string> &keys, int control, int row,
                                      const std::string &event)
    {
        n_++;
        std::vector<std::string> args {"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        if (!keys.empty()) {
            EXPECT_EQ(xdotool(run_.d.o, args), 0);
        }
        EXPECT_TRUE(told(event));
        auto placed = [&](const Shot &g) {
            for (int k = 0; k < (int)names_.size(); k++) {
                auto m = markOf(g, k);
                if ((bool)m != (k == control))
                    return false;
                if (m && first_.count(k) && row >= 0 && m->y != first_[k].y + row * first_[k].h)
                    return false;
            }
            return true;
        };
        shot = grabUntil(placed);
        savePng(shot, shots_ + "/step-" + std::to_string(n_) + ".png");
        noMarkBut(shot, control);
        if (control < 0)
            return std::nullopt;
        auto m = markOf(shot, control);
        EXPECT_TRUE(m) << names_[control] << " shows no focus mark";
        if (!m)
            return m;
        XScreen::Box box = run_.box(control);
        inside = insideOf(shot, *m);
        if (row < 0) {
            // round the empty control, just inside its sunken edge
            EXPECT_LE(std::abs(m->x - box.x), 4);
            EXPECT_LE(std::abs(m->y - box.y), 4);
            EXPECT_LE(std::abs(box.x + box.w - (m->x + m->w)), 4);
            EXPECT_LE(std::abs(box.y + box.h - (m->y + m->h)), 4);
            EXPECT_EQ(inside.ink.w, 0) << names_[control] << " shows something inside its mark";
            return m;
        }
        // round one item's text: the text inside, the frame through the
        // item's own ground and never across the text
        EXPECT_GT(inside.ink.w, 3) << "no text inside the mark";
        EXPECT_GT(inside.ink.h, 3) << "no text inside the mark";
        EXPECT_TRUE(frameOnGround(shot, *m, inside.ground)) << "the mark crosses text or other rows";
        EXPECT_LT(m->h, box.h / 3) << "the mark is no row's";
        if (!first_.count(control))
            first_[control] = *m;
        const XScreen::Box &r0 = first_[control];
        EXPECT_EQ(m->h, r0.h) << "the mark changed its height";
        EXPECT_EQ(m->y, r0.y + row * r0.h) << "the mark is not on row " << row;
        return m;
    }
    // the mark of the control's first row, as first seen
    XScreen::Box firstRow(int control) { return first_[control]; }
    Shot shot;
    Inside inside;

private:
    ScriptRun &run_;
    std::vector<std::string> names_;
    std::string shots_;
    XScreen screen_;
    std::map<int, XScreen::Box> first_;  // each control's first mark on an item: its row 0
    int events_ = 0, n_ = 0;
};

// A step of a walk: keys, the control that has the focus then (-1 a
// button), the row its mark must be on (-1 round the empty control) and
// the event the keys cause ("" none).
struct Step {
    std::vector<std::string> keys;
    int control, row;
    std::string event;
};
std::string traceOf(int n, const Step &st, const std::vector<std::string> &names)
{
    std::string what = "step " + std::to_string(n) + " (";
    for (auto &k : st.keys)
        what += k + " ";
    return what + (st.control >= 0 ? "in " + names[st.control] + ")" : "on a button)");
}

// A dialog's script with the controls library and the procedure `told`
// that tells an event as FocusWalk reads it.
std::string withTold(const std::string &dialog)
{
    return "dllLoad winscriptctl.dll _WinScriptCtl_Init\n"
           "proc told {what} { puts \"ev [incr ::n] $what .\" }\n"
           "set n 0\n" +
           dialog;
}

// Walks the steps; `also` checks more of each mark that shows.
void walkSteps(FocusWalk &walk, const std::vector<Step> &steps, const std::vector<std::string> &names,
               const std::function<void(const Step &, const XScreen::Box &)> &also)
{
    int n = 0;
    for (auto &st : steps) {
        SCOPED_TRACE(traceOf(++n, st, names));
        if (auto m = walk.press(st.keys, st.control, st.row, st.event))
            also(st, *m);
    }
}

class ShippedFocusMarks : public ::testing::TestWithParam<bool> {};

// Three lists (one of several choices, one empty), a tree and a table
// after a button: Tab goes through them, and the moving keys move the
// mark and the choice.
TEST_P(ShippedFocusMarks, TabAndTheMovingKeysShowWhereTheyAct)
{
    bool wm = GetParam();
    ScriptRun run(wm, "focus", withTold(R"TCL(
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
)TCL") + tellPlaces("a b e t g"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Focus$", 20)) << p.log();
    std::vector<std::string> names {"list a", "list b", "empty list e", "tree t", "table g"};
    FocusWalk walk(run, names, artifactsDir("winscript", wm, "focus-marks"));
    // the dialog comes up with the focus on its button: no mark anywhere
    Shot s = walk.grabUntil([](const Shot &) { return true; });
    walk.noMarkBut(s, -1);

    // list a shows fewer rows than it has: Page Down from row 1 goes as
    // many on as it shows, to the row at its bottom, which tells how many
    {
        SCOPED_TRACE("list a");
        walk.press({"Tab"}, 0, 0, "");
        walk.press({"Down"}, 0, 1, "a 1");
        ASSERT_EQ(xdotool(run.d.o, {"key", "Page_Down"}), 0);
        std::string to = walk.nextTold("a ");
        ASSERT_NE(to, "") << p.log();
        int shown = std::stoi(to) - 1;
        ASSERT_GT(shown, 2) << "rows shown";
        ASSERT_LT(shown, 11) << "list a should not show all its entries";
        walk.press({}, 0, shown - 1, "a " + to);
        walk.press({"End"}, 0, shown - 1, "a 11");
        walk.press({"Page_Up"}, 0, 0, "a " + std::to_string(11 - shown));  // a page back: the row at its top
        walk.press({"Home"}, 0, 0, "a 0");
        walk.press({"Up"}, 0, 0, "");  // already at the first: nothing moves
    }
    std::vector<Step> steps = {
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
    walkSteps(walk, steps, names, [&](const Step &st, const XScreen::Box &m) {
        if (st.control == 4) {
            // a table row: both cells inside the mark
            EXPECT_GT(walk.inside.ink.x + walk.inside.ink.w, m.x + m.w / 2) << "the second cell is outside the mark";
        }
        if (st.event == "t Fruit Apple") {
            EXPECT_GT(m.x, walk.firstRow(3).x) << "Apple's label should stand right of Fruit's";
        }
    });
    p.stop();
}

// The other controls of rows: a check list, a tree list and a hierarchy
// show the mark as lists and trees do, and Tab goes on from each to the
// next stop, also out of a tree list or an editable combo box, where the
// focus is in a window inside the control.
TEST_P(ShippedFocusMarks, TabGoesOnFromControlsThatHoldTheFocusInside)
{
    ScriptRun run(GetParam(), "focus", withTold(R"TCL(
dialogCreate -name d -modeless -title Focus -w 330 -h 110 -controls {
    {button -name go -x 5 -y 90 -w 40 -h 14 -title Go -callback {told go}}
    {checklist -name c -x 5 -y 5 -w 60 -h 80 -callback {told "c [controlSelectionGet d.c]"}}
    {treelist -name tl -x 70 -y 5 -w 90 -h 80 -columns 2 -callback {
        if {[controlEventGet d.tl] eq "selchange"} { told "tl [lindex [split [controlSelectionGet d.tl] \n] 0]" }}}
    {hierarchy -name h -x 165 -y 5 -w 70 -h 80}
    {combo -name cb -x 240 -y 5 -w 80 -h 60 -editable}
    {button -name end -x 280 -y 90 -w 40 -h 14 -title End -callback {told end}}
}
controlValuesSet d.c {{mail 1} {news 0} {print 2}}
controlItemPropertySet d.tl -columnindex 0 -width 45 -headertext Name {}
controlItemPropertySet d.tl -columnindex 1 -width 30 -headertext Size {}
controlValuesSet d.tl [list [list "a.txt\n12"] [list "b.txt\n3"] [list "c.txt\n7"]]
controlStructureSet d.h {a {b {c d}}}
controlValuesSet d.h {1 {2 3}}
controlValuesSet d.cb {Debug Release}
)TCL") + tellPlaces("c tl h"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Focus$", 12)) << p.log();
    std::vector<std::string> names {"check list c", "tree list tl", "hierarchy h"};
    FocusWalk walk(run, names, artifactsDir("winscript", GetParam(), "focus-inside"));
    std::vector<Step> steps = {
        {{"Tab"}, 0, 0, ""},
        {{"Down"}, 0, 1, "c 1"},
        {{"Tab"}, 1, 0, ""},
        {{"Down"}, 1, 1, "tl b.txt"},
        {{"Tab"}, 2, 0, ""},  // out of the tree list's tree: on to the next
        {{"Down"}, 2, 1, ""},
        {{"Tab"}, -1, 0, ""},  // into the combo box's field
        {{"Tab", "space"}, -1, 0, "end"},  // out of it to the last button
        {{"shift+Tab", "shift+Tab"}, 2, 1, ""},  // and back to the hierarchy's row
    };
    walkSteps(walk, steps, names, [&](const Step &st, const XScreen::Box &m) {
        if (st.control == 1) {
            // a tree list's row: its cells inside the mark
            EXPECT_GT(walk.inside.ink.x + walk.inside.ink.w, m.x + m.w / 2) << "the second cell is outside the mark";
        }
    });
    p.stop();
}

// A document window's form steps through its controls with Tab as a
// dialog does: from the window as it comes up (no control has the focus)
// into its first control, then on and back with Shift+Tab.
TEST_P(ShippedFocusMarks, TabStepsThroughTheControlsOfAWindowsForm)
{
    // (the form lies inside the main window; the mark is looked for in the
    // whole of it)
    ScriptRun run(GetParam(), "form", withTold(R"TCL(
mainWindowCreate -title Main
windowCreate -name d -nonewinterpreter -title Form -w 200 -h 100 -controls {
    {button -name go -x 5 -y 60 -w 40 -h 14 -title Go -callback {told go}}
    {list -name a -x 5 -y 5 -w 60 -h 50 -callback {told "a [controlSelectionGet d.a]"}}
    {list -name b -x 70 -y 5 -w 60 -h 50 -callback {told "b [controlSelectionGet d.b]"}}
}
controlValuesSet d.a {one two three}
controlValuesSet d.b {red green}
update
puts "ready 0 0 1000 800 ."
)TCL"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Main", 4)) << p.log();
    std::vector<std::string> names {"the main window"};
    FocusWalk walk(run, names, artifactsDir("winscript", GetParam(), "focus-form"));
    std::vector<Step> steps = {
        {{"Tab"}, -1, 0, ""},  // the button first
        {{"Tab"}, 0, 0, ""},   // list a, on its first entry
        {{"Down"}, 0, 1, "a 1"},
        {{"Tab"}, 0, 0, ""},  // list b
        {{"space"}, 0, 0, "b 0"},
        {{"shift+Tab"}, 0, 1, ""},  // back in list a, on its entry
    };
    walkSteps(walk, steps, names, [&](const Step &st, const XScreen::Box &m) {
        XScreen::Box a = walk.firstRow(0);
        if (&st == &steps[3] || &st == &steps[4]) {
            EXPECT_GT(m.x, a.x + a.w) << "the mark is not in list b";
        } else {
            EXPECT_EQ(m.x, a.x) << "the mark is not in list a";
        }
    });
    p.stop();
}

// Windows other than dialogs that hold controls a script adds one by one
// with controlCreate: a user clicks into the first field and types, and
// Tab and Shift+Tab take the typing from field to field, over a button
// between them. Each field tells its text on every change.
TEST_P(ShippedFocusMarks, TabStepsThroughControlsAddedToAWindow)
{
    struct Case {
        const char *what, *name, *setup;
    } cases[] = {
        {"a docked dialog bar", "db",
         "mainWindowCreate -title Main -xpos 0 -ypos 0 -width 400 -height 300\n"
         "dockWindowCreate mainwindow -name db -title Panel -w 220 -h 40 -any -dockbottom\n"},
        {"a window's form", "w",
         "mainWindowCreate -title Main -xpos 0 -ypos 0 -width 400 -height 300\n"
         "windowCreate -name w -nonewinterpreter -title Form -xpos 0 -ypos 0 -w 220 -h 60\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string w = c.name;
        std::string script = std::string("dllLoad winscriptctl.dll _WinScriptCtl_Init\n") + c.setup +
                             "proc tell {} { puts \"texts <[controlTextGet " + w + ".a]|[controlTextGet " + w +
                             ".b]|[controlTextGet " + w + ".c]>.\"; flush stdout }\n"
                             "controlCreate " + w + " {text -name a -x 20 -y 5 -w 40 -h 12 -callback tell}\n"
                             "controlCreate " + w + " {text -name b -x 70 -y 5 -w 40 -h 12 -callback tell}\n"
                             "controlCreate " + w + " {button -name go -x 120 -y 5 -w 30 -h 12 -title Go}\n"
                             "controlCreate " + w + " {text -name c -x 160 -y 5 -w 40 -h 12 -callback tell}\n"
                             "update\n"
                             "puts \"ready [dialogUnitsToPixels " + w + " {40 12}] .\"\n";
        ScriptRun run(GetParam(), "added", script);
        Process &p = run.p;
        ASSERT_TRUE(run.start("^Main$", 2)) << p.log();
        // the first field: the leftmost white inside a sunken edge as wide
        // as a field, for half a field's height at least
        int fw = run.ready[0], fh = run.ready[1];
        XScreen screen(run.d.x.display());
        int fx = -1, fy = -1;
        Shot s;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000); fx < 0;) {
            s = screen.grab();
            std::map<std::pair<int, int>, std::pair<int, int>> runs;  // {x, length}: {first row, rows}
            const XScreen::Box &m = run.dialog;
            for (int y = m.y; y < m.y + m.h; y++)
                for (int x = m.x; x < m.x + m.w;) {
                    int n = 0;
                    while (x + n < m.x + m.w && s.at(x + n, y) == 0xFFFFFF)
                        n++;
                    if (n >= fw - 6 && n <= fw) {
                        auto &r = runs[{x, n}];
                        if (r.second == 0)
                            r.first = y;
                        r.second++;
                    }
                    x += std::max(n, 1);
                }
            for (auto &[at, rows] : runs)
                if (rows.second >= fh / 2 && (fx < 0 || at.first < fx))
                    fx = at.first + at.second / 2, fy = rows.first + rows.second / 2;
            if (std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, artifactsDir("winscript", GetParam(), "focus-added") + "/" + w + ".png");
        ASSERT_GE(fx, 0) << "no field shows";
        ASSERT_EQ(xdotool(run.d.o, {"mousemove", std::to_string(fx), std::to_string(fy), "click", "1"}), 0);
        struct Step {
            std::vector<std::string> keys;
            const char *texts;
        } steps[] = {
            {{"a"}, "a||"},
            {{"Tab", "b"}, "a|b|"},
            {{"Tab", "Tab", "c"}, "a|b|c"},  // over the button
            {{"shift+Tab", "shift+Tab", "d"}, "a|d|c"},  // back, the field's text chosen
        };
        for (const Step &st : steps) {
            std::vector<std::string> args {"key"};
            args.insert(args.end(), st.keys.begin(), st.keys.end());
            ASSERT_EQ(xdotool(run.d.o, args), 0);
            ASSERT_TRUE(p.waitForLine(std::string("texts <") + st.texts + ">.\n")) << p.log();
        }
        p.stop();
    }
}

INSTANTIATE_TEST_SUITE_P(WinScriptShell, ShippedFocusMarks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "UnderMwm" : "NoWindowManager");
                         });
}  // namespace
