// The navigator through a user's session, as a user has it: the shipped
// ruduvoz under Xvfb (and under mwm) with a fresh HOME, a project parsed by
// the real kstrndb, every view opened and closed through the menus and
// through the window manager, settings kept across a restart, the engine's
// death, signals and bad input.
#include "ruduvozdriver.h"

#include <array>
#include <csignal>
#include <dirent.h>
#include <sys/wait.h>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace ruduvoztest;

namespace {

// A view the Display menu opens: its entry, the X name of its window (the
// window's class instance) and the menu and item of its own that close it
// (none: the lists and the call tree close through their Display entry).
// The entries of the project views and the filter windows are switches
// with a tick; the run-time views' entries open (or raise) only. (The Full
// Stack View shows a running program's stacks: on a project it opens none.)
struct ViewKind {
    const char *entry, *shell, *menu, *item;
    bool ticks = true;
};
const ViewKind kViews[] = {
    {"Class List", "ClassList", nullptr, nullptr},
    {"Class View", "AppClassView", "File", "Dismiss"},
    {"Function List", "MethodList", nullptr, nullptr},
    {"Function Call Tree", "CallTreeView", nullptr, nullptr},
    {"Module List", "ModuleList", nullptr, nullptr},
    {"File List", "FileList", nullptr, nullptr},
    {"Cluster View", "ClusterView", "File", "Close"},
    {"Cluster List", "ClusterList", "File", "Dismiss"},
    {"Message View", "MessageView", "Dismiss", "Close", false},
    {"Stack View", "StackView", "File", "Close", false},
    {"Ordered View", "OrderedView", "File", "Close", false},
    {"Creation Tree", "CreationView", "File", "Close", false},
    {"Reference Tree", "ReferenceView", "File", "Close", false},
    {"Filter Files", "FilterView", "File", "Close"},
    {"Activity Set", "ActivitySet", "Dismiss", "Close"},
};

class Views : public ::testing::TestWithParam<bool> {
protected:
    // The shown window of a view (its class instance is the view's X
    // name), 0 when none.
    static unsigned long viewWindow(Ruduvoz &r, const std::string &shell)
    {
        std::string out = r.search("--onlyvisible --classname '^" + shell + "$'");
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                return std::stoul(line);
        return 0;
    }
    // The view's Display entry: whether it is ticked.
    static bool ticked(Ruduvoz &r, const std::string &entry) { return r.ticked(entry); }
    // Opened through its Display entry; a question the opening asks (the
    // call tree's function) is answered with Cancel.
    static bool open(Ruduvoz &r, const ViewKind &v)
    {
        if (!r.menu("Display", v.entry))
            return false;
        if (std::string(v.shell) == "CallTreeView" && r.waitWindow(titleOf("SELECT_FUNCTION_TITLE"), 20000))
            r.answer("Cancel");
        return r.xwatch->waitFor([&] { return viewWindow(r, v.shell) != 0; }) &&
               (!v.ticks || r.until([&] { return ticked(r, v.entry); }));
    }
    // Closed: the window gone, its entry no longer ticked, the program on.
    static bool closed(Ruduvoz &r, const ViewKind &v)
    {
        return r.xwatch->waitFor([&] { return viewWindow(r, v.shell) == 0 || !r.p->running(); }) &&
               r.p->running() && (!v.ticks || r.until([&] { return !ticked(r, v.entry); }));
    }
};

// Every view of the Display menu on a project, closed through the window
// manager (what mwm's Close sends) and then through its own menu (or its
// Display entry): the program goes on, and the entry follows.
TEST_P(Views, EveryViewClosesThroughTheWindowManagerAndItsOwnMenu)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    for (const ViewKind &v : kViews) {
        SCOPED_TRACE(v.entry);
        ASSERT_TRUE(open(r, v)) << r.dump();
        r.xwatch->wmClose(viewWindow(r, v.shell));
        ASSERT_TRUE(closed(r, v)) << "closed by the window manager\n" << r.p->log() << r.dump();
        // Again as it was left: a window, not an icon.
        ASSERT_TRUE(open(r, v)) << r.dump();
        if (v.menu)
            ASSERT_TRUE(r.menu(v.menu, v.item, v.shell)) << r.dump();
        else
            ASSERT_TRUE(r.menu("Display", v.entry)) << r.dump();
        ASSERT_TRUE(closed(r, v)) << "closed by its menu\n" << r.p->log() << r.dump();
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The tour of a user's session on a real tree: every view of the Display
// menu opened and closed through the window manager and through its own
// menu, ten rounds over, with no crash, no X error and no hang; each
// view's first opening and the last round's end left as screenshots.
class SessionTour : public Views {
protected:
    void tour(const std::string &name, const std::vector<std::string> &dirs, const std::vector<std::string> &includes)
    {
        struct stat st;
        ASSERT_EQ(stat(dirs[0].c_str(), &st), 0) << dirs[0] << " is missing: run scripts/setup.sh";
        Ruduvoz r(GetParam());
        std::string prj = r.work.write(name + ".PRJ", Ruduvoz::projectText(dirs, includes));
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        ASSERT_TRUE(r.openProject(prj, 180000)) << r.dump();
        std::string shots = "session-tour-" + name + (GetParam() ? "-mwm-" : "-xvfb-");
        for (int round = 1; round <= 10; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            for (const ViewKind &v : kViews) {
                SCOPED_TRACE(v.entry);
                ASSERT_TRUE(open(r, v)) << r.p->log() << r.dump();
                if (round == 1) {
                    r.shot(shots + v.shell);
                    // Drawn, not only mapped: lines of text (its menu bar's
                    // titles at least) inside the window's place.
                    std::map<std::string, int> g;
                    std::istringstream lines(
                        r.xdo("getwindowgeometry --shell " + std::to_string(viewWindow(r, v.shell))));
                    for (std::string line; std::getline(lines, line);)
                        if (size_t eq = line.find('='); eq != std::string::npos)
                            g[line.substr(0, eq)] = atoi(line.c_str() + eq + 1);
                    ASSERT_GT(g["WIDTH"], 0) << v.shell;
                    EXPECT_FALSE(r.xwatch->darkRows(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]).empty()) << v.shell;
                }
                r.xwatch->wmClose(viewWindow(r, v.shell));
                ASSERT_TRUE(closed(r, v)) << "closed by the window manager\n" << r.p->log() << r.dump();
                ASSERT_TRUE(open(r, v)) << r.p->log() << r.dump();
                if (v.menu)
                    ASSERT_TRUE(r.menu(v.menu, v.item, v.shell)) << r.dump();
                else
                    ASSERT_TRUE(r.menu("Display", v.entry)) << r.dump();
                ASSERT_TRUE(closed(r, v)) << "closed by its menu\n" << r.p->log() << r.dump();
            }
        }
        r.shot(shots + "end");
        std::string log = r.p->log();
        EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
        EXPECT_EQ(log.find("has failed"), std::string::npos) << log;
        EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
};

// googletest's library with its include paths.
TEST_P(SessionTour, TenRoundsOfEveryViewOnGoogletest)
{
    const std::string g = "/usr/src/googletest/googletest";
    tour("gtest", {g + "/src", g + "/include/gtest"}, {g + "/include", g});
}

// Two of Qt 5's widgets examples with Qt's include paths, as qmake gives
// them.
TEST_P(SessionTour, TenRoundsOfEveryViewOnQtWidgetsExamples)
{
    const std::string e = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets/widgets";
    const std::string q = "/usr/include/x86_64-linux-gnu/qt5";
    tour("qtwidgets", {e + "/calculator", e + "/tetrix"}, {q, q + "/QtCore", q + "/QtGui", q + "/QtWidgets"});
}

// The settings of a session, each changed where the user changes it, and
// every window's place: all of them as they were after Exit (Yes) and a
// new start on the same HOME.
class Settings : public Views {
protected:
    // A dialog opened from a menu, its shell shown.
    static bool dialog(Ruduvoz &r, const char *menu, const char *item, const std::string &shell,
                       const std::string &within = "")
    {
        return r.menu(menu, item, within) && r.until([&] { return !r.widgetsIn(shell, "XmPushButton").empty(); });
    }
    // Every toggle and text field of a dialog: "class#index" and its value.
    static std::map<std::string, std::string> values(Ruduvoz &r, const std::string &shell)
    {
        std::map<std::string, std::string> out;
        std::map<std::string, int> seen;
        for (auto &w : r.widgetsIn(shell))
            if (w.cls == "XmToggleButton" || w.cls == "XmTextField" || w.cls == "XmText") {
                // As the value is kept: lists come back in their display form,
                // each item followed by its separator (a blank, a new line).
                std::string v = Ruduvoz::valueOf(w);
                while (!v.empty() && v.back() == ' ')
                    v.pop_back();
                while (v.size() >= 2 && v.substr(v.size() - 2) == "\\n")
                    v.resize(v.size() - 2);
                out[w.cls + "#" + std::to_string(seen[w.cls]++)] = v;
            }
        return out;
    }
    static std::string show(const std::map<std::string, std::string> &m)
    {
        std::string s;
        for (auto &[k, v] : m)
            s += k + "=" + v + "\n";
        return s;
    }
    // Every toggle of the dialog clicked once (its state flipped), then
    // the text fields given these texts, in their order.
    static void change(Ruduvoz &r, const std::string &shell, const std::vector<std::string> &texts,
                       const std::set<int> &skipToggles = {})
    {
        auto toggles = r.widgetsIn(shell, "XmToggleButton");
        for (size_t i = 0; i < toggles.size(); ++i) {
            if (skipToggles.count(int(i)))
                continue;
            std::string before = Ruduvoz::valueOf(toggles[i]);
            r.clickOn(toggles[i]);
            EXPECT_TRUE(r.until([&] {
                auto now = r.widgetsIn(shell, "XmToggleButton");
                return now.size() > i && Ruduvoz::valueOf(now[i]) != before;
            })) << shell << " toggle " << i;
        }
        auto fields = r.widgetsIn(shell, "XmTextField");
        for (size_t i = 0; i < fields.size() && i < texts.size(); ++i) {
            r.typeInto(fields[i], texts[i]);
            EXPECT_TRUE(r.until([&] {
                auto now = r.widgetsIn(shell, "XmTextField");
                return now.size() > i && Ruduvoz::valueOf(now[i]) == texts[i];
            })) << shell << " field " << i << "\n" << r.dump();
        }
    }
};

TEST_P(Settings, EveryPreferenceAndWindowPlaceComesBackAfterARestart)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();

    // Options/Preferences...: every box flipped, every field typed.
    ASSERT_TRUE(dialog(r, "Options", "Preferences...", "Preferences")) << r.dump();
    // (Keep all messages, the box after the ribbons, stays clear: the
    // number of messages to keep is set instead.)
    change(r, "Preferences",
           {"12345", "myeditor", "uxterm", "-geometry 90x40", "rxvt", "-sb -geometry 100x30", "/opt/one;/opt/two"},
           {18});
    std::map<std::string, std::string> general = values(r, "Preferences");
    r.shot(std::string("settings-preferences") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("Preferences").empty(); })) << r.dump();
    // File/Preferences...: the make panel.
    ASSERT_TRUE(dialog(r, "File", "Preferences...", "Preferences")) << r.dump();
    auto fileFields = r.widgetsIn("Preferences", "XmTextField");
    ASSERT_EQ(fileFields.size(), 6u) << r.dump();
    auto fileToggles = r.widgetsIn("Preferences", "XmToggleButton");
    ASSERT_EQ(fileToggles.size(), 2u) << r.dump();
    // The fields first: make's terminal box, cleared, turns its fields off.
    change(r, "Preferences", {"myeditor", "uxterm", "-geometry 90x40", "make -k all", "lxterm", "-geometry 120x40"},
           {0, 1});
    change(r, "Preferences", {}, {0});
    std::map<std::string, std::string> make = values(r, "Preferences");
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("Preferences").empty(); })) << r.dump();


    // The project's own preferences: Edit Project, the Project Information
    // window's Project/Preferences..., every box and field changed, OK,
    // OK again and Yes to parse the project again with them.
    ASSERT_TRUE(r.menu("File", "Edit Project...")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.shellOf("ProjectView", w); })) << r.dump();
    ASSERT_TRUE(dialog(r, "Project", "Preferences...", "ProjectPreferences", "ProjectView")) << r.dump();
    auto texts = r.widgetsIn("ProjectPreferences", "XmText");
    ASSERT_EQ(texts.size(), 2u) << r.dump();
    for (size_t i = 0; i < texts.size(); ++i) {
        const char *typed[] = {"ALPHA=1", "cxx"};
        // Clicked into, its whole text selected (Motif's Ctrl+/) and typed over.
        r.xdo("mousemove " + std::to_string(texts[i].x + 20) + " " + std::to_string(texts[i].y + 10) + " click 1");
        r.xdo("key ctrl+slash");
        r.xdo(std::string("type -- '") + typed[i] + "'");
        ASSERT_TRUE(r.until([&] {
            auto now = r.widgetsIn("ProjectPreferences", "XmText");
            return now.size() == 2 && Ruduvoz::valueOf(now[i]) == typed[i];
        })) << r.dump();
    }
    auto boxes = r.widgetsIn("ProjectPreferences", "XmToggleButton");
    ASSERT_EQ(boxes.size(), 7u) << r.dump();
    // The call tree, C linkage and the macro check flipped, the fields
    // typed, the third verbosity chosen, and header caching (which the
    // memory and the check depend on) flipped last.
    change(r, "ProjectPreferences", {"16", "c h"}, {1, 2, 3, 4});
    r.clickOn(r.widgetsIn("ProjectPreferences", "XmToggleButton")[3]);
    ASSERT_TRUE(r.until([&] { return Ruduvoz::valueOf(r.widgetsIn("ProjectPreferences", "XmToggleButton")[3]) == "on"; }));
    change(r, "ProjectPreferences", {}, {0, 1, 2, 3, 5, 6});
    std::map<std::string, std::string> project = values(r, "ProjectPreferences");
    r.shot(std::string("settings-project-preferences") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(r.click("OK", "ProjectPreferences"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("ProjectPreferences").empty(); })) << r.dump();
    ASSERT_TRUE(r.click("OK", "ProjectView")) << r.dump();
    ASSERT_TRUE(r.answer("Yes")) << r.dump();
    ASSERT_TRUE(r.until([&] {
        Widget b;
        return r.find("CloseProjectBtn", b) && b.sensitive && r.message().empty();
    }, 120000)) << r.dump();

    // Every view opened and put somewhere else, at another size.
    std::map<std::string, Widget> placed;
    for (size_t i = 0; i < std::size(kViews); ++i) {
        const ViewKind &v = kViews[i];
        SCOPED_TRACE(v.entry);
        ASSERT_TRUE(open(r, v)) << r.dump();
        unsigned long id = viewWindow(r, v.shell);
        // Each whole on the screen (a window partly off it is moved back).
        int x = 20 + 40 * int(i), y = 60 + 25 * int(i), w = 420 + 10 * int(i), h = 300 + 5 * int(i);
        r.xdo("windowsize " + std::to_string(id) + " " + std::to_string(w) + " " + std::to_string(h));
        r.xdo("windowmove " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
        ASSERT_TRUE(r.until([&] {
            Widget s;
            return r.shellOf(v.shell, s) && s.w == w && s.h == h && std::abs(s.x - x) < 20 && std::abs(s.y - y) < 40;
        })) << r.dump();
        Widget s;
        r.shellOf(v.shell, s);
        placed[v.shell] = s;
    }
    unsigned long main = r.window("Ruduvoz \\(one.PRJ\\)");
    r.xdo("windowsize " + std::to_string(main) + " 610 330");
    r.xdo("windowmove " + std::to_string(main) + " 500 40");
    Widget mainShell;
    auto mainPlaced = [&] {
        for (auto &w : parse(r.dump()))
            if (w.name == "AppVizoView" && w.cls == "TopLevelShell" && w.w > 1) {
                mainShell = w;
                return w.w == 610 && w.h == 330;
            }
        return false;
    };
    ASSERT_TRUE(r.untilOnScreen(mainPlaced)) << r.dump();
    // Where each view is as the program ends: on a loaded machine the
    // window manager's last move of a view could come after its place was
    // first read (10 px off under mwm).
    for (const ViewKind &v : kViews) {
        Widget s;
        ASSERT_TRUE(r.shellOf(v.shell, s)) << v.entry;
        EXPECT_LT(std::abs(s.x - placed[v.shell].x) + std::abs(s.y - placed[v.shell].y), 60) << v.entry;
        placed[v.shell] = s;
    }
    r.shot(std::string("settings-places") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(r.exitAnswering("Yes")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();

    // Started again on the same HOME: the main window where it was, the
    // project reopened, every view where it was left, every preference as
    // it was set.
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.untilOnScreen([&] {
        mainPlaced();
        return mainShell.w == 610 && mainShell.h == 330;
    })) << r.dump() << r.profile();
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    for (const ViewKind &v : kViews) {
        SCOPED_TRACE(v.entry);
        ASSERT_TRUE(open(r, v)) << r.dump();
        const Widget &was = placed[v.shell];
        EXPECT_TRUE(r.until([&] {
            Widget s;
            return r.shellOf(v.shell, s) && s.x == was.x && s.y == was.y && s.w == was.w && s.h == was.h;
        })) << was.line << "\n" << r.dump() << r.profile();
    }
    ASSERT_TRUE(dialog(r, "Options", "Preferences...", "Preferences")) << r.dump();
    EXPECT_EQ(show(values(r, "Preferences")), show(general));
    ASSERT_TRUE(r.answer("Cancel"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("Preferences").empty(); })) << r.dump();
    ASSERT_TRUE(dialog(r, "File", "Preferences...", "Preferences")) << r.dump();
    EXPECT_EQ(show(values(r, "Preferences")), show(make));
    ASSERT_TRUE(r.answer("Cancel"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("Preferences").empty(); })) << r.dump();
    ASSERT_TRUE(r.menu("File", "Edit Project...")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.shellOf("ProjectView", w); })) << r.dump();
    ASSERT_TRUE(dialog(r, "Project", "Preferences...", "ProjectPreferences", "ProjectView")) << r.dump();
    EXPECT_EQ(show(values(r, "ProjectPreferences")), show(project));
    ASSERT_TRUE(r.click("Cancel", "ProjectPreferences"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("ProjectPreferences").empty(); })) << r.dump();
    ASSERT_TRUE(r.click("Cancel", "ProjectView")) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// A preference set in the middle of a session, then a window closed (it
