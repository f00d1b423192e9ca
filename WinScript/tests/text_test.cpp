// Text beyond ASCII in the shipped winscriptsh's windows, as a user in a
// UTF-8 locale has it: the title the window manager shows, the selection
// a script reads and sets in characters, and the clipboard shared with
// the other programs of the display (xclip stands for them).
#include "shipped.h"

#include "celvane/keymap.h"

#include <X11/Xatom.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

using namespace celvane::test;
using namespace shipped;

namespace {
std::string artifacts(const std::string &what, bool wm) { return artifactsDir("winscript-text", wm, what); }

class ScriptedText : public ::testing::TestWithParam<bool> {};

// The one shown window of the class winscript, within `bound`; 0 when none.
unsigned long shellWindow(const Process::Options &o, milliseconds bound)
{
    for (auto until = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < until;) {
        Process search("xdotool", {"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--classname", "winscript"},
                       o);
        search.start();
        if (search.wait(until - std::chrono::steady_clock::now() > milliseconds(0)
                            ? std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now())
                            : milliseconds(1)) == 0)
            return std::stoul(search.log());
    }
    return 0;
}

// A window property as its type's name and its bytes.
std::pair<std::string, std::string> property(Display *dpy, unsigned long win, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    std::pair<std::string, std::string> out;
    if (XGetWindowProperty(dpy, win, XInternAtom(dpy, name, False), 0, 1024, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) == Success &&
        type) {
        char *tn = XGetAtomName(dpy, type);
        out.first = tn;
        XFree(tn);
        out.second.assign((const char *)data, n);
    }
    if (data)
        XFree(data);
    return out;
}

// A plain X window of the test's own, titled with an ISO 8859-1 STRING as
// any client of the display may: what mwm shows for such a title is what
// the shell's window must show. Shown at (x, y) with the size asked.
class TitledWindow {
public:
    TitledWindow(const std::string &display, const std::string &latin1, int x, int y, int w, int h)
        : dpy_(XOpenDisplay(display.c_str()))
    {
        if (!dpy_)
            return;
        win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, w, h, 0, 0, 0xC0C0C0);
        XSizeHints sh {};
        sh.flags = USPosition | USSize;
        sh.x = x, sh.y = y, sh.width = w, sh.height = h;
        XSetWMNormalHints(dpy_, win_, &sh);
        XTextProperty name {(unsigned char *)latin1.data(), XA_STRING, 8, latin1.size()};
        XSetWMName(dpy_, win_, &name);
        XSelectInput(dpy_, win_, StructureNotifyMask);
        XMapWindow(dpy_, win_);
        // shown once the manager has framed and mapped it
        XEvent e;
        for (bool mapped = false; !mapped;) {
            XWindowEvent(dpy_, win_, StructureNotifyMask, &e);
            mapped = e.type == MapNotify;
        }
    }
    ~TitledWindow()
    {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    unsigned long id() const { return win_; }

private:
    Display *dpy_;
    unsigned long win_ = 0;
};

