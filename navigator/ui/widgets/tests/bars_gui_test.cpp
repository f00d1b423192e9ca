// The main window's bars and the windows' tool bars on real windows under
// Xvfb and mwm, built from the shipped picture archives and the string
// tables: pictures checked pixel by pixel against the colours the archive
// gives each button, the state table on the real widgets, tips in the
// status line as the pointer enters, the delay slider and dialog, the
// ribbons and the console; a ribbon click reaches a scripted fake engine.
#include "barsgui.h"

#include "navwidgets/bribbon.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>
#include <navbase/errhand.h>

#include <Xm/ToggleB.h>

#include <map>
#include <set>

using namespace barsgui;

namespace {

// The tile colours the archive generator gives these buttons (up picture);
// the pressed picture of a two-state button has a black tile.
struct Tile {
    const char *name;
    unsigned rgb;
};
const Tile kTiles[] = {{"LoadBtn", 0x494649}, {"RefBtn", 0x737392}, {"PrefsBtn", 0x569A43}, {"RunBtn", 0x51DF62}};

const char *const kVisualiser[] = {"LoadBtn", "UnloadBtn", "PauseBtn", "RunBtn", "MStepBtn", "StopBtn", "RefBtn",
                                   "CreationBtn", "ObjectBtn", "ClassViewBtn", "ClusterViewBtn", "StackBtn",
                                   "MessageBtn", "SourceBtn", "ModuleListBtn", "ActivitySetBtn", "DynamicFBtn",
                                   "ClassListBtn", "ClusterListBtn", "FullStackBtn", "FuncBtn", "PrefsBtn",
                                   "RangeBtn", "RibbonBtn", "StatusBarBtn", "RSLedBtn"};

std::set<std::string> split(const std::string &s)
{
    std::set<std::string> out;
    std::string w;
    for (char c : s + " ") {
        if (c == ' ') {
            if (!w.empty())
                out.insert(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}

const std::string kVisInitial = "UnloadBtn RunBtn MStepBtn PauseBtn StopBtn FullStackBtn SourceBtn ClassViewBtn "
                                "DynamicFBtn ModuleListBtn FuncBtn ClassListBtn ActivitySetBtn ClusterViewBtn "
                                "ClusterListBtn";

}  // namespace

TEST_F(BarsGui, MainToolBarFollowsTheStateTableWithItsPicturesAndTips)
{
    start();
    auto wm = startMwm();
    Main m(0);
    MVToolBar *tb = m.bars->toolbar;
    ASSERT_EQ(tb->count, 26);
    for (int i = 0; i < 26; i++) {
        EXPECT_STREQ(tb->button_at(i)->name, kVisualiser[i]);
        ASSERT_NE(tb->button_at(i)->bitmaps, nullptr) << kVisualiser[i];
        EXPECT_EQ(tb->button_at(i)->bitmaps->count(), 2) << kVisualiser[i];
    }
    // The pictures on the screen: each button's tile in its own colour.
    for (const Tile &t : kTiles) {
        if (!strcmp(t.name, "RunBtn"))
            continue;   // starts disabled (drawn greyed)
        Widget w = tb->button(t.name)->button->widget();
        EXPECT_EQ(pixelIn(w, 6, 6), t.rgb) << t.name;
    }

    // The state table, on the widgets' own sensitivity.
    struct Row {
        int state;
        std::string disabled;
        int runShown;   // -1: as before
        int ribbons;    // -1: as before
    };
    const Row rows[] = {
        {MainInitial, kVisInitial, 1, -1},
        {MainLoad, "LoadBtn StopBtn PauseBtn FullStackBtn SourceBtn", -1, 1},
        {MainAttach, "LoadBtn UnloadBtn StopBtn PauseBtn FullStackBtn SourceBtn", -1, 1},
        {MainLoadCore, "LoadBtn RefBtn CreationBtn ObjectBtn MessageBtn StackBtn", -1, 1},
        {MainRun, "LoadBtn UnloadBtn RunBtn MStepBtn StopBtn RSLedBtn RefBtn CreationBtn ObjectBtn MessageBtn "
                  "StackBtn FullStackBtn SourceBtn ClassViewBtn DynamicFBtn ModuleListBtn FuncBtn ClassListBtn "
                  "ActivitySetBtn PrefsBtn ClusterViewBtn ClusterListBtn", 0, 0},
        {MainUnload, kVisInitial, 0, -1},   // leaves run, pause and the ribbons as they were
        {MainHalt, "LoadBtn PauseBtn", 1, 1},
        {MainTerm, "LoadBtn PauseBtn StopBtn FullStackBtn SourceBtn", -1, 1},
        {MainCompleted, "LoadBtn PauseBtn StopBtn FullStackBtn SourceBtn", -1, 1},
        {MainOpen, "", -1, -1},
        // The navigator edition's list: the names this tool bar holds too.
        {MainClose, "ClassListBtn ClassViewBtn FuncBtn ModuleListBtn", -1, -1},
        {42, "", -1, -1},   // unknown: a fault, every button usable
    };
    int ribbonsOn = 1;
    for (const Row &r : rows) {
        tb->set_state(r.state);
        waitFor(caughtUp);
        auto off = split(r.disabled);
        for (const char *name : kVisualiser) {
            Widget w = tb->button(name)->button->widget();
            EXPECT_EQ(XtIsSensitive(w) == False, off.count(name) == 1) << "state " << r.state << " " << name;
        }
        if (r.runShown >= 0) {
            EXPECT_EQ(XtIsManaged(tb->button("RunBtn")->button->widget()) == True, r.runShown == 1) << r.state;
            EXPECT_EQ(XtIsManaged(tb->button("PauseBtn")->button->widget()) == True, r.runShown == 0) << r.state;
        }
        // The ribbons follow: off while running.
        if (r.ribbons >= 0)
            ribbonsOn = r.ribbons;
        EXPECT_EQ(m.bars->ribbons->checkbox("O_SHO")->box->isEnabled(), ribbonsOn == 1) << r.state;
        if (r.state == MainInitial || r.state == MainRun || r.state == MainHalt)
            shot("maintoolbar-state-" + std::to_string(r.state));
    }
    EXPECT_NE(faultLog().find("unexpected mainstate of 42"), std::string::npos);
    // A greyed button no longer shows its tile colour.
    tb->set_state(MainRun);
    waitFor(caughtUp);
    EXPECT_NE(pixelIn(tb->button("LoadBtn")->button->widget(), 6, 6), 0x494649u);

    // A two-state button shows its pressed picture when toggled; a push
    // button ignores the toggle.
    tb->set_state(MainHalt);
    waitFor(caughtUp);
    Widget ref = tb->button("RefBtn")->button->widget();
    EXPECT_EQ(pixelIn(ref, 6, 6), 0x737392u);
    tb->button("RefBtn")->toggle();
    waitFor(caughtUp);
    EXPECT_TRUE(XmToggleButtonGetState(ref));
    EXPECT_EQ(pixelIn(ref, 6, 6), 0x000000u);
    tb->button("LoadBtn")->toggle();
    EXPECT_EQ(tb->button("LoadBtn")->button->startSequence(), 0);
    shot("maintoolbar-toggled");

    // The pointer on a button: its tip in the status line and as balloon
    // help, the button lit; leaving clears the line.
    LToolBarButton *load = tb->button("UnloadBtn");   // usable after a halt
    hover(load->button->widget());
    EXPECT_TRUE(waitFor([&] { return statusText(m) == "Unload the program"; })) << statusText(m);
    EXPECT_TRUE(load->button->lit());
    EXPECT_EQ(toolTipOf(load->button->widget()), "Unload the program");
    EXPECT_TRUE(waitFor([&] { return balloonShowing("Unload the program"); }, 3000));
    shot("maintoolbar-tip");
    load->set_altern_prompt();
    EXPECT_EQ(toolTipOf(load->button->widget()), "Unload the replay");
    hover(m.bars->statusbar->status->widget());
    EXPECT_TRUE(waitFor([&] { return statusText(m).empty(); })) << statusText(m);
    EXPECT_FALSE(load->button->lit());
}

TEST_F(BarsGui, ButtonsOutsideAModalDialogStayDarkButTellTheirTip)
{
    start();
    Main m(0);
    LToolBarButton *ref = m.bars->toolbar->button("RefBtn");
    VDialog modal(VFrame(600, 500, 200, 100), m.view, nullptr, StyleCaption);
    VPushButton inside(VFrame(10, 10, 80, 30), &modal, nullptr, StyleDefault, "in");
    modal.realize();
    // The toolkit keeps pointer events from windows outside a modal run;
    // entries reach the button as the kit's crossing handler passes them.
    bool litOutside = true;
    After go(200, [&] {
        ref->button->mouseEnter(0);
        litOutside = ref->button->lit();
        ref->button->mouseExit(0);
        modal.endModal();
    });
    modal.show(1);
    modal.modal();
    EXPECT_FALSE(litOutside);
    EXPECT_EQ(statusText(m), "");
    // Without the modal run the same entry lights the button.
    ref->button->mouseEnter(0);
    EXPECT_TRUE(ref->button->lit());
    EXPECT_EQ(statusText(m), table_string(2, "MAIN_REFERENCEVIEW_BTTN_MSG"));
    // An exit while a report is up (it opened over the button) keeps the
    // light until the report has gone.
    VReport report(0, "t", "a report over the button", m.view);
    report.realize();
    After exit(200, [&] {
        ref->button->mouseExit(0);
        litOutside = ref->button->lit();
        report.endModal();
    });
    report.modal();
    EXPECT_TRUE(litOutside);
    EXPECT_EQ(LastLStatBtn, ref->button);
    reset_LastLStatBtn();
    EXPECT_FALSE(ref->button->lit());
    EXPECT_EQ(LastLStatBtn, nullptr);
}

TEST_F(BarsGui, DelaySliderAndDialogKeepTheDelayInTheProfile)
{
    start("en", "[Delay]\nvalue=40\nminimum=0\nmaximum=500\n");
    Main m(0);
    static int hooked = -1;
    m.bars->delay_hook = [](int d) { hooked = d; };
    MVToolBar *tb = m.bars->toolbar;
    EXPECT_EQ(tb->delay, 40);
    LVScrollBar *s = tb->slider;
    ASSERT_NE(s, nullptr);
    // Reversed: the right end is the shortest delay.
    struct Posn {
        long delay;
        int pos;
    };
    for (Posn p : {Posn{0, 450}, Posn{500, 0}, Posn{100, 400}}) {
        s->notify(false);
        tb->set_scrollbar_posn(p.delay);
        s->notify(true);
        EXPECT_EQ(s->getPos(), std::min(p.pos, 450)) << p.delay;   // page 50: the last position is 450
    }
    // A click in the slider's trough at its left end pages towards the
    // longest delay through the real pointer path.
    s->notify(false);
    tb->set_scrollbar_posn(0);
    s->notify(true);
    Widget sw = s->widget();
    clickAt(sw, 3, sw->core.height / 2);
    EXPECT_TRUE(waitFor([&] { return hooked > 0; })) << hooked;
    EXPECT_EQ(hooked, tb->delay);
    EXPECT_EQ(profileValue("Delay", "value"), std::to_string(tb->delay));
    // The tip of the slider.
    hover(sw);
    EXPECT_TRUE(waitFor([&] { return statusText(m) == "Delay between steps"; })) << statusText(m);

    // The dialog: errors for bad fields (once for an unedited field), then
    // good values stored.
    struct Step {
        const char *min, *max, *delay;
        const char *error;   // null: accepted
    };
    const Step steps[] = {
        {"0", "500", "501", "INVALID_DELAY_VALUE_MSG"},
        {"0", "500", "501", nullptr /* unedited: no second error */},
        {"7", "7", "7", "INVALID_MAX_VALUE_MSG"},
        {"12a", "500", "10", "INVALID_MIN_VALUE_MSG"},
        {"", "50", "50", nullptr},   // empty reads as 0: accepted
    };
    // The error handler shows the messages; here it notes them.
    static std::vector<std::string> shown;
    ErrorHandler::CMessage note = [](const char *title, const char *text) {
        shown.push_back(std::string(title) + ": " + text);
    };
    ErrorHandler::CConsole quiet = [](const char *) {};
    ErrorHandler handler("test", nullptr, note, quiet);
    int stepNo = 0;
    std::vector<std::string> errors;
    Every drive(100, [&] {
        DelayDialog *d = m.bars->delay_dialog;
        // One step at a time: the click before has been handled.
        if (!d || stepNo >= int(std::size(steps)) || d->ok_presses != stepNo)
            return;
        const Step &st = steps[stepNo++];
        auto put = [&](const char *name, const char *v) {
            auto *e = static_cast<VEditLine *>(d->findWindow(name, &VEditLineCls));
            if (stepNo != 2)   // the second step leaves the fields as they are
                e->putText(v), e->setChanged(true);
        };
        put("minDelayLine", st.min);
        put("maxDelayLine", st.max);
        put("DelayLine", st.delay);
        if (stepNo > 1)
            errors.push_back(d->last_error ? d->last_error : "-");
        d->last_error = nullptr;
        click(d->findWindow("OKButton")->widget());
    });
    EXPECT_TRUE(m.bars->set_delay_range());
    drive.stop();
    errors.push_back("-");   // the last step closed the dialog
    EXPECT_EQ(errors, (std::vector<std::string>{"INVALID_DELAY_VALUE_MSG", "-", "INVALID_MAX_VALUE_MSG",
                                                "INVALID_MIN_VALUE_MSG", "-"}));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Delay range: The delay must be a whole number from the minimum to the maximum",
                         "Delay range: The maximum must be a whole number greater than the minimum",
                         "Delay range: The minimum must be a whole number of 0 or more"}));
    EXPECT_EQ(tb->minimum, 0);
    EXPECT_EQ(tb->maximum, 50);
    EXPECT_EQ(tb->delay, 50);
    EXPECT_EQ(profileValue("Delay", "maximum"), "50");
    EXPECT_EQ(profileValue("Delay", "value"), "50");
    EXPECT_EQ(std::string(lltoa(-5)), "-5");
}

