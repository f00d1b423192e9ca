// The column header that draws the headings of its marked columns.
#include "headerctrl.h"

int CWinScriptTCHdrCtrl::GetItemImage(int column) const
{
    auto it = m_mapItemImage.find(column);
    return it == m_mapItemImage.end() ? -1 : it->second;
}

void CWinScriptTCHdrCtrl::SetItemImage(int column, int image)
{
    m_mapItemImage[column] = image;
    HDITEM hd {HDI_FORMAT, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
    if (SendMessage(HDM_GETITEM, column, (LPARAM)&hd)) {
        hd.fmt |= HDF_OWNERDRAW;
        SendMessage(HDM_SETITEM, column, (LPARAM)&hd);
    }
    Invalidate(TRUE);
}

void CWinScriptTCHdrCtrl::DrawItem(HDDRAWITEM *item)
{
    CDC *dc = item->hDC;
    RECT r = item->rcItem;
    RECT savedClip = dc->clip_;
    // clipped to the item
    dc->clip_ = RECT {std::max(savedClip.left, r.left + dc->ox_), std::max(savedClip.top, r.top + dc->oy_),
                      std::min(savedClip.right, r.right + dc->ox_), std::min(savedClip.bottom, r.bottom + dc->oy_)};
    int m = 2 * (int)dc->GetTextExtent(" ").cx;
    char text[256] = "";
    HDITEM hd {HDI_TEXT | HDI_FORMAT, 0, text, nullptr, (int)sizeof text, 0, 0, 0, 0};
    SendMessage(HDM_GETITEM, item->itemID, (LPARAM)&hd);
    UINT flags = (UINT)DT_END_ELLIPSIS | (UINT)DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
    if (hd.fmt & HDF_CENTER)
        flags |= DT_CENTER;
    else if (hd.fmt & HDF_RIGHT)
        flags |= DT_RIGHT;
    // pressed, the text shows one pixel right and two lower: the bottom
    // moves with the top, or the centred line would move down by one
    if (item->itemState == HDIS_PRESSED) {
        r.left += 1;
        r.top += 2;
        r.right += 1;
        r.bottom += 2;
    }
    r.left += m;
    r.right -= m;
    if (r.left < r.right)
        DrawTextEllipsis(dc, text, r, flags, GetSysColor(COLOR_BTNTEXT));
    dc->clip_ = savedClip;
}
