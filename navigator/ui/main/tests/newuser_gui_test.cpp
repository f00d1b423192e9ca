// What a new user meets in the navigator's first minutes, the shipped
// ruduvoz under Xvfb (and under mwm) with a fresh HOME: the console line
// that names the executable a load opened, where the windows opened from
// the Display menu stand on a small and on a large screen, the order in
// which the class hierarchy lists its classes and in which its Find goes
// through them, the console of a main window made taller, the function
// list of rvalue references and packs against universal-ctags.
#include "drawnframes.h"
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

using namespace ruduvoztest;

namespace {

// A window's frame on the screen, found by its title.
struct Rect {
    int x = 0, y = 0, right = 0, bottom = 0;
    long long area() const { return (long long)(right - x) * (bottom - y); }
};
long long overlap(const Rect &a, const Rect &b)
{
    long long w = std::max(0, std::min(a.right, b.right) - std::max(a.x, b.x));
    long long h = std::max(0, std::min(a.bottom, b.bottom) - std::max(a.y, b.y));
    return w * h;
}
std::ostream &operator<<(std::ostream &o, const Rect &r)
{
    return o << r.x << "," << r.y << " to " << r.right << "," << r.bottom;
}

class NewUser : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : "-xvfb"; }
    // make navigate on googletest's sources, until the class list it opens
    // stands where the server has it.
    void navigateGoogletest(Ruduvoz &r)
    {
        struct stat st;
        ASSERT_EQ(stat("/usr/src/googletest/googletest/src/gtest.cc", &st), 0) << "install googletest";
        r.env["ZORVAN_BASE"] = buildBase();
        r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh")});
        ASSERT_TRUE(r.waitWindow("Classes - googletest.PRJ", 120000)) << r.p->log() << r.dump();
        ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("ClassList", false); })) << r.dump();
    }
    // Until the window titled `title` stands whole on a screen of sw by sh
    // and over none of the windows titled `others`, at most 10 s; then its
    // screenshot `shot`. Empty when it does, else where it and they stand.
    std::string standsClear(Ruduvoz &r, const std::string &title, const std::vector<std::string> &others, int sw,
                            int sh, const std::string &shot)
    {
        auto frame = [&](const std::string &t, Rect &f) {
            unsigned long id = r.window(t);
            return id && r.xwatch->frameRect(id, &f.x, &f.y, &f.right, &f.bottom);
        };
        Rect w;
        std::vector<Rect> under(others.size());
        auto clear = [&] {
            if (!frame(title, w) || w.x < 0 || w.y < 0 || w.right > sw || w.bottom > sh)
                return false;
            for (size_t i = 0; i < others.size(); ++i)
                if (!frame(others[i], under[i]) || overlap(w, under[i]) != 0)
                    return false;
            return true;
        };
        bool apart = r.xwatch->waitFor(clear, 10000);
        r.shot(shot + suffix());
        if (apart)
            return "";
        std::ostringstream why;
        why << title << " (" << w << ") on a screen of " << sw << "x" << sh;
        for (size_t i = 0; i < others.size(); ++i)
            why << ", covering " << overlap(w, under[i]) << " of " << others[i] << " (" << under[i] << ")";
        return why.str();
    }
};

// File/Load Executable..., the program's path typed and OK: once the
// engine has loaded it the console's opened line names it, as it names a
// project's file (it named nothing: the name was gone by then).
TEST_P(NewUser, TheConsoleNamesTheExecutableALoadOpened)
{
    Ruduvoz r(GetParam());
    const std::string exe = sparcExecutable(r.work);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.loadExecutable(exe)) << r.dump() << r.engineLog();
    const std::string opened = tableText("uifmsgs", "OPENED_PROJECT_MSG");
    bool named = r.until([&] { return r.dump().find("last=\"" + opened + " " + exe + "\"") != std::string::npos; });
    r.shot("newuser-executable-opened" + suffix());
    Widget console;
    r.find("Console", console);
    EXPECT_TRUE(named) << console.line;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// make navigate on googletest's sources, then Display/Function List: the
