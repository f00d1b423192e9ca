// The control helper: creation options common to every control type, the
// fixed control commands, their dispatcher and the command-state callback.
#include "winscript.h"

#include <cstring>

// The fixed control commands: name, command type number (filled at
// registration), positional values.
struct CtrlCmdRow {
    const char *name;
    unsigned number;
    int values;
};
// The order is part of the contract: the service for a row is the entry at the same position in
// ctrlServices, so a new row needs its partner at the same place there. controlCreate and
// controlVisible have no row and are bound by name in InitDefaultServiceTable. By default the two
// values commands share the services of the text commands.
static CtrlCmdRow g_ppTclCtrlCmds[] = {
    {"controlValuesSet", 0, 1}, {"controlValuesGet", 0, 0}, {"controlTextSet", 0, 1},
    {"controlTextGet", 0, 0}, {"controlEventGet", 0, 0}, {"controlHandleSet", 0, 0},
    {"controlHandleGet", 0, 0}, {"controlSizeSet", 0, 2}, {"controlSizeGet", 0, 0},
    {"controlPositionSet", 0, 2}, {"controlPositionGet", 0, 0}, {"controlEnable", 0, 1},
    {"controlEnabled", 0, 0}, {"controlShow", 0, 1}, {"controlHide", 0, 1},
    {"controlHidden", 0, 0}, {"controlCallbackSet", 0, 1}, {"controlCallbackGet", 0, 0},
    {"controlHelpIDSet", 0, 1}, {"controlHelpIDGet", 0, 0}, {"controlFocusSet", 0, 1},
    {"controlPropertySet", 0, 0}, {"controlPropertyGet", 0, 0}, {"controlContextMenuShow", 0, 1},
    {"controlCmdUICallbackSet", 0, 1}, {"controlCmdUICallbackGet", 0, 0}, {"controlLockUpdate", 0, 0},
    {"controlUnlockUpdate", 0, 0}, {"controlParentSet", 0, 0}, {"controlParentGet", 0, 0},
};
static const int kCtrlCmds = sizeof g_ppTclCtrlCmds / sizeof g_ppTclCtrlCmds[0];

// WindowCreate asks for these options by their full spelling without the bar: "-x|pos" is read
// there as "-xpos". The numbers are filled in by InitCommandOptionsTable.
static WinScriptOptionRow g_optnTypeInfo[] = {
    {"-x|pos", OPT_INT, 0, 0}, {"-y|pos", OPT_INT, 0, 0}, {"-w|idth", OPT_INT, 0, 0},
    {"-h|eight", OPT_INT, 0, 0}, {"-n|ame", OPT_STRING, 0, 0}, {"-ti|tle", OPT_STRING, 0, 0},
    {"-c|allback", OPT_STRING, 0, 0}, {"-helpid", OPT_INT, 0, 0}, {"-bor|der", OPT_FLAG, 0, 0},
    {"-dis|abled", OPT_FLAG, 0, 0}, {"-hid|den", OPT_FLAG, 0, 0}, {"-tool|tip", OPT_STRING, 0, 0},
    {"-fixed", OPT_FLAG, 0, 0}, {"-link|var", OPT_STRING, 0, 0}, {"-cmdui|callback", OPT_STRING, 0, 0},
};

// The services a control command reaches, through the helper's virtual
// operations so that a control type's override is what runs.
#define WS_CTRL_STUB(op) \
    static int ss_##op(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return h ? h->op(i) : 0; }
WS_CTRL_STUB(WindowCreate)
WS_CTRL_STUB(WindowTextSet)
WS_CTRL_STUB(WindowTextGet)
WS_CTRL_STUB(WindowEventGet)
WS_CTRL_STUB(WindowHandleSet)
WS_CTRL_STUB(WindowHandleGet)
WS_CTRL_STUB(WindowSizeSet)
WS_CTRL_STUB(WindowSizeGet)
WS_CTRL_STUB(WindowPositionSet)
WS_CTRL_STUB(WindowPositionGet)
WS_CTRL_STUB(WindowEnable)
WS_CTRL_STUB(WindowEnabled)
WS_CTRL_STUB(WindowShow)
WS_CTRL_STUB(WindowHide)
WS_CTRL_STUB(WindowHidden)
WS_CTRL_STUB(WindowVisible)
WS_CTRL_STUB(WindowCallbackSet)
WS_CTRL_STUB(WindowCallbackGet)
WS_CTRL_STUB(WindowHelpIDSet)
WS_CTRL_STUB(WindowHelpIDGet)
WS_CTRL_STUB(WindowFocusSet)
WS_CTRL_STUB(WindowPropertySet)
WS_CTRL_STUB(WindowPropertyGet)
WS_CTRL_STUB(WindowContextMenuShow)
WS_CTRL_STUB(WindowLockUpdate)
WS_CTRL_STUB(WindowUnlockUpdate)
WS_CTRL_STUB(WindowParentSet)
WS_CTRL_STUB(WindowParentGet)
#undef WS_CTRL_STUB
static int ss_ControlCmdUICallbackSet(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    // This service is called on the control helper and not on the general one, so the pointer is
    // cast first; a helper that is no control, or a null one, answers 0.
    auto *c = dynamic_cast<CWinScriptCtrlHelper *>(h);
    return c ? c->ControlCmdUICallbackSet(i) : 0;
}
static int ss_ControlCmdUICallbackGet(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *c = dynamic_cast<CWinScriptCtrlHelper *>(h);
    return c ? c->ControlCmdUICallbackGet(i) : 0;
}

