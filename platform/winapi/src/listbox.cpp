// The list box: items one a row, single or extended selection by pointer
// and keyboard, a scroll bar when the items do not fit.
#include "internal.h"
#include "winapi/filedialog.h"
#include "winapi/ownerdraw.h"

#include <algorithm>
#include <cstring>

using namespace winapi::detail;

static const int kBar = RowStrip::kWidth;  // width of the scroll bar

// The bar along the bottom that scrolls the rows sideways: its rows are
// the pixels of the horizontal extent, `left` of them scrolled past.
static RowStrip sidewaysStrip(const RECT &hbar, int extent, int left)
{
    RowStrip s {hbar, extent, (int)(hbar.right - hbar.left), left};
    s.across = true;
    return s;
}

int CListBox::rowHeight() const { return fontHeight(m_hWnd ? m_hWnd->font : nullptr) + 2; }

int CListBox::heightOf(int k) const
{
    if ((GetStyle() & LBS_OWNERDRAWFIXED) && fixedHeight_ > 0)
        return fixedHeight_;
    if (k >= 0 && k < (int)items_.size() && items_[k].height > 0)
        return items_[k].height;
    return rowHeight();
}

int CListBox::rowTop(int k) const
{
    int y = 2;
    for (int i = top_; i < k; i++)
        y += heightOf(i);
    return y;
}

int CListBox::itemAt(int y) const
{
    if (y < 2)
        return -1;
    for (int i = top_, at = 2; i < (int)items_.size(); at += heightOf(i), i++)
        if (y < at + heightOf(i))
            return i;
    return -1;
}

// the rows that fit from the first in view on (one at least)
int CListBox::visibleRows() const
{
    RECT r;
    GetClientRect(&r);
    RECT h = hbarRect();
    int room = (int)(r.bottom - r.top - 4 - (h.right > h.left ? kBar : 0)), rows = 0;
    if (items_.empty() || !(GetStyle() & LBS_OWNERDRAWVARIABLE))
        return std::max(1, room / heightOf(top_));
    for (int i = top_, used = 0; i < (int)items_.size() && used + heightOf(i) <= room; used += heightOf(i), i++)
        rows++;
    return std::max(1, rows);
}

// an owner-drawn item's height as the parent (or the list, handed back)
// answers, the font's row when no one does
int CListBox::measure(int k)
{
    MEASUREITEMSTRUCT mi {ODT_LISTBOX, (UINT)GetDlgCtrlID(), (UINT)k, 0, (UINT)rowHeight(), items_[k].data};
    SendMeasureItem(this, &mi);
    return std::max(1, (int)mi.itemHeight);
}

bool CListBox::multi() const { return (GetStyle() & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0; }

RECT CListBox::barRect() const
{
    RECT r;
    GetClientRect(&r);
    if ((int)items_.size() <= visibleRows())
        return RECT {r.right, r.top, r.right, r.top};
    RECT h = hbarRect();
    return RECT {r.right - 2 - kBar, r.top + 2, r.right - 2, r.bottom - 2 - (h.right > h.left ? kBar : 0)};
}

RECT CListBox::hbarRect() const
{
    RECT r;
    GetClientRect(&r);
    // (the rows' width leaves room for a vertical bar whenever the extent
    // asks for one: the two bars decide each other otherwise)
    int tall = 0;
    for (int i = 0; i < (int)items_.size() && tall <= r.bottom - r.top; i++)
        tall += heightOf(i);
    bool vbar = tall > r.bottom - r.top - 4 - kBar;
    int rows = (int)(r.right - r.left) - 4 - (vbar ? kBar : 0);
    if (!(GetStyle() & WS_HSCROLL) || extent_ <= rows)
        return RECT {r.left, r.bottom, r.left, r.bottom};
    return RECT {r.left + 2, r.bottom - 2 - kBar, r.right - 2 - (vbar ? kBar : 0), r.bottom - 2};
}

void CListBox::scrollSideways(int left)
{
    RECT r, v = barRect();
    GetClientRect(&r);
    int width = (int)(v.right > v.left ? v.left : r.right - 2) - 2;
    left = std::clamp(left, 0, std::max(0, extent_ - width));
    if (left != left_) {
        left_ = left;
        Invalidate();
    }
}

void CListBox::scrollTo(int top)
{
    top = std::clamp(top, 0, std::max(0, (int)items_.size() - visibleRows()));
    if (top != top_) {
        top_ = top;
        Invalidate();
    }
}

// The item the keys act on: the caret, or while none was set the first
// row in view, as the focus mark shows it
int CListBox::focusItem() const
{
    int n = (int)items_.size();
    if (caret_ >= 0 && caret_ < n)
        return caret_;
    return n ? std::clamp(top_, 0, n - 1) : -1;
}

void CListBox::ensureVisible(int i)
{
    if (i < top_)
        scrollTo(i);
    else if (i >= top_ + visibleRows())
        scrollTo(i - visibleRows() + 1);
}

void CListBox::notify(UINT code)
{
    CWnd *p = GetParent();
    if (p && (GetStyle() & LBS_NOTIFY))
        p->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), (LPARAM)m_hWnd);
}

