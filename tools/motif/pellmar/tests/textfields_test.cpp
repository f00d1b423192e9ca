// The Motif tools' text fields as a user types into them in a UTF-8
// locale: the shipped dialog program's scripted text items and the
// browser's show field, keys sent through the X server with xdotool,
// under Xvfb and under mwm. A text beyond ASCII is read back whole and
// drawn as its letters inside the field's box; Ctrl+A selects all,
// Ctrl+C/V are the clipboard's (also another program's, through xclip),
// and other control keys type nothing.
#include "celvane/brokdTest.h"
#include "celvane/keymap.h"
#include "celvane/mwm.h"
#include "motiftool.h"

#include <cstdlib>
#include <functional>
// Xlib's names last: its macros would rewrite the test kit's.
#include "celvane/xwatch.h"

using namespace motiftest;

namespace {

const std::map<std::string, std::string> kUtf8 = {{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}};

bool underMwm() { return getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm"; }

// A scripted dialog's text items, in item order: each a form of two
// windows, its label at the form's corner and the text below it, as
// wide as the form.
std::vector<Win> dialogTexts(const std::vector<Win> &tree, const std::string &title)
{
    std::vector<Win> in = below(tree, title), texts;
    for (size_t i = 0; i + 2 < in.size(); i++) {
        const Win &f = in[i], &label = in[i + 1], &text = in[i + 2];
        if (f.children == 2 && label.depth > f.depth && text.depth == label.depth && label.x == f.x &&
            label.y == f.y && text.x == f.x && text.w == f.w && text.y >= label.y + label.h)
            texts.push_back(text);
    }
    return texts;
}

// The columns of a field's inside (within its shadow and highlight) that
// hold ink: first and after last, the letters and the caret at their
// end; {-1, 0} when none does.
std::pair<int, int> inkSpan(celvane::test::XWatch &watch, const Win &f)
{
    const int in = 4;
    int w = f.w - 2 * in, h = f.h - 2 * in;
    std::vector<unsigned long> px = watch.pixels(f.x + in, f.y + in, w, h);
    int first = -1, last = -1;
    for (int col = 0; col < w && px.size() == size_t(w) * size_t(h); ++col)
        for (int row = 0; row < h; ++row) {
            unsigned long p = px[size_t(row) * size_t(w) + size_t(col)];
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200) {
                if (first < 0)
                    first = col;
                last = col;
                break;
            }
        }
    return {first, last + 1};
}

// One field of a tool under test: where it is now (a window manager may
// still move the window), and the text it holds as the tool tells it.
struct Field {
    std::string what;
    std::function<Win()> place;
    std::function<std::string()> text;
};

// Drives fields through the X server as a user does.
struct Typist {
    std::string display;
    celvane::test::XWatch watch;
    explicit Typist(const std::string &d) : display(d), watch(d)
    {
        celvane::test::mapKeys(d, {"eacute", "EuroSign"});
    }
    void xdo(const std::string &words)
    {
        (void)!system(("DISPLAY=" + display + " xdotool " + words + " >/dev/null 2>&1").c_str());
    }
    void keys(const std::vector<std::string> &names)
    {
        std::string words = "key --clearmodifiers";
        for (auto &n : names)
            words += " " + n;
        xdo(words);
    }
    // Clicks into the field at its middle and waits for what it holds to
    // be `shown` (the tool is then known to have handled the keys).
    bool until(const Field &f, const std::string &shown, std::string *last = nullptr)
    {
        std::string seen;
        bool ok = watch.waitFor([&] { return (seen = f.text()) == shown; }, 10000);
        if (last)
            *last = seen;
        return ok;
    }
    void focus(const Field &f)
    {
        Win w = f.place();
        xdo("mousemove " + std::to_string(w.x + w.w / 2) + " " + std::to_string(w.y + w.h / 2) + " click 1");
    }
    // The field emptied (select all, delete) and given `typed`.
    bool enter(const Field &f, const std::vector<std::string> &typed, const std::string &shown)
    {
        focus(f);
        keys({"ctrl+a", "BackSpace"});
        if (!typed.empty())
            keys(typed);
        return until(f, shown);
    }
};

const std::vector<std::string> kCafe = {"C", "a", "f", "eacute", "space", "EuroSign"};
const std::string kCafeText = "Café €";

// What each field goes through: the text typed and read back whole,
// Ctrl+A then typing, control keys, and the ink of "Café €" ending where
// that of "Cafe E" ends (each letter one cell of the fixed font), inside
// the field's box. The caret is put at the start first: its blinking
// then leaves the end of the ink alone.
void typeAndLook(Typist &ty, const Field &f, const std::string &shotName)
{
    SCOPED_TRACE(f.what);
    std::string seen;
    ASSERT_TRUE(ty.enter(f, kCafe, kCafeText)) << "holds \"" << f.text() << "\"";
    ty.keys({"ctrl+a", "X"});
    EXPECT_TRUE(ty.until(f, "X", &seen)) << "Ctrl+A then X: \"" << seen << "\"";
    ty.keys({"a", "b", "ctrl+b", "ctrl+q", "ctrl+t", "ctrl+e", "c"});
    EXPECT_TRUE(ty.until(f, "Xabc", &seen)) << "control keys typed: \"" << seen << "\"";
    // where the ink ends, once two looks agree (the caret's blinking
    // draws between them)
    ASSERT_TRUE(ty.enter(f, {"C", "a", "f", "e", "space", "E"}, "Cafe E")) << f.text();
    ty.keys({"Home"});
    int plain = -1, before = -2;
    ty.watch.waitFor([&] {
        int now = inkSpan(ty.watch, f.place()).second;
        bool same = now > 0 && now == before;
        before = now;
        plain = now;
        return same;
    }, 5000);
    ASSERT_TRUE(ty.enter(f, kCafe, kCafeText)) << f.text();
    ty.keys({"Home"});
    std::pair<int, int> cafe;
    bool alike = ty.watch.waitFor([&] { return std::abs((cafe = inkSpan(ty.watch, f.place())).second - plain) <= 3; },
                                  5000);
    std::string shot = artifact("fields-" + shotName + (underMwm() ? "-mwm" : ""));
    (void)!system(("DISPLAY=" + ty.display + " import -window root '" + shot + "' 2>/dev/null").c_str());
    EXPECT_GT(plain, 20);
    EXPECT_TRUE(alike) << "the ink of \"Café €\" ends at column " << cafe.second << ", that of \"Cafe E\" at "
                       << plain;
    EXPECT_GE(cafe.first, 0) << "nothing drawn";
    EXPECT_LT(cafe.second, f.place().w - 8) << "the text runs out of its box";
}

// The X CLIPBOARD as another program has it: xclip reads it, or owns it
// with a text of ours until stopped.
std::string clipboard(const std::string &display)
{
    return pipeOutput("DISPLAY=" + display + " LC_ALL=C.UTF-8 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null");
}

std::unique_ptr<Process> ownClipboard(const std::string &display, TempDir &dir, const std::string &text)
{
    Process::Options o;
    o.env = {{"DISPLAY", display}, {"LC_ALL", "C.UTF-8"}};
    o.stdinPath = dir.write("clip.txt", text);
    auto p = std::make_unique<Process>(
        "xclip", std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "UTF8_STRING"}, o);
    p->start();
    return p;
}

