// The scripted window shell on real windows: each Tcl script under
// scripts/ builds windows under its own Xvfb, once with Debian's mwm managing
// them (as on a user's desktop) and once with no window manager, drives them
// through the test seam or X input, checks what the commands answer, and
// sets the process's exit code to the number of failed checks.
#include "celvane/mwm.h"
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace celvane::test;

namespace {
struct Case {
    const char *script;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> output;  // texts the run must print
    int timeoutMs = 30000;
    // Scripts that wait for pointer actions by a round trip to the server
    // run under a window manager whose focus follows the pointer: with
    // click to focus, mwm takes a press on a window without the focus and
    // replays it later, after any round trip.
    bool pointerFocus = false;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.script; }

// build/test-artifacts/winscript, and its mwm/ for the runs under mwm (the
// two runs of a script may go on at the same time)
std::string artifacts(bool wm = false)
{
    std::string d = buildBase() + "/test-artifacts";
    mkdir(d.c_str(), 0755);
    d += "/winscript";
    mkdir(d.c_str(), 0755);
    if (wm) {
        d += "/mwm";
        mkdir(d.c_str(), 0755);
    }
    return d;
}

class Scripts : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(Scripts, RunsUnderXvfb)
{
    const Case &c = std::get<0>(GetParam());
    bool wm = std::get<1>(GetParam());
    Xvfb x;
    TempDir home;
    std::unique_ptr<Mwm> mwm;
    TempDir wmHome;
    if (wm && c.pointerFocus)
        wmHome.write(".Xdefaults", "Mwm*keyboardFocusPolicy: pointer\n");
    if (wm)
        mwm = std::make_unique<Mwm>(x.display(), "", wmHome.path());
    std::vector<std::string> argv {program("winscripttest")};
    for (auto &a : c.args)
        argv.push_back(a == "SCRIPT" ? sourcePath(std::string("WinScript/tests/scripts/") + c.script) : a);
    Process::Options o;
    o.env = {{"DISPLAY", x.display()}, {"HOME", home.path()}, {"WS_ARTIFACTS", artifacts(wm)},
             {"WS_SCRIPTS", sourcePath("WinScript/tests/scripts")}, {"WS_DLLDIR", buildPath("WinScript/tests/dll")},
             {"WS_WM", wm ? "mwm" : ""}};
    Process p("winscripttest", argv, o);
    p.start();
    int st = p.wait(milliseconds(c.timeoutMs));
    ASSERT_NE(st, -1) << "the script did not end:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), c.exitCode) << p.log();
    for (auto &t : c.output)
        EXPECT_NE(p.log().find(t), std::string::npos) << "missing: " << t << "\n" << p.log();
    // no request refused on the way, with or without a window manager
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
}

// each script without a window manager and under mwm
std::vector<std::tuple<Case, bool>> runs()
{
    std::vector<Case> cases {
        Case {"startup.tcl", {"SCRIPT"}, 0, {"Tcl_Eval error:\ninvalid command name \"noSuchCommand\""}},
        Case {"argv.tcl", {"SCRIPT", "a", "b c"}, 3, {"argv0=", "argv=a {b c} argc=2"}},
        Case {"argv.tcl", {"-C", "SCRIPT", "a", "b c"}, 3, {"argv=a {b c} argc=2"}},
        Case {"windows.tcl", {"SCRIPT"}, 0, {}}, Case {"events.tcl", {"SCRIPT"}, 0, {}},
        Case {"dialogs.tcl", {"SCRIPT"}, 0, {}}, Case {"frames.tcl", {"SCRIPT"}, 0, {}},
        Case {"sdi.tcl", {"SCRIPT"}, 0, {}}, Case {"menus.tcl", {"SCRIPT"}, 0, {}, 30000, true},
        Case {"app.tcl", {"SCRIPT"}, 0, {"HIDC_hd_field\t\t0x"}}, Case {"pixels.tcl", {"SCRIPT"}, 0, {}, 30000, true},
        Case {"misc.tcl", {"SCRIPT"}, 0, {"child interpreter missing: {} exit: 0", "xfrm:abc:abc"}}, Case {"registry.tcl", {"SCRIPT"}, 0, {}},
        Case {"dll.tcl", {"SCRIPT"}, 0, {}}, Case {"toolbars.tcl", {"SCRIPT"}, 0, {}, 30000, true},
        Case {"tooltips.tcl", {"SCRIPT"}, 0, {}}, Case {"buttons.tcl", {"SCRIPT"}, 0, {}}, Case {"labels.tcl", {"SCRIPT"}, 0, {}},
        Case {"mnemonics.tcl", {"SCRIPT"}, 0, {}}, Case {"chooser.tcl", {"SCRIPT"}, 0, {}},
        Case {"chooserx.tcl", {"SCRIPT"}, 0, {}, 60000}, Case {"popupkeys.tcl", {"SCRIPT"}, 0, {}},
        Case {"toolpictures.tcl", {"SCRIPT"}, 0, {}},
        Case {"dockbars.tcl", {"SCRIPT"}, 0, {}, 30000, true},
        Case {"dragging.tcl", {"SCRIPT"}, 0, {}, 90000, true},
        Case {"outline.tcl", {"SCRIPT"}, 0, {}, 60000, true},
        Case {"ctlstart.tcl", {"SCRIPT"}, 0, {}}, Case {"ctlbuttons.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctllists.tcl", {"SCRIPT"}, 0, {}}, Case {"ctlchecklists.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlmeters.tcl", {"SCRIPT"}, 0, {}}, Case {"ctltext.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlanimation.tcl", {"SCRIPT"}, 0, {}}, Case {"ctltabs.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctltree.tcl", {"SCRIPT"}, 0, {}}, Case {"ctltreelist.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctltable.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlhierarchy.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlcombo.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlgallery.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlbitmap.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctlbmpbutton.tcl", {"SCRIPT"}, 0, {}, 30000, true},
        Case {"ctlcolors.tcl", {"SCRIPT"}, 0, {}},
        Case {"ctltoolbarbutton.tcl", {"SCRIPT"}, 0, {}},
        Case {"placement.tcl", {"SCRIPT"}, 0, {}}};
    std::vector<std::tuple<Case, bool>> out;
    for (const Case &c : cases) {
        out.emplace_back(c, false);
        out.emplace_back(c, true);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    WinScript, Scripts, ::testing::ValuesIn(runs()),
    [](const ::testing::TestParamInfo<std::tuple<Case, bool>> &i) {
        std::string n = std::get<0>(i.param).script;
        n = n.substr(0, n.find('.'));
        return n + std::to_string(i.index) + (std::get<1>(i.param) ? "UnderMwm" : "NoWindowManager");
    });

// The guide's first script (docs/guide/winscriptsh.md), as a user runs it
// with winscriptsh on a desktop with a window manager: it comes up, its
// Quit accelerator ends it with the code it set, and no X request of it is
// refused.
TEST(WinScriptShell, ReadmeScriptUnderMwm)
{
    std::string guide = readFile(sourcePath("docs/guide/winscriptsh.md"));
    size_t from = guide.find("cat > hello.tcl <<'EOF'\n");
    ASSERT_NE(from, std::string::npos);
    from = guide.find('\n', from) + 1;
    size_t to = guide.find("\nEOF\n", from);
    ASSERT_NE(to, std::string::npos);
    std::string script = guide.substr(from, to + 1 - from);
    Xvfb x;
    Mwm wm(x.display());
    TempDir home;
    std::string file = home.write("hello.tcl", script);
    Process::Options o;
    o.env = {{"DISPLAY", x.display()}, {"HOME", home.path()}};
    Process p("winscriptsh", {program("winscriptsh"), file, "arg1", "arg2"}, o);
    p.start();
    // the frame the window manager put around it, then Control+Q typed into it
    // xdotool walks the window tree and dies with BadWindow when a window
    // goes while it looks (the window manager's and the shell's start-up
    // windows): such a search is asked again, within the same bound.
    std::string found;
    auto until = std::chrono::steady_clock::now() + milliseconds(20000);
    for (;;) {
        Process search("xdotool", {"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Hello"}, o);
        search.start();
        auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        int st = search.wait(left > milliseconds(0) ? left : milliseconds(0));
        if (st == 0) {
            found = search.log();
            break;
        }
        ASSERT_TRUE(st != -1 && search.log().find("BadWindow") != std::string::npos &&
                    std::chrono::steady_clock::now() < until)
            << search.log() << p.log();
    }
    std::string id = found.substr(0, found.find('\n'));
    Process key("xdotool", {"/usr/bin/xdotool", "key", "--window", id, "ctrl+q"}, o);
    key.start();
    // (the key's release may find the window gone already: not checked)
    key.wait(milliseconds(10000));
    int st = p.wait(milliseconds(20000));
    ASSERT_NE(st, -1) << "winscriptsh did not end:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), 0) << p.log();
    EXPECT_EQ(p.log().find("X Error"), std::string::npos) << p.log();
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
}

// The shell itself, without a display: what it says when it has no file.
TEST(WinScriptShell, NoFileToSource)
{
    for (auto args : std::vector<std::vector<std::string>> {{}, {"-C"}, {"-Cx"}}) {
        std::vector<std::string> argv {program("winscriptsh")};
        argv.insert(argv.end(), args.begin(), args.end());
        Process::Options o;
        o.unsetEnv = {"DISPLAY"};
        Process p("winscriptsh", argv, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1);
        // named as the program the user ran
        EXPECT_NE(p.log().find("winscriptsh: No tcl file provided for sourcing."), std::string::npos) << p.log();
    }
}

// A script that makes windows with no display to show them on ends with
// the reason, instead of waiting for ever on windows nobody sees; a script
// that shows nothing still runs to its end without one.
TEST(WinScriptShell, WindowsWithoutADisplayAreTold)
{
    TempDir dir;
    struct Case {
        std::string script, display;
        int status;
        std::string told;
    } cases[] = {
        {"mainWindowCreate -title Hello -menu\nputs made\n", "", 1,
         "winscriptsh: DISPLAY is not set: the script's windows cannot be shown"},
        {"mainWindowCreate -title Hello\nwindowCreate -name doc -title Doc -w 160 -h 60\nputs made\n", "", 1,
         "winscriptsh: DISPLAY is not set: the script's windows cannot be shown"},
        {"mainWindowCreate -title Hello\nputs made\n", "/nonexistent/celvane-x11-socket:0", 1,
         "winscriptsh: cannot open the X display \"/nonexistent/celvane-x11-socket:0\": the script's windows "
         "cannot be shown"},
        {"puts made\napplicationReturnCodeSet 0\n", "", 0, ""},
    };
    for (const Case &c : cases) {
        std::string file = dir.write("s.tcl", c.script);
        Process::Options o;
        if (c.display.empty())
            o.unsetEnv = {"DISPLAY"};
        else
            o.env = {{"DISPLAY", c.display}};
        o.env["HOME"] = dir.path();
        Process p("winscriptsh", {program("winscriptsh"), file}, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        ASSERT_NE(st, -1) << "still waiting: " << c.script << p.log();
        ASSERT_TRUE(WIFEXITED(st)) << p.log();
        EXPECT_EQ(WEXITSTATUS(st), c.status) << c.script << p.log();
        EXPECT_NE(p.log().find("made\n"), std::string::npos) << p.log();
        if (!c.told.empty())
            EXPECT_NE(p.log().find(c.told), std::string::npos) << p.log();
    }
}

// An error in a background event (an "after" script, a file event) is told
// with the file and line of the failing command, as one while the script is
// read; the application goes on. Tcl's own report named no file. A script
// made at run time has no line: its trace is still told.
TEST(WinScriptShell, BackgroundErrorsNameTheirLine)
{
    Xvfb x;
    TempDir dir;
    std::string file = dir.write("bg.tcl",
                                 "mainWindowCreate -title Background\n"   // 1
                                 "proc helper {} {\n"                     // 2
                                 "    set x 1\n"                          // 3
                                 "    noSuchCmd $x\n"                     // 4
                                 "}\n"                                    // 5
                                 "namespace eval ns {\n"                  // 6
                                 "    proc onRead {f} {\n"                // 7
                                 "        gets $f\n"                      // 8
                                 "        close $f\n"                     // 9
                                 "        error \"pipe read\"\n"          // 10
                                 "    }\n"                                // 11
                                 "}\n"                                    // 12
                                 "after 10 helper\n"                      // 13
                                 "after 20 {set y 2\n"                    // 14
                                 "    badOne $y}\n"                       // 15
                                 "after 30 {\n"                           // 16
                                 "    set f [open {|echo hi}]\n"          // 17
                                 "    fileevent $f readable [list ns::onRead $f]\n"
                                 "}\n"                                    // 19
                                 "after 40 [list error \"made at run time\"]\n"
                                 "after 400 {puts \"still running\"; windowClose mainwindow}\n"
                                 "applicationReturnCodeSet 0\n");
    Process::Options o;
    o.env = {{"DISPLAY", x.display()}, {"HOME", dir.path()}};
    Process p("winscriptsh", {program("winscriptsh"), file}, o);
    p.start();
    int st = p.wait(milliseconds(30000));
    ASSERT_NE(st, -1) << "winscriptsh did not end:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), 0) << p.log();
    std::string at = "Error in Tcl file \"" + file + "\" at line ";
    for (const std::string &told : {
             at + "4: invalid command name \"noSuchCmd\"\n    while executing\n\"noSuchCmd $x\"\n"
                  "    (procedure \"helper\" line 3)",
             at + "15: invalid command name \"badOne\"\n    while executing\n\"badOne $y\"\n    (\"after\" script)",
             at + "10: pipe read\n    while executing\n\"error \"pipe read\"\"\n    (procedure \"ns::onRead\" line 4)",
             std::string("made at run time\n    while executing\n\"error {made at run time}\"\n    (\"after\" script)"),
             std::string("still running\n"),
         })
        EXPECT_NE(p.log().find(told), std::string::npos) << told << "\n---\n" << p.log();
    EXPECT_EQ(p.log().find("line 0:"), std::string::npos) << p.log();
}

// A script that fails is told with its own error and the line of the
// script's command that failed; "cannot open" is kept for a script file
// that really cannot be opened, with the system's reason. An option that
// is refused is named as the script wrote it, also in the syntax shown.
TEST(WinScriptShell, ScriptThatFailsToSource)
{
    TempDir dir;
    std::string broken = sourcePath("WinScript/tests/scripts/broken.tcl");
    struct Case {
        std::string file;
        std::vector<std::string> told, notTold;
    } cases[] = {
        {broken, {"Error in Tcl file \"" + broken + "\" at line 1: oops\n    while executing\n\"error oops\""}, {}},
        // a library command that answers "cannot open file" (the
        // visualiser's, for a log it cannot load), from a procedure
        {dir.write("view.tcl", "puts started\nproc openLog {f} {\n    error \"cannot open file\"\n}\nopenLog run1.jvr\n"),
         {"Error in Tcl file \"" + dir.file("view.tcl") + "\" at line 5: cannot open file\n",
          "(procedure \"openLog\" line 2)", "\"openLog run1.jvr\""},
         {"Unable to source", "cannot open it"}},
        {dir.write("bad.tcl", "set a 1\n\nmainWindowCreate -title Hello -w x\n"),
         {"at line 3: expected integer but got \"x\" for option -w;", "-w <integer>"},
         {"-width", "Unable to source"}},
        {dir.file("none.tcl"),
         {"Unable to source Tcl file \"" + dir.file("none.tcl") + "\": cannot open it: No such file or directory."},
         {"Error in"}},
        {dir.path(), {"Unable to source Tcl file \"" + dir.path() + "\": cannot open it: Is a directory."}, {}},
    };
    for (const Case &c : cases) {
        Process::Options o;
        o.unsetEnv = {"DISPLAY"};
        o.env["HOME"] = dir.path();
        Process p("winscriptsh", {program("winscriptsh"), c.file}, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        ASSERT_NE(st, -1) << "still waiting: " << c.file << p.log();
        ASSERT_TRUE(WIFEXITED(st)) << p.log();
        EXPECT_EQ(WEXITSTATUS(st), 1) << c.file << p.log();
        for (auto &t : c.told)
            EXPECT_NE(p.log().find(t), std::string::npos) << t << "\n" << p.log();
        for (auto &t : c.notTold)
            EXPECT_EQ(p.log().find(t), std::string::npos) << t << "\n" << p.log();
    }
}
}  // namespace
