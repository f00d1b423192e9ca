// Dialog bars of scripts: panels of controls docked in rows along a
// frame's edges, with a gripper and two small buttons, or floating in a
// small frame of their own.
#include "winscript.h"

#include <algorithm>

namespace {
CWinScriptDialogBar *asBar(CWinScriptHelper *h) { return dynamic_cast<CWinScriptDialogBar *>(h); }
int ss_DockWindowCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return asBar(h) ? asBar(h)->DockWindowCreate(i) : 0; }
int ss_Close(CWinScriptHelper *h, CWinScriptCommmadInfo &)
{
    auto *b = asBar(h);
    if (b && b->AssertValidWindow())
        b->PostMessage(WM_CLOSE);
    return 1;
}
// windowShow 1 / windowHide 0 show the bar, the other way round hide it;
// its docked sizes survive the platform's hiding
int showOrHide(CWinScriptHelper *h, CWinScriptCommmadInfo &i, bool showCommand)
{
    auto *b = asBar(h);
    if (!b || !b->AssertValidWindow())
        return 0;
    const char *v = i.ValueItem(0);
    if (!v || (strcmp(v, "1") && strcmp(v, "0")))
        return 1;
    bool show = (v[0] == '1') == showCommand;
    CSize horz = b->m_HorzDockSize, vert = b->m_VertDockSize;
    if (b->m_pDockSite)
        b->m_pDockSite->ShowControlBar(b, show, show);
    else
        b->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    b->m_HorzDockSize = horz;
    b->m_VertDockSize = vert;
    return 1;
}
int ss_Show(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return showOrHide(h, i, true); }
int ss_Hide(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return showOrHide(h, i, false); }
const int COLLAPSED = 16;
bool inside(const RECT &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
}  // namespace

CWinScriptDialogBar::CWinScriptDialogBar()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        WinScriptRegisterOption("windowPropertySet", 0, "-dockstate", OPT_STRING, 0);
        WinScriptRegisterOption("windowPropertySet", 0, "-docking", OPT_INT, 0);
        WinScriptRegisterOption("windowPropertyGet", 0, "-dockstate", OPT_FLAG, 0);
        WinScriptRegisterOption("windowPropertyGet", 0, "-docking", OPT_FLAG, 0);
        WinScriptRegisterOption("windowPropertyGet", 0, "-dockalignment", OPT_FLAG, 0);
    }
    m_dwSizeBarFlags = SZBARF_STDMOUSECLICKS;
    SetServiceCallback(this, "dockWindowCreate", ss_DockWindowCreate);
    SetServiceCallback(this, "windowClose", ss_Close);
    SetServiceCallback(this, "windowShow", ss_Show);
    SetServiceCallback(this, "windowHide", ss_Hide);
}

CWnd *CWinScriptDialogBar::FloatFrame() const { return IsFloating() ? m_pDockBar->GetParent() : nullptr; }

// ---------------------------------------------------------------- saved layout
// One entry per bar under the section: "<edge> <floating> <x> <y> <visible>
// <collapsed>", the edge as its alignment flag and x, y where it floats.
// Entries of bars the frame no longer has are left alone.
static DWORD edgeOf(UINT dockBarId)
{
    for (auto &m : dwWinScriptDockBarMap)
        if (m.id == dockBarId)
            return m.style & CBRS_ALIGN_ANY;
    return CBRS_ALIGN_TOP;
}
static UINT dockBarOf(DWORD edge)
{
    for (auto &m : dwWinScriptDockBarMap)
        if (m.style & edge & CBRS_ALIGN_ANY)
            return m.id;
    return 0;
}

