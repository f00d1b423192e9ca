// The file chooser as scripts open it: the layer's chooser with a window
// helper of its own, so that while it is up it is a script window named
// "_fileopeninternal" in the interpreter that opened it, its controls
// in the scripts' variable font.
#pragma once

#include "winscript.h"
#include "winapi/filedialog.h"

class CWinScriptFileDialog : public CFileDialog {
public:
    CWinScriptFileDialog(Tcl_Interp *interp, BOOL open, const char *defExt, DWORD flags, const char *filter,
                         CWnd *parent);
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void DeleteObject() { delete this; }

private:
    // owned by the dialog: never deleted through the helper lists
    class Helper : public CWinScriptWndHelper {
    public:
        void DeleteObject() override {}
    };
    Helper helper_;
};
