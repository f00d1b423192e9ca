// The assistant's tours: the numbers of the windows, menus and controls a
// step points at, the step engine (picture, mark, texts, wait), the six
// tours and the completion that ends every one. A tour runs inside the
// Continue button's call-back and waits by dispatching events, so every
// window of the navigator may come and go while it waits: each look at a
// window or control finds it afresh by its number, and a wait whose goal
// depends on a window ends when the window goes.
#include "navfilters/assistant.h"

#include "assistantparts.h"
#include "wiztexts.h"

#include "navfilters/filterreport.h"
#include "navfilters/wizardrules.h"

#include <appdb/appdb.h>
#include <navbase/fault.h>
#include <navdisplay/displaymgr.h>
#include <navinfo/info.h>
#include <navviews/menus.h>
#include <navwidgets/cbars.h>
#include <navwidgets/listbox.h>
#include <navwidgets/lribbon.h>
#include <views/vnotifier.h>
#include <views/vrsc.h>

#include <X11/IntrinsicP.h>

#include <poll.h>

#include <string>

namespace {

// The index is the item number get_item is asked for, so item 4 is "ActivitySetBtn". Slot 0 only
// keeps that direct: get_item answers item 0 before it reads the table.
const char *const kMainButtons[7] = {nullptr,        "RunBtn", "PauseBtn", "ClassListBtn", "ActivitySetBtn",
                                     "RefBtn",       "RibbonBtn"};
// Indexed by item number minus 12: item 12 is "O_SCF", item 14 "O_SHO" and item 21 "O_SMO". The
// order is tied to the item numbers in the step tables of run_option_steps, so a box moved here
// must be renumbered there.
const char *const kRibbonBoxes[10] = {"O_SCF", "O_SDF", "O_SHO", "O_SMF", "O_SGF",
                                      "O_SAO", "O_SSO", "O_STO", "O_SBO", "O_SMO"};

// A window object can exist before its widget has an X window, and drawing or raising needs one.
// The tests run left to right, so a null window or a missing outer widget answers false before Xt
// is asked.
bool realized(VWindow *w) { return w && w->outer() && XtIsRealized(w->outer()); }

VWindow *of(DisplayMgr *dm, DisplayViewKind kind)
{
    DisplayView *v = dm ? dm->view(kind) : nullptr;
    VWindow *w = v ? v->window() : nullptr;
    return realized(w) ? w : nullptr;
}

// The widget a control's picture and mark are on.
Widget surface(VWindow *c)
{
    // The event widget is preferred and the control's own widget is the fallback. One that is not
    // realized counts as none, because draw_frame goes on to use its X window and core size.
    Widget w = c ? c->eventWidget() : nullptr;
    if (!w && c)
        w = c->widget();
    return w && XtIsRealized(w) ? w : nullptr;
}

unsigned long red_pixel(Display *d)
{
    // The colour is allocated once per display and kept, since the frame is redrawn after every
    // round of waiting. If the colormap has no room for red, the frame is black.
    static unsigned long pixel = 0;
    static Display *made = nullptr;
    if (made != d) {
        XColor c{};
        c.red = 0xffff, c.green = 0, c.blue = 0;
        c.flags = DoRed | DoGreen | DoBlue;
        pixel = XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c) ? c.pixel : BlackPixel(d, DefaultScreen(d));
        made = d;
    }
    return pixel;
}

// A red frame along the four edges of the control: 3 pixels thick, 1 for
// a control taller than 30 pixels (a list). Answers the thickness.
int draw_frame(VWindow *control)
{
    Widget w = surface(control);
    if (!w)
        return 0;
    Display *d = XtDisplay(w);
    Window win = XtWindow(w);
    int width = int(w->core.width), height = int(w->core.height);
    // A height of exactly 30 still gets the thick frame, 31 the thin one. For a control of 100 by
    // 24, t is 3, the bottom strip starts at y 21 and the right one at x 97, so the frame stays
    // inside the control.
    int t = height > 30 ? 1 : 3;
    GC gc = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, gc, red_pixel(d));
    XFillRectangle(d, win, gc, 0, 0, unsigned(width), unsigned(t));
    XFillRectangle(d, win, gc, 0, height - t, unsigned(width), unsigned(t));
    XFillRectangle(d, win, gc, 0, 0, unsigned(t), unsigned(height));
    XFillRectangle(d, win, gc, width - t, 0, unsigned(t), unsigned(height));
    XFreeGC(d, gc);
    return t;
}

