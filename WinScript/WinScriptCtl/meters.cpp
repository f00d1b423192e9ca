// The coloured static in its colour-text and meter modes, and the progress
// meter built on the meter mode.
#include "winscriptctl.h"

#include <algorithm>

namespace {
COLORREF complement(COLORREF c) { return RGB(255 - (c & 0xFF), 255 - ((c >> 8) & 0xFF), 255 - ((c >> 16) & 0xFF)); }

WinScriptOptionRow g_progressOptions[] = {
    {"-title", OPT_STRING, 0, 0}, {"-left", OPT_FLAG, 0, 0}, {"-center", OPT_FLAG, 0, 0}, {"-right", OPT_FLAG, 0, 0},
};
WinScriptOptionRow g_meterOptions[] = {
    {"-initial", OPT_STRING, 0, 0}, {"-title", OPT_STRING, 0, 0}, {"-left", OPT_FLAG, 0, 0},
    {"-center", OPT_FLAG, 0, 0},    {"-right", OPT_FLAG, 0, 0},
};

void registerColorProperties(unsigned type)
{
    for (const char *o : {"-background", "-foreground"}) {
        WinScriptRegisterOption("controlPropertySet", type, o, OPT_STRING, 0);
        WinScriptRegisterOption("controlPropertyGet", type, o, OPT_FLAG, 0);
    }
}

// the style of both meters: one alignment flag alone counts
DWORD meterStyle(CWinScriptCommmadInfo &info, DWORD styles)
{
    bool left = FlagGiven(info, "-left"), center = FlagGiven(info, "-center"), right = FlagGiven(info, "-right");
    DWORD style = (styles & ~(DWORD)WS_TABSTOP) | SS_SIMPLE;
    if (center && !left && !right)
        style |= SS_CENTER;
    else if (right && !left && !center)
        style |= SS_RIGHT;
    return style;
}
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

// The window's text set from outside (controlTextSet goes to the window
// itself) is what a label in colours shows from then on: else it would go
// on painting the text it had when its colours were set.
LRESULT CWinScriptColorStatic::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    LRESULT r = CStatic::WindowProc(msg, w, l);
    if (msg == WM_SETTEXT && m_bColorMode && !m_bMeterMode) {
        m_strShown = l ? (const char *)l : "";
        Invalidate();
    }
    return r;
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
    // one line centred up and down with SS_CENTERIMAGE, else from the top
    RECT text = r;
    if (!(GetStyle() & 0x200 /* SS_CENTERIMAGE */))
        text.bottom = std::min<LONG>(r.bottom, r.top + dc->GetTextExtent(m_strShown).cy);
    dc->DrawText(m_strShown, text, align, fore);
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
    if (t)
        registerColorProperties(t);
}

void CWinScriptProgressMeter::DeleteObject() { DeleteControl(this, this); }

int CWinScriptProgressMeter::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    CString text;
    ExtractStringValue(info, "-title", &text);
    DWORD style = meterStyle(info, styles_);
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    RECT r = ControlRect(this);
    // the identifier is the static's "no identifier": a meter sends nothing
    if (!Create("STATIC", text, style, r, parent, 0xFFFF))
        return 0;
    AssociatedWindow() = m_hWnd;
    AssociatedCWnd() = this;
    if (CFont *f = ChooseFontA())
        SetFont(f->m_hObject, TRUE);
    m_bMeterMode = 1;
    SetWindowTextA(text);
    m_bCenterText = FlagGiven(info, "-center");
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

bool ColorOptions(CWinScriptCommmadInfo &info, COLORREF &back, COLORREF &fore)
{
    back = fore = (COLORREF)-1;
    for (auto [option, out] : {std::pair<const char *, COLORREF *> {"-background", &back}, {"-foreground", &fore}}) {
        CString v;
        if (!CWinScriptHelper::ExtractStringValue(info, option, &v))
            continue;
        *out = GetColorrefFromString(v);
        if (*out == (COLORREF)-1) {
            Tcl_AppendResult(info.interp, "invalid color.", nullptr);
            return false;
        }
    }
    return true;
}

