/*
 * zpxextra - request commands that do not fit the command table: symbol
 * lists and disassembly (which come back in batches), the server's request
 * logs, and object-module loads (whole, or started in the background and
 * polled).
 */
#include "zpxtclInt.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

/* The common start of a hand-written request command: the options and the
 * connection. */
struct Request {
    HZPX_ENTRY *entry = nullptr;
    int timeoutMs = 0;
    const char *errVar = nullptr;
    int argc = 0;            /* the command's own words */
    const char **argv = nullptr;
};

int requestStart(Tcl_Interp *interp, int argc, const char **argv, Request *r);

/* The start of a request command that takes no words of its own. */
int requestStartBare(Tcl_Interp *interp, int argc, const char **argv, const char *usage,
                     Request *r)
{
    if (requestStart(interp, argc, argv, r) != TCL_OK)
        return TCL_ERROR;
    if (r->argc != 0) {
        Tcl_SetResult(interp, const_cast<char *>(usage), TCL_STATIC);
        return TCL_ERROR;
    }
    return TCL_OK;
}

int requestStart(Tcl_Interp *interp, int argc, const char **argv, Request *r)
{
    int taken = zpxTclGenericArgs(interp, argv[0], argc - 1, argv + 1, &r->entry, &r->timeoutMs,
                                  &r->errVar);
    if (taken < 0)
        return TCL_ERROR;
    r->argc = argc - 1 - taken;
    r->argv = argv + 1 + taken;
    if (r->errVar != nullptr && Tcl_SetVar(interp, r->errVar, "", TCL_LEAVE_ERR_MSG) == nullptr)
        return TCL_ERROR;
    return TCL_OK;
}

/* An exchange with the request's time-out and the busy call-back around
 * it; the connection's own time-out is restored. */
uint32_t exchange(Tcl_Interp *interp, const Request &r, int proc, void *in, void *out,
                  bool useTimeout = true)
{
    ZPX_CONN conn = r.entry->conn;
    int saved = zpxTclTimeoutGet(conn);
    if (useTimeout)
        zpxTclTimeoutSet(conn, r.timeoutMs);
    zpxTclBusy(interp, 1);
    uint32_t err = zpxTclExchange(conn, proc, in, out);
    zpxTclBusy(interp, 0);
    zpxTclTimeoutSet(conn, saved);
    return err;
}

/* The same around a direct call of the client library: the busy call-back,
 * and the request's time-out when it is to count. */
struct DirectCall {
    Tcl_Interp *interp;
    ZPX_CONN conn;
    int saved;
    DirectCall(Tcl_Interp *i, const Request &r, bool useTimeout)
        : interp(i), conn(r.entry->conn), saved(zpxTclTimeoutGet(conn))
    {
        if (useTimeout)
            zpxTclTimeoutSet(conn, r.timeoutMs);
        zpxTclBusy(interp, 1);
    }
    ~DirectCall()
    {
        zpxTclBusy(interp, 0);
        zpxTclTimeoutSet(conn, saved);
    }
};

/* A failed request: the error variable when there is one, else the
 * handle's last error as a Tcl error. */
int requestFail(Tcl_Interp *interp, const Request &r, uint32_t err)
{
    zpxTclErrDispatch(r.entry->conn, err);
    const char *text = zpxTclConnErrorString(interp, r.entry->conn, zpxTclLastError(r.entry->conn));
    if (r.errVar != nullptr) {
        std::string copy(text);
        Tcl_ResetResult(interp);
        return Tcl_SetVar(interp, r.errVar, copy.c_str(), TCL_LEAVE_ERR_MSG) ? TCL_OK : TCL_ERROR;
    }
    setResult(interp, text);
    return TCL_ERROR;
}

/* ---- symbol lists ---------------------------------------------------------- */

const char symListUsage[] =
    "usage: zpxSymListGet {{-module nameOrId | -moduleId modId | -moduleName modName} [-unknown] "
    "| -name name | -value value}";

int symListGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Request r;
    if (requestStart(interp, argc, argv, &r) != TCL_OK)
        return TCL_ERROR;
    if (r.argc < 2) {
        setResult(interp, symListUsage);
        return TCL_ERROR;
    }
    const char *name = nullptr;
    const char *moduleName = nullptr;
    uint32_t moduleId = 0;
    bool byId = false, byName = false, unknown = false, byValue = false;
    uint32_t value = 0;
    for (int i = 0; i < r.argc;) {
        const char *w = r.argv[i];
        if (strcmp(w, "-unknown") == 0) {
            unknown = true;
            i++;
            continue;
        }
        if (i + 1 >= r.argc) {
            setResult(interp, symListUsage);
            return TCL_ERROR;
        }
        const char *v = r.argv[i + 1];
        if (strcmp(w, "-module") == 0) {
            if (zpxTclModuleIdWord(v, &moduleId)) {
                byId = true;
                byName = false;
            } else {
                moduleName = v;
                byName = true;
                byId = false;
            }
        } else if (strcmp(w, "-moduleName") == 0) {
            moduleName = v;
            byName = true;
            byId = false;
        } else if (strcmp(w, "-moduleId") == 0) {
            if (zpxTclU32Get(interp, v, &moduleId) != TCL_OK)
                return TCL_ERROR;
            byId = true;
            byName = false;
        } else if (strcmp(w, "-name") == 0) {
            name = v;
            byValue = false;
        } else if (strcmp(w, "-value") == 0) {
            if (zpxTclU32Get(interp, v, &value) != TCL_OK)
                return TCL_ERROR;
            byValue = true;
            name = nullptr;
        } else {
            setResult(interp, symListUsage);
            return TCL_ERROR;
        }
        i += 2;
    }
    ZPX_CONN conn = r.entry->conn;
    ZPX_SYM_LIST *list;
    {
        DirectCall call(interp, r, false);
        list = byName ? zpxSymListByModuleNameGet(conn, moduleName, name, byValue ? value : 0,
                                                  unknown)
                      : zpxSymListByModuleIdGet(conn, byId ? moduleId : 0, name,
                                                byValue ? value : 0, unknown);
    }
    if (list == nullptr)
        return requestFail(interp, r, zpxErrGet(conn));
    std::string out;
    for (ZPX_SYMBOL *s = list->pSymbol; s != nullptr; s = s->next) {
        if (s != list->pSymbol)
            out += '\n';
        if (unknown) {
            out += s->name ? s->name : "";
            continue;
        }
        char buf[96];
        snprintf(buf, sizeof buf, " %#x %#x %#x %d ", s->value, s->type, s->symTblId, s->group);
        out += '{';
        out += s->name ? s->name : "";
        out += buf;
        out += (s->moduleName && s->moduleName[0]) ? s->moduleName : "\"\"";
        out += '}';
    }
    zpxResultFree(conn, list);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), static_cast<int>(out.size())));
    return TCL_OK;
}

/* ---- disassembly ------------------------------------------------------------ */

int memDisassembleCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] =
        "usage: zpxMemDisassemble [-address] [-opcodes] [-hex] startAddr [nInst [endAddr]]";
    Request r;
    if (requestStart(interp, argc, argv, &r) != TCL_OK)
        return TCL_ERROR;
    BOOL32 printAddr = 0, printOpcodes = 0, hexAddr = 0;
    TGT_ADDR_T startAddr = 0, endAddr = 0;
    uint32_t nInst = 10;
    int i = 0;
    while (r.argc - i >= 2) {
        if (strcmp(r.argv[i], "-address") == 0)
            printAddr = 1;
        else if (strcmp(r.argv[i], "-opcodes") == 0)
            printOpcodes = 1;
        else if (strcmp(r.argv[i], "-hex") == 0)
            hexAddr = 1;
        else
            break;
        i++;
    }
    int rest = r.argc - i;
    if (r.argc < 1 || r.argc > 6 || rest < 1 || rest > 3) {
        setResult(interp, usage);
        return TCL_ERROR;
    }
    if (zpxTclU32Get(interp, r.argv[i], &startAddr) != TCL_OK)
        return TCL_ERROR;
    if (rest == 2 && zpxTclU32Get(interp, r.argv[i + 1], &nInst) != TCL_OK)
        return TCL_ERROR;
    if (rest == 3) {
        nInst = 0;
        if (zpxTclU32Get(interp, r.argv[i + 2], &endAddr) != TCL_OK)
            return TCL_ERROR;
    }
    ZPX_CONN conn = r.entry->conn;
    char *text;
    {
        DirectCall call(interp, r, true);
        text = zpxMemDisassemble(conn, startAddr, nInst, endAddr, printAddr, printOpcodes, hexAddr);
    }
    if (text == nullptr)
        return requestFail(interp, r, zpxErrGet(conn));
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    zpxResultFree(conn, text);
    return TCL_OK;
}

/* ---- request logs ------------------------------------------------------------ */

const char loggingUsage[] =
    "usage: zpxLogging {<zpx> {{<on> filename [maxSize] [regExp]} | <off>}} | {<zdb> {{<on> "
    "filename [maxSize]} | <off>}} | {<all> <off>}";

std::string upper(const char *s)
{
    std::string u(s);
    for (char &c : u)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return u;
}

/* A size word as the decimal number sent. */
bool sizeWord(const char *w, std::string *out)
{
    int v;
    if (Tcl_GetInt(nullptr, w, &v) != TCL_OK)
        return false;
    *out = std::to_string(v);
    return true;
}

int loggingCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Request r;
    if (requestStart(interp, argc, argv, &r) != TCL_OK)
        return TCL_ERROR;
    int n = r.argc;
    if (n < 2 || n > 5) {
        setResult(interp, loggingUsage);
        return TCL_ERROR;
    }
    std::string w0 = upper(r.argv[0]), w1 = upper(r.argv[1]);
    std::string cmd, size;
    if (w0 == "ZPX" && w1 == "ON" && n >= 3) {
        static const char zpxUsage[] = "usage: zpxLogging zpx on filename [maxSize] [regExp]";
        cmd = std::string("zpxLoggingOn ") + r.argv[2];
        if (n == 4) {
            if (isxdigit(static_cast<unsigned char>(r.argv[3][0]))) {
                if (!sizeWord(r.argv[3], &size)) {
                    setResult(interp, zpxUsage);
                    return TCL_ERROR;
                }
                cmd += " " + size;
            } else {
                cmd += std::string(" ") + r.argv[3];
            }
        } else if (n == 5) {
            if (!sizeWord(r.argv[3], &size)) {
                setResult(interp, zpxUsage);
                return TCL_ERROR;
            }
            cmd += " " + size + " " + upper(r.argv[4]);
        }
    } else if (w0 == "ZPX" && w1 == "OFF") {
        if (n != 2) {
            setResult(interp, "usage: zpxLogging <zpx> {<on> filename [maxSize]} | <off>");
            return TCL_ERROR;
        }
        cmd = "zpxLoggingOff";
    } else if (w0 == "ZDB" && w1 == "ON" && n >= 3) {
        if (n == 5) {
            setResult(interp, "usage: zpxLogging zdb on filename [maxSize]");
            return TCL_ERROR;
        }
        cmd = std::string("zdbLoggingOn ") + r.argv[2];
        if (n == 4) {
            if (!sizeWord(r.argv[3], &size)) {
                setResult(interp, "usage: you must specify a size in bytes");
                return TCL_ERROR;
            }
            cmd += " " + size;
        }
    } else if (w0 == "ZDB" && w1 == "OFF") {
        if (n != 2) {
            setResult(interp, "usage: zpxLogging <zdb> {<on> filename [maxSize]} | <off>");
            return TCL_ERROR;
        }
        cmd = "zdbLoggingOff";
    } else if (w0 == "ALL" && w1 == "OFF") {
        if (n != 2) {
            setResult(interp, "usage: zpxLogging <all> <off>");
            return TCL_ERROR;
        }
        cmd = "allLoggingOff";
    } else {
        setResult(interp, loggingUsage);
        return TCL_ERROR;
    }

    ZPX_MSG_PARAM in;
    ZPX_MSG_RESULT out;
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    zpxTclCoreGet(r.entry->conn, &in.zpxCore);
    char *text = static_cast<char *>(malloc(cmd.size() + 1));
    if (text == nullptr) {
        setResult(interp, "Cannot malloc");
        return TCL_ERROR;
    }
    memcpy(text, cmd.c_str(), cmd.size() + 1);
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = text;
    uint32_t err = exchange(interp, r, ZPX_COMMAND_SEND, &in, &out, false);
    free(text);
    if (err != 0) {
        if (r.errVar != nullptr)
            return requestFail(interp, r, err);
        setResult(interp, zpxTclErrorString(interp, err));
        return TCL_ERROR;
    }
    zpxTclExchangeFree(r.entry->conn, ZPX_COMMAND_SEND, &out);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* ---- module loads ---------------------------------------------------------- */

