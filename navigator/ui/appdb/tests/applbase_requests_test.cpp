// The application database's requests over the link tests' scripted
// engine: what each sends, what it changes in the records, which triggers
// it fires, and what a refusal leaves behind.
#include "fakeengine.h"
#include "linktest.h"

#include <appdb/apdb_model.h>
#include <link/client.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdsrc.h>
#include <model/piotabs.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <map>
#include <memory>

using fakeengine::FakeEngine;
using fakeengine::Record;

namespace {

// Records each firing of the watched triggers: the number and, for the
// collection triggers, how many records came with it.
struct Fired {
    long trigger;
    int count;
};

class Watch {
public:
    void on(DBCallbacks &cbs, std::initializer_list<long> triggers, const char *interest = nullptr)
    {
        for (long t : triggers) {
            slots_.push_back(std::make_unique<Slot>(Slot{this, t}));
            cbs.Register(t, &Watch::fired, slots_.back().get(), interest);
        }
    }
    std::vector<Fired> seen;
    std::vector<long> numbers() const
    {
        std::vector<long> n;
        for (const Fired &f : seen)
            n.push_back(f.trigger);
        return n;
    }

private:
    struct Slot {
        Watch *w;
        long trigger;
    };
    static int fired(void *data, va_list args)
    {
        Slot *s = static_cast<Slot *>(data);
        int count = -1;
        if (s->trigger <= kTrigSourceStops)
            count = va_arg(args, ApdThings *)->count();
        else if (s->trigger == kTrigObjectCall || s->trigger == kTrigObjectReturn || s->trigger == kTrigObjectDeleted)
            count = va_arg(args, VOrdCollect *)->count();
        s->w->seen.push_back({s->trigger, count});
        return 0;
    }
    std::vector<std::unique_ptr<Slot>> slots_;
};

class ApplRequests : public testing::Test {
protected:
    ApplRequests() : db("requests", 0, 0, 2000, 0), e(run.path(), getpid()) {}
    template <class F>
    void connect(F script)
    {
        Client &c = *db.vizo()->get_client();
        c.createSockets(run.path().c_str());
        e.run(script);
        ASSERT_EQ(c.openSockets(0), 1);
    }
    // A native executable the engine has reported loaded.
    void loaded()
    {
        db.set_application_kind(2);
        db.application_loaded();
    }
    // A function record of class `cls` in the record cache (the cache owns it).
    static Sp<ApdFunction> function(long long id, long long cls)
    {
        new Pio(new ApdFunction("", "f", nullptr, 0, 1, 0, 0, 0, 1, cls, -1, id, 0));
        return Sp<ApdFunction>(id, APD_FUNCTION);
    }
    static Sp<ApdClass> klass(long long id, const char *name, int excluded_mfs = 0)
    {
        new Pio(new ApdClass(name, 0, 0, 1, excluded_mfs, -1, id, 0));
        return Sp<ApdClass>(id, APD_CLASS);
    }
    linktest::InDir dir;
    linktest::TempDir run;
    ModelDatabase db;
    FakeEngine e;
    Watch watch;
};

// Stop points on ten functions whose fifth request the engine refuses:
// the four it confirmed show their stop point and the views hear of them,
// the rest stay as they were, and the failure is the answer.
TEST_F(ApplRequests, EntryStopPointsFollowWhatTheEngineConfirmed)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        for (int i = 0; i < 4; ++i)
            e.answerNext(sent, "function_bp_set");
        e.answerNext(sent, "error", FakeEngine::lp("MM_InvalidId"));
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    loaded();
    klass(0xc1, "Shape");
    ApdFunctions fns(10);
    for (int i = 0; i < 10; ++i)
        fns.set(function(0xf0 + i, 0xc1), i);
    watch.on(db.callbacks(), {kTrigEntryStops, kTrigExitStops});
    EXPECT_EQ(db.ApdSetFunctions(&fns, 1, 2, 1), 0);
    e.join();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], "set_function_bp=f0;1;1;");
    EXPECT_EQ(sent[4], "set_function_bp=f4;1;1;");
    EXPECT_EQ(sent[5], "quiet");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fns.function(i)->stop_on_entry(), i < 4 ? 1 : 0) << i;
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].trigger, kTrigEntryStops);
    EXPECT_EQ(watch.seen[0].count, 4);
}

