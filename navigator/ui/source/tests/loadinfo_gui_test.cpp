// The load lists window on real windows, opened by the selections as a load
// opens it: the shared libraries of a SPARC executable built here by the
// cross compiler (checked against readelf), marked from the stored list,
// changed through the tool bar and the pop-up menu with the pointer, and
// stored when the window manager closes the window; the download files with
// OK refused until a file is chosen; names holding ";" refused.
#include "assistantheard.h"
#include "barsgui.h"

#include <appstate/appinfo.h>
#include <navsource/appsel.h>
#include <navbase/profile.h>
#include <navsource/loadinfo.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>

#include <Xm/FileSB.h>
#include <Xm/Text.h>

#include <fstream>
#include <regex>
#include <set>

using namespace barsgui;

namespace {

std::string run(const std::string &command)
{
    int status = 0;
    std::string out = celvane::test::pipeOutput(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

std::vector<std::string> loaded;
void remember_load(const char *what) { loaded.push_back(what ? what : "(null)"); }

class LoadInfoGui : public BarsGui, public testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        load_selection_hooks() = LoadSelectionHooks{};
        AppInfo::set_user_profile(nullptr);
        loaded.clear();
        BarsGui::TearDown();
    }
    // A SPARC program needing libalpha.so and libbeta.so, found through its
    // run path; answers the program's path.
    std::string sparcProgram()
    {
        std::string d = home_.path() + "/sparc";
        run("mkdir -p " + d + "/a " + d + "/b");
        std::ofstream(d + "/lib.c") << "int value(void) { return 42; }\n";
        std::ofstream(d + "/main.c") << "int value(void);\nvoid _start(void) { value(); for (;;) ; }\n";
        std::string cc = "sparc64-linux-gnu-gcc -m32 -nostdlib -fPIC ";
        run(cc + "-shared -o " + d + "/a/libalpha.so " + d + "/lib.c -Wl,-soname,libalpha.so");
        run(cc + "-shared -o " + d + "/b/libbeta.so " + d + "/lib.c -Wl,-soname,libbeta.so");
        run("cp " + d + "/a/libalpha.so " + d + "/b/libalpha.so");
        run(cc + "-no-pie -o " + d + "/app " + d + "/main.c -Wl,--no-as-needed -L" + d + "/a -L" + d +
            "/b -lalpha -lbeta -Wl,--disable-new-dtags,-rpath," + d + "/b");
        return d + "/app";
    }
    // The lines of the window: marker and name.
    std::vector<std::pair<char, std::string>> lines(LoadInfo *w)
    {
        std::vector<std::pair<char, std::string>> out;
        for (int i = 0; i < w->list->count(); ++i)
            out.push_back({w->list->stringAt(i).gets()[0], w->name_at(i)});
        return out;
    }
    void clickButton(LoadInfo *w, const char *name)
    {
        LToolBarButton *b = w->toolbar->button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_NE(b->button, nullptr) << name;
        click(b->button->widget());
    }
    // Takes the pop-up menu down again, as the user's Escape would.
    void closePopup(LoadInfo *w, int menu)
    {
        xdo("key Escape");
        if (Widget m = w->menus->menu(menu)->menu()->widget())
            if (XtIsManaged(m))
                XtUnmanageChild(m);
        XUngrabPointer(notifier.display(), CurrentTime);
        waitFor(caughtUp);
    }
    // A real pointer press of the given button on line `line` of the list.
    void pointAtLine(LoadInfo *w, int line, int button)
    {
        Widget l = w->list->list();
        Position x = 0, y = 0;
        int rows = w->list->count();
        XtTranslateCoords(l, 30, 0, &x, &y);
        Dimension h = 0;
        XtVaGetValues(l, XmNheight, &h, NULL);
        int item = 0;
        XtVaGetValues(l, XmNvisibleItemCount, &item, NULL);
        int rowHeight = item > 0 ? int(h) / item : 16;
        (void)rows;
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y + rowHeight * line + rowHeight / 2) +
            " click " + std::to_string(button));
    }
};

