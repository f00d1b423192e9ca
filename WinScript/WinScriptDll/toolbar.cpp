// Tool bars of scripts: made on a frame by toolbarCreate, filled with
// controls by controlCreate; each is a window with its own helper, so the
// window commands work on it and its controls' clicks reach Tcl.
#include "winscript.h"

#include <algorithm>

// ---------------------------------------------------------------- identifiers
static bool toolbarIds[TOOLBAR_ID_LAST - TOOLBAR_ID_FIRST + 1];

unsigned GetUniqueToolbarID()
{
    for (unsigned i = 0; i < sizeof toolbarIds; i++)
        if (!toolbarIds[i]) {
            toolbarIds[i] = true;
            return TOOLBAR_ID_FIRST + i;
        }
    return 0;
}
void ReserveToolbarID(unsigned id)
{
    if (id >= TOOLBAR_ID_FIRST && id <= TOOLBAR_ID_LAST)
        toolbarIds[id - TOOLBAR_ID_FIRST] = true;
}
void UnReserveToolbarID(unsigned id)
{
    if (id >= TOOLBAR_ID_FIRST && id <= TOOLBAR_ID_LAST)
        toolbarIds[id - TOOLBAR_ID_FIRST] = false;
}

// ---------------------------------------------------------------- services
static CWinScriptToolBar *asBar(CWinScriptHelper *h) { return dynamic_cast<CWinScriptToolBar *>(h); }
static int ss_ToolBarCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return asBar(h) ? asBar(h)->ToolBarCreate(i) : 0; }
static int ss_ToolBarShow(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return asBar(h) ? asBar(h)->ToolBarShow(i, true) : 0; }
static int ss_ToolBarHide(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return asBar(h) ? asBar(h)->ToolBarShow(i, false) : 0; }
static int ss_ToolBarClose(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return asBar(h) ? asBar(h)->WindowClose(i) : 0; }
static int ss_ToolBarImagesSizeSet(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    return asBar(h) ? asBar(h)->ToolBarImagesSizeSet(i) : 0;
}

CWinScriptToolBar::CWinScriptToolBar()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterWndCommand("toolbarImagesSizeSet", nullptr);
        WinScriptRegisterValue("toolbarImagesSizeSet", 0, 2);
    }
    SetServiceCallback(this, "windowClose", ss_ToolBarClose);
    SetServiceCallback(this, "windowShow", ss_ToolBarShow);
    SetServiceCallback(this, "windowHide", ss_ToolBarHide);
    SetServiceCallback(this, "toolbarCreate", ss_ToolBarCreate);
    SetServiceCallback(this, "toolbarImagesSizeSet", ss_ToolBarImagesSizeSet);
}

// ---------------------------------------------------------------- shared by the bars
CWinScriptBarHelper::~CWinScriptBarHelper()
{
    name_ = "";
    UnReserveToolbarID(id_);
    if (auto *p = dynamic_cast<CWinScriptWndHelper *>(parentHelper_))
        p->RemoveToolbar(this);
}

bool CWinScriptBarHelper::BeginBar(CWinScriptCommmadInfo &info)
{
    interp_ = info.interp;
    int left = 0, top = 0, right = 0, bottom = 0, any = 0;
    ExtractBoolValue(info, "-left", &left);
    ExtractBoolValue(info, "-top", &top);
    ExtractBoolValue(info, "-right", &right);
    ExtractBoolValue(info, "-bottom", &bottom);
    ExtractBoolValue(info, "-any", &any);
    if (any || (left && top && right && bottom))
        dockSides_ = CBRS_ALIGN_ANY;
    else
        dockSides_ = (left ? (DWORD)CBRS_ALIGN_LEFT : 0) | (top ? (DWORD)CBRS_ALIGN_TOP : 0) |
                     (right ? (DWORD)CBRS_ALIGN_RIGHT : 0) | (bottom ? (DWORD)CBRS_ALIGN_BOTTOM : 0);
    // the frame: the named window's own, or the frame of a view
    CWnd *owner = parentHelper_ ? parentHelper_->AssociatedCWnd() : nullptr;
    frame_ = dynamic_cast<CFrameWnd *>(owner);
    if (!frame_ && owner)
        frame_ = owner->GetParentFrame();
    if (frame_)
        id_ = GetUniqueToolbarID();
    return frame_ != nullptr;
}