std::string CWinScriptDialogBar::StateText()
{
    char t[128];
    CDragDockContext *c = DragContext();
    POINT at = c ? POINT {c->m_ptMRUFloatPos.x, c->m_ptMRUFloatPos.y} : POINT {100, 100};
    if (CWnd *f = FloatFrame()) {
        RECT wr;
        f->GetWindowRect(&wr);
        at = POINT {wr.left, wr.top};
    }
    DWORD edge = FloatFrame() ? edgeOf(c ? c->m_uMRUDockID : 0) : barStyle_ & CBRS_ALIGN_ANY;
    bool visible = (GetStyle() & WS_VISIBLE) != 0;
    snprintf(t, sizeof t, "%lu %d %ld %ld %d %d", (unsigned long)edge, FloatFrame() ? 1 : 0, (long)at.x, (long)at.y,
             visible ? 1 : 0, collapsed_ ? 1 : 0);
    return t;
}
void CWinScriptDialogBar::ApplyState(const char *text)
{
    unsigned long side;
    int floating, visible, collapsed;
    long x, y;
    if (!text || sscanf(text, "%lu %d %ld %ld %d %d", &side, &floating, &x, &y, &visible, &collapsed) != 6)
        return;
    UINT dockBar = dockBarOf((DWORD)side);
    if (!dockBar || !frame_ || !(side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM || side == CBRS_ALIGN_LEFT ||
                                 side == CBRS_ALIGN_RIGHT))
        return;
    if (CDragDockContext *c = DragContext())
        c->m_uMRUDockID = dockBar;
    if (floating) {
        frame_->FloatControlBar(this, CPoint(x, y), CBRS_ALIGN_TOP);
    } else {
        if (CDragDockContext *c = DragContext())
            c->m_ptMRUFloatPos = CPoint(x, y);
        frame_->DockControlBar(this, dockBar);
        frame_->ShowControlBar(this, visible != 0, FALSE);
    }
    frame_->RecalcLayout();
}
void CWinScriptDialogBar::LoadState()
{
    if (frame_ && IsWindow(frame_->m_hWnd))
        frame_->SendMessage(WM_WINSCRIPT_LOADBARSTATE, (WPARAM)name_.c_str(), 0);
}
void CWinScriptDialogBar::SaveState()
{
    if (frame_ && IsWindow(frame_->m_hWnd))
        frame_->SendMessage(WM_WINSCRIPT_SAVEBARSTATE, (WPARAM)name_.c_str(), 0);
}

BOOL WinScriptWriteProfileBinary(const char *section, const char *entry, const void *data, int size)
{
    CWinApp *app = AfxGetApp();
    return app && size >= 0 && app->WriteProfileBinary(section, entry, data, (UINT)size);
}
BOOL WinScriptGetProfileBinary(const char *section, const char *entry, void *buffer, int size)
{
    CWinApp *app = AfxGetApp();
    std::string v;
    if (!app || !buffer || size < 0 || !app->GetProfileBinary(section, entry, v))
        return FALSE;
    memcpy(buffer, v.data(), std::min(v.size(), (size_t)size));
    return TRUE;
}
BYTE *WinScriptGetProfileBinary(const char *section, const char *entry, int *pSize)
{
    CWinApp *app = AfxGetApp();
    std::string v;
    if (!app || !app->GetProfileBinary(section, entry, v))
        return nullptr;
    auto *b = new BYTE[v.size() ? v.size() : 1];
    memcpy(b, v.data(), v.size());
    if (pSize)
        *pSize = (int)v.size();
    return b;
}

