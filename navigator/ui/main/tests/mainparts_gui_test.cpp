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

using namespace kitgui;

namespace {

class MainPartsGui : public KitGui {};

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
        settle(20);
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
    start();
    ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
    TempDir d;
    std::string rc = d.file("rc");
    inifile = strdup(rc.c_str());
    int profile = CreateProfile(inifile, "test");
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
    FreeProfile(profile);
    free(inifile);
    inifile = nullptr;
}

}  // namespace
