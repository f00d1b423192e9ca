// Lists: entries with single, multiple or extended selection, optional
// per-entry colours, a file-system listing and drag-to-reorder.
#include "winscriptctl.h"

#include <algorithm>
#include <functional>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

WinScriptOptionRow g_optnTypeInfo[] = {
    {"-multisel", OPT_FLAG, 0, 0},   {"-extendedsel", OPT_FLAG, 0, 0}, {"-sort", OPT_FLAG, 0, 0},
    {"-nointegralheight", OPT_FLAG, 0, 0}, {"-customcolors", OPT_FLAG, 0, 0}, {"-filelist", OPT_FLAG, 0, 0},
    {"-linkvar", OPT_STRING, 0, 0},  {"-orderable", OPT_FLAG, 0, 0},  {"-expandtabs", OPT_FLAG, 0, 0},
};

// options of the other commands: command, spelling, kind, required
const struct {
    const char *command, *spelling;
    unsigned kind;
    int required;
} g_commandOptions[] = {
    {"controlValuesSet", "-append", OPT_FLAG, 0},         {"controlValuesSet", "-insert", OPT_STRING, 0},
    {"controlValuesSet", "-delete", OPT_FLAG, 0},         {"controlValuesSet", "-string", OPT_FLAG, 0},
    {"controlValuesGet", "-itemcount", OPT_FLAG, 0},      {"controlSelectionSet", "-string", OPT_FLAG, 0},
    {"controlSelectionSet", "-noevent", OPT_FLAG, 0},     {"controlSelectionGet", "-string", OPT_FLAG, 0},
    {"controlItemPropertySet", "-index", OPT_INT, 1},     {"controlItemPropertySet", "-background", OPT_STRING, 0},
    {"controlItemPropertySet", "-foreground", OPT_STRING, 0}, {"controlItemPropertyGet", "-index", OPT_INT, 1},
    {"controlItemPropertyGet", "-background", OPT_FLAG, 0}, {"controlItemPropertyGet", "-foreground", OPT_FLAG, 0},
};

}  // namespace

bool FlagGiven(CWinScriptCommmadInfo &info, const char *option)
{
    int v = 0;
    CWinScriptHelper::ExtractBoolValue(info, option, &v);
    return v != 0;
}


bool SplitTclList(Tcl_Interp *interp, const char *text, std::vector<std::string> &out)
{
    int n;
    const char **elems;
    if (Tcl_SplitList(interp, text, &n, &elems) != TCL_OK)
        return false;
    out.assign(elems, elems + n);
    Tcl_Free((char *)elems);
    return true;
}

CWinScriptList::CWinScriptList()
{
    SetServiceCallback(this, "controlSelectionSet", CtlService<CWinScriptList, &CWinScriptList::ListSelectionSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<CWinScriptList, &CWinScriptList::ListSelectionGet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<CWinScriptList, &CWinScriptList::ListValuesSet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<CWinScriptList, &CWinScriptList::ListValuesGet>);
    SetServiceCallback(this, "controlItemPropertySet", CtlService<CWinScriptList, &CWinScriptList::ListItemPropertySet>);
    SetServiceCallback(this, "controlItemPropertyGet", CtlService<CWinScriptList, &CWinScriptList::ListItemPropertyGet>);
}
CWinScriptList::~CWinScriptList() = default;

void CWinScriptList::RegisterListType()
{
    unsigned t = RegisterControlType("list", [] { return (CWinScriptCtrlHelper *)new CWinScriptList; }, g_optnTypeInfo);
    if (!t)
        return;
    for (auto &o : g_commandOptions)
        WinScriptRegisterOption(o.command, t, o.spelling, o.kind, o.required);
    WinScriptRegisterValue("controlSelectionSet", t, 1);
}

void CWinScriptList::DeleteObject() { DeleteControl(this, this); }

