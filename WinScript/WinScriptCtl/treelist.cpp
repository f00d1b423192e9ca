// The tree list: a frame holding a row of column headings over a tree
// whose rows show one cell per column. Items are found by the column-0
// texts of their paths or by their handles, which are looked up among the
// control's live items; cells are edited in place.
#include "treelist.h"
#include "treeshared.h"

#include <algorithm>

namespace {
// The frame's WM_NOTIFY handler recognises the header by its window handle, not by kHeaderId, so
// these ids matter just at creation.
const UINT kTreeId = 373, kEditorId = 233, kHeaderId = 374;
// The width is odd so that the mark's point falls on a middle pixel: 7 / 2 = 3, with three pixels
// on either side.
const int kMarkWidth = 7, kMarkHeight = 4;
// the horizontal scroll bar's height (and its arrows' width), the step of
// an arrow, and what the tree's edges add to the columns' width
const int kHBar = 14, kHStep = 16, kTreeEdges = 4;
// EndEdit posts it and the tree's WindowProc acts on it. The delay matters because EndEdit is
// called from inside the editor's own WindowProc, which still has to return through that object.
const UINT WM_ENDEDITOR = 0x8000 + 1;  // (an application message) the editor has ended: it goes

// Read in WindowCreate as the number of empty columns, each one pixel wide, that the control
// starts with.
WinScriptOptionRow g_optnTypeInfo[] = {
    {"-columns", OPT_INT, 0, 0},
};

// the tree list's own options, besides those of both tree types
const TreeCommandOption g_commandOptions[] = {
    {"controlItemInsert", "-itemtext", OPT_STRING},        {"controlItemInsert", "-parent", OPT_STRING},
    {"controlItemInsert", "-sibling", OPT_STRING},         {"controlItemInsert", "-noautoupdate", OPT_FLAG},
    {"controlSelectionGet", "-allcolumns", OPT_FLAG},      {"controlSelectionGet", "-itemtext", OPT_FLAG},
    {"controlSelectionGet", "-itemhandle", OPT_FLAG},      {"controlExpandingItemGet", "-allcolumns", OPT_FLAG},
    {"controlItemPropertyGet", "-parent", OPT_STRING},     {"controlItemPropertyGet", "-columnindex", OPT_INT},
    {"controlItemPropertyGet", "-width", OPT_FLAG},        {"controlItemPropertyGet", "-itemhandle", OPT_FLAG},
    {"controlItemPropertyGet", "-expandable", OPT_FLAG},   {"controlItemPropertySet", "-columnindex", OPT_INT},
    {"controlItemPropertySet", "-width", OPT_INT},         {"controlItemPropertySet", "-headertext", OPT_STRING},
    {"controlItemPropertySet", "-readonly", OPT_INT},      {"controlItemPropertySet", "-parent", OPT_STRING},
    {"controlItemPropertySet", "-itemhandle", OPT_STRING}, {"controlItemPropertySet", "-noautoupdate", OPT_FLAG},
    {"controlItemPropertySet", "-rootitemseditable", OPT_INT}, {"controlItemPropertySet", "-expandable", OPT_INT},
    {"controlPropertySet", "-allownewinsertion", OPT_FLAG}, {"controlPropertySet", "-defaulteditablecolumn", OPT_INT},
    {"controlItemDelete", "-all", OPT_FLAG},               {"controlItemDelete", "-parent", OPT_STRING},
    {"controlItemDelete", "-itemhandle", OPT_STRING},      {"controlItemDelete", "-childrenonly", OPT_FLAG},
};

// What a sort passes to compareRecords through the callback's LPARAM. It lives on the stack of
// SortItems, which is long enough because the sort is finished when SortChildrenCB returns.
struct SortKey {
    int column;
    bool ascending;
};
// The two item values are the record pointers that AddItem stored as item data. An item without a
// record sorts before one that has a record, in both directions; two without records count as
// equal.
int compareRecords(LPARAM a, LPARAM b, LPARAM key)
{
    auto *k = (const SortKey *)key;
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    return TreeListCompareRecords(*(const CWinScriptTreeListItem *)a, *(const CWinScriptTreeListItem *)b, k->column,
                                  k->ascending);
}
}  // namespace

// ---------------------------------------------------------------- the in-place editor
BOOL CInPlaceEdit::PreTranslateMessage(MSG *msg)
{
    // Return and Escape take the same way out: focus moves to the tree, the editor gets
    // WM_KILLFOCUS, and its WindowProc calls EndEdit. The two keys differ just in cancelled_.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // the keys end the edit here, before a dialog takes them for its buttons
        if (msg->wParam == VK_ESCAPE)
            cancelled_ = true;
        // This runs WM_KILLFOCUS and so EndEdit before it returns. cancelled_ therefore has to be
        // set first, or Escape would store the text.
        owner_->SetFocus();
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

// Tracks changes, widens the editor while typing and reports its end once to the tree.
LRESULT CInPlaceEdit::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // The base class goes first, so the comparison and the measuring below see the text with this
    // message already applied.
    LRESULT r = CEdit::WindowProc(msg, w, l);
    if (text_ != initial_)
        modified_ = true;  // and stays so, also when the text comes back
    if (msg == WM_CHAR && IsWindow(m_hWnd)) {
        // the editor grows with its text, within the tree's client area
        CClientDC dc(owner_);
        // Five pixels are added to the text's extent for the border and the caret's surroundings.
        int need = (int)dc.GetTextExtent(text_.c_str()).cx + 5;
        RECT me, client;
        GetWindowRect(&me);
        owner_->ScreenToClient(&me);
        owner_->GetClientRect(&client);
        // The editor grows but does not shrink, and stops at the client area's right edge. With
        // its left side at 40, a client width of 200 and a need of 190, it becomes 160 wide.
        if (need > me.right - me.left)
            MoveWindow(me.left, me.top, std::min<LONG>(need, client.right - me.left), me.bottom - me.top);
    }
    if (msg == WM_KILLFOCUS && !ended_) {
        // Set before the call, because EndEdit runs a script that may move the focus again; a
        // second WM_KILLFOCUS must not report the same edit twice. WM_ENDEDITOR also checks this
        // flag before it deletes the editor.
        ended_ = true;
        owner_->EndEdit(this, text_);
    }
    return r;
}

// ---------------------------------------------------------------- the inner tree
CWinScriptTreeListCtrl::CWinScriptTreeListCtrl(CWinScriptTreeListFrame *frame)
    : frame_(frame), foreground_(GetSysColor(COLOR_WINDOWTEXT)), background_(GetSysColor(COLOR_WINDOW))
{
}

// The tree owns its editor. WM_ENDEDITOR and WM_DESTROY set editor_ to null after deleting it, so
// this does nothing if either has already run.
CWinScriptTreeListCtrl::~CWinScriptTreeListCtrl() { delete editor_; }

// Returns the place the column really got: an index outside the present range is moved to the
// nearest end, so 9 with two columns gives 2. The header is not touched here; the caller runs
// SyncHeader after its insertions, as WindowCreate does.
int CWinScriptTreeListCtrl::InsertColumn(int index, const char *text, int align, int width)
{
    index = std::clamp(index, 0, (int)columns_.size());
    Column c;
    c.text = text ? text : "";
    // 0 is left, 1 right and 2 centred. PaintOverRows exchanges 1 and 2, since the drawing call
    // counts them the other way round.
    c.align = align;
    // No column is narrower than one pixel; -1, 0 and other smaller values all end up as 1.
    c.width = width == -1 ? 1 : std::max(1, width);
    // the first column shows itself sorted ascending from the start
    if (columns_.empty())
        c.sortState = 0;
    // sortState is 0 for ascending, 1 for descending and -1 for no mark. SyncHeader uses the same
    // number as the index of the mark's image.
    columns_.insert(columns_.begin() + index, c);
    Invalidate();
    return index;
}

// The plain sum of the widths. Code that compares it with the frame's width adds kTreeEdges, and
// all those places must do so alike, or the layout and the scroll bar would disagree.
int CWinScriptTreeListCtrl::ColumnsWidth() const
{
    int w = 0;
    for (auto &c : columns_)
        w += c.width;
    return w;
}

