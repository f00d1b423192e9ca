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

