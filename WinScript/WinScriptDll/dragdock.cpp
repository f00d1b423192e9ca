// Dragging sizing bars: the outline follows the pointer and shows where
// the bar would dock (a thin outline across the dock site, or the bar's
// own length when it joins a row) or float (a thick half-tone frame); on
// release the bar docks or floats there. Control held always floats.
#include "sizebars.h"

#include <algorithm>

// Turns pointer movement into a docked or floating bar. StartDrag builds six screen rectangles for
// the ways the bar could land and runs Track; Move shifts them with the pointer and asks CanDock
// for a side; EndDrag asks once more, then docks or floats the bar. m_ptLast and m_rectDragDock
// carry the state between these steps, so CanDock must have run before GetDockBar or
// DockingOutline is used. DockFromFloat and FloatFromDock make the same change without a pointer,
// from remembered positions. The frame classes further down handle closing and sizing once a bar
// floats.
static CSize horzDockSize(CControlBar *bar)
{
    auto *s = dynamic_cast<CWinScriptSizeControlBar *>(bar);
    return s ? s->m_HorzDockSize : bar->CalcFixedLayout(FALSE, TRUE);
}
static CSize vertDockSize(CControlBar *bar)
{
    auto *s = dynamic_cast<CWinScriptSizeControlBar *>(bar);
    return s ? s->m_VertDockSize : bar->CalcFixedLayout(FALSE, FALSE);
}
static CSize floatSize(CControlBar *bar)
{
    auto *s = dynamic_cast<CWinScriptSizeControlBar *>(bar);
    // Bars of other classes keep no float size, so their fixed horizontal layout stands in for it.
    return s ? s->m_FloatSize : bar->CalcFixedLayout(FALSE, TRUE);
}

void CDragDockContext::StartDrag(CPoint pt)
{
    if (MDIFloatFrameOf(m_pBar))
        return;  // floating inside the MDI client: not dragged
    m_pDockSite = m_pBar->m_pDockSite;
    if (!m_pDockSite || !IsWindow(m_pBar->m_hWnd))
        return;
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    m_dwStyle = m_pBar->barStyle_ & CBRS_ALIGN_ANY;
    winapi::paintPending();  // the outline inverts what is shown
    m_rectLast = CRect();
    m_sizeLast = CSize();
    m_bDitherLast = m_bFlip = m_bForceFrame = FALSE;
    RECT R, S;
    m_pBar->GetWindowRect(&R);
    m_pDockSite->GetClientRect(&S);
    m_pDockSite->ClientToScreen(&S);
    m_ptLast = m_ptStart = ptStart_ = pt;
    CSize h = horzDockSize(m_pBar), v = vertDockSize(m_pBar);
    // The two "alone" bands span the dock site's client area in screen coordinates, with the bar's
    // docked thickness. CanDock tests the pointer against them.
    m_rectDragHorzAlone = CRect(S.left, R.top, S.right, R.top + h.cy);
    m_rectDragVertAlone = CRect(R.left, S.top, R.left + v.cx, S.bottom);
    long sw = S.right - S.left, sh = S.bottom - S.top;
    // A bar keeps its docked length only if that is more than 16 pixels short of the site;
    // otherwise it gets half the site. In a site 800 wide, a bar of 300 stays 300 and one of 790
    // becomes 400.
    m_rectDragHorz = CRect(R.left, R.top, R.left + (h.cx < sw - 16 ? h.cx : sw / 2), R.top + h.cy);
    m_rectDragVert = CRect(R.left, R.top, R.left + v.cx, R.top + (v.cy < sh - 16 ? v.cy : sh / 2));
    // the floating outline is the outer size of the frame the bar would float in
    CSize f = floatSize(m_pBar);
    // The frame is made only to ask CalcWindowRect how much caption and border it adds around the
    // bar, then deleted.
    CMiniDockFrameWnd *temp = m_pDockSite->NewFloatingFrame();
    RECT fr {R.left, R.top, R.left + f.cx, R.top + f.cy};
    temp->CalcWindowRect(&fr);
    delete temp;
    fr.left += auxData.cxBorder2;
    fr.top += auxData.cyBorder2;
    fr.right -= auxData.cxBorder2;
    fr.bottom -= auxData.cyBorder2;
    m_rectFrameDragHorz = m_rectFrameDragVert = CRect(fr);
    // The docked size can differ from the window that was grabbed, so the rectangles are fitted to
    // the pointer. CanDock refuses a band that the pointer is not in.
    for (CRect *k : {&m_rectDragHorz, &m_rectDragVert, &m_rectDragHorzAlone, &m_rectDragVertAlone,
                     &m_rectFrameDragHorz, &m_rectFrameDragVert})
        AdjustRectangle(*k, pt);
    winapi::lockScreenUpdates(true);
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    Move(pt);
    Track();
}

