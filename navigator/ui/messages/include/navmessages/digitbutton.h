// A push button that carries a number and shows it as its label: the
// level buttons of a thread message view share one click handler, which
// asks the pressed button for its number.
#pragma once

#include <views/vdialog.h>

class DigitButton : public VPushButton {
public:
    DigitButton(VWindow *parent, int x, int y, int width, int height, int id);
    ~DigitButton() override;
    int getId() const { return idD; }

    // The tool bar's six: numbers 1 to 6, 26 by 26, at y 2 and x 2, 32, ...
    static constexpr int kCount = 6, kSize = 26, kStep = 30, kLeft = 2, kTop = 2;

private:
    int idD;
};
