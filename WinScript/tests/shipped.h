// Window tests of the shipped winscriptsh as a user runs it: the scripts
// of the guide's examples taken from the documentation itself, the screen
// read back from the X server, windows found and keys and clicks sent with
// xdotool, as a user's desktop would have them.
#pragma once

#include "celvane/mwm.h"
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// (Xlib's macros of these names would stand for GoogleTest's)
#undef Bool
#undef None
#undef Status

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace shipped {
using namespace celvane::test;

// The example block of the documentation that holds `marker` (a line of
// it): the run of lines indented by four that contains it, without the
// indent. Looked for in README.md and in every page of docs/guide/.
inline std::string docBlock(const std::string &marker)
{
    std::vector<std::string> files {sourcePath("README.md")};
    if (DIR *d = opendir(sourcePath("docs/guide").c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 3 && n.substr(n.size() - 3) == ".md")
                files.push_back(sourcePath("docs/guide/" + n));
        }
        closedir(d);
    }
    for (auto &f : files) {
        std::string text = readFile(f);
        size_t at = text.find(marker);
        if (at == std::string::npos)
            continue;
        std::vector<std::string> lines;
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            if (nl == std::string::npos)
                nl = text.size();
            lines.push_back(text.substr(start, nl - start));
            start = nl + 1;
        }
        size_t pos = 0, line = 0;
        for (; line < lines.size(); line++) {
            if (at < pos + lines[line].size() + 1)
                break;
            pos += lines[line].size() + 1;
        }
        // A script written out by a here-document of a shell example: the
        // lines between its "<<'EOF'" and "EOF".
        for (size_t i = line + 1; i-- > 0;) {
            if (lines[i] == "EOF" || lines[i].compare(0, 3, "```") == 0)
                break;
            if (lines[i].find("<<'EOF'") == std::string::npos)
                continue;
            std::string block;
            for (size_t j = i + 1; j < lines.size() && lines[j] != "EOF"; j++)
                block += lines[j] + "\n";
            return block;
        }
        auto indented = [&](size_t i) { return lines[i].compare(0, 4, "    ") == 0; };
        size_t first = line, last = line;
        while (first > 0 && indented(first - 1))
            first--;
        while (last + 1 < lines.size() && indented(last + 1))
            last++;
        std::string block;
        for (size_t i = first; i <= last; i++)
            block += lines[i].substr(4) + "\n";
        return block;
    }
    return "";
}

// build/test-artifacts/<kind>/<mwm|nowm>/<what>, made when missing
inline std::string artifactsDir(const std::string &kind, bool wm, const std::string &what)
{
    std::string d = buildBase();
    for (std::string part : {std::string("test-artifacts"), kind, std::string(wm ? "mwm" : "nowm"), what}) {
        d += "/" + part;
        mkdir(d.c_str(), 0755);
    }
    return d;
}

// A user's desktop for one test: an Xvfb, mwm on it when asked, a fresh
// HOME that is also the working folder, and the options that start a
// program there.
struct Desk {
    explicit Desk(bool wm)
    {
        if (wm)
            mwm = std::make_unique<Mwm>(x.display());
        o.env = {{"DISPLAY", x.display()}, {"HOME", home.path()}};
        o.unsetEnv = {"ZORVAN_PLUGIN_PATH"};
        o.cwd = home.path();
    }
    Xvfb x;
    std::unique_ptr<Mwm> mwm;
    TempDir home;
    Process::Options o;
};

// The screen as 0x00RRGGBB pixels.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[(size_t)y * w + x]; }
    bool sameIn(const Shot &o, int x0, int y0, int x1, int y1) const
    {
        for (int y = std::max(0, y0); y < std::min(h, y1); y++)
            for (int x = std::max(0, x0); x < std::min(w, x1); x++)
                if (at(x, y) != o.at(x, y))
                    return false;
        return true;
    }
};

