// The screenshot tour: ruduvoz as shipped (a fresh HOME, no profile, the
// shipped fonts) under Xvfb and under mwm, on googletest's sources and on
// two of Qt 5's widgets examples, each window opened the user's way in
// turn. Every screenshot goes to build/test-artifacts; in each window
// tesseract reads the window's menu titles (from its menu file), the
// labels it shows (from the string tables) and the lines of its list (as
// the engine's records give them). A label struck through by a frame, cut
// by a window too small or drawn over by another reads wrongly and fails.
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

using namespace ruduvoztest;

namespace {

const std::string kLang = buildBase() + "/host/resource/lang/";


// The titles a menu file puts on the window's menu bar, mnemonics taken
// out.
std::vector<std::string> menuTitles(const std::string &file)
{
    std::vector<std::string> out;
    std::istringstream in(readFile(kLang + file + ".en"));
    for (std::string line; std::getline(in, line);) {
        int kind = -1, flags = 0, number = 0, used = 0;
        if (sscanf(line.c_str(), "%d %d %d %n", &kind, &flags, &number, &used) < 3 || kind != 0 || !(flags & 8))
            continue;
        std::string title = line.substr(size_t(used));
        title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
        out.push_back(title);
    }
    return out;
}

struct Project {
    std::string name;
    std::vector<std::string> dirs, includes;
    std::string grep;   // a pattern Find in Files finds
};

class Tour : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }

    // The window of the shell named `shell` on the screen, its screenshot
    // taken and read: every word of `expected` must be there.
    void check(Ruduvoz &r, const std::string &shellName, const std::string &shotName,
               std::vector<std::string> expected)
    {
        Widget s;
        bool found = false;
        auto newest = [&] {
            found = false;
            for (auto &w : parse(r.dump()))
                if (w.name == shellName && w.cls.find("Shell") != std::string::npos && w.w > 1 && w.managed) {
                    s = w, found = true;   // the last one: the newest window of the name
                }
            return found;
        };
        // Read where the server has the window: under a window manager the
        // dump gives the place it had before the manager moved it for a
        // moment, and the part read there takes in the frame's title and
        // loses the window's last line (a list window's filter line went
        // missing so).
        r.xwatch->waitFor([&] { return newest() && r.xwatch->placed(s.x, s.y, s.w, s.h); }, 10000);
        ASSERT_TRUE(newest()) << shellName << "\n" << r.dump();
        check(r, s, shotName, expected);
    }
    void check(Ruduvoz &r, const Widget &s, const std::string &shotName, std::vector<std::string> expected)
    {
        std::string file = artifact("tour-" + project + "-" + shotName + suffix(), "");
        r.x->screenshot(file);
        std::vector<std::string> want;
        for (const std::string &e : expected)
            for (const std::string &w : words(e))
                want.push_back(w);
        std::string read = ocr(file, std::max(0, s.x), std::max(0, s.y), std::min(s.w, 1280 - s.x), std::min(s.h, 1024 - s.y));
        std::vector<std::string> missing = unread(want, read);
        // A label beside a field's border (the lists' "Find") can go under
        // both usual thresholds; a lighter one reads it.
        if (!missing.empty()) {
            read += "\n" + ocr(file, std::max(0, s.x), std::max(0, s.y), std::min(s.w, 1280 - s.x),
                                std::min(s.h, 1024 - s.y), {50});
            missing = unread(want, read);
        }
        EXPECT_TRUE(missing.empty()) << shotName << ": not read: " << ::testing::PrintToString(missing)
                                     << "\nread:\n" << read;
        ++windows;
    }
    // Lines `first` (from 1) to `first + n - 1` of a window's list as the
    // dump has them.
    static std::vector<std::string> listLines(const std::string &dumpLine, int first, int n)
    {
        std::vector<std::string> out;
        int index = 0;
        for (size_t at = dumpLine.find(" line=\""); at != std::string::npos && int(out.size()) < n;
             at = dumpLine.find(" line=\"", at + 1)) {
            size_t from = at + 7, to = dumpLine.find('"', from);
            if (++index >= first)
                out.push_back(dumpLine.substr(from, to - from));
        }
        return out;
    }
    std::vector<std::string> visibleLines(Ruduvoz &r, const std::string &shellName)
    {
        Widget l;
        if (!r.inWindow(shellName, "XmList", 0, l))
            return {};
        std::string whole;
        for (auto &w : parse(r.dump(true)))
            if (w.cls == "XmList" && w.line.find(l.line.substr(0, l.line.find(" items="))) != std::string::npos)
                whole = w.line;
        size_t v = whole.find(" visible="), t = whole.find(" top=");
        int visible = v == std::string::npos ? 5 : atoi(whole.c_str() + v + 9);
        int top = t == std::string::npos ? 1 : atoi(whole.c_str() + t + 5);
        // Lines cut at the window's right edge read short: the first 40
        // letters of each count.
        std::vector<std::string> lines = listLines(whole, top, std::min(visible, 12));
        for (std::string &line : lines)
            if (line.size() > 40)
                line.resize(line.rfind(' ', 40) == std::string::npos ? 40 : line.rfind(' ', 40));
        return lines;
    }

    void run(const Project &p);
    std::string project;
    int windows = 0;
};

