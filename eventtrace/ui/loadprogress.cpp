// The load's progress dialog (resource 469).
#include "loadprogress.h"

#include <cstdio>

// Shows a load's progress in a dialog: Show creates the window, OnInitDialog binds its controls,
// Progress then updates them, and a cancel command goes to the job.
int JvLoadPercent(long done, long total)
{
    // A zero total would otherwise divide by zero below; 50 of 200 bytes gives 25, and a count
    // past the total stays at 100.
    if (total <= 0 || done <= 0)
        return 0;
    return done >= total ? 100 : (int)(done * 100 / total);
}

bool JvLoadProgress::Show(CWnd *parent)
{
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0, 0, 0};
    return CreateIndirect(&tmpl, parent);
}

BOOL JvLoadProgress::OnInitDialog()
{
    if (!AfxCreateDialogItems(this, 469, [this](UINT id) -> CWnd * {
            switch (id) {
            case 1080: return &file_;
            case 1073: return &bar_;
            case 1101: return &text_;
            case 1111: return &cancel_;
            }
            return nullptr;
        }))
        return FALSE;
    file_.SetWindowText(("File:   " + path_).c_str());
    bar_.SetRange(0, 100);
    bar_.SetPos(0);
    return TRUE;
}

BOOL JvLoadProgress::OnCommand(WPARAM w, LPARAM l)
{
    if (LOWORD(w) == 1111 || LOWORD(w) == IDCANCEL) {
        // Only sets a flag, which the worker sees at its next report; the dialog is not closed
        // here.
        job_.Cancel();
        return TRUE;
    }
    // Swallowed, so that Enter does not reach the base class, whose default would end the dialog
    // mid-load.
    if (LOWORD(w) == IDOK)
        return TRUE;
    return CDialog::OnCommand(w, l);
}

void JvLoadProgress::Progress(long done, long total)
{
    bar_.SetPos(JvLoadPercent(done, total));
    char text[64];
    snprintf(text, sizeof text, "processed %ld bytes", done);
    text_.SetWindowText(text);
}
