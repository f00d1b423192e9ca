// The shell's side of the interpreter's host interface: target memory
// through the client library, symbols and calls through Tcl procedures of
// the start-up script, string literals on the target or (for host
// procedures) in ten host slots.
//
// Host strings and host procedure names never reach the interpreter as
// host pointers: it gets small handles, which stringGet and the host call
// turn back into text.
#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tarlo {
namespace {

constexpr int kHostSlots = 10;
constexpr uint32_t kHostStringBase = 0xfffff000u;   // + slot
constexpr uint32_t kHostNameBase = 0xffffe000u;     // + index
constexpr size_t kHostNamesMax = 256;
constexpr uint32_t kSlotsFull = 0xffffffffu;

std::vector<std::string> hostStrings;   // this line's host copies
std::vector<std::string> hostNames;     // host procedures seen by lookups
bool stringsToTarget = true;

bool hostLittle()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const uint8_t *>(&one) == 1;
}

// Reverses a cell when the target's byte order differs from ours.
void orderCell(uint8_t *b, int size)
{
    if (size > 1 && (sh.targetLittle != 0) != hostLittle()) {
        for (int i = 0; i < size / 2; i++)
            std::swap(b[i], b[size - 1 - i]);
    }
}

bool cellSizeOk(int size)
{
    return size == 1 || size == 2 || size == 4 || size == 8;
}

void zpxError()
{
    if (serverLostCheck())
        return;
    uint32_t code = zpxErrGet(sh.conn);
    printf("ZPX Error 0x%x (%s)\n", code, zpxErrMsgGet(sh.conn));
    // the server's reason, when it gave one (a module refused, say)
    const char *said = zpxErrIsServers(code) ? zpxErrTextGet(sh.conn) : "";
    if (said != nullptr && said[0] != '\0')
        printf("%s\n", said);
}

void readCell(void *dst, uint32_t addr, int size)
{
    if (!cellSizeOk(size)) {
        fprintf(stderr, "zpx_read_cell called with unexpected size!\n");
        return;
    }
    uint8_t b[8];
    if (zpxMemRead(sh.conn, addr, b, (uint32_t)size) != 0) {
        zpxError();
        memset(dst, 0xff, (size_t)size);
        sh.requestFailed = true;
        return;
    }
    orderCell(b, size);
    memcpy(dst, b, (size_t)size);
}

void writeCell(uint32_t addr, const void *src, int size)
{
    if (!cellSizeOk(size)) {
        fprintf(stderr, "zpx_write_cell called with unexpected size!\n");
        return;
    }
    uint8_t b[8];
    memcpy(b, src, (size_t)size);
    orderCell(b, size);
    if (zpxMemWrite(sh.conn, b, addr, (uint32_t)size) != 0) {
        zpxError();
        sh.requestFailed = true;
    }
}

uint32_t cNumber(const char *s)
{
    return (uint32_t)strtoul(s, nullptr, 0);
}

uint32_t hostNameHandle(const char *name)
{
    for (size_t i = 0; i < hostNames.size(); i++)
        if (hostNames[i] == name)
            return kHostNameBase + (uint32_t)i;
    // A handle serves the line it was made for; when the table is full the
    // earlier lines' names go all at once, so no handle changes meaning.
    if (hostNames.size() >= kHostNamesMax)
        hostNames.clear();
    hostNames.push_back(name);
    return kHostNameBase + (uint32_t)(hostNames.size() - 1);
}

int lookup(const char *proc, const char *name, ShValue *rec, unsigned char *symType)
{
    Tcl_Obj *cmd = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(cmd);
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(proc, -1));
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(name, -1));
    int rc = tclEvalTclMode(Tcl_GetString(cmd));
    Tcl_DecrRefCount(cmd);
    stringsToTarget = true;
    if (rc != TCL_OK)
        return serverLostCheck() ? SH_LOOKUP_FAILED : -1;
    int n = 0;
    const char **el = nullptr;
    if (Tcl_SplitList(nullptr, Tcl_GetStringResult(sh.interp), &n, &el) != TCL_OK)
        return -1;
    int found = -1;
    if (n == 4) {
        memset(rec, 0, sizeof *rec);
        if (strcmp(el[0], "HOST") == 0) {
            rec->type = SH_T_HOSTFN;
            rec->v.u = hostNameHandle(el[1]);
            stringsToTarget = false;
        } else {
            rec->type = SH_T_INT;
            rec->v.u = cNumber(el[1]);
        }
        rec->kind = strcmp(el[2], "RHS") == 0 ? SH_K_RVALUE : SH_K_LVALUE;
        *symType = strcmp(el[3], "TEXT") == 0   ? 4
                   : strcmp(el[3], "DATA") == 0 ? 6
                                                : (unsigned char)cNumber(el[3]);
        found = 0;
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    return found;
}

