// The tab control: tabs drawn along the top, chosen by a click.
#include "internal.h"
#include "winapi/tabctrl.h"

#include <algorithm>
#include <cstring>

BOOL CTabCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SysTabControl32", "", style, r, parent, id);
}

// Each tab as wide as its text and 12 pixels, as high as a line and 6.
RECT CTabCtrl::GetItemRect(int i)
{
    CClientDC dc(this);
    int x = 2, h = (int)dc.GetTextExtent("Ag").cy + 6;
    for (int k = 0; k < (int)tabs_.size(); k++) {
        int w = (int)dc.GetTextExtent(tabs_[k].c_str()).cx + 12;
        if (k == i)
            return RECT {x, 2, x + w, 2 + h};
        x += w;
    }
    return RECT {0, 0, 0, 0};
}

LRESULT CTabCtrl::notify(UINT code)
{
    NMHDR nm {m_hWnd, (UINT_PTR)GetDlgCtrlID(), code};
    LRESULT r = 0;
    if (OnChildNotify(WM_NOTIFY, nm.idFrom, (LPARAM)&nm, &r))
        return r;
    CWnd *p = GetParent();
    return p ? p->SendMessage(WM_NOTIFY, nm.idFrom, (LPARAM)&nm) : 0;
}

// The user's choice of tab k: the parent may refuse it (TCN_SELCHANGING
// answered non-zero) and hears of it once made.
void CTabCtrl::choose(int k)
{
    if (k == cur_ || notify(TCN_SELCHANGING))
        return;
    cur_ = k;
    Invalidate();
    notify(TCN_SELCHANGE);
}

LRESULT CTabCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int n = (int)tabs_.size();
    switch (msg) {
    case TCM_GETITEMCOUNT:
        return n;
    case TCM_INSERTITEM: {
        auto *it = (const TCITEM *)l;
        int at = std::min(std::max(0, (int)w), n);
        tabs_.insert(tabs_.begin() + at, it && (it->mask & TCIF_TEXT) && it->pszText ? it->pszText : "");
        if (cur_ < 0)
            cur_ = 0;
        else if (cur_ >= at)
            cur_++;
        Invalidate();
        return at;
    }
    case TCM_GETITEM: {
        auto *it = (TCITEM *)l;
        if ((int)w < 0 || (int)w >= n || !it)
            return FALSE;
        if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            size_t m = std::min(tabs_[w].size(), (size_t)it->cchTextMax - 1);
            memcpy(it->pszText, tabs_[w].data(), m);
            it->pszText[m] = 0;
        }
        return TRUE;
    }
    case TCM_GETCURSEL:
        return cur_;
    case TCM_SETCURSEL: {
        int old = cur_;
        if ((int)w < 0 || (int)w >= n)
            return -1;
        cur_ = (int)w;
        Invalidate();
        return old;
    }
    case WM_LBUTTONDOWN: {
        // a click on a tab gives the control the focus, so the arrow keys
        // go on from the tab the user chose
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        for (int k = 0; k < n; k++) {
            RECT r = GetItemRect(k);
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                SetFocus();
                choose(k);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        // Left and Right choose the tab beside the current one, as a click
        // on it would; they stop at the first and the last
        if ((w == VK_LEFT || w == VK_RIGHT) && n > 0) {
            choose(std::min(std::max(0, cur_ + (w == VK_LEFT ? -1 : 1)), n - 1));
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

// The tabs raised above a raised page; the current tab joins the page.
void CTabCtrl::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    int h = (int)dc->GetTextExtent("Ag").cy + 6;
    RECT page {c.left, c.top + 2 + h, c.right, c.bottom};
    // (the page's face is the background, erased before the paint)
    dc->FrameRect3d(page, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    for (int k = 0; k < (int)tabs_.size(); k++) {
        RECT r = GetItemRect(k);
        if (k == cur_)
            r = RECT {r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
        dc->FrameRect3d(RECT {r.left, r.top, r.right, r.bottom + 1}, GetSysColor(COLOR_BTNHIGHLIGHT),
                        GetSysColor(COLOR_3DDKSHADOW));
        if (k == cur_)
            dc->FillSolidRect(RECT {r.left + 1, r.bottom - 1, r.right - 1, r.bottom + 1}, GetSysColor(COLOR_BTNFACE));
        dc->DrawText(tabs_[k].c_str(), r, 1, GetSysColor(COLOR_BTNTEXT));
    }
}
