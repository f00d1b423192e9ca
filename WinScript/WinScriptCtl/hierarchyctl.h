// The control type "hierarchy": a tree view showing a CHierarchy, its
// shape given as a structure and its leaves fed values; leaves whose value
// changed at the last update are drawn in the highlight colour, and the
// items the user opened or closed stay so across updates.
#pragma once

#include "hierarchy.h"
#include "winscriptctl.h"
#include "winapi/treectrl.h"

#include <memory>
#include <string>
#include <vector>

class CWinScriptHierarchyCtrl : public CTreeCtrl, public CWinScriptCtrlHelper {
public:
    // What each item carries: the text it shows, its colours and the level
    // and entry of the model it shows.
    struct ItemRecord {
        std::string text;
        COLORREF background, foreground;
        CHierarchy *level;
        int index;
    };

    CWinScriptHierarchyCtrl();
    ~CWinScriptHierarchyCtrl() override;
    static void RegisterHierarchyType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void OnPaint(CDC *dc) override;
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    int TreeStructureSet(CWinScriptCommmadInfo &info);
    int TreeValuesSet(CWinScriptCommmadInfo &info);
    int TreeSelectionGet(CWinScriptCommmadInfo &info);
    int TreeSelectionSet(CWinScriptCommmadInfo &info);
    int TreePropertySet(CWinScriptCommmadInfo &info);
    int TreePropertyGet(CWinScriptCommmadInfo &info);
    int TreeValuesGet(CWinScriptCommmadInfo &info);

private:
    std::unique_ptr<CHierarchy> hierarchy_;
    std::vector<std::unique_ptr<ItemRecord>> records_;  // of the last build
    COLORREF background_ = 0, foreground_ = 0, highlight_ = RGB(255, 0, 0);
    bool rebuilding_ = false;  // items made or removed by a rebuild are no user's doing
    bool quiet_ = false;       // a selection by "-noevent" tells no one

    ItemRecord *Record(HTREEITEM item) { return item ? (ItemRecord *)GetItemData(item) : nullptr; }
    void newStructure(Tcl_Interp *interp, const char *structure);
    void ConstructTree();
    void AddChildren(CHierarchy *level, HTREEITEM parent);
    // an item's place as the indices among its siblings from the top down
    std::vector<int> IndexPath(HTREEITEM item);
    HTREEITEM ItemAt(const std::vector<int> &where);
    HTREEITEM FindChildren(const std::vector<std::string> &path);
    std::string PathOf(HTREEITEM item);
};