int findCName(const char *name, ShValue *rec, unsigned char *t)
{
    return lookup("symFindByCName", name, rec, t);
}
int findExtra(const char *, ShValue *, unsigned char *) { return -1; }
int findOtherName(const char *name, ShValue *rec, unsigned char *t)
{
    return lookup("symFindByOtherName", name, rec, t);
}

uint32_t stringAlloc(const char *text)
{
    size_t n = strlen(text) + 1;
    if (!stringsToTarget) {
        if (interpreter_host_strings_reset) {
            hostStrings.clear();
            interpreter_host_strings_reset = 0;
        }
        if (hostStrings.size() >= (size_t)kHostSlots)
            return kSlotsFull;
        hostStrings.emplace_back(text);
        return kHostStringBase + (uint32_t)(hostStrings.size() - 1);
    }
    // The interpreter fails the line on a zero address without a word of
    // its own: the reason (the target's pool used up, say) is told here.
    TGT_ADDR_T a = zpxMemAlloc(sh.conn, (uint32_t)n);
    if (a == 0) {
        zpxError();
        return 0;
    }
    if (zpxMemWrite(sh.conn, text, a, (uint32_t)n) != 0) {
        zpxError();
        return 0;
    }
    return a;
}

uint32_t symbolAdd(const char *name, int)
{
    TGT_ADDR_T a = zpxMemAlloc(sh.conn, 8);
    if (a == 0 || zpxSymAdd(sh.conn, name, a, 9) != 0) {
        interpreter_errno = (int)zpxErrGet(sh.conn);
        return 0;
    }
    return a;
}

void addressPrint(uint32_t value, const char *prefix, const char *suffix)
{
    if (value == 0 || value >= kHostNameBase)
        return;
    ZPX_SYMBOL *s = zpxSymFindByValue(sh.conn, value);
    if (s == nullptr)
        return;
    if (s->value != 0 && s->value <= value && value - s->value <= 4095) {
        if (value == s->value)
            printf("%s%s%s", prefix, s->name, suffix);
        else
            printf("%s%s + 0x%x%s", prefix, s->name, value - s->value, suffix);
    }
    zpxResultFree(sh.conn, s);
}

int firstArgTest(uint32_t) { return 0; }

static_assert(SH_ARG_INT == ZPX_ARG_INT && SH_ARG_DBL == ZPX_ARG_DBL && SH_ARG_NONE == ZPX_ARG_NONE,
              "the interpreter's argument kinds are the tool exchange's");

