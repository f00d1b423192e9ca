// The view-preferences dialogs from "viewpref.vrf" on a real display: each
// of the ten kinds opens with its controls, a fresh profile shows the
// defaults, OK writes what the getters read back, a value out of its limits
// keeps the dialog open and saves nothing after it, Cancel writes nothing.
#include "kitgui.h"

#include "scriptedlink.h"

#include <navviewbase/viewprefs.h>

#include <X11/Xlib.h>

using namespace kitgui;

namespace {

// Opens the preferences dialog, drives it with clicks and typed text, then compares the dialog's
// fields, the static getters and the profile file. Each test calls start, builds a ViewPreferences
// and hands run a lambda, which a timer calls while doModal holds control. Controls are operated
// inside that lambda, and outcomes such as ok_pressed are checked once run has returned. The
// profile is the state that outlives an opening: what one OK saves, the next opening shows.
class ViewPrefsGui : public KitGui {
protected:
    // Opens the dialog of `kind` and runs `drive` from the loop once it
    // shows; the dialog ends when drive presses OK or Cancel.
    void run(ViewPreferences &d, const std::function<void()> &drive)
    {
        // A failed ASSERT returns from run only, so the caller's checks after it still execute.
        ASSERT_TRUE(d.loaded());
        d.setup();
        // Armed before doModal, because that call returns only when the dialog has ended. The
        // lambda captures by reference, which holds because this frame stays alive until then.
        After a(10, [&] {
            ASSERT_TRUE(waitFor([&] { return viewable(d.okButton->widget()); }));
            drive();
        });
        d.doModal();
    }
    // Reads the file itself, since a getter returns the same default for a missing key and for a
    // refused value.
    std::string profileText() { return kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))); }
};

TEST_F(ViewPrefsGui, EveryKindOpensWithItsControls)
{
    start();
    set_motif_resource(0);
    // The section does not decide the controls: FRefView comes with the reference choices as kind
    // 1, with neither extra as kind 5 and with the hidden list as kind 8.
    const struct {
        int kind;
        const char *section;
        bool reference, reveal;
    } kinds[] = {
        {1, "FRefView", true, false},      {2, "TreeView", false, false},     {3, "ObjView", false, false},
        {4, "ClassView", false, false},    {5, "FRefView", false, false},     {6, "TreeReplayView", false, false},
        {7, "ObjReplayView", false, false}, {8, "FRefView", false, true},     {9, "TreeView", false, true},
        {10, "ObjView", false, true},
    };
    for (auto &k : kinds) {
        ViewPreferences d(nullptr, k.kind, k.section);
        EXPECT_EQ(d.ok_to_setup(), 1) << k.kind;
        // A control that a kind lacks stays null, and the constructor alone settles this, so it
        // can be checked before setup runs.
        EXPECT_EQ(d.firstRef != nullptr, k.reference) << k.kind;
        EXPECT_EQ(d.hiddenList != nullptr, k.reveal) << k.kind;
        run(d, [&] {
            if (!k.reveal) {
                // A fresh profile: jump scrolling, a step of 30 that cannot
                // be edited, the layout defaults of the section.
                EXPECT_TRUE(d.scrollBox[1]->isChecked()) << k.kind;
                // The index of a box is the scroll method number: 0 none, 1 jump, 2 smooth.
                EXPECT_FALSE(d.scrollBox[0]->isChecked() || d.scrollBox[2]->isChecked()) << k.kind;
                EXPECT_STREQ(d.incrementEdit->getText(), "30");
                // The fields are deltay, deltax and a third that depends on the section:
                // cobjheight for ClassView, maxstack for the others. Kind 4 therefore shows 5, 10
                // and a box height of 15, the rest 80, 80 and a stack depth of 5.
                std::string layout = std::string(d.layoutEdit[0]->getText()) + " " + d.layoutEdit[1]->getText() +
                                     " " + d.layoutEdit[2]->getText();
                EXPECT_EQ(layout, k.kind == 4 ? "5 10 15" : "80 80 5") << k.kind;
            }
            shot("viewprefs-kind" + std::to_string(k.kind));
            click(d.cancelButton->widget());
        });
        EXPECT_EQ(d.ok_pressed, 0);
    }
    // All ten openings share one profile, so a write by any kind would show here.
    EXPECT_EQ(profileText(), "") << "Cancel writes nothing";
}

