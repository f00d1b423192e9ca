// The library's entry: _Jevron_Init registers the visualiser's Tcl commands
// and the tool-exchange commands in the interpreter that attached it, and
// makes the library's own interpreter, whose start-up script defines what
// the event bases of the documents read (state names, analysis packs,
// event texts).
#include "jevron.h"

#include "document.h"
#include "loadjob.h"
#include "progressdialog.h"

#include "jvapi.h"
#include "winapi/winsock.h"
#include "winscript.h"
#include "zpxtcl.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int jvDisplayStyle = kStyleBlack;

namespace {
Tcl_Interp *scriptInterp = nullptr;
Tcl_Interp *libraryInterp = nullptr;
JvActiveView *activeView = nullptr;

const char kNoView[] = "no active Jevron view";

// ---------------------------------------------------------------- commands on the active view
// the active view, or null with the error result for its absence
JvActiveView *activeOrError(Tcl_Interp *interp)
{
    JvActiveView *v = GetJVView();
    if (!v)
        Tcl_SetResult(interp, (char *)kNoView, TCL_STATIC);
    return v;
}

// Commands that act on the active view and do nothing without one.
template <void (JvActiveView::*action)()>
int viewAction(ClientData, Tcl_Interp *, int, const char **)
{
    if (JvActiveView *v = GetJVView())
        (v->*action)();
    return TCL_OK;
}

int jvAnalyzeCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    Tcl_ResetResult(interp);
    if (argc != 1)
        return TCL_ERROR;
    if (JvActiveView *v = GetJVView())
        v->Analyze();
    return TCL_OK;
}

int onIntervalChangeCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Tcl_ResetResult(interp);
    if (argc != 2 || !argv[1])
        return TCL_ERROR;
    double start, end;
    JvActiveView *v = GetJVView();
    if (v && ValidateInterval(argv[1], &start, &end))
        v->SetViewInterval(start, end);
    return TCL_OK;
}

int jvEventBaseMergeCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Tcl_ResetResult(interp);
    if (argc != 2)
        return TCL_ERROR;
    if (JvActiveView *v = GetJVView())
        v->Merge(argv[1]);
    return TCL_OK;
}

int jvContextListCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    JvActiveView *v = activeOrError(interp);
    if (!v)
        return TCL_ERROR;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    if (JVEventBase *eb = v->EventBase())
        for (size_t i = 0; i < eb->size(); i++)
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj((*eb)[(unsigned)i].name().c_str(), -1));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// jvPrint ?file?: the active view's timeline printed as PostScript into
// the file (jvGlobal(printFile), else "jevron.ps", when none is named);
// an error with the reason when it cannot be written.
int jvPrintCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 2) {
        Tcl_SetResult(interp, (char *)"usage: jvPrint ?file?", TCL_STATIC);
        return TCL_ERROR;
    }
    JvActiveView *v = activeOrError(interp);
    if (!v)
        return TCL_ERROR;
    const char *file = argc == 2 ? argv[1] : Tcl_GetVar2(interp, "jvGlobal", "printFile", TCL_GLOBAL_ONLY);
    std::string error;
    if (!v->Print(file && *file ? file : "jevron.ps", error)) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(error.c_str(), -1));
        Tcl_SetErrorCode(interp, "JEVRON", "PRINT", error.c_str(), nullptr);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int jvEventBaseCommandCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    JvActiveView *v = activeOrError(interp);
    if (!v)
        return TCL_ERROR;
    JVEventBase *eb = v->EventBase();
    if (!eb) {
        Tcl_SetResult(interp, (char *)"No current Jevron view.", TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_Obj *pair[2] = {Tcl_NewStringObj(eb->tclCommandName().c_str(), -1),
                        Tcl_NewStringObj(JVEventBase::handleFromPtr(eb).c_str(), -1)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

int jvThinModeCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1) {
        Tcl_SetResult(interp, (char *)"thin mode invokation error", TCL_STATIC);
        return TCL_ERROR;
    }
    JvActiveView *v = activeOrError(interp);
    if (!v)
        return TCL_ERROR;
    JVEventBase *eb = v->EventBase();
    if (!eb) {
        Tcl_SetResult(interp, (char *)"no active eventBase", TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_SetResult(interp, (char *)(eb->thinMode() ? "2" : "0"), TCL_STATIC);
    return TCL_OK;
}

// Flag commands: no word asks, an integer word sets (above 0: on).
// jvHideNonExecEvents answers whether non-executing events are hidden.
template <JvViewFlag which>
int flagCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    JvActiveView *v = activeOrError(interp);
    if (!v)
        return TCL_ERROR;
    if (argc < 2) {
        Tcl_SetResult(interp, (char *)(v->Flag(which) ? "1" : "0"), TCL_STATIC);
        return TCL_OK;
    }
    int value;
    if (Tcl_GetInt(interp, argv[1], &value) != TCL_OK)
        return TCL_ERROR;
    v->SetFlag(which, value > 0);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// ---------------------------------------------------------------- commands of their own
int jvEventBaseEvalCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 3) {
        Tcl_SetResult(interp, (char *)"usage: jvEventBaseEval <handle> <code...>", TCL_STATIC);
        return TCL_ERROR;
    }
    JVEventBase *eb = JVEventBase::ptrFromHandle(argv[1]);
    if (!eb) {
        Tcl_SetResult(interp, (char *)"Unable to locate Jevron EventBase handle.", TCL_STATIC);
        return TCL_ERROR;
    }
    char *script = Tcl_Merge(argc - 2, argv + 2);
    if (!script) {
        Tcl_SetResult(interp, (char *)"out of memory", TCL_STATIC);
        return TCL_ERROR;
    }
    // the words make one command, as a list: each word stays one word
    Tcl_Interp *target = eb->tclInterp();
    int code = Tcl_Eval(target, script);
    Tcl_Free(script);
    if (target != interp)
        Tcl_SetObjResult(interp, Tcl_DuplicateObj(Tcl_GetObjResult(target)));
    return code;
}

int jvTargetDocCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 2) {
        Tcl_SetResult(interp, (char *)"usage: jvTargetDocCreate [file]", TCL_STATIC);
        return TCL_ERROR;
    }
    // no file: a document listening for a target; "0" when none was made
    if (argc == 1) {
        int port = 0;
        std::string why;
        if (!JvDocument::OpenLive(port, why)) {
            fprintf(stderr, "Jevron: %s\n", why.c_str());
            port = 0;
        }
        Tcl_SetObjResult(interp, Tcl_NewIntObj(port));
        return TCL_OK;
    }
    std::string why;
    if (!JvDocument::Open(argv[1], why)) {
        // the reason goes to the error information (which winscriptsh shows
        // with the failing line), the result stays as scripts expect it;
        // standard error gets it too, for shells that show the result alone
        fprintf(stderr, "Jevron: %s\n", why.c_str());
        Tcl_SetResult(interp, (char *)"cannot open file", TCL_STATIC);
        Tcl_AddErrorInfo(interp, ("\n    (" + why + ")").c_str());
        Tcl_SetErrorCode(interp, "JEVRON", "OPEN", why.c_str(), nullptr);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int jvHostIpAddressCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    char name[256];
    addrinfo hints {}, *found = nullptr;
    hints.ai_family = AF_INET;
    if (gethostname(name, sizeof name) != 0 || (name[sizeof name - 1] = 0, getaddrinfo(name, nullptr, &hints, &found)) != 0 ||
        !found) {
        Tcl_SetResult(interp, (char *)"IP address unknown", TCL_STATIC);
        return TCL_ERROR;
    }
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &((sockaddr_in *)found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
}

// The dialog shown while a script of jvProgressDialog runs: its Cancel (or
// closing it) makes the script fail with "Cancel" at its next command. The
// script tells its progress through globals: "__progressMin",
// "__progressMax" and "__progressNow" (integers: decimal, hexadecimal after
// "0x", octal after "0") make the bar's range and place, shown once the
// place is 1 or more, and "__text1" and "__text2" the two lines of text.
class JvScriptProgress : public JvCancelProgress {
public:
    bool pumping = false;
    unsigned commands = 0;

    // the globals' start values, before the script runs
    static void startValues(Tcl_Interp *interp)
    {
        for (const char *v : {"__progressMin", "__progressMax", "__progressNow"})
            Tcl_SetVar(interp, v, strcmp(v, "__progressMax") == 0 ? "100" : "0", TCL_GLOBAL_ONLY);
        for (const char *v : {"__text1", "__text2"})
            Tcl_SetVar(interp, v, "", TCL_GLOBAL_ONLY);
    }
    // The globals that exist, as the script left them; the controls change
    // where a value did.
    void follow(Tcl_Interp *interp)
    {
        auto number = [&](const char *name, int &value) {
            const char *text = Tcl_GetVar(interp, name, TCL_GLOBAL_ONLY);
            if (!text)
                return false;
            int now = (int)strtol(text, nullptr, 0);
            bool changed = now != value;
            value = now;
            return changed;
        };
        auto words = [&](const char *name, std::string &value) {
            const char *text = Tcl_GetVar(interp, name, TCL_GLOBAL_ONLY);
            if (!text || value == text)
                return false;
            value = text;
            return true;
        };
        bool range = number("__progressMin", min_) | number("__progressMax", max_);
        bool place = number("__progressNow", now_);
        bool first = words("__text1", text1_), second = words("__text2", text2_);
        if (!m_hWnd)
            return;
        if (range)
            bar.SetRange((short)min_, (short)max_);
        if ((range || place) && now_ >= 1) {
            bar.ShowWindow(SW_SHOW);
            bar.SetPos(now_);
        }
        if (first)
            text1.SetWindowText(text1_.c_str());
        if (second)
            text2.SetWindowText(text2_.c_str());
    }

private:
    int min_ = 0, max_ = 100, now_ = 0;
    std::string text1_, text2_;
};

// Every so many commands of the script the window events are handled (so
// the dialog paints and its Cancel is heard) and the progress globals
// followed; after a Cancel the next command fails instead of running.
int progressCheckpoint(ClientData cd, Tcl_Interp *interp, int, const char *, Tcl_Command, int, Tcl_Obj *const[])
{
    auto *dlg = (JvScriptProgress *)cd;
    if (!dlg->pumping && ++dlg->commands % 256 == 0) {
        dlg->pumping = true;  // what the events run is not checked again
        dlg->follow(interp);
        winapi::runUntilIdle();
        dlg->pumping = false;
    }
    if (dlg->cancelled && !dlg->pumping) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("Cancel", -1));
        return TCL_ERROR;
    }
    return TCL_OK;
}

