// Library start-up and clean-up, interpreters and their command groups,
// script evaluation helpers and the log routine.
#include "winscript.h"

#include <algorithm>
#include <cstdarg>
#include <clocale>
#include <cstdlib>
#include <unistd.h>

static std::list<Tcl_Interp *> g_lGlobalInterps;
static WinScriptInterpHook appTclInitFuncPtr = nullptr, appTclDeinitFuncPtr = nullptr;
static bool bTerminated = false;
static int g_bIsMDIApp = 1;
static int formatAllocations = 0;

int *WinScriptAppMDI() { return &g_bIsMDIApp; }
const std::list<Tcl_Interp *> &WinScriptInterps() { return g_lGlobalInterps; }
int WinScriptFormatEvalAllocations() { return formatAllocations; }

int WinScriptInitialize()
{
    bTerminated = false;
    // localeStringGet orders texts as the user's locale collates them
    setlocale(LC_COLLATE, "");
    InitializeGlobalCommandsArray();
    CalculateGlobalWinCharSize(GetGlobalVariableFont());
    RegisterDefaultCmds();
    return 1;
}

int RegisterDefaultCmds()
{
    CWinScriptWndHelper::InitCommandOptionsTable();
    CWinScriptCtrlHelper::InitCommandOptionsTable();
    return 1;
}

int WinScriptTerminate()
{
    if (bTerminated)
        return 1;
    bTerminated = true;
    CleanupRegisteredOptions();
    CleanupRegisteredCommands();
    CleanupRegisteredControls();
    CWinScriptMenu::DestroyGlobalAcceleratorTable();
    CleanWinScriptMenuList();
    return 1;
}

void TclAppInitFuncPtrSet(WinScriptInterpHook hook) { appTclInitFuncPtr = hook; }
void TclAppDeinitFuncPtrSet(WinScriptInterpHook hook) { appTclDeinitFuncPtr = hook; }

Tcl_Interp *TclInterpCreate(Tcl_Interp *parent, const char *slaveName, int safe)
{
    Tcl_Interp *interp;
    if (parent && slaveName && *slaveName) {
        interp = Tcl_CreateSlave(parent, slaveName, safe);
    } else {
        interp = Tcl_CreateInterp();
        if (interp)
            (void)Tcl_Init(interp);  // a missing library script is tolerated
    }
    if (!interp)
        return nullptr;
    MiscTclCommandsCreate(interp);
    CreateMenuRelatedCmds(interp);
    CreateViewAndDialogRelatedAPI(interp);
    g_lGlobalInterps.push_back(interp);
    if (appTclInitFuncPtr)
        appTclInitFuncPtr(interp);
    return interp;
}

void TclInterpDelete(Tcl_Interp *interp)
{
    if (!interp)
        return;
    if (appTclDeinitFuncPtr)
        appTclDeinitFuncPtr(interp);
    MiscTclCommandsDelete(interp);
    DeleteMenuRelatedCmds(interp);
    DeleteViewAndDialogRelatedAPI(interp);
    g_lGlobalInterps.remove(interp);
    Tcl_DeleteInterp(interp);
}

int Tcl_EvalWrapper(Tcl_Interp *interp, const char *script)
{
    int code = Tcl_Eval(interp, script);
    if (code == TCL_ERROR) {
        const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
        printf("Tcl_Eval error:\n%s\n", info ? info : "");
        fflush(stdout);
    }
    return code;
}

int Tcl_FormatEval(Tcl_Interp *interp, int size, const char *format, ...)
{
    // The caller's size is only a hint: the text is measured first and a
    // buffer of the measured length is used when the hint is too small.
    static char shared[256];
    va_list ap, ap2;
    va_start(ap, format);
    va_copy(ap2, ap);
    int need = vsnprintf(nullptr, 0, format, ap) + 1;
    va_end(ap);
    size_t room = (unsigned)size <= 256u ? 256u : (size_t)(unsigned)size;
    if ((size_t)need > room)
        room = (size_t)need;
    char *buf = room <= 256u ? shared : (char *)malloc(room);
    if (!buf) {
        va_end(ap2);
        return TCL_ERROR;
    }
    if (buf != shared)
        formatAllocations++;
    buf[0] = 0;
    vsnprintf(buf, room, format, ap2);
    va_end(ap2);
    int code;
    if (buf == shared) {
        // the script may itself lead here again; Tcl copies the text first
        std::string copy(buf);
        code = Tcl_EvalWrapper(interp, copy.c_str());
    } else {
        code = Tcl_EvalWrapper(interp, buf);
        free(buf);
    }
    return code;
}

void WinScriptLog(unsigned level, const char *text)
{
    static const char *prefixes[] = {"Info:    ", "Warning: ", "Error:   "};
    const char *p = level < 3 ? prefixes[level] : "Log:     ";
    printf("%s%s\n", p, text ? text : "");
    fflush(stdout);
}

// ---------------------------------------------------------------- groups
void CreateViewAndDialogRelatedAPI(Tcl_Interp *interp)
{
    CreateAppRelatedAPI(interp);
    CreateWindowRelatedAPI(interp);
    CreateControlRelatedAPI(interp);
}

void DeleteViewAndDialogRelatedAPI(Tcl_Interp *interp)
{
    DeleteAppRelatedAPI(interp);
    DeleteWindowRelatedAPI(interp);
    DeleteControlRelatedAPI(interp);
}