// Creates the record, the tree item that points to it and the entry that makes its handle known to
// scripts. `text` holds the column texts, `data` the script's own string, which is not drawn.
// Returns null, with the record freed, if the tree refuses the item.
HTREEITEM CWinScriptTreeListCtrl::AddItem(HTREEITEM parent, HTREEITEM after, const std::string &text,
                                          const std::string &data, UINT state, int children)
{
    auto rec = std::make_unique<CWinScriptTreeListItem>();
    rec->itemString = text;
    rec->stringData = data;
    // New items start with the control's current default colours; a later change of the default
    // foreground recolours them in TreePropertySet.
    rec->foreground = foreground_;
    rec->background = background_;
    // The tree gets the bare address while rec still owns the record. The address stays good after
    // the move below and when records_ grows, because the vector moves the pointers and not the
    // records.
    HTREEITEM item = InsertTreeItem(*this, parent, after, text, (LPARAM)rec.get(), state, children);
    if (!item)
        return nullptr;
    records_.push_back(std::move(rec));
    // Until this is done, a script's handle for the item would not be found, and EndEdit would
    // treat the item as gone.
    handles_.Add(item);
    return item;
}

// Empties the tree. The items go before their records, because each item holds a bare pointer to
// its record and may still be asked for it while it is being deleted.
void CWinScriptTreeListCtrl::RemoveAll()
{
    // An "expanding" callback may replace the contents; controlExpandingItemGet then answers with
    // an empty path and does not touch a deleted item.
    expanding_ = nullptr;
    DeleteAllItems();
    records_.clear();
    // TVN_DELETEITEM has already removed the handles one by one; this makes the table empty
    // whatever happened on the way.
    handles_.Clear();
}

// Sorts one level: the direct children of `parent`, or the top level for null. Deeper levels are
// left as they are, which is why SortTree visits them itself.
void CWinScriptTreeListCtrl::SortItems(int column, bool ascending, HTREEITEM parent)
{
    SortKey key {column, ascending};
    TVSORTCB sort {parent ? parent : TVI_ROOT, compareRecords, (LPARAM)&key};
    SortChildrenCB(&sort);
}

// Sorts all levels with a list of items still to visit in place of recursion, so the depth of the
// tree costs no stack. Levels are independent of each other, so the order of the visits does not
// affect the result.
void CWinScriptTreeListCtrl::SortTree(int column, bool ascending)
{
    SortItems(column, ascending, nullptr);
    std::vector<HTREEITEM> todo;
    for (HTREEITEM i = GetRootItem(); i; i = GetNextSiblingItem(i))
        todo.push_back(i);
    while (!todo.empty()) {
        HTREEITEM i = todo.back();
        todo.pop_back();
        // A leaf has no level of its own to sort.
        if (!GetChildItem(i))
            continue;
        SortItems(column, ascending, i);
        // The children are collected after their level has been sorted, so this walk does not
        // depend on links that the sort rearranges.
        for (HTREEITEM c = GetChildItem(i); c; c = GetNextSiblingItem(c))
            todo.push_back(c);
    }
}

// Column 0 spans from the row's start to its width; column c from the sum
// of the widths before it. A point on the edge between two columns belongs
// to the right-hand one.
int CWinScriptTreeListCtrl::HitTestRect(HTREEITEM item, POINT p, RECT &cell)
{
    // GetItemRect gives the label's rectangle and fails for an item that is not shown, for
    // instance under a closed parent; such an item has no cell and the answer is -1.
    RECT label;
    if (!Record(item) || columns_.empty() || !GetItemRect(item, &label, TRUE))
        return -1;
    // With two or more columns, a deeply indented label may start past column 0. Its start is held
    // at that column's width: a label at 130 with a width of 100 gives 100. PaintOverRows uses the
    // same rule, so clicks match what is drawn.
    int rowLeft = columns_.size() >= 2 ? std::min<int>(label.left, columns_[0].width) : (int)label.left;
    int hit = -1, from = 0;
    for (int c = 0; c < (int)columns_.size(); c++) {
        int left = c ? from : rowLeft, right = from + columns_[c].width;
        // A hit in column 0 is final, while among later columns the last match wins. With widths
        // 100, 50 and 50, x = 100 gives column 0 and x = 150 gives column 2.
        if ((c == 0 && p.x >= left && p.x <= right) || (c > 0 && hit != 0 && p.x >= left && p.x <= right)) {
            hit = c;
            // The cell ends 5 pixels before the column does. The rectangle also becomes the
            // in-place editor's, so a gap remains before the next column.
            cell = RECT {left, label.top, right - 5, label.bottom};
        }
        from += columns_[c].width;
    }
    return hit;
}

// The cell of a known column, for edits started from the keyboard. Its arithmetic must stay the
// same as in HitTestRect, or the editor would open in another place than after a double click.
bool CWinScriptTreeListCtrl::GetItemColumnRect(HTREEITEM item, int column, RECT &cell)
{
    RECT label;
    if (!Record(item) || column < 0 || column >= (int)columns_.size() || !GetItemRect(item, &label, TRUE))
        return false;
    int from = 0;
    for (int c = 0; c < column; c++)
        from += columns_[c].width;
    // For widths 100 and 50, column 1 gives 100 to 145; column 0 starts at the label, not at the
    // row's edge.
    int left = column ? from : (columns_.size() >= 2 ? std::min<int>(label.left, columns_[0].width) : (int)label.left);
    cell = RECT {left, label.top, from + columns_[column].width - 5, label.bottom};
    return true;
}

// The script hears "startedit" with the cell's text in gEditItemValue and
// its column in gEditItemColumn; only an answer beginning with "1" opens
// the editor, with the text the script left in gEditItemValue.
void CWinScriptTreeListCtrl::StartEditingItemColumn(HTREEITEM item, int column, const RECT &cell)
{
    // Without an interpreter there is no script to give permission, so no edit starts.
    Tcl_Interp *interp = frame_->TclInterpreter();
    if (column < 0 || !interp)
        return;
    CWinScriptTreeListItem *rec = Record(item);
    // A copy, not a reference: the callback below may change or delete the record.
    std::string text = rec ? rec->GetSubstring(column) : std::string();
    // Clears what an earlier command left, so that an old "1" cannot pass for this callback's
    // answer.
    Tcl_ResetResult(interp);
    Tcl_SetVar(interp, "gEditItemValue", text.c_str(), TCL_GLOBAL_ONLY);
    Tcl_SetVar(interp, "gEditItemColumn", std::to_string(column).c_str(), TCL_GLOBAL_ONLY);
    frame_->RouteCallback("startedit");
    // The script may have destroyed the control, so the window is checked before the answer is
    // read.
    if (!IsWindow(m_hWnd) || Tcl_GetStringResult(interp)[0] != '1')
        return;
    // Null if the script unset the variable; the cell's own text is then used.
    const char *v = Tcl_GetVar(interp, "gEditItemValue", TCL_GLOBAL_ONLY);
    // The item is looked up again as a handle because it may have gone during the callback; its
    // pointer alone does not tell.
    if (item && !handles_.Find(CLiveItemHandles<HTREEITEM>::Format(item), item))
        return;  // the script removed the item
    EditSubLabel(item, column, cell, v ? v : text);
}

// Opens the editor over a cell and returns it, or null when refused. One editor exists at a time,
// and a new one is refused until WM_ENDEDITOR has cleared the last. A null item stands for a row
// that does not exist yet.
CInPlaceEdit *CWinScriptTreeListCtrl::EditSubLabel(HTREEITEM item, int column, RECT cell, const std::string &text)
{
    if (column < 0 || column >= (int)columns_.size() || editor_)
        return nullptr;
    const Column &c = columns_[column];
    // In a read-only column, rootItemsEditable makes an exception for column 0 of top-level items.
    // A new row has no item, so it does not get the exception.
    if (c.readonly && !(column == 0 && c.rootItemsEditable && item && !GetParentItem(item)))
        return nullptr;
    auto *e = new CInPlaceEdit(this, item, column, text);
    // Two pixels more above and below make room for the editor's border around a line of the row's
    // height.
    cell.top -= 2;
    cell.bottom += 2;
    if (!e->CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell, this, kEditorId)) {
        delete e;
        return nullptr;
    }
    // From here the tree owns the editor. A failed creation leaves editor_ null, so it does not
    // block later edits.
    editor_ = e;
    e->SetFont(GetFont(), TRUE);
    e->SetWindowText(text.c_str());
    e->SetFocus();
    // The whole text is selected, so typing replaces it.
    e->SetSel(0, -1);
    return e;
}

