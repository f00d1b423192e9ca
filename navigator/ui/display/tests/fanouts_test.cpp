// The display manager's other fan-outs with recording views: which views
// hear of each request and in which order, the cursor walk, the filter view
// and report with the set-changed flag, the message views of a cluster, the
// reveal of hidden items in the open views and the engine (scripted), and
// new thread and cluster settings opening and closing per-thread views.
#include "everykind.h"
#include "scriptedlink.h"

#include <appdb/apthread.h>
#include <appstate/dbcallbacks.h>
#include <navdisplay/displaymgr.h>
#include <navviews/windowidmgr.h>
#include <navwidgets/eggtimer.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::string>;
// One log shared by the views, the main window and the replay target, so a test can compare the
// order of notes across all of them. It outlives a single test, hence the clearing in the fixture.
Events events;
void note(const std::string &s) { events.push_back(s); }

// Thread names by thread, for the views and the model.
std::map<const ApplicationThread *, std::string> threadNames;

// A view of any kind that notes every request it hears. An object message
// view opened with a cluster id (its subject) is a cluster message view.
class Rec : public DisplayView {
public:
    // The id is copied while the view opens. The kind is not checked, so a subject given to any
    // Rec must point at a long long, as clusterA and clusterB do.
    Rec(DisplayViewKind k, const DisplayViewRequest &r) : kind(k), req(r)
    {
        if (r.subject)
            cluster = *static_cast<long long *>(r.subject);
    }
    // Deletion is noted too, which lets a test tell a view that was closed for good from one that
    // was merely hidden. The tag looks up threadNames, so the names must still be there when the
    // views go.
    ~Rec() override { note(tag() + " delete"); }
    // Builds the name that the expected lists use. Cluster 0xa1 gives "object message view of
    // cluster 161" because the id is printed in decimal, and a stack view of thread t1 gives
    // "stack view:t1". A thread without an entry in the map adds nothing.
    std::string tag() const
    {
        std::string t = display_view_kind(kind).name;
        if (cluster)
            t += " of cluster " + std::to_string(cluster);
        auto n = threadNames.find(req.thread);
        return n == threadNames.end() ? t : t + ":" + n->second;
    }
    void say(const std::string &what) { note(tag() + " " + what); }
    ApplicationThread *thread() const override { return req.thread; }
    const char *thread_name() const override
    {
        auto n = threadNames.find(req.thread);
        return n == threadNames.end() ? nullptr : n->second.c_str();
    }
    void visual_xref(Sp<ApdObject> o) override { say("xref " + std::to_string(o.id())); }
    void savesettings() override { say("savesettings"); }
    void set_display_name(const char *n) override { say(std::string("name ") + n); }
    void enable_options(int on) override { say("options " + std::to_string(on)); }
    void enable_run_options(int on) override { say("run options " + std::to_string(on)); }
    void enable_buttons_and_menus(int on) override { say("buttons " + std::to_string(on)); }
    // The eggtimer's count is taken during the call itself. "busy 1" in an expected list therefore
    // proves that the busy indicator was up while the view worked, which a check after the call
    // could not show.
    void clear_hiding() override { say("clear_hiding busy " + std::to_string(eggtimer.count())); }
    void set_new_hiding() override { say("set_new_hiding busy " + std::to_string(eggtimer.count())); }
    void clear_filtering() override { say("clear_filtering busy " + std::to_string(eggtimer.count())); }
    void limit_messages() override { say("limit"); }
    void select_message(Sp<ApdCallMessage> c) override { say("select " + std::to_string(c.id())); }
    void redraw_references() override { say("references"); }
    void update_messages() override { say("update"); }
    // The question is noted as well as answered, so a test can see at which view the manager
    // stopped asking.
    bool things_are_hidden() const override
    {
        note(tag() + " asked hidden");
        return hidden;
    }
    // Cluster 0 stands for no cluster: *id is written in either case, but a plain object message
    // view answers false.
    bool cluster_messages(long long *id) const override
    {
        *id = cluster;
        return cluster != 0;
    }
    void reveal_object(const char *o, const char *c, int i) override
    {
        say(std::string("reveal object ") + o + " " + c + " " + std::to_string(i));
    }
    void reveal_branch(const char *o, const char *c, int i) override
    {
        say(std::string("reveal branch ") + o + " " + c + " " + std::to_string(i));
    }
    void reveal_class(const char *c) override { say(std::string("reveal class ") + c); }
    // Setting and restoring arrive through the same method. A nonzero on is noted as "cursor 5", a
    // zero as "restore 5".
    void set_cursor(int shape, int on) override { say((on ? "cursor " : "restore ") + std::to_string(shape)); }
    void redraw(int all) override { say("redraw " + std::to_string(all)); }
    void redraw_for_threads() override { say("threads"); }
    void resetClusterBitmaps() override { say("cluster colours"); }
    VOrdCollect *loaded_filters() override
    {
        say("loaded_filters");
        return nullptr;
    }
    void unload_filter(const char *n) override { say(std::string("unload ") + n); }
    void clear_report(int f) override { say("clear_report " + std::to_string(f)); }
    void update_report(int f) override { say("update_report " + std::to_string(f)); }
    // The fixed answer 1 lets a test see that filterreport_saveset hands on the report's own
    // result, as it gives 0 when the report is not asked.
    int save_set_if_needed() override
    {
        say("save_set_if_needed");
        return 1;
    }