class XScreen {
public:
    explicit XScreen(const std::string &display) : dpy_(XOpenDisplay(display.c_str())) {}
    ~XScreen()
    {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    XScreen(const XScreen &) = delete;
    XScreen &operator=(const XScreen &) = delete;
    bool ok() const { return dpy_ != nullptr; }
    Shot grab()
    {
        Shot s;
        Window root = DefaultRootWindow(dpy_);
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, root, &a);
        XImage *img = XGetImage(dpy_, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!img)
            return s;
        s.w = a.width;
        s.h = a.height;
        s.px.resize((size_t)s.w * s.h);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++)
                s.px[(size_t)y * s.w + x] = (uint32_t)XGetPixel(img, x, y) & 0xFFFFFF;
        XDestroyImage(img);
        return s;
    }
    // The window's place on the screen, and the place of what a window
    // manager put around it (the window itself without one).
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Box inner(unsigned long win)
    {
        Box b;
        XWindowAttributes a;
        Window child;
        if (!XGetWindowAttributes(dpy_, win, &a))
            return b;
        XTranslateCoordinates(dpy_, win, DefaultRootWindow(dpy_), 0, 0, &b.x, &b.y, &child);
        b.w = a.width;
        b.h = a.height;
        return b;
    }
    Box outer(unsigned long win)
    {
        Window root = DefaultRootWindow(dpy_), w = win;
        for (;;) {
            Window r, parent, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy_, w, &r, &parent, &kids, &n))
                break;
            if (kids)
                XFree(kids);
            if (parent == root || !parent)
                break;
            w = parent;
        }
        return inner(w);
    }
    // The shown pop-ups: windows placed past any window manager (a menu the
    // layer placed itself, but also whatever else the manager or the
    // program keeps up that way).
    std::vector<unsigned long> popups()
    {
        std::vector<unsigned long> up;
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &r, &parent, &kids, &n))
            return up;
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy_, kids[i], &a) && a.override_redirect && a.map_state == IsViewable &&
                a.width > 8 && a.height > 8)
                up.push_back(kids[i]);
        }
        if (kids)
            XFree(kids);
        return up;
    }
    // The box of the topmost pop-up shown that is not in `before` (taken
    // before the click that opens it: under mwm another override-redirect
    // window can already be up, and its box is no menu); w 0 when none.
    Box popup(const std::vector<unsigned long> &before = {})
    {
        Box b;
        for (unsigned long w : popups())
            if (std::find(before.begin(), before.end(), w) == before.end())
                b = inner(w);
        return b;
    }
    int width() { return DisplayWidth(dpy_, DefaultScreen(dpy_)); }
    int height() { return DisplayHeight(dpy_, DefaultScreen(dpy_)); }

private:
    Display *dpy_;
};

// Ink: a pixel darker than mid grey.
inline bool dark(uint32_t p) { return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 128; }

// The runs of ink along the columns of a band of rows of a box, as
// {first, after last}; blanks of up to `join` columns stay inside a run,
// so that the letters of a word make one.
inline std::vector<std::pair<int, int>> inkRuns(const Shot &s, const XScreen::Box &b, std::pair<int, int> rows, int join)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = b.x + 1; x < b.x + b.w - 1; x++) {
        bool inked = false;
        for (int y = rows.first; y < rows.second && !inked; y++)
            inked = dark(s.at(x, y));
        if (!inked)
            continue;
        if (!runs.empty() && x - runs.back().second <= join)
            runs.back().second = x + 1;
        else
            runs.emplace_back(x, x + 1);
    }
    // a line one pixel wide is a focused field's caret, no letter
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](auto &r) { return r.second - r.first == 1; }), runs.end());
    return runs;
}

