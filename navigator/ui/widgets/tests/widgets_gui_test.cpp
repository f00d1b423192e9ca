// The navigator's widgets on real windows under Xvfb: the progress dialog's
// dots, its cancel deleting it from inside its own tick and the window
// manager's close; the drop-down chooser typed with xdotool.
#include "kitgui.h"

#include <Xm/List.h>

#include "navwidgets/dropdown.h"
#include "navwidgets/pleasewait.h"

#include <Xm/Protocols.h>

#include <set>

using namespace kitgui;

using WidgetsGui = KitGui;

namespace {
struct Owner : VObject {
    PleaseWait *wait = nullptr;
    int cancels = 0;
    long cancelled(VObject &)
    {
        cancels++;
        delete wait;   // ends the dialog from inside its own click
        wait = nullptr;
        return 0;
    }
};
}  // namespace

TEST_F(WidgetsGui, ProgressDialogCountsDotsAndIsCancelledFromItsOwnTick)
{
    start();
    Owner owner;
    owner.wait = new PleaseWait(nullptr, 100, 100, 200, 200, "Busy", &owner, methodOf(Owner, cancelled),
                                "Parsing", nullptr, "Cancel");
    ASSERT_NE(owner.wait->messageBox(), nullptr);
    const char *expect[] = {"Parsing", "Parsing.", "Parsing..", "Parsing...", "Parsing....", "Parsing.....",
                            "Parsing"};
    for (int i = 0; i < 7; i++) {
        if (i)
            owner.wait->tick();
        EXPECT_STREQ(owner.wait->messageBox()->getText(), expect[i]) << i;
    }
    std::string dump = views::dumpWidgets(owner.wait->outer());
    EXPECT_NE(dump.find("XmLabel 200x30+0+84"), std::string::npos) << dump;
    EXPECT_NE(dump.find("XmPushButton 120x30+40+120"), std::string::npos) << dump;
    waitFor([&] { return viewable(owner.wait->outer()) && caughtUp(); });
    shot("pleasewait");

    // The long work ticks until the cancel click, delivered inside a tick,
    // deletes the dialog.
    After press(300, [&] { click(owner.wait->cancelButton()->widget()); });
    for (int i = 0; owner.wait && i < 1000; i++) {
        owner.wait->tick();
        usleep(10000);   // the long work between two ticks
    }
    EXPECT_EQ(owner.wait, nullptr);
    EXPECT_EQ(owner.cancels, 1);
    waitFor(caughtUp);

    // The window manager's close hides the dialog and calls nothing.
    owner.wait = new PleaseWait(nullptr, 100, 100, 200, 120, "Busy", &owner, methodOf(Owner, cancelled));
    EXPECT_EQ(owner.wait->messageBox(), nullptr);
    EXPECT_EQ(owner.wait->cancelButton(), nullptr);
    waitFor([&] { return viewable(owner.wait->outer()) && caughtUp(); });
    wmClose(owner.wait->outer());
    waitFor([&] { return owner.wait->isHidden() && caughtUp(); });
    EXPECT_TRUE(owner.wait->isHidden());
    owner.wait->tick();   // still safe while hidden
    EXPECT_EQ(owner.cancels, 1);
    delete owner.wait;
}

TEST_F(WidgetsGui, DropDownSelectsAsTheUserTypesAndKeepsItsPlace)
{
    start("en", "");
    VOrdCollect items;
    for (const char *t : {"Alpha", "alpine", "Beta"})
        items.add(new VString(t));
    DropDownDialog dd(nullptr, nullptr, &items, "Choose", "Function:");
    ASSERT_NE(dd.editLine(), nullptr);
    ASSERT_NE(dd.listBox(), nullptr);
    EXPECT_EQ(dd.listBox()->count(), 3);

    struct Step {
        const char *keys;
        int selected;
        const char *text;
    } steps[] = {
        {"type a", 0, "a"},         {"type l", 0, "al"},     {"type p", 0, "alp"},
        {"type i", 1, "alpi"},      {"key BackSpace", 0, "alp"}, {"key BackSpace BackSpace", 0, "a"},
        {"type z", 0, "az"},        // nothing matches: the selection stays
        {"key BackSpace BackSpace", 0, ""},
        {"type B", 2, "B"},
    };
    std::vector<std::string> failures;
    After drive(400, [&] {
        click(dd.editLine()->widget());
        for (auto &s : steps) {
            xdo(s.keys);
            waitFor(caughtUp);
            std::string got = dd.editLine()->getText();
            if (got != s.text || dd.listBox()->selectedIndex() != s.selected)
                failures.push_back(std::string(s.keys) + ": text \"" + got + "\" selected " +
                                   std::to_string(dd.listBox()->selectedIndex()));
        }
        shot("dropdown");
        xdo("key Return");
    });
    dd.modal();
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(dd.result(), 1);
    char *t = dd.getText();
    EXPECT_STREQ(t, "Beta");
    delete[] t;
    std::string profile = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini")));
    EXPECT_NE(profile.find("[DropDownDialog]"), std::string::npos) << profile;
    EXPECT_NE(profile.find("x=100"), std::string::npos) << profile;
    items.freeContents();
}

