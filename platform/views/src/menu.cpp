/*
 * Builds Motif menus from item objects that can exist before their widgets and outlive them. An
 * item keeps its label, mark and sensitivity itself; apply() copies them to the widget, which is
 * built at once when the menu already has one and otherwise by buildItems(). A user's choice runs
 * from activated() through activate() to the client's method. Destroy call-backs clear the stored
 * widget pointers, so a null pointer means there is nothing on the screen to update.
 */
#include "views/vmenu.h"
#include "views/vdialog.h"
#include "views/vhooks.h"
#include "views/vnotifier.h"

#include <X11/IntrinsicP.h>
#include <Xm/CascadeB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cctype>
#include <cstring>
#include <string>

V_DEFINE_CLASS(VMenuItem, VObject)
V_DEFINE_CLASS(VPopupMenu, VObject)

VWindow *simulated_popup_window = nullptr;

namespace {

// Modifier and key names an accelerator may be written with.
const struct {
    const char *written, *x;
} kModifiers[] = {{"ctrl", "Ctrl"}, {"control", "Ctrl"}, {"shift", "Shift"}, {"alt", "Mod1"}, {"meta", "Mod1"}};
const struct {
    const char *written, *x;
} kKeys[] = {{"del", "Delete"}, {"delete", "Delete"}, {"ins", "Insert"}, {"insert", "Insert"},
             {"esc", "Escape"}, {"escape", "Escape"}, {"enter", "Return"}, {"return", "Return"},
             {"tab", "Tab"},    {"space", "space"},   {"home", "Home"},     {"end", "End"},
             {"pgup", "Prior"}, {"pgdn", "Next"},     {"backspace", "BackSpace"}};

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

void setFontFirst(Arg *a, int *n)
{
    // The font list goes first, before the label is laid out.
    if (void *fl = views::hooks().fontList ? views::hooks().fontList() : nullptr)
        XtSetArg(a[*n], XmNfontList, (XmFontList)fl), (*n)++;
}

}  // namespace

// Turns "Ctrl+Shift+S" into "Ctrl Shift<Key>s", the translation form Motif takes for an
// accelerator. Empty input, an unknown modifier or an unknown key gives an empty string, which
// apply() passes on as no accelerator.
VString VMenuItem::xAccelerator(const char *written)
{
    std::string w = written ? written : "", mods, key;
    size_t start = 0;
    // Words joined by "+"; the last is the key ("Ctrl++" is Ctrl and plus).
    while (start < w.size()) {
        // The search starts one past the word's first character, so a word may itself be a plus.
        // In "Ctrl++" the first plus is at 4 and start becomes 5; the search from 6 finds nothing,
        // and the key is "+".
        size_t plus = w.find('+', start + 1);
        std::string word = w.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        start = plus == std::string::npos ? w.size() : plus + 1;
        if (start >= w.size()) {
            key = word;
            break;
        }
        bool known = false;
        for (auto &m : kModifiers)
            if (lower(word) == m.written)
                mods += (mods.empty() ? "" : " ") + std::string(m.x), known = true;
        if (!known)
            return VString("");
    }
    if (key.empty())
        return VString("");
    std::string xkey;
    if (key.size() == 1) {
        // A letter is lowered so that "Ctrl+S" does not ask for Shift; plus needs its keysym name.
        xkey = key == "+" ? "plus" : lower(key);
    } else {
        // The table is matched without regard to case, but X's own names must be spelt exactly:
        // "DEL" gives Delete, while "F5" is found and "f5" is not.
        for (auto &k : kKeys)
            if (lower(key) == k.written)
                xkey = k.x;
        // Function keys and other names X knows as they are written.
        if (xkey.empty() && XStringToKeysym(key.c_str()) != NoSymbol)
            xkey = key;
    }
    if (xkey.empty())
        return VString("");
    return VString((mods + "<Key>" + xkey).c_str());
}