inline void savePng(const Shot &s, const std::string &path)
{
    std::string ppm = path + ".ppm";
    if (FILE *f = fopen(ppm.c_str(), "wb")) {
        fprintf(f, "P6\n%d %d\n255\n", s.w, s.h);
        for (uint32_t p : s.px) {
            unsigned char c[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(c, 1, 3, f);
        }
        fclose(f);
        std::string cmd = "convert '" + ppm + "' '" + path + "' 2>/dev/null";
        if (system(cmd.c_str()) == 0)
            unlink(ppm.c_str());
    }
}

// A dotted line: every other pixel the inverse of the ground beside it,
// as a focus mark drawn against white shows on any ground; where the
// ground changes under the line (a highlight that ends halfway along a
// row) the dots go on in the other colours. The length of such a run
// from x (y) on, along a row (column); 0 when there is none.
inline int dottedRun(const Shot &s, int x, int y, bool down, int limit)
{
    auto at = [&](int i) { return down ? s.at(x, y + i) : s.at(x + i, y); };
    auto inverse = [&](int i) { return i >= 0 && i + 1 < limit && at(i + 1) == (at(i) ^ 0xFFFFFFu); };
    int i = 0;
    while (inverse(i) || (i > 0 && inverse(i - 1) && inverse(i + 1)))
        i++;
    return i ? i + 1 : 0;
}

// The focus mark inside box b: a dotted frame, two dotted rows of one
// extent joined by dotted columns at their ends (a run may take in one
// pixel more at an end, where the ground beyond happens to differ). Its
// box; none when no such frame shows.
inline std::optional<XScreen::Box> focusMark(const Shot &s, const XScreen::Box &b)
{
    const int kMin = 10;
    struct Run {
        int y, x0, x1;
    };
    std::vector<Run> runs;
    for (int y = b.y; y < b.y + b.h; y++)
        for (int x = b.x; x < b.x + b.w - kMin;) {
            int n = dottedRun(s, x, y, false, b.x + b.w - x);
            if (n < kMin) {
                x++;
                continue;
            }
            runs.push_back(Run {y, x, x + n});
            x += n;
        }
    auto dottedColumn = [&](int x0, int x1, int top, int h) {
        for (int x = x0; x <= x1; x++)
            if (dottedRun(s, x, top, true, h) >= h - 1)
                return x;
        return -1;
    };
    std::optional<XScreen::Box> best;
    for (size_t i = 0; i < runs.size(); i++)
        for (size_t j = runs.size(); j-- > i + 1;) {
            const Run &t = runs[i], &u = runs[j];
            if (u.y <= t.y + 1 || std::abs(u.x0 - t.x0) > 1 || std::abs(u.x1 - t.x1) > 1)
                continue;
            int h = u.y - t.y + 1;
            int left = dottedColumn(std::min(t.x0, u.x0), std::max(t.x0, u.x0) + 1, t.y, h);
            int right = dottedColumn(std::min(t.x1, u.x1) - 2, std::max(t.x1, u.x1) - 1, t.y, h);
            if (left < 0 || right <= left)
                continue;
            if (!best || right - left + 1 > best->w || (right - left + 1 == best->w && h > best->h))
                best = XScreen::Box {left, t.y, right - left + 1, h};
            break;
        }
    return best;
}

// Inside a mark: the item's ground (the colour most of the inside has) and
// the box of what differs from it, the item's text (w 0 when none).
struct Inside {
    uint32_t ground = 0;
    XScreen::Box ink;
};
inline Inside insideOf(const Shot &s, const XScreen::Box &m)
{
    std::map<uint32_t, int> count;
    for (int y = m.y + 1; y < m.y + m.h - 1; y++)
        for (int x = m.x + 1; x < m.x + m.w - 1; x++)
            count[s.at(x, y)]++;
    Inside in;
    int most = 0;
    for (auto &[c, n] : count)
        if (n > most)
            most = n, in.ground = c;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = m.y + 1; y < m.y + m.h - 1; y++)
        for (int x = m.x + 1; x < m.x + m.w - 1; x++)
            if (s.at(x, y) != in.ground)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 >= 0)
        in.ink = XScreen::Box {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return in;
}

