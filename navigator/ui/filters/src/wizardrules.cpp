// The filter wizard's rule editor and the main window's command around it.
#include "navfilters/wizardrules.h"

#include "navfilters/assistant.h"
#include "navfilters/filterwizard.h"
#include "navfilters/wizrules.h"
#include "wiztexts.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/iodialog.h>
#include <navwidgets/rsfile.h>
#include <views/vnotifier.h>

#include <Xm/Xm.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// Section of the settings profile that holds the two global switches, "on" and "autoall". The
// rules themselves are stored by WizRules, under a section of its own.
constexpr const char *kWizardSection = "FW";
constexpr int kWidth = 710;
}  // namespace

// ---------------------------------------------------------------- the model

FilterWizardRule::FilterWizardRule(GString *name_, GString *format_, int active_, int autoExclude,
                                   FilterWizardArgs *args_)
    : name(name_), format(format_), active_as_loaded(active_), active(active_), auto_exclude(autoExclude),
      auto_exclude_as_loaded(autoExclude), args(args_)
{
}

// Frees the description alone. The name, format and args are borrowed pointers:
// filter_wizard_rules hands in strings owned by the WizRule and args from its own stack, so both
// must outlive this object.
FilterWizardRule::~FilterWizardRule() { delete description_; }

// Built on first demand and then cached. After an argument value changes, new_description() has to
// run, or the old text comes back.
GString *FilterWizardRule::description()
{
    if (!description_)
        new_description();
    return description_;
}

