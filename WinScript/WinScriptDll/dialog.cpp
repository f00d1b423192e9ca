// Scripted dialogs: built from the empty dialog template with a style made
// from the command's options, modal or modeless, owned, kept on top,
// painted with a background picture.
#include "winscript.h"

#include <cstring>

HWND gs_hwndCurrentTopWnd = nullptr;

static int ss_DialogCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *d = dynamic_cast<CWinScriptDialog *>(h);
    return d ? d->DialogCreate(i) : 0;
}
static int ss_DialogClose(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *d = dynamic_cast<CWinScriptDialog *>(h);
    return d ? d->DialogClose(i) : 0;
}

CWinScriptDialog::CWinScriptDialog(CWnd *p) : CDialog(p), parent(p)
{
    helpContext_ = 0x20000;
    parentHwnd_ = p ? p->m_hWnd : nullptr;
    if (const DLGTEMPLATE *t = AfxFindDialogTemplate("IDD_WINSCRIPT_DIALOG_TEMPLATE")) {
        tmpl = new DLGTEMPLATE;
        memcpy(tmpl, t, sizeof *tmpl);
    }
    SetServiceCallback(this, "dialogCreate", ss_DialogCreate);
    SetServiceCallback(this, "windowClose", ss_DialogClose);
}

CWinScriptDialog::~CWinScriptDialog()
{
    delete tmpl;
    delete background;
}

DWORD CWinScriptDialog::ModifyDialogStyle(DWORD s)
{
    if (!tmpl)
        return 0;
    DWORD old = tmpl->style;
    tmpl->style = old | (s & 0x00CF0080);
    return old;
}

int CWinScriptDialog::DialogCreate(CWinScriptCommmadInfo &info)
{
    int r = WindowCreate(info);
    interp_ = info.interp;
    DWORD st = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, extra = 0;
    CString parentName, bmp;
    int modeless = 0, nohelp = 0, f = 0;
    ExtractStringValue(info, "-parent", &parentName);
    ExtractBoolValue(info, "-modeless", &modeless);
    ExtractBoolValue(info, "-nocontexthelp", &nohelp);
    if (ExtractBoolValue(info, "-noframe", &f))
        st = (st & ~WS_SYSMENU) | WS_BORDER;
    if (ExtractBoolValue(info, "-thinframe", &f))
        st = (st & ~WS_SYSMENU) | WS_BORDER;
    if (ExtractBoolValue(info, "-notitle", &f))
        st &= ~WS_CAPTION;
    if (ExtractBoolValue(info, "-minibox", &f))
        extra = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (ExtractBoolValue(info, "-maxibox", &f))
        extra |= WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX;
    if (ExtractBoolValue(info, "-thickframe", &f))
        st = (st & ~WS_SYSMENU) | WS_THICKFRAME;
    if (ExtractBoolValue(info, "-titleframe", &f))
        st |= WS_CAPTION;
    ExtractBoolValue(info, "-keepontop", &keepOnTop);
    if (ExtractStringValue(info, "-backgroundbmp", &bmp) && !bmp.IsEmpty())
        background = CDib::Load(bmp);
    st |= WS_VISIBLE;
    modal = !modeless;
    contextHelp = !nohelp;
    st |= extra;
    styles_ = st;
    style = st;
    CWinScriptWndHelper *owner =
        GetTclWndHelper(parentName.IsEmpty() ? "mainwindow" : parentName.c_str(), interp_);
    if (owner && owner != this) {
        parent = owner->AssociatedCWnd();
        parent_ = parent;
        parentHwnd_ = parent ? parent->m_hWnd : nullptr;
    } else {
        parent = nullptr;
        parent_ = nullptr;
    }
    ModifyDialogStyle(st);
    if (name_ == "mainwindow" && AfxGetApp() && !AfxGetApp()->m_pMainWnd)
        AfxGetApp()->m_pMainWnd = this;
    if (modal) {
        DoModal();
        delete this;
    } else {
        if (!tmpl || !CreateIndirect(tmpl, parent))
            return r;
        CFont *font = ChooseFontA();
        SendMessage(WM_SETFONT, (WPARAM)(font ? font->m_hObject : nullptr), 1);
        ShowWindow(SW_SHOW);
        UpdateWindow();
    }
    return r;
}