TEST_P(LoadInfoGui, LibrariesOfASparcProgramAreMarkedChangedAndStored)
{
    start();
    std::unique_ptr<Mwm> wm;
    if (GetParam())
        wm = startMwm();
    std::string exe = sparcProgram();
    std::string d = home_.path() + "/sparc";
    // What the engine took last time: libbeta and a library the program
    // does not name.
    std::ofstream(exe + ".LNI") << "Initial:Included DLL length = " << (d + "/b/libbeta.so;/opt/lib/libfoo.so;").size()
                                << "\nInitial:Included DLL list = " << d << "/b/libbeta.so;/opt/lib/libfoo.so;\n";
    load_selection_hooks().select_loadexe = remember_load;
    VizoAppDllsCreate(exe.c_str());
    ASSERT_NE(appdlls, nullptr);
    LoadInfo *w = appdlls->window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return XtIsRealized(w->outer()) && w->list->count() == 3; }));
    waitFor(caughtUp);

    // Every library readelf names is listed, resolved through the run path.
    std::set<std::string> needed, listed;
    std::string dyn = run("readelf -d " + exe);
    std::regex n(R"(\(NEEDED\)\s+Shared library: \[([^\]]*)\])");
    for (std::sregex_iterator i(dyn.begin(), dyn.end(), n), e; i != e; ++i)
        needed.insert(d + "/b/" + std::string((*i)[1]));
    for (auto &l : lines(w))
        if (l.second.rfind("/opt/", 0) != 0)
            listed.insert(l.second);
    EXPECT_EQ(listed, needed);
    // Merged in name order; the needed library not stored starts excluded.
    using Lines = std::vector<std::pair<char, std::string>>;
    EXPECT_EQ(lines(w), (Lines{{' ', "/opt/lib/libfoo.so"}, {'x', d + "/b/libalpha.so"}, {' ', d + "/b/libbeta.so"}}));
    ASSERT_EQ(w->added()->count(), 1);
    EXPECT_STREQ(static_cast<VString *>(w->added()->idAt(0))->gets(), "/opt/lib/libfoo.so");
    // The menu bar has the height its labels need.
    XtWidgetGeometry want{};
    XtQueryGeometry(w->menuBar(), nullptr, &want);
    EXPECT_GE(int(w->menuBar()->core.height), int(want.height));
    EXPECT_GT(int(want.height), 20);
    shot(GetParam() ? "loadinfo-libraries-mwm" : "loadinfo-libraries");

    // Exclude all with the tool bar, then include the selected line: a
    // tour of the assistant hears of each.
    AssistantHeard heard;
    clickButton(w, "EXVExAllBtn");
    EXPECT_TRUE(waitFor([&] {
        for (auto &l : lines(w))
            if (l.first != 'x')
                return false;
        return true;
    }));
    pointAtLine(w, 2, 1);
    EXPECT_TRUE(waitFor([&] { return w->list->selectedIndex() == 2; }));
    EXPECT_EQ(heard.exclude_all, 1);
    EXPECT_EQ(heard.include_selected, 0);
    clickButton(w, "EXVInSelBtn");
    EXPECT_TRUE(waitFor([&] { return lines(w)[2].first == ' '; }));
    EXPECT_EQ(heard.include_selected, 1);

    // A name holding ";" is refused with one fault line; a plain one added.
    w->add_selected_dlls("/x/evil;lib.so");
    w->add_selected_dlls("/usr/lib libone.so libtwo.so");
    EXPECT_EQ(w->list->count(), 5);
    EXPECT_NE(faultLog().find("/x/evil;lib.so"), std::string::npos);
    EXPECT_EQ(w->added()->count(), 3);

    // The pop-up on a needed library (the right button on its line):
    // remove disabled; on the added one: enabled.
    // Lines keep the places they were inserted at: the added ones, with a
    // blank marker, went before the excluded ones.
    auto lineOf = [&](const std::string &name) {
        for (int i = 0; i < w->list->count(); ++i)
            if (w->name_at(i) == name)
                return i;
        return -1;
    };
    int alpha = lineOf(d + "/b/libalpha.so");
    pointAtLine(w, alpha, 3);
    EXPECT_TRUE(waitFor([&] { return w->popup_line == alpha; }));
    EXPECT_EQ(w->menus->enabled(3, 1), 0);
    closePopup(w, 3);
    w->altermenu(lineOf("/opt/lib/libfoo.so"));
    EXPECT_EQ(w->menus->enabled(3, 1), 1);

    // The window manager's close stores both lists and hands the program
    // back for its load.
    wmClose(w->outer());
    ASSERT_TRUE(waitFor([&] { return appdlls == nullptr; }));
    EXPECT_EQ(loaded, (std::vector<std::string>{exe}));
    std::string stored = kitgui::slurp(exe + ".LNI");
    std::string inc = "/usr/lib/libone.so;/usr/lib/libtwo.so;" + d + "/b/libbeta.so;";
    std::string exc = "/opt/lib/libfoo.so;" + d + "/b/libalpha.so;";
    EXPECT_NE(stored.find("Initial:Included DLL list = " + inc + "\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Initial:Included DLL length = " + std::to_string(inc.size()) + "\n"), std::string::npos);
    EXPECT_NE(stored.find("Initial:Excluded DLL list = " + exc + "\n"), std::string::npos) << stored;
}

INSTANTIATE_TEST_SUITE_P(LoadLists, LoadInfoGui, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "UnderMwm" : "Xvfb"; });

