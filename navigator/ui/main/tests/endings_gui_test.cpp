// However a user's navigator ends, it leaves nothing behind: the engine
// it started is gone and so is the engine's private run folder
// (ruduvoz.XXXXXX under TMPDIR, with its sockets, its "reading" file and
// its transcript). Each way of ending a day's session is taken as a user
// takes it: the navigator started by `scripts/navigate.sh` on a small tree
// with a fresh HOME under Xvfb and mwm, ended by the File menu's keys, by
// the window manager's Alt+F4, by the signals a session sends, or by its X
// server going away, after which it must end at once rather than hang.
// SIGKILL cannot be caught: what it leaves is the one case not covered.
#include "usersession.h"

#include <functional>
#include <sys/wait.h>

using namespace ruduvoztest;

namespace {

const std::string kQuestion = tableText("uifttls", "EXITING_TITLE");

struct Ending {
    const char *name;
    std::function<void(Session &)> end;
    int status;   // the navigator's exit status
};

TEST(RuduvozEnds, EveryWayOutTakesTheEngineAndItsRunFolder)
{
    auto answerTheQuestion = [](Session &s) {
        ASSERT_TRUE(s.waitWindow(kQuestion)) << s.p->log();
        s.x->screenshot(artifact("ends-question-mwm"));
        s.xdo("key Return");   // Yes, its default
    };
    const Ending endings[] = {
        {"File/Exit", [&](Session &s) { s.keysToMainWindow("F10 Return x"); answerTheQuestion(s); }, 0},
        {"File/Close Project, then File/Exit",
         [&](Session &s) {
             s.keysToMainWindow("F10 Return c");
             // Closed: the engine and its folder go while the program stays.
             EXPECT_TRUE(untilInProc([&] { return runFolders(s.navigator).empty() && !running(s.engine); }))
                 << "after Close Project";
             EXPECT_TRUE(s.p->running());
             s.keysToMainWindow("F10 Return x");
             answerTheQuestion(s);
         },
         0},
        {"Alt+F4 under mwm", [&](Session &s) { s.keysToMainWindow("alt+F4"); answerTheQuestion(s); }, 0},
        {"SIGTERM", [](Session &s) { s.p->signal(SIGTERM); }, 0},
        {"SIGINT", [&](Session &s) { s.p->signal(SIGINT); answerTheQuestion(s); }, 0},
        // A hang-up shows its warning and then asks; a termination while
        // that warning is up ends the program at once.
        {"SIGHUP, then SIGTERM",
         [](Session &s) {
             s.p->signal(SIGHUP);
             ASSERT_TRUE(s.waitWindow(tableText("uifttls", "INTERNAL_ERROR_TITLE"))) << s.p->log();
             s.p->signal(SIGTERM);
         },
         SIGTERM},
        // The X server goes: nothing can be shown or asked any more, and
        // Xlib's end of the program takes the engine and the folder along.
        {"the X server gone",
         [](Session &s) {
             s.xwatch.reset();
             s.x->process().stop(SIGTERM);
         },
         1},
    };
    for (const Ending &e : endings) {
        SCOPED_TRACE(e.name);
        Session s;
        s.start();
        ASSERT_TRUE(s.waitWindow("Classes - tree.PRJ", 60000)) << s.p->log();
        std::vector<pid_t> engines = childrenRunning(s.navigator, "kstrndb");
        ASSERT_EQ(engines.size(), 1u);
        s.engine = engines[0];
        ASSERT_EQ(runFolders(s.navigator).size(), 1u);

        auto asked = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(e.end(s));
        // Promptly: well before the 20 s a fatal X error once waited.
        int status = s.p->wait(milliseconds(12000));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        ASSERT_NE(status, -1) << "still running " << seconds << " s after the end was asked\n" << s.p->log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == e.status) << "wait status " << status;
        EXPECT_EQ(runFolders(s.navigator), std::vector<std::string>{}) << s.p->log();
        // The engine has ended; where the navigator waited for it itself,
        // nothing of it is left, not even a zombie.
        EXPECT_TRUE(untilInProc([&] { return !running(s.engine); }, 10000)) << "engine " << s.engine;
        if (std::string(e.name) == "the X server gone")
            EXPECT_FALSE(exists(s.engine)) << "engine " << s.engine << " not reaped";
    }
}

}  // namespace
