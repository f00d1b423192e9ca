// The list view in report form: rows of cells under a header.
#include "internal.h"
#include "winapi/listctrl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace winapi::detail;

namespace {
const int kBar = 14;     // width of the scroll bar
const int kMargin = 4;   // blank before a cell's text
const UINT kHeaderId = 0;

// Copies at most room - 1 characters and then writes the terminator: "Smith" with room 4 arrives
// as "Smi". A null buffer or a room of zero or less is left untouched, and that test must come
// before the cast to size_t, where a negative room would turn into a huge one.
void copyOut(const std::string &s, char *to, int room)
{
    if (!to || room <= 0)
        return;
    size_t m = std::min(s.size(), (size_t)room - 1);
    memcpy(to, s.data(), m);
    to[m] = 0;
}
}  // namespace

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SysListView32", "", style, r, parent, id);
}

// The header is made with the window, however it was made (also from a
// dialog's table of controls).
void CListCtrl::makeHeader()
{
    // A second call does nothing, so the header and the columns it holds survive.
    if (header_)
        return;
    DWORD style = GetStyle();
    // The header is made even under LVS_NOCOLUMNHEADER and merely stays hidden, because the column
    // widths and formats are kept in it and painting asks it for them.
    header_ = NewHeader();
    DWORD hs = (DWORD)WS_CHILD | ((style & LVS_NOSORTHEADER) ? 0u : (DWORD)HDS_BUTTONS);
    if (!(style & LVS_NOCOLUMNHEADER))
        hs |= WS_VISIBLE;
    // The one-pixel rectangle is a placeholder; layoutHeader gives the real place once the window
    // exists.
    header_->Create(hs, RECT {0, 0, 1, 1}, this, kHeaderId);
    layoutHeader();
}

// The tallest of the font and the two image lists decides. With a font height of 13 and images 16
// high, the result is max(15, 17) = 17. Scrolling, hit testing and painting all build on this
// value.
int CListCtrl::RowHeight() const
{
    int h = fontHeight(m_hWnd ? m_hWnd->font : nullptr) + 2;
    int cx = 0, cy = 0;
    if (state_ && state_->GetImageSize(cx, cy))
        h = std::max(h, cy + 1);
    return small_ && small_->GetImageSize(cx, cy) ? std::max(h, cy + 1) : h;
}

