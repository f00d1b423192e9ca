// The directory selector on real windows under Xvfb, alone and under mwm:
// entering directories from the list with a double click, Return in the
// edit line listing what was typed, an invalid directory told and the
// dialog kept, OK and Cancel in choose mode, Add remembering the last
// directory in the application's settings file, and the working directory
// (and so the fault log) untouched by browsing.
#include "kitgui.h"

#include <Xm/List.h>

#include <appstate/appinfo.h>
#include <appdb/dirsel.h>
#include <navbase/profile.h>
#include <views/vcollect.h>

#include <set>

using namespace kitgui;

namespace {

class DirselGui : public KitGui {
protected:
    void SetUp() override
    {
        tree = home_.path() + "/tree";
        ASSERT_EQ(system(("mkdir -p " + tree + "/alpha/deep " + tree + "/beta && touch " + tree + "/file").c_str()),
                  0);
    }
    void TearDown() override
    {
        DirectorySelector::onShown = nullptr;
        script = nullptr;
        KitGui::TearDown();
    }
    std::set<std::string> listed(DirectorySelector *d)
    {
        std::set<std::string> s;
        for (int i = 0; i < d->listBox()->count(); i++)
            s.insert(d->listBox()->stringAt(i).gets());
        return s;
    }
    std::chrono::steady_clock::time_point lastDouble_;
    // A real double click on line `name` of the list.
    void doubleClick(DirectorySelector *d, const std::string &name)
    {
        Widget list = d->listBox()->list();
        for (int i = 0; i < d->listBox()->count(); i++)
            if (name == d->listBox()->stringAt(i).gets()) {
                Position x, y;
                Dimension w, h;
                ASSERT_TRUE(XmListPosToBounds(list, i + 1, &x, &y, &w, &h));
                Position rx, ry;
                XtTranslateCoords(list, x + 10, y + h / 2, &rx, &ry);
                // A wait on the clock: the list counts a press sooner than
                // the multi-click time after the last one as one more click
                // of the same run, not as the first of a new double click.
                auto apart = std::chrono::milliseconds(XtGetMultiClickTime(notifier.display()) + 50);
                waitFor([&] { return std::chrono::steady_clock::now() - lastDouble_ > apart; });
                std::string before = d->browsed();
                xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " click --repeat 2 1");
                lastDouble_ = std::chrono::steady_clock::now();
                waitFor([&] { return d->browsed() != before && caughtUp(); });
                return;
            }
        ADD_FAILURE() << "no line " << name;
    }
    // Types into the edit line as a user does: click, clear, type, Return.
    void typeAndReturn(DirectorySelector *d, const std::string &text)
    {
        click(d->editLine()->widget());
        waitFor([&] { return keysReach(d->editLine()->widget()) && caughtUp(); });
        d->editLine()->putText("");
        xdo("type --delay 5 '" + text + "'");
        xdo("key Return");
        waitFor(caughtUp);
    }
    void clickButton(DirectorySelector *d, const char *name)
    {
        VWindow *b = d->findWindow(name, &VButtonCls);
        ASSERT_NE(b, nullptr);
        click(b->widget());
    }
    static void shown(DirectorySelector *d)
    {
        current = d;
        // Drives the dialog from inside its modal loop.
        static std::unique_ptr<After> drive;
        drive = std::make_unique<After>(300, [] {
            if (script)
                script(current);
        });
    }
    std::string tree;
    static inline DirectorySelector *current = nullptr;
    static inline std::function<void(DirectorySelector *)> script;

    void chooseAndBrowse(const std::string &shot_name)
    {
        std::string start = home_.path();
        std::vector<std::string> steps;
        script = [&](DirectorySelector *d) {
            if (listed(d) != std::set<std::string>{".", "..", "alpha", "beta"})
                steps.push_back("first list wrong");
            doubleClick(d, "alpha");
            if (d->browsed() != tree + "/alpha" || d->editLine()->getText() != tree + "/alpha")
                steps.push_back("alpha not entered: " + d->browsed());
            if (listed(d) != std::set<std::string>{".", "..", "deep"})
                steps.push_back("alpha's list wrong");
            doubleClick(d, "..");
            if (d->browsed() != tree)
                steps.push_back("parent not entered: " + d->browsed());
            typeAndReturn(d, tree + "/beta");
            if (d->browsed() != tree + "/beta" || listed(d) != std::set<std::string>{".", ".."})
                steps.push_back("typed directory not listed: " + d->browsed());
            typeAndReturn(d, tree + "/nowhere");
            if (d->invalidShown() != 1 || d->browsed() != tree + "/beta")
                steps.push_back("invalid text not told");
            shot(shot_name);
            clickButton(d, "ok_button");   // the text is still invalid: stays open
            waitFor(caughtUp);
            if (d->invalidShown() != 2 || !d->isModal())
                steps.push_back("OK with an invalid directory ended the dialog");
            typeAndReturn(d, tree + "/alpha");
            clickButton(d, "ok_button");
        };
        DirectorySelector::onShown = shown;
        VString result("unchanged");
        VString initial(tree.c_str());
        DirectorySelector d(nullptr, result, &initial, 0);
        EXPECT_TRUE(steps.empty()) << ::testing::PrintToString(steps);
        EXPECT_EQ(d.wasAccepted(), 1);
        EXPECT_STREQ(result.gets(), (tree + "/alpha").c_str());
        // Browsing never moved the working directory: the fault log of the
        // invalid text is where the program started.
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        EXPECT_EQ(std::string(here), start);
        EXPECT_NE(faultLog().find("INVALID_DIRECTORY_MSG: " + tree + "/nowhere"), std::string::npos) << faultLog();
        for (const char *sub : {"/beta", "/alpha", ""})
            EXPECT_NE(access((tree + sub + "/.ruduvozerror").c_str(), F_OK), 0) << sub;
    }
};

