/*
 * Gives test scripts a Tcl command, wsTest, that drives and inspects the shell's windows from
 * inside the process, and registers three simple control types for them to work on.
 * WinScriptTestSeamCreate installs both; wsTest then looks its first word up in the subCommands
 * table, checks the word count and calls the handler. Most handlers turn a name or a "0x" handle
 * into a window through window(), act through the winapi layer and leave their answer as the
 * interpreter's result. Handlers that queue work often run the layer until idle, so that a script
 * can check the effect on its next line.
 */
#include "seam.h"
#include "winapi/filedialog.h"
#include "winapi/system.h"
#include "winapi/listctrl.h"
#include "winapi/testing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <type_traits>

// ---------------------------------------------------------------- control types
namespace {
// A control that is both a platform window (Base) and the script's helper for it. WindowCreate
// makes the window from the command's options, WindowProc and OnChildNotify turn input into script
// callbacks, and DeleteObject ends window and object together.
template <class Base> class TestControl : public Base, public CWinScriptCtrlHelper {
public:
    // Kept as a bare pointer, like event below, so the text must outlive the control; the
    // factories pass string literals.
    const char *cls;
    // Window styles the control type adds to those from the script's options.
    DWORD extra;
    // Callback name for a click, or null for a type without one. Null also makes WindowProc report
    // typed characters as "editchange".
    const char *event;
    // Settled at compile time from Base. It decides which of two routes reports a click:
    // OnChildNotify for a button, WindowProc for the rest, so that one click never calls back
    // twice.
    static constexpr bool isButton = std::is_base_of_v<CButton, Base>;
    TestControl(const char *c, DWORD x, const char *e) : cls(c), extra(x), event(e) {}
    // the platform button's BN_CLICKED, sent to the dialog on the release of
    // a click (or Space) and reflected here, is the script's buttonclick
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override
    {
        // The notification code is in the high word of w and the control's identifier in the low
        // word, so only the high word is compared.
        if (isButton && msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && event) {
            RouteCallback(event);
            *result = 0;
            // TRUE marks the notification as dealt with; Base is not asked after it, and the
            // callback may have removed the control by now.
            return TRUE;
        }
        // Other notifications, and those of types that are not buttons, keep the platform's own
        // handling.
        return Base::OnChildNotify(msg, w, l, result);
    }
    // Ends the object itself, so it must have been made with new, as the factories do, and the
    // caller must not touch it afterwards.
    void DeleteObject() override
    {
        // There is no window to destroy when creation failed or the window went first. Destroying
        // it before the delete lets its last messages still reach a whole object.
        if (IsWindow(this->m_hWnd))
            this->DestroyWindow();
        // Has to stay the last statement: no member may be read after it.
        delete this;
    }
    // Answers 1 when the window exists and 0 when the common part or the platform refuses it. Type
    // options are turned into style bits before CreateEx, because the styles are handed over
    // there.
    int WindowCreate(CWinScriptCommmadInfo &info) override
    {
        // Runs before the type's own options are read; its 0 ends the creation before any window
        // has been made.
        if (!CWinScriptCtrlHelper::WindowCreate(info))
            return 0;
        CString title;
        ExtractStringValue(info, "-title", &title);
        // Starts at 0 so that the style stays off unless the option sets it.
        int readonly = 0;
        ExtractBoolValue(info, "-readonly", &readonly);
        if (readonly)
            styles_ |= ES_READONLY;
        int isDefault = 0;
        ExtractBoolValue(info, "-default", &isDefault);
        if (isDefault)
            styles_ |= BS_DEFPUSHBUTTON;
        // RECT holds edges, not sizes: position 10,20 with size 100 x 30 becomes 10,20,110,50.
        RECT r {pos_.x, pos_.y, pos_.x + size_.cx, pos_.y + size_.cy};
        if (!this->CreateEx(0, cls, title, styles_ | extra, r, CWnd::FromHandle(parentHwnd_), ctrlId_))
            return 0;
        // From here the helper side knows its window; WindowProc checks hwnd_ before it calls the
        // script back.
        hwnd_ = this->m_hWnd;
        wnd_ = this;
        CFont *f = ChooseFontA();
        // With no font chosen a null handle is passed, which stands for the system's default font.
        // FALSE asks for no redraw.
        this->SetFont(f ? f->m_hObject : nullptr, FALSE);
        return 1;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        // Timers of the control's window belong to the script side, so Base does not see them; the
        // timer's identifier arrives in w.
        if (msg == WM_TIMER) {
            TclOnTimer((unsigned)w);
            return 0;
        }
        // Base goes first, so that the callback already finds the new state, for example the typed
        // character in the edit's text.
        LRESULT r = Base::WindowProc(msg, w, l);
        // the callback may remove this control: it runs last. A button's
        // click comes back from its parent as BN_CLICKED (OnChildNotify).
        if (msg == WM_LBUTTONUP && event && !isButton && IsWindow(hwnd_))
            RouteCallback(event);
        else if (msg == WM_CHAR && !event && IsWindow(hwnd_))
            RouteCallback("editchange");
        // Only the local r is read after the callback, which matters when the script has removed
        // the control meanwhile.
        return r;
    }
};
// The null event is what selects "editchange" for typed characters.
CWinScriptCtrlHelper *newEdit() { return new TestControl<CEdit>("EDIT", WS_BORDER, nullptr); }
CWinScriptCtrlHelper *newButton() { return new TestControl<CButton>("BUTTON", 0, "buttonclick"); }
CWinScriptCtrlHelper *newLabel() { return new TestControl<CStatic>("STATIC", 0, "labelclick"); }
}  // namespace

void WinScriptTestRegisterControls()
{
    // Shared by the whole process: the seam is created per interpreter, but the control types are
    // registered at the first call only.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The returned number identifies the type; the option registrations below use it to tie an
    // option to that type alone.
    unsigned edit = RegisterControl("testedit", newEdit, nullptr);
    unsigned button = RegisterControl("testbutton", newButton, nullptr);
    RegisterControl("testlabel", newLabel, nullptr);
    // an option of one control type only
    WinScriptRegisterOption("controlCreate", edit, "-readonly", OPT_FLAG, 0);
    WinScriptRegisterOption("controlCreate", button, "-default", OPT_FLAG, 0);
}

