// The header control: the row of column headings above a multi-column
// view. Headings are clicked as buttons and their dividers dragged to
// resize the columns; owner-drawn headings are painted by the control's
// DrawItem.
#pragma once

#include "winapi/imagelist.h"
#include "winapi/winapi.h"

#include <string>
#include <vector>

enum : DWORD { HDS_HORZ = 0x0000, HDS_BUTTONS = 0x0002, HDS_HIDDEN = 0x0008 };
enum : UINT {
    HDM_GETITEMCOUNT = 0x1200, HDM_INSERTITEMA = 0x1201, HDM_DELETEITEM = 0x1202, HDM_GETITEMA = 0x1203,
    HDM_SETITEMA = 0x1204, HDM_HITTEST = 0x1206, HDM_GETITEMRECT = 0x1207, HDM_SETIMAGELIST = 0x1208,
    HDM_GETIMAGELIST = 0x1209,
    HDM_INSERTITEM = HDM_INSERTITEMA, HDM_GETITEM = HDM_GETITEMA, HDM_SETITEM = HDM_SETITEMA,
    HDI_WIDTH = 0x0001, HDI_TEXT = 0x0002, HDI_FORMAT = 0x0004, HDI_LPARAM = 0x0008, HDI_IMAGE = 0x0020,
    HDF_LEFT = 0x0000, HDF_RIGHT = 0x0001, HDF_CENTER = 0x0002, HDF_JUSTIFYMASK = 0x0003,
    HDF_IMAGE = 0x0800, HDF_BITMAP_ON_RIGHT = 0x1000, HDF_STRING = 0x4000, HDF_OWNERDRAW = 0x8000,
    HDN_ITEMCHANGINGA = (UINT)(0u - 300u), HDN_ITEMCHANGEDA = (UINT)(0u - 301u), HDN_ITEMCLICKA = (UINT)(0u - 302u),
    HDN_BEGINTRACKA = (UINT)(0u - 306u), HDN_ENDTRACKA = (UINT)(0u - 307u),
    HDN_ITEMCHANGING = HDN_ITEMCHANGINGA, HDN_ITEMCHANGED = HDN_ITEMCHANGEDA, HDN_ITEMCLICK = HDN_ITEMCLICKA,
    HDN_BEGINTRACK = HDN_BEGINTRACKA, HDN_ENDTRACK = HDN_ENDTRACKA,
    // text drawing flags the heading painter reads
    DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002, DT_VCENTER = 0x0004, DT_SINGLELINE = 0x0020,
    DT_NOCLIP = 0x0100, DT_END_ELLIPSIS = 0x8000,
};
struct HDITEM {
    UINT mask;
    int cxy;
    char *pszText;
    void *hbm;
    int cchTextMax, fmt;
    LPARAM lParam;
    int iImage, iOrder;
};
struct NMHEADER {
    NMHDR hdr;
    int iItem, iButton;
    HDITEM *pitem;
};
// What an owner-drawn heading is painted with: the heading's index, its
// state (HDIS_PRESSED while it is pressed), the header's DC, the heading's
// rectangle and its item data.
enum : UINT { HDIS_PRESSED = 0x0001 };
struct HDDRAWITEM {
    UINT itemID, itemState;
    HWND hwndItem;
    CDC *hDC;
    RECT rcItem;
    uintptr_t itemData;
};
// Draws a text inside a rectangle with the DT_ flags above: left, centred
// or right, ending in "..." when it is wider than the rectangle.
void DrawTextEllipsis(CDC *dc, const char *text, const RECT &r, UINT flags, COLORREF c);

// Headings side by side from the left, each as wide as its item says, a
// heading with HDF_IMAGE showing its image of the list HDM_SETIMAGELIST
// gave (the caller keeps the list), after its text with
// HDF_BITMAP_ON_RIGHT and before it otherwise. A
// press on a heading (with HDS_BUTTONS) shows it pushed in and the release
// over it tells HDN_ITEMCLICK; a press within 3 pixels of a heading's right
// edge drags that edge, telling HDN_BEGINTRACK, HDN_ITEMCHANGED for each
// new width and HDN_ENDTRACK. Notifications go as WM_NOTIFY to the parent,
// offered first to the control itself (OnChildNotify).
class CHeaderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    int GetItemCount() { return (int)SendMessage(HDM_GETITEMCOUNT); }
    RECT ItemRect(int i) const;
    int Pressed() const { return pressed_; }
    // paints an owner-drawn heading; the platform's drawing by default
    virtual void DrawItem(HDDRAWITEM *item);

private:
    struct Item {
        std::string text;
        int width = 0, fmt = HDF_LEFT | HDF_STRING, image = -1;
        LPARAM data = 0;
    };
    std::vector<Item> items_;
    CImageList *images_ = nullptr;
    int pressed_ = -1, tracking_ = -1, trackOffset_ = 0;
    bool pressedIn_ = false;
    int itemAt(int x) const;
    int dividerAt(int x) const;
    LRESULT notify(UINT code, int item, int button = 0);
    void drawHeading(CDC *dc, int i, const RECT &r, bool pushed);
};
