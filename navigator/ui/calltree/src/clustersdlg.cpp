/*
 * Runs the dialog that edits, for each cluster, the views it is shown in and its colour, and for
 * all of them the choice of pictures and the spacing radius. The constructor only collects the
 * settings and the offered colours; create_controls must follow before the dialog is run or saved,
 * since savesettings reads the controls. Clicks and colour changes gather in change and changed,
 * which tell the display manager what to redraw on OK or Apply. The settings records are borrowed
 * and written in place.
 */
#include "navcalltree/clustersdlg.h"

#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displrecs.h>
#include <navkit/navkit.h>
#include <navwidgets/dialogbuttons.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <views/vnotifier.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern VClass VDialogCls;
V_DEFINE_CLASS(Clusters, VDialog)

namespace {
const char kSource[] = "clustersdlg";
const char kSettings[] = "clustersSettings";
const char kPosition[] = "Clusters dialog";

// The label keys of the offered colours, by number.
const char *const kColourLabels[kOfferedColours] = {
    "COL_RED_TXT",      "COL_BLUE_TXT",     "COL_GREEN_TXT",         "COL_MAGENTA_TXT", "COL_CYAN_TXT",
    "COL_TURQUOISE_TXT", "COL_SKYBLUE_TXT", "COL_PALEGREEN_TXT",     "COL_NAVYBLUE_TXT", "COL_DARKGREEN_TXT",
    "COL_DARKSLATEGREY_TXT", "COL_ORANGE_TXT", "COL_BLACK_TXT",      "COL_YELLOW_TXT",  "COL_WHITE_TXT"};
const char *const kGreyLabels[kOfferedGreys] = {"COL_WHITE_TXT", "COL_LIGHTGREY_TXT", "COL_GREY_TXT",
                                                "COL_MIDGREY_TXT", "COL_DARKGREY_TXT"};

// -1 until the profile has been read.
int alternate_choice = -1;

VCheckBox *row_box(VWindow *area, int x, int y, int on, Clusters *dialog, method m)
{
    auto *box = new VCheckBox(VFrame(x, y, 17, 17), area, nullptr, StyleAutoToggle, "");
    box->check(on != 0);
    // The handler is attached after the initial state is set, so filling in the box cannot be
    // taken for a user's change.
    box->uponClick(dialog, m);
    return box;
}
}  // namespace

// Only 0 and 1 are accepted. Another stored number, say 7, is reported and read as 0.
int read_cluster_bitmaps_alternate()
{
    int stored = profile_int(kSettings, "alternate", 0);
    if (stored == 0 || stored == 1)
        return stored;
    report_fault(kSource, __LINE__, "unknown alternate cluster pictures %d: the built-in pictures are used", stored);
    return 0;
}

int cluster_bitmaps_alternate()
{
    if (alternate_choice < 0)
        alternate_choice = read_cluster_bitmaps_alternate();
    return alternate_choice;
}

void set_cluster_bitmaps_alternate(int on) { alternate_choice = on ? 1 : 0; }

// Reads the leading digits and stops at the first other character: "25px" gives 25, while "", "-5"
// and a null pointer give 0. No digit is added once n has reached 1000000, so "12345678" gives
// 1234567 and the result stays below ten million, within an int.
int radius_from_text(const char *text)
{
    long n = 0;
    for (const char *p = text; p && isdigit(static_cast<unsigned char>(*p)) && n < 1000000; ++p)
        n = n * 10 + (*p - '0');
    return int(n);
}

Clusters::Clusters() = default;

Clusters::Clusters(VWindow *view, ClusterSpacing *spacing, DisplayMgr *dm, const char *title,
                   std::vector<ApplicationCluster *> settings)
    : VDialog(VFrame(100, 100, kWidth, kHeight), view, nullptr, StyleSizable | StyleCloseBox | StyleCaption | StyleHidden),
      spacing_(spacing), dm_(dm), settings_(std::move(settings)), monochrome_(notifier.isScreenMonochrome())
{
    if (title)
        setTitle(title);
    // The table is sized before add_colour fills it, because add_colour drops numbers outside it.
    // An entry's index is the colour number stored in clusterNoD.
    offered.resize(monochrome_ ? kOfferedGreys : kOfferedColours);
    for (int i = 0; i < int(offered.size()); ++i)
        add_colour(table_string(1, monochrome_ ? kGreyLabels[i] : kColourLabels[i]).c_str(), i);
}

Clusters::~Clusters() { hide(); }

// Usable only on a dialog made with new; the object is gone when the call returns.
int Clusters::free()
{
    delete this;
    return 1;
}