// Settings pairs: a pattern pair takes a third argument; the list and the
// pattern go to the engine; a local pair sends nothing; the class trigger
// fires once after the pairs, also when a request failed; a pattern with
// ";" never reaches the engine.
TEST_F(ApplRequests, ClassInclusionByListPatternAndLocally)
{
    std::vector<std::string> sent;
    std::string ids;
    connect([&](FakeEngine &e) {
        Record r = e.expect("exclude_classes");
        sent.push_back(FakeEngine::describe(r));
        ids = celvane::test::readFile(r.text().substr(1));
        e.send("classes_excluded");
        e.answerNext(sent, "classes_included");
        e.answerNext(sent, "error", FakeEngine::lp("MM_Refused"));
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    loaded();
    ApdClasses classes(2);
    classes.set(klass(0xc1, "Shape"), 0);
    classes.set(klass(0xc2, "Circle"), 1);
    watch.on(db.callbacks(), {kTrigClassInclusion});
    db.ApdSetClasses(&classes, 2, 0, 0, 1, 1, "Sha*");
    EXPECT_EQ(classes.classp(0)->included(), 1);
    db.ApdSetClasses(&classes, 1, 1, 0, "C*");   // refused: stays included
    EXPECT_EQ(classes.classp(1)->included(), 1);
    db.ApdSetClasses(&classes, 2, 1, 0, "a;b", 5, 0);   // ";" refused, local pair applies
    e.join();
    EXPECT_EQ(ids, "c1;c2;");
    EXPECT_EQ(sent, (std::vector<std::string>{"exclude_classes=@" + std::string(db.vizo()->transfer_file()),
                                              "include_classes=$Sha*;", "exclude_classes=$C*;", "quiet"}));
    EXPECT_EQ(classes.classp(0)->included(), 0);
    EXPECT_EQ(watch.numbers(), (std::vector<long>{kTrigClassInclusion, kTrigClassInclusion, kTrigClassInclusion}));
    EXPECT_TRUE(dir.faulted("class pattern \"a;b\""));
    EXPECT_EQ(db.class_hierarchy_stale(), 1);
}

// Excluded lists and pattern lists come back as the engine gives them; a
// cluster name with ";" is refused before anything is sent.
TEST_F(ApplRequests, ExcludedListsPatternsAndRefusedClusterNames)
{
    connect([](FakeEngine &e) {
        e.expect("list_excluded_classes");
        e.send("excluded_classes_list", "c2;Zeta;0;0;c1;Alpha;0;0;0;");
        e.expect("list_class_REs");
        e.send("class_REs_list", "Sha*;B*;0;");
        e.expect("cluster_add");
        e.send("cluster_added", "b7");
        EXPECT_TRUE(e.quiet(300));
    });
    loaded();
    ApdClasses *excluded = db.ApdGetExcludedClasses();
    ASSERT_NE(excluded, nullptr);
    ASSERT_EQ(excluded->count(), 2);
    EXPECT_STREQ(excluded->classp(0)->name(), "Alpha");
    VOrdCollect *res = db.ApdGetExcludedClassREs();
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(res->count(), 2);
    EXPECT_STREQ(static_cast<VString *>(res->idAt(1))->gets(), "B*");
    res->freeContents();
    delete res;
    EXPECT_EQ(db.AddCluster("Shapes"), 0xb7);
    EXPECT_EQ(db.AddCluster("a;b"), 0);
    e.join();
    excluded->clear_class_references();
    delete excluded;
    EXPECT_TRUE(dir.faulted("cluster name \"a;b\""));
}

// Source-line stop points: each record is confirmed on its own; the one
// the engine refused keeps its flag and is not in the trigger's list.
TEST_F(ApplRequests, SourceStopPointsChangeOnlyWhereConfirmed)
{
    connect([](FakeEngine &e) {
        e.expect("set_sl_bp");
        e.send("sl_bp_set", "b1;0;");
        e.expect("set_sl_bp");
        e.send("error", FakeEngine::lp("MM_InvalidId"));
        e.expect("set_sl_bp");
        e.send("sl_bp_set", "b3;0;");
    });
    loaded();
    ApdSources stops(3);
    for (int i = 0; i < 3; ++i) {
        new Pio(new ApdSource(0x12, "a.cpp", 10 + i, nullptr, 1, 0, 1, nullptr, 0xa1 + i));
        stops.set(Sp<ApdSource>(0xa1 + i, APD_SOURCE), i);
    }
    watch.on(db.callbacks(), {kTrigSourceStops});
    EXPECT_EQ(db.ApdSetSources(&stops, 1, 4, 1), 0);
    e.join();
    EXPECT_EQ(stops.source(0)->set(), 1);
    EXPECT_EQ(stops.source(1)->set(), 0);
    EXPECT_EQ(stops.source(2)->set(), 1);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].count, 2);
}

