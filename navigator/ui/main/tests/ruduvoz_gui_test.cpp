// The navigator program ruduvoz as a user starts it: a real process under
// Xvfb (and under mwm), with a private HOME, driven by pointer clicks
// through xdotool. State is read from its widget dump (a line written into
// the pipe RUDUVOZ_WIDGET_DUMP names), from X properties and from the files
// it writes. Executables run on a stand-in engine (fake_kstrnexe) found
// first on PATH, which logs every request it gets. Every wait is bounded
// and sleeps until something happens: on the test's own X connection for
// the program's top windows, on inotify for the widget dump (which the
// program keeps current) and for the files it and the engine write.
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>

using namespace ruduvoztest;

namespace {

// Until a process that is not ours ends: its pid descriptor turns
// readable then. False when `ms` pass first.
bool waitGone(pid_t pid, int ms = 20000)
{
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    bool gone = poll(&p, 1, ms) == 1;
    close(fd);
    return gone;
}

// The entries of a directory whose names start with `prefix`.
std::vector<std::string> entriesStarting(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> found;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                found.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return found;
}

class RuduvozGui : public ::testing::TestWithParam<bool> {};

// The driver's search for a window by its title while other windows of the
// display come and go, as the ones a program makes for a moment do: the
// shown window is found every time, and a title nobody has never.
TEST(RuduvozDriver, FindsAShownWindowWhileOtherWindowsComeAndGo)
{
    Ruduvoz r(false);
    using Connection = std::unique_ptr<Display, int (*)(Display *)>;
    Connection own(XOpenDisplay(r.x->display().c_str()), XCloseDisplay),
        churn(XOpenDisplay(r.x->display().c_str()), XCloseDisplay);
    ASSERT_TRUE(own && churn);
    Window kept = XCreateSimpleWindow(own.get(), DefaultRootWindow(own.get()), 20, 20, 200, 100, 0, 0, 0);
    XStoreName(own.get(), kept, "Kept window");
    XMapWindow(own.get(), kept);
    XSync(own.get(), False);
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window("Kept window") != 0; })) << "never shown";
    // Windows made, shown and destroyed as fast as the server takes them
    // until the searches are done (also when one fails: ended before the
    // connection closes).
    struct Comings {
        std::atomic<bool> done{false};
        std::thread t;
        ~Comings()
        {
            done = true;
            if (t.joinable())
                t.join();
        }
    } comings;
    comings.t = std::thread([&, d = churn.get()] {
        while (!comings.done) {
            Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 300, 50, 50, 0, 0, 0);
            XStoreName(d, w, "Short-lived");
            XMapWindow(d, w);
            XSync(d, False);
            XDestroyWindow(d, w);
            XSync(d, False);
        }
    });
    int missed = 0;
    for (int i = 0; i < 60; ++i)
        missed += r.window("Kept window") != kept;
    EXPECT_EQ(missed, 0) << "of 60 searches";
    EXPECT_EQ(r.window("Nobody's window"), 0u);
}

