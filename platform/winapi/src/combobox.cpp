// The combo box: entries, the field, the list and its dropping down.
#include "internal.h"
#include "winapi/combobox.h"
#include "winapi/filedialog.h"
#include "winapi/wndclass.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

using namespace winapi::detail;

namespace {
// Keeps a list of entries with one current choice and shows it as a field with a list that is
// fixed below it or drops down. Messages, keys and mouse presses meet in the window procedure,
// which changes the entries, the choice and the first row in view, and then repaints. A dropped
// list lives in a separate pop-up window that holds no state: it paints through the combo box and
// passes its clicks and wheel turns back. Opening and closing run through one function, which also
// records the open combo box so that presses elsewhere can close it.
const int kArrow = 16;  // width of the drop-down arrow's box
const UINT kEditId = 1001;
const UINT kF4 = 115;
}  // namespace

// The open list of a drop-down combo box: a pop-up window over the screen
// that draws the combo box's rows and hands its presses back. It takes no
// focus and does not activate, so the combo box keeps the keyboard.
class ComboListPopup : public CWnd {
public:
    explicit ComboListPopup(CComboBox *combo) : combo_(combo) {}
    void OnPaint(CDC *dc) override
    {
        RECT c;
        GetClientRect(&c);
        combo_->paintList(dc, c);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The y is relative to the list's own top, as listClick() expects. A click on a row
            // closes the list, and drop() then frees this object, so nothing after the call may
            // touch a member.
            combo_->listClick((short)HIWORD(l), msg == WM_LBUTTONDBLCLK);
            return 0;
        case WM_MOUSEWHEEL:
            combo_->listWheel((short)HIWORD(w));
            return 0;
        default:
            return CWnd::WindowProc(msg, w, l);
        }
    }

private:
    // Not owned: the combo box holds this pop-up in popup_ and destroys it before it goes away
    // itself.
    CComboBox *combo_;
};

namespace {
// Cleared on closing, on WM_DESTROY and in the destructor, so that it does not outlive the combo
// box it points to.
CComboBox *droppedCombo = nullptr;  // the one whose list is open
}  // namespace

namespace winapi::detail {
void comboPressed(HWND w)
{
    CComboBox *c = droppedCombo;
    if (!c || !c->m_hWnd)
        return;
    // Climbs from the pressed window to its top-level window. A press in the combo box, its edit
    // field or its open list is found on the way and leaves the list open; any other press closes
    // it.
    for (HWND a = w; isLive(a); a = isTop(a) ? nullptr : a->parent)
        if (a == c->m_hWnd || a == c->popupWindow())
            return;
    c->SendMessage(CB_SHOWDROPDOWN, FALSE);
}
void comboTopMoved(HWND top)
{
    // The list's place on the screen is worked out only on opening, so it would stay behind when
    // the window under it moves.
    if (droppedCombo && droppedCombo->m_hWnd && topLevelOf(droppedCombo->m_hWnd) == top)
        droppedCombo->SendMessage(CB_SHOWDROPDOWN, FALSE);
}
}  // namespace winapi::detail

CComboBox::CComboBox() = default;
CComboBox::~CComboBox()
{
    if (droppedCombo == this)
        droppedCombo = nullptr;
    if (popup_ && popup_->m_hWnd)
        popup_->DestroyWindow();
}

HWND CComboBox::popupWindow() const { return popup_ ? popup_->m_hWnd : nullptr; }

BOOL CComboBox::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "COMBOBOX", "", style, r, parent, id);
}

// Painting, hit testing and the count of visible rows all use this height, so a row is clicked
// where it is drawn.
int CComboBox::rowHeight() const { return fontHeight(m_hWnd ? m_hWnd->font : nullptr) + 2; }

int CComboBox::visibleRows() const
{
    // A closed or simple box counts with the height asked for at creation, an open one with the
    // height placeList() settled on. The 4 pixels are the list's edges, 2 above and 2 below: a
    // height of 100 with rows of 16 shows 96 / 16 = 6.
    int h = form() == CBS_SIMPLE || !dropped_ ? fullH_ - fieldH_ : listH_;
    return std::max(1, (h - 4) / rowHeight());
}

