// The row of push buttons along the bottom edge of a settings dialog (OK,
// Apply, Cancel...): 67 by 30, 15 above the edge, each at its own left
// offset and kept there when the dialog is resized; labels from the text
// table.
#pragma once

#include <views/vdialog.h>

#include <initializer_list>

struct DialogButton {
    const char *label_key;
    int left;
    method m;
    VPushButton **button;
};

// `height` is the dialog's height; the first button becomes the default.
void bottom_buttons(VDialog *dialog, int height, std::initializer_list<DialogButton> buttons);