// class list the program opens and the Functions window stand whole on the
// screen, and neither covers any of the main window or of the other, on a
// screen of 1280 by 1024 and on one of 1024 by 768, where three windows of
// their sizes cannot stand side by side and the Functions window is made
// narrower to fit beside the others. On the small screen the class list
// covered the start of the console's lines, then stood pushed into the
// screen's corner, its frame on the screen's bottom edge though there was
// room below the main window; the Functions window covered the first
// letters of the class list's names.
TEST_P(NewUser, WindowsOpenedBesideOthersStayOnTheScreenAndCoverLittle)
{
    struct stat st;
    ASSERT_EQ(stat("/usr/src/googletest/googletest/src/gtest.cc", &st), 0) << "install googletest";
    struct Screen {
        int w, h;
    } screens[] = {{1024, 768}, {1280, 1024}};
    for (const Screen &s : screens) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        SCOPED_TRACE(size);
        Ruduvoz r(GetParam(), s.w, s.h);
        r.env["ZORVAN_BASE"] = buildBase();
        r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh")});
        const std::string classes = "Classes - googletest.PRJ", functions = "Functions - googletest.PRJ",
                          main = "Ruduvoz \\(googletest.PRJ\\)";
        ASSERT_TRUE(r.waitWindow(classes, 120000)) << r.p->log() << r.dump();
        auto frame = [&](const std::string &title, Rect &f) {
            unsigned long id = r.window(title);
            return id && r.xwatch->frameRect(id, &f.x, &f.y, &f.right, &f.bottom);
        };
        auto whole = [&](const Rect &f) { return f.x >= 0 && f.y >= 0 && f.right <= s.w && f.bottom <= s.h; };
        Rect m, c, f;
        // Placed once the window manager has it where the program asked.
        bool apart = r.xwatch->waitFor(
            [&] { return frame(main, m) && frame(classes, c) && whole(c) && overlap(c, m) == 0; }, 10000);
        EXPECT_TRUE(apart) << "the class list (" << c << ") covers the main window (" << m << ")";
        EXPECT_TRUE(whole(c)) << c;
        // Below the main window there is room for the class list with a
        // gap to the screen's edge.
        EXPECT_LT(c.bottom, s.h) << "the class list (" << c << ") stands on the screen's bottom edge";

        ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
        ASSERT_TRUE(r.waitWindow(functions, 120000)) << r.dump();
        // The window takes its place once its functions are listed (27,000
        // of them: on a loaded machine longer than the wait below).
        ASSERT_TRUE(r.until(
            [&] {
                std::string list = r.listIn("MethodList");
                return list.find(" items=") != std::string::npos && list.find(" items=0 ") == std::string::npos &&
                       r.window("Please wait") == 0;
            },
            120000))
            << r.dump();
        auto covers = [&](const Rect &under) { return double(overlap(f, under)) / double(under.area()); };
        bool little = r.xwatch->waitFor(
            [&] {
                return frame(main, m) && frame(classes, c) && frame(functions, f) && whole(f) &&
                       covers(m) == 0 && covers(c) == 0;
            },
            10000);
        r.shot("newuser-places-" + size + suffix());
        EXPECT_TRUE(little) << "the Functions window (" << f << ") covers " << covers(m) << " of the main window ("
                            << m << ") and " << covers(c) << " of the class list (" << c << ")";
        EXPECT_TRUE(whole(f)) << f;
        EXPECT_EQ(overlap(c, m), 0) << "the class list (" << c << ") covers the main window (" << m << ")";
        EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// make navigate on googletest's sources, the first class chosen and the
// class list's Actions/Member functions: the class's functions open beside
// the class list, whole on the screen and over none of it or of the main
// window. They opened over the class list and the main window's console,
// where the user was reading, with half the screen free below.
TEST_P(NewUser, AClasssMemberFunctionsOpenBesideTheClassList)
{
    const int sw = 1280, sh = 1024;
    Ruduvoz r(GetParam(), sw, sh);
    ASSERT_NO_FATAL_FAILURE(navigateGoogletest(r));
    const std::string classes = "Classes - googletest.PRJ", members = "Member functions - .*",
                      main = "Ruduvoz \\(googletest.PRJ\\)";
    ASSERT_TRUE(r.clickFirstLine("ClassList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("selected=") != std::string::npos; }))
        << r.listIn("ClassList");
    ASSERT_TRUE(r.menu("Actions", "Member functions", "ClassList")) << r.dump();
    ASSERT_TRUE(r.waitWindow(members, 60000)) << r.dump();
    auto frame = [&](const std::string &title, Rect &f) {
        unsigned long id = r.window(title);
        return id && r.xwatch->frameRect(id, &f.x, &f.y, &f.right, &f.bottom);
    };
    Rect m, c, f;
    auto whole = [&] { return f.x >= 0 && f.y >= 0 && f.right <= sw && f.bottom <= sh; };
    bool apart = r.xwatch->waitFor(
        [&] {
            return frame(main, m) && frame(classes, c) && frame(members, f) && whole() && overlap(f, c) == 0 &&
                   overlap(f, m) == 0;
        },
        10000);
    r.shot("newuser-member-functions-beside" + suffix());
    EXPECT_TRUE(apart) << "the member functions (" << f << ") cover " << overlap(f, c) << " of the class list (" << c
                       << ") and " << overlap(f, m) << " of the main window (" << m << ")";
    EXPECT_TRUE(whole()) << f;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// make navigate on googletest's sources, Display/File List (then Module
// List), its first line and its
// Symbols/Macros: the symbol window opens whole on the screen and over none
// of the main window, of the class list or of the list it came from. It
// was placed clear of its own list only, and stood over the main window's
// console and the right end of its tool bar.
TEST_P(NewUser, AFilesOrModulesSymbolsOpenClearOfTheWindowsShown)
{
    const struct {
        const char *item, *shell, *title, *name;
    } lists[] = {{"File List", "FileList", "Files - googletest.PRJ", "file"},
                 {"Module List", "ModuleList", "Modules - googletest.PRJ", "module"}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        const int sw = 1280, sh = 1024;
        Ruduvoz r(GetParam(), sw, sh);
        ASSERT_NO_FATAL_FAILURE(navigateGoogletest(r));
        const std::string classes = "Classes - googletest.PRJ", main = "Ruduvoz \\(googletest.PRJ\\)",
                          symbols = "macro for Symbols - .*";
        ASSERT_TRUE(r.menu("Display", l.item)) << r.dump();
        ASSERT_TRUE(r.waitWindow(l.title, 60000)) << r.dump();
        ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced(l.shell, false); })) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.listIn(l.shell).find(" items=") != std::string::npos; }, 60000));
        ASSERT_TRUE(r.clickFirstLine(l.shell)) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.listIn(l.shell).find("selected=") != std::string::npos; }))
            << r.listIn(l.shell);
        ASSERT_TRUE(r.menu("Symbols", "Macros", l.shell)) << r.dump();
        ASSERT_TRUE(r.waitWindow(symbols, 60000)) << r.dump();
        EXPECT_EQ(standsClear(r, symbols, {main, classes, l.title}, sw, sh,
                              std::string("newuser-") + l.name + "-symbols-beside"),
                  "");
        EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// make navigate on googletest's sources, Display/Class View, a class
