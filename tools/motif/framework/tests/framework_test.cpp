// Window tests of the Motif tool framework: the test tool runs under Xvfb
// and is driven through its Tcl prompt on standard input, xdotool and Xlib.
// Every test keeps a screenshot under test-artifacts/.
#include "celvane/testsupport.h"

extern "C" {
#include "dorn.h"
}

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Xlib last: its macros clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "celvane/xwatch.h"

using namespace celvane::test;

namespace {

std::string artifact(const std::string &name)
{
    return artifactDir() + "/motif-" + name + ".png";
}

std::string testName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The test tool on a display of its own, fed Tcl on standard input.
struct UiTool {
    Xvfb x;
    // The tool's TMPDIR: what its scripts make there (the Tcl rig's
    // directories) goes with the test, however the tool ends.
    TempDir tmp;
    std::unique_ptr<Process> p;
    int seq = 0;

    explicit UiTool(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {})
    {
        std::vector<std::string> argv = {testProgram("uitest"), "-T"};
        argv.insert(argv.end(), args.begin(), args.end());
        Process::Options o;
        o.env = env;
        o.env["DISPLAY"] = x.display();
        o.env["ZORVAN_BASE"] = buildBase();
        o.env["TMPDIR"] = tmp.path();
        o.keepStdinPipe = true;
        p = std::make_unique<Process>("uitest", argv, o);
        p->start();
    }
    ~UiTool() { shot(testName()); }

