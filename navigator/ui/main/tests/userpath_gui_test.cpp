// The navigator's features as a user reaches them in the shipped program:
// ruduvoz under Xvfb (and under mwm) with a fresh HOME and no profile, a
// small project made through File/New Project and parsed by kstrndb, then
// each feature through its button, key or menu item: the tool bar's view
// buttons each open their own view, Ctrl+F in a list window opens the Find
// dialog and finds, Help/About shows the About box, and a console line
// shows no tab.
#include "ruduvozdriver.h"


#include <cstdio>
#include <map>
#include <sys/stat.h>

using namespace ruduvoztest;

namespace {


class UserPath : public ::testing::TestWithParam<bool> {
protected:
    // A project of `dir` made through the menus and parsed; its path.
    std::string makeProject(Ruduvoz &r, const std::string &name, const std::string &dir)
    {
        EXPECT_TRUE(r.menu("File", "New Project...")) << r.dump();
        EXPECT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
        EXPECT_TRUE(r.typeSelection(r.work.path() + "/" + name)) << r.dump();
        r.xdo("key Return");
        EXPECT_TRUE(r.waitWindow(titleOf("PROJECTVIEW_TITLE", name + ".PRJ"), 60000)) << r.dump();
        EXPECT_EQ(r.addThroughProjectBar(0, {dir}), "") << r.dump();
        EXPECT_TRUE(r.answer("OK"));
        std::string project = r.work.path() + "/" + name + ".PRJ";
        EXPECT_TRUE(r.until([&] { return r.dump().find("last=\"" + tableText("uifmsgs", "OPENED_PROJECT_MSG") + " " + project + "\"") != std::string::npos; },
                            120000))
            << r.dump();
        return project;
    }
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }
};

