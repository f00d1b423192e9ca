// libwinscript: Tcl scripts build windowed applications — frames, child
// windows with documents and form views, dialogs, menus and controls — on
// the window layer. This header is the interface that host programs and
// control libraries use.
#pragma once

#include "winapi/winapi.h"
#include "winapi/gdi.h"
#include "sizebars.h"

#include <tcl.h>

#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

// ---------------------------------------------------------------- start-up (library spine)
int WinScriptInitialize();
// Undoes the registrations in a fixed order: options, commands, controls, the accelerator table,
// then the menus. A flag makes a second call return 1 without doing the work again;
// WinScriptInitialize clears that flag, so a start after a stop can be stopped too. Interpreters
// are left alone and go through TclInterpDelete.
int WinScriptTerminate();
// Fills the option tables of the window helpers first and of the control helpers second.
// WinScriptInitialize calls it as its last step, after the command identifier array and the global
// character size have been set up.
int RegisterDefaultCmds();
// A slave is made when there is a parent and a non-empty name; otherwise a separate interpreter is
// made and `safe` is not looked at. The interpreter joins the global list before the init hook
// runs, so a command that the hook adds through AddNewCmd reaches it as well. Returns null when
// Tcl gives no interpreter.
Tcl_Interp *TclInterpCreate(Tcl_Interp *parent, const char *slaveName, int safe);
// The deinit hook runs first, while the library's commands still exist, and then the command
// groups are removed. The interpreter leaves the global list before Tcl deletes it, so AddNewCmd
// cannot meet a dead one there. Null is ignored.
void TclInterpDelete(Tcl_Interp *interp);
// Returns Tcl's completion code unchanged. On TCL_ERROR it also prints the global errorInfo to
// standard output and flushes, so the caller need not print the trace again.
int Tcl_EvalWrapper(Tcl_Interp *interp, const char *script);
// A static buffer of 256 bytes serves when both the hint and the text with its final zero fit in
// it; otherwise a buffer of the larger of the two sizes is allocated. A hint of 100 with a
// 300-character text allocates 301 bytes. The shared text is copied before evaluation, because the
// script may come back here and overwrite it. Text put in with %s is parsed by Tcl as script, so
// its brackets and spaces count.
int Tcl_FormatEval(Tcl_Interp *interp, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
// One signature serves both ends of an interpreter's life; the hook gets the interpreter and has
// no way to report a failure.
typedef void (*WinScriptInterpHook)(Tcl_Interp *);
// There is room for one hook: a later call replaces the earlier one and null switches it off. It
// takes effect for interpreters made afterwards, and runs when their command groups are already in
// place.
void TclAppInitFuncPtrSet(WinScriptInterpHook hook);
// This hook runs before the commands are taken away, so it may still evaluate scripts that use
// them.
void TclAppDeinitFuncPtrSet(WinScriptInterpHook hook);
// Levels 0, 1 and 2 are printed as Info, Warning and Error, and a higher number as Log. A null
// text prints the prefix alone. The output is flushed after each line.
void WinScriptLog(unsigned level, const char *text);
// Returns the address of a process-wide flag that starts at 1, so a host changes the setting by
// writing through the pointer.
int *WinScriptAppMDI();
// This is the live list and not a copy. TclInterpDelete removes its entry, so a loop that deletes
// interpreters has to step past an entry before deleting it, or walk a copy.
const std::list<Tcl_Interp *> &WinScriptInterps();
// How many times Tcl_FormatEval had to allocate a buffer (tests).
int WinScriptFormatEvalAllocations();
// Hands the layer's idle wait to Tcl's notifier, so `after`, `fileevent`
// and asynchronous handlers run while the message loop waits.
void WinScriptInstallEventHook();

// console functions of the shell: nothing is built, standard channels stay
int CreateConsole(int a, int b);
void SetupStandardIOE();
void StoreStandardIOEConsolePosition();

// ---------------------------------------------------------------- registries
class CWinScriptCtrlHelper;
// The function takes no arguments, so the parent window and the interpreter cannot reach the new
// helper through it; ControlTypeCreate is the call that is given both.
typedef CWinScriptCtrlHelper *(*WinScriptCtrlCreateFn)();

// The values start at 1, so a zero kind stands for none of them.
enum WinScriptOptionKind { OPT_FLAG = 1, OPT_STRING = 2, OPT_INT = 3, OPT_DOUBLE = 4, OPT_LIST = 5 };
// CreateCmd compares with CMD_WINDOW alone: a record with a different kind is bound to the control
// callback.
enum WinScriptCommandKind { CMD_WINDOW = 0, CMD_CONTROL = 1 };

// One registered command. Tcl is given the record's number as client data and not its address, so
// a command that stays in an interpreter holds no pointer to this object.
class CCommandTypeMap : public CObject {
public:
    // The key that joins the registries: it travels to the service callback as client data, and
    // the helpers' service maps are keyed by command number.
    unsigned number = 0;
    // The Tcl command name. AddNewCmd passes over a record whose name is still empty, so set the
    // name before adding the command.
    CString name;
    int kind = CMD_WINDOW;
};
class CControlTypeMap : public CObject {
public:
    unsigned number = 0;
    CString name;
    // Starts as null, so a record exists before it can make a control.
    WinScriptCtrlCreateFn create = nullptr;
};
// The options of one command for one control type, split into those that must be given and those
// that may be.
class CCtrlCommandOptions {
public:
    std::map<unsigned, unsigned> required, optional;  // option number -> kind
    // How many plain values the command takes besides its options; toolbarImagesSizeSet, for
    // instance, is registered with 2, a width and a height.
    int valueCount = 0;
};
// What a command accepts: its own options, and a further set for control types, keyed by type
// number.
class CCommandOptions {
public:
    std::map<unsigned, unsigned> required, optional;
    // These are plain pointers: erasing an entry frees nothing, and a copied CCommandOptions would
    // hold the same addresses as the first. Hand the record round by pointer, as FindCmdOptions
    // does.
    std::map<unsigned, CCtrlCommandOptions *> controls;
    int valueCount = 0;
    ~CCommandOptions();
};
// A plain aggregate, so option tables can be written as brace-initialised arrays.
struct WinScriptOptionRow {
    const char *spelling;
    unsigned kind;
    int required;
    unsigned number;
};

unsigned RegisterCommand(const char *name, int kind, Tcl_Interp *interp);
// The tool bar constructor passes a null interpreter here, as it registers its command for the
// library and not for one interpreter.
unsigned RegisterWndCommand(const char *name, Tcl_Interp *interp);
unsigned RegisterCtrlCommand(const char *name, Tcl_Interp *interp);
unsigned FindRegisteredCmd(const char *name);
CCommandTypeMap *FindRegisteredCmdMap(const char *name);
// A literal 0 fits this overload and the one for names equally well and does not compile; write 0u
// for a number.
CCommandTypeMap *FindRegisteredCmdMap(unsigned number);
unsigned ReserveCmdType();
void UnReserveCmdType(unsigned n);
void CleanupRegisteredCommands();
unsigned RegisterControl(const char *name, WinScriptCtrlCreateFn create, void *unused);
unsigned FindControlType(const char *name);
CWinScriptCtrlHelper *ControlTypeCreate(unsigned type, HWND parent, Tcl_Interp *interp);
unsigned ReserveCtrlType();
void UnReserveCtrlType(unsigned n);
void CleanupRegisteredControls();
unsigned WinScriptRegisterOption(unsigned command, unsigned control, const char *spelling, unsigned kind, int required);
// This form names the command by text and spares the caller the number. As with the other pairs, a
// bare 0 for the command is ambiguous between the two.
unsigned WinScriptRegisterOption(const char *command, unsigned control, const char *spelling, unsigned kind, int required);
int WinScriptRegisterValue(unsigned command, unsigned control, int count);
// The tool bar registers its image size command with control 0, a window command that belongs to
// no control type, and a count of 2.
int WinScriptRegisterValue(const char *command, unsigned control, int count);
unsigned GetAUniqueOptnType();
void ReserveOptnType(unsigned n);
void UnReserveOptnType(unsigned n);
int FindCmdOptions(unsigned command, CCommandOptions **out);
int FindCtrlCmdOptions(unsigned command, unsigned control, CCtrlCommandOptions **out);
void CleanupRegisteredOptions();
// the option-name registry: spelling or abbreviation -> number; number -> full name
const std::map<std::string, unsigned> &WinScriptOptionNames();
const std::map<unsigned, std::string> &WinScriptOptionFullNames();
const std::map<std::string, CCommandTypeMap *> &WinScriptCommandNames();
// The dump functions have the signature of a Tcl string command, so they can be handed to
// Tcl_CreateCommand as they are.
int Tcl_DumpCommandTypes(ClientData, Tcl_Interp *, int, const char **);
int Tcl_DumpControlTypes(ClientData, Tcl_Interp *, int, const char **);
int Tcl_DumpOptionTypes(ClientData, Tcl_Interp *, int, const char **);
// a fresh start for the registries (tests)
void WinScriptRegistriesReset();

// ---------------------------------------------------------------- parsed commands
extern const char *BAD_WINDOW_NAME_STRING;
extern const char *BAD_CONTROL_NAME_STRING;
extern const char *WRONG_USAGE_STRING;
extern const char *INVALID_CMD_TYPE;
extern const char *NO_VALUE_GIVEN_FOR_OPTION;
extern const char *FOR_OPTION;
extern const char *INTERNAL_ERROR__WINSCRIPT_NAME_BLANK;
extern const char *MISSING_REQ_CTRL_NAME;
extern const char *SPECIFYING_CTRL_NAME_INCORRECT;
extern const char *MISSING_REQUIRED_OPTION;
extern const char *UNUSED_COMMAND_ARGUMENT;
extern const char *UNKNOWN_OPTION_NAME;
extern const char *REQUIRED_VALUE_ARGS_NOT_PROVIDED;
extern const char *ERRORS_WHILE_PARSING_COMMAND;
extern const char *SYNTAX_IS;

// One parsed option value. The three members are separate and not a union, so a member that was
// not filled reads as 0 or null.
struct WinScriptValueCell {
    int i = 0;
    double d = 0;
    // The cell has no destructor and frees no text; the characters have to stay alive as long as
    // the cell is read.
    const char *s = nullptr;
};

// One command call after parsing: the options by number, the plain values in order, the words it
// came from and the result text. Services get it by reference and read it through ValueItem and
// the Extract functions.
class CWinScriptCommmadInfo {
public:
    // The parameter hides the member of the same name; in the initialiser the outer name is the
    // member and the inner one the parameter.
    explicit CWinScriptCommmadInfo(Tcl_Interp *interp = nullptr) : interp(interp) {}
    ~CWinScriptCommmadInfo();
    // Copying is barred, since two objects would otherwise hold the same cell pointers from
    // `options`.
    CWinScriptCommmadInfo(const CWinScriptCommmadInfo &) = delete;
    CWinScriptCommmadInfo &operator=(const CWinScriptCommmadInfo &) = delete;
    std::map<unsigned, WinScriptValueCell *> options;  // a flag has a null cell
    Tcl_Interp *interp = nullptr;
    // Pointers to text, in the order given; the vector does not own the characters.
    std::vector<const char *> values;
    CString result;
    int argc = 0;
    const char *const *argv = nullptr;
    // Gives null outside the range, including negative indexes, so a service can test the count by
    // asking. ToolBarImagesSizeSet wants items 0 and 1 present and item 2 null: with "16" and "15"
    // it goes on, with a third value it returns 0.
    const char *ValueItem(int i) const { return i >= 0 && i < (int)values.size() ? values[i] : nullptr; }
};

class CWinScriptHelper;
class CWinScriptWndHelper;
int ParseWinScriptNameValidate(Tcl_Interp *interp, const char *name, CWinScriptWndHelper **wnd,
                               CWinScriptCtrlHelper **ctrl);
// `shown` names the command in the syntax given after a fault when the
// words did not come as that command (an entry of a "-controls" list).
int ParseArguments(CWinScriptCommmadInfo &info, Tcl_Interp *interp, int argc, const char *const *argv,
                   unsigned command, unsigned control, const char *shown = nullptr);
// 1 when every description of a "-controls" text names a known control type
// with options that type takes; else 0 with the first fault's message in the
// interpreter's result, so that a window is refused before it is made.
int ControlDescriptionsValid(Tcl_Interp *interp, const char *text);
int ParseAndValidateOptions(CWinScriptCommmadInfo &info, std::vector<char> &consumed, int required,
                            const std::map<unsigned, unsigned> &options, Tcl_Interp *interp, int argc,
                            const char *const *argv);
int FindFullyQualifiedOptionName(unsigned number, CString &name);
void WinScriptOptions_AppendResult(const std::map<unsigned, unsigned> &options, const char *prefix, const char *suffix,
                                   Tcl_Interp *interp,
                                   const std::map<unsigned, std::string> *written = nullptr);

// ---------------------------------------------------------------- helpers
typedef int (*WinScriptServiceFn)(CWinScriptHelper *, CWinScriptCommmadInfo &);
// Binds a command to a plain function on one helper. A function pointer carries no object, so the
// function gets the helper as its first argument and casts it to its own class; the tool bar's
// functions return 0 when that cast fails.
struct CServiceMapEntry {
    CWinScriptHelper *helper;
    unsigned command;
    WinScriptServiceFn fn;
};

// The base of the scriptable objects, both windows and controls. A command reaches it through
// RouteRequest, which works from the service map that the constructors fill with
// SetServiceCallback. The object also holds its window, its parent helper, its child controls and
// the script texts to run on events.
class CWinScriptHelper {
public:
    CWinScriptHelper();
    CWinScriptHelper(CWnd *parent, Tcl_Interp *interp);
    virtual ~CWinScriptHelper();
    static const char *RuntimeClassName() { return "CWinScriptHelper"; }
    // Virtual, unlike the static function above, which gives the base name whatever the object is.
    // A class without its own override, such as CWinScriptFrame, answers with the name from its
    // nearest helper base.
    virtual const char *GetRuntimeClass() const { return "CWinScriptHelper"; }

    // 1-4
    virtual void DeleteObject() = 0;
    // `event` may be empty: a click on a tool-bar button calls it with "".
    virtual void RouteCallback(const char *event);
    virtual int WindowCreate(CWinScriptCommmadInfo &);
    virtual int WindowClose(CWinScriptCommmadInfo &);
    // 5-33: generic services
    virtual int WindowTextSet(CWinScriptCommmadInfo &);
    virtual int WindowTextGet(CWinScriptCommmadInfo &);
    virtual int WindowSizeSet(CWinScriptCommmadInfo &);
    virtual int WindowSizeGet(CWinScriptCommmadInfo &);
    virtual int WindowPositionSet(CWinScriptCommmadInfo &);
    virtual int WindowPositionGet(CWinScriptCommmadInfo &);
    virtual int WindowEnable(CWinScriptCommmadInfo &);
    virtual int WindowEnabled(CWinScriptCommmadInfo &);
    virtual int WindowHide(CWinScriptCommmadInfo &);
    virtual int WindowHidden(CWinScriptCommmadInfo &);
    virtual int WindowShow(CWinScriptCommmadInfo &);
    virtual int WindowVisible(CWinScriptCommmadInfo &);
    virtual int WindowCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowHelpIDSet(CWinScriptCommmadInfo &);
    virtual int WindowHelpIDGet(CWinScriptCommmadInfo &);
    virtual int WindowHandleSet(CWinScriptCommmadInfo &);
    virtual int WindowHandleGet(CWinScriptCommmadInfo &);
    virtual int WindowParentSet(CWinScriptCommmadInfo &);
    virtual int WindowParentGet(CWinScriptCommmadInfo &);
    virtual int WindowTimerGet(CWinScriptCommmadInfo &);
    virtual int WindowTimerSet(CWinScriptCommmadInfo &);
    virtual int WindowEventGet(CWinScriptCommmadInfo &);
    virtual int WindowFocusSet(CWinScriptCommmadInfo &);
    virtual int WindowContextMenuShow(CWinScriptCommmadInfo &);
    virtual int WindowPropertySet(CWinScriptCommmadInfo &);
    virtual int WindowPropertyGet(CWinScriptCommmadInfo &);
    virtual int WindowLockUpdate(CWinScriptCommmadInfo &);
    virtual int WindowUnlockUpdate(CWinScriptCommmadInfo &);
    // 34-40: window primitives
    virtual void SetWindowSize(int cx, int cy, int pixels);
    virtual CSize GetWindowSize(int pixels);
    virtual void SetWindowPosition(int x, int y, int pixels);
    virtual CPoint GetWindowPosition(int pixels);
    virtual void tSetFont(CFont *font, int redraw);
    virtual void tSetFocus();
    virtual int HandleContextMenu(CWnd *wnd, CPoint p);
    // 41-53: accessors
    virtual HWND &ControlHWND() { return hwnd_; }
    virtual CString &StringId();
    virtual Tcl_Interp *&TclInterpreter() { return interp_; }
    // Returns a reference so that callers can assign. CreateBarWindow sets the parent this way
    // before routing the creation command, because BeginBar looks for the frame through it.
    virtual CWinScriptHelper *&ParentHelper() { return parentHelper_; }
    // The same field as ControlHWND; writing through either one changes both.
    virtual HWND &AssociatedWindow() { return hwnd_; }
    virtual CWnd *&AssociatedCWnd() { return wnd_; }
    virtual HWND &ParentWindow() { return parentHwnd_; }
    virtual unsigned &ControlID() { return ctrlId_; }
    virtual unsigned &HelpID() { return helpId_; }
    virtual CString &HelpFile() { return helpFile_; }
    virtual CString &Callback() { return callback_; }
    virtual CString &SizeCallback() { return sizeCallback_; }
    virtual CString &TimerCallback() { return timerCallback_; }
    // 54-65
    virtual int ShowHelp(unsigned id);
    virtual void RemoveControl(const char *name, int destroy);
    virtual void RemoveAllControls(int destroy);
    // Bars call this from WM_TIMER with the message's first parameter as the timer identifier.
    virtual void TclOnTimer(unsigned id);
    virtual void TclOnSetFocus(CWnd *old);
    virtual void TclOnPaletteChanged(CWnd *focus);
    virtual void TclOnSize(unsigned type, int cx, int cy);
    virtual void TclOnShowWindow(int show, unsigned status);
    virtual void TclOnContextMenu(CWnd *wnd, CPoint p);
    // A null palette is the default; a class with colours of its own overrides this.
    virtual HPALETTE GetPalette() { return nullptr; }
    virtual void SetPalette();
    virtual void AdjustPalette(CWnd *wnd);

    // Constructors call this with `this`. A command has to be registered before it is bound by
    // name, which is why the tool bar registers toolbarImagesSizeSet ahead of its list of
    // bindings.
    static int SetServiceCallback(CWinScriptHelper *helper, const char *command, WinScriptServiceFn fn);
    int BindService(unsigned command, WinScriptServiceFn fn);
    // CreateBarWindow drops the result and looks at whether a window exists instead, so a creation
    // service shows its failure by leaving no window.
    int RouteRequest(unsigned command, CWinScriptCommmadInfo &info);
    int RouteRequest(const char *command, CWinScriptCommmadInfo &info);
    static int ExtractIntValue(CWinScriptCommmadInfo &info, unsigned option, int *out);
    static int ExtractIntValue(CWinScriptCommmadInfo &info, const char *option, int *out);
    static int ExtractBoolValue(CWinScriptCommmadInfo &info, unsigned option, int *out);
    // Set the output before the call: BeginBar starts its five flags at 0 and does not look at the
    // return value, so an option that was not given counts as off.
    static int ExtractBoolValue(CWinScriptCommmadInfo &info, const char *option, int *out);
    static int ExtractStringValue(CWinScriptCommmadInfo &info, unsigned option, CString *out);
    static int ExtractStringValue(CWinScriptCommmadInfo &info, const char *option, CString *out);
    CWinScriptHelper *GetControl(const char *name);
    // Identifiers are unsigned; a literal 0 would also match the overload for names and does not
    // compile.
    CWinScriptHelper *GetControl(unsigned id);
    CWinScriptHelper *GetControl(HWND hwnd);
    CWinScriptHelper *GetControl(CPoint p);
    CWinScriptHelper *GetFocusControl();
    DWORD &GetDefaultInitialStyles() { return styles_; }
    unsigned &GetNextAvailableCtrlID() { return nextCtrlId_; }
    CSize &GetOriginalWndSize() { return size_; }
    CPoint &GetOriginalWndPosition() { return pos_; }
    CString &WindowMenuName() { return menuName_; }
    void GetEventInfo(Tcl_DString *out);
    // Services call this before they touch the window; ToolBarShow returns 0 when it fails.
    int AssertValidWindow();
    unsigned ControlHelpIDFromPoint(CPoint p);
    unsigned long &HelpContext() { return helpContext_; }
    CPoint &ContextMenuPoint() { return menuPoint_; }
    // A reference to the live list of child helpers, so removing a control during a walk
    // invalidates the walker's place.
    std::list<CWinScriptHelper *> &Controls() { return controls_; }
    std::map<unsigned, CServiceMapEntry> &ServiceMap() { return services_; }
    // Points into the dynamic string itself, so the text holds just until the event name is next
    // changed. Copy it to keep it longer.
    const char *EventName() { return Tcl_DStringValue(&event_); }
    void SetEventName(const char *e);
    CFont *&OwnFont() { return ownFont_; }
    unsigned &CurrentTimer() { return timerId_; }
    // Destroys a helper, or, while one of its own scripts runs, hides it and
    // destroys it when that script has returned: a control whose callback
    // removes it must not be freed under the running callback.
    static void Dispose(CWinScriptHelper *h);
    // Runs a stored script of this helper; false when the helper was
    // destroyed by it (the caller must then not touch the helper).
    bool RunScript(const char *script);

protected:
    int scriptDepth_ = 0;
    bool disposePending_ = false;
    // Keyed by command number, so a helper has at most one service for a command.
    std::map<unsigned, CServiceMapEntry> services_;
    Tcl_Interp *interp_ = nullptr;
    // Set together with hwnd_ once the window exists; the tool bar fills both before it calls
    // TclOnInitialUpdate, so that scripts run from there find the window.
    CWnd *wnd_ = nullptr;
    // The tool bar clears this in PostNcDestroy before it deletes itself, so the destructors that
    // follow do not see a handle to a window that has gone.
    HWND hwnd_ = nullptr;
    // For a tool bar this is the bar's own handle, equal to hwnd_, because the bar is the window
    // its controls sit in.
    HWND parentHwnd_ = nullptr;
    // Not owned. A bar's destructor still uses it to leave the parent's list, so the parent helper
    // has to outlive its bars.
    CWinScriptHelper *parentHelper_ = nullptr;
    CPoint pos_ {-1, -1};
    CSize size_ {0, 0};
    CPoint menuPoint_ {-1, -1};
    unsigned ctrlId_ = 0, helpId_ = 0;
    unsigned long helpContext_ = 0;
    CFont *ownFont_ = nullptr;
    DWORD styles_ = 0;
    CString name_, helpFile_, callback_, sizeCallback_, timerCallback_, menuName_;
    // A C structure without a constructor: it needs Tcl_DStringInit before its first use and
    // Tcl_DStringFree at the end. Its text pointer can point into the structure itself, so a
    // helper must not be copied member by member.
    Tcl_DString event_;
    // The order matters: the tool bar takes the last entry to be the control just made when it
    // gives that control its place, so new controls belong at the back.
    std::list<CWinScriptHelper *> controls_;
    // Control identifiers are counted from 100 separately in each helper, so they identify a
    // control within its window and not across the library.
    unsigned nextCtrlId_ = 100;
    unsigned timerId_ = 0, nextTimerId_ = 32457;
};

bool IsEditWindow(CWnd *wnd);
// Inside a helper class the member of the same name hides this function; write ::AssertValidWindow
// to reach it.
bool AssertValidWindow(CWnd *wnd);

// The helper of a single control: to the common services it adds the type number, the tooltip, the
// linked variable, the font and the tool-bar state.
class CWinScriptCtrlHelper : public CWinScriptHelper {
public:
    CWinScriptCtrlHelper();
    CWinScriptCtrlHelper(CWnd *parent, Tcl_Interp *interp);
    ~CWinScriptCtrlHelper() override;
    const char *GetRuntimeClass() const override { return "CWinScriptCtrlHelper"; }
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    // 66-69
    virtual void UpdateControl(void *) {}
    virtual int ControlCmdUICallbackSet(CWinScriptCommmadInfo &info);
    virtual int ControlCmdUICallbackGet(CWinScriptCommmadInfo &info);
    virtual CFont *ChooseFontA();
    // Called from RegisterDefaultCmds at start-up, after the table of the window helpers.
    static int InitCommandOptionsTable();
    void InitDefaultServiceTable();
    void RouteCmdUICallback(CCmdUI *ui);
    // The number of the registered control type, not the control's identifier, which is ControlID.
    unsigned &ControlType() { return ctrlType_; }
    CString &Tooltip() { return tooltip_; }
    CString &LinkVariable() { return linkVar_; }
    CString &CmdUICallback() { return cmdUi_; }
    // Decides how a tool bar treats the control. When zero, the control gets a separator as wide
    // as itself and is placed on it; otherwise clicks on the bar button with the same command
    // identifier run the control's callback.
    int &IsToolbarButton() { return isTbButton_; }
    int &AutoCreateSeparator() { return autoSep_; }
    int &FixedFont() { return fixed_; }
    CFont &ControlFont() { return font_; }
    // Set by a type's creation that refuses (with its reason in the
    // interpreter's result): the control is then dropped and the creating
    // command fails.
    int &CreationRefused() { return refused_; }
    // The control's model as name and value pairs (entries, selection,
    // colours, check states...), for tools and tests that look inside.
    virtual void DescribeModel(std::vector<std::pair<std::string, std::string>> &) {}

protected:
    int refused_ = 0;
    CString tooltip_, linkVar_, cmdUi_;
    unsigned ctrlType_ = 0;
    TBBUTTON *tbButton_ = nullptr;
    int isTbButton_ = 0, autoSep_ = 1, fixed_ = 0;
    CFont font_;
};
// The last of the three groups that CreateViewAndDialogRelatedAPI makes, after the application and
// window commands.
void CreateControlRelatedAPI(Tcl_Interp *interp);
void DeleteControlRelatedAPI(Tcl_Interp *interp);
// `type` is the command number stored in a pointer by CreateCmd, so cast it back through uintptr_t
// and do not follow it.
int tControlServiceCallback(ClientData type, Tcl_Interp *interp, int argc, const char **argv);

class CWinScriptMenu;
// The helper of a window that can hold controls, a menu and bars. Frames, views, dialogs and bars
// take it as a second base beside their window class, which joins the script side and the window
// side in one object.
class CWinScriptWndHelper : public CWinScriptHelper {
public:
    CWinScriptWndHelper();
    ~CWinScriptWndHelper() override;
    const char *GetRuntimeClass() const override { return "CWinScriptWndHelper"; }
    // Lets a window object itself, not just its address, be passed where a helper pointer is
    // wanted.
    operator CWinScriptHelper *() { return this; }

    void RouteCallback(const char *event) override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int WindowClose(CWinScriptCommmadInfo &info) override;
    int WindowShow(CWinScriptCommmadInfo &info) override;
    virtual int SetIconFile(const char *path);
    virtual int WindowClientSizeGet(CWinScriptCommmadInfo &);
    virtual int WindowMenuGet(CWinScriptCommmadInfo &);
    virtual int WindowMenuSet(CWinScriptCommmadInfo &);
    virtual int WindowInitCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowInitCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowExitCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowExitCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowShowCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowShowCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowSizeCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowSizeCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowActivateCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowActivateCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowQueryCloseCallbackSet(CWinScriptCommmadInfo &);
    virtual int WindowQueryCloseCallbackGet(CWinScriptCommmadInfo &);
    virtual int WindowTitleGet(CWinScriptCommmadInfo &);
    virtual int WindowTitleSet(CWinScriptCommmadInfo &);
    virtual int WindowActiveGet(CWinScriptCommmadInfo &);
    virtual int WindowActiveSet(CWinScriptCommmadInfo &);
    virtual void SetInitialControls(const char *text);
    virtual void ControlsCreate(const char *text);
    virtual int ControlCreate(const char *description);
    // The tool bar overrides both forms, calling the base first and then placing the control. A
    // class that overrode just one would hide the other from calls made on that class.
    virtual int ControlCreate(unsigned type, CWinScriptCommmadInfo *info);
    virtual int SetWindowMenu(CWinScriptMenu *menu);
    virtual HMENU GetWindowMenu();
    virtual void WindowActivate();
    virtual CString ActiveWindowGet();
    virtual int ActiveWindowSet(const char *name);
    virtual int QueryClose();
    virtual void TclOnHelp();
    virtual void TclOnClose();
    // A bar calls TclOnClose and then this from WM_DESTROY, while its handle is still set; the
    // object itself goes later, in PostNcDestroy.
    virtual void TclOnDestroy();
    virtual void TclDoDataExchange(void *dx);
    // The tool bar calls this after docking and after storing its window, and applies its title
    // afterwards.
    virtual void TclOnInitialUpdate();
    virtual void TclOnActivate(unsigned state, int minimized);
    virtual int TclOnCommandHelp(WPARAM w, LPARAM l);
    // The base keeps no state; CWinScriptDialogBar overrides this together with SaveState.
    virtual void LoadState() {}
    virtual void SaveState() {}
    virtual CSize GetClientSize(int pixels);
    virtual void SetWindowTitle(const char *title);
    virtual CString GetWindowTitle();
    virtual void PreDestroyWindow();
    // The common base has no such function, and the controls' ChooseFontA is a separate virtual,
    // so this cannot be called through a plain CWinScriptHelper pointer.
    virtual CFont *ChooseFontA();

    int WindowControlDestroy(CWinScriptCommmadInfo &);
    int AllControlsDestroy(CWinScriptCommmadInfo &);
    void TclOnUpdateEditMenu(CCmdUI *ui);
    void TclOnEditCommand(UINT id);
    static int OnUserCommandID(UINT id);
    // Returns 0 whatever the item is, so it leaves the item's state to others.
    int OnUpdateUserCommandID(CCmdUI *) { return 0; }
    int TclOnToolTipText(UINT id, NMHDR *hdr, LRESULT *result);
    CString GetToolTipFor(unsigned id);
    CWinScriptCtrlHelper *TclOnCtrlHitTest(CPoint p);
    int TclOnCmdHitTest(CPoint p, CPoint *center = nullptr);
    void SetChildrenFont(CWnd *wnd, CFont *font);
    int SetWndAppHelpFile(const char *path);
    CString GetIconFile() { return iconFile_; }

    static CWinScriptWndHelper *GetTclWndHelper(const char *name, Tcl_Interp *interp);
    // Looks up by window handle and needs an object, unlike the static form for names, which also
    // takes the interpreter.
    CWinScriptWndHelper *GetTclWndHelper(HWND hwnd);
    static void RemoveFromTclHelpers(CWinScriptWndHelper *helper);
    // the bars (tool bars, dialog bars) made on this window
    void AddToolbar(CWinScriptHelper *helper) { bars_.push_back(helper); }
    // Called from the bar's destructor. Removing a pointer that is not in the list does nothing.
    void RemoveToolbar(CWinScriptHelper *helper) { bars_.remove(helper); }
    // Destroying a bar takes it out of this list at once, so a loop that closes bars must not keep
    // an iterator to the bar it closes.
    const std::list<CWinScriptHelper *> &Toolbars() const { return bars_; }
    static std::list<CWinScriptWndHelper *> m_glWndTclHelperList;
    static int InitCommandOptionsTable();
    void InitDefaultServiceTable();

    CString &ExecScript() { return exec_; }
    CString &InitScript() { return init_; }
    CString &ExitScript() { return exit_; }
    CString &ShowScript() { return show_; }
    CString &ActivateScript() { return activate_; }
    CString &QueryCloseScript() { return queryClose_; }
    CString &Title() { return title_; }
    const char *PendingControls() const { return pending_; }
    int &Persistent() { return persistent_; }
    int &ToolTips() { return tooltips_; }
    HMENU &MenuHandle() { return menu_; }

protected:
    void idst1();
    void idst2();
    HICON icon_ = nullptr;
    HMENU menu_ = nullptr;
    char *pending_ = nullptr;
    int persistent_ = 0, destroyed_ = 0;
    // title_ is kept apart from the window's text, because options are read before the window
    // exists; the tool bar applies it at the end of its creation.
    CString exec_, title_, iconFile_, show_, init_, exit_, queryClose_, activate_;
    // Does not own the bars: they free themselves with their windows and take themselves out of
    // the list.
    std::list<CWinScriptHelper *> bars_;
    int tooltips_ = 0;
    CFont font_;
};
// Made between the application and the control groups, both here and in the removal.
void CreateWindowRelatedAPI(Tcl_Interp *interp);
void DeleteWindowRelatedAPI(Tcl_Interp *interp);
int tWindowServiceCallback(ClientData type, Tcl_Interp *interp, int argc, const char **argv);

// ---------------------------------------------------------------- windows
class CWinScriptView;
// A document whose closing questions go to SaveModified, whether the document or just its frame is
// to close.
class CWinScriptDocument : public CDocument {
public:
    CWinScriptDocument() { SetTitle(""); }
    BOOL SaveModified() override;
    // Asks the same question as a closing document; the frame passed in makes no difference.
    BOOL CanCloseFrame(CFrameWnd *) override { return SaveModified(); }
    void OnCloseDocument() override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    CFrameWnd *frame = nullptr;
};
class CWinScriptDocTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;
    void InitialUpdateFrame(CFrameWnd *frame, CDocument *doc, BOOL visible = TRUE) override;
};