int CListCtrl::headerHeight() const
{
    return (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : fontHeight(m_hWnd ? m_hWnd->font : nullptr) + 6;
}

// Counts whole rows only; the 4 is the two-pixel frame above and below. A client height of 200
// with a header of 19 and rows of 15 gives 177 / 15 = 11. The minimum of 1 keeps paging moving in
// a window too small for a row.
int CListCtrl::visibleRows() const
{
    RECT c;
    GetClientRect(&c);
    return std::max(1, (int)(c.bottom - c.top - 4 - headerHeight()) / RowHeight());
}

// While the rows fit, the result is an empty rectangle at the right edge instead of the bar.
// Callers can therefore use bar.left as the right limit of the rows in both cases, and test right
// > left to learn whether there is a bar.
RECT CListCtrl::barRect() const
{
    RECT c;
    GetClientRect(&c);
    if ((int)rows_.size() <= visibleRows())
        return RECT {c.right - 2, c.top, c.right - 2, c.top};
    return RECT {c.right - 2 - kBar, c.top + 2 + headerHeight(), c.right - 2, c.bottom - 2};
}

// The row the keys act on: the focused one, or while none is the first
// row in view, as the focus mark shows it
int CListCtrl::focusRow() const
{
    int n = (int)rows_.size();
    if (focus_ >= 0 && focus_ < n)
        return focus_;
    return n ? std::clamp(top_, 0, n - 1) : -1;
}

// Places the header inside the two-pixel frame. Its height follows the font and its width follows
// the client area, so this has to run again after a change of either.
void CListCtrl::layoutHeader()
{
    if (!header_ || !header_->m_hWnd)
        return;
    RECT c;
    GetClientRect(&c);
    header_->MoveWindow(2, 2, std::max(1, (int)(c.right - c.left) - 4), std::max(1, headerHeight()));
}

// Keeps top_ between 0 and the start of the last full page: with 30 rows and 11 in view, the limit
// is 19. Calling it with the current top_ is a way to bring the position back into range after the
// row count or the window size has changed.
void CListCtrl::scrollTo(int top)
{
    top = std::clamp(top, 0, std::max(0, (int)rows_.size() - visibleRows()));
    if (top != top_) {
        top_ = top;
        Invalidate();
    }
}

// Scrolls no further than needed. With 11 rows in view from row 0, asking for row 15 makes row 5
// the top one, so that row 15 is the last in view.
void CListCtrl::ensureVisible(int i)
{
    if (i < top_)
        scrollTo(i);
    else if (i >= top_ + visibleRows())
        scrollTo(i - visibleRows() + 1);
}

// A row out of view gives an empty rectangle, and so does one that is only partly visible at the
// bottom, since visibleRows counts whole rows.
RECT CListCtrl::RowRect(int item) const
{
    if (item < top_ || item >= top_ + visibleRows() || item >= (int)rows_.size())
        return RECT {0, 0, 0, 0};
    RECT bar = barRect();
    int y = 2 + headerHeight() + (item - top_) * RowHeight();
    return RECT {2, y, bar.left, y + RowHeight()};
}

int CListCtrl::HitTest(POINT p) const
{
    RECT bar = barRect();
    // Points above the rows must be turned away before the division below, which rounds towards
    // zero and would place a point just above the first row on that row.
    if (p.x < 2 || p.x >= bar.left || p.y < 2 + headerHeight())
        return -1;
    // With a header of 19, rows of 15 and top_ at 3, y = 40 gives 3 + 19 / 15 = 4.
    int i = top_ + (int)(p.y - 2 - headerHeight()) / RowHeight();
    return i < (int)rows_.size() && i < top_ + visibleRows() ? i : -1;
}

// The 4 extra pixels match the step OnPaint takes past the state image; change both together, or
// clicks on the image will be reported as clicks on the label.
int CListCtrl::stateWidth() const
{
    int cx = 0, cy = 0;
    return state_ && state_->GetImageSize(cx, cy) ? cx + 4 : 0;
}

int CListCtrl::HitTest(POINT p, UINT *flags) const
{
    int i = HitTest(p);
    if (flags)
        *flags = i < 0 ? 0u : p.x < 2 + stateWidth() ? (UINT)LVHT_ONITEMSTATEICON : (UINT)LVHT_ONITEMLABEL;
    return i;
}

// The control's own OnChildNotify gets the notification first. If it handles it, its result is
// returned and the parent hears nothing. An item outside the rows, such as the -1 used for column
// clicks, carries 0 as its data.
LRESULT CListCtrl::notify(UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT at)
{
    NMLISTVIEW nm {{m_hWnd, (UINT_PTR)GetDlgCtrlID(), code}, item, sub, newState, oldState, changed, at,
                   item >= 0 && item < (int)rows_.size() ? rows_[item].data : 0};
    LRESULT r = 0;
    if (OnChildNotify(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm, &r))
        return r;
    CWnd *p = GetParent();
    return p ? p->SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm) : 0;
}

void CListCtrl::setState(int i, UINT state, UINT mask)
{
    // Only the bits in mask change: old state 3 with state 0 and mask 2 becomes 1. If nothing
    // changes, the method returns without repainting or notifying.
    UINT old = rows_[i].state, now = (old & ~mask) | (state & mask);
    if (now == old)
        return;
    // Under LVS_SINGLESEL the other selected row is cleared first, so its notification comes
    // before the one for the new row. The nested call only clears a bit and so does not get back
    // into this loop.
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL))
        for (int k = 0; k < (int)rows_.size(); k++)
            if (k != i && (rows_[k].state & LVIS_SELECTED))
                setState(k, 0, LVIS_SELECTED);
    // Stored before notify, so that a handler asking for the row's state gets the new one.
    rows_[i].state = now;
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        // one row holds the focus
        if (focus_ >= 0 && focus_ < (int)rows_.size() && focus_ != i)
            setState(focus_, 0, LVIS_FOCUSED);
        focus_ = i;
    }
    Invalidate();
    notify(LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE);
}