#include "navwidgets/limitsbox.h"

TEST_F(WidgetsGui, LimitsBoxReadsTwoBoundsOrIsCancelled)
{
    start();
    // How the user ends the box: its OK or Cancel button, or Return typed
    // in the lower field (filled last, so that the caret is still there).
    enum How { Ok, Cancel, ReturnInLower };
    struct Case {
        const char *lo, *hi;
        How how;
        int lower, upper;
    } cases[] = {{"10", "20", Ok, 10, 20}, {"-5x", "", Ok, -5, 0}, {"1", "2", Cancel, 0, 0}, {"7", "9", ReturnInLower, 7, 9}};
    // The pointer near the bottom-right corner: the box still comes up whole.
    xdo("mousemove 1275 1020");
    for (auto &c : cases) {
        int x = -1, y = -1, w = 0, h = 0;
        std::string dump;
        bool returnIgnored = false;
        After drive(400, [&] {
            auto *box = static_cast<LimitsBox *>(notifier.currentModal());
            box->getAbs(&x, &y, &w, &h);
            auto fill = [&](VEditLine *edit, const char *text) {
                click(edit->widget());
                if (*text)
                    xdo(std::string("type -- '") + text + "'");
            };
            if (c.how == ReturnInLower) {
                fill(box->upperEdit(), c.hi);
                fill(box->lowerEdit(), c.lo);
            } else {
                fill(box->lowerEdit(), c.lo);
                fill(box->upperEdit(), c.hi);
            }
            waitFor(caughtUp);
            dump = views::dumpWidgets(box->outer());
            shot("limits");
            if (c.how == ReturnInLower)
                xdo("key Return");
            else
                click(c.how == Cancel ? box->cancelButton()->widget() : box->okButton()->widget());
            xdo("mousemove 1275 1020");
        });
        // Return that does nothing leaves the box up: end it with Cancel
        // (long after the box would have gone) and say so.
        std::unique_ptr<After> rescue;
        if (c.how == ReturnInLower)
            rescue = std::make_unique<After>(15000, [&] {
                if (auto *box = static_cast<LimitsBox *>(notifier.currentModal())) {
                    returnIgnored = true;
                    click(box->cancelButton()->widget());
                }
            });
        set_motif_resource(105);
        LimitsBox box(nullptr, nullptr);
        EXPECT_FALSE(returnIgnored) << "Return in the lower field did not end the box";
        EXPECT_EQ(box.cancelled, c.how == Cancel ? 1 : 0);
        if (c.how != Cancel) {
            int lo = 1, hi = 1;
            box.get_limits(&lo, &hi);
            EXPECT_EQ(lo, c.lower);
            EXPECT_EQ(hi, c.upper);
        }
        EXPECT_EQ(w, 240);
        EXPECT_LE(x + w, 1280);
        EXPECT_LE(y + h, 1024);
        EXPECT_NE(dump.find("LimitsBox XmBulletinBoard 240x120"), std::string::npos) << dump;
    }
}

#include "navwidgets/about.h"
#include "navkit/navkit.h"

