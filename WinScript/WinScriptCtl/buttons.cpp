// Buttons (push, menu and help buttons, check boxes, radio buttons, group
// boxes) and labels with optional colours.
#include "winscriptctl.h"

namespace {
// The two button values are pairs of bits: 0x300 is BS_LEFT and BS_RIGHT together, 0xC00 is BS_TOP
// and BS_BOTTOM together.
enum : DWORD { BS_CENTER = 0x300, BS_VCENTER = 0xC00, SS_CENTERIMAGE = 0x200 };

// WindowCreate asks for the first row as "-defaultbutton", without the bar.
WinScriptOptionRow g_buttonOptions[] = {
    {"-default|button", OPT_FLAG, 0, 0}, {"-helpbutton", OPT_FLAG, 0, 0},  {"-menubutton", OPT_FLAG, 0, 0},
    {"-bitmap", OPT_FLAG, 0, 0},         {"-normalbmp", OPT_STRING, 0, 0}, {"-downbmp", OPT_STRING, 0, 0},
    {"-focusbmp", OPT_STRING, 0, 0},     {"-mousefocusbmp", OPT_STRING, 0, 0}, {"-disabledbmp", OPT_STRING, 0, 0},
};
WinScriptOptionRow g_boolOptions[] = {{"-auto", OPT_FLAG, 0, 0}, {"-newgroup", OPT_FLAG, 0, 0}};
WinScriptOptionRow g_choiceOptions[] = {{"-auto", OPT_FLAG, 0, 0}, {"-newgroup", OPT_FLAG, 0, 0}};
WinScriptOptionRow g_labelOptions[] = {
    {"-left", OPT_FLAG, 0, 0},     {"-center", OPT_FLAG, 0, 0},  {"-right", OPT_FLAG, 0, 0},
    {"-title", OPT_STRING, 0, 0}, {"-vcenter", OPT_FLAG, 0, 0},
};

// Every button type takes "-noevent" on controlCheckSet: a script that
// sets a state without running the button's callback says so.
void registerCheckSet(unsigned type, int values)
{
    // `values` is 1 for check boxes and radio buttons and 0 for push buttons and group boxes,
    // which then get the option without a registered value.
    WinScriptRegisterOption("controlCheckSet", type, "-noevent", OPT_FLAG, 0);
    if (values)
        WinScriptRegisterValue("controlCheckSet", type, values);
}

// Makes one argument-free function for each kind, the form RegisterControlType takes. There is
// none for kMenu: a menu button starts as kPush and changes kind in WindowCreate.
template <int Kind> CWinScriptCtrlHelper *buttonCreate() { return new CWinScriptButton(Kind); }

}  // namespace

// ---------------------------------------------------------------- buttons
CWinScriptButton::CWinScriptButton(int kind) : m_nButtonKind(kind)
{
    // The handlers are bound for each object and for every kind, while the options they read are
    // registered once for each type.
    SetServiceCallback(this, "controlCheckSet", CtlService<CWinScriptButton, &CWinScriptButton::ControlCheckSet>);
    SetServiceCallback(this, "controlChecked", CtlService<CWinScriptButton, &CWinScriptButton::ControlChecked>);
    SetServiceCallback(this, "controlPropertySet", CtlService<CWinScriptButton, &CWinScriptButton::ButtonPropertySet>);
}

void CWinScriptButton::RegisterBoolType()
{
    // An id of 0 means the type was not registered, so its options are left out as well.
    if (unsigned t = RegisterControlType("boolean", buttonCreate<kCheck>, g_boolOptions))
        registerCheckSet(t, 1);
}
void CWinScriptButton::RegisterGroupType()
{
    if (unsigned t = RegisterControlType("group", buttonCreate<kGroup>, nullptr, 0))
        registerCheckSet(t, 0);
}
void CWinScriptButton::RegisterButtonType()
{
    if (unsigned t = RegisterControlType("button", buttonCreate<kPush>, g_buttonOptions)) {
        // Registered for push buttons alone, though ButtonPropertySet is bound for all kinds.
        WinScriptRegisterOption("controlPropertySet", t, "-defaultbutton", OPT_INT, 0);
        registerCheckSet(t, 0);
    }
}
void CWinScriptButton::RegisterChoiceType()
{
    if (unsigned t = RegisterControlType("choice", buttonCreate<kRadio>, g_choiceOptions))
        registerCheckSet(t, 1);
}