// saves its place): the preference stays, in the file and after a restart.
TEST_P(Settings, ClosingWindowsMidSessionRevertsNothing)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    // A window that reads and writes its settings, opened first.
    ASSERT_TRUE(open(r, kViews[0])) << r.dump();
    ASSERT_TRUE(dialog(r, "Options", "Preferences...", "Preferences")) << r.dump();
    auto fields = r.widgetsIn("Preferences", "XmTextField");
    ASSERT_FALSE(fields.empty()) << r.dump();
    r.typeInto(fields[0], "777");
    r.typeInto(fields[1], "myeditor");
    ASSERT_TRUE(r.until([&] { return Ruduvoz::valueOf(r.widgetsIn("Preferences", "XmTextField")[1]) == "myeditor"; }));
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.until([&] { return r.widgetsIn("Preferences").empty(); })) << r.dump();
    const std::string kept[] = {"Preferences dialog:messages_to_keep = 777\n", "Preferences dialog:editor = myeditor\n",
                                "Project:current = " + prj + "\n", "Views:statusbar = 0\n"};
    // Every window closed, each writing its place.
    for (const ViewKind &v : kViews) {
        SCOPED_TRACE(v.entry);
        if (&v != &kViews[0]) {
            ASSERT_TRUE(open(r, v)) << r.dump();
        }
        r.xwatch->wmClose(viewWindow(r, v.shell));
        ASSERT_TRUE(closed(r, v)) << r.dump();
        for (const std::string &k : kept)
            EXPECT_NE(r.profile().find(k), std::string::npos) << k << r.profile();
    }
    EXPECT_NE(r.profile().find("Class Information:x = "), std::string::npos) << r.profile();
    ASSERT_TRUE(r.exitAnswering("Yes")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
    for (const std::string &k : kept)
        EXPECT_NE(r.profile().find(k), std::string::npos) << k << r.profile();
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(dialog(r, "Options", "Preferences...", "Preferences")) << r.dump();
    fields = r.widgetsIn("Preferences", "XmTextField");
    EXPECT_EQ(Ruduvoz::valueOf(fields[0]), "777");
    EXPECT_EQ(Ruduvoz::valueOf(fields[1]), "myeditor");
    ASSERT_TRUE(r.answer("Cancel"));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// A dialog opens again where it was left: the place it keeps is its
// frame's, where it is moved to when it opens, not its own corner a title
// bar lower (each time it was left it moved by the window manager's frame,
// until it walked off the screen). Each dialog left three times, by the
// button that keeps its place.
TEST_P(Settings, ADialogOpensAgainWhereItWasLeft)
{
    struct Kind {
        const char *menu, *item, *within, *title, *shell, *button;
    };
    const std::string chooseFunction = titleOf("SELECT_FUNCTION_TITLE");
    const Kind kinds[] = {
        {"Options", "Preferences...", "", "Ruduvoz Preferences", "Preferences", "OK"},
        {"Options", "Signals...", "", "Ruduvoz Signals", "Signals", "OK"},
        {"File", "Threads...", "", "Threads", "Threads", "OK"},
        // The call tree's function chooser.
        {"Actions", "Add function...", "CallTreeView", chooseFunction.c_str(), chooseFunction.c_str(), "Cancel"},
    };
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(open(r, kViews[3])) << r.dump();
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.item);
        std::vector<std::pair<int, int>> places;
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(r.menu(k.menu, k.item, k.within)) << r.dump();
            ASSERT_TRUE(r.waitWindow(k.title)) << r.dump();
            // Where the server has it once the window manager placed it.
            Widget at;
            ASSERT_TRUE(r.untilOnScreen([&] {
                for (auto &w : parse(r.dump()))
                    if (w.name == k.shell && w.cls.find("Shell") != std::string::npos && w.w > 1 &&
                        r.xwatch->placed(w.x, w.y, w.w, w.h)) {
                        at = w;
                        return true;
                    }
                return false;
            })) << r.dump();
            places.emplace_back(at.x, at.y);
            if (round == 2) {
                std::string name = "dialog-place";
                for (const char *c = k.item; *c; ++c)
                    if (isalnum((unsigned char)*c))
                        name += (c == k.item || c[-1] == ' ') ? "-" + std::string(1, char(tolower(*c))) : std::string(1, *c);
                r.shot(name + (GetParam() ? "-mwm" : ""));
            }
            ASSERT_TRUE(r.click(k.button, k.shell)) << r.dump();
            ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window(k.title) == 0; })) << r.dump();
        }
        for (size_t i = 1; i < places.size(); ++i)
            EXPECT_EQ(places[i], places[0]) << "opening " << i + 1 << " is not where the first was\n" << r.profile();
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// What the profile keeps of the last session: the project opened last is
// where Open Project starts, the folder of the project created last is
// where New Project starts, the status line is shown as it was left.
TEST_P(Settings, TheLastSessionComesBackAtTheNextStart)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    mkdir(r.work.file("made").c_str(), 0700);
    // The status line shown (this edition's menus have no switch for it).
    r.home.write(".ruduvozrc", "Views:statusbar = 1\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    // A project created in a folder of its own, then cancelled.
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    ASSERT_TRUE(r.typeSelection(r.work.file("made") + "/second")) << r.dump();
    r.xdo("key Return");
    ASSERT_TRUE(r.until([&] { Widget w; return r.shellOf("ProjectView", w); })) << r.dump();
    ASSERT_TRUE(r.click("Cancel", "ProjectView")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return !r.shellOf("ProjectView", w); })) << r.dump();
    // The one to open next time.
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("File", "Close Project")) << r.dump();
    ASSERT_TRUE(r.exitAnswering("Yes")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();

    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget status;
    ASSERT_TRUE(r.find("StatusBar", status));
    EXPECT_TRUE(status.managed);
    ASSERT_TRUE(r.menu("File", "Open Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("OPEN_PROJECT_TITLE"))) << r.dump();
    Widget text;
    EXPECT_TRUE(r.until([&] { return r.find("Text", text, "FileSelection") && Ruduvoz::valueOf(text) == prj; }))
        << r.dump();
    ASSERT_TRUE(r.click("Cancel", "FileSelection"));
    ASSERT_TRUE(r.until([&] { return r.window(titleOf("OPEN_PROJECT_TITLE")) == 0; })) << r.dump();
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    Widget filter;
    EXPECT_TRUE(r.until([&] {
        return r.find("FilterText", filter, "FileSelection") &&
               Ruduvoz::valueOf(filter).rfind(r.work.file("made") + "/", 0) == 0;
    })) << r.dump();
    ASSERT_TRUE(r.click("Cancel", "FileSelection"));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The engine's end: reaped whatever ended it, and its death told.
class Engine : public Views {
protected:
    // The engines (kstrndb) the program started: running, or zombies.
    static std::vector<pid_t> engines(pid_t parent, bool zombies) { return childrenRunning(parent, "kstrndb", zombies); }
    // A project big enough for its parse to last: `files` sources.
    static std::string bigProject(Ruduvoz &r, int files)
    {
        mkdir(r.work.file("big").c_str(), 0700);
        for (int f = 0; f < files; ++f) {
            std::string text;
            for (int c = 0; c < 40; ++c) {
                std::string name = "C" + std::to_string(f) + "_" + std::to_string(c);
                text += "class " + name + " { public: int a(int); int b(); };\nint " + name +
                        "::a(int v) { return v + b(); }\nint " + name + "::b() { return " + std::to_string(c) +
                        "; }\n";
            }
            r.work.write("big/f" + std::to_string(f) + ".cpp", text);
        }
        return r.work.write("big.PRJ", Ruduvoz::projectText({r.work.path() + "/big"}));
    }
    // File/Open Project... and OK: the parse under way.
    static bool startOpening(Ruduvoz &r, const std::string &path)
    {
        std::string title = titleOf("PROJECTVIEW_TITLE", path.substr(path.rfind('/') + 1));
        return r.menu("File", "Open Project...") && r.waitWindow(titleOf("OPEN_PROJECT_TITLE")) && r.typeSelection(path) &&
               (r.xdo("key Return"), r.waitWindow(title)) && r.answer("OK");
    }
    // Until the console shows the engine reading a file of the project.
    static bool parsing(Ruduvoz &r)
    {
        return r.until([&] { return r.dump().find(" parsing " + r.work.path() + "/big/") != std::string::npos; },
                       60000);
    }
    // Until the program has no engine child left, zombie or running.
    static bool noEngine(Ruduvoz &r) { return enginesAre(r, [&] { return engines(r.p->pid(), false).empty() && engines(r.p->pid(), true).empty(); }); }
    // Until the program's engine children are as asked, at most 20 s.
    template <class F>
    static bool enginesAre(Ruduvoz &, F done)
    {
        return untilInProc(done);
    }
    // A list of the windows by its name: its dump line (empty when none).
    static std::string listLine(Ruduvoz &r, const std::string &name)
    {
        for (const Widget &w : parse(r.dump()))
            if (w.name == name && w.cls == "XmList")
                return w.line;
        return "";
    }
    static int itemsOf(const std::string &line)
    {
        size_t at = line.find(" items=");
        return at == std::string::npos ? -1 : atoi(line.c_str() + at + 7);
    }
    // Once an engine not seen before has told the console, after its line
    // `lines`, that it reads a file of the big project: that engine (added
    // to `seen`, `lines` now the console's count), 0 when none did.
    static pid_t reading(Ruduvoz &r, int &lines, std::vector<pid_t> &seen, const std::string &text = "")
    {
        std::string file = " last=\"" + (text.empty() ? " parsing " + r.work.path() + "/big/" : text);
        pid_t engine = 0;
        bool found = r.until(
            [&] {
                std::string console = listLine(r, "Console");
                if (itemsOf(console) <= lines || console.find(file) == std::string::npos)
                    return false;
                std::vector<pid_t> running = engines(r.p->pid(), false);
                if (running.size() != 1 || std::count(seen.begin(), seen.end(), running[0]))
                    return false;
                engine = running[0];
                lines = itemsOf(console);
                return true;
            },
            60000);
        if (!found)
            return 0;
        seen.push_back(engine);
        return engine;
    }
    // The same, and that engine killed.
    static bool killWhileReading(Ruduvoz &r, int &lines, std::vector<pid_t> &killed)
    {
        pid_t engine = reading(r, lines, killed);
        return engine > 0 && kill(engine, SIGKILL) == 0;
    }
    // The file a message says the engine was reading.
    static std::string fileRead(const std::string &message)
    {
        size_t at = message.find(" while reading "), end = message.find("; ");
        return at == std::string::npos || end == std::string::npos ? "" : message.substr(at + 15, end - at - 15);
    }
};

// Killed while it reads a file of the project: the dead engine is reaped,
// a new one opens the project again without that file, and once it is open
// the user, the console and the fault log are told which file is left out.
// Leaving it out is for that opening only: the project file stays as it
// was, and the next opening reads the file again. Close Project and Exit
// after such an opening leave no engine behind.
TEST_P(Engine, DeathWhileLoadingOpensTheProjectAgainWithoutTheFile)
{
    Ruduvoz r(GetParam());
    // Long enough to be killed while it reads, on a loaded machine too: at
    // 300 files a busy machine saw the load end before the test could see
    // it begin, and the engine died answering the lists that follow.
    const int files = 1500, classes = 40;
    std::string prj = bigProject(r, files);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    std::vector<pid_t> killed;
    std::string first;   // the file the first opening left out
    int firstLines = 0;
    for (const char *ending : {"Close Project", "Exit"}) {
        SCOPED_TRACE(ending);
        ASSERT_TRUE(startOpening(r, prj)) << r.dump();
        std::string stored = readFile(prj);
        // The second opening's engine is killed well past the first's file,
        // so that its class count shows that file read again.
        int lines = first.empty() ? 0 : std::min(firstLines + 200, files - 100);
        ASSERT_TRUE(killWhileReading(r, lines, killed)) << r.dump();
        if (first.empty())
            firstLines = lines;
        ASSERT_TRUE(r.until([&] { return r.message().find(" is open again without ") != std::string::npos; }, 240000))
            << r.dump();
        std::string message = r.message(), file = fileRead(message);
        ASSERT_EQ(file.rfind(r.work.path() + "/big/f", 0), 0u) << message;
        if (first.empty())
            first = file;
        else
            EXPECT_NE(file, first) << "killed at the same file again";
        EXPECT_EQ(message, tableText("uifmsgs", "ENGINE_ENDED_REOPENED_MSG",
                                     {"kstrndb", "killed by signal 9 (SIGKILL)", file, prj, file}));
        r.shot(std::string("engine-died-reopened") + (GetParam() ? "-mwm" : ""));
        EXPECT_EQ(r.window("Please wait"), 0u);
        EXPECT_NE(listLine(r, "Console").find(" last=\"" + message + "\""), std::string::npos) << r.dump();
        EXPECT_NE(readFile(r.work.file(".ruduvozerror")).find(message), std::string::npos);
        // The killed engine reaped, a new one running.
        EXPECT_TRUE(enginesAre(r, [&] {
            auto now = engines(r.p->pid(), false);
            return engines(r.p->pid(), true).empty() && now.size() == 1 && now[0] != killed.back();
        }));
        ASSERT_TRUE(r.answer("OK"));
        // Open: every class of every other file, none of the file left out
        // (and the list's "[Global]" line).
        Widget b;
        EXPECT_TRUE(r.until([&] { return r.find("CloseProjectBtn", b) && b.sensitive; })) << r.dump();
        ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
        EXPECT_TRUE(r.until([&] { return itemsOf(listLine(r, "ClassList")) == (files - 1) * classes + 1; }, 60000))
            << listLine(r, "ClassList");
        std::string whole = r.dump(true);
        std::string gone = "C" + file.substr(file.rfind("/f") + 2, file.rfind(".cpp") - file.rfind("/f") - 2) + "_";
        // The list's items are indented: a class kept is there as " C<n>_0".
        std::string kept = file == r.work.path() + "/big/f0.cpp" ? "C1_" : "C0_";
        EXPECT_NE(whole.find(" " + kept + "0\""), std::string::npos) << kept;
        EXPECT_EQ(whole.find(" " + gone + "0\""), std::string::npos) << gone;
        EXPECT_EQ(readFile(prj), stored) << "the project file changed";
        if (std::string(ending) == "Close Project") {
            ASSERT_TRUE(r.menu("File", "Close Project")) << r.dump();
            EXPECT_TRUE(noEngine(r)) << "after Close Project";
        } else {
            pid_t last = engines(r.p->pid(), false).at(0);
            EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
            EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
            EXPECT_TRUE(untilInProc([&] { return kill(last, 0) != 0; })) << "the engine outlived the program";
        }
    }
}

// With parse messages on, an include's text comes after its top file's:
// an engine killed while it reads a header leaves out the top file that
// includes it, and the project opens again with every other file.
TEST_P(Engine, DeathInAnIncludeLeavesOutItsTopFile)
{
    Ruduvoz r(GetParam());
    const int files = 300, classes = 40;
    std::string prj = bigProject(r, files);
    r.work.write("big.PRJ", readFile(prj) + "Verbose:on = 1\n");
    // A header long enough to be killed in.
    std::string header;
    for (int d = 0; d < 150000; ++d)
        header += "int slow" + std::to_string(d) + "(int);\n";
    r.work.write("big/slow.h", header);
    r.work.write("big/slow.cpp", "#include \"slow.h\"\nclass Slow { public: int s(); };\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(startOpening(r, prj)) << r.dump();
    std::vector<pid_t> seen;
    int lines = 0;
    std::string slow = r.work.path() + "/big/slow.cpp";
    pid_t engine = reading(r, lines, seen, "   parsing include " + r.work.path() + "/big/slow.h\"");
    ASSERT_NE(engine, 0) << r.dump();
    kill(engine, SIGKILL);
    ASSERT_TRUE(r.until([&] { return r.message().find(" is open again without ") != std::string::npos; }, 240000))
        << r.dump();
    EXPECT_EQ(r.message(), tableText("uifmsgs", "ENGINE_ENDED_REOPENED_MSG",
                                     {"kstrndb", "killed by signal 9 (SIGKILL)", slow, prj, slow}));
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
    EXPECT_TRUE(r.until([&] { return itemsOf(listLine(r, "ClassList")) == files * classes + 1; }, 60000))
        << listLine(r, "ClassList");
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// What a process has read so far, by its /proc entry's count (0 when it
// cannot be read).
static size_t bytesRead(pid_t pid)
{
    std::string io = readFile("/proc/" + std::to_string(pid) + "/io");
    size_t at = io.find("rchar: ");
    return at == std::string::npos ? 0 : size_t(strtoull(io.c_str() + at + 7, nullptr, 10));
}

// The engine's progress texts may wait for a later one, so an engine that
// dies reading a long file just after a short one has told the short one
// alone: the long one is still what it was reading, what the message names
// and what the project opens again without.
TEST_P(Engine, DeathInALongFileAfterAShortOneLeavesOutTheLongOne)
{
    Ruduvoz r(GetParam());
    for (const char *d : {"first", "long", "last"})
        mkdir(r.work.file(d).c_str(), 0700);
    r.work.write("first/a.cpp", "class Alpha { public: int a(); };\nint Alpha::a() { return 1; }\n");
    r.work.write("last/z.cpp", "class Zed { public: int z(); };\nint Zed::z() { return 2; }\n");
    // Seconds of parsing once it is read, on a fast machine too.
    std::string text;
    for (int s = 0; s < 300000; ++s)
        text += "struct Long" + std::to_string(s) + " { int v; int f(int x) { return x + v; } };\n";
    std::string longFile = r.work.write("long/big.cpp", text);
    std::string prj = r.work.write(
        "three.PRJ", Ruduvoz::projectText({r.work.file("first"), r.work.file("long"), r.work.file("last")}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(startOpening(r, prj)) << r.dump();
    // Killed once it has read the whole long file: it parses it then.
    // What the engine has read only /proc tells (the windows may not
    // change while it parses), so it is looked at there.
    pid_t engine = 0;
    ASSERT_TRUE(untilInProc(
        [&] {
            std::vector<pid_t> running = engines(r.p->pid(), false);
            engine = running.size() == 1 ? running[0] : 0;
            return engine > 0 && bytesRead(engine) >= text.size();
        },
        60000))
        << r.dump();
    ASSERT_EQ(kill(engine, SIGKILL), 0);
    ASSERT_TRUE(r.until([&] { return r.message().find(" is open again without ") != std::string::npos; }, 240000))
        << r.dump();
    EXPECT_EQ(r.message(), tableText("uifmsgs", "ENGINE_ENDED_REOPENED_MSG",
                                     {"kstrndb", "killed by signal 9 (SIGKILL)", longFile, prj, longFile}));
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
    // The two short files' classes and the list's "[Global]" line.
    EXPECT_TRUE(r.until([&] { return itemsOf(listLine(r, "ClassList")) == 3; }, 60000)) << listLine(r, "ClassList");
    std::string whole = r.dump(true);
    // Its items are indented.
    EXPECT_NE(whole.find(" Alpha\""), std::string::npos) << listLine(r, "ClassList");
    EXPECT_NE(whole.find(" Zed\""), std::string::npos) << listLine(r, "ClassList");
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Abort in the wait box of an opening again drops the project as any
// Abort does, and what it left out with it. An engine that dies at every
// load: after three files left out the next death closes the project, as
// a death without one does, and every engine is reaped.
TEST_P(Engine, AnEngineDyingAtEveryLoadEndsWithTheProjectClosed)
{
    Ruduvoz r(GetParam());
    std::string prj = bigProject(r, 1500);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(startOpening(r, prj)) << r.dump();
    std::vector<pid_t> killed;
    int lines = 0;
    ASSERT_TRUE(killWhileReading(r, lines, killed)) << r.dump();
    ASSERT_NE(reading(r, lines, killed), 0) << r.dump();
    ASSERT_TRUE(r.answer("Abort")) << r.dump();
    Widget b;
    ASSERT_TRUE(r.until([&] { return r.find("OpenProjectBtn", b) && b.sensitive; })) << r.dump();
    EXPECT_TRUE(noEngine(r)) << "after Abort";
    EXPECT_EQ(r.dump(true).find(" is open again without "), std::string::npos);

    ASSERT_TRUE(startOpening(r, prj)) << r.dump();
    lines = 0;
    for (int death = 1; death <= 4; ++death)
        ASSERT_TRUE(killWhileReading(r, lines, killed)) << "death " << death << "\n" << r.dump();
    std::string told = "The engine kstrndb ended (killed by signal 9 (SIGKILL)) while reading " + r.work.path() + "/big/f";
    ASSERT_TRUE(r.until([&] { return r.message().find(told) != std::string::npos; })) << r.dump();
    std::string message = r.message();
    EXPECT_EQ(message, tableText("uifmsgs", "ENGINE_ENDED_MSG",
                                 {"kstrndb", "killed by signal 9 (SIGKILL)", "reading " + fileRead(message), prj}));
    r.shot(std::string("engine-died") + (GetParam() ? "-mwm" : ""));
    EXPECT_EQ(r.window("Please wait"), 0u) << "the wait box ends with the engine";
    // The console has the same line, after the last file it said it read.
    EXPECT_NE(listLine(r, "Console").find(" last=\"" + message + "\""), std::string::npos) << r.dump();
    EXPECT_NE(readFile(r.work.file(".ruduvozerror")).find(message), std::string::npos)
        << readFile(r.work.file(".ruduvozerror"));
    EXPECT_EQ(r.dump(true).find(" is open again without "), std::string::npos);
    EXPECT_TRUE(noEngine(r));
    ASSERT_TRUE(r.answer("OK"));
    // The project is closed: New and Open are offered again.
    EXPECT_TRUE(r.until([&] { return r.find("OpenProjectBtn", b) && b.sensitive; })) << r.dump();
    EXPECT_TRUE(r.until([&] { return r.find("CloseProjectBtn", b) && !b.sensitive; })) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Every engine the program lets go of is reaped: after Close Project,
// after Edit Project and Yes (the old one; the new one runs), and after
// Abort during the parse.
TEST_P(Engine, EveryEngineLetGoOfIsReaped)
{
    Ruduvoz r(GetParam());
    std::string small = smallProject(r);
    // Long enough to be aborted while it lasts, on a loaded machine too.
    std::string big = bigProject(r, 1500);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(small)) << r.dump();
    ASSERT_EQ(engines(r.p->pid(), false).size(), 1u);
    ASSERT_TRUE(r.menu("File", "Close Project")) << r.dump();
    EXPECT_TRUE(noEngine(r)) << "after Close Project";

    ASSERT_TRUE(r.openProject(small)) << r.dump();
    pid_t first = engines(r.p->pid(), false).at(0);
    ASSERT_TRUE(r.menu("File", "Edit Project...")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.shellOf("ProjectView", w); })) << r.dump();
    ASSERT_TRUE(r.click("OK", "ProjectView")) << r.dump();
    ASSERT_TRUE(r.answer("Yes")) << r.dump();
    ASSERT_TRUE(r.until([&] {
        Widget b;
        return r.find("CloseProjectBtn", b) && b.sensitive && r.message().empty();
    }, 60000)) << r.dump();
    EXPECT_TRUE(enginesAre(r, [&] {
        auto now = engines(r.p->pid(), false);
        return engines(r.p->pid(), true).empty() && now.size() == 1 && now[0] != first;
    })) << "after Edit Project and Yes";
    ASSERT_TRUE(r.menu("File", "Close Project")) << r.dump();
    EXPECT_TRUE(noEngine(r)) << "after the second Close Project";

    ASSERT_TRUE(startOpening(r, big)) << r.dump();
    ASSERT_TRUE(parsing(r)) << r.dump();
    ASSERT_TRUE(r.answer("Abort")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget b; return r.find("OpenProjectBtn", b) && b.sensitive; })) << r.dump();
    ASSERT_EQ(r.dump().find(tableText("uifmsgs", "OPENED_PROJECT_MSG") + " " + big), std::string::npos) << "the parse ended before Abort";
    EXPECT_TRUE(noEngine(r)) << "after Abort";
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Requests to end. A SIGTERM (a logout, a kill) asks nothing: the settings
// are saved as the exit question's default answer would have them and the
// program ends at once, saying so on standard error. A hang-up once the
// display is gone ends at once with the signal's number, saving nothing.
class Ending : public Views {
protected:
    // Started, with a setting in the profile that a save would rewrite.
    static void startWithASetting(Ruduvoz &r)
    {
        r.home.write(".ruduvozrc", "Views:statusbar = 1\nPreferences dialog:editor = myeditor\n");
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    }
    // A window's saved number: a "<section>:<key> = <number>" line of the
    // profile, -1 when there is none.
    static int savedNumber(const std::string &profile, const std::string &section, const char *key)
    {
        std::string text = "\n" + profile, line = "\n" + section + ":" + key + " = ";
        size_t at = text.find(line);
        return at == std::string::npos ? -1 : atoi(text.c_str() + at + line.size());
    }
    // Started as startWithASetting, then a small project opened.
    static void startOnASmallProject(Ruduvoz &r, std::string *prj)
    {
        *prj = smallProject(r);
        ASSERT_NO_FATAL_FAILURE(startWithASetting(r));
        ASSERT_TRUE(r.openProject(*prj)) << r.dump();
    }
    // The exit status of a wait status (-1: not ended, or by a signal).
    static int exitStatus(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    // `kill -TERM` as a user's shell or a logout sends it; the program is
    // watched ending meanwhile: whether a question box came up on the way.
    static bool terminatedWithoutAsking(Ruduvoz &r, int *status)
    {
        EXPECT_EQ(shell("kill -TERM " + std::to_string(r.p->pid())), "");
        bool asked = false;
        // Ended well within the 30 s that the old wait for an answer took.
        r.xwatch->waitFor([&] {
            if (r.p->running() && r.window(tableText("uifttls", "EXITING_TITLE", {"Ruduvoz"})) != 0)
                asked = true;
            return !r.p->running();
        }, 15000);
        *status = r.p->wait(milliseconds(5000));
        return !asked;
    }
};

TEST_P(Ending, ATerminationSavesTheSettingsAndEndsWithoutAsking)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(startWithASetting(r));
    ASSERT_EQ(r.profile().find("Main View Size:"), std::string::npos) << r.profile();
    int status = -1;
    EXPECT_TRUE(terminatedWithoutAsking(r, &status)) << "the exit question came up";
    EXPECT_EQ(exitStatus(status), 0) << r.p->log();
    // Saved as Yes saves them: the main window's place joins the settings
    // kept before, and the user is told where they went.
    std::string saved = r.profile();
    EXPECT_NE(saved.find("Main View Size:"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Preferences dialog:editor = myeditor"), std::string::npos) << saved;
    EXPECT_NE(r.p->log().find(tableText("uifmsgs", "TERMINATION_SIGNAL_MSG", {"Ruduvoz", "Ruduvoz"})),
              std::string::npos) << r.p->log();
    EXPECT_NE(r.p->log().find("the settings are saved in " + r.home.file(".ruduvozrc")), std::string::npos)
        << r.p->log();
}

// A dialog up when a logout comes, the exit's own question (File/Exit) or
// a file dialog (File/Open Project...): nobody answers it, and the program
// ends all the same, settings saved.
TEST_P(Ending, ATerminationWhileADialogIsUpEndsWithoutAnAnswer)
{
    struct Case {
        const char *item, *shot;
        std::function<bool(Ruduvoz &)> up;
    } cases[] = {
        {"Exit", "termination-while-asking",
         [](Ruduvoz &r) { return r.until([&] { return r.message() == "Save the settings before leaving?"; }, 4000); }},
        {"Open Project...", "termination-in-a-file-dialog",
         [](Ruduvoz &r) { return r.waitWindow(titleOf("OPEN_PROJECT_TITLE"), 4000); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        Ruduvoz r(GetParam());
        ASSERT_NO_FATAL_FAILURE(startWithASetting(r));
        bool up = false;
        for (int attempt = 0; attempt < 4 && !up; ++attempt) {
            up = r.menu("File", c.item) && c.up(r);
            if (!up)
                r.xdo("key Escape");
        }
        ASSERT_TRUE(up) << r.dump();
        r.shot(std::string(c.shot) + (GetParam() ? "-mwm" : ""));
        EXPECT_EQ(shell("kill -TERM " + std::to_string(r.p->pid())), "");
        EXPECT_EQ(exitStatus(r.p->wait(milliseconds(15000))), 0) << r.p->log();
        EXPECT_NE(r.profile().find("Main View Size:"), std::string::npos) << r.profile();
        EXPECT_EQ(r.p->log().find("munmap"), std::string::npos) << r.p->log();
    }
}

// The windows a user arranged are where they were after a logout, as
// after Exit: at a SIGTERM every open window writes its place and size
// where closing it would, the Functions window (its tool-bar button) in
// "Method Information", the class list (its Display entry) in "Class
// Information". Also while a dialog's own loop runs, under which the
// windows are not taken apart: the exit's question, and the Functions
// window's own preferences, a dialog of the very window that writes.
TEST_P(Ending, ATerminationKeepsThePlacesOfTheOpenWindows)
{
    struct Case {
        const char *name;
        std::function<bool(Ruduvoz &)> up;   // the dialog brought up, if any
    } cases[] = {
        {"no-dialog", nullptr},
        {"the-exit-question",
         [](Ruduvoz &r) {
             return r.menu("File", "Exit") &&
                    r.until([&] { return r.message() == "Save the settings before leaving?"; }, 4000);
         }},
        {"the-functions-preferences",
         [](Ruduvoz &r) {
             return r.menu("Actions", "Preferences...", "MethodList") &&
                    r.waitWindow(tableText("uifttls", "METHOD_PREFERENCES_TITLE"), 4000) &&
                    r.until([&] { return r.shows("Library functions"); }, 4000);
         }},
    };
    auto saved = savedNumber;
    struct Window {
        const char *section, *shell;
        int x, y, w, h;   // where the user put it
    } const windows[] = {{"Method Information", "MethodList", 300, 200, 450, 320},
                         {"Class Information", "ClassList", 700, 380, 400, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ruduvoz r(GetParam());
        std::string prj;
        ASSERT_NO_FATAL_FAILURE(startOnASmallProject(r, &prj));
        ASSERT_TRUE(r.click("FuncBtn")) << r.dump();
        ASSERT_TRUE(r.xwatch->waitFor([&] { return viewWindow(r, "MethodList") != 0; })) << r.dump();
        ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
        ASSERT_TRUE(r.xwatch->waitFor([&] { return viewWindow(r, "ClassList") != 0; })) << r.dump();
        for (const Window &w : windows) {
            unsigned long id = viewWindow(r, w.shell);
            r.xdo("windowsize " + std::to_string(id) + " " + std::to_string(w.w) + " " + std::to_string(w.h));
            r.xdo("windowmove " + std::to_string(id) + " " + std::to_string(w.x) + " " + std::to_string(w.y));
            ASSERT_TRUE(r.untilOnScreen([&] {
                Widget s;
                return r.shellOf(w.shell, s) && s.w == w.w && s.h == w.h && std::abs(s.x - w.x) < 20 &&
                       std::abs(s.y - w.y) < 40 && r.xwatch->placed(s.x, s.y, s.w, s.h);
            })) << w.shell << "\n" << r.dump();
        }
        ASSERT_EQ(r.profile().find("Method Information:"), std::string::npos) << r.profile();
        if (c.up) {
            bool up = false;
            for (int attempt = 0; attempt < 4 && !up; ++attempt)
                if (!(up = c.up(r)))
                    r.xdo("key Escape");
            ASSERT_TRUE(up) << r.dump();
        }
        // Where each frame stands as the signal comes.
        std::map<std::string, std::array<int, 4>> at;
        for (const Window &w : windows) {
            Widget s;
            ASSERT_TRUE(r.shellOf(w.shell, s)) << r.dump();
            int fx = 0, fy = 0;
            ASSERT_TRUE(r.xwatch->frameAt(viewWindow(r, w.shell), &fx, &fy));
            at[w.section] = {fx, fy, s.w, s.h};
        }
        r.shot(std::string("termination-keeps-places-") + c.name + (GetParam() ? "-mwm" : ""));
        int status = -1;
        bool asking = std::string(c.name) == "the-exit-question";
        EXPECT_TRUE(terminatedWithoutAsking(r, &status) || asking) << "the exit question came up";
        EXPECT_EQ(exitStatus(status), 0) << r.p->log();
        EXPECT_EQ(r.p->log().find("munmap"), std::string::npos) << r.p->log();
        std::string profile = r.profile();
        EXPECT_NE(profile.find("Main View Size:"), std::string::npos) << profile;
        for (const Window &w : windows) {
            SCOPED_TRACE(w.section);
            const auto &place = at[w.section];
            EXPECT_EQ(saved(profile, w.section, "x"), place[0]) << profile;
            EXPECT_EQ(saved(profile, w.section, "y"), place[1]) << profile;
            EXPECT_EQ(saved(profile, w.section, "w"), place[2]) << profile;
            EXPECT_EQ(saved(profile, w.section, "h"), place[3]) << profile;
        }
    }
}

// What the windows no view holds write as they close is written at a
// SIGTERM too, under the same keys: a filter editor its place and size
// ("Filter Editor Size"), the load lists window of an executable's
// libraries (File/Load Executable..., "DLLs") its place and size ("Load
// Information"), the Find dialog of a list its switches ("Find"), each
// still up as the signal comes. Started again, the program opens
// them as they were left.
TEST_P(Ending, ATerminationKeepsWhatTheOtherWindowsWriteAsTheyClose)
{
    const std::string ok = tableText("uiftxts", "PUSHBTTN_OK_TXT");
    const std::string caseLabel = tableText("uiftxts", "FIND_CASE_TXT");
    const std::string findTitle = tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIND_TITLE")});
    // The Find dialog's Case box, from the program's dump.
    auto caseBox = [&](Ruduvoz &r, Widget &box) {
        for (const Widget &w : r.widgetsIn("FindSelection", "XmToggleButton"))
            if (w.label == caseLabel)
                return box = w, true;
        return false;
    };
    auto openFind = [&](Ruduvoz &r) {
        return r.menu("Search", "Find...", "ClassList") && r.waitWindow(findTitle) &&
               r.xwatch->waitFor([&] { return r.shellPlaced("FindSelection", false); }, 10000);
    };
    auto openEditor = [&](Ruduvoz &r) {
        return r.menu("Display", "Filter Files") && r.xwatch->waitFor([&] { return viewWindow(r, "FilterView") != 0; }) &&
               r.menu("Filters", "New filter file...", "FilterView") && r.answer(ok) &&
               r.xwatch->waitFor([&] { return viewWindow(r, "FilterEditor") != 0; }) &&
               r.untilOnScreen([&] { return r.shellPlaced("FilterEditor", false); });
    };
    // File/Load Executable..., the program chosen, then "DLLs": the load
    // lists window of its libraries.
    auto openLoadLists = [&](Ruduvoz &r) {
        return chooseForLoading(r, r.work.file("app"), "") &&
               r.xwatch->waitFor([&] { return viewWindow(r, "DllList") != 0; }) &&
               r.untilOnScreen([&] { return r.shellPlaced("DllList", false); });
    };
    // Where the user puts the editor (it is at least 600 by 600) and the
    // load lists window.
    const int ex = 450, ey = 280, ew = 700, eh = 640;
    const int lx = 380, ly = 240, lw = 560, lh = 470;
    int frameX = -1, frameY = -1;   // where its frame stands as the signal comes
    // A window of the shell name sized and moved as a user drags it, and
    // where its frame then stands.
    auto moveTo = [&](Ruduvoz &r, const char *shell, int x, int y, int w, int h) {
        unsigned long id = viewWindow(r, shell);
        r.xdo("windowsize " + std::to_string(id) + " " + std::to_string(w) + " " + std::to_string(h));
        r.xdo("windowmove " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
        return r.untilOnScreen([&] {
                   Widget s;
                   return r.shellOf(shell, s) && s.w == w && s.h == h && std::abs(s.x - x) < 20 &&
                          std::abs(s.y - y) < 40 && r.xwatch->placed(s.x, s.y, s.w, s.h);
               }) &&
               r.xwatch->frameAt(id, &frameX, &frameY);
    };
    // The window's frame where the profile's section says and its size.
    auto reopenedAt = [&](Ruduvoz &r, const char *shell, const char *section, int w, int h) {
        std::string profile = r.profile();
        int fx = -1, fy = -1;
        ASSERT_TRUE(r.xwatch->waitFor([&] {
            return r.xwatch->frameAt(viewWindow(r, shell), &fx, &fy) && fx == savedNumber(profile, section, "x") &&
                   fy == savedNumber(profile, section, "y");
        }, 10000)) << shell << "'s frame at " << fx << "," << fy << "\n" << profile;
        Widget s;
        ASSERT_TRUE(r.shellOf(shell, s)) << r.dump();
        EXPECT_EQ(s.w, w);
        EXPECT_EQ(s.h, h);
    };
    auto placeWritten = [&](const std::string &profile, const char *section, int w, int h) {
        EXPECT_EQ(savedNumber(profile, section, "x"), frameX) << profile;
        EXPECT_EQ(savedNumber(profile, section, "y"), frameY) << profile;
        EXPECT_EQ(savedNumber(profile, section, "w"), w) << profile;
        EXPECT_EQ(savedNumber(profile, section, "h"), h) << profile;
    };
    struct Case {
        const char *name;
        std::function<bool(Ruduvoz &)> openAndChange;        // through the menus, then moved or ticked
        std::function<void(Ruduvoz &, const std::string &)> written;   // the profile after the signal
        std::function<void(Ruduvoz &)> reopened;                     // opened again as it was left
    };
    // A window opened, then moved and sized where the user puts it: its
    // place and size written under `section`, and found there again.
    auto placed = [&](const char *name, std::function<bool(Ruduvoz &)> open, const char *shell, const char *section,
                      int x, int y, int w, int h) {
        return Case{name, [=](Ruduvoz &r) { return open(r) && moveTo(r, shell, x, y, w, h); },
                    [=](Ruduvoz &, const std::string &profile) { placeWritten(profile, section, w, h); },
                    [=](Ruduvoz &r) {
                        ASSERT_TRUE(open(r)) << r.dump();
                        reopenedAt(r, shell, section, w, h);
                    }};
    };
    const Case cases[] = {
        placed("filter-editor", openEditor, "FilterEditor", "Filter Editor Size", ex, ey, ew, eh),
        placed("load-lists", openLoadLists, "DllList", "Load Information", lx, ly, lw, lh),
        {"find",
         [&](Ruduvoz &r) {
             Widget box;
             if (!r.click("ClassListBtn") || !r.waitWindow(titleOf("CLASSLIST_TITLE", "one.PRJ")) || !openFind(r) ||
                 !r.until([&] { return caseBox(r, box); }))
                 return false;
             r.clickOn(box);
             return r.until([&] { return caseBox(r, box) && box.line.find(" [x]") != std::string::npos; });
         },
         [&](Ruduvoz &, const std::string &profile) {
             EXPECT_EQ(savedNumber(profile, "Find", "case"), 1) << profile;
             EXPECT_EQ(savedNumber(profile, "Find", "whole"), 0) << profile;
         },
         [&](Ruduvoz &r) {
             ASSERT_TRUE(r.click("ClassListBtn")) << r.dump();
             ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "one.PRJ"))) << r.dump();
             ASSERT_TRUE(openFind(r)) << r.dump();
             Widget box;
             EXPECT_TRUE(r.until([&] { return caseBox(r, box) && box.line.find(" [x]") != std::string::npos; }))
                 << box.line;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ruduvoz r(GetParam());
        std::string prj;
        sparcExecutable(r.work);   // where the file dialog opens
        ASSERT_NO_FATAL_FAILURE(startOnASmallProject(r, &prj));
        ASSERT_TRUE(c.openAndChange(r)) << r.dump();
        r.shot(std::string("termination-keeps-") + c.name + (GetParam() ? "-mwm" : ""));
        int status = -1;
        EXPECT_TRUE(terminatedWithoutAsking(r, &status)) << "the exit question came up";
        EXPECT_EQ(exitStatus(status), 0) << r.p->log();
        c.written(r, r.profile());
        // Started again on the same profile.
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        ASSERT_TRUE(r.openProject(prj)) << r.dump();
        c.reopened(r);
        r.shot(std::string("termination-kept-") + c.name + (GetParam() ? "-mwm" : ""));
        EXPECT_TRUE(terminatedWithoutAsking(r, &status));
    }
}

TEST_P(Ending, AHangUpWithTheDisplayGoneEndsAtOnce)
{
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        Ruduvoz r(GetParam());
        ASSERT_NO_FATAL_FAILURE(startWithASetting(r));
        std::string before = r.profile();
        // The display goes (the test's own connections first).
        r.xwatch.reset();
        r.wm.reset();
        r.x.reset();
        auto asked = std::chrono::steady_clock::now();
        r.p->signal(signal);
        // The lost display ends the program at once by itself (status 1);
        // a signal that comes before it has seen the loss ends it with
        // the signal's number. Either way at once, saving nothing.
        int status = exitStatus(r.p->wait(milliseconds(30000)));
        EXPECT_TRUE(status == 1 || status == signal) << status << "\n" << r.p->log();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
        EXPECT_EQ(r.profile(), before);
    }
}

// Input that cannot be used gets a clear answer and leaves nothing behind.
class BadInput : public Views {
protected:
    // The names in a directory.
    static std::set<std::string> names(const std::string &dir)
    {
        std::set<std::string> out;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                out.insert(e->d_name);
            closedir(d);
        }
        return out;
    }
    // The shown message box's width on the screen (0 when none).
    static int messageWidth(Ruduvoz &r)
    {
        for (auto &w : parse(r.dump()))
            if (w.cls == "XmDialogShell" && w.w > 1 && w.line.find(" unmanaged") == std::string::npos) {
                Widget m;
                if (r.find("Message", m) && m.managed)
                    return w.w;
            }
        return 0;
    }
};

// File/Load Executable... on what is no program: the reason, and no
// settings files beside it, no title, no engine.
TEST_P(BadInput, AFileThatIsNoProgramIsToldWithItsReasonAndLeavesNothing)
{
    Ruduvoz r(GetParam());
    r.work.write("notexe.txt", "just text\n");
    mkdir(r.work.file("folder").c_str(), 0700);
    const struct {
        std::string typed, reason;
    } cases[] = {
        {r.work.file("notexe.txt"), "not a program (it has no ELF header)"},
        {r.work.file("folder") + "/", "Is a directory"},
        {r.work.file("missing"), "No such file or directory"},
    };
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    std::set<std::string> before = names(r.work.path());
    for (auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(r.menu("File", "Load Executable...")) << r.dump();
        ASSERT_TRUE(r.waitWindow(titleOf("LOAD_EXECUTABLE_TITLE"))) << r.dump();
        ASSERT_TRUE(r.typeSelection(c.typed, "")) << r.dump();
        r.xdo("key Return");
        std::string told = "Cannot load " + c.typed + ": " + c.reason + ".";
        ASSERT_TRUE(r.until([&] { return r.message() == told; })) << told << "\n" << r.dump();
        if (&c == &cases[0])
            r.shot(std::string("not-a-program") + (GetParam() ? "-mwm" : ""));
        ASSERT_TRUE(r.answer("OK"));
        EXPECT_TRUE(r.until([&] { return r.message().empty(); })) << "one message, not three";
        EXPECT_EQ(names(r.work.path()), before);
        EXPECT_NE(r.window("Ruduvoz"), 0u) << "the title names no application";
        EXPECT_EQ(r.engineLog(), "");
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// New Project on a folder with no name after it asks again (no hidden
// ".PRJ"); a name the system refuses is told with the system's reason, in
// a box that fits the screen.
TEST_P(BadInput, ProjectNamesThatCannotBeUsedAreToldAndMakeNothing)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    ASSERT_TRUE(r.typeSelection(r.work.path() + "/")) << r.dump();
    r.xdo("key Return");
    std::string told = r.work.path() + "/ is a folder: type the project's name after it.";
    ASSERT_TRUE(r.until([&] { return r.message() == told; })) << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    // Asked again, in that folder.
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    EXPECT_EQ(access(r.work.file(".PRJ").c_str(), F_OK), -1) << "a hidden project was made";
    std::string longName = r.work.path() + "/" + std::string(300, 'p');
    ASSERT_TRUE(r.typeSelection(longName)) << r.dump();
    r.xdo("key Return");
    std::string cannot = "Cannot create file " + longName + ".PRJ: File name too long";
    ASSERT_TRUE(r.until([&] { return r.message() == cannot; })) << r.dump();
    int width = messageWidth(r);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 1280) << "the box is wider than the screen";
    r.shot(std::string("long-project-name") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(r.answer("OK"));
    EXPECT_EQ(r.profile().find("LastCreated"), std::string::npos) << r.profile();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Options/Signals... with no engine, Display/Full Stack View and a stop
// point asked for on a project (no executable): each is told, and nothing
// is sent.
TEST_P(BadInput, SignalsAndStopPointsWithoutAProgramAreTold)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("Options", "Signals...")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.message().rfind("The signals are set for a program the engine runs", 0) == 0; }))
        << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Full Stack View")) << r.dump();
    ASSERT_TRUE(r.until([&] {
        return r.message().rfind("The full stack view shows the threads of a program the engine runs", 0) == 0;
    })) << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(open(r, kViews[2])) << r.dump();   // the function list
    Widget list;
    ASSERT_TRUE(r.inWindow("MethodList", "XmList", 0, list)) << r.dump();
    // The pop-up as a user works it: the right button pressed over the
    // line, the pointer onto the item, the button released there.
    r.xdo("mousemove " + std::to_string(list.x + 30) + " " + std::to_string(list.y + 8) + " mousedown 3");
    Widget item;
    ASSERT_TRUE(r.until([&] { return r.find("Stop on entry", item, "MethodList") && item.w > 0; })) << r.dump();
    r.xdo("mousemove " + std::to_string(item.x + item.w / 2) + " " + std::to_string(item.y + item.h / 2));
    r.xdo("mouseup 3");
    std::string told = "A stop point in Circle::area() is set in a running program: load an executable first "
                       "(File/Load Executable...).";
    ASSERT_TRUE(r.until([&] { return r.message() == told; })) << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    std::string faults = readFile(r.work.file(".ruduvozerror"));
    EXPECT_NE(faults.find("the entry stop point of Circle::area() is not sent: no executable is loaded"),
              std::string::npos) << faults;
    EXPECT_EQ(faults.find("refused"), std::string::npos) << faults;
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Find in files with a pattern the engine cannot read: told as invalid,
// not as a search that found nothing.
TEST_P(BadInput, AnInvalidFindInFilesPatternIsToldAsInvalid)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(open(r, kViews[5])) << r.dump();   // the file list
    // The file list's second text field finds in its files.
    Widget field;
    ASSERT_TRUE(r.until([&] { return r.inWindow("FileList", "XmTextField", 2, field); })) << r.dump();
    ASSERT_TRUE(r.enterText("FileList", 2, "[x")) << r.dump();
    std::string told = "Invalid pattern [x: a class opened with \"[\" is not closed with \"]\".";
    ASSERT_TRUE(r.until([&] { return r.message() == told; })) << r.dump();
    r.shot(std::string("invalid-pattern") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(r.answer("OK"));
    EXPECT_TRUE(r.until([&] { return r.message().empty(); })) << "no second message: " << r.message();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// An installation without its engine: the project cannot open, and the
// user is told which program is missing, named as the engine.
TEST_P(BadInput, AMissingEngineIsToldAsTheEngine)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    // The program's installation, its engine left out.
    std::string host = buildBase() + "/host";
    std::string inst = r.work.file("inst");
    mkdir(inst.c_str(), 0700);
    mkdir((inst + "/bin").c_str(), 0700);
    for (const std::string &dir : {std::string("resource"), std::string("lib")})
        ASSERT_EQ(symlink((host + "/" + dir).c_str(), (inst + "/" + dir).c_str()), 0);
    for (const char *file : {"ruduvoz", "ruduvoz.ver", "zivovodoz", "ksmake"})
        symlink((host + "/bin/" + file).c_str(), (inst + "/bin/" + file).c_str());
    r.programPath = inst + "/bin/ruduvoz";
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    std::string title = titleOf("PROJECTVIEW_TITLE", "one.PRJ");
    ASSERT_TRUE(r.menu("File", "Open Project...") && r.waitWindow(titleOf("OPEN_PROJECT_TITLE")) && r.typeSelection(prj)) << r.dump();
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow(title) && r.answer("OK")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.message() == tableText("uifmsgs", "CANNOT_FIND_MONITOR_MSG") + ": kstrndb"; })) << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    Widget b;
    EXPECT_TRUE(r.until([&] { return r.find("OpenProjectBtn", b) && b.sensitive; })) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// A source file larger than the settable limit is read only when the user
// says so: Edit on it asks first, and No starts nothing.
TEST_P(BadInput, AVeryLargeSourceIsOpenedOnlyAfterAQuestion)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    std::string big;
    for (int i = 0; i < 30000; ++i)
        big += "// a comment line of a large generated file, seventy characters\n";
    r.work.write("src/large.cpp", big);   // about 2 MB
    r.home.write(".ruduvozrc", "SourceView:largest_file_mb = 1\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(open(r, kViews[5])) << r.dump();   // the file list
    ASSERT_TRUE(r.enterText("FileList", 0, "*/large.cpp")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find("items=1 ") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("FileList"));
    ASSERT_TRUE(r.menu("Actions", "Edit", "FileList")) << r.dump();
    std::string asked = r.work.file("src/large.cpp") + " is 2 MB, more than 1 MB: reading it takes a while and much "
                                                        "memory. Read it all the same?";
    ASSERT_TRUE(r.until([&] { return r.message() == asked; })) << r.dump();
    r.shot(std::string("large-source") + (GetParam() ? "-mwm" : ""));
    ASSERT_TRUE(r.answer("No"));
    EXPECT_TRUE(r.until([&] {
        return readFile(r.work.file(".ruduvozerror")).find("large.cpp: not read") != std::string::npos;
    })) << readFile(r.work.file(".ruduvozerror"));
    EXPECT_EQ(r.window("vm:" + r.work.file("src/large.cpp")), 0u);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// Cancel in the exit's question keeps the program: the question goes, the
// main window stays, and the next Exit asks again.
TEST_P(Ending, CancelInTheExitQuestionKeepsTheProgram)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(startWithASetting(r));
    std::string before = r.profile();
    ASSERT_TRUE(r.exitAnswering("Cancel")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.message().empty(); })) << r.dump();
    EXPECT_TRUE(r.p->running());
    EXPECT_NE(r.window("Ruduvoz"), 0u);
    EXPECT_EQ(r.profile(), before) << "Cancel saves nothing";
    // Still there to ask again.
    ASSERT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, BadInput, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });
INSTANTIATE_TEST_SUITE_P(Ruduvoz, Ending, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });
// Options/Assistant...: each box's choice goes to its own setting and comes
// back, in the dialog and after a restart.
// googletest's lattice makes the Class View as wide as it opens at most
// (two thirds of the screen). Opened again after a restart at the place
// it kept, it is moved off the main window it covers: its frame (and so
// its vertical scroll bar) stays whole on the screen, in the first
// session and in the next.
TEST_P(Settings, AClassViewAsWideAsTheScreenStaysWholeOnItAfterARestart)
{
    const std::string g = "/usr/src/googletest/googletest";
    struct stat st;
    ASSERT_EQ(stat((g + "/src/gtest.cc").c_str(), &st), 0) << g << " is missing: run scripts/setup.sh";
    Ruduvoz r(GetParam());
    // Its library, samples and tests, as `make navigate` gives them.
    std::string prj = r.work.write(
        "gtest.PRJ", Ruduvoz::projectText({g + "/include/gtest", g + "/include/gtest/internal", g + "/samples",
                                           g + "/src", g + "/test"},
                                          {g, g + "/include"}));
    const ViewKind &classView = kViews[1];
    // The window's frame and its vertical scroll bar, where they end up
    // once the window manager has placed them: whole on the 1280 x 1024
    // screen.
    auto whole = [&](const std::string &when) {
        int x = 0, y = 0, right = 0, bottom = 0;
        auto inside = [&] {
            unsigned long id = viewWindow(r, classView.shell);
            return id && r.xwatch->frameRect(id, &x, &y, &right, &bottom) && x >= 0 && y >= 0 && right <= 1280 &&
                   bottom <= 1024;
        };
        EXPECT_TRUE(r.xwatch->waitFor(inside, 10000))
            << when << ": the frame runs from " << x << "," << y << " to " << right << "," << bottom;
        Widget bar;
        bool found = false;
        for (auto &w : r.widgetsIn(classView.shell, "XmScrollBar"))
            if (w.h > w.w && w.h > 100)
                bar = w, found = true;
        ASSERT_TRUE(found) << r.dump();
        EXPECT_GT(bar.w, 0) << bar.line;
        EXPECT_LE(bar.x + bar.w, 1280) << when << ": the vertical scroll bar runs off the screen: " << bar.line;
        r.shot("settings-wide-class-view-" + when + (GetParam() ? "-mwm" : ""));
    };
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj, 180000)) << r.dump();
    ASSERT_TRUE(open(r, classView)) << r.dump();
    Widget view;
    ASSERT_TRUE(r.shellOf(classView.shell, view)) << r.dump();
    // As wide as it opens at most: it covers the main window's left part
    // where it opens.
    ASSERT_GT(view.w, 1280 * 2 / 3 - 40) << view.line;
    whole("first");
    ASSERT_TRUE(r.exitAnswering("Yes")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();

    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj, 180000)) << r.dump();
    ASSERT_TRUE(open(r, classView)) << r.dump();
    whole("again");
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