void FilterWizardRule::new_description()
{
    delete description_;
    description_ = new GString;
    // Ten zeroed slots let the call below pass a fixed number of integers whatever the rule has.
    // With the arguments 3 and 8 the array is 3, 8 and eight zeros, and the format uses as many as
    // it needs. Without a format the description stays an empty string.
    int v[10] = {};
    for (int i = 0; args && i < args->count() && i < 10; ++i)
        if (const FilterWizardArg *a = args->current_arg(i))
            v[i] = a->value;
    if (format)
        description_->gsprintf(format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
}

FilterWizardRules::~FilterWizardRules()
{
    for (int i = 0; i < count; ++i)
        delete rules[i];
    // This loop covers the full array instead of stopping at changed_count, because add_new()
    // accepts any slot below kMax, so filled slots need not be the first ones. Deleting an empty
    // slot does nothing.
    for (int i = 0; i < kMax; ++i)
        delete changed[i];
    delete dialog;
}

void FilterWizardRules::add(GString *name, GString *format, int active, int autoExclude, FilterWizardArgs *args)
{
    // A full model reports the fault and drops the new rule. The caller's name, format and args
    // are untouched, as nothing here owns them.
    if (count >= kMax) {
        report_fault("fwrules", __LINE__, "more than %d wizard rules", kMax);
        return;
    }
    rules[count++] = new FilterWizardRule(name, format, active, autoExclude, args);
}

// Takes ownership of the rule in every case: it is stored, or deleted at once when the index is
// out of range.
void FilterWizardRules::add_new(int i, FilterWizardRule *rule)
{
    if (i < 0 || i >= kMax) {
        delete rule;
        return;
    }
    // Counts filled slots, so replacing a rule in a used slot leaves the count alone.
    // filter_wizard_rules reads slots 0 to changed_count - 1, which works because FWRDialog::ok()
    // fills them without gaps.
    if (!changed[i])
        ++changed_count;
    delete changed[i];
    changed[i] = rule;
}

// The caller reads ok, on, autoall and the changed rules as soon as this returns, so the dialog
// has to run to its end inside the call.
void FilterWizardRules::create(VWindow *parent_)
{
    parent = parent_;
    dialog = new FWRDialog(parent_);
    dialog->create(this);
}

// ---------------------------------------------------------------- the lines

FWVEditLine::FWVEditLine(const VFrame &frame, FWRDialog *dialog_, int row_)
    : VEditLine(frame, dialog_), dialog(dialog_), row(row_)
{
}

int FWVEditLine::mouseEnter(int)
{
    change_pointer_for_popup(this, 1);
    return 0;
}

int FWVEditLine::mouseExit(int)
{
    change_pointer_for_popup(this, 0);
    return 0;
}

// A right click on either line of a row selects the row's rule name, which shows which rule the
// menu will act on.
int FWVEditLine::rmouseDn(int x, int y)
{
    // The end position 1048576 lies far beyond any rule name, so the range takes in the whole text
    // without asking for its length.
    if (FWVEditLine *name = dialog->name_lines[row])
        name->selectRange(0, 1 << 20);
    // The popup is placed in screen coordinates while the click arrives relative to this line.
    // Without a widget there is nothing to translate from and the position stays 0, 0.
    Position sx = 0, sy = 0;
    if (widget())
        XtTranslateCoords(widget(), Position(x), Position(y), &sx, &sy);
    dialog->do_popup(row, sx, sy);
    return 1;
}

// ---------------------------------------------------------------- the dialog

V_DEFINE_CLASS(FWRDialog, VDialog)

FWRDialog::FWRDialog(VWindow *parent)
    : VDialog(VFrame(0, 0, 600, 600), parent, "Filter Assistant Rules",
              StyleCaption | StyleCloseBox | StyleModalBorder | StyleHidden),
      parent_window(parent)
{
    setUpFont();
}

// Builds the dialog's font from the "FWRDialog" section of the user's profile, key by key. If only
// fontsize=14 is set, the result is the global face at size 14 with the global bold and italic.
// With neither a profile nor a global font it is Helv at 12.
void FWRDialog::setUpFont()
{
    static const char *const kSection = "FWRDialog";
    const char *profile = AppInfo::user_profile();
    auto number = [&](const char *key) { return profile ? GetQRKPrivateProfileInt(kSection, key, -1, profile) : -1; };
    // Each key absent or -1 keeps the global font's value.
    const char *global_face = global_vizo_font && global_vizo_font->face() && *global_vizo_font->face()
                                  ? global_vizo_font->face()
                                  : "Helv";
    char face[256] = "";
    if (profile)
        GetQRKPrivateProfileString(kSection, "font", "", face, sizeof face, profile);
    int size = number("fontsize"), bold = number("fontbold"), italic = number("fontitalics");
    // Unlike size, bold and italic, these two do not follow the global font: an absent key or -1
    // turns them off.
    int underline = number("fontundLin"), strike = number("fontstrike");
    if (size == -1)
        size = global_vizo_font ? global_vizo_font->size() : 12;
    if (bold == -1)
        bold = global_vizo_font ? global_vizo_font->bold() : 0;
    if (italic == -1)
        italic = global_vizo_font ? global_vizo_font->italic() : 0;
    font = new VFont(*face ? face : global_face, size, bold != 0, italic != 0, underline == -1 ? 0 : underline,
                     strike == -1 ? 0 : strike,
                     profile ? GetQRKPrivateProfileInt(kSection, "PixelPointSizeEqual", 1, profile) : 1);
}

FWRDialog::~FWRDialog()
{
    // Takes back the selection that a right click leaves in a rule name, while the lines still
    // exist. Rows beyond the rule count were never made and are null.
    for (FWVEditLine *l : name_lines)
        if (l)
            l->selectRange(0, 0);
    delete menus;
    delete font;
    // The controls go with the dialog's window tree.
}

// Sets up the whole window, shows it and runs it. The order matters: controls need the realized
// dialog, fonts and margins need the controls' widgets, and the overload without arguments needs
// the controls to fill.
void FWRDialog::create(FilterWizardRules *rules_)
{
    rules = rules_;
    // Rules beyond kRows get no controls, so the loops over rows elsewhere carry the same limit.
    int n = rules->count < kRows ? rules->count : kRows;
    int h = height(n);
    // At the pointer, on the screen, as high as its rows: the widgets are
    // made at that size.
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    // May shift x and y, which are used again by the move near the end so that the dialog finishes
    // at the corrected place.
    keepOnScreen(&x, &y, kWidth, h);
    move(x, y, kWidth, h);
    realize();
    ok_button = new VPushButton(VFrame(8, h - 33, 100, 25), this, "OK", StyleDefaultButton,
                                wiztext::text(1, "PUSHBTTN_OK_TXT", "OK").c_str());
    cancel_button = new VPushButton(VFrame(kWidth - 108, h - 33, 100, 25), this, "Cancel", StyleDefault,
                                    wiztext::text(1, "PUSHBTTN_CANCEL_TXT", "Cancel").c_str());
    ok_button->uponClick(this, methodOf(FWRDialog, ok));
    cancel_button->uponClick(this, methodOf(FWRDialog, cancel));
    ok_button->setDefault(true);
    setDefButton(ok_button);
    on_box = new VCheckBox(VFrame(116, h - 31, 215, 22), this, "WizardOn", StyleAutoToggle,
                           wiztext::text(1, "FA_ACTIVE_TXT").c_str());
    all_box = new VCheckBox(VFrame(339, h - 31, 225, 22), this, "ExcludeAll", StyleAutoToggle,
                            wiztext::text(1, "FA_AI_TXT").c_str());
    for (VWindow *w : std::initializer_list<VWindow *>{ok_button, cancel_button, on_box, all_box})
        w->attachWin(AttachBottom, AttachFrame, 8);
    cancel_button->attachWin(AttachRight, AttachFrame, 8);
    for (int i = 0; i < n; ++i) {
        // Rows are 64 apart and start at 10, so the tops are 10, 74, 138 and so on. A panel is 54
        // high, which leaves a gap of 10 between rows.
        int top = 64 * i + 10;
        std::string r = std::to_string(i);
        // The panel lies under the row's controls, which sit at its place.
        panels[i] = new VShadeControl(VFrame(10, top, 680, 54), this, 6);
        name_labels[i] = new VTextBox(VFrame(15, top + 5, 80, 22), this, ("RuleName" + r).c_str(), StyleDefault,
                                      wiztext::text(1, "FA_RULE_NAME_TXT").c_str());
        name_lines[i] = new FWVEditLine(VFrame(100, top + 4, 290, 21), this, i);
        name_lines[i]->setName(("RuleNameLine" + r).c_str());
        active_boxes[i] = new VCheckBox(VFrame(400, top + 5, 80, 22), this, ("RuleActive" + r).c_str(),
                                        StyleAutoToggle, wiztext::text(1, "FA_RULE_ACTIVE_TXT").c_str());
        auto_boxes[i] = new VCheckBox(VFrame(480, top + 5, 190, 22), this, ("RuleAuto" + r).c_str(),
                                      StyleAutoToggle, wiztext::text(1, "FA_RULE_AI_TXT").c_str());
        description_labels[i] = new VTextBox(VFrame(15, top + 28, 80, 22), this, ("RuleDescription" + r).c_str(),
                                             StyleDefault, wiztext::text(1, "FA_RULE_DESCRIPTION_TXT").c_str());
        description_lines[i] = new FWVEditLine(VFrame(100, top + 27, 580, 22), this, i);
        description_lines[i]->setName(("RuleDescriptionLine" + r).c_str());
    }
    // Creates the widgets of all the controls made above. The XtVaSetValues calls below work on
    // those widgets and cannot come earlier.
    realizeTree();
    // In Japanese the OK button and the rule names keep the kit's font.
    bool japanese = vizo_for_japanese();
    // The predicate names the windows the font is to pass over. The search runs over the whole
    // name_lines array; its unused entries are null and match no window.
    set_controls_font(this, font, [&](VWindow *w) {
        return japanese && (w == ok_button || std::find(name_lines, name_lines + kRows, w) != name_lines + kRows);
    });
    // The rows' frames are low for Motif's text fields and buttons: their
    // margins go so that the text shows whole.
    for (int i = 0; i < n; ++i)
        for (FWVEditLine *l : {name_lines[i], description_lines[i]}) {
            l->setReadOnly(true);
            XtVaSetValues(l->widget(), XmNmarginHeight, 1, XmNhighlightThickness, 0, XmNshadowThickness, 1, NULL);
            // Motif sizes the field anew for its margins: back to its frame.
            XtVaSetValues(l->widget(), XmNwidth, Dimension(l->frame().w), XmNheight, Dimension(l->frame().h), NULL);
        }
    for (VPushButton *b : {ok_button, cancel_button})
        XtVaSetValues(b->widget(), XmNmarginHeight, 0, XmNhighlightThickness, 0, XmNwidth, Dimension(b->frame().w),
                      XmNheight, Dimension(b->frame().h), NULL);
    setTitle(wiztext::title("FILT_ASSIST_RULES_TITLE").c_str());
    create();
    move(x, y, kWidth, h);
    frameChildren(kWidth, h);
    show();
    if (assistant_control && assistant_control->filter_assistant_selected()) {
        // The assistant guides the user through the open dialog and keeps
        // the events flowing until its steps end or the dialog goes.
        guided = true;
        assistant_control->set_filter_wizard_rules(rules);
        assistant_control->use_filter_assistant_callback();
        return;
    }
    // Runs until finish() calls endModal(). The guided path above returns before this, so the two
    // ways of running the dialog do not mix.
    modal();
}

// Copies the model into the controls. From here on the ticks live in the check boxes, and the
// model takes them back in ok() alone.
void FWRDialog::create()
{
    for (int i = 0; i < rules->count && i < kRows; ++i) {
        FilterWizardRule *r = rules->rule(i);
        name_lines[i]->putText(r->name && r->name->text() ? r->name->text() : "");
        GString *d = r->description();
        description_lines[i]->putText(d && d->text() ? d->text() : "");
        active_boxes[i]->check(r->active != 0);
        auto_boxes[i]->check(r->auto_exclude != 0);
    }
    on_box->check(rules->on != 0);
    all_box->check(rules->autoall != 0);
}

void FWRDialog::finish()
{
    // OK, Cancel and closing the window all end here, and a second arrival must not end the modal
    // loop or notify the assistant again.
    if (done_)
        return;
    done_ = true;
    hide();
    if (guided) {
        if (assistant_control) {
            // The assistant lets go of the rules before it hears of the dismissal, because
            // filter_wizard_rules deletes the model once the dialog has ended.
            assistant_control->set_filter_wizard_rules(nullptr);
            assistant_control->window_dismissed();
        }
    } else {
        endModal();
    }
}

// Carries the ticks into the model and queues a copy of each shown rule that differs from its
// loaded state. If rows 1 and 3 changed, their copies go to slots 0 and 1 and changed_count
// becomes 2.
long FWRDialog::ok(VObject &)
{
    int next = 0;
    for (int i = 0; i < rules->count && i < kRows; ++i) {
        FilterWizardRule *r = rules->rule(i);
        r->active = active_boxes[i]->isChecked() ? 1 : 0;
        r->auto_exclude = auto_boxes[i]->isChecked() ? 1 : 0;
        bool edited = r->args && r->args->edited() > 0;
        // The comparison is with the loaded flags, so a box ticked and cleared again does not
        // count as a change. Argument edits are counted by the args object, as the rule keeps no
        // loaded numbers.
        if (edited || r->active != r->active_as_loaded || r->auto_exclude != r->auto_exclude_as_loaded)
            rules->add_new(next++, new FilterWizardRule(r->name, r->format, r->active, r->auto_exclude, r->args));
    }
    rules->autoall = all_box->isChecked() ? 1 : 0;
    rules->on = on_box->isChecked() ? 1 : 0;
    // Tells filter_wizard_rules to apply the result. Cancel leaves it unset, and everything in the
    // model is then thrown away.
    rules->ok = 1;
    result_ = 1;
    finish();
    return 1;
}

long FWRDialog::cancel(VObject &)
{
    result_ = 0;
    finish();
    return 1;
}

bool FWRDialog::close()
{
    // Closing the window counts as Cancel, which ignores its sender, so an empty object will do.
    // The dialog is just hidden; ~FilterWizardRules deletes it later.
    VObject none;
    cancel(none);
    return false;
}

const VizoMenuMethods &FWRDialog::menuMethods()
{
    // The entries go by position: the first belongs to the item whose wording do_popup() switches
    // with the active box.
    static const VizoMenuMethods table = {{menuMethod(FWRDialog, toggleActiveState), menuMethod(FWRDialog, edit_args)}};
    return table;
}

void FWRDialog::do_popup(int row, int x, int y)
{
    // Remembered here because the menu's methods are not told which row was clicked.
    popup_row = row;
    if (!menus)
        menus = new VizoMenuCollection("fwrules", this, menuMethods());
    // The wording of the first item follows the check box, not the rule, since the rule is not
    // updated before OK.
    if (row >= 0 && row < kRows && active_boxes[row])
        menus->useAlternateName(0, 0, active_boxes[row]->isChecked() ? 1 : 0);
    menus->popupAt(0, x, y);
}

long FWRDialog::toggleActiveState(VObject &)
{
    // Flips the box alone, so Cancel discards the change like one made with the mouse.
    if (popup_row >= 0 && popup_row < kRows && active_boxes[popup_row])
        active_boxes[popup_row]->check(!active_boxes[popup_row]->isChecked());
    return 1;
}

// Lets the user edit the numbers of the clicked rule and then refreshes its description line. The
// numbers live in the args array of filter_wizard_rules, so cancelling the rules dialog drops them
// too.
long FWRDialog::edit_args(VObject &)
{
    FilterWizardRule *r = rules ? rules->rule(popup_row) : nullptr;
    if (!r)
        return 1;
    FWADialog args_dialog(parent_window);
    // Every return after this point has to hand the archive back with deaccess().
    RSFile *resources = RSFiles::access(kFilterWizardArchive);
    if (resources->count == 0) {
        RSFiles::deaccess(resources);
        return 1;
    }
    if (!resources->get_dialog("FWargs", &args_dialog, &VDialogCls, parent_window)) {
        RSFiles::deaccess(resources);
        wiztext::error("FAILED_TO_ACCESS_DIALOG_MSG", "FWargs");
        return 1;
    }
    notifier.setCursorForAll(VNotifier::CursorBusy);
    args_dialog.create(parent_window, resources, r->args);
    notifier.setCursorForAll(VNotifier::CursorNormal);
    notifier.restoreCursor();
    // Forces a rebuild from the current numbers; description() alone would return the cached text.
    r->new_description();
    GString *d = r->description();
    description_lines[popup_row]->putText(d && d->text() ? d->text() : "");
    RSFiles::deaccess(resources);
    return 1;
}

// ---------------------------------------------------------------- the main window's command

namespace {
const char *write_profile()
{
    const char *p = wizard_settings_profile();
    return p;
}

// Stores a number as decimal text in the wizard's section; with no profile to write to, it does
// nothing.
void keep(const char *key, int value)
{
    if (const char *p = write_profile())
        WriteQRKPrivateProfileString(kWizardSection, key, std::to_string(value).c_str(), p);
}
}  // namespace

// Sends the rules and then both switches to the engine. The rules come from memory but the
// switches from the profile, so changed switches must be written there first. Without a key or a
// profile, "autoall" counts as 0 and "on" as 1.
void update_filter_wizard(WizRules *rules)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!rules || !db)
        return;
    rules->initRules();
    const char *p = wizard_settings_profile();
    db->FilterWizardAutoExcludeAll(p ? GetQRKPrivateProfileInt(kWizardSection, "autoall", 0, p) : 0);
    db->FilterWizardOn(p ? GetQRKPrivateProfileInt(kWizardSection, "on", 1, p) : 1);
}

