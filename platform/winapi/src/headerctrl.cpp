// The header control: headings, their clicks and their dividers.
#include "internal.h"
#include "winapi/headerctrl.h"

#include <algorithm>
#include <cstring>

using namespace winapi::detail;

// Lays headings side by side from the left edge, paints them, and turns mouse input into divider
// drags and heading clicks. Positions are not stored: they are summed from the item widths
// whenever needed, so a width change moves the later headings by itself. A press starts either a
// drag, kept in tracking_, or a button press, kept in pressed_, and later moves and the release
// act on whichever is not -1. Painting reads the same state, so a change to it is followed by
// Invalidate.
void DrawTextEllipsis(CDC *dc, const char *text, const RECT &r, UINT flags, COLORREF c)
{
    std::string s = text ? text : "";
    int room = (int)(r.right - r.left);
    if ((flags & DT_END_ELLIPSIS) && (int)dc->GetTextExtent(s.c_str()).cx > room) {
        // the longest head of the text that fits with the dots after it
        while (!s.empty() && (int)dc->GetTextExtent((s + "...").c_str()).cx > room)
            s.pop_back();
        // If no character fits beside the dots, the dots are drawn alone, even where they are
        // wider than the room.
        s += "...";
    }
    UINT align = (flags & DT_CENTER) ? 1 : (flags & DT_RIGHT) ? 2 : 0;
    dc->DrawText(s.c_str(), r, align | DT_NOPREFIX, c);
}

BOOL CHeaderCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SysHeader32", "", style, r, parent, id);
}

// The left edge is the sum of the widths before the item: with widths 50 and 30, item 1 spans 50
// to 80. An index out of range gives an empty rectangle at the origin.
RECT CHeaderCtrl::ItemRect(int i) const
{
    RECT c;
    GetClientRect(&c);
    int x = 0;
    for (int k = 0; k < (int)items_.size(); k++) {
        if (k == i)
            return RECT {x, c.top, x + items_[k].width, c.bottom};
        x += items_[k].width;
    }
    return RECT {0, 0, 0, 0};
}

int CHeaderCtrl::itemAt(int x) const
{
    // The left edge belongs to a heading and the right edge to the next: with widths 50 and 30, x
    // = 49 gives 0, 50 gives 1 and 80 gives -1. A heading of width 0 is never hit.
    for (int k = 0, left = 0; k < (int)items_.size(); left += items_[k].width, k++)
        if (x >= left && x < left + items_[k].width)
            return k;
    return -1;
}

int CHeaderCtrl::dividerAt(int x) const
{
    for (int k = 0, right = 0; k < (int)items_.size(); k++) {
        right += items_[k].width;
        // The grip reaches 3 pixels to both sides: a divider at 50 answers for 47 to 53. Where two
        // grips overlap, the left one wins.
        if (x >= right - 3 && x <= right + 3)
            return k;
    }
    return -1;
}

// Offers the notification to the control's own OnChildNotify first; the parent gets it only when
// that declines. Both structures live on the stack, so a receiver must not keep their pointers. Of
// the item only the width is filled in.
LRESULT CHeaderCtrl::notify(UINT code, int item, int button)
{
    HDITEM hd {HDI_WIDTH, item >= 0 && item < (int)items_.size() ? items_[item].width : 0, nullptr, nullptr, 0, 0, 0, 0, 0};
    NMHEADER nm {{m_hWnd, (UINT_PTR)GetDlgCtrlID(), code}, item, button, &hd};
    LRESULT r = 0;
    if (OnChildNotify(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm, &r))
        return r;
    CWnd *p = GetParent();
    return p ? p->SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm) : 0;
}

