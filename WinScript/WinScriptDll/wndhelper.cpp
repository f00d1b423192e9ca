// The window helper: the global window list and name lookup, generic
// creation options, controls made from descriptions, window services,
// events and their scripts, edit commands, tool tips and help.
#include "winscript.h"

#include <cstring>
#include <strings.h>

std::list<CWinScriptWndHelper *> CWinScriptWndHelper::m_glWndTclHelperList;

CWinScriptWndHelper::CWinScriptWndHelper()
{
    helpContext_ = 0x50000;
    pos_ = CPoint(-1, -1);
    menuPoint_ = CPoint(-1, -1);
    m_glWndTclHelperList.push_back(this);
    InitDefaultServiceTable();
}

CWinScriptWndHelper::~CWinScriptWndHelper()
{
    PreDestroyWindow();
    hwnd_ = nullptr;
    RemoveFromTclHelpers(this);
    free(pending_);
    pending_ = nullptr;
}

CWinScriptWndHelper *CWinScriptWndHelper::GetTclWndHelper(const char *name, Tcl_Interp *interp)
{
    if (!name)
        return nullptr;
    for (CWinScriptWndHelper *h : m_glWndTclHelperList) {
        if (!h)
            continue;
        if (interp && h->TclInterpreter() != interp && h->name_ != "mainwindow")
            continue;
        if (h->name_ == name && !h->name_.IsEmpty())
            return h;
    }
    return nullptr;
}
CWinScriptWndHelper *CWinScriptWndHelper::GetTclWndHelper(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (CWinScriptWndHelper *h : m_glWndTclHelperList)
        if (h && h->AssociatedWindow() == hwnd)
            return h;
    return nullptr;
}
void CWinScriptWndHelper::RemoveFromTclHelpers(CWinScriptWndHelper *h) { m_glWndTclHelperList.remove(h); }

// ---------------------------------------------------------------- creation
int CWinScriptWndHelper::WindowCreate(CWinScriptCommmadInfo &info)
{
    int r = CWinScriptHelper::WindowCreate(info);
    styles_ = WS_CHILD | WS_TABSTOP;
    int x, y, w, h;
    if (ExtractIntValue(info, "-xpos", &x) && ExtractIntValue(info, "-ypos", &y))
        pos_ = CPoint(x, y);
    if (ExtractIntValue(info, "-width", &w) && ExtractIntValue(info, "-height", &h))
        size_ = CSize(w, h);
    int helpid = 0, disabled = 0, hidden = 0;
    ExtractIntValue(info, "-helpid", &helpid);
    ExtractBoolValue(info, "-disabled", &disabled);
    ExtractBoolValue(info, "-hidden", &hidden);
    ExtractBoolValue(info, "-tooltips", &tooltips_);
    CString controls;
    ExtractStringValue(info, "-name", &name_);
    ExtractStringValue(info, "-callback", &callback_);
    ExtractStringValue(info, "-title", &title_);
    ExtractStringValue(info, "-controls", &controls);
    ExtractStringValue(info, "-init", &init_);
    ExtractStringValue(info, "-exit", &exit_);
    ExtractStringValue(info, "-exec", &exec_);
    ExtractStringValue(info, "-helpfile", &helpFile_);
    ExtractStringValue(info, "-icon", &iconFile_);
    ExtractBoolValue(info, "-persistent", &persistent_);
    SetInitialControls(controls);
    if (disabled)
        styles_ |= WS_DISABLED;
    if (!hidden)
        styles_ |= WS_VISIBLE;
    if (helpid > 0)
        helpId_ = (unsigned)helpid;
    else
        helpId_ = (unsigned)g_hidMgr.GetHelpId(helpContext_, name_, "");
    SetInitialControls(controls);
    return r;
}

void CWinScriptWndHelper::SetInitialControls(const char *text)
{
    if (!text)
        return;
    free(pending_);
    pending_ = strdup(text);
}

void CWinScriptWndHelper::ControlsCreate(const char *text)
{
    if (!text || !interp_)
        return;
    int n;
    const char **elems;
    if (Tcl_SplitList(interp_, text, &n, &elems) != TCL_OK)
        return;
    for (int i = 0; i < n; i++)
        ControlCreate(elems[i]);
    Tcl_Free((char *)elems);
}

