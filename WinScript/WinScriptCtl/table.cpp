// The table control type: creation, rows and their records, sorting by
// a heading's column, selection, column settings and row pictures.
#include "table.h"
#include "imagesource.h"

#include <cstring>
#include <strings.h>

namespace {
// Only -columns is required here; WindowCreate still checks that its number is at least 1.
WinScriptOptionRow g_optnTypeInfo[] = {
    {"-initial", OPT_STRING, 0, 0},    {"-colored", OPT_FLAG, 0, 0},        {"-multisel", OPT_FLAG, 0, 0},
    {"-sortascending", OPT_FLAG, 0, 0}, {"-sortdescending", OPT_FLAG, 0, 0}, {"-columnheader", OPT_FLAG, 0, 0},
    {"-sortheader", OPT_FLAG, 0, 0},   {"-editable", OPT_FLAG, 0, 0},       {"-linkvar", OPT_STRING, 0, 0},
    {"-columns", OPT_INT, 1, 0},       {"-grid", OPT_FLAG, 0, 0},
};
// options of the other commands: command, spelling, kind, required
const struct {
    const char *command, *spelling;
    unsigned kind;
    int required;
} g_commandOptions[] = {
    {"controlPropertySet", "-columnwidths", OPT_FLAG, 0},  {"controlPropertySet", "-columnheaders", OPT_FLAG, 0},
    {"controlPropertySet", "-columnindex", OPT_INT, 0},    {"controlPropertySet", "-imagelist", OPT_FLAG, 0},
    {"controlItemPropertySet", "-row", OPT_INT, 1},        {"controlItemPropertySet", "-col", OPT_INT, 0},
    {"controlItemPropertySet", "-displaytext", OPT_STRING, 0}, {"controlItemPropertySet", "-imageno", OPT_INT, 0},
    {"controlItemPropertyGet", "-row", OPT_INT, 1},        {"controlItemPropertyGet", "-col", OPT_INT, 0},
    {"controlItemPropertyGet", "-displaytext", OPT_FLAG, 0}, {"controlSelectionSet", "-noevent", OPT_FLAG, 0},
    {"controlSelectionGet", "-string", OPT_FLAG, 0},
};
const char *const kValueCommands[] = {"controlItemInsert", "controlPropertySet", "controlSelectionSet"};

void setResult(Tcl_Interp *interp, const std::string &text) { Tcl_SetResult(interp, (char *)text.c_str(), TCL_VOLATILE); }
int intOption(CWinScriptCommmadInfo &info, const char *option, int otherwise)
{
    // A missing option gives otherwise; callers pass -1 where 0 is a valid row, column or picture.
    int v = otherwise;
    return CWinScriptHelper::ExtractIntValue(info, option, &v) ? v : otherwise;
}
}  // namespace

// ---------------------------------------------------------------- row records
void CWinScriptTableItem::SetColumnText(int column, const char *text)
{
    // A column outside the record or a null text is ignored, and the old text stays.
    if (column >= 0 && column < (int)texts_.size() && text)
        texts_[(size_t)column] = text;
}

// Null means the column is out of range or was not set, which differs from a cell set to an empty
// string. The pointer leads into the record, so it must not be kept once the record is deleted.
const std::string *CWinScriptTableItem::GetColumnText(int column) const
{
    return column >= 0 && column < (int)texts_.size() && texts_[(size_t)column] ? &*texts_[(size_t)column] : nullptr;
}

void CWinScriptTableItem::GetItemText(std::string &list) const
{
    // Unset columns are left out, not written as empty elements. Rows built by InsertRow have
    // every column set, so their lists have columns_ elements.
    for (auto &t : texts_)
        if (t)
            AppendListElement(list, *t);
}

// ---------------------------------------------------------------- type
CWinScriptTable::CWinScriptTable()
{
    using T = CWinScriptTable;
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::TableValuesSet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<T, &T::TableValuesGet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::TablePropertySet>);
    SetServiceCallback(this, "controlItemPropertySet", CtlService<T, &T::TableItemPropertySet>);
    SetServiceCallback(this, "controlItemPropertyGet", CtlService<T, &T::TableItemPropertyGet>);
    SetServiceCallback(this, "controlItemInsert", CtlService<T, &T::TableItemInsert>);
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::TableSelectionSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::TableSelectionGet>);
}
CWinScriptTable::~CWinScriptTable() = default;

