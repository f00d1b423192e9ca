// make navigate as a user runs it (its script, scripts/navigate.sh, which
// the make target runs once the build is done): a fresh HOME, a display
// with mwm or none, googletest's sources as Debian installs them. The
// script writes the project into a folder of the user's and starts ruduvoz
// on it; within a minute the class list of the parsed tree is up, opened
// at its first class, and nothing was written into the tree.
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <sstream>

using namespace ruduvoztest;

namespace {

const std::string kTree = "/usr/src/googletest";

// Where the thumb of a vertical scroll bar starts and how long its trough
// is, read off the screen down the bar's middle: the trough is the colour
// most of that column has, past the arrows (as tall as the bar is wide).
void thumbOf(XWatch &x, const Widget &bar, int *start, int *trough)
{
    const int arrow = bar.w, top = bar.y + arrow, length = bar.h - 2 * arrow;
    std::vector<unsigned long> column = x.pixels(bar.x + bar.w / 2, top, 1, length);
    std::map<unsigned long, int> seen;
    for (unsigned long c : column)
        seen[c]++;
    unsigned long troughColour = 0;
    for (auto &[c, n] : seen)
        if (n > seen[troughColour])
            troughColour = c;
    *trough = length;
    *start = -1;
    // A row or two of the trough's own shadow first, then the thumb.
    for (int row = 2; row < length && *start < 0; ++row)
        if (column[size_t(row)] != troughColour)
            *start = row;
}

// The files below `dir` of the names ruduvoz and the script write.
std::string writtenInto(const std::string &dir)
{
    return shell("find " + dir + " \\( -name '*.PRJ' -o -name .ruduvozerror -o -name .ruduvozrc \\) -print");
}

class Navigate : public ::testing::TestWithParam<bool> {};

TEST_P(Navigate, OpensTheClassListOfGoogletestWithinAMinute)
{
    struct stat st;
    ASSERT_EQ(stat((kTree + "/googletest/src/gtest.cc").c_str(), &st), 0) << kTree << " is missing: install googletest";
    std::string before = writtenInto(kTree);
    Ruduvoz r(GetParam());
    r.env["ZORVAN_BASE"] = buildBase();
    auto start = std::chrono::steady_clock::now();
    r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh")});
    ASSERT_TRUE(r.waitWindow("Classes - googletest.PRJ", 60000)) << r.p->log() << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" items=") != std::string::npos; }, 60000))
        << r.dump();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 60.0);
    std::string list = r.listIn("ClassList");
    // googletest's own classes are there, among some hundreds.
    int items = atoi(list.substr(list.find(" items=") + 7).c_str());
    EXPECT_GT(items, 100) << list;
    std::string shot = artifact(std::string("navigate-classlist") + (GetParam() ? "-mwm" : ""));
    r.x->screenshot(shot);

    // A new list opens at its start: its first classes in the top rows,
    // the scroll bar's thumb at the top.
    std::vector<Widget> ws = parse(r.dump(true));
    Widget l, bar;
    size_t shell = ws.size();
    for (size_t i = 0; i < ws.size(); ++i)
        if (ws[i].name == "ClassList" && ws[i].cls == "TopLevelShell" && ws[i].w > 1)
            shell = i;
    ASSERT_LT(shell, ws.size()) << r.dump();
    ASSERT_TRUE(Ruduvoz::nthWithin(ws, shell, "XmList", 0, l)) << r.dump();
    for (int i = 0; Ruduvoz::nthWithin(ws, shell, "XmScrollBar", i, bar); ++i)
        if (bar.h > bar.w && bar.x >= l.x + l.w - 2 && bar.y < l.y + l.h && bar.y + bar.h > l.y)
            break;
    ASSERT_GT(bar.h, bar.w) << "no vertical scroll bar beside the list\n" << r.dump();
    EXPECT_EQ(atoi(dumpField(l.line, "top").c_str()), 1) << l.line.substr(0, 300);
    std::vector<std::string> lines = dumpListLines(l.line);
    int visible = atoi(dumpField(l.line, "visible").c_str());
    ASSERT_GT(visible, 3) << l.line.substr(0, 300);
    ASSERT_GT(lines.size(), size_t(visible)) << l.line.substr(0, 300);
    // The top two rows: a first class's name may be a letter, too short
    // to read on its own.
    std::vector<std::string> top = words(lines[0] + " " + lines[1]);
    ASSERT_FALSE(top.empty()) << lines[0] << " " << lines[1];
    int row = l.h / visible;
    std::string topRows = ocr(shot, l.x, l.y, l.w, 2 * row + 4);
    EXPECT_EQ(unread(top, topRows), std::vector<std::string>{})
        << "the first classes \"" << lines[0] << "\", \"" << lines[1]
        << "\" are not in the list's top rows, which read:\n" << topRows;
    int thumb = 0, trough = 0;
    thumbOf(*r.xwatch, bar, &thumb, &trough);
    EXPECT_GE(thumb, 0);
    EXPECT_LT(thumb, trough / 10) << "the thumb starts " << thumb << " pixels down a trough of " << trough;

    // The class list opens beside the main window, not over the start of
    // its console's lines (the files read, the headers not found).
    int cx = 0, cy = 0, cright = 0, cbottom = 0, mx = 0, my = 0, mright = 0, mbottom = 0;
    ASSERT_TRUE(r.xwatch->frameRect(r.window("Classes - googletest.PRJ"), &cx, &cy, &cright, &cbottom));
    ASSERT_TRUE(r.xwatch->frameRect(r.window("Ruduvoz \\(googletest.PRJ\\)"), &mx, &my, &mright, &mbottom))
        << r.dump();
    EXPECT_TRUE(cright <= mx || cbottom <= my || cx >= mright || cy >= mbottom)
        << "the class list (" << cx << "," << cy << " to " << cright << "," << cbottom
        << ") covers the main window (" << mx << "," << my << " to " << mright << "," << mbottom << ")";

    // The project lies in the user's folder, names the tree's folders and
    // include paths, and the program wrote beside it, not into the tree.
    std::string project = readFile(r.home.file(".ruduvoz-projects/googletest.PRJ"));
    EXPECT_NE(project.find("Directories:List = " + kTree + "/"), std::string::npos) << project;
    EXPECT_NE(project.find(kTree + "/googletest/src;"), std::string::npos) << project;
    EXPECT_NE(project.find(kTree + "/googletest/include;"), std::string::npos) << project;
    EXPECT_EQ(writtenInto(kTree), before);
    EXPECT_EQ(stat(r.home.file(".ruduvoz-projects/.ruduvozerror").c_str(), &st), 0);
    EXPECT_NE(r.dump().find("Opened the project " + r.home.path() + "/.ruduvoz-projects/googletest.PRJ"), std::string::npos);
}

