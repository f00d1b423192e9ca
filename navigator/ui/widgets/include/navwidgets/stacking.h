// Small helpers over widgets that several windows share: stacking, the top
// of a Motif list, and drawing pending exposures at once.
#pragma once

#include <X11/Intrinsic.h>

void keep_window_on_top(Widget w);
void keep_window_on_bottom(Widget w);
// Kept for their callers; they do nothing.
void dont_keep_window_on_top(Widget w);
void keep_window_on_top_of(Widget w, Widget other);
void modify_style(Widget w, long style);
// One-based; the list ignores positions it does not have.
void set_listbox_top_to(Widget list, int position);
int get_top_index(Widget list);
void update_window(Widget w);
