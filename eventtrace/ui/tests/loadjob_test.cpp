// Loads on a worker thread with the Tcl calls on the window thread: logs
// from the generator in both byte orders and merged, a failed load, a
// cancelled one, and the check that catches a worker calling Tcl.
#include "loadjob.h"
#include "loadprogress.h"

#include "celvane/testsupport.h"
#include "celvane/timelimit.h"

#include <gtest/gtest.h>

#include <tcl.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

using namespace celvane::test;

namespace {
std::string makeLog(const TempDir &dir, const std::string &args, const std::string &name)
{
    std::string out = dir.file(name);
    std::string cmd = "python3 " + sourcePath("eventtrace/tests/jvgen.py") + " " + args + " -o " + out;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return out;
}

struct Session {
    Tcl_Interp *interp = Tcl_CreateInterp();
    JvMailbox mailbox;
    JVEventBase *eb;
    JvOwnerThreadLink *link;
    // checking: a link that refuses calls from workers instead of handing them over
    explicit Session(bool checking = false)
    {
        eb = new JVEventBase(interp);
        link = new JvOwnerThreadLink(interp, checking ? nullptr : &mailbox);
        eb->tclLinkSet(link);
    }
    ~Session()
    {
        delete eb;
        Tcl_DeleteInterp(interp);
    }
    std::string eval(const std::string &script)
    {
        Tcl_Eval(interp, script.c_str());
        return Tcl_GetStringResult(interp);
    }
};

TEST(JevronLoad, LogsLoadOnAWorkerWithTclOnTheWindowThread)
{
    TempDir dir;
    for (const char *order : {"little", "big"}) {
        std::string log = makeLog(dir, std::string("scenario idle_first --order ") + order, "one.jvr");
        Session s;
        JvLoadJob job(s.eb, &s.mailbox);
        std::vector<long> seen;
        long size = 0;
        job.Start(log);
        ASSERT_TRUE(job.Wait([&](long read, long total) {
            seen.push_back(read);
            size = total;
        })) << job.Message();
        EXPECT_GT(s.mailbox.Calls(), 0) << "the worker's Tcl calls went to this thread";
        EXPECT_EQ(s.link->foreignCalls(), 0);
        EXPECT_GT(s.eb->numEvents(), 0u);
        // the base's command was made in the interpreter, from this thread
        EXPECT_EQ(s.eval(s.eb->tclCommandName() + " handle"), JVEventBase::handleFromPtr(s.eb)) << order;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), size);
    }
}

// A load started while another runs (from a window served meanwhile) runs
// beside it: the first waits here on the second, which a single kept
// thread would never reach.
TEST(JevronLoad, ALoadStartedMeanwhileRunsBesideTheFirst)
{
    TimeLimit limit(std::chrono::seconds(20), "a load waiting on one queued behind it");
    std::promise<void> secondRan;
    std::promise<std::thread::id> firstEnded;
    JvLoadThread::Get().Run([&] {
        secondRan.get_future().wait();
        firstEnded.set_value(std::this_thread::get_id());
    });
    std::promise<std::thread::id> second;
    JvLoadThread::Get().Run([&] {
        second.set_value(std::this_thread::get_id());
        secondRan.set_value();
    });
    std::thread::id a = firstEnded.get_future().get(), b = second.get_future().get();
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::this_thread::get_id());
}

TEST(JevronLoad, AMergeAddsTheSecondLog)
{
    TempDir dir;
    std::string one = makeLog(dir, "scenario idle_first", "one.jvr");
    std::string two = makeLog(dir, "scenario merge_second --order big", "two.jvr");
    Session s;
    JvLoadJob first(s.eb, &s.mailbox);
    first.Start(one);
    ASSERT_TRUE(first.Wait()) << first.Message();
    unsigned long alone = s.eb->numEvents();
    JvLoadJob second(s.eb, &s.mailbox);
    second.Start(two);
    ASSERT_TRUE(second.Wait()) << second.Message();
    EXPECT_GT(s.eb->numEvents(), alone);
    EXPECT_EQ(s.eb->collections(), 2);
}

TEST(JevronLoad, FailuresAreReportedNotOpened)
{
    TempDir dir;
    const struct {
        std::string file, message;
    } cases[] = {
        {dir.file("absent.jvr"), "Could not load " + dir.file("absent.jvr") + ": No such file or directory"},
        {dir.write("empty.jvr", ""), "is empty"},
        {dir.path(), "is not a regular file"},
    };
    for (auto &c : cases) {
        Session s;
        JvLoadJob job(s.eb, &s.mailbox);
        job.Start(c.file);
        EXPECT_FALSE(job.Wait()) << c.file;
        EXPECT_NE(job.Message().find(c.message), std::string::npos) << job.Message();
    }
}

