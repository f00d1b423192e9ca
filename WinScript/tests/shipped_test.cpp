// The guide's control examples as a user runs them: the block copied from
// the documentation into a file, started with the shipped winscriptsh in a
// fresh HOME, under Xvfb alone and under mwm; the window must come up and
// stay until the user closes it, and each step must reach the screen.
#include "shipped.h"

#include "celvane/keymap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>


using namespace celvane::test;
using namespace shipped;

namespace {
std::string artifacts(const std::string &what, bool wm) { return artifactsDir("winscript", wm, what); }

// The dialog with a list, a tree and a table ("Garden").
const char *kGarden = "-title Garden -w 330 -h 130";

class ShippedExamples : public ::testing::TestWithParam<bool> {};

TEST_P(ShippedExamples, GardenComesUpStaysAndCloses)
{
    bool wm = GetParam();
    std::string example = docBlock(kGarden);
    ASSERT_NE(example, "") << "the Garden example is not in the guide";
    Desk d(wm);
    TempDir &home = d.home;
    std::string file = home.write("garden.tcl", example);
    Process::Options &o = d.o;
    auto start = std::chrono::steady_clock::now();
    Process p("winscriptsh", {program("winscriptsh"), file}, o);
    p.start();
    unsigned long win = findWindow(o, "^Garden$", milliseconds(20000));
    ASSERT_NE(win, 0u) << p.log();
    auto shown = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("Garden shown %lld ms after start\n", (long long)shown.count());
    // it stays: the shell does not end while its dialog shows
    EXPECT_EQ(p.wait(milliseconds(1000)), -1) << "the shell ended with its window up:\n" << p.log();
    XScreen screen(d.x.display());
    Shot s = screen.grab();
    savePng(s, artifacts("garden", wm) + "/shown.png");
    // within the screen, with what the window manager put around it
    XScreen::Box b = screen.outer(win);
    EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= screen.width() && b.y + b.h <= screen.height())
        << b.x << "," << b.y << " " << b.w << "x" << b.h;
    // the user picks in the list: a click on its first entry, then Down
    XScreen::Box in = screen.inner(win);
    int lx = in.w * 10 / 330, ly = in.h * 8 / 130;
    ASSERT_EQ(xdotool(o, {"mousemove", "--window", std::to_string(win), std::to_string(lx), std::to_string(ly),
                          "click", "1"}),
              0);
    EXPECT_TRUE(p.waitForLine("spring\n")) << p.log();
    ASSERT_EQ(xdotool(o, {"key", "--window", std::to_string(win), "Down"}), 0);
    EXPECT_TRUE(p.waitForLine("summer\n")) << p.log();
    // Escape closes the dialog, and with it the application
    // (the key's release may find the window gone already: not checked)
    xdotool(o, {"key", "--window", std::to_string(win), "Escape"});
    int st = p.wait(milliseconds(20000));
    ASSERT_NE(st, -1) << "the shell did not end with its window closed:\n" << p.log();
    ASSERT_TRUE(WIFEXITED(st)) << p.log();
    EXPECT_EQ(WEXITSTATUS(st), 0) << p.log();
    EXPECT_EQ(p.log().find("X error"), std::string::npos) << p.log();
}

// Each command of the example reaches the screen while the shell waits
// between them in vwait.
TEST_P(ShippedExamples, GardenStepsReachTheScreen)
{
    bool wm = GetParam();
    // both Garden examples: the list and the tree with an item opened in
    // bold (the item inserted under it shows only then), and the list, the
    // tree and the table
    for (const char *marker : {"-title Garden -w 220 -h 130", kGarden}) {
        std::string example = docBlock(marker);
        ASSERT_NE(example, "") << marker;
        Desk d(wm);
        std::string file = d.home.write("garden.tcl", example);
        stepThrough(d.x.display(), d.o, file, {}, "^Garden$",
                    {"dialogCreate", "controlValuesSet", "controlPropertySet", "controlItemPropertySet"},
                    artifacts(std::string("garden-steps-") + marker[17], wm));
    }
}

// A script that waits in a loop of its own calling update, or in a modal
// message box while a timer changes its dialog: the dialog is painted
// meanwhile, each change reaching the screen. The changes start when the
// test has its first picture (a file "go" it makes), the loop ends on a
// file "stop"; the box is answered with Escape.
TEST_P(ShippedExamples, WaitingScriptsKeepPainting)
{
    bool wm = GetParam();
    Desk d(wm);
    XScreen screen(d.x.display());
    const std::string dialog = "dllLoad winscriptctl.dll _WinScriptCtl_Init\n"
                               "dialogCreate -name d -modeless -title Waiting -x 20 -y 20 -w 160 -h 60 -controls {\n"
                               "    {label -name l -x 5 -y 5 -w 150 -h 12 -title start}}\n";
    struct Script {
        const char *name, *body;
    } scripts[] = {
        {"update", "set n 0\n"
                   "while {![file exists stop]} {\n"
                   "    if {[file exists go]} { controlTextSet d.l \"tick [incr n]\" }\n"
                   "    update\n"
                   "}\n"
                   "windowClose d\n"},
        {"modal", "proc poll {} {\n"
                  "    if {[file exists go]} { controlTextSet d.l \"changed while the box waits\" } else { after 20 poll }\n"
                  "}\n"
                  "after 20 poll\n"
                  "puts [messageBox -okcancel \"Wait here\"]\n"
                  "windowClose d\n"},
    };
    for (auto &sc : scripts) {
        std::string file = d.home.write(std::string(sc.name) + ".tcl", dialog + sc.body);
        unlink(d.home.file("stop").c_str());
        unlink(d.home.file("go").c_str());
        Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
        p.start();
        unsigned long win = findWindow(d.o, "^Waiting$", milliseconds(20000));
        ASSERT_NE(win, 0u) << sc.name << "\n" << p.log();
        // (the box on the screen first: its own showing is no change of the dialog)
        if (std::string(sc.name) == "modal") {
            ASSERT_TRUE(p.waitForLine("Wait here")) << p.log();
        }
        Shot first = screen.grab();
        XScreen::Box b = screen.inner(win);
        d.home.write("go", "");
        bool changed = false;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
             !changed && std::chrono::steady_clock::now() < until;) {
            xdotool(d.o, {"getwindowgeometry", std::to_string(win)});
            changed = !screen.grab().sameIn(first, b.x, b.y, b.x + b.w, b.y + b.h);
        }
        savePng(screen.grab(), artifacts("waiting", wm) + "/" + sc.name + ".png");
        EXPECT_TRUE(changed) << sc.name << ": the dialog did not change on the screen while the script waited\n"
                             << p.log();
        if (std::string(sc.name) == "update")
            d.home.write("stop", "");
        else {
            // the box: the shell's other shown window
            Process search("xdotool", {"/usr/bin/xdotool", "search", "--onlyvisible", "--classname", "winscript"}, d.o);
            search.start();
            search.wait(milliseconds(10000));
            std::string box;
            std::istringstream ids(search.log());
            for (std::string id; std::getline(ids, id);)
                if (!id.empty() && id != std::to_string(win))
                    box = id;
            xdotool(d.o, {"key", "--window", box.empty() ? std::to_string(win) : box, "Escape"});
        }
        int st = p.wait(milliseconds(20000));
        EXPECT_NE(st, -1) << sc.name << ": did not end\n" << p.log();
    }
}

// Main windows asked for at places on and off the screen (in dialog units,
// seeded random ones beside the edges' cases): each shows whole on the
// screen, with the decoration its window manager puts around it.
TEST_P(ShippedExamples, WindowsShowOnTheScreenWhereverAsked)
{
    bool wm = GetParam();
    Desk d(wm);
    TempDir &home = d.home;
    Process::Options &o = d.o;
    std::vector<std::vector<int>> places {{0, 0, 200, 100}, {-100, -80, 200, 100}, {400, 300, 300, 200},
                                          {900, 900, 200, 100}, {0, 0, 1200, 1200}};
    const char *runs = getenv("WS_PLACEMENT_RUNS");  // the benchmark's 50
    unsigned seed = 73;
    for (int i = 0, n = runs ? atoi(runs) : 10; i < n; i++) {
        auto next = [&seed](int lo, int hi) {
            seed = seed * 1103515245u + 12345u;
            return lo + (int)((seed >> 8) % (unsigned)(hi - lo));
        };
        places.push_back({next(-200, 900), next(-200, 900), next(60, 500), next(40, 400)});
    }
    XScreen screen(d.x.display());
    int off = 0;
    for (size_t i = 0; i < places.size(); i++) {
        auto &pl = places[i];
        std::string title = "Placed" + std::to_string(i);
        std::string file = home.write("place.tcl", "mainWindowCreate -title " + title + " -x " + std::to_string(pl[0]) +
                                                       " -y " + std::to_string(pl[1]) + " -w " + std::to_string(pl[2]) +
                                                       " -h " + std::to_string(pl[3]) + "\n");
        Process p("winscriptsh", {program("winscriptsh"), file}, o);
        p.start();
        unsigned long win = findWindow(o, "^" + title + "$", milliseconds(20000));
        ASSERT_NE(win, 0u) << p.log();
        // (the window manager has its turn to move it: a round trip of its own)
        xdotool(o, {"getwindowgeometry", std::to_string(win)});
        XScreen::Box b = screen.outer(win);
        // (one larger than the screen keeps its top left corner on it)
        bool on = b.x >= 0 && b.y >= 0 && (b.w >= screen.width() || b.x + b.w <= screen.width()) &&
                  (b.h >= screen.height() || b.y + b.h <= screen.height());
        if (!on) {
            off++;
            savePng(screen.grab(), artifacts("placement", wm) + "/" + title + ".png");
        }
        EXPECT_TRUE(on) << "asked " << pl[0] << "," << pl[1] << " " << pl[2] << "x" << pl[3] << ": shown at " << b.x
                        << "," << b.y << " " << b.w << "x" << b.h;
        p.stop();
    }
    std::printf("%d of %zu windows off the screen\n", off, places.size());
}