std::string without_ampersands(const char *title)
{
    std::string out;
    for (const char *p = title ? title : ""; *p; ++p)
        if (*p != '&')
            out += *p;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- numbers

VWindow *AssistantControl::get_view(int view)
{
    // Views 2, 3 and 5 are answered only once realized, views 1 and 4 as soon as they exist. View
    // 0 means "no view" and is silent, while an unknown number is reported as a fault together
    // with the current item. View 3 hangs on view 2: with the class list gone, its function list
    // is not found either.
    switch (view) {
    case 0:
        return nullptr;
    case 1:
        return host ? host->main_window() : nullptr;
    case 2:
        return of(display_mgr, kViewClassList);
    case 3: {
        // The newest function list the class list opened.
        auto *classes = dynamic_cast<Info *>(get_view(2));
        VWindow *w = classes ? classes->methinfo(-1) : nullptr;
        return realized(w) ? w : nullptr;
    }
    case 4:
        return filter_wizard_rules ? filter_wizard_rules->dialog : nullptr;
    case 5:
        return of(display_mgr, kViewFilterReport);
    default:
        report_fault("assctrl", __LINE__, "Invalid view %d %d", view, current_item);
        return nullptr;
    }
}

VPopupMenu *AssistantControl::get_menu(int menu)
{
    VizoMenuCollection *menus = nullptr;
    int number = 0;
    // Finding a menu takes two stages: the collection that holds it, then the menu's number in
    // that collection. Anything missing on the way gives a null menu, and only a menu number
    // outside 0 to 2 is a fault. Menu 2 exists only while the filter report does.
    switch (menu) {
    case 0:
        return nullptr;
    case 1:
        menus = host ? host->menus() : nullptr;
        number = 3;
        break;
    case 2:
        if (auto *report = dynamic_cast<FilterReport *>(get_view(5)))
            menus = report->drawing_area ? report->drawing_area->menus : nullptr;
        number = kMenuFile;
        break;
    default:
        report_fault("assctrl", __LINE__, "Invalid menu %d %d", menu, current_item);
        return nullptr;
    }
    VizoPopupMenu *m = menus ? menus->menu(number) : nullptr;
    return m ? m->menu() : nullptr;
}

VWindow *AssistantControl::get_item(int item)
{
    // Numbers 1 to 6 are toolbar buttons, 7 the ribbon button, 8 to 10 parts of the class list, 11
    // the function list, 12 to 21 ribbon check boxes and 22 to 28 controls of the rules dialog.
    // Each branch tests its owner first, so a closed window gives null and not a fault.
    ControlBars *bars = host ? host->control_bars() : nullptr;
    VWindow *found = nullptr;
    if (item == 0)
        return nullptr;
    if (item >= 1 && item <= 6) {
        LToolBarButton *b = bars && bars->toolbar ? bars->toolbar->button(kMainButtons[item]) : nullptr;
        found = b ? b->button : nullptr;
    } else if (item == 7) {
        LToolBarButton *b = bars && bars->ribbons ? bars->ribbons->button("RibbonUpBtn") : nullptr;
        found = b ? b->button : nullptr;
    } else if (item == 8 || item == 9 || item == 10) {
        auto *list = dynamic_cast<Info *>(get_view(2));
        if (list && item == 10)
            found = list->list;
        else if (list && list->toolbar)
            if (LToolBarButton *b = list->toolbar->button(item == 8 ? "EXVExAllBtn" : "EXVInSelBtn"))
                found = b->button;
    } else if (item == 11) {
        auto *functions = dynamic_cast<Info *>(get_view(3));
        found = functions ? functions->list : nullptr;
    } else if (item >= 12 && item <= 21) {
        LCheckBox *c = bars && bars->ribbons ? bars->ribbons->checkbox(kRibbonBoxes[item - 12]) : nullptr;
        found = c ? c->box : nullptr;
    } else if (item >= 22 && item <= 28) {
        FWRDialog *d = filter_wizard_rules ? filter_wizard_rules->dialog : nullptr;
        // Items 22 and 23 are single controls. Items 24 to 28 index active_boxes, so 24 is box 0
        // and 28 is box 4.
        if (d && item == 22)
            found = d->ok_button;
        else if (d && item == 23)
            found = d->on_box;
        else if (d)
            found = d->active_boxes[item - 24];
    } else {
        report_fault("assctrl", __LINE__, "Invalid item %d %d", item, current_item);
        return nullptr;
    }
    // A control without a realized widget is answered as missing. The waits that test get_item
    // rely on this to end when a control can no longer be used.
    return surface(found) ? found : nullptr;
}

// ---------------------------------------------------------------- marks

void AssistantControl::identify_item(int item, int focus)
{
    if (VWindow *c = get_item(item)) {
        // Focus moves only when a step begins. identify_current_item passes 0, since it runs after
        // every round of waiting and would otherwise keep pulling the focus back from whatever the
        // user is working in.
        if (focus)
            c->takeFocus();
        frame_thickness = draw_frame(c);
    }
    // The number is recorded even when the control was not found, so a later wait can still mark
    // it if it appears.
    current_item = item;
}

void AssistantControl::unidentify_item(int item)
{
    if (VWindow *c = get_item(item)) {
        // Hidden and shown again: it repaints without the frame.
        c->hide();
        c->show();
    }
    frame_thickness = 0;
    current_item = 0;
}

// The highlight needs both the view and the menu, but the two numbers are kept in any case, so
// identify_current_item can try again on each round. The third argument is not used; it sets this
// overload apart from the one for an item and its focus.
void AssistantControl::identify_item(int view, int menu, int)
{
    VPopupMenu *m = get_menu(menu);
    if (get_view(view) && m)
        m->hilite(true);
    current_view = view;
    current_menu = menu;
}

void AssistantControl::unidentify_item(int view, int menu)
{
    VPopupMenu *m = get_menu(menu);
    if (get_view(view) && m)
        m->hilite(false);
    // Clearing the numbers matters as much as the highlight: while current_menu is set, each wait
    // highlights the menu again.
    current_view = current_menu = 0;
}

void AssistantControl::identify_current_item()
{
    // The frame is drawn straight into the control's window, so any repaint of the control wipes
    // it; wait calls this after each round to restore the mark. A menu takes precedence over an
    // item, so a finished menu step must be cleared before an item step can keep its frame.
    if (current_menu) {
        VPopupMenu *m = get_menu(current_menu);
        if (get_view(current_view) && m)
            m->hilite(true);
    } else if (current_item) {
        identify_item(current_item, 0);
    }
}

// ---------------------------------------------------------------- steps

void AssistantControl::display_message(const char *message, const char *action)
{
    const char *title = host ? host->program_title() : "";
    // A null message is shown as a blank, which wipes the previous step's text. A null action is
    // different: the old action text stays.
    if (message_text)
        assistantparts::word_wrap(message_text, message ? assistantparts::format_with_title(message, title) : " ");
    if (action && action_text)
        assistantparts::word_wrap(action_text, assistantparts::format_with_title(action, title));
}

void AssistantControl::show_action(int code, int kind, int view, int item, const char *message, const char *action)
{
    VWindow *w = get_view(view);
    // The kind picks the background the control is pictured on. Any other kind gives no picture,
    // but the step still raises its window, marks its item and shows its texts.
    VBitMap *frame = kind == 0 ? button_cutout : kind == 1 ? checkbox_cutout : kind == 2 ? popup_cutout : nullptr;
    if (action_picture) {
        // The picture is taken off the screen before its bitmap is deleted. The pointer is nulled
        // because the code below makes a new one only if the control and the background are both
        // there.
        clear_picture();
        delete action_picture;
        action_picture = nullptr;
    }
    if (w)
        w->bringToTop();
    // This round lets the raised window paint itself before the control is captured. It also
    // dispatches other events, which is why the control is looked up only afterwards.
    wait();
    // The round may have closed the window or the control.
    VWindow *control = get_item(item);
    if (control && frame) {
        int fw = 0, fh = 0;
        frame->sizeOfImage(&fw, &fh);
        // The picture is built on a copy, since the same background serves every step of its kind.
        auto *pic = new VBitMap(fw, fh);
        pic->copy(*frame, 0, 0);
        VBitMap shot;
        if (shot.capture(control)) {
            int cw = 0, ch = 0;
            shot.sizeOfImage(&cw, &ch);
            // The control may fill the background's width less 15 pixels. With a background 120
            // wide the limit is 105: a control 140 wide is cut to its left 105 pixels, which from
            // x 5 end at 110, while one 90 wide is used whole. The floor of 1 keeps the bitmap's
            // size positive.
            VBitMap cut(fw - 15 > 1 ? fw - 15 : 1, ch > 0 ? ch : 1);
            VBitMap *part = &shot;
            if (cw > fw - 15) {
                cut.copy(shot, 0, 0);
                part = &cut;
            }
            pic->copy(*part, 5, kind == 2 ? 5 : 7, kind == 2);
        }
        action_picture = pic;
        show_picture(pic, 20, 184);
    }
    help_topic = code;
    // The mark comes after the capture, so this step's red frame is not in the picture. This call
    // also gives the control the focus.
    identify_item(item, 1);
    display_message(message, action);
}

// The menu form of a step. Nothing is captured here: the picture is the plain menu background, and
// the menu's title is put over it in a label. The title's ampersands mark mnemonics and are
// dropped, so "&File" reads "File".
void AssistantControl::show_action(int code, int view, int menu, const char *message, const char *action)
{
    if (action_picture) {
        clear_picture();
        delete action_picture;
        action_picture = nullptr;
    }
    if (VWindow *w = get_view(view))
        w->bringToTop();
    wait();
    VPopupMenu *m = get_menu(menu);
    if (menu_cutout) {
        int fw = 0, fh = 0;
        menu_cutout->sizeOfImage(&fw, &fh);
        action_picture = new VBitMap(fw, fh);
        action_picture->copy(*menu_cutout, 0, 0);
        show_picture(action_picture, 20, 184);
    }
    if (m && menu_label) {
        menu_label->putText(without_ampersands(m->title()).c_str());
        menu_label->show();
        // The picture has just been shown in the same area, so the label is raised to stay visible
        // above it.
        if (menu_label->widget())
            XRaiseWindow(XtDisplay(menu_label->widget()), XtWindow(menu_label->widget()));
    }
    help_topic = code;
    identify_item(view, menu, 1);
    display_message(message, action);
}

// The bitmap itself is not freed here; action_picture keeps it until the next show_action deletes
// it. Item 0 may be passed to clear the step without touching a control.
void AssistantControl::clear_action(int item)
{
    unidentify_item(item);
    clear_picture();
}

void AssistantControl::clear_action(int view, int menu)
{
    unidentify_item(view, menu);
    if (menu_label) {
        menu_label->putText("");
        menu_label->hide();
    }
    clear_picture();
}

int AssistantControl::item_checked(int item)
{
    // A missing item and one that is not a check box both count as unchecked. Callers that wait
    // for a box to be cleared therefore also test get_item, to tell a cleared box from one that is
    // gone.
    auto *box = dynamic_cast<VCheckBox *>(get_item(item));
    return box && box->isChecked() ? 1 : 0;
}

void AssistantControl::wait()
{
    Display *d = notifier.display();
    if (!d)
        return;
    // Sends the requests still buffered and waits until the server has handled them, so the events
    // they cause can be read in this round. False keeps the queued events.
    XSync(d, False);
    // Nothing waiting: sleep on the connection a little, so that a waiting
    // tour does not spin; an event (the engine's notices come as property
    // changes) wakes it at once.
    if (!notifier.yield()) {
        // The sleep is at most 40 milliseconds, so a goal that changes without an X event is still
        // looked at again soon.
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 40);
        notifier.yield();
    }
    identify_current_item();
}

