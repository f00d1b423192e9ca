#include "celvane/testsupport.h"
#include "celvane/timelimit.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
// Last: Xlib's macros would clash with the headers above.
#include "celvane/xwatch.h"

using namespace celvane::test;

TEST(TestSupport, ProcessReadyLineAndStopTakesTheWholeGroup)
{
    TempDir t;
    std::string pidFile = t.file("child.pid");
    pid_t grandchild;
    {
        Process p("sh", {"/bin/sh", "-c", "sleep 600 & echo $! > " + pidFile + "; echo ready; wait"});
        p.start();
        ASSERT_TRUE(p.waitForLine("ready"));
        grandchild = std::stoi(readFile(pidFile));
        ASSERT_EQ(kill(grandchild, 0), 0);
    }
    // The grandchild was in the group and is gone once the Process is.
    for (int i = 0; i < 100 && kill(grandchild, 0) == 0; ++i)
        usleep(20000);
    EXPECT_NE(kill(grandchild, 0), 0);
}

TEST(TestSupport, ExitStatusEnvironmentAndPorts)
{
    Process::Options o;
    o.env["CELVANE_PROBE"] = "42";
    Process p("sh", {"/bin/sh", "-c", "echo value=$CELVANE_PROBE; exit 3"}, o);
    p.start();
    int st = p.wait();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_NE(p.log().find("value=42"), std::string::npos);
    EXPECT_FALSE(p.waitForLine("never printed", std::chrono::milliseconds(50)));

    int port = freeTcpPort();
    EXPECT_GT(port, 0);
    EXPECT_FALSE(tcpPortOpen(port));
}

// A child seen ended keeps its process id until its Process goes, so that
// the group signal stop() sends after the end can only reach what the child
// started: an id given back at once could be handed to another test's
// program, which the signal would kill. Its status reads the same before
// and after stop(), and signals are whatever the child died of.
TEST(TestSupport, AnEndedChildKeepsItsIdUntilItsProcessGoes)
{
    pid_t pid;
    {
        Process p("sh", {"/bin/sh", "-c", "exit 5"});
        p.start();
        pid = p.pid();
        int st = p.wait();
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 5);
        EXPECT_FALSE(p.running());
        // Ended, not collected: the id is still this child's.
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        ASSERT_FALSE(stat.empty());
        EXPECT_EQ(stat[stat.rfind(')') + 2], 'Z') << stat;
        EXPECT_EQ(p.stop(), st);
        EXPECT_EQ(p.exitStatus(), st);
    }
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "collected once, by its Process";

    Process k("sleep", {"/bin/sleep", "600"});
    k.start();
    ASSERT_TRUE(k.running());
    k.signal(SIGKILL);
    int st = k.wait();
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGKILL);
}

namespace {

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs `body` in a forked child (which ends it as it likes) and answers
// the child's wait status; -1 when it is still running after 30 s.
template <class F>
int inChild(F body)
{
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(99);
    }
    for (int i = 0; i < 3000; i++) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return st;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

// A test process that ends through exit() without the directories'
// destructors (the code under test calling exit, a leaked fixture), crashes
// or is told to end leaves no private directory behind; a forked child that ends so leaves its
// parent's alone, also one held in a static object.
TEST(TestSupport, PrivateDirectoriesGoAtExitButNeverAParentsOnes)
{
    TempDir parent;
    static TempDir kept;   // as a static fixture holds one: the child runs its destructor
    std::string report = parent.file("child-dir");
    struct Case {
        const char *what;
        bool makeOwn;
        int crash;   // 0: exit(0); else the signal the child dies of
    } cases[] = {{"a child that makes a directory and calls exit()", true, 0},
                 {"a child that only inherits its parent's and calls exit()", false, 0},
                 {"a child that makes a directory and aborts", true, SIGABRT},
                 {"a child that makes a directory and faults", true, SIGSEGV},
                 {"a child that makes a directory and is told to end", true, SIGTERM},
                 {"a child that makes a directory and is interrupted", true, SIGINT},
                 {"a child that makes a directory and loses its terminal", true, SIGHUP}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(report.c_str());
        int st = inChild([&] {
            if (c.makeOwn) {
                auto *own = new TempDir;   // never deleted
                parent.write("child-dir", own->path());
            }
            if (c.crash == SIGABRT)
                abort();
            if (c.crash)
                raise(c.crash);
            exit(0);
        });
        if (c.crash) {
            ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.crash) << st;   // dies as it would have
        } else {
            ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        }
        if (c.makeOwn) {
            std::string own = readFile(report);
            ASSERT_FALSE(own.empty());
            EXPECT_FALSE(exists(own)) << own << " was left behind";
        }
        EXPECT_TRUE(exists(parent.path()));
        EXPECT_TRUE(exists(kept.path()));
    }
}

