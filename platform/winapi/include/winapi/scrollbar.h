// The scroll bar control: an arrow at each end, a trough and a thumb that
// stands for the position within a range.
#pragma once

#include "winapi/winapi.h"

enum : DWORD { SBS_HORZ = 0x0000, SBS_VERT = 0x0001 };
enum : UINT {
    SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
    SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8,
};
enum : UINT {
    SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004, SIF_DISABLENOSCROLL = 0x0008, SIF_TRACKPOS = 0x0010,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};
enum : UINT { SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2, SBM_GETRANGE = 0x00E3,
              SBM_SETSCROLLINFO = 0x00E9, SBM_GETSCROLLINFO = 0x00EA };
struct SCROLLINFO {
    UINT cbSize, fMask;
    int nMin, nMax;
    UINT nPage;
    int nPos, nTrackPos;
};

// The bar does not move itself: what the user does is told to the parent
// as WM_HSCROLL or WM_VSCROLL (by the bar's SBS_HORZ or SBS_VERT style),
// offered first to the bar itself (OnChildNotify), with the SB_* code in
// the low word of wParam, the thumb's position in the high word for
// SB_THUMBTRACK and SB_THUMBPOSITION, and the bar's window as lParam; the
// parent sets the new position. A press on an arrow is SB_LINEUP or
// SB_LINEDOWN, in the trough before or after the thumb SB_PAGEUP or
// SB_PAGEDOWN, a drag of the thumb SB_THUMBTRACK as it moves and
// SB_THUMBPOSITION where it is let go; each release ends with
// SB_ENDSCROLL. Keys: arrows (a line), Page Up and Page Down, Home
// (SB_TOP) and End (SB_BOTTOM).
class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;

    int SetScrollPos(int pos, BOOL redraw = TRUE) { return (int)SendMessage(SBM_SETPOS, pos, redraw); }
    int GetScrollPos() { return (int)SendMessage(SBM_GETPOS); }
    void SetScrollRange(int lo, int hi, BOOL redraw = TRUE);
    void GetScrollRange(int *lo, int *hi);
    BOOL SetScrollInfo(SCROLLINFO *info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO *info, UINT mask = SIF_ALL);
    // the thumb's extent along the bar, in client coordinates: [from, to)
    void ThumbExtent(int &from, int &to);

private:
    int min_ = 0, max_ = 100, pos_ = 0, track_ = 0;
    UINT page_ = 0;
    bool dragging_ = false;
    int grab_ = 0;  // where in the thumb it was taken

    bool vertical() { return (GetStyle() & SBS_VERT) != 0; }
    int length();     // the bar's length along its axis
    int thickness();  // and across it: the arrows are square
    int highest() const;  // the highest position the thumb can take
    int clamp(int pos) const;
    void tell(UINT code, int pos = 0);
};