int CWinScriptList::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = styles_ | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
    orderable_ = FlagGiven(info, "-orderable");
    if (FlagGiven(info, "-multisel")) {
        style |= LBS_MULTIPLESEL;
        orderable_ = false;
    }
    if (FlagGiven(info, "-extendedsel"))
        style |= LBS_EXTENDEDSEL;
    if (FlagGiven(info, "-sort"))
        style |= LBS_SORT;
    customColors_ = FlagGiven(info, "-customcolors");
    expandTabs_ = FlagGiven(info, "-expandtabs");
    if (customColors_ || expandTabs_)
        style |= LBS_OWNERDRAWFIXED;
    bool integral = !FlagGiven(info, "-nointegralheight");
    if (!integral)
        style |= LBS_NOINTEGRALHEIGHT;
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    UsualListSize(this, info);
    if (integral) {
        CSize ch;
        GetAverageCharSize(parentHwnd_, ch);
        size_.cy = std::max<LONG>(1, size_.cy - ch.cy);
    }
    RECT r = ControlRect(this);
    if (!CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", "", style, r, parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, nullptr);
    if (FlagGiven(info, "-filelist"))
        WinScriptDir("*.*");
    LOGFONT lf;
    if (!fixed_ && parent->GetFont() && GetFontLogFont(parent->GetFont(), &lf)) {
        lf.lfWeight = FW_NORMAL;
        font_.DeleteObject();
        font_.CreateFontIndirect(&lf);
        SetFont(font_.m_hObject, TRUE);
    }
    return 1;
}

// ---------------------------------------------------------------- entries
void CWinScriptList::attachRecord(int index, const char *text)
{
    if (index < 0)
        return;
    records_.push_back(std::make_unique<CWinScriptColoredListBoxItem>(text, GetSysColor(COLOR_WINDOWTEXT),
                                                                      GetSysColor(COLOR_WINDOW)));
    SendMessage(LB_SETITEMDATA, index, (LPARAM)records_.back().get());
}

CWinScriptColoredListBoxItem *CWinScriptList::RecordOf(int index)
{
    LRESULT d = index >= 0 && index < GetCount() ? SendMessage(LB_GETITEMDATA, index) : 0;
    return d && d != (LRESULT)LB_ERR ? (CWinScriptColoredListBoxItem *)d : nullptr;
}

CWinScriptColoredListBoxItem *CWinScriptList::Record(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // entries of a file listing carry no record yet: one is made for them
    if (!RecordOf(index))
        attachRecord(index, GetText(index).c_str());
    return RecordOf(index);
}

int FindListEntry(CListBox &box, const char *text)
{
    for (int i = 0, n = box.GetCount(); i < n; i++)
        if (box.GetText(i) == text)
            return i;
    return -1;
}

int CWinScriptList::GetLBStringExtent(const char *text) { return EntryExtent(this, text); }
int CWinScriptList::GetLBCtrlExtent()
{
    return WidestEntry(this, GetCount(), [this](int i) { return GetText(i); });
}

// (the extent of an entry in a list or a combo box's list: its text in the
// control's font and one average character more)
int EntryExtent(CWnd *w, const char *text)
{
    CClientDC dc(w);
    CFont *old = dc.SelectObject(CFont::FromHandle(w->GetFont()));
    TEXTMETRIC tm {};
    dc.GetTextMetrics(&tm);
    int e = (int)dc.GetTextExtent(text ? text : "").cx + (int)tm.tmAveCharWidth;
    dc.SelectObject(old);
    return e;
}
int WidestEntry(CWnd *w, int count, const std::function<std::string(int)> &text)
{
    int widest = 0;
    for (int i = 0; i < count; i++) {
        std::string t = text(i);
        if (!t.empty())
            widest = std::max(widest, EntryExtent(w, t.c_str()));
    }
    return widest;
}
void CWinScriptList::WidenExtent(const char *text)
{
    int w = GetLBStringExtent(text);
    if (w > (int)SendMessage(LB_GETHORIZONTALEXTENT))
        SendMessage(LB_SETHORIZONTALEXTENT, w);
}

int CWinScriptList::WinScriptAddString(const char *text)
{
    int at = AddString(text);
    WidenExtent(text);
    return at;
}
int CWinScriptList::WinScriptInsertString(int at, const char *text)
{
    if (at < 0 || at >= GetCount())
        return LB_ERR;
    int r = (int)SendMessage(LB_INSERTSTRING, at, (LPARAM)text);
    WidenExtent(text);
    return r;
}
int CWinScriptList::WinScriptDeleteString(int at)
{
    if (at < 0 || at >= GetCount())
        return LB_ERR;
    int r = (int)SendMessage(LB_DELETESTRING, at);
    SendMessage(LB_SETHORIZONTALEXTENT, GetLBCtrlExtent());
    return r;
}
void CWinScriptList::WinScriptResetContent()
{
    SendMessage(LB_RESETCONTENT);
    SendMessage(LB_SETHORIZONTALEXTENT, 0);
    records_.clear();
}

