// The window commands: their table, options and values, the default
// service bindings of every window helper, and the dispatcher.
#include "winscript.h"

#include <cstring>

struct WndCmdRow {
    const char *name;
    unsigned number;
    int values;
};
static WndCmdRow g_ppTclWndCmds[] = {
    {"mainWindowCreate", 0, 0}, {"windowCreate", 0, 0}, {"dialogCreate", 0, 0}, {"dockWindowCreate", 0, 0},
    {"toolbarCreate", 0, 0}, {"controlCreate", 0, 0}, {"windowSizeSet", 0, 2}, {"windowSizeGet", 0, 0},
    {"windowPositionSet", 0, 2}, {"windowPositionGet", 0, 0}, {"windowMenuSet", 0, 1}, {"windowMenuGet", 0, 0},
    {"windowTitleSet", 0, 1}, {"windowTitleGet", 0, 0}, {"windowHandleGet", 0, 0}, {"windowHandleSet", 0, 1},
    {"windowActiveSet", 0, 1}, {"windowActiveGet", 0, 0}, {"windowEnable", 0, 1}, {"windowEnabled", 0, 0},
    {"windowHide", 0, 1}, {"windowHidden", 0, 0}, {"windowShow", 0, 1}, {"windowVisible", 0, 0},
    {"windowHelpIDSet", 0, 1}, {"windowHelpIDGet", 0, 0}, {"windowHelpFileSet", 0, 1}, {"windowHelpFileGet", 0, 0},
    {"windowInitCallbackSet", 0, 1}, {"windowInitCallbackGet", 0, 0}, {"windowExitCallbackSet", 0, 1},
    {"windowExitCallbackGet", 0, 0}, {"windowShowCallbackSet", 0, 1}, {"windowShowCallbackGet", 0, 0},
    {"windowSizeCallbackSet", 0, 1}, {"windowSizeCallbackGet", 0, 0}, {"autoTimerCallbackSet", 0, 2},
    {"autoTimerCallbackGet", 0, 0}, {"windowTimerCallbackSet", 0, 2}, {"windowTimerCallbackGet", 0, 0},
    {"windowActivateCallbackSet", 0, 1}, {"windowActivateCallbackGet", 0, 0}, {"windowQueryCloseCallbackSet", 0, 1},
    {"windowQueryCloseCallbackGet", 0, 0}, {"eventInfoGet", 0, 0}, {"windowEventGet", 0, 0}, {"windowClose", 0, 0},
    {"windowClientSizeGet", 0, 0}, {"windowContextMenuShow", 0, 1}, {"allControlsDestroy", 0, 0},
    {"windowControlDestroy", 0, 1}, {"windowPropertySet", 0, 0}, {"windowPropertyGet", 0, 0},
    {"windowLockUpdate", 0, 0}, {"windowUnlockUpdate", 0, 0}, {"windowFocusSet", 0, 0},
};
// The timer commands take two values, the interval and the script: with
// one, no script could ever be given. The size and position queries take
// none: a value there would make their "-pixels" flag unusable.
static const int kWndCmds = sizeof g_ppTclWndCmds / sizeof g_ppTclWndCmds[0];
static_assert(sizeof g_ppTclWndCmds / sizeof g_ppTclWndCmds[0] == 56);