// chosen through its find box and Actions/Limited class view: the limited
// view opens whole on the screen and over none of the main window, the
// class list or the Class View. It opened at its first place whatever
// stood there, over the class list and the start of the console's lines.
TEST_P(NewUser, ALimitedClassViewOpensClearOfTheWindowsShown)
{
    const int sw = 1280, sh = 1024;
    Ruduvoz r(GetParam(), sw, sh);
    ASSERT_NO_FATAL_FAILURE(navigateGoogletest(r));
    const std::string classes = "Classes - googletest.PRJ", main = "Ruduvoz \\(googletest.PRJ\\)",
                      view = "Class hierarchy - googletest.PRJ", limited = "Limited class view - .*";
    ASSERT_TRUE(r.menu("Display", "Class View")) << r.dump();
    ASSERT_TRUE(r.waitWindow(view, 60000)) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("AppClassView", false); })) << r.dump();
    ASSERT_TRUE(r.enterText("AppClassView", 0, "TestInfo")) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Limited class view", "AppClassView")) << r.dump();
    ASSERT_TRUE(r.waitWindow(limited, 60000)) << r.dump();
    EXPECT_EQ(standsClear(r, limited, {main, classes, view}, sw, sh, "newuser-limited-class-view-beside"), "");
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// File/New Project... in a folder that already holds a project: the
// Selection field offers the folder, End goes to its end, the name typed
// there stays through Home and End, and Return makes that project. End
// and Home put the list's last or first project file in place of the
// text (the name typed after End made "old.PRJfresh.PRJ").
TEST_P(NewUser, NewProjectsSelectionKeepsItsTextThroughHomeAndEnd)
{
    Ruduvoz r(GetParam());
    r.work.write("old.PRJ", "");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    Widget field;
    ASSERT_TRUE(r.untilOnScreen(
        [&] { return r.find("Text", field, "FileSelection") && field.sensitive && field.w > 0 && r.shellPlaced(); }))
        << r.dump();
    std::string offered;
    r.until([&] { return r.find("Text", field, "FileSelection") && (offered = Ruduvoz::valueOf(field)) != ""; });
    r.shot("newuser-new-project-selection" + suffix());
    EXPECT_EQ(offered, r.work.path() + "/");
    // The keyboard is the field's: the dialog gives it the focus.
    r.xdo("mousemove " + std::to_string(field.x + field.w - 4) + " " + std::to_string(field.y + field.h / 2) +
          " click 1");
    r.xdo("key End");
    r.xdo("type fresh");
    r.xdo("key Home");
    r.xdo("key End");
    EXPECT_TRUE(r.until([&] {
        return r.find("Text", field, "FileSelection") && Ruduvoz::valueOf(field) == r.work.path() + "/fresh";
    })) << Ruduvoz::valueOf(field);
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow(titleOf("PROJECTVIEW_TITLE", "fresh.PRJ"), 60000)) << r.dump();
    struct stat st;
    EXPECT_EQ(stat(r.work.file("fresh.PRJ").c_str(), &st), 0) << "fresh.PRJ was not made";
    EXPECT_NE(stat(r.work.file("old.PRJfresh.PRJ").c_str(), &st), 0) << "the name went after old.PRJ";
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"))) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The names in the class boxes drawn in a part of a screenshot, each with
// the row of its box's middle (in the screen's pixels): every white box
// (a connected white area of a box's size) read by tesseract on its own,
// as one line (read whole, the boxes' frames and lines spoil the words).
std::multimap<std::string, int> boxRows(const std::string &shot, int x, int y, int w, int h)
{
    std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
    std::istringstream areas(shell("convert '" + shot + "' -crop " + crop +
                                   " +repage -fill black +opaque white -define connected-components:verbose=true"
                                   " -define connected-components:area-threshold=150 -connected-components 4 null:"));
    std::string part = shot.substr(0, shot.size() - 4) + "-box.png";
    std::multimap<std::string, int> rows;
    for (std::string line; std::getline(areas, line);) {
        // "  4: 79x21+102+30 141.0,40.0 1659 srgb(255,255,255)"
        int bw = 0, bh = 0, bx = 0, by = 0;
        if (line.find("srgb(255,255,255)") == std::string::npos ||
            sscanf(line.c_str() + line.find(':') + 1, "%dx%d+%d+%d", &bw, &bh, &bx, &by) != 4 || bh > 60)
            continue;
        shell("convert '" + shot + "' -crop " + std::to_string(bw) + "x" + std::to_string(bh) + "+" +
              std::to_string(x + bx) + "+" + std::to_string(y + by) +
              " +repage -colorspace Gray -resize 400% -threshold 60% '" + part + "'");
        std::string name = shell("OMP_THREAD_LIMIT=1 tesseract '" + part + "' - --psm 7 2>/dev/null");
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c); }),
                   name.end());
        if (!name.empty())
            rows.insert({name, y + by + bh / 2});
    }
    unlink(part.c_str());
    return rows;
}

