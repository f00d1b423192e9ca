// The helper base of every scripted window and control: fields, service
// map and routing, value extraction, the control list, event hooks and the
// generic window services.
#include "winscript.h"

#include <cstring>
#include <strings.h>

CWinScriptHelper::CWinScriptHelper() { Tcl_DStringInit(&event_); }

CWinScriptHelper::CWinScriptHelper(CWnd *parent, Tcl_Interp *interp) : interp_(interp)
{
    Tcl_DStringInit(&event_);
    parentHwnd_ = parent ? parent->m_hWnd : nullptr;
}

CWinScriptHelper::~CWinScriptHelper()
{
    RemoveAllControls(1);
    delete ownFont_;
    ownFont_ = nullptr;
    Tcl_DStringFree(&event_);
}

CString &CWinScriptHelper::StringId()
{
    if (name_.IsEmpty())
        name_.Format("%lx", (unsigned long)(uintptr_t)hwnd_);
    return name_;
}

void CWinScriptHelper::SetEventName(const char *e)
{
    Tcl_DStringFree(&event_);
    if (e)
        Tcl_DStringAppend(&event_, e, -1);
}

// ---------------------------------------------------------------- service map
int CWinScriptHelper::SetServiceCallback(CWinScriptHelper *helper, const char *command, WinScriptServiceFn fn)
{
    unsigned n = FindRegisteredCmd(command);
    if (!helper || !n)
        return 0;
    return helper->BindService(n, fn);
}
int CWinScriptHelper::BindService(unsigned n, WinScriptServiceFn fn)
{
    if (!n)
        return 0;
    services_[n] = CServiceMapEntry {this, n, fn};
    return 1;
}
int CWinScriptHelper::RouteRequest(unsigned n, CWinScriptCommmadInfo &info)
{
    auto it = services_.find(n);
    if (it == services_.end() || !it->second.fn)
        return 0;
    it->second.fn(it->second.helper, info);
    return 1;
}
int CWinScriptHelper::RouteRequest(const char *command, CWinScriptCommmadInfo &info)
{
    unsigned n = FindRegisteredCmd(command);
    return n ? RouteRequest(n, info) : 0;
}

// ---------------------------------------------------------------- value extraction
static unsigned optionNumber(const char *spelling)
{
    if (!spelling)
        return 0;
    auto it = WinScriptOptionNames().find(spelling);
    return it == WinScriptOptionNames().end() ? 0 : it->second;
}
int CWinScriptHelper::ExtractIntValue(CWinScriptCommmadInfo &info, unsigned n, int *out)
{
    if (!out || !n)
        return 0;
    auto it = info.options.find(n);
    if (it == info.options.end() || !it->second)
        return 0;
    *out = it->second->i;
    return 1;
}
int CWinScriptHelper::ExtractIntValue(CWinScriptCommmadInfo &info, const char *o, int *out)
{
    unsigned n = optionNumber(o);
    return n ? ExtractIntValue(info, n, out) : 0;
}
int CWinScriptHelper::ExtractBoolValue(CWinScriptCommmadInfo &info, unsigned n, int *out)
{
    if (!out || !n)
        return 0;
    *out = 0;
    if (!info.options.count(n))
        return 0;
    *out = 1;
    return 1;
}
int CWinScriptHelper::ExtractBoolValue(CWinScriptCommmadInfo &info, const char *o, int *out)
{
    unsigned n = optionNumber(o);
    return n ? ExtractBoolValue(info, n, out) : 0;
}
int CWinScriptHelper::ExtractStringValue(CWinScriptCommmadInfo &info, unsigned n, CString *out)
{
    if (!out || !n)
        return 0;
    auto it = info.options.find(n);
    if (it == info.options.end() || !it->second || !it->second->s)
        return 0;
    *out = it->second->s;
    return 1;
}
int CWinScriptHelper::ExtractStringValue(CWinScriptCommmadInfo &info, const char *o, CString *out)
{
    unsigned n = optionNumber(o);
    return n ? ExtractStringValue(info, n, out) : 0;
}

// ---------------------------------------------------------------- controls
int CWinScriptHelper::AssertValidWindow() { return hwnd_ && IsWindow(hwnd_) ? 1 : 0; }
bool AssertValidWindow(CWnd *w) { return w && IsWindow(w->m_hWnd); }