TEST(RuduvozVersion, AnsweredOnStandardErrorWithoutADisplay)
{
    Process::Options o;
    o.unsetEnv = {"DISPLAY"};
    Process p("ruduvoz", {program("ruduvoz"), "-version"}, o);
    p.start();
    EXPECT_EQ(p.wait(milliseconds(10000)), 0);
    std::string log = p.log();
    EXPECT_EQ(log.rfind("Version V1_0_1Ruduvoz for ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_P(RuduvozGui, SplashBoxThenTheMainWindowWithItsMenusAndNoProjectToolBar)
{
    Ruduvoz r(GetParam());
    r.start({});
    // The splash box: a border and nothing else around it.
    unsigned long splash = 0;
    ASSERT_TRUE(r.xwatch->waitFor([&] {
        // The program's window of that size (a window manager's frame
        // holds one of its own too): the one carrying the hints.
        std::string tree = shell("DISPLAY=" + r.x->display() + " xwininfo -root -tree");
        for (size_t at = 0; (at = tree.find("300x200+", at)) != std::string::npos; ++at) {
            splash = std::stoul(tree.substr(tree.rfind("0x", at)), nullptr, 16);
            if (r.prop(splash, "_MOTIF_WM_HINTS").find("= ") != std::string::npos)
                return true;
        }
        return false;
    })) << r.p->log();
    // Flags: the decorations given (bit 2), and they are the border alone
    // (2); the functions field is not flagged, so not read.
    std::string hints = r.prop(splash, "_MOTIF_WM_HINTS");
    unsigned long flags = 0, functions = 0, decorations = 0;
    size_t eq = hints.find("= ");
    ASSERT_NE(eq, std::string::npos) << hints;
    ASSERT_EQ(sscanf(hints.c_str() + eq + 2, "%lx, %lx, %lx", &flags, &functions, &decorations), 3) << hints;
    EXPECT_EQ(flags & 2, 2u) << hints;
    EXPECT_EQ(decorations, 2u) << hints;
    r.shot(std::string("splash") + (GetParam() ? "-mwm" : ""));

    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    unsigned long main = r.window("Ruduvoz");
    std::string normal = r.prop(main, "WM_NORMAL_HINTS");
    EXPECT_NE(normal.find("minimum size: 134 by 160"), std::string::npos) << normal;

    std::string dump = r.dump();
    Widget w;
    for (const char *title : {"File", "Display", "Help"}) {
        ASSERT_TRUE(r.find(title, w)) << title << "\n" << dump;
        EXPECT_EQ(w.cls, "XmCascadeButton") << title;
    }
    struct Item {
        const char *name;
        bool sensitive;
    } items[] = {
        // The menus with nothing open: File's close and edit project off,
        // make off without an installation, the Display menu off.
        {"New Project...", true}, {"Open Project...", true}, {"Close Project", false}, {"Edit Project...", false},
        {"Make", false},          {"Exit", true},            {"Class List", false},   {"File List", false},
        {"Help Index", true},
        // The tool bar in its no-project state.
        {"NewProjectBtn", true},  {"OpenProjectBtn", true},  {"CloseProjectBtn", false},
        {"EditProjectBtn", false}, {"MakeBtn", false},        {"ClassListBtn", false},  {"FilesBtn", false},
        {"EditBtn", true},        {"PrefsBtn", true},
    };
    for (auto &i : items) {
        ASSERT_TRUE(r.find(i.name, w)) << i.name << "\n" << dump;
        EXPECT_EQ(w.sensitive, i.sensitive) << i.name;
    }
    // The splash box is off the screen now.
    std::string splashInfo = shell("DISPLAY=" + r.x->display() + " xwininfo -id " + std::to_string(splash));
    EXPECT_NE(splashInfo.find("Absolute upper-left X:  -"), std::string::npos) << splashInfo;
    r.shot(std::string("main-window") + (GetParam() ? "-mwm" : ""));

    // New Project asks for the project file; Cancel changes nothing.
    ASSERT_TRUE(r.click("NewProjectBtn"));
    ASSERT_TRUE(r.waitWindow("Create a project")) << r.dump();
    ASSERT_TRUE(r.answer("Cancel"));
    EXPECT_TRUE(r.until([&] { return r.window("Create a project") == 0; }));
    ASSERT_TRUE(r.find("CloseProjectBtn", w));
    EXPECT_FALSE(w.sensitive);
}

TEST_P(RuduvozGui, ExitSavesTheGeometryAndStatusBarAndTheNextStartFindsThem)
{
    Ruduvoz r(GetParam());
    // A profile that shows the status bar.
    r.home.write(".ruduvozrc", "Views:statusbar = 1\n");
    r.start({});
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    unsigned long main = r.window("Ruduvoz");
    Widget status;
    ASSERT_TRUE(r.find("StatusBar", status));
    EXPECT_TRUE(status.managed);
    r.xdo("windowsize " + std::to_string(main) + " 600 320");
    r.xdo("windowmove " + std::to_string(main) + " 200 150");
    Widget console;
    ASSERT_TRUE(r.until([&] { return r.find("Console", console) && console.w > 520; })) << r.dump();

    ASSERT_TRUE(r.exitAnswering("Yes", std::string("exit-question") + (GetParam() ? "-mwm" : ""))) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    std::string rc = r.profile();
    auto key = [&](const char *k) {
        size_t at = rc.find(std::string("Main View Size:") + k + " = ");
        return at == std::string::npos ? -1 : atoi(rc.c_str() + at + strlen("Main View Size:") + strlen(k) + 3);
    };
    EXPECT_NE(rc.find("Views:statusbar = 1"), std::string::npos) << rc;
    EXPECT_GT(key("w"), 600) << rc;
    EXPECT_GT(key("h"), 320) << rc;
    EXPECT_GE(key("x"), 150) << rc;
    EXPECT_LE(key("x"), 210) << rc;

    // Started again: the window where it was left, its status bar shown.
    int savedW = key("w");
    r.start({});
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    ASSERT_TRUE(r.find("StatusBar", status));
    EXPECT_TRUE(status.managed);
    EXPECT_TRUE(r.until([&] { return r.find("Console", console) && console.w > 520; })) << savedW << "\n"
                                                                                        << r.dump();
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The main window opens where the profile keeps it, start after start
// under one window manager, also at the screen's top edge: its shell is
// made at that place. Made at 0,0 and moved there before it was mapped,
// it told mwm 0,0 in its hints, and mwm put it one title bar lower than
// the start before.
TEST_P(RuduvozGui, TheMainWindowOpensAtItsKeptPlaceAtEveryStart)
{
    Ruduvoz r(GetParam());
    r.home.write(".ruduvozrc", "Main View Size:x = 300\nMain View Size:y = 0\n"
                               "Main View Size:w = 600\nMain View Size:h = 300\n");
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        r.start({});
        ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
        unsigned long main = r.window("Ruduvoz");
        int x = -1, y = -1;
        // Placed once the window manager has framed it (at once without one).
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->frameAt(main, &x, &y) && x == 300 && y == 0; }, 5000))
            << x << "," << y << "\n" << r.prop(main, "WM_NORMAL_HINTS");
        ASSERT_TRUE(r.exitAnswering("No")) << r.dump();
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

TEST(RuduvozExecutable, LoadedOnTheStandInEngineUnloadedOnExitAndNeverWritten)
{
    TempDir fixture;
    std::string exe = sparcExecutable(fixture);
    std::string before = readFile(exe);
    // The libraries chosen before (written here by hand): the load takes
    // them along.
    std::string beta = fixture.file("libbeta.so");
    fixture.write("app.LNI", "Initial:Included DLL length = " + std::to_string(beta.size() + 1) +
                                 "\nInitial:Included DLL list = " + beta + ";\n");
    struct Case {
        bool reportsLoaded;   // the engine answers the load
    } cases[] = {{true}, {false}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.reportsLoaded ? "loaded" : "never loaded");
        Ruduvoz r(false);
        if (!c.reportsLoaded)
            r.env["FAKE_ENGINE_NO_LOADED"] = "1";
        // A terminal that notes its arguments and runs the engine.
        std::string term = r.bin.write("note-term", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/term.args\"\n"
                                                    "while [ \"$1\" != -e ]; do shift; done\nshift\nexec \"$@\"\n");
        chmod(term.c_str(), 0755);
        r.home.write(".ruduvozrc", "Preferences dialog:app_term = " + term + "\n");
        r.start({"-display", r.x->display(), exe, "a", "b"});
        ASSERT_TRUE(r.waitWindow("Ruduvoz \\(app\\)")) << r.p->log();
        ASSERT_TRUE(r.engineSaw("\nload=")) << r.engineLog();
        EXPECT_NE(r.engineLog().find("\nload=" + exe + " " + beta + " \n"), std::string::npos) << r.engineLog();
        Widget w;
        if (c.reportsLoaded) {
            // "loaded" moves the tool bar to its loaded state.
            ASSERT_TRUE(r.until([&] { return r.find("CloseProjectBtn", w) && w.sensitive; })) << r.dump();
            ASSERT_TRUE(r.find("Class List", w));
            EXPECT_TRUE(w.sensitive);
            r.shot("executable-loaded");
        } else {
            // Still loading: no project operation offered.
            ASSERT_TRUE(r.find("CloseProjectBtn", w));
            EXPECT_FALSE(w.sensitive);
            ASSERT_TRUE(r.find("EditBtn", w));
            EXPECT_FALSE(w.sensitive);
        }
        for (const char *off : {"NewProjectBtn", "OpenProjectBtn"}) {
            ASSERT_TRUE(r.find(off, w));
            EXPECT_FALSE(w.sensitive) << off;
        }
        // The X options reached the terminal as separate arguments.
        std::string args = readFile(r.home.file("term.args"));
        EXPECT_NE(args.find("-display\n" + r.x->display() + "\n"), std::string::npos) << args;

        // Leaving unloads the executable whether or not the engine had
        // answered, so that neither stays behind.
        ASSERT_TRUE(r.exitAnswering("Yes"));
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
        EXPECT_TRUE(r.engineSaw("\nunload=")) << r.engineLog();
        // Settings of the program went beside it, never into it.
        EXPECT_EQ(readFile(exe), before);
        EXPECT_NE(readFile(exe + ".LNI").find("Initial:Command Line = a b"), std::string::npos)
            << readFile(exe + ".LNI");
        // Its clusters (none on the stand-in engine) are kept there too.
        if (c.reportsLoaded) {
            EXPECT_NE(readFile(exe + ".LNI").find("clusters:clustersAre = \n"), std::string::npos)
                << readFile(exe + ".LNI");
        }
        EXPECT_NE(r.profile().find("Main View Files:exe name = " + exe), std::string::npos) << r.profile();
    }
}

// The way a user loads an executable with a choice of its libraries:
// File/Load Executable..., the file dialog ended with its "DLLs" button,
// the load lists window with the libraries the program needs, one of them
// included, the window left; the lists are stored beside the program, the
// engine gets the load with the included library, answers "loaded", and
// leaving unloads it. Started again with the program on the command line,
// the stored choice goes with the load.
TEST_P(RuduvozGui, AnExecutableChosenWithItsLibrariesLoadsWithTheChoiceAndUnloadsOnExit)
{
    Ruduvoz r(GetParam());
    std::string exe = sparcExecutable(r.work);   // where the file dialog opens
    std::string before = readFile(exe);
    std::string suffix = GetParam() ? "-mwm" : "";
    r.start({});
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    // The program chosen in the dialog (its list's first line), then "DLLs".
    ASSERT_TRUE(chooseForLoading(r, exe, "")) << r.dump();

    // The load lists window: the needed libraries in the program's order,
    // both left out the first time.
    std::vector<std::string> lines;
    auto listLines = [&] {
        lines.clear();
        for (auto &w : parse(r.dump()))
            if (w.cls == "XmList" && w.name == "DllList") {
                for (size_t at = 0; (at = w.line.find(" line=\"", at)) != std::string::npos;) {
                    at += 7;
                    lines.push_back(w.line.substr(at, w.line.find('"', at) - at));
                }
                return true;
            }
        return false;
    };
    // The libraries by the paths where the program finds them.
    std::string alpha = r.work.file("libalpha.so"), beta = r.work.file("libbeta.so");
    ASSERT_TRUE(r.until([&] { return listLines() && !lines.empty(); })) << r.dump();
    ASSERT_EQ(lines.size(), 2u) << r.dump();
    EXPECT_EQ(lines[0].substr(0, 1) + lines[0].substr(lines[0].find('/')), "x" + alpha);
    EXPECT_EQ(lines[1].substr(0, 1) + lines[1].substr(lines[1].find('/')), "x" + beta);

    // libalpha.so included: its line chosen, then Actions/Include selected.
    Widget list;
    ASSERT_TRUE(r.find("DllList", list, "DllListSW")) << r.dump();
    r.xdo("mousemove " + std::to_string(list.x + list.w / 2) + " " + std::to_string(list.y + 8) + " click 1");
    ASSERT_TRUE(r.menu("Actions", "Include selected", "DllList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return listLines() && lines.size() == 2 && lines[0][0] != 'x' && lines[1][0] == 'x'; }))
        << r.dump();
    r.shot("loadlists" + suffix);
    // On the screen: two lines of text, and a mark in the marker column
    // beside the second line only.
    ASSERT_TRUE(r.find("DllList", list, "DllListSW")) << r.dump();
    auto text = r.xwatch->darkRows(list.x + 24, list.y, 60, list.h);
    auto marks = r.xwatch->darkRows(list.x + 2, list.y, 12, list.h);
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_GE(marks[0].first, text[1].first - 2);
    EXPECT_LE(marks[0].second, text[1].second + 2);
    ASSERT_TRUE(r.menu("File", "Dismiss", "DllList")) << r.dump();

    // The lists went beside the program, and the load with them.
    std::string lni = exe + ".LNI";
    ASSERT_TRUE(waitForFile(lni, [&] { return readFile(lni).find("Excluded DLL list") != std::string::npos; },
                            milliseconds(20000)));
    // Each list: its items, each ended by ";", and its length in characters.
    for (std::string entry :
         {"Initial:Included DLL length = " + std::to_string(alpha.size() + 1) + "\n",
          "Initial:Included DLL list = " + alpha + ";\n",
          "Initial:Excluded DLL length = " + std::to_string(beta.size() + 1) + "\n",
          "Initial:Excluded DLL list = " + beta + ";\n"})
        EXPECT_NE(readFile(lni).find(entry), std::string::npos) << entry << readFile(lni);
    ASSERT_TRUE(r.engineSaw("\nload=")) << r.engineLog() << r.p->log();
    EXPECT_NE(r.engineLog().find("\nload=" + exe + " " + alpha + " "), std::string::npos) << r.engineLog();
    EXPECT_EQ(r.engineLog().find("libbeta.so"), std::string::npos) << r.engineLog();

    // "loaded": the tool bar in its loaded state, the title the program's.
    Widget w;
    ASSERT_TRUE(r.until([&] { return r.find("CloseProjectBtn", w) && w.sensitive; })) << r.dump();
    ASSERT_TRUE(r.waitWindow("Ruduvoz \\(app\\)")) << r.dump();
    for (const char *off : {"NewProjectBtn", "OpenProjectBtn", "Load Executable..."}) {
        ASSERT_TRUE(r.find(off, w)) << off;
        EXPECT_FALSE(w.sensitive) << off;
    }
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    EXPECT_TRUE(r.engineSaw("\nunload=")) << r.engineLog();

    // Again, the program named on the command line: the stored choice.
    unlink(r.home.file("engine.log").c_str());
    r.start({exe});
    ASSERT_TRUE(r.waitWindow("Ruduvoz \\(app\\)")) << r.p->log();
    ASSERT_TRUE(r.engineSaw("\nload=")) << r.engineLog();
    EXPECT_NE(r.engineLog().find("\nload=" + exe + " " + alpha + " "), std::string::npos) << r.engineLog();
    ASSERT_TRUE(r.until([&] { return r.find("CloseProjectBtn", w) && w.sensitive; })) << r.dump();
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    EXPECT_TRUE(r.engineSaw("\nunload=")) << r.engineLog();
    EXPECT_EQ(readFile(exe), before);
}

// A file that is no executable, chosen for its libraries: the user is told
// so, then (handed back to the main window) that no engine loads it; no
// engine starts, and the program goes on.
TEST(RuduvozExecutable, AFileThatIsNoExecutableChosenForItsLibrariesIsToldAndNothingLoads)
{
    Ruduvoz r(false);
    sparcExecutable(r.work);
    std::string library = r.work.file("libalpha.so");
    r.start({});
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    ASSERT_TRUE(chooseForLoading(r, library, " key Down")) << r.dump();
    std::string notAProgram = tableText("uifmsgs", "INVALID_EXECUTABLE_MSG", {library});
    for (std::string told : {notAProgram, "Cannot load " + library + ": a shared library, not a program."}) {
        ASSERT_TRUE(r.until([&] { return r.message() == told; })) << told << "\n" << r.dump();
        if (told == notAProgram)
            r.shot("not-an-executable");
        ASSERT_TRUE(r.answer("OK")) << r.dump();
    }
    ASSERT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    EXPECT_EQ(r.engineLog(), "");
}

// A program started with a core file in the working directory: before
// the load the user is asked whether to ignore the core file, and the
// question names it; Cancel abandons the load, and no engine starts.
TEST(RuduvozExecutable, ACoreFileInTheWorkingDirectoryIsNamedBeforeTheLoad)
{
    Ruduvoz r(false);
    std::string exe = sparcExecutable(r.work);
    // The ELF header of a 32-bit big-endian SPARC core file, all the
    // core-file test reads.
    std::string core(52, '\0');
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 1, 2, 1};
    core.replace(0, sizeof ident, reinterpret_cast<const char *>(ident), sizeof ident);
    core[17] = 4;    // e_type ET_CORE
    core[19] = 2;    // e_machine EM_SPARC
    core[23] = 1;    // e_version
    core[41] = 52;   // e_ehsize
    r.work.write("core", core);
    r.start({exe});
    std::string asked = r.work.file("core") + " is a core file that may belong to this program. Ignore it? "
                                              "(No loads it with the program.)";
    ASSERT_TRUE(r.until([&] { return r.message() == asked; })) << asked << "\n" << r.dump();
    ASSERT_TRUE(r.answer("Cancel")) << r.dump();
    // The title keeps the program chosen; nothing was loaded.
    ASSERT_TRUE(r.waitWindow("Ruduvoz \\(app\\)")) << r.dump();
    ASSERT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    EXPECT_EQ(r.engineLog(), "");
}

// The settings dialogs from the menus, at their sizes: File/Preferences
// the editor and make (no installation named), Options/Preferences every
// shade but make, the filter wizard's rules and the assistant's
// preferences; each goes with Cancel.
TEST_P(RuduvozGui, TheOptionsMenuAndFilePreferencesOpenTheSettingsDialogs)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget w;
    ASSERT_TRUE(r.find("Options", w)) << r.dump();
    EXPECT_EQ(w.cls, "XmCascadeButton");
    struct Case {
        const char *menu, *item, *title, *size, *shotName;
    } cases[] = {
        {"File", "Preferences...", "Ruduvoz Preferences", "400x375", "preferences-file"},
        {"Options", "Preferences...", "Ruduvoz Preferences", "400x655", "preferences-options"},
        {"Options", "Filter Assistant Rules...", "Filter Assistant Rules", "710x423", "wizard-rules"},
        {"Options", "Assistant...", "Ruduvoz Assistant", "300x180", "assistant-preferences"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.menu) + "/" + c.item);
        ASSERT_TRUE(r.menu(c.menu, c.item)) << r.dump();
        ASSERT_TRUE(r.waitWindow(c.title)) << r.dump();
        unsigned long win = r.window(c.title);
        std::string info = shell("DISPLAY=" + r.x->display() + " xwininfo -id " + std::to_string(win));
        std::string size = c.size;
        std::string wanted = "Width: " + size.substr(0, size.find('x')) + "\n  Height: " + size.substr(size.find('x') + 1);
        EXPECT_NE(info.find(wanted), std::string::npos) << info;
        r.shot(std::string(c.shotName) + (GetParam() ? "-mwm" : ""));
        // Every field tall enough for the letters of its font.
        EXPECT_EQ(r.cutFields(), "");
        ASSERT_TRUE(r.until([&] { return r.find("Cancel", w) && w.sensitive; })) << r.dump();
        ASSERT_TRUE(r.click("Cancel"));
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(c.title) == 0; })) << r.dump();
    }
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Options/Preferences lays its text fields out at the widths it asks for,
// also once they fit their font: "Messages to keep" stops before its
// "at least 50" to the right, and the application terminal's parameters
// show whole in their field. Read from the screen: the colours over the
// label's left and the letters' ink against the width the font gives them.
TEST_P(RuduvozGui, OptionsPreferencesFieldsKeepTheirWidths)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("Options", "Preferences...")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Ruduvoz Preferences")) << r.dump();
    Widget ok, keep, atLeast, params;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.find("OK", ok) && ok.sensitive && r.find("MessagesToKeep", keep) &&
               r.find("PREFS_MESSAGES_TO_BE_KEPT2_TXT", atLeast) && r.find("AppTermParams", params) &&
               r.shellPlaced();
    })) << r.dump();
    const std::string value = Ruduvoz::valueOf(params);
    ASSERT_FALSE(value.empty()) << params.line;
    // The ink of the parameters' letters (the darkest colour in the field)
    // from its first column to its last.
    auto inkSpan = [&] {
        std::vector<unsigned long> px = r.xwatch->pixels(params.x, params.y, params.w, params.h);
        if (px.empty())
            return 0;
        auto lum = [](unsigned long c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); };
        unsigned long dark = *std::min_element(px.begin(), px.end(), [&](auto a, auto b) { return lum(a) < lum(b); });
        int first = params.w, last = -1;
        for (int row = params.h / 4; row < params.h * 3 / 4; ++row)
            for (int col = 0; col < params.w; ++col)
                if (px[size_t(row) * size_t(params.w) + size_t(col)] == dark)
                    first = std::min(first, col), last = std::max(last, col);
        return last - first + 1;
    };
    // How wide the server's font draws the parameters.
    int wanted = 0;
    {
        size_t at = params.line.find(" font=");
        ASSERT_NE(at, std::string::npos) << params.line;
        std::string name = params.line.substr(at + 6, params.line.find(' ', at + 6) - at - 6);
        Display *d = XOpenDisplay(r.x->display().c_str());
        ASSERT_NE(d, nullptr);
        if (XFontStruct *font = XLoadQueryFont(d, name.c_str())) {
            wanted = XTextWidth(font, value.c_str(), int(value.size()));
            XFreeFont(d, font);
        }
        XCloseDisplay(d);
        ASSERT_GT(wanted, 0) << name;
    }
    // The dialog draws a moment after it is placed: a bounded wait for the
    // letters to come out.
    auto drawn = std::chrono::steady_clock::now() + milliseconds(10000);
    while (inkSpan() < wanted / 2 && std::chrono::steady_clock::now() < drawn)
        std::this_thread::sleep_for(milliseconds(50));
    std::string shot = artifact(std::string("preferences-widths") + (GetParam() ? "-mwm" : ""));
    r.x->screenshot(shot);
    // Every letter of "-sb -geometry 80x24-0+0" shows: the ink runs as
    // wide as the font draws them (the I-beam's pixel or two aside).
    EXPECT_GE(inkSpan(), wanted - 3) << value << " drawn " << wanted << " wide, " << inkSpan() << " seen in\n"
                                     << params.line;
    // (Tesseract reads this font's digits poorly: the word alone.)
    std::string read = ocr(shot, params.x, params.y, params.w, params.h);
    EXPECT_TRUE(unread({"geometry"}, read).empty()) << read;
    // Over the left of "at least 50", from the field's top to its bottom,
    // only the colours of the label itself: no shadow of the field there.
    std::vector<unsigned long> label = r.xwatch->pixels(atLeast.x, atLeast.y, atLeast.w, atLeast.h);
    std::set<unsigned long> own(label.begin(), label.end());
    int top = std::min(keep.y, atLeast.y), bottom = std::max(keep.y + keep.h, atLeast.y + atLeast.h);
    std::vector<unsigned long> strip = r.xwatch->pixels(atLeast.x, top, 40, bottom - top);
    ASSERT_FALSE(strip.empty());
    int foreign = 0;
    for (unsigned long c : strip)
        foreign += !own.count(c);
    EXPECT_EQ(foreign, 0) << "pixels of the field under the label:\n" << keep.line << "\n" << atLeast.line;
    EXPECT_LE(keep.x + keep.w, atLeast.x) << keep.line << "\n" << atLeast.line;
    EXPECT_TRUE(unread({"least"}, ocr(shot, atLeast.x, atLeast.y, atLeast.w, atLeast.h)).empty());
    // What the fields' font fitting keeps: their letters not cut.
    EXPECT_EQ(r.cutFields(), "");
    ASSERT_TRUE(r.click("Cancel"));
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window("Ruduvoz Preferences") == 0; })) << r.dump();
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// What the user types in File/Preferences is what the next start shows:
// each field typed, OK, the program ended and started again, the dialog
// opened once more.
TEST_P(RuduvozGui, FilePreferencesKeepTheTypedTerminalsForTheNextStart)
{
    const struct {
        const char *field, *text;
    } fields[] = {{"MakeTerm", "uxterm"}, {"MakeTermParams", "-sb -geometry 100x30+0+0"}};
    Ruduvoz r(GetParam());
    auto openPreferences = [&] {
        Widget ok;
        return r.menu("File", "Preferences...") && r.waitWindow("Ruduvoz Preferences") &&
               r.until([&] { return r.find("OK", ok) && ok.sensitive; });
    };
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(openPreferences()) << r.dump();
    for (const auto &f : fields) {
        Widget w;
        ASSERT_TRUE(r.until([&] { return r.find(f.field, w) && w.sensitive; })) << f.field << "\n" << r.dump();
        r.typeInto(w, f.text);
        EXPECT_TRUE(r.until([&] { return r.find(f.field, w) && Ruduvoz::valueOf(w) == f.text; }))
            << f.field << "\n" << r.dump();
    }
    ASSERT_TRUE(r.click("OK"));
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window("Ruduvoz Preferences") == 0; })) << r.dump();
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();

    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(openPreferences()) << r.dump();
    r.shot(std::string("preferences-kept") + (GetParam() ? "-mwm" : ""));
    for (const auto &f : fields) {
        Widget w;
        EXPECT_TRUE(r.until([&] { return r.find(f.field, w) && Ruduvoz::valueOf(w) == f.text; }))
            << f.field << " shows \"" << Ruduvoz::valueOf(w) << "\"\n" << r.profile();
    }
    ASSERT_TRUE(r.click("Cancel"));
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window("Ruduvoz Preferences") == 0; })) << r.dump();
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, RuduvozGui, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

