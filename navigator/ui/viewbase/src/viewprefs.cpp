/*
 * Runs the dialogs that edit a view's scrolling, spacing and reference choices, and the ones that
 * bring hidden objects and classes back. The constructor loads the dialog from an archive by kind,
 * binds its controls by name and marks it loaded; without that mark setup() and doModal() do
 * nothing. Values travel from the profile into the controls, and on OK, Apply or Enter through
 * savesettings(), which checks them, writes them back and tells the hooks. Callers run setup()
 * before doModal(), since only setup() fills the list of hidden things.
 */
#include "navviewbase/viewprefs.h"

#include <appdb/appdb.h>
#include <appstate/settings.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>
#include <views/vrsc.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kSource[] = "viewpref";
const char kArchive[] = "viewpref.vrf";
// The reference choices are kept in this one section, whatever section the dialog was opened for.
const char kRefSection[] = "Preferences dialog";

// titleKey is looked up in string table 0 and dialog names the resource in the archive. Several
// kinds share one resource, so the rows differ mainly in their titles.
struct KindInfo {
    const char *titleKey;
    const char *dialog;
};
// By kind, 1 to 10.
const KindInfo kKinds[] = {
    {"REFERENCE_VIEW_PREFS_TITLE", "ReferenceViewPreferences"},
    {"CREATION_VIEW_PREFS_TITLE", "ObjectViewPreferences"},
    {"ORDERED_VIEW_PREFS_TITLE", "ObjectViewPreferences"},
    {"CLASS_VIEW_PREFS_TITLE", "ClassViewPreferences"},
    {"REFERENCE_REPLAY_PREFS_TITLE", "ReplayViewPreferences"},
    {"CREATION_REPLAY_PREFS_TITLE", "ReplayViewPreferences"},
    {"ORDERED_REPLAY_PREFS_TITLE", "ReplayViewPreferences"},
    {"REVEAL_REFERENCE_OBJECTS", "RevealHiddenObjects"},
    {"REVEAL_CREATION_OBJECTS", "RevealHiddenObjects"},
    {"REVEAL_ORDERED_OBJECTS", "RevealHiddenObjects"},
};

// A null section counts as not a class section, so the limits below fall to their second set.
bool isClassSection(const char *section)
{
    return section && (!strcmp(section, "ClassView") || !strcmp(section, "LimitedClassView"));
}

// A layout number's limits and default in one kind of section.
struct Limits {
    int low, high, def;
};
// Limits include both ends. A spacing of 50 is accepted in "ClassView" (2 to 100) but refused in
// other sections (80 to 200).
Limits deltayLimits(const char *s) { return isClassSection(s) ? Limits{2, 100, 5} : Limits{80, 200, 80}; }
Limits deltaxLimits(const char *s) { return isClassSection(s) ? Limits{2, 100, 10} : Limits{80, 200, 80}; }
// Serves two settings that share the third layout field: the class box height in class sections,
// the visible stack depth elsewhere.
Limits thinggyLimits(const char *s) { return isClassSection(s) ? Limits{5, 100, 15} : Limits{1, 50, 5}; }
// Only the lower end can refuse a number, as wholeNumber() already turns away what exceeds
// INT_MAX. savesettings() repeats the lower end as its own test, so change both together.
const Limits kAmount{1, INT_MAX, 30};

