// Docking frames: tiling and arranging the bars of a frame, docking a bar
// beside another, and placing floating frames without overlap.
#include "winscript.h"

#include <algorithm>

void CWinScriptDockFrame::TileDockedBars(DWORD dockStyle)
{
    for (auto &m : dwWinScriptDockBarMap) {
        if (!(m.style & dockStyle & CBRS_ALIGN_ANY))
            continue;
        auto *d = dynamic_cast<CWinScriptSizeDockBar *>(m_pFrame->GetControlBar(m.id));
        if (d && (d->barStyle_ & dockStyle & CBRS_ALIGN_ANY))
            d->TileDockedBars();
    }
    m_pFrame->RecalcLayout();
}

void CWinScriptDockFrame::GetFloatingBars(std::vector<CWnd *> &frames) const
{
    for (CControlBar *b : m_pFrame->controlBars_)
        if (!dynamic_cast<CDockBar *>(b) && IsWindow(b->m_hWnd) && b->IsFloating() && b->IsVisible())
            if (CWnd *f = b->m_pDockBar->GetParent())
                if (std::find(frames.begin(), frames.end(), f) == frames.end())
                    frames.push_back(f);
}

void CWinScriptDockFrame::ArrangeFloatingBars(DWORD orient)
{
    std::vector<CWnd *> frames;
    GetFloatingBars(frames);
    ArrangeWindowsInWindow(m_pFrame, frames, orient);
}

void CWinScriptDockFrame::DestroyDynamicBars()
{
    std::vector<CWinScriptSizeControlBar *> dynamic;
    for (CControlBar *b : m_pFrame->controlBars_)
        if (auto *s = dynamic_cast<CWinScriptSizeControlBar *>(b); s && (s->m_dwSizeBarFlags & SZBARF_AUTOTIDY))
            dynamic.push_back(s);
    for (auto it = dynamic.rbegin(); it != dynamic.rend(); ++it)
        if (IsWindow((*it)->m_hWnd))
            (*it)->DestroyWindow();
}

void CWinScriptDockFrame::DockControlBarLeftOf(CControlBar *bar, CControlBar *leftOf)
{
    RECT r;
    leftOf->GetWindowRect(&r);
    r.left += 1;
    r.right += 1;
    for (auto &m : dwWinScriptDockBarMap)
        if (m.style & leftOf->barStyle_ & CBRS_ALIGN_ANY) {
            m_pFrame->DockControlBar(bar, m.id, &r);
            break;
        }
}

void ForceLayoutAdjust(CControlBar *bar)
{
    if (auto *d = dynamic_cast<CWinScriptSizeDockBar *>(bar ? bar->m_pDockBar : nullptr))
        d->m_CountBars = 0;
}

bool CompareWndRect(CWnd *a, CWnd *b)
{
    RECT ra, rb;
    a->GetWindowRect(&ra);
    b->GetWindowRect(&rb);
    long areaA = (ra.right - ra.left) * (ra.bottom - ra.top), areaB = (rb.right - rb.left) * (rb.bottom - rb.top);
    return areaB - areaA < 0;
}

int FindInArray(const std::vector<void *> &array, int nStart, void *p)
{
    for (int i = std::max(nStart, 0); i < (int)array.size() - 1 && array[(size_t)i]; i++)
        if (array[(size_t)i] == p)
            return i;
    return -1;
}