TEST(RuduvozSignals, TerminationAndInterruptEndWithStatusZero)
{
    struct Case {
        int signal;
        std::vector<std::string> buttons;   // what the user answers, in order
        bool cancel;                        // the settings question offers Cancel
    } cases[] = {
        // A termination (a logout, a kill) asks nothing and saves.
        {SIGTERM, {}, true},
        // An interrupt forces the exit: no Cancel.
        {SIGINT, {"No"}, false},
    };
    for (auto &c : cases) {
        Ruduvoz r(false);
        r.start({});
        ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
        r.p->signal(c.signal);
        for (auto &b : c.buttons) {
            if (b == "No") {
                ASSERT_TRUE(r.until([&] { return r.message() == "Save the settings before leaving?"; }))
                    << r.dump();
                EXPECT_EQ(r.shows("Cancel"), c.cancel) << "signal " << c.signal;
            }
            EXPECT_TRUE(r.answer(b)) << "signal " << c.signal << " button " << b << "\n" << r.dump();
        }
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << "signal " << c.signal << "\n" << r.p->log();
    }
}

TEST(RuduvozStart, AWorkingDirectoryWhereNothingCanBeMadeIsToldAndStartGoesOn)
{
    Ruduvoz r(false);
    // Nobody, not even the superuser, makes files in /proc.
    r.start({}, "/proc");
    ASSERT_TRUE(r.until([&] { return !r.message().empty(); })) << r.p->log();
    EXPECT_EQ(r.message(), "Ruduvoz cannot make files in the current directory: the files it keeps there will "
                           "be missing.");
    r.shot("cannot-write");
    ASSERT_TRUE(r.answer("OK")) << r.p->log();
    // The fault log cannot be opened there either.
    ASSERT_TRUE(r.until([&] { return r.message().find(".ruduvozerror") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.answer("OK")) << r.p->log();
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    ASSERT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A project's life cycle on the real engine: File/New Project names the
// project file, the Project Information window takes two directories
// through the file dialog's Add Directory button and an include path
// through its Add Include Directory button, OK starts kstrndb on them
// behind the wait dialog (the engine finds the header through the include
// path), the console reports the project opened and the tool bar and
// Display menu come alive; Close Project returns to the no-project state,
// the engine ends and its private directory goes; Open Project brings both
// lists back from the file.
TEST_P(RuduvozGui, NewProjectAddsDirectoriesThroughTheFileDialogAndOpensOnTheEngine)
{
    Ruduvoz r(GetParam());
    std::string tree = r.work.path() + "/tree";
    for (const char *d : {"", "/src", "/util", "/inc"})
        ASSERT_EQ(mkdir((tree + d).c_str(), 0700), 0) << d;
    // The header only the include path finds.
    r.work.write("tree/inc/shape.h", "class Shape { public: int area(); };\n");
    r.work.write("tree/src/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return 1; }\n");
    r.work.write("tree/util/calc.cpp", "int twice(int v) { return v * 2; }\n");
    // The engine's private directories land in a directory of the test's.
    std::string runs = r.home.file("tmp");
    ASSERT_EQ(mkdir(runs.c_str(), 0700), 0);
    r.env["TMPDIR"] = runs;
    // With the link's message log: what went to the engine and what it said.
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow({"-logmsg"}));
    std::string messages = r.work.file("vz" + [&] {
        char h[16];
        snprintf(h, sizeof h, "%x", unsigned(r.p->pid()));
        return std::string(h);
    }() + ".msg");
    std::string suffix = GetParam() ? "-mwm" : "";

    // The selection field of the open file dialog (its box by name)
    // replaced by a text.
    auto typeSelection = [&](const std::string &text, const std::string &box = "FileSelection") {
        ASSERT_TRUE(r.typeSelection(text, box)) << r.dump();
    };
    // A project file that cannot be made is told; nothing else changes.
    ASSERT_TRUE(r.click("NewProjectBtn"));
    ASSERT_TRUE(r.waitWindow("Create a project")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(typeSelection(r.work.path() + "/missing/demo"));
    r.xdo("key Return");
    ASSERT_TRUE(r.until([&] { return r.message().find(r.work.path() + "/missing/demo.PRJ") != std::string::npos; }))
        << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    Widget button;
    ASSERT_TRUE(r.until([&] { return r.find("NewProjectBtn", button) && button.sensitive; })) << r.dump();
    EXPECT_EQ(r.profile().find("LastCreated"), std::string::npos) << r.profile();

    ASSERT_TRUE(r.click("NewProjectBtn"));
    ASSERT_TRUE(r.waitWindow("Create a project")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(typeSelection(r.work.path() + "/demo"));
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow("Project - demo.PRJ")) << r.dump();
    std::string project = r.work.path() + "/demo.PRJ";
    EXPECT_TRUE(waitForFile(project, [&] { return access(project.c_str(), F_OK) == 0; }, milliseconds(20000))) << project;

    auto clickFirstOfBar = [&](int which) { ASSERT_TRUE(r.clickFirstOfProjectBar(which)) << which << "\n" << r.dump(); };
    auto listLine = [&](int which) { return r.projectList(which); };
    auto directoryList = [&] { return listLine(0); };
    // The first button of the directory bar opens the file dialog with its
    // Add directory button; each press adds the selection typed and the
    // dialog stays.
    ASSERT_NO_FATAL_FAILURE(clickFirstOfBar(0));
    ASSERT_TRUE(r.waitWindow("Add a source directory")) << r.dump();
    int added = 0;
    for (const char *dir : {"/src", "/util"}) {
        ASSERT_TRUE(r.until([&] {
            Widget b;
            return r.find("Add directory", b, "Sash") && b.sensitive && b.w > 0;
        })) << r.dump();
        ASSERT_NO_FATAL_FAILURE(typeSelection(tree + dir, "Sash"));
        ASSERT_TRUE(r.click("Add directory", "Sash"));
        std::string expected = "items=" + std::to_string(++added) + " last=\"" + tree + dir + "\"";
        ASSERT_TRUE(r.until([&] { return directoryList().find(expected) != std::string::npos; }))
            << expected << "\n" << r.dump();
    }
    ASSERT_TRUE(r.click("Cancel", "Sash"));
    ASSERT_TRUE(r.until([&] { return r.window("Add a source directory") == 0; }));
    // The include bar's first button: the same dialog, with its Add Include
    // Directory button.
    ASSERT_NO_FATAL_FAILURE(clickFirstOfBar(1));
    ASSERT_TRUE(r.waitWindow("Add an include directory")) << r.dump();
    ASSERT_TRUE(r.until([&] {
        Widget b;
        return r.find("Add Include Directory", b, "Sash") && b.sensitive && b.w > 0;
    })) << r.dump();
    ASSERT_NO_FATAL_FAILURE(typeSelection(tree + "/inc", "Sash"));
    ASSERT_TRUE(r.click("Add Include Directory", "Sash"));
    std::string includes = "items=1 last=\"" + tree + "/inc\"";
    ASSERT_TRUE(r.until([&] { return listLine(1).find(includes) != std::string::npos; })) << r.dump();
    r.shot("project-information" + suffix);
    ASSERT_TRUE(r.click("Cancel", "Sash"));
    ASSERT_TRUE(r.until([&] { return r.window("Add an include directory") == 0; }));
    ASSERT_TRUE(r.answer("OK"));

    // The engine parses; the wait dialog shows until it has.
    ASSERT_TRUE(r.until([&] { return r.dump().find("last=\"Opened the project " + project + "\"") != std::string::npos; },
                        60000))
        << r.dump();
    r.shot("project-opened" + suffix);
    for (std::string kept : {"Directories:List = " + tree + "/src;" + tree + "/util;\n",
                             "IncludePaths:Length = " + std::to_string(tree.size() + 5) + "\n",
                             "IncludePaths:List = " + tree + "/inc;\n"})
        EXPECT_NE(readFile(project).find(kept), std::string::npos) << kept << readFile(project);
    // The include path went to the engine, which took it and found the
    // header through it while parsing the source that includes it (one it
    // cannot find, it names in a "failed to open" progress text).
    std::string sent = readFile(messages);
    for (std::string line : {"> set_ks_include_paths " + tree + "/inc;\n", std::string("< ks_include_paths_set"),
                             "; parsing " + tree + "/src/shape.cpp;"})
        EXPECT_NE(sent.find(line), std::string::npos) << line << "\n" << sent;
    EXPECT_EQ(sent.find("failed to open"), std::string::npos) << sent;
    // The engine and its private directory, while the project is open.
    std::vector<pid_t> engines = childrenRunning(r.p->pid(), "kstrndb");
    ASSERT_EQ(engines.size(), 1u);
    // Its private directory, from the socket path it was started with; in
    // the TMPDIR given, unless that is too long for a socket's path (a
    // long TMPDIR around the test), when it goes into /tmp.
    std::string cmdline = readFile("/proc/" + std::to_string(engines[0]) + "/cmdline");
    std::string socketPath = cmdline.substr(cmdline.find('\0') + 1);
    socketPath = socketPath.substr(0, socketPath.find('\0'));
    std::vector<std::string> runDirs = {socketPath.substr(0, socketPath.rfind('/'))};
    bool fits = (runs + "/ruduvoz.XXXXXX/scR" + std::to_string(r.p->pid())).size() < sizeof(sockaddr_un::sun_path);
    EXPECT_EQ(runDirs[0].rfind((fits ? runs : std::string("/tmp")) + "/ruduvoz.", 0), 0u) << runDirs[0];
    if (fits) {
        EXPECT_EQ(entriesStarting(runs, "ruduvoz."), runDirs);
    }
    Widget w;
    const struct {
        const char *name;
        bool sensitive;
    } open[] = {{"NewProjectBtn", false}, {"OpenProjectBtn", false}, {"CloseProjectBtn", true},
                {"EditProjectBtn", true}, {"ClassListBtn", true},    {"FilesBtn", true}};
    for (auto &i : open) {
        ASSERT_TRUE(r.find(i.name, w)) << i.name;
        EXPECT_EQ(w.sensitive, i.sensitive) << i.name;
    }
    // The class list opens with the project's classes, and the button
    // closes it again.
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow("Classes - .*")) << r.dump();
    EXPECT_TRUE(r.until([&] { return r.dump().find("line=\"     Shape\"") != std::string::npos; })) << r.dump();
    r.shot("classlist" + suffix);
    ASSERT_TRUE(r.click("ClassListBtn"));
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window("Classes - .*") == 0; }, 20000)) << r.dump();

    ASSERT_TRUE(r.click("CloseProjectBtn"));
    ASSERT_TRUE(r.until([&] { return r.dump().find("last=\"Closed the project " + project + "\"") != std::string::npos; }))
        << r.dump();
    for (auto &i : open) {
        ASSERT_TRUE(r.find(i.name, w)) << i.name;
        EXPECT_EQ(w.sensitive, !i.sensitive) << i.name;
    }
    // The engine ended and took its directory with it.
    EXPECT_TRUE(waitGone(engines[0])) << "kstrndb " << engines[0] << " still runs";
    struct stat st;
    EXPECT_NE(stat(runDirs[0].c_str(), &st), 0) << runDirs[0] << " is still there";
    EXPECT_EQ(entriesStarting(runs, "ruduvoz."), std::vector<std::string>{});

    // Reopened from its file: the same directories, parsed again.
    ASSERT_TRUE(r.click("OpenProjectBtn"));
    ASSERT_TRUE(r.waitWindow("Open a project")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(typeSelection(project));
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow("Project - demo.PRJ")) << r.dump();
    std::string both = "items=2 last=\"" + tree + "/util\"";
    ASSERT_TRUE(r.until([&] {
        return directoryList().find(both) != std::string::npos && listLine(1).find(includes) != std::string::npos;
    })) << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.until([&] { return r.dump().find("last=\"Opened the project " + project + "\"") != std::string::npos; },
                        60000))
        << r.dump();
    // Edit Project, OK and Yes: closed quietly and parsed again.
    ASSERT_TRUE(r.click("EditProjectBtn"));
    ASSERT_TRUE(r.waitWindow("Project - demo.PRJ")) << r.dump();
    ASSERT_TRUE(r.answer("OK"));
    ASSERT_TRUE(r.until([&] { return r.message() == "The project's settings have changed. Close the project and read its sources again?"; })) << r.dump();
    ASSERT_TRUE(r.answer("Yes"));
    ASSERT_TRUE(r.until([&] {
        Widget b;
        return r.find("CloseProjectBtn", b) && b.sensitive && r.message().empty();
    }, 60000)) << r.dump();
    EXPECT_EQ(r.dump().find("Closed the project"), std::string::npos) << "the re-parse writes no closed line";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Help/HTML Browser... and Help/PDF Reader...: the file dialog offers the