void CListBox::pick(int i, UINT mods, bool tell)
{
    if (i < 0 || i >= (int)items_.size())
        return;
    std::vector<bool> before;
    for (auto &it : items_)
        before.push_back(it.selected);
    // a list of several choices without the extended rules: every click
    // turns its row, keeping the others (the keys' Space likewise)
    bool toggles = (GetStyle() & LBS_MULTIPLESEL) && !(GetStyle() & LBS_EXTENDEDSEL);
    if (toggles) {
        items_[i].selected = !items_[i].selected;
        anchor_ = i;
    } else if (!multi() || !(mods & (MK_CONTROL | MK_SHIFT))) {
        for (auto &it : items_)
            it.selected = false;
        items_[i].selected = true;
        anchor_ = i;
    } else if (mods & MK_SHIFT) {
        // a range from the anchor; Control keeps what was selected besides
        if (anchor_ < 0)
            anchor_ = i;
        if (!(mods & MK_CONTROL))
            for (auto &it : items_)
                it.selected = false;
        for (int k = std::min(anchor_, i); k <= std::max(anchor_, i); k++)
            items_[k].selected = true;
    } else {
        items_[i].selected = !items_[i].selected;
        anchor_ = i;
    }
    caret_ = i;
    ensureVisible(i);
    Invalidate();
    bool changed = false;
    for (size_t k = 0; k < items_.size(); k++)
        changed |= before[k] != items_[k].selected;
    if (changed && tell)
        notify(LBN_SELCHANGE);
}

std::string CListBox::GetText(int i) const
{
    return i >= 0 && i < (int)items_.size() ? items_[i].text : std::string();
}

std::vector<int> CListBox::GetSelectedItems() const
{
    std::vector<int> out;
    for (size_t k = 0; k < items_.size(); k++)
        if (items_[k].selected)
            out.push_back((int)k);
    return out;
}

