/*
 * Runs the find dialog over a list or another FindTarget. The constructor builds the controls,
 * loads the saved case and whole-word settings, places the dialog by the cursor and stays in
 * modal() until Cancel or close ends it. find_next() hands the text and flags to the target and,
 * where that is not a list, moves the dialog off the hit. hit_bottom() and not_found() tell the
 * user how a search ended. The dialog object outlives its modal run and is deleted later, through
 * the opener's pointer or free().
 */
#include "navwidgets/finddlg.h"
#include "navwidgets/ltoolbar.h"
#include "navwidgets/panel.h"

#include <navkit/navkit.h>

#include <algorithm>

#include <Xm/Xm.h>

V_DEFINE_CLASS(Find, VDialog)

void Find::openForList(QRKListBox *list, ListFindDialog **holder)
{
    // A dialog kept from an earlier search goes; the new one takes its
    // place while it runs.
    delete *holder;
    *holder = nullptr;
    // The dialog's window belongs to the list's top window (a dialog shell
    // does not sit inside a scrolled list); the list is what it searches.
    VWindow *top = list;
    while (top->getParent())
        top = top->getParent();
    // The constructor runs the whole modal session and stores the dialog in *holder, so the result
    // of new is not needed here.
    new Find(top, list, holder);
}

Find::Find(VWindow *parent, VWindow *target_, ListFindDialog **holder)
    : VDialog(VFrame(0, 0, 400, 145), parent, nullptr, StyleHidden | StyleCaption | StyleCloseBox | StyleModalBorder),
      target(target_)
{
    realize();
    std::string title = table_string(0, "TITLE_FORMAT");
    GString format(title.c_str()), out;
    out.gsprintf(&format, table_string(0, "FIND_TITLE").c_str());
    setTitle(table_string_of(&out).c_str());
    // Places are fractions of the dialog's size: the field runs from 0.25 to 0.95 of the width,
    // which is 100 to 380 of 400, and ends level with the Cancel button.
    auto frame = [](double x, double y, double w, double h) { return VFrame::ratios(x, y, w, h); };
    search_field = new VEditLine(frame(0.25, 0.135135, 0.7, 0.25), this, nullptr, StyleBorder | StyleHorizontal);
    prompt = new VTextBox(frame(0.022, 0.2, 0.22, 0.148649), this, nullptr, StyleDefault,
                          table_string(1, "FIND_WHAT_TXT").c_str());
    case_box = new VCheckBox(frame(0.06, 0.5, 0.3, 0.262162), this, nullptr, StyleAutoToggle,
                             table_string(1, "FIND_CASE_TXT").c_str());
    // The second row ends inside the dialog: as high as the first, it
    // ran past the dialog's lower edge, its box and label cut.
    whole_box = new VCheckBox(frame(0.06, 0.765, 0.55, 0.225), this, nullptr, StyleAutoToggle,
                              table_string(1, "FIND_WHOLEWORD_TXT").c_str());
    for (VCheckBox *b : {case_box, whole_box})
        navwidgets::label_beside_box(b);
    // Runs once both boxes exist and before their click call-backs are connected, so it sets the
    // flags itself.
    get_settings();
    find_next_button = new VPushButton(frame(0.4, 0.5, 0.25, 0.25), this, nullptr, StyleDefault,
                                       table_string(1, "PUSHBTTN_FINDNEXT_TXT").c_str());
    cancel_button = new VPushButton(frame(0.7, 0.5, 0.25, 0.25), this, nullptr, StyleDefault,
                                    table_string(1, "PUSHBTTN_CANCEL_TXT").c_str());
    case_box->uponClick(this, methodOf(Find, set_case_flag));
    whole_box->uponClick(this, methodOf(Find, set_whole_flag));
    find_next_button->uponClick(this, methodOf(Find, find_next));
    cancel_button->uponClick(this, methodOf(Find, cancel_click));
    // Return in the field searches, as the dialog's Enter does.
    search_field->uponClick(this, methodOf(Find, field_enter));
    frameChildren(400, 145);
    // Stored before modal(), so the opener's pointer is already valid while the user searches.
    if (holder)
        *holder = this;
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    keepOnScreen(&x, &y, 400, 145);
    move(x, y);
    // Remembers the position given to move(), from which keep_clear_of() works out the next one.
    placed_x = x, placed_y = y;
    // The function holds this object's address, so the destructor has to call forget_at_ending()
    // before the object goes.
    keep_at_ending(this, [this] { save_settings(); });
    show(1);
    modal();
}

Find::~Find()
{
    forget_at_ending(this);
    hide();
    save_settings();
}

// The dialog must have been made with new, and nothing may touch it after this call.
int Find::free()
{
    delete this;
    return 1;
}

// The first press starts a search with find_string(), later ones go on with repeat_find(). The
// text and both flags are read afresh and passed each time, so the target sees a change made
// between two presses.
long Find::find_next(VObject &)
{
    search_text = search_field->getText();
    const char *text = search_text.c_str();
    bool first = first_search == 1;
    if (auto *list = dynamic_cast<QRKListBox *>(target)) {
        if (first)
            list->find_string(text, case_sensitive, whole_word);
        else
            list->repeat_find(text, case_sensitive, whole_word);
    } else if (auto *other = dynamic_cast<FindTarget *>(target)) {
        if (first)
            other->find_string(text, case_sensitive, whole_word);
        else
            other->repeat_find(text, case_sensitive, whole_word);
        // The dialog stays up for the next search: the hit must not lie
        // under it.
        int hx, hy, hw, hh;
        if (other->found_on_screen(&hx, &hy, &hw, &hh))
            keep_clear_of(hx, hy, hw, hh);
    }
    first_search = 0;
    searches++;
    return 1;
}

