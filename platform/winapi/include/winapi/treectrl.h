// The tree control: items in levels under one another, each level opened
// and closed by its item's button, one item selected.
#pragma once

#include "winapi/imagelist.h"
#include "winapi/winapi.h"

#include <memory>
#include <string>
#include <vector>

struct TreeNode;
typedef TreeNode *HTREEITEM;
#define TVI_ROOT ((HTREEITEM)(intptr_t)-0x10000)
#define TVI_FIRST ((HTREEITEM)(intptr_t)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(intptr_t)-0x0FFFE)

enum : DWORD {
    TVS_HASBUTTONS = 0x0001, TVS_HASLINES = 0x0002, TVS_LINESATROOT = 0x0004, TVS_EDITLABELS = 0x0008,
    TVS_SHOWSELALWAYS = 0x0020,
};
enum : UINT {
    TVM_INSERTITEMA = 0x1100, TVM_DELETEITEM = 0x1101, TVM_EXPAND = 0x1102, TVM_GETITEMRECT = 0x1104,
    TVM_GETCOUNT = 0x1105, TVM_GETINDENT = 0x1106, TVM_GETIMAGELIST = 0x1108, TVM_SETIMAGELIST = 0x1109,
    TVM_GETNEXTITEM = 0x110A, TVM_SELECTITEM = 0x110B, TVM_GETITEMA = 0x110C, TVM_SETITEMA = 0x110D,
    TVM_GETVISIBLECOUNT = 0x1110, TVM_HITTEST = 0x1111, TVM_ENSUREVISIBLE = 0x1114, TVM_SORTCHILDRENCB = 0x1115,
    TVM_INSERTITEM = TVM_INSERTITEMA, TVM_GETITEM = TVM_GETITEMA, TVM_SETITEM = TVM_SETITEMA,

    TVGN_ROOT = 0x0000, TVGN_NEXT = 0x0001, TVGN_PREVIOUS = 0x0002, TVGN_PARENT = 0x0003, TVGN_CHILD = 0x0004,
    TVGN_FIRSTVISIBLE = 0x0005, TVGN_NEXTVISIBLE = 0x0006, TVGN_PREVIOUSVISIBLE = 0x0007,
    TVGN_DROPHILITE = 0x0008, TVGN_CARET = 0x0009,

    TVE_COLLAPSE = 0x0001, TVE_EXPAND = 0x0002, TVE_TOGGLE = 0x0003,

    TVIF_TEXT = 0x0001, TVIF_IMAGE = 0x0002, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008, TVIF_HANDLE = 0x0010,
    TVIF_SELECTEDIMAGE = 0x0020, TVIF_CHILDREN = 0x0040,

    TVIS_SELECTED = 0x0002, TVIS_DROPHILITED = 0x0008, TVIS_BOLD = 0x0010, TVIS_EXPANDED = 0x0020,

    TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004, TVHT_ONITEMINDENT = 0x0008,
    TVHT_ONITEMBUTTON = 0x0010, TVHT_ONITEMRIGHT = 0x0020, TVHT_ONITEMSTATEICON = 0x0040,
    TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON,
    TVHT_ABOVE = 0x0100, TVHT_BELOW = 0x0200,

    TVSIL_NORMAL = 0,
    TVC_UNKNOWN = 0x0000, TVC_BYMOUSE = 0x0001, TVC_BYKEYBOARD = 0x0002,

    TVN_SELCHANGINGA = (UINT)(0u - 401u), TVN_SELCHANGEDA = (UINT)(0u - 402u), TVN_DELETEITEMA = (UINT)(0u - 403u),
    TVN_ITEMEXPANDINGA = (UINT)(0u - 405u), TVN_ITEMEXPANDEDA = (UINT)(0u - 406u),
    TVN_SELCHANGING = TVN_SELCHANGINGA, TVN_SELCHANGED = TVN_SELCHANGEDA, TVN_DELETEITEM = TVN_DELETEITEMA,
    TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDA,
};

struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state, stateMask;
    char *pszText;
    int cchTextMax, iImage, iSelectedImage, cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent, hInsertAfter;
    TVITEM item;
};
struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
// the order of two items by their data, and the caller's value
typedef int (*PFNTVCOMPARE)(LPARAM, LPARAM, LPARAM);
struct TVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    TVITEM itemOld, itemNew;
    POINT ptDrag;
};

