// The coloured static in its colour-text and meter modes, and the progress
// meter built on the meter mode.
#include "winscriptctl.h"

#include <algorithm>

namespace {
COLORREF complement(COLORREF c) { return RGB(255 - (c & 0xFF), 255 - ((c >> 8) & 0xFF), 255 - ((c >> 16) & 0xFF)); }

WinScriptOptionRow g_progressOptions[] = {
    {"-title", OPT_STRING, 0, 0}, {"-left", OPT_FLAG, 0, 0}, {"-center", OPT_FLAG, 0, 0}, {"-right", OPT_FLAG, 0, 0},
};
}  // namespace

// ---------------------------------------------------------------- coloured static
void CWinScriptColorStatic::SetColors(COLORREF back, COLORREF fore)
{
    if (back != (COLORREF)-1)
        m_crBack = back;
    if (fore != (COLORREF)-1) {
        m_crFore = fore;
        m_crForeInverse = complement(fore);
    }
    if (m_strShown.IsEmpty())
        m_strShown = GetWindowText();
    m_bColorMode = 1;
    m_bMeterMode = 0;
    Invalidate();
}

void CWinScriptColorStatic::SetColorRect(int barRight, const char *text)
{
    m_bMeterMode = 1;
    m_bColorMode = 0;
    RECT r;
    GetClientRect(&r);
    m_rcBar = RECT {r.left + 2, r.top + 2, std::min<LONG>(r.right - 2, barRight), r.bottom - 2};
    if (text && m_strShown != text)
        m_strShown = text;
    Invalidate();
    UpdateWindow();
}

void CWinScriptColorStatic::SetWindowTextA(const char *text)
{
    if (!m_bColorMode && !m_bMeterMode) {
        SetWindowText(text);
        return;
    }
    m_strShown = text;
    Invalidate();
}
CString CWinScriptColorStatic::GetWindowTextA() const
{
    return !m_bColorMode && !m_bMeterMode ? GetWindowText() : m_strShown;
}

void CWinScriptColorStatic::OnPaint(CDC *dc)
{
    if (m_bMeterMode)
        DrawMeter(dc);
    else if (m_bColorMode)
        DrawColorText(dc);
    else
        CStatic::OnPaint(dc);
}

