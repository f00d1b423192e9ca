// Buttons of a tool bar driven by message: pictures added to the bar's own
// strip, enabled, checked and hidden states, texts. A button's iBitmap
// picks its picture from the strip (16 pixels a picture); the bar draws
// pictures of the strip before those of its standard strip.
#pragma once

#include "winapi/gdi.h"
#include "winapi/winapi.h"

enum : UINT {
    TB_ENABLEBUTTON = WM_USER + 1, TB_CHECKBUTTON = WM_USER + 2, TB_HIDEBUTTON = WM_USER + 4,
    TB_ISBUTTONENABLED = WM_USER + 9, TB_ISBUTTONCHECKED = WM_USER + 10, TB_ISBUTTONHIDDEN = WM_USER + 12,
    TB_ADDBITMAP = WM_USER + 19, TB_COMMANDTOINDEX = WM_USER + 25, TB_CHANGEBITMAP = WM_USER + 43,
    TB_GETBITMAP = WM_USER + 44,
};
enum : BYTE { TBSTATE_PRESSED = 0x02, TBSTATE_HIDDEN = 0x08, TBSTYLE_CHECK = 0x02 };
struct TBADDBITMAP {
    HINSTANCE hInst;
    UINT_PTR nID;  // with no instance: the bitmap (HBITMAP) to add
};

// The strip of pictures added to a bar (null before the first); the bar
// owns it. Programs draw into it and answer TB_CHANGEBITMAP to show it.
HBITMAP ToolBarImageStrip(CToolBar *bar);
// The text a button shows when it has no picture.
BOOL ToolBarSetButtonText(CToolBar *bar, int index, const char *text);
