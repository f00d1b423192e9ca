// The engine kstrndb driven end to end by a scripted navigator over real
// sockets: start-up and its refusals, records and their sizes, waits and
// their nesting, the load, the run cycles, "stop", every end with its exit
// status, signals, and hostile peers. Each test runs against the program
// and against its AddressSanitizer/UBSan build.
#include "fakeNavigator.h"

#include <fstream>
#include <regex>
#include <sys/inotify.h>
#include <sys/resource.h>

using namespace fakenav;

namespace {

class Engine : public testing::TestWithParam<std::string> {
protected:
    FakeNavigator::Options opts()
    {
        FakeNavigator::Options o;
        o.program = GetParam();
        return o;
    }
};

TEST_P(Engine, BannerWithoutArguments)
{
    Process p("kstrndb", {program(GetParam())});
    p.start();
    int st = p.wait();
    EXPECT_TRUE(exitedWith(st, 0));
    std::regex banner("\n[A-Za-z]+ [0-9]: Ruduvoz Database version 1\\.0 - Production Build "
                      "\\[[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\\]\n\n");
    EXPECT_TRUE(std::regex_search(readFile(p.logPath()), banner)) << readFile(p.logPath());
}

// Start-up refusals: each ends with status 1 and says why in the fault log,
// before any socket is connected, and on standard error, where a user who
// ran the engine by hand looks.
struct Refusal {
    const char *name;
    void (*setup)(FakeNavigator &, FakeNavigator::Options &);
    const char *fault;
    const char *told;
};

const Refusal kRefusals[] = {
    {"argument count", [](FakeNavigator &, FakeNavigator::Options &o) { o.argv = {"a", "b", "c"}; },
     "argc == 4", "kstrndb: 3 arguments given, 7 expected (the navigator starts the engine: kstrndb -h"},
    {"message table missing",
     [](FakeNavigator &n, FakeNavigator::Options &o) {
         o.argv = n.standardArgs();
         o.argv[5] = n.workDir() + "/nowhere/";
     },
     "Unable to open gstable", "kstrndb: Unable to open gstable"},
    {"run directory open to others",
     [](FakeNavigator &n, FakeNavigator::Options &o) {
         chmod(n.runDir().c_str(), 0755);
         o.argv = n.standardArgs();
     },
     "must be owned by us and closed to group and others", "kstrndb: out socket path refused: directory"},
    {"socket path too long",
     [](FakeNavigator &n, FakeNavigator::Options &o) {
         o.argv = n.standardArgs();
         o.argv[1] = n.runDir() + "/" + std::string(110, 'p');
     },
     "longer than 107 bytes", "kstrndb: in socket path refused: longer than 107 bytes"},
    {"process id not a number",
     [](FakeNavigator &n, FakeNavigator::Options &o) {
         o.argv = n.standardArgs();
         o.argv[4] = "nobody";
     },
     "navigator process id refused", "kstrndb: navigator process id refused: nobody"},
};

TEST_P(Engine, StartUpRefusals)
{
    for (const Refusal &r : kRefusals) {
        SCOPED_TRACE(r.name);
        FakeNavigator::Options o = opts();
        FakeNavigator nav(o);
        r.setup(nav, o);
        // The arguments name the first navigator's directories; run the
        // engine in them so that its fault log is the one read below.
        Process::Options po;
        po.cwd = nav.workDir();
        po.env["PATH"] = "/usr/bin:/bin";
        po.env["ASAN_OPTIONS"] = "detect_leaks=0";
        std::vector<std::string> argv = {program(GetParam())};
        argv.insert(argv.end(), o.argv.begin(), o.argv.end());
        Process p("kstrndb", argv, po);
        p.start();
        EXPECT_TRUE(exitedWith(p.wait(), 1));
        EXPECT_NE(nav.faultLog().find(r.fault), std::string::npos) << nav.faultLog();
        std::string said = readFile(p.logPath());
        EXPECT_NE(said.find(r.told), std::string::npos) << said;
    }
}

TEST_P(Engine, ArgumentCountFaultListsEveryArgument)
{
    FakeNavigator::Options o = opts();
    o.argv = {"one", "two", "three"};
    FakeNavigator nav(o);
    nav.startEngine();
    EXPECT_TRUE(exitedWith(nav.waitExit(), 1));
    std::string log = nav.faultLog();
    for (const char *line : {"argc == 4", "argv[1] one", "argv[2] two", "argv[3] three", "in exit handler"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("argv[0] "), std::string::npos);
}

TEST_P(Engine, NamesTheEngineAnswersItselfBeforeLoad)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    // "fdb_set": an empty reply is the name field and one NUL.
    ASSERT_TRUE(nav.sendText("fdb_set", "anything;"));
    Record r = nav.expect("fdb_is_set");
    EXPECT_EQ(r.size, 33u);
    EXPECT_EQ(r.payload, std::string(1, '\0'));
    // "meta": nothing at all, and no fault line.
    ASSERT_TRUE(nav.sendText("meta"));
    EXPECT_TRUE(nav.quiet());
    EXPECT_EQ(nav.faultLog().find("meta"), std::string::npos);
    // An unknown name: a fault line, then "error", so the navigator is not left waiting.
    ASSERT_TRUE(nav.sendText("no_such_request", "x;"));
    r = nav.expect("error");
    EXPECT_EQ(r.lpText(), "MM_InternalError");
    EXPECT_NE(nav.faultLog().find("message [no_such_request] not matched"), std::string::npos);
    // A request whose handler sets no reply: "error" with the internal text.
    ASSERT_TRUE(nav.sendText("find_class", "1;"));
    EXPECT_EQ(nav.expect("error").lpText(), "MM_InternalError");
    EXPECT_NE(nav.faultLog().find("Unexpected status == 4070"), std::string::npos);
    // Requests answered from the controller.
    ASSERT_TRUE(nav.sendText("set_params", "-x 1"));
    EXPECT_EQ(nav.expect("params_set").size, 33u);
    ASSERT_TRUE(nav.sendText("ignore_modules", "a;b;"));
    nav.expect("modules_ignored");
    ASSERT_TRUE(nav.sendText("set_main_func", "0;"));
    EXPECT_EQ(nav.expect("main_func_set").payload, std::string("0\0", 2));
    EXPECT_NE(nav.faultLog().find("Unable to translate 0;"), std::string::npos);
    // An id that names no function is no id.
    ASSERT_TRUE(nav.sendText("set_main_func", "7ffffff0;"));
    EXPECT_EQ(nav.expect("main_func_set").payload, std::string("0\0", 2));
    EXPECT_NE(nav.faultLog().find("Unable to translate 7ffffff0;"), std::string::npos);
    // A release before any load is refused, named in a fault line, and the
    // engine waits on.
    for (const char *release : {"continue", "run", "step", "run_into", "run_outof"}) {
        ASSERT_TRUE(nav.sendText(release));
        nav.expect("error");
        std::string named = std::string(release == std::string("continue") ? "run" : release) + " before any load refused";
        EXPECT_NE(nav.faultLog().find(named), std::string::npos) << release;
    }
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
}

TEST_P(Engine, RecordSizes)
{
    FakeNavigator::Options o = opts();
    FakeNavigator nav(o);
    nav.writeLanguage({{"MM_TransmissionError", "twelve chars"}, {"MM_InternalError", "twelve chars"}});
    ASSERT_TRUE(nav.start());
    // An error with a 12-character text: 32 + "000012;" + text + ";" + one spare byte.
    ASSERT_TRUE(nav.sendText("bogus"));
    Record r = nav.expect("error");
    EXPECT_EQ(r.size, 53u);
    std::string want("error\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                     "000012;twelve chars;", 52);
    EXPECT_EQ((FakeNavigator::record(r.name, r.payload)).substr(0, 52), want);
    struct Case {
        const char *name;
        std::string bytes;
        const char *reply;
    } cases[] = {
        {"shorter than a name field", std::string(31, 'a'), "error"},
        {"longer than the request area", FakeNavigator::record("fdb_set", std::string(100000 - 32 + 1, 'x')),
         "error"},
        {"exactly the request area", FakeNavigator::record("fdb_set", std::string(100000 - 33, 'x') + '\0'),
         "fdb_is_set"},
        {"name without its NUL", std::string(32, 'n') + std::string(1, '\0'), "error"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(nav.sendRaw(c.bytes));
        r = nav.expect(c.reply);
        if (std::string(c.reply) == "error") {
            EXPECT_EQ(r.lpText(), "twelve chars");
        }
    }
    EXPECT_NE(nav.faultLog().find("request record of 31 bytes refused"), std::string::npos);
    EXPECT_NE(nav.faultLog().find("request record of 100001 bytes refused"), std::string::npos);
}

TEST_P(Engine, OutSocketRetriedUntilTheNavigatorListens)
{
    FakeNavigator::Options o = opts();
    o.listenFirst = false;
    FakeNavigator nav(o);
    nav.startEngine();
    std::this_thread::sleep_for(milliseconds(2500));
    EXPECT_TRUE(nav.engine().running());
    nav.listenOut();
    ASSERT_TRUE(nav.connect());
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
}

// The navigator connects to the in and control paths as soon as it has
// taken the out connection, and pauses before it tries a path again: the
// engine makes both listen before it connects its out path, so no start
// waits for a retry. Seen here without a navigator listening yet: the
// control path is made while the engine still waits for the out path.
TEST_P(Engine, InAndControlPathsListenBeforeTheOutPathIsConnected)
{
    FakeNavigator::Options o = opts();
    o.listenFirst = false;
    FakeNavigator nav(o);
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0) << strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, nav.runDir().c_str(), IN_CREATE), 0) << strerror(errno);
    nav.startEngine();
    auto made = [&](const std::string &name) {
        auto end = std::chrono::steady_clock::now() + milliseconds(15000);
        alignas(inotify_event) char buf[4096];
        while (std::chrono::steady_clock::now() < end) {
            auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{watch, POLLIN, 0};
            if (poll(&p, 1, int(left.count()) + 1) != 1)
                return false;
            ssize_t n = read(watch, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                auto *e = reinterpret_cast<inotify_event *>(buf + at);
                if (e->len && name == e->name)
                    return true;
                at += ssize_t(sizeof *e + e->len);
            }
        }
        return false;
    };
    bool control_made = made("c");
    close(watch);
    ASSERT_TRUE(control_made) << "no control path while the out path is missing";
    EXPECT_TRUE(nav.engine().running());
    nav.listenOut();
    ASSERT_TRUE(nav.connectAtOnce()) << "in or control refused the navigator's first connect";
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
}