// Options of the commands: command, spelling, kind.
static const struct { const char *command, *spelling; unsigned kind; } wndOptions[] = {
    {"mainWindowCreate", "-x|pos", OPT_INT}, {"mainWindowCreate", "-y|pos", OPT_INT},
    {"mainWindowCreate", "-w|idth", OPT_INT}, {"mainWindowCreate", "-h|eight", OPT_INT},
    {"mainWindowCreate", "-helpid", OPT_INT}, {"mainWindowCreate", "-name", OPT_STRING},
    {"mainWindowCreate", "-title", OPT_STRING}, {"mainWindowCreate", "-init", OPT_STRING},
    {"mainWindowCreate", "-exit", OPT_STRING}, {"mainWindowCreate", "-callback", OPT_STRING},
    {"mainWindowCreate", "-exec", OPT_STRING}, {"mainWindowCreate", "-icon", OPT_STRING},
    {"mainWindowCreate", "-helpfile", OPT_STRING}, {"mainWindowCreate", "-msdi", OPT_FLAG},
    {"mainWindowCreate", "-menu", OPT_FLAG}, {"mainWindowCreate", "-toolbar", OPT_FLAG},
    {"mainWindowCreate", "-statusbar", OPT_FLAG}, {"mainWindowCreate", "-maximize", OPT_FLAG},
    {"mainWindowCreate", "-minimize", OPT_FLAG},
    {"windowCreate", "-x|pos", OPT_INT}, {"windowCreate", "-y|pos", OPT_INT}, {"windowCreate", "-w|idth", OPT_INT},
    {"windowCreate", "-h|eight", OPT_INT}, {"windowCreate", "-helpid", OPT_INT}, {"windowCreate", "-name", OPT_STRING},
    {"windowCreate", "-title", OPT_STRING}, {"windowCreate", "-init", OPT_STRING}, {"windowCreate", "-exit", OPT_STRING},
    {"windowCreate", "-icon", OPT_STRING}, {"windowCreate", "-helpfile", OPT_STRING},
    {"windowCreate", "-callback", OPT_STRING}, {"windowCreate", "-exec", OPT_STRING},
    {"windowCreate", "-c|ontrols", OPT_STRING}, {"windowCreate", "-nonewinterp|reter", OPT_FLAG},
    {"dialogCreate", "-x|pos", OPT_INT}, {"dialogCreate", "-y|pos", OPT_INT}, {"dialogCreate", "-w|idth", OPT_INT},
    {"dialogCreate", "-h|eight", OPT_INT}, {"dialogCreate", "-helpid", OPT_INT}, {"dialogCreate", "-name", OPT_STRING},
    {"dialogCreate", "-title", OPT_STRING}, {"dialogCreate", "-init", OPT_STRING}, {"dialogCreate", "-exit", OPT_STRING},
    {"dialogCreate", "-icon", OPT_STRING}, {"dialogCreate", "-helpfile", OPT_STRING},
    {"dialogCreate", "-c|ontrols", OPT_STRING}, {"dialogCreate", "-parent", OPT_STRING},
    {"dialogCreate", "-callback", OPT_STRING}, {"dialogCreate", "-backgroundbmp", OPT_STRING},
    {"dialogCreate", "-modeless", OPT_FLAG}, {"dialogCreate", "-noframe", OPT_FLAG},
    {"dialogCreate", "-maxibox", OPT_FLAG}, {"dialogCreate", "-minibox", OPT_FLAG},
    {"dialogCreate", "-thinframe", OPT_FLAG}, {"dialogCreate", "-thickframe", OPT_FLAG},
    {"dialogCreate", "-titleframe", OPT_FLAG}, {"dialogCreate", "-sizingframe", OPT_FLAG},
    {"dialogCreate", "-notitle", OPT_FLAG}, {"dialogCreate", "-keepontop", OPT_FLAG},
    {"dialogCreate", "-nocontexthelp", OPT_FLAG},
    {"toolbarCreate", "-helpid", OPT_INT}, {"toolbarCreate", "-helpfile", OPT_STRING},
    {"toolbarCreate", "-name", OPT_STRING}, {"toolbarCreate", "-title", OPT_STRING},
    {"toolbarCreate", "-callback", OPT_STRING}, {"toolbarCreate", "-any", OPT_FLAG},
    {"toolbarCreate", "-left", OPT_FLAG}, {"toolbarCreate", "-top", OPT_FLAG}, {"toolbarCreate", "-right", OPT_FLAG},
    {"toolbarCreate", "-bottom", OPT_FLAG},
    {"dockWindowCreate", "-x|pos", OPT_INT}, {"dockWindowCreate", "-y|pos", OPT_INT},
    {"dockWindowCreate", "-w|idth", OPT_INT}, {"dockWindowCreate", "-h|eight", OPT_INT},
    {"dockWindowCreate", "-helpid", OPT_INT}, {"dockWindowCreate", "-helpfile", OPT_STRING},
    {"dockWindowCreate", "-name", OPT_STRING}, {"dockWindowCreate", "-title", OPT_STRING},
    {"dockWindowCreate", "-callback", OPT_STRING}, {"dockWindowCreate", "-any", OPT_FLAG},
    {"dockWindowCreate", "-left", OPT_FLAG}, {"dockWindowCreate", "-top", OPT_FLAG},
    {"dockWindowCreate", "-right", OPT_FLAG}, {"dockWindowCreate", "-bottom", OPT_FLAG},
    {"dockWindowCreate", "-dockleft", OPT_FLAG}, {"dockWindowCreate", "-docktop", OPT_FLAG},
    {"dockWindowCreate", "-dockright", OPT_FLAG}, {"dockWindowCreate", "-dockbottom", OPT_FLAG},
    {"dockWindowCreate", "-persistent", OPT_FLAG}, {"dockWindowCreate", "-nodestroyonclose", OPT_FLAG},
    {"windowSizeSet", "-pixels", OPT_FLAG}, {"windowSizeGet", "-pixels", OPT_FLAG},
    {"windowPositionSet", "-pixels", OPT_FLAG}, {"windowPositionGet", "-pixels", OPT_FLAG},
    {"windowTitleSet", "-name", OPT_STRING}, {"windowShow", "-restore", OPT_FLAG},
    {"windowShow", "-maximize", OPT_FLAG}, {"windowShow", "-minimize", OPT_FLAG},
    {"autoTimerCallbackSet", "-milli|seconds", OPT_FLAG}, {"windowTimerCallbackSet", "-milli|seconds", OPT_FLAG},
    {"windowClientSizeGet", "-pixels", OPT_FLAG}, {"windowControlDestroy", "-all", OPT_FLAG},
};

