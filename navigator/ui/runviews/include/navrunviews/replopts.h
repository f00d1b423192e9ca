// The replay options dialog: which kind of view the next replay opens
// (creation, reference or ordered), kept in section "Replay options" of
// the navigator profile. Built and run modally in its constructor.
#pragma once

#include <navwidgets/iodialog.h>

class VCheckBox;
class VPushButton;

class ReplayOptions : public IODialog {
    V_DECLARE_CLASS(ReplayOptions)
public:
    ReplayOptions() = default;
    // `current` is the replay manager's mode: the dialog starts from it
    // when the profile names no kind at all.
    ReplayOptions(VWindow *parent, int current);
    ~ReplayOptions() override;
    int free() override;

    void getsettings();
    void savesettings();
    long orderedclick(VObject &);
    long creationclick(VObject &);
    long referenceclick(VObject &);
    long okclick(VObject &);
    long cancelclick(VObject &);
    // The window manager's close counts as Cancel.
    bool close() override;
    int chosen_mode() const { return mode; }

    VCheckBox *ordered_box = nullptr;
    VCheckBox *creation_box = nullptr;
    VCheckBox *reference_box = nullptr;
    VPushButton *ok_button = nullptr;
    VPushButton *cancel_button = nullptr;
    int mode = 0;
    int initial_mode = 0;

    // The dialog's size in pixels.
    static constexpr int kWidth = 270, kHeight = 120;
    // The section and its keys.
    static constexpr const char *kSection = "Replay options";
};

extern VClass ReplayOptionsCls;