TEST_P(Engine, LoadReadsAndWaitsInLoaded)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("load", "src/one;src/two;"));
    Record info = nav.expect("information");
    EXPECT_EQ(info.lpText(), "MM_Reading src/one");
    // Queries are answered inside the notification's wait, too.
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
    nav.release();
    Record loaded = nav.expectLoaded();
    EXPECT_EQ(loaded.size, 33u);
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
    // "unload" in "loaded" ends at once with 0 and sends nothing.
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 0));
    EXPECT_TRUE(nav.quiet(milliseconds(100)));
}

TEST_P(Engine, LoadFromAListFile)
{
    FakeNavigator nav(opts());
    std::string list = nav.runDir() + "/list";
    std::ofstream(list) << "first/dir\nsecond/dir\n";
    ASSERT_TRUE(nav.start());
    EXPECT_EQ(nav.load("@" + list), "MM_Reading first/dir");
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 0));
}

TEST_P(Engine, LoadOfAMissingListFileEndsWithOne)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("load", "@" + nav.runDir() + "/absent"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 1));
    EXPECT_NE(nav.faultLog().find("Unable to open " + nav.runDir() + "/absent"), std::string::npos);
    EXPECT_TRUE(nav.quiet(milliseconds(100)));
}

TEST_P(Engine, NestedWaitsAndTerminateInLoaded)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    nav.load("prog");
    // "terminate" in "loaded" only informs; its notification is a second wait.
    ASSERT_TRUE(nav.sendText("terminate"));
    EXPECT_EQ(nav.expect("information").lpText(), "MM_ExeNotExecuting prog");
    ASSERT_TRUE(nav.sendText("fdb_set"));   // served inside the inner wait
    nav.expect("fdb_is_set");
    nav.release();   // lowers the inner wait only
    EXPECT_TRUE(nav.quiet());
    ASSERT_TRUE(nav.sendText("fdb_set"));   // still inside "loaded"
    nav.expect("fdb_is_set");
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 0));
}

