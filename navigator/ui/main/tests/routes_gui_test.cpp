// Every window of a project reached the way a user reaches it: ruduvoz as
// shipped (a fresh HOME, no profile) under Xvfb and under mwm, a small
// project made through File/New Project and parsed by kstrndb, then each
// window opened through its menu item, its tool-bar button at its place,
// its pop-up or its key, seen on the screen by its title from the string
// tables, photographed and closed again. The windows the screenshot tour
// opens (the lists, the Class View, the call tree, Find, find in files,
// the Source View, the filter windows, the settings dialogs and the About
// box) are not opened again here; the table in
// docs/design/navigator-routes.md names, for every window, the route and
// the test that takes it.
#include "celvane/indicator.h"
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <functional>
#include <set>
#include <sys/stat.h>

using namespace ruduvoztest;

namespace {

const char kShapeH[] = "#define SIDES 4\n"
                       "enum Colour { Red, Green, Blue };\n"
                       "const int kCorners = 4;\n"
                       "class Shape {\n"
                       "public:\n"
                       "    virtual int area();\n"
                       "    enum Kind { Flat, Solid };\n"
                       "    static const int kMax = 3;\n"
                       "    int colour;\n"
                       "};\n"
                       "class Square : public Shape {\n"
                       "public:\n"
                       "    int area();\n"
                       "    int side;\n"
                       "};\n"
                       "class Cube : public Square {\n"
                       "public:\n"
                       "    int area();\n"
                       "    int depth;\n"
                       "};\n";
const char kShapeCpp[] = "#include \"shape.h\"\n"
                         "int Shape::area() { return 0; }\n"
                         "int Square::area() { return Shape::area() + side; }\n"
                         "int Cube::area() { return Square::area() * 6; }\n";
const char kMainCpp[] = "#include \"shape.h\"\n"
                        "int main() { Cube c; return c.area(); }\n";

const std::string kProject = "shapes.PRJ";

// A title as xdotool's pattern takes it: the text itself, nothing of it
// read as a regular expression.
std::string literal(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out;
}

// One way into a window: what the user does, the window's title that must
// then show, and how the user leaves it (the window manager's close when
// nothing is said).
struct Route {
    std::string name;                      // the screenshot's name
    std::function<bool()> open;            // the user's action
    std::string title;                     // a pattern of the window's title
    std::function<bool()> close = nullptr;
    std::vector<Route> inside = {};        // the windows opened from it, while it is up
    std::string shell = {};                // its shell's name, when its tool bars' tips are read
    std::vector<std::vector<std::string>> tips = {};   // the tips' keys, bar by bar, button by button
    std::vector<std::string> words = {};   // texts tesseract must read in the window
};

// The tips of the tool bars (message keys of the string tables), bar by
// bar, button by button, as the windows build them.
const std::vector<std::string> kMainTips = {
    "MAIN_NEWPROJECT_BTTN_MSG", "MAIN_OPENPROJECT_BTTN_MSG", "MAIN_CLOSEPROJECT_BTTN_MSG", "MAIN_EDITPROJECT_BTTN_MSG",
    "MAIN_MAKE_BTTN_MSG",       "MAIN_EDIT_BTTN_MSG",        "MAIN_PREFERENCES_BTTN_MSG",  "MAIN_CLASSLIST_BTTN_MSG",
    "MAIN_CLASSVIEW_BTTN_MSG",  "MAIN_FUNCTIONLIST_BTTN_MSG", "MAIN_FUNCTIONTREE_BTTN_MSG", "MAIN_MODULELIST_BTTN_MSG",
    "MAIN_FILELIST_BTTN_MSG"};
// The Project Information window's lettered buttons ("DLL", "IPV").
const std::vector<std::vector<std::string>> kProjectTips = {
    {"DIRECTORY_ADDVTB_BTTN_MSG", "DIRECTORIES_ADDVTB_BTTN_MSG", "DIRECTORY_DELVTB_BTTN_MSG",
     "DIRECTORY_MOVVTB_BTTN_MSG", "PROJECT_PREFERENCES_BTTN_MSG"},
    {"INCLUDE_PATH_ADDVTB_BTTN_MSG", "INCLUDE_PATHS_ADDVTB_BTTN_MSG", "INCLUDE_PATH_DELVTB_BTTN_MSG",
     "INCLUDE_PATH_MOVVTB_BTTN_MSG"}};
const std::vector<std::vector<std::string>> kClassListTips = {
    {"CLASS_EDIT_BTTN_MSG", "CLASS_FUNCTIONLIST_BTTN_MSG", "CLASS_DATAMEMBERS_BTTN_MSG", "CLASS_ENUM_BTTN_MSG",
     "CLASS_CONST_BTTN_MSG", "XREF_CLASSVIEW_BTTN_MSG", "XREF_FILELIST_BTTN_MSG", "CLASSTREE_PREFERENCES_BTTN_MSG",
     "CLASSES_EXALL_BTTN_MSG", "CLASSES_INSEL_BTTN_MSG"}};
const std::vector<std::vector<std::string>> kModuleListTips = {
    {"MODULE_EDIT_BTTN_MSG", "MODULE_FILELIST_BTTN_MSG", "MODULE_FUNCTIONLIST_BTTN_MSG", "MODULE_ENUM_BTTN_MSG",
     "MODULE_CONST_BTTN_MSG", "MODULE_MACRO_BTTN_MSG"}};
const std::vector<std::vector<std::string>> kFileListTips = {
    {"FILE_EDIT_BTTN_MSG", "FILE_FUNCTIONLIST_BTTN_MSG", "FILE_ENUM_BTTN_MSG", "FILE_CONST_BTTN_MSG",
     "FILE_MACRO_BTTN_MSG"}};
const std::vector<std::vector<std::string>> kClassViewTips = {
    {"CLASS_EDIT_BTTN_MSG", "CLASS_FUNCTIONLIST_BTTN_MSG", "CLASS_DATAMEMBERS_BTTN_MSG", "CLASS_ENUM_BTTN_MSG",
     "CLASS_CONST_BTTN_MSG", "LIMITED_CLASSVIEW_BTTN_MSG", "XREF_FILELIST_BTTN_MSG", "CLASSTREE_PREFERENCES_BTTN_MSG"}};
// The parameters are shown at first: their button's tip offers to hide them.
const std::vector<std::vector<std::string>> kCallTreeTips = {
    {"FUNCTION_EDIT_BTTN_MSG", "SHOW_CALLS_BTTN_MSG", "HIDE_CALLS_BTTN_MSG", "SHOW_CALLERS_BTTN_MSG",
     "HIDE_CALLERS_BTTN_MSG", "HIDE_PARAMETERS_BTTN_MSG", "XREF_CLASSVIEW_BTTN_MSG", "XREF_FILELIST_BTTN_MSG",
     "CLEAR_ALL_FUNCTIONS_BTTN_MSG", "ADD_FUNCTION_BTTN_MSG", "LIMITED_CALL_TREE_BTTN_MSG",
     "CALLTREE_PREFERENCES_BTTN_MSG"}};

class Routes : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }

    // The titles of the windows shown, for a failure's message.
    std::string shown(Ruduvoz &r) { return r.search("--onlyvisible --name . getwindowname %@"); }

    // The program up on a new project of the shapes, its Project
    // Preferences dialog opened from the Edit Project window's tool bar.
    void openProjectPreferences(Ruduvoz &r)
    {
        ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
        r.work.write("tree/shape.h", kShapeH);
        r.work.write("tree/shape.cpp", kShapeCpp);
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        ASSERT_NE(r.makeProject("shapes", {r.work.path() + "/tree"}), "") << r.dump();
        ASSERT_TRUE(r.menu("File", "Edit Project...")) << r.dump();
        ASSERT_TRUE(r.waitWindow(titleOf("PROJECTVIEW_TITLE", kProject))) << shown(r);
        ASSERT_TRUE(clickBar(r, "ProjectView", 0, 4)) << r.dump();
        ASSERT_TRUE(r.waitWindow(literal(titleOf("PROJECT_PREFERENCES_TITLE")) + ".*")) << shown(r);
        // Places in it count once the server has the dialog where the
        // program's dump says: a window manager shows it first, then the
        // program learns where its frame put it.
        ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("ProjectPreferences", true); })) << r.dump();
    }
    // Project Preferences cancelled, then the Edit Project window under
    // it, and the program left.
    void cancelProjectPreferences(Ruduvoz &r)
    {
        const std::string cancel = tableText("uiftxts", "PUSHBTTN_CANCEL_TXT");
        ASSERT_TRUE(clickLast(r, cancel)) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.widgetsIn("ProjectPreferences").empty(); })) << r.dump();
        ASSERT_TRUE(clickLast(r, cancel)) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.window(titleOf("PROJECTVIEW_TITLE", kProject)) == 0; })) << shown(r);
        EXPECT_TRUE(r.exitAnswering("No"));
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }

    // The buttons of a window's tool bars: the `bar`-th row of buttons
    // (from 0) of the newest window of the shell name, its `index`-th
    // button, placed on the screen (as the dump has it: `shellFound`
    // tells where the dump has its shell).
    bool barButton(Ruduvoz &r, const std::string &shellName, int bar, int index, Widget &found,
                   Widget *shellFound = nullptr)
    {
        auto ws = parse(r.dump());
        size_t shell = ws.size();
        for (size_t i = 0; i < ws.size(); ++i)
            if (ws[i].name == shellName && ws[i].cls == "TopLevelShell" && ws[i].w > 1)
                shell = i;
        if (shell == ws.size())
            return false;
        if (shellFound)
            *shellFound = ws[shell];
        int seenBars = -1;
        for (size_t i = shell + 1; i < ws.size() && ws[i].depth > ws[shell].depth; ++i) {
            if (ws[i].cls != "XmBulletinBoard" || !ws[i].managed)
                continue;
            std::vector<size_t> buttons;
            for (size_t j = i + 1; j < ws.size() && ws[j].depth > ws[i].depth; ++j)
                if (ws[j].depth == ws[i].depth + 1 && (ws[j].cls == "XmPushButton" || ws[j].cls == "XmToggleButton"))
                    buttons.push_back(j);
            if (buttons.empty() || ++seenBars != bar)
                continue;
            if (index >= int(buttons.size()))
                return false;
            size_t b = buttons[size_t(index)];
            found = ws[b];
            for (size_t j = b, depth = ws[b].depth; j-- > shell;)
                if (size_t(ws[j].depth) < depth)
                    found.x += ws[j].x, found.y += ws[j].y, depth = ws[j].depth;
            return true;
        }
        return false;
    }
    // A click on such a button once the server has its window where the
    // dump places it: under a window manager the dump may still give the
    // place the window had before the manager moved it, and the click
    // would land beside the button.
    bool clickBar(Ruduvoz &r, const std::string &shellName, int bar, int index)
    {
        Widget b, shell;
        if (!r.untilOnScreen([&] {
                return barButton(r, shellName, bar, index, b, &shell) && b.sensitive && b.w > 0 &&
                       r.xwatch->placed(shell.x, shell.y, shell.w, shell.h);
            }))
            return false;
        r.xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
        return true;
    }
    // The pointer on each shown, sensitive button of a window's tool bars
    // (an insensitive one shows no tip) until its tip, the text of its key
    // in the tables, is up on the screen; then onto the window's middle
    // below its bars (a list or a canvas), where the tip must go.
    void readTips(Ruduvoz &r, const std::string &shellName, const std::vector<std::vector<std::string>> &bars)
    {
        Widget shell;
        if (!bars.empty()) {
            ASSERT_TRUE(r.untilOnScreen([&] {
                return r.shellOf(shellName, shell) && r.xwatch->placed(shell.x, shell.y, shell.w, shell.h);
            })) << r.dump();
        }
        for (size_t bar = 0; bar < bars.size(); ++bar)
            for (size_t i = 0; i < bars[bar].size(); ++i) {
                const std::string &key = bars[bar][i];
                SCOPED_TRACE(shellName + " bar " + std::to_string(bar) + " button " + std::to_string(i) + " " + key);
                Widget b;
                ASSERT_TRUE(barButton(r, shellName, int(bar), int(i), b)) << r.dump();
                if (!b.sensitive)
                    continue;
                r.xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2));
                std::string text = tableText("uifmsgs", key);
                // The tip's half second may take much longer on a loaded
                // machine; the wait for it to go stays within the 5 s a
                // tip lasts by itself.
                EXPECT_TRUE(r.untilOnScreen([&] { return tipShown(r, text); })) << text << "\n" << r.dump();
                r.xdo("mousemove " + std::to_string(shell.x + shell.w / 2) + " " +
                      std::to_string(shell.y + shell.h * 2 / 3));
                EXPECT_TRUE(r.until([&] { return !tipShown(r, text); }, 5000))
                    << "the tip stays after the pointer left its button";
            }
    }
    // Whether a tip of the text is up: its shell on the screen where the
    // dump places it.
    bool tipShown(Ruduvoz &r, const std::string &text, Widget *where = nullptr)
    {
        auto ws = parse(r.dump());
        for (size_t i = 0; i + 1 < ws.size(); ++i)
            if (ws[i].name == "TipShell" && ws[i].w > 0 && ws[i + 1].label == text &&
                r.xwatch->placed(ws[i].x, ws[i].y, ws[i].w, ws[i].h)) {
                if (where)
                    *where = ws[i];
                return true;
            }
        return false;
    }

    // A click on the last shown button of a label: the one of the newest
    // dialog, which the dump lists after the window it stands on.
    bool clickLast(Ruduvoz &r, const std::string &label)
    {
        Widget b;
        auto last = [&] {
            auto ws = parse(r.dump());
            bool found = false;
            for (size_t i = 0; i < ws.size(); ++i) {
                if (ws[i].label != label || !ws[i].managed || !ws[i].sensitive || ws[i].w <= 0)
                    continue;
                Widget w = ws[i];
                for (size_t j = i, depth = ws[i].depth; j-- > 0 && depth > 0;)
                    if (size_t(ws[j].depth) < depth) {
                        w.x += ws[j].x, w.y += ws[j].y, depth = ws[j].depth;
                        if (ws[j].cls.find("Shell") != std::string::npos)
                            break;
                    }
                b = w, found = true;
            }
            return found;
        };
        if (!r.until(last))
            return false;
        r.xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
        return true;
    }
    // A list window's lines narrowed to a pattern through its Filter box,
    // and the first line left chosen.
    bool chooseFirst(Ruduvoz &r, const std::string &shellName, const std::string &pattern)
    {
        if (!r.enterText(shellName, 0, pattern))
            return false;
        if (!r.until([&] {
                std::string l = r.listIn(shellName);
                return l.find(" items=1 ") != std::string::npos;
            }))
            return false;
        return r.clickFirstLine(shellName) &&
               r.until([&] { return r.listIn(shellName).find(" selected=1") != std::string::npos; });
    }
    // The window of a title brought to the front (a click on its frame).
    bool front(Ruduvoz &r, const std::string &title) { return r.raise(title); }

    // Takes every route in turn: the window shows, is photographed and is
    // closed again.
    void take(Ruduvoz &r, const std::vector<Route> &routes)
    {
        for (const Route &route : routes) {
            SCOPED_TRACE(route.name);
            ASSERT_TRUE(route.open()) << r.dump();
            ASSERT_TRUE(r.waitWindow(route.title)) << route.title << " did not come; shown:\n" << shown(r) << r.dump();
            r.shot("routes-" + route.name + suffix());
            if (!route.words.empty()) {
                std::map<std::string, int> g;
                std::istringstream lines(r.xdo("getwindowgeometry --shell " + std::to_string(r.window(route.title))));
                for (std::string line; std::getline(lines, line);)
                    if (size_t eq = line.find('='); eq != std::string::npos)
                        g[line.substr(0, eq)] = atoi(line.c_str() + eq + 1);
                std::vector<std::string> expected;
                for (const std::string &text : route.words)
                    for (const std::string &w : words(text))
                        expected.push_back(w);
                std::string read = ocr(artifact("routes-" + route.name + suffix()), std::max(0, g["X"]),
                                       std::max(0, g["Y"]), g["WIDTH"], g["HEIGHT"]);
                EXPECT_EQ(unread(expected, read), std::vector<std::string>{}) << "read:\n" << read;
            }
            ASSERT_NO_FATAL_FAILURE(readTips(r, route.shell, route.tips));
            ASSERT_NO_FATAL_FAILURE(take(r, route.inside));
            if (route.close) {
                ASSERT_TRUE(route.close()) << r.dump();
            } else {
                r.xwatch->wmClose(r.window(route.title));
            }
            ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window(route.title) == 0; }))
                << route.title << " stays; shown:\n" << shown(r);
        }
    }
};

