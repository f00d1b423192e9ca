// The replay manager and its options dialog on a real display: the dialog
// (270 by 120, its boxes from the profile, the clicks and what OK and
// Cancel keep), and a replay played by the scripted engine into the
// creation and the reference replay views: opened on the objects alive at
// the start mark, run, stepped through replayed creations and calls,
// halted, ended, run again from the start, and closed.
#include "objectrun.h"
#include "drawn.h"

#include <appdb/apthread.h>
#include <navviews/menus.h>
#include <navrunviews/replay.h>
#include <navrunviews/replopts.h>
#include <navrunviews/textwindow.h>
#include <navrunviews/treeview.h>
#include <views/vdump.h>
#include <views/vnotifier.h>

#include <set>
#include <sstream>

using namespace objectrun;

namespace {

class ReplayGui : public RunGui {
protected:
    // The lines of the profile's "Replay options" section.
    std::set<std::string> replayOptions()
    {
        std::istringstream in(kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))));
        std::set<std::string> lines;
        bool in_section = false;
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l[0] == '[')
                in_section = l == "[Replay options]";
            else if (in_section && !l.empty())
                lines.insert(l);
        }
        return lines;
    }
    void profile(const std::string &text)
    {
        kit_set_profile(home_.write("ruduvoz.ini", kitgui::profileText(text)).c_str());
    }
};

ReplayOptions *current()
{
    VWindow *w = notifier.currentModal();
    return w && w->isA(&ReplayOptionsCls) ? static_cast<ReplayOptions *>(w) : nullptr;
}

// Each row: the profile's section, the manager's kind from it, the boxes
// the dialog shows ticked, the boxes clicked, how the dialog ends, the
// manager's kind after and the section after (empty: as it was).
struct OptionsCase {
    const char *name;
    const char *section;
    int mode_before;
    std::set<std::string> ticked;
    std::vector<std::string> clicks;
    const char *end;   // "ok", "cancel" or "close"
    int mode_after;
    std::set<std::string> section_after;
};