    DisplayViewKind kind;
    DisplayViewRequest req;
    long long cluster = 0;
    bool hidden = false;
};


// The main window: notes its switches and notes, filtering on request.
class Host : public DisplayHost {
public:
    void enable_buttons_and_menus(int on) override { note("main buttons " + std::to_string(on)); }
    // The note is made before the base class acts, so the switch appears in the log ahead of
    // whatever the base call causes. Without the base call its normal handling would be lost.
    void view_switch_off(DisplayMgr &m, DisplayViewKind k) override
    {
        note(std::string("switch ") + display_view_kind(k).name);
        DisplayHost::view_switch_off(m, k);
    }
    void stack_removed() override { note("stack_removed"); }
    void fullstack_removed() override { note("fullstack_removed"); }
    void msg_removed() override { note("msg_removed"); }
    int is_filtering() override { return filtering; }
    int filtering = 0;
};

// The program's state as the manager sees it: nothing running, replaying or loaded, and no profile
// open. Tests change just the threads, the dead set and died.
class Model : public DisplayModel {
public:
    bool running() const override { return false; }
    bool replaying() const override { return false; }
    bool loaded() const override { return false; }
    int thread_count() const override { return int(threads.size()); }
    // Expects i to be below thread_count(); the index is used as it comes.
    ApplicationThread *thread_at(int i) const override { return threads[size_t(i)].get(); }
    ApplicationThread *current_thread() const override { return nullptr; }
    // A thread counts as live unless a test puts it in dead, so a thread made by add() is live
    // from the start.
    bool live(ApplicationThread *t) const override { return !dead.count(t); }
    // at() throws for a thread that has no name, so threads must come from add(). The returned
    // text belongs to threadNames and lasts as long as its entry there.
    const char *thread_name(ApplicationThread *t) const override { return threadNames.at(t).c_str(); }
    void save_thread_settings(ApplicationThread *) override {}
    bool profile_open() const override { return false; }
    void flush_profile() override {}
    bool engine_died() const override { return died; }
    // The model owns the thread and returns a plain pointer. That pointer stays good when more
    // threads are added, because the vector moves the unique_ptrs and not the threads they hold.
    ApplicationThread *add(const std::string &name)
    {
        threads.push_back(std::make_unique<ApplicationThread>());
        threadNames[threads.back().get()] = name;
        return threads.back().get();
    }
    std::vector<std::unique_ptr<ApplicationThread>> threads;
    std::set<const ApplicationThread *> dead;
    bool died = false;
};

class Replay : public DisplayMgr::ReplayTarget {
public:
    void set_cursor(int s) override { note("replay cursor " + std::to_string(s)); }
    void reset_cursor(int s) override { note("replay restore " + std::to_string(s)); }
};

