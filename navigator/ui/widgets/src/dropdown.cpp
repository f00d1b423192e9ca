/*
 * Asks for a text through an edit line and a list, where typing selects an entry that begins with
 * the typed text. The constructor works in a fixed order: setup() loads the dialog from its
 * archive and finds the controls, add_items() fills the list, and move_and_show() places the
 * dialog and runs the first search. Later searches go on from match_index and last_text, which
 * text_changed() updates together. The answer is read with getText().
 */
#include "navwidgets/dropdown.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>
#include <views/vrsc.h>

#include <Xm/Xm.h>

#include <cctype>
#include <cstring>
#include <string>

V_DEFINE_CLASS(DropDownDialog, VDialog)

namespace {
// setup() connects the edit line and the list itself but not the buttons, whose methods are bound
// by these names.
struct Methods {
    Methods()
    {
        DropDownDialogCls.addMethod("okPressed", methodOf(DropDownDialog, okPressed));
        DropDownDialogCls.addMethod("cancelPressed", methodOf(DropDownDialog, cancelPressed));
    }
} methods;

// An entry matches when each typed character equals the entry's character
// at that place in lower or upper case.
bool matches(const char *entry, const char *typed)
{
    // A prefix test: "be" matches "Bean", a typed text longer than the entry fails at the entry's
    // end, and an empty one matches any entry.
    for (size_t i = 0; typed[i]; i++) {
        if (!entry[i])
            return false;
        // tolower and toupper need a value in unsigned char range; a plain char above 127 could be
        // negative.
        unsigned char t = typed[i];
        if (entry[i] != tolower(t) && entry[i] != toupper(t))
            return false;
    }
    return true;
}
}  // namespace

DropDownDialog::DropDownDialog(VWindow *parent, const char *initial_text, VOrdCollect *items, const char *title,
                               const char *label)
    : VDialog(VFrame(100, 100, 0, 0), parent, title, StyleCaption | StyleCloseBox | StyleModalBorder),
      parent_window(parent)
{
    // Only a complete setup goes on, since add_items() uses list_box without a test.
    if (setup(initial_text, label) == 1) {
        add_items(items);
        move_and_show(title);
    }
}

DropDownDialog::~DropDownDialog() { delete[] last_text; }

int DropDownDialog::open_dialog()
{
    const char *path = fullpath_for_res("dropdown.vrf");
    VRscArchiver archive(path);
    if (archive.open(2)) {
        archive.getObject(VString("DropDown"), this, &VDialogCls, parent_window);
        archive.close();
        loaded = 1;
        // The window is realized here, before setup() looks up the controls and fills them.
        realize();
        return loaded;
    }
    cannot_access_archive(path, parent_window);
    return loaded;
}

int DropDownDialog::setup(const char *initial_text, const char *label)
{
    loaded = 0;
    if (!open_dialog())
        return 0;
    auto *text = static_cast<VTextBox *>(findWindow("TextBox", &VTextBoxCls));
    if (!text) {
        report_fault("dropdown", __LINE__, "TextBox findWindow failed");
        return 0;
    }
    text->putText(label);
    edit_line = static_cast<VEditLine *>(findWindow("EditBox", &VEditLineCls));
    if (!edit_line) {
        report_fault("dropdown", __LINE__, "EditBox findWindow failed");
        return 0;
    }
    if (initial_text)
        edit_line->putText(initial_text);
    // Connected after the initial text is in, so that putting it starts no search while the list
    // is not yet known.
    edit_line->uponChange(this, methodOf(DropDownDialog, text_changed));
    edit_line->uponClick(this, methodOf(DropDownDialog, okPressed));   // Return
    list_box = static_cast<VListBox *>(findWindow("ListBox", &VListBoxCls));
    if (!list_box) {
        report_fault("dropdown", __LINE__, "ListBox findWindow failed");
        return 0;
    }
    list_box->uponClick(this, methodOf(DropDownDialog, select_item), methodOf(DropDownDialog, double_select_item));
    const char *ok = kit_translation("PUSHBTTN_OK_TXT"), *cancel = kit_translation("PUSHBTTN_CANCEL_TXT");
    if (auto *b = static_cast<VButton *>(findWindow("ok_button", &VButtonCls)))
        b->putText(ok ? ok : "OK");
    if (auto *b = static_cast<VButton *>(findWindow("cancel_button", &VButtonCls)))
        b->putText(cancel ? cancel : "Cancel");
    return loaded;
}

