// The standard controls drawn by the layer: edit fields, static texts and
// buttons. Each keeps its state in the object and notifies its parent with
// WM_COMMAND as the platform's controls do.
#include "internal.h"
#include "winapi/ownerdraw.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace winapi::detail;

static void notifyParent(CWnd *w, UINT code)
{
    CWnd *p = w->GetParent();
    if (p && (w->GetStyle() & WS_CHILD))
        p->SendMessage(WM_COMMAND, MAKEWPARAM(w->GetDlgCtrlID(), code), (LPARAM)w->m_hWnd);
}

// ---------------------------------------------------------------- edit
CEdit::CEdit() {}

// The caret moves over whole characters: the bytes of one UTF-8 sequence
// go together, and so do the two of a line break "\r\n" and the two halves
// of a character beyond the 16-bit range as Tcl keeps it (a high and a low
// surrogate, three bytes each).
static bool surrogateAt(const std::string &t, int i, unsigned char half)
{
    return i >= 0 && i + 2 < (int)t.size() && (unsigned char)t[i] == 0xED && ((unsigned char)t[i + 1] & 0xF0) == half;
}
static bool continuation(const std::string &t, int i)
{
    if (i <= 0 || i >= (int)t.size())
        return false;
    return ((unsigned char)t[i] & 0xC0) == 0x80 || (surrogateAt(t, i, 0xB0) && surrogateAt(t, i - 3, 0xA0));
}
// A position given to or answered by the field's messages counts 16-bit
// units, as Tcl's string indices do: one for each character of the 16-bit
// range (a surrogate half among them), two for one beyond it.
static int unitsAt(const std::string &t, int i) { return (unsigned char)t[i] >= 0xF0 ? 2 : 1; }