// The loaded-filter count follows the engine's reports: a filter it
// loaded is in force at once; one it refused leaves the question to the
// engine, which says no filter is on.
TEST_F(ApplRequests, FiltersCountWhatTheEngineLoaded)
{
    connect([](FakeEngine &e) {
        e.expect("load_filter");
        e.send("filter_loaded", "/f/a.flt");
        e.expect("fdb_name");
        e.send("fdb_name_is", "/f/x.fdb");
        e.expect("load_filter");   // refused: no "filter_loaded"
        e.expect("fdb_name");
        e.send("fdb_name_is", "0");
        e.expect("are_filters_on");
        e.send("filters_are_on", "0");
    });
    EXPECT_NE(db.LoadFilter("/f/a.flt"), 0);
    EXPECT_STREQ(db.FdbName(), "/f/x.fdb");
    EXPECT_EQ(db.AreFiltersOn(), 1);
    db.callbacks().FireTrigger(kTrigFilterUnloaded, "/f/a.flt");
    EXPECT_NE(db.LoadFilter("/f/b.flt"), 0);
    EXPECT_EQ(db.FdbName(), nullptr);
    EXPECT_EQ(db.loaded_filters(), 0);
    EXPECT_EQ(db.AreFiltersOn(), 0);
    e.join();
}

// A wizard answer resumes the program only when the engine held it
// running, and in a replay with the replay's run.
TEST_F(ApplRequests, WizardRepliesResumeOnlyARunningProgram)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        e.answerNext(sent, "wiz_excluded");
        e.answerNext(sent, "wiz_cancelled");
        sent.push_back(FakeEngine::describe(e.expect("run")));
        e.answerNext(sent, "wiz_excluded");
        sent.push_back(FakeEngine::describe(e.expect("replay_run")));
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    db.ApplWizardReply(1, 0x9a);   // stopped
    db.set_halted(false);
    db.ApplWizardReply(0, 0x9b);
    db.start_replay();
    db.ApplWizardReply(1, 0x9c);
    e.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"wiz_exclude=9a;", "wiz_cancel=9b;", "run=", "wiz_exclude=9c;",
                                              "replay_run=", "quiet"}));
}

