// scripts/navigate.sh on a tree whose sources include Qt headers, as a
// user runs it with include paths and macros of their own on its command
// line: the project file it writes holds them and Qt's include folders and
// macros for the modules included (qmake's set for such a build), and says
// so on stderr; a later start without them keeps them. The project file is
// then loaded by the real engine: the tree's classes have their Qt bases,
// which have theirs (Qt's headers were read). Without qmake or pkg-config
// the script says that it cannot find Qt. The navigator the script starts
// is a stand-in here that only records its arguments: the window tests of
// navigate.sh run the real one.
#include "../../link/tests/xtpump.h"

#include <gtest/gtest.h>

#include <navmain/projectopen.h>

#include <appdb/appdb.h>
#include <celvane/testsupport.h>
#include <celvane/timelimit.h>
#include <model/apdclass.h>
#include <model/apdi.h>
#include <navbase/profile.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using celvane::test::Process;
using celvane::test::readFile;
using celvane::test::TempDir;
using std::chrono::milliseconds;

const std::string kQt = "/usr/include/x86_64-linux-gnu/qt5";

// The value of a "Key:List = " line of a project file.
std::string listOf(const std::string &project, const std::string &key)
{
    const std::string mark = key + ":List = ";
    size_t at = project.find(mark);
    if (at == std::string::npos)
        return "<no " + key + ">";
    at += mark.size();
    return project.substr(at, project.find('\n', at) - at);
}

class NavigateQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(stat((kQt + "/QtWidgets/QWidget").c_str(), &st), 0) << "install qtbase5-dev";
        mkdir(tree.file("sketches").c_str(), 0700);
        mkdir(tree.file("extra").c_str(), 0700);
        tree.write("sketches/sketch.h", "#include <QWidget>\n#include <QtPrintSupport/QPrinter>\n"
                                   "class Sketch : public QWidget {\npublic:\n    Sketch();\n};\n"
                                   "class Proof : public QPrinter {};\n");
        tree.write("sketches/sketch.cpp", "#include \"sketch.h\"\n#include <qpainter.h>\nSketch::Sketch() {}\n");
        // The navigator the script starts: its arguments recorded.
        mkdir(base.file("host").c_str(), 0700);
        mkdir(base.file("host/bin").c_str(), 0700);
        std::string stub = base.write("host/bin/ruduvoz", "#!/bin/sh\necho \"$@\" > \"$HOME/started\"\n");
        chmod(stub.c_str(), 0700);
    }
    // The script on the tree with more arguments; its exit status, its
    // output in `log`.
    int navigate(std::vector<std::string> args, std::string *log, const std::string &path = "",
                 const std::string &folder = "sketches")
    {
        Process::Options o;
        o.env = {{"HOME", home.path()}, {"ZORVAN_BASE", base.path()}, {"DISPLAY", ":0"}};
        if (!path.empty())
            o.env["PATH"] = path;
        args.insert(args.begin(), {"/bin/bash", celvane::test::sourcePath("scripts/navigate.sh"), tree.file(folder)});
        Process p("navigate", args, o);
        p.start();
        int st = p.wait(milliseconds(60000));
        *log = p.log();
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string project() const { return readFile(home.file(".ruduvoz-projects/sketches.PRJ")); }
    TempDir tree, base, home;
};

