// winscripttest: the shell with the test seam and the test control types.
#include "seam.h"
#include "shellapp.h"

static CWinScriptShellApp theApp;

int main(int argc, char **argv)
{
    if (WinScriptShellHelp(argc, argv))
        return 0;
    TclAppInitFuncPtrSet(WinScriptTestSeamCreate);
    return AfxWinMain(argc, argv);
}
