// Sizing control bars and the dock bars that lay them out in rows with
// splitters between them; the drag context that docks and floats them, and
// the small frame a floating sizing bar sits in.
#pragma once

#include "winapi/winapi.h"

#include <vector>

// System colours, borders and cursors shared by the bar code.
struct WINSCRIPT_AUX_DATA {
    WINSCRIPT_AUX_DATA();
    void UpdateSysColors();
    HCURSOR HSplitCursor();  // loaded on first use
    HCURSOR VSplitCursor();
    BOOL bNewStyle;
    int cxBorder2, cyBorder2;  // how far neighbouring bars' borders overlap
    COLORREF clrBtnFace, clrBtnShadow, clrBtnHilite, clrBtnText, clrWindowFrame;
    HCURSOR hcurWait, hcurArrow, hcurHSplit = nullptr, hcurVSplit = nullptr;
    COLORREF brushHilite, brushShadow;
};
extern WINSCRIPT_AUX_DATA auxData;

// The frame's four dock bars in the order the docking code walks them.
struct WinScriptDockBarRow { UINT id; DWORD style; };
extern const WinScriptDockBarRow dwWinScriptDockBarMap[4];

// size-bar flags
enum : DWORD {
    SZBARF_DESTROY_ON_CLOSE = 0x01, SZBARF_AUTOTIDY = 0x02, SZBARF_STDMOUSECLICKS = 0x04,
    SZBARF_DLGAUTOSIZE = 0x08, SZBARF_ALLOW_MDI_FLOAT = 0x10,
};
// No automatic resizing makes a sizable bar shorter than this.
const int MinStripSize = 14;
// the bar's own message after it was resized, docked or floated
enum : UINT { WM_WINSCRIPT_SIZEDORDOCKED = WM_USER + 1 };
// commands of a sizing bar
enum : UINT { ID_WINSCRIPT_ALLOWDOCKING = 50001, ID_WINSCRIPT_HIDEBAR = 50002, ID_WINSCRIPT_MDIFLOAT = 50003 };

class CWinScriptSizeControlBar : public CControlBar {
public:
    CWinScriptSizeControlBar();
    ~CWinScriptSizeControlBar() override;
    BOOL Create(CWnd *parent, const char *title, UINT id, DWORD style, const RECT &rect);
    virtual BOOL Create(const char *cls, const char *title, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                        CCreateContext *ctx);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    int Thickness() const override;
    void SetSizeDockStyle(DWORD flags) { m_dwSizeBarFlags = flags; }
    void EnableDocking(DWORD style);
    void AllowDocking(BOOL allow);
    BOOL IsProbablyFloating() const;
    virtual void OnSizedOrDocked(int cx, int cy, BOOL floating, int flags);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // deletes every dynamic bar; the docking frames call it when they go
    static void TidyUp();
    static std::vector<CWinScriptSizeControlBar *> *m_parrAllocBars;

    CSize m_FloatSize, m_HorzDockSize, m_VertDockSize, m_HorzRestoreSize, m_VertRestoreSize;
    DWORD m_dwSavedDockStyle = 0;
    DWORD m_dwSizeBarFlags = 0;
    int m_cxLast = 65535, m_cyLast = 65535, m_bLastFloating = 3;
    CSize m_NaturalSize;
};

// A bar that takes part in a dock bar's row fitting.
CWinScriptSizeControlBar *SizableBar(CControlBar *bar);

// Totals of one row of a dock bar.
struct _ROWSIZEINFO {
    int nFlexWidth;       // length of the sizable bars
    int nFixedWidth;      // the rest: fixed bars, splitters, border overlaps
    int nMaxHeight;       // greatest thickness of any bar
    int nMaxFixedHeight;  // greatest thickness of a fixed bar
    int nFlexBars;        // number of sizable bars
    int nTotalBars;
    int nTotalWidth;      // the first two added
};