// Display/Class View on a project of three classes alone and two small
// hierarchies: read from the top, the hierarchies' roots come in name
// order, each one's derived classes in name order, then the classes
// without bases or derived classes in name order, as the class list lists
// them. They came in the reverse order, the last name at the top.
TEST_P(NewUser, TheClassHierarchyListsItsClassesInNameOrderFromTheTop)
{
    Ruduvoz r(GetParam());
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/garden.cpp", "class Cherry {};\nclass Apple {};\nclass Banana {};\n"
                                   "class Walnut {};\nclass Almond : public Walnut {};\n"
                                   "class Pear {};\nclass Quince : public Pear {};\nclass Medlar : public Pear {};\n");
    std::string prj = r.work.write("garden.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Class View")) << r.dump();
    const std::string title = "Class hierarchy - garden.PRJ";
    ASSERT_TRUE(r.waitWindow(title)) << r.dump();
    Widget canvas;
    // (A root stands level with the middle of its derived classes.)
    const std::vector<std::string> names = {"Medlar", "Quince", "Walnut", "Apple", "Banana", "Cherry"};
    std::multimap<std::string, int> rows;
    std::string shot = artifact("newuser-class-hierarchy-order" + suffix());
    // Read once every name is drawn (the canvas may be drawn after it
    // maps); the canvas is the window's second drawing area.
    bool read = r.xwatch->waitFor(
        [&] {
            if (!r.inWindow("AppClassView", "XmDrawingArea", 1, canvas) || canvas.w < 50 || !r.shellPlaced("AppClassView", false))
                return false;
            r.x->screenshot(shot);
            rows = boxRows(shot, canvas.x, canvas.y, canvas.w, canvas.h);
            return std::all_of(names.begin(), names.end(), [&](const std::string &n) { return rows.count(n) == 1; });
        },
        20000);
    std::string seen;
    for (auto &[word, row] : rows)
        seen += word + "@" + std::to_string(row) + " ";
    ASSERT_TRUE(read) << "read: " << seen;
    for (size_t i = 0; i + 1 < names.size(); ++i)
        EXPECT_LT(rows.find(names[i])->second, rows.find(names[i + 1])->second)
            << names[i] << " is not above " << names[i + 1] << "; read: " << seen;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A project of one source file opened, then Display/Class View: its
// canvas (the window's second drawing area) on the screen.
void openClassView(Ruduvoz &r, const std::string &name, const std::string &source, Widget &canvas)
{
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/" + name + ".cpp", source);
    std::string prj = r.work.write(name + ".PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Class View")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Class hierarchy - " + name + ".PRJ")) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.shellPlaced("AppClassView", false) && r.inWindow("AppClassView", "XmDrawingArea", 1, canvas) &&
               canvas.w > 50;
    })) << r.dump();
}