void PositionInSpcList(CWnd *wnd, std::vector<CWndSpaceElt> &spaces, DWORD orient, CWnd *container, CSize client,
                       HDWP batch)
{
    RECT wr;
    wnd->GetWindowRect(&wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    int best = -1, bestWidth = 65535, bestY = 0, y = 0;
    for (size_t s = 0; s < spaces.size(); y += spaces[s].height, s++) {
        int covered = 0, widest = 0;
        size_t k = s;
        for (; k < spaces.size() && covered < h; k++) {
            covered += spaces[k].height;
            widest = std::max<int>(widest, spaces[k].used);
            if (widest > bestWidth)
                break;
        }
        if (covered >= h && widest < bestWidth) {
            best = (int)s;
            bestWidth = widest;
            bestY = y;
        }
    }
    if (best < 0 || bestWidth > client.cx)
        return;
    POINT p {(orient & 5) ? bestWidth : client.cx - bestWidth - w, (orient & 3) ? bestY : client.cy - bestY - h};
    CWnd *parent = wnd->GetParent();
    bool onScreen = (wnd->GetStyle() & WS_POPUP) || !(wnd->GetStyle() & WS_CHILD) || parent != container;
    RECT now;
    wnd->GetWindowRect(&now);
    if (onScreen)
        container->ClientToScreen(&p);
    else
        container->ScreenToClient(&now);
    if (now.left != p.x || now.top != p.y) {
        if (batch)
            DeferWindowPos(batch, wnd->m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        else
            wnd->SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // the bands it covers: whole ones go, a part one keeps what is left
    int left = h;
    size_t k = (size_t)best;
    while (k < spaces.size() && left > 0 && spaces[k].height <= left) {
        left -= spaces[k].height;
        spaces.erase(spaces.begin() + (long)k);
    }
    if (k < spaces.size() && left > 0)
        spaces[k].height = (unsigned short)(spaces[k].height - left);
    spaces.insert(spaces.begin() + (long)k, CWndSpaceElt {(unsigned short)h, (unsigned short)(bestWidth + w)});
}

void ArrangeWindowsInWindow(CWnd *container, std::vector<CWnd *> windows, DWORD orient)
{
    RECT c;
    container->GetClientRect(&c);
    if (windows.empty() || c.bottom - c.top == 0)
        return;
    std::vector<CWndSpaceElt> spaces {{(unsigned short)(c.bottom - c.top), 0}};
    std::stable_sort(windows.begin(), windows.end(), CompareWndRect);
    HDWP batch = BeginDeferWindowPos((int)windows.size());
    for (CWnd *w : windows)
        PositionInSpcList(w, spaces, orient, container, CSize(c.right - c.left, c.bottom - c.top), batch);
    EndDeferWindowPos(batch);
}

// ---------------------------------------------------------------- floating inside the MDI client
CWnd *CWinScriptMDIMainFrame::FloatControlBarInMDIChild(CControlBar *bar, CPoint point, DWORD style)
{
    CWnd *client = CWnd::FromHandle(m_hWndMDIClient);
    if (!client || !bar || !IsWindow(bar->m_hWnd))
        return nullptr;
    POINT p {point.x, point.y};
    client->ScreenToClient(&p);
    RECT c;
    client->GetClientRect(&c);
    p.x = std::max(std::min(p.x, c.right - 32), c.left);
    p.y = std::max(std::min(p.y, c.bottom - 20), c.top);
    if (CWinScriptFloatWnd *f = MDIFloatFrameOf(bar))
        if (f->m_wndDockBar.GetDockedCount() == 1 && (style & f->m_wndDockBar.barStyle_ & CBRS_ALIGN_ANY)) {
            f->SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return f;
        }
    auto *f = new CWinScriptFloatWnd;
    if (!f->CreateIn(client, this, style)) {
        delete f;
        return nullptr;
    }
    f->SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (bar->m_pDockBar)
        bar->m_pDockBar->RemoveControlBar(bar, -1, !bar->IsFloating());
    f->m_wndDockBar.DockControlBar(bar);
    bar->m_pDockSite = this;
    f->RecalcLayout();
    RecalcLayout();
    return f;
}

CWnd *CWinScriptMDIMainFrame::UnFloatInMDIChild(CControlBar *bar, CPoint, DWORD style)
{
    CWinScriptFloatWnd *old = MDIFloatFrameOf(bar);
    if (!old)
        return nullptr;
    RECT wr;
    old->GetWindowRect(&wr);
    CMiniDockFrameWnd *f = NewFloatingFrame();
    if (!f->Create(this, style)) {
        delete f;
        return nullptr;
    }
    f->SetWindowPos(nullptr, wr.left, wr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    f->m_wndDockBar.DockControlBar(bar);
    f->RecalcLayout();
    return f;
}

void WinScriptToggleMDIFloat(CControlBar *bar)
{
    auto *main = dynamic_cast<CWinScriptMDIMainFrame *>(AfxGetMainWnd());
    if (!main || !bar || !bar->m_pDockContext)
        return;
    CPoint at = bar->m_pDockContext->m_ptMRUFloatPos;
    if (MDIFloatFrameOf(bar))
        main->UnFloatInMDIChild(bar, at, CBRS_ALIGN_TOP);
    else
        main->FloatControlBarInMDIChild(bar, at, CBRS_ALIGN_TOP);
    bar->SendMessage(WM_WINSCRIPT_SIZEDORDOCKED);
}