void CWinScriptTable::RegisterTableType()
{
    // A result of 0 means the type was registered before; its options must then not be registered
    // again under that number.
    unsigned t = RegisterControlType("table", [] { return (CWinScriptCtrlHelper *)new CWinScriptTable; }, g_optnTypeInfo);
    if (!t)
        return;
    for (auto &o : g_commandOptions)
        WinScriptRegisterOption(o.command, t, o.spelling, o.kind, o.required);
    for (const char *c : kValueCommands)
        WinScriptRegisterValue(c, t, 1);
}

// Window and helper are one object here, and it is gone when this returns.
void CWinScriptTable::DeleteObject() { DeleteControl(this, this); }

// Creates the list view in report mode, then its columns, then the initial rows. The rows come
// last because InsertRow checks them against columns_ and fills cells of columns that must exist
// by then.
int CWinScriptTable::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    int columns = intOption(info, "-columns", 0);
    if (columns < 1) {
        if (info.interp)
            Tcl_SetResult(info.interp, (char *)"invalid number of columns", TCL_STATIC);
        refused_ = 1;
        return 0;
    }
    // The plain table has one selectable row and no headings; flags below lift these defaults.
    // LVS_SHAREIMAGELISTS leaves the picture list to images_, as the list view would otherwise
    // destroy it with its window.
    DWORD style = styles_ | LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
    if (FlagGiven(info, "-multisel"))
        style &= ~(DWORD)LVS_SINGLESEL;
    if (FlagGiven(info, "-sortascending"))
        style = (style | LVS_SORTASCENDING) & ~(DWORD)LVS_SORTDESCENDING;
    // Tested after -sortascending, so with both flags given the table sorts descending.
    if (FlagGiven(info, "-sortdescending"))
        style = (style | LVS_SORTDESCENDING) & ~(DWORD)LVS_SORTASCENDING;
    if (FlagGiven(info, "-columnheader"))
        style &= ~(DWORD)LVS_NOCOLUMNHEADER;
    if (FlagGiven(info, "-sortheader"))
        style &= ~(DWORD)LVS_NOSORTHEADER;
    if (FlagGiven(info, "-editable"))
        style |= LVS_EDITLABELS;
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    if (!Create(style, ControlRect(this), parent, ctrlId_))
        return 0;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    // a gridded table keeps whole-row selection too: the grid is drawn
    // besides, not instead
    SetExtendedStyle(LVS_EX_FULLROWSELECT | (FlagGiven(info, "-grid") ? (DWORD)LVS_EX_GRIDLINES : 0u));
    columns_ = columns;
    // Equal shares in whole pixels: 300 pixels over 4 columns give 75 each, and fewer pixels than
    // columns give 0.
    int width = size_.cx / columns;
    for (int i = 0; i < columns; i++)
        InsertColumn(i, "", LVCFMT_LEFT, width >= 1 ? width : 0);
    CString initial;
    if (ExtractStringValue(info, "-initial", &initial) && *(const char *)initial && info.interp) {
        if (!InsertTableData(info.interp, initial))
            return 1;
    }
    AdoptWindow(this, this, parent);
    return 1;
}

// Finds the record through the item's data, not through its place in records_: sorting moves the
// rows with their data, while records_ keeps the order of insertion. A row out of range gives
// null.
CWinScriptTableItem *CWinScriptTable::recordOf(int row)
{
    return row >= 0 && row < GetItemCount() ? (CWinScriptTableItem *)GetItemData(row) : nullptr;
}