TEST_P(Engine, StopIsAnsweredAtOnce)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    // Before load, and inside "loaded": "stopped" with an empty payload.
    ASSERT_TRUE(nav.sendControl("stop"));
    Record r = nav.expect("stopped");
    EXPECT_EQ(r.size, 33u);
    nav.load();
    ASSERT_TRUE(nav.sendControl("stop"));
    nav.expect("stopped");
    // No run is going on, so the stop is not kept for a later replay: the
    // replay runs to its end.
    ASSERT_TRUE(nav.sendText("replay_start", "1;10;"));
    nav.expect("replay_started");
    ASSERT_TRUE(nav.sendText("replay_run"));
    nav.expect("replay_completed");
    ASSERT_TRUE(nav.sendText("replay_terminate"));
    nav.expect("replay_terminated");
    // Anything else on the control socket is logged and dropped.
    ASSERT_TRUE(nav.sendControl("fdb_set"));
    EXPECT_TRUE(nav.quiet());
    EXPECT_NE(nav.faultLog().find("status == 10000"), std::string::npos);
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
}

TEST_P(Engine, RunCycleAfterContinue)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    nav.load("prog");
    nav.release("continue");
    nav.expect("starting");
    nav.release();
    EXPECT_EQ(nav.expect("information").lpText(), "MM_Loading");
    nav.release();
    EXPECT_EQ(nav.expect("information").lpText(), "MM_FailedToLoad");
    // "stop" in the completed state is not answered.
    nav.release();
    nav.expect("completed");
    ASSERT_TRUE(nav.sendControl("stop"));
    EXPECT_TRUE(nav.quiet());
    nav.release();
    EXPECT_EQ(nav.expect("information").lpText(), "MM_Continuing");
    nav.release();
    nav.expect("starting");
    nav.release();
    EXPECT_EQ(nav.expect("information").lpText(), "MM_Reloading");
    nav.release();
    nav.expect("information");
    nav.release();
    nav.expect("completed");
    // "unload" releasing "completed" ends the cycles, and the engine, with 0.
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 0));
}

