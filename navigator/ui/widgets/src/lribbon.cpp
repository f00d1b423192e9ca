/*
 * Builds ribbons of check boxes that show and change the on/off options held as short fields of an
 * ApplicationConfig. Constant tables tie each option key to its field and to its box's label, tip
 * and place. A ribbon first collects its box descriptions, then creates the widgets and ticks them
 * from the current record. A click goes through preference_store_setting, which writes to a
 * dialog's record if there is one and otherwise to the application's, which is then sent and
 * saved. MVRibbons keeps three such ribbons in one place beside a narrow switcher bar and shows
 * one at a time.
 */
#include "navwidgets/lribbon.h"
#include "navwidgets/cbars.h"
#include "navwidgets/panel.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>
#include <views/vprint.h>

#include <Xm/Xm.h>

#include <cstring>

namespace {

// Option keys and the configuration field each names.
struct OptionField {
    const char *key;
    // A pointer to member, so that one table serves whichever record is being edited, the dialog's
    // or the application's.
    short ApplicationConfig::*field;
};
// Every key used in kRun, kStop and kView must have an entry here. A box whose key is missing
// would start unticked and its clicks would store nothing.
const OptionField kFields[] = {
    {"O_VHA", &ApplicationConfig::hidden},     {"O_VASE", &ApplicationConfig::string},
    {"O_VAM", &ApplicationConfig::aggregate},  {"O_VBM", &ApplicationConfig::base},
    {"O_VOP", &ApplicationConfig::ptr_val},    {"O_BIA", &ApplicationConfig::break_ptr},
    {"O_BDC", &ApplicationConfig::break_dwc},  {"O_BDA", &ApplicationConfig::break_dwa},
    {"O_SCF", &ApplicationConfig::ExFC},       {"O_SDF", &ApplicationConfig::ExFD},
    {"O_SMF", &ApplicationConfig::ExFM},       {"O_SGF", &ApplicationConfig::ExFG},
    {"O_SHO", &ApplicationConfig::ExOH},       {"O_SAO", &ApplicationConfig::ExOA},
    {"O_SSO", &ApplicationConfig::ExOS},       {"O_STO", &ApplicationConfig::ExOT},
    {"O_SBO", &ApplicationConfig::ExOB},       {"O_SMO", &ApplicationConfig::ExOAG},
};

// A check box of a ribbon: key, label and tip keys, and its places in the
// two layouts (J: Japanese with the gothic face).
struct BoxSpec {
    const char *key, *label, *tip;
    // Each layout gives x, y, width and height, in the order in which cb_add takes them.
    int n[4], j[4];
};
// Boxes stand in columns of two. In the normal layout the first column starts at x 20 and is 86
// wide, so the second starts at 106; the rows are at y 2 and 22.
const BoxSpec kRun[] = {
    {"O_SCF", "CONSTRUCTORS_CB_TXT", "CONSTRUCTORS_BTTN_MSG", {20, 2, 86, 20}, {0, 0, 140, 22}},
    {"O_SDF", "DESTRUCTORS_CB_TXT", "DESTRUCTORS_BTTN_MSG", {20, 22, 86, 20}, {0, 18, 140, 22}},
    {"O_SMF", "MEMBERS_CB_TXT", "MEMBERS_BTTN_MSG", {106, 2, 70, 20}, {140, 0, 110, 22}},
    {"O_SGF", "GLOBALS_CB_TXT", "GLOBALS_BTTN_MSG", {106, 22, 70, 20}, {140, 18, 110, 22}},
    {"O_SHO", "HEAP_CB_TXT", "HEAP_BTTN_MSG", {202, 2, 50, 20}, {250, 0, 70, 22}},
    {"O_SAO", "AUTOS_CB_TXT", "AUTOS_BTTN_MSG", {202, 22, 50, 20}, {250, 18, 70, 22}},
    {"O_SSO", "STATIC_CB_TXT", "STATIC_BTTN_MSG", {252, 2, 50, 20}, {320, 0, 70, 22}},
    {"O_STO", "TEMP_CB_TXT", "TEMP_BTTN_MSG", {252, 22, 50, 20}, {320, 18, 70, 22}},
    {"O_SBO", "BASE_CB_TXT", "BASE_BTTN_MSG", {302, 2, 50, 20}, {390, 0, 70, 22}},
    {"O_SMO", "AGGR_CB_TXT", "AGGR_BTTN_MSG", {302, 22, 50, 20}, {390, 18, 70, 22}},
};
const BoxSpec kStop[] = {
    {"O_BIA", "STOP_IA_CB_TXT", "STOP_IA_BTTN_MSG", {20, 2, 160, 20}, {0, 0, 260, 22}},
    {"O_BDC", "STOP_DC_CB_TXT", "STOP_DC_BTTN_MSG", {20, 22, 160, 20}, {0, 18, 260, 22}},
    {"O_BDA", "STOP_DA_CB_TXT", "STOP_DA_BTTN_MSG", {180, 2, 160, 20}, {260, 0, 260, 22}},
    {"O_VOP", "VALID_PTR_CB_TXT", "VALID_PTR_BTTN_MSG", {180, 22, 160, 20}, {260, 18, 260, 22}},
};
const BoxSpec kView[] = {
    {"O_VHA", "VIEW_HA_CB_TXT", "VIEW_HA_BTTN_MSG", {20, 2, 156, 20}, {0, 0, 200, 22}},
    {"O_VASE", "VIEW_ASE_CB_TXT", "VIEW_ASE_BTTN_MSG", {20, 22, 156, 20}, {0, 18, 200, 22}},
    {"O_VBM", "VIEW_BM_CB_TXT", "VIEW_BM_BTTN_MSG", {186, 2, 156, 20}, {200, 0, 200, 22}},
    {"O_VAM", "VIEW_AM_CB_TXT", "VIEW_AM_BTTN_MSG", {186, 22, 156, 20}, {200, 18, 200, 22}},
};

// Both conditions must hold: Japanese with another face uses the normal layout. The face pointer
// may be null and is tested before strstr reads it, and the match is case-sensitive.
bool japaneseLayout() { return vizo_for_japanese() && uniglobal_vizo_fontface && strstr(uniglobal_vizo_fontface, "gothic"); }

void addBoxes(LRibbon &r, const BoxSpec *specs, int n)
{
    bool j = japaneseLayout();
    for (int i = 0; i < n; i++) {
        const int *p = j ? specs[i].j : specs[i].n;
        // Labels come from table 1 and tips from table 2. A missing text yields its key, so a box
        // is never left without a label.
        r.cb_add(p[0], p[1], p[2], p[3], specs[i].key, table_text(1, specs[i].label), table_text(2, specs[i].tip));
    }
}

// Stands in while the application supplies no record, so that the code below can read and write
// options without testing for one.
ApplicationConfig fallbackConfig;

}  // namespace