// Splits one control description, finds its type and parses the rest as
// that type's options, then hands both to `use` while the split list still
// holds the option texts. A fault (no list, unknown type, a wrong option)
// leaves its message in the interpreter's result and answers 0.
// An entry of a "-controls" list (`inList`) is no controlCreate command as
// the script wrote it: its syntax is shown under the control type's name.
template <typename Use>
static int withControlDescription(Tcl_Interp *interp, const char *description, bool inList, Use use)
{
    int n;
    const char **elems;
    if (Tcl_SplitList(interp, description, &n, &elems) != TCL_OK)
        return 0;
    int result = 0;
    if (n > 0 && elems[0]) {
        unsigned type = FindControlType(elems[0]);
        if (!type) {
            Tcl_AppendResult(interp, "unknown control ", "\"", elems[0], "\"", nullptr);
        } else {
            CWinScriptCommmadInfo info(interp);
            if (ParseArguments(info, interp, n - 1, elems + 1, FindRegisteredCmd("controlCreate"), type,
                               inList ? elems[0] : nullptr))
                result = use(type, info);
        }
    }
    Tcl_Free((char *)elems);
    return result;
}

int ControlDescriptionsValid(Tcl_Interp *interp, const char *text)
{
    if (!text || !interp)
        return 1;
    int n;
    const char **elems;
    if (Tcl_SplitList(interp, text, &n, &elems) != TCL_OK)
        return 0;
    int ok = 1;
    for (int i = 0; i < n && ok; i++) {
        int m;
        const char **words;
        // an empty description makes nothing and is no fault
        if (Tcl_SplitList(nullptr, elems[i], &m, &words) == TCL_OK) {
            Tcl_Free((char *)words);
            if (m == 0)
                continue;
        }
        ok = withControlDescription(interp, elems[i], true, [](unsigned, CWinScriptCommmadInfo &) { return 1; });
    }
    Tcl_Free((char *)elems);
    return ok;
}

int CWinScriptWndHelper::ControlCreate(const char *description)
{
    if (!description || !interp_ || !AssertValidWindow())
        return 0;
    return withControlDescription(interp_, description, false,
                                  [this](unsigned type, CWinScriptCommmadInfo &info) { return ControlCreate(type, &info); });
}

int CWinScriptWndHelper::ControlCreate(unsigned type, CWinScriptCommmadInfo *info)
{
    CWinScriptCtrlHelper *c = ControlTypeCreate(type, hwnd_, interp_);
    if (!c)
        return 0;
    c->ParentWindow() = hwnd_;
    c->ParentHelper() = this;
    if (info)
        c->RouteRequest("controlCreate", *info);
    if (c->CreationRefused()) {
        c->DeleteObject();
        return 0;
    }
    controls_.push_back(c);
    nextCtrlId_++;
    return 1;
}

int CWinScriptWndHelper::SetIconFile(const char *path)
{
    if (!AssertValidWindow() || !path)
        return 0;
    iconFile_ = path;
    if (!*path)
        return 0;
    icon_ = ExtractIcon(AfxGetInstanceHandle(), path, 0);
    if (!icon_)
        return 0;
    CWnd::FromHandle(hwnd_)->SetIcon(icon_);  // the window class's icon
    return 1;
}

void CWinScriptWndHelper::SetWindowTitle(const char *t)
{
    if (!t || !AssertValidWindow())
        return;
    title_ = t;
    CWnd::FromHandle(hwnd_)->SetWindowText(t);
}
CString CWinScriptWndHelper::GetWindowTitle()
{
    if (AssertValidWindow() && wnd_)
        title_ = wnd_->GetWindowText();
    return title_;
}
int CWinScriptWndHelper::SetWindowMenu(CWinScriptMenu *)
{
    if (!AssertValidWindow())
        return 1;
    CWnd::FromHandle(hwnd_)->DrawMenuBar();
    CWnd::FromHandle(hwnd_)->UpdateWindow();
    return 1;
}
HMENU CWinScriptWndHelper::GetWindowMenu() { return menu_; }
void CWinScriptWndHelper::WindowActivate()
{
    if (!AssertValidWindow())
        return;
    CWnd *w = CWnd::FromHandle(hwnd_);
    w->SetFocus();
    w->SetActiveWindow();
    w->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}