TEST_P(Engine, AttachCycleTakesTheProcessId)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("load_attach", "prog;1234"));
    nav.expect("information");
    nav.release();
    nav.expectLoaded();
    nav.release();
    nav.expect("starting");
    nav.release();
    nav.expect("information");
    nav.release();
    EXPECT_EQ(nav.expect("information").lpText(), "MM_AttachingToProcess 1234");
    nav.release();
    nav.expect("information");
    ASSERT_TRUE(nav.sendText("terminate"));   // state 2: releases like continue
    nav.expect("completed");
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 0));
}

// Every end through the sockets or a signal, with its status.
TEST_P(Engine, EndsAndTheirStatus)
{
    struct Case {
        const char *name;
        bool load;
        void (*end)(FakeNavigator &);
        int status;
    } cases[] = {
        {"unload before any load", false, [](FakeNavigator &n) { n.sendText("unload"); }, 0},
        {"navigator closes its sockets", true, [](FakeNavigator &n) { n.closeAll(); }, 0},
        // Outside its wait the engine ends at once, without the exit
        // handler; give it time to reach the wait after "loaded".
        {"SIGTERM while waiting",
         true,
         [](FakeNavigator &n) {
             std::this_thread::sleep_for(milliseconds(300));
             n.engine().signal(SIGTERM);
         },
         1},
        {"SIGINT is ignored, then unload",
         true,
         [](FakeNavigator &n) {
             n.engine().signal(SIGINT);
             std::this_thread::sleep_for(milliseconds(200));
             n.sendText("unload");
         },
         0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNavigator nav(opts());
        ASSERT_TRUE(nav.start());
        if (c.load)
            nav.load();
        c.end(nav);
        EXPECT_TRUE(exitedWith(nav.waitExit(), c.status));
        EXPECT_NE(nav.faultLog().find("in exit handler"), std::string::npos) << nav.faultLog();
    }
}

TEST_P(Engine, CrashSendsItsLastMessageAndAborts)
{
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);   // no core file from the abort
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    nav.load();
    nav.engine().signal(SIGSEGV);
    Record r = nav.expect("swansong");
    EXPECT_EQ(r.lpText(), "MM_MonitorError 11");
    int st = nav.waitExit(milliseconds(10000));
    EXPECT_TRUE(st >= 0 && WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT) << st;
}

TEST_P(Engine, LastMessagesWrittenOnSigusr2)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "ring on" : "ring off");
        FakeNavigator::Options o = opts();
        if (on) {
            o.monitorrc = "last100_msg_logging = on\n";
            o.env["QRK_LOGGING"] = "1";
        }
        FakeNavigator nav(o);
        ASSERT_TRUE(nav.start());
        nav.load();
        nav.engine().signal(SIGUSR2);
        ASSERT_TRUE(nav.sendText("fdb_set"));   // still serving after the signal
        nav.expect("fdb_is_set");
        std::string file = nav.workDir() + "/qrk_" + std::to_string(nav.engine().pid()) + ".msg";
        struct stat st;
        if (!on) {
            EXPECT_NE(stat(file.c_str(), &st), 0);
            continue;
        }
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::string ring = readFile(file);
        EXPECT_NE(ring.find("Inc wait level to 1"), std::string::npos) << ring << "\nlog:\n" << nav.faultLog();
        EXPECT_NE(ring.find("Dec wait level to 0"), std::string::npos) << ring;
        EXPECT_TRUE(std::regex_search(ring, std::regex("^\\d\\d:\\d\\d:\\d\\d:\\d{6}: ")));
    }
}

