#include "shellapp.h"

static CWinScriptShellApp theApp;

int main(int argc, char **argv)
{
    if (WinScriptShellHelp(argc, argv))
        return 0;
    return AfxWinMain(argc, argv);
}