// The control keeps its items itself and answers the TVM_ messages. It
// tells of changes with WM_NOTIFY (NMTREEVIEW), handed to itself first
// (OnChildNotify) and to its parent when it does not take them:
// TVN_SELCHANGING (TRUE keeps the old selection) and TVN_SELCHANGED,
// TVN_ITEMEXPANDING (TRUE refuses) and TVN_ITEMEXPANDED, TVN_DELETEITEM
// for each item removed. A press on an item's button toggles it, a press
// elsewhere on the row selects; a double click on the row toggles it; the
// arrow keys move the selection, Left and Right also close and open, and
// the keypad's "+", "-" and "*" open, close and open all levels below.
class CTreeCtrl : public CWnd {
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    // what a derived control paints over the rows the tree drew, before
    // the scroll bar goes on top
    virtual void PaintOverRows(CDC *) {}
    void PaintFocusMark(CDC *dc) override;
    // an overlay that painted an item's label again, wider or narrower
    // than the tree's, says where: the focus mark goes around that
    void NoteLabelPainted(HTREEITEM item, const RECT &r);

    HTREEITEM InsertItem(const char *text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCT *ins) { return (HTREEITEM)SendMessage(TVM_INSERTITEM, 0, (LPARAM)ins); }
    BOOL DeleteItem(HTREEITEM item) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)item); }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) { return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, code, (LPARAM)item); }
    HTREEITEM GetRootItem() { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    HTREEITEM GetFirstVisibleItem() { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    UINT GetVisibleCount() { return (UINT)SendMessage(TVM_GETVISIBLECOUNT); }
    UINT GetCount() { return (UINT)SendMessage(TVM_GETCOUNT); }
    BOOL SelectItem(HTREEITEM item) { return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)item); }
    BOOL Expand(HTREEITEM item, UINT code) { return (BOOL)SendMessage(TVM_EXPAND, code, (LPARAM)item); }
    // sorts the children of an item (TVI_ROOT: the top level), equal ones
    // keeping their order
    BOOL SortChildrenCB(const TVSORTCB *sort) { return (BOOL)SendMessage(TVM_SORTCHILDRENCB, 0, (LPARAM)sort); }
    BOOL EnsureVisible(HTREEITEM item) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)item); }
    BOOL GetItem(TVITEM *it) { return (BOOL)SendMessage(TVM_GETITEM, 0, (LPARAM)it); }
    BOOL SetItem(TVITEM *it) { return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)it); }
    uintptr_t GetItemData(HTREEITEM item);
    BOOL SetItemData(HTREEITEM item, uintptr_t data);
    std::string GetItemText(HTREEITEM item);
    BOOL SetItemText(HTREEITEM item, const char *text);
    UINT GetItemState(HTREEITEM item, UINT mask);
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL SetItemImage(HTREEITEM item, int image, int selected);
    BOOL ItemHasChildren(HTREEITEM item);
    // the rectangle of an item's row, or with textOnly of its label; FALSE
    // when the item is not shown
    BOOL GetItemRect(HTREEITEM item, RECT *r, BOOL textOnly);
    HTREEITEM HitTest(POINT p, UINT *flags = nullptr);
    // the control's image list from now on (it does not own it); the one
    // it had before
    CImageList *SetImageList(CImageList *list, int which);
    CImageList *GetImageList(int which);
    int GetIndent() { return (int)SendMessage(TVM_GETINDENT); }
    int RowHeight() const;
    // the index of the first row shown
    int TopRow() const { return top_; }
    // the vertical scroll bar, shown while the rows do not all fit (empty
    // otherwise), and its thumb
    RECT ScrollBarRect();
    RECT ThumbRect();
    // how far left of the client's right edge the scroll bar stands: a
    // tree wider than the window that shows it keeps its bar in view
    int scrollBarInset_ = 0;

private:
    std::unique_ptr<TreeNode> root_;
    HTREEITEM selected_ = nullptr, drop_ = nullptr;
    CImageList *images_ = nullptr;
    int top_ = 0, count_ = 0;
    int thumbGrab_ = -1;  // while the thumb is dragged: where it was taken
    // the rows shown when every closed level is skipped, rebuilt on demand
    std::vector<HTREEITEM> rows_;
    bool rowsStale_ = true;

    const std::vector<HTREEITEM> &rows();
    HTREEITEM focusItem();
    RECT focusLabel_ {0, 0, 0, 0};  // the focus item's label as last painted
    void changed();
    int rowOf(HTREEITEM item);
    int visibleRows() const;
    void scrollTo(int top);
    bool live(HTREEITEM item) const;
    HTREEITEM insert(const TVINSERTSTRUCT *ins);
    void remove(HTREEITEM item);
    bool expand(HTREEITEM item, UINT code, UINT action);
    bool select(HTREEITEM item, UINT action);
    LRESULT notify(UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem);
    void fill(HTREEITEM item, TVITEM &it);
    int indentOf(HTREEITEM item) const;
    bool pictured(HTREEITEM item) const;
    RECT labelRect(HTREEITEM item, int row, CDC &dc);
    void paintScrollBar(CDC *dc);
};