// The Enter key does what the OK button does. The argument is only there to fit the handler's
// signature.
int Clusters::enterHit()
{
    okclick(*this);
    return 1;
}

// The label is what the combo boxes show and what savesettings compares with; the second string is
// the colour or grey of that number.
void Clusters::add_colour(const char *label, int number)
{
    if (number < 0 || number >= int(offered.size()))
        return;
    offered[size_t(number)] = {label ? label : "",
                               monochrome_ ? ApplicationCluster::clusters_greys_str(number)
                                           : ApplicationCluster::colour_str(number)};
}

void Clusters::create_controls()
{
    realize();
    // The row area above the options area, both straight on the dialog:
    // the kit's panels stretch a single control over their whole area.
    const int options_top = kHeight - kOptionsBottom - kOptionsHeight;
    char face[256];
    profile_string("ClustersFont", "alternative", global_vizo_fontface, face, sizeof face);
    font_ = std::make_unique<VFont>(face, profile_int("ClustersFont", "fontsize", 12), false, false, 0, 0,
                                    pixel_point_size_equal("ClusterTitle", 1));

    const struct {
        const char *key;
        VFrame frame;
    } headings[] = {{"TC_CLUSTER_TXT", VFrame(20, 12, 60, 16)},   {"TC_REFERENCE_TXT", VFrame(150, 12, 60, 16)},
                    {"TC_CREATION_TXT", VFrame(180, 32, 60, 16)}, {"TC_ORDERED_TXT", VFrame(210, 48, 60, 16)},
                    {"TC_COLOR_TXT", VFrame(270, 48, 60, 16)}};
    for (auto &h : headings)
        new VTextBox(h.frame, this, nullptr, StyleDefault, table_string(1, h.key).c_str());

    // Each pass adds one control to every column, so index k in names, references, creations,
    // ordereds and colours belongs to settings_[k]. savesettings relies on this.
    int y = kFirstRow;
    for (ApplicationCluster *s : settings_) {
        names.push_back(new VTextBox(VFrame(20, y, 100, 30), this, nullptr, StyleDefault, s->name()));
        references.push_back(row_box(this, 150, y, s->showInFrefViewD, this, methodOf(Clusters, referenceclick)));
        creations.push_back(row_box(this, 180, y, s->showInTreeViewD, this, methodOf(Clusters, creationclick)));
        ordereds.push_back(row_box(this, 210, y, s->showInObjViewD, this, methodOf(Clusters, orderedclick)));
        auto *combo = new VComboBox(VFrame(270, y - 2, 150, 34), this);   // room for the longest label and its text
        for (const Colour &c : offered)
            combo->addItem(c.label.c_str());
        // A number this screen does not offer shows no colour.
        combo->putText(s->clusterNoD >= 0 && s->clusterNoD < int(offered.size())
                           ? offered[size_t(s->clusterNoD)].label.c_str()
                           : "");
        colours.push_back(combo);
        y += kRowStep;
    }

    alternate_box = new VCheckBox(VFrame(67, options_top + 8, 300, 20), this, nullptr, StyleAutoToggle,
                                  table_string(1, "TC_ALTERN_BITMAPS_TXT").c_str());
    alternate_box->check(get_use_alternate_bitmaps() != 0);
    alternate_box->uponClick(this, methodOf(Clusters, use_alternate_bitmaps_click));
    radius_box = new VEditBox(VFrame(67, options_top + 30, 50, 28), this);
    // radius_shown remembers the radius the box was filled with, so that savesettings can tell a
    // new value from one typed again.
    radius_shown = spacing_ ? spacing_->radius() : 0;
    radius_box->putText(std::to_string(radius_shown).c_str());
    // Filling the box from the program must not count as an edit, or saving would parse the radius
    // without the user having touched it.
    radius_box->setChanged(false);
    new VTextBox(VFrame(127, options_top + 34, 250, 25), this, nullptr, StyleDefault,
                 table_string(1, "TC_CLUSTER_SPACING_RADIUS_TXT").c_str());
    bottom_buttons(this, kHeight,
                   {{"PUSHBTTN_OK_TXT", 67, methodOf(Clusters, okclick), &ok_button},
                    {"PUSHBTTN_APPLY_TXT", 201, methodOf(Clusters, applyclick), &apply_button},
                    {"PUSHBTTN_CANCEL_TXT", 335, methodOf(Clusters, cancelclick), &cancel_button}});
    frameChildren();

    // The stored position, when the pointer would put the dialog partly off
    // the screen there, gives way to the nearest place on the screen.
    int x, y0, px, py;
    getsize(&x, &y0);
    notifier.getCursorPos(&px, &py);
    int cx = px, cy = py;
    keepOnScreen(&cx, &cy, kWidth, kHeight);
    if (cx != px || cy != py)
        move(cx, cy);
    else
        move(x, y0);
}

