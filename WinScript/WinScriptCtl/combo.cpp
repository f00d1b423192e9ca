// The combo control type: its three forms, entries set and read by
// script, the selection, completion of typed text and adding it on Enter.
#include "combo.h"

#include <cstring>

namespace {
// "-linkvar" is the common option of every control (the name of a linked
// variable) and is matched before a type's own: the combo box registers
// none of its own, so the script's variable name reaches the helper.
WinScriptOptionRow g_optnTypeInfo[] = {
    {"-droppeddowneditable", OPT_FLAG, 0, 0}, {"-edit|able", OPT_FLAG, 0, 0},     {"-sort", OPT_FLAG, 0, 0},
    {"-uppercase", OPT_FLAG, 0, 0},           {"-lowercase", OPT_FLAG, 0, 0},     {"-nointegralheight", OPT_FLAG, 0, 0},
    {"-filelist", OPT_FLAG, 0, 0},            {"-noautoadd", OPT_FLAG, 0, 0},     {"-autocompletion", OPT_FLAG, 0, 0},
};
// each creation flag and its style
const struct {
    // Must match a spelling in g_optnTypeInfo letter for letter, because given() compares with
    // strcmp and answers false for a spelling it does not find.
    const char *flag;
    DWORD style;
} g_styleFlags[] = {
    {"-sort", CBS_SORT}, {"-uppercase", CBS_UPPERCASE}, {"-lowercase", CBS_LOWERCASE},
    {"-nointegralheight", CBS_NOINTEGRALHEIGHT},
};
// Options that belong to a command, not to creation. Each is registered for the combo type alone,
// and the service methods ask for it again by the same spelling.
const struct {
    const char *command, *spelling;
    unsigned kind;
} g_commandOptions[] = {
    {"controlSelectionSet", "-string", OPT_FLAG}, {"controlSelectionSet", "-noevent", OPT_FLAG},
    {"controlSelectionGet", "-string", OPT_FLAG}, {"controlValuesSet", "-append", OPT_FLAG},
    {"controlValuesSet", "-insert", OPT_STRING},  {"controlValuesSet", "-delete", OPT_FLAG},
    {"controlValuesSet", "-string", OPT_FLAG},    {"controlValuesSet", "-edit", OPT_FLAG},
    {"controlValuesGet", "-edit", OPT_FLAG},      {"controlValuesGet", "-itemcount", OPT_FLAG},
};
// whether the creation flag of a row above was given (by its number: the
// same spelling may stand for another option of another type)
bool given(CWinScriptCommmadInfo &info, const char *spelling)
{
    // The spelling is compared as the table writes it, bar included, so the caller passes
    // "-edit|able" and not "-editable".
    for (auto &row : g_optnTypeInfo)
        if (!strcmp(row.spelling, spelling)) {
            int v = 0;
            // Both must hold: the option was extracted, and its value is not zero.
            return CWinScriptHelper::ExtractBoolValue(info, row.number, &v) && v;
        }
    return false;
}
// a position or index as the combo box reads it: its leading digits, else 0
int leadingNumber(const char *text) { return (int)strtol(text, nullptr, 10); }
}  // namespace

CWinScriptComboBox::CWinScriptComboBox()
{
    using T = CWinScriptComboBox;
    // From here each script command reaches its method by name; the methods share the one window
    // and take their value and flags from the info they are handed.
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::ComboSelectionSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::ComboSelectionGet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::ComboValuesSet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<T, &T::ComboValuesGet>);
}

void CWinScriptComboBox::RegisterComboBoxType()
{
    // The cast matters because the class has two bases: it moves the pointer to the helper part,
    // which is not where the object begins.
    unsigned t = RegisterControlType("combo", [] { return (CWinScriptCtrlHelper *)new CWinScriptComboBox; }, g_optnTypeInfo);
    if (!t)
        return;
    for (auto &o : g_commandOptions)
        WinScriptRegisterOption(o.command, t, o.spelling, o.kind, 0);
    WinScriptRegisterValue("controlSelectionSet", t, 1);
}

void CWinScriptComboBox::DeleteObject() { DeleteControl(this, this); }

