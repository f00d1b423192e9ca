/*
 * zpxcomm - connection handles, attach and time-outs.
 *
 * Every interpreter keeps a stack of named connections to target servers;
 * the newest is the current one, which request commands use unless
 * "-hzpx" names another. Each handle may carry a Tcl error-handler
 * procedure. A busy call-back (the tool framework's animation) is told when
 * a request starts and ends.
 */
#include "zpxtclInt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/select.h>
#include <unordered_map>

#include "dorn.h"

namespace {

/* Contexts of every interpreter of the process, found by interpreter. */
std::mutex contextLock;
std::unordered_map<Tcl_Interp *, HZPX_CONTEXT *> contexts;

/* The byte order of each attached connection's target, asked once. The
 * server's key is kept with it: a library handle that a program ended
 * without telling us may be reused, at the same address, for another
 * server. */
struct EndianEntry {
    std::string key;
    int little;
};
std::mutex endianLock;
std::unordered_map<ZPX_CONN, EndianEntry> endianCache;

std::string serverKey(ZPX_CONN conn)
{
    const char *k = zpxServerKeyGet(conn);
    return k != nullptr ? k : "";
}

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

char *dupString(const char *s)
{
    if (s == nullptr)
        return nullptr;
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(malloc(n));
    if (p != nullptr)
        memcpy(p, s, n);
    return p;
}

void entryFree(HZPX_ENTRY *e)
{
    free(e->name);
    free(e->errProc);
    free(e->errArg);
    free(e);
}

void entryUnlink(HZPX_CONTEXT *ctx, HZPX_ENTRY *e)
{
    if (e->prev != nullptr)
        e->prev->next = e->next;
    else
        ctx->first = e->next;
    if (e->next != nullptr)
        e->next->prev = e->prev;
    e->next = e->prev = nullptr;
}

void endianForget(ZPX_CONN conn)
{
    std::lock_guard<std::mutex> g(endianLock);
    endianCache.erase(conn);
}

/* Ends a connection: detaches the tool and releases the library handle. */
void connEnd(ZPX_CONN conn)
{
    endianForget(conn);
    zpxToolDetach(conn);
    zpxTerminate(conn);
}

/* The server's name, or "%s-%d" with the first free number when an entry
 * of that name exists already. */
std::string handleName(HZPX_CONTEXT *ctx, ZPX_CONN conn)
{
    const char *server = zpxTargetNameGet(conn);
    std::string base = server != nullptr ? server : "zpx";
    auto taken = [ctx](const std::string &n) {
        for (HZPX_ENTRY *e = ctx->first; e != nullptr; e = e->next)
            if (n == e->name)
                return true;
        return false;
    };
    if (!taken(base))
        return base;
    for (int i = 1;; i++) {
        std::string n = base + "-" + std::to_string(i);
        if (!taken(n))
            return n;
    }
}

/* Pushes a new current entry for the connection; answers it or NULL. */
HZPX_ENTRY *entryPush(HZPX_CONTEXT *ctx, ZPX_CONN conn)
{
    HZPX_ENTRY *e = static_cast<HZPX_ENTRY *>(calloc(1, sizeof(HZPX_ENTRY)));
    if (e == nullptr)
        return nullptr;
    e->name = dupString(handleName(ctx, conn).c_str());
    if (e->name == nullptr) {
        free(e);
        return nullptr;
    }
    e->conn = conn;
    e->next = ctx->first;
    if (ctx->first != nullptr)
        ctx->first->prev = e;
    ctx->first = e;
    return e;
}

HZPX_CONTEXT *contextOrError(Tcl_Interp *interp)
{
    HZPX_CONTEXT *ctx = zpxTclContext(interp);
    if (ctx == nullptr)
        setResult(interp, "no connection stack is associated with this interpreter");
    return ctx;
}

/* "-hzpx handle" as the first of at least two words, else the current
 * handle. Answers the entry (and how many words it took) or NULL. */
HZPX_ENTRY *optionalHandle(Tcl_Interp *interp, int argc, const char **argv, int *pTaken)
{
    *pTaken = 0;
    if (contextOrError(interp) == nullptr)
        return nullptr;
    if (argc >= 2 && strcmp(argv[0], "-hzpx") == 0) {
        HZPX_ENTRY *e = hzpxEntryFind(interp, argv[1]);
        if (e == nullptr)
            setResult(interp, "ZPX handle not found");
        *pTaken = 2;
        return e;
    }
    HZPX_ENTRY *e = hzpxEntryFind(interp, nullptr);
    if (e == nullptr)
        setResult(interp, "No ZPX connection");
    return e;
}

/* ---- commands ------------------------------------------------------------ */

int toolAttachCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 3) {
        setResult(interp, "usage: zpxToolAttach serverName [toolName]");
        return TCL_ERROR;
    }
    HZPX_CONTEXT *ctx = contextOrError(interp);
    if (ctx == nullptr)
        return TCL_ERROR;
    const char *tool = argc == 3 ? argv[2] : "zpxtcl";
    int held = zpxTclAlarmHold(interp);
    HZPX conn = nullptr;
    if (zpxInitialize(&conn) != 0 || conn == nullptr) {
        zpxTclAlarmRelease(held);
        setResult(interp, zpxTclErrorString(interp, static_cast<uint32_t>(errno)));
        if (conn != nullptr)
            zpxTerminate(conn);
        return TCL_ERROR;
    }
    if (zpxToolAttach(conn, argv[1], tool) != 0) {
        zpxTclAlarmRelease(held);
        setResult(interp, zpxTclErrorString(interp, zpxErrGet(conn)));
        zpxTerminate(conn);
        return TCL_ERROR;
    }
    zpxTclAlarmRelease(held);
    HZPX_ENTRY *e = entryPush(ctx, conn);
    if (e == nullptr) {
        /* Nothing could name the connection: rather than leave it attached
         * and unreachable, end it. */
        connEnd(conn);
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }
    setResult(interp, e->name);
    return TCL_OK;
}

int toolDetachCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 2) {
        setResult(interp, "usage: zpxToolDetach");
        return TCL_ERROR;
    }
    HZPX_CONTEXT *ctx = contextOrError(interp);
    if (ctx == nullptr)
        return TCL_ERROR;
    if (argc == 2 && strcmp(argv[1], "-all") == 0) {
        while (ctx->first != nullptr) {
            HZPX_ENTRY *e = ctx->first;
            entryUnlink(ctx, e);
            connEnd(e->conn);
            entryFree(e);
        }
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    HZPX_ENTRY *e = hzpxEntryFind(interp, argc == 2 ? argv[1] : nullptr);
    if (e == nullptr) {
        setResult(interp, argc == 2 ? "ZPX handle not found" : "No ZPX connection");
        return TCL_ERROR;
    }
    entryUnlink(ctx, e);
    connEnd(e->conn);
    entryFree(e);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int handleCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 2) {
        setResult(interp, "usage: zpxHandle [handle]");
        return TCL_ERROR;
    }
    HZPX_CONTEXT *ctx = contextOrError(interp);
    if (ctx == nullptr)
        return TCL_ERROR;
    if (argc == 2) {
        HZPX_ENTRY *e = hzpxEntryFind(interp, argv[1]);
        if (e == nullptr) {
            setResult(interp, "ZPX handle not found");
            return TCL_ERROR;
        }
        if (e != ctx->first) {
            entryUnlink(ctx, e);
            e->next = ctx->first;
            ctx->first->prev = e;
            ctx->first = e;
        }
    }
    Tcl_ResetResult(interp);
    for (HZPX_ENTRY *e = ctx->first; e != nullptr; e = e->next)
        Tcl_AppendElement(interp, e->name);
    return TCL_OK;
}

int timeoutCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    int taken;
    HZPX_ENTRY *e = optionalHandle(interp, argc - 1, argv + 1, &taken);
    if (e == nullptr)
        return TCL_ERROR;
    int rest = argc - 1 - taken;
    if (rest > 1) {
        setResult(interp, "usage: zpxTimeout [-hzpx handle] [timeout]");
        return TCL_ERROR;
    }
    if (rest == 0) {
        int ms = zpxTclTimeoutGet(e->conn);
        char buf[64];
        if (ms % 1000 == 0)
            snprintf(buf, sizeof buf, "%d", ms / 1000);
        else
            snprintf(buf, sizeof buf, "%g", ms / 1000.0);
        setResult(interp, buf);
        return TCL_OK;
    }
    int seconds;
    if (Tcl_GetInt(interp, argv[1 + taken], &seconds) != TCL_OK)
        return TCL_ERROR;
    if (seconds <= 0) {
        setResult(interp, "bad timeout value");
        return TCL_ERROR;
    }
    zpxTclTimeoutSet(e->conn, seconds > 2147483 ? 2147483000 : seconds * 1000);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* zpxTargetName and zpxToolName: a name the library keeps for the
 * connection; the getter is the command's client data. */