// Splits the label at the first tab into shown text and accelerator. "Save && E&xit\tCtrl+Q" gives
// the label "Save & Exit", the mnemonic x and the accelerator "Ctrl<Key>q". The first marked
// letter wins, and a lone & at the end stays in the text.
void VMenuItem::parse(const char *label)
{
    std::string in = label ? label : "", out;
    mnemonic_ = 0;
    size_t tab = in.find('\t');
    std::string written = tab == std::string::npos ? "" : in.substr(tab + 1);
    if (tab != std::string::npos)
        in.resize(tab);
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] == '&' && i + 1 < in.size()) {
            if (in[i + 1] != '&' && !mnemonic_)
                mnemonic_ = in[i + 1];
            // Steps over the marked character as well, so the second & of a pair is not read as a
            // new mark.
            out += in[++i];
            continue;
        }
        out += in[i];
    }
    shownLabel_.puts(out.c_str());
    accelText_.puts(written.c_str());
    accel_ = xAccelerator(written.c_str());
}

// A null label makes a separator. The menu must not be null: the item joins its list here, and
// waits there for buildItems() if the menu has no widget yet.
VMenuItem *VMenuItem::create(VPopupMenu *menu, const char *label, VObject *client, method m, bool shown)
{
    auto *item = new VMenuItem;
    item->separator_ = !label;
    item->parse(label);
    item->client_ = client;
    item->method_ = m;
    item->shown_ = shown;
    item->menu_ = menu;
    menu->items().add(item);
    if (menu->widget())
        item->build(menu->widget());
    return item;
}

VMenuItem::~VMenuItem()
{
    if (widget_) {
        // Xt may finish destroying a widget only after the current event has been dispatched. With
        // the call-back removed first, destroyed() cannot write into an item that is already
        // freed.
        XtRemoveCallback(widget_, XmNdestroyCallback, destroyed, this);
        if (!widget_->core.being_destroyed)
            XtDestroyWidget(widget_);
    }
}

void VMenuItem::build(Widget parent)
{
    // Makes a second call harmless, and leaves an item that is not shown without a widget while
    // its state is still kept.
    if (widget_ || !shown_)
        return;
    if (separator_) {
        widget_ = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, parent, NULL);
    } else if (sub_) {
        // widget_ stays null for a sub-menu, so the destroy call-back below must not be reached;
        // VPopupMenu::destroyed looks after the button's pointer instead.
        sub_->buildPulldown(parent);   // the sub-menu owns its button
        return;
    } else {
        // Every item can carry a check mark, shown only while checked.
        Arg a[3];
        int n = 0;
        setFontFirst(a, &n);
        XtSetArg(a[n], XmNvisibleWhenOff, False), n++;
        XtSetArg(a[n], XmNindicatorType, XmN_OF_MANY), n++;
        widget_ = XtCreateWidget(label(), xmToggleButtonWidgetClass, parent, a, n);
        XtAddCallback(widget_, XmNvalueChangedCallback, activated, this);
        apply();
        XtManageChild(widget_);
    }
    XtAddCallback(widget_, XmNdestroyCallback, destroyed, this);
}

void VMenuItem::apply()
{
    if (!widget_ || separator_)
        return;
    // Motif copies compound strings set as resources, so both are freed as soon as the values are
    // in.
    XmString s = XmStringCreateLocalized(const_cast<char *>(label()));
    XmString at = XmStringCreateLocalized(const_cast<char *>(acceleratorText()));
    XtVaSetValues(widget_, XmNlabelString, s, XmNmnemonic, (KeySym)(mnemonic_ ? mnemonic_ : NoSymbol), NULL);
    if (!sub_)
        XtVaSetValues(widget_, XmNacceleratorText, at, XmNaccelerator, *accelerator() ? accelerator() : nullptr,
                      NULL);
    XmStringFree(s);
    XmStringFree(at);
    // A label may name a program or a filter, in UTF-8.
    views::drawLocaleLetters(widget_);
    XtSetSensitive(widget_, enabled_);
    // False keeps the value-changed call-back from running, so setting the mark from the program
    // does not count as a choice.
    if (!sub_)
        XmToggleButtonSetState(widget_, checked_, False);
}