// A whole decimal number of digits alone; false for anything else
// (empty, signs, trailing text, too large).
bool wholeNumber(const char *text, int *value)
{
    // On false *value is left untouched, so callers may read it only after a true result.
    if (!text || !*text)
        return false;
    // strtol would accept leading blanks, a sign or trailing text; this loop refuses them first.
    // "12a" and "-5" fail here, while "007" passes and gives 7.
    for (const char *p = text; *p; p++)
        if (*p < '0' || *p > '9')
            return false;
    // strtol reports overflow through errno, which it never clears itself. Where long is 64 bits,
    // 4294967296 converts without an error and is caught by the INT_MAX test instead.
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (errno || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}

std::string profileText(const char *section, const char *key, const char *def)
{
    // The return converts the buffer to a std::string, so the caller gets a copy that outlives it.
    char b[32];
    profile_string(section, key, def, b, sizeof b);
    return b;
}

// A number from the profile, or the default when the text is none or is
// outside the limits.
int profileNumber(const char *section, const char *key, const Limits &l)
{
    // Left unset on purpose: the && below reads v only once wholeNumber() has filled it. A bad
    // number gives the default, not the nearest limit: a deltay of 250 outside the class sections
    // becomes 80, not 200.
    int v;
    std::string t = profileText(section, key, std::to_string(l.def).c_str());
    return wholeNumber(t.c_str(), &v) && v >= l.low && v <= l.high ? v : l.def;
}

// The result points into the table's own string or is the fallback itself, so nothing is to be
// freed. A null fallback comes back as null, which lets the constructor tell that a title is
// missing.
const char *table(int t, const char *key, const char *fallback)
{
    const GString *g = GStringTables::GetGString(t, key);
    return g && g->text() ? g->text() : fallback;
}

// Takes null quietly, because dynamic_cast of a null pointer gives null; findControls() relies on
// this for controls a dialog lacks. The present text is the fallback, so a missing translation
// leaves the control as the archive made it.
void label(VWindow *w, const char *key)
{
    if (auto *c = dynamic_cast<VControl *>(w))
        c->putText(table(1, key, c->getText()));
}

}  // namespace

V_DEFINE_CLASS(ViewPreferences, VDialog)

ViewPreferences::ViewPreferences(VWindow *view, int kind, const char *section, ApplicationDatabase *db, Hooks hooks)
    : VDialog(VFrame(0, 0, 0, 0), view, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder | StyleHidden),
      view_(view), db_(db), hooks_(std::move(hooks)), kind_(kind), section_(section ? section : "")
{
    // Must come before the table is indexed with kind_ - 1. Leaving here, as at the other early
    // returns, skips the setting of loaded_.
    if (kind_ < ReferenceView || kind_ > RevealOrdered) {
        report_fault(kSource, __LINE__, "view preferences of unknown kind %d", kind_);
        return;
    }
    const KindInfo &info = kKinds[kind_ - 1];
    const char *path = fullpath_for_res(kArchive);
    VRscArchiver archive(path);
    if (!archive.open(2)) {
        cannot_access_archive(path, view);
        return;
    }
    VObject *got = archive.getObject(VString(info.dialog), this, &VDialogCls, view);
    archive.close();
    if (!got) {
        report_fault(kSource, __LINE__, "getObject failed");
        return;
    }
    realize();
    findControls();
    if (!ok_to_setup()) {
        report_fault(kSource, __LINE__, "findWindow failed");
        return;
    }
    // Has to be set before getsettings(), which returns at once while the dialog is not loaded.
    loaded_ = true;
    getsettings();
    // The translated title; without the tables the archive's own stays.
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT");
    // Without TITLE_FORMAT, or when formatting yields no text, the bare name becomes the title.
    if (const char *name = table(0, info.titleKey, nullptr)) {
        GString title;
        if (format)
            title.gsprintf(format, name);
        setTitle(format && title.text() ? title.text() : name);
    }
    // At the pointer, kept on the screen.
    int px = 0, py = 0;
    notifier.getCursorPos(&px, &py);
    keepOnScreen(&px, &py, frame().w, frame().h);
    move(px, py);
}

ViewPreferences::~ViewPreferences() = default;