// The title bar of a framed window: the rows of its frame above the
// window, as many columns as the window is wide, each pixel 1 where it is
// not the bar's own colour (the most common one there): the bar's edges,
// its buttons and the title's letters.
std::vector<std::string> titleBar(const Shot &s, const XScreen::Box &outer, const XScreen::Box &inner)
{
    std::map<uint32_t, int> count;
    for (int y = outer.y; y < inner.y; y++)
        for (int x = inner.x; x < inner.x + inner.w; x++)
            count[s.at(x, y)]++;
    uint32_t bar = 0;
    int most = -1;
    for (auto &c : count)
        if (c.second > most)
            bar = c.first, most = c.second;
    std::vector<std::string> rows;
    for (int y = outer.y; y < inner.y; y++) {
        std::string row;
        for (int x = inner.x; x < inner.x + inner.w; x++)
            row += s.at(x, y) == bar ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

// A title beyond ISO 8859-1 reaches the window manager: the exact title
// as UTF-8 for managers that read it so, and for those that read only
// WM_NAME the title in ISO 8859-1 (what they all read alike), each
// character it lacks (the euro sign) as "?". Under mwm the title bar shows
// the title, as mwm shows that of any other client, and not the class name
// "winscript" (which it shows for a title it cannot read).
TEST_P(ScriptedText, TitleReachesTheWindowManager)
{
    bool wm = GetParam();
    const char *script = "dialogCreate -name d -modeless -title \"Café €\" -w 160 -h 40 -controls {}\n"
                         "update\nputs \"ready .\"\n";
    for (const char *locale : {"C.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        Desk d(wm);
        d.o.env["LANG"] = locale;
        std::string file = d.home.write("title.tcl", script);
        Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
        p.start();
        ASSERT_TRUE(p.waitForLine("ready .", milliseconds(20000))) << p.log();
        unsigned long win = shellWindow(d.o, milliseconds(20000));
        ASSERT_NE(win, 0u) << p.log();
        Display *dpy = XOpenDisplay(d.x.display().c_str());
        ASSERT_NE(dpy, nullptr);
        using Prop = std::pair<std::string, std::string>;
        EXPECT_EQ(property(dpy, win, "_NET_WM_NAME"), Prop("UTF8_STRING", "Café €"));
        EXPECT_EQ(property(dpy, win, "_NET_WM_ICON_NAME"), Prop("UTF8_STRING", "Café €"));
        EXPECT_EQ(property(dpy, win, "WM_NAME"), Prop("STRING", "Caf\xe9 ?"));
        EXPECT_EQ(property(dpy, win, "WM_ICON_NAME"), Prop("STRING", "Caf\xe9 ?"));
        XCloseDisplay(dpy);
        if (!wm) {
            p.stop();
            continue;
        }
        XScreen screen(d.x.display());
        XScreen::Box in = screen.inner(win), out = screen.outer(win);
        ASSERT_GT(in.y, out.y) << "no frame above the window";
        // the same title and the class name on windows of the test's own,
        // as wide as the shell's, below it
        TitledWindow same(d.x.display(), "Caf\xe9 ?", in.x, in.y + in.h + 60, in.w, 40),
            named(d.x.display(), "winscript", in.x, in.y + in.h + 160, in.w, 40);
        std::vector<std::string> shown, want, cls;
        Shot s;
        // (mwm draws a frame's title once it has it framed: looked at again
        // until the three bars agree or the time is up)
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            xdotool(d.o, {"getwindowgeometry", std::to_string(win)});
            s = screen.grab();
            shown = titleBar(s, screen.outer(win), screen.inner(win));
            want = titleBar(s, screen.outer(same.id()), screen.inner(same.id()));
            cls = titleBar(s, screen.outer(named.id()), screen.inner(named.id()));
            if ((shown == want && want != cls) || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, artifacts("title", wm) + "/" + locale + ".png");
        auto show = [](const std::vector<std::string> &rows) {
            std::string t;
            for (auto &r : rows)
                t += r + "\n";
            return t;
        };
        EXPECT_NE(want, cls) << "the two titles look alike:\n" << show(want);
        EXPECT_EQ(show(shown), show(want));
        p.stop();
    }
}

// A script that tells its text field's text and selection on every
// change, and takes orders on its standard input: "N set TEXT" sets the
// text, "N sel A B" the selection, "N get" answers the selection, "N
// insert TEXT" inserts at the end; each answers "N done SEL." or "N sel
// SEL." so that the test knows when it was carried out.
std::string orderedField(const std::string &title, const std::string &options)
{
    return "dllLoad winscriptctl.dll _WinScriptCtl_Init\n"
           "dialogCreate -name d -modeless -title " + title + " -w 200 -h 60 -controls {\n"
           "    {text -name t -x 10 -y 6 -w 180 -h 40 " + options +
           " -callback {puts \"t <[controlValuesGet d.t]>.\"}}\n"
           "}\n" + R"TCL(
fconfigure stdin -blocking 0 -buffering line -encoding utf-8
fconfigure stdout -encoding utf-8
fileevent stdin readable {
    if {[gets stdin line] >= 0} {
        set n [lindex [split $line " "] 0]
        set verb [lindex [split $line " "] 1]
        set rest [string range $line [string length "$n $verb "] end]
        switch $verb {
            set { controlValuesSet d.t $rest }
            setx { controlValuesSet d.t [subst -nocommands -novariables $rest] }
            sel { controlSelectionSet d.t $rest }
            insert { controlTextInsert d.t -bottom $rest }
        }
        puts "$n sel [controlSelectionGet d.t] <[controlValuesGet d.t]>."
    } elseif {[eof stdin]} { exit }
}
update
puts "ready [dialogUnitsToPixels d {10 6}] [dialogUnitsToPixels d {180 12}] ."
)TCL";
}

// Sends an order and answers what the script said to it: "{A B} <TEXT>".
std::string order(Process &p, int &n, const std::string &what)
{
    return answerTo(p, n, what, "sel", ">.\n", milliseconds(10000));
}

// Asks "get" until the answer holds (at most 10 s), and answers the last.
std::string getWhen(Process &p, int &n, const std::function<bool(const std::string &)> &holds,
                    std::string (*ask)(Process &, int &, const std::string &) = order)
{
    return askUntil([&] { return ask(p, n, "get"); }, holds);
}
std::string getWhen(Process &p, int &n, const std::string &want)
{
    return getWhen(p, n, [&](const std::string &got) { return got == want; });
}

// The shell on an ordered field in a UTF-8 locale, on a desk of its own.
// start() gives the field the keyboard with a click into it, and keeps
// the dialog's place and the field's (its place in the dialog, in pixels,
// and its size); false when the window or the script's "ready" never came.
struct OrderedRun {
    OrderedRun(bool wm, const std::string &title, const std::string &options)
        : d(wm), title(title), file(prepare(d, title, options)), p("winscriptsh", {program("winscriptsh"), file}, d.o)
    {
    }
    static std::string prepare(Desk &d, const std::string &title, const std::string &options)
    {
        d.o.env["LANG"] = "C.UTF-8";
        d.o.keepStdinPipe = true;
        return d.home.write(title + ".tcl", orderedField(title, options));
    }
    bool start()
    {
        unsigned long win = 0;
        field = startReady(p, d, "^" + title + "$", win);
        if (field.size() != 4)
            return false;
        XScreen screen(d.x.display());
        dialog = screen.inner(win);
        return xdotool(d.o, {"mousemove", std::to_string(dialog.x + field[0] + 6),
                             std::to_string(dialog.y + field[1] + 6), "click", "1"}) == 0;
    }
    Desk d;
    std::string title, file;
    Process p;
    XScreen::Box dialog;
    std::vector<int> field;
};

// The shell on a dialog of one list, 90 by 60 dialog units, holding
// `entries` (a Tcl list) with `options` on it, on a desk of its own.
// start() keeps the list's box on the screen; false when the window or
// the script's "ready" never came.
struct ListRun : ScriptRun {
    ListRun(bool wm, const std::string &title, const std::string &options, const std::string &entries)
        : ScriptRun(wm, title, script(title, options, entries)), title(title)
    {
    }
    static std::string script(const std::string &title, const std::string &options, const std::string &entries)
    {
        return "dllLoad winscriptctl.dll _WinScriptCtl_Init\n"
               "dialogCreate -name d -modeless -title " + title + " -w 120 -h 80 -controls {\n"
               "    {list -name l -x 10 -y 10 -w 90 -h 60 " + options + "}\n"
               "}\n"
               "controlValuesSet d.l {" + entries + "}\n"
               "update\n"
               "puts \"ready [dialogUnitsToPixels d {10 10}] [dialogUnitsToPixels d {90 60}] .\"\n";
    }
    bool start()
    {
        if (!ScriptRun::start("^" + title + "$", 4))
            return false;
        list = XScreen::Box {dialog.x + ready[0], dialog.y + ready[1], ready[2], ready[3]};
        return true;
    }
    std::string title;
    XScreen::Box list;
};

// The runs of ink of the letters along the first line of a field's box
// (inside its edges), left to right, each its own (the caret's line of
// one pixel left out).
std::vector<std::pair<int, int>> letterRuns(const Shot &s, const XScreen::Box &field)
{
    return inkRuns(s, XScreen::Box {field.x - 1, field.y, field.w + 2, 14}, {field.y, field.y + 14}, 0);
}

// The selection that scripts set and read counts characters, as its user
// and Tcl do, whatever bytes a character takes ("é" two, "中" three; "𝄞",
// beyond the 16-bit range, is two to Tcl and never split):
// set, it selects those characters, and what is typed replaces them; read
// back it answers the same numbers; after a click it answers the
// character the caret stands before. A multi-line field's rolling limit
// counts characters too, and cuts a text between them.
TEST_P(ScriptedText, SelectionCountsCharacters)
{
    bool wm = GetParam();
    OrderedRun run(wm, "Chars", "");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    const std::vector<int> &ready = run.field;
    XScreen::Box dialog = run.dialog;
    int n = 0;
    struct Case {
        const char *what, *text, *sel, *told;  // told after "X" is typed
        const char *read;                      // the selection read back
    } cases[] = {
        {"two bytes", "aéb", "1 2", "aXb", "{1 2}"},
        {"three bytes", "a中b中c", "3 4", "a中bXc", "{3 4}"},
        {"beyond 16 bits", "𝄞é𝄞é", "2 5", "𝄞Xé", "{2 5}"},
        {"inside a character", "𝄞é𝄞é", "1 3", "X𝄞é", "{0 3}"},
        {"a caret", "ééé", "2 2", "ééXé", "{2 2}"},
        {"past the end", "éé", "1 99", "éX", "{1 2}"},
    };
    XScreen screen(d.x.display());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        order(p, n, std::string("set ") + c.text);
        EXPECT_EQ(order(p, n, std::string("sel ") + c.sel), std::string(c.read) + " <" + c.text + ">");
        size_t before = p.log().size();
        ASSERT_EQ(xdotool(d.o, {"key", "X"}), 0);
        std::string want = std::string("t <") + c.told + ">.";
        EXPECT_TRUE(waitForFile(p.logPath(), [&] { return p.log().find(want, before) != std::string::npos; },
                                milliseconds(5000)))
            << p.log().substr(before);
    }
    // a click before the last character of "aé中b": the caret stands at 3
    order(p, n, "set aé中b");
    Shot s = screen.grab();
    XScreen::Box field {dialog.x + ready[0] + 3, dialog.y + ready[1] + 3, ready[2] - 6, ready[3] - 6};
    // the letters' runs of ink: a, é, 中, b (the caret's line left out)
    std::vector<std::pair<int, int>> runs;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        s = screen.grab();
        runs = letterRuns(s, field);
        if (runs.size() == 4 || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(s, artifacts("selection", wm) + "/click.png");
    ASSERT_EQ(runs.size(), 4u) << "letters seen in the field";
    int x = (runs[2].second + runs[3].first) / 2;
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(x), std::to_string(field.y + 6), "click", "1"}), 0);
    EXPECT_EQ(getWhen(p, n, "{3 3} <aé中b>"), "{3 3} <aé中b>");
    p.stop();

    // the rolling limit of a log window: 5 characters
    OrderedRun log(wm, "Log", "-multiline -textlimit 5");
    Process &q = log.p;
    ASSERT_TRUE(log.start()) << q.log();
    n = 0;
    EXPECT_EQ(order(q, n, "insert éééé"), "{4 4} <éééé>");
    EXPECT_EQ(order(q, n, "insert 中中"), "{5 5} <ééé中中>");
    EXPECT_EQ(order(q, n, "insert ab中éé中"), "{5 5} <b中éé中>");
    // (Tcl counts a character beyond the 16-bit range two: cut between
    // them, it goes whole)
    EXPECT_EQ(order(q, n, "insert 𝄞b中éé"), "{4 4} <b中éé>");
    q.stop();
}

// Runs xclip on the display with `args`; its output, or "(failed)".
std::string xclipOut(const Process::Options &o, std::vector<std::string> args)
{
    args.insert(args.begin(), "/usr/bin/xclip");
    Process x("xclip", args, o);
    x.start();
    int st = x.wait(milliseconds(10000));
    return st == 0 ? x.log() : "(failed " + std::to_string(st) + ")";
}

// Another program owning `selection` ("clipboard", "primary") with
// `text` (xclip, until it is stopped or another program takes it).
struct SelectionOwner {
    SelectionOwner(const Process::Options &o, const char *selection, const std::string &text)
        : src(dir.write("text", text)), opts(withStdin(o, src)),
          xclip("xclip", {"/usr/bin/xclip", "-i", "-selection", selection, "-quiet"}, opts)
    {
        xclip.start();
    }
    static Process::Options withStdin(Process::Options o, const std::string &path)
    {
        o.stdinPath = path;
        o.keepStdinPipe = false;
        return o;
    }
    // xclip owns the selection once it waits for requests
    bool ready() { return xclip.waitForLine("Waiting for selection requests", milliseconds(10000)); }
    TempDir dir;
    std::string src;
    Process::Options opts;
    Process xclip;
};

// What another program gets of `selection` that a field holds with "Café
// € 中 𝄞": UTF-8 ("𝄞" in its four bytes, not the two halves Tcl keeps it
// in), ISO 8859-1 with "?" for what it lacks, and the list of targets.
void expectOffered(const Process::Options &o, const char *selection)
{
    EXPECT_EQ(xclipOut(o, {"-o", "-selection", selection}), "Café € 中 \xF0\x9D\x84\x9E");
    EXPECT_EQ(xclipOut(o, {"-o", "-selection", selection, "-t", "UTF8_STRING"}), "Café € 中 𝄞");
    EXPECT_EQ(xclipOut(o, {"-o", "-selection", selection, "-t", "STRING"}), "Caf\xe9 ? ? ?");
    std::string targets = xclipOut(o, {"-o", "-selection", selection, "-t", "TARGETS"});
    for (const char *t : {"UTF8_STRING", "STRING", "TARGETS"})
        EXPECT_NE(targets.find(t), std::string::npos) << targets;
}