int connNameCmd(ClientData cd, Tcl_Interp *interp, int argc, const char **argv)
{
    int taken;
    HZPX_ENTRY *e = optionalHandle(interp, argc - 1, argv + 1, &taken);
    if (e == nullptr)
        return TCL_ERROR;
    auto getter = reinterpret_cast<const char *(*)(HZPX)>(cd);
    const char *n = getter(e->conn);
    setResult(interp, n ? n : "");
    return TCL_OK;
}

int errorHandlerCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 4) {
        setResult(interp, "usage: zpxErrorHandler <handle> [<proc> [<arg>]]");
        return TCL_ERROR;
    }
    if (contextOrError(interp) == nullptr)
        return TCL_ERROR;
    HZPX_ENTRY *e = hzpxEntryFind(interp, argv[1]);
    if (e == nullptr) {
        setResult(interp, "ZPX handle not found");
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    if (argc == 2) {
        if (e->errProc != nullptr)
            Tcl_AppendElement(interp, e->errProc);
        if (e->errArg != nullptr)
            Tcl_AppendElement(interp, e->errArg);
        return TCL_OK;
    }
    char *proc = argv[2][0] != '\0' ? dupString(argv[2]) : nullptr;
    char *arg = argc == 4 ? dupString(argv[3]) : nullptr;
    if ((argv[2][0] != '\0' && proc == nullptr) || (argc == 4 && arg == nullptr)) {
        free(proc);
        free(arg);
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }
    free(e->errProc);
    e->errProc = proc;
    if (argc == 4) {
        free(e->errArg);
        e->errArg = arg;
    } else if (proc != nullptr) {
        /* A new procedure without an argument clears the old argument; an
         * empty name removes the procedure and keeps the argument. */
        free(e->errArg);
        e->errArg = nullptr;
    }
    return TCL_OK;
}

const char hostType[] = "sun4-solaris2";

int pathCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    const char *base = dornGetEnv("ZORVAN_BASE");
    if (base == nullptr || base[0] == '\0') {
        setResult(interp, "ZORVAN_BASE is not set");
        return TCL_ERROR;
    }
    std::string path = base;
    for (int i = 1; i < argc; i++) {
        path += '/';
        path += strcmp(argv[i], "%H") == 0 ? hostType : argv[i];
    }
    path += '/';
    setResult(interp, path.c_str());
    return TCL_OK;
}

int hostTypeCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    setResult(interp, hostType);
    return TCL_OK;
}

/* Waits on no descriptors, in short slices: a signal that Tcl has an
 * asynchronous handler waiting for (the shell's interrupt) ends the wait
 * early, whichever thread the signal reached, so that the handler can end
 * the command; other signals (the busy animation's timer) do not shorten it. */
int msleepCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        setResult(interp, "usage: msleep milliseconds");
        return TCL_ERROR;
    }
    int ms;
    if (Tcl_GetInt(interp, argv[1], &ms) != TCL_OK)
        return TCL_ERROR;
    if (ms <= 0) {
        setResult(interp, "invalid time");
        return TCL_ERROR;
    }
    struct timespec now, start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long done = (now.tv_sec - start.tv_sec) * 1000000LL + (now.tv_nsec - start.tv_nsec) / 1000;
        long long left = static_cast<long long>(ms) * 1000 - done;
        if (left <= 0 || Tcl_AsyncReady())
            break;
        if (left > 50000)
            left = 50000;
        struct timeval tv = {0, static_cast<suseconds_t>(left)};
        select(0, nullptr, nullptr, nullptr, &tv);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

/* ---- the client library as the bindings use it --------------------------- */

extern "C" uint32_t zpxTclToolId(ZPX_CONN conn)
{
    return conn != nullptr ? zpxToolIdGet(conn) : 0;
}

extern "C" void zpxTclCoreGet(ZPX_CONN conn, ZPX_CORE *core)
{
    const ZPX_CORE *c = conn != nullptr ? zpxMsgCoreGet(conn) : nullptr;
    if (c != nullptr)
        *core = *c;
}

extern "C" int zpxTclTimeoutGet(ZPX_CONN conn)
{
    uint32_t ms = 0;
    HEXCHANGE ex = conn != nullptr ? zpxExchangeHandleGet(conn) : nullptr;
    if (ex == nullptr || zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_GET, &ms) != 0)
        return 10000;
    return ms > 0x7fffffffu ? 0x7fffffff : static_cast<int>(ms);
}

