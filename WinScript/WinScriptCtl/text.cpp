// Text fields (with a rolling length limit for log windows) and the frame
// and rectangle decorations.
#include "winscriptctl.h"

#include <algorithm>

namespace {
WinScriptOptionRow g_textOptions[] = {
    {"-initial", OPT_STRING, 0, 0},  {"-readonly", OPT_FLAG, 0, 0},  {"-noautohscroll", OPT_FLAG, 0, 0},
    {"-hscroll", OPT_FLAG, 0, 0},    {"-autovscroll", OPT_FLAG, 0, 0}, {"-vscroll", OPT_FLAG, 0, 0},
    {"-password", OPT_FLAG, 0, 0},   {"-wantenter", OPT_FLAG, 0, 0}, {"-linkvar", OPT_STRING, 0, 0},
    {"-multiline", OPT_FLAG, 0, 0},  {"-textlimit", OPT_INT, 0, 0},
};
// the style bit of each flag of the creation
const struct {
    const char *flag;
    DWORD style;
} g_textStyles[] = {
    {"-readonly", ES_READONLY}, {"-hscroll", WS_HSCROLL},   {"-autovscroll", ES_AUTOVSCROLL},
    {"-vscroll", WS_VSCROLL},   {"-password", ES_PASSWORD}, {"-wantenter", ES_WANTRETURN},
};

enum : DWORD {
    SS_BLACKRECT = 4, SS_GRAYRECT = 5, SS_WHITERECT = 6, SS_BLACKFRAME = 7, SS_GRAYFRAME = 8, SS_WHITEFRAME = 9,
    SS_TYPEMASK = 0x1F, SS_SUNKEN = 0x1000,
};
// the colour flags, shared by frames and rectangles
WinScriptOptionRow g_rectOptions[] = {{"-gray", OPT_FLAG, 0, 0}, {"-white", OPT_FLAG, 0, 0}, {"-black", OPT_FLAG, 0, 0}};
WinScriptOptionRow g_frameOptions[] = {{"-gray", OPT_FLAG, 0, 0}, {"-white", OPT_FLAG, 0, 0}, {"-black", OPT_FLAG, 0, 0}};
}  // namespace

// ---------------------------------------------------------------- text fields
CWinScriptText::CWinScriptText()
{
    using T = CWinScriptText;
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::TextSelectionSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::TextSelectionGet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::TextPropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::TextPropertyGet>);
    SetServiceCallback(this, "controlTextInsert", CtlService<T, &T::TextTextInsert>);
    SetServiceCallback(this, "controlTextSet", CtlService<T, &T::TextTextSet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::TextTextSet>);
}

void CWinScriptText::RegisterTextType()
{
    unsigned t = RegisterControlType("text", [] { return (CWinScriptCtrlHelper *)new CWinScriptText; }, g_textOptions);
    if (!t)
        return;
    WinScriptRegisterValue("controlSelectionSet", t, 1);
    WinScriptRegisterOption("controlPropertySet", t, "-readonly", OPT_INT, 0);
    WinScriptRegisterOption("controlPropertyGet", t, "-readonly", OPT_FLAG, 0);
    for (const char *o : {"-top", "-bottom", "-cursor"})
        WinScriptRegisterOption("controlTextInsert", t, o, OPT_FLAG, 0);
    WinScriptRegisterValue("controlTextInsert", t, 1);
}

void CWinScriptText::DeleteObject() { DeleteControl(this, this); }

int CWinScriptText::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = styles_ | ES_AUTOHSCROLL | WS_BORDER;
    for (auto &f : g_textStyles)
        if (FlagGiven(info, f.flag))
            style |= f.style;
    if (FlagGiven(info, "-noautohscroll"))
        style &= ~(DWORD)ES_AUTOHSCROLL;
    if (FlagGiven(info, "-multiline")) {
        style = (style & ~(DWORD)ES_AUTOHSCROLL) | ES_MULTILINE;
        ExtractIntValue(info, "-textlimit", &m_nTextLimit);
        m_nTextLimit = std::max(0, m_nTextLimit);
    }
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    CString initial;
    ExtractStringValue(info, "-initial", &initial);
    RECT r = ControlRect(this);
    if (!CreateEx(WS_EX_CLIENTEDGE, "EDIT", initial, style, r, parent, ctrlId_))
        return 0;
    SetWindowText(initial);
    AdoptWindow(this, this, parent);
    m_bTextCreated = 1;
    return 1;
}

