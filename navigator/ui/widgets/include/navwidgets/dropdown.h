// The type-ahead chooser: a prompt, an edit line and a list of names with
// OK and Cancel, built from "dropdown.vrf". Typing selects the first entry
// that begins with the text (ignoring case); the caller runs it modally and
// takes getText().
#pragma once

#include <views/vdialog.h>

class DropDownDialog : public VDialog {
    V_DECLARE_CLASS(DropDownDialog)
public:
    DropDownDialog() = default;
    DropDownDialog(VWindow *parent, const char *initial_text, VOrdCollect *items, const char *title,
                   const char *label);
    ~DropDownDialog() override;
    // A new[] copy of the edit line's text; null without an edit line.
    char *getText();
    long okPressed(VObject &);
    long cancelPressed(VObject &);
    long select_item(VObject &);
    long double_select_item(VObject &);
    long text_changed(VObject &);
    bool close() override;
    VEditLine *editLine() const { return edit_line; }
    VListBox *listBox() const { return list_box; }
    int matchIndex() const { return match_index; }

private:
    int setup(const char *initial_text, const char *label);
    int open_dialog();
    void add_items(VOrdCollect *items);
    void move_and_show(const char *title);
    void savesize();
    VWindow *parent_window = nullptr;
    VEditLine *edit_line = nullptr;
    VListBox *list_box = nullptr;
    int match_index = 0;
    char *last_text = nullptr;
    int loaded = 0;
};

extern VClass DropDownDialogCls;