// The class hierarchy's Search/Find... on four classes alone, drawn in
// name order from the top: "Crate" typed and entered selects the second
// crate from the top (a new search starts after the first class, as a
// list's does), Find Next the third; the next asks whether to go on from
// the top, and Yes selects the top one. The search went up the drawing
// from its bottom while the question spoke of going on from the top.
TEST_P(NewUser, TheClassHierarchysFindGoesDownFromTheTop)
{
    Ruduvoz r(GetParam());
    Widget canvas;
    ASSERT_NO_FATAL_FAILURE(openClassView(r, "crates",
                                          "class CherryCrate {};\nclass Walnut {};\nclass AppleCrate {};\n"
                                          "class BerryCrate {};\n",
                                          canvas));
    ASSERT_TRUE(r.menu("Search", "Find...", "AppClassView")) << r.dump();
    const std::string findTitle = titleOf("FIND_TITLE");
    ASSERT_TRUE(r.waitWindow(findTitle)) << r.dump();
    // The one box framed in the selection's blue, and the name read in it
    // (its start: the dialog opens at the pointer, over the boxes' ends).
    int step = 0;
    auto selected = [&](const std::string &name) {
        std::vector<Box> boxes;
        bool one = r.xwatch->waitFor(
            [&] {
                boxes.clear();
                for (const Box &b : framesIn(r, canvas, 0x0000ff))
                    if (b.h > 8)
                        boxes.push_back(b);
                return boxes.size() == 1;
            },
            10000);
        const std::string shot = "newuser-class-find-" + std::to_string(++step) + suffix();
        r.shot(shot);
        if (!one)
            return ::testing::AssertionFailure() << boxes.size() << " boxes framed in blue, not " << name << " alone";
        const Box &b = boxes[0];
        std::string read = ocr(artifact(shot), b.x, b.y + 1, b.w, b.h - 1);
        if (!unread(words(name.substr(0, 4)), read).empty())
            return ::testing::AssertionFailure() << "the box framed reads \"" << read << "\", not " << name;
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(r.enterText("FindSelection", 0, "Crate")) << r.dump();
    EXPECT_TRUE(selected("BerryCrate"));
    const std::string next = tableText("uiftxts", "PUSHBTTN_FINDNEXT_TXT");
    ASSERT_TRUE(r.click(next, "FindSelection")) << r.dump();
    EXPECT_TRUE(selected("CherryCrate"));
    ASSERT_TRUE(r.click(next, "FindSelection")) << r.dump();
    const std::string question = tableText("uifmsgs", "CONTINUE_FIND_FROM_TOP_MSG", {"Crate"});
    EXPECT_TRUE(r.until([&] { return r.message() == question; })) << r.message() << "\n" << r.dump();
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_YES_TXT"))) << r.dump();
    EXPECT_TRUE(selected("AppleCrate"));
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(findTitle) == 0; }, 10000)) << "the Find dialog stays";
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The Find dialog opens at the pointer, over the classes drawn near the
// view's top; a class it finds there (the search starts after the first
// in the drawing's order, the topmost) is not left under it: the dialog
// moves off the class's box (below it, else above or beside it), and the
// box shows whole, framed in the selection's blue.
TEST_P(NewUser, TheClassHierarchysFindDialogLeavesTheFoundClassInSight)
{
    Ruduvoz r(GetParam());
    Widget canvas;
    ASSERT_NO_FATAL_FAILURE(openClassView(r, "shapes",
                                          "class Shape {};\nclass Circle : public Shape {};\n"
                                          "class Ellipse : public Shape {};\nclass Hexagon : public Shape {};\n"
                                          "class Square : public Shape {};\nclass Triangle : public Shape {};\n",
                                          canvas));
    ASSERT_TRUE(r.menu("Search", "Find...", "AppClassView")) << r.dump();
    const std::string findTitle = titleOf("FIND_TITLE");
    ASSERT_TRUE(r.waitWindow(findTitle)) << r.dump();
    unsigned long dialog = r.window(findTitle);
    ASSERT_NE(dialog, 0ul);
    // The name typed, then Find Next clicked: one search, one hit.
    Widget field;
    ASSERT_TRUE(r.until([&] { return r.inWindow("FindSelection", "XmTextField", 0, field) && field.w > 0; }))
        << r.dump();
    ASSERT_TRUE(r.typeInto(field, "Ellipse")) << r.dump();
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_FINDNEXT_TXT"), "FindSelection")) << r.dump();
    std::vector<Box> boxes;
    int left = 0, top = 0, right = 0, bottom = 0;
    auto covered = [&](const Box &b) {
        return left < b.x + b.w && b.x < right && top < b.y + b.h && b.y < bottom;
    };
    bool clear = r.xwatch->waitFor(
        [&] {
            boxes.clear();
            for (const Box &b : framesIn(r, canvas, 0x0000ff))
                if (b.h > 8)
                    boxes.push_back(b);
            return boxes.size() == 1 && r.xwatch->frameRect(dialog, &left, &top, &right, &bottom) &&
                   !covered(boxes[0]);
        },
        10000);
    r.shot("newuser-class-find-clear" + suffix());
    ASSERT_EQ(boxes.size(), 1u) << "boxes framed in blue (one under the dialog shows none)";
    EXPECT_TRUE(clear) << "the dialog's frame " << left << "," << top << " to " << right << "," << bottom
                       << " covers the box found at " << boxes[0].x << "," << boxes[0].y << " " << boxes[0].w
                       << "x" << boxes[0].h;
    std::string read = ocr(artifact("newuser-class-find-clear" + suffix()), boxes[0].x, boxes[0].y + 1, boxes[0].w,
                           boxes[0].h - 1);
    EXPECT_TRUE(unread(words("Ellipse"), read).empty()) << "the box framed reads \"" << read << "\"";
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(findTitle) == 0; }, 10000)) << "the Find dialog stays";
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The class hierarchy's find box on seventy classes, each with a class
// derived from it, one of them of a name wider than the screen: a derived
// class typed whose row lies below the view scrolls the drawing down to
// it, not sideways: the box of the class it derives from stands whole at
// its left. The drawing moved sideways too, the bases' names cut at the
// window's left edge.
TEST_P(NewUser, AClassFoundBelowTheViewLeavesTheNamesAtItsLeftWhole)
{
    Ruduvoz r(GetParam());
    std::string text;
    // The first derived class's name makes the drawing wider than the
    // screen: the view can scroll sideways.
    std::string wide = "Leaf10";
    for (int i = 0; i < 6; ++i)
        wide += "WithANameWiderThanTheScreen";
    for (int i = 10; i < 80; ++i)
        text += "class Root" + std::to_string(i) + " {};\nclass " + (i == 10 ? wide : "Leaf" + std::to_string(i)) +
                " : public Root" + std::to_string(i) + " {};\n";
    Widget canvas;
    ASSERT_NO_FATAL_FAILURE(openClassView(r, "rows", text, canvas));
    ASSERT_LT(canvas.h, 70 * 20) << "the view shows every row: nothing to scroll";
    ASSERT_TRUE(r.enterText("AppClassView", 0, "Leaf77")) << r.dump();
    std::vector<Box> blue, row;
    bool shown = r.xwatch->waitFor(
        [&] {
            blue.clear();
            row.clear();
            // Where the window stands now (a window manager may have moved it).
            if (!r.inWindow("AppClassView", "XmDrawingArea", 1, canvas))
                return false;
            for (const Box &b : framesIn(r, canvas, 0x0000ff))
                if (b.h > 8 && inside(b, canvas))
                    blue.push_back(b);
            if (blue.size() != 1)
                return false;
            for (const Box &b : framesIn(r, canvas, 0x000000))
                if (b.h > 8 && std::abs(b.y - blue[0].y) <= 3 && b.x < blue[0].x)
                    row.push_back(b);
            return !row.empty();
        },
        10000);
    r.shot("newuser-class-found-below" + suffix());
    ASSERT_TRUE(shown) << blue.size() << " whole boxes framed in blue, " << row.size()
                       << " boxes left of it in its row (a box cut to a sliver at the view's edge shows as none)\n"
                       << r.dump();
    ASSERT_EQ(row.size(), 1u);
    EXPECT_TRUE(inside(row[0], canvas)) << "the base's box (" << row[0].x << "," << row[0].y << ", " << row[0].w
                                        << " wide) is cut at the view's left edge " << canvas.x;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A project that has nothing to read, opened as a user opens one: a
// project file naming a tree of headers alone (as /usr/include/Xm is: no
// file ends in a source extension; make navigate reads such a tree as its
// headers), and a project file that names no folder.
// The console tells what happened before the opened line: the folder read
// and that no file in it ends in one of the extensions, or that no folder
// was given. It said "Reading" with no name, then only that the project
// was opened, as if everything had been read.
TEST_P(NewUser, AProjectWithNothingToReadSaysSoOnTheConsole)
{
    struct Case {
        const char *name;
        bool headers;   // a project of the tree of headers, else one with no folder
    } cases[] = {{"headers-alone", true}, {"no-folder", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ruduvoz r(GetParam());
        const std::string tree = r.work.path() + "/headers";
        mkdir(tree.c_str(), 0700);
        r.work.write("headers/only.h", "struct Only { int o; };\n");
        r.work.write("headers/other.hpp", "struct Other { int p; };\n");
        std::string prj;
        std::vector<std::string> want;
        if (c.headers) {
            prj = r.work.write("headers.PRJ", Ruduvoz::projectText({tree}));
            r.start({"-project", prj});
            want = {tableText("monitor", "MM_Reading", {tree}),
                    // the program's own extensions, the file naming none
                    tableText("monitor", "MM_NoSourceFilesFound", {".c, .cc or .cpp"})};
        } else {
            prj = r.work.write("nothing.PRJ", Ruduvoz::projectText({}));
            r.start({"-project", prj});
            want = {tableText("monitor", "MM_NoFoldersToRead")};
        }
        want.push_back(tableText("uifmsgs", "OPENED_PROJECT_MSG") + " " + prj);
        std::vector<std::string> lines;
        bool told = r.until(
            [&] {
                Widget console;
                return r.find("Console", console) &&
                       dumpField(console.line, "last") == want.back() &&
                       (lines = dumpListLines(console.line)) == want;
            },
            60000);
        Widget console;
        ASSERT_TRUE(r.find("Console", console)) << r.dump();
        const std::string shot = artifact(std::string("newuser-nothing-to-read-") + c.name + suffix());
        r.x->screenshot(shot);
        EXPECT_TRUE(told) << console.line;
        // On the screen: the start of the line that says why (the rest
        // is beyond the console's width, reached by its scroll bar).
        std::string read = ocr(shot, console.x, console.y, console.w, console.h);
        EXPECT_TRUE(unread({"source", "files", "were", "read"}, read).empty()) << read;
        EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// The Preferences dialog from either menu, a field typed into, then
// Escape: the dialog goes as after Cancel, nothing typed is kept, and the
// dialog opened again shows the field as it was. Escape did nothing there,
// while it closes the program's other dialogs.
TEST_P(NewUser, EscapeClosesThePreferencesAsCancelDoes)
{
    struct Case {
        const char *menu, *field, *typed;
    } cases[] = {
        {"File", "MakeTerm", "uxterm-typed"},
        {"Options", "MessagesToKeep", "7777"},
    };
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    const std::string title = "Ruduvoz Preferences";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        Widget field;
        auto opened = [&] {
            return r.menu(c.menu, "Preferences...") && r.waitWindow(title) &&
                   r.untilOnScreen([&] { return r.find(c.field, field) && field.sensitive && r.shellPlaced(); });
        };
        ASSERT_TRUE(opened()) << r.dump();
        const std::string before = Ruduvoz::valueOf(field);
        ASSERT_TRUE(r.typeInto(field, c.typed)) << r.dump();
        r.shot(std::string("preferences-typed-") + c.menu + suffix());
        r.xdo("key Escape");
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(title) == 0; }, 10000))
            << "the dialog stays after Escape";
        r.shot(std::string("preferences-escaped-") + c.menu + suffix());
        EXPECT_EQ(r.profile().find(c.typed), std::string::npos) << r.profile();
        // Opened again: as it was before the typing, and Cancel closes it.
        ASSERT_TRUE(opened()) << r.dump();
        EXPECT_EQ(Ruduvoz::valueOf(field), before);
        ASSERT_TRUE(r.click("Cancel")) << r.dump();
        ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window(title) == 0; })) << r.dump();
    }
    // The main window answers again: the dialog's modal run ended.
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The console's list numbers from its dump line: its line count, the
// lines its height shows and the first one shown (from 1).
struct ConsoleLines {
    int items = 0, visible = 0, top = 0;
};
ConsoleLines consoleLines(const Widget &console)
{
    ConsoleLines c;
    auto number = [&](const char *key) {
        size_t at = console.line.find(std::string(" ") + key + "=");
        return at == std::string::npos ? -1 : atoi(console.line.c_str() + at + strlen(key) + 2);
    };
    c.items = number("items"), c.visible = number("visible"), c.top = number("top");
    return c;
}