// Adds one row from a Tcl list of exactly columns_ cells and returns where it landed, or -1 with
// nothing inserted. Each text goes both into the control and into a record, which later serves
// sorting and reads by -string or -displaytext.
int CWinScriptTable::InsertRow(Tcl_Interp *interp, const char *row)
{
    std::vector<std::string> cells;
    if (!SplitTclList(interp, row, cells))
        return -1;
    if ((int)cells.size() != columns_) {
        Tcl_SetResult(interp, (char *)"invalid number of columns", TCL_STATIC);
        return -1;
    }
    auto rec = std::make_unique<CWinScriptTableItem>(columns_);
    // Asked for at the top, but a table with a sort style places the row by its text, so the steps
    // below use the returned index.
    int at = InsertItem(0, cells[0].c_str());
    if (at < 0)
        return -1;
    rec->SetColumnText(0, cells[0].c_str());
    for (int c = 1; c < columns_; c++) {
        SetItemText(at, c, cells[(size_t)c].c_str());
        rec->SetColumnText(c, cells[(size_t)c].c_str());
    }
    // The item holds a plain pointer while records_ owns the record. Moving the unique_ptr does
    // not move the record itself, so the pointer stays good when records_ grows.
    SetItemData(at, (uintptr_t)rec.get());
    records_.push_back(std::move(rec));
    return at;
}

int CWinScriptTable::InsertTableData(Tcl_Interp *interp, const char *matrix)
{
    std::vector<std::string> rows;
    if (!SplitTclList(interp, matrix, rows)) {
        Tcl_SetResult(interp, (char *)"invalid matrix", TCL_STATIC);
        return 0;
    }
    // From the last row to the first, because each is asked for at the top: a, b, c go in as c, b,
    // a and read a, b, c in an unsorted table. A bad row stops the loop with the rows after it
    // already in.
    for (size_t i = rows.size(); i-- > 0;)
        if (InsertRow(interp, rows[i].c_str()) < 0)
            return 0;
    return 1;
}

int CWinScriptTable::TableValuesSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    // The items go before the records, because their data points at records that the clear
    // deletes.
    DeleteAllItems();
    records_.clear();
    // A failure shows only as the message left in the interpreter's result; the return stays 1.
    InsertTableData(info.interp, value);
    return 1;
}

int CWinScriptTable::TableItemInsert(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    InsertRow(info.interp, value);
    return 1;
}

int CWinScriptTable::TableValuesGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    std::string out;
    // Read from the control in the order shown, so a sorted table gives its rows as sorted. Each
    // row is one element that is itself a list of cells.
    for (int r = 0, n = GetItemCount(); r < n; r++) {
        std::string row;
        for (int c = 0; c < columns_; c++)
            AppendListElement(row, GetItemText(r, c));
        AppendListElement(out, row);
    }
    setResult(info.interp, out);
    return 1;
}

// ---------------------------------------------------------------- sorting and events
int CWinScriptTable::WinScriptListCtrlCompareFunc(LPARAM a, LPARAM b, LPARAM column)
{
    // SortItems passes the data of two rows, which are their records, and the column clicked. The
    // texts are compared without regard to case and not as numbers, so "10" comes before "9".
    auto *ra = (const CWinScriptTableItem *)a, *rb = (const CWinScriptTableItem *)b;
    const std::string *ta = ra ? ra->GetColumnText((int)column) : nullptr;
    const std::string *tb = rb ? rb->GetColumnText((int)column) : nullptr;
    if (!ta || !tb)
        return -1;
    return strcasecmp(ta->c_str(), tb->c_str());
}

// Handles the list view's notifications that come back from its parent: a heading click sorts the
// rows, and a new selection is told to the script.
BOOL CWinScriptTable::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    auto *nm = (NMLISTVIEW *)l;
    if (msg != WM_NOTIFY || !nm)
        return CListCtrl::OnChildNotify(msg, w, l, result);
    if (nm->hdr.code == LVN_COLUMNCLICK) {
        SortItems(WinScriptListCtrlCompareFunc, nm->iSubItem);
        auto *h = static_cast<CWinScriptTCHdrCtrl *>(GetHeaderCtrl());
        // The mark moves to the clicked heading: picture -1 clears the old one and picture 0 goes
        // on the new. A second click on the same heading sorts in the same direction again.
        if (sortedBy_ >= 0 && sortedBy_ != nm->iSubItem)
            h->SetItemImage(sortedBy_, -1);
        h->SetItemImage(nm->iSubItem, 0);
        sortedBy_ = nm->iSubItem;
        *result = 0;
        return TRUE;
    }
    if (nm->hdr.code == LVN_ITEMCHANGED) {
        // The same notification comes for a lost selection, a moved focus or a changed text. Only
        // a new state with the selected bit reaches the script, so the row that loses the
        // selection is not told.
        if (!skipNextChange_ && (nm->uNewState & LVIS_SELECTED))
            RouteCallback("selchange");
        *result = 0;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(msg, w, l, result);
}