TEST_F(ViewPrefsGui, OKWritesWhatTheGettersReadBack)
{
    start();
    set_motif_resource(0);
    ViewPreferences d(nullptr, ViewPreferences::OrderedView, "ObjView");
    run(d, [&] {
        click(d.scrollBox[2]->widget());   // smooth
        // The click takes effect through the event loop, so the new state is awaited before the
        // neighbouring box is read.
        EXPECT_TRUE(waitFor([&] { return d.scrollBox[2]->isChecked(); }));
        EXPECT_FALSE(d.scrollBox[1]->isChecked()) << "the boxes are one choice";
        d.incrementEdit->putText("45");
        // Field 1 is left alone, which is why deltax is still expected to be 80; the 50 below is
        // the highest stack depth accepted.
        d.layoutEdit[0]->putText("120");
        d.layoutEdit[2]->putText("50");
        click(d.okButton->widget());
    });
    EXPECT_EQ(d.ok_pressed, 1);
    EXPECT_EQ(d.layout_changed, 1);
    EXPECT_EQ(d.scroll_method, 2);
    EXPECT_EQ(ViewPreferences::get_scroll_method("ObjView"), 2);
    EXPECT_EQ(ViewPreferences::get_scroll_amount("ObjView"), 45);
    EXPECT_EQ(ViewPreferences::get_deltay("ObjView"), 120);
    EXPECT_EQ(ViewPreferences::get_deltax("ObjView"), 80);
    EXPECT_EQ(ViewPreferences::get_maxstack("ObjView"), 50);

    // Again, with the layout as it is: no layout change, the scrolling
    // still written.
    run(d, [&] {
        EXPECT_STREQ(d.layoutEdit[0]->getText(), "120") << "read again at each opening";
        click(d.scrollBox[0]->widget());
        EXPECT_TRUE(waitFor([&] { return d.scrollBox[0]->isChecked(); }));
        click(d.okButton->widget());
    });
    // The first OK left this at 1. The second run changed only a scroll box, so the flag must have
    // been set afresh.
    EXPECT_EQ(d.layout_changed, 0);
    EXPECT_EQ(ViewPreferences::get_scroll_method("ObjView"), 0);
}

TEST_F(ViewPrefsGui, AValueOutOfItsLimitsKeepsTheDialogOpenAndStopsTheSave)
{
    start();
    set_motif_resource(0);
    ViewPreferences d(nullptr, ViewPreferences::ClassView, "ClassView");
    run(d, [&] {
        // One above the class limit of 100. The 20 in field 2 is valid by itself, so its absence
        // from the profile shows that the save stopped at the bad value.
        d.layoutEdit[0]->putText("101");
        d.layoutEdit[0]->setChanged(true);
        d.layoutEdit[2]->putText("20");
        click(d.okButton->widget());
        // A refusal leaves the dialog as it was, with no change to wait for. Without this pause
        // the next checks could pass before the click was handled.
        waitFor(caughtUp);
        EXPECT_EQ(d.ok_pressed, 0);
        EXPECT_TRUE(viewable(d.okButton->widget())) << "still open";
        shot("viewprefs-refused");
        d.incrementEdit->putText("12x");
        click(d.okButton->widget());
        waitFor(caughtUp);
        EXPECT_TRUE(viewable(d.okButton->widget()));
        click(d.cancelButton->widget());
    });
    EXPECT_EQ(d.ok_pressed, 0);
    std::string p = profileText();
    EXPECT_EQ(p.find("cobjheight"), std::string::npos) << "nothing after the refused value: " << p;
    // The getter could not prove this, as a stored deltay of 101 would also read back as the
    // default 5.
    EXPECT_EQ(p.find("deltay"), std::string::npos) << p;
    EXPECT_EQ(ViewPreferences::get_deltay("ClassView"), 5);
    EXPECT_EQ(ViewPreferences::get_cobjheight("ClassView"), 15);
}

TEST_F(ViewPrefsGui, TheReferenceViewKeepsItsReferenceChoices)
{
    start();
    set_motif_resource(0);
    ApplicationDatabase db("viewprefs", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, as its start leaves it
    ScriptedLink engine(db, {{"configured", ""}},
                        {{"loaded", ""}});
    ASSERT_TRUE(engine.connected());
    // loaded as a run begins: by the engine's "loaded" notice
    ASSERT_TRUE(waitFor([&] { return db.executable_loaded() != 0; })) << "the engine's \"loaded\" notice";
    int saves = 0;
    ViewPreferences::Hooks hooks;
    hooks.savePreferences = [&] { ++saves; };
    ViewPreferences d(nullptr, ViewPreferences::ReferenceView, "FRefView", &db, hooks);
    run(d, [&] {
        EXPECT_TRUE(d.lastRef->isChecked());
        EXPECT_TRUE(d.maximumLevel->isChecked());
        click(d.firstRef->widget());
        click(d.normalLevel->widget());
        click(d.moveRef->widget());
        // This is the last of three clicks, so once its effect shows the two before it have been
        // handled too. The box starts checked, and one click clears it.
        EXPECT_TRUE(waitFor([&] { return !d.moveRef->isChecked(); }));
        EXPECT_FALSE(d.lastRef->isChecked());
        EXPECT_FALSE(d.maximumLevel->isChecked()) << "the level pair is a group of its own";
        EXPECT_TRUE(d.firstRef->isChecked());
        click(d.okButton->widget());
    });
    // The fallback of 1 makes a missing key fail, so a 0 proves that the key was written.
    EXPECT_EQ(profile_int("Preferences dialog", "LRef", 1), 0);
    EXPECT_EQ(profile_int("Preferences dialog", "RefLevel", 1), 0);
    EXPECT_EQ(profile_int("Preferences dialog", "MovRefOnDel", 1), 0);
    EXPECT_EQ(saves, 1) << "the main window saved its preferences";
    const std::vector<std::string> &sent = engine.finish();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("configure=[", 0), 0u) << sent[0];
    // The two switches travel as on or off, RefLevel as a number. The closing bracket in the
    // pattern pins these entries to the end of the list.
    EXPECT_NE(sent[0].find(",LRef,off,MovRefOnDel,off,RefLevel,0,ShowStructs,on]"), std::string::npos) << sent[0];
}

}  // namespace