// Called by the editor when it loses the focus. A changed text goes into the record and the script
// may refuse it; for a new row the script is asked to add the item. An unchanged or cancelled edit
// just posts the removal.
void CWinScriptTreeListCtrl::EndEdit(CInPlaceEdit *editor, const std::string &text)
{
    Tcl_Interp *interp = frame_->TclInterpreter();
    HTREEITEM item = editor->item_;
    // The item may have been deleted since the editor opened, so its record is used just if the
    // handle is still in the table.
    bool live = item && handles_.Find(CLiveItemHandles<HTREEITEM>::Format(item), item) && item;
    if (editor->modified_ && !editor->cancelled_ && interp) {
        if (live) {
            CWinScriptTreeListItem *rec = Record(item);
            std::string old = rec->GetSubstring(editor->column_);
            // A leftover result beginning with "0" would otherwise count as a refusal.
            Tcl_ResetResult(interp);
            // The new text is stored before "endedit" runs, so a script that asks for the item in
            // its callback sees it. `old` is kept to undo this.
            rec->SetSubstring(editor->column_, text);
            Invalidate();
            frame_->RouteCallback("endedit");
            // an answer beginning with "0" refuses the new text
            if (IsWindow(m_hWnd) && Tcl_GetStringResult(interp)[0] == '0' && (rec = Record(item)))
                rec->SetSubstring(editor->column_, old);
        } else if (!editor->item_ && allowNewInsertion_) {
            // The tree inserts nothing itself here: the script finds the text in gEditItemValue
            // and is expected to insert the item in answer to "add".
            Tcl_SetVar(interp, "gEditItemValue", text.c_str(), TCL_GLOBAL_ONLY);
            frame_->RouteCallback("add");
        }
    }
    // the editor is in the middle of its own message: it goes afterwards
    if (IsWindow(m_hWnd))
        PostMessage(WM_ENDEDITOR);
}

BOOL CWinScriptTreeListCtrl::PreTranslateMessage(MSG *msg) { return CTreeCtrl::PreTranslateMessage(msg); }

// Handles the editor's removal, double clicks that start an edit, the keys and the clean-up on
// destruction. Where a case returns 0 the base tree does not see the message.
LRESULT CWinScriptTreeListCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_ENDEDITOR:
        // WM_DESTROY may have removed the editor before this posted message is handled, so it is
        // checked for again.
        if (editor_ && editor_->ended_) {
            // Destroying a window that has the focus sends it WM_KILLFOCUS; ended_ is already set,
            // so EndEdit does not run a second time.
            editor_->DestroyWindow();
            delete editor_;
            editor_ = nullptr;
            Invalidate();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        // The casts keep the sign: a coordinate left of or above the client area is negative, and
        // without them would read as a value near 65535.
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        // The script hears of the double click before anything else happens and may close the
        // control, hence the check after it.
        frame_->RouteCallback("dblclk");
        if (!IsWindow(m_hWnd))
            return 0;
        // in column 0 the item opens or closes as in a tree
        if (columns_.empty() || p.x < columns_[0].width)
            CTreeCtrl::WindowProc(msg, w, l);
        SetFocus();
        UINT flags;
        // HitTest finds the row, HitTestRect the column within it. A point in the row but outside
        // its cells gives -1 and starts no edit.
        HTREEITEM item = HitTest(p, &flags);
        if (item) {
            RECT cell;
            int column = HitTestRect(item, p, cell);
            if (column != -1)
                StartEditingItemColumn(item, column, cell);
        } else if ((flags & TVHT_NOWHERE) && allowNewInsertion_ && !columns_.empty()) {
            // below the last row: a new item's first cell
            HTREEITEM last = nullptr;
            // The walk ends at the last item whose parents are all open, which is the row the new
            // one must follow.
            for (HTREEITEM i = GetFirstVisibleItem(); i; i = GetNextVisibleItem(i))
                last = i;
            // The place used in an empty tree: the first row. Otherwise the row goes under the
            // last one: with that at 22 to 40, the new cell spans 41 to 59.
            RECT r {1, 1, columns_[0].width, 1 + RowHeight()};
            if (last && GetItemRect(last, &r, FALSE))
                r = RECT {1, r.bottom + 1, columns_[0].width, r.bottom + 1 + (r.bottom - r.top)};
            EditSubLabel(nullptr, 0, r, "");
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (w == VK_DELETE) {
            // The key removes nothing by itself; the script decides and calls controlItemDelete if
            // it agrees.
            frame_->RouteCallback("delete");
            return 0;
        }
        // Control+Right edits the default column of the selected item
        if (w == VK_RIGHT && GetKeyState(VK_CONTROL) < 0) {
            // A read-only default column is refused here already, also for top-level items that
            // rootItemsEditable would admit on a double click.
            HTREEITEM sel = GetSelectedItem();
            int c = defaultEditableColumn_;
            RECT cell;
            if (sel && c < (int)columns_.size() && !columns_[c].readonly && GetItemColumnRect(sel, c, cell))
                StartEditingItemColumn(sel, c, cell);
            return 0;
        }
        break;
    case WM_DESTROY:
        // A posted WM_ENDEDITOR would not reach a destroyed window, so the editor is deleted here.
        // Setting ended_ first keeps the loss of focus from running a script callback while the
        // control is going away.
        if (editor_) {
            editor_->ended_ = true;
            editor_->DestroyWindow();
            delete editor_;
            editor_ = nullptr;
        }
        break;
    default:
        break;
    }
    return CTreeCtrl::WindowProc(msg, w, l);
}

// Receives the notifications the tree sends to its parent and turns them into script callbacks.
// Those not handled here go on to the base class.
BOOL CWinScriptTreeListCtrl::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    auto *nm = (NMTREEVIEW *)l;
    if (msg == WM_NOTIFY && nm) {
        switch (nm->hdr.code) {
        case TVN_SELCHANGED:
            *result = 0;
            // TreeSelectionSet passes this flag to SelectByPath; while it is set, a change of
            // selection calls no script.
            if (!quietSelection_)
                frame_->RouteCallback("selchange");
            return TRUE;
        case TVN_ITEMEXPANDING:
            *result = 0;  // always allowed
            // answered by controlExpandingItemGet while the event runs
            if (nm->action == TVE_EXPAND) {
                // The item is known to the script just for the length of this callback, in which
                // it can look up the path and insert the children before they are shown.
                expanding_ = nm->itemNew.hItem;
                frame_->RouteCallback("expanding");
                expanding_ = nullptr;
            }
            return TRUE;
        case TVN_ITEMEXPANDED:
            *result = 0;
            // Runs after closing as well as after opening, since the action is not looked at;
            // "expanding" above is for opening alone.
            frame_->RouteCallback("expand");
            return TRUE;
        case TVN_DELETEITEM:
            *result = 0;
            // The tree sends this for each item it deletes, descendants included, so removing a
            // branch leaves none of its handles in the table.
            handles_.Remove(nm->itemOld.hItem);
            // Both changes are needed. A null item_ alone would look like a new row in EndEdit and
            // could raise "add"; cancelled_ prevents that.
            if (editor_ && editor_->item_ == nm->itemOld.hItem)
                editor_->item_ = nullptr, editor_->cancelled_ = true;
            return TRUE;
        default:
            break;
        }
    }
    return CTreeCtrl::OnChildNotify(msg, w, l, result);
}