template <class Goal>
void AssistantControl::wait_until(Goal goal)
{
    // The goal is tested before the first wait, so a step whose goal is already met ends at once.
    // The interrupt changes inside wait, when a dispatched event runs a button's call-back.
    while (interrupt == NoInterrupt && !goal())
        wait();
}

namespace {
// After a step: Continue skipped this one, the next runs.
void end_step(int &interrupt)
{
    // Only Continue is taken back. Other interrupts stay set, and the later steps see them and do
    // nothing, which is how a tour runs through to its end without special exits.
    if (interrupt == AssistantControl::Continue)
        interrupt = AssistantControl::NoInterrupt;
}
}  // namespace

void AssistantControl::checkbox_checked(int code, int item, int view, const char *message, const char *action)
{
    // A box that is not there (no ribbons in this window) has nothing to ask.
    if (interrupt != NoInterrupt || !get_item(item) || item_checked(item))
        return;
    show_action(code, 1, view, item, message, action);
    // A box that disappears also ends the step, since the user could no longer check it.
    wait_until([&] { return !get_item(item) || item_checked(item); });
    clear_action(item);
    end_step(interrupt);
}

void AssistantControl::checkbox_not_checked(int code, int item, int view, const char *message, const char *action)
{
    if (interrupt != NoInterrupt || !get_item(item) || !item_checked(item))
        return;
    show_action(code, 1, view, item, message, action);
    wait_until([&] { return !get_item(item) || !item_checked(item); });
    clear_action(item);
    end_step(interrupt);
}

