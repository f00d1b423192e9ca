// Menus: pop-up menus, the pull-down menus of an application view's menu
// bar and cascades of either. Items are made with VMenuItem::create (or a
// menu's addItem), each calling a client's method with the item as
// argument. A label may mark its mnemonic with "&" ("&&" is an "&") and
// name an accelerator after a tab: "&Open...\tCtrl+O". Items are enabled,
// disabled, checked and relabelled by the program at any time, before or
// after their widgets exist.
#pragma once

#include "views/vwindow.h"

#include <X11/Intrinsic.h>

class VPopupMenu;

class VMenuItem : public VObject {
    V_DECLARE_CLASS(VMenuItem)
public:
    VMenuItem() = default;
    ~VMenuItem() override;
    VMenuItem(const VMenuItem &) = delete;
    VMenuItem &operator=(const VMenuItem &) = delete;
    // A null label makes a separator. An item made not `shown` is kept by
    // the menu (and answers its state) but never appears in it.
    static VMenuItem *create(VPopupMenu *menu, const char *label, VObject *client, method m, bool shown = true);
    // The label as shown: without the mnemonic mark and the accelerator.
    const char *label() const { return shownLabel_.gets(); }
    // A new label, read as create reads one.
    void setLabel(const char *label);
    void enable(bool on);
    bool enabled() const { return enabled_; }
    // The check mark beside the label; only the program sets it.
    void check(bool on);
    bool checked() const { return checked_; }
    char mnemonic() const { return mnemonic_; }
    // The accelerator as written after the tab ("Ctrl+O"), and as X reads
    // it ("Ctrl<Key>o"); empty when the item has none.
    const char *acceleratorText() const { return accelText_.gets(); }
    const char *accelerator() const { return accel_.gets(); }
    bool shown() const { return shown_; }
    bool isSeparator() const { return separator_; }
    VPopupMenu *subMenu() const { return sub_; }
    VPopupMenu *menu() const { return menu_; }
    Widget widget() const;
    // Chooses the item as the user would: nothing while it is disabled.
    void activate();
    // Reads an accelerator as written ("Shift+Ctrl+F5") into X's form;
    // empty when it names no key.
    static VString xAccelerator(const char *written);

private:
    friend class VPopupMenu;
    void parse(const char *label);
    void build(Widget menuWidget);
    void apply();
    static void activated(Widget, XtPointer self, XtPointer);
    static void destroyed(Widget, XtPointer self, XtPointer);
    VString shownLabel_, accelText_, accel_;
    char mnemonic_ = 0;
    VPopupMenu *menu_ = nullptr;
    VPopupMenu *sub_ = nullptr;   // a cascade entry's menu (not owned)
    VObject *client_ = nullptr;
    method method_ = nullptr;
    Widget widget_ = nullptr;
    bool shown_ = true, enabled_ = true, checked_ = false, separator_ = false;
};

class VPopupMenu : public VObject {
    V_DECLARE_CLASS(VPopupMenu)
public:
    explicit VPopupMenu(const char *title = nullptr);
    ~VPopupMenu() override;
    VPopupMenu(const VPopupMenu &) = delete;
    VPopupMenu &operator=(const VPopupMenu &) = delete;
    // The title read as an item's label: its mnemonic marked with "&".
    const char *title() const { return title_.gets(); }
    // The menu's widget as a pop-up of `parent` (made on first use).
    Widget create(VWindow *parent);
    VMenuItem *addItem(const char *label, VObject *client, method m, bool shown = true)
    {
        return VMenuItem::create(this, label, client, m, shown);
    }
    void addSeparator() { VMenuItem::create(this, nullptr, nullptr, nullptr); }
    // An entry that opens `sub` (which must outlive this menu's widgets).
    VMenuItem *addCascade(VPopupMenu *sub);
    // The whole menu: in a menu bar its title greys out.
    void enable(bool on);
    bool isEnabled() const { return enabled_; }
    // Every item.
    void enableAll(bool on);
    // Shows a menu-bar menu's title as chosen (a tour points at it).
    void hilite(bool on);
    // Posts the menu at screen position (x, y); pop-down calls client's method.
    void popupAt(int x, int y, VObject *client = nullptr, method popdown = nullptr);
    Widget widget() const { return menu_; }
    // The title's button in a menu bar (or in the menu that cascades it).
    Widget cascadeButton() const { return cascade_; }
    VOrdCollect &items() { return items_; }
    int count() const { return items_.count(); }
    VMenuItem *itemAt(int i) const { return static_cast<VMenuItem *>(items_.idAt(i)); }

private:
    friend class VMenuItem;
    friend class VAppView;
    // Makes the menu as a pull-down under `parentMenu` (a menu bar or
    // another menu) with its title's cascade button there.
    void buildPulldown(Widget parentMenu);
    void buildItems();
    static void unmapped(Widget, XtPointer self, XtPointer);
    static void destroyed(Widget, XtPointer self, XtPointer);
    VString title_;
    Widget menu_ = nullptr, cascade_ = nullptr;
    VWindow *parent_ = nullptr;
    VOrdCollect items_;
    VObject *client_ = nullptr;
    method popdown_ = nullptr;
    bool enabled_ = true;
};

// Set by the navigator while it simulates a right-button press on a list
// choice: the next pop-up then answers to the right button.
extern VWindow *simulated_popup_window;

extern VClass VMenuItemCls, VPopupMenuCls;