TEST_F(ReplayGui, TheOptionsDialogFollowsTheProfileAndTheClicks)
{
    startRun("");
    // Both replay forms keep their place in "TreeReplayView"; without one
    // the reference replay takes the reference tree's.
    int x, y, w, h;
    TreeView::getsize(&x, &y, &w, &h, 1, 1);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{570, 212, 529, 605}));
    TreeView::getsize(&x, &y, &w, &h, 1, 0);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 75, 350, 400}));
    const std::vector<OptionsCase> cases = {
        // A fresh profile: the manager replays into a reference tree, the
        // dialog shows creation; OK takes creation and writes nothing.
        {"fresh, OK", "", ReplayMgr::Reference, {"creation"}, {}, "ok", ReplayMgr::Creation, {}},
        {"fresh, Cancel", "", ReplayMgr::Reference, {"creation"}, {}, "cancel", ReplayMgr::Creation, {}},
        // Ordered and reference both set: both choose reference; every box
        // with a set key shows ticked.
        {"two keys", "ordered=1\nreference=1\n", ReplayMgr::Reference, {"creation", "ordered", "reference"}, {},
         "ok", ReplayMgr::Reference, {}},
        // A changed kind is written whole on OK, forgotten on Cancel or
        // the window manager's close.
        {"ordered, OK", "", ReplayMgr::Reference, {"creation"}, {"ordered"}, "ok", ReplayMgr::Ordered,
         {"ordered=1", "creation=0", "reference=0"}},
        {"ordered, Cancel", "", ReplayMgr::Reference, {"creation"}, {"ordered", "reference"}, "cancel",
         ReplayMgr::Creation, {}},
        {"reference, close", "creation=0\n", ReplayMgr::Reference, {}, {"reference"}, "close", ReplayMgr::Reference,
         {}},
        // A box clicked twice: no box ticked, the kind its own.
        {"ordered twice", "", ReplayMgr::Reference, {"creation"}, {"ordered", "ordered"}, "ok", ReplayMgr::Ordered,
         {"ordered=0", "creation=0", "reference=0"}},
        // Every key 0: the dialog starts from the manager's kind, and OK
        // keeps it.
        {"all keys 0", "ordered=0\ncreation=0\nreference=0\n", ReplayMgr::Reference, {}, {}, "ok",
         ReplayMgr::Reference, {}},
    };
    for (const OptionsCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string("[Replay options]\n") + c.section;
        profile(text);
        std::set<std::string> before = replayOptions();
        ReplayMgr rm(mgr_.get(), nullptr, nullptr);
        EXPECT_EQ(rm.current_mode(), c.mode_before);
        std::set<std::string> ticked;
        auto driver = std::make_unique<kitgui::After>(50, [&] {
            ASSERT_TRUE(waitFor([&] { return current() && viewable(current()->ok_button->widget()); }));
            waitFor(kitgui::caughtUp);
            ReplayOptions *d = current();
            std::string dump = views::dumpWidgets(d->outer());
            EXPECT_NE(dump.find(" 270x120+"), std::string::npos) << dump;
            for (auto [name, box] : {std::pair{"creation", d->creation_box}, {"reference", d->reference_box},
                                     {"ordered", d->ordered_box}})
                if (box->isChecked())
                    ticked.insert(name);
            // The boxes in a column, creation at the top; OK above Cancel
            // on the right.
            EXPECT_LT(d->creation_box->widget()->core.y, d->reference_box->widget()->core.y);
            EXPECT_LT(d->reference_box->widget()->core.y, d->ordered_box->widget()->core.y);
            EXPECT_LT(d->ok_button->widget()->core.y, d->cancel_button->widget()->core.y);
            EXPECT_GT(d->ok_button->widget()->core.x, d->creation_box->widget()->core.x + 100);
            for (const std::string &b : c.clicks) {
                VCheckBox *box = b == "ordered" ? d->ordered_box : b == "creation" ? d->creation_box : d->reference_box;
                bool was = box->isChecked();
                click(box->widget());
                ASSERT_TRUE(waitFor([&] { return box->isChecked() != was; }));
            }
            if (std::string(c.name) == "ordered, OK")
                shot("replay-options");
            if (std::string(c.end) == "ok")
                click(d->ok_button->widget());
            else if (std::string(c.end) == "cancel")
                click(d->cancel_button->widget());
            else
                wmClose(d->outer());
        });
        rm.replayoptions();
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(rm.current_mode(), c.mode_after);
        EXPECT_EQ(replayOptions(), c.section_after.empty() ? before : c.section_after);
    }
}

// The replay's engine side: the objects alive at the start mark (Main and
// five of its objects, as type-12 records with their children).
std::string replayObjects(Program &p, const std::vector<long long> &ids)
{
    std::string out;
    for (long long id : ids)
        out += p.recordWithChildren(p[id]);
    return out + "0;";
}

