// The Project Information window under Xvfb (and mwm): its lists filled
// from a hand-written project file, directories and include paths added as
// the file dialog hands them over, a directory with ";" or one that is
// gone refused with a message naming it, duplicates kept once, deletion,
// and what OK and Cancel leave in the project file; the Project
// Preferences dialog opened from the window and driven by clicks and keys.
#include "kitgui.h"

#include <appstate/appinfo.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <prefs/projinfo.h>

#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>


#include <algorithm>
#include <functional>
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
    // Where a line is on the screen (past the last line: the list's
    // bottom): the list answers for its own points.
    static void line_centre(QRKListBox *l, int line, int *sx, int *sy)
    {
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
    }
    // A click on a line; `press` alone holds the button down (the right
    // button's pop-up menu is chosen from by releasing it on an entry).
    void click_line(QRKListBox *l, int line, int button, const char *press = " click ")
    {
        int x, y;
        line_centre(l, line, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05" + press +
            std::to_string(button));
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
    win->nonpopup_delete_directory(*win);
    win->list->selectItem(0);
    win->nonpopup_delete_directory(*win);
    waitFor(caughtUp);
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
    auto lineCentre = [&](int line, int *sx, int *sy) { line_centre(l, line, sx, sy); };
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
        waitFor(caughtUp);   // the list's own scroll and deselection after adding
        // The line chosen by a click, as the user does (which also gives
        // the window the focus under a window manager).
        int x, y;
        lineCentre(c.from, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        ASSERT_TRUE(waitFor([&] { return l->selectedIndex() == c.from; }));
        waitFor(caughtUp);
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
    waitFor([&] { return lines(l) == std::vector<std::string>{"/b", "/c", "/a"}; });
    EXPECT_EQ(lines(l), (std::vector<std::string>{"/b", "/c", "/a"}));
    // No line chosen (an emptied list): told, nothing moves.
    for (int i = l->count(); i-- > 0;)
        l->deleteString(i);
    refusals.clear();
    win->nonpopup_move_directory(*win);
    EXPECT_EQ(win->move_source(0), -1);
    EXPECT_EQ(refusals.size(), 1u);
}

// The menus come from their shipped description, every item bound; the
// right button opens a list's pop-up menu on the line under the pointer,
// its Delete and Move act on that line, and a pending move shows the move
// cursor until it ends.
TEST_F(ProjectInfoGui, MenusAndPopupMenusActOnTheirLines)
{
    ASSERT_NO_FATAL_FAILURE(open("Directories:Length = 9\nDirectories:List = /a;/b;/c;\n"
                                 "IncludePaths:Length = 6\nIncludePaths:List = /i;/j;\n"));
    VizoMenuCollection *m = win->menus();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->path().find("lang/projinfj.en"), std::string::npos) << m->path();
    EXPECT_EQ(m->faults(), 0);
    const int items[] = {9, 4, 2, 2};
    for (int menu = 0; menu < 4; ++menu)
        for (int item = 0; item < items[menu]; ++item)
            EXPECT_EQ(m->enabled(menu, item), 1) << "menu " << menu << " item " << item;
    ASSERT_TRUE(waitFor([&] { return viewable(win->outer()); }));
    waitFor(caughtUp);

    // A pop-up chosen with the pointer, on the line it was opened on.
    auto choose = [&](int menu, int item) {
        Widget w = nullptr;
        ASSERT_TRUE(waitFor([&] {
            w = m->menu(menu) && m->menu(menu)->item(item) ? m->menu(menu)->item(item)->widget() : nullptr;
            return viewable(w);
        })) << "pop-up menu " << menu;
        waitFor(caughtUp);
        shot(menu == 2 ? "project-information-popup" : "project-information-popup-include");
        Position x, y;
        XtTranslateCoords(w, 10, 5, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 mouseup 3");
        EXPECT_TRUE(waitFor([&] { return !viewable(w); })) << "the pop-up menu goes";
        waitFor(caughtUp);
    };
    click_line(win->list, 1, 3, " mousedown ");
    ASSERT_NO_FATAL_FAILURE(choose(2, 1));
    ASSERT_TRUE(waitFor([&] { return lines(win->list) == std::vector<std::string>{"/a", "/c"}; }))
        << ::testing::PrintToString(lines(win->list));

    EXPECT_EQ(notifier.cursorOf(win), VNotifier::CursorNormal);
    click_line(win->second_list, 0, 3, " mousedown ");
    ASSERT_NO_FATAL_FAILURE(choose(3, 0));
    ASSERT_TRUE(waitFor([&] { return win->move_source(1) == 0; }));
    int x, y;
    line_centre(win->second_list, 1, &x, &y);
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));   // back over the list
    ASSERT_TRUE(waitFor([&] { return notifier.cursorOf(win) == VNotifier::CursorMove; })) << "the move cursor";
    click_line(win->second_list, 2, 1);   // below the last line: to the end
    ASSERT_TRUE(waitFor([&] { return win->move_source(1) < 0; }));
    EXPECT_EQ(lines(win->second_list), (std::vector<std::string>{"/j", "/i"}));
    EXPECT_NE(notifier.cursorOf(win), VNotifier::CursorMove);

    // The window menu: Project, Delete Directory on the chosen line.
    click_line(win->list, 0, 1);
    ASSERT_TRUE(waitFor([&] { return win->list->selectedIndex() == 0; }));
    Widget pulldown = m->menu(0)->menu()->widget(), *cascades = nullptr;
    Cardinal n = 0;
    ASSERT_NE(pulldown, nullptr);
    XtVaGetValues(pulldown, XmNpostFromList, &cascades, XmNpostFromCount, &n, NULL);
    ASSERT_GE(n, 1u) << "the Project menu on the bar";
    click(cascades[0]);
    Widget item = m->menu(0)->item(3)->widget();
    ASSERT_TRUE(waitFor([&] { return viewable(item); })) << "the Project menu";
    shot("project-information-menu");
    click(item);
    ASSERT_TRUE(waitFor([&] { return lines(win->list) == std::vector<std::string>{"/c"}; }))
        << ::testing::PrintToString(lines(win->list));
}

}  // namespace

