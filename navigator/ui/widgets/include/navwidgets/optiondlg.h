// A small modal dialog of one option: a caption and one check box over an
// OK and a Cancel button, in the font a profile section names. It only
// shows and returns the choice; its opener stores it.
#pragma once

#include <navwidgets/iodialog.h>
#include <views/vprint.h>

#include <memory>

class VCheckBox;

// The texts of the dialog: string-table keys with their fallbacks, and the
// profile section of its "fontname" and "fontsize".
struct OptionDialogTexts {
    const char *section;
    const char *title_key, *title;
    const char *caption_key, *caption;
    const char *box_key, *box;
};

class OptionDialog : public IODialog {
    V_DECLARE_CLASS(OptionDialog)
public:
    OptionDialog() = default;
    // Built at (x, y) over the parent with the box ticked from `on`; the
    // caller runs it with modal().
    OptionDialog(VWindow *parent, int x, int y, int on, const OptionDialogTexts &texts);
    ~OptionDialog() override;
    long okclick(VObject &);
    long cancelclick(VObject &);
    long box_click(VObject &) { return 1; }   // the box toggles by itself
    // 1 when left with OK; then value() is the box's state.
    int ok() const { return ok_; }
    int value() const { return value_; }
    VCheckBox *box = nullptr;

private:
    int ok_ = 0, value_ = 0;
    std::unique_ptr<VBrush> background;
};

extern VClass OptionDialogCls;
