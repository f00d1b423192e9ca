// The list view in report form: rows of cells under a header of columns,
// rows selected by pointer and keyboard, sorted by a comparison the
// program gives, each row with an optional picture of an image list.
#pragma once

#include "winapi/headerctrl.h"
#include "winapi/imagelist.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

enum : DWORD {
    LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008,
    LVS_SORTASCENDING = 0x0010, LVS_SORTDESCENDING = 0x0020, LVS_SHAREIMAGELISTS = 0x0040,
    LVS_EDITLABELS = 0x0200, LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000,
    LVS_EX_GRIDLINES = 0x0001, LVS_EX_FULLROWSELECT = 0x0020,
};
enum : UINT {
    LVM_GETIMAGELIST = 0x1002, LVM_SETIMAGELIST = 0x1003, LVM_GETITEMCOUNT = 0x1004, LVM_GETITEMA = 0x1005,
    LVM_SETITEMA = 0x1006, LVM_INSERTITEMA = 0x1007, LVM_DELETEITEM = 0x1008, LVM_DELETEALLITEMS = 0x1009,
    LVM_GETNEXTITEM = 0x100C, LVM_GETITEMRECT = 0x100E, LVM_HITTEST = 0x1012, LVM_ENSUREVISIBLE = 0x1013,
    LVM_GETCOLUMNA = 0x1019, LVM_SETCOLUMNA = 0x101A, LVM_INSERTCOLUMNA = 0x101B, LVM_GETCOLUMNWIDTH = 0x101D,
    LVM_SETCOLUMNWIDTH = 0x101E, LVM_GETHEADER = 0x101F, LVM_GETTOPINDEX = 0x1027, LVM_GETCOUNTPERPAGE = 0x1028,
    LVM_SETITEMSTATE = 0x102B, LVM_GETITEMSTATE = 0x102C, LVM_GETITEMTEXTA = 0x102D, LVM_SETITEMTEXTA = 0x102E,
    LVM_SORTITEMS = 0x1030, LVM_GETSELECTEDCOUNT = 0x1032, LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036,
    LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037,
    LVM_GETITEM = LVM_GETITEMA, LVM_SETITEM = LVM_SETITEMA, LVM_INSERTITEM = LVM_INSERTITEMA,
    LVM_GETCOLUMN = LVM_GETCOLUMNA, LVM_SETCOLUMN = LVM_SETCOLUMNA, LVM_INSERTCOLUMN = LVM_INSERTCOLUMNA,
    LVM_GETITEMTEXT = LVM_GETITEMTEXTA, LVM_SETITEMTEXT = LVM_SETITEMTEXTA,
    LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008,
    LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002,
    LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002,
    LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004, LVCF_SUBITEM = 0x0008,
    LVCFMT_LEFT = 0x0000, LVCFMT_RIGHT = 0x0001, LVCFMT_CENTER = 0x0002, LVCFMT_JUSTIFYMASK = 0x0003,
    LVIR_BOUNDS = 0, LVHT_ONITEM = 0x000E, LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2,
    LVHT_ONITEMICON = 0x0002, LVHT_ONITEMLABEL = 0x0004, LVHT_ONITEMSTATEICON = 0x0008,
    LVIS_STATEIMAGEMASK = 0xF000,
    LVN_ITEMCHANGING = (UINT)(0u - 100u), LVN_ITEMCHANGED = (UINT)(0u - 101u), LVN_COLUMNCLICK = (UINT)(0u - 108u),
    NM_CLICK = (UINT)(0u - 2u), NM_DBLCLK = (UINT)(0u - 3u), NM_SETFOCUS = (UINT)(0u - 7u),
};
// a row's state image (1-based; 0 none) in its state bits
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)
struct LVITEM {
    UINT mask;
    int iItem, iSubItem;
    UINT state, stateMask;
    char *pszText;
    int cchTextMax, iImage;
    LPARAM lParam;
    int iIndent;
};
struct LVCOLUMN {
    UINT mask;
    int fmt, cx;
    char *pszText;
    int cchTextMax, iSubItem, iImage, iOrder;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem, iSubItem;
    UINT uNewState, uOldState, uChanged;
    POINT ptAction;
    LPARAM lParam;
};
struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem, iSubItem;
};
// the program's comparison of two rows by their data: negative, 0 or positive
typedef int (*PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// Rows are drawn below the header (none with LVS_NOCOLUMNHEADER; its
// headings are buttons unless LVS_NOSORTHEADER), a scroll bar on the right
// when they do not fit. A click selects a row (Control toggles one and
// Shift takes a range when several may be selected), the arrow, page,
// Home and End keys move the selection. Every change of a row's state or
// text is told as LVN_ITEMCHANGED; a click on a heading as
// LVN_COLUMNCLICK, a click on a row as NM_CLICK (after its selection, the
// point in ptAction), a
// double click as NM_DBLCLK, the focus coming as NM_SETFOCUS: WM_NOTIFY offered to the
// control first (OnChildNotify), then sent to its parent.
class CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    void PaintFocusMark(CDC *dc) override;

    int GetItemCount() { return (int)SendMessage(LVM_GETITEMCOUNT); }
    int InsertColumn(int at, const char *heading, int fmt = LVCFMT_LEFT, int width = -1);
    int InsertItem(int at, const char *text);
    BOOL SetItemText(int item, int sub, const char *text);
    std::string GetItemText(int item, int sub) const;
    BOOL SetItemData(int item, uintptr_t data);
    uintptr_t GetItemData(int item) const;
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM data) { return (BOOL)SendMessage(LVM_SORTITEMS, data, (LPARAM)compare); }
    int GetNextItem(int start, UINT flags) { return (int)SendMessage(LVM_GETNEXTITEM, start, flags); }
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) { return (UINT)SendMessage(LVM_GETITEMSTATE, item, mask); }
    BOOL SetColumnWidth(int col, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, col, cx); }
    int GetColumnWidth(int col) { return (int)SendMessage(LVM_GETCOLUMNWIDTH, col); }
    DWORD SetExtendedStyle(DWORD style) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style); }
    DWORD GetExtendedStyle() { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    CImageList *SetImageList(CImageList *list, int which) { return (CImageList *)SendMessage(LVM_SETIMAGELIST, which, (LPARAM)list); }
    CHeaderCtrl *GetHeaderCtrl() { return header_.get(); }
    int ColumnCount() const { return (int)columns_; }
    int HitTest(POINT p) const;
    // the row at p, and in `flags` whether p is on its state image
    // (LVHT_ONITEMSTATEICON: the first 2 + image width + 2 pixels of the
    // row while a state image list is set) or its label
    int HitTest(POINT p, UINT *flags) const;
    // a row's rectangle in the client area (empty when it is out of view)
    RECT RowRect(int item) const;
    int TopIndex() const { return top_; }
    int RowHeight() const;

protected:
    // the header the control makes for itself at creation
    virtual std::unique_ptr<CHeaderCtrl> NewHeader() { return std::make_unique<CHeaderCtrl>(); }

private:
    struct Row {
        std::vector<std::string> cells;
        LPARAM data = 0;
        int image = -1;
        UINT state = 0;
    };
    std::deque<Row> rows_;  // rows come at the top as often as at the end
    void makeHeader();
    size_t columns_ = 0;
    std::unique_ptr<CHeaderCtrl> header_;
    CImageList *small_ = nullptr, *state_ = nullptr;
    int stateWidth() const;
    DWORD exStyle_ = 0;
    int top_ = 0, anchor_ = -1, focus_ = -1;

    int headerHeight() const;
    int visibleRows() const;
    RECT barRect() const;
    int focusRow() const;
    void layoutHeader();
    void scrollTo(int top);
    void ensureVisible(int i);
    LRESULT notify(UINT code, int item = -1, int sub = 0, UINT newState = 0, UINT oldState = 0, UINT changed = 0,
                   POINT at = {0, 0});
    void setState(int i, UINT state, UINT mask);
    void select(int i, UINT mods);
    int sortedPlace(const std::string &first) const;
};