// Calls and returns reach the views of their sender object by its whole
// id: an object above 2^32 whose low 32 bits equal another's does not
// wake the other's views. Return notifications fire 12 then 48, deletions
// 8 then 14, and each deleted object's views hear of it by its whole id.
TEST_F(ApplRequests, ObjectTriggersUseTheWholeIdAndKeepTheirOrder)
{
    Watch five, big, all;
    five.on(db.callbacks(), {kTrigObjectCall, kTrigObjectReturn, kTrigObjectDeleted}, "5");
    big.on(db.callbacks(), {kTrigObjectCall, kTrigObjectReturn, kTrigObjectDeleted}, "100000005");
    all.on(db.callbacks(), {kTrigReturnMessages, kTrigCollectCalls, kTrigObjectsDeleted, kTrigObjectsCollected});
    const std::string call = "100000005;6b;f1;draw;2a;3;101;102;0;0;";
    const std::string deleted = "100000005;s;c1;1;0;1;0;1;0;1;1;[];[];0;";
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        e.send("starting");
        e.expect("run");
        e.send("msg", call);
        e.expect("run");
        e.send("ret", "101;2a;3;102;0;0;");
        e.expect("run");
        e.send("delete", deleted);
        e.expect("run");
        e.send("modules_list", "0;");
    });
    loaded();
    // The call the return names, in the cache.
    new Pio(new ApdCallMessage(Sp<ApdThread>(0x2a, APD_THREAD), 3, 0, Sp<ApdObject>(0x100000005, APD_OBJECT),
                               Sp<ApdObject>(0x6b, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                               Sp<ApdReturnMessage>(), "draw", nullptr, 101, APD_CALL));
    db.set_halted(false);   // as a plain run (kind 0) leaves it
    db.set_step_kind(0);
    db.set_running(true);
    delete db.vizo()->FetchModules("*");
    e.join();
    EXPECT_EQ(five.seen.size(), 0u);
    EXPECT_EQ(big.numbers(), (std::vector<long>{kTrigObjectCall, kTrigObjectReturn, kTrigObjectDeleted}));
    EXPECT_EQ(all.numbers(), (std::vector<long>{kTrigReturnMessages, kTrigCollectCalls, kTrigObjectsDeleted,
                                                kTrigObjectsCollected}));
}

// Engine options go whole when an executable is loaded, the depth of
// reference tracing as a number, kept through the copy and the reset.
TEST_F(ApplRequests, EngineOptionsCarryTheReferenceDepth)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        e.answerNext(sent, "configured");
        e.answerNext(sent, "configured");
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    ApplicationConfig mine;
    mine.RefLevel = 7;
    mine.ExOB = 1;
    EXPECT_EQ(db.ApplSetConfig(&mine), 0);   // nothing loaded: kept, not sent
    mine.RefLevel = 2;                         // the caller's copy is its own
    loaded();
    EXPECT_EQ(db.ApplSetConfig(), 1);
    EXPECT_EQ(db.ApplResetConfig(), 1);
    e.join();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find("ExOB,off,"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("RefLevel,7,"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("ExOB,on,"), std::string::npos) << sent[1];
    EXPECT_NE(sent[1].find("RefLevel,7,"), std::string::npos) << sent[1];
    EXPECT_EQ(sent[2], "quiet");
    EXPECT_EQ(db.config()->filtering_on(), 0);
}

// With nothing loaded every guarded query answers null and asks nothing.
TEST_F(ApplRequests, GuardsAskNothingWithNothingLoaded)
{
    connect([](FakeEngine &e) { EXPECT_TRUE(e.quiet(300)); });
    Sp<ApdObject> obj(0xa1, APD_OBJECT);
    EXPECT_EQ(db.ApdGetExcludedClasses(), nullptr);
    EXPECT_EQ(db.ApdGetExcludedClassREs(), nullptr);
    EXPECT_EQ(db.ApdGetClusters(), nullptr);
    EXPECT_EQ(db.ApdGetExcludedModules(), nullptr);
    EXPECT_EQ(db.ApdGetExcludedFunctions(), nullptr);
    EXPECT_EQ(db.ApdGetFunctionsWithBreakPoints(1), nullptr);
    EXPECT_EQ(db.ApdGetSourceBreakPoints(), nullptr);
    EXPECT_EQ(db.ApdGetReferences(obj, 1), nullptr);
    EXPECT_EQ(db.ApdGetObjects(), nullptr);
    EXPECT_EQ(db.ApdGetMessages(0, 1, 10), nullptr);
    EXPECT_EQ(db.ApdGetThreads(), 0);
    EXPECT_EQ(db.ApdGrepFiles("x", nullptr), nullptr);
    EXPECT_EQ(db.CommandLine("-v"), 1);
    EXPECT_EQ(db.UnLoadExe(0), 1);
    EXPECT_EQ(db.ApplSetConfig(), 0);
    ApdClasses one(1);
    one.set(Sp<ApdClass>(0xc1, APD_CLASS), 0);
    watch.on(db.callbacks(), {kTrigClassInclusion});
    db.ApdSetClasses(&one, 1, 0, 0);
    EXPECT_TRUE(watch.seen.empty());
    e.join();
    EXPECT_TRUE(e.seen().empty());
}

