#include "views/vmenu.h"
#include "views/vhooks.h"
#include "views/vnotifier.h"

#include <X11/IntrinsicP.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include <string>

V_DEFINE_CLASS(VMenuItem, VObject)
V_DEFINE_CLASS(VPopupMenu, VObject)

VWindow *simulated_popup_window = nullptr;

VMenuItem *VMenuItem::create(VPopupMenu *menu, const char *label, VObject *client, method m)
{
    auto *item = new VMenuItem;
    item->label_.puts(label);
    item->client_ = client;
    item->method_ = m;
    menu->items().add(item);
    Widget parent = menu->widget();
    if (!parent)
        return item;
    if (!label) {
        item->widget_ = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, parent, NULL);
        return item;
    }
    // The font list goes first, before the label is laid out.
    Arg a[2];
    int n = 0;
    if (void *fl = views::hooks().fontList ? views::hooks().fontList() : nullptr)
        XtSetArg(a[n], XmNfontList, (XmFontList)fl), n++;
    XmString s = XmStringCreateLocalized(const_cast<char *>(label));
    XtSetArg(a[n], XmNlabelString, s), n++;
    item->widget_ = XtCreateManagedWidget(label, xmPushButtonWidgetClass, parent, a, n);
    XmStringFree(s);
    XtAddCallback(item->widget_, XmNactivateCallback, activated, item);
    return item;
}

void VMenuItem::activated(Widget, XtPointer self, XtPointer)
{
    auto *i = static_cast<VMenuItem *>(self);
    if (i->client_ && i->method_)
        i->client_->perform(i->method_, *i);
}

VPopupMenu::~VPopupMenu()
{
    items_.freeContents();
    if (menu_ && !menu_->core.being_destroyed)
        XtDestroyWidget(XtParent(menu_));
}

Widget VPopupMenu::create(VWindow *parent)
{
    if (menu_ || !parent || !parent->container())
        return menu_;
    parent_ = parent;
    Arg a[1];
    int n = 0;
    if (void *fl = views::hooks().fontList ? views::hooks().fontList() : nullptr)
        XtSetArg(a[n], XmNlabelFontList, (XmFontList)fl), n++;
    menu_ = XmCreatePopupMenu(parent->container(), const_cast<char *>("CascadeMenu"), a, n);
    XtAddCallback(XtParent(menu_), XmNpopdownCallback, unmapped, this);
    return menu_;
}

void VPopupMenu::popupAt(int x, int y, VObject *client, method popdown)
{
    if (!menu_)
        return;
    if (simulated_popup_window)
        notifier.popupButton = 3;
    client_ = client;
    popdown_ = popdown;
    // The button that posts the menu: Motif 2.3 reads it from menuPost.
    std::string post = "<Btn" + std::to_string(notifier.popupButton) + "Down>";
    XtVaSetValues(menu_, XmNmenuPost, post.c_str(), NULL);
    XtVaSetValues(XtParent(menu_), XmNx, (Position)x, XmNy, (Position)y, NULL);
    XtVaSetValues(menu_, XmNx, (Position)x, XmNy, (Position)y, NULL);
    XtManageChild(menu_);
}

void VPopupMenu::unmapped(Widget, XtPointer self, XtPointer)
{
    auto *m = static_cast<VPopupMenu *>(self);
    if (m->client_ && m->popdown_)
        m->client_->perform(m->popdown_, *m);
}