BOOL CWinScriptText::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    if (msg == WM_COMMAND && (HIWORD(w) == EN_CHANGE || HIWORD(w) == EN_UPDATE)) {
        *result = 0;
        // the initial text is no change
        if (HIWORD(w) == EN_CHANGE && m_bTextCreated)
            RouteCallback("textchanged");
        return TRUE;
    }
    return CEdit::OnChildNotify(msg, w, l, result);
}

// A context menu is the script's ("contextmenu"), not the field's own.
LRESULT CWinScriptText::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    return ScriptMenuMessage(this, this, msg, w, l) ? 0 : CEdit::WindowProc(msg, w, l);
}

BOOL CWinScriptText::OnCommand(WPARAM w, LPARAM l)
{
    return ScriptMenuMessage(this, this, WM_COMMAND, w, l) || CEdit::OnCommand(w, l);
}

int CWinScriptText::TextSelectionSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    std::vector<std::string> range;
    if (!info.interp || !value || !SplitTclList(info.interp, value, range) || range.size() < 2)
        return 0;
    int a, b;
    if (Tcl_GetInt(nullptr, range[0].c_str(), &a) != TCL_OK || Tcl_GetInt(nullptr, range[1].c_str(), &b) != TCL_OK)
        return 0;
    SendMessage(EM_SETSEL, a, b);
    SetFocus();
    return 1;
}

int CWinScriptText::TextSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    std::string out = "{" + std::to_string(a) + " " + std::to_string(b) + "}";
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

int CWinScriptText::TextPropertySet(CWinScriptCommmadInfo &info)
{
    int ro = -1;
    if (info.interp && ExtractIntValue(info, "-readonly", &ro) && (ro == 0 || ro == 1))
        SendMessage(EM_SETREADONLY, ro);
    return 1;
}

int CWinScriptText::TextPropertyGet(CWinScriptCommmadInfo &info)
{
    if (info.interp && FlagGiven(info, "-readonly"))
        Tcl_SetResult(info.interp, (char *)((GetStyle() & ES_READONLY) ? "1" : "0"), TCL_STATIC);
    return 1;
}

// The limit counts characters, as the field's selection does: a text beyond
// ASCII is cut between its characters, never inside one.
std::string CWinScriptText::fitToLimit(const std::string &text)
{
    int limit = m_nTextLimit;
    if (limit <= 0)
        return text;
    CString now = GetWindowText();
    int n = Tcl_NumUtfChars(text.c_str(), (int)text.size()), c = Tcl_NumUtfChars(now, -1);
    if (n > limit) {
        SendMessage(EM_SETSEL, 0, -1);
        SendMessage(EM_REPLACESEL, FALSE, (LPARAM)"");
        const char *last = Tcl_UtfAtIndex(text.c_str(), n - limit);
        // (a cut between the halves of a character beyond the 16-bit range
        // drops its first half: the second goes too)
        const unsigned char *u = (const unsigned char *)last;
        if (last > text.c_str() + 2 && u[0] == 0xED && (u[1] & 0xF0) == 0xB0 && u[-3] == 0xED && (u[-2] & 0xF0) == 0xA0)
            last = Tcl_UtfNext(last);
        return last;
    }
    if (c + n > limit) {  // the oldest text goes
        SendMessage(EM_SETSEL, 0, c + n - limit);
        SendMessage(EM_REPLACESEL, FALSE, (LPARAM)"");
    }
    return text;
}