void CWinScriptButton::DeleteObject() { DeleteControl(this, this); }

// Turns the kind and the options into a window style, then creates the window. Returns 0 when the
// base class or Create fails, and 1 without any window when there is no valid parent.
int CWinScriptButton::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    CString text;
    ExtractStringValue(info, "-title", &text);
    DWORD style = styles_;
    // `v` starts at 0, so an option that was not given reads as false.
    auto flag = [&](const char *o) {
        int v = 0;
        ExtractBoolValue(info, o, &v);
        return v != 0;
    };
    switch (m_nButtonKind) {
    case kGroup:
        // A group box is only a frame, so the keyboard must not stop at it.
        style = (style & ~(DWORD)WS_TABSTOP) | BS_GROUPBOX;
        break;
    case kCheck:
    case kRadio: {
        bool radio = m_nButtonKind == kRadio;
        // With -auto Windows changes the check mark on a click by itself. Without it the mark
        // stays as it is until the script sets it through controlCheckSet.
        style |= flag("-auto") ? (radio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX) : (radio ? BS_RADIOBUTTON : BS_CHECKBOX);
        // WS_GROUP starts a new group; automatic radio buttons clear only the others of their own
        // group.
        if (flag("-newgroup"))
            style |= WS_GROUP;
        break;
    }
    default: {
        bool isDefault = flag("-defaultbutton");
        style |= BS_CENTER | BS_VCENTER | (isDefault ? (DWORD)BS_DEFPUSHBUTTON : 0u);
        // Tested before -bitmap, so a button given both options is a menu button and loads no
        // pictures. The changed kind is what OnPaint and OnClicked go by.
        if (flag("-menubutton")) {
            m_nButtonKind = kMenu;
            // The button type is a number in the low bits, not a set of flags, so the old type is
            // cleared before BS_OWNERDRAW goes in. This also removes BS_DEFPUSHBUTTON.
            style = (style & ~(DWORD)BS_TYPEMASK) | BS_OWNERDRAW;
        }
        else if (flag("-bitmap")) {
            // a picture for each state; without a readable normal picture
            // the button is a plain push button with its text
            auto file = [&](const char *o) {
                CString v;
                ExtractStringValue(info, o, &v);
                return std::string(v.c_str());
            };
            std::string normal = file("-normalbmp"), down = file("-downbmp"), focus = file("-focusbmp"),
                        disabled = file("-disabledbmp"), mouse = file("-mousefocusbmp");
            // The pointers lead into the named strings above, which live until LoadBitmaps has
            // returned.
            auto orNull = [](const std::string &f) { return f.empty() ? nullptr : f.c_str(); };
            if (!normal.empty() && LoadBitmaps(normal.c_str(), orNull(down), orNull(focus), orNull(disabled), orNull(mouse)))
                style = (style & ~(DWORD)BS_TYPEMASK) | BS_OWNERDRAW;
            else
                style &= ~(DWORD)BS_TYPEMASK;
        }
        // OnClicked knows a help button by this id alone.
        if (flag("-helpbutton"))
            ctrlId_ = ID_HELP;
        // IDOK is the command a dialog sends for the Enter key. It is set last, so it replaces
        // ID_HELP when both options are given.
        if (isDefault)
            ctrlId_ = IDOK;
        break;
    }
    }
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    RECT r = ControlRect(this);
    if (!Create("BUTTON", text, style, r, parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, parent);
    return 1;
}

// Takes the click that Windows sends to the parent as WM_COMMAND, with the notification code in
// the high word of `w`. Other notifications go on to CButton.
BOOL CWinScriptButton::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        OnClicked();
        *result = 0;
        return TRUE;
    }
    return CButton::OnChildNotify(msg, w, l, result);
}