void CWinScriptBarHelper::DestroyBar(CControlBar *self)
{
    if (IsWindow(self->m_hWnd))
        self->DestroyWindow();
    else
        delete this;
}

bool CWinScriptBarHelper::BarMessage(CControlBar *self, UINT msg, WPARAM w, LPARAM)
{
    // "windowexit" is raised once, when the bar goes; commands pass through
    if (msg == WM_DESTROY) {
        TclOnClose();
        TclOnDestroy();
        if (frame_) {
            auto &bars = frame_->controlBars_;
            bars.erase(std::remove(bars.begin(), bars.end(), self), bars.end());
        }
        return false;  // the window's own handling follows
    }
    if (msg == WM_CLOSE) {
        // the bar object goes with its window: nothing of it is used after
        CFrameWnd *frame = frame_;
        self->DestroyWindow();
        if (frame && IsWindow(frame->m_hWnd))
            frame->RecalcLayout();
        return true;
    }
    if (msg == WM_TIMER) {
        TclOnTimer((unsigned)w);
        return true;
    }
    return false;
}

int CreateBarWindow(CWinScriptWndHelper *target, CWinScriptBarHelper *bar, CControlBar *wnd, unsigned command,
                    CWinScriptCommmadInfo &info)
{
    bar->ParentHelper() = target;
    target->AddToolbar(bar);
    bar->RouteRequest(command, info);
    if (!IsWindow(wnd->m_hWnd))
        delete wnd;
    return TCL_OK;
}

// ---------------------------------------------------------------- tool bars
void CWinScriptToolBar::DeleteObject() { DestroyBar(this); }

int CWinScriptToolBar::ToolBarCreate(CWinScriptCommmadInfo &info)
{
    int r = WindowCreate(info);
    if (!BeginBar(info))
        return r;
    DWORD style = 0x500000B8;
    if (dockSides_ & CBRS_ALIGN_LEFT)
        style = 0x500014B8;
    if (dockSides_ & CBRS_ALIGN_TOP)
        style |= 0x2800;
    if (dockSides_ & CBRS_ALIGN_RIGHT)
        style |= 0x4100;
    if (dockSides_ & CBRS_ALIGN_BOTTOM)
        style |= 0x8200;
    if (!dockSides_)
        style = (style & ~(CBRS_ALIGN_ANY | 0x0F00)) | CBRS_ALIGN_TOP | 0x0200;
    if (!Create(frame_, style, id_))
        return r;
    // a bar that may dock at the top or bottom starts at the top; one that
    // may dock only left or right starts on the left
    barStyle_ = dockSides_ & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM) || !dockSides_ ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    if (CFont *font = GetGlobalVariableFont())
        SetFont(font->m_hObject, FALSE);
    frame_->controlBars_.push_back(this);
    m_pDockSite = frame_;
    if (dockSides_) {
        // docked at the top dock bar when it may go to the top or bottom,
        // else at the left; from there it can be dragged to the sides it allows
        frame_->EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(dockSides_);
        frame_->DockControlBar(this, dockSides_ & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM) ? (UINT)AFX_IDW_DOCKBAR_TOP
                                                                                       : (UINT)AFX_IDW_DOCKBAR_LEFT);
    }
    frame_->RecalcLayout();
    hwnd_ = m_hWnd;
    wnd_ = this;
    parentHwnd_ = m_hWnd;
    TclOnInitialUpdate();
    SetWindowText(title_.c_str());
    return r;
}

int CWinScriptToolBar::ToolBarShow(CWinScriptCommmadInfo &info, bool show)
{
    const char *v = info.ValueItem(0);
    if (!AssertValidWindow() || !v || !frame_)
        return 0;
    if (strcmp(v, "1") && strcmp(v, "0"))
        return 0;
    frame_->ShowControlBar(this, (v[0] == '1') == show, FALSE);
    return 1;
}