// The tree draws its lines and buttons; the rows are then cleared from
// their start and each cell drawn in its column, cut to fit with "...".
void CWinScriptTreeListCtrl::PaintOverRows(CDC *dc)
{
    // Without columns the plain tree drawing stays as it is.
    if (columns_.empty())
        return;
    RECT client;
    GetClientRect(&client);
    COLORREF window = GetSysColor(COLOR_WINDOW);
    int w0 = columns_[0].width, right = (int)client.right - 2, bottom = (int)client.bottom - 2;
    // Wipes what the tree drew to the right of column 0, such as the rest of a long label; the
    // cells there are drawn afresh below.
    if (w0 < right)
        dc->FillSolidRect(RECT {w0, 2, right, bottom}, window);
    CFont bold;
    LOGFONT lf;
    // The bold font is made for this one painting from the tree's own font. If that fails,
    // m_hObject stays null and bold items are drawn in the normal font.
    if (GetFont() && GetFontLogFont(GetFont(), &lf)) {
        lf.lfWeight = 700;
        bold.CreateFontIndirect(&lf);
    }
    CFont *before = dc->SelectObject(CFont::FromHandle(GetFont()));
    // One more than the rows that fit completely, so that a row cut off at the bottom is drawn
    // too.
    UINT count = GetVisibleCount() + 1;
    for (HTREEITEM item = GetFirstVisibleItem(); item && count; item = GetNextVisibleItem(item), count--) {
        CWinScriptTreeListItem *rec = Record(item);
        RECT label;
        if (!rec || !GetItemRect(item, &label, TRUE))
            continue;
        // The same start as in HitTestRect. What lies to the left of it, the lines and buttons, is
        // not cleared.
        int rowLeft = columns_.size() >= 2 ? std::min<int>(label.left, w0) : (int)label.left;
        dc->FillSolidRect(RECT {rowLeft, label.top, right, label.bottom}, window);
        // the focus mark goes around the row's cells, as its highlight does
        NoteLabelPainted(item, RECT {rowLeft, label.top, std::min(right, ColumnsWidth()), label.bottom});
        COLORREF text = rec->foreground;
        // A selected item, or one under a drag, is drawn in the system's highlight colours and its
        // own foreground is ignored. The bar ends with the last column or the client area,
        // whichever comes first.
        if (GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED)) {
            RECT row {rowLeft, label.top, std::min(right, ColumnsWidth()), label.bottom};
            dc->FillSolidRect(row, GetSysColor(COLOR_HIGHLIGHT));
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        // Bold is used for a weight of exactly 700; other values get the normal font.
        dc->SelectObject(rec->weight == 700 && bold.m_hObject ? &bold : CFont::FromHandle(GetFont()));
        int from = 0;
        for (int c = 0; c < (int)columns_.size(); c++) {
            int left = c ? from : rowLeft, cr = from + columns_[c].width;
            from = cr;
            // The text is measured with the font just selected, so a bold cell is cut earlier than
            // a normal one of the same text.
            std::string cell = FitCellText(rec->GetSubstring(c), cr - left,
                                           [dc](const std::string &s) { return (int)dc->GetTextExtent(s.c_str()).cx; });
            if (cell.empty() || cr <= left)
                continue;
            // the layer's alignments: 0 left, 1 centred, 2 right
            UINT align = columns_[c].align == 1 ? 2 : columns_[c].align == 2 ? 1 : 0;
            dc->DrawText(cell.c_str(), RECT {left + 2, label.top, cr, label.bottom},
                         align | DT_NOPREFIX, text);
        }
    }
    // `bold` is destroyed when the method returns, so the device context must not still hold it.
    dc->SelectObject(before);
}

// ---------------------------------------------------------------- the frame
CWinScriptTreeListFrame::CWinScriptTreeListFrame() : tree_(this)
{
    using T = CWinScriptTreeListFrame;
    // Binds each script command to a method. The options a command accepts are declared apart from
    // this, in g_commandOptions, and a new command needs both if it has options of its own.
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::TreeValuesSet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<T, &T::TreeValuesGet>);
    SetServiceCallback(this, "controlItemInsert", CtlService<T, &T::TreeControlItemInsert>);
    SetServiceCallback(this, "controlItemDelete", CtlService<T, &T::TreeItemDelete>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::TreeSelectionGet>);
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::TreeSelectionSet>);
    SetServiceCallback(this, "controlExpandingItemGet", CtlService<T, &T::TreeExpandingItemGet>);
    SetServiceCallback(this, "controlItemPropertyGet", CtlService<T, &T::TreeItemPropertyGet>);
    SetServiceCallback(this, "controlItemPropertySet", CtlService<T, &T::TreeItemPropertySet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::TreePropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::TreePropertyGet>);
    SetServiceCallback(this, "controlRedraw", CtlService<T, &T::TreeRedraw>);
}

CWinScriptTreeListFrame::~CWinScriptTreeListFrame() = default;

void CWinScriptTreeListFrame::RegisterTreeListType()
{
    unsigned t = RegisterControlType(
        "treelist", [] { return (CWinScriptCtrlHelper *)new CWinScriptTreeListFrame; }, g_optnTypeInfo);
    // A type number of 0 means the registration failed; the commands and options below would have
    // no type to belong to.
    if (!t)
        return;
    RegisterCtrlCommand("controlRedraw", nullptr);
    RegisterTreeOptions(t, g_commandOptions);
}

// The frame is both the window and the helper that scripts address, so it is passed in both roles,
// as with AdoptWindow and ScriptMenuMessage.
void CWinScriptTreeListFrame::DeleteObject() { DeleteControl(this, this); }

// The height of a line of text plus 6 pixels, so 13 gives 19. Layout places the tree directly
// below it, and DescribeModel adds it to turn tree positions into frame positions.
int CWinScriptTreeListFrame::HeaderHeight()
{
    CClientDC dc(this);
    return (int)dc.GetTextExtent("A").cy + 6;
}

