// A user's session with the navigator, for window tests that take the
// user's own path: a display with mwm, a fresh HOME holding a small tree,
// and ruduvoz started as the user starts it (by `scripts/navigate.sh`, or
// itself on a project file), with the user's environment only: no widget
// dump, no hook the program does not set itself. The engine's run folders
// are found by the navigator's process number in their sockets' names.
#pragma once

#include "ruduvozdriver.h"

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>

namespace ruduvoztest {

inline std::string tmpdir()
{
    const char *t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// The run folders of the navigator of `pid`: those holding its sockets,
// which carry its process number.
inline std::vector<std::string> runFolders(pid_t pid)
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
inline bool exists(pid_t pid)
{
    struct stat st;
    return stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}
inline bool running(pid_t pid)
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
    // What the test made goes, also when it failed: the navigator (asked
    // as a logout asks, killed only if it stays) and the folders it may
    // have left.
    ~Session()
    {
        if (p && p->running())
            p->stop(SIGTERM, milliseconds(10000));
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
    // As a user starts it: the script on the tree, with the user's
    // environment only; or, given `argv`, that command in HOME.
    void start(std::vector<std::string> argv = {})
    {
        Process::Options o;
        o.env = {{"HOME", home.path()}, {"LANG", "C.UTF-8"}, {"DISPLAY", x->display()}};
        o.unsetEnv = {"LC_ALL", "QRK_LOGGING", "RUDUVOZ_WIDGET_DUMP", "RUDUVOZ_WIDGET_DUMP_FOLLOW", "RUDUVOZ_PROJECTS",
                      "ZORVAN_BASE"};
        o.cwd = home.path();
        if (argv.empty()) {
            o.env["ZORVAN_BASE"] = buildBase();
            argv = {"/bin/bash", sourcePath("scripts/navigate.sh"), tree};
        }
        p = std::make_unique<Process>("ruduvoz", argv, o);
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

}  // namespace ruduvoztest