// ---------------------------------------------------------------- tour parts

void AssistantControl::unload_activity_set()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    const char *name = db ? db->FdbName() : nullptr;
    if (!name || !*name || interrupt != NoInterrupt)
        return;
    show_action(36, 0, 1, 4, "ASS_MSG4_TXT", "ASS_ACT4_TXT");
    wait_until([&] { return get_view(5) != nullptr; });
    clear_action(4);
    end_step(interrupt);
    // The report is looked up again and may be null: Continue can have skipped the first step
    // without opening it. The second step then has nothing to unload and is left out.
    auto *report = dynamic_cast<FilterReport *>(get_view(5));
    if (interrupt == NoInterrupt && report && !report->fdb_name.empty()) {
        show_action(40, 5, 2, "ASS_MSG5_TXT", "ASS_ACT5_TXT");
        wait_until([&] {
            auto *r = dynamic_cast<FilterReport *>(get_view(5));
            return !r || r->fdb_name.empty();
        });
        clear_action(5, 2);
        end_step(interrupt);
    }
}

void AssistantControl::show_options_bar()
{
    // The ribbons are fetched anew at each use, because the waits below can outlive the control
    // bars.
    auto ribbons = [&]() -> MVRibbons * {
        ControlBars *bars = host ? host->control_bars() : nullptr;
        return bars ? bars->ribbons : nullptr;
    };
    // A main window without ribbons has none to show.
    if (interrupt != NoInterrupt || !ribbons())
        return;
    if (ribbons()->are_hidden()) {
        show_action(34, 0, 1, 6, "ASS_MSG38_TXT", "ASS_ACT38_TXT");
        wait_until([&] { return !ribbons() || !ribbons()->are_hidden(); });
        clear_action(6);
        end_step(interrupt);
    }
    if (interrupt == NoInterrupt && ribbons() && ribbons()->current != 0) {
        int shown = ribbons()->current;
        show_action(35, 0, 1, 7, "ASS_MSG40_TXT", "ASS_ACT40_TXT");
        // This is a loop of its own because the step must be shown again whenever the ribbon
        // changes. If current goes from 2 to 1, the marks are cleared and the picture is taken
        // anew; when it reaches 0, the loop ends.
        while (interrupt == NoInterrupt && ribbons() && ribbons()->current != 0) {
            wait();
            // Another ribbon came: the step is shown again on it.
            if (ribbons() && ribbons()->current != shown && ribbons()->current != 0) {
                shown = ribbons()->current;
                clear_action(7);
                show_action(35, 0, 1, 7, "ASS_MSG40_TXT", "ASS_ACT40_TXT");
            }
        }
        clear_action(7);
        end_step(interrupt);
    }
}