TEST_F(BarsGui, RibbonsPageAndTheConsoleFillsWhatTheBarsLeave)
{
    start();
    Main m(0);
    MVRibbons *r = m.bars->ribbons;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ribbons[0]->nboxes, 10);
    EXPECT_EQ(r->ribbons[1]->nboxes, 4);
    EXPECT_EQ(r->ribbons[2]->nboxes, 4);
    EXPECT_NE(r->checkbox("O_VAM"), nullptr);   // on the view ribbon, hidden now
    EXPECT_EQ(r->checkbox("O_NONE"), nullptr);
    // The switcher's arrows through the pointer: down from run is view.
    click(r->button("RibbonDnBtn")->button->widget());
    EXPECT_TRUE(waitFor([&] { return r->current == 2; })) << r->current;
    click(r->button("RibbonUpBtn")->button->widget());
    EXPECT_TRUE(waitFor([&] { return r->current == 0; })) << r->current;
    waitFor(caughtUp);
    shot("ribbon-run");

    // The console lies between the ribbon and the status line, and takes
    // lines.
    QRKListBox *console = m.bars->console->list;
    char line[] = "console line one";
    console->appendString(line);
    EXPECT_EQ(console->count(), 1);
    auto geometry = [&](Widget w) {
        Position x, y;
        XtTranslateCoords(w, 0, 0, &x, &y);
        return std::make_pair(int(y), int(y + w->core.height));
    };
    waitFor(caughtUp);
    int ribbonBottom = geometry(r->ribbons[0]->window()->widget()).second;
    int consoleTop = geometry(console->outer()).first, consoleBottom = geometry(console->outer()).second;
    int statusTop = geometry(m.bars->statusbar->status->widget()).first;
    EXPECT_EQ(consoleTop, ribbonBottom);
    // The list rounds its own height down to whole lines: the kit's frame
    // is what the attachments gave it.
    EXPECT_LE(consoleBottom, statusTop);
    EXPECT_EQ(console->frame().y + console->frame().h, m.bars->statusbar->status->frame().y);
    // Hiding the ribbons and the status line: the console reaches the tool
    // bar and the window's bottom.
    click(m.bars->toolbar->button("RibbonBtn")->button->widget());
    EXPECT_TRUE(waitFor([&] { return r->are_hidden() == 1; }));
    click(m.bars->toolbar->button("StatusBarBtn")->button->widget());
    EXPECT_TRUE(waitFor([&] { return m.bars->statusbar->is_hidden() == 1; }));
    waitFor(caughtUp);
    int toolbarBottom = geometry(m.bars->toolbar->window()->widget()).second;
    EXPECT_EQ(geometry(console->outer()).first, toolbarBottom);
    EXPECT_EQ(console->frame().y + console->frame().h, int(m.view->drawingArea()->core.height));
    shot("console-alone");
}