CString CWinScriptWndHelper::ActiveWindowGet()
{
    HWND a = ::GetActiveWindow();
    CWinScriptWndHelper *h = GetTclWndHelper(a);
    return h ? h->StringId() : CString();
}
int CWinScriptWndHelper::ActiveWindowSet(const char *name)
{
    CWinScriptWndHelper *h = GetTclWndHelper(name, nullptr);
    if (!h)
        return 1;
    ::SetActiveWindow(h->AssociatedWindow());
    return 0;
}
CSize CWinScriptWndHelper::GetClientSize(int pixels)
{
    if (!AssertValidWindow())
        return CSize(0, 0);
    RECT r;
    CWnd::FromHandle(hwnd_)->GetClientRect(&r);
    CSize s(r.right, r.bottom);
    if (!pixels)
        PixelsToDialogUnits(hwnd_, s);
    return s;
}
void CWinScriptWndHelper::SetChildrenFont(CWnd *w, CFont *f)
{
    if (w && f)
        w->SendMessageToDescendants(WM_SETFONT, (WPARAM)f->m_hObject, 0);
}
CFont *CWinScriptWndHelper::ChooseFontA() { return GetGlobalVariableFont(); }

int CWinScriptWndHelper::SetWndAppHelpFile(const char *path)
{
    if (!path)
        return 0;
    CWinApp *app = AfxGetApp();
    if (*path) {
        std::string full;
        if (!OpenFileParse(path, full))
            return 0;
        if (app)
            app->m_pszHelpFilePath = full.c_str();
    }
    if (app)
        helpFile_ = app->m_pszHelpFilePath;
    return 1;
}

void CWinScriptWndHelper::PreDestroyWindow()
{
    if (destroyed_)
        return;
    destroyed_ = 1;
    name_.Empty();
    free(pending_);
    pending_ = nullptr;
    while (!bars_.empty()) {
        CWinScriptHelper *b = bars_.front();
        bars_.pop_front();
        if (b)
            Dispose(b);
    }
}

// ---------------------------------------------------------------- services
static void result(CWinScriptCommmadInfo &info, const char *t)
{
    if (info.interp)
        Tcl_SetResult(info.interp, (char *)t, TCL_VOLATILE);
}

#define WS_SCRIPT_ACCESSORS(Name, field)                                        \
    int CWinScriptWndHelper::Window##Name##CallbackSet(CWinScriptCommmadInfo &i) \
    {                                                                           \
        if (!i.interp || !i.ValueItem(0))                                       \
            return 0;                                                           \
        field = i.ValueItem(0);                                                 \
        return 1;                                                               \
    }                                                                           \
    int CWinScriptWndHelper::Window##Name##CallbackGet(CWinScriptCommmadInfo &i) \
    {                                                                           \
        if (!i.interp)                                                          \
            return 0;                                                           \
        result(i, field);                                                       \
        return 1;                                                               \
    }
WS_SCRIPT_ACCESSORS(Init, init_)
WS_SCRIPT_ACCESSORS(Exit, exit_)
WS_SCRIPT_ACCESSORS(Show, show_)
WS_SCRIPT_ACCESSORS(Size, sizeCallback_)
WS_SCRIPT_ACCESSORS(Activate, activate_)
WS_SCRIPT_ACCESSORS(QueryClose, queryClose_)
#undef WS_SCRIPT_ACCESSORS

int CWinScriptWndHelper::WindowTitleSet(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp || !i.ValueItem(0))
        return 0;
    SetWindowTitle(i.ValueItem(0));
    return 1;
}
int CWinScriptWndHelper::WindowTitleGet(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp)
        return 0;
    CString t = GetWindowTitle();
    result(i, t);
    return 1;
}
int CWinScriptWndHelper::WindowMenuSet(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp || !i.ValueItem(0))
        return 0;
    CWinScriptMenu *m = GetMenuFromName(i.ValueItem(0));
    if (!m)
        return 0;
    SetWindowMenu(m);
    menuName_ = i.ValueItem(0);
    return 1;
}
int CWinScriptWndHelper::WindowMenuGet(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp)
        return 0;
    result(i, menuName_);
    return 1;
}
int CWinScriptWndHelper::WindowActiveSet(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp || !i.ValueItem(0))
        return 0;
    ActiveWindowSet(i.ValueItem(0));
    return 1;
}
int CWinScriptWndHelper::WindowActiveGet(CWinScriptCommmadInfo &i)
{
    if (!i.interp)
        return 0;
    CString a = ActiveWindowGet();
    result(i, a);
    return 1;
}
int CWinScriptWndHelper::WindowClientSizeGet(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow())
        return 0;
    int px = 0;
    ExtractBoolValue(i, "-pixels", &px);
    CSize s = GetClientSize(px);
    char buf[64];
    snprintf(buf, sizeof buf, "%ld %ld", s.cx, s.cy);
    result(i, buf);
    return 1;
}
int CWinScriptWndHelper::WindowShow(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.ValueItem(0))
        return 0;
    int restore = 0, minimize = 0, maximize = 0;
    ExtractBoolValue(i, "-restore", &restore);
    ExtractBoolValue(i, "-minimize", &minimize);
    ExtractBoolValue(i, "-maximize", &maximize);
    if (restore + minimize + maximize > 1) {
        Tcl_SetResult(i.interp, (char *)"error: invalid combination of options.\n", TCL_STATIC);
        return 0;
    }
    const char *v = i.ValueItem(0);
    CWnd *w = CWnd::FromHandle(hwnd_);
    if (v[0] == '1')
        w->ShowWindow(restore ? SW_RESTORE : maximize ? SW_SHOWMAXIMIZED : minimize ? SW_SHOWMINIMIZED : SW_SHOW);
    else if (v[0] == '0')
        w->ShowWindow(SW_HIDE);
    return 1;
}
int CWinScriptWndHelper::WindowClose(CWinScriptCommmadInfo &)
{
    if (IsWindow(hwnd_))
        ::PostMessage(hwnd_, WM_CLOSE, 0, 0);
    return 1;
}
int CWinScriptWndHelper::WindowControlDestroy(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp || !i.ValueItem(0))
        return 0;
    int all = 0;
    ExtractBoolValue(i, "-all", &all);
    if (all) {
        RemoveAllControls(1);
        return 1;
    }
    if (CWinScriptHelper *c = GetControl(i.ValueItem(0))) {
        CString name = c->StringId();
        RemoveControl(name, 1);
    }
    return 1;
}
int CWinScriptWndHelper::AllControlsDestroy(CWinScriptCommmadInfo &i)
{
    if (!AssertValidWindow() || !i.interp)
        return 0;
    RemoveAllControls(1);
    return 1;
}

