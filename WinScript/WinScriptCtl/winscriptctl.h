// libwinscriptctl: the control types that scripts place in their windows
// once they have attached the library with
//     dllLoad winscriptctl.dll _WinScriptCtl_Init
// Each type registers its name, creation function and options with the
// scripted window library; each control class derives first from its
// window-layer class and second from the control helper.
#pragma once

#include "winscript.h"
#include "winapi/animatectrl.h"
#include "winapi/checklistbox.h"
#include "winapi/tabctrl.h"
#include "winapi/filedialog.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" int _WinScriptCtl_Init(Tcl_Interp *interp);
extern "C" int _WinScriptCtl_Deinit(Tcl_Interp *interp);

// Registers a control type with its creation options (the rows receive
// their option numbers); 0 when the name is taken.
unsigned RegisterControlType(const char *name, WinScriptCtrlCreateFn create, WinScriptOptionRow *rows, size_t count);
template <size_t N>
unsigned RegisterControlType(const char *name, WinScriptCtrlCreateFn create, WinScriptOptionRow (&rows)[N])
{
    return RegisterControlType(name, create, rows, N);
}

// A service of a control command: the member M of the control class T,
// reached from the helper part that the dispatcher holds.
template <class T, int (T::*M)(CWinScriptCommmadInfo &)>
int CtlService(CWinScriptHelper *h, CWinScriptCommmadInfo &info)
{
    auto *t = dynamic_cast<T *>(h);
    return t ? (t->*M)(info) : 0;
}

// The window object of a helper's parent, or null when there is none or
// its helper's window is gone: the creation then makes nothing.
CWnd *ValidParentWindow(CWinScriptCtrlHelper *helper);
// A new control window goes to its helper and gets the parent window's
// font, or the fixed-pitch font when the helper asks for it.
void AdoptWindow(CWinScriptCtrlHelper *helper, CWnd *control, CWnd *parent);
// The window rectangle of a new control: the helper's position and size.
RECT ControlRect(CWinScriptCtrlHelper *helper);
// A list made without a width or a height takes the usual size of a
// dialog's list for the missing side, so that it shows several entries.
void UsualListSize(CWinScriptCtrlHelper *helper, CWinScriptCommmadInfo &info);
// The script's context menu (WM_CONTEXTMENU) and the commands of its items;
// true when the message was one of them.
bool ScriptMenuMessage(CWinScriptCtrlHelper *helper, CWnd *control, UINT msg, WPARAM w, LPARAM l);
// Destroys a control's window and the whole control object.
void DeleteControl(CWnd *control, CWinScriptCtrlHelper *helper);
// Whether a flag option was given.
bool FlagGiven(CWinScriptCommmadInfo &info, const char *option);
// Splits a Tcl list; false with Tcl's message in the result.
bool SplitTclList(Tcl_Interp *interp, const char *text, std::vector<std::string> &out);
// The name of a colour in the table of named colours ("Invalid" for one
// without a name); empty for none (-1).
std::string ColorName(COLORREF c);
// Appends an element to a Tcl list kept in a string.
void AppendListElement(std::string &list, const std::string &element);

// ---------------------------------------------------------------- buttons and labels
// "button" (kind 1, and 4 once made a menu button), "boolean" (2), "choice"
// (3) and "group" (0).
class CWinScriptButton : public CButton, public CWinScriptCtrlHelper {
public:
    enum Kind { kGroup = 0, kPush = 1, kCheck = 2, kRadio = 3, kMenu = 4 };
    explicit CWinScriptButton(int kind = kPush);
    static void RegisterBoolType();
    static void RegisterGroupType();
    static void RegisterButtonType();
    static void RegisterChoiceType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void OnPaint(CDC *dc) override;
    void OnClicked();
    int ControlCheckSet(CWinScriptCommmadInfo &info);
    int ControlChecked(CWinScriptCommmadInfo &info);
    int ButtonPropertySet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    ~CWinScriptButton() override;
    // a bitmap button's pictures: 1 when the normal one was read; a state
    // whose file is missing or unreadable shows the normal one
    int LoadBitmaps(const char *normal, const char *down, const char *focus, const char *disabled,
                    const char *mouseFocus);
    CDib *BitmapForState() const;
    int m_nButtonKind;
    CDib *m_hbmNormal = nullptr, *m_hbmDown = nullptr, *m_hbmFocus = nullptr, *m_hbmDisabled = nullptr,
         *m_hbmMouseFocus = nullptr;
    bool pressed_ = false, mouseOver_ = false;

private:
    void FreeBitmaps();
};