// The one set of hooks that connects the ribbons to the application. Any of them may be empty, so
// each is tested before it is called.
RibbonSettings &ribbon_settings()
{
    static RibbonSettings s;
    return s;
}

// Gives the address of the field inside the given record, for example that of hidden for O_VHA, so
// it is valid only as long as the record. A null record, a null key or an unknown key gives null,
// which callers must test.
short *config_field(ApplicationConfig *config, const char *key)
{
    if (!config || !key)
        return nullptr;
    for (const OptionField &f : kFields)
        if (strcmp(f.key, key) == 0)
            return &(config->*f.field);
    return nullptr;
}

static ApplicationConfig *applicationConfig()
{
    RibbonSettings &s = ribbon_settings();
    ApplicationConfig *c = s.applicationConfig ? s.applicationConfig() : nullptr;
    return c ? c : &fallbackConfig;
}

// Stores one option as 0 or 1. Ticking O_SCF while a dialog has a record sets ExFC there and
// stops; without a dialog it sets ExFC in the application's record, then sends it, saves the
// preferences and updates the filter report.
void preference_store_setting(const char *key, int on)
{
    RibbonSettings &s = ribbon_settings();
    ApplicationConfig *dialog = s.dialogConfig ? s.dialogConfig() : nullptr;
    ApplicationConfig *target = dialog ? dialog : applicationConfig();
    if (short *field = config_field(target, key))
        *field = short(on ? 1 : 0);
    if (dialog)
        return;   // the dialog sends and saves when it is confirmed
    if (s.send)
        s.send(target);
    if (s.savePreferences)
        s.savePreferences();
    if (s.filterReportUpdate)
        s.filterReportUpdate();
}

