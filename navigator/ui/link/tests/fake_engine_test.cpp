// The link against a scripted fake engine over real sockets: what the real
// engine cannot be made to send (notifications before a reply, bundles,
// terminal notifications, the expansion question, pacing, a held engine,
// a stop deferred in a bundle, swansong, end of file, foreign paths).
#include "fakeengine.h"
#include "linktest.h"

#include <model/apdclass.h>
#include <model/apddata.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdref.h>
#include <model/apdsrc.h>
#include <model/apdsymb.h>
#include <model/apelemnt.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <chrono>
#include <map>
#include <sys/stat.h>

using namespace linktest;
using fakeengine::FakeEngine;
using fakeengine::Record;

namespace {

// Every byte of a text as the record holds it.
std::string whole(const GString *g)
{
    return g ? std::string(static_cast<const char *>(g->data()), size_t(g->bytes())) : "<none>";
}

// Records the triggers fired, in order.
class Recorder {
public:
    void watch(DBCallbacks &cbs, std::initializer_list<long> triggers)
    {
        for (long t : triggers) {
            slots_.push_back(std::make_unique<Slot>(Slot{this, t}));
            cbs.Register(t, &Recorder::fired, slots_.back().get());
        }
    }
    std::vector<long> fired_;
    std::map<long, std::string> text_;   // the first GString argument, when the trigger carries one

private:
    struct Slot {
        Recorder *r;
        long trigger;
    };
    static int fired(void *data, va_list args)
    {
        Slot *s = static_cast<Slot *>(data);
        s->r->fired_.push_back(s->trigger);
        if (s->trigger == kTrigError || s->trigger == kTrigInformation) {
            GString *g = va_arg(args, GString *);
            s->r->text_[s->trigger] = g && g->text() ? g->text() : "";
        }
        return 0;
    }
    std::vector<std::unique_ptr<Slot>> slots_;
};

class LinkFakeEngine : public testing::Test {
protected:
    LinkFakeEngine() : db("link", 0, 0, 2000, 0), v(*db.vizo()), c(*v.get_client()), e(run.path(), getpid())
    {
        // The database starts halted with no run asked for; these tests
        // talk to a program that was started and has not stopped.
        db.set_halted(false);
        db.set_step_kind(0);
    }
    template <class F>
    void connect(F script)
    {
        c.createSockets(run.path().c_str());
        e.run(script);
        ASSERT_EQ(c.openSockets(0), 1);
    }
    // Runs the toolkit loop (wake-ups, timers) until `done` or 10 s.
    template <class P>
    bool pump(P done)
    {
        XtAppContext app = notifier.appContext();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            if (XtAppPending(app))
                XtAppProcessEvent(app, XtIMAll);
            else
                usleep(2000);
        }
        return true;
    }
    bool saw(const std::string &name)
    {
        auto s = e.seen();
        return std::find(s.begin(), s.end(), name) != s.end();
    }
    celvane::test::TimeLimit limit{kFakeEngineLimit, "(talking to the scripted engine)"};
    InDir dir;
    celvane::test::SocketDir run;
    ApplicationDatabase db;
    VizoInterface &v;
    Client &c;
    FakeEngine e;
    Recorder rec;
};

const std::string kClass = "c1;Shape;0;1;e1;0;0;";

TEST_F(LinkFakeEngine, NotificationsBeforeTheReplyAreDispatchedInOrder)
{
    rec.watch(db.callbacks(), {kTrigObjectsCreated, kTrigInformation});
    connect([](FakeEngine &e) {
        e.expect("get_class");
        e.send("starting");
        e.expect("run");
        e.send("information", FakeEngine::lp("busy"));
        e.expect("run");   // a pacing notification is continued at once
        e.send("create", "a1;s;c1;1;0;1;0;1;0;1;0;[];[];0;");
        e.expect("run");
        e.send("class_is", kClass);
    });
    ApdClass *cls = v.FetchClass(0xc1);
    e.join();
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->name(), "Shape");
    delete cls;
    EXPECT_EQ(rec.fired_, (std::vector<long>{kTrigInformation, kTrigObjectsCreated}));
    EXPECT_EQ(db.callbacks().registered(kTrigObjectsCreated), 1);   // the recorder only
    EXPECT_EQ(rec.text_[kTrigInformation], "busy");
    EXPECT_EQ(db.global_object_id(), 0xa1);   // the first object of the run
}

TEST_F(LinkFakeEngine, BundlesFireTheirTriggersAndShortOnesStopInTime)
{
    rec.watch(db.callbacks(), {kTrigCallMessages, kTrigReturnMessages, kTrigCollectCalls, kTrigRedrawReferences});
    const std::string msg = "5a;6b;f1;draw;2a;3;101;102;0;0;";
    const std::string ret = "101;2a;3;102;0;0;";
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        e.sendBytes("events", FakeEngine::bundle({{"msg", msg}, {"ret", ret}}));
        e.expect("run");
        // Count 3, two events; then a bundle whose length lies.
        e.sendBytes("events", FakeEngine::bundle({{"msg", msg}, {"ret", ret}}, 3));
        e.expect("run");
        std::string lying = FakeEngine::bundle({{"msg", msg}});
        lying.replace(lying.find("000"), 6, "099999");
        e.sendBytes("events", lying);
        e.expect("run");
        e.send("modules_list", "0;");
    });
    VOrdCollect *m = v.FetchModules("*");
    e.join();
    EXPECT_EQ(m->count(), 0);
    delete m;
    std::vector<long> one = {kTrigCallMessages, kTrigReturnMessages, kTrigCollectCalls, kTrigRedrawReferences};
    std::vector<long> expected = one;
    expected.insert(expected.end(), one.begin(), one.end());
    expected.push_back(kTrigRedrawReferences);   // the lying bundle dispatched nothing
    EXPECT_EQ(rec.fired_, expected);
    std::string f = dir.faults();
    size_t first = f.find("Event sequence incomplete");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(f.find("Event sequence incomplete", first + 1), std::string::npos);
}

TEST_F(LinkFakeEngine, TerminalNotificationsEndTheWait)
{
    rec.watch(db.callbacks(), {kTrigError});
    connect([](FakeEngine &e) {
        e.expect("get_function");
        e.send("error", FakeEngine::lp("MM_InvalidId"));
        // Quiet evaluation: "error" is the alternative, shown to nobody.
        Record r = e.expect("get_class");
        e.send("error", FakeEngine::lp("not shown"));
    });
    EXPECT_EQ(v.FetchFunction(0x99), nullptr);
    EXPECT_EQ(rec.text_[kTrigError], "MM_InvalidId");
    EXPECT_EQ(db.last_error(), "MM_InvalidId");
    // An answer that only an alternative names ends the wait with success.
    EXPECT_EQ(v.request("get_class", "class_is", "error", "c1;"), 1);
    EXPECT_EQ(c.got_alternative, 1);
    e.join();
    EXPECT_EQ(rec.fired_.size(), 1u);
}

