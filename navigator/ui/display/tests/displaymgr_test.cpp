// The display manager's rules with recording views: opening and closing
// through the main window's switches, the one-window kinds, the per-thread
// views and what they record in the threads' settings, the order in which
// the run states reach the views, the first-call and finished-call
// call-backs through a real application database's registry, and who owns
// the list of finished calls.
#include "everykind.h"
#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <link/client.h>
#include <link/vizo.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The log shared by the fakes below. Tests compare it whole, so an extra or misplaced event fails
// them; they clear it to drop the events of their own setup.
std::vector<std::string> events;

// Events are kept as plain text in call order, so one comparison checks what happened, to which
// view and in what sequence.
void note(const std::string &s) { events.push_back(s); }

struct Threads;
// Views learn thread names through this pointer, since they hold no pointer to the model. The
// fixture sets it before a view can open and clears it after the manager is gone. While it is
// null, tags carry the bare kind name.
Threads *threads = nullptr;

// Thread facts the model would hold, by thread.
struct ThreadFacts {
    std::string name;
    // The defaults describe an ordinary live thread with both stacks, so a test changes only the
    // facts its case is about.
    bool live = true;
    bool filtered = true;
    bool full = true;
};

struct Threads {
    // Held by pointer so that a thread keeps its address while the list grows; the facts are keyed
    // by that address and the views keep it too.
    std::vector<std::unique_ptr<ApplicationThread>> list;
    std::map<const ApplicationThread *, ThreadFacts> facts;
    // The list keeps ownership and the caller gets a borrowed pointer, valid as long as this
    // Threads object. Adding the facts entry here is what lets the model's lookups with at()
    // succeed later.
    ApplicationThread *add(const std::string &name)
    {
        list.push_back(std::make_unique<ApplicationThread>());
        facts[list.back().get()].name = name;
        return list.back().get();
    }
    // Gives null for a null or unknown thread, which the views' tags rely on. The text belongs to
    // the map entry, so it must not be kept beyond it.
    const char *name(const ApplicationThread *t) const
    {
        auto i = facts.find(t);
        return i == facts.end() ? nullptr : i->second.name.c_str();
    }
};

// A view that does nothing but write its calls to the log. The fixture registers it for the view
// kinds, so the manager creates and deletes these objects as it would real windows, and a view
// taken from the manager can be cast to this type.
class RecView : public DisplayView {
public:
    // The kind and the request are stored before the body runs, because the tag is built from
    // them. The offsets are logged so that cascading can be checked.
    RecView(DisplayViewKind k, const DisplayViewRequest &r) : kind(k), req(r)
    {
        note(tag() + " open " + std::to_string(r.x) + "," + std::to_string(r.y));
    }
    // The tag is still built here, so the thread facts must outlive the views; this is why the
    // fixture ends the manager before it clears the threads pointer.
    ~RecView() override { note(tag() + " delete"); }
    // A view of thread t1 reads as "stack view:t1", one without a thread as "stack view". Two
    // views of one kind without threads therefore cannot be told apart in the log.
    std::string tag() const
    {
        std::string t = display_view_kind(kind).name;
        if (const char *n = threads ? threads->name(req.thread) : nullptr)
            t += std::string(":") + n;
        return t;
    }
    ApplicationThread *thread() const override { return req.thread; }
    const char *thread_name() const override { return threads ? threads->name(req.thread) : nullptr; }
    // A null title is logged as "-", because appending a null pointer to a string is undefined.
    void set_thread_and_title(const char *n) override { note(tag() + " title " + (n ? n : "-")); }
    void run() override { note(tag() + " run"); }
    void halt() override { note(tag() + " halt"); }
    void completed() override { note(tag() + " completed"); }
    void terminate() override { note(tag() + " terminate"); }
    void clear() override { note(tag() + " clear"); }
    void loaded() override { note(tag() + " loaded"); }
    void unload() override { note(tag() + " unload"); }
    void remove_fileviews() override { note(tag() + " remove_fileviews"); }
    void destroy_query_for_view() override { note(tag() + " destroy_query"); }
    void save_places() override { note(tag() + " save_places"); }
    bool busy_showing_file() const override { return busy; }
    void close_later() override { note(tag() + " close later"); }
    // The answer decides ownership: true means the view has taken the list and will free it, false
    // leaves it with the caller. Taking a second list frees the first, as only one is kept.
    bool keep_collected_calls(VOrdCollect *list) override
    {
        if (!keeps)
            return false;
        note(tag() + " keeps");
        kept.reset(list);
        return true;
    }

    // Frees what it took, contents first.
    struct Free {
        // Deleting the collection does not stand in for freeing its records, so both steps are
        // needed, and the records must go while the collection can still reach them.
        void operator()(VOrdCollect *c) const
        {
            c->freeContents();
            delete c;
        }
    };
    DisplayViewKind kind;
    DisplayViewRequest req;
    bool keeps = false;
    // Makes the view claim to be in the middle of showing a file, which turns an immediate
    // deletion into a call of close_later.
    bool busy = false;
    std::unique_ptr<VOrdCollect, Free> kept;
};


