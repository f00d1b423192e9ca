// The call-tree preferences: how far one show or hide command reaches
// (a level, or all levels), what hiding does to the functions around, and
// whether parameter lists and library functions are shown. The dialog only
// shows the settings and hands back the edited ones; the canvas that ran
// it applies and saves them.
#pragma once

#include "navcalltree/ctsettings.h"

#include <navwidgets/iodialog.h>
#include <views/vprint.h>

#include <memory>

class VCheckBox;
class VEditBox;
class VTextBox;

// A level typed by the user: a decimal number of at least 1, blanks and a
// sign before it allowed, nothing after it, within int; 0 for anything else.
int parse_call_level(const char *text);

class CallTreePreferences : public IODialog {
    V_DECLARE_CLASS(CallTreePreferences)
public:
    // The four level rows of the Show and Hide panels, in validation order.
    enum Row { ShowCalls, ShowCallers, HideCalls, HideCallers, Rows };

    CallTreePreferences() = default;
    // Built at (x, y) over the parent from the current settings; the caller
    // runs it with modal() and reads ok() and settings() afterwards (what
    // the dialog does not show, CompactView and the colours, comes back
    // as it was given).
    CallTreePreferences(VWindow *parent, int secondary, int x, int y, const CallTreeSettings &current);
    // The same with the thirteen settings one by one, in the order above.
    CallTreePreferences(VWindow *parent, int secondary, int x, int y, int ShowCallsAll, int ShowCallersAll,
                        int HideCallsAll, int HideCallersAll, int ShowCallsLevel, int ShowCallersLevel,
                        int HideCallsLevel, int HideCallersLevel, int RemoveOrphans, int LeaveIfCalledByOthers,
                        int LeaveIfCallerOfOthers, int ShowParameters, int ShowLibraryFunctions);
    ~CallTreePreferences() override;

    long okclick(VObject &);
    long cancelclick(VObject &);
    long show_calls_click(VObject &) { return all_levels_click(ShowCalls); }
    long show_callers_click(VObject &) { return all_levels_click(ShowCallers); }
    long hide_calls_click(VObject &) { return all_levels_click(HideCalls); }
    long hide_callers_click(VObject &) { return all_levels_click(HideCallers); }
    long remove_orphans_click(VObject &) { return 1; }
    long leave_caller_click(VObject &) { return 1; }
    long leave_called_click(VObject &) { return 1; }
    long show_parameters_click(VObject &) { return 1; }
    long show_library_functions_click(VObject &) { return 1; }

    // The level of a text, or 0 after telling the user it is not one.
    int check_level(const char *text);

    int ok() const { return ok_; }
    // Valid only when ok() is 1.
    const CallTreeSettings &settings() const { return result_; }

    // The controls, for the opener and the tests.
    VTextBox *level_label[Rows] = {};
    VEditBox *level_box[Rows] = {};
    VCheckBox *all_box[Rows] = {};
    VCheckBox *remove_orphans = nullptr, *leave_caller = nullptr, *leave_called = nullptr;
    VCheckBox *show_parameters = nullptr, *show_library_functions = nullptr;
    VButton *ok_button = nullptr, *cancel_button = nullptr;
    // The row whose level was last refused (-1 when none): the dialog stays
    // open there.
    int refused_row = -1;

private:
    long all_levels_click(Row row);
    int ok_ = 0;
    CallTreeSettings result_;
    std::unique_ptr<VBrush> background;
};

extern VClass CallTreePreferencesCls;