// A message box with a text wider than the screen wraps it: the box stays
// within the screen's width.
TEST_P(ShippedExamples, MessageBoxWrapsToTheScreen)
{
    bool wm = GetParam();
    Desk d(wm);
    TempDir &home = d.home;
    Process::Options &o = d.o;
    std::string words;
    for (int i = 0; i < 60; i++)
        words += "word" + std::to_string(i) + " ";
    std::string file = home.write("box.tcl", "puts [messageBox -okcancel \"" + words + "\"]\n");
    Process p("winscriptsh", {program("winscriptsh"), file}, o);
    p.start();
    ASSERT_TRUE(p.waitForLine("word59")) << p.log();  // the box's text on standard error once it is made
    XScreen screen(d.x.display());
    unsigned long win = 0;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000); !win && std::chrono::steady_clock::now() < until;) {
        // the box is the one shown window of the shell
        Process search("xdotool", {"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--classname", "winscript"}, o);
        search.start();
        if (search.wait(milliseconds(10000)) == 0)
            win = std::stoul(search.log());
    }
    ASSERT_NE(win, 0u) << p.log();
    xdotool(o, {"getwindowgeometry", std::to_string(win)});
    XScreen::Box b = screen.outer(win);
    savePng(screen.grab(), artifacts("messagebox", wm) + "/wrapped.png");
    EXPECT_TRUE(b.x >= 0 && b.x + b.w <= screen.width() && b.y >= 0 && b.y + b.h <= screen.height())
        << b.x << "," << b.y << " " << b.w << "x" << b.h;
    // Escape answers Cancel
    xdotool(o, {"key", "--window", std::to_string(win), "Escape"});
    EXPECT_TRUE(p.waitForLine("cancel\n")) << p.log();
    EXPECT_NE(p.wait(milliseconds(20000)), -1) << p.log();
}

// A message box's caption is the application's title: the shell's own
// name, the program the user ran, until a script sets another
// (applicationTitleSet), as the user reads it in the box's title bar.
TEST_P(ShippedExamples, MessageBoxesAreCaptionedWithTheApplicationsTitle)
{
    bool wm = GetParam();
    Desk d(wm);
    std::string file = d.home.write("boxes.tcl", "puts [messageBox -ok \"first\"]\n"
                                                 "applicationTitleSet \"Garden log\"\n"
                                                 "puts [messageBox -okcancel \"second\"]\n");
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    p.start();
    struct Box {
        const char *text, *caption, *key, *answer;
    } boxes[] = {{"first", "winscriptsh", "Return", "ok\n"}, {"second", "Garden log", "Escape", "cancel\n"}};
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.text);
        ASSERT_TRUE(p.waitForLine(box.text)) << p.log();   // the box's text on standard error once it is made
        // the shown window named as the caption (the display is the test's)
        std::string id;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             id.empty() && std::chrono::steady_clock::now() < until;) {
            Process search("xdotool",
                           {"/usr/bin/xdotool", "search", "--onlyvisible", "--name", std::string("^") + box.caption + "$"},
                           d.o);
            search.start();
            search.wait(milliseconds(10000));
            std::istringstream lines(search.log());
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    id = line;
        }
        savePng(XScreen(d.x.display()).grab(), artifacts("messagebox", wm) + "/caption-" + box.text + ".png");
        ASSERT_FALSE(id.empty()) << "no box captioned \"" << box.caption << "\"\n" << p.log();
        xdotool(d.o, {"key", "--window", id, box.key});
        EXPECT_TRUE(p.waitForLine(box.answer)) << p.log();
    }
    EXPECT_NE(p.wait(milliseconds(20000)), -1) << p.log();
}

size_t countOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}


// Whether the screen is black along a line from (x0, y0) to (x1, y1), ends
// included, and the line lies on the screen.
bool blackLine(const Shot &s, int x0, int y0, int x1, int y1)
{
    if (x0 < 0 || y0 < 0 || x1 >= s.w || y1 >= s.h)
        return false;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (s.at(x, y) != 0)
                return false;
    return true;
}

// The rows of a box on the screen that hold ink, a dark pixel beside light
// ones (a row all dark is a frame's line), as runs {first, after last}.
// With `minInk` 2 a row with a single dark pixel is none: a focused field's
// caret, a line one pixel wide taller than the letters beside it.
std::vector<std::pair<int, int>> inkBands(const Shot &s, const XScreen::Box &b, int minInk = 1)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = b.y; y < b.y + b.h; y++) {
        int inked = 0, n = 0;
        for (int x = b.x + 1; x < b.x + b.w - 1; x++, n++)
            inked += dark(s.at(x, y));
        if (inked < minInk || inked == n)
            continue;
        if (!bands.empty() && bands.back().second == y)
            bands.back().second = y + 1;
        else
            bands.emplace_back(y, y + 1);
    }
    return bands;
}

// A combo box low in its dialog opened by a click on its arrow, as a user
// does: the whole list shows on the screen in its black frame with every
// entry's text inside it (the last one too), below the field when the
// screen has room, above it when the dialog stands at the screen's bottom.
TEST_P(ShippedExamples, ComboListShowsWholeOutsideItsDialog)
{
    bool wm = GetParam();
    // the entries have no letter with a dot, so that each is one band of
    // ink; the script tells where the combo box is in the dialog's client
    // area (which is its X window), in pixels
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Combo -xpos 40 -ypos [lindex $argv 0] -w 160 -h 50 -controls {
    {combo -name c -x 10 -y 30 -w 80 -h 90 -callback {puts "chose [controlSelectionGet d.c -string]."}}
}
controlValuesSet d.c {one two three four seven ten}
windowActivateCallbackSet d {puts "activation."}
update
puts "ready [dialogUnitsToPixels d {10 30}] [dialogUnitsToPixels d {80 0}] ."
)TCL";
    struct Case {
        const char *what, *ypos;
        bool up;
    } cases[] = {{"mid-screen", "60", false}, {"at-screen-bottom", "5000", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Desk d(wm);
        std::string file = d.home.write("combo.tcl", script);
        Process p("winscriptsh", {program("winscriptsh"), file, c.ypos}, d.o);
        p.start();
        unsigned long win = findWindow(d.o, "^Combo$", milliseconds(20000));
        ASSERT_NE(win, 0u) << p.log();
        ASSERT_TRUE(p.waitForLine(" .\n")) << p.log();
        int cx = 0, cy = 0, cw = 0, ch = 0;
        ASSERT_EQ(std::sscanf(p.log().substr(p.log().find("ready")).c_str(), "ready %d %d %d %d", &cx, &cy, &cw, &ch), 4)
            << p.log();
        XScreen screen(d.x.display());
        XScreen::Box dialog = screen.inner(win);
        Shot closed = screen.grab();
        // a click on the arrow at the field's right end
        ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(dialog.x + cx + cw - 8), std::to_string(dialog.y + cy + 8),
                                "click", "1"}),
                  0);
        // the list is what the click changed on the screen; it has come
        // when the changed box holds the six entries
        XScreen::Box box;
        Shot open;
        std::vector<std::pair<int, int>> bands;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            open = screen.grab();
            int x0 = open.w, y0 = open.h, x1 = -1, y1 = -1;
            for (int y = 0; y < open.h; y++)
                for (int x = 0; x < open.w; x++)
                    if (open.at(x, y) != closed.at(x, y))
                        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            box = XScreen::Box {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
            bands = x1 < 0 ? decltype(bands)() : inkBands(open, box);
            if (bands.size() >= 6 || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(open, artifacts("combo", wm) + "/" + c.what + ".png");
        ASSERT_GT(box.w, 0) << "the click changed nothing on the screen\n" << p.log();
        std::ostringstream where;
        where << "list " << box.x << "," << box.y << " " << box.w << "x" << box.h << ", dialog " << dialog.x << ","
              << dialog.y << " " << dialog.w << "x" << dialog.h;
        EXPECT_EQ(bands.size(), 6u) << "entries seen in the " << where.str();
        // inside a black frame (its lines are in the changed box, or just
        // outside it where the screen was black before), on the screen
        auto edge = [&](int x0, int y0, int x1, int y1, int dx, int dy) {
            return blackLine(open, x0, y0, x1, y1) || blackLine(open, x0 + dx, y0 + dy, x1 + dx, y1 + dy);
        };
        int r = box.x + box.w - 1, b = box.y + box.h - 1;
        EXPECT_TRUE(edge(box.x, box.y, r, box.y, 0, -1) && edge(box.x, b, r, b, 0, 1) && edge(box.x, box.y, box.x, b, -1, 0) &&
                    edge(r, box.y, r, b, 1, 0))
            << "no whole frame around the " << where.str();
        // the last entry's ink lies inside the box, clear of its bottom
        if (!bands.empty()) {
            EXPECT_LT(bands.back().second, b) << where.str();
        }
        if (c.up)  // above the field, ending inside the dialog
            EXPECT_LE(box.y + box.h, dialog.y + cy) << where.str();
        else  // below the field, past the dialog's bottom edge
            EXPECT_GT(box.y + box.h, dialog.y + dialog.h) << where.str();
        // a click on the last entry's text chooses it
        if (!bands.empty()) {
            size_t activations = countOf(p.log(), "activation.");
            int y = (bands.back().first + bands.back().second) / 2;
            ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(box.x + 10), std::to_string(y), "click", "1"}), 0);
            EXPECT_TRUE(p.waitForLine("chose ten.\n")) << p.log();
            // and the keyboard stays with the combo box: Up chooses the entry above
            ASSERT_EQ(xdotool(d.o, {"key", "Up"}), 0);
            EXPECT_TRUE(p.waitForLine("chose seven.\n")) << p.log();
            // the dialog stayed the active window throughout
            EXPECT_EQ(countOf(p.log(), "activation."), activations) << p.log();
            // open again, it closes at a press elsewhere in the dialog, and
            // when the dialog moves (without a window manager: mwm's reports
            // of a window shown a moment ago are taken for its answers to
            // the layer's placing, not for a user's move)
            for (const char *away : {"press", "move"}) {
                SCOPED_TRACE(away);
                if (wm && std::string(away) == "move")
                    continue;
                std::vector<unsigned long> before = screen.popups();
                ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(dialog.x + cx + cw - 8),
                                        std::to_string(dialog.y + cy + 8), "click", "1"}),
                          0);
                // (each look at the server's windows is a round trip)
                auto shown = [&] { return screen.popup(before).w > 0; };
                for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
                     !shown() && std::chrono::steady_clock::now() < until;) {
                }
                ASSERT_TRUE(shown()) << "the list did not open again";
                if (std::string(away) == "press")
                    xdotool(d.o, {"mousemove", std::to_string(dialog.x + dialog.w - 10), std::to_string(dialog.y + 10),
                                  "click", "1"});
                else
                    xdotool(d.o, {"windowmove", "--relative", std::to_string(win), "0", "-20"});
                for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
                     shown() && std::chrono::steady_clock::now() < until;) {
                }
                EXPECT_FALSE(shown()) << "the list stayed open";
                dialog = screen.inner(win);
            }
        }
        p.stop();
    }
}