// The script runs in the interpreter that called, on the thread that owns
// it (an interpreter may only be used by the thread that made it), with the
// progress dialog up while it runs.
int jvProgressDialogCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_SetResult(interp, (char *)"usage: jvProgressDialog code", TCL_STATIC);
        return TCL_ERROR;
    }
    JvScriptProgress dlg;
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0, 0, 0};
    bool shown = dlg.CreateIndirect(&tmpl, AfxGetMainWnd());
    JvScriptProgress::startValues(interp);
    Tcl_Trace trace = Tcl_CreateObjTrace(interp, 0, 0, progressCheckpoint, &dlg, nullptr);
    int code = Tcl_Eval(interp, argv[1]);
    Tcl_DeleteTrace(interp, trace);
    if (shown)
        dlg.DestroyWindow();
    return code;
}

int jvDisplaySetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const struct {
        const char *word;
        int style;
    } styles[] = {{"bgBlack", kStyleBlack}, {"mono", kStyleMono}, {"bgWhite", kStyleWhite}};
    for (int i = 1; i < argc; i++)
        for (auto &s : styles)
            if (strcmp(argv[i], s.word) == 0 && jvDisplayStyle != s.style) {
                jvDisplayStyle = s.style;
                UpdateAllJevronViews();
            }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

const struct {
    const char *name;
    Tcl_CmdProc *proc;
} jvExtensions[] = {
    {"zoomIn", viewAction<&JvActiveView::ZoomIn>},
    {"zoomOut", viewAction<&JvActiveView::ZoomOut>},
    {"zoomMax", viewAction<&JvActiveView::ZoomMax>},
    {"onShowEvent", viewAction<&JvActiveView::ShowEvent>},
    {"jvAnalyze", jvAnalyzeCmd},
    {"filterEvents", viewAction<&JvActiveView::DisplayControl>},
    {"onIntervalChange", onIntervalChangeCmd},
    {"jvContextList", jvContextListCmd},
    {"jvEventBaseCommand", jvEventBaseCommandCmd},
    {"jvEventBaseEval", jvEventBaseEvalCmd},
    {"jvTooltips", flagCmd<kFlagTooltips>},
    {"jvHideNonExecEvents", flagCmd<kFlagHideNonExec>},
    {"jvTargetDocCreate", jvTargetDocCreateCmd},
    {"jvHostIpAddress", jvHostIpAddressCmd},
    {"jvTrackIncomingData", flagCmd<kFlagTrackIncoming>},
    {"jvLockEvent", flagCmd<kFlagLockEvent>},
    {"jvLockContext", flagCmd<kFlagLockContext>},
    {"jvConnectionClose", viewAction<&JvActiveView::ConnectionClose>},
    {"jvProgressDialog", jvProgressDialogCmd},
    {"jvDisplaySet", jvDisplaySetCmd},
    {"jvEventBaseMerge", jvEventBaseMergeCmd},
    {"jvThinMode", jvThinModeCmd},
    {"jvPrint", jvPrintCmd},
};
}  // namespace

