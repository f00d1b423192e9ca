// The toggle button and the colour picker: one owner-drawn button class in
// two kinds. The toggle changes its state when it is pressed; the picker
// opens its palette when it is clicked and takes the colour chosen there.
#include "colorbutton.h"
#include "winapi/ownerdraw.h"

#include <algorithm>

namespace {
WinScriptOptionRow g_optnToggle[] = {
    {"-foregroundcolor", OPT_STRING, 0, 0}, {"-backgroundcolor", OPT_STRING, 0, 0},
    {"-disabledcolor", OPT_STRING, 0, 0},   {"-nofocusrect", OPT_FLAG, 0, 0},
    {"-newgroup", OPT_FLAG, 0, 0},
};
WinScriptOptionRow g_optnPicker[] = {
    {"-minimumset", OPT_FLAG, 0, 0},
    {"-nocustom", OPT_FLAG, 0, 0},
};
const DWORD kOwnerDrawCentred = BS_OWNERDRAW | 0x300 /* BS_CENTER */ | 0xC00 /* BS_VCENTER */;
const char *const kCustomLabel = "Custom...";

COLORREF colourOption(CWinScriptCommmadInfo &info, const char *option, COLORREF fallback)
{
    CString name;
    if (!CWinScriptHelper::ExtractStringValue(info, option, &name) || name.IsEmpty())
        return fallback;
    COLORREF c = GetColorrefFromString(name);
    if (c != (COLORREF)-1)
        return c;
    if (info.interp)
        Tcl_AppendResult(info.interp, "invalid color: \"", name.c_str(), "\" using default color.", nullptr);
    return fallback;
}
void frame(CBitmapDC *dc, RECT &r, COLORREF tl, COLORREF br)
{
    dc->Draw3dRect(r, tl, br);
}
void shrink(RECT &r, int by) { r = RECT {r.left + by, r.top + by, r.right - by, r.bottom - by}; }
}  // namespace

CWinScriptColorButton::CWinScriptColorButton(unsigned kind)
    : m_nKind(kind), m_crText(GetSysColor(COLOR_BTNTEXT)), m_crFace(GetSysColor(COLOR_BTNFACE)),
      m_crDisabledText(GetSysColor(COLOR_BTNTEXT)), m_crValue(GetSysColor(COLOR_BTNFACE))
{
    using T = CWinScriptColorButton;
    SetServiceCallback(this, "controlCheckSet", CtlService<T, &T::ControlCheckSet>);
    SetServiceCallback(this, "controlChecked", CtlService<T, &T::ControlChecked>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::TogglePropertySet>);
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::ColorSelectionSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::ColorSelectionGet>);
}

void CWinScriptColorButton::RegisterToggleButtonType()
{
    unsigned t = RegisterControlType("togglebutton", [] { return (CWinScriptCtrlHelper *)new CWinScriptColorButton(kToggle); },
                                     g_optnToggle);
    if (!t)
        return;
    WinScriptRegisterValue("controlCheckSet", t, 1);
    // the state set without the click's event; the service reads it
    WinScriptRegisterOption("controlCheckSet", t, "-noevent", OPT_FLAG, 0);
    WinScriptRegisterOption("controlPropertySet", t, "-focusrect", OPT_INT, 0);
}

void CWinScriptColorButton::RegisterColorPickerType()
{
    unsigned t = RegisterControlType("colorpicker", [] { return (CWinScriptCtrlHelper *)new CWinScriptColorButton(kPicker); },
                                     g_optnPicker);
    if (!t)
        return;
    WinScriptRegisterOption("controlSelectionSet", t, "-string", OPT_FLAG, 0);
    WinScriptRegisterValue("controlSelectionSet", t, 1);
    WinScriptRegisterOption("controlSelectionGet", t, "-string", OPT_FLAG, 0);
    WinScriptRegisterOption("controlPropertySet", t, "-buttoncolor", OPT_STRING, 0);
}

void CWinScriptColorButton::DeleteObject()
{
    // an open palette reports to its picker: it goes first
    if (CWinScriptColorPopup::s_open && CWinScriptColorPopup::s_open->m_pButton == this)
        CWinScriptColorPopup::s_open->DestroyWindow();
    DeleteControl(this, this);
}

int CWinScriptColorButton::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    int result = m_nKind == kToggle ? ControlCreateToggleButton(info) : ControlCreateColorPicker(info);
    if (FixedFont() && IsWindow(m_hWnd))
        SendMessage(WM_SETFONT, (WPARAM)GetGlobalFixedFont()->m_hObject, TRUE);
    return result;
}

