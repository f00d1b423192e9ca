// Check lists: entries with three-state check boxes, driven like lists,
// with the check states in their values and item properties.
#include "winscriptctl.h"

#include <algorithm>

namespace {

WinScriptOptionRow g_optnTypeInfo[] = {
    {"-multisel", OPT_FLAG, 0, 0}, {"-extendedsel", OPT_FLAG, 0, 0}, {"-sort", OPT_FLAG, 0, 0},
    {"-nointegralheight", OPT_FLAG, 0, 0}, {"-linkvar", OPT_STRING, 0, 0},
};

// One row for each option a command accepts on check lists. RegisterCheckList walks the table, so
// a new option needs only a row here and the code that reads it.
const struct {
    const char *command, *spelling;
    unsigned kind;
} g_commandOptions[] = {
    {"controlSelectionSet", "-string", OPT_FLAG},       {"controlSelectionSet", "-noevent", OPT_FLAG},
    {"controlSelectionGet", "-string", OPT_FLAG},       {"controlValuesSet", "-append", OPT_FLAG},
    {"controlValuesSet", "-insert", OPT_STRING},        {"controlValuesSet", "-delete", OPT_FLAG},
    {"controlValuesSet", "-string", OPT_FLAG},          {"controlValuesGet", "-itemcount", OPT_FLAG},
    {"controlItemPropertyGet", "-checkstate", OPT_FLAG}, {"controlItemPropertyGet", "-displaytext", OPT_FLAG},
    {"controlItemPropertyGet", "-index", OPT_INT},      {"controlItemPropertyGet", "-string", OPT_STRING},
    {"controlItemPropertySet", "-checkstate", OPT_FLAG}, {"controlItemPropertySet", "-displaytext", OPT_FLAG},
    {"controlItemPropertySet", "-index", OPT_INT},      {"controlItemPropertySet", "-string", OPT_STRING},
};
// a check state as scripts see it
const char *checkName(int state) { return state == BST_CHECKED ? "1" : state == BST_INDETERMINATE ? "2" : "0"; }
}  // namespace

CWinScriptCheckList::CWinScriptCheckList()
{
    using T = CWinScriptCheckList;
    // Binds the commands for this one object; the options they accept are registered once for the
    // type in RegisterCheckList.
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::CheckListSelectionSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::CheckListSelectionGet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::CheckListValuesSet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<T, &T::CheckListValuesGet>);
    SetServiceCallback(this, "controlItemPropertySet", CtlService<T, &T::ControlItemPropertySet>);
    SetServiceCallback(this, "controlItemPropertyGet", CtlService<T, &T::ControlItemPropertyGet>);
}

void CWinScriptCheckList::RegisterCheckList()
{
    unsigned t = RegisterControlType("checklist", [] { return (CWinScriptCtrlHelper *)new CWinScriptCheckList; },
                                     g_optnTypeInfo);
    // Without a type id there is nothing to attach the options to.
    if (!t)
        return;
    for (auto &o : g_commandOptions)
        WinScriptRegisterOption(o.command, t, o.spelling, o.kind, 0);
    WinScriptRegisterValue("controlSelectionSet", t, 1);
    WinScriptRegisterValue("controlItemPropertySet", t, 1);
}

void CWinScriptCheckList::DeleteObject() { DeleteControl(this, this); }

int CWinScriptCheckList::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    // The entries are drawn by the class, not by Windows, and LBS_HASSTRINGS makes the list box
    // still keep their text, which GetText and the searches by text depend on.
    DWORD style = styles_ | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
                  LBS_OWNERDRAWFIXED;
    if (FlagGiven(info, "-multisel"))
        style |= LBS_MULTIPLESEL;
    if (FlagGiven(info, "-extendedsel"))
        style |= LBS_EXTENDEDSEL;
    if (FlagGiven(info, "-sort"))
        style |= LBS_SORT;
    if (FlagGiven(info, "-nointegralheight"))
        style |= LBS_NOINTEGRALHEIGHT;
    // Without a valid parent the call counts as a success although no window is made.
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    UsualListSize(this, info);
    RECT r = ControlRect(this);
    if (!Create("LISTBOX", "", style, r, parent, ctrlId_))
        return 0;
    // The extra edge is added after creation, and SWP_FRAMECHANGED makes Windows work out the
    // frame again; without it the new edge would not show yet.
    ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    AdoptWindow(this, this, parent);
    return 1;
}

// Turns three list notifications into the script events selchange, dblclk and chkchange.
// Everything else is left to CCheckListBox.
BOOL CWinScriptCheckList::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    if (msg == WM_COMMAND) {
        const char *event = HIWORD(w) == LBN_SELCHANGE ? "selchange"
                            : HIWORD(w) == LBN_DBLCLK  ? "dblclk"
                            : HIWORD(w) == CLBN_CHKCHANGE ? "chkchange"
                                                          : nullptr;
        if (event) {
            *result = 0;
            RouteCallback(event);
            return TRUE;
        }
    }
    return CCheckListBox::OnChildNotify(msg, w, l, result);
}