TEST_F(ReplayGui, AReplayRunsStepsHaltsAndRunsAgainIntoEachTreeForm)
{
    startRun("[TreeReplayView]\nx=0\ny=0\nw=620\nh=600\n");
    Program p(5);
    std::vector<std::string> starts;
    const std::vector<long long> alive = {0xa1, 0x100, 0x101, 0x102, 0x103, 0x104};
    connect([&](FakeEngine &e) {
        // The run that was recorded: Main makes the global object known.
        e.expect("list_modules");
        notify(e, "starting", "");
        notify(e, "create", p.record(0xa1) + "0;");
        e.send("modules_list", "0;");
        for (int form = 0; form < 2; ++form) {
            starts.push_back(e.expect("replay_start").text());
            e.send("replay_started", replayObjects(p, alive));
            // The replay steps on: a replayed creation under 0x102, a call
            // into it and its return.
            e.expect("list_modules");
            RunObject made{0x300, "C9", 0xc3, 9, 1, 0x102, 0x102, 0};
            notify(e, "create", Program::record(made) + "0;", true);
            notify(e, "msg", call(0x102, 0x300, "Circle::spin", 501), true);
            e.send("modules_list", "0;");
            e.expect("list_modules");
            notify(e, "ret", ret(501), true);
            e.send("modules_list", "0;");
            // Run again after the end: from the start mark once more.
            starts.push_back(e.expect("replay_start").text());
            e.send("replay_started", replayObjects(p, alive));
        }
    });
    running();
    exchange();
    db_->set_running(false);
    db_->set_halted(true);
    ASSERT_EQ(db_->global_object_name(), "Main");
    {
        // No ordered view registered with the manager (the objects view's
        // library registers it): nothing opens and no replay mode is left
        // behind.
        profile("[Replay options]\nordered=1\ncreation=0\n");
        ReplayMgr rm(mgr_.get(), nullptr, nullptr);
        mgr_->set_replay_target(&rm);
        mgr_->replay_started(5, 60, nullptr);
        EXPECT_EQ(rm.replaywindow_exists(), 0);
        EXPECT_FALSE(db_->replaying());
        mgr_->set_replay_target(nullptr);
    }
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form ? "reference" : "creation");
        profile(form ? "[Replay options]\nreference=1\n" : "[Replay options]\ncreation=1\n");
        ReplayMgr rm(mgr_.get(), nullptr, nullptr);
        mgr_->set_replay_target(&rm);
        mgr_->replay_started(5, 60, nullptr);
        TreeView *v = form ? rm.reference_view() : rm.creation_view();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(rm.replaywindow_exists(), 1);
        EXPECT_TRUE(db_->replaying());
        EXPECT_EQ(v->reference, form);
        EXPECT_EQ(v->drawing_area->replay, 1);
        ASSERT_TRUE(waitFor([&] { return viewable(v->canvas->widget()); }));
        TreeDisplayCore &t = v->canvas->core();
        EXPECT_EQ(t.node_count(), alive.size());
        ASSERT_NE(t.getobject(0xa1), nullptr);
        EXPECT_EQ(t.getroot(), t.getobject(0xa1));
        EXPECT_EQ(v->halted, 1);

        // Run: the views follow the replayed events.
        mgr_->set_views_to_run();
        EXPECT_EQ(v->halted, 0);
        cacheCall(501, 0x102, 0x300, "Circle::spin");
        exchange();
        waitFor([&] { return t.getobject(0x300) != nullptr; });
        TreeNode *made = t.getobject(0x300);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(static_cast<TreeNode *>(made->parent())->id, 0x102);
        auto *w = static_cast<TreeNodeWindows *>(made->windows.get());
        ASSERT_TRUE(w && w->messages.size() == 1);
        EXPECT_TRUE(viewable(w->messages[0].second->widget()));
        if (form == 0)
            shot("replay-in-progress");
        exchange();
        waitFor([&] { return w->messages.empty(); });
        EXPECT_TRUE(w->messages.empty());
        // Halted, then at its end: halted and closable.
        mgr_->halt();
        EXPECT_EQ(v->halted, 1);
        mgr_->replay_completed();
        EXPECT_EQ(rm.has_ended(), 1);
        // Run after the end: the objects at the start mark again, the
        // replayed one gone.
        mgr_->set_views_to_run();
        EXPECT_EQ(rm.has_ended(), 0);
        EXPECT_EQ(t.node_count(), alive.size());
        EXPECT_EQ(t.getobject(0x300), nullptr);
        EXPECT_EQ(v->halted, 0);
        mgr_->halt();
        // Closed from its own File menu: the manager lets it go after the
        // command, and the replay mode ends.
        v->drawing_area->menus->menu(TreeView::FileMenu)->item(6)->activate();
        EXPECT_EQ(rm.replaywindow_exists(), 0);
        EXPECT_FALSE(db_->replaying());
        waitFor(kitgui::caughtUp);
        mgr_->set_replay_target(nullptr);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"5;60;", "5;60;", "5;60;", "5;60;"}));
}

}  // namespace
