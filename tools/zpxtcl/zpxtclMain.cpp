/*
 * zpxtcl - Tcl's own shell with the tool-exchange bindings.
 *
 * Arguments are those of tclsh: an optional script and its arguments.
 * Interactive sessions prompt "zpxtcl> ". ~/.zorvan/zpxtcl.tcl is sourced
 * at start. exit detaches every handle first; SIGINT makes a running command
 * fail with "interrupted" (at the terminal's prompt it drops the line typed
 * so far and prompts again), SIGQUIT exits (detaching every handle).
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "dorn.h"
#include "zpxtcl.h"

namespace {

Tcl_Interp *mainInterp = nullptr;
Tcl_AsyncHandler interruptAsync = nullptr;
Tcl_AsyncHandler quitAsync = nullptr;
/* Counts SIGINTs, so that the prompt can tell one that came while it
 * waited for a line from one that came while a command ran. */
volatile sig_atomic_t interruptsSeen = 0;
/* Set by SIGINT until the interrupt has been handled: a request that waits
 * for a server's reply gives the wait up on it (dornRecvInterruptFlagSet),
 * so Ctrl-C need not sit out the connection's time-out. */
volatile sig_atomic_t requestInterrupted = 0;

/* Every write of Tcl's standard output passes through a thin layer stacked
 * on it that notes the first one the system refused. A script may catch a
 * failed puts, and commands read from standard input report their errors
 * and go on: either way output was lost, and the run must not end as if it
 * had succeeded. */
Tcl_Channel stdoutTop = nullptr;
int stdoutRefused = 0;   /* errno of the first refused write, 0: none */

Tcl_Channel stdoutBelow() { return Tcl_GetStackedChannel(stdoutTop); }

int checkedOutput(ClientData, const char *buf, int toWrite, int *errorCodePtr)
{
    int n = Tcl_WriteRaw(stdoutBelow(), buf, toWrite);
    if (n < 0) {
        *errorCodePtr = Tcl_GetErrno() != 0 ? Tcl_GetErrno() : EIO;
        if (stdoutRefused == 0)
            stdoutRefused = *errorCodePtr;
    }
    return n;
}

int checkedInput(ClientData, char *, int, int *errorCodePtr)
{
    *errorCodePtr = EINVAL;
    return -1;
}

int checkedClose(ClientData, Tcl_Interp *, int) { return 0; }

int checkedBlockMode(ClientData, int) { return 0; }

void checkedWatch(ClientData, int mask)
{
    Tcl_Channel below = stdoutBelow();
    if (Tcl_DriverWatchProc *w = Tcl_ChannelWatchProc(Tcl_GetChannelType(below)))
        w(Tcl_GetChannelInstanceData(below), mask);
}

int checkedHandle(ClientData, int direction, ClientData *handlePtr)
{
    return Tcl_GetChannelHandle(stdoutBelow(), direction, handlePtr);
}

/* The options of the channel below (a terminal's -mode, say) stay its own. */
int checkedGetOption(ClientData, Tcl_Interp *interp, const char *name, Tcl_DString *ds)
{
    Tcl_Channel below = stdoutBelow();
    if (Tcl_DriverGetOptionProc *g = Tcl_ChannelGetOptionProc(Tcl_GetChannelType(below)))
        return g(Tcl_GetChannelInstanceData(below), interp, name, ds);
    return name == nullptr ? TCL_OK : Tcl_BadChannelOption(interp, name, "");
}

int checkedSetOption(ClientData, Tcl_Interp *interp, const char *name, const char *value)
{
    Tcl_Channel below = stdoutBelow();
    if (Tcl_DriverSetOptionProc *so = Tcl_ChannelSetOptionProc(Tcl_GetChannelType(below)))
        return so(Tcl_GetChannelInstanceData(below), interp, name, value);
    return Tcl_BadChannelOption(interp, name, "");
}

Tcl_ChannelType checkedType = {
    const_cast<char *>("checkedOutput"),
    TCL_CHANNEL_VERSION_5,
    TCL_CLOSE2PROC,
    checkedInput,
    checkedOutput,
    nullptr,
    checkedSetOption,
    checkedGetOption,
    checkedWatch,
    checkedHandle,
    checkedClose,
    checkedBlockMode,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

void stdoutCheckStack(Tcl_Interp *interp)
{
    Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
    if (out != nullptr && (Tcl_GetChannelMode(out) & TCL_WRITABLE))
        stdoutTop = Tcl_StackChannel(interp, &checkedType, nullptr, TCL_WRITABLE, out);
}

/* exit [code]: detaches every handle, then ends the process. */
int exitCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?returnCode?");
        return TCL_ERROR;
    }
    int code = 0;
    if (objc == 2 && Tcl_GetIntFromObj(interp, objv[1], &code) != TCL_OK)
        return TCL_ERROR;
    Tcl_Eval(interp, "zpxToolDetach -all");
    /* What the script printed and Tcl still holds must reach the output
     * before we end; when it cannot, the run has failed. */
    Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
    bool lost = false;
    if (out != nullptr && Tcl_Flush(out) != TCL_OK)
        lost = dornStdoutLost(stdoutRefused != 0 ? stdoutRefused : Tcl_GetErrno()) != 0;
    else if (stdoutRefused != 0)
        lost = dornStdoutLost(stdoutRefused) != 0;
    if (dornStdoutCheck() != 0)
        lost = true;
    if (lost && code == 0)
        code = 1;
    Tcl_Exit(code);
    return TCL_OK;
}

