// The application database's requests over the link tests' scripted
// engine: what each sends, what it changes in the records, which triggers
// it fires, and what a refusal leaves behind.
#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <appstate/settings.h>
#include <link/client.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apddata.h>
#include <model/apelemnt.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdref.h>
#include <model/apdsrc.h>
#include <model/piotabs.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <functional>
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
        else if (s->trigger == kTrigObjectCall || s->trigger == kTrigObjectReturn)
            count = va_arg(args, VOrdCollect *)->count();
        else if (s->trigger == kTrigObjectDeleted)
            count = va_arg(args, ApdThings *)->count();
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
    celvane::test::SocketDir run;
    ApplicationDatabase db;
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

// A pattern that matches no record any more is still taken back: the
// pattern goes to the engine over an empty list, and the trigger tells the
// report to rebuild. An empty list by itself sends nothing.
TEST_F(ApplRequests, APatternWithoutMatchesIsStillIncluded)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        e.answerNext(sent, "classes_included");
        e.answerNext(sent, "modules_included");
        e.answerNext(sent, "functions_included");
        sent.push_back(e.quiet(300) ? "quiet" : "more");
    });
    loaded();
    ApdClasses classes(0);
    ApdModules modules(0);
    ApdFunctions functions(0);
    watch.on(db.callbacks(), {kTrigClassInclusion, kTrigModuleInclusion, kTrigFunctionInclusion});
    db.ApdSetClasses(&classes, 1, ApplicationDatabase::kByPattern, 1, "Gone*");
    db.ApdSetModules(&modules, 1, ApplicationDatabase::kByPattern, 1, "old_*");
    EXPECT_EQ(db.ApdSetFunctions(&functions, 1, ApplicationDatabase::kByPattern, 1, "tmp_*"), 1);
    db.ApdSetClasses(&classes, 1, ApplicationDatabase::kByList, 1);
    db.ApdSetModules(&modules, 1, ApplicationDatabase::kByList, 0);
    db.ApdSetFunctions(&functions, 1, ApplicationDatabase::kByList, 1);
    e.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"include_classes=$Gone*;", "include_modules=$old_*;",
                                              "include_functions=$tmp_*;", "quiet"}));
    EXPECT_EQ(watch.numbers(), (std::vector<long>{kTrigClassInclusion, kTrigModuleInclusion, kTrigFunctionInclusion}));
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
// loaded is in force at once, an unload it confirmed ends it; one it
// refused leaves the question to the engine, which says no filter is on.
TEST_F(ApplRequests, FiltersCountWhatTheEngineLoaded)
{
    connect([](FakeEngine &e) {
        e.expect("load_filter");
        e.send("filter_loaded", "/f/a.flt");
        e.expect("fdb_name");
        e.send("fdb_name_is", "/f/x.fdb");
        e.expect("unload_filter");
        e.send("filter_unloaded", "/f/a.flt");
        e.expect("load_filter");   // refused: no "filter_loaded"
        e.expect("fdb_name");
        e.send("fdb_name_is", "0");
        e.expect("are_filters_on");
        e.send("filters_are_on", "0");
    });
    EXPECT_NE(db.LoadFilter("/f/a.flt"), 0);
    EXPECT_STREQ(db.FdbName(), "/f/x.fdb");
    EXPECT_EQ(db.AreFiltersOn(), 1);
    // The awaited reply fires no trigger: the unload itself counts.
    EXPECT_STREQ(db.UnloadFilter(), "/f/a.flt");
    EXPECT_EQ(db.loaded_filters(), 0);
    // A "filter_unloaded" that comes as a notification counts too.
    db.callbacks().FireTrigger(kTrigFilterLoaded, "/f/c.flt");
    db.callbacks().FireTrigger(kTrigFilterUnloaded, "/f/c.flt");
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
void run_engine(ApplicationDatabase &db, S script, B body, const std::vector<std::string> &want)
{
    celvane::test::SocketDir run;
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

    ApplicationDatabase db("exe", 0, 0, 2000, 0);
    ApplicationDatabase::set_exe_engine(2, "native-engine");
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
        // A path with a newline would end the request's text early: not sent.
        EXPECT_EQ(db.SourcePath("/src\n/other"), 0);
        EXPECT_EQ(db.SourcePath("/src2"), 1);
    }, {"set_lspath=/src", "load=" + d + "/app ", "set_lspath=/src2"});
    EXPECT_EQ(db.executable_loaded(), 1);
    db.UnLoadExe(0);

    // No executable: nothing starts and the name is dropped.
    EXPECT_EQ(db.StartMonitor(2, (d + "/lib.c").c_str(), nullptr, "", "", d.c_str(), ""), 0);
    EXPECT_EQ(db.application_name(), "");
    EXPECT_TRUE(dir.faulted("CANT_LOAD_MSG: " + d + "/lib.c"));
    // A target program's engine that is not there.
    ApplicationDatabase::set_exe_engine(1, "no-such-target-engine");
    EXPECT_EQ(db.StartMonitor(1, (d + "/app").c_str(), nullptr, "", "", d.c_str(), ""), 0);
    EXPECT_TRUE(dir.faulted("no-such-target-engine"));
}

}  // namespace

