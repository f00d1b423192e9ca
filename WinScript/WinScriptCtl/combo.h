// The "combo" control type: a combo box in one of three forms, filled and
// read by script, completing typed text from its entries on request and
// adding the typed text as an entry on Enter.
#pragma once

#include "winscriptctl.h"
#include "winapi/combobox.h"

class CWinScriptComboBox : public CComboBox, public CWinScriptCtrlHelper {
public:
    CWinScriptComboBox();
    static void RegisterComboBoxType();
    BOOL PreTranslateMessage(MSG *msg) override;
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int ComboSelectionSet(CWinScriptCommmadInfo &info);
    int ComboSelectionGet(CWinScriptCommmadInfo &info);
    int ComboValuesSet(CWinScriptCommmadInfo &info);
    int ComboValuesGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    // entry operations that keep the list's horizontal extent wide enough
    // for its widest entry
    int WinScriptAddString(const char *text);
    int WinScriptInsertString(int index, const char *text);
    int WinScriptDeleteString(int index);
    void WinScriptResetContent();
    int WinScriptDir(UINT attributes, const char *pattern);
    int GetLBStringExtent(const char *text);
    int GetLBCtrlExtent();
    // the first entry equal to the text with letter case respected, or -1
    int FindStringExactReally(const CString &text);
    int &AutoAddOnEnter() { return m_bAutoAdd; }

    int m_bAutoAdd = 1;
    int m_bFileList = 0;
    CString m_strFilePattern;
    int m_bCompletionArmed = 1;
    int m_bAutoComplete = 0;

private:
    void OnComboEditUpdate();
};