int AnswerColor(CWinScriptCommmadInfo &info, COLORREF back, COLORREF fore)
{
    if (!info.interp)
        return 0;
    std::string out = FlagGiven(info, "-foreground")   ? ColorName(fore)
                      : FlagGiven(info, "-background") ? ColorName(back)
                                                       : std::string();
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

int CWinScriptProgressMeter::MeterPropertySet(CWinScriptCommmadInfo &info)
{
    COLORREF back, fore;
    if (!info.interp || !ColorOptions(info, back, fore))
        return 0;
    SetColors(back, fore);
    // the colours stay with the meter: it goes on showing its bar
    m_bMeterMode = 1;
    m_bColorMode = 0;
    return 1;
}

int CWinScriptProgressMeter::MeterPropertyGet(CWinScriptCommmadInfo &info) { return AnswerColor(info, m_crBack, m_crFore); }

void CWinScriptProgressMeter::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("shown", m_strShown.str());
    out.emplace_back("barright", std::to_string(m_rcBar.right));
}

// ---------------------------------------------------------------- meter
CWinScriptMeter::CWinScriptMeter() : m_crText(GetSysColor(COLOR_BTNTEXT)), m_crTextInverse(complement(m_crText))
{
    using T = CWinScriptMeter;
    SetServiceCallback(this, "controlStructureSet", CtlService<T, &T::MeterStructureSet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::MeterTextSet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::MeterPropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::MeterPropertyGet>);
}

void CWinScriptMeter::RegisterMeterType()
{
    unsigned t = RegisterControlType("meter", [] { return (CWinScriptCtrlHelper *)new CWinScriptMeter; }, g_meterOptions);
    if (!t)
        return;
    WinScriptRegisterValue("controlStructureSet", t, 1);
    registerColorProperties(t);
}

void CWinScriptMeter::DeleteObject() { DeleteControl(this, this); }

int CWinScriptMeter::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = meterStyle(info, styles_);
    CString text;
    if (!ExtractStringValue(info, "-title", &text))
        ExtractStringValue(info, "-initial", &text);
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    RECT r = ControlRect(this);
    if (!Create("STATIC", "", style, r, parent, ctrlId_))
        return 0;
    EnableWindow(FALSE);  // it takes no input
    AssociatedWindow() = m_hWnd;
    AssociatedCWnd() = this;
    if (CFont *f = ChooseFontA())
        SetFont(f->m_hObject, TRUE);
    SetWindowTextA(text);
    m_bCenter = FlagGiven(info, "-center");
    // a creation text of three elements gives the three labels
    if (!text.IsEmpty())
        SetStructure(info.interp, text);
    UpdateWindow();
    return 1;
}

int CWinScriptMeter::WindowPositionSet(CWinScriptCommmadInfo &info)
{
    int r = CWinScriptCtrlHelper::WindowPositionSet(info);
    Invalidate();
    return r;
}
int CWinScriptMeter::WindowSizeSet(CWinScriptCommmadInfo &info)
{
    int r = CWinScriptCtrlHelper::WindowSizeSet(info);
    Invalidate();
    return r;
}

void CWinScriptMeter::SetWindowTextA(const char *text)
{
    m_strLabel3 = text;
    SetWindowText("");
    Invalidate();
}

int CWinScriptMeter::SetStructure(Tcl_Interp *interp, const char *list)
{
    std::vector<std::string> e;
    if (SplitTclList(interp ? interp : interp_, list, e) && e.size() == 3) {
        m_strLabel1 = e[0];
        m_strLabel2 = e[1];
        m_strLabel3 = e[2];
        Invalidate();
    }
    return 0;
}

