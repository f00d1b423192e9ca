// Shared by the kit's buttons that the program can show pressed in.
#pragma once

#include <X11/Intrinsic.h>

// Draws the button pressed in (its shadows' colours swapped) or out.
void showPressed(Widget w, bool in);