// A dialog's ribbons show the record they edit (the Preferences dialog's,
// read from the application's settings); the main window's, the
// database's.
int preference_initially_checked(const char *key)
{
    RibbonSettings &s = ribbon_settings();
    ApplicationConfig *dialog = s.dialogConfig ? s.dialogConfig() : nullptr;
    short *field = config_field(dialog ? dialog : applicationConfig(), key);
    // An unknown key counts as off. The field's value is returned as it is, and check() treats
    // anything but zero as ticked.
    return field ? *field : 0;
}

// Check boxes.

int LVCheckBox::mouseEnter(int)
{
    if (controlbars && controlbars->statusbar && owner)
        controlbars->statusbar->set_caption(owner->tooltip.c_str());
    return 1;
}

int LVCheckBox::mouseExit(int)
{
    if (controlbars && controlbars->statusbar)
        controlbars->statusbar->set_caption("");
    return 1;
}

long LVCheckBox::box_clicked(VObject &)
{
    // The toolkit has already changed the box when this runs, so isChecked() gives the new state
    // to store.
    if (owner)
        preference_store_setting(owner->key, isChecked() ? 1 : 0);
    return 1;
}

// Copies the label and the tip, but keeps only the pointer to the key, which must therefore
// outlive the box. The literals in the tables do. The widget itself is made later, in create().
void LCheckBox::setup_data(int x, int y, int w, int h, const char *key_, const GString *label_, const GString *tip)
{
    key = key_;
    frame = VFrame(x, y, w, h);
    label = table_string_of(label_);
    tooltip = table_string_of(tip);
}

void LCheckBox::create(VWindow *parent_, VFont *font, VBrush *brush)
{
    parent = parent_;
    box = new LVCheckBox(frame, parent);
    // The link back to this description is what the mouse and click handlers use to find the tip
    // and the key; without it they do nothing with either.
    box->owner = this;
    box->setName(key);
    box->putText(label.c_str());
    // Beside its box, as in every dialog: Motif centres a toggle's label
    // in its width, far from the box in a wide one.
    navwidgets::label_beside_box(box);
    navwidgets::setControlFont(box, font);
    box->setBackground(brush, 1);
    box->uponClick(box, methodOf(LVCheckBox, box_clicked));
}

void LCheckBox::check(int on)
{
    // There is no widget before create(), and until then the call has no effect.
    if (box)
        box->check(on != 0);
}

void LCheckBox::enable(int on)
{
    if (box)
        box->enable(on != 0);
}

// Ribbons.

LRibbon::~LRibbon()
{
    delete font;
    delete brush;
    delete_checkboxes();
}

// Sets the default place and font, then lets the profile's RibbonFont section override the font.
// Each default is passed along with the query, so an absent entry keeps it: in Japanese the size
// is 14 unless ptsize says otherwise.
void LRibbon::setup_data()
{
    frame = VFrame(26, 61, 100, 44);
    point_size = vizo_for_japanese() ? 14 : 10;
    font_face = uniglobal_vizo_fontface ? uniglobal_vizo_fontface : "";
    bold = 0;
    // The face may be as long as the profile's line: read it whole.
    char face[1024];
    profile_string("RibbonFont", "alternative", font_face.c_str(), face, sizeof face);
    font_face = face;
    bold = profile_int("RibbonFont", "bold", bold);
    point_size = profile_int("RibbonFont", "ptsize", point_size);
}

void LRibbon::setup_data(int height)
{
    setup_data();
    // Only the height differs; the place and width keep their defaults, and the font is still read
    // from the profile.
    frame.h = height;
}

void LRibbon::setup_data(int x, int y, int width)
{
    setup_data();
    frame.x = x, frame.y = y, frame.w = width;
}

void LRibbon::cb_add(int x, int y, int w, int h, const char *key, const GString *label, const GString *tooltip)
{
    // The array is fixed in size, so a box beyond MaxBoxes is reported and dropped instead of
    // being written past the end.
    if (nboxes >= MaxBoxes) {
        report_fault("lribbon", __LINE__, "check box %s: a ribbon holds %d", key, MaxBoxes);
        return;
    }
    boxes[nboxes] = new LCheckBox;
    boxes[nboxes++]->setup_data(x, y, w, h, key, label, tooltip);
}

