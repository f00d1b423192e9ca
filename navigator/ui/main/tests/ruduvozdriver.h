// Driving the navigator program ruduvoz from outside, as a user does: a
// real process under Xvfb (and under mwm), with a private HOME, clicked and
// typed at through xdotool. State is read from its widget dump (a line
// written into the pipe RUDUVOZ_WIDGET_DUMP names), from X properties and
// from the files it writes. Every wait is bounded and sleeps until something
// happens: on the test's own X connection for the program's top windows, on
// inotify for the widget dump (which the program keeps current) and for the
// files it and the engine write.
#pragma once

#include <celvane/mwm.h>
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "widgetdump.h"
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <celvane/xwatch.h>

namespace ruduvoztest {

using namespace celvane::test;
using std::chrono::milliseconds;

// A screenshot's path in build/test-artifacts, its name after the prefix.
inline std::string artifact(const std::string &name, const std::string &prefix = "ruduvoz-")
{
    std::string dir = buildBase() + "/test-artifacts";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + prefix + name + ".png";
}

inline std::string shell(const std::string &command) { return pipeOutput(command + " 2>&1"); }

// The children of a process running a program, from /proc: the engines
// a navigator started, running (or, with `zombies`, ended and not reaped).
inline std::vector<pid_t> childrenRunning(pid_t parent, const std::string &name, bool zombies = false)
{
    std::vector<pid_t> found;
    DIR *d = opendir("/proc");
    while (dirent *e = d ? readdir(d) : nullptr) {
        pid_t pid = atoi(e->d_name);
        if (pid <= 0)
            continue;
        // "pid (comm) state ppid ...": the name ends at the last ")".
        std::string stat = readFile("/proc/" + std::string(e->d_name) + "/stat");
        size_t close = stat.rfind(')'), open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == name && (state == "Z") == zombies)
            found.push_back(pid);
    }
    if (d)
        closedir(d);
    return found;
}
// Until `done` holds, looked at every 20 ms, at most `ms`: for what only
// /proc tells (a child reaped), which no one is told of and so gives no
// event to wait on.
inline bool untilInProc(const std::function<bool()> &done, int ms = 20000)
{
    for (auto until = std::chrono::steady_clock::now() + milliseconds(ms); std::chrono::steady_clock::now() < until;) {
        if (done())
            return true;
        usleep(20000);
    }
    return done();
}
// A text of the shipped string tables ("KEY  text" lines of the table
// file, "uifttls", "uiftxts" or "uifmsgs"; the engine's "monitor" has a tab
// after the key), "%1#s" and the like filled from
// `args` in order and "\\n" a line end, as the program reads them; the key
// itself when the table lacks it.
inline std::string tableText(const char *table, const std::string &key, std::vector<std::string> args = {})
{
    std::istringstream in(readFile(buildBase() + "/host/resource/lang/" + table + ".en"));
    std::string text = key;
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            (line[key.size()] == ' ' || line[key.size()] == '\t')) {
            text = line.substr(line.find_first_not_of(" \t", key.size()));
            break;
        }
    for (size_t at; (at = text.find("\\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    for (size_t i = 0; i < args.size(); ++i) {
        std::string mark = "%" + std::to_string(i + 1) + "#s";
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}
// A window's title from the titles table: the kind's text, " - " and the
// project's file when one is given.
inline std::string titleOf(const std::string &key, const std::string &project = "")
{
    std::string kind = tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", key)});
    return project.empty() ? kind : kind + " - " + project;
}

// The About box's text as the program makes it: the product, then the
// version file's text and the system it runs on.
inline std::string aboutText()
{
    std::string version = readFile(buildBase() + "/host/bin/ruduvoz.ver");
    if (!version.empty() && version.back() == '\n')
        version.pop_back();
    struct utsname system {};
    uname(&system);
    version += std::string("\n(") + system.sysname + " " + system.release + ")";
    return tableText("uifmsgs", "ABOUT_MSG", {"Ruduvoz (TM)", version});
}

using celvane::test::XWatch;

// What xdotool's search finds on a display (its ids, one a line; a command
// chained after it may print more). A window destroyed while the search
// reads the windows, anywhere on the display (the program makes some for a
// moment as it works), ends xdotool with an X error (BadWindow) before it
// prints a thing: taken as the answer, a shown window would count as none.
// Such a search is made again.
inline std::string searchOn(const std::string &display, const std::string &args)
{
    std::string out;
    for (int tries = 0; tries < 20; ++tries) {
        out = shell("DISPLAY=" + display + " xdotool search " + args);
        if (out.find("X Error of failed request") == std::string::npos)
            break;
    }
    return out;
}
// The visible top window of a title on a display (0 when none).
inline unsigned long windowOn(const std::string &display, const std::string &title)
{
    std::string out = searchOn(display, "--onlyvisible --name '^" + title + "$'");
    // Under a window manager a window going away meanwhile makes xdotool
    // write a complaint among the ids: the first id counts.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return std::stoul(line);
    return 0;
}

class Ruduvoz {
public:
    TempDir home, work, bin;
    std::unique_ptr<Xvfb> x;
    std::unique_ptr<Mwm> wm;
    std::unique_ptr<XWatch> xwatch;
    std::unique_ptr<Process> p;
    std::string fifo;
    std::map<std::string, std::string> env;   // more for the program
    std::vector<std::string> unsetEnv;         // taken out of its environment

    // On a screen of 1280 by 1024 pixels unless the test asks for another.
    explicit Ruduvoz(bool withMwm, int screenWidth = 1280, int screenHeight = 1024)
    {
        x = std::make_unique<Xvfb>(screenWidth, screenHeight);
        xwatch = std::make_unique<XWatch>(x->display());
        if (withMwm)
            wm = std::make_unique<Mwm>(x->display());
        fifo = home.file("dump");
        mkfifo(fifo.c_str(), 0600);
        // The stand-in engine, where the program looks for the engine.
        symlink((buildBase() + "/host/tests/fake_kstrnexe").c_str(), bin.file("kstrnexe").c_str());
    }
    std::string engineLog() const { return readFile(home.file("engine.log")); }
    // Until the engine's log holds `text` (the engine writes it line by line).
    bool engineSaw(const std::string &text, int ms = 20000) const
    {
        return waitForFile(home.file("engine.log"), [&] { return engineLog().find(text) != std::string::npos; },
                           milliseconds(ms));
    }
    // Until `done` holds, checked whenever the program's windows changed
    // (the program writes its dump again then).
    bool until(const std::function<bool()> &done, int ms = 20000)
    {
        // The dumps it reads are the ones the program wrote of itself.
        following = true;
        bool ok = waitForFile(fifo + ".live", done, milliseconds(ms));
        bool late = !ok && done();
        following = false;
        if (!ok) {
            struct stat st;
            long age = stat((fifo + ".live").c_str(), &st) == 0 ? long(time(nullptr) - st.st_mtime) : -1;
            // Tells a program that stopped writing from a state that never came.
            fprintf(stderr, "waited in vain: the live dump was written %ld s ago, and it %s what was awaited\n", age,
                    late ? "now shows" : "does not show");
        }
        return ok;
    }
    // Until `done` holds, checked whenever the program wrote its dump and
    // whenever the display reported something: for a window the dump shows
    // and the server must have where the dump says. The program may write
    // its dump before the server has the window moved to its place (a tip
    // is mapped, then moved under the pointer), and then writes nothing
    // until the window goes; a wait on the dump alone would miss it.
    bool untilOnScreen(const std::function<bool()> &done, int ms = 20000)
    {
        int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0 && inotify_add_watch(fd, home.path().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(fd);
            fd = -1;
        }
        if (fd < 0)
            throw std::runtime_error("no inotify watch on " + home.path());
        following = true;
        bool ok = xwatch->waitFor(done, ms, fd);
        following = false;
        close(fd);
        return ok;
    }
    bool following = false;
    Widget foundShell;   // the shell of the widget `find` found last
    std::string profile() const { return readFile(home.file(".ruduvozrc")); }

    Process::Options opts(const std::string &cwd = "") const
    {
        Process::Options o;
        o.env["HOME"] = home.path();
        o.env["DISPLAY"] = x->display();
        o.env["RUDUVOZ_WIDGET_DUMP"] = fifo;
        o.env["RUDUVOZ_WIDGET_DUMP_FOLLOW"] = "1";
        o.env["FAKE_ENGINE_LOG"] = home.file("engine.log");
        const char *path = getenv("PATH");
        o.env["PATH"] = bin.path() + ":" + (path ? path : "/usr/bin:/bin");
        // The locale of a fresh Debian install's console, where the kit
        // draws through font sets and reads keys as multibyte text; a test
        // of what the C locale does differently sets "LC_ALL" in `env`.
        o.env["LC_ALL"] = "C.UTF-8";
        o.unsetEnv = {"ZORVAN_BASE", "QRK_LOGGING"};
        o.cwd = cwd.empty() ? work.path() : cwd;
        for (auto &[k, v] : env)
            o.env[k] = v;
        o.unsetEnv.insert(o.unsetEnv.end(), unsetEnv.begin(), unsetEnv.end());
        return o;
    }
    // The program started (an installation elsewhere may be tried).
    std::string programPath = program("ruduvoz");
    void start(std::vector<std::string> args, const std::string &cwd = "")
    {
        std::vector<std::string> argv = {programPath, "-intro_wait", "300"};
        argv.insert(argv.end(), args.begin(), args.end());
        startCommand(argv, cwd);
    }
    // A command that starts the program itself (a script a user runs).
    void startCommand(const std::vector<std::string> &argv, const std::string &cwd = "")
    {
        // The dump of a program before is no news of this one.
        unlink((fifo + ".live").c_str());
        p = std::make_unique<Process>("ruduvoz", argv, opts(cwd));
        p->start();
    }
    // The program started, its main window up and sized: a window manager
    // may map it before it has its size, and places in it count only after.
    void startToMainWindow(std::vector<std::string> args = {})
    {
        start(std::move(args));
        ASSERT_TRUE(waitWindow("Ruduvoz")) << p->log();
        // Its shell of the main window's name, sized (the one made first
        // for the splash stays 1 by 1).
        ASSERT_TRUE(until([&] {
            for (const Widget &w : parse(dump()))
                if (w.name == "AppVizoView" && w.cls == "TopLevelShell" && w.w > 1 && w.managed)
                    return true;
            return false;
        })) << dump();
    }
    std::string xdo(const std::string &args) const
    {
        // A UTF-8 locale, as on a user's desktop: in the C locale xdotool
        // cannot type a letter beyond ASCII.
        return shell("DISPLAY=" + x->display() + " LC_ALL=C.UTF-8 xdotool " + args);
    }
    std::string search(const std::string &args) const { return searchOn(x->display(), args); }
    // The visible top window of a title (0 when none).
    unsigned long window(const std::string &title) const { return windowOn(x->display(), title); }
    bool waitWindow(const std::string &title, int ms = 20000)
    {
        // The window seen counts: a second search could come as it goes.
        unsigned long id = 0;
        return xwatch->waitFor([&] { return (id = window(title)) != 0 || !p->running(); }, ms) && id != 0;
    }
    // The windows now: a dump asked for and waited for. Inside `until`, the
    // one the program last wrote of itself (it writes it again on every
    // change).
    // With wholeLists, every line of every list (a followed dump holds
    // only the lines of short lists).
    std::string dump(bool wholeLists = false)
    {
        if (following && !wholeLists)
            return readFile(fifo + ".live");
        std::string out = fifo + ".out";
        unlink(out.c_str());
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return "";
        std::string ask = wholeLists ? "lists\n" : "\n";
        EXPECT_EQ(write(fd, ask.data(), ask.size()), ssize_t(ask.size()));
        close(fd);
        struct stat st;
        // As long as any wait for the program: one busy with the engine on
        // a loaded machine answers late.
        if (!waitForFile(out, [&] { return stat(out.c_str(), &st) == 0; }, milliseconds(20000)))
            return "";
        return readFile(out);
    }
    // The tool bar's buttons by their places in the navigator's tool bar
    // (with its Make button, which a set ZORVAN_BASE leaves out).
    static int toolbarIndex(const std::string &name)
    {
        static const char *order[] = {"NewProjectBtn", "OpenProjectBtn", "CloseProjectBtn", "EditProjectBtn",
                                      "MakeBtn",       "EditBtn",        "PrefsBtn",        "ClassListBtn",
                                      "ClassViewBtn",  "FuncBtn",        "FuncTreeBtn",     "ModuleListBtn",
                                      "FilesBtn"};
        for (int i = 0; i < int(std::size(order)); ++i)
            if (name == order[i])
                return i;
        return -1;
    }
    // The first shown widget of the name or label (under a widget of the
    // name `within`);
    // tool-bar buttons by their button names.
    bool find(const std::string &name, Widget &found, const std::string &within = "")
    {
        auto ws = parse(dump());
        int button = toolbarIndex(name);
        if (button >= 0) {
            // The first row of buttons of the main window.
            size_t bar = 0;
            while (bar < ws.size() && ws[bar].cls != "XmBulletinBoard")
                ++bar;
            int seen = -1;
            for (size_t i = bar + 1; i < ws.size() && ws[i].depth > ws[bar].depth; ++i)
                if (ws[i].depth == ws[bar].depth + 1 && ++seen == button) {
                    ws[i].name = name;
                    ws.resize(i + 1);
                    break;
                }
        }
        // By label first (what the user reads: message boxes share their
        // button names), then by name.
        for (bool byLabel : {true, false}) {
            bool inside = within.empty();
            int insideDepth = -1;
            for (size_t i = 0; i < ws.size(); ++i) {
                // The outermost widget of the name (inner ones may share it).
                if (!within.empty() && insideDepth < 0 && ws[i].name == within && ws[i].managed) {
                    inside = true;
                    insideDepth = ws[i].depth;
                    continue;
                }
                if (inside && insideDepth >= 0 && ws[i].depth <= insideDepth) {
                    inside = false;
                    insideDepth = -1;
                }
                if (!inside || (byLabel ? ws[i].label : ws[i].name) != name || !ws[i].managed)
                    continue;
                // Up to the shell: the place of each parent adds.
                found = ws[i];
                int depth = ws[i].depth;
                for (size_t j = i; j-- > 0 && depth > 0;) {
                    if (ws[j].depth < depth) {
                        found.x += ws[j].x, found.y += ws[j].y;
                        depth = ws[j].depth;
                        if (ws[j].cls.find("Shell") != std::string::npos) {
                            foundShell = ws[j];
                            break;
                        }
                    }
                }
                return true;
            }
        }
        return false;
    }
    // Whether the server has the shell of the widget `find` found last
    // where the dump says it is: until then the places the dump gives in
    // it may be where the window was before a window manager moved it.
    bool shellPlaced() { return xwatch->placed(foundShell.x, foundShell.y, foundShell.w, foundShell.h); }
    // A click in the middle of a widget, as the user gives it.
    // Under a window manager a window shows before the program learns
    // where the manager put it: the place in the dump counts once the
    // server has the shell there.
    bool click(const std::string &name, const std::string &within = "")
    {
        Widget w;
        if (!find(name, w, within))
            return false;
        xwatch->waitFor([&] { return find(name, w, within) && shellPlaced(); }, 10000);
        xdo("mousemove " + std::to_string(w.x + w.w / 2) + " " + std::to_string(w.y + w.h / 2) + " click 1");
        return true;
    }
    // The selection field of an open file dialog (its box by name)
    // replaced by a text.
    bool typeSelection(const std::string &text, const std::string &box = "FileSelection")
    {
        Widget field;
        // Clicked where the server has the dialog: a click at the place it
        // had before a window manager moved it lands beside the field, and
        // the text typed then goes to whatever has the keyboard.
        if (!untilOnScreen([&] { return find("Text", field, box) && field.sensitive && field.w > 0 && shellPlaced(); }))
            return false;
        // Typed until the field shows the text alone: a path typed into
        // the old one is a path nobody can open.
        return typeInto(field, text);
    }
    // A menu of the window whose shell is named `within` (default: the
    // first window showing the title), its item looked for in that window.
    bool menu(const std::string &title, const std::string &item, const std::string &within = "")
    {
        if (!click(title, within))
            return false;
        return until(
                   [&] {
                       Widget w;
                       return find(item, w, within) && w.w > 0;
                   },
                   5000) &&
               click(item, within);
    }
    // Whether a Display menu entry (a toggle of that name) is ticked.
    bool ticked(const std::string &entry)
    {
        for (auto &w : parse(dump()))
            if (w.name == entry && w.cls == "XmToggleButton")
                return w.line.find("[x]") != std::string::npos;
        return false;
    }
    // Whether a shown widget carries the label.
    bool shows(const std::string &label)
    {
        for (auto &w : parse(dump()))
            if (w.label == label && w.managed)
                return true;
        return false;
    }
    // The text of the message box shown (empty when none).
    std::string message()
    {
        Widget w;
        if (!find("Message", w) || !w.managed)
            return "";
        size_t a = w.line.find('"');
        if (a == std::string::npos)
            return "";
        // The text as given: the box breaks a long one into lines (its
        // line ends come as "\n"), leaving each blank at a line's end.
        std::string text = w.line.substr(a + 1, w.line.rfind('"') - a - 1), out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "\\n") == 0) {
                ++i;
                continue;
            }
            out += text[i];
        }
        return out;
    }
    // The widest line of the message box's text, in characters.
    std::string messageLines()
    {
        Widget w;
        if (!find("Message", w) || !w.managed)
            return "";
        size_t a = w.line.find('"');
        return a == std::string::npos ? "" : w.line.substr(a + 1, w.line.rfind('"') - a - 1);
    }
    // File/Exit until the settings question shows, then the answer. A
    // window manager still placing a moved window can make a click miss
    // the menu; Escape closes whatever did open, and the user tries again.
    bool exitAnswering(const std::string &button, const std::string &shotName = "")
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (menu("File", "Exit") &&
                until([&] { return message() == "Save the settings before leaving?"; }, 10000)) {
                if (!shotName.empty())
                    shot(shotName);
                return answer(button);
            }
            xdo("key Escape");
        }
        return false;
    }
    // Answers a message box by its button (waits for the box first).
    bool answer(const std::string &button, int ms = 20000)
    {
        bool shown = until(
            [&] {
                Widget w;
                return find(button, w) && w.managed && w.sensitive;
            },
            ms);
        return shown && click(button);
    }
    std::string prop(unsigned long win, const std::string &name) const
    {
        return shell("DISPLAY=" + x->display() + " xprop -id " + std::to_string(win) + " " + name);
    }
    // The Project Information window's shell in a dump, and its bar
    // `which` (0: directories, 1: include paths); ws.size() when missing.
    static size_t projectBar(const std::vector<Widget> &ws, int which, size_t *shell)
    {
        size_t bar = 0;
        auto isShell = [](const Widget &w) { return w.name == "ProjectView" && w.cls == "TopLevelShell"; };
        for (*shell = 0; *shell < ws.size() && !isShell(ws[*shell]);)
            ++*shell;
        for (int seen = -1; (bar = bar ? bar + 1 : *shell) < ws.size();)
            if (ws[bar].cls == "XmBulletinBoard" && ++seen == which)
                break;
        return bar;
    }
    // The first button of a bar of the Project Information window, clicked
    // (the buttons carry the window's name).
    bool clickFirstOfProjectBar(int which) { return clickProjectBarButton(which, 0); }
    // Its `index`-th button (0 the first), clicked where the server has
    // the window: the program writes its dump before a window manager has
    // moved the window to the place the dump gives, and then writes nothing
    // more; a click at once (or on a wait for the dump alone) could land
    // beside the button and open nothing.
    bool clickProjectBarButton(int which, int index)
    {
        Widget b;
        auto button = [&] {
            auto ws = parse(dump());
            size_t shell, bar = projectBar(ws, which, &shell), at = bar + 1;
            for (int seen = 0; at < ws.size() && ws[at].depth > ws[bar].depth; ++at)
                if (ws[at].depth == ws[bar].depth + 1 && seen++ == index)
                    break;
            if (at >= ws.size() || ws[at].depth != ws[bar].depth + 1)
                return false;
            b = onScreen(ws, at, shell);
            return b.sensitive && b.w > 0 && xwatch->placed(ws[shell].x, ws[shell].y, ws[shell].w, ws[shell].h);
        };
        if (!untilOnScreen(button))
            return false;
        xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
        return true;
    }
    // A list of the Project Information window as the dump shows it: the
    // first list after its bar `which`.
    std::string projectList(int which)
    {
        auto ws = parse(dump());
        size_t shell, at = projectBar(ws, which, &shell);
        while (at < ws.size() && ws[at].cls != "XmList")
            ++at;
        return at < ws.size() ? ws[at].line : std::string();
    }
    // Paths added to a list of the Project Information window (0:
    // directories, 1: include paths) through its bar's file dialog: each
    // typed into the selection and added with the dialog's add button,
    // which leaves the dialog up; the dialog closed with Cancel after the
    // last. What went wrong, or "".
    std::string addThroughProjectBar(int which, const std::vector<std::string> &paths)
    {
        const std::string title = which ? "Add an include directory" : "Add a source directory";
        const std::string add = which ? "Add Include Directory" : "Add directory";
        std::string list = projectList(which);
        size_t count = list.find(" items=");
        int before = count == std::string::npos ? 0 : atoi(list.c_str() + count + 7);
        if (!clickFirstOfProjectBar(which))
            return "no bar " + std::to_string(which);
        // A file dialog reads its folder before it shows: on a loaded
        // machine that takes a while.
        if (!waitWindow(title, 60000))
            return "no window " + title;
        for (size_t i = 0; i < paths.size(); ++i) {
            if (!until([&] {
                    Widget b;
                    return find(add, b, "Sash") && b.sensitive && b.w > 0;
                }))
                return "no button " + add;
            if (!typeSelection(paths[i], "Sash"))
                return "no selection field";
            if (!click(add, "Sash"))
                return "no click on " + add;
            std::string expected = "items=" + std::to_string(before + int(i) + 1) + " last=\"" + paths[i] + "\"";
            if (!until([&] { return projectList(which).find(expected) != std::string::npos; }))
                return "not listed: " + expected;
        }
        if (!click("Cancel", "Sash"))
            return "no Cancel";
        if (!until([&] { return window(title) == 0; }))
            return "still up: " + title;
        return "";
    }
    // A project of `dirs` made the user's way: File/New Project..., its
    // name typed, the directories added through the Project Information
    // window's bar, OK, and parsed; its path, "" when that failed.
    std::string makeProject(const std::string &name, const std::vector<std::string> &dirs)
    {
        std::string project = work.path() + "/" + name + ".PRJ";
        if (!menu("File", "New Project...") || !waitWindow(titleOf("NEW_PROJECT_TITLE")) ||
            !typeSelection(work.path() + "/" + name))
            return "";
        xdo("key Return");
        if (!waitWindow(titleOf("PROJECTVIEW_TITLE", name + ".PRJ"), 60000) || addThroughProjectBar(0, dirs) != "" ||
            !answer("OK"))
            return "";
        std::string opened = "last=\"" + tableText("uifmsgs", "OPENED_PROJECT_MSG") + " " + project + "\"";
        return until([&] { return dump().find(opened) != std::string::npos; }, 120000) ? project : "";
    }
    // The `index`-th shown widget of a class (0 the first) in the window
    // whose shell (a top window or a dialog) is named `shell`, placed on
    // the screen.
    bool inWindow(const std::string &shell, const std::string &cls, int index, Widget &found)
    {
        size_t s = 0;
        auto ws = shellDump(s, false, [&](const Widget &w) {
            return w.name == shell && (w.cls == "TopLevelShell" || w.cls == "XmDialogShell");
        });
        return s != ws.size() && nthWithin(ws, s, cls, index, found);
    }
    // The `index`-th shown widget of a class in the newest top window of
    // the shell name, placed on the screen.
    bool inNewest(const std::string &shell, const std::string &cls, int index, Widget &found)
    {
        size_t s = 0;
        auto ws = shellDump(s, true, [&](const Widget &w) {
            return w.name == shell && w.cls == "TopLevelShell" && w.w > 1;
        });
        return s != ws.size() && nthWithin(ws, s, cls, index, found);
    }
    // The parsed dump, and in `s` the shell that `isShell` picks (the
    // first, or the newest when asked; the dump's size when none).
    // Under a window manager a window shows before the program learns
    // where the manager's frame put it: while the server shows a window
    // of the shell's size elsewhere than the dump says, the places in it
    // are the ones before the move, and the next dumps are waited for
    // (10 s at most). Inside `until` the live dump is taken as it is.
    std::vector<Widget> shellDump(size_t &s, bool newest, const std::function<bool(const Widget &)> &isShell)
    {
        std::vector<Widget> ws;
        auto read = [&] {
            ws = parse(dump());
            s = ws.size();
            for (size_t i = 0; i < ws.size(); ++i)
                if (isShell(ws[i]) && (newest || s == ws.size()))
                    s = i;
            return s != ws.size();
        };
        auto moving = [&] {
            const Widget &at = ws[s];
            return at.w > 1 && !xwatch->placed(at.x, at.y, at.w, at.h) && xwatch->shownSized(at.w, at.h);
        };
        if (read() && !following && moving())
            untilOnScreen([&] { return !read() || !moving(); }, 10000);
        return ws;
    }
    // The widget at `i` of a parsed dump, its place made the screen's by
    // adding its parents' up to the shell at `s`; without `s`, up to the
    // nearest shell it is in (a shell's place is the screen's already).
    static Widget onScreen(const std::vector<Widget> &ws, size_t i, size_t s = std::string::npos)
    {
        Widget w = ws[i];
        for (size_t j = i, depth = ws[i].depth; j-- > (s == std::string::npos ? 0 : s);)
            if (size_t(ws[j].depth) < depth) {
                w.x += ws[j].x, w.y += ws[j].y, depth = ws[j].depth;
                if (s == std::string::npos && ws[j].cls.find("Shell") != std::string::npos)
                    break;
            }
        return w;
    }
    // The `index`-th managed widget of a class inside the shell at `s` of
    // a parsed dump, its place made the screen's.
    static bool nthWithin(const std::vector<Widget> &ws, size_t s, const std::string &cls, int index, Widget &found)
    {
        int seen = -1;
        for (size_t i = s + 1; i < ws.size() && ws[i].depth > ws[s].depth; ++i) {
            if (ws[i].cls != cls || !ws[i].managed || ++seen != index)
                continue;
            found = onScreen(ws, i, s);
            return true;
        }
        return false;
    }
    // Whether the server has the shell of that name (its newest window of
    // the name when asked) where the program's dump says it is.
    bool shellPlaced(const std::string &shell, bool newest)
    {
        const Widget *at = nullptr;
        auto ws = parse(dump());
        for (auto &w : ws)
            if (w.name == shell && (w.cls == "TopLevelShell" || w.cls == "XmDialogShell") && w.w > 1 &&
                (newest || !at))
                at = &w;
        return at && xwatch->placed(at->x, at->y, at->w, at->h);
    }
    // The shell of a window by its name, placed on the screen.
    bool shellOf(const std::string &shell, Widget &found)
    {
        for (auto &w : parse(dump()))
            if (w.name == shell && w.cls == "TopLevelShell" && w.w > 1) {
                found = w;
                return true;
            }
        return false;
    }
    // The dump line of a window's first list ("" when none).
    std::string listIn(const std::string &shell)
    {
        Widget l;
        return inWindow(shell, "XmList", 0, l) ? l.line : "";
    }
    // The window of a title brought to the front, as a click on its frame
    // does; false when it stays behind.
    bool raise(const std::string &title)
    {
        unsigned long id = window(title);
        if (!id)
            return false;
        xdo("windowraise " + std::to_string(id));
        return xwatch->waitFor([&] { return xwatch->onTop(id); }, 10000);
    }
    // A text typed into a window's `index`-th text field (its old text
    // replaced) and entered with Return.
    bool enterText(const std::string &shell, int index, const std::string &text)
    {
        Widget f;
        if (!until([&] { return inWindow(shell, "XmTextField", index, f) && f.sensitive && f.w > 0; }))
            return false;
        // As for a click: a new window's place counts once the server has
        // it there, or the click that gives the field the keys lands beside it.
        xwatch->waitFor([&] { return shellPlaced(shell, false) && inWindow(shell, "XmTextField", index, f); },
                        10000);
        if (!typeInto(f, text))
            return false;
        xdo("key Return");
        return true;
    }
    // The same in the newest window of the shell name (windows of one kind
    // share it).
    bool enterTextInNewest(const std::string &shell, int index, const std::string &text)
    {
        Widget f;
        if (!until([&] { return inNewest(shell, "XmTextField", index, f) && f.sensitive && f.w > 0; }))
            return false;
        xwatch->waitFor([&] { return shellPlaced(shell, true) && inNewest(shell, "XmTextField", index, f); },
                        10000);
        if (!typeInto(f, text))
            return false;
        xdo("key Return");
        return true;
    }
    // A click on the first line of a window's first list.
    bool clickFirstLine(const std::string &shell, int button = 1)
    {
        Widget l;
        if (!inWindow(shell, "XmList", 0, l))
            return false;
        xdo("mousemove " + std::to_string(l.x + 30) + " " + std::to_string(l.y + 8) + " click " +
            std::to_string(button));
        return true;
    }
    void shot(const std::string &name) const { x->screenshot(artifact(name)); }
    // The editor's window of that title closed by its File/Exit (the
    // menu opened at its place, then its mnemonic x); false when it stays.
    bool exitEditor(const std::string &title)
    {
        std::string at = xdo("getwindowgeometry --shell " + std::to_string(window(title)));
        int ex = 0, ey = 0;
        if (at.find("X=") == std::string::npos ||
            sscanf(at.substr(at.find("X=")).c_str(), "X=%d\nY=%d", &ex, &ey) != 2)
            return false;
        xdo("mousemove " + std::to_string(ex + 20) + " " + std::to_string(ey + 12) + " click 1");
        xdo("key x");
        return xwatch->waitFor([&] { return window(title) == 0; }, 20000);
    }

    // The shown widgets inside the first shell of a name (a top-level
    // window or a dialog), each placed on the screen.
    std::vector<Widget> widgetsIn(const std::string &shell)
    {
        size_t s = 0;
        auto ws = shellDump(s, false, [&](const Widget &w) {
            return w.name == shell && w.cls.find("Shell") != std::string::npos && w.w > 1;
        });
        std::vector<Widget> out;
        for (size_t i = s + 1; i < ws.size() && ws[i].depth > ws[s].depth; ++i)
            if (ws[i].managed)
                out.push_back(onScreen(ws, i, s));
        return out;
    }
    // The shown widgets of a class inside that shell.
    std::vector<Widget> widgetsIn(const std::string &shell, const std::string &cls)
    {
        std::vector<Widget> out;
        for (auto &w : widgetsIn(shell))
            if (w.cls == cls)
                out.push_back(w);
        return out;
    }
    void clickOn(const Widget &w) const
    {
        xdo("mousemove " + std::to_string(w.x + w.w / 2) + " " + std::to_string(w.y + w.h / 2) + " click 1");
    }
    // A text field's text replaced by typing, as the user does: false
    // when the field does not come to show the text alone.
    // The triple click selects the old text for the typing to replace,
    // but on a loaded machine xdotool may be held up between the clicks
    // longer than a multiple click lasts: the old text stays and the text
    // typed lands inside it. The field (the one of its name and class
    // standing at that place on the screen) must show the text alone,
    // else it is selected and typed again.
    bool typeInto(const Widget &first, const std::string &text)
    {
        // The field where it stands now: a window may still be taking its
        // size or place when a test first found the field there. It is the
        // one of its name and class at the place found, else the one of
        // them nearest to it (a window moved as a whole keeps the fields'
        // order and sizes).
        Widget field = first;
        auto now = [&] {
            auto ws = parse(dump());
            const Widget was = field;
            long best = -1;
            for (size_t i = 0; i < ws.size(); ++i) {
                if (ws[i].cls != first.cls || ws[i].name != first.name || !ws[i].managed)
                    continue;
                Widget w = onScreen(ws, i);
                long dx = w.x - was.x, dy = w.y - was.y;
                long d = (w.w == was.w && w.h == was.h ? 0 : 1000000) + dx * dx + dy * dy;
                if (best < 0 || d < best) {
                    best = d;
                    field = w;
                }
            }
        };
        auto typed = [&] {
            auto ws = parse(dump());
            for (size_t i = 0; i < ws.size(); ++i) {
                if (ws[i].cls != field.cls || ws[i].name != field.name || !ws[i].managed)
                    continue;
                Widget w = onScreen(ws, i);
                if (w.x == field.x && w.y == field.y && w.w == field.w && w.h == field.h && valueOf(w) == text)
                    return true;
            }
            return false;
        };
        for (int tries = 0; tries < 3; ++tries) {
            now();
            xdo("mousemove " + std::to_string(field.x + field.w / 2) + " " +
                std::to_string(field.y + field.h / 2) + " click --repeat 3 1");
            // "--": a text may begin with "-" (a terminal's parameters).
            xdo(text.empty() ? std::string("key BackSpace") : "type -- '" + text + "'");
            if (until(typed, 10000))
                return true;
        }
        return false;
    }
    // A text field's text or a toggle's state as the dump gives them.
    static std::string valueOf(const Widget &w)
    {
        size_t t = w.line.find(" text=\"");
        if (t != std::string::npos)
            return w.line.substr(t + 7, w.line.rfind('"') - t - 7);
        if (w.line.find("[x]") != std::string::npos)
            return "on";
        if (w.line.find("[ ]") != std::string::npos)
            return "off";
        return "";
    }

    // A project file written as the Project Information window writes one:
    // its source directories and include paths, each ended by ";".
    static std::string projectText(const std::vector<std::string> &dirs,
                                   const std::vector<std::string> &includes = {})
    {
        auto section = [](const char *name, const std::vector<std::string> &items) {
            std::string list;
            for (auto &i : items)
                list += i + ";";
            return std::string(name) + ":Length = " + std::to_string(list.size()) + "\n" + name +
                   ":List = " + list + "\n";
        };
        return section("Directories", dirs) + (includes.empty() ? "" : section("IncludePaths", includes));
    }
    // File/Load Executable..., the program's path typed and Return: true
    // once the engine was asked to load it.
    bool loadExecutable(const std::string &exe)
    {
        return menu("File", "Load Executable...") && waitWindow(titleOf("LOAD_EXECUTABLE_TITLE")) &&
               typeSelection(exe) && (xdo("key Return"), engineSaw("\nload="));
    }
    // File/Open Project..., the file typed into the dialog, OK in the
    // Project Information window: true once the console says it opened.
    bool openProject(const std::string &path, int ms = 120000)
    {
        size_t slash = path.rfind('/');
        std::string title = titleOf("PROJECTVIEW_TITLE", path.substr(slash + 1));
        // Each step that fails says so: a failure seen once on a loaded
        // machine must tell which step it was from its log alone.
        auto step = [](bool ok, const char *what) {
            if (!ok)
                fprintf(stderr, "openProject: %s failed\n", what);
            return ok;
        };
        if (!step(menu("File", "Open Project..."), "File/Open Project...") ||
            !step(waitWindow(titleOf("OPEN_PROJECT_TITLE")), "the Open Project dialog") ||
            !step(typeSelection(path), "typing the path"))
            return false;
        xdo("key Return");
        return step(waitWindow(title), "the Project Information window") && step(answer("OK"), "its OK") &&
               step(until([&] { return dump().find("last=\"" + tableText("uifmsgs", "OPENED_PROJECT_MSG") + " " + path + "\"") != std::string::npos; }, ms),
                    "the console's opened line");
    }
    // The part of the window `under` (by id) that the window `over` hides,
    // from 0 (none) to 1 (all of it), from their places on the screen.
    double hidden(unsigned long over, unsigned long under) const
    {
        auto rect = [&](unsigned long id) {
            std::map<std::string, int> g;
            std::istringstream lines(xdo("getwindowgeometry --shell " + std::to_string(id)));
            for (std::string line; std::getline(lines, line);)
                if (size_t eq = line.find('='); eq != std::string::npos)
                    g[line.substr(0, eq)] = atoi(line.c_str() + eq + 1);
            return std::array<int, 4>{g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]};
        };
        auto a = rect(over), b = rect(under);
        long long w = std::max(0, std::min(a[0] + a[2], b[0] + b[2]) - std::max(a[0], b[0]));
        long long h = std::max(0, std::min(a[1] + a[3], b[1] + b[3]) - std::max(a[1], b[1]));
        return b[2] > 0 && b[3] > 0 ? double(w * h) / (double(b[2]) * b[3]) : 1.0;
    }
    // A field's font (its dump line's " font=") as the server has it: the
    // height of its lines and the width of an average lower-case letter,
    // or of `text` when given; 0, 0 when the line names none or the
    // server lacks it.
    std::pair<int, int> fontOf(const Widget &field, const std::string &text = "") const
    {
        size_t at = field.line.find(" font=");
        if (at == std::string::npos)
            return {0, 0};
        std::string name = field.line.substr(at + 6, field.line.find(' ', at + 6) - at - 6);
        Display *d = XOpenDisplay(x->display().c_str());
        XFontStruct *font = d ? XLoadQueryFont(d, name.c_str()) : nullptr;
        const char letters[] = "abcdefghijklmnopqrstuvwxyz";
        std::pair<int, int> out =
            !font ? std::make_pair(0, 0)
                  : std::make_pair(font->ascent + font->descent,
                                   text.empty() ? XTextWidth(font, letters, 26) / 26
                                                : XTextWidth(font, text.data(), int(text.size())));
        if (font)
            XFreeFont(d, font);
        if (d)
            XCloseDisplay(d);
        return out;
    }
    // The shown text fields too low for their font's lines with the
    // field's frame (shadow and highlight, 2 pixels each side) around
    // them: their dump lines, "" when every field fits.
    std::string cutFields()
    {
        std::string cut;
        for (auto &w : parse(dump()))
            if (w.cls == "XmTextField" && w.managed && w.h > 0) {
                int line = fontOf(w).first;
                if (line == 0 || w.h < line + 8)
                    cut += w.line + " (lines of " + std::to_string(line) + ")\n";
            }
        return cut;
    }
};