// ---------------------------------------------------------------- the seam command
// A window or control by name, looked up in the calling interpreter first
// and then in any interpreter: tests drive windows of child interpreters.
static CWinScriptHelper *target(Tcl_Interp *interp, const char *name)
{
    // Splits at the first dot: "main.ok" is control "ok" of window "main", and "main.a.b" is
    // control "a.b". Without a dot, substr up to npos takes the whole name as the window.
    std::string n = name;
    size_t dot = n.find('.');
    std::string win = n.substr(0, dot);
    CWinScriptWndHelper *w = CWinScriptWndHelper::GetTclWndHelper(win.c_str(), interp);
    if (!w)
        w = CWinScriptWndHelper::GetTclWndHelper(win.c_str(), nullptr);
    // Covers two cases: no such window, which answers null, and a name without a control part,
    // which answers the window itself.
    if (!w || dot == std::string::npos)
        return w;
    return w->GetControl(n.substr(dot + 1).c_str());
}
// Accepts the "0x..." form that dump and hwnd answer, so windows without a script name can be
// addressed too. Such a word becomes the handle directly, with no look-up; other words go through
// target().
static HWND hwndOf(Tcl_Interp *interp, const char *name)
{
    if (!strncmp(name, "0x", 2))
        return (HWND)(uintptr_t)strtoull(name, nullptr, 16);
    CWinScriptHelper *h = target(interp, name);
    return h ? h->AssociatedWindow() : nullptr;
}

// The way back from a handle to the name that target() accepts: "window" or "window.control", and
// empty when no helper owns the handle. Control lists can hold null entries, hence the test.
static std::string nameOf(HWND h)
{
    for (CWinScriptWndHelper *w : CWinScriptWndHelper::m_glWndTclHelperList) {
        if (w->AssociatedWindow() == h)
            return w->StringId().str();
        for (CWinScriptHelper *c : w->Controls())
            if (c && c->AssociatedWindow() == h)
                return w->StringId().str() + "." + c->StringId().str();
    }
    return "";
}

// Finds the control helper by its window. The cast gives null when the entry is some other kind of
// helper.
static CWinScriptCtrlHelper *controlOf(HWND h)
{
    for (CWinScriptWndHelper *w : CWinScriptWndHelper::m_glWndTclHelperList)
        for (CWinScriptHelper *c : w->Controls())
            if (c && c->AssociatedWindow() == h)
                return dynamic_cast<CWinScriptCtrlHelper *>(c);
    return nullptr;
}

