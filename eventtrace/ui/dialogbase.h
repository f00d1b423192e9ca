// What every dialog of the visualiser shares: help on the dialog and on
// its controls from the visualiser's help file. There is no help viewer
// here: the requests go to the window layer's WinHelp, which keeps them.
#pragma once

#include "winapi/winapi.h"

#include <string>

// The help file: what the scripts' jvHelpFilePathGet answers, or the
// application's help file when it fails.
std::string GetJVHelpFile();

class CZrvJVDialog : public CDialog {
public:
    // help contexts of whole dialogs lie above this base
    static const DWORD kDialogHelpBase = 0x20000;
    CZrvJVDialog(UINT templateId, CWnd *parent);
    // the title bar offers its help button (the context-help style)
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // Ends what the mouse was doing in the dialog and its owner, then asks
    // for help (a message box when no help program starts).
    void DoHelp(DWORD data, UINT command, HWND window);

protected:
    std::string helpFile_;
    UINT helpId_;
};