// The picture without the focus mark inside box b, should one show: its
// dots, every other pixel of the frame's edge in a checkerboard, inverted
// back, for checks that measure what the control shows under it (the mark
// is no text and no edge of a box). Which of the two pixel classes holds
// the dots: the one that differs from the pixel just inside the frame.
inline Shot withoutFocusMark(Shot s, const XScreen::Box &b)
{
    auto m = focusMark(s, b);
    if (!m)
        return s;
    int left = m->x, right = m->x + m->w - 1, top = m->y, bottom = m->y + m->h - 1;
    std::vector<std::array<int, 4>> edge;  // {x, y, inside x, inside y}
    for (int x = left; x <= right; x++) {
        int ix = std::clamp(x, left + 1, right - 1);
        edge.push_back({x, top, ix, top + 1});
        edge.push_back({x, bottom, ix, bottom - 1});
    }
    for (int y = top + 1; y < bottom; y++) {
        edge.push_back({left, y, left + 1, y});
        edge.push_back({right, y, right - 1, y});
    }
    int differs[2] = {0, 0};
    for (auto &e : edge)
        differs[(e[0] + e[1]) & 1] += s.at(e[0], e[1]) != s.at(e[2], e[3]);
    int dots = differs[1] > differs[0];
    for (auto &e : edge)
        if (((e[0] + e[1]) & 1) == dots && e[0] >= 0 && e[1] >= 0 && e[0] < s.w && e[1] < s.h)
            s.px[(size_t)e[1] * s.w + e[0]] ^= 0xFFFFFFu;
    return s;
}

// The first shown window whose name matches `pattern` (xdotool's), within
// `bound`; 0 when none shows. xdotool walks the window tree and dies with
// BadWindow when a window goes while it looks: such a search is asked again.
inline unsigned long findWindow(const Process::Options &o, const std::string &pattern, milliseconds bound)
{
    auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= milliseconds(0))
            return 0;
        Process search("xdotool", {"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", pattern}, o);
        search.start();
        int st = search.wait(left);
        if (st == 0)
            return std::stoul(search.log());
        if (st == -1 || search.log().find("BadWindow") == std::string::npos)
            return 0;
    }
}

inline int xdotool(const Process::Options &o, std::vector<std::string> args)
{
    args.insert(args.begin(), "/usr/bin/xdotool");
    Process p("xdotool", args, o);
    p.start();
    return p.wait(milliseconds(10000));
}

// A Tcl file that runs an example one command at a time: before each it
// prints "<<step N>>" (N from 1) with the command's first word and waits
// for a line on its standard input, so that a test looks at the screen
// while the shell waits in vwait. argv holds the example's file and its
// arguments; the example sees its own argv and argv0.
inline const char *stepperScript()
{
    return R"TCL(
set __file [lindex $argv 0]
set argv [lrange $argv 1 end]
set argc [llength $argv]
set argv0 $__file
set __f [open $__file]
set __text [read $__f]
close $__f
set __cmds {}
set __cur ""
foreach __line [split $__text \n] {
    append __cur $__line \n
    if {![info complete $__cur]} continue
    set __parts [split $__cur ";"]
    set __whole 1
    foreach __p $__parts { if {![info complete $__p]} { set __whole 0 } }
    if {!$__whole} { set __parts [list $__cur] }
    foreach __p $__parts {
        set __t [string trim $__p]
        if {$__t ne "" && [string index $__t 0] ne "#"} { lappend __cmds $__t }
    }
    set __cur ""
}
fconfigure stdin -blocking 0 -buffering line
proc __next {} {
    if {[gets stdin __l] >= 0 || [eof stdin]} { set ::__go 1 }
}
fileevent stdin readable __next
set __n 0
foreach __c $__cmds {
    uplevel #0 $__c
    incr __n
    puts "<<step $__n [lindex [split $__c] 0]>>"
    flush stdout
    vwait ::__go
}
puts "<<steps done>>"
flush stdout
)TCL";
}