int CWinScriptText::TextTextInsert(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    bool top = FlagGiven(info, "-top"), bottom = FlagGiven(info, "-bottom"), cursor = FlagGiven(info, "-cursor");
    if (top && bottom && cursor) {
        Tcl_SetResult(info.interp, (char *)"invalid combination of options used.", TCL_STATIC);
        return 0;
    }
    std::string text = fitToLimit(value);
    if (!cursor) {
        int at = top ? 0 : 0x7FFFFFFF;
        SendMessage(EM_SETSEL, at, at);
        SendMessage(EM_SCROLLCARET);
    }
    SendMessage(EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
    if (!cursor) {
        SendMessage(EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
        SendMessage(EM_SCROLLCARET);
    }
    return 1;
}

int CWinScriptText::TextTextSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    if (m_nTextLimit <= 0) {
        SetWindowText(value);
    } else {
        // after a removal the value goes before what is left
        std::string text = fitToLimit(value);
        SendMessage(EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
    }
    SendMessage(EM_SETSEL, 0, 0);
    SendMessage(EM_SCROLLCARET);
    return 1;
}

void CWinScriptText::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("textlimit", std::to_string(m_nTextLimit));
}

// ---------------------------------------------------------------- frames and rectangles
void CWinScriptRectangle::RegisterFrameType()
{
    RegisterControlType("frame", [] { return (CWinScriptCtrlHelper *)new CWinScriptRectangle(1); }, g_frameOptions);
}
void CWinScriptRectangle::RegisterRectangleType()
{
    RegisterControlType("rectangle", [] { return (CWinScriptCtrlHelper *)new CWinScriptRectangle(2); }, g_rectOptions);
}

void CWinScriptRectangle::DeleteObject() { DeleteControl(this, this); }

int CWinScriptRectangle::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    if (m_nRectKind != 1 && m_nRectKind != 2)
        return 1;
    DWORD style = (styles_ & ~(DWORD)WS_TABSTOP) | SS_SUNKEN;
    bool gray = FlagGiven(info, "-gray"), white = FlagGiven(info, "-white"), black = FlagGiven(info, "-black");
    int given = gray + white + black;
    // exactly one colour, or none (grey); two or three give a bare edge
    if (given <= 1) {
        bool frame = m_nRectKind == 1;
        style |= white ? (frame ? SS_WHITEFRAME : SS_WHITERECT)
                 : black ? (frame ? SS_BLACKFRAME : SS_BLACKRECT)
                         : (frame ? SS_GRAYFRAME : SS_GRAYRECT);
    }
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    RECT r = ControlRect(this);
    if (!Create("STATIC", "", style, r, parent, 0xFFFF))
        return 0;
    AdoptWindow(this, this, parent);
    return 1;
}

int CWinScriptRectangle::WindowPositionSet(CWinScriptCommmadInfo &info)
{
    int r = CWinScriptCtrlHelper::WindowPositionSet(info);
    Invalidate();
    return r;
}
int CWinScriptRectangle::WindowSizeSet(CWinScriptCommmadInfo &info)
{
    int r = CWinScriptCtrlHelper::WindowSizeSet(info);
    Invalidate();
    return r;
}

void CWinScriptRectangle::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    DWORD type = GetStyle() & SS_TYPEMASK;
    // the sunken edge: dark above and left, light below and right
    dc->FrameRect3d(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT in {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    COLORREF c;
    switch (type) {
    case SS_BLACKRECT: case SS_BLACKFRAME: c = RGB(0, 0, 0); break;
    case SS_GRAYRECT: case SS_GRAYFRAME: c = RGB(128, 128, 128); break;
    case SS_WHITERECT: case SS_WHITEFRAME: c = RGB(255, 255, 255); break;
    default: return;
    }
    if (type <= SS_WHITERECT)
        dc->FillSolidRect(in, c);
    else
        dc->FrameRect3d(in, c, c);
}

void CWinScriptRectangle::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("kind", std::to_string(m_nRectKind));
}