void AssistantControl::exclude_all_classes()
{
    // The steps are the same for both topics; only the help codes differ. Another topic is
    // reported as a fault and still runs, with code 7.
    int c1 = 7, c2 = 7;
    if (topic == 3)
        c1 = 29, c2 = 31;
    else if (topic == 4)
        c1 = 30, c2 = 32;
    else
        report_fault("assctrl", __LINE__, "radio button clicked = %d", topic);
    if (interrupt != NoInterrupt)
        return;
    show_action(c1, 0, 1, 3, "ASS_MSG2_TXT", "ASS_ACT2_TXT");
    wait_until([&] { return get_view(2) != nullptr; });
    clear_action(3);
    end_step(interrupt);
    if (interrupt == NoInterrupt && get_view(2)) {
        // The flag is cleared before the step appears, so that an earlier press does not count as
        // this one, and again afterwards. The other flags that waits test, such as
        // activity_set_saved and method_info_opened, are handled the same way.
        exclude_all_pressed = 0;
        show_action(c2, 0, 2, 8, "ASS_MSG3_TXT", "ASS_ACT3_TXT");
        wait_until([&] { return exclude_all_pressed || !get_view(2); });
        clear_action(8);
        exclude_all_pressed = 0;
        end_step(interrupt);
    }
}