// The engine's expansion question: the view answering it makes a nested
// request whose reply ends the outer wait too.
struct Answer {
    VizoInterface *v;
    int first, last;
    bool decline;
};
int answer_expansion(void *data, va_list args)
{
    Answer *a = static_cast<Answer *>(data);
    char *payload = va_arg(args, char *);
    tid id = a->v->GivenId(payload);
    if (a->decline)
        a->v->FreeData(id);
    else
        a->v->ExpandQueryResponse(id, a->first, a->last);
    return 0;
}

TEST_F(LinkFakeEngine, ExpandQueryIsAnsweredByANestedRequest)
{
    Answer a{&v, 0, 9, false};
    db.callbacks().Register(kTrigExpandQuery, answer_expansion, &a);
    std::string r1, r2;
    connect([&](FakeEngine &e) {
        e.expect("expand");
        e.send("expand_query", "77;0;");
        r1 = e.expect("expand_query_response").text();
        e.send("expanded_data", "88;1;0;int;x[0];000001;5;0;");
        // Declined: the view is freed and the outer request fails.
        e.expect("expand");
        e.send("expand_query", "78;0;");
        r2 = e.expect("free_dataview").text();
        e.send("dataview_free", "");
    });
    Sp<ApdObject> obj(0x5, APD_OBJECT);
    VOrdCollect *d = v.FetchObjectData(obj, 0x5, 2, "arr", "");
    ASSERT_EQ(d->count(), 1);
    ApdObjectData *od = dynamic_cast<ApdObjectData *>(d->idAt(0));
    ASSERT_NE(od, nullptr);
    EXPECT_EQ(od->id(), 0x88);
    EXPECT_EQ(od->elements()->count(), 1);
    d->freeContents();
    delete d;
    a.decline = true;
    d = v.FetchObjectData(obj, 0x5, 2, "arr", "");
    e.join();
    EXPECT_EQ(d->count(), 0);
    delete d;
    EXPECT_EQ(r1, "77;0;9;");
    EXPECT_EQ(r2, "78;");
}

TEST_F(LinkFakeEngine, StopAcceptsCompletedAndSendsTheContinuationFirst)
{
    rec.watch(db.callbacks(), {kTrigCompleted});
    connect([](FakeEngine &e) {
        // The engine may sit on a notification: the continuation goes out
        // with the stop (on its own socket), so that it can reach the stop.
        auto a = e.receive(), b = e.receive();
        ASSERT_TRUE(a && b);
        std::vector<std::string> got = {a->name + (a->control ? "@ctl" : ""), b->name + (b->control ? "@ctl" : "")};
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"run", "stop@ctl"}));
        e.send("completed");
    });
    db.set_running(true);
    EXPECT_EQ(v.stop(0, 0), 1);
    e.join();
    EXPECT_EQ(c.got_alternative, 1);
    EXPECT_EQ(rec.fired_, std::vector<long>{kTrigCompleted});
    EXPECT_TRUE(db.completed());
}

// Pacing: the order in which the fake engine sees the continuation and a
// request made right after the notification was handled.
TEST_F(LinkFakeEngine, PacingAtZeroAndThreeHundredMilliseconds)
{
    rec.watch(db.callbacks(), {kTrigCallMessages});
    const std::string msg = "5a;6b;f1;draw;2a;3;101;102;0;0;";
    db.set_running(true);
    std::vector<std::string> order;
    connect([&](FakeEngine &e) {
        for (int round = 0; round < 2; ++round) {
            e.send("msg", msg);
            auto a = e.receive();
            auto b = a && a->name == "get_class" ? (e.send("class_is", kClass), e.receive()) : e.receive();
            if (b && b->name == "get_class")
                e.send("class_is", kClass);
            order.push_back((a ? a->name : "?") + "," + (b ? b->name : "?"));
        }
        e.send("starting");
        order.push_back(e.expect("run").name);
    });
    for (unsigned delay : {0u, 300u}) {
        c.setdelay(delay);
        size_t before = rec.fired_.size();
        ASSERT_TRUE(pump([&] { return rec.fired_.size() > before; }));
        delete v.FetchClass(0xc1);
        ASSERT_TRUE(pump([&] { return order.size() == (delay ? 2u : 1u); }));
    }
    c.setdelay(300);
    EXPECT_TRUE(pump([&] { return order.size() == 3u; }));   // "starting": at once
    e.join();
    EXPECT_EQ(order, (std::vector<std::string>{"run,get_class", "get_class,run", "run"}));
    c.setdelay(9000);
    EXPECT_EQ(c.delay, 5000u);
}