// Looks up every control any kind may have, so some stay null in each dialog; ok_to_setup() then
// decides whether the needed ones are there. The casts lean on the class handed to findWindow().
void ViewPreferences::findControls()
{
    // The index is the scroll method throughout: 0 none, 1 jump, 2 smooth. get_scroll_method() and
    // the words written by savesettings() use the same order.
    static const char *const scrollNames[3] = {"NoScrollingCheckBox", "JumpScrollingCheckBox",
                                               "SmoothScrollingCheckBox"};
    static const char *const scrollLabels[3] = {"NO_SCROLLING_TXT", "JUMP_SCROLLING_TXT", "SMOOTH_SCROLLING_TXT"};
    static const char *const layoutLabels[3] = {"VERTICAL_SPACING_TXT", "HORIZONTAL_SPACING_TXT",
                                                "VISIBLE_STACK_DEPTH_TXT"};
    const method scrollClicks[3] = {methodOf(ViewPreferences, noscrolling_click),
                                    methodOf(ViewPreferences, jumpscrolling_click),
                                    methodOf(ViewPreferences, smoothscrolling_click)};
    for (int i = 0; i < 3; i++) {
        scrollBox[i] = static_cast<VCheckBox *>(findWindow(scrollNames[i], &VCheckBoxCls));
        label(scrollBox[i], scrollLabels[i]);
        if (scrollBox[i])
            scrollBox[i]->uponClick(this, scrollClicks[i]);
        // Control names count from 1, so index 0 is "LayoutTextBox1" and "LayoutEditLine1". Index
        // 0 is deltay, 1 is deltax and 2 is the box height or stack depth, as in layout_ and
        // savesettings().
        std::string n = std::to_string(i + 1);
        layoutLabel[i] = static_cast<VTextBox *>(findWindow(("LayoutTextBox" + n).c_str(), &VTextBoxCls));
        layoutEdit[i] = static_cast<VEditLine *>(findWindow(("LayoutEditLine" + n).c_str(), &VEditLineCls));
        label(layoutLabel[i], i == 2 && kind_ == ClassView ? "CLASS_BOX_HEIGHT_TXT" : layoutLabels[i]);
    }
    incrementLabel = static_cast<VTextBox *>(findWindow("ScrollingIncrementTextBox", &VTextBoxCls));
    label(incrementLabel, "SCROLLING_INCREMENT_TXT");
    incrementEdit = static_cast<VEditLine *>(findWindow("ScrollingIncrementEditLine", &VEditLineCls));
    struct Radio {
        VRadioButton **field;
        const char *name, *text;
        method click;
    } radios[] = {
        {&firstRef, "FirstReferenceRadioButton", "KEEP_FIRST_REFERENCE_TXT", methodOf(ViewPreferences, firstref_click)},
        {&lastRef, "LastReferenceRadioButton", "MOVE_TO_LAST_REFERENCE_TXT", methodOf(ViewPreferences, lastref_click)},
        {&normalLevel, "NormalRadioButton", "NORMAL_TXT", methodOf(ViewPreferences, normal_click)},
        {&maximumLevel, "MaximumRadioButton", "MAXIMUM_TXT", methodOf(ViewPreferences, maximum_click)},
    };
    for (Radio &r : radios) {
        *r.field = static_cast<VRadioButton *>(findWindow(r.name, &VRadioButtonCls));
        label(*r.field, r.text);
        if (*r.field)
            (*r.field)->uponClick(this, r.click);
    }
    // The two pairs are groups of their own.
    if (normalLevel)
        normalLevel->setGroup(1);
    // Keeps the level buttons apart from the first and last reference buttons, so choosing in one
    // pair does not concern the other.
    if (maximumLevel)
        maximumLevel->setGroup(1);
    moveRef = static_cast<VCheckBox *>(findWindow("MoveReferenceCheckBox", &VCheckBoxCls));
    label(moveRef, "MOVE_REFERENCE_ON_DELETION_TXT");
    if (moveRef)
        moveRef->uponClick(this, methodOf(ViewPreferences, move_click));
    label(findWindow("DeletionLevelTextBox", &VTextBoxCls), "REFERENCE_DELETION_LEVEL_TXT");
    hiddenLabel = static_cast<VTextBox *>(findWindow("HiddenObjectsTextBox", &VTextBoxCls));
    label(hiddenLabel, "REVEAL_HIDDEN_OBJECTS_TXT");
    hiddenList = static_cast<VComboBox *>(findWindow("HiddenObjectsComboBox", &VComboBoxCls));
    okButton = static_cast<VButton *>(findWindow("OKButton", &VButtonCls));
    applyButton = static_cast<VButton *>(findWindow("ApplyButton", &VButtonCls));
    cancelButton = static_cast<VButton *>(findWindow("CancelButton", &VButtonCls));
    label(okButton, "PUSHBTTN_OK_TXT");
    label(applyButton, "PUSHBTTN_APPLY_TXT");
    label(cancelButton, "PUSHBTTN_CANCEL_TXT");
    if (okButton)
        okButton->uponClick(this, methodOf(ViewPreferences, okPressed));
    if (applyButton)
        applyButton->uponClick(this, methodOf(ViewPreferences, applyPressed));
    if (cancelButton)
        cancelButton->uponClick(this, methodOf(ViewPreferences, cancelPressed));
}

