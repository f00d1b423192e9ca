// Sizing control bars and size dock bars: bars remember one size per
// docking situation, and a dock bar fits the bars of each row to its
// length with splitters between them that the user can drag.
#include "sizebars.h"

#include <algorithm>

// ---------------------------------------------------------------- shared metrics
WINSCRIPT_AUX_DATA auxData;

WINSCRIPT_AUX_DATA::WINSCRIPT_AUX_DATA()
{
    // The low byte of GetVersion is the major Windows version. The border widths set here are also
    // the overlap of neighbouring bars in the dock bar's layout arithmetic.
    bNewStyle = (GetVersion() & 0xFF) >= 4;
    cxBorder2 = cyBorder2 = bNewStyle ? 2 : 1;
    hcurWait = LoadCursor(nullptr, IDC_WAIT);
    hcurArrow = LoadCursor(nullptr, IDC_ARROW);
    UpdateSysColors();
}
// The brushes take their colour by assignment, so they must be set again after the colours are
// read, or they would keep the old scheme.
void WINSCRIPT_AUX_DATA::UpdateSysColors()
{
    clrBtnFace = GetSysColor(COLOR_BTNFACE);
    clrBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    clrBtnHilite = GetSysColor(COLOR_BTNHIGHLIGHT);
    clrBtnText = GetSysColor(COLOR_BTNTEXT);
    clrWindowFrame = GetSysColor(COLOR_WINDOWFRAME);
    brushHilite = clrBtnHilite;
    brushShadow = clrBtnShadow;
}
// Loaded at the first call and kept. This is the west-east arrow, so it belongs to a vertical
// splitter, which moves sideways; VSplitCursor serves the horizontal ones.
HCURSOR WINSCRIPT_AUX_DATA::HSplitCursor()
{
    if (!hcurHSplit)
        hcurHSplit = LoadCursor(nullptr, IDC_SIZEWE);
    return hcurHSplit;
}
HCURSOR WINSCRIPT_AUX_DATA::VSplitCursor()
{
    if (!hcurVSplit)
        hcurVSplit = LoadCursor(nullptr, IDC_SIZENS);
    return hcurVSplit;
}

// Each row pairs a dock bar's window id with its alignment and a border on the side that faces the
// middle of the frame.
const WinScriptDockBarRow dwWinScriptDockBarMap[4] = {
    {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM},
    {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP},
    {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT},
    {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT},
};

// ---------------------------------------------------------------- sizing control bars
std::vector<CWinScriptSizeControlBar *> *CWinScriptSizeControlBar::m_parrAllocBars = nullptr;

CWinScriptSizeControlBar::CWinScriptSizeControlBar() {}
CWinScriptSizeControlBar::~CWinScriptSizeControlBar()
{
    // Leaving the list keeps TidyUp from meeting a dead pointer. While TidyUp runs the list
    // pointer is null, and this step is skipped.
    if (m_parrAllocBars) {
        auto &v = *m_parrAllocBars;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

BOOL CWinScriptSizeControlBar::Create(CWnd *parent, const char *title, UINT id, DWORD style, const RECT &rect)
{
    return Create(nullptr, title, style, rect, parent, id, nullptr);
}

BOOL CWinScriptSizeControlBar::Create(const char *, const char *title, DWORD style, const RECT &rectIn, CWnd *parent,
                                      UINT id, CCreateContext *)
{
    // Only the docking, border and sizing bits are kept as bar style. They lie in the low word,
    // which the CreateEx call below masks out of the window style.
    barStyle_ = style & (CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLOAT_MULTI | CBRS_FLOATING | CBRS_SIZE_DYNAMIC);
    RECT rect = rectIn;
    if (!memcmp(&rect, &CFrameWnd::rectDefault, sizeof rect) && parent) {
        // the lower-right area of the parent's client area
        RECT c;
        parent->GetClientRect(&c);
        rect = RECT {c.right - c.right / 2, c.bottom - c.bottom / 4, c.right, c.bottom};
    }
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // First guesses for the three situations, derived from one rectangle. A 400 by 150 rectangle
    // floats at 400 by 150, docks at 400 by 75 along the top or bottom and at 112 by 266 along a
    // side.
    m_FloatSize = CSize(w, h);
    m_HorzDockSize = CSize(w, h / 2);
    m_VertDockSize = CSize((h / 2) * 3 / 2, (w * 2) / 3);
    // Bars with this flag must come from new, because TidyUp may delete them. The search keeps a
    // bar from being listed twice and so from being destroyed twice.
    if (m_dwSizeBarFlags & SZBARF_AUTOTIDY) {
        if (!m_parrAllocBars)
            m_parrAllocBars = new std::vector<CWinScriptSizeControlBar *>;
        if (std::find(m_parrAllocBars->begin(), m_parrAllocBars->end(), this) == m_parrAllocBars->end())
            m_parrAllocBars->push_back(this);
    }
    return CreateEx(0, "AfxControlBar", title, (style & 0xFFFF0000) | WS_CHILD, rect, parent, id);
}

// Answers the remembered size and ignores stretching. Dock bars depend on this: SetBarLength
// stores a size, and the layout reads it back through this call.
CSize CWinScriptSizeControlBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    if (IsFloating())
        return m_FloatSize;
    return bHorz ? m_HorzDockSize : m_VertDockSize;
}

// The extent across the row: the width on a vertical dock bar, the height on a horizontal one.
int CWinScriptSizeControlBar::Thickness() const
{
    return barStyle_ & CBRS_ORIENT_VERT ? m_VertDockSize.cx : m_HorzDockSize.cy;
}

void CWinScriptSizeControlBar::EnableDocking(DWORD style)
{
    m_dwDockStyle = style & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    // The alignment is saved only when there is one, so that AllowDocking can bring back the last
    // real choice after docking was switched off.
    if (style & CBRS_ALIGN_ANY)
        m_dwSavedDockStyle = style & CBRS_ALIGN_ANY;
    if (!m_pDockContext)
        m_pDockContext = new CDragDockContext(this);
    if (!GetOwner() && GetParent())
        SetOwner(GetParent());
}

void CWinScriptSizeControlBar::AllowDocking(BOOL allow)
{
    if (allow) {
        if (!(m_dwDockStyle & CBRS_ALIGN_ANY))
            EnableDocking(m_dwSavedDockStyle | (m_dwDockStyle & CBRS_FLOAT_MULTI));
        return;
    }
    if (m_dwDockStyle & CBRS_ALIGN_ANY) {
        // A docked bar is first toggled out of its dock bar, while its alignment bits are still
        // set; only then are they removed. The CBRS_FLOAT_MULTI bit survives.
        if (!IsFloating() && m_pDockContext)
            m_pDockContext->ToggleDocking();
        m_dwDockStyle &= ~(DWORD)CBRS_ALIGN_ANY;
    }
}

// A bar that has no dock bar yet counts as floating too.
BOOL CWinScriptSizeControlBar::IsProbablyFloating() const { return !m_pDockBar || (barStyle_ & CBRS_FLOATING); }

// Called from WindowProc after a real change. Bit 1 of the last argument reports a new size, bit 2
// a switch between docked and floating; 3 means both.
void CWinScriptSizeControlBar::OnSizedOrDocked(int, int, BOOL, int) {}

void CWinScriptSizeControlBar::TidyUp()
{
    if (!m_parrAllocBars)
        return;
    // The shared pointer is cleared before the walk because a bar's destructor erases itself from
    // the shared list, which would invalidate the iterators used here. Bars go in reverse order of
    // registration.
    auto *list = m_parrAllocBars;
    m_parrAllocBars = nullptr;
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        // A bar that has no window any more gets no window messages, so it is deleted directly.
        if (IsWindow((*it)->m_hWnd))
            (*it)->DestroyWindow();
        else
            delete *it;
    }
    delete list;
}

