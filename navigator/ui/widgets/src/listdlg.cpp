/*
 * Runs two modal dialogs in which the user picks one line from a list. ListDialog holds a separate
 * VDialog and is filled through addto_listbox before show() opens it, while ClassListDialog is
 * itself the dialog and does everything in its constructor, taking its lines from the function
 * installed with set_class_names_source. Both share the helpers for buttons, searching and
 * placing. OK and a click reported by the list end in the same code, which records the line in
 * selected_, sets chosen_ and closes the dialog; Cancel closes it without recording anything.
 */
#include "navwidgets/listdlg.h"
#include "navwidgets/ltoolbar.h"

#include <navkit/navkit.h>
#include <views/vprint.h>

#include <cstring>

V_DEFINE_CLASS(ClassListDialog, VDialog)

namespace {

ClassNamesSource &classSource()
{
    // Built on the first call, so a source can be installed even while other static objects are
    // still being constructed.
    static ClassNamesSource s;
    return s;
}

std::string titled(const char *key)
{
    GString format(table_string(0, "TITLE_FORMAT").c_str()), out;
    out.gsprintf(&format, table_string(0, key).c_str());
    return table_string_of(&out);
}

// Runs the list's search with the no-entry pointer on the dialog.
void searchList(VWindow *dialog, QRKListBox *list, bool repeat)
{
    if (!list)
        return;
    // The pointer has to change before the search starts and go back after it, so both kinds of
    // search run between the two calls.
    notifier.setCursorFor(dialog, VNotifier::CursorNoEntry);
    if (repeat)
        list->repeat_find();
    else
        list->find();
    notifier.setCursorFor(dialog, VNotifier::CursorNormal);
    notifier.restoreCursor();
}

// Places a dialog at the pointer, kept on the screen for a w x h window.
void placeAtPointer(VWindow *dialog, int w, int h)
{
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    keepOnScreen(&x, &y, w, h);
    dialog->move(x, y);
}

// The buttons below the list, tall enough for their labels inside the
// default button's extra frame (a tenth of the dialog cut their lower half).
VPushButton *button(VDialog *d, double x, const char *key)
{
    // The ratios are left, top, width and height. Callers step x by 0.245, the width 0.225 plus a
    // gap of 0.02, so the fourth button at 0.755 ends at 0.98. In a dialog 250 high the row starts
    // at about 209, just under the list, which ends at 205.
    return new VPushButton(VFrame::ratios(x, 0.835, 0.225, 0.15), d, nullptr, StyleDefault,
                           table_string(1, key).c_str());
}

}  // namespace

// Install the source before a ClassListDialog is constructed: the constructor reads it once, and
// without a source the list shows only a blank row.
void set_class_names_source(ClassNamesSource source) { classSource() = std::move(source); }

// The list-choice dialog.

ListDialog::ListDialog(VWindow *owner)
{
    dialog = new VDialog(VFrame(0, 0, 450, 250), owner, nullptr,
                         StyleHidden | StyleCaption | StyleCloseBox | StyleModalBorder);
    dialog->realize();
    ok_button = button(dialog, 0.02, "PUSHBTTN_OK_TXT");
    find_button = button(dialog, 0.265, "PUSHBTTN_FIND_TXT");
    repeat_find_button = button(dialog, 0.51, "PUSHBTTN_REPEATFIND_TXT");
    cancel_button = button(dialog, 0.755, "PUSHBTTN_CANCEL_TXT");
    ok_button->setDefault(true);
    dialog->setDefButton(ok_button);
    ok_button->uponClick(this, methodOf(ListDialog, okPressed));
    find_button->uponClick(this, methodOf(ListDialog, findPressed));
    repeat_find_button->uponClick(this, methodOf(ListDialog, repeatFindPressed));
    cancel_button->uponClick(this, methodOf(ListDialog, cancelPressed));
    list = new QRKListBox(0, 0, 450, 205, dialog, 0, 0, 0);   // the upper 82 per cent
    list->uponClick(this, nullptr, methodOf(ListDialog, processclick));
    // The list is handed the OK and Cancel buttons for its Enter and Escape keys, so both must
    // exist before this point.
    list->set_enter_button(ok_button);
    list->set_escape_button(cancel_button);
    dialog->frameChildren(450, 250);
}

