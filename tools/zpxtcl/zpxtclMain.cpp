/*
 * zpxtcl - Tcl's own shell with the tool-exchange bindings.
 *
 * Arguments are those of tclsh: an optional script and its arguments.
 * Interactive sessions prompt "zpxtcl> ". ~/.zorvan/zpxtcl.tcl is sourced
 * at start. exit detaches every handle first; SIGINT makes a running command
 * fail with "interrupted", SIGQUIT exits (detaching every handle).
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dorn.h"
#include "zpxtcl.h"

namespace {

Tcl_Interp *mainInterp = nullptr;
Tcl_AsyncHandler interruptAsync = nullptr;
Tcl_AsyncHandler quitAsync = nullptr;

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
    if (out != nullptr && Tcl_Flush(out) != TCL_OK && dornStdoutLost(Tcl_GetErrno()) != 0 && code == 0)
        code = 1;
    if (dornStdoutCheck() != 0 && code == 0)
        code = 1;
    Tcl_Exit(code);
    return TCL_OK;
}

int interruptProc(ClientData, Tcl_Interp *interp, int code)
{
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

    interruptAsync = Tcl_AsyncCreate(interruptProc, nullptr);
    quitAsync = Tcl_AsyncCreate(quitProc, nullptr);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);

    std::string file = startupFile();
    if (!file.empty() && access(file.c_str(), R_OK) == 0 &&
        Tcl_EvalFile(interp, file.c_str()) != TCL_OK)
        return TCL_ERROR;
    return TCL_OK;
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
    Tcl_Main(argc, argv, appInit);
    return 0;
}
