// The question before a changed activity set is lost, on a real display
// against the real engine kstrndb: Cancel stops the unload, No goes on
// without saving, Yes asks for a file name in the file dialog and has the
// engine save the set there (the file's bytes checked against a filter
// database written out by hand), an old database is replaced only by the
// engine's save, and a name that cannot be written is reported.
#include "kitgui.h"

#include "emptyset.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <link/vizo.h>
#include <navbase/errhand.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include <csignal>

using namespace kitgui;

namespace {

const char *const kEmptySet = kEmptyActivitySet;

std::vector<std::string> warnings;

class CrashModel : public DisplayModel {
public:
    bool handling_crash() const override { return crash; }
    bool crash = false;
};

class SaveSetGui : public KitGui {
protected:
    ~SaveSetGui() override
    {
        GStringTables::DestroyGStringTables();
        if (db && db->vizo()->engine_pid() > 0) {
            kill(db->vizo()->engine_pid(), SIGKILL);
            db->vizo()->reap_engine(5000);
        }
    }
    std::string binDir()
    {
        std::string p = celvane::test::program("kstrndb");
        return p.substr(0, p.rfind('/') + 1);
    }
    // Answers the question with `button` once it shows; `name` (when not
    // empty) is then typed into the file dialog and chosen.
    void answer(int button, const std::string &name, const std::string &picture, bool *cancelShown)
    {
        after_ = std::make_unique<After>(10, [=, this] {
            VYesNo *q = nullptr;
            ASSERT_TRUE(waitFor([&] {
                q = dynamic_cast<VYesNo *>(notifier.currentModal());
                return q && viewable(XmMessageBoxGetChild(q->messageBox(), XmDIALOG_OK_BUTTON));
            })) << "no question";
            *cancelShown = XtIsManaged(XmMessageBoxGetChild(q->messageBox(), XmDIALOG_HELP_BUTTON));
            if (!picture.empty())
                shot(picture);
            click(XmMessageBoxGetChild(q->messageBox(), button));
            // The file dialog comes once the question's loop has ended:
            // looked for from the loop, never waited for in here.
            if (!name.empty())
                chooseFile_ = std::make_unique<Every>(20, [=, this] { choose(name, picture); });
        });
    }
    void choose(const std::string &name, const std::string &picture)
    {
        auto *fs = dynamic_cast<VFileSelect *>(notifier.currentModal());
        if (!fs || !viewable(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_OK_BUTTON)))
            return;
        chooseFile_->stop();
        XmTextSetString(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT), const_cast<char *>(name.c_str()));
        if (!picture.empty()) {
            waitFor(caughtUp);
            shot(picture + "-file");
        }
        click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_OK_BUTTON));
    }
    std::unique_ptr<After> after_;
    std::unique_ptr<Every> chooseFile_;
    linktest::PrivateTmpDir tmp;
    std::unique_ptr<ApplicationDatabase> db;
};

TEST_F(SaveSetGui, TheQuestionAndTheFileDialogDecideWhatTheEngineSaves)
{
    celvane::test::TimeLimit limit{linktest::kRealEngineLimit, "(saving through kstrndb)"};
    start();
    ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
    ErrorHandler handler(
        "ruduvoz", nullptr, [](const char *, const char *text) { warnings.push_back(text ? text : ""); },
        [](const char *) {});
    db = std::make_unique<ApplicationDatabase>("saveset", 0, 0, 2000, 0);
    ASSERT_EQ(db->StartMonitor(3, "saveset", binDir().c_str()), 1) << "kstrndb did not start";
    CrashModel model;
    DisplayMgr mgr(nullptr, &model);

    const std::string old = home_.write("activity.fdb", "the filter database of the last session\n");
    EXPECT_EQ(mgr.filterreport_saveset(), 0) << "nothing changed: nothing asked";
    mgr.filterreport_update(1);

    struct Case {
        const char *name;
        int button;
        std::string file;      // typed into the file dialog
        bool crash;
        int result;
        std::string expected;  // the old database afterwards
        bool warned;
    } cases[] = {
        {"cancel", XmDIALOG_HELP_BUTTON, "", false, 1, "the filter database of the last session\n", false},
        {"no", XmDIALOG_CANCEL_BUTTON, "", false, 0, "the filter database of the last session\n", false},
        {"yes, a name that cannot be written", XmDIALOG_OK_BUTTON, home_.path() + "/no/such/dir/x.fdb", false, 0,
         "the filter database of the last session\n", true},
        {"yes, while a crash is handled", XmDIALOG_OK_BUTTON, old, true, 0, kEmptySet, false},
    };
    for (const Case &c : cases) {
        warnings.clear();
        model.crash = c.crash;
        bool cancelShown = false;
        answer(c.button, c.file, c.crash ? "activity-set-question-crash" : std::string(c.name) == "no" ? "activity-set-question" : "", &cancelShown);
        EXPECT_EQ(mgr.filterreport_saveset(), c.result) << c.name;
        EXPECT_EQ(cancelShown, !c.crash) << c.name;
        EXPECT_EQ(celvane::test::readFile(old), c.expected) << c.name;
        EXPECT_EQ(!warnings.empty(), c.warned) << c.name;
        if (c.warned) {
            ASSERT_FALSE(warnings.empty());
            EXPECT_NE(warnings.front().find("no/such/dir/x.fdb"), std::string::npos) << warnings.front();
        }
        EXPECT_EQ(mgr.setChangedD, 1) << "the question leaves the flag as it was";
    }

    // A new name: the engine writes it, and it is its current database.
    const std::string fresh = home_.path() + "/fresh.fdb";
    bool cancelShown = false;
    answer(XmDIALOG_OK_BUTTON, fresh, "", &cancelShown);
    EXPECT_EQ(mgr.filterreport_saveset(), 0);
    EXPECT_EQ(celvane::test::readFile(fresh), kEmptySet);
    char *name = db->FdbName();
    EXPECT_EQ(std::string(name ? name : ""), fresh);
}

}  // namespace