// The clipboard is the display's: a text copied in a scripted window is
// what another program pastes (as UTF-8 and, asked for ISO 8859-1, as that
// with "?" for what it lacks), and what another program copied is what a
// paste puts into the field, beyond ASCII as it was; a large text comes
// whole, in the pieces its owner sends it in.
TEST_P(ScriptedText, ClipboardIsSharedWithOtherPrograms)
{
    bool wm = GetParam();
    OrderedRun run(wm, "Clip", "");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    XScreen screen(d.x.display());
    int n = 0;
    // copied here, pasted there
    order(p, n, "set Café € 中 𝄞");
    ASSERT_EQ(xdotool(d.o, {"key", "ctrl+a", "ctrl+c"}), 0);
    // (copied once all is selected: the two keys come together)
    ASSERT_EQ(getWhen(p, n, "{0 11} <Café € 中 𝄞>"), "{0 11} <Café € 中 𝄞>");
    expectOffered(d.o, "clipboard");
    // lines go out ended by "\n" alone, as other programs end them
    order(p, n, "setx one\\r\\ntwo");
    ASSERT_EQ(xdotool(d.o, {"key", "ctrl+a", "ctrl+c"}), 0);
    ASSERT_EQ(getWhen(p, n, "{0 8} <one\r\ntwo>"), "{0 8} <one\r\ntwo>");
    EXPECT_EQ(xclipOut(d.o, {"-o", "-selection", "clipboard"}), "one\ntwo");
    // copied there, pasted here: a short text and one of 3 MB
    std::string big;
    for (int i = 0; big.size() < (3u << 20); i++)
        big += "ligne " + std::to_string(i) + " éà中 ";
    struct Case {
        const char *what;
        std::string text;
        std::string pasted;  // what the field of one line takes
    } cases[] = {{"short", "ünï 中文 𝄞", "ünï 中文 𝄞"}, {"large", big, big}, {"lines", "first line\nsecond\n", "first line"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SelectionOwner owner(d.o, "clipboard", c.text);
        ASSERT_TRUE(owner.ready()) << owner.xclip.log();
        order(p, n, "set >");
        ASSERT_EQ(xdotool(d.o, {"key", "End", "ctrl+v"}), 0);
        std::string want = "t <>" + c.pasted + ">.";
        size_t from = p.log().size();
        bool pasted = waitForFile(p.logPath(), [&] { return p.log().find(want) != std::string::npos; },
                                  milliseconds(20000));
        EXPECT_TRUE(pasted) << "pasted: " << p.log().substr(from, 200);
    }
    savePng(screen.grab(), artifacts("clipboard", wm) + "/pasted.png");
    p.stop();
}

// A script of one multi-line field that fills itself with a large text
// on order ("N fill CHARS": lines "line I éà中" until the text holds at
// least CHARS characters) and tells only the text's length and selection,
// so that the test's log stays small: "N len L {A B}.".
const char *bigField = R"TCL(dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Big -w 200 -h 60 -controls {
    {text -name t -x 10 -y 6 -w 180 -h 40 -multiline}
}
fconfigure stdin -blocking 0 -buffering line
fileevent stdin readable {
    if {[gets stdin line] >= 0} {
        lassign $line n verb arg
        if {$verb eq "fill"} {
            set s ""
            for {set i 0; set len 0} {$len < $arg} {incr i} {
                set l "line $i \u00e9\u00e0\u4e2d\r\n"
                append s $l
                incr len [string length $l]
            }
            controlValuesSet d.t $s
        }
        puts "$n len [string length [controlValuesGet d.t]] [controlSelectionGet d.t]."
    } elseif {[eof stdin]} { exit }
}
update
puts "ready [dialogUnitsToPixels d {10 6}] [dialogUnitsToPixels d {180 12}] ."
)TCL";

// The text the field of `bigField` holds after "fill CHARS", as another
// program gets it: lines ended by "\n", in UTF-8 or (latin1) ISO 8859-1
// with "?" for "中".
std::string bigText(size_t chars, bool latin1)
{
    std::string out;
    size_t n = 0;
    for (int i = 0; n < chars; i++) {
        std::string num = std::to_string(i);
        out += "line " + num + (latin1 ? " \xe9\xe0?\n" : " éà中\n");
        n += 5 + num.size() + 4 + 2;  // ("\r\n" is two to Tcl)
    }
    return out;
}

// Sends an order to the `bigField` script; its answer "L {A B}", or "(no
// answer)".
std::string bigOrder(Process &p, int &n, const std::string &what)
{
    return answerTo(p, n, what, "len", "}.\n", milliseconds(60000));
}

// A requestor of the test's own that asks for the clipboard as UTF-8 and
// takes what the owner sends without watching for events (so that the
// owner's interest in its window stays apart from its own): the property
// read when it is there, then left alone.
struct Requestor {
    explicit Requestor(Display *dpy) : dpy(dpy), win(XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0))
    {
        prop = XInternAtom(dpy, "TEST_PIECES", False);
    }
    ~Requestor() { XDestroyWindow(dpy, win); }
    // the type of the first answer ("(none)" for a refusal, "(late)"
    // when none came within 10 s)
    std::string ask()
    {
        XConvertSelection(dpy, XInternAtom(dpy, "CLIPBOARD", False), XInternAtom(dpy, "UTF8_STRING", False), prop, win,
                          CurrentTime);
        XFlush(dpy);
        XEvent e;
        auto until = std::chrono::steady_clock::now() + milliseconds(10000);
        while (!XCheckTypedWindowEvent(dpy, win, SelectionNotify, &e)) {
            if (std::chrono::steady_clock::now() >= until)
                return "(late)";
            pollfd pf {ConnectionNumber(dpy), POLLIN, 0};
            poll(&pf, 1, 100);
        }
        if (e.xselection.property == 0)
            return "(none)";
        return take(false).first;
    }
    // the property's type and bytes, deleted when `remove`
    std::pair<std::string, std::string> take(bool remove)
    {
        std::pair<std::string, std::string> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, win, prop, 0, 1 << 24, remove ? 1 : 0, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            type) {
            char *name = XGetAtomName(dpy, type);
            out.first = name;
            XFree(name);
            out.second.assign((const char *)data, count * (format / 8));
        }
        if (data)
            XFree(data);
        XFlush(dpy);
        return out;
    }
    // deletes the property and waits (at most 10 s) for the next piece
    std::string next()
    {
        take(true);
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             std::chrono::steady_clock::now() < until;) {
            auto got = take(false);
            if (!got.first.empty())
                return got.second;
            pollfd pf {ConnectionNumber(dpy), POLLIN, 0};
            poll(&pf, 1, 20);
        }
        return "(late)";
    }
    // whether another client (the owner) still watches the window's
    // properties
    bool watched()
    {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, win, &a) && (a.all_event_masks & PropertyChangeMask);
    }
    Display *dpy;
    Window win;
    Atom prop;
};

// A text larger than one X request can carry is given to other programs
// in pieces (the incremental protocol): xclip gets 1 MB and 10 MB whole,
// as UTF-8 and as ISO 8859-1. A requestor that stops taking the pieces
// half-way holds nothing up: others are served meanwhile, each on its
// own, the window takes keys, and the stalled one is given up after a
// time; a crowd of stalled requestors is refused past a bound, and once
// they are given up the text goes out again.
TEST_P(ScriptedText, LargeCopiesGoOutInPieces)
{
    bool wm = GetParam();
    Desk d(wm);
    d.o.env["LANG"] = "C.UTF-8";
    d.o.keepStdinPipe = true;
    Process p("winscriptsh", {program("winscriptsh"), d.home.write("big.tcl", bigField)}, d.o);
    unsigned long win = 0;
    std::vector<int> field = startReady(p, d, "^Big$", win);
    ASSERT_EQ(field.size(), 4u) << p.log();
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    int fx = dialog.x + field[0] + 6, fy = dialog.y + field[1] + 6;
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(fx), std::to_string(fy), "click", "1"}), 0);
    int n = 0;
    struct Case {
        size_t chars;
        const char *target;
    } cases[] = {{1u << 20, "UTF8_STRING"}, {1u << 20, "STRING"}, {10u << 20, "UTF8_STRING"}};
    size_t filled = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.chars) + " " + c.target);
        if (filled != c.chars) {
            ASSERT_NE(bigOrder(p, n, "fill " + std::to_string(c.chars)), "(no answer)");
            ASSERT_EQ(xdotool(d.o, {"key", "ctrl+a", "ctrl+c"}), 0);
            // (copied once all is selected: the two keys come together)
            getWhen(p, n, [&](const std::string &got) { return got.find("{0 ") != std::string::npos &&
                                                               got.find("{0 0}") == std::string::npos; }, bigOrder);
            filled = c.chars;
        }
        std::string want = bigText(c.chars, std::string(c.target) == "STRING");
        std::string got = xclipOut(d.o, {"-o", "-selection", "clipboard", "-t", c.target});
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the text differs from byte "
                                 << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    }
    // (the field holds the 10 MB text, copied)
    Display *peer = XOpenDisplay(d.x.display().c_str());
    ASSERT_NE(peer, nullptr);
    {
        Requestor stalled(peer), other(peer);
        ASSERT_EQ(stalled.ask(), "INCR");
        std::string first = stalled.next();
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, bigText(10u << 20, false).substr(0, first.size()));
        // served on its own beside the stalled one: a second requestor and xclip
        ASSERT_EQ(other.ask(), "INCR");
        EXPECT_EQ(other.next(), first);
        std::string got = xclipOut(d.o, {"-o", "-selection", "clipboard"});
        EXPECT_EQ(got.size(), bigText(10u << 20, false).size());
        // the window takes a key meanwhile (Ctrl+End, then a letter)
        std::string before = bigOrder(p, n, "get");
        ASSERT_EQ(xdotool(d.o, {"key", "ctrl+End", "z"}), 0);
        // (Ctrl+End moves the cursor before the letter lands: the wait is
        // for the text's length, not for any change of the answer)
        long length = std::stol(before);
        std::string after = getWhen(
            p, n, [&](const std::string &got) { return std::strtol(got.c_str(), nullptr, 10) != length; }, bigOrder);
        EXPECT_EQ(std::stol(after), std::stol(before) + 1) << before << " then " << after;
        // given up in time: the owner stops watching their windows
        EXPECT_TRUE(stalled.watched());
        auto until = std::chrono::steady_clock::now() + milliseconds(60000);
        while ((stalled.watched() || other.watched()) && std::chrono::steady_clock::now() < until) {
            pollfd pf {ConnectionNumber(peer), POLLIN, 0};
            poll(&pf, 1, 100);
        }
        EXPECT_FALSE(stalled.watched()) << "the stalled requestor is still served";
        EXPECT_FALSE(other.watched()) << "the second stalled requestor is still served";
    }
    {
        // a crowd: the first are served, the rest refused, none held
        std::vector<std::unique_ptr<Requestor>> crowd;
        std::vector<std::string> answers;
        for (int i = 0; i < 24; i++) {
            crowd.push_back(std::make_unique<Requestor>(peer));
            answers.push_back(crowd.back()->ask());
        }
        EXPECT_EQ(answers.front(), "INCR");
        EXPECT_EQ(answers.back(), "(none)") << "a crowd of stalled requestors is served without bound";
        EXPECT_NE(bigOrder(p, n, "get"), "(no answer)");
    }
    // (their windows gone, the owner serves the next one)
    XSync(peer, False);
    EXPECT_EQ(xclipOut(d.o, {"-o", "-selection", "clipboard"}).size(), bigText(10u << 20, false).size());
    XCloseDisplay(peer);
    savePng(screen.grab(), artifacts("pieces", wm) + "/copied.png");
    p.stop();
}