void filter_wizard_rules(VWindow *parent, WizRules *set)
{
    if (!set)
        return;
    // The model's rules point into this array, so it must stay in scope until the model is deleted
    // at the end.
    FilterWizardArgs args[WizRules::kRules];
    auto *model = new FilterWizardRules;
    for (int i = 0; i < WizRules::kRules; ++i) {
        WizRule *r = set->rule(i);
        if (!r)
            continue;
        args[i].set_args(2, WizRules::kArgumentNames[0], r->value(0), WizRules::kArgumentNames[1], r->value(1));
        model->add(r->name, r->format, r->active, r->auto_exclude, &args[i]);
    }
    const char *p = wizard_settings_profile();
    model->autoall = p ? GetQRKPrivateProfileInt(kWizardSection, "autoall", 0, p) : 0;
    model->on = p ? GetQRKPrivateProfileInt(kWizardSection, "on", 1, p) : 1;
    model->create(parent);

    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (model->ok) {
        // A setting the engine did not take keeps its profile value.
        if (db && db->vizo() && db->FilterWizardAutoExcludeAll(model->autoall))
            keep("autoall", model->autoall);
        if (db && db->vizo() && db->FilterWizardOn(model->on))
            keep("on", model->on);
        if (const char *wp = write_profile())
            FlushProfile(wp);
        int changed = 0;
        for (int i = 0; i < model->changed_count; ++i) {
            FilterWizardRule *c = model->changed[i];
            if (!c) {
                report_fault("fwrules", __LINE__, "no new rule %d", i);
                continue;
            }
            // Matched by name because a slot number says nothing about the rule: slot 0 may hold
            // the fourth rule if that was the first one changed.
            if (WizRule *r = set->find(c->name)) {
                r->change(c);
                ++changed;
            }
        }
        // One changed rule is enough to save the whole set. The engine gets it right away only
        // while a project or an executable is loaded.
        if (changed) {
            set->savesettings();
            if (db && (db->project_loaded() || db->executable_loaded()))
                update_filter_wizard(set);
        }
    }
    delete model;
}
