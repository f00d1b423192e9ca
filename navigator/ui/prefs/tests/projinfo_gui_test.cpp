// The Project Information window under Xvfb (and mwm): its lists filled
// from a hand-written project file, directories and include paths added as
// the file dialog hands them over, a directory with ";" or one that is
// gone refused with a message naming it, duplicates kept once, deletion,
// and what OK and Cancel leave in the project file.
#include "kitgui.h"

#include <appdb/appinfo.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <prefs/projinfo.h>


#include <algorithm>
#include <sys/stat.h>

using namespace kitgui;

namespace {

struct Client : VObject {
    int done = 0;
    long left(VObject &)
    {
        ++done;
        return 0;
    }
};

class ProjectInfoGui : public KitGui {
protected:
    void TearDown() override
    {
        closer.reset();
        delete win;
        if (handle >= 0)
            FreeProfile(handle);
        if (rc_handle >= 0)
            FreeProfile(rc_handle);
        AppInfo::set_user_profile(nullptr);
        navkit_hooks().addDirectory = nullptr;
        KitGui::TearDown();
    }
    void open(const std::string &lines)
    {
        start();
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        top = home_.path() + "/tree";
        for (const char *d : {"", "/src", "/src/util", "/include", "/a;b"})
            ASSERT_EQ(mkdir((top + d).c_str(), 0700), 0) << d;
        std::string rc = home_.write(".ruduvozrc", "");
        rc_handle = CreateProfile(rc.c_str(), "test");
        AppInfo::set_user_profile(rc.c_str());
        prj = home_.write("demo.PRJ", lines);
        handle = CreateProfile(prj.c_str(), "test");
        navkit_hooks().addDirectory = VizoAppDirAdd;
        // The refusals are messages the user closes: read, then closed.
        closer = std::make_unique<Every>(100, [this] {
            VWindow *m = notifier.currentModal();
            if (m && m->isA(&VReportCls)) {
                refusals.push_back(win ? win->last_refusal() : "");
                static_cast<VDialog *>(m)->cancel();
            }
        });
        set_motif_resource(35);
        win = new ProjectInfo(nullptr, prj.c_str(), "demo", &client, static_cast<method>(&Client::left), 0);
        ASSERT_TRUE(waitFor([&] { return XtIsRealized(win->outer()); }));
    }
    std::vector<std::string> lines(QRKListBox *l)
    {
        std::vector<std::string> out;
        for (int i = 0; l && i < l->count(); ++i)
            out.push_back(l->stringAt(i).gets());
        return out;
    }
    ProjectInfo *win = nullptr;
    std::vector<std::string> refusals;   // the messages shown, in order
    std::unique_ptr<Every> closer;
    Client client;
    std::string top, prj;
    int handle = -1, rc_handle = -1;
};

TEST_F(ProjectInfoGui, DirectoriesAddedRefusedAndWrittenOnOk)
{
    ASSERT_NO_FATAL_FAILURE(open("Directories:Length = 10\nDirectories:List = /old/one;\n"));
    EXPECT_EQ(lines(win->list), std::vector<std::string>{"/old/one"});
    EXPECT_TRUE(lines(win->second_list).empty());

    // Directories as the file dialog hands them over: the one holding ";"
    // and the one that is gone refused with a message naming them, a
    // trailing "/" dropped, one already there kept once.
    for (const char *d : {"/src", "/a;b", "/src/util/", "/gone", "/include", "/src/"})
        win->add_selected_directory((top + d).c_str());
    EXPECT_EQ(refusals, (std::vector<std::string>{"A directory name holding \";\" cannot be sent to the engine: " + top +
                                                      "/a;b",
                                                  "The directory no longer exists: " + top + "/gone"}));
    EXPECT_EQ(lines(win->list),
              (std::vector<std::string>{"/old/one", top + "/src", top + "/src/util", top + "/include"}));
    EXPECT_TRUE(win->add_selected_include_path((top + "/include").c_str()));
    EXPECT_EQ(lines(win->second_list), std::vector<std::string>{top + "/include"});
    // The Add Directory route adds only while a choice for a list is open.
    VizoAppDirAdd((top + "/src/util").c_str());
    EXPECT_EQ(win->list->count(), 4);
    // The old entry and the include directory are deleted.
    win->list->selectItem(3);
    win->delete_directory(*win);
    win->list->selectItem(0);
    win->delete_directory(*win);
    settle(100);
    shot("project-information");

    click(win->ok_button->widget());
    ASSERT_TRUE(waitFor([&] { return client.done == 1; }));
    EXPECT_EQ(win->accepted(), 1);
    EXPECT_EQ(win->directories(), (TextList{top + "/src", top + "/src/util"}));
    std::string dirs = top + "/src;" + top + "/src/util;";
    std::string inc = top + "/include;";
    std::string text = readFile(prj);
    EXPECT_NE(text.find("Directories:Length = " + std::to_string(dirs.size()) + "\nDirectories:List = " + dirs + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("IncludePaths:Length = " + std::to_string(inc.size()) + "\nIncludePaths:List = " + inc + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("LastAdded:Directory = " + top + "/include\n"), std::string::npos) << text;
}

TEST_F(ProjectInfoGui, CancelWritesNoLists)
{
    ASSERT_NO_FATAL_FAILURE(open("Directories:Length = 10\nDirectories:List = /old/one;\n"));
    EXPECT_TRUE(win->add_selected_directory((top + "/src").c_str()));
    click(win->cancel_button->widget());
    ASSERT_TRUE(waitFor([&] { return client.done == 1; }));
    EXPECT_EQ(win->accepted(), 0);
    std::string text = readFile(prj);
    EXPECT_NE(text.find("Directories:List = /old/one;\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Directories:List = /old/one;" + top), std::string::npos) << text;
}

// With subdirectories: the directory handed over by the file dialog, then
// every directory below it that the list lacks (one already listed stays
// where it is, one holding ";" is refused, naming it).
TEST_F(ProjectInfoGui, AddWithSubdirectoriesAppendsEveryDirectoryBelow)
{
    ASSERT_NO_FATAL_FAILURE(open(""));
    ASSERT_TRUE(win->add_selected_directory((top + "/src/util").c_str()));
    // The file dialog is modal: its Add Directory route is taken from
    // inside it, then it is cancelled.
    Every chooser(100, [this] {
        VWindow *m = notifier.currentModal();
        if (m && m->isA(&VFileSelectCls)) {
            VizoAppDirAdd(top.c_str());
            if (notifier.currentModal() == m)
                static_cast<VDialog *>(m)->cancel();
        }
    });
    win->add_directories(*win);
    std::vector<std::string> got = lines(win->list);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], top + "/src/util");
    EXPECT_EQ(got[1], top);
    std::sort(got.begin() + 2, got.end());
    EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()),
              (std::vector<std::string>{top + "/include", top + "/src"}));
    EXPECT_EQ(refusals, std::vector<std::string>{"A directory name holding \";\" cannot be sent to the engine: " +
                                                 top + "/a;b"});
    // A plain addition afterwards takes the directory alone.
    ASSERT_EQ(mkdir((top + "/plain").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/plain/below").c_str(), 0700), 0);
    EXPECT_TRUE(win->add_selected_directory((top + "/plain").c_str()));
    EXPECT_EQ(win->list->count(), 5);
}

// Moves: the tool bar's move takes the selected line, a real click on a
// line of the list puts it before that line (below the last line: at the
// end); the pointer leaving the list ends the move with no change.
TEST_F(ProjectInfoGui, MoveByToolBarThenClickOnALine)
{
    ASSERT_NO_FATAL_FAILURE(open("Directories:Length = 9\nDirectories:List = /a;/b;/c;\n"));
    QRKListBox *l = win->list;
    // Where a line is on the screen: the list answers for its own points.
    auto lineCentre = [&](int line, int *sx, int *sy) {
        int top_y = -1, bottom_y = -1;
        for (int y = 0; y < int(l->widget()->core.height); ++y) {
            int t, b;
            if (l->getLineFromPoint(5, y, &t, &b, 0) == line) {
                top_y = top_y < 0 ? y : top_y;
                bottom_y = y;
            }
        }
        Position x = 0, yy = 0;
        XtTranslateCoords(l->widget(), 20, Position(top_y < 0 ? l->widget()->core.height - 4 : (top_y + bottom_y) / 2),
                          &x, &yy);
        *sx = x, *sy = yy;
    };
    const struct {
        int from, to;   // `to` 3: below the last line
        std::vector<std::string> after;
    } cases[] = {
        {0, 2, {"/b", "/a", "/c"}},
        {2, 0, {"/c", "/a", "/b"}},
        {0, 3, {"/b", "/c", "/a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        for (int i = l->count(); i-- > 0;)
            l->deleteString(i);
        for (const char *d : {"/a", "/b", "/c"})
            win->add(d);
        settle(150);   // the list's own scroll and deselection after adding
        // The line chosen by a click, as the user does (which also gives
        // the window the focus under a window manager).
        int x, y;
        lineCentre(c.from, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        ASSERT_TRUE(waitFor([&] { return l->selectedIndex() == c.from; }));
        settle(100);
        win->nonpopup_move_directory(*win);
        EXPECT_EQ(win->move_source(0), c.from);
        lineCentre(c.to, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        ASSERT_TRUE(waitFor([&] { return win->move_source(0) < 0; }));
        EXPECT_EQ(lines(l), c.after);
    }
    // Leaving the list ends a move; the next click moves nothing.
    l->selectItem(0);
    win->nonpopup_move_directory(*win);
    int x, y;
    lineCentre(1, &x, &y);
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
    xdo("mousemove 1200 1000");
    ASSERT_TRUE(waitFor([&] { return win->move_source(0) < 0; }));
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    settle(100);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"/b", "/c", "/a"}));
    // No line chosen (an emptied list): told, nothing moves.
    for (int i = l->count(); i-- > 0;)
        l->deleteString(i);
    refusals.clear();
    win->nonpopup_move_directory(*win);
    EXPECT_EQ(win->move_source(0), -1);
    EXPECT_EQ(refusals.size(), 1u);
}

}  // namespace