// A project of many files opened while the main window is short, so that
// the console scrolls to its last line; then the window made taller by
// the window manager. The console fills its new height with the earlier
// lines, its last line at the bottom: Motif's list kept its top line and
// showed blank room below the last one.
TEST_P(NewUser, ATallerMainWindowsConsoleFillsWithEarlierLines)
{
    Ruduvoz r(GetParam());
    mkdir(r.work.file("src").c_str(), 0700);
    for (int i = 0; i < 30; ++i)
        r.work.write("src/part" + std::to_string(i) + ".c", "int part" + std::to_string(i) + "(void) { return " +
                                                                std::to_string(i) + "; }\n");
    std::string project = r.work.write("many.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    unsigned long main = r.window("Ruduvoz");
    r.xdo("windowsize " + std::to_string(main) + " 640 260");
    Widget console;
    ASSERT_TRUE(r.until([&] { return r.find("Console", console) && console.h < 160; })) << r.dump();
    ASSERT_TRUE(r.openProject(project)) << r.dump();
    ConsoleLines before;
    ASSERT_TRUE(r.until([&] {
        return r.find("Console", console) && (before = consoleLines(console)).top > 1 &&
               before.top + before.visible - 1 == before.items;
    })) << "the console does not follow its last line: " << console.line;
    const int shortHeight = console.h;
    r.shot("newuser-console-short" + suffix());

    r.xdo("windowsize " + std::to_string(main) + " 640 700");
    ConsoleLines after;
    bool filled = r.until([&] {
        return r.find("Console", console) && console.h > shortHeight + 200 &&
               (after = consoleLines(console)).visible > before.visible &&
               after.top + after.visible - 1 == after.items;
    });
    // On the screen: the list's lowest rows hold text, not blank room (a
    // line's letters mark some hundreds of pixels).
    std::vector<unsigned long> px;
    int band = 0, marked = 0;
    bool drawn = r.xwatch->waitFor(
        [&] {
            if (!r.find("Console", console) || console.h < 100)
                return false;
            band = console.h / 5;
            // Inside the list's frame (its shadows run along the edges).
            px = r.xwatch->pixels(console.x + 8, console.y + console.h - band - 8, console.w * 3 / 4, band);
            if (px.empty())
                return false;
            std::map<unsigned long, int> counts;
            for (unsigned long p : px)
                ++counts[p];
            unsigned long ground = std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) {
                                       return a.second < b.second;
                                   })->first;
            marked = int(px.size()) - counts[ground];
            return marked >= 100;
        },
        10000);
    r.shot("newuser-console-taller" + suffix());
    EXPECT_TRUE(filled) << "before: top " << before.top << " of " << before.items << ", " << before.visible
                        << " shown; after: " << console.line;
    EXPECT_GT(after.visible, before.visible);
    EXPECT_TRUE(drawn) << "the lowest " << band << " rows of the console " << console.w << "x" << console.h
                       << "+" << console.x << "+" << console.y << " hold " << marked << " pixels of text";
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The function list of a file of rvalue references and a parameter pack
// against universal-ctags on it: a function overloaded on "T &" and on
// "T &&" is two lines, and a line's parameters read as the file has them
// ("Box(Box &&other)", "pack(const char *f,A &&...a)"). The engine took
// "&&" for "&": the second overload was lost in the first, and every move
// constructor was listed as taking "Box &"; and a pack lost its "...".
TEST_P(NewUser, TheFunctionListKeepsRvalueReferencesAndPacksAsCtagsDoes)
{
    Ruduvoz r(GetParam());
    mkdir(r.work.file("tree").c_str(), 0700);
    const std::string file = r.work.write("tree/refs.cpp",
                                          "struct Item { int v; };\n"
                                          "void take(Item &i) { i.v = 1; }\n"
                                          "void take(Item &&i) { i.v = 2; }\n"
                                          "class Box {\npublic:\n"
                                          "    Box(const Box &other) : n(other.n) { }\n"
                                          "    Box(Box &&other) : n(other.n) { other.n = 0; }\n"
                                          "    Box &operator=(Box &&other) { n = other.n; return *this; }\n"
                                          "    void put(const Item &item);\n    void put(Item &&item);\n"
                                          "private:\n    int n;\n};\n"
                                          "void Box::put(const Item &item) { n = item.v; }\n"
                                          "void Box::put(Item &&item) { n = item.v; item.v = 0; }\n"
                                          "void pack(int n) { (void)n; }\n"
                                          "template <typename... A> void pack(const char *f, A &&...a) { }\n"
                                          "int main()\n{\n    Item a{0};\n    take(a);\n    return 0;\n}\n");
    // Each function as "Class::name(parameters)" with no blank, which
    // both sides place differently.
    auto bare = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
        return s;
    };
    const std::string tags =
        shell("ctags -x --c++-kinds=f --language-force=c++ --_xformat='%{scope}|%N|%{signature}' " + file);
    std::set<std::string> peer;
    std::istringstream in(tags);
    for (std::string line; std::getline(in, line);) {
        size_t a = line.find('|'), b = line.find('|', a + 1);
        if (b == std::string::npos)
            continue;
        std::string scope = line.substr(0, a);
        peer.insert(bare((scope.empty() ? "" : scope + "::") + line.substr(a + 1, b - a - 1) + line.substr(b + 1)));
    }
    ASSERT_EQ(peer.size(), 10u) << "universal-ctags gave\n" << tags;

    r.startToMainWindow();
    ASSERT_FALSE(r.makeProject("refs", {r.work.path() + "/tree"}).empty()) << r.dump();
    ASSERT_TRUE(r.click("FuncBtn")) << r.dump();
    std::set<std::string> shown;
    bool same = r.until([&] {
        shown.clear();
        for (const std::string &l : dumpListLines(r.listIn("MethodList")))
            shown.insert(bare(l));
        return shown == peer;
    });
    // On the screen, one line of text for each of them.
    Widget list;
    ASSERT_TRUE(r.inWindow("MethodList", "XmList", 0, list)) << r.dump();
    size_t drawn = 0;
    r.xwatch->waitFor([&] { return (drawn = r.xwatch->darkRows(list.x, list.y, list.w, list.h).size()) == peer.size(); },
                      10000);
    r.shot("newuser-rvalue-references" + suffix());
    EXPECT_TRUE(same) << "the list: " << ::testing::PrintToString(shown)
                      << "\nuniversal-ctags: " << ::testing::PrintToString(peer);
    EXPECT_EQ(drawn, peer.size()) << "lines of text drawn in the list";
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, NewUser, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