int CWinScriptWndHelper::InitCommandOptionsTable()
{
    static bool done = false;
    if (done)
        return 1;
    done = true;
    for (auto &row : g_ppTclWndCmds)
        row.number = RegisterWndCommand(row.name, nullptr);
    for (auto &o : wndOptions)
        WinScriptRegisterOption(o.command, 0, o.spelling, o.kind, 0);
    for (auto &row : g_ppTclWndCmds)
        WinScriptRegisterValue(row.number, 0, row.values);
    return 1;
}

// ---------------------------------------------------------------- stubs
#define WS_BASE_STUB(op) \
    static int ss_##op(CWinScriptHelper *h, CWinScriptCommmadInfo &i) { return h ? h->op(i) : 0; }
#define WS_WND_STUB(op)                                                  \
    static int ss_##op(CWinScriptHelper *h, CWinScriptCommmadInfo &i)    \
    {                                                                    \
        auto *w = dynamic_cast<CWinScriptWndHelper *>(h);                \
        return w ? w->op(i) : 0;                                         \
    }
WS_BASE_STUB(WindowCreate)
WS_BASE_STUB(WindowSizeSet)
WS_BASE_STUB(WindowSizeGet)
WS_BASE_STUB(WindowPositionSet)
WS_BASE_STUB(WindowPositionGet)
WS_BASE_STUB(WindowHide)
WS_BASE_STUB(WindowHidden)
WS_BASE_STUB(WindowShow)
WS_BASE_STUB(WindowVisible)
WS_BASE_STUB(WindowEnable)
WS_BASE_STUB(WindowEnabled)
WS_BASE_STUB(WindowHandleGet)
WS_BASE_STUB(WindowHandleSet)
WS_BASE_STUB(WindowFocusSet)
WS_BASE_STUB(WindowHelpIDSet)
WS_BASE_STUB(WindowHelpIDGet)
WS_BASE_STUB(WindowClose)
WS_BASE_STUB(WindowEventGet)
WS_BASE_STUB(WindowContextMenuShow)
WS_BASE_STUB(WindowTimerSet)
WS_BASE_STUB(WindowTimerGet)
WS_BASE_STUB(WindowPropertySet)
WS_BASE_STUB(WindowPropertyGet)
WS_BASE_STUB(WindowLockUpdate)
WS_BASE_STUB(WindowUnlockUpdate)
WS_WND_STUB(WindowClientSizeGet)
WS_WND_STUB(WindowMenuSet)
WS_WND_STUB(WindowMenuGet)
WS_WND_STUB(WindowTitleSet)
WS_WND_STUB(WindowTitleGet)
WS_WND_STUB(WindowActiveSet)
WS_WND_STUB(WindowActiveGet)
WS_WND_STUB(WindowInitCallbackSet)
WS_WND_STUB(WindowInitCallbackGet)
WS_WND_STUB(WindowExitCallbackSet)
WS_WND_STUB(WindowExitCallbackGet)
WS_WND_STUB(WindowShowCallbackSet)
WS_WND_STUB(WindowShowCallbackGet)
WS_WND_STUB(WindowSizeCallbackSet)
WS_WND_STUB(WindowSizeCallbackGet)
WS_WND_STUB(WindowActivateCallbackSet)
WS_WND_STUB(WindowActivateCallbackGet)
WS_WND_STUB(WindowQueryCloseCallbackSet)
WS_WND_STUB(WindowQueryCloseCallbackGet)
#undef WS_BASE_STUB
#undef WS_WND_STUB
// these two run this class's own operations
static int ss_WindowControlDestroy(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *w = dynamic_cast<CWinScriptWndHelper *>(h);
    return w ? w->CWinScriptWndHelper::WindowControlDestroy(i) : 0;
}
static int ss_AllControlsDestroy(CWinScriptHelper *h, CWinScriptCommmadInfo &i)
{
    auto *w = dynamic_cast<CWinScriptWndHelper *>(h);
    return w ? w->CWinScriptWndHelper::AllControlsDestroy(i) : 0;
}

