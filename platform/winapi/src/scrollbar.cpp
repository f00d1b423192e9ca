// The scroll bar control: its range, page and position, the user's presses
// on arrows, trough and thumb told to the parent, and its picture.
#include "internal.h"
#include "winapi/scrollbar.h"
#include "winapi/ownerdraw.h"

#include <algorithm>

BOOL CScrollBar::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SCROLLBAR", "", style, r, parent, id);
}

int CScrollBar::length()
{
    RECT c;
    GetClientRect(&c);
    return vertical() ? c.bottom : c.right;
}

// The size across the bar also serves as the length of each arrow button, which makes the arrows
// square.
int CScrollBar::thickness()
{
    RECT c;
    GetClientRect(&c);
    return vertical() ? c.right : c.bottom;
}

// with a page, the thumb stops when the page's last line shows the range's
int CScrollBar::highest() const
{
    // With range 0 to 99 and a page of 10 the highest position is 90. A page as large as the range
    // leaves min_ as the only position.
    return page_ ? std::max(min_, max_ - (int)page_ + 1) : max_;
}

int CScrollBar::clamp(int pos) const { return std::min(std::max(pos, min_), highest()); }

// Gives the thumb's start and end in pixels along the bar. Painting, pressing and dragging all use
// it, so what is drawn and what is hit agree.
void CScrollBar::ThumbExtent(int &from, int &to)
{
    int arrow = thickness(), trough = std::max(0, length() - 2 * arrow);
    int span = max_ - min_ + 1;
    // The thumb takes the page's share of the trough: 100 pixels, range 0 to 99 and page 10 give
    // 10. Without a page it is as long as an arrow. The products are formed in long long so that
    // large ranges do not overflow.
    int size = page_ ? (int)((long long)trough * std::min<long long>(page_, span) / span) : arrow;
    // At least 8 pixels to grab, unless the trough itself is shorter.
    size = std::min(trough, std::max(size, std::min(trough, 8)));
    int room = trough - size, steps = highest() - min_;
    // In the same example, position 45 of 90 steps puts the thumb 45 pixels into the 90 left free.
    // With no steps it rests at the trough's start.
    int at = steps > 0 ? (int)((long long)room * (clamp(pos_) - min_) / steps) : 0;
    from = arrow + at;
    to = from + size;
}

// The control itself is asked first, through OnChildNotify, and the parent hears of it only if
// that declines. The position shares the WPARAM with the code and so has 16 bits; during a drag
// SIF_TRACKPOS gives it in full.
void CScrollBar::tell(UINT code, int pos)
{
    UINT msg = vertical() ? WM_VSCROLL : WM_HSCROLL;
    WPARAM w = MAKEWPARAM(code, pos);
    LRESULT r = 0;
    if (OnChildNotify(msg, w, (LPARAM)m_hWnd, &r))
        return;
    if (CWnd *p = GetParent())
        p->SendMessage(msg, w, (LPARAM)m_hWnd);
}

void CScrollBar::SetScrollRange(int lo, int hi, BOOL redraw)
{
    // Going through the message keeps the work in WindowProc, so callers of the method and senders
    // of the message get the same result.
    SendMessage(SBM_SETRANGE, lo, hi);
    if (redraw)
        Invalidate();
}

void CScrollBar::GetScrollRange(int *lo, int *hi)
{
    SendMessage(SBM_GETRANGE, (WPARAM)lo, (LPARAM)hi);
}

BOOL CScrollBar::SetScrollInfo(SCROLLINFO *info, BOOL redraw)
{
    return (BOOL)SendMessage(SBM_SETSCROLLINFO, redraw, (LPARAM)info);
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO *info, UINT mask)
{
    if (!info)
        return FALSE;
    // The mask replaces whatever the caller had put into fMask.
    info->fMask = mask;
    return (BOOL)SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)info);
}