LRESULT CWinScriptSizeControlBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_WINDOWPOSCHANGED: {
        // The base class goes first and may end with the window gone, hence the test before the
        // rectangle is read.
        LRESULT r = CControlBar::WindowProc(msg, w, l);
        if (!IsWindow(m_hWnd))
            return r;
        RECT wr;
        GetWindowRect(&wr);
        int cx = wr.right - wr.left, cy = wr.bottom - wr.top;
        int floating = IsProbablyFloating() ? 1 : 0;
        // This message also arrives for plain moves and z-order changes, so size and floating
        // state are compared with the last values and the hook runs only on a difference.
        int flags = (cx != m_cxLast || cy != m_cyLast ? 1 : 0) | (floating != m_bLastFloating ? 2 : 0);
        if (flags) {
            m_cxLast = cx;
            m_cyLast = cy;
            m_bLastFloating = floating;
            OnSizedOrDocked(cx, cy, floating, flags);
        }
        return r;
    }
    case WM_ERASEBKGND: {
        CClientDC dc(this);
        RECT c;
        GetClientRect(&c);
        dc.FillSolidRect(c, auxData.clrBtnFace);
        // TRUE tells Windows that the background is done, so it is not erased again.
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(w) == ID_WINSCRIPT_ALLOWDOCKING) {
            AllowDocking(!(m_dwDockStyle & CBRS_ALIGN_ANY));
            return 0;
        }
        if (LOWORD(w) == ID_WINSCRIPT_MDIFLOAT) {
            WinScriptToggleMDIFloat(this);
            return 0;
        }
        if (LOWORD(w) == ID_WINSCRIPT_HIDEBAR) {
            if (m_pDockSite)
                m_pDockSite->ShowControlBar(this, FALSE, FALSE);
            return 0;
        }
        break;
    case WM_WINSCRIPT_SIZEDORDOCKED:
        if (m_pDockBar)
            if (auto *f = dynamic_cast<CSizableMiniDockFrameWnd *>(m_pDockBar->GetParent()))
                f->GetContainedBarType();
        return TRUE;
    // Message-string requests are passed to the owner, or to the parent if there is no owner;
    // without a live window the answer is 0.
    case WM_SETMESSAGESTRING: {
        CWnd *to = GetOwner() ? GetOwner() : GetParent();
        return to && IsWindow(to->m_hWnd) ? to->SendMessage(msg, w, l) : 0;
    }
    default:
        break;
    }
    return CControlBar::WindowProc(msg, w, l);
}

CWinScriptSizeControlBar *SizableBar(CControlBar *bar)
{
    // A hidden bar, a bar without a window and a null pointer all give null. Code that asks
    // through this function therefore treats a hidden sizable bar as if it were not in the row.
    auto *s = dynamic_cast<CWinScriptSizeControlBar *>(bar);
    return s && IsWindow(s->m_hWnd) && s->IsVisible() ? s : nullptr;
}

// ---------------------------------------------------------------- splitters
void CSplitterRect::Draw(CDC *dc) const
{
    // Two lines along each long edge give the raised look. The strip between them is not painted
    // here and shows the dock bar's background.
    const CRect &r = m_rect;
    if (m_type == VERTSPLITTER) {
        dc->DrawLine(r.left + 1, r.top, r.left + 1, r.bottom, auxData.clrBtnFace);
        dc->DrawLine(r.left + 2, r.top, r.left + 2, r.bottom, auxData.clrBtnHilite);
        dc->DrawLine(r.right - 1, r.top, r.right - 1, r.bottom, auxData.clrWindowFrame);
        dc->DrawLine(r.right - 2, r.top, r.right - 2, r.bottom, auxData.clrBtnShadow);
    } else {
        dc->DrawLine(r.left, r.top + 1, r.right, r.top + 1, auxData.clrBtnFace);
        dc->DrawLine(r.left, r.top + 2, r.right, r.top + 2, auxData.clrBtnHilite);
        dc->DrawLine(r.left, r.bottom - 1, r.right, r.bottom - 1, auxData.clrWindowFrame);
        dc->DrawLine(r.left, r.bottom - 2, r.right, r.bottom - 2, auxData.clrBtnShadow);
    }
}