TEST_F(BarsGui, NavigatorEditionHasNoRibbonsAndNoMakeButtonUnderAnInstallation)
{
    start();
    struct Case {
        const char *base;
        int count;
        int editX;
    };
    for (Case c : {Case{nullptr, 13, 169}, Case{"/opt/zorvan", 12, 136}}) {
        Main m(1, c.base);
        MVToolBar *tb = m.bars->toolbar;
        EXPECT_EQ(m.bars->ribbons, nullptr);
        EXPECT_EQ(tb->count, c.count);
        EXPECT_EQ(tb->button("MakeBtn") != nullptr, c.base == nullptr);
        EXPECT_EQ(tb->button("EditBtn")->x, c.editX);
        waitFor(caughtUp);
        EXPECT_EQ(tb->button("EditBtn")->button->widget()->core.x, c.editX);
        tb->set_state(MainRun);
        for (int i = 0; i < tb->count; i++) {
            std::string n = tb->button_at(i)->name;
            bool off = n == "ClassViewBtn" || n == "ModuleListBtn" || n == "FuncBtn" || n == "ClassListBtn" ||
                       n == "PrefsBtn";
            EXPECT_EQ(tb->button_at(i)->enabled == 0, off) << n;
        }
        // Toggling the ribbons does nothing here.
        m.bars->toggle_ribbons();
        if (!c.base)
            shot("maintoolbar-navigator");
    }
}

