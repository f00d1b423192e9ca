// The context-point dialog (465).
#include "ctxpoint.h"

namespace {
enum : UINT { kContext = 1070, kState = 1071, kStateStart = 1072, kDuration = 1099, kPointTime = 1100, kClose = 1107 };
}

BOOL CContextPointInfo::OnInitDialog()
{
    CZrvJVDialog::OnInitDialog();
    if (!AfxCreateDialogItems(this, 465, nullptr))
        return FALSE;
    // The table refers to the members themselves, so the caller must fill the strings before the
    // dialog starts; they are copied to the fields once, here.
    const struct {
        UINT id;
        const std::string &text;
    } fields[] = {{kContext, context}, {kState, state}, {kStateStart, stateStart}, {kDuration, duration},
                  {kPointTime, pointTime}};
    for (auto &f : fields)
        if (CWnd *w = GetDlgItem((int)f.id))
            w->SetWindowText(f.text.c_str());
    return TRUE;
}

BOOL CContextPointInfo::OnCommand(WPARAM w, LPARAM l)
{
    if (LOWORD(w) == kClose) {
        EndDialog(IDOK);
        return TRUE;
    }
    return CZrvJVDialog::OnCommand(w, l);
}
