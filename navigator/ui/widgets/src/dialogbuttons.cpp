/*
 * Puts a row of push buttons along a dialog's lower edge and makes the first the default.
 */
#include "navwidgets/dialogbuttons.h"

#include "navwidgets/ltoolbar.h"

void bottom_buttons(VDialog *dialog, int height, std::initializer_list<DialogButton> buttons)
{
    VPushButton *first = nullptr;
    for (const DialogButton &b : buttons) {
        // 45 is the button's height of 30 plus the gap of 15 attached below.
        auto *p = new VPushButton(VFrame(b.left, height - 45, 67, 30), dialog, nullptr, StyleDefault,
                                  table_string(1, b.label_key).c_str());
        p->uponClick(dialog, b.m);
        p->attachWin(AttachBottom, AttachFrame, 15);
        p->attachWin(AttachLeft, AttachFrame, b.left);
        *b.button = p;
        if (!first)
            first = p;
    }
    if (first)
        dialog->setDefButton(first);
}