// A multi-line text field shows its lines one under another: the lines a
// script sets, and a line the user types and ends with Enter.
TEST_P(ShippedExamples, MultiLineTextShowsEachLine)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Notes -w 160 -h 80 -controls {
    {text -name t -x 10 -y 10 -w 140 -h 60 -multiline -wantenter}
}
controlValuesSet d.t "first line\nsecond line\nthird line"
update
puts "ready [dialogUnitsToPixels d {10 10}] [dialogUnitsToPixels d {140 60}] ."
)TCL";
    Desk d(wm);
    std::string file = d.home.write("notes.tcl", script);
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    std::vector<int> ready = startReady(p, d, "^Notes$", win);
    ASSERT_EQ(ready.size(), 4u) << p.log();
    int fx = ready[0], fy = ready[1], fw = ready[2], fh = ready[3];
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    // inside the field's sunken frame
    XScreen::Box field {dialog.x + fx + 3, dialog.y + fy + 3, fw - 6, fh - 6};
    // the lines have come when the field shows as many bands of ink
    auto lines = [&](size_t want, const char *shot) {
        Shot now;
        std::vector<std::pair<int, int>> bands;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            now = screen.grab();
            // the field is the dialog's first control: it has the focus
            // and shows its caret
            bands = inkBands(now, field, 2);
            if (bands.size() == want || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(now, artifacts("multiline", wm) + "/" + shot + ".png");
        return bands;
    };
    auto bands = lines(3, "set");
    ASSERT_EQ(bands.size(), 3u) << "lines seen in the field " << field.x << "," << field.y << " " << field.w << "x"
                                << field.h;
    // one line's height apart, each inside the field
    EXPECT_GT(bands[0].first, field.y);
    EXPECT_LT(bands[2].second, field.y + field.h);
    EXPECT_NEAR(bands[2].first - bands[1].first, bands[1].first - bands[0].first, 1);
    // a click in the field, a word and Enter: a line of its own above them
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(field.x + 20), std::to_string(field.y + 5), "click", "1"}), 0);
    ASSERT_EQ(xdotool(d.o, {"type", "added"}), 0);
    ASSERT_EQ(xdotool(d.o, {"key", "Return"}), 0);
    EXPECT_EQ(lines(4, "added").size(), 4u);
    p.stop();
}

// A list or a check list made without a size, or a list with a width
// alone, shows several of its entries, one under another inside its box
// (as a dialog's list does), not a box of no size or one entry high.
TEST_P(ShippedExamples, ListWithoutASizeShowsSeveralEntries)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Lists -w 200 -h 180 -controls {
    {list -name plain -x 10 -y 10}
    {list -name wide -x 100 -y 10 -w 80}
    {checklist -name checks -x 10 -y 100}
}
foreach l {plain wide} { controlValuesSet d.$l {one two three four five six seven eight} }
controlValuesSet d.checks {{one 1} {two 0} {three 1} {four 0} {five 1}}
)TCL";
    ScriptRun run(wm, "lists", script + tellPlaces("plain wide checks"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Lists$", 12)) << p.log();
    XScreen screen(run.d.x.display());
    const char *kinds[] = {"no size", "a width alone", "a check list of no size"};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(kinds[k]);
        // inside the list's sunken frame
        XScreen::Box b = run.box(k), list {b.x + 3, b.y + 3, b.w - 6, b.h - 6};
        ASSERT_GT(list.w, 20) << "the list's width";
        ASSERT_GT(list.h, 20) << "the list's height";
        Shot now;
        std::vector<std::pair<int, int>> bands;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            now = screen.grab();
            bands = inkBands(now, list);
            if (bands.size() >= 3 || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(now, artifacts("lists", wm) + "/default-size.png");
        EXPECT_GE(bands.size(), 3u) << "entries seen in the list";
    }
    p.stop();
}

// A toggle button's label is drawn in its text colour: the button text's
// by default, the script's "-foregroundcolor", its "-disabledcolor" once
// disabled; its letters show in that colour inside the button's face and
// in no other.
TEST_P(ShippedExamples, ToggleButtonLabelsTakeTheirTextColour)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Toggles -w 200 -h 40 -controls {
    {togglebutton -name plain -x 5 -y 5 -w 55 -h 16 -title Bold}
    {togglebutton -name red -x 70 -y 5 -w 55 -h 16 -title Bold -foregroundcolor Red}
    {togglebutton -name off -x 135 -y 5 -w 55 -h 16 -title Bold -disabledcolor Blue}
}
controlEnable d.off 0
)TCL";
    ScriptRun run(wm, "toggles", script + tellPlaces("plain red off"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Toggles$", 12)) << p.log();
    XScreen screen(run.d.x.display());
    struct Case {
        const char *what;
        uint32_t ink;
    } cases[] = {{"the button text's colour", 0x000000}, {"-foregroundcolor Red", 0xFF0000},
                 {"disabled, -disabledcolor Blue", 0x0000FF}};
    // the pixels of a box near colour c (the letters' smoothed edges left
    // out), or with `others` those of neither that colour nor the face
    auto near = [](uint32_t p, uint32_t c) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d += std::abs((int)(p >> shift & 0xFF) - (int)(c >> shift & 0xFF));
        return d < 120;
    };
    auto count = [&](const Shot &s, const XScreen::Box &b, uint32_t c, bool others) {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; y++)
            for (int x = b.x; x < b.x + b.w; x++)
                n += others ? (!near(s.at(x, y), c) && s.at(x, y) != 0xD4D0C8) : near(s.at(x, y), c);
        return n;
    };
    // the label's room: inside the frames, from the top of the face down
    // a line of text (the label stands at the face's top)
    auto room = [&](int k) {
        XScreen::Box b = run.box(k);
        return XScreen::Box {b.x + 5, b.y + 4, b.w - 10, 12};
    };
    Shot now;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        now = screen.grab();
        bool drawn = true;
        for (int k = 0; k < 3; k++)
            drawn = drawn && count(now, room(k), 0xD4D0C8, true) > 0;
        if (drawn || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(now, artifacts("toggles", wm) + "/labels.png");
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_GT(count(now, room(k), cases[k].ink, false), 10) << "no label in its colour";
        EXPECT_EQ(count(now, room(k), 0xFFFF00, false), 0) << "the label is yellow";
    }
    p.stop();
}

