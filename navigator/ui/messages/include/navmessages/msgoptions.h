// The message display options dialog: three or four check boxes (argument
// name, type, value and, in message views with threads, the indentation
// level), OK and Cancel. Built, run modally and read in one go; OK writes
// the boxes to the view's profile section at once.
#pragma once

#include "navmessages/msgmode.h"

#include <navwidgets/iodialog.h>

class VCheckBox;
class VPushButton;

class MsgOptions : public IODialog {
    V_DECLARE_CLASS(MsgOptions)
public:
    // kind: kMessageOptions, kStackOptions or kFullStackOptions. Returns
    // once the user has pressed OK or Cancel (or closed the window).
    MsgOptions(VWindow *parent, int kind);
    MsgOptions() = default;   // for the class registry
    ~MsgOptions() override;

    // The view's reconfigure command: the dialog under the window kind of
    // the options dialog; true with *mode set when the user pressed OK.
    static bool ask(VWindow *parent, int kind, msgmode *mode);

    // The window manager's close counts as Cancel: the view keeps its
    // options (an OK never pressed has no result to apply).
    bool close() override;
    long okclick(VObject &);
    long cancelclick(VObject &);
    void getsettings();
    // False when the profile could not be written.
    bool savesettings();

    const char *section() const { return sectionD; }
    msgmode result{0, 0, 0, 0};
    int cancelled = 0;
    VCheckBox *name_box = nullptr;
    VCheckBox *value_box = nullptr;
    VCheckBox *type_box = nullptr;
    VCheckBox *level_box = nullptr;
    VPushButton *ok_button = nullptr;
    VPushButton *cancel_button = nullptr;

    // Pixel size of the dialog.
    static constexpr int kWidth = 280, kHeight = 120;

private:
    const char *sectionD = MessageOptionsString;
    int kindD = kMessageOptions;
};

extern VClass MsgOptionsCls;