// ---------------------------------------------------------------- events
void CWinScriptWndHelper::RouteCallback(const char *event)
{
    if (!event || !interp_)
        return;
    SetEventName(event);
    if (!strcmp(event, "windowcreate")) {
        if (!exec_.IsEmpty()) {
            std::string s = exec_.str();
            if (!RunScript(s.c_str()))
                return;
        }
        SetEventName(nullptr);
        return;
    }
    CString script;
    if (!strcmp(event, "windowinit")) script = init_;
    else if (!strcmp(event, "windowexit")) script = exit_;
    else if (!strcmp(event, "windowqueryclose")) script = queryClose_;
    else if (!strcmp(event, "windowactivate") || !strcmp(event, "windowdeactivate")) script = activate_;
    else if (!strcmp(event, "windowsize")) script = sizeCallback_;
    else if (!strcmp(event, "windowtimer")) script = timerCallback_;
    else if (!strcmp(event, "windowshow")) script = show_;
    if (!callback_.IsEmpty())
        script = callback_;
    if (!script.IsEmpty()) {
        std::string s = script.str();
        if (!RunScript(s.c_str()))
            return;
    }
    SetEventName(nullptr);
}

void CWinScriptWndHelper::TclOnInitialUpdate()
{
    if (!AssertValidWindow())
        return;
    CFont *f = GetGlobalVariableFont();
    ::SendMessage(hwnd_, WM_SETFONT, (WPARAM)(f ? f->m_hObject : nullptr), 1);
    RouteCallback("windowcreate");
    if (pending_) {
        char *text = pending_;
        pending_ = nullptr;
        ControlsCreate(text);
        free(text);
    }
    if (tooltips_ && wnd_)
        wnd_->EnableToolTips(TRUE);
    RouteCallback("windowinit");
}
void CWinScriptWndHelper::TclOnClose() { RouteCallback("windowexit"); }
void CWinScriptWndHelper::TclOnDestroy() { PreDestroyWindow(); }
int CWinScriptWndHelper::QueryClose()
{
    if (interp_)
        Tcl_SetResult(interp_, (char *)"", TCL_STATIC);
    RouteCallback("windowqueryclose");
    if (!interp_)
        return 1;
    const char *r = Tcl_GetStringResult(interp_);
    if (!*r)
        return 1;
    return r[0] == '0' ? 0 : 1;
}
void CWinScriptWndHelper::TclOnActivate(unsigned state, int)
{
    if (!AssertValidWindow())
        return;
    RouteCallback(state == WA_ACTIVE || state == WA_CLICKACTIVE ? "windowactivate" : "windowdeactivate");
}
void CWinScriptWndHelper::TclDoDataExchange(void *)
{
    if (AssertValidWindow())
        RouteCallback("windowdatavalidate");
}
void CWinScriptWndHelper::TclOnHelp() { ShowHelp(HelpID()); }
int CWinScriptWndHelper::TclOnCommandHelp(WPARAM, LPARAM l) { return ShowHelp((unsigned)l); }