TEST_F(LinkFakeEngine, ReplayContinuesWithReplayRunAndHeldWaits)
{
    const std::string msg = "5a;6b;f1;draw;2a;3;101;102;0;0;";
    bool quiet = false;
    std::promise<void> listenedP, heldP;
    auto listenedF = listenedP.get_future();
    auto heldF = heldP.get_future();
    std::string cont;
    connect([&](FakeEngine &e) {
        e.send("msg", msg);
        cont = e.expect("replay_run").name;
        // A wake-up takes every message already there: the second one
        // goes out only once the navigator is held.
        if (heldF.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return;
        e.send("msg", msg);   // held: dispatched, not continued
        quiet = e.quiet(300);
        listenedP.set_value();
        e.expect("wiz_exclude");
        e.send("wiz_excluded");
    });
    db.set_replay(true);
    rec.watch(db.callbacks(), {kTrigReplayCallMessages});
    ASSERT_TRUE(pump([&] { return rec.fired_.size() == 1; }));
    ASSERT_TRUE(pump([&] { return !cont.empty(); }));
    c.held = 1;
    heldP.set_value();
    ASSERT_TRUE(pump([&] { return rec.fired_.size() == 2; }));
    // The next request only once the engine has listened for a while and
    // heard nothing (however late its thread gets to listen).
    ASSERT_EQ(listenedF.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(v.FilterWizardExclude(0x9), 1);
    EXPECT_EQ(c.held, 0);
    e.join();
    EXPECT_TRUE(quiet);
}

// A stop asked for while a bundle is being dispatched is carried out when
// the bundle is through.
int stop_now(void *data, va_list)
{
    static_cast<VizoInterface *>(data)->stop(0, 0);
    return 0;
}

TEST_F(LinkFakeEngine, StopDeferredInABundle)
{
    const std::string msg = "5a;6b;f1;draw;2a;3;101;102;0;0;";
    db.callbacks().Register(kTrigCallMessages, stop_now, &v);
    rec.watch(db.callbacks(), {kTrigPause, kTrigHalted});
    connect([&](FakeEngine &e) {
        e.sendBytes("events", FakeEngine::bundle({{"msg", msg}, {"msg", msg}}));
        Record s = e.expect("stop");
        EXPECT_TRUE(s.control);
        e.send("stopped");
    });
    db.set_running(true);
    ASSERT_TRUE(pump([&] { return saw("stop@ctl") && rec.fired_.size() >= 2; }));
    e.join();
    EXPECT_EQ(rec.fired_, (std::vector<long>{kTrigPause, kTrigHalted}));
    // Only the deferred stop went out: once, after the bundle.
    auto s = e.seen();
    EXPECT_EQ(std::count(s.begin(), s.end(), "stop@ctl"), 1);
}

TEST_F(LinkFakeEngine, SwansongEndsTheConversation)
{
    connect([](FakeEngine &e) {
        e.expect("get_class");
        e.send("swansong", FakeEngine::lp("out of memory"));
    });
    EXPECT_EQ(v.FetchClass(0xc1), nullptr);
    e.join();
    EXPECT_EQ(db.swansong_text(), "out of memory");
    EXPECT_EQ(v.ok_to_communicate(), 0);
    EXPECT_EQ(v.FetchClass(0xc1), nullptr);   // nothing more is sent
    EXPECT_EQ(e.seen().size(), 1u);
}

// Each notification that comes before a reply fires its triggers in order
// (the replay's own triggers during a replay), and is followed by a "run"
// ("replay_run") only when its verdict lets the engine go on (no run is
// going on, so a verdict of 1 always sends it).
TEST_F(LinkFakeEngine, EveryNotificationFiresItsTriggersAndVerdict)
{
    // Trigger numbers fired; the busy cursor shows as 1001 (on), 1000 (off).
    struct Log {
        std::vector<long> fired;
    } log;
    struct Slot {
        Log *log;
        long trigger;
    };
    std::vector<std::unique_ptr<Slot>> slots;
    auto record = [](void *d, va_list) {
        auto *s = static_cast<Slot *>(d);
        s->log->fired.push_back(s->trigger);
        return 0;
    };
    for (long t = 0; t < DBCallbacks::kTriggers; ++t) {
        if (t == kTrigMessageDeletedInterest)
            continue;
        slots.push_back(std::make_unique<Slot>(Slot{&log, t}));
        db.callbacks().Register(t, record, slots.back().get());
    }
    // Deleted-message interests: only the one naming the id's upper half
    // in hexadecimal (without long ids, the whole id: 77 is "4d").
    slots.push_back(std::make_unique<Slot>(Slot{&log, kTrigMessageDeletedInterest}));
    db.callbacks().Register(kTrigMessageDeletedInterest, record, slots.back().get(), "4d");
    slots.push_back(std::make_unique<Slot>(Slot{&log, -kTrigMessageDeletedInterest}));
    db.callbacks().Register(kTrigMessageDeletedInterest, record, slots.back().get(), "ff");
    db.callbacks().RegisterStandard(kStdBusy, [](void *d, va_list a) {
        static_cast<Log *>(d)->fired.push_back(1000 + va_arg(a, int));
        return 0;
    }, &log);

    const std::string object = "a1;s;c1;1;0;1;0;1;0;1;0;[];[];0;";
    // Three objects, so that a re-parenting names cached ones only.
    const std::string three = "a1;s;c1;1;0;1;0;1;0;1;0;[];[];a2;t;c1;1;0;1;0;1;0;1;0;[];[];"
                              "a3;u;c1;1;0;1;0;1;0;1;0;[];[];0;";
    struct Row {
        const char *name;
        std::string payload;
        std::vector<long> triggers;
        bool run;
        bool replay = false;   // a replay goes on with "replay_run"
    };
    const std::vector<Row> rows = {
        {"create", three, {kTrigObjectsCreated}, true},
        {"msg", "5a;6b;f1;draw;2a;3;101;102;0;0;", {kTrigCallMessages}, true},
        {"ret", "101;2a;3;102;0;0;", {kTrigReturnMessages, kTrigCollectCalls}, true},
        {"delete", object, {kTrigObjectsDeleted, kTrigObjectsCollected}, true},
        {"zombie_delete", "a1;0", {kTrigObjectsDeleted, kTrigObjectsCollected}, true},
        {"msg_delete", "77;", {kTrigMessageDeletedInterest, kTrigMessageDeleted}, true},
        {"filter_loaded", "a.flt", {kTrigFilterLoaded}, false},
        {"filter_unloaded", "a.flt", {kTrigFilterUnloaded}, false},
        {"expanded_data", "104;0;2a;1;0;int;x;000001;5;0;0;", {kTrigDataMessage, kTrigThreadDataMessage}, true},
        {"autos_list", "104;0;2a;1;0;int;x;000001;5;0;0;", {kTrigDataMessage, kTrigThreadDataMessage}, true},
        {"showview", "v1", {kTrigShowView}, true},
        {"hideview", "v1", {kTrigShowView}, true},
        {"loaded", "", {kTrigLoaded}, false},
        {"newstate", "", {}, false},
        {"start_reformatting", "", {1001}, true},
        {"end_reformatting", "", {1000}, true},
        {"information", FakeEngine::lp("note"), {kTrigInformation}, true},
        {"vizoout", "103;1;2a;" + FakeEngine::lp("hi") + "0", {kTrigAdhocMessage}, true},
        {"sourceline", "f1;30;aa;bb;", {kTrigSourceLine}, true},
        {"reparent", "a2;a3;a1;0", {kTrigReparent}, true},
        {"mark_object", "a1;0", {kTrigMarkObject}, true},
        {"exclude", "1;c1;c2;0;", {kTrigExclude}, true},
        {"wizard", "9a;" + FakeEngine::lp("r") + FakeEngine::lp("a") + FakeEngine::lp("b"), {kTrigWizard}, false},
        {"no_such_notice", "", {}, false},
        {"create", three, {kTrigReplayObjectsCreated}, true, true},
        {"msg", "5a;6b;f1;draw;2a;3;101;102;0;0;", {kTrigReplayCallMessages}, true, true},
        {"ret", "101;2a;3;102;0;0;", {kTrigReplayReturnMessages, kTrigCollectCalls}, true, true},
        {"delete", object, {kTrigReplayObjectsDeleted, kTrigObjectsCollected}, true, true},
        {"reparent", "a2;a3;a1;0", {kTrigReplayReparent}, true, true},
        {"expanded_data", "104;0;2a;1;0;int;x;000001;5;0;0;", {}, true, true},
        {"vizoout", "103;1;2a;" + FakeEngine::lp("hi") + "0", {}, true, true},
        {"break", "", {kTrigHalted}, false},   // the application stops
    };
    std::vector<std::string> ranAfter;
    connect([&](FakeEngine &e) {
        for (const Row &r : rows) {
            e.expect("list_modules");
            e.sendBytes(r.name, r.payload + '\0');
            if (r.run)
                e.expect(r.replay ? "replay_run" : "run");
            else if (!e.quiet(300))
                ranAfter.push_back(r.name);
            e.send("modules_list", "0;");
        }
    });
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + (r.replay ? " in a replay" : ""));
        db.set_replay(r.replay);
        log.fired.clear();
        delete v.FetchModules("*");
        EXPECT_EQ(log.fired, r.triggers);
        c.held = 0;   // the wizard's message holds the engine
    }
    e.join();
    EXPECT_EQ(ranAfter, std::vector<std::string>{});
    EXPECT_TRUE(db.loaded());
    EXPECT_TRUE(dir.faulted("Got NewState Running"));
}

