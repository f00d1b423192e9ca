// Dialog bars of scripts: docked panels of controls with a gripper and two
// small buttons, or floating in a small frame of their own.
#include "winscript.h"

#include <algorithm>

namespace {
// The small frame that holds a floating bar: the bar fills its client area
// and closing it closes the bar.
class CFloatFrame : public CWnd {
public:
    CWinScriptDialogBar *bar = nullptr;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_SIZE && bar && IsWindow(bar->m_hWnd)) {
            RECT r;
            GetClientRect(&r);
            bar->SetWindowPos(nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (msg == WM_CLOSE) {
            if (bar && IsWindow(bar->m_hWnd))
                bar->SendMessage(WM_CLOSE, 0, 0);
            DestroyWindow();
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    void PostNcDestroy() override { delete this; }
};

CWinScriptDialogBar *asBar(CWinScriptHelper *h) { return dynamic_cast<CWinScriptDialogBar *>(h); }
int ss_DockWindowCreate(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return asBar(h) ? asBar(h)->DockWindowCreate(i) : 0; }
const int COLLAPSED = 16;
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
    SetServiceCallback(this, "dockWindowCreate", ss_DockWindowCreate);
}

// ---------------------------------------------------------------- saved layout
// One entry per bar under the section: "<edge> <floating> <x> <y> <visible>
// <collapsed>", the edge as its alignment flag. Entries of bars the frame no
// longer has are left alone.
std::string CWinScriptDialogBar::StateText()
{
    char t[128];
    POINT at = lastFloat_;
    if (floatFrame_) {
        RECT wr;
        floatFrame_->GetWindowRect(&wr);
        at = POINT {wr.left, wr.top};
    }
    bool visible = floatFrame_ || (GetStyle() & WS_VISIBLE);
    snprintf(t, sizeof t, "%lu %d %ld %ld %d %d", (unsigned long)(floatFrame_ ? lastSide_ : barStyle_),
             floatFrame_ ? 1 : 0, (long)at.x, (long)at.y, visible ? 1 : 0, collapsed_ ? 1 : 0);
    return t;
}
void CWinScriptDialogBar::ApplyState(const char *text)
{
    unsigned long side;
    int floating, visible, collapsed;
    long x, y;
    if (!text || sscanf(text, "%lu %d %ld %ld %d %d", &side, &floating, &x, &y, &visible, &collapsed) != 6)
        return;
    if (side != CBRS_ALIGN_TOP && side != CBRS_ALIGN_BOTTOM && side != CBRS_ALIGN_LEFT && side != CBRS_ALIGN_RIGHT)
        return;
    lastSide_ = (DWORD)side;
    lastFloat_ = POINT {x, y};
    if (floating && !floatFrame_) {
        FloatAt(lastFloat_);
    } else if (!floating) {
        if (floatFrame_)
            DockFromFloat();
        barStyle_ = (DWORD)side;
        collapsed_ = collapsed != 0;
        frame_->ShowControlBar(this, visible != 0, FALSE);
        frame_->RecalcLayout();
    }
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
}

void CWinScriptDialogBar::DockFromFloat()
{
    CWnd *f = floatFrame_;
    if (!f || !frame_)
        return;
    RECT wr;
    f->GetWindowRect(&wr);
    lastFloat_ = POINT {wr.left, wr.top};
    static_cast<CFloatFrame *>(f)->bar = nullptr;
    floatFrame_ = nullptr;
    SetParent(frame_);
    f->DestroyWindow();
    barStyle_ = lastSide_;
    frame_->controlBars_.push_back(this);
    frame_->RecalcLayout();
    Invalidate();
}

int CWinScriptDialogBar::WindowPropertySet(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptWndHelper::WindowPropertySet(info))
        return 0;
    int docking = -1;
    CString state;
    bool gotDocking = ExtractIntValue(info, "-docking", &docking) && (docking == 0 || docking == 1);
    bool gotState = ExtractStringValue(info, "-dockstate", &state);
    if (gotDocking) {
        if (docking == 0 && dockSides_) {
            savedSides_ = dockSides_;
            dockSides_ = 0;
        } else if (docking == 1 && !dockSides_) {
            dockSides_ = savedSides_ ? savedSides_ : CBRS_ALIGN_ANY;
        }
    }
    if (gotState) {
        if (state == "floating" && !floatFrame_)
            FloatAt(lastFloat_);
        else if (state == "docked" && floatFrame_)
            DockFromFloat();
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
        answer = floatFrame_ ? "floating" : "docked";
    else if (ExtractBoolValue(info, "-docking", &f) && f)
        answer = dockSides_ && !floatFrame_ ? "1" : "0";
    else if (ExtractBoolValue(info, "-dockalignment", &f) && f) {
        if (floatFrame_)
            return 0;
        answer = Vertical() ? "vertical" : "horizontal";
    }
    if (!answer)
        return 0;
    Tcl_SetResult(info.interp, (char *)answer, TCL_STATIC);
    return 1;
}

void CWinScriptDialogBar::DeleteObject() { DestroyBar(this); }

int CWinScriptDialogBar::DockWindowCreate(CWinScriptCommmadInfo &info)
{
    int r = WindowCreate(info);
    int dl = 0, dt = 0, dr = 0, db = 0;
    ExtractBoolValue(info, "-dockleft", &dl);
    ExtractBoolValue(info, "-docktop", &dt);
    ExtractBoolValue(info, "-dockright", &dr);
    ExtractBoolValue(info, "-dockbottom", &db);
    if (!BeginBar(info))
        return r;
    // the requested size in dialog units; a missing size is the frame's
    // client area divided as the bars' defaults are
    RECT fc;
    frame_->GetClientRect(&fc);
    CSize want = size_;
    if (want.cx > 0 && want.cy > 0)
        DialogUnitsToPixels(frame_, want);
    else
        want = CSize(fc.right / 2, fc.bottom / 8);
    docked_ = want;
    // the initial edge: the one asked for, else the first side allowed
    DWORD side = db ? (DWORD)CBRS_ALIGN_BOTTOM : dr ? (DWORD)CBRS_ALIGN_RIGHT : dt ? (DWORD)CBRS_ALIGN_TOP
               : dl ? (DWORD)CBRS_ALIGN_LEFT : 0;
    if (side && !(dockSides_ & side))
        side = 0;
    if (!side)
        for (DWORD s : {(DWORD)CBRS_ALIGN_TOP, (DWORD)CBRS_ALIGN_BOTTOM, (DWORD)CBRS_ALIGN_LEFT, (DWORD)CBRS_ALIGN_RIGHT})
            if (dockSides_ & s) {
                side = s;
                break;
            }
    if (side) {
        barStyle_ = side;
        if (!CreateEx(0, "AfxControlBar", title_.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                      RECT {0, 0, want.cx, want.cy}, frame_, id_))
            return r;
        frame_->controlBars_.push_back(this);
        frame_->RecalcLayout();
    } else {
        // no side to dock at: the bar floats at (100, 100)
        barStyle_ = CBRS_ALIGN_TOP;
        auto *f = new CFloatFrame;
        if (!f->CreateEx(0, "#32770", title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                         RECT {100, 100, 100 + want.cx, 100 + want.cy}, frame_, 0)) {
            delete f;
            return r;
        }
        f->bar = this;
        floatFrame_ = f;
        RECT fr;
        f->GetClientRect(&fr);
        if (!CreateEx(0, "AfxControlBar", title_.c_str(), WS_CHILD | WS_VISIBLE, RECT {0, 0, fr.right, fr.bottom}, f, id_)) {
            f->DestroyWindow();
            floatFrame_ = nullptr;
            return r;
        }
        // the client area is the requested size
        RECT wr;
        f->GetWindowRect(&wr);
        f->SetWindowPos(nullptr, 100, 100, want.cx + (wr.right - wr.left - fr.right),
                        want.cy + (wr.bottom - wr.top - fr.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CFont *font = GetGlobalVariableFont())
        SetFont(font->m_hObject, TRUE);
    hwnd_ = m_hWnd;
    wnd_ = this;
    parentHwnd_ = m_hWnd;
    TclOnInitialUpdate();
    SetWindowText(title_.c_str());
    if (persistent_)
        LoadState();
    return r;
}

// Across its edge the bar keeps its docked size; along it, its docked
// length, or 16 pixels while collapsed.
int CWinScriptDialogBar::Thickness() const { return Vertical() ? docked_.cx : docked_.cy; }
int CWinScriptDialogBar::Length(int room) const
{
    if (collapsed_)
        return COLLAPSED;
    return std::min(room, (int)(Vertical() ? docked_.cy : docked_.cx));
}

// the buttons in the gripper's corner: above each other on a bar along the
// top or bottom, side by side on a bar standing at the left or right
RECT CWinScriptDialogBar::ExpandButton() const
{
    RECT c;
    GetClientRect(&c);
    return Vertical() ? RECT {c.right - 29, c.top + 1, c.right - 16, c.top + 14}
                      : RECT {c.left + 1, c.top + 14, c.left + 14, c.top + 27};
}
RECT CWinScriptDialogBar::CloseButton() const
{
    RECT c;
    GetClientRect(&c);
    return Vertical() ? RECT {c.right - 16, c.top + 1, c.right - 3, c.top + 14}
                      : RECT {c.left + 1, c.top + 1, c.left + 14, c.top + 14};
}

void CWinScriptDialogBar::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    dc->FillSolidRect(c, GetSysColor(COLOR_BTNFACE));
    if (floatFrame_)
        return;
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    if (Vertical()) {
        int t = c.top + 4;
        for (int k = 0; k < 4; k++)
            dc->DrawLine(c.left + 4, t + 2 * k, c.right - 30, t + 2 * k, k % 2 ? sh : hi);
    } else {
        int l = c.left + 4;
        for (int k = 0; k < 4; k++)
            dc->DrawLine(l + 2 * k, c.top + 28, l + 2 * k, c.bottom - 8, k % 2 ? sh : hi);
    }
    bool small = c.right - c.left < 15 || c.bottom - c.top < 15;
    auto button = [&](RECT b, const char *glyph, bool enabled) {
        RECT in {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
        dc->FillSolidRect(in, GetSysColor(COLOR_BTNFACE));
        dc->FrameRect3d(in, hi, sh);
        dc->DrawText(glyph, in, 1, enabled ? RGB(0, 0, 0) : sh);
    };
    button(ExpandButton(), small || collapsed_ ? ">" : "<", false);
    button(CloseButton(), "x", true);
}

static bool inside(const RECT &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void CWinScriptDialogBar::FloatAt(POINT screen)
{
    auto *f = new CFloatFrame;
    RECT c;
    GetClientRect(&c);
    if (!f->CreateEx(0, "#32770", title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                     RECT {screen.x, screen.y, screen.x + c.right, screen.y + c.bottom}, frame_, 0)) {
        delete f;
        return;
    }
    auto &bars = frame_->controlBars_;
    bars.erase(std::remove(bars.begin(), bars.end(), (CControlBar *)this), bars.end());
    collapsed_ = false;
    lastSide_ = barStyle_;
    lastFloat_ = screen;
    SetParent(f);
    f->bar = this;
    floatFrame_ = f;
    RECT fr, wr;
    f->GetClientRect(&fr);
    f->GetWindowRect(&wr);
    f->SetWindowPos(nullptr, screen.x, screen.y, docked_.cx + (wr.right - wr.left - fr.right),
                    docked_.cy + (wr.bottom - wr.top - fr.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(nullptr, 0, 0, docked_.cx, docked_.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    frame_->RecalcLayout();
}

void CWinScriptDialogBar::EndDrag(POINT screen, bool control)
{
    POINT p = screen;
    frame_->ScreenToClient(&p);
    RECT fc;
    frame_->GetClientRect(&fc);
    bool inFrame = p.x >= 0 && p.y >= 0 && p.x < fc.right && p.y < fc.bottom;
    if (control || !inFrame || !dockSides_) {
        FloatAt(screen);
        return;
    }
    // the nearest edge that the bar may dock at
    struct { DWORD side; long distance; } edges[] = {{CBRS_ALIGN_TOP, p.y}, {CBRS_ALIGN_BOTTOM, fc.bottom - p.y},
                                                     {CBRS_ALIGN_LEFT, p.x}, {CBRS_ALIGN_RIGHT, fc.right - p.x}};
    DWORD best = 0;
    long bestDistance = 0;
    for (auto &e : edges)
        if ((dockSides_ & e.side) && (!best || e.distance < bestDistance)) {
            best = e.side;
            bestDistance = e.distance;
        }
    if (!best || best == barStyle_)
        return;
    barStyle_ = best;
    // the moved bar goes innermost on its new edge
    auto &bars = frame_->controlBars_;
    bars.erase(std::remove(bars.begin(), bars.end(), (CControlBar *)this), bars.end());
    bars.push_back(this);
    frame_->RecalcLayout();
    Invalidate();
}

LRESULT CWinScriptDialogBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_LBUTTONDOWN && !floatFrame_ && frame_) {
        int x = (short)LOWORD(l), y = (short)HIWORD(l);
        if (!inside(ExpandButton(), x, y) && !inside(CloseButton(), x, y)) {
            dragging_ = true;
            SetCapture();
            return 0;
        }
    }
    if (msg == WM_LBUTTONUP && dragging_) {
        dragging_ = false;
        ReleaseCapture();
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        ClientToScreen(&p);
        EndDrag(p, (w & MK_CONTROL) != 0);
        return 0;
    }
    if (msg == WM_LBUTTONUP && !floatFrame_) {
        int x = (short)LOWORD(l), y = (short)HIWORD(l);
        if (inside(ExpandButton(), x, y)) {
            collapsed_ = !collapsed_;
            if (frame_)
                frame_->RecalcLayout();
            Invalidate();
            return 0;
        }
        if (inside(CloseButton(), x, y)) {
            if (frame_)
                frame_->ShowControlBar(this, FALSE, FALSE);
            return 0;
        }
    }
    if (msg == WM_SHOWWINDOW) {
        LRESULT res = CControlBar::WindowProc(msg, w, l);
        RouteCallback(w ? "dialogbarshow" : "dialogbarhide");
        return res;
    }
    if (msg == WM_CLOSE && floatFrame_) {
        // a floating bar goes with its small frame, its layout saved first
        if (persistent_) {
            SaveState();
            persistent_ = 0;
        }
        CWnd *f = floatFrame_;
        floatFrame_ = nullptr;
        BarMessage(this, msg, w, l);
        if (IsWindow(f->m_hWnd))
            f->DestroyWindow();
        return 0;
    }
    if (msg == WM_DESTROY && persistent_)
        SaveState();
    if (BarMessage(this, msg, w, l))
        return 0;
    return CControlBar::WindowProc(msg, w, l);
}

void CWinScriptDialogBar::PostNcDestroy()
{
    hwnd_ = nullptr;
    delete this;
}
