// What a new user meets first in the navigator's windows, taken the user's
// way in the shipped ruduvoz under Xvfb (and under mwm) with a fresh HOME
// and the real kstrndb: a long listing tells that it is at work, windows
// open wide enough for their title and controls, windows opened one after
// another do not hide one another, and the Display menu's ticks follow the
// views however they were opened.
#include "celvane/indicator.h"
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <celvane/xtitles.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace ruduvoztest;
using celvane::test::Indicator;
using celvane::test::indicatorOf;

namespace {

// Qt 5's calculator and tetrix examples with Qt's include paths, as qmake
// gives them: some thousands of functions, most of them Qt's own.
std::string qtProject(Ruduvoz &r)
{
    const std::string e = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets/widgets";
    const std::string q = "/usr/include/x86_64-linux-gnu/qt5";
    return r.work.write("qtwidgets.PRJ", Ruduvoz::projectText({e + "/calculator", e + "/tetrix"},
                                                              {q, q + "/QtCore", q + "/QtGui", q + "/QtWidgets"}));
}

// A top window's place and size on the screen, its window manager's frame
// left out (xdotool's --shell geometry).
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
Rect geometry(Ruduvoz &r, unsigned long id)
{
    std::map<std::string, int> g;
    std::istringstream lines(r.xdo("getwindowgeometry --shell " + std::to_string(id)));
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos)
            g[line.substr(0, eq)] = atoi(line.c_str() + eq + 1);
    return {g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]};
}

