// The class tree preferences: whether the class hierarchy shows anonymous
// structures. The dialog only shows and returns the choice; its opener
// stores it and rebuilds its display.
#pragma once

#include <navwidgets/iodialog.h>
#include <views/vprint.h>

#include <memory>

class VCheckBox;

class ClassTreePreferences : public IODialog {
    V_DECLARE_CLASS(ClassTreePreferences)
public:
    ClassTreePreferences() = default;
    // Built at (x, y) over the parent with the box ticked from `show`;
    // the caller runs it with modal().
    ClassTreePreferences(VWindow *parent, int x, int y, int show);
    ~ClassTreePreferences() override;
    long okclick(VObject &);
    long cancelclick(VObject &);
    long show_anonymous_structs_click(VObject &) { return 1; }
    int ok() const { return ok_; }
    int value() const { return value_; }
    VCheckBox *box = nullptr;

private:
    int ok_ = 0, value_ = 0;
    std::unique_ptr<VBrush> background;
};

extern VClass ClassTreePreferencesCls;