class CSplitterRect : public CObject {
public:
    enum : BYTE { VERTSPLITTER = 1, HORZSPLITTER = 2 };  // 1 resizes along x, 2 along y
    CSplitterRect(BYTE type, const RECT &r, int pos) : m_type(type), m_rect(r), m_nPos(pos) {}
    void Draw(CDC *dc) const;
    BYTE m_type;
    CRect m_rect;
    int m_nPos;  // the slot of the bar or row that follows
};

class CWinScriptRectTracker : public CRectTracker {
public:
    enum : UINT { KEEP_TOP_BOTTOM = 0x100, KEEP_LEFT_RIGHT = 0x200 };
    BOOL TrackFromHitTest(int hitTest, CWnd *wnd, CPoint point, CWnd *clipTo = nullptr, BOOL allowInvert = FALSE);
    void AdjustRect(int handle, RECT *rect) override;
    void DrawTrackerRect(const RECT *rect, CWnd *clipTo, CDC *dc, CWnd *wnd) override;
    CRect m_rectLimit;
    CRect m_rectStart;
};

class CWinScriptSizeDockBar : public CDockBar {
public:
    CWinScriptSizeDockBar() : CDockBar(FALSE) {}
    ~CWinScriptSizeDockBar() override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void SizeParent(const RECT &room) override;
    CControlBar *GetFirstControlBar() const;
    void GetFirstLastSizeableInRow(int nStart, int &first, int &last) const;
    int StartPosOfRow(int n) const;
    int StartPosOfPreviousRow(int n) const;
    // the visible bars of the row starting at nRow
    std::vector<CControlBar *> RowBars(int nRow) const;
    void GetRowSizeInfo(_ROWSIZEINFO &info, const std::vector<CControlBar *> &bars) const;
    void GetRowSizeInfo(int nRow, _ROWSIZEINFO &info) const { GetRowSizeInfo(info, RowBars(nRow)); }
    BOOL AdjustRowSizes(int nLength, const std::vector<CControlBar *> &bars);
    BOOL AdjustRowSizes(int nRow, int nLength) { return AdjustRowSizes(nLength, RowBars(nRow)); }
    BOOL AdjustAllRowSizes(int nLength);
    void TileDockedBars();
    void TileDockedBarsRow(int nRow);
    int ShrinkRowToLeft(int nPos, int nAmount, BOOL bApply, int *pnBars = nullptr);
    int ShrinkRowToRight(int nPos, int nAmount, BOOL bApply, int *pnBars = nullptr);
    void ParentResized(const RECT &rect);
    int CheckSumBars() const;
    void AdjustForNewBar(CControlBar *bar);
    BOOL WasBarHidden(CControlBar *bar);
    int TestInsertPosition(CControlBar *bar, CRect rect) const;
    int BarsOnThisRow(CControlBar *bar, CRect rect) const;
    void AddSplitterRect(BYTE type, int l, int t, int r, int b, int index);
    void SetSplitterSizeInRange(int nStart, BYTE type, int length);
    void DeleteSplitterRects();
    CSplitterRect *HitTest(CPoint p) const;
    CSplitterRect *SetHitCursor(CPoint p);
    void StartTracking(CPoint pt);
    void OnPaint(CDC *dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

    std::vector<CSplitterRect *> m_SplitArr;
    CSplitterRect *m_pSplitCapture = nullptr;
    CSize m_LayoutSize {65535, 65535};
    int m_CountBars = 0;  // the checksum of the last fitted layout
    std::vector<CControlBar *> m_arrHiddenBars;

    // a bar's length along this dock bar and its thickness across it
    int BarLength(CControlBar *bar) const;
    void SetBarLength(CControlBar *bar, int length, int thickness);
};

// ---------------------------------------------------------------- dragging and floating
class CDragDockContext : public CDockContext {
public:
    explicit CDragDockContext(CControlBar *bar) : CDockContext(bar) {}
    void StartDrag(CPoint pt) override;
    void Move(CPoint pt) override;
    void EndDrag() override;
    CRect DockingOutline() const override;
    DWORD CanDock() override;
    CDockBar *GetDockBar(DWORD overDockStyle) override;
    void ToggleDocking() override;
    void DockFromFloat();
    void FloatFromDock();
    CRect m_rectDragDock;  // where the outline goes when docking
    CRect m_rectDragHorzAlone, m_rectDragVertAlone;  // the docking bands
    CDockBar *m_pTargetDockBar = nullptr;
    CPoint m_ptStart;
};

// A frame inside the MDI client area that carries one floating bar, as
// the MDI children do; the bar is not dragged from there.
class CWinScriptFloatWnd : public CMiniDockFrameWnd {
public:
    BOOL CreateIn(CWnd *mdiClient, CFrameWnd *dockSite, DWORD barStyle);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    bool m_bInCreate = false;
};
// the frame a bar floats in when it is a CWinScriptFloatWnd, else null
CWinScriptFloatWnd *MDIFloatFrameOf(CControlBar *bar);

class CSizableMiniDockFrameWnd : public CMiniDockFrameWnd {
public:
    // 0 not known yet, 1 an ordinary bar, 2 a sizing bar
    int GetContainedBarType();
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // a sizing bar floats at the frame's new client size
    void OnSizedByUser(CSize client) override;
    int m_nContainedBarType = 0;
};

// ---------------------------------------------------------------- saved bar sizes
// Binary profile values of the application; a null `data` deletes the value.
BOOL WinScriptWriteProfileBinary(const char *section, const char *entry, const void *data, int size);
// reads at most `size` bytes into the caller's buffer
BOOL WinScriptGetProfileBinary(const char *section, const char *entry, void *buffer, int size);
// a buffer of the value's size (the caller frees it with delete[]), or null
BYTE *WinScriptGetProfileBinary(const char *section, const char *entry, int *pSize);
// Saves ("BarSize_<identifier>": seven 32-bit integers, the floating,
// horizontal and vertical sizes and 0) or restores every sizing bar's sizes.
void SaveBarSizes(CFrameWnd *frame, const char *section, BOOL save);

// ---------------------------------------------------------------- docking frames
// What the scripted frames share for their bars: tiling rows, arranging
// floating bars, removing dynamic bars, docking a bar beside another.
class CWinScriptDockFrame {
public:
    explicit CWinScriptDockFrame(CFrameWnd *frame) : m_pFrame(frame) {}
    virtual ~CWinScriptDockFrame() { CWinScriptSizeControlBar::TidyUp(); }
    void TileDockedBars(DWORD dockStyle = CBRS_ALIGN_ANY);
    void GetFloatingBars(std::vector<CWnd *> &frames) const;
    void ArrangeFloatingBars(DWORD orient);
    void DestroyDynamicBars();
    void DockControlBarLeftOf(CControlBar *bar, CControlBar *leftOf);
    CFrameWnd *m_pFrame;
};
// Clears a bar's dock bar checksum so that its next layout refits every row.
void ForceLayoutAdjust(CControlBar *bar);
// Places windows inside a container's client area without overlap, the
// largest first, each at the side of the lowest stack of bands tall enough
// for it: from the left when orient has bit 1 or 4 (else the right), from
// the top when it has bit 1 or 2 (else the bottom).
void ArrangeWindowsInWindow(CWnd *container, std::vector<CWnd *> windows, DWORD orient);
// Sorting order of windows: the larger area first.
bool CompareWndRect(CWnd *a, CWnd *b);
// A band of the container: its height and the width already used in it.
struct CWndSpaceElt {
    unsigned short height, used;
};
void PositionInSpcList(CWnd *wnd, std::vector<CWndSpaceElt> &spaces, DWORD orient, CWnd *container, CSize client,
                       HDWP batch);
// the index of p in the array from nStart up to the first empty slot, else -1
int FindInArray(const std::vector<void *> &array, int nStart, void *p);
// The bar's float-as-MDI-child command: through the application's MDI main
// frame, into a frame inside the MDI client, or out of it again.
void WinScriptToggleMDIFloat(CControlBar *bar);