void CDragDockContext::Move(CPoint pt)
{
    int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    for (CRect *k : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert, &m_rectDragDock})
        k->OffsetRect(dx, dy);
    // The bands follow the pointer on one axis only and so stay across the dock site: a move of
    // (30, 12) shifts the horizontal band down 12 and the vertical one right 30.
    m_rectDragHorzAlone.OffsetRect(0, dy);
    m_rectDragVertAlone.OffsetRect(dx, 0);
    // Must be set before CanDock, which reads the pointer from m_ptLast.
    m_ptLast = pt;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect(FALSE);
}

DWORD CDragDockContext::CanDock()
{
    m_pTargetDockBar = nullptr;
    DWORD answer = 0;
    bool horz = false;
    // Horizontal docking is tried first, and the vertical band only if that gave no side, so
    // horizontal wins where both would do. The masks keep each query to its own orientation.
    if ((m_dwDockStyle & CBRS_ORIENT_HORZ) && m_rectDragHorzAlone.PtInRect(m_ptLast)) {
        answer = m_pDockSite->CanDock(m_rectDragHorzAlone, m_dwDockStyle & ~CBRS_ORIENT_VERT, &m_pTargetDockBar);
        horz = true;
    }
    if (!answer && (m_dwDockStyle & CBRS_ORIENT_VERT) && m_rectDragVertAlone.PtInRect(m_ptLast)) {
        answer = m_pDockSite->CanDock(m_rectDragVertAlone, m_dwDockStyle & ~CBRS_ORIENT_HORZ, &m_pTargetDockBar);
        horz = false;
    }
    if (!answer)
        return 0;
    // across the whole dock site on an empty row; the bar's own length
    // when it joins bars already in the row
    const CRect &band = horz ? m_rectDragHorzAlone : m_rectDragVertAlone;
    const CRect &own = horz ? m_rectDragHorz : m_rectDragVert;
    m_rectDragDock = band;
    CDockBar *ownBar = nullptr;
    auto *size = dynamic_cast<CWinScriptSizeDockBar *>(m_pTargetDockBar);
    // The shorter rectangle is taken only if it lands on the very dock bar the band found;
    // otherwise outline and target would disagree. A dock bar that is not a CWinScriptSizeDockBar
    // keeps the full band.
    if (size && m_pDockSite->CanDock(own, answer, &ownBar) && ownBar == m_pTargetDockBar &&
        size->BarsOnThisRow(m_pBar, own) > 0)
        m_rectDragDock = own;
    return answer;
}

CDockBar *CDragDockContext::GetDockBar(DWORD over)
{
    // Stays null when neither orientation is set or no dock bar accepts m_rectDragDock; EndDrag
    // then leaves the bar where it is.
    CDockBar *d = nullptr;
    if (over & CBRS_ORIENT_HORZ)
        m_pDockSite->CanDock(m_rectDragDock, over & ~CBRS_ORIENT_VERT, &d);
    else if (over & CBRS_ORIENT_VERT)
        m_pDockSite->CanDock(m_rectDragDock, over & ~CBRS_ORIENT_HORZ, &d);
    return d;
}

// docking: the proposed dock rectangle shrunk by a pixel on every side
CRect CDragDockContext::DockingOutline() const
{
    CRect r = m_rectDragDock;
    return CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
}