// A check list's boxes show all four sides on the list's white, checked,
// unchecked or neither (as the guide's Pick example has them): the ink
// left of each entry's text is a square whose right and bottom edges are
// drawn as its left and top ones are.
TEST_P(ShippedExamples, CheckListBoxesShowAllFourSides)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Checks -w 120 -h 80 -controls {
    {checklist -name c -x 10 -y 10 -w 90 -h 60}
}
controlValuesSet d.c {{mail 1} {news 0} {print 2}}
)TCL";
    ScriptRun run(wm, "checks", script + tellPlaces("c"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Checks$", 4)) << p.log();
    XScreen screen(run.d.x.display());
    XScreen::Box list = run.box(0);
    // the boxes' column: inside the list's border and frame, left of the text
    XScreen::Box column {list.x + 4, list.y + 3, 17, list.h - 6};
    auto ink = [](uint32_t px) { return px != 0xFFFFFF; };
    Shot raw, now;
    std::vector<std::pair<int, int>> rows;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        // (the list is the dialog's first control: it has the focus, and
        // its mark around the first entry is no part of the boxes)
        raw = screen.grab();
        now = withoutFocusMark(raw, XScreen::Box {list.x - 4, list.y - 4, list.w + 8, list.h + 8});
        rows = inkBands(now, XScreen::Box {list.x + 22, list.y + 3, list.w - 26, list.h - 6});
        if (rows.size() >= 3 || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(raw, artifacts("checks", wm) + "/boxes.png");
    ASSERT_EQ(rows.size(), 3u) << "the entries' texts";
    const char *states[] = {"checked", "unchecked", "neither"};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(states[k]);
        // the box: all that is not the list's white beside the entry's
        // text, within half a row of its middle
        int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
        int mid = (rows[k].first + rows[k].second) / 2;
        for (int y = mid - 7; y <= mid + 7; y++)
            for (int x = column.x; x < column.x + column.w; x++)
                if (ink(now.at(x, y))) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "no box";
        int w = x1 - x0 + 1, h = y1 - y0 + 1;
        EXPECT_GE(w, 9) << "the box's width";
        EXPECT_LE(std::abs(w - h), 1) << "the box is no square: " << w << " x " << h;
        int left = 0, right = 0, top = 0, bottom = 0;
        for (int y = y0; y <= y1; y++)
            left += ink(now.at(x0, y)), right += ink(now.at(x1, y));
        for (int x = x0; x <= x1; x++)
            top += ink(now.at(x, y0)), bottom += ink(now.at(x, y1));
        EXPECT_GE(left, h - 1) << "the left side";
        EXPECT_GE(top, w - 1) << "the top side";
        EXPECT_GE(right, h - 1) << "the right side";
        EXPECT_GE(bottom, w - 1) << "the bottom side";
    }
    p.stop();
}

// A tree's bold or slanted item, selected with a key as a user does,
// shows its highlight around its text as a plain item does: the
// highlight's run along the label's row ends a few pixels after the
// text's last letter, not a long bar beyond it.
TEST_P(ShippedExamples, TreeHighlightsFitBoldAndSlantedLabels)
{
    bool wm = GetParam();
    struct Case {
        const char *look, *options;
    } cases[] = {{"plain", ""}, {"bold", "-bold 1"}, {"slanted", "-italic 1"}, {"bold and slanted", "-bold 1 -italic 1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.look);
        std::string script = "dllLoad winscriptctl.dll _WinScriptCtl_Init\n"
                             "dialogCreate -name d -modeless -title Marks -w 160 -h 90 -controls {\n"
                             "    {tree -name t -x 10 -y 10 -w 140 -h 70}\n"
                             "}\n"
                             "controlValuesSet d.t {{Fruit {{Apple} {Pear}}} {Leek}}\n"
                             "controlItemPropertySet d.t " + std::string(c.options) + " Fruit\n";
        ScriptRun run(wm, "marks", script + tellPlaces("t"));
        Process &p = run.p;
        ASSERT_TRUE(run.start("^Marks$", 4)) << p.log();
        XScreen screen(run.d.x.display());
        XScreen::Box tree = run.box(0);
        // a click on the tree below its items gives it the keyboard, Home
        // selects the first item
        ASSERT_EQ(xdotool(run.d.o, {"mousemove", std::to_string(tree.x + tree.w / 2),
                                    std::to_string(tree.y + tree.h - 8), "click", "1", "key", "Home"}),
                  0);
        // the highlight's run on its row, and the last letter's pixel in it
        const uint32_t navy = 0x000080;
        int from = -1, to = -1, letters = -1;
        Shot now;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
            now = screen.grab();
            from = to = letters = -1;
            for (int y = tree.y + 2; y < tree.y + tree.h - 2 && from < 0; y++)
                for (int x = tree.x + 2; x < tree.x + tree.w - 2; x++)
                    if (now.at(x, y) == navy) {
                        if (from < 0)
                            from = x;
                        to = x;
                    }
            if (from >= 0) {
                // the label's rows: all of the highlight's height
                for (int y = tree.y + 2; y < tree.y + tree.h - 2; y++)
                    if (now.at(from, y) == navy)
                        for (int x = from; x < tree.x + tree.w - 2; x++) {
                            if (now.at(x, y) == navy)
                                to = std::max(to, x);
                            else if (x < to && now.at(x, y) != 0xFFFFFF)
                                letters = std::max(letters, x);
                        }
            }
            if (letters >= 0 || std::chrono::steady_clock::now() >= until)
                break;
        }
        savePng(now, artifacts("marks", wm) + "/" + std::string(c.look) + ".png");
        ASSERT_GE(from, 0) << "no item selected";
        ASSERT_GE(letters, 0) << "no text in the highlight";
        EXPECT_LE(to - letters, 8) << "the highlight runs " << to - letters << " pixels past the text";
        p.stop();
    }
}

// Where a tree's label starts, read off the screen in one control's box:
// each item's row has its line from the level's stem (through the item's
// expand button, if any) ending where the item begins; past that end the
// item's picture, if it has one, and then its text. For every row found:
// where the line ends, where the picture starts and ends (-1 without),
// where the text starts.
struct TreeRow {
    int y, lineEnd, pictureFrom, pictureTo, textFrom;
};
std::vector<TreeRow> treeRows(const Shot &s, const XScreen::Box &b)
{
    auto grey = [](uint32_t p) {
        int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, bl = p & 0xFF;
        return r == g && g == bl && r >= 96 && r <= 160;
    };
    auto red = [](uint32_t p) { return (p >> 16 & 0xFF) >= 150 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80; };
    std::vector<TreeRow> rows;
    int left = b.x + 3, right = b.x + b.w - 3;
    for (int y = b.y + 3; y < b.y + b.h - 3; y++) {
        // only the tree's white ground (not a header above it)
        if (s.at(left + 1, y) != 0xFFFFFF)
            continue;
        // a line's end: the last of at least 5 grey pixels in a row, with
        // nothing grey above or below it (a button's edge turns there); the
        // rightmost such (the smoothed edges of letters are grey too, but
        // not for 5 pixels along a row)
        int g = -1, run = 0;
        for (int x = left; x < right; x++) {
            run = grey(s.at(x, y)) ? run + 1 : 0;
            if (run >= 5 && !grey(s.at(x + 1, y)) && !grey(s.at(x, y - 1)) && !grey(s.at(x, y + 1)))
                g = x;
        }
        if (g < 0)
            continue;
        TreeRow row {y, g, -1, -1, -1};
        for (int x = g + 1; x < right && row.pictureFrom < 0; x++)
            for (int dy = -3; dy <= 3; dy++)
                if (red(s.at(x, y + dy)))
                    row.pictureFrom = x;
        if (row.pictureFrom >= 0) {
            row.pictureTo = row.pictureFrom;
            while (red(s.at(row.pictureTo + 1, y)))
                row.pictureTo++;
        }
        int from = row.pictureTo >= 0 ? row.pictureTo + 1 : g + 1;
        for (int x = from; x < right && row.textFrom < 0; x++)
            for (int dy = -4; dy <= 4; dy++)
                if (dark(s.at(x, y + dy)) && !red(s.at(x, y + dy)))
                    row.textFrom = x;
        rows.push_back(row);
    }
    return rows;
}

// A tree, a hierarchy and a tree list, each with an item open on its
// children: every item's text starts a few pixels past the end of its line
// (so just right of its expand button), or just past its picture where it
// has one, the picture just past the line; no empty indent between.
TEST_P(ShippedExamples, TreeLabelsStartJustPastTheirLines)
{
    bool wm = GetParam();
    ScriptRun run(wm, "labels", R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
# a 16 by 16 red picture
file mkdir pictures
set f [open pictures/red.bmp w]
fconfigure $f -translation binary
set pixels [string repeat [binary format c3 {0 0 200}] 256]
puts -nonewline $f [binary format a2issi BM [expr {54 + 768}] 0 0 54]
puts -nonewline $f [binary format iiissiiiiii 40 16 16 1 24 0 768 2835 2835 0 0]
puts -nonewline $f $pixels
close $f
dialogCreate -name d -modeless -title Labels -w 330 -h 100 -controls {
    {button -name go -x 5 -y 80 -w 40 -h 14 -title Go}
    {tree -name t -x 5 -y 5 -w 100 -h 70}
    {hierarchy -name h -x 110 -y 5 -w 100 -h 70}
    {treelist -name l -x 215 -y 5 -w 110 -h 70 -columns 2}
}
controlValuesSet d.t {{Fruit {{Kiwi} {Lime}}} Herbs}
controlItemPropertySet d.t -expand 1 Fruit
controlPropertySet d.t -imagelist [list [file join [pwd] pictures] red]
controlItemPropertySet d.t -imageno 0 {Fruit Kiwi}
controlStructureSet d.h {a {b {c d}}}
controlValuesSet d.h {1 {2 3}}
foreach {c title w} {0 Name 60 1 Size 40} {
    controlItemPropertySet d.l -columnindex $c -width $w -headertext $title {}
}
controlValuesSet d.l [list [list "Fruit\n9" [list "Kiwi\n1" "Lime\n2"]] [list "Herbs\n4"]]
controlItemPropertySet d.l -expand 1 Fruit
controlFocusSet d.go
)TCL" + tellPlaces("t h l"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Labels$", 12)) << p.log();
    struct Case {
        const char *control;
        size_t rows;  // items shown
        size_t pictured;  // row of the item with a picture (rows: none)
    } cases[] = {{"tree", 4, 1}, {"hierarchy", 4, 4}, {"tree list", 4, 4}};
    XScreen screen(run.d.x.display());
    Shot s;
    std::vector<std::vector<TreeRow>> found(3);
    auto allShown = [&](const Shot &now) {
        for (int k = 0; k < 3; k++) {
            found[(size_t)k] = treeRows(now, run.box(k));
            if (found[(size_t)k].size() != cases[k].rows)
                return false;
            for (auto &r : found[(size_t)k])
                if (r.textFrom < 0)
                    return false;
        }
        return true;
    };
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        s = screen.grab();
        if (allShown(s) || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(s, artifacts("tree-labels", wm) + "/labels.png");
    for (int k = 0; k < 3; k++) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.control);
        auto &rows = found[(size_t)k];
        ASSERT_EQ(rows.size(), c.rows) << "items with their lines shown";
        for (size_t i = 0; i < rows.size(); i++) {
            const TreeRow &r = rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + " at y " + std::to_string(r.y));
            ASSERT_GE(r.textFrom, 0) << "no text past the line";
            if (i == c.pictured) {
                ASSERT_GE(r.pictureFrom, 0) << "no picture past the line";
                EXPECT_LE(r.pictureFrom - r.lineEnd, 3) << "a gap between the line and the picture";
                EXPECT_EQ(r.pictureTo - r.pictureFrom + 1, 16) << "the picture's width";
                EXPECT_GE(r.textFrom - r.pictureTo, 2) << "the text touches the picture";
                EXPECT_LE(r.textFrom - r.pictureTo, 6) << "a gap between the picture and the text";
            } else {
                EXPECT_LT(r.pictureFrom, 0) << "a picture on an item without one";
                EXPECT_GE(r.textFrom - r.lineEnd, 2) << "the text touches its line";
                EXPECT_LE(r.textFrom - r.lineEnd, 6) << "a gap between the line and the text";
            }
        }
    }
    p.stop();
}

// A dialog of two edit fields, "s" of one line and "m" of several (as high
// as asked, in dialog units), each telling its text on every change, line
// breaks shown as "|".
std::string tellingFields(const std::string &title, int multiHeight)
{
    return "dllLoad winscriptctl.dll _WinScriptCtl_Init\n"
           "proc tell {name} { puts \"$name <[string map [list \\r\\n | \\n |] [controlValuesGet d.$name]]>.\" }\n"
           "dialogCreate -name d -modeless -title " + title + " -w 200 -h 80 -controls {\n"
           "    {text -name s -x 10 -y 6 -w 180 -h 12 -callback {tell s}}\n"
           "    {text -name m -x 10 -y 24 -w 180 -h " + std::to_string(multiHeight) +
           " -multiline -wantenter -callback {tell m}}\n"
           "}\n";
}

