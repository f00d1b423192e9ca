/*
 * Package initialisation of the tool-exchange bindings: the whole command
 * set for one interpreter, the "Zpxtcl" package entries, the error text
 * shared by every command, and execl.
 */
#include "zpxtclInt.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "dorn.h"

namespace {

/* Set once an error-name file has been sourced into an interpreter. */
std::atomic<bool> errorDbLoaded{false};

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

int execlCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    const char *argv0 = nullptr;
    int i = 1;
    if (argc > 2 && strcmp(argv[1], "-argv0") == 0) {
        argv0 = argv[2];
        i = 3;
    }
    if (argc - i < 1 || argc - i > 2) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "wrong arguments:", argv[0], " ?-argv0 argv0? prog ?argList?",
                         (char *)nullptr);
        return TCL_ERROR;
    }
    int nArgs = 0;
    const char **args = nullptr;
    if (argc - i == 2 && Tcl_SplitList(interp, argv[i + 1], &nArgs, &args) != TCL_OK)
        return TCL_ERROR;
    Tcl_DString native;
    Tcl_DStringInit(&native);
    const char *prog = Tcl_TranslateFileName(interp, argv[i], &native);
    if (prog == nullptr) {
        if (args)
            Tcl_Free(reinterpret_cast<char *>(args));
        return TCL_ERROR;
    }
    std::vector<char *> vec;
    vec.push_back(const_cast<char *>(argv0 ? argv0 : argv[i]));
    for (int k = 0; k < nArgs; k++)
        vec.push_back(const_cast<char *>(args[k]));
    vec.push_back(nullptr);
    /* What Tcl still holds for the standard channels goes out first. */
    for (int c : {TCL_STDOUT, TCL_STDERR}) {
        Tcl_Channel ch = Tcl_GetStdChannel(c);
        if (ch != nullptr)
            Tcl_Flush(ch);
    }
    execvp(prog, vec.data());
    int err = errno;
    Tcl_DStringFree(&native);
    if (args)
        Tcl_Free(reinterpret_cast<char *>(args));
    Tcl_SetErrno(err);
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "couldn't execute \"", argv[i], "\": ", Tcl_PosixError(interp),
                     (char *)nullptr);
    return TCL_ERROR;
}

/* Sources the error-name file of the installation, when there is one. */
void errorDbLoad(Tcl_Interp *interp)
{
    const char *base = dornInstallRoot();
    if (base == nullptr)
        return;
    std::string path = std::string(base) + "/host/resource/tcl/zpxerrdb.tcl";
    if (access(path.c_str(), R_OK) != 0)
        return;
    if (Tcl_EvalFile(interp, path.c_str()) == TCL_OK)
        errorDbLoaded = true;
    Tcl_ResetResult(interp);
}

}  // namespace

extern "C" const char *zpxTclErrorString(Tcl_Interp *interp, uint32_t code)
{
    static thread_local char buf[512];
    if (errorDbLoaded && interp != nullptr) {
        char index[32];
        snprintf(index, sizeof index, "0x%x", code);
        const char *name = Tcl_GetVar2(interp, "zpxError", index, TCL_GLOBAL_ONLY);
        if (name != nullptr) {
            snprintf(buf, sizeof buf, "ZPX Error %#x (%s)", code, name);
            return buf;
        }
    }
    if (code <= 999) {
        snprintf(buf, sizeof buf, "ZPX Error %#x (%s)", code, Tcl_ErrnoMsg(static_cast<int>(code)));
        return buf;
    }
    snprintf(buf, sizeof buf, "ZPX Error %#x", code);
    return buf;
}

extern "C" const char *zpxTclConnErrorString(Tcl_Interp *interp, ZPX_CONN conn, uint32_t code)
{
    static thread_local std::string text;
    text = zpxTclErrorString(interp, code);
    // the server's reason, when it gave one (a module refused, say)
    const char *said = conn != nullptr && zpxErrIsServers(code) ? zpxErrTextGet(conn) : "";
    if (said != nullptr && said[0] != '\0')
        text = text + ": " + said;
    return text.c_str();
}

extern "C" int zpxTclInit(Tcl_Interp *interp)
{
#ifdef USE_TCL_STUBS
    /* The shared library reaches Tcl through the stubs table; a program
     * that links Tcl and calls us directly has not set it up. */
    if (tclStubsPtr == nullptr && Tcl_InitStubs(interp, "8.6", 0) == nullptr)
        return TCL_ERROR;
#endif
    static const struct {
        const char *name;
        Tcl_CmdProc *proc;
    } own[] = {
        {"execl", execlCmd},
    };
    memBlockCommandsAdd(interp);
    zpxTclDornCommandsAdd(interp);
    zpxTclCommCommandsAdd(interp);
    zpxTclExtraCommandsAdd(interp);
    for (const auto &c : own)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    zpxTclAddCommands(interp);
    errorDbLoad(interp);
    if (hzpxContextAttach(interp) != TCL_OK)
        return TCL_ERROR;
    Tcl_Eval(interp, "fconfigure stdout -buffering none");
    Tcl_ResetResult(interp);
    return TCL_OK;
}

extern "C" int Zpxtcl_Init(Tcl_Interp *interp)
{
#ifdef USE_TCL_STUBS
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr)
        return TCL_ERROR;
#endif
    if (Tcl_PkgProvide(interp, ZPXTCL_PACKAGE, ZPXTCL_VERSION) != TCL_OK)
        return TCL_ERROR;
    return zpxTclInit(interp);
}

extern "C" int Zpxtcl_SafeInit(Tcl_Interp *interp)
{
    fputs("begin safe init\n", stderr);
    if (getenv("ZPX_PLUGIN_SAFE") != nullptr)
        return Zpxtcl_Init(interp);
#ifdef USE_TCL_STUBS
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr)
        return TCL_ERROR;
#endif
    setResult(interp, "Zpxtcl extension is not considered safe");
    return TCL_ERROR;
}
