// The toolkit's balloon help on a window that is going away.
#pragma once

#include <X11/Intrinsic.h>

// Ends the slide of any balloon sliding in on a shell of `w`'s tree: call
// it before the tree is destroyed. The toolkit's slide outlives the balloon
// it moves when the balloon's window is destroyed from inside an event, and
// then touches the balloon's freed memory.
void endBalloons(Widget w);