void CWinScriptButton::OnClicked()
{
    // A help button asks its parent for help and never runs the script's buttonclick callback.
    if (ctrlId_ == ID_HELP) {
        if (parentHelper_)
            parentHelper_->ShowHelp(parentHelper_->HelpID());
        return;
    }
    // What is needed after the callback is copied to locals first. The callback may delete this
    // object, so no member may be read until IsWindow has shown that the window still exists.
    Tcl_Interp *interp = interp_;
    HWND self = m_hWnd;
    bool menu = m_nButtonKind == kMenu;
    // Emptied before the callback, so a name left from an earlier click can't open a menu again.
    // The callback asks for a menu by setting this variable.
    if (menu && interp)
        Tcl_SetVar(interp, "gMenuToShow", "", TCL_GLOBAL_ONLY);
    RouteCallback("buttonclick");
    // the callback may have removed the button
    if (!menu || !interp || !IsWindow(self))
        return;
    const char *name = Tcl_GetVar(interp, "gMenuToShow", TCL_GLOBAL_ONLY);
    if (!name || !*name)
        return;
    // Copied because the string belongs to the Tcl variable, which scripts run from the menu could
    // change before the name is used again below.
    std::string menuName = name;
    RECT r;
    GetWindowRect(&r);
    // The point is the button's top right corner in screen coordinates.
    ProcessContextMenu(menuName.c_str(), self, CPoint(r.right, r.top));
    // The menu is deleted after use, so the callback has to provide it again for each click.
    DeleteMenuFromName(menuName.c_str());
}

CWinScriptButton::~CWinScriptButton() { FreeBitmaps(); }

void CWinScriptButton::FreeBitmaps()
{
    // each distinct picture once: the states without one share the normal one
    for (CDib **b : {&m_hbmDown, &m_hbmFocus, &m_hbmDisabled, &m_hbmMouseFocus}) {
        if (*b != m_hbmNormal)
            delete *b;
        *b = nullptr;
    }
    delete m_hbmNormal;
    m_hbmNormal = nullptr;
}

// Returns 0 with all pictures empty when the normal one can't be read. Failures of the others are
// not reported. The pictures of an earlier call are freed first.
int CWinScriptButton::LoadBitmaps(const char *normal, const char *down, const char *focus, const char *disabled,
                                  const char *mouseFocus)
{
    FreeBitmaps();
    m_hbmNormal = normal ? CDib::Load(normal) : nullptr;
    if (!m_hbmNormal)
        return 0;
    // A file that was not named and one that can't be read end the same way, with the normal
    // picture standing in. Down, focus and disabled are thus never null once the normal picture is
    // loaded.
    auto state = [&](const char *f) {
        CDib *d = f ? CDib::Load(f) : nullptr;
        return d ? d : m_hbmNormal;
    };
    m_hbmDown = state(down);
    m_hbmFocus = state(focus);
    m_hbmDisabled = state(disabled);
    // without a file of its own the mouse changes nothing
    m_hbmMouseFocus = mouseFocus ? CDib::Load(mouseFocus) : nullptr;
    return 1;
}

// pressed, else focused, else disabled, else (under the mouse) the mouse's,
// else the normal picture
CDib *CWinScriptButton::BitmapForState() const
{
    // Because the focus picture falls back to the normal one, a focused button stops at the second
    // test. The mouse picture therefore shows only on an enabled button that is neither pressed
    // nor focused.
    if (pressed_ && m_hbmDown)
        return m_hbmDown;
    if (const_cast<CWinScriptButton *>(this)->GetFocus() == this && m_hbmFocus)
        return m_hbmFocus;
    if (!IsWindowEnabled() && m_hbmDisabled)
        return m_hbmDisabled;
    if (mouseOver_ && m_hbmMouseFocus)
        return m_hbmMouseFocus;
    // Null when no pictures are loaded, which OnPaint allows for.
    return m_hbmNormal;
}

LRESULT CWinScriptButton::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // Tracks the press and the mouse only for buttons with pictures. The message goes on to
    // CButton in every case, so normal button behaviour remains.
    if (m_hbmNormal) {
        RECT r;
        GetClientRect(&r);
        // Under capture the mouse can be left of or above the button, so the coordinates are
        // signed: a low word of 65531 means -5. `inside` is used only for WM_MOUSEMOVE, as other
        // messages put other things in `l`.
        POINT pt {(short)LOWORD(l), (short)HIWORD(l)};
        bool inside = pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
        switch (msg) {
        case WM_LBUTTONDOWN:
            pressed_ = true;
            Invalidate();
            break;
        case WM_LBUTTONUP:
            pressed_ = false;
            Invalidate();
            break;
        case WM_MOUSEMOVE:
            // under the mouse the mouse's picture; the capture tells when it leaves
            if (m_hbmMouseFocus && inside != mouseOver_) {
                // Reached only when the mouse crosses the edge, so moves within the button cause
                // no repainting. While the button is pressed the capture is not released here.
                mouseOver_ = inside;
                if (inside)
                    SetCapture();
                else if (GetCapture() == this && !pressed_)
                    ReleaseCapture();
                Invalidate();
            }
            break;
        default:
            break;
        }
    }
    return CButton::WindowProc(msg, w, l);
}