namespace {

// One pixel of the screen (the root window shows what is mapped on it).
unsigned long screen_pixel(int x, int y)
{
    Display *d = notifier.display();
    XSync(d, False);
    XImage *img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return ~0ul;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

// A point inside the preferences dialog (at 100, 100, 400 by 530) that no
// other window of the test covers.
constexpr int kProbeX = 460, kProbeY = 580;

// The Project Preferences dialog, opened by the window's tool-bar button
// and driven from inside its modal run by real clicks and keys.
class ProjectPreferencesGui : public ProjectInfoGui {
protected:
    void open_dialog(const std::string &lines)
    {
        ASSERT_NO_FATAL_FAILURE(open(lines));
        closer.reset();   // the dialog's own messages are read by the tests
        black = BlackPixel(notifier.display(), DefaultScreen(notifier.display()));
        ASSERT_TRUE(waitFor([&] { return viewable(win->outer()); }));
        EXPECT_EQ(screen_pixel(kProbeX, kProbeY), black) << "nothing there before the dialog";
        before = readFile(prj);
    }
    // Runs `script` once the dialog is up, then waits until the dialog is
    // gone again.
    void run(std::function<void(ProjectPreferences *)> script)
    {
        bool done = false;
        Every driver(100, [&] {
            ProjectPreferences *d = win->preferences_dialog();
            if (done || running || !d || !viewable(d->ok_button->widget()))
                return;
            running = true;
            script(d);
            // A script stopped by a failure leaves no modal run behind.
            if (HasFailure() && win->preferences_dialog() == d)
                d->cancelclick(*d);
            done = true;
        });
        LToolBarButton *b = win->toolbar->button("PrefsBtn");
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->enabled);
        click(b->button->widget());
        ASSERT_TRUE(waitFor([&] { return done && !win->preferences_dialog(); }, 60000)) << "the dialog did not end";
        EXPECT_TRUE(waitFor([&] { return screen_pixel(kProbeX, kProbeY) == black; })) << "the dialog is gone";
    }
    // Clicks into a text, goes to its end and types.
    void type_at_end(VWindow *field, const std::string &text)
    {
        click(field->widget());
        waitFor([&] { return keysReach(field->widget()) && caughtUp(); });
        xdo("key ctrl+End End");
        xdo("type --delay 5 '" + text + "'");
        waitFor(caughtUp);
    }
    unsigned long black = 0;
    bool running = false;
    std::string before;
};

TEST_F(ProjectPreferencesGui, FieldsFromTheFileOkWritesThemAndABadCacheSizeKeepsTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(open_dialog("Macros:Length = 13\nMacros:List = DEBUG=1;UNIX;\n"
                                        "Verbose:on = 3\n"));   // a level no button stands for
    std::vector<std::string> messages;
    bool in_report = false;
    // A refusal is a message box above the dialog: read, shown, closed by
    // its OK button.
    Every reports(100, [&] {
        VWindow *m = notifier.currentModal();
        if (in_report || !m || !m->isA(&VReportCls))
            return;
        in_report = true;
        Widget ok = XmMessageBoxGetChild(static_cast<VReport *>(m)->messageBox(), XmDIALOG_OK_BUTTON);
        if (waitFor([&] { return viewable(ok); })) {
            messages.push_back(win->preferences_dialog() ? win->preferences_dialog()->last_message() : "");
            waitFor(caughtUp);
            shot("project-preferences-refused");
            click(ok);
            waitFor([&] { return notifier.currentModal() != m; });
        }
        in_report = false;
    });
    run([&](ProjectPreferences *d) {
        EXPECT_NE(screen_pixel(kProbeX, kProbeY), black) << "the dialog on the screen at 100, 100";
        EXPECT_STREQ(d->macros_box->getText(), "DEBUG=1\nUNIX\n");
        EXPECT_STREQ(d->extensions_box->getText(), "c\ncc\ncpp\n");
        EXPECT_STREQ(d->memory_line->getText(), "4");
        EXPECT_STREQ(d->clinkage_line->getText(), "c ");
        for (VRadioButton *r : d->level_buttons)
            EXPECT_FALSE(r->isChecked());
        EXPECT_TRUE(d->build_call_tree_box->isChecked());
        EXPECT_FALSE(d->clinkage_line->isEnabled());
        EXPECT_TRUE(d->memory_line->isEnabled());

        // Without the header cache its size and the macro check take no input.
        click(d->cache_headers_box->widget());
        ASSERT_TRUE(waitFor([&] { return !d->memory_line->isEnabled(); }));
        click(d->check_macros_box->widget());
        type_at_end(d->memory_line, "9");
        EXPECT_FALSE(d->check_macros_box->isChecked());
        EXPECT_STREQ(d->memory_line->getText(), "4");
        click(d->cache_headers_box->widget());
        ASSERT_TRUE(waitFor([&] { return d->memory_line->isEnabled(); }));

        click(d->build_call_tree_box->widget());
        click(d->level_buttons[2]->widget());
        ASSERT_TRUE(waitFor([&] { return d->level_buttons[2]->isChecked(); }));
        click(d->level_buttons[1]->widget());
        ASSERT_TRUE(waitFor([&] { return d->level_buttons[1]->isChecked(); }));
        EXPECT_FALSE(d->level_buttons[2]->isChecked());
        click(d->level_buttons[2]->widget());
        ASSERT_TRUE(waitFor([&] { return d->level_buttons[2]->isChecked() && !d->level_buttons[1]->isChecked(); }));
        click(d->clinkage_box->widget());
        ASSERT_TRUE(waitFor([&] { return d->clinkage_line->isEnabled(); }));
        type_at_end(d->clinkage_line, "cxx");
        type_at_end(d->macros_box, "A=1,2");
        type_at_end(d->extensions_box, "hpp, h");
        type_at_end(d->memory_line, "x");
        EXPECT_STREQ(d->memory_line->getText(), "4x");
        shot("project-preferences");

        // Not a size: the dialog stays with the fields as typed.
        click(d->ok_button->widget());
        ASSERT_TRUE(waitFor([&] { return messages.size() == 1 && !in_report; }));
        EXPECT_EQ(win->preferences_dialog(), d);
        EXPECT_STREQ(d->memory_line->getText(), "4x");
        EXPECT_STREQ(d->macros_box->getText(), "DEBUG=1\nUNIX\nA=1,2");
        EXPECT_EQ(readFile(prj), before) << "nothing written yet";

        click(d->memory_line->widget());
        waitFor([&] { return keysReach(d->memory_line->widget()) && caughtUp(); });
        xdo("key End BackSpace");
        xdo("type 6");
        ASSERT_TRUE(waitFor([&] { return std::string(d->memory_line->getText()) == "46"; }));
        click(d->ok_button->widget());
    });
    EXPECT_EQ(messages,
              std::vector<std::string>{"The header cache memory must be a number of megabytes from 1 to 2047, not \"4x\"."});
    // Written at once, in the file's own form.
    std::string text = readFile(prj);
    for (const char *line : {"Macros:Length = 19\nMacros:List = DEBUG=1;UNIX;A=1;2;\n",
                             "SourceExtentions:Length = 15\nSourceExtentions:List = c;cc;cpp;hpp;h;\n",
                             "BuildCallTree:on = 0\n", "Verbose:on = 2\n", "CacheHeaders:on = 1\n",
                             "CacheHeaderMemory:Length = 2\nCacheHeaderMemory:List = 46\n",
                             "CheckMacroChanges:on = 0\n", "CLinkage:on = 1\n",
                             "CLinkageExtentions:Length = 6\nCLinkageExtentions:List = c;cxx;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    // The window cancelled afterwards keeps them.
    click(win->cancel_button->widget());
    ASSERT_TRUE(waitFor([&] { return client.done == 1; }));
    EXPECT_EQ(readFile(prj), text);
}

// Whatever was changed, Cancel and the window manager's Close leave the
// project file as it was.
TEST_F(ProjectPreferencesGui, CancelAndCloseLoseNothing)
{
    const std::string file = "Macros:Length = 4\nMacros:List = AB;\nCLinkage:on = 1\n";
    ASSERT_NO_FATAL_FAILURE(open_dialog(file));
    for (bool by_window_manager : {false, true}) {
        SCOPED_TRACE(by_window_manager ? "window manager" : "Cancel");
        running = false;
        run([&](ProjectPreferences *d) {
            EXPECT_STREQ(d->macros_box->getText(), "AB\n");
            EXPECT_TRUE(d->clinkage_line->isEnabled());
            EXPECT_TRUE(d->level_buttons[0]->isChecked());
            click(d->build_call_tree_box->widget());
            type_at_end(d->macros_box, "CD");
            type_at_end(d->memory_line, "7");
            if (by_window_manager)
                wmClose(d->outer());
            else
                click(d->cancel_button->widget());
        });
        EXPECT_EQ(readFile(prj), before);
    }
}

}  // namespace