// What the user sets for the project stays across starts of the script:
// the Preferences dialog (Options/Preferences...) keeps its switches in
// the project file, which the script wrote anew at each start. Strings
// ticked and confirmed with OK, the program left saving its settings, the
// script run again on the same tree and HOME: the dialog shows Strings
// ticked, and the project file still holds the switch.
TEST_P(Navigate, KeepsWhatThePreferencesSetInTheProjectAcrossStarts)
{
    Ruduvoz r(GetParam());
    r.env["ZORVAN_BASE"] = buildBase();
    ASSERT_EQ(mkdir(r.work.file("shapes").c_str(), 0700), 0);
    r.work.write("shapes/shape.cpp", "class Shape { public: int sides(); };\nint Shape::sides() { return 4; }\n");
    const std::string title = tableText("uifttls", "PREFERENCES_TITLE", {"Ruduvoz"});
    const std::string strings = tableText("uiftxts", "VIEW_ASE_CB_TXT");
    const std::string project = r.home.file(".ruduvoz-projects/shapes.PRJ");
    Widget box;
    // The script started on the tree, then the Preferences dialog opened.
    auto openPreferences = [&] {
        r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh"), r.work.file("shapes")});
        return r.waitWindow("Classes - shapes.PRJ", 60000) && r.menu("Options", "Preferences...") &&
               r.waitWindow(title) && r.untilOnScreen([&] { return r.find(strings, box) && box.w > 0 && r.shellPlaced(); });
    };
    ASSERT_TRUE(openPreferences()) << r.p->log() << r.dump();
    ASSERT_EQ(box.line.find(" [x]"), std::string::npos) << box.line;
    r.clickOn(box);
    ASSERT_TRUE(r.until([&] { return r.find(strings, box) && box.line.find(" [x]") != std::string::npos; }))
        << box.line;
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_OK_TXT"))) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window(title) == 0; })) << r.dump();
    EXPECT_TRUE(r.exitAnswering("Yes"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    ASSERT_NE(readFile(project).find("Preferences dialog:string = 1"), std::string::npos) << readFile(project);

    ASSERT_TRUE(openPreferences()) << r.p->log() << r.dump();
    EXPECT_TRUE(r.until([&] { return r.find(strings, box) && box.line.find(" [x]") != std::string::npos; }))
        << box.line;
    r.shot(std::string("navigate-preferences-kept") + (GetParam() ? "-mwm" : ""));
    EXPECT_NE(readFile(project).find("Preferences dialog:string = 1"), std::string::npos) << readFile(project);
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"))) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A tree of headers alone (a library's installed headers) is read as its
// headers, and the folder above it is an include path when they include
// each other by the tree's name: the class Knob is declared by a macro of
// "widgets/base.h", which button.h finds only from the folder above. The
// same holds for a project an earlier start wrote with the sources'
// extensions alone, whose other settings stay.
TEST_P(Navigate, ReadsATreeOfHeadersAlone)
{
    Ruduvoz r(GetParam());
    r.env["ZORVAN_BASE"] = buildBase();
    ASSERT_EQ(mkdir(r.work.file("widgets").c_str(), 0700), 0);
    r.work.write("widgets/base.h", "#define WIDGET(name) class name { public: int id(); }\n"
                                   "class Base { public: virtual ~Base(); };\n");
    r.work.write("widgets/button.h", "#include \"widgets/base.h\"\n"
                                     "class Button : public Base { public: int press(); };\nWIDGET(Knob);\n");
    const std::string project = r.home.file(".ruduvoz-projects/widgets.PRJ");
    auto classesShown = [&](const std::string &shot) {
        r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh"), r.work.file("widgets")});
        if (!r.waitWindow("Classes - widgets.PRJ", 60000) ||
            !r.until([&] { return r.listIn("ClassList").find(" items=") != std::string::npos; }, 60000))
            return std::string("no class list\n") + r.p->log() + r.dump();
        r.shot(shot + (GetParam() ? "-mwm" : ""));
        std::vector<std::string> lines = dumpListLines(r.listIn("ClassList"));
        // Each class's name, in the list's order, the Global scope's line
        // left out.
        std::string names;
        for (const std::string &l : lines)
            if (!l.empty() && words(l).at(0) != "Global")
                names += (names.empty() ? "" : " ") + words(l).at(0);
        return names;
    };
    EXPECT_EQ(classesShown("navigate-headers-alone"), "Base Button Knob");
    EXPECT_NE(r.p->log().find("holds headers but no source file"), std::string::npos) << r.p->log();
    std::string written = readFile(project);
    EXPECT_NE(written.find("IncludePaths:List = " + r.work.path() + ";"), std::string::npos) << written;
    EXPECT_NE(written.find("SourceExtentions:List = c;cc;cpp;cxx;h;hh;hpp;hxx;\n"), std::string::npos) << written;
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();

    // As an earlier start left it: the sources' extensions alone, and a
    // macro of the user's.
    std::string earlier, line;
    for (std::istringstream in(written); std::getline(in, line);) {
        if (line.rfind("SourceExtentions:Length", 0) == 0)
            line = "SourceExtentions:Length = 13";
        else if (line.rfind("SourceExtentions:List", 0) == 0)
            line = "SourceExtentions:List = c;cc;cpp;cxx;";
        else if (line.rfind("Macros:Length", 0) == 0)
            line = "Macros:Length = 6";
        else if (line.rfind("Macros:List", 0) == 0)
            line = "Macros:List = TINY;";
        earlier += line + "\n";
    }
    r.home.write(".ruduvoz-projects/widgets.PRJ", earlier);
    EXPECT_EQ(classesShown("navigate-headers-alone-again"), "Base Button Knob");
    written = readFile(project);
    EXPECT_NE(written.find("SourceExtentions:List = c;cc;cpp;cxx;h;hh;hpp;hxx;\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("SourceExtentions:List = c;cc;cpp;cxx;\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Macros:List = TINY;"), std::string::npos) << written;
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Filtering the class list keeps its list and scroll bars where the
// window's layout put them: the horizontal scroll bar stays just above
// the Filter field, with no empty strip between them, and the screen
// shows the bar's trough at the rows it had before the filter.
TEST_P(Navigate, FilteringTheClassListKeepsItsScrollBarAboveTheFilter)
{
    Ruduvoz r(GetParam());
    r.env["ZORVAN_BASE"] = buildBase();
    r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh")});
    ASSERT_TRUE(r.waitWindow("Classes - googletest.PRJ", 60000)) << r.p->log() << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" items=") != std::string::npos; }, 60000))
        << r.dump();
    // The horizontal bar beside the list and the Filter field, as placed.
    auto barAndFilter = [&](Widget &bar, Widget &filter) {
        std::vector<Widget> ws = parse(r.dump());
        for (size_t i = 0; i < ws.size(); ++i)
            if (ws[i].name == "ClassList" && ws[i].cls == "TopLevelShell" && ws[i].w > 1) {
                bool found = false;
                for (int n = 0; Ruduvoz::nthWithin(ws, i, "XmScrollBar", n, bar); ++n)
                    if ((found = bar.w > bar.h))
                        break;
                return found && Ruduvoz::nthWithin(ws, i, "XmTextField", 0, filter);
            }
        return false;
    };
    // The window placed and laid out at its size first: a window manager
    // may map it before it has its size.
    Widget bar, filter;
    EXPECT_TRUE(r.until([&] {
        return r.shellPlaced("ClassList", false) && barAndFilter(bar, filter) && filter.y - (bar.y + bar.h) < 12;
    })) << "the bar ends at " << bar.y + bar.h << ", the Filter field starts at " << filter.y;
    ASSERT_TRUE(barAndFilter(bar, filter)) << r.dump();
    const int gap = filter.y - (bar.y + bar.h);
    const unsigned long trough = r.xwatch->pixels(bar.x + bar.w / 2, bar.y + bar.h / 2, 1, 1).at(0);
    const std::string before = r.listIn("ClassList");
    ASSERT_TRUE(r.enterText("ClassList", 0, "*Test*")) << r.dump();
    ASSERT_TRUE(r.until([&] {
        std::string now = r.listIn("ClassList");
        return now.find(" items=") != std::string::npos && dumpField(now, "items") != dumpField(before, "items");
    })) << r.listIn("ClassList").substr(0, 300);
    // Whatever the list asks for once its lines changed settles with the
    // events the change brought.
    Widget after, filterAfter;
    r.until([&] { return barAndFilter(after, filterAfter) && after.y != bar.y; }, 3000);
    r.shot(std::string("navigate-classlist-filtered") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(barAndFilter(after, filterAfter)) << r.dump();
    EXPECT_EQ(after.y, bar.y) << "the bar moved from " << bar.y << " to " << after.y;
    EXPECT_EQ(filterAfter.y - (after.y + after.h), gap);
    EXPECT_EQ(r.xwatch->pixels(bar.x + bar.w / 2, bar.y + bar.h / 2, 1, 1).at(0), trough)
        << "the bar's trough is no more at its rows";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Where a window first stood on the screen (its frame's top-left corner),
// taken as soon as it shows.
struct FirstSeen {
    unsigned long id = 0;
    int x = 0, y = 0;
};
bool firstSeen(Ruduvoz &r, const std::string &title, FirstSeen &f, int ms)
{
    return r.xwatch->waitFor(
        [&] {
            if (!f.id && (f.id = r.window(title)) != 0 && !r.xwatch->frameAt(f.id, &f.x, &f.y))
                f.id = 0;
            return f.id != 0 || !r.p->running();
        },
        ms) && f.id != 0;
}

// A window first seen as `first`, its list `shell` filled: it stands where
// it first showed, whole on the screen of sw by sh and clear of every
// window titled in `others` (the one it came from, those open before it).
void expectStayedClearOf(Ruduvoz &r, const FirstSeen &first, const std::string &shell,
                         const std::vector<std::string> &others, int ms, int sw = 1280, int sh = 1024)
{
    ASSERT_TRUE(r.until([&] { return r.listIn(shell).find(" items=") != std::string::npos; }, ms)) << r.dump();
    int x = 0, y = 0, right = 0, bottom = 0;
    ASSERT_TRUE(r.xwatch->frameRect(first.id, &x, &y, &right, &bottom));
    EXPECT_EQ(x, first.x) << "first shown at " << first.x << "," << first.y << ", then at " << x << "," << y;
    EXPECT_EQ(y, first.y) << "first shown at " << first.x << "," << first.y << ", then at " << x << "," << y;
    EXPECT_TRUE(x >= 0 && y >= 0 && right <= sw && bottom <= sh)
        << "the window (" << x << "," << y << " to " << right << "," << bottom << ") is off the screen";
    for (const std::string &other : others) {
        int ox = 0, oy = 0, oright = 0, obottom = 0;
        ASSERT_TRUE(r.xwatch->frameRect(r.window(other), &ox, &oy, &oright, &obottom)) << other << r.dump();
        EXPECT_TRUE(right <= ox || bottom <= oy || x >= oright || y >= obottom)
            << "the window (" << x << "," << y << " to " << right << "," << bottom << ") covers " << other << " ("
            << ox << "," << oy << " to " << oright << "," << obottom << ")";
    }
}

// A project of one class, Ledger, of 4,000 data members, 4,000 enumerators
// (its windows take a while to fill) and a member function, opened in
// ruduvoz.
void openLedger(Ruduvoz &r)
{
    mkdir(r.work.file("src").c_str(), 0700);
    std::string text = "class Ledger {\npublic:\n    enum Entry {\n";
    for (int i = 0; i < 4000; ++i)
        text += "        entryKind" + std::to_string(i) + ",\n";
    text += "    };\n";
    for (int i = 0; i < 4000; ++i)
        text += "    int balanceOfAccount" + std::to_string(i) + ";\n";
    text += "    int total() const { return balanceOfAccount0; }\n";
    text += "};\nint main() { Ledger l; return l.total(); }\n";
    r.work.write("src/ledger.cpp", text);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(r.work.write("ledger.PRJ", Ruduvoz::projectText({r.work.path() + "/src"})), 240000))
        << r.dump();
}

// A window of a class asked for through an Actions menu: the shell of
// its list, its title, the menu's cascade (none: the menu's own entry) and
// entry.
struct ClassWindowEntry {
    const char *shell, *title, *cascade, *entry;
};
const std::vector<ClassWindowEntry> kLedgersWindows = {
    {"DataList", "Data members of Ledger.*", nullptr, "Data members"},
    {"SymbolList", ".*Symbols.*Ledger.*", "Symbols", "Enumerations"}};

// The Ledger class's `windows` in turn, asked for through the Actions menu
// of the window `shell` (its list or view, titled `opener`): each opens
// beside it and stays where it first shows, clear of the main window, of
// `opener` and of those opened before it, whole on the screen of sw by sh.
void openLedgersWindows(Ruduvoz &r, const std::string &shell, const std::string &opener,
                        const std::vector<ClassWindowEntry> &windows = kLedgersWindows, int sw = 1280,
                        int sh = 1024)
{
    std::vector<std::string> others = {opener, "Ruduvoz \\(ledger.PRJ\\)"};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.shell);
        ASSERT_TRUE(r.raise(opener)) << r.dump();
        if (w.cascade)
            ASSERT_TRUE(r.menu("Actions", w.cascade, shell)) << r.dump();
        ASSERT_TRUE(w.cascade ? r.click(w.entry, shell) : r.menu("Actions", w.entry, shell)) << r.dump();
        FirstSeen first;
        ASSERT_TRUE(firstSeen(r, w.title, first, 60000)) << r.p->log() << r.dump();
        ASSERT_NO_FATAL_FAILURE(expectStayedClearOf(r, first, w.shell, others, 60000, sw, sh));
        others.push_back(w.title);
    }
}

// The class list and the Functions window (googletest's 27,000 functions,
// seconds to fill on a loaded machine) open beside the main window and
// stay where they first show: they stood where the window manager put
// them until their lists were full, then jumped beside the main window.
TEST_P(Navigate, TheListsOpenWhereTheyStay)
{
    struct stat st;
    ASSERT_EQ(stat((kTree + "/googletest/src/gtest.cc").c_str(), &st), 0) << kTree << " is missing: install googletest";
    Ruduvoz r(GetParam());
    r.env["ZORVAN_BASE"] = buildBase();
    r.startCommand({"/bin/bash", sourcePath("scripts/navigate.sh")});
    const struct {
        const char *title, *shell, *entry;
    } lists[] = {{"Classes - googletest.PRJ", "ClassList", nullptr},
                 {"Functions - googletest.PRJ", "MethodList", "Function List"}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.title);
        if (l.entry)
            ASSERT_TRUE(r.menu("Display", l.entry)) << r.dump();
        FirstSeen first;
        ASSERT_TRUE(firstSeen(r, l.title, first, 120000)) << r.p->log() << r.dump();
        ASSERT_NO_FATAL_FAILURE(expectStayedClearOf(r, first, l.shell, {"Ruduvoz \\(googletest.PRJ\\)"}, 120000));
    }
    r.shot(std::string("navigate-lists-placed") + (GetParam() ? "-mwm" : ""));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// A class's Data members window and its Enumerations window (thousands
// of lines each, a while to fill) open beside the class list and stay
// where they first show: they stood at the pointer until their lists were
// full, then jumped beside the list. The Enumerations window opened right
// over the Data members window: the windows in sight it kept clear of were
// the main window and the views alone.
TEST_P(Navigate, AClassesMembersAndSymbolsOpenWhereTheyStay)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openLedger(r));
    ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
    ASSERT_TRUE(r.enterText("ClassList", 0, "Ledger")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=1 ") != std::string::npos; }))
        << r.listIn("ClassList");
    ASSERT_TRUE(r.clickFirstLine("ClassList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("selected=") != std::string::npos; }))
        << r.listIn("ClassList");
    ASSERT_NO_FATAL_FAILURE(openLedgersWindows(r, "ClassList", "Classes - ledger.PRJ"));
    r.shot(std::string("navigate-class-windows-placed") + (GetParam() ? "-mwm" : ""));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The same windows and the Member functions window asked for from the
// Class View (the class chosen in its find box): they opened at the
// pointer, over the Class View or whatever stood there, and stayed there.
// Five windows: a 1280x1024 screen has no room for the last one clear of
// all the others.
TEST_P(Navigate, TheClassViewsMembersAndSymbolsOpenBesideIt)
{
    const int sw = 1920, sh = 1200;
    Ruduvoz r(GetParam(), sw, sh);
    ASSERT_NO_FATAL_FAILURE(openLedger(r));
    const std::string view = "Class hierarchy - ledger.PRJ";
    ASSERT_TRUE(r.menu("Display", "Class View")) << r.dump();
    ASSERT_TRUE(r.waitWindow(view, 60000)) << r.dump();
    ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("AppClassView", false); })) << r.dump();
    ASSERT_TRUE(r.enterText("AppClassView", 0, "Ledger")) << r.dump();
    std::vector<ClassWindowEntry> windows = {
        {"MethodList", "Member functions of the class - Ledger", nullptr, "Member functions"}};
    windows.insert(windows.end(), kLedgersWindows.begin(), kLedgersWindows.end());
    ASSERT_NO_FATAL_FAILURE(openLedgersWindows(r, "AppClassView", view, windows, sw, sh));
    r.shot(std::string("navigate-class-view-windows-placed") + (GetParam() ? "-mwm" : ""));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Navigate, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// Without a display the script says so and starts nothing.
TEST(NavigateScript, SaysWhatIsMissing)
{
    TempDir home;
    Process::Options o;
    o.env = {{"HOME", home.path()}, {"ZORVAN_BASE", buildBase()}};
    o.unsetEnv = {"DISPLAY"};
    Process p("navigate", {"/bin/bash", sourcePath("scripts/navigate.sh")}, o);
    p.start();
    int st = p.wait(milliseconds(20000));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
    EXPECT_NE(p.log().find("the navigator needs a display, and DISPLAY is not set"), std::string::npos) << p.log();

    o.env["DISPLAY"] = ":0";
    Process q("navigate", {"/bin/bash", sourcePath("scripts/navigate.sh"), home.file("nothere")}, o);
    q.start();
    st = q.wait(milliseconds(20000));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
    EXPECT_NE(q.log().find(home.file("nothere") + " is not a folder"), std::string::npos) << q.log();
    EXPECT_EQ(shell("find " + home.path() + " -mindepth 1"), "");
}

}  // namespace
