// Menus, the menu bar, pop-up menu tracking, accelerators and the input
// path shared by the X backend and the injected events of tests.
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_set>

using namespace winapi::detail;

static std::unordered_set<HMENU> liveMenus;

static bool menuOk(HMENU m) { return m && liveMenus.count(m) && m->alive; }

HMENU CreateMenu()
{
    auto *m = new MenuRec;
    liveMenus.insert(m);
    return m;
}
HMENU CreatePopupMenu()
{
    HMENU m = CreateMenu();
    m->popup = true;
    return m;
}
BOOL DestroyMenu(HMENU m)
{
    if (!menuOk(m))
        return FALSE;
    for (auto &i : m->items)
        if (i.sub)
            DestroyMenu(i.sub);
    m->alive = false;
    m->items.clear();
    liveMenus.erase(m);
    return TRUE;
}
BOOL IsMenu(HMENU m) { return menuOk(m); }

// position of an item by position or by command id (searching submenus)
static bool locate(HMENU m, UINT item, UINT flags, HMENU &holder, int &pos)
{
    if (!menuOk(m))
        return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return false;
        holder = m;
        pos = (int)item;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); i++) {
        if (!(m->items[i].flags & (MF_POPUP | MF_SEPARATOR)) && m->items[i].id == item) {
            holder = m;
            pos = (int)i;
            return true;
        }
        if (m->items[i].sub && locate(m->items[i].sub, item, flags, holder, pos))
            return true;
    }
    return false;
}