void CWinScriptColorStatic::DrawColorText(CDC *dc)
{
    RECT r, r1;
    GetClientRect(&r);
    r1 = RECT {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc->FillSolidRect(r1, GetSysColor(COLOR_BTNFACE));
    if (m_crBack != (COLORREF)-1)
        dc->FillSolidRect(r1, m_crBack);
    DWORD a = GetStyle() & 3;
    UINT align = a == SS_RIGHT ? 2 : a == SS_CENTER ? 1 : 0;
    COLORREF fore = !IsWindowEnabled()          ? GetSysColor(COLOR_GRAYTEXT)
                    : m_crFore != (COLORREF)-1 ? m_crFore
                                               : GetSysColor(COLOR_BTNTEXT);
    dc->DrawText(m_strShown, r1, align, fore);
}

// The frame sunken, the text, the bar over it, and the part of the text on
// the bar again in the complementary colour.
void CWinScriptColorStatic::DrawMeter(CDC *dc)
{
    RECT r, r1;
    GetClientRect(&r);
    r1 = RECT {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    CWnd *parent = GetParent();
    if (parent && parent->GetFont())
        dc->SelectObject(CFont::FromHandle(parent->GetFont()));
    int x = (int)r.left + 1;
    if (m_bCenterText)
        x = (int)r.left + ((int)(r.right - r.left) - (int)dc->GetTextExtent(m_strShown).cx) / 2;
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    dc->FrameRect3d(r1, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF fore = m_crFore != (COLORREF)-1 ? m_crFore : GetSysColor(COLOR_BTNTEXT);
    // a meter without a colour of its own shows its bar in the highlight colour
    COLORREF bar = m_crBack != (COLORREF)-1 ? m_crBack : GetSysColor(COLOR_HIGHLIGHT);
    RECT text {x, r.top, r.right, r.bottom};
    dc->DrawText(m_strShown, text, DT_NOPREFIX, fore);
    if (m_rcBar.right > m_rcBar.left) {
        dc->FillSolidRect(m_rcBar, bar);
        dc->DrawText(m_strShown, RECT {x, r.top, std::max<LONG>(x, m_rcBar.right), r.bottom}, DT_NOPREFIX,
                     complement(fore));
    }
}

// ---------------------------------------------------------------- progress meter
CWinScriptProgressMeter::CWinScriptProgressMeter()
{
    using T = CWinScriptProgressMeter;
    SetServiceCallback(this, "controlStructureSet", CtlService<T, &T::MeterStructureSet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::MeterTextSet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::MeterPropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::MeterPropertyGet>);
}

void CWinScriptProgressMeter::RegisterProgressMeterType()
{
    unsigned t = RegisterControlType(
        "progressmeter", [] { return (CWinScriptCtrlHelper *)new CWinScriptProgressMeter; }, g_progressOptions);
    if (!t)
        return;
    for (const char *o : {"-background", "-foreground"}) {
        WinScriptRegisterOption("controlPropertySet", t, o, OPT_STRING, 0);
        WinScriptRegisterOption("controlPropertyGet", t, o, OPT_FLAG, 0);
    }
}

void CWinScriptProgressMeter::DeleteObject() { DeleteControl(this, this); }

int CWinScriptProgressMeter::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    CString text;
    ExtractStringValue(info, "-title", &text);
    bool left = FlagGiven(info, "-left"), center = FlagGiven(info, "-center"), right = FlagGiven(info, "-right");
    DWORD style = (styles_ & ~(DWORD)WS_TABSTOP) | SS_SIMPLE;
    if (center && !left && !right)
        style |= SS_CENTER;
    else if (right && !left && !center)
        style |= SS_RIGHT;
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    RECT r {pos_.x, pos_.y, pos_.x + size_.cx, pos_.y + size_.cy};
    // the identifier is the static's "no identifier": a meter sends nothing
    if (!Create("STATIC", text, style, r, parent, 0xFFFF))
        return 0;
    AssociatedWindow() = m_hWnd;
    AssociatedCWnd() = this;
    if (CFont *f = ChooseFontA())
        SetFont(f->m_hObject, TRUE);
    m_bMeterMode = 1;
    SetWindowTextA(text);
    m_bCenterText = center;
    UpdateWindow();
    return 1;
}

int CWinScriptProgressMeter::MeterTextSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    std::vector<std::string> elems;
    if (!SplitTclList(info.interp, value, elems) || elems.empty()) {
        Tcl_SetResult(info.interp, (char *)"invalid usage.  operation failed!", TCL_STATIC);
        return 0;
    }
    int percent = atoi(elems[0].c_str());
    RECT w;
    GetWindowRect(&w);
    int width = (int)(w.right - w.left) - 2;
    SetColorRect(width * percent / 100, (elems[0] + "%").c_str());
    return 1;
}

int CWinScriptProgressMeter::MeterPropertySet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    COLORREF c[2] = {(COLORREF)-1, (COLORREF)-1};
    const char *options[2] = {"-background", "-foreground"};
    for (int i = 0; i < 2; i++) {
        CString v;
        if (!ExtractStringValue(info, options[i], &v))
            continue;
        c[i] = GetColorrefFromString(v);
        if (c[i] == (COLORREF)-1) {
            Tcl_AppendResult(info.interp, "invalid color.", nullptr);
            return 0;
        }
    }
    SetColors(c[0], c[1]);
    // the colours stay with the meter: it goes on showing its bar
    m_bMeterMode = 1;
    m_bColorMode = 0;
    return 1;
}

int CWinScriptProgressMeter::MeterPropertyGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    std::string out = FlagGiven(info, "-foreground")   ? ColorName(m_crFore)
                      : FlagGiven(info, "-background") ? ColorName(m_crBack)
                                                       : std::string();
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptProgressMeter::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("shown", m_strShown.str());
    out.emplace_back("barright", std::to_string(m_rcBar.right));
}
