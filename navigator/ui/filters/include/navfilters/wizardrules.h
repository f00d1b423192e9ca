// The filter wizard's rule editor: one row per rule with its name, its
// description (the format with the rule's numbers), its active and
// automatic-exclusion boxes, and below them the boxes that switch the
// whole wizard on and make it exclude automatically for every rule. It
// works on a copy of the rules; the main window takes the changes over.
#pragma once

#include <views/vdialog.h>
#include <navviews/menus.h>

class FilterWizardArgs;
class FWRDialog;
class GString;
class VizoMenuCollection;
class WizRules;

class FilterWizardRule {
public:
    FilterWizardRule(GString *name, GString *format, int active, int autoExclude, FilterWizardArgs *args);
    ~FilterWizardRule();
    FilterWizardRule(const FilterWizardRule &) = delete;
    FilterWizardRule &operator=(const FilterWizardRule &) = delete;
    // The format printed with the current argument values (made on first
    // use, made again by new_description).
    GString *description();
    void new_description();

    GString *name;     // the rule set's, not owned
    GString *format;   // the rule set's, not owned
    GString *description_ = nullptr;
    int active_as_loaded, active;
    int auto_exclude, auto_exclude_as_loaded;
    FilterWizardArgs *args;   // not owned
};

class FilterWizardRules {
public:
    static constexpr int kMax = 10;
    FilterWizardRules() = default;
    ~FilterWizardRules();
    FilterWizardRules(const FilterWizardRules &) = delete;
    FilterWizardRules &operator=(const FilterWizardRules &) = delete;
    void add(GString *name, GString *format, int active, int autoExclude, FilterWizardArgs *args);
    FilterWizardRule *rule(int i) const { return i >= 0 && i < count ? rules[i] : nullptr; }
    // Puts a changed rule at index i of the changed list (replacing one).
    void add_new(int i, FilterWizardRule *changed);
    // Makes the dialog and runs it to its end (modal, or guided by the
    // assistant).
    void create(VWindow *parent);

    VWindow *parent = nullptr;
    FWRDialog *dialog = nullptr;
    FilterWizardRule *rules[kMax] = {};
    int count = 0;
    FilterWizardRule *changed[kMax] = {};
    int changed_count = 0;
    int ok = 0;
    int autoall = 0;
    int on = 1;
};

class FWRDialog;

// A read-only line of a row: right-clicked, it selects the row's name and
// pops the rule menu up.
class FWVEditLine : public VEditLine {
public:
    FWVEditLine(const VFrame &frame, FWRDialog *dialog, int row);
    int mouseEnter(int) override;
    int mouseExit(int) override;
    int rmouseDn(int x, int y) override;
    FWRDialog *dialog;
    int row;
};

class FWRDialog : public VDialog {
    V_DECLARE_CLASS(FWRDialog)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    static constexpr int kRows = 50;
    FWRDialog() = default;
    explicit FWRDialog(VWindow *parent);
    ~FWRDialog() override;
    // Builds, fills and runs the dialog.
    void create(FilterWizardRules *rules);
    // Fills the controls from the model.
    void create();
    long ok(VObject &);
    long cancel(VObject &);
    // The window manager's Close is Cancel.
    bool close() override;
    void do_popup(int row, int x, int y);
    long toggleActiveState(VObject &);
    long edit_args(VObject &);
    // The dialog's height for n rules.
    static int height(int n) { return 64 * n + 103; }

    VWindow *parent_window = nullptr;
    FilterWizardRules *rules = nullptr;
    VShadeControl *panels[kRows] = {};
    VCheckBox *active_boxes[kRows] = {};
    VCheckBox *auto_boxes[kRows] = {};
    FWVEditLine *name_lines[kRows] = {};
    FWVEditLine *description_lines[kRows] = {};
    VTextBox *name_labels[kRows] = {};
    VTextBox *description_labels[kRows] = {};
    VPushButton *ok_button = nullptr;
    VPushButton *cancel_button = nullptr;
    VCheckBox *on_box = nullptr;
    VCheckBox *all_box = nullptr;
    VizoMenuCollection *menus = nullptr;
    // The font of every control (section "FWRDialog" of the user's profile
    // over the navigator's global font).
    VFont *font = nullptr;
    void setUpFont();
    int popup_row = -1;
    // Whether the assistant guides this run (the dialog is modeless then).
    bool guided = false;

private:
    void finish();
    bool done_ = false;
};

// The main window's rule-editor command: a working copy of the rules with
// the "FW" settings, the editor run to its end, then the changes taken
// over (the "FW" settings sent and kept, changed rules saved and, with an
// application loaded, the whole set sent again).
void filter_wizard_rules(VWindow *parent, WizRules *rules);
// Sends the whole rule set and the two "FW" settings to the engine.
void update_filter_wizard(WizRules *rules);