int interruptProc(ClientData, Tcl_Interp *interp, int code)
{
    requestInterrupted = 0;
    if (interp == nullptr)
        return code;   /* at the prompt: nothing runs that could fail */
    Tcl_SetResult(interp, const_cast<char *>("interrupted"), TCL_STATIC);
    return TCL_ERROR;
}

int quitProc(ClientData, Tcl_Interp *interp, int code)
{
    Tcl_Interp *in = interp != nullptr ? interp : mainInterp;
    if (in != nullptr)
        Tcl_Eval(in, "exit");
    Tcl_Exit(0);
    return code;
}

/* The handlers only mark the asynchronous handler; Tcl runs it at the next
 * safe point. */
void onSignal(int sig)
{
    int saved = errno;
    if (sig == SIGINT) {
        interruptsSeen = interruptsSeen + 1;
        requestInterrupted = 1;
    }
    Tcl_AsyncMark(sig == SIGINT ? interruptAsync : quitAsync);
    errno = saved;
}

/* HOME without one trailing "/" or "\", then "/.zorvan/zpxtcl.tcl". */
std::string startupFile()
{
    const char *home = getenv("HOME");
    if (home == nullptr)
        return "";
    std::string h = home;
    if (!h.empty() && (h.back() == '/' || h.back() == '\\'))
        h.pop_back();
    return h + "/.zorvan/zpxtcl.tcl";
}

int appInit(Tcl_Interp *interp)
{
    mainInterp = interp;
    if (zpxTclInit(interp) != TCL_OK)
        return TCL_ERROR;
    if (Tcl_Init(interp) != TCL_OK)
        return TCL_ERROR;
    /* Scripts that ask for the package find it already here. */
    if (Tcl_PkgProvide(interp, ZPXTCL_PACKAGE, ZPXTCL_VERSION) != TCL_OK)
        return TCL_ERROR;
    Tcl_SetVar(interp, "tcl_prompt1", "puts -nonewline \"zpxtcl> \"", TCL_GLOBAL_ONLY);
    Tcl_CreateObjCommand(interp, "exit", exitCmd, nullptr, nullptr);
    stdoutCheckStack(interp);

    interruptAsync = Tcl_AsyncCreate(interruptProc, nullptr);
    quitAsync = Tcl_AsyncCreate(quitProc, nullptr);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
    dornRecvInterruptFlagSet(&requestInterrupted);

    std::string file = startupFile();
    if (!file.empty() && access(file.c_str(), R_OK) == 0 &&
        Tcl_EvalFile(interp, file.c_str()) != TCL_OK) {
        /* Tcl's shell prints the result alone: say which file failed, and
         * where, or the user is left to guess that it was his start-up
         * file at all. */
        std::string msg = Tcl_GetStringResult(interp);
        msg += "\n    (file \"" + file + "\" line " + std::to_string(Tcl_GetErrorLine(interp)) + ")";
        Tcl_SetObjResult(interp, Tcl_NewStringObj(msg.c_str(), -1));
        return TCL_ERROR;
    }
    return TCL_OK;
}

/* A mark that came after the last safe point of a command (or while the
 * prompt waited) is handled here, with no command to fail: else it would
 * fail the next command the user types. A quit still ends the shell. */
void asyncSettle()
{
    if (Tcl_AsyncReady())
        Tcl_AsyncInvoke(nullptr, TCL_OK);
}

void promptShow(Tcl_Interp *interp, bool continued)
{
    Tcl_Obj *prompt = Tcl_GetVar2Ex(interp, continued ? "tcl_prompt2" : "tcl_prompt1", nullptr, TCL_GLOBAL_ONLY);
    if (prompt != nullptr && Tcl_EvalObjEx(interp, prompt, TCL_EVAL_GLOBAL) != TCL_OK) {
        Tcl_Channel err = Tcl_GetStdChannel(TCL_STDERR);
        if (err != nullptr) {
            Tcl_WriteObj(err, Tcl_GetObjResult(interp));
            Tcl_WriteChars(err, "\n    (script that generates prompt)\n", -1);
            Tcl_Flush(err);
        }
    }
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT))
        Tcl_Flush(out);
}

/* What the command answered, as Tcl's shell shows it: an error on standard
 * error, a result on standard output. */
void resultShow(Tcl_Interp *interp, int code)
{
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    Tcl_Channel ch = Tcl_GetStdChannel(code == TCL_OK ? TCL_STDOUT : TCL_STDERR);
    if (ch == nullptr || (code == TCL_OK && Tcl_GetCharLength(result) == 0))
        return;
    Tcl_WriteObj(ch, result);
    Tcl_WriteChars(ch, "\n", 1);
    Tcl_Flush(ch);
}