bool clipboardHolds(celvane::test::XWatch &watch, const std::string &display, const std::string &text)
{
    std::string seen;
    for (int tries = 0; tries < 100 && (seen = clipboard(display)) != text; tries++)
        watch.waitFor([] { return false; }, 50);
    return seen == text;
}

}  // namespace

// The dialog program's two kinds of text item, a text field and a
// multi-line text, as a script posts them.
TEST(Fields, DialogTextItemsTakeLettersAndTheClipboard)
{
    ToolRun t(celvane::test::buildPath("host/bin/dialog"), {"-resource", "ExampleDialog"}, kUtf8);
    std::unique_ptr<Mwm> wm;
    if (underMwm())
        wm = std::make_unique<Mwm>(t.x.display());
    EXPECT_EQ(t.ok("info exists exampleDialogSourced"), "1");
    t.ok("dialogCreate typed {{text name} {multitext notes -width 220 -height 60}}");
    t.ok("dialogPost typed");
    Typist ty(t.x.display());
    auto place = [&](size_t i) { return [&, i] {
        std::vector<Win> texts = dialogTexts(windowTree(t.x.display()), "typed");
        return texts.size() == 2 ? texts[i] : Win();
    }; };
    ASSERT_TRUE(ty.watch.waitFor([&] { return place(1)().w > 0; })) << t.p->log();
    Field name{"text item", place(0), [&] { return t.ok("dialogGetValue typed name"); }};
    Field notes{"multitext item", place(1), [&] { return t.ok("dialogGetValue typed notes"); }};
    for (const Field *f : {&name, &notes})
        typeAndLook(ty, *f, f == &name ? "dialog-text" : "dialog-multitext");
    // the multi-line text keeps Enter's line break
    ty.focus(notes);
    ty.keys({"Return", "x"});
    std::string seen;
    EXPECT_TRUE(ty.until(notes, kCafeText + "\nx", &seen)) << seen;

    // Ctrl+C in one field, Ctrl+V in the other
    ASSERT_TRUE(ty.enter(name, kCafe, kCafeText));
    ty.keys({"ctrl+a", "ctrl+c"});
    ASSERT_TRUE(ty.enter(notes, {"a"}, "a"));
    ty.keys({"ctrl+v"});
    EXPECT_TRUE(ty.until(notes, "a" + kCafeText, &seen)) << "pasted: \"" << seen << "\"";
    // ... and Ctrl+X cuts
    ty.keys({"ctrl+a", "ctrl+x"});
    EXPECT_TRUE(ty.until(notes, "", &seen)) << "cut: \"" << seen << "\"";
    ty.focus(name);
    ty.keys({"End", "ctrl+v"});
    EXPECT_TRUE(ty.until(name, kCafeText + "a" + kCafeText, &seen)) << "pasted: \"" << seen << "\"";

    // the CLIPBOARD of another program: what a field copies, xclip reads;
    // what xclip holds, a field pastes
    ty.keys({"ctrl+a", "ctrl+c"});
    EXPECT_TRUE(clipboardHolds(ty.watch, t.x.display(), kCafeText + "a" + kCafeText)) << clipboard(t.x.display());
    TempDir dir;
    auto owner = ownClipboard(t.x.display(), dir, "Grüße €");
    EXPECT_TRUE(clipboardHolds(ty.watch, t.x.display(), "Grüße €"));
    ASSERT_TRUE(ty.enter(notes, {"b"}, "b"));
    ty.keys({"ctrl+v"});
    EXPECT_TRUE(ty.until(notes, "bGrüße €", &seen)) << "pasted from xclip: \"" << seen << "\"";
    owner->stop();
    // a tab in a pasted text is the owner's: only what a key types is refused
    owner = ownClipboard(t.x.display(), dir, "tab\there");
    EXPECT_TRUE(clipboardHolds(ty.watch, t.x.display(), "tab\there"));
    ty.focus(name);
    ty.keys({"ctrl+a", "ctrl+v"});
    EXPECT_TRUE(ty.until(name, "tab\there", &seen)) << "pasted from xclip: \"" << seen << "\"";
    owner->stop();
}