extern "C" void zpxTclTimeoutSet(ZPX_CONN conn, int timeoutMs)
{
    HEXCHANGE ex = conn != nullptr ? zpxExchangeHandleGet(conn) : nullptr;
    uint32_t ms = static_cast<uint32_t>(timeoutMs);
    if (ex != nullptr)
        zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_SET, &ms);
}

extern "C" uint32_t zpxTclExchange(ZPX_CONN conn, int procNum, void *in, void *out)
{
    HEXCHANGE ex = conn != nullptr ? zpxExchangeHandleGet(conn) : nullptr;
    if (ex == nullptr)
        return ZPX_ERR_API_NOT_CONNECTED;
    if (zpxExchange(ex, static_cast<uint32_t>(procNum), in, out) != 0) {
        uint32_t err = zpxExchangeErrGet(ex);
        /* Whatever a reply that broke off half-way had decoded goes now:
         * the caller sees an empty record on every failure. */
        zpxExchangeFree(ex, static_cast<uint32_t>(procNum), out);
        memset(out, 0, sizeof(ZPX_CORE));
        return err != 0 ? err : ZPX_ERR_EXCHANGE;
    }
    /* A reply that the server refused carries its code in the core. */
    uint32_t replyErr = static_cast<ZPX_CORE *>(out)->errCode;
    if (replyErr != 0) {
        zpxExchangeFree(ex, static_cast<uint32_t>(procNum), out);
        memset(out, 0, sizeof(ZPX_CORE));
        return replyErr;
    }
    return 0;
}

extern "C" void zpxTclExchangeFree(ZPX_CONN conn, int procNum, void *out)
{
    HEXCHANGE ex = conn != nullptr ? zpxExchangeHandleGet(conn) : nullptr;
    if (ex != nullptr)
        zpxExchangeFree(ex, static_cast<uint32_t>(procNum), out);
}

extern "C" void zpxTclErrDispatch(ZPX_CONN conn, uint32_t code)
{
    if (conn != nullptr)
        zpxErrDispatch(conn, code);
}

extern "C" uint32_t zpxTclLastError(ZPX_CONN conn)
{
    return conn != nullptr ? zpxErrGet(conn) : ZPX_ERR_API_INVALID_HANDLE;
}

extern "C" void zpxTclEndianRemember(ZPX_CONN conn, int littleEndian)
{
    std::string key = serverKey(conn);
    std::lock_guard<std::mutex> g(endianLock);
    endianCache[conn] = {key, littleEndian ? 1 : 0};
}

/* The target's byte order, from the server information (its `endian` word:
 * 4321 least significant byte first). Asked once per connection; when the
 * server cannot tell, big-endian is assumed, as the protocol's own order. */
extern "C" int zpxTclTargetLittleEndian(ZPX_CONN conn)
{
    if (conn == nullptr)
        return 0;
    std::string key = serverKey(conn);
    {
        std::lock_guard<std::mutex> g(endianLock);
        auto it = endianCache.find(conn);
        if (it != endianCache.end() && it->second.key == key)
            return it->second.little;
    }
    int little = zpxTargetEndianGet(conn);
    if (little < 0)
        return 0;
    std::lock_guard<std::mutex> g(endianLock);
    endianCache[conn] = {key, little};
    return little;
}

/* ---- contexts and handles ------------------------------------------------ */

extern "C" int hzpxContextAttach(Tcl_Interp *interp)
{
    HZPX_CONTEXT *ctx = static_cast<HZPX_CONTEXT *>(calloc(1, sizeof(HZPX_CONTEXT)));
    if (ctx == nullptr) {
        setResult(interp, "could not allocate handle stack");
        return TCL_ERROR;
    }
    {
        std::lock_guard<std::mutex> g(contextLock);
        auto it = contexts.find(interp);
        if (it != contexts.end()) {
            /* Initialised twice: keep the stack there is. */
            free(ctx);
            return TCL_OK;
        }
        contexts[interp] = ctx;
    }
    Tcl_CallWhenDeleted(interp, hzpxContextDetach, nullptr);
    return TCL_OK;
}

