// Tool tips: a window that enabled them (CWnd::EnableToolTips) shows, after
// the pointer has rested on one of its controls for the usual delay, a small
// window under the pointer with the control's tip text. The text is asked of
// the window with TTN_NEEDTEXTA at the moment the tip shows, so a text that
// changed meanwhile is the one seen. A tool bar's buttons have tips of
// their own: the text its frame answers for the button's command, else the
// button's name (the standard bar's "New", "Open", ...). Leaving the control, pressing a button
// or a key, or the pointer leaving the top-level window hides it again.
#include "internal.h"

#include <cstring>

using namespace winapi::detail;

namespace {
constexpr UINT kTipDelayMs = 500;
constexpr UINT_PTR kTipTimer = 0x7495;

class TipWnd : public CWnd {
public:
    void OnPaint(CDC *dc) override
    {
        RECT cr;
        GetClientRect(&cr);
        dc->FillSolidRect(cr, RGB(255, 255, 225));
        dc->FrameRect3d(cr, RGB(0, 0, 0), RGB(0, 0, 0));
        dc->DrawText(GetWindowText().str().c_str(), RECT {cr.left + 4, cr.top, cr.right - 2, cr.bottom}, DT_NOPREFIX,
                     RGB(0, 0, 0));
    }
};

struct TipState {
    HWND tool = nullptr;      // the control the pointer rests on
    int item = -1;            // the tool-bar button under it, or -1
    HWND asked = nullptr;     // the window that enabled the tips, asked for the text
    POINT at {0, 0};          // the pointer, on the screen
    TipWnd *tip = nullptr;    // the window shown, made once
    CWnd timerOwner;          // holds the delay's timer (no window of its own)
} state;

// The tool-bar button at a point of a tool bar's client area, or -1.
int buttonAt(HWND w, POINT client)
{
    auto *bar = dynamic_cast<CToolBar *>(w->obj);
    if (!bar)
        return -1;
    for (int i = 0; i < (int)bar->buttons_.size(); i++) {
        RECT r = bar->GetItemRect(i);
        if (!(bar->buttons_[(size_t)i].fsStyle & TBSTYLE_SEP) && client.x >= r.left && client.x < r.right &&
            client.y >= r.top && client.y < r.bottom)
            return i;
    }
    return -1;
}

// The nearest ancestor of a control that enabled tool tips, or null; a tool
// bar answers for its own buttons.
HWND tipOwner(HWND w, int item)
{
    if (!isLive(w) || isTop(w) || w->cls == "tooltips_class32")
        return nullptr;
    if (item >= 0)
        return w;
    for (HWND a = w->parent; isLive(a); a = isTop(a) ? nullptr : a->parent)
        if (a->tooltips)
            return a;
    return nullptr;
}

std::string askButtonText()
{
    auto *bar = dynamic_cast<CToolBar *>(state.tool->obj);
    if (!bar || state.item >= (int)bar->buttons_.size())
        return "";
    int cmd = bar->buttons_[(size_t)state.item].idCommand;
    for (HWND a = state.tool->parent; isLive(a); a = isTop(a) ? nullptr : a->parent) {
        TOOLTIPTEXTA tt {};
        tt.hdr.hwndFrom = state.tip ? state.tip->m_hWnd : nullptr;
        tt.hdr.idFrom = (UINT_PTR)cmd;
        tt.hdr.code = TTN_NEEDTEXTA;
        SendMessage(a, WM_NOTIFY, (WPARAM)cmd, (LPARAM)&tt);
        const char *s = tt.lpszText ? tt.lpszText : tt.szText;
        if (*s)
            return std::string(s, strnlen(s, 1024));
        if (!isLive(state.tool))
            return "";
    }
    return state.item < (int)bar->labels_.size() ? bar->labels_[(size_t)state.item] : "";
}

std::string askText()
{
    if (!isLive(state.tool) || !isLive(state.asked))
        return "";
    if (state.item >= 0)
        return askButtonText();
    TOOLTIPTEXTA tt {};
    tt.hdr.hwndFrom = state.tip ? state.tip->m_hWnd : nullptr;
    tt.hdr.idFrom = (UINT_PTR)state.tool;
    tt.hdr.code = TTN_NEEDTEXTA;
    tt.uFlags = TTF_IDISHWND;
    SendMessage(state.asked, WM_NOTIFY, (WPARAM)state.tool->id, (LPARAM)&tt);
    const char *s = tt.lpszText ? tt.lpszText : tt.szText;
    return std::string(s, strnlen(s, 1024));
}

void showTip(HWND, UINT, UINT_PTR, DWORD)
{
    state.timerOwner.KillTimer(kTipTimer);
    std::string text = askText();
    if (text.empty() || !haveDisplay())
        return;
    HFONT f = defaultFont();
    int w = textWidth(f, text) + 8, h = fontHeight(f) + 4;
    // below the pointer, kept on the screen
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x = std::max(0, std::min((int)state.at.x, sw - w));
    int y = state.at.y + 20;
    if (y + h > sh)
        y = std::max(0, (int)state.at.y - h - 4);
    RECT rc {x, y, x + w, y + h};
    if (state.tip && !isLive(state.tip->m_hWnd))
        state.tip = nullptr;  // destroyed with the other windows: made again
    if (!state.tip) {
        state.tip = new TipWnd;
        state.tip->CreateEx(0, "tooltips_class32", text.c_str(), WS_POPUP, rc, nullptr, 0);
    } else {
        state.tip->SetWindowText(text.c_str());
        state.tip->MoveWindow(rc.left, rc.top, w, h, FALSE);
    }
    state.tip->ShowWindow(SW_SHOWNA);
    state.tip->Invalidate();
}
}  // namespace

namespace winapi::detail {
void tipHide()
{
    state.timerOwner.KillTimer(kTipTimer);
    state.tool = state.asked = nullptr;
    state.item = -1;
    if (state.tip && isLive(state.tip->m_hWnd) && (state.tip->m_hWnd->style & WS_VISIBLE))
        state.tip->ShowWindow(SW_HIDE);
}

void tipPointer(HWND w, POINT client, POINT screen)
{
    if (state.tip && w == state.tip->m_hWnd)
        return;
    int item = isLive(w) ? buttonAt(w, client) : -1;
    if (w == state.tool && item == state.item) {
        state.at = screen;  // the delay runs from the last move onto the control
        return;
    }
    tipHide();
    HWND owner = tipOwner(w, item);
    if (!owner)
        return;
    state.tool = w;
    state.item = item;
    state.asked = owner;
    state.at = screen;
    state.timerOwner.SetTimer(kTipTimer, kTipDelayMs, showTip);
}
}  // namespace winapi::detail

namespace winapi {
HWND toolTipWindow()
{
    return state.tip && isLive(state.tip->m_hWnd) && (state.tip->m_hWnd->style & WS_VISIBLE) ? state.tip->m_hWnd
                                                                                          : nullptr;
}
}  // namespace winapi
