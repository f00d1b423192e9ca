// What controls ask their parent while they paint: the colours of their
// text and background (WM_CTLCOLOR*), and, for owner-drawn ones, their
// whole face (WM_DRAWITEM) and an item's height (WM_MEASUREITEM). A parent
// that leaves a question unanswered hands it back to the control itself
// (its OnChildNotify), so that a control class can answer for itself.
#pragma once

#include "winapi/gdi.h"
#include "winapi/winapi.h"

#include <functional>

enum : UINT {
    WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137, WM_CTLCOLORSTATIC = 0x0138,
};
enum : UINT { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_STATIC = 5 };

struct MEASUREITEMSTRUCT {
    UINT CtlType, CtlID, itemID, itemWidth, itemHeight;
    uintptr_t itemData;
};

// What WM_CTLCOLOR* carries as wParam: the parent sets the text colour,
// the text's background and its mode through it, and answers with the
// brush (a CBrush*) that fills the control's background, or 0 to keep the
// control's own colours.
class CCtlColorDC {
public:
    CCtlColorDC(COLORREF text, COLORREF back) : text_(text), back_(back) {}
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    int SetBkMode(int mode);
    COLORREF text_, back_;
    int mode_ = OPAQUE;
};

// The colours a control paints with: its own defaults unless the parent
// (or, handed back, the control itself) chose others. `back` is filled
// from the brush answered; `text` from the colour set.
struct ControlColors {
    COLORREF text, back;
    bool answered = false;  // someone answered with a brush
};
ControlColors AskControlColors(CWnd *control, UINT msg, COLORREF text, COLORREF back);

// Sends WM_DRAWITEM (wParam the control's identifier) to the control's
// parent, handed back to the control when the parent answers FALSE; TRUE
// when either drew.
BOOL SendDrawItem(CWnd *control, DRAWITEMSTRUCT *item);
// WM_MEASUREITEM alike; the item's height stays as given when no one answers.
BOOL SendMeasureItem(CWnd *control, MEASUREITEMSTRUCT *item);
// Draws a face of `r`'s size in a memory DC, filled first with `fill`
// unless it is null, and copies the whole onto `dc` at `r`: the face shows
// at once, never half drawn. `draw` gets the memory DC and the face's box
// in it (from 0, 0).
void DrawFaceBuffered(CDC *dc, const RECT &r, const COLORREF *fill,
                      const std::function<void(CBitmapDC &, const RECT &)> &draw);