// The caret of an edit field as a user moves it: a click puts it at the
// character boundary nearest the pointer, Shift+click and a drag select
// from where it was, Up/Down go to the neighbouring line keeping the
// column the moves began in as near as a line allows, Home/End go to the
// ends of the line and with Ctrl to the ends of the text. Each step ends
// with a typed character, and the field's text as the script reads it must
// hold it at that place; Backspace then takes it away again.
TEST_P(ShippedExamples, EditCaretFollowsClicksAndArrowKeys)
{
    bool wm = GetParam();
    std::string script = tellingFields("Caret", 50) + R"TCL(
controlValuesSet d.s "one  two"
controlValuesSet d.m "one  red\no\none  blue"
update
puts "ready [dialogUnitsToPixels d {10 6}] [dialogUnitsToPixels d {180 12}] [dialogUnitsToPixels d {10 24}] [dialogUnitsToPixels d {180 50}] ."
)TCL";
    Desk d(wm);
    std::string file = d.home.write("caret.tcl", script);
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    std::vector<int> ready = startReady(p, d, "^Caret$", win);
    ASSERT_EQ(ready.size(), 8u) << p.log();
    int sx = ready[0], sy = ready[1], sw = ready[2], sh = ready[3];
    int mx = ready[4], my = ready[5], mw = ready[6], mh = ready[7];
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    // inside the fields' sunken frames
    XScreen::Box single {dialog.x + sx + 3, dialog.y + sy + 3, sw - 6, sh - 6};
    XScreen::Box multi {dialog.x + mx + 3, dialog.y + my + 3, mw - 6, mh - 6};
    // where the words are drawn: the single field's one line, the multi-line
    // field's three; the two blanks between words part them
    Shot shown;
    std::vector<std::pair<int, int>> rows;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        shown = screen.grab();
        rows = inkBands(shown, multi);
        if (rows.size() == 3 || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(shown, artifacts("caret", wm) + "/set.png");
    ASSERT_EQ(rows.size(), 3u) << "lines seen in the multi-line field";
    int join = 2;
    struct Line {
        int y;
        std::vector<std::pair<int, int>> words;
    };
    std::pair<int, int> singleRows {single.y, single.y + single.h};
    Line lines[4] = {{single.y + single.h / 2, inkRuns(shown, single, singleRows, join)}};
    for (int k = 0; k < 3; k++)
        lines[k + 1] = {(rows[k].first + rows[k].second) / 2, inkRuns(shown, multi, rows[k], join)};
    for (int k : {0, 1, 3})
        ASSERT_EQ(lines[k].words.size(), 2u) << "words seen on line " << k;
    ASSERT_EQ(lines[2].words.size(), 1u);

    // a point of a line (0 the single field, 1-3 the multi-line one's):
    // just past the first word, just before the second, or right of all text
    enum Where { AfterFirst, BeforeSecond, FarRight };
    auto at = [&](int line, Where w) {
        const XScreen::Box &box = line ? multi : single;
        int x = w == AfterFirst ? lines[line].words[0].second
                : w == BeforeSecond ? lines[line].words[1].first - 1 : box.x + box.w - 4;
        return std::vector<std::string> {"mousemove", std::to_string(x), std::to_string(lines[line].y)};
    };
    auto click = [&](int line, Where w) {
        auto v = at(line, w);
        v.insert(v.end(), {"click", "1"});
        return v;
    };
    auto keys = [](std::vector<std::string> names) {
        names.insert(names.begin(), "key");
        return names;
    };
    auto then = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto shiftClick = [&](int line, Where w) { return then(then({"keydown", "shift"}, click(line, w)), {"keyup", "shift"}); };
    // waits until the field has told `text` once more than `before` times
    auto told = [&](const std::string &text, size_t before) {
        for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
             countOf(p.log(), text) <= before && p.running() && std::chrono::steady_clock::now() < until;)
            p.waitForLine(text, milliseconds(200));
        return countOf(p.log(), text) > before;
    };
    const std::string singleText = "s <one  two>.", multiText = "m <one  red|o|one  blue>.";
    struct Step {
        const char *what;
        std::vector<std::string> act;   // xdotool words
        const char *typed, *told;       // a key name and the text it leaves
        std::vector<std::string> undo;  // the keys that give the text back
    } steps[] = {
        {"click after a word", click(0, AfterFirst), "X", "s <oneX  two>.", {"BackSpace"}},
        {"click before a word", click(0, BeforeSecond), "X", "s <one  Xtwo>.", {"BackSpace"}},
        {"click right of the text", click(0, FarRight), "X", "s <one  twoX>.", {"BackSpace"}},
        {"click on the third line", click(3, AfterFirst), "X", "m <one  red|o|oneX  blue>.", {"BackSpace"}},
        {"click right of a short line", click(2, FarRight), "X", "m <one  red|oX|one  blue>.", {"BackSpace"}},
        {"Down to a shorter line", then(click(1, AfterFirst), keys({"Down"})), "X", "m <one  red|oX|one  blue>.",
         {"BackSpace"}},
        {"Down twice keeps the column", then(click(1, AfterFirst), keys({"Down", "Down"})), "X",
         "m <one  red|o|oneX  blue>.", {"BackSpace"}},
        {"Up twice keeps the column", then(click(3, BeforeSecond), keys({"Up", "Up"})), "X",
         "m <one  Xred|o|one  blue>.", {"BackSpace"}},
        {"Up on the first line stays", then(click(1, AfterFirst), keys({"Up"})), "X", "m <oneX  red|o|one  blue>.",
         {"BackSpace"}},
        {"Down on the last line stays", then(click(3, AfterFirst), keys({"Down"})), "X", "m <one  red|o|oneX  blue>.",
         {"BackSpace"}},
        {"End of a line", then(click(1, AfterFirst), keys({"End"})), "X", "m <one  redX|o|one  blue>.", {"BackSpace"}},
        {"Home of a line", then(click(3, BeforeSecond), keys({"Home"})), "X", "m <one  red|o|Xone  blue>.",
         {"BackSpace"}},
        {"Ctrl+End", then(click(1, AfterFirst), keys({"ctrl+End"})), "X", "m <one  red|o|one  blueX>.", {"BackSpace"}},
        {"Ctrl+Home", then(click(3, BeforeSecond), keys({"ctrl+Home"})), "X", "m <Xone  red|o|one  blue>.",
         {"BackSpace"}},
        {"Shift+Home selects", then(click(0, AfterFirst), keys({"shift+Home"})), "X", "s <X  two>.",
         {"BackSpace", "o", "n", "e"}},
        {"Shift+click selects", then(click(0, AfterFirst), shiftClick(0, BeforeSecond)), "minus", "s <one-two>.",
         {"BackSpace", "space", "space"}},
        {"Shift+click across lines", then(click(1, AfterFirst), shiftClick(3, BeforeSecond)), "minus", "m <one-blue>.",
         {"BackSpace", "space", "space", "r", "e", "d", "Return", "o", "Return", "o", "n", "e", "space", "space"}},
        {"a drag selects", then(at(0, AfterFirst), {"mousedown", "1", "mousemove", std::to_string(lines[0].words[1].first - 1),
                                                    std::to_string(lines[0].y), "mouseup", "1"}),
         "minus", "s <one-two>.", {"BackSpace", "space", "space"}},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        std::string field = st.told[0] == 's' ? singleText : multiText;
        size_t before = countOf(p.log(), st.told);
        ASSERT_EQ(xdotool(d.o, st.act), 0);
        ASSERT_EQ(xdotool(d.o, {"key", st.typed}), 0);
        bool ok = told(st.told, before);
        savePng(screen.grab(), artifacts("caret", wm) + "/" + st.what + ".png");
        EXPECT_TRUE(ok) << p.log().substr(p.log().rfind("ready"));
        // the field as it was, for the next step
        size_t restored = countOf(p.log(), field);
        ASSERT_EQ(xdotool(d.o, keys(st.undo)), 0);
        ASSERT_TRUE(told(field, restored)) << p.log().substr(p.log().rfind("ready"));
    }
    p.stop();
}

// The keys of an edit field in a UTF-8 locale: a character is the unit of
// the caret's moves, of deleting and of selecting, whatever bytes it takes
// ("é" two, "中" three); Ctrl with a letter types no control character but
// selects all or works the clipboard; Ctrl with the arrows moves by words,
// Page Up/Down by a field's height of lines. Each case sets the field's
// text from the script, sends its keys through the X server, then types
// "X": the text the script reads back must hold it at the right place, and
// the field must have told the script of each change exactly once (a
// character typed beyond ASCII is one change, a Backspace at the start
// none).
TEST_P(ShippedExamples, EditKeysWorkOnCharactersAndWords)
{
    bool wm = GetParam();
    std::string script = tellingFields("Keys", 40) + R"TCL(
# "field n text" sets a field's text ("|" a line break) and answers "reset n"
fconfigure stdin -blocking 0 -buffering line
fileevent stdin readable {
    if {[gets stdin line] >= 0} {
        lassign [split $line " "] field n
        set text [string range $line [string length "$field $n "] end]
        controlValuesSet d.$field [string map {| \r\n} $text]
        puts "reset $n."
    } elseif {[eof stdin]} { exit }
}
update
puts "ready [dialogUnitsToPixels d {10 6}] [dialogUnitsToPixels d {180 12}] [dialogUnitsToPixels d {10 24}] [dialogUnitsToPixels d {180 40}] ."
)TCL";
    Desk d(wm);
    d.o.env["LANG"] = "C.UTF-8";
    d.o.keepStdinPipe = true;
    mapKeys(d.x.display(), {"eacute", "U4E2D"});
    std::string file = d.home.write("keys.tcl", script);
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    std::vector<int> ready = startReady(p, d, "^Keys$", win);
    ASSERT_EQ(ready.size(), 8u) << p.log();
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    auto clickInto = [&](char field) {
        int x = field == 's' ? ready[0] : ready[4], y = field == 's' ? ready[1] + ready[3] / 2 : ready[5] + 6;
        return xdotool(d.o, {"mousemove", std::to_string(dialog.x + x + 6), std::to_string(dialog.y + y), "click", "1"});
    };
    const std::string lines = "l1|l2|l3|l4|l5|l6|l7|l8|l9";
    struct Case {
        const char *what;
        char field;
        std::string text;               // the field's text before the keys
        std::vector<std::string> keys;  // then "X" is typed
        std::string told;               // the text afterwards
        int changes;                    // the changes told for the keys and the X
    } cases[] = {
        {"typed beyond ASCII", 's', "", {"eacute", "U4E2D"}, "é中X", 3},
        {"Left over a character", 's', "aé中b", {"End", "Left", "Left"}, "aéX中b", 1},
        {"Right over a character", 's', "aé中b", {"Home", "Right", "Right"}, "aéX中b", 1},
        {"BackSpace over a character", 's', "aé中b", {"End", "Left", "BackSpace"}, "aéXb", 2},
        {"Delete over a character", 's', "aé中b", {"Home", "Right", "Delete"}, "aX中b", 2},
        {"BackSpace at the start", 's', "ab", {"Home", "BackSpace"}, "Xab", 1},
        {"Delete at the end", 's', "ab", {"End", "Delete"}, "abX", 1},
        {"Shift+Left selects a character", 's', "aé中b", {"End", "Left", "shift+Left"}, "aéXb", 1},
        {"Shift+Right selects characters", 's', "aé中b", {"Home", "shift+Right", "shift+Right"}, "X中b", 1},
        {"Left ends a selection at its start", 's', "aé中b", {"End", "shift+Left", "shift+Left", "Left"}, "aéX中b", 1},
        {"Ctrl+Right to the next word", 's', "one two  three", {"Home", "ctrl+Right", "ctrl+Right"}, "one two  Xthree", 1},
        {"Ctrl+Left to the word before", 's', "one two  thréé", {"End", "ctrl+Left"}, "one two  Xthréé", 1},
        {"Ctrl+Left over signs", 's', "a.b", {"End", "ctrl+Left", "ctrl+Left"}, "aX.b", 1},
        {"Ctrl+Shift+Left selects a word", 's', "one two", {"End", "ctrl+shift+Left"}, "one X", 1},
        {"Ctrl+BackSpace deletes a word", 's', "one two", {"End", "ctrl+BackSpace"}, "one X", 2},
        {"Ctrl+Delete deletes a word", 's', "one two", {"Home", "ctrl+Delete"}, "Xtwo", 2},
        {"Ctrl+A selects all", 's', "one two", {"ctrl+a"}, "X", 1},
        {"Ctrl+C and Ctrl+V", 's', "one", {"ctrl+a", "ctrl+c", "End", "ctrl+v"}, "oneoneX", 2},
        {"Ctrl+X cuts", 's', "one two", {"Home", "ctrl+shift+Right", "ctrl+x", "End", "ctrl+v"}, "twoone X", 3},
        {"Shift+Delete and Shift+Insert", 's', "one two", {"Home", "ctrl+shift+Right", "shift+Delete", "End", "shift+Insert"},
         "twoone X", 3},
        {"Ctrl+Z undoes", 's', "one", {"End", "BackSpace", "ctrl+z"}, "oneX", 3},
        {"Left over a line break", 'm', "ab|cd", {"ctrl+Home", "Down", "Home", "Left"}, "abX|cd", 1},
        {"Right over a line break", 'm', "ab|cd", {"ctrl+Home", "End", "Right"}, "ab|Xcd", 1},
        {"Page Down stops at the last line", 'm', lines, {"ctrl+End", "Up", "Next"}, "l1|l2|l3|l4|l5|l6|l7|l8|l9X", 1},
        {"Page Up stops at the first line", 'm', lines, {"ctrl+Home", "Down", "Right", "Prior"},
         "lX1|l2|l3|l4|l5|l6|l7|l8|l9", 1},
    };
    // the line (from 1) the X went to in the multi-line field
    auto lineOfX = [](const std::string &told) {
        return told.find('X') == std::string::npos ? 0 : 1 + (int)std::count(told.begin(), told.begin() + told.find('X'), '|');
    };
    int n = 0;
    char focused = 0;
    auto reset = [&](char field, const std::string &text) {
        p.send(std::string(1, field) + " " + std::to_string(++n) + " " + text + "\n");
        return p.waitForLine("reset " + std::to_string(n) + ".\n", milliseconds(10000));
    };
    // what the field told after the reset: its change lines, the last one
    auto toldSince = [&](char field) {
        std::string log = p.log();
        size_t at = log.find("reset " + std::to_string(n) + ".\n");
        std::vector<std::string> said;
        std::istringstream in(at == std::string::npos ? "" : log.substr(at));
        std::string head = std::string(1, field) + " <";
        for (std::string l; std::getline(in, l);)
            if (l.compare(0, head.size(), head) == 0 && l.size() > head.size() + 1)
                said.push_back(l.substr(head.size(), l.size() - head.size() - 2));
        return said;
    };
    auto typeAndTell = [&](char field, const std::string &text, const std::vector<std::string> &keys) {
        EXPECT_TRUE(reset(field, text)) << p.log();
        if (focused != field) {
            EXPECT_EQ(clickInto(field), 0);
            focused = field;
        }
        std::vector<std::string> words {"key"};
        words.insert(words.end(), keys.begin(), keys.end());
        words.push_back("X");
        EXPECT_EQ(xdotool(d.o, words), 0);
        // the X is the last key: its change is the last one told
        std::vector<std::string> said;
        waitForFile(p.logPath(), [&] {
            said = toldSince(field);
            return !said.empty() && said.back().find('X') != std::string::npos;
        }, milliseconds(5000));
        return said;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> said = typeAndTell(c.field, c.text, c.keys);
        ASSERT_FALSE(said.empty()) << p.log().substr(p.log().rfind("reset"));
        EXPECT_EQ(said.back(), c.told);
        EXPECT_EQ((int)said.size(), c.changes) << p.log().substr(p.log().rfind("reset"));
    }
    // Page Down from the first line and Page Up from the last go a field's
    // height of lines (less one) away, to the same line either way
    std::vector<std::string> down = typeAndTell('m', lines, {"ctrl+Home", "Next"});
    std::vector<std::string> up = typeAndTell('m', lines, {"ctrl+End", "Home", "Prior"});
    ASSERT_FALSE(down.empty() || up.empty());
    int pageDown = lineOfX(down.back()), pageUp = lineOfX(up.back());
    EXPECT_GT(pageDown, 1) << down.back();
    EXPECT_LT(pageUp, 9) << up.back();
    EXPECT_EQ(pageDown - 1, 9 - pageUp) << down.back() << " " << up.back();
    savePng(screen.grab(), artifacts("editkeys", wm) + "/done.png");
    p.stop();
}

