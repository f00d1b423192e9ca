// The test seam of the scripted window library: a control type small
// enough to exercise the control commands, and the Tcl command "wsTest"
// that dumps windows and injects input. Linked into test programs only.
#pragma once

#include "winscript.h"

void WinScriptTestRegisterControls();
void WinScriptTestSeamCreate(Tcl_Interp *interp);
