// The file chooser of fileDialogCreate with its window helper.
#include "filedialog.h"

CWinScriptFileDialog::CWinScriptFileDialog(Tcl_Interp *interp, BOOL open, const char *defExt, DWORD flags,
                                           const char *filter, CWnd *parent)
    : CFileDialog(open, defExt, nullptr, flags, filter, parent)
{
    helper_.StringId() = "_fileopeninternal";
    helper_.TclInterpreter() = interp;
}

BOOL CWinScriptFileDialog::OnInitDialog()
{
    BOOL r = CFileDialog::OnInitDialog();
    helper_.AssociatedWindow() = m_hWnd;
    helper_.AssociatedCWnd() = this;
    helper_.SetChildrenFont(this, helper_.ChooseFontA());
    helper_.TclOnInitialUpdate();
    return r;
}

void CWinScriptFileDialog::OnDestroy()
{
    helper_.TclOnClose();
    // the window goes; the helper stays with the object until it is deleted
    helper_.AssociatedWindow() = nullptr;
    helper_.AssociatedCWnd() = nullptr;
    CFileDialog::OnDestroy();
}