// Run control: animation sent only when it changes, the run names of each
// kind live and in replay, a held engine that is sent nothing, stop and
// terminate with their replies, the message count, the limit and the dump.
TEST_F(LinkFakeEngine, RunControlRequests)
{
    std::vector<std::string> got;   // name, and the payload after "="
    connect([&](FakeEngine &e) {
        auto take = [&](const char *reply = nullptr, const std::string &payload = "") { e.answerNext(got, reply, payload); };
        take("animation_set");
        take("animation_set");
        take("message_count_is", "7;9;");   // the database's total, on animating
        for (int i = 0; i < 8; ++i)          // the runs, sent without a wait
            take();
        take("messages_limited");
        take("replay_completed");
        // A stop after the engine went on by itself comes with a
        // continuation, on the other socket: either may arrive first.
        auto a = e.receive(), b = e.receive();
        if (a && b) {
            std::vector<std::string> two = {FakeEngine::describe(*a), FakeEngine::describe(*b)};
            std::sort(two.begin(), two.end());
            got.insert(got.end(), two.begin(), two.end());
            e.send("completed");
        }
        take("completed");
        take("replay_terminated");
        take("message_count_is", "12;40;");
        take();
        got.push_back(e.quiet(300) ? "quiet" : "more");
    });
    // A program is loaded: the database asks the engine for its message
    // totals only then.
    db.set_executable_loaded(1);
    v.configure_animation(0, 0);
    v.configure_animation(0, 0);   // unchanged: nothing is sent
    v.configure_animation(1, 1);
    for (int k = 0; k <= 4; ++k)
        EXPECT_NE(v.go(k, 1, 0, 0), 0) << k;
    EXPECT_EQ(v.run(0, 5), 0);   // no such kind: nothing sent
    EXPECT_TRUE(dir.faulted("invalid run message 5"));
    EXPECT_NE(v.run(1, 0), 0);
    EXPECT_NE(v.run(1, 1), 0);
    db.set_application_kind(1);
    EXPECT_NE(v.run(0, 1), 0);
    db.set_application_kind(3);
    c.held = 1;
    EXPECT_EQ(v.go(0, 1, 0, 0), 1);   // held: nothing is sent
    EXPECT_EQ(v.stop(0, 0), 1);
    c.held = 0;
    EXPECT_NE(v.LimitMessages(50), 0);
    EXPECT_EQ(v.stop(0, 1), 1);
    EXPECT_EQ(c.got_alternative, 1);
    EXPECT_EQ(v.stop(0, 0), 1);
    EXPECT_EQ(c.got_alternative, 1);
    c.held = 1;
    EXPECT_NE(v.terminate(0), 0);
    EXPECT_EQ(c.held, 0);
    EXPECT_NE(v.terminate(1), 0);
    int count = -1, highest = -1;
    EXPECT_EQ(v.message_count(0x1f, &count, &highest), 1);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(highest, 40);
    EXPECT_NE(v.MonitorDump(), 0);
    v.setdelay(10000);
    EXPECT_EQ(v.delay(), 5000u);
    e.join();
    EXPECT_EQ(got, (std::vector<std::string>{"animation=0;", "animation=1;", "message_count=0;", "run=", "run=",
                                             "step=", "run_into=", "run_outof=", "replay_run=", "replay_run=",
                                             "msg_step=", "limit_messages=50;", "stop@ctl=", "run=", "stop@ctl=",
                                             "terminate=", "replay_terminate=", "message_count=1f;", "dump=",
                                             "quiet"}));
}

// A failed load ends the wait and the connection: the sockets go, the
// unloaded trigger carries the engine's whole reason, nothing more is sent.
TEST_F(LinkFakeEngine, FailedLoadClosesTheConnection)
{
    using namespace std::string_literals;
    const std::string reason = "no;\0such file"s;
    std::string got = "<not fired>";
    db.callbacks().Register(kTrigUnloaded, [](void *d, va_list a) {
        *static_cast<std::string *>(d) = whole(va_arg(a, GString *));
        return 0;
    }, &got);
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        e.send("loaded_failed", FakeEngine::lp(reason));
    });
    VOrdCollect *m = v.FetchModules("*");
    EXPECT_EQ(m->count(), 0);
    delete m;
    e.join();
    EXPECT_EQ(got, reason);
    EXPECT_FALSE(db.loaded());
    EXPECT_FALSE(c.connected());
    struct stat st;
    EXPECT_NE(stat((run.path() + "/scR" + std::to_string(getpid())).c_str(), &st), 0);
    delete v.FetchModules("*");   // nothing more is sent
    EXPECT_EQ(e.seen().size(), 1u);
}

TEST_F(LinkFakeEngine, EndOfFileEndsTheWaitOnce)
{
    connect([](FakeEngine &e) {
        e.expect("get_class");
        e.closeAll();
    });
    EXPECT_EQ(v.FetchClass(0xc1), nullptr);
    e.join();
    EXPECT_EQ(v.ok_to_communicate(), 0);
    EXPECT_EQ(c.lost, 1);
    VOrdCollect *after = v.FetchModules("*");
    EXPECT_EQ(after->count(), 0);
    delete after;
    std::string f = dir.faults();
    size_t first = f.find("the engine has gone");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(f.find("the engine has gone", first + 1), std::string::npos);
}

// A read that fails for another reason than end of file or a reset ends
// the wait as they do: the link is lost, once. Here the navigator's end
// is replaced under the link by a descriptor that is no socket, so that
// every later read fails at once (a wait that kept reading would spin).
TEST_F(LinkFakeEngine, AFailedReadEndsTheWaitAndLosesTheLink)
{
    connect([&](FakeEngine &e) {
        e.expect("get_class");
        int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(null, 0);
        ASSERT_GE(dup2(null, c.read_socket->connection()), 0);
        close(null);
        // Wakes a read already under way on the socket just replaced; when
        // none was, the send fails and the next read fails anyway.
        e.send("information", FakeEngine::lp("still here"));
    });
    EXPECT_EQ(v.FetchClass(0xc1), nullptr);
    e.join();
    EXPECT_EQ(c.lost, 1);
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(v.ok_to_communicate(), 0);
    std::string f = dir.faults();
    size_t first = f.find("the engine has gone (Server failed to read");
    EXPECT_NE(first, std::string::npos) << f;
    EXPECT_EQ(f.find("the engine has gone", first + 1), std::string::npos) << f;
    VOrdCollect *after = v.FetchModules("*");   // nothing is sent, nothing waited for
    EXPECT_EQ(after->count(), 0);
    delete after;
}

TEST_F(LinkFakeEngine, OversizedMessagesAndForeignPathsAreRefused)
{
    connect([](FakeEngine &e) {
        e.expect("list_modules");
        e.sendBytes("modules_list", std::string(100001, 'x'));   // longer than a read
        e.send("modules_list", "@/etc/passwd");
        e.expect("list_modules");
        e.send("modules_list", "a1;alpha;1;0;");
    });
    VOrdCollect *m = v.FetchModules("*");
    EXPECT_EQ(m->count(), 0);
    delete m;
    m = v.FetchModules("*");
    e.join();
    ASSERT_EQ(m->count(), 1);
    m->freeContents();
    delete m;
    EXPECT_TRUE(dir.faulted("refused a message of 100033 bytes"));
    EXPECT_TRUE(dir.faulted("bulk reply names /etc/passwd, not the transfer file"));
}