void SaveBarSizes(CFrameWnd *frame, const char *section, BOOL save)
{
    if (!frame || !section || !*section)
        return;
    std::vector<CControlBar *> bars = frame->controlBars_;
    std::vector<CWinScriptSizeControlBar *> inMDI;
    for (CControlBar *b : bars) {
        auto *s = dynamic_cast<CWinScriptSizeControlBar *>(b);
        if (!s || !IsWindow(s->m_hWnd))
            continue;
        char name[32];
        snprintf(name, sizeof name, "BarSize_%d", s->GetDlgCtrlID());
        int32_t rec[7];
        if (save) {
            int32_t v[7] = {(int32_t)s->m_FloatSize.cx, (int32_t)s->m_FloatSize.cy, (int32_t)s->m_HorzDockSize.cx,
                            (int32_t)s->m_HorzDockSize.cy, (int32_t)s->m_VertDockSize.cx, (int32_t)s->m_VertDockSize.cy,
                            MDIFloatFrameOf(s) ? 1 : 0};
            WinScriptWriteProfileBinary(section, name, v, sizeof v);
            continue;
        }
        int size = 0;
        BYTE *data = WinScriptGetProfileBinary(section, name, &size);
        if (!data)
            continue;
        bool whole = size == (int)sizeof rec;
        if (whole)
            memcpy(rec, data, sizeof rec);
        delete[] data;
        if (!whole)
            continue;  // not a record of ours: the sizes stay as they are
        s->m_FloatSize = CSize(rec[0], rec[1]);
        s->m_HorzDockSize = s->m_HorzRestoreSize = CSize(rec[2], rec[3]);
        s->m_VertDockSize = s->m_VertRestoreSize = CSize(rec[4], rec[5]);
        CSize now = s->CalcFixedLayout(FALSE, s->IsHorzDocked());
        s->SetWindowPos(nullptr, 0, 0, now.cx, now.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (s->IsFloating() && rec[6])
            inMDI.push_back(s);
        else if (s->IsFloating())
            if (auto *f = dynamic_cast<CMiniDockFrameWnd *>(s->m_pDockBar->GetParent()))
                f->RecalcLayout();
    }
    frame->RecalcLayout();
    // bars that floated inside the MDI client go back there
    if (auto *mdi = dynamic_cast<CWinScriptMDIMainFrame *>(frame))
        for (CWinScriptSizeControlBar *s : inMDI)
            if (IsWindow(s->m_hWnd) && s->m_pDockContext)
                mdi->FloatControlBarInMDIChild(s, s->m_pDockContext->m_ptMRUFloatPos, CBRS_ALIGN_TOP);
}

void FrameBarState(CWinScriptWndHelper *frame, const char *section, bool save)
{
    CWinApp *app = AfxGetApp();
    if (!app || !frame || !section || !*section)
        return;
    if (save)
        app->WriteProfileInt(section, "Version", 2);
    for (CWinScriptHelper *h : frame->Toolbars()) {
        auto *bar = dynamic_cast<CWinScriptDialogBar *>(h);
        if (!bar || !IsWindow(bar->m_hWnd) || bar->StringId().IsEmpty())
            continue;
        if (save) {
            app->WriteProfileString(section, bar->StringId().c_str(), bar->StateText().c_str());
        } else {
            CString text = app->GetProfileString(section, bar->StringId().c_str(), "");
            if (!text.IsEmpty())
                bar->ApplyState(text.c_str());
        }
    }
    SaveBarSizes(dynamic_cast<CFrameWnd *>(frame->AssociatedCWnd()), section, save);
}

// ---------------------------------------------------------------- properties
int CWinScriptDialogBar::WindowPropertySet(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptWndHelper::WindowPropertySet(info))
        return 0;
    int docking = -1;
    CString state;
    bool gotDocking = ExtractIntValue(info, "-docking", &docking) && (docking == 0 || docking == 1);
    bool gotState = ExtractStringValue(info, "-dockstate", &state);
    if (gotDocking) {
        AllowDocking(docking);
        if (frame_)
            frame_->RecalcLayout();
    }
    if (gotState && DragContext()) {
        if (state == "docked")
            DragContext()->DockFromFloat();
        else if (state == "floating")
            DragContext()->FloatFromDock();
    }
    if (!gotDocking && !gotState) {
        Tcl_AppendResult(info.interp, WRONG_USAGE_STRING, "\"windowPropertySet -docking [0|1]\"", WRONG_USAGE_STRING,
                         "\"windowPropertySet -dockstate [0|1]\"", nullptr);
        return 0;
    }
    return 1;
}

int CWinScriptDialogBar::WindowPropertyGet(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptWndHelper::WindowPropertyGet(info))
        return 0;
    int f = 0;
    const char *answer = nullptr;
    if (ExtractBoolValue(info, "-dockstate", &f) && f)
        answer = IsFloating() ? "floating" : "docked";
    else if (ExtractBoolValue(info, "-docking", &f) && f)
        answer = (m_dwDockStyle & CBRS_ALIGN_ANY) && m_dwSavedDockStyle && !MDIFloatFrameOf(this) ? "1" : "0";
    else if (ExtractBoolValue(info, "-dockalignment", &f) && f) {
        if (IsFloating())
            return 0;
        answer = Vertical() ? "vertical" : "horizontal";
    }
    if (!answer)
        return 0;
    Tcl_SetResult(info.interp, (char *)answer, TCL_STATIC);
    return 1;
}

void CWinScriptDialogBar::DeleteObject() { DestroyBar(this); }

