// Context labels and their menu.
#include "contextbar.h"
#include "ctxattrs.h"
#include "statereport.h"

#include "timeline.h"

void CContextBar::OnPaint(CDC *dc)
{
    RECT rc;
    GetClientRect(&rc);
    dc->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
}

void CContextBar::ContextUpdate()
{
    JVEventBase *eb = view_ ? view_->EventBase() : nullptr;
    if (!m_hWnd || !eb)
        return;
    if (labels_.size() != eb->size()) {
        for (auto &l : labels_)
            if (l)
                l->DestroyWindow();
        labels_.clear();
        labels_.resize(eb->size());
    }
    // in 0.1 mm: a label one row high, centred on its row's line, 2 mm in
    // from the left; the graph's lines lie under the ruler's 30 pixels
    CDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    SIZE band {0, CJevron::kAxisHeight};
    dc.DPtoLP(&band);
    RECT client;
    GetClientRect(&client);
    dc.DPtoLP((POINT *)&client, 2);
    RECT bar;
    GetClientRect(&bar);
    for (size_t i = 0; i < labels_.size(); i++) {
        int line = view_->RowLine((*eb)[(unsigned)i]);
        RECT r {};
        if (line != CJevron::kNoRow) {
            int y = line + view_->m_rowHeight / 2 - (int)band.cy;
            r = RECT {20, y, client.right, y - view_->m_rowHeight};
            dc.LPtoDP((POINT *)&r, 2);
        }
        // hidden, scrolled up into the ruler's band or down past the bar's
        // end: no label
        bool shown = line != CJevron::kNoRow && r.top >= CJevron::kAxisHeight && r.top < bar.bottom;
        CContextCtrl *label = labels_[i].get();
        if (!shown) {
            if (label)
                label->MoveWindow(0, 0, 0, 0, FALSE);
            continue;
        }
        // a label's window is made when its row first comes into view: a
        // log of a hundred contexts shows a tenth of them as it opens, and
        // its first paint need not wait for windows nobody sees
        if (!label) {
            labels_[i].reset(label = new CContextCtrl(view_, (*eb)[(unsigned)i]));
            label->CreateEx(0, "STATIC", (*eb)[(unsigned)i].name().c_str(), WS_CHILD | WS_VISIBLE,
                            RECT {0, 0, 0, 0}, this, kLabelId + (UINT)i);
        }
        label->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    Invalidate(TRUE);
    for (auto &l : labels_)
        if (l)
            l->Invalidate(TRUE);
}

void CContextCtrl::OnPaint(CDC *dc)
{
    RECT rc;
    GetClientRect(&rc);
    dc->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
    dc->DrawText(GetWindowText(), rc, DT_NOPREFIX, highlight_ ? RGB(255, 255, 0) : GetSysColor(COLOR_BTNTEXT));
}

LRESULT CContextCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    POINT p {(short)LOWORD(l), (short)HIWORD(l)};
    if (msg == WM_RBUTTONUP) {
        contextMenu(p);
        unhighlight();
        return 0;
    }
    if (msg == WM_MOUSEMOVE) {
        // lit while the pointer is over the label, which holds the mouse meanwhile
        RECT rc;
        GetClientRect(&rc);
        if (!highlight_) {
            highlight_ = true;
            SetCapture();
            Invalidate(TRUE);
        } else if (!CRect(rc).PtInRect(p)) {
            unhighlight();
        }
    }
    return CWnd::WindowProc(msg, w, l);
}

void CContextCtrl::unhighlight()
{
    if (!highlight_)
        return;
    highlight_ = false;
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    Invalidate(TRUE);
}

void CContextCtrl::contextMenu(POINT p)
{
    bool idle = context_.isIdle();
    HMENU bar = AfxLoadMenu(idle ? 460 : 461);
    HMENU popup = GetSubMenu(bar, 0);
    if (!popup)
        return;
    if (!idle) {
        DeleteMenu(popup, 32918, MF_BYCOMMAND);
        InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING, 32918, ("Hide " + context_.name()).c_str());
    }
    // the expose submenu: the hidden contexts that may be shown
    int exposeAt = -1;
    for (int i = 0; i < GetMenuItemCount(popup); i++)
        if (GetSubMenu(popup, i))
            exposeAt = i;
    JVEventBase *eb = view_->EventBase();
    HMENU expose = exposeAt >= 0 ? GetSubMenu(popup, exposeAt) : nullptr;
    int hidden = 0;
    for (size_t i = 0; eb && expose && i < eb->size(); i++) {
        JVContext c = (*eb)[(unsigned)i];
        if (view_->IsHidden(c) && !view_->IsSuppressed(c)) {
            AppendMenu(expose, MF_STRING, CContextBar::kLabelId + i, c.name().c_str());
            hidden++;
        }
    }
    if (!hidden) {
        if (exposeAt >= 0)
            EnableMenuItem(popup, (UINT)exposeAt, MF_BYPOSITION | MF_GRAYED);
        EnableMenuItem(popup, 32927, MF_BYCOMMAND | MF_GRAYED);
    }
    POINT screen = p;
    ClientToScreen(&screen);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    DestroyMenu(bar);
}

BOOL CContextCtrl::OnCommand(WPARAM w, LPARAM l)
{
    UINT id = LOWORD(w);
    JVEventBase *eb = view_->EventBase();
    if (!eb)
        return CWnd::OnCommand(w, l);
    if (id >= (UINT)CContextBar::kLabelId && id < CContextBar::kLabelId + eb->size()) {
        view_->Hide((*eb)[id - CContextBar::kLabelId], false);
        return TRUE;
    }
    switch (id) {
    case 32918: view_->Hide(context_, true); return TRUE;
    case 32924:
        for (size_t i = 0; i < eb->size(); i++) {
            JVContext c = (*eb)[(unsigned)i];
            if (!c.isIdle() && !view_->IsSuppressed(c))
                view_->Hide(c, true);
        }
        return TRUE;
    case 32927: view_->ExposeAll(); return TRUE;
    case 32942: {
        // every context of the base, in order; what the dialog changed is
        // taken only with OK
        std::vector<CCtxAttrsDlg::exchange> records;
        for (size_t i = 0; i < eb->size(); i++) {
            JVContext c = (*eb)[(unsigned)i];
            records.push_back({c.name(), c.taskId(), (unsigned)c.processorNumber(), view_->IsHidden(c) ? 1 : 0});
        }
        CCtxAttrsDlg dialog(records, GetTopLevelParent());
        DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
        dialog.InitModalIndirect(&tmpl, GetTopLevelParent());
        if (dialog.DoModal() == IDOK)
            for (size_t i = 0; i < records.size(); i++)
                view_->Hide((*eb)[(unsigned)i], records[i].hidden != 0);
        return TRUE;
    }
    case 32940: {
        CCtxStateReport report(GetTopLevelParent());
        report.SetTimeline(view_);
        report.SetContext(context_);
        DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
        report.InitModalIndirect(&tmpl, GetTopLevelParent());
        report.DoModal();
        return TRUE;
    }
    default: return CWnd::OnCommand(w, l);
    }
}
