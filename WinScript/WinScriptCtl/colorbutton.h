// The toggle button ("togglebutton": a push button that stays down after a
// press and comes up after the next) and the colour picker ("colorpicker":
// a colour swatch with a drop arrow that opens a palette of 16 colours and
// a custom entry leading to the colour dialog).
#pragma once

#include "winscriptctl.h"
#include "winapi/colordialog.h"
#include "winapi/gdi.h"
#include "winapi/tooltipctrl.h"
#include "winapi/wndclass.h"

// between the palette, the picker and the picker's parent: wParam the
// colour, lParam 0 from the palette, the picker's identifier from the picker
enum : UINT {
    WM_COLOR_SELCHANGE = WM_USER + 1001, WM_COLOR_DROPDOWN = WM_USER + 1002, WM_COLOR_CLOSEUP = WM_USER + 1003,
    WM_COLOR_SELENDOK = WM_USER + 1004, WM_COLOR_SELENDCANCEL = WM_USER + 1005,
};
enum : int { SM_CXHTHUMB = 10, SM_CYVTHUMB = 9 };

class CWinScriptColorPopup;
class CWinScriptColorButton : public CButton, public CWinScriptCtrlHelper {
public:
    enum Kind : unsigned { kPicker = 0, kToggle = 1 };
    explicit CWinScriptColorButton(unsigned kind);
    static void RegisterToggleButtonType();
    static void RegisterColorPickerType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int ControlCreateToggleButton(CWinScriptCommmadInfo &info);
    int ControlCreateColorPicker(CWinScriptCommmadInfo &info);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void OnPaint(CDC *dc) override;
    virtual void DrawItem(DRAWITEMSTRUCT *item);
    void DrawItemToggleButton(DRAWITEMSTRUCT *item);
    void DrawItemColorPicker(DRAWITEMSTRUCT *item);
    void SetColor(COLORREF c);
    void SetButtonSize();
    void OnClicked();
    void OnClickedColorPicker();
    int OnSelEndOK(COLORREF c);
    int OnSelEndCancel(COLORREF c);
    int OnSelChange(COLORREF c);
    int ControlCheckSet(CWinScriptCommmadInfo &info);
    int ControlChecked(CWinScriptCommmadInfo &info);
    int TogglePropertySet(CWinScriptCommmadInfo &info);
    int ColorSelectionSet(CWinScriptCommmadInfo &info);
    int ColorSelectionGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    unsigned m_nKind;
    COLORREF m_crText, m_crFace, m_crDisabledText;
    int m_nChecked = 0, m_bMinimumSet = 0, m_bNoCustom = 0, m_bNoFocusRect = 0, m_nFocusFrame = 0, m_bPicker = 0;
    COLORREF m_crValue;
    RECT m_rcDropArrow {0, 0, 0, 0};

private:
    void notifyParent(UINT msg, COLORREF c);
};

// The drop-down palette of a colour picker: 16 cells in 8 columns under a
// custom entry; it holds the mouse capture and the keyboard while open and
// deletes itself when it closes.
class CWinScriptColorPopup : public CWnd {
public:
    CWinScriptColorPopup(CPoint at, COLORREF colour, CWinScriptColorButton *owner, const char *customLabel);
    ~CWinScriptColorPopup() override;
    BOOL Create(CPoint at, COLORREF colour, CWinScriptColorButton *owner, const char *customLabel);
    static COLORREF GetColor(int index);
    static const char *GetColorName(int index);
    BOOL GetCellRect(int row, int column, RECT *out) const;
    // the entry under a client point: a cell, the custom entry (-2, -2), or
    // false for none
    bool HitTest(CPoint p, int &row, int &column) const;
    void ChangeSelection(int row, int column);
    void EndSelection(UINT message);
    void DrawCell(CBitmapDC *dc, int row, int column);
    void SetWindowSize();
    void CreateToolTips();
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    void OnMouseMove(CPoint p);
    void OnLButtonUp(CPoint p);
    void OnKey(UINT key);
    void PostNcDestroy() override;
    // the palette open now, if any (it holds the capture: one at a time)
    static CWinScriptColorPopup *s_open;

    int m_nCells = 16, m_nColumns = 0, m_nRows = 0, m_nCellSize = 21, m_nEdge;
    int m_nHotRow = -1, m_nHotColumn = -1;
    int m_bCustomEntry;
    CString m_strCustomLabel;
    RECT m_rcCustomLabel {0, 0, 0, 0}, m_rcPopup {0, 0, 0, 0};
    COLORREF m_crStart, m_crPicked;
    CWinScriptColorButton *m_pButton;
    CToolTipCtrl m_tipCtrl;
    bool ended_ = false;
};