// The yes/no question of a broken pattern, answered by a script.
int scripted_answer(void *data, va_list)
{
    return *static_cast<int *>(data);
}

TEST_F(LinkFakeEngine, BrokenPatternsAreAskedAboutWhenIncluding)
{
    int answer = 1;
    db.callbacks().RegisterStandard(kStdYesNo, scripted_answer, &answer);
    std::vector<std::string> cont;
    std::string ids;
    connect([&](FakeEngine &e) {
        for (int i = 0; i < 2; ++i) {
            Record r = e.expect("include_classes");
            if (r.text().size() > 1)
                ids = celvane::test::readFile(r.text().substr(1));
            e.send("broken_REs_are", "Sha*;0");
            cont.push_back(e.expect("continue").text());
            e.send("classes_included");
        }
        e.expect("exclude_classes");
        e.send("broken_REs_are", "Sha*;0");   // excluding never asks
    });
    ApdClasses classes(2);
    classes.set(Sp<ApdClass>(0xc1, APD_CLASS), 0);
    classes.set(Sp<ApdClass>(0xc2, APD_CLASS), 1);
    EXPECT_EQ(v.IncludeClasses(&classes, 1), 1) << dir.faults();
    answer = 0;
    EXPECT_EQ(v.IncludeClasses(&classes, 1), 0);
    EXPECT_EQ(v.IncludeClasses(&classes, 0), 1);
    e.join();
    EXPECT_EQ(cont, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(ids, "c1;c2;");
}

// The question names the patterns that would go: one pattern and several
// are asked with texts of their own.
TEST_F(LinkFakeEngine, TheBrokenPatternQuestionNamesThePatterns)
{
    std::vector<std::string> asked;
    db.callbacks().RegisterStandard(kStdYesNo, [](void *d, va_list a) {
        va_arg(a, GString *);   // the title
        GString *question = va_arg(a, GString *);
        static_cast<std::vector<std::string> *>(d)->push_back(whole(question));
        return 1;
    }, &asked);
    connect([&](FakeEngine &e) {
        for (const char *patterns : {"Sha*;0", "Sha*;B*;0"}) {
            e.expect("include_classes");
            e.send("broken_REs_are", patterns);
            e.expect("continue");
            e.send("classes_included");
        }
    });
    ApdClasses classes(1);
    classes.set(Sp<ApdClass>(0xc1, APD_CLASS), 0);
    EXPECT_EQ(v.IncludeClasses(&classes, 1), 1);
    EXPECT_EQ(v.IncludeClasses(&classes, 1), 1);
    e.join();
    EXPECT_EQ(asked, (std::vector<std::string>{"CONTINUE_WITH_INCLUDE_RE_MSG\nSha*\n",
                                               "CONTINUE_WITH_INCLUDE_RES_MSG\nSha*\nB*\n"}));
}

// Stop points over a collection: function stop points end at the first
// refused request; source-line stop points go on to the last and answer
// its result.
TEST_F(LinkFakeEngine, StopPointsOverACollection)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        auto take = [&](const char *reply, const std::string &payload) { e.answerNext(sent, reply, payload); };
        take("function_bp_set", "");
        take("error", FakeEngine::lp("MM_InvalidId"));
        take("sl_bp_set", "b1;0;");
        take("error", FakeEngine::lp("MM_InvalidId"));
        take("sl_bp_set", "b3;0;");
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    ApdFunctions fns(3);
    for (int i = 0; i < 3; ++i)
        fns.set(Sp<ApdFunction>(0xf1 + i, APD_FUNCTION), i);
    EXPECT_EQ(v.EntryBreakPoint(&fns, 1), 0);
    ApdSources stops(3);
    for (int i = 0; i < 3; ++i) {
        new Pio(new ApdSource(0x12, "a.cpp", 10 + i, nullptr, 1, 0, 1, nullptr, 0xb1 + i));   // the cache owns it
        stops.set(Sp<ApdSource>(0xb1 + i, APD_SOURCE), i);
    }
    VContainer *ids = v.SourceBreakPoint(&stops, 1);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->count(), 1);
    EXPECT_STREQ(static_cast<char *>(ids->at(0)), "b3");
    delete ids;
    e.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"set_function_bp=f1;1;1;", "set_function_bp=f2;1;1;",
                                              "set_sl_bp=12;10;1;000000;;1;0;1;", "set_sl_bp=12;11;1;000000;;1;0;1;",
                                              "set_sl_bp=12;12;1;000000;;1;0;1;", "quiet"}));
}

// References of an object, to it and from it, with object handles of the
// live kind even in a replay; a description whose counted value runs past
// its message leaves the reference as it was.
TEST_F(LinkFakeEngine, ReferencesAndTheirDescriptions)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        auto take = [&](const char *reply, const std::string &payload) { e.answerNext(sent, reply, payload); };
        take("object_refs_to_are", "e1;a2;e2;a3;0;");
        take("object_refs_from_are", "e3;a4;0;");
        take("ref_is", "o1;Cls;next;000009;abc;");
    });
    new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "shape", 1, 0, 1, 0, Sp<ApdObject>(0, APD_OBJECT),
                          Sp<ApdObject>(0, APD_OBJECT), nullptr, nullptr, 0xa1, APD_OBJECT));   // the cache owns it
    db.set_replay(true);
    VOrdCollect *to = v.FetchReferences(Sp<ApdObject>(0xa1, APD_OBJECT), 0);
    VOrdCollect *from = v.FetchReferences(Sp<ApdObject>(0xa1, APD_OBJECT), 1);
    db.set_replay(false);
    ASSERT_EQ(to->count(), 2);
    ASSERT_EQ(from->count(), 1);
    for (VOrdCollect *c : {to, from})
        for (int i = 0; i < c->count(); ++i) {
            auto *r = dynamic_cast<ApdReference *>(c->idAt(i));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->from(), c == from ? 1 : 0);
            EXPECT_EQ(r->subject().id(), 0xa1);
            EXPECT_EQ(r->subject().type(), APD_OBJECT);
            EXPECT_EQ(r->other().type(), APD_OBJECT);
        }
    EXPECT_EQ(dynamic_cast<ApdReference *>(to->idAt(1))->other().id(), 0xa3);
    EXPECT_EQ(dynamic_cast<ApdReference *>(to->idAt(1))->id(), 0xe2);
    EXPECT_EQ(dynamic_cast<ApdReference *>(from->idAt(0))->id(), 0xe3);
    ApdReference *ref = new ApdReference(Sp<ApdObject>(0xa1, APD_OBJECT), Sp<ApdObject>(0xa2, APD_OBJECT), 0, 0x61);
    ref->set_member("before");
    new Pio(ref);
    EXPECT_EQ(v.WhatIsReference(Sp<ApdReference>(0x61, APD_REFERENCE)), 0);
    EXPECT_STREQ(ref->member(), "before");
    EXPECT_EQ(ref->value(), nullptr);
    EXPECT_TRUE(dir.faulted("Char end not found"));
    to->freeContents();
    from->freeContents();
    delete to;
    delete from;
    e.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"object_refs_to=a1;", "object_refs_from=a1;", "what_is_ref=61;"}));
}

