// The list box control and the file and folder chooser built on it.
#pragma once

#include "winapi/winapi.h"

#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- list box
enum : DWORD {
    LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_MULTIPLESEL = 0x0008, LBS_NOINTEGRALHEIGHT = 0x0100,
    LBS_EXTENDEDSEL = 0x0800, LBS_OWNERDRAWFIXED = 0x0010, LBS_OWNERDRAWVARIABLE = 0x0020, LBS_HASSTRINGS = 0x0040,
};
enum : UINT {
    LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
    LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189,
    LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B, LB_GETTOPINDEX = 0x018E, LB_GETSELCOUNT = 0x0190,
    LB_GETSELITEMS = 0x0191, LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199,
    LB_SETITEMDATA = 0x019A, LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F, LB_GETITEMHEIGHT = 0x01A1,
    LB_GETHORIZONTALEXTENT = 0x0193, LB_SETHORIZONTALEXTENT = 0x0194,
};
enum : UINT { LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5 };
enum : int { LB_ERR = -1 };

// A list of text items, one a row, scrolled by a bar on its right when they
// do not fit. With LBS_EXTENDEDSEL several items may be selected (Control
// and Shift with a click or an arrow key, Control+A for all); otherwise
// one. Items whose data is 1 are drawn with a folder mark. It tells its
// parent of selection changes and double clicks (Return too) with
// WM_COMMAND when it has LBS_NOTIFY. Its colours are asked of the parent
// (WM_CTLCOLORLISTBOX). An owner-drawn one (LBS_OWNERDRAWFIXED: one height
// asked once; LBS_OWNERDRAWVARIABLE: each item's asked as it is added)
// has the parent draw each row in view (WM_DRAWITEM, the row's box from
// 0, 0 in the DC handed over).
class CListBox : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    void PaintFocusMark(CDC *dc) override;
    int AddString(const char *s) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)s); }
    int GetCount() { return (int)SendMessage(LB_GETCOUNT); }
    int GetCurSel() { return (int)SendMessage(LB_GETCURSEL); }
    std::string GetText(int i) const;
    std::vector<int> GetSelectedItems() const;

protected:
    // Draws what stands before an item's text in its row; the width taken.
    virtual int DrawItemPrefix(CDC *, int, const RECT &) { return 0; }

private:
    struct Item {
        std::string text;
        uintptr_t data = 0;
        bool selected = false;
        int height = 0;  // measured by the parent; 0: the font's row
    };
    std::vector<Item> items_;
    int fixedHeight_ = 0;  // LBS_OWNERDRAWFIXED: the height measured once
    int heightOf(int k) const;
    int rowTop(int k) const;  // the row's top in the client, from the first in view
    int itemAt(int y) const;  // the item whose row holds y, or -1
    int measure(int k);
    int top_ = 0, caret_ = -1, anchor_ = -1;
    // a drag of the scroll bar's thumb: the first row shown at the press
    // and the pointer's y there
    int dragTop_ = -1, dragY_ = 0;
    int rowHeight() const;
    int visibleRows() const;
    bool multi() const;
    RECT barRect() const;  // empty when every item fits
    // With WS_HSCROLL and a horizontal extent (LB_SETHORIZONTALEXTENT) wider
    // than the rows: a bar along the bottom scrolls the rows sideways.
    int extent_ = 0, left_ = 0;
    RECT hbarRect() const;  // empty when the rows are wide enough
    // a drag of its thumb: the pixels scrolled at the press and the
    // pointer's x there
    int dragLeft_ = -1, dragX_ = 0;
    void scrollSideways(int left);
    void scrollTo(int top);
    void ensureVisible(int i);
    int focusItem() const;
    bool ownerFocus_ = false;  // the last paint had an owner draw the focus row
    // selects `i` as a click or arrow key with modifiers `mods` (MK_ flags) does
    void pick(int i, UINT mods, bool notify);
    void notify(UINT code);
    // the first bytes of a letter typed beyond ASCII, until its last comes
    std::string typed_;
    int typedWant_ = 0;
};

// ---------------------------------------------------------------- choosers
enum : DWORD {
    OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002, OFN_HIDEREADONLY = 0x00000004,
    OFN_NOCHANGEDIR = 0x00000008, OFN_ALLOWMULTISELECT = 0x00000200, OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000, OFN_CREATEPROMPT = 0x00002000, OFN_NOREADONLYRETURN = 0x00008000,
    OFN_NONETWORKBUTTON = 0x00020000, OFN_NOLONGNAMES = 0x00040000,
};

// A modal chooser of files (or, with `folders_`, of folders) on its own
// window: the folder shown above a list of its folders ("..", its parent,
// first) and a list of its files that pass the chosen type filter, the
// filters, a name field and OK and Cancel. A double click (or Return) on a
// folder enters it; a click on a file puts its name in the field; the
// field takes a name, a path (absolute, "~/..." or relative to the folder
// shown), or a pattern such as "*.c": Return goes to a folder, chooses a
// file or filters by the pattern. A path that does not lead anywhere is
// refused with a message, and the field keeps what was typed.
class CFileDialog : public CDialog {
public:
    // the chooser's controls, for programs and tests that look inside it
    enum : int {
        kFolderText = 1088, kFolderList = 1120, kFileList = 1121, kTypeList = 1136, kNameEdit = 1152,
        kReadOnlyCheck = 1040, kPrompt = 1089,
    };
    // `filter`: pairs of description and patterns ("Sources (*.c;*.h)|*.c;*.h"),
    // all separated by "|" and ended by "||"
    CFileDialog(BOOL open, const char *defExt = nullptr, const char *fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char *filter = nullptr,
                CWnd *parent = nullptr);
    ~CFileDialog() override;
    int DoModal() override;
    // what was chosen: one path, or with OFN_ALLOWMULTISELECT each chosen one
    std::string GetPathName() const { return paths_.empty() ? std::string() : paths_.front(); }
    const std::vector<std::string> &GetPathNames() const { return paths_; }
    std::string GetFolderPath() const { return dir_; }
    BOOL GetReadOnlyPref() const { return readOnly_; }
    // the description and pattern pairs of a filter text
    static std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string &filter);
    // whether a name passes a pattern list ("*.c;*.h"; "*.*" takes every name)
    static bool Matches(const std::string &name, const std::string &patterns);

    std::string title_;       // caption; "Open", "Save As" or "Browse for Folder" when empty
    std::string okTitle_;     // text of the OK button
    std::string initialDir_;  // where it starts; the current directory when empty
    std::string prompt_;      // folder mode: the text above the folders
    bool folders_ = false;    // choose a folder, not files
    // folder mode: the chooser ends with the first folder shown that holds
    // this file (OK is not offered meanwhile)
    std::string searchFile_;
    DWORD flags_;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG *msg) override;

private:
    bool open_;
    std::string defExt_, fileName_;
    std::vector<std::pair<std::string, std::string>> filters_;
    std::string pattern_;  // the patterns in force
    std::string dir_;
    std::vector<std::string> paths_;
    BOOL readOnly_ = FALSE;
    CListBox *folders = nullptr, *files = nullptr, *types = nullptr;
    CEdit *name = nullptr;
    CStatic *folderText = nullptr;
    CButton *readOnlyBox = nullptr;
    // shows folder `d`; false (with a message) when it cannot be read
    bool enter(const std::string &d);
    void fillFiles();
    void nameFromSelection();
    // the folder mode's answer to Return in the name field or OK
    void typedFolder(bool choose);
    // the file mode's answer to the name field: go, filter or choose
    void typedNames();
    void refuse(const std::string &text);
    std::string resolve(const std::string &typed) const;
};
