// The display-control dialog of a timeline (filterEvents): four display
// options as check boxes and the event classes to show, chosen in a list.
// Apply makes them take effect at once; OK applies and closes, Cancel
// closes leaving what was applied.
#pragma once

#include "dialogbase.h"
#include "winapi/filedialog.h"
#include "winapi/winapi.h"

class CJevron;

class CDispCtrl : public CZrvJVDialog {
public:
    explicit CDispCtrl(CWnd *parent) : CZrvJVDialog(426, parent) {}
    void SetOwner(CJevron *owner) { owner_ = owner; }
    // the options by their check boxes 1012 user-event numbers, 1013
    // non-executing states, 1014 task switch lines, 1015 interrupt switch lines
    int optUserNumbers = 0, optNonExec = 0, optTaskSwitch = 0, optInterruptSwitch = 0;
    // whether 1013 may be used (not in thin mode, whose logs hold no such states)
    int nonExecEnabled = 1;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    // controls to fields (save) or fields to controls, the owner's class
    // flags with the list's selection among them
    void DoDataExchange(bool save);

private:
    CJevron *owner_ = nullptr;
    CButton boxes_[4];
    CListBox classes_;
};