// Runs an example through the stepper under `display`, and after each step
// whose first word is in `changes` waits (at most 5 s) for the screen to
// change inside the window titled `title`: a shell whose wait stops the
// painting shows the same picture for ever. Screenshots step-N.png go to
// `artifacts`.
inline void stepThrough(const std::string &display, const Process::Options &base, const std::string &example,
                        const std::vector<std::string> &args, const std::string &title,
                        const std::vector<std::string> &changes, const std::string &artifacts)
{
    TempDir dir;
    std::string stepper = dir.write("stepper.tcl", stepperScript());
    Process::Options o = base;
    o.keepStdinPipe = true;
    std::vector<std::string> argv {program("winscriptsh"), stepper, example};
    argv.insert(argv.end(), args.begin(), args.end());
    Process p("winscriptsh", argv, o);
    p.start();
    XScreen screen(display);
    ASSERT_TRUE(screen.ok());
    Shot before = screen.grab();
    unsigned long win = 0;
    for (int n = 1;; n++) {
        std::string mark = "<<step " + std::to_string(n) + " ";
        auto until = std::chrono::steady_clock::now() + milliseconds(20000);
        while (p.log().find(mark) == std::string::npos && p.log().find("<<steps done>>") == std::string::npos &&
               p.running() && std::chrono::steady_clock::now() < until)
            p.waitForLine(mark, milliseconds(200));
        if (p.log().find(mark) == std::string::npos) {
            ASSERT_NE(p.log().find("<<steps done>>"), std::string::npos) << "step " << n << ":\n" << p.log();
            break;
        }
        std::string log = p.log();
        size_t at = log.find(mark) + mark.size();
        std::string word = log.substr(at, log.find(">>", at) - at);
        if (!win)
            win = findWindow(base, title, milliseconds(100));
        bool mustChange = std::find(changes.begin(), changes.end(), word) != changes.end();
        Shot now = screen.grab();
        if (mustChange) {
            if (!win)
                win = findWindow(base, title, milliseconds(5000));
            ASSERT_NE(win, 0u) << "no window " << title << " after step " << n << " (" << word << ")\n" << p.log();
            auto until = std::chrono::steady_clock::now() + milliseconds(5000);
            for (;;) {
                XScreen::Box b = screen.inner(win);
                if (!now.sameIn(before, b.x, b.y, b.x + b.w, b.y + b.h))
                    break;
                ASSERT_LT(std::chrono::steady_clock::now(), until)
                    << "the window did not change after step " << n << " (" << word << ")\n" << p.log();
                now = screen.grab();
            }
        }
        savePng(now, artifacts + "/step-" + std::to_string(n) + ".png");
        before = now;
        p.send("\n");
    }
    p.stop();
}
// Starts a script file with the shipped shell and waits for its window
// (titled `title`, a pattern) and for its line "ready N N ... ."; answers
// the numbers, none when either never came.
inline std::vector<int> startReady(Process &p, const Desk &d, const std::string &title, unsigned long &win)
{
    p.start();
    win = findWindow(d.o, title, milliseconds(20000));
    if (!win || !p.waitForLine(" .\n"))
        return {};
    std::istringstream in(p.log().substr(p.log().find("ready") + 5));
    std::vector<int> n;
    for (int v; in >> v;)
        n.push_back(v);
    return n;
}