// The read-write files and the folders ("[name]") of the current folder
// that match the pattern.
void CWinScriptList::WinScriptDir(const char *pattern)
{
    DIR *d = opendir(".");
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || !CFileDialog::Matches(n, pattern))
            continue;
        struct stat st;
        if (stat(n.c_str(), &st))
            continue;
        if (S_ISDIR(st.st_mode))
            names.push_back("[" + n + "]");
        else if (S_ISREG(st.st_mode) && access(n.c_str(), W_OK) == 0)
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (auto &n : names)
        AddString(n.c_str());
    WidenExtent(pattern);
}

// ---------------------------------------------------------------- values
int ListValuesSetModes(CListBox &box, CWinScriptCommmadInfo &info, const std::function<void()> &reset,
                       const std::function<void(int, const std::string &)> &put)
{
    Tcl_Interp *interp = info.interp;
    const char *value = info.ValueItem(0);
    std::vector<std::string> elems;
    if (!interp || !value || !SplitTclList(interp, value, elems))
        return 0;
    bool byText = FlagGiven(info, "-string");
    CString before;
    if (FlagGiven(info, "-append")) {
        for (auto &e : elems)
            put(-1, e);
    } else if (CWinScriptHelper::ExtractStringValue(info, "-insert", &before)) {
        int at;
        if (byText) {
            at = FindListEntry(box, before);
        } else if (Tcl_GetInt(interp, before, &at) != TCL_OK) {
            return 0;
        }
        if (at == -1) {
            Tcl_SetResult(interp, (char *)"invalid item to insert before.", TCL_STATIC);
            return 0;
        }
        if (at < 0 || at >= box.GetCount())
            return 1;
        for (auto e = elems.rbegin(); e != elems.rend(); ++e)
            put(at, *e);
    } else if (FlagGiven(info, "-delete")) {
        for (auto e = elems.rbegin(); e != elems.rend(); ++e) {
            int at;
            if (byText) {
                at = FindListEntry(box, e->c_str());
                if (at < 0) {
                    Tcl_SetResult(interp, (char *)"invalid item to delete.", TCL_STATIC);
                    return 0;
                }
            } else if (Tcl_GetInt(interp, e->c_str(), &at) != TCL_OK) {
                return 0;
            }
            if (at >= 0 && at < box.GetCount())
                box.SendMessage(LB_DELETESTRING, at);
        }
    } else {
        reset();
        for (auto &e : elems)
            put(-1, e);
    }
    return 1;
}

int CWinScriptList::ListValuesSet(CWinScriptCommmadInfo &info)
{
    int r = ListValuesSetModes(
        *this, info, [this] { WinScriptResetContent(); },
        [this](int at, const std::string &e) {
            attachRecord(at < 0 ? WinScriptAddString(e.c_str()) : WinScriptInsertString(at, e.c_str()), e.c_str());
        });
    // entries deleted (all or some, up to a failure): the widest left
    if (FlagGiven(info, "-delete"))
        SendMessage(LB_SETHORIZONTALEXTENT, GetLBCtrlExtent());
    return r;
}

int ListValuesAnswer(CListBox &box, CWinScriptCommmadInfo &info, const std::function<std::string(int)> &element)
{
    if (!info.interp)
        return 0;
    std::string out;
    if (FlagGiven(info, "-itemcount")) {
        out = std::to_string(box.GetCount());
    } else {
        for (int i = 0, n = box.GetCount(); i < n; i++)
            AppendListElement(out, element(i));
    }
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

int CWinScriptList::ListValuesGet(CWinScriptCommmadInfo &info)
{
    return ListValuesAnswer(*this, info, [this](int i) { return GetText(i); });
}

// ---------------------------------------------------------------- selection
int CWinScriptList::ListSelectionSet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    const char *value = info.ValueItem(0);
    if (!interp || !value || !*value)
        return 0;
    bool byText = FlagGiven(info, "-string");
    // an entry by text or by index; false with the message in the result
    auto entry = [&](const char *e, int &at) {
        if (byText) {
            at = FindListEntry(*this, e);
            if (at < 0)
                Tcl_AppendResult(interp, "invalid item: ", e, nullptr);
            return at >= 0;
        }
        if (Tcl_GetInt(nullptr, e, &at) == TCL_OK)
            return true;
        Tcl_AppendResult(interp, "invalid item index: ", e, nullptr);
        return false;
    };
    if (IsMultiSelecting()) {
        std::vector<std::string> elems;
        if (!SplitTclList(interp, value, elems) || elems.empty())
            return 0;
        for (auto &e : elems) {
            int at;
            if (!entry(e.c_str(), at))
                return 0;
            if (at == -1)
                SendMessage(LB_SETSEL, FALSE, -1);
            else if (at >= 0)
                SendMessage(LB_SETSEL, TRUE, at);
        }
    } else {
        int at;
        if (!entry(value, at))
            return 0;
        SendMessage(LB_SETCURSEL, at);
    }
    ReportSelectionChange(*this, info);
    return 1;
}