void CWinScriptButton::OnPaint(CDC *dc)
{
    if (m_hbmNormal && m_nButtonKind == kPush) {
        // the state's picture from the button's top left corner, cut at its edges
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
        if (CDib *b = BitmapForState()) {
            // The same rectangle serves as source and target, so nothing is scaled: a picture 120
            // wide on a button 80 wide shows its first 80 columns.
            long w = std::min<long>(b->GetWidth(), r.right), h = std::min<long>(std::labs(b->GetHeight()), r.bottom);
            b->SetSrcRect(CRect(0, 0, w, h));
            b->SetDestRect(CRect(0, 0, w, h));
            b->Paint(dc);
        }
        return;
    }
    // Group boxes, check boxes, radio buttons and push buttons without pictures are drawn by
    // CButton.
    if (m_nButtonKind != kMenu) {
        CButton::OnPaint(dc);
        return;
    }
    // a push button's face with a small triangle pointing right, no text
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    // Two nested frames, light at the top left and dark at the bottom right, make the raised edge.
    dc->FrameRect3d(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    dc->FrameRect3d(RECT {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_BTNFACE),
                    GetSysColor(COLOR_BTNSHADOW));
    COLORREF pen = IsWindowEnabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    int w = (int)(r.right - r.left), h = (int)(r.bottom - r.top);
    // Four columns one pixel wide and 7, 5, 3 and 1 pixels high. On a 20 by 20 button they are
    // columns 8 to 11, the first covering rows 7 to 13.
    for (int i = 0; i < 4; i++) {
        int x = w / 2 - 2 + i;
        dc->FillSolidRect(RECT {x, h / 2 - 3 + i, x + 1, h / 2 + 4 - i}, pen);
    }
    if (GetFocus() == this)
        dc->FrameRect3d(RECT {3, 3, r.right - 3, r.bottom - 3}, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
}

// Accepts a value that begins with 0 or 1 and returns 0 for others, leaving the button unchanged.
int CWinScriptButton::ControlCheckSet(CWinScriptCommmadInfo &info)
{
    const char *v = info.ValueItem(0);
    if (!info.interp || !v || (v[0] != '0' && v[0] != '1'))
        return 0;
    // BM_SETCHECK sends no BN_CLICKED, so the callback has to be run by hand below unless -noevent
    // was given.
    SendMessage(BM_SETCHECK, v[0] == '1' ? 1 : 0);
    int quiet = 0;
    ExtractBoolValue(info, "-noevent", &quiet);
    if (!quiet) {
        SetFocus();
        RouteCallback("buttonclick");
    }
    return 1;
}

int CWinScriptButton::ControlChecked(CWinScriptCommmadInfo &info)
{
    // TCL_STATIC makes Tcl keep the pointer without copying, so the strings must outlive the call.
    // "2" is the indeterminate state.
    static const char *const states[] = {"0", "1", "2"};
    LRESULT s = SendMessage(BM_GETCHECK);
    if (info.interp && s >= 0 && s <= 2)
        Tcl_SetResult(info.interp, (char *)states[s], TCL_STATIC);
    return 1;
}

int CWinScriptButton::ButtonPropertySet(CWinScriptCommmadInfo &info)
{
    WindowPropertySet(info);
    int d = 0;
    // Without -defaultbutton the call ends here as a success, the general properties having been
    // handled above.
    if (!info.interp || !ExtractIntValue(info, "-defaultbutton", &d))
        return 1;
    DWORD style = GetStyle();
    // BS_DEFPUSHBUTTON is the lowest bit, so a plain push button goes from 0 to 1 and back.
    // ctrlId_ keeps the value it got at creation.
    SendMessage(BM_SETSTYLE, d ? ((style & 0xFF) | BS_DEFPUSHBUTTON) : (style & 0xFE), TRUE);
    Invalidate();
    return 1;
}

void CWinScriptButton::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("kind", std::to_string(m_nButtonKind));
}

// ---------------------------------------------------------------- labels
CWinScriptLabel::CWinScriptLabel()
{
    SetServiceCallback(this, "controlPropertySet", CtlService<CWinScriptLabel, &CWinScriptLabel::LabelPropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<CWinScriptLabel, &CWinScriptLabel::LabelPropertyGet>);
}

void CWinScriptLabel::RegisterLabelType()
{
    unsigned t = RegisterControlType("label", [] { return (CWinScriptCtrlHelper *)new CWinScriptLabel; }, g_labelOptions);
    if (!t)
        return;
    // These options are handled in LabelPropertySet or in the WindowPropertySet it calls first.
    for (const char *o : {"-background", "-foreground", "-font"})
        WinScriptRegisterOption("controlPropertySet", t, o, OPT_STRING, 0);
    WinScriptRegisterOption("controlPropertyGet", t, "-background", OPT_FLAG, 0);
    WinScriptRegisterOption("controlPropertyGet", t, "-foreground", OPT_FLAG, 0);
    WinScriptRegisterOption("controlPropertyGet", t, "-font", OPT_STRING, 0);
}

void CWinScriptLabel::DeleteObject() { DeleteControl(this, this); }

int CWinScriptLabel::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    int left = 0, center = 0, right = 0, vcenter = 0;
    ExtractBoolValue(info, "-left", &left);
    ExtractBoolValue(info, "-center", &center);
    ExtractBoolValue(info, "-right", &right);
    ExtractBoolValue(info, "-vcenter", &vcenter);
    DWORD style = styles_ & ~(DWORD)WS_TABSTOP;
    // one alignment flag alone counts; none or several mean left
    if (center && !left && !right)
        style |= SS_CENTER;
    else if (right && !left && !center)
        style |= SS_RIGHT;
    // On a static text control this style centres a single line between top and bottom.
    if (vcenter)
        style |= SS_CENTERIMAGE;
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    CString text;
    ExtractStringValue(info, "-title", &text);
    RECT r = ControlRect(this);
    // A label with a border also gets the sunken edge.
    if (!CreateEx((style & WS_BORDER) ? (DWORD)WS_EX_CLIENTEDGE : 0u, "STATIC", text, style, r, parent, ctrlId_))
        return 0;
    AdoptWindow(this, this, parent);
    return 1;
}