// Each view button of the main tool bar opens its own view, titled with
// the view's name and the project, and a second click closes it again.
TEST_P(UserPath, EachToolBarViewButtonOpensItsOwnView)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", "class Shape { public: virtual int area(); };\n"
                                 "class Square : public Shape { public: int area(); };\n");
    r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return 0; }\n"
                                   "int Square::area() { return Shape::area() + 1; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    makeProject(r, "shapes", r.work.path() + "/tree");
    const struct {
        const char *button;
        std::string title;
    } views[] = {{"ClassListBtn", titleOf("CLASSLIST_TITLE", "shapes.PRJ")},
                 {"ClassViewBtn", titleOf("CLASS_VIEW_TITLE", "shapes.PRJ")},
                 {"FuncBtn", titleOf("FUNCTIONSLIST_TITLE", "shapes.PRJ")},
                 {"FuncTreeBtn", titleOf("CALLTREE_VIEW_TITLE", "shapes.PRJ")},
                 {"ModuleListBtn", titleOf("MODULELIST_TITLE", "shapes.PRJ")},
                 {"FilesBtn", titleOf("FILELIST_TITLE", "shapes.PRJ")}};
    const std::map<std::string, std::string> listShells = {{"ClassListBtn", "ClassList"},
                                                           {"FuncBtn", "MethodList"},
                                                           {"ModuleListBtn", "ModuleList"},
                                                           {"FilesBtn", "FileList"}};
    for (auto &v : views) {
        SCOPED_TRACE(v.button);
        ASSERT_TRUE(r.click(v.button));
        ASSERT_TRUE(r.waitWindow(v.title)) << r.dump();
        // A list window opens showing a dozen lines, its Filter field
        // wide enough for 25 letters.
        if (auto shell = listShells.find(v.button); shell != listShells.end()) {
            ASSERT_TRUE(r.until([&] { return r.listIn(shell->second).find(" visible=") != std::string::npos; }));
            std::string list = r.listIn(shell->second);
            EXPECT_GE(atoi(list.c_str() + list.find(" visible=") + 9), 12) << list;
            Widget field;
            ASSERT_TRUE(r.inWindow(shell->second, "XmTextField", 0, field)) << r.dump();
            int letter = r.fontOf(field).second;
            EXPECT_GT(letter, 0) << field.line;
            EXPECT_GE(field.w, 25 * letter) << "a Filter field of " << field.w << " pixels, letters of " << letter;
            EXPECT_EQ(r.cutFields(), "");
        }
        // The call tree asks for its function first: the first offered.
        if (std::string(v.button) == "FuncTreeBtn") {
            ASSERT_TRUE(r.answer("OK")) << r.dump();
        }
        // Beside the main window: at most a third of it hidden (on this
        // screen a window of that size fits nowhere quite clear of it).
        EXPECT_LT(r.hidden(r.window(v.title), r.window("Ruduvoz.*")), 0.34) << v.title << " over the main window";
        // The one window the button stands for, no other view with it.
        for (auto &other : views) {
            if (&other != &v) {
                EXPECT_EQ(r.window(other.title), 0ul) << other.title << " opened by " << v.button;
            }
        }
        r.shot(std::string("button-") + v.button + suffix());
        ASSERT_TRUE(r.click(v.button));
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(v.title) == 0; }, 20000)) << v.title << " stays";
    }
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// In a list window Ctrl+F opens the Find dialog, and what is typed there
// and entered selects the line; Help/About shows the About box until OK;
// the console shows a file name with a tab in it with a blank instead.
TEST_P(UserPath, FindInAListTheAboutBoxAndTheConsole)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", "class Shape { public: virtual int area(); };\n"
                                 "class Circle : public Shape { public: int area(); };\n"
                                 "class Square : public Shape { public: int area(); };\n");
    r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return 0; }\n");
    r.work.write("tree/tab\tfile.cpp", "int tabbed() { return 1; }\n");
    r.work.write("tree/caf\xc3\xa9.cpp", "int accented() { return 2; }\n");   // UTF-8, as file names come
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    std::string tree = r.work.path() + "/tree";
    makeProject(r, "shapes", tree);

    // The console: the parse of the file named with a tab, a blank for it.
    std::string lists = r.dump(true);
    EXPECT_NE(lists.find("parsing " + tree + "/tab file.cpp"), std::string::npos) << lists;
    EXPECT_EQ(lists.find("tab\tfile.cpp"), std::string::npos) << "a tab in a console line";
    // The accented name in the console's Latin-1 font as one letter, not
    // as the two bytes of its UTF-8 (the program runs in the C locale).
    EXPECT_NE(lists.find("parsing " + tree + "/caf\xe9.cpp"), std::string::npos) << lists;
    EXPECT_EQ(lists.find("parsing " + tree + "/caf\xc3\xa9.cpp"), std::string::npos) << "UTF-8 shown byte by byte";

    // The class list, Ctrl+F in its list.
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "shapes.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=4") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("ClassList"));
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=1") != std::string::npos; })) << r.dump();
    r.xdo("key ctrl+f");
    std::string findTitle = tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIND_TITLE")});
    ASSERT_TRUE(r.waitWindow(findTitle)) << findTitle << "\n" << r.dump();
    ASSERT_TRUE(r.enterText("FindSelection", 0, "Square")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=3") != std::string::npos; }))
        << r.dump();
    r.shot("find-in-class-list" + suffix());
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(findTitle) == 0; }, 10000)) << "the Find dialog stays";

    // Help/About: titled and worded from the tables, gone with OK.
    ASSERT_TRUE(r.menu("Help", "About Ruduvoz...")) << r.dump();
    std::string aboutTitle = tableText("uifttls", "ABOUT_TITLE", {"Ruduvoz"});
    ASSERT_TRUE(r.waitWindow(aboutTitle)) << aboutTitle << "\n" << r.dump();
    std::string head = tableText("uifmsgs", "ABOUT_MSG", {"Ruduvoz (TM)", "@"});
    head = head.substr(0, head.find('@'));
    ASSERT_TRUE(r.until([&] {
        for (auto &w : parse(r.dump()))
            if (w.cls == "XmLabel" && w.managed && w.label.compare(0, head.size(), head) == 0)
                return true;
        return false;
    })) << head << "\n" << r.dump();
    r.shot("about" + suffix());
    ASSERT_TRUE(r.answer("OK"));
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(aboutTitle) == 0; }, 10000)) << "the About box stays";

    // The file list's Actions/Source: the chosen file in a Source View, a
    // line of the list for each of its lines.
    ASSERT_TRUE(r.click("FilesBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", "shapes.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find("shape.cpp\"") != std::string::npos; })) << r.dump();
    std::string files = r.listIn("FileList");
    size_t at = files.find("line=\"");
    ASSERT_NE(at, std::string::npos) << files;
    std::string first = files.substr(at + 6, files.find('"', at + 6) - at - 6);
    first = first.substr(first.find_first_not_of(' '));
    ASSERT_TRUE(r.clickFirstLine("FileList"));
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(" selected=1") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Source", "FileList")) << r.dump();
    std::string text = readFile(first);
    std::string firstLine = text.substr(0, text.find('\n'));
    ASSERT_TRUE(r.until([&] { return r.listIn("SourceView").find("line=\"     " + firstLine + "\"") != std::string::npos; }))
        << first << ": " << firstLine << "\n" << r.dump();
    r.shot("source-view-from-file-list" + suffix());

    // Find in Files from the file list: the hits open in a window beside
    // the file list, not over it.
    ASSERT_TRUE(r.enterText("FileList", 2, "return")) << r.dump();   // in the file chosen above
    std::string fifTitle =
        tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIFLIST_TITLE")}) + " .return: .* matches found.*";
    ASSERT_TRUE(r.waitWindow(fifTitle)) << fifTitle << "\n" << r.dump();
    EXPECT_LT(r.hidden(r.window(fifTitle), r.window(titleOf("FILELIST_TITLE", "shapes.PRJ"))), 0.25);
    r.shot("find-in-files" + suffix());

    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// With no project the six view buttons are disabled: each shows its
