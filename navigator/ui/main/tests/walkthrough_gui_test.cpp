// The guide's walkthrough "Browsing a project", step by step as a user
// takes it: ruduvoz started under Xvfb (and under mwm) with a private HOME,
// a project made on googletest's sources through the File menu with its
// include paths, parsed by the real kstrndb, then the class list, the Class
// View, the function list, the call tree, the module and file lists, a
// source file, a symbol and find in files, each through menus, clicks and
// keys. Each step checks what its window must show and leaves the
// screenshot the guide (docs/guide/ruduvoz.md) names in build/test-artifacts/.
#include "ruduvozdriver.h"

#include <cstdio>

using namespace ruduvoztest;

namespace {

const std::string kGoogletest = "/usr/src/googletest/googletest";
constexpr unsigned long kBlue = 0x0000ff, kRed = 0xff0000;

class Walkthrough : public ::testing::TestWithParam<bool> {
protected:
    // The step's screenshot under the name the guide gives it ("-mwm"
    // added under the window manager).
    void shot(Ruduvoz &r, const std::string &step)
    {
        std::string dir = buildBase() + "/test-artifacts";
        mkdir(dir.c_str(), 0755);
        r.x->screenshot(dir + "/walkthrough-" + step + (GetParam() ? "-mwm" : "") + ".png");
    }
};

TEST_P(Walkthrough, BrowsingGoogletestStepByStep)
{
    struct stat st;
    ASSERT_EQ(stat((kGoogletest + "/src/gtest.cc").c_str(), &st), 0) << kGoogletest << " is missing: install googletest";
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());