int CWinScriptComboBox::WindowCreate(CWinScriptCommmadInfo &info)
{
    // The base goes first; its refusal ends creation before any window exists.
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = styles_ | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
    bool editable = given(info, "-edit|able");
    // "-editable" wins when both form flags are given, so the two together make a CBS_DROPDOWN
    // box; with neither, the text can only be chosen from the list.
    style |= editable ? CBS_DROPDOWN : given(info, "-droppeddowneditable") ? CBS_SIMPLE : CBS_DROPDOWNLIST;
    for (auto &f : g_styleFlags)
        if (given(info, f.flag))
            style |= f.style;
    m_bFileList = given(info, "-filelist");
    m_bAutoAdd = given(info, "-noautoadd") ? 0 : 1;
    // Completion needs the CBS_DROPDOWN form; with "-droppeddowneditable" alone it stays 0.
    // PreTranslateMessage tests this same field before it looks at Enter, so it governs adding on
    // Enter as well.
    m_bAutoComplete = given(info, "-autocompletion") && editable;
    CWnd *parent = ValidParentWindow(this);
    // Without a valid parent the method still answers 1, but no window is made and nothing is
    // adopted or filled.
    if (!parent)
        return 1;
    if (!Create(style, ControlRect(this), parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, parent);
    // Comes after Create because the list is filled by messages to the window.
    if (m_bFileList) {
        WinScriptDir(DDL_DRIVES | DDL_DIRECTORY, "*.*");
        m_strFilePattern = "*.*";
    }
    return 1;
}

// ---------------------------------------------------------------- entries
int CWinScriptComboBox::GetLBStringExtent(const char *text) { return EntryExtent(this, text); }

int CWinScriptComboBox::GetLBCtrlExtent()
{
    // Measures every entry again, so its cost grows with the list; adding and inserting avoid it
    // by comparing just the new text.
    return WidestEntry(this, GetCount(), [this](int i) { return std::string(GetLBText(i).c_str()); });
}

int CWinScriptComboBox::WinScriptAddString(const char *text)
{
    // The extent only grows here: with 120 set, a text of 80 changes nothing and one of 150 raises
    // it to 150.
    int e = GetLBStringExtent(text);
    if (e > (int)SendMessage(CB_GETHORIZONTALEXTENT))
        SendMessage(CB_SETHORIZONTALEXTENT, e);
    // Returns the index the entry got, which in a box with CBS_SORT need not be the last, or a
    // negative number on failure.
    return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text);
}

int CWinScriptComboBox::WinScriptInsertString(int index, const char *text)
{
    // CB_INSERTSTRING puts the entry exactly at the index, even in a sorted box, and -1 means the
    // end. The extent is touched only when the insertion succeeded.
    int at = (int)SendMessage(CB_INSERTSTRING, index, (LPARAM)text);
    int e = GetLBStringExtent(text);
    if (at >= 0 && e > (int)SendMessage(CB_GETHORIZONTALEXTENT))
        SendMessage(CB_SETHORIZONTALEXTENT, e);
    return at;
}

int CWinScriptComboBox::WinScriptDeleteString(int index)
{
    // CB_DELETESTRING answers with the number of entries left, so 0 is a success. The deleted
    // entry may have been the widest, hence the new measurement of all that remain.
    int left = (int)SendMessage(CB_DELETESTRING, index);
    if (left >= 0)
        SendMessage(CB_SETHORIZONTALEXTENT, GetLBCtrlExtent());
    return left;
}

void CWinScriptComboBox::WinScriptResetContent()
{
    // The extent has to go back to 0 with the entries, since later additions can only raise it.
    SendMessage(CB_SETHORIZONTALEXTENT, 0);
    SendMessage(CB_RESETCONTENT);
}

int CWinScriptComboBox::WinScriptDir(UINT attributes, const char *pattern)
{
    int r = (int)SendMessage(CB_DIR, attributes, (LPARAM)pattern);
    int e = GetLBStringExtent(pattern);
    if (r >= 0 && e > (int)SendMessage(CB_GETHORIZONTALEXTENT))
        SendMessage(CB_SETHORIZONTALEXTENT, e);
    return r;
}

int CWinScriptComboBox::FindStringExactReally(const CString &text)
{
    // CB_FINDSTRINGEXACT ignores letter case, so each hit is compared again by its exact text.
    // With "ABC" and "abc" in the list, a search for "abc" hits 0, rejects it, goes on from there
    // and returns 1.
    int first = (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(const char *)text);
    for (int i = first; i >= 0;) {
        if (GetLBText(i) == (const char *)text)
            return i;
        i = (int)SendMessage(CB_FINDSTRINGEXACT, i, (LPARAM)(const char *)text);
        // The search wraps round at the end of the list; arriving at the first hit again means
        // every candidate was seen. Without this test a list holding only "ABC" would keep the
        // search for "abc" running forever.
        if (i == first)
            break;
    }
    return -1;
}

// ---------------------------------------------------------------- events
BOOL CWinScriptComboBox::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    // The notification code is in the high word of w. Four codes go to the script under their
    // event names; CBN_EDITUPDATE stays inside the control and drives the completion.
    if (msg == WM_COMMAND) {
        switch (HIWORD(w)) {
        case CBN_SELCHANGE: RouteCallback("selchange"); return TRUE;
        case CBN_DBLCLK: RouteCallback("dblclk"); return TRUE;
        case CBN_DROPDOWN: RouteCallback("dropdown"); return TRUE;
        case CBN_EDITCHANGE: RouteCallback("editchange"); return TRUE;
        case CBN_EDITUPDATE: OnComboEditUpdate(); return TRUE;
        default: break;
        }
    }
    return CComboBox::OnChildNotify(msg, w, l, result);
}