// service of each fixed command, in table order
static const WinScriptServiceFn ctrlServices[] = {
    ss_WindowTextSet, ss_WindowTextGet, ss_WindowTextSet, ss_WindowTextGet, ss_WindowEventGet,
    ss_WindowHandleSet, ss_WindowHandleGet, ss_WindowSizeSet, ss_WindowSizeGet, ss_WindowPositionSet,
    ss_WindowPositionGet, ss_WindowEnable, ss_WindowEnabled, ss_WindowShow, ss_WindowHide,
    ss_WindowHidden, ss_WindowCallbackSet, ss_WindowCallbackGet, ss_WindowHelpIDSet, ss_WindowHelpIDGet,
    ss_WindowFocusSet, ss_WindowPropertySet, ss_WindowPropertyGet, ss_WindowContextMenuShow,
    ss_ControlCmdUICallbackSet, ss_ControlCmdUICallbackGet, ss_WindowLockUpdate, ss_WindowUnlockUpdate,
    ss_WindowParentSet, ss_WindowParentGet,
};
// Compares only the lengths. Two swapped entries would still build and send commands to the wrong
// service.
static_assert(sizeof ctrlServices / sizeof ctrlServices[0] == sizeof g_ppTclCtrlCmds / sizeof g_ppTclCtrlCmds[0]);

// Both constructors fill the service table before the body of a derived constructor runs, so a
// control type can bind services of its own over these defaults.
CWinScriptCtrlHelper::CWinScriptCtrlHelper() { InitDefaultServiceTable(); }
CWinScriptCtrlHelper::CWinScriptCtrlHelper(CWnd *parent, Tcl_Interp *interp) : CWinScriptHelper(parent, interp)
{
    InitDefaultServiceTable();
}
// The helper owns the separator record that WindowCreate may have made; it is null when there was
// none.
CWinScriptCtrlHelper::~CWinScriptCtrlHelper() { delete tbButton_; }

int CWinScriptCtrlHelper::InitCommandOptionsTable()
{
    // The registration happens once for the process; later calls return 1 and change nothing.
    static bool done = false;
    if (done)
        return 1;
    done = true;
    // These numbers come first because everything after relies on them: the binding of services,
    // the lookup of controlPropertySet and the value counts.
    for (auto &row : g_ppTclCtrlCmds)
        row.number = RegisterCtrlCommand(row.name, nullptr);
    // controlCreate is only looked up here, so it must have been registered before this runs.
    unsigned create = FindRegisteredCmd("controlCreate");
    for (auto &row : g_optnTypeInfo)
        row.number = WinScriptRegisterOption(create, 0, row.spelling, row.kind, row.required);
    // Found because the loop above has just registered it as one of the fixed rows.
    unsigned prop = FindRegisteredCmd("controlPropertySet");
    WinScriptRegisterOption(prop, 0, "-font", OPT_STRING, 0);
    WinScriptRegisterOption(prop, 0, "-bold", OPT_INT, 0);
    WinScriptRegisterOption(prop, 0, "-italic", OPT_INT, 0);
    // Tells the argument parser how many positional values a command has, such as 2 for
    // controlSizeSet and 0 for controlTextGet.
    for (auto &row : g_ppTclCtrlCmds)
        WinScriptRegisterValue(row.number, 0, row.values);
    return 1;
}

// Uses the numbers stored in the table, so InitCommandOptionsTable has to run before the first
// control helper is constructed; until then the rows still hold 0.
void CWinScriptCtrlHelper::InitDefaultServiceTable()
{
    SetServiceCallback(this, "controlCreate", ss_WindowCreate);
    for (int i = 0; i < kCtrlCmds; i++)
        BindService(g_ppTclCtrlCmds[i].number, ctrlServices[i]);
    SetServiceCallback(this, "controlVisible", ss_WindowVisible);
}