void LRibbon::create(VWindow *parent_)
{
    parent = parent_;
    sibling = nullptr;
    create();
}

void LRibbon::create(VWindow *parent_, VWindow *sibling_)
{
    parent = parent_;
    sibling = sibling_;
    create();
}

// The order matters: the base class makes the tool bar that parents the boxes, the boxes need the
// font and brush, and ticking them needs their widgets. The ribbon ends up hidden, and whoever
// owns it decides when to show it.
void LRibbon::create()
{
    LToolBar::create(parent);
    // Frees the font of an earlier create(), as is done for the brush below; on the first call
    // there is nothing to free.
    delete font;
    font = new VFont(font_face.c_str(), point_size, bold != 0, false, 0, 0, pixel_point_size_equal("CheckBox", 1));
    // The boxes blend with the window they sit on.
    VColor back(192, 192, 192);
    // The background is read from the parent's own widget, so a colour set through resources is
    // followed too. Without a parent widget the light grey above is used.
    if (Widget w = parent ? parent->container() : nullptr) {
        Pixel p = 0;
        XtVaGetValues(w, XmNbackground, &p, NULL);
        back = VColor::fromPixel(p);
    }
    delete brush;
    brush = new VBrush(VBrush::Solid, back, back);
    create_checkboxes();
    setup_initial_settings();
    attach();
    hide();
}

void LRibbon::create_checkboxes()
{
    for (int i = 0; i < nboxes; i++)
        boxes[i]->create(toolbar, font, brush);
}

void LRibbon::delete_checkboxes()
{
    for (int i = 0; i < nboxes; i++) {
        delete boxes[i];
        boxes[i] = nullptr;
    }
    // With the count back at zero, a second call does nothing and cb_add can start again from the
    // first slot.
    nboxes = 0;
}

// Every box follows the record, off as well as on: after a reset to the
// defaults a box the user had ticked is cleared with its option.
void LRibbon::setup_initial_settings()
{
    for (int i = 0; i < nboxes; i++)
        boxes[i]->check(preference_initially_checked(boxes[i]->key));
}

// Finds a box by comparing key texts, not pointers. A null key or one this ribbon does not have
// gives null.
LCheckBox *LRibbon::checkbox(const char *key) const
{
    for (int i = 0; key && i < nboxes; i++)
        if (strcmp(boxes[i]->key, key) == 0)
            return boxes[i];
    return nullptr;
}

void LRibbon::set_enabled(int on)
{
    for (int i = 0; i < nboxes; i++)
        boxes[i]->enable(on);
}

void LRibbon::attach()
{
    if (!toolbar)
        return;
    // With a sibling the ribbon hangs below it; without one it sits at the top of the frame.
    // Either way it spans the full width.
    if (sibling)
        toolbar->attachWin(AttachTop, sibling, AttachWindow, 0);
    else
        toolbar->attachWin(AttachTop, AttachFrame, 0);
    toolbar->attachWin(AttachLeft, AttachFrame, 0);
    toolbar->attachWin(AttachRight, AttachFrame, 0);
}

// The count is taken from the table itself, so a row added to it needs no change here, as long as
// the total stays within MaxBoxes.
void MVRibbon::run_cb_add() { addBoxes(*this, kRun, int(std::size(kRun))); }
void MVRibbon::stop_cb_add() { addBoxes(*this, kStop, int(std::size(kStop))); }
void MVRibbon::view_cb_add() { addBoxes(*this, kView, int(std::size(kView))); }

// Each of these set-up methods appends its boxes to those already there, so one call per ribbon is
// enough; a second would add the same boxes again. They must run before create(), which makes
// widgets only for the boxes it finds.
void MVRibbon::setup_run_options()
{
    LRibbon::setup_data();
    run_cb_add();
}
void MVRibbon::setup_stop_options()
{
    LRibbon::setup_data();
    stop_cb_add();
}
void MVRibbon::setup_view_options()
{
    LRibbon::setup_data();
    view_cb_add();
}
void MVRibbon::setup_run_options(int x, int y, int w)
{
    LRibbon::setup_data(x, y, w);
    run_cb_add();
}
void MVRibbon::setup_stop_options(int x, int y, int w)
{
    LRibbon::setup_data(x, y, w);
    stop_cb_add();
}
void MVRibbon::setup_view_options(int x, int y, int w)
{
    LRibbon::setup_data(x, y, w);
    view_cb_add();
}

