// Docking: dock bars with rows of bars, floating frames, the dock context
// that drags a bar, the rectangle tracker and deferred positioning.
#include "internal.h"

#include <algorithm>
#include <climits>

using namespace winapi::detail;

// Keeps control bars in rows along a frame's edges or in small floating frames, and moves them
// between the two. The frame owns up to four edge dock bars, each holding its bars in m_arrBars,
// where slot 0 is null and a null closes each row. A drag runs from CDockContext::StartDrag
// through Track and Move to EndDrag, which calls the site's DockControlBar or FloatControlBar and
// so changes those arrays. Layout is a separate step: CalcFixedLayout walks the array, places the
// visible bars and yields the size that Thickness and the floating frame's RecalcLayout build on.
// Screen updates stay locked while an outline is tracked, so each way out of a drag has to unlock
// them.
DWORD GetVersion() { return 4; }

// the overlap of neighbouring bars' borders
static int borderOverlap() { return (GetVersion() & 0xFF) >= 4 ? 2 : 1; }

// Posted to a floating frame when its last bar leaves, but also when a bar in it is shown or
// hidden. The frame counts its bars again on arrival and then either destroys itself or lays
// itself out.
enum : UINT { WM_MINIFRAME_EMPTY = WM_USER + 0x3F0 };

// ---------------------------------------------------------------- deferred positioning
struct DeferRec {
    struct Move { HWND w; int x, y, cx, cy; UINT flags; };
    std::vector<Move> moves;
};
// The batch is a plain list of moves. The count is a capacity hint: zero or a negative number
// reserves nothing, and the list still grows as needed.
HDWP BeginDeferWindowPos(int count)
{
    auto *d = new DeferRec;
    d->moves.reserve(count > 0 ? (size_t)count : 0);
    return d;
}
// Records the move without touching the window, and ignores the insert-after window. The same
// handle comes back, so a null batch stays null.
HDWP DeferWindowPos(HDWP batch, HWND w, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (batch)
        batch->moves.push_back({w, x, y, cx, cy, flags});
    return batch;
}
// Applies the moves in the order they were added, then frees the batch, so the handle must not be
// used again. A null batch gives FALSE.
BOOL EndDeferWindowPos(HDWP batch)
{
    if (!batch)
        return FALSE;
    // Each window is checked just before its own move, because handling an earlier move may have
    // destroyed a later window in the list.
    for (auto &m : batch->moves)
        if (isLive(m.w) && m.w->obj)
            m.w->obj->SetWindowPos(nullptr, m.x, m.y, m.cx, m.cy, m.flags);
    delete batch;
    return TRUE;
}

// Shifts the rectangle by the least distance that puts the point inside, keeping its size. Right
// and bottom are exclusive, hence the extra 1: with left 10 and right 50, x = 50 shifts it by 1 to
// 11..51, and x = 5 shifts it by -5 to 5..45.
void AdjustRectangle(CRect &rect, CPoint pt)
{
    int dx = pt.x <= rect.left ? pt.x - rect.left : pt.x >= rect.right ? pt.x - rect.right + 1 : 0;
    int dy = pt.y <= rect.top ? pt.y - rect.top : pt.y >= rect.bottom ? pt.y - rect.bottom + 1 : 0;
    rect.OffsetRect(dx, dy);
}

// ---------------------------------------------------------------- control bars
CControlBar::~CControlBar() { delete m_pDockContext; }

// The length is the window's present extent along the asked direction, at least 1 even without a
// window. The other dimension comes from Thickness, so asking for the direction the bar doesn't
// lie in now measures its current short side as length.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    RECT r {0, 0, 0, 0};
    if (IsWindow(m_hWnd))
        GetWindowRect(&r);
    return bHorz ? CSize(std::max(1L, r.right - r.left), Thickness()) : CSize(Thickness(), std::max(1L, r.bottom - r.top));
}

void CControlBar::DelayShow(BOOL show) { ShowWindow(show ? SW_SHOWNA : SW_HIDE); }

// Keeps just the alignment and multi-float bits. The dock context is made once, on the first
// non-empty style, and then stays until the destructor, so its remembered positions survive later
// calls.
void CControlBar::EnableDocking(DWORD style)
{
    m_dwDockStyle = style & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    if (!m_pDockContext && m_dwDockStyle)
        m_pDockContext = new CDockContext(this);
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

LRESULT CControlBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // A bar being destroyed takes itself out of both lists that hold a raw pointer to it, the dock
    // bar's slots and the site's controlBars_. Otherwise the next layout or lookup would follow a
    // dangling pointer.
    if (msg == WM_DESTROY) {
        if (m_pDockBar)
            m_pDockBar->RemoveControlBar(this);
        if (m_pDockSite) {
            auto &bars = m_pDockSite->controlBars_;
            bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
        }
    }
    // a double click on a docked bar floats it, and docks it again
    if (msg == WM_LBUTTONDBLCLK && m_pDockContext && !IsFloating() && (m_dwDockStyle & CBRS_ALIGN_ANY)) {
        m_pDockContext->ToggleDocking();
        return 0;
    }
    // The default handling comes first, and the frame is told by a posted message, so it counts
    // visible bars after the show or hide has gone through.
    LRESULT r = CWnd::WindowProc(msg, w, l);
    // a floating frame shows and hides with its bars
    if (msg == WM_SHOWWINDOW && IsFloating())
        if (auto *f = dynamic_cast<CMiniDockFrameWnd *>(m_pDockBar->GetParent()))
            f->PostMessage(WM_MINIFRAME_EMPTY);
    return r;
}

// ---------------------------------------------------------------- dock bars
CDockBar::CDockBar(BOOL floating) : m_bFloating(floating) {}
CDockBar::~CDockBar() {}