using LoadFilesGui = LoadInfoGui;

TEST_F(LoadFilesGui, ADownloadNeedsAChosenFileAndBecomesATargetLoadCommand)
{
    start();
    mkdir((home_.path() + "/obj").c_str(), 0755);
    std::string a = home_.write("obj/a.o", "object a"), b = home_.write("obj/b.o", "object b");
    std::string gone = "/nonexistent/c.o";
    std::string stored = a + ";" + b + ";" + gone + ";";
    std::string rc = home_.write(".ruduvozrc", "Initial:Excluded File length = " + std::to_string(stored.size()) +
                                                   "\nInitial:Excluded File list = " + stored + "\n");
    AppInfo::set_user_profile(rc.c_str());
    load_selection_hooks().select_loadexe = remember_load;
    load_selection_hooks().target_server = "tgt0";
    VizoAppFilesCreate();
    ASSERT_NE(appfiles, nullptr);
    AppFiles *first = appfiles;
    VizoAppFilesCreate();
    EXPECT_EQ(appfiles, first);   // one at a time
    LoadInfo *w = appfiles->window();
    ASSERT_TRUE(waitFor([&] { return XtIsRealized(w->outer()) && w->list->count() == 3; }));
    waitFor(caughtUp);
    shot("loadinfo-files");
    auto lineOf = [&](const std::string &name) {
        for (int i = 0; i < w->list->count(); ++i)
            if (w->name_at(i) == name)
                return i;
        return -1;
    };

    // OK with three files and none chosen: refused, the window stays.
    clickButton(w, "OKVOkBtn");
    EXPECT_TRUE(waitFor([&] { return faultLog().find("Choose a module to load") != std::string::npos; }))
        << faultLog();
    EXPECT_EQ(appfiles, first);
    EXPECT_EQ(w->ok_flag(), 0);

    // A chosen file that cannot be read: refused too.
    pointAtLine(w, lineOf(gone), 1);
    EXPECT_TRUE(waitFor([&] { return w->list->selectedIndex() == lineOf(gone); }));
    clickButton(w, "OKVOkBtn");
    EXPECT_TRUE(waitFor([&] { return faultLog().find("The module chosen for loading does not exist") != std::string::npos; }))
        << faultLog();
    EXPECT_EQ(appfiles, first);

    // A file already listed is not listed twice, but its directory is
    // remembered for the next file dialog.
    VizoAppFileAdd(a.c_str());
    EXPECT_EQ(w->list->count(), 3);
    char dir[256];
    profile_string("Download", "directory", "*", dir, sizeof dir);
    EXPECT_EQ(std::string(dir), home_.path() + "/obj");

    // Choose b with the pointer and OK: the command names the server and b.
    pointAtLine(w, lineOf(b), 1);
    EXPECT_TRUE(waitFor([&] { return w->list->selectedIndex() == lineOf(b); }));
    clickButton(w, "OKVOkBtn");
    ASSERT_TRUE(waitFor([&] { return appfiles == nullptr; }));
    EXPECT_EQ(loaded, (std::vector<std::string>{"tgt0 " + b}));
    std::string after = kitgui::slurp(rc);
    EXPECT_NE(after.find("Initial:Included File list = " + b + ";\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Initial:Excluded File list = " + gone + ";" + a + ";\n"), std::string::npos) << after;
}