void AssistantControl::run_option_steps(int which)
{
    // `on` is the state the box should end in. Both tables visit the items in the same order and
    // differ only for items 15 to 19: the first wants them checked, the second unchecked. Item 15,
    // for example, has on 1 with code 10 in one and on 0 with code 18 in the other.
    struct Step {
        int on, code, item;
        const char *message, *action;
    };
    static const Step a[10] = {
        {1, 37, 12, "ASS_MSG15_TXT", "ASS_ACT15_TXT"},  {1, 38, 13, "ASS_MSG16_TXT", "ASS_ACT16_TXT"},
        {1, 10, 15, "ASS_MSG18_TXT", "ASS_ACT18C_TXT"}, {1, 11, 16, "ASS_MSG19_TXT", "ASS_ACT19C_TXT"},
        {1, 39, 14, "ASS_MSG17_TXT", "ASS_ACT17_TXT"},  {1, 12, 17, "ASS_MSG20_TXT", "ASS_ACT20C_TXT"},
        {1, 13, 18, "ASS_MSG21_TXT", "ASS_ACT21C_TXT"}, {1, 14, 19, "ASS_MSG22_TXT", "ASS_ACT22C_TXT"},
        {0, 15, 20, "ASS_MSG23_TXT", "ASS_ACT23_TXT"},  {0, 16, 21, "ASS_MSG24_TXT", "ASS_ACT24_TXT"},
    };
    static const Step b[10] = {
        {1, 37, 12, "ASS_MSG15_TXT", "ASS_ACT15_TXT"},  {1, 38, 13, "ASS_MSG16_TXT", "ASS_ACT16_TXT"},
        {0, 18, 15, "ASS_MSG25_TXT", "ASS_ACT18U_TXT"}, {0, 19, 16, "ASS_MSG26_TXT", "ASS_ACT19U_TXT"},
        {1, 39, 14, "ASS_MSG17_TXT", "ASS_ACT17_TXT"},  {0, 20, 17, "ASS_MSG27_TXT", "ASS_ACT20U_TXT"},
        {0, 21, 18, "ASS_MSG28_TXT", "ASS_ACT21U_TXT"}, {0, 22, 19, "ASS_MSG29_TXT", "ASS_ACT22U_TXT"},
        {0, 15, 20, "ASS_MSG23_TXT", "ASS_ACT23_TXT"},  {0, 16, 21, "ASS_MSG24_TXT", "ASS_ACT24_TXT"},
    };
    // No interrupt test is needed here: both functions return at once when one is set or when the
    // box is already right. After Continue, end_step has cleared the interrupt and the next row
    // runs.
    for (const Step &s : which == 1 ? a : b) {
        if (s.on)
            checkbox_checked(s.code, s.item, 1, s.message, s.action);
        else
            checkbox_not_checked(s.code, s.item, 1, s.message, s.action);
    }
}

// ---------------------------------------------------------------- the six tours

void AssistantControl::run_tour()
{
    switch (topic) {
    case 1:
        view_all_activity();
        break;
    case 2:
        view_object_structure();
        break;
    case 3:
        view_selected_classes();
        break;
    case 4:
        source_level_debugging();
        break;
    case 5:
        use_activity_set();
        break;
    case 6:
        use_filter_assistant();
        break;
    default:
        report_fault("assctrl", __LINE__, "radio button clicked = %d", topic);
        break;
    }
}

void AssistantControl::view_all_activity()
{
    // A tour clears idle on entry, and completed_or_aborted sets it again.
    idle = 0;
    unload_activity_set();
    if (interrupt == NoInterrupt) {
        show_options_bar();
        run_option_steps(1);
    }
    completed_or_aborted();
}

void AssistantControl::view_object_structure()
{
    idle = 0;
    unload_activity_set();
    if (interrupt == NoInterrupt) {
        show_options_bar();
        run_option_steps(2);
    }
    completed_or_aborted();
}

