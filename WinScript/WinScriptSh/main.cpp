/*
 * Answers a help request itself, otherwise runs the application through AfxWinMain.
 */
#include "shellapp.h"

static CWinScriptShellApp theApp;

int main(int argc, char **argv)
{
    int status = 0;
    if (WinScriptShellHelp(argc, argv, &status))
        return status;
    return AfxWinMain(argc, argv);
}