class FanOuts : public testing::Test {
protected:
    // Registrations, thread support and the event log are global, so what is set here must be
    // undone in the destructor or it would reach the next test. The log is cleared last to drop
    // notes made during the set-up.
    FanOuts()
    {
        everykind::register_views<Rec>();
        ApplicationThread::set_thread_support(0);
        mgr = std::make_unique<DisplayMgr>(&host, &model);
        events.clear();
    }
    ~FanOuts() override
    {
        // A test may leave early through a failed ASSERT, as the cursor test can while displaymgr
        // still points here. Clearing it first keeps the global from pointing at a deleted
        // manager.
        if (displaymgr == mgr.get())
            displaymgr = nullptr;
        // The manager goes before the names are cleared, since its views note their deletion with
        // the thread's name. It also goes before the view classes are unregistered.
        mgr.reset();
        threadNames.clear();
        ApplicationThread::set_thread_support(1);
        everykind::unregister_views();
    }
    // One view of every kind, and a second object message view that shows
    // a cluster's messages.
    void open_all()
    {
        for (int k = 0; k < kViewKinds; ++k)
            mgr->open(DisplayViewKind(k));
        // The kind loop has already opened a plain object message view at index 0, so this one
        // becomes index 1. The log is then emptied, so a test starts with no notes from the
        // opening.
        mgr->showmsgs(&clusterA);
        events.clear();
    }
    // The cast holds because the fixture registers Rec for all kinds. A null view stays null, so a
    // test that is unsure checks the result first.
    Rec *rec(DisplayViewKind k, int i = 0) { return static_cast<Rec *>(mgr->view(k, i)); }
    // Hands over the notes and leaves the log empty, so each check sees just what happened since
    // the last take() or clear.
    Events take()
    {
        Events e;
        e.swap(events);
        return e;
    }

    // Members and not locals, because a view's request keeps the pointer to the id it was opened
    // with.
    long long clusterA = 0xa1, clusterB = 0xb2;
    linktest::InDir dir;
    ApplicationDatabase db{"fanouts", 0, 0, 2000, 0};
    Host host;
    Model model;
    // Declared after the host and the model it points to, so it could not outlive them even
    // without the reset in the destructor.
    std::unique_ptr<DisplayMgr> mgr;
};

