// The Display menu's stack views and the File menu's thread settings: the
// display manager opens a stack view per thread whose setting asks for one
// (else one for the current thread); the dialog sets those settings.
#include "navmain/mainview.h"

#include <navdisplay/displaymgr.h>
#include <prefs/threads.h>

long MainView::stack_view(VObject &)
{
    if (displaymgr)
        displaymgr->stackdisplay();
    return 0;
}

long MainView::full_stack_view(VObject &)
{
    if (displaymgr)
        displaymgr->full_stackdisplay();
    return 0;
}

long MainView::set_threads(VObject &)
{
    run_threads_dialog(this, displaymgr);
    return 0;
}
