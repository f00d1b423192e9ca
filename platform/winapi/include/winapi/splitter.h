// A splitter window: panes in rows (one column here) with a bar between
// two rows that the mouse drags to share the height. Made dynamic, it
// starts with the one pane the owner creates with CreateView and opens its
// second row on demand (SplitRow), making that pane with the creation
// context's view maker; dragging the bar to within a pane's least height
// of the top or the bottom closes that row (DeleteRow). Panes are views:
// each goes with its window.
#pragma once

#include "winapi/winapi.h"

#include <functional>

class CSplitterWnd : public CWnd {
public:
    static const int kBarHeight = 6;
    // maxRows rows of at most 2 and maxCols 1; minPane the least height a
    // pane keeps (a drag below it closes the row); ctx makes the panes
    BOOL CreateDynamic(CWnd *parent, int maxRows, int maxCols, SIZE minPane, CCreateContext *ctx,
                       UINT id = AFX_IDW_PANE_FIRST);
    // Makes the pane of (row, col) with `make` (the context's view maker
    // when null) as a child of identifier IdFromRowCol; size.cy is the
    // row's height asked for.
    virtual BOOL CreateView(int row, int col, const std::function<CWnd *()> &make, SIZE size, CCreateContext *ctx);
    // opens the second row, the first cyBefore pixels high
    virtual BOOL SplitRow(int cyBefore);
    // closes a row: its pane goes, the other takes the whole height
    virtual void DeleteRow(int row);
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return 1; }
    CWnd *GetPane(int row, int col) const;
    static UINT IdFromRowCol(int row, int col) { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    // a row's height and its least height
    void GetRowInfo(int row, int &cyCur, int &cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void RecalcLayout();
    // the bar between the rows, in client coordinates (empty with one row)
    RECT BarRect() const;

    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;

private:
    int maxRows_ = 2, rows_ = 0;
    int first_ = 0;  // the first row's height while there are two
    SIZE min_ {10, 10};
    CCreateContext *ctx_ = nullptr;
    CWnd *panes_[2] = {nullptr, nullptr};
    bool dragging_ = false;
    int grab_ = 0;  // where in the bar the press was
};
