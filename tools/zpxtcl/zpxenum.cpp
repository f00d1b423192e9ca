/*
 * zpxenum - the enumerations that request commands take and print by name.
 *
 * Every row has three names (full, long and short) that a script may use
 * interchangeably when it writes a word; replies are always printed with the
 * full name so that scripts can compare them.
 */
#include "zpxenum.h"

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

const EnumRow actionRows[] = {
    {1, "ACTION_CALL", "CALL", "call"},
    {2, "ACTION_NOTIFY", "NOTIFY", "notify"},
    {4, "ACTION_STOP", "STOP", "stop"},
    {8, "ACTION_STOP_ALL", "STOP_ALL", "stopall"},
};
const EnumRow contextRows[] = {
    {0, "CONTEXT_SYSTEM", "SYSTEM", "system"},   {1, "CONTEXT_GROUP", "GROUP", "group"},
    {2, "CONTEXT_ANY", "ANY", "any"},            {3, "CONTEXT_TASK", "TASK", "task"},
    {4, "CONTEXT_ANY_TASK", "ANY_TASK", "anytask"}, {5, "CONTEXT_ISR", "ISR", "isr"},
    {6, "CONTEXT_ISR_ANY", "ISR_ANY", "israny"},
};
const EnumRow eventRows[] = {
    {1, "ZPX_EVENT_CTX_START", "CTX_START", "cstart"},
    {2, "ZPX_EVENT_CTX_EXIT", "CTX_EXIT", "cexit"},
    {3, "ZPX_EVENT_TEXT_ACCESS", "TEXT_ACCESS", "tacc"},
    {7, "ZPX_EVENT_HW_BP", "HW_BP", "hwbp"},
};
const EnumRow regSetRows[] = {
    {0, "REG_SET_IU", "IU", "iu"},    {1, "REG_SET_FPU", "FPU", "fpu"},
    {2, "REG_SET_MMU", "MMU", "mmu"}, {3, "REG_SET_CU", "CU", "cu"},
    {4, "REG_SET_TPU", "TPU", "tpu"},
};
/* Order matters when printing: LOAD_ALL_SYMBOLS is matched before its bits. */
const EnumRow loadRows[] = {
    {0x6, "LOAD_ALL_SYMBOLS", "ALL_SYMBOLS", "all"},
    {0x1, "LOAD_NO_SYMBOLS", "NO_SYMBOLS", "none"},
    {0x2, "LOAD_LOCAL_SYMBOLS", "LOCAL_SYMBOLS", "local"},
    {0x4, "LOAD_GLOBAL_SYMBOLS", "GLOBAL_SYMBOLS", "global"},
    {0x10, "LOAD_HIDDEN_MODULE", "HIDDEN_MODULE", "hidden"},
    {0x20, "LOAD_FULLY_LINKED", "FULLY_LINKED", "full"},
    {0x40, "LOAD_NO_DOWNLOAD", "NO_DOWNLOAD", "nodownload"},
    {0x60, "LOAD_CORE_FILE", "CORE_FILE", "core"},
    {0x100, "LOAD_COMMON_MATCH_NONE", "COMMON_MATCH_NONE", "comnone"},
    {0x200, "LOAD_COMMON_MATCH_USER", "COMMON_MATCH_USER", "comuser"},
    {0x400, "LOAD_COMMON_MATCH_ALL", "COMMON_MATCH_ALL", "comall"},
    {0x1000, "LOAD_BAL_OPTIM", "LOAD_BAL_OPTIM", "balopt"},
    {0x10000, "LOAD_FILE_OUTPUT", "FILE_OUTPUT", "file"},
    {0x100000, "LOAD_CPLUS_XTOR_AUTO", "CPLUS_XTOR_AUTO", "xtorauto"},
    {0x200000, "LOAD_CPLUS_XTOR_MANUAL", "CPLUS_XTOR_MANUAL", "xtormanual"},
};
const EnumRow vioCtlRows[] = {
    {1, "ZPX_CTL_VIO_REDIRECT", "REDIRECT", "redir"},
};
const EnumRow agentModeRows[] = {
    {1, "AGENT_MODE_TASK", "TASK", "task"},
    {2, "AGENT_MODE_EXTERN", "EXTERN", "ext"},
};
const EnumRow taskOptionRows[] = {
    {0x1, "PV_SUPERVISOR_MODE", "SUPERVISOR", "super"},
    {0x2, "PV_UNBREAKABLE", "UNBREAKABLE", "unbrk"},
    {0x4, "PV_DEALLOC_STACK", "DEALLOC_STACK", "dealloc"},
    {0x8, "PV_FP_TASK", "FP_TASK", "fp"},
    {0x10, "PV_STDIO", "STDIO", "stdio"},
    {0x20, "PV_ADA_DEBUG", "ADA_DEBUG", "ada"},
    {0x40, "PV_FORTRAN", "FORTRAN", "for"},
    {0x80, "PV_PRIVATE_ENV", "PRIVATE_ENV", "penv"},
    {0x100, "PV_NO_STACK_FILL", "NO_STACK_FILL", "nsf"},
};
const EnumRow killRows[] = {
    {1, "ZPX_OBJ_KILL_DESTROY", "DESTROY", "destroy"},
    {2, "ZPX_OBJ_KILL_RESTART", "RESTART", "restart"},
};
const EnumRow openRows[] = {
    {0x1000, "ZPX_O_RDONLY", "O_RDONLY", "rdonly"},
    {0x1001, "ZPX_O_WRONLY", "O_WRONLY", "wronly"},
    {0x1400, "ZPX_O_CREAT", "O_CREAT", "create"},
};
const EnumRow ctxStatusRows[] = {
    {0, "CONTEXT_RUNNING", "RUNNING", "run"},
    {1, "CONTEXT_SUSPENDED", "SUSPENDED", "suspend"},
};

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
