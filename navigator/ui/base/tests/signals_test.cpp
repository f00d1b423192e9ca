// Signal reactions, each in a forked child with its output in files: the
// start-up line and status, the default action when a group is off, a real
// fault ending by its signal with the ring written, and the reactions the
// event loop runs after start-up.
#include "navbase/gtables.h"
#include "navbase/msglog.h"
#include "navbase/signals.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string slurp(const std::string &path) { return celvane::test::readFile(path); }

void say(const char *what, const GString *text)
{
    char *c = text->chstr();
    printf("%s: %s\n", what, c);
    delete[] c;
    fflush(stdout);
}
void warningShown(const GString *t) { say("warning", t); }
void internalShown(const GString *t) { say("internal", t); }
bool answerNo(const GString *title, const GString *) { say("asked", title); return false; }
void exitCallback()
{
    printf("exit callback\n");
    fflush(stdout);
}

struct Outcome {
    bool signalled;
    int code;   // exit status or signal
    std::string out, err, ring;
};

// Runs body in a child whose working directory, standard output and error
// are in a private directory, with the shipped tables and QRK_LOGGING set.
Outcome inChild(const std::function<void(SignalHandler &)> &body, bool dialogsSet = true)
{
    celvane::test::TempDir dir;
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        if (chdir(dir.path().c_str()) != 0)
            _exit(90);
        int o = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600), e = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        setenv("QRK_LOGGING", "1", 1);
        CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
        StartGStringTables();
        last_msgs = new MsgLog_if(100);
        last_msgs->add("the last message before the end");
        navbase::SignalDialogs d;
        if (dialogsSet) {
            d.warning = warningShown;
            d.internal = internalShown;
            d.ask = answerNo;
        }
        navbase::setSignalDialogs(d);
        auto *h = new SignalHandler("ruduvoz", exitCallback, nullptr);
        body(*h);
        _exit(77);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    Outcome r;
    r.signalled = WIFSIGNALED(status);
    r.code = r.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    r.out = slurp(dir.path() + "/out");
    r.err = slurp(dir.path() + "/err");
    r.ring = slurp(dir.path() + "/qrk_" + std::to_string(pid) + ".msg");
    return r;
}

void realSegv()
{
    // The pointer itself volatile: a null the compiler can see may be
    // turned into a trap or dropped, depending on the optimisation.
    volatile int *volatile p = nullptr;
    *p = 1;
}

TEST(Signals, StartUpAndFaults)
{
    // Phase 0: a user signal prints the "cannot start" line and exits with
    // the signal's number.
    Outcome usr = inChild([](SignalHandler &h) {
        h.set_up_signal_handlers(0, 1, 1, 1, 1, 1);
        raise(SIGUSR1);
    });
    EXPECT_FALSE(usr.signalled);
    EXPECT_EQ(usr.code, SIGUSR1);
    EXPECT_NE(usr.out.find("ruduvoz cannot start"), std::string::npos) << usr.out;
    EXPECT_NE(usr.out.find("'U1" + std::to_string(SIGUSR1) + "'"), std::string::npos) << usr.out;

    // "crashes" off: the system's default action, nothing written.
    Outcome off = inChild([](SignalHandler &h) {
        h.set_up_signal_handlers(0, 1, 0, 1, 1, 1);
        h.set_up_signal_handlers(1, 1, 0, 1, 1, 1);
        realSegv();
    });
    EXPECT_TRUE(off.signalled);
    EXPECT_EQ(off.code, SIGSEGV);
    EXPECT_EQ(off.err, "");
    EXPECT_EQ(off.ring, "");

    // A real fault after start-up: the ring, the line, then the signal.
    Outcome segv = inChild([](SignalHandler &h) {
        h.set_up_signal_handlers(0, 1, 1, 1, 1, 1);
        h.set_up_signal_handlers(1, 1, 1, 1, 1, 1);
        realSegv();
    });
    EXPECT_TRUE(segv.signalled);
    EXPECT_EQ(segv.code, SIGSEGV);
    EXPECT_NE(segv.err.find("U1" + std::to_string(SIGSEGV)), std::string::npos) << segv.err;
    EXPECT_NE(segv.ring.find("the last message before the end"), std::string::npos);
    EXPECT_EQ(segv.out.find("internal"), std::string::npos);   // no dialog from a faulting state
}

TEST(Signals, EventLoopReactions)
{
    struct Case {
        const char *name;
        std::function<void(SignalHandler &)> body;
        bool signalled;
        int code;
        std::vector<std::string> shown, absent;
        std::string told = "";   // on standard error
    } cases[] = {
        // Nobody need be there to answer a box: standard error tells.
        {"termination tells without a box and runs the exit callback",
         [](SignalHandler &h) {
             raise(SIGTERM);
             h.dispatch();
             printf("requested=%d\n", h.ending_on_request() ? 1 : 0);
             fflush(stdout);
         },
         false, 77, {"exit callback", "requested=1"}, {"warning", "internal"}, "asked to stop by a signal"},
        {"a second termination while ending ends with its number",
         [](SignalHandler &h) { raise(SIGTERM); h.dispatch(); raise(SIGTERM); h.dispatch(); },
         false, SIGTERM, {"exit callback"}, {"warning"}},
        {"interrupt keeps status 0",
         [](SignalHandler &h) { raise(SIGINT); h.dispatch(); },
         false, 0, {"exit callback"}, {"warning", "internal"}},
        {"broken pipe reports the lost engine",
         [](SignalHandler &h) { raise(SIGPIPE); h.dispatch(); },
         false, 77, {"internal: ", "lost its link", "exit callback"}, {}},
        {"after a swansong a broken pipe shows nothing",
         [](SignalHandler &h) {
             h.swansong_handler(nullptr);
             printf("--\n");
             fflush(stdout);
             raise(SIGPIPE);
             h.dispatch();
         },
         false, 77, {"engine of ruduvoz has stopped"}, {"lost its link"}},
        {"hang-up asks about a core and, answered no, ends with 0",
         [](SignalHandler &h) { raise(SIGHUP); h.dispatch(); },
         false, 0, {"internal: ", "U1" + std::to_string(SIGHUP), "asked: ", "exit callback"}, {}},
    };
    for (const Case &c : cases) {
        Outcome r = inChild([&](SignalHandler &h) {
            h.set_up_signal_handlers(0, 1, 1, 1, 1, 1);
            h.set_up_signal_handlers(1, 1, 1, 1, 1, 1);
            c.body(h);
        });
        EXPECT_EQ(r.signalled, c.signalled) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out;
        for (const std::string &s : c.shown)
            EXPECT_NE(r.out.find(s), std::string::npos) << c.name << ": " << s << "\n" << r.out;
        std::string afterMark = r.out.substr(r.out.find("--") == std::string::npos ? 0 : r.out.find("--"));
        for (const std::string &s : c.absent)
            EXPECT_EQ(afterMark.find(s), std::string::npos) << c.name << ": " << s << "\n" << r.out;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << c.name << "\n" << r.err;
    }
}

TEST(Signals, SystemVersionIsNameAndKernelMajorMinor)
{
    std::string v = os_version_string();
    EXPECT_EQ(v.rfind("Linux ", 0), 0u) << v;
    int dots = 0;
    for (char c : v)
        dots += c == '.';
    EXPECT_EQ(dots, 1) << v;
}

}  // namespace