// Mouse and keyboard both choose rows through here. Shift takes the range from the anchor, Control
// toggles one row, and otherwise only row i stays selected. The row is then scrolled into view.
void CListCtrl::select(int i, UINT mods)
{
    if (i < 0 || i >= (int)rows_.size())
        return;
    // the chosen row's selection and focus change together: one
    // notification for it
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    bool multi = !(GetStyle() & LVS_SINGLESEL);
    if (multi && (mods & MK_SHIFT)) {
        // The anchor is the fixed end of a Shift range and is not moved by it. With the anchor at
        // 2, Shift on row 5 selects 2 to 5, and Shift on row 3 afterwards shrinks that to 2 to 3.
        if (anchor_ < 0)
            anchor_ = i;
        for (int k = 0; k < (int)rows_.size(); k++) {
            bool in = k >= std::min(anchor_, i) && k <= std::max(anchor_, i);
            // With Control held as well, rows outside the range keep their selection. Row i is
            // left for the call after the loop, which also gives it the focus.
            if (k != i && (in || !(mods & MK_CONTROL)))
                setState(k, in ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED);
        }
        setState(i, both, both);
    } else if (multi && (mods & MK_CONTROL)) {
        // The exclusive-or flips only the selected bit. A selected row thus loses its selection
        // but still receives the focus.
        setState(i, ((rows_[i].state ^ LVIS_SELECTED) & LVIS_SELECTED) | LVIS_FOCUSED, both);
        anchor_ = i;
    } else {
        for (int k = 0; k < (int)rows_.size(); k++)
            if (k != i)
                setState(k, 0, LVIS_SELECTED);
        setState(i, both, both);
        anchor_ = i;
    }
    ensureVisible(i);
}

// Gives the insert position by binary search, or -1 if no sort style is set. The rows must already
// be in order by their first cell, ignoring case. Equal texts go after those present: "Bee" put
// into "ant", "bee", "cat" in ascending order gets index 2.
int CListCtrl::sortedPlace(const std::string &first) const
{
    DWORD st = GetStyle();
    bool down = (st & LVS_SORTDESCENDING) != 0;
    if (!(st & (LVS_SORTASCENDING | LVS_SORTDESCENDING)))
        return -1;
    auto before = [&](const Row &r) {
        int c = strcasecmp(r.cells[0].c_str(), first.c_str());
        return down ? c >= 0 : c <= 0;
    };
    return (int)(std::partition_point(rows_.begin(), rows_.end(), before) - rows_.begin());
}

int CListCtrl::InsertColumn(int at, const char *heading, int fmt, int width)
{
    // A negative width leaves LVCF_WIDTH out of the mask, so no width is passed on to the header.
    LVCOLUMN c {LVCF_FMT | LVCF_TEXT | (width >= 0 ? (UINT)LVCF_WIDTH : 0u), fmt, width, (char *)heading, 0, 0, 0, 0};
    return (int)SendMessage(LVM_INSERTCOLUMN, at, (LPARAM)&c);
}

int CListCtrl::InsertItem(int at, const char *text)
{
    LVITEM it {LVIF_TEXT, at, 0, 0, 0, (char *)text, 0, 0, 0, 0};
    return (int)SendMessage(LVM_INSERTITEM, 0, (LPARAM)&it);
}

BOOL CListCtrl::SetItemText(int item, int sub, const char *text)
{
    LVITEM it {LVIF_TEXT, item, sub, 0, 0, (char *)text, 0, 0, 0, 0};
    return (BOOL)SendMessage(LVM_SETITEMTEXT, item, (LPARAM)&it);
}

std::string CListCtrl::GetItemText(int item, int sub) const
{
    if (item < 0 || item >= (int)rows_.size() || sub < 0 || sub >= (int)columns_)
        return std::string();
    return rows_[item].cells[sub];
}

BOOL CListCtrl::SetItemData(int item, uintptr_t data)
{
    LVITEM it {LVIF_PARAM, item, 0, 0, 0, nullptr, 0, 0, (LPARAM)data, 0};
    return (BOOL)SendMessage(LVM_SETITEM, 0, (LPARAM)&it);
}

uintptr_t CListCtrl::GetItemData(int item) const
{
    return item >= 0 && item < (int)rows_.size() ? (uintptr_t)rows_[item].data : 0;
}