static const struct { const char *command; WinScriptServiceFn fn; } bindings1[] = {
    {"windowCreate", ss_WindowCreate}, {"windowSizeSet", ss_WindowSizeSet}, {"windowSizeGet", ss_WindowSizeGet},
    {"windowClientSizeGet", ss_WindowClientSizeGet}, {"windowPositionSet", ss_WindowPositionSet},
    {"windowPositionGet", ss_WindowPositionGet}, {"windowHide", ss_WindowHide}, {"windowHidden", ss_WindowHidden},
    {"windowShow", ss_WindowShow}, {"windowVisible", ss_WindowVisible}, {"windowEnable", ss_WindowEnable},
    {"windowEnabled", ss_WindowEnabled}, {"windowHandleGet", ss_WindowHandleGet},
    {"windowHandleSet", ss_WindowHandleSet}, {"windowMenuSet", ss_WindowMenuSet}, {"windowMenuGet", ss_WindowMenuGet},
    {"windowTitleSet", ss_WindowTitleSet}, {"windowTitleGet", ss_WindowTitleGet}, {"windowFocusSet", ss_WindowFocusSet},
    {"windowHelpIDSet", ss_WindowHelpIDSet}, {"windowHelpIDGet", ss_WindowHelpIDGet}, {"windowClose", ss_WindowClose},
    {"windowEventGet", ss_WindowEventGet}, {"eventInfoGet", ss_WindowEventGet},
    {"windowContextMenuShow", ss_WindowContextMenuShow}, {"windowActiveSet", ss_WindowActiveSet},
    {"windowActiveGet", ss_WindowActiveGet},
};
static const struct { const char *command; WinScriptServiceFn fn; } bindings2[] = {
    {"windowInitCallbackSet", ss_WindowInitCallbackSet}, {"windowInitCallbackGet", ss_WindowInitCallbackGet},
    {"windowExitCallbackSet", ss_WindowExitCallbackSet}, {"windowExitCallbackGet", ss_WindowExitCallbackGet},
    {"windowShowCallbackSet", ss_WindowShowCallbackSet}, {"windowShowCallbackGet", ss_WindowShowCallbackGet},
    {"windowSizeCallbackSet", ss_WindowSizeCallbackSet}, {"windowSizeCallbackGet", ss_WindowSizeCallbackGet},
    {"windowActivateCallbackSet", ss_WindowActivateCallbackSet},
    {"windowActivateCallbackGet", ss_WindowActivateCallbackGet},
    {"windowQueryCloseCallbackSet", ss_WindowQueryCloseCallbackSet},
    {"windowQueryCloseCallbackGet", ss_WindowQueryCloseCallbackGet},
    {"autoTimerCallbackSet", ss_WindowTimerSet}, {"windowTimerCallbackSet", ss_WindowTimerSet},
    {"autoTimerCallbackGet", ss_WindowTimerGet}, {"windowTimerCallbackGet", ss_WindowTimerGet},
    {"windowControlDestroy", ss_WindowControlDestroy}, {"allControlsDestroy", ss_AllControlsDestroy},
    {"windowPropertySet", ss_WindowPropertySet}, {"windowPropertyGet", ss_WindowPropertyGet},
    {"windowLockUpdate", ss_WindowLockUpdate}, {"windowUnlockUpdate", ss_WindowUnlockUpdate},
};