TEST_F(LoadFilesGui, TheFileDialogsLoadButtonsReachTheSelections)
{
    start();
    std::string d = home_.path() + "/";
    home_.write("libone.so", "1");
    home_.write("libtwo.so", "2");
    home_.write("mod.o", "m");
    struct Owner : LoadListOwner {
        void loadinfoexit(VOrdCollect *, VOrdCollect *, int) override {}
    } owner;
    set_motif_resource(17);
    auto *w = new LoadInfo(nullptr, nullptr, nullptr, nullptr, &owner);
    ASSERT_TRUE(waitFor([&] { return XtIsRealized(w->outer()); }));

    // "Add DLL" ends the dialog with its file and opens it again; OK ends
    // the loop.
    std::vector<std::string> answer = {d + "libone.so", d + "libtwo.so"};
    size_t pass = 0;
    Window acted = 0;   // each dialog is answered once: a new one has a new window
    Every press(300, [&] {
        auto *fs = dynamic_cast<VFileSelect *>(notifier.currentModal());
        if (!fs || pass >= answer.size() || !XtIsRealized(fs->box()) || XtWindow(fs->box()) == acted)
            return;
        acted = XtWindow(fs->box());
        XmTextSetString(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT), const_cast<char *>(answer[pass].c_str()));
        click(XmFileSelectionBoxGetChild(fs->box(), pass == 0 ? XmDIALOG_HELP_BUTTON : XmDIALOG_OK_BUTTON));
        ++pass;
    });
    w->add_dlls();
    press.stop();
    EXPECT_EQ(pass, 2u);
    EXPECT_EQ(VizoAppAddDllsWasPressed(), 0);
    std::vector<std::string> names;
    for (int i = 0; i < w->list->count(); ++i)
        names.push_back(w->name_at(i));
    EXPECT_EQ(names, answer);
    EXPECT_EQ(w->added()->count(), 2);
    delete w;

    // "DLLs" asks for the library selection and ends with the program.
    VizoAppDllsRequired(0);
    After dlls(400, [&] {
        auto *fs = static_cast<VFileSelect *>(notifier.currentModal());
        XmTextSetString(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT), const_cast<char *>((d + "mod.o").c_str()));
        click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_HELP_BUTTON));
    });
    std::unique_ptr<char[]> chosen(VFileSelect::dialog(d.c_str(), "*", "Load", nullptr, 100, 100, "DLLs", 1));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen.get()), d + "mod.o");
    EXPECT_EQ(VizoAppDllsAreRequired(), 1);
    VizoAppDllsRequired(0);

    // "Add module" puts the file into the open download window and keeps
    // the dialog open.
    std::string rc = home_.write(".ruduvozrc", "");
    AppInfo::set_user_profile(rc.c_str());
    VizoAppFilesCreate();
    ASSERT_NE(appfiles, nullptr);
    LoadInfo *files = appfiles->window();
    After module(400, [&] {
        auto *fs = static_cast<VFileSelect *>(notifier.currentModal());
        XmTextSetString(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT), const_cast<char *>((d + "mod.o").c_str()));
        click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_HELP_BUTTON));
        waitFor([&] { return files->list->count() == 1; });
        click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_CANCEL_BUTTON));
    });
    std::unique_ptr<char[]> none(VFileSelect::dialog(d.c_str(), "*.o", "Load", nullptr, 100, 100, "Add module", 0));
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(files->list->count(), 1);
    EXPECT_EQ(files->name_at(0), d + "mod.o");
    files->cancel();
    EXPECT_TRUE(waitFor([&] { return appfiles == nullptr; }));
}

using LoadModulesGui = LoadInfoGui;

TEST_F(LoadModulesGui, ModulesAreMarkedButNoneCanBeAdded)
{
    start();
    struct Owner : LoadListOwner {
        void loadinfoexit(VOrdCollect *inc, VOrdCollect *exc, int ok) override
        {
            for (int i = 0; i < inc->count(); ++i)
                included.push_back(static_cast<VString *>(inc->idAt(i))->gets());
            for (int i = 0; i < exc->count(); ++i)
                excluded.push_back(static_cast<VString *>(exc->idAt(i))->gets());
            okFlag = ok;
        }
        std::vector<std::string> included, excluded;
        int okFlag = -1;
    } owner;
    VOrdCollect inc, exc;
    inc.add(new VString("zeta.o"));
    exc.add(new VString("alpha.o"));
    auto *w = new LoadInfo(nullptr, &exc, &inc, &owner, kLoadModules);
    inc.freeContents();
    exc.freeContents();
    ASSERT_TRUE(waitFor([&] { return XtIsRealized(w->outer()); }));
    EXPECT_EQ(lines(w), (std::vector<std::pair<char, std::string>>{{'x', "alpha.o"}, {' ', "zeta.o"}}));
    EXPECT_EQ(w->menus->enabled(1, 4), 0);
    EXPECT_EQ(w->toolbar->button("DLLVAddDLLs"), nullptr);
    w->add_items();   // nothing, and no dialog
    EXPECT_EQ(w->list->count(), 2);
    clickButton(w, "EXVInAllBtn");
    EXPECT_TRUE(waitFor([&] { return lines(w)[0].first == ' '; }));
    w->set_popup_line(1);
    w->include_exclude();
    w->exit(nullptr);
    EXPECT_EQ(owner.included, std::vector<std::string>{"alpha.o"});
    EXPECT_EQ(owner.excluded, std::vector<std::string>{"zeta.o"});
    EXPECT_EQ(owner.okFlag, 0);
    delete w;
}

TEST_F(LoadModulesGui, AFileThatIsNoProgramGoesStraightBackToTheLoad)
{
    start();
    load_selection_hooks().select_loadexe = remember_load;
    std::string script = home_.write("script", "#!/bin/sh\n");
    VizoAppDllsRequired(1);
    VizoAppDllsCreate(script.c_str());
    EXPECT_EQ(appdlls, nullptr);
    EXPECT_EQ(VizoAppDllsAreRequired(), 0);
    EXPECT_EQ(loaded, std::vector<std::string>{script});
    EXPECT_NE(faultLog().find("not an executable"), std::string::npos) << faultLog();
}

}  // namespace
