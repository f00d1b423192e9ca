// The tab control type: tabs appended by script, the current one read and
// set, the user's choice reported.
#include "winscriptctl.h"

#include <algorithm>

namespace {
// each creation flag and its style (none for the defaults it names)
const struct {
    const char *flag;
    DWORD style;
} g_tabFlags[] = {
    {"-bottom", TCS_BOTTOM},     {"-buttons", TCS_BUTTONS},     {"-fixedwidth", TCS_FIXEDWIDTH},
    {"-hottrack", TCS_HOTTRACK}, {"-multiline", TCS_MULTILINE}, {"-singleline", 0},
    {"-tabs", 0},                {"-tooltips", TCS_TOOLTIPS},   {"-vertical", TCS_VERTICAL},
};
// Not const, because RegisterControlType writes each option's number into the last field.
WinScriptOptionRow g_optnTypeInfo[] = {
    {"-bottom", OPT_FLAG, 0, 0},    {"-buttons", OPT_FLAG, 0, 0},    {"-fixedwidth", OPT_FLAG, 0, 0},
    {"-hottrack", OPT_FLAG, 0, 0},  {"-multiline", OPT_FLAG, 0, 0},  {"-singleline", OPT_FLAG, 0, 0},
    {"-tabs", OPT_FLAG, 0, 0},      {"-tooltips", OPT_FLAG, 0, 0},   {"-vertical", OPT_FLAG, 0, 0},
};
// the stubs reach the services through the virtual table
int ssTabsAdd(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *t = dynamic_cast<CWinScriptTabCtrl *>(h);
    return t ? t->ControlTabsAdd(i) : 0;
}
}  // namespace

CWinScriptTabCtrl::CWinScriptTabCtrl()
{
    using T = CWinScriptTabCtrl;
    SetServiceCallback(this, "controlTabsAdd", ssTabsAdd);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::ControlSelectionGet>);
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::ControlSelectionSet>);
}

void CWinScriptTabCtrl::RegisterTabType()
{
    unsigned t = RegisterControlType("tab", [] { return (CWinScriptCtrlHelper *)new CWinScriptTabCtrl; }, g_optnTypeInfo);
    if (!t)
        return;
    // Registered first, because the value below is attached to the command by its name.
    RegisterCtrlCommand("controlTabsAdd", nullptr);
    WinScriptRegisterValue("controlTabsAdd", t, 1);
    WinScriptRegisterOption("controlSelectionSet", t, "-string", OPT_FLAG, 0);
    WinScriptRegisterValue("controlSelectionSet", t, 1);
    WinScriptRegisterOption("controlSelectionGet", t, "-string", OPT_FLAG, 0);
}

// The control is its own helper, so one object is passed twice: its window is destroyed, then the
// object deleted, and no member may be used after this call.
void CWinScriptTabCtrl::DeleteObject() { DeleteControl(this, this); }

int CWinScriptTabCtrl::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = styles_;
    // The styles add up. A flag with style 0 clears nothing, so -tabs together with -buttons still
    // gives buttons.
    for (auto &f : g_tabFlags)
        if (FlagGiven(info, f.flag))
            style |= f.style;
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    if (!Create(style, ControlRect(this), parent, ctrlId_))
        return 0;
    AssociatedWindow() = m_hWnd;
    AssociatedCWnd() = this;
    if (CFont *f = ChooseFontA())
        SetFont(f->m_hObject, TRUE);
    return 1;
}

// Notifications the tab control sends its parent come back here. Only the finished change is
// routed to the script, but both codes are answered here and kept from the base class.
BOOL CWinScriptTabCtrl::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    auto *nm = (NMHDR *)l;
    if (msg == WM_NOTIFY && nm && (nm->code == TCN_SELCHANGE || nm->code == TCN_SELCHANGING)) {
        *result = 0;  // a change is always allowed
        if (nm->code == TCN_SELCHANGE)
            RouteCallback("tabchange");
        return TRUE;
    }
    return CTabCtrl::OnChildNotify(msg, w, l, result);
}

// Reads a label through a 500 byte buffer, so a longer one comes back cut. An index without a tab
// gives an empty string.
std::string CWinScriptTabCtrl::TabText(int i)
{
    char buf[500];
    TCITEM it {TCIF_TEXT, 0, 0, buf, (int)sizeof buf, 0, 0};
    return SendMessage(TCM_GETITEM, i, (LPARAM)&it) ? std::string(buf) : std::string();
}

