// The frames' status bar: the message pane with its modes and the progress
// box that statusMessageSet drives.
#include "winscript.h"

#include <algorithm>

// The box starts 6 pixels right of the message and grows with the maximum
// (h - 5 pixels a block, plus 4); a large maximum would run past the pane,
// so the box is clamped to the pane's right edge (less room for the
// percentage) and the blocks drawn are those that fit.
bool ComputeProgressLayout(int paneW, int paneH, int textW, int max, int done, ProgressLayout &out)
{
    if (max <= 0)
        return false;
    int step = paneH - 5;
    if (step < 3)
        return false;
    int left = textW + 6;
    int64_t want = (int64_t)max * step + 4;
    int room = paneW - left - 40;  // the percentage text keeps its place
    int width = (int)std::min<int64_t>(want, std::max(room, 0));
    if (width < step + 4)
        width = std::min<int64_t>(want, step + 4);
    out.box = RECT {left, 0, left + width, paneH};
    int fit = (width - 4) / step;
    int blocks = std::min(done < 0 ? 0 : done, max);
    out.blocks = std::min(blocks, fit);
    out.blockWidth = paneH - 7;
    char t[32];
    snprintf(t, sizeof t, "%d%%", (int)((int64_t)done * 100 / max));
    out.percent = t;
    return true;
}

void CWinScriptStatusBar::SetStatusText(const char *text, int mode)
{
    message_ = text ? text : "";
    mode_ = mode;
    done_ = max_ = 0;
    bySetter_ = 1;
    SetPaneText(0, message_.c_str());
}
void CWinScriptStatusBar::SetStatusText(const char *text, int max, int done)
{
    message_ = text ? text : "";
    mode_ = 3;
    max_ = max;
    done_ = done;
    bySetter_ = 1;
    SetPaneText(0, message_.c_str());
}

LRESULT CWinScriptStatusBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // a text set from outside (menu prompts, the idle message) is a plain message
    if (msg == WM_SETTEXT) {
        SetStatusText((const char *)l, 0);
        return TRUE;
    }
    return CStatusBar::WindowProc(msg, w, l);
}

void CWinScriptStatusBar::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    dc->DrawLine(0, 0, r.right, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
    std::string text = texts_.empty() ? "" : texts_[0];
    // the frame's own texts (menu prompts) replace a progress display
    bool ours = bySetter_ && text == message_.c_str();
    int h = r.bottom - r.top;
    dc->DrawText(text.c_str(), RECT {2, 1, r.right - 2, r.bottom}, DT_NOPREFIX, GetSysColor(COLOR_BTNTEXT));
    lastDrewProgress_ = false;
    ProgressLayout p;
    if (ours && mode_ == 3 && ComputeProgressLayout(r.right, h, dc->GetTextExtent(text.c_str()).cx, max_, done_, p)) {
        dc->FrameRect3d(p.box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        int step = h - 5;
        for (int i = 0; i < p.blocks; i++) {
            int x = p.box.left + 3 + i * step;
            dc->FillSolidRect(RECT {x, 3, x + p.blockWidth, h - 3}, GetSysColor(COLOR_HIGHLIGHT));
        }
        dc->DrawText(p.percent.c_str(), RECT {p.box.right + 5, 1, r.right, r.bottom}, DT_NOPREFIX, GetSysColor(COLOR_BTNTEXT));
        lastLayout_ = p;
        lastDrewProgress_ = true;
    }
}