// The frames' status bar: its message pane shows a plain, error or warning
// message, or a message with a progress box of blocks and a percentage.
struct ProgressLayout {
    // Starts 6 pixels right of the text. For a 600 by 21 pane, a text of 100 and a maximum of 10,
    // a block takes 21 - 5 = 16 pixels, so the box wants 10 * 16 + 4 = 164 and spans 106 to 270.
    // At a maximum of 100 it wants 1604, but is cut to the 600 - 106 - 40 = 454 pixels left beside
    // the percentage.
    RECT box;        // the 3-D box, clamped to the pane
    // One block stands for one unit and is not scaled. With a maximum of 100 in a box 454 wide,
    // (454 - 4) / 16 = 28 blocks fit, so the box is full from 28 on and the percentage alone shows
    // the rest. A negative count draws none.
    int blocks;      // blocks drawn (never more than fit in the box)
    // The pane's height less 7. ComputeProgressLayout refuses panes under 8 pixels high, so this
    // is at least 1.
    int blockWidth;  // each block's width; one every blockWidth + 2 pixels
    // Whole percent, cut and not rounded: 2 of 3 gives 66%. The product is taken in 64 bits so
    // that large counts do not overflow.
    std::string percent;
};
// The message pane's progress drawing for a pane of paneW by paneH pixels
// and a message textW pixels wide; false when there is nothing to draw
// (a maximum of 0 or less shows the message alone).
bool ComputeProgressLayout(int paneW, int paneH, int textW, int max, int done, ProgressLayout &out);
// Keeps the message beside the pane's own text and draws progress while the two agree. The frame
// may put a menu prompt into the pane without telling this class; the progress box then disappears
// instead of being drawn beside foreign text.
class CWinScriptStatusBar : public CStatusBar {
public:
    // Sets the count and maximum to 0, which ends a progress display. Giving mode 3 here shows the
    // message alone, since the layout refuses a maximum of 0. Null counts as an empty text.
    void SetStatusText(const char *text, int mode);
    // Told from the plain form by its third argument alone: with two numbers they are the maximum
    // and the count done, in that order, and the mode becomes 3.
    void SetStatusText(const char *text, int max, int done);
    // Changes the mode and nothing else: the message, the counts and the drawn pane stay as they
    // are until the next paint.
    void SetMode(int mode) { mode_ = mode; }
    // Draws the text first and measures it to place the box. Progress needs three things: mode 3,
    // a message set through SetStatusText, and a pane text still equal to that message.
    void OnPaint(CDC *dc) override;
    // WM_SETTEXT becomes a plain message in mode 0 and is not passed on, so a text sent from
    // outside also ends a progress display.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    CString message_;
    // mode_ 3 means progress, with done_ out of max_. bySetter_ stays 0 until the first
    // SetStatusText, so texts painted before that are not taken for the script's own.
    int mode_ = 0, done_ = 0, max_ = 0, bySetter_ = 0;
    // Written just when a box is drawn; after a paint without one it still holds the earlier
    // layout, so read lastDrewProgress_ first.
    ProgressLayout lastLayout_ {};  // what the last paint drew (tests)
    bool lastDrewProgress_ = false;
};

