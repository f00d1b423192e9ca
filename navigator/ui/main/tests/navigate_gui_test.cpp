// make navigate as a user runs it (its script, scripts/navigate.sh, which
// the make target runs once the build is done): a fresh HOME, a display
// with mwm or none, googletest's sources as Debian installs them. The
// script writes the project into a folder of the user's and starts ruduvoz
// on it; within a minute the class list of the parsed tree is up, and
// nothing was written into the tree.
#include "ruduvozdriver.h"

#include <chrono>

using namespace ruduvoztest;

namespace {

const std::string kTree = "/usr/src/googletest";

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
    r.x->screenshot(artifact(std::string("navigate-classlist") + (GetParam() ? "-mwm" : "")));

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
