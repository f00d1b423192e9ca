// The display-control dialog (426).
#include "dispctrl.h"
#include "timeline.h"

namespace {
enum : UINT { kUserNumbers = 1012, kNonExec = 1013, kTaskSwitch = 1014, kIntSwitch = 1015, kApply = 1016,
              kClasses = 1061, kOk = 1109, kCancel = 1110 };
}

BOOL CDispCtrl::OnInitDialog()
{
    CZrvJVDialog::OnInitDialog();
    if (!AfxCreateDialogItems(this, 426, [this](UINT id) -> CWnd * {
            // The four ids must stay consecutive and in the order of fields[] in DoDataExchange:
            // 1014 gives boxes_[2], which is optTaskSwitch.
            if (id >= kUserNumbers && id <= kIntSwitch)
                return &boxes_[id - kUserNumbers];
            return id == kClasses ? (CWnd *)&classes_ : nullptr;
        }))
        return FALSE;
    // the classes in the order of their keys, every time the same
    if (owner_)
        for (auto &[key, index] : CJevron::ClassIndexMap())
            classes_.AddString((size_t)index < CJevron::EventClasses().size()
                                   ? CJevron::EventClasses()[(size_t)index].name.c_str()
                                   : key.c_str());
    boxes_[kNonExec - kUserNumbers].EnableWindow(nonExecEnabled != 0);
    // This comes after the list is filled, since a selection can only be set on rows that exist.
    DoDataExchange(false);
    return TRUE;
}

void CDispCtrl::DoDataExchange(bool save)
{
    int *fields[4] = {&optUserNumbers, &optNonExec, &optTaskSwitch, &optInterruptSwitch};
    for (int i = 0; i < 4; i++) {
        if (save)
            *fields[i] = boxes_[i].SendMessage(BM_GETCHECK) == 1;
        else
            boxes_[i].SendMessage(BM_SETCHECK, *fields[i] ? 1 : 0);
    }
    // Without an owner only the four check boxes are exchanged.
    if (!owner_)
        return;
    std::vector<int> &enabled = owner_->ClassEnabled();
    // Row k of the list stands for the k-th entry of the class map, not for class index k, so this
    // walk must follow the order in which OnInitDialog added the rows.
    size_t k = 0;
    for (auto &entry : CJevron::ClassIndexMap()) {
        size_t index = (size_t)entry.second;
        // Classes the owner has no flag for yet start as shown: with 3 flags and index 5 the
        // vector grows to 6, the new ones set to 1.
        if (index >= enabled.size())
            enabled.resize(index + 1, 1);
        // LB_GETSEL answers a negative value on error, which counts as not selected.
        if (save)
            enabled[index] = classes_.SendMessage(LB_GETSEL, k) > 0;
        else
            classes_.SendMessage(LB_SETSEL, enabled[index] ? TRUE : FALSE, (LPARAM)k);
        k++;
    }
}

BOOL CDispCtrl::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case kApply:
    case kOk:
        // The fields and class flags must be read from the controls first, because the owner takes
        // its settings from this object.
        DoDataExchange(true);
        if (owner_)
            owner_->UpdateDisplaySettings(*this);
        if (LOWORD(w) == kOk)
            EndDialog(IDOK);
        return TRUE;
    case kCancel: EndDialog(IDCANCEL); return TRUE;
    default: return CZrvJVDialog::OnCommand(w, l);
    }
}