// The browser's show field: what is typed there is the task the browser
// looks for when Enter is pressed, as the status line tells.
TEST(Fields, BrowserShowFieldTakesLettersAndTheClipboard)
{
    brokdtest::Rig rig("kbf");
    ASSERT_TRUE(rig.up());
    auto env = wiretest::registryEnv(rig.reg.port);
    env.insert(kUtf8.begin(), kUtf8.end());
    ToolRun t(celvane::test::buildPath("host/bin/browser"), {rig.fullName()}, env);
    std::unique_ptr<Mwm> wm;
    if (underMwm())
        wm = std::make_unique<Mwm>(t.x.display());
    EXPECT_EQ(t.ok("set browserServer"), rig.fullName());
    Typist ty(t.x.display());
    // what the field holds, as the browser reads it when Enter is pressed
    Field show{"show field", [&] { return showField(windowTree(t.x.display())); }, [&] {
                   t.ok("set browserStatus {}");
                   ty.keys({"Return"});
                   std::string status;
                   ty.watch.waitFor([&] { return !(status = t.ok("set browserStatus")).empty(); }, 5000);
                   return status.rfind("No task ", 0) == 0 ? status.substr(8) : "(" + status + ")";
               }};
    ASSERT_TRUE(ty.watch.waitFor([&] { return show.place().w > 0; })) << t.p->log();
    typeAndLook(ty, show, "browser-show");
    // Ctrl+C here, xclip reads it; xclip's text, Ctrl+V pastes here
    ty.focus(show);
    ty.keys({"ctrl+a", "ctrl+c"});
    EXPECT_TRUE(clipboardHolds(ty.watch, t.x.display(), kCafeText)) << clipboard(t.x.display());
    TempDir dir;
    auto owner = ownClipboard(t.x.display(), dir, "tÄsk");
    EXPECT_TRUE(clipboardHolds(ty.watch, t.x.display(), "tÄsk"));
    ty.keys({"ctrl+a", "ctrl+v"});
    std::string seen;
    EXPECT_TRUE(ty.until(show, "tÄsk", &seen)) << "pasted from xclip: \"" << seen << "\"";
    owner->stop();
}