// Tool bars of scripts: identifiers 49500-49999, buttons and controls
// placed on separators, commands routed to the controls' callbacks.
enum { TOOLBAR_ID_FIRST = 49500, TOOLBAR_ID_LAST = 49999 };
// Gives the lowest free identifier and marks it taken; one that was released is handed out again
// first. There are 500 of them, and 0 comes back when none is free.
unsigned GetUniqueToolbarID();
// Does not say whether the identifier was already taken, and ignores numbers outside the range.
void ReserveToolbarID(unsigned id);
// Numbers outside the range are ignored, so a bar that did not get an identifier can release its 0
// without harm.
void UnReserveToolbarID(unsigned id);
// What tool bars and dialog bars share: their frame, identifier and
// docking sides, their place in the parent's list of bars, and their end.
class CWinScriptBarHelper : public CWinScriptWndHelper {
public:
    // Releases the identifier and leaves the parent's list of bars. It runs after a failed
    // creation too, so it relies on neither a frame nor a window.
    ~CWinScriptBarHelper() override;
    // Null until BeginBar finds it: the parent's window when that is a frame, else the frame
    // around it. Not owned.
    CFrameWnd *frame_ = nullptr;
    // Taken once a frame has been found; 0 before that, or when the identifiers have run out.
    unsigned id_ = 0;
    // Giving -any, or all four sides, yields CBRS_ALIGN_ANY. With 0 the tool bar is laid out along
    // the top but not docked, so it cannot be dragged.
    DWORD dockSides_ = 0;  // the sides the bar may dock at (0: none)

protected:
    // reads -left, -top, -right, -bottom and -any into dockSides_, finds the
    // frame and takes an identifier; false without a frame
    bool BeginBar(CWinScriptCommmadInfo &info);
    // destroys the bar's window, or the object when it has none
    void DestroyBar(CControlBar *self);
    // messages every bar handles alike; true when handled
    bool BarMessage(CControlBar *self, UINT msg, WPARAM w, LPARAM l);
};
// `bar` and `wnd` are two views of one heap object. The parent is set and the bar listed before
// the command is routed, because creation needs the parent. If no window results, the object is
// deleted and its destructor takes it off the list again. The return is TCL_OK in both cases, so
// the caller must not use either pointer without knowing that the window exists.
int CreateBarWindow(CWinScriptWndHelper *target, CWinScriptBarHelper *bar, CControlBar *wnd, unsigned command,
                    CWinScriptCommmadInfo &info);