// Data views: the application's global object lists the globals and is
// never expanded; an expansion without a cast ends with two ";"; a call
// on no stack has no automatics and sends nothing, one on a stack asks
// for its stack's.
TEST_F(LinkFakeEngine, DataViewRequests)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        // The run's first object is the application's global object.
        e.expect("get_class");
        e.send("starting");
        e.expect("run");
        e.send("create", "a1;s;c1;1;0;1;0;1;0;1;0;[];[];0;");
        e.expect("run");
        e.send("class_is", kClass);
        auto take = [&](const char *reply, const std::string &payload) { e.answerNext(sent, reply, payload); };
        take("globals_list", "90;1;0;int;g;000001;5;0;");
        take("expanded_data", "91;1;0;int;x;000001;6;0;");
        take("autos_list", "92;1;0;int;i;000001;7;0;");
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    delete v.FetchClass(0xc1);
    ASSERT_EQ(db.global_object_id(), 0xa1);
    auto valueOf = [](VOrdCollect *c) {
        std::string out = "<none>";
        if (c && c->count() == 1)
            if (auto *d = dynamic_cast<ApdObjectData *>(c->idAt(0)))
                if (d->elements() && d->elements()->count() == 1)
                    out = whole(dynamic_cast<DataElement *>(d->elements()->idAt(0))->value());
        return out;
    };
    VOrdCollect *g = v.FetchObjectData(Sp<ApdObject>(0xa1, APD_OBJECT));
    EXPECT_EQ(valueOf(g), "5");
    VOrdCollect *x = v.FetchObjectData(Sp<ApdObject>(0x5, APD_OBJECT), 0x5, 2, "arr", nullptr);
    EXPECT_EQ(valueOf(x), "6");
    for (VOrdCollect *c : {g, x}) {
        c->freeContents();
        delete c;
    }
    // Two calls in the cache, which owns them: one on no stack, one on 5e.
    for (long long stack : {0LL, 0x5eLL})
        new Pio(new ApdCallMessage(Sp<ApdThread>(0x10101010, APD_THREAD), 1, stack, Sp<ApdObject>(0, APD_OBJECT),
                                   Sp<ApdObject>(0, APD_OBJECT), Sp<ApdFunction>(0, APD_FUNCTION),
                                   Sp<ApdReturnMessage>(0, APD_RETURN), "f", nullptr, 0x44 + stack));
    EXPECT_EQ(v.FetchAutoData(Sp<ApdCallMessage>(0x44, APD_CALL)), nullptr);
    VOrdCollect *autos = v.FetchAutoData(Sp<ApdCallMessage>(0x44 + 0x5e, APD_CALL));
    ASSERT_NE(autos, nullptr);
    EXPECT_EQ(autos->count(), 1);
    autos->freeContents();
    delete autos;
    e.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"list_globals=", "expand=2;5;arr;;", "list_autos=5e;", "quiet"}));
}

// A reply that comes through the transfer file is done with when its
// request returns: nothing of it stays open, whether its reading ran to
// the list end, stopped at a damaged record, or took only what the
// request needs (a data view's id and its elements).
TEST_F(LinkFakeEngine, BulkRepliesLeaveNothingOpenWhenTheirRequestReturns)
{
    struct Case {
        const char *what, *request, *reply;
        std::string payload;
        std::function<int()> call;   // how many records came back
        int want;
    };
    auto count = [](VOrdCollect *c) {
        int n = c ? c->count() : -1;
        if (c) {
            c->freeContents();
            delete c;
        }
        return n;
    };
    auto elements = [&](VOrdCollect *c) {
        int n = -1;
        if (c && c->count() == 1)
            if (auto *d = dynamic_cast<ApdObjectData *>(c->idAt(0)))
                n = d->elements() ? d->elements()->count() : 0;
        count(c);
        return n;
    };
    const std::vector<Case> cases = {
        {"a data view's update", "update_dataview", "dataview_updated", "77;1;3;int;x;000001;5;1;4;int;y;000001;6;0;",
         [&] {
             VOrdCollect *els = v.UpdateData(0x77);
             int n = els ? els->count() : -1;
             if (els)
                 apd_free_elements(els);
             return n;
         },
         2},
        {"an expanded member", "expand", "expanded_data", "91;1;0;int;x;000001;6;0;",
         [&] { return elements(v.FetchObjectData(Sp<ApdObject>(0x5, APD_OBJECT), 0x5, 2, "arr", nullptr)); }, 1},
        {"a module list damaged mid-record", "list_modules", "modules_list", "a1;alpha;1;b2;beta;x;c3;gamma;1;0;",
         [&] { return count(v.FetchModules("*")); }, 1},
        {"a whole module list", "list_modules", "modules_list", "a1;alpha;1;0;", [&] { return count(v.FetchModules("*")); },
         1},
    };
    connect([&](FakeEngine &e) {
        const std::string transfer = c.transfer_file();   // made with the sockets
        for (const Case &k : cases) {
            e.expect(k.request);
            writeFile(transfer, k.payload);
            e.send(k.reply, "@" + transfer);
        }
    });
    const std::string transfer = c.transfer_file();
    // The descriptors of this process open on the transfer file.
    auto open_on_transfer = [&] {
        int n = 0;
        for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            auto target = std::filesystem::read_symlink(fd.path(), ec);
            if (!ec && target == std::filesystem::absolute(transfer))
                ++n;
        }
        return n;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.want);
        EXPECT_EQ(open_on_transfer(), 0);
    }
    e.join();
    EXPECT_TRUE(dir.faulted("Given int x converted to 0")) << dir.faults();
}

