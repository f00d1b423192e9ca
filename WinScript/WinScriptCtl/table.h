// The "table" control type: rows of a fixed number of text columns shown
// by the list view in report form, sorted by a click on a heading, with
// an optional picture per row.
#pragma once

#include "winscriptctl.h"
#include "headerctrl.h"
#include "winapi/listctrl.h"

#include <optional>

// A row's own copy of its cell texts, kept in step with the cells the
// commands write; sorting and the queries of row texts read it.
class CWinScriptTableItem {
public:
    explicit CWinScriptTableItem(int columns) : texts_((size_t)std::max(0, columns)) {}
    void SetColumnText(int column, const char *text);
    // the stored text, or none for a column outside the record or unset
    const std::string *GetColumnText(int column) const;
    // every present text, in column order, as list elements
    void GetItemText(std::string &list) const;

private:
    std::vector<std::optional<std::string>> texts_;
};

class CWinScriptTable : public CListCtrl, public CWinScriptCtrlHelper {
public:
    CWinScriptTable();
    ~CWinScriptTable() override;
    static void RegisterTableType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int TableValuesSet(CWinScriptCommmadInfo &info);
    int TableValuesGet(CWinScriptCommmadInfo &info);
    int TablePropertySet(CWinScriptCommmadInfo &info);
    int TableItemPropertySet(CWinScriptCommmadInfo &info);
    int TableItemPropertyGet(CWinScriptCommmadInfo &info);
    int TableItemInsert(CWinScriptCommmadInfo &info);
    int TableSelectionSet(CWinScriptCommmadInfo &info);
    int TableSelectionGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    // a new row from a list of cell texts; its index, or -1 with the
    // message in the result
    int InsertRow(Tcl_Interp *interp, const char *row);
    // rows from a list of rows, shown in the order given above those there
    int InsertTableData(Tcl_Interp *interp, const char *matrix);
    int SetColumnWidths(Tcl_Interp *interp, const char *list);
    int SetColumnHeaders(Tcl_Interp *interp, const char *list);
    int SetImageList(Tcl_Interp *interp, const char *list);
    // the rows' order by one column: case does not count; a row without
    // a record or text there comes first
    static int WinScriptListCtrlCompareFunc(LPARAM a, LPARAM b, LPARAM column);

protected:
    // the header marks the column the rows are sorted by (image 0; a
    // column sorted before keeps -1)
    std::unique_ptr<CHeaderCtrl> NewHeader() override { return std::make_unique<CWinScriptTCHdrCtrl>(); }

private:
    int columns_ = 0;
    int sortedBy_ = -1;
    std::vector<std::unique_ptr<CWinScriptTableItem>> records_;
    // set while a command changes rows quietly: their notifications raise
    // no "selchange"
    int skipNextChange_ = 0;
    std::unique_ptr<CImageList> images_;
    CWinScriptTableItem *recordOf(int row);
    // writes a cell without its change counting as the user's selection
    void writeCellQuietly(int row, int column, const char *text);
};