TEST_F(FanOuts, EachRequestReachesItsViewsInItsOrder)
{
    open_all();
    const std::string C = "object message view of cluster 161";
    struct Case {
        // The whole list is compared, so a view that hears too much, too little or in the wrong
        // order fails the row. The name goes into the failure message.
        const char *name;
        std::function<void(DisplayMgr &)> call;
        Events expected;
    } cases[] = {
        {"visual_xref", [](DisplayMgr &m) { m.visual_xref(Sp<ApdObject>(0x2f, APD_OBJECT)); },
         {"creation tree view xref 47", "first reference view xref 47", "ordered view xref 47"}},
        {"savesettings", [](DisplayMgr &m) { m.savesettings(); },
         {"ordered view savesettings", "creation tree view savesettings", "first reference view savesettings",
          "message view savesettings", "stack view savesettings", "class view savesettings",
          "source view savesettings"}},
        {"set_display_name", [](DisplayMgr &m) { m.set_display_name("prog"); },
         {"ordered view name prog", "creation tree view name prog", "first reference view name prog",
          "stack view name prog", "message view name prog", "source view name prog"}},
        {"enable_sourceview_options", [](DisplayMgr &m) { m.enable_sourceview_options(0); },
         {"source view options 0"}},
        {"enable_sourceview_run_options", [](DisplayMgr &m) { m.enable_sourceview_run_options(1); },
         {"source view run options 1"}},
        {"enable_buttons_and_menus", [](DisplayMgr &m) { m.enable_buttons_and_menus(1); },
         {"main buttons 1", "class view buttons 1", "creation tree view buttons 1",
          "first reference view buttons 1", "ordered view buttons 1", "module list buttons 1",
          "function list buttons 1", "file list buttons 1", "class list buttons 1", "stack view buttons 1",
          "full stack view buttons 1", "message view buttons 1"}},
        {"clear_all_hiding", [](DisplayMgr &m) { m.clear_all_hiding(); },
         {"creation tree view clear_hiding busy 1", "first reference view clear_hiding busy 1",
          "ordered view clear_hiding busy 1"}},
        {"set_new_hiding", [](DisplayMgr &m) { m.set_new_hiding(); },
         {"creation tree view set_new_hiding busy 1", "first reference view set_new_hiding busy 1",
          "ordered view set_new_hiding busy 1"}},
        {"clear_all_filtering", [](DisplayMgr &m) { m.clear_all_filtering(); },
         {"class view clear_filtering busy 1", "creation tree view clear_filtering busy 1",
          "first reference view clear_filtering busy 1", "ordered view clear_filtering busy 1",
          "source view clear_filtering busy 1", "module list clear_filtering busy 1",
          "function list clear_filtering busy 1", "file list clear_filtering busy 1",
          "class list clear_filtering busy 1", "stack view clear_filtering busy 1",
          "full stack view clear_filtering busy 1", "message view clear_filtering busy 1"}},
        {"limit_messages", [](DisplayMgr &m) { m.limit_messages(); },
         {"message view limit", "object message view limit", C + " limit"}},
        {"select_msg_on_stack", [](DisplayMgr &m) { m.select_msg_on_stack(Sp<ApdCallMessage>(9, APD_CALL)); },
         {"stack view select 9", "full stack view select 9"}},
        {"redraw_references", [](DisplayMgr &m) { m.redraw_references(); },
         {"creation tree view references", "first reference view references"}},
        {"updateClusterMessageViews", [](DisplayMgr &m) { m.updateClusterMessageViews(); }, {C + " update"}},
        {"redrawReferencesLater unasked", [](DisplayMgr &m) { m.redrawReferencesLater(); }, {}},
        // The canvas asks for it while animating returns; the trigger at the
        // end of the batch redraws once.
        {"trigger 50 after a return",
         [this](DisplayMgr &m) {
             // Stands in for the canvas's request. The first firing redraws and clears the flag,
             // and the second finds it at 0 and does nothing, so two notes are expected and not
             // four. The row before this one shows that a call with the flag at 0 draws nothing.
             m.redrawReferencesD = 1;
             db.callbacks().FireTrigger(kTrigRedrawReferences);
             db.callbacks().FireTrigger(kTrigRedrawReferences);
         },
         {"creation tree view references", "first reference view references"}},
    };
    // The rows run one after another on the same manager and views, so a row that left state
    // behind would affect the next.
    for (const Case &c : cases) {
        events.clear();
        c.call(*mgr);
        EXPECT_EQ(take(), c.expected) << c.name;
        // The count must be back at 0 after each row. Together with "busy 1" in the notes this
        // shows that the indicator is raised and lowered in pairs.
        EXPECT_EQ(eggtimer.count(), 0) << c.name;
    }
    EXPECT_EQ(mgr->redrawReferencesD, 0);
}

TEST_F(FanOuts, HiddenThingsAreAskedInOrderUntilOneHasSome)
{
    EXPECT_EQ(mgr->things_are_hidden(), 0) << "no view open";
    open_all();
    EXPECT_EQ(mgr->things_are_hidden(), 0);
    EXPECT_EQ(take(), (Events{"creation tree view asked hidden", "first reference view asked hidden",
                              "ordered view asked hidden"}));
    // The first reference view is second in the order. Its yes settles the answer, so the ordered
    // view, asked in the round before, is missing from the next list.
    rec(kViewFirstReference)->hidden = true;
    EXPECT_EQ(mgr->things_are_hidden(), 1);
    EXPECT_EQ(take(), (Events{"creation tree view asked hidden", "first reference view asked hidden"}));
}