// The field's text as drawn: its lines (a field of one line has one, its
// breaks shown as blanks), the box they sit in and the first line in view.
// Painting and the mouse share it, so a click lands on the character drawn
// under the pointer. Positions are byte offsets into the field's own text;
// a password field shows a star for each character, so its shown text is
// shorter than its text and `shownAt` maps one to the other.
struct CEdit::Layout {
    struct Line {
        int from, to;   // the line's bytes in the text, without its break
    };
    std::string shown;
    const std::string *text;
    std::vector<int> starAt;   // a password's: the shown offset of each text offset
    std::vector<Line> lines;
    RECT box;
    int lineH, first, rows;
    bool multi;
    // sideways: the column width, the columns of the widest line (with
    // room for the caret after it) and of the box, and the pixels of the
    // text scrolled out at the left
    int unit = 1, cols = 0, shownCols = 0, left = 0;
    int shownAt(int at) const { return starAt.empty() ? at : starAt[std::clamp(at, 0, (int)starAt.size() - 1)]; }
    int lineOf(int at) const
    {
        int k = 0;
        for (size_t i = 0; i < lines.size(); i++)
            if (at >= lines[i].from)
                k = (int)i;
        return k;
    }
    // the shown text of line k from byte `from` up to byte `to` of the text
    std::string part(int k, int from, int to) const
    {
        from = std::clamp(from, lines[k].from, lines[k].to);
        to = std::clamp(to, from, lines[k].to);
        return shown.substr(shownAt(from), shownAt(to) - shownAt(from));
    }
    int width(CDC *dc, int k, int at) const { return (int)dc->GetTextExtent(part(k, lines[k].from, at).c_str()).cx; }
    // The character boundary of line k nearest to x (relative to the box),
    // the first of those as near. The width up to a boundary grows with
    // it, so a search halving the line's boundaries finds the first whose
    // width reaches x and the first of the width before it: a few
    // measures of the line, where measuring up to each boundary in turn
    // took a long line's length squared.
    int nearest(CDC *dc, int k, int x) const
    {
        std::vector<int> at;  // never between the bytes of one character
        for (int i = lines[k].from; i <= lines[k].to; i++)
            if (i == lines[k].to || !continuation(*text, i))
                at.push_back(i);
        // the first boundary at least `w` wide, at.size() when none
        auto reaching = [&](int w) {
            size_t lo = 0, hi = at.size();
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                if (width(dc, k, at[mid]) >= w)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        size_t after = reaching(x);
        if (after == 0)
            return at[0];
        int before = width(dc, k, at[after - 1]);
        size_t first = reaching(before);
        if (after == at.size() || x - before <= width(dc, k, at[after]) - x)
            return at[first];
        return at[after];
    }
};

CEdit::Layout CEdit::layout(CDC *dc) const
{
    Layout o;
    o.text = &text_;
    o.multi = (GetStyle() & ES_MULTILINE) != 0;
    o.shown = text_;
    if (GetStyle() & ES_PASSWORD) {
        // one star for each character, whatever bytes it takes
        o.shown.clear();
        o.starAt.resize(text_.size() + 1);
        for (size_t i = 0; i <= text_.size(); i++) {
            o.starAt[i] = (int)o.shown.size();
            if (i < text_.size() && !continuation(text_, (int)i))
                o.shown += '*';
        }
        o.starAt.back() = (int)o.shown.size();
    }
    for (int i = 0, from = 0, n = (int)text_.size(); i <= n; i++) {
        if (i == n) {
            o.lines.push_back({from, n});
        } else if (text_[i] == '\r' || text_[i] == '\n') {
            if (!o.multi) {
                if (o.starAt.empty())  // (a password's break is a star as any character)
                    o.shown[i] = ' ';
                continue;
            }
            o.lines.push_back({from, i});
            if (text_[i] == '\r' && i + 1 < n && text_[i + 1] == '\n')
                i++;
            from = i + 1;
        }
    }
    RECT r;
    GetClientRect(&r);
    o.box = RECT {r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
    RECT bar = barRect(), hbar = hbarRect();
    if (bar.right > bar.left)
        o.box.right = bar.left - 2;
    if (hbar.bottom > hbar.top)
        o.box.bottom = hbar.top - 1;
    o.lineH = std::max(1, (int)dc->GetTextExtent("").cy);
    o.rows = std::max(1, (int)(o.box.bottom - o.box.top - 1) / o.lineH);
    o.first = 0;
    if (scrolled_ && (selEnd_ != wheelCaret_ || text_.size() != wheelLen_))
        scrolled_ = false;
    acrossView(dc, o);
    if (!o.multi)
        return o;
    // The lines shown stay where they are while the caret is among them; a
    // caret that goes above or below them brings its line into view. After
    // a turn of the wheel the lines it shows stay until the caret or the
    // text moves.
    if (!scrolled_) {
        int k = o.lineOf(selEnd_);
        if (k < top_)
            top_ = k;
        else if (k >= top_ + o.rows)
            top_ = k - o.rows + 1;
    }
    top_ = std::clamp(top_, 0, std::max(0, (int)o.lines.size() - o.rows));
    o.first = top_;
    return o;
}

// A field scrolls sideways when it has a horizontal bar or scrolls by
// itself (ES_AUTOHSCROLL): a line wider than its box is then reached by
// moving the caret along it or by the bar, where a field that does
// neither shows what fits. The columns shown follow the caret unless the
// bar has turned them, until the caret or the text moves.
void CEdit::acrossView(CDC *dc, Layout &o) const
{
    if (!(GetStyle() & (WS_HSCROLL | ES_AUTOHSCROLL))) {
        left_ = 0;
        return;
    }
    o.unit = std::max(1, (int)dc->GetTextExtent("0").cx);
    int boxW = std::max(1, (int)(o.box.right - o.box.left));
    o.shownCols = std::max(1, boxW / o.unit);
    int widest = 0;
    if (hbarRect().bottom > hbarRect().top)
        for (int k = 0; k < (int)o.lines.size(); k++)
            widest = std::max(widest, o.width(dc, k, o.lines[k].to));
    if (!scrolled_) {
        // (the caret's whole line counts: were its x the widest, a click
        // back along a line scrolled to its end would pull the columns
        // shown after it, the place clicked going to the box's right edge)
        int k = o.lineOf(selEnd_);
        int cx = o.width(dc, k, std::clamp(selEnd_, o.lines[k].from, o.lines[k].to));
        widest = std::max({widest, cx, o.width(dc, k, o.lines[k].to)});
        if (cx < left_ * o.unit)
            left_ = cx / o.unit;
        else if (cx + 2 > left_ * o.unit + boxW)
            left_ = (cx + 2 - boxW + o.unit - 1) / o.unit;
    }
    o.cols = (widest + 2 + o.unit - 1) / o.unit;
    left_ = std::clamp(left_, 0, std::max(0, o.cols - o.shownCols));
    o.left = left_ * o.unit;
}

// A multi-line field with WS_VSCROLL draws its scroll bar along its right
// edge, inside the frame (above a horizontal bar); an empty rectangle for
// any other field.
RECT CEdit::barRect() const
{
    RECT r;
    GetClientRect(&r);
    if ((GetStyle() & (ES_MULTILINE | WS_VSCROLL)) != (ES_MULTILINE | WS_VSCROLL))
        return RECT {r.right, r.top, r.right, r.top};
    RECT h = hbarRect();
    return RECT {r.right - 1 - RowStrip::kWidth, r.top + 1, r.right - 1, h.bottom > h.top ? h.top : r.bottom - 1};
}

// A field with WS_HSCROLL draws its horizontal bar along its bottom edge,
// inside the frame; a field of one line only when it is tall enough to
// show its line above the bar (else it scrolls with the caret alone).
RECT CEdit::hbarRect() const
{
    RECT r;
    GetClientRect(&r);
    RECT none {r.left, r.bottom, r.left, r.bottom};
    if (!(GetStyle() & WS_HSCROLL))
        return none;
    if (!(GetStyle() & ES_MULTILINE) && r.bottom - r.top - 2 - RowStrip::kWidth < fontHeight(defaultFont()) + 2)
        return none;
    bool vbar = (GetStyle() & (ES_MULTILINE | WS_VSCROLL)) == (ES_MULTILINE | WS_VSCROLL);
    return RECT {r.left + 1, r.bottom - 1 - RowStrip::kWidth, r.right - 1 - (vbar ? RowStrip::kWidth : 0),
                 r.bottom - 1};
}

// The horizontal bar's strip: `cols` columns, `shown` of them in view from
// `first` on.
static RowStrip acrossStrip(const RECT &hbar, int cols, int shown, int first)
{
    RowStrip s {hbar, cols, shown, first};
    s.across = true;
    return s;
}

// Shows the columns from `first` on (kept in range) until the caret or
// the text moves: the horizontal bar's turn of the view.
void CEdit::scrollAcross(int first)
{
    CClientDC dc(this);
    scrolled_ = true;
    wheelCaret_ = selEnd_;
    wheelLen_ = text_.size();
    left_ = first;
    layout(&dc);
    Invalidate();
}

// Shows the lines from `first` on (kept in range) until the caret or the
// text moves: the wheel's and the scroll bar's turn of the view.
void CEdit::scrollView(int first)
{
    CClientDC dc(this);
    Layout o = layout(&dc);
    top_ = std::clamp(first, 0, std::max(0, (int)o.lines.size() - o.rows));
    scrolled_ = true;
    wheelCaret_ = selEnd_;
    wheelLen_ = text_.size();
    Invalidate();
}

// The character boundary nearest to a point of the client area: the line
// under it (the first or last when above or below the text), then the
// boundary nearest to its x on that line.
int CEdit::positionAt(POINT p)
{
    CClientDC dc(this);
    Layout o = layout(&dc);
    int k = o.multi ? o.first + (int)std::floor((double)(p.y - (o.box.top + 1)) / o.lineH) : 0;
    k = std::clamp(k, 0, (int)o.lines.size() - 1);
    return o.nearest(&dc, k, (int)(p.x - o.box.left) + o.left);
}

// Puts the caret at a position; with extend the selection's other end
// stays where it was, else the selection collapses onto the caret.
void CEdit::moveCaret(int to, bool extend)
{
    selEnd_ = std::clamp(to, 0, (int)text_.size());
    if (!extend)
        selStart_ = selEnd_;
    Invalidate();
}

// What the user selected is the display's PRIMARY selection, for a middle
// click in any program; a password's characters are never given out.
void CEdit::exportSelection()
{
    int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    if (b > a && !(GetStyle() & ES_PASSWORD))
        primarySet(text_.substr(a, b - a));
}

// A field of one line takes the first line of what is pasted (a text
// copied with its line's end, as `echo` gives it, too).
void CEdit::paste(std::string text)
{
    if (!(GetStyle() & ES_MULTILINE))
        text = text.substr(0, text.find_first_of("\r\n"));
    // nothing pasted at a caret is no change, and tells the parent nothing
    if (text.empty() && selStart_ == selEnd_)
        return;
    replace(text, true);
}

int CEdit::charOfByte(int at) const
{
    at = std::clamp(at, 0, (int)text_.size());
    int n = 0;
    for (int i = 0; i < at; i++)
        if (((unsigned char)text_[i] & 0xC0) != 0x80)
            n += unitsAt(text_, i);
    return n;
}

// (a position inside a character, between the halves of one beyond the
// 16-bit range, is the start of that character: the text stays whole)
int CEdit::byteOfChar(int index) const
{
    int at = 0, n = (int)text_.size();
    while (index > 0 && at < n) {
        int next = charAfter(at), units = 0;
        for (int i = at; i < next; i++)
            if (((unsigned char)text_[i] & 0xC0) != 0x80)
                units += unitsAt(text_, i);
        if (units > index && text_[at] != '\r')
            break;
        // ("\r\n" is two, and a position between them the break's end)
        index -= units;
        at = next;
    }
    return at;
}

int CEdit::charBefore(int at) const
{
    at = std::clamp(at, 0, (int)text_.size());
    if (at == 0)
        return 0;
    if (at >= 2 && text_[at - 1] == '\n' && text_[at - 2] == '\r')
        return at - 2;
    for (at--; at > 0 && continuation(text_, at);)
        at--;
    return at;
}

int CEdit::charAfter(int at) const
{
    int n = (int)text_.size();
    at = std::clamp(at, 0, n);
    if (at == n)
        return n;
    if (text_[at] == '\r' && at + 1 < n && text_[at + 1] == '\n')
        return at + 2;
    for (at++; at < n && continuation(text_, at);)
        at++;
    return at;
}

// Words for Ctrl with the arrows: runs of letters and digits (any letter
// beyond ASCII among them), runs of other signs, and the blanks and line
// breaks between them. A move right goes past the rest of the run and the
// blanks after it to the start of the next word; a move left goes back
// over blanks to the start of the word before.
static int wordClass(const std::string &t, int i)
{
    unsigned char c = (unsigned char)t[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        return 0;
    return (c >= 0x80 || isalnum(c) || c == '_') ? 1 : 2;
}

int CEdit::wordAfter(int at) const
{
    int n = (int)text_.size();
    at = std::clamp(at, 0, n);
    if (at < n) {
        int k = wordClass(text_, at);
        if (k)
            while (at < n && wordClass(text_, at) == k)
                at = charAfter(at);
        while (at < n && wordClass(text_, at) == 0)
            at = charAfter(at);
    }
    return at;
}

int CEdit::wordBefore(int at) const
{
    at = std::clamp(at, 0, (int)text_.size());
    while (at > 0 && wordClass(text_, charBefore(at)) == 0)
        at = charBefore(at);
    if (at > 0) {
        int k = wordClass(text_, charBefore(at));
        while (at > 0 && wordClass(text_, charBefore(at)) == k)
            at = charBefore(at);
    }
    return at;
}

void CEdit::replace(const std::string &with, bool undoable)
{
    int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    a = std::clamp(a, 0, (int)text_.size());
    b = std::clamp(b, 0, (int)text_.size());
    if (undoable) {
        undo_ = text_;
        canUndo_ = true;
    }
    text_ = text_.substr(0, a) + with + text_.substr(b);
    selStart_ = selEnd_ = a + (int)with.size();
    Invalidate();
    notifyParent(this, EN_UPDATE);
    notifyParent(this, EN_CHANGE);
}

LRESULT CEdit::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    bool ro = (GetStyle() & ES_READONLY) != 0;
    switch (msg) {
    case WM_CREATE: {
        auto *cs = (CREATESTRUCT *)l;
        text_ = cs && cs->lpszName ? cs->lpszName : "";
        return 0;
    }
    case WM_SETTEXT:
        text_ = l ? (const char *)l : "";
        selStart_ = selEnd_ = 0;
        canUndo_ = false;
        scrolled_ = false;
        Invalidate();
        notifyParent(this, EN_CHANGE);
        return TRUE;
    case WM_GETTEXT: {
        if (w == 0)
            return 0;
        size_t n = std::min((size_t)w - 1, text_.size());
        memcpy((char *)l, text_.data(), n);
        ((char *)l)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)text_.size();
    // Positions given to and answered by the messages count characters, as
    // a script and its user count them ("é" is one, "\r\n" two); the field
    // keeps byte offsets into its UTF-8 text.
    case EM_SETSEL: {
        int a = (int)(intptr_t)w, b = (int)l;
        int n = (int)text_.size();
        if (a < 0) {
            selStart_ = selEnd_ = selEnd_;
        } else {
            selStart_ = byteOfChar(a);
            selEnd_ = b < 0 ? n : byteOfChar(b);
        }
        Invalidate();
        return 0;
    }
    case EM_GETSEL: {
        int a = charOfByte(std::min(selStart_, selEnd_)), b = charOfByte(std::max(selStart_, selEnd_));
        if (w)
            *(DWORD *)w = a;
        if (l)
            *(DWORD *)l = b;
        return MAKELPARAM(a, b);
    }
    case EM_REPLACESEL:
        replace(l ? (const char *)l : "", w != 0);
        return 0;
    case EM_CANUNDO:
        return canUndo_;
    case EM_SETREADONLY:
        ModifyStyle(w ? 0u : (DWORD)ES_READONLY, w ? (DWORD)ES_READONLY : 0u);
        return TRUE;
    case EM_SCROLLCARET:
        // the caret's line and column come into view
        scrolled_ = false;
        Invalidate();
        return TRUE;
    case WM_COPY: {
        int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
        if (b > a && !(GetStyle() & ES_PASSWORD))
            clipboardSet(text_.substr(a, b - a));
        return 0;
    }
    case WM_CUT:
        if (!ro) {
            SendMessage(WM_COPY);
            replace("", true);
        }
        return 0;
    case WM_PASTE:
        if (!ro)
            paste(clipboardGet());
        return 0;
    case WM_CLEAR:
        if (!ro)
            replace("", true);
        return 0;
    case WM_UNDO:
        if (!ro && canUndo_) {
            std::swap(text_, undo_);
            selStart_ = selEnd_ = (int)text_.size();
            Invalidate();
            notifyParent(this, EN_CHANGE);
        }
        return TRUE;
    case WM_SETFOCUS:
        Invalidate();
        notifyParent(this, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Invalidate();
        notifyParent(this, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        // the caret goes to the boundary nearest the click; Shift+click
        // selects from where the caret was, and a drag selects from the click
        SetFocus();
        RECT bar = barRect(), hbar = hbarRect();
        int px = (short)LOWORD(l), py = (short)HIWORD(l);
        if (hbar.bottom > hbar.top && py >= hbar.top && px < hbar.right) {
            // the horizontal bar turns the view sideways: its arrows a
            // column, its track a box's width, its thumb dragged
            CClientDC dc(this);
            Layout o = layout(&dc);
            RowStrip s = acrossStrip(hbar, o.cols, o.shownCols, o.left / o.unit);
            if (s.onThumb(px)) {
                dragLeft_ = s.top;
                dragX_ = px;
                SetCapture();
            } else {
                scrollAcross(s.pressed(px));
            }
            return 0;
        }
        if (bar.right > bar.left && px >= bar.left) {
            // a press on the scroll bar turns the view, the caret stays:
            // its arrows a line, its track a page, its thumb dragged
            CClientDC dc(this);
            Layout o = layout(&dc);
            RowStrip s {bar, (int)o.lines.size(), o.rows, o.first};
            if (s.onThumb(py)) {
                dragTop_ = s.top;
                dragY_ = py;
                SetCapture();
            } else {
                scrollView(s.pressed(py));
            }
            return 0;
        }
        moveCaret(positionAt(POINT {(short)LOWORD(l), (short)HIWORD(l)}), (w & MK_SHIFT) != 0);
        if (w & MK_SHIFT)
            exportSelection();
        SetCapture();
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == this && dragLeft_ >= 0) {
            CClientDC dc(this);
            Layout o = layout(&dc);
            RowStrip s = acrossStrip(hbarRect(), o.cols, o.shownCols, o.left / o.unit);
            s.top = dragLeft_;
            scrollAcross(s.dragged(dragX_, (short)LOWORD(l)));
        } else if (GetCapture() == this && dragTop_ >= 0) {
            CClientDC dc(this);
            Layout o = layout(&dc);
            RowStrip s {barRect(), (int)o.lines.size(), o.rows, dragTop_};
            scrollView(s.dragged(dragY_, (short)HIWORD(l)));
        } else if (GetCapture() == this) {
            int at = positionAt(POINT {(short)LOWORD(l), (short)HIWORD(l)});
            if (at != selEnd_)
                moveCaret(at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        // a drag's selection is the user's once the button is up
        if (GetCapture() == this && (dragLeft_ >= 0 || dragTop_ >= 0)) {
            dragLeft_ = dragTop_ = -1;
            ReleaseCapture();
        } else if (GetCapture() == this) {
            ReleaseCapture();
            exportSelection();
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // a notch of the wheel shows the lines three further up or down
        if (!(GetStyle() & ES_MULTILINE))
            return CWnd::WindowProc(msg, w, l);
        CClientDC dc(this);
        scrollView(layout(&dc).first - 3 * ((short)HIWORD(w) / 120));
        return 0;
    }
    case WM_MBUTTONDOWN:
        // the middle button pastes what the user selected last, here or in
        // another program, where it is pressed (a field of one line takes
        // its first line)
        SetFocus();
        if (!ro && IsWindowEnabled()) {
            moveCaret(positionAt(POINT {(short)LOWORD(l), (short)HIWORD(l)}), false);
            paste(primaryGet());
        }
        return 0;
    case WM_CONTEXTMENU: {
        // the field's own menu of edit commands
        enum { kUndo = 1, kCut, kCopy, kPaste, kDelete, kSelectAll };
        bool sel = selStart_ != selEnd_;
        HMENU m = CreatePopupMenu();
        AppendMenu(m, MF_STRING | (!ro && canUndo_ ? 0u : (UINT)MF_GRAYED), kUndo, "Undo");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING | (!ro && sel ? 0u : (UINT)MF_GRAYED), kCut, "Cut");
        AppendMenu(m, MF_STRING | (sel ? 0u : (UINT)MF_GRAYED), kCopy, "Copy");
        AppendMenu(m, MF_STRING | (!ro ? 0u : (UINT)MF_GRAYED), kPaste, "Paste");
        AppendMenu(m, MF_STRING | (!ro && sel ? 0u : (UINT)MF_GRAYED), kDelete, "Delete");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, kSelectAll, "Select All");
        SetFocus();
        UINT id = (UINT)TrackPopupMenu(m, TPM_RETURNCMD | TPM_NONOTIFY, (short)LOWORD(l), (short)HIWORD(l), 0, m_hWnd,
                                       nullptr);
        DestroyMenu(m);
        static const UINT messages[] = {0, WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
        if (id == kSelectAll) {
            SendMessage(EM_SETSEL, 0, -1);
            exportSelection();
        }
        else if (id >= kUndo && id <= kDelete)
            SendMessage(messages[id]);
        return 0;
    }
    case WM_KEYDOWN: {
        int n = (int)text_.size();
        // with Shift the caret's end of the selection moves, the other stays
        bool extend = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
        bool sel = a != b;
        // Deletes from the caret to `to` (the selection when there is one);
        // nothing to delete is no change, and tells the parent nothing.
        auto erase = [&](int to) {
            if (ro)
                return;
            if (!sel) {
                if (to == selEnd_)
                    return;
                selStart_ = to;
            }
            replace("", true);
        };
        switch (w) {
        case VK_LEFT:
        case VK_RIGHT: {
            // a character (all the bytes of its sequence, a line break as
            // one) or with Ctrl a word; without Shift a selection collapses
            // onto its end in the key's direction
            bool left = w == VK_LEFT;
            if (ctrl)
                moveCaret(left ? wordBefore(selEnd_) : wordAfter(selEnd_), extend);
            else if (extend)
                moveCaret(left ? charBefore(selEnd_) : charAfter(selEnd_), true);
            else if (sel)
                moveCaret(left ? a : b, false);
            else
                moveCaret(left ? charBefore(selEnd_) : charAfter(selEnd_), false);
            break;
        }
        case VK_HOME:
        case VK_END:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            // Home/End go to the ends of the caret's line, with Ctrl to the
            // ends of the text; Up/Down go to the neighbouring line and Page
            // Up/Down a field's height of lines away, as near the column the
            // run of moves began in as that line allows
            CClientDC dc(this);
            Layout o = layout(&dc);
            int k = o.lineOf(selEnd_);
            if (w == VK_HOME)
                moveCaret(ctrl ? 0 : o.lines[k].from, extend);
            else if (w == VK_END)
                moveCaret(ctrl ? n : o.lines[k].to, extend);
            else if (o.multi || w == VK_UP || w == VK_DOWN) {
                if (goalAt_ != selEnd_)
                    goalX_ = o.width(&dc, k, std::clamp(selEnd_, o.lines[k].from, o.lines[k].to));
                int step = (w == VK_UP || w == VK_DOWN) ? 1 : std::max(1, o.rows - 1);
                int to = k + (w == VK_DOWN || w == VK_NEXT ? step : -step);
                // a page move stops at the first or last line; a line move
                // past them stays where it is
                if (w == VK_PRIOR || w == VK_NEXT)
                    to = std::clamp(to, 0, (int)o.lines.size() - 1);
                if (to >= 0 && to < (int)o.lines.size())
                    moveCaret(o.nearest(&dc, to, goalX_), extend);
                goalAt_ = selEnd_;
            }
            break;
        }
        case VK_DELETE:
            // Shift+Delete cuts; Ctrl+Delete deletes to the next word
            if (extend && !ctrl)
                SendMessage(WM_CUT);
            else
                erase(ctrl ? wordAfter(selEnd_) : charAfter(selEnd_));
            break;
        case VK_BACK:
            // Backspace itself comes as a character; Ctrl+Backspace deletes
            // to the start of the word before the caret
            if (ctrl)
                erase(wordBefore(selEnd_));
            break;
        case VK_INSERT:
            if (ctrl && !extend)
                SendMessage(WM_COPY);
            else if (extend && !ctrl)
                SendMessage(WM_PASTE);
            break;
        default:
            // the clipboard keys and Select All, with Ctrl alone (with Alt
            // a key comes as a system key, not here)
            if (ctrl && !extend) {
                switch (w) {
                case 'A': SendMessage(EM_SETSEL, 0, -1); break;
                case 'C': SendMessage(WM_COPY); break;
                case 'X': SendMessage(WM_CUT); break;
                case 'V': SendMessage(WM_PASTE); break;
                case 'Z': SendMessage(WM_UNDO); break;
                default: break;
                }
            }
            break;
        }
        // a selection made with the keys (Shift with a move, Ctrl+A)
        if (extend || (ctrl && w == 'A'))
            exportSelection();
        Invalidate();
        return 0;
    }
    case WM_CHAR: {
        if (ro)
            return 0;
        unsigned c = (unsigned)w & 0xFF;
        if (c >= 0x80) {
            // a character beyond ASCII is inserted whole once its last
            // byte has come, as one change
            std::string whole;
            if (typedByte(pending_, pendingWant_, c, whole))
                replace(whole, true);
            return 0;
        }
        pending_.clear();
        pendingWant_ = 0;
        if (c == '\b') {
            int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
            if (a == b) {
                // nothing before the caret: no change
                if (a == 0)
                    return 0;
                selStart_ = charBefore(a);
                selEnd_ = a;
            }
            replace("", true);
        } else if (c == '\r') {
            if ((GetStyle() & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
                replace("\r\n", true);
        } else if (c >= 32 && c != 0x7F) {
            // control characters (Tab among them) are never text
            replace(std::string(1, (char)c), true);
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

void CEdit::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    bool ro = (GetStyle() & ES_READONLY) || !IsWindowEnabled();
    // a read-only field is asked about as a static text is
    ControlColors colors = AskControlColors(this, ro ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                            IsWindowEnabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT),
                                            ro ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    dc->FillSolidRect(r, colors.back);
    dc->FrameRect3d(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    // A field of one line shows its line breaks as blanks; a multi-line
    // field shows each line of its text under the one before.
    Layout o = layout(dc);
    const RECT &t = o.box;
    int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    bool focused = GetFocus() == this;
    int caretLine = o.lineOf(selEnd_);
    // the text scrolled sideways stays inside the box
    RECT clip = dc->clip_;
    dc->clip_ = RECT {std::max(clip.left, t.left + dc->ox_), std::max(clip.top, t.top + dc->oy_),
                      std::min(clip.right, t.right + dc->ox_), std::min(clip.bottom, t.bottom + dc->oy_)};
    for (int k = o.first; k < (int)o.lines.size(); k++) {
        // the text sits at the top of the field (a taller field grows below
        // it), on the baseline of a label placed beside it
        int top = t.top + 1 + (k - o.first) * o.lineH;
        if (top >= t.bottom)
            break;
        RECT line {t.left - o.left, top, t.right, std::min((int)t.bottom, top + o.lineH)};
        // a field of one line marks its selection and caret over its height
        int markTop = o.multi ? line.top : t.top + 1, markBottom = o.multi ? line.bottom - 1 : t.bottom - 1;
        int from = o.lines[k].from, to = o.lines[k].to;
        auto x = [&](int at) { return o.width(dc, k, at); };
        int sa = std::clamp(a, from, to), sb = std::clamp(b, from, to);
        if (focused && sb > sa) {
            // the selected part in the highlight's colours, the rest as usual
            int x0 = x(sa), x1 = x(sb);
            dc->FillSolidRect(RECT {line.left + x0, markTop, line.left + x1, markBottom}, GetSysColor(COLOR_HIGHLIGHT));
            dc->DrawText(o.part(k, from, sa).c_str(), line, DT_NOPREFIX, colors.text);
            dc->DrawText(o.part(k, sa, sb).c_str(), RECT {line.left + x0, line.top, line.right, line.bottom},
                         DT_NOPREFIX, GetSysColor(COLOR_HIGHLIGHTTEXT));
            dc->DrawText(o.part(k, sb, to).c_str(), RECT {line.left + x1, line.top, line.right, line.bottom},
                         DT_NOPREFIX, colors.text);
        } else {
            dc->DrawText(o.part(k, from, to).c_str(), line, DT_NOPREFIX, colors.text);
        }
        // (a read-only field takes no typing, so it shows no caret)
        if (focused && k == caretLine && !(GetStyle() & ES_READONLY)) {
            int cx = line.left + x(std::clamp(selEnd_, from, to));
            dc->DrawLine(cx, markTop + 1, cx, markBottom - 1, RGB(0, 0, 0));
        }
    }
    dc->clip_ = clip;
    RECT bar = barRect(), hbar = hbarRect();
    if (bar.right > bar.left)
        RowStrip {bar, (int)o.lines.size(), o.rows, o.first}.paint(dc);
    if (hbar.bottom > hbar.top)
        acrossStrip(hbar, o.cols, o.shownCols, o.left / o.unit).paint(dc);
}

// ---------------------------------------------------------------- static
void CStatic::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    UINT align = (GetStyle() & 3) == SS_CENTER ? 1 : (GetStyle() & 3) == SS_RIGHT ? 2 : 0;
    ControlColors colors = AskControlColors(this, WM_CTLCOLORSTATIC,
                                            IsWindowEnabled() ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT), 0);
    // the parent's background, or none: the text stands on the dialog's face
    if (colors.answered)
        dc->FillSolidRect(r, colors.back);
    dc->DrawText(GetWindowText(), r, align, colors.text);
}

// ---------------------------------------------------------------- progress bar
BOOL CProgressCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, PROGRESS_CLASS, "", style | WS_CHILD, r, parent, id);
}

LRESULT CProgressCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    auto set = [this](int pos) {
        int old = pos_;
        pos_ = std::max(lower_, std::min(upper_, pos));
        if (pos_ != old)
            Invalidate();
        return old;
    };
    switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        int old = MAKELPARAM(lower_, upper_);
        lower_ = msg == PBM_SETRANGE ? (short)LOWORD(l) : (int)w;
        upper_ = msg == PBM_SETRANGE ? (short)HIWORD(l) : (int)l;
        if (upper_ < lower_)
            upper_ = lower_;
        set(pos_);
        Invalidate();
        return old;
    }
    case PBM_SETPOS: return set((int)w);
    case PBM_GETPOS: return pos_;
    }
    return CWnd::WindowProc(msg, w, l);
}

void CProgressCtrl::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    dc->FrameRect3d(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    int inner = (int)(r.right - r.left) - 4;
    if (upper_ > lower_ && inner > 0 && pos_ > lower_) {
        int filled = (int)((long long)inner * (pos_ - lower_) / (upper_ - lower_));
        dc->FillSolidRect(RECT {r.left + 2, r.top + 2, r.left + 2 + filled, r.bottom - 2}, GetSysColor(COLOR_HIGHLIGHT));
    }
}

// ---------------------------------------------------------------- button
// The siblings of `b` in its group, `b` among them, in their order: from the
// nearest sibling at or before it that has WS_GROUP up to the next one that
// has it (the first and last siblings bound a group as well).
static std::vector<CWnd *> radioGroup(CWnd *b)
{
    std::vector<CWnd *> group;
    CWnd *p = b->GetParent();
    for (CWnd *s = p ? p->GetWindow(GW_CHILD) : nullptr; s; s = s->GetWindow(GW_HWNDNEXT)) {
        bool mineSeen = std::find(group.begin(), group.end(), b) != group.end();
        if (s->GetStyle() & WS_GROUP) {
            if (mineSeen)
                break;
            group.clear();
        }
        group.push_back(s);
    }
    return group;
}

LRESULT CButton::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    UINT type = GetStyle() & BS_TYPEMASK;
    switch (msg) {
    case BM_GETCHECK:
        return check_;
    case BM_SETCHECK:
        check_ = (int)w;
        Invalidate();
        return 0;
    case BM_SETSTYLE:
        ModifyStyle(BS_TYPEMASK, (DWORD)w & BS_TYPEMASK);
        return 0;
    case WM_LBUTTONDOWN:
        if (type != BS_GROUPBOX)
            SetFocus();
        return 0;
    case WM_LBUTTONUP:
    case BM_CLICK:
        // a release of the mouse, Space on the focused button and a
        // mnemonic key are one click: an automatic box flips the same way
        // for each before its parent hears of it
        if (type == BS_GROUPBOX)
            return 0;
        if (type == BS_AUTOCHECKBOX)
            check_ = !check_;
        if (type == BS_AUTORADIOBUTTON) {
            // only the buttons of its own group let go: a group runs from a
            // sibling with WS_GROUP up to the next one, so a dialog can hold
            // several independent choices
            for (CWnd *s : radioGroup(this))
                if (s != this && (s->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    s->SendMessage(BM_SETCHECK, 0);
            check_ = 1;
        }
        Invalidate();
        notifyParent(this, BN_CLICKED);
        return 0;
    case WM_KEYDOWN:
        if (w == VK_SPACE)
            return WindowProc(BM_CLICK, 0, 0);
        if ((type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) &&
            (w == VK_UP || w == VK_LEFT || w == VK_DOWN || w == VK_RIGHT)) {
            // the arrows move among the radio buttons of the group, round
            // at its ends; an automatic one is chosen as it gets the focus,
            // as a click would choose it
            std::vector<CWnd *> radios;
            for (CWnd *s : radioGroup(this)) {
                UINT t = s->GetStyle() & BS_TYPEMASK;
                if (s == this || ((t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) && s->IsWindowEnabled() &&
                                  s->IsWindowVisible()))
                    radios.push_back(s);
            }
            size_t at = std::find(radios.begin(), radios.end(), this) - radios.begin();
            bool back = w == VK_UP || w == VK_LEFT;
            CWnd *to = radios[(at + (back ? radios.size() - 1 : 1)) % radios.size()];
            if (to != this) {
                to->SetFocus();
                if ((to->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    to->SendMessage(BM_CLICK, 0, 0);
            }
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

// The parent (or the button itself, handed back) draws the whole face in a
// memory DC of the client's size, which starts in the face colour.
static void paintOwnerDrawn(CButton *b, CDC *dc, const RECT &r)
{
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    DrawFaceBuffered(dc, r, &face, [&](CBitmapDC &mem, const RECT &) {
        UINT state = (::GetFocus() == b->m_hWnd ? ODS_FOCUS : 0u) | (b->IsWindowEnabled() ? 0u : ODS_DISABLED) |
                     (b->check_ ? ODS_CHECKED : 0u);
        DRAWITEMSTRUCT di {ODT_BUTTON, (UINT)b->GetDlgCtrlID(), 0, ODA_DRAWENTIRE, state, b->m_hWnd, &mem, r, 0};
        SendDrawItem(b, &di);
    });
}

void CButton::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    UINT type = GetStyle() & BS_TYPEMASK;
    COLORREF tc = IsWindowEnabled() ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    if (type == BS_OWNERDRAW) {
        paintOwnerDrawn(this, dc, r);
        return;
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
        type == BS_GROUPBOX) {
        // their text stands on the parent's face: asked about as a static's
        ControlColors colors = AskControlColors(this, WM_CTLCOLORSTATIC, tc, GetSysColor(COLOR_BTNFACE));
        if (colors.answered && type != BS_GROUPBOX)
            dc->FillSolidRect(r, colors.back);
        tc = colors.text;
    }
    // the focus of a check box or radio button: a frame around its label
    // (beside a box of `s` pixels), as a push button has one inside its
    // edge, so a keyboard user sees which one Space and the arrows act on
    auto focusFrame = [&](int s) {
        if (GetFocus() != this || GetWindowTextLength() == 0)
            return;
        CSize e = dc->GetTextExtent(GetWindowText());
        int top = std::max(0, (int)(r.bottom - e.cy) / 2 - 1);
        int bottom = std::min((int)r.bottom, top + (int)e.cy + 2);
        int right = std::min((int)r.right, s + 6 + (int)e.cx);
        dc->FrameRect3d(RECT {s + 2, top, right, bottom}, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    };
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        int s = 12, y = (r.bottom - s) / 2;
        RECT box {0, y, s, y + s};
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            // a round button: a shadowed ring, the window colour inside and,
            // when checked, a black dot in the middle
            auto disc = [&](double radius, COLORREF c) {
                double mid = (s - 1) / 2.0;
                for (int row = 0; row < s; row++) {
                    double dy = row - mid, half = radius * radius - dy * dy;
                    if (half < 0)
                        continue;
                    double hw = std::sqrt(half);
                    int x0 = (int)std::lround(mid - hw), x1 = (int)std::lround(mid + hw) + 1;
                    dc->FillSolidRect(RECT {x0, y + row, x1, y + row + 1}, c);
                }
            };
            disc(s / 2.0, GetSysColor(COLOR_BTNSHADOW));
            disc(s / 2.0 - 1.2, GetSysColor(COLOR_WINDOW));
            if (check_)
                disc(2.2, RGB(0, 0, 0));
            dc->DrawText(GetWindowText(), RECT {s + 4, 0, r.right, r.bottom}, 0, tc);
            focusFrame(s);
            return;
        }
        dc->FillSolidRect(box, GetSysColor(COLOR_WINDOW));
        dc->FrameRect3d(box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        if (check_)
            dc->FillSolidRect(RECT {3, y + 3, s - 3, y + s - 3}, RGB(0, 0, 0));
        dc->DrawText(GetWindowText(), RECT {s + 4, 0, r.right, r.bottom}, 0, tc);
        focusFrame(s);
        return;
    }
    if (type == BS_GROUPBOX) {
        dc->FrameRect3d(RECT {0, 6, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        CSize e = dc->GetTextExtent(GetWindowText());
        dc->FillSolidRect(RECT {6, 0, 10 + e.cx, 13}, GetSysColor(COLOR_BTNFACE));
        dc->DrawText(GetWindowText(), RECT {8, 0, 8 + e.cx, 13}, 0, tc);
        return;
    }
    // a raised edge two pixels deep: light above and left, a dark line and a
    // shadow inside it below and right; the default button (Return presses
    // it) has a black ring around that
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    RECT e = r;
    if (type == BS_DEFPUSHBUTTON) {
        dc->FrameRect3d(e, RGB(0, 0, 0), RGB(0, 0, 0));
        e = RECT {e.left + 1, e.top + 1, e.right - 1, e.bottom - 1};
    }
    dc->FrameRect3d(e, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    dc->FrameRect3d(RECT {e.left + 1, e.top + 1, e.right - 1, e.bottom - 1}, GetSysColor(COLOR_BTNFACE),
                    GetSysColor(COLOR_BTNSHADOW));
    dc->DrawText(GetWindowText(), r, 1, tc);
    if (GetFocus() == this)
        dc->FrameRect3d(RECT {3, 3, r.right - 3, r.bottom - 3}, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
}