int ListSelectionAnswer(CListBox &box, CWinScriptCommmadInfo &info, bool multi)
{
    if (!info.interp)
        return 0;
    bool byText = FlagGiven(info, "-string");
    std::string out;
    if (multi) {
        for (int i : box.GetSelectedItems())
            AppendListElement(out, byText ? box.GetText(i) : std::to_string(i));
    } else if (int i = box.GetCurSel(); i >= 0) {
        out = byText ? box.GetText(i) : std::to_string(i);
    }
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

void ReportSelectionChange(CListBox &box, CWinScriptCommmadInfo &info)
{
    // as a user's selection: the notification goes to the parent, which
    // hands it back to the list
    if (!FlagGiven(info, "-noevent"))
        if (CWnd *p = box.GetParent())
            p->SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), LBN_SELCHANGE), (LPARAM)box.m_hWnd);
}

int CWinScriptList::ListSelectionGet(CWinScriptCommmadInfo &info)
{
    return ListSelectionAnswer(*this, info, IsMultiSelecting());
}

BOOL CWinScriptList::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    if (msg == WM_COMMAND && (HIWORD(w) == LBN_SELCHANGE || HIWORD(w) == LBN_DBLCLK)) {
        *result = 0;
        RouteCallback(HIWORD(w) == LBN_SELCHANGE ? "selchange" : "dblclk");
        return TRUE;
    }
    return CListBox::OnChildNotify(msg, w, l, result);
}

// ---------------------------------------------------------------- entry colours
// The entry named by "-index"; false, with the message, when there is none.
bool CWinScriptList::indexGiven(CWinScriptCommmadInfo &info, int &index)
{
    index = -1;
    ExtractIntValue(info, "-index", &index);
    if (index >= 0 && index < GetCount())
        return true;
    std::string m = "invalid item index " + std::to_string(index);
    Tcl_SetResult(info.interp, (char *)m.c_str(), TCL_VOLATILE);
    return false;
}

int CWinScriptList::ListItemPropertySet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    int index;
    if (!interp || !indexGiven(info, index))
        return 0;
    CWinScriptColoredListBoxItem *rec = Record(index);
    bool changed = false;
    for (auto [option, out] : {std::pair<const char *, COLORREF *> {"-background", &rec->bg}, {"-foreground", &rec->fg}}) {
        CString name;
        if (!ExtractStringValue(info, option, &name))
            continue;
        COLORREF c = GetColorrefFromString(name);
        if (c == (COLORREF)-1) {
            Tcl_AppendResult(interp, "invalid color: ", name.c_str(), nullptr);
            break;
        }
        changed |= *out != c;
        *out = c;
    }
    if (changed)
        Invalidate();
    return 1;
}

int CWinScriptList::ListItemPropertyGet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    int index;
    if (!interp || !indexGiven(info, index))
        return 0;
    CWinScriptColoredListBoxItem *rec = RecordOf(index);
    COLORREF fg = rec ? rec->fg : GetSysColor(COLOR_WINDOWTEXT), bg = rec ? rec->bg : GetSysColor(COLOR_WINDOW);
    std::string out;
    if (FlagGiven(info, "-foreground"))
        out = ColorName(fg);
    else if (FlagGiven(info, "-background"))
        out = ColorName(bg);
    Tcl_SetResult(interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptList::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    std::string colors;
    for (int i = 0, n = GetCount(); i < n; i++) {
        CWinScriptColoredListBoxItem *rec = RecordOf(i);
        AppendListElement(colors, rec ? ColorName(rec->fg) + " " + ColorName(rec->bg) : "");
    }
    out.emplace_back("colors", colors);
    out.emplace_back("orderable", orderable_ ? "1" : "0");
    out.emplace_back("dragging", dragging_ ? "1" : "0");
}