extern "C" void hzpxContextDetach(ClientData, Tcl_Interp *interp)
{
    HZPX_CONTEXT *ctx;
    {
        std::lock_guard<std::mutex> g(contextLock);
        auto it = contexts.find(interp);
        if (it == contexts.end())
            return;
        ctx = it->second;
        contexts.erase(it);
    }
    while (ctx->first != nullptr) {
        HZPX_ENTRY *e = ctx->first;
        entryUnlink(ctx, e);
        entryFree(e);
    }
    free(ctx);
}

extern "C" HZPX_CONTEXT *zpxTclContext(Tcl_Interp *interp)
{
    std::lock_guard<std::mutex> g(contextLock);
    auto it = contexts.find(interp);
    return it == contexts.end() ? nullptr : it->second;
}

extern "C" void zpxTclBusyFuncSet(Tcl_Interp *interp, ZPX_TCL_BUSY_FUNC func, ClientData clientData)
{
    HZPX_CONTEXT *ctx = zpxTclContext(interp);
    if (ctx != nullptr) {
        ctx->busyFunc = func;
        ctx->busyData = clientData;
    }
}

extern "C" void zpxTclBusy(Tcl_Interp *interp, int busy)
{
    HZPX_CONTEXT *ctx = zpxTclContext(interp);
    if (ctx != nullptr && ctx->busyFunc != nullptr)
        ctx->busyFunc(ctx->busyData, busy);
}

extern "C" HZPX_ENTRY *hzpxEntryFind(Tcl_Interp *interp, const char *name)
{
    HZPX_CONTEXT *ctx = zpxTclContext(interp);
    if (ctx == nullptr)
        return nullptr;
    if (name == nullptr)
        return ctx->first;
    for (HZPX_ENTRY *e = ctx->first; e != nullptr; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

extern "C" ZPX_CONN zpxTclHandle(Tcl_Interp *interp, const char *name)
{
    HZPX_ENTRY *e = hzpxEntryFind(interp, name);
    return e != nullptr ? e->conn : nullptr;
}

extern "C" const char *zpxTclHandleGrant(Tcl_Interp *interp, ZPX_CONN conn)
{
    HZPX_CONTEXT *ctx = contextOrError(interp);
    if (ctx == nullptr)
        return nullptr;
    HZPX_ENTRY *e = entryPush(ctx, conn);
    if (e == nullptr) {
        setResult(interp, "could not push new handle on handle stack");
        return nullptr;
    }
    return e->name;
}

extern "C" int zpxTclHandleRevoke(Tcl_Interp *interp, ZPX_CONN conn)
{
    HZPX_CONTEXT *ctx = contextOrError(interp);
    if (ctx == nullptr)
        return TCL_ERROR;
    for (HZPX_ENTRY *e = ctx->first; e != nullptr; e = e->next) {
        if (e->conn == conn) {
            entryUnlink(ctx, e);
            entryFree(e);
            endianForget(conn);
            return TCL_OK;
        }
    }
    setResult(interp, "could not find handle to unlink");
    return TCL_ERROR;
}

extern "C" int zpxTclErrorResult(Tcl_Interp *interp, ZPX_CONN conn)
{
    setResult(interp, zpxTclConnErrorString(interp, conn, zpxTclLastError(conn)));
    return TCL_ERROR;
}

extern "C" int zpxTclAlarmHold(Tcl_Interp *interp)
{
    HZPX_CONTEXT *ctx = zpxTclContext(interp);
    if (ctx == nullptr || ctx->busyFunc == nullptr)
        return 0;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return 1;
}

extern "C" void zpxTclAlarmRelease(int held)
{
    if (!held)
        return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

extern "C" int zpxTclCommCommandsAdd(Tcl_Interp *interp)
{
    static const struct {
        const char *name;
        Tcl_CmdProc *proc;
    } cmds[] = {
        {"zpxErrorHandler", errorHandlerCmd}, {"zpxHandle", handleCmd},
        {"zpxHostType", hostTypeCmd},         {"zpxPath", pathCmd},
        {"zpxTimeout", timeoutCmd},           {"zpxToolAttach", toolAttachCmd},
        {"zpxToolDetach", toolDetachCmd},     {"msleep", msleepCmd},
    };
    for (const auto &c : cmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    Tcl_CreateCommand(interp, "zpxTargetName", connNameCmd,
                      reinterpret_cast<ClientData>(zpxTargetNameGet), nullptr);
    Tcl_CreateCommand(interp, "zpxToolName", connNameCmd,
                      reinterpret_cast<ClientData>(zpxToolNameGet), nullptr);
    return TCL_OK;
}