// An item of -1 applies the change to every row, as the message handler treats that index
// specially.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEM it {LVIF_STATE, item, 0, state, mask, nullptr, 0, 0, 0, 0};
    return (BOOL)SendMessage(LVM_SETITEMSTATE, item, (LPARAM)&it);
}

// The public setters and inserts above only pack their arguments into a message, so a direct call
// and a message from outside run the same code here. The count n is taken on entry and is not
// updated when a case inserts or deletes rows.
LRESULT CListCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int n = (int)rows_.size();
    // The index is narrowed to int first, so a -1 passed as WPARAM is recognised as negative and
    // refused.
    auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < n; };
    switch (msg) {
    case WM_CREATE: {
        LRESULT r = CWnd::WindowProc(msg, w, l);
        // The base class sees the message first; the header is then created as a child of this
        // window.
        makeHeader();
        return r;
    }
    case LVM_GETITEMCOUNT:
        return n;
    case LVM_INSERTCOLUMN:
    case LVM_SETCOLUMN: {
        auto *c = (const LVCOLUMN *)l;
        if (!c)
            return -1;
        // Column text, width and format are translated for the header, which stores them. The list
        // itself keeps only the number of columns and the cell texts.
        HDITEM hd {0, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
        if (c->mask & LVCF_WIDTH)
            hd.mask |= HDI_WIDTH, hd.cxy = c->cx;
        if (c->mask & LVCF_TEXT)
            hd.mask |= HDI_TEXT, hd.pszText = c->pszText ? c->pszText : (char *)"";
        if (c->mask & LVCF_FMT)
            hd.mask |= HDI_FORMAT, hd.fmt = (c->fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
        if (msg == LVM_SETCOLUMN)
            return header_->SendMessage(HDM_SETITEM, w, (LPARAM)&hd);
        if (!(hd.mask & HDI_FORMAT))
            hd.mask |= HDI_FORMAT, hd.fmt = HDF_LEFT | HDF_STRING;
        // The index returned by the header is used for the cells too, so both stay in step. A row
        // with cells "a", "b" becomes "a", "", "b" for a column inserted at 1. Code elsewhere
        // indexes cells by column and relies on each row having columns_ of them.
        int at = (int)header_->SendMessage(HDM_INSERTITEM, w, (LPARAM)&hd);
        columns_++;
        for (auto &r : rows_)
            r.cells.insert(r.cells.begin() + at, std::string());
        Invalidate();
        return at;
    }
    case LVM_GETCOLUMN: {
        auto *c = (LVCOLUMN *)l;
        // The caller's text buffer is handed straight to the header. Width and format are returned
        // whatever the caller's mask says.
        HDITEM hd {HDI_WIDTH | HDI_FORMAT | HDI_TEXT, 0, c ? c->pszText : nullptr, nullptr, c ? c->cchTextMax : 0, 0, 0, 0, 0};
        if (!c || !header_->SendMessage(HDM_GETITEM, w, (LPARAM)&hd))
            return FALSE;
        c->cx = hd.cxy;
        c->fmt = hd.fmt & HDF_JUSTIFYMASK;
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        HDITEM hd {HDI_WIDTH, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
        return header_->SendMessage(HDM_GETITEM, w, (LPARAM)&hd) ? hd.cxy : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        // Negative widths are taken as 0.
        HDITEM hd {HDI_WIDTH, std::max(0, (int)l), nullptr, nullptr, 0, 0, 0, 0, 0};
        Invalidate();
        return header_->SendMessage(HDM_SETITEM, w, (LPARAM)&hd);
    }
    case LVM_GETHEADER:
        return (LRESULT)header_->m_hWnd;
    case LVM_INSERTITEM: {
        auto *it = (const LVITEM *)l;
        // A row can't be added before the first column exists, since its text goes into cell 0 and
        // sorting compares that cell.
        if (!it || it->iSubItem != 0 || !columns_)
            return -1;
        Row row;
        row.cells.resize(columns_);
        if ((it->mask & LVIF_TEXT) && it->pszText)
            row.cells[0] = it->pszText;
        if (it->mask & LVIF_PARAM)
            row.data = it->lParam;
        if (it->mask & LVIF_IMAGE)
            row.image = it->iImage;
        // With a sort style set, the text decides the position and the caller's index is ignored;
        // otherwise the index is clamped, so a large one appends. The actual position is returned.
        int at = sortedPlace(row.cells[0]);
        if (at < 0)
            at = std::clamp(it->iItem, 0, n);
        rows_.insert(rows_.begin() + at, std::move(row));
        // Focus and anchor are indices, so they move along with their rows: a focus on 3 becomes 4
        // after an insert at 1. The value -1 stays, as at is not negative.
        if (focus_ >= at)
            focus_++;
        if (anchor_ >= at)
            anchor_++;
        Invalidate();
        return at;
    }
    case LVM_DELETEITEM:
        if (!valid(w))
            return FALSE;
        rows_.erase(rows_.begin() + (int)w);
        // After deleting row 2, a focus on 2 becomes -1, one on 5 becomes 4 and one on 1 stays.
        focus_ = focus_ == (int)w ? -1 : focus_ - (focus_ > (int)w);
        // Caps the anchor at the last row, which gives -1 once the list is empty.
        anchor_ = std::min(anchor_, (int)rows_.size() - 1);
        // With fewer rows, top_ may lie beyond the last page; this pulls it back.
        scrollTo(top_);
        Invalidate();
        return TRUE;
    case LVM_DELETEALLITEMS:
        rows_.clear();
        top_ = 0;
        focus_ = anchor_ = -1;
        Invalidate();
        return TRUE;
    case LVM_SETITEM:
    case LVM_SETITEMTEXT: {
        auto *it = (const LVITEM *)l;
        // The text message names its row in w, the other one in the structure. A null structure
        // gives -1, which the next test refuses before anything is read through the pointer.
        int i = it ? (msg == LVM_SETITEMTEXT ? (int)w : it->iItem) : -1;
        if (!valid(i) || it->iSubItem < 0 || it->iSubItem >= (int)columns_)
            return FALSE;
        Row &r = rows_[i];
        UINT changed = 0;
        if ((msg == LVM_SETITEMTEXT || (it->mask & LVIF_TEXT)) && r.cells[it->iSubItem] != (it->pszText ? it->pszText : "")) {
            r.cells[it->iSubItem] = it->pszText ? it->pszText : "";
            changed |= LVIF_TEXT;
        }
        if (msg == LVM_SETITEM) {
            if ((it->mask & LVIF_PARAM) && r.data != it->lParam)
                r.data = it->lParam, changed |= LVIF_PARAM;
            if ((it->mask & LVIF_IMAGE) && r.image != it->iImage)
                r.image = it->iImage, changed |= LVIF_IMAGE;
            // setState sends its own notification, so the state is not added to changed. A call
            // that alters both state and text notifies twice.
            if (it->mask & LVIF_STATE)
                setState(i, it->state, it->stateMask);
        }
        if (changed) {
            Invalidate();
            notify(LVN_ITEMCHANGED, i, it->iSubItem, r.state, r.state, changed);
        }
        return TRUE;
    }
    case LVM_GETITEM: {
        auto *it = (LVITEM *)l;
        if (!it || !valid(it->iItem) || it->iSubItem < 0 || it->iSubItem >= (int)columns_)
            return FALSE;
        const Row &r = rows_[it->iItem];
        if (it->mask & LVIF_TEXT)
            copyOut(r.cells[it->iSubItem], it->pszText, it->cchTextMax);
        if (it->mask & LVIF_PARAM)
            it->lParam = r.data;
        if (it->mask & LVIF_IMAGE)
            it->iImage = r.image;
        // Only the state bits the caller asked for are returned.
        if (it->mask & LVIF_STATE)
            it->state = r.state & it->stateMask;
        return TRUE;
    }
    case LVM_GETITEMTEXT: {
        auto *it = (LVITEM *)l;
        if (!it || !valid(w) || it->iSubItem < 0 || it->iSubItem >= (int)columns_)
            return 0;
        copyOut(rows_[w].cells[it->iSubItem], it->pszText, it->cchTextMax);
        // Measured in the caller's buffer, so the result is the length after any truncation.
        return (LRESULT)strlen(it->pszText ? it->pszText : "");
    }
    case LVM_SETITEMSTATE: {
        auto *it = (const LVITEM *)l;
        if (!it)
            return FALSE;
        if ((int)w == -1) {
            // Each row passes through setState, so under LVS_SINGLESEL selecting all of them
            // leaves just the last one selected.
            for (int k = 0; k < n; k++)
                setState(k, it->state, it->stateMask);
            return TRUE;
        }
        if (!valid(w))
            return FALSE;
        setState((int)w, it->state, it->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return valid(w) ? (LRESULT)(rows_[w].state & (UINT)l) : 0;
    case LVM_GETNEXTITEM:
        // The search starts after row w, so -1 starts at the first row and a returned index can be
        // passed in again to continue. All bits in l must be set in the row; an l of 0 accepts any
        // row.
        for (int k = std::max(0, (int)w + 1); k < n; k++)
            if (!l || (rows_[k].state & (UINT)l) == (UINT)l)
                return k;
        return -1;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(rows_.begin(), rows_.end(), [](const Row &r) { return (r.state & LVIS_SELECTED) != 0; });
    // The comparison function receives the data values of two rows and w as its extra argument,
    // not the row indices or texts.
    case LVM_SORTITEMS: {
        auto compare = (PFNLVCOMPARE)l;
        if (!compare)
            return FALSE;
        // stable, and safe with a comparison that is not a strict order
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](const Row &a, const Row &b) { return compare(a.data, b.data, (LPARAM)w) < 0; });
        // Rows have moved, so the focus index is found again from the state bit that travelled
        // with its row. The anchor is dropped.
        focus_ = anchor_ = -1;
        for (int k = 0; k < n; k++)
            if (rows_[k].state & LVIS_FOCUSED)
                focus_ = k;
        Invalidate();
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 means all bits. With old style 0x20, a mask of 1 and a value of 1 give 0x21,
        // and 0x20 is returned.
        DWORD old = exStyle_, mask = w ? (DWORD)w : ~(DWORD)0;
        exStyle_ = (exStyle_ & ~mask) | ((DWORD)l & mask);
        Invalidate();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return exStyle_;
    case LVM_SETIMAGELIST: {
        CImageList **which = w == LVSIL_SMALL ? &small_ : w == LVSIL_STATE ? &state_ : nullptr;
        if (!which)
            return 0;
        // Only the pointer is kept and the former one is handed back; neither list is deleted
        // here. The image list must stay alive while it is set, since row heights and painting
        // read it.
        CImageList *old = *which;
        *which = (CImageList *)l;
        Invalidate();
        return (LRESULT)old;
    }
    case LVM_GETIMAGELIST:
        return w == LVSIL_SMALL ? (LRESULT)small_ : w == LVSIL_STATE ? (LRESULT)state_ : 0;
    case LVM_GETITEMRECT:
        // A valid row that is out of view still returns TRUE, with an empty rectangle.
        if (!valid(w) || !l)
            return FALSE;
        *(RECT *)l = RowRect((int)w);
        return TRUE;
    case LVM_ENSUREVISIBLE:
        if (valid(w))
            ensureVisible((int)w);
        return valid(w);
    case LVM_GETTOPINDEX:
        return top_;
    case LVM_GETCOUNTPERPAGE:
        return visibleRows();
    case LVM_HITTEST: {
        auto *h = (LVHITTESTINFO *)l;
        h->iItem = HitTest(h->pt);
        h->iSubItem = 0;
        h->flags = h->iItem >= 0 ? (UINT)LVHT_ONITEM : 0u;
        return h->iItem;
    }
    case WM_NOTIFY: {
        auto *nm = (NMHEADER *)l;
        if (nm && header_ && nm->hdr.hwndFrom == header_->m_hWnd) {
            // A click on a heading is passed on as a column click with item -1 and the column as
            // the subitem. A changed heading needs a repaint because the cells take their edges
            // from the header.
            if (nm->hdr.code == HDN_ITEMCLICK)
                notify(LVN_COLUMNCLICK, -1, nm->iItem);
            else if (nm->hdr.code == HDN_ITEMCHANGED)
                Invalidate();
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    case WM_SETFONT:
        if (header_)
            header_->SendMessage(WM_SETFONT, w, l);
        CWnd::WindowProc(msg, w, l);
        // The header's height depends on the font, so it is laid out after the base class has
        // handled the change.
        layoutHeader();
        return 0;
    case WM_SIZE:
        layoutHeader();
        // A taller window shows more rows and lowers the limit for top_: with 30 rows, going from
        // 11 to 15 in view moves a top_ of 19 to 15.
        scrollTo(top_);
        return CWnd::WindowProc(msg, w, l);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus();
        // The casts to short keep the sign of coordinates left of or above the window.
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        RECT bar = barRect();
        if (p.x >= bar.left && bar.right > bar.left && p.y >= bar.top) {
            // above the thumb a page up, below it a page down
            int rows = visibleRows(), len = (int)(bar.bottom - bar.top);
            // The thumb's share of the bar is the share of rows in view, at least 8 pixels. A bar
            // of 170 with 10 of 40 rows in view has a thumb of 42, and at top_ 15 it starts 128 *
            // 15 / 30 = 64 below the bar's top. OnPaint repeats this sum, and the two must agree
            // for clicks to match the picture.
            int thumb = std::max(8, len * rows / std::max(1, n));
            int at = (int)bar.top + (len - thumb) * top_ / std::max(1, n - rows);
            if (p.y < at)
                scrollTo(top_ - rows);
            else if (p.y >= at + thumb)
                scrollTo(top_ + rows);
            return 0;
        }
        int i = HitTest(p);
        if (i < 0)
            return 0;
        // A double click only notifies; the selection was made by the first click of the pair.
        if (msg == WM_LBUTTONDBLCLK) {
            notify(NM_DBLCLK, i);
        } else {
            // Selecting comes first, so that a handler for the click sees the new selection.
            select(i, (UINT)w);
            notify(NM_CLICK, i, 0, 0, 0, 0, p);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One wheel notch is 120 and moves three rows; turning away from the user is positive and
        // scrolls up. Multiplying before dividing lets a smaller step of 40 still move one row.
        scrollTo(top_ - 3 * (short)HIWORD(w) / 120);
        return 0;
    case WM_KEYDOWN: {
        // Only Shift is read from the keyboard, so the toggling branch of select is reached by the
        // mouse alone.
        UINT mods = (GetKeyState(VK_SHIFT) < 0 ? (UINT)MK_SHIFT : 0);
        int at = focusRow(), to = at;
        switch (w) {
        case VK_UP: to = at - 1; break;
        case VK_DOWN: to = at + 1; break;
        case VK_PRIOR: to = at - visibleRows(); break;
        case VK_NEXT: to = at + visibleRows(); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE: break;  // selects the row the mark is on
        default: return 0;
        }
        // Moves past either end stop at the first or last row. An empty list is skipped, as clamp
        // needs its upper bound not to be below the lower.
        if (n)
            select(std::clamp(to, 0, n - 1), mods);
        return 0;
    }
    case WM_SETFOCUS:
        // Repaints because the focus mark, and without LVS_SHOWSELALWAYS the selection colours
        // too, depend on the focus.
        Invalidate();
        notify(NM_SETFOCUS, -1);
        return 0;
    case WM_KILLFOCUS:
        Invalidate();
        return 0;
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

void CListCtrl::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    bool enabled = IsWindowEnabled();
    dc->FillSolidRect(c, enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    dc->FrameRect3d(c, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT bar = barRect();
    int h = RowHeight(), rows = visibleRows();
    bool full = (exStyle_ & LVS_EX_FULLROWSELECT) != 0, grid = (exStyle_ & LVS_EX_GRIDLINES) != 0;
    bool showSel = GetFocus() == this || (GetStyle() & LVS_SHOWSELALWAYS);
    std::vector<RECT> cols;
    std::vector<int> fmts;
    // Column edges and alignments are fetched from the header once, before the rows are drawn. The
    // header starts 2 pixels in, hence the shift of its coordinates, and the right edges are cut
    // at the scroll bar.
    for (int k = 0; k < (int)columns_; k++) {
        RECT r = header_->ItemRect(k);
        cols.push_back(RECT {r.left + 2, 0, std::min(r.right + 2, bar.left), 0});
        HDITEM hd {HDI_FORMAT, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
        header_->SendMessage(HDM_GETITEM, k, (LPARAM)&hd);
        fmts.push_back(hd.fmt & HDF_JUSTIFYMASK);
    }
    COLORREF gridColour = GetSysColor(COLOR_BTNFACE);
    for (int i = top_; i < (int)rows_.size() && i < top_ + rows; i++) {
        const Row &row = rows_[i];
        int y = 2 + headerHeight() + (i - top_) * h;
        bool sel = (row.state & LVIS_SELECTED) && showSel;
        for (int k = 0; k < (int)columns_; k++) {
            RECT cell {cols[k].left, y, cols[k].right, y + h};
            // Skips columns of no width and those lying wholly behind the scroll bar.
            if (cell.left >= cell.right)
                continue;
            int x = cell.left, cx = 0, cy = 0;
            if (k == 0 && state_ && state_->GetImageSize(cx, cy)) {
                // Bits 12 to 15 of the state hold the image number counted from one: 0x2000 gives
                // 2, which draws image 1, and 0 draws none. The space is kept even then, so that
                // the texts line up.
                int image = (int)((row.state & LVIS_STATEIMAGEMASK) >> 12);
                if (image > 0)
                    state_->Draw(dc, image - 1, POINT {x + 2, y + (h - cy) / 2});
                x += cx + 4;
            }
            if (k == 0 && small_ && small_->GetImageSize(cx, cy)) {
                if (row.image >= 0)
                    small_->Draw(dc, row.image, POINT {x + 2, y + (h - cy) / 2});
                x += cx + 4;
            }
            COLORREF tc = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
            // The highlight starts at x, after the images, so they keep the plain background.
            // Without full row selection only the first column is highlighted.
            if (sel && (full || k == 0)) {
                dc->FillSolidRect(RECT {x, y, cell.right, y + h}, GetSysColor(COLOR_HIGHLIGHT));
                tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            UINT align = fmts[k] == LVCFMT_CENTER ? DT_CENTER : fmts[k] == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
            DrawTextEllipsis(dc, row.cells[k].c_str(), RECT {x + kMargin, y, cell.right - kMargin, y + h},
                             align | DT_END_ELLIPSIS, tc);
            if (grid)
                dc->DrawLine((int)cell.right - 1, y, (int)cell.right - 1, y + h, gridColour);
        }
        if (grid)
            dc->DrawLine(2, y + h - 1, (int)bar.left, y + h - 1, gridColour);
    }
    if (bar.right > bar.left) {
        int n = (int)rows_.size(), len = (int)(bar.bottom - bar.top);
        // Same sum as for a mouse click in the bar.
        int thumb = std::max(8, len * rows / std::max(1, n));
        int at = (int)bar.top + (len - thumb) * top_ / std::max(1, n - rows);
        dc->FillSolidRect(bar, GetSysColor(COLOR_BTNFACE));
        dc->FrameRect3d(RECT {bar.left, at, bar.right, at + thumb}, GetSysColor(COLOR_BTNHIGHLIGHT),
                        GetSysColor(COLOR_BTNSHADOW));
    }
}

// While the table has the focus: a dotted frame around the row the keys
// act on (across its columns, as far as a whole row's highlight goes, short
// of the scroll bar), or around the place of the rows while there are
// none; a row scrolled out of view shows none.
void CListCtrl::PaintFocusMark(CDC *dc)
{
    if (GetFocus() != this)
        return;
    RECT c, bar = barRect();
    GetClientRect(&c);
    int top = 2 + headerHeight(), h = RowHeight(), i = focusRow();
    // Starts as the whole area for rows and is used like that when focusRow returns -1, which
    // means the list is empty.
    RECT mark {2, top, bar.left, c.bottom - 2};
    if (i >= 0) {
        if (i < top_ || i >= top_ + visibleRows() || !columns_)
            return;
        int y = top + (i - top_) * h;
        // The mark ends with the last column, or at the scroll bar if the columns reach beyond it.
        LONG right = std::min<LONG>(header_->ItemRect((int)columns_ - 1).right + 2, bar.left);
        mark = RECT {2, y, right, y + h};
    }
    dc->DrawFocusRect(&mark);
}