// The shown top window whose X name (class instance) is `shell`; 0 when none.
unsigned long windowNamed(Ruduvoz &r, const std::string &shell)
{
    std::istringstream lines(r.search("--onlyvisible --classname '^" + shell + "$'"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return std::stoul(line);
    return 0;
}

// The lines of a window's first list as the dump counts them.
int listLines(Ruduvoz &r, const std::string &shell)
{
    std::string l = r.listIn(shell);
    size_t at = l.find(" items=");
    return at == std::string::npos ? -1 : atoi(l.c_str() + at + 7);
}

class FirstUse : public ::testing::TestWithParam<bool> {
protected:
    // The program up on a project opened through File/Open Project.
    static void openOn(Ruduvoz &r, const std::string &project)
    {
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        ASSERT_TRUE(r.openProject(project, 240000)) << r.dump();
    }
    // The program up on a project of one file, src/account.cpp of
    // `source`, its class Account chosen in the Class List.
    static void chooseAccount(Ruduvoz &r, const std::string &source)
    {
        mkdir(r.work.file("src").c_str(), 0700);
        r.work.write("src/account.cpp", source);
        ASSERT_NO_FATAL_FAILURE(openOn(r, r.work.write("account.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}))));
        ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
        ASSERT_TRUE(r.enterText("ClassList", 0, "Account")) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=1 ") != std::string::npos; }))
            << r.listIn("ClassList");
        ASSERT_TRUE(r.clickFirstLine("ClassList")) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("selected=") != std::string::npos; }))
            << r.listIn("ClassList");
    }
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }
};

// All of Qt's functions take seconds to list: the wait box says so while
// the Functions window fills, and goes when the list is there.
TEST_P(FirstUse, TheFunctionListTellsThatItIsFillingALongList)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, qtProject(r)));
    const std::string wait = tableText("uifttls", "PLEASE_WAIT_TITLE");
    ASSERT_EQ(r.window(wait), 0u);
    celvane::test::XTitleLog shown(r.x->display());
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    // Seen as it comes, from the display's own reports of the windows it
    // maps: it stays only as long as the list fills, which a search of the
    // windows between two looks may miss on a busy machine. Its map may
    // also come after the list's first lines (a window manager maps it in
    // its own time): whether it was shown is asked again once the list is
    // whole and the box gone.
    bool seen = false;
    r.xwatch->waitFor([&] {
        if (!seen && shown.saw(wait)) {
            seen = true;
            r.shot("firstuse-function-list-filling" + suffix());
        }
        return seen || listLines(r, "MethodList") > 2000;
    }, 120000);
    ASSERT_TRUE(r.until([&] { return listLines(r, "MethodList") > 2000; }, 120000)) << r.listIn("MethodList");
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(wait) == 0; }, 20000)) << "the wait box stays";
    EXPECT_TRUE(seen || shown.saw(wait)) << "no wait box while " << listLines(r, "MethodList")
                                         << " functions were listed; shown:\n" << shown.all();
    r.shot("firstuse-function-list-filled" + suffix());
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The Filter Files window's first opening (no width kept): its menu bar
// and its tool bar's buttons inside the window, and under a window
// manager its title "Filter files" read whole in the title bar.
TEST_P(FirstUse, TheFilterFilesWindowOpensWideEnoughForItsTitleAndBars)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, smallProject(r)));
    ASSERT_TRUE(r.menu("Display", "Filter Files")) << r.dump();
    unsigned long id = 0;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (id = windowNamed(r, "FilterView")) != 0; })) << r.dump();
    Widget shell;
    ASSERT_TRUE(r.untilOnScreen([&] { return r.shellOf("FilterView", shell) && r.shellPlaced("FilterView", false); }))
        << r.dump();
    r.shot("firstuse-filter-files" + suffix());
    int buttons = 0;
    for (auto &w : r.widgetsIn("FilterView"))
        if ((w.cls == "XmCascadeButton" || w.cls == "XmPushButton") && w.w > 0) {
            ++buttons;
            EXPECT_LE(w.x + w.w, shell.x + shell.w) << "cut at the right: " << w.line;
        }
    // The menus File and Filters, the three buttons of the tool bar.
    EXPECT_GE(buttons, 5) << r.dump();
    if (GetParam()) {
        // The manager's title bar: from its frame's top to the window's.
        int fx = 0, fy = 0, right = 0, bottom = 0;
        ASSERT_TRUE(r.xwatch->frameRect(id, &fx, &fy, &right, &bottom));
        Rect client = geometry(r, id);
        ASSERT_GT(client.y, fy);
        std::string shot = artifact("firstuse-filter-files-title-mwm");
        r.x->screenshot(shot);
        std::string read = ocr(shot, fx, fy, right - fx, client.y - fy);
        // Whole: "Filter file" and a cut are not the title.
        EXPECT_NE(read.find("Filter files"), std::string::npos) << "read: " << read;
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The Functions and Files windows both keep 100, 100 by default: opened
// one after the other from the Display menu, the second moves on from
// the first (cascaded), so that the first one's title bar stays in sight.
TEST_P(FirstUse, WindowsOpenedOneAfterAnotherDoNotStandOnOneAnother)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, smallProject(r)));
    unsigned long functions = 0, files = 0;
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (functions = windowNamed(r, "MethodList")) != 0; })) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("MethodList", false); })) << r.dump();
    ASSERT_TRUE(r.menu("Display", "File List")) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (files = windowNamed(r, "FileList")) != 0; })) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("FileList", false); })) << r.dump();
    r.shot("firstuse-two-windows" + suffix());
    int ax = 0, ay = 0, bx = 0, by = 0, aright = 0, abottom = 0, bright = 0, bbottom = 0;
    // Where they stand once the window manager is done with them.
    ASSERT_TRUE(r.xwatch->waitFor([&] {
        return r.xwatch->frameRect(functions, &ax, &ay, &aright, &abottom) &&
               r.xwatch->frameRect(files, &bx, &by, &bright, &bbottom) && r.shellPlaced("FileList", false);
    }));
    EXPECT_FALSE(std::abs(ax - bx) <= 8 && std::abs(ay - by) <= 8)
        << "Functions at " << ax << "," << ay << ", Files at " << bx << "," << by;
    // The first one's title bar (its frame's top 20 pixels) not under the
    // second: the second stands below it, or beside it.
    bool beside = bright <= ax || bx >= aright || bbottom <= ay;
    EXPECT_TRUE(by >= ay + 20 || beside) << "Functions at " << ax << "," << ay << ", Files at " << bx << "," << by;
    EXPECT_LT(r.hidden(files, functions), 1.0);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The Function and File list windows close through the window
