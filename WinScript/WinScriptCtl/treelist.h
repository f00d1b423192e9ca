// The control type "treelist": a tree whose rows have columns under a row
// of column headings, sorted by a click on a heading, its cells edited in
// place; scripts name items by path or by handle.
#pragma once

#include "treelistitem.h"
#include "winscriptctl.h"
#include "winapi/headerctrl.h"
#include "winapi/treectrl.h"

#include <memory>
#include <string>
#include <vector>

class CWinScriptTreeListFrame;
class CWinScriptTreeListCtrl;

// The editor of one cell: Enter keeps the text, Escape drops it, and so
// does leaving it unchanged; it ends when it loses the focus.
class CInPlaceEdit : public CEdit {
public:
    CInPlaceEdit(CWinScriptTreeListCtrl *owner, HTREEITEM item, int column, const std::string &initial)
        : item_(item), column_(column), initial_(initial), owner_(owner)
    {
    }
    BOOL PreTranslateMessage(MSG *msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    HTREEITEM item_ = nullptr;  // null for a new item
    int column_ = 0;
    std::string initial_;
    bool cancelled_ = false, modified_ = false, ended_ = false;

private:
    CWinScriptTreeListCtrl *owner_;
};

class CWinScriptTreeListCtrl : public CTreeCtrl {
public:
    struct Column {
        std::string text;
        int width = 1, align = 0, readonly = 0, rootItemsEditable = 0;
        int sortState = -1;  // -1 not sorted, 0 ascending, 1 descending
    };
    explicit CWinScriptTreeListCtrl(CWinScriptTreeListFrame *frame);
    ~CWinScriptTreeListCtrl() override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void PaintOverRows(CDC *dc) override;

    int InsertColumn(int index, const char *text, int align, int width);
    int ColumnsWidth() const;
    CWinScriptTreeListItem *Record(HTREEITEM item) { return item ? (CWinScriptTreeListItem *)GetItemData(item) : nullptr; }
    HTREEITEM AddItem(HTREEITEM parent, HTREEITEM after, const std::string &text, const std::string &data, UINT state,
                      int children);
    void RemoveAll();
    void SortItems(int column, bool ascending, HTREEITEM parent);
    // every level, from the top
    void SortTree(int column, bool ascending);
    // the column under x, -1 for none; the cell's rectangle
    int HitTestRect(HTREEITEM item, POINT p, RECT &cell);
    bool GetItemColumnRect(HTREEITEM item, int column, RECT &cell);
    void StartEditingItemColumn(HTREEITEM item, int column, const RECT &cell);
    CInPlaceEdit *EditSubLabel(HTREEITEM item, int column, RECT cell, const std::string &text);
    // the editor's end: the new text goes to the cell (or offers a new item)
    void EndEdit(CInPlaceEdit *editor, const std::string &text);

    CWinScriptTreeListFrame *frame_;
    std::vector<Column> columns_;
    std::vector<std::unique_ptr<CWinScriptTreeListItem>> records_;
    CLiveItemHandles<HTREEITEM> handles_;
    HTREEITEM expanding_ = nullptr;
    COLORREF foreground_, background_;
    int allowNewInsertion_ = 0, defaultEditableColumn_ = 1;
    // how far this control's columns are scrolled to the left (0 or less):
    // the tree and its headings stand that far left of the frame
    int horizontalOffset_ = 0;
    bool quietSelection_ = false;  // a selection by "-noevent" tells no one
    CInPlaceEdit *editor_ = nullptr;
};

class CWinScriptTreeListFrame : public CWnd, public CWinScriptCtrlHelper {
public:
    CWinScriptTreeListFrame();
    ~CWinScriptTreeListFrame() override;
    static void RegisterTreeListType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    int TreeValuesSet(CWinScriptCommmadInfo &info);
    int TreeValuesGet(CWinScriptCommmadInfo &info);
    int TreeControlItemInsert(CWinScriptCommmadInfo &info);
    int TreeItemDelete(CWinScriptCommmadInfo &info);
    int TreeSelectionGet(CWinScriptCommmadInfo &info);
    int TreeSelectionSet(CWinScriptCommmadInfo &info);
    int TreeExpandingItemGet(CWinScriptCommmadInfo &info);
    int TreeItemPropertyGet(CWinScriptCommmadInfo &info);
    int TreeItemPropertySet(CWinScriptCommmadInfo &info);
    int TreePropertySet(CWinScriptCommmadInfo &info);
    int TreePropertyGet(CWinScriptCommmadInfo &info);
    int TreeRedraw(CWinScriptCommmadInfo &info);

    // a click on a heading: that column's order, reversed on each click
    void SortByColumn(int column);
    int HeaderHeight();
    RECT HeaderRect(int column);
    void Layout();
    // the horizontal scroll bar below the tree, shown while the columns are
    // wider than the frame (empty otherwise), and its thumb
    RECT HScrollRect();
    RECT HThumbRect();
    void ScrollColumns(int offset);
    int hThumbGrab_ = -1;  // while the thumb is dragged: where it was taken
    void OnPaint(CDC *dc) override;

    // the header's headings follow the columns: their texts and widths
    void SyncHeader();

    CWinScriptTreeListCtrl tree_;
    // the headings above the tree: a click sorts, a divider drag resizes
    CHeaderCtrl header_;
    // the headings' sort marks: 0 ascending (a triangle pointing up), 1
    // descending (pointing down)
    CImageList sortMarks_;
    bool creating_ = true;

private:
    bool ListToTree(Tcl_Interp *interp, HTREEITEM parent, const char *list);
    void TreeToList(HTREEITEM item, Tcl_DString *buffer, bool childrenOnly);
    // the item of a path of column-0 texts below `parent` (the top level
    // for none); `deepest` gets the last item matched before the end
    HTREEITEM LocateNode(HTREEITEM parent, const std::vector<std::string> &elements, HTREEITEM *deepest);
    std::string PathOf(HTREEITEM item, bool allColumns);
    std::string columnZero(HTREEITEM item);
    HTREEITEM findPath(CWinScriptCommmadInfo &info, const char *value);
    // A handle option's item: false, with the message, for a handle that
    // names no live item of this control.
    bool HandleOption(CWinScriptCommmadInfo &info, const char *option, HTREEITEM &item, bool &given);
    // the item of the value's path or of "-itemhandle", among the top level
    // or the children of "-parent"; null with the message
    HTREEITEM FindTarget(CWinScriptCommmadInfo &info, const char *value, bool &failed);
};