TEST_F(WidgetsGui, AboutBoxShowsPictureAndTextUntilOkOrClose)
{
    start();
    VRscArchiver icons(fullpath_for_res("icons.vrf"));
    ASSERT_TRUE(icons.open(2)) << icons.error();
    std::unique_ptr<VBitMap> logo(static_cast<VBitMap *>(icons.getObject(VString("Kstrn"), nullptr, &VBitMapCls, nullptr)));
    ASSERT_NE(logo, nullptr);
    VString text("Ruduvoz 1.0\n100% of it");
    for (bool byOk : {true, false}) {
        unsigned long yellow = 0;
        std::string dump;
        After look(500, [&] {
            auto *box = static_cast<QRKAbout *>(notifier.currentModal());
            dump = views::dumpWidgets(box->outer());
            // The picture's yellow is drawn centred, 10 pixels down.
            XImage *img = XGetImage(notifier.display(), XtWindow(box->widget()), 175 - 8 + 3, 10 + 3, 1, 1,
                                    AllPlanes, ZPixmap);
            if (img) {
                yellow = XGetPixel(img, 0, 0);
                XDestroyImage(img);
            }
            shot("about");
            if (byOk) {
                click(box->okButton()->widget());
            } else {
                wmClose(box->outer());
            }
        });
        set_motif_resource(113);
        QRKAbout box(nullptr, 100, 100, 350, 250, "About", &text, logo.get());
        EXPECT_TRUE(box.isHidden());
        EXPECT_EQ(yellow, 0xffff00u);
        EXPECT_NE(dump.find("XmLabel 350x100+0+55 \"Ruduvoz 1.0\\n100% of it\""), std::string::npos) << dump;
        EXPECT_NE(dump.find("XmPushButton 80x30+135+185 \"OK\""), std::string::npos) << dump;
    }
}

#include "navwidgets/stacking.h"
#include "navwidgets/statusbar.h"

TEST_F(WidgetsGui, StatusBarCutsItsTextToTheWindow)
{
    start();
    set_motif_resource(0);
    VAppView main(VFrame(50, 50, 400, 300), StyleDefault);
    set_motif_resource(114);
    auto *bar = new StatusBar(VFrame(0, 270, 160, 24), &main);
    waitFor([&] { return viewable(bar->widget()) && caughtUp(); });
    EXPECT_EQ(bar->getText(), nullptr);   // nothing drawn before the first text
    // Before any text the window holds only its background.
    XImage *img = XGetImage(notifier.display(), XtWindow(bar->widget()), 0, 0, 160, 24, AllPlanes, ZPixmap);
    std::set<unsigned long> before;
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 160; x++)
            before.insert(XGetPixel(img, x, y));
    XDestroyImage(img);
    EXPECT_EQ(before.size(), 1u);

    bar->putText("Ready");
    EXPECT_STREQ(bar->getText(), "Ready");
    std::string longText = "Loading the program and all of its shared libraries, please wait";
    bar->putText(longText.c_str());
    // The bar keeps the whole text and draws what fits: the drawn text's
    // rightmost foreground column, inside the sunk panel.
    Pixel fg = 0;
    XtVaGetValues(bar->widget(), XmNforeground, &fg, NULL);
    auto drawnEnd = [&](int w) {
        XImage *shown = XGetImage(notifier.display(), XtWindow(bar->widget()), 0, 0, w, 24, AllPlanes, ZPixmap);
        int end = -1;
        for (int y = 2; y < 22; y++)
            for (int x = 5; x < w - 4; x++)
                if (XGetPixel(shown, x, y) == fg)
                    end = std::max(end, x);
        XDestroyImage(shown);
        return end;
    };
    waitFor(caughtUp);
    EXPECT_STREQ(bar->getText(), longText.c_str());
    const int narrowEnd = drawnEnd(160);
    EXPECT_GT(narrowEnd, 20);
    EXPECT_LT(narrowEnd, 160 - 4);
    // Widened later, the window shows more of the text again.
    XtVaSetValues(bar->widget(), XmNwidth, 380, NULL);
    int wideEnd = -1;
    EXPECT_TRUE(waitFor([&] { return caughtUp() && (wideEnd = drawnEnd(380)) > narrowEnd + 100; }))
        << "the text ends at " << wideEnd << " widened, at " << narrowEnd << " narrow";
    EXPECT_STREQ(bar->getText(), longText.c_str());
    shot("statusbar");

    // Hidden: the text is kept and drawn on the next repaint.
    bar->hide();
    bar->putText("Stopped");
    EXPECT_STREQ(bar->getText(), "Stopped");
    EXPECT_NE(views::dumpWidgets(main.outer()).find("StatusBar XmDrawingArea"), std::string::npos);
}

