// The function list's preferences: whether library functions are listed.
// The dialog only shows and returns the choice; the function list stores
// it in the profile and fills its list again.
#pragma once

#include <navwidgets/optiondlg.h>

class MethodPreferences : public OptionDialog {
    V_DECLARE_CLASS(MethodPreferences)
public:
    MethodPreferences() = default;
    // Built at (x, y) over the parent with the box ticked from
    // `show_library`; the caller runs it with modal().
    MethodPreferences(VWindow *parent, int x, int y, int show_library);
};

extern VClass MethodPreferencesCls;