// A password field shows a star for each character of its text, whatever
// bytes it takes ("é" has two, "中" three); a click between two stars puts
// the caret between those characters, so that what is typed there lands
// where the user sees it and leaves the text whole.
TEST_P(ShippedExamples, APasswordFieldsClickLandsBetweenCharacters)
{
    bool wm = GetParam();
    const char *script = R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title Secret -w 200 -h 30 -controls {
    {text -name p -x 10 -y 6 -w 180 -h 12 -password -callback {puts "p <[controlValuesGet d.p]>."}}
}
controlValuesSet d.p "é中é"
update
puts "ready [dialogUnitsToPixels d {10 6}] [dialogUnitsToPixels d {180 12}] ."
)TCL";
    Desk d(wm);
    d.o.env["LANG"] = "C.UTF-8";
    std::string file = d.home.write("secret.tcl", script);
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    std::vector<int> ready = startReady(p, d, "^Secret$", win);
    ASSERT_EQ(ready.size(), 4u) << p.log();
    XScreen screen(d.x.display());
    XScreen::Box dialog = screen.inner(win);
    XScreen::Box field {dialog.x + ready[0] + 3, dialog.y + ready[1] + 3, ready[2] - 6, ready[3] - 6};
    // the three stars, each a run of ink of its own
    Shot shown;
    std::vector<std::pair<int, int>> stars;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);;) {
        shown = screen.grab();
        stars = inkRuns(shown, field, {field.y, field.y + field.h}, 0);
        if (stars.size() == 3 || std::chrono::steady_clock::now() >= until)
            break;
    }
    savePng(shown, artifacts("password", wm) + "/stars.png");
    ASSERT_EQ(stars.size(), 3u) << "stars seen in the field";
    // between the second star and the third: after the "中"
    int x = (stars[1].second + stars[2].first) / 2;
    ASSERT_EQ(xdotool(d.o, {"mousemove", std::to_string(x), std::to_string(field.y + field.h / 2), "click", "1", "key", "X"}),
              0);
    std::string told;
    waitForFile(p.logPath(), [&] {
        std::string log = p.log();
        size_t at = log.find("X");
        if (at == std::string::npos)
            return false;
        size_t open = log.rfind("p <", at), close = log.find(">.", at);
        if (open == std::string::npos || close == std::string::npos)
            return false;
        told = log.substr(open + 3, close - open - 3);
        return true;
    }, milliseconds(5000));
    EXPECT_EQ(told, "é中Xé");
    p.stop();
}

// A user who works by the keyboard: Alt and a menu's underlined letter open
// it on its first item, the arrows move the highlight and Return chooses;
// in a dialog Alt and a label's letter reach its field, a box's letter
// flips it (Space again), and a button's letter alone presses it while the
// focus is on a button. Escape closes a menu without a choice.
TEST_P(ShippedExamples, MenusAndDialogsAnswerTheirMnemonicKeys)
{
    bool wm = GetParam();
    Desk d(wm);
    std::string file = d.home.write("keys.tcl", R"TCL(
mainWindowCreate -title "Keys" -menu
dllLoad winscriptctl.dll _WinScriptCtl_Init
menuCreate -name bar
menuItemAppend bar -popup -name File "&File"
menuItemAppend File -callback {puts "chose open."} "&Open"
menuItemAppend File -callback ask "&Ask..."
menuItemAppend File -callback {windowClose mainwindow} "E&xit"
menuItemAppend bar -popup -name Edit "&Edit"
menuItemAppend Edit -popup -name Insert "&Insert"
menuItemAppend Insert -callback {puts "chose date."} "&Date"
menuItemAppend Insert -callback {puts "chose time."} "&Time"
windowMenuSet mainwindow bar
proc ask {} {
    dialogCreate -name q -title "Question" -w 160 -h 60 -controls {
        {label -name l -x 5 -y 7 -w 30 -h 8 -title "&Name:"}
        {text -name t -x 40 -y 5 -w 110 -h 14}
        {boolean -name v -x 5 -y 25 -w 80 -h 10 -auto -title "&Verbose" -callback {puts "verbose [controlChecked q.v]."}}
        {button -name b -x 5 -y 40 -w 45 -h 14 -title "&Done" -callback {puts "done [controlTextGet q.t] [controlChecked q.v]."; windowClose q}}
    }
}
update
puts "ready ."
)TCL");
    Process p("winscriptsh", {program("winscriptsh"), file}, d.o);
    unsigned long win = 0;
    ASSERT_TRUE(startReady(p, d, "^Keys$", win).empty());
    ASSERT_TRUE(p.log().find("ready .") != std::string::npos) << p.log();
    XScreen screen(d.x.display());
    std::string shots = artifacts("mnemonics", wm);
    std::vector<unsigned long> before = screen.popups();
    auto key = [&](const std::string &k) { return xdotool(d.o, {"key", k}); };
    // the open menu's box and its highlighted rows, once `holds` says so
    auto menuUntil = [&](const std::function<bool(const XScreen::Box &, std::pair<int, int>)> &holds) {
        XScreen::Box box;
        std::pair<int, int> band;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             std::chrono::steady_clock::now() < until;) {
            box = screen.popup(before);
            band = box.w ? highlightBand(screen.grab(), box) : std::pair<int, int> {0, 0};
            if (holds(box, band))
                break;
        }
        return std::make_pair(box, band);
    };

    ASSERT_EQ(key("alt+f"), 0);
    auto [menu, first] = menuUntil([](const XScreen::Box &b, std::pair<int, int> h) { return b.w && h.second; });
    savePng(screen.grab(), shots + "/menu-opened.png");
    ASSERT_GT(menu.w, 0) << "Alt+F opened no menu\n" << p.log();
    // three items: the first one's row is lit, in the top third
    ASSERT_GT(first.second, 0) << "no item highlighted";
    EXPECT_LT(first.second, menu.y + menu.h / 3 + 2);
    ASSERT_EQ(key("Down"), 0);
    auto [same, second] = menuUntil([&](const XScreen::Box &, std::pair<int, int> h) { return h.first >= first.second; });
    savePng(screen.grab(), shots + "/menu-down.png");
    EXPECT_GE(second.first, first.second) << "Down left the highlight where it was";
    EXPECT_LT(second.second, menu.y + 2 * menu.h / 3 + 2);
    ASSERT_EQ(key("Return"), 0);
    unsigned long dlg = findWindow(d.o, "^Question$", milliseconds(10000));
    ASSERT_NE(dlg, 0u) << "Return on \"Ask...\" opened no dialog\n" << p.log();

    struct Step {
        const char *what;
        std::vector<std::string> keys;
        const char *told;
    } steps[] = {
        {"Alt+N reaches the field, Alt+V flips the box", {"alt+n", "a", "b", "c", "alt+v"}, "verbose 1."},
        {"Space flips it back", {"space"}, "verbose 0."},
        {"D alone presses Done, the focus on a button", {"d"}, "done abc 0."},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        for (auto &k : st.keys)
            ASSERT_EQ(key(k), 0);
        EXPECT_TRUE(p.waitForLine(st.told)) << p.log();
    }
    savePng(screen.grab(), shots + "/dialog-done.png");

    // Right on an item with a submenu opens it beside the item, on its
    // first entry; Down and Return choose the second
    ASSERT_EQ(key("alt+e"), 0);
    XScreen::Box edit = menuUntil([](const XScreen::Box &b, std::pair<int, int> h) { return b.w && h.second; }).first;
    ASSERT_GT(edit.w, 0) << "Alt+E opened no menu";
    before = screen.popups();
    ASSERT_EQ(key("Right"), 0);
    auto [sub, lit] = menuUntil([](const XScreen::Box &b, std::pair<int, int> h) { return b.w && h.second; });
    savePng(screen.grab(), shots + "/submenu.png");
    ASSERT_GT(sub.w, 0) << "Right opened no submenu";
    EXPECT_NEAR(sub.y, edit.y, 4) << "the submenu is not level with its item";
    EXPECT_NEAR(sub.x, edit.x + edit.w, 4) << "the submenu is not beside its menu";
    EXPECT_LT(lit.second, sub.y + sub.h / 2 + 2) << "the submenu does not start on its first entry";
    ASSERT_EQ(key("Down"), 0);
    ASSERT_EQ(key("Return"), 0);
    EXPECT_TRUE(p.waitForLine("chose time.")) << p.log();
    before = screen.popups();

    // a letter chooses its item; Escape chooses none
    ASSERT_EQ(key("alt+f"), 0);
    ASSERT_GT(menuUntil([](const XScreen::Box &b, std::pair<int, int>) { return b.w > 0; }).first.w, 0);
    ASSERT_EQ(key("o"), 0);
    EXPECT_TRUE(p.waitForLine("chose open.")) << p.log();
    ASSERT_EQ(key("alt+f"), 0);
    ASSERT_GT(menuUntil([](const XScreen::Box &b, std::pair<int, int>) { return b.w > 0; }).first.w, 0);
    ASSERT_EQ(key("Escape"), 0);
    EXPECT_EQ(menuUntil([](const XScreen::Box &b, std::pair<int, int>) { return b.w == 0; }).first.w, 0)
        << "Escape left the menu open";
    ASSERT_EQ(key("alt+f"), 0);
    ASSERT_GT(menuUntil([](const XScreen::Box &b, std::pair<int, int>) { return b.w > 0; }).first.w, 0);
    ASSERT_EQ(key("x"), 0);
    int st = p.wait(milliseconds(10000));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "E&xit did not end the shell\n" << p.log();
    EXPECT_EQ(countOf(p.log(), "chose open."), 1u) << p.log();
}