// Steps in a live run: a message step halts at its first message and
// sends nothing; a shown source step halts at the bundle that reaches a
// source line and goes on through bundles that do not; a message step goes
// on through a bundle that holds only a source line.
TEST_F(LinkFakeEngine, StepsEndAtTheirFirstEvent)
{
    rec.watch(db.callbacks(), {kTrigHalted, kTrigCallMessages, kTrigSourceLine, kTrigRedrawReferences});
    const std::string msg = "5a;6b;f1;draw;2a;3;101;102;0;0;";
    const std::string line = "f1;30;aa;bb;";
    struct Row {
        const char *what;
        int step;
        bool shown;
        std::string name, payload;
        bool run;
        std::vector<long> triggers;
    };
    const std::vector<Row> rows = {
        {"message step, a message", 1, false, "msg", msg, false, {kTrigCallMessages, kTrigHalted}},
        {"source step, a source line", 2, true, "events", FakeEngine::bundle({{"sourceline", line}}), false,
         {kTrigSourceLine, kTrigRedrawReferences, kTrigHalted}},
        {"source step, no source line", 2, true, "events", FakeEngine::bundle({{"msg", msg}}), true,
         {kTrigCallMessages, kTrigRedrawReferences}},
        {"message step, only a source line", 1, false, "events", FakeEngine::bundle({{"sourceline", line}}), true,
         {kTrigSourceLine, kTrigRedrawReferences}},
    };
    std::vector<std::string> ranAfter;
    connect([&](FakeEngine &e) {
        for (const Row &r : rows) {
            e.expect("list_modules");
            e.sendBytes(r.name, r.name == "events" ? r.payload : r.payload + '\0');
            if (r.run)
                e.expect("run");
            else if (!e.quiet(300))
                ranAfter.push_back(r.what);
            e.send("modules_list", "0;");
        }
    });
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        db.set_running(true);
        db.set_halted(false);
        db.set_step_kind(r.step);
        db.set_source_display(r.shown);
        rec.fired_.clear();
        delete v.FetchModules("*");
        EXPECT_EQ(rec.fired_, r.triggers);
        EXPECT_EQ(db.halted(), !r.run);
    }
    e.join();
    EXPECT_EQ(ranAfter, std::vector<std::string>{});
}

// A stop while the continuation of a notification waits out its delay: the
// delay is cancelled and the continuation goes out with the stop. A halt
// delay of 0 halts at once; a longer one waits on its timer.
TEST_F(LinkFakeEngine, StopCancelsADelayedContinuation)
{
    rec.watch(db.callbacks(), {kTrigCallMessages, kTrigHalted});
    std::vector<std::string> got;
    connect([&](FakeEngine &e) {
        e.send("msg", "5a;6b;f1;draw;2a;3;101;102;0;0;");
        auto a = e.receive(), b = e.receive();
        if (a && b) {
            got = {a->name + (a->control ? "@ctl" : ""), b->name + (b->control ? "@ctl" : "")};
            std::sort(got.begin(), got.end());
        }
        e.send("stopped");
        got.push_back(e.quiet(300) ? "quiet" : "more");
    });
    db.set_running(true);
    c.setdelay(5000);
    ASSERT_TRUE(pump([&] { return !rec.fired_.empty(); }));
    EXPECT_TRUE(c.send_timer->running());   // the continuation waits
    c.halt_delay = 0;
    EXPECT_EQ(v.stop(1, 0), 1);
    EXPECT_FALSE(c.send_timer->running());
    EXPECT_TRUE(db.halted());   // halted at once
    e.join();
    EXPECT_EQ(got, (std::vector<std::string>{"run", "stop@ctl", "quiet"}));
    // A halt delay waits on its own timer.
    db.set_halted(false);
    c.halt_delay = 2000;
    c.delay_halt();
    EXPECT_TRUE(c.halt_timer->running());
    EXPECT_FALSE(db.halted());
    c.halt_timer->stop();
}

// Replies that carry one value: the filter database's name or none,
// filters on and off, a new cluster's id (a stray ";" after it is a
// fault), hidden classes when there are none, a message's index in a query.
TEST_F(LinkFakeEngine, SingleValueReplies)
{
    connect([&](FakeEngine &e) {
        const std::pair<const char *, const char *> replies[] = {
            {"fdb_name_is", "/p/x.fdb"}, {"fdb_name_is", "0"}, {"filters_are_on", "1"}, {"filters_are_on", "0"},
            {"cluster_added", "b7"},     {"cluster_added", "b7;"}, {"hidden_classes_are", "0;"},
            {"query_index_is", "12;"},
        };
        for (auto &[reply, payload] : replies) {
            e.receive();
            e.send(reply, payload);
        }
    });
    char *name = v.FdbName();
    EXPECT_STREQ(name ? name : "<none>", "/p/x.fdb");
    EXPECT_EQ(v.FdbName(), nullptr);
    int on = -1;
    EXPECT_EQ(v.AreFiltersOn(&on), 1);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(v.AreFiltersOn(&on), 1);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(v.AddCluster("Shapes"), 0xb7);
    EXPECT_EQ(v.AddCluster("Shapes"), 0);
    EXPECT_TRUE(dir.faulted("Given id b7; converted to b7 (error at ;)")) << dir.faults();
    EXPECT_EQ(v.GetHiddenClasses(0), nullptr);
    EXPECT_EQ(v.GetQueryIndex(0, 0x3), 0);   // no message: nothing is asked
    EXPECT_EQ(v.GetQueryIndex(77, 0x3), 12);
    e.join();
}

// Only the engine may connect: a peer that is not the expected process is
// refused, and the start gives up when told to stop waiting.
TEST_F(LinkFakeEngine, AForeignPeerIsRefused)
{
    c.createSockets(run.path().c_str());
    e.run([](FakeEngine &) {});
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    auto keep = [](void *d) { return std::chrono::steady_clock::now() < *static_cast<decltype(until) *>(d); };
    EXPECT_EQ(c.openSockets(getppid(), keep, &until), 0);
    EXPECT_TRUE(dir.faulted("is not the engine"));
    c.closeSockets();
    // Release the fake engine, which waits for connections on its sockets.
    for (const char *n : {"/scW", "/scC"}) {
        std::string path = run.path() + n + std::to_string(getpid());
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        for (int i = 0; i < 500 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0; ++i)
            usleep(10000);
        close(fd);
    }
    e.join();
}

// The message log: a short transcript, normalised (times cut off).
TEST_F(LinkFakeEngine, MessageLogTranscript)
{
    c.set_log_messages(1);
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        writeFile(c.transfer_file(), "a1;alpha;1;0;");
        e.send("modules_list", std::string("@") + c.transfer_file());
        e.expect("get_class");
        e.sendBytes("events", FakeEngine::bundle({{"break", ""}}));
        e.send("error", FakeEngine::lp(std::string("x\0y", 3)));
    });
    VOrdCollect *m = v.FetchModules("al");
    m->freeContents();
    delete m;
    EXPECT_EQ(v.FetchClass(0xc1), nullptr);
    e.join();
    std::string log = readFile(dir.path() + "/" + c.log_name());
    std::string norm;
    size_t p = 0;
    while (p < log.size()) {
        size_t nl = log.find('\n', p);
        std::string line = log.substr(p, nl - p);
        if (line.size() > 11 && line[2] == ':' && line[5] == ':')
            line = line.substr(11);
        norm += line + "\n";
        p = nl == std::string::npos ? log.size() : nl + 1;
    }
    std::string t = c.transfer_file();
    EXPECT_EQ(norm, "> list_modules 2;al;\n"
                    "< modules_list @" + t + "\n"
                    "a1;alpha;1;0;\n"
                    "> get_class c1;\n"
                    "< events    1.      14.break.000001;.\n"
                    "< break .\n"
                    "< error 000003;x.y;\n");
}