TEST_F(DirselGui, ChooseModeBrowsesByPathAndReturnsTheChoice)
{
    start();
    chooseAndBrowse("dirsel");
}

TEST_F(DirselGui, ChooseModeUnderMwm)
{
    start();
    auto wm = startMwm();
    chooseAndBrowse("dirsel-mwm");
    wm->stop();
}

TEST_F(DirselGui, CancelLeavesTheCallersTextAlone)
{
    start();
    script = [&](DirectorySelector *d) {
        doubleClick(d, "beta");
        clickButton(d, "cancel_button");
    };
    DirectorySelector::onShown = shown;
    VString result("unchanged");
    VString initial(tree.c_str());
    DirectorySelector d(nullptr, result, &initial, 0);
    EXPECT_EQ(d.wasAccepted(), 0);
    EXPECT_STREQ(result.gets(), "unchanged");
}

struct Collector : VObject {
    std::vector<std::string> added;
    long add(VObject &o)
    {
        added.push_back(static_cast<VString &>(o).gets());
        return 1;
    }
};

// Add mode: each directory goes to the client, the last one to section
// "DS" of the application's settings file, and the next dialog starts there.
TEST_F(DirselGui, AddModeRemembersTheLastDirectoryPerApplication)
{
    start();
    AppInfo info;
    appinfo = &info;
    info.new_app((home_.path() + "/prog").c_str());
    Collector c;
    script = [&](DirectorySelector *d) {
        typeAndReturn(d, tree + "/alpha");
        clickButton(d, "ok_button");   // "Add"
        waitFor(caughtUp);
        doubleClick(d, "deep");
        clickButton(d, "ok_button");
        waitFor(caughtUp);
        clickButton(d, "cancel_button");
    };
    DirectorySelector::onShown = shown;
    { DirectorySelector d(nullptr, &c, methodOf(Collector, add)); }
    EXPECT_EQ(c.added, (std::vector<std::string>{tree + "/alpha", tree + "/alpha/deep"}));

    std::string opened_in;
    script = [&](DirectorySelector *d) {
        opened_in = d->browsed();
        clickButton(d, "cancel_button");
    };
    { DirectorySelector d(nullptr, &c, methodOf(Collector, add)); }
    EXPECT_EQ(opened_in, tree + "/alpha/deep");
    info.clear_info();   // flushes the settings file
    appinfo = nullptr;
    std::string lni = slurp(home_.path() + "/prog.LNI");
    EXPECT_NE(lni.find("DS:ldir = " + tree + "/alpha/deep"), std::string::npos) << lni;
    EXPECT_NE(lni.find("DS:lds = " + std::to_string((tree + "/alpha/deep").size())), std::string::npos) << lni;
}

// Add mode on a source path's edit line: directories join it with ";",
// the separator the engine reads the path with; a directory whose name
// holds one is refused rather than read as two.
TEST_F(DirselGui, AddModeOnASourcePathJoinsWithSemicolonsAndRefusesOne)
{
    start();
    ASSERT_EQ(mkdir((tree + "/semi;colon").c_str(), 0755), 0);
    VDialog holder(VFrame(10, 10, 300, 60), nullptr, "holder");
    holder.realize();
    auto *line = new VEditLine(VFrame(5, 5, 280, 30), &holder, "path");
    holder.realizeTree();
    line->putText("/pre");
    int invalid = -1;
    script = [&](DirectorySelector *d) {
        typeAndReturn(d, tree + "/alpha");
        clickButton(d, "ok_button");   // "Add"
        waitFor(caughtUp);
        typeAndReturn(d, tree + "/semi;colon");
        clickButton(d, "ok_button");
        waitFor(caughtUp);
        invalid = d->invalidShown();
        clickButton(d, "cancel_button");
    };
    DirectorySelector::onShown = shown;
    { DirectorySelector d(&holder, line); }
    EXPECT_STREQ(line->getText(), ("/pre;" + tree + "/alpha").c_str());
    EXPECT_GE(invalid, 1);
}

}  // namespace