// picture whole and in its place, the same margin on every side of it
// inside the button (a disabled toggle once drew it shifted and cut).
TEST_P(UserPath, DisabledViewButtonsShowTheirPicturesWholeAndInPlace)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Display *d = XOpenDisplay(r.x->display().c_str());
    ASSERT_NE(d, nullptr);
    for (const char *name : {"ClassListBtn", "ClassViewBtn", "FuncBtn", "FuncTreeBtn", "ModuleListBtn", "FilesBtn"}) {
        SCOPED_TRACE(name);
        Widget b;
        ASSERT_TRUE(r.until([&] { return r.find(name, b) && !b.sensitive && b.w > 8; })) << r.dump();
        int left = b.w, right = -1, top = b.h, bottom = -1;
        // The picture's box on the screen: what differs from the button's
        // face (the colour just inside its shadow). A busy server draws it
        // a moment after the button is there.
        auto measure = [&] {
            XSync(d, False);
            XImage *img = XGetImage(d, DefaultRootWindow(d), b.x, b.y, unsigned(b.w), unsigned(b.h), AllPlanes, ZPixmap);
            if (!img)
                return false;
            unsigned long face = XGetPixel(img, 2, 2);
            left = b.w, right = -1, top = b.h, bottom = -1;
            for (int y = 2; y < b.h - 2; ++y)
                for (int x = 2; x < b.w - 2; ++x)
                    if (XGetPixel(img, x, y) != face) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            XDestroyImage(img);
            return right >= left;
        };
        // Nothing the test's connection hears tells of the drawing: looked
        // at again every 50 ms, 10 s at most.
        for (int i = 0; i < 200 && !measure(); ++i)
            usleep(50000);
        ASSERT_GE(right, left) << "no picture";
        EXPECT_LE(std::abs(left - (b.w - 1 - right)), 1) << "left " << left << ", right " << b.w - 1 - right;
        EXPECT_LE(std::abs(top - (b.h - 1 - bottom)), 1) << "top " << top << ", bottom " << b.h - 1 - bottom;
    }
    XCloseDisplay(d);
    r.shot("disabled-view-buttons" + suffix());
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, UserPath, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Mwm" : "Plain"; });

}  // namespace
