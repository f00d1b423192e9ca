// The scripted window shell on real windows: each Tcl script under
// scripts/ builds windows under its own Xvfb, drives them through the test
// seam or X input, checks what the commands answer, and sets the process's
// exit code to the number of failed checks.
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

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
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.script; }

std::string artifacts()
{
    std::string d = buildBase() + "/test-artifacts";
    mkdir(d.c_str(), 0755);
    d += "/winscript";
    mkdir(d.c_str(), 0755);
    return d;
}

class Scripts : public ::testing::TestWithParam<Case> {};

TEST_P(Scripts, RunsUnderXvfb)
{
    const Case &c = GetParam();
    Xvfb x;
    TempDir home;
    std::vector<std::string> argv {program("winscripttest")};
    for (auto &a : c.args)
        argv.push_back(a == "SCRIPT" ? sourcePath(std::string("WinScript/tests/scripts/") + c.script) : a);
    Process::Options o;
    o.env = {{"DISPLAY", x.display()}, {"HOME", home.path()}, {"WS_ARTIFACTS", artifacts()},
             {"WS_SCRIPTS", sourcePath("WinScript/tests/scripts")}, {"WS_DLLDIR", WS_DLLDIR}};
    Process p("winscripttest", argv, o);
    p.start();
    int st = p.wait(milliseconds(c.timeoutMs));
    ASSERT_NE(st, -1) << "the script did not end:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), c.exitCode) << p.log();
    for (auto &t : c.output)
        EXPECT_NE(p.log().find(t), std::string::npos) << "missing: " << t << "\n" << p.log();
}

INSTANTIATE_TEST_SUITE_P(
    WinScript, Scripts,
    ::testing::Values(
        Case {"startup.tcl", {"SCRIPT"}, 0, {"Tcl_Eval error:\ninvalid command name \"noSuchCommand\""}},
        Case {"argv.tcl", {"SCRIPT", "a", "b c"}, 3, {"argv0=", "argv=a {b c} argc=2"}},
        Case {"argv.tcl", {"-C", "SCRIPT", "a", "b c"}, 3, {"argv=a {b c} argc=2"}},
        Case {"windows.tcl", {"SCRIPT"}, 0, {}}, Case {"events.tcl", {"SCRIPT"}, 0, {}},
        Case {"dialogs.tcl", {"SCRIPT"}, 0, {}}, Case {"frames.tcl", {"SCRIPT"}, 0, {}},
        Case {"sdi.tcl", {"SCRIPT"}, 0, {}}, Case {"menus.tcl", {"SCRIPT"}, 0, {}},
        Case {"app.tcl", {"SCRIPT"}, 0, {"HIDC_hd_field\t\t0x"}}, Case {"pixels.tcl", {"SCRIPT"}, 0, {}},
        Case {"misc.tcl", {"SCRIPT"}, 0, {"child interpreter missing: {} exit: 0", "xfrm:abc:abc"}}, Case {"registry.tcl", {"SCRIPT"}, 0, {}},
        Case {"dll.tcl", {"SCRIPT"}, 0, {}}, Case {"toolbars.tcl", {"SCRIPT"}, 0, {}},
        Case {"dockbars.tcl", {"SCRIPT"}, 0, {}}, Case {"dragging.tcl", {"SCRIPT"}, 0, {}, 90000}),
    [](const ::testing::TestParamInfo<Case> &i) {
        std::string n = i.param.script;
        n = n.substr(0, n.find('.'));
        return n + std::to_string(i.index);
    });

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
        EXPECT_NE(p.log().find("No tcl file provided for sourcing."), std::string::npos) << p.log();
    }
}

TEST(WinScriptShell, ScriptThatFailsToSource)
{
    Process::Options o;
    o.unsetEnv = {"DISPLAY"};
    Process p("winscriptsh", {program("winscriptsh"), sourcePath("WinScript/tests/scripts/broken.tcl")}, o);
    p.start();
    int st = p.wait(milliseconds(20000));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(p.log().find("Unable to source Tcl file \"" + sourcePath("WinScript/tests/scripts/broken.tcl") +
                           "\".  Tcl error: \"oops\"."),
              std::string::npos)
        << p.log();
}
}  // namespace
