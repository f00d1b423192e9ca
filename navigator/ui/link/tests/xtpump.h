// Runs the toolkit loop until a condition holds or a bound passes, asleep in
// the toolkit between events: X events, input sources and timers wake it,
// and a timer of its own ends the wait at the bound.
#pragma once

#include <X11/Intrinsic.h>

namespace linktest {

template <class F>
bool pumpXt(XtAppContext app, F done, unsigned long ms)
{
    bool expired = false;
    XtIntervalId bound = XtAppAddTimeOut(
        app, ms, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &expired);
    while (!done() && !expired)
        XtAppProcessEvent(app, XtIMAll);
    if (!expired)
        XtRemoveTimeOut(bound);
    return done();
}

}  // namespace linktest