// Forgets the gathered changes, so a later OK does not redraw for what Apply has already drawn.
void Clusters::clear_flags()
{
    change = ClusterSettingsChange();
    changed = false;
}

// Marks the kind of view to redraw and that there is something to redraw at all. The setting
// itself is written only in savesettings, and a box clicked twice still counts as changed.
long Clusters::referenceclick(VObject &)
{
    change.reference = changed = true;
    return 1;
}

long Clusters::creationclick(VObject &)
{
    change.creation = changed = true;
    return 1;
}

long Clusters::orderedclick(VObject &)
{
    change.ordered = changed = true;
    return 1;
}

long Clusters::use_alternate_bitmaps_click(VObject &)
{
    int on = alternate_box->isChecked() ? 1 : 0;
    // The new choice takes effect at the click, for the whole program; the profile is written
    // later, by savesettings. The pictures appear in all three kinds of view, hence the three
    // flags.
    if (on != cluster_bitmaps_alternate()) {
        set_cluster_bitmaps_alternate(on);
        change.reference = change.creation = change.ordered = changed = true;
    }
    return 1;
}

// Beyond the three views this sets colours, which sets a colour change apart from a change of
// pictures.
void Clusters::colourchanged() { change.reference = change.creation = change.ordered = change.colours = changed = true; }

// Copies the controls into the settings records and stores them. It can still set changed, through
// colourchanged, so okclick and applyclick must call it before they test that flag.
int Clusters::savesettings()
{
    for (size_t k = 0; k < settings_.size(); ++k) {
        ApplicationCluster *s = settings_[k];
        s->showInFrefViewD = references[k]->isChecked() ? 1 : 0;
        s->showInTreeViewD = creations[k]->isChecked() ? 1 : 0;
        s->showInObjViewD = ordereds[k]->isChecked() ? 1 : 0;
        std::string text = colours[k]->getText();
        // The colour is found by its label. With 2 stored and the label of number 5 chosen,
        // colourchanged runs and clusterNoD becomes 5. A text that matches no label, such as the
        // empty one for a number this screen lacks, leaves the stored number alone.
        for (int n = 0; n < int(offered.size()); ++n)
            if (offered[size_t(n)].label == text) {
                if (n != s->clusterNoD)
                    colourchanged();
                s->clusterNoD = n;
                break;
            }
        // Kept with the application's settings at once.
        Cluster(s).savesettings();
    }
    if (appinfo && appinfo->get_appini() && appinfo->get_appini()[0])
        FlushProfile(appinfo->get_appini());
    save_useAlternateBitmaps();
    // The radius is taken only from an edited box, and the clusters are placed again only if the
    // number differs: with 100 shown, typing 120 places them, typing 100 again does not.
    if (radius_box->changed()) {
        int r = radius_from_text(radius_box->getText());
        if (r != radius_shown && spacing_)
            spacing_->set_radius_and_place(r);
        radius_shown = r;
        radius_box->setChanged(false);
    }
    return 1;
}

void Clusters::save_useAlternateBitmaps()
{
    profile_write(kSettings, "alternate", alternate_box->isChecked() ? "1" : "0");
}

// The position and the settings are saved while the dialog is still up; the redrawing waits until
// the modal state has ended.
long Clusters::okclick(VObject &)
{
    savesize();
    savesettings();
    endModal();
    if (changed && dm_) {
        // The busy period lasts as long as this object, that is until the redrawing returns.
        EggTimerPeriod busy;
        dm_->redraw_for_new_cluster_settings(change);
    }
    return 1;
}

long Clusters::applyclick(VObject &)
{
    savesettings();
    if (changed && dm_) {
        EggTimerPeriod busy;
        dm_->redraw_for_new_cluster_settings(change);
        // Back to the modal cursor the busy period took from the views.
        dm_->reset_cursor(18);
        dm_->set_cursor(18);
    }
    // Cleared because the dialog stays open: the next OK or Apply must redraw only for changes
    // made from here on.
    clear_flags();
    return 1;
}

// The check boxes and colours of the rows are dropped simply because savesettings is not called.
long Clusters::cancelclick(VObject &)
{
    clear_flags();
    endModal();
    return 1;
}

// Only the position is kept between runs; the size comes from kWidth and kHeight.
void Clusters::getsize(int *x, int *y) { profile_position(kPosition, x, y); }

void Clusters::savesize() { save_profile_position(this, kPosition); }