// Tells whether the controls that later code uses without a null test exist. The reference
// buttons, the move box and the push buttons are not demanded here; their users test for them.
int ViewPreferences::ok_to_setup() const
{
    if (revealKind())
        return hiddenLabel && hiddenList;
    if (!preferenceKind())
        return 0;
    for (int i = 0; i < 3; i++)
        if (!scrollBox[i] || !layoutLabel[i] || !layoutEdit[i])
            return 0;
    return incrementLabel && incrementEdit;
}

bool ViewPreferences::classSection() const { return isClassSection(section_.c_str()); }

void ViewPreferences::setup()
{
    if (!loaded_ || !ok_to_setup())
        return;
    // Reads the profile again, so text typed before an earlier Cancel is not shown as if it were
    // saved.
    getsettings();
    enterCount_ = 0;
    // The list and its two vectors are emptied together, because a line and its key are matched by
    // index. While no executable is loaded, all three keep what they had.
    if (hiddenList && db_ && db_->executable_loaded()) {
        hiddenList->clearItems();
        keys_.clear();
        lines_.clear();
        get_hidden_objects();
        get_hidden_classes();
    }
}

// Does not refresh anything itself: values and hidden entries are those of the last setup(), or
// the constructor's settings if there was none.
void ViewPreferences::doModal()
{
    if (!loaded_)
        return;
    show();
    modal();
    hide();
}

void ViewPreferences::getsettings()
{
    if (!preferenceKind() || !loaded_)
        return;
    const char *s = section_.c_str();
    incrementEdit->putText(std::to_string(get_scroll_amount(s)).c_str());
    // Marks the text as the program's own, not the user's; show_error() stays silent for a field
    // that is not marked changed.
    incrementEdit->setChanged(false);
    chooseScroll(get_scroll_method(s));
    int values[3] = {get_deltay(s), get_deltax(s), kind_ == ClassView ? get_cobjheight(s) : get_maxstack(s)};
    for (int i = 0; i < 3; i++) {
        // Remembers the value shown, so that checkLayout() can tell a real change from the same
        // number saved again.
        layout_[i] = values[i];
        layoutEdit[i]->putText(std::to_string(values[i]).c_str());
        layoutEdit[i]->setChanged(false);
    }
    if (kind_ == ReferenceView && firstRef && lastRef && normalLevel && maximumLevel && moveRef) {
        bool last = profile_int(kRefSection, "LRef", 1) != 0;
        lastRef->check(last), firstRef->check(!last);
        moveRef->check(profile_int(kRefSection, "MovRefOnDel", 1) != 0);
        bool maximum = profile_int(kRefSection, "RefLevel", 1) != 0;
        maximumLevel->check(maximum), normalLevel->check(!maximum);
    }
}

// Makes three check boxes act as one choice. Setting all three also puts back a box that a click
// on the current choice has just switched off. The increment can be edited only for smooth
// scrolling, index 2.
void ViewPreferences::chooseScroll(int which)
{
    for (int i = 0; i < 3; i++)
        scrollBox[i]->check(i == which);
    enable_scrolling_increment(which == 2);
}

void ViewPreferences::enable_scrolling_increment(int on)
{
    if (incrementLabel)
        incrementLabel->enable(on != 0);
    // The field becomes read-only but keeps its number, which savesettings() still checks and
    // writes under the other two methods.
    if (incrementEdit)
        incrementEdit->setReadOnly(on == 0);
}

long ViewPreferences::noscrolling_click(VObject &) { return chooseScroll(0), 1; }
long ViewPreferences::jumpscrolling_click(VObject &) { return chooseScroll(1), 1; }
long ViewPreferences::smoothscrolling_click(VObject &) { return chooseScroll(2), 1; }

