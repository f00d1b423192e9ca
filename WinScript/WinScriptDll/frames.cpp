// Main frames (single-document frame and MDI main frame), MDI child
// windows, the scripted document, its template and the form view.
#include "winscript.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Both bounds are inclusive. The command, update and prompt handlers use this test to tell the
// script's own ids from the framework's before they look anything up.
static bool inUserRange(UINT id) { return id >= WINSCRIPT_USER_CMD_FIRST && id <= WINSCRIPT_USER_CMD_LAST; }

// ---------------------------------------------------------------- top-level geometry
// Sizes of top-level windows are client sizes; positions their top-left
// corner on the screen; both in dialog units of the window unless pixels.
// What a frame adds around an inner window: its own borders, caption and
// menu bar, and the bars between its client area and the inner window.
// Taken from the frame's insets, so that it holds for a frame of any size.
CSize frameExtra(CWnd *frame, CWnd *inner)
{
    RECT in = frame->NonClientInsets(), fc, ic;
    frame->GetClientRect(&fc);
    CSize extra(in.left + in.right, in.top + in.bottom);
    if (inner && inner != frame) {
        inner->GetClientRect(&ic);
        // A client rectangle starts at 0,0, so right and bottom are its width and height. With a
        // frame client of 400 by 300 and an inner client of 380 by 260, the bars add 20 and 40 to
        // the insets. The clamp to 0 keeps an inner window that is momentarily larger than its
        // frame from shrinking the result.
        extra.cx += std::max(0L, fc.right - ic.right);
        extra.cy += std::max(0L, fc.bottom - ic.bottom);
    }
    return extra;
}