LRESULT CListBox::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int n = (int)items_.size();
    auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < n; };
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        Item it {l ? (const char *)l : "", 0, false};
        int at = n;
        if (msg == LB_INSERTSTRING && (int)w >= 0 && (int)w < n)
            at = (int)w;
        else if (msg == LB_ADDSTRING && (GetStyle() & LBS_SORT))
            at = (int)(std::upper_bound(items_.begin(), items_.end(), it.text,
                                        [](const std::string &a, const Item &b) { return a < b.text; }) -
                       items_.begin());
        items_.insert(items_.begin() + at, it);
        if (GetStyle() & LBS_OWNERDRAWVARIABLE)
            items_[at].height = measure(at);
        else if ((GetStyle() & LBS_OWNERDRAWFIXED) && !fixedHeight_)
            fixedHeight_ = measure(at);
        if (caret_ >= at)
            caret_++;
        Invalidate();
        return at;
    }
    case LB_DELETESTRING:
        if (!valid(w))
            return (LRESULT)LB_ERR;
        items_.erase(items_.begin() + (int)w);
        // the caret stays on its item when one above it goes
        if (caret_ > (int)w)
            caret_--;
        caret_ = std::min(caret_, (int)items_.size() - 1);
        scrollTo(top_);
        Invalidate();
        return (LRESULT)items_.size();
    case LB_RESETCONTENT:
        items_.clear();
        top_ = left_ = 0;
        caret_ = anchor_ = -1;
        Invalidate();
        return 0;
    case LB_GETCOUNT:
        return n;
    case LB_SETHORIZONTALEXTENT:
        extent_ = std::max(0, (int)w);
        scrollSideways(left_);
        Invalidate();
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return extent_;
    case LB_GETTEXTLEN:
        return valid(w) ? (LRESULT)items_[w].text.size() : (LRESULT)LB_ERR;
    case LB_GETTEXT:
        if (!valid(w))
            return (LRESULT)LB_ERR;
        memcpy((char *)l, items_[w].text.c_str(), items_[w].text.size() + 1);
        return (LRESULT)items_[w].text.size();
    case LB_GETITEMDATA:
        return valid(w) ? (LRESULT)items_[w].data : (LRESULT)LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(w))
            return (LRESULT)LB_ERR;
        items_[w].data = (uintptr_t)l;
        Invalidate();
        return 0;
    case LB_SETCURSEL:
        for (auto &it : items_)
            it.selected = false;
        if (valid(w)) {
            items_[w].selected = true;
            caret_ = anchor_ = (int)w;
            ensureVisible((int)w);
        }
        Invalidate();
        return valid(w) ? (LRESULT)w : (LRESULT)LB_ERR;
    case LB_GETCURSEL:
        if (multi())
            return caret_;
        for (int k = 0; k < n; k++)
            if (items_[k].selected)
                return k;
        return (LRESULT)LB_ERR;
    case LB_SETSEL:  // w: select or not; l: the item, -1 for all
        if (!multi())
            return (LRESULT)LB_ERR;
        for (int k = 0; k < n; k++)
            if ((int)l == -1 || (int)l == k)
                items_[k].selected = w != 0;
        Invalidate();
        return 0;
    case LB_GETSEL:
        return valid(w) ? (LRESULT)items_[w].selected : (LRESULT)LB_ERR;
    case LB_GETSELCOUNT:
        return multi() ? (LRESULT)GetSelectedItems().size() : (LRESULT)LB_ERR;
    case LB_GETSELITEMS: {
        auto sel = GetSelectedItems();
        int m = std::min((int)w, (int)sel.size());
        for (int k = 0; k < m; k++)
            ((int *)l)[k] = sel[k];
        return m;
    }
    case LB_GETTOPINDEX:
        return top_;
    case LB_SETTOPINDEX:
        scrollTo((int)w);
        return 0;
    case LB_GETCARETINDEX:
        return focusItem();
    case LB_SETCARETINDEX:
        if (!valid(w))
            return (LRESULT)LB_ERR;
        caret_ = (int)w;
        ensureVisible(caret_);
        Invalidate();
        return 0;
    case LB_GETITEMHEIGHT:
        return heightOf((int)w);
    case LB_GETITEMRECT: {
        if (!valid(w))
            return (LRESULT)LB_ERR;
        RECT c, bar = barRect();
        GetClientRect(&c);
        int y = rowTop((int)w);
        *(RECT *)l = RECT {2, y, bar.left - (bar.left < c.right ? 0 : 2), y + heightOf((int)w)};
        return 0;
    }
    case WM_SETFOCUS:
        Invalidate();
        notify(LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Invalidate();
        notify(LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus();
        int x = (short)LOWORD(l), y = (short)HIWORD(l);
        RECT hbar = hbarRect();
        if (y >= hbar.top && hbar.right > hbar.left) {
            // the arrows step 8 pixels, the track beside the thumb a width;
            // the thumb is dragged
            RowStrip s = sidewaysStrip(hbar, extent_, left_);
            if (s.onThumb(x)) {
                dragLeft_ = left_;
                dragX_ = x;
                SetCapture();
            } else if (x < hbar.left + kBar) {
                scrollSideways(left_ - 8);
            } else if (x >= hbar.right - kBar) {
                scrollSideways(left_ + 8);
            } else {
                scrollSideways(s.pressed(x));
            }
            return 0;
        }
        RECT bar = barRect();
        if (x >= bar.left && bar.right > bar.left) {
            // the arrows step a row, the track a page; the thumb is dragged
            RowStrip s {bar, n, visibleRows(), top_};
            if (s.onThumb(y)) {
                dragTop_ = top_;
                dragY_ = y;
                SetCapture();
            } else {
                scrollTo(s.pressed(y));
            }
            return 0;
        }
        int i = itemAt(y);
        if (i < 0)
            return 0;
        if (msg == WM_LBUTTONDBLCLK)
            notify(LBN_DBLCLK);
        else
            pick(i, (UINT)w, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == this && dragLeft_ >= 0) {
            RowStrip s = sidewaysStrip(hbarRect(), extent_, left_);
            s.top = dragLeft_;
            scrollSideways(s.dragged(dragX_, (short)LOWORD(l)));
            return 0;
        }
        if (GetCapture() != this || dragTop_ < 0)
            return CWnd::WindowProc(msg, w, l);
        scrollTo(RowStrip {barRect(), n, visibleRows(), dragTop_}.dragged(dragY_, (short)HIWORD(l)));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != this || (dragTop_ < 0 && dragLeft_ < 0))
            return CWnd::WindowProc(msg, w, l);
        dragTop_ = dragLeft_ = -1;
        ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL:  // three rows a notch
        scrollTo(top_ - 3 * (short)HIWORD(w) / 120);
        return 0;
    case WM_CHAR: {
        // a letter or digit selects the next item that starts with it,
        // letter case aside (a letter beyond ASCII once all its bytes came)
        unsigned c = (unsigned)w & 0xFF;
        std::string typed = c < 0x80 ? std::string(1, (char)c) : std::string();
        if (c >= 0x80 && !typedByte(typed_, typedWant_, c, typed))
            return 0;
        if (c < 32 || !n)
            return 0;
        std::string key = foldCase(typed);
        for (int k = 1; k <= n; k++) {
            int i = (std::max(focusItem(), 0) + k) % n;
            if (foldCase(items_[i].text.substr(0, 4)).compare(0, key.size(), key) == 0) {
                pick(i, 0, true);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN: {
        UINT mods = (GetKeyState(VK_CONTROL) < 0 ? (UINT)MK_CONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? (UINT)MK_SHIFT : 0);
        int at = focusItem(), to = at;
        switch (w) {
        case VK_UP: to = at - 1; break;
        case VK_DOWN: to = at + 1; break;
        case VK_PRIOR: to = at - visibleRows(); break;
        case VK_NEXT: to = at + visibleRows(); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE:
            // Control+Space (Space alone in a list of several choices) turns the item at the caret
            if (at >= 0)
                pick(at, mods & MK_CONTROL, true);
            return 0;
        case 'A':
            if ((mods & MK_CONTROL) && multi() && n) {
                for (auto &it : items_)
                    it.selected = true;
                Invalidate();
                notify(LBN_SELCHANGE);
            }
            return 0;
        default:
            return 0;
        }
        if (!n)
            return 0;
        to = std::clamp(to, 0, n - 1);
        bool toggles = (GetStyle() & LBS_MULTIPLESEL) && !(GetStyle() & LBS_EXTENDEDSEL);
        if (toggles || ((mods & MK_CONTROL) && !(mods & MK_SHIFT) && multi())) {
            // the caret alone: with Control, or always where clicks and Space turn rows
            caret_ = to;
            ensureVisible(to);
            Invalidate();
        } else {
            pick(to, mods, true);
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

void CListBox::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    bool enabled = IsWindowEnabled();
    ControlColors colours {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
    if (enabled)
        colours = AskControlColors(this, WM_CTLCOLORLISTBOX, colours.text, colours.back);
    dc->FillSolidRect(r, enabled ? colours.back : GetSysColor(COLOR_BTNFACE));
    dc->FrameRect3d(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT bar = barRect();
    int right = bar.right > bar.left ? (int)bar.left : (int)r.right - 2;
    int rows = visibleRows();
    bool focused = GetFocus() == this;
    bool ownerDrawn = (GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    // the rows scrolled sideways by left_, cut at the list's inside
    RECT hbar = hbarRect();
    RECT savedClip = dc->clip_;
    RECT inside {2 + dc->ox_, 2 + dc->oy_, right + dc->ox_, (hbar.right > hbar.left ? hbar.top : r.bottom - 2) + dc->oy_};
    dc->clip_ = RECT {std::max(savedClip.left, inside.left), std::max(savedClip.top, inside.top),
                      std::min(savedClip.right, inside.right), std::min(savedClip.bottom, inside.bottom)};
    int wide = std::max(right, 2 + extent_);
    ownerFocus_ = false;
    for (int k = top_, y = 2; k < (int)items_.size() && k < top_ + rows; y += heightOf(k), k++) {
        int h = heightOf(k);
        RECT row {2 - left_, y, wide - left_, y + h};
        if (ownerDrawn) {
            // a row no one draws is drawn as in any list
            COLORREF back = enabled ? colours.back : GetSysColor(COLOR_BTNFACE);
            bool drawn = false;
            DrawFaceBuffered(dc, row, &back, [&](CBitmapDC &mem, const RECT &local) {
                UINT state = (items_[k].selected ? ODS_SELECTED : 0u) | (focused && k == focusItem() ? ODS_FOCUS : 0u) |
                             (enabled ? 0u : ODS_DISABLED);
                DRAWITEMSTRUCT di {ODT_LISTBOX, (UINT)GetDlgCtrlID(), (UINT)k, ODA_DRAWENTIRE, state, m_hWnd,
                                   &mem, local, items_[k].data};
                drawn = SendDrawItem(this, &di);
            });
            if (drawn) {
                // an owner told ODS_FOCUS draws the focus of its row itself
                ownerFocus_ = ownerFocus_ || (focused && k == focusItem());
                continue;
            }
        }
        COLORREF tc = enabled ? colours.text : GetSysColor(COLOR_GRAYTEXT);
        if (items_[k].selected) {
            dc->FillSolidRect(row, GetSysColor(COLOR_HIGHLIGHT));
            tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        int x = 4 + DrawItemPrefix(dc, k, row);
        if (items_[k].data == 1) {
            // a folder: a tab over a body, in the colour of manila
            int top = y + h / 2 - 4;
            dc->FillSolidRect(RECT {x, top - 2, x + 5, top}, RGB(128, 96, 0));
            dc->FillSolidRect(RECT {x, top, x + 12, top + 9}, RGB(128, 96, 0));
            dc->FillSolidRect(RECT {x + 1, top + 1, x + 11, top + 8}, RGB(240, 208, 96));
            x += 16;
        }
        dc->DrawText(items_[k].text.c_str(), RECT {x - left_, y, row.right - 2, y + h}, DT_NOPREFIX, tc);
    }
    dc->clip_ = savedClip;
    if (hbar.right > hbar.left)
        sidewaysStrip(hbar, extent_, left_).paint(dc);
    if (bar.right > bar.left)
        RowStrip {bar, (int)items_.size(), rows, top_}.paint(dc);
    // where the two bars meet, their face: no row shows there
    if (hbar.right > hbar.left && bar.right > bar.left)
        dc->FillSolidRect(RECT {bar.left, hbar.top, bar.right, hbar.bottom}, GetSysColor(COLOR_BTNFACE));
}

// While the list has the focus: a dotted frame around the row the keys act
// on, or, with no rows, around the inside of the list, so that a user who
// came with Tab sees where the arrows will go. A row scrolled out of view
// shows none.
void CListBox::PaintFocusMark(CDC *dc)
{
    if (GetFocus() != this)
        return;
    RECT r, bar = barRect(), hbar = hbarRect();
    GetClientRect(&r);
    int right = bar.right > bar.left ? (int)bar.left : (int)r.right - 2;
    int bottom = hbar.right > hbar.left ? (int)hbar.top : (int)r.bottom - 2;
    RECT mark {2, 2, right, bottom};
    int k = focusItem();
    if (ownerFocus_)
        return;
    if (k >= 0) {
        if (k < top_ || k >= top_ + visibleRows())
            return;
        int y = rowTop(k);
        mark = RECT {2, y, right, std::min(bottom, y + heightOf(k))};
    }
    dc->DrawFocusRect(&mark);
}

void RowStrip::thumb(int &at, int &length) const
{
    int lo = across ? (int)bar.left : (int)bar.top, hi = across ? (int)bar.right : (int)bar.bottom;
    int len = hi - lo - 2 * kWidth;
    length = std::max(8, len * shown / std::max(1, count));
    length = std::min(length, std::max(0, len));
    at = lo + kWidth + (len - length) * std::clamp(top, 0, std::max(0, count - shown)) / std::max(1, count - shown);
}

// (arrows at the ends step a row; the track above or below the thumb a
// page)
int RowStrip::pressed(int y) const
{
    int at, length;
    thumb(at, length);
    int lo = across ? (int)bar.left : (int)bar.top, hi = across ? (int)bar.right : (int)bar.bottom;
    if (y < lo + kWidth)
        return top - 1;
    if (y >= hi - kWidth)
        return top + 1;
    if (y < at)
        return top - shown;
    if (y >= at + length)
        return top + shown;
    return top;
}

bool RowStrip::onThumb(int y) const
{
    int at, length;
    thumb(at, length);
    return y >= at && y < at + length;
}

int RowStrip::dragged(int from, int to) const
{
    int at, length;
    thumb(at, length);
    int lo = across ? (int)bar.left : (int)bar.top, hi = across ? (int)bar.right : (int)bar.bottom;
    int travel = hi - lo - 2 * kWidth - length;
    if (travel <= 0)
        return top;
    // the nearest row to where the thumb is put
    long long d = (long long)(to - from) * std::max(0, count - shown);
    return top + (int)((d + (d < 0 ? -travel / 2 : travel / 2)) / travel);
}

void RowStrip::paint(CDC *dc) const
{
    int at, length;
    thumb(at, length);
    dc->FillSolidRect(bar, GetSysColor(COLOR_BTNFACE));
    RECT ends[2], knob;
    if (across) {
        ends[0] = RECT {bar.left, bar.top, bar.left + kWidth, bar.bottom};
        ends[1] = RECT {bar.right - kWidth, bar.top, bar.right, bar.bottom};
        knob = RECT {at, bar.top, at + length, bar.bottom};
    } else {
        ends[0] = RECT {bar.left, bar.top, bar.right, bar.top + kWidth};
        ends[1] = RECT {bar.left, bar.bottom - kWidth, bar.right, bar.bottom};
        knob = RECT {bar.left, at, bar.right, at + length};
    }
    for (RECT b : {ends[0], ends[1], knob})
        dc->FrameRect3d(b, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    // the arrows: small triangles pointing to the ends
    int cx = (int)(bar.left + bar.right) / 2, cy = (int)(bar.top + bar.bottom) / 2;
    for (int k = 0; k < 4; k++) {
        if (across) {
            dc->DrawLine((int)bar.left + 5 + k, cy - k, (int)bar.left + 5 + k, cy + k + 1, RGB(0, 0, 0));
            dc->DrawLine((int)bar.right - 6 - k, cy - k, (int)bar.right - 6 - k, cy + k + 1, RGB(0, 0, 0));
        } else {
            dc->DrawLine(cx - k, (int)bar.top + 5 + k, cx + k + 1, (int)bar.top + 5 + k, RGB(0, 0, 0));
            dc->DrawLine(cx - k, (int)bar.bottom - 6 - k, cx + k + 1, (int)bar.bottom - 6 - k, RGB(0, 0, 0));
        }
    }
}