TEST_F(FanOuts, AClustersMessageViewsCloseWithItAndNoOthers)
{
    // Four views in the order A, none, B, A, with the last opened the other way round by its
    // second argument. None of the calls reuses an open view.
    mgr->showmsgs(&clusterA);
    mgr->showmsgs(nullptr);
    mgr->showmsgs(&clusterB);
    mgr->showmsgs(&clusterA, 1);
    EXPECT_EQ(mgr->object_msgview_count(), 4);
    events.clear();
    mgr->deleteClusterMessageViews(clusterA);
    EXPECT_EQ(take(), (Events{"object message view of cluster 161 delete", "object message view of cluster 161 delete"}))
        << "last to first, both directions";
    ASSERT_EQ(mgr->object_msgview_count(), 2);
    // The views at 0 and 3 are gone, so the plain one moves from 1 to 0 and cluster B's from 2 to
    // 1.
    EXPECT_EQ(rec(kViewObjectMessages, 0)->cluster, 0);
    EXPECT_EQ(rec(kViewObjectMessages, 1)->cluster, clusterB);
}

TEST_F(FanOuts, TheCursorWalkCoversEveryWindowButTheClusterViewsInItsOrder)
{
    open_all();
    Replay replay;
    mgr->set_replay_target(&replay);
    // The manager is complete and has all its views, but displaymgr does not point to it yet, so
    // the request goes nowhere.
    mgr->set_cursor(5);
    EXPECT_TRUE(events.empty()) << "nothing before the display manager is the program's";
    displaymgr = mgr.get();
    mgr->set_cursor(5);
    EXPECT_EQ(take(), (Events{"ordered view cursor 5", "creation tree view cursor 5",
                              "first reference view cursor 5", "class view cursor 5", "function list cursor 5",
                              "file list cursor 5", "module list cursor 5", "class list cursor 5",
                              "stack view cursor 5", "full stack view cursor 5", "message view cursor 5",
                              "replay cursor 5"}));
    mgr->reset_cursor(5);
    Events restored = take();
    // Eleven views and the replay target make 12. This is an ASSERT because front() and back() on
    // an empty list are undefined.
    ASSERT_EQ(restored.size(), 12u);
    EXPECT_EQ(restored.front(), "ordered view restore 5");
    EXPECT_EQ(restored.back(), "replay restore 5");
    // Restoring is held back in the same way as setting once displaymgr is cleared.
    displaymgr = nullptr;
    mgr->reset_cursor(5);
    EXPECT_TRUE(events.empty());
}