BOOL InsertMenu(HMENU m, UINT pos, UINT flags, UINT_PTR idOrSub, const char *text)
{
    if (!menuOk(m))
        return FALSE;
    MenuItem it;
    it.flags = flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_POPUP)
        it.sub = (HMENU)idOrSub;
    else if (!(flags & MF_SEPARATOR))
        it.id = (UINT)idOrSub;
    if (text && !(flags & MF_SEPARATOR))
        it.text = text;
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (pos != (UINT)-1 && pos < at)
            at = pos;
    } else if (pos != (UINT)-1) {
        HMENU h;
        int p;
        if (locate(m, pos, 0, h, p) && h == m)
            at = (size_t)p;
    }
    m->items.insert(m->items.begin() + (long)at, it);
    return TRUE;
}
BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR idOrSub, const char *text)
{
    return InsertMenu(m, (UINT)-1, flags | MF_BYPOSITION, idOrSub, text);
}
BOOL RemoveMenu(HMENU m, UINT item, UINT flags)
{
    HMENU h;
    int p;
    if (!locate(m, item, flags, h, p))
        return FALSE;
    h->items.erase(h->items.begin() + p);
    return TRUE;
}
BOOL DeleteMenu(HMENU m, UINT item, UINT flags)
{
    HMENU h;
    int p;
    if (!locate(m, item, flags, h, p))
        return FALSE;
    HMENU sub = h->items[p].sub;
    h->items.erase(h->items.begin() + p);
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}
int GetMenuItemCount(HMENU m) { return menuOk(m) ? (int)m->items.size() : -1; }
int GetMenuString(HMENU m, UINT item, char *buf, int max, UINT flags)
{
    HMENU h;
    int p;
    if (!locate(m, item, flags, h, p)) {
        if (buf && max > 0)
            buf[0] = 0;
        return 0;
    }
    const std::string &t = h->items[p].text;
    if (buf && max > 0) {
        size_t n = std::min((size_t)max - 1, t.size());
        memcpy(buf, t.data(), n);
        buf[n] = 0;
        return (int)n;
    }
    return (int)t.size();
}
HMENU GetSubMenu(HMENU m, int pos)
{
    if (!menuOk(m) || pos < 0 || pos >= (int)m->items.size())
        return nullptr;
    return m->items[pos].sub;
}
UINT GetMenuItemID(HMENU m, int pos)
{
    if (!menuOk(m) || pos < 0 || pos >= (int)m->items.size())
        return (UINT)-1;
    if (m->items[pos].sub)
        return (UINT)-1;
    return m->items[pos].id;
}
UINT GetMenuState(HMENU m, UINT item, UINT flags)
{
    HMENU h;
    int p;
    if (!locate(m, item, flags, h, p))
        return (UINT)-1;
    const MenuItem &it = h->items[p];
    UINT s = it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP);
    if (it.sub)
        s |= (UINT)GetMenuItemCount(it.sub) << 8;
    return s;
}
UINT EnableMenuItem(HMENU m, UINT item, UINT flags)
{
    HMENU h;
    int p;
    if (!locate(m, item, flags, h, p))
        return (UINT)-1;
    UINT old = h->items[p].flags & (MF_GRAYED | MF_DISABLED);
    h->items[p].flags = (h->items[p].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}
DWORD CheckMenuItem(HMENU m, UINT item, UINT flags)
{
    HMENU h;
    int p;
    if (!locate(m, item, flags, h, p))
        return (DWORD)-1;
    DWORD old = h->items[p].flags & MF_CHECKED;
    h->items[p].flags = (h->items[p].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}
BOOL GetMenuItemInfo(HMENU m, UINT item, BOOL byPos, MENUITEMINFO *mi)
{
    HMENU h;
    int p;
    if (!mi || !locate(m, item, byPos ? (UINT)MF_BYPOSITION : 0u, h, p))
        return FALSE;
    const MenuItem &it = h->items[p];
    if (mi->fMask & MIIM_TYPE) {
        mi->fType = (it.flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
        if (mi->dwTypeData && mi->cch > 0) {
            size_t n = std::min((size_t)mi->cch - 1, it.text.size());
            memcpy(mi->dwTypeData, it.text.data(), n);
            mi->dwTypeData[n] = 0;
        }
        mi->cch = (UINT)it.text.size();
    }
    if (mi->fMask & MIIM_DATA)
        mi->dwItemData = it.data;
    if (mi->fMask & MIIM_ID)
        mi->wID = it.id;
    if (mi->fMask & MIIM_SUBMENU)
        mi->hSubMenu = it.sub;
    if (mi->fMask & MIIM_STATE)
        mi->fState = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    return TRUE;
}
BOOL SetMenuItemInfo(HMENU m, UINT item, BOOL byPos, const MENUITEMINFO *mi)
{
    HMENU h;
    int p;
    if (!mi || !locate(m, item, byPos ? (UINT)MF_BYPOSITION : 0u, h, p))
        return FALSE;
    MenuItem &it = h->items[p];
    if (mi->fMask & MIIM_DATA)
        it.data = mi->dwItemData;
    if ((mi->fMask & MIIM_TYPE) && mi->dwTypeData && !(mi->fType & MFT_SEPARATOR))
        it.text = mi->dwTypeData;
    return TRUE;
}

// ---------------------------------------------------------------- accelerators
static std::unordered_set<HACCEL> liveAccels;
HACCEL CreateAcceleratorTable(const ACCEL *a, int n)
{
    if (!a || n <= 0)
        return nullptr;
    auto *t = new AccelRec;
    t->entries.assign(a, a + n);
    liveAccels.insert(t);
    return t;
}
BOOL DestroyAcceleratorTable(HACCEL t)
{
    if (!t || !liveAccels.count(t))
        return FALSE;
    liveAccels.erase(t);
    delete t;
    return TRUE;
}
short GetKeyState(int vk)
{
    UINT m = modifiers();
    bool down = (vk == VK_SHIFT && (m & FSHIFT)) || (vk == VK_CONTROL && (m & FCONTROL)) || (vk == VK_MENU && (m & FALT));
    return down ? (short)0x8000 : 0;
}
int TranslateAccelerator(HWND w, HACCEL t, MSG *msg)
{
    if (!t || !liveAccels.count(t) || !msg || !IsWindow(w))
        return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return 0;
    UINT mods = modifiers() & (FSHIFT | FCONTROL | FALT);
    for (const ACCEL &a : t->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam)
            continue;
        if ((UINT)(a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods)
            continue;
        SendMessage(w, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// The shortcut shown at the right of a menu item: the text after a tab in
// the item's own text, else the keys of an accelerator that sends the
// item's command ("Ctrl+Shift+F5"), else nothing.
static std::string shortcutText(const MenuItem &it)
{
    size_t tab = it.text.find('\t');
    if (tab != std::string::npos)
        return it.text.substr(tab + 1);
    if (it.sub || (it.flags & MF_SEPARATOR) || !it.id)
        return "";
    static const struct { UINT vk; const char *name; } names[] = {
        {VK_BACK, "Backspace"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
        {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
        {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
        {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"},
    };
    for (HACCEL t : liveAccels)
        for (const ACCEL &a : t->entries) {
            if (a.cmd != it.id)
                continue;
            std::string s;
            if (a.fVirt & FCONTROL)
                s += "Ctrl+";
            if (a.fVirt & FSHIFT)
                s += "Shift+";
            if (a.fVirt & FALT)
                s += "Alt+";
            std::string key;
            for (auto &n : names)
                if (n.vk == a.key)
                    key = n.name;
            if (key.empty() && (a.fVirt & FVIRTKEY) && a.key >= VK_F1 && a.key < VK_F1 + 24)
                key = "F" + std::to_string(a.key - VK_F1 + 1);
            if (key.empty())
                key = std::string(1, (char)toupper(a.key & 0xFF));
            return s + key;
        }
    return "";
}

// The key of a text's mnemonic, the letter or digit after its first single
// "&" ("&File" is F, "Save &As" A, "&&" none), as its virtual key; 0 when the
// text marks none.
UINT winapi::detail::mnemonicKey(const std::string &text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&')
            continue;
        unsigned char c = (unsigned char)text[i + 1];
        if (c == '&') {
            i++;
            continue;
        }
        if (isalnum(c))
            return (UINT)toupper(c);
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- pop-up tracking
namespace {
class PopupWnd : public CWnd {
public:
    HMENU menu = nullptr;
    // the item position chosen; below 0 how the menu ended without one
    static constexpr int kBack = -3, kPrevBarMenu = -4, kNextBarMenu = -5, kCloseSub = -6;
    int chosen = -1;  // item position, -2 cancelled
    int depth = 0;    // 0 the first menu of a chain, 1 its submenu, ...
    bool fromBar = false;  // the chain hangs from a menu bar
    int hot = -1;     // the item the pointer or the arrow keys are on
    int openSub = -1; // the item whose submenu is up beside this menu
    bool chosenByKey = false;
    std::vector<RECT> rows;
    bool choosable(int i) const
    {
        return i >= 0 && i < (int)rows.size() && i < (int)menu->items.size() &&
               !(menu->items[i].flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
    }
    int rowAt(CPoint p) const
    {
        for (size_t i = 0; i < rows.size(); i++)
            if (CRect(rows[i]).PtInRect(p))
                return (int)i;
        return -1;
    }
    void setHot(int i)
    {
        if (i == hot)
            return;
        hot = i;
        Invalidate();
    }
    // the next choosable item from `from` in steps of `dir`, round the ends
    int step(int from, int dir) const
    {
        int n = (int)rows.size();
        for (int k = 1; k <= n; k++) {
            int i = ((from + dir * k) % n + n) % n;
            if (from < 0 && dir < 0)
                i = ((n - k) % n + n) % n;
            if (choosable(i))
                return i;
        }
        return -1;
    }
    void OnPaint(CDC *dc) override
    {
        RECT cr;
        GetClientRect(&cr);
        dc->FillSolidRect(cr, GetSysColor(COLOR_BTNFACE));
        dc->FrameRect3d(cr, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        for (size_t i = 0; i < rows.size() && i < menu->items.size(); i++) {
            const MenuItem &it = menu->items[i];
            RECT r = rows[i];
            if (it.flags & MF_SEPARATOR) {
                dc->DrawLine(r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2,
                             GetSysColor(COLOR_BTNSHADOW));
                continue;
            }
            COLORREF c = (it.flags & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
            if ((int)i == hot) {
                dc->FillSolidRect(RECT {r.left, r.top, r.right, r.bottom}, GetSysColor(COLOR_HIGHLIGHT));
                c = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            if (it.flags & MF_CHECKED)
                dc->DrawText("*", RECT {r.left + 2, r.top, r.left + 16, r.bottom}, 0, c);
            dc->DrawText(it.text.substr(0, it.text.find('\t')).c_str(), RECT {r.left + 18, r.top, r.right - 4, r.bottom},
                         0, c);
            // the shortcut right-aligned, clear of a submenu's arrow
            std::string keys = shortcutText(it);
            if (!keys.empty())
                dc->DrawText(keys.c_str(), RECT {r.left + 18, r.top, r.right - 16, r.bottom}, 2 | DT_NOPREFIX, c);
            if (it.sub)
                dc->DrawText(">", RECT {r.right - 14, r.top, r.right - 2, r.bottom}, 0, c);
        }
    }
    void OnLButtonDown(UINT, CPoint p) override
    {
        int i = rowAt(p);
        if (i < 0)
            chosen = -2;
        else if (choosable(i))
            chosen = i;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != WM_MOUSEMOVE)
            return CWnd::WindowProc(msg, w, l);
        // The pointer highlights the item it is on, and an item with a
        // submenu opens it, as a desktop's menus do; onto another item of
        // this menu, a submenu that is up closes (and that item's own
        // opens). Over a separator or a greyed item an open submenu stays.
        int i = rowAt(CPoint((short)LOWORD(l), (short)HIWORD(l)));
        int on = choosable(i) ? i : -1;
        if (openSub >= 0 && (on < 0 || on == openSub))
            return 0;
        setHot(on);
        if (on >= 0 && menu->items[on].sub)
            chosen = on;
        else if (openSub >= 0)
            chosen = kCloseSub;
        return 0;
    }
    // The keys of an open menu: the arrows and Home and End move the
    // highlight over the items that can be chosen, Return or Space (or
    // Right on an item with a submenu) chooses it, an item's mnemonic
    // letter chooses that item. Escape, and Left, close a submenu alone and
    // give the keys back to its parent menu; Escape on the first menu of
    // the chain closes it. In a menu that hangs from the menu bar, Left (on
    // its first level) and Right (on an item without a submenu) go on to the
    // neighbouring menu of the bar, as a desktop's menus do.
    void OnKeyDown(UINT vk, UINT, UINT) override
    {
        switch (vk) {
        case VK_ESCAPE: chosen = depth > 0 ? kBack : -2; return;
        case VK_LEFT:
            if (depth > 0)
                chosen = kBack;
            else if (fromBar)
                chosen = kPrevBarMenu;
            return;
        case VK_DOWN: setHot(step(hot, 1)); return;
        case VK_UP: setHot(step(hot, -1)); return;
        case VK_HOME: setHot(step(-1, 1)); return;
        case VK_END: setHot(step(-1, -1)); return;
        case VK_RETURN:
        case VK_SPACE:
            if (choosable(hot))
                chosen = hot;
            break;
        case VK_RIGHT:
            if (choosable(hot) && menu->items[hot].sub)
                chosen = hot;
            else if (fromBar)
                chosen = kNextBarMenu;
            break;
        default:
            for (size_t i = 0; i < menu->items.size() && i < rows.size(); i++)
                if (choosable((int)i) && mnemonicKey(menu->items[i].text) == vk) {
                    chosen = (int)i;
                    break;
                }
            break;
        }
        chosenByKey = chosen >= 0;
    }
};
bool trackingPopup = false;
bool openedByKey = false;  // the menu to open comes from a key: its first item starts highlighted
bool openingFromBar = false;  // the menu to open hangs from a menu bar
int barStep = 0;  // how the last menu of the bar ended: -1 or 1 on to that neighbour, else 0

// an answer names an item by command id or by its text, searched in submenus too
UINT resolveAnswer(HMENU m, const std::string &a)
{
    char *end = nullptr;
    unsigned long n = strtoul(a.c_str(), &end, 0);
    if (!a.empty() && end && !*end)
        return (UINT)n;
    for (auto &it : m->items) {
        if (!it.sub && !(it.flags & MF_SEPARATOR) && it.text == a)
            return it.id;
        if (it.sub)
            if (UINT r = resolveAnswer(it.sub, a))
                return r;
    }
    return 0;
}
}  // namespace

namespace winapi::detail {
bool popupActive() { return trackingPopup; }
}

// How a tracked menu ended: the command chosen (0 none), or `back` to its
// parent menu, or `bar` -1 or 1 on to that neighbour in the menu bar.
namespace {
struct MenuEnd {
    UINT id = 0;
    bool back = false;
    int bar = 0;
};
}  // namespace

// `fromKey`: opened from the keyboard, the menu starts on its first item.
// A submenu opens while its parent stays up, so that closing it alone
// leaves the parent where it was; `parent` is that menu, whose own choice
// (a click on it meanwhile) ends this one.
static MenuEnd trackInteractive(HMENU m, int x, int y, HWND owner, bool fromKey, PopupWnd *parent = nullptr)
{
    if (!haveDisplay())
        return {};
    auto *pw = new PopupWnd;
    pw->menu = m;
    pw->depth = parent ? parent->depth + 1 : 0;
    pw->fromBar = parent ? parent->fromBar : openingFromBar;
    HFONT f = defaultFont();
    int wdt = 60, y0 = 2;
    for (auto &it : m->items) {
        int h = (it.flags & MF_SEPARATOR) ? 8 : fontHeight(f) + 6;
        pw->rows.push_back(RECT {2, y0, 0, y0 + h});
        std::string keys = shortcutText(it);
        wdt = std::max(wdt, textWidth(f, it.text.substr(0, it.text.find('\t'))) + 40 +
                                (keys.empty() ? 0 : textWidth(f, keys) + 24));
        y0 += h;
    }
    for (auto &r : pw->rows)
        r.right = wdt - 2;
    // on the screen whole: a menu that would run past an edge moves back
    // from it (a submenu of a low item, one opened near the screen's corner)
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (sw > 0 && x + wdt > sw)
        x = std::max(0, sw - wdt);
    if (sh > 0 && y + y0 + 2 > sh)
        y = std::max(0, sh - (y0 + 2));
    if (fromKey)
        pw->hot = pw->step(-1, 1);
    RECT rc {x, y, x + wdt, y + y0 + 2};
    // a submenu is owned by its parent menu, which is made active again when
    // the submenu goes, staying above the window the chain belongs to
    pw->CreateEx(0, "#32768", "", WS_POPUP, rc, parent ? (CWnd *)parent : CWnd::FromHandle(owner), 0);
    pw->ShowWindow(SW_SHOWNA);
    HWND prevFocus = GetFocus();
    pw->SetFocus();
    trackingPopup = true;
    MenuEnd end;
    for (;;) {
        winapi::runModal([&] {
            return pw->chosen != -1 || !IsWindow(pw->m_hWnd) || (parent && parent->chosen != -1);
        });
        int c = pw->chosen;
        if (c == PopupWnd::kBack) {
            end.back = true;
            break;
        }
        if (c == PopupWnd::kPrevBarMenu || c == PopupWnd::kNextBarMenu) {
            end.bar = c == PopupWnd::kPrevBarMenu ? -1 : 1;
            break;
        }
        if (c == PopupWnd::kCloseSub) {
            pw->chosen = -1;  // the pointer went on to an item without a submenu
            continue;
        }
        if (c < 0 || !IsWindow(pw->m_hWnd))
            break;  // cancelled, or the parent was chosen from meanwhile
        const MenuItem &it = m->items[c];
        if (!it.sub) {
            end.id = it.id;
            break;
        }
        // a submenu opens beside its item, its first row level with it
        RECT wr;
        pw->GetWindowRect(&wr);
        bool byKey = pw->chosenByKey;
        pw->chosen = -1;
        pw->chosenByKey = false;
        pw->openSub = c;
        pw->hot = c;
        pw->Invalidate();
        MenuEnd s = trackInteractive(it.sub, wr.right, (int)(wr.top + pw->rows[c].top - 2), owner,
                                     byKey, pw);
        pw->openSub = -1;
        if (!IsWindow(pw->m_hWnd))
            break;
        if (pw->chosen != -1)
            continue;  // this menu was clicked while the submenu was up
        if (s.back) {
            // back here, on the item that opened the submenu
            pw->hot = c;
            pw->Invalidate();
            continue;
        }
        end = s;
        break;
    }
    if (!parent)
        trackingPopup = false;
    pw->DestroyWindow();
    delete pw;
    if (IsWindow(prevFocus))
        CWnd::FromHandle(prevFocus)->SetFocus();
    return end;
}

BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT *)
{
    if (!menuOk(m))
        return FALSE;
    if (IsWindow(owner))
        SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)m, 0);
    UINT id = 0;
    std::string a;
    if (winapi::takeAnswer("popup", a))
        id = resolveAnswer(m, a);
    else {
        MenuEnd end = trackInteractive(m, x, y, owner, openedByKey);
        id = end.id;
        barStep = end.bar;
    }
    if (flags & TPM_RETURNCMD)
        return (BOOL)id;
    if (id && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, id, 0);
    return id != 0;
}

// ---------------------------------------------------------------- menu bar
namespace winapi::detail {
void paintMenuBar(HWND top, CDC &dc, const RECT &bar)
{
    dc.FillSolidRect(bar, GetSysColor(COLOR_BTNFACE));
    dc.DrawLine(bar.left, bar.bottom - 1, bar.right, bar.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
    top->menuItemRects.clear();
    if (!menuOk(top->menu))
        return;
    dc.font_ = defaultFont();
    int x = 4;
    for (auto &it : top->menu->items) {
        std::string t;
        for (char c : it.text)
            if (c != '&')
                t += c;
        int w = textWidth(dc.font_, t) + 14;
        RECT r {x, bar.top, x + w, bar.bottom - 1};
        top->menuItemRects.push_back(r);
        if (!(it.flags & MF_SEPARATOR))
            dc.DrawText(it.text.c_str(), r, 1, (it.flags & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
        x += w;
    }
}

// Item i of the menu bar acted on, by a click or its mnemonic key: a
// command item sends its command, a submenu opens under it with its items'
// states brought up to date.
static void openBarItem(HWND top, size_t i)
{
    CWnd *frame = top->obj;
    MenuItem it = top->menu->items[i];
    if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))
        return;
    if (!it.sub) {
        PostMessage(top, WM_COMMAND, it.id, 0);
        return;
    }
    for (size_t k = 0; k < it.sub->items.size(); k++) {
        MenuItem &s = it.sub->items[k];
        if (s.sub || (s.flags & MF_SEPARATOR) || !frame)
            continue;
        CCmdUI ui;
        ui.m_nID = s.id;
        ui.m_pMenu = it.sub;
        ui.m_nIndex = (UINT)k;
        frame->OnUpdateCommand(&ui);
        if (ui.m_bEnableChanged)
            s.flags = (s.flags & ~(MF_GRAYED | MF_DISABLED)) | (ui.enabled ? 0u : (UINT)(MF_GRAYED | MF_DISABLED));
        if (ui.checked >= 0)
            s.flags = (s.flags & ~MF_CHECKED) | (ui.checked ? (UINT)MF_CHECKED : 0u);
    }
    int left = i < top->menuItemRects.size() ? (int)top->menuItemRects[i].left : 0;
    openingFromBar = true;
    barStep = 0;
    TrackPopupMenu(it.sub, TPM_LEFTALIGN, top->rect.left + left, top->rect.top + GetSystemMetrics(SM_CYMENU), 0, top,
                   nullptr);
    openingFromBar = false;
}

// The menu bar's nearest item from `i` in steps of `dir` (round the ends)
// that opens a menu; -1 when there is none.
static int barMenuFrom(HWND top, int i, int dir)
{
    int n = (int)top->menu->items.size();
    for (int k = 1; k <= n; k++) {
        int j = (((i + dir * k) % n) + n) % n;
        const MenuItem &it = top->menu->items[j];
        if (it.sub && !(it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)))
            return j;
    }
    return -1;
}

// Item i of the menu bar opened (`byKey`: from the keyboard, on its first
// item); Left and Right in its menu go on to the neighbouring menus, each
// opened on its first item, until one ends.
static void openBarItems(HWND top, size_t i, bool byKey)
{
    for (int at = (int)i; at >= 0 && isLive(top) && menuOk(top->menu); byKey = true) {
        openedByKey = byKey;
        openBarItem(top, (size_t)at);
        openedByKey = false;
        int dir = barStep;
        barStep = 0;
        if (!dir || !isLive(top) || !menuOk(top->menu))
            break;
        at = barMenuFrom(top, at, dir);
    }
}

bool menuBarClick(HWND top, int x, int y)
{
    if (!menuOk(top->menu) || y < 0 || y >= GetSystemMetrics(SM_CYMENU))
        return false;
    for (size_t i = 0; i < top->menuItemRects.size() && i < top->menu->items.size(); i++)
        if (CRect(top->menuItemRects[i]).PtInRect(CPoint(x, y))) {
            openBarItems(top, i, false);
            break;
        }
    return true;
}

bool menuBarKey(HWND top, UINT vk)
{
    if (!isLive(top) || !menuOk(top->menu))
        return false;
    for (size_t i = 0; i < top->menu->items.size(); i++)
        if (mnemonicKey(top->menu->items[i].text) == vk) {
            openBarItems(top, i, true);
            return true;
        }
    return false;
}

// F10 opens the menu bar's first menu, as on a desktop.
static bool menuBarF10(HWND top)
{
    if (!isLive(top) || !menuOk(top->menu) || top->menu->items.empty())
        return false;
    int first = barMenuFrom(top, -1, 1);
    if (first >= 0)
        openBarItems(top, (size_t)first, true);
    return true;
}

// ---------------------------------------------------------------- input path
static HWND hitChild(HWND w, int x, int y)  // x, y in top coordinates
{
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        HWND c = *it;
        if (!isLive(c) || !(c->style & WS_VISIBLE))
            continue;
        RECT cr = clientRectInTop(c);
        RECT in = clientInsets(c);
        RECT wr {cr.left - in.left, cr.top - in.top, cr.right + in.right, cr.bottom + in.bottom};
        if (x >= wr.left && x < wr.right && y >= wr.top && y < wr.bottom)
            return hitChild(c, x, y);
    }
    return w;
}

static HWND pressed = nullptr;

void deliverClick(HWND top, int x, int y, int button, bool press)
{
    if (!isLive(top))
        return;
    POINT scr {top->rect.left + x, top->rect.top + y};
    if (press)
        tipHide();
    if (trackingPopup && top->cls != "#32768") {
        if (press)  // a click elsewhere ends the pop-up
            for (HWND t : winapi::topLevelWindows())
                if (t->cls == "#32768" && t->obj)
                    static_cast<PopupWnd *>(t->obj)->chosen = -2;
        return;
    }
    HWND w = isLive(captureWnd) && !press ? captureWnd : hitChild(top, x, y);
    if (press)
        comboPressed(w);
    // a window disabled by a modal dialog, or any disabled ancestor, takes no input
    for (HWND a = w; a; a = a->parent)
        if (a->style & WS_DISABLED)
            return;
    if (button == 4 || button == 5) {
        // the wheel turns the window under the pointer, a notch a press
        if (press && isLive(w))
            SendMessage(w, WM_MOUSEWHEEL, MAKEWPARAM(buttonKeys, button == 4 ? 120 : -120), MAKELPARAM(scr.x, scr.y));
        return;
    }
    // a pop-up that must leave the focus where it is (a combo box's open
    // list) takes the click without becoming the active window
    if (press && top->obj && !trackingPopup && (top->style & WS_VISIBLE) && !(top->exStyle & WS_EX_NOACTIVATE))
        top->obj->SetActiveWindow();
    if (press)
        for (HWND a = w; isLive(a) && !isTop(a); a = a->parent)
            SendMessage(a, WM_MOUSEACTIVATE, (WPARAM)top, 0);
    if (!isLive(w))
        return;
    RECT cr = clientRectInTop(w);
    int cx = x - cr.left, cy = y - cr.top;
    // the window holding the capture gets the button wherever it is
    bool captured = w == captureWnd;
    bool nonClient = !captured && (cx < 0 || cy < 0 || cx >= cr.right - cr.left || cy >= cr.bottom - cr.top);
    // a second press on the same spot of the same window soon after the
    // first is also a double click, sent once the press has been handled
    static HWND lastPress = nullptr;
    static POINT lastPressAt {0, 0};
    static long long lastPressMs = 0;
    static bool lastFromX = false;  // times of X events and of the layer's clock do not mix
    bool dbl = false;
    if (press && button == 1) {
        bool fromX = buttonTime >= 0;
        long long now = fromX ? buttonTime : nowMs();
        dbl = w == lastPress && fromX == lastFromX && now - lastPressMs >= 0 && now - lastPressMs <= 500 &&
              std::abs(scr.x - lastPressAt.x) <= 4 && std::abs(scr.y - lastPressAt.y) <= 4;
        lastPress = dbl ? nullptr : w;
        lastPressAt = scr;
        lastPressMs = now;
        lastFromX = fromX;
    }
    if (nonClient) {
        if (press && isTop(w) && menuBarClick(w, x, y - (cr.top - clientInsets(w).top)))
            return;
        if (press && button == 1) {
            SendMessage(w, WM_NCLBUTTONDOWN, 0, MAKELPARAM(scr.x, scr.y));
            if (dbl && isLive(w))
                SendMessage(w, WM_NCLBUTTONDBLCLK, 0, MAKELPARAM(scr.x, scr.y));
        }
        return;
    }
    LPARAM pt = MAKELPARAM(cx, cy);
    if (button == 1) {
        if (press) {
            pressed = w;
            SendMessage(w, WM_LBUTTONDOWN, buttonKeys | MK_LBUTTON, pt);
            if (dbl && isLive(w))
                SendMessage(w, WM_LBUTTONDBLCLK, buttonKeys | MK_LBUTTON, pt);
        } else {
            SendMessage(w, WM_LBUTTONUP, buttonKeys, pt);
            pressed = nullptr;
        }
    } else if (button == 2) {
        // (the middle button pastes what the user selected last)
        SendMessage(w, press ? WM_MBUTTONDOWN : WM_MBUTTONUP, buttonKeys, pt);
    } else if (button == 3) {
        if (press)
            SendMessage(w, WM_RBUTTONDOWN, 0, pt);
        else {
            SendMessage(w, WM_RBUTTONUP, 0, pt);
            if (isLive(w))
                SendMessage(w, WM_CONTEXTMENU, (WPARAM)w, MAKELPARAM(scr.x, scr.y));
        }
    }
}

void deliverMotion(HWND top, int x, int y)
{
    if (!isLive(top))
        return;
    // while a menu is open only the menu follows the pointer
    if (trackingPopup) {
        if (top->cls == "#32768" && top->obj)
            SendMessage(top, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        return;
    }
    notePointerTop(top);
    HWND w = isLive(captureWnd) ? captureWnd : hitChild(top, x, y);
    if (!isLive(w))
        return;
    RECT cr = clientRectInTop(w);
    // no tip while a button is held (a drag) or the mouse is captured
    if (isLive(pressed) || isLive(captureWnd))
        tipHide();
    else
        tipPointer(w, POINT {x - cr.left, y - cr.top}, POINT {top->rect.left + x, top->rect.top + y});
    SendMessage(w, WM_MOUSEMOVE, buttonKeys, MAKELPARAM(x - cr.left, y - cr.top));
}

// The control inside `w` whose text marks `vk` as its mnemonic, visible and
// enabled, the first in the order the controls were made.
static HWND mnemonicOwner(HWND w, UINT vk)
{
    for (HWND c : w->children) {
        if (!isLive(c) || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
            continue;
        if (mnemonicKey(c->text) == vk)
            return c;
        if (HWND inner = mnemonicOwner(c, vk))
            return inner;
    }
    return nullptr;
}

// A mnemonic key acts on the control that shows it underlined: a button is
// clicked (a box flips), a label or a group box hands the focus to the
// control made after it, as a form's "&Name:" does to its field. Alt with
// the letter always; the letter alone while the focus is on a button,
// which takes no typed text. Else Alt and the letter open the menu bar's
// item. False when the key is no mnemonic there.
static bool mnemonicPressed(HWND focus, UINT vk, UINT mods)
{
    if ((mods & FCONTROL) || !((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
        return false;
    bool onButton = focus->cls == "BUTTON" || dynamic_cast<CButton *>(focus->obj);
    if (!(mods & FALT) && !onButton && !isTop(focus))
        return false;
    HWND top = topOf(focus);
    if (HWND c = mnemonicOwner(top, vk)) {
        auto *b = dynamic_cast<CButton *>(c->obj);
        if (b && (b->GetStyle() & BS_TYPEMASK) != BS_GROUPBOX) {
            b->SetFocus();
            b->SendMessage(BM_CLICK, 0, 0);
            return true;
        }
        HWND p = c->parent;
        auto at = std::find(p->children.begin(), p->children.end(), c);
        for (auto it = at + 1; it != p->children.end(); ++it) {
            HWND n = *it;
            if (isLive(n) && (n->style & WS_VISIBLE) && !(n->style & WS_DISABLED) && (n->style & WS_TABSTOP) &&
                n->obj) {
                n->obj->SetFocus();
                if (auto *e = dynamic_cast<CEdit *>(n->obj))
                    e->SetSel(0, -1);
                break;
            }
        }
        return true;
    }
    return (mods & FALT) && menuBarKey(top, vk);
}

void deliverKey(HWND focus, UINT vk, UINT mods, const std::string &chars)
{
    if (!isLive(focus))
        return;
    tipHide();
    keyMods = mods;
    MSG m {focus, (mods & FALT) ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN, vk, 0, 0, {0, 0}};
    bool consumed = false;
    for (HWND w = focus; isLive(w) && !consumed; w = isTop(w) ? nullptr : w->parent)
        if (w->obj && w->obj->PreTranslateMessage(&m))
            consumed = true;
    if (!consumed && isLive(focus) && vk == VK_F1 && !(mods & (FSHIFT | FCONTROL | FALT))) {
        // F1 asks for help on the focused window; unanswered, it rises to the parents
        HELPINFO hi {sizeof(HELPINFO), 1, focus->id, focus, 0, {0, 0}};
        SendMessage(focus, WM_HELP, 0, (LPARAM)&hi);
        consumed = true;
    }
    if (!consumed && isLive(focus) && mnemonicPressed(focus, vk, mods))
        consumed = true;
    if (!consumed && isLive(focus) && vk == VK_F10 && !(mods & (FSHIFT | FCONTROL | FALT)) && !trackingPopup)
        consumed = menuBarF10(topOf(focus));
    if (!consumed && isLive(focus)) {
        SendMessage(focus, m.message, vk, 0);
        for (unsigned char c : chars)
            if (isLive(focus))
                SendMessage(focus, WM_CHAR, c, 0);
    }
    keyMods = 0;
}
}  // namespace winapi::detail

namespace winapi {
void injectClick(HWND w, int x, int y, bool right)
{
    HWND top = topLevelOf(w);
    if (!top)
        return;
    RECT c = clientRectInTop(w);
    deliverClick(top, c.left + x, c.top + y, right ? 3 : 1, true);
    if (isLive(top))
        deliverClick(top, c.left + x, c.top + y, right ? 3 : 1, false);
}
void injectKey(HWND focus, UINT vk, UINT mods)
{
    std::string chars;
    if (vk == VK_RETURN) chars = "\r";
    else if (vk == VK_ESCAPE) chars = "\x1b";
    else if (vk == VK_BACK) chars = "\b";
    else if (vk == VK_TAB) chars = "\t";
    deliverKey(focus, vk, mods, (mods & (FCONTROL | FALT)) ? std::string() : chars);
}
void injectText(HWND focus, const std::string &text)
{
    for (unsigned char c : text) {
        UINT vk = (c >= 'a' && c <= 'z') ? c - 32 : c;
        deliverKey(focus, vk, (c >= 'A' && c <= 'Z') ? FSHIFT : 0, std::string(1, (char)c));
    }
}
void injectClose(HWND top)
{
    if (isLive(top))
        SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}
}  // namespace winapi