// An entry whose text holds a tab shows the part after it at the right edge.
void CWinScriptCheckList::OnPaint(CDC *dc)
{
    // The base class draws all rows first, check boxes included; the loop then paints over the
    // text of rows with a tab.
    CCheckListBox::OnPaint(dc);
    RECT client;
    GetClientRect(&client);
    bool enabled = IsWindowEnabled();
    for (int i = (int)SendMessage(LB_GETTOPINDEX), n = GetCount(); i < n; i++) {
        RECT row;
        // Stops at the first row that isn't wholly visible. With a client bottom of 100 a row
        // ending at 99 is still redrawn and one ending at 100 is not, so it keeps the base
        // drawing.
        if (SendMessage(LB_GETITEMRECT, i, (LPARAM)&row) == (LRESULT)LB_ERR || row.bottom > client.bottom - 1)
            break;
        std::string text = GetText(i);
        size_t tab = text.find('\t');
        if (tab == std::string::npos)
            continue;
        // LB_GETSEL answers -1 on an error, so only a value above 0 counts. A disabled list shows
        // no selection in these rows.
        bool selected = enabled && SendMessage(LB_GETSEL, i) > 0;
        COLORREF bg = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW);
        COLORREF fg = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : enabled ? GetSysColor(COLOR_WINDOWTEXT) : RGB(128, 128, 128);
        RECT t {4 + kBox + 2, row.top + 1, row.right - 1, row.bottom - 1};  // where the list puts the text
        // The background is filled once, before both parts, to remove the text the base class
        // drew. Filling between the two would wipe out the first part.
        dc->FillSolidRect(t, bg);
        dc->DrawText(text.substr(0, tab).c_str(), t, DT_NOPREFIX, fg);
        // Only the first tab divides the entry; further ones stay in the second part. DT_NOPREFIX
        // shows an ampersand as it stands.
        dc->DrawText(text.substr(tab + 1).c_str(), t, DT_NOPREFIX | 2, fg);
    }
}

// ---------------------------------------------------------------- values
int CWinScriptCheckList::CheckListValuesSet(CWinScriptCommmadInfo &info)
{
    // The shared helper deals with the modes and calls back here for the two things that differ
    // for check lists: emptying the list and adding an entry.
    int r = ListValuesSetModes(
        *this, info,
        [this] {
            SendMessage(LB_RESETCONTENT);
            // The extent only grows while entries are added, so it must go back to 0 with the old
            // contents or it would keep their width.
            SendMessage(LB_SETHORIZONTALEXTENT, 0);
        },
        [this, &info](int at, const std::string &e) {
            // {text ?state?}; anything else is skipped
            std::vector<std::string> parts;
            if (!SplitTclList(info.interp, e.c_str(), parts) || parts.empty() || parts.size() > 2)
                return;
            // A negative position appends through AddString, which obeys the sort style;
            // LB_INSERTSTRING puts the entry exactly where asked. In a sorted list the entry can
            // land anywhere, so the check below uses the returned index.
            int i = at < 0 ? AddString(parts[0].c_str()) : (int)SendMessage(LB_INSERTSTRING, at, (LPARAM)parts[0].c_str());
            // {Apples 1} adds a checked entry and {Apples} leaves the state at its default. A
            // state that isn't a number reads as 0, unchecked.
            if (parts.size() == 2)
                SetCheck(i, atoi(parts[1].c_str()));
            // the horizontal extent as a list keeps it: the widest entry
            int wide = EntryExtent(this, parts[0].c_str());
            if (wide > (int)SendMessage(LB_GETHORIZONTALEXTENT))
                SendMessage(LB_SETHORIZONTALEXTENT, wide);
        });
    // The widest entry may have been among those deleted, and only a pass over all that remain can
    // shrink the extent.
    if (FlagGiven(info, "-delete"))
        SendMessage(LB_SETHORIZONTALEXTENT, WidestEntry(this, GetCount(), [this](int i) { return GetText(i); }));
    return r;
}

// Each entry is answered as a two-element list of text and state, the form CheckListValuesSet
// takes, so the values can be read and set back. A checked "Red wine" becomes {Red wine} 1.
int CWinScriptCheckList::CheckListValuesGet(CWinScriptCommmadInfo &info)
{
    return ListValuesAnswer(*this, info, [this](int i) {
        std::string pair;
        AppendListElement(pair, GetText(i));
        AppendListElement(pair, checkName(GetCheck(i)));
        return pair;
    });
}