// ---------------------------------------------------------------- tracker
BOOL CWinScriptRectTracker::TrackFromHitTest(int hitTest, CWnd *wnd, CPoint point, CWnd *clipTo, BOOL allowInvert)
{
    // AdjustRect needs the starting rectangle to hold the sides that the KEEP styles fix, so it is
    // saved before tracking begins.
    m_rectStart = m_rect;
    m_bAllowInvert = allowInvert;
    int handle;
    switch (hitTest) {
    case HTLEFT: handle = hitLeft; break;
    case HTRIGHT: handle = hitRight; break;
    case HTTOP: handle = hitTop; break;
    case HTTOPLEFT: handle = hitTopLeft; break;
    case HTTOPRIGHT: handle = hitTopRight; break;
    case HTBOTTOM: handle = hitBottom; break;
    case HTBOTTOMLEFT: handle = hitBottomLeft; break;
    case HTBOTTOMRIGHT: handle = hitBottomRight; break;
    // Any other code, such as the HTCAPTION that StartTracking passes, moves the whole rectangle
    // without resizing it.
    default: handle = hitMiddle; break;
    }
    return TrackHandle(handle, wnd, point, clipTo);
}

void CWinScriptRectTracker::AdjustRect(int handle, RECT *rect)
{
    // An empty limit rectangle means no limit.
    if (!m_rectLimit.IsRectEmpty()) {
        if (handle == hitMiddle) {
            long w = rect->right - rect->left, h = rect->bottom - rect->top;
            // In a move the limit applies to the left and top edges, not to the far ones: with
            // limits 100 to 300, a 4 pixel wide outline dragged to 350 stops at 300 to 304. The
            // inner max keeps the upper bound from falling below the lower one, which std::clamp
            // does not allow.
            rect->left = std::clamp(rect->left, m_rectLimit.left, std::max(m_rectLimit.left, m_rectLimit.right));
            rect->top = std::clamp(rect->top, m_rectLimit.top, std::max(m_rectLimit.top, m_rectLimit.bottom - 10));
            rect->right = rect->left + w;
            rect->bottom = rect->top + h;
        } else {
            rect->left = std::max(rect->left, m_rectLimit.left);
            rect->top = std::max(rect->top, m_rectLimit.top);
            rect->right = std::min(rect->right, m_rectLimit.right);
            rect->bottom = std::min(rect->bottom, m_rectLimit.bottom);
        }
    }
    CRectTracker::AdjustRect(handle, rect);
    // Applied after the base class, so that nothing it changes can undo them. A splitter outline
    // thus moves along one axis only.
    if (m_nStyle & KEEP_TOP_BOTTOM) {
        rect->top = m_rectStart.top;
        rect->bottom = m_rectStart.bottom;
    }
    if (m_nStyle & KEEP_LEFT_RIGHT) {
        rect->left = m_rectStart.left;
        rect->right = m_rectStart.right;
    }
}

void CWinScriptRectTracker::DrawTrackerRect(const RECT *rect, CWnd *clipTo, CDC *, CWnd *wnd)
{
    if (m_bErase && !m_bFinalErase)
        return;  // drawing the new outline erases the old one
    // The edges may have crossed during tracking, so they are put in order first.
    RECT r {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), std::max(rect->left, rect->right),
            std::max(rect->top, rect->bottom)};
    // pWnd's client space, through the clip window's, to the screen
    wnd->ClientToScreen(&r);
    if (clipTo) {
        clipTo->ScreenToClient(&r);
        clipTo->ClientToScreen(&r);
    }
    // The final call passes an empty thickness, so the old outline is removed and no new one
    // appears. Rectangle and thickness are stored below because the next call needs both to erase
    // this outline.
    CSize size = m_bFinalErase ? CSize() : CSize(2, 2);
    DrawDragRect(r, size, &m_rectLast, m_sizeLast, DRAG_BRUSH_WHITE, DRAG_BRUSH_WHITE);
    m_rectLast = CRect(r);
    m_sizeLast = size;
}

// ---------------------------------------------------------------- size dock bars
CWinScriptSizeDockBar::~CWinScriptSizeDockBar() { DeleteSplitterRects(); }

static bool shownBar(CControlBar *b) { return b && IsWindow(b->m_hWnd) && b->IsVisible(); }

// The extent along the row: the width on a horizontal dock bar, the height on a vertical one. A
// negative size counts as 0.
int CWinScriptSizeDockBar::BarLength(CControlBar *bar) const
{
    CSize s = bar->CalcFixedLayout(FALSE, IsHorz());
    return std::max(0L, IsHorz() ? s.cx : s.cy);
}