int CWinScriptMeter::SetValues(Tcl_Interp *interp, const char *list)
{
    std::vector<std::string> e;
    if (!SplitTclList(interp ? interp : interp_, list, e) || e.size() != 4)
        return 0;
    m_strLabel1 = e[0];
    m_strLabel2 = e[1];
    m_strLabel3 = e[2];
    int mn, mx, v;
    if (Tcl_GetInt(nullptr, e[2].c_str(), &mn) == TCL_OK && Tcl_GetInt(nullptr, e[1].c_str(), &mx) == TCL_OK &&
        Tcl_GetInt(nullptr, e[3].c_str(), &v) == TCL_OK) {
        m_nMin = mn;
        m_nMax = mx;
        m_nValue = std::min(v, mx);
    }
    Invalidate();
    return 0;
}

int CWinScriptMeter::MeterStructureSet(CWinScriptCommmadInfo &info)
{
    if (info.interp && info.ValueItem(0))
        SetStructure(info.interp, info.ValueItem(0));
    return 1;
}
int CWinScriptMeter::MeterTextSet(CWinScriptCommmadInfo &info)
{
    if (info.interp && info.ValueItem(0))
        SetValues(info.interp, info.ValueItem(0));
    return 1;
}

int CWinScriptMeter::MeterPropertySet(CWinScriptCommmadInfo &info)
{
    COLORREF back, fore;
    if (!info.interp || !ColorOptions(info, back, fore))
        return 0;
    if (back != (COLORREF)-1)
        m_crBar = back;
    if (fore != (COLORREF)-1) {
        m_crText = fore;
        m_crTextInverse = complement(fore);
    }
    Invalidate();
    return 1;
}

int CWinScriptMeter::MeterPropertyGet(CWinScriptCommmadInfo &info) { return AnswerColor(info, m_crBar, m_crText); }

// The labels under the bar, the sunken box above them, the bar from its
// left to the value's place, and the text inside in two colours.
void CWinScriptMeter::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    CWnd *parent = GetParent();
    if (parent && parent->GetFont())
        dc->SelectObject(CFont::FromHandle(parent->GetFont()));
    TEXTMETRIC tm {};
    dc->GetTextMetrics(&tm);
    int charWt = std::max<LONG>(1, tm.tmAveCharWidth), charHt = (int)(tm.tmHeight + tm.tmExternalLeading);
    m_rcBar = RECT {c.left + 2, c.top + 2, c.right - 2, c.bottom - 2};
    long barEnd = m_rcBar.left;
    if (m_nMax)
        barEnd = m_rcBar.left + (long)((unsigned)m_nValue * (unsigned)(m_rcBar.right - m_rcBar.left) / (unsigned)m_nMax);
    barEnd = std::min<long>(barEnd, c.right - 1);
    dc->FillSolidRect(c, GetSysColor(COLOR_BTNFACE));
    RECT in {c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    int y = (int)in.bottom - charHt - 2;
    if (y < in.top)
        y = (int)c.top;
    m_rcBar.bottom = in.bottom - charHt - 4;
    dc->DrawText(m_strLabel1, RECT {in.left + 1, y, in.right, in.bottom}, DT_NOPREFIX, text);
    int l2 = (int)in.right - charWt * ((int)m_strLabel2.str().size() + 1) - charWt;
    dc->DrawText(m_strLabel2, RECT {l2, y, in.right - 2, in.bottom}, DT_NOPREFIX | 2, text);
    RECT f {in.left + 1, in.top + 1, in.right - 1, y - 1};
    dc->FrameRect3d(f, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    // the box
    RECT j {f.left + 1, f.top + 1, f.right - 1, f.bottom - 1};
    barEnd = std::min<long>(barEnd, f.right - 1);
    int x = (int)f.left + 1;
    if (m_bCenter)
        x = (int)f.left + ((int)(f.right - f.left) - (int)dc->GetTextExtent(m_strLabel3).cx) / 2;
    dc->FillSolidRect(j, GetSysColor(COLOR_BTNFACE));
    RECT inside {x, f.top, f.right, f.bottom};
    dc->DrawText(m_strLabel3, inside, DT_NOPREFIX, m_crText);
    if (barEnd > m_rcBar.left && m_rcBar.bottom > m_rcBar.top) {
        dc->FillSolidRect(RECT {m_rcBar.left, m_rcBar.top, barEnd, m_rcBar.bottom}, m_crBar);
        dc->DrawText(m_strLabel3, RECT {x, f.top, std::max<long>(x, barEnd), f.bottom}, DT_NOPREFIX, m_crTextInverse);
    }
    m_rcBar.right = barEnd;
}

void CWinScriptMeter::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    std::string labels;
    for (const CString *l : {&m_strLabel1, &m_strLabel2, &m_strLabel3})
        AppendListElement(labels, l->str());
    out.emplace_back("labels", labels);
    out.emplace_back("values", std::to_string(m_nMin) + " " + std::to_string(m_nMax) + " " + std::to_string(m_nValue));
    out.emplace_back("barright", std::to_string(m_rcBar.right));
}