// A small C++ project in the test's work directory: its project file.
inline std::string smallProject(Ruduvoz &r)
{
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/shape.cpp", "class Shape { public: virtual int area(); };\n"
                                  "class Circle : public Shape { public: int area(); };\n"
                                  "int Shape::area() { return 0; }\nint Circle::area() { return 3; }\n"
                                  "int main() { Circle c; return c.area(); }\n");
    return r.work.write("one.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
}

// A SPARC executable that needs two shared libraries (DT_NEEDED), found
// through its run path (the directory), built with the cross compiler.
inline std::string sparcExecutable(const TempDir &d)
{
    d.write("lib.c", "int value(void) { return 42; }\n");
    d.write("main.c", "int value(void);\nvoid _start(void) { value(); for (;;) ; }\n");
    std::string cc = "sparc64-linux-gnu-gcc -m32 -nostdlib -fPIC ";
    std::string out = shell(cc + "-shared -o " + d.file("libalpha.so") + " " + d.file("lib.c") +
                            " -Wl,-soname,libalpha.so && " + cc + "-shared -o " + d.file("libbeta.so") + " " +
                            d.file("lib.c") + " -Wl,-soname,libbeta.so && " + cc + "-no-pie -o " + d.file("app") +
                            " " + d.file("main.c") + " -Wl,--no-as-needed -Wl,--disable-new-dtags,-rpath," + d.path() + " -L" + d.path() + " -lalpha -lbeta");
    EXPECT_NE(shell("readelf -d " + d.file("app")).find("libbeta.so"), std::string::npos) << out;
    return d.file("app");
}

// File/Load Executable..., and in the file dialog (opened in the working
// directory) `path` chosen from its list: the first line, then Down keys.
inline bool chooseForLoading(Ruduvoz &r, const std::string &path, const std::string &downs)
{
    Widget files, text;
    if (!r.menu("File", "Load Executable...") || !r.waitWindow("Load a program") ||
        !r.until([&] { return r.find("ItemsList", files); }))
        return false;
    r.xdo("mousemove " + std::to_string(files.x + files.w / 2) + " " + std::to_string(files.y + 8) + " click 1" +
          downs);
    return r.until([&] { return r.find("Text", text) && text.line.find("text=\"" + path + "\"") != std::string::npos; }) &&
           r.click("DLLs");
}

}  // namespace ruduvoztest