LRESULT CWinScriptComboBox::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // A message taken by the script's menu goes no further; the combo box does not see it.
    if (ScriptMenuMessage(this, this, msg, w, l))
        return 0;
    return CComboBox::WindowProc(msg, w, l);
}

BOOL CWinScriptComboBox::PreTranslateMessage(MSG *msg)
{
    if (m_bAutoComplete && msg->message == WM_KEYDOWN) {
        // deleting text must not complete it again
        m_bCompletionArmed = msg->wParam != VK_DELETE && msg->wParam != VK_BACK;
        // The entry is added and selected before the script hears "addstring", so the callback
        // finds the list already updated. The key itself is still passed on to the base
        // afterwards.
        if (msg->wParam == VK_RETURN) {
            CString text(EditText().c_str());
            if (m_bAutoAdd) {
                // The search respects letter case: "abc" is added beside an existing "ABC", while
                // a second "abc" only selects the entry already there.
                int at = FindStringExactReally(text);
                if (at < 0)
                    at = WinScriptAddString(text);
                SendMessage(CB_SETCURSEL, at);
            }
            // Reported with "-noautoadd" too, where the list was left as it is.
            RouteCallback("addstring");
        }
    }
    return CComboBox::PreTranslateMessage(msg);
}

void CWinScriptComboBox::OnComboEditUpdate()
{
    // The armed flag was set by the last key pressed, before the edit field changed.
    if (!m_bAutoComplete || !m_bCompletionArmed)
        return;
    std::string text = EditText();
    // Read before the text is set again below, because setting it moves the caret.
    LRESULT sel = SendMessage(CB_GETEDITSEL);
    size_t n = text.size();
    // the edit selection counts characters
    int typed = Tcl_NumUtfChars(text.c_str(), (int)n);
    // CB_FINDSTRING finds a beginning without regard to letter case; the loop below narrows the
    // hits to exact ones.
    int first = (int)SendMessage(CB_FINDSTRING, (WPARAM)-1, (LPARAM)text.c_str());
    if (first < 0) {
        SetWindowText(text.c_str());
        SendMessage(CB_SETEDITSEL, 0, sel);
        return;
    }
    // the first entry that begins with the text as typed, letter case and all
    for (int i = first;;) {
        if (GetLBText(i).compare(0, n, text) == 0) {
            // Selecting the entry replaces the edit text, so the edit selection has to follow it.
            // After typing "Ap" with an entry "Apple", the field shows "Apple" with "ple"
            // selected, and the next key overwrites that part.
            SendMessage(CB_SETCURSEL, i);
            SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(typed, -1));
            return;
        }
        // Continues after the last hit and wraps round, so meeting the first hit again ends the
        // search with the typed text unchanged.
        i = (int)SendMessage(CB_FINDSTRING, i, (LPARAM)text.c_str());
        if (i < 0 || i == first)
            return;
    }
}

// ---------------------------------------------------------------- commands
int CWinScriptComboBox::ComboSelectionSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    bool set = false;
    // An empty value is not searched for even with "-string"; it falls to the number branch, where
    // it is no integer and changes nothing.
    if (FlagGiven(info, "-string") && *value) {
        int at = (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)value);
        if (at >= 0) {
            SendMessage(CB_SETCURSEL, at);
            set = true;
        }
    } else {
        int at;
        // -1 is allowed and clears the selection.
        if (Tcl_GetInt(info.interp, value, &at) == TCL_OK && at >= -1) {
            SendMessage(CB_SETCURSEL, at);
            set = true;
        }
        // Tcl_GetInt leaves a message when the value is no integer; dropping it keeps the command
        // silent.
        Tcl_ResetResult(info.interp);
    }
    // CB_SETCURSEL sends no notification of its own, so the parent is sent the one a user's choice
    // would cause, unless "-noevent" was given.
    if (set && !FlagGiven(info, "-noevent"))
        if (CWnd *p = GetParent())
            p->SendMessage(WM_COMMAND, MAKEWPARAM(ctrlId_, CBN_SELCHANGE), (LPARAM)m_hWnd);
    return 1;
}

int CWinScriptComboBox::ComboSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    int cur = GetCurSel();
    // With nothing selected the command succeeds and sets no result.
    if (cur < 0)
        return 1;
    std::string out = FlagGiven(info, "-string") ? GetLBText(cur) : std::to_string(cur);
    // TCL_VOLATILE makes Tcl copy the text, which is needed because the string is local.
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