// The main window: its switches are noted, then act as by default.
class Host : public DisplayHost {
public:
    // The note is written before the default action, so in the log "switch" stands ahead of the
    // saves, flushes and deletions that the switch itself causes.
    void view_switch_off(DisplayMgr &m, DisplayViewKind k) override
    {
        note(std::string("switch ") + display_view_kind(k).name);
        DisplayHost::view_switch_off(m, k);
    }
    void fullstack_removed() override { note("fullstack_removed"); }
    void passed_first_message() override { note("passed_first_message"); }
    void replay_finished() override { note("replay_finished"); }
    void enable_buttons_and_menus(int on) override { note("enable " + std::to_string(on)); }
};

// Answers the manager's questions from flags and thread facts that a test sets directly. What the
// manager asks to have saved, flushed or cleared is logged and goes no further.
class Model : public DisplayModel {
public:
    bool running() const override { return run; }
    bool replaying() const override { return replay; }
    bool loaded() const override { return load; }
    void update_threads() override {}
    int thread_count() const override { return int(t.list.size()); }
    // There is no range check: the index must be from 0 to thread_count() - 1.
    ApplicationThread *thread_at(int i) const override { return t.list[size_t(i)].get(); }
    ApplicationThread *current_thread() const override { return current; }
    // Uses at(), so asking about a thread that was not added, or about null, throws instead of
    // passing unnoticed with default facts.
    bool live(ApplicationThread *x) const override { return t.facts.at(x).live; }
    bool has_filtered_stack(ApplicationThread *x) const override { return t.facts.at(x).filtered; }
    bool has_full_stack(ApplicationThread *x) const override { return t.facts.at(x).full; }
    const char *thread_name(ApplicationThread *x) const override { return t.name(x); }
    // The three digits are the message, stack and full stack settings at the moment of saving.
    // "save t1 010" means that only the stack view is on for t1. The thread must have been added,
    // since its name is used without a null check.
    void save_thread_settings(ApplicationThread *x) override
    {
        note(std::string("save ") + t.name(x) + " " + std::to_string(x->msgview_setting()) +
             std::to_string(x->stackview_setting()) + std::to_string(x->fullstackview_setting()));
    }
    bool profile_open() const override { return true; }
    void flush_profile() override { note("flush"); }
    // Only counts the records and frees nothing, so the count of living records in the ownership
    // tests shows the manager's doing and not this fake's.
    void clear_collected(VOrdCollect *c) override { note("cleared " + std::to_string(c->count())); }
    // A fixed answer that does not look at the list, so the tests can pass an empty one and still
    // expect the title "t2".
    const char *first_call_thread(VOrdCollect *) const override { return "t2"; }
    // Both arguments are printed side by side: "animation 10" is on with a second argument of 0.
    void configure_animation(int on, int g) override { note("animation " + std::to_string(on) + std::to_string(g)); }

    Threads t;
    bool run = false, replay = false, load = false;
    ApplicationThread *current = nullptr;
};

// A record whose end is counted, to see a list freed once and only once.
struct Counted : VObject {
    static int live;
    Counted() { ++live; }
    ~Counted() override { --live; }
};
// Shared by the whole test program, so a test that counts must set it to 0 first.
int Counted::live = 0;

// Puts a manager between a recording host, a fake model and a real application database, with
// recording views registered. The members are declared in the order they depend on one another,
// and the manager, which points at the host and the model, comes last.
class DisplayRules : public testing::Test {
protected:
    // Views are registered and thread names made available before the manager exists, so whatever
    // it opens can be logged properly. Thread support is off by default here, which changes what
    // terminate does to the per-thread views. The log is emptied last.
    DisplayRules() : db("display", 0, 0, 2000, 0)
    {
        everykind::register_views<RecView>();
        ApplicationThread::set_thread_support(0);
        threads = &model.t;
        mgr = std::make_unique<DisplayMgr>(&host, &model);
        events.clear();
    }
    ~DisplayRules() override
    {
        // The manager goes first: deleting its views writes tags that read the thread names, and
        // it still refers to the host and the model. The settings restored afterwards are static
        // and would otherwise leak into the next test.
        mgr.reset();
        threads = nullptr;
        DisplayMgr::multiple_msgviews = 0;
        ApplicationThread::set_thread_support(1);
        everykind::unregister_views();
    }
    RecView *rec(DisplayViewKind k, int i = 0) { return static_cast<RecView *>(mgr->view(k, i)); }
    // One view of every kind; per-thread views follow no thread.
    void open_all()
    {
        // Relies on the kinds being numbered from 0 to kViewKinds - 1 without gaps. The opening
        // events are dropped so that a test sees only what it does next.
        for (int k = 0; k < kViewKinds; ++k)
            mgr->open(DisplayViewKind(k));
        events.clear();
    }
    DBCallbacks &cbs() { return db.callbacks(); }

    // Declared before the database, so it is there while the database is built and still there
    // when it is destroyed. The tests read the fault log through it.
    linktest::InDir dir;
    ApplicationDatabase db;
    Host host;
    Model model;
    // Held by pointer so that a test can end the manager early and look at what it leaves behind
    // in the database and the log.
    std::unique_ptr<DisplayMgr> mgr;
};

using Events = std::vector<std::string>;

TEST_F(DisplayRules, EveryKindNamesTheXResourceOfItsWindowKind)
{
    for (int k = 0; k < kViewKinds; ++k) {
        const DisplayViewKindInfo &i = display_view_kind(DisplayViewKind(k));
        // The table is looked up by kind, so an entry out of its place would hand one kind's name
        // and resource to another.
        EXPECT_EQ(i.kind, k);
        // A negative windowKind has no X resource to compare. For the others the view table and
        // the toolkit's own table must agree on the name.
        if (i.windowKind >= 0) {
            EXPECT_STREQ(motif_resource_name(i.windowKind), i.resource) << i.name;
        }
    }
}