// Drags the mouse over a field's line from `from` to `to` (screen x), as
// a user selects; the button's round trip is done when xdotool ends.
int dragOver(const Process::Options &o, int from, int to, int y)
{
    return xdotool(o, {"mousemove", std::to_string(from), std::to_string(y), "mousedown", "1", "mousemove",
                       std::to_string((from + to) / 2), std::to_string(y), "mousemove", std::to_string(to),
                       std::to_string(y), "mouseup", "1"});
}

// What the user selects in a field is the display's PRIMARY selection, as
// in every X program: a drag over the text makes the shell its owner, and
// another program gets the text (UTF-8, ISO 8859-1 with "?" for what it
// lacks, the list of TARGETS); a middle click pastes what another program
// or the field itself selected, where it is clicked. A password is never
// given out.
TEST_P(ScriptedText, SelectedTextIsThePrimarySelection)
{
    bool wm = GetParam();
    OrderedRun run(wm, "Primary", "");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    XScreen screen(d.x.display());
    int n = 0;
    int y = run.dialog.y + run.field[1] + 6;
    int left = run.dialog.x + run.field[0] + 4, right = run.dialog.x + run.field[0] + run.field[2] - 4;
    order(p, n, "set Café € 中 𝄞");
    ASSERT_EQ(dragOver(d.o, left, right, y), 0);
    EXPECT_EQ(getWhen(p, n, "{0 11} <Café € 中 𝄞>"), "{0 11} <Café € 中 𝄞>");
    expectOffered(d.o, "primary");
    // selected there, pasted here by a middle click at the end of the text
    // (a field of one line takes the first line)
    {
        SelectionOwner owner(d.o, "primary", "ünï 中文\nsecond line");
        ASSERT_TRUE(owner.ready()) << owner.xclip.log();
        order(p, n, "set >");
        size_t from = p.log().size();
        ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(right), std::to_string(y), "click", "2"}), 0);
        EXPECT_TRUE(waitForFile(p.logPath(), [&] { return p.log().find("t <>ünï 中文>.", from) != std::string::npos; },
                                milliseconds(10000)))
            << "pasted: " << p.log().substr(from, 200);
        savePng(screen.grab(), artifacts("primary", wm) + "/pasted.png");
    }
    // selected and pasted in the same field, where the middle button is
    // pressed (the start of the text)
    order(p, n, "set abc");
    ASSERT_EQ(dragOver(d.o, left, right, y), 0);
    ASSERT_EQ(getWhen(p, n, "{0 3} <abc>"), "{0 3} <abc>");
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(left), std::to_string(y), "click", "2"}), 0);
    EXPECT_EQ(getWhen(p, n, "{3 3} <abcabc>"), "{3 3} <abcabc>");
    p.stop();

    // a password's characters stay in its field: the selection keeps the
    // owner it had
    OrderedRun secret(wm, "Secret", "-password");
    ASSERT_TRUE(secret.start()) << secret.p.log();
    SelectionOwner before(secret.d.o, "primary", "not the password");
    ASSERT_TRUE(before.ready()) << before.xclip.log();
    n = 0;
    order(secret.p, n, "set hunter2");
    int sy = secret.dialog.y + secret.field[1] + 6;
    ASSERT_EQ(dragOver(secret.d.o, secret.dialog.x + secret.field[0] + 4,
                       secret.dialog.x + secret.field[0] + secret.field[2] - 4, sy),
              0);
    EXPECT_EQ(getWhen(secret.p, n, "{0 7} <hunter2>"), "{0 7} <hunter2>");
    EXPECT_EQ(xclipOut(secret.d.o, {"-o", "-selection", "primary"}), "not the password");
    secret.p.stop();
}

// No peer on the display holds the shell up or makes it hold more than
// the clipboard's bounds: a program that owns PRIMARY and never answers
// has a middle click's paste given up, with nothing inserted, and the
// shell answers on; a requestor whose window is gone before the answer
// comes gets none, and the next requestor is answered.
TEST_P(ScriptedText, PrimaryPeersCannotHoldTheShell)
{
    bool wm = GetParam();
    OrderedRun run(wm, "Peers", "");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    int n = 0;
    int y = run.dialog.y + run.field[1] + 6;
    int left = run.dialog.x + run.field[0] + 4, right = run.dialog.x + run.field[0] + run.field[2] - 4;
    Display *peer = XOpenDisplay(d.x.display().c_str());
    ASSERT_NE(peer, nullptr);
    Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    // an owner that never answers
    XSetSelectionOwner(peer, XA_PRIMARY, own, CurrentTime);
    XSync(peer, False);
    ASSERT_EQ(XGetSelectionOwner(peer, XA_PRIMARY), own);
    order(p, n, "set kept");
    size_t from = p.log().size();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(right), std::to_string(y), "click", "2"}), 0);
    // (the shell may read the order before the click: asked until it acted)
    EXPECT_EQ(getWhen(p, n, "{4 4} <kept>"), "{4 4} <kept>");
    auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    // (the paste waits at most its 2 s for the owner)
    EXPECT_LT(took.count(), 8000) << "the shell was held";
    EXPECT_EQ(p.log().find("t <", from), std::string::npos) << "something was pasted: " << p.log().substr(from);
    // requestors that are gone before the shell answers
    order(p, n, "set mine");
    ASSERT_EQ(dragOver(d.o, left, right, y), 0);
    ASSERT_EQ(getWhen(p, n, "{0 4} <mine>"), "{0 4} <mine>");
    Atom utf8 = XInternAtom(peer, "UTF8_STRING", False), prop = XInternAtom(peer, "PEER_PROP", False);
    for (int i = 0; i < 20; i++) {
        Window gone = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(peer, XA_PRIMARY, utf8, prop, gone, CurrentTime);
        XDestroyWindow(peer, gone);
    }
    XSync(peer, False);
    EXPECT_EQ(order(p, n, "get"), "{0 4} <mine>");
    EXPECT_EQ(xclipOut(d.o, {"-o", "-selection", "primary"}), "mine");
    XDestroyWindow(peer, own);
    XCloseDisplay(peer);
    p.stop();
}

// An owner of the clipboard, of the test's own in a child process, that
// answers a request for UTF-8 in pieces of one letter "x", one every
// 1.5 s and without end: a paste that took it all would wait for its
// bound of 30 s. ready() once it owns the clipboard; asked() once a
// request came.
class SlowOwner {
public:
    explicit SlowOwner(const std::string &display)
    {
        if (pipe(fds_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds_[0]);
            serve(display);
            _exit(0);
        }
        close(fds_[1]);
    }
    ~SlowOwner()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(fds_[0]);
    }
    bool ready() { return said('r'); }
    bool asked() { return said('a'); }