bool IsEditWindow(CWnd *w)
{
    if (!w || !IsWindow(w->m_hWnd))
        return false;
    if (dynamic_cast<CEdit *>(w))
        return true;
    CString c = w->GetClassName();
    return strcasecmp(c, "EDIT") == 0 || strcasecmp(c, "RICHEDIT") == 0;
}

CWinScriptHelper *CWinScriptHelper::GetControl(const char *name)
{
    if (!AssertValidWindow() || !name)
        return nullptr;
    for (CWinScriptHelper *c : controls_)
        if (c && c->StringId() == name)
            return c;
    return nullptr;
}
CWinScriptHelper *CWinScriptHelper::GetControl(unsigned id)
{
    if (!AssertValidWindow())
        return nullptr;
    for (CWinScriptHelper *c : controls_)
        if (c && c->ControlID() == id)
            return c;
    return nullptr;
}
CWinScriptHelper *CWinScriptHelper::GetControl(HWND h)
{
    if (!AssertValidWindow())
        return nullptr;
    for (CWinScriptHelper *c : controls_)
        if (c && c->ControlHWND() == h)
            return c;
    return nullptr;
}
CWinScriptHelper *CWinScriptHelper::GetControl(CPoint) { return nullptr; }
CWinScriptHelper *CWinScriptHelper::GetFocusControl() { return GetControl(::GetFocus()); }
unsigned CWinScriptHelper::ControlHelpIDFromPoint(CPoint p)
{
    CWinScriptHelper *c = GetControl(p);
    return c ? c->HelpID() : 0;
}
void CWinScriptHelper::GetEventInfo(Tcl_DString *out) { Tcl_DStringAppendElement(out, EventName()); }

void CWinScriptHelper::RemoveControl(const char *name, int destroy)
{
    if (!AssertValidWindow() || !name)
        return;
    for (auto it = controls_.begin(); it != controls_.end(); ++it)
        if (*it && (*it)->StringId() == name) {
            CWinScriptHelper *c = *it;
            controls_.erase(it);
            if (destroy)
                Dispose(c);
            return;
        }
}
void CWinScriptHelper::RemoveAllControls(int destroy)
{
    while (!controls_.empty()) {
        CWinScriptHelper *c = controls_.front();
        controls_.pop_front();
        if (destroy && c)
            Dispose(c);
    }
    nextCtrlId_ = 100;
}

// ---------------------------------------------------------------- events
void CWinScriptHelper::Dispose(CWinScriptHelper *h)
{
    if (!h)
        return;
    if (h->scriptDepth_ > 0) {
        h->disposePending_ = true;
        if (IsWindow(h->hwnd_))
            CWnd::FromHandle(h->hwnd_)->ShowWindow(SW_HIDE);
        return;
    }
    h->DeleteObject();
}

bool CWinScriptHelper::RunScript(const char *script)
{
    scriptDepth_++;
    Tcl_EvalWrapper(interp_, script);
    if (--scriptDepth_ == 0 && disposePending_) {
        disposePending_ = false;
        DeleteObject();
        return false;
    }
    return true;
}

void CWinScriptHelper::RouteCallback(const char *event)
{
    if (!event)
        return;
    SetEventName(event);
    if (interp_ && !callback_.IsEmpty()) {
        std::string script = callback_.str();
        if (!RunScript(script.c_str()))
            return;
    }
    SetEventName(nullptr);
}
void CWinScriptHelper::TclOnSize(unsigned, int, int) { RouteCallback("windowsize"); }
void CWinScriptHelper::TclOnTimer(unsigned id)
{
    if (AssertValidWindow() && timerId_ && id == timerId_)
        RouteCallback("windowtimer");
}
void CWinScriptHelper::TclOnShowWindow(int show, unsigned)
{
    SetEventName(nullptr);
    RouteCallback(show ? "windowshow" : "windowhide");
}
void CWinScriptHelper::TclOnSetFocus(CWnd *) { SetPalette(); }
void CWinScriptHelper::TclOnPaletteChanged(CWnd *w) { AdjustPalette(w); }
void CWinScriptHelper::SetPalette()
{
    for (CWinScriptHelper *c : controls_)
        if (c)
            c->SetPalette();
}
void CWinScriptHelper::AdjustPalette(CWnd *w)
{
    for (CWinScriptHelper *c : controls_)
        if (c)
            c->AdjustPalette(w);
}