enum class LineRead { line, interrupted, end };

/* One line of standard input into line. The channel is read without
 * blocking and the wait is a poll of our own: Tcl's own read waits through
 * a signal, and Ctrl-C at the prompt must come back to the prompt. The
 * channel stays the one scripts read, buffer and all. */
LineRead lineRead(Tcl_Channel in, Tcl_Obj *line, sig_atomic_t interruptsBefore)
{
    Tcl_SetChannelOption(nullptr, in, "-blocking", "0");
    LineRead how = LineRead::end;
    for (;;) {
        if (interruptsSeen != interruptsBefore) {
            how = LineRead::interrupted;
            break;
        }
        if (Tcl_GetsObj(in, line) >= 0) {
            how = LineRead::line;
            break;
        }
        if (!Tcl_InputBlocked(in))
            break;   /* the end of the input, or an error reading it */
        struct pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            break;
    }
    Tcl_SetChannelOption(nullptr, in, "-blocking", "1");
    return how;
}

/* The interactive shell on a terminal. Tcl's own loop keeps an unfinished
 * command across Ctrl-C, so that the lines typed next went on into it;
 * here Ctrl-C at the prompt drops what was typed and prompts again, as a
 * shell does, and Ctrl-C while a command runs fails that command. */
void interactiveLoop(Tcl_Interp *interp)
{
    Tcl_Channel in = Tcl_GetStdChannel(TCL_STDIN);
    Tcl_Obj *command = Tcl_NewObj();
    Tcl_IncrRefCount(command);
    bool continued = false;
    while (in != nullptr) {
        asyncSettle();
        promptShow(interp, continued);
        sig_atomic_t before = interruptsSeen;
        Tcl_Obj *line = Tcl_NewObj();
        Tcl_IncrRefCount(line);
        LineRead how = lineRead(in, line, before);
        if (how == LineRead::interrupted) {
            Tcl_DecrRefCount(line);
            Tcl_SetObjLength(command, 0);
            continued = false;
            if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT))
                Tcl_WriteChars(out, "\n", 1);
            continue;
        }
        if (how == LineRead::end) {
            Tcl_DecrRefCount(line);
            break;
        }
        Tcl_AppendObjToObj(command, line);
        Tcl_AppendToObj(command, "\n", 1);
        Tcl_DecrRefCount(line);
        if (!Tcl_CommandComplete(Tcl_GetString(command))) {
            continued = true;
            continue;
        }
        continued = false;
        Tcl_Obj *run = command;
        command = Tcl_NewObj();
        Tcl_IncrRefCount(command);
        int code = Tcl_RecordAndEvalObj(interp, run, TCL_EVAL_GLOBAL);
        Tcl_DecrRefCount(run);
        resultShow(interp, code);
    }
    Tcl_DecrRefCount(command);
    Tcl_Eval(interp, "exit");
}

/* Tcl's own start for the terminal's case: the variables a script sees,
 * then the shell's initialisation, then the loop above. */
int interactiveMain(char *argv0)
{
    Tcl_FindExecutable(argv0);
    Tcl_Interp *interp = Tcl_CreateInterp();
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj(argv0, -1), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(0), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv", nullptr, Tcl_NewObj(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "tcl_interactive", nullptr, Tcl_NewIntObj(1), TCL_GLOBAL_ONLY);
    if (appInit(interp) != TCL_OK) {
        Tcl_Channel err = Tcl_GetStdChannel(TCL_STDERR);
        if (err != nullptr) {
            Tcl_WriteChars(err, "application-specific initialization failed: ", -1);
            Tcl_WriteObj(err, Tcl_GetObjResult(interp));
            Tcl_WriteChars(err, "\n", 1);
            Tcl_Flush(err);
        }
    }
    interactiveLoop(interp);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    /* Only the first word asks for help: later words belong to the script. */
    if (argc >= 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-help") || !strcmp(argv[1], "--help"))) {
        fputs("usage: zpxtcl [script [arguments...]]\n"
              "  Tcl's shell with the tool-exchange commands: without a script an\n"
              "  interactive shell (prompt \"zpxtcl> \"), else the script is run as\n"
              "  tclsh runs it. ~/.zorvan/zpxtcl.tcl is sourced at start.\n"
              "  ZORVAN_REGISTRY and ZORVAN_REGISTRY_PORT name the registry;\n"
              "  ZORVAN_BASE the installation (default: the one zpxtcl runs from).\n",
              stdout);
        return dornStdoutCheck();
    }
    /* Scripts (zpxPath, $env(ZORVAN_BASE)) and the error names then find
     * the installation this shell belongs to. */
    dornInstallRootExport();
    if (argc == 1 && isatty(STDIN_FILENO))
        return interactiveMain(argv[0]);
    Tcl_Main(argc, argv, appInit);
    return 0;
}