private:
    // the next letter the child told, within 10 s
    bool said(char want)
    {
        pollfd pf {fds_[0], POLLIN, 0};
        char c = 0;
        return poll(&pf, 1, 10000) == 1 && read(fds_[0], &c, 1) == 1 && c == want;
    }
    void tell(char c) { (void)!write(fds_[1], &c, 1); }
    void serve(const std::string &display)
    {
        Display *dpy = XOpenDisplay(display.c_str());
        if (!dpy)
            return;
        Window own = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        Atom clip = XInternAtom(dpy, "CLIPBOARD", False), incr = XInternAtom(dpy, "INCR", False),
             utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        XSetSelectionOwner(dpy, clip, own, CurrentTime);
        XSync(dpy, False);
        tell('r');
        Window to = 0;
        Atom prop = 0;
        auto due = std::chrono::steady_clock::time_point::max();
        for (;;) {
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == SelectionRequest && e.xselectionrequest.target == utf8) {
                    const XSelectionRequestEvent &r = e.xselectionrequest;
                    to = r.requestor;
                    prop = r.property;
                    XSelectInput(dpy, to, PropertyChangeMask);
                    long size = 1000;
                    XChangeProperty(dpy, to, prop, incr, 32, PropModeReplace, (unsigned char *)&size, 1);
                    XSelectionEvent n {};
                    n.type = SelectionNotify;
                    n.requestor = to;
                    n.selection = r.selection;
                    n.target = r.target;
                    n.property = prop;
                    n.time = r.time;
                    XSendEvent(dpy, to, False, NoEventMask, (XEvent *)&n);
                    XFlush(dpy);
                    tell('a');
                } else if (e.type == PropertyNotify && e.xproperty.window == to && e.xproperty.atom == prop &&
                           e.xproperty.state == PropertyDelete) {
                    due = std::chrono::steady_clock::now() + milliseconds(1500);
                }
            }
            auto now = std::chrono::steady_clock::now();
            if (now >= due) {
                XChangeProperty(dpy, to, prop, utf8, 8, PropModeReplace, (const unsigned char *)"x", 1);
                XFlush(dpy);
                due = std::chrono::steady_clock::time_point::max();
                continue;
            }
            int wait = due == std::chrono::steady_clock::time_point::max()
                           ? 1000
                           : (int)std::chrono::duration_cast<milliseconds>(due - now).count() + 1;
            pollfd pf {ConnectionNumber(dpy), POLLIN, 0};
            poll(&pf, 1, wait);
        }
    }
    int fds_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// A paste from an owner that sends its text slowly keeps the window
// alive while it waits: uncovered meanwhile, the field is painted again
// with its text; and the user's Escape gives the paste up at once, with
// nothing inserted, the keys typed after it going to the field.
TEST_P(ScriptedText, SlowPasteKeepsTheWindowAlive)
{
    bool wm = GetParam();
    OrderedRun run(wm, "Slow", "");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    XScreen screen(d.x.display());
    int n = 0;
    order(p, n, "set kept");
    SlowOwner owner(d.x.display());
    ASSERT_TRUE(owner.ready());
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(xdotool(d.o, {"key", "End", "ctrl+v"}), 0);
    ASSERT_TRUE(owner.asked()) << "the paste asked nothing";
    // the field's box on the screen, inside its edges
    int fx = run.dialog.x + run.field[0] + 2, fy = run.dialog.y + run.field[1] + 2;
    int fw = run.field[2] - 4, fh = run.field[3] * 40 / 12 - 4;
    const uint32_t red = 0xFF0000;
    auto look = [&](const Shot &s, int &reds, int &ink) {
        reds = ink = 0;
        for (int y = fy; y < fy + fh; y++)
            for (int x = fx; x < fx + fw; x++) {
                reds += s.at(x, y) == red;
                ink += dark(s.at(x, y)) && s.at(x, y) != red;
            }
    };
    {
        // another window over the field, then gone
        Display *peer = XOpenDisplay(d.x.display().c_str());
        ASSERT_NE(peer, nullptr);
        XSetWindowAttributes a {};
        a.override_redirect = 1;
        a.background_pixel = red;
        Window cover = XCreateWindow(peer, DefaultRootWindow(peer), fx - 4, fy - 4, fw + 8, fh + 8, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(peer, cover);
        XSync(peer, False);
        int reds = 0, ink = 0;
        Shot s;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            s = screen.grab();
            look(s, reds, ink);
            if (reds == fw * fh || std::chrono::steady_clock::now() >= until)
                break;
        }
        ASSERT_EQ(reds, fw * fh) << "the cover is not over the field";
        XDestroyWindow(peer, cover);
        XSync(peer, False);
        XCloseDisplay(peer);
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            s = screen.grab();
            look(s, reds, ink);
            if ((reds == 0 && ink > 0) || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, artifacts("slowpaste", wm) + "/uncovered.png");
        EXPECT_EQ(reds, 0) << "the field was not painted again while the paste waited";
        EXPECT_GT(ink, 0) << "the field's text is not shown while the paste waits";
    }
    // Escape ends the wait; what is typed next goes in after it
    ASSERT_EQ(xdotool(d.o, {"key", "Escape", "z"}), 0);
    EXPECT_EQ(getWhen(p, n, "{5 5} <keptz>"), "{5 5} <keptz>");
    auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 20000) << "the paste was not given up";
    p.stop();
}

// A read-only field takes no typing, so it shows no caret where it is
// clicked; a field that takes typing does (the check's own control). The
// click lands on the empty middle line of three, where nothing else is
// drawn.
TEST_P(ScriptedText, ReadOnlyFieldShowsNoCaret)
{
    bool wm = GetParam();
    struct Case {
        const char *title, *options;
        bool caret;
    } cases[] = {{"Writable", "-multiline", true}, {"Readonly", "-multiline -readonly", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        OrderedRun run(wm, c.title, c.options);
        Desk &d = run.d;
        Process &p = run.p;
        ASSERT_TRUE(run.start()) << p.log();
        XScreen screen(d.x.display());
        int n = 0;
        order(p, n, "setx one\\r\\n\\r\\nthree");
        // the field's box on the screen, inside its edges; its rows of ink
        int fx = run.dialog.x + run.field[0] + 2, fy = run.dialog.y + run.field[1] + 2;
        int fw = run.field[2] - 4, fh = run.field[3] * 40 / 12 - 4;
        auto inkRows = [&](const Shot &s) {
            std::vector<int> rows;
            for (int yy = fy; yy < fy + fh; yy++)
                for (int xx = fx + 4; xx < fx + fw; xx++)
                    if (dark(s.at(xx, yy))) {
                        rows.push_back(yy);
                        break;
                    }
            return rows;
        };
        // the two lines of text: two runs of rows with ink
        std::vector<std::pair<int, int>> bands;
        Shot s;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            s = screen.grab();
            bands.clear();
            for (int r : inkRows(s))
                if (!bands.empty() && bands.back().second + 1 >= r)
                    bands.back().second = r;
                else
                    bands.emplace_back(r, r);
            if (bands.size() == 2 || std::chrono::steady_clock::now() >= until)
                break;
        }
        ASSERT_EQ(bands.size(), 2u) << "lines of text seen";
        int gapTop = bands[0].second + 2, gapBottom = bands[1].first - 2;
        ASSERT_GT(gapBottom, gapTop);
        ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(fx + fw / 2), std::to_string((gapTop + gapBottom) / 2),
                                "click", "1"}),
                  0);
        EXPECT_EQ(getWhen(p, n, "{5 5} <one\r\n\r\nthree>"), "{5 5} <one\r\n\r\nthree>");
        // the caret stands at the empty line's start: dark pixels in the gap
        // (awaited longer where it must come than where it must not)
        int caret = 0;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(c.caret ? 10000 : 3000);;) {
            s = screen.grab();
            caret = 0;
            for (int yy = gapTop; yy <= gapBottom; yy++)
                for (int xx = fx; xx < fx + fw; xx++)
                    caret += dark(s.at(xx, yy));
            if ((caret > 0) == c.caret || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, artifacts("caret", wm) + "/" + c.title + ".png");
        EXPECT_EQ(caret > 0, c.caret) << caret << " dark pixels on the empty line";
        p.stop();
    }
}