int CWinScriptHelper::HandleContextMenu(CWnd *, CPoint p)
{
    menuPoint_ = p;
    if (interp_)
        Tcl_ResetResult(interp_);
    RouteCallback("contextmenu");
    return interp_ && Tcl_GetStringResult(interp_)[0] == '1';
}

void CWinScriptHelper::TclOnContextMenu(CWnd *w, CPoint p)
{
    if (!AssertValidWindow())
        return;
    if (w)
        if (CWinScriptHelper *c = GetControl(w->m_hWnd))
            if (c->HandleContextMenu(w, p))
                return;
    if (!HandleContextMenu(w, p) && parentHelper_ && parentHelper_->HandleContextMenu(w, p))
        return;
    CWnd *focus = CWnd::GetFocus();
    if (IsEditWindow(focus))
        focus->WindowProc(WM_CONTEXTMENU, (WPARAM)focus->m_hWnd, MAKELPARAM(p.x, p.y));
}

// ---------------------------------------------------------------- generic services
static void setResult(CWinScriptCommmadInfo &info, const char *text)
{
    if (info.interp)
        Tcl_SetResult(info.interp, (char *)text, TCL_VOLATILE);
}
static void setPair(CWinScriptCommmadInfo &info, long a, long b)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%ld %ld", a, b);
    setResult(info, buf);
}

int CWinScriptHelper::WindowCreate(CWinScriptCommmadInfo &) { return 1; }
int CWinScriptHelper::WindowClose(CWinScriptCommmadInfo &) { return 1; }

int CWinScriptHelper::WindowTextSet(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    const char *v = info.ValueItem(0);
    CWnd::FromHandle(hwnd_)->SetWindowText(v ? v : "");
    return 1;
}
int CWinScriptHelper::WindowTextGet(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    info.result = CWnd::FromHandle(hwnd_)->GetWindowText();
    setResult(info, info.result);
    return 1;
}
int CWinScriptHelper::WindowEventGet(CWinScriptCommmadInfo &info)
{
    setResult(info, EventName());
    return 1;
}

static bool twoInts(CWinScriptCommmadInfo &info, int &a, int &b)
{
    if (info.values.size() != 2 || !info.interp)
        return false;
    return Tcl_GetInt(info.interp, info.ValueItem(0), &a) == TCL_OK &&
           Tcl_GetInt(info.interp, info.ValueItem(1), &b) == TCL_OK;
}

int CWinScriptHelper::WindowSizeSet(CWinScriptCommmadInfo &info)
{
    int cx, cy, px = 0;
    if (!AssertValidWindow() || !twoInts(info, cx, cy) || cx < 0 || cy < 0)
        return 0;
    ExtractBoolValue(info, "-pixels", &px);
    size_ = CSize(cx, cy);
    SetWindowSize(cx, cy, px);
    return 1;
}
int CWinScriptHelper::WindowSizeGet(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    int px = 0;
    ExtractBoolValue(info, "-pixels", &px);
    CSize s = GetWindowSize(px);
    size_ = s;
    setPair(info, s.cx, s.cy);
    return 1;
}
int CWinScriptHelper::WindowPositionSet(CWinScriptCommmadInfo &info)
{
    int x, y, px = 0;
    if (!AssertValidWindow() || !twoInts(info, x, y))
        return 0;
    ExtractBoolValue(info, "-pixels", &px);
    SetWindowPosition(x, y, px);
    return 1;
}
int CWinScriptHelper::WindowPositionGet(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    int px = 0;
    ExtractBoolValue(info, "-pixels", &px);
    CPoint p = GetWindowPosition(px);
    setPair(info, p.x, p.y);
    return 1;
}

// first character "1" / "0" of value 0: -1 when neither
static int flagOf(CWinScriptCommmadInfo &info)
{
    const char *v = info.ValueItem(0);
    if (!v)
        return -1;
    return v[0] == '1' ? 1 : v[0] == '0' ? 0 : -1;
}