// Appends one sublist for the window: key and value by turns, then "children" with the same kind
// of sublist for each child. Words always come in pairs, so a script can read the list as a
// dictionary. Keys for a special kind of window appear only when the window is of that kind.
static void dump(HWND h, Tcl_DString *ds)
{
    winapi::WindowInfo i = winapi::info(h);
    Tcl_DStringStartSublist(ds);
    char buf[128];
    // AppendElement quotes what it adds, so a text with blanks or braces stays one value and the
    // pairs do not slip.
    auto kv = [&](const char *k, const std::string &v) {
        Tcl_DStringAppendElement(ds, k);
        Tcl_DStringAppendElement(ds, v.c_str());
    };
    // Written in the form that hwndOf reads back.
    snprintf(buf, sizeof buf, "0x%lx", (unsigned long)(uintptr_t)h);
    kv("hwnd", buf);
    kv("class", i.cls);
    kv("name", nameOf(h));
    kv("text", i.text);
    kv("visible", i.visible ? "1" : "0");
    kv("enabled", i.enabled ? "1" : "0");
    // Left, top, width and height: edges 10,20,110,50 are shown as "10 20 100 30".
    snprintf(buf, sizeof buf, "%ld %ld %ld %ld", i.rect.left, i.rect.top, i.rect.right - i.rect.left,
             i.rect.bottom - i.rect.top);
    kv("rect", buf);
    kv("id", std::to_string(i.id));
    snprintf(buf, sizeof buf, "0x%lx 0x%lx", (unsigned long)i.style, (unsigned long)i.exStyle);
    kv("style", buf);
    kv("icon", winapi::iconFile(i.icon));
    // a font of its own: "face height weight"
    if (HFONT f = (HFONT)SendMessage(h, WM_GETFONT, 0, 0)) {
        CFont font;
        // The CFont only borrows the window's font. Without the Detach below, its destructor would
        // delete a font that the window still uses.
        font.Attach(f);
        LOGFONT lf {};
        if (font.GetLogFont(&lf)) {
            snprintf(buf, sizeof buf, "%ld %ld", (long)lf.lfHeight, (long)lf.lfWeight);
            // The face name is braced because it may hold blanks; the value is then a list of
            // three, such as "{Courier New} -13 400".
            kv("font", std::string("{") + lf.lfFaceName + "} " + buf);
        }
        font.Detach();
    }
    // The casts below sort out the kind of window; a null pointer or another class gives null and
    // skips the block.
    CWnd *w = CWnd::FromHandle(h);
    if (auto *e = dynamic_cast<CEdit *>(w)) {
        // A selection made backwards has its start after its end, so the smaller is written first:
        // 5 and 2 give "2 5".
        snprintf(buf, sizeof buf, "%d %d", std::min(e->selStart_, e->selEnd_), std::max(e->selStart_, e->selEnd_));
        kv("selection", buf);
    }
    if (auto *b = dynamic_cast<CButton *>(w))
        kv("check", std::to_string(b->check_));
    if (auto *t = dynamic_cast<CToolBar *>(w)) {  // buttons: id, separator flag, rectangle
        std::string items;
        for (size_t k = 0; k < t->buttons_.size(); k++) {
            RECT r = t->GetItemRect((int)k);
            // One button is, for example, "{101 0 {0 0 24 22}} ". The blank at the end separates
            // entries and does no harm in a Tcl list.
            snprintf(buf, sizeof buf, "{%d %d {%ld %ld %ld %ld}} ", t->buttons_[k].idCommand,
                     t->buttons_[k].fsStyle & TBSTYLE_SEP ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
            items += buf;
        }
        kv("tbitems", items);
        snprintf(buf, sizeof buf, "%ld %ld", t->buttonSize_.cx, t->buttonSize_.cy);
        kv("buttonsize", buf);
        if (auto *s = dynamic_cast<CWinScriptToolBar *>(w)) {
            snprintf(buf, sizeof buf, "0x%lx", (unsigned long)s->dockSides_);
            kv("docksides", buf);
        }
    }
    if (auto *f = dynamic_cast<CFormView *>(w)) {
        snprintf(buf, sizeof buf, "%ld %ld", f->GetTotalSize().cx, f->GetTotalSize().cy);
        kv("scroll", buf);
    }
    if (auto *s = dynamic_cast<CStatusBar *>(w))
        kv("pane0", s->GetPaneText(0).str());
    if (auto *t = dynamic_cast<CToolBar *>(w)) {
        // A flat list of identifier and enabled flag, separators left out: 101 enabled and 102
        // disabled give "101 1 102 0 ". "tbitems" above keeps the separators, so positions in the
        // two lists can differ.
        std::string buttons;
        for (auto &b : t->buttons_)
            if (!(b.fsStyle & TBSTYLE_SEP))
                buttons += std::to_string(b.idCommand) + ((b.fsState & TBSTATE_ENABLED) ? " 1 " : " 0 ");
        kv("buttons", buttons);
    }
    if (i.cls == "LISTBOX") {  // its items, the selected ones (indexes), row height and first row shown
        std::string items, sel;
        int n = (int)::SendMessage(h, LB_GETCOUNT, 0, 0);
        for (int k = 0; k < n; k++) {
            // LB_GETTEXTLEN does not count the closing zero that LB_GETTEXT writes; it falls on
            // the string's own terminator.
            std::string t((size_t)::SendMessage(h, LB_GETTEXTLEN, k, 0), '\0');
            ::SendMessage(h, LB_GETTEXT, k, (LPARAM)t.data());
            // A string of its own per item does the list quoting: "a b" becomes "{a b}" and
            // remains one element when joined to the others.
            Tcl_DString e;
            Tcl_DStringInit(&e);
            Tcl_DStringAppendElement(&e, t.c_str());
            items += (items.empty() ? "" : " ") + std::string(Tcl_DStringValue(&e));
            Tcl_DStringFree(&e);
            // Compared with 0 because the error answer is negative and must not count as selected.
            if (::SendMessage(h, LB_GETSEL, k, 0) > 0)
                sel += (sel.empty() ? "" : " ") + std::to_string(k);
        }
        kv("items", items);
        kv("selected", sel);
        kv("itemheight", std::to_string(::SendMessage(h, LB_GETITEMHEIGHT, 0, 0)));
        kv("topindex", std::to_string(::SendMessage(h, LB_GETTOPINDEX, 0, 0)));
    }
    if (auto *lv = dynamic_cast<CListCtrl *>(CWnd::FromHandle(h))) {  // a list view's rows of cells
        Tcl_DString rows;
        Tcl_DStringInit(&rows);
        for (int r = 0; r < lv->GetItemCount(); r++) {
            Tcl_DStringStartSublist(&rows);
            for (int c = 0; c < lv->ColumnCount(); c++)
                Tcl_DStringAppendElement(&rows, lv->GetItemText(r, c).c_str());
            Tcl_DStringEndSublist(&rows);
        }
        // The text is copied into ds here, so rows can be freed straight after.
        kv("cells", Tcl_DStringValue(&rows));
        Tcl_DStringFree(&rows);
        // where its rows are: the first one's top in the client area and the pitch
        kv("rowtop", std::to_string(lv->GetItemCount() ? lv->RowRect(lv->TopIndex()).top : 0));
        kv("rowheight", std::to_string(lv->RowHeight()));
    }
    if (auto *bar = dynamic_cast<CStatusBar *>(CWnd::FromHandle(h))) {  // a status bar's pane texts
        Tcl_DString panes;
        Tcl_DStringInit(&panes);
        for (int k = 0; k < bar->PaneCount(); k++)
            Tcl_DStringAppendElement(&panes, bar->GetPaneText(k).c_str());
        kv("panes", Tcl_DStringValue(&panes));
        Tcl_DStringFree(&panes);
    }
    if (CWinScriptCtrlHelper *c = controlOf(h)) {  // what the control type keeps of its own
        std::vector<std::pair<std::string, std::string>> model;
        c->DescribeModel(model);
        for (auto &m : model)
            kv(m.first.c_str(), m.second);
    }
    // Written for a window without children too, as an empty list, so the key can be relied on.
    Tcl_DStringAppendElement(ds, "children");
    Tcl_DStringStartSublist(ds);
    for (HWND k : winapi::childrenOf(h))
        dump(k, ds);
    // Closes the list of children, and the next line the window's own; the sublists must balance
    // or the windows dumped after this one would land inside it.
    Tcl_DStringEndSublist(ds);
    Tcl_DStringEndSublist(ds);
}

// Appends one sublist for the menu with an entry per item: text, identifier, enabled or disabled,
// checked or unchecked. An item that opens a submenu has a fifth element, the submenu in the same
// form.
static void menuDump(HMENU m, Tcl_DString *ds)
{
    Tcl_DStringStartSublist(ds);
    for (int i = 0; i < GetMenuItemCount(m); i++) {
        // Longer item texts are cut to 255 characters.
        char text[256];
        GetMenuString(m, i, text, sizeof text, MF_BYPOSITION);
        UINT s = GetMenuState(m, i, MF_BYPOSITION);
        Tcl_DStringStartSublist(ds);
        // A separator has no text worth showing; "-" takes its place.
        Tcl_DStringAppendElement(ds, (s & MF_SEPARATOR) ? "-" : text);
        // GetMenuItemID answers -1 for an item that opens a submenu; it is shown as 0.
        Tcl_DStringAppendElement(ds, std::to_string(GetMenuItemID(m, i) == (UINT)-1 ? 0 : GetMenuItemID(m, i)).c_str());
        Tcl_DStringAppendElement(ds, (s & (MF_GRAYED | MF_DISABLED)) ? "disabled" : "enabled");
        Tcl_DStringAppendElement(ds, (s & MF_CHECKED) ? "checked" : "unchecked");
        if (HMENU sub = GetSubMenu(m, i))
            menuDump(sub, ds);
        Tcl_DStringEndSublist(ds);
    }
    Tcl_DStringEndSublist(ds);
}

// Turns "ctrl+shift+F5" into a virtual key and modifier flags: "ctrl" and "shift" are taken off
// one by one into mods, and "F5" gives VK_F1 + 5 - 1, which is VK_F5. Answers 0 for a key it does
// not know.
static UINT parseKey(const std::string &spec, UINT &mods)
{
    mods = 0;
    std::string s = spec;
    size_t p;
    // A plus at the very end is not a separator but the key, so "ctrl++" leaves "+" with the ctrl
    // flag.
    while ((p = s.find('+')) != std::string::npos && p + 1 < s.size()) {
        std::string m = s.substr(0, p);
        if (!strcasecmp(m.c_str(), "ctrl")) mods |= FCONTROL;
        else if (!strcasecmp(m.c_str(), "shift")) mods |= FSHIFT;
        else if (!strcasecmp(m.c_str(), "alt")) mods |= FALT;
        s = s.substr(p + 1);
    }
    static const struct { const char *n; UINT vk; } names[] = {
        {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB}, {"BackSpace", VK_BACK}, {"Delete", VK_DELETE},
        {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP}, {"Down", VK_DOWN}, {"Home", VK_HOME}, {"End", VK_END},
        {"Insert", VK_INSERT}, {"Prior", VK_PRIOR}, {"Next", VK_NEXT}, {"space", VK_SPACE},
    };
    // Whole names are tried, in any case of letters, before the function keys and single
    // characters.
    for (auto &n : names)
        if (!strcasecmp(s.c_str(), n.n))
            return n.vk;
    // The digit is required so that a plain "f" goes on to the letters below.
    if ((s[0] == 'F' || s[0] == 'f') && s.size() > 1 && isdigit((unsigned char)s[1]))
        return VK_F1 + atoi(s.c_str() + 1) - 1;
    // For letters and digits the virtual key is the upper-case character code, so "q" and "Q" both
    // give 0x51; Shift has to be asked for as a modifier.
    if (s.size() == 1)
        return (UINT)toupper((unsigned char)s[0]);
    return 0;
}

// a single window or menu comes back as its own list, not wrapped in one
static int unwrap(Tcl_Interp *interp)
{
    // dump and menuDump wrap what they write in a sublist, so the result is a list with one
    // element, and that element becomes the result. An empty result has no element 0: e is null
    // and the result stays empty.
    Tcl_Obj *o = Tcl_GetObjResult(interp), *e;
    if (Tcl_ListObjIndex(interp, o, 0, &e) == TCL_OK && e)
        Tcl_SetObjResult(interp, e);
    return TCL_OK;
}

// a window named by the sub-command's word `i`, with a message when none is
static HWND window(Tcl_Interp *interp, const char **argv, int i)
{
    // Needs i below argc, which the table's minimum word count provides. On null the message is
    // already set, so callers just return TCL_ERROR.
    HWND h = hwndOf(interp, argv[i]);
    if (!h)
        Tcl_AppendResult(interp, "wsTest: no window ", argv[i], nullptr);
    return h;
}

static int sIdle(Tcl_Interp *, int, const char **)
{
    winapi::runUntilIdle();
    return TCL_OK;
}

// Handles events until the expression (in the caller's frame) holds or the
// milliseconds have passed: each turn waits for X input, a timer of the
// layer or another event source, never longer than the time left. Answers
// whether the expression held.
static int sUntil(Tcl_Interp *interp, int, const char **argv)
{
    int ms;
    if (Tcl_GetInt(interp, argv[2], &ms) != TCL_OK)
        return TCL_ERROR;
    // The steady clock does not move when the system time is changed.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Takes what is already waiting without blocking. The bound of 100000 keeps a steady
        // stream of events from holding off the expression and the time limit for ever.
        for (int i = 0; i < 100000 && winapi::pumpOnce(0); i++)
            ;
        int held;
        // Comes before the look at the clock, so the expression is evaluated at least once, even
        // with 0 milliseconds. An error in it ends the wait at once.
        if (Tcl_ExprBoolean(interp, argv[3], &held) != TCL_OK)
            return TCL_ERROR;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        // Running out of time is no Tcl error: the answer is 0 and the script decides.
        if (held || left <= 0) {
            Tcl_SetObjResult(interp, Tcl_NewIntObj(held));
            return TCL_OK;
        }
        // With 120 ms left and no events the waits are up to 50, 50 and 20 ms, so the expression
        // is looked at again regularly even when nothing arrives.
        winapi::pumpOnce((int)std::min<long long>(left, 50));
    }
}