Widget VMenuItem::widget() const { return sub_ ? sub_->cascadeButton() : widget_; }

void VMenuItem::setLabel(const char *label)
{
    parse(label);
    apply();
}

void VMenuItem::enable(bool on)
{
    enabled_ = on;
    if (sub_)
        sub_->enable(on);
    if (widget_)
        XtSetSensitive(widget_, on);
}

void VMenuItem::check(bool on)
{
    checked_ = on;
    if (widget_ && !sub_ && !separator_)
        XmToggleButtonSetState(widget_, on, False);
}

// Goes through the same tests whether the user or the program calls it: a disabled item, a
// separator, a sub-menu or an item without client or method does nothing.
void VMenuItem::activate()
{
    if (enabled_ && client_ && method_ && !separator_ && !sub_)
        client_->perform(method_, *this);
}

void VMenuItem::activated(Widget w, XtPointer self, XtPointer)
{
    auto *i = static_cast<VMenuItem *>(self);
    // The mark is the program's: a choice does not toggle it.
    XmToggleButtonSetState(w, i->checked_, False);
    i->activate();
}

void VMenuItem::destroyed(Widget, XtPointer self, XtPointer) { static_cast<VMenuItem *>(self)->widget_ = nullptr; }

VPopupMenu::VPopupMenu(const char *title) { title_.puts(title ? title : ""); }

VPopupMenu::~VPopupMenu()
{
    // Widgets first: the items' destroy call-backs must find their items.
    Widget shell = menu_ ? XtParent(menu_) : nullptr;
    // Both call-backs go before anything is destroyed, since Xt may run them after this object has
    // been freed.
    if (menu_)
        XtRemoveCallback(menu_, XmNdestroyCallback, destroyed, this);
    if (cascade_)
        XtRemoveCallback(cascade_, XmNdestroyCallback, destroyed, this);
    items_.freeContents();
    if (cascade_ && !cascade_->core.being_destroyed)
        XtDestroyWidget(cascade_);
    if (shell && !shell->core.being_destroyed)
        XtDestroyWidget(shell);
}

// Serves both the menu and its cascade button, telling them apart by the widget. Once menu_ is
// null, create() or buildPulldown() can build the menu again.
void VPopupMenu::destroyed(Widget w, XtPointer self, XtPointer)
{
    auto *m = static_cast<VPopupMenu *>(self);
    if (w == m->menu_)
        m->menu_ = nullptr;
    if (w == m->cascade_)
        m->cascade_ = nullptr;
}

void VPopupMenu::buildItems()
{
    for (int i = 0; i < items_.count(); i++)
        itemAt(i)->build(menu_);
}

Widget VPopupMenu::create(VWindow *parent)
{
    // A second call returns the menu already built; without a parent that has a container the
    // result is null until a later call succeeds.
    if (menu_ || !parent || !parent->container())
        return menu_;
    parent_ = parent;
    Arg a[2];
    int n = 0;
    if (void *fl = views::hooks().fontList ? views::hooks().fontList() : nullptr)
        XtSetArg(a[n], XmNlabelFontList, (XmFontList)fl), n++;
    // The program posts the menu itself (popupAt, from the window's own
    // right-button handling). Motif's automatic posting would grab the
    // right button on the parent once the menu has been shown, and every
    // later press in a child (a list's line) would go to that grab instead
    // of the child: the menu would not come up a second time.
    XtSetArg(a[n], XmNpopupEnabled, XmPOPUP_DISABLED), n++;
    menu_ = XmCreatePopupMenu(parent->container(), const_cast<char *>("CascadeMenu"), a, n);
    // The pop-down call-back belongs to the shell Motif puts around the menu, hence the parent and
    // not menu_.
    XtAddCallback(XtParent(menu_), XmNpopdownCallback, unmapped, this);
    XtAddCallback(menu_, XmNdestroyCallback, destroyed, this);
    buildItems();
    if (!enabled_)
        XtSetSensitive(menu_, False);
    return menu_;
}

