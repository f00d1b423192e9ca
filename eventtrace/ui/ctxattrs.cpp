// The context attributes dialog (473).
#include "ctxattrs.h"

#include <tcl.h>

#include <cstdio>

namespace {
enum : UINT { kPattern = 1074, kList = 1088, kHide = 1089, kShow = 1090, kClose = 1105, kCancel = 1106 };
}

BOOL CCtxAttrsDlg::OnInitDialog()
{
    CZrvJVDialog::OnInitDialog();
    // The two controls the code talks to later are tied to members; other ids get null.
    if (!AfxCreateDialogItems(this, 473, [this](UINT id) -> CWnd * {
            return id == kPattern ? (CWnd *)&pattern_ : id == kList ? (CWnd *)&list_ : nullptr;
        }))
        return FALSE;
    RECT r;
    list_.GetClientRect(&r);
    int w = r.right - r.left;
    list_.InsertColumn(0, "Task Name", LVCFMT_LEFT, w / 3);
    list_.InsertColumn(1, "Task ID", LVCFMT_LEFT, w / 3);
    // The last column takes the rounding remainder, so the three fill the client width: 200 gives
    // 66, 66 and 68.
    list_.InsertColumn(2, "CPU", LVCFMT_LEFT, w - 2 * (w / 3));
    // the state images: 1 hidden, 2 shown; without them the list has none
    int bw, bh;
    std::vector<uint32_t> hiddenPx, shownPx;
    if (AfxLoadBitmapPixels(475, bw, bh, hiddenPx) && AfxLoadBitmapPixels(476, bw, bh, shownPx) &&
        images_.Create(16, 16, 0, 2, 2)) {
        // State images count from 1 in the order added, so the hidden bitmap must go in first to
        // match the numbers refresh uses.
        images_.Add(bw, bh, hiddenPx.data());
        images_.Add(bw, bh, shownPx.data());
        list_.SetImageList(&images_, LVSIL_STATE);
    }
    // Row i must stand for records_[i]: refresh, setHidden and the click handling use the row
    // number as the index.
    for (size_t i = 0; i < records_.size(); i++) {
        int row = list_.InsertItem((int)i, records_[i].name.c_str());
        char text[32];
        snprintf(text, sizeof text, "0x%8.8x", records_[i].id);
        list_.SetItemText(row, 1, text);
        snprintf(text, sizeof text, "%d", (int)records_[i].processor);
        list_.SetItemText(row, 2, text);
        refresh(row);
    }
    return TRUE;
}

void CCtxAttrsDlg::refresh(int row)
{
    // The mask limits the change to the state-image bits, so the row keeps its selection; a shown
    // record gives index 2, that is 0x2000.
    list_.SetItemState(row, INDEXTOSTATEIMAGEMASK(records_[(size_t)row].hidden ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// Hide or Show: the rows chosen in the list, or, when the pattern field had
// the focus last, every context whose name matches its pattern (Tcl's glob
// rules), whose rows become the chosen ones.
void CCtxAttrsDlg::setHidden(bool hide)
{
    // Pressing a button takes the focus away, so the choice rests on focus_, which only the list's
    // and the pattern field's focus notices change.
    if (focus_ == 0) {
        for (size_t i = 0; i < records_.size(); i++)
            if (list_.GetItemState((int)i, LVIS_SELECTED))
                records_[i].hidden = hide;
    } else {
        std::string pattern = pattern_.GetWindowText().str();
        for (size_t i = 0; i < records_.size(); i++) {
            bool match = Tcl_StringMatch(records_[i].name.c_str(), pattern.c_str()) != 0;
            if (match)
                records_[i].hidden = hide;
            // Rows that do not match lose their selection but keep their hidden flag.
            list_.SetItemState((int)i, match ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED);
        }
    }
    for (size_t i = 0; i < records_.size(); i++)
        refresh((int)i);
    // The list's NM_SETFOCUS puts focus_ back to 0, so Show pressed after a Hide by pattern acts
    // on the rows just selected.
    list_.SetFocus();
}

BOOL CCtxAttrsDlg::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case kHide: setHidden(true); return TRUE;
    case kShow: setHidden(false); return TRUE;
    // The flags already stand in the caller's records; Close and Cancel differ only in the result
    // given to EndDialog.
    case kClose: EndDialog(IDOK); return TRUE;
    case kCancel: EndDialog(IDCANCEL); return TRUE;
    case kPattern:
        if (HIWORD(w) == EN_SETFOCUS)
            focus_ = 1;
        return TRUE;
    }
    return CZrvJVDialog::OnCommand(w, l);
}

LRESULT CCtxAttrsDlg::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NOTIFY && w == kList) {
        auto *nm = (NMLISTVIEW *)l;
        if (nm->hdr.code == NM_SETFOCUS) {
            focus_ = 0;
        } else if (nm->hdr.code == NM_CLICK && nm->iItem >= 0) {
            // a click on a row's box turns it; one on its text only chooses it
            UINT flags = 0;
            // The hit test's flags tell the box from the text, which the row number alone cannot.
            int row = list_.HitTest(nm->ptAction, &flags);
            if (row >= 0 && (flags & LVHT_ONITEMSTATEICON)) {
                records_[(size_t)row].hidden = !records_[(size_t)row].hidden;
                refresh(row);
            }
        }
        return 0;
    }
    return CZrvJVDialog::WindowProc(msg, w, l);
}