TEST(JevronLoad, ACancelledLoadStopsAtItsNextReport)
{
    TempDir dir;
    std::string log = makeLog(dir, "large --records 200000", "large.jvr");
    Session s;
    JvLoadJob job(s.eb, &s.mailbox);
    job.Start(log);
    long last = 0, size = 0;
    EXPECT_FALSE(job.Wait([&](long read, long total) {
        last = read;
        size = total;
        job.Cancel();
    }));
    EXPECT_EQ(job.Message(), "Aborted");
    EXPECT_LT(last, size);
}

// Within its quiet time a load's reports leave the window thread asleep:
// it wakes for the end (and the worker's calls) only, and shows no
// progress; once the quiet time is over it shows the reports from the next
// on, the last one (the whole file) among them.
TEST(JevronLoad, ReportsWakeTheWindowThreadOnlyOnceTheQuietTimeIsOver)
{
    TimeLimit limit(std::chrono::seconds(60), "a quiet load");
    TempDir dir;
    std::string log = makeLog(dir, "large --records 50000", "large.jvr");
    const struct {
        std::chrono::milliseconds quiet;
        bool shown;
    } cases[] = {{std::chrono::hours(1), false}, {std::chrono::milliseconds(1), true}, {std::chrono::milliseconds(0), true}};
    for (auto &c : cases) {
        Session s;
        JvLoadJob job(s.eb, &s.mailbox);
        job.Start(log);
        std::vector<long> seen;
        long size = 0;
        ASSERT_TRUE(job.Wait(
            [&](long read, long total) {
                seen.push_back(read);
                size = total;
            },
            nullptr, c.quiet))
            << job.Message();
        EXPECT_GT(s.eb->numEvents(), 0u);
        if (!c.shown) {
            EXPECT_TRUE(seen.empty()) << seen.size() << " reports shown";
            // the end's wake alone (a call that waits wakes it by itself)
            EXPECT_LE(s.mailbox.Wakes(), 1) << "woken for reports";
        } else {
            ASSERT_FALSE(seen.empty()) << c.quiet.count() << " ms";
            EXPECT_EQ(seen.back(), size);
        }
    }
}

// The window thread's progress callback (the dialog and its event pump)
// runs with the mailbox free: while it is inside, the worker reports on,
// instead of waiting at its next report for the callback to return.
TEST(JevronLoad, TheWorkerReportsOnWhileTheProgressIsShown)
{
    TimeLimit limit(std::chrono::seconds(60), "a load whose worker waits on the progress callback");
    TempDir dir;
    std::string log = makeLog(dir, "large --records 200000", "large.jvr");
    Session s;
    JvLoadJob job(s.eb, &s.mailbox);
    job.Start(log);
    std::vector<long> seen;
    long size = 0;
    int reportsInside = -1;
    ASSERT_TRUE(job.Wait([&](long read, long total) {
        seen.push_back(read);
        size = total;
        if (reportsInside >= 0 || total <= 0 || read < total / 2)
            return;
        // a report past the log's first half (where the worker seldom asks
        // this thread for event types): stay inside until the worker has
        // reported twice more (bounded: with the mailbox held it reports
        // once and waits)
        reportsInside = 0;
        long last = read;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int calls = s.mailbox.Calls();
        while (reportsInside < 2 && std::chrono::steady_clock::now() < until) {
            // what the worker asks meanwhile (a rare event type's fields)
            // is answered here, as the window thread does between its own
            // work: a worker held by the mailbox hands over nothing
            if (s.mailbox.Calls() != calls) {
                calls = s.mailbox.Calls();
                s.mailbox.Serve();
            }
            long now = job.BytesRead();
            if (now != last) {
                last = now;
                reportsInside++;
            }
            std::this_thread::yield();
        }
    })) << job.Message();
    EXPECT_EQ(reportsInside, 2) << "the worker's reports while the window thread showed one";
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), size);
}

TEST(JevronLoad, TheCheckCatchesAWorkerCallingTcl)
{
    TempDir dir;
    std::string log = makeLog(dir, "scenario idle_first", "one.jvr");
    Session s(true);
    JvLoadJob job(s.eb, &s.mailbox);
    job.Start(log);
    EXPECT_FALSE(job.Wait()) << "a load whose Tcl calls are refused cannot succeed";
    EXPECT_GT(s.link->foreignCalls(), 0);
    EXPECT_EQ(s.mailbox.Calls(), 0);
    // on the thread that owns the interpreter the same link calls Tcl
    std::string v;
    Tcl_SetVar2(s.interp, "probe", "k", "here", TCL_GLOBAL_ONLY);
    EXPECT_TRUE(s.link->arrayGet("probe", "k", v));
    EXPECT_EQ(v, "here");
}