// One object that is both the layer's tool bar and a script helper. It lives on the heap and ends
// with its window: DestroyWindow leads to PostNcDestroy, which deletes it.
class CWinScriptToolBar : public CToolBar, public CWinScriptBarHelper {
public:
    // The bar's own command is registered once, behind a static flag, while the five services are
    // bound anew for each bar.
    CWinScriptToolBar();
    const char *GetRuntimeClass() const override { return "CWinScriptToolBar"; }
    // With a window, destroying it frees the object through PostNcDestroy; without one the object
    // is deleted here. Either way it is gone after the call.
    void DeleteObject() override;
    // Returns what WindowCreate returned even when no frame is found or the window cannot be made,
    // so the result does not prove that a bar exists. The handles are stored just before
    // TclOnInitialUpdate, after docking and layout.
    int ToolBarCreate(CWinScriptCommmadInfo &info);
    // Serves windowShow and windowHide: the value must be exactly "1" or "0", and the bar is shown
    // when it agrees with `show`. So windowHide with 1 hides the bar, and windowHide with 0 shows
    // it.
    int ToolBarShow(CWinScriptCommmadInfo &info, bool show);
    // Takes exactly two numbers, neither negative. Buttons are made 7 wider and 6 higher than the
    // image, so 16 by 15 gives buttons of 23 by 21; the frame is then laid out again.
    int ToolBarImagesSizeSet(CWinScriptCommmadInfo &info);
    int ControlCreate(const char *description) override;
    int ControlCreate(unsigned type, CWinScriptCommmadInfo *info) override;
    // BarMessage comes first. On WM_CLOSE it destroys the window and with it this object, so the
    // function must return at once without reading a member. That is also why the frame pointer is
    // copied before the window goes. WM_DESTROY is reported as not handled, so that the base class
    // still does its part.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // The last call on the object: it clears the handle and then deletes the bar, so no code may
    // follow it.
    void PostNcDestroy() override;

private:
    // Works on the newest control. The button with the control's identifier becomes a separator of
    // the control's width, or one is appended; labels_ grows together with buttons_ so that their
    // indexes agree. The width is set before the item's rectangle is read, because it moves the
    // items.
    void ControlCreateHelper();
    // True means the click is used up, also on a disabled or hidden button. A check button flips
    // before the callback, so the script sees the new state. It returns right after the callback,
    // without going on through the lists that the script may have changed.
    bool ToolbarButtonClick(CPoint p);
};

