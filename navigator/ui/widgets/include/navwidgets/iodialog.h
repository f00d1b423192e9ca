// The base of the navigator's hand-built dialogs: one create operation per
// control, each recorded in a table of ten per kind and bound to methods of
// the dialog. Placement comes from the caller's frames.
#pragma once

#include <views/vdialog.h>
#include <views/vdraw.h>

#include <functional>

class IODialog : public VDialog {
    V_DECLARE_CLASS(IODialog)
public:
    static constexpr int kMax = 10;
    IODialog() = default;
    IODialog(VWindow *parent, int x, int y, int w, int h, const VString *title);
    ~IODialog() override;
    // Deletes the dialog (the most derived destructor runs); true.
    virtual bool quit();
    void dismiss() { delete this; }

    VTextBox *create_textbox(const VFrame &f, long style, const char *text, VWindow *parent = nullptr);
    VEditLine *create_editline(const VFrame &f, long style, VWindow *parent = nullptr);
    VEditBox *create_editbox(const VFrame &f, long style, VWindow *parent = nullptr);
    VButton *create_pushbutton(const VFrame &f, long style, const char *label, method m, VWindow *parent = nullptr);
    VRadioButton *create_radiobutton(const VFrame &f, long style, const char *label, method m, short group,
                                     VWindow *parent = nullptr);
    VCheckBox *create_checkbox(const VFrame &f, long style, const char *label, method m, VWindow *parent = nullptr);
    VListBox *create_listbox(const VFrame &f, long style, method select, method activate, VWindow *parent = nullptr);
    VShadeControl *create_shadecontrol(const VFrame &f, VWindow *parent = nullptr, int shadeStyle = 4);

    int textbox_count = 0, editline_count = 0, editbox_count = 0, pushbutton_count = 0, radiobutton_count = 0,
        checkbox_count = 0, listbox_count = 0, shadecontrol_count = 0;
    VTextBox *textboxes[kMax] = {};
    VEditLine *editlines[kMax] = {};
    VEditBox *editboxes[kMax] = {};
    VButton *pushbuttons[kMax] = {};
    VRadioButton *radiobuttons[kMax] = {};
    VCheckBox *checkboxes[kMax] = {};
    VListBox *listboxes[kMax] = {};
    VShadeControl *shadecontrols[kMax] = {};
    VFont *font = nullptr;

private:
    // Whether one more control of a kind fits; records the fault when not.
    bool room(int count, const char *kind);
};

extern VClass IODialogCls;

// Every control of a window tree takes the font (a dialog shows all its
// words in one font), except those `keep` answers true for; a control whose
// font cannot be loaded keeps the kit's.
void set_controls_font(VWindow *root, VFont *font, const std::function<bool(VWindow *)> &keep = {});