void CWinScriptSizeDockBar::SetBarLength(CControlBar *bar, int length, int thickness)
{
    // Other kinds of bar have no remembered size and are left alone.
    auto *s = dynamic_cast<CWinScriptSizeControlBar *>(bar);
    if (!s)
        return;
    if (IsHorz())
        s->m_HorzDockSize = CSize(length, thickness);
    else
        s->m_VertDockSize = CSize(thickness, length);
    if (IsWindow(s->m_hWnd)) {
        // Only the size is applied here; CalcFixedLayout positions the bars afterwards.
        CSize sz = s->CalcFixedLayout(FALSE, IsHorz());
        s->SetWindowPos(nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        s->Invalidate();
    }
}

CControlBar *CWinScriptSizeDockBar::GetFirstControlBar() const
{
    // Slot 0 of m_arrBars holds the null in front of the first row, so the first bar is in slot 1.
    // Null slots separate the rows: [0, A, B, 0, C, 0] is a row of A and B and a row of C.
    return m_arrBars.size() >= 2 ? GetDockedControlBar(1) : nullptr;
}

void CWinScriptSizeDockBar::GetFirstLastSizeableInRow(int nStart, int &first, int &last) const
{
    // Both stay -1 when the row has no visible sizable bar. The walk ends at the row's closing
    // null, so nStart must be a slot inside the row.
    first = last = -1;
    for (int i = nStart; i < (int)m_arrBars.size() && m_arrBars[(size_t)i]; i++)
        if (SizableBar(GetDockedControlBar(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
}

int CWinScriptSizeDockBar::StartPosOfRow(int n) const
{
    if (n < 1)
        return n;
    // The search starts one slot before n, so a closing null belongs to the row it ends. In [0, A,
    // B, 0, C, 0], slots 1, 2 and 3 give 1, and slots 4 and 5 give 4.
    int i = std::min(n, (int)m_arrBars.size()) - 1;
    while (i > 0 && m_arrBars[(size_t)i])
        i--;
    return i + 1;
}

int CWinScriptSizeDockBar::StartPosOfPreviousRow(int n) const
{
    // A top or left dock bar stores with a row splitter the first shown slot of the next row, or
    // the array's last slot for the closing splitter. In [0, A, B, 0, C, 0], slot 4 leads to row
    // 1, while slot 5 leads to row 4, the row it closes.
    return n < (int)m_arrBars.size() - 1 ? StartPosOfRow(n - 1) : StartPosOfRow(n);
}

std::vector<CControlBar *> CWinScriptSizeDockBar::RowBars(int nRow) const
{
    std::vector<CControlBar *> v;
    // Hidden bars are left out, so an index into the result is not a slot of m_arrBars.
    for (int i = std::max(nRow, 1); i < (int)m_arrBars.size() && m_arrBars[(size_t)i]; i++)
        if (CControlBar *b = GetDockedControlBar(i); shownBar(b))
            v.push_back(b);
    return v;
}

// Whether a splitter goes in front of bar k of a row: this bar or the one
// before is sizable, and k lies after the row's first sizable bar and not
// after its last.
static bool inRowSplitter(const std::vector<CControlBar *> &bars, size_t k)
{
    if (k == 0)
        return false;
    int first = -1, last = -1;
    for (size_t i = 0; i < bars.size(); i++)
        if (SizableBar(bars[i])) {
            if (first < 0)
                first = (int)i;
            last = (int)i;
        }
    // For sizable S and fixed F, the row S F F S gets splitters before the second and the fourth
    // bar, but none between the two fixed ones. F S gets none, since nothing sizable lies before
    // the S.
    return (SizableBar(bars[k]) || SizableBar(bars[k - 1])) && (int)k > first && (int)k <= last;
}

void CWinScriptSizeDockBar::GetRowSizeInfo(_ROWSIZEINFO &info, const std::vector<CControlBar *> &bars) const
{
    info = _ROWSIZEINFO {};
    int overlap = IsHorz() ? auxData.cxBorder2 : auxData.cyBorder2;
    // Neighbouring bars share their borders, so the overlap is taken off once at the start and
    // once per bar. Two sizable bars of 100 with overlap 2 give a fixed part of -2 - 2 + 8 - 2 = 2
    // and a total of 202.
    info.nFixedWidth = -overlap;
    for (size_t k = 0; k < bars.size(); k++) {
        CControlBar *b = bars[k];
        if (!shownBar(b))
            continue;
        info.nTotalBars++;
        CSize s = b->CalcFixedLayout(FALSE, IsHorz());
        int len = std::max(0L, IsHorz() ? s.cx : s.cy), thick = std::max(0L, IsHorz() ? s.cy : s.cx);
        info.nMaxHeight = std::max(info.nMaxHeight, thick);
        if (inRowSplitter(bars, k))
            info.nFixedWidth += 8;
        if (SizableBar(b)) {
            info.nFlexWidth += len;
            info.nFlexBars++;
        } else {
            info.nFixedWidth += len;
            // Kept apart from the overall maximum because a splitter drag may not make the row
            // thinner than its fixed bars.
            info.nMaxFixedHeight = std::max(info.nMaxFixedHeight, thick);
        }
        info.nFixedWidth -= overlap;
    }
    info.nTotalWidth = info.nFlexWidth + info.nFixedWidth;
}

BOOL CWinScriptSizeDockBar::AdjustRowSizes(int nLength, const std::vector<CControlBar *> &bars)
{
    _ROWSIZEINFO info;
    GetRowSizeInfo(info, bars);
    if (info.nFlexBars == 0)
        return FALSE;
    // d is the space to hand out, negative when the row must shrink; left is what remains of it.
    int d = nLength - info.nTotalWidth, left = d, seen = 0;
    for (CControlBar *b : bars) {
        if (!SizableBar(b))
            continue;
        seen++;
        int len = BarLength(b);
        // Each bar gets a share in proportion to its length, and the last takes the rest, so
        // rounding loses nothing. With lengths 100 and 300, a total of 402 and a target of 502,
        // the first gains 101 * 100 / 402 = 25 and the last 75. The added 1 lets bars of length 0
        // grow and keeps the divisor above zero.
        int share = seen < info.nFlexBars ? (len + 1) * d / (info.nFlexWidth + info.nFlexBars) : left;
        int now = std::max(len + share, MinStripSize);
        // Subtracts the real change, not the share, so that what a bar held at MinStripSize could
        // not give is passed on to the last bar. If that one hits the minimum too, the row stays
        // longer than asked.
        left -= now - len;
        SetBarLength(b, now, info.nMaxHeight);
    }
    return TRUE;
}

BOOL CWinScriptSizeDockBar::AdjustAllRowSizes(int nLength)
{
    BOOL changed = FALSE;
    for (int i = 1; i < (int)m_arrBars.size(); i++) {
        if (m_arrBars[(size_t)i] && AdjustRowSizes(i, nLength))
            changed = TRUE;
        // Runs to the null that closes the row; the loop's own increment then steps past it to the
        // next row.
        while (i < (int)m_arrBars.size() && m_arrBars[(size_t)i])
            i++;
    }
    return changed;
}

void CWinScriptSizeDockBar::TileDockedBarsRow(int nRow)
{
    auto bars = RowBars(nRow);
    _ROWSIZEINFO info;
    GetRowSizeInfo(info, bars);
    if (!info.nFlexBars)
        return;
    int length = IsHorz() ? m_LayoutSize.cx : m_LayoutSize.cy;
    // Gives the sizable bars equal lengths instead of scaling their present ones. The last takes
    // the remainder: 200 pixels for three bars become 66, 66 and 68.
    int avail = std::max(0, length - info.nFixedWidth), n = info.nFlexBars, seen = 0;
    for (CControlBar *b : bars)
        if (SizableBar(b)) {
            seen++;
            SetBarLength(b, seen < n ? avail / n : avail - (n - 1) * (avail / n), info.nMaxHeight);
        }
}

void CWinScriptSizeDockBar::TileDockedBars()
{
    for (int i = 1; i < (int)m_arrBars.size(); i++) {
        TileDockedBarsRow(i);
        while (i < (int)m_arrBars.size() && m_arrBars[(size_t)i])
            i++;
    }
}

// Walks from nPos towards the row's start (step -1) or end (+1) taking
// `amount` off the sizable bars there; answers what they gave up.
static int shrinkRow(CWinScriptSizeDockBar *d, int nPos, int amount, BOOL apply, int *pnBars, int step)
{
    int remaining = amount, bars = 0;
    // Both floors lead to the same lengths: a bar that would end at exactly 14 gets there through
    // either branch below.
    int floor = step < 0 ? MinStripSize + 1 : MinStripSize;
    for (int i = nPos; i >= 1 && i < (int)d->m_arrBars.size() && d->m_arrBars[(size_t)i] && remaining != 0; i += step) {
        CControlBar *b = SizableBar(d->GetDockedControlBar(i));
        if (!b)
            continue;
        bars++;
        int len = d->BarLength(b), thick = d->IsHorz() ? b->CalcFixedLayout(FALSE, TRUE).cy : b->CalcFixedLayout(FALSE, FALSE).cx;
        // A negative amount enlarges the first sizable bar met and ends the walk; that bar takes
        // all of it. If there is none, the answer is 0.
        if (remaining < 0) {
            if (apply)
                d->SetBarLength(b, len - remaining, thick);
            remaining = 0;
            break;
        }
        if (len - remaining < floor) {
            // The bar gives what it has above the minimum and the next one pays the rest. Taking
            // 50 from bars of 40 and 100 leaves 14 and 76. A bar already below the minimum gives
            // nothing.
            int took = std::max(0, len - MinStripSize);
            if (apply && took > 0)
                d->SetBarLength(b, MinStripSize, thick);
            remaining -= took;
        } else {
            if (apply)
                d->SetBarLength(b, len - remaining, thick);
            remaining = 0;
        }
    }
    // Counts only the sizable bars visited before the amount was used up, not those of the whole
    // row.
    if (pnBars)
        *pnBars = bars;
    return amount - remaining;
}

// With bApply FALSE nothing is changed and only the possible amount is answered; StartTracking
// uses that to find how far a splitter may move.
int CWinScriptSizeDockBar::ShrinkRowToLeft(int nPos, int nAmount, BOOL bApply, int *pnBars)
{
    return shrinkRow(this, nPos, nAmount, bApply, pnBars, -1);
}
// What is left over after the last bar is not free space: the answer is
// only what the bars gave up, so every bar keeps 14 pixels or more and the
// row stays inside the dock bar.
int CWinScriptSizeDockBar::ShrinkRowToRight(int nPos, int nAmount, BOOL bApply, int *pnBars)
{
    return shrinkRow(this, nPos, nAmount, bApply, pnBars, +1);
}

BOOL CWinScriptSizeDockBar::WasBarHidden(CControlBar *bar)
{
    auto it = std::find(m_arrHiddenBars.begin(), m_arrHiddenBars.end(), bar);
    if (it == m_arrHiddenBars.end())
        return FALSE;
    // A hit is used up: asking again for the same bar answers FALSE.
    m_arrHiddenBars.erase(it);
    return TRUE;
}

int CWinScriptSizeDockBar::CheckSumBars() const
{
    int c = 0, v = 0;
    for (int i = 0; i < (int)m_arrBars.size(); i++) {
        // Doubling at each null makes the sum depend on how the bars are spread over the rows. [0,
        // A, B, 0, C, 0] gives 10 * 256 + 3 = 2563, but with B moved to the second row it is 8 *
        // 256 + 3 = 2051. Swapping two bars within a row does not change it.
        if (!m_arrBars[(size_t)i])
            c *= 2;
        else if (shownBar(GetDockedControlBar(i))) {
            c++;
            v++;
        }
    }
    return c * 256 + (v % 256);
}

void CWinScriptSizeDockBar::ParentResized(const RECT &rect)
{
    CSize size(rect.right - rect.left, rect.bottom - rect.top - 7);
    bool lengthChanged = IsHorz() ? size.cx != m_LayoutSize.cx : size.cy != m_LayoutSize.cy;
    m_LayoutSize = size;
    // bars shown again since the last layout make room in their rows
    std::vector<CControlBar *> old;
    int back = 0, backRestore = 0;
    bool anyBack = false;
    for (int i = 1; i < (int)m_arrBars.size(); i++) {
        if (CControlBar *b = GetDockedControlBar(i); shownBar(b)) {
            if (WasBarHidden(b)) {
                anyBack = true;
                // Two lengths are summed for the returning bars, the present one and the restore
                // size, because the first may leave too little for the others.
                back += BarLength(b);
                auto *s = dynamic_cast<CWinScriptSizeControlBar *>(b);
                backRestore += s ? (IsHorz() ? s->m_HorzRestoreSize.cx : s->m_VertRestoreSize.cy) : BarLength(b);
            } else {
                old.push_back(b);
            }
        }
        if (!m_arrBars[(size_t)i]) {
            if (anyBack && !old.empty()) {
                _ROWSIZEINFO info;
                GetRowSizeInfo(info, old);
                // The bars that stayed give up the returning bars' length: 400 in total with 150
                // coming back leaves 250. If under 15 would remain, the restore sizes are tried,
                // and after that half of the old total.
                int len = info.nTotalWidth - back;
                if (len < 15)
                    len = info.nTotalWidth - backRestore;
                if (len < 15)
                    len = info.nTotalWidth / 2;
                AdjustRowSizes(std::max(len, MinStripSize), old);
            }
            old.clear();
            back = backRestore = 0;
            anyBack = false;
        }
    }
    // Rebuilt only after the loop, which still needs the previous list to recognise returning
    // bars.
    m_arrHiddenBars.clear();
    for (int i = 1; i < (int)m_arrBars.size(); i++)
        if (CControlBar *b = GetDockedControlBar(i); b && IsWindow(b->m_hWnd) && !b->IsVisible())
            m_arrHiddenBars.push_back(b);
    int sum = CheckSumBars();
    // Rows are refitted only when the length along them or the arrangement of visible bars has
    // changed; a change in thickness alone ends here.
    if (!lengthChanged && sum == m_CountBars)
        return;
    AdjustAllRowSizes(IsHorz() ? m_LayoutSize.cx : m_LayoutSize.cy);
    m_CountBars = sum;
    Invalidate();
}

void CWinScriptSizeDockBar::AdjustForNewBar(CControlBar *bar)
{
    // The bar must already be in the array. Its length is then taken from the other bars of its
    // row: 500 pixels of others and a new bar of 120 leave a target of 380.
    int pos = FindBar(bar);
    if (pos < 0)
        return;
    std::vector<CControlBar *> others;
    for (CControlBar *b : RowBars(StartPosOfRow(pos)))
        if (b != bar)
            others.push_back(b);
    _ROWSIZEINFO info;
    GetRowSizeInfo(info, others);
    int len;
    if (auto *s = dynamic_cast<CWinScriptSizeControlBar *>(bar)) {
        len = IsHorz() ? s->m_NaturalSize.cx : s->m_NaturalSize.cy;
    } else {
        RECT r;
        bar->GetWindowRect(&r);
        len = IsHorz() ? r.right - r.left : r.bottom - r.top;
    }
    AdjustRowSizes(std::max(info.nTotalWidth - len, 0), others);
}

// The slot a bar dropped at `rect` would take: the closing slot of the
// row under the rectangle's centre (so that it joins that row), 0 in front
// of the first row, the array's size after the last.
int CWinScriptSizeDockBar::TestInsertPosition(CControlBar *bar, CRect rect) const
{
    (void)bar;
    // The rectangle is in screen coordinates and is converted before it is compared with the row
    // edges.
    POINT mid {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(&mid);
    int across = IsHorz() ? mid.y : mid.x;
    int edge = 0, thick = 0, i = 0;
    if (m_arrBars.empty())
        return 1;
    for (; i < (int)m_arrBars.size(); i++) {
        if (CControlBar *b = GetDockedControlBar(i); shownBar(b)) {
            RECT r;
            b->GetWindowRect(&r);
            thick = std::max<int>(thick, IsHorz() ? r.bottom - r.top : r.right - r.left - 1);
        }
        if (m_arrBars[(size_t)i])
            continue;
        // Only null slots end a row and move the edge. With a border of 2 and a first row 30 thick
        // in [0, A, B, 0, C, 0], the edge is -2 at slot 0 and 26 at slot 3, so a centre at 10
        // answers 3.
        edge += thick - (IsHorz() ? auxData.cyBorder2 : auxData.cxBorder2);
        thick = 0;
        if (edge > across)
            return i;
    }
    return i;
}

int CWinScriptSizeDockBar::BarsOnThisRow(CControlBar *bar, CRect rect) const
{
    int pos = TestInsertPosition(bar, rect);
    // At either end the bar would open a row of its own, so there are no neighbours to count.
    if (pos <= 0 || pos >= (int)m_arrBars.size())
        return 0;
    int n = 0;
    for (int i = StartPosOfRow(pos); i < pos; i++)
        if (CControlBar *b = GetDockedControlBar(i); b && b != bar)
            n++;
    return n;
}

void CWinScriptSizeDockBar::AddSplitterRect(BYTE type, int l, int t, int r, int b, int index)
{
    // The array owns the rectangle until DeleteSplitterRects. The index is the slot of the bar
    // behind the splitter, or the last slot for the closing splitter of a top or left dock bar.
    m_SplitArr.push_back(new CSplitterRect(type, RECT {l, t, r, b}, index));
}
void CWinScriptSizeDockBar::SetSplitterSizeInRange(int nStart, BYTE type, int length)
{
    // In-row splitters are created without an extent across the row, as its thickness is known
    // only once the row closes. The type test spares the splitters between rows, and length is the
    // coordinate of the far edge.
    for (int i = (int)m_SplitArr.size() - 1; i >= nStart; i--) {
        CSplitterRect *s = m_SplitArr[(size_t)i];
        if (s->m_type != type)
            continue;
        if (type == CSplitterRect::VERTSPLITTER)
            s->m_rect.bottom = length;
        else
            s->m_rect.right = length;
    }
}
void CWinScriptSizeDockBar::DeleteSplitterRects()
{
    // Pointers from HitTest die here. Each layout calls this, so a splitter must not be used after
    // one.
    for (CSplitterRect *s : m_SplitArr)
        delete s;
    m_SplitArr.clear();
}

CSplitterRect *CWinScriptSizeDockBar::HitTest(CPoint p) const
{
    // Searches from the newest back, so where two splitters overlap the one added later wins.
    for (auto it = m_SplitArr.rbegin(); it != m_SplitArr.rend(); ++it)
        if ((*it)->m_rect.PtInRect(p))
            return *it;
    return nullptr;
}
CSplitterRect *CWinScriptSizeDockBar::SetHitCursor(CPoint p)
{
    CSplitterRect *s = HitTest(p);
    SetCursor(!s ? auxData.hcurArrow : s->m_type == CSplitterRect::VERTSPLITTER ? auxData.HSplitCursor()
                                                                                 : auxData.VSplitCursor());
    return s;
}

CSize CWinScriptSizeDockBar::CalcFixedLayout(BOOL bStretch, BOOL)
{
    (void)bStretch;
    bool horz = IsHorz();
    int bx = auxData.cxBorder2, by = auxData.cyBorder2;
    DWORD align = barStyle_ & CBRS_ALIGN_ANY;
    bool topOrLeft = align & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
    HDWP batch = BeginDeferWindowPos((int)m_arrBars.size());
    // The splitters are rebuilt from nothing in each layout, since their positions and slot
    // numbers follow from the bars.
    DeleteSplitterRects();
    // Starting at minus one border pushes the outer borders of the first bars out of view,
    // matching the overlap that GetRowSizeInfo subtracts.
    CPoint pen(-bx, -by);
    CSize need(0, 0);
    bool open = false, prevRowSizable = false, rowSizable = false;
    int rowFirstSplitter = 0, thick = 0;
    std::vector<CControlBar *> row;
    auto closeRow = [&] {
        // The row's end must go into the needed size before the pen returns to the start of a
        // line. After the advance, the pen's cross position is the row's far edge, up to which its
        // splitters are stretched.
        if (horz) {
            pen.y += thick - by;
            need.cx = std::max(need.cx, pen.x);
            need.cy = std::max(need.cy, pen.y);
            pen.x = -bx;
            SetSplitterSizeInRange(rowFirstSplitter, CSplitterRect::VERTSPLITTER, pen.y);
        } else {
            pen.x += thick - bx;
            need.cx = std::max(need.cx, pen.x);
            need.cy = std::max(need.cy, pen.y);
            pen.y = -by;
            SetSplitterSizeInRange(rowFirstSplitter, CSplitterRect::HORZSPLITTER, pen.x);
        }
    };
    for (int i = 0; i < (int)m_arrBars.size(); i++) {
        if (!m_arrBars[(size_t)i]) {
            // A row with no visible bar is not closed, so it takes no space and leaves
            // prevRowSizable as the row before it set it.
            if (open && !row.empty()) {
                closeRow();
                prevRowSizable = rowSizable;
            }
            open = true;
            row.clear();
            rowSizable = false;
            rowFirstSplitter = (int)m_SplitArr.size();
            thick = 0;
            continue;
        }
        CControlBar *b = GetDockedControlBar(i);
        if (!shownBar(b))
            continue;
        if (row.empty()) {
            int first, last;
            GetFirstLastSizeableInRow(StartPosOfRow(i), first, last);
            rowSizable = first >= 0;
            // A bottom or right dock bar has the splitter in front of the sizable row it resizes.
            // A top or left one has it behind that row, so it is added when the next visible row
            // begins.
            if (((align & (CBRS_ALIGN_RIGHT | CBRS_ALIGN_BOTTOM)) && rowSizable) || (topOrLeft && prevRowSizable)) {
                if (horz) {
                    AddSplitterRect(CSplitterRect::HORZSPLITTER, pen.x, pen.y, pen.x, pen.y + 8, i);
                    pen.y += 8;
                } else {
                    AddSplitterRect(CSplitterRect::VERTSPLITTER, pen.x, pen.y, pen.x + 8, pen.y, i);
                    pen.x += 8;
                }
            }
        }
        row.push_back(b);
        // Both lists hold just the visible bars in slot order, so the current count less one is
        // this bar's index in the full row. The full row is needed to know its last sizable bar.
        if (inRowSplitter(RowBars(StartPosOfRow(i)), row.size() - 1)) {
            if (horz) {
                AddSplitterRect(CSplitterRect::VERTSPLITTER, pen.x, pen.y, pen.x + 8, pen.y, i);
                pen.x += 8;
            } else {
                AddSplitterRect(CSplitterRect::HORZSPLITTER, pen.x, pen.y, pen.x, pen.y + 8, i);
                pen.y += 8;
            }
        }
        PlaceBar(batch, b, pen, thick, horz ? bx : by);
    }
    // a top or left dock bar closes a last row of sizable bars with a splitter
    if (topOrLeft && prevRowSizable) {
        // The last slot is stored because StartPosOfPreviousRow maps it to the row it closes, so
        // that a drag resizes the last row.
        int last = std::max(0, (int)m_arrBars.size() - 1);
        if (horz) {
            AddSplitterRect(CSplitterRect::HORZSPLITTER, -bx, need.cy, 0, need.cy + 8, last);
            need.cy += 8;
        } else {
            AddSplitterRect(CSplitterRect::VERTSPLITTER, need.cx, -by, need.cx + 8, 0, last);
            need.cx += 8;
        }
    }
    EndDeferWindowPos(batch);
    // row splitters run across the whole dock bar
    for (CSplitterRect *s : m_SplitArr) {
        // These were created with no final length, because the extent of the longest row is known
        // only now.
        if (s->m_type == CSplitterRect::VERTSPLITTER && !horz)
            s->m_rect.bottom = need.cy;
        if (s->m_type == CSplitterRect::HORZSPLITTER && horz)
            s->m_rect.right = need.cx;
    }
    // If the room is wider than the bars need, the splitters between rows are drawn across all of
    // it.
    if (horz && room_.cx > 0)
        for (CSplitterRect *s : m_SplitArr)
            if (s->m_type == CSplitterRect::HORZSPLITTER)
                s->m_rect.right = std::max<LONG>(s->m_rect.right, room_.cx);
    if (!horz && room_.cy > 0)
        for (CSplitterRect *s : m_SplitArr)
            if (s->m_type == CSplitterRect::VERTSPLITTER)
                s->m_rect.bottom = std::max<LONG>(s->m_rect.bottom, room_.cy);
    return need;
}

void CWinScriptSizeDockBar::SizeParent(const RECT &room)
{
    // The order matters: room_ is read by the layout, and ParentResized must fit the bar lengths
    // before CalcFixedLayout places the bars. While hidden, the dock bar skips the fitting.
    room_ = CSize(room.right - room.left, room.bottom - room.top);
    // rows are fitted to the dock bar's client area, inside its borders
    RECT in = NonClientInsets();
    if (IsVisible() && GetParent() && GetParent()->IsWindowVisible())
        ParentResized(RECT {room.left + in.left, room.top + in.top, room.right - in.right, room.bottom - in.bottom});
    layout_ = CalcFixedLayout(TRUE, IsHorz());
}

void CWinScriptSizeDockBar::OnPaint(CDC *dc)
{
    for (auto it = m_SplitArr.rbegin(); it != m_SplitArr.rend(); ++it)
        (*it)->Draw(dc);
}

void CWinScriptSizeDockBar::StartTracking(CPoint pt)
{
    // All that is needed from the splitter is read before the final layout, which deletes it.
    CSplitterRect *split = m_pSplitCapture;
    CFrameWnd *frame = GetParentFrame();
    if (!split || !frame)
        return;
    bool horz = IsHorz();
    // A vertical splitter on a horizontal dock bar, or the reverse, lies between two bars of a row
    // and shifts length between them. The other kind changes the thickness of a whole row.
    bool inRow = (split->m_type == CSplitterRect::VERTSPLITTER) == horz;
    DWORD align = barStyle_ & CBRS_ALIGN_ANY;
    CWinScriptRectTracker tracker;
    CRect r = split->m_rect;
    if (split->m_type == CSplitterRect::VERTSPLITTER) {
        // The dragged outline is 4 pixels wide, half of the 8 pixel splitter.
        r.left += 2;
        r.right -= 2;
        tracker.m_nStyle |= CWinScriptRectTracker::KEEP_TOP_BOTTOM;
    } else {
        r.top += 2;
        r.bottom -= 2;
        tracker.m_nStyle |= CWinScriptRectTracker::KEEP_LEFT_RIGHT;
    }
    r.left = std::max(r.left, 0L);
    r.top = std::max(r.top, 0L);
    r.right = std::min<LONG>(r.right, m_LayoutSize.cx);
    r.bottom = std::min<LONG>(r.bottom, m_LayoutSize.cy);
    tracker.m_rect = r;
    CRect limit;
    frame->GetClientRect(&limit);
    // The frame's client area goes through screen coordinates into this window's, where the
    // splitter rectangles are.
    frame->ClientToScreen(&limit);
    ScreenToClient(&limit);
    int index = split->m_nPos;
    int row = 0;
    _ROWSIZEINFO info {};
    if (!inRow) {
        // Top and left dock bars resize the row before the splitter, the other two the row behind
        // it.
        row = align & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT) ? StartPosOfPreviousRow(index) : StartPosOfRow(index);
        GetRowSizeInfo(row, info);
        // The thickness the row can lose before it cuts into its fixed bars: 90 overall with a
        // fixed bar of 30 leaves 60. Only the shrinking direction is limited by it.
        int s = info.nMaxHeight - info.nMaxFixedHeight;
        if (align & CBRS_ALIGN_LEFT) limit.left = std::max<LONG>(limit.left, r.left - s);
        if (align & CBRS_ALIGN_TOP) limit.top = std::max<LONG>(limit.top, r.top - s);
        if (align & CBRS_ALIGN_RIGHT) limit.right = std::min<LONG>(limit.right, r.left + s);
        if (align & CBRS_ALIGN_BOTTOM) limit.bottom = std::min<LONG>(limit.bottom, r.top + s);
    } else {
        LONG &start = horz ? limit.left : limit.top, &end = horz ? limit.right : limit.bottom;
        int x = horz ? pt.x : pt.y;
        int nr = 0, nl = 0;
        // Two trial runs without changes: what the bars behind the splitter can give up, and what
        // those in front can. They bound the movement to either side.
        int right = ShrinkRowToRight(index, end - x - 14, FALSE, &nr);
        int left = ShrinkRowToLeft(index - 1, x - start, FALSE, &nl);
        int trackerStart = horz ? r.left : r.top;
        if (nr + nl < 2) {
            start = end = trackerStart;
        } else {
            LONG oldEnd = end;
            start = std::max<LONG>(start, trackerStart - left);
            end = std::min<LONG>({end, (LONG)(trackerStart + right), oldEnd - 14});
        }
    }
    tracker.m_rectLimit = limit;
    CRect before = tracker.m_rect;
    // FALSE means that the drag was cancelled; the sizes are still untouched then.
    if (!tracker.TrackFromHitTest(HTCAPTION, this, pt, frame))
        return;
    if (!memcmp(&before, &tracker.m_rect, sizeof before))
        return;
    if (inRow) {
        int d = horz ? tracker.m_rect.left - before.left : tracker.m_rect.top - before.top;
        if (d >= 0) {
            // One side shrinks first and the other grows by exactly what was given up, passed as a
            // negative amount, so the row's length stays the same. If only 20 of 30 pixels can be
            // taken, the other side grows by 20.
            int took = ShrinkRowToRight(index, d, TRUE);
            ShrinkRowToLeft(index - 1, -took, TRUE);
        } else {
            int took = ShrinkRowToLeft(index - 1, -d, TRUE);
            ShrinkRowToRight(index, -took, TRUE);
        }
    } else {
        int d = horz ? tracker.m_rect.top - before.top : tracker.m_rect.left - before.left;
        // Dragging down thickens a row at the top but thins one at the bottom. With a thickness of
        // 90, a move of 20 down gives 110 at the top and 70 at the bottom.
        if (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT))
            d = -d;
        int t = std::max({info.nMaxHeight - d, info.nMaxFixedHeight, MinStripSize});
        // The sizable bars of the row all get the same thickness; fixed bars keep theirs.
        for (CControlBar *b : RowBars(row))
            if (auto *s = SizableBar(b)) {
                if (horz)
                    s->m_HorzDockSize.cy = t;
                else
                    s->m_VertDockSize.cx = t;
            }
    }
    // refit from a size that differs from the last, then lay the frame out
    WINDOWPLACEMENT wp {};
    frame->GetWindowPlacement(&wp);
    CRect np(wp.rcNormalPosition);
    ParentResized(RECT {0, 0, np.Width() + 1, np.Height() + 1});
    Invalidate();
    frame->RecalcLayout();
}

LRESULT CWinScriptSizeDockBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        // The casts to short keep coordinates left of or above the window negative.
        SetHitCursor(CPoint((short)LOWORD(l), (short)HIWORD(l)));
        break;
    case WM_SETCURSOR:
        // Claims the message so that default handling does not replace the cursor chosen on mouse
        // moves.
        return TRUE;
    case WM_LBUTTONDOWN: {
        // Tracking has its own message loop; a second press during a drag must not start another.
        if (m_pSplitCapture)
            return 0;
        CPoint p((short)LOWORD(l), (short)HIWORD(l));
        if (CSplitterRect *s = SetHitCursor(p)) {
            m_pSplitCapture = s;
            StartTracking(p);
            m_pSplitCapture = nullptr;
        }
        return 0;
    }
    default:
        break;
    }
    return CDockBar::WindowProc(msg, w, l);
}