namespace {
// A picture of a shipped archive as black (true) and white pixels, read
// from the archive's text: its rows and the colour of each letter.
std::vector<std::vector<bool>> archivePicture(const std::string &archive, const std::string &name)
{
    std::string text = slurp(buildBase() + "/host/resource/" + archive);
    size_t at = text.find("static char *" + name + "[] = {");
    size_t end = text.find("};", at);
    std::vector<std::string> rows;
    while (at != std::string::npos) {
        size_t open = text.find('"', at);
        if (open == std::string::npos || open > end)
            break;
        size_t close = text.find('"', open + 1);
        rows.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    std::vector<std::vector<bool>> out;
    int w = 0, h = 0, colours = 0;
    if (rows.empty() || sscanf(rows[0].c_str(), "%d %d %d", &w, &h, &colours) != 3)
        return out;
    std::map<char, bool> black;
    for (int i = 1; i <= colours; i++)
        black[rows[i][0]] = rows[i].find("#000000") != std::string::npos;
    for (int y = 0; y < h; y++) {
        out.emplace_back();
        for (int x = 0; x < w; x++)
            out.back().push_back(black[rows[size_t(1 + colours + y)][size_t(x)]]);
    }
    return out;
}

// Whether the picture lies somewhere in the widget's window on the screen,
// pixel for pixel in black and white.
bool showsPicture(Widget w, const std::vector<std::vector<bool>> &picture)
{
    Display *d = XtDisplay(w);
    XImage *img = XGetImage(d, XtWindow(w), 0, 0, w->core.width, w->core.height, AllPlanes, ZPixmap);
    if (!img || picture.empty())
        return false;
    unsigned long blackPixel = BlackPixel(d, DefaultScreen(d)), whitePixel = WhitePixel(d, DefaultScreen(d));
    int ph = int(picture.size()), pw = int(picture[0].size());
    bool found = false;
    for (int oy = 0; !found && oy + ph <= img->height; oy++)
        for (int ox = 0; !found && ox + pw <= img->width; ox++) {
            bool all = true;
            for (int y = 0; all && y < ph; y++)
                for (int x = 0; all && x < pw; x++)
                    all = XGetPixel(img, ox + x, oy + y) == (picture[size_t(y)][size_t(x)] ? blackPixel : whitePixel);
            found = all;
        }
    XDestroyImage(img);
    return found;
}
}  // namespace

// Xvfb makes no one-bit screen (its frame buffer starts at eight bits), so
// the kit is told the screen is monochrome, as a one-bit display tells it.
TEST_F(BarsGui, AMonochromeScreenTakesThePicturesOfTheMonochromeArchive)
{
    start();
    notifier.pretendMonochrome(1);
    Main m(0);
    EXPECT_STREQ(main_data_file, "u30bwbtn.vrf");
    waitFor(caughtUp);
    shot("maintoolbar-monochrome");
    // Buttons usable at the start, each showing its black-on-white picture
    // of the monochrome archive, only black and white (the colour archive's
    // letters are white on a coloured tile).
    for (const char *name : {"LoadBtn", "RefBtn", "PrefsBtn", "StackBtn", "MessageBtn"}) {
        auto mono = archivePicture("u30bwbtn.vrf", name);
        ASSERT_EQ(mono.size(), 22u) << name;
        EXPECT_NE(mono, archivePicture("u30bttn.vrf", name)) << name;
        EXPECT_TRUE(showsPicture(m.bars->toolbar->button(name)->button->widget(), mono)) << name;
    }
    notifier.pretendMonochrome(-1);
}

TEST_F(BarsGui, EveryWindowToolBarBuildsFromItsTableAndSharesTheArchive)
{
    start();
    auto wm = startMwm();
    Main m(0);
    RSFile *held = RSFiles::find("u30bttn.vrf");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->count, 1);   // the main window's reference
    struct Expect {
        const char *cls;
        int count;
        const char *first, *last;
        int lastX;   // -1: placed automatically
    };
    const Expect expect[] = {
        {"SVToolBar", 7, "SVStepBtn", "SVCurrPosnBtn", -1}, {"PSVToolBar", 1, "SVRmBpsBtn", "SVRmBpsBtn", -1},
        {"DLLVToolBar", 5, "EXVExAllBtn", "DLLVAddDLLs", -1}, {"FLEVToolBar", 3, "DLLVAddDLLs", "OKVCancelBtn", 83},
        {"MSVToolBar", 4, "EXVExAllBtn", "EXVInSelBtn", -1}, {"MLVToolBar", 6, "EXVExAllBtn", "FilesBtn", -1},
        {"JMLVToolBar", 6, "EditBtn", "SymbMacroBtn", -1}, {"CLVToolBar", 5, "EXVExAllBtn", "EXVREBtn", -1},
        {"JCLVToolBar", 8, "EditBtn", "PrefsBtn", 219}, {"JCVVToolBar", 8, "EditBtn", "PrefsBtn", 219},
        {"FLVToolBar", 5, "EXVExAllBtn", "EXVREBtn", -1}, {"JFLVToolBar", 5, "EditBtn", "PrefsBtn", 126},
        {"JFIVToolBar", 5, "EditBtn", "SymbMacroBtn", -1}, {"JFIFVToolBar", 2, "EditBtn", "XRefFileListBtn", -1},
        {"DFVToolBar", 3, "DFVNewBtn", "DFVDirBtn", -1}, {"OKVToolBar", 2, "OKVOkBtn", "OKVCancelBtn", -1},
        {"PROJDIRToolBar", 5, "DLLVAddDLLs", "PrefsBtn", 126}, {"PROJINCLToolBar", 4, "IncPthVAdd", "IncPthVMov", 95},
        {"SYMBToolBar", 1, "EditBtn", "EditBtn", -1}, {"JCTVToolBar", 12, "EditBtn", "PrefsBtn", 343},
        {"JDTVToolBar", 1, "EditBtn", "EditBtn", -1},
    };
    ASSERT_EQ(std::size(expect), std::size(window_toolbar_names));
    for (const Expect &e : expect) {
        SCOPED_TRACE(e.cls);
        set_motif_resource(0);
        VAppView view(VFrame(100, 100, 420, 80), StyleCaption);
        std::unique_ptr<LToolBar> tb(make_window_toolbar(e.cls));
        ASSERT_NE(tb, nullptr);
        tb->setup_data();
        tb->create(&view);
        view.show();
        waitFor([&] { return viewable(view.outer()) && caughtUp(); });
        ASSERT_EQ(tb->count, e.count);
        EXPECT_STREQ(tb->button_at(0)->name, e.first);
        LToolBarButton *last = tb->button_at(e.count - 1);
        EXPECT_STREQ(last->name, e.last);
        int prevRight = -1;
        for (int i = 0; i < tb->count; i++) {
            LToolBarButton *b = tb->button_at(i);
            EXPECT_NE(b->bitmaps, nullptr) << b->name;
            Widget w = b->button->widget();
            if (e.lastX < 0) {   // side by side from the left
                EXPECT_GE(w->core.x, prevRight) << b->name;
                prevRight = w->core.x + w->core.width;
            }
        }
        if (e.lastX >= 0) {
            EXPECT_EQ(last->button->widget()->core.x, e.lastX);
            EXPECT_EQ(last->button->widget()->core.y, 1);
        }
        // The window's own reference comes and goes around the reading:
        // the main window's stays.
        EXPECT_EQ(RSFiles::find("u30bttn.vrf"), held);
        EXPECT_EQ(held->count, 1);
        if (!strcmp(e.cls, "JCTVToolBar")) {
            LToolBarButton *prefs = tb->button("PrefsBtn");
            EXPECT_EQ(prefs, tb->button_at(11));
            EXPECT_EQ(prefs->button->kind(), VBitMapButton::TwoState);
            LToolBarButton *params = tb->button("ShowParamsBtn");
            params->set_altern_prompt();
            EXPECT_EQ(toolTipOf(params->button->widget()), table_string(2, "HIDE_PARAMETERS_BTTN_MSG"));
            params->set_orig_prompt();
            EXPECT_EQ(toolTipOf(params->button->widget()), table_string(2, "SHOW_PARAMETERS_BTTN_MSG"));
            shot("toolbar-JCTVToolBar");
        }
        tb.reset();
    }
}

