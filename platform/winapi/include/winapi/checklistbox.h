// The check-list box: a list box with a check box before each item.
#pragma once

#include "winapi/filedialog.h"

#include <vector>

enum : UINT { CLBN_CHKCHANGE = 40 };
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// Each item keeps a check state (unchecked, checked, indeterminate) that
// follows it when items are inserted or deleted. A click on an item's box,
// or Space, turns it on or off (an indeterminate box turns off), and the
// parent hears CLBN_CHKCHANGE with WM_COMMAND.
class CCheckListBox : public CListBox {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void SetCheck(int index, int state);
    int GetCheck(int index) const;
    static const int kBox = 13;  // side of a check box

protected:
    int DrawItemPrefix(CDC *dc, int index, const RECT &row) override;

private:
    std::vector<int> checks_;
    void toggle(int index);
};