int CWinScriptLabel::LabelPropertySet(CWinScriptCommmadInfo &info)
{
    WindowPropertySet(info);
    if (!info.interp)
        return 0;
    // -1 marks a colour that was not given. It can't be mistaken for a real one, as RGB values end
    // at 0x00FFFFFF.
    COLORREF back = (COLORREF)-1, text = (COLORREF)-1;
    bool any = false;
    for (auto [option, out] : {std::pair<const char *, COLORREF *> {"-background", &back}, {"-foreground", &text}}) {
        CString v;
        if (!ExtractStringValue(info, option, &v))
            continue;
        COLORREF c = GetColorrefFromString(v);
        // A bad colour adds a message to the result but does not stop the loop: the other colour
        // is still applied and the call returns 1.
        if (c == (COLORREF)-1) {
            Tcl_AppendResult(info.interp, "invalid color.", v.c_str(), nullptr);
            continue;
        }
        *out = c;
        any = true;
    }
    // a colour not given keeps the one set before (-1)
    if (any)
        SetColors(back, text);
    return 1;
}

// Answers the colour asked for by name (empty when none was set).
int CWinScriptLabel::LabelPropertyGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    int fg = 0, bg = 0;
    ExtractBoolValue(info, "-foreground", &fg);
    ExtractBoolValue(info, "-background", &bg);
    // The foreground wins when both flags are given, as one call answers one colour.
    std::string answer = fg ? ColorName(m_crFore) : bg ? ColorName(m_crBack) : std::string();
    // `answer` is local, so TCL_VOLATILE is needed to make Tcl copy it.
    Tcl_SetResult(info.interp, (char *)answer.c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptLabel::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("background", ColorName(m_crBack));
    out.emplace_back("foreground", ColorName(m_crFore));
}