void CDragDockContext::EndDrag()
{
    // Comes before the early returns, so that a plain click ends the tracking too.
    CancelDrag();
    // Only the end points are compared, so a drag that returns to its starting pixel also counts
    // as a click.
    if (m_ptLast.x == m_ptStart.x && m_ptLast.y == m_ptStart.y)
        return;  // a click, not a drag
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    if (m_dwOverDockStyle) {
        CDockBar *target = GetDockBar(m_dwOverDockStyle);
        if (!target)
            return;
        // Both values are read before docking, because DockControlBar may move the bar to another
        // dock bar and change the sum.
        auto *former = dynamic_cast<CWinScriptSizeDockBar *>(m_pBar->m_pDockBar);
        int sumBefore = former ? former->CheckSumBars() : 0;
        bool horz = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) != 0;
        if (auto *s = dynamic_cast<CWinScriptSizeControlBar *>(m_pBar)) {
            // The outline's size becomes the bar's docked size before DockControlBar runs. A bar
            // dropped on an empty row with an 800 by 60 band stores 800 by 60 as its horizontal
            // size.
            CSize sz(m_rectDragDock.Width(), m_rectDragDock.Height());
            (horz ? s->m_HorzDockSize : s->m_VertDockSize) = sz;
        }
        RECT r = m_rectDragDock;
        m_pDockSite->DockControlBar(m_pBar, target, &r);
        if (auto *size = dynamic_cast<CWinScriptSizeDockBar *>(target)) {
            // The other bars are adjusted unless the bar went back to the same dock bar and its
            // sum did not change, which means the drop altered nothing there.
            if (!(size == former && size->CheckSumBars() == sumBefore))
                size->AdjustForNewBar(m_pBar);
            size->m_CountBars = 0;
        }
        m_pDockSite->RecalcLayout();
        // Posted, so the bar handles it after this call has unwound; the floating branch sends it
        // and waits.
        m_pBar->PostMessage(WM_WINSCRIPT_SIZEDORDOCKED);
    } else {
        // Remembered as the last floating position, which FloatFromDock uses later.
        m_ptMRUFloatPos = m_rectFrameDragHorz.TopLeft();
        m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, (m_dwDockStyle & CBRS_FLOAT_MULTI) | CBRS_ALIGN_TOP);
        m_pBar->SendMessage(WM_WINSCRIPT_SIZEDORDOCKED);
    }
}

void CDragDockContext::ToggleDocking()
{
    if (MDIFloatFrameOf(m_pBar))
        return;
    CDockContext::ToggleDocking();
    m_pBar->PostMessage(WM_WINSCRIPT_SIZEDORDOCKED);
}

void CDragDockContext::DockFromFloat()
{
    m_pDockSite = m_pBar->m_pDockSite;
    if (!m_pDockSite || !m_pBar->IsFloating() || !(m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY))
        return;
    // m_rectMRUDockPos is relative to the dock bar, while DockControlBar takes screen coordinates,
    // hence the conversion once the dock bar is found.
    RECT r = m_rectMRUDockPos;
    auto *d = dynamic_cast<CDockBar *>(m_pDockSite->GetControlBar(m_uMRUDockID));
    if (d)
        d->ClientToScreen(&r);
    if (d)
        m_pDockSite->DockControlBar(m_pBar, d, &r);
    else
        m_pDockSite->DockControlBar(m_pBar, (UINT)0, nullptr);
    // m_pDockBar is read again here because docking has just replaced it.
    if (auto *size = dynamic_cast<CWinScriptSizeDockBar *>(m_pBar->m_pDockBar))
        size->m_CountBars = 0;
    m_pDockSite->RecalcLayout();
    m_pBar->PostMessage(WM_WINSCRIPT_SIZEDORDOCKED);
}

void CDragDockContext::FloatFromDock()
{
    m_pDockSite = m_pBar->m_pDockSite;
    if (!m_pDockSite || !m_pBar->m_pDockBar || m_pBar->IsFloating())
        return;
    CPoint pt = m_ptMRUFloatPos;
    // A negative coordinate counts as no remembered position. The bar then floats at the corner of
    // its last docked place, converted from its parent's coordinates to the screen.
    if (pt.x < 0 || pt.y < 0) {
        POINT p {m_rectMRUDockPos.left, m_rectMRUDockPos.top};
        if (CWnd *parent = m_pBar->GetParent())
            parent->ClientToScreen(&p);
        pt = CPoint(p.x, p.y);
    }
    m_pDockSite->FloatControlBar(m_pBar, pt, m_dwMRUFloatStyle);
    m_pBar->SendMessage(WM_WINSCRIPT_SIZEDORDOCKED);
}

// ---------------------------------------------------------------- floating frames of sizing bars
int CSizableMiniDockFrameWnd::GetContainedBarType()
{
    // Zero means not yet decided. The first call fixes the answer for the frame's life: 2 for a
    // frame holding a single sizing bar, 1 for the rest.
    if (m_nContainedBarType)
        return m_nContainedBarType;
    m_nContainedBarType = 1;
    if (!(m_wndDockBar.barStyle_ & CBRS_FLOAT_MULTI) &&
        dynamic_cast<CWinScriptSizeControlBar *>(m_wndDockBar.GetDockedControlBar(1)))
        m_nContainedBarType = 2;
    return m_nContainedBarType;
}

LRESULT CSizableMiniDockFrameWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        auto *bar = dynamic_cast<CWinScriptSizeControlBar *>(m_wndDockBar.GetDockedControlBar(1));
        if ((m_wndDockBar.barStyle_ & CBRS_FLOAT_MULTI) || !bar || !(bar->m_dwSizeBarFlags & SZBARF_DESTROY_ON_CLOSE))
            return CMiniDockFrameWnd::WindowProc(msg, w, l);  // only hides the bar
        // the bar goes, and the frame with it once it is empty
        bar->SendMessage(WM_CLOSE);
        return 0;
    }
    if (msg == WM_NCLBUTTONDOWN) {
        // The casts to short keep the sign, as screen coordinates are negative left of or above
        // the primary monitor: a low word of 0xFFF6 is -10, not 65526.
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        if (HitTest(p) == HTCAPTION)
            SetActiveWindow();
    }
    return CMiniDockFrameWnd::WindowProc(msg, w, l);
}

void CSizableMiniDockFrameWnd::OnSizedByUser(CSize client)
{
    auto *bar = dynamic_cast<CWinScriptSizeControlBar *>(m_wndDockBar.GetDockedControlBar(1));
    // In a frame that can hold several bars the client size belongs to no single bar, so nothing
    // is stored.
    if ((m_wndDockBar.barStyle_ & CBRS_FLOAT_MULTI) || !bar || !bar->IsVisible())
        return;
    // the dock bar's borders and the bar's own border bits
    DWORD st = bar->barStyle_;
    // The stored size is the outer one, which StartDrag uses for the next floating outline. With
    // left and right borders and cxBorder2 at 2, a client width of 200 is stored as 204.
    bar->m_FloatSize = CSize(client.cx + (st & CBRS_BORDER_LEFT ? auxData.cxBorder2 : 0) +
                                 (st & CBRS_BORDER_RIGHT ? auxData.cxBorder2 : 0),
                             client.cy + (st & CBRS_BORDER_TOP ? auxData.cyBorder2 : 0) +
                                 (st & CBRS_BORDER_BOTTOM ? auxData.cyBorder2 : 0));
    bar->SetWindowPos(nullptr, 0, 0, bar->m_FloatSize.cx, bar->m_FloatSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- floating inside the MDI client
CWinScriptFloatWnd *MDIFloatFrameOf(CControlBar *bar)
{
    // IsFloating is tested before m_pDockBar is followed. The answer is null for a null bar, a
    // docked bar and one floating in another kind of frame.
    return bar && bar->IsFloating() ? dynamic_cast<CWinScriptFloatWnd *>(bar->m_pDockBar->GetParent()) : nullptr;
}

BOOL CWinScriptFloatWnd::CreateIn(CWnd *mdiClient, CFrameWnd *dockSite, DWORD barStyle)
{
    m_bInCreate = true;
    dockSite_ = dockSite;
    // The dock bar is created only if the window was, and m_bInCreate is cleared either way. The
    // frame starts without WS_VISIBLE.
    BOOL ok = CreateEx(0, "AfxFloatWnd", "", WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                       RECT {0, 0, 40, 40}, mdiClient, 0) &&
              m_wndDockBar.Create(this, (barStyle & CBRS_ORIENT_VERT ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP) |
                                            (barStyle & CBRS_FLOAT_MULTI) | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                  AFX_IDW_DOCKBAR_FLOAT);
    m_bInCreate = false;
    return ok;
}

LRESULT CWinScriptFloatWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCLBUTTONDOWN || msg == WM_NCLBUTTONDBLCLK) {
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        if (HitTest(p) == HTCLOSE)
            PostMessage(WM_CLOSE);
        return 0;  // no drag, no toggle from here
    }
    if (msg == WM_CLOSE) {
        auto *bar = dynamic_cast<CWinScriptSizeControlBar *>(m_wndDockBar.GetDockedControlBar(1));
        if ((m_wndDockBar.barStyle_ & CBRS_FLOAT_MULTI) || !bar || !(bar->m_dwSizeBarFlags & SZBARF_DESTROY_ON_CLOSE))
            return CMiniDockFrameWnd::WindowProc(msg, w, l);  // hides the bars
        bar->SendMessage(WM_CLOSE);
        return 0;
    }
    return CMiniDockFrameWnd::WindowProc(msg, w, l);
}
