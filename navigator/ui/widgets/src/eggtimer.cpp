#include "navwidgets/eggtimer.h"

#include <appstate/appstate.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

EggTimer eggtimer;

namespace {
const int kBusyShape = VNotifier::CursorBusy;
}

EggTimer::~EggTimer() { unregisterCallback(); }

void EggTimer::beginWait()
{
    if (count_ == 0) {
        // The cursor first, then presses blocked; the kit's wait last.
        if (navkit_hooks().setDisplayCursor)
            navkit_hooks().setDisplayCursor(kBusyShape);
        notifier.mousePressing(false);
        notifier.beginWait();
    }
    count_++;
}

void EggTimer::endWait()
{
    count_--;
    if (count_ > 0)
        return;
    count_ = 0;
    // Presses back before the cursors; the kit's wait ends last.
    notifier.mousePressing(true);
    if (navkit_hooks().resetDisplayCursor)
        navkit_hooks().resetDisplayCursor(kBusyShape);
    notifier.endWait();
}

void EggTimer::reset()
{
    count_ = 0;
    endWait();
}

int eggtimer_callback(void *, va_list args)
{
    int begin = va_arg(args, int);
    if (begin)
        eggtimer.beginWait();
    else
        eggtimer.endWait();
    return 1;
}

void EggTimer::registerCallback()
{
    if (!ApplBase || registered_)
        return;
    ApplBase->callbacks().RegisterStandard(kStdBusy, eggtimer_callback, nullptr);
    registered_ = 1;
}

void EggTimer::unregisterCallback()
{
    if (!registered_)
        return;
    // The database may be gone already at the very end of the program.
    if (ApplBase)
        ApplBase->callbacks().UnregisterStandard(kStdBusy, eggtimer_callback, nullptr);
    registered_ = 0;
}