void AssistantControl::view_selected_classes()
{
    idle = 0;
    exclude_all_classes();
    if (interrupt == NoInterrupt) {
        if (get_view(2)) {
            include_selected_pressed = 0;
            show_action(33, 0, 2, 9, "ASS_MSG8_TXT", "ASS_ACT8_TXT");
            wait_until([&] { return include_selected_pressed || !get_view(2); });
            clear_action(9);
            include_selected_pressed = 0;
            end_step(interrupt);
        }
        // This step does not depend on the class list, so it runs even if that window was closed
        // during the steps before.
        if (interrupt == NoInterrupt) {
            show_action(36, 0, 1, 4, "ASS_MSG9_TXT", "ASS_ACT9_TXT");
            wait_until([&] { return get_view(5) != nullptr; });
            clear_action(4);
            end_step(interrupt);
        }
        if (interrupt == NoInterrupt && get_view(5)) {
            activity_set_saved = 0;
            show_action(24, 5, 2, "ASS_MSG10_TXT", "ASS_ACT10_TXT");
            wait_until([&] { return activity_set_saved || !get_view(5); });
            activity_set_saved = 0;
            clear_action(5, 2);
            end_step(interrupt);
        }
    }
    completed_or_aborted();
}

void AssistantControl::source_level_debugging()
{
    idle = 0;
    exclude_all_classes();
    if (interrupt == NoInterrupt && get_view(2)) {
        method_info_opened = 0;
        show_action(25, 2, 2, 10, "ASS_MSG6_TXT", "ASS_ACT6_TXT");
        wait_until([&] { return method_info_opened || !get_view(2); });
        clear_action(10);
        method_info_opened = 0;
        end_step(interrupt);
    }
    // The function list comes from the previous step. If that was skipped and no list is open,
    // this step is left out.
    if (interrupt == NoInterrupt && get_view(3)) {
        entry_break_set = 0;
        show_action(26, 2, 3, 11, "ASS_MSG7_TXT", "ASS_ACT7_TXT");
        wait_until([&] { return entry_break_set || !get_view(3); });
        clear_action(11);
        entry_break_set = 0;
        end_step(interrupt);
    }
    completed_or_aborted();
}

void AssistantControl::use_activity_set()
{
    idle = 0;
    show_action(36, 0, 1, 4, "ASS_MSG13_TXT", "ASS_ACT4_TXT");
    // With the filter report already open the goal is met from the start, and the tour goes
    // straight on to the report's menu.
    wait_until([&] { return get_view(5) != nullptr; });
    clear_action(4);
    end_step(interrupt);
    if (interrupt == NoInterrupt && get_view(5)) {
        activity_set_loaded = 0;
        show_action(23, 5, 2, "ASS_MSG14_TXT", "ASS_ACT14_TXT");
        wait_until([&] { return activity_set_loaded || !get_view(5); });
        activity_set_loaded = 0;
        clear_action(5, 2);
        end_step(interrupt);
    }
    completed_or_aborted();
}

void AssistantControl::use_filter_assistant()
{
    idle = 0;
    // Cleared first, so that a pointer found by the loop below belongs to a dialog opened during
    // this tour.
    filter_wizard_rules = nullptr;
    show_action(28, 1, 1, "ASS_MSG11_TXT", "ASS_ACT11_TXT");
    filter_callback_done = 0;
    // The user opens the rules dialog from the marked menu meanwhile; the
    // dialog runs the second half inside this wait.
    while (!filter_wizard_rules && !filter_callback_done && interrupt == NoInterrupt)
        wait();
    // Copied before the reset, because the decision at the end still needs to know whether the
    // second half ran.
    bool second_half_ran = filter_callback_done != 0;
    filter_callback_done = 0;
    clear_action(1, 1);
    // The second half ends the tour itself; only a tour that never got
    // there is ended here.
    if (!filter_wizard_rules && !second_half_ran)
        completed_or_aborted();
}

