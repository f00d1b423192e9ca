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

using namespace celvane::test;

namespace {

std::string artifact(const std::string &name)
{
    mkdir(ARTIFACT_DIR, 0755);
    return std::string(ARTIFACT_DIR) + "/motif-" + name + ".png";
}

std::string testName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The test tool on a display of its own, fed Tcl on standard input.
struct UiTool {
    Xvfb x;
    std::unique_ptr<Process> p;
    int seq = 0;

    explicit UiTool(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {})
    {
        std::vector<std::string> argv = {UITEST_PROGRAM, "-T"};
        argv.insert(argv.end(), args.begin(), args.end());
        Process::Options o;
        o.env = env;
        o.env["DISPLAY"] = x.display();
        o.env["ZORVAN_BASE"] = buildBase();
        o.keepStdinPipe = true;
        p = std::make_unique<Process>("uitest", argv, o);
        p->start();
    }
    ~UiTool() { shot(testName()); }

    // Evaluates a script in the tool; answers "code result".
    std::string eval(const std::string &script)
    {
        int n = ++seq;
        std::string open = "<<" + std::to_string(n) + ">>", close = "<</" + std::to_string(n) + ">>";
        p->send("set __c [catch {" + script + "} __r]; puts \"" + open + "$__c $__r" + close +
                "\"; flush stdout\n");
        if (!p->waitForLine(close, milliseconds(15000)))
            return "timeout";
        std::string log = p->log();
        size_t a = log.find(open) + open.size();
        return log.substr(a, log.find(close, a) - a);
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
        return system(("DISPLAY=" + x.display() + " " + cmd + " >/dev/null 2>&1").c_str());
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
        {{"-h"}, "", 1, "This command creates a framework test tool.\nusage: uitest [options] target.\n"},
        {{"-help"}, "", 1, "-T[clmode]            Provide a Tcl prompt on standard input."},
        {{"-v"}, "", 0, "Celvane"},
        {{}, "1", 1, "Standard X Toolkit options (e.g., -geometry) may also be given."},
    };
    Xvfb x;
    for (auto &c : cases) {
        std::vector<std::string> argv = {UITEST_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process::Options o;
        o.env = {{"DISPLAY", x.display()}, {"UITEST_ARGREQUIRED", c.env}};
        Process p("uitest", argv, o);
        p.start();
        EXPECT_EQ(exitCode(p.wait()), c.code) << c.args.size();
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

TEST(MotifFrame, PromptOnATerminal)
{
    Xvfb x;
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("ZORVAN_BASE", buildBase().c_str(), 1);
    char *argv[] = {(char *)UITEST_PROGRAM, (char *)"-T", nullptr};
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
    UiTool t;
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
    t.shot("tty");
    t.p->send("ttySend \\004\n");
    EXPECT_EQ(exitCode(t.p->wait()), 1);
    EXPECT_NE(t.p->log().find("(a subprocess exited)"), std::string::npos);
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
    std::string sel = t.p->dir() + "/sel.txt";
    t.sh("xclip -o > " + sel + " || xsel -o > " + sel);
    // Right button: ActOnLine with the name under the pointer, data as one word.
    t.click(v[4] + 20, v[5] + 2 * lh + lh / 2 + 2, 3);
    EXPECT_TRUE(t.p->waitForLine("line2"));
    t.ok("uitest mark 3 bp expand");
    t.ok("uitest lines 3000");
    t.ok("uitest scroll 2990");
    t.shot("viewer");
}

// ---- busy animation ----------------------------------------------------------------------------

TEST(MotifBusy, FourStylesMoveInTheBusyBox)
{
    for (int style = 0; style < 4; style++) {
        UiTool t({"-xrm", "*busyAnimationStyle: " + std::to_string(style), "-xrm",
                  "*busyAnimDelayUsec: 50000"});
        t.ok("wsSync");
        auto box = t.geometry("mainForm.topForm.busyBox");
        EXPECT_EQ(box[2], 40);
        t.ok("wsBusyAnimation on");
        std::set<std::string> seen;
        for (int i = 0; i < 6; i++) {
            std::this_thread::sleep_for(milliseconds(70));
            std::string f = t.p->dir() + "/b" + std::to_string(i) + ".xwd";
            t.sh("xwd -root -silent -out " + f);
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