TEST_F(DisplayRules, AViewClosedFromItsOwnWindowGoesThroughTheSwitchAndOpensAfreshLater)
{
    DisplayView *first = mgr->objdisplay();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mgr->view(kViewOrdered), first);
    // The view is not deleted directly: the host's switch is told first and its default action
    // does the closing, so the window's switch and the open views stay in step. The log was not
    // cleared, so the opening is expected as well.
    mgr->view_exit(first);
    EXPECT_EQ(events, (Events{"ordered view open 0,0", "switch ordered view", "ordered view delete"}));
    EXPECT_EQ(mgr->count(kViewOrdered), 0);
    events.clear();
    ASSERT_NE(mgr->objdisplay(), nullptr);
    EXPECT_EQ(events, (Events{"ordered view open 0,0"}));
    // Without a registered kind the opener opens nothing.
    DisplayMgr::register_view(kViewSource, nullptr);
    EXPECT_EQ(mgr->sourcedisplay(), nullptr);
    EXPECT_EQ(mgr->count(kViewSource), 0);
}

TEST_F(DisplayRules, OneWindowPerKindAndOnePerThreadViewPerThread)
{
    ApplicationThread *t1 = model.t.add("t1"), *t2 = model.t.add("t2");
    DisplayView *tree = mgr->treedisplay();
    DisplayView *stack = mgr->create_stackdisplay(t1, 0, 0);
    DisplayView *msgs = mgr->create_msgdisplay(t1, 0, 0);
    events.clear();
    EXPECT_EQ(mgr->treedisplay(), tree);
    // The new offsets are ignored when the thread already has a view: the open one comes back, is
    // not moved, and nothing is logged.
    EXPECT_EQ(mgr->create_stackdisplay(t1, 10, 25), stack);
    EXPECT_EQ(mgr->create_msgdisplay(t1, 10, 25), msgs);
    EXPECT_TRUE(events.empty());
    // Another thread gets its own; views without a thread may be several.
    EXPECT_NE(mgr->create_stackdisplay(t2, 10, 25), stack);
    mgr->create_msgdisplay(nullptr, 0, 0);
    mgr->create_msgdisplay(nullptr, 0, 0);
    // Two threads give two stack views. The message views are the one of t1 plus two without a
    // thread, which makes three, because null does not count as a thread that already has its
    // view.
    EXPECT_EQ(mgr->count(kViewStack), 2);
    EXPECT_EQ(mgr->count(kViewMessages), 3);
    EXPECT_EQ(mgr->count(kViewCreationTree), 1);
}