int CWinScriptColorButton::ControlCreateToggleButton(CWinScriptCommmadInfo &info)
{
    DWORD style = styles_ | kOwnerDrawCentred | (FlagGiven(info, "-newgroup") ? (DWORD)WS_GROUP : 0u);
    m_bNoFocusRect = FlagGiven(info, "-nofocusrect");
    m_crFace = colourOption(info, "-backgroundcolor", m_crFace);
    m_crDisabledText = colourOption(info, "-disabledcolor", m_crDisabledText);
    m_crText = colourOption(info, "-foregroundcolor", m_crText);
    CString text;
    ExtractStringValue(info, "-title", &text);
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    if (!Create("BUTTON", text, style, ControlRect(this), parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, parent);
    return 1;
}

int CWinScriptColorButton::ControlCreateColorPicker(CWinScriptCommmadInfo &info)
{
    m_bPicker = 1;
    m_bMinimumSet = FlagGiven(info, "-minimumset");
    m_bNoCustom = FlagGiven(info, "-nocustom");
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    if (!Create("BUTTON", "", styles_ | kOwnerDrawCentred, ControlRect(this), parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, parent);
    SetColor(RGB(255, 0, 0));
    SetButtonSize();
    return 1;
}

void CWinScriptColorButton::SetColor(COLORREF c)
{
    m_crValue = c;
    if (IsWindow(m_hWnd)) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CWinScriptColorButton::SetButtonSize()
{
    int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
    int a = std::max(GetSystemMetrics(SM_CXHTHUMB), 5 * ex), b = std::max(GetSystemMetrics(SM_CYVTHUMB), 5 * ey);
    int s = std::max(a, b) + 1;
    RECT r;
    GetWindowRect(&r);
    GetParent()->ScreenToClient(&r);
    int w = std::max((int)(r.right - r.left), 2 * s + 2 * ex), h = s + 2 * ey;
    MoveWindow(r.left, r.top, w, h, TRUE);
    m_rcDropArrow = RECT {w - s - ex, ey, w - ex, h - ey};
}

void CWinScriptColorButton::notifyParent(UINT msg, COLORREF c)
{
    if (CWnd *p = GetParent())
        p->SendMessage(msg, c, ctrlId_);
}

LRESULT CWinScriptColorButton::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_COLOR_SELENDOK: return OnSelEndOK((COLORREF)w);
    case WM_COLOR_SELENDCANCEL: return OnSelEndCancel((COLORREF)w);
    case WM_COLOR_SELCHANGE: return OnSelChange((COLORREF)w);
    case WM_KEYDOWN:
        // Space is the keyboard's press of the button: a toggle changes its
        // state on it as on a press of the mouse, before the click is told,
        // so the script never hears a click that left the state as it was
        if (w != VK_SPACE || m_bPicker)
            break;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (IsWindowEnabled()) {
            // the press is drawn as a selection: a toggle changes state now,
            // not when the button is released
            CBitmapDC scratch;
            CBitmap bmp;
            scratch.CreateCompatibleDC((CDC *)nullptr);
            bmp.CreateBitmap(1, 1, 1, 32, nullptr);
            scratch.SelectObject(&bmp);
            RECT r;
            GetClientRect(&r);
            DRAWITEMSTRUCT di {ODT_BUTTON, ctrlId_, 0, ODA_SELECT, ODS_SELECTED | ODS_FOCUS, m_hWnd, &scratch, r, 0};
            DrawItem(&di);
            Invalidate(TRUE);
        }
        break;
    default: break;
    }
    return CButton::WindowProc(msg, w, l);
}

BOOL CWinScriptColorButton::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        OnClicked();
        *result = 0;
        return TRUE;
    }
    return CButton::OnChildNotify(msg, w, l, result);
}

void CWinScriptColorButton::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    if (r.right <= 0 || r.bottom <= 0)
        return;
    DrawFaceBuffered(dc, r, nullptr, [&](CBitmapDC &mem, const RECT &) {
        UINT state = (GetFocus() == this ? ODS_FOCUS : 0u) | (IsWindowEnabled() ? 0u : ODS_DISABLED);
        DRAWITEMSTRUCT di {ODT_BUTTON, ctrlId_, 0, ODA_DRAWENTIRE, state, m_hWnd, &mem, r, 0};
        DrawItem(&di);
    });
    if (!m_bPicker) {
        // the memory DC holds no fonts: the label goes straight on top, in
        // the rectangle the drawing left for it, centred, from its top, in
        // the script's "-foregroundcolor" (its "-disabledcolor" while
        // disabled), the button text's colour unless it gave one: a fixed
        // yellow could not be read on the default face
        RECT t = r;
        shrink(t, m_bNoFocusRect ? 1 : 4);
        t.right -= 1;
        t.bottom -= 1;
        CSize e = dc->GetTextExtent(GetWindowText());
        dc->DrawText(GetWindowText(), RECT {t.left, t.top, t.right, t.top + e.cy}, 1,
                     IsWindowEnabled() ? m_crText : m_crDisabledText);
    }
}