LRESULT CWinScriptTable::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // The double click ends here and is not passed on, so the list view's own handling of it does
    // not run.
    if (msg == WM_LBUTTONDBLCLK) {
        RouteCallback("dblclk");
        return 0;
    }
    if (ScriptMenuMessage(this, this, msg, w, l))
        return 0;
    return CListCtrl::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------- selection
int CWinScriptTable::TableSelectionSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    Tcl_ResetResult(info.interp);
    // An empty value is accepted and changes nothing; it does not clear the selection.
    if (!*value)
        return 1;
    int row;
    if (Tcl_GetInt(info.interp, value, &row) != TCL_OK)
        return 1;
    if (row < 0 || row >= GetItemCount()) {
        setResult(info.interp, std::string("invalid row index ") + value);
        return 1;
    }
    // a quiet selection swallows the notifications it causes, and only
    // those: when the row was selected already nothing is told, and the
    // user's next change must not be swallowed in their place
    skipNextChange_ = FlagGiven(info, "-noevent");
    // A single selection table drops the old row by itself; with -multisel this row joins those
    // selected already.
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    skipNextChange_ = 0;
    return 1;
}

int CWinScriptTable::TableSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    Tcl_ResetResult(info.interp);
    // Gives the first selected row, also in a table with -multisel. Without a selection the result
    // stays empty.
    int row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return 1;
    if (!FlagGiven(info, "-string")) {
        setResult(info.interp, std::to_string(row));
    } else if (CWinScriptTableItem *rec = recordOf(row)) {
        std::string out;
        rec->GetItemText(out);
        setResult(info.interp, out);
    }
    return 1;
}

// ---------------------------------------------------------------- columns and pictures
int CWinScriptTable::SetColumnWidths(Tcl_Interp *interp, const char *list)
{
    std::vector<std::string> widths;
    if (!SplitTclList(interp, list, widths)) {
        Tcl_SetResult(interp, (char *)"invalid column widths specified", TCL_STATIC);
        return 0;
    }
    if ((int)widths.size() != columns_) {
        Tcl_SetResult(interp, (char *)"invalid number of columns specified", TCL_STATIC);
        return 0;
    }
    for (int c = 0; c < columns_; c++) {
        int du = 0;
        // Each width is applied as it is read, so for "40 x 30" column 0 has its new width by the
        // time x ends the call. A width of 0 is refused like a text that is no number.
        if (Tcl_GetInt(interp, widths[(size_t)c].c_str(), &du) != TCL_OK || du == 0) {
            Tcl_SetResult(interp, (char *)"error reading column width", TCL_STATIC);
            return 0;
        }
        CSize s(du, 0);
        DialogUnitsToPixels(GetParent(), s);
        SetColumnWidth(c, s.cx);
    }
    return 1;
}

int CWinScriptTable::SetColumnHeaders(Tcl_Interp *interp, const char *list)
{
    std::vector<std::string> heads;
    if (!SplitTclList(interp, list, heads)) {
        Tcl_SetResult(interp, (char *)"invalid column headers specified", TCL_STATIC);
        return 0;
    }
    if ((int)heads.size() != columns_) {
        Tcl_SetResult(interp, (char *)"invalid number of column headers specified", TCL_STATIC);
        return 0;
    }
    for (int c = 0; c < columns_; c++) {
        // Only the text is marked as valid, so the column's width and alignment stay as they were.
        LVCOLUMN col {LVCF_TEXT, 0, 0, heads[(size_t)c].data(), 0, 0, 0, 0};
        SendMessage(LVM_SETCOLUMN, c, (LPARAM)&col);
    }
    return 1;
}