int CWinScriptComboBox::ComboValuesSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    // Handled before the value is split: the edit text is taken as it stands, need not be a list,
    // and the other flags are ignored.
    if (FlagGiven(info, "-edit")) {
        SetWindowText(value);
        UpdateWindow();
        return 1;
    }
    std::vector<std::string> items;
    // A value that is no list ends here, before any entry is touched.
    if (!SplitTclList(info.interp, value, items))
        return 1;
    bool append = FlagGiven(info, "-append"), del = FlagGiven(info, "-delete"), byText = FlagGiven(info, "-string");
    CString position;
    // An empty "-insert" position counts as no "-insert".
    bool insert = ExtractStringValue(info, "-insert", &position) && *(const char *)position;
    // With "-string" the text is looked up without regard to letter case, and -1 means not found.
    // Otherwise "3x" gives 3 and "abc" gives 0.
    auto indexOf = [&](const char *text) {
        return byText ? (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text) : leadingNumber(text);
    };
    if (!append && !insert && !byText && !del) {
        WinScriptResetContent();
        for (auto &t : items)
            WinScriptAddString(t.c_str());
    } else if (append && !insert && !byText && !del) {
        for (auto &t : items)
            WinScriptAddString(t.c_str());
    } else if (insert && !append && !del) {
        int at = indexOf(position);
        if (at == -1) {
            Tcl_SetResult(info.interp, (char *)"search item(s) not found.", TCL_STATIC);
            return 1;
        }
        // Inserting backwards at one fixed index keeps the order: for {a b c} at 2, c goes in
        // first, then b and a push it down, leaving a, b, c at 2, 3, 4.
        for (size_t i = items.size(); i-- > 0;)
            WinScriptInsertString(at, items[i].c_str());
    } else if (del && !append && !insert) {
        // Deleting from the last item back keeps the smaller indexes valid: for {1 3}, entry 3
        // goes before entry 1. Indexes are therefore expected in ascending order. Texts not found
        // are skipped.
        for (size_t i = items.size(); i-- > 0;) {
            int at = indexOf(items[i].c_str());
            if (at >= 0)
                WinScriptDeleteString(at);
        }
    } else {
        // Reached by mixing "-append", "-insert" and "-delete", and by "-string" without "-insert"
        // or "-delete"; the list is unchanged.
        Tcl_SetResult(info.interp, (char *)"invalid combination of flags used.  operation failed.", TCL_STATIC);
    }
    return 1;
}

int CWinScriptComboBox::ComboValuesGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    std::string out;
    // "-itemcount" wins over "-edit"; with neither, the entries come back as one Tcl list.
    if (FlagGiven(info, "-itemcount")) {
        out = std::to_string(GetCount());
    } else if (FlagGiven(info, "-edit")) {
        out = EditText();
    } else {
        for (int i = 0, n = GetCount(); i < n; i++)
            AppendListElement(out, GetLBText(i));
    }
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptComboBox::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    // Two parallel lists: element i of each describes entry i, the rectangle as left, top, width
    // and height.
    std::string entries, rects;
    for (int i = 0, n = GetCount(); i < n; i++) {
        AppendListElement(entries, GetLBText(i));
        RECT r = EntryRect(i);
        AppendListElement(rects, std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                     std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    }
    LRESULT sel = SendMessage(CB_GETEDITSEL);
    RECT a = ArrowRect();
    out.emplace_back("entries", entries);
    out.emplace_back("current", std::to_string(GetCurSel()));
    out.emplace_back("edittext", EditText());
    // CB_ERR means the box has no edit field, as in the list-only form, and is reported as an
    // empty text.
    out.emplace_back("editsel", sel == (LRESULT)CB_ERR ? std::string()
                                                       : std::to_string(LOWORD(sel)) + " " + std::to_string(HIWORD(sel)));
    out.emplace_back("dropped", Dropped() ? "1" : "0");
    // The low two bits of the style hold the form: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and 3
    // CBS_DROPDOWNLIST.
    out.emplace_back("form", std::to_string(GetStyle() & 3));
    out.emplace_back("extent", std::to_string(SendMessage(CB_GETHORIZONTALEXTENT)));
    out.emplace_back("entryrects", rects);
    out.emplace_back("arrow", std::to_string(a.left) + " " + std::to_string(a.top) + " " +
                                  std::to_string(a.right - a.left) + " " + std::to_string(a.bottom - a.top));
    out.emplace_back("fieldheight", std::to_string(FieldHeight()));
    out.emplace_back("autocomplete", std::to_string(m_bAutoComplete));
    out.emplace_back("autoadd", std::to_string(m_bAutoAdd));
}
