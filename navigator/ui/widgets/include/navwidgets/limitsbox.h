// The modal box that asks for a lower and an upper bound (two integers).
// It is built at the pointer and runs modally inside its constructor; the
// caller then reads `cancelled` and get_limits().
#pragma once

#include <views/vdialog.h>

class LimitsBox : public VDialog {
    V_DECLARE_CLASS(LimitsBox)
public:
    LimitsBox() = default;
    LimitsBox(VWindow *parent, const VString *title);
    ~LimitsBox() override;
    void get_limits(int *lo, int *hi) const { *lo = lower, *hi = upper; }
    long okclick(VObject &);
    long cancelclick(VObject &);
    int validate(const char *) { return 1; }
    bool close() override;
    VEditLine *lowerEdit() const { return lower_edit; }
    VEditLine *upperEdit() const { return upper_edit; }
    VButton *okButton() const { return ok_button; }
    VButton *cancelButton() const { return cancel_button; }
    short cancelled = 0;

private:
    VTextBox *lower_label = nullptr, *upper_label = nullptr;
    VEditLine *lower_edit = nullptr, *upper_edit = nullptr;
    VButton *ok_button = nullptr, *cancel_button = nullptr;
    int lower = 0, upper = 0;
};

extern VClass LimitsBoxCls;