// The row pictures: see LoadImageSource.
int CWinScriptTable::SetImageList(Tcl_Interp *interp, const char *list)
{
    auto images = LoadImageSource(interp, list, "unable to load icon: ", GetSysColor(COLOR_WINDOW));
    if (!images)
        return 0;
    // The control gets the new list before images_ gives up the old one, so it is not left
    // pointing at a list that is gone.
    CListCtrl::SetImageList(images.get(), LVSIL_SMALL);
    images_ = std::move(images);
    Invalidate();
    return 1;
}

// One value serves whichever options are given: a list of widths, a list of headings, an alignment
// word or a picture source. A failure in the widths, headings or column number ends the call with
// its message in the result.
int CWinScriptTable::TablePropertySet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    if (FlagGiven(info, "-columnwidths") && !SetColumnWidths(info.interp, value))
        return 1;
    if (FlagGiven(info, "-columnheaders") && !SetColumnHeaders(info.interp, value))
        return 1;
    int column = intOption(info, "-columnindex", -1);
    if (column >= 0) {
        if (column >= columns_) {
            Tcl_SetResult(info.interp, (char *)"invalid column no", TCL_STATIC);
            return 1;
        }
        // With -columnindex 1 the value right aligns the second column to the right; a word other
        // than these three gives -1 and changes nothing.
        int fmt = !strcmp(value, "left") ? (int)LVCFMT_LEFT : !strcmp(value, "right") ? (int)LVCFMT_RIGHT
                                                      : !strcmp(value, "center") ? (int)LVCFMT_CENTER : -1;
        if (fmt >= 0) {
            LVCOLUMN col {LVCF_FMT, fmt, 0, nullptr, 0, 0, 0, 0};
            SendMessage(LVM_SETCOLUMN, column, (LPARAM)&col);
            Invalidate();
        }
    }
    if (FlagGiven(info, "-imagelist") && *value)
        SetImageList(info.interp, value);
    return 1;
}

// ---------------------------------------------------------------- cells
void CWinScriptTable::writeCellQuietly(int row, int column, const char *text)
{
    // The list view sends its change notice while SetItemText runs, so the flag has to stand only
    // for that call.
    skipNextChange_ = 1;
    SetItemText(row, column, text);
    // an unchanged text tells nothing: the flag goes with the write
    skipNextChange_ = 0;
}

// Changes a row's picture or its text in one call, not both: a given -imageno is handled first and
// returns. With -col one cell is written; without it the text is a list for the whole row. Control
// and record are written together, so that sorting and later reads see the new text.
int CWinScriptTable::TableItemPropertySet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    int row = intOption(info, "-row", -1), column = intOption(info, "-col", -1);
    if (row < 0 || row >= GetItemCount()) {
        setResult(info.interp, "invalid row index " + std::to_string(row));
        return 1;
    }
    if (column >= columns_) {
        setResult(info.interp, "invalid column index " + std::to_string(column));
        return 1;
    }
    int image = intOption(info, "-imageno", -1);
    if (image >= 0) {
        // The picture belongs to the row's first column whatever -col says, and its index must lie
        // within the loaded list.
        LVITEM it {LVIF_IMAGE, row, 0, 0, 0, nullptr, 0, image, 0, 0};
        if (!images_ || image >= images_->GetImageCount() || !SendMessage(LVM_SETITEM, 0, (LPARAM)&it))
            Tcl_SetResult(info.interp, (char *)"setting image to item failed", TCL_STATIC);
        return 1;
    }
    CString text;
    // A missing or empty text leaves the row as it is.
    if (!ExtractStringValue(info, "-displaytext", &text) || !*(const char *)text)
        return 1;
    CWinScriptTableItem *rec = recordOf(row);
    if (column >= 0) {
        SetItemText(row, column, text);
        if (rec)
            rec->SetColumnText(column, text);
        return 1;
    }
    std::vector<std::string> cells;
    // Checked before the first cell is written, so a list of the wrong length leaves the row
    // untouched.
    if (!SplitTclList(info.interp, text, cells) || (int)cells.size() != columns_) {
        Tcl_SetResult(info.interp, (char *)"invalid # of cols", TCL_STATIC);
        return 1;
    }
    for (int c = 0; c < columns_; c++) {
        writeCellQuietly(row, c, cells[(size_t)c].c_str());
        if (rec)
            rec->SetColumnText(c, cells[(size_t)c].c_str());
    }
    return 1;
}

