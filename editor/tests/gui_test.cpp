// The editor zorizoza as a real window under Xvfb, driven with xdotool:
// keys and accelerators into the text, mouse clicks on menus and dialog
// buttons. State is read from the files it saves, its window properties
// (xprop) and its widget dump (SIGUSR1: every widget with its state, text,
// label and place on the screen). Screenshots go to test-artifacts.
#include "request.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>
// After gtest: X11 defines names it uses.
#include <celvane/indicator.h>
#include <celvane/mwm.h>
#include <celvane/xwatch.h>

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace celvane::test;
using std::chrono::milliseconds;

namespace {

void pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// One line of a widget dump: its path and its key=value fields.
struct Item {
    std::string path;
    std::map<std::string, std::string> f;
    bool has(const std::string &k) const { return f.count(k) != 0; }
    std::string operator[](const std::string &k) const
    {
        auto i = f.find(k);
        return i == f.end() ? "" : i->second;
    }
};

struct Dump {
    std::vector<Item> items;
    std::map<std::string, std::string> state;
    // The first widget whose path ends with `suffix`.
    const Item &at(const std::string &suffix) const
    {
        for (auto &i : items)
            if (i.path.size() >= suffix.size() && i.path.compare(i.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                return i;
        static Item none;
        ADD_FAILURE() << "no widget " << suffix;
        return none;
    }
    bool shown(const std::string &suffix) const { return at(suffix)["V"] == "1"; }
};

std::string unescape(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            r += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

std::string artifact(const std::string &name)
{
    std::string dir = buildBase() + "/test-artifacts";
    mkdir(dir.c_str(), 0755);
    return dir + "/zorizoza-" + name + ".png";
}

// One editor on its own X server, with a private HOME for its pipe.
class Editor {
public:
    TempDir home, work;
    Xvfb x;
    std::unique_ptr<Process> p;
    int dumps = 0;
    size_t offset_ = 0;
    pid_t pid_ = 0;

    // The editor's process, from its window.
    pid_t editorPid()
    {
        if (!pid_) {
            std::string v = prop("_NET_WM_PID");
            size_t eq = v.find("= ");
            pid_ = eq == std::string::npos ? 0 : pid_t(std::stol(v.substr(eq + 2)));
        }
        return pid_;
    }

    // Set when the editor runs in a mount namespace of its own (HOME may be
    // a file system only it sees): its pipe is then looked for there.
    bool ownMounts = false;
    std::map<std::string, std::string> env;   // more of the editor's environment

    Editor() { chmod(home.path().c_str(), 0700); }

    std::string pipe() const
    {
        if (ownMounts && p)
            return "/proc/" + std::to_string(p->pid()) + "/root" + home.file(rivuv::kPipeName);
        return home.file(rivuv::kPipeName);
    }

    Process::Options opts() const
    {
        Process::Options o;
        o.env = env;
        o.env["HOME"] = home.path();
        o.env["DISPLAY"] = x.display();
        o.cwd = work.path();
        return o;
    }

    // Starts the editor with `args` (or the whole command line `wrap` that
    // runs it) and waits for its window and its pipe.
    void start(std::vector<std::string> args, std::vector<std::string> wrap = {})
    {
        std::vector<std::string> argv = wrap;
        if (argv.empty()) {
            argv.push_back(program("zorizoza"));
            argv.insert(argv.end(), args.begin(), args.end());
        }
        p = std::make_unique<Process>("zorizoza", argv, opts());
        p->start();
        ASSERT_TRUE(waitWindow()) << p->log();
    }

    // (`watch`: give up when the started process ends; not so when it
    // only starts the editor.)
    bool waitWindow(bool watch = true)
    {
        for (int i = 0; i < 500; i++) {
            struct stat st;
            if (lstat(pipe().c_str(), &st) == 0 && !run("xdotool search --onlyvisible --classname '^zorizoza$'").empty())
                return true;
            if (watch && p && !p->running())
                return false;
            pause(20);
        }
        return false;
    }

    // Runs an X client against this display; answers its output.
    std::string run(const std::string &cmd, int *status = nullptr) const
    {
        std::string full = "DISPLAY=" + x.display() + " " + cmd + " 2>/dev/null";
        FILE *f = popen(full.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while (f && (n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        int st = f ? pclose(f) : -1;
        if (status)
            *status = st;
        return out;
    }

    // The log from `offset_` on: dumps are large, so each is read once.
    std::string fresh()
    {
        std::ifstream in(p->logPath(), std::ios::binary);
        in.seekg(std::streamoff(offset_));
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    Dump dump()
    {
        int n = ++dumps;
        std::string start = "--- widget dump " + std::to_string(n) + " ---\n";
        std::string end = "--- end of widget dump " + std::to_string(n) + " ---\n";
        kill(editorPid(), SIGUSR1);
        std::string log;
        for (int i = 0; i < 500; i++) {
            log = fresh();
            if (log.find(end) != std::string::npos)
                break;
            pause(10);
        }
        size_t a = log.find(start), b = log.find(end);
        if (b != std::string::npos)
            offset_ += b + end.size();
        EXPECT_NE(b, std::string::npos) << "no dump";
        Dump d;
        if (a == std::string::npos || b == std::string::npos)
            return d;
        std::istringstream in(log.substr(a + start.size(), b - a - start.size()));
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> parts;
            size_t s = 0, t;
            while ((t = line.find('\t', s)) != std::string::npos) {
                parts.push_back(line.substr(s, t - s));
                s = t + 1;
            }
            parts.push_back(line.substr(s));
            Item it;
            it.path = parts[0];
            for (size_t i = 1; i < parts.size(); i++) {
                size_t eq = parts[i].find('=');
                if (eq != std::string::npos)
                    it.f[parts[i].substr(0, eq)] = unescape(parts[i].substr(eq + 1));
            }
            if (it.path == "state")
                d.state = it.f;
            else
                d.items.push_back(it);
        }
        return d;
    }

    // Waits until `check` holds on a fresh dump.
    template <typename F>
    Dump until(F check, const char *what)
    {
        Dump d;
        for (int i = 0; i < 50; i++) {
            d = dump();
            if (check(d))
                return d;
            pause(100);
        }
        std::string shown;
        for (auto &i : d.items)
            if (i.has("WIN") && i["V"] == "1")
                shown += " " + i.path;
        ADD_FAILURE() << "timed out waiting for " << what << "; windows shown:" << shown;
        return d;
    }

    std::string text() { return dump().at("textSW/text")["T"]; }

    void click(const std::string &suffix)
    {
        // A place that two dumps agree on: dialogs settle after they map.
        std::string g;
        Dump d = until(
            [&](const Dump &d) {
                std::string now = d.at(suffix)["G"];
                bool same = !now.empty() && now == g;
                g = now;
                return same;
            },
            suffix.c_str());
        int x0, y0, w, h;
        ASSERT_EQ(sscanf(d.at(suffix)["G"].c_str(), "%d,%d,%d,%d", &x0, &y0, &w, &h), 4) << suffix;
        // (--sync would wait for a motion that never comes when the
        // pointer already stands there.)
        run("xdotool mousemove " + std::to_string(x0 + w / 2) + " " + std::to_string(y0 + h / 2));
        pause(60);
        run("xdotool mousedown 1");
        pause(40);
        run("xdotool mouseup 1");
        pause(150);
    }

    // Gives the keyboard to the shell (main window or dialog) holding `suffix`.
    void focus(const std::string &shellSuffix = "")
    {
        std::string win;
        if (shellSuffix.empty()) {
            win = run("xdotool search --onlyvisible --classname '^zorizoza$'");
            win = win.substr(0, win.find('\n'));
        } else {
            Dump d = until([&](const Dump &d) { return d.shown(shellSuffix); }, shellSuffix.c_str());
            win = d.at(shellSuffix)["WIN"];
        }
        run("xdotool windowfocus --sync " + win);
        pause(50);
    }

    void keys(const std::string &k)
    {
        run("xdotool key --delay 30 " + k);
        pause(100);
    }
    // Types text; line ends are Return key presses, as from a keyboard.
    void type(const std::string &t)
    {
        std::string q;
        auto flush = [&] {
            if (!q.empty())
                run("LC_ALL=C.UTF-8 xdotool type --delay 20 '" + q + "'");
            q.clear();
        };
        for (char c : t) {
            if (c == '\n') {
                flush();
                run("xdotool key Return");
            } else {
                q += c == '\'' ? std::string("'\\''") : std::string(1, c);
            }
        }
        flush();
        pause(100);
    }

    // Waits for `text` in what the editor printed since the last dump.
    bool waitOutput(const std::string &text)
    {
        for (int i = 0; i < 200; i++) {
            if (fresh().find(text) != std::string::npos)
                return true;
            pause(10);
        }
        return false;
    }

    // Empties the text field `suffix`, which has the keyboard: as many
    // deletions after and before the cursor as the field holds characters
    // (a path below a long TMPDIR passes any fixed count), then a wait
    // for the dump to show it empty.
    void clearField(const std::string &suffix)
    {
        std::string n = std::to_string(dump().at(suffix)["T"].size() + 1);
        run("xdotool key --delay 0 --repeat " + n + " Delete");
        run("xdotool key --delay 0 --repeat " + n + " BackSpace");
        until([&](const Dump &d) { return d.at(suffix)["T"].empty(); }, (suffix + " emptied").c_str());
    }

    void screenshot(const std::string &name) { EXPECT_TRUE(x.screenshot(artifact(name))); }

    int screenWidth() const
    {
        Display *d = XOpenDisplay(x.display().c_str());
        int w = d ? DisplayWidth(d, DefaultScreen(d)) : 0;
        if (d)
            XCloseDisplay(d);
        return w;
    }

    int exitStatus()
    {
        int st = p->wait(milliseconds(10000));
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    std::string prop(const std::string &name)
    {
        std::string win = run("xdotool search --onlyvisible --classname '^zorizoza$'");
        win = win.substr(0, win.find('\n'));
        std::string out = run("xprop -id " + win + " " + name);
        size_t q = out.find('"');
        return q == std::string::npos ? out : out.substr(q + 1, out.rfind('"') - q - 1);
    }
};

const char *const kMenuItems[] = {"New", "Open", "Close", "Save", "SaveAs", "Include", "Exit", "Undo", "Redo", "Cut",
                                  "Copy", "Paste", "Clear", "Preferences", "Find", "FindA", "Replace", "GoTo",
                                  "Match", "About"};

TEST(ZorizozaWindow, StartsEmptyWithTheInitialSensitivity)
{
    Editor e;
    e.start({});
    Dump d = e.dump();
    std::string sensitive;
    for (auto *n : kMenuItems)
        if (d.at(std::string("menu/") + n)["S"] == "1")
            sensitive += std::string(n) + " ";
    EXPECT_EQ(sensitive, "New Open SaveAs Exit Preferences Match About ");
    EXPECT_EQ(d.at("textSW/text")["S"], "0");
    EXPECT_EQ(d.items.size() > 100, true);
    std::string labels;
    for (auto &i : d.items)
        if (i.path.find("message_form/message") != std::string::npos)
            labels += i["L"] + "|";
    EXPECT_EQ(labels, " Rivuv Version 1.20| Line:    1|");
    e.screenshot("main-empty");
}

// Starts on a file at a line, the way the client starts the editor.
TEST(ZorizozaWindow, OpensAFileAtALineAndMovesWithShiftAndMetaHome)
{
    Editor e;
    std::string f = e.work.write("f.c", "a\nb\nc\nd\n");
    e.start({f, "3"});
    Dump d = e.dump();
    EXPECT_EQ(d.at("textSW/text")["C"], "4");
    EXPECT_EQ(d.at("message_form/message")["L"], " Opened:  " + f);
    EXPECT_EQ(e.prop("WM_ICON_NAME"), "f.c");
    char host[256] = "";
    gethostname(host, sizeof host);
    EXPECT_EQ(e.prop("WM_NAME"), rivuv::windowTitle(host, f));
    e.focus();
    e.keys("shift+Home");
    EXPECT_EQ(e.dump().at("textSW/text")["C"], "8");
    e.keys("alt+Home");
    EXPECT_EQ(e.dump().at("textSW/text")["C"], "0");
    e.screenshot("main-file");
}

struct TypingCase {
    const char *name;
    std::vector<std::string> xrm;
    const char *typed;
    const char *saved;
};

const TypingCase kTyping[] = {
    {"regular", {}, "if (x) {\nfoo();\n}\n", "if (x) {\nfoo();\n}\n"},
    {"smart", {"Rivuv*indent: smart"}, "  a;\nb;\n\nc;", "  a;\n  b;\n  \n  c;\n"},
    {"syntax_tabs", {"Rivuv*indent: syntax"}, "if (x) {\nfoo();\n}\n", "if (x) {\n\tfoo();\n}\n"},
    {"syntax_brace0_spaces",
     {"Rivuv*indent: syntax", "Rivuv*openBrace: 0", "Rivuv*leadingTabs: False", "Rivuv*spaces: 3"},
     "if (x)\n{\nfoo();\n}\n", "if (x)\n{\n   foo();\n}\n"},
    {"syntax_close1", {"Rivuv*indent: syntaxes", "Rivuv*closeBrace: 1"}, "if (x) {\nfoo();\n}\nz;",
     "if (x) {\n\tfoo();\n\t}\nz;\n"},
    {"syntax_switch", {"Rivuv*indent: syntax"}, "switch (x) {\ncase 1:\nbreak;\n}\n",
     "switch (x) {\ncase 1:\n\tbreak;\n}\n"},
    {"bad_indent_is_regular", {"Rivuv*indent: Syntax"}, "if (x) {\nfoo();", "if (x) {\nfoo();\n"},
};

void PrintTo(const TypingCase &c, std::ostream *os) { *os << c.name; }

class ZorizozaTyping : public testing::TestWithParam<TypingCase> {};

// Types C code in one indenting mode and brace style, saves, and compares
// the file with the expected text.
TEST_P(ZorizozaTyping, SavesTheIndentedText)
{
    const TypingCase &c = GetParam();
    Editor e;
    std::string f = e.work.write("t.c", "");
    std::vector<std::string> args;
    for (auto &r : c.xrm) {
        args.push_back("-xrm");
        args.push_back(r);
    }
    args.push_back(f);
    e.start(args);
    e.focus();
    e.type(c.typed);
    e.keys("ctrl+s");
    e.until([](const Dump &d) { return d.state.at("saved") == "1"; }, "save");
    EXPECT_EQ(readFile(f), c.saved);
    if (std::string(c.name).find("bad") == 0) {
        EXPECT_NE(e.p->log().find("\"Syntax\""), std::string::npos) << e.p->log();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ZorizozaTyping, testing::ValuesIn(kTyping),
                         [](const testing::TestParamInfo<TypingCase> &i) { return std::string(i.param.name); });

TEST(ZorizozaWindow, UndoAndRedoRuns)
{
    Editor e;
    std::string f = e.work.write("u.c", "");
    e.start({f});
    e.focus();
    // Each step waits for the editor to show its result (the keys reach it
    // through the X server, later on a loaded machine).
    auto text = [](const Dump &d) { return d.at("textSW/text")["T"]; };
    e.type("abc");
    e.keys("ctrl+z");
    EXPECT_EQ(text(e.until([&](const Dump &d) { return text(d).empty(); }, "the typing undone")), "");
    e.keys("ctrl+shift+z");
    Dump d = e.until([&](const Dump &d) { return text(d) == "abc" && d.at("textSW/text")["SEL"] == "0,3"; },
                     "the typing redone and selected");
    EXPECT_EQ(text(d), "abc");
    EXPECT_EQ(d.at("textSW/text")["SEL"], "0,3");
    EXPECT_EQ(d.at("menu/Redo")["S"], "0");
    e.keys("End");   // typing would replace the selection
    e.type("de");
    e.until([&](const Dump &d) { return text(d) == "abcde"; }, "de typed");
    e.keys("BackSpace BackSpace ctrl+z");
    EXPECT_EQ(text(e.until([&](const Dump &d) { return text(d) == "abc"; }, "the erasing undone")), "abc");
    // Twenty entries hold nineteen changes.
    for (int i = 0; i < 25; i++)
        e.run("xdotool key x Left");
    EXPECT_EQ(text(e.until([&](const Dump &d) { return text(d).size() == 28u; }, "25 x typed")).size(), 28u);
    e.keys("--repeat 25 ctrl+z");
    d = e.until([&](const Dump &d) { return d.at("menu/Undo")["S"] == "0"; }, "every change undone");
    EXPECT_EQ(text(d).size(), 9u);
    EXPECT_EQ(d.at("menu/Undo")["S"], "0");
    EXPECT_EQ(d.at("menu/Redo")["S"], "1");
    e.type("y");
    EXPECT_EQ(e.until([](const Dump &d) { return d.at("menu/Redo")["S"] == "0"; }, "redo off after typing")
                  .at("menu/Redo")["S"],
              "0");
}

// The Find dialog opens with the keyboard on its text to find: what the
// user types right away is the search text.
// The editor on a file of `text`, its Find dialog opened with Control+F.
void openFind(Editor &e, const std::string &text)
{
    e.start({e.work.write("s.c", text)});
    e.focus();
    e.keys("ctrl+f");
    e.focus("Find_popup");
}

TEST(ZorizozaWindow, FindOpensReadyForTheText)
{
    Editor e;
    openFind(e, "int needle;\n");
    e.type("needle");
    Dump d = e.dump();
    EXPECT_EQ(d.at("find_entry")["T"], "needle");
    e.keys("Return");   // the default button: Find
    EXPECT_EQ(e.dump().at("textSW/text")["SEL"], "4,10");
}

TEST(ZorizozaWindow, FindReplaceAndRegularExpressions)
{
    Editor e;
    openFind(e, "int foo;\nint Foo;\nint bar;\n");
    e.click("find_entry");
    e.type("FOO");
    e.click("find_case");
    e.click("Find/OK");
    Dump d = e.dump();
    EXPECT_EQ(d.at("textSW/text")["SEL"], "4,7");
    EXPECT_EQ(d.at("menu/FindA")["S"], "1");
    e.screenshot("find");
    e.click("Find/OK");
    EXPECT_EQ(e.dump().at("textSW/text")["SEL"], "13,16");
    e.click("Find/OK");   // no more: bell, selection cleared
    d = e.dump();
    EXPECT_FALSE(d.at("textSW/text").has("SEL"));
    EXPECT_NE(e.p->log().find('\a'), std::string::npos);

    // Replace All from the top: every "int" becomes "long".
    e.click("find_entry");
    e.clearField("find_entry");
    e.type("int");
    e.click("replace_entry");
    e.type("long");
    e.click("start_case");
    e.click("Find/Cancel");
    d = e.dump();
    EXPECT_EQ(d.at("textSW/text")["T"], "long foo;\nlong Foo;\nlong bar;\n")
        << d.at("find_entry")["T"] << "|" << d.at("replace_entry")["T"] << "|" << d.at("Find/Cancel")["S"];
    EXPECT_EQ(d.at("start_case")["SET"], "0");

    // A bad regular expression: its error on standard error, nothing replaced.
    e.click("regular_exp");
    e.click("find_entry");
    e.clearField("find_entry");
    e.type("[a-");
    e.click("start_case");
    e.click("Find/Cancel");
    EXPECT_TRUE(e.waitOutput("Unmatched [")) << e.fresh();
    EXPECT_EQ(e.text(), "long foo;\nlong Foo;\nlong bar;\n");
    e.click("buttonarea/Help");   // "RegExp": the find help
    d = e.until([](const Dump &d) { return d.shown("find_help_popup"); }, "find help");
    EXPECT_NE(d.at("find_help/help_textSW/help_text")["T"].find("Regular Expressions Quick Reference"), std::string::npos);
    e.screenshot("find-help");
    e.click("find_help/OK");
    e.click("Find/Help");   // "Done"
    EXPECT_FALSE(e.until([](const Dump &d) { return !d.shown("Find_popup"); }, "find closes").shown("Find_popup"));
}

// Replace and Replace All take only matches of the search text: text the
// user has selected otherwise (Find's match of an earlier search text, a
// selection made with the keys) stays, also with an empty search text; a
// replacement that holds the search text ends; Undo takes the changes back.
// Under Xvfb alone and under mwm.
class ZorizozaReplace : public testing::TestWithParam<bool> {};

TEST_P(ZorizozaReplace, TakesOnlyMatchesAndIsUndone)
{
    Editor e;
    std::unique_ptr<Mwm> wm;
    if (GetParam())
        wm = std::make_unique<Mwm>(e.x.display());
    openFind(e, "int foo;\nint bar;\nfoo bar;\n");
    auto text = [](const Dump &d) { return d.at("textSW/text")["T"]; };
    auto sel = [](const Dump &d) { return d.at("textSW/text")["SEL"]; };
    // The bells rung so far (a BEL each on standard error).
    auto bells = [&] {
        std::string log = e.p->log();
        return std::count(log.begin(), log.end(), '\a');
    };
    e.type("foo");
    e.click("Find/OK");
    EXPECT_EQ(sel(e.until([&](const Dump &d) { return sel(d) == "4,7"; }, "foo found")), "4,7");

    // A new search text: the selected foo is no bar.
    e.click("find_entry");
    e.clearField("find_entry");
    e.type("bar");
    e.click("replace_entry");
    e.type("baz");
    e.click("Find/Cancel");   // Replace All
    Dump d = e.until([&](const Dump &d) { return text(d).find("bar") == std::string::npos; }, "bar replaced");
    EXPECT_EQ(text(d), "int foo;\nint baz;\nfoo baz;\n");

    // Replace (Control+R) on a selection made with the keys that is no bar.
    e.click("Find/Help");   // "Done"
    e.until([](const Dump &d) { return !d.shown("Find_popup"); }, "find closes");
    e.focus();
    e.keys("alt+Home Right Right Right Right shift+Right shift+Right shift+Right");
    EXPECT_EQ(sel(e.until([&](const Dump &d) { return sel(d) == "4,7"; }, "foo selected")), "4,7");
    auto rung = bells();
    e.keys("ctrl+r");
    // No more bar to find: the selection goes, with a bell.
    d = e.until([&](const Dump &d) { return sel(d).empty(); }, "the search on from foo");
    EXPECT_EQ(text(d), "int foo;\nint baz;\nfoo baz;\n");
    EXPECT_GT(bells(), rung);

    // Replace on a match Find selected still replaces it and finds the next.
    e.keys("ctrl+f");
    e.focus("Find_popup");
    e.type("foo");   // the whole field is selected: typing replaces it
    e.click("start_case");
    e.click("Find/OK");
    e.until([&](const Dump &d) { return sel(d) == "4,7"; }, "foo found from the top");
    e.click("Find/Apply");   // Replace
    d = e.until([&](const Dump &d) { return text(d).rfind("int foo", 0) != 0; }, "foo replaced");
    EXPECT_EQ(text(d), "int baz;\nint baz;\nfoo baz;\n");
    EXPECT_EQ(sel(d), "18,21");

    // Replace All with an empty search text leaves the selection alone.
    e.click("find_entry");
    e.clearField("find_entry");
    rung = bells();
    e.click("Find/Cancel");
    d = e.until([&](const Dump &) { return bells() > rung; }, "the bell: nothing was replaced");
    EXPECT_EQ(text(d), "int baz;\nint baz;\nfoo baz;\n");
    EXPECT_EQ(sel(d), "18,21");

    // A replacement that holds the search text: each match once, then the end.
    e.click("find_entry");
    e.type("baz");
    e.click("replace_entry");
    e.clearField("replace_entry");
    e.type("bazbaz");
    e.click("start_case");
    e.click("Find/Cancel");
    const std::string twice = "int bazbaz;\nint bazbaz;\nfoo bazbaz;\n";
    EXPECT_EQ(text(e.until([&](const Dump &d) { return text(d) == twice; }, "every baz doubled")), twice);
    e.screenshot(GetParam() ? "replace-all-mwm" : "replace-all");

    // Two changes a replacement: six Undos bring the three baz back.
    e.click("Find/Help");
    e.until([](const Dump &d) { return !d.shown("Find_popup"); }, "find closes");
    e.focus();
    e.keys("--repeat 6 ctrl+z");
    const std::string before = "int baz;\nint baz;\nfoo baz;\n";
    EXPECT_EQ(text(e.until([&](const Dump &d) { return text(d) == before; }, "the Replace All undone")), before);
}

INSTANTIATE_TEST_SUITE_P(Zorizoza, ZorizozaReplace, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// The line label: the second label of the message form.
std::string lineLabel(const Dump &d)
{
    int n = 0;
    for (auto &i : d.items)
        if (i.path.find("message_form/message") != std::string::npos && n++ == 1)
            return i["L"];
    return "";
}

TEST(ZorizozaWindow, GoToLineAndMatch)
{
    Editor e;
    std::string f = e.work.write("g.c", "f(a(b))\nx\ny\n");
    e.start({f});
    e.focus();
    e.keys("ctrl+j");
    e.focus("GoTo_popup");
    e.type("3\n");
    Dump d = e.until([](const Dump &d) { return !d.shown("GoTo_popup"); }, "go to closes");
    EXPECT_EQ(d.at("textSW/text")["C"], "10");
    EXPECT_EQ(lineLabel(d), " Line:     3");
    e.focus();
    e.keys("alt+Home Right ctrl+m");
    d = e.dump();
    EXPECT_EQ(d.at("textSW/text")["SEL"], "1,7");
    e.keys("End Left ctrl+m");   // on the last ")": the same range
    EXPECT_EQ(e.dump().at("textSW/text")["SEL"], "1,7");
}

// Escape closes the Find dialog as Done does. It pressed the dialog's
// cancel button, which is Replace All here: after a Find it replaced every
// match after the cursor by the (empty) replace field.
TEST(ZorizozaWindow, EscapeClosesTheFindDialogAndReplacesNothing)
{
    const std::string text = "int a;\nint b;\nint c;\n";
    Editor e;
    openFind(e, text);
    e.type("int\n");
    e.until([](const Dump &d) { return d.at("textSW/text")["SEL"] == "0,3"; }, "the first match selected");
    e.keys("Escape");
    Dump d = e.until([](const Dump &d) { return !d.shown("Find_popup"); }, "the find dialog closes");
    EXPECT_EQ(d.at("textSW/text")["T"], text);
    EXPECT_EQ(d.state.at("saved"), "1");
}

// What finds nothing says so in the status line, not only by the bell on
// standard error that a user who came from the navigator never sees; the
// cursor and the text stay as they were.
TEST(ZorizozaWindow, WhatFindsNothingSaysWhyInTheStatusLine)
{
    struct Case {
        const char *name;
        const char *keys;     // opens the dialog
        const char *shell;    // its shell
        const char *typed;    // into its field, then Return
        const char *status;   // the status label after it
    } cases[] = {
        {"a line past the end", "ctrl+j", "GoTo_popup", "9", " No line 9:  g.c has 3 lines"},
        {"no line number", "ctrl+j", "GoTo_popup", "abc", " Not a line number:  abc"},
        {"a text not found", "ctrl+f", "Find_popup", "nosuch", " Not found after the cursor:  nosuch"},
    };
    const std::string text = "int a;\nint b;\nint c;\n";
    Editor e;
    std::string f = e.work.write("g.c", text);
    e.start({"g.c", "2"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        e.focus();
        e.keys(c.keys);
        e.focus(c.shell);
        e.type(std::string(c.typed) + "\n");
        Dump d = e.until([&](const Dump &d) { return d.at("message_form/message")["L"] == c.status; },
                         c.status);
        EXPECT_EQ(d.at("textSW/text")["T"], text);
        EXPECT_EQ(d.at("textSW/text")["C"], "7");
        EXPECT_EQ(lineLabel(d), " Line:     2");
        if (d.shown("Find_popup")) {
            e.screenshot("not-found");
            e.keys("Escape");
            e.until([](const Dump &d) { return !d.shown("Find_popup"); }, "the find dialog closes");
        }
    }
}

TEST(ZorizozaWindow, PreferencesOkCancelAndHelp)
{
    Editor e;
    std::string f = e.work.write("p.c", "");
    e.start({f});
    e.click("menu_bar/Edit");
    e.click("editmenu/Preferences");
    Dump d = e.until([](const Dump &d) { return d.shown("preferences_popup"); }, "preferences");
    EXPECT_EQ(d.at("Open1")["S"], "0");   // brace styles only in syntax mode
    EXPECT_EQ(d.at("spaces")["S"], "0");   // both tab choices are tabs (fallbacks)
    e.click("Style_SY");
    e.click("Lead_F");
    d = e.dump();
    EXPECT_EQ(d.at("Open1")["S"], "1");
    EXPECT_EQ(d.at("Case_T")["S"], "1");
    EXPECT_EQ(d.at("spaces")["S"], "1");
    e.focus("preferences_popup");
    e.click("spaces");
    e.clearField("spaces");
    e.type("8");
    e.click("bufentr");
    e.clearField("bufentr");
    e.type("50");
    e.click("Open1");
    e.screenshot("preferences");
    e.click("preferences/Help");
    d = e.until([](const Dump &d) { return d.shown("/help_popup"); }, "preferences help");
    std::string help = d.at("/help/help_textSW/help_text")["T"];
    EXPECT_EQ(help.substr(0, help.find("\n*****")),
              "The following lines in your .Xdefaults file will set the selected preferences:\n\n"
              "Rivuv*indent:          syntax\n"
              "Rivuv*leadingTabs:     False\n"
              "Rivuv*trailingTabs:    True\n"
              "Rivuv*spaces:          8\n"
              "Rivuv*openBrace:       0\n"
              "Rivuv*closeBrace:      0\n"
              "Rivuv*indentCase:      False\n"
              "Rivuv*bufferEntries:   50\n");
    e.screenshot("preferences-help");
    e.click("/help/OK");
    e.click("preferences/OK");
    d = e.until([](const Dump &d) { return !d.shown("preferences_popup"); }, "preferences close");
    EXPECT_EQ(d.state["spaces"], "8");
    EXPECT_EQ(d.state["bufentr"], "50");
    EXPECT_EQ(d.state["indent"], "2");
    // Indenting now follows the new settings.
    e.focus();
    e.type("if (x)\n{\n");
    EXPECT_EQ(e.text(), "if (x)\n{\n        ");

    // Cancel puts the controls back and changes nothing.
    e.click("menu_bar/Edit");
    e.click("editmenu/Preferences");
    e.click("Style_SM");
    e.click("preferences/Cancel");
    d = e.until([](const Dump &d) { return !d.shown("preferences_popup"); }, "preferences close");
    EXPECT_EQ(d.state["indent"], "2");
    EXPECT_EQ(d.at("Style_SY")["SET"], "1");
    EXPECT_EQ(d.at("Style_SM")["SET"], "0");

    // Out-of-range values are corrected, with a warning.
    e.click("menu_bar/Edit");
    e.click("editmenu/Preferences");
    e.focus("preferences_popup");
    e.click("spaces");
    e.clearField("spaces");
    e.type("0");
    e.click("bufentr");
    e.clearField("bufentr");
    e.type("1");
    e.click("preferences/OK");
    d = e.until([](const Dump &d) { return !d.shown("preferences_popup"); }, "preferences close");
    EXPECT_EQ(d.state["spaces"], "1");
    EXPECT_EQ(d.state["bufentr"], "2");
    EXPECT_NE(d.at("message_form/message")["L"].find("Warning"), std::string::npos);

    // Word wrap changes at once and stays when the dialog is cancelled.
    e.click("menu_bar/Edit");
    e.click("editmenu/Preferences");
    e.click("Wrap");
    e.click("preferences/Cancel");
    d = e.until([](const Dump &d) { return !d.shown("preferences_popup"); }, "preferences close");
    EXPECT_EQ(d.at("Wrap")["SET"], "1");
    EXPECT_EQ(d.at("textSW/text")["T"], "if (x)\n{\n        ");
    bool horizontal = false;
    for (auto &i : d.items)
        horizontal = horizontal || i.path.find("textSW/HorScrollBar") != std::string::npos;
    EXPECT_FALSE(horizontal);
    e.focus();
    e.type("z");
    EXPECT_EQ(e.text(), "zif (x)\n{\n        ");   // the rebuilt text starts at its top
}

// The toggles of the Preferences and Find/Replace dialogs show their
// state at a glance, under Xvfb alone and under mwm: in each radio box of
// Preferences the chosen button's diamond is filled, clearly apart from
// the dialog's grey, the others' empty, and a click on another button at
// its place moves the fill; a check box's square shows a mark only once
// it is clicked on. Motif's select colour alone, a shade darker than the
// grey, left a set toggle looking like an unset one.
class ZorizozaToggles : public testing::TestWithParam<bool> {};

TEST_P(ZorizozaToggles, ShowWhetherTheyAreSet)
{
    Editor e;
    std::unique_ptr<Mwm> wm;
    if (GetParam())
        wm = std::make_unique<Mwm>(e.x.display());
    const std::string suffix = GetParam() ? "-mwm" : "";
    XWatch watch(e.x.display());
    Indicator seen;
    // Whether the toggle that the dump places at `at` shows, on the screen,
    // the state `set`: a radio button's diamond or a check box's square.
    auto shows = [&](const Item &at, bool radio, bool set) {
        int x0, y0, w, h;
        if (sscanf(at["G"].c_str(), "%d,%d,%d,%d", &x0, &y0, &w, &h) != 4)
            return false;
        return watch.waitFor(
            [&] {
                auto px = watch.pixels(x0, y0, w, h);
                seen = radio ? diamondOf(px, w, h) : indicatorOf(px, w, h);
                return seen.side >= 8 && (set ? seen.marks > 0 : seen.marks == 0);
            },
            10000);
    };
    // Every button of the radio box as the dump says it is set.
    auto groupShows = [&](const std::vector<std::string> &group) {
        Dump d = e.dump();
        for (auto &name : group) {
            SCOPED_TRACE(name);
            bool set = d.at(name)["SET"] == "1";
            EXPECT_TRUE(shows(d.at(name), true, set))
                << (set ? "chosen" : "not chosen") << ", " << seen.marks << " marked pixels in a diamond of "
                << seen.side;
        }
    };
    // A check box unset, then clicked at its place: set, and marked.
    auto clickedBoxShows = [&](const std::string &name) {
        SCOPED_TRACE(name);
        Dump d = e.dump();
        ASSERT_EQ(d.at(name)["SET"], "0");
        EXPECT_TRUE(shows(d.at(name), false, false)) << "unset, " << seen.marks << " marked pixels";
        e.click(name);
        d = e.until([&](const Dump &d) { return d.at(name)["SET"] == "1"; }, (name + " set").c_str());
        EXPECT_TRUE(shows(d.at(name), false, true)) << "set, but no mark in a square of " << seen.side;
    };

    e.start({e.work.write("t.c", "int t;\n")});
    e.click("menu_bar/Edit");
    e.click("editmenu/Preferences");
    e.until([](const Dump &d) { return d.shown("preferences_popup"); }, "preferences");
    const std::vector<std::vector<std::string>> groups = {
        {"Style_N", "Style_SM", "Style_SY"}, {"Lead_T", "Lead_F"}, {"Trail_T", "Trail_F"}};
    for (auto &group : groups)
        groupShows(group);
    e.screenshot("toggles-preferences" + suffix);
    for (auto &group : groups) {
        // The first button not chosen, clicked: it is the chosen one now.
        Dump d = e.dump();
        auto other = std::find_if(group.begin(), group.end(), [&](auto &n) { return d.at(n)["SET"] != "1"; });
        ASSERT_NE(other, group.end());
        e.click(*other);
        e.until([&](const Dump &d) { return d.at(*other)["SET"] == "1"; }, (*other + " chosen").c_str());
        groupShows(group);
    }
    clickedBoxShows("Wrap");
    e.screenshot("toggles-preferences-clicked" + suffix);
    e.click("preferences/Cancel");
    e.until([](const Dump &d) { return !d.shown("preferences_popup"); }, "preferences close");

    e.focus();
    e.keys("ctrl+f");
    e.until([](const Dump &d) { return d.shown("Find_popup"); }, "find");
    for (const char *name : {"find_case", "start_case", "regular_exp"})
        clickedBoxShows(name);
    e.screenshot("toggles-find" + suffix);
}

INSTANTIATE_TEST_SUITE_P(Zorizoza, ZorizozaToggles, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// A path too long for the title loses folders from its front, and the
// title says so with "..." and still shows the whole file name; under
// Xvfb alone and under mwm, which draws the title.
TEST(ZorizozaWindow, LongPathTitleShowsItIsShortened)
{
    for (bool underMwm : {false, true}) {
        SCOPED_TRACE(underMwm ? "mwm" : "Xvfb");
        char host[256] = "";
        gethostname(host, sizeof host);
        std::string h = std::string(host).substr(0, 40) + ":";
        struct Case {
            const char *name;
            std::string dirs, file;
        } cases[] = {
            {"deep folders", "qt5/examples/widgets/itemviews/editabletreemodel/" + std::string(40, 'd'), "main.cpp"},
            {"a file name longer than the title", "src", "a_" + std::string(70, 'n') + ".c"},
        };
        for (auto &c : cases) {
            SCOPED_TRACE(c.name);
            Editor e;
            std::unique_ptr<Mwm> wm;
            if (underMwm)
                wm = std::make_unique<Mwm>(e.x.display());
            std::filesystem::create_directories(e.work.file(c.dirs));
            std::string f = e.work.write(c.dirs + "/" + c.file, "int f;\n");
            ASSERT_GT(h.size() + f.size(), 59u);
            e.start({f});
            std::string t = e.prop("WM_NAME");
            ASSERT_EQ(t.compare(0, h.size() + 4, h + ".../"), 0) << t;
            std::string tail = t.substr(h.size() + 3);
            EXPECT_EQ(f.compare(f.size() - tail.size(), tail.size(), tail), 0) << t << " is not the end of " << f;
            EXPECT_EQ(tail.substr(tail.rfind('/') + 1), c.file) << t;
            EXPECT_LE(t.size(), std::max<size_t>(59, h.size() + 4 + c.file.size())) << t;
            EXPECT_EQ(e.prop("WM_ICON_NAME"), c.file);
            if (underMwm)
                e.screenshot(std::string("long-path-title-") + (c.dirs == "src" ? "long-name" : "deep"));
        }
    }
}

// Copy, Cut and Paste work with another program through the X selections:
// what the editor copies or cuts, xclip reads from the clipboard (and the
// selected text from the primary selection); what xclip puts there, Paste
// brings in. Letters of several bytes travel whole.
TEST(ZorizozaWindow, CopyCutAndPasteWithAnotherProgram)
{
    for (bool underMwm : {false, true}) {
        SCOPED_TRACE(underMwm ? "mwm" : "Xvfb");
        Editor e;
        e.env["LC_ALL"] = "C.UTF-8";
        std::unique_ptr<Mwm> wm;
        if (underMwm)
            wm = std::make_unique<Mwm>(e.x.display());
        std::string f = e.work.write("c.c", "int gr\u00f6\u00dfe;\nint b;\n");
        e.start({f});
        e.focus();
        auto xclipOut = [&](const char *selection) {
            return e.run(std::string("LC_ALL=C.UTF-8 timeout 10 xclip -o -selection ") + selection);
        };
        auto text = [](const Dump &d) { return d.at("textSW/text")["T"]; };
        e.keys("shift+End");   // the first line, from the cursor at its start
        e.until([](const Dump &d) { return !d.at("textSW/text")["SEL"].empty(); }, "the line selected");
        EXPECT_EQ(xclipOut("primary"), "int gr\u00f6\u00dfe;");
        e.keys("ctrl+c");
        EXPECT_EQ(xclipOut("clipboard"), "int gr\u00f6\u00dfe;");
        e.keys("ctrl+x");
        e.until([&](const Dump &d) { return text(d) == "\nint b;\n"; }, "the line cut");
        EXPECT_EQ(xclipOut("clipboard"), "int gr\u00f6\u00dfe;");

        // xclip keeps its selection until a program takes it over.
        Process::Options o = e.opts();
        o.env["LC_ALL"] = "C.UTF-8";
        Process owner("xclip", {"/bin/sh", "-c", "printf 'caf\\303\\251 \\344\\270\\255' | xclip -selection clipboard -i"}, o);
        owner.start();
        EXPECT_EQ(owner.wait(milliseconds(10000)), 0) << owner.log();
        ASSERT_EQ(xclipOut("clipboard"), "caf\u00e9 \u4e2d");
        e.focus();
        e.keys("ctrl+v");
        Dump d = e.until([&](const Dump &d) { return text(d) == "caf\u00e9 \u4e2d\nint b;\n"; }, "pasted");
        EXPECT_EQ(text(d), "caf\u00e9 \u4e2d\nint b;\n");
        e.screenshot(std::string("pasted-from-xclip") + (underMwm ? "-mwm" : ""));
        e.keys("ctrl+s");
        e.until([](const Dump &d) { return d.state.at("saved") == "1"; }, "save");
        EXPECT_EQ(readFile(f), "caf\u00e9 \u4e2d\nint b;\n");
    }
}

// Letters of a UTF-8 text: the bytes that begin one.
size_t utf8Letters(const std::string &s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// In a UTF-8 locale the title counts letters, as the title bar shows them:
// a name of "ö"s that fits in 59 letters stays whole (counted in bytes it
// lost its folder), and a longer one is cut to at most 59 letters but no
// shorter than it must be. Under Xvfb alone and under mwm.
TEST(ZorizozaWindow, TitlesOfUtf8NamesCountLetters)
{
    char host[256] = "";
    gethostname(host, sizeof host);
    std::string h = std::string(host).substr(0, 40) + ":";
    auto repeat = [](size_t n, const std::string &letter) {
        std::string r;
        for (size_t i = 0; i < n; i++)
            r += letter;
        return r;
    };
    std::string a19 = repeat(19, "\u00e4");
    struct Case {
        const char *name;
        std::string file;   // relative to the editor's folder
        bool whole;
    } cases[] = {
        {"fits-in-letters", repeat(59 - h.size() - 4, "\u00f6") + "/f.c", true},
        {"too-long", a19 + "/" + a19 + "/" + a19 + "/f.c", false},
    };
    for (bool underMwm : {false, true}) {
        for (auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (underMwm ? " under mwm" : ""));
            Editor e;
            e.env["LC_ALL"] = "C.UTF-8";
            std::unique_ptr<Mwm> wm;
            if (underMwm)
                wm = std::make_unique<Mwm>(e.x.display());
            std::filesystem::create_directories(e.work.file(c.file.substr(0, c.file.rfind('/'))));
            e.work.write(c.file, "int f;\n");
            ASSERT_GT(h.size() + c.file.size(), 59u);
            e.start({c.file});
            std::string win = e.run("xdotool search --onlyvisible --classname '^zorizoza$'");
            std::string out = e.run("LC_ALL=C.UTF-8 xprop -id " + win.substr(0, win.find('\n')) + " WM_NAME");
            size_t q = out.find('"');
            ASSERT_NE(q, std::string::npos) << out;
            std::string t = out.substr(q + 1, out.rfind('"') - q - 1);
            if (underMwm)
                e.screenshot(std::string("utf8-title-") + c.name);
            if (c.whole) {
                EXPECT_EQ(t, h + c.file);
                continue;
            }
            ASSERT_EQ(t.compare(0, h.size() + 4, h + ".../"), 0) << t;
            std::string tail = t.substr(h.size() + 3);
            ASSERT_LE(tail.size(), c.file.size()) << t;
            EXPECT_EQ(c.file.compare(c.file.size() - tail.size(), tail.size(), tail), 0)
                << t << " is not the end of " << c.file;
            EXPECT_LE(utf8Letters(t), 59u) << t;
            // One more folder would not have fitted: nothing went too early.
            std::string head = c.file.substr(0, c.file.size() - tail.size());
            std::string more = head.substr(head.rfind('/', head.size() - 1) + 1) + tail;
            if (head.rfind('/') == std::string::npos)
                more = c.file;
            EXPECT_GT(utf8Letters(h + ".../" + more), 59u) << t;
        }
    }
}

// Each signal's dialog comes from the event loop; its Exit ends the editor
// with status 1 and removes the pipe.
TEST(ZorizozaWindow, SignalsShowTheirDialogsThenExit)
{
    struct {
        int sig;
        const char *dialog;
        const char *message;
    } cases[] = {
        {SIGINT, "sigint_dialog", "Rivuv has received a Interupt Signal (^C)\nThe application will now exit."},
        {SIGTERM, "sigterm_dialog", "Rivuv has received a Termination Signal\nThe application will now exit.\n\n"},
        {SIGSEGV, "sigsegv_dialog",
         "Rivuv has received a Segmentation Violation Signal\nThe application will now exit.\n\nDump Core?"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        Editor e;
        e.start({});
        e.p->signal(c.sig);
        std::string popup = std::string(c.dialog) + "_popup";
        Dump d = e.until([&](const Dump &d) { return d.shown(popup); }, c.dialog);
        EXPECT_EQ(d.at(std::string(c.dialog) + "_popup/" + c.dialog)["MSG"], c.message);
        e.screenshot(c.dialog);
        e.click(std::string(c.dialog) + "/OK");
        EXPECT_EQ(e.exitStatus(), 1);
        EXPECT_NE(access(e.pipe().c_str(), F_OK), 0);
    }
}

// Sends the window manager's close to the main window.
void wmDelete(Editor &e)
{
    std::string w = e.run("xdotool search --onlyvisible --classname '^zorizoza$'");
    XWatch(e.x.display()).wmClose(std::stoul(w.substr(0, w.find('\n'))));
}

TEST(ZorizozaWindow, WindowManagerCloseIsExit)
{
    Editor a;
    a.start({});
    wmDelete(a);
    EXPECT_EQ(a.exitStatus(), 0);
    EXPECT_NE(access(a.pipe().c_str(), F_OK), 0);

    Editor b;
    std::string f = b.work.write("m.c", "x\n");
    b.start({f});
    b.focus();
    b.type("y");
    wmDelete(b);
    Dump d = b.until([](const Dump &d) { return d.shown("exit_warning_popup"); }, "exit warning");
    b.screenshot("exit-warning");
    // Its question stands on the dialog's grey, not on the text's pink.
    const Item *question = nullptr;
    for (auto &i : d.items)
        if (i.path.find("exit_warning/row/") != std::string::npos && i["L"] == "Save Changes?")
            question = &i;
    ASSERT_NE(question, nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(sscanf((*question)["G"].c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4) << (*question)["G"];
    XWatch screen(b.x.display());
    EXPECT_EQ(screen.countPixels(x, y, w, h, 0xc1adad), 0) << "the question's label at " << (*question)["G"];
    b.click("exit_warning/Apply");   // Discard
    EXPECT_EQ(b.exitStatus(), 0);
    EXPECT_EQ(readFile(f), "x\n");
}

// A warning in the status line reads as `text` on the screen: its bell rings
// (a BEL on standard error) instead of standing as an empty box before it.
void expectWarningStatus(Editor &e, const Dump &d, const std::string &text)
{
    std::string shown = d.at("message_form/message")["L"];
    EXPECT_NE(shown.find(text), std::string::npos) << shown;
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](char c) { return c > 0 && c < ' '; }))
        << "a control character in the status line: " << shown;
    // The dumps carry the labels' texts; the bell is what stands outside them.
    std::string log = e.p->log(), rung;
    for (size_t at = 0; at < log.size();) {
        size_t a = log.find("--- widget dump ", at);
        rung += log.substr(at, a == std::string::npos ? std::string::npos : a - at);
        size_t b = a == std::string::npos ? a : log.find("--- end of widget dump ", a);
        at = b == std::string::npos ? log.size() : b + 1;
    }
    EXPECT_NE(rung.find('\a'), std::string::npos) << "the warning rang no bell";
}

// A save that cannot write everything keeps the original byte for byte,
// leaves no temporary behind and keeps the text modified.
TEST(ZorizozaWindow, FailedSaveKeepsTheOriginal)
{
    Editor e;
    std::string original(150, 'o');
    original += "\n";
    std::string f = e.work.write("big.c", original);
    // Only the editor gets the limit; its output reaches the log through a pipe.
    e.start({}, {"/bin/sh", "-c", "/usr/bin/prlimit --fsize=100 \"$0\" \"$1\" 2>&1 | cat", program("zorizoza"), f});
    e.focus();
    e.type("z");
    e.keys("ctrl+s");
    Dump d = e.dump();
    EXPECT_EQ(readFile(f), original);
    EXPECT_EQ(d.state["saved"], "0");
    expectWarningStatus(e, d, "   Warning: unable to write ");
    EXPECT_EQ(d.at("menu/Save")["S"], "1");
    std::string ls = e.run("ls -a " + e.work.path());
    EXPECT_EQ(ls.find("tv"), std::string::npos) << ls;
}

TEST(ZorizozaWindow, DosLineEndsOpenAsSingleLineEnds)
{
    Editor e;
    std::string f = e.work.write("dos.c", "a\r\nb\rc\r\n");
    e.start({f});
    EXPECT_EQ(e.text(), "a\nb\nc\n");
    e.focus();
    e.type("d");   // at the start
    e.keys("ctrl+s");
    e.until([](const Dump &d) { return d.state.at("saved") == "1"; }, "save");
    EXPECT_EQ(readFile(f), "da\nb\nc\n");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A file with NUL bytes would be saved cut short: it is not opened, nor is
// what is no file: a folder, a named pipe (opening it held the editor
// blank until a writer came, deaf to SIGTERM), a name that cannot be
// opened (a loop of links). The problem names the file and why ("Problem
// opening file." told neither), and the status line does not claim that
// the file was opened.
TEST(ZorizozaWindow, WhatIsNoTextFileIsNotOpenedAndTheProblemSaysWhy)
{
    struct {
        const char *name;
        std::string message;   // after "Problem opening file: " and the path
    } cases[] = {
        {"bin.o", " holds a NUL byte at byte 2, and the text\nwould end before it (a binary file?)."},
        {"sub", " is a folder, not a file to edit."},
        {"fifo.c", " is a named pipe, not a file to edit."},
        {"loop.c", " could not be opened: Too many levels of symbolic links."},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::string bin = std::string("ab\0cd\n", 6);
        std::string f = e.work.write("bin.o", bin);
        ASSERT_EQ(mkdir(e.work.file("sub").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(e.work.file("fifo.c").c_str(), 0644), 0);
        ASSERT_EQ(symlink("loop.c", e.work.file("loop.c").c_str()), 0);
        std::string path = e.work.file(c.name);
        e.start({path});
        Dump d = e.until([](const Dump &d) { return d.shown("problem_popup"); }, "problem");
        EXPECT_EQ(d.at("problem_popup/problem")["MSG"], "Problem opening file: " + path + c.message);
        EXPECT_EQ(d.at("textSW/text")["S"], "0");
        EXPECT_EQ(d.at("message_form/message")["L"].find("Opened:"), std::string::npos)
            << d.at("message_form/message")["L"];
        e.screenshot(std::string("problem-") + c.name);
        e.click("problem/OK");
        EXPECT_EQ(readFile(f), bin);
    }
}

// A status message wider than the window (the path of a deep file after
// "Opened:") ends where the line label begins: it ran under the label and
// hid its first letters ("...addressbook.hine:   63").
TEST(ZorizozaWindow, ALongMessageEndsBeforeTheLineLabel)
{
    Editor e;
    std::string dir = e.work.file("deep");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (int i = 0; i < 6; i++) {
        dir += "/a-folder-name-long-enough-to-fill-the-status-line-" + std::to_string(i);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    }
    std::string f = dir + "/addressbook.h";
    std::ofstream(f) << "class AddressBook {\n};\n";
    e.start({f});
    Dump d = e.until([](const Dump &d) { return d.at("message_form/message")["L"].find("Opened:") != std::string::npos; },
                     "opened");
    std::vector<const Item *> labels;
    for (auto &i : d.items)
        if (i.path.find("message_form/message") != std::string::npos)
            labels.push_back(&i);
    ASSERT_EQ(labels.size(), 2u);
    int mx, my, mw, mh, lx, ly, lw, lh;
    ASSERT_EQ(sscanf((*labels[0])["G"].c_str(), "%d,%d,%d,%d", &mx, &my, &mw, &mh), 4) << (*labels[0])["G"];
    ASSERT_EQ(sscanf((*labels[1])["G"].c_str(), "%d,%d,%d,%d", &lx, &ly, &lw, &lh), 4) << (*labels[1])["G"];
    e.screenshot("long-message");
    EXPECT_LE(mx + mw, lx) << "message at " << (*labels[0])["G"] << ", line label at " << (*labels[1])["G"];
    EXPECT_LE(lx + lw, e.screenWidth()) << "line label off the screen at " << (*labels[1])["G"];
}

// In a UTF-8 locale the text area counts its places in letters, the
// editor in bytes, and draws through a font set: a letter of two bytes
// shows as one letter (its line as wide as one of as many plain letters),
// an undo after it puts back the text it took, typing adds the letter's
// bytes, and the save keeps every byte. Under Xvfb alone and under mwm.
class ZorizozaUtf8 : public testing::TestWithParam<bool> {
protected:
    Editor e;
    std::unique_ptr<Mwm> wm;
    int x0 = 0, y0 = 0, w = 0, h = 0;   // the text area

    // Opens `text` as the file `name` in a UTF-8 locale, under mwm for
    // the parameter; answers the file's path.
    std::string open(const std::string &name, const std::string &text)
    {
        e.env["LC_ALL"] = "C.UTF-8";
        if (GetParam())
            wm = std::make_unique<Mwm>(e.x.display());
        std::string f = e.work.write(name, text);
        e.start({f});
        Dump d = e.dump();
        EXPECT_EQ(d.at("textSW/text")["T"], text);
        EXPECT_EQ(sscanf(d.at("textSW/text")["G"].c_str(), "%d,%d,%d,%d", &x0, &y0, &w, &h), 4);
        return f;
    }
};

TEST_P(ZorizozaUtf8, LettersOfSeveralBytesAreOneLetter)
{
    const std::string acute = "\xc3\xa9";   // é
    std::string accented;
    for (int i = 0; i < 10; i++)
        accented += acute;
    // (Blank lines between, so that a gap in the ink tells one line from
    // the next, not the accents from their letters.)
    const std::string text = accented + "\n\nXXXXXXXXXX\n\n/* caf" + acute + " */\n";
    std::string f = open("u.c", text);

    // Where each of the first two lines' ink ends (the caret stands at the
    // start of the first): the same place, not twice as far for the first.
    XWatch watch(e.x.display());
    const int in = 4;   // inside the text area's shadow
    std::vector<std::pair<int, int>> rows;
    auto lines = [&] {
        rows.clear();
        for (auto r : watch.darkRows(x0 + in, y0 + in, w - 2 * in, h - 2 * in))
            if (!rows.empty() && r.first - rows.back().second < 6)
                rows.back().second = r.second;
            else
                rows.push_back(r);
        return rows.size() >= 3;
    };
    watch.waitFor(lines);
    ASSERT_GE(rows.size(), 3u) << "the three lines are not drawn";
    auto inkEnd = [&](std::pair<int, int> r) {
        std::vector<unsigned long> px = watch.pixels(x0 + in, y0 + in + r.first, w - 2 * in, r.second - r.first + 1);
        int end = -1;
        for (size_t i = 0; i < px.size(); i++)
            if (((px[i] >> 16) & 0xff) + ((px[i] >> 8) & 0xff) + (px[i] & 0xff) < 200)
                end = std::max(end, int(i % size_t(w - 2 * in)));
        return end;
    };
    int accentedEnd = inkEnd(rows[0]), plainEnd = inkEnd(rows[1]);
    e.screenshot(GetParam() ? "utf8-mwm" : "utf8");
    EXPECT_GT(plainEnd, 30);
    EXPECT_NEAR(accentedEnd, plainEnd, 3) << "ten accented letters end at " << accentedEnd
                                          << ", ten plain ones at " << plainEnd;

    // At the end, behind the accented letter: four letters taken one by
    // one, and each given back by its undo.
    e.focus();
    e.keys("ctrl+End BackSpace BackSpace BackSpace BackSpace");
    e.until([&](const Dump &d) { return d.at("textSW/text")["T"] == text.substr(0, text.size() - 4); },
            "four letters erased");
    e.keys("ctrl+z ctrl+z ctrl+z ctrl+z");
    e.until([&](const Dump &d) { return d.at("textSW/text")["T"] == text; }, "the erasing undone");
    e.keys("ctrl+Home");
    e.type(acute);
    e.until([&](const Dump &d) { return d.at("textSW/text")["T"] == acute + text; }, "an accented letter typed");
    e.keys("ctrl+s");
    e.until([](const Dump &d) { return d.state.at("saved") == "1"; }, "save");
    EXPECT_EQ(readFile(f), acute + text);
}

// Letters the text's face has no glyph of (Chinese, an arrow in Courier)
// come from a font that has them: they are not drawn as the Latin letters
// of their bytes in an Asian charset, as "中文→" once showed as "CfJ8"*".
// The wider letters of that font do not widen the window: a line of 80
// of the face's letters still fills the text area.
TEST_P(ZorizozaUtf8, LettersTheFaceLacksAreNotOtherLetters)
{
    const std::string asian = "\xe4\xb8\xad\xe6\x96\x87\xe2\x86\x92";   // 中文→
    open("asian.c", asian + asian + "\n\nCfJ8\"*CfJ8\"*\n\n" + std::string(80, 'X') + "\n");
    XWatch watch(e.x.display());
    const int in = 4;
    std::vector<std::pair<int, int>> rows;
    watch.waitFor([&] {
        rows = watch.darkRows(x0 + in, y0 + in, w - 2 * in, h - 2 * in);
        return rows.size() >= 3;
    });
    e.screenshot(GetParam() ? "asian-letters-mwm" : "asian-letters");
    ASSERT_GE(rows.size(), 3u) << "the three lines are not drawn";
    // Each line's ink from the top of its row, right of the caret that
    // stands at the start of the first line.
    const int skip = 8, height = std::max(rows[0].second - rows[0].first, rows[1].second - rows[1].first) + 1;
    auto ink = [&](std::pair<int, int> r) {
        std::vector<unsigned long> px = watch.pixels(x0 + in + skip, y0 + in + r.first, w - 2 * in - skip, height);
        std::string dark;
        for (unsigned long p : px)
            dark += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200 ? '#' : '.';
        return dark;
    };
    std::string asianInk = ink(rows[0]), latinInk = ink(rows[1]);
    EXPECT_NE(asianInk.find('#'), std::string::npos);
    EXPECT_NE(asianInk, latinInk) << "the Asian letters are drawn as the Latin letters of their bytes";

    // The 80 letters' ink, and what the text area leaves right of it.
    const int inner = w - 2 * in;
    std::vector<unsigned long> px = watch.pixels(x0 + in, y0 + in + rows[2].first, inner, 1 + rows[2].second - rows[2].first);
    int first = inner, last = -1;
    for (size_t i = 0; i < px.size(); i++)
        if (((px[i] >> 16) & 0xff) + ((px[i] >> 8) & 0xff) + (px[i] & 0xff) < 200) {
            first = std::min(first, int(i % size_t(inner)));
            last = std::max(last, int(i % size_t(inner)));
        }
    ASSERT_GT(last, first);
    double letter = (last - first + 1) / 80.0;
    EXPECT_LT(inner - last, 3 * letter) << "a text area " << inner << " pixels wide for 80 letters of " << letter;
}

INSTANTIATE_TEST_SUITE_P(Zorizoza, ZorizozaUtf8, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// In a UTF-8 locale the status line (and so the dialogs, of the same font
// list) draws a file name's letters as letters: "é" took the place of two
// Latin-1 letters ("Ã©"), so ten of them ran twice as far as ten "e".
class ZorizozaUtf8Labels : public testing::TestWithParam<bool> {};

TEST_P(ZorizozaUtf8Labels, AFileNameShowsItsLettersInTheStatusLine)
{
    std::map<std::string, int> inkEnd;
    for (std::string letter : {std::string("e"), std::string("\xc3\xa9")}) {
        Editor e;
        e.env["LC_ALL"] = "C.UTF-8";
        std::unique_ptr<Mwm> wm;
        if (GetParam())
            wm = std::make_unique<Mwm>(e.x.display());
        std::string name;
        for (int i = 0; i < 10; i++)
            name += letter;
        name += ".c";
        e.work.write(name, "int x;\n");
        e.start({name});
        Dump d = e.until([&](const Dump &d) { return d.at("message_form/message")["L"] == " Opened:  " + name; },
                         "the status line");
        int x0, y0, w, h;
        ASSERT_EQ(sscanf(d.at("message_form/message")["G"].c_str(), "%d,%d,%d,%d", &x0, &y0, &w, &h), 4);
        XWatch watch(e.x.display());
        // where the label's dark ink ends, once drawn and the same twice
        int end = -1, last = -2;
        watch.waitFor([&] {
            std::vector<unsigned long> px = watch.pixels(x0, y0, w, h);
            last = end;
            end = -1;
            for (size_t i = 0; i < px.size(); i++)
                if (((px[i] >> 16) & 0xff) + ((px[i] >> 8) & 0xff) + (px[i] & 0xff) < 200)
                    end = std::max(end, int(i % size_t(w)));
            return end > 0 && end == last;
        });
        e.screenshot(std::string("utf8-status-") + (letter == "e" ? "plain" : "accented") + (GetParam() ? "-mwm" : ""));
        inkEnd[letter] = end;
    }
    EXPECT_GT(inkEnd["e"], 60);
    EXPECT_NEAR(inkEnd["\xc3\xa9"], inkEnd["e"], 3)
        << "ten accented letters end at " << inkEnd["\xc3\xa9"] << ", ten plain ones at " << inkEnd["e"];
}
INSTANTIATE_TEST_SUITE_P(Zorizoza, ZorizozaUtf8Labels, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// A file that is not text of a multibyte locale's encoding (a Latin-1
// letter in UTF-8) would be cut at that letter by the text area and saved
// so: it is not opened there, and the warning says which byte and what to
// do; in a locale of single-byte letters the same file opens whole.
TEST(ZorizozaWindow, FilesOutsideTheLocalesEncodingAreNotCut)
{
    const std::string latin1 = "int x; /* caf\xe9 */\nint y;\n";
    for (std::string locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        Editor e;
        e.env["LC_ALL"] = locale;
        std::string f = e.work.write("l1.c", latin1);
        e.start({f});
        if (locale == "C") {
            EXPECT_EQ(e.text(), latin1);
            continue;
        }
        Dump d = e.until([](const Dump &d) { return d.shown("problem_popup"); }, "problem");
        std::string msg = d.at("problem_popup/problem")["MSG"];
        EXPECT_NE(msg.find("byte 13 (0xe9)"), std::string::npos) << msg;
        EXPECT_NE(msg.find("UTF-8"), std::string::npos) << msg;
        EXPECT_NE(msg.find("LC_ALL=C"), std::string::npos) << msg;
        EXPECT_EQ(d.at("textSW/text")["S"], "0");
        EXPECT_EQ(d.at("message_form/message")["L"].find("Opened:"), std::string::npos);
        e.screenshot("not-utf8");
        e.click("problem/OK");
        EXPECT_EQ(readFile(f), latin1);
    }
}

// Replaces the text of the field `suffix` of the dialog `shell` and
// presses Return (the dialog's default button).
void enter(Editor &e, const std::string &shell, const std::string &suffix, const std::string &text)
{
    e.focus(shell);
    e.click(suffix);
    e.clearField(suffix);
    e.type(text + "\n");
}

// Home and End in the Save As name field move in the name. They put the
// list's first or last file there instead, so that "f.c" edited after
// End to "f.h" was saved as the last file's path with "h": "z.h".
TEST(ZorizozaWindow, HomeAndEndInAFileDialogsNameMoveInTheName)
{
    Editor e;
    e.work.write("a.c", "int a;\n");
    std::string f = e.work.write("f.c", "int f;\n");
    e.work.write("z.c", "int z;\n");
    e.start({"f.c"});
    e.focus();
    e.keys("ctrl+a");   // Save As
    e.focus("save as dialog_popup");
    e.click("save as dialog/Text");
    e.keys("Home End BackSpace");
    e.type("h");
    e.until([&](const Dump &d) { return d.at("save as dialog/Text")["T"] == "f.h"; }, "the name edited");
    e.keys("Return");
    e.until([&](const Dump &d) { return d.state.at("file") == "f.h" && d.state.at("saved") == "1"; },
            "saved as f.h");
    EXPECT_EQ(readFile(e.work.file("f.h")), "int f;\n");
}

TEST(ZorizozaWindow, FileDialogs)
{
    Editor e;
    std::string f = e.work.write("f.c", "int f;\n");
    e.start({f});
    e.focus();
    e.keys("ctrl+n");
    EXPECT_EQ(e.until([](const Dump &d) { return d.shown("new file dialog_popup"); }, "new")
                  .at("new file dialog/Text")["T"],
              f);
    e.screenshot("new-file");
    std::string n = e.work.file("n.c");
    enter(e, "new file dialog_popup", "new file dialog/Text", n);
    Dump d = e.until([&](const Dump &d) { return d.state.at("file") == n; }, "new file");
    EXPECT_EQ(d.at("textSW/text")["T"], "");
    EXPECT_EQ(d.at("message_form/message")["L"], " New file:  " + n);

    e.focus();
    e.type("abc");
    e.keys("ctrl+a");   // Save As
    std::string s2 = e.work.file("s.c");
    enter(e, "save as dialog_popup", "save as dialog/Text", s2);
    e.until([&](const Dump &d) { return d.state.at("file") == s2 && d.state.at("saved") == "1"; }, "saved as");
    EXPECT_EQ(readFile(s2), "abc\n");
    struct stat st;
    ASSERT_EQ(stat(s2.c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);

    // New with an existing name: the warning's default button is Cancel.
    e.focus();
    e.keys("ctrl+n");
    enter(e, "new file dialog_popup", "new file dialog/Text", f);
    e.until([](const Dump &d) { return d.shown("file exists dialog_popup"); }, "exists");
    e.screenshot("file-exists");
    e.focus("file exists dialog_popup");
    e.keys("Return");
    d = e.until([](const Dump &d) { return !d.shown("file exists dialog_popup"); }, "exists closes");
    EXPECT_EQ(d.state["file"], s2);
    EXPECT_EQ(readFile(f), "int f;\n");

    // Include puts a file at the cursor, as an edit that Undo takes back.
    e.click("menu_bar/File");
    e.click("filemenu/Include");
    enter(e, "file include dialog_popup", "file include dialog/Text", f);
    d = e.until([](const Dump &d) { return d.at("textSW/text")["T"] == "abcint f;\n"; }, "included");
    EXPECT_EQ(d.at("message_form/message")["L"], " Included:  " + f);
    e.focus();
    e.keys("ctrl+z");
    EXPECT_EQ(e.text(), "abc");

    e.click("menu_bar/Help");
    e.click("helpmenu/About");
    d = e.until([](const Dump &d) { return d.shown("about_dialog_popup"); }, "about");
    EXPECT_EQ(d.at("about_dialog_popup/about_dialog")["MSG"], "Rivuv Version 1.20\n(Solaris 2.x)");
    e.screenshot("about");
    e.click("about_dialog/OK");

    e.focus();
    e.keys("ctrl+s ctrl+o");
    e.until([](const Dump &d) { return d.shown("file selection dialog_popup"); }, "open dialog");
    e.screenshot("open-dialog");
    e.click("file selection dialog/Cancel");

    // Close of a text that is not modified.
    e.click("menu_bar/File");
    e.click("filemenu/Close");
    d = e.until([](const Dump &d) { return d.state.at("file").empty(); }, "closed");
    EXPECT_EQ(d.at("message_form/message")["L"], " Editing:");
    EXPECT_EQ(d.at("textSW/text")["S"], "0");
    EXPECT_EQ(d.at("menu/Undo")["S"], "0");
    EXPECT_EQ(e.prop("WM_ICON_NAME"), "rivuv");
}

// The client as the navigator runs it, against this editor's HOME.
int runClient(Editor &e, std::vector<std::string> args)
{
    args.insert(args.begin(), program("zivovodoz"));
    Process c("zivovodoz", args, e.opts());
    c.start();
    int st = c.wait(milliseconds(10000));
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs one of the programs (`args`, its name first) in the folder `cwd`
// with the editor's HOME and display; answers its exit status, -1 when it
// did not end, and its output in `log`.
int runIn(Editor &e, const std::string &cwd, std::vector<std::string> args, std::string &log)
{
    Process::Options o = e.opts();
    o.cwd = cwd;
    std::string name = args[0];
    args[0] = program(name);
    Process p(name, args, o);
    p.start();
    int st = p.wait(milliseconds(10000));
    log = p.log();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string lines(int n)
{
    std::string s;
    for (int i = 1; i <= n; i++)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

TEST(ZorizozaPipe, ClientOpensAFileAtALineInTheRunningEditor)
{
    Editor e;
    std::string f = e.work.write("f.c", "int f;\n");
    std::string g = e.work.write("g.c", lines(60));
    e.start({f});
    EXPECT_EQ(runClient(e, {"42", g}), 0);
    Dump d = e.until([&](const Dump &d) { return d.state.at("file") == g; }, "g.c opened");
    EXPECT_EQ(lineLabel(d), " Line:    42");
    EXPECT_EQ(d.at("textSW/text")["C"], std::to_string(lines(41).size()));
    EXPECT_EQ(e.prop("WM_ICON_NAME"), "g.c");
    // The pipe stays for the next request.
    struct stat st;
    EXPECT_EQ(lstat(e.pipe().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(runClient(e, {f}), 0);
    d = e.until([&](const Dump &d) { return d.state.at("file") == f; }, "f.c opened");
    EXPECT_EQ(d.at("textSW/text")["C"], "0");
    e.screenshot("client-request");
}

// A request names the file as the user has it: blanks and letters of
// several bytes in the name, and a path longer than a short read, reach the
// running editor whole, which opens that file and no other at the line.
// Under Xvfb alone and under mwm.
// A file that does not open leaves the editor on the text it shows: it
// named the other file from then on, and Save wrote this text over that
// file (after a "changed on disk" question about it), never into its own.
// Asked for by the client, picked in the Open dialog, or missing and its
// Create cancelled. (Without a window manager the window, raised after the
// client's request, also covered that request's problem dialog.)
TEST(ZorizozaWindow, AFileThatDoesNotOpenLeavesTheTextsOwnFile)
{
    struct {
        const char *name;
        const char *asked;     // the name asked for, in the work folder
        bool byClient;         // else by File > Open
        const char *answer;    // the button of the dialog that comes up
    } cases[] = {
        {"binary-by-client", "bin.o", true, "problem/OK"},
        {"folder-by-open", "sub", false, "problem/OK"},
        {"missing-create-cancelled", "missing.c", false, "create/Cancel"},
    };
    for (bool underMwm : {false, true})
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (underMwm ? " under mwm" : ""));
        Editor e;
        std::unique_ptr<Mwm> wm;
        if (underMwm)
            wm = std::make_unique<Mwm>(e.x.display());
        std::string bin = std::string("ab\0cd\n", 6);
        std::string binPath = e.work.write("bin.o", bin);
        ASSERT_EQ(mkdir(e.work.file("sub").c_str(), 0755), 0);
        std::string f = e.work.write("f.c", "int f;\n");
        e.start({f});
        std::string asked = e.work.file(c.asked);
        if (c.byClient) {
            EXPECT_EQ(runClient(e, {"1", asked}), 0);
        } else {
            e.focus();
            e.keys("ctrl+o");
            enter(e, "file selection dialog_popup", "file selection dialog/Text", asked);
        }
        std::string popup = std::string(c.answer).substr(0, std::string(c.answer).find('/')) + "_popup";
        e.until([&](const Dump &d) { return d.shown(popup); }, popup.c_str());
        e.screenshot(std::string("not-opened-") + c.name + (underMwm ? "-mwm" : ""));
        e.click(c.answer);
        Dump d = e.until([&](const Dump &d) { return !d.shown(popup); }, "the dialog closes");
        EXPECT_EQ(d.state["file"], f);
        EXPECT_EQ(e.prop("WM_ICON_NAME"), "f.c");
        e.focus();
        e.type("x");
        e.keys("ctrl+s");
        d = e.until([](const Dump &d) { return d.state.at("saved") == "1" || d.shown("changed_warning_popup"); },
                    "saved or asked");
        EXPECT_FALSE(d.shown("changed_warning_popup")) << d.at("changed_warning_popup/changed_warning")["MSG"];
        EXPECT_EQ(d.at("message_form/message")["L"], " Saved:  " + f);
        EXPECT_EQ(readFile(f), "xint f;\n");
        EXPECT_EQ(readFile(binPath), bin);
        EXPECT_NE(access(e.work.file("missing.c").c_str(), F_OK), 0);
    }
}

// A relative name names a file of the client's folder, not of the
// editor's: run in another folder, "zivovodoz 2 src/f.c" made the editor
// say that the file does not exist and offer to create it.
TEST(ZorizozaPipe, ARelativeNameFromAnotherFolderOpensThatFile)
{
    Editor e;
    e.start({});
    TempDir other;
    std::filesystem::create_directories(other.file("src"));
    std::string f = other.write("src/f.c", "a\nb\nc\n");
    std::string log;
    EXPECT_EQ(runIn(e, other.path(), {"zivovodoz", "2", "src/f.c"}, log), 0) << log;
    Dump d = e.until([](const Dump &d) { return d.at("textSW/text")["T"] == "a\nb\nc\n" || d.shown("create_popup"); },
                     "the file opened");
    EXPECT_FALSE(d.shown("create_popup")) << d.at("create_popup/create")["MSG"];
    EXPECT_EQ(d.at("textSW/text")["C"], "2");
    EXPECT_EQ(e.prop("WM_ICON_NAME"), "f.c");
    e.screenshot("relative-request");
    e.focus();
    e.type("x");
    e.keys("ctrl+s");
    e.until([](const Dump &d) { return d.state.at("saved") == "1"; }, "save");
    EXPECT_EQ(readFile(f), "a\nxb\nc\n");
}

class ZorizozaPipeNames : public ::testing::TestWithParam<bool> {};

TEST_P(ZorizozaPipeNames, NamesWithBlanksAndLongPathsArriveWhole)
{
    Editor e;
    std::unique_ptr<Mwm> wm;
    if (GetParam())
        wm = std::make_unique<Mwm>(e.x.display());
    std::string f = e.work.write("f.c", "int f;\n");
    std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    ASSERT_EQ(system(("mkdir -p '" + e.work.path() + "/" + deep + "'").c_str()), 0);
    e.start({f});
    for (std::string name : {std::string("my file \u00e9.c"), deep + "/long name.c"}) {
        SCOPED_TRACE(name);
        std::string g = e.work.write(name, lines(30));
        EXPECT_EQ(runClient(e, {"12", g}), 0);
        Dump d = e.until([&](const Dump &d) { return d.state.at("file") == g; }, "opened whole");
        EXPECT_EQ(lineLabel(d), " Line:    12");
        EXPECT_EQ(d.at("textSW/text")["C"], std::to_string(lines(11).size()));
        if (g.find('\xc3') == std::string::npos)   // xprop escapes other letters
            EXPECT_EQ(e.prop("WM_ICON_NAME"), rivuv::iconName(g));
        // Nothing was made of a cut name.
        struct stat st;
        EXPECT_NE(lstat(e.work.file("my").c_str(), &st), 0);
        e.screenshot(GetParam() ? "client-blank-name-mwm" : "client-blank-name");
    }
}

INSTANTIATE_TEST_SUITE_P(Zorizoza, ZorizozaPipeNames, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

TEST(ZorizozaPipe, ClientStartsTheEditorWhenNoneRuns)
{
    Editor e;
    std::string g = e.work.write("g c's $x.c", lines(20));
    // The editor inherits the client's output, where its dumps land.
    e.p = std::make_unique<Process>("zivovodoz", std::vector<std::string>{program("zivovodoz"), "7", g}, e.opts());
    e.p->start();
    EXPECT_EQ(e.p->wait(milliseconds(10000)), 0);
    ASSERT_TRUE(e.waitWindow(false));
    Dump d = e.until([&](const Dump &d) { return d.state.count("file") && d.state.at("file") == g; }, "started");
    EXPECT_EQ(lineLabel(d), " Line:     7");
    pid_t editor = e.editorPid();
    ASSERT_GT(editor, 0);
    kill(editor, SIGKILL);
}

TEST(ZorizozaPipe, ModifiedTextAsksBeforeOpening)
{
    Editor e;
    std::string f = e.work.write("f.c", "int f;\n");
    std::string g = e.work.write("g.c", lines(5));
    e.start({f});
    e.focus();
    e.type("x");
    EXPECT_EQ(runClient(e, {"2", g}), 0);
    Dump d = e.until([](const Dump &d) { return d.shown("open warning_popup"); }, "open warning");
    EXPECT_EQ(d.state["file"], f);
    e.screenshot("open-warning");
    // A second request meanwhile waits its turn in the pipe: no second editor.
    std::string h = e.work.write("h.c", lines(6));
    EXPECT_EQ(runClient(e, {"6", h}), 0);
    pause(500);
    EXPECT_EQ(e.run("xdotool search --onlyvisible --classname '^zorizoza$'").size(),
              e.run("xdotool search --onlyvisible --classname '^zorizoza$' | head -1").size());
    e.click("open warning/OK");   // Save
    d = e.until([&](const Dump &d) { return d.state.at("file") == h; }, "both requests served");
    EXPECT_EQ(readFile(f), "xint f;\n");
    EXPECT_EQ(lineLabel(d), " Line:     6");
}

// When the save that the open warning asks for fails, the request waits and
// the question stands; Discard then opens the requested file.
TEST(ZorizozaPipe, FailedSaveKeepsTheRequestWaiting)
{
    Editor e;
    std::string original(150, 'o');
    original += "\n";
    std::string f = e.work.write("f.c", original);
    std::string g = e.work.write("g.c", lines(5));
    e.start({}, {"/bin/sh", "-c", "/usr/bin/prlimit --fsize=100 \"$0\" \"$1\" 2>&1 | cat", program("zorizoza"), f});
    e.focus();
    e.type("z");
    EXPECT_EQ(runClient(e, {"3", g}), 0);
    e.until([](const Dump &d) { return d.shown("open warning_popup"); }, "open warning");
    e.click("open warning/OK");   // Save: fails
    Dump d = e.until(
        [](const Dump &d) {
            return d.shown("open warning_popup") &&
                   d.at("message_form/message")["L"].find("unable to write") != std::string::npos;
        },
        "asked again");
    EXPECT_EQ(d.state["file"], f);
    EXPECT_EQ(d.state["saved"], "0");
    EXPECT_EQ(readFile(f), original);
    e.click("open warning/Apply");   // Discard
    d = e.until([&](const Dump &d) { return d.state.at("file") == g; }, "g.c opened");
    EXPECT_EQ(lineLabel(d), " Line:     3");
    EXPECT_EQ(readFile(f), original);
}

// Out-of-range resources are corrected with a warning, and a HOME open to
// others is refused.
TEST(ZorizozaWindow, ResourcesAndHomeAreChecked)
{
    Editor e;
    e.start({"-xrm", "Rivuv*spaces: 0", "-xrm", "Rivuv*bufferEntries: 0"});
    Dump d = e.dump();
    EXPECT_EQ(d.state["spaces"], "1");
    EXPECT_EQ(d.state["bufentr"], "2");
    std::string log = e.p->log();
    EXPECT_NE(log.find("spaces 0 is outside 1 to 15; using 1"), std::string::npos) << log;
    EXPECT_NE(log.find("bufferEntries 0 is below 2; using 2"), std::string::npos) << log;

    Editor open;
    chmod(open.home.path().c_str(), 0777);
    Process p("zorizoza", {program("zorizoza")}, open.opts());
    p.start();
    int st = p.wait(milliseconds(10000));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(p.log().find("writable by others"), std::string::npos) << p.log();
    EXPECT_NE(access(open.pipe().c_str(), F_OK), 0);
}

TEST(ZorizozaPipe, OneEditorPerPipeAndStalePipesGo)
{
    Editor a;
    std::string f = a.work.write("f.c", "int f;\n");
    a.start({f});
    // A second editor on the same HOME refuses to start.
    Process b("zorizoza", {program("zorizoza")}, a.opts());
    b.start();
    int st = b.wait(milliseconds(10000));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(b.log().find("another editor is running"), std::string::npos) << b.log();
    struct stat pst;
    EXPECT_EQ(lstat(a.pipe().c_str(), &pst), 0);
    // A killed editor leaves its pipe; the next one takes its place.
    kill(a.editorPid(), SIGKILL);
    a.p->wait(milliseconds(5000));
    EXPECT_EQ(lstat(a.pipe().c_str(), &pst), 0);
    Editor c;
    std::string pipeC = c.pipe();
    ASSERT_EQ(mkfifo(pipeC.c_str(), 0600), 0);   // stale: nobody reads it
    c.start({});
    EXPECT_EQ(lstat(pipeC.c_str(), &pst), 0);
    // Anything else at the pipe's path is left alone, and the editor stops.
    Editor d;
    d.home.write(rivuv::kPipeName, "mine");
    Process refused("zorizoza", {program("zorizoza")}, d.opts());
    refused.start();
    st = refused.wait(milliseconds(10000));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(readFile(d.pipe()), "mine");
}

// A second editor on a HOME where one runs, started on a file (by hand,
// or by a client that looked for the pipe before the first editor had
// made it), hands its file and line to the running editor before it ends:
// the second of two files asked for in a row was lost.
TEST(ZorizozaPipe, ASecondEditorHandsItsFileToTheRunningOne)
{
    Editor a;
    a.start({a.work.write("a.c", "int a;\n")});
    TempDir other;
    std::string b = other.write("b.c", "x\ny\nz\n");
    std::string log;
    EXPECT_EQ(runIn(a, other.path(), {"zorizoza", "b.c", "3"}, log), 1) << log;
    EXPECT_NE(log.find("another editor is running; b.c sent to it"), std::string::npos) << log;
    Dump d = a.until([](const Dump &d) { return d.at("textSW/text")["T"] == "x\ny\nz\n"; }, "b.c shown");
    EXPECT_EQ(d.at("textSW/text")["C"], "4");
    EXPECT_EQ(a.prop("WM_ICON_NAME"), "b.c");
    a.screenshot("handed-over");
}

long cpuTicks(pid_t pid)
{
    std::string s = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream in(s.substr(s.rfind(')') + 2));
    std::string field;
    long ut = 0, st = 0;
    for (int i = 3; i <= 15 && in >> field; i++) {
        if (i == 14)
            ut = std::stol(field);
        if (i == 15)
            st = std::stol(field);
    }
    return ut + st;
}

TEST(ZorizozaPipe, WritersCannotStallOrSpinTheEditor)
{
    Editor e;
    std::string f = e.work.write("f.c", "int f;\n");
    std::string g = e.work.write("g.c", lines(9));
    e.start({f});
    pid_t pid = e.editorPid();
    // Writers that come and go leave no end-of-file behind to spin on.
    for (int i = 0; i < 5; i++) {
        int w = open(e.pipe().c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(w, 0);
        close(w);
    }
    long before = cpuTicks(pid);
    pause(1000);
    EXPECT_LT(cpuTicks(pid) - before, 30);
    // A writer that stops in the middle of a block and holds the pipe.
    int w = open(e.pipe().c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    ASSERT_EQ(write(w, "half a request", 14), 14);
    EXPECT_EQ(e.dump().state["file"], f);   // the window still answers
    // The editor drops the half block on a timer of its own; the next
    // request goes once it says so in its fault log. Sent after a guess
    // at the time, on a busy machine it could join the half block.
    const std::string faults = e.work.file(".ruduvozerror");
    EXPECT_TRUE(waitForFile(
        faults, [&] { return readFile(faults).find("incomplete request of 14 bytes dropped") != std::string::npos; },
        milliseconds(30000)))
        << "the half block was not dropped";
    EXPECT_EQ(runClient(e, {"9", g}), 0);
    Dump d = e.until([&](const Dump &d) { return d.state.at("file") == g; }, "g.c opened");
    EXPECT_EQ(lineLabel(d), " Line:     9");
    close(w);
    EXPECT_NE(readFile(e.work.file(".ruduvozerror")).find("incomplete request of 14 bytes dropped"), std::string::npos);
}

// Waits until the editor says its text is saved.
void waitSaved(Editor &e)
{
    e.until([](const Dump &d) { return d.state.at("saved") == "1"; }, "save");
}

// Names in `dir` that a save left behind ("tv" temporaries).
std::string temporaries(Editor &e, const std::string &dir)
{
    std::string ls = e.run("ls -a " + dir);
    std::string left;
    std::istringstream in(ls);
    std::string name;
    while (std::getline(in, name))
        if (name.compare(0, 2, "tv") == 0)
            left += name + " ";
    return left;
}

// A save through a symbolic link writes the linked file and keeps every
// link of the chain, with the linked file's mode and owner.
TEST(ZorizozaWindow, SaveThroughALinkWritesTheLinkedFile)
{
    struct Case {
        const char *name;
        // Links from the work folder: name -> what it holds ("REAL": the
        // real file's absolute path). The editor opens the first.
        std::vector<std::pair<std::string, std::string>> links;
    } cases[] = {
        {"relative link into another folder", {{"ln.c", "real/t.c"}}},
        {"absolute link", {{"ln.c", "REAL"}}},
        {"chain of two links", {{"ln.c", "mid.c"}, {"mid.c", "real/t.c"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::string realDir = e.work.file("real");
        ASSERT_EQ(mkdir(realDir.c_str(), 0755), 0);
        std::string real = e.work.write("real/t.c", "int t;\n");
        ASSERT_EQ(chmod(real.c_str(), 0640), 0);
        // An owner other than the editor's, where the editor may give one.
        uid_t owner = geteuid() == 0 ? 4321 : geteuid();
        gid_t group = geteuid() == 0 ? 4321 : getegid();
        ASSERT_EQ(chown(real.c_str(), owner, group), 0);
        for (auto &l : c.links)
            ASSERT_EQ(symlink((l.second == "REAL" ? real : l.second).c_str(), e.work.file(l.first).c_str()), 0);
        std::string link = e.work.file(c.links[0].first);
        e.start({link});
        e.focus();
        e.type("x");
        e.keys("ctrl+s");
        waitSaved(e);
        EXPECT_EQ(readFile(real), "xint t;\n");
        for (auto &l : c.links) {
            struct stat st;
            ASSERT_EQ(lstat(e.work.file(l.first).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << l.first << " is no longer a link";
            char to[4096] = "";
            ASSERT_GT(readlink(e.work.file(l.first).c_str(), to, sizeof to - 1), 0);
            EXPECT_EQ(std::string(to), l.second == "REAL" ? real : l.second);
        }
        struct stat st;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(temporaries(e, e.work.path()) + temporaries(e, realDir), "");
    }
}

// Sets a file's modification time to `sec` seconds after the epoch.
void setMtime(const std::string &f, time_t sec)
{
    struct timespec t[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), t, 0), 0);
}

// The changed-on-disk warning of `d` names the whole `file`, over lines
// broken where they may be, and keeps its buttons on the screen (a long
// path made the dialog wider than the screen).
void expectChangedWarning(Editor &e, const Dump &d, const std::string &file)
{
    std::string msg = d.at("changed_warning_popup/changed_warning")["MSG"];
    std::string joined = msg;
    joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
    EXPECT_NE(joined.find(file + " was changed on disk"), std::string::npos) << msg;
    for (const char *b : {"changed_warning/OK", "changed_warning/Cancel"}) {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(sscanf(d.at(b)["G"].c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4) << b;
        EXPECT_TRUE(x >= 0 && x + w <= e.screenWidth()) << b << " off the screen at " << d.at(b)["G"];
    }
}

// A file that another program changed after the editor read or wrote it is
// not overwritten without asking: Cancel keeps it, Overwrite replaces it.
// The editor's own saves do not ask.
TEST(ZorizozaWindow, FileChangedOnDiskIsNotOverwrittenWithoutAsking)
{
    // A name longer than a line of the warning must be cut, or the
    // dialog grows past the screen's edge with its buttons.
    static const std::string longName = std::string(190, 'n') + ".c";
    struct Change {
        const char *name;
        std::string file;   // the file's name in the work folder
        // Changes the file `f` in the folder `dir` behind the editor's back.
        void (*apply)(const std::string &f, const std::string &dir);
        const char *onDisk;   // what the file holds afterwards
    } changes[] = {
        {"rewritten in place", "f.c",
         [](const std::string &f, const std::string &) {
             std::ofstream(f, std::ios::trunc) << "int other;\n";
             setMtime(f, 1000000000);
         },
         "int other;\n"},
        {"a name longer than a line rewritten", longName,
         [](const std::string &f, const std::string &) {
             std::ofstream(f, std::ios::trunc) << "int other;\n";
             setMtime(f, 1000000000);
         },
         "int other;\n"},
        // Same size and time: only its identity tells.
        {"replaced by a rename", "f.c",
         [](const std::string &f, const std::string &dir) {
             struct stat st;
             ASSERT_EQ(stat(f.c_str(), &st), 0);
             std::string tmp = dir + "/other.tmp";
             std::string same = readFile(f);
             same[0] = 'Z';
             std::ofstream(tmp, std::ios::trunc) << same;
             struct timespec t[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, tmp.c_str(), t, 0), 0);
             ASSERT_EQ(rename(tmp.c_str(), f.c_str()), 0);
         },
         nullptr},
    };
    for (auto &c : changes) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::string f = e.work.write(c.file, "int f;\n");
        e.start({f});
        e.focus();
        e.type("a");
        e.keys("ctrl+s");   // the editor's own save: no question
        waitSaved(e);
        EXPECT_EQ(readFile(f), "aint f;\n");
        c.apply(f, e.work.path());
        std::string disk = c.onDisk ? c.onDisk : readFile(f);
        e.focus();
        e.type("b");
        e.keys("ctrl+s");
        Dump d = e.until([](const Dump &d) { return d.shown("changed_warning_popup"); }, "changed warning");
        expectChangedWarning(e, d, f);
        // The status text, its bell included, is cut to 254 characters.
        std::string status = ("   \aWarning: " + f + " changed on disk, text not saved.").substr(0, 254);
        expectWarningStatus(e, d, status.erase(3, 1));
        EXPECT_EQ(d.state["saved"], "0");
        EXPECT_EQ(readFile(f), disk);
        e.screenshot("changed-warning");
        e.click("changed_warning/Cancel");
        d = e.until([](const Dump &d) { return !d.shown("changed_warning_popup"); }, "warning closed");
        EXPECT_EQ(d.state["saved"], "0");
        EXPECT_EQ(readFile(f), disk);
        e.focus();
        e.keys("ctrl+s");
        e.until([](const Dump &d) { return d.shown("changed_warning_popup"); }, "asked again");
        e.click("changed_warning/OK");   // Overwrite
        waitSaved(e);
        EXPECT_EQ(readFile(f), "abint f;\n");
        // Saved once more: the file is the editor's own again.
        e.focus();
        e.type("c");
        e.keys("ctrl+s");
        waitSaved(e);
        EXPECT_EQ(readFile(f), "abcint f;\n");
        EXPECT_EQ(temporaries(e, e.work.path()), "");
    }
}

// SIGHUP (the session ends) and the Exit of the SIGTERM and SIGINT dialogs
// write modified text to a recovery file beside the file, never over an
// earlier one, say so on standard error and remove the pipe; the file
// itself stays as it was.
TEST(ZorizozaWindow, EndingSignalsKeepUnsavedTextInARecoveryFile)
{
    struct Case {
        const char *name;
        int sig;
        const char *dialog;     // the dialog whose Exit ends it, or none
        bool edit;              // whether the text is modified
        bool earlierRecovery;   // whether f.c.recovered exists already
        const char *recovery;   // the file that must hold the text, or none
    } cases[] = {
        {"hang-up with unsaved text", SIGHUP, nullptr, true, false, "f.c.recovered"},
        {"hang-up keeps an earlier recovery", SIGHUP, nullptr, true, true, "f.c.recovered.1"},
        {"hang-up with nothing unsaved", SIGHUP, nullptr, false, false, nullptr},
        {"termination", SIGTERM, "sigterm_dialog", true, false, "f.c.recovered"},
        {"interrupt", SIGINT, "sigint_dialog", true, false, "f.c.recovered"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::string f = e.work.write("f.c", "int f;\n");
        if (c.earlierRecovery)
            e.work.write("f.c.recovered", "earlier\n");
        e.start({f});
        if (c.edit) {
            e.focus();
            e.type("unsaved");
            e.until([](const Dump &d) { return d.state.at("saved") == "0"; }, "modified");
        }
        e.p->signal(c.sig);
        if (c.dialog) {
            e.until([&](const Dump &d) { return d.shown(std::string(c.dialog) + "_popup"); }, c.dialog);
            e.click(std::string(c.dialog) + "/OK");
        }
        EXPECT_EQ(e.exitStatus(), 1);
        EXPECT_NE(access(e.pipe().c_str(), F_OK), 0) << "the pipe is left behind";
        EXPECT_EQ(readFile(f), "int f;\n");
        std::string log = readFile(e.p->logPath());
        if (c.recovery) {
            std::string r = e.work.file(c.recovery);
            EXPECT_EQ(readFile(r), "unsavedint f;\n");
            EXPECT_NE(log.find("unsaved text of " + f + " written to " + r + "\n"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("unsaved text"), std::string::npos) << log;
            EXPECT_NE(access(e.work.file("f.c.recovered").c_str(), F_OK), 0);
        }
        if (c.earlierRecovery) {
            EXPECT_EQ(readFile(e.work.file("f.c.recovered")), "earlier\n");
        }
    }
}

// A SIGTERM at logout or shutdown finds nobody to answer its dialog: the
// unsaved text is in its recovery file while the dialog shows, and the
// editor ends by itself when the dialog stays unanswered, or at once on a
// second SIGTERM, with one recovery file and no pipe left behind.
TEST(ZorizozaWindow, TerminationEndsWithoutAnAnswer)
{
    struct Case {
        const char *name;
        bool again;          // a second SIGTERM follows the first
        const char *said;    // what standard error says about the end, or none
    } cases[] = {
        {"nobody answers", false, "zorizoza: SIGTERM: no answer within "},
        {"terminated again", true, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::string f = e.work.write("f.c", "int f;\n");
        e.start({f});
        e.focus();
        e.type("unsaved");
        e.until([](const Dump &d) { return d.state.at("saved") == "0"; }, "modified");
        e.p->signal(SIGTERM);
        e.until([](const Dump &d) { return d.shown("sigterm_dialog_popup"); }, "sigterm dialog");
        std::string r = e.work.file("f.c.recovered");
        EXPECT_EQ(readFile(r), "unsavedint f;\n") << "the text waits for the dialog's answer";
        if (c.again)
            e.p->signal(SIGTERM);
        // Far past the dialog's own wait, for a loaded machine.
        int st = e.p->wait(milliseconds(c.again ? 10000 : 40000));
        ASSERT_NE(st, -1) << "still running with its dialog up";
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
        EXPECT_NE(access(e.pipe().c_str(), F_OK), 0) << "the pipe is left behind";
        EXPECT_NE(access((r + ".1").c_str(), F_OK), 0) << "the same text recovered twice";
        EXPECT_EQ(readFile(f), "int f;\n");
        std::string log = readFile(e.p->logPath());
        EXPECT_NE(log.find("zorizoza: SIGTERM: unsaved text of " + f + " written to " + r + "\n"), std::string::npos)
            << log;
        if (c.said)
            EXPECT_NE(log.find(c.said), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("no answer"), std::string::npos) << log;
    }
}

// The file the editor opened through a link is not the file the link names
// any more once a shell moved the link or removed the file: Save asks
// before it writes, as for a changed file, and writes nothing meanwhile;
// Overwrite writes the file the link names now.
TEST(ZorizozaWindow, SaveThroughAMovedLinkAsksFirst)
{
    struct Case {
        const char *name;
        const char *shell;    // run in the work folder behind the editor's back
        const char *written;  // the file Overwrite then writes
    } cases[] = {
        {"link moved to another file", "ln -sf b.c ln.c", "b.c"},
        {"link moved to a file not made yet", "ln -sf c.c ln.c", "c.c"},
        {"linked file removed", "rm a.c", "a.c"},
        {"linked file replaced", "cp b.c new.c && mv new.c a.c", "a.c"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::string a = e.work.write("a.c", "int a;\n");
        std::string b = e.work.write("b.c", "int b;\n");
        ASSERT_EQ(symlink("a.c", e.work.file("ln.c").c_str()), 0);
        std::string link = e.work.file("ln.c");
        e.start({link});
        e.focus();
        e.type("x");
        e.until([](const Dump &d) { return d.state.at("saved") == "0"; }, "modified");
        int status = -1;
        e.run("sh -c 'cd " + e.work.path() + " && " + c.shell + "'", &status);
        ASSERT_EQ(status, 0) << c.shell;
        std::map<std::string, std::string> before;
        for (const char *f : {"a.c", "b.c", "c.c"})
            before[f] = access(e.work.file(f).c_str(), F_OK) == 0 ? readFile(e.work.file(f)) : "(none)";
        e.focus();
        e.keys("ctrl+s");
        Dump d = e.until([](const Dump &d) { return d.shown("changed_warning_popup"); }, "changed warning");
        expectChangedWarning(e, d, link);
        EXPECT_EQ(d.state["saved"], "0");
        for (auto &f : before)
            EXPECT_EQ(access(e.work.file(f.first).c_str(), F_OK) == 0 ? readFile(e.work.file(f.first)) : "(none)",
                      f.second)
                << f.first << " was written";
        e.screenshot("moved-link-warning");
        e.click("changed_warning/OK");   // Overwrite
        waitSaved(e);
        for (auto &f : before)
            EXPECT_EQ(access(e.work.file(f.first).c_str(), F_OK) == 0 ? readFile(e.work.file(f.first)) : "(none)",
                      f.first == c.written ? "xint a;\n" : f.second)
                << f.first;
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "ln.c is no longer a link";
        EXPECT_EQ(temporaries(e, e.work.path()), "");
    }
}

// SIGHUP with the file's folder on a full file system: the recovery file
// goes to HOME, then to the temporary directory, whichever has room first,
// and standard error names where it went and why not beside the file; a
// recovery file cut short is never left. The full file systems are small
// tmpfs mounts in the editor's own mount namespace.
TEST(ZorizozaWindow, HangUpOnAFullDiskRecoversWhereThereIsRoom)
{
    struct Case {
        const char *name;
        bool homeFull, tmpFull;
        const char *goesTo;   // "home", "tmp" or none
    } cases[] = {
        {"file's folder full", false, false, "home"},
        {"file's folder and HOME full", true, false, "tmp"},
        {"every folder full", true, true, nullptr},
    };
    // Mounts a full tmpfs at $FULL (with f.c in it), and at HOME and
    // TMPDIR when asked; runs the editor on f.c, then lists what the file's
    // folder holds, which goes when the namespace does.
    const char *script = R"(
fill() { mount -t tmpfs -o size=64k,mode=0700 tmpfs "$1" && dd if=/dev/zero of="$1/fill" bs=4096 2>/dev/null; true; }
mount -t tmpfs -o size=64k tmpfs "$FULL" || exit 9
printf 'int f;\n' > "$FULL/f.c"
dd if=/dev/zero of="$FULL/fill" bs=4096 2>/dev/null
[ -z "$HOME_FULL" ] || fill "$HOME"
[ -z "$TMP_FULL" ] || fill "$TMPDIR"
"$0" "$FULL/f.c"
st=$?
echo "file's folder holds:" $(ls -A "$FULL")
exit $st
)";
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        TempDir tmp;
        std::string full = e.work.file("full");
        ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
        e.env = {{"FULL", full}, {"TMPDIR", tmp.path()}};
        if (c.homeFull)
            e.env["HOME_FULL"] = "1";
        if (c.tmpFull)
            e.env["TMP_FULL"] = "1";
        e.ownMounts = true;
        e.start({}, {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, program("zorizoza")});
        e.focus();
        e.type("unsaved");
        e.until([](const Dump &d) { return d.state.at("saved") == "0"; }, "modified");
        kill(e.editorPid(), SIGHUP);
        EXPECT_EQ(e.exitStatus(), 1);
        std::string log = readFile(e.p->logPath());
        std::string f = full + "/f.c";
        std::string noRoom = full + "/: No space left on device";
        EXPECT_NE(log.find("file's folder holds: f.c fill\n"), std::string::npos) << log;
        if (c.goesTo) {
            std::string r = (std::string(c.goesTo) == "home" ? e.home : tmp).file("f.c.recovered");
            EXPECT_EQ(readFile(r), "unsavedint f;\n");
            EXPECT_NE(log.find("zorizoza: SIGHUP: unsaved text of " + f + " written to " + r + " (" + noRoom),
                      std::string::npos)
                << log;
        } else {
            EXPECT_NE(log.find("unsaved text of " + f + " could not be written to a recovery file (" + noRoom),
                      std::string::npos)
                << log;
        }
        // nowhere else
        const std::string went = c.goesTo ? c.goesTo : "";
        if (went != "home") {
            EXPECT_NE(access(e.home.file("f.c.recovered").c_str(), F_OK), 0);
        }
        if (went != "tmp") {
            EXPECT_NE(access(tmp.file("f.c.recovered").c_str(), F_OK), 0);
        }
    }
}

// The pointer's cursor as the X server shows it (XFixes), told by its
// picture. The busy cursor is this display's watch, whatever the cursor
// theme makes of it: one picture, or the frames of an animation.
class Cursors {
public:
    explicit Cursors(const std::string &display) : d_(XOpenDisplay(display.c_str()))
    {
        int error = 0;
        if (!d_ || !XFixesQueryExtension(d_, &event_, &error))
            throw std::runtime_error("no display with XFixes at " + display);
        XFixesSelectCursorInput(d_, DefaultRootWindow(d_), XFixesDisplayCursorNotifyMask);
        XSync(d_, False);
    }
    ~Cursors() { XCloseDisplay(d_); }
    Cursors(const Cursors &) = delete;
    Cursors &operator=(const Cursors &) = delete;
    // With the pictures of the watch another one learned.
    Cursors(const std::string &display, const std::set<std::string> &watch) : Cursors(display) { watch_ = watch; }

    // The picture under the pointer now: its size, hot spot and pixels.
    std::string now()
    {
        XFixesCursorImage *c = XFixesGetCursorImage(d_);
        if (!c)
            return "";
        std::string key = std::to_string(c->width) + "x" + std::to_string(c->height) + "+" +
                          std::to_string(c->xhot) + "+" + std::to_string(c->yhot) + ":";
        for (int i = 0; i < int(c->width) * int(c->height); i++) {
            uint32_t px = uint32_t(c->pixels[i]);
            key.append(reinterpret_cast<const char *>(&px), sizeof px);
        }
        XFree(c);
        return key;
    }

    // Shows the watch on a window of its own under the pointer and keeps
    // every picture it shows, until no new one has come for a while; the
    // pointer goes back where it was.
    void learnWatch()
    {
        Window root = DefaultRootWindow(d_), r, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned mask;
        XQueryPointer(d_, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
        XSetWindowAttributes a;
        a.override_redirect = True;
        a.cursor = XCreateFontCursor(d_, XC_watch);
        Window w = XCreateWindow(d_, root, 0, 0, 64, 64, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWCursor, &a);
        XMapRaised(d_, w);
        XWarpPointer(d_, None, w, 0, 0, 0, 0, 32, 32);
        XSync(d_, False);
        watch_.insert(now());
        int same = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (same < 40 && std::chrono::steady_clock::now() < until && changes(1500))
            same = watch_.insert(now()).second ? 0 : same + 1;
        XWarpPointer(d_, None, root, 0, 0, 0, 0, rx, ry);
        XDestroyWindow(d_, w);
        XFreeCursor(d_, a.cursor);
        XSync(d_, False);
        drain();
    }
    const std::set<std::string> &watchPictures() const { return watch_; }
    bool watch() { return watch_.count(now()) != 0; }

    // Until the cursor is the watch (`on`) or is not; false when `ms` pass
    // first. Woken by each change of the cursor the server reports.
    bool waitWatch(bool on, int ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (watch() != on) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            // A bounded nap as well: a change the pointer's motion brings
            // may be reported before the wait began.
            changes(int(std::min<long>(left.count(), 200)));
        }
        return true;
    }

    // The pixels of an area of the screen.
    std::string area(int x, int y, int w, int h)
    {
        XImage *i = XGetImage(d_, DefaultRootWindow(d_), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!i)
            return "";
        std::string px(i->data, size_t(i->bytes_per_line) * size_t(h));
        XDestroyImage(i);
        return px;
    }

private:
    // Waits up to `ms` for the server to report a change of the cursor.
    bool changes(int ms)
    {
        if (drain())
            return true;
        pollfd p{ConnectionNumber(d_), POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        return drain();
    }
    bool drain()
    {
        bool changed = false;
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            changed |= e.type == event_ + XFixesCursorNotify;
        }
        return changed;
    }

    Display *d_;
    int event_ = 0;
    std::set<std::string> watch_;
};

// Whether the busy cursor showed at any moment while it ran: work that
// ends within a fraction of a second (a save) is over before the test's
// next step looks. Its own connection, on a thread of its own, looks at
// every change the server reports.
class WatchSpotter {
public:
    WatchSpotter(const std::string &display, const std::set<std::string> &watch)
        : thread_([this, display, watch] {
              Cursors c(display, watch);
              while (!stop_) {
                  if (c.watch())
                      seen_ = true;
                  c.waitWatch(true, 100);
              }
          })
    {
    }
    ~WatchSpotter() { stopped(); }
    // Stops looking; answers whether the watch was seen.
    bool stopped()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return seen_;
    }

private:
    std::atomic<bool> stop_{false}, seen_{false};
    std::thread thread_;
};

// Where a widget of a dump is: its middle on the screen, and its box.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    std::string middle() const { return std::to_string(x + w / 2) + " " + std::to_string(y + h / 2); }
};
Box boxOf(const Dump &d, const std::string &suffix)
{
    Box b;
    EXPECT_EQ(sscanf(d.at(suffix)["G"].c_str(), "%d,%d,%d,%d", &b.x, &b.y, &b.w, &b.h), 4) << suffix;
    return b;
}

// A C file of `n` lines, each with one "return".
std::string returns(int n)
{
    std::string s;
    for (int i = 1; i <= n; i++)
        s += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
    return s;
}

// Replace All over a large file takes seconds. Meanwhile every window of
// the editor shows the busy cursor (read from the X server), the status
// line tells how far it has come (drawn anew while it runs), and a click
// and keys given meanwhile (into the find field, on Done) do nothing, as
// the status line says at the end; afterwards the dialog takes input
// again. Under Xvfb alone and under mwm.
class ZorizozaBusy : public testing::TestWithParam<bool> {};

TEST_P(ZorizozaBusy, ReplaceAllShowsItWorksAndDropsWhatIsGivenMeanwhile)
{
    Editor e;
    std::unique_ptr<Mwm> wm = GetParam() ? std::make_unique<Mwm>(e.x.display()) : nullptr;
    Cursors cursor(e.x.display());
    cursor.learnWatch();
    const int n = 60000;
    e.start({e.work.write("big.c", returns(n))});
    Dump d = e.dump();   // answered once the file is in
    e.focus();
    e.keys("ctrl+f");
    e.focus("Find_popup");
    e.type("return");
    e.click("replace_entry");
    e.type("yield");
    e.click("Find/OK");   // Replace All waits for a search
    d = e.until([](const Dump &d) { return d.at("Find/Cancel")["S"] == "1" && d.at("replace_entry")["T"] == "yield"; },
                "Replace All sensitive");
    Box status = boxOf(d, "message_form/message"), field = boxOf(d, "find_entry"), done = boxOf(d, "Find/Help"),
        text = boxOf(d, "textSW/text");
    std::string before = cursor.area(status.x, status.y, status.w, status.h);
    e.run("xdotool mousemove " + boxOf(d, "Find/Cancel").middle());
    ASSERT_TRUE(cursor.waitWatch(false, 5000)) << "the watch before the work";
    e.run("xdotool click 1");   // Replace All
    ASSERT_TRUE(cursor.waitWatch(true, 20000)) << "no busy cursor on the Find dialog";
    e.screenshot(GetParam() ? "busy-replace-all-mwm" : "busy-replace-all");
    e.run("xdotool mousemove " + text.middle());
    EXPECT_TRUE(cursor.waitWatch(true, 5000)) << "no busy cursor on the main window";
    // Dark pixels: letters on the status line's light ground (the
    // screen's 24-bit pixels come in 32 bits each, blue first).
    auto lettered = [](const std::string &px) {
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            if ((unsigned char)px[i] + (unsigned char)px[i + 1] + (unsigned char)px[i + 2] < 200)
                return true;
        return false;
    };
    std::set<std::string> shown;
    int blank = 0;
    for (int i = 0; i < 200 && shown.size() < 3 && cursor.watch(); i++) {
        std::string now = cursor.area(status.x, status.y, status.w, status.h);
        blank += !lettered(now);
        if (now != before)
            shown.insert(now);
        pause(50);
    }
    EXPECT_GE(shown.size(), 3u) << "the status line was not drawn anew while the work ran";
    EXPECT_EQ(blank, 0) << "the status line stood blank while the work ran";
    e.run("xdotool mousemove " + field.middle() + " click 1");
    e.run("xdotool type --delay 10 zz");
    e.run("xdotool mousemove " + done.middle() + " click 1");
    ASSERT_TRUE(cursor.watch()) << "the work ended before the input was given (a larger file would do)";
    ASSERT_TRUE(cursor.waitWatch(false, 120000)) << "the busy cursor stayed";
    d = e.dump();
    EXPECT_EQ(d.at("message_form/message")["L"],
              " Replaced " + std::to_string(n) + ":  return  (keys and clicks given meanwhile were ignored)");
    EXPECT_EQ(lineLabel(d), " Line:  " + std::to_string(n)) << "the line label waited for the end";
    EXPECT_TRUE(d.shown("Find_popup")) << "the click on Done acted";
    EXPECT_EQ(d.at("find_entry")["T"], "return");
    std::string expected = returns(n);
    for (size_t at = 0; (at = expected.find("return", at)) != std::string::npos;)
        expected.replace(at, 6, "yield");
    EXPECT_TRUE(d.at("textSW/text")["T"] == expected) << "the text is not every return replaced";
    // The dialog takes keys and clicks again.
    e.click("find_entry");
    e.keys("End");
    e.type("x");
    EXPECT_EQ(e.until([](const Dump &d) { return d.at("find_entry")["T"] == "returnx"; }, "typing after the work")
                  .at("find_entry")["T"],
              "returnx");
}

INSTANTIATE_TEST_SUITE_P(Zorizoza, ZorizozaBusy, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

// Opening a large file that the client asks for, saving it and undoing
// its emptying show the busy cursor on the window while they run, and
// the arrow again after.
TEST(ZorizozaBusyFiles, OpeningSavingAndUndoingOnALargeFileShowTheBusyCursor)
{
    Editor e;
    Cursors cursor(e.x.display());
    cursor.learnWatch();
    std::string small = e.work.write("small.c", "int x;\n");
    std::string big = e.work.write("big.c", returns(100000));
    e.start({small});
    Dump d = e.dump();
    const Box text = boxOf(d, "textSW/text");
    e.run("xdotool mousemove " + text.middle());
    ASSERT_TRUE(cursor.waitWatch(false, 5000)) << "the watch before the work";
    // What leads up to the work, the user's step that starts it, and what
    // tells it has ended.
    struct Step {
        const char *name;
        std::function<void()> before, act;
        std::function<bool(const Dump &)> done;
    } steps[] = {
        {"open", [] {}, [&] { EXPECT_EQ(runClient(e, {"1", big}), 0); },
         [&](const Dump &d) { return d.at("message_form/message")["L"] == " Opened:  " + big; }},
        {"save",
         [&] {
             e.focus();
             e.type("z");
             e.until([](const Dump &d) { return d.state.at("saved") == "0"; }, "modified");
         },
         [&] { e.run("xdotool key ctrl+s"); }, [&](const Dump &d) { return d.state.at("saved") == "1"; }},
        // New under the file's own name and Overwrite empty the text as
        // one change, which Undo takes back whole.
        {"undo",
         [&] {
             e.keys("ctrl+n");
             enter(e, "new file dialog_popup", "new file dialog/Text", big);
             e.until([](const Dump &d) { return d.shown("file exists dialog_popup"); }, "exists");
             e.click("file exists dialog/OK");   // Overwrite
             e.until([](const Dump &d) { return d.at("textSW/text")["T"].empty(); }, "emptied");
             e.run("xdotool mousemove " + text.middle());
             e.focus();
             ASSERT_TRUE(cursor.waitWatch(false, 5000));
         },
         [&] { e.run("xdotool key ctrl+z"); },
         [&](const Dump &d) { return d.at("textSW/text")["T"].size() == readFile(big).size(); }},
    };
    for (auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.before();
        WatchSpotter spot(e.x.display(), cursor.watchPictures());
        s.act();
        e.until(s.done, s.name);
        EXPECT_TRUE(spot.stopped()) << "no busy cursor";
        EXPECT_TRUE(cursor.waitWatch(false, 5000)) << "the busy cursor stayed";
    }
    EXPECT_EQ(readFile(big).substr(0, 8), "zint f1(");
}

// Saving into a folder that takes no file: the save warning keeps its
// words and tells below them the folder and the system's reason, which
// the status line (cut at the window's width after a long path) also
// ends with. The folder is a read-only mount in the editor's own mount
// namespace.
TEST(ZorizozaWindow, SaveIntoAFolderThatTakesNoFileSaysWhy)
{
    Editor e;
    std::string ro = e.work.file("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    e.env = {{"RO", ro}};
    e.ownMounts = true;
    const char *script = R"(mount -t tmpfs -o ro tmpfs "$RO" || exit 9
exec "$0" "$RO/new.c")";
    e.start({}, {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, program("zorizoza")});
    e.until([](const Dump &d) { return d.shown("create_popup"); }, "the create question");
    e.click("create/OK");
    e.focus();
    e.type("int x;");
    e.keys("ctrl+s");
    Dump d = e.until([](const Dump &d) { return d.shown("save_warning_popup"); }, "the save warning");
    EXPECT_EQ(d.at("save_warning_popup/save_warning")["MSG"],
              "Unable to Save File (write permission?)!\n\n" + ro + "/: Read-only file system");
    expectWarningStatus(e, d, "   Warning: unable to open temp file, text not saved. (Read-only file system)");
    EXPECT_EQ(d.state["saved"], "0");
    e.screenshot("save-warning-reason");
    e.click("save_warning/OK");
    EXPECT_FALSE(e.until([](const Dump &d) { return !d.shown("save_warning_popup"); }, "the warning closes")
                     .shown("save_warning_popup"));
}

}  // namespace