// program kept, and the one chosen is kept in the user's profile (its
// length first); Cancel keeps what was there.
TEST_P(RuduvozGui, BrowserChoosersKeepTheChosenProgram)
{
    Ruduvoz r(GetParam());
    r.start({});
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    const struct {
        const char *item, *section;
        std::string path;
    } cases[] = {{"HTML Browser...", "Help", r.bin.write("my-browser", "")},
                 {"PDF Reader...", "Manual", r.bin.write("my-reader", "")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        std::string kept = std::string(c.section) + ":browser_length = " + std::to_string(c.path.size()) + "\n" +
                           c.section + ":browser = " + c.path + "\n";
        ASSERT_TRUE(r.menu("Help", c.item)) << r.dump();
        ASSERT_TRUE(r.waitWindow("Choose a browser")) << r.dump();
        ASSERT_TRUE(r.typeSelection(c.path)) << r.dump();
        r.xdo("key Return");
        EXPECT_TRUE(waitForFile(r.home.file(".ruduvozrc"),
                                [&] { return r.profile().find(kept) != std::string::npos; }, milliseconds(20000)))
            << kept << r.profile();
        // Cancel: the dialog goes, the choice stays.
        ASSERT_TRUE(r.until([&] { return r.window("Choose a browser") == 0; })) << r.dump();
        ASSERT_TRUE(r.menu("Help", c.item)) << r.dump();
        ASSERT_TRUE(r.waitWindow("Choose a browser")) << r.dump();
        ASSERT_TRUE(r.click("Cancel", "FileSelection")) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.window("Choose a browser") == 0; })) << r.dump();
        EXPECT_NE(r.profile().find(kept), std::string::npos) << r.profile();
    }
}

