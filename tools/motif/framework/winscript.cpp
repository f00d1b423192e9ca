// The tool's Tcl interpreter: creation, evaluation with the busy animation
// around it, error reports and the exit command.
#include "ui.h"

#include "zpxtcl.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Owns the Tcl interpreter of the user interface and runs all its scripts through a few methods.
// tclInit has to come first: the methods that use the interpreter go through tclCheck, which ends
// the program when there is none. tclEvalWords and tclFmtEval build a script and pass it to
// tclEval, which wraps the run in the busy animation. Errors from there and from tclEvalFile go to
// tclError, which tries the hook, then a Tcl handler, then stderr.
void uiBusyFunc(ClientData data, int busy);
int hBusyProc(ClientData, Tcl_Interp *, int code);

// Quotes the word so that Tcl reads it back as one argument: "open" and "my file" give open {my
// file}. A null or empty word becomes {}, keeping its place among the arguments.
void tclAppendWord(std::string &script, const char *word)
{
    const char *w = word ? word : "";
    int flags = 0;
    int len = Tcl_ScanElement(w, &flags);
    // Tcl_ScanElement gives an upper bound without the closing zero, hence the extra byte; the
    // string is then cut to the length really written.
    std::string quoted(size_t(len) + 1, '\0');
    // A word in the middle of a script: the leading "#" needs no quoting.
    int n = Tcl_ConvertElement(w, quoted.data(), flags | TCL_DONT_QUOTE_HASH);
    quoted.resize(size_t(n));
    if (!script.empty())
        script += ' ';
    script += quoted;
}

int tclReturnStatus(Tcl_Interp *interp, int status)
{
    if (status != 0) {
        Tcl_SetResult(interp, (char *)"ERROR", TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int tclUsage(Tcl_Interp *interp, const char *text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return TCL_ERROR;
}

static int exitCmd(ClientData data, Tcl_Interp *interp, int argc, const char **argv)
{
    auto *ui = static_cast<UserInterface *>(data);
    if (argc > 2)
        return tclUsage(interp, "Usage: exit [exitcode]");
    int code = 0;
    // On a bad number Tcl_GetInt has already left its message in the interpreter, so only the
    // error code is returned.
    if (argc == 2 && Tcl_GetInt(interp, argv[1], &code) != TCL_OK)
        return TCL_ERROR;
    ui->shutdown(SHUTDOWN_USER_REQUEST, code);
}

void UserInterface::tclInit()
{
    if (interp_)
        return;
    interp_ = Tcl_CreateInterp();
    asyncHandler = Tcl_AsyncCreate(hBusyProc, this);
    Tcl_Init(interp_);
    zpxTclInit(interp_);
    zpxTclBusyFuncSet(interp_, uiBusyFunc, static_cast<ClientData>(this));
    // Takes the place of Tcl's built-in exit, so that a script's exit goes through shutdown.
    Tcl_CreateCommand(interp_, "exit", exitCmd, this, nullptr);
}

void UserInterface::tclCheck()
{
    if (!interp_) {
        printf("Error: Attempt to use Tcl without an interpreter.\n");
        fflush(stdout);
        exit(1);
    }
}

const char *UserInterface::appTclPath()
{
    static char path[512];
    // Built on the first call and then kept, so the application's name has to be set before that;
    // "Launch" gives "Launch.tcl".
    if (!path[0])
        snprintf(path, sizeof path, "%s.tcl", nameOrDefault());
    return path;
}

int UserInterface::tclReadStartupFiles()
{
    tclCheck();
    const char *path = appTclPath();
    return path ? tclEvalFile(path) : TCL_OK;
}

int UserInterface::tclEval(const char *script)
{
    asyncAnimationStart();
    tclCheck();
    int code = Tcl_Eval(interp_, script);
    if (code == TCL_ERROR)
        tclError();
    // Reached after a failure as well, so each start of the animation has its end.
    asyncAnimationEnd();
    return code;
}

int UserInterface::tclEvalWords(const char *script, const std::vector<std::string> &words)
{
    std::string s = script ? script : "";
    for (auto &w : words)
        tclAppendWord(s, w.c_str());
    return tclEval(s.c_str());
}

// Arguments are put into the script as they are, and Tcl parses them as part of it; tclEvalWords
// is the one that quotes.
int UserInterface::tclFmtEval(int size, const char *format, ...)
{
    // The text is formatted at its real length; `size` is kept for callers
    // that pass it and no longer bounds anything.
    (void)size;
    va_list ap;
    va_start(ap, format);
    char *text = nullptr;
    int n = vasprintf(&text, format, ap);
    va_end(ap);
    if (n < 0 || !text)
        vmExhausted();
    int code = tclEval(text);
    free(text);
    return code;
}

int UserInterface::tclEvalFile(const char *path)
{
    tclCheck();
    int code = Tcl_EvalFile(interp_, path);
    if (code == TCL_ERROR)
        tclError();
    return code;
}

const char *UserInterface::tclSetVar(const char *name, const char *value, int flags)
{
    tclCheck();
    return Tcl_SetVar(interp_, name, value, flags);
}

const char *UserInterface::tclResult()
{
    tclCheck();
    return Tcl_GetStringResult(interp_);
}

Tcl_Command UserInterface::tclCreateCommand(const char *name, Tcl_CmdProc *proc, ClientData data,
                                            Tcl_CmdDeleteProc *deleteProc)
{
    tclCheck();
    return Tcl_CreateCommand(interp_, name, proc, data, deleteProc);
}

void UserInterface::tclErrorHook(TCL_ERROR_HOOK fn) { errorHook_ = fn; }

void UserInterface::tclError()
{
    // Copied, because running the handler below replaces the interpreter's result.
    std::string result = Tcl_GetStringResult(interp_);
    if (errorHook_) {
        errorHook_(result.c_str());
        return;
    }
    Tcl_CmdInfo info;
    if (Tcl_GetCommandInfo(interp_, "topLevelErrorHandler", &info)) {
        std::string script = "topLevelErrorHandler";
        tclAppendWord(script, result.c_str());
        // If the handler itself fails, the report falls through to stderr rather than getting
        // lost.
        if (Tcl_Eval(interp_, script.c_str()) == TCL_OK)
            return;
    }
    const char *info2 = Tcl_GetVar(interp_, "errorInfo", TCL_GLOBAL_ONLY);
    fprintf(stderr, "%s\n", info2 ? info2 : result.c_str());
    fflush(stderr);
}