void DropDownDialog::add_items(VOrdCollect *items)
{
    // Updates are held back while the entries go in. Null items leave the list empty.
    list_box->hideUpdates(true);
    for (int i = 0; items && i < items->count(); i++)
        list_box->appendString(static_cast<VString *>(items->idAt(i))->gets());
    list_box->hideUpdates(false);
}

void DropDownDialog::move_and_show(const char *title)
{
    // The profile section is the one savesize() names; 100, 100 serves where nothing is stored.
    int x = profile_int("DropDownDialog", "x", 100), y = profile_int("DropDownDialog", "y", 100);
    if (outer())
        XtVaSetValues(outer(), XmNx, (Position)x, XmNy, (Position)y, NULL);
    frame_.x = x, frame_.y = y;
    setTitle(title);
    // text_changed() ignores its argument, so an empty string will do. The call selects the entry
    // for the initial text, or the first entry if the line is empty.
    VString dummy;
    text_changed(dummy);
    if (edit_line && edit_line->widget())
        XmProcessTraversal(edit_line->widget(), XmTRAVERSE_CURRENT);
}

void DropDownDialog::savesize() { save_profile_position(this, "DropDownDialog"); }

// Returns a copy that the caller must free with delete[], or null if the edit line was not found.
// The text is empty after cancelPressed() and stays as it was after close().
char *DropDownDialog::getText()
{
    if (!edit_line)
        return nullptr;
    const char *t = edit_line->getText();
    char *out = new char[strlen(t) + 1];
    strcpy(out, t);
    return out;
}

long DropDownDialog::okPressed(VObject &)
{
    savesize();
    // A selected entry wins over the typed text: with "be" typed and "bean" selected, getText()
    // then gives "bean".
    if (list_box && edit_line && list_box->selectedIndex() >= 0)
        edit_line->putText(list_box->selectedString());
    ok();
    return 1;
}

long DropDownDialog::cancelPressed(VObject &)
{
    savesize();
    if (edit_line)
        edit_line->putText("");
    cancel();
    return 1;
}

bool DropDownDialog::close()
{
    cancel();   // no position saved, the text stays
    return false;
}

long DropDownDialog::select_item(VObject &)
{
    if (edit_line && list_box) {
        // Copying the entry must not start a new search from it.
        edit_line->uponChange(nullptr, nullptr);
        edit_line->putText(list_box->selectedString());
        edit_line->uponChange(this, methodOf(DropDownDialog, text_changed));
    }
    return 1;
}

long DropDownDialog::double_select_item(VObject &o) { return okPressed(o); }

// Searches onward from the last hit when the text is as long as before or longer, and backward
// when it got shorter, which relies on entries with a common beginning standing together. With
// apple, banana, bean, berry: "b" selects 1, "be" goes on to 2 and "ber" to 3. Back at "be", the
// loop steps down past 3 and 2, stops at banana and selects 2.
long DropDownDialog::text_changed(VObject &)
{
    if (!edit_line || !list_box)
        return 1;
    std::string typed = edit_line->getText();
    size_t n = typed.size();
    int count = list_box->count();
    int result = -1;
    if (n == 0) {
        result = 0;
    } else if (!last_text || n >= strlen(last_text)) {
        for (int i = last_text ? match_index : 0; i < count; i++)
            if (matches(list_box->stringAt(i).gets(), typed.c_str())) {
                result = i;
                break;
            }
    } else {
        int i = match_index;
        while (i >= 0 && matches(list_box->stringAt(i).gets(), typed.c_str()))
            i--;
        result = i + 1;
    }
    // An empty list ends here too, as result 0 is not below a count of 0.
    if (result < 0 || result >= count)
        return 1;   // nothing matches: everything stays
    list_box->selectItem(result);
    match_index = result;
    delete[] last_text;
    // Only a hit is remembered, so the next search compares its length with the last text that
    // matched.
    last_text = new char[n + 1];
    strcpy(last_text, typed.c_str());
    return 1;
}