int CWinScriptToolBar::ToolBarImagesSizeSet(CWinScriptCommmadInfo &info)
{
    if (!IsWindow(m_hWnd))
        return 0;
    int w, h;
    if (!info.ValueItem(0) || !info.ValueItem(1) || info.ValueItem(2) ||
        Tcl_GetInt(info.interp, info.ValueItem(0), &w) != TCL_OK ||
        Tcl_GetInt(info.interp, info.ValueItem(1), &h) != TCL_OK || w < 0 || h < 0)
        return 0;
    SetSizes(CSize(w + 7, h + 6), CSize(w, h));
    if (frame_)
        frame_->RecalcLayout();
    return 1;
}

int CWinScriptToolBar::ControlCreate(const char *description)
{
    int r = CWinScriptWndHelper::ControlCreate(description);
    ControlCreateHelper();
    return r;
}
int CWinScriptToolBar::ControlCreate(unsigned type, CWinScriptCommmadInfo *info)
{
    int r = CWinScriptWndHelper::ControlCreate(type, info);
    ControlCreateHelper();
    return r;
}

// A control that is not a tool-bar button takes one separator as wide as
// itself, and sits on it.
void CWinScriptToolBar::ControlCreateHelper()
{
    if (controls_.empty())
        return;
    auto *c = dynamic_cast<CWinScriptCtrlHelper *>(controls_.back());
    if (c && !c->IsToolbarButton() && IsWindow(c->AssociatedWindow())) {
        CWnd *w = c->AssociatedCWnd();
        RECT wr;
        w->GetWindowRect(&wr);
        int width = wr.right - wr.left;
        // the control's own button (added when it was made), else a new one
        int index = -1;
        for (size_t k = 0; k < buttons_.size(); k++)
            if (buttons_[k].idCommand == (int)c->ControlID())
                index = (int)k;
        if (index < 0) {
            buttons_.push_back(TBBUTTON {0, (int)c->ControlID(), 0, TBSTYLE_SEP, 0, 0});
            labels_.push_back("");
            index = (int)buttons_.size() - 1;
        }
        SetButtonInfo(index, c->ControlID(), TBSTYLE_SEP, width);
        RECT item = GetItemRect(index);
        w->SetWindowPos(nullptr, item.left, item.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        w->ShowWindow(SW_SHOW);
    }
    Invalidate();
    if (frame_) {
        frame_->RecalcLayout();
        frame_->SetFocus();
    }
}

LRESULT CWinScriptToolBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (BarMessage(this, msg, w, l))
        return 0;
    if (msg == WM_LBUTTONUP && ToolbarButtonClick(CPoint((short)LOWORD(l), (short)HIWORD(l))))
        return 0;
    return CToolBar::WindowProc(msg, w, l);
}

// A click on a button that a tool-bar button control made: a check button
// changes state, and the control's callback runs with an empty event name.
bool CWinScriptToolBar::ToolbarButtonClick(CPoint p)
{
    for (size_t i = 0; i < buttons_.size(); i++) {
        TBBUTTON &b = buttons_[i];
        if ((b.fsStyle & 0x01 /* separator */) || !CRect(GetItemRect((int)i)).PtInRect(p))
            continue;
        for (CWinScriptHelper *h : controls_) {
            auto *c = dynamic_cast<CWinScriptCtrlHelper *>(h);
            if (!c || !c->IsToolbarButton() || (int)c->ControlID() != b.idCommand)
                continue;
            if (!(b.fsState & TBSTATE_ENABLED) || (b.fsState & 0x08 /* hidden */))
                return true;
            if (b.fsStyle & 0x02 /* check button */)
                b.fsState ^= TBSTATE_CHECKED;
            Invalidate();
            c->RouteCallback("");
            return true;
        }
        return false;
    }
    return false;
}

void CWinScriptToolBar::PostNcDestroy()
{
    hwnd_ = nullptr;
    delete this;
}
