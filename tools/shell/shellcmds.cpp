// The target shell's own Tcl commands: exit and restart, background loads
// and their progress, events with their data, typed-ahead input, history,
// prompt, C expressions from Tcl, host strings and demangling.
#include "editor.h"
#include "shell.h"

// glibc declares basename already; libiberty would declare it again.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarlo {
namespace {

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

int usage(Tcl_Interp *interp, const char *text)
{
    setResult(interp, text);
    return TCL_ERROR;
}

int demangleCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 3 || argc > 4)
        return usage(interp, "usage: demangle <style> <symbol> <mode>");
    int mode = 2;
    if (argc == 4 && Tcl_GetInt(interp, argv[3], &mode) != TCL_OK)
        return TCL_ERROR;
    if (mode < 0 || mode > 2)
        return usage(interp, "unknown demangling mode (must be 0 for none, 1 for half or 2 for "
                             "full demangling)\n");
    if (mode == 0) {
        setResult(interp, argv[2]);
        return TCL_OK;
    }
    if (strcmp(argv[1], "gnu") != 0 && strcmp(argv[1], "arm") != 0)
        return usage(interp, "unknown demangling style");
    // Both styles are read with today's scheme, as the target server does:
    // the old ones no longer exist in the demangler.
    // The target's leading symbol character is not part of the name.
    const char *name = argv[2];
    char *lead = sh.cpuType > 0 ? zpxCpuInfoGet((uint32_t)sh.cpuType, 2) : nullptr;
    if (lead != nullptr && lead[0] != '\0' && name[0] == lead[0])
        name++;
    free(lead);
    int options = DMGL_GNU_V3 | (mode == 2 ? DMGL_PARAMS | DMGL_ANSI : 0);
    char *d = cplus_demangle(name, options);
    setResult(interp, d != nullptr ? d : argv[2]);
    free(d);
    return TCL_OK;
}

// "exit" and "exitNow": [-i] [status].
int exitCommon(Tcl_Interp *interp, int argc, const char **argv, bool cleanup)
{
    int i = 1;
    bool keepHistory = true;
    if (argc > 1 && strncmp(argv[1], "-i", 2) == 0) {
        keepHistory = false;
        i = 2;
    }
    int status = 0;
    if (i < argc && Tcl_GetInt(interp, argv[i], &status) != TCL_OK)
        return TCL_ERROR;
    shellExit(status, keepHistory, cleanup && keepHistory);
}

int exitCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return exitCommon(interp, argc, argv, true);
}

int exitNowCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return exitCommon(interp, argc, argv, false);
}

int ldCancelCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    int rc = zpxObjModuleLoadCancel(sh.conn);
    loadInterruptSet(false);
    setResult(interp, "OK");
    return rc != 0 ? TCL_ERROR : TCL_OK;
}

int ldStartCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "usage: ldStart <locate> <flags> <fileName>\n",
                         "\t<locate> : -ts for target server visible file, ",
                         "-t for target visible file\n", "\t<flags> : the load flags\n",
                         "\t<fileName> : name of file to load", (char *)nullptr);
        return TCL_ERROR;
    }
    int flags;
    if (Tcl_GetInt(nullptr, argv[2], &flags) != TCL_OK)
        return usage(interp, "ERROR");
    ZPX_LD_M_FILE_DESC d{};
    d.filename = const_cast<char *>(argv[3]);
    d.loadFlag = (uint32_t)flags;
    d.moduleId = strcmp(argv[1], "-ts") == 0 ? 1 : 0;
    loadInterruptSet(true);
    if (zpxObjModuleLoadStart(sh.conn, &d) != 0) {
        loadInterruptSet(false);
        return usage(interp, zpxTclConnErrorString(interp, sh.conn, zpxErrGet(sh.conn)));
    }
    setResult(interp, "OK");
    return TCL_OK;
}

int ldStatusGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc > 1) {
        Tcl_AppendResult(interp, "usage: ldStatsuGet", (char *)nullptr);
        return TCL_ERROR;
    }
    if (sh.loadBreak) {
        sh.loadBreak = 0;
        setResult(interp, "BREAK");
        return TCL_OK;
    }
    ZPX_LOAD_REPORT *r = zpxObjModuleLoadProgressReport(sh.conn);
    if (r == nullptr) {
        // the server's reason (a module refused, say) follows the code
        std::string text = std::string("ERROR {") +
                           zpxTclConnErrorString(interp, sh.conn, zpxErrGet(sh.conn)) + "}";
        setResult(interp, text.c_str());
        return TCL_OK;
    }
    char buf[128];
    if (r->loadState == 0) {
        snprintf(buf, sizeof buf, "PROGRESS %i %i %i", r->progress[0], r->progress[1],
                 r->progress[2]);
        setResult(interp, buf);
    } else {
        const ZPX_LD_M_FILE_DESC &f = r->fileDesc;
        uint32_t addr[3] = {};
        for (uint32_t i = 0; i < 3 && i < f.nSections; i++)
            addr[i] = f.section[i].addr;
        snprintf(buf, sizeof buf, "DONE %#x %#x %#x %#x", f.moduleId, addr[0], addr[1], addr[2]);
        std::string text = buf;
        for (ZPX_SYMBOL *s = f.undefSymList.pSymbol; s; s = s->next)
            text += std::string("\n") + (s->name ? s->name : "");
        setResult(interp, text.c_str());
        loadInterruptSet(false);
    }
    zpxResultFree(sh.conn, r);
    return TCL_OK;
}

int shAsyncEventGetCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    ZPX_EVENT_DESC *e = zpxAsyncEventGet(sh.conn);
    Tcl_ResetResult(interp);
    if (e == nullptr) {
        // No event and no server are not the same answer: a call waiting
        // for its return event would wait for ever on a server that ended.
        // The error code lets the prompt's poll keep quiet about it (the
        // next line that needs the server says so).
        if (serverGone()) {
            std::string text = "no connection to the target server " + sh.serverName;
            setResult(interp, text.c_str());
            Tcl_SetErrorCode(interp, "TARLO", "SERVER_LOST", (char *)nullptr);
            return TCL_ERROR;
        }
        return TCL_OK;
    }
    std::string text = e->event ? e->event : "";
    if (e->addlDataLen != 0 && e->addlData != nullptr) {
        const char *name =
            memBlockCreateFromData(sh.targetLittle > 0, e->addlData, (int)e->addlDataLen);
        if (name == nullptr) {
            zpxResultFree(sh.conn, e);
            return usage(interp, "unable to create Tcl memory block");
        }
        text += " ";
        text += name;
    }
    zpxResultFree(sh.conn, e);
    setResult(interp, text.c_str());
    return TCL_OK;
}

int shInputCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1)
        return usage(interp, "usage: shInput");
    Tcl_ResetResult(interp);
    int waiting = 0;
    if (!isatty(0) || ioctl(0, FIONREAD, &waiting) != 0 || waiting <= 0)
        return TCL_OK;
    char buf[257];
    ssize_t n = read(0, buf, waiting < 256 ? waiting : 256);
    if (n > 0) {
        buf[n] = '\0';
        setResult(interp, buf);
    }
    return TCL_OK;
}

int shInputToVioCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, "usage: shInputToVio vioChannel");
    int channel;
    if (Tcl_GetInt(interp, argv[1], &channel) != TCL_OK)
        return TCL_ERROR;
    Tcl_ResetResult(interp);
    if (!isatty(0) || sh.editor == nullptr)
        return TCL_OK;
    char buf[kLineMax + 2];
    int n = led_line_to_vio(sh.editor, buf, sizeof buf);
    if (n > 0 && zpxVioWrite(sh.conn, (uint32_t)channel, buf, (uint32_t)n) != 0)
        return usage(interp, zpxTclErrorString(interp, zpxErrGet(sh.conn)));
    return TCL_OK;
}

int shHistoryCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 2)
        return usage(interp, "usage: shHistory [size]");
    int size = 0;
    if (argc == 2 && Tcl_GetInt(interp, argv[1], &size) != TCL_OK)
        return TCL_ERROR;
    Tcl_ResetResult(interp);
    if (sh.editor == nullptr) {
        if (size == 0)
            return usage(interp, "no history: standard input is not a terminal");
        return TCL_OK;
    }
    interpreter_stdout_flush();
    led_control(sh.editor, -1, -1, size < 0 ? 0 : size);
    return TCL_OK;
}

int shParseCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2)
        return usage(interp, "usage: shParse arg...");
    char *line = Tcl_Concat(argc - 1, argv + 1);
    int saved = interpreter_print_get();
    interpreter_print_set(0);
    int status = -1;
    interpreter_eval_line(line, -1, -1, -1, &status);
    interpreter_print_set(saved);
    Tcl_Free(line);
    char buf[32];
    snprintf(buf, sizeof buf, "%d", status);
    setResult(interp, buf);
    return TCL_OK;
}

int shPromptSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, "usage: shPromptSet prompt");
    c_prompt_set(argv[1]);
    if (!sh.tclMode)
        prompt_set(c_prompt_get());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

void endOnSignal(int)
{
    _exit(0);
}

int shRestartCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    signal(SIGINT, endOnSignal);
    signal(SIGHUP, endOnSignal);
    signal(SIGTERM, endOnSignal);
    terminalRestore();
    // Saved before the cleanup: the user's shCleanup may wait (on a server
    // that is gone, say), and CTRL+C then ends the shell at once; the
    // history must not be lost with it.
    led_history_save(sh.editor);
    zpxAsyncNotifyDisable(sh.conn);
    if (Tcl_Eval(interp, kCleanupScript) != TCL_OK)
        fprintf(stderr, "%s\n", Tcl_GetStringResult(interp));
    interpreter_stdout_flush();
    struct rlimit rl;
    int limit = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
                    ? (int)rl.rlim_cur : 256;
    for (int fd = 3; fd < limit; fd++)
        close(fd);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    std::vector<char *> args;
    for (auto &a : sh.argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv("/proc/self/exe", args.data());
    execvp(args[0], args.data());
    std::string why = std::string("cannot run the shell again: ") + strerror(errno);
    return usage(interp, why.c_str());
}

int stringGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2)
        return usage(interp, "usage: stringGet address");
    Tcl_WideInt w;
    Tcl_Obj *word = Tcl_NewStringObj(argv[1], -1);
    Tcl_IncrRefCount(word);
    int rc = Tcl_GetWideIntFromObj(nullptr, word, &w);
    Tcl_DecrRefCount(word);
    if (rc == TCL_OK) {
        const char *s = hostStringGet((uint32_t)w);
        setResult(interp, s != nullptr ? s : argv[1]);
        return TCL_OK;
    }
    setResult(interp, argv[1]);
    return TCL_OK;
}

}  // namespace

int shellCommandsAdd(Tcl_Interp *interp)
{
    static const struct {
        const char *name;
        Tcl_CmdProc *proc;
    } cmds[] = {
        {"demangle", demangleCmd},       {"exit", exitCmd},
        {"exitNow", exitNowCmd},         {"ldCancel", ldCancelCmd},
        {"ldStart", ldStartCmd},         {"ldStatusGet", ldStatusGetCmd},
        {"shAsyncEventGet", shAsyncEventGetCmd}, {"shInput", shInputCmd},
        {"shInputToVio", shInputToVioCmd}, {"shHistory", shHistoryCmd},
        {"shParse", shParseCmd},         {"shPromptSet", shPromptSetCmd},
        {"shRestart", shRestartCmd},     {"stringGet", stringGetCmd},
    };
    for (const auto &c : cmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tarlo
