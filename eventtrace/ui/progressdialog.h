// The "Progress" dialog (472) of long jobs run from the window thread: two
// lines of text, a bar and a Cancel. Cancel, or closing the dialog, only
// sets `cancelled`: the job looks at it at its own points and ends itself.
#pragma once

#include "winapi/winapi.h"

#include <atomic>

class JvCancelProgress : public CDialog {
public:
    std::atomic<bool> cancelled {false};
    CButton cancel;
    CStatic text1, text2;
    CProgressCtrl bar;
    BOOL OnInitDialog() override
    {
        return AfxCreateDialogItems(this, 472, [this](UINT id) -> CWnd * {
            switch (id) {
            case 1111: return &cancel;
            case 1084: return &text1;
            case 1085: return &text2;
            case 1073: return &bar;
            }
            return nullptr;
        });
    }
    BOOL OnCommand(WPARAM w, LPARAM l) override
    {
        if (LOWORD(w) == 1111 || LOWORD(w) == IDCANCEL) {
            cancelled = true;
            return TRUE;
        }
        return CDialog::OnCommand(w, l);
    }
    void OnCancel() override { cancelled = true; }
};