// Reads the text from the row's record, not from the control. A column past the end gives an empty
// string and no error; without -col the result is the list of the row's set cells.
int CWinScriptTable::TableItemPropertyGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    int row = intOption(info, "-row", -1), column = intOption(info, "-col", -1);
    if (!FlagGiven(info, "-displaytext") || row < 0) {
        Tcl_SetResult(info.interp, (char *)"invalid data provided.", TCL_STATIC);
        return 1;
    }
    CWinScriptTableItem *rec = recordOf(row);
    if (!rec) {
        Tcl_SetResult(info.interp, (char *)"invalid row provided.", TCL_STATIC);
        return 1;
    }
    std::string out;
    if (column != -1) {
        const std::string *t = rec->GetColumnText(column);
        out = t ? *t : std::string();
    } else {
        rec->GetItemText(out);
    }
    setResult(info.interp, out);
    return 1;
}

// ---------------------------------------------------------------- model
void CWinScriptTable::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    // The rows are read from the control and the records from the stored copies, so the two can be
    // compared in out.
    std::string heads, widths, rects, rows, selected, images, records, marks, owned;
    auto *h = static_cast<CWinScriptTCHdrCtrl *>(GetHeaderCtrl());
    for (int c = 0; c < columns_; c++) {
        char buf[256];
        HDITEM hd {HDI_TEXT | HDI_WIDTH | HDI_FORMAT, 0, buf, nullptr, (int)sizeof buf, 0, 0, 0, 0};
        h->SendMessage(HDM_GETITEM, c, (LPARAM)&hd);
        marks += (marks.empty() ? "" : " ") + std::to_string(h->GetItemImage(c));
        owned += (owned.empty() ? "" : " ") + std::string((hd.fmt & HDF_OWNERDRAW) ? "1" : "0");
        AppendListElement(heads, buf);
        widths += (widths.empty() ? "" : " ") + std::to_string(hd.cxy);
        // a heading's rectangle in the table's client area
        RECT r = h->ItemRect(c);
        AppendListElement(rects, std::to_string(r.left + 2) + " " + std::to_string(r.top + 2) + " " +
                                     std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    }
    for (int r = 0, n = GetItemCount(); r < n; r++) {
        std::string row, rec;
        for (int c = 0; c < columns_; c++)
            AppendListElement(row, GetItemText(r, c));
        AppendListElement(rows, row);
        if (GetItemState(r, LVIS_SELECTED))
            selected += (selected.empty() ? "" : " ") + std::to_string(r);
        // The picture number starts at -1, which is what gets reported if the query fills nothing
        // in.
        LVITEM it {LVIF_IMAGE, r, 0, 0, 0, nullptr, 0, -1, 0, 0};
        SendMessage(LVM_GETITEM, 0, (LPARAM)&it);
        images += (images.empty() ? "" : " ") + std::to_string(it.iImage);
        if (CWinScriptTableItem *p = recordOf(r))
            p->GetItemText(rec);
        AppendListElement(records, rec);
    }
    out.emplace_back("columns", std::to_string(columns_));
    out.emplace_back("headings", heads);
    out.emplace_back("widths", widths);
    out.emplace_back("headingrects", rects);
    out.emplace_back("headingimages", marks);
    out.emplace_back("pressed", std::to_string(h->Pressed()));
    out.emplace_back("ownerdrawn", owned);
    out.emplace_back("headervisible", h->IsWindowVisible() ? "1" : "0");
    out.emplace_back("rows", rows);
    out.emplace_back("records", records);
    out.emplace_back("selected", selected);
    out.emplace_back("images", images);
    out.emplace_back("imagecount", std::to_string(images_ ? images_->GetImageCount() : 0));
    out.emplace_back("rowheight", std::to_string(RowHeight()));
    out.emplace_back("top", std::to_string(TopIndex()));
    out.emplace_back("exstyle", std::to_string(GetExtendedStyle()));
}