RECT CComboBox::ArrowRect() const
{
    RECT c;
    GetClientRect(&c);
    // An empty rectangle at the right edge: OnPaint draws no arrow for it and no press can fall
    // inside it.
    if (form() == CBS_SIMPLE)
        return RECT {c.right, 0, c.right, 0};
    return RECT {c.right - 2 - kArrow, 2, c.right - 2, fieldH_ - 2};
}

RECT CComboBox::EntryRect(int i) const
{
    if (!listShown() || i < top_ || i >= top_ + visibleRows() || i >= (int)items_.size())
        return RECT {0, 0, 0, 0};
    RECT c;
    GetClientRect(&c);
    // In the combo box's client coordinates even when the list is a pop-up. For a list opened
    // upwards listTop_ is negative: with a height of 98 the first row starts at -96.
    int y = (form() == CBS_SIMPLE ? fieldH_ : listTop_) + 2 + (i - top_) * rowHeight();
    return RECT {2, y, c.right - 2, y + rowHeight()};
}

void CComboBox::redraw()
{
    // The open list is a window of its own, so repainting the combo box alone would leave it
    // stale.
    Invalidate();
    if (popup_ && popup_->m_hWnd)
        popup_->Invalidate();
}

std::string CComboBox::GetLBText(int i) const
{
    return i >= 0 && i < (int)items_.size() ? items_[i].text : std::string();
}

std::string CComboBox::EditText() const
{
    // Without an edit field the text is the current entry's, and empty when cur_ is -1.
    return edit_ ? edit_->text_ : GetLBText(cur_);
}

std::string CComboBox::cased(const char *text) const
{
    std::string s = text ? text : "";
    // The lambdas take unsigned char because toupper and tolower are not defined for the negative
    // values a plain char can hold.
    if (GetStyle() & CBS_UPPERCASE)
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)toupper(c); });
    else if (GetStyle() & CBS_LOWERCASE)
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

// The first entry after `after` (from the start for -1), going round,
// that begins with the text, or equals it, letter case aside.
int CComboBox::find(int after, const char *text, bool exact) const
{
    int n = (int)items_.size();
    std::string want = foldCase(text ? text : "");
    for (int k = 1; k <= n; k++) {
        // With 4 entries and after = 2 the order is 3, 0, 1, 2, so the starting entry is tried
        // last; with -1 it is 0, 1, 2, 3.
        int i = ((after < 0 ? -1 : after) + k) % n;
        std::string t = foldCase(items_[i].text);
        if (exact ? t == want : t.compare(0, want.size(), want) == 0)
            return i;
    }
    return CB_ERR;
}

void CComboBox::notify(UINT code)
{
    CWnd *p = GetParent();
    if (p)
        p->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), (LPARAM)m_hWnd);
}

void CComboBox::setFieldText(const std::string &text)
{
    if (!edit_)
        return;
    // The edit field reports a change to its parent while the message is being handled. The flag
    // lets WM_COMMAND tell this change from the user's typing and keep it from the combo box's own
    // parent.
    ownText_ = true;
    edit_->SendMessage(WM_SETTEXT, 0, (LPARAM)text.c_str());
    edit_->SendMessage(EM_SETSEL, 0, -1);
    ownText_ = false;
}

void CComboBox::ensureVisible(int i)
{
    if (i < 0)
        return;
    // Scrolls no further than needed: with 6 rows in view from 0, entry 8 moves the top to 8 - 6 +
    // 1 = 3.
    if (i < top_)
        top_ = i;
    else if (i >= top_ + visibleRows())
        top_ = i - visibleRows() + 1;
}

void CComboBox::choose(int i, bool tell)
{
    // The range test also stops the Up and Down keys at the ends, and picking the current entry
    // again sends no notice.
    if (i < 0 || i >= (int)items_.size() || i == cur_)
        return;
    cur_ = i;
    setFieldText(items_[i].text);
    ensureVisible(i);
    redraw();
    // Sent last, so a parent that asks for the selection or the text in its handler gets the new
    // one.
    if (tell)
        notify(CBN_SELCHANGE);
}