TEST_F(NavigateQt, AddsQtsFoldersAndTheUsersAndTheEngineFindsQtBases)
{
    celvane::test::TimeLimit limit(std::chrono::seconds(240));
    std::string log;
    ASSERT_EQ(navigate({"-I", tree.file("extra"), "-D", "SKETCH_LEVEL=2", "-DPLAIN"}, &log), 0) << log;
    const std::vector<std::string> qtDirs = {kQt, kQt + "/QtPrintSupport", kQt + "/QtWidgets", kQt + "/QtGui",
                                             kQt + "/QtCore"};
    const std::string qtMacros = "QT_NO_DEBUG;QT_PRINTSUPPORT_LIB;QT_WIDGETS_LIB;QT_GUI_LIB;QT_CORE_LIB;_REENTRANT;";
    std::string qtList;
    for (const std::string &d : qtDirs)
        qtList += d + ";";
    std::string told = "navigate: the sources include Qt headers: added the include paths ";
    for (size_t i = 0; i < qtDirs.size(); ++i)
        told += (i ? " " : "") + qtDirs[i];
    EXPECT_NE(log.find(told + " and the macros QT_NO_DEBUG QT_PRINTSUPPORT_LIB QT_WIDGETS_LIB QT_GUI_LIB QT_CORE_LIB "
                              "_REENTRANT\n"),
              std::string::npos)
        << log;
    std::string prj = project();
    EXPECT_EQ(listOf(prj, "IncludePaths"), tree.file("extra") + ";" + qtList) << prj;
    EXPECT_EQ(listOf(prj, "Macros"), "SKETCH_LEVEL=2;PLAIN;" + qtMacros) << prj;
    EXPECT_NE(prj.find("Macros:Length = " + std::to_string(listOf(prj, "Macros").size()) + "\n"), std::string::npos)
        << prj;
    EXPECT_NE(readFile(home.file("started")).find("-project " + home.file(".ruduvoz-projects/sketches.PRJ")),
              std::string::npos);

    // Started again without them: the project keeps what was given.
    ASSERT_EQ(navigate({}, &log), 0) << log;
    prj = project();
    EXPECT_EQ(listOf(prj, "IncludePaths"), qtList + tree.file("extra") + ";") << prj;
    EXPECT_EQ(listOf(prj, "Macros"), qtMacros + "SKETCH_LEVEL=2;PLAIN;") << prj;

    // The project loaded by the engine: the tree's classes with their Qt
    // bases, and those with theirs.
    char b[4096];
    std::string old = getcwd(b, sizeof b) ? b : "/";
    TempDir run;
    ASSERT_EQ(chdir(run.path().c_str()), 0);
    std::string path = home.file(".ruduvoz-projects/sketches.PRJ");
    int handle = CreateProfile(path.c_str(), "test");
    ApplicationDatabase::RegisterWithApi();
    auto *api = new API("navigate qt", celvane::test::sourcePath("resource/").c_str(), nullptr, nullptr);
    ASSERT_EQ(api->ApiInitialise("navigate qt", 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                                 [](const GString *, const GString *) {}, [](const GString *) {}),
              1);
    std::string engine = celvane::test::program("kstrndb");
    engine = engine.substr(0, engine.rfind('/') + 1);
    static int opened;
    opened = 0;
    std::vector<std::string> problems;
    ASSERT_EQ(open_project_file(*api, path.c_str(), engine.c_str(), [] { ++opened; }, &problems), 1);
    EXPECT_TRUE(problems.empty()) << problems[0];
    ASSERT_TRUE(linktest::pumpXt(notifier.appContext(), [] { return opened > 0; }, 180000));
    std::map<std::string, std::set<std::string>> bases;
    ApdClasses *classes = ApplicationDatabase::ApplBase()->class_hierarchy();
    for (int i = 0; classes && i < classes->count(); ++i) {
        Sp<ApdClass> &c = classes->classp(i);
        if (!c.id() || !c->name())
            continue;
        std::set<std::string> &of = bases[c->name()];
        for (int j = 0; c->baseclasses() && j < c->baseclasses()->count(); ++j) {
            Sp<ApdClass> &base = c->baseclasses()->baseclass(j)->classp();
            if (base.id() && base->name())
                of.insert(base->name());
        }
    }
    EXPECT_EQ(bases["Sketch"], std::set<std::string>{"QWidget"});
    EXPECT_EQ(bases["Proof"], std::set<std::string>{"QPrinter"});
    EXPECT_EQ(bases["QWidget"], (std::set<std::string>{"QObject", "QPaintDevice"}));
    EXPECT_EQ(bases["QPrinter"], std::set<std::string>{"QPagedPaintDevice"});
    EXPECT_EQ(bases.count("QPainter"), 1u);
    api->CloseProject();
    delete api;
    FreeProfile(handle);
    EXPECT_EQ(chdir(old.c_str()), 0);
}

// Neither qmake nor pkg-config on PATH: the script says it cannot find Qt
// and adds nothing of it; a path given that is no folder, or an item a
// project's list cannot hold, is refused before anything is written.
TEST_F(NavigateQt, SaysWhenItCannotFindQtAndRefusesBadItems)
{
    TempDir tools;
    for (const char *t : {"bash", "find", "grep", "sed", "awk", "tr", "sort", "xargs", "basename", "dirname", "mkdir",
                          "cat", "wc", "head", "mv"}) {
        std::string at = celvane::test::pipeOutput(std::string("command -v ") + t);
        at.erase(at.find_last_not_of("\n") + 1);
        ASSERT_FALSE(at.empty()) << t;
        ASSERT_EQ(symlink(at.c_str(), tools.file(t).c_str()), 0) << t;
    }
    std::string log;
    ASSERT_EQ(navigate({}, &log, tools.path()), 0) << log;
    EXPECT_NE(log.find("navigate: the sources include Qt headers, but neither qmake nor pkg-config knows where Qt "
                       "is: give its folders with -I\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(listOf(project(), "IncludePaths"), "") << project();
    EXPECT_EQ(listOf(project(), "Macros"), "") << project();

    unlink(home.file(".ruduvoz-projects/sketches.PRJ").c_str());
    struct Bad {
        std::vector<std::string> args;
        int status;
        std::string says;
    } bads[] = {
        {{"-I", tree.file("nothere")}, 1, "navigate: -I " + tree.file("nothere") + " is not a folder"},
        {{"-D", "A;B"}, 2, "navigate: -D \"A;B\" holds \";\""},
        {{"-D", "2LATE=1"}, 2, "navigate: -D 2LATE=1: \"2LATE\" is not a macro name"},
        {{"-I"}, 2, "usage: navigate.sh"},
        {{"--colour"}, 2, "navigate: unknown option --colour"},
    };
    for (const Bad &b : bads) {
        EXPECT_EQ(navigate(b.args, &log), b.status) << b.args[0] << "\n" << log;
        EXPECT_NE(log.find(b.says), std::string::npos) << log;
        struct stat st;
        EXPECT_NE(stat(home.file(".ruduvoz-projects/sketches.PRJ").c_str(), &st), 0) << b.says;
    }
}

// A tree that is itself a folder named "src" (or "include") has no include
// path outside it: its parent, which holds it, is not the tree's. The
// tree's own library roots below it stay.
TEST_F(NavigateQt, ATreeNamedSrcHasNoIncludePathOutsideIt)
{
    mkdir(tree.file("src").c_str(), 0700);
    mkdir(tree.file("src/lib").c_str(), 0700);
    mkdir(tree.file("src/lib/include").c_str(), 0700);
    tree.write("src/lib/include/lib.h", "int lib();\n");
    tree.write("src/main.cpp", "int main() { return 0; }\n");
    std::string log;
    ASSERT_EQ(navigate({}, &log, "", "src"), 0) << log;
    std::string prj = readFile(home.file(".ruduvoz-projects/src.PRJ"));
    EXPECT_EQ(listOf(prj, "IncludePaths"), tree.file("src/lib") + ";" + tree.file("src/lib/include") + ";") << prj;
}

}  // namespace
