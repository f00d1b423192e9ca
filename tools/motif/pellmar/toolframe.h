// Layout shared by the Motif tools: the standard frame's top row (menu
// bar, busy box) and the tool bar under it.
#pragma once

#include "ui.h"

// Creates the standard frame with the given parts and lays out its top
// form; answers the main form (children attach below "topForm").
Widget toolFrameCreate(int flags);
Widget toolFrameTop(Widget mainForm);