TEST_F(BarsGui, AMissingArchiveIsToldOnceAndItsRecordLivesWhileHeld)
{
    start();
    std::vector<std::string> reports;
    Every closer(50, [&] {
        VWindow *w = notifier.currentModal();
        if (w && w->isA(&VReportCls)) {
            reports.push_back("report");
            static_cast<VDialog *>(w)->cancel();
        }
    });
    RSFile *a = RSFiles::access("nosuch.vrf");
    RSFile *b = RSFiles::access("nosuch.vrf");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->get_bitmap("LoadBtn"), nullptr);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_NE(faultLog().find("Failed to open nosuch.vrf"), std::string::npos);
    RSFiles::deaccess(a);
    EXPECT_EQ(RSFiles::find("nosuch.vrf"), b);   // still held once
    RSFiles::deaccess(b);
    EXPECT_EQ(RSFiles::find("nosuch.vrf"), nullptr);
    // Dropping it again: nothing happens but a fault line.
    RSFiles::deaccess(b);
    EXPECT_NE(faultLog().find("deaccess of an archive that is not held"), std::string::npos);
    // A tool bar over a missing archive still has its buttons, without
    // pictures, and the delay dialog says it cannot be read.
    main_data_file = "nosuch.vrf";
    MVToolBar tb(0, nullptr);
    tb.setup_data();
    EXPECT_EQ(tb.count, 26);
    EXPECT_EQ(tb.button("LoadBtn")->bitmaps, nullptr);
    main_data_file = "u30bttn.vrf";
    EXPECT_EQ(reports.size(), 1u);   // told once for the whole run
}