// Messages a bar sends its frame: load or save the frame's bar layout under
// the profile section named by the first parameter.
enum : UINT { WM_WINSCRIPT_LOADBARSTATE = 0x040F, WM_WINSCRIPT_SAVEBARSTATE = 0x0410 };
void FrameBarState(CWinScriptWndHelper *frame, const char *section, bool save);

// Dialog bars of scripts (dockWindowCreate): a panel of controls docked on
// an edge of its frame in rows with other bars, with a gripper to drag it
// by, an expand button that collapses it to 16 pixels and back, and a close
// button that hides it; a bar that may dock nowhere floats in a small frame.
class CWinScriptDialogBar : public CWinScriptSizeControlBar, public CWinScriptBarHelper {
public:
    CWinScriptDialogBar();
    const char *GetRuntimeClass() const override { return "CWinScriptDialogBar"; }
    void DeleteObject() override;
    int DockWindowCreate(CWinScriptCommmadInfo &info);
    // Follows the current alignment bits and not the sides the bar may dock at: left or right
    // means vertical.
    bool Vertical() const { return barStyle_ & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT); }
    // the small buttons, in window coordinates; they sit in a strip beside
    // (or above) the client area, so no control of the bar covers them
    RECT ExpandButton() const;
    RECT CloseButton() const;
    RECT NonClientInsets() const override;
    void OnNcPaint(CDC *dc) override;
    void OnPaint(CDC *dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // the bar holds its controls as a dialog does: Tab and Shift+Tab step
    // through them, docked or floating
    BOOL PreTranslateMessage(MSG *m) override { return AfxStepTabStop(this, m); }
    void PostNcDestroy() override;
    void OnSizedOrDocked(int cx, int cy, BOOL floating, int flags) override;
    void SetMRUDockRect(const RECT &r);
    int WindowPropertySet(CWinScriptCommmadInfo &info) override;
    int WindowPropertyGet(CWinScriptCommmadInfo &info) override;
    void LoadState() override;
    void SaveState() override;
    // the bar's layout as one profile text, and back
    std::string StateText();
    void ApplyState(const char *text);
    // An unchecked cast: the dock context must really be a CDragDockContext. Null stays null, so
    // test the result before using it.
    CDragDockContext *DragContext() const { return static_cast<CDragDockContext *>(m_pDockContext); }
    // the small frame of a floating bar, or null
    CWnd *FloatFrame() const;
    bool collapsed_ = false;
    char arrow_ = '<';
    bool expandUp_ = true, expandEnabled_ = false, closeUp_ = true, closeEnabled_ = true;
};