// ---------------------------------------------------------------- creation
int CWinScriptDialogBar::DockWindowCreate(CWinScriptCommmadInfo &info)
{
    int r = WindowCreate(info);
    int dl = 0, dt = 0, dr = 0, db = 0, keep = 0;
    ExtractBoolValue(info, "-dockleft", &dl);
    ExtractBoolValue(info, "-docktop", &dt);
    ExtractBoolValue(info, "-dockright", &dr);
    ExtractBoolValue(info, "-dockbottom", &db);
    ExtractBoolValue(info, "-nodestroyonclose", &keep);
    if (!BeginBar(info))
        return r;
    DWORD style = 0x00B8 | dockSides_;
    UINT initial = db ? AFX_IDW_DOCKBAR_BOTTOM : dr ? AFX_IDW_DOCKBAR_RIGHT : dt ? AFX_IDW_DOCKBAR_TOP
                 : dl ? (UINT)AFX_IDW_DOCKBAR_LEFT : 0u;
    if (initial && !(edgeOf(initial) & dockSides_))
        initial = 0;
    DWORD align = dockSides_;
    if (!align)
        style = (style & ~(DWORD)0xFF00) | CBRS_FLOATING;
    // the requested size, from dialog units; none: the frame's default area
    CSize want = size_;
    bool sized = want.cx > 0 && want.cy > 0;
    if (sized)
        DialogUnitsToPixels(frame_->m_hWnd, want);
    m_dwSizeBarFlags = keep ? 0x1C : 0x1D;
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    RECT rect = sized ? RECT {0, 0, want.cx, want.cy} : CFrameWnd::rectDefault;
    if (!Create(frame_, title_.c_str(), id_, style | WS_VISIBLE | WS_CLIPSIBLINGS, rect))
        return r;
    m_NaturalSize = sized ? want : m_FloatSize;
    m_pDockSite = frame_;
    if (CFont *font = GetGlobalVariableFont())
        SetFont(font->m_hObject, TRUE);
    hwnd_ = m_hWnd;
    wnd_ = this;
    parentHwnd_ = m_hWnd;
    if (sized) {
        m_FloatSize = m_HorzDockSize = m_VertDockSize = m_HorzRestoreSize = m_VertRestoreSize = want;
    } else {
        m_HorzRestoreSize = m_HorzDockSize;
        m_VertRestoreSize = m_VertDockSize;
    }
    if (align) {
        EnableDocking(align);
        frame_->DockControlBar(this, initial);
    } else {
        EnableDocking(0);
        frame_->FloatControlBar(this, CPoint(100, 100), CBRS_ALIGN_TOP);
    }
    frame_->RecalcLayout();
    ReserveToolbarID(id_);
    TclOnInitialUpdate();
    SetWindowText(title_.c_str());
    if (CWnd *f = FloatFrame()) {
        f->SetWindowText(title_.c_str());
        if (pos_.x >= 0 && pos_.y >= 0)
            f->SetWindowPos(nullptr, pos_.x, pos_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (persistent_)
        LoadState();
    return r;
}

// ---------------------------------------------------------------- gripper and buttons
// A docked bar keeps a strip of STRIP pixels for its gripper and buttons
// outside its client area: on the left of a bar along the top or bottom,
// across the top of a bar standing at the left or right. The controls of
// the bar are laid out in the client area, so one placed at x=0 starts
// beside the buttons, not over them. A floating bar has no strip: its
// frame's caption drags and closes it.
const int STRIP = 16;

RECT CWinScriptDialogBar::NonClientInsets() const
{
    RECT in = CWinScriptSizeControlBar::NonClientInsets();
    if (!m_hWnd || IsFloating())
        return in;
    (Vertical() ? in.top : in.left) += STRIP;
    return in;
}

// the buttons in the strip: above each other on a bar along the top or
// bottom, side by side at the right of a bar standing at the left or right
RECT CWinScriptDialogBar::ExpandButton() const
{
    RECT w;
    GetWindowRect(&w);
    int width = w.right - w.left;
    return Vertical() ? RECT {width - 29, 1, width - 16, 14} : RECT {1, 14, 14, 27};
}
RECT CWinScriptDialogBar::CloseButton() const
{
    RECT w;
    GetWindowRect(&w);
    int width = w.right - w.left;
    return Vertical() ? RECT {width - 16, 1, width - 3, 14} : RECT {1, 1, 14, 14};
}

static void miniButton(CDC *dc, RECT b, char glyph, bool up, bool enabled, bool horz)
{
    int l = b.left + 1, t = b.top + 1, r = b.right - 1, bt = b.bottom - 1;
    COLORREF hi = auxData.clrBtnHilite, sh = auxData.clrBtnShadow, dk = GetSysColor(COLOR_3DDKSHADOW);
    dc->FillSolidRect(RECT {l, t, r, bt}, auxData.clrBtnFace);
    dc->DrawLine(l, t, r, t, up ? hi : sh);
    dc->DrawLine(l, t, l, bt, up ? hi : sh);
    dc->DrawLine(r - 1, bt - 1, r - 1, t, up ? sh : hi);
    dc->DrawLine(r - 1, bt - 1, l, bt - 1, up ? sh : hi);
    dc->DrawLine(r, bt, r, t, dk);
    dc->DrawLine(r, bt, l, bt, dk);
    COLORREF g = enabled ? RGB(0, 0, 0) : sh;
    if (glyph == 'x' || glyph == 'X') {
        dc->DrawLine(l + 2, t + 3, r - 3, bt - 2, g);
        dc->DrawLine(l + 3, t + 3, r - 2, bt - 2, g);
        dc->DrawLine(r - 4, t + 3, l + 1, bt - 2, g);
        dc->DrawLine(r - 3, t + 3, l + 2, bt - 2, g);
        return;
    }
    for (int i = 2; i <= 5; i++) {
        if (glyph == '>' && horz)
            dc->DrawLine(l + i + 1, t + i, l + i + 1, bt - i, g);
        else if (glyph == '>')
            dc->DrawLine(l + i, t + i + 1, r - i, t + i + 1, g);
        else if (horz)
            dc->DrawLine(r - i - 1, t + i, r - i - 1, bt - i, g);
        else
            dc->DrawLine(l + i, bt - i - 1, r - i, bt - i - 1, g);
    }
}

void CWinScriptDialogBar::OnNcPaint(CDC *dc)
{
    if (IsFloating() || !IsVisible())
        return;
    RECT w;
    GetWindowRect(&w);
    int width = w.right - w.left, height = w.bottom - w.top;
    COLORREF hi = auxData.clrBtnHilite, sh = auxData.clrBtnShadow;
    if (Vertical()) {
        for (int k = 0; k < 4; k++)
            dc->DrawLine(4, 4 + 2 * k, width - 30, 4 + 2 * k, k % 2 ? sh : hi);
    } else {
        for (int k = 0; k < 4; k++)
            dc->DrawLine(4 + 2 * k, 28, 4 + 2 * k, height - 8, k % 2 ? sh : hi);
    }
    char arrow = (width < 15 || height < 15) ? '>' : arrow_;
    miniButton(dc, ExpandButton(), arrow, expandUp_, expandEnabled_, !Vertical());
    miniButton(dc, CloseButton(), 'x', closeUp_, closeEnabled_, !Vertical());
}

void CWinScriptDialogBar::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    dc->FillSolidRect(c, auxData.clrBtnFace);
}

// ---------------------------------------------------------------- events
void CWinScriptDialogBar::OnSizedOrDocked(int cx, int cy, BOOL, int)
{
    if ((m_dwSizeBarFlags & SZBARF_DLGAUTOSIZE) && cx && cy)
        Invalidate();
    PostMessage(WM_WINSCRIPT_SIZEDORDOCKED);
}

void CWinScriptDialogBar::SetMRUDockRect(const RECT &r)
{
    CSize s(r.right - r.left, r.bottom - r.top);
    m_HorzDockSize = m_VertDockSize = m_HorzRestoreSize = m_VertRestoreSize = s;
    RouteCallback("windowsize");
}

LRESULT CWinScriptDialogBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int x = (short)LOWORD(l), y = (short)HIWORD(l);
    if ((msg == WM_NCLBUTTONDOWN || msg == WM_NCLBUTTONDBLCLK) && !IsFloating()) {
        // the strip: x, y arrive on the screen
        RECT wr;
        GetWindowRect(&wr);
        int wx = x - (int)wr.left, wy = y - (int)wr.top;
        bool onExpand = inside(ExpandButton(), wx, wy), onClose = inside(CloseButton(), wx, wy);
        if (onExpand || onClose) {
            // quick clicks on the small buttons are clicks, not a double click
            if (msg == WM_NCLBUTTONDOWN) {
                (onExpand ? expandUp_ : closeUp_) = false;
                SetCapture();  // the release comes here wherever it lands
                Invalidate();
            }
            return 0;
        }
        if (msg == WM_NCLBUTTONDBLCLK)
            return CWinScriptSizeControlBar::WindowProc(WM_LBUTTONDBLCLK, 0, 0);
        // the gripper drags the bar
        if (m_pDockContext && (m_dwDockStyle & CBRS_ALIGN_ANY))
            m_pDockContext->StartDrag(CPoint(x, y));
        return 0;
    }
    if (msg == WM_LBUTTONDOWN && !IsFloating()) {
        // a press on the bar between its controls drags it too
        if (m_pDockContext && (m_dwDockStyle & CBRS_ALIGN_ANY)) {
            POINT p {x, y};
            ClientToScreen(&p);
            m_pDockContext->StartDrag(CPoint(p.x, p.y));
        }
        return 0;
    }
    if (msg == WM_LBUTTONUP && !IsFloating()) {
        bool captured = GetCapture() == this;
        if (captured)
            ReleaseCapture();
        expandUp_ = closeUp_ = true;
        Invalidate();
        // the release from the client area's origin to the window's
        RECT in = NonClientInsets();
        int wx = x + (int)in.left, wy = y + (int)in.top;
        if (captured && inside(ExpandButton(), wx, wy)) {
            RECT wr;
            GetWindowRect(&wr);
            bool horz = !Vertical();
            if (wr.right - wr.left >= 19 && wr.bottom - wr.top > 18) {
                // collapse to 16 pixels along the edge
                m_NaturalSize = horz ? m_HorzDockSize : m_VertDockSize;
                if (horz)
                    m_HorzDockSize.cx = m_HorzRestoreSize.cx = COLLAPSED;
                else
                    m_VertDockSize.cy = m_VertRestoreSize.cy = COLLAPSED;
                arrow_ = '>';
                collapsed_ = true;
            } else {
                if (horz)
                    m_HorzDockSize.cx = m_NaturalSize.cx;
                else
                    m_VertDockSize.cy = m_NaturalSize.cy;
                m_HorzRestoreSize = m_HorzDockSize;
                m_VertRestoreSize = m_VertDockSize;
                arrow_ = '<';
                collapsed_ = false;
            }
            ShowWindow(SW_HIDE);
            DelayShow(TRUE);
            if (m_pDockSite)
                m_pDockSite->RecalcLayout();
            return 0;
        }
        if (captured && inside(CloseButton(), wx, wy)) {
            CSize horz = m_HorzDockSize, vert = m_VertDockSize;
            if (m_pDockSite)
                m_pDockSite->ShowControlBar(this, FALSE, FALSE);
            m_HorzDockSize = horz;
            m_VertDockSize = vert;
            return 0;
        }
        return 0;
    }
    if (msg == WM_SHOWWINDOW) {
        LRESULT res = CWinScriptSizeControlBar::WindowProc(msg, w, l);
        RouteCallback(w ? "dialogbarshow" : "dialogbarhide");
        return res;
    }
    if (msg == WM_WINSCRIPT_SIZEDORDOCKED) {
        CWinScriptSizeControlBar::WindowProc(msg, w, l);
        RouteCallback("windowdockstate");
        RouteCallback("windowsize");
        return TRUE;
    }
    if (msg == WM_CLOSE && persistent_) {
        // the layout is saved before the bar goes
        SaveState();
        persistent_ = 0;
    }
    if (msg == WM_DESTROY && persistent_)
        SaveState();
    if (BarMessage(this, msg, w, l))
        return 0;
    return CWinScriptSizeControlBar::WindowProc(msg, w, l);
}

void CWinScriptDialogBar::PostNcDestroy()
{
    hwnd_ = nullptr;
    delete this;
}