// a heading in the frame's client area
RECT CWinScriptTreeListFrame::HeaderRect(int column)
{
    if (!IsWindow(header_.m_hWnd))
        return RECT {0, 0, 0, 0};
    // The heading's rectangle is relative to the header window. Going through screen coordinates
    // adds that window's place in the frame, including a horizontal offset that has moved it left.
    RECT r = header_.ItemRect(column);
    POINT o {0, 0};
    header_.ClientToScreen(&o);
    ScreenToClient(&o);
    return RECT {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

// Makes the header show what columns_ holds. The columns are the master copy, so code that changes
// a text, width or sort mark there calls this afterwards; it ends with Layout because the total
// width may have changed.
void CWinScriptTreeListFrame::SyncHeader()
{
    if (!IsWindow(header_.m_hWnd))
        return;
    auto &cols = tree_.columns_;
    // Surplus headings are taken from the end, so the indexes of the others do not shift during
    // the loop.
    while (header_.GetItemCount() > (int)cols.size())
        header_.SendMessage(HDM_DELETEITEM, header_.GetItemCount() - 1);
    for (int c = 0; c < (int)cols.size(); c++) {
        // -1 means no mark, and the image flags are then left out; 0 and 1 select the images in
        // the order WindowCreate added them.
        int mark = cols[c].sortState;
        int fmt = HDF_LEFT | HDF_STRING | (mark >= 0 ? HDF_IMAGE | HDF_BITMAP_ON_RIGHT : 0);
        HDITEM hd {HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE, cols[c].width, (char *)cols[c].text.c_str(),
                   nullptr, 0, fmt, 0, mark, c};
        // Existing headings are overwritten and missing ones added. As the index rises by one each
        // time, an insertion is at the end.
        header_.SendMessage(c < header_.GetItemCount() ? HDM_SETITEM : HDM_INSERTITEM, c, (LPARAM)&hd);
    }
    Layout();
}

// Columns wider than the frame: the tree and the headings are made as wide
// as the columns and moved left by the control's offset, the frame showing
// the part the scroll bar below selects.
void CWinScriptTreeListFrame::Layout()
{
    // WM_SIZE can arrive while the frame is being created, before the tree exists.
    if (!IsWindow(m_hWnd) || !IsWindow(tree_.m_hWnd))
        return;
    RECT c;
    GetClientRect(&c);
    int h = HeaderHeight(), cw = (int)(c.right - c.left);
    int total = tree_.ColumnsWidth() + kTreeEdges;
    int bar = total > cw ? kHBar : 0;
    // A reference, so the clamped value below is stored back. The offset is zero or negative: -100
    // hides the first 100 pixels of the columns.
    int &off = tree_.horizontalOffset_;
    // A frame 300 wide with a total of 500 allows -200 to 0, so -250 becomes -200. When all
    // columns fit, the lower limit is 0 too, and an old offset is dropped after the frame grows.
    off = std::clamp(off, std::min(0, cw - total), 0);
    int width = std::max(cw, total);
    if (IsWindow(header_.m_hWnd))
        header_.MoveWindow(off, 0, width, h);
    // the tree's vertical bar stays at the frame's right edge, whatever
    // part of the columns is shown
    tree_.scrollBarInset_ = width - (cw - off);
    // With a frame width of 300, a total of 500 and an offset of -50, the inset is 150: the tree
    // reaches to 450 in the frame, and its vertical bar ends 150 before that, at 300. The height
    // stays at least one pixel in a frame too low for all parts.
    tree_.MoveWindow(off, h, width, std::max(1, (int)(c.bottom - c.top) - h - bar));
    Invalidate();
}

// Where the horizontal bar lies, or a rectangle without width if all columns fit. Callers test for
// that, and the condition must match the one in Layout that leaves room for the bar.
RECT CWinScriptTreeListFrame::HScrollRect()
{
    RECT c;
    GetClientRect(&c);
    if (!IsWindow(tree_.m_hWnd) || tree_.ColumnsWidth() + kTreeEdges <= c.right - c.left)
        return RECT {c.left, c.bottom, c.left, c.bottom};
    return RECT {c.left, c.bottom - kHBar, c.right, c.bottom};
}

// the thumb: as long as the share of the columns shown, where the offset
// lies among the offsets possible
RECT CWinScriptTreeListFrame::HThumbRect()
{
    // For a width of 300, a total of 500 and an offset of -100: the track is 272, the thumb 272 *
    // 300 / 500 = 163, and it starts at 14 + 109 * 100 / 200 = 68. It is at least 8 pixels long if
    // the track allows, and the divisors are kept at 1 or more.
    RECT bar = HScrollRect();
    int cw = (int)(bar.right - bar.left), total = tree_.ColumnsWidth() + kTreeEdges;
    int track = std::max(0, cw - 2 * kHBar);
    int len = std::min(track, std::max(8, track * cw / std::max(1, total)));
    int at = (int)bar.left + kHBar + (track - len) * -tree_.horizontalOffset_ / std::max(1, total - cw);
    return RECT {at, bar.top, at + len, bar.bottom};
}

// Takes offsets beyond the limits, since Layout brings them into range. The callers can therefore
// add a step or a page without checking.
void CWinScriptTreeListFrame::ScrollColumns(int offset)
{
    tree_.horizontalOffset_ = offset;
    Layout();
}

// the scroll bar: arrows at both ends, the track between them, the thumb
void CWinScriptTreeListFrame::OnPaint(CDC *dc)
{
    // The tree and the header are windows that paint themselves; what remains for the frame is its
    // scroll bar.
    RECT bar = HScrollRect();
    if (bar.right <= bar.left)
        return;
    COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
             shadow = GetSysColor(COLOR_BTNSHADOW), ink = GetSysColor(COLOR_BTNTEXT);
    dc->FillSolidRect(bar, light);
    RECT left {bar.left, bar.top, bar.left + kHBar, bar.bottom}, right {bar.right - kHBar, bar.top, bar.right, bar.bottom};
    RECT thumb = HThumbRect();
    for (const RECT &r : {left, right, thumb}) {
        dc->FillSolidRect(r, face);
        dc->FrameRect3d(r, light, shadow);
    }
    // the arrows: small triangles pointing out of the bar
    int my = (int)(bar.top + bar.bottom) / 2;
    // Four strips per arrow, 1, 3, 5 and 7 pixels high. With the bar from 0 to 300 the left
    // arrow's strips stand at 5 to 8 and the right one's at 294 down to 291, so both points face
    // outward.
    for (int i = 0; i < 4; i++) {
        int lx = (int)left.left + 5 + i, rx = (int)right.right - 6 - i;
        dc->FillSolidRect(RECT {lx, my - i, lx + 1, my + i + 1}, ink);
        dc->FillSolidRect(RECT {rx, my - i, rx + 1, my + i + 1}, ink);
    }
}

// Creates the frame, then the tree and the header inside it, then the columns. Returns 0 on
// failure.
int CWinScriptTreeListFrame::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = styles_ | WS_VISIBLE | WS_BORDER;
    int columns = 0;
    ExtractIntValue(info, "-columns", &columns);
    CWnd *parent = ValidParentWindow(this);
    // Without a usable parent this counts as success but leaves no window, which is one reason
    // other methods test their windows first.
    if (!parent)
        return 1;
    if (!CreateEx(WS_EX_CLIENTEDGE, "WinScriptTreeListCtrl", "", style, ControlRect(this), parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, nullptr);
    // The frame's font is set before the tree and the header are created, because both take theirs
    // from it with GetFont.
    if (CFont *f = ChooseFontA())
        SetFont(f->m_hObject, TRUE);
    RECT c;
    GetClientRect(&c);
    DWORD treeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    if (!tree_.Create(treeStyle, c, this, kTreeId))
        return 0;
    tree_.SetFont(GetFont(), TRUE);
    // The size does not matter: Layout below gives the header its place and width.
    if (!header_.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS, RECT {0, 0, 1, 1}, this, kHeaderId))
        return 0;
    header_.SetFont(GetFont(), TRUE);
    // sort marks 7 by 4 pixels in the button text's colour on the face
    sortMarks_.Create(kMarkWidth, kMarkHeight, ILC_COLOR, 2, 0);
    // A COLORREF keeps red in the lowest byte, while the pixels here have blue there. RGB(192,
    // 128, 0) is 0x0080C0 as a COLORREF and becomes 0xC08000.
    auto rgb = [](COLORREF c) { return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c); };
    // The order fixes the image numbers: the upward mark is 0 and the downward one 1, the values
    // sortState uses for ascending and descending.
    for (bool up : {true, false}) {
        std::vector<uint32_t> px(kMarkWidth * kMarkHeight, rgb(GetSysColor(COLOR_BTNFACE)));
        for (int y = 0; y < kMarkHeight; y++) {
            // For the upward mark, y = 0 colours x = 3 alone and y = 3 colours 0 to 6; the
            // downward mark has the same rows in reverse.
            int row = up ? y : kMarkHeight - 1 - y;  // the row's half-width grows from the point
            for (int x = kMarkWidth / 2 - row; x <= kMarkWidth / 2 + row; x++)
                px[(size_t)y * kMarkWidth + x] = rgb(GetSysColor(COLOR_BTNTEXT));
        }
        sortMarks_.Add(kMarkWidth, kMarkHeight, px.data());
    }
    // The header gets the address of the list, so sortMarks_ is a member and not a local.
    header_.SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)&sortMarks_);
    Layout();
    for (int i = 0; i < columns; i++)
        tree_.InsertColumn(i, "", 0, 1);
    SyncHeader();
    tree_.SetFocus();
    // Cleared last, so that "columnsized" is not reported to the script while the control is still
    // being built.
    creating_ = false;
    return 1;
}

// Answers a click on a heading. A column marked ascending turns to descending; an unmarked or
// descending one turns to ascending. As the first column starts out marked ascending, the first
// click on it sorts descending.
void CWinScriptTreeListFrame::SortByColumn(int column)
{
    auto &cols = tree_.columns_;
    if (column < 0 || column >= (int)cols.size())
        return;
    // Must be read before the loop below clears the marks.
    bool ascending = cols[column].sortState != 0;
    for (auto &c : cols)
        c.sortState = -1;
    cols[column].sortState = ascending ? 0 : 1;
    tree_.SortTree(column, ascending);
    SyncHeader();
    Invalidate();
    // Paints the new order at once and does not wait for the message queue to run empty.
    tree_.UpdateWindow();
}

