/*
 * Switches one setting of a traced function or finds its source line, and leaves everything
 * untouched when the function's handle is empty.
 */
#include "navviewbase/callcmds.h"

#include <appdb/appdb.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>

void toggle_function_setting(ApplicationDatabase *db, Sp<ApdFunction> fn, int kind, int (ApdFunction::*now)() const)
{
    if (!db || fn.id() <= 0)
        return;
    int on = (fn.operator->()->*now)();
    ApdFunctions one(1);
    one.set(fn, 0);
    // The opposite value is sent: a reading of 0 sends 1, any other reading sends 0.
    db->ApdSetFunctions(&one, 1, kind, on ? 0 : 1);
}

bool function_source_place(Sp<ApdFunction> fn, std::string *file, int *line)
{
    if (fn.id() <= 0)
        return false;
    Sp<ApdFilePosn> &at = fn->file();
    // The outputs are written only after this test has passed.
    if (!at.id() || !at->file().id() || !at->file()->name())
        return false;
    *file = at->file()->name();
    *line = at->line();
    return true;
}