// ---------------------------------------------------------------- animation
namespace {
WinScriptOptionRow g_animateOptions[] = {
    {"-center", OPT_FLAG, 0, 0}, {"-transparent", OPT_FLAG, 0, 0}, {"-autoplay", OPT_FLAG, 0, 0},
    {"-avifile", OPT_STRING, 0, 0},
};
}  // namespace

CWinScriptAnimateCtrl::CWinScriptAnimateCtrl()
{
    using T = CWinScriptAnimateCtrl;
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::AnimationPropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::AnimationPropertyGet>);
}

void CWinScriptAnimateCtrl::RegisterAnimateCtrlType()
{
    unsigned t = RegisterControlType(
        "animation", [] { return (CWinScriptCtrlHelper *)new CWinScriptAnimateCtrl; }, g_animateOptions);
    if (t)
        WinScriptRegisterOption("controlPropertySet", t, "-playstate", OPT_INT, 0);
}

void CWinScriptAnimateCtrl::DeleteObject() { DeleteControl(this, this); }

int CWinScriptAnimateCtrl::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    DWORD style = styles_;
    const std::pair<const char *, DWORD> flags[] = {
        {"-center", ACS_CENTER}, {"-transparent", ACS_TRANSPARENT}, {"-autoplay", ACS_AUTOPLAY}};
    for (auto &f : flags)
        if (FlagGiven(info, f.first))
            style |= f.second;
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    RECT r = ControlRect(this);
    if (!Create(style, r, parent, ctrlId_))
        return 0;
    AssociatedWindow() = m_hWnd;
    AssociatedCWnd() = this;
    CString clip;
    int ok = 1;
    if (ExtractStringValue(info, "-avifile", &clip) && !clip.IsEmpty())
        ok = (int)SendMessage(ACM_OPEN, 0, (LPARAM)clip.c_str());
    if (CFont *f = ChooseFontA())
        SetFont(f->m_hObject, TRUE);
    // a clip that cannot be read fails the creation, with its name
    if (!ok && info.interp) {
        Tcl_AppendResult(info.interp, "unable to open the video clip \"", clip.c_str(), "\"", nullptr);
        refused_ = 1;
    }
    return ok;
}

// A context menu is the script's; the commands of its items come here.
LRESULT CWinScriptAnimateCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    return ScriptMenuMessage(this, this, msg, w, l) ? 0 : CAnimateCtrl::WindowProc(msg, w, l);
}

int CWinScriptAnimateCtrl::AnimationPropertySet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    int state = -1;
    ExtractIntValue(info, "-playstate", &state);
    if (state == 1)
        SendMessage(ACM_PLAY, (WPARAM)-1, MAKELPARAM(0, 0xFFFF));
    else if (state == 0)
        SendMessage(ACM_STOP);
    else
        Tcl_SetResult(info.interp, (char *)"invalid value for playstate, should be 1 or 0.", TCL_STATIC);
    return 1;
}

void CWinScriptAnimateCtrl::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("clip", clip_);
    out.emplace_back("frames", std::to_string(frames_));
    out.emplace_back("playing", playing_ ? "1" : "0");
    out.emplace_back("frame", std::to_string(frame_));
}