TEST_F(DisplayRules, ClassAndClusterListsOpenOnlyWhileClosedAndWithoutABusyPeriodTheSecondTime)
{
    ASSERT_NE(mgr->list_classes(), nullptr);
    ASSERT_NE(mgr->list_clusters(), nullptr);
    events.clear();
    // Unlike treedisplay, which returns the open view, these openers answer null when the list is
    // already up. A caller must not take null for a failure.
    EXPECT_EQ(mgr->list_classes(), nullptr);
    EXPECT_EQ(mgr->list_clusters(), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(mgr->count(kViewClassList), 1);
    // The busy counter must be back at 0, also on the path that opens nothing; otherwise a busy
    // period would have been begun and not ended.
    EXPECT_EQ(eggtimer.count(), 0);
}

TEST_F(DisplayRules, TheLastCallTreeClosingTurnsItsSwitchOffAndAStrangerIsStillDeleted)
{
    DisplayView *a = mgr->functiontree(nullptr);
    DisplayView *b = mgr->functiontree(nullptr);
    // Two trees are open, so closing one leaves the switch alone. Only the step from one to none
    // turns it off.
    mgr->view_exit(a);
    EXPECT_EQ(mgr->count(kViewCallTree), 1);
    // Here the deletion comes before the switch, the reverse of the ordered view's closing.
    mgr->view_exit(b);
    EXPECT_EQ(events, (Events{"call tree view open 0,0", "call tree view open 0,0", "call tree view delete",
                              "call tree view delete", "switch call tree view"}));
}

TEST_F(DisplayRules, ASourceViewBusyShowingAFileClosesWhenItsHandlingEnds)
{
    auto *v = static_cast<RecView *>(mgr->sourcedisplay());
    v->busy = true;
    events.clear();
    // Deleting a view that is still inside its own call would leave that call running on a freed
    // object, so the manager asks for a later closing and drops the view from its collection at
    // once.
    mgr->sourceviewexit();
    // Marked only; the display manager no longer holds it.
    EXPECT_EQ(events, (Events{"source view close later"}));
    EXPECT_EQ(mgr->count(kViewSource), 0);
    delete v;   // what the view does itself when its handling ends
    // A Source View opened afterwards is a new one, closed at once.
    events.clear();
    // With no message view open the second animation argument is 1; compare the 0 expected where
    // an object message view is up.
    mgr->sourcedisplay();
    mgr->sourceviewexit();
    EXPECT_EQ(events, (Events{"source view open 0,0", "animation 11", "source view delete"}));
}

// The places written without closing (an ending under a dialog's loop)
// come from every open view in the order the views close on the way out,
// a collection's last first: windows that share their keys leave them as
// a closing would. Nothing closes meanwhile.
TEST_F(DisplayRules, SavingThePlacesVisitsTheViewsInTheirClosingOrderAndClosesNone)
{
    // One view of each kind, to which two message views are added, so kViewKinds + 2 views must
    // save their places.
    open_all();
    // Told apart by their threads.
    mgr->create_msgdisplay(model.t.add("t1"), 10, 25);
    mgr->create_msgdisplay(model.t.add("t2"), 20, 50);
    events.clear();
    mgr->save_places();
    // Copied before the log is cleared, since the deletions are logged to the same place.
    Events saved = events;
    EXPECT_EQ(mgr->count(kViewMessages), 3);
    events.clear();
    // Ending the manager closes the remaining views and so gives the reference order to compare
    // with.
    mgr.reset();
    // The tags of the views as they saved, and as they were deleted.
    auto tags = [](const Events &e, const std::string &what) {
        // Keeps the lines that end in the given word and cuts it off: "message view:t1
        // save_places" becomes "message view:t1". Other events of the closing, such as switches,
        // drop out.
        Events out;
        for (const std::string &line : e)
            if (line.size() > what.size() && line.compare(line.size() - what.size(), what.size(), what) == 0)
                out.push_back(line.substr(0, line.size() - what.size()));
        return out;
    };
    EXPECT_EQ(tags(saved, " save_places").size(), saved.size()) << "only places are written";
    EXPECT_EQ(tags(saved, " save_places").size(), size_t(kViewKinds) + 2);
    EXPECT_EQ(tags(saved, " save_places"), tags(events, " delete"));
}

TEST_F(DisplayRules, TheGlobalObjectIsForgottenWithTheDisplayManager)
{
    db.set_global_object_id(42);
    // The database outlives the manager, so an id left in it would name an object that belonged to
    // a display already gone.
    mgr.reset();
    EXPECT_EQ(db.global_object_id(), 0);
}

TEST_F(DisplayRules, AMessageViewThatIsNotOursIsReportedAndLeftAlone)
{
    mgr->showmsgs(nullptr);
    // A local object that the manager never opened. If view_exit deleted it, the log would show a
    // deletion, and the stack object would be destroyed twice.
    RecView stranger(kViewMessages, {});
    events.clear();
    mgr->view_exit(&stranger);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(dir.faulted("ObjMsgView not found"));
    EXPECT_EQ(mgr->count(kViewObjectMessages), 1);
}

// The per-thread openers: which views open, at which offsets, and what the
// threads' settings say afterwards.
struct PerThreadCase {
    const char *name;
    // Also selects the opener under test: messages, stack, or else the full stack.
    DisplayViewKind kind;
    bool running;
    // Copied to the static multiple_msgviews; with 0, one message view serves all threads.
    int multiple;
    // per thread t1..t3: setting on, live, filtered stack, full stack
    std::vector<std::array<bool, 4>> threads;
    int current;   // index of the current thread, -1 none
    Events expected;
    int result;    // full_stackdisplay's answer (others: ignored)
};

// Parameters print as their case name, so test listings and failures name the case
// rather than dumping the struct's bytes.
void PrintTo(const PerThreadCase &c, std::ostream *os) { *os << c.name; }

// Adds a case table to the fixture, so each case starts with its own manager, model and empty log.
class PerThread : public DisplayRules, public testing::WithParamInterface<PerThreadCase> {};

TEST_P(PerThread, OpensTheViewsTheThreadsHad)
{
    const PerThreadCase &c = GetParam();
    model.run = c.running;
    DisplayMgr::multiple_msgviews = c.multiple;
    // Threads are named t1, t2 and so on in table order. The first flag of a row switches on all
    // three view settings together, so one row can serve any of the three openers.
    for (size_t i = 0; i < c.threads.size(); ++i) {
        ApplicationThread *t = model.t.add("t" + std::to_string(i + 1));
        auto &f = model.t.facts[t];
        f.live = c.threads[i][1];
        f.filtered = c.threads[i][2];
        f.full = c.threads[i][3];
        t->set_msgview_setting(c.threads[i][0]);
        t->set_stackview_setting(c.threads[i][0]);
        t->set_fullstackview_setting(c.threads[i][0]);
    }
    model.current = c.current >= 0 ? model.t.list[size_t(c.current)].get() : nullptr;
    // Stays -1 for the openers whose result is not looked at; only the full stack opener's answer
    // is compared.
    int result = -1;
    if (c.kind == kViewMessages)
        mgr->msgdisplay();
    else if (c.kind == kViewStack)
        mgr->stackdisplay();
    else
        result = mgr->full_stackdisplay();
    EXPECT_EQ(events, c.expected);
    if (c.kind == kViewFullStack) {
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(eggtimer.count(), 0);
}

// The flags are setting, live, filtered stack, full stack. kOnNoStack is a selected live thread
// with neither stack; kOnDead is selected and has stacks but is no longer live.
const std::array<bool, 4> kOn{true, true, true, true}, kOff{false, true, true, true},
    kOnNoStack{true, true, false, false}, kOnDead{true, false, true, true};

// Offsets grow with the views opened, not with the thread's place: with t1 and t3 selected, t1
// opens at 0,0 and t3 at 10,25. The stack opener passes over a thread without a stack and goes on,
// whereas the full stack opener stops there: t1 opens, t2 has none, so t3 is not reached and the
// answer is 0. The current thread counts only when no thread is selected.
INSTANTIATE_TEST_SUITE_P(
    DisplayThreads, PerThread,
    testing::Values(
        PerThreadCase{"NoRunOneMessageViewWithoutThread", kViewMessages, false, 1, {kOn, kOn}, 0,
                      {"message view open 0,0"}, 0},
        PerThreadCase{"OneViewForAllThreadsWhenMultipleIsOff", kViewMessages, true, 0, {kOn, kOn}, 0,
                      {"message view open 0,0"}, 0},
        PerThreadCase{"TwoOfThreeSelectedCascade", kViewMessages, true, 1, {kOn, kOff, kOn}, 1,
                      {"message view:t1 open 0,0", "message view:t3 open 10,25"}, 0},
        PerThreadCase{"NoneSelectedTheCurrentThreadGetsOne", kViewMessages, true, 1, {kOff, kOff}, 1,
                      {"message view:t2 open 0,0", "flush"}, 0},
        PerThreadCase{"StackSkipsAThreadWithoutFilteredStackAndTheDead", kViewStack, true, 0,
                      {kOnNoStack, kOnDead, kOn}, 0, {"stack view:t3 open 0,0"}, 0},
        PerThreadCase{"StackForTheCurrentThreadIsSaved", kViewStack, true, 0, {kOff}, 0,
                      {"stack view:t1 open 0,0", "save t1 010", "flush"}, 0},
        PerThreadCase{"FullStackOutsideARunOpensNothing", kViewFullStack, false, 0, {kOn}, 0, {}, 0},
        PerThreadCase{"FullStackStopsAtTheFirstWithoutOneKeepingEarlierViews", kViewFullStack, true, 0,
                      {kOn, kOnNoStack, kOn}, 0, {"full stack view:t1 open 0,0"}, 0},
        PerThreadCase{"FullStackFirstSelectedWithoutOneAnswers0", kViewFullStack, true, 0, {kOnNoStack, kOn}, 1,
                      {}, 0},
        PerThreadCase{"FullStackWithNoCurrentAndNoneSelectedOpensNothing", kViewFullStack, true, 0,
                      {kOff, kOff}, -1, {}, 0},
        PerThreadCase{"FullStackOpened", kViewFullStack, true, 0, {kOff, kOn}, -1,
                      {"full stack view:t2 open 0,0"}, 1}),
    [](const testing::TestParamInfo<PerThreadCase> &i) { return std::string(i.param.name); });

TEST_F(DisplayRules, ClosingOneStackViewRecordsOnlyItsThreadAndTheLastRecordsEveryThread)
{
    model.run = true;
    ApplicationThread *t1 = model.t.add("t1"), *t2 = model.t.add("t2");
    model.t.add("t3");
    model.current = t1;
    t1->set_stackview_setting(1);
    t2->set_stackview_setting(1);
    mgr->stackdisplay();
    ASSERT_EQ(mgr->count(kViewStack), 2);
    events.clear();
    // Another stack view stays open, so only t1's setting is cleared and saved; there is no switch
    // and no flush.
    mgr->view_exit(mgr->view(kViewStack, 0));
    EXPECT_EQ(events, (Events{"save t1 000", "stack view:t1 delete"}));
    events.clear();
    // Index 0 again, because the collection closed up and t2's view has moved to the front.
    mgr->view_exit(mgr->view(kViewStack, 0));
    // The last one: the switch records that no thread has one now.
    EXPECT_EQ(events, (Events{"switch stack view", "save t1 000", "save t2 000", "save t3 000", "flush",
                              "stack view:t2 delete"}));
}

TEST_F(DisplayRules, TheSwitchClosingAllStackViewsRecordsExactlyTheOpenOnesForTheNextOpening)
{
    model.run = true;
    ApplicationThread *t1 = model.t.add("t1"), *t2 = model.t.add("t2");
    model.current = t2;
    mgr->create_stackdisplay(t2, 0, 0);
    t1->set_stackview_setting(1);   // stale: no view open for it
    events.clear();
    // The settings of both threads are cleared first and only then set for the views found open.
    // This drops t1's stale mark while t2 ends as 010. In the opposite order t2's mark would be
    // wiped and the next opening would not know of it.
    mgr->stackviewexit();
    EXPECT_EQ(events, (Events{"save t1 000", "save t2 000", "save t2 010", "stack view:t2 delete", "flush"}));
    events.clear();
    mgr->stackdisplay();
    EXPECT_EQ(events, (Events{"stack view:t2 open 0,0"}));
}

TEST_F(DisplayRules, ClosingOneOfTwoFullStackViewsChangesTheSettingInMemoryOnly)
{
    ApplicationThread *t1 = model.t.add("t1"), *t2 = model.t.add("t2");
    mgr->create_fullstackdisplay(t1, 0, 0);
    mgr->create_fullstackdisplay(t2, 10, 25);
    // Set by hand so that the 0 checked below is a change made by the closing. No "save" is
    // expected in the log.
    t1->set_fullstackview_setting(1);
    events.clear();
    mgr->view_exit(mgr->view(kViewFullStack, 0));
    EXPECT_EQ(events, (Events{"full stack view:t1 delete"}));
    EXPECT_EQ(t1->fullstackview_setting(), 0);
}

TEST_F(DisplayRules, TheLastMessageViewClosingEndsAReplayWhileLoaded)
{
    // Only the loaded flag is set; the model reports no replay, yet closing the last message view
    // still ends in replay_finished.
    model.load = true;
    mgr->msgdisplay();
    events.clear();
    mgr->view_exit(mgr->view(kViewMessages));
    EXPECT_EQ(events, (Events{"switch message view", "flush", "replay_finished", "message view delete"}));
}

TEST_F(DisplayRules, AViewOpenedAfterACompletedRunShowsItAtOnce)
{
    // No view is open yet, so this leaves only the manager's own mark of a completed run. Views
    // opened later are then given run followed by completed, the sequence they missed.
    mgr->completed();
    events.clear();
    mgr->msgdisplay();
    mgr->stackdisplay();
    EXPECT_EQ(events, (Events{"message view open 0,0", "message view run", "message view completed",
                              "stack view open 0,0", "stack view run", "stack view completed"}));
}

// The run states reach the open views in the tables' order.
struct FanOutCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table must not capture anything; they reach
    // the log through the file's globals.
    void (*act)(DisplayMgr &);
    Events expected;
};
// googletest finds this through the type's namespace, so it must stay beside the struct.
void PrintTo(const FanOutCase &c, std::ostream *os) { *os << c.name; }

class FanOut : public DisplayRules, public testing::WithParamInterface<FanOutCase> {};

TEST_P(FanOut, ReachesTheViewsInOrder)
{
    // With one view of each kind and no threads, a tag stands for exactly one view, so the log
    // shows the order without ambiguity.
    open_all();
    GetParam().act(*mgr);
    EXPECT_EQ(events, GetParam().expected);
    EXPECT_EQ(eggtimer.count(), 0);
}

// A kind missing from a list got nothing: Run, for example, does not reach the call tree or the
// function, file and module lists. Completed without an earlier run first passes run on, but
// leaves the full stack view open, which Run itself deletes. Unload begins with the whole
// Terminate sequence and then closes views, while the creation tree, first reference, ordered and
// message views stay open.
INSTANTIATE_TEST_SUITE_P(
    DisplayStates, FanOut,
    testing::Values(
        FanOutCase{"Run", [](DisplayMgr &m) { m.run(); },
                   {"ordered view run", "creation tree view run", "first reference view run", "class view run",
                    "class list run", "cluster view run", "cluster list run", "filter view run", "source view run",
                    "filter report run", "enable 0", "stack view run", "message view run",
                    "object message view run", "full stack view delete", "fullstack_removed"}},
        FanOutCase{"Halt", [](DisplayMgr &m) { m.halt(); },
                   {"ordered view halt", "creation tree view halt", "first reference view halt", "class view halt",
                    "class list halt", "cluster list halt", "cluster view halt", "filter view halt",
                    "filter report halt", "source view halt", "enable 1", "stack view halt", "message view halt",
                    "object message view halt"}},
        FanOutCase{"Completed", [](DisplayMgr &m) { m.completed(); },
                   {"ordered view run", "creation tree view run", "first reference view run", "class view run",
                    "class list run", "cluster view run", "cluster list run", "filter view run", "source view run",
                    "filter report run", "enable 0", "stack view run", "message view run",
                    "object message view run", "creation tree view halt", "creation tree view completed",
                    "first reference view halt", "first reference view completed", "ordered view halt",
                    "ordered view completed", "filter view halt", "filter report halt", "cluster view halt",
                    "cluster view completed", "stack view completed", "message view completed",
                    "object message view completed", "source view completed", "class view completed",
                    "class list completed", "enable 1"}},
        FanOutCase{"Terminate", [](DisplayMgr &m) { m.terminate(); },
                   {"ordered view terminate", "creation tree view terminate", "first reference view terminate",
                    "filter report terminate", "class view terminate", "class list terminate",
                    "cluster list terminate", "cluster view terminate", "source view terminate",
                    "switch full stack view", "full stack view delete", "flush", "stack view terminate",
                    "message view terminate", "object message view delete", "enable 1"}},
        FanOutCase{"TerminateWithThreadsClosesThePerThreadViews",
                   [](DisplayMgr &m) {
                       // The fixture turned thread support off. With it on, terminate closes the
                       // stack and message views through their switches instead of passing
                       // terminate to them; the fixture's destructor sets it to 1 in any case.
                       ApplicationThread::set_thread_support(1);
                       m.terminate();
                   },
                   {"ordered view terminate", "creation tree view terminate", "first reference view terminate",
                    "filter report terminate", "class view terminate", "class list terminate",
                    "cluster list terminate", "cluster view terminate", "source view terminate",
                    "switch full stack view", "full stack view delete", "flush", "switch stack view", "stack view delete",
                    "flush", "switch message view", "message view delete", "flush",
                    "object message view delete", "enable 1"}},
        FanOutCase{"SecondTerminateDoesNothingUntilTheFlagIsCleared",
                   [](DisplayMgr &m) {
                       m.terminate();
                       events.clear();
                       m.terminate();
                       // A divider: anything the second terminate did would stand before it in the
                       // log.
                       note("--");
                       // Once the flag is cleared, terminate runs again. The full stack and object
                       // message views are absent from this round because the first terminate
                       // deleted them.
                       m.terminatedD = 0;
                       m.terminate();
                   },
                   {"--", "ordered view terminate", "creation tree view terminate",
                    "first reference view terminate", "filter report terminate", "class view terminate",
                    "class list terminate", "cluster list terminate", "cluster view terminate",
                    "source view terminate", "stack view terminate", "message view terminate", "enable 1"}},
        FanOutCase{"Clear", [](DisplayMgr &m) { m.clear(); },
                   {"ordered view clear", "creation tree view clear", "first reference view clear",
                    "cluster view clear", "source view clear", "stack view clear", "message view clear",
                    "message view destroy_query"}},
        FanOutCase{"Unload", [](DisplayMgr &m) { m.unload(); },
                   {"ordered view terminate", "creation tree view terminate", "first reference view terminate",
                    "filter report terminate", "class view terminate", "class list terminate",
                    "cluster list terminate", "cluster view terminate", "source view terminate",
                    "switch full stack view", "full stack view delete", "flush", "stack view terminate",
                    "message view terminate", "object message view delete", "enable 1", "switch filter view",
                    "filter view delete", "switch filter report", "filter report delete", "switch class view",
                    "class view delete", "switch call tree view", "call tree view delete", "switch function list",
                    "function list delete", "switch file list", "file list delete", "switch module list",
                    "module list delete", "switch class list", "class list delete", "switch cluster list",
                    "cluster list delete", "switch cluster view", "cluster view delete", "switch source view",
                    "source view delete", "creation tree view unload", "first reference view unload",
                    "ordered view unload", "stack view remove_fileviews", "switch stack view", "stack view delete",
                    "flush", "message view remove_fileviews"}},
        FanOutCase{"Loaded", [](DisplayMgr &m) { m.loaded(); },
                   {"creation tree view loaded", "first reference view loaded", "ordered view loaded"}}),
    [](const testing::TestParamInfo<FanOutCase> &i) { return std::string(i.param.name); });

TEST_F(DisplayRules, DuringAReplayTheRunStatesGoToTheReplayManagerOnly)
{
    struct Replay : DisplayMgr::ReplayTarget {
        void run() override { note("replay run"); }
        void halt() override { note("replay halt"); }
        void replaycreate(int f, int l, DisplayView *) override { note("replay create " + std::to_string(f) + "-" + std::to_string(l)); }
        void replayend() override { note("replay end"); }
        void rerun() override { note("replay rerun"); }
    } replay;
    mgr->set_replay_target(&replay);
    open_all();
    // Set by hand to show that run, when handed to the replay target, does not touch the manager's
    // own completed state.
    mgr->completedD = 1;
    model.replay = true;
    mgr->run();
    mgr->halt();
    // The replay calls map to the target under other names: started becomes replaycreate,
    // completed becomes replayend, terminated becomes rerun. Views of every kind are open and none
    // of them logs anything.
    mgr->replay_started(3, 9, nullptr);
    mgr->replay_completed();
    mgr->replay_terminated();
    EXPECT_EQ(events, (Events{"replay run", "replay halt", "replay create 3-9", "replay end", "replay rerun"}));
    EXPECT_EQ(mgr->completedD, 1);   // untouched by the replay's run
    // An ordinary run would have deleted the full stack view.
    EXPECT_EQ(mgr->count(kViewFullStack), 1);
    // The target is a local object and the manager lives on until the fixture ends, so the pointer
    // must be taken back before the object goes out of scope.
    mgr->set_replay_target(nullptr);
}

TEST_F(DisplayRules, AnimationIsRequiredOnlyByViewsThatAnimate)
{
    mgr->functiontree(nullptr);
    mgr->create_fullstackdisplay(nullptr, 0, 0);
    mgr->filelist();
    // A call tree, a full stack view and a file list are open at this point, and none of them asks
    // for animation.
    EXPECT_EQ(mgr->animation_required(), 0);
    EXPECT_EQ(mgr->msgviews_are_up(), 0);
    // An object message view is enough both to require animation and to count as a message view
    // being up.
    mgr->showmsgs(nullptr);
    EXPECT_EQ(mgr->animation_required(), 1);
    EXPECT_EQ(mgr->msgviews_are_up(), 1);
    // The Source View switches animation on, emptying the cache only when
    // no message view needs it.
    events.clear();
    mgr->sourcedisplay();
    EXPECT_EQ(events, (Events{"source view open 0,0", "animation 10"}));
}

TEST_F(DisplayRules, TheFirstCallOfARunIsNoticedOnceAndAgainAfterTerminate)
{
    mgr->stackdisplay();
    mgr->msgdisplay();
    events.clear();
    // May stay empty: the title comes from the model's fixed answer and not from the calls.
    VOrdCollect calls;
    EXPECT_EQ(cbs().registered(kTrigCallMessages), 1);
    cbs().FireTrigger(kTrigCallMessages, &calls);
    EXPECT_EQ(events, (Events{"passed_first_message", "stack view title t2", "message view title t2"}));
    // The call-back removed itself.
    EXPECT_EQ(cbs().registered(kTrigCallMessages), 0);
    // The flag must follow the registration, as it is what firstmsg checks when it is called
    // without having been registered.
    EXPECT_EQ(mgr->firstMessageCBRegisteredD, 0);
    events.clear();
    cbs().FireTrigger(kTrigCallMessages, &calls);
    EXPECT_TRUE(events.empty());
    // Called without being registered, it tells the fault log only.
    mgr->firstmsg(&calls);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(dir.faulted("DisplayMgrFirstMessage called with firstMessageCBRegisteredD FALSE"));
    // Ending the run registers the call-back again, so the first call of the next run is noticed
    // too.
    mgr->terminate();
    EXPECT_TRUE(cbs().has(kTrigCallMessages, DisplayMgrFirstMessage, mgr.get()));
    // The destructor unregisters all four without a fault.
    dir.clearFaults();
    mgr.reset();
    for (long t : {kTrigCallMessages, kTrigExpandQuery, kTrigCollectCalls, kTrigRedrawReferences})
        EXPECT_EQ(cbs().registered(t), 0) << t;
    EXPECT_EQ(dir.faults(), "");
}

// The list of finished calls has one owner whatever the views do: fired as
// the engine link fires it (the link frees its own collection afterwards).
struct CollectCase {
    const char *name;
    int msgviews;      // open thread message views
    // The first views opened are the keepers, so their number must not exceed msgviews.
    int keepers;       // of them, views that keep lists
    bool replay;
    Events expected;
};
void PrintTo(const CollectCase &c, std::ostream *os) { *os << c.name; }

class Collect : public DisplayRules, public testing::WithParamInterface<CollectCase> {};

TEST_P(Collect, TheListHasExactlyOneOwner)
{
    const CollectCase &c = GetParam();
    model.replay = c.replay;
    for (int i = 0; i < c.msgviews; ++i)
        static_cast<RecView *>(mgr->create_msgdisplay(nullptr, 0, 0))->keeps = i < c.keepers;
    events.clear();
    // The counter is static and may hold a value from an earlier case.
    Counted::live = 0;
    auto *given = new VOrdCollect;
    given->add(new Counted);
    given->add(new Counted);
    // The trigger runs to its end before the caller frees the collection and its contents. The
    // manager must therefore move the records out of it during the call, or a keeping view would
    // hold freed ones.
    cbs().FireTrigger(kTrigCollectCalls, given);
    given->freeContents();
    delete given;
    EXPECT_EQ(events, c.expected);
    // With a keeper both records survive the caller's freeing; without one none may be left,
    // whichever path dropped them.
    EXPECT_EQ(Counted::live, c.keepers ? 2 : 0);
    mgr.reset();   // the keeping view frees what it took
    // A count above 0 would be a leak, one below 0 a record destroyed twice.
    EXPECT_EQ(Counted::live, 0);
}

// "cleared 2" appears only with no message view open and no replay: an open view that declines the
// list is enough to prevent it. With two willing views the first one's true ends the search, so a
// single "keeps" is logged.
INSTANTIATE_TEST_SUITE_P(
    DisplayOwners, Collect,
    testing::Values(CollectCase{"NoViewTheCacheDropsTheCall", 0, 0, false, {"cleared 2"}},
                    CollectCase{"AViewThatDoesNotKeepIt", 1, 0, false, {}},
                    CollectCase{"DuringAReplay", 0, 0, true, {}},
                    CollectCase{"TwoViewsThatWouldKeepItOnlyTheFirstTakesIt", 2, 2, false,
                                {"message view keeps"}}),
    [](const testing::TestParamInfo<CollectCase> &i) { return std::string(i.param.name); });

// The same through the engine link: a bundle of one call and its return
// from a scripted engine over real sockets. The link frees its own
// collection after the triggers; the list the display manager hands on is
// another, with one owner.
class CollectFromLink : public DisplayRules, public testing::WithParamInterface<int> {};

TEST_P(CollectFromLink, TheReturnReachesItsOneOwner)
{
    // Declared first, so the limit covers the whole exchange, including the wait for the engine to
    // finish.
    celvane::test::TimeLimit limit{linktest::kFakeEngineLimit, "(talking to the scripted engine)"};
    celvane::test::SocketDir run;
    // The link belongs to the same database in which the manager registered its call-backs, so
    // events arriving on it fire those triggers.
    VizoInterface &v = *db.vizo();
    Client &c = *v.get_client();
    fakeengine::FakeEngine e(run.path(), getpid());
    auto *keeper = static_cast<RecView *>(mgr->create_msgdisplay(nullptr, 0, 0));
    keeper->keeps = GetParam() != 0;
    events.clear();
    // The sockets must exist before the scripted engine starts and looks for them in this
    // directory.
    c.createSockets(run.path().c_str());
    // The events are sent between the module request and its answer. FetchModules therefore has to
    // handle them while it waits, and the log is complete by the time it returns.
    e.run([](fakeengine::FakeEngine &f) {
        f.expect("list_modules");
        f.sendBytes("events", fakeengine::FakeEngine::bundle(
                                  {{"msg", "5a;6b;f1;draw;2a;3;101;102;0;0;"}, {"ret", "101;2a;3;102;0;0;"}}));
        f.expect("run");
        f.send("modules_list", "0;");
    });
    ASSERT_EQ(c.openSockets(0), 1);
    VOrdCollect *m = v.FetchModules("*");
    // Joined before the result is checked, so the script has ended even if the next assertion
    // leaves the test.
    e.join();
    ASSERT_NE(m, nullptr);
    delete m;
    // The first-call events come either way; the parameter decides only whether the view takes the
    // list.
    EXPECT_EQ(events, GetParam() ? (Events{"passed_first_message", "message view title t2", "message view keeps"})
                                 : (Events{"passed_first_message", "message view title t2"}));
    if (GetParam()) {
        ASSERT_NE(keeper->kept, nullptr);
        EXPECT_EQ(keeper->kept->count(), 1);
    }
    // Ends the manager, and with it the keeping view and its list, while the link and the scripted
    // engine still exist.
    mgr.reset();
}

INSTANTIATE_TEST_SUITE_P(DisplayOwners, CollectFromLink, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &i) { return i.param ? "AViewKeepsIt" : "NoViewKeepsIt"; });

}  // namespace