TEST_P(Routes, EveryWindowOfAProjectOpensTheUsersWay)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", kShapeH);
    r.work.write("tree/shape.cpp", kShapeCpp);
    r.work.write("tree/main.cpp", kMainCpp);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("shapes", {r.work.path() + "/tree"}), "") << r.dump();
    ASSERT_NO_FATAL_FAILURE(readTips(r, "AppVizoView", {kMainTips}));
    const std::string ok = tableText("uiftxts", "PUSHBTTN_OK_TXT"), cancel = tableText("uiftxts", "PUSHBTTN_CANCEL_TXT");
    auto menu = [&](const char *title, const char *item, const char *within = "") {
        return [&r, title, item, within] { return r.menu(title, item, within); };
    };
    auto press = [&](const std::string &label, const std::string &within = "") {
        return [this, &r, label, within] { return within.empty() ? clickLast(r, label) : r.click(label, within); };
    };

    // The main window's own dialogs and the views of its Display menu.
    const std::string find = literal(titleOf("FIND_TITLE")), choose = literal(titleOf("LIST_DIALOG_TITLE"));
    // The chooser's buttons, read whole under the list.
    const std::vector<std::string> chooserWords = {
        tableText("uiftxts", "PUSHBTTN_FIND_TXT"), tableText("uiftxts", "PUSHBTTN_REPEATFIND_TXT"),
        tableText("uiftxts", "PUSHBTTN_CANCEL_TXT")};
    auto closeFind = press(cancel, "FindSelection");
    take(r, {
        {"threads", menu("File", "Threads..."), literal(titleOf("THREADS_TITLE")) + ".*", press(cancel)},
        {"signals", menu("Options", "Signals..."), literal(tableText("uifttls", "SIGNALS_TITLE", {"Ruduvoz"})) + ".*",
         press(cancel)},
        {"load-executable", menu("File", "Load Executable..."), literal(titleOf("LOAD_EXECUTABLE_TITLE")), press(cancel)},
        {"edit-project", menu("File", "Edit Project..."), literal(titleOf("PROJECTVIEW_TITLE", kProject)), press(cancel),
         {{"project-preferences", [&] { return clickBar(r, "ProjectView", 0, 4); },
           literal(titleOf("PROJECT_PREFERENCES_TITLE")) + ".*", press(cancel)},
          {"add-with-subdirectories", [&] { return clickBar(r, "ProjectView", 0, 1); },
           literal(titleOf("SELECT_DIRECTORY_TO_ADD_WITH_SUBDIRECTORY_TITLE")), press(cancel)}},
         "ProjectView", kProjectTips},
        // It has no close of the window manager's: from its introduction
        // on to its choice of topics, told not to show itself, then Done.
        {"assistant", [&] { return r.menu("Options", "Assistant...") && r.answer(ok); },
         literal(tableText("uifttls", "ASSISTANT_TITLE", {"Ruduvoz"})) + ".*",
         [&] {
             return clickLast(r, tableText("uiftxts", "PUSHBTTN_CONTINUE_TXT")) &&
                    clickLast(r, tableText("uiftxts", "ASS_DONT_SHOW_ASSISTANT_TXT")) &&
                    clickLast(r, tableText("uiftxts", "PUSHBTTN_DONE_TXT"));
         }},
        {"filter-files", menu("Display", "Filter Files"), literal(titleOf("DYNAMIC_FILTERS_TITLE")) + ".*", nullptr,
         {{"filter-editor", [&] { return r.menu("Filters", "New filter file...", "FilterView") && r.answer(ok); },
           literal(titleOf("FILTER_EDITOR_TITLE")) + ".*"},
          {"filter-directory", menu("Filters", "Filter directory...", "FilterView"),
           literal(titleOf("SELECT_DIRECTORY_TITLE")), press(cancel)}}},
        {"activity-set", menu("Display", "Activity Set"), literal(titleOf("ACTIVITY_SET_TITLE")) + ".*", nullptr,
         {{"activity-set-load", menu("File", "Load...", "ActivitySet"), literal(titleOf("LOAD_ACTIVITY_SET_TITLE")),
           press(cancel)}}},
        {"cluster-view", menu("Display", "Cluster View"), literal(titleOf("CLUSTER_VIEW_TITLE", kProject)), nullptr,
         {{"cluster-settings", menu("View", "Clusters...", "ClusterView"), literal(titleOf("CLUSTERS_TITLE")) + ".*",
           press(cancel)}}},
        {"message-view", menu("Display", "Message View"), literal(titleOf("MESSAGE_VIEW_TITLE")) + ".*", nullptr,
         {{"message-options", menu("View", "Message options...", "MessageView"),
           literal(titleOf("MESSAGE_OPTIONS_TITLE")) + ".*", press(cancel)}}},
        {"stack-view", menu("Display", "Stack View"), literal(titleOf("STACK_VIEW_TITLE")) + ".*"},
        {"ordered-view", menu("Display", "Ordered View"), literal(titleOf("ORDERED_VIEW_TITLE")) + ".*", nullptr,
         {{"ordered-preferences", menu("View", "View Preferences...", "OrderedView"),
           literal(titleOf("ORDERED_VIEW_PREFS_TITLE")) + ".*", press(cancel)}}},
        {"creation-tree", menu("Display", "Creation Tree"), literal(titleOf("CREATION_VIEW_TITLE")) + ".*", nullptr,
         {{"creation-preferences", menu("View", "View Preferences...", "CreationView"),
           literal(titleOf("CREATION_VIEW_PREFS_TITLE")) + ".*", press(cancel)}}},
        {"reference-tree", menu("Display", "Reference Tree"), literal(titleOf("REFERENCE_VIEW_TITLE")) + ".*", nullptr,
         {{"reference-preferences", menu("View", "View Preferences...", "ReferenceView"),
           literal(titleOf("REFERENCE_VIEW_PREFS_TITLE")) + ".*", press(cancel)}}},
    });

    // From the class list, on the class Shape: its tool bar's buttons.
    const std::string symbols = " for " + tableText("uifttls", "SYMBOLLIST_TITLE") + " - ";
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", kProject))) << shown(r);
    ASSERT_TRUE(chooseFirst(r, "ClassList", "Shape")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(readTips(r, "ClassList", kClassListTips));
    take(r, {
        {"class-member-functions", [&] { return clickBar(r, "ClassList", 0, 1); },
         literal(titleOf("CLASS_MEMBER_FUNCTIONSLIST_TITLE", "Shape")), nullptr,
         {{"function-list-preferences", menu("Actions", "Preferences...", "MethodList"),
           literal(titleOf("METHOD_PREFERENCES_TITLE")), press(cancel)}}},
        {"class-data-members", [&] { return clickBar(r, "ClassList", 0, 2); },
         literal(tableText("uifttls", "CLASS_DATA_MEMBERSLIST_TITLE", {"Shape"}))},
        {"class-enumerations", [&] { return clickBar(r, "ClassList", 0, 3); }, ".*" + literal(symbols + "Shape")},
        {"class-constants", [&] { return clickBar(r, "ClassList", 0, 4); }, ".*" + literal(symbols + "Shape")},
        {"class-tree-preferences-list", [&] { return clickBar(r, "ClassList", 0, 7); },
         literal(titleOf("CLASSTREE_PREFERENCES_TITLE")), press(cancel)},
    });
    ASSERT_TRUE(r.click("ClassListBtn"));

    // From the module list, on the module shape.cpp.
    ASSERT_TRUE(r.click("ModuleListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("MODULELIST_TITLE", kProject))) << shown(r);
    ASSERT_TRUE(chooseFirst(r, "ModuleList", "*shape.cpp")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(readTips(r, "ModuleList", kModuleListTips));
    take(r, {
        {"module-files", [&] { return clickBar(r, "ModuleList", 0, 1); }, literal(titleOf("FILELIST_TITLE")) + " - .*shape.cpp"},
        {"module-functions", [&] { return clickBar(r, "ModuleList", 0, 2); },
         literal(titleOf("MODULE_MEMBER_FUNCTIONSLIST_TITLE")) + " - .*shape.cpp"},
        {"module-macros", [&] { return clickBar(r, "ModuleList", 0, 5); }, ".*" + literal(symbols) + ".*shape.cpp"},
    });
    ASSERT_TRUE(r.click("ModuleListBtn"));

    // From the file list: the functions of shape.cpp and its Source View;
    // the macros of shape.h.
    ASSERT_TRUE(r.click("FilesBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", kProject))) << shown(r);
    ASSERT_TRUE(chooseFirst(r, "FileList", "*shape.cpp")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(readTips(r, "FileList", kFileListTips));
    take(r, {
        {"file-functions", [&] { return clickBar(r, "FileList", 0, 1); },
         literal(titleOf("FILE_MEMBER_FUNCTIONSLIST_TITLE")) + " - .*shape.cpp"},
        // Its pop-up's stop points need the program's table of lines with
        // code, which a project has not: none of them is offered here.
        {"file-source", menu("Actions", "Source", "FileList"), literal(titleOf("SOURCE_VIEW_TITLE")) + ".*"},
    });
    ASSERT_TRUE(chooseFirst(r, "FileList", "*shape.h")) << r.dump();
    take(r, {{"file-macros", [&] { return clickBar(r, "FileList", 0, 4); }, ".*" + literal(symbols) + ".*shape.h"}});
    ASSERT_TRUE(r.click("FilesBtn"));

    // From the Class View, on the class Shape chosen through its find box.
    ASSERT_TRUE(r.click("ClassViewBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASS_VIEW_TITLE", kProject))) << shown(r);
    ASSERT_TRUE(r.enterText("AppClassView", 0, "Shape")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(readTips(r, "AppClassView", kClassViewTips));
    auto shiftOnCanvas = [&](const std::string &shellName) {
        return [&r, shellName] {
            Widget canvas;
            if (!r.inWindow(shellName, "XmDrawingArea", 1, canvas))
                return false;
            r.xdo("mousemove " + std::to_string(canvas.x + canvas.w - 5) + " " +
                  std::to_string(canvas.y + canvas.h - 5));
            r.xdo("key shift");
            return true;
        };
    };
    take(r, {
        // A cluster is made of the classes selected (the find box only
        // makes a class the current one).
        {"new-cluster",
         [&] { return r.menu("Select", "Select all", "AppClassView") && r.menu("Classes", "New cluster...", "AppClassView"); },
         literal(titleOf("CLUSTER_NAME_TITLE")), press(cancel)},
        {"class-view-member-functions", menu("Actions", "Member functions", "AppClassView"),
         literal(titleOf("CLASS_MEMBER_FUNCTIONS_VIEW_TITLE", "Shape"))},
        {"class-view-data-members", menu("Actions", "Data members", "AppClassView"),
         literal(tableText("uifttls", "CLASS_DATA_MEMBERSLIST_TITLE", {"Shape"}))},
        {"limited-class-view", menu("Actions", "Limited class view", "AppClassView"),
         literal(titleOf("LIMITED_CLASS_VIEW_TITLE")) + ".*"},
        {"class-tree-preferences", menu("Actions", "Preferences...", "AppClassView"),
         literal(titleOf("CLASSTREE_PREFERENCES_TITLE")), press(cancel)},
        {"class-view-preferences", menu("Options", "View preferences...", "AppClassView"),
         literal(titleOf("CLASS_VIEW_PREFS_TITLE")) + ".*", press(cancel)},
        {"class-view-find", menu("Search", "Find...", "AppClassView"), find, closeFind},
        {"class-view-choose", shiftOnCanvas("AppClassView"), choose, press(cancel), {}, {}, {}, chooserWords},
    });
    ASSERT_TRUE(r.click("ClassViewBtn"));

    // From the call tree, on main() chosen through its find box.
    ASSERT_TRUE(r.click("FuncTreeBtn"));
    ASSERT_TRUE(r.answer(ok)) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("CALLTREE_VIEW_TITLE", kProject))) << shown(r);
    ASSERT_TRUE(r.enterText("CallTreeView", 0, "main")) << r.dump();
    ASSERT_NO_FATAL_FAILURE(readTips(r, "CallTreeView", kCallTreeTips));
    take(r, {
        {"call-tree-preferences", menu("Actions", "Preferences...", "CallTreeView"),
         literal(titleOf("CALLTREE_PREFERENCES_TITLE")), press(cancel)},
        {"function-call-tree", menu("Actions", "Function call tree", "CallTreeView"),
         literal(titleOf("SECONDARY_CALLTREE_VIEW_TITLE")) + ".*"},
        {"add-function", menu("Actions", "Add function...", "CallTreeView"), literal(titleOf("SELECT_FUNCTION_TITLE")),
         press(cancel)},
        {"call-tree-find", menu("Search", "Find...", "CallTreeView"), find, closeFind},
        {"call-tree-choose", shiftOnCanvas("CallTreeView"), choose, press(cancel), {}, {}, {}, chooserWords},
    });
    ASSERT_TRUE(r.click("FuncTreeBtn"));

    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Project Preferences, opened from the Edit Project window's tool bar:
// each check box's and radio button's label starts just right of its box,
// as Motif toggles are read. Centred in the dialog's full-width rows the
// texts stood far from the boxes they name.
TEST_P(Routes, ProjectPreferencesLabelsStartBesideTheirBoxes)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openProjectPreferences(r));
    std::vector<Widget> toggles;
    ASSERT_TRUE(r.until([&] {
        toggles = r.widgetsIn("ProjectPreferences", "XmToggleButton");
        return toggles.size() >= 4;   // four check boxes, three levels
    })) << r.dump();
    // A toggle's dark columns, inside its focus highlight: the box's
    // shadow first, at the toggle's start, then a gap, then its text's
    // ink. The gap is where the label starts right of the box.
    auto gapAfterBox = [&](const Widget &t) {
        auto px = r.xwatch->pixels(t.x, t.y, t.w, t.h);
        const int edge = 3;
        auto level = [](unsigned long p) { return int(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)); };
        // Darker than the toggle's background by a shadow's step at least:
        // the box's bottom shadow and the text, not its light top shadow.
        std::map<unsigned long, int> seen;
        for (unsigned long p : px)
            ++seen[p];
        unsigned long background = 0;
        for (auto &[p, n] : seen)
            if (n > seen[background])
                background = p;
        std::vector<bool> dark(size_t(std::max(t.w, 0)), false);
        for (int y = edge; y < t.h - edge && !px.empty(); ++y)
            for (int x = edge; x < t.w - edge; ++x)
                if (level(px[size_t(y) * size_t(t.w) + size_t(x)]) < level(background) - 120)
                    dark[size_t(x)] = true;
        int x = edge;
        while (x < t.w && !dark[size_t(x)])
            ++x;
        if (x > edge + 12)
            return -1;   // no box at the start
        while (x < t.w && dark[size_t(x)])
            ++x;
        int ink = x;
        while (ink < t.w && !dark[size_t(ink)])
            ++ink;
        return ink < t.w ? ink - x : -1;
    };
    r.shot("project-preferences-labels" + suffix());
    for (const Widget &t : toggles) {
        SCOPED_TRACE(t.line);
        int gap = -1;
        // Until the toggle is drawn (its box and some text), 10 s at most.
        r.xwatch->waitFor([&] { return (gap = gapAfterBox(t)) > 0; }, 10000);
        EXPECT_GT(gap, 0) << "no box and text found at " << t.x << "," << t.y;
        EXPECT_LE(gap, 14) << "the label starts " << gap << " pixels right of its box";
    }
    ASSERT_NO_FATAL_FAILURE(cancelProjectPreferences(r));
}