// Where the open list goes on the screen: the height asked at creation
// below the field, or above it when the screen's bottom would cut it and
// there is more room above; cut to the room of the side taken otherwise.
void CComboBox::placeList()
{
    RECT wr;
    GetWindowRect(&wr);
    // Room for at least one row and the edges, even when the box was created no taller than its
    // field.
    int want = std::max(fullH_ - fieldH_, rowHeight() + 4);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    int below = screenH - (int)(wr.top + fieldH_), above = (int)wr.top;
    bool up = want > below && above > below;
    listH_ = std::max(rowHeight() + 4, std::min(want, up ? above : below));
    // Relative to the combo box's top. With a field of 22, a wanted height of 98, the box at 540
    // and a screen of 600, there are 38 pixels below and 540 above, so the list opens upwards at
    // -98.
    listTop_ = up ? -listH_ : fieldH_;
}

void CComboBox::drop(bool open)
{
    // A simple box has its list always in view. Asking for the state already there does nothing,
    // so the several paths that close the list send CBN_CLOSEUP only once.
    if (form() == CBS_SIMPLE || open == dropped_)
        return;
    if (open) {
        // Sent before anything is placed or shown, so entries the parent adds in its handler are
        // already in the list when it appears.
        notify(CBN_DROPDOWN);
        placeList();
    }
    // Set before ensureVisible(), because visibleRows() counts with the open list's height only
    // once this is true.
    dropped_ = open;
    ensureVisible(cur_);
    if (open) {
        RECT wr;
        GetWindowRect(&wr);
        int left = (int)wr.left, width = (int)(wr.right - wr.left);
        int screenW = GetSystemMetrics(SM_CXSCREEN);
        // Moves a list that would pass the right edge to the left, but not beyond 0: at 700 with a
        // width of 200 on a screen of 800 it goes to 600.
        if (left + width > screenW)
            left = std::max(0, screenW - width);
        RECT box {left, wr.top + listTop_, left + width, wr.top + listTop_ + listH_};
        auto popup = std::make_unique<ComboListPopup>(this);
        // a class of short-lived pop-ups: placed by this layer, never
        // framed by a window manager
        const char *cls = AfxRegisterWndClass(CS_SAVEBITS);
        if (popup->CreateEx(WS_EX_NOACTIVATE | WS_EX_TOPMOST, cls, "", WS_POPUP, box, this, 0)) {
            // Rows are measured with the combo box's font, so the pop-up has to draw with the same
            // one.
            if (m_hWnd && m_hWnd->font)
                popup->SendMessage(WM_SETFONT, (WPARAM)m_hWnd->font, 0);
            popup->ShowWindow(SW_SHOWNA);
            popup_ = std::move(popup);
        }
        droppedCombo = this;
    } else {
        if (droppedCombo == this)
            droppedCombo = nullptr;
        if (popup_ && popup_->m_hWnd)
            popup_->DestroyWindow();
        popup_.reset();
    }
    redraw();
    // The list is gone and the state settled by now; after a click on a row this follows
    // CBN_SELCHANGE.
    if (!open)
        notify(CBN_CLOSEUP);
}

void CComboBox::listClick(int y, bool dbl)
{
    // Takes off the 2 pixels of the edge: y = 40 with rows of 16 and top_ = 3 gives 3 + 38 / 16 =
    // 5. The test for y < 2 is needed because -1 / 16 rounds to 0 and would hit the top row.
    int i = top_ + (y - 2) / rowHeight();
    if (y < 2 || i >= top_ + visibleRows() || i >= (int)items_.size())
        return;
    // The first press of the pair has already chosen the entry, so the second only tells the
    // parent.
    if (dbl) {
        notify(CBN_DBLCLK);
        return;
    }
    choose(i, true);
    drop(false);
}

void CComboBox::listWheel(int delta)
{
    // One notch is 120 and moves three rows; a positive delta goes towards the start, so 120 takes
    // top_ from 5 to 2. The inner max keeps the upper limit from falling below 0 when all the
    // entries fit.
    top_ = std::clamp(top_ - 3 * delta / 120, 0, std::max(0, (int)items_.size() - visibleRows()));
    redraw();
}

bool CComboBox::key(UINT vk)
{
    switch (vk) {
    case kF4:
        drop(!dropped_);
        return true;
    case VK_DOWN:
    case VK_UP:
        // With nothing chosen either arrow picks the first entry.
        choose(cur_ < 0 ? 0 : cur_ + (vk == VK_DOWN ? 1 : -1), true);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // With the list closed, Return and Escape are reported as not handled, so they remain for
        // others such as a dialog's default button.
        if (!dropped_)
            return false;
        drop(false);
        return true;
    default:
        return false;
    }
}