// The wheel and the scroll bar scroll a multi-line field (a log pane read
// with the mouse): a notch down shows the lines three further on, so a
// click on the first line shown puts the caret at the start of the fourth
// line of the text; the lines shown stay while the caret moves among
// them, a notch up goes back to the first, and each press on the bar's
// down arrow shows the lines one further on.
TEST_P(ScriptedText, WheelAndBarScrollAMultiLineField)
{
    bool wm = GetParam();
    OrderedRun run(wm, "Wheel", "-multiline -readonly -vscroll");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    int n = 0;
    std::string text, told;
    for (int i = 1; i <= 12; i++) {
        text += (i > 1 ? "\\r\\n" : "") + std::string("line ") + std::to_string(i);
        told += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    }
    order(p, n, "setx " + text);
    // the first line shown, at its left: the field's top left corner
    std::string x = std::to_string(run.dialog.x + run.field[0] + 4), y = std::to_string(run.dialog.y + run.field[1] + 6);
    // the bar's down arrow, at the bottom of the field's right edge
    std::string barX = std::to_string(run.dialog.x + run.field[0] + run.field[2] - 8),
                barY = std::to_string(run.dialog.y + run.field[1] + run.field[3] * 40 / 12 - 8);
    // ("line 1\r\n" .. "line 3\r\n" are 24 characters)
    struct Step {
        const char *what;
        std::vector<std::string> act;
        const char *sel;
    } steps[] = {
        {"a notch down", {"mousemove", x, y, "click", "5", "click", "1"}, "{24 24}"},
        {"the view stays under the caret", {"click", "1"}, "{24 24}"},
        {"a notch up", {"click", "4", "click", "1"}, "{0 0}"},
        // (the caret stays where it was)
        {"two presses on the bar's arrow", {"mousemove", barX, barY, "click", "1", "click", "1"}, "{0 0}"},
        {"the first line shown after them", {"mousemove", x, y, "click", "1"}, "{16 16}"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(xdotool(d.o, s.act), 0);
        std::string want = std::string(s.sel) + " <" + told + ">";
        EXPECT_EQ(getWhen(p, n, want), want);
    }
    XScreen screen(d.x.display());
    savePng(screen.grab(), artifacts("wheel", wm) + "/scrolled.png");
    p.stop();
}

// A line wider than its field is reachable. A multi-line field with
// "-hscroll" shows a horizontal bar along its bottom edge: each press on
// its right arrow shows the line a column further on (a digit's width,
// so a click at the box's left edge after three lands before the fourth
// digit), its thumb dragged to the right end shows the line's end (a
// click right of it puts the caret there), and the view follows the
// caret back with Home. A field of one line scrolls with its caret.
TEST_P(ScriptedText, LongLinesScrollSideways)
{
    bool wm = GetParam();
    std::string digits;
    for (int i = 0; i < 20; i++)
        digits += "0123456789";
    struct Case {
        const char *title, *options;
        bool bar;
    } cases[] = {{"Across", "-multiline -hscroll", true}, {"Along", "", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        OrderedRun run(wm, c.title, c.options);
        Desk &d = run.d;
        Process &p = run.p;
        ASSERT_TRUE(run.start()) << p.log();
        XScreen screen(d.x.display());
        int n = 0;
        std::string told = c.bar ? digits + "\r\nshort" : digits;
        order(p, n, c.bar ? "setx " + digits + "\\r\\nshort" : "set " + digits);
        int left = run.dialog.x + run.field[0], top = run.dialog.y + run.field[1];
        int width = run.field[2], height = run.field[3] * 40 / 12;
        auto at = [](int v) { return std::to_string(v); };
        std::string lineY = at(top + 6), barY = at(top + height - 8);
        if (c.bar) {
            // the bar at its place: the buttons' face along the bottom edge
            // with a dark arrow at each end
            Shot s = screen.grab();
            int face = 0, arrows[2] = {0, 0};
            for (int y = top + height - 15; y < top + height - 1; y++)
                for (int x = left + 1; x < left + width - 1; x++)
                    face += s.at(x, y) == 0xD4D0C8;
            for (int y = top + height - 12; y < top + height - 4; y++)
                for (int x = 0; x < 8; x++) {
                    arrows[0] += dark(s.at(left + 4 + x, y));
                    arrows[1] += dark(s.at(left + width - 12 + x, y));
                }
            savePng(s, artifacts("across", wm) + "/bar.png");
            EXPECT_GT(face, (width - 2) * 14 / 2) << "no bar along the field's bottom";
            EXPECT_GT(arrows[0], 0) << "no left arrow";
            EXPECT_GT(arrows[1], 0) << "no right arrow";
        }
        struct Step {
            const char *what;
            std::vector<std::string> act;
            int caret;
        };
        std::vector<Step> steps;
        if (c.bar) {
            steps = {
                {"the line's start at the box's left", {"mousemove", at(left + 4), lineY, "click", "1"}, 0},
                {"three presses on the right arrow",
                 {"mousemove", at(left + width - 8), barY, "click", "1", "click", "1", "click", "1", "mousemove",
                  at(left + 4), lineY, "click", "1"},
                 3},
                {"the thumb dragged to the right end",
                 {"mousemove", at(left + 35), barY, "mousedown", "1", "mousemove", at(left + width / 2), barY,
                  "mousemove", at(left + width + 40), barY, "mouseup", "1", "mousemove", at(left + width - 6), lineY,
                  "click", "1"},
                 200},
                {"Home brings the start back", {"key", "Home", "mousemove", at(left + 4), lineY, "click", "1"}, 0},
            };
        } else {
            steps = {
                {"End shows the line's end", {"key", "End", "mousemove", at(left + width - 6), lineY, "click", "1"}, 200},
                {"Home brings the start back", {"key", "Home", "mousemove", at(left + 4), lineY, "click", "1"}, 0},
            };
        }
        int k = 0;
        for (const Step &st : steps) {
            SCOPED_TRACE(st.what);
            ASSERT_EQ(xdotool(d.o, st.act), 0);
            std::string want = "{" + at(st.caret) + " " + at(st.caret) + "} <" + told + ">";
            EXPECT_EQ(getWhen(p, n, want), want);
            savePng(screen.grab(), artifacts("across", wm) + "/" + c.title + "-" + at(++k) + ".png");
        }
        p.stop();
    }
}

// The runs of rows inside `b` (screen) that hold ink, between columns x0
// and x1: the lines of text shown there, top to bottom.
std::vector<std::pair<int, int>> inkBands(const Shot &s, int x0, int x1, int y0, int y1)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = y0; y < y1; y++) {
        bool ink = false;
        for (int x = x0; x < x1 && !ink; x++)
            ink = dark(s.at(x, y));
        if (!ink)
            continue;
        if (!bands.empty() && bands.back().second + 1 == y)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

// The thumb of a vertical scroll bar whose middle column is x, between its
// arrows (y0 to y1, arrows left out): from its top edge (the edges'
// light) to its bottom edge (their shadow); {-1, -1} when none is seen.
std::pair<int, int> thumbOf(const Shot &s, int x, int y0, int y1)
{
    int top = -1;
    for (int y = y0; y < y1; y++) {
        if (top < 0 && s.at(x, y) == 0xFFFFFF)
            top = y;
        else if (top >= 0 && s.at(x, y) == 0x808080)
            return {top, y};
    }
    return {-1, -1};
}

// The top of the horizontal bar of a list on the screen (a list keeps to
// whole rows, so its bar stands above the box asked for): the first row of
// the bars' face in the track, right of a thumb at the left; the box's
// bottom when there is none.
int hbarTop(const Shot &s, const XScreen::Box &list)
{
    int y = list.y + 2;
    while (y < list.y + list.h && s.at(list.x + list.w * 3 / 4, y) != 0xD4D0C8)
        y++;
    return y;
}

// The thumb of a scroll bar is dragged, as its arrows and track are
// pressed: pulled below the bar's end it shows the last lines of a
// multi-line field and the last rows of a list, so a click on the first
// line or row shown lands on the one as far from the end as the lines or
// rows seen on the screen then; pulled past the right end of a list's
// horizontal bar it shows the entries' right ends at the list's left.
TEST_P(ScriptedText, ScrollBarThumbsAreDragged)
{
    bool wm = GetParam();
    const int lines = 12, items = 30;
    std::string text, told;
    std::vector<int> lineStart;  // each line's first character ("\r\n" is two)
    for (int i = 1; i <= lines; i++) {
        lineStart.push_back((int)told.size() + (i > 1 ? 2 : 0));
        text += (i > 1 ? "\\r\\n" : "") + std::string("line ") + std::to_string(i);
        told += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    }
    auto at = [](int v) { return std::to_string(v); };
    const int barWidth = 14;  // the scroll bars' width, their arrows' height
    // Drags the thumb of the bar at (barX, y0..y1) far below the bar's
    // end, then clicks at (x, y); false when no thumb is seen.
    auto dragThenClick = [&](const Desk &d, XScreen &screen, int barX, int y0, int y1, int x, int y,
                             const std::string &shot) {
        // (a thumb shorter than the track, once the text or the rows are shown)
        Shot s;
        std::pair<int, int> thumb;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            s = screen.grab();
            thumb = thumbOf(s, barX, y0 + barWidth, y1 - barWidth);
            if ((thumb.first >= 0 && thumb.second < y1 - barWidth - 2) || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, shot + "-before.png");
        if (thumb.first < 0 || thumb.second >= y1 - barWidth - 2)
            return false;
        int from = (thumb.first + thumb.second) / 2;
        return xdotool(d.o, {"mousemove", at(barX), at(from), "mousedown", "1", "mousemove", at(barX),
                             at((from + y1) / 2), "mousemove", at(barX), at(y1 + 60), "mouseup", "1", "mousemove",
                             at(x), at(y), "click", "1"}) == 0;
    };
    {
        SCOPED_TRACE("a multi-line field");
        OrderedRun run(wm, "Thumb", "-multiline -readonly -vscroll");
        Desk &d = run.d;
        Process &p = run.p;
        ASSERT_TRUE(run.start()) << p.log();
        XScreen screen(d.x.display());
        int n = 0;
        ASSERT_EQ(order(p, n, "setx " + text), "{0 0} <" + told + ">");
        int left = run.dialog.x + run.field[0], top = run.dialog.y + run.field[1];
        int width = run.field[2], height = run.field[3] * 40 / 12;
        int barLeft = left + width - 1 - barWidth;
        ASSERT_TRUE(dragThenClick(d, screen, barLeft + barWidth / 2, top + 1, top + height - 1, left + 4, top + 6,
                                  artifacts("thumb", wm) + "/field"));
        std::string got = getWhen(p, n, [&](const std::string &a) { return a.compare(0, 4, "{0 0") != 0; });
        Shot s = screen.grab();
        savePng(s, artifacts("thumb", wm) + "/field-dragged.png");
        int shown = (int)inkBands(s, left + 3, barLeft - 2, top + 2, top + height - 2).size();
        ASSERT_GT(shown, 1);
        ASSERT_LT(shown, lines) << "the field shows all its lines";
        int first = lineStart[lines - shown];
        EXPECT_EQ(got, "{" + at(first) + " " + at(first) + "} <" + told + ">")
            << "line " << lines - shown + 1 << " of " << lines << " first, " << shown << " lines shown";
        p.stop();
    }
    {
        SCOPED_TRACE("a list");
        std::string names;
        for (int i = 1; i <= items; i++)
            names += " {item " + at(i) + "}";
        ListRun run(wm, "Rows", "-callback {puts \"list <[controlSelectionGet d.l -string]>.\"}", names);
        Desk &d = run.d;
        Process &p = run.p;
        ASSERT_TRUE(run.start()) << p.log();
        XScreen screen(d.x.display());
        int left = run.list.x, top = run.list.y, width = run.list.w, height = run.list.h;
        int barLeft = left + width - 2 - barWidth;
        // the rows shown (a list shows whole rows only)
        int shown = 0;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            shown = (int)inkBands(screen.grab(), left + 3, barLeft - 2, top + 2, top + height - 2).size();
            if (shown > 1 || std::chrono::steady_clock::now() >= until)
                break;
        }
        ASSERT_GT(shown, 1);
        ASSERT_LT(shown, items) << "the list shows all its rows";
        ASSERT_TRUE(dragThenClick(d, screen, barLeft + barWidth / 2, top + 2, top + height - 2, left + 10, top + 8,
                                  artifacts("thumb", wm) + "/list"));
        ASSERT_TRUE(p.waitForLine("list <")) << p.log();
        savePng(screen.grab(), artifacts("thumb", wm) + "/list-dragged.png");
        std::string log = p.log();
        std::string chose = log.substr(log.find("list <"), log.find(">.", log.find("list <")) + 2 - log.find("list <"));
        EXPECT_EQ(chose, "list <item " + at(items - shown + 1) + ">.") << shown << " rows shown";
        p.stop();
    }
    {
        SCOPED_TRACE("a list's horizontal bar");
        // short entries around one far wider than the list: a list at its
        // right end shows the short entries' rows empty and the wide
        // one's end inside the box
        std::string wide(60, '0');
        for (int i = 0; i < 60; i++)
            wide[i] = (char)('0' + i % 10);
        ListRun run(wm, "Sideways", "", "ab " + wide + " W");
        Desk &d = run.d;
        Process &p = run.p;
        ASSERT_TRUE(run.start()) << p.log();
        XScreen screen(d.x.display());
        int left = run.list.x, top = run.list.y, width = run.list.w, height = run.list.h;
        // inside the frame and the list's border, the ends of the bar
        // along its bottom; the list keeps to whole rows, so the bar's top
        // is found on the screen: the track's face right of the thumb
        int inLeft = left + 4, inRight = left + width - 4, barTop = top + height, barY = barTop;
        auto findBar = [&](const Shot &s) {
            barTop = hbarTop(s, run.list);
            barY = barTop + barWidth / 2;
        };
        // (the list has the focus: its mark around an entry is no text)
        auto unmarked = [&](const Shot &s) { return withoutFocusMark(s, XScreen::Box {left - 4, top - 4, width + 8, height + 8}); };
        auto rowsShown = [&](const Shot &s) { return inkBands(unmarked(s), inLeft + 1, inRight - 1, top + 2, barTop); };
        auto thumbAcross = [&](const Shot &s) {
            int from = -1;
            for (int x = inLeft + barWidth; x < inRight - barWidth; x++) {
                if (from < 0 && s.at(x, barY) == 0xFFFFFF)
                    from = x;
                else if (from >= 0 && s.at(x, barY) == 0x808080)
                    return std::make_pair(from, x);
            }
            return std::make_pair(-1, -1);
        };
        Shot s;
        std::vector<std::pair<int, int>> rows;
        std::pair<int, int> thumb;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            s = screen.grab();
            findBar(s);
            rows = rowsShown(s);
            thumb = thumbAcross(s);
            if ((rows.size() == 3 && thumb.first >= 0) || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, artifacts("thumb", wm) + "/across-before.png");
        std::string bands;
        for (auto b : rows)
            bands += " " + at(b.first - top) + "-" + at(b.second - top);
        ASSERT_EQ(rows.size(), 3u) << "the three entries are not shown:" << bands;
        ASSERT_GE(thumb.first, 0) << "no thumb on the horizontal bar";
        ASSERT_LT(thumb.second, inRight - barWidth - 4) << "the thumb fills the track";
        int from = (thumb.first + thumb.second) / 2;
        ASSERT_EQ(xdotool(d.o, {"mousemove", at(from), at(barY), "mousedown", "1", "mousemove",
                                at((from + inRight) / 2), at(barY), "mousemove", at(inRight + 60), at(barY),
                                "mouseup", "1"}),
                  0);
        // the short entries' rows empty once the view is at the right end
        auto ink = [&](const Shot &shot, std::pair<int, int> row, int x0, int x1) {
            Shot text = unmarked(shot);
            int count = 0;
            for (int y = row.first; y <= row.second; y++)
                for (int x = x0; x < x1; x++)
                    count += dark(text.at(x, y));
            return count;
        };
        // the short entries leave the view early in the drag: the wait is
        // for its end, the thumb at the track's right end (on a loaded
        // machine the screen can be read between the two moves)
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            s = screen.grab();
            bool atEnd = thumbAcross(s).second >= inRight - barWidth - 2;
            if ((ink(s, rows[0], inLeft, inRight) == 0 && atEnd) || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(s, artifacts("thumb", wm) + "/across-dragged.png");
        for (int k : {0, 2})
            EXPECT_EQ(ink(s, rows[k], inLeft, inRight), 0) << "the short entry " << k + 1 << " is still in view";
        // the wide entry's last digits end inside the box, not cut at its edge
        int last = -1;
        Shot text = unmarked(s);
        for (int y = rows[1].first; y <= rows[1].second; y++)
            for (int x = inLeft; x < inRight; x++)
                if (dark(text.at(x, y)))
                    last = std::max(last, x);
        EXPECT_GT(last, inLeft + (inRight - inLeft) / 2) << "the wide entry is not at its end";
        EXPECT_LT(last, inRight - 1) << "the wide entry is cut at the box's right edge";
        std::pair<int, int> moved = thumbAcross(s);
        EXPECT_GE(moved.second, inRight - barWidth - 2) << "the thumb is not at the track's right end";
        p.stop();
    }
}

// A list whose entries neither fit its height nor its width shows both
// bars, and the square where they meet in the bars' face, not the list's
// white (as if a row showed through between them).
TEST_P(ScriptedText, AListsTwoBarsMeetOnTheirFace)
{
    bool wm = GetParam();
    std::string entries;
    for (int i = 1; i <= 20; i++)
        entries += " {entry " + std::to_string(i) + " of a list far wider than its box}";
    ListRun run(wm, "Corner", "", entries);
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    XScreen screen(run.d.x.display());
    const XScreen::Box &list = run.list;
    const int barWidth = 14;
    // the square right of the horizontal bar, inside the list's border and
    // frame, its middle (the bars' edges beside it left out)
    XScreen::Box corner {list.x + list.w - 4 - barWidth + 3, 0, barWidth - 6, barWidth - 6};
    auto face = [&](const Shot &s) {
        int n = 0;
        for (int y = corner.y; y < corner.y + corner.h; y++)
            for (int x = corner.x; x < corner.x + corner.w; x++)
                n += s.at(x, y) == 0xD4D0C8;
        return n;
    };
    // (the bars drawn: the vertical one's face above the corner)
    Shot s;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        s = screen.grab();
        corner.y = hbarTop(s, list) + 3;
        if (face(s) == corner.w * corner.h || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(s, artifacts("corner", wm) + "/bars.png");
    ASSERT_LT(corner.y, list.y + list.h) << "no horizontal bar";
    EXPECT_EQ(s.at(corner.x + corner.w / 2, corner.y - barWidth), 0xD4D0C8u) << "no vertical bar";
    EXPECT_EQ(face(s), corner.w * corner.h) << "the corner is not the bars' face";
    p.stop();
}

// A click on a line of 100,000 characters puts the caret on the character
// boundary drawn under the pointer, as on a short line: the line's end
// shown (End), the digits seen on the screen are the line's last ones, so
// a click between two of them, near the box's left edge, in its middle
// and near its right, puts the caret between those two, where an "X"
// typed then lands.
TEST_P(ScriptedText, AClickOnAVeryLongLineLandsWhereItIs)
{
    bool wm = GetParam();
    const int length = 100000;
    std::string digits;
    while ((int)digits.size() < length)
        digits += "0123456789";
    OrderedRun run(wm, "Long", "");
    Desk &d = run.d;
    Process &p = run.p;
    ASSERT_TRUE(run.start()) << p.log();
    XScreen screen(d.x.display());
    int n = 0;
    auto at = [](int v) { return std::to_string(v); };
    auto sel = [&](int a, const std::string &text) { return "{" + at(a) + " " + at(a) + "} <" + text + ">"; };
    ASSERT_EQ(order(p, n, "set " + digits), sel(0, digits));
    XScreen::Box field {run.dialog.x + run.field[0] + 3, run.dialog.y + run.field[1] + 3, run.field[2] - 6,
                        run.field[3] - 6};
    // The digits' runs of ink along the line, left to right; once `holds`
    // them.
    auto digitsShown = [&](const std::function<bool(const std::vector<std::pair<int, int>> &)> &holds, Shot &s) {
        std::vector<std::pair<int, int>> runs;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);;) {
            s = screen.grab();
            runs = letterRuns(s, field);
            if (holds(runs) || std::chrono::steady_clock::now() >= until)
                return runs;
        }
    };
    Shot s;
    std::vector<std::pair<int, int>> start = digitsShown([](auto &runs) { return runs.size() > 10; }, s);
    savePng(s, artifacts("longline", wm) + "/start.png");
    ASSERT_GT(start.size(), 10u) << "digits seen in the field";
    ASSERT_EQ(xdotool(d.o, {"key", "End"}), 0);
    ASSERT_EQ(getWhen(p, n, sel(length, digits)), sel(length, digits));
    std::vector<std::pair<int, int>> end = digitsShown([&](auto &runs) { return runs.size() > 10 && runs != start; }, s);
    savePng(s, artifacts("longline", wm) + "/end.png");
    ASSERT_NE(end, start) << "End did not show the line's end";
    int m = (int)end.size();
    // (the digit of run i is the line's character length - m + i)
    for (int i : {1, m / 2, m - 1}) {
        SCOPED_TRACE("between the digits shown " + at(i) + " and " + at(i + 1) + " of " + at(m));
        int x = (end[i - 1].second + end[i].first) / 2, caret = length - m + i;
        ASSERT_EQ(xdotool(d.o, {"mousemove", at(x), at(field.y + 6), "click", "1", "key", "X"}), 0);
        std::string typed = digits.substr(0, caret) + "X" + digits.substr(caret);
        std::string got = getWhen(p, n, sel(caret + 1, typed));
        savePng(screen.grab(), artifacts("longline", wm) + "/typed-" + at(i) + ".png");
        ASSERT_NE(got, "(no answer)") << "the shell answers no more after the click";
        EXPECT_EQ(got.substr(0, got.find('<')), sel(caret + 1, typed).substr(0, got.find('<')));
        EXPECT_EQ(got.find('X'), got.find('<') + 1 + caret) << "X typed at " << got.find('X') - got.find('<') - 1;
        ASSERT_EQ(xdotool(d.o, {"key", "BackSpace"}), 0);
        ASSERT_EQ(getWhen(p, n, sel(caret, digits)), sel(caret, digits));
    }
    p.stop();
}

// A character the dialogs' face lacks is drawn from a face that has it:
// "中" in a label shows its middle stroke from top to bottom, where the
// face's sign for a missing character, an empty box, has nothing between
// its top and bottom edges.
TEST_P(ScriptedText, CharactersBeyondTheFaceAreDrawn)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Glyphs -w 120 -h 40 -controls {
    {label -name l -x 10 -y 10 -w 60 -h 20 -title "中"}
}
update
puts "ready [dialogUnitsToPixels d {10 10}] [dialogUnitsToPixels d {60 20}] ."
)TCL";
    Desk d(wm);
    d.o.env["LANG"] = "C.UTF-8";
    std::string file = d.home.write("glyphs.tcl", script);
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    std::vector<int> at = startReady(p, d, "^Glyphs$", win);
    ASSERT_EQ(at.size(), 4u) << p.log();
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    XScreen::Box label {dialog.x + at[0], dialog.y + at[1], at[2], at[3]};
    // the ink's box, once there is ink
    Shot s;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        s = screen.grab();
        x0 = label.x + label.w, y0 = label.y + label.h, x1 = -1, y1 = -1;
        for (int y = label.y; y < label.y + label.h; y++)
            for (int x = label.x; x < label.x + label.w; x++)
                if (dark(s.at(x, y)))
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        if (x1 >= 0 || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(s, artifacts("glyphs", wm) + "/label.png");
    ASSERT_GE(x1, 0) << "no ink in the label";
    ASSERT_GE(y1 - y0, 6) << "the ink is too low for a character";
    // the middle stroke: a column near the box's middle with ink on every row
    bool stroke = false;
    for (int x = (x0 + x1) / 2 - 1; x <= (x0 + x1) / 2 + 1 && !stroke; x++) {
        int inked = 0;
        for (int y = y0; y <= y1; y++)
            inked += dark(s.at(x, y));
        stroke = inked >= (y1 - y0 + 1) * 9 / 10;
    }
    EXPECT_TRUE(stroke) << "no stroke through the middle of the ink at " << x0 << "," << y0 << " " << (x1 - x0 + 1)
                        << "x" << (y1 - y0 + 1);
    p.stop();
}

