/*
 * Shows a small modal dialog that asks for a lower and an upper whole number. The constructor does
 * the whole job: it builds the controls, ties them to the click handlers, places the box near the
 * pointer and then starts the modal loop. The handlers end that loop through endModal and leave
 * their results in lower, upper and cancelled, where the code that made the box can read them.
 */
#include "navwidgets/limitsbox.h"

#include <navkit/navkit.h>

#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include <cstdlib>

V_DEFINE_CLASS(LimitsBox, VDialog)

namespace {
// The size of the box in pixels. ratio scales against it and the placement at the pointer uses the
// same pair, so the controls follow a change made here.
constexpr int kW = 240, kH = 120;
// A frame in ten-thousandths of the box.
VFrame ratio(int l, int t, int w, int h) { return VFrame(l * kW / 10000, t * kH / 10000, w * kW / 10000, h * kH / 10000); }
const char *text(const char *key, const char *english)
{
    const char *t = kit_translation(key);
    return t ? t : english;
}
}  // namespace

LimitsBox::LimitsBox(VWindow *parent, const VString *title)
    : VDialog(VFrame(0, 0, kW, kH), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder)
{
    lower_label = new VTextBox(ratio(300, 1778, 2600, 2667), this, nullptr, StyleDefault,
                               text("LOWER_TXT", "Lower"));
    upper_label = new VTextBox(ratio(300, 5556, 2600, 2667), this, nullptr, StyleDefault,
                               text("UPPER_TXT", "Upper"));
    // In a 240 by 120 box this frame comes to x 72, y 21, width 60 and height 32, as the integer
    // divisions round down.
    lower_edit = new VEditLine(ratio(3000, 1778, 2540, 2667), this, nullptr, StyleBorder | StyleHorizontal);
    upper_edit = new VEditLine(ratio(3000, 5556, 2540, 2667), this, nullptr, StyleBorder | StyleHorizontal);
    ok_button = new VButton(ratio(6349, 1556, 3100, 3111), this, nullptr, StyleDefaultButton,
                            text("PUSHBTTN_OK_TXT", "OK"));
    cancel_button = new VButton(ratio(6349, 5556, 3100, 3111), this, nullptr, StyleDefault,
                                text("PUSHBTTN_CANCEL_TXT", "Cancel"));
    ok_button->uponClick(this, methodOf(LimitsBox, okclick));
    cancel_button->uponClick(this, methodOf(LimitsBox, cancelclick));
    // Return in either field is OK.
    lower_edit->uponClick(this, methodOf(LimitsBox, okclick));
    upper_edit->uponClick(this, methodOf(LimitsBox, okclick));
    realize();
    if (title)
        setTitle(title->gets());
    else
        setTitle(text("LIMITS_BOX_TITLE", "Limits"));
    // Cleared before the modal loop starts, because cancelclick sets it from inside that loop.
    cancelled = 0;
    // At the pointer, kept on the screen.
    int x = 0, y = 0;
    // Without a display x and y stay 0, and the box is placed from the top left corner.
    if (Display *d = notifier.display()) {
        Window root, child;
        int wx, wy;
        unsigned mask;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    }
    keepOnScreen(&x, &y, kW, kH);
    move(x, y, kW, kH);
    if (lower_edit->widget())
        XtVaSetValues(widget_, XmNinitialFocus, lower_edit->widget(), NULL);
    // (The engine asks in the middle of an expansion, whose busy period
    // drops every press: a modal box takes them all the same.)
    modal();
}

LimitsBox::~LimitsBox() = default;   // the controls go with the window tree

// Each field is judged by itself: text that validate refuses leaves its number as it was, and the
// box closes all the same.
long LimitsBox::okclick(VObject &)
{
    const char *lo = lower_edit->getText();
    if (validate(lo))
        lower = atoi(lo);
    const char *hi = upper_edit->getText();
    if (validate(hi))
        upper = atoi(hi);
    endModal();
    return 0;
}

// Leaves lower and upper alone, so cancelled has to be looked at before the numbers are used.
long LimitsBox::cancelclick(VObject &)
{
    cancelled = 1;
    endModal();
    return 0;
}

// Closing the window counts as Cancel. The empty string only fills the reference parameter, which
// cancelclick ignores.
bool LimitsBox::close()
{
    VString none;
    cancelclick(none);
    return false;
}
