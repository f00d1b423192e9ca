// The control type "tree": items addressed by their paths, built from
// nested Tcl lists, each item with its own colours, weight and slant.
#pragma once

#include "treepaths.h"
#include "winscriptctl.h"
#include "winapi/treectrl.h"

#include <memory>
#include <string>

// What each item carries as its data: its name (an element of paths), its
// colours and font, and its own copy of the path it is indexed under.
struct CWinScriptTreeItem {
    std::string name;
    COLORREF background, foreground;
    int weight = 400, italic = 0;
    std::string pathKey;
};

class CWinScriptTree : public CTreeCtrl, public CWinScriptCtrlHelper {
public:
    CWinScriptTree();
    ~CWinScriptTree() override;
    static void RegisterTreeType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void PaintOverRows(CDC *dc) override;
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    int TreeValuesSet(CWinScriptCommmadInfo &info);
    int TreeValuesGet(CWinScriptCommmadInfo &info);
    int TreeSelectionGet(CWinScriptCommmadInfo &info);
    int TreeSelectionSet(CWinScriptCommmadInfo &info);
    int TreeExpandingItemGet(CWinScriptCommmadInfo &info);
    int TreeControlItemInsert(CWinScriptCommmadInfo &info);
    int TreeItemDelete(CWinScriptCommmadInfo &info);
    int TreeItemPropertyGet(CWinScriptCommmadInfo &info);
    int TreeItemPropertySet(CWinScriptCommmadInfo &info);
    int TreePropertySet(CWinScriptCommmadInfo &info);
    int TreePropertyGet(CWinScriptCommmadInfo &info);

    // Reads a level of a structure under `parent` whose path is `parentPath`;
    // false with Tcl's message when a list does not parse.
    bool ListToTree(Tcl_Interp *interp, HTREEITEM parent, const char *list, const std::string &parentPath);
    // The names of an item's children (of the top level for null) as a Tcl
    // sublist, with their own children unless `childrenOnly`.
    void TreeToList(HTREEITEM item, Tcl_DString *buffer, bool childrenOnly);
    // The item of a path given as list elements, or null; `ancestor` gets
    // the item of its longest leading part that names one.
    HTREEITEM LocateNode(HTREEITEM &ancestor, const std::vector<std::string> &elements);
    // An item with everything under it, their records and paths.
    void RemoveItemAndChildrenAndRecoverMemory(HTREEITEM item);
    CWinScriptTreeItem *Record(HTREEITEM item) { return item ? (CWinScriptTreeItem *)GetItemData(item) : nullptr; }
    // The path of an item from its records' names; empty for none.
    std::string PathOf(HTREEITEM item);

    CTreePathTable<HTREEITEM> paths_;
    CFont fonts_[4];  // normal, bold, italic, bold italic
    std::unique_ptr<CImageList> imageList_;
    HTREEITEM expanding_ = nullptr;
    COLORREF background_ = 0, foreground_ = 0;
    bool quietSelection_ = false;  // a selection by "-noevent" tells no one

private:
    HTREEITEM add(HTREEITEM parent, HTREEITEM after, const std::string &name, const std::string &path, UINT state,
                  int children);
    void removeAll();
    int loadImages(Tcl_Interp *interp, const char *value);
    HTREEITEM lookup(CWinScriptCommmadInfo &info, const char *value);
    HTREEITEM target(CWinScriptCommmadInfo &info);
};
