// The source view's preferences: three of the engine options for running
// and stepping in the source view (keys "SOasi", "SOsix" and "SOani" of
// section "Preferences dialog" in the user profile, engine options
// "SO_ASI", "SO_SIX" and "SO_ANI"). The constructor runs the dialog.
#pragma once

#include <navwidgets/iodialog.h>

#include <functional>

class SourcePreferences : public IODialog {
    V_DECLARE_CLASS(SourcePreferences)
public:
    static constexpr int kWidth = 300, kHeight = 260;
    SourcePreferences() = default;
    // Builds the dialog with the given states and runs it modally unless
    // `run` drives it (tests); returns when OK or Cancel ended it.
    SourcePreferences(VWindow *parent, int x, int y, int asi, int six, int ani,
                      const std::function<void(SourcePreferences *)> &run = nullptr);
    ~SourcePreferences() override;

    long ok_click(VObject &);
    long cancel_click(VObject &);
    long ani_click(VObject &);
    bool close() override;

    int ok_pressed = 0;
    int asi = 0, six = 0, ani = 0;
    VCheckBox *asi_box = nullptr, *six_box = nullptr, *ani_box = nullptr;
    VButton *ok_button = nullptr, *cancel_button = nullptr;
};

extern VClass SourcePreferencesCls;

// The source view's preferences command: the profile's three keys into
// the dialog, and on OK into the application's configuration, to the
// engine (only while a program is loaded) and back to the user profile.
// `run` as above. Answers ok_pressed.
int run_source_preferences(VWindow *parent, const std::function<void(SourcePreferences *)> &run = nullptr);