// Sets both buttons so that exactly one is on. savesettings() looks at lastRef alone and takes it
// being off to mean the first reference.
long ViewPreferences::firstref_click(VObject &)
{
    firstRef->check(true), lastRef->check(false);
    return 1;
}
long ViewPreferences::lastref_click(VObject &)
{
    lastRef->check(true), firstRef->check(false);
    return 1;
}
// Here maximumLevel is the button that gets saved: off is written as "0", the normal level.
long ViewPreferences::normal_click(VObject &)
{
    normalLevel->check(true), maximumLevel->check(false);
    return 1;
}
long ViewPreferences::maximum_click(VObject &)
{
    maximumLevel->check(true), normalLevel->check(false);
    return 1;
}
long ViewPreferences::move_click(VObject &)
{
    // The check box has flipped itself by the time its click is told.
    return 1;
}

int ViewPreferences::check_deltay(int v, const char *s)
{
    Limits l = deltayLimits(s);
    return v >= l.low && v <= l.high;
}
int ViewPreferences::check_deltax(int v, const char *s)
{
    Limits l = deltaxLimits(s);
    return v >= l.low && v <= l.high;
}
int ViewPreferences::check_thinggy(int v, const char *s)
{
    Limits l = thinggyLimits(s);
    return v >= l.low && v <= l.high;
}

int ViewPreferences::get_scroll_method(const char *section)
{
    // A missing entry means jump, but an entry with an unknown word means no scrolling: "fast"
    // gives 0, not 1.
    std::string t = profileText(section, "scroll", "jump");
    return t == "smooth" ? 2 : t == "jump" ? 1 : 0;
}
int ViewPreferences::get_scroll_amount(const char *s) { return profileNumber(s, "scrollamount", kAmount); }
// The fixed class section name picks the box height limits, 5 to 100 with 15 as default, whichever
// section the value is read from.
int ViewPreferences::get_cobjheight(const char *s) { return profileNumber(s, "cobjheight", thinggyLimits("ClassView")); }
int ViewPreferences::get_deltax(const char *s) { return profileNumber(s, "deltax", deltaxLimits(s)); }
int ViewPreferences::get_deltay(const char *s) { return profileNumber(s, "deltay", deltayLimits(s)); }
int ViewPreferences::get_maxstack(const char *s) { return profileNumber(s, "maxstack", thinggyLimits("")); }

void ViewPreferences::show_error(VEditLine *field, const char *titleKey, const GString &message)
{
    // Only a value the user typed is worth a message.
    if (!field || !field->changed() || !error_handler)
        return;
    notifier.setCursorFor(this, VNotifier::CursorBusy);
    GString title(table(0, titleKey, titleKey));
    // The message is passed as an argument and not as the format, so a percent sign in a
    // translation is printed as it is. The caller still fails the save when no dialog is shown.
    GString format("%1#s");
    error_handler->titled_dialog(&title, &format, message.text());
    notifier.restoreCursorFor(this);
}

// Checks one layout field and stores it if it changed; false stops the save. i picks the field,
// its limits and its message, and must agree with key and title.
bool ViewPreferences::checkLayout(int i, const char *key, const char *title)
{
    static const char *const messages[3] = {"VP_VERT_ERROR_MSG", "VP_HORIZ_ERROR_MSG", nullptr};
    const char *s = section_.c_str();
    Limits l = i == 0 ? deltayLimits(s) : i == 1 ? deltaxLimits(s) : thinggyLimits(s);
    int v = 0;
    if (!wholeNumber(layoutEdit[i]->getText(), &v) || v < l.low || v > l.high) {
        const char *msgKey = messages[i] ? messages[i] : classSection() ? "VP_BOXH_ERROR_MSG" : "VP_VISSTCK_ERROR_MSG";
        GString message;
        // The translation and the suffix together form the format, so the limits follow the text:
        // a vertical spacing refused outside the class sections ends in " (80 - 200)".
        GString format((std::string(table(2, msgKey, msgKey)) + " (%1#d - %2#d)").c_str());
        message.gsprintf(&format, l.low, l.high);
        show_error(layoutEdit[i], title, message);
        return false;
    }
    // An unchanged number is neither written nor counted as a layout change. The comparison is by
    // value, so "090" over a stored 90 changes nothing.
    if (v != layout_[i]) {
        layout_[i] = v;
        profile_write(s, key, layoutEdit[i]->getText());
        layout_changed = 1;
    }
    return true;
}