// manager, as the class list does: their frames offer Close (the Motif
// hints a window manager reads), and under mwm its Alt+F4 on a focused
// list closes it and unticks the Display entry. They offered no Close, so
// mwm's window menu had none and Alt+F4 did nothing.
TEST_P(FirstUse, TheListWindowsCloseThroughTheWindowManager)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, smallProject(r)));
    const struct {
        const char *entry, *shell;
    } lists[] = {{"Function List", "MethodList"}, {"File List", "FileList"}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.entry);
        unsigned long id = 0;
        ASSERT_TRUE(r.menu("Display", l.entry)) << r.dump();
        ASSERT_TRUE(r.xwatch->waitFor([&] { return (id = windowNamed(r, l.shell)) != 0; })) << r.dump();
        ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced(l.shell, false) && r.ticked(l.entry); })) << r.dump();
        // The hints' second word: the window manager's functions (close: 32).
        std::string hints;
        if (FILE *f = popen(("xprop -display " + r.x->display() + " -id " + std::to_string(id) + " _MOTIF_WM_HINTS").c_str(),
                            "r")) {
            char line[256];
            while (fgets(line, sizeof line, f))
                hints += line;
            pclose(f);
        }
        size_t eq = hints.find("= ");
        ASSERT_NE(eq, std::string::npos) << hints;
        unsigned long functions = strtoul(hints.c_str() + hints.find(", ", eq) + 2, nullptr, 0);
        EXPECT_TRUE(functions & 32) << hints;
        if (!GetParam())
            continue;   // no window manager to close it
        int fx = 0, fy = 0;
        ASSERT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->frameAt(id, &fx, &fy); }));
        // Focused by a click on its title bar, then mwm's Alt+F4.
        r.xdo("mousemove " + std::to_string(fx + 200) + " " + std::to_string(fy + 10) + " click 1");
        ASSERT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->onTop(id); }, 10000));
        r.xdo("key alt+F4");
        EXPECT_TRUE(r.xwatch->waitFor([&] { return windowNamed(r, l.shell) == 0; }, 10000)) << r.dump();
        EXPECT_TRUE(r.until([&] { return !r.ticked(l.entry); })) << r.dump();
    }
    r.shot("firstuse-lists-closed" + suffix());
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Alt+F4 on the main window asks "Save the settings before leaving?" as
// its window menu's Close does: Cancel keeps the program, No ends it.
// Under mwm the window manager takes the key; without one the key reaches
// the program, which did nothing with it.
TEST_P(FirstUse, AltF4OnTheMainWindowAsksAsCloseDoes)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, smallProject(r)));
    const std::string question = tableText("uifttls", "EXITING_TITLE"), main = "Ruduvoz \\(one.PRJ\\)";
    unsigned long id = r.window(main);
    ASSERT_NE(id, 0u) << r.dump();
    for (const char *button : {"Cancel", "No"}) {
        SCOPED_TRACE(button);
        // Focused the user's way: a click on its title bar under mwm, the
        // pointer on its console without a window manager.
        int fx = 0, fy = 0;
        ASSERT_TRUE(r.xwatch->frameAt(id, &fx, &fy));
        Rect g = geometry(r, id);
        if (GetParam())
            r.xdo("mousemove " + std::to_string(fx + 200) + " " + std::to_string(fy + 10) + " click 1");
        else
            r.xdo("mousemove " + std::to_string(g.x + 200) + " " + std::to_string(g.y + g.h - 40) + " click 1");
        ASSERT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->onTop(id); }, 10000));
        r.xdo("key alt+F4");
        ASSERT_TRUE(r.waitWindow(question, 10000)) << r.dump();
        r.shot(std::string("firstuse-alt-f4-") + button + suffix());
        EXPECT_TRUE(r.until([&] { return r.message() == "Save the settings before leaving?"; })) << r.dump();
        ASSERT_TRUE(r.answer(button)) << r.dump();
        if (std::string(button) == "Cancel") {
            EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(question) == 0; }, 10000)) << r.dump();
            EXPECT_TRUE(r.p->running());
            EXPECT_NE(r.window(main), 0u);
        }
    }
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Escape in the settings question is its Cancel: the box goes and the
// program stays, with the pointer left on the main window, off the box.
// Motif's own cancel button there is No, which left without saving; and
// without a window manager the key went to the window under the pointer,
// deaf behind the box, and nothing happened.
TEST_P(FirstUse, EscapeInTheSettingsQuestionStaysInTheProgram)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, smallProject(r)));
    const std::string question = tableText("uifttls", "EXITING_TITLE"), main = "Ruduvoz \\(one.PRJ\\)";
    unsigned long id = r.window(main), box = 0;
    ASSERT_NE(id, 0u) << r.dump();
    ASSERT_TRUE(r.menu("File", "Exit")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.message() == "Save the settings before leaving?"; })) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (box = r.window(question)) != 0; }, 10000)) << r.dump();
    // The main window's bottom left corner, clear of the box.
    Rect g = geometry(r, id), b = geometry(r, box);
    const int px = g.x + 10, py = g.y + g.h - 10;
    ASSERT_FALSE(px >= b.x && px < b.x + b.w && py >= b.y && py < b.y + b.h)
        << "the box (" << b.x << "," << b.y << " " << b.w << "x" << b.h << ") covers the main window's corner";
    r.xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    r.xdo("key Escape");
    bool gone = r.xwatch->waitFor([&] { return r.window(question) == 0 || !r.p->running(); }, 10000);
    r.shot("firstuse-escape-in-settings-question" + suffix());
    EXPECT_TRUE(gone) << "the box stayed after Escape\n" << r.dump();
    ASSERT_TRUE(r.p->running()) << "Escape answered No: the program left\n" << r.p->log();
    EXPECT_NE(r.window(main), 0u) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The call tree opened from the Functions window (a line, then its
// Cross-reference/Call tree) is the Display menu's call tree: its entry is
// ticked, and the entry closes it; chosen again from the Functions window
// while one is open, it shows the function there instead of a second one.
TEST_P(FirstUse, TheCallTreeOpenedFromTheFunctionsWindowIsTicked)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openOn(r, smallProject(r)));
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] { return listLines(r, "MethodList") > 0 && r.shellPlaced("MethodList", false); }))
        << r.dump();
    ASSERT_FALSE(r.ticked("Function Call Tree"));
    ASSERT_TRUE(r.clickFirstLine("MethodList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("selected=") != std::string::npos; }))
        << r.listIn("MethodList");
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    unsigned long tree = 0;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return (tree = windowNamed(r, "CallTreeView")) != 0; })) << r.dump();
    EXPECT_TRUE(r.until([&] { return r.ticked("Function Call Tree"); })) << r.dump();
    r.shot("firstuse-call-tree-from-functions" + suffix());
    // Again from the Functions window: the open tree, no second window.
    ASSERT_TRUE(r.raise(titleOf("FUNCTIONSLIST_TITLE", "one.PRJ"))) << r.dump();
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->onTop(tree); }, 10000));
    std::string trees = r.search("--onlyvisible --classname '^CallTreeView$'");
    EXPECT_EQ(std::count(trees.begin(), trees.end(), '\n'), 1) << trees;
    // The Display entry closes it, as it closes the one it opened.
    ASSERT_TRUE(r.menu("Display", "Function Call Tree")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return windowNamed(r, "CallTreeView") == 0; })) << r.dump();
    EXPECT_TRUE(r.until([&] { return !r.ticked("Function Call Tree"); })) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The Data members window's check bar (Actions/Data members of a class
