/*
 * Base for windows built around one list or two, with optional bars, text boxes, filter boxes and
 * a sash. A derived window first makes the window itself, then the parts it wants, and then calls
 * do_attachments, which lays out whichever part pointers are set by then. OK and Cancel take the
 * same path as closing the window, through exit. The parts belong to this object, and its
 * destructor deletes them.
 */
#include "navinfo/info.h"
#include "navwidgets/panel.h"

#include <navkit/navkit.h>
#include <navviews/assistantlink.h>

V_DEFINE_CLASS(Info, VAppView)

Info::Info() : VAppView(false) {}

// No window is made here and the window argument is not used. The derived class creates it later,
// as MethodInfo does with (*this)(VFrame, style), before it adds parts.
Info::Info(VWindow *, VObject *dm, int kind) : VAppView(false), display_manager(dm), list_kind(kind) {}

namespace {
// Drawing is held while the lines change. The closing hide_updates(0) must be reached on every
// path, or the list stays held. Only the first list is held, since hide_updates does not touch the
// second.
void held_back(Info *w, int selected_only, int include)
{
    w->hide_updates(1);
    w->include_exclude_list(selected_only, include);
    w->hide_updates(0);
}
}  // namespace

long Info::include_all(VObject &)
{
    held_back(this, 0, 1);
    return 1;
}

long Info::exclude_all(VObject &)
{
    held_back(this, 0, 0);
    if (AssistantLink *a = assistant_link())
        a->set_exclude_all_pressed(1);
    return 1;
}

long Info::include_selected(VObject &)
{
    held_back(this, 1, 1);
    if (AssistantLink *a = assistant_link())
        a->set_include_selected_pressed(1);
    return 1;
}

long Info::exclude_selected(VObject &)
{
    held_back(this, 1, 0);
    return 1;
}

Info::~Info()
{
    // Parts before the view: the tool bars delete their own windows.
    if (list)
        list->clearList();
    if (second_list)
        second_list->clearList();
    delete list;
    delete second_list;
    delete toolbar;
    delete second_toolbar;
    delete filterbox;
    delete checkbar;
    delete second_filterbox;
    delete buttonbar;   // its buttons with it
    delete menus;
    delete sash;
    delete textbox;
    delete second_textbox;
    delete window_font;
}

bool Info::close()
{
    // exit can end with this object deleted, so no member may be used after it. The click handlers
    // that call close return a constant for the same reason.
    exit(nullptr);
    return false;   // the owner destroys the window (deferred when it asks from here)
}

int Info::givenFocus() { return list && list->takeFocus() ? 1 : 0; }

long Info::okclick(VObject &)
{
    close();
    return 1;
}

long Info::cancelclick(VObject &)
{
    close();
    return 1;
}

void Info::enable_buttons_and_menus(int enable)
{
    enable_wm_close(enable, this);
    if (toolbar)
        toolbar->set_all_buttons_enabled(enable);
    if (menus)
        menus->enableAll(enable);
}

void Info::clear_filtering()
{
    // A null list ends the inner loop at once. Only the first column is looked at, where 'x' marks
    // an excluded line; a window with more mark columns needs its own version, as MethodInfo has.
    for (QRKListBox *l : {list, second_list})
        for (int i = 0; l && i < l->count(); i++)
            if (l->stringAt(i).gets()[0] == 'x')
                l->place_marker(' ', i);
}

void Info::hide_updates(int hide)
{
    if (list)
        list->hide_updates(hide);
}

long Info::listDefault(VObject &)
{
    // Without a list, doubleclick is given -1, so an override must accept an index that names no
    // line.
    doubleclick(list ? list->selectedIndex() : -1);
    return 1;
}

long Info::list_find(VObject &)
{
    if (list)
        list->find();
    return 1;
}

long Info::list_repeat_find(VObject &)
{
    if (list)
        list->repeat_find();
    return 1;
}

void Info::create_listbox(int kind)
{
    // The list is sized in fractions of the window here, and its click goes to listDefault. The
    // other create_listbox takes pixels.
    list = new QRKListBox(0.0f, 0.0f, 1.0f, 1.0f, this, 0, 0, kind);
    list->uponClick(this, nullptr, methodOf(Info, listDefault));
}