LRESULT CWinScriptTreeListFrame::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // The script's menus see each message first, and one they take goes no further.
    if (ScriptMenuMessage(this, this, msg, w, l))
        return 0;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // the scroll bar: an arrow steps, the track beside the thumb pages
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        RECT bar = HScrollRect(), thumb = HThumbRect();
        // Without a bar its rectangle is empty, so a press anywhere in the frame ends here.
        if (p.y < bar.top || p.y >= bar.bottom || p.x < bar.left || p.x >= bar.right)
            return 0;
        // A page is the whole visible width. Moving left adds to the offset, towards 0; moving
        // right subtracts from it.
        int page = (int)(bar.right - bar.left), off = tree_.horizontalOffset_;
        if (p.x < bar.left + kHBar)
            ScrollColumns(off + kHStep);
        else if (p.x >= bar.right - kHBar)
            ScrollColumns(off - kHStep);
        else if (p.x < thumb.left)
            ScrollColumns(off + page);
        else if (p.x >= thumb.right)
            ScrollColumns(off - page);
        else {
            // The distance from the thumb's left edge to the pointer, kept so that the thumb does
            // not jump when dragging starts. Zero or more means a drag is on, -1 none. The capture
            // keeps the moves coming when the pointer leaves the bar.
            hThumbGrab_ = (int)(p.x - thumb.left);
            SetCapture();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (hThumbGrab_ >= 0) {
            // the thumb follows the pointer; the columns follow the thumb
            RECT bar = HScrollRect(), thumb = HThumbRect();
            // The reverse of HThumbRect: the thumb's free way is mapped to the hidden width,
            // rounded to the nearest pixel. With 109 free, 200 hidden and x = 54 the offset is
            // -((54 * 200 + 54) / 109) = -99. A pointer beyond either end is handled by the clamp
            // in Layout.
            int track = (int)(bar.right - bar.left) - 2 * kHBar - (int)(thumb.right - thumb.left);
            int x = (short)LOWORD(l) - hThumbGrab_ - (int)bar.left - kHBar;
            int range = tree_.ColumnsWidth() + kTreeEdges - (int)(bar.right - bar.left);
            ScrollColumns(track > 0 ? -((x * range + track / 2) / track) : 0);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (hThumbGrab_ >= 0) {
            hThumbGrab_ = -1;
            ReleaseCapture();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        // the header tells of clicks on headings and of divider drags
        auto *nm = (NMHEADER *)l;
        // Notifications from other windows, the tree among them, go on to the base class.
        if (!nm || !IsWindow(header_.m_hWnd) || nm->hdr.hwndFrom != header_.m_hWnd)
            break;
        int c = nm->iItem;
        // The header reports no item, or one that columns_ lacks, in some cases; neither has a
        // column to change.
        if (c < 0 || c >= (int)tree_.columns_.size())
            return 0;
        if (nm->hdr.code == HDN_ITEMCLICK) {
            SortByColumn(c);
        } else if (nm->hdr.code == HDN_ITEMCHANGED && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
            // The width follows the divider during the drag, so the rows move along with the
            // heading.
            tree_.columns_[c].width = std::max(1, nm->pitem->cxy);
            Layout();
            tree_.Invalidate();
        } else if (nm->hdr.code == HDN_ENDTRACK) {
            // a heading narrowed to nothing keeps one pixel, as the column does
            SyncHeader();
            // Told once at the end of a drag, not for each step of it.
            if (!creating_)
                RouteCallback("columnsized");
        }
        return 0;
    }
    case WM_SIZE: {
        // The base class handles the new size first; Layout then reads it from the client area.
        LRESULT r = CWnd::WindowProc(msg, w, l);
        Layout();
        return r;
    }
    case WM_SETFOCUS:
        // The frame has no use for the keyboard itself, so the focus is passed on to the tree,
        // which handles the keys.
        if (IsWindow(tree_.m_hWnd))
            tree_.SetFocus();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------- paths and handles
std::string CWinScriptTreeListFrame::columnZero(HTREEITEM item)
{
    // The text in column 0 serves as the item's name in paths and structures.
    CWinScriptTreeListItem *rec = tree_.Record(item);
    return rec ? rec->GetSubstring(0) : std::string();
}

// Follows a path down from `parent`, or from the top level for null, comparing column-0 texts. An
// empty path or an empty element finds nothing. `deepest` gets the last item passed before the
// final element: for {a b c} it is b, whether or not c exists. It is left untouched if not even
// the first step succeeds, so the caller must initialise it.
HTREEITEM CWinScriptTreeListFrame::LocateNode(HTREEITEM parent, const std::vector<std::string> &elements,
                                              HTREEITEM *deepest)
{
    HTREEITEM p = parent;
    for (size_t i = 0; i < elements.size(); i++) {
        if (elements[i].empty())
            return nullptr;
        HTREEITEM match = nullptr;
        for (HTREEITEM c = p ? tree_.GetChildItem(p) : tree_.GetRootItem(); c; c = tree_.GetNextSiblingItem(c)) {
            CWinScriptTreeListItem *rec = tree_.Record(c);
            // The first of several siblings with the same text wins; the others can be reached by
            // handle.
            if (rec && rec->GetSubstring(0) == elements[i]) {
                match = c;
                break;
            }
        }
        if (!match || i + 1 == elements.size())
            return match;
        p = match;
        if (deepest)
            *deepest = match;
    }
    return nullptr;
}

// Builds the path as a Tcl list, so names with spaces survive being split again. With `allColumns`
// each element is the item's full text with its newlines; such a path is not the form LocateNode
// compares with.
std::string CWinScriptTreeListFrame::PathOf(HTREEITEM item, bool allColumns)
{
    auto text = [&](HTREEITEM i) {
        CWinScriptTreeListItem *rec = tree_.Record(i);
        return rec ? (allColumns ? rec->itemString : rec->GetSubstring(0)) : std::string();
    };
    // An item without a name has no path of its own. Nameless ancestors are merely left out below.
    if (!item || text(item).empty())
        return std::string();
    std::vector<std::string> names;
    // The walk goes upwards, so each name is put in front: b under a gives "a b".
    for (HTREEITEM p = item; p; p = tree_.GetParentItem(p))
        if (std::string t = text(p); !t.empty())
            names.insert(names.begin(), t);
    std::string out;
    for (auto &n : names)
        AppendListElement(out, n);
    return out;
}

// Reads an option whose value is an item handle. True means the caller can go on, with `item` null
// if the option is absent; false means the handle names no live item and the message is set.
bool CWinScriptTreeListFrame::HandleOption(CWinScriptCommmadInfo &info, const char *option, HTREEITEM &item,
                                           bool &given)
{
    CString text;
    item = nullptr;
    given = ExtractStringValue(info, option, &text) != 0;
    // The script's string is checked against the table of live items and not converted to a
    // pointer unchecked; a handle kept after its item was deleted is refused here.
    if (!given || tree_.handles_.Find(text.str(), item))
        return true;
    Tcl_ResetResult(info.interp);
    Tcl_AppendResult(info.interp, "invalid item handle: ", text.c_str(), nullptr);
    return false;
}

// Finds the item a command is about: by "-itemhandle" if that yields one, otherwise by a path that
// starts at "-parent" or at the top level. `failed` tells an error with its message from the case
// where a null result is acceptable.
HTREEITEM CWinScriptTreeListFrame::FindTarget(CWinScriptCommmadInfo &info, const char *value, bool &failed)
{
    failed = true;
    HTREEITEM item, parent;
    bool given;
    if (!HandleOption(info, "-itemhandle", item, given))
        return nullptr;
    failed = false;
    if (item)
        return item;
    std::vector<std::string> elements;
    if (!HandleOption(info, "-parent", parent, given) || !SplitTclList(info.interp, value, elements)) {
        failed = true;
        return nullptr;
    }
    item = elements.empty() ? nullptr : LocateNode(parent, elements, nullptr);
    // If a handle option was given but yielded no item, a path that finds nothing is not reported
    // as an error.
    if (!item && !FlagGiven(info, "-itemhandle")) {
        Tcl_AppendResult(info.interp, "invalid path: ", value, nullptr);
        failed = true;
    }
    return item;
}

// ---------------------------------------------------------------- structure
// newlines in a name separate its column texts
bool CWinScriptTreeListFrame::ListToTree(Tcl_Interp *interp, HTREEITEM parent, const char *list)
{
    // Each item just added is handed back as the parent for the names nested under it.
    return ReadStructure<HTREEITEM>(interp, list, parent, [this](const HTREEITEM &up, const std::string &name) {
        return tree_.AddItem(up, TVI_LAST, name, "", 0, 0);
    });
}

void CWinScriptTreeListFrame::TreeToList(HTREEITEM item, Tcl_DString *buffer, bool childrenOnly)
{
    // Writes the column-0 texts alone. The other columns are not part of the result, so a list
    // read back through TreeValuesSet does not restore them.
    WriteStructure(tree_, item, buffer, childrenOnly, [this](HTREEITEM c) { return columnZero(c); });
}

int CWinScriptTreeListFrame::TreeValuesSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    // The old items go before the new list is read, so they are gone even when the list then fails
    // to parse.
    tree_.RemoveAll();
    return ReadGroups(info.interp, value, [&](const std::string &g) { return ListToTree(info.interp, nullptr, g.c_str()); });
}

// the item of a path from the top level; null with the message
HTREEITEM CWinScriptTreeListFrame::findPath(CWinScriptCommmadInfo &info, const char *value)
{
    // Used where a command accepts a path but no handle. An empty path counts as invalid, since
    // LocateNode finds nothing for it.
    std::vector<std::string> elements;
    if (!SplitTclList(info.interp, value, elements))
        return nullptr;
    HTREEITEM item = LocateNode(nullptr, elements, nullptr);
    if (!item)
        Tcl_AppendResult(info.interp, "invalid path: ", value, nullptr);
    return item;
}

int CWinScriptTreeListFrame::TreeValuesGet(CWinScriptCommmadInfo &info)
{
    return StructureAnswer(
        info, tree_, [&](const char *v) { return findPath(info, v); }, [this](HTREEITEM i) { return columnZero(i); },
        true);
}

int CWinScriptTreeListFrame::TreeControlItemInsert(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    TreeInsertion ins;
    // A negative answer is a failure, zero means the command is finished with success, and a
    // positive one means there is an item to insert.
    if (int go = ReadInsertion(info, ins); go <= 0)
        return go == 0 ? 1 : 0;
    const std::vector<std::string> &elements = ins.elements;
    CString data;
    HTREEITEM parent = nullptr, after = nullptr, sibling, existing = nullptr;
    bool given, siblingGiven;
    if (!HandleOption(info, "-parent", parent, given))
        return 0;
    if (!given) {
        // The path's last element is the new name. With a and b present, {a b c} puts c under b;
        // with a alone, it goes under a, the deepest item found. If c exists already, the new item
        // is placed right after it.
        existing = LocateNode(nullptr, elements, &parent);
        after = existing;
    }
    if (!HandleOption(info, "-sibling", sibling, siblingGiven))
        return 0;
    if (sibling)
        after = sibling;
    std::string text = elements.back();
    if (ins.hasBefore) {
        // before the item the path (or "-sibling") names, under its parent
        HTREEITEM target = sibling ? sibling : existing;
        // Inserting before something needs that something to exist, unlike a plain insertion,
        // which falls back to the start or end of the level.
        if (!target) {
            Tcl_SetResult(interp, (char *)"insertion path not found", TCL_STATIC);
            return 0;
        }
        parent = tree_.GetParentItem(target);
        // The tree can insert after an item but not before one, so the predecessor is used, or
        // TVI_FIRST if the target is the first of its level.
        after = tree_.GetPrevSiblingItem(target);
        if (!after)
            after = TVI_FIRST;
        text = ins.before.str();
    } else if (!after) {
        after = ins.top ? TVI_FIRST : TVI_LAST;
    }
    // The script's own data for the item, returned by "-itemtext" queries; the visible text comes
    // from the path.
    ExtractStringValue(info, "-itemtext", &data);
    HTREEITEM item = tree_.AddItem(parent, after, text, data.str(), ins.state, ins.children);
    if (!item)
        return 0;
    // The answer is the new item's handle, which the "-itemhandle", "-parent" and "-sibling"
    // options accept.
    SetResultText(interp, CLiveItemHandles<HTREEITEM>::Format(item));
    // A script that inserts many items can pass this option to avoid a repaint for each one.
    if (!FlagGiven(info, "-noautoupdate"))
        tree_.UpdateWindow();
    return 1;
}

int CWinScriptTreeListFrame::TreeItemDelete(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    Tcl_ResetResult(info.interp);
    // Here the path is ignored, though a value must still be present to pass the check above.
    if (FlagGiven(info, "-all")) {
        tree_.DeleteAllItems();
        return 1;
    }
    bool failed;
    HTREEITEM item = FindTarget(info, value, failed);
    // Null without an error means there was nothing to delete, which counts as success.
    if (!item)
        return failed ? 0 : 1;
    if (FlagGiven(info, "-childrenonly")) {
        // The first child is asked for anew each time, because a deleted item cannot lead to its
        // next sibling.
        while (HTREEITEM c = tree_.GetChildItem(item))
            tree_.DeleteItem(c);
    } else {
        // The tree deletes everything under the item with it, and TVN_DELETEITEM takes each handle
        // out of the table.
        tree_.DeleteItem(item);
    }
    return 1;
}

// ---------------------------------------------------------------- selection
int CWinScriptTreeListFrame::TreeSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    bool all = FlagGiven(info, "-allcolumns"), data = FlagGiven(info, "-itemtext");
    // One option asks for a path with full texts, the other for the item's data, so they exclude
    // each other.
    if (all && data) {
        Tcl_SetResult(info.interp, (char *)"invalid combination of options used.", TCL_STATIC);
        return 0;
    }
    HTREEITEM sel = tree_.GetSelectedItem();
    std::string out;
    // "-itemhandle" comes before "-itemtext". With nothing selected the last branch gives an empty
    // string, and the command still succeeds.
    if (sel && FlagGiven(info, "-itemhandle"))
        out = CLiveItemHandles<HTREEITEM>::Format(sel);
    else if (sel && data)
        out = tree_.Record(sel) ? tree_.Record(sel)->stringData : "";
    else
        out = PathOf(sel, all);
    SetResultText(info.interp, out);
    return 1;
}