// What the bar shows: its text as pixels in its foreground colour inside
// the sunken panel, starting at the panel's left edge; another text, other
// pixels, a longer word wider.
TEST_F(WidgetsGui, StatusBarShowsItsTextInItsForeground)
{
    start();
    set_motif_resource(0);
    VAppView main(VFrame(50, 50, 400, 300), StyleDefault);
    set_motif_resource(114);
    auto *bar = new StatusBar(VFrame(0, 270, 200, 24), &main);
    waitFor([&] { return viewable(bar->widget()) && caughtUp(); });
    Pixel fg = 0;
    XtVaGetValues(bar->widget(), XmNforeground, &fg, NULL);
    auto textPixels = [&](const char *text, int &left, int &right) {
        bar->putText(text);
        waitFor(caughtUp);
        XImage *img = XGetImage(notifier.display(), XtWindow(bar->widget()), 0, 0, 200, 24, AllPlanes, ZPixmap);
        std::set<std::pair<int, int>> on;
        left = 200, right = -1;
        for (int y = 2; y < 22; y++)
            for (int x = 5; x < 196; x++)
                if (XGetPixel(img, x, y) == fg) {
                    on.insert({x, y});
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        XDestroyImage(img);
        return on;
    };
    int l1, r1, l2, r2;
    auto ready = textPixels("Ready", l1, r1);
    shot("statusbar-ready");
    EXPECT_GE(ready.size(), 20u) << "no text on the screen";
    EXPECT_LE(l1, 5 + 2);   // from the panel's left edge
    EXPECT_LT(r1, 100);     // one short word
    auto loading = textPixels("Loading", l2, r2);
    EXPECT_GE(loading.size(), 20u);
    EXPECT_NE(ready, loading);
    EXPECT_GT(r2 - l2, r1 - l1);   // the longer word covers more of the panel
    // A text longer than the panel is cut where the next letter would pass
    // the panel's end (the text, from 5 pixels in, narrower than the
    // window less 8): its last letters reach close to it and none beyond.
    int l3, r3;
    auto cut = textPixels("Loading the program and every one of its shared libraries", l3, r3);
    shot("statusbar-cut");
    EXPECT_GE(cut.size(), 40u);
    EXPECT_LT(r3, 5 + 200 - 8) << "drawn past the panel";
    EXPECT_GT(r3, 200 - 30) << "cut well before the panel's end: " << bar->getText();
}

namespace {
// Where a window stands among the screen's top windows (the window
// manager's frame around it counts): higher is nearer the front; -1 when
// not found.
int stackingPlace(Widget shell)
{
    Display *d = XtDisplay(shell);
    Window root = DefaultRootWindow(d), at = XtWindow(shell), parent = 0, up, *kids = nullptr;
    unsigned n = 0;
    for (;; at = parent) {
        if (!XQueryTree(d, at, &up, &parent, &kids, &n))
            return -1;
        if (kids)
            XFree(kids);
        if (parent == root)
            break;
    }
    if (!XQueryTree(d, root, &up, &parent, &kids, &n))
        return -1;
    int place = -1;
    for (unsigned i = 0; i < n; ++i)
        if (kids[i] == at)
            place = int(i);
    if (kids)
        XFree(kids);
    return place;
}
}  // namespace

// The list's top line, a window brought to the front and sent to the back
// (as the server stacks them), and a window's pending drawing done at once.
TEST_F(WidgetsGui, ListTopAndStackingHelpers)
{
    start();
    VDialog d(VFrame(10, 10, 200, 120), nullptr, "helpers");
    auto *list = new VListBox(VFrame(0, 0, 200, 120), &d, "l");
    d.show();
    ASSERT_TRUE(waitFor([&] { return viewable(list->list()); }));
    set_listbox_top_to(list->list(), 3);   // empty: nothing happens
    EXPECT_EQ(get_top_index(list->list()), 1);
    for (int i = 0; i < 10; i++)
        list->appendString(("item " + std::to_string(i)).c_str());
    set_listbox_top_to(list->list(), 3);
    EXPECT_EQ(get_top_index(list->list()), 3);
    set_listbox_top_to(list->list(), 11);   // beyond the last: ignored
    EXPECT_EQ(get_top_index(list->list()), 3);
    keep_window_on_top(nullptr);
    keep_window_on_bottom(nullptr);

    // A second window over the first, then the first kept on top and on
    // the bottom in turn.
    VDialog other(VFrame(60, 40, 200, 120), nullptr, "other");
    other.show();
    ASSERT_TRUE(waitFor([&] { return viewable(other.widget()) && stackingPlace(other.outer()) > stackingPlace(d.outer()); }));
    keep_window_on_top(d.outer());
    EXPECT_TRUE(waitFor([&] { return stackingPlace(d.outer()) > stackingPlace(other.outer()); }, 5000))
        << "kept on top, yet behind";
    keep_window_on_bottom(d.outer());
    EXPECT_TRUE(waitFor([&] { return stackingPlace(d.outer()) < stackingPlace(other.outer()); }, 5000))
        << "kept on the bottom, yet in front";

    // A label mapped while the program draws nothing: its text comes only
    // with the window's update, before the event loop runs again.
    VDialog third(VFrame(300, 300, 220, 80), nullptr, "update");
    auto *label = new VTextBox(VFrame(0, 0, 220, 80), &third, nullptr, StyleDefault, "WWWW MMMM");
    // The map heard on a connection of the test's own, not through the
    // event loop: the program's exposes stay pending.
    OwnWatch watch(display());
    third.show();
    XSync(notifier.display(), False);
    auto mapped = [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(notifier.display(), XtWindow(label->widget()), &a) && a.map_state == IsViewable;
    };
    ASSERT_TRUE(watch.waitFor(mapped, 5000));
    // The map's exposes were made before the server answers this round
    // trip, so they are in the queue once it returns.
    XSync(notifier.display(), False);
    EXPECT_FALSE(inkIn(label->widget(), 0, 0, 220, 80)) << "drawn before the update";
    update_window(third.widget());
    EXPECT_TRUE(inkIn(label->widget(), 0, 0, 220, 80)) << "the update drew nothing";
}

#include "navwidgets/icons.h"

namespace {
std::string xprop(const std::string &display, Window w)
{
    std::string out;
    FILE *p = popen(("DISPLAY=" + display + " xprop -id " + std::to_string(w) + " WM_ICON_NAME WM_HINTS 2>&1").c_str(),
                    "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}
}  // namespace

TEST_F(WidgetsGui, WindowIconsShareOnePictureAndNameTheKind)
{
    start();
    struct Case {
        int kind;
        const char *name;
    } cases[] = {{5, "\"Messages\""}, {24, "\"Call Tree\""}, {0, "\"Ruduvoz\""}, {99, "\"Ruduvoz\""}};
    Icons icons;   // no window manager yet: short names
    EXPECT_FALSE(icons.motifWm());
    std::vector<std::unique_ptr<VAppView>> views;
    for (auto &c : cases) {
        set_motif_resource(7);
        views.push_back(std::make_unique<VAppView>(VFrame(10, 10, 100, 100), StyleDefault));
        icons.setIconForView(views.back().get(), c.kind);
        waitFor(caughtUp);
        std::string props = xprop(display(), XtWindow(views.back()->outer()));
        EXPECT_NE(props.find("WM_ICON_NAME(STRING) = " + std::string(c.name)), std::string::npos) << props;
        EXPECT_NE(props.find("bitmap id # to use for icon"), std::string::npos) << props;
    }

    // Under a Motif window manager: the full names.
    Process::Options env;
    env.env = {{"DISPLAY", display()}, {"HOME", home_.path()}};
    // The manager tells it runs by a property of the root window, which
    // the watch hears change.
    OwnWatch watch(display());
    Process wm("mwm", {"/usr/bin/mwm"}, env);
    wm.start();
    bool up = watch.waitFor(
        [&] {
            notifier.yield();
            return XmIsMotifWMRunning(notifier.topLevel());
        },
        5000);
    ASSERT_TRUE(up) << wm.log();
    Icons full;
    set_motif_resource(7);
    VAppView view(VFrame(10, 10, 100, 100), StyleDefault);
    full.setIconForView(&view, 5);
    waitFor(caughtUp);
    std::string props = xprop(display(), XtWindow(view.outer()));
    EXPECT_NE(props.find("\"Ruduvoz Message View\""), std::string::npos) << props;
    wm.stop();
}

TEST_F(WidgetsGui, AMissingIconArchiveIsToldOnceAndWindowsGoOn)
{
    TempDir empty;
    mkdir((empty.path() + "/host").c_str(), 0755);
    mkdir((empty.path() + "/host/resource").c_str(), 0755);
    start();
    setenv("ZORVAN_BASE", empty.path().c_str(), 1);   // the resources are looked for here now
    int boxes = 0;
    Every closer(200, [&] {
        if (auto *r = dynamic_cast<VReport *>(notifier.currentModal())) {
            boxes++;
            r->ok();
        }
    });
    Icons icons;
    set_motif_resource(7);
    VAppView a(VFrame(10, 10, 100, 100), StyleDefault), b(VFrame(10, 10, 100, 100), StyleDefault);
    icons.setIconForView(&a, 5);
    icons.setIconForView(&b, 6);
    closer.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(faultLog().find("icons.vrf"), std::string::npos);
}

#include "navwidgets/iodialog.h"

namespace {
struct Prefs : IODialog {
    using IODialog::IODialog;
    int applied = 0, picked = -1;
    long apply(VObject &)
    {
        applied++;
        return 0;
    }
    long pick(VObject &o)
    {
        picked = static_cast<VListBox &>(o).selectedIndex();
        return 0;
    }
};
}  // namespace

TEST_F(WidgetsGui, DialogBuilderRecordsBindsAndLimitsItsControls)
{
    start();
    set_motif_resource(23);
    VString title("Source Preferences");
    // Asked to open past the bottom-right corner: moved onto the screen.
    auto *d = new Prefs(nullptr, 1200, 1000, 320, 260, &title);
    VShadeControl *group = d->create_shadecontrol(VFrame(5, 5, 310, 120));
    d->create_shadecontrol(VFrame(10, 60, 290, 4), group, 0);
    d->create_textbox(VFrame(10, 10, 120, 24), StyleDefault, "Tab width");
    VEditLine *tab = d->create_editline(VFrame(140, 10, 80, 28), StyleBorder);
    VRadioButton *r1 = d->create_radiobutton(VFrame(10, 70, 100, 26), StyleDefault, "Spaces", nullptr, 1);
    VRadioButton *r2 = d->create_radiobutton(VFrame(120, 70, 100, 26), StyleDefault, "Tabs", nullptr, 1);
    VRadioButton *other = d->create_radiobutton(VFrame(220, 70, 90, 26), StyleDefault, "Wrap", nullptr, 2);
    VCheckBox *numbers = d->create_checkbox(VFrame(10, 130, 200, 26), StyleDefault, "Line numbers", nullptr);
    VListBox *fonts = d->create_listbox(VFrame(10, 160, 200, 60), StyleDefault, methodOf(Prefs, pick), nullptr);
    VButton *apply = d->create_pushbutton(VFrame(220, 220, 90, 30), StyleDefault, "Apply", methodOf(Prefs, apply));
    EXPECT_EQ(d->shadecontrol_count, 2);
    EXPECT_EQ(d->shadecontrols[1], nullptr);   // inside the group box: counted, not recorded
    for (const char *f : {"fixed", "courier", "helvetica"})
        fonts->appendString(f);
    d->show();
    waitFor([&] { return viewable(apply->widget()) && caughtUp(); });
    int x, y, w, h;
    d->getAbs(&x, &y, &w, &h);
    EXPECT_LE(x + w, 1280);
    EXPECT_LE(y + h, 1024);

    click(other->widget());
    click(r1->widget());
    click(r2->widget());   // unchecks Spaces, leaves Wrap (another group)
    click(numbers->widget());
    click(tab->widget());
    xdo("type 8");
    click(apply->widget());
    waitFor([&] { return d->applied > 0 && caughtUp(); });
    Position fx, fy;
    XtTranslateCoords(fonts->list(), 20, 25, &fx, &fy);   // the second line
    xdo("mousemove " + std::to_string(fx) + " " + std::to_string(fy) + " click 1");
    waitFor([&] { return d->picked != -1 && caughtUp(); });
    shot("iodialog");
    EXPECT_FALSE(r1->isChecked());
    EXPECT_TRUE(r2->isChecked());
    EXPECT_TRUE(other->isChecked());
    EXPECT_TRUE(numbers->isChecked());
    EXPECT_STREQ(tab->getText(), "8");
    EXPECT_EQ(d->applied, 1);
    EXPECT_EQ(d->picked, 1);

    // Ten of a kind at most: the eleventh is refused and recorded.
    for (int i = 1; i < IODialog::kMax; i++)
        EXPECT_NE(d->create_textbox(VFrame(0, 0, 1, 1), StyleHidden, nullptr), nullptr);
    EXPECT_EQ(d->create_textbox(VFrame(0, 0, 1, 1), StyleHidden, nullptr), nullptr);
    EXPECT_EQ(d->textbox_count, 10);
    EXPECT_NE(faultLog().find("Too many text boxes in iodialog"), std::string::npos);
    EXPECT_TRUE(d->quit());
}