void CWinScriptWndHelper::idst1()
{
    for (auto &b : bindings1)
        SetServiceCallback(this, b.command, b.fn);
}
void CWinScriptWndHelper::idst2()
{
    for (auto &b : bindings2)
        SetServiceCallback(this, b.command, b.fn);
}
void CWinScriptWndHelper::InitDefaultServiceTable()
{
    idst1();
    idst2();
}

void CreateWindowRelatedAPI(Tcl_Interp *interp)
{
    for (auto &row : g_ppTclWndCmds) {
        unsigned n = FindRegisteredCmd(row.name);
        if (n)
            Tcl_CreateCommand(interp, row.name, tWindowServiceCallback, (ClientData)(uintptr_t)n, nullptr);
        else
            Tcl_AppendResult(interp, "unable to create an unregistered command, ", "\"", row.name, "\"", nullptr);
    }
    for (auto &e : WinScriptCommandNames()) {
        if (e.second->name.IsEmpty()) {
            Tcl_AppendResult(interp, "unable to create an unregistered command, ", "\"", "", "\"", nullptr);
            continue;
        }
        if (e.second->kind == CMD_WINDOW)
            CreateCmd(e.second, interp);
    }
}

void DeleteWindowRelatedAPI(Tcl_Interp *interp)
{
    for (auto &row : g_ppTclWndCmds)
        Tcl_DeleteCommand(interp, row.name);
}

// ---------------------------------------------------------------- creation of windows
static CWinScriptDocTemplate *g_pTclSDITypeDocTemplate = nullptr, *g_pTclMDITypeDocTemplate = nullptr,
                             *g_pTclTypeDocTemplate = nullptr;

static CWinScriptDocTemplate *sdiTemplate()
{
    if (!g_pTclSDITypeDocTemplate) {
        g_pTclSDITypeDocTemplate = new CWinScriptDocTemplate(
            130, [] { return new CWinScriptDocument; }, [] { return new CWinScriptFrame; },
            [] { return (CWnd *)new CWinScriptView; });
        if (AfxGetApp())
            AfxGetApp()->AddDocTemplate(g_pTclSDITypeDocTemplate);
    }
    return g_pTclTypeDocTemplate = g_pTclSDITypeDocTemplate;
}
static CWinScriptDocTemplate *mdiTemplate()
{
    if (!g_pTclMDITypeDocTemplate) {
        g_pTclMDITypeDocTemplate = new CWinScriptDocTemplate(
            28671, [] { return new CWinScriptDocument; }, [] { return new CWinScriptMDIChildWnd; },
            [] { return (CWnd *)new CWinScriptView; });
        if (AfxGetApp())
            AfxGetApp()->AddDocTemplate(g_pTclMDITypeDocTemplate);
    }
    return g_pTclTypeDocTemplate = g_pTclMDITypeDocTemplate;
}

static int notImplemented(Tcl_Interp *interp, const char **argv)
{
    Tcl_AppendResult(interp, "\"", argv[0], "\" ", "command is not implemented for ", "\"", argv[1], "\" ", nullptr);
    return TCL_ERROR;
}

