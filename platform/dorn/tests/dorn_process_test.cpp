// Process-level behaviour watched from outside: shutdown, signals, restart,
// the version option and binding beside the running program.
#include "celvane/testsupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

using celvane::test::Process;
using celvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Starts the helper program in its various modes and judges it by exit status and log text. Each
// test builds a Process, starts it, waits for its end and then compares the log, often by exact
// text so that a missing, repeated or misplaced line fails. The expected lines are those the
// helper prints, so the two must be changed together.
size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

}  // namespace

TEST(DornProcessLife, ShutdownRunsHooksOnceAndExitsWithTheStatus)
{
    Process p("helper", {celvane::test::testProgram("dorn_helper"), "shutdown", "7"});
    p.start();
    int status = p.wait();
    ASSERT_TRUE(WIFEXITED(status)) << p.log();
    EXPECT_EQ(WEXITSTATUS(status), 7);
    std::string log = p.log();
    // The hook prints its text and the number it is given, which is 0 on a plain shutdown. Five
    // threads of the helper ask for the shutdown at once, so a second count would mean a hook ran
    // twice.
    EXPECT_EQ(occurrences(log, "hook A 0\n"), 1u) << log;
    EXPECT_EQ(occurrences(log, "hook B 0\n"), 1u) << log;
    EXPECT_LT(log.find("hook A"), log.find("hook B")) << log;
}

TEST(DornProcessLife, SignalRunsSignalHooksThenShutdownHooks)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Process p("helper", {celvane::test::testProgram("dorn_helper"), "signal"});
        p.start();
        // The helper prints this after registering its hooks, so the signal cannot arrive before
        // they are in place.
        ASSERT_TRUE(p.waitForLine("ready\n"));
        // The exact match also shows that the forked child, which raised SIGTERM on itself, ran
        // none of the inherited hooks.
        EXPECT_EQ(p.log(), "EPIPE\nchild ended by its signal\nready\n");
        p.signal(sig);
        int status = p.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << "\n" << p.log();
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string s = std::to_string(sig);
        // The "cleanup" hook is registered for both signals and shutdown but is expected once.
        // SIGTERM, for example, gives "sig hook 15", "cleanup 15" and "shutdown hook 0"; a further
        // "cleanup 0" would break the ending.
        std::string expect = "sig hook " + s + "\ncleanup " + s + "\nshutdown hook 0\n";
        EXPECT_TRUE(p.log().ends_with(expect)) << p.log();
    }
}

TEST(DornProcessLife, RestartReexecutesWithTheSavedArguments)
{
    Process p("helper", {celvane::test::testProgram("dorn_helper"), "restart"});
    auto t0 = std::chrono::steady_clock::now();
    p.start();
    int status = p.wait(std::chrono::milliseconds(20000));
    // Generation 0 asks for a delay of one second before its restart, so a shorter run means the
    // delay was lost.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    ASSERT_TRUE(WIFEXITED(status)) << p.log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << p.log();
    std::string log = p.log();
    EXPECT_TRUE(log.starts_with("generation 0\n")) << log;
    EXPECT_NE(log.find("restart hook 0\ngeneration 1 fd closed\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("restart hook 0\ngeneration 2 fd closed\n")) << log;
    // Three generations take two restarts. The refused attempt made before permission is granted
    // must not run the hook, or the count would be higher.
    EXPECT_EQ(occurrences(log, "restart hook"), 2u) << log;
    EXPECT_EQ(log.find("did not fail"), std::string::npos) << log;
    EXPECT_EQ(log.find("leaked"), std::string::npos) << log;
}

TEST(DornProcessLife, VersionOptionPrintsAndExits)
{
    Process v("helper", {celvane::test::testProgram("dorn_helper"), "flags", "-V", "-v", "extra"});
    v.start();
    int status = v.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The version line stands alone: the option ended the program before the helper could print
    // its "verbose" line.
    EXPECT_EQ(v.log(), "Celvane 0.1.0\n");

    Process f("helper", {celvane::test::testProgram("dorn_helper"), "flags", "-Verbose", "extra"});
    f.start();
    f.wait();
    // The two words left are "flags", which stands in the program name's place, and "extra".
    EXPECT_EQ(f.log(), "verbose 1 left 2\n");
}

TEST(DornProcessLife, BindsPluginsBesideTheRunningProgram)
{
    // An installation of its own: host/bin/<program>, host/lib/libdorn.so
    // and host/lib/sub/libbeside.so, found without any variable set.
    TempDir tmp;
    fs::create_directories(tmp.path() + "/host/bin");
    fs::create_directories(tmp.path() + "/host/lib/sub");
    fs::copy_file(celvane::test::testProgram("dorn_helper"), tmp.path() + "/host/bin/helper");
    fs::copy_file(celvane::test::buildPath("host/lib/libdorn.so"), tmp.path() + "/host/lib/libdorn.so");
    // Stored as libbeside.so but asked for as "sub/beside", so the search has to add both the
    // prefix and the suffix.
    fs::copy_file(celvane::test::buildPath("platform/dorn/tests/plugins/sub/dorntestplug.so"), tmp.path() + "/host/lib/sub/libbeside.so");
    Process::Options opts;
    opts.unsetEnv = {"ZORVAN_BASE", "ZORVAN_PLUGIN_PATH"};
    Process p("helper", {tmp.path() + "/host/bin/helper", "bind", "sub/beside"}, opts);
    p.start();
    EXPECT_EQ(p.wait(), 0) << p.log();
    // Two functions were bound, and the first one called with 2 and 3 gave 5.
    EXPECT_EQ(p.log(), "bound 2 5\n");
}