// Places the ribbon to the right of its sibling, which for the switcher's ribbons is the switcher
// bar, and under the main tool bar when there is one.
void MVRibbon::attach()
{
    if (!toolbar)
        return;
    toolbar->attachWin(AttachRight, AttachFrame, 0);
    toolbar->attachWin(AttachLeft, sibling, AttachWindow, 0);
    if (controlbars && controlbars->toolbar && controlbars->toolbar->window())
        toolbar->attachWin(AttachTop, controlbars->toolbar->window(), AttachWindow, 0);
    else
        toolbar->attachWin(AttachTop, AttachFrame, 0);
}

// The switcher bar.

MVRibbons::MVRibbons()
{
    // The three ribbons exist from here until the destructor, so the other methods use them
    // without testing for null.
    for (auto &r : ribbons)
        r = new MVRibbon;
}

MVRibbons::~MVRibbons()
{
    for (auto &r : ribbons)
        delete r;
}

void MVRibbons::setup_data()
{
    // The bar is 26 wide from x 0, and a ribbon's default frame starts at x 26 with the same top
    // and height, so the two sit side by side.
    frame = VFrame(0, 61, 26, 44);
    ribbons[0]->setup_run_options();
    ribbons[1]->setup_stop_options();
    ribbons[2]->setup_view_options();
    b_add("RibbonUpBtn", table_text(2, "MAIN_UP_BTTN_MSG"), 6, 6, 0);
    b_add("RibbonDnBtn", table_text(2, "MAIN_DN_BTTN_MSG"), 6, 18, 0);
    // Comes after the b_add calls because it loads the bitmaps only of buttons already added.
    LToolBar::setup_data();
}

void MVRibbons::create(VWindow *parent_)
{
    // The bar has to exist first, since it is passed to each ribbon as the sibling to attach to.
    LToolBar::create(parent_);
    current = 0;
    for (auto &r : ribbons)
        r->create(parent_, toolbar);
    // Each ribbon hid itself at the end of its create(), so only the first one becomes visible.
    ribbons[0]->show();
    shown = 1;
    // The arrows get their callbacks only if the control bars exist by now; otherwise they are
    // created without any.
    if (controlbars) {
        if (LToolBarButton *b = button("RibbonUpBtn"))
            b->set_callback(controlbars->callbacks, methodOf(MVCallBacks, next_ribbon));
        if (LToolBarButton *b = button("RibbonDnBtn"))
            b->set_callback(controlbars->callbacks, methodOf(MVCallBacks, previous_ribbon));
    }
}

void MVRibbons::attach()
{
    if (!toolbar)
        return;
    if (controlbars && controlbars->toolbar && controlbars->toolbar->window())
        toolbar->attachWin(AttachTop, controlbars->toolbar->window(), AttachWindow, 0);
    else
        toolbar->attachWin(AttachTop, AttachFrame, 0);
    toolbar->attachWin(AttachLeft, AttachFrame, 0);
}

void MVRibbons::set_enabled(int on)
{
    for (auto &r : ribbons)
        r->set_enabled(on);
}

void MVRibbons::show()
{
    // The bar and the current ribbon are shown and hidden together; the other two ribbons stay
    // hidden.
    ribbons[current]->show();
    shown = 1;
    LToolBar::show();
}

void MVRibbons::hide()
{
    ribbons[current]->hide();
    shown = 0;
    LToolBar::hide();
}

void MVRibbons::set_next_ribbon()
{
    ribbons[current]->hide();
    // Wraps from the last ribbon to the first: from 2, (2 + 1) % 3 gives 0.
    current = (current + 1) % 3;
    ribbons[current]->show();
}

void MVRibbons::set_previous_ribbon()
{
    ribbons[current]->hide();
    // Zero is handled apart because 0 - 1 would give an index before the array; the first ribbon
    // is followed by the last, 2.
    current = current == 0 ? 2 : current - 1;
    ribbons[current]->show();
}

// Searches all three ribbons, hidden ones included, and returns the first match.
LCheckBox *MVRibbons::checkbox(const char *key) const
{
    for (auto &r : ribbons)
        if (LCheckBox *b = r->checkbox(key))
            return b;
    return nullptr;
}