TEST_F(FanOuts, TheFilterViewHidesWhenClosedAndTheReportFollowsTheSet)
{
    mgr->filterview();
    Rec *filters = rec(kViewFilter);
    ASSERT_NE(filters, nullptr);
    // The main window's switch goes off but no "delete" is noted: the view is kept, and the next
    // filterview() brings back the same pointer.
    mgr->filterviewexit(filters);
    mgr->filterviewexit(nullptr);   // not ours: nothing
    EXPECT_EQ(take(), (Events{"switch filter view"}));
    EXPECT_EQ(rec(kViewFilter), filters) << "closing only hides it";
    mgr->filterview();
    EXPECT_EQ(rec(kViewFilter), filters) << "shown again, not made again";
    EXPECT_EQ(mgr->loaded_filters(), nullptr);
    mgr->unload_filter("a.flt");
    EXPECT_EQ(take(), (Events{"filter view loaded_filters", "filter view unload a.flt"}));

    // Without a report a change is remembered, but not one of preferences.
    mgr->filterreport_prefs_update();
    EXPECT_EQ(mgr->setChangedD, 0);
    // The argument says whether the set itself changed: 0 leaves the flag alone and 1 sets it. The
    // preferences update further down shows that it does not clear a flag already set.
    mgr->filterreport_update(0);
    EXPECT_EQ(mgr->setChangedD, 0);
    mgr->filterreport_update(1);
    EXPECT_EQ(mgr->setChangedD, 1);
    mgr->filterreport_prefs_update();
    EXPECT_EQ(mgr->setChangedD, 1);
    mgr->hide_update();
    EXPECT_TRUE(events.empty());

    // With a report: cleared while nothing is filtered or hidden, else
    // brought up to date; it asks the save question itself.
    mgr->filterreport();
    mgr->open(kViewFirstReference);
    events.clear();
    // Nothing is filtered, so the one open canvas is asked, says no, and the report is cleared
    // with the 1 passed on.
    mgr->filterreport_update(1);
    host.filtering = 1;
    // Filtering alone is enough to update the report, so the canvas is not asked and no "asked
    // hidden" appears for this call.
    mgr->filterreport_update(1);
    host.filtering = 0;
    rec(kViewFirstReference)->hidden = true;
    // Now the hidden item decides: the canvas is asked, says yes, and the report is updated with 0
    // because preferences are no change of the set.
    mgr->filterreport_prefs_update();
    // A hiding change goes straight to update_report 0 without asking the canvas, which accounts
    // for the last note in the list.
    mgr->hide_update();
    EXPECT_EQ(take(), (Events{"first reference view asked hidden", "filter report clear_report 1",
                              "filter report update_report 1", "first reference view asked hidden",
                              "filter report update_report 0", "filter report update_report 0"}));
    EXPECT_EQ(mgr->filterreport_saveset(), 1);
    EXPECT_EQ(take(), (Events{"filter report save_set_if_needed"}));
    // Unlike the filter view, the report is really deleted when closed. The switch goes off first,
    // while the view still exists.
    mgr->filterreportexit(rec(kViewFilterReport));
    EXPECT_EQ(take(), (Events{"switch filter report", "filter report delete"}));

    // No report, a changed set, but the engine is gone: nothing is asked.
    model.died = true;
    EXPECT_EQ(mgr->filterreport_saveset(), 0);
    // Unloading forgets the change and deletes the hidden filter view.
    mgr->unload();
    EXPECT_EQ(mgr->setChangedD, 0);
    EXPECT_EQ(mgr->count(kViewFilter), 0);
}

TEST_F(FanOuts, RevealsReachTheOpenViewAndTheEngineAndRefreshTheReport)
{
    // Four replies are scripted for five calls, because the last reveal below names no class in
    // the expected form and sends nothing.
    ScriptedLink engine(db, {{"objects_revealed", ""}, {"objects_revealed", ""}, {"classes_revealed", ""},
                             {"objects_revealed", ""}});
    ASSERT_TRUE(engine.connected());
    mgr->treedisplay();
    mgr->objdisplay();
    mgr->filterreport();
    events.clear();
    // The text is taken apart into name b, class Tree and instance 4. The word Branch selects
    // reveal_branch in the view and a final 1 in the engine's request, where the plain object
    // further down gets 0.
    mgr->reveal(1, "Object Branch b (Class Tree Instance 4)");
    // The same branch for the ordered view reaches the engine and refreshes the report, but the
    // view itself is not told, so this call adds a single note.
    mgr->reveal(2, "Object Branch b (Class Tree Instance 4)");
    mgr->reveal(2, "Class Node");
    mgr->reveal(0, "Object o (Class C Instance 2)");   // not open: the engine still hears
    mgr->reveal(1, "Object obj Class Node Instance 3");   // no class: nothing
    // The four calls that were understood give one report update each, whether or not their view
    // was open or was told.
    EXPECT_EQ(take(), (Events{"creation tree view reveal branch b Tree 4", "filter report update_report 0",
                              "filter report update_report 0", "ordered view reveal class Node",
                              "filter report update_report 0", "filter report update_report 0"}));
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"reveal_objects=creation_view;Tree;b;4;1;",
                                                         "reveal_objects=ordered_view;Tree;b;4;1;",
                                                         "reveal_classes=ordered_view;Node;",
                                                         "reveal_objects=reference_view;C;o;2;0;"}));
}