// The shipped shell on a script (written as NAME.tcl in a fresh HOME),
// on a desk of its own. start() waits for its window, titled `title` (a
// pattern), and its line "ready N N ... .", and keeps the window's inside
// on the screen and the numbers; false when either never came.
struct ScriptRun {
    // `orders`: the script reads orders on its standard input (p.send)
    ScriptRun(bool wm, const std::string &name, const std::string &script, bool orders = false)
        : d(wm), file(d.home.write(name + ".tcl", script)),
          p("winscriptsh", {program("winscriptsh"), file}, withStdin(d.o, orders))
    {
    }
    static Process::Options withStdin(Process::Options o, bool orders)
    {
        o.keepStdinPipe = orders;
        return o;
    }
    bool start(const std::string &title, size_t numbers)
    {
        unsigned long win = 0;
        ready = startReady(p, d, title, win);
        if (ready.size() != numbers)
            return false;
        dialog = XScreen(d.x.display()).inner(win);
        return true;
    }
    // the place and size of control k on the screen, of those the script
    // told with tellPlaces
    XScreen::Box box(int k) const
    {
        const int *r = &ready[4 * k];
        return XScreen::Box {dialog.x + r[0], dialog.y + r[1], r[2], r[3]};
    }
    Desk d;
    std::string file;
    Process p;
    XScreen::Box dialog;
    std::vector<int> ready;
};

// The end of a script that tells the places and sizes of the controls
// `names` (a Tcl list) of dialog d in pixels, in its line "ready ... .".
inline std::string tellPlaces(const std::string &names)
{
    return "update\n"
           "puts -nonewline \"ready\"\n"
           "foreach c {" + names + "} {\n"
           "    puts -nonewline \" [dialogUnitsToPixels d [controlPositionGet d.$c]] "
           "[dialogUnitsToPixels d [controlSizeGet d.$c]]\"\n"
           "}\n"
           "puts \" .\"\n";
}

// Sends order N to a script that takes orders on its standard input and
// answers what it said to it: its line "N WORD ..." from after the word to
// the first character of `end`, or "(no answer)" when none came within
// `bound`.
inline std::string answerTo(Process &p, int &n, const std::string &what, const std::string &word,
                            const std::string &end, milliseconds bound)
{
    ++n;
    p.send(std::to_string(n) + " " + what + "\n");
    std::string mark = std::to_string(n) + " " + word + " ";
    if (!p.waitForLine(mark, bound) || !p.waitForLine(end, milliseconds(10000)))
        return "(no answer)";
    std::string log = p.log();
    size_t at = log.rfind(mark) + mark.size();
    return log.substr(at, log.find(end, at) + 1 - at);
}

// Asks the shell its state with `ask` until the answer `holds`, for at
// most `bound`, and answers the last answer (the one a test then shows
// when it never held). The keys and clicks xdotool sent go to the X
// server and the orders to the shell's standard input: on a loaded
// machine the shell may read an order before the events sent just ahead
// of it, so one answer can still tell the state from before them. A shell
// that answers no more ("(no answer)") is asked no further.
inline std::string askUntil(const std::function<std::string()> &ask,
                            const std::function<bool(const std::string &)> &holds,
                            milliseconds bound = milliseconds(10000))
{
    std::string got;
    for (auto until = std::chrono::steady_clock::now() + bound;;) {
        got = ask();
        if (holds(got) || got == "(no answer)" || std::chrono::steady_clock::now() >= until)
            return got;
    }
}

// The rows of a shown menu that carry its highlight: a run of rows whose
// width is mostly one dark band (text alone inks a small part of a row), as
// {first, after last}; {0, 0} when no row is highlighted.
inline std::pair<int, int> highlightBand(const Shot &s, const XScreen::Box &menu)
{
    std::pair<int, int> band {0, 0};
    for (int y = menu.y + 2; y < menu.y + menu.h - 2; y++) {
        int inked = 0, n = 0;
        for (int x = menu.x + 3; x < menu.x + menu.w - 3; x++, n++)
            inked += dark(s.at(x, y));
        if (n == 0 || inked * 10 < n * 7)
            continue;
        if (band.second == 0)
            band.first = y;
        else if (band.second != y)
            break;
        band.second = y + 1;
    }
    return band;
}

}  // namespace shipped