void CreateControlRelatedAPI(Tcl_Interp *interp)
{
    for (auto &row : g_ppTclCtrlCmds) {
        unsigned n = FindRegisteredCmd(row.name);
        // The command number itself travels in the client data pointer, and
        // tControlServiceCallback casts it back. Nothing is allocated, so there is no delete
        // procedure.
        if (n)
            Tcl_CreateCommand(interp, row.name, tControlServiceCallback, (ClientData)(uintptr_t)n, nullptr);
        else
            Tcl_AppendResult(interp, "unable to create an unregistered command, ", "\"", row.name, "\"", nullptr);
    }
    // The second pass covers commands registered with the control kind and leaves their creation
    // to CreateCmd. In both passes a missing registration only adds a message to the result, and
    // the loop goes on.
    for (auto &e : WinScriptCommandNames()) {
        if (e.second->kind != CMD_CONTROL)
            continue;
        if (e.second->name.IsEmpty()) {
            Tcl_AppendResult(interp, "unable to create an unregistered command, ", "\"", "", "\"", nullptr);
            continue;
        }
        CreateCmd(e.second, interp);
    }
}

void DeleteControlRelatedAPI(Tcl_Interp *interp)
{
    for (auto &row : g_ppTclCtrlCmds)
        Tcl_DeleteCommand(interp, row.name);
}

// The way of every fixed control command: the number from the client data says which command it
// is, the first word names the control, the remaining words are parsed for that command and the
// control's type, and RouteRequest hands them on to the helper.
int tControlServiceCallback(ClientData cd, Tcl_Interp *interp, int argc, const char **argv)
{
    unsigned type = (unsigned)(uintptr_t)cd;
    if (type == 0) {
        Tcl_AppendResult(interp, INVALID_CMD_TYPE, "\"", argv[0], "\", is not a known command.", nullptr);
        return TCL_ERROR;
    }
    CWinScriptWndHelper *wnd = nullptr;
    CWinScriptCtrlHelper *ctrl = nullptr;
    if (ParseWinScriptNameValidate(interp, argc > 1 ? argv[1] : nullptr, &wnd, &ctrl) || !ctrl)
        return TCL_ERROR;
    CWinScriptCommmadInfo info(interp);
    // The command name and the control name are skipped; the parser sees only what follows them.
    if (!ParseArguments(info, interp, argc - 2, argv + 2, type, ctrl->ControlType()))
        return TCL_ERROR;
    // The service's return value is not examined, so the command ends with TCL_OK even when a
    // service answers 0. The script learns the outcome from the result text.
    ctrl->RouteRequest(type, info);
    return TCL_OK;
}