// A test that outlives its bound fails within the bound's time, says which
// test ran over, and removes its private directories on the way out.
TEST(TestSupport, ATimeLimitEndsAHungTestAndCleansUp)
{
    TempDir parent;
    std::string err = parent.file("stderr");
    auto start = std::chrono::steady_clock::now();
    int st = inChild([&] {
        FILE *f = freopen(err.c_str(), "w", stderr);
        (void)f;
        auto *own = new TempDir;
        parent.write("child-dir", own->path());
        TimeLimit limit(std::chrono::seconds(1), "(waiting for nothing)");
        for (;;)
            pause();
    });
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    std::string said = readFile(err);
    EXPECT_NE(said.find("TestSupport.ATimeLimitEndsAHungTestAndCleansUp: still running after 1 s (waiting for nothing)"),
              std::string::npos)
        << said;
    EXPECT_FALSE(exists(readFile(parent.file("child-dir"))));
    // A test that ends in time is not touched by its bound.
    {
        TimeLimit limit(std::chrono::seconds(1));
    }
    EXPECT_TRUE(exists(parent.path()));
}

// A file wait wakes on the writes of another process (a rename into place
// included), and gives up at its limit when nothing comes.
TEST(TestSupport, AFileWaitWakesOnChangesAndEndsAtItsLimit)
{
    TempDir t;
    std::string path = t.file("out"), go = t.file("go");
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    // The writer starts once the wait watches (its first check says go).
    Process writer("sh", {"/bin/sh", "-c",
                          "read x < " + go + "; echo one > " + path + "; echo two > " + path + ".tmp; mv " +
                              path + ".tmp " + path});
    writer.start();
    int checks = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitForFile(
        path,
        [&] {
            if (checks++ == 0) {
                FILE *f = fopen(go.c_str(), "w");
                fputs("go\n", f);
                fclose(f);
                // The writer may be done before this check reads the file:
                // the answer comes from a check the writes woke.
                return false;
            }
            return readFile(path) == "two\n";
        },
        milliseconds(20000)));
    // Woken by the writes, long before its limit (which would end it with
    // one last check as well).
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
    EXPECT_GT(checks, 1);
    EXPECT_FALSE(waitForFile(path, [] { return false; }, milliseconds(200)));
    EXPECT_THROW(waitForFile(t.file("no/such/dir/file"), [] { return false; }, milliseconds(100)),
                 std::runtime_error);
}

// Another client's drawing (no window made, moved or renamed) wakes a
// screen wait: what a program draws is waited for, not looked at on a
// clock.
TEST(TestSupport, AScreenWaitWakesWhenAnotherClientDraws)
{
    Xvfb x(200, 200);
    Display *b = XOpenDisplay(x.display().c_str());
    ASSERT_NE(b, nullptr);
    Window w = XCreateSimpleWindow(b, DefaultRootWindow(b), 0, 0, 100, 100, 0, 0, 0xffffff);
    XMapWindow(b, w);
    XSync(b, False);
    XWatch watch(x.display());
    ASSERT_TRUE(watch.waitFor([&] {
        auto p = watch.pixels(20, 20, 1, 1);
        return !p.empty() && p[0] == 0xffffff;
    }));
    int checks = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(watch.waitFor([&] {
        if (checks++ == 0) {
            // Drawn once the wait looks: only its report can wake it.
            GC gc = XCreateGC(b, w, 0, nullptr);
            XSetForeground(b, gc, 0xff0000);
            XFillRectangle(b, w, gc, 0, 0, 50, 50);
            XFreeGC(b, gc);
            XSync(b, False);
            return false;
        }
        auto p = watch.pixels(20, 20, 1, 1);
        return !p.empty() && p[0] == 0xff0000;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
    XCloseDisplay(b);
}

// A screen wait given another descriptor wakes on its news too (a file's
// inotify, say) and reads that news away: a state told by a file and the
// display together is seen when either changes. (The display may wake the
// wait as well, with its first reports: the check holds only once the
// news is read.)
TEST(TestSupport, AScreenWaitAlsoWakesOnItsOtherDescriptor)
{
    Xvfb x(200, 200);
    XWatch watch(x.display());
    int news[2];
    ASSERT_EQ(pipe2(news, O_NONBLOCK | O_CLOEXEC), 0);
    int checks = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(watch.waitFor(
        [&] {
            // Told once the wait looks.
            if (checks++ == 0)
                return write(news[1], "x", 1) == 1 && false;
            pollfd unread{news[0], POLLIN, 0};
            return poll(&unread, 1, 0) == 0;
        },
        20000, news[0]))
        << "the news stays to be read";
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
    close(news[0]);
    close(news[1]);
}
