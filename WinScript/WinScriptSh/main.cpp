#include "shellapp.h"

static CWinScriptShellApp theApp;

int main(int argc, char **argv) { return AfxWinMain(argc, argv); }