// Gathers the common creation options into members. The code here makes no control window: it
// prepares the styles, position, size, identifiers and callbacks that a control type's override
// can use. The base class's answer is kept and returned at the end, unless the toolbar step fails.
int CWinScriptCtrlHelper::WindowCreate(CWinScriptCommmadInfo &info)
{
    int r = CWinScriptHelper::WindowCreate(info);
    // A control runs its scripts in the interpreter of its parent.
    if (parentHelper_)
        interp_ = parentHelper_->TclInterpreter();
    styles_ = WS_CHILD | WS_TABSTOP;
    int x = 0, y = 0, w = 0, h = 0, helpid = 0, border = 0, disabled = 0, hidden = 0;
    ExtractIntValue(info, "-xpos", &x);
    ExtractIntValue(info, "-ypos", &y);
    ExtractIntValue(info, "-width", &w);
    ExtractIntValue(info, "-height", &h);
    ExtractIntValue(info, "-helpid", &helpid);
    ExtractBoolValue(info, "-border", &border);
    ExtractBoolValue(info, "-disabled", &disabled);
    ExtractBoolValue(info, "-hidden", &hidden);
    ExtractBoolValue(info, "-fixed", &fixed_);
    ExtractStringValue(info, "-name", &name_);
    ExtractStringValue(info, "-tooltip", &tooltip_);
    ExtractStringValue(info, "-callback", &callback_);
    ExtractStringValue(info, "-linkvar", &linkVar_);
    ExtractStringValue(info, "-cmduicallback", &cmdUi_);
    pos_ = CPoint(x, y);
    size_ = CSize(w, h);
    // Scripts give positions and sizes in dialog units, which are converted relative to the parent
    // window. From here on pos_ and size_ hold pixels.
    DialogUnitsToPixels(parentHwnd_, pos_);
    DialogUnitsToPixels(parentHwnd_, size_);
    if (disabled)
        styles_ |= WS_DISABLED;
    // Controls are visible unless "-hidden" was given, so the style is added and not taken away.
    if (!hidden)
        styles_ |= WS_VISIBLE;
    if (border)
        styles_ |= WS_BORDER;
    // A number of 1 or more is used as given. For 0 or a negative one the manager supplies an
    // identifier from the help context, the parent's name and the control's name, so name_ must
    // have been read before this.
    if (helpid >= 1)
        helpId_ = (unsigned)helpid;
    else
        helpId_ = (unsigned)g_hidMgr.GetHelpId(helpContext_, parentHelper_ ? parentHelper_->StringId().c_str() : "",
                                               name_);
    // The parent hands out the identifier, and without a parent it is 100. It has to be set before
    // the separator below, which may carry it.
    ctrlId_ = parentHelper_ ? parentHelper_->GetNextAvailableCtrlID() : 100;
    CWnd *parent = CWnd::FromHandle(parentHwnd_);
    // On a toolbar a control may need a separator among the buttons. It carries the control's own
    // identifier, or 0 when isTbButton_ is set. A record from an earlier creation is deleted
    // before its pointer is replaced.
    if (auto *tb = dynamic_cast<CToolBar *>(parent); tb && autoSep_) {
        delete tbButton_;
        tbButton_ = new TBBUTTON {0, isTbButton_ ? 0 : (int)ctrlId_, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0};
        if (!tb->SendMessage(TB_ADDBUTTONS, 1, (LPARAM)tbButton_)) {
            Tcl_AppendResult(info.interp, "unable to create tool bar button object.\n", nullptr);
            return 0;
        }
    }
    return r;
}

int CWinScriptCtrlHelper::ControlCmdUICallbackSet(CWinScriptCommmadInfo &info)
{
    // A missing script leaves the present callback in place and answers 0. An empty script is
    // stored and turns the callback off, as RouteCmdUICallback skips an empty one.
    if (!info.interp || !info.ValueItem(0))
        return 0;
    cmdUi_ = info.ValueItem(0);
    return 1;
}
int CWinScriptCtrlHelper::ControlCmdUICallbackGet(CWinScriptCommmadInfo &info)
{
    if (info.interp)
        Tcl_SetResult(info.interp, (char *)cmdUi_.c_str(), TCL_VOLATILE);
    return 1;
}
CFont *CWinScriptCtrlHelper::ChooseFontA() { return fixed_ ? GetGlobalFixedFont() : GetGlobalVariableFont(); }

// Lets a script decide the state of a control: it finds the control's name in the global ctrlname
// and answers through enableflag and checkflag.
void CWinScriptCtrlHelper::RouteCmdUICallback(CCmdUI *ui)
{
    if (!interp_ || !ui)
        return;
    // The starting words begin with neither 0 nor 1, so a flag the script leaves alone changes
    // nothing. A script that only sets enableflag to 0 disables the item; checkflag is still "chk"
    // and SetCheck is not called.
    Tcl_SetVar(interp_, "enableflag", "enb", TCL_GLOBAL_ONLY);
    Tcl_SetVar(interp_, "checkflag", "chk", TCL_GLOBAL_ONLY);
    Tcl_SetVar(interp_, "ctrlname", StringId(), TCL_GLOBAL_ONLY);
    if (!cmdUi_.IsEmpty()) {
        std::string s = cmdUi_.str();
        // When the script fails, neither flag is applied and the item keeps its state.
        if (!RunScript(s.c_str()))
            return;
    }
    const char *e = Tcl_GetVar(interp_, "enableflag", TCL_GLOBAL_ONLY);
    const char *c = Tcl_GetVar(interp_, "checkflag", TCL_GLOBAL_ONLY);
    // Only the first character counts: "1" and "10" both enable, "true" does nothing. The pointer
    // is null when the script has unset the variable.
    if (e && (e[0] == '0' || e[0] == '1'))
        ui->Enable(e[0] == '1');
    if (c && (c[0] == '0' || c[0] == '1'))
        ui->SetCheck(c[0] == '1');
    // Removed last, because e and c point at values held by these variables.
    Tcl_UnsetVar(interp_, "enableflag", TCL_GLOBAL_ONLY);
    Tcl_UnsetVar(interp_, "checkflag", TCL_GLOBAL_ONLY);
    Tcl_UnsetVar(interp_, "ctrlname", TCL_GLOBAL_ONLY);
}