    // Evaluates a script in the tool; answers "code result".
    std::string eval(const std::string &script)
    {
        return celvane::test::evalInTool(*p, seq, script, milliseconds(15000));
    }
    std::string ok(const std::string &script)
    {
        std::string r = eval(script);
        EXPECT_EQ(r.substr(0, 2), "0 ") << script << " -> " << r;
        return r.size() >= 2 ? r.substr(2) : r;
    }
    void shot(const std::string &name) { x.screenshot(artifact(name)); }
    int sh(const std::string &cmd)
    {
        return system(("export DISPLAY=" + x.display() + "; { " + cmd + "; } >/dev/null 2>&1").c_str());
    }
    // Root coordinates of a widget's origin and its size.
    std::vector<int> geometry(const std::string &path)
    {
        std::istringstream in(ok("uitest geometry " + path));
        std::vector<int> v(6);
        for (int &i : v)
            in >> i;
        return v;
    }
    void click(int x0, int y0, int button = 1)
    {
        sh("xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " click " +
           std::to_string(button));
    }
};

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

// ---- options, exit codes and signals ---------------------------------------------

TEST(MotifFrame, OptionsAndUsage)
{
    struct Case {
        std::vector<std::string> args;
        std::string env;
        int code;
        std::string text;
    } cases[] = {
        {{"-h"}, "", 0, "This command creates a framework test tool.\nusage: uitest [options] target.\n"},
        {{"-help"}, "", 0, "-T[clmode]            Provide a Tcl prompt on standard input."},
        {{"--help"}, "", 0, "-T[clmode]            Provide a Tcl prompt on standard input."},
        {{"-v"}, "", 0, "Celvane"},
        {{}, "1", 1, "Standard X Toolkit options (e.g., -geometry) may also be given."},
    };
    Xvfb x;
    for (auto &c : cases) {
        std::vector<std::string> argv = {testProgram("uitest")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process::Options o;
        o.env = {{"DISPLAY", x.display()}, {"UITEST_ARGREQUIRED", c.env}};
        Process p("uitest", argv, o);
        p.start();
        EXPECT_EQ(exitCode(p.wait()), c.code) << c.args.size();
        EXPECT_NE(p.log().find(c.text), std::string::npos) << p.log();
    }
}

// Without a display the tool says which one it could not open (or that
// none is set) and ends with status 1: "Cannot open display" alone left a
// user to guess whether DISPLAY or the -display option was wrong.
TEST(MotifFrame, ADisplayThatCannotBeOpenedIsNamed)
{
    // A display number nobody serves here.
    int n = 900;
    struct stat st;
    while (n < 999 && stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0)
        n++;
    const std::string none = ":" + std::to_string(n);
    struct Case {
        std::vector<std::string> args;
        std::string display;   // "" unsets it
        std::string text;
    } cases[] = {
        {{}, none, "uitest: cannot open the X display \"" + none + "\""},
        {{"-display", none}, ":0.nonsense", "uitest: cannot open the X display \"" + none + "\""},
        {{}, "", "uitest: DISPLAY is not set: the tool's windows cannot be shown"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.display + " " + std::to_string(c.args.size()));
        std::vector<std::string> argv = {testProgram("uitest")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process::Options o;
        if (c.display.empty())
            o.unsetEnv.push_back("DISPLAY");
        else
            o.env["DISPLAY"] = c.display;
        Process p("uitest", argv, o);
        p.start();
        EXPECT_EQ(exitCode(p.wait()), 1);
        EXPECT_NE(p.log().find(c.text), std::string::npos) << p.log();
    }
}

TEST(MotifFrame, ArgumentsAndPipeMode)
{
    UiTool t({"req", "one", "two"}, {{"UITEST_ARGREQUIRED", "1"}});
    EXPECT_EQ(t.ok("list $uitestArg $argv [file tail $argv0] $tcl_interactive"),
              "req {one two} uitest 1");
    // On a pipe: no prompt, and OK results are not printed.
    t.p->send("set quiet 42\nnosuchcommand\n");
    t.ok("set x 1");
    EXPECT_EQ(t.p->log().find("tcl>"), std::string::npos);
    EXPECT_EQ(t.p->log().find("42"), std::string::npos);
    EXPECT_NE(t.p->log().find("invalid command name \"nosuchcommand\""), std::string::npos);
}

TEST(MotifFrame, StartupFileOnTheSearchPath)
{
    TempDir dir;
    mkdir((dir.path() + "/tcl").c_str(), 0700);
    dir.write("tcl/Default.tcl", "set startedFrom [info script]\n");
    UiTool t({}, {{"XFILESEARCHPATH", dir.path() + "/%T/%N%S"}});
    EXPECT_EQ(t.ok("set startedFrom"), dir.path() + "/tcl/Default.tcl");
    EXPECT_EQ(t.ok("uitest tclpath"), dir.path() + "/tcl/Default.tcl");
}

TEST(MotifFrame, PromptOnATerminal)
{
    Xvfb x;
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("ZORVAN_BASE", buildBase().c_str(), 1);
    std::string uitest = testProgram("uitest");
    char *argv[] = {uitest.data(), (char *)"-T", nullptr};
    int master = -1;
    pid_t pid = ptyBind(argv, &master);
    ASSERT_GT(pid, 0);
    std::string got;
    auto readFor = [&](const std::string &want) {
        for (int i = 0; i < 100 && got.find(want) == std::string::npos; i++) {
            struct pollfd pf = {master, POLLIN, 0};
            if (poll(&pf, 1, 100) > 0) {
                char b[256];
                ssize_t n = read(master, b, sizeof b);
                if (n > 0)
                    got.append(b, size_t(n));
            }
        }
        return got.find(want) != std::string::npos;
    };
    EXPECT_TRUE(readFor("tcl> "));
    ASSERT_EQ(write(master, "expr 6*7\n", 9), 9);
    EXPECT_TRUE(readFor("42\r\ntcl> "));
    ASSERT_EQ(write(master, "\004", 1), 1);
    EXPECT_TRUE(readFor("bye."));
    kill(pid, SIGTERM);
    int st;
    waitpid(pid, &st, 0);
    close(master);
}

TEST(MotifFrame, FatalSignalWithCoreFiles)
{
    UiTool t({}, {{"DORN_COREFILES", "1"}});
    t.ok("wsSync");
    t.p->send("uitest crash\n");
    int st = t.p->wait(milliseconds(10000));
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT) << st;
    EXPECT_NE(t.p->log().find("Default exiting (fatal internal error)."), std::string::npos);
}

TEST(MotifFrame, ExitCodesSignalsAndReasons)
{
    struct Case {
        std::string script;
        int signal;
        int code;
        std::string reason;
        bool exitHandlers;
    } cases[] = {
        {"exit 3", 0, 3, "(closed by user request)", false},
        {"exit", 0, 0, "(closed by user request)", true},
        {"", SIGINT, 0, "(interrupted by user)", true},
        {"", SIGTERM, 0, "(interrupted by user)", true},
        {"", SIGPIPE, 1, "(a subprocess exited)", false},
        {"uitest crash", 0, 1, "(fatal internal error)", false},
        {"uitest tty true", 0, 1, "(a subprocess exited)", false},
    };
    for (auto &c : cases) {
        UiTool t;
        t.ok("wsSync");
        if (!c.script.empty())
            t.p->send(c.script + "\n");
        if (c.signal)
            t.p->signal(c.signal);
        int st = t.p->wait(milliseconds(10000));
        EXPECT_EQ(exitCode(st), c.code) << c.script << c.signal;
        std::string log = t.p->log();
        EXPECT_NE(log.find("Default exiting " + c.reason + "."), std::string::npos) << log;
        EXPECT_EQ(log.find("exit handlers ran") != std::string::npos, c.exitHandlers) << log;
    }
}

// ---- terminal pane --------------------------------------------------------------------------

TEST(MotifTty, OutputControlsAndTypedInput)
{
    UiTool t({"-xrm", "*tty.translations: #override <Key>F5: ttySendChar(0x41)\\n"
                      "<Key>F6: ttyClearAll()"});
    EXPECT_EQ(t.eval("ttySend x"), "1 ERROR");
    std::string script = "printf 'abc\\rX\\n'; printf 'ab\\b\\bc\\n'; printf 'q\\000r\\007\\n'; "
                         "printf 'xyz\\b\\b1\\n'; exec cat";
    t.ok("uitest tty sh -c {" + script + "}");
    std::string text;
    for (int i = 0; i < 100; i++) {
        text = t.ok("uitest ttytext");
        if (text.find("x1z") != std::string::npos)
            break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_EQ(text, "Xbc\ncb\nqr\nx1z\n");
    t.ok("ttySend {from-tcl\n}");
    auto w = t.geometry("mainForm.ttySW.tty");
    t.click(w[4] + 20, w[5] + 20);
    t.sh("xdotool type typed");
    t.sh("xdotool key Return");
    for (int i = 0; i < 100; i++) {
        text = t.ok("uitest ttytext");
        if (text.find("typed\ntyped") != std::string::npos)
            break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    // Each line twice: the terminal's echo, then cat's copy.
    EXPECT_NE(text.find("from-tcl\nfrom-tcl\n"), std::string::npos) << text;
    EXPECT_NE(text.find("typed\ntyped\n"), std::string::npos) << text;
    // The pane's own actions, bound through resources: a key that sends a
    // chosen character, and one that empties the pane.
    t.sh("xdotool key F5");
    for (int i = 0; i < 100 && text.find("\nA") == std::string::npos; i++) {
        std::this_thread::sleep_for(milliseconds(50));
        text = t.ok("uitest ttytext");
    }
    EXPECT_NE(text.find("typed\nA"), std::string::npos) << text;
    t.shot("tty");
    t.sh("xdotool key F6");
    for (int i = 0; i < 100 && !text.empty(); i++) {
        std::this_thread::sleep_for(milliseconds(50));
        text = t.ok("uitest ttytext");
    }
    EXPECT_EQ(text, "");
    t.p->send("ttySend {\n}; ttySend \\004\n");
    EXPECT_EQ(exitCode(t.p->wait()), 1);
    EXPECT_NE(t.p->log().find("(a subprocess exited)"), std::string::npos);
}

// Output with letters beyond ASCII. In a locale of single-byte letters
// and in a UTF-8 one, each UTF-8 letter shows as one letter, also when a
// read ends inside it (ten of them end where ten plain letters do, not
// twice as far); in the UTF-8 locale a Latin-1 byte no longer ends the
// text the pane keeps: the rest of its line shows.
TEST(MotifTty, OutputBeyondAsciiShowsWhole)
{
    for (std::string locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        UiTool t({}, {{"LC_ALL", locale}});
        std::string accented;
        for (int i = 0; i < 9; i++)
            accented += "\\303\\251";
        // The first letter's two bytes come in two writes, a read apart:
        // the second waits until the pane has shown the first write.
        const std::string go = t.tmp.file("go");
        ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
        std::string script = "printf 'Latin-1 \\351 kept\\n\\n\\303'; read x < " + go + "; printf '\\251" +
                             accented + "\\n\\nXXXXXXXXXX\\n'; exec cat";
        XWatch watch(t.x.display());
        t.ok("uitest tty sh -c {" + script + "}");
        std::string text;
        watch.waitFor([&] { return (text = t.ok("uitest ttytext")).find(" kept\n") != std::string::npos; });
        EXPECT_NE(text.find(" kept\n"), std::string::npos) << text;
        {
            // Opened without waiting: a shell that never came to read
            // fails the test instead of holding it.
            int fd = open(go.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(fd, 0) << go;
            EXPECT_EQ(write(fd, "\n", 1), 1);
            close(fd);
        }
        watch.waitFor([&] { return (text = t.ok("uitest ttytext")).find("XXXXXXXXXX\n") != std::string::npos; });
        auto w = t.geometry("mainForm.ttySW.tty");
        const int in = 4;   // inside the pane's shadow
        // The lines of ink (accents joined to their letters), and where each ends.
        std::vector<std::pair<int, int>> rows;
        watch.waitFor([&] {
            rows.clear();
            for (auto r : watch.darkRows(w[4] + in, w[5] + in, w[2] - 2 * in, w[3] - 2 * in))
                if (!rows.empty() && r.first - rows.back().second < 6)
                    rows.back().second = r.second;
                else
                    rows.push_back(r);
            return rows.size() >= 3;
        });
        ASSERT_GE(rows.size(), 3u);
        auto inkEnd = [&](std::pair<int, int> r) {
            std::vector<unsigned long> px =
                watch.pixels(w[4] + in, w[5] + in + r.first, w[2] - 2 * in, r.second - r.first + 1);
            int end = -1;
            for (size_t i = 0; i < px.size(); i++)
                if (((px[i] >> 16) & 0xff) + ((px[i] >> 8) & 0xff) + (px[i] & 0xff) < 200)
                    end = std::max(end, int(i % size_t(w[2] - 2 * in)));
            return end;
        };
        int accentedEnd = inkEnd(rows[1]), plainEnd = inkEnd(rows[2]);
        t.shot("tty-letters-" + locale);
        EXPECT_GT(plainEnd, 30);
        EXPECT_NEAR(accentedEnd, plainEnd, 3) << "ten accented letters end at " << accentedEnd
                                              << ", ten plain ones at " << plainEnd;
    }
}

// ---- viewer -----------------------------------------------------------------------------------

TEST(MotifViewer, ScrollingSelectionAndActions)
{
    UiTool t;
    t.ok("uitest lines 0");
    EXPECT_EQ(t.ok("uitest vbar"), "0");
    t.ok("uitest lines 30");
    int rows = std::stoi(t.ok("uitest rows"));
    EXPECT_EQ(t.ok("uitest vbar"), "1");
    t.ok("uitest scroll 1000");
    EXPECT_EQ(t.ok("uitest top"), std::to_string(30 - rows));
    t.ok("uitest scroll 0");
    t.ok("uitest show 25");
    EXPECT_EQ(t.ok("uitest top"), std::to_string(std::min(25 - rows / 2, 30 - rows)));
    t.ok("uitest scroll 0");
    t.ok("uitest text 1 {alpha beta;gamma}");
    t.ok("uitest text 2 {a [b] {c;d}}");
    std::istringstream in(t.ok("uitest metrics"));
    int lh, cw;
    in >> lh >> cw;
    auto v = t.geometry("mainForm.viewerFrame.viewerForm.viewerText");
    // "beta" starts at column 6 of line 1; the text starts two cells in.
    t.click(v[4] + 2 * cw + 7 * cw + cw / 2, v[5] + lh + lh / 2 + 2);
    EXPECT_EQ(t.ok("uitest selection"), "beta");
    // The PRIMARY selection as another client reads it.
    {
        Display *d = XOpenDisplay(t.x.display().c_str());
        ASSERT_NE(d, nullptr);
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        Atom prop = XInternAtom(d, "UITEST_SEL", False);
        XConvertSelection(d, XA_PRIMARY, XA_STRING, prop, w, CurrentTime);
        XEvent e;
        bool got = false;
        for (int i = 0; i < 100 && !got; i++) {
            while (XPending(d) && !got) {
                XNextEvent(d, &e);
                got = e.type == SelectionNotify;
            }
            if (!got)
                std::this_thread::sleep_for(milliseconds(30));
        }
        ASSERT_TRUE(got);
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char *data = nullptr;
        XGetWindowProperty(d, w, prop, 0, 100, True, AnyPropertyType, &type, &format, &n, &after,
                           &data);
        EXPECT_EQ(std::string(data ? reinterpret_cast<char *>(data) : "", n), "beta");
        if (data)
            XFree(data);
        XCloseDisplay(d);
    }
    // A blank at the end of a line selects nothing.
    t.click(v[4] + 2 * cw + 16 * cw + cw / 2, v[5] + lh + lh / 2 + 2);
    EXPECT_EQ(t.ok("uitest selection"), "beta");
    // Drops onto the view: the text and the name of the line, each one word.
    t.ok("uitest drop {echo view-drop:}");
    t.ok("toolBarItemCreate src button {} dragText");
    t.ok("proc dragText {x y} {return {x [y] z}}");
    auto src = t.geometry("mainForm.topForm.toolBar.src");
    v = t.geometry("mainForm.viewerFrame.viewerForm.viewerText");   // the tool bar grew
    t.sh("xdotool mousemove " + std::to_string(src[4] + 4) + " " + std::to_string(src[5] + 4) +
         " mousedown 2 sleep 0.2 mousemove " + std::to_string(src[4] + 30) + " " +
         std::to_string(src[5] + 40) + " sleep 0.2 mousemove " + std::to_string(v[4] + 30) + " " +
         std::to_string(v[5] + 4 * lh + lh / 2) + " sleep 0.3 mouseup 2");
    EXPECT_TRUE(t.p->waitForLine("view-drop:x [y] z|line4")) << t.p->log();
    // Right button: ActOnLine with the name under the pointer, data as one word.
    t.click(v[4] + 20, v[5] + 2 * lh + lh / 2 + 2, 3);
    EXPECT_TRUE(t.p->waitForLine("line2"));
    // A mark dragged out of the view carries the drag binding's answer for it.
    t.ok("uitest mark 3 bp expand");
    t.ok("uitest dragbinding {string toupper}");
    t.ok("toolBarItemCreate sink button {} {} {echo mark-drop:}");
    auto sink = t.geometry("mainForm.topForm.toolBar.sink");
    v = t.geometry("mainForm.viewerFrame.viewerForm.viewerText");
    t.shot("viewer-marks");
    t.sh("xdotool mousemove " + std::to_string(v[4] + 5) + " " + std::to_string(v[5] + 3 * lh + lh / 2 + 2) +
         " mousedown 2 sleep 0.2 mousemove " + std::to_string(v[4] + 40) + " " +
         std::to_string(v[5] + 20) + " sleep 0.2 mousemove " + std::to_string(sink[4] + 5) + " " +
         std::to_string(sink[5] + 5) + " sleep 0.3 mouseup 2");
    EXPECT_TRUE(t.p->waitForLine("mark-drop:BP")) << t.p->log();
    // Long lines bring the horizontal bar; short ones take it away.
    EXPECT_EQ(t.ok("uitest hbar"), "0");
    t.ok("uitest text 0 [string repeat x 300]; uitest lines 30");
    EXPECT_EQ(t.ok("uitest hbar"), "1");
    t.ok("uitest text 0 short; uitest lines 30");
    EXPECT_EQ(t.ok("uitest hbar"), "0");
    t.ok("uitest lines 3000");
    t.ok("uitest scroll 2990");
    t.shot("viewer");
}

// Lines in UTF-8, as sources are today: an accented letter of two bytes is
// drawn as one letter (ten of them end where ten plain letters do, not
// twice as far), and a click on a word behind them selects that word, not
// the letters at the click's byte.
TEST(MotifViewer, Utf8LinesShowOneLetterALetter)
{
    UiTool t;
    t.ok("uitest lines 6");
    t.ok("uitest text 0 [string repeat \\u00e9 10]");   // two bytes each in the line
    t.ok("uitest text 2 XXXXXXXXXX");
    t.ok("uitest text 4 \"\\u00e9\\u00e9\\u00e9\\u00e9 word\"");
    std::istringstream in(t.ok("uitest metrics"));
    int lh, cw;
    in >> lh >> cw;
    auto v = t.geometry("mainForm.viewerFrame.viewerForm.viewerText");
    XWatch watch(t.x.display());
    // Where the ink of a line ends, from the view's left edge.
    auto inkEnd = [&](int line) {
        std::vector<unsigned long> px = watch.pixels(v[4], v[5] + line * lh, v[2], lh);
        int end = -1;
        for (size_t i = 0; i < px.size(); i++)
            if (((px[i] >> 16) & 0xff) + ((px[i] >> 8) & 0xff) + (px[i] & 0xff) < 200)
                end = std::max(end, int(i % size_t(v[2])));
        return end;
    };
    int accented = -1, plain = -1;
    watch.waitFor([&] { return (plain = inkEnd(2)) > 0 && (accented = inkEnd(0)) > 0; }, 10000);
    t.shot("viewer-utf8");
    EXPECT_GT(plain, 8 * cw);
    EXPECT_NEAR(accented, plain, cw / 2) << "ten accented letters end at " << accented << ", ten plain ones at "
                                         << plain;
    // "word" starts at letter 5 of line 4; the text starts two cells in.
    t.click(v[4] + 2 * cw + 5 * cw + cw / 2, v[5] + 4 * lh + lh / 2 + 2);
    EXPECT_EQ(t.ok("uitest selection"), "word");
}

// ---- busy animation ----------------------------------------------------------------------------

TEST(MotifBusy, FourStylesMoveInTheBusyBox)
{
    for (int style = 0; style < 4; style++) {
        UiTool t({"-xrm", "*busyAnimationStyle: " + std::to_string(style), "-xrm",
                  "*busyAnimDelayUsec: 50000"});
        t.ok("wsSync");
        EXPECT_EQ(t.geometry("mainForm.topForm.busyBox")[2], 40);
        std::string box = t.ok("uitest window mainForm.topForm.busyBox");
        t.ok("wsBusyAnimation on");
        std::set<std::string> seen;
        for (int i = 0; i < 40 && seen.size() < 3; i++) {
            std::this_thread::sleep_for(milliseconds(60));
            std::string f = t.p->dir() + "/b" + std::to_string(i) + ".xwd";
            t.sh("xwd -id " + box + " -silent -out " + f);
            std::string img = readFile(f);
            seen.insert(img);
        }
        t.ok("wsBusyAnimation off");
        EXPECT_GE(seen.size(), 3u) << "style " << style;
        if (style == 3) {
            std::istringstream in(t.ok("uitest frame"));
            int counter, frames;
            in >> counter >> frames;
            EXPECT_EQ(frames, 8);
        }
        t.shot("busy-style" + std::to_string(style));
    }
}

// ---- Tcl glue -------------------------------------------------------------------------

TEST(MotifTcl, CommandsErrorsAndRestart)
{
    UiTool t;
    struct Case {
        std::string script, expect;
    } cases[] = {
        {"exit 1 2", "1 Usage: exit [exitcode]"},
        {"exit x", "1 expected integer but got \"x\""},
        {"delayedEval 0 {puts no}", "1 delay must be >0 milliseconds."},
        {"delayedEval", "1 usage: delayedEval time(msec) expr"},
        {"wsBusyAnimation maybe", "1 expecting \"on\" or \"off\""},
        {"wsBusyAnimation", "0 off"},
        {"wsBusyAnimation on; wsBusyAnimation", "0 on"},
        {"wsBusyAnimation off; wsBusyAnimation", "0 off"},
        {"wsSync 1", "1 usage: wsSync"},
        {"wsWindowIconic 0x1", "1 request failed"},
        {"ttySend", "1 Usage: ttySend text"},
        {"ttySend hello", "1 ERROR"},
        {"wsTitleSet", "1 Usage: wsTitleSet title"},
        {"uitest tclpath", "0 "},
        {"llength [info commands chart*]", "0 7"},
    };
    for (auto &c : cases)
        EXPECT_EQ(t.eval(c.script), c.expect) << c.script;

    t.ok("delayedEval 50 {puts later-done}");
    EXPECT_TRUE(t.p->waitForLine("later-done"));

    // Errors of call-backs: errorInfo on standard error, a handler, a hook.
    t.ok("delayedEval 10 {error first-failure}");
    EXPECT_TRUE(t.p->waitForLine("first-failure\n    while executing"));
    t.ok("proc topLevelErrorHandler {m} {puts handled:$m}");
    t.ok("delayedEval 10 {error second-failure}");
    EXPECT_TRUE(t.p->waitForLine("handled:second-failure"));
    t.ok("proc topLevelErrorHandler {m} {error handler-broke}");
    t.ok("delayedEval 10 {error third-failure}");
    EXPECT_TRUE(t.p->waitForLine("handler-broke"));
    t.ok("uitest errorhook on");
    t.ok("delayedEval 10 {error fourth-failure}");
    EXPECT_TRUE(t.p->waitForLine("hook: fourth-failure"));

    t.ok("wsHierarchy");
    EXPECT_TRUE(t.p->waitForLine(" uitest [ApplicationShell]\n     mainForm [XmForm]\n"));
    auto dropText = t.geometry("mainForm.dropText");
    t.p->send("puts picked-widget:[wsObjectSelect]\n");
    std::this_thread::sleep_for(milliseconds(300));
    t.click(dropText[4] + 10, dropText[5] + 5);
    EXPECT_TRUE(t.p->waitForLine("picked-widget:dropText"));

    // Window facts against xwininfo.
    std::string id = t.ok("wsWindowId");
    EXPECT_EQ(t.ok("wsWindowIconic " + id), "0");
    std::string geom = t.ok("wsWindowGeom " + id);
    std::string out = t.p->dir() + "/xwininfo.txt";
    t.sh("xwininfo -id " + id + " > " + out);
    std::string info = readFile(out);
    EXPECT_NE(info.find("-geometry " + geom), std::string::npos) << geom << "\n" << info;

    // The restart list: arguments of the new process, and an empty list.
    EXPECT_EQ(t.ok("wsArgv"), testProgram("uitest") + " -T");
    t.ok("wsArgv {}");
    EXPECT_EQ(t.eval("wsRestart"), "1 restart failed");
    EXPECT_EQ(t.ok("wsSync"), "");   // the tool goes on with its display
    t.ok(std::string("wsArgv {") + testProgram("uitest") + " -T}");
    t.p->send("wsRestart extra-word\n");
    EXPECT_EQ(t.ok("set argv"), "extra-word");
}

// ---- dialogs ------------------------------------------------------------------------------

TEST(MotifDialogs, DescriptionsValuesAndAttachments)
{
    UiTool t;
    std::string help = "\nDialog item syntax:";
    struct Case {
        std::string items, error;
    } errors[] = {
        {"{text}", "item 0: each item requires a type and a name."},
        {"{label a} {slider b}", "item 1: unknown item type"},
        {"{text a -top @}", "item 0, top side: invalid attachment target"},
        {"{text a} {text b -left zz}", "item 1, left side: invalid attachment target"},
        {"{text a -x}", "missing argument"},
        {"{button a cb extra}", "item 0: extra arguments present"},
    };
    for (auto &c : errors) {
        std::string r = t.eval("dialogCreate bad {" + c.items + "}");
        EXPECT_EQ(r.substr(0, 2 + c.error.size() + help.size()), "1 " + c.error + help) << c.items;
    }
    EXPECT_EQ(t.eval("dialogPost bad"), "0 ");   // nothing was created
    EXPECT_EQ(t.eval("dialogGetValue nod x"), "1 dialog not found");

    t.ok("dialogCreate d {{text name} {boolean flag} {list pick {puts picked}} "
         "{value shown -left name+20 -top .} {button go -top pick {puts went}} {multitext notes -left 50 -top shown}}");
    EXPECT_EQ(t.eval("dialogGetValue d name"), "1 a dialog does not have values until it is posted");
    t.ok("dialogSetValue d name alpha pick {x {y z} w} shown 7");
    EXPECT_EQ(t.eval("dialogSetValue d go 1"), "1 dialog item does not take a value");
    EXPECT_EQ(t.eval("dialogSetValue d nothere 1"), "1 cannot find named item");
    t.ok("dialogPost d");
    EXPECT_EQ(t.ok("uitest dialogtop d"), "tclDialog");
    EXPECT_EQ(t.ok("dialogGetValue d name"), "alpha");
    EXPECT_EQ(t.ok("dialogGetValue d -enum pick"), "x {y z} w");
    EXPECT_EQ(t.ok("dialogGetValue d shown name"), "7 alpha");
    t.ok("dialogListSelect d pick {y z}");
    EXPECT_EQ(t.ok("dialogGetValue d pick"), "y z");
    EXPECT_EQ(t.eval("dialogListSelect d name x"), "1 named item not list");
    for (auto [v, want] : std::vector<std::pair<std::string, std::string>>{
             {"true", "1"}, {"0", "0"}, {"false", "0"}, {"1", "1"}, {"yes", "0"}, {"T", "1"}}) {
        t.ok("dialogSetValue d flag " + v);
        EXPECT_EQ(t.ok("dialogGetValue d flag"), want) << v;
    }
    t.ok("dialogSetValues d {beta 1 {} 9 {two lines}}");
    EXPECT_EQ(t.ok("dialogGetValues d"), "beta 1 {} 9 {two lines}");

    // Attachments: "shown" 20 pixels right of "name", "notes" at 50 % of the form.
    auto name = t.geometry("tclDialog.d.form");
    auto shown = t.geometry("tclDialog.d.valueForm");
    auto form = t.geometry("tclDialog.d");
    auto notes = t.geometry("tclDialog.d*notes");
    EXPECT_EQ(shown[0], name[0] + name[2] + 20);
    EXPECT_EQ(shown[1], 5);
    EXPECT_NEAR(notes[4] - form[4], form[2] / 2 + 5, 2);
    t.shot("dialog-popup");

    // The button's call-back and a main-area dialog.
    auto go = t.geometry("tclDialog.d.go");
    t.click(go[4] + go[2] / 2, go[5] + go[3] / 2);
    EXPECT_TRUE(t.p->waitForLine("went"));
    t.ok("dialogCreate main {{label hello} {text entry -top . -left hello}}");
    t.ok("dialogPost main");
    EXPECT_EQ(t.ok("uitest dialogtop main"), "");
    auto hello = t.geometry("mainForm.mainDialog.main.hello");
    auto entry = t.geometry("mainForm.mainDialog.main.form");
    EXPECT_EQ(entry[0], hello[0] + hello[2] + 5);
    // A new description under an existing name replaces it, even a bad one.
    t.ok("dialogCreate d2 {{label a}}");
    EXPECT_EQ(t.eval("dialogCreate d2 {{nonsense a}}").substr(0, 27), "1 item 0: unknown item type");
    EXPECT_EQ(t.eval("dialogGetValues d2"), "1 dialog not found");
    t.ok("dialogDestroy d");
    EXPECT_EQ(t.eval("dialogGetValues d"), "1 dialog not found");
}

// ---- hierarchies ---------------------------------------------------------------------------

TEST(MotifHierarchy, StructureValuesClicksAndCallbacks)
{
    UiTool t;
    EXPECT_EQ(t.eval("hierarchyCreate"), "1 Expecting hierarchy name");
    EXPECT_EQ(t.eval("hierarchyPost nope"), "1 hierarchy not found");
    t.ok("hierarchyCreate -destroy {echo closed:} h {echo cb:}");
    EXPECT_EQ(t.eval("hierarchySetValues h {1}"), "1 ERROR");
    t.ok("hierarchySetStructure h {a {b {c d}} *:e}");
    t.ok("hierarchySetValues h {1 {2 3} 4}");
    t.ok("hierarchyPost h");
    EXPECT_EQ(t.ok("hierarchyIsDisplayed h"), "1");
    EXPECT_EQ(t.ok("hierarchyList"), "h");
    t.ok("hierarchyPrint h");
    EXPECT_TRUE(t.p->waitForLine("    (5)\n   a = 1\n - b\n        (2)\n       c = 2\n       d = 3\n*  e = 4\n"))
        << t.p->log();
    t.shot("hierarchy");
    auto v = t.geometry("h.viewerForm.viewerText");
    std::istringstream m(t.ok("uitest metrics"));
    (void)m;
    // Rows are one line height apart; find it from the view's font through a click on each row.
    int lh = 13;
    {
        std::istringstream in(t.ok("expr 0"));
        (void)in;
    }
    auto clickLine = [&](int line) { t.click(v[4] + 40, v[5] + line * lh + lh / 2 + 2); };
    clickLine(3);   // d, under b
    EXPECT_TRUE(t.p->waitForLine("cb:d = 3|b\n")) << t.p->log();
    clickLine(1);   // b collapses
    t.ok("hierarchyPrint h");
    EXPECT_TRUE(t.p->waitForLine("    (3)\n   a = 1\n + b\n"));
    // Generated nodes, changed values, highlights.
    t.ok("hierarchySetStructure h {+ {x y}}");
    t.ok("hierarchySetValues h {{1 2} {3 4}}");
    t.ok("hierarchySetValues h {{1 5}}");
    t.ok("hierarchyHighlight h {0 y}");
    t.ok("hierarchyPrint h");
    EXPECT_TRUE(t.p->waitForLine("   #(3)\n - 0\n        (2)\n       x = 1\n      !y = 5\n")) << t.p->log();
    EXPECT_EQ(t.ok("uitest hieradd ext {puts ext}"), "0");
    EXPECT_EQ(t.ok("uitest hieradd ext {puts ext}"), "-1");
    EXPECT_EQ(t.ok("hierarchyIsDisplayed ext"), "0");
    t.ok("foreach n {ha hb hc} {hierarchyCreate $n}");
    EXPECT_EQ(t.ok("hierarchyList"), "hc hb ha ext h");
    t.ok("hierarchyDestroy h");
    EXPECT_EQ(t.ok("hierarchyExists h"), "0");
}

// ---- menus, tool bars, text windows, notices, drag and drop ----------------------------------

TEST(MotifObjects, MenusToolBarsTextWindowsNotices)
{
    UiTool t({"-xrm", "*tw.translations: #override <Btn3Down>: TextWindowAction(lineHit)"});
    t.ok("proc lineHit {text} {puts line:$text}");
    t.ok("menuCreate File F");
    t.ok("menuCreate File|More M");
    t.ok("menuCreate Orphan|Child C");
    EXPECT_EQ(t.eval("menuButtonCreate Nope x"), "1 menu not found");
    t.ok("menuButtonCreate File Hello H {puts menu-hello}");
    t.ok("menuButtonCreate File sep");
    auto bar = t.geometry("mainForm.topForm.menuBar.File");
    EXPECT_EQ(t.geometry("mainForm.topForm.menuBar.Child")[2] > 0, true);
    t.click(bar[4] + 5, bar[5] + 5);
    std::this_thread::sleep_for(milliseconds(300));
    t.shot("menu-open");
    auto item = t.geometry("mainForm.topForm.menuBar.popup_File.File.Hello");
    t.click(item[4] + 5, item[5] + 5);
    EXPECT_TRUE(t.p->waitForLine("menu-hello"));

    EXPECT_EQ(t.eval("toolBarItemCreate x slider y"), "1 ERROR");
    t.ok("proc dragText {x y} {return $::dragged}");
    t.ok("toolBarItemCreate go button {puts tool-go} dragText");
    t.ok("toolBarItemCreate gap space");
    t.ok("toolBarItemCreate stop button {puts tool-stop} {} {echo dropped:}");
    t.ok("toolBarItemCreate plain button {puts plain}");
    auto go = t.geometry("mainForm.topForm.toolBar.go");
    t.click(go[4] + 4, go[5] + 4);
    EXPECT_TRUE(t.p->waitForLine("tool-go"));

    // A drag from "go" (its binding answers the text) onto "stop" and onto
    // the registered text; a drop on "plain" is refused.
    t.ok("set ::dragged {a [exit 9] {b;c}}");
    auto stop = t.geometry("mainForm.topForm.toolBar.stop");
    auto drag = [&](std::vector<int> to) {
        t.sh("xdotool mousemove " + std::to_string(go[4] + 4) + " " + std::to_string(go[5] + 4) +
             " mousedown 2 sleep 0.2 mousemove " + std::to_string(go[4] + 20) + " " +
             std::to_string(go[5] + 30) + " sleep 0.2 mousemove " + std::to_string(to[4] + 5) + " " +
             std::to_string(to[5] + 5) + " sleep 0.3 mouseup 2");
        std::this_thread::sleep_for(milliseconds(500));
    };
    drag(stop);
    EXPECT_TRUE(t.p->waitForLine("dropped:a [exit 9] {b;c}")) << t.p->log();
    t.ok("uitest droptext {echo text-drop:}");
    drag(t.geometry("mainForm.dropText"));
    EXPECT_TRUE(t.p->waitForLine("text-drop:a [exit 9] {b;c}")) << t.p->log();
    drag(t.geometry("mainForm.topForm.toolBar.plain"));
    EXPECT_EQ(t.ok("set x alive"), "alive");
    EXPECT_EQ(t.p->log().find("plain"), std::string::npos);

    // Text windows.
    t.ok("textWindowCreate tw -size 400 200");
    t.ok("textWindowCreate tw -size 100 100");
    EXPECT_EQ(t.eval("textWindowSet nope x"), "1 text window not found");
    EXPECT_EQ(t.ok("textWindowIsDisplayed tw"), "0");
    t.ok("textWindowSet tw {first line\nTotal: 3\n}");
    t.ok("textWindowAppend tw {appended}");
    t.ok("textWindowPost tw");
    EXPECT_EQ(t.ok("textWindowIsDisplayed tw"), "1");
    auto tw = t.geometry("textWindow.twSW.tw");
    EXPECT_EQ(t.geometry("textWindow")[2], 400);
    t.shot("textwindow");
    std::istringstream m(t.ok("uitest metrics"));
    int lh = 13;
    t.click(tw[4] + 30, tw[5] + 10, 3);
    EXPECT_TRUE(t.p->waitForLine("line:first line")) << t.p->log();
    t.click(tw[4] + 30, tw[5] + 10 + lh, 3);   // "Total:" lines run nothing
    t.click(tw[4] + 30, tw[5] + 10 + 2 * lh, 3);
    EXPECT_TRUE(t.p->waitForLine("line:appended")) << t.p->log();
    EXPECT_EQ(t.p->log().find("line:Total"), std::string::npos);
    // Ctrl+Shift+button 3 on the menu bar shows the credits.
    auto mb = t.geometry("mainForm.topForm.menuBar");
    t.sh("xdotool mousemove " + std::to_string(mb[4] + mb[2] - 20) + " " + std::to_string(mb[5] + 5) +
         " keydown ctrl keydown shift click 3 keyup shift keyup ctrl");
    EXPECT_EQ(t.ok("after 300; textWindowIsDisplayed credits"), "1");

    // Notices: OK, Cancel and the window manager's close; each answers its own post.
    EXPECT_EQ(t.eval("noticePost bogus x"), "1 invalid notice type");
    EXPECT_EQ(t.eval("noticeUnpost bogus"), "1 invalid notice type");
    EXPECT_EQ(t.ok("noticePost delay {working...}"), "1");
    t.ok("noticeUnpost delay");
    for (auto [how, want] : std::vector<std::pair<std::string, std::string>>{
             {"OK", "1"}, {"Cancel", "0"}, {"close", "0"}}) {
        t.p->send("puts answer-" + how + ":[noticePost question {Go on?} Yes No]\n");
        std::this_thread::sleep_for(milliseconds(500));
        if (how == "close") {
            // What a window manager sends when the user closes the window.
            Window w = std::stoul(t.ok("uitest window question-dialog_popup"));
            Display *d = XOpenDisplay(t.x.display().c_str());
            ASSERT_NE(d, nullptr);
            // titled by its kind, not by the widget's name
            char *title = nullptr;
            XFetchName(d, w, &title);
            EXPECT_STREQ(title ? title : "", "Question");
            if (title)
                XFree(title);
            XCloseDisplay(d);
            celvane::test::XWatch(t.x.display()).wmClose(w);
        } else {
            auto b = t.geometry("question-dialog_popup.question-dialog." + how);
            t.click(b[4] + b[2] / 2, b[5] + b[3] / 2);
        }
        EXPECT_TRUE(t.p->waitForLine("answer-" + how + ":" + want)) << t.p->log();
    }
    // A notice posted while another waits: each gets its own answer.
    t.p->send("puts outer:[noticePost question {Outer?} Yes No]\n");
    std::this_thread::sleep_for(milliseconds(400));
    t.p->send("puts inner:[noticePost error {Inner}]\n");
    std::this_thread::sleep_for(milliseconds(400));
    t.shot("notices");
    auto okb = t.geometry("error-dialog_popup.error-dialog.OK");
    t.click(okb[4] + okb[2] / 2, okb[5] + okb[3] / 2);
    EXPECT_TRUE(t.p->waitForLine("inner:1"));
    auto nob = t.geometry("question-dialog_popup.question-dialog.Cancel");
    t.click(nob[4] + nob[2] / 2, nob[5] + nob[3] / 2);
    EXPECT_TRUE(t.p->waitForLine("outer:0")) << t.p->log();
}

TEST(MotifBusy, PainterDrawsWhileARequestWaits)
{
    UiTool t({"-xrm", "*busyAnimationStyle: 2", "-xrm", "*busyAnimDelayUsec: 50000"},
             {{"CELVANE_SOURCE", sourcePath("")}});
    EXPECT_EQ(t.ok("source " + sourcePath("tools/motif/framework/tests/busyrig.tcl") +
                   "; string trim [memBlockGet -l [zpxMemRead $tableAddr 8]]"),
              "0x00000001 0x00000002");
    int sim = std::stoi(t.ok("set simPid"));
    int paintedBefore = std::stoi(t.ok("uitest painted"));
    std::string box = t.ok("uitest window mainForm.topForm.busyBox");
    kill(sim, SIGSTOP);
    t.p->send("set t0 [clock milliseconds]; set rc [catch {zpxMemRead -timeout 6 $tableAddr 4} m]; "
              "puts \"request:$rc after [expr {[clock milliseconds] - $t0}] ms: $m\"\n");
    std::this_thread::sleep_for(milliseconds(200));
    // Screenshots while the request waits (the tool's loop does not run).
    std::set<std::string> seen;
    for (int i = 0; i < 80 && t.p->log().find("request:") == std::string::npos; i++) {
        std::string f = t.p->dir() + "/slow" + std::to_string(i) + ".xwd";
        t.sh("xwd -id " + box + " -silent -out " + f);
        if (t.p->log().find("request:") == std::string::npos)
            seen.insert(readFile(f));
        if (i == 3)
            t.shot("busy-request");
        std::this_thread::sleep_for(milliseconds(60));
    }
    kill(sim, SIGCONT);
    EXPECT_TRUE(t.p->waitForLine("request:1")) << t.p->log();
    // Nothing but the busy box moves while the request waits: it changed
    // between screenshots, and the painter drew a frame every delay or so.
    EXPECT_GE(seen.size(), 3u);
    EXPECT_GE(std::stoi(t.ok("uitest painted")) - paintedBefore, 20);
    EXPECT_EQ(t.ok("wsBusyAnimation"), "off");   // the loop answers again
    t.p->send("exit\n");
    EXPECT_EQ(exitCode(t.p->wait(milliseconds(20000))), 0);
}

TEST(MotifBusy, LongScriptsAnimateBetweenCommands)
{
    UiTool t({"-xrm", "*busyAnimationStyle: 1", "-xrm", "*busyAnimDelayUsec: 50000"});
    std::string box = t.ok("uitest window mainForm.topForm.busyBox");
    t.p->send("set t0 [clock milliseconds]; while {[clock milliseconds] - $t0 < 4000} {incr n}; "
              "puts long-done\n");
    std::this_thread::sleep_for(milliseconds(200));
    std::set<std::string> seen;
    for (int i = 0; i < 60 && t.p->log().find("long-done") == std::string::npos; i++) {
        std::string f = t.p->dir() + "/long" + std::to_string(i) + ".xwd";
        t.sh("xwd -id " + box + " -silent -out " + f);
        if (t.p->log().find("long-done") == std::string::npos)
            seen.insert(readFile(f));
        std::this_thread::sleep_for(milliseconds(60));
    }
    EXPECT_TRUE(t.p->waitForLine("long-done"));
    EXPECT_GE(seen.size(), 3u);
}

TEST(MotifBusy, NoBoxWithoutTheAnimation)
{
    UiTool t({"-xrm", "*busyAnimation: False"});
    EXPECT_EQ(t.eval("uitest geometry mainForm.topForm.busyBox"), "1 no such widget");
    auto form = t.geometry("mainForm.topForm");
    auto bar = t.geometry("mainForm.topForm.menuBar");
    EXPECT_EQ(bar[0] + bar[2], form[2]);   // the menu bar reaches the right edge
    t.ok("wsBusyAnimation on; after 1; wsBusyAnimation off");
}

// ---- colours ----------------------------------------------------------------------------------

// The nearest-colour policies convert every colour of the tool, the
// toolkit's default foreground and background among them, and the tool
// comes up and answers.
TEST(MotifColours, EveryColormapPolicyStarts)
{
    for (const char *policy : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("celvaneColormapPolicy ") + policy);
        UiTool t({"-xrm", std::string("*celvaneColormapPolicy: ") + policy, "-xrm", "*mainForm.background: SteelBlue",
                  "-xrm", "*foreground: XtDefaultForeground"});
        t.ok("set x 1");
        EXPECT_TRUE(t.p->running()) << t.p->log();
        EXPECT_EQ(t.p->log().find("Cannot allocate"), std::string::npos) << t.p->log();
    }
}

// ---- list boxes and charts ----------------------------------------------------------------------

TEST(MotifLists, ListBoxesAndCharts)
{
    UiTool t;
    EXPECT_EQ(t.eval("listBoxAddItems nope {a}"), "1 list box not found");
    EXPECT_EQ(t.eval("listBoxAddItems"), "1 usage: listBoxSet name value");
    t.ok("listBoxAddItems testList {a {b [c]}}");
    t.ok("listBoxUpdateItems testList {x {y;z} w}");
    EXPECT_EQ(t.ok("uitest listitems"), "x {y;z} w");
    t.ok("listBoxSelect testList w");
    EXPECT_EQ(t.ok("uitest listselected"), "3");
    auto l = t.geometry("mainForm.testListSW.testList");
    t.click(l[4] + 10, l[5] + 22);
    EXPECT_TRUE(t.p->waitForLine("picked:y;z")) << t.p->log();
    t.ok("listBoxUpdateItems testList {}");
    EXPECT_EQ(t.ok("uitest listitems"), "");

    EXPECT_EQ(t.eval("chartSetValues nope {}"), "1 chart not found");
    EXPECT_NE(t.eval("chartSetQuantities embedded \"{a}b\"").find(" error in quantity list"), std::string::npos);
    t.ok("chartSetQuantities embedded {{cpu} {mem 0 512} {low 10 20}}");
    t.ok("chartSetValues embedded {{50} {1024 0 512 600 100} {5}}");
    EXPECT_EQ(t.ok("uitest chartregister embedded"), "-1");
    t.ok("chartCreate pop -destroy {puts chart-closed:} -scale -valuefmt %d -size 300 200 -eltheight 30");
    t.ok("chartSetQuantities pop {{one 0 10}}");
    t.ok("chartSetValues pop {{5}}");
    t.ok("chartPost pop");
    t.ok("wsSync");
    std::string shot = artifact("chart");
    t.shot("chart");
    // Bar lengths on the screenshot: cpu 50 %, mem full, low below its minimum empty.
    std::string raw = t.p->dir() + "/chart.txt";
    auto rc = t.geometry("mainForm.chartHolder.chartRc");
    for (auto [q, frac] : std::vector<std::pair<std::string, double>>{{"cpu", 0.5}, {"mem", 1.0}, {"low", 0.0}}) {
        auto a = t.geometry("mainForm.chartHolder.chartRc." + q);
        int y = a[5] + a[3] / 2 + 3;
        t.sh("convert " + shot + " -crop " + std::to_string(a[2]) + "x1+" + std::to_string(a[4]) + "+" +
             std::to_string(y) + " -depth 8 gray:" + raw);
        std::string row = readFile(raw);
        ASSERT_EQ(int(row.size()), a[2]) << q;
        // Dark share of the inner bar from a quarter of its length on (the
        // value text sits left of that): label column 40, bar from 45.
        int x0 = 45, inner = a[2] - x0 - 5 - 1;
        int from = x0 + inner / 4, to = x0 + inner * 95 / 100, dark = 0;
        for (int i = from; i < to; i++)
            if ((unsigned char)row[size_t(i)] < 60)
                dark++;
        double want = std::max(0.0, (frac - 0.25) / 0.70);
        EXPECT_NEAR(double(dark) / (to - from), std::min(1.0, want), 0.06) << q;
        (void)rc;
    }
}
