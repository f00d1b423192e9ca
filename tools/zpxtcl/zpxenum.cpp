/*
 * zpxenum - the enumerations that request commands take and print by name.
 *
 * Every row has three names (full, long and short) that a script may use
 * interchangeably when it writes a word; replies are always printed with the
 * full name so that scripts can compare them.
 */
#include "zpxenum.h"

#include <zpxMsg.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct EnumRow {
    unsigned long value;
    const char *full;
    const char *longName;
    const char *shortName;
};

struct EnumDesc {
    const char *type;
    bool bitMask;
    const EnumRow *rows;
    int nRows;
};

// Every value is the protocol's own, taken by its name from the headers.
// ROW gives a value the protocol's identifier as its full name; TCL_ROW
// keeps the full name the bindings have always printed where it differs.
#define ROW(id, longName, shortName) {id, #id, longName, shortName}
#define TCL_ROW(id, full, longName, shortName) {id, full, longName, shortName}
const EnumRow actionRows[] = {
    TCL_ROW(ZPX_ACTION_CALL, "ACTION_CALL", "CALL", "call"),
    TCL_ROW(ZPX_ACTION_NOTIFY, "ACTION_NOTIFY", "NOTIFY", "notify"),
    TCL_ROW(ZPX_ACTION_STOP, "ACTION_STOP", "STOP", "stop"),
    ROW(ACTION_STOP_ALL, "STOP_ALL", "stopall"),
};
const EnumRow contextRows[] = {
    ROW(CONTEXT_SYSTEM, "SYSTEM", "system"),   ROW(CONTEXT_GROUP, "GROUP", "group"),
    ROW(CONTEXT_ANY, "ANY", "any"),            ROW(CONTEXT_TASK, "TASK", "task"),
    ROW(CONTEXT_ANY_TASK, "ANY_TASK", "anytask"), ROW(CONTEXT_ISR, "ISR", "isr"),
    ROW(CONTEXT_ISR_ANY, "ISR_ANY", "israny"),
};
const EnumRow eventRows[] = {
    ROW(ZPX_EVENT_CTX_START, "CTX_START", "cstart"),
    ROW(ZPX_EVENT_CTX_EXIT, "CTX_EXIT", "cexit"),
    ROW(ZPX_EVENT_TEXT_ACCESS, "TEXT_ACCESS", "tacc"),
    ROW(ZPX_EVENT_HW_BP, "HW_BP", "hwbp"),
};
const EnumRow regSetRows[] = {
    ROW(REG_SET_IU, "IU", "iu"),    ROW(REG_SET_FPU, "FPU", "fpu"),
    ROW(REG_SET_MMU, "MMU", "mmu"), ROW(REG_SET_CU, "CU", "cu"),
    ROW(REG_SET_TPU, "TPU", "tpu"),
};
/* Order matters when printing: LOAD_ALL_SYMBOLS is matched before its bits. */
const EnumRow loadRows[] = {
    ROW(LOAD_ALL_SYMBOLS, "ALL_SYMBOLS", "all"),
    ROW(LOAD_NO_SYMBOLS, "NO_SYMBOLS", "none"),
    ROW(LOAD_LOCAL_SYMBOLS, "LOCAL_SYMBOLS", "local"),
    ROW(LOAD_GLOBAL_SYMBOLS, "GLOBAL_SYMBOLS", "global"),
    ROW(LOAD_HIDDEN_MODULE, "HIDDEN_MODULE", "hidden"),
    ROW(LOAD_FULLY_LINKED, "FULLY_LINKED", "full"),
    ROW(LOAD_NO_DOWNLOAD, "NO_DOWNLOAD", "nodownload"),
    ROW(LOAD_CORE_FILE, "CORE_FILE", "core"),
    ROW(LOAD_COMMON_MATCH_NONE, "COMMON_MATCH_NONE", "comnone"),
    ROW(LOAD_COMMON_MATCH_USER, "COMMON_MATCH_USER", "comuser"),
    ROW(LOAD_COMMON_MATCH_ALL, "COMMON_MATCH_ALL", "comall"),
    ROW(LOAD_BAL_OPTIM, "LOAD_BAL_OPTIM", "balopt"),
    ROW(LOAD_FILE_OUTPUT, "FILE_OUTPUT", "file"),
    ROW(LOAD_CPLUS_XTOR_AUTO, "CPLUS_XTOR_AUTO", "xtorauto"),
    ROW(LOAD_CPLUS_XTOR_MANUAL, "CPLUS_XTOR_MANUAL", "xtormanual"),
};
const EnumRow vioCtlRows[] = {
    TCL_ROW(VIO_REDIRECT, "ZPX_CTL_VIO_REDIRECT", "REDIRECT", "redir"),
};
const EnumRow agentModeRows[] = {
    ROW(AGENT_MODE_TASK, "TASK", "task"),
    ROW(AGENT_MODE_EXTERN, "EXTERN", "ext"),
};
const EnumRow taskOptionRows[] = {
    ROW(PV_SUPERVISOR_MODE, "SUPERVISOR", "super"),
    ROW(PV_UNBREAKABLE, "UNBREAKABLE", "unbrk"),
    ROW(PV_DEALLOC_STACK, "DEALLOC_STACK", "dealloc"),
    ROW(PV_FP_TASK, "FP_TASK", "fp"),
    ROW(PV_STDIO, "STDIO", "stdio"),
    ROW(PV_ADA_DEBUG, "ADA_DEBUG", "ada"),
    ROW(PV_FORTRAN, "FORTRAN", "for"),
    ROW(PV_PRIVATE_ENV, "PRIVATE_ENV", "penv"),
    ROW(PV_NO_STACK_FILL, "NO_STACK_FILL", "nsf"),
};
const EnumRow killRows[] = {
    ROW(ZPX_OBJ_KILL_DESTROY, "DESTROY", "destroy"),
    ROW(ZPX_OBJ_KILL_RESTART, "RESTART", "restart"),
};
const EnumRow openRows[] = {
    ROW(ZPX_O_RDONLY, "O_RDONLY", "rdonly"),
    ROW(ZPX_O_WRONLY, "O_WRONLY", "wronly"),
    ROW(ZPX_O_CREAT, "O_CREAT", "create"),
};
const EnumRow ctxStatusRows[] = {
    ROW(CONTEXT_RUNNING, "RUNNING", "run"),
    ROW(CONTEXT_SUSPENDED, "SUSPENDED", "suspend"),
};
#undef ROW
#undef TCL_ROW