// Returns 1 when all was accepted and 0 at the first refused field, and keeps the answer in
// lastCheck_. Fields are checked and written one after another, so the hooks and the reference
// choices are reached only after every number has passed.
int ViewPreferences::savesettings()
{
    // A second Enter in a row gets the first one's answer again, without another check or error
    // dialog; see enterHit().
    if (enterCount_ >= 2)
        return lastCheck_;
    // Cleared first so that the flag speaks only of this save; checkLayout() raises it.
    layout_changed = 0;
    if (preferenceKind() && loaded_) {
        const char *s = section_.c_str();
        int step = 0;
        if (!wholeNumber(incrementEdit->getText(), &step) || step < 1) {
            GString message(table(2, "VP_S_INCR_ERROR_MSG", "VP_S_INCR_ERROR_MSG"));
            show_error(incrementEdit, "SCROLL_INCR_ERROR_TITLE", message);
            return lastCheck_ = 0;
        }
        profile_write(s, "scrollamount", incrementEdit->getText());
        scroll_amount = step;
        const char *titles[3] = {"VERT_SPACE_ERROR_TITLE", "HORIZ_SPACE_ERROR_TITLE",
                                 kind_ == ClassView ? "BOX_HEIGHT_ERROR_TITLE" : "STCK_DEPTH_ERROR_TITLE"};
        const char *keys[3] = {"deltay", "deltax", kind_ == ClassView ? "cobjheight" : "maxstack"};
        for (int i = 0; i < 3; i++)
            if (!checkLayout(i, keys[i], titles[i]))
                return lastCheck_ = 0;
        static const char *const words[3] = {"none", "jump", "smooth"};
        for (int i = 0; i < 3; i++)
            if (scrollBox[i]->isChecked()) {
                profile_write(s, "scroll", words[i]);
                scroll_method = i;
                break;
            }
        if (kind_ == ReferenceView && lastRef && moveRef && maximumLevel) {
            profile_write(kRefSection, "LRef", lastRef->isChecked() ? "1" : "0");
            profile_write(kRefSection, "MovRefOnDel", moveRef->isChecked() ? "1" : "0");
            profile_write(kRefSection, "RefLevel", maximumLevel->isChecked() ? "1" : "0");
            // The engine keeps the reference choices too (sent only while
            // an application is loaded).
            if (db_) {
                ApplicationConfig *c = db_->config() ? db_->config() : new ApplicationConfig;
                c->LRef = lastRef->isChecked() ? 1 : 0;
                c->MovRefOnDel = moveRef->isChecked() ? 1 : 0;
                c->RefLevel = maximumLevel->isChecked() ? 1 : 0;
                db_->ApplSetConfig(c);
            }
            // The dialog's own hook goes first; the shared one is used only when that is not set.
            // In the second call the first pair of parentheses fetches the function and the second
            // runs it.
            if (hooks_.savePreferences)
                hooks_.savePreferences();
            else if (mainSavePreferences())
                mainSavePreferences()();
        }
        if (hooks_.saved)
            hooks_.saved(kind_);
    }
    // The reveal kinds have no fields to refuse, so they end in 1 even if the text matched no
    // entry, and OK then closes the dialog.
    if (revealKind())
        reveal_objects();
    return lastCheck_ = 1;
}

// One function shared by all these dialogs, returned by reference so that a caller installs it by
// assignment. Being a local static, it is built on first use and may be set at any time; it is
// empty until then.
std::function<void()> &ViewPreferences::mainSavePreferences()
{
    static std::function<void()> save;
    return save;
}

long ViewPreferences::okPressed(VObject &)
{
    // A refused save leaves the dialog open with the user's text in place.
    if (savesettings() == 1) {
        ok_pressed = 1;
        ok();
    } else if (enterCount_ >= 2) {
        // Ends the skipping after a repeated Enter, so the next one checks the fields anew.
        enterCount_ = 0;
    }
    return 1;
}

// Unlike okPressed(), ignores the result of the save: the dialog stays open either way.
long ViewPreferences::applyPressed(VObject &)
{
    savesettings();
    if (layout_changed && hooks_.saved)
        hooks_.saved(kind_);
    notifier.restoreCursorFor(this);
    return 1;
}

// Takes nothing back: what an earlier Apply wrote stays in the profile.
long ViewPreferences::cancelPressed(VObject &)
{
    ok_pressed = 0;
    cancel();
    return 1;
}