namespace {

// The requests the database passes on to the engine as they are: for each,
// what it sends, the engine's answer, and what the caller gets back; then
// the same call answered "error", and what the caller gets then.
struct Forward {
    const char *what;
    // The engine's answers to the call's requests, in order.
    std::vector<std::pair<const char *, std::string>> replies;
    // Makes the call and describes its result.
    std::function<std::string(ApplicationDatabase &)> call;
    std::vector<std::string> sent;
    std::string result;
    std::string refused;
};

std::string hex(long long v)
{
    char b[32];
    snprintf(b, sizeof b, "%llx", v);
    return b;
}

std::string text(const GString *g)
{
    return g ? std::string(static_cast<const char *>(g->data()), size_t(g->bytes())) : "null";
}

// "name=value" of each element of a data record.
std::string elements(ApdData *d)
{
    std::string out;
    for (int i = 0; d && d->elements() && i < d->elements()->count(); ++i) {
        auto *e = static_cast<DataElement *>(d->elements()->idAt(i));
        out += std::string(i ? " " : "") + e->name() + "=" + text(e->value());
    }
    return out;
}

template <class C>
std::string described(C *list, std::function<std::string(C &, int)> one)
{
    if (!list)
        return "null";
    std::string out = std::to_string(list->count());
    for (int i = 0; i < list->count(); ++i)
        out += " " + one(*list, i);
    delete list;
    return out;
}

std::string described(ApdDatas *datas)
{
    return described<ApdDatas>(datas, [](ApdDatas &d, int i) {
        return hex(d.data(i).id()) + "[" + elements(d.data(i).operator->()) + "]";
    });
}

// How many elements an updated data view has now.
std::string updated(VOrdCollect *elements)
{
    if (!elements)
        return "null";
    std::string s = std::to_string(elements->count());
    apd_free_elements(elements);
    return s;
}

std::string freed(char *query)
{
    std::string s = query ? query : "null";
    free(query);
    return s;
}

template <class H>
std::string hidden(H *items)
{
    if (!items)
        return "null";
    std::string out;
    for (int i = 0; i < items->count(); ++i) {
        char *d = items->at(i)->description();
        out += std::string(i ? "|" : "") + d;
        free(d);
    }
    delete items;
    return out;
}

std::string signals(ApplicationSignals *s)
{
    if (!s)
        return "null";
    std::string out;
    for (int i = 0; i < s->count(); ++i)
        if (ApplicationSignal *one = s->signal(i))
            out += std::string(i ? "|" : "") + one->nameD + " " + std::to_string(one->stopD) +
                   std::to_string(one->showD) + std::to_string(one->passD);
    return out;   // the database keeps the table
}

const std::string kShapeObject = "a1;s1;c1;2;0;1;0;0;0;0;1;[];[];0;";

const Forward kForwards[] = {
    {"new filter database", {{"fdb_newed", ""}}, [](ApplicationDatabase &db) { return std::to_string(db.FdbNew("/f/a.fdb")); },
     {"fdb_new=/f/a.fdb"}, "1", "0"},
    {"open filter database", {{"fdb_opened", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.FdbOpen("/f/a.fdb")); }, {"fdb_open=/f/a.fdb"}, "1", "0"},
    {"save filter database", {{"fdb_saved", ""}}, [](ApplicationDatabase &db) { return std::to_string(db.FdbSave()); },
     {"fdb_save="}, "1", "0"},
    {"clear filter database", {{"fdb_cleared", ""}}, [](ApplicationDatabase &db) { return std::to_string(db.FdbClear()); },
     {"fdb_clear="}, "1", "0"},
    {"close filter database", {{"fdb_closed", ""}}, [](ApplicationDatabase &db) { return std::to_string(db.FdbClose()); },
     {"fdb_close="}, "1", "0"},
    {"message-view query made", {{"msgv_query_created", "3c;"}},
     [](ApplicationDatabase &db) { return hex(db.MsgViewQueryCreate("level;==;2;")); },
     {"msgv_query_create=level;==;2;;"}, "3c", "0"},
    {"message-view query changed", {{"msgv_query_modified", "3d;"}},
     [](ApplicationDatabase &db) { return hex(db.MsgViewQueryModify(0x3c, "thread;==;all;")); },
     {"msgv_query_modify=3c;thread;==;all;;"}, "3d", "0"},
    {"message-view query dropped", {{"msgv_query_destroyed", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.MsgViewQueryDestroy(0x3c)); }, {"msgv_query_destroy=3c;"}, "1",
     "0"},
    {"a message's place in a query", {{"query_index_is", "7;"}},
     [](ApplicationDatabase &db) { return std::to_string(db.GetQueryIndex(0x3c, 0x101)); }, {"get_query_index=3c;257;"},
     "7", "0"},
    {"find in a message view", {{"msgv_found", "12;3;"}},
     [](ApplicationDatabase &db) {
         int found = -1, other = -1;
         int ok = db.MsgViewFind(0x3c, 1, 4, "draw", 1, 0, 1, 0, 1, &found, &other);
         return std::to_string(ok) + " " + std::to_string(found) + " " + std::to_string(other);
     },
     {"msgv_find=3c;1;4;4;draw;1;0;0;1;1;"}, "1 12 3", "0 0 0"},
    {"collapse states of a message view", {{"msgv_collapse_states_are", "101;102;0;"}},
     [](ApplicationDatabase &db) {
         VContainer *ids = db.MsgViewCollapseStates(0x3c, 1, 20);
         std::string s = std::to_string(ids->count());
         delete ids;
         return s;
     },
     {"msgv_collapse_states=3c;1;20;"}, "2", "0"},
    {"cluster removed", {{"cluster_removed", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.RemoveCluster(0xb7)); }, {"cluster_remove=b7;"}, "1", "0"},
    {"replay objects", {{"replay_started", kShapeObject}},
     [](ApplicationDatabase &db) {
         return described<ApdObjects>(db.ApdGetReplayObjects(1, 5), [](ApdObjects &o, int i) {
             return std::string(o.object(i)->name()) + "#" + std::to_string(o.object(i)->instance());
         });
     },
     {"replay_start=1;5;"}, "1 s1#2", "0"},
    {"references and what one is", {{"object_refs_from_are", "e1;a2;0;"}, {"ref_is", "s1;Node*;next;000004;0x10;"}},
     [](ApplicationDatabase &db) {
         ApdReferences *refs = db.ApdGetReferences(Sp<ApdObject>(0xa1, APD_OBJECT), 1);
         if (!refs || refs->count() != 1)
             return described<ApdReferences>(refs, [](ApdReferences &, int) { return std::string(); });
         Sp<ApdReference> &r = refs->reference(0);
         const int known = db.ApdWhatIsReference(r);
         std::string s = hex(r->other().id()) + " " + std::to_string(known) + " " +
                         (r->object() ? r->object() : "") + " " + (r->reftype() ? r->reftype() : "") + " " +
                         (r->member() ? r->member() : "") + " " + text(r->value());
         delete refs;
         return s;
     },
     {"object_refs_from=a1;", "what_is_ref=e1;"}, "a2 1 s1 Node* next 0x10", "0"},
    {"an object's data", {{"expanded_data", "d1;1;0;Node*;next;000004;0x10;0;"}},
     [](ApplicationDatabase &db) {
         return described(db.ApdGetObjectData(Sp<ApdObject>(0xa1, APD_OBJECT)));
     },
     {"expand=2;a1;s1;;"}, "1 d1[next=0x10]", "0"},
    {"a data view expanded", {{"expanded_data", "d2;2;0;int;x;000001;4;0;"}},
     [](ApplicationDatabase &db) {
         return described(db.ApdGetObjectData(Sp<ApdObject>(0xa1, APD_OBJECT), 0xd1, 1, "next", "Node*"));
     },
     {"expand=1;d1;next;Node*;"}, "1 d2[x=4]", "0"},
    {"a data view updated", {{"dataview_updated", "d1;1;0;Node*;next;000001;0;0;"}},
     [](ApplicationDatabase &db) { return updated(db.UpdateData(0xd1)); },
     {"update_dataview=d1;"}, "1", "null"},
    {"a value replaced", {{"value_replaced", "000002;42;"}},
     [](ApplicationDatabase &db) {
         GString v("42", 2);
         GString *g = db.FetchReplaceValue(1, 0xd1, "x", &v);
         std::string s = text(g);
         delete g;
         return s;
     },
     {"replace_value=1;d1;x;000002;42;"}, "42", "null"},
    {"a data view's cross reference", {{"data_xref", "e5;"}},
     [](ApplicationDatabase &db) { return hex(db.FetchDataXRef(0xd1, "next")); }, {"find_data_xref=d1;next;"}, "e5", "0"},
    {"a data view freed", {{"dataview_free", ""}},
     [](ApplicationDatabase &db) {
         db.FreeData(0xd1);
         return std::string("-");
     },
     {"free_dataview=d1;"}, "-", "-"},
    {"an expression evaluated on the call's stack", {{"evaluated", "d3;1;0;int;b;000001;4;0;"}},
     [](ApplicationDatabase &db) {
         GString expression("a->b", 4);
         return described(db.ApdGetEvaluatedExpression(Sp<ApdCallMessage>(0x201, APD_CALL), &expression, 1));
     },
     {"evaluate=5c;000004;a->b;"}, "1 d3[b=4]", "null"},
    {"a call's automatic data", {{"autos_list", "d4;1;0;int;i;000001;3;0;"}},
     [](ApplicationDatabase &db) { return described(db.ApdGetAutoData(Sp<ApdCallMessage>(0x201, APD_CALL))); },
     {"list_autos=5c;"}, "1 d4[i=3]", "0"},
    {"a call's data view expanded", {{"expanded_data", "d5;2;0;int;n;000001;9;0;"}},
     [](ApplicationDatabase &db) {
         return described(db.ApdGetAutoData(Sp<ApdCallMessage>(0x201, APD_CALL), 0xd4, 1, "p", ""));
     },
     {"expand=1;d4;p;;"}, "1 d5[n=9]", "0"},
    {"a call's data view updated", {{"dataview_updated", "d4;1;0;int;i;000001;5;0;"}},
     [](ApplicationDatabase &db) { return updated(db.UpdateData(0xd4, Sp<ApdCallMessage>(0x201, APD_CALL))); },
     {"update_dataview=d4;"}, "1", "null"},
    {"more of a long data reply", {{"expanded_data", ""}},
     [](ApplicationDatabase &db) {
         db.ExpandQueryResponse(0xd1, 1, 10);
         return std::string("-");
     },
     {"expand_query_response=d1;1;10;"}, "-", "-"},
    {"an object hidden", {{"objects_hidden", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.ApplHideObject(0, "s1", "Shape", 2)); },
     {"hide_objects=reference_view;Shape;s1;2;0;"}, "1", "0"},
    {"a branch hidden", {{"objects_hidden", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.ApplHideBranch(1, "s1", "Shape", 2)); },
     {"hide_objects=creation_view;Shape;s1;2;1;"}, "1", "0"},
    {"an object shown again", {{"objects_revealed", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.ApplRevealObject(2, "s1", "Shape", 2)); },
     {"reveal_objects=ordered_view;Shape;s1;2;0;"}, "1", "0"},
    {"a branch shown again", {{"objects_revealed", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.ApplRevealBranch(0, "s1", "Shape", 2)); },
     {"reveal_objects=reference_view;Shape;s1;2;1;"}, "1", "0"},
    {"a class hidden", {{"classes_hidden", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.ApplHideClass(1, "Shape")); },
     {"hide_classes=creation_view;Shape;"}, "1", "0"},
    {"a class shown again", {{"classes_revealed", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.ApplRevealClass(2, "Shape")); },
     {"reveal_classes=ordered_view;Shape;"}, "1", "0"},
    {"classes put in a cluster", {{"cluster_classes_added", ""}},
     [](ApplicationDatabase &db) {
         ApdClasses two(2);
         two.set(Sp<ApdClass>(0xc1, APD_CLASS), 0);
         two.set(Sp<ApdClass>(0xc2, APD_CLASS), 1);
         return std::to_string(db.ClusterAddClasses(0xb7, &two));
     },
     {"cluster_add_classes=b7;c1;c2;"}, "1", "0"},
    {"the program's entry point", {{"main_func_set", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.SetContextEntryPoint(0xf1)); }, {"set_main_func=f1;"}, "1",
     "0"},
    {"a message limit", {{"messages_limited", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.LimitMessages(5000)); }, {"limit_messages=5000;"}, "1", "0"},
    {"an engine report", {{"report_is", "3 classes"}},
     [](ApplicationDatabase &db) {
         const char *r = db.GetReport("classes");
         return std::string(r ? r : "null");
     },
     {"report=classes;"}, "3 classes", "null"},
    {"the program's details", {{"program_details_are", "1"}},
     [](ApplicationDatabase &db) {
         int ok = db.ProgramDetails();
         return std::to_string(ok) + " " + std::to_string(db.program_details());
     },
     {"program_details="}, "1 1", "0 0"},
    {"a filter unloaded", {{"filter_unloaded", "a.flt"}},
     [](ApplicationDatabase &db) {
         const char *r = db.UnloadFilter();
         return std::string(r ? r : "null");
     },
     {"unload_filter="}, "a.flt", "null"},
    {"the filter wizard switched on", {{"wiz_is_on", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.FilterWizardOn(1)); }, {"wiz_on=1;"}, "1", "0"},
    {"the wizard excluding all", {{"wiz_auto_excluded_all", ""}},
     [](ApplicationDatabase &db) { return std::to_string(db.FilterWizardAutoExcludeAll(1)); },
     {"wiz_auto_exclude_all=1;"}, "1", "0"},
    {"hidden classes", {{"hidden_classes_are", "Shape;Circle;0;"}},
     [](ApplicationDatabase &db) { return hidden(db.ApplGetHiddenClasses(1)); }, {"hidden_classes=creation_view"},
     "Class Shape|Class Circle", "null"},
    {"hidden objects", {{"hidden_objects_are", "Shape;s1;2;0;0;"}},
     [](ApplicationDatabase &db) { return hidden(db.ApplGetHiddenObjects(2)); }, {"hidden_objects=ordered_view"},
     "Object s1 (Class Shape Instance 2)", "null"},
    {"signals", {{"signals_list", "2;SIGINT;1;0;1;SIGUSR1;0;1;1;0;"}},
     [](ApplicationDatabase &db) { return signals(db.ApplGetSignals()); }, {"list_signals="}, "SIGINT 101|SIGUSR1 011",
     "null"},
    {"signals reset", {{"signals_initialised", ""}, {"signals_list", "1;SIGINT;1;1;1;0;"}},
     [](ApplicationDatabase &db) { return signals(db.ApplResetSignals()); }, {"initialise_signals=", "list_signals="},
     "SIGINT 111", "null"},
};

TEST_F(ApplRequests, ForwardedRequestsAndTheirRefusals)
{
    std::vector<std::string> sent;
    connect([&](FakeEngine &e) {
        for (const Forward &f : kForwards) {
            for (const auto &r : f.replies)
                e.answerNext(sent, r.first, r.second);
            e.answerNext(sent, "error", FakeEngine::lp("MM_Refused"));
        }
        sent.push_back(e.quiet(300) ? "quiet" : "more");
        e.closeAll();   // a request past the table meets a closed engine, not a wait
    });
    loaded();
    // The object whose references and data the rows ask for, in the cache.
    new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "s1", 2, 0, 1, 1, Sp<ApdObject>(), Sp<ApdObject>(), nullptr,
                          nullptr, 0xa1, APD_OBJECT));
    // A call the engine placed on stack 5c, whose data and expressions
    // the rows ask for.
    new Pio(new ApdCallMessage(Sp<ApdThread>(0x2a, APD_THREAD), 3, 0x5c, Sp<ApdObject>(0xa1, APD_OBJECT),
                               Sp<ApdObject>(0x6b, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                               Sp<ApdReturnMessage>(), "draw", nullptr, 0x201, APD_CALL));
    std::vector<std::string> results;
    for (const Forward &f : kForwards) {
        results.push_back(f.call(db));
        results.push_back(f.call(db));
    }
    e.join();
    size_t at = 0, n = 0;
    for (const Forward &f : kForwards) {
        SCOPED_TRACE(f.what);
        for (const std::string &want : f.sent) {
            ASSERT_LT(at, sent.size());
            EXPECT_EQ(sent[at++], want);
        }
        ASSERT_LT(at, sent.size());
        EXPECT_EQ(sent[at++], f.sent[0]) << "the refused call asks once";
        EXPECT_EQ(results[n++], f.result);
        EXPECT_EQ(results[n++], f.refused);
    }
    ASSERT_EQ(at + 1, sent.size());
    EXPECT_EQ(sent[at], "quiet");
}

}  // namespace