// The menus a test opens, as the screen shows them: the pop-ups up now
// that were not before the test began, left to right, and a wait (ten
// seconds at most) until `describe` tells what the test wants up.
struct MenusShown {
    explicit MenusShown(XScreen &screen) : screen(screen), before(screen.popups()) {}
    std::vector<XScreen::Box> boxes()
    {
        std::vector<XScreen::Box> up;
        for (unsigned long w : screen.popups())
            if (std::find(before.begin(), before.end(), w) == before.end())
                up.push_back(screen.inner(w));
        std::sort(up.begin(), up.end(), [](auto &a, auto &b) { return a.x < b.x; });
        return up;
    }
    std::string until(const std::function<std::string()> &describe, const std::string &want)
    {
        std::string now;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             std::chrono::steady_clock::now() < until;)
            if ((now = describe()) == want)
                break;
        return now;
    }
    XScreen &screen;
    const std::vector<unsigned long> before;
};

// The arrows walk a chain of menus as on a desktop: Left and Escape close
// one submenu and leave its parent up on the item that opened it, Left and
// Right in a menu of the menu bar go on to its neighbours (round the ends),
// F10 opens the first. What is up is read from the screen: each menu by its
// place (the bar's menus where their Alt keys open them) and its rows, the
// item lit by its highlighted band.
TEST_P(ShippedExamples, SubmenusAndTheMenuBarFollowTheArrowKeys)
{
    bool wm = GetParam();
    ScriptRun run(wm, "arrows", R"TCL(
mainWindowCreate -title "Arrows" -menu
menuCreate -name bar
menuItemAppend bar -popup -name File "&File"
menuItemAppend File -callback {puts "chose new."} "&New"
menuItemAppend File -callback {puts "chose open."} "&Open"
menuItemAppend File -callback {windowClose mainwindow} "E&xit"
menuItemAppend bar -popup -name Edit "&Edit"
menuItemAppend Edit -popup -name Insert "&Insert"
menuItemAppend Insert -callback {puts "chose date."} "&Date"
menuItemAppend Insert -callback {puts "chose time."} "&Time"
menuItemAppend Insert -popup -name Symbol "&Symbol"
menuItemAppend Symbol -callback {puts "chose alpha."} "&Alpha"
menuItemAppend Symbol -callback {puts "chose beta."} "&Beta"
menuItemAppend Edit -callback {puts "chose paste."} "&Paste"
menuItemAppend bar -popup -name Help "&Help"
menuItemAppend Help -callback {puts "chose about."} "&About"
windowMenuSet mainwindow bar
update
puts "ready ."
)TCL");
    ASSERT_TRUE(run.start("^Arrows$", 0)) << run.p.log();
    Desk &d = run.d;
    Process &p = run.p;
    XScreen screen(d.x.display());
    std::string shots = artifacts("menu-arrows", wm);
    MenusShown menus(screen);
    auto key = [&](const std::string &k) { return xdotool(d.o, {"key", k}); };
    auto shown = [&] { return menus.boxes(); };
    // the place of each menu of the bar, opened by its Alt key
    std::vector<std::pair<std::string, XScreen::Box>> bar;
    const std::pair<std::string, std::string> alts[] = {{"File", "alt+f"}, {"Edit", "alt+e"}, {"Help", "alt+h"}};
    for (auto &[name, k] : alts) {
        ASSERT_EQ(key(k), 0);
        XScreen::Box b;
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             !b.w && std::chrono::steady_clock::now() < until;)
            if (auto up = shown(); up.size() == 1)
                b = up[0];
        ASSERT_GT(b.w, 0) << k << " opened no menu\n" << p.log();
        bar.push_back({name, b});
        ASSERT_EQ(key("Escape"), 0);
        for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
             !shown().empty() && std::chrono::steady_clock::now() < until;) {
        }
        ASSERT_TRUE(shown().empty()) << "Escape left " << name << " open";
    }
    // File has three rows of one height inside a border of two
    const int row = (bar[0].second.h - 4) / 3;
    ASSERT_GT(row, 4);
    // what is up, left to right, as "Edit:0 Insert:2": a menu of the bar
    // by its place, a submenu by its rows; after the colon the row lit
    auto describe = [&] {
        Shot s = screen.grab();
        std::string text;
        std::vector<XScreen::Box> up = shown();
        for (size_t i = 0; i < up.size(); i++) {
            const XScreen::Box &b = up[i];
            int rows = (b.h - 4 + row / 2) / row;
            std::string name = rows == 3 ? "Insert" : rows == 2 ? "Symbol" : "?";
            if (i == 0) {
                name = "?";
                for (auto &[n, at] : bar)
                    if (std::abs(b.x - at.x) <= 2 && std::abs(b.y - at.y) <= 2 && b.h == at.h)
                        name = n;
            }
            std::pair<int, int> lit = highlightBand(s, b);
            int at = lit.second ? ((lit.first + lit.second) / 2 - b.y - 2) / row : -1;
            text += (text.empty() ? "" : " ") + name + ":" + std::to_string(at);
        }
        return text;
    };
    auto showsUntil = [&](const std::string &want) { return menus.until(describe, want); };
    struct Step {
        const char *what;
        std::vector<std::string> keys;
        const char *up;
    } steps[] = {
        {"F10 opens the bar's first menu on its first item", {"F10"}, "File:0"},
        {"Right goes on to the next menu of the bar", {"Right"}, "Edit:0"},
        {"Right on an item with a submenu opens it", {"Right"}, "Edit:0 Insert:0"},
        {"and again one deeper", {"End", "Right"}, "Edit:0 Insert:2 Symbol:0"},
        {"Escape closes the deepest submenu alone", {"Escape"}, "Edit:0 Insert:2"},
        {"Left closes the next, its item lit", {"Left"}, "Edit:0"},
        {"the keys are the parent's again", {"Down"}, "Edit:1"},
        {"Left in the bar's menu goes to the previous", {"Left"}, "File:0"},
        {"and round the end to the last", {"Left"}, "Help:0"},
        {"Right round the end to the first", {"Right"}, "File:0"},
        {"Right on a submenu's plain item goes on in the bar", {"Right", "Right", "Down", "Right"}, "Help:0"},
        {"Escape on the bar's menu closes it", {"Escape"}, ""},
    };
    int n = 0;
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        for (auto &k : st.keys)
            ASSERT_EQ(key(k), 0);
        EXPECT_EQ(showsUntil(st.up), st.up) << p.log();
        savePng(screen.grab(), shots + "/step-" + std::to_string(++n) + ".png");
    }
    // a chain walked back and forth still chooses: Time, reached again
    for (const char *k : {"alt+e", "Right", "Left", "Right", "Down", "Return"})
        ASSERT_EQ(key(k), 0);
    EXPECT_TRUE(p.waitForLine("chose time.")) << p.log();
    EXPECT_EQ(showsUntil(""), "") << "choosing left a menu up";
    ASSERT_EQ(key("alt+f"), 0);
    ASSERT_EQ(showsUntil("File:0"), "File:0");
    ASSERT_EQ(key("x"), 0);
    int st = p.wait(milliseconds(10000));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "E&xit did not end the shell\n" << p.log();
    EXPECT_EQ(countOf(p.log(), "chose "), 1u) << "a key chose more than Time\n" << p.log();
}