static CWnd *focusedEdit()
{
    CWnd *f = CWnd::FromHandle(::GetFocus());
    return f && IsEditWindow(f) ? f : nullptr;
}

void CWinScriptWndHelper::TclOnEditCommand(UINT id)
{
    CWnd *e = focusedEdit();
    if (!AssertValidWindow() || !e)
        return;
    bool ro = (e->GetStyle() & ES_READONLY) != 0;
    switch (id) {
    case ID_EDIT_COPY: e->SendMessage(WM_COPY); break;
    case ID_EDIT_CUT: if (!ro) e->SendMessage(WM_CUT); break;
    case ID_EDIT_PASTE: if (!ro) e->SendMessage(WM_PASTE); break;
    case ID_EDIT_CLEAR:
        if (!ro) {
            e->SendMessage(EM_SETSEL, 0, -1);
            e->SendMessage(WM_CLEAR);
        }
        break;
    case ID_EDIT_SELECT_ALL: e->SendMessage(EM_SETSEL, 0, -1); break;
    case ID_EDIT_UNDO: if (!ro) e->SendMessage(WM_UNDO); break;
    default: break;
    }
}

void CWinScriptWndHelper::TclOnUpdateEditMenu(CCmdUI *ui)
{
    if (!AssertValidWindow())
        return;
    CWnd *e = focusedEdit();
    if (!e) {
        ui->Enable(FALSE);
        return;
    }
    bool ro = (e->GetStyle() & ES_READONLY) != 0;
    DWORD a = 0, b = 0;
    e->SendMessage(EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    bool sel = b > a;
    bool canUndo = e->SendMessage(EM_CANUNDO) != 0;
    switch (ui->m_nID) {
    case ID_EDIT_COPY: ui->Enable(sel); break;
    case ID_EDIT_CUT: case ID_EDIT_CLEAR: ui->Enable(!ro && sel); break;
    case ID_EDIT_PASTE: ui->Enable(!ro); break;
    case ID_EDIT_UNDO: ui->Enable(!ro && canUndo); break;
    case ID_EDIT_REDO: ui->Enable(canUndo); break;
    default: ui->Enable(TRUE); break;
    }
}

int CWinScriptWndHelper::OnUserCommandID(UINT id)
{
    (void)id;  // tool bars of scripts answer their commands here once they exist
    return 0;
}

CString CWinScriptWndHelper::GetToolTipFor(unsigned id)
{
    auto *c = dynamic_cast<CWinScriptCtrlHelper *>(GetControl(id));
    if (!c || !c->AssertValidWindow())
        return CString();
    return c->Tooltip();
}

int CWinScriptWndHelper::TclOnToolTipText(UINT, NMHDR *hdr, LRESULT *res)
{
    auto *tt = (TOOLTIPTEXTA *)hdr;
    UINT_PTR id = hdr->idFrom;
    if (tt->uFlags & TTF_IDISHWND)
        id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
    CString text = GetToolTipFor((unsigned)id);
    strncpy(tt->szText, text, sizeof tt->szText - 1);
    tt->szText[sizeof tt->szText - 1] = 0;
    tt->lpszText = tt->szText;
    *res = 0;
    return text.IsEmpty() ? 0 : 1;
}

CWinScriptCtrlHelper *CWinScriptWndHelper::TclOnCtrlHitTest(CPoint p)
{
    CWnd *w = CWnd::FromHandle(hwnd_);
    if (!w)
        return nullptr;
    w->ClientToScreen(&p);
    for (CWnd *c = w->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        RECT r;
        c->GetWindowRect(&r);
        if ((c->GetStyle() & WS_VISIBLE) && CRect(r).PtInRect(p))
            return dynamic_cast<CWinScriptCtrlHelper *>(GetControl(c->m_hWnd));
    }
    return nullptr;
}
int CWinScriptWndHelper::TclOnCmdHitTest(CPoint p, CPoint *center)
{
    CWnd *w = CWnd::FromHandle(hwnd_);
    if (!w)
        return -1;
    w->ClientToScreen(&p);
    for (CWnd *c = w->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        RECT r;
        c->GetWindowRect(&r);
        if (!(c->GetStyle() & WS_VISIBLE) || !CRect(r).PtInRect(p))
            continue;
        CWinScriptHelper *h = GetControl(c->m_hWnd);
        if (!h || h->ControlID() == 0xFFFF)
            continue;
        if (center)
            center->x = r.left + (r.right - r.left) / 2;
        return (int)h->ControlID();
    }
    return -1;
}
