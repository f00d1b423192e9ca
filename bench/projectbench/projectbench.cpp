// A generated project opened through the navigator against the same tree
// loaded straight through its engine, in one run, runs interleaved:
//
//   projectbench <build tree> <tree> [runs]
//
// The direct figure is loadbench's "load through kstrndb" (the "load"
// request to "loaded", every progress text released at once). The
// navigator's is from the press of OK in the Project Information window of
// File/Open Project (the ".PRJ" written here naming every directory of the
// tree) to the wait dialog going away, the console then saying "Opened
// project": the settings requests, the engine's own start and the
// window's handling of every progress text included. Every wait is an X
// event or file change with a bound; a stop signal ends the run, and every
// child (Xvfb, the navigator and its engine, loadbench) goes with it.
#include "celvane/testsupport.h"
#include "navbase/profile.h"
#include "widgetdump.h"

#include <X11/Xlib.h>

#include "xtitle.h"
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace celvane::test;
namespace fs = std::filesystem;

namespace {

std::atomic<bool> stopping{false};
void on_stop(int) { stopping = true; }

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Failure {
    std::string what;
};
[[noreturn]] void fail(const std::string &what) { throw Failure{what}; }

int ignore_errors(Display *, XErrorEvent *) { return 0; }

// Top-level windows as they are mapped and unmapped, from the root's
// substructure events.
class Screen {
public:
    explicit Screen(const std::string &display) : d_(XOpenDisplay(display.c_str()))
    {
        if (!d_)
            fail("no display " + display);
        XSetErrorHandler(ignore_errors);
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
        XSync(d_, False);
    }
    ~Screen() { XCloseDisplay(d_); }
    // Runs the events until `done` holds; fails naming `what` after `seconds`.
    void until(const std::function<bool()> &done, double seconds, const std::string &what)
    {
        auto t0 = Clock::now();
        for (;;) {
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == MapNotify)
                    mapped_.push_back(e.xmap.window);
                else if (e.type == UnmapNotify || e.type == DestroyNotify)
                    gone_.push_back(e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window);
            }
            if (done())
                return;
            if (stopping)
                fail("stopped");
            double left = seconds - since(t0);
            if (left <= 0)
                fail("timed out after " + std::to_string(int(seconds)) + " s waiting for " + what);
            pollfd pf{ConnectionNumber(d_), POLLIN, 0};
            poll(&pf, 1, int(std::min(left * 1000, 100.0)));
        }
    }
    // A mapped window of that title, or 0.
    Window mapped(const std::string &want)
    {
        for (Window w : mapped_)
            if (windowTitle(d_, w) == want)
                return w;
        return 0;
    }
    size_t mapped_count() const { return mapped_.size(); }
    Window mapped_at(size_t i) const { return mapped_[i]; }
    bool gone(Window w) const { return std::find(gone_.begin(), gone_.end(), w) != gone_.end(); }
    void forget()
    {
        mapped_.clear();
        gone_.clear();
    }

private:
    Display *d_;
    std::vector<Window> mapped_, gone_;
};

// The screen centre of widget `i` of a dump.
void centre(const std::vector<Widget> &ws, size_t i, int *x, int *y)
{
    int ax = ws[i].x, ay = ws[i].y, depth = ws[i].depth;
    for (size_t j = i; j-- > 0 && depth > 0;)
        if (ws[j].depth < depth) {
            ax += ws[j].x, ay += ws[j].y, depth = ws[j].depth;
            if (ws[j].cls.find("Shell") != std::string::npos)
                break;
        }
    *x = ax + ws[i].w / 2, *y = ay + ws[i].h / 2;
}