// A range of messages enters the message cache and names their threads;
// a short reply is noted in the fault log and used.
TEST_F(ApplRequests, MessageRangesFillTheCache)
{
    connect([](FakeEngine &e) {
        e.expect("list_messages");
        e.send("message_list", "msg;5a;6b;f1;draw;2a;3;1001;0;0;msg;5a;6b;f1;draw;2a;3;1002;0;0;0;");
        e.expect("list_messages");
        e.send("message_list", "0;");
    });
    loaded();
    ApdMessages *m = db.ApdGetMessages(0, 1001, 1003);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count(), 2);
    EXPECT_EQ(db.message_slots(), 1002);
    EXPECT_EQ(db.message_slot(1000).id(), 1001);
    EXPECT_EQ(db.message_slot(1001).id(), 1002);
    EXPECT_EQ(db.no_of_threads(), 1);
    EXPECT_EQ(db.ApdGetMessages(0, 5, 6), nullptr);
    e.join();
    delete m;
    EXPECT_TRUE(dir.faulted("from 1001 to 1003 (2)"));
}

// Run control: a step switches animation on and takes the counts from the
// engine before it runs; a second run while running sends nothing; a
// terminate ends the run kind. Without thread support no thread is asked
// for: the default thread stands in, and a replay's adds no setting.
TEST_F(ApplRequests, RunControlAndTheDefaultThread)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        e.answerNext(sent, "animation_set");
        e.answerNext(sent, "message_count_is", "4;9;");
        e.answerNext(sent);   // the step waits for no reply
        e.answerNext(sent, "completed");
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    loaded();
    EXPECT_NE(db.go(2, 0, 0), 0);
    EXPECT_EQ(db.stopped(), 0);
    EXPECT_EQ(db.go(0, 0, 0), 0);   // already running
    EXPECT_EQ(db.live_no_of_messages(), 4);
    EXPECT_EQ(db.total_no_of_messages(), 9);
    db.terminate();
    EXPECT_EQ(db.run_kind(), -1);
    EXPECT_EQ(db.terminated(), 1);

    ApplicationThread::set_thread_support(0);
    EXPECT_EQ(db.ApdGetReplayThreads(), 1);
    EXPECT_EQ(db.no_of_threads(), 0);
    EXPECT_EQ(db.ApdGetThreads(), 1);
    ApplicationThread::set_thread_support(1);
    e.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"animation=1;", "message_count=0;", "step=", "terminate=", "quiet"}));
    ASSERT_EQ(db.no_of_threads(), 1);
    EXPECT_EQ(db.threadAt(0)->thread().id(), kApdDefaultThread);
    EXPECT_STREQ(db.threadAt(0)->thread()->name(), "def");
}

}  // namespace

namespace {

std::string sh(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char b[512];
        while (fgets(b, sizeof b, p))
            out += b;
        pclose(p);
    }
    return out;
}

