// The check-list box: check states kept beside the list box's items.
#include "internal.h"
#include "winapi/checklistbox.h"

#include <algorithm>

void CCheckListBox::SetCheck(int index, int state)
{
    if (index < 0 || index >= (int)checks_.size())
        return;
    checks_[index] = state;
    Invalidate();
}

int CCheckListBox::GetCheck(int index) const
{
    return index >= 0 && index < (int)checks_.size() ? checks_[index] : -1;
}

void CCheckListBox::toggle(int index)
{
    if (index < 0 || index >= (int)checks_.size())
        return;
    checks_[index] = checks_[index] == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
    Invalidate();
    CWnd *p = GetParent();
    if (p)
        p->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), (LPARAM)m_hWnd);
}

LRESULT CCheckListBox::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        LRESULT at = CListBox::WindowProc(msg, w, l);
        if (at >= 0 && at <= (LRESULT)checks_.size())
            checks_.insert(checks_.begin() + at, BST_UNCHECKED);
        return at;
    }
    case LB_DELETESTRING: {
        LRESULT r = CListBox::WindowProc(msg, w, l);
        if (r != (LRESULT)LB_ERR)
            checks_.erase(checks_.begin() + (int)w);
        return r;
    }
    case LB_RESETCONTENT:
        checks_.clear();
        break;
    case WM_LBUTTONDOWN: {
        // a press on an item's box turns it, and selects the item as well
        int x = (short)LOWORD(l), y = (short)HIWORD(l);
        int h = (int)SendMessage(LB_GETITEMHEIGHT), i = (int)SendMessage(LB_GETTOPINDEX) + (y - 2) / std::max(1, h);
        if (y >= 2 && x >= 2 && x < 4 + kBox && i < GetCount())
            toggle(i);
        break;
    }
    case WM_KEYDOWN:
        if (w == VK_SPACE && GetKeyState(VK_CONTROL) >= 0) {
            toggle((int)SendMessage(LB_GETCARETINDEX));
            return 0;
        }
        break;
    default:
        break;
    }
    return CListBox::WindowProc(msg, w, l);
}

int CCheckListBox::DrawItemPrefix(CDC *dc, int index, const RECT &row)
{
    int top = (int)(row.top + row.bottom) / 2 - kBox / 2, left = (int)row.left + 2;
    RECT box {left, top, left + kBox, top + kBox};
    // framed all round in the shadow's grey: a box lit at its bottom and
    // right, as on a dialog's face, lost those sides on the list's white
    dc->FillSolidRect(box, GetSysColor(COLOR_WINDOW));
    dc->FrameRect3d(box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    int state = GetCheck(index);
    // checked: a black square inside; indeterminate: a grey one
    if (state == BST_CHECKED || state == BST_INDETERMINATE)
        dc->FillSolidRect(RECT {left + 3, top + 3, left + kBox - 3, top + kBox - 3},
                          state == BST_CHECKED ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNSHADOW));
    return kBox + 2;
}
