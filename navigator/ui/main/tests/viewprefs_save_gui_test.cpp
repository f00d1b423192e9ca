// The main window hands its save of every preference to the view
// preferences: OK in the reference view's dialog ends with the main
// window's save, which writes the engine settings into the user's profile
// file; without a main window the dialog saves only its own.
#include "kitgui.h"

#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navviewbase/viewprefs.h>

using namespace kitgui;

namespace {

class ViewPrefsSaveGui : public KitGui {
protected:
    // OK pressed in a reference view's preferences once it shows.
    void pressOk()
    {
        ViewPreferences d(nullptr, ViewPreferences::ReferenceView, "FRefView");
        ASSERT_TRUE(d.loaded());
        d.setup();
        After a(10, [&] {
            ASSERT_TRUE(waitFor([&] { return viewable(d.okButton->widget()); }));
            click(d.okButton->widget());
        });
        d.doModal();
        EXPECT_EQ(d.ok_pressed, 1);
    }
    TempDir dir;
};

TEST_F(ViewPrefsSaveGui, OkEndsWithTheMainWindowsSaveOfEveryPreference)
{
    start();
    ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
    std::string rc = dir.file("rc");
    inifile = strdup(rc.c_str());
    int profile = CreateProfile(inifile, "test");
    set_motif_resource(0);

    // No main window: nothing reaches the user's profile file.
    pressOk();
    EXPECT_EQ(readFile(rc).find("ExFC"), std::string::npos) << readFile(rc);

    auto *main = new MainView(nullptr);
    pressOk();
    std::string saved = readFile(rc);
    for (const char *key : {"Preferences dialog:ExFC = 1", "Preferences dialog:LRef = 1", "Preferences dialog:SOani = 1"})
        EXPECT_NE(saved.find(key), std::string::npos) << key << " in\n" << saved;

    // Gone with the main window.
    delete displaymgr;
    delete main;
    EXPECT_FALSE(ViewPreferences::mainSavePreferences());
    FreeProfile(profile);
    free(inifile);
    inifile = nullptr;
}

}  // namespace