TEST_P(Engine, MessageLogCopiesEveryRecord)
{
    FakeNavigator::Options o = opts();
    o.monitorrc = "monitor_message_logging = on\ncelvane_timeout = 250000\n";
    FakeNavigator nav(o);
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("fdb_set"));
    nav.expect("fdb_is_set");
    std::string log = readFile(nav.workDir() + "/mon_" + std::to_string(nav.engine().pid()) + ".msg");
    EXPECT_NE(log.find(": Unix wait: just read:\n0000: 66 64 62 5f 73 65 74"), std::string::npos) << log;
    EXPECT_NE(log.find(": In vizo_signal: about to write:\n0000: 66 64 62 5f 69 73 5f 73 65 74"), std::string::npos);
    EXPECT_TRUE(nav.engine().waitForLine("Celvane timeout (usecs) = 250000"));
}

TEST_P(Engine, OptionsFileFoundAlongPath)
{
    TempDir rc;
    rc.write(".monitorrc", "celvane_timeout = 123\n");
    FakeNavigator::Options o = opts();
    o.env["PATH"] = "/nonexistent:" + rc.path() + ":/usr/bin:/bin";
    FakeNavigator nav(o);
    ASSERT_TRUE(nav.start());
    EXPECT_TRUE(nav.engine().waitForLine("Celvane timeout (usecs) = 123"));
}

TEST_P(Engine, WrongPeersAreRefused)
{
    // Someone else reaches the in socket first: dropped, the navigator served.
    {
        FakeNavigator nav(opts());
        nav.listenOut();
        nav.startEngine();
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t intruder = fork();
        if (intruder == 0) {
            int s = FakeNavigator::connectTo(nav.runDir() + "/i", milliseconds(15000));
            char c = s >= 0 ? 1 : 0;
            (void)!write(gate[1], &c, 1);
            pause();
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(gate[0], &c, 1), 1);
        ASSERT_EQ(c, 1);
        ASSERT_TRUE(nav.connect());
        ASSERT_TRUE(nav.sendText("fdb_set"));
        nav.expect("fdb_is_set");
        kill(intruder, SIGKILL);
        waitpid(intruder, nullptr, 0);
        close(gate[0]);
        close(gate[1]);
        EXPECT_NE(nav.faultLog().find("refused a peer"), std::string::npos) << nav.faultLog();
    }
    // The listener on the out path is not the navigator named by argument 5.
    {
        FakeNavigator::Options o = opts();
        o.pidArgument = "1";
        FakeNavigator nav(o);
        nav.listenOut();
        nav.startEngine();
        EXPECT_TRUE(exitedWith(nav.waitExit(milliseconds(15000)), 1));
        EXPECT_NE(nav.faultLog().find("Failed to open out socket"), std::string::npos) << nav.faultLog();
    }
}

TEST_P(Engine, LargestRequestAndReplyTravelIntact)
{
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    // A 100000-byte request whose source list comes back whole in the
    // "terminate" information (a reply record of 100002 bytes).
    std::string list = "first;";
    for (size_t i = 0; list.size() < 100000 - 33; i++)
        list += char('a' + i % 26);
    ASSERT_EQ(FakeNavigator::record("load", list + '\0').size(), 100000u);
    ASSERT_TRUE(nav.sendText("load", list));
    EXPECT_EQ(nav.expect("information").lpText(), "MM_Reading first");
    nav.release();
    nav.expectLoaded();
    ASSERT_TRUE(nav.sendText("terminate"));
    Record r = nav.expect("information");
    EXPECT_EQ(r.lpText(), "MM_ExeNotExecuting " + list);
    EXPECT_EQ(r.size, 32 + 7 + 19 + list.size() + 2);
}

TEST_P(Engine, TextTooLongForTheReplyGoesToTheTransferFile)
{
    FakeNavigator nav(opts());
    std::string prefix(100, 'p');
    nav.writeLanguage({{"MM_ExeNotExecuting", prefix + "%1#s"}});
    ASSERT_TRUE(nav.start());
    std::string list = "first;" + std::string(99900, 'q');
    ASSERT_TRUE(nav.sendText("load", list));
    nav.expect("information");
    nav.release();
    nav.expectLoaded();
    ASSERT_TRUE(nav.sendText("terminate"));
    Record r = nav.expect("information");
    EXPECT_EQ(r.payload, "@" + nav.transferPath() + std::string(1, '\0'));
    std::string text = prefix + list;
    char head[16];
    snprintf(head, sizeof head, "%06zu;", text.size());
    EXPECT_EQ(nav.transfer(), head + text + std::string(";\0", 2));
}

INSTANTIATE_TEST_SUITE_P(Builds, Engine, testing::Values("kstrndb", "kstrndb_asan"),
                         [](const auto &info) { return info.param; });

}  // namespace