// One DWORD carries both kinds of style: the alignment, border and float bits go to barStyle_, the
// high word goes to the window. The window starts with no size and gets one from the layout.
BOOL CDockBar::Create(CWnd *parent, DWORD style, UINT id)
{
    barStyle_ = (style & (CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLOAT_MULTI)) | (m_bFloating ? (DWORD)CBRS_FLOATING : 0);
    return CreateEx(0, "AfxDockBar", "", (style & 0xFFFF0000) | WS_CHILD, RECT {0, 0, 0, 0}, parent, id);
}

// Slots hold three kinds of value: null closes a row, a number up to 0xFFFF is the control ID of a
// bar that floated away, and anything larger is a bar pointer. This returns null for the first two
// and for an index out of range, so callers can loop over all slots.
CControlBar *CDockBar::GetDockedControlBar(int i) const
{
    if (i < 0 || i >= (int)m_arrBars.size() || (uintptr_t)m_arrBars[(size_t)i] <= 0xFFFF)
        return nullptr;
    return static_cast<CControlBar *>(m_arrBars[(size_t)i]);
}
int CDockBar::FindBar(CControlBar *bar, int excludePos) const
{
    for (int i = 0; i < (int)m_arrBars.size(); i++)
        if (i != excludePos && m_arrBars[(size_t)i] == bar)
            return i;
    return -1;
}
// Hidden bars count, placeholders don't. This decides whether a floating frame still has a reason
// to exist, while the visible count decides whether it is shown.
int CDockBar::GetDockedCount() const
{
    int n = 0;
    for (int i = 0; i < (int)m_arrBars.size(); i++)
        n += GetDockedControlBar(i) != nullptr;
    return n;
}
int CDockBar::GetDockedVisibleCount() const
{
    int n = 0;
    for (int i = 0; i < (int)m_arrBars.size(); i++)
        if (CControlBar *b = GetDockedControlBar(i))
            n += IsWindow(b->m_hWnd) && b->IsVisible();
    return n;
}

// Picks the row from the middle of the dropped rectangle and the place within the row from its
// leading edge, both given in screen coordinates. Returns the slot used. The bar must already be
// out of this array, or it would end up in it twice.
int CDockBar::Insert(CControlBar *bar, RECT rect, CPoint mid)
{
    ScreenToClient(&mid);
    ScreenToClient(&rect);
    bool horz = IsHorz();
    int b = borderOverlap();
    int across = horz ? mid.y : mid.x, along = horz ? rect.left : rect.top;
    // edge is the far side of the rows passed so far. With an overlap of 2 and a first row 26 high
    // it goes from -2 to -2 + 26 - 2 = 22, so a middle at y = 10 lands in that row and one at y =
    // 30 goes on to the next.
    int edge = -b, thick = 0, rowStart = 1;
    for (int i = 0; i < (int)m_arrBars.size(); i++) {
        CControlBar *k = GetDockedControlBar(i);
        if (k && k != bar && IsWindow(k->m_hWnd) && k->IsVisible()) {
            RECT r;
            k->GetWindowRect(&r);
            thick = std::max<int>(thick, horz ? r.bottom - r.top : r.right - r.left - 1);
        }
        // Only a null after slot 0 ends a row. Bars and placeholders carry on to the next slot.
        if (m_arrBars[(size_t)i] || i == 0)
            continue;
        edge += thick - b;
        thick = 0;
        if (across < edge) {
            // into this row, before the first bar that starts further along
            int at = i;
            for (int j = rowStart; j < i; j++) {
                CControlBar *o = GetDockedControlBar(j);
                if (!o || o == bar || !IsWindow(o->m_hWnd))
                    continue;
                RECT r;
                o->GetWindowRect(&r);
                ScreenToClient(&r);
                // With bars starting at -2 and 98, a rectangle starting at 60 goes before the
                // second. If no bar starts further along, at stays on the closing slot and the bar
                // becomes the last in the row.
                if ((horz ? r.left : r.top) > along) {
                    at = j;
                    break;
                }
            }
            m_arrBars.insert(m_arrBars.begin() + at, bar);
            return at;
        }
        rowStart = i + 1;
    }
    // in front of the first row, or after the last
    if (across < -b) {
        m_arrBars.insert(m_arrBars.begin() + 1, {bar, nullptr});
        return 1;
    }
    // A new row needs its own closing null. Without it the next bar appended would join this row,
    // and the layout, which adds up a row at its null, would leave this one out.
    m_arrBars.push_back(bar);
    m_arrBars.push_back(nullptr);
    return (int)m_arrBars.size() - 2;
}