// of the Class List): each box's label reads whole beside its box, in the
// check bar's 12-point face as the server gives it.
TEST_P(FirstUse, TheDataMembersCheckBarShowsItsLabelsWhole)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(chooseAccount(r, "class Account {\nprivate:\n    int secret;\nprotected:\n    int shared;\n"
                                             "public:\n    int open;\n};\nint main() { Account a; return a.open; }\n"));
    ASSERT_TRUE(r.menu("Actions", "Data members", "ClassList")) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] { return listLines(r, "DataList") == 3 && r.shellPlaced("DataList", false); }))
        << r.dump();
    std::vector<std::string> labels;
    for (const char *key : {"DM_PRIVATE_TXT", "DM_PROTECTED_TXT", "DM_PUBLIC_TXT"})
        labels.push_back(tableText("uiftxts", key));
    // The bar's boxes (its menus' items are toggles too).
    std::vector<Widget> boxes;
    for (auto &w : r.widgetsIn("DataList", "XmToggleButton"))
        if (std::find(labels.begin(), labels.end(), w.label) != labels.end())
            boxes.push_back(w);
    ASSERT_EQ(boxes.size(), 3u) << r.dump();
    int left = boxes[0].x, right = 0, top = boxes[0].y, bottom = 0;
    for (auto &b : boxes) {
        left = std::min(left, b.x), right = std::max(right, b.x + b.w);
        top = std::min(top, b.y), bottom = std::max(bottom, b.y + b.h);
    }
    std::string shot = artifact("firstuse-data-members-check-bar" + suffix());
    r.x->screenshot(shot);
    std::string read = ocr(shot, left, top, right - left, bottom - top);
    EXPECT_TRUE(unread(labels, read).empty()) << "read: " << read;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The check bars of a class's Member functions and Data members windows
