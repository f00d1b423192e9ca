/*
 * Passes stacking, list position and redraw requests to X and Motif; raising and lowering happen
 * once and are not kept up afterwards, and three of the calls do nothing.
 */
#include "navwidgets/stacking.h"

#include <Xm/List.h>
#include <Xm/Xm.h>

void keep_window_on_top(Widget w)
{
    // A widget has no X window until it is realized.
    if (w && XtIsRealized(w))
        XRaiseWindow(XtDisplay(w), XtWindow(w));
}

void keep_window_on_bottom(Widget w)
{
    if (w && XtIsRealized(w))
        XLowerWindow(XtDisplay(w), XtWindow(w));
}

void dont_keep_window_on_top(Widget) {}
void keep_window_on_top_of(Widget, Widget) {}
void modify_style(Widget, long) {}

void set_listbox_top_to(Widget list, int position)
{
    if (!list)
        return;
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, NULL);
    // Motif counts list items from 1 and takes 0 as the last item, so 0 is let through.
    if (count == 0 || position < 0 || position > count)
        return;
    XmListSetPos(list, position);
}

int get_top_index(Widget list)
{
    int top = 0;
    if (list)
        XtVaGetValues(list, XmNtopItemPosition, &top, NULL);
    return top;
}

void update_window(Widget w)
{
    if (w)
        XmUpdateDisplay(w);
}