#define ENUM(t, mask, rows) {t, mask, rows, static_cast<int>(sizeof rows / sizeof rows[0])}
const EnumDesc enumTable[] = {
    ENUM("ACTION_TYPE", true, actionRows),
    ENUM("CONTEXT_TYPE", false, contextRows),
    ENUM("EVENT_TYPE", false, eventRows),
    ENUM("REG_SET_TYPE", false, regSetRows),
    ENUM("LOAD_FLAG", true, loadRows),
    ENUM("VIO_CTL_REQUEST", false, vioCtlRows),
    ENUM("AGENT_MODE", false, agentModeRows),
    ENUM("TASK_OPTION", true, taskOptionRows),
    ENUM("OBJ_KILL_REQUEST", false, killRows),
    ENUM("OPEN_FLAG", true, openRows),
    ENUM("CONTEXT_STATUS", false, ctxStatusRows),
};
#undef ENUM

const EnumDesc *enumFind(const char *type)
{
    for (const EnumDesc &e : enumTable)
        if (strcmp(e.type, type) == 0)
            return &e;
    return nullptr;
}

const EnumRow *rowByName(const EnumDesc *e, const char *name, size_t len)
{
    for (int i = 0; i < e->nRows; i++) {
        const EnumRow &r = e->rows[i];
        for (const char *n : {r.full, r.longName, r.shortName})
            if (strlen(n) == len && strncmp(n, name, len) == 0)
                return &r;
    }
    return nullptr;
}

void noMatch(Tcl_Interp *interp, const char *type, const char *word)
{
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "expecting ", type, " but got \"", word, "\"", (char *)nullptr);
}

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

int enumToStringCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3) {
        setResult(interp, "usage: zpxEnumToString type value");
        return TCL_ERROR;
    }
    Tcl_WideInt v;
    Tcl_Obj *o = Tcl_NewStringObj(argv[2], -1);
    Tcl_IncrRefCount(o);
    int rc = Tcl_GetWideIntFromObj(interp, o, &v);
    Tcl_DecrRefCount(o);
    if (rc != TCL_OK)
        return TCL_ERROR;
    Tcl_ResetResult(interp);
    enumToString(interp, argv[1], static_cast<unsigned long>(v) & 0xffffffffUL);
    return TCL_OK;
}

int enumFromStringCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3) {
        setResult(interp, "usage: zpxEnumFromString type string");
        return TCL_ERROR;
    }
    long v = enumFromString(interp, argv[1], argv[2]);
    if (v < 0)
        return TCL_ERROR;
    char buf[32];
    snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
    setResult(interp, buf);
    return TCL_OK;
}

int enumListCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1) {
        setResult(interp, "usage: zpxEnumList");
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    for (const EnumDesc &e : enumTable)
        Tcl_AppendElement(interp, e.type);
    return TCL_OK;
}

int enumInfoCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 3) {
        setResult(interp, "usage: zpxEnumInfo [-abbrev] enumType");
        return TCL_ERROR;
    }
    bool abbrev = strcmp(argv[1], "-abbrev") == 0;
    if (abbrev && argc == 2) {
        setResult(interp, "expecting enum name");
        return TCL_ERROR;
    }
    if (!abbrev && argc == 3) {
        setResult(interp, "usage: zpxEnumInfo [-abbrev] enumType");
        return TCL_ERROR;
    }
    const EnumDesc *e = enumFind(argv[argc - 1]);
    if (e == nullptr) {
        setResult(interp, "unknown enumeration type");
        return TCL_ERROR;
    }
    std::string out;
    for (int i = 0; i < e->nRows; i++) {
        const EnumRow &r = e->rows[i];
        out += r.full;
        out += ' ';
        if (abbrev) {
            for (const char *n : {r.full, r.longName, r.shortName}) {
                out += n;
                out += ' ';
            }
        }
        char buf[32];
        snprintf(buf, sizeof buf, "0x%lx\n", r.value);
        out += buf;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), static_cast<int>(out.size())));
    return TCL_OK;
}

}  // namespace

extern "C" long enumFromString(Tcl_Interp *interp, const char *type, const char *word)
{
    if (isdigit(static_cast<unsigned char>(word[0]))) {
        Tcl_WideInt v;
        Tcl_Obj *o = Tcl_NewStringObj(word, -1);
        Tcl_IncrRefCount(o);
        int rc = Tcl_GetWideIntFromObj(interp, o, &v);
        Tcl_DecrRefCount(o);
        if (rc != TCL_OK)
            return -1;
        if (v < 0 || v > 0xffffffffLL) {
            Tcl_ResetResult(interp);
            Tcl_AppendResult(interp, "integer value too large to represent: \"", word, "\"",
                             (char *)nullptr);
            return -1;
        }
        return static_cast<long>(v);
    }
    const EnumDesc *e = enumFind(type);
    if (e == nullptr) {
        setResult(interp, "internal error: invalid enum type requested.");
        return -1;
    }
    if (!e->bitMask) {
        const EnumRow *r = rowByName(e, word, strlen(word));
        if (r == nullptr) {
            noMatch(interp, type, word);
            return -1;
        }
        return static_cast<long>(r->value);
    }
    unsigned long value = 0;
    const char *p = word;
    while (*p != '\0') {
        const char *bar = strchr(p, '|');
        size_t len = bar ? static_cast<size_t>(bar - p) : strlen(p);
        if (len > 0) {
            const EnumRow *r = rowByName(e, p, len);
            if (r == nullptr) {
                noMatch(interp, type, word);
                return -1;
            }
            value |= r->value;
        }
        p += len;
        if (*p == '|')
            p++;
    }
    return static_cast<long>(value);
}

extern "C" void enumToString(Tcl_Interp *interp, const char *type, unsigned long value)
{
    const EnumDesc *e = enumFind(type);
    if (e == nullptr) {
        Tcl_AppendResult(interp, "???", (char *)nullptr);
        return;
    }
    char buf[32];
    if (!e->bitMask) {
        for (int i = 0; i < e->nRows; i++) {
            if (e->rows[i].value == value) {
                Tcl_AppendElement(interp, e->rows[i].full);
                return;
            }
        }
        snprintf(buf, sizeof buf, "%d?", static_cast<int>(value));
        Tcl_AppendElement(interp, buf);
        return;
    }
    unsigned long rest = value;
    bool named = false;
    for (int i = 0; i < e->nRows && rest != 0; i++) {
        const EnumRow &r = e->rows[i];
        if (r.value != 0 && (rest & r.value) == r.value) {
            if (named)
                Tcl_AppendResult(interp, "|", (char *)nullptr);
            Tcl_AppendResult(interp, r.full, (char *)nullptr);
            named = true;
            rest &= ~r.value;
        }
    }
    if (rest != 0) {
        snprintf(buf, sizeof buf, "%s0x%lx", named ? "|" : "", rest);
        Tcl_AppendResult(interp, buf, (char *)nullptr);
    }
}

extern "C" int enumCommandsAdd(Tcl_Interp *interp)
{
    Tcl_CreateCommand(interp, "zpxEnumToString", enumToStringCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "zpxEnumFromString", enumFromStringCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "zpxEnumList", enumListCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "zpxEnumInfo", enumInfoCmd, nullptr, nullptr);
    return TCL_OK;
}
