// The application object of the scripted window shell.
#pragma once

#include "winscript.h"

class CWinScriptShellApp : public CWinApp {
public:
    CWinScriptShellApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    BOOL OnAppCommand(UINT id) override;
    Tcl_Interp *interp = nullptr;
    int console = 0;
    bool initFailed = false;
};

// When the first word asks for help ("-h", "-help", "--help"), prints the
// shell's usage on standard output and answers true: the shell then ends
// with *status before it opens a display or sources anything (0, or 1 with
// a message when the usage could not be written).
bool WinScriptShellHelp(int argc, char **argv, int *status);