// What the single-document frame and the MDI main frame have alike: the
// standard status and tool bars, the script's status messages and progress
// on that status bar, and the standard menu from the layer's resources.
class CWinScriptStandardBars {
public:
    // Besides destruction, a virtual function is what makes the dynamic_cast in Frame possible.
    virtual ~CWinScriptStandardBars() {}
    // the parts a frame's creation options ask for, in their order: the
    // status bar, docking on every edge, the tool bar docked at the top, the
    // menu `menuId` less the View items of bars not made
    void CreateStandardParts(int statusbar, int toolbar, int menu, UINT menuId);
    void CreateStandardStatusBar();
    void CreateStandardToolBar();
    void SetStatusMessage(const char *text, int mode);
    void SetProgressMessage(const char *text, int max, int done);
    // Held by value, so the standard bars live and die with the frame, unlike the scripts' tool
    // bars, which delete themselves.
    CToolBar toolBar;
    CWinScriptStatusBar statusBar;
    int statusBarMade = 0;

private:
    // Casts across to the window half of the same object. It works for classes that also derive
    // from CFrameWnd and gives null otherwise, also while this base is still being constructed.
    CFrameWnd *Frame() { return dynamic_cast<CFrameWnd *>(this); }
};

class CWinScriptFrame : public CFrameWnd, public CWinScriptWndHelper, public CWinScriptStandardBars {
public:
    // Hands over a dock bar of the library's own class from the heap, so that bars on this frame
    // dock in sizeable rows.
    CDockBar *NewDockBar() override { return new CWinScriptSizeDockBar; }
    CMiniDockFrameWnd *NewFloatingFrame() override { return new CSizableMiniDockFrameWnd; }
public:
    CWinScriptFrame();
    ~CWinScriptFrame() override;
    // Does nothing: a call through the helper interface does not free a frame, while the same call
    // on a tool bar does.
    void DeleteObject() override {}
    int SDIWindowCreate(CWinScriptCommmadInfo &info);
    void SetWindowSize(int cx, int cy, int pixels) override;
    CSize GetWindowSize(int pixels) override;
    void SetWindowPosition(int x, int y, int pixels) override;
    CPoint GetWindowPosition(int pixels) override;
    CSize GetClientSize(int pixels) override;
    HMENU GetWindowMenu() override;
    int SetWindowMenu(CWinScriptMenu *menu) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    void OnClose() override;
    void GetMessageString(UINT id, CString &text) const override;
    int OnCreate(CREATESTRUCT *cs) override;
    int ownsInterp = 0, mainWindow = 0;
};

// The frame and the MDI main frame share no window class of this library, just the helper and the
// standard bars, so a change to window handling in one may be needed in the other.
class CWinScriptMDIMainFrame : public CMDIFrameWnd, public CWinScriptWndHelper, public CWinScriptStandardBars {
public:
    CDockBar *NewDockBar() override { return new CWinScriptSizeDockBar; }
    CMiniDockFrameWnd *NewFloatingFrame() override { return new CSizableMiniDockFrameWnd; }
public:
    CWinScriptMDIMainFrame();
    ~CWinScriptMDIMainFrame() override;
    void DeleteObject() override {}
    int MainWindowCreate(CWinScriptCommmadInfo &info);
    // a bar floating in a frame inside the MDI client area (point: screen),
    // and back in a small frame of its own at that frame's place
    CWnd *FloatControlBarInMDIChild(CControlBar *bar, CPoint point, DWORD style);
    CWnd *UnFloatInMDIChild(CControlBar *bar, CPoint point, DWORD style);
    void SetWindowSize(int cx, int cy, int pixels) override;
    CSize GetWindowSize(int pixels) override;
    void SetWindowPosition(int x, int y, int pixels) override;
    CPoint GetWindowPosition(int pixels) override;
    CSize GetClientSize(int pixels) override;
    HMENU GetWindowMenu() override;
    int SetWindowMenu(CWinScriptMenu *menu) override;
    CString ActiveWindowGet() override;
    int ActiveWindowSet(const char *name) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    void OnClose() override;
    void GetMessageString(UINT id, CString &text) const override;
    int OnCreate(CREATESTRUCT *cs) override;
};

class CWinScriptMDIChildWnd : public CMDIChildWnd, public CWinScriptWndHelper {
public:
    CDockBar *NewDockBar() override { return new CWinScriptSizeDockBar; }
    CMiniDockFrameWnd *NewFloatingFrame() override { return new CSizableMiniDockFrameWnd; }
public:
    CWinScriptMDIChildWnd();
    ~CWinScriptMDIChildWnd() override;
    void DeleteObject() override {}
    int ChildWindowCreate(CWinScriptCommmadInfo &info);
    void SetMinimumSize(int cx, int cy);
    // Answers with the child's own stored menu, which is null until one is set.
    HMENU GetWindowMenu() override { return menu_; }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    int ownsInterp = 0;
    int minWidth = -1, minHeight = -1;
};

// A view can be the parent of a bar too: BeginBar finds that its window is not a frame and takes
// the parent frame instead.
class CWinScriptView : public CFormView, public CWinScriptWndHelper {
public:
    CWinScriptView(const char *templateName = nullptr);
    ~CWinScriptView() override;
    void DeleteObject() override;
    void SetWindowSize(int cx, int cy, int pixels) override;
    CSize GetWindowSize(int pixels) override;
    void SetWindowPosition(int x, int y, int pixels) override;
    CPoint GetWindowPosition(int pixels) override;
    int SetIconFile(const char *path) override;
    int WindowClose(CWinScriptCommmadInfo &) override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int WindowHide(CWinScriptCommmadInfo &) override;
    int SetWindowMenu(CWinScriptMenu *menu) override;
    HMENU GetWindowMenu() override;
    void SetWindowTitle(const char *title) override;
    CString GetWindowTitle() override;
    int WindowPropertySet(CWinScriptCommmadInfo &) override;
    int WindowPropertyGet(CWinScriptCommmadInfo &) override;
    void DoDataExchange(void *dx) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView *a, CView *d) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT *result) override;
    void EnableHorizontalScrolling(int enable, int refresh);
    void EnableVerticalScrolling(int enable, int refresh);
    void RefreshScrolling();
    void InitViewServiceTable();
    int horizontal = 0, vertical = 0;
};

class CDib;
class CWinScriptDialog : public CDialog, public CWinScriptWndHelper {
public:
    explicit CWinScriptDialog(CWnd *parent = nullptr);
    ~CWinScriptDialog() override;
    // Does nothing, as with the frames, so closing goes through DialogClose or EndDialog and not
    // through this.
    void DeleteObject() override {}
    int DialogCreate(CWinScriptCommmadInfo &info);
    int DialogClose(CWinScriptCommmadInfo &info);
    DWORD ModifyDialogStyle(DWORD style);
    int DoModal() override;
    void EndDialog(int result);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void OnClose() override;
    void SetWindowText(const char *text);
    void SetWindowSize(int cx, int cy, int pixels) override;
    CSize GetWindowSize(int pixels) override;
    void SetWindowPosition(int x, int y, int pixels) override;
    CPoint GetWindowPosition(int pixels) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    void PostNcDestroy() override;
    int keepOnTop = 0;
    DWORD style = 0;
    int modal = 1, contextHelp = 0, closing = 0;
    CWnd *parent = nullptr;
    DLGTEMPLATE *tmpl = nullptr;
    CDib *background = nullptr;
};
extern HWND gs_hwndCurrentTopWnd;
CSize frameExtra(CWnd *frame, CWnd *inner);

