// A column header that keeps an image index per column, used as the
// column's sort state; a column given one is drawn by the header itself.
#pragma once

#include "winapi/headerctrl.h"

#include <map>

class CWinScriptTCHdrCtrl : public CHeaderCtrl {
public:
    // the image index stored for the column, or -1 when none is
    int GetItemImage(int column) const;
    // stores the index (-1 too) and draws the column's heading from then on
    void SetItemImage(int column, int image);
    // the heading's text inside a margin of two blanks on each side,
    // pushed one pixel right and two down while it is pressed
    void DrawItem(HDDRAWITEM *item) override;

private:
    std::map<int, int> m_mapItemImage;
};
