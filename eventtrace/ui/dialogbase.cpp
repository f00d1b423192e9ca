// The visualiser's dialog base: context help.
#include "dialogbase.h"
#include "jevron.h"

namespace {
// what help asks for on a control's context menu, and the message that ends
// a window's mouse mode (the layer has no names of its own for these)
enum : UINT { kHelpContextMenu = 0x000A, kCancelMode = 0x001F };
}  // namespace

std::string GetJVHelpFile()
{
    // asked while a script's command runs: its result and error state stay
    Tcl_Interp *interp = WinScriptInterp();
    if (interp) {
        Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
        bool ok = Tcl_Eval(interp, "jvHelpFilePathGet") == TCL_OK;
        std::string path = Tcl_GetStringResult(interp);
        Tcl_RestoreInterpState(interp, state);
        if (ok)
            return path;
    }
    CWinApp *app = AfxGetApp();
    return app ? app->m_pszHelpFilePath.str() : std::string();
}

CZrvJVDialog::CZrvJVDialog(UINT templateId, CWnd *parent) : CDialog(parent), helpFile_(GetJVHelpFile()), helpId_(templateId)
{
}

BOOL CZrvJVDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    return TRUE;
}

BOOL CZrvJVDialog::OnCommand(WPARAM w, LPARAM l)
{
    // the Help button asks as F1 with the dialog's own context would
    if (LOWORD(w) == ID_HELP) {
        SendMessage(WM_COMMANDHELP);
        return TRUE;
    }
    return CDialog::OnCommand(w, l);
}

LRESULT CZrvJVDialog::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_COMMANDHELP: {
        // help on the dialog from its Help button, else on the focused control
        CWnd *focus = GetFocus();
        DWORD context = kDialogHelpBase + helpId_;
        if (focus && focus->GetDlgCtrlID() != ID_HELP && focus->GetParent() == this)
            context = (DWORD)focus->GetDlgCtrlID();
        DoHelp(context, HELP_CONTEXT, nullptr);
        return TRUE;
    }
    case WM_HELP: {
        auto *hi = (HELPINFO *)l;
        if (!hi)
            return TRUE;
        // the control's own topic: its identifier is its help identifier
        static DWORD pairs[4];
        pairs[0] = pairs[1] = (DWORD)hi->iCtrlId;
        pairs[2] = pairs[3] = 0;
        WinHelp((HWND)hi->hItemHandle, helpFile_.c_str(), HELP_WM_HELP, (uintptr_t)pairs);
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        CWnd *clicked = CWnd::FromHandle((HWND)w);
        static DWORD pairs[4];
        pairs[0] = pairs[1] = clicked ? (DWORD)clicked->GetDlgCtrlID() : 0;
        pairs[2] = pairs[3] = 0;
        WinHelp((HWND)w, helpFile_.c_str(), kHelpContextMenu, (uintptr_t)pairs);
        return TRUE;
    }
    }
    return CDialog::WindowProc(msg, w, l);
}

void CZrvJVDialog::DoHelp(DWORD data, UINT command, HWND window)
{
    SendMessage(kCancelMode);
    SendMessageToDescendants(kCancelMode);
    CWnd *top = parent_ ? parent_->GetTopLevelParent() : nullptr;
    if (top) {
        top->SendMessage(kCancelMode);
        top->SendMessageToDescendants(kCancelMode);
    }
    if (CWnd *capture = GetCapture())
        capture->SendMessage(kCancelMode);
    HWND owner = window ? window : top ? top->m_hWnd : m_hWnd;
    if (!WinHelp(owner, helpFile_.c_str(), command, data))
        AfxMessageBox("Unable to start the help program.");
}