ListDialog::~ListDialog()
{
    // The children are deleted before the dialog that is their parent.
    delete ok_button;
    delete find_button;
    delete repeat_find_button;
    delete cancel_button;
    delete list;
    delete dialog;
}

// Brackets a run of addto_listbox calls: a non-zero argument starts the wait state and turns
// refreshing off, zero ends both. Each call with 1 needs a later call with 0, or the list stays
// without refresh.
void ListDialog::updating_listbox(int on)
{
    if (on) {
        notifier.beginWait();
        list->refresh(0);
    } else {
        notifier.endWait();
        list->refresh(1);
    }
}

// Adds a line and keeps lines_ parallel to the list, so that a selected index leads back to its
// object. Null text is ignored, and an object that is already listed is not added again, even
// under another text. Lines with a null object may repeat.
void ListDialog::addto_listbox(const char *text, VObject *object)
{
    if (!text)
        return;
    if (object)
        for (const Line &l : lines_)
            if (l.object == object)
                return;
    // The list is given a writable copy, leaving the caller's text untouched. The line kept in
    // lines_ is read from that copy after the insertion.
    std::vector<char> copy(text, text + strlen(text) + 1);
    list->QRKinsertString(copy.data());
    // The objects in the list's order: after the equal lines, as the list
    // puts the line.
    std::string line = copy.data();
    size_t at = lines_.size();
    // Finds the first line that sorts after the new one in strcmp order. With Alpha, Beta, Delta
    // and a new Beta, the search stops at Delta, so the new line goes in at index 2, after its
    // equal. If no line is greater it goes to the end. A different order here would make okPressed
    // return the wrong object.
    for (size_t i = 0; i < lines_.size(); i++)
        if (strcmp(lines_[i].text.c_str(), line.c_str()) > 0) {
            at = i;
            break;
        }
    lines_.insert(lines_.begin() + long(at), Line{line, object});
}

void ListDialog::show()
{
    VBrush grey(VColor::predefined(7));
    dialog->setBackground(&grey, 1);
    dialog->setTitle(titled("LIST_DIALOG_TITLE").c_str());
    int w = 0, h = 0;
    getsize(&w, &h);
    // The size is needed only to keep the position on the screen, and the move is made while the
    // dialog is still hidden.
    placeAtPointer(dialog, w, h);
    dialog->show(1);
    dialog->frameChildren(450, 250);
    dialog->modal();
}

long ListDialog::okPressed(VObject &)
{
    int i = list->selectedIndex();
    // A negative index means that no line is selected. The dialog still closes, but the selection
    // fields are left as they were, so callers should look at chosen_ and not at how the dialog
    // ended.
    if (i >= 0) {
        VString line = list->stringAt(i);
        selected_ = line.gets();
        chosen_ = true;
        // An index beyond lines_ gives a null object instead of reading past the end.
        selected_object_ = size_t(i) < lines_.size() ? lines_[size_t(i)].object : nullptr;
    }
    dialog->ok();
    return 1;
}

long ListDialog::processclick(VObject &o) { return okPressed(o); }

long ListDialog::findPressed(VObject &)
{
    searchList(dialog, list, false);
    return 1;
}

long ListDialog::repeatFindPressed(VObject &)
{
    searchList(dialog, list, true);
    return 1;
}

long ListDialog::cancelPressed(VObject &)
{
    dialog->cancel();
    return 1;
}

void ListDialog::getsize(int *w, int *h)
{
    *w = profile_int("ListDialog", "w", 400);
    *h = profile_int("ListDialog", "h", 250);
}

// The class list dialog.