void CreateCmd(CCommandTypeMap *rec, Tcl_Interp *interp)
{
    if (!rec || !interp)
        return;
    Tcl_CreateCommand(interp, rec->name, rec->kind == CMD_WINDOW ? tWindowServiceCallback : tControlServiceCallback,
                      (ClientData)(uintptr_t)rec->number, nullptr);
}

void AddNewCmd(CCommandTypeMap *rec, Tcl_Interp *)
{
    if (!rec || rec->name.IsEmpty())
        return;
    for (Tcl_Interp *i : g_lGlobalInterps)
        CreateCmd(rec, i);
}

// ---------------------------------------------------------------- console functions
int CreateConsole(int, int) { return 0; }
void SetupStandardIOE() {}
void StoreStandardIOEConsolePosition() {}

// ---------------------------------------------------------------- event sources
// The layer's idle wait runs Tcl's notifier: the display connection is a
// Tcl file handler and the layer's time-out a Tcl timer, so whichever comes
// first — X input, a layer timer, an `after` script, a readable channel —
// ends the wait. The other way round, while a script waits in Tcl's own
// loop (vwait, update) the display connection's handler gives the layer its
// turns, so the windows go on answering the user meanwhile.
static bool layerWaiting = false;
static void displayReady(ClientData, int)
{
    static bool inTurn = false;
    if (layerWaiting || inTurn)
        return;  // the layer reads the connection itself when its wait ends
    inTurn = true;
    // (Xlib may hold events already read: turns until none is left, bounded)
    for (int i = 0; i < 1000 && winapi::pumpOnce(0); i++)
        ;
    inTurn = false;
}
static void waitTimeout(ClientData flag) { *(int *)flag = 1; }
static int watchedFd = -1;
static void watchDisplay(int fd)
{
    if (fd < 0 || fd == watchedFd)
        return;
    if (watchedFd >= 0)
        Tcl_DeleteFileHandler(watchedFd);
    Tcl_CreateFileHandler(fd, TCL_READABLE, displayReady, nullptr);
    watchedFd = fd;
}

static void tclWait(int fd, int timeoutMs)
{
    watchDisplay(fd);
    int fired = 0;
    Tcl_TimerToken t = Tcl_CreateTimerHandler(timeoutMs < 0 ? 200 : timeoutMs, waitTimeout, &fired);
    bool outer = layerWaiting;
    layerWaiting = true;
    Tcl_DoOneEvent(TCL_ALL_EVENTS);
    layerWaiting = outer;
    if (!fired)
        Tcl_DeleteTimerHandler(t);
}
// Between turns of the loop Tcl's ready events get a bounded turn: the
// display connection stays readable until the layer reads it, so an
// unbounded loop here would never give the layer its turn back.
static void tclIdle()
{
    bool outer = layerWaiting;
    layerWaiting = true;
    for (int i = 0; i < 16 && Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT); i++)
        ;
    layerWaiting = outer;
}

// A worker thread posted a window message: a turn of the loop takes it.
// While the layer waits in Tcl, the turn after its wait does; the wake-up
// counter is emptied here then, or Tcl would call again at once.
static void wakeReady(ClientData, int)
{
    if (layerWaiting) {
        uint64_t n;
        if (read(winapi::wakeFd(), &n, sizeof n) < 0) {
            // emptied already
        }
        return;
    }
    winapi::pumpOnce(0);
}

// While a script waits in Tcl's own loop (vwait, update, a long loop that
// calls update), the layer is one of Tcl's event sources: before Tcl blocks
// it sends what was drawn to the display and bounds the wait by its next
// timer; when it has work (input already read, posted messages, windows to
// repaint, a timer due) a turn of the layer is queued as a Tcl event. The
// display's descriptor alone would not do: a window shown or changed just
// before the wait has its requests still in Xlib's buffer and its repaint
// pending, and nothing would ever come in on the connection to start it.
static bool layerTurnQueued = false;
static int layerTurn(Tcl_Event *, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS))
        return 0;
    layerTurnQueued = false;
    static bool inTurn = false;
    if (layerWaiting || inTurn)
        return 1;
    inTurn = true;
    winapi::pumpOnce(0);
    inTurn = false;
    return 1;
}
static void layerSetup(ClientData, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS) || layerWaiting)
        return;
    int ms = winapi::workDueMs();
    if (ms >= 0) {
        Tcl_Time t {ms / 1000, (ms % 1000) * 1000};
        Tcl_SetMaxBlockTime(&t);
    }
}
static void layerCheck(ClientData, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS) || layerWaiting || layerTurnQueued || winapi::workDueMs() != 0)
        return;
    layerTurnQueued = true;
    Tcl_Event *e = (Tcl_Event *)Tcl_Alloc(sizeof(Tcl_Event));
    e->proc = layerTurn;
    Tcl_QueueEvent(e, TCL_QUEUE_TAIL);
}

void WinScriptInstallEventHook()
{
    static bool sourceMade = false;
    if (!sourceMade) {
        Tcl_CreateEventSource(layerSetup, layerCheck, nullptr);
        sourceMade = true;
    }
    winapi::setWaitHook(tclWait);
    winapi::setIdleHook(tclIdle);
    watchDisplay(winapi::displayFd());
    static bool wakeWatched = false;
    if (!wakeWatched && winapi::wakeFd() >= 0) {
        Tcl_CreateFileHandler(winapi::wakeFd(), TCL_READABLE, wakeReady, nullptr);
        wakeWatched = true;
    }
}