// ---------------------------------------------------------------- drawing
void CWinScriptList::OnPaint(CDC *dc)
{
    CListBox::OnPaint(dc);
    if (!customColors_ && !expandTabs_)
        return;
    // the entries drawn again, each in the colours of its record
    RECT client;
    GetClientRect(&client);
    bool enabled = IsWindowEnabled();
    TEXTMETRIC tm {};
    dc->GetTextMetrics(&tm);
    int tab = 8 * std::max<LONG>(1, tm.tmAveCharWidth);
    for (int i = (int)SendMessage(LB_GETTOPINDEX), n = GetCount(); i < n; i++) {
        RECT row;
        if (SendMessage(LB_GETITEMRECT, i, (LPARAM)&row) == (LRESULT)LB_ERR || row.bottom > client.bottom - 1)
            break;
        if (enabled && SendMessage(LB_GETSEL, i) > 0)
            continue;  // the highlight the list drew stays
        CWinScriptColoredListBoxItem *rec = RecordOf(i);
        COLORREF fg = enabled ? GetSysColor(COLOR_WINDOWTEXT) : RGB(128, 128, 128), bg = GetSysColor(COLOR_WINDOW);
        if (rec) {
            fg = rec->fg;
            bg = rec->bg;
        }
        if (fg == bg)
            fg = RGB(192, 192, 192);
        dc->FillSolidRect(row, bg);
        std::string text = GetText(i);
        int x = (int)row.left + 2;
        int top = (int)row.top + (expandTabs_ ? 1 : 0);
        // each tab goes on to the next multiple of eight average characters
        for (size_t from = 0; from <= text.size();) {
            size_t to = expandTabs_ ? text.find('\t', from) : std::string::npos;
            std::string part = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
            dc->DrawText(part.c_str(), RECT {x, top, row.right, row.bottom}, DT_NOPREFIX, fg);
            if (to == std::string::npos)
                break;
            int w = (int)dc->GetTextExtent(part.c_str()).cx;
            x = (int)row.left + 2 + ((x - (int)row.left - 2 + w) / tab + 1) * tab;
            from = to + 1;
        }
    }
}

// ---------------------------------------------------------------- reordering
int CWinScriptList::rowAt(int y)
{
    int h = std::max(1, (int)SendMessage(LB_GETITEMHEIGHT));
    int i = (int)SendMessage(LB_GETTOPINDEX) + (y - 2 < 0 ? -1 : (y - 2) / h);
    return std::clamp(i, 0, std::max(0, GetCount() - 1));
}

// Moves the entry at `from` to `to` past its neighbours one at a time; its
// text, its colour record and the selection go with it.
void CWinScriptList::moveEntry(int from, int to)
{
    int n = GetCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    std::string text = GetText(from);
    LRESULT data = SendMessage(LB_GETITEMDATA, from);
    SendMessage(LB_DELETESTRING, from);
    int at = to >= GetCount() ? (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text.c_str())
                              : (int)SendMessage(LB_INSERTSTRING, to, (LPARAM)text.c_str());
    SendMessage(LB_SETITEMDATA, at, data);
    SendMessage(LB_SETCURSEL, at);
}

// Escape during a drag undoes it: the entry goes back where it started.
// The key is taken here, before the dialog would see it as Cancel.
BOOL CWinScriptList::PreTranslateMessage(MSG *msg)
{
    if (dragging_ && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        dragging_ = false;
        ReleaseCapture();
        moveEntry(GetCurSel(), dragOrigin_);
        SendMessage(LB_SETCURSEL, dragOrigin_);
        return TRUE;
    }
    return CListBox::PreTranslateMessage(msg);
}

LRESULT CWinScriptList::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // with multiple selection each click toggles its entry
        if (GetStyle() & LBS_MULTIPLESEL)
            w |= MK_CONTROL;
        LRESULT r = CListBox::WindowProc(msg, w, l);
        int sel = GetCurSel();
        if (orderable_ && !IsMultiSelecting() && sel >= 0 && rowAt((short)HIWORD(l)) == sel) {
            dragging_ = true;
            dragOrigin_ = lastDrag_ = sel;
            SetCapture();
        }
        return r;
    }
    case WM_MOUSEMOVE:
        if (dragging_) {
            int to = rowAt((short)HIWORD(l));
            if (to != lastDrag_) {
                moveEntry(lastDrag_, to);
                lastDrag_ = to;
            }
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
        }
        break;
    default:
        break;
    }
    return CListBox::WindowProc(msg, w, l);
}
