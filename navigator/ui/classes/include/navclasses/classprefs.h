// The class tree preferences: whether the class hierarchy shows anonymous
// structures. The dialog only shows and returns the choice; its opener
// stores it and rebuilds its display.
#pragma once

#include <navwidgets/optiondlg.h>

class ClassTreePreferences : public OptionDialog {
    V_DECLARE_CLASS(ClassTreePreferences)
public:
    ClassTreePreferences() = default;
    // Built at (x, y) over the parent with the box ticked from `show`;
    // the caller runs it with modal().
    ClassTreePreferences(VWindow *parent, int x, int y, int show);
};

extern VClass ClassTreePreferencesCls;