// File/Open Project... in a project folder deep below the start: the
// dialog's Filter and Selection fields show their paths whole (the Filter
// the folder and "*.PRJ", the Selection the folder), wide enough for the
// text in the field's own font, and the screen shows the folder's names.
TEST_P(RuduvozGui, OpenProjectShowsItsPathsWhole)
{
    Ruduvoz r(GetParam());
    const std::string deep = r.work.path() + "/projects/firmware/boards/controller";
    ASSERT_EQ(system(("mkdir -p " + deep).c_str()), 0);
    r.start({}, deep);
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    ASSERT_TRUE(r.menu("File", "Open Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("OPEN_PROJECT_TITLE"))) << r.dump();
    Widget filter, selection;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.find("FilterText", filter, "FileSelection") && r.find("Text", selection, "FileSelection") &&
               filter.w > 0 && r.shellPlaced();
    })) << r.dump();
    std::string shot = artifact(std::string("open-project-paths") + (GetParam() ? "-mwm" : ""));
    r.x->screenshot(shot);
    for (const Widget *f : {&filter, &selection}) {
        std::string text = dumpField(f->line, "text");
        EXPECT_NE(text.find(deep), std::string::npos) << f->line;
        int width = r.fontOf(*f, text).second;
        ASSERT_GT(width, 0) << f->line;
        // The shadow, the highlight and the margins: some 5 pixels a side.
        EXPECT_GE(f->w, width + 10) << "\"" << text << "\" needs " << width << " pixels in a field of " << f->w;
    }
    // The folders up to the last one read on the screen; the short "PRJ"
    // after it is left to the width check above (tesseract reads its J as
    // an I at this size now and then).
    std::string read = ocr(shot, filter.x, filter.y, filter.w, filter.h, {60, 75}, true);
    EXPECT_EQ(unread({"projects", "firmware", "boards", "controller"}, read), std::vector<std::string>{})
        << "the Filter field reads:\n" << read;
    ASSERT_TRUE(r.click("Cancel", "FileSelection")) << r.dump();
    EXPECT_TRUE(r.until([&] { return r.window(titleOf("OPEN_PROJECT_TITLE")) == 0; })) << r.dump();
}

}  // namespace