void VPopupMenu::buildPulldown(Widget parentMenu)
{
    if (menu_)
        return;
    Arg a[2];
    int n = 0;
    setFontFirst(a, &n);
    menu_ = XmCreatePulldownMenu(parentMenu, const_cast<char *>("CascadeMenu"), a, n);
    XtAddCallback(menu_, XmNdestroyCallback, destroyed, this);
    // A temporary item is used just to split the title into label and mnemonic. It joins no menu
    // and gets no widget, so its destructor has nothing to undo.
    VMenuItem t;
    t.parse(title());
    n = 0;
    setFontFirst(a, &n);
    // The button is tied to its menu by this resource, so the menu has to be created before the
    // button.
    XtSetArg(a[n], XmNsubMenuId, menu_), n++;
    cascade_ = XtCreateWidget(t.label(), xmCascadeButtonWidgetClass, parentMenu, a, n);
    XmString s = XmStringCreateLocalized(const_cast<char *>(t.label()));
    XtVaSetValues(cascade_, XmNlabelString, s, XmNmnemonic, (KeySym)(t.mnemonic() ? t.mnemonic() : NoSymbol), NULL);
    XmStringFree(s);
    XtAddCallback(cascade_, XmNdestroyCallback, destroyed, this);
    XtSetSensitive(cascade_, enabled_);
    XtManageChild(cascade_);
    // Nested sub-menus are built from here: an item with a sub-menu calls buildPulldown() on it
    // with this menu as parent.
    buildItems();
}

// The new item is a link, and the button is made by the sub-menu: now if this menu is built,
// otherwise when buildItems() comes to it.
VMenuItem *VPopupMenu::addCascade(VPopupMenu *sub)
{
    auto *item = new VMenuItem;
    item->sub_ = sub;
    item->menu_ = this;
    item->parse(sub ? sub->title() : "");
    items_.add(item);
    if (menu_ && sub)
        item->build(menu_);
    return item;
}

void VPopupMenu::enable(bool on)
{
    enabled_ = on;
    // A pulldown is disabled through its button, which keeps the user from opening it; a popup has
    // no button, so the menu itself is greyed. Before either exists the flag is kept and used at
    // building.
    if (cascade_)
        XtSetSensitive(cascade_, on);
    else if (menu_)
        XtSetSensitive(menu_, on);
}

void VPopupMenu::hilite(bool on)
{
    if (cascade_) {
        XmCascadeButtonHighlight(cascade_, on);
        // Sends the change at once, so that it shows even if the program does not return to its
        // event loop soon.
        XFlush(XtDisplay(cascade_));
    }
}

// Does not descend: for a sub-menu its button changes, while the items inside keep their own
// setting.
void VPopupMenu::enableAll(bool on)
{
    for (int i = 0; i < items_.count(); i++)
        if (!itemAt(i)->isSeparator())
            itemAt(i)->enable(on);
}

void VPopupMenu::popupAt(int x, int y, VObject *client, method popdown)
{
    if (!menu_)
        return;
    if (simulated_popup_window)
        notifier.popupButton = 3;
    // Kept for unmapped(), which runs long after this call has returned.
    client_ = client;
    popdown_ = popdown;
    // The button that posts the menu: Motif 2.3 reads it from menuPost.
    std::string post = "<Btn" + std::to_string(notifier.popupButton) + "Down>";
    XtVaSetValues(menu_, XmNmenuPost, post.c_str(), NULL);
    XtVaSetValues(XtParent(menu_), XmNx, (Position)x, XmNy, (Position)y, NULL);
    XtVaSetValues(menu_, XmNx, (Position)x, XmNy, (Position)y, NULL);
    // Managing a popup menu is what posts it, so the position and the posting button, "<Btn3Down>"
    // for button 3, must be set before.
    XtManageChild(menu_);
}

// Runs when the menu goes down, whether or not an item was chosen, and passes the menu to the
// method given at the last popupAt().
void VPopupMenu::unmapped(Widget, XtPointer self, XtPointer)
{
    auto *m = static_cast<VPopupMenu *>(self);
    if (m->client_ && m->popdown_)
        m->client_->perform(m->popdown_, *m);
}