void CDockBar::DockControlBar(CControlBar *bar, const RECT *rect)
{
    if (!bar || !IsWindow(bar->m_hWnd))
        return;
    // The old dock bar must let go first: this drops its slot, clears m_pDockBar and, for a
    // floating frame left empty, posts the message that destroys it.
    if (bar->m_pDockBar)
        bar->m_pDockBar->RemoveControlBar(bar);
    RemovePlaceHolder((UINT)bar->GetDlgCtrlID());
    // The bar takes over this dock bar's alignment in place of its own. PlaceBar reads the
    // orientation from these bits, so a bar moved from the top to the left edge is measured
    // vertically at the next layout.
    bar->barStyle_ = (bar->barStyle_ & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (barStyle_ & CBRS_ALIGN_ANY) |
                     (m_bFloating ? (DWORD)CBRS_FLOATING : 0);
    // A floating dock bar, or a call without a rectangle, has no position to match, so the bar
    // gets a row of its own at the end.
    if (m_bFloating || !rect) {
        m_arrBars.push_back(bar);
        m_arrBars.push_back(nullptr);
    } else {
        CPoint mid((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
        Insert(bar, *rect, mid);
    }
    bar->SetParent(this);
    bar->m_pDockBar = this;
}

// Removes the first placeholder with this ID, and its row if nothing else is in it: null, 1001,
// null shrinks to a single null. The ID 0 is refused because it would match the nulls that close
// rows.
void CDockBar::RemovePlaceHolder(UINT id)
{
    for (size_t i = 1; i < m_arrBars.size(); i++)
        if ((uintptr_t)m_arrBars[i] == id && id) {
            m_arrBars.erase(m_arrBars.begin() + (long)i);
            if (!m_arrBars[i - 1] && i < m_arrBars.size() && !m_arrBars[i])
                m_arrBars.erase(m_arrBars.begin() + (long)i);
            return;
        }
}

// Takes the bar out of its slot, or leaves its control ID there so that the row stays reserved
// while the bar floats. Returns FALSE if the bar isn't in this array. The window keeps its parent;
// giving it a new one is the caller's part.
BOOL CDockBar::RemoveControlBar(CControlBar *bar, int excludePos, BOOL addPlaceHolder)
{
    int pos = FindBar(bar, excludePos);
    if (pos < 0)
        return FALSE;
    if (addPlaceHolder && bar->GetDlgCtrlID() > 0) {
        m_arrBars[(size_t)pos] = (void *)(uintptr_t)bar->GetDlgCtrlID();
    } else {
        m_arrBars.erase(m_arrBars.begin() + pos);
        // a row left empty goes with its closing slot
        if (pos < (int)m_arrBars.size() && !m_arrBars[(size_t)pos - 1] && !m_arrBars[(size_t)pos])
            m_arrBars.erase(m_arrBars.begin() + pos);
    }
    // The bar may already belong to another dock bar, and that link must stay.
    if (bar->m_pDockBar == this)
        bar->m_pDockBar = nullptr;
    // The message is posted, not sent: the frame contains this dock bar, and destroying it here
    // would pull the object away from under the running method and its callers.
    if (m_bFloating && GetDockedCount() == 0 && IsWindow(m_hWnd))
        if (CWnd *f = GetParent())
            f->PostMessage(WM_MINIFRAME_EMPTY);
    return TRUE;
}

// Lays out the rows and returns the client size they need, ignoring both arguments. Bars begin at
// -b, so their outer borders fall on the dock bar's own border. For one bar of 100 x 26 with b =
// 2, the pen ends at 96 across and 22 down, and the result is 96 x 22.
CSize CDockBar::CalcFixedLayout(BOOL, BOOL)
{
    bool horz = IsHorz();
    int b = borderOverlap();
    CPoint pen(-b, -b);
    CSize need(0, 0);
    int thick = 0;
    HDWP batch = BeginDeferWindowPos((int)m_arrBars.size());
    for (int i = 0; i < (int)m_arrBars.size(); i++) {
        CControlBar *k = GetDockedControlBar(i);
        if (k && IsWindow(k->m_hWnd) && k->IsVisible())
            PlaceBar(batch, k, pen, thick, b);
        // A row without a visible bar still has thick at 0, so hidden bars and placeholders take
        // no space. The pen moves on by the thickest bar of the row, less the shared border, and
        // goes back to the start of the next one.
        if (!m_arrBars[(size_t)i] && i > 0 && thick > 0) {
            if (horz) {
                pen.y += thick - b;
                need.cx = std::max(need.cx, pen.x);
                need.cy = std::max(need.cy, pen.y);
                pen.x = -b;
            } else {
                pen.x += thick - b;
                need.cx = std::max(need.cx, pen.x);
                need.cy = std::max(need.cy, pen.y);
                pen.y = -b;
            }
            thick = 0;
        }
    }
    EndDeferWindowPos(batch);
    return need;
}

// Measures one bar, queues its move and advances the pen, which overlaps the next bar's border
// with this one. thick gathers the row's thickest bar for the caller.
void CDockBar::PlaceBar(HDWP batch, CControlBar *k, CPoint &pen, int &thick, int overlap)
{
    CSize s = k->CalcFixedLayout(FALSE, (k->barStyle_ & CBRS_ORIENT_HORZ) != 0);
    RECT r {pen.x, pen.y, pen.x + s.cx, pen.y + s.cy};
    RECT cur;
    k->GetWindowRect(&cur);
    ScreenToClient(&cur);
    // Bars already in place are left out of the batch, so a repeated layout doesn't move or
    // repaint them.
    if (memcmp(&cur, &r, sizeof r))
        DeferWindowPos(batch, k->m_hWnd, nullptr, r.left, r.top, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsHorz()) {
        pen.x += s.cx - overlap;
        thick = std::max<int>(thick, s.cy);
    } else {
        pen.y += s.cy - overlap;
        thick = std::max<int>(thick, s.cx);
    }
    // where it last docked (a floating frame's dock bar is no dock position)
    if (k->m_pDockContext && !m_bFloating) {
        k->m_pDockContext->m_rectMRUDockPos = CRect(r);
        k->m_pDockContext->m_uMRUDockID = (UINT)GetDlgCtrlID();
    }
}

// The window's extent across the edge, 0 when no bar is visible so that the edge folds away. It
// relies on layout_ from the last SizeParent, so that has to run first; a layout 22 high gives 22
// + 2 * 2 = 26.
int CDockBar::Thickness() const
{
    if (GetDockedVisibleCount() == 0)
        return 0;
    int b = borderOverlap();
    return IsHorz() ? layout_.cy + 2 * b : layout_.cx + 2 * b;
}

void CDockBar::SizeParent(const RECT &room)
{
    room_ = CSize(room.right - room.left, room.bottom - room.top);
    layout_ = CalcFixedLayout(TRUE, IsHorz());
}

// These insets are the 2 * b that Thickness and the floating frame add to the layout size; the
// figures have to change together.
RECT CDockBar::NonClientInsets() const
{
    int b = borderOverlap();
    return RECT {b, b, b, b};
}

LRESULT CDockBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_DESTROY) {
        // the bars go with their dock bar; none of them leaves it any more
        for (int i = 0; i < (int)m_arrBars.size(); i++)
            if (CControlBar *k = GetDockedControlBar(i))
                if (k->m_pDockBar == this)
                    k->m_pDockBar = nullptr;
        // Back to the lone null in slot 0, so a later call on this object finds no stale bar
        // pointers.
        m_arrBars.assign(1, nullptr);
    }
    return CControlBar::WindowProc(msg, w, l);
}

// A dock bar on a frame's edge is deleted along with its window. The one inside a floating frame
// is a member of it and must not be, so that frame's constructor turns autoDelete_ off.
void CDockBar::PostNcDestroy()
{
    if (autoDelete_)
        delete this;
}

// ---------------------------------------------------------------- frames
const RECT CFrameWnd::rectDefault {(LONG)INT_MIN, (LONG)INT_MIN, 0, 0};

static const struct { UINT id; DWORD style; } dockBarMap[] = {
    {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM},
    {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP},
    {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT},
    {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT},
};

CDockBar *CFrameWnd::NewDockBar() { return new CDockBar(FALSE); }
CMiniDockFrameWnd *CFrameWnd::NewFloatingFrame() { return new CMiniDockFrameWnd; }

// May be called repeatedly: styles add up, and an edge that already has its dock bar is skipped.
// The new dock bars join controlBars_, which is where GetControlBar and CanDock look for them.
void CFrameWnd::EnableDocking(DWORD style)
{
    dockStyle_ |= style;
    for (auto &m : dockBarMap) {
        if (!(m.style & style & CBRS_ALIGN_ANY) || GetControlBar(m.id))
            continue;
        CDockBar *d = NewDockBar();
        if (!d->Create(this, m.style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, m.id)) {
            delete d;
            continue;
        }
        controlBars_.push_back(d);
    }
}

CControlBar *CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar *b : controlBars_)
        if (IsWindow(b->m_hWnd) && (UINT)b->GetDlgCtrlID() == id)
            return b;
    return nullptr;
}