// SetWindowPos takes the outer size of a window, while scripts give the client size. The request
// is therefore turned into pixels first and the non-client part added after that, because the
// insets are already in pixels.
static void topSetSize(CWnd *w, int cx, int cy, int pixels)
{
    if (!AssertValidWindow(w))
        return;
    CSize s(cx, cy);
    if (!pixels)
        DialogUnitsToPixels(w->m_hWnd, s);
    // With no inner window only borders, caption and menu are added, so toolbars and the status
    // bar take their room out of the size asked for. The view's SetWindowSize passes itself
    // instead and gets the bars added too.
    CSize extra = frameExtra(w, nullptr);
    w->SetWindowPos(nullptr, 0, 0, s.cx + extra.cx, s.cy + extra.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
// Counterpart of topSetSize: the client size is reported without insets, so a size read here can
// be handed back there. An invalid window gives 0 by 0, which a caller can't tell from an empty
// client area.
static CSize topGetSize(CWnd *w, int pixels)
{
    if (!AssertValidWindow(w))
        return CSize(0, 0);
    RECT cr;
    w->GetClientRect(&cr);
    CSize s(cr.right, cr.bottom);
    if (!pixels)
        PixelsToDialogUnits(w->m_hWnd, s);
    return s;
}
static void topSetPos(CWnd *w, int x, int y, int pixels)
{
    if (!AssertValidWindow(w))
        return;
    CPoint p(x, y);
    if (!pixels)
        DialogUnitsToPixels(w->m_hWnd, p);
    w->SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
static CPoint topGetPos(CWnd *w, int pixels)
{
    if (!AssertValidWindow(w))
        return CPoint(0, 0);
    RECT r;
    w->GetWindowRect(&r);
    CPoint p(r.left, r.top);
    // SetWindowPos reads a child's position relative to its parent's client area, so the screen
    // position is mapped into the same system here. Otherwise reading a child's position and
    // setting it again would move the window.
    if ((w->GetStyle() & WS_CHILD) && w->GetParent())
        w->GetParent()->ScreenToClient(&p);
    if (!pixels)
        PixelsToDialogUnits(w->m_hWnd, p);
    return p;
}

// ---------------------------------------------------------------- shared frame behaviour
static void readFrameOptions(CWinScriptHelper *h, CWinScriptCommmadInfo &info, int &toolbar, int &statusbar, int &menu,
                             CString &icon, CString &title, CString &helpfile, int &helpid, int &x, int &y, int &w,
                             int &hh, int &show)
{
    // The first three flags are not reset here, so the caller must give them a value beforehand;
    // both callers start them at 0. The numeric outputs and the show state get their defaults
    // inside this function.
    CWinScriptHelper::ExtractBoolValue(info, "-toolbar", &toolbar);
    CWinScriptHelper::ExtractBoolValue(info, "-statusbar", &statusbar);
    CWinScriptHelper::ExtractBoolValue(info, "-menu", &menu);
    CWinScriptHelper::ExtractStringValue(info, "-icon", &icon);
    CWinScriptHelper::ExtractStringValue(info, "-title", &title);
    CWinScriptHelper::ExtractStringValue(info, "-helpfile", &helpfile);
    helpid = 0;
    CWinScriptHelper::ExtractIntValue(info, "-helpid", &helpid);
    // -1 marks an option as not given. The callers test position and size in pairs, so -xpos
    // without -ypos, or -width without -height, has no effect on the frame.
    x = y = w = hh = -1;
    CWinScriptHelper::ExtractIntValue(info, "-xpos", &x);
    CWinScriptHelper::ExtractIntValue(info, "-ypos", &y);
    CWinScriptHelper::ExtractIntValue(info, "-width", &w);
    CWinScriptHelper::ExtractIntValue(info, "-height", &hh);
    int max = 0, min = 0;
    CWinScriptHelper::ExtractBoolValue(info, "-maximize", &max);
    // Maximize wins over minimize: when both are set, the second option isn't even read.
    if (!max)
        CWinScriptHelper::ExtractBoolValue(info, "-minimize", &min);
    show = max ? SW_SHOWMAXIMIZED : min ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    (void)h;
}

static void trimStandardMenu(HMENU menu, int toolbar, int statusbar)
{
    // Removes the menu entries that would switch a bar the window doesn't have. The toolbar entry
    // is found by its text, so a changed label in the menu resource, even a moved ampersand, makes
    // the search miss and the entry stay.
    if (!toolbar) {
        int view = FindMenuIndex(menu, "&View");
        if (view >= 0) {
            HMENU sub = GetSubMenu(menu, view);
            int tb = FindMenuIndex(sub, "&Toolbar");
            if (tb >= 0)
                DeleteMenu(sub, tb, MF_BYPOSITION);
        }
    }
    // Unlike a position, a command id is searched for in the submenus as well, so the top-level
    // menu handle is enough here.
    if (!statusbar)
        DeleteMenu(menu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND);
}

static void installMenu(CFrameWnd *frame, HMENU &field, CWinScriptMenu *menu)
{
    // A null menu or an invalid frame leaves both the shown menu and the remembered handle as they
    // were, so a call can't be used to take a menu away.
    if (!menu || !AssertValidWindow(frame))
        return;
    frame->SetMenu(menu->GetMenuHandle());
    menu->SetMenuWindow(frame->m_hWnd);
    // Remembered because GetWindowMenu prefers this handle to the one it would get from the frame.
    field = menu->GetMenuHandle();
    frame->DrawMenuBar();
}

// messages common to the frames: events, help, palette
static bool frameMessage(CFrameWnd *f, CWinScriptWndHelper *h, UINT msg, WPARAM w, LPARAM l, LRESULT &r)
{
    // On true the message is finished and the caller must return r. On false r has not been
    // written, so the caller must not read it and goes on with its own handling.
    switch (msg) {
    // These two messages carry a pointer to the section name in w. A null pointer does nothing,
    // but the message still counts as handled.
    case WM_WINSCRIPT_LOADBARSTATE:
    case WM_WINSCRIPT_SAVEBARSTATE:
        // the whole bar layout, under the profile section named by the bar that asks
        if (w)
            FrameBarState(h, (const char *)w, msg == WM_WINSCRIPT_SAVEBARSTATE);
        r = 0;
        return true;
    case WM_SIZE:
        // The script hears of the new size before the frame's own handling of it. The view does it
        // the other way round and calls its base class first.
        h->TclOnSize((UINT)w, LOWORD(l), HIWORD(l));
        r = f->CFrameWnd::WindowProc(msg, w, l);
        return true;
    case WM_TIMER:
        h->TclOnTimer((unsigned)w);
        r = 0;
        return true;
    case WM_SETFOCUS:
        h->TclOnSetFocus(CWnd::FromHandle((HWND)w));
        // The class name in the call is needed: a plain virtual call would land in the override
        // that called this function and recurse without end.
        r = f->CFrameWnd::WindowProc(msg, w, l);
        return true;
    case WM_SHOWWINDOW:
        h->TclOnShowWindow((int)w, (unsigned)l);
        r = 0;
        return true;
    case WM_ACTIVATE:
        h->TclOnActivate(LOWORD(w), HIWORD(w));
        r = f->CFrameWnd::WindowProc(msg, w, l);
        return true;
    // Swallowed, so a right click that reaches the frame has no effect. The script's context menu
    // hook is called from the view's own WindowProc.
    case WM_CONTEXTMENU:
        r = 0;
        return true;
    case WM_PALETTECHANGED:
        // The conditional expression yields a copy of the template list, empty when there is no
        // application object. The walk stops after the first template that holds a scripted
        // document; all scripted views of that template's scripted documents are told, later
        // templates are not visited.
        for (CDocTemplate *t : AfxGetApp() ? AfxGetApp()->templates_ : std::vector<CDocTemplate *>()) {
            bool any = false;
            for (CDocument *d : t->docs_)
                if (dynamic_cast<CWinScriptDocument *>(d)) {
                    any = true;
                    for (CView *v : d->views_)
                        if (auto *vh = dynamic_cast<CWinScriptView *>(v))
                            vh->TclOnPaletteChanged(CWnd::FromHandle((HWND)w));
                }
            if (any)
                break;
        }
        r = 0;
        return true;
    default:
        return false;
    }
}

static BOOL frameCommandHelp(CFrameWnd *f, CWinScriptWndHelper *h, bool simulate, WPARAM w, LPARAM l)
{
    (void)h;
    // Help for a menu command arrives as the command id plus 0x10000. A user id n therefore comes
    // in as n + 0x10000, and the offset is taken off again before the item is looked up.
    if (l >= (LPARAM)WINSCRIPT_USER_CMD_FIRST + 0x10000 && l <= (LPARAM)WINSCRIPT_USER_CMD_LAST + 0x10000) {
        CWinScriptMenu *item = GetMenuItemFromGlobalList((unsigned)(l - 0x10000));
        if (item && item->GetMenuHelpID()) {
            // Only the MDI main frame passes simulate as true. In mode 1 the help request is then
            // handed to g_hidMgr with the item's path, text and help id, and no help window is
            // opened from here.
            if (simulate && g_hidMgr.mode == 1) {
                g_hidMgr.SimulateHelp(0x10000, item->GetMenuPathString(), item->GetMenuStringA(), item->GetMenuHelpID());
                return TRUE;
            }
            CString file = item->GetMenuHelpFile();
            // The item's own help file takes precedence; the application's file is the fallback
            // when the item names none.
            if (file.IsEmpty() && AfxGetApp())
                file = AfxGetApp()->m_pszHelpFilePath;
            WinHelp(f->m_hWnd, file, HELP_CONTEXT, item->GetMenuHelpID());
            return TRUE;
        }
    }
    (void)w;
    // Reached for requests outside the user range, for ids without a menu item and for items whose
    // help id is 0. The general help is shown for all of them, and the request still counts as
    // handled.
    f->OnHelp();
    return TRUE;
}

// ---------------------------------------------------------------- the standard parts
void CWinScriptStandardBars::CreateStandardStatusBar()
{
    // The leading 0 is the separator pane, where message text goes; the other panes show the lock
    // keys. The count given to SetIndicators below has to follow the length of this array.
    static const UINT ind[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    CFrameWnd *f = Frame();
    if (!f || !statusBar.Create(f))
        return;
    statusBar.SetIndicators(ind, 4);
    f->controlBars_.push_back(&statusBar);
    f->RecalcLayout();
    // Set last, so that it stays clear when there is no frame or Create fails. The two message
    // methods below rely on it and do nothing while it is clear.
    statusBarMade = 1;
}
void CWinScriptStandardBars::CreateStandardToolBar()
{
    CFrameWnd *f = Frame();
    if (!f || !toolBar.CreateStandard(f))
        return;
    // The toolbar goes to the front of the list, ahead of a status bar that CreateStandardParts
    // has already appended. Keep the insert before RecalcLayout, which has to see the bar to give
    // it room.
    f->controlBars_.insert(f->controlBars_.begin(), &toolBar);
    // docked at the top, and draggable to any edge or out of the frame
    if (f->GetControlBar(AFX_IDW_DOCKBAR_TOP)) {
        toolBar.EnableDocking(CBRS_ALIGN_ANY);
        f->DockControlBar(&toolBar, AFX_IDW_DOCKBAR_TOP);
    }
    f->RecalcLayout();
}
void CWinScriptStandardBars::CreateStandardParts(int statusbar, int toolbar, int menu, UINT menuId)
{
    CFrameWnd *f = Frame();
    if (!f)
        return;
    if (statusbar)
        CreateStandardStatusBar();
    // Must come before the toolbar is made: CreateStandardToolBar docks its bar only if the frame
    // already has a top dock bar, and otherwise leaves it undockable.
    f->EnableDocking(CBRS_ALIGN_ANY);
    if (toolbar)
        CreateStandardToolBar();
    if (menu) {
        HMENU m = AfxLoadMenu(menuId);
        f->SetMenu(m);
        // The bars and the window helper are separate bases of the same frame object, so the cast
        // goes sideways from one to the other. Without a helper the menu is still shown, but its
        // handle isn't recorded.
        if (auto *h = dynamic_cast<CWinScriptWndHelper *>(this))
            h->MenuHandle() = m;
        trimStandardMenu(m, toolbar, statusbar);
    }
}
void CWinScriptStandardBars::SetStatusMessage(const char *text, int mode)
{
    // Without a status bar the text is dropped silently, so scripts may report messages whether or
    // not the window was created with one.
    if (statusBarMade)
        statusBar.SetStatusText(text, mode);
}
void CWinScriptStandardBars::SetProgressMessage(const char *text, int max, int done)
{
    if (statusBarMade)
        statusBar.SetStatusText(text, max, done);
}

// keys the script's accelerators turn into commands
static bool translateAccelerator(CWnd *f, MSG *m)
{
    // Non-keyboard messages are turned away before the table is fetched. A matching key is sent to
    // the window as a command, so it comes back through OnCommand like a menu choice; true means
    // the key message itself must not be dispatched further.
    return m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST &&
           TranslateAccelerator(f->m_hWnd, CWinScriptMenu::GetDynamicAccelaratorTable(), m);
}
// the status prompt of a script's menu item
static bool userMessageString(UINT id, CString &text)
{
    CWinScriptMenu *item = inUserRange(id) ? GetMenuItemFromGlobalList(id) : nullptr;
    if (item)
        text = item->GetMenuStatusString();
    // An item with an empty status string still counts as found. The prompt is then blank, and the
    // framework's lookup, which has no text for a script's id, is not tried.
    return item != nullptr;
}

// The order matters: a registered command id is tried first, and the menu item is consulted only
// if that attempt reports the id as not handled.
static BOOL userCommand(UINT id) { return CWinScriptWndHelper::OnUserCommandID(id) || OnUserMenuItem(id); }

static void frameClose(CFrameWnd *f, CWinScriptWndHelper *h)
{
    // QueryClose can veto the closing, in which case nothing else happens. TclOnClose has to
    // precede the base call, since that one goes on to destroy the window.
    if (!h->QueryClose())
        return;
    h->TclOnClose();
    f->CFrameWnd::OnClose();
}

// ---------------------------------------------------------------- single-document frame
static int ss_SDIWindowCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    // The service table holds plain functions that receive the general helper type, so the call is
    // passed on to the member after a checked cast. A helper of another class yields 0.
    auto *f = dynamic_cast<CWinScriptFrame *>(h);
    return f ? f->SDIWindowCreate(i) : 0;
}

CWinScriptFrame::CWinScriptFrame()
{
    // Both commands end in the same function; the mainWindow flag, not the command name, decides
    // there whether the window gets bars, a menu and the caller's interpreter.
    SetServiceCallback(this, "mainWindowCreate", ss_SDIWindowCreate);
    SetServiceCallback(this, "windowCreate", ss_SDIWindowCreate);
}
CWinScriptFrame::~CWinScriptFrame()
{
    // Only an interpreter this frame created itself is deleted; a borrowed one belongs to whoever
    // passed it in. The member is cleared first, so that code run during the deletion doesn't find
    // the dying interpreter through this frame.
    if (ownsInterp && interp_) {
        Tcl_Interp *i = interp_;
        interp_ = nullptr;
        TclInterpDelete(i);
    }
}

int CWinScriptFrame::OnCreate(CREATESTRUCT *cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    // The helper's window fields are filled before TclOnInitialUpdate, so that code run from there
    // already finds the window.
    hwnd_ = m_hWnd;
    wnd_ = this;
    DragAcceptFiles(TRUE);
    TclOnInitialUpdate();
    return 0;
}


int CWinScriptFrame::SDIWindowCreate(CWinScriptCommmadInfo &info)
{
    // For now this is the caller's interpreter. A secondary window may replace it with its own
    // further down, which is why the result at the end is set on info.interp and not on interp_.
    interp_ = info.interp;
    int toolbar = 0, statusbar = 0, menu = 0, helpid, x, y, w, h, show;
    CString icon, helpfile;
    readFrameOptions(this, info, toolbar, statusbar, menu, icon, title_, helpfile, helpid, x, y, w, h, show);
    helpId_ = (unsigned)helpid;
    if (!helpfile.IsEmpty())
        SetWndAppHelpFile(helpfile);
    hwnd_ = m_hWnd;
    wnd_ = this;
    SetMenu(nullptr);
    // Without this style the frame no longer builds its caption from the document title.
    // CWinScriptView::SetWindowTitle checks the same style and writes the caption itself when it
    // is absent.
    ModifyStyle(FWS_ADDTOTITLE, 0);
    // Secondary windows get no standard bars or menu, even if the options ask for them.
    CreateStandardParts(mainWindow && statusbar, mainWindow && toolbar, mainWindow && menu, 130);
    if (!icon.IsEmpty())
        SetIconFile(icon);
    if (auto *view = dynamic_cast<CWinScriptView *>(GetActiveView())) {
        view->WindowCreate(info);
        // The position is converted with this window's dialog units first and then passed on as
        // pixels, hence the final 1. The qualified call uses the helper's version and not the
        // override below.
        if (x != -1 && y != -1) {
            CPoint p(x, y);
            DialogUnitsToPixels(m_hWnd, p);
            CWinScriptHelper::SetWindowPosition(p.x, p.y, 1);
        }
        if (w != -1 && h != -1)
            SetWindowSize(w, h, 0);
        int nonew = 0;
        CWinScriptHelper::ExtractBoolValue(info, "-nonewinterpreter", &nonew);
        // The main window shares the caller's interpreter. Another window gets a fresh one, which
        // it then owns, unless -nonewinterpreter was given; in that case it shares too.
        if (mainWindow) {
            view->StringId() = "mainwindow";
        } else if (!nonew) {
            interp_ = TclInterpCreate(nullptr, nullptr, 0);
            ownsInterp = 1;
        }
        // The view needs its interpreter and parent before InitialUpdateFrame, because that call
        // leads to the view's OnInitialUpdate, which runs the script's initial hook.
        view->TclInterpreter() = interp_;
        view->ParentHelper() = this;
        InitialUpdateFrame(GetActiveDocument(), TRUE);
        if (mainWindow && AfxGetApp() && !AfxGetApp()->m_pMainWnd)
            AfxGetApp()->m_pMainWnd = this;
    }
    if (mainWindow && AfxGetApp()) {
        AfxGetApp()->m_nCmdShow = show;
        ShowWindow(show);
    }
    SetWindowTitle(title_);
    UpdateWindow();
    wnd_ = this;
    // The command's result is the name of the window. TCL_VOLATILE makes Tcl take its own copy, so
    // the string may change or vanish afterwards.
    Tcl_SetResult(info.interp, (char *)StringId().c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptFrame::SetWindowSize(int cx, int cy, int pixels) { topSetSize(this, cx, cy, pixels); }
CSize CWinScriptFrame::GetWindowSize(int pixels) { return topGetSize(this, pixels); }
void CWinScriptFrame::SetWindowPosition(int x, int y, int pixels) { topSetPos(this, x, y, pixels); }
CPoint CWinScriptFrame::GetWindowPosition(int pixels) { return topGetPos(this, pixels); }
// Same as GetWindowSize, because the size of a top-level window is by convention its client size.
CSize CWinScriptFrame::GetClientSize(int pixels) { return topGetSize(this, pixels); }
HMENU CWinScriptFrame::GetWindowMenu() { return menu_ ? menu_ : GetMenu(); }
int CWinScriptFrame::SetWindowMenu(CWinScriptMenu *m)
{
    installMenu(this, menu_, m);
    return 1;
}

LRESULT CWinScriptFrame::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    LRESULT r;
    if (frameMessage(this, this, msg, w, l, r))
        return r;
    if (msg == WM_COMMANDHELP)
        return frameCommandHelp(this, this, false, w, l);
    return CFrameWnd::WindowProc(msg, w, l);
}
BOOL CWinScriptFrame::OnCommand(WPARAM w, LPARAM l)
{
    // An id in the user range that neither a command nor a menu item accepts still goes on to the
    // framework.
    if (inUserRange(LOWORD(w)) && userCommand(LOWORD(w)))
        return TRUE;
    return CFrameWnd::OnCommand(w, l);
}
BOOL CWinScriptFrame::OnUpdateCommand(CCmdUI *ui)
{
    // Both updaters run, whatever the first one does, and the id is claimed in any case. The
    // framework's own update handling therefore isn't asked about user ids.
    if (inUserRange(ui->m_nID)) {
        OnUpdateUserMenuItem(ui);
        OnUpdateUserCommandID(ui);
        return TRUE;
    }
    return CFrameWnd::OnUpdateCommand(ui);
}
BOOL CWinScriptFrame::PreTranslateMessage(MSG *m)
{
    if (translateAccelerator(this, m))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(m);
}
void CWinScriptFrame::OnClose() { frameClose(this, this); }
void CWinScriptFrame::GetMessageString(UINT id, CString &text) const
{
    if (userMessageString(id, text))
        return;
    CFrameWnd::GetMessageString(id, text);
}

// ---------------------------------------------------------------- MDI main frame
static int ss_MainWindowCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *f = dynamic_cast<CWinScriptMDIMainFrame *>(h);
    return f ? f->MainWindowCreate(i) : 0;
}

CWinScriptMDIMainFrame::CWinScriptMDIMainFrame()
{
    name_ = "mainwindow";
    SetServiceCallback(this, "mainWindowCreate", ss_MainWindowCreate);
}
CWinScriptMDIMainFrame::~CWinScriptMDIMainFrame() {}

int CWinScriptMDIMainFrame::OnCreate(CREATESTRUCT *cs)
{
    // Unlike the single-document frame, this one doesn't run the initial hook here.
    // MainWindowCreate does so later, once the bars and the menu exist.
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    hwnd_ = m_hWnd;
    wnd_ = this;
    DragAcceptFiles(TRUE);
    return 0;
}


int CWinScriptMDIMainFrame::MainWindowCreate(CWinScriptCommmadInfo &info)
{
    WindowCreate(info);
    interp_ = info.interp;
    int toolbar = 0, statusbar = 0, menu = 0, helpid, x, y, w, h, show;
    CString icon, helpfile, title;
    readFrameOptions(this, info, toolbar, statusbar, menu, icon, title, helpfile, helpid, x, y, w, h, show);
    // Only a positive id replaces the current one, whereas SDIWindowCreate stores whatever it
    // read, including 0.
    if (helpid > 0)
        helpId_ = (unsigned)helpid;
    if (!helpfile.IsEmpty())
        SetWndAppHelpFile(helpfile);
    // LoadFrame creates the window and so runs OnCreate before it returns. On failure the message
    // is a literal, which TCL_STATIC lets Tcl use without copying, and 0 reports the error.
    if (!LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        Tcl_SetResult(info.interp, (char *)"Failed to instantiate the Main Frame window", TCL_STATIC);
        return 0;
    }
    hwnd_ = m_hWnd;
    wnd_ = this;
    CFont *f = GetGlobalVariableFont();
    SendMessage(WM_SETFONT, (WPARAM)(f ? f->m_hObject : nullptr), 1);
    SetMenu(nullptr);
    if (AfxGetApp())
        AfxGetApp()->m_pMainWnd = this;
    CreateStandardParts(statusbar, toolbar, menu, 129);
    if (AfxGetApp())
        AfxGetApp()->m_nCmdShow = show;
    TclOnInitialUpdate();
    // Code run by the initial hook may have closed the window again. Creation did succeed, so 1 is
    // returned, but everything that needs a live window is skipped and no name is set as the
    // result.
    if (!IsWindow(hwnd_))
        return 1;
    // An explicit -title wins; otherwise the title held in title_ by now is used, so this line has
    // to stay after the initial hook.
    SetWindowTitle(title.IsEmpty() ? CString(title_) : title);
    // placed and sized before it shows: the window appears once, where the
    // script asked, instead of at the frame's default place and then moved
    // (a window manager answers the map and the move in turn, and a user
    // would see it jump)
    if (x != -1 && y != -1) {
        CPoint p(x, y);
        DialogUnitsToPixels(m_hWnd, p);
        CWinScriptHelper::SetWindowPosition(p.x, p.y, 1);
    }
    if (w != -1 && h != -1)
        SetWindowSize(w, h, 0);
    ShowWindow(show);
    if (!icon.IsEmpty())
        SetIconFile(icon);
    UpdateWindow();
    Tcl_SetResult(info.interp, (char *)StringId().c_str(), TCL_VOLATILE);
    return 1;
}

void CWinScriptMDIMainFrame::SetWindowSize(int cx, int cy, int pixels) { topSetSize(this, cx, cy, pixels); }
CSize CWinScriptMDIMainFrame::GetWindowSize(int pixels) { return topGetSize(this, pixels); }
void CWinScriptMDIMainFrame::SetWindowPosition(int x, int y, int pixels) { topSetPos(this, x, y, pixels); }
CPoint CWinScriptMDIMainFrame::GetWindowPosition(int pixels) { return topGetPos(this, pixels); }
CSize CWinScriptMDIMainFrame::GetClientSize(int pixels) { return topGetSize(this, pixels); }
HMENU CWinScriptMDIMainFrame::GetWindowMenu() { return menu_ ? menu_ : GetMenu(); }
int CWinScriptMDIMainFrame::SetWindowMenu(CWinScriptMenu *m)
{
    installMenu(this, menu_, m);
    return 1;
}
CString CWinScriptMDIMainFrame::ActiveWindowGet()
{
    // An empty name means that no view is active or that the active one isn't scripted.
    auto *v = dynamic_cast<CWinScriptView *>(GetActiveView());
    return v ? v->StringId() : CString();
}
int CWinScriptMDIMainFrame::ActiveWindowSet(const char *name)
{
    // The return values run opposite to those of the create methods: 1 means that no scripted view
    // has this name, 0 means success. A view without a parent frame also gives 0, with nothing
    // activated.
    auto *v = dynamic_cast<CWinScriptView *>(GetTclWndHelper(name, nullptr));
    if (!v)
        return 1;
    if (CFrameWnd *child = v->GetParentFrame()) {
        // Two steps are needed: the first brings the child window to the front, the second picks
        // the view inside it, which matters when the child holds more than one.
        MDIActivate(child);
        child->SetActiveView(v);
    }
    return 0;
}

LRESULT CWinScriptMDIMainFrame::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    LRESULT r;
    if (frameMessage(this, this, msg, w, l, r))
        return r;
    if (msg == WM_COMMANDHELP)
        return frameCommandHelp(this, this, true, w, l);
    if (msg == WM_DESTROY) {
        // Both calls need the window to exist still, so they come before the base class handles
        // the message.
        StoreStandardIOEConsolePosition();
        TclOnDestroy();
        // the frame's own clean-up still runs: help closed, bars go with the window
        if (AfxGetApp() && !AfxGetApp()->m_pszHelpFilePath.IsEmpty())
            WinHelp(m_hWnd, AfxGetApp()->m_pszHelpFilePath, HELP_QUIT, 0);
        return CMDIFrameWnd::WindowProc(msg, w, l);
    }
    return CMDIFrameWnd::WindowProc(msg, w, l);
}
BOOL CWinScriptMDIMainFrame::OnCommand(WPARAM w, LPARAM l)
{
    if (inUserRange(LOWORD(w)) && userCommand(LOWORD(w)))
        return TRUE;
    return CMDIFrameWnd::OnCommand(w, l);
}
BOOL CWinScriptMDIMainFrame::OnUpdateCommand(CCmdUI *ui)
{
    if (inUserRange(ui->m_nID)) {
        OnUpdateUserMenuItem(ui);
        // The active child updates the same item after the frame has, so where both set a state
        // the child's is the one that stays.
        if (auto *c = dynamic_cast<CWinScriptMDIChildWnd *>(MDIGetActive()))
            c->OnUpdateCommand(ui);
        return TRUE;
    }
    return CMDIFrameWnd::OnUpdateCommand(ui);
}
BOOL CWinScriptMDIMainFrame::PreTranslateMessage(MSG *m)
{
    if (translateAccelerator(this, m))
        return TRUE;
    return CMDIFrameWnd::PreTranslateMessage(m);
}
void CWinScriptMDIMainFrame::OnClose() { frameClose(this, this); }
void CWinScriptMDIMainFrame::GetMessageString(UINT id, CString &text) const
{
    if (userMessageString(id, text))
        return;
    CMDIFrameWnd::GetMessageString(id, text);
}

// ---------------------------------------------------------------- MDI child
static int ss_ChildWindowCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *c = dynamic_cast<CWinScriptMDIChildWnd *>(h);
    return c ? c->ChildWindowCreate(i) : 0;
}

CWinScriptMDIChildWnd::CWinScriptMDIChildWnd() { SetServiceCallback(this, "windowCreate", ss_ChildWindowCreate); }
CWinScriptMDIChildWnd::~CWinScriptMDIChildWnd()
{
    if (ownsInterp && interp_) {
        Tcl_Interp *i = interp_;
        interp_ = nullptr;
        TclInterpDelete(i);
    }
}

void CWinScriptMDIChildWnd::SetMinimumSize(int cx, int cy)
{
    // -1 keeps the present limit, so one dimension can be changed alone. WindowProc hands the
    // values to Windows as the smallest tracking size, so they are pixels of the whole window,
    // borders included, and not of its client area.
    if (cx != -1)
        minWidth = cx;
    if (cy != -1)
        minHeight = cy;
}

int CWinScriptMDIChildWnd::ChildWindowCreate(CWinScriptCommmadInfo &info)
{
    interp_ = info.interp;
    auto *view = dynamic_cast<CWinScriptView *>(GetActiveView());
    if (!view)
        return 0;
    int r = view->WindowCreate(info);
    // the title given at creation is the document's, which the view shows
    if (!view->Title().IsEmpty() && view->GetDocument())
        view->GetDocument()->SetTitle(view->Title());
    // Omitted positions and sizes are 0 here, not -1 as for the frames. The tests further down
    // also accept a pair as soon as one value isn't negative, so -xpos 20 alone places the child
    // at 20,0.
    int nonew = 0, x = 0, y = 0, w = 0, h = 0;
    ExtractBoolValue(info, "-nonewinterpreter", &nonew);
    ExtractIntValue(info, "-xpos", &x);
    ExtractIntValue(info, "-ypos", &y);
    ExtractIntValue(info, "-width", &w);
    ExtractIntValue(info, "-height", &h);
    pos_ = CPoint(x, y);
    size_ = CSize(w, h);
    hwnd_ = m_hWnd;
    // Same ownership rule as for the single-document frame: an interpreter created here sets
    // ownsInterp, and the destructor deletes it.
    if (!nonew) {
        interp_ = TclInterpCreate(nullptr, nullptr, 0);
        ownsInterp = 1;
    }
    view->TclInterpreter() = interp_;
    view->ParentHelper() = this;
    // Asks whether the active child is maximized, so that a new child can open in the same state.
    // Placement and size are then skipped, and without an MDI frame the answer stays FALSE.
    BOOL maximized = FALSE;
    if (mdiFrame_)
        mdiFrame_->MDIGetActive(&maximized);
    if (!maximized) {
        int H = GetSystemMetrics(SM_CYFULLSCREEN);
        WINDOWPLACEMENT wp {};
        wp.rcNormalPosition = RECT {1, H + 100, 2, H + 101};
        wp.ptMinPosition = POINT {-1, -1};
        wp.ptMaxPosition = POINT {-1, -1};
        SetWindowPlacement(&wp);
        // The view's methods act on its parent frame, which is this child window, so the calls
        // move and size the child as a whole.
        if (x >= 0 || y >= 0)
            view->SetWindowPosition(x, y, 0);
        if (w >= 0 || h >= 0)
            view->SetWindowSize(w, h, 0);
    }
    EnableDocking(CBRS_ALIGN_ANY);
    ShowWindow(maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // Has to follow the assignment of the view's interpreter above, since the view's initial hook
    // runs during this call.
    InitialUpdateFrame(GetActiveDocument(), TRUE);
    // Looks like a no-op but isn't: GetWindowTitle fetches the document's present title, and
    // SetWindowTitle writes it back to the document and, where the frame's style calls for it, to
    // the caption.
    view->SetWindowTitle(view->GetWindowTitle());
    wnd_ = this;
    return r;
}

LRESULT CWinScriptMDIChildWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // Only the limits that were set are overwritten; the rest of the structure keeps the values
    // Windows put there.
    if (msg == WM_GETMINMAXINFO) {
        auto *mm = (MINMAXINFO *)l;
        if (minWidth != -1)
            mm->ptMinTrackSize.x = minWidth;
        if (minHeight != -1)
            mm->ptMinTrackSize.y = minHeight;
        return 0;
    }
    if (msg == WM_COMMANDHELP) {
        // Only a request without a specific context goes to the script's help hook. FALSE reports
        // any other request as not handled.
        if (l != 0)
            return FALSE;
        if (auto *v = dynamic_cast<CWinScriptView *>(GetActiveView())) {
            v->TclOnHelp();
            return TRUE;
        }
        return FALSE;
    }
    return CMDIChildWnd::WindowProc(msg, w, l);
}
BOOL CWinScriptMDIChildWnd::OnCommand(WPARAM w, LPARAM l)
{
    if (inUserRange(LOWORD(w)) && userCommand(LOWORD(w)))
        return TRUE;
    return CMDIChildWnd::OnCommand(w, l);
}
BOOL CWinScriptMDIChildWnd::OnUpdateCommand(CCmdUI *ui)
{
    if (inUserRange(ui->m_nID)) {
        OnUpdateUserMenuItem(ui);
        return TRUE;
    }
    return CMDIChildWnd::OnUpdateCommand(ui);
}

// ---------------------------------------------------------------- document and template
BOOL CWinScriptDocument::SaveModified()
{
    // The first view alone decides for the document. If it isn't a scripted view, or there is no
    // view, closing is allowed.
    auto *v = dynamic_cast<CWinScriptView *>(GetFirstView());
    return v ? v->QueryClose() : TRUE;
}
void CWinScriptDocument::OnCloseDocument()
{
    // The hook runs before the base class closes the document, while the view still exists.
    if (auto *v = dynamic_cast<CWinScriptView *>(GetFirstView()))
        v->TclOnClose();
    CDocument::OnCloseDocument();
}
BOOL CWinScriptDocument::OnUpdateCommand(CCmdUI *ui)
{
    // A scripted document has no file to save, so both entries are greyed out; TRUE stops others
    // from enabling them again.
    if (ui->m_nID == ID_FILE_SAVE || ui->m_nID == ID_FILE_SAVE_AS) {
        ui->Enable(FALSE);
        return TRUE;
    }
    return FALSE;
}
void CWinScriptDocTemplate::InitialUpdateFrame(CFrameWnd *frame, CDocument *doc, BOOL visible)
{
    // Recorded before the initial update, so that code run by the views during it can already
    // reach the frame through the document.
    if (auto *d = dynamic_cast<CWinScriptDocument *>(doc))
        d->frame = frame;
    frame->InitialUpdateFrame(doc, visible);
}

// ---------------------------------------------------------------- form view
static int ss_ViewWindowClose(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *v = dynamic_cast<CWinScriptView *>(h);
    return v ? v->WindowClose(i) : 0;
}

CWinScriptView::CWinScriptView(const char *templateName)
    : CFormView(templateName ? templateName : "IDD_WINSCRIPT_FORMVIEW_TEMPLATE")
{
    // Runs for each view constructed: the callback belongs to the object, while the option
    // registrations take no object and are simply repeated.
    InitViewServiceTable();
}
CWinScriptView::~CWinScriptView() {}
void CWinScriptView::InitViewServiceTable()
{
    SetServiceCallback(this, "windowClose", ss_ViewWindowClose);
    WinScriptRegisterOption("windowPropertySet", 0, "-hori|zontalscrollbar", OPT_INT, 0);
    WinScriptRegisterOption("windowPropertySet", 0, "-vert|icalscrollbar", OPT_INT, 0);
}
// The view must have been allocated with new, and the caller must not touch it after this call.
void CWinScriptView::DeleteObject() { delete this; }

int CWinScriptView::WindowCreate(CWinScriptCommmadInfo &info)
{
    CWinScriptWndHelper::WindowCreate(info);
    wnd_ = this;
    return 1;
}
void CWinScriptView::OnInitialUpdate()
{
    hwnd_ = m_hWnd;
    wnd_ = this;
    EnableToolTips(TRUE);
    if (GetDocument())
        title_ = GetDocument()->GetTitle();
    // The hook runs before the form's own initial update, so controls the script creates in it are
    // there when the base class does its part. The title is read from the document before that, so
    // the script sees it.
    TclOnInitialUpdate();
    CFormView::OnInitialUpdate();
}
void CWinScriptView::OnActivateView(BOOL activate, CView *a, CView *d)
{
    CFormView::OnActivateView(activate, a, d);
    TclOnActivate(activate ? 1 : 0, 0);
}
void CWinScriptView::DoDataExchange(void *dx) { TclDoDataExchange(dx); }

void CWinScriptView::SetWindowSize(int cx, int cy, int pixels)
{
    CFrameWnd *f = GetParentFrame();
    if (!AssertValidWindow() || !f)
        return;
    CSize s(cx, cy);
    if (!pixels)
        DialogUnitsToPixels(m_hWnd, s);
    // Scripts size the view, but the frame around it is what gets resized. With insets of 16 and
    // 39, a frame client of 300 by 230 and a view of 300 by 200, the extra is 16 by 69, so a
    // request for 400 by 300 pixels makes the frame 416 by 369.
    CSize extra = frameExtra(f, this);
    f->SetWindowPos(nullptr, 0, 0, s.cx + extra.cx, s.cy + extra.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
CSize CWinScriptView::GetWindowSize(int pixels)
{
    CFrameWnd *f = GetParentFrame();
    if (!AssertValidWindow() || !f)
        return CSize(0, 0);
    RECT vc;
    GetClientRect(&vc);
    CSize s(vc.right, vc.bottom);
    if (!pixels)
        PixelsToDialogUnits(f->m_hWnd, s);
    return s;
}
void CWinScriptView::SetWindowPosition(int x, int y, int pixels)
{
    CFrameWnd *f = GetParentFrame();
    if (!AssertValidWindow() || !f)
        return;
    CPoint p(x, y);
    if (!pixels)
        DialogUnitsToPixels(m_hWnd, p);
    f->SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
CPoint CWinScriptView::GetWindowPosition(int pixels)
{
    CFrameWnd *f = GetParentFrame();
    if (!AssertValidWindow() || !f)
        return CPoint(0, 0);
    RECT r;
    f->GetWindowRect(&r);
    CPoint p(r.left, r.top);
    if ((f->GetStyle() & WS_CHILD) && f->GetParent())
        f->GetParent()->ScreenToClient(&p);
    if (!pixels)
        PixelsToDialogUnits(f->m_hWnd, p);
    return p;
}
int CWinScriptView::SetIconFile(const char *path)
{
    if (!AssertValidWindow() || !path)
        return 0;
    // A view passes the icon on to its frame's helper. The create functions set parentHelper_, so
    // before that has happened the result is 0.
    auto *ph = dynamic_cast<CWinScriptWndHelper *>(parentHelper_);
    return ph ? ph->SetIconFile(path) : 0;
}
int CWinScriptView::WindowClose(CWinScriptCommmadInfo &)
{
    CFrameWnd *f = GetParentFrame();
    // Posted and not sent, so the script command that asked for it returns before the window
    // starts to close. The normal close path, with its query, then applies; the 1 below doesn't
    // say that the window is gone.
    if (AssertValidWindow() && f)
        f->PostMessage(WM_CLOSE);
    return 1;
}
int CWinScriptView::WindowHide(CWinScriptCommmadInfo &info)
{
    CFrameWnd *f = GetParentFrame();
    const char *v = info.ValueItem(0);
    if (!AssertValidWindow() || !f || !IsWindow(f->m_hWnd) || !v)
        return 0;
    // Only the first character counts, and 1 means hide. Any other first character changes nothing
    // but still returns 1.
    if (v[0] == '1')
        f->ShowWindow(SW_HIDE);
    else if (v[0] == '0')
        f->ShowWindow(SW_SHOW);
    return 1;
}
int CWinScriptView::SetWindowMenu(CWinScriptMenu *menu)
{
    CFrameWnd *f = GetParentFrame();
    if (!f || !menu)
        return 1;
    // a child window's menu is shown by the main frame while it is active
    CFrameWnd *shown = (f->GetStyle() & WS_CHILD) && AfxGetMainWnd() ? (CFrameWnd *)AfxGetMainWnd() : f;
    shown->SetMenu(menu->GetMenuHandle());
    menu->SetMenuWindow(shown->m_hWnd);
    // Kept in the view even when the main frame shows the menu, so GetWindowMenu returns this
    // view's own menu and not the one the frame happens to show.
    menu_ = menu->GetMenuHandle();
    shown->DrawMenuBar();
    return 1;
}
HMENU CWinScriptView::GetWindowMenu()
{
    // The frame's menu is remembered on the first successful call, and later calls return that
    // handle. A null result isn't kept in effect: the next call asks the frame again.
    if (menu_)
        return menu_;
    CFrameWnd *f = GetParentFrame();
    return menu_ = f ? f->GetMenu() : nullptr;
}
void CWinScriptView::SetWindowTitle(const char *t)
{
    if (!AssertValidWindow() || !t)
        return;
    title_ = t;
    CFrameWnd *f = GetParentFrame();
    if (GetDocument())
        GetDocument()->SetTitle(t);
    // A frame that has the style composes its caption from the document title set above. Writing
    // the text here as well would overwrite that composition.
    if (f && !(f->GetStyle() & FWS_ADDTOTITLE))
        f->SetWindowText(t);
}
CString CWinScriptView::GetWindowTitle()
{
    // The document's title takes precedence and refreshes the cached one; the cache alone answers
    // for a view without a document.
    if (GetDocument())
        title_ = GetDocument()->GetTitle();
    return title_;
}
int CWinScriptView::WindowPropertySet(CWinScriptCommmadInfo &info)
{
    if (!AssertValidWindow() || !info.interp)
        return 0;
    // -1 means not given. The two options are handled independently: with 2 for horizontal and 1
    // for vertical, the error text is set, vertical scrolling is still enabled, and the method
    // returns 1.
    int hb = -1, vb = -1;
    ExtractIntValue(info, "-horizontalscrollbar", &hb);
    ExtractIntValue(info, "-verticalscrollbar", &vb);
    if (hb == 0 || hb == 1)
        EnableHorizontalScrolling(hb, 1);
    else if (hb != -1)
        Tcl_SetResult(info.interp, (char *)"invalid option value, use 0 or 1.", TCL_STATIC);
    if (vb == 0 || vb == 1)
        EnableVerticalScrolling(vb, 1);
    else if (vb != -1)
        Tcl_SetResult(info.interp, (char *)"invalid option value, use 0 or 1.", TCL_STATIC);
    return 1;
}
int CWinScriptView::WindowPropertyGet(CWinScriptCommmadInfo &) { return 1; }

void CWinScriptView::EnableHorizontalScrolling(int enable, int refresh)
{
    if (!AssertValidWindow())
        return;
    horizontal = enable;
    ShowScrollBar(0, enable);
    if (!enable) {
        // Controls scrolled out of sight could not be reached without the bar, so the view returns
        // to its origin. This resets both directions, not just the one being disabled.
        ScrollToPosition(POINT {0, 0});
        ShowScrollBar(0, FALSE);
    }
    if (refresh)
        RefreshScrolling();
}
void CWinScriptView::EnableVerticalScrolling(int enable, int refresh)
{
    if (!AssertValidWindow())
        return;
    vertical = enable;
    ShowScrollBar(1, enable);
    if (!enable) {
        ScrollToPosition(POINT {0, 0});
        ShowScrollBar(1, FALSE);
    }
    if (refresh)
        RefreshScrolling();
}
void CWinScriptView::RefreshScrolling()
{
    if (!AssertValidWindow())
        return;
    // With both directions off there is no extent to compute. Bar number 3 addresses both scroll
    // bars at once, as 0 and 1 address the horizontal and the vertical one.
    if (!horizontal && !vertical) {
        ShowScrollBar(3, FALSE);
        ScrollToPosition(POINT {0, 0});
        return;
    }
    long rx = 0, rw = 0, ly = 0, lh = 0, minx = 0, miny = 0;
    for (CWinScriptHelper *c : controls_) {
        if (!c)
            continue;
        // Pixels are requested because the MM_TEXT mapping passed to SetScrollSizes below counts
        // in pixels.
        CPoint p = c->GetWindowPosition(1);
        CSize s = c->GetWindowSize(1);
        if (p.x > rx && p.x + s.cx > rx + rw) {
            rx = p.x;
            rw = s.cx;
        }
        if (p.y > ly && p.y + s.cy > ly + lh) {
            ly = p.y;
            lh = s.cy;
        }
        if (p.x < minx || minx == 0)
            minx = p.x;
        if (p.y < miny || miny == 0)
            miny = p.y;
    }
    // The smallest offset is added once more at the far side, giving equal margins. A single
    // control at 10,8 of size 100 by 20 gives 10 + 100 + 10 = 120 by 8 + 20 + 8 = 36. A direction
    // that is switched off gets 0 and so has nothing to scroll.
    SIZE total {horizontal ? rx + rw + labs(minx) : 0, vertical ? ly + lh + labs(miny) : 0};
    SetScrollSizes(MM_TEXT, total);
}

LRESULT CWinScriptView::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_SIZE: {
        // The base class goes first so that the scroll range is refreshed against the new size;
        // the script's handler comes last and sees the finished state.
        LRESULT r = CFormView::WindowProc(msg, w, l);
        RefreshScrolling();
        TclOnSize((unsigned)w, LOWORD(l), HIWORD(l));
        return r;
    }
    case WM_TIMER:
        TclOnTimer((unsigned)w);
        return 0;
    case WM_SETFOCUS: {
        LRESULT r = CFormView::WindowProc(msg, w, l);
        TclOnSetFocus(CWnd::FromHandle((HWND)w));
        return r;
    }
    case WM_CONTEXTMENU:
        // The casts to short keep the sign: on a monitor left of the primary one a low word of
        // 65436 means -100. A menu opened from the keyboard arrives as -1,-1 and is passed on like
        // that.
        TclOnContextMenu(CWnd::FromHandle((HWND)w), CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_HELPHITTEST: {
        // The control under the point answers with its own help id; if there is none, or its id is
        // 0, the view's id is used.
        CWinScriptHelper *c = GetControl(CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return c && c->HelpID() ? c->HelpID() : helpId_;
    }
    default:
        return CFormView::WindowProc(msg, w, l);
    }
}
BOOL CWinScriptView::OnCommand(WPARAM w, LPARAM l)
{
    UINT id = LOWORD(w);
    switch (id) {
    case ID_EDIT_COPY: case ID_EDIT_CUT: case ID_EDIT_PASTE: case ID_EDIT_CLEAR: case ID_EDIT_SELECT_ALL:
    case ID_EDIT_UNDO:
        // l is 0 for menus and accelerators. A control that happens to share one of these ids
        // sends its window handle in l and is left to the handling below.
        if (l == 0) {
            TclOnEditCommand(id);
            return TRUE;
        }
        break;
    default:
        break;
    }
    // For a control, only notification code 0, a button click, may run a user command. Without
    // this test, other notifications such as a text change would trigger the command as well.
    if (inUserRange(id) && (l == 0 || HIWORD(w) == 0) && userCommand(id))
        return TRUE;
    return CFormView::OnCommand(w, l);
}
BOOL CWinScriptView::OnUpdateCommand(CCmdUI *ui)
{
    switch (ui->m_nID) {
    case ID_EDIT_COPY: case ID_EDIT_CUT: case ID_EDIT_PASTE: case ID_EDIT_CLEAR: case ID_EDIT_SELECT_ALL:
    case ID_EDIT_UNDO: case ID_EDIT_REDO:
        TclOnUpdateEditMenu(ui);
        return TRUE;
    default:
        break;
    }
    if (inUserRange(ui->m_nID)) {
        OnUpdateUserMenuItem(ui);
        return TRUE;
    }
    return FALSE;
}
BOOL CWinScriptView::OnNotify(WPARAM w, LPARAM l, LRESULT *result)
{
    auto *hdr = (NMHDR *)l;
    // The request comes in an ANSI and a Unicode form, depending on the tooltip; both go to the
    // same handler, which gets the header and so can tell them apart by the code.
    if (hdr && (hdr->code == TTN_NEEDTEXTA || hdr->code == TTN_NEEDTEXTW)) {
        TclOnToolTipText((UINT)w, hdr, result);
        return TRUE;
    }
    // A nonzero result tells the up-down control not to change its position by itself.
    if (hdr && hdr->code == UDN_DELTAPOS) {  // consumed, nothing more
        *result = TRUE;
        return TRUE;
    }
    return FALSE;
}
