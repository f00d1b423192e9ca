// Pop-up menus. Items are made with VMenuItem::create, each calling a
// client's method with the item as argument; popupAt posts the menu.
#pragma once

#include "views/vwindow.h"

#include <X11/Intrinsic.h>

class VPopupMenu;

class VMenuItem : public VObject {
    V_DECLARE_CLASS(VMenuItem)
public:
    VMenuItem() = default;
    // A null label makes a separator.
    static VMenuItem *create(VPopupMenu *menu, const char *label, VObject *client, method m);
    const char *label() const { return label_.gets(); }
    Widget widget() const { return widget_; }

private:
    static void activated(Widget, XtPointer self, XtPointer);
    VString label_;
    VObject *client_ = nullptr;
    method method_ = nullptr;
    Widget widget_ = nullptr;
};

class VPopupMenu : public VObject {
    V_DECLARE_CLASS(VPopupMenu)
public:
    VPopupMenu() = default;
    ~VPopupMenu() override;
    // The menu's widget under `parent` (made on first use).
    Widget create(VWindow *parent);
    // Posts the menu at screen position (x, y); pop-down calls client's method.
    void popupAt(int x, int y, VObject *client = nullptr, method popdown = nullptr);
    Widget widget() const { return menu_; }
    VOrdCollect &items() { return items_; }

private:
    static void unmapped(Widget, XtPointer self, XtPointer);
    Widget menu_ = nullptr;
    VWindow *parent_ = nullptr;
    VOrdCollect items_;
    VObject *client_ = nullptr;
    method popdown_ = nullptr;
};

// Set by the navigator while it simulates a right-button press on a list
// choice: the next pop-up then answers to the right button.
extern VWindow *simulated_popup_window;

extern VClass VMenuItemCls, VPopupMenuCls;