// The navigator under test: its windows through the dump pipe, its input
// through xdotool.
class Navigator {
public:
    Navigator(const std::string &base, const std::string &display, const std::string &project)
        : display_(display)
    {
        fifo_ = home_.file("dump");
        if (mkfifo(fifo_.c_str(), 0600) != 0)
            fail("cannot make the dump pipe");
        home_.write(".ruduvozrc", "");
        Process::Options o;
        o.env["DISPLAY"] = display;
        o.env["HOME"] = home_.path();
        o.env["LC_ALL"] = "C";
        o.env["PATH"] = base + "/host/bin:" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        o.env["ZORVAN_BASE"] = base;
        o.env["RUDUVOZ_WIDGET_DUMP"] = fifo_;
        o.cwd = fs::path(project).parent_path();
        p_ = std::make_unique<Process>("ruduvoz", std::vector<std::string>{base + "/host/bin/ruduvoz", "-intro_wait",
                                                                           "0"},
                                       o);
        p_->start();
    }
    ~Navigator() { p_->stop(15, std::chrono::milliseconds(3000)); }
    // The windows now, asked through the pipe (bounded).
    std::vector<Widget> dump()
    {
        std::string out = fifo_ + ".out";
        unlink(out.c_str());
        int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0 || write(fd, "\n", 1) != 1)
            fail("the navigator's dump pipe is not open");
        close(fd);
        struct stat st;
        if (!waitForFile(out, [&] { return stat(out.c_str(), &st) == 0; }, std::chrono::milliseconds(10000)))
            fail("no widget dump within 10 s");
        std::ifstream f(out);
        std::stringstream s;
        s << f.rdbuf();
        return parse(s.str());
    }
    void xdo(const std::string &args)
    {
        std::string cmd = "DISPLAY=" + display_ + " timeout 10 xdotool " + args + " >/dev/null 2>&1";
        if (system(cmd.c_str()) != 0)
            fail("xdotool " + args);
    }
    void click_at(const std::vector<Widget> &ws, size_t i, const std::string &how = "click 1")
    {
        int x, y;
        centre(ws, i, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 " + how);
    }
    // The first widget with the label (or the name) inside the outermost
    // widget named `within`.
    static size_t find(const std::vector<Widget> &ws, const std::string &text, const std::string &within)
    {
        for (size_t i = 0; i < ws.size(); ++i) {
            if (ws[i].name != within)
                continue;
            for (size_t j = i + 1; j < ws.size() && ws[j].depth > ws[i].depth; ++j)
                if ((ws[j].label == text || ws[j].name == text) && ws[j].w > 0)
                    return j;
            break;
        }
        return ws.size();
    }
    bool running() { return p_->running(); }
    std::string log() { return p_->log(); }

private:
    TempDir home_;
    std::string display_, fifo_;
    std::unique_ptr<Process> p_;
};

// Seconds from OK in the Project Information window to the wait dialog
// gone with the project opened.
double navigator_open(const std::string &base, const std::string &display, const std::string &project)
{
    Screen screen(display);
    Navigator nav(base, display, project);
    screen.until([&] { return screen.mapped("Ruduvoz") != 0 || !nav.running(); }, 60, "the main window");
    if (!nav.running())
        fail("the navigator ended: " + nav.log());
    // File/Open Project from the tool bar's second button.
    auto ws = nav.dump();
    size_t bar = 0;
    while (bar < ws.size() && ws[bar].cls != "XmBulletinBoard")
        ++bar;
    size_t open = ws.size();
    for (size_t i = bar + 1, seen = 0; i < ws.size() && ws[i].depth > ws[bar].depth; ++i)
        if (ws[i].depth == ws[bar].depth + 1 && ++seen == 2) {
            open = i;
            break;
        }
    if (open == ws.size())
        fail("no Open Project button on the tool bar");
    nav.click_at(ws, open);
    screen.until([&] { return screen.mapped("Open project") != 0; }, 30, "the Open project file dialog");
    // The project file typed into the dialog's selection.
    size_t text = ws.size();
    screen.until(
        [&] {
            ws = nav.dump();
            return (text = Navigator::find(ws, "Text", "FileSelection")) < ws.size();
        },
        30, "the file dialog's selection field");
    nav.click_at(ws, text, "click --repeat 3 1");
    nav.xdo("type '" + project + "'");
    nav.xdo("key Return");
    std::string info_title = "Projectview - " + fs::path(project).filename().string();
    screen.until([&] { return screen.mapped(info_title) != 0; }, 30, "the Project Information window");
    size_t ok = ws.size();
    screen.until(
        [&] {
            ws = nav.dump();
            return (ok = Navigator::find(ws, "OK", "ProjectView")) < ws.size();
        },
        30, "the Project Information window's OK button");
    // From OK to the wait dialog mapped, then gone again.
    size_t before = screen.mapped_count();
    auto t0 = Clock::now();
    nav.click_at(ws, ok);
    Window wait_dialog = 0;
    screen.until(
        [&] {
            // The first window the program maps after OK.
            if (!wait_dialog && screen.mapped_count() > before)
                wait_dialog = screen.mapped_at(before);
            return wait_dialog != 0 && screen.gone(wait_dialog);
        },
        600, "the wait dialog to come and go");
    double seconds = since(t0);
    ws = nav.dump();
    bool opened = false;
    for (const Widget &w : ws)
        opened = opened || w.line.find("last=\"Opened project " + project + "\"") != std::string::npos;
    if (!opened)
        fail("the console does not say \"Opened project " + project + "\"");
    return seconds;
}