const char loadUsage1[] = " [-ts] [flags]";
const char loadUsage2[] = " [textAddr] [dataAddr] [bssAddr] filename";

struct LoadWords {
    bool serverReads = false;    /* "-ts": the target server opens the file itself */
    uint32_t flags = 0;
    uint32_t addr[3] = {0xffffffffu, 0xffffffffu, 0xffffffffu};
    uint32_t nAddr = 0;
    const char *file = nullptr;
};

int loadUsage(Tcl_Interp *interp, const char *cmd)
{
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "usage: ", cmd, loadUsage1, loadUsage2, (char *)nullptr);
    return TCL_ERROR;
}

int loadWordsParse(Tcl_Interp *interp, const char *cmd, const Request &r, LoadWords *w)
{
    if (r.argc < 1 || r.argc > 6)
        return loadUsage(interp, cmd);
    w->file = r.argv[r.argc - 1];
    for (int i = 0; i < r.argc - 1; i++) {
        const char *word = r.argv[i];
        if (strcmp(word, "-ts") == 0) {
            w->serverReads = true;
        } else if (strstr(word, "0x") != nullptr) {
            if (w->nAddr >= 3)
                return loadUsage(interp, cmd);
            if (zpxTclU32Get(interp, word, &w->addr[w->nAddr]) != TCL_OK)
                return TCL_ERROR;
            w->nAddr++;
        } else {
            long v = enumFromString(interp, "LOAD_FLAG", word);
            if (v < 0)
                return TCL_ERROR;
            w->flags = static_cast<uint32_t>(v);
        }
    }
    return TCL_OK;
}

/* The client library's load descriptor for the words: the native file
 * name, the flags, the "-ts" mark as its third word, the addresses. */
struct LoadDesc {
    Tcl_DString native;
    LD_M_SECTION sec[3];
    ZPX_LD_M_FILE_DESC d;
    explicit LoadDesc(const LoadWords &w)
    {
        Tcl_DStringInit(&native);
        const char *path = Tcl_TranslateFileName(nullptr, w.file, &native);
        memset(sec, 0, sizeof sec);
        for (int i = 0; i < 3; i++)
            sec[i].addr = w.addr[i];
        memset(&d, 0, sizeof d);
        d.filename = const_cast<char *>(path ? path : w.file);
        d.loadFlag = w.flags;
        d.moduleId = w.serverReads ? 1 : 0;
        d.nSections = static_cast<uint32_t>(w.nAddr);
        d.section = w.nAddr > 0 ? sec : nullptr;
    }
    ~LoadDesc() { Tcl_DStringFree(&native); }
};

int objModuleLoadCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Request r;
    if (requestStart(interp, argc, argv, &r) != TCL_OK)
        return TCL_ERROR;
    LoadWords w;
    if (loadWordsParse(interp, "zpxObjModuleLoad", r, &w) != TCL_OK)
        return TCL_ERROR;
    LoadDesc desc(w);
    ZPX_CONN conn = r.entry->conn;
    ZPX_LD_M_FILE_DESC *done;
    {
        DirectCall call(interp, r, true);
        done = zpxObjModuleLoad(conn, &desc.d);
    }
    if (done == nullptr)
        return requestFail(interp, r, zpxErrGet(conn));
    Tcl_ResetResult(interp);
    zpxTclLoadResult(interp, done);
    zpxResultFree(conn, done);
    return TCL_OK;
}

int objModuleLoadStartCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Request r;
    if (requestStart(interp, argc, argv, &r) != TCL_OK)
        return TCL_ERROR;
    LoadWords w;
    if (loadWordsParse(interp, "zpxObjModuleLoadStart", r, &w) != TCL_OK)
        return TCL_ERROR;
    LoadDesc desc(w);
    int rc;
    {
        DirectCall call(interp, r, true);
        rc = zpxObjModuleLoadStart(r.entry->conn, &desc.d);
    }
    if (rc != 0)
        return requestFail(interp, r, zpxErrGet(r.entry->conn));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int objModuleLoadProgressReportCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Request r;
    if (requestStartBare(interp, argc, argv, "usage: zpxObjModuleLoadProgressReport", &r) != TCL_OK)
        return TCL_ERROR;
    ZPX_CONN conn = r.entry->conn;
    ZPX_LOAD_REPORT *rep;
    {
        DirectCall call(interp, r, true);
        rep = zpxObjModuleLoadProgressReport(conn);
    }
    if (rep == nullptr)
        return requestFail(interp, r, zpxErrGet(conn));
    Tcl_ResetResult(interp);
    if (rep->loadState == 0) {
        char buf[96];
        snprintf(buf, sizeof buf, "%d %d %d", rep->progress[0], rep->progress[1], rep->progress[2]);
        setResult(interp, buf);
    } else {
        zpxTclLoadResult(interp, &rep->fileDesc);
    }
    zpxResultFree(conn, rep);
    return TCL_OK;
}

int objModuleLoadCancelCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    Request r;
    if (requestStartBare(interp, argc, argv, "usage: zpxObjModuleLoadCancel", &r) != TCL_OK)
        return TCL_ERROR;
    int rc;
    {
        DirectCall call(interp, r, true);
        rc = zpxObjModuleLoadCancel(r.entry->conn);
    }
    if (rc != 0)
        return requestFail(interp, r, zpxErrGet(r.entry->conn));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int executableFindCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    setResult(interp, argc == 2 ? "not implemented" : "usage: zpxExecutableFind filename");
    return TCL_ERROR;
}

}  // namespace

extern "C" int zpxTclExtraCommandsAdd(Tcl_Interp *interp)
{
    static const struct {
        const char *name;
        Tcl_CmdProc *proc;
    } cmds[] = {
        {"zpxSymListGet", symListGetCmd},
        {"zpxMemDisassemble", memDisassembleCmd},
        {"zpxLogging", loggingCmd},
        {"zpxObjModuleLoad", objModuleLoadCmd},
        {"zpxObjModuleLoadStart", objModuleLoadStartCmd},
        {"zpxObjModuleLoadProgressReport", objModuleLoadProgressReportCmd},
        {"zpxObjModuleLoadCancel", objModuleLoadCancelCmd},
        {"zpxExecutableFind", executableFindCmd},
    };
    for (const auto &c : cmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    return TCL_OK;
}
