// The splitter window.
#include "winapi/splitter.h"
#include "internal.h"

#include <algorithm>

BOOL CSplitterWnd::CreateDynamic(CWnd *parent, int maxRows, int maxCols, SIZE minPane, CCreateContext *ctx, UINT id)
{
    if (!parent || maxRows < 1 || maxRows > 2 || maxCols != 1)
        return FALSE;
    maxRows_ = maxRows;
    min_ = minPane;
    ctx_ = ctx;
    RECT rc;
    parent->GetClientRect(&rc);
    return CreateEx(0, "AfxFrameOrView", "", WS_CHILD | WS_VISIBLE, rc, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int col, const std::function<CWnd *()> &make, SIZE size, CCreateContext *ctx)
{
    if (row < 0 || row >= maxRows_ || col != 0 || panes_[row])
        return FALSE;
    CCreateContext *c = ctx ? ctx : ctx_;
    std::function<CWnd *()> maker = make ? make : c ? c->newView : nullptr;
    CWnd *pane = maker ? maker() : nullptr;
    if (!pane)
        return FALSE;
    if (auto *view = dynamic_cast<CView *>(pane)) {
        view->m_pDocument = c ? c->doc : nullptr;
        if (c && c->doc)
            c->doc->views_.push_back(view);
    }
    if (!pane->CreateEx(0, "AfxFrameOrView", "", WS_CHILD | WS_VISIBLE, RECT {0, 0, 0, 0}, this,
                        IdFromRowCol(row, col)))
        return FALSE;
    panes_[row] = pane;
    rows_ = std::max(rows_, row + 1);
    if (row == 0 && size.cy > 0)
        first_ = size.cy;
    RecalcLayout();
    return TRUE;
}

BOOL CSplitterWnd::SplitRow(int cyBefore)
{
    if (rows_ != 1 || maxRows_ < 2)
        return FALSE;
    first_ = cyBefore;
    if (!CreateView(1, 0, nullptr, SIZE {0, 0}, nullptr))
        return FALSE;
    return TRUE;
}

void CSplitterWnd::DeleteRow(int row)
{
    if (row < 0 || row >= rows_ || rows_ < 2)
        return;
    CWnd *gone = panes_[row];
    panes_[row] = nullptr;
    if (row == 0) {
        panes_[0] = panes_[1];
        panes_[1] = nullptr;
        panes_[0]->m_hWnd->id = IdFromRowCol(0, 0);
    }
    rows_ = 1;
    // a view deletes itself with its window
    gone->DestroyWindow();
    RecalcLayout();
}

CWnd *CSplitterWnd::GetPane(int row, int col) const
{
    return row >= 0 && row < rows_ && col == 0 ? panes_[row] : nullptr;
}

void CSplitterWnd::GetRowInfo(int row, int &cyCur, int &cyMin) const
{
    cyMin = min_.cy;
    cyCur = 0;
    if (row < 0 || row >= rows_ || !panes_[row])
        return;
    RECT r;
    panes_[row]->GetClientRect(&r);
    cyCur = r.bottom - r.top;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    min_.cy = cyMin;
    if (row == 0)
        first_ = cyIdeal;
}

RECT CSplitterWnd::BarRect() const
{
    if (rows_ < 2)
        return RECT {0, 0, 0, 0};
    RECT rc;
    GetClientRect(&rc);
    return RECT {0, first_, rc.right, first_ + kBarHeight};
}

void CSplitterWnd::RecalcLayout()
{
    RECT rc;
    GetClientRect(&rc);
    int h = rc.bottom - rc.top;
    if (rows_ == 2) {
        first_ = std::clamp(first_, 0, std::max(0, h - kBarHeight));
        panes_[0]->MoveWindow(0, 0, rc.right, first_);
        panes_[1]->MoveWindow(0, first_ + kBarHeight, rc.right, h - first_ - kBarHeight);
    } else if (rows_ == 1 && panes_[0]) {
        panes_[0]->MoveWindow(0, 0, rc.right, h);
    }
    Invalidate(TRUE);
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CSplitterWnd::OnPaint(CDC *dc)
{
    RECT bar = BarRect();
    if (bar.bottom <= bar.top)
        return;
    dc->FillSolidRect(bar, GetSysColor(COLOR_BTNFACE));
    dc->DrawLine(bar.left, bar.top, bar.right, bar.top, GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->DrawLine(bar.left, bar.bottom - 1, bar.right, bar.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
}

LRESULT CSplitterWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int y = (short)HIWORD(l);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        RECT bar = BarRect();
        if (y >= bar.top && y < bar.bottom && bar.bottom > bar.top) {
            dragging_ = true;
            grab_ = y - bar.top;
            SetCapture();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (dragging_) {
            // the bar follows the pointer, the panes with it
            first_ = y - grab_;
            RecalcLayout();
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
            first_ = y - grab_;
            RECT rc;
            GetClientRect(&rc);
            // a pane left smaller than its least height closes its row
            if (first_ < min_.cy)
                DeleteRow(0);
            else if (rc.bottom - first_ - kBarHeight < min_.cy)
                DeleteRow(1);
            else
                RecalcLayout();
        }
        return 0;
    default: return CWnd::WindowProc(msg, w, l);
    }
}