std::string JvInstallationRoot()
{
    std::string root;
    if (const char *base = getenv("ZORVAN_BASE"); base && *base) {
        root = base;
    } else {
        Dl_info info;
        char *real;
        if (dladdr((void *)&JvInstallationRoot, &info) && info.dli_fname && (real = realpath(info.dli_fname, nullptr))) {
            // <root>/host/lib/libjevron.so, without the "lib/../" of a run path
            root = real;
            free(real);
            for (int up = 0; up < 3; up++)
                root = root.substr(0, root.find_last_of('/') == std::string::npos ? 0 : root.find_last_of('/'));
        }
    }
    return root;
}

Tcl_Interp *WinScriptInterp() { return scriptInterp; }
Tcl_Interp *JvTclInterp() { return libraryInterp; }
JvActiveView *GetJVView() { return activeView; }
void JvSetActiveView(JvActiveView *view) { activeView = view; }

bool ValidateInterval(const char *text, double *start, double *end)
{
    double a, b;
    if (!text || sscanf(text, "%lg %lg", &a, &b) != 2 || !(b > a))
        return false;
    if (start)
        *start = a;
    if (end)
        *end = b;
    return true;
}

extern "C" int _Jevron_Init(Tcl_Interp *interp)
{
    // the live documents' sockets report through WinSock
    static bool sockets = [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(1, 1), &data) == 0)
            return true;
        AfxMessageBox("WSAStartup failed!\n");
        return false;
    }();
    if (!sockets) {
        Tcl_SetResult(interp, (char *)"WSAStartup failed!", TCL_STATIC);
        return TCL_ERROR;
    }
    scriptInterp = interp;
    JvLoadThread::Get().Prestart();
    // the application's File/Open offers and opens logs through the template
    RegisterJevronTemplate();
    if (!libraryInterp) {
        libraryInterp = TclInterpCreate(nullptr, nullptr, 0);
        if (!libraryInterp) {
            Tcl_SetResult(interp, (char *)"cannot create the visualiser's interpreter", TCL_STATIC);
            return TCL_ERROR;
        }
        // the event bases' interpreter reaches the target tools too
        (void)zpxTclInit(libraryInterp);
    }
    (void)zpxTclInit(interp);
    for (auto &c : jvExtensions)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    std::string root = JvInstallationRoot();
    std::string script = root + "/host/resource/tcl/Jevron.win32.tcl";
    Tcl_SetVar2(libraryInterp, "jvGlobal", "root", root.c_str(), TCL_GLOBAL_ONLY);
    Tcl_Obj *cmd = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj("source", -1));
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(script.c_str(), -1));
    Tcl_IncrRefCount(cmd);
    int code = Tcl_EvalObjEx(libraryInterp, cmd, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(cmd);
    if (code != TCL_OK) {
        Tcl_SetObjResult(interp, Tcl_DuplicateObj(Tcl_GetObjResult(libraryInterp)));
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

extern "C" void _Jevron_Deinit(Tcl_Interp *interp)
{
    for (auto &c : jvExtensions)
        Tcl_DeleteCommand(interp, c.name);
}