int CWinScriptTabCtrl::ControlTabsAdd(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    std::vector<std::string> names;
    if (!info.interp || !value || !SplitTclList(info.interp, value, names))
        return 0;
    // Counted once before the loop: with 2 tabs present, three new names go to positions 2, 3 and
    // 4.
    int n = (int)SendMessage(TCM_GETITEMCOUNT);
    for (size_t i = 0; i < names.size(); i++) {
        TCITEM it {TCIF_TEXT, 0, 0, names[i].data(), 0, 0, 0};
        SendMessage(TCM_INSERTITEM, n + (int)i, (LPARAM)&it);
    }
    return 1;
}

// Without a current tab the index form gives -1 and the -string form an empty string.
int CWinScriptTabCtrl::ControlSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    int cur = (int)SendMessage(TCM_GETCURSEL);
    std::string out = FlagGiven(info, "-string") ? (cur >= 0 ? TabText(cur) : std::string()) : std::to_string(cur);
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

// Sets the current tab without a "tabchange".
int CWinScriptTabCtrl::ControlSelectionSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value || !*value)
        return 0;
    int at = -1;
    if (FlagGiven(info, "-string")) {
        // The search stops at the first match, so of two tabs with the same label the one with the
        // lower index is chosen.
        for (int i = 0, n = (int)SendMessage(TCM_GETITEMCOUNT); i < n && at < 0; i++)
            if (TabText(i) == value)
                at = i;
    } else if (Tcl_GetInt(info.interp, value, &at) != TCL_OK) {
        return 0;
    }
    // An unknown label, or the index -1, leaves the current tab as it is and still returns 1.
    if (at != -1)
        SendMessage(TCM_SETCURSEL, at);
    return 1;
}

void CWinScriptTabCtrl::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    std::string tabs, rects;
    for (int i = 0, n = (int)SendMessage(TCM_GETITEMCOUNT); i < n; i++) {
        AppendListElement(tabs, TabText(i));
        // Written as left, top, width and height: a tab from 2 to 62 across gets the width 60.
        RECT r = GetItemRect(i);
        AppendListElement(rects, std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                     std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    }
    out.emplace_back("tabs", tabs);
    out.emplace_back("tabrects", rects);
    out.emplace_back("current", std::to_string(SendMessage(TCM_GETCURSEL)));
}

LRESULT CWinScriptTabCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_ERASEBKGND)
        return OnEraseBkgnd((CDC *)w);
    return CTabCtrl::WindowProc(msg, w, l);
}

// The background in the face colour everywhere but under the visible
// controls of the same parent that lie on the tab control: scripts place
// the controls of each page over it, and this paint must not cover them
// (a hidden one is painted over).
BOOL CWinScriptTabCtrl::OnEraseBkgnd(CDC *dc)
{
    CWnd *parent = GetParent();
    if (!parent || !dc)
        return FALSE;
    RECT own;
    GetWindowRect(&own);
    std::vector<RECT> spared;
    for (CWnd *s = parent->GetWindow(GW_CHILD); s; s = s->GetWindow(GW_HWNDNEXT)) {
        if (s == this || !s->IsWindowVisible())
            continue;
        RECT r;
        s->GetWindowRect(&r);
        // Screen coordinates become relative to the tab control: with its corner at 100, 50, a
        // control from 120, 90 to 200, 110 is spared from 20, 40 to 100, 60.
        spared.push_back(RECT {r.left - own.left, r.top - own.top, r.right - own.left, r.bottom - own.top});
    }
    RECT c;
    GetClientRect(&c);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // row by row, the spans that no spared rectangle covers
    for (long y = c.top; y < c.bottom; y++) {
        std::vector<std::pair<long, long>> cut;
        for (auto &r : spared)
            if (y >= r.top && y < r.bottom && r.right > c.left && r.left < c.right)
                cut.emplace_back(std::max(r.left, c.left), std::min(r.right, c.right));
        // Sorted by left edge, so one pass from left to right finds the gaps: in a row from 0 to
        // 200, cuts of 20 to 100 and 60 to 150 leave 0 to 20 and 150 to 200 to fill.
        std::sort(cut.begin(), cut.end());
        long x = c.left;
        for (auto &k : cut) {
            if (k.first > x)
                dc->FillSolidRect(RECT {x, y, k.first, y + 1}, face);
            // The larger end is kept, so a rectangle inside an earlier one does not move x back:
            // after 20 to 100, a cut of 40 to 60 leaves x at 100.
            x = std::max(x, k.second);
        }
        if (x < c.right)
            dc->FillSolidRect(RECT {x, y, c.right, y + 1}, face);
    }
    return TRUE;
}
