// The Display menu's message and stack views and the File menu's thread
// settings: the display manager opens a view per thread whose setting asks
// for one (else one for the current thread); the dialog sets those
// settings.
#include "navmain/mainview.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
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
    if (!displaymgr)
        return 0;
    // The full stack is a running program's: on a project there is no
    // thread to show one of, and a menu item that opens nothing says why.
    if (!displaymgr->model().running()) {
        report_fault("threadviews", __LINE__, "no full stack view: no program runs");
        if (error_handler)
            if (GString *text = GStringTables::GetGString(2, "FULL_STACK_NEEDS_A_PROGRAM_MSG")) {
                GString asIs("%1#S");
                error_handler->warning_dialog(&asIs, text);
            }
        return 0;
    }
    displaymgr->full_stackdisplay();
    return 0;
}

// One message view of every thread; while the program runs with a view
// per thread asked for, one per thread whose setting wants it.
long MainView::message_view(VObject &)
{
    if (displaymgr)
        displaymgr->msgdisplay();
    return 0;
}

namespace {
void open_or_raise(DisplayViewKind kind)
{
    if (!displaymgr)
        return;
    if (displaymgr->count(kind))
        displaymgr->raise(kind);
    else
        displaymgr->open(kind);
}
}  // namespace

long MainView::creation_tree_view(VObject &)
{
    open_or_raise(kViewCreationTree);
    return 0;
}

long MainView::reference_tree_view(VObject &)
{
    open_or_raise(kViewFirstReference);
    return 0;
}

long MainView::ordered_view(VObject &)
{
    open_or_raise(kViewOrdered);
    return 0;
}

long MainView::set_threads(VObject &)
{
    run_threads_dialog(this, displaymgr);
    return 0;
}