namespace {

// The scrolled texts of a tool's window: each the largest of a window of
// three, its two scroll bars and the text.
std::vector<Win> scrolledTexts(const std::vector<Win> &tree, const std::string &title)
{
    std::vector<Win> in = below(tree, title), texts;
    for (size_t i = 0; i + 3 < in.size(); i++) {
        if (in[i].children != 3)
            continue;
        std::vector<Win> kids;
        for (size_t j = i + 1; j < in.size() && in[j].depth > in[i].depth; j++)
            if (in[j].depth == in[i + 1].depth)
                kids.push_back(in[j]);
        int bars = 0;
        Win text;
        for (const Win &k : kids) {
            bars += k.w <= 20 || k.h <= 20;
            if (k.w * k.h > text.w * text.h)
                text = k;
        }
        if (kids.size() == 3 && bars == 2)
            texts.push_back(text);
    }
    return texts;
}

// The one of them farthest along `at` (down: its y, right: its x).
Win farthest(const std::vector<Win> &texts, int Win::*at)
{
    Win pane;
    for (const Win &w : texts)
        if (w.*at >= pane.*at)
            pane = w;
    return pane;
}

}  // namespace

// The debugger's terminal pane sends what is typed to its child program
// (the debugger) and shows the child's echo. Its letters are drawn as
// letters too, but its control keys stay the child's: Ctrl+C interrupts
// the debugger, as on a terminal.
TEST(Fields, PellmarTerminalDrawsLettersAndKeepsItsControlKeys)
{
    TempDir dir;
    std::string typed = dir.file("typed");
    std::string debugger = dir.write("debugger", "#!/bin/sh\n"
                                                 "trap 'echo INT >> " + typed + "' INT\n"
                                                 "while :; do\n"
                                                 "  if read line; then echo \"got $line\" >> " + typed + "\n"
                                                 "  else s=$?; [ $s -gt 128 ] || exit 0; fi\n"
                                                 "done\n");
    chmod(debugger.c_str(), 0755);
    auto env = kUtf8;
    env["PELLMAR_DEBUGGER"] = debugger;
    ToolRun t(celvane::test::buildPath("host/bin/pellmar"), {}, env, dir.path());
    std::unique_ptr<Mwm> wm;
    if (underMwm())
        wm = std::make_unique<Mwm>(t.x.display());
    EXPECT_EQ(t.ok("info exists srcDisplayMode"), "1");
    Typist ty(t.x.display());
    // the lowest pane, below the code view
    auto pane = [&] { return farthest(scrolledTexts(windowTree(t.x.display()), "pellmar"), &Win::y); };
    ASSERT_TRUE(ty.watch.waitFor([&] { return pane().w > 100; })) << t.p->log();
    auto child = [&](const std::string &want) {
        return ty.watch.waitFor([&] { return readFile(typed) == want; }, 10000);
    };
    ty.focus(Field{"terminal", pane, nullptr});
    ty.keys({"C", "a", "f", "e", "space", "E", "Return"});
    ty.keys(kCafe);
    ty.keys({"Return"});
    EXPECT_TRUE(child("got Cafe E\ngot " + kCafeText + "\n")) << readFile(typed);
    // the two echoed lines, and where the ink of each ends
    Win p = pane();
    const int in = 4;
    std::vector<std::pair<int, int>> rows;
    ty.watch.waitFor([&] {
        rows = ty.watch.darkRows(p.x + in, p.y + in, p.w - 2 * in, p.h - 2 * in);
        return rows.size() >= 2;
    }, 5000);
    ASSERT_GE(rows.size(), 2u);
    auto inkEnd = [&](std::pair<int, int> r) {
        int w = p.w - 2 * in, end = -1;
        std::vector<unsigned long> px = ty.watch.pixels(p.x + in, p.y + in + r.first, w, r.second - r.first + 1);
        for (size_t i = 0; i < px.size(); i++)
            if (((px[i] >> 16) & 0xff) + ((px[i] >> 8) & 0xff) + (px[i] & 0xff) < 200)
                end = std::max(end, int(i % size_t(w)));
        return end;
    };
    int plain = inkEnd(rows[0]), cafe = inkEnd(rows[1]);
    EXPECT_GT(plain, 20);
    EXPECT_NEAR(cafe, plain, 3) << "\"Café €\" ends at column " << cafe << ", \"Cafe E\" at " << plain;
    t.shot(std::string("fields-pellmar-terminal") + (wm ? "-mwm" : ""));
    ty.keys({"ctrl+c"});
    EXPECT_TRUE(child("got Cafe E\ngot " + kCafeText + "\nINT\n")) << "Ctrl+C: " << readFile(typed);
}