ClassListDialog::ClassListDialog(VWindow *parent_, VObject *mainview_)
    : VDialog(VFrame(0, 0, 450, 250), parent_, nullptr, StyleHidden | StyleCaption | StyleCloseBox | StyleModalBorder),
      parent(parent_), mainview(mainview_)
{
    realize();
    // The buttons come first because the list is told below which of them answer Enter and Escape.
    setup_buttons();
    list = new QRKListBox(0, 0, 450, 205, this, 0, 0, 1);   // the upper 82 per cent
    list->uponClick(this, nullptr, methodOf(ClassListDialog, processclick));
    list->set_enter_button(ok_button);
    list->set_escape_button(cancel_button);
    frameChildren(450, 250);
    VBrush grey(VColor::predefined(7));
    setBackground(&grey, 1);
    GString format(table_string(0, "TITLE_FORMAT").c_str()), out;
    out.gsprintf(&format, table_string(0, "CLASS_LIST_DIALOG_TITLE").c_str());
    setTitle(table_string_of(&out).c_str());
    int w = 0, h = 0;
    getsize(&w, &h);
    placeAtPointer(this, w, h);
    // The list is filled before the dialog is shown and made modal; modal() stays last because
    // nothing after it would be set up in time for the user.
    setup_classlist();
    show(1);
    modal();
}

ClassListDialog::~ClassListDialog()
{
    // Only the children are deleted here: the dialog is this object, and its base destructor runs
    // afterwards.
    delete ok_button;
    delete find_button;
    delete repeat_find_button;
    delete cancel_button;
    delete list;
}

void ClassListDialog::setup_buttons()
{
    ok_button = button(this, 0.02, "PUSHBTTN_OK_TXT");
    find_button = button(this, 0.265, "PUSHBTTN_FIND_TXT");
    repeat_find_button = button(this, 0.51, "PUSHBTTN_REPEATFIND_TXT");
    cancel_button = button(this, 0.755, "PUSHBTTN_CANCEL_TXT");
    ok_button->setDefault(true);
    ok_button->uponClick(this, methodOf(ClassListDialog, okPressed));
    setDefButton(ok_button);
    find_button->uponClick(this, methodOf(ClassListDialog, findPressed));
    repeat_find_button->uponClick(this, methodOf(ClassListDialog, repeatFindPressed));
    cancel_button->uponClick(this, methodOf(ClassListDialog, cancelPressed));
}

// The name must not be null, since its length is taken without a test.
void ClassListDialog::insertString(const char *name)
{
    std::vector<char> copy(name, name + strlen(name) + 1);
    list->QRKinsertString(copy.data());
}

void ClassListDialog::setup_classlist()
{
    notifier.beginWait();
    list->refresh(0);
    std::vector<std::string> names;
    int inserted = 0;
    // A source that is unset or returns false contributes no names, whatever it left in the
    // vector.
    if (classSource() && classSource()(names))
        for (const std::string &n : names)
            if (n != "[Global]") {   // the program's global scope is no class
                insertString(n.c_str());
                inserted++;
            }
    // Leaves one blank row when there was no source, it failed, or it named nothing but the global
    // scope.
    if (!inserted) {
        char blank[] = "     ";
        list->appendString(blank, 1);
    }
    list->refresh(1);
    notifier.endWait();
}

// Common end of the OK button and of a click in the list. With no line selected it closes the
// dialog and leaves chosen_ unchanged.
void ClassListDialog::choose()
{
    int i = list ? list->selectedIndex() : -1;
    if (i >= 0) {
        selected_ = list->stringAt(i).gets();
        chosen_ = true;
    }
    ok();
}

long ClassListDialog::okPressed(VObject &)
{
    choose();
    return 1;
}

long ClassListDialog::processclick(VObject &)
{
    choose();
    return 1;
}

long ClassListDialog::cancelPressed(VObject &)
{
    cancel();
    return 1;
}

long ClassListDialog::findPressed(VObject &)
{
    searchList(this, list, false);
    return 1;
}

long ClassListDialog::repeatFindPressed(VObject &)
{
    searchList(this, list, true);
    return 1;
}

void ClassListDialog::getsize(int *w, int *h)
{
    *w = profile_int("ClassListDialog", "w", 400);
    *h = profile_int("ClassListDialog", "h", 250);
}