TEST_P(Settings, TheAssistantsPreferencesComeBack)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    // The dialog's shell carries the name of the window kind set last:
    // found as the shown dialog with the two boxes.
    std::string shell;
    auto find = [&] {
        for (auto &w : parse(r.dump()))
            if (w.cls == "XmDialogShell" && w.w > 1 && r.widgetsIn(w.name, "XmToggleButton").size() == 2) {
                shell = w.name;
                return true;
            }
        return false;
    };
    auto boxes = [&] {
        std::vector<std::string> out;
        for (auto &w : r.widgetsIn(shell, "XmToggleButton"))
            out.push_back(Ruduvoz::valueOf(w));
        return out;
    };
    auto opened = [&] { return r.menu("Options", "Assistant...") && r.until(find); };
    ASSERT_TRUE(opened()) << r.dump();
    ASSERT_EQ(boxes(), (std::vector<std::string>{"off", "off"})) << r.dump();
    // The second box only: no assistant, the introduction still shown.
    r.clickOn(r.widgetsIn(shell, "XmToggleButton")[1]);
    ASSERT_TRUE(r.until([&] { return boxes() == std::vector<std::string>{"off", "on"}; })) << r.dump();
    ASSERT_TRUE(r.click("OK", shell)) << r.dump();
    ASSERT_TRUE(r.until([&] { return !find(); })) << r.dump();
    EXPECT_NE(r.profile().find("Assistant:on = 0\n"), std::string::npos) << r.profile();
    EXPECT_NE(r.profile().find("Assistant:intro = 1\n"), std::string::npos) << r.profile();
    ASSERT_TRUE(opened()) << r.dump();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"off", "on"})) << r.dump();
    ASSERT_TRUE(r.click("Cancel", shell)) << r.dump();
    ASSERT_TRUE(r.until([&] { return !find(); })) << r.dump();
    ASSERT_TRUE(r.exitAnswering("Yes")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(opened()) << r.dump();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"off", "on"})) << r.dump();
    ASSERT_TRUE(r.click("Cancel", shell)) << r.dump();
    ASSERT_TRUE(r.until([&] { return !find(); })) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Engine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });
INSTANTIATE_TEST_SUITE_P(Ruduvoz, Settings, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });
INSTANTIATE_TEST_SUITE_P(Ruduvoz, SessionTour, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });
INSTANTIATE_TEST_SUITE_P(Ruduvoz, Views, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
