// The context attributes dialog: the contexts of a timeline, each with
// a box ticked when it is shown, hidden and shown one by one (the rows
// chosen, or a click on a row's box) or by a name pattern.
#pragma once

#include "dialogbase.h"

#include "winapi/imagelist.h"
#include "winapi/listctrl.h"
#include "winapi/winapi.h"

#include <string>
#include <vector>

class CCtxAttrsDlg : public CZrvJVDialog {
public:
    // one context handed to the dialog and back; `hidden` is changed in place
    struct exchange {
        std::string name;
        unsigned id = 0;
        unsigned processor = 0;
        int hidden = 0;
    };
    CCtxAttrsDlg(std::vector<exchange> &records, CWnd *parent)
        : CZrvJVDialog(473, parent), records_(records), parent_(parent)
    {
    }
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void setHidden(bool hide);
    void refresh(int row);
    std::vector<exchange> &records_;
    CWnd *parent_;
    CEdit pattern_;
    CListCtrl list_;
    CImageList images_;
    // where the focus was last: 0 the context list, 1 the pattern field
    int focus_ = 0;
};