TEST_F(BarsGui, ARibbonClickChangesTheOptionsAndConfiguresTheEngine)
{
    start();
    std::string payload;
    connectEngine([&](fakeengine::FakeEngine &e) {
        auto r = e.expect("configure");
        payload = r.text();
        e.send("configured");
    });
    static ApplicationConfig config;
    static ApplicationDatabase *db = nullptr;
    static std::vector<std::string> order;
    db = database.get();
    // Options go to the engine only for a loaded program; the project engine
    // runs none, so nothing a user does in this edition reaches that state.
    db->set_executable_loaded(1);
    config = ApplicationConfig();
    config.ExOH = 0;   // heap objects not shown: the box starts clear
    RibbonSettings &rs = ribbon_settings();
    rs.applicationConfig = [] { return &config; };
    rs.dialogConfig = [] { return static_cast<ApplicationConfig *>(nullptr); };
    rs.send = [](ApplicationConfig *c) {
        order.push_back("send");
        db->ApplSetConfig(c);
    };
    rs.savePreferences = [] { order.push_back("save"); };
    rs.filterReportUpdate = [] { order.push_back("report"); };
    Main m(0);
    LCheckBox *heap = m.bars->ribbons->checkbox("O_SHO");
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(heap->box->isChecked());
    EXPECT_TRUE(m.bars->ribbons->checkbox("O_SCF")->box->isChecked());
    hover(heap->box->widget());
    EXPECT_TRUE(waitFor([&] { return statusText(m) == "Trace objects made on the heap"; })) << statusText(m);
    click(heap->box->widget());
    EXPECT_TRUE(waitFor([&] { return !order.empty() && order.back() == "report"; }));
    engine->join();
    EXPECT_EQ(config.ExOH, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"send", "save", "report"}));
    // Heap objects shown: the engine's exclusion is off.
    EXPECT_NE(payload.find("ExOH,off"), std::string::npos) << payload;
    shot("ribbon-clicked");

    // With the preference dialog open only its copy changes.
    static ApplicationConfig copy;
    copy = config;
    rs.dialogConfig = [] { return &copy; };
    order.clear();
    click(heap->box->widget());
    EXPECT_TRUE(waitFor([&] { return copy.ExOH == 0; }));
    EXPECT_EQ(config.ExOH, 1);
    EXPECT_TRUE(order.empty());

    // Set from the record again, the boxes follow it both ways.
    rs.dialogConfig = [] { return static_cast<ApplicationConfig *>(nullptr); };
    auto refresh = [&] {
        for (MVRibbon *r : m.bars->ribbons->ribbons)
            r->setup_initial_settings();
    };
    refresh();
    EXPECT_TRUE(heap->box->isChecked());
    config.ExOH = 0;
    config.ExFC = 0;
    refresh();
    EXPECT_FALSE(heap->box->isChecked());
    EXPECT_FALSE(m.bars->ribbons->checkbox("O_SCF")->box->isChecked());
    EXPECT_TRUE(order.empty()) << "setting the boxes sends nothing";
    rs = RibbonSettings();
}

