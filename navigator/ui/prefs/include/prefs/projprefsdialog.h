// The Project Preferences dialog: a project's macros, source extensions and
// parse options in one modal dialog. OK checks the fields through the
// accept step; a header-cache size the engine cannot use keeps the dialog
// open with a message saying why. Cancel (or the window manager's Close)
// returns nothing.
#pragma once

#include "prefs/projprefs.h"

#include <navwidgets/iodialog.h>

#include <string>

class ProjectPreferences : public IODialog {
    V_DECLARE_CLASS(ProjectPreferences)
public:
    static constexpr int kWidth = 400, kHeight = 530;
    ProjectPreferences() = default;
    // Builds the dialog at x, y (kept on the screen) with the fields in
    // their display form; the caller runs it with `modal()`.
    ProjectPreferences(VWindow *parent, int x, int y, const char *name, const ProjectPreferencesFields &fields);
    ~ProjectPreferences() override;

    long okclick(VObject &);
    long cancelclick(VObject &);
    long build_calltree_click(VObject &);
    long normal_click(VObject &);
    long full_click(VObject &);
    long verbose_click(VObject &);
    long cache_headers_click(VObject &);
    long clinkage_click(VObject &);

    // The fields as the user has left them.
    ProjectPreferencesFields fields();
    int accepted() const { return accepted_; }
    // The settings of an accepted dialog.
    const ProjectParseSettings &settings() const { return settings_; }
    // The message of the last refused OK ("" when none).
    const std::string &last_message() const { return message_; }

    VTextEditor *macros_box = nullptr, *extensions_box = nullptr;
    VCheckBox *build_call_tree_box = nullptr, *cache_headers_box = nullptr, *check_macros_box = nullptr,
              *clinkage_box = nullptr;
    VRadioButton *level_buttons[3] = {};
    VEditLine *memory_line = nullptr, *clinkage_line = nullptr;
    VButton *ok_button = nullptr, *cancel_button = nullptr;

private:
    long choose_level(int level);
    // The memory controls follow the cache-headers box, the suffix
    // controls the C-linkage box.
    void apply_dependencies();
    VTextBox *memory_label_ = nullptr, *mbyte_label_ = nullptr, *suffix_label_ = nullptr;
    int accepted_ = 0;
    ProjectParseSettings settings_;
    std::string message_;
};

extern VClass ProjectPreferencesCls;
