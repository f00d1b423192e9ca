// Docking in the window layer: dock bars along a frame's edges holding
// rows of control bars, the dock context that drags a bar with an XOR
// outline on the screen, the small frame a floating bar sits in, the
// rectangle tracker, and deferred window positioning.
#pragma once

// included at the end of winapi.h

// The low byte is the major version; 4 and above draw bars with the
// two-pixel borders.
DWORD GetVersion();

// ---------------------------------------------------------------- deferred positioning
struct DeferRec;
typedef DeferRec *HDWP;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND w, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

// ---------------------------------------------------------------- cursors
enum : int { IDC_ARROW = 32512, IDC_WAIT = 32514, IDC_SIZEWE = 32644, IDC_SIZENS = 32645 };
HCURSOR LoadCursor(HINSTANCE, int id);  // the standard cursors above
HCURSOR SetCursor(HCURSOR);             // over the window under the pointer
HCURSOR GetCursor();

// ---------------------------------------------------------------- the drag outline
// Draws a frame `size` thick around `rect` (screen coordinates) by
// inverting the screen's pixels, after inverting `last` back with the
// brush that drew it; a thickness of 0 only erases. Inverting twice leaves
// the pixels as they were. Brushes: 0 solid white (every pixel of the
// frame inverted), 1 half-tone (every other pixel).
enum : int { DRAG_BRUSH_WHITE = 0, DRAG_BRUSH_HALFTONE = 1 };
void DrawDragRect(const RECT &rect, SIZE size, const RECT *last, SIZE lastSize, int brush, int lastBrush);
// Moves the rectangle by the least amount that puts the point inside it.
void AdjustRectangle(CRect &rect, CPoint pt);

namespace winapi {
// Stops copying windows to the screen while an outline is on it (the
// copies would leave stray pixels when it is inverted back).
void lockScreenUpdates(bool lock);
// Copies every window with changes to the screen now.
void paintPending();
// A modal loop that hands every pointer move, button and key (message,
// wParam = key or MK_ flags, pt in screen coordinates) to `handler` until
// it answers false. A change of the Control key seen in the pointer's
// state arrives as WM_KEYDOWN/WM_KEYUP of VK_CONTROL. Without a display
// the loop ends at once.
void trackInput(const std::function<bool(const MSG &)> &handler);
}  // namespace winapi

// ---------------------------------------------------------------- dock bars
// A dock bar lays out the bars docked along one edge in rows. Its array
// starts with an empty slot and ends every row with one; a slot holding a
// value not above 0xFFFF is the placeholder of a bar that floated from there.
class CDockBar : public CControlBar {
public:
    explicit CDockBar(BOOL floating = FALSE);
    ~CDockBar() override;
    BOOL Create(CWnd *parent, DWORD style, UINT id);
    std::vector<void *> m_arrBars {nullptr};
    BOOL m_bFloating;
    bool autoDelete_ = true;  // deleted with its window (not when embedded)
    CSize layout_;            // what the last layout needed

    BOOL IsHorz() const { return (barStyle_ & CBRS_ORIENT_HORZ) != 0; }
    CControlBar *GetDockedControlBar(int i) const;
    int FindBar(CControlBar *bar, int excludePos = -1) const;
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    // inserts a bar where `rect` (screen) says: into the row under its
    // centre in order along the edge, else a new row first or last
    virtual void DockControlBar(CControlBar *bar, const RECT *rect = nullptr);
    // takes a bar out; with addPlaceHolder its slot keeps its identifier
    virtual BOOL RemoveControlBar(CControlBar *bar, int excludePos = -1, BOOL addPlaceHolder = FALSE);
    void RemovePlaceHolder(UINT id);
    // the slot where a bar dropped at `rect` (screen) goes
    virtual int Insert(CControlBar *bar, RECT rect, CPoint mid);
    // lays out the rows; answers the size needed (client space)
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    int Thickness() const override;
    void SizeParent(const RECT &room) override;
    RECT NonClientInsets() const override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void PostNcDestroy() override;
    // the last layout room (width, height) handed by the frame
    CSize room_ {0, 0};

protected:
    // positions a visible bar at the pen (through the batch) and moves the
    // pen along the row past it, less the border overlap
    void PlaceBar(HDWP batch, CControlBar *bar, CPoint &pen, int &thick, int overlap);
};