// (the Class List's Actions menu): every box starts set and shows it, a
// mark inside its square that stands clearly apart from the background;
// a click on the box at its place clears the square, a second one brings
// the mark back. A set box filled with the select colour alone, a shade
// darker than the grey around it, looked as unset as the others.
TEST_P(FirstUse, ASetCheckBoxOfACheckBarLooksSet)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(chooseAccount(r, "class Account {\nprivate:\n    int secret;\nprotected:\n    int shared;\n"
                                             "public:\n    int open;\n    virtual int balance();\n    int number();\n};\n"
                                             "int Account::balance() { return 0; }\n"
                                             "int Account::number() { return 1; }\n"
                                             "int main() { Account a; return a.open; }\n"));
    const struct {
        const char *item, *shell;
        std::vector<const char *> labels;
    } windows[] = {
        {"Member functions", "MethodList", {"DM_VIRTUAL_TXT", "DM_NONVIRTUAL_TXT"}},
        {"Data members", "DataList", {"DM_PRIVATE_TXT", "DM_PROTECTED_TXT", "DM_PUBLIC_TXT"}},
    };
    for (auto &win : windows) {
        SCOPED_TRACE(win.shell);
        ASSERT_TRUE(r.raise(titleOf("CLASSLIST_TITLE", "account.PRJ"))) << r.dump();
        ASSERT_TRUE(r.menu("Actions", win.item, "ClassList")) << r.dump();
        ASSERT_TRUE(r.untilOnScreen([&] { return listLines(r, win.shell) > 0 && r.shellPlaced(win.shell, false); }))
            << r.dump();
        for (const char *key : win.labels) {
            const std::string label = tableText("uiftxts", key);
            SCOPED_TRACE(label);
            Widget box;
            ASSERT_TRUE(r.until([&] { return r.find(label, box, win.shell) && box.w > 0; })) << r.dump();
            Indicator seen;
            auto shows = [&](bool set) {
                return r.xwatch->waitFor(
                    [&] {
                        seen = indicatorOf(r.xwatch->pixels(box.x, box.y, box.w, box.h), box.w, box.h);
                        return seen.side >= 6 && (set ? seen.marks > 0 : seen.marks == 0);
                    },
                    10000);
            };
            auto state = [&](const char *value) {
                return r.until([&] {
                    Widget now;
                    return r.find(label, now, win.shell) && Ruduvoz::valueOf(now) == value;
                });
            };
            const std::string name = std::string("firstuse-check-box-") + win.shell + "-" + key;
            ASSERT_TRUE(state("on")) << r.dump();
            bool set = shows(true);
            r.shot(name + "-set" + suffix());
            EXPECT_TRUE(set) << "set, but its square (" << seen.side << " pixels) shows no mark";
            r.clickOn(box);
            ASSERT_TRUE(state("off")) << r.dump();
            bool unset = shows(false);
            r.shot(name + "-unset" + suffix());
            EXPECT_TRUE(unset) << "unset, but " << seen.marks << " pixels of its square stand out";
            r.clickOn(box);
            ASSERT_TRUE(state("on")) << r.dump();
            EXPECT_TRUE(shows(true)) << "set again, but its square shows no mark";
        }
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, FirstUse, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