void Tour::run(const Project &p)
{
    project = p.name;
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    ASSERT_TRUE(r.typeSelection(r.work.path() + "/" + p.name)) << r.dump();
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow(titleOf("PROJECTVIEW_TITLE", p.name + ".PRJ"), 60000)) << r.dump();
    ASSERT_EQ(r.addThroughProjectBar(0, p.dirs), "") << r.dump();
    if (!p.includes.empty()) {
        ASSERT_EQ(r.addThroughProjectBar(1, p.includes), "") << r.dump();
    }
    ASSERT_NO_FATAL_FAILURE(check(r, "ProjectView", "project-view", {}));
    ASSERT_TRUE(r.answer("OK"));
    std::string prj = r.work.path() + "/" + p.name + ".PRJ";
    ASSERT_TRUE(r.until([&] { return r.dump().find("last=\"" + tableText("uifmsgs", "OPENED_PROJECT_MSG") + " " + prj + "\"") != std::string::npos; },
                        180000))
        << r.dump();
    std::vector<std::string> main = menuTitles("mainvwj");
    main.push_back(tableText("uifmsgs", "OPENED_PROJECT_MSG"));
    ASSERT_NO_FATAL_FAILURE(check(r, "AppVizoView", "main-window", main));

    // The list windows from the tool bar: menus, labels, the first lines.
    const std::string filter = "Filter", find = "Find";
    const struct {
        const char *button, *shell, *menus, *title;
        bool findBox;
    } lists[] = {{"ClassListBtn", "ClassList", "clasinfj", "CLASSLIST_TITLE", true},
                 {"FuncBtn", "MethodList", "methinfj", "FUNCTIONSLIST_TITLE", true},
                 {"ModuleListBtn", "ModuleList", "modinfj", "MODULELIST_TITLE", false},
                 {"FilesBtn", "FileList", "fileinfj", "FILELIST_TITLE", true}};
    for (auto &l : lists) {
        SCOPED_TRACE(l.button);
        ASSERT_TRUE(r.click(l.button));
        ASSERT_TRUE(r.waitWindow(titleOf(l.title, p.name + ".PRJ"))) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.listIn(l.shell).find(" items=") != std::string::npos; }, 60000));
        std::vector<std::string> want = menuTitles(l.menus);
        want.push_back(filter);
        if (l.findBox)
            want.push_back(find);
        for (const std::string &line : visibleLines(r, l.shell))
            want.push_back(line);
        ASSERT_NO_FATAL_FAILURE(check(r, l.shell, l.shell, want));
    }

    // The Find dialog over the class list (Ctrl+F in its list).
    ASSERT_TRUE(r.raise(titleOf("CLASSLIST_TITLE", p.name + ".PRJ")));
    ASSERT_TRUE(r.clickFirstLine("ClassList"));
    // The key goes where the keyboard is: under a window manager the
    // click gives the list the keyboard, and the line it selected shows
    // it was taken.
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=") != std::string::npos; })) << r.dump();
    r.xdo("key ctrl+f");
    ASSERT_TRUE(r.until([&] {
        Widget f;
        return r.inWindow("FindSelection", "XmTextField", 0, f) && f.w > 0;
    })) << r.dump();
    ASSERT_NO_FATAL_FAILURE(check(r, "FindSelection", "find-dialog",
                                  {tableText("uiftxts", "FIND_WHAT_TXT"), tableText("uiftxts", "FIND_CASE_TXT"),
                                   tableText("uiftxts", "FIND_WHOLEWORD_TXT")}));
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection"));

    // Find in Files from the file list, and a file in the Source View.
    ASSERT_TRUE(r.raise(titleOf("FILELIST_TITLE", p.name + ".PRJ")));
    ASSERT_TRUE(r.enterText("FileList", 2, p.grep)) << r.dump();
    ASSERT_TRUE(r.waitWindow(tableText("uifttls", "FIFLIST_TITLE") + " ." + p.grep + ": .*")) << r.dump();
    // Its window takes the file list's resource name: the second of it.
    ASSERT_TRUE(r.until([&] {
        int seen = 0;
        for (auto &w : parse(r.dump()))
            seen += w.name == "FileList" && w.cls == "TopLevelShell" && w.w > 1;
        return seen == 2;
    })) << r.dump();
    ASSERT_NO_FATAL_FAILURE(check(r, "FileList", "find-in-files", menuTitles("fifinfj")));
    ASSERT_TRUE(r.clickFirstLine("FileList"));
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(" selected=") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Source", "FileList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("SourceView").find(" items=") != std::string::npos; })) << r.dump();
    std::vector<std::string> source = menuTitles("ssrcview");
    for (const std::string &line : visibleLines(r, "SourceView"))
        source.push_back(line);
    ASSERT_NO_FATAL_FAILURE(check(r, "SourceView", "source-view", source));

    // The Class View and the call tree of the first function offered.
    ASSERT_TRUE(r.click("ClassViewBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASS_VIEW_TITLE", p.name + ".PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] {
        Widget v;
        return r.shellOf("AppClassView", v) && v.w > 320;
    })) << r.dump();
    ASSERT_NO_FATAL_FAILURE(check(r, "AppClassView", "class-view", menuTitles("clasvwj")));
    ASSERT_TRUE(r.click("FuncTreeBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CALLTREE_VIEW_TITLE", p.name + ".PRJ"))) << r.dump();
    // First the choice of the tree's function: its prompt and the first
    // functions offered.
    ASSERT_TRUE(r.until([&] {
        Widget b;
        return r.find(tableText("uiftxts", "PUSHBTTN_OK_TXT"), b) && b.sensitive && b.w > 0;
    })) << r.dump();
    {
        Widget b;
        ASSERT_TRUE(r.find(tableText("uiftxts", "PUSHBTTN_OK_TXT"), b));
        Widget chooser = r.foundShell;
        std::vector<std::string> offered = {tableText("uiftxts", "CALLTREE_FUNCTION_SELECT_TXT")};
        for (auto &w : parse(r.dump()))
            if (w.cls == "XmList" && w.line.find(" items=") != std::string::npos && offered.size() < 4 &&
                w.depth > chooser.depth && w.x >= 0) {
                for (const std::string &line : listLines(w.line, 1, 3))
                    offered.push_back(line);
            }
        ASSERT_NO_FATAL_FAILURE(check(r, chooser, "function-choice", {offered.front()}));
    }
    ASSERT_TRUE(r.answer("OK")) << r.dump();
    // The tree read once the choice has left the screen: on a loaded
    // machine it may still cover the tree's menus for a moment.
    const std::string choice = ".*" + tableText("uifttls", "SELECT_FUNCTION_TITLE") + ".*";
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(choice) == 0; }, 20000)) << "the choice of function stays";
    ASSERT_NO_FATAL_FAILURE(check(r, "CallTreeView", "call-tree", menuTitles("ctreej")));

    // The filter windows and the cluster list from the Display menu.
    const struct {
        const char *item, *shell, *menus, *name;
    } displayed[] = {{"Filter Files", "FilterView", "filtview", "filter-files"},
                     {"Activity Set", "ActivitySet", "filtrept", "activity-set"},
                     {"Cluster List", "ClusterList", "clusinfo", "cluster-list"}};
    for (auto &d : displayed) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(r.menu("Display", d.item)) << r.dump();
        ASSERT_TRUE(r.until([&] {
            Widget s;
            return r.shellOf(d.shell, s);
        })) << r.dump();
        ASSERT_NO_FATAL_FAILURE(check(r, d.shell, d.name, menuTitles(d.menus)));
    }

    // The settings dialogs and the About box.
    const std::string cancel = tableText("uiftxts", "PUSHBTTN_CANCEL_TXT");
    const struct {
        const char *menu, *item, *name;
        std::string close;
        std::vector<std::string> read;
    } dialogs[] = {{"File", "Preferences...", "preferences-file", cancel, {cancel}},
                   {"Options", "Preferences...", "preferences-options", cancel, {cancel}},
                   {"Options", "Filter Assistant Rules...", "assistant-rules", cancel,
                    {tableText("uiftxts", "FA_ACTIVE_TXT"), tableText("uiftxts", "FA_RULE_AI_TXT"),
                     tableText("uiftxts", "FA_RULE_DESCRIPTION_TXT")}},
                   {"Options", "Assistant...", "assistant-preferences", cancel, {cancel}},
                   {"Help", "About Ruduvoz...", "about", tableText("uiftxts", "PUSHBTTN_OK_TXT"),
                    {aboutText()}}};
    for (auto &d : dialogs) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(r.menu(d.menu, d.item)) << r.dump();
        ASSERT_TRUE(r.until([&] {
            Widget b;
            return r.find(d.close, b) && b.sensitive && b.w > 0;
        })) << r.dump();
        // The window the button is in.
        Widget b;
        ASSERT_TRUE(r.find(d.close, b)) << r.dump();
        ASSERT_NO_FATAL_FAILURE(check(r, r.foundShell, d.name, d.read));
        ASSERT_TRUE(r.answer(d.close));
        EXPECT_TRUE(r.until([&] {
            Widget b;
            return !r.find(d.close, b);
        })) << r.dump();
    }
    EXPECT_GE(windows, 20);
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

TEST_P(Tour, Googletest)
{
    const std::string g = "/usr/src/googletest/googletest";
    struct stat st;
    ASSERT_EQ(stat((g + "/src/gtest.cc").c_str(), &st), 0) << "googletest's sources are missing";
    run({"gtest", {g + "/src", g + "/include/gtest", g + "/include/gtest/internal"}, {g + "/include", g}, "InitGoogleTest"});
}

TEST_P(Tour, QtWidgetsExamples)
{
    const std::string e = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets/widgets";
    const std::string q = "/usr/include/x86_64-linux-gnu/qt5";
    struct stat st;
    ASSERT_EQ(stat((e + "/tetrix/tetrixboard.cpp").c_str(), &st), 0) << "Qt 5's widgets examples are missing";
    run({"qtwidgets", {e + "/calculator", e + "/tetrix"}, {q, q + "/QtCore", q + "/QtGui", q + "/QtWidgets"}, "setText"});
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Tour, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Mwm" : "Plain"; });

}  // namespace
