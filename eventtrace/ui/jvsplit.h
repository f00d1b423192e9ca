// The splitter of a visualiser document's frame: the timeline's view in
// the first row, the chart view in the second, opened on demand. The first
// row is never closed (a drag to the top leaves it); the second row is
// always made by `chartView` when it is set, whatever view is asked for.
#pragma once

#include "winapi/splitter.h"

#include <functional>

class CJvSplit : public CSplitterWnd {
public:
    std::function<CWnd *()> chartView;
    BOOL CreateView(int row, int col, const std::function<CWnd *()> &make, SIZE size, CCreateContext *ctx) override
    {
        return CSplitterWnd::CreateView(row, col, row == 1 && chartView ? chartView : make, size, ctx);
    }
    void DeleteRow(int row) override
    {
        if (row != 0)
            CSplitterWnd::DeleteRow(row);
    }
};