void Find::keep_clear_of(int x, int y, int w, int h)
{
    // Without a realized shell there is no X window to ask for its position.
    Widget shell = outer();
    if (!shell || !XtIsRealized(shell))
        return;
    // The dialog where the server has it, and the frame a window manager
    // puts around it (its borders and title bar).
    Display *d = XtDisplay(shell);
    int cx = 0, cy = 0;
    Window child;
    XTranslateCoordinates(d, XtWindow(shell), DefaultRootWindow(d), 0, 0, &cx, &cy, &child);
    int border = std::max(VWindow::frameBorderWidth(), VWindow::resizeBorderWidth());
    Dimension shellW = 0, shellH = 0;
    XtVaGetValues(shell, XmNwidth, &shellW, XmNheight, &shellH, NULL);
    int title = VWindow::titleBarWidth(), dw = int(shellW), dh = int(shellH);
    // With a border of 5, a title bar of 20 and a 400 by 145 dialog at 100, 200, the frame is at
    // 95, 175 and measures 410 by 175. A hit at 120, 300 of size 80 by 15 lies under it. The place
    // below the hit starts at 300 + 15 + 8 = 323 and ends at 498, so on a screen 1024 high the
    // dialog moves down by 148.
    int left = cx - border, top = cy - border - title, width = dw + 2 * border, height = dh + 2 * border + title;
    const int gap = 8;
    // Two spans overlap when each starts before the other ends; the gap makes a hit closer than 8
    // count as covered.
    bool covers = left < x + w + gap && x - gap < left + width && top < y + h + gap && y - gap < top + height;
    if (!covers)
        return;
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    // The frame's new top left: under the hit, over it, right of it or
    // left of it, the first that the screen holds whole.
    int nl = left, nt = top;
    if (y + h + gap + height <= sh)
        nt = y + h + gap;
    else if (y - gap - height >= 0)
        nt = y - gap - height;
    else if (x + w + gap + width <= sw)
        nl = x + w + gap;
    else if (x - gap - width >= 0)
        nl = x - gap - width;
    else
        return;
    // Shifted by the difference, because left and top describe the measured frame while placed_x
    // and placed_y are in the terms move() takes.
    placed_x += nl - left, placed_y += nt - top;
    move(placed_x, placed_y);
}

long Find::field_enter(VObject &o)
{
    enter_guard = 0;
    return find_next(o);
}

// Searches on alternate calls: with the guard at 0 it searches and sets the guard, and the next
// call only clears it. A Return in the field also puts the guard back to 0.
int Find::enterHit()
{
    if (enter_guard == 0) {
        VObject none;
        find_next(none);
        enter_guard = 1;
    } else {
        enter_guard = 0;
    }
    return 1;
}

int Find::givenFocus()
{
    // The constructor realizes the window before it makes the field, hence the test.
    if (search_field)
        search_field->takeFocus();
    return 1;
}

// Ends the modal run, so that the constructor's modal() can return, but does not delete the
// dialog.
long Find::cancel_click(VObject &)
{
    save_settings();
    endModal();
    hide();
    return 1;
}

bool Find::close()
{
    save_settings();
    endModal();
    hide();
    return false;   // the opener keeps the dialog
}

long Find::set_case_flag(VObject &)
{
    case_sensitive = case_box->isChecked() ? 1 : 0;
    return 1;
}

long Find::set_whole_flag(VObject &)
{
    whole_word = whole_box->isChecked() ? 1 : 0;
    return 1;
}

// Asks whether to go on from the top. Returns 1 after a yes, with the target's search position
// reset, and 0 otherwise with the target untouched. The cursor is put back before the answer is
// looked at, so both ways out leave it normal.
int Find::hit_bottom(const char *text)
{
    notifier.setCursorFor(this, VNotifier::CursorNoEntry);
    set_motif_resource(115);
    GString format(table_string(2, "CONTINUE_FIND_FROM_TOP_MSG").c_str()), question;
    question.gsprintf(&format, text ? text : "");
    int yes = VYesNo::question(table_string_of(&question).c_str(), table_string(0, "FIND_TITLE").c_str(), this);
    notifier.setCursorFor(this, VNotifier::CursorNormal);
    notifier.restoreCursor();
    if (yes != 1)
        return 0;
    if (auto *list = dynamic_cast<QRKListBox *>(target))
        list->reset_find();
    else if (auto *other = dynamic_cast<FindTarget *>(target))
        other->reset_find();
    return 1;
}

void Find::not_found()
{
    notifier.setCursorFor(this, VNotifier::CursorNoEntry);
    set_motif_resource(106);
    navwidgets::tell(table_string(0, "FIND_TITLE").c_str(), table_string(2, "SEARCH_TEXT_NOT_PRESENT_MSG").c_str(),
                     this);
    notifier.setCursorFor(this, VNotifier::CursorNormal);
    notifier.restoreCursor();
}

void Find::save_settings()
{
    // Both boxes are needed, as the state is read from them and not from the flags.
    if (!case_box || !whole_box)
        return;
    profile_write("Find", "case", case_box->isChecked() ? "1" : "0");
    profile_write("Find", "whole", whole_box->isChecked() ? "1" : "0");
}

void Find::get_settings()
{
    // Flag and box are set together; for a stored 0 or no entry both keep their starting state.
    if (profile_int("Find", "case", 0)) {
        case_sensitive = 1;
        case_box->check(true);
    }
    if (profile_int("Find", "whole", 0)) {
        whole_word = 1;
        whole_box->check(true);
    }
}