    // 1. File/New Project...: the project file named in the file dialog,
    // then the Project Information window takes the source directories and
    // the include paths, each through its bar's file dialog.
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Create a project")) << r.dump();
    ASSERT_TRUE(r.typeSelection(r.work.path() + "/gtest")) << r.dump();
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow("Project - gtest.PRJ")) << r.dump();
    std::string error = r.addThroughProjectBar(0, {kGoogletest + "/src", kGoogletest + "/include/gtest",
                                                   kGoogletest + "/include/gtest/internal"});
    ASSERT_EQ(error, "") << r.dump();
    error = r.addThroughProjectBar(1, {kGoogletest + "/include", kGoogletest});
    ASSERT_EQ(error, "") << r.dump();
    shot(r, "01-new-project");

    // 2. OK: kstrndb parses the tree behind the wait dialog; the console
    // says the project is open.
    ASSERT_TRUE(r.answer("OK"));
    std::string project = r.work.path() + "/gtest.PRJ";
    ASSERT_TRUE(r.until([&] { return r.dump().find("last=\"Opened the project " + project + "\"") != std::string::npos; },
                        120000))
        << r.dump();
    shot(r, "02-project-open");
    // 3. Display/Class List: every class of the project; a name entered
    // in the Filter box keeps the classes that match it.
    ASSERT_TRUE(r.menu("Display", "Class List")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Classes - gtest.PRJ")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" items=") != std::string::npos; })) << r.dump();
    // The name as the compiler prints it, its namespace before it, finds
    // the class too; the plain name the same one.
    for (const char *name : {"testing::TestInfo", "TestInfo"}) {
        ASSERT_TRUE(r.enterText("ClassList", 0, name));
        ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=1 last=\"     TestInfo\"") != std::string::npos; }))
            << name << "\n" << r.dump();
    }
    shot(r, "03-class-list");

    // 4. The class chosen, Actions/Cross-reference/Class view: the Class
    // View opens with the class selected (framed in blue).
    ASSERT_TRUE(r.clickFirstLine("ClassList"));
    ASSERT_TRUE(r.menu("Actions", "Cross-reference", "ClassList")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.find("Class view", w, "ClassList") && w.w > 0; }, 5000)) << r.dump();
    ASSERT_TRUE(r.click("Class view", "ClassList"));
    ASSERT_TRUE(r.waitWindow("Class hierarchy - gtest.PRJ")) << r.dump();
    Widget view;
    ASSERT_TRUE(r.shellOf("AppClassView", view)) << r.dump();
    // Fitted to googletest's lattice, as far as the screen goes (the
    // window's own default is 320 x 400).
    EXPECT_GT(view.w, 320) << r.dump();
    EXPECT_GT(view.h, 400) << r.dump();
    EXPECT_LE(view.x + view.w, 1280);
    EXPECT_LE(view.y + view.h, 1024);
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->countPixels(view.x, view.y, view.w, view.h, kBlue) > 40; },
                                  20000))
        << "no class framed in blue " << view.x << "," << view.y << " " << view.w << "x" << view.h << " "
        << r.xwatch->countPixels(view.x, view.y, view.w, view.h, kBlue);
    shot(r, "04-class-view");

    // 5. Display/Function List: every function; a pattern entered in its
    // Filter box keeps the functions whose names match.
    ASSERT_TRUE(r.menu("Display", "Function List")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Functions - gtest.PRJ")) << r.dump();
    // A function of a nested namespace by its qualified name.
    ASSERT_TRUE(r.enterText("MethodList", 0, "testing::internal::GetUnitTestImpl"));
    ASSERT_TRUE(r.until([&] {
        std::string l = r.listIn("MethodList");
        return l.find("items=1 ") != std::string::npos && l.find("GetUnitTestImpl") != std::string::npos;
    })) << r.dump();
    // A filter that finds nothing says so on the list it emptied: text on
    // its first line, where a blank line showed nothing.
    ASSERT_TRUE(r.enterText("MethodList", 0, "ui::*"));
    ASSERT_TRUE(r.until([&] {
        std::string l = r.listIn("MethodList");
        return l.find("items=1 ") != std::string::npos && l.find("No function matches") != std::string::npos &&
               l.find("ui::*") != std::string::npos;
    })) << r.dump();
    Widget functions;
    ASSERT_TRUE(r.inWindow("MethodList", "XmList", 0, functions));
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->countPixels(functions.x, functions.y, functions.w, 24, 0x000000) > 40; },
                                  10000))
        << "no notice drawn in the function list " << functions.x << "," << functions.y << " " << functions.w;
    shot(r, "05-no-match");
    ASSERT_TRUE(r.enterText("MethodList", 0, "*InitGoogleTest*"));
    ASSERT_TRUE(r.until([&] { return r.listIn("MethodList").find("InitGoogleTest(") != std::string::npos; }))
        << r.dump();
    shot(r, "05-function-list");

    // 6. The first of them chosen, Cross-reference/Call tree: its calls and
    // callers drawn as a tree.
    ASSERT_TRUE(r.clickFirstLine("MethodList"));
    ASSERT_TRUE(r.menu("Cross-reference", "Call tree", "MethodList")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Call tree - gtest.PRJ")) << r.dump();
    // Actions/Show calls: the functions it calls join it, drawn in red as
    // the ones the last command reached.
    ASSERT_TRUE(r.menu("Actions", "Show calls", "CallTreeView")) << r.dump();
    Widget tree;
    ASSERT_TRUE(r.shellOf("CallTreeView", tree)) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->countPixels(tree.x, tree.y, tree.w, tree.h, kRed) > 40; },
                                  20000))
        << "no function reached drawn in red";
    shot(r, "06-call-tree");

    // 7. Display/Module List: the project's modules, one a source file.
    ASSERT_TRUE(r.menu("Display", "Module List")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Modules - gtest.PRJ")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ModuleList").find("line=\"     " + kGoogletest + "/src/gtest.cc\"") != std::string::npos; }))
        << r.dump();
    shot(r, "07-module-list");

    // 8. Display/File List: the source files; the Filter box narrows them.
    ASSERT_TRUE(r.menu("Display", "File List")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Files - gtest.PRJ")) << r.dump();
    ASSERT_TRUE(r.enterText("FileList", 0, "*/gtest.cc"));
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find("items=1 last=\"" + kGoogletest + "/src/gtest.cc\"") != std::string::npos; }))
        << r.dump();
    shot(r, "08-file-list");

    // 9. The file chosen, Actions/Edit: the editor opens on it.
    ASSERT_TRUE(r.clickFirstLine("FileList"));
    ASSERT_TRUE(r.menu("Actions", "Edit", "FileList")) << r.dump();
    const std::string editor = "vm:" + kGoogletest + "/src/gtest.cc";
    ASSERT_TRUE(r.waitWindow(editor)) << r.dump();
    shot(r, "09-source-file");
    // Done with it: the editor's File/Exit (its mnemonic x) closes it.
    ASSERT_TRUE(r.exitEditor(editor)) << "the editor stays";

    // 10. A symbol: the class list brought forward and filtered to a
    // class, its enumerations through Actions/Symbols/Enumerations.
    ASSERT_TRUE(r.raise("Classes - gtest.PRJ"));
    ASSERT_TRUE(r.enterText("ClassList", 0, "TestPartResult"));
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=1 last=\"     TestPartResult\"") != std::string::npos; }))
        << r.dump();
    ASSERT_TRUE(r.clickFirstLine("ClassList"));
    ASSERT_TRUE(r.menu("Actions", "Symbols", "ClassList")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.find("Enumerations", w, "ClassList") && w.w > 0; }, 5000)) << r.dump();
    ASSERT_TRUE(r.click("Enumerations", "ClassList"));
    ASSERT_TRUE(r.waitWindow("enumerator for Symbols - TestPartResult")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("SymbolList").find("items=1 last=\"Type\"") != std::string::npos; }))
        << r.dump();
    shot(r, "10-symbol");

    // 11. Find in files: a text entered in the file list's Find in Files
    // box, searched in the chosen file.
    ASSERT_TRUE(r.raise("Files - gtest.PRJ"));
    ASSERT_TRUE(r.enterText("FileList", 2, "RUN_ALL_TESTS"));
    // The hits as grep finds them: "file (line): text", one a line.
    std::string file = kGoogletest + "/src/gtest.cc";
    std::string grep = shell("grep -n -F RUN_ALL_TESTS " + file);
    std::vector<std::string> expected;
    std::istringstream lines(grep);
    for (std::string l; std::getline(lines, l);)
        expected.push_back(file + " (" + l.substr(0, l.find(':')) + "): ");
    ASSERT_FALSE(expected.empty()) << grep;
    std::string title = "Find in files \\(RUN_ALL_TESTS: " + std::to_string(expected.size()) +
                        " matches found in 1 file\\(s\\)\\)";
    ASSERT_TRUE(r.waitWindow(title)) << title << "\n" << r.search("--onlyvisible --name '.*' getwindowname %@");
    // (its shell shares the symbol window's name: its list by its lines)
    std::string hits = r.dump();
    EXPECT_NE(hits.find("items=" + std::to_string(expected.size()) + " last=\"" + file + " ("), std::string::npos)
        << hits;
    for (const std::string &e : expected)
        EXPECT_NE(hits.find("line=\"" + e), std::string::npos) << e << "\n" << hits;
    shot(r, "11-find-in-files");

    // Leaving: File/Exit without saving the settings ends the program and
    // its engine. The main window brought to the front first, as its
    // frame's click does: the windows opened since may lie over its menu.
    EXPECT_TRUE(r.raise("Ruduvoz.*"));
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Walkthrough, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