// Sets no click handler: the caller must connect its own, as MethodInfo does after its layout. The
// first window argument and the unnamed int are ignored.
void Info::create_listbox(VWindow *, VObject *dm, int y, int w, int h, int, int kind)
{
    display_manager = dm;
    list_kind = kind;
    list = new QRKListBox(0, y, w, h, this, 0, 0, kind);
}

void Info::create_second_listbox(int x, int y, int w, int h, VWindow *parent)
{
    set_motif_resource(117);
    int cw = 0, ch = 0;
    clientSize(&cw, &ch);
    // The sash starts 44 percent down the client area: a height of 500 puts it at 220, 3 pixels
    // high. It is always a child of this window, even when the second list is given another
    // parent.
    sash = new VSash(VFrame(0, ch * 44 / 100, cw, 3), this, "Sash", VSash::Flat);
    second_list = new QRKListBox(x, y, w, h, parent ? parent : this, 0, 0, list_kind);
}

void Info::create_textbox(VWindow *parent, int x, int y, int w, int h, const char *text, VFont *font)
{
    textbox = new VTextBox(VFrame(x, y, w, h), parent ? parent : this, nullptr, StyleDefault, text ? text : "");
    navwidgets::setControlFont(textbox, font);
}

void Info::create_second_textbox(VWindow *parent, int x, int y, int w, int h, const char *text, VFont *font)
{
    second_textbox = new VTextBox(VFrame(x, y, w, h), parent ? parent : this, nullptr, StyleDefault, text ? text : "");
    navwidgets::setControlFont(second_textbox, font);
}

ReFilterBox *Info::create_filterbox(const char *label, const char *text, VObject *target, method m, int x, int y,
                                    int w, int find, QRKListBox *l)
{
    // The new box is only returned. The caller has to store it in filterbox or second_filterbox
    // for do_attachments to place it and the destructor to delete it.
    return new ReFilterBox(label, this, text, target, m, x, y, w, 30, 1, find, l);
}

void Info::create_buttonbar(int x, int y, int w, VFont *font)
{
    // Fifths of the width put a gap on each side of both buttons: with w 425, d is 85, OK spans 85
    // to 170 and Cancel 255 to 340. do_attachments later moves them to 15 from the bar's edges.
    int d = w / 5;
    buttonbar = new VToolBar(VFrame(x, y, w, 60), this);
    ok_button = new VPushButton(VFrame(d, 10, d, 30), buttonbar, nullptr, StyleDefaultButton,
                                table_string(1, "PUSHBTTN_OK_TXT").c_str());
    ok_button->setDefault(true);
    ok_button->uponClick(this, methodOf(Info, okclick));
    cancel_button = new VPushButton(VFrame(3 * d, 10, d, 30), buttonbar, nullptr, StyleDefault,
                                    table_string(1, "PUSHBTTN_CANCEL_TXT").c_str());
    cancel_button->uponClick(this, methodOf(Info, cancelclick));
    navwidgets::setControlFont(ok_button, font);
    navwidgets::setControlFont(cancel_button, font);
}

