/*
 * Serves as a base for dialogs that are put together in code. The create functions share one
 * pattern: check for room, make the control in the dialog or a given parent, connect its method,
 * and store it in the array for its kind. The arrays only refer to the controls, which the window
 * tree deletes; the font belongs to the dialog. set_controls_font() stands apart and works on any
 * window tree.
 */
#include "navwidgets/iodialog.h"
#include "navwidgets/panel.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>

#include <Xm/Xm.h>

V_DEFINE_CLASS(IODialog, VDialog)

IODialog::IODialog(VWindow *parent, int x, int y, int w, int h, const VString *title)
    : VDialog(VFrame(x, y, w, h), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder)
{
    keepOnScreen(&x, &y, w, h);
    // keepOnScreen() may have changed x and y, so the frame is corrected before the window is
    // realized from it.
    frame_.x = x, frame_.y = y;
    realize();
    move(x, y, w, h);
    setTitle(title ? title->gets() : "");
}

IODialog::~IODialog()
{
    hide();
    delete font;
    // The controls go with the dialog's window tree.
}

// The dialog must have been made with new, and the caller may not use it after this returns.
bool IODialog::quit()
{
    delete this;
    return true;
}

// Tells whether one more control fits, where count is also the index the new one would take. The
// last usable index is kMax - 1; at kMax the fault is reported and the create function returns
// null, which its caller must expect.
bool IODialog::room(int count, const char *kind)
{
    if (count < kMax)
        return true;
    report_fault("iodialog", __LINE__, "Too many %s in iodialog", kind);
    return false;
}

VTextBox *IODialog::create_textbox(const VFrame &f, long style, const char *text, VWindow *parent)
{
    if (!room(textbox_count, "text boxes"))
        return nullptr;
    auto *c = new VTextBox(f, parent ? parent : this, nullptr, style, text);
    return textboxes[textbox_count++] = c;
}

VEditLine *IODialog::create_editline(const VFrame &f, long style, VWindow *parent)
{
    if (!room(editline_count, "edit lines"))
        return nullptr;
    return editlines[editline_count++] = new VEditLine(f, parent ? parent : this, nullptr, style);
}

VEditBox *IODialog::create_editbox(const VFrame &f, long style, VWindow *parent)
{
    if (!room(editbox_count, "edit boxes"))
        return nullptr;
    return editboxes[editbox_count++] = new VEditBox(f, parent ? parent : this, nullptr, style);
}

VButton *IODialog::create_pushbutton(const VFrame &f, long style, const char *label, method m, VWindow *parent)
{
    if (!room(pushbutton_count, "push buttons"))
        return nullptr;
    // A null label becomes an empty one, and a null method leaves the button without a call-back.
    auto *c = new VButton(f, parent ? parent : this, nullptr, style, label ? label : "");
    if (m)
        c->uponClick(this, m);
    return pushbuttons[pushbutton_count++] = c;
}

VRadioButton *IODialog::create_radiobutton(const VFrame &f, long style, const char *label, method m, short group,
                                           VWindow *parent)
{
    if (!room(radiobutton_count, "radio buttons"))
        return nullptr;
    auto *c = new VRadioButton(f, parent ? parent : this, nullptr, style, label ? label : "");
    c->setGroup(group);
    if (m)
        c->uponClick(this, m);
    // Comes after the label is set, as it deals with the label's place beside the box.
    navwidgets::label_beside_box(c);
    return radiobuttons[radiobutton_count++] = c;
}

VCheckBox *IODialog::create_checkbox(const VFrame &f, long style, const char *label, method m, VWindow *parent)
{
    if (!room(checkbox_count, "check boxes"))
        return nullptr;
    auto *c = new VCheckBox(f, parent ? parent : this, nullptr, style, "");
    if (m)
        c->uponClick(this, m);
    if (label)
        c->putText(label);
    navwidgets::label_beside_box(c);
    return checkboxes[checkbox_count++] = c;
}

VListBox *IODialog::create_listbox(const VFrame &f, long style, method select, method activate, VWindow *parent)
{
    if (!room(listbox_count, "list boxes"))
        return nullptr;
    auto *c = new VListBox(f, parent ? parent : this, nullptr, style);
    // Connected without a test, so a null select or activate is passed on as it is.
    c->uponClick(this, select, activate);
    return listboxes[listbox_count++] = c;
}

VShadeControl *IODialog::create_shadecontrol(const VFrame &f, VWindow *parent, int shadeStyle)
{
    if (!room(shadecontrol_count, "shade controls"))
        return nullptr;
    // The given style counts only inside another window; directly in the dialog the style is 4.
    // The null stored below for the first case still takes an index, so code that walks the array
    // must skip nulls.
    auto *c = new VShadeControl(f, parent ? parent : this, parent && parent != this ? shadeStyle : 4);
    // One made inside another window goes with that window: counted only.
    shadecontrols[shadecontrol_count++] = parent && parent != this ? nullptr : c;
    return c;
}

// Sets the font on the controls below root, at any depth, but not on root itself. A null root or
// font changes nothing.
void set_controls_font(VWindow *root, VFont *font, const std::function<bool(VWindow *)> &keep)
{
    if (!root || !font)
        return;
    const VOrdCollect &children = root->children();
    for (int i = 0; i < children.count(); ++i) {
        auto *child = dynamic_cast<VWindow *>(children.idAt(i));
        if (!child)
            continue;
        // An empty keep spares no control. Where keep returns true, the control keeps its font,
        // yet the walk still goes down into its children.
        if (auto *control = dynamic_cast<VControl *>(child); control && !(keep && keep(child)))
            control->setFont(font);
        set_controls_font(child, font, keep);
    }
}