class CWinScriptDialogUnit {
public:
    explicit CWinScriptDialogUnit(HWND wnd) : wnd_(wnd) {}
    CSize ToPixels(CSize du) const;
    CPoint ToPixels(CPoint du) const;

private:
    HWND wnd_;
};

// ---------------------------------------------------------------- menus
enum : unsigned { WINSCRIPT_USER_CMD_FIRST = 42301, WINSCRIPT_USER_CMD_LAST = 48999 };
// Menu commands use 42301 to 48999, which is 6699 identifiers, and so stay clear of the tool bars'
// range from 49500 on.
unsigned WinScriptUserMenuStartIDGet();
unsigned WinScriptUserMenuEndIDGet();
// The first set-up step of WinScriptInitialize after the locale, ahead of the registration of the
// default commands.
void InitializeGlobalCommandsArray();
unsigned ReserveCommandID(unsigned id);
unsigned GetUniqueCommandID();
void UnReserveCommandID(unsigned id);
bool IsCommandIDReserved(unsigned id);

class CWinScriptMenu : public CObject {
public:
    CWinScriptMenu();
    CWinScriptMenu(Tcl_Interp *interp, const char *text, UINT_PTR idOrHandle, const char *callback, int submenu,
                   HWND wnd, const char *name, int reserved);
    ~CWinScriptMenu() override;
    BOOL CreateChildMenu(BOOL popup);
    // Null leaves the text as it was; pass an empty string to clear it. The other text setters of
    // this class do the same.
    void SetCallback(const char *s) { if (s) callback_ = s; }
    const CString &GetCallback() const { return callback_; }
    void SetCmdUICallback(const char *s) { if (s) cmdUi_ = s; }
    const CString &GetCmdUICallback() const { return cmdUi_; }
    void SetMenuString(const char *s) { if (s) string_ = s; }
    const CString &GetMenuStringA() const { return string_; }
    void SetMenuPathString(const char *s) { if (s) path_ = s; }
    const CString &GetMenuPathString() const { return path_; }
    void SetMenuStatusString(const char *s) { if (s) status_ = s; }
    const CString &GetMenuStatusString() const { return status_; }
    void SetMenuHelpID(unsigned id) { helpId_ = id; }
    unsigned GetMenuHelpID() const { return helpId_; }
    void SetMenuHelpFile(const char *s) { if (s) helpFile_ = s; }
    const CString &GetMenuHelpFile() const { return helpFile_; }
    void SetMenuName(const char *s) { if (s) name_ = s; }
    const CString &GetMenuName() const { return name_; }
    void SetMenuId(unsigned id) { id_ = id; }
    unsigned GetMenuId() const { return id_; }
    void SetState(unsigned s) { state_ = s; }
    unsigned GetState() const { return state_; }
    void SetTclInterpreter(Tcl_Interp *i) { interp_ = i; }
    Tcl_Interp *GetTclInterpreter() const { return interp_; }
    // Null is ignored here and in the two parent setters, so a stored window or parent can be
    // replaced but not cleared. SetTclInterpreter, by contrast, does store a null.
    void SetMenuWindow(HWND w) { if (w) wnd_ = w; }
    HWND GetMenuWindow() const { return wnd_; }
    void SetParentMenu(CWinScriptMenu *m) { if (m) parent_ = m; }
    CWinScriptMenu *GetParentMenu() const { return parent_; }
    void SetParentMenuHandle(HMENU h) { if (h) parentHandle_ = h; }
    HMENU GetParentMenuHandle() const { return parentHandle_; }
    void SetMenuAccel(const ACCEL &a);
    const ACCEL &GetMenuAccel() const { return accel_; }
    HMENU GetMenuHandle() const { return handle_; }
    // Reads a flag of its own and does not test handle_, so the two have to be changed together.
    int HasHandle() const { return handleFlag_; }
    static void UpdateAcceleratorTable();
    // WinScriptTerminate calls this before it cleans the menu list.
    static void DestroyGlobalAcceleratorTable();
    static HACCEL GetDynamicAccelaratorTable();
    static std::vector<ACCEL> globalAccelTable;
    static HACCEL hGlobalAccelTable;

private:
    CWinScriptMenu *parent_ = nullptr;
    Tcl_Interp *interp_ = nullptr;
    CString callback_, cmdUi_, path_, string_, status_, helpFile_, name_;
    unsigned helpId_ = 0;
    ACCEL accel_ {0, 0, 0};
    unsigned id_ = 0;
    int handleFlag_ = 0;
    unsigned state_ = 0;
    HWND wnd_ = nullptr;
    HMENU parentHandle_ = nullptr;
    HMENU handle_ = nullptr;
};
void AddMenuToGlobalList(const char *name, CWinScriptMenu *menu);
void AddToGlobalMenuItems(unsigned id, CWinScriptMenu *item);
CWinScriptMenu *GetMenuFromGlobalList(const char *name);
CWinScriptMenu *GetMenuItemFromGlobalList(unsigned id);
CWinScriptMenu *GetMenuItemFromGlobalList(HMENU handle);
int RemoveMenuFromGlobalList(const char *name);
int RemoveMenuFromGlobalList(unsigned id);
int RemoveMenuFromGlobalList(HMENU handle);
CWinScriptMenu *GetMenuFromName(const char *name);
void DeleteMenuFromName(const char *name);
BOOL OnUserMenuItem(unsigned id);
BOOL OnUpdateUserMenuItem(CCmdUI *ui);
void ProcessContextMenu(const char *name, HWND hwnd, CPoint p);
void CleanWinScriptMenuList();
BOOL ParseAccelerator(Tcl_Interp *interp, const char *text, ACCEL *accel);
int GetMenuFromPath(Tcl_Interp *interp, HMENU &menu, const char *path, HMENU *submenu);
int FindMenuIndex(HMENU menu, const char *text);
// Runs after the miscellaneous commands and before the window commands when an interpreter is
// made; TclInterpDelete removes the groups in that same order.
void CreateMenuRelatedCmds(Tcl_Interp *interp);
void DeleteMenuRelatedCmds(Tcl_Interp *interp);
void DeleteAddedMenuItems_Interp(Tcl_Interp *interp);
const std::map<std::string, CWinScriptMenu *> &WinScriptMenus();

// ---------------------------------------------------------------- fonts, colours, metrics
COLORREF GetColorrefFromString(const char *name);
CString GetStringFromColorref(COLORREF value);
BOOL EnumerateColors(int index, CString &name);
CFont *GetGlobalFixedFont();
// May be null: the tool bar tests the result before it sets the font.
CFont *GetGlobalVariableFont();
// Start-up calls this with the variable-width font, before the default commands are registered.
int CalculateGlobalWinCharSize(CFont *font);
void GetAverageCharSize(HWND wnd, CSize &size);
void GetAverageCharSize(CWnd *wnd, CSize &size);
CSize &WinScriptGlobalCharSize();
int Round(double x);
void DialogUnitsToPixels(HWND wnd, CSize &size);
void DialogUnitsToPixels(HWND wnd, CPoint &point);
void DialogUnitsToPixels(CWnd *wnd, CSize &size);
void DialogUnitsToPixels(CWnd *wnd, CPoint &point);
void PixelsToDialogUnits(HWND wnd, CSize &size);
void PixelsToDialogUnits(HWND wnd, CPoint &point);
void PixelsToDialogUnits(CWnd *wnd, CSize &size);
void PixelsToDialogUnits(CWnd *wnd, CPoint &point);
// the conversions on a given average character size
CSize DialogUnitsToPixels(CSize avg, CSize du);
CPoint DialogUnitsToPixels(CSize avg, CPoint du);
CSize PixelsToDialogUnits(CSize avg, CSize px);
CPoint PixelsToDialogUnits(CSize avg, CPoint px);
CString TwipsToPointString(long twips);
class CWinScriptFontHelper {
public:
    std::vector<std::string> *list = nullptr;
    Tcl_DString *dstring = nullptr;
    int mode = 0, nameOnly = 0, logPixelsY = 96, fixedOnly = 0;
    CFont font;
    void EnumFontFamiliesA(CWnd *wnd, std::vector<std::string> &out, int fixedOnly, int printer, int charSet, int nameOnly);
    void EnumFontFamiliesA(CWnd *wnd, Tcl_DString *out, int fixedOnly, int printer, int charSet, int nameOnly);
    void EnumFontSizes(CWnd *wnd, const char *face, std::vector<std::string> &out);
    void EnumFontSizes(CWnd *wnd, const char *face, Tcl_DString *out);
};
int SetFontInfo(CWinScriptHelper *helper, Tcl_Interp *interp, const char *description);

