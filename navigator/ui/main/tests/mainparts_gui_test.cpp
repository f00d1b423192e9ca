// Parts of the main window in the test's own process: the main tool bar's
// states and view-button flags, and the quit.
#include "kitgui.h"

#include "navmain/mainview.h"

#include "navmain/ruduvoz.h"

#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navwidgets/cbars.h>
#include <views/vdialog.h>

#include <Xm/MessageB.h>

#include <sys/stat.h>

using namespace kitgui;

namespace {

class MainPartsGui : public KitGui {
protected:
    ~MainPartsGui() override
    {
        if (profile_)
            FreeProfile(profile_);
        free(inifile);
        inifile = nullptr;
    }
    // The display, the string tables and a user profile of the test's own
    // (dropped with the test, also when it fails).
    void startWithProfile()
    {
        start();
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        rc_ = dir_.file("rc");
        inifile = strdup(rc_.c_str());
        profile_ = CreateProfile(inifile, "test");
    }
    TempDir dir_;
    std::string rc_;
    int profile_ = 0;
};

TEST_F(MainPartsGui, MainToolBarFollowsTheStatesAndViewButtonsFlipTheirFlags)
{
    start();
    ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
    set_motif_resource(0);
    VAppView view(VFrame(20, 20, 640, 420), StyleCaption | StyleSizable);
    ControlBars bars(&view, 1, nullptr);
    bars.setup_data();
    bars.create();
    view.show();
    MainControl control(nullptr, &bars);
    auto on = [&](const char *name) {
        LToolBarButton *b = bars.toolbar->button(name);
        return b && b->button && XtIsSensitive(b->button->widget());
    };
    struct Step {
        const char *what;
        void (MainControl::*op)();
        std::vector<const char *> enabled, disabled;
    } steps[] = {
        {"initial", &MainControl::initial_state, {"NewProjectBtn", "OpenProjectBtn", "EditBtn", "PrefsBtn"},
         {"CloseProjectBtn", "EditProjectBtn", "MakeBtn", "ClassListBtn", "ClassViewBtn", "FuncBtn", "FilesBtn"}},
        // Loading: nothing of a project to start, nothing to close yet.
        {"loading", &MainControl::loading, {},
         {"NewProjectBtn", "OpenProjectBtn", "EditBtn", "PrefsBtn", "CloseProjectBtn", "ClassListBtn"}},
        {"open", &MainControl::open_state, {"CloseProjectBtn", "EditBtn", "PrefsBtn", "ClassListBtn", "FilesBtn"},
         {"NewProjectBtn", "OpenProjectBtn"}},
        {"close", &MainControl::close_state, {"NewProjectBtn", "OpenProjectBtn"},
         {"CloseProjectBtn", "ClassListBtn"}},
    };
    for (auto &s : steps) {
        (control.*s.op)();
        waitFor(caughtUp);
        for (const char *b : s.enabled)
            EXPECT_TRUE(on(b)) << s.what << ": " << b;
        for (const char *b : s.disabled)
            EXPECT_FALSE(on(b)) << s.what << ": " << b;
    }
    // A view opened and closed twice: its flag comes back to 0.
    for (int i = 0; i < 2; ++i) {
        control.class_button_set_state();
        EXPECT_EQ(control.down[MainControl::ClassView], 1);
        control.class_button_set_state();
        EXPECT_EQ(control.down[MainControl::ClassView], 0);
    }
    control.filelist_button_set_state();
    EXPECT_EQ(control.down[MainControl::FileList], 1);
    EXPECT_EQ(control.down[MainControl::ClassView], 0);
}

TEST_F(MainPartsGui, QuitAsksOnceAndFlushesTheProfile)
{
    ASSERT_NO_FATAL_FAILURE(startWithProfile());
    const std::string &rc = rc_;
    set_motif_resource(0);
    auto *main = new MainView(nullptr);
    // Written earlier and not yet in the file.
    WriteQRKPrivateProfileString("Views", "statusbar", "1", inifile);
    EXPECT_EQ(readFile(rc).find("Views:statusbar"), std::string::npos);
    int asked = 0;
    VYesNo *answered = nullptr;
    Every answerNo(300, [&] {
        auto *q = dynamic_cast<VYesNo *>(notifier.currentModal());
        // A question answered already may still wait for its click on a
        // busy machine: one answer each.
        if (!q || q == answered)
            return;
        answered = q;
        ++asked;
        click(XmMessageBoxGetChild(q->messageBox(), XmDIALOG_CANCEL_BUTTON));   // "No"
    });
    EXPECT_TRUE(main->quit());
    EXPECT_EQ(asked, 1);
    // Answered: the profile reached its file, though the settings were not
    // saved.
    EXPECT_NE(readFile(rc).find("Views:statusbar = 1"), std::string::npos) << readFile(rc);
    EXPECT_EQ(readFile(rc).find("Main View Size"), std::string::npos) << readFile(rc);
    // A second quit is granted without a question.
    EXPECT_TRUE(main->quit());
    EXPECT_EQ(asked, 1);
    answerNo.stop();
    delete displaymgr;
    delete main;
}

// Views of the display manager noting what the main window tells them; the
// filter report answers the activity-set question with Cancel.
std::vector<std::string> *viewLog = nullptr;
struct NotingView : DisplayView {
    void savesettings() override { viewLog->push_back("savesettings"); }
    void set_display_name(const char *name) override
    {
        viewLog->push_back(std::string("name ") + (name ? name : "(none)"));
    }
    int save_set_if_needed() override
    {
        viewLog->push_back("save set?");
        return 1;
    }
};
DisplayView *makeNotingView(DisplayMgr &, const DisplayViewRequest &) { return new NotingView; }

TEST_F(MainPartsGui, TheViewsHearOfSettingsNamesTheEditorAndTheActivitySetBeforeExit)
{
    ASSERT_NO_FATAL_FAILURE(startWithProfile());
    const TempDir &d = dir_;
    // The editor: a script noting its words.
    const std::string editor = d.write("editor", "#!/bin/sh\necho \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    chmod(editor.c_str(), 0700);
    WriteQRKPrivateProfileString("Preferences dialog", "editor", (editor + " +%LINE").c_str(), inifile);
    const std::string source = d.write("node.cpp", "class Node {};\n");
    std::vector<std::string> log;
    viewLog = &log;
    set_motif_resource(0);
    auto *main = new MainView(nullptr);
    // After the main window, which registers the views it has.
    DisplayMgr::register_view(kViewOrdered, makeNotingView);
    DisplayMgr::register_view(kViewFilterReport, makeNotingView);
    ASSERT_NE(displaymgr, nullptr);
    ASSERT_NE(displaymgr->objdisplay(), nullptr);

    main->savesettings();
    main->set_display_name((d.path() + "/prog.prj").c_str());
    main->set_display_name(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"savesettings", "name prog.prj", "name (none)"}));

    // A view's source place reaches the main window's editor.
    displaymgr->edit_source_file(source.c_str(), 12);
    EXPECT_TRUE(waitForFile(editor + ".out", [&] { return readFile(editor + ".out") == "+12 " + source + "\n"; },
                            std::chrono::seconds(10)))
        << readFile(editor + ".out");

    // Cancel at the activity-set question abandons the exit before the
    // settings question.
    log.clear();
    displaymgr->filterreport();
    int asked = 0;
    Every watch(100, [&] {
        if (auto *q = dynamic_cast<VYesNo *>(notifier.currentModal())) {
            ++asked;
            click(XmMessageBoxGetChild(q->messageBox(), XmDIALOG_HELP_BUTTON));   // "Cancel"
        }
    });
    EXPECT_EQ(main->exit_now(), 0);
    watch.stop();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"save set?"}));

    DisplayMgr::register_view(kViewOrdered, nullptr);
    DisplayMgr::register_view(kViewFilterReport, nullptr);
    delete displaymgr;
    delete main;
}

}  // namespace
