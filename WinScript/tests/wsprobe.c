/* A library that scripts attach with dllLoad: its init routines record
   each call in the interpreter, so a test sees that and when it ran. */
#include <tcl.h>

int _Wsprobe_Init(Tcl_Interp *interp)
{
    Tcl_Eval(interp, "incr ::probeInits");
    Tcl_SetResult(interp, "probe ready ", TCL_STATIC);
    return TCL_OK;
}

/* an init routine that refuses, with a message of its own */
int _Refuse_Init(Tcl_Interp *interp)
{
    Tcl_SetResult(interp, "refused by library ", TCL_STATIC);
    return TCL_ERROR;
}