// Counted texts holding ";" and NUL bytes reach each kind of record whole,
// inline and through the transfer file; the texts the navigator sends back
// (a stop point's condition, a replaced value) go out whole as well.
TEST_F(LinkFakeEngine, CountedTextsReachEveryRecordWhole)
{
    using namespace std::string_literals;
    const std::string T = "semi;\0nul;;\0end"s;
    const std::string L = FakeEngine::lp(T);

    // What the notifications' triggers carried, copied while they fire.
    std::map<std::string, std::string> got;
    auto hook = [&](long trigger, int (*fn)(void *, va_list)) { db.callbacks().Register(trigger, fn, &got); };
    using Got = std::map<std::string, std::string>;
    hook(kTrigInformation, [](void *d, va_list a) {
        (*static_cast<Got *>(d))["information"] = whole(va_arg(a, GString *));
        return 0;
    });
    hook(kTrigAdhocMessage, [](void *d, va_list a) {
        auto *m = dynamic_cast<ApdAdhocMessage *>(va_arg(a, VObject *));
        (*static_cast<Got *>(d))["vizoout"] = m ? whole(m->information()) : "<none>";
        return 0;
    });
    hook(kTrigDataMessage, [](void *d, va_list a) {
        auto *m = dynamic_cast<ApdDataMessage *>(va_arg(a, VObject *));
        auto *el = m && m->elements() ? dynamic_cast<DataElement *>(m->elements()->idAt(0)) : nullptr;
        (*static_cast<Got *>(d))["expanded_data"] = el ? whole(el->value()) : "<none>";
        return 0;
    });
    hook(kTrigWizard, [](void *d, va_list a) {
        WizMessage *w = va_arg(a, WizMessage *);
        (*static_cast<Got *>(d))["wizard"] =
            w ? whole(w->nameD) + "|" + whole(w->firstD) + "|" + whole(w->secondD) : "<none>";
        return 0;
    });

    struct Notice {
        const char *name;
        std::string payload;
        std::string want;
    };
    const std::vector<Notice> notices = {
        {"information", L, T},
        {"vizoout", "103;1;2a;" + L + "0", T},
        {"expanded_data", "104;0;2a;1;0;int;x;" + L + "0;0;", T},
        {"wizard", "9a;" + L + L + L, T + "|" + T + "|" + T},   // holds the engine: no "run" after it
    };
    std::vector<std::string> sentCondition, sentValue;
    connect([&](FakeEngine &e) {
        const std::string transfer = c.transfer_file();   // made with the sockets
        for (bool bulk : {false, true}) {
            auto reply = [&](const std::string &name, const std::string &payload) {
                if (bulk) {
                    writeFile(transfer, payload);
                    e.send(name, "@" + transfer);
                } else {
                    e.sendBytes(name, payload + '\0');
                }
            };
            e.expect("get_file_symbols");
            reply("file_symbols_are", "51;" + L + "e1;0;");
            e.expect("update_dataview");
            reply("dataview_updated", "77;1;3;int;x;" + L + "0;");
            e.expect("grep_files");
            reply("files_grepped", "a7;12;7;" + L + "0;");
            e.expect("list_sl_bps");
            reply("sl_bps_list", "b1;12;a.cpp;12;" + L + "1;0;3;0;");
            sentCondition.push_back(e.expect("set_sl_bp").payload);
            e.send("sl_bp_set", "b1;0;");
            e.expect("what_is_ref");
            reply("ref_is", "obj;Cls;next;" + L);
            sentValue.push_back(e.expect("replace_value").payload);
            reply("value_replaced", L);
            for (const Notice &n : notices) {
                e.expect("list_modules");
                reply(n.name, n.payload);
                if (std::string(n.name) != "wizard")
                    e.expect("run");
                e.send("modules_list", "0;");
            }
        }
    });

    ApdReference *ref = new ApdReference(Sp<ApdObject>(0xa1, APD_OBJECT), Sp<ApdObject>(0xa2, APD_OBJECT), 1, 0x66);
    new Pio(ref);   // enters the record cache, which owns it
    for (const char *way : {"inline", "transfer file"}) {
        SCOPED_TRACE(way);
        VOrdCollect *sy = v.FetchSymbols(Sp<ApdFile>(0x12, APD_FILE), 2, "*");
        ASSERT_EQ(sy->count(), 1);
        auto *symbol = dynamic_cast<ApdSymbol *>(sy->idAt(0));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(whole(symbol->name()), T) << "symbol name";
        sy->freeContents();
        delete sy;

        VOrdCollect *els = v.UpdateData(0x77);
        ASSERT_NE(els, nullptr);
        ASSERT_EQ(els->count(), 1);
        auto *el = dynamic_cast<DataElement *>(els->idAt(0));
        ASSERT_NE(el, nullptr);
        EXPECT_EQ(whole(el->value()), T) << "data element value";
        DataElement *copy = el->copy();
        EXPECT_EQ(whole(copy->value()), T) << "copied data element";
        delete copy;
        apd_free_elements(els);

        ApdFiles files(1);
        files.set(Sp<ApdFile>(0x12, APD_FILE), 0);
        VOrdCollect *hits = v.FetchGrepFiles("nul", &files);
        ASSERT_EQ(hits->count(), 1) << dir.faults();
        auto *hit = dynamic_cast<ApdFIFPosn *>(hits->idAt(0));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(whole(hit->found()), T) << "find-in-files hit";
        hits->freeContents();
        delete hits;

        VOrdCollect *stops = v.FetchSourceBreakPoints();
        ASSERT_EQ(stops->count(), 1);
        auto *stop = dynamic_cast<ApdSource *>(stops->idAt(0));
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(whole(stop->condition()), T) << "stop-point condition";
        delete v.SourceBreakPoint(stop, 1);   // sent back as it was read
        stops->freeContents();
        delete stops;

        EXPECT_EQ(v.WhatIsReference(Sp<ApdReference>(0x66, APD_REFERENCE)), 1);
        EXPECT_EQ(whole(ref->value()), T) << "reference value";
        EXPECT_STREQ(ref->member(), "next");

        GString value(T.data(), T.size());
        GString *replaced = v.FetchReplaceValue(1, 0x77, "x", &value);
        EXPECT_EQ(whole(replaced), T) << "replaced value";
        delete replaced;

        for (const Notice &n : notices) {
            got.erase(n.name);
            VOrdCollect *m = v.FetchModules("*");
            delete m;
            EXPECT_EQ(got[n.name], n.want) << n.name;
        }
        EXPECT_EQ(db.last_information(), T);
        EXPECT_EQ(c.held, 1);   // the wizard's message holds the engine
        c.held = 0;
    }
    e.join();

    // Both ways, the navigator's own payloads carry the text whole. The
    // bytes are written out by hand: file 12 (hex), line 12, on.
    const std::string cond = "12;12;1;000015;semi;\0nul;;\0end;1;0;3;"s;
    const std::string val = "1;77;x;000015;semi;\0nul;;\0end;"s;
    ASSERT_EQ(sentCondition.size(), 2u);
    ASSERT_EQ(sentValue.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sentCondition[i].substr(0, cond.size()), cond);
        EXPECT_EQ(sentValue[i].substr(0, val.size()), val);
    }
    EXPECT_EQ(dir.faults(), "");
}

}  // namespace