BOOL CComboBox::PreTranslateMessage(MSG *msg)
{
    // The edit field has the focus while the user types, so its keys are looked at here, before
    // the field would use Up and Down for its own caret.
    bool mine = (edit_ && msg->hwnd == edit_->m_hWnd) || msg->hwnd == m_hWnd;
    if (msg->message == WM_KEYDOWN && mine)
        return key((UINT)msg->wParam);
    // Alt+Down and Alt+Up open and close the list as F4 does (with Alt the
    // key comes as a system key)
    if (msg->message == WM_SYSKEYDOWN && mine && (msg->wParam == VK_DOWN || msg->wParam == VK_UP))
        return key(kF4);
    return FALSE;
}

LRESULT CComboBox::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    int n = (int)items_.size();
    // Compared as int, so an index of -1 is refused instead of becoming a huge number.
    auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < n; };
    switch (msg) {
    case WM_CREATE: {
        auto *cs = (CREATESTRUCT *)l;
        // The height asked for covers the field and the list. It is kept for sizing the list,
        // while a drop-down box itself shrinks to the field below.
        fullH_ = cs ? cs->cy : 0;
        fieldH_ = std::min(fullH_, fontHeight(nullptr) + 8);
        if (form() != CBS_DROPDOWNLIST) {
            edit_ = std::make_unique<CEdit>();
            int right = (cs ? cs->cx : 0) - 2 - (form() == CBS_SIMPLE ? 0 : kArrow);
            edit_->CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT {2, 2, right, fieldH_ - 2}, this,
                            kEditId);
        }
        if (form() != CBS_SIMPLE && cs)
            cs->cy = fieldH_;
        LRESULT r = CWnd::WindowProc(msg, w, l);
        if (form() != CBS_SIMPLE) {
            RECT wr;
            GetClientRect(&wr);
            // Corrects the window when the smaller height put into the CREATESTRUCT did not take
            // effect.
            if (wr.bottom - wr.top != fieldH_)
                SetWindowPos(nullptr, 0, 0, wr.right - wr.left, fieldH_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return r;
    }
    case WM_SETFONT:
        if (edit_)
            edit_->SendMessage(WM_SETFONT, w, l);
        return CWnd::WindowProc(msg, w, l);
    case WM_SETTEXT:
        setFieldText(l ? (const char *)l : "");
        return TRUE;
    case WM_GETTEXT: {
        std::string t = EditText();
        if (!w)
            return 0;
        // w counts the closing zero too: room for 5 turns "Hello" into "Hell" and answers 4.
        size_t m = std::min((size_t)w - 1, t.size());
        memcpy((char *)l, t.data(), m);
        ((char *)l)[m] = 0;
        return (LRESULT)m;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)EditText().size();
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        Item it {cased((const char *)l), 0};
        // The end is the default place; CB_INSERTSTRING with -1 uses it even in a sorted box.
        int at = n;
        if (msg == CB_INSERTSTRING && (int)w >= 0) {
            if ((int)w > n)
                return CB_ERR;
            at = (int)w;
        } else if (msg == CB_ADDSTRING && (GetStyle() & CBS_SORT)) {
            // Relies on the entries already being in order, letter case aside. A new entry goes
            // after its equals: "Pear" added to "apple", "pear" lands at 2.
            at = (int)(std::upper_bound(items_.begin(), items_.end(), it.text,
                                        [](const std::string &a, const Item &b) {
                                            return strcasecmp(a.c_str(), b.text.c_str()) < 0;
                                        }) -
                       items_.begin());
        }
        items_.insert(items_.begin() + at, it);
        // The selection stays with its entry, not its number: an insertion at 1 turns a cur_ of 2
        // into 3.
        if (cur_ >= at)
            cur_++;
        redraw();
        return at;
    }
    case CB_DELETESTRING:
        if (!valid(w))
            return CB_ERR;
        items_.erase(items_.begin() + (int)w);
        // Deleting the current entry leaves nothing selected, but text in an edit field stays.
        // Deleting one before it moves the number down, from 4 to 3.
        if (cur_ == (int)w)
            cur_ = -1;
        else if (cur_ > (int)w)
            cur_--;
        // Pulls the view back so that a shorter list does not end in blank rows while entries are
        // hidden above.
        top_ = std::max(0, std::min(top_, (int)items_.size() - visibleRows()));
        redraw();
        return (LRESULT)items_.size();
    case CB_RESETCONTENT:
        items_.clear();
        cur_ = -1;
        top_ = 0;
        setFieldText("");
        redraw();
        return 0;
    case CB_DIR: {
        // the files of the current folder that match, its folders as
        // "[name]"; this system has no drives to add
        DIR *d = opendir(".");
        if (!d)
            return CB_ERR;
        std::vector<std::string> names;
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            struct stat st;
            // Entries that cannot be examined are left out. The parent folder stays in and shows
            // as "[..]" when folders are asked for.
            if (name == "." || stat(name.c_str(), &st))
                continue;
            if (S_ISDIR(st.st_mode) && (w & DDL_DIRECTORY))
                names.push_back("[" + name + "]");
            else if (S_ISREG(st.st_mode) && CFileDialog::Matches(name, l ? (const char *)l : "*"))
                names.push_back(name);
        }
        closedir(d);
        // readdir gives names in no set order.
        std::sort(names.begin(), names.end());
        int last = CB_ERR;
        for (auto &name : names)
            last = (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)name.c_str());
        return last;
    }
    case CB_GETCOUNT:
        return n;
    case CB_GETCURSEL:
        return cur_;
    case CB_SETCURSEL:
        // An index out of range, -1 among them, clears the selection and still answers CB_ERR.
        if (!valid(w)) {
            cur_ = -1;
            setFieldText("");
            redraw();
            return CB_ERR;
        }
        // Does not go through choose(): the parent gets no notice, and setting the current entry
        // again puts its text back into an edited field.
        cur_ = (int)w;
        setFieldText(items_[w].text);
        ensureVisible(cur_);
        redraw();
        return cur_;
    case CB_GETLBTEXT:
        if (!valid(w))
            return CB_ERR;
        // Copies the closing zero as well and knows no buffer size: the caller must have room for
        // the length from CB_GETLBTEXTLEN plus one.
        memcpy((char *)l, items_[w].text.c_str(), items_[w].text.size() + 1);
        return (LRESULT)items_[w].text.size();
    case CB_GETLBTEXTLEN:
        return valid(w) ? (LRESULT)items_[w].text.size() : (LRESULT)CB_ERR;
    case CB_GETITEMDATA:
        return valid(w) ? (LRESULT)items_[w].data : (LRESULT)CB_ERR;
    case CB_SETITEMDATA:
        if (!valid(w))
            return CB_ERR;
        items_[w].data = (uintptr_t)l;
        return 0;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return n ? find((int)w, (const char *)l, msg == CB_FINDSTRINGEXACT) : (LRESULT)CB_ERR;
    case CB_GETEDITSEL:
        return edit_ ? edit_->SendMessage(EM_GETSEL, w, l) : (LRESULT)CB_ERR;
    case CB_SETEDITSEL:
        if (!edit_)
            return CB_ERR;
        // Both ends come packed in 16 bits each. Going through short keeps -1 negative, so 0 and
        // 0xFFFF select the whole text.
        edit_->SendMessage(EM_SETSEL, (WPARAM)(intptr_t)(short)LOWORD(l), (LPARAM)(short)HIWORD(l));
        return TRUE;
    case CB_SHOWDROPDOWN:
        drop(w != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return dropped_;
    case CB_GETHORIZONTALEXTENT:
        return extent_;
    case CB_SETHORIZONTALEXTENT:
        extent_ = (int)w;
        return 0;
    case WM_COMMAND:
        // The edit field's notices stop here and reach the parent as the combo box's own.
        if (edit_ && (HWND)l == edit_->m_hWnd) {
            UINT code = HIWORD(w);
            if (code == EN_UPDATE && !ownText_)
                notify(CBN_EDITUPDATE);
            else if (code == EN_CHANGE && !ownText_)
                notify(CBN_EDITCHANGE);
            else if (code == EN_KILLFOCUS && GetFocus() != this)
                drop(false);
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    case WM_KILLFOCUS:
        // Focus passing between the combo box and its own edit field is not leaving; EN_KILLFOCUS
        // above makes the same exception the other way.
        if (!edit_ || GetFocus() != edit_.get())
            drop(false);
        redraw();
        return 0;
    case WM_SETFOCUS:
        if (edit_)
            edit_->SetFocus();
        redraw();
        return 0;
    case WM_KEYDOWN:
        key((UINT)w);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        if (edit_)
            edit_->SetFocus();
        else
            SetFocus();
        if (p.y < fieldH_) {
            RECT a = ArrowRect();
            // Without an edit field the whole field opens and closes the list, otherwise only the
            // arrow. The second press of a double click is ignored, or it would undo the first.
            if (msg == WM_LBUTTONDOWN && (form() == CBS_DROPDOWNLIST || (p.x >= a.left && p.x < a.right)))
                drop(!dropped_);
            return 0;
        }
        // In a simple box the list lies in the same window, so the field's height comes off to
        // give a y from the list's top.
        if (form() == CBS_SIMPLE)
            listClick(p.y - fieldH_, msg == WM_LBUTTONDBLCLK);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (listShown())
            listWheel((short)HIWORD(w));
        return 0;
    case WM_DESTROY:
        // Cleans up directly instead of calling drop(), so the parent gets no CBN_CLOSEUP from a
        // box being destroyed.
        if (droppedCombo == this)
            droppedCombo = nullptr;
        if (popup_ && popup_->m_hWnd)
            popup_->DestroyWindow();
        popup_.reset();
        dropped_ = false;
        return CWnd::WindowProc(msg, w, l);
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

void CComboBox::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    bool enabled = IsWindowEnabled();
    RECT field {0, 0, c.right, fieldH_};
    dc->FillSolidRect(field, enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    dc->FrameRect3d(field, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT a = ArrowRect();
    if (a.right > a.left) {
        dc->FillSolidRect(a, GetSysColor(COLOR_BTNFACE));
        dc->FrameRect3d(a, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        // a small triangle pointing down
        int cx = (int)(a.left + a.right) / 2, cy = (int)(a.top + a.bottom) / 2 - 2;
        // Four lines, each starting one pixel further in at both ends, from 7 across down to 1.
        for (int k = 0; k < 4; k++)
            dc->DrawLine(cx - 3 + k, cy + k, cx + 4 - k, cy + k, GetSysColor(COLOR_BTNTEXT));
    }
    // With an edit field the text is drawn by that child window; here the current entry is drawn,
    // highlighted only while the box has the focus.
    if (!edit_) {
        bool focused = GetFocus() == this;
        RECT t {2, 2, a.left - 1, fieldH_ - 2};
        if (focused && cur_ >= 0)
            dc->FillSolidRect(t, GetSysColor(COLOR_HIGHLIGHT));
        dc->DrawText(GetLBText(cur_).c_str(), RECT {t.left + 2, t.top, t.right, t.bottom}, DT_NOPREFIX,
                     focused && cur_ >= 0 ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    }
    if (form() == CBS_SIMPLE)
        paintList(dc, RECT {0, fieldH_, c.right, c.bottom});
}

// Serves both the pop-up and the lower part of a simple box, so rows are placed from the rectangle
// given. Their edge and spacing must stay the same as in EntryRect() and listClick().
void CComboBox::paintList(CDC *dc, const RECT &list)
{
    dc->FillSolidRect(list, GetSysColor(COLOR_WINDOW));
    dc->FrameRect3d(list, RGB(0, 0, 0), RGB(0, 0, 0));
    for (int i = top_; i < (int)items_.size() && i < top_ + visibleRows(); i++) {
        int y = (int)list.top + 2 + (i - top_) * rowHeight();
        RECT r {list.left + 2, y, list.right - 2, y + rowHeight()};
        COLORREF tc = GetSysColor(COLOR_WINDOWTEXT);
        if (i == cur_) {
            dc->FillSolidRect(r, GetSysColor(COLOR_HIGHLIGHT));
            tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        dc->DrawText(items_[i].text.c_str(), RECT {r.left + 2, r.top, r.right, r.bottom}, DT_NOPREFIX, tc);
    }
}