// Connects a scripted engine to the database's link, runs `script` on it
// while `body` runs here, and checks what the engine received.
template <class S, class B>
void run_engine(ModelDatabase &db, S script, B body, const std::vector<std::string> &want)
{
    celvane::test::TempDir run;
    std::vector<std::string> sent;
    FakeEngine e(run.path(), getpid());
    Client &c = *db.vizo()->get_client();
    c.createSockets(run.path().c_str());
    e.run([&](FakeEngine &e) { script(e, sent); });
    ASSERT_EQ(c.openSockets(0), 1);
    body();
    e.join();
    EXPECT_EQ(sent, want);
}

// Executables: a native program (here a SPARC one, with the shared object
// its run path names) starts the engine for native programs from an
// argument vector; the load goes to that engine, whose "loaded" marks the
// executable loaded. A file that is no executable starts nothing, and a
// missing engine program is reported by the link with the answer 0.
TEST(ApplExecutables, ANativeProgramStartsItsEngineAndLoads)
{
    linktest::InDir dir;
    const std::string d = dir.path();
    linktest::writeFile(d + "/lib.c", "int value(void) { return 42; }\n");
    linktest::writeFile(d + "/main.c", "int value(void);\nvoid _start(void) { value(); for (;;) ; }\n");
    const std::string cc = "sparc64-linux-gnu-gcc -m32 -nostdlib -fPIC ";
    ASSERT_EQ(sh(cc + "-shared -o " + d + "/libalpha.so " + d + "/lib.c -Wl,-soname,libalpha.so"), "");
    ASSERT_EQ(sh(cc + "-no-pie -o " + d + "/app " + d + "/main.c -L" + d + " -lalpha -Wl,--disable-new-dtags,-rpath," +
                 d),
              "");
    // The stand-in engine notes its arguments and ends at once (the link
    // takes only its own child as the engine, so this one never connects).
    linktest::writeFile(d + "/native-engine", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    ASSERT_EQ(chmod((d + "/native-engine").c_str(), 0755), 0);

    ModelDatabase db("exe", 0, 0, 2000, 0);
    ModelDatabase::set_exe_engine(2, "native-engine");
    EXPECT_EQ(db.StartMonitor(2, (d + "/app").c_str(), nullptr, "", "", d.c_str(), ""), 0);
    EXPECT_EQ(db.monitor_name(), "native-engine");
    std::string args = celvane::test::readFile(d + "/native-engine.args");
    EXPECT_NE(args.find("/scR" + std::to_string(getpid()) + "\n"), std::string::npos) << args;
    EXPECT_TRUE(db.vizo()->reap_engine(10000));

    // The load goes to the engine; its "loaded" marks the executable.
    run_engine(db, [](FakeEngine &e, std::vector<std::string> &sent) {
        e.answerNext(sent, "lspath_set");
        e.answerNext(sent);   // "load" waits for no reply
        e.send("loaded");
        e.answerNext(sent, "lspath_set");
    }, [&] {
        db.set_application_kind(2);
        EXPECT_EQ(db.LoadExe((d + "/app").c_str(), "/src", nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(db.SourcePath("/src2"), 1);
    }, {"set_lspath=/src", "load=" + d + "/app ", "set_lspath=/src2"});
    EXPECT_EQ(db.executable_loaded(), 1);
    db.UnLoadExe(0);

    // No executable: nothing starts and the name is dropped.
    EXPECT_EQ(db.StartMonitor(2, (d + "/lib.c").c_str(), nullptr, "", "", d.c_str(), ""), 0);
    EXPECT_EQ(db.application_name(), "");
    EXPECT_TRUE(dir.faulted("CANT_LOAD_MSG: " + d + "/lib.c"));
    // A target program's engine that is not there.
    ModelDatabase::set_exe_engine(1, "no-such-target-engine");
    EXPECT_EQ(db.StartMonitor(1, (d + "/app").c_str(), nullptr, "", "", d.c_str(), ""), 0);
    EXPECT_TRUE(dir.faulted("no-such-target-engine"));
}

}  // namespace