// A worker's reads of the copied array: fetched from the window thread a
// block at a time, or, once the whole array is copied, answered from the
// copy alone (missing keys too), with what the worker set kept over the
// array's older value.
TEST(JevronLoad, AWholeCopyAnswersTheWorkersReadsWithoutWaiting)
{
    for (bool whole : {false, true}) {
        Session s;
        s.eval("set dict(7,name) seven; set dict(7,class) k; set dict(300,name) far");
        s.link->Snapshot("dict");
        if (whole)
            s.link->SnapshotFill();
        std::string got7, got300, gotSet;
        bool missing = true;
        std::atomic<bool> done {false};
        std::thread worker([&] {
            s.link->arraySet("dict", "300,class", "mine");
            s.link->arrayGet("dict", "7,name", got7);
            s.link->arrayGet("dict", "300,name", got300);
            s.link->arrayGet("dict", "300,class", gotSet);
            missing = s.link->arrayGet("dict", "9999,name", got7);
            done = true;
            s.mailbox.Wake();
        });
        s.mailbox.RunUntil([&] { return done.load(); });
        worker.join();
        s.link->DropSnapshot();
        EXPECT_EQ(got7, "seven") << whole;
        EXPECT_EQ(got300, "far") << whole;
        EXPECT_EQ(gotSet, "mine") << whole;
        EXPECT_FALSE(missing) << whole;
        // the posted set, and (without the whole copy) the blocks of 7, 300 and 9999
        if (whole)
            EXPECT_EQ(s.mailbox.Calls(), 1) << "the copy answered the reads, the missing key too";
        else
            EXPECT_GE(s.mailbox.Calls(), 4);
        EXPECT_EQ(s.eval("set dict(300,class)"), "mine");
    }
}

// The worker's calls while the window thread copies the array are served
// between pieces of the copy: the parser's start-up command that a load
// makes first does not wait for the whole copy. (A read trace on the
// array holds the copy until the worker's call is in the mailbox.)
TEST(JevronLoad, TheWorkersCallIsServedWhileTheArrayIsCopied)
{
    Session s;
    s.eval("for {set i 0} {$i < 20000} {incr i} { set dict($i,name) n$i }");
    std::atomic<bool> fillEnded {false};
    bool servedDuringFill = false;
    struct Hooks {
        JvMailbox *mailbox;
        std::atomic<bool> *fillEnded;
        bool *served;
    } hooks {&s.mailbox, &fillEnded, &servedDuringFill};
    Tcl_CreateObjCommand(
        s.interp, "waitForCall",
        [](ClientData cd, Tcl_Interp *, int, Tcl_Obj *const *) {
            auto *h = (Hooks *)cd;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (h->mailbox->Calls() < 1 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            return TCL_OK;
        },
        &hooks, nullptr);
    Tcl_CreateObjCommand(
        s.interp, "served",
        [](ClientData cd, Tcl_Interp *, int, Tcl_Obj *const *) {
            auto *h = (Hooks *)cd;
            *h->served = !h->fillEnded->load();
            return TCL_OK;
        },
        &hooks, nullptr);
    s.eval("trace add variable dict(0,name) read {apply {args waitForCall}}");
    s.link->Snapshot("dict");
    std::atomic<bool> done {false};
    int code = TCL_ERROR;
    std::thread worker([&] {
        code = s.link->evalWords({"served"});
        done = true;
        s.mailbox.Wake();
    });
    {
        TimeLimit limit(std::chrono::seconds(60), "the copy served beside a worker's call");
        s.link->SnapshotFill();
        fillEnded = true;
        s.mailbox.RunUntil([&] { return done.load(); });
    }
    worker.join();
    s.link->DropSnapshot();
    EXPECT_EQ(code, TCL_OK);
    EXPECT_TRUE(servedDuringFill) << "the worker's call waited for the whole copy";
}

// The share of the load the dialog's bar shows: never past 100, and an
// empty file (its size 0) divides nothing.
TEST(JevronLoad, TheDialogsShareOfTheLoad)
{
    const struct {
        long done, total;
        int want;
    } rows[] = {{0, 0, 0}, {5, 0, 0}, {0, 1000, 0}, {999, 1000, 99}, {1000, 1000, 100}, {1500, 1000, 100},
                {-1, 1000, 0}, {3L << 40, 4L << 40, 75}};
    for (auto &r : rows)
        EXPECT_EQ(JvLoadPercent(r.done, r.total), r.want) << r.done << " of " << r.total;
}
}  // namespace