TEST_F(FanOuts, NewThreadSettingsOpenAndCloseThePerThreadViews)
{
    ApplicationThread *t1 = model.add("t1"), *t2 = model.add("t2"), *t3 = model.add("t3");
    // The dead thread has its stack setting switched on, so a manager that looked at the setting
    // alone would open a view for it and the count of 1 below would fail.
    model.dead.insert(t3);
    t3->set_stackview_setting(1);
    mgr->create_stackdisplay(t1, 0, 0);
    mgr->open(kViewOrdered);
    mgr->open(kViewSource);
    // Opens an object message view, which hears the message change but does not count as an open
    // message view.
    mgr->showmsgs(nullptr);
    t1->set_msgview_setting(1);
    events.clear();

    // t1's stack view goes, t2 gets one; t3 is not live. No message view
    // is open, so none opens although t1's setting is on.
    t1->set_stackview_setting(0);
    t2->set_stackview_setting(1);
    ThreadSettingsChange c;
    c.ordered = c.source = c.stack = c.messages = true;
    // The open stack view hears the change before it is deleted. The opening for t2 leaves no
    // note, since Rec's constructor is silent, and is checked by count and name instead. There is
    // no "stack_removed" because t2's view keeps the kind open.
    mgr->redraw_for_new_thread_settings(c);
    EXPECT_EQ(take(), (Events{"ordered view redraw 1", "source view threads", "stack view:t1 threads",
                              "stack view:t1 delete", "object message view threads"}));
    ASSERT_EQ(mgr->count(kViewStack), 1);
    EXPECT_STREQ(mgr->view(kViewStack)->thread_name(), "t2");
    EXPECT_EQ(mgr->count(kViewMessages), 0);

    // The last one closing unticks the main window's switch.
    t2->set_stackview_setting(0);
    ThreadSettingsChange stacks;
    stacks.stack = true;
    // Just the stack flag is set, so the ordered, source and object message views, though still
    // open, note nothing.
    mgr->redraw_for_new_thread_settings(stacks);
    EXPECT_EQ(take(), (Events{"stack view:t2 threads", "stack view:t2 delete", "stack_removed"}));
    // No stack view open: the settings leave the kind alone.
    t1->set_stackview_setting(1);
    mgr->redraw_for_new_thread_settings(stacks);
    EXPECT_EQ(mgr->count(kViewStack), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(FanOuts, NewClusterSettingsRecolourTheFlaggedViews)
{
    for (DisplayViewKind k : {kViewFirstReference, kViewCreationTree, kViewOrdered, kViewCluster})
        mgr->open(k);
    events.clear();
    ClusterSettingsChange c;
    // The reference flag reaches the first reference view and the colours flag the cluster view.
    // The other two open views stay silent until the second call.
    c.reference = c.colours = true;
    mgr->redraw_for_new_cluster_settings(c);
    // Emptied before reuse, or the first two flags would still be set and their views would be
    // recoloured twice.
    c = {};
    c.creation = c.ordered = true;
    mgr->redraw_for_new_cluster_settings(c);
    EXPECT_EQ(take(), (Events{"first reference view cluster colours", "cluster view cluster colours",
                              "creation tree view cluster colours", "ordered view cluster colours"}));
}

}  // namespace

namespace {

TEST_F(FanOuts, CallMessagePopUpsAreListedOnlyWhileTheListIsOn)
{
    VWindow a, b;
    // The list is off, so this window is not kept, and it has to be added again once the list is
    // on. The manager hands out its list object in either state.
    mgr->add_to_window_id_mgr_list(&a);
    WindowIdMgr *list = mgr->window_id_mgr();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windows(), nullptr) << "never enabled: nothing kept";
    list->enable_window_list(1, 0);
    mgr->add_to_window_id_mgr_list(&a);
    mgr->add_to_window_id_mgr_list(&b);
    // Adding the same window twice keeps one entry: after a, b, a and the removal of b, the list
    // holds a single a.
    mgr->add_to_window_id_mgr_list(&a);
    mgr->remove_from_window_id_mgr_list(&b);
    ASSERT_NE(list->windows(), nullptr);
    EXPECT_EQ(*list->windows(), (std::vector<VWindow *>{&a}));
}

}  // namespace