void CWinScriptColorButton::DrawItem(DRAWITEMSTRUCT *item)
{
    if (m_bPicker)
        DrawItemColorPicker(item);
    else
        DrawItemToggleButton(item);
}

void CWinScriptColorButton::DrawItemToggleButton(DRAWITEMSTRUCT *item)
{
    if ((item->itemAction & ODA_SELECT) && (item->itemState & ODS_SELECTED))
        m_nChecked = m_nChecked ? 0 : 1;
    CBitmapDC *dc = item->hDC;
    RECT r = item->rcItem;
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    if (!m_bNoFocusRect) {
        // the frame follows the "-focusrect" property, not the keyboard focus
        if (m_nFocusFrame == 1) {
            frame(dc, r, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNTEXT));
            shrink(r, 1);
            frame(dc, r, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNTEXT));
            shrink(r, 2);
        } else {
            shrink(r, 3);
        }
    }
    bool down = m_nChecked != 0;
    frame(dc, r, GetSysColor(down ? COLOR_BTNTEXT : COLOR_BTNHIGHLIGHT), GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNTEXT));
    shrink(r, 1);
    frame(dc, r, GetSysColor(down ? COLOR_BTNSHADOW : COLOR_BTNFACE), GetSysColor(down ? COLOR_BTNFACE : COLOR_BTNSHADOW));
    r.right -= 1;
    r.bottom -= 1;
    dc->FillSolidRect(r, m_crFace);
}

void CWinScriptColorButton::DrawItemColorPicker(DRAWITEMSTRUCT *item)
{
    CBitmapDC *dc = item->hDC;
    int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
    RECT a = m_rcDropArrow;
    dc->FillSolidRect(a, GetSysColor(COLOR_BTNFACE));
    dc->DrawEdge(&a, EDGE_RAISED, BF_RECT);
    // a downward black triangle in the middle of the arrow box
    int midX = a.left + (a.right - a.left) / 2, midY = a.top + (a.bottom - a.top) / 2;
    int tip = a.bottom - 2 * ex - 1, k = tip - midY + 1, d = ((a.bottom - a.top) - 4 * ey - k) / 2;
    POINT arrow[] = {{midX, tip - d}, {a.left + 2 * ey, midY - d}, {a.right - 2 * ey - 1, midY - d}, {midX, tip - d}};
    CBrush *oldBrush = dc->SelectStockBrush(BLACK_BRUSH);
    CPen *oldPen = dc->SelectStockPen(BLACK_PEN);
    dc->Polygon(arrow, 4);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);

    RECT s = item->rcItem;
    dc->DrawEdge(&s, EDGE_SUNKEN, BF_RECT);
    s = RECT {s.left + ex, s.top + ey, s.right - ex, s.bottom - ey};
    s.right -= m_rcDropArrow.right - m_rcDropArrow.left;
    dc->FillSolidRect(s, m_crValue);
    if (item->itemState & ODS_FOCUS) {
        shrink(s, 1);
        dc->DrawFocusRect(&s);
    }
}

void CWinScriptColorButton::OnClicked()
{
    if (m_nKind == kPicker)
        OnClickedColorPicker();
    RouteCallback("buttonclick");
}

void CWinScriptColorButton::OnClickedColorPicker()
{
    RECT r;
    GetWindowRect(&r);
    // the palette deletes itself when it closes; one that cannot open
    // leaves the picker as it was
    const char *label = m_bNoCustom ? "" : kCustomLabel;
    auto *popup = new CWinScriptColorPopup(CPoint(r.left, r.bottom), m_crValue, this, label);
    if (!popup->Create(CPoint(r.left, r.bottom), m_crValue, this, label))
        delete popup;
    notifyParent(WM_COLOR_DROPDOWN, m_crValue);
}

int CWinScriptColorButton::OnSelEndOK(COLORREF c)
{
    notifyParent(WM_COLOR_CLOSEUP, c);
    notifyParent(WM_COLOR_SELENDOK, c);
    if (c != m_crValue) {
        SetColor(c);
        notifyParent(WM_COLOR_SELCHANGE, c);
    }
    RouteCallback("selchange");
    return 1;
}