LRESULT CHeaderCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int n = (int)items_.size();
    // The casts to short keep the sign: while the mouse is captured, a pointer left of or above
    // the control gives negative coordinates.
    int x = (short)LOWORD(l), y = (short)HIWORD(l);
    RECT c;
    GetClientRect(&c);
    // the heading under the pointer (-1 above or below the row of them)
    int under = y >= c.top && y < c.bottom ? itemAt(x) : -1;
    switch (msg) {
    case HDM_GETITEMCOUNT:
        return n;
    case HDM_INSERTITEM:
    case HDM_SETITEM: {
        auto *hd = (const HDITEM *)l;
        if (!hd)
            return msg == HDM_INSERTITEM ? -1 : FALSE;
        int at = (int)w;
        if (msg == HDM_INSERTITEM) {
            // An index beyond the end appends and a negative one inserts at the front: with 3
            // items, 10 becomes 3.
            at = std::clamp(at, 0, n);
            items_.insert(items_.begin() + at, Item());
        } else if (at < 0 || at >= n) {
            return FALSE;
        }
        // Only the fields named in the mask are written, so HDM_SETITEM leaves the others as they
        // were and a new item keeps its defaults for them.
        Item &it = items_[(size_t)at];
        if (hd->mask & HDI_WIDTH)
            it.width = std::max(0, hd->cxy);
        if ((hd->mask & HDI_TEXT) && hd->pszText)
            it.text = hd->pszText;
        if (hd->mask & HDI_FORMAT)
            it.fmt = hd->fmt;
        if (hd->mask & HDI_LPARAM)
            it.data = hd->lParam;
        if (hd->mask & HDI_IMAGE)
            it.image = hd->iImage;
        Invalidate();
        return msg == HDM_INSERTITEM ? at : TRUE;
    }
    case HDM_DELETEITEM:
        if ((int)w < 0 || (int)w >= n)
            return FALSE;
        items_.erase(items_.begin() + (int)w);
        Invalidate();
        return TRUE;
    case HDM_GETITEM: {
        auto *hd = (HDITEM *)l;
        if (!hd || (int)w < 0 || (int)w >= n)
            return FALSE;
        const Item &it = items_[w];
        if (hd->mask & HDI_WIDTH)
            hd->cxy = it.width;
        if ((hd->mask & HDI_TEXT) && hd->pszText && hd->cchTextMax > 0) {
            // One byte is kept for the terminator: "Total" with cchTextMax 4 is returned as "Tot".
            size_t m = std::min(it.text.size(), (size_t)hd->cchTextMax - 1);
            memcpy(hd->pszText, it.text.data(), m);
            hd->pszText[m] = 0;
        }
        if (hd->mask & HDI_FORMAT)
            hd->fmt = it.fmt;
        if (hd->mask & HDI_LPARAM)
            hd->lParam = it.data;
        if (hd->mask & HDI_IMAGE)
            hd->iImage = it.image;
        return TRUE;
    }
    case HDM_GETITEMRECT:
        if ((int)w < 0 || (int)w >= n || !l)
            return FALSE;
        *(RECT *)l = ItemRect((int)w);
        return TRUE;
    case HDM_SETIMAGELIST: {
        // Only the pointer is kept. The previous list is handed back to the caller and not deleted
        // here.
        CImageList *old = images_;
        images_ = (CImageList *)l;
        Invalidate();
        return (LRESULT)old;
    }
    case HDM_GETIMAGELIST:
        return (LRESULT)images_;
    case HDM_HITTEST:
        return itemAt(((POINT *)l)->x);
    case WM_LBUTTONDOWN: {
        // Dividers are tested before headings, so a press near an edge resizes even when the
        // headings act as buttons.
        int d = dividerAt(x);
        if (d >= 0) {
            tracking_ = d;
            trackOffset_ = (int)ItemRect(d).right - x;  // the divider keeps its distance to the pointer
            SetCapture();
            notify(HDN_BEGINTRACK, d);
            return 0;
        }
        pressed_ = (GetStyle() & HDS_BUTTONS) ? itemAt(x) : -1;
        pressedIn_ = pressed_ >= 0;
        if (pressedIn_) {
            SetCapture();
            Invalidate();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (tracking_ >= 0) {
            // A divider at 100 pressed at 98 has offset 2; with the pointer at 120 and the
            // heading's left edge at 40, the width becomes 82. Dragging past the left edge stops
            // at 0.
            int width = std::max(0, x + trackOffset_ - (int)ItemRect(tracking_).left);
            if (width != items_[tracking_].width) {
                items_[tracking_].width = width;
                Invalidate();
                notify(HDN_ITEMCHANGED, tracking_);
            }
        } else if (pressed_ >= 0 && pressedIn_ != (under == pressed_)) {
            // Reached only when the pointer crosses the pressed heading's border, so other moves
            // cause no repaint.
            pressedIn_ = !pressedIn_;
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() == this)
            ReleaseCapture();
        if (tracking_ >= 0) {
            int t = tracking_;
            // Cleared before the notification, so a handler that sends messages back to the
            // control finds the drag finished.
            tracking_ = -1;
            notify(HDN_ENDTRACK, t);
            return 0;
        }
        int p = pressed_;
        pressed_ = -1;
        if (p >= 0) {
            Invalidate();
            // Releasing elsewhere, or above or below the row, cancels the click.
            if (under == p)
                notify(HDN_ITEMCLICK, p);
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

void CHeaderCtrl::drawHeading(CDC *dc, int i, const RECT &r, bool pushed)
{
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    if (pushed)
        dc->FrameRect3d(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    else
        dc->FrameRect3d(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    int m = (int)dc->GetTextExtent(" ").cx * 2;
    RECT t {r.left + m + (pushed ? 1 : 0), r.top + (pushed ? 2 : 0), r.right - m + (pushed ? 1 : 0), r.bottom};
    // A heading too narrow for its margins shows only its face and frame.
    if (t.left >= t.right)
        return;
    int fmt = items_[i].fmt;
    int cx = 0, cy = 0;
    // GetImageSize fills cx and cy, so it must come before the width test. A picture that does not
    // fit is left out and the text keeps the whole room.
    if ((fmt & HDF_IMAGE) && images_ && items_[i].image >= 0 && items_[i].image < images_->GetImageCount() &&
        images_->GetImageSize(cx, cy) && cx < t.right - t.left) {
        // the picture takes its room from the text's side it stands on
        int top = (int)(r.top + r.bottom - cy) / 2 + (pushed ? 1 : 0);
        int left = (fmt & HDF_BITMAP_ON_RIGHT) ? (int)t.right - cx : (int)t.left;
        images_->Draw(dc, items_[i].image, POINT {left, top});
        if (fmt & HDF_BITMAP_ON_RIGHT)
            t.right -= cx + m / 2;
        else
            t.left += cx + m / 2;
        if (t.left >= t.right)
            return;
    }
    // Justification is a value within the mask, so it is compared whole after masking; anything
    // but centre or right is drawn left.
    UINT flags = DT_END_ELLIPSIS | ((fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                    : (fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : DT_LEFT);
    DrawTextEllipsis(dc, items_[i].text.c_str(), t, flags, GetSysColor(COLOR_BTNTEXT));
}

// OnPaint calls this for HDF_OWNERDRAW headings; this version draws them like the ordinary ones.
void CHeaderCtrl::DrawItem(HDDRAWITEM *item)
{
    drawHeading(item->hDC, (int)item->itemID, item->rcItem, item->itemState == HDIS_PRESSED);
}

void CHeaderCtrl::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    // Also covers the strip to the right of the last heading.
    dc->FillSolidRect(c, GetSysColor(COLOR_BTNFACE));
    for (int k = 0; k < (int)items_.size(); k++) {
        RECT r = ItemRect(k);
        bool pushed = k == pressed_ && pressedIn_;
        if (items_[k].fmt & HDF_OWNERDRAW) {
            HDDRAWITEM d {(UINT)k, pushed ? (UINT)HDIS_PRESSED : 0u, m_hWnd, dc, r, (uintptr_t)items_[k].data};
            // the face and frame stay the platform's; the item paints its
            // heading's inside
            dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
            dc->FrameRect3d(r, pushed ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT),
                            GetSysColor(COLOR_BTNSHADOW));
            DrawItem(&d);
        } else {
            drawHeading(dc, k, r, pushed);
        }
    }
}
