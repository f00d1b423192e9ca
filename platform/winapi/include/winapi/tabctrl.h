// The tab control: a row of tabs along its top, one of them current.
#pragma once

#include "winapi/winapi.h"

#include <string>
#include <vector>

enum : DWORD {
    TCS_BOTTOM = 0x0002, TCS_HOTTRACK = 0x0040, TCS_VERTICAL = 0x0080, TCS_BUTTONS = 0x0100,
    TCS_MULTILINE = 0x0200, TCS_FIXEDWIDTH = 0x0400, TCS_TOOLTIPS = 0x4000,
};
enum : UINT {
    TCM_GETITEMCOUNT = 0x1304, TCM_GETITEMA = 0x1305, TCM_INSERTITEMA = 0x1307, TCM_GETCURSEL = 0x130B,
    TCM_SETCURSEL = 0x130C, TCM_GETITEM = TCM_GETITEMA, TCM_INSERTITEM = TCM_INSERTITEMA,
    TCIF_TEXT = 0x0001,
    TCN_SELCHANGE = (UINT)(0u - 551u), TCN_SELCHANGING = (UINT)(0u - 552u),
};
struct TCITEM {
    UINT mask;
    DWORD dwState, dwStateMask;
    char *pszText;
    int cchTextMax, iImage;
    LPARAM lParam;
};

// A click on a tab makes it current: the control first offers
// TCN_SELCHANGING (an answer of TRUE keeps the tab), then tells of
// TCN_SELCHANGE, each as WM_NOTIFY handed to itself first (OnChildNotify)
// and to its parent when it does not take it. TCM_SETCURSEL tells nothing.
class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    RECT GetItemRect(int i);

private:
    std::vector<std::string> tabs_;
    int cur_ = -1;
    LRESULT notify(UINT code);
    void choose(int k);
};