int CWinScriptDialog::DialogClose(CWinScriptCommmadInfo &)
{
    if (!AssertValidWindow())
        return 0;
    if (modal)
        PostMessage(WM_CLOSE);
    else
        EndDialog(0);
    return 1;
}

int CWinScriptDialog::DoModal()
{
    if (!interp_)
        return -1;
    if (!modal) {
        if (!tmpl || !CreateIndirect(tmpl, parent))
            return -1;
        ShowWindow(SW_SHOW);
        UpdateWindow();
        return 1;
    }
    if (!tmpl)
        return -1;
    InitModalIndirect(tmpl, parent);
    return CDialog::DoModal();
}

void CWinScriptDialog::EndDialog(int result)
{
    if (!modal) {
        closing = 1;
        PostMessage(WM_CLOSE);
        return;
    }
    TclOnClose();
    CDialog::EndDialog(result);
}

BOOL CWinScriptDialog::OnInitDialog()
{
    CFont *font = GetGlobalVariableFont();
    SendMessage(WM_SETFONT, (WPARAM)(font ? font->m_hObject : nullptr), 1);
    CDialog::OnInitDialog();
    hwnd_ = m_hWnd;
    wnd_ = this;
    // a control's -tooltip shows when the pointer rests on it
    EnableToolTips(TRUE);
    if (contextHelp)
        ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    if (!interp_)
        return TRUE;
    SetIconFile(iconFile_);
    if (!title_.IsEmpty())
        CWnd::SetWindowText(title_);
    SetWindowSize(size_.cx, size_.cy, 0);
    TclOnInitialUpdate();
    if (!IsWindow(m_hWnd))
        return FALSE;
    if (pos_.x >= 0 && pos_.y >= 0)
        SetWindowPosition(pos_.x, pos_.y, 0);
    else
        CenterWindow(parent);
    if (keepOnTop) {
        ModifyStyleEx(0, WS_EX_TOPMOST);  // stays above dialogs activated later
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        gs_hwndCurrentTopWnd = m_hWnd;
    } else if (IsWindow(gs_hwndCurrentTopWnd)) {
        CWnd *top = CWnd::FromHandle(gs_hwndCurrentTopWnd);
        SetWindowPos(top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return TRUE;
}

void CWinScriptDialog::OnOK()
{
    TclOnClose();
    if (!modal)
        DestroyWindow();
    else
        CDialog::EndDialog(IDOK);
}
void CWinScriptDialog::OnCancel()
{
    TclOnClose();
    if (!modal)
        DestroyWindow();
    else
        CDialog::EndDialog(IDCANCEL);
}

BOOL CWinScriptDialog::OnCommand(WPARAM w, LPARAM l)
{
    UINT id = LOWORD(w);
    if (id == IDCANCEL && !QueryClose())
        return TRUE;
    if (id == IDOK && l == 0)
        return TRUE;
    if (id >= WINSCRIPT_USER_CMD_FIRST && id <= WINSCRIPT_USER_CMD_LAST && (l == 0 || HIWORD(w) == 0) &&
        (OnUserCommandID(id) || OnUserMenuItem(id)))
        return TRUE;
    return CDialog::OnCommand(w, l);
}

void CWinScriptDialog::OnClose()
{
    if (gs_hwndCurrentTopWnd == m_hWnd)
        gs_hwndCurrentTopWnd = nullptr;
    if (modal) {
        if (QueryClose() == 1) {
            TclOnClose();
            CDialog::EndDialog(IDCANCEL);
        }
        return;
    }
    bool go;
    if (closing) {
        closing = 0;
        go = true;
    } else {
        go = QueryClose() > 0;
    }
    if (go) {
        TclOnClose();
        DestroyWindow();
    }
}

void CWinScriptDialog::SetWindowText(const char *text)
{
    title_ = text ? text : "";
    if (IsWindow(m_hWnd))
        CWnd::SetWindowText(text);
}

void CWinScriptDialog::SetWindowSize(int cx, int cy, int pixels)
{
    if (!AssertValidWindow())
        return;
    CSize s(cx, cy);
    if (!pixels)
        DialogUnitsToPixels(m_hWnd, s);
    CSize extra = frameExtra(this, nullptr);
    SetWindowPos(nullptr, 0, 0, s.cx + extra.cx, s.cy + extra.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
CSize CWinScriptDialog::GetWindowSize(int pixels)
{
    if (!AssertValidWindow())
        return CSize(0, 0);
    RECT cr;
    GetClientRect(&cr);
    CSize s(cr.right, cr.bottom);
    if (!pixels)
        PixelsToDialogUnits(m_hWnd, s);
    return s;
}
void CWinScriptDialog::SetWindowPosition(int x, int y, int pixels)
{
    if (!AssertValidWindow())
        return;
    CPoint p(x, y);
    if (!pixels)
        DialogUnitsToPixels(m_hWnd, p);
    SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
CPoint CWinScriptDialog::GetWindowPosition(int pixels)
{
    if (!AssertValidWindow())
        return CPoint(0, 0);
    RECT r;
    GetWindowRect(&r);
    CPoint p(r.left, r.top);
    if (!pixels)
        PixelsToDialogUnits(m_hWnd, p);
    return p;
}

LRESULT CWinScriptDialog::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_TIMER:
        TclOnTimer((unsigned)w);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(w) == WA_ACTIVE || LOWORD(w) == WA_CLICKACTIVE)
            SetPalette();
        TclOnActivate(LOWORD(w), HIWORD(w));
        return CDialog::WindowProc(msg, w, l);
    case WM_SIZE: {
        LRESULT r = CDialog::WindowProc(msg, w, l);
        if (background) {
            RECT cr;
            GetClientRect(&cr);
            background->SetSrcRect(CRect(0, 0, background->GetWidth(), background->GetHeight()));
            background->SetDestRect(CRect(cr));
            Invalidate();
        }
        TclOnSize((unsigned)w, LOWORD(l), HIWORD(l));
        return r;
    }
    case WM_PALETTECHANGED:
        TclOnPaletteChanged(CWnd::FromHandle((HWND)w));
        return 0;
    case WM_CONTEXTMENU:
        TclOnContextMenu(CWnd::FromHandle((HWND)w), CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_COMMANDHELP: {
        auto *c = GetFocusControl();
        if (!AssertValidWindow() || !c || !c->AssertValidWindow())
            return FALSE;
        if (g_hidMgr.mode == 1) {
            g_hidMgr.SimulateHelp(0, StringId(), c->StringId(), c->HelpID());
            return TRUE;
        }
        CString file = helpFile_.IsEmpty() && AfxGetApp() ? AfxGetApp()->m_pszHelpFilePath : helpFile_;
        if (c->HelpID())
            WinHelp(m_hWnd, file, HELP_CONTEXT, c->HelpID());
        return TRUE;
    }
    case WM_HELP: {
        auto *hi = (HELPINFO *)l;
        CWinScriptHelper *c = hi ? GetControl((unsigned)hi->iCtrlId) : nullptr;
        if (!c)
            return ShowHelp(HelpID());
        if (g_hidMgr.mode == 1) {
            g_hidMgr.SimulateHelp(0, StringId(), c->StringId(), c->HelpID());
            return TRUE;
        }
        static DWORD pairs[4];
        pairs[0] = c->ControlID();
        pairs[1] = c->HelpID();
        pairs[2] = pairs[3] = 0;
        CString file = helpFile_.IsEmpty() && AfxGetApp() ? AfxGetApp()->m_pszHelpFilePath : helpFile_;
        WinHelp((HWND)hi->hItemHandle, file, HELP_WM_HELP, (uintptr_t)pairs);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto *hdr = (NMHDR *)l;
        if (hdr && (hdr->code == TTN_NEEDTEXTA || hdr->code == TTN_NEEDTEXTW)) {
            LRESULT res = 0;
            TclOnToolTipText((UINT)w, hdr, &res);
            return res;
        }
        return CDialog::WindowProc(msg, w, l);
    }
    default:
        return CDialog::WindowProc(msg, w, l);
    }
}

void CWinScriptDialog::OnPaint(CDC *dc)
{
    if (background)
        background->Paint(dc);
}

void CWinScriptDialog::PostNcDestroy()
{
    hwnd_ = nullptr;
    if (!modal)
        delete this;
}

CSize CWinScriptDialogUnit::ToPixels(CSize du) const
{
    DialogUnitsToPixels(wnd_, du);
    return du;
}
CPoint CWinScriptDialogUnit::ToPixels(CPoint du) const
{
    DialogUnitsToPixels(wnd_, du);
    return du;
}