// With a window named, answers that window's own list; without one, a list with an element for
// each top-level window.
static int sDump(Tcl_Interp *interp, int argc, const char **argv)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    if (argc > 2) {
        HWND h = window(interp, argv, 2);
        if (!h)
            return TCL_ERROR;
        dump(h, &ds);
        // Hands the string to the interpreter and leaves ds empty, so no Tcl_DStringFree is
        // needed. It must come before unwrap, which works on the interpreter's result.
        Tcl_DStringResult(interp, &ds);
        return unwrap(interp);
    }
    for (HWND t : winapi::topLevelWindows())
        dump(t, &ds);
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

// a window handle as the seam's words name one ("0x...")
static int hwndResult(Tcl_Interp *interp, HWND h)
{
    char buf[32];
    snprintf(buf, sizeof buf, "0x%lx", (unsigned long)(uintptr_t)h);
    // buf ends with this function; TCL_VOLATILE makes Tcl take a copy.
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// the top-level window with this title, empty when none shows
static int sTitled(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = FindWindowByTitle(argv[2]);
    // A missing title is a normal answer and not an error, so a script can ask again inside an
    // "until" expression.
    return h ? hwndResult(interp, h) : TCL_OK;
}

// target id: its child window with that identifier
static int sItem(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // atoi reads decimal only: "0x65" would be 0 here, while "command" and "send" accept it
    // through strtoul.
    CWnd *c = CWnd::FromHandle(h)->GetDlgItem(atoi(argv[3]));
    if (!c) {
        Tcl_AppendResult(interp, "wsTest: no item ", argv[3], " in ", argv[2], nullptr);
        return TCL_ERROR;
    }
    return hwndResult(interp, c->m_hWnd);
}

static int sHwnd(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    return h ? hwndResult(interp, h) : TCL_ERROR;
}

// Serves both "click" and "rclick"; the word the script used selects the button.
static int sClick(Tcl_Interp *interp, int argc, const char **argv)
{
    std::string sub = argv[1];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    RECT r;
    CWnd::FromHandle(h)->GetClientRect(&r);
    // The default is the middle of the client area: 200 x 50 gives 100,25. Coordinates count only
    // as a pair; a lone x is ignored.
    int x = r.right / 2, y = r.bottom / 2;
    if (argc >= 5) {
        x = atoi(argv[3]);
        y = atoi(argv[4]);
    }
    winapi::injectClick(h, x, y, sub == "rclick");
    return TCL_OK;
}

static int sKey(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    UINT mods;
    UINT vk = parseKey(argv[3], mods);
    if (!vk) {
        Tcl_AppendResult(interp, "wsTest: unknown key ", argv[3], nullptr);
        return TCL_ERROR;
    }
    // The focus is left where it is, unlike in sType.
    winapi::injectKey(h, vk, mods);
    return TCL_OK;
}

static int sType(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // The focus moves first, so that focus handlers have run before the first character arrives.
    CWnd::FromHandle(h)->SetFocus();
    winapi::injectText(h, argv[3]);
    return TCL_OK;
}

// a menu choice or other command, as the menus deliver it
static int sCommand(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    ::PostMessage(winapi::topLevelOf(h), WM_COMMAND, (WPARAM)strtoul(argv[3], nullptr, 0), 0);
    // The post above only queues the command; running the queue here means its handler is done
    // when wsTest returns.
    winapi::runUntilIdle();
    return TCL_OK;
}

// target id: a command sent to the window itself
static int sSend(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    ::SendMessage(h, WM_COMMAND, (WPARAM)strtoul(argv[3], nullptr, 0), 0);
    // SendMessage has already run the handler; this handles whatever it posted or left to be
    // painted.
    winapi::runUntilIdle();
    return TCL_OK;
}

// the frame of a child window, as its caption buttons do
static int sMaximize(Tcl_Interp *interp, int, const char **argv)
{
    std::string sub = argv[1];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // Climbs from the window to the MDI child frame around it. The WS_CHILD test ends the climb at
    // a top-level window: for a popup GetParent answers the owner, and the walk would go on into a
    // window that does not contain it.
    for (CWnd *p = CWnd::FromHandle(h); p; p = (p->GetStyle() & WS_CHILD) ? p->GetParent() : nullptr)
        if (dynamic_cast<CMDIChildWnd *>(p)) {
            p->SendMessage(WM_SYSCOMMAND, sub == "maximize" ? SC_MAXIMIZE : SC_RESTORE);
            return TCL_OK;
        }
    return TCL_ERROR;
}

static int sClose(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    CWnd *w = CWnd::FromHandle(h);
    // a child window's frame closes; otherwise its top-level window
    for (CWnd *p = w; p; p = (p->GetStyle() & WS_CHILD) ? p->GetParent() : nullptr)
        if (dynamic_cast<CMDIChildWnd *>(p)) {
            // Sent and not posted, so the frame has dealt with the request before the command
            // returns.
            p->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
            return TCL_OK;
        }
    winapi::injectClose(winapi::topLevelOf(h));
    return TCL_OK;
}

static int sAnswer(Tcl_Interp *, int, const char **argv)
{
    winapi::queueAnswer(argv[2], argv[3]);
    return TCL_OK;
}

static int sHelp(Tcl_Interp *interp, int, const char **)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    // Each request is a list of four: file, command, data and key.
    for (auto &r : winapi::helpRequests()) {
        Tcl_DStringStartSublist(&ds);
        Tcl_DStringAppendElement(&ds, r.file.c_str());
        Tcl_DStringAppendElement(&ds, std::to_string(r.cmd).c_str());
        Tcl_DStringAppendElement(&ds, std::to_string((unsigned long)r.data).c_str());
        Tcl_DStringAppendElement(&ds, r.key.c_str());
        Tcl_DStringEndSublist(&ds);
    }
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

static int sMsgbox(Tcl_Interp *interp, int, const char **)
{
    Tcl_SetResult(interp, (char *)winapi::lastMessageBoxText().c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// the last box's type and icon flags
static int sMsgboxtype(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    snprintf(buf, sizeof buf, "0x%x", winapi::lastMessageBoxType());
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// the application's wait-cursor depth
static int sWaitcursor(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    // Answers -1 when there is no application object, which sets this apart from a depth of 0.
    snprintf(buf, sizeof buf, "%d", AfxGetApp() ? AfxGetApp()->waitCursor_ : -1);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int sSounds(Tcl_Interp *interp, int, const char **argv)
{
    // Serves "sounds" and "beeps", which read two separate counters.
    std::string sub = argv[1];
    char buf[256];
    snprintf(buf, sizeof buf, "%d", sub == "sounds" ? winapi::soundsDiscarded() : winapi::beeps());
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// the main frame's status bar: text mode max done, and what its paint drew
static int sStatus(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    // Stays null when the main window is neither kind of frame or its bar was not made. The bar is
    // a member of the frame and so has an address either way; only statusBarMade tells whether it
    // can be used.
    CWinScriptStatusBar *bar = nullptr;
    if (auto *m = dynamic_cast<CWinScriptMDIMainFrame *>(AfxGetMainWnd()))
        bar = m->statusBarMade ? &m->statusBar : nullptr;
    else if (auto *f = dynamic_cast<CWinScriptFrame *>(AfxGetMainWnd()))
        bar = f->statusBarMade ? &f->statusBar : nullptr;
    if (!bar) {
        Tcl_SetResult(interp, (char *)"wsTest: no status bar", TCL_STATIC);
        return TCL_ERROR;
    }
    // The layout read below is left behind by the bar's last paint, so paints still waiting have
    // to happen first.
    winapi::runUntilIdle();
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppendElement(&ds, "text");
    Tcl_DStringAppendElement(&ds, bar->GetPaneText(0).c_str());
    const ProgressLayout &p = bar->lastLayout_;
    snprintf(buf, sizeof buf, " mode %d max %d done %d progress %d", bar->mode_, bar->max_, bar->done_,
             bar->lastDrewProgress_ ? 1 : 0);
    // Added as raw text and not as one element, so that each word becomes a list element; that is
    // why it starts with a blank.
    Tcl_DStringAppend(&ds, buf, -1);
    // Without progress drawn in the last paint, the layout does not describe what is on the bar,
    // so its keys are left out.
    if (bar->lastDrewProgress_) {
        RECT c;
        bar->GetClientRect(&c);
        snprintf(buf, sizeof buf, " box {%ld %ld %ld %ld} blocks %d pane %ld", (long)p.box.left, (long)p.box.top,
                 (long)p.box.right, (long)p.box.bottom, p.blocks, (long)c.right);
        Tcl_DStringAppend(&ds, buf, -1);
        Tcl_DStringAppendElement(&ds, "percent");
        Tcl_DStringAppendElement(&ds, p.percent.c_str());
    }
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

static int sMenubar(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    HMENU m = CWnd::FromHandle(winapi::topLevelOf(h))->GetMenu();
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    // A window without a menu gives an empty answer, not an error; unwrap leaves that as it is.
    if (m)
        menuDump(m, &ds);
    Tcl_DStringResult(interp, &ds);
    return unwrap(interp);
}

static int sMenudump(Tcl_Interp *interp, int, const char **argv)
{
    CWinScriptMenu *m = GetMenuFromName(argv[2]);
    if (!m)
        return TCL_ERROR;
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    menuDump(m->GetMenuHandle(), &ds);
    Tcl_DStringResult(interp, &ds);
    return unwrap(interp);
}

// the command state a window's menus would show
static int sUpdate(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // Asks for the state as an opening menu would, without showing one. The answer is two numbers,
    // enabled and checked; the first is -1 when no handler set the enabled state, so "not decided"
    // differs from "disabled".
    CCmdUI ui;
    ui.m_nID = (UINT)strtoul(argv[3], nullptr, 0);
    CWnd::FromHandle(winapi::topLevelOf(h))->OnUpdateCommand(&ui);
    snprintf(buf, sizeof buf, "%d %d", ui.m_bEnableChanged ? ui.enabled : -1, ui.checked);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// a control's command-state callback
static int sCtrlupdate(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    // A window's name, or one that is not found, gives null here, since only controls pass the
    // cast.
    auto *c = dynamic_cast<CWinScriptCtrlHelper *>(target(interp, argv[2]));
    if (!c)
        return TCL_ERROR;
    CCmdUI ui;
    ui.m_nID = c->ControlID();
    c->RouteCmdUICallback(&ui);
    snprintf(buf, sizeof buf, "%d %d", ui.m_bEnableChanged ? ui.enabled : -1, ui.checked);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int sTooltip(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // Cleared, so that the answer is an empty text when there is no parent or it fills nothing in.
    TOOLTIPTEXTA tt {};
    tt.hdr.hwndFrom = h;
    // With TTF_IDISHWND set, this field carries the window handle and not a control identifier;
    // the identifier goes in the message's first parameter.
    tt.hdr.idFrom = (UINT_PTR)h;
    tt.hdr.code = TTN_NEEDTEXTA;
    tt.uFlags = TTF_IDISHWND;
    CWnd *parent = CWnd::FromHandle(h)->GetParent();
    if (parent)
        parent->SendMessage(WM_NOTIFY, (WPARAM)::GetDlgCtrlID(h), (LPARAM)&tt);
    Tcl_SetResult(interp, tt.szText, TCL_VOLATILE);
    return TCL_OK;
}

static int sContextmenu(Tcl_Interp *interp, int argc, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // The point is in client coordinates and counts only as a pair; otherwise it is 5,5.
    POINT p {argc > 4 ? atoi(argv[3]) : 5, argc > 4 ? atoi(argv[4]) : 5};
    // WM_CONTEXTMENU carries screen coordinates, so the point is converted before it is packed.
    CWnd::FromHandle(h)->ClientToScreen(&p);
    ::SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(p.x, p.y));
    return TCL_OK;
}

static int sFocus(Tcl_Interp *interp, int, const char **)
{
    // The string from nameOf lives until the end of this statement; TCL_VOLATILE has Tcl copy it
    // in time. The answer is empty when the focus is on no named window.
    Tcl_SetResult(interp, (char *)nameOf(::GetFocus()).c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// top-level windows, bottom first
static int sZorder(Tcl_Interp *interp, int, const char **)
{
    for (HWND t : winapi::topLevelWindows())
        if (winapi::info(t).visible)
            Tcl_AppendElement(interp, nameOf(t).c_str());
    return TCL_OK;
}

// the tool tip's X window while it shows, else 0
static int sTipxid(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    snprintf(buf, sizeof buf, "%lu", winapi::xWindowOf(winapi::toolTipWindow()));
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int sXid(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    snprintf(buf, sizeof buf, "%lu", winapi::xWindowOf(winapi::topLevelOf(h)));
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// the back buffer of a window's top-level window, as a PPM file
static int sCanvas(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    int w, hh;
    std::vector<uint32_t> px;
    if (!h || !winapi::canvas(winapi::topLevelOf(h), w, hh, px)) {
        Tcl_AppendResult(interp, "wsTest: no canvas", nullptr);
        return TCL_ERROR;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << "P6\n" << w << " " << hh << "\n255\n";
    // Three bytes per pixel, red first and without padding between rows: 0x302010 is written as 30
    // 20 10.
    for (uint32_t v : px) {
        char rgb[3] = {(char)(v >> 16), (char)(v >> 8), (char)v};
        out.write(rgb, 3);
    }
    return TCL_OK;
}

static int sAdvance(Tcl_Interp *, int, const char **argv)
{
    winapi::advanceClock(atoi(argv[2]));
    // Lets the handlers for whatever the new time makes due run before the script goes on.
    winapi::runUntilIdle();
    return TCL_OK;
}

static int sStopclock(Tcl_Interp *, int, const char **)
{
    winapi::stopClock();
    return TCL_OK;
}

// size format: runs Tcl_FormatEval, answers the allocations it made
static int sFormatEval(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    int before = WinScriptFormatEvalAllocations();
    // The "%s" passes the script text through as it is, so percent signs in it are not taken as
    // formats.
    int code = Tcl_FormatEval(interp, atoi(argv[2]), "%s", argv[3]);
    if (code != TCL_OK)
        return code;
    // The difference of the two readings belongs to this one call: 7 before and 8 after answers 1.
    // It replaces the result of the evaluated script; a failing script keeps its own message.
    snprintf(buf, sizeof buf, "%d", WinScriptFormatEvalAllocations() - before);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// a command registered late, as a loaded library does
static int sRegisterCommand(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    unsigned n = RegisterCommand(argv[2], atoi(argv[3]), interp);
    snprintf(buf, sizeof buf, "%u", n);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// binds a window's service for a late command to the title query
static int sBindTitleGet(Tcl_Interp *interp, int, const char **argv)
{
    CWinScriptHelper *h = target(interp, argv[2]);
    if (!h)
        return TCL_ERROR;
    // The callback captures nothing and works from its arguments alone. For a helper that is not a
    // window it answers 0.
    CWinScriptHelper::SetServiceCallback(h, argv[3], [](CWinScriptHelper *x, CWinScriptCommmadInfo &i) {
        auto *w = dynamic_cast<CWinScriptWndHelper *>(x);
        return w ? w->WindowTitleGet(i) : 0;
    });
    return TCL_OK;
}

// target x y w h, in pixels of its parent
static int sMove(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    CWnd::FromHandle(h)->MoveWindow(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    return TCL_OK;
}

static int sInterps(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    snprintf(buf, sizeof buf, "%zu", WinScriptInterps().size());
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int sLog(Tcl_Interp *, int, const char **argv)
{
    WinScriptLog((unsigned)atoi(argv[2]), argv[3]);
    return TCL_OK;
}

// the help-id manager's state: mode next-offset
static int sHelpids(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    snprintf(buf, sizeof buf, "%d %d", g_hidMgr.mode, g_hidMgr.nextOffset);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int sHelpflush(Tcl_Interp *interp, int, const char **)
{
    Tcl_SetResult(interp, (char *)(g_hidMgr.WriteMapToFile() ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

// target: its window rectangle in its frame's client space
static int sFramepos(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    CWnd *w = CWnd::FromHandle(h);
    CFrameWnd *f = nullptr;
    // Stops at the nearest frame above the window.
    for (CWnd *p = w->GetParent(); p && !f; p = p->GetParent())
        f = dynamic_cast<CFrameWnd *>(p);
    // A control bar is measured against the frame it docks to, which need not be the nearest one:
    // a floating bar sits in a small frame of its own.
    if (auto *bar = dynamic_cast<CControlBar *>(w); bar && bar->m_pDockSite)
        f = bar->m_pDockSite;
    RECT r;
    w->GetWindowRect(&r);
    // Without a frame the rectangle stays in screen coordinates.
    if (f)
        f->ScreenToClient(&r);
    snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// frame edge: the dock bar's rows of bar identifiers, placeholders as p<id>
static int sDockbar(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    auto *f = dynamic_cast<CFrameWnd *>(CWnd::FromHandle(h));
    std::string edge = argv[3];
    // Any word other than top, bottom or left means the right edge.
    UINT id = edge == "top" ? AFX_IDW_DOCKBAR_TOP : edge == "bottom" ? AFX_IDW_DOCKBAR_BOTTOM
            : edge == "left" ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_RIGHT;
    // Stays null when h is no frame, so f is known to be valid after the test below.
    auto *d = f ? dynamic_cast<CWinScriptSizeDockBar *>(f->GetControlBar(id)) : nullptr;
    if (!d) {
        Tcl_AppendResult(interp, "wsTest: no dock bar there", nullptr);
        return TCL_ERROR;
    }
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppendElement(&ds, "rows");
    Tcl_DStringStartSublist(&ds);
    bool open = false;
    // Slot 0 is the empty entry that the array starts with, and further null entries end a row.
    // Slots null, 101, 102, null, placeholder 103, null give "{101 102} p103" as the two rows.
    for (size_t i = 1; i < d->m_arrBars.size(); i++) {
        if (!open) {
            Tcl_DStringStartSublist(&ds);
            open = true;
        }
        void *v = d->m_arrBars[i];
        // A null right after another opens and closes a sublist, so an empty row is kept as {}.
        if (!v) {
            Tcl_DStringEndSublist(&ds);
            open = false;
            continue;
        }
        // Such small values are identifiers of placeholders stored in the pointer array, not
        // addresses; they must be told apart before the cast below.
        if ((uintptr_t)v <= 0xFFFF)
            snprintf(buf, sizeof buf, "p%lu", (unsigned long)(uintptr_t)v);
        else
            snprintf(buf, sizeof buf, "%d", static_cast<CControlBar *>(v)->GetDlgCtrlID());
        Tcl_DStringAppendElement(&ds, buf);
    }
    // Closes the last row when the array does not end with a null entry.
    if (open)
        Tcl_DStringEndSublist(&ds);
    Tcl_DStringEndSublist(&ds);
    Tcl_DStringAppendElement(&ds, "splitters");
    Tcl_DStringStartSublist(&ds);
    for (CSplitterRect *sp : d->m_SplitArr) {
        // Kind, the four edges and the position, as one element per splitter.
        snprintf(buf, sizeof buf, "%d %ld %ld %ld %ld %d", sp->m_type, sp->m_rect.left, sp->m_rect.top,
                 sp->m_rect.right, sp->m_rect.bottom, sp->m_nPos);
        Tcl_DStringAppendElement(&ds, buf);
    }
    Tcl_DStringEndSublist(&ds);
    RECT r;
    d->GetWindowRect(&r);
    // f is the frame, so this rectangle can be compared with what framepos answers for the bars.
    f->ScreenToClient(&r);
    snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    Tcl_DStringAppendElement(&ds, "rect");
    Tcl_DStringAppendElement(&ds, buf);
    POINT o {0, 0};
    d->ClientToScreen(&o);
    snprintf(buf, sizeof buf, "%ld %ld", o.x, o.y);
    Tcl_DStringAppendElement(&ds, "origin");  // its client area's corner on the screen
    Tcl_DStringAppendElement(&ds, buf);
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

// a sizing bar: floating, horizontal, vertical and natural sizes
static int sBarsizes(Tcl_Interp *interp, int, const char **argv)
{
    char buf[256];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    auto *b = dynamic_cast<CWinScriptSizeControlBar *>(CWnd::FromHandle(h));
    if (!b) {
        Tcl_AppendResult(interp, "wsTest: not a sizing bar", nullptr);
        return TCL_ERROR;
    }
    snprintf(buf, sizeof buf, "{%ld %ld} {%ld %ld} {%ld %ld} {%ld %ld}", b->m_FloatSize.cx, b->m_FloatSize.cy,
             b->m_HorzDockSize.cx, b->m_HorzDockSize.cy, b->m_VertDockSize.cx, b->m_VertDockSize.cy,
             b->m_NaturalSize.cx, b->m_NaturalSize.cy);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// the drag outlines drawn since the last call: l t r b thickness brush
static int sOutlines(Tcl_Interp *interp, int, const char **)
{
    char buf[256];
    std::string out;
    for (auto &o : winapi::outlineDraws()) {
        snprintf(buf, sizeof buf, "{%ld %ld %ld %ld %ld %d} ", o.rect.left, o.rect.top, o.rect.right,
                 o.rect.bottom, o.size.cx, o.brush);
        out += buf;
    }
    winapi::clearOutlineDraws();
    Tcl_SetResult(interp, (char *)out.c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// target, or its top-level window: the rectangle on the screen
// where the layer has the pointer: {GetCursorPos} {GetMessagePos}
static int sPointerpos(Tcl_Interp *interp, int, const char **)
{
    POINT p;
    GetCursorPos(&p);
    DWORD m = GetMessagePos();
    char buf[96];
    // GetMessagePos packs both coordinates into 16 bits each; the casts to short bring back the
    // sign, so -5 does not come out as 65531.
    snprintf(buf, sizeof buf, "{%ld %ld} {%d %d}", p.x, p.y, (short)LOWORD(m), (short)HIWORD(m));
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int sScreenpos(Tcl_Interp *interp, int, const char **argv)
{
    std::string sub = argv[1];
    char buf[256];
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    // "toppos" measures the top-level window around the named one, "screenpos" the window itself.
    if (sub == "toppos")
        h = winapi::topLevelOf(h);
    RECT r;
    CWnd::FromHandle(h)->GetWindowRect(&r);
    snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// 1 while the layer still waits for X (and a window manager) to show a
// window's top-level window where it has it
static int sPlacing(Tcl_Interp *interp, int, const char **argv)
{
    HWND h = window(interp, argv, 2);
    if (!h)
        return TCL_ERROR;
    Tcl_SetResult(interp, (char *)(winapi::placementPending(winapi::topLevelOf(h)) ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

// Sub-commands of the seam: each one's name, the words it needs at least
// (the command word and the sub-command's name counted) and its handler.
static const struct {
    const char *name;
    // Handlers read argv up to this count without checking again, so it must cover the highest
    // fixed index they use: sMove reads argv[6] and needs 7. Optional words are checked against
    // argc in the handler.
    int minArgs;
    // Gets the words unshifted, so argv[1] is the sub-command's name; handlers listed under two
    // names tell them apart by it.
    int (*handler)(Tcl_Interp *, int, const char **);
} subCommands[] = {
    {"idle", 2, sIdle},
    {"until", 4, sUntil},
    {"dump", 2, sDump},
    {"titled", 3, sTitled},
    {"item", 4, sItem},
    {"hwnd", 3, sHwnd},
    {"click", 3, sClick},
    {"rclick", 3, sClick},
    {"key", 4, sKey},
    {"type", 4, sType},
    {"command", 4, sCommand},
    {"send", 4, sSend},
    {"maximize", 3, sMaximize},
    {"restore", 3, sMaximize},
    {"close", 3, sClose},
    {"answer", 4, sAnswer},
    {"help", 2, sHelp},
    {"msgbox", 2, sMsgbox},
    {"msgboxtype", 2, sMsgboxtype},
    {"waitcursor", 2, sWaitcursor},
    {"sounds", 2, sSounds},
    {"beeps", 2, sSounds},
    {"status", 2, sStatus},
    {"menubar", 3, sMenubar},
    {"menudump", 3, sMenudump},
    {"update", 4, sUpdate},
    {"ctrlupdate", 3, sCtrlupdate},
    {"tooltip", 3, sTooltip},
    {"contextmenu", 3, sContextmenu},
    {"focus", 2, sFocus},
    {"zorder", 2, sZorder},
    {"tipxid", 2, sTipxid},
    {"xid", 3, sXid},
    {"placing", 3, sPlacing},
    {"canvas", 4, sCanvas},
    {"advance", 3, sAdvance},
    {"stopclock", 2, sStopclock},
    {"formatEval", 4, sFormatEval},
    {"registerCommand", 4, sRegisterCommand},
    {"bindTitleGet", 4, sBindTitleGet},
    {"move", 7, sMove},
    {"interps", 2, sInterps},
    {"log", 4, sLog},
    {"helpids", 2, sHelpids},
    {"helpflush", 2, sHelpflush},
    {"framepos", 3, sFramepos},
    {"dockbar", 4, sDockbar},
    {"barsizes", 3, sBarsizes},
    {"outlines", 2, sOutlines},
    {"screenpos", 3, sScreenpos},
    {"toppos", 3, sScreenpos},
    {"pointerpos", 2, sPointerpos},
};

static int wsTest(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2) {
        Tcl_SetResult(interp, (char *)"wrong # args: should be \"wsTest subcommand ?arg ...?\"", TCL_STATIC);
        return TCL_ERROR;
    }
    // Names must match exactly, and the first match decides.
    for (auto &s : subCommands) {
        if (strcmp(argv[1], s.name))
            continue;
        // Only too few words are refused here; extra ones go on to the handler.
        if (argc < s.minArgs) {
            Tcl_AppendResult(interp, "wsTest ", argv[1], ": missing arguments", nullptr);
            return TCL_ERROR;
        }
        return s.handler(interp, argc, argv);
    }
    Tcl_AppendResult(interp, "wsTest: unknown subcommand ", argv[1], nullptr);
    return TCL_ERROR;
}

// To be called for each interpreter that should have wsTest; the control types behind it are
// registered only once, however often this runs.
void WinScriptTestSeamCreate(Tcl_Interp *interp)
{
    WinScriptTestRegisterControls();
    Tcl_CreateCommand(interp, "wsTest", wsTest, nullptr, nullptr);
}
