// However a user's navigator ends, it leaves nothing behind: the engine
// it started is gone and so is the engine's private run folder
// (ruduvoz.XXXXXX under TMPDIR, with its sockets, its "reading" file and
// its transcript). Each way of ending a day's session is taken as a user
// takes it: the navigator started by `scripts/navigate.sh` on a small tree
// with a fresh HOME under Xvfb and mwm, ended by the File menu's keys, by
// the window manager's Alt+F4, by the signals a session sends, or by its X
// server going away, after which it must end at once rather than hang.
// SIGKILL cannot be caught: what it leaves is the one case not covered.
#include "ruduvozdriver.h"

#include <csignal>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace ruduvoztest;

namespace {

std::string tmpdir()
{
    const char *t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// The run folders of the navigator of `pid`: those holding its sockets,
// which carry its process number.
std::vector<std::string> runFolders(pid_t pid)
{
    std::vector<std::string> found;
    std::string socket = "scR" + std::to_string(pid);
    for (const std::string &base : {tmpdir(), std::string("/tmp")}) {
        DIR *d = opendir(base.c_str());
        while (dirent *e = d ? readdir(d) : nullptr) {
            std::string dir = base + "/" + e->d_name;
            struct stat st;
            if (strncmp(e->d_name, "ruduvoz.", 8) == 0 && lstat((dir + "/" + socket).c_str(), &st) == 0 &&
                std::find(found.begin(), found.end(), dir) == found.end())
                found.push_back(dir);
        }
        if (d)
            closedir(d);
    }
    return found;
}

// Whether a process is still there (running, or ended and not reaped).
bool exists(pid_t pid)
{
    struct stat st;
    return stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}
bool running(pid_t pid)
{
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// One session: a display with mwm, a small tree, the navigator on it.
struct Session {
    TempDir home;
    std::unique_ptr<Xvfb> x = std::make_unique<Xvfb>();
    std::unique_ptr<Mwm> wm = std::make_unique<Mwm>(x->display());
    std::unique_ptr<XWatch> xwatch = std::make_unique<XWatch>(x->display());
    std::unique_ptr<Process> p;
    std::string tree = home.file("tree");
    pid_t navigator = 0, engine = 0;

    Session()
    {
        mkdir(tree.c_str(), 0700);
        mkdir((tree + "/src").c_str(), 0700);
        home.write("tree/src/shape.cpp", "class Shape { public: int sides(); };\nint Shape::sides() { return 4; }\n");
    }
    // What the test made goes, also when it failed: the navigator and the
    // folders it may have left.
    ~Session()
    {
        if (p && p->running())
            p->stop(SIGKILL);
        if (navigator)
            for (const std::string &dir : runFolders(navigator))
                shell("rm -rf '" + dir + "'");
        if (engine > 0 && running(engine))
            kill(engine, SIGKILL);
    }

    std::string xdo(const std::string &args) const { return shell("DISPLAY=" + x->display() + " xdotool " + args); }
    unsigned long window(const std::string &title) const { return windowOn(x->display(), title); }
    bool waitWindow(const std::string &title, int ms = 20000)
    {
        unsigned long id = 0;
        return xwatch->waitFor([&] { return (id = window(title)) != 0 || !p->running(); }, ms) && id != 0;
    }
    // As a user starts it: the script, with the user's environment only.
    void start()
    {
        Process::Options o;
        o.env = {{"HOME", home.path()}, {"LANG", "C.UTF-8"}, {"DISPLAY", x->display()}, {"ZORVAN_BASE", buildBase()}};
        o.unsetEnv = {"LC_ALL", "QRK_LOGGING", "RUDUVOZ_WIDGET_DUMP", "RUDUVOZ_WIDGET_DUMP_FOLLOW", "RUDUVOZ_PROJECTS"};
        p = std::make_unique<Process>("ruduvoz", std::vector<std::string>{"/bin/bash", sourcePath("scripts/navigate.sh"), tree}, o);
        p->start();
        // The script ends in the navigator itself.
        navigator = p->pid();
    }
    // The main window clicked (under mwm the click gives it the keyboard),
    // then the keys: F10 reaches the menu bar, Return opens File, and an
    // item's underlined letter chooses it.
    void keysToMainWindow(const std::string &keys)
    {
        unsigned long main = window("Ruduvoz \\(tree.PRJ\\)");
        xdo("mousemove --window " + std::to_string(main) + " 200 150 click 1");
        xdo("key --delay 150 " + keys);
    }
};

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