// The verbosity levels of Project Preferences, radio buttons of one
// group: the chosen one's diamond is filled, its inside standing clearly
// apart from the dialog's grey, the others' empty; a click on another
// level at its place moves the fill there. Filled in Motif's select
// colour, a shade darker than the grey, the chosen level looked like the
// others.
TEST_P(Routes, TheChosenLevelOfProjectPreferencesIsFilled)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(openProjectPreferences(r));
    const char *keys[3] = {"PROJPREFS_NORMAL_TXT", "PROJPREFS_FULL_TXT", "PROJPREFS_VERBOSE_TXT"};
    Widget levels[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(r.until([&] { return r.find(tableText("uiftxts", keys[i]), levels[i], "ProjectPreferences") &&
                                         levels[i].w > 0; }))
            << r.dump();
    celvane::test::Indicator seen[3];
    // Only level `chosen` on, in the dump and on the screen.
    auto shows = [&](int chosen) {
        bool states = r.until([&] {
            for (int i = 0; i < 3; ++i) {
                Widget now;
                if (!r.find(tableText("uiftxts", keys[i]), now, "ProjectPreferences") ||
                    Ruduvoz::valueOf(now) != (i == chosen ? "on" : "off"))
                    return false;
                // Where it stands now: the dialog may still be taking its
                // place when it first shows.
                levels[i] = now;
            }
            return true;
        });
        return states && r.xwatch->waitFor(
                             [&] {
                                 bool ok = true;
                                 for (int i = 0; i < 3; ++i) {
                                     const Widget &b = levels[i];
                                     seen[i] = celvane::test::diamondOf(r.xwatch->pixels(b.x, b.y, b.w, b.h), b.w, b.h);
                                     ok = ok && seen[i].side >= 8 && (i == chosen ? seen[i].marks > 0 : seen[i].marks == 0);
                                 }
                                 return ok;
                             },
                             10000);
    };
    auto report = [&] {
        std::string out;
        for (int i = 0; i < 3; ++i)
            out += std::string(keys[i]) + ": " + std::to_string(seen[i].marks) + " marked pixels in a diamond of " +
                   std::to_string(seen[i].side) + "; ";
        return out;
    };
    // A new project parses at the normal level.
    bool first = shows(0);
    r.shot("project-preferences-level-normal" + suffix());
    EXPECT_TRUE(first) << report();
    for (int chosen : {2, 1}) {
        SCOPED_TRACE(keys[chosen]);
        Widget now;
        if (r.find(tableText("uiftxts", keys[chosen]), now, "ProjectPreferences"))
            levels[chosen] = now;
        r.clickOn(levels[chosen]);
        bool moved = shows(chosen);
        r.shot(std::string("project-preferences-level-") + (chosen == 2 ? "verbose" : "full") + suffix());
        EXPECT_TRUE(moved) << report();
    }
    ASSERT_NO_FATAL_FAILURE(cancelProjectPreferences(r));
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Routes, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Mwm" : "Plain"; });

}  // namespace