// Call this after all parts exist: a part made later gets no attachments, and neighbours already
// tied to the frame would not make room for it.
void Info::do_attachments()
{
    for (QRKListBox *l : {list, second_list}) {
        if (!l)
            continue;
        if (ok_button)
            l->set_enter_button(ok_button);
        if (cancel_button)
            l->set_escape_button(cancel_button);
    }
    auto sides = [](VWindow *w) {
        if (w) {
            w->attachWin(AttachLeft, AttachFrame, 0);
            w->attachWin(AttachRight, AttachFrame, 0);
        }
    };
    sides(list);
    sides(textbox);
    sides(second_textbox);
    sides(second_list);
    // A sash needs a first list, which is used here without a check and ends at the sash's upper
    // edge.
    if (sash) {
        sides(sash);
        list->attachWin(AttachBottom, sash, AttachWindow, 0);
    }
    if (second_list) {
        if (!second_textbox) {
            second_list->attachWin(AttachTop, sash, AttachWindow, 0);
        } else {
            // With a second text box, the order below the sash is tool bar, text box, list. A
            // second tool bar that has no window yet is passed over, and the text box hangs from
            // the sash.
            VWindow *above = second_toolbar && second_toolbar->window() ? static_cast<VWindow *>(second_toolbar->window())
                                                                       : sash;
            second_textbox->attachWin(AttachTop, above, AttachWindow, 0);
            second_list->attachWin(AttachTop, second_textbox, AttachWindow, 0);
        }
    }
    VWindow *bar = toolbar ? toolbar->window() : nullptr;
    if (textbox) {
        if (bar)
            textbox->attachWin(AttachTop, bar, AttachWindow, 0);
        else
            textbox->attachWin(AttachTop, AttachFrame, 0);
        list->attachWin(AttachTop, textbox, AttachWindow, 0);
    } else if (list) {
        if (bar)
            list->attachWin(AttachTop, bar, AttachWindow, 0);
        else
            list->attachWin(AttachTop, AttachFrame, 0);
    }
    if (second_toolbar && second_toolbar->window())
        second_toolbar->window()->attachWin(AttachTop, sash, AttachWindow, 0);
    // The bottom edge is built upwards from the frame. In MethodInfo's class list, which has a
    // check bar and a filter box but no button bar, the list rests on the check bar, that on the
    // filter box, and that on the frame.
    VWindow *lowest = second_list ? second_list : list;
    VWindow *below = checkbar ? static_cast<VWindow *>(checkbar)
                              : filterbox ? static_cast<VWindow *>(filterbox) : buttonbar;
    if (lowest) {
        if (below)
            lowest->attachWin(AttachBottom, below, AttachWindow, 0);
        else
            lowest->attachWin(AttachBottom, AttachFrame, 0);
    }
    if (filterbox) {
        sides(filterbox);
        if (checkbar) {
            sides(checkbar);
            checkbar->attachWin(AttachBottom, filterbox, AttachWindow, 0);
        }
        if (buttonbar)
            filterbox->attachWin(AttachBottom, buttonbar, AttachWindow, 0);
        else if (second_filterbox)
            filterbox->attachWin(AttachBottom, second_filterbox, AttachWindow, 0);
        else
            filterbox->attachWin(AttachBottom, AttachFrame, 0);
        if (second_filterbox) {
            sides(second_filterbox);
            second_filterbox->attachWin(AttachBottom, AttachFrame, 0);
        }
    } else if (checkbar) {
        checkbar->attachWin(AttachBottom, AttachFrame, 0);
    }
    if (buttonbar) {
        sides(buttonbar);
        buttonbar->attachWin(AttachBottom, AttachFrame, 0);
        ok_button->attachWin(AttachLeft, AttachFrame, 15);
        ok_button->attachWin(AttachBottom, AttachFrame, 15);
        cancel_button->attachWin(AttachRight, AttachFrame, 15);
        cancel_button->attachWin(AttachBottom, AttachFrame, 15);
    }
    // Must follow every attachWin above, since this is where the children take their places. It
    // also gives the button bar the size read just below.
    frameChildren(-1, -1, 0);
    // The bar's own children once the bar has its width.
    if (buttonbar)
        buttonbar->frameChildren(buttonbar->frame().w, buttonbar->frame().h, 0);
}

void Info::add(const char *text)
{
    if (!list || !text)
        return;
    // The list is handed a writable copy, terminator included: "abc" takes 4 bytes. Scrolling to
    // the bottom afterwards keeps the newest line in sight.
    std::vector<char> copy(text, text + strlen(text) + 1);
    list->appendString(copy.data());
    list->set_to_bottom();
}

void Info::second_add(const char *text)
{
    if (!second_list || !text)
        return;
    std::vector<char> copy(text, text + strlen(text) + 1);
    second_list->appendString(copy.data());
    second_list->set_to_bottom();
}

// Each axis moves back by a fixed step, not by the overhang, and stops at 0. On a screen 1280
// wide, x 1000 with w 425 reaches 1425, so x becomes 700; x 200 with w 1200 would give -100 and
// becomes 0.
void Info::checkpos(int *x, int *y, int w, int h)
{
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    if (*x + w > sw) {
        *x -= 300;
        if (*x < 0)
            *x = 0;
    }
    if (*y + h > sh) {
        *y -= 200;
        if (*y < 0)
            *y = 0;
    }
}