// ---------------------------------------------------------------- selection
int CWinScriptCheckList::CheckListSelectionSet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    const char *value = info.ValueItem(0);
    std::vector<std::string> elems;
    // The value must be a well-formed Tcl list even for a list with single selection, where the
    // elements themselves are not used.
    if (!interp || !value || !SplitTclList(interp, value, elems))
        return 0;
    bool byText = FlagGiven(info, "-string");
    if (IsMultiSelecting()) {
        // Elements are applied in order and add to the present selection. The index -1 clears it,
        // so "-1 3" leaves just entry 3 selected.
        for (auto &e : elems) {
            int at;
            if (byText)
                at = FindListEntry(*this, e.c_str());
            else if (Tcl_GetInt(interp, e.c_str(), &at) != TCL_OK)
                continue;
            // With -string, -1 means that the text was not found; without the byText test a
            // misspelt entry would clear the whole selection.
            if (at == -1 && !byText)
                SendMessage(LB_SETSEL, FALSE, -1);
            else if (at >= 0)
                SendMessage(LB_SETSEL, TRUE, at);
        }
    } else if (*value) {
        // -2 stands for a value that can't be used, since -1 is a valid request to clear the
        // selection. The whole value is one text here, so a name with spaces needs no braces.
        int at = -2;
        if (byText)
            at = FindListEntry(*this, value);
        else if (Tcl_GetInt(interp, value, &at) != TCL_OK)
            at = -2;
        // Index -1 passes and clears the selection; a text that was not found is ignored.
        if (at >= -1 && !(byText && at < 0))
            SendMessage(LB_SETCURSEL, at);
    }
    // Reached even when no entry matched, so the outcome is a success whenever the arguments could
    // be read.
    ReportSelectionChange(*this, info);
    return 1;
}

int CWinScriptCheckList::CheckListSelectionGet(CWinScriptCommmadInfo &info)
{
    return ListSelectionAnswer(*this, info, IsMultiSelecting());
}

// ---------------------------------------------------------------- check states
int CWinScriptCheckList::ControlItemPropertySet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    const char *value = info.ValueItem(0);
    if (!interp || !value || !*value)
        return 0;
    bool state = FlagGiven(info, "-checkstate");
    if (!state && !FlagGiven(info, "-displaytext")) {
        Tcl_SetResult(interp, (char *)"don't know what to do!", TCL_STATIC);
        return 0;
    }
    int check = 0;
    // Tcl_GetInt gets no interpreter, so it writes no message of its own and the result holds only
    // the text set below.
    if (state && Tcl_GetInt(nullptr, value, &check) != TCL_OK) {
        Tcl_SetResult(interp, (char *)"invalid value specified for checkstate", TCL_STATIC);
        return 0;
    }
    CString text;
    int index = -1;
    int from = 0, to = GetCount() - 1;  // every entry unless one is named
    // -string goes before -index: when a text is given, the index is not looked at, and an unknown
    // text ends the call before any box changes.
    if (ExtractStringValue(info, "-string", &text)) {
        from = to = FindListEntry(*this, text);
        if (from < 0) {
            Tcl_SetResult(interp, (char *)"invalid item to set.", TCL_STATIC);
            return 0;
        }
    } else if (ExtractIntValue(info, "-index", &index)) {
        from = to = index;
    }
    // In an empty list `to` is -1, so the loop does not run and the call still succeeds.
    if (state)
        for (int i = from; i <= to; i++)
            SetCheck(i, check);
    return 1;
}

int CWinScriptCheckList::ControlItemPropertyGet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    if (!interp)
        return 0;
    bool state = FlagGiven(info, "-checkstate");
    if (!state && !FlagGiven(info, "-displaytext")) {
        Tcl_SetResult(interp, (char *)"don't know what to do!", TCL_STATIC);
        return 0;
    }
    CString text;
    int index = -1;
    // An empty -string counts as not given, and -index is tried next.
    bool named = ExtractStringValue(info, "-string", &text) && !text.IsEmpty();
    // The comma runs ExtractIntValue for its effect on `index` and then takes `index` itself,
    // which stays -1 when the option is absent.
    int at = named ? FindListEntry(*this, text) : (ExtractIntValue(info, "-index", &index), index);
    auto name = [this](int i) { return std::string(checkName(GetCheck(i))); };
    std::string out;
    if (named || index >= 0) {
        // Catches a text that was not found as well as an index past the end. A negative index
        // does not get here unless a text was named; it means the whole list.
        if (at < 0 || at >= GetCount()) {
            Tcl_SetResult(interp, (char *)"invalid item to get check state.", TCL_STATIC);
            return 0;
        }
        if (state)
            out = name(at);
    } else if (state) {
        // With no entry named, the answer is a list of all states in entry order, such as "1 0 2".
        for (int i = 0, n = GetCount(); i < n; i++)
            AppendListElement(out, name(i));
    }
    // TCL_VOLATILE has Tcl copy the text, as `out` ends with this call.
    Tcl_SetResult(interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptCheckList::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    std::string checks;
    // Writes the numbers from GetCheck as they are, without the mapping in checkName that scripts
    // see.
    for (int i = 0, n = GetCount(); i < n; i++)
        AppendListElement(checks, std::to_string(GetCheck(i)));
    out.emplace_back("checks", checks);
}