// loadbench's load of the tree straight through kstrndb (seconds).
double direct_load(const std::string &base, const std::string &tree)
{
    Process p("loadbench", {base + "/host/bench/loadbench", base + "/host/bin/kstrndb", base + "/host/resource/",
                            tree, "0"});
    p.start();
    auto t0 = Clock::now();
    while (!p.waitForLine("grep_files", std::chrono::milliseconds(1000))) {
        if (stopping)
            fail("stopped");
        if (!p.running() || since(t0) > 600)
            fail("loadbench gave no figure: " + p.log());
    }
    std::string log = p.log();
    size_t at = log.find("load through kstrndb: ");
    if (at == std::string::npos)
        fail("loadbench gave no figure: " + log);
    return atof(log.c_str() + at + strlen("load through kstrndb: "));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: projectbench <build tree> <tree> [runs]\n");
        return 2;
    }
    signal(SIGTERM, on_stop);
    signal(SIGINT, on_stop);
    std::string base = fs::absolute(argv[1]), tree = fs::absolute(argv[2]);
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    // The project: every module directory of the tree, its include
    // directory, C++ sources, parsed as loadbench has them parsed.
    std::string dirs;
    size_t sources = 0;
    std::vector<std::string> names;
    for (const auto &d : fs::directory_iterator(tree))
        if (d.is_directory() && d.path().filename() != "include")
            names.push_back(d.path());
    std::sort(names.begin(), names.end());
    for (const std::string &d : names) {
        dirs += d + ";";
        for (const auto &f : fs::directory_iterator(d))
            sources += f.path().extension() == ".cpp";
    }
    std::string include = tree + "/include;";
    std::string project = fs::path(tree).parent_path() / "bench.PRJ";
    // Written by the navigator's own profile store: a list longer than a
    // line of the store (the 1000 directories are some 26 KB) is split over
    // lines the way the store reads it back; one long line written here
    // would be cut to its first 4 KB, some 160 directories.
    int handle = CreateProfile(project.c_str(), "projectbench");
    const std::pair<const char *, std::string> lists[] = {
        {"Directories", dirs}, {"IncludePaths", include}, {"SourceExtentions", "cpp;"}};
    for (const auto &[section, list] : lists) {
        WriteQRKPrivateProfileString(section, "Length", std::to_string(list.size()).c_str(), project.c_str());
        WriteQRKPrivateProfileString(section, "List", list.c_str(), project.c_str());
    }
    // What loadbench leaves at the engine's own setting: calls recorded (the
    // builder's default), no header cache.
    WriteQRKPrivateProfileString("BuildCallTree", "on", "1", project.c_str());
    WriteQRKPrivateProfileString("CacheHeaders", "on", "0", project.c_str());
    if (FlushProfile(project.c_str()) != 0 ||
        GetQRKPrivateProfileText("Directories", "List", "", project.c_str()) != dirs) {
        fprintf(stderr, "projectbench: cannot write the project %s\n", project.c_str());
        return 1;
    }
    FreeProfile(handle);
    try {
        Xvfb x(1280, 1024);
        std::vector<double> nav, direct;
        for (int i = 0; i < runs; ++i) {
            direct.push_back(direct_load(base, tree));
            nav.push_back(navigator_open(base, x.display(), project));
            fprintf(stderr, "run %d: direct %.3f s, navigator %.3f s\n", i + 1, direct.back(), nav.back());
        }
        double n = median(nav), d = median(direct);
        printf("project: %zu directories, %zu source files (and as many headers)\n", names.size(), sources);
        printf("direct load through kstrndb (loadbench), median of %d: %.3f s\n", runs, d);
        printf("navigator, OK in the Project Information window to opened, median of %d: %.3f s\n", runs, n);
        printf("ratio navigator / direct: %.2f (goal <= 1.2: %s)\n", n / d, n / d <= 1.2 ? "met" : "missed");
    } catch (const Failure &f) {
        fprintf(stderr, "projectbench: %s\n", f.what.c_str());
        return 1;
    }
    return 0;
}
