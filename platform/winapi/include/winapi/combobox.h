// The combo box: a field above a list of entries, in three forms: a list
// that drops down under a field showing the chosen entry, the same with
// an edit field, or a list always open under an edit field.
#pragma once

#include "winapi/winapi.h"

#include <memory>
#include <string>
#include <vector>

enum : DWORD {
    CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003, CBS_AUTOHSCROLL = 0x0040,
    CBS_SORT = 0x0100, CBS_HASSTRINGS = 0x0200, CBS_NOINTEGRALHEIGHT = 0x0400, CBS_UPPERCASE = 0x2000,
    CBS_LOWERCASE = 0x4000,
};
enum : UINT {
    CB_GETEDITSEL = 0x0140, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144,
    CB_DIR = 0x0145, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149,
    CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C, CB_SETCURSEL = 0x014E,
    CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151, CB_GETDROPPEDSTATE = 0x0157,
    CB_FINDSTRINGEXACT = 0x0158, CB_GETHORIZONTALEXTENT = 0x015D, CB_SETHORIZONTALEXTENT = 0x015E,
    CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6,
    CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
    DDL_READWRITE = 0x0000, DDL_DIRECTORY = 0x0010, DDL_DRIVES = 0x4000,
};
enum : int { CB_ERR = -1 };

// The window's height as created is the height with the list shown; a
// drop-down form shows its field alone until the list opens (a click on
// the arrow, or on the field of the list form, or F4). The open list is a
// pop-up of its own on the screen, so no edge of the dialog cuts it: below
// the field, or above it when the screen has no room below; where neither
// side holds it whole it takes the larger room and shows fewer rows. Up and Down
// choose the entry before or after the chosen one; in an open list a
// click or Return chooses and closes, Escape closes. A choice by the user
// is told as CBN_SELCHANGE; the list's opening and closing as CBN_DROPDOWN
// and CBN_CLOSEUP; typing in the edit field as CBN_EDITUPDATE, then
// CBN_EDITCHANGE (not when the combo box sets the field's text itself);
// a double click on an entry of the open form as CBN_DBLCLK. All go as
// WM_COMMAND to the parent.
class CComboBox : public CWnd {
public:
    CComboBox();
    ~CComboBox() override;
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    void OnPaint(CDC *dc) override;
    int GetCount() { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int i) { return (int)SendMessage(CB_SETCURSEL, i); }
    std::string GetLBText(int i) const;
    std::string EditText() const;
    CEdit *Edit() { return edit_.get(); }
    bool Dropped() const { return dropped_; }
    int FieldHeight() const { return fieldH_; }
    // the rectangle of an entry in the shown list, client coordinates (of
    // the combo box, also where the open list lies outside it); empty when
    // it is not in view
    RECT EntryRect(int i) const;
    HWND popupWindow() const;  // the open list's window; null when closed
    RECT ArrowRect() const;

private:
    struct Item {
        std::string text;
        uintptr_t data = 0;
    };
    std::vector<Item> items_;
    std::unique_ptr<CEdit> edit_;
    friend class ComboListPopup;
    std::unique_ptr<CWnd> popup_;  // the open list of a drop-down form
    // the list's top and height: fieldH_ and fullH_ - fieldH_ inside the
    // window of the open form, where the pop-up lies for a drop-down one
    int listTop_ = 0, listH_ = 0;
    int cur_ = -1, top_ = 0, fieldH_ = 0, fullH_ = 0, extent_ = 0;
    bool dropped_ = false, ownText_ = false;
    DWORD form() const { return GetStyle() & 3; }
    bool listShown() const { return dropped_ || form() == CBS_SIMPLE; }
    int rowHeight() const;
    int visibleRows() const;
    std::string cased(const char *text) const;
    int find(int after, const char *text, bool exact) const;
    void setFieldText(const std::string &text);
    void choose(int i, bool tell);
    void drop(bool open);
    bool key(UINT vk);
    void notify(UINT code);
    void ensureVisible(int i);
    void redraw();
    void placeList();
    // the list's frame and rows in a box of the device context's coordinates
    void paintList(CDC *dc, const RECT &box);
    // a press at a point of the list box's coordinates
    void listClick(int y, bool dbl);
    void listWheel(int delta);
};
