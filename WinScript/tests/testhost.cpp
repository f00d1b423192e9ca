// winscripttest: the shell with the test seam and the test control types.
#include "seam.h"
#include "shellapp.h"

static CWinScriptShellApp theApp;

int main(int argc, char **argv)
{
    int status = 0;
    if (WinScriptShellHelp(argc, argv, &status))
        return status;
    TclAppInitFuncPtrSet(WinScriptTestSeamCreate);
    return AfxWinMain(argc, argv);
}