// ---------------------------------------------------------------- floating frames
class CMiniDockFrameWnd : public CWnd {
public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;
    virtual BOOL Create(CFrameWnd *dockSite, DWORD barStyle);
    // sizes the frame around its dock bar
    virtual void RecalcLayout(BOOL notify = TRUE);
    RECT NonClientInsets() const override;
    // where a point (screen) lies: HTCAPTION, HTCLOSE, the sizing edges
    // HTLEFT..HTBOTTOMRIGHT, or 1 for the client area
    virtual int HitTest(POINT screen) const;
    // the frame's window rectangle around a client rectangle
    void CalcWindowRect(RECT *rect) const;
    void OnNcPaint(CDC *dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void PostNcDestroy() override;
    // the user dragged a sizing edge: the new client size; bars of a fixed
    // size keep theirs
    virtual void OnSizedByUser(CSize client) { (void)client; }
    CDockBar m_wndDockBar {TRUE};
    CFrameWnd *dockSite_ = nullptr;
};

// ---------------------------------------------------------------- dragging
class CDockContext {
public:
    explicit CDockContext(CControlBar *bar);
    virtual ~CDockContext();
    virtual void StartDrag(CPoint pt);
    virtual void Move(CPoint pt);
    virtual void OnKey(int key, BOOL down);
    virtual void EndDrag();
    virtual void CancelDrag();
    virtual void DrawFocusRect(BOOL removeRect = FALSE);
    // where the outline goes while the bar would dock
    virtual CRect DockingOutline() const;
    virtual DWORD CanDock();
    virtual CDockBar *GetDockBar(DWORD overDockStyle);
    virtual BOOL Track();
    virtual void ToggleDocking();
    void UpdateState(BOOL *flag, BOOL value);

    CPoint m_ptLast;
    CRect m_rectLast;
    CSize m_sizeLast;
    BOOL m_bDitherLast = FALSE;
    CRect m_rectDragHorz, m_rectDragVert, m_rectFrameDragHorz, m_rectFrameDragVert;
    CControlBar *m_pBar;
    CFrameWnd *m_pDockSite;
    DWORD m_dwDockStyle = 0, m_dwOverDockStyle = 0, m_dwStyle = 0;
    BOOL m_bFlip = FALSE, m_bForceFrame = FALSE;
    CPoint ptStart_;  // where the pointer was when the drag began
    // where the bar last docked and floated
    CRect m_rectMRUDockPos;
    UINT m_uMRUDockID = 0;
    DWORD m_dwMRUFloatStyle = CBRS_ALIGN_TOP;
    CPoint m_ptMRUFloatPos {-1, -1};
};

// ---------------------------------------------------------------- rectangle tracker
class CRectTracker {
public:
    enum { hitNothing = -1, hitTopLeft = 0, hitTopRight, hitBottomRight, hitBottomLeft, hitTop, hitRight,
           hitBottom, hitLeft, hitMiddle };
    CRectTracker() {}
    CRectTracker(const RECT &r, UINT style) : m_rect(r), m_nStyle(style) {}
    virtual ~CRectTracker() {}
    // follows the pointer from `point` (client space of `wnd`) until the
    // button is released (TRUE) or the drag is cancelled (FALSE)
    BOOL TrackHandle(int handle, CWnd *wnd, CPoint point, CWnd *clipTo);
    virtual void AdjustRect(int handle, RECT *rect);
    virtual void DrawTrackerRect(const RECT *rect, CWnd *clipTo, CDC *dc, CWnd *wnd);
    CRect m_rect;
    UINT m_nStyle = 0;
    CSize m_sizeMin {1, 1};
    BOOL m_bErase = FALSE, m_bFinalErase = FALSE, m_bAllowInvert = FALSE;
    CRect m_rectLast;
    CSize m_sizeLast;
};