// "shFuncCall kind [-argtypes TYPES] address a0 ... a9"; false (after
// printing the error) when it failed. The argument types go with the
// words only when one of them is not an integer, so that a start-up
// script's own shFuncCall of the old form serves integer calls still.
bool funcCall(const char *kind, uint32_t addr, const uint32_t *a, uint32_t kinds)
{
    char types[32] = "";
    if (kinds != 0) {
        char letters[SH_CALL_ARGS + 1] = {};
        for (int i = 0; i < SH_CALL_ARGS; i++)
            letters[i] = zpxTclArgTypeLetter(ZPX_ARG_KIND(kinds, i));
        snprintf(types, sizeof types, " -argtypes %s", letters);
    }
    char cmd[256];
    snprintf(cmd, sizeof cmd, "shFuncCall %s%s %#x %#x %#x %#x %#x %#x %#x %#x %#x %#x %#x", kind, types,
             addr, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    if (tclEvalTclMode(cmd) != TCL_OK) {
        if (!serverLostCheck())
            printf("%s\n", Tcl_GetStringResult(sh.interp));
        sh.requestFailed = true;
        return false;
    }
    return true;
}

uint32_t callInt(uint32_t addr, const uint32_t *a, uint32_t kinds)
{
    return funcCall("-int", addr, a, kinds) ? cNumber(Tcl_GetStringResult(sh.interp)) : (uint32_t)-1;
}

float callFloat(uint32_t addr, const uint32_t *a, uint32_t kinds)
{
    if (!funcCall("-float", addr, a, kinds))
        return -1.0f;
    return strtof(Tcl_GetStringResult(sh.interp), nullptr);
}

double callDouble(uint32_t addr, const uint32_t *a, uint32_t kinds)
{
    if (!funcCall("-double", addr, a, kinds))
        return -1.0;
    return strtod(Tcl_GetStringResult(sh.interp), nullptr);
}

uint32_t hostCall(uint32_t handle, const uint32_t *a)
{
    size_t i = handle - kHostNameBase;
    if (handle < kHostNameBase || i >= hostNames.size()) {
        printf("invalid host procedure\n");
        sh.requestFailed = true;
        return (uint32_t)-1;
    }
    Tcl_Obj *cmd = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(cmd);
    Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(hostNames[i].c_str(), -1));
    for (int k = 0; k < SH_CALL_ARGS; k++) {
        char w[16];
        snprintf(w, sizeof w, "0x%x", a[k]);
        Tcl_ListObjAppendElement(nullptr, cmd, Tcl_NewStringObj(w, -1));
    }
    int rc = tclEvalTclMode(Tcl_GetString(cmd));
    Tcl_DecrRefCount(cmd);
    if (rc != TCL_OK) {
        printf("%s\n", Tcl_GetStringResult(sh.interp));
        sh.requestFailed = true;
        return (uint32_t)-1;
    }
    char first[80];
    snprintf(first, sizeof first, "%s", Tcl_GetStringResult(sh.interp));
    int v = 0;
    if (Tcl_GetInt(nullptr, first, &v) != TCL_OK)
        v = 0;
    return (uint32_t)v;
}

int targetLittle() { return sh.targetLittle > 0 ? 1 : 0; }
int doubleEven() { return sh.cpuType >= 21 && sh.cpuType <= 24 ? 1 : 0; }

}  // namespace

bool serverGone()
{
    switch (zpxErrGet(sh.conn)) {
    case ZPX_ERR_EXCHANGE_TRANSPORT_DISCONNECT:
    case ZPX_ERR_EXCHANGE_NO_TRANSPORT:
    case ZPX_ERR_API_TOOL_DISCONNECTED:
    case ZPX_ERR_API_NOT_CONNECTED:
        return true;
    default:
        return false;
    }
}

bool serverLostCheck()
{
    if (!serverGone())
        return false;
    if (!sh.serverLost) {
        sh.serverLost = true;
        sh.lostToldThisLine = true;
        printf("The connection to the target server %s is lost.\n"
               "Start the server again, then type ?shRestart to attach to it again\n"
               "(or exit and start tarlo again).\n",
               sh.serverName.c_str());
    } else if (!sh.lostToldThisLine) {
        sh.lostToldThisLine = true;
        printf("no connection to the target server %s (?shRestart attaches again)\n", sh.serverName.c_str());
    }
    return true;
}

void serverLostNewLine() { sh.lostToldThisLine = false; }

void hostInterfaceInit(int printResults)
{
    static const HostInterface table = {readCell,  writeCell,   findCName,  findExtra,
                                        findOtherName, stringAlloc, symbolAdd, addressPrint,
                                        firstArgTest, callInt,  callFloat,  callDouble,
                                        hostCall,  targetLittle, doubleEven};
    sh.printResults = printResults;
    interpreter_print_set(printResults);
    interpreter_init(&table);
}

const char *hostStringGet(uint32_t addr)
{
    if (addr < kHostStringBase || addr - kHostStringBase >= hostStrings.size())
        return nullptr;
    return hostStrings[addr - kHostStringBase].c_str();
}

}  // namespace tarlo