namespace {
struct RibbonClicks : VObject {
    std::vector<int> clicked;
    long b0(VObject &) { return clicked.push_back(0), 1; }
    long b1(VObject &) { return clicked.push_back(1), 1; }
    long b2(VObject &) { return clicked.push_back(2), 1; }
};
}  // namespace

TEST_F(BarsGui, TheButtonRibbonGroupsItsButtonsAndSwitchesThemByRunState)
{
    start();
    auto wm = startMwm();
    RibbonClicks owner;
    auto *dialog = new VDialog(VFrame(60, 60, 420, 120), nullptr);
    dialog->show();
    // Fifteen names: the ribbon takes twelve and never reads the rest's
    // call-backs (there are none past the twelfth).
    const char *names[] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11",
                           "R12", "R13", "R14", nullptr};
    method callbacks[12];
    for (int i = 0; i < 12; i++)
        callbacks[i] = i == 0 ? methodOf(RibbonClicks, b0) : i == 1 ? methodOf(RibbonClicks, b1)
                                                                    : methodOf(RibbonClicks, b2);
    auto *ribbon = new ButtonRibbon(VFrame(0, 0, 392, 30), dialog, &owner, const_cast<char **>(names), callbacks);
    waitFor([&] { return viewable(ribbon->button(11)->widget()) && caughtUp(); });
    const int left[12] = {0, 28, 84, 112, 140, 168, 224, 252, 280, 308, 336, 364};
    const unsigned colour[12] = {0x0000FF, 0x0000FF, 0x00FF00, 0x00CCAA, 0x00AAFF, 0xFF0000,
                                 0x00FF22, 0xDDFF22, 0xAAFFAA, 0xAA22AA, 0xAAFF00, 0xAAFF00};
    for (int i = 0; i < 12; i++) {
        ASSERT_NE(ribbon->button(i), nullptr) << i;
        Widget w = ribbon->button(i)->widget();
        EXPECT_EQ(w->core.x, left[i]) << i;
        EXPECT_EQ(w->core.y, 1) << i;
        EXPECT_EQ(w->core.width, 28) << i;
        EXPECT_EQ(w->core.height, 28) << i;
        EXPECT_EQ(pixelIn(w, 14, 14), colour[i]) << i;   // the icon's plain square in the slot's colour
    }
    EXPECT_EQ(ribbon->button(12), nullptr);
    // The gaps show the light grey background.
    EXPECT_EQ(pixelIn(ribbon->widget(), 70, 15), 0xC0C0C0u);
    EXPECT_EQ(pixelIn(ribbon->widget(), 210, 15), 0xC0C0C0u);
    shot("button-ribbon");

    // Clicks reach the owner's call-back of each button.
    click(ribbon->button(1)->widget());
    click(ribbon->button(4)->widget());
    waitFor([&] { return owner.clicked.size() >= 2; }, 5000);
    EXPECT_EQ(owner.clicked, (std::vector<int>{1, 2}));

    ribbon->running();
    ribbon->halted();
    for (int i = 0; i < 12; i++) {
        VIconButton *b = ribbon->button(i);
        bool on = i >= 4, asBuilt = i == 1;
        EXPECT_EQ(b->isEnabled(), on || asBuilt) << i;
        EXPECT_EQ(b->hilited(), on) << i;
        EXPECT_EQ(XtIsSensitive(b->widget()), on || asBuilt) << i;
    }
    ribbon->running();
    EXPECT_TRUE(ribbon->button(3)->hilited());
    EXPECT_FALSE(ribbon->button(6)->isEnabled());
    EXPECT_TRUE(ribbon->button(4)->hilited());   // running leaves it
    waitFor(caughtUp);
    EXPECT_EQ(pixelIn(ribbon->button(4)->widget(), 14, 14), colour[4]);
    EXPECT_EQ(pixelIn(ribbon->button(3)->widget(), 14, 14), colour[3]);
    shot("button-ribbon-running");

    // The registry makes an empty one by name; no names, no buttons.
    VClass *cls = VClass::find("ButtonRibbon");
    ASSERT_NE(cls, nullptr);
    VObject *empty = cls->make();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isA(&VControlCls));
    EXPECT_EQ(static_cast<ButtonRibbon *>(empty)->button(0), nullptr);
    empty->free();
    const char *none[] = {nullptr};
    auto *bare = new ButtonRibbon(VFrame(0, 50, 392, 30), dialog, &owner, const_cast<char **>(none), callbacks);
    EXPECT_EQ(bare->button(0), nullptr);
    EXPECT_NE(bare->background(), nullptr);
    delete dialog;
}
