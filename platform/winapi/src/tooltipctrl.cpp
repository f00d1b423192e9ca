// Tool-tip controls with rectangle tools: the tip is the control's own
// pop-up window, placed by the layer (never framed), shown by a timer.
#include "winapi/tooltipctrl.h"

namespace {
// Watches the mouse and key messages its owner relays, finds the tool rectangle under the pointer
// and shows that tool's text after a rest. RelayEvent stores the tool's index in `over_` and the
// screen point in `at_`, then starts a timer; WindowProc receives the timer and show() uses both.
// Pop() undoes all of this, so it has to run before a new tool is recorded. Create must come
// first, since without a window relayed events are ignored.
constexpr UINT kRestMs = 500;
constexpr UINT_PTR kRestTimer = 1;
}  // namespace

CToolTipCtrl::~CToolTipCtrl()
{
    if (IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWnd *parent, DWORD)
{
    return CreateEx(0, "tooltips_class32", "", WS_POPUP, RECT {0, 0, 10, 10}, parent, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd *wnd, const char *text, const RECT *rect, UINT_PTR id)
{
    if (!wnd || !IsWindow(wnd->m_hWnd))
        return FALSE;
    RECT r {0, 0, 0, 0};
    if (rect)
        r = *rect;
    else
        wnd->GetClientRect(&r);
    // The rectangle is in the window's client coordinates and is copied now; a tool added without
    // one does not follow a later resize.
    tools_.push_back(Tool {wnd->m_hWnd, text ? text : "", r, id});
    return TRUE;
}

void CToolTipCtrl::RelayEvent(const MSG *msg)
{
    if (!msg || !IsWindow(m_hWnd))
        return;
    if (msg->message != WM_MOUSEMOVE) {
        if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP || msg->message == WM_RBUTTONDOWN ||
            msg->message == WM_KEYDOWN)
            Pop();
        return;
    }
    POINT p {(short)LOWORD(msg->lParam), (short)HIWORD(msg->lParam)};
    int found = -1;
    for (size_t i = 0; i < tools_.size() && found < 0; i++)
        if (tools_[i].wnd == msg->hwnd && CRect(tools_[i].rect).PtInRect(p))
            found = (int)i;
    // Moves within the same tool change nothing, so the delay runs from entering it and a tip
    // already shown stays.
    if (found == over_)
        return;
    Pop();
    over_ = found;
    if (found < 0)
        return;
    // The hit test needed client coordinates; the pop-up is placed in screen coordinates.
    if (CWnd *w = CWnd::FromHandle(msg->hwnd))
        w->ClientToScreen(&p);
    at_ = p;
    SetTimer(kRestTimer, kRestMs);
}

void CToolTipCtrl::Pop()
{
    if (!IsWindow(m_hWnd))
        return;
    KillTimer(kRestTimer);
    // Forgetting the tool lets the next move over it start the delay again after a click or key.
    over_ = -1;
    if (IsWindowVisible())
        ShowWindow(SW_HIDE);
}

std::string CToolTipCtrl::ShownText() const
{
    return IsWindow(m_hWnd) && IsWindowVisible() ? GetWindowText().str() : std::string();
}

void CToolTipCtrl::show()
{
    if (over_ < 0 || over_ >= (int)tools_.size())
        return;
    const std::string &text = tools_[(size_t)over_].text;
    SetWindowText(text.c_str());
    CClientDC dc(this);
    CSize e = dc.GetTextExtent(text.c_str());
    // under the pointer, clear of its arrow
    SetWindowPos(nullptr, at_.x, at_.y + 20, e.cx + 8, e.cy + 4, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNA);
}

LRESULT CToolTipCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_TIMER && w == kRestTimer) {
        // The timer would repeat; one tick shows the tip.
        KillTimer(kRestTimer);
        show();
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}

void CToolTipCtrl::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, RGB(255, 255, 225));
    dc->FrameRect3d(r, RGB(0, 0, 0), RGB(0, 0, 0));
    dc->DrawText(GetWindowText(), RECT {r.left + 4, r.top, r.right - 2, r.bottom}, DT_NOPREFIX, RGB(0, 0, 0));
}
