// The visualiser attached by scripts of the scripted window shell (its test
// host), each script under its own Xvfb, once under mwm and once without a
// window manager; the script's exit code is the number of failed checks.
#include "celvane/mwm.h"
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace celvane::test;

namespace {
// build/test-artifacts/jevron, and its mwm/ for the runs under mwm
std::string artifacts(bool wm)
{
    std::string d = buildBase() + "/test-artifacts";
    mkdir(d.c_str(), 0755);
    d += "/jevron";
    mkdir(d.c_str(), 0755);
    if (wm) {
        d += "/mwm";
        mkdir(d.c_str(), 0755);
    }
    return d;
}

class JevronScripts : public ::testing::TestWithParam<std::tuple<const char *, bool>> {};

TEST_P(JevronScripts, RunUnderXvfb)
{
    const char *script = std::get<0>(GetParam());
    bool wm = std::get<1>(GetParam());
    Xvfb x;
    TempDir home;
    std::unique_ptr<Mwm> mwm;
    if (wm)
        mwm = std::make_unique<Mwm>(x.display(), "", home.path());
    Process::Options o;
    // TMP: the library's page files and a live upload's capture copy live
    // there; in the test's own folder the check below sees what is left.
    o.env = {{"DISPLAY", x.display()}, {"HOME", home.path()}, {"TMP", home.path()}, {"WS_ARTIFACTS", artifacts(wm)},
             {"WS_SCRIPTS", sourcePath("WinScript/tests/scripts")}, {"JV_SCRIPTS", sourcePath("eventtrace/ui/tests/scripts")},
             {"JV_GENERATOR", sourcePath("eventtrace/tests/jvgen.py")}};
    o.unsetEnv = {"ZORVAN_PLUGIN_PATH"};
    Process p("winscripttest", {program("winscripttest"), sourcePath(std::string("eventtrace/ui/tests/scripts/") + script)},
              o);
    p.start();
    int st = p.wait(milliseconds(60000));
    ASSERT_NE(st, -1) << "the script did not end:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), 0) << p.log();
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
    // nothing of the library's is left in TMP: page files go when made, a
    // live upload's capture copy at the latest when the process exits
    DIR *d = opendir(home.path().c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> left;
    while (dirent *e = readdir(d))
        if (std::string(e->d_name).rfind(".jv", 0) == 0)
            left.push_back(e->d_name);
    closedir(d);
    EXPECT_TRUE(left.empty()) << "left in TMP: " << ::testing::PrintToString(left);
}

INSTANTIATE_TEST_SUITE_P(Jevron, JevronScripts,
                         ::testing::Combine(::testing::Values("attach.tcl", "timeline.tcl", "live.tcl", "help.tcl", "contexts.tcl", "search.tcl", "progress.tcl", "print.tcl", "fileopen.tcl", "loading.tcl", "statereport.tcl", "ctxattrs.tcl", "analysis.tcl", "interval.tcl", "analysiscancel.tcl", "dispctrl.tcl", "ctxpoint.tcl", "icons.tcl", "template.tcl", "offview.tcl", "cutlog.tcl"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, bool>> &i) {
                             std::string n = std::get<0>(i.param);
                             return n.substr(0, n.find('.')) + (std::get<1>(i.param) ? "UnderMwm" : "NoWindowManager");
                         });
}  // namespace