// A static text that paints itself in one of two modes: colour-text mode
// (its text in chosen colours inside a sunken frame) or meter mode (a bar
// filling part of it, the text changing colour where the bar lies).
class CWinScriptColorStatic : public CStatic {
public:
    void SetColors(COLORREF back, COLORREF fore);
    void SetColorRect(int barRight, const char *text);
    void SetWindowTextA(const char *text);
    CString GetWindowTextA() const;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    void DrawColorText(CDC *dc);
    void DrawMeter(CDC *dc);
    int m_bColorMode = 0, m_bMeterMode = 0, m_bCenterText = 0;
    COLORREF m_crBack = (COLORREF)-1, m_crFore = (COLORREF)-1, m_crForeInverse = (COLORREF)-1;
    RECT m_rcBar {0, 0, 0, 0};
    CString m_strShown;
};

class CWinScriptLabel : public CWinScriptColorStatic, public CWinScriptCtrlHelper {
public:
    CWinScriptLabel();
    static void RegisterLabelType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int LabelPropertySet(CWinScriptCommmadInfo &info);
    int LabelPropertyGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
};

// A bar that fills to a percentage, the percentage shown in it.
class CWinScriptProgressMeter : public CWinScriptColorStatic, public CWinScriptCtrlHelper {
public:
    CWinScriptProgressMeter();
    static void RegisterProgressMeterType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int MeterTextSet(CWinScriptCommmadInfo &info);
    int MeterStructureSet(CWinScriptCommmadInfo &) { return 1; }
    int MeterPropertySet(CWinScriptCommmadInfo &info);
    int MeterPropertyGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
};

// A self-painted bar between 0 and a maximum, a text inside the bar and two
// labels under it.
class CWinScriptMeter : public CStatic, public CWinScriptCtrlHelper {
public:
    CWinScriptMeter();
    static void RegisterMeterType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int WindowPositionSet(CWinScriptCommmadInfo &info) override;
    int WindowSizeSet(CWinScriptCommmadInfo &info) override;
    void SetWindowTextA(const char *text);
    int SetStructure(Tcl_Interp *interp, const char *list);
    int SetValues(Tcl_Interp *interp, const char *list);
    int MeterStructureSet(CWinScriptCommmadInfo &info);
    int MeterTextSet(CWinScriptCommmadInfo &info);
    int MeterPropertySet(CWinScriptCommmadInfo &info);
    int MeterPropertyGet(CWinScriptCommmadInfo &info);
    void OnPaint(CDC *dc) override;
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
    RECT m_rcBar {0, 0, 0, 0};
    COLORREF m_crText, m_crBar = RGB(128, 128, 128), m_crTextInverse;
    CString m_strLabel1, m_strLabel2, m_strLabel3;
    int m_bCenter = 0, m_nMax = 0, m_nMin = 0, m_nValue = 0;
};

// The animation control: a clip opened at creation, played and stopped by
// "-playstate"; its frames are not shown here.
class CWinScriptAnimateCtrl : public CAnimateCtrl, public CWinScriptCtrlHelper {
public:
    CWinScriptAnimateCtrl();
    static void RegisterAnimateCtrlType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int AnimationPropertySet(CWinScriptCommmadInfo &info);
    int AnimationPropertyGet(CWinScriptCommmadInfo &) { return 1; }
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
};

// A row of tabs that scripts fill, read and set; the user's choice of
// another tab is the event "tabchange".
class CWinScriptTabCtrl : public CTabCtrl, public CWinScriptCtrlHelper {
public:
    CWinScriptTabCtrl();
    static void RegisterTabType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    virtual int ControlTabsAdd(CWinScriptCommmadInfo &info);
    virtual int ControlSelectionGet(CWinScriptCommmadInfo &info);
    virtual int ControlSelectionSet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
    std::string TabText(int i);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnEraseBkgnd(CDC *dc);
};

// The horizontal extent of a list entry (a text in the control's font
// and one average character more), and the widest of `count` entries.
int EntryExtent(CWnd *w, const char *text);
int WidestEntry(CWnd *w, int count, const std::function<std::string(int)> &text);

// The "-background" and "-foreground" colours of a property command (-1
// where not given); false, with "invalid color." in the result, when one
// names no colour.
bool ColorOptions(CWinScriptCommmadInfo &info, COLORREF &back, COLORREF &fore);
// The answer of a property query: the foreground's name, else the
// background's.
int AnswerColor(CWinScriptCommmadInfo &info, COLORREF back, COLORREF fore);

// ---------------------------------------------------------------- text fields and rectangles
// An edit field, single- or multi-line; a multi-line field may keep a
// rolling limit on its length and drop its oldest text.
class CWinScriptText : public CEdit, public CWinScriptCtrlHelper {
public:
    CWinScriptText();
    static void RegisterTextType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    int TextSelectionSet(CWinScriptCommmadInfo &info);
    int TextSelectionGet(CWinScriptCommmadInfo &info);
    int TextPropertySet(CWinScriptCommmadInfo &info);
    int TextPropertyGet(CWinScriptCommmadInfo &info);
    int TextTextInsert(CWinScriptCommmadInfo &info);
    int TextTextSet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
    int m_bTextCreated = 0, m_nTextLimit = 0;

private:
    // makes room for a text of n characters under the limit; the part of
    // the text that is kept
    std::string fitToLimit(const std::string &text);
};