// The pointer in an open menu: the item under it is lit, an item with a
// submenu opens it (a click or a key was needed before), the pointer on
// another item of the menu closes it again, and a click in the submenu
// chooses there.
TEST_P(ShippedExamples, SubmenusOpenUnderThePointer)
{
    bool wm = GetParam();
    ScriptRun run(wm, "hover", R"TCL(
mainWindowCreate -title "Hover" -menu
menuCreate -name bar
menuItemAppend bar -popup -name Edit "&Edit"
menuItemAppend Edit -popup -name Insert "&Insert"
menuItemAppend Insert -callback {puts "chose date."} "&Date"
menuItemAppend Insert -callback {puts "chose time."} "&Time"
menuItemAppend Insert -callback {puts "chose week."} "&Week"
menuItemAppend Edit -callback {puts "chose paste."} "&Paste"
windowMenuSet mainwindow bar
update
puts "ready ."
)TCL");
    ASSERT_TRUE(run.start("^Hover$", 0)) << run.p.log();
    Desk &d = run.d;
    Process &p = run.p;
    XScreen screen(d.x.display());
    std::string shots = artifacts("menu-hover", wm);
    MenusShown menus(screen);
    auto shown = [&] { return menus.boxes(); };
    // Edit opened from its key: its two rows, Insert first
    ASSERT_EQ(xdotool(d.o, {"key", "alt+e"}), 0);
    XScreen::Box edit;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(10000);
         !edit.w && std::chrono::steady_clock::now() < until;)
        if (auto up = shown(); up.size() == 1)
            edit = up[0];
    ASSERT_GT(edit.w, 0) << "alt+e opened no menu\n" << p.log();
    const int row = (edit.h - 4) / 2;
    ASSERT_GT(row, 4);
    // what is up, left to right, as "Edit:0 Insert:-1": each menu by its
    // rows, after the colon the row lit (-1 none)
    auto describe = [&] {
        Shot s = screen.grab();
        std::string text;
        for (const XScreen::Box &b : shown()) {
            int rows = (b.h - 4 + row / 2) / row;
            std::pair<int, int> lit = highlightBand(s, b);
            int at = lit.second ? ((lit.first + lit.second) / 2 - b.y - 2) / row : -1;
            text += std::string(text.empty() ? "" : " ") + (rows == 2 ? "Edit" : rows == 3 ? "Insert" : "?") + ":" +
                    std::to_string(at);
        }
        return text;
    };
    auto showsUntil = [&](const std::string &want) { return menus.until(describe, want); };
    // the pointer to row k of the menu `in` (0 Edit, 1 its submenu)
    auto pointTo = [&](size_t in, int k) {
        std::vector<XScreen::Box> up = shown();
        if (up.size() <= in)
            return -1;
        return xdotool(d.o, {"mousemove", std::to_string(up[in].x + 25), std::to_string(up[in].y + 2 + k * row + row / 2)});
    };
    struct Step {
        const char *what;
        size_t in;
        int row;
        const char *up;
    } steps[] = {
        {"the pointer lights the item it is on", 0, 1, "Edit:1"},
        {"on an item with a submenu it opens", 0, 0, "Edit:0 Insert:-1"},
        {"in the submenu it lights that item", 1, 1, "Edit:0 Insert:1"},
        {"back on a plain item the submenu closes", 0, 1, "Edit:1"},
        {"and opens again", 0, 0, "Edit:0 Insert:-1"},
        {"on to the submenu's last item", 1, 2, "Edit:0 Insert:2"},
    };
    int n = 0;
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        ASSERT_EQ(pointTo(st.in, st.row), 0) << describe();
        EXPECT_EQ(showsUntil(st.up), st.up) << p.log();
        savePng(screen.grab(), shots + "/step-" + std::to_string(++n) + ".png");
    }
    ASSERT_EQ(xdotool(d.o, {"click", "1"}), 0);
    EXPECT_TRUE(p.waitForLine("chose week.")) << p.log();
    EXPECT_EQ(showsUntil(""), "") << "choosing left a menu up";
    EXPECT_EQ(countOf(p.log(), "chose "), 1u) << "the pointer chose more than Week\n" << p.log();
    run.p.stop();
}

// A control's font set from a script: a description the display cannot
// give is refused with the reason as the command's answer, and the text
// keeps its look; a good one draws the text in that face and size.
TEST_P(ShippedExamples, ControlFontsAreSetOrTheRefusalTold)
{
    bool wm = GetParam();
    ScriptRun run(wm, "fonts", R"TCL(
mainWindowCreate -title "Fonts"
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title "Faces" -w 200 -h 80 -controls {
    {label -name plain -x 5 -y 5 -w 190 -h 24 -title "Hello"}
    {label -name big -x 5 -y 40 -w 190 -h 24 -title "Hello"}
}
foreach font [list {DejaVu Sans} {{DejaVu Sans} 12 2 0} {{DejaVu Sans} twelve 0 0} {{No Such Face} 12 0 0} \
                  {{DejaVu Sans} 13 0 0} "\{DejaVu Sans"] {
    puts "told <[controlPropertySet d.big -font $font]>"
}
fconfigure stdin -blocking 0 -buffering line
fileevent stdin readable {
    if {[gets stdin line] >= 0} { puts "applied <[controlPropertySet d.big -font $line]> ." }
}
)TCL" + tellPlaces("plain big"), true);
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Faces$", 8)) << p.log();
    struct Refusal {
        const char *font, *told;
    } refusals[] = {
        {"{DejaVu Sans}", "told <invalid font \"DejaVu Sans\": should be {face size bold italic ?charset?}"},
        {"bold 2", "told <invalid font \"{DejaVu Sans} 12 2 0\""},
        {"a size in words", "told <invalid font \"{DejaVu Sans} twelve 0 0\""},
        {"a face the display lacks", "told <unknown font face \"No Such Face\": enumerateFontFamilies lists the faces>"},
        {"a size not offered", "told <font size 13 is not offered for \"DejaVu Sans\": enumerateFontSizes lists the sizes>"},
        {"no list", "told <invalid font \"{DejaVu Sans\""},
    };
    for (const Refusal &r : refusals)
        EXPECT_NE(p.log().find(r.told), std::string::npos) << r.font << "\n" << p.log();
    XScreen screen(run.d.x.display());
    auto inkHeight = [&](const Shot &s, int k) {
        auto bands = inkBands(s, run.box(k));
        return bands.empty() ? 0 : bands.back().second - bands.front().first;
    };
    Shot s = screen.grab();
    savePng(s, artifacts("fonts", wm) + "/refused.png");
    int plain = inkHeight(s, 0);
    ASSERT_GT(plain, 4) << "the label shows no text";
    EXPECT_EQ(inkHeight(s, 1), plain) << "a refused font changed the text";

    p.send("{DejaVu Sans} 24 1 0\n");
    ASSERT_TRUE(p.waitForLine("applied <> .")) << p.log();
    int big = 0;
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
         big < plain * 3 / 2 && std::chrono::steady_clock::now() < until;)
        big = inkHeight(s = screen.grab(), 1);
    savePng(s, artifacts("fonts", wm) + "/applied.png");
    // 24 points against the dialogs' 9 or so: far taller letters
    EXPECT_GE(big, plain * 3 / 2) << "the 24-point face did not reach the screen";
    EXPECT_EQ(inkHeight(s, 0), plain);
    p.stop();
}

// The columns of a box, 3 pixels in from its edges (past any frame), that
// hold ink, as {first, after last}; {0, 0} when none do.
std::pair<int, int> inkColumns(const Shot &s, const XScreen::Box &b)
{
    std::pair<int, int> cols {0, 0};
    for (int x = b.x + 3; x < b.x + b.w - 3; x++)
        for (int y = b.y + 3; y < b.y + b.h - 3; y++)
            if (dark(s.at(x, y))) {
                if (cols.second == 0)
                    cols.first = x;
                cols.second = x + 1;
                break;
            }
    return cols;
}

// A label given colours shows the text the script sets afterwards, as a
// plain label does: the same words take the same width on the screen.
TEST_P(ShippedExamples, ColouredLabelsShowTheTextSetLater)
{
    bool wm = GetParam();
    ScriptRun run(wm, "labels", R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title "Labels" -w 200 -h 80 -controls {
    {label -name plain -x 5 -y 5 -w 190 -h 12 -title "Old"}
    {label -name ink -x 5 -y 25 -w 190 -h 12 -title "Old"}
    {label -name paper -x 5 -y 45 -w 190 -h 12 -title "Old"}
}
controlPropertySet d.ink -foreground Blue
controlPropertySet d.paper -background Yellow -foreground Black
fconfigure stdin -blocking 0 -buffering line
fileevent stdin readable {
    if {[gets stdin line] >= 0} {
        foreach c {plain ink paper} { controlTextSet d.$c $line }
        update
        puts "set <[controlTextGet d.ink]> ."
    }
}
)TCL" + tellPlaces("plain ink paper"), true);
    Process &p = run.p;
    ASSERT_TRUE(run.start("^Labels$", 12)) << p.log();
    XScreen screen(run.d.x.display());
    auto width = [&](const Shot &s, int k) {
        auto c = inkColumns(s, run.box(k));
        return c.second - c.first;
    };
    const std::string text = "A much longer text set later";
    p.send(text + "\n");
    ASSERT_TRUE(p.waitForLine("set <" + text + "> .")) << p.log();
    Shot s = screen.grab();
    // the plain label shows the new text first: a width of its words
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
         std::chrono::steady_clock::now() < until;) {
        s = screen.grab();
        int plain = width(s, 0);
        if (plain > 0 && abs(width(s, 1) - plain) <= 2 && abs(width(s, 2) - plain) <= 2)
            break;
    }
    savePng(s, artifacts("labels", wm) + "/text-set-later.png");
    int plain = width(s, 0);
    ASSERT_GT(plain, 60) << "the plain label shows no new text";
    const char *names[] = {"plain", "blue", "on yellow"};
    for (int k = 1; k < 3; k++)
        EXPECT_NEAR(width(s, k), plain, 2) << "the " << names[k] << " label shows another text";
    p.stop();
}

// A modeless dialog comes up with the focus on its first control, as a
// modal one does: typed keys land in its field at once, without a click.
TEST_P(ShippedExamples, AModelessDialogComesUpWithTheFocusOnItsFirstControl)
{
    bool wm = GetParam();
    ScriptRun run(wm, "first", R"TCL(
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -title "First" -w 120 -h 50 -controls {
    {text -name t -x 5 -y 5 -w 100 -h 14 -callback {puts "typed <[controlTextGet d.t]>"}}
    {button -name b -x 5 -y 25 -w 50 -h 14 -title "Go" -callback {puts "pressed ."}}
}
)TCL" + tellPlaces("t b"));
    Process &p = run.p;
    ASSERT_TRUE(run.start("^First$", 8)) << p.log();
    XScreen screen(run.d.x.display());
    // the field's letters (its caret, a line one pixel wide, is none)
    auto letters = [&](const Shot &s) {
        XScreen::Box b = run.box(0);
        return inkRuns(s, b, {b.y + 3, b.y + b.h - 3}, 2).size();
    };
    EXPECT_EQ(letters(screen.grab()), 0u) << "the field is not empty";
    ASSERT_EQ(xdotool(run.d.o, {"type", "abc"}), 0);
    EXPECT_TRUE(p.waitForLine("typed <abc>")) << "the keys reached no field\n" << p.log();
    Shot s = screen.grab();
    for (auto until = std::chrono::steady_clock::now() + milliseconds(5000);
         letters(s) == 0 && std::chrono::steady_clock::now() < until;)
        s = screen.grab();
    savePng(s, artifacts("focus", wm) + "/typed.png");
    EXPECT_GT(letters(s), 0u) << "the field shows no text";
    ASSERT_EQ(xdotool(run.d.o, {"key", "Tab", "space"}), 0);
    EXPECT_TRUE(p.waitForLine("pressed .")) << p.log();
    p.stop();
}

INSTANTIATE_TEST_SUITE_P(WinScriptShell, ShippedExamples, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "UnderMwm" : "NoWindowManager");
                         });
}  // namespace