int CWinScriptHelper::WindowEnable(CWinScriptCommmadInfo &info)
{
    int f = flagOf(info);
    if (!AssertValidWindow() || f < 0)
        return 0;
    CWnd::FromHandle(hwnd_)->EnableWindow(f);
    return 1;
}
int CWinScriptHelper::WindowEnabled(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    setResult(info, CWnd::FromHandle(hwnd_)->IsWindowEnabled() ? "1" : "0");
    return 1;
}
int CWinScriptHelper::WindowShow(CWinScriptCommmadInfo &info)
{
    int f = flagOf(info);
    if (!AssertValidWindow() || f < 0)
        return 0;
    CWnd::FromHandle(hwnd_)->ShowWindow(f ? SW_SHOWNORMAL : SW_HIDE);
    return 1;
}
int CWinScriptHelper::WindowHide(CWinScriptCommmadInfo &info)
{
    int f = flagOf(info);
    if (!AssertValidWindow() || f < 0)
        return 0;
    CWnd::FromHandle(hwnd_)->ShowWindow(f ? SW_HIDE : SW_SHOWNORMAL);
    return 1;
}
int CWinScriptHelper::WindowVisible(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    setResult(info, (CWnd::FromHandle(hwnd_)->GetStyle() & WS_VISIBLE) ? "1" : "0");
    return 1;
}
int CWinScriptHelper::WindowHidden(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    setResult(info, (CWnd::FromHandle(hwnd_)->GetStyle() & WS_VISIBLE) ? "0" : "1");
    return 1;
}
int CWinScriptHelper::WindowCallbackSet(CWinScriptCommmadInfo &info)
{
    if (!info.ValueItem(0))
        return 0;
    callback_ = info.ValueItem(0);
    return 1;
}
int CWinScriptHelper::WindowCallbackGet(CWinScriptCommmadInfo &info)
{
    setResult(info, callback_);
    return 1;
}
int CWinScriptHelper::WindowHelpIDSet(CWinScriptCommmadInfo &info)
{
    const char *v = info.ValueItem(0);
    if (!v || !info.interp)
        return 0;
    int id = 0;
    if (Tcl_GetInt(info.interp, v, &id) != TCL_OK)
        id = 0;
    helpId_ = (unsigned)id;
    return 1;
}
int CWinScriptHelper::WindowHelpIDGet(CWinScriptCommmadInfo &info)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%u", helpId_);
    setResult(info, buf);
    return 1;
}
int CWinScriptHelper::WindowHandleSet(CWinScriptCommmadInfo &) { return 1; }
int CWinScriptHelper::WindowParentSet(CWinScriptCommmadInfo &) { return 1; }
int CWinScriptHelper::WindowParentGet(CWinScriptCommmadInfo &) { return 1; }
int CWinScriptHelper::WindowHandleGet(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow())
        return 0;
    char buf[32];
    snprintf(buf, sizeof buf, "%lx", (unsigned long)(uintptr_t)hwnd_);
    setResult(info, buf);
    return 1;
}
int CWinScriptHelper::WindowFocusSet(CWinScriptCommmadInfo &)
{
    if (!AssertValidWindow())
        return 0;
    tSetFocus();
    return 1;
}
int CWinScriptHelper::WindowTimerGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    setResult(info, timerCallback_);
    return 1;
}
int CWinScriptHelper::WindowTimerSet(CWinScriptCommmadInfo &info)
{
    const char *v0 = info.ValueItem(0);
    if (!info.interp || !v0)
        return 0;
    int interval;
    if (Tcl_GetInt(info.interp, v0, &interval) != TCL_OK)
        return 0;
    int ms = 0;
    ExtractBoolValue(info, "-milliseconds", &ms);
    if (!ms)
        interval *= 1000;
    CWnd *w = CWnd::FromHandle(hwnd_);
    auto stop = [&] {
        if (timerId_ && w && w->KillTimer(timerId_))
            timerId_ = 0;
    };
    const char *script = info.ValueItem(1);
    if (interval != 0 && script && *script) {
        timerCallback_ = script;
        stop();
        if (w)
            timerId_ = (unsigned)w->SetTimer(nextTimerId_, (UINT)interval);
        nextTimerId_++;
    } else if (interval != 0 && !script) {
        return 0;
    } else {
        timerCallback_.Empty();
        stop();
    }
    return 1;
}
int CWinScriptHelper::WindowContextMenuShow(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    CWinScriptMenu *m = GetMenuFromName(info.ValueItem(0));
    if (!m) {
        Tcl_AppendResult(info.interp, "unable to find a menu with that name", nullptr);
        return 0;
    }
    TrackPopupMenu(m->GetMenuHandle(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, menuPoint_.x, menuPoint_.y, 0, hwnd_, nullptr);
    menuPoint_ = CPoint(-1, -1);
    return 1;
}
int CWinScriptHelper::WindowPropertySet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    CString font;
    if (ExtractStringValue(info, "-font", &font))
        SetFontInfo(this, info.interp, font);
    int italic = -1, bold = -1;
    ExtractIntValue(info, "-italic", &italic);
    ExtractIntValue(info, "-bold", &bold);
    if (italic == -1 && bold == -1)
        return 1;
    CWnd *w = CWnd::FromHandle(hwnd_);
    LOGFONT lf;
    if (!w || !w->GetFont() || !GetFontLogFont(w->GetFont(), &lf))
        return 1;
    if (bold == 0) lf.lfWeight = FW_NORMAL;
    if (bold == 1) lf.lfWeight = FW_BOLD;
    if (italic == 0) lf.lfItalic = 0;
    if (italic == 1) lf.lfItalic = 1;
    delete ownFont_;
    ownFont_ = new CFont;
    ownFont_->CreateFontIndirect(&lf);
    w->SetFont(ownFont_->m_hObject, TRUE);
    return 1;
}
int CWinScriptHelper::WindowPropertyGet(CWinScriptCommmadInfo &) { return 1; }
int CWinScriptHelper::WindowLockUpdate(CWinScriptCommmadInfo &)
{
    if (!AssertValidWindow())
        return 0;
    ::LockWindowUpdate(hwnd_);
    return 1;
}
int CWinScriptHelper::WindowUnlockUpdate(CWinScriptCommmadInfo &)
{
    ::LockWindowUpdate(nullptr);
    return 1;
}