// The launcher's server pane, a text to read: Ctrl+A selects all of it
// and Ctrl+C copies it to the CLIPBOARD, where another program reads it.
TEST(Fields, LaunchServerPaneCopiesItsText)
{
    auto env = wiretest::registryEnv(freeTcpPort());
    env.insert(kUtf8.begin(), kUtf8.end());
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, env);
    std::unique_ptr<Mwm> wm;
    if (underMwm())
        wm = std::make_unique<Mwm>(t.x.display());
    std::string note = t.ok("set launchEmptyNote");
    ASSERT_EQ(note.rfind("No registry answers on", 0), 0u) << note;
    Typist ty(t.x.display());
    // right of the server list
    auto pane = [&] { return farthest(scrolledTexts(windowTree(t.x.display()), "launch"), &Win::x); };
    ASSERT_TRUE(ty.watch.waitFor([&] { return pane().w > 50; })) << t.p->log();
    ty.focus(Field{"server pane", pane, nullptr});
    ty.keys({"ctrl+a", "ctrl+c"});
    EXPECT_TRUE(clipboardHolds(ty.watch, t.x.display(), note)) << "the CLIPBOARD holds \"" << clipboard(t.x.display())
                                                               << "\"";
    t.shot(std::string("fields-launch-copied") + (wm ? "-mwm" : ""));
}

// A dialog's labels draw the locale's letters too: "Größe €" takes the
// width "Grobe E" takes (seven cells of the fixed font), not the eleven
// of its bytes.
TEST(Fields, DialogLabelsDrawTheLocalesLetters)
{
    ToolRun t(celvane::test::buildPath("host/bin/dialog"), {"-resource", "ExampleDialog"}, kUtf8);
    std::unique_ptr<Mwm> wm;
    if (underMwm())
        wm = std::make_unique<Mwm>(t.x.display());
    t.ok("dialogCreate labels {{label {Grobe E}} {label {Größe €}}}");
    t.ok("dialogPost labels");
    celvane::test::XWatch watch(t.x.display());
    // the dialog's two labels, top down: windows of their own without
    // children, in the dialog's form
    auto labels = [&] {
        std::vector<Win> in = below(windowTree(t.x.display()), "labels"), out;
        for (size_t i = 1; i < in.size(); i++)
            if (in[i].children == 0 && in[i].h < 40 && in[i].w > 20)
                out.push_back(in[i]);
        return out;
    };
    int widths[2] = {0, 0};
    bool drawn = watch.waitFor([&] {
        std::vector<Win> two = labels();
        if (two.size() != 2)
            return false;
        for (int i = 0; i < 2; i++) {
            std::pair<int, int> span = inkSpan(watch, two[size_t(i)]);
            widths[i] = span.first >= 0 ? span.second - span.first : 0;
        }
        return widths[0] > 20 && widths[1] > 0;
    });
    t.shot(std::string("fields-dialog-labels") + (wm ? "-mwm" : ""));
    ASSERT_TRUE(drawn) << t.p->log();
    EXPECT_NEAR(widths[1], widths[0], 3) << "\"Größe €\" takes " << widths[1] << " columns, \"Grobe E\" " << widths[0];
}

// A field given a font of its own (here the larger "9x15" through a
// resource, as a user may set it) draws the locale's letters in that
// font's face as well.
TEST(Fields, AFieldsOwnFontDrawsTheLocalesLetters)
{
    ToolRun t(celvane::test::buildPath("host/bin/dialog"),
              {"-resource", "ExampleDialog", "-xrm", "*XmTextField.fontList: 9x15"}, kUtf8);
    std::unique_ptr<Mwm> wm;
    if (underMwm())
        wm = std::make_unique<Mwm>(t.x.display());
    t.ok("dialogCreate own {{text name}}");
    t.ok("dialogPost own");
    Typist ty(t.x.display());
    auto place = [&] {
        std::vector<Win> texts = dialogTexts(windowTree(t.x.display()), "own");
        return texts.size() == 1 ? texts[0] : Win();
    };
    ASSERT_TRUE(ty.watch.waitFor([&] { return place().w > 0; })) << t.p->log();
    typeAndLook(ty, Field{"text item in 9x15", place, [&] { return t.ok("dialogGetValue own name"); }},
                "dialog-own-font");
}