int CWinScriptColorButton::OnSelEndCancel(COLORREF c)
{
    SetColor(c);
    notifyParent(WM_COLOR_CLOSEUP, c);
    notifyParent(WM_COLOR_SELENDCANCEL, c);
    return 1;
}

// the highlight moving in the palette does not show on the button
int CWinScriptColorButton::OnSelChange(COLORREF) { return 1; }

int CWinScriptColorButton::ControlCheckSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!value || (value[0] != '0' && value[0] != '1'))
        return 0;
    m_nChecked = value[0] == '1';
    Invalidate(TRUE);
    if (FlagGiven(info, "-noevent"))
        return 1;
    SetFocus();
    RouteCallback("buttonclick");
    return 1;
}

int CWinScriptColorButton::ControlChecked(CWinScriptCommmadInfo &info)
{
    if (info.interp)
        Tcl_SetResult(info.interp, (char *)(m_nChecked ? "1" : "0"), TCL_STATIC);
    return 1;
}

int CWinScriptColorButton::TogglePropertySet(CWinScriptCommmadInfo &info)
{
    if (!WindowPropertySet(info) || !info.interp)
        return 0;
    if (m_bPicker) {
        CString name;
        if (!ExtractStringValue(info, "-buttoncolor", &name))
            return 0;
        COLORREF c = GetColorrefFromString(name);
        if (c == (COLORREF)-1) {
            Tcl_AppendResult(info.interp, "invalid color.", name.c_str(), nullptr);
            return 0;
        }
        SetColor(c);
        return 1;
    }
    int frameOn = 0;
    if (!ExtractIntValue(info, "-focusrect", &frameOn) || (frameOn != 0 && frameOn != 1))
        return 0;
    m_nFocusFrame = frameOn;
    Invalidate(TRUE);
    return 1;
}

int CWinScriptColorButton::ColorSelectionSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    if (FlagGiven(info, "-string")) {
        COLORREF c = GetColorrefFromString(value);
        if (c == (COLORREF)-1) {
            Tcl_AppendResult(info.interp, "invalid color.", nullptr);
            return 0;
        }
        SetColor(c);
        return 1;
    }
    std::vector<std::string> parts;
    if (!SplitTclList(info.interp, value, parts) || parts.size() != 3)
        return 0;
    int rgb[3];
    for (int i = 0; i < 3; i++)
        if (Tcl_GetInt(info.interp, parts[(size_t)i].c_str(), &rgb[i]) != TCL_OK || rgb[i] < 0 || rgb[i] > 255) {
            Tcl_AppendResult(info.interp, "invalid RGB values specified", nullptr);
            return 0;
        }
    SetColor(RGB(rgb[0], rgb[1], rgb[2]));
    return 1;
}

int CWinScriptColorButton::ColorSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    std::string out = FlagGiven(info, "-string")
                          ? GetStringFromColorref(m_crValue).str()
                          : std::to_string(GetRValue(m_crValue)) + " " + std::to_string(GetGValue(m_crValue)) + " " +
                                std::to_string(GetBValue(m_crValue));
    Tcl_SetResult(info.interp, (char *)out.c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptColorButton::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    auto rgb = [](COLORREF c) {
        return std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " + std::to_string(GetBValue(c));
    };
    out.emplace_back("kind", m_bPicker ? "colorpicker" : "togglebutton");
    out.emplace_back("checked", std::to_string(m_nChecked));
    out.emplace_back("color", rgb(m_crValue));
    out.emplace_back("face", rgb(m_crFace));
    out.emplace_back("focusframe", std::to_string(m_nFocusFrame));
    out.emplace_back("droparrow", std::to_string(m_rcDropArrow.left) + " " + std::to_string(m_rcDropArrow.top) + " " +
                                      std::to_string(m_rcDropArrow.right) + " " + std::to_string(m_rcDropArrow.bottom));
    CWinScriptColorPopup *p = CWinScriptColorPopup::s_open;
    bool mine = p && p->m_pButton == this;
    out.emplace_back("popup", mine ? std::to_string(p->m_rcPopup.left) + " " + std::to_string(p->m_rcPopup.top) + " " +
                                         std::to_string(p->m_rcPopup.right - p->m_rcPopup.left) + " " +
                                         std::to_string(p->m_rcPopup.bottom - p->m_rcPopup.top)
                                   : std::string());
    out.emplace_back("hot", mine ? std::to_string(p->m_nHotRow) + " " + std::to_string(p->m_nHotColumn) : std::string());
    out.emplace_back("tip", mine ? p->m_tipCtrl.ShownText() : std::string());
    out.emplace_back("customheight", mine ? std::to_string(p->m_rcCustomLabel.bottom - p->m_rcCustomLabel.top) : std::string());
}