int CWinScriptTreeListFrame::TreeSelectionSet(CWinScriptCommmadInfo &info)
{
    return SelectByPath(info, tree_, [&](const char *v) { return findPath(info, v); }, "TCL_OK", tree_.quietSelection_);
}

int CWinScriptTreeListFrame::TreeExpandingItemGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    // Empty except while an "expanding" callback runs, since expanding_ is null at other times.
    SetResultText(info.interp, PathOf(tree_.expanding_, FlagGiven(info, "-allcolumns")));
    return 1;
}

// ---------------------------------------------------------------- properties
int CWinScriptTreeListFrame::TreeItemPropertyGet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    const char *value = info.ValueItem(0);
    // The path must not be empty, even where a handle or a column index says what is meant.
    if (!interp || !value || !*value)
        return 0;
    Tcl_ResetResult(interp);
    int column = -1;
    bool hasColumn = ExtractIntValue(info, "-columnindex", &column) != 0;
    // a column's width needs no item
    if (FlagGiven(info, "-width") && hasColumn && !FlagGiven(info, "-displaytext")) {
        // A column that does not exist gives an empty answer, not an error.
        if (column < 0 || column >= (int)tree_.columns_.size())
            return 1;
        // Widths are kept in pixels but exchanged with scripts in dialog units;
        // TreeItemPropertySet converts the other way.
        CSize s(tree_.columns_[column].width, 0);
        PixelsToDialogUnits(&tree_, s);
        SetResultText(interp, std::to_string(s.cx));
        return 1;
    }
    bool failed;
    HTREEITEM item = FindTarget(info, value, failed);
    if (!item)
        return failed ? 0 : 1;
    CWinScriptTreeListItem *rec = tree_.Record(item);
    std::string out;
    // The answer is the flag that shows a button beside the item. It can be set by "-expandable"
    // without there being children, so it is no count of them.
    if (FlagGiven(info, "-expandable")) {
        TVITEM it {};
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        tree_.GetItem(&it);
        out = it.cChildren >= 1 ? "1" : "0";
    }
    // The first option that applies decides the answer, and replaces one from "-expandable" above.
    // If none was given, the result is empty.
    if (FlagGiven(info, "-expand"))
        out = tree_.GetItemState(item, TVIS_EXPANDED) ? "1" : "0";
    else if (ItemLookAnswer(info, TreeItemLook {rec->background, rec->foreground, rec->weight, rec->italic}, out))
        ;  // the colour, weight or slant asked for
    else if (FlagGiven(info, "-itemtext"))
        out = rec->stringData;
    else if (FlagGiven(info, "-displaytext"))
        out = hasColumn ? rec->GetSubstring(column) : tree_.GetItemText(item);
    else if (FlagGiven(info, "-itemhandle"))
        out = CLiveItemHandles<HTREEITEM>::Format(item);
    SetResultText(interp, out);
    return 1;
}