// ---------------------------------------------------------------- primitives
void CWinScriptHelper::SetWindowSize(int cx, int cy, int pixels)
{
    size_ = CSize(cx, cy);
    if (!AssertValidWindow())
        return;
    CSize s(cx, cy);
    if (!pixels)
        DialogUnitsToPixels(parentHwnd_, s);
    CWnd::FromHandle(hwnd_)->SetWindowPos(nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
CSize CWinScriptHelper::GetWindowSize(int pixels)
{
    if (!AssertValidWindow())
        return CSize(0, 0);
    RECT r;
    CWnd::FromHandle(hwnd_)->GetWindowRect(&r);
    CSize s(r.right - r.left, r.bottom - r.top);
    if (!pixels)
        PixelsToDialogUnits(parentHwnd_, s);
    return s;
}
void CWinScriptHelper::SetWindowPosition(int x, int y, int pixels)
{
    pos_ = CPoint(x, y);
    if (!AssertValidWindow())
        return;
    CPoint p(x, y);
    if (!pixels)
        DialogUnitsToPixels(parentHwnd_, p);
    CWnd::FromHandle(hwnd_)->SetWindowPos(nullptr, p.x, p.y, 0, 0,
                                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
CPoint CWinScriptHelper::GetWindowPosition(int pixels)
{
    if (!AssertValidWindow())
        return CPoint(0, 0);
    CWnd *w = CWnd::FromHandle(hwnd_);
    RECT r;
    w->GetWindowRect(&r);
    CPoint p(r.left, r.top);
    if (CWnd *parent = CWnd::FromHandle(parentHwnd_))
        if (w->GetStyle() & WS_CHILD)
            parent->ScreenToClient(&p);
    pos_ = p;
    if (!pixels)
        PixelsToDialogUnits(parentHwnd_, p);
    return p;
}
void CWinScriptHelper::tSetFont(CFont *font, int redraw)
{
    if (AssertValidWindow())
        CWnd::FromHandle(hwnd_)->SetFont(font ? font->m_hObject : nullptr, redraw);
}
void CWinScriptHelper::tSetFocus()
{
    if (AssertValidWindow())
        CWnd::FromHandle(hwnd_)->SetFocus();
}
int CWinScriptHelper::ShowHelp(unsigned id)
{
    if (!AssertValidWindow())
        return 0;
    CString file = helpFile_;
    if (file.IsEmpty() && AfxGetApp())
        file = AfxGetApp()->m_pszHelpFilePath;
    if (id == 0 || file.IsEmpty())
        return 0;
    if (g_hidMgr.mode == 1)
        return g_hidMgr.SimulateHelp(helpContext_, StringId(), helpId_);
    return WinHelp(hwnd_, file, HELP_CONTEXT, id);
}