// "frame" (kind 1) and "rectangle" (kind 2): a hollow or filled box in
// black, grey or white with a sunken edge.
class CWinScriptRectangle : public CStatic, public CWinScriptCtrlHelper {
public:
    explicit CWinScriptRectangle(int kind) : m_nRectKind(kind) {}
    static void RegisterFrameType();
    static void RegisterRectangleType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int WindowPositionSet(CWinScriptCommmadInfo &info) override;
    int WindowSizeSet(CWinScriptCommmadInfo &info) override;
    void OnPaint(CDC *dc) override;
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
    int m_nRectKind;
};

// ---------------------------------------------------------------- lists
class CWinScriptColoredListBoxItem : public CObject {
public:
    CWinScriptColoredListBoxItem(const std::string &text, COLORREF fg, COLORREF bg) : text(text), fg(fg), bg(bg) {}
    std::string text;
    COLORREF fg, bg;
};

// The first entry with exactly this text, or -1.
int FindListEntry(CListBox &box, const char *text);
// The modes of controlValuesSet that lists and check lists share: replace
// (`reset`, then each element), "-append", "-insert" before an entry and
// "-delete"; `put` adds an element at the end (-1) or inserts it.
int ListValuesSetModes(CListBox &box, CWinScriptCommmadInfo &info, const std::function<void()> &reset,
                       const std::function<void(int, const std::string &)> &put);

// The answer of controlValuesGet: "-itemcount", or each entry's element.
int ListValuesAnswer(CListBox &box, CWinScriptCommmadInfo &info, const std::function<std::string(int)> &element);
// The answer of controlSelectionGet: indices, or with "-string" texts.
int ListSelectionAnswer(CListBox &box, CWinScriptCommmadInfo &info, bool multi);
// "selchange" after a selection command, unless "-noevent" was given.
void ReportSelectionChange(CListBox &box, CWinScriptCommmadInfo &info);

class CWinScriptList : public CListBox, public CWinScriptCtrlHelper {
public:
    CWinScriptList();
    ~CWinScriptList() override;
    static void RegisterListType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void OnPaint(CDC *dc) override;
    int ListValuesSet(CWinScriptCommmadInfo &info);
    int ListValuesGet(CWinScriptCommmadInfo &info);
    int ListSelectionSet(CWinScriptCommmadInfo &info);
    int ListSelectionGet(CWinScriptCommmadInfo &info);
    int ListItemPropertySet(CWinScriptCommmadInfo &info);
    int ListItemPropertyGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    // entry operations that keep a colour record for each entry
    int WinScriptAddString(const char *text);
    int WinScriptInsertString(int at, const char *text);
    int WinScriptDeleteString(int at);
    void WinScriptResetContent();
    void WinScriptDir(const char *pattern);
    // the horizontal extent kept equal to the widest entry: a text's width in
    // the control's font plus one average character
    int GetLBStringExtent(const char *text);
    int GetLBCtrlExtent();
    void WidenExtent(const char *text);
    bool IsMultiSelecting() { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    // the colour record of an entry, made when it has none
    CWinScriptColoredListBoxItem *Record(int index);
    // the record of an entry, or null when it has none
    CWinScriptColoredListBoxItem *RecordOf(int index);

    std::vector<std::unique_ptr<CWinScriptColoredListBoxItem>> records_;
    bool orderable_ = false, dragging_ = false, expandTabs_ = false, customColors_ = false;
    int dragOrigin_ = -1, lastDrag_ = -1;

private:
    void attachRecord(int index, const char *text);
    bool indexGiven(CWinScriptCommmadInfo &info, int &index);
    void moveEntry(int from, int to);  // one step at a time, data and all
    int rowAt(int y);
};

// A list whose entries carry check boxes with three states.
class CWinScriptCheckList : public CCheckListBox, public CWinScriptCtrlHelper {
public:
    CWinScriptCheckList();
    static void RegisterCheckList();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    void OnPaint(CDC *dc) override;
    int CheckListValuesSet(CWinScriptCommmadInfo &info);
    int CheckListValuesGet(CWinScriptCommmadInfo &info);
    int CheckListSelectionSet(CWinScriptCommmadInfo &info);
    int CheckListSelectionGet(CWinScriptCommmadInfo &info);
    int ControlItemPropertySet(CWinScriptCommmadInfo &info);
    int ControlItemPropertyGet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;
    // only extended selection makes the selection commands take several
    bool IsMultiSelecting() { return (GetStyle() & LBS_EXTENDEDSEL) != 0; }
};