// Letters beyond ASCII find entries as ASCII ones do, letter case aside:
// a letter typed in a list selects the next entry that starts with it
// ("é" finds "Éclair", not "Ökonomie", whose first byte is the same), and
// a combo box's selection set by text finds "élan" for "ÉLAN".
TEST_P(ScriptedText, LettersBeyondASCIIFindEntries)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Entries -w 200 -h 80 -controls {
    {list -name l -x 10 -y 10 -w 80 -h 60 -callback {puts "list <[controlSelectionGet d.l -string]>."}}
    {combo -name c -x 100 -y 10 -w 80 -h 60 -callback {puts "combo <[controlSelectionGet d.c -string]>."}}
    {combo -name e -x 100 -y 40 -w 80 -h 60 -editable -autocompletion -callback {puts "edit <[controlValuesGet d.e -edit]>."}}
}
controlValuesSet d.l {élan Ökonomie zèbre Éclair}
controlValuesSet d.c {Éclair élan}
controlValuesSet d.e {éclair élan}
controlSelectionSet d.c -string ÉLAN
update
puts "ready [dialogUnitsToPixels d {10 10}] [dialogUnitsToPixels d {80 60}] [dialogUnitsToPixels d {100 40}] ."
)TCL";
    Desk d(wm);
    d.o.env["LANG"] = "C.UTF-8";
    mapKeys(d.x.display(), {"eacute", "odiaeresis"});
    std::string file = d.home.write("entries.tcl", script);
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    std::vector<int> at = startReady(p, d, "^Entries$", win);
    ASSERT_EQ(at.size(), 6u) << p.log();
    EXPECT_NE(p.log().find("combo <élan>."), std::string::npos) << p.log();
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    // a click on the first entry, then the letters
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(dialog.x + at[0] + 10), std::to_string(dialog.y + at[1] + 6),
                            "click", "1"}),
              0);
    ASSERT_TRUE(p.waitForLine("list <élan>.")) << p.log();
    // each key in turn, and what the script must tell after it
    struct Step {
        const char *key, *told;
    };
    auto typeAll = [&](const std::vector<Step> &steps) {
        for (const Step &st : steps) {
            SCOPED_TRACE(st.key);
            size_t from = p.log().size();
            ASSERT_EQ(xdotool(d.o, {"key", st.key}), 0);
            EXPECT_TRUE(waitForFile(p.logPath(), [&] { return p.log().find(st.told, from) != std::string::npos; },
                                    milliseconds(5000)))
                << p.log().substr(from);
        }
    };
    typeAll({{"eacute", "list <Éclair>."}, {"odiaeresis", "list <Ökonomie>."}, {"Z", "list <zèbre>."},
             {"eacute", "list <Éclair>."}});
    savePng(screen.grab(), artifacts("entries", wm) + "/list.png");
    // typed into the editable combo box: "é" completes "éclair", with the
    // rest selected, so that the "c" typed next keeps it and an "X" after
    // that replaces what is left of the completion
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(dialog.x + at[4] + 10), std::to_string(dialog.y + at[5] + 6),
                            "click", "1"}),
              0);
    typeAll({{"eacute", "edit <éclair>."}, {"c", "edit <éclair>."}, {"X", "edit <écX>."}});
    savePng(screen.grab(), artifacts("entries", wm) + "/combo.png");
    p.stop();
}

INSTANTIATE_TEST_SUITE_P(WinScriptShell, ScriptedText, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "UnderMwm" : "NoWindowManager");
                         });
}  // namespace