void AssistantControl::use_filter_assistant_callback()
{
    // Being the first local, the hold is released last, after the final write to the object's
    // members below.
    Hold hold(this);
    // This runs inside the wait of use_filter_assistant, whose menu step is still marked. Left
    // set, that menu would take precedence in identify_current_item and the frames of the steps
    // below would not be restored.
    clear_action(1, 1);
    struct Step {
        int on, item;
        const char *message, *action;
    } steps[] = {
        {1, 23, "ASS_MSG39_TXT", "ASS_ACT39_TXT"}, {1, 24, "ASS_MSG30_TXT", "ASS_ACT30_TXT"},
        {1, 25, "ASS_MSG31_TXT", "ASS_ACT30_TXT"}, {1, 26, "ASS_MSG32_TXT", "ASS_ACT30_TXT"},
        {1, 27, "ASS_MSG33_TXT", "ASS_ACT30_TXT"}, {0, 28, "ASS_MSG34_TXT", "ASS_ACT30_TXT"},
    };
    for (const Step &s : steps) {
        // Tested before each row, since the wait in the row before may have seen the dialog close.
        if (!filter_wizard_rules || interrupt != NoInterrupt)
            break;
        if (s.on)
            checkbox_checked(28, s.item, 4, s.message, s.action);
        else
            checkbox_not_checked(28, s.item, 4, s.message, s.action);
    }
    if (filter_wizard_rules && interrupt == NoInterrupt) {
        show_action(28, 0, 4, 22, "ASS_MSG12_TXT", "ASS_ACT12_TXT");
        wait_until([&] { return filter_wizard_rules == nullptr; });
        // The dialog may be gone: its controls are not touched.
        clear_action(0);
        end_step(interrupt);
    }
    if (FilterWizardRules *rules = filter_wizard_rules) {
        // The tour was interrupted with the dialog still open.
        if (FWRDialog *d = rules->dialog) {
            VObject none;
            d->cancel(none);
        }
        filter_wizard_rules = nullptr;
    } else {
        completed_or_aborted();
    }
    // Set on both paths. The pointer may be null again by now, so this flag is what tells the loop
    // in use_filter_assistant that the second half has been and gone.
    filter_callback_done = 1;
}

// ---------------------------------------------------------------- the end of a tour

void AssistantControl::reference_view_step()
{
    show_action(9, 0, 1, 5, "ASS_MSG35_TXT", "ASS_ACT35_TXT");
    // The goal cannot be met without a host, so the caller checks for one first. There is no
    // end_step here: a Continue is left for completed_or_aborted to reset.
    wait_until([&] { return host && host->reference_view_shown(); });
    clear_action(5);
}

void AssistantControl::last_step()
{
    struct Last {
        int code;
        const char *message;
    };
    // Indexed by topic, 1 to 6. Slot 0 serves any other topic, and its null message leaves the
    // message text blank.
    static const Last kLast[7] = {{7, nullptr},          {17, "ASS_MSG1A_TXT"}, {8, "ASS_MSG1B_TXT"},
                                  {8, "ASS_MSG1C_TXT"},  {27, "ASS_MSG1D_TXT"}, {23, "ASS_MSG1E_TXT"},
                                  {28, "ASS_MSG1F_TXT"}};
    const Last &l = topic >= 1 && topic <= 6 ? kLast[topic] : kLast[0];
    if (screen != ActionScreen)
        show_action_screen();
    show_action(l.code, 0, 1, 1, l.message, "ASS_ACT1_TXT");
    // The last step does not wait: the tour is over, the Run button ends it.
}

void AssistantControl::completed_or_aborted()
{
    // Both kinds of mark are taken off, whichever the tour stopped on. Numbers already at 0 find
    // no control or menu, so the calls are harmless after a step that cleared itself.
    unidentify_item(current_item);
    unidentify_item(current_view, current_menu);
    // A dismissed step is treated as a normal finish and takes the NoInterrupt path below.
    if (interrupt == Dismissed)
        interrupt = NoInterrupt;
    idle = 1;
    switch (interrupt) {
    case Restart:
        final_step_shown = 0;
        if (host)
            host->enablerun(0);
        show_control_screen();
        end_busy();
        return;
    case Done:
    case Continue:
        if (screen != ActionScreen)
            show_action_screen();
        end_busy();
        // Once the last step has been shown, another Done or Continue only makes sure the action
        // screen is up and does not repeat the ending.
        if (final_step_shown)
            return;
        break;
    case NoInterrupt:
        break;
    default:
        end_busy();
        return;
    }
    // Set before the optional reference step, so it already holds while that step waits.
    final_step_shown = 1;
    if (remove_views_box->isChecked() && host) {
        if (host->class_list_shown())
            host->class_list();
        if (host->filter_report_shown() && topic != 6)
            host->filter_report();
    }
    // A main window without the reference view's button has no object view
    // to open: the step is left out.
    if (interrupt == NoInterrupt && topic != 4 && host && get_item(5) && !host->creation_view_shown() &&
        !host->reference_view_shown() && !host->object_view_shown()) {
        reference_view_step();
        if (interrupt == Restart || away_)
            return;
    }
    if (host)
        host->enablerun(1);
    // Drops a Done or Continue left over from the ending, so the next tour does not start out
    // interrupted.
    interrupt = NoInterrupt;
    last_step();
    continue_button->enable(false);
    done_button->enable(false);
    end_busy();
}