LRESULT CScrollBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case SBM_SETPOS: {
        int old = pos_;
        pos_ = clamp((int)w);
        if (l && pos_ != old)
            Invalidate();
        // The answer is the position before the call, not the new one.
        return old;
    }
    case SBM_GETPOS:
        return pos_;
    case SBM_SETRANGE:
        // a range given backwards is taken the right way round
        min_ = std::min((int)w, (int)l);
        max_ = std::max((int)w, (int)l);
        pos_ = clamp(pos_);
        return 0;
    case SBM_GETRANGE:
        if (w)
            *(int *)w = min_;
        if (l)
            *(int *)l = max_;
        return 0;
    // The order matters: the page is limited by the range, and the position by both. Fields
    // missing from the mask keep their values, yet the position is clamped again in any case,
    // since a new range or page may have shut it out.
    case SBM_SETSCROLLINFO: {
        auto *si = (SCROLLINFO *)l;
        if (!si)
            return pos_;
        if (si->fMask & SIF_RANGE) {
            min_ = std::min(si->nMin, si->nMax);
            max_ = std::max(si->nMin, si->nMax);
        }
        if (si->fMask & SIF_PAGE)
            page_ = std::min<UINT>(si->nPage, (UINT)(max_ - min_ + 1));
        if (si->fMask & SIF_POS)
            pos_ = si->nPos;
        pos_ = clamp(pos_);
        if (w)
            Invalidate();
        return pos_;
    }
    case SBM_GETSCROLLINFO: {
        auto *si = (SCROLLINFO *)l;
        if (!si)
            return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = min_;
            si->nMax = max_;
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = page_;
        if (si->fMask & SIF_POS)
            si->nPos = pos_;
        // While the thumb is dragged this runs ahead of pos_, which the drag itself never changes;
        // the parent sets the position if it wants the thumb to follow.
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = dragging_ ? track_ : pos_;
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        // The casts to short keep the sign, as captured mouse positions can lie left of or above
        // the bar.
        int at = vertical() ? (short)HIWORD(l) : (short)LOWORD(l);
        int arrow = thickness(), from, to;
        ThumbExtent(from, to);
        // Keeps moves and the release coming here even when the pointer leaves the bar.
        SetCapture();
        if (at < arrow)
            tell(SB_LINEUP);
        else if (at >= length() - arrow)
            tell(SB_LINEDOWN);
        else if (at < from)
            tell(SB_PAGEUP);
        else if (at >= to)
            tell(SB_PAGEDOWN);
        else {
            dragging_ = true;
            // Where within the thumb it was taken hold of, so that it does not jump under the
            // pointer.
            grab_ = at - from;
            track_ = pos_;
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!dragging_)
            return 0;
        int at = vertical() ? (short)HIWORD(l) : (short)LOWORD(l);
        int arrow = thickness(), from, to;
        ThumbExtent(from, to);
        int room = std::max(0, length() - 2 * arrow - (to - from)), steps = highest() - min_;
        int offset = std::min(std::max(at - grab_ - arrow, 0), room);
        // The reverse of ThumbExtent, rounded to the nearest step: room 50, 10 steps and offset 23
        // give (230 + 25) / 50 = 5.
        int pos = room > 0 ? min_ + (int)(((long long)offset * steps + room / 2) / room) : min_;
        // Moves that stay within one step are not reported.
        if (pos != track_) {
            track_ = pos;
            tell(SB_THUMBTRACK, track_);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == this)
            ReleaseCapture();
        if (dragging_) {
            dragging_ = false;
            tell(SB_THUMBPOSITION, track_);
        }
        tell(SB_ENDSCROLL);
        return 0;
    case WM_KEYDOWN: {
        bool v = vertical();
        // Stands for "no scroll key", since 0 is already SB_LINEUP. Other keys go on to the base
        // class.
        UINT code = (UINT)-1;
        if (w == (v ? VK_UP : VK_LEFT))
            code = SB_LINEUP;
        else if (w == (v ? VK_DOWN : VK_RIGHT))
            code = SB_LINEDOWN;
        else if (w == VK_PRIOR)
            code = SB_PAGEUP;
        else if (w == VK_NEXT)
            code = SB_PAGEDOWN;
        else if (w == VK_HOME)
            code = SB_TOP;
        else if (w == VK_END)
            code = SB_BOTTOM;
        if (code == (UINT)-1)
            return CWnd::WindowProc(msg, w, l);
        tell(code);
        tell(SB_ENDSCROLL);
        return 0;
    }
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

// the trough in the light face colour, raised arrows and thumb
void CScrollBar::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    // the parent may choose the trough's colour
    dc->FillSolidRect(c, AskControlColors(this, WM_CTLCOLORSCROLLBAR, GetSysColor(COLOR_BTNTEXT),
                                          GetSysColor(COLOR_BTNHIGHLIGHT)).back);
    int arrow = thickness(), n = length(), from, to;
    ThumbExtent(from, to);
    bool v = vertical();
    // Turns a stretch along the bar into a rectangle over its full thickness, so that one loop
    // serves both directions.
    auto along = [&](int a, int b) { return v ? RECT {0, a, c.right, b} : RECT {a, 0, b, c.bottom}; };
    for (RECT r : {along(0, arrow), along(n - arrow, n), along(from, to)}) {
        dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
        dc->FrameRect3d(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    // the arrows: small triangles of lines pointing away from the trough
    int mid = arrow / 2, size = std::max(2, arrow / 4);
    for (int k = 0; k < size; k++) {
        int half = k;
        // Each line lies one pixel nearer the trough and is wider than the last, so k = 0 is the
        // tip. With arrow 16, a0 runs from 6 to 9, and a1 mirrors it from n - 6 down to n - 9.
        int a0 = mid - size / 2 + k, a1 = n - arrow + mid + size / 2 - k;
        if (v) {
            dc->DrawLine(mid - half, a0, mid + half + 1, a0, GetSysColor(COLOR_BTNTEXT));
            dc->DrawLine(mid - half, a1, mid + half + 1, a1, GetSysColor(COLOR_BTNTEXT));
        } else {
            dc->DrawLine(a0, mid - half, a0, mid + half + 1, GetSysColor(COLOR_BTNTEXT));
            dc->DrawLine(a1, mid - half, a1, mid + half + 1, GetSysColor(COLOR_BTNTEXT));
        }
    }
}
