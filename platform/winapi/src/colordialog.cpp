// The colour dialog: three fields for red, green and blue, OK and Cancel.
#include "winapi/colordialog.h"

#include "winapi/testing.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// Lets the user pick a colour as three numbers, and reads the same kind of answer from a text
// given ahead. The modal call takes a ready answer first and builds the window only when there is
// none and a display to show it on. Both ways end in this parser, so they accept the same texts:
// "255 128 0" passes, "255 128" and "1 2 300" do not. The colour handed in changes only when the
// whole text is good.
bool parseColorAnswer(const std::string &text, COLORREF &out)
{
    int v[3], used = 0;
    // %n is not counted in the result of 3; it stores how many characters were read, so "1 2 3x"
    // stops short of the text's size and is refused.
    if (sscanf(text.c_str(), "%d %d %d %n", &v[0], &v[1], &v[2], &used) != 3 || used != (int)text.size())
        return false;
    for (int c : v)
        if (c < 0 || c > 255)
            return false;
    out = RGB(v[0], v[1], v[2]);
    return true;
}

namespace {
enum : UINT { kFirstField = 100 };
class ColorDlg : public CDialog {
public:
    explicit ColorDlg(CWnd *parent, COLORREF c) : CDialog(parent), color(c) {}
    COLORREF color;
    CEdit fields[3];
    CStatic labels[3];
    CButton ok, cancel;
    BOOL OnInitDialog() override
    {
        SetWindowText("Color");
        SetWindowPos(nullptr, 0, 0, 220, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const char *names[] = {"&Red:", "&Green:", "&Blue:"};
        const int parts[] = {GetRValue(color), GetGValue(color), GetBValue(color)};
        for (int i = 0; i < 3; i++) {
            labels[i].CreateEx(0, "STATIC", names[i], WS_CHILD | WS_VISIBLE, RECT {14, 14 + i * 26, 74, 34 + i * 26}, this, 0xFFFF);
            fields[i].CreateEx(WS_EX_CLIENTEDGE, "EDIT", std::to_string(parts[i]).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                               RECT {80, 12 + i * 26, 140, 34 + i * 26}, this, kFirstField + i);
        }
        ok.CreateEx(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT {20, 96, 100, 120}, this, IDOK);
        cancel.CreateEx(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT {110, 96, 190, 120}, this, IDCANCEL);
        CenterWindow();
        fields[0].SetFocus();
        // FALSE tells the dialog code that the focus was set here, on the red field, and must not
        // be moved.
        return FALSE;
    }
    void OnOK() override
    {
        std::string text;
        // The fields are joined by blanks into one text, "255", "128" and "0" giving "255 128 0".
        for (auto &f : fields)
            text += (text.empty() ? "" : " ") + f.GetWindowText().str();
        COLORREF c;
        if (!parseColorAnswer(text, c)) {
            // a part that is no number from 0 to 255 keeps the dialog open
            MessageBeep(0);
            return;
        }
        color = c;
        CDialog::OnOK();
    }
};
}  // namespace

int CColorDialog::DoModal()
{
    std::string answer;
    // Asked before the display is opened, so a ready answer works without a screen.
    if (winapi::takeAnswer("color", answer))
        return parseColorAnswer(answer, color_) ? IDOK : IDCANCEL;
    winapi::openDisplay();
    if (winapi::headless())
        return IDCANCEL;
    ColorDlg dlg(parent_, color_);
    // The template carries no size or place; OnInitDialog sets both.
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    dlg.InitModalIndirect(&tmpl, parent_);
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    color_ = dlg.color;
    return IDOK;
}