int tWindowServiceCallback(ClientData cd, Tcl_Interp *interp, int argc, const char **argv)
{
    unsigned number = (unsigned)(uintptr_t)cd;
    CWinScriptCommmadInfo info(interp);
    if (number == 0) {
        Tcl_AppendResult(interp, INVALID_CMD_TYPE, "\"", argv[0], "\", is not a known command.", nullptr);
        return TCL_ERROR;
    }
    if (argc - 1 > 99) {
        Tcl_AppendResult(interp, WRONG_USAGE_STRING, "\"", argv[0], " ", "<windowName> {itemEntry}\"", nullptr);
        return TCL_ERROR;
    }
    int row = -1;
    for (int i = 0; i < kWndCmds; i++)
        if (g_ppTclWndCmds[i].number == number)
            row = i;
    CWinScriptWndHelper *target = nullptr;
    int first = 1;
    if (row < 0 || row > 2) {
        if (ParseWinScriptNameValidate(interp, argc > 1 ? argv[1] : nullptr, &target, nullptr) || !target)
            return TCL_ERROR;
        first = 2;
    }
    if (row != 5 && !ParseArguments(info, interp, argc - first, argv + first, number, 0))
        return TCL_ERROR;
    // a window whose controls could not all be made is not made at all: a
    // script must not go on with a dialog missing a misspelt control
    CString controls;
    if ((row == 1 || row == 2) && CWinScriptHelper::ExtractStringValue(info, "-controls", &controls) &&
        !ControlDescriptionsValid(interp, controls.c_str()))
        return TCL_ERROR;
    switch (row) {
    case 0: {  // mainWindowCreate
        int sdi = 0;
        CWinScriptHelper::ExtractBoolValue(info, "-msdi", &sdi);
        *WinScriptAppMDI() = sdi ? 0 : 1;
        if (!sdi) {
            auto *frame = new CWinScriptMDIMainFrame;
            frame->RouteRequest(number, info);
            if (!IsWindow(frame->m_hWnd))
                delete frame;
            return TCL_OK;
        }
        CDocument *doc = sdiTemplate()->OpenDocumentFile(nullptr, FALSE);
        auto *wsDoc = dynamic_cast<CWinScriptDocument *>(doc);
        auto *frame = wsDoc ? dynamic_cast<CWinScriptFrame *>(wsDoc->frame) : nullptr;
        if (!frame)
            return TCL_ERROR;
        frame->mainWindow = 1;
        frame->RouteRequest(number, info);
        return TCL_OK;
    }
    case 1: {  // windowCreate
        if (!*WinScriptAppMDI()) {
            CDocument *doc = sdiTemplate()->OpenDocumentFile(nullptr, FALSE);
            auto *wsDoc = dynamic_cast<CWinScriptDocument *>(doc);
            auto *frame = wsDoc ? dynamic_cast<CWinScriptFrame *>(wsDoc->frame) : nullptr;
            if (!frame)
                return TCL_ERROR;
            frame->RouteRequest(number, info);
            return TCL_OK;
        }
        if (!dynamic_cast<CMDIFrameWnd *>(AfxGetMainWnd())) {
            Tcl_AppendResult(interp, "no main window exists to hold the new window", nullptr);
            return TCL_ERROR;
        }
        CDocument *doc = mdiTemplate()->OpenDocumentFile(nullptr, TRUE);
        auto *wsDoc = dynamic_cast<CWinScriptDocument *>(doc);
        auto *child = wsDoc ? dynamic_cast<CWinScriptMDIChildWnd *>(wsDoc->frame) : nullptr;
        if (!child)
            return TCL_ERROR;
        child->RouteRequest(number, info);
        return TCL_OK;
    }
    case 2: {  // dialogCreate
        auto *dlg = new CWinScriptDialog(nullptr);
        dlg->RouteRequest(number, info);
        return TCL_OK;
    }
    case 3: {  // dockWindowCreate
        auto *bar = new CWinScriptDialogBar;
        return CreateBarWindow(target, bar, bar, number, info);
    }
    case 4: {  // toolbarCreate
        auto *bar = new CWinScriptToolBar;
        return CreateBarWindow(target, bar, bar, number, info);
    }
    case 5:  // controlCreate
        return target->ControlCreate(argc > 2 ? argv[2] : nullptr) ? TCL_OK : TCL_ERROR;
    default:
        if (!target->RouteRequest(number, info))
            return notImplemented(interp, argv);
        return TCL_OK;
    }
}