// Enter works as OK but is counted. With a bad number, the first Enter (count 1) checks and
// reports, the second (count 2) is refused silently and resets the count to 0, and the third
// checks again. setup() also resets it.
int ViewPreferences::enterHit()
{
    ++enterCount_;
    VObject none;
    okPressed(none);
    return 1;
}

void ViewPreferences::get_hidden_objects()
{
    if (!db_ || !hiddenList)
        return;
    // The unique_ptr frees the returned list when this method ends, so only copied text may be
    // kept from it. A null list is taken as empty. The argument counts from 0, the first reveal
    // kind.
    std::unique_ptr<HiddenObjects> list(db_->ApplGetHiddenObjects(kind_ - RevealReference));
    for (int i = 0; list && i < list->count(); i++) {
        HiddenObject *o = list->at(i);
        char *d = o->description();
        // Each entry adds one key and one line, even when its description is null, which keeps
        // both vectors in step. The key is what reveal_objects() hands to the hook; d is freed
        // below, after the copy.
        keys_.push_back(d ? d : "");
        const GString *t = GStringTables::GetGString(1, o->branchD ? "HIDE_OBJ_BRANCH_TXT" : "HIDE_OBJ_TXT");
        GString line;
        // A translation that prints the object's name, class and instance;
        // else the record's own description.
        if (t && t->text() && strchr(t->text(), '%'))
            line.gsprintf(t, o->object_nameD, o->class_nameD, o->instanceD);
        // An empty translation falls back to the key pushed just above, so back() is this entry's
        // own.
        lines_.push_back(line.text() && *line.text() ? line.text() : keys_.back());
        hiddenList->addItem(lines_.back().c_str());
        ::free(d);
    }
}

// Appends to the same vectors and the same list as get_hidden_objects(), so one index covers
// objects and classes alike.
void ViewPreferences::get_hidden_classes()
{
    if (!db_ || !hiddenList)
        return;
    std::unique_ptr<HiddenClasses> list(db_->ApplGetHiddenClasses(kind_ - RevealReference));
    for (int i = 0; list && i < list->count(); i++) {
        HiddenClass *c = list->at(i);
        char *d = c->description();
        keys_.push_back(d ? d : "");
        const GString *t = GStringTables::GetGString(1, "HIDE_CLSS_TXT");
        GString line;
        // A text without a placeholder would give every class the same line, and reveal_objects()
        // finds entries by their line.
        if (t && t->text() && strchr(t->text(), '%'))
            line.gsprintf(t, c->class_nameD);
        lines_.push_back(line.text() && *line.text() ? line.text() : keys_.back());
        hiddenList->addItem(lines_.back().c_str());
        ::free(d);
    }
}

void ViewPreferences::reveal_objects()
{
    if (!hiddenList)
        return;
    std::string chosen = hiddenList->getText() ? hiddenList->getText() : "";
    // Finds the entry by its shown text. Of two equal lines the first is taken; the other stays
    // and can be revealed next.
    size_t i = 0;
    while (i < lines_.size() && lines_[i] != chosen)
        i++;
    // Text that matches no line, or an empty list, reveals nothing and leaves everything as it is.
    if (i >= lines_.size() || i >= keys_.size())
        return;
    notifier.setCursorFor(this, VNotifier::CursorBusy);
    // Must run before the erase below, since the pointer handed over belongs to keys_[i].
    if (hooks_.reveal)
        hooks_.reveal(kind_ - RevealReference, keys_[i].c_str());
    // Keeps applyPressed() from reporting a reveal as a layout change.
    layout_changed = 0;
    // Both vectors lose the same index, and the list is then rebuilt from lines_, so all three
    // stay in the same order.
    keys_.erase(keys_.begin() + long(i));
    lines_.erase(lines_.begin() + long(i));
    hiddenList->clearItems();
    for (auto &l : lines_)
        hiddenList->addItem(l.c_str());
    // The blank entry is added once per request and is not put into lines_, so the list can be one
    // longer than the vectors.
    if (blankPending_) {
        hiddenList->addItem("     ");
        blankPending_ = false;
    }
    hiddenList->putText("");
    notifier.restoreCursorFor(this);
}