namespace {

// The message-view query terms are built here, without the engine.
TEST(ApplQueryTerms, BuildersGiveTheEngineTerms)
{
    ApplicationDatabase db("terms", 0, 0, 2000, 0);
    const struct {
        std::function<char *()> build;
        const char *want;
    } rows[] = {
        {[&] { return db.BuildQueryThreads("2a"); }, "thread;==;2a;"},
        {[&] { return db.BuildQueryThreads(nullptr); }, "thread;==;all;"},
        {[&] { return db.BuildQueryLevelEquals(3); }, "level;==;3;"},
        {[&] { return db.BuildQueryLevelEquals(0); }, "level;==;all;"},
        {[&] { return db.BuildQueryExpand(12, 1); }, "expand;12;1;"},
        {[&] { return db.BuildQueryCollapse(12, 0); }, "collapse;12;0;"},
        {[&] { return db.BuildQueryObjectMessages(Sp<ApdObject>(0xa1, APD_OBJECT)); }, "object;==;a1;"},
        {[&] { return db.BuildQueryClusterMessages(Sp<ApdCluster>(0xb7, APD_CLUSTER), 1); }, "from_cluster;==;b7;"},
        {[&] { return db.BuildQueryClusterMessages(Sp<ApdCluster>(0xb7, APD_CLUSTER), 0); }, "to_cluster;==;b7;"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(freed(r.build()), r.want);
}

}  // namespace

namespace {

// Objects the engine reports collected leave the record cache when they
// are deleted ones; a live object, or the id 0, stays.
TEST(ApplCollected, DeletedObjectsLeaveTheCache)
{
    ApplicationDatabase db("collect", 0, 0, 2000, 0);
    db.callbacks().Register(kTrigObjectsCollected, ApplGarbageCollectObj, nullptr);
    const struct {
        long long id;
        int state;
        bool gone;
    } rows[] = {{0xa1, 1, true}, {0xa2, 0, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        auto object = [&r] {
            return new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "s", 1, 0, 1, r.state, Sp<ApdObject>(),
                                 Sp<ApdObject>(), nullptr, nullptr, r.id, APD_OBJECT);
        };
        new Pio(object());
        ASSERT_NE(db.pio_tables()->find(r.id, APD_OBJECT), nullptr);
        // As a "delete" hands them over: the records in the cache.
        ApdObjects collected(1);
        collected.initialise(object(), 0);
        db.callbacks().FireTrigger(kTrigObjectsCollected, &collected);
        EXPECT_EQ(db.pio_tables()->find(r.id, APD_OBJECT) == nullptr, r.gone);
    }
}

}  // namespace

namespace {

// A call whose stack the database does not know yet is looked for on the
// threads' stacks as the engine lists them; the stack the engine placed
// it on is the answer, and the receivers on those stacks are on stack.
// A stack the engine refuses places nothing.
TEST(ApplOnStack, CallsAndObjectsFoundOnTheThreadsStacks)
{
    const struct {
        const char *reply;
        std::string payload;
        long long stack;
        int receiver_on_stack;
    } rows[] = {
        {"stack", "5e;a1;6b;f1;draw;2a;3;514;0;0;", 0x5e, 1},
        {"error", FakeEngine::lp("MM_Refused"), 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.reply);
        linktest::InDir dir;
        ApplicationDatabase db("onstack", 0, 0, 2000, 0);
        db.set_application_kind(2);
        db.application_loaded();
        new Pio(new ApdCallMessage(Sp<ApdThread>(0x2a, APD_THREAD), 3, 0, Sp<ApdObject>(0xa1, APD_OBJECT),
                                   Sp<ApdObject>(0x6b, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                                   Sp<ApdReturnMessage>(), "draw", nullptr, 0x202, APD_CALL));
        for (long long id : {0x6b, 0x77})
            new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "s", 1, 0, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(),
                                  nullptr, nullptr, id, APD_OBJECT));
        run_engine(db, [&r](FakeEngine &e, std::vector<std::string> &sent) {
            e.answerNext(sent, "threads_list", "2a;1;0;");
            e.answerNext(sent, r.reply, r.payload);
            sent.push_back(e.quiet(300) ? "quiet" : "more");
            e.closeAll();
        }, [&] {
            EXPECT_EQ(db.onstack(Sp<ApdCallMessage>(0x202, APD_CALL)), r.stack);
            EXPECT_EQ(db.onstack(Sp<ApdObject>(0x6b, APD_OBJECT)), r.receiver_on_stack);
            EXPECT_EQ(db.onstack(Sp<ApdObject>(0x77, APD_OBJECT)), 0);
        }, {"list_threads=", "list_stack=2a;", "quiet"});
    }
}

}  // namespace
