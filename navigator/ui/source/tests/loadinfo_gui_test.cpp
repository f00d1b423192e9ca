// The load lists window on real windows, opened by the selections as a load
// opens it: the shared libraries of a SPARC executable built here by the
// cross compiler (checked against readelf), marked from the stored list,
// changed through the tool bar and the pop-up menu with the pointer, and
// stored when the window manager closes the window; the download files with
// OK refused until a file is chosen; names holding ";" refused.
#include "barsgui.h"

#include <appdb/appinfo.h>
#include <appdb/appsel.h>
#include <navbase/profile.h>
#include <navsource/loadinfo.h>
#include <navwidgets/ltoolbar.h>

#include <fstream>
#include <regex>
#include <set>

using namespace barsgui;

namespace {

std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command << "\n" << out;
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
        settle(100);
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
    settle(300);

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
    shot(GetParam() ? "loadinfo-libraries-mwm" : "loadinfo-libraries");

    // Exclude all with the tool bar, then include the selected line.
    clickButton(w, "EXVExAllBtn");
    EXPECT_TRUE(waitFor([&] {
        for (auto &l : lines(w))
            if (l.first != 'x')
                return false;
        return true;
    }));
    pointAtLine(w, 2, 1);
    EXPECT_TRUE(waitFor([&] { return w->list->selectedIndex() == 2; }));
    clickButton(w, "EXVInSelBtn");
    EXPECT_TRUE(waitFor([&] { return lines(w)[2].first == ' '; }));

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
    settle(100);
}

INSTANTIATE_TEST_SUITE_P(LoadLists, LoadInfoGui, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "UnderMwm" : "Xvfb"; });

using LoadFilesGui = LoadInfoGui;

TEST_F(LoadFilesGui, ADownloadNeedsAChosenFileAndBecomesATargetLoadCommand)
{
    start();
    mkdir((home_.path() + "/obj").c_str(), 0755);
    std::string a = home_.write("obj/a.o", "object a"), b = home_.write("obj/b.o", "object b");
    std::string rc = home_.write(".ruduvozrc", "Initial:Excluded File length = " +
                                                   std::to_string(a.size() + b.size() + 2) +
                                                   "\nInitial:Excluded File list = " + a + ";" + b + ";\n");
    AppInfo::set_user_profile(rc.c_str());
    load_selection_hooks().select_loadexe = remember_load;
    load_selection_hooks().target_server = "tgt0";
    VizoAppFilesCreate();
    ASSERT_NE(appfiles, nullptr);
    AppFiles *first = appfiles;
    VizoAppFilesCreate();
    EXPECT_EQ(appfiles, first);   // one at a time
    LoadInfo *w = appfiles->window();
    ASSERT_TRUE(waitFor([&] { return XtIsRealized(w->outer()) && w->list->count() == 2; }));
    settle(200);
    shot("loadinfo-files");

    // OK with two files and none chosen: refused, the window stays.
    clickButton(w, "OKVOkBtn");
    EXPECT_TRUE(waitFor([&] { return faultLog().find("No modules for download") != std::string::npos; }))
        << faultLog();
    EXPECT_EQ(appfiles, first);
    EXPECT_EQ(w->ok_flag(), 0);

    // A file already listed is not listed twice, but its directory is
    // remembered for the next file dialog.
    VizoAppFileAdd(a.c_str());
    EXPECT_EQ(w->list->count(), 2);
    char dir[256];
    profile_string("Download", "directory", "*", dir, sizeof dir);
    EXPECT_EQ(std::string(dir), home_.path() + "/obj");

    // Choose b with the pointer and OK: the command names the server and b.
    pointAtLine(w, 1, 1);
    EXPECT_TRUE(waitFor([&] { return w->list->selectedIndex() == 1; }));
    clickButton(w, "OKVOkBtn");
    ASSERT_TRUE(waitFor([&] { return appfiles == nullptr; }));
    EXPECT_EQ(loaded, (std::vector<std::string>{"tgt0 " + b}));
    std::string stored = kitgui::slurp(rc);
    EXPECT_NE(stored.find("Initial:Included File list = " + b + ";\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Initial:Excluded File list = " + a + ";\n"), std::string::npos) << stored;
    settle(100);
}

}  // namespace