// ---------------------------------------------------------------- application commands
void ApplicationReturnCodeSet(int code);
int ApplicationReturnCodeGet();
void CreateAppRelatedAPI(Tcl_Interp *interp);
void DeleteAppRelatedAPI(Tcl_Interp *interp);
// The first group that TclInterpCreate makes in a new interpreter, and the first that
// TclInterpDelete removes.
void MiscTclCommandsCreate(Tcl_Interp *interp);
void MiscTclCommandsDelete(Tcl_Interp *interp);
std::string GetLastErrorMsg(const char *file, int line, int show);
int WinScriptGetFileName(const char *path, char *buffer, int size);
void WinScriptAbbreviateName(char *path, int maxLength, int atLeastName);
int WinScriptWaitCursorShown();
int Library_Object_isAvail();
void CloseOpenLibraries_Interp(Tcl_Interp *interp);
// Calls the application, window and control groups in that order; DeleteViewAndDialogRelatedAPI
// keeps the same order.
void CreateViewAndDialogRelatedAPI(Tcl_Interp *interp);
void DeleteViewAndDialogRelatedAPI(Tcl_Interp *interp);
// Adds the command to one interpreter and picks the callback by the record's kind. Does nothing
// when either pointer is null.
void CreateCmd(CCommandTypeMap *record, Tcl_Interp *interp);
// The interpreter argument is not used: the command is made in all interpreters on the global
// list. One created later is not reached by this call.
void AddNewCmd(CCommandTypeMap *record, Tcl_Interp *interp);

// ---------------------------------------------------------------- help identifiers
class CWinScriptHelpIdManager {
public:
    ~CWinScriptHelpIdManager();
    BOOL SetMapFileName(const char *name, int mode);
    long GetHelpId(unsigned long base, const char *name1, const char *name2);
    BOOL GetContextId(unsigned long base, const char *name1, const char *name2, CString &out);
    long GenerateHelpId(unsigned long base, const char *contextName);
    BOOL ReadMapFromFile();
    BOOL WriteMapToFile();
    BOOL SimulateHelp(unsigned long base, const char *name1, const char *name2, unsigned long id);
    BOOL SimulateHelp(unsigned long base, const char *name1, unsigned long id) { return SimulateHelp(base, name1, "", id); }
    static CString StringToAlphaNum(const char *text);
    void Reset();
    CString fileName;
    int mode = 0;
    int nextOffset = 10000;
    std::map<std::string, unsigned long> map;
    std::vector<std::string> lines;
    int changed = 0;
};
extern CWinScriptHelpIdManager g_hidMgr;

// ---------------------------------------------------------------- pictures
// (the file and header records are the window layer's, winapi/gdi.h)

class CBufferedFile : public CObject {
public:
    // modeRead is 0 and cannot be tested with a bit mask; a file is for reading when modeWrite is
    // absent.
    enum { modeRead = 0, modeWrite = 0x0001, modeCreate = 0x1000 };
    CBufferedFile() {}
    // The result of Open is dropped here, so check afterwards whether a file was opened.
    CBufferedFile(const char *path, unsigned flags) { Open(path, flags, nullptr); }
    ~CBufferedFile() override { Close(); }
    virtual BOOL Open(const char *path, unsigned flags, void *error);
    unsigned Read(void *buf, unsigned n);
    unsigned Write(const void *buf, unsigned n);
    long Seek(long offset, int from);
    // Gives no result, unlike SeekToEnd, which returns what Seek returns.
    void SeekToBegin() { Seek(0, 0); }
    long SeekToEnd() { return Seek(0, 2); }
    long GetPosition() const;
    long GetLength() const;
    void Flush();
    void Close();
    CString GetFilePath() const { return path_; }
    // Starts at -1, and stream() at null, until a file has been opened.
    int m_hFile = -1;
    FILE *stream() const { return fp_; }

private:
    FILE *fp_ = nullptr;
    CString path_;
};

// A picture held as one memory block that starts with its bitmap header. The format classes
// override the file form of Load, while painting and the size queries are shared.
class CDib {
public:
    virtual ~CDib();
    // The base reads no format and reports failure; a format class overrides this.
    virtual BOOL Load(CBufferedFile &file) { (void)file; return FALSE; }
    // Picks by path and returns a new object or pointer for the picture. Call it as CDib::Load: in
    // a derived class that class's own Load hides this one.
    static CDib *Load(const char *path);
    static int GetFileType(const char *path);
    BOOL Paint(CDC *dc);
    BOOL TransparentPaint(CDC *dc);
    void SetSrcRect(const CRect &r) { src_ = r; }
    void GetSrcRect(CRect *r) const { *r = src_; }
    void SetDestRect(const CRect &r) { dst_ = r; }
    void GetDestRect(CRect *r) const { *r = dst_; }
    BOOL CreatePalette();
    uint8_t *FindBits() const;
    long GetWidth() const;
    long GetHeight() const;
    int GetNumColors() const;
    // Four bytes a colour: 16 colours take 64 bytes and 256 take 1024.
    int GetPaletteSize() const { return GetNumColors() * 4; }
    // A view into the block and not a copy: null before a picture is loaded, and good for as long
    // as the block is.
    BITMAPINFOHEADER *FindBitmapHeader() const { return (BITMAPINFOHEADER *)bits_; }
    // Pixels as 0x00RRGGBB, top row first; false when the picture cannot be
    // decoded (compressed, or larger than its block).
    bool ToRGB(std::vector<uint32_t> &out) const;
    bool HasPalette() const { return palette_; }
protected:
    CRect src_, dst_;
    uint8_t *bits_ = nullptr;
    size_t size_ = 0;
    HICON icon_ = nullptr;
    bool palette_ = false;
    // Protected members could otherwise be reached just through CBmp objects; this lets CBmp work
    // on a plain CDib as well.
    friend class CBmp;
};
class CBmp : public CDib {
public:
    BOOL Load(CBufferedFile &file) override;
};
// GIF (first image, LZW), PCX (run-length) and icon files. The GIF and PCX
// readers size every buffer from the picture and check it against the file.
class CGif : public CDib {
public:
    // The pixel limit below is the tighter one for wide pictures: 1 << 26 is 67108864, so a width
    // of 65535 leaves room for 1024 rows (67107840 pixels) but not for 1025.
    BOOL Load(CBufferedFile &file) override;
    int interlaced_ = 0, version_ = 0;
};
class CPcx : public CDib {
public:
    BOOL Load(CBufferedFile &file) override;
};
class CIco : public CDib {
public:
    // Keeps the path beside the open file; a null path is stored as an empty text, since a
    // std::string cannot be made from null.
    explicit CIco(const char *path) : path_(path ? path : "") {}
    BOOL Load(CBufferedFile &file) override;
    HICON GetIcon() const { return icon_; }
    std::string path_;
};
// limits of the readers: each side and the pixel count
enum { DIB_MAX_SIDE = 65535, DIB_MAX_PIXELS = 1 << 26 };
void ByteSwapInfo(char *header, BOOL infoHeader);
void ByteSwapHeader(BITMAPFILEHEADER *header);
BOOL MwReadBITMAPFILEHEADERFromFile(int fd, BITMAPFILEHEADER *out);
BOOL MwReadBITMAPINFOHEADERFromFile(int fd, BITMAPINFOHEADER *out);
// movable global memory blocks
HANDLE GlobalAlloc(unsigned flags, size_t size);
HANDLE GlobalReAlloc(HANDLE h, size_t size, unsigned flags);
void *GlobalLock(HANDLE h);
int GlobalUnlock(HANDLE h);
HANDLE GlobalFree(HANDLE h);
size_t GlobalSize(HANDLE h);
unsigned long lread(HFILE fh, void *buf, unsigned long size);
HANDLE ReadDibBitmapInfo(HFILE fh);
BOOL DibInfo(HANDLE dib, BITMAPINFOHEADER *out);
int PaletteSize(void *header);
int DibNumColors(void *header);
HANDLE ReadDIBFromFile(const char *path);
HANDLE BitmapFromDib(HANDLE dib, HPALETTE pal);
HANDLE ReadBitmapFromFile(const char *path);