// Works on a column or on an item, not both: with "-columnindex" and a column property, the item
// options in the same call are ignored.
int CWinScriptTreeListFrame::TreeItemPropertySet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    const char *value = info.ValueItem(0);
    if (!interp)
        return 0;
    Tcl_ResetResult(interp);
    int column = -1, n;
    CString text;
    bool hasColumn = ExtractIntValue(info, "-columnindex", &column) != 0;
    // An empty heading counts as not given, so it cannot be used to clear one.
    bool headerText = ExtractStringValue(info, "-headertext", &text) && !text.IsEmpty();
    int width = 0, readonly = -1, rootEditable = -1;
    bool hasWidth = ExtractIntValue(info, "-width", &width) != 0;
    ExtractIntValue(info, "-readonly", &readonly);
    ExtractIntValue(info, "-rootitemseditable", &rootEditable);
    if (hasColumn && (headerText || hasWidth || readonly != -1 || rootEditable != -1)) {
        // column properties alone
        if (column < 0 || column >= (int)tree_.columns_.size())
            return 1;
        auto &c = tree_.columns_[column];
        // -1 stands for an option not given; values other than 0 and 1 change nothing.
        if (readonly == 0 || readonly == 1)
            c.readonly = readonly;
        if (rootEditable == 0 || rootEditable == 1)
            c.rootItemsEditable = rootEditable;
        if (hasWidth) {
            CSize s(width, 0);
            DialogUnitsToPixels(&tree_, s);
            // A width that comes to less than one pixel is ignored and the column keeps its old
            // one.
            if (s.cx >= 1)
                c.width = (int)s.cx;
        }
        if (headerText)
            c.text = text.str();
        // Brings the header into line with the changed column and lays the frame out again, as a
        // new width can make the scroll bar appear or vanish.
        SyncHeader();
        Invalidate();
        tree_.Invalidate();
        return 1;
    }
    if (!value || !*value)
        return 0;
    bool failed;
    HTREEITEM item = FindTarget(info, value, failed);
    if (!item)
        return 0;
    CWinScriptTreeListItem *rec = tree_.Record(item);
    if (ExtractIntValue(info, "-expandable", &n) && (n == 0 || n == 1)) {
        TVITEM it {};
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        // With 1 the item shows a button although it has no children yet, so that a script can
        // supply them when "expanding" is raised.
        it.cChildren = n;
        tree_.SetItem(&it);
    }
    if (ExtractIntValue(info, "-expand", &n) && (n == 0 || n == 1))
        tree_.Expand(item, n ? TVE_EXPAND : TVE_COLLAPSE);
    bool changed = false;
    // "-expandable" and "-expand" have already taken effect if this fails; the texts below have
    // not.
    if (!SetItemLook(info, TreeItemLook {rec->background, rec->foreground, rec->weight, rec->italic}, changed))
        return 0;
    // The data is not drawn, so a change to it needs no repaint.
    if (ExtractStringValue(info, "-itemtext", &text) && !text.IsEmpty())
        rec->stringData = text.str();
    if (ExtractStringValue(info, "-displaytext", &text) && !text.IsEmpty()) {
        // Without a column index the text goes to column 0, which is the item's name, so its path
        // changes too.
        rec->SetSubstring(hasColumn ? column : 0, text.str());
        changed = true;
    }
    if (changed) {
        tree_.Invalidate();
        if (!FlagGiven(info, "-noautoupdate"))
            tree_.UpdateWindow();
    }
    return 1;
}

int CWinScriptTreeListFrame::TreePropertySet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    if (!interp)
        return 0;
    COLORREF c;
    // Negative is an error, 0 means no colour was given, and a positive value means `c` holds one.
    int colour = ForegroundOption(info, c);
    if (colour < 0)
        return 0;
    if (colour > 0) {
        // Sets the default for later items and overwrites the foreground of the present ones,
        // including colours set for single items.
        tree_.foreground_ = c;
        for (auto &r : tree_.records_)
            r->foreground = c;
    }
    // Set afresh by each call: leaving the option out turns new rows off again.
    tree_.allowNewInsertion_ = FlagGiven(info, "-allownewinsertion");
    int column;
    if (ExtractIntValue(info, "-defaulteditablecolumn", &column)) {
        // The column has to exist at the time of the call; WM_KEYDOWN uses the stored index for
        // Control+Right.
        if (column < 0 || column >= (int)tree_.columns_.size()) {
            Tcl_SetResult(interp, (char *)"invalid column.", TCL_STATIC);
            return 0;
        }
        tree_.defaultEditableColumn_ = column;
    }
    if (colour > 0)
        tree_.Invalidate(FALSE);
    return 1;
}

int CWinScriptTreeListFrame::TreePropertyGet(CWinScriptCommmadInfo &info)
{
    return AnswerForeground(info, tree_.foreground_);
}

int CWinScriptTreeListFrame::TreeRedraw(CWinScriptCommmadInfo &)
{
    // Marks the tree for painting and returns; useful after changes made with "-noautoupdate".
    tree_.Invalidate();
    return 1;
}

// Adds the control's state as pairs of a name and a text, with Tcl lists for compound values.
// Positions are measured from live windows, not computed, so they show the layout as it is.
void CWinScriptTreeListFrame::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    TreeToList(nullptr, &ds, false);
    // The pair takes a copy, so the buffer can be freed on the next line.
    out.emplace_back("structure", Tcl_DStringValue(&ds));
    Tcl_DStringFree(&ds);
    out.emplace_back("selected", PathOf(tree_.GetSelectedItem(), false));
    std::string columns;
    for (auto &c : tree_.columns_) {
        std::string one;
        // The order is text, width, read-only, root items editable, sort state.
        for (const std::string &v : {c.text, std::to_string(c.width), std::to_string(c.readonly),
                                     std::to_string(c.rootItemsEditable), std::to_string(c.sortState)})
            AppendListElement(one, v);
        AppendListElement(columns, one);
    }
    out.emplace_back("columns", columns);
    // the offsets of the tree's and the headings' client areas from the
    // frame window's corner, and the headings in the frame's client area
    RECT fw;
    GetWindowRect(&fw);
    POINT t {0, 0}, f {0, 0};
    if (IsWindow(tree_.m_hWnd))
        tree_.ClientToScreen(&t);
    ClientToScreen(&f);
    out.emplace_back("treeorigin", std::to_string(t.x - fw.left) + " " + std::to_string(t.y - fw.top));
    out.emplace_back("frameorigin", std::to_string(f.x - fw.left) + " " + std::to_string(f.y - fw.top));
    std::string headings;
    for (int c = 0; c < (int)tree_.columns_.size(); c++) {
        RECT r = HeaderRect(c);
        AppendListElement(headings, std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                        std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    }
    out.emplace_back("headings", headings);
    // the header's own model: each heading's text, width and sort mark
    std::string header;
    for (int c = 0; IsWindow(header_.m_hWnd) && c < header_.GetItemCount(); c++) {
        // A heading's text is read into this buffer and is cut if it is longer.
        char text[256];
        // iImage has a meaning only together with HDF_IMAGE, so -1 is reported when that flag is
        // missing.
        HDITEM hd {HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_IMAGE, 0, text, nullptr, (int)sizeof text, 0, 0, -1, 0};
        header_.SendMessage(HDM_GETITEM, c, (LPARAM)&hd);
        std::string one;
        for (const std::string &v : {std::string(text), std::to_string(hd.cxy),
                                     std::to_string((hd.fmt & HDF_IMAGE) ? hd.iImage : -1)})
            AppendListElement(one, v);
        AppendListElement(header, one);
    }
    out.emplace_back("header", header);
    // the columns' offset, the horizontal scroll bar and its thumb
    // {x y width height} in the frame's client area (empty: no bar)
    RECT bar = HScrollRect(), thumb = HThumbRect();
    auto box = [](const RECT &r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
               std::to_string(r.bottom - r.top);
    };
    out.emplace_back("hoffset", std::to_string(tree_.horizontalOffset_));
    out.emplace_back("hscroll", bar.right > bar.left ? box(bar) : std::string());
    out.emplace_back("hthumb", bar.right > bar.left ? box(thumb) : std::string());
    // the tree's vertical bar, in the frame's client area too
    RECT vbar = tree_.ScrollBarRect();
    // The tree stands at the offset and below the headings, so both are added: a bar that ends at
    // 350 in the tree, with an offset of -50, ends at 300 in the frame.
    vbar = RECT {vbar.left + tree_.horizontalOffset_, vbar.top + HeaderHeight(), vbar.right + tree_.horizontalOffset_,
                 vbar.bottom + HeaderHeight()};
    out.emplace_back("vscroll", vbar.right > vbar.left ? box(vbar) : std::string());
    out.emplace_back("rows", ShownRows(tree_, [this](HTREEITEM i) { return PathOf(i, false); }));
    std::string editing;
    // Empty if no edit is open; otherwise the column and the text as typed so far, not yet stored
    // in the record.
    if (tree_.editor_ && IsWindow(tree_.editor_->m_hWnd)) {
        AppendListElement(editing, std::to_string(tree_.editor_->column_));
        AppendListElement(editing, tree_.editor_->text_);
    }
    out.emplace_back("editing", editing);
    out.emplace_back("handles", std::to_string(tree_.handles_.Size()));
}
