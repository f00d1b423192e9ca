// The colour dialog: the user picks a colour by its red, green and blue
// parts. A test (or a program without a display) answers it through the
// queued answers of kind "color": "R G B" picks that colour, anything
// else cancels; with no answer queued and no display it cancels.
#pragma once

#include "winapi/winapi.h"

enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4, CC_ANYCOLOR = 0x100 };

class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd *parent = nullptr)
        : color_(initial), flags_(flags), parent_(parent) {}
    // IDOK with the colour chosen, IDCANCEL when the user gave up
    int DoModal();
    COLORREF GetColor() const { return color_; }
    DWORD flags() const { return flags_; }

private:
    COLORREF color_;
    DWORD flags_;
    CWnd *parent_;
};
// "R G B", three numbers 0 to 255, to a colour; false for anything else
bool parseColorAnswer(const std::string &text, COLORREF &out);