// With an ID, just that edge is tried. With 0 the first edge in table order (top, bottom, left,
// right) that the bar allows and that has a dock bar is taken. If none is found, the overload
// below returns without a change.
void CFrameWnd::DockControlBar(CControlBar *bar, UINT dockBarId, const RECT *rect)
{
    CDockBar *d = nullptr;
    for (auto &m : dockBarMap)
        if (dockBarId ? m.id == dockBarId : (m.style & bar->m_dwDockStyle & CBRS_ALIGN_ANY) != 0) {
            d = dynamic_cast<CDockBar *>(GetControlBar(m.id));
            if (d)
                break;
        }
    DockControlBar(bar, d, rect);
}

void CFrameWnd::DockControlBar(CControlBar *bar, CDockBar *dockBar, const RECT *rect)
{
    if (!bar || !dockBar)
        return;
    // Clears the bar's placeholder from every edge, since it may have floated off a different one
    // from where it now docks.
    for (CControlBar *b : controlBars_)
        if (auto *d = dynamic_cast<CDockBar *>(b))
            d->RemovePlaceHolder((UINT)bar->GetDlgCtrlID());
    dockBar->DockControlBar(bar, rect);
    bar->m_pDockSite = this;
    if (std::find(controlBars_.begin(), controlBars_.end(), bar) == controlBars_.end())
        controlBars_.push_back(bar);
}

// Gives the bar a floating frame at a screen position and remembers position and style for the
// next ToggleDocking. A bar that shares its frame with others gets a new frame of its own.
void CFrameWnd::FloatControlBar(CControlBar *bar, CPoint pt, DWORD style)
{
    if (!bar || !IsWindow(bar->m_hWnd))
        return;
    if (bar->m_pDockContext) {
        bar->m_pDockContext->m_ptMRUFloatPos = pt;
        bar->m_pDockContext->m_dwMRUFloatStyle = style;
    }
    // Alone in its frame already, the bar just needs that frame moved.
    if (bar->IsFloating() && bar->m_pDockBar->GetDockedCount() == 1) {
        if (CWnd *f = bar->m_pDockBar->GetParent())
            f->SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The new frame is created before the bar leaves its old place, so if that fails the bar stays
    // where it was.
    CMiniDockFrameWnd *f = NewFloatingFrame();
    if (!f->Create(this, style)) {
        delete f;
        return;
    }
    // Only a bar leaving an edge leaves its ID behind; in a floating frame a placeholder would
    // serve no one. The dock bar call that follows clears placeholders in the new frame alone, so
    // the one on the edge stays.
    if (bar->m_pDockBar)
        bar->m_pDockBar->RemoveControlBar(bar, -1, !bar->IsFloating());
    f->m_wndDockBar.DockControlBar(bar);
    bar->m_pDockSite = this;
    if (std::find(controlBars_.begin(), controlBars_.end(), bar) == controlBars_.end())
        controlBars_.push_back(bar);
    // Position first, then layout: the frame is still hidden, and RecalcLayout keeps its corner,
    // sizes it and shows it. The site is laid out last to close the gap the bar left.
    f->SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    f->RecalcLayout();
    RecalcLayout();
}

// Returns the alignment bit of the first allowed edge the screen rectangle overlaps, or 0. Table
// order settles corners, so top wins over left. *dockBar is written on a hit only and must be
// preset by the caller.
DWORD CFrameWnd::CanDock(RECT rect, DWORD style, CDockBar **dockBar) const
{
    for (auto &m : dockBarMap) {
        if (!(m.style & style & CBRS_ALIGN_ANY))
            continue;
        auto *d = dynamic_cast<CDockBar *>(GetControlBar(m.id));
        if (!d || !(d->GetStyle() & WS_VISIBLE))
            continue;
        // an edge's zone reaches at least 8 pixels into the frame, so that
        // an empty dock bar can be hit
        RECT z;
        // An empty top dock bar at y = 100 covers 100..100 and is widened here to 100..108. The
        // comparison is strict, so a rectangle whose bottom is exactly 100 doesn't hit it.
        d->GetWindowRect(&z);
        const int reach = 8;
        if (m.id == AFX_IDW_DOCKBAR_TOP) z.bottom = std::max(z.bottom, z.top + reach);
        if (m.id == AFX_IDW_DOCKBAR_BOTTOM) z.top = std::min(z.top, z.bottom - reach);
        if (m.id == AFX_IDW_DOCKBAR_LEFT) z.right = std::max(z.right, z.left + reach);
        if (m.id == AFX_IDW_DOCKBAR_RIGHT) z.left = std::min(z.left, z.right - reach);
        if (rect.left < z.right && z.left < rect.right && rect.top < z.bottom && z.top < rect.bottom) {
            if (dockBar)
                *dockBar = d;
            return m.style & CBRS_ALIGN_ANY;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- floating frames
static const RECT miniInsets {3, 19, 3, 3};

CMiniDockFrameWnd::CMiniDockFrameWnd() { m_wndDockBar.autoDelete_ = false; }
CMiniDockFrameWnd::~CMiniDockFrameWnd() {}

BOOL CMiniDockFrameWnd::Create(CFrameWnd *dockSite, DWORD barStyle)
{
    dockSite_ = dockSite;
    if (!CreateEx(0, "AfxMiniFrame", "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, RECT {0, 0, 40, 40},
                  dockSite, 0))
        return FALSE;
    // A floating dock bar has just two directions: left or right gives a vertical one, and
    // everything else a horizontal one.
    DWORD align = barStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    return m_wndDockBar.Create(this, align | (barStyle & CBRS_FLOAT_MULTI) | WS_CHILD | WS_VISIBLE,
                               AFX_IDW_DOCKBAR_FLOAT);
}

RECT CMiniDockFrameWnd::NonClientInsets() const { return miniInsets; }

// Grows a client rectangle to the window rectangle: 100 x 26 becomes 100 + 3 + 3 = 106 by 26 + 19
// + 3 = 48.
void CMiniDockFrameWnd::CalcWindowRect(RECT *r) const
{
    r->left -= miniInsets.left;
    r->top -= miniInsets.top;
    r->right += miniInsets.right;
    r->bottom += miniInsets.bottom;
}

// Fits the frame to its visible bars and hides it when there are none, keeping its top left
// corner. Showing comes after sizing, so the frame doesn't appear at its old size, and SW_SHOWNA
// leaves the activation where it is.
void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    if (!IsWindow(m_hWnd) || !IsWindow(m_wndDockBar.m_hWnd))
        return;
    int visible = m_wndDockBar.GetDockedVisibleCount();
    if (!visible) {
        if (GetStyle() & WS_VISIBLE)
            ShowWindow(SW_HIDE);
        return;
    }
    // The room is empty because CDockBar's layout doesn't read it; the bars alone set the size.
    m_wndDockBar.SizeParent(RECT {0, 0, 0, 0});
    int b = borderOverlap();
    CSize c(m_wndDockBar.layout_.cx + 2 * b, m_wndDockBar.layout_.cy + 2 * b);
    m_wndDockBar.SetWindowPos(nullptr, 0, 0, c.cx, c.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT wr;
    GetWindowRect(&wr);
    if ((GetStyle() & WS_CHILD) && GetParent())  // a frame inside another window keeps its place there
        GetParent()->ScreenToClient(&wr);
    RECT nr {0, 0, c.cx, c.cy};
    CalcWindowRect(&nr);
    SetWindowPos(nullptr, wr.left, wr.top, nr.right - nr.left, nr.bottom - nr.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The caption shows the text of the first bar in the array, even if that bar is hidden at the
    // moment.
    for (int i = 0; i < (int)m_wndDockBar.m_arrBars.size(); i++)
        if (CControlBar *k = m_wndDockBar.GetDockedControlBar(i)) {
            SetWindowText(k->GetWindowText());
            break;
        }
    if (!(GetStyle() & WS_VISIBLE))
        ShowWindow(SW_SHOWNA);
    Invalidate();
}

int CMiniDockFrameWnd::HitTest(POINT p) const
{
    RECT wr;
    GetWindowRect(&wr);
    int x = p.x - wr.left, y = p.y - wr.top, w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0;
    // The top border is as thick as the left one; miniInsets.top also includes the caption and
    // can't be used here. Corners are where two borders meet, so borders are tested before the
    // caption. In a frame 100 wide the close box covers x = 81 to 96, matching where OnNcPaint
    // draws its x.
    bool l = x < miniInsets.left, r = x >= w - miniInsets.right, t = y < miniInsets.left,
         b = y >= h - miniInsets.bottom;
    if (t)
        return l ? HTTOPLEFT : r ? HTTOPRIGHT : HTTOP;
    if (b)
        return l ? HTBOTTOMLEFT : r ? HTBOTTOMRIGHT : HTBOTTOM;
    if (l)
        return HTLEFT;
    if (r)
        return HTRIGHT;
    if (y < miniInsets.top)
        return x >= w - miniInsets.right - 16 ? HTCLOSE : HTCAPTION;
    return 1;
}

void CMiniDockFrameWnd::OnNcPaint(CDC *dc)
{
    // the frame and the caption, in window coordinates above the client area
    RECT cr;
    GetClientRect(&cr);
    int w = cr.right + miniInsets.left + miniInsets.right, h = cr.bottom + miniInsets.top + miniInsets.bottom;
    dc->FrameRect3d(RECT {0, 0, w, h}, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    RECT cap {miniInsets.left, miniInsets.left, w - miniInsets.right, miniInsets.top - 1};
    dc->FillSolidRect(cap, RGB(0, 0, 128));
    dc->DrawText(GetWindowText(), RECT {cap.left + 3, cap.top, cap.right - 16, cap.bottom}, DT_NOPREFIX, RGB(255, 255, 255));
    dc->DrawText("x", RECT {cap.right - 16, cap.top, cap.right, cap.bottom}, 1, RGB(255, 255, 255));
}

LRESULT CMiniDockFrameWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCLBUTTONDOWN) {
        // The coordinates are signed screen positions; without the casts to short, a point left of
        // or above the primary monitor would turn into a large positive number.
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        int hit = HitTest(p);
        if (hit == HTCLOSE) {
            PostMessage(WM_CLOSE);
        } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
            // a sizing edge: the frame's outline follows the pointer
            static const int handles[] = {CRectTracker::hitLeft, CRectTracker::hitRight, CRectTracker::hitTop,
                                          CRectTracker::hitTopLeft, CRectTracker::hitTopRight,
                                          CRectTracker::hitBottom, CRectTracker::hitBottomLeft,
                                          CRectTracker::hitBottomRight};
            RECT wr;
            GetWindowRect(&wr);
            // The tracker works in the client coordinates of the window it is given, so both
            // outline and pointer are converted, and the result is turned back before the frame
            // moves.
            ScreenToClient(&wr);
            CRectTracker t(wr, 0);
            POINT c = p;
            ScreenToClient(&c);
            // The handles table follows the numeric order of the hit codes from HTLEFT to
            // HTBOTTOMRIGHT, so the difference is the index: HTTOP is 2 past HTLEFT and gives
            // hitTop.
            if (t.TrackHandle(handles[hit - HTLEFT], this, CPoint(c.x, c.y), nullptr)) {
                RECT n = t.m_rect;
                long cw = (n.right - n.left) - miniInsets.left - miniInsets.right;
                long ch = (n.bottom - n.top) - miniInsets.top - miniInsets.bottom;
                // An outline dragged so small that no client area remains is dropped, as is one
                // that didn't change. Only the position is set directly; the final size comes from
                // RecalcLayout after OnSizedByUser has seen the wanted one.
                if (cw > 0 && ch > 0 && memcmp(&n, &wr, sizeof n)) {
                    ClientToScreen(&n);
                    SetWindowPos(nullptr, n.left, n.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                    OnSizedByUser(CSize(cw, ch));
                    RecalcLayout();
                }
            }
        } else if (hit == HTCAPTION) {
            // dragging the caption drags the bar: over an edge it docks again
            CControlBar *first = m_wndDockBar.GetDockedControlBar(1);
            // Slot 0 is the null before the first row, so slot 1 is the first bar. StartDrag
            // returns when the drag is over, and a frame emptied by it still exists then because
            // its destruction is posted.
            if (first && first->m_pDockContext)
                first->m_pDockContext->StartDrag(CPoint(p.x, p.y));
        }
        return 0;
    }
    if (msg == WM_NCLBUTTONDBLCLK) {
        // a double click on the caption docks the bar where it last was
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        CControlBar *first = m_wndDockBar.GetDockedControlBar(1);
        if (HitTest(p) == HTCAPTION && first && first->m_pDockContext && (first->m_dwDockStyle & CBRS_ALIGN_ANY))
            first->m_pDockContext->ToggleDocking();
        return 0;
    }
    if (msg == WM_CLOSE) {
        // closing only hides the bars
        for (int i = 0; i < (int)m_wndDockBar.m_arrBars.size(); i++)
            if (CControlBar *k = m_wndDockBar.GetDockedControlBar(i))
                if (IsWindow(k->m_hWnd))
                    k->ShowWindow(SW_HIDE);
        RecalcLayout();
        return 0;
    }
    if (msg == WM_MINIFRAME_EMPTY) {
        // Counted anew, since a bar may have come in between posting and arrival.
        if (m_wndDockBar.GetDockedCount() == 0)
            DestroyWindow();
        else
            RecalcLayout();
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}

// The frame deletes itself once its window is gone, so it has to be allocated with new, as
// NewFloatingFrame does.
void CMiniDockFrameWnd::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- dragging
CDockContext::CDockContext(CControlBar *bar) : m_pBar(bar), m_pDockSite(bar->m_pDockSite) {}
CDockContext::~CDockContext() {}

// Sets up the outlines for a drag from the screen point pt and then tracks it to the end. The site
// is read anew because the context may have been made before the bar was first docked.
void CDockContext::StartDrag(CPoint pt)
{
    m_pDockSite = m_pBar->m_pDockSite;
    if (!m_pDockSite || !IsWindow(m_pBar->m_hWnd))
        return;
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    m_dwStyle = m_pBar->barStyle_ & CBRS_ALIGN_ANY;
    m_rectLast = CRect();
    m_sizeLast = CSize();
    m_bDitherLast = m_bFlip = m_bForceFrame = FALSE;
    RECT r;
    m_pBar->GetWindowRect(&r);
    CSize h = m_pBar->CalcFixedLayout(FALSE, TRUE), v = m_pBar->CalcFixedLayout(FALSE, FALSE);
    // The outline for either orientation starts at the bar's corner and is then shifted under the
    // pointer. For a bar at x = 100 grabbed at 250, a vertical outline 26 wide moves from 100..126
    // to 225..251; without this it would run beside the pointer.
    m_rectDragHorz = CRect(r.left, r.top, r.left + h.cx, r.top + h.cy);
    m_rectDragVert = CRect(r.left, r.top, r.left + v.cx, r.top + v.cy);
    RECT f = m_rectDragHorz;
    f.left -= miniInsets.left;
    f.top -= miniInsets.top;
    f.right += miniInsets.right;
    f.bottom += miniInsets.bottom;
    m_rectFrameDragHorz = m_rectFrameDragVert = CRect(f);
    for (CRect *k : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        AdjustRectangle(*k, pt);
    m_ptLast = pt;
    ptStart_ = pt;
    // Waiting paints are carried out before the lock, so the outline is drawn over finished
    // windows.
    winapi::paintPending();
    winapi::lockScreenUpdates(true);
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    // A move by zero, made for its side effect of drawing the first outline.
    Move(pt);
    Track();
}

// All four rectangles shift by the same step, so they keep their place under the pointer whichever
// is showing. The docking state is settled before drawing because it selects the outline.
void CDockContext::Move(CPoint pt)
{
    int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    for (CRect *k : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        k->OffsetRect(dx, dy);
    m_ptLast = pt;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

void CDockContext::OnKey(int key, BOOL down)
{
    if (key == VK_CONTROL)
        UpdateState(&m_bForceFrame, down);
}

// A held key repeats its message, and the early return keeps that from testing and redrawing each
// time. Holding Ctrl sets m_bForceFrame, which makes the drag float even over an edge.
void CDockContext::UpdateState(BOOL *flag, BOOL value)
{
    if (*flag == value)
        return;
    *flag = value;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

// Tries the horizontal outline against top and bottom first, then the vertical one against left
// and right. Where both would hit, horizontal wins. Each outline is tested with its own edges
// only, as the two differ in shape.
DWORD CDockContext::CanDock()
{
    DWORD d = 0;
    if (m_dwDockStyle & CBRS_ORIENT_HORZ)
        d = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_VERT);
    if (!d && (m_dwDockStyle & CBRS_ORIENT_VERT))
        d = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
    return d;
}

// Repeats the hit test for the one edge CanDock reported, this time to get the dock bar itself.
// The result is null if the outline doesn't overlap that edge.
CDockBar *CDockContext::GetDockBar(DWORD over)
{
    CDockBar *d = nullptr;
    if (over & CBRS_ORIENT_HORZ)
        m_pDockSite->CanDock(m_rectDragHorz, over & ~CBRS_ORIENT_VERT, &d);
    else if (over & CBRS_ORIENT_VERT)
        m_pDockSite->CanDock(m_rectDragVert, over & ~CBRS_ORIENT_HORZ, &d);
    return d;
}

// Draws a thin outline over an edge and a thick halftone one for floating. The previous rectangle,
// size and brush go along so that the old outline can be taken off; a size of zero removes it
// without drawing a new one.
void CDockContext::DrawFocusRect(BOOL remove)
{
    CRect rect;
    CSize size;
    int brush;
    if (m_dwOverDockStyle) {
        rect = DockingOutline();
        size = CSize(1, 1);
        brush = DRAG_BRUSH_WHITE;
    } else {
        rect = m_rectFrameDragHorz;
        size = CSize(GetSystemMetrics(SM_CXFRAME) - 1, GetSystemMetrics(SM_CXFRAME) - 1);
        brush = DRAG_BRUSH_HALFTONE;
    }
    if (remove)
        size = CSize();
    DrawDragRect(rect, size, &m_rectLast, m_sizeLast, brush, m_bDitherLast ? DRAG_BRUSH_HALFTONE : DRAG_BRUSH_WHITE);
    m_rectLast = rect;
    m_sizeLast = size;
    m_bDitherLast = brush == DRAG_BRUSH_HALFTONE;
}

CRect CDockContext::DockingOutline() const
{
    return (m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert;
}

BOOL CDockContext::Track()
{
    CWnd *held = CWnd::GetCapture();
    // Another window already has the mouse, so the drag ends at once. CancelDrag is still needed,
    // as StartDrag has locked the screen and drawn an outline.
    if (held && held != m_pBar) {
        CancelDrag();
        return FALSE;
    }
    m_pBar->SetCapture();
    bool dropped = false;
    winapi::trackInput([&](const MSG &m) {
        switch (m.message) {
        case WM_KEYDOWN:
            if (m.wParam == VK_ESCAPE)
                return false;
            OnKey((int)m.wParam, TRUE);
            break;
        case WM_KEYUP:
            OnKey((int)m.wParam, FALSE);
            break;
        case WM_MOUSEMOVE:
            Move(CPoint(m.pt.x, m.pt.y));
            break;
        case WM_LBUTTONUP:
            // The button may come up at a point no move message reported, and the drop has to use
            // that point.
            if (m.pt.x != m_ptLast.x || m.pt.y != m_ptLast.y)
                Move(CPoint(m.pt.x, m.pt.y));
            dropped = true;
            return false;
        case WM_RBUTTONDOWN:
            return false;
        default:
            break;
        }
        // Tracking also stops when the bar's window is gone or something else takes the capture.
        // dropped is then still false, so it counts as a cancelled drag.
        return IsWindow(m_pBar->m_hWnd) && CWnd::GetCapture() == m_pBar;
    });
    if (!dropped) {
        CancelDrag();
        return FALSE;
    }
    EndDrag();
    return TRUE;
}

// The cleanup for a drop as well as a cancel. The outline is removed while updates are still
// locked, and the capture is released only if the bar still has it. Finally the main window is
// told to show its idle message again.
void CDockContext::CancelDrag()
{
    DrawFocusRect(TRUE);
    if (CWnd::GetCapture() == m_pBar)
        CWnd::ReleaseCapture();
    winapi::lockScreenUpdates(false);
    if (CWnd *main = AfxGetMainWnd())
        if (IsWindow(main->m_hWnd))
            main->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
}

// Cleans up before changing anything, since the windows must be able to paint again when the bar
// moves. A release at the exact starting point counts as a click and leaves the bar alone.
void CDockContext::EndDrag()
{
    CancelDrag();
    if (m_ptLast.x == ptStart_.x && m_ptLast.y == ptStart_.y)
        return;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    if (m_dwOverDockStyle) {
        CDockBar *d = GetDockBar(m_dwOverDockStyle);
        // The rectangle stays in screen coordinates; CDockBar::Insert converts it and picks row
        // and place from it.
        RECT r = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert;
        m_pDockSite->DockControlBar(m_pBar, d, &r);
        m_pDockSite->RecalcLayout();
    } else {
        m_ptMRUFloatPos = m_rectFrameDragHorz.TopLeft();
        m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, (m_dwDockStyle & CBRS_FLOAT_MULTI) | CBRS_ALIGN_TOP);
    }
}

// Sends a floating bar to its last edge and a docked one to its last floating position. It works
// without StartDrag, so it fetches the site itself.
void CDockContext::ToggleDocking()
{
    m_pDockSite = m_pBar->m_pDockSite;
    if (!m_pDockSite)
        return;
    if (m_pBar->IsFloating()) {
        // PlaceBar stored this rectangle in the dock bar's client coordinates, while docking
        // expects screen coordinates. Storing it that way lets the place follow the main frame
        // when that has moved.
        RECT r = m_rectMRUDockPos;
        CWnd *d = m_pDockSite->GetControlBar(m_uMRUDockID);
        if (d)
            d->ClientToScreen(&r);
        m_pDockSite->DockControlBar(m_pBar, dynamic_cast<CDockBar *>(d), d ? &r : nullptr);
        m_pDockSite->RecalcLayout();
    } else {
        CPoint pt = m_ptMRUFloatPos;
        // A negative coordinate is taken as no remembered position, and the bar then floats where
        // it is docked now.
        if (pt.x < 0 || pt.y < 0) {
            RECT r;
            m_pBar->GetWindowRect(&r);
            pt = CPoint(r.left, r.top);
        }
        m_pDockSite->FloatControlBar(m_pBar, pt, m_dwMRUFloatStyle);
    }
}

// ---------------------------------------------------------------- rectangle tracker
BOOL CRectTracker::TrackHandle(int handle, CWnd *wnd, CPoint point, CWnd *clipTo)
{
    if (!wnd || !IsWindow(wnd->m_hWnd))
        return FALSE;
    CRect start = m_rect;
    m_bErase = m_bFinalErase = FALSE;
    m_rectLast = CRect();
    m_sizeLast = CSize();
    wnd->SetCapture();
    winapi::lockScreenUpdates(true);
    DrawTrackerRect(&m_rect, clipTo, nullptr, wnd);
    bool done = false;
    winapi::trackInput([&](const MSG &m) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            POINT p = m.pt;
            wnd->ScreenToClient(&p);
            int dx = p.x - point.x, dy = p.y - point.y;
            // Each step starts from the original rectangle and the total pointer distance, so a
            // change AdjustRect makes in one step doesn't add up over the next. Dragging hitLeft
            // from x = 10 to 25 adds 15 to left, whatever moves came between.
            CRect r = start;
            if (handle == hitMiddle)
                r.OffsetRect(dx, dy);
            if (handle == hitLeft || handle == hitTopLeft || handle == hitBottomLeft)
                r.left += dx;
            if (handle == hitRight || handle == hitTopRight || handle == hitBottomRight)
                r.right += dx;
            if (handle == hitTop || handle == hitTopLeft || handle == hitTopRight)
                r.top += dy;
            if (handle == hitBottom || handle == hitBottomLeft || handle == hitBottomRight)
                r.bottom += dy;
            AdjustRect(handle, &r);
            if (memcmp(&r, &m_rect, sizeof r)) {
                m_bErase = TRUE;
                DrawTrackerRect(&m_rect, clipTo, nullptr, wnd);
                m_bErase = FALSE;
                m_rect = r;
                DrawTrackerRect(&m_rect, clipTo, nullptr, wnd);
            }
            if (m.message == WM_LBUTTONUP) {
                done = true;
                return false;
            }
            return CWnd::GetCapture() == wnd;
        }
        if (m.message == WM_RBUTTONDOWN || (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE))
            return false;
        return CWnd::GetCapture() == wnd;
    });
    // Both flags together make DrawTrackerRect draw with size zero, which takes the last outline
    // off. This has to come before the screen is unlocked and before a cancel resets m_rect.
    m_bErase = m_bFinalErase = TRUE;
    DrawTrackerRect(&m_rect, clipTo, nullptr, wnd);
    if (CWnd::GetCapture() == wnd)
        CWnd::ReleaseCapture();
    winapi::lockScreenUpdates(false);
    if (!done)
        m_rect = start;
    return done;
}

// Accepts the rectangle as it is. TrackHandle calls this after applying the pointer and before
// comparing, so a limit set here would show in the outline too.
void CRectTracker::AdjustRect(int, RECT *) {}

void CRectTracker::DrawTrackerRect(const RECT *rect, CWnd *clipTo, CDC *, CWnd *wnd)
{
    // An erase in mid-drag needs no drawing of its own, because the next call hands over
    // m_rectLast and replaces the old outline in the same step.
    if (m_bErase && !m_bFinalErase)
        return;
    RECT r = *rect;
    (clipTo ? clipTo : wnd)->ClientToScreen(&r);
    CSize size = m_bFinalErase ? CSize() : CSize(1, 1);
    DrawDragRect(r, size, &m_rectLast, m_sizeLast, DRAG_BRUSH_WHITE, DRAG_BRUSH_WHITE);
    m_rectLast = CRect(r);
    m_sizeLast = size;
}
