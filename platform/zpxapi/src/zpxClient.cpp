// The tool-exchange client library: handles, exchanges, errors, the
// registry calls and RPC keys.
#include "zpxapi.h"
#include "rpcOpts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Three separate limits in milliseconds: one for a call on an exchange until zpxExchangeControl
// changes it, one for opening the TCP connection, and a shorter one that zpxProbe sets for its
// null call. Connecting and calling are timed separately, so a probe by key may wait up to 5 s to
// connect and then 3 s for the answer.
constexpr uint32_t kDefaultTimeoutMs = 10000;
constexpr uint32_t kConnectTimeoutMs = 5000;
constexpr uint32_t kProbeTimeoutMs = 3000;

}  // namespace

// One TCP connection to an RPC service. It owns the CLIENT and, through CLSET_FD_CLOSE, the socket
// below it; zpxExchangeDelete releases both.
struct zpx_exchange {
    CLIENT *clnt = nullptr;
    std::mutex lock;              // one call at a time on a connection
    uint32_t timeoutMs = kDefaultTimeoutMs;
    // Result of the latest call, 0 after a success. Callers must read it through zpxExchangeErrGet
    // before they delete the exchange.
    uint32_t err = 0;
    std::string key;
};

// Pairs a pointer handed to the caller with the function that frees it, so that zpxResultFree and
// zpxTerminate can release results of different types without knowing them.
struct ZpxResult {
    void *ptr;
    void (*release)(void *);
};

// State of one tool. The attach fields are filled together at the end of a successful
// zpxToolAttachByKey. Detaching clears ex, attached and the identifiers but leaves the strings,
// which is why the name and key getters test attached first.
struct zpx_handle {
    HEXCHANGE ex = nullptr;
    std::string serverName, toolName, key;
    bool attached = false;
    uint32_t toolId = 0;
    // Template copied into the head of each request. protVersion is set once by zpxInitialize;
    // objId follows toolId and is 0 while the handle is not attached.
    ZPX_CORE core{};
    uint32_t err = 0;
    // Results the caller has not yet given back. An entry leaves the list when zpxResultFree
    // releases it; zpxTerminate releases the rest.
    std::vector<ZpxResult> results;
};

namespace {

// Guards errHandlers, which is shared by all handles of the process.
std::mutex handlersLock;
std::vector<std::pair<ZPX_ERR_HANDLER, void *>> errHandlers;

// Stores the code in the handle and in errno. With a null handle only errno is set, so argument
// checks can call it before they know that the handle exists.
void setErr(HZPX h, uint32_t code)
{
    if (h)
        h->err = code;
    errno = int(code);
}

// An IPv4 address for a host name or dotted text; false when none.
bool resolve(const char *host, struct in_addr *out)
{
    // Dotted text is converted directly and needs no name lookup; other text goes to getaddrinfo,
    // whose first IPv4 answer is taken.
    if (inet_pton(AF_INET, host, out) == 1)
        return true;
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr)
        return false;
    *out = reinterpret_cast<struct sockaddr_in *>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// A TCP connection within a time limit; -1 with errno.
int connectWithin(const struct sockaddr_in &addr, uint32_t ms)
{
    // SOCK_CLOEXEC keeps the connection from leaking into programs that the tool starts with exec.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0)
        return -1;
    int flags = fcntl(s, F_GETFL);
    // A blocking connect would wait as long as the system likes. In non-blocking mode it returns
    // EINPROGRESS at once and poll below applies the limit.
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(s, reinterpret_cast<const struct sockaddr *>(&addr), sizeof addr);
    if (rc != 0 && errno == EINPROGRESS) {
        struct pollfd p = {s, POLLOUT, 0};
        rc = poll(&p, 1, int(ms));
        if (rc == 1) {
            int soerr = 0;
            socklen_t len = sizeof soerr;
            // A writable socket only means that the attempt has ended, not that it succeeded.
            // SO_ERROR tells which: 0 for a connection, otherwise a code such as ECONNREFUSED,
            // which is passed on in errno.
            getsockopt(s, SOL_SOCKET, SO_ERROR, &soerr, &len);
            rc = soerr == 0 ? 0 : -1;
            errno = soerr;
        } else {
            // poll leaves errno alone when it times out, so the reason is filled in here. When
            // poll itself fails, its own errno stays.
            if (rc == 0)
                errno = ETIMEDOUT;
            rc = -1;
        }
    }
    if (rc != 0) {
        // close may change errno, so the reason for the failure is kept across it.
        int e = errno;
        close(s);
        errno = e;
        return -1;
    }
    // Back to the original blocking mode, since the RPC client that takes over the socket does its
    // own waiting.
    fcntl(s, F_SETFL, flags);
    return s;
}

// Maps an RPC outcome to an exchange code. A time-out and the two broken-connection states get ZPX
// codes; others pass through, so RPC_PROGUNAVAIL stays 8.
uint32_t rpcStatusCode(enum clnt_stat st)
{
    switch (st) {
    case RPC_SUCCESS:
        return 0;
    case RPC_TIMEDOUT:
        return ZPX_ERR_EXCHANGE_TIMEOUT;
    case RPC_CANTSEND:
    case RPC_CANTRECV:
        return ZPX_ERR_EXCHANGE_TRANSPORT_DISCONNECT;
    default:
        return uint32_t(st);   // the RPC status codes keep their own numbers
    }
}

// Splits milliseconds into whole seconds and microseconds: 2500 becomes 2 s and 500000 us.
struct timeval msToTv(uint32_t ms)
{
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// The registry's key: its fixed port, or with `viaPortmapper` port 0 (the
// exchange then asks the host's portmapper, for a daemon started with
// -use_portmapper).
std::string registryKey(bool viaPortmapper = false)
{
    const char *host = zpxRegistryHost();
    struct in_addr a;
    char addr[INET_ADDRSTRLEN] = "";
    // An empty key tells registryExchange that the registry's host has no IPv4 address, so it
    // gives up without trying to connect.
    if (!resolve(host, &a))
        return std::string();
    inet_ntop(AF_INET, &a, addr, sizeof addr);
    char key[512];
    zpxRpcKeyFormat(key, sizeof key, host, addr, ZPXREGD_PROG, ZPXREGD_VERS,
                    viaPortmapper ? 0u : uint32_t(zpxRegistryPort()));
    return key;
}

// True when something listens on the registry host's portmapper port, so
// that asking it cannot hang on a host that runs none.
bool portmapperListens()
{
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(111);
    if (!resolve(zpxRegistryHost(), &a.sin_addr))
        return false;
    // One second is enough to learn whether the port accepts connections; the connection is closed
    // at once and pmap_getport later opens its own.
    int s = connectWithin(a, 1000);
    if (s < 0)
        return false;
    close(s);
    return true;
}

// An exchange with the registry: at its fixed port, else through the
// portmapper when one runs there.
HEXCHANGE registryExchange()
{
    std::string key = registryKey();
    if (key.empty())
        return nullptr;
    // The fixed port is tried first, so the portmapper costs nothing in the usual case. The second
    // attempt uses a key with port 0, which makes zpxExchangeCreate ask the portmapper for the
    // real port.
    HEXCHANGE ex = zpxExchangeCreate(key.c_str(), nullptr);
    if (ex == nullptr && portmapperListens())
        ex = zpxExchangeCreate(registryKey(true).c_str(), nullptr);
    return ex;
}

// Holds SIGPIPE back from the calling thread while it writes to a server:
// a server that went away must give the tool an error, not end it.  A
// SIGPIPE raised meanwhile is taken off; one pending before stays.
class PipeGuard {
public:
    PipeGuard()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Remembered because a blocked signal is pending at most once: a SIGPIPE that was already
        // waiting could not be told from one raised by our write, so the destructor then leaves it
        // alone.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~PipeGuard()
    {
        if (!wasPending_) {
            struct timespec zero = {0, 0};
            // With a zero time-out sigtimedwait only collects what is already pending. This must
            // come before the old mask is restored, or the signal would be delivered at that
            // moment.
            while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipe_, old_;
    bool wasPending_;
};

// No arguments or no results (the null procedure).
bool_t xdrNothing(XDR *, void *) { return TRUE; }

// Hands ownership of p to the handle; from here on only release may free it, through zpxResultFree
// or zpxTerminate.
void track(HZPX h, void *p, void (*release)(void *)) { h->results.push_back({p, release}); }

// Frees a whole descriptor chain. It also serves for a half-built descriptor, because calloc
// leaves unset strings null and free accepts null.
void svrDescListFree(void *p)
{
    ZPX_SVR_DESC *d = static_cast<ZPX_SVR_DESC *>(p);
    while (d) {
        ZPX_SVR_DESC *next = d->next;
        free(d->dornName);
        free(d->dornType);
        free(d->dornKey);
        free(d);
        d = next;
    }
}

// One call to the registry daemon on a connection of its own.  The
// registry's errors come back in the reply's core; the exchange's own
// failures become "registry unreachable" when nothing answered at all.
int registryCall(HZPX h, uint32_t proc, void *in, void *out)
{
    // Each registry call opens and closes its own connection, so the handle needs no attachment
    // and its exchange with the target server is not touched.
    HEXCHANGE ex = registryExchange();
    if (ex == nullptr) {
        setErr(h, ZPX_ERR_API_REGISTRY_UNREACHABLE);
        return -1;
    }
    int rc = zpxExchange(ex, proc, in, out);
    // The code lives in the exchange, so it must be copied to the handle before the exchange is
    // deleted.
    if (rc != 0)
        setErr(h, zpxExchangeErrGet(ex));
    zpxExchangeDelete(ex);
    return rc;
}

// Builds a single descriptor, with next null, from malloc'd copies, so that svrDescListFree can
// release it. Null strings become empty ones, so callers may use the three texts without a null
// check.
ZPX_SVR_DESC *svrDescCopy(const char *name, const char *type, const char *key)
{
    ZPX_SVR_DESC *d = static_cast<ZPX_SVR_DESC *>(calloc(1, sizeof *d));
    if (d == nullptr)
        return nullptr;
    d->dornName = strdup(name ? name : "");
    d->dornType = strdup(type ? type : "");
    d->dornKey = strdup(key ? key : "");
    if (!d->dornName || !d->dornType || !d->dornKey) {
        svrDescListFree(d);
        return nullptr;
    }
    return d;
}

// A registry call answering one descriptor (register, information): a
// copy owned by the handle, or NULL with the error in the handle.
ZPX_SVR_DESC *svrDescCall(HZPX h, uint32_t proc, void *in)
{
    // Zeroed because the XDR decoder allocates strings only where it finds null pointers, and
    // because xdr_free below also runs when the call failed and nothing was decoded.
    ZPX_MSG_SVR_DESC out{};
    ZPX_SVR_DESC *d = nullptr;
    if (registryCall(h, proc, in, &out) == 0) {
        d = svrDescCopy(out.dornName, out.dornType, out.dornKey);
        if (d)
            track(h, d, svrDescListFree);
        else
            setErr(h, ZPX_ERR_API_MEMALLOC);
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_SVR_DESC), reinterpret_cast<char *>(&out));
    return d;
}

}  // namespace

extern "C" {

/* ---- exchanges ---- */

HEXCHANGE zpxExchangeCreate(const char *key, uint32_t *pErr)
{
    uint32_t dummy;
    // Lets the code below store a result without asking each time whether the caller wanted it.
    uint32_t &err = pErr ? *pErr : dummy;
    ZPX_RPC_KEY_PARTS parts;
    if (key == nullptr || zpxRpcKeySplit(key, &parts) != 0) {
        err = ZPX_ERR_EXCHANGE_BAD_KEY;
        return nullptr;
    }
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // The address in the key is preferred; the host name is the fallback when the address field
    // cannot be resolved.
    if (!resolve(parts.address, &addr.sin_addr) && !resolve(parts.host, &addr.sin_addr)) {
        err = ZPX_ERR_EXCHANGE_NO_SERVER;
        return nullptr;
    }
    uint16_t port = uint16_t(parts.port);
    if (port == 0) {
        // a service that published no port went through the portmapper
        port = pmap_getport(&addr, parts.program, parts.version, IPPROTO_TCP);
        if (port == 0) {
            err = ZPX_ERR_EXCHANGE_NO_SERVER;
            return nullptr;
        }
    }
    addr.sin_port = htons(port);
    int sock = connectWithin(addr, kConnectTimeoutMs);
    if (sock < 0) {
        err = ZPX_ERR_EXCHANGE_NO_SERVER;
        return nullptr;
    }
    // The socket is already connected, so clnttcp_create adopts it instead of connecting without
    // our time limit. Sizes 0 choose the library's default buffers.
    CLIENT *clnt = clnttcp_create(&addr, parts.program, parts.version, &sock, 0, 0);
    if (clnt == nullptr) {
        close(sock);
        err = ZPX_ERR_EXCHANGE_TRANSPORT_ERROR;
        return nullptr;
    }
    // The RPC library does not close a socket that the caller supplied unless told to. With this
    // option clnt_destroy closes it too.
    clnt_control(clnt, CLSET_FD_CLOSE, nullptr);
    clnt->cl_auth = authunix_create_default();
    auto *ex = new zpx_exchange;
    ex->clnt = clnt;
    ex->key = key;
    err = 0;
    return ex;
}

void zpxExchangeDelete(HEXCHANGE ex)
{
    if (ex == nullptr)
        return;
    if (ex->clnt) {
        // clnt_destroy does not release the authentication object, so it goes first, while the
        // CLIENT that points to it still exists.
        if (ex->clnt->cl_auth)
            auth_destroy(ex->clnt->cl_auth);
        clnt_destroy(ex->clnt);
    }
    delete ex;
}

int zpxExchangeRaw(HEXCHANGE ex, uint32_t procedure, ZPX_XDR_RTN xdrIn, void *in,
                   ZPX_XDR_RTN xdrOut, void *out)
{
    if (ex == nullptr) {
        errno = ZPX_ERR_EXCHANGE_INVALID_HANDLE;
        return -1;
    }
    // Held until the reply is decoded and err is set, so a second thread's call waits its turn and
    // requests and replies cannot mix on the connection.
    std::lock_guard<std::mutex> g(ex->lock);
    if (ex->clnt == nullptr) {
        ex->err = ZPX_ERR_EXCHANGE_NO_TRANSPORT;
        errno = int(ex->err);
        return -1;
    }
    // The RPC library needs a routine in both directions; a missing one is replaced by a routine
    // that moves no data.
    xdrproc_t pin = reinterpret_cast<xdrproc_t>(xdrIn ? xdrIn : xdrNothing);
    xdrproc_t pout = reinterpret_cast<xdrproc_t>(xdrOut ? xdrOut : xdrNothing);
    enum clnt_stat st;
    {
        PipeGuard noPipe;
        st = clnt_call(ex->clnt, procedure, pin, static_cast<char *>(in), pout,
                       static_cast<char *>(out), msToTv(ex->timeoutMs));
    }
    ex->err = rpcStatusCode(st);
    // Reached with 0 only when the RPC itself succeeded. The cast requires that out starts with a
    // ZPX_CORE, also for callers who bring their own reply routine. A null call has no out and
    // skips this.
    if (ex->err == 0 && xdrOut && out) {
        // every record starts with the core: a refused request carries its code there
        ex->err = static_cast<ZPX_CORE *>(out)->errCode;
    }
    if (ex->err != 0) {
        errno = int(ex->err);
        return -1;
    }
    return 0;
}

int zpxExchange(HEXCHANGE ex, uint32_t procedure, void *in, void *out)
{
    const ZPX_PROC_DESC *d = zpxProcDescGet(procedure);
    // The procedure table supplies the request and reply routines, so in and out must be the
    // record types it lists for this procedure.
    if (d == nullptr) {
        if (ex)
            ex->err = ZPX_ERR_EXCHANGE_REQUEST_UNSUPPORTED;
        errno = ZPX_ERR_EXCHANGE_REQUEST_UNSUPPORTED;
        return -1;
    }
    return zpxExchangeRaw(ex, procedure, d->xdrIn, in, d->xdrOut, out);
}

uint32_t zpxExchangeErrGet(HEXCHANGE ex) { return ex ? ex->err : ZPX_ERR_EXCHANGE_INVALID_HANDLE; }

int zpxExchangeFree(HEXCHANGE ex, uint32_t procedure, void *out)
{
    (void)ex;
    const ZPX_PROC_DESC *d = zpxProcDescGet(procedure);
    if (d == nullptr || out == nullptr) {
        errno = ZPX_ERR_EXCHANGE_INVALID_ARG;
        return -1;
    }
    // Runs the reply routine in its freeing mode: memory the decoder allocated goes, while the
    // record itself stays with the caller.
    xdr_free(reinterpret_cast<xdrproc_t>(d->xdrOut), static_cast<char *>(out));
    return 0;
}

int zpxExchangeControl(HEXCHANGE ex, int request, uint32_t *pMs)
{
    if (ex == nullptr || pMs == nullptr) {
        errno = ZPX_ERR_EXCHANGE_INVALID_ARG;
        return -1;
    }
    // The same lock as for calls, so a change of the time-out waits for a running call and applies
    // from the next one.
    std::lock_guard<std::mutex> g(ex->lock);
    if (request == ZPX_EXCHANGE_TIMEOUT_GET) {
        *pMs = ex->timeoutMs;
        return 0;
    }
    // Zero is refused and ends in the invalid-argument error below, as does an unknown request
    // number.
    if (request == ZPX_EXCHANGE_TIMEOUT_SET && *pMs > 0) {
        ex->timeoutMs = *pMs;
        return 0;
    }
    errno = ZPX_ERR_EXCHANGE_INVALID_ARG;
    return -1;
}

/* ---- handles ---- */

int zpxInitialize(HZPX *pHandle)
{
    if (pHandle == nullptr) {
        errno = ZPX_ERR_API_INVALID_ARG;
        return -1;
    }
    // The nothrow form answers null, so lack of memory for the handle becomes an error code; an
    // exception must not pass through the C interface.
    auto *h = new (std::nothrow) zpx_handle;
    if (h == nullptr) {
        errno = ZPX_ERR_API_MEMALLOC;
        return -1;
    }
    h->core.protVersion = ZPX_PROT_VERSION;
    *pHandle = h;
    return 0;
}

int zpxTerminate(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    // A failed detach does not stop the clean-up: zpxToolDetach drops the connection either way
    // and leaves ex null, which zpxExchangeDelete accepts.
    if (h->attached)
        zpxToolDetach(h);
    zpxExchangeDelete(h->ex);
    for (auto &r : h->results)
        r.release(r.ptr);
    delete h;
    return 0;
}

int zpxToolAttachByKey(HZPX h, const char *key, const char *serverName, const char *toolName)
{
    if (h == nullptr || key == nullptr) {
        setErr(h, h ? ZPX_ERR_API_INVALID_ARG : ZPX_ERR_API_INVALID_HANDLE);
        return -1;
    }
    // The old attachment ends before the new connection is tried. If the new attach then fails,
    // the handle is left unattached rather than on the former server.
    if (h->attached)
        zpxToolDetach(h);
    uint32_t err = 0;
    HEXCHANGE ex = zpxExchangeCreate(key, &err);
    if (ex == nullptr) {
        setErr(h, err);
        return -1;
    }
    ZPX_MSG_TOOL_DESC in{};
    ZPX_MSG_TOOL_DESC out{};
    in.zpxCore = h->core;
    // The request only borrows these strings for encoding, so the const_cast is harmless and in is
    // never passed to a freeing routine.
    in.toolDesc.toolName = const_cast<char *>(toolName ? toolName : "");
    struct passwd *pw = getpwuid(getuid());
    in.toolDesc.userName = const_cast<char *>(pw ? pw->pw_name : "unknown");
    // The connection stays in the local ex until the server accepts the tool. On refusal the reply
    // and the connection are released here and the handle gets nothing but the error.
    if (zpxExchange(ex, ZPX_TOOL_ATTACH, &in, &out) != 0) {
        setErr(h, zpxExchangeErrGet(ex));
        zpxExchangeFree(ex, ZPX_TOOL_ATTACH, &out);
        zpxExchangeDelete(ex);
        return -1;
    }
    // The server assigns the identifier. It is copied out before the reply is freed and becomes
    // objId below, which marks later requests as this tool's.
    h->toolId = out.toolDesc.id;
    zpxExchangeFree(ex, ZPX_TOOL_ATTACH, &out);
    h->ex = ex;
    h->key = key;
    h->serverName = serverName ? serverName : "";
    h->toolName = toolName ? toolName : "";
    h->core.objId = h->toolId;
    h->core.errCode = 0;
    h->attached = true;
    h->err = 0;
    return 0;
}

int zpxToolAttach(HZPX h, const char *serverName, const char *toolName)
{
    if (h == nullptr || serverName == nullptr) {
        setErr(h, h ? ZPX_ERR_API_INVALID_ARG : ZPX_ERR_API_INVALID_HANDLE);
        return -1;
    }
    ZPX_SVR_DESC *d = zpxInfoGet(h, serverName);
    if (d == nullptr) {
        // Only the registry's "name not found" is translated; other failures, such as an
        // unreachable registry, keep the code they came with.
        if (h->err == ZPX_ERR_REGISTRY_NAME_NOT_FOUND)
            setErr(h, ZPX_ERR_API_SERVER_NOT_FOUND);
        return -1;
    }
    // Copies are taken because zpxResultFree frees the descriptor and its strings. The name is the
    // one the registry answered, which becomes the handle's target name.
    std::string key = d->dornKey, name = d->dornName;
    zpxResultFree(h, d);
    return zpxToolAttachByKey(h, key.c_str(), name.c_str(), toolName);
}

int zpxToolDetach(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    if (!h->attached) {
        setErr(h, ZPX_ERR_API_NOT_CONNECTED);
        return -1;
    }
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_RESULT out{};
    in.zpxCore = h->core;
    // The server's answer decides only the return value. Even when it refuses or is gone, the
    // connection is closed and the handle becomes unattached, so a detach need not be repeated.
    int rc = zpxExchange(h->ex, ZPX_TOOL_DETACH, &in, &out);
    if (rc != 0)
        setErr(h, zpxExchangeErrGet(h->ex));
    zpxExchangeFree(h->ex, ZPX_TOOL_DETACH, &out);
    zpxExchangeDelete(h->ex);
    h->ex = nullptr;
    h->attached = false;
    h->toolId = 0;
    h->core.objId = 0;
    return rc;
}

const char *zpxTargetNameGet(HZPX h) { return h && h->attached ? h->serverName.c_str() : nullptr; }
const char *zpxToolNameGet(HZPX h) { return h && h->attached ? h->toolName.c_str() : nullptr; }
uint32_t zpxToolIdGet(HZPX h) { return h ? h->toolId : 0; }
const char *zpxServerKeyGet(HZPX h) { return h && h->attached ? h->key.c_str() : nullptr; }
const ZPX_CORE *zpxMsgCoreGet(HZPX h) { return h ? &h->core : nullptr; }
HEXCHANGE zpxExchangeHandleGet(HZPX h) { return h ? h->ex : nullptr; }

/* ---- errors ---- */

uint32_t zpxErrGet(HZPX h) { return h ? h->err : ZPX_ERR_API_INVALID_HANDLE; }

const char *zpxErrCodeMsg(uint32_t code)
{
    // One buffer per thread: a text formed here holds until the same thread calls again, while
    // names from zpxErrName are returned directly.
    static thread_local char buf[160];
    if (const char *name = zpxErrName(code))
        return name;
    // Small codes are taken as errno values, so an unnamed 2 gives the system's text for ENOENT.
    // Larger unnamed ones are printed in hex, for example "ZPX Error 0x10001".
    if (code != 0 && code <= 999) {
        snprintf(buf, sizeof buf, "%s", strerror(int(code)));
        return buf;
    }
    snprintf(buf, sizeof buf, "ZPX Error %#x", code);
    return buf;
}

const char *zpxErrMsgGet(HZPX h) { return zpxErrCodeMsg(zpxErrGet(h)); }

int zpxErrDispatch(HZPX h, uint32_t code)
{
    setErr(h, code);
    std::vector<std::pair<ZPX_ERR_HANDLER, void *>> copy;
    {
        std::lock_guard<std::mutex> g(handlersLock);
        // The handlers run on a copy with the lock released, so a handler may itself add or remove
        // handlers without a deadlock. Such a change takes effect at the next dispatch.
        copy = errHandlers;
    }
    for (auto &e : copy)
        e.first(h, code, e.second);
    return 0;
}

int zpxErrHandlerAdd(ZPX_ERR_HANDLER handler, void *arg)
{
    if (handler == nullptr)
        return -1;
    std::lock_guard<std::mutex> g(handlersLock);
    // Duplicates are kept: a pair added twice is called twice and must be removed twice.
    errHandlers.emplace_back(handler, arg);
    return 0;
}

int zpxErrHandlerRemove(ZPX_ERR_HANDLER handler, void *arg)
{
    std::lock_guard<std::mutex> g(handlersLock);
    // Both handler and arg must match, so one function can be installed with several arguments and
    // removed one at a time.
    for (auto it = errHandlers.begin(); it != errHandlers.end(); ++it)
        if (it->first == handler && it->second == arg) {
            errHandlers.erase(it);
            return 0;
        }
    errno = ZPX_ERR_API_HANDLER_NOT_FOUND;
    return -1;
}

int zpxResultFree(HZPX h, void *result)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    // The pointer is only compared until it is found in the list, so a foreign or already released
    // one is refused without being touched. Results inside a chain are not listed; only the head
    // can be freed.
    for (auto it = h->results.begin(); it != h->results.end(); ++it)
        if (it->ptr == result) {
            it->release(it->ptr);
            h->results.erase(it);
            return 0;
        }
    setErr(h, ZPX_ERR_API_INVALID_ARG);
    return -1;
}

/* ---- registry ---- */

const char *zpxRegistryHost(void)
{
    const char *h = getenv("ZORVAN_REGISTRY");
    return h && *h ? h : "localhost";
}

int zpxRegistryPort(void)
{
    // ZORVAN_REGISTRY_PORT exists for tests only: the daemon's port is fixed.
    const char *p = getenv("ZORVAN_REGISTRY_PORT");
    // The whole text must be a number from 1 to 65535. "2341" is taken, while "2341x", "0" and
    // "70000" fall back to the fixed port.
    if (p && *p) {
        char *end = nullptr;
        long v = strtol(p, &end, 10);
        if (*end == '\0' && v > 0 && v < 65536)
            return int(v);
    }
    return ZPXREGD_PORT;
}

ZPX_SVR_DESC *zpxRegister(HZPX h, const char *name, const char *type, const char *key)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    // The name, type and key are borrowed for the call only. The returned descriptor holds copies
    // of what the registry answered.
    ZPX_MSG_SVR_DESC in{};
    in.zpxCore = h->core;
    in.dornName = const_cast<char *>(name);
    in.dornType = const_cast<char *>(type);
    in.dornKey = const_cast<char *>(key);
    return svrDescCall(h, ZPX_REGISTER, &in);
}

int zpxUnregister(HZPX h, const char *name)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    ZPX_MSG_PARAM in{};
    ZPX_MSG_RESULT out{};
    in.zpxCore = h->core;
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>(name);
    int rc = registryCall(h, ZPX_UNREGISTER, &in, &out);
    // The exchange can succeed while the registry still reports a failure, so the status word is
    // checked as well: 0 means removed.
    if (rc == 0 && out.val.value.v_uint32 != 0) {
        // the registry answers a status word, not a code
        setErr(h, ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
        rc = -1;
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_RESULT), reinterpret_cast<char *>(&out));
    return rc;
}

ZPX_SVR_DESC *zpxInfoGet(HZPX h, const char *name)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    ZPX_MSG_PARAM in{};
    in.zpxCore = h->core;
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>(name);
    return svrDescCall(h, ZPX_INFO_GET, &in);
}

ZPX_SVR_DESC *zpxInfoQ(HZPX h, const char *namePattern, const char *typePattern,
                       const char *keyPattern)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    ZPX_MSG_ZPXREGD_PATTERN in{};
    ZPX_MSG_SVR_DESC_Q out{};
    in.zpxCore = h->core;
    in.namePattern = const_cast<char *>(namePattern);
    in.typePattern = const_cast<char *>(typePattern);
    in.keyPattern = const_cast<char *>(keyPattern);
    ZPX_SVR_DESC *head = nullptr;
    // An answer whose first descriptor has no name is an empty list, since the reply record holds
    // its first element by value and cannot be absent.
    if (registryCall(h, ZPX_INFO_Q_GET, &in, &out) == 0 && out.svrDesc.dornName != nullptr) {
        head = static_cast<ZPX_SVR_DESC *>(malloc(sizeof *head));
        if (head) {
            *head = out.svrDesc;   // take the decoded strings and chain over
            // The strings and the chain now belong to head. Without this clearing, xdr_free below
            // would free them a second time.
            memset(&out.svrDesc, 0, sizeof out.svrDesc);
            track(h, head, svrDescListFree);
        } else {
            setErr(h, ZPX_ERR_API_MEMALLOC);
        }
    } else if (h->err == 0) {
        setErr(h, ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_SVR_DESC_Q), reinterpret_cast<char *>(&out));
    return head;
}

int zpxProbe(const char *key)
{
    HEXCHANGE ex = key ? zpxExchangeCreate(key, nullptr) : registryExchange();
    if (ex == nullptr)
        return 0;
    uint32_t ms = kProbeTimeoutMs;
    // Replaces the 10 s default, so that a service that accepts connections but does not answer is
    // reported as dead sooner.
    zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_SET, &ms);
    // Procedure 0 is the null procedure of ONC RPC: no arguments, no results, just a proof that
    // the program answers.
    int rc = zpxExchangeRaw(ex, 0, nullptr, nullptr, nullptr, nullptr);
    zpxExchangeDelete(ex);
    return rc == 0 ? 1 : 0;
}

/* ---- keys ---- */

int zpxRpcKeyFormat(char *buf, size_t size, const char *host, const char *address,
                    uint32_t program, uint32_t version, uint32_t port)
{
    int n = snprintf(buf, size, "rpc/%s/%s/%d/%d/tcp/%d", host, address, int(program),
                     int(version), int(port));
    // snprintf returns the length the full text needs. A value of size or more means the key was
    // cut off, and a truncated key must not be published.
    return n > 0 && size_t(n) < size ? 0 : -1;
}

int zpxRpcKeySplit(const char *key, ZPX_RPC_KEY_PARTS *p)
{
    if (key == nullptr || p == nullptr) {
        errno = ZPX_ERR_EXCHANGE_BAD_KEY;
        return -1;
    }
    std::vector<std::string> f;
    std::string cur;
    for (const char *c = key; *c; c++) {
        if (*c == '/') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += *c;
        }
    }
    f.push_back(cur);
    // Reads an unsigned 32-bit number. Ten characters hold the largest value, 4294967295; base 0
    // also accepts hex such as 0x40000000.
    auto num = [](const std::string &s, uint32_t *out) {
        if (s.empty() || s.size() > 10)
            return false;
        char *end = nullptr;
        unsigned long v = strtoul(s.c_str(), &end, 0);
        if (*end != '\0' || v > 0xffffffffUL)
            return false;
        *out = uint32_t(v);
        return true;
    };
    // Cleared before the checks, so after a refusal the caller finds no leftovers of an earlier
    // key, though numbers parsed before the failing field may be set.
    memset(p, 0, sizeof *p);
    // The size checks use >= to leave room for the terminating zero, which is what lets the strcpy
    // calls below fit. Port 0 passes, because it stands for "ask the portmapper".
    if (f.size() != 7 || f[0] != "rpc" || f[1].empty() || f[1].size() >= sizeof p->host ||
        f[2].empty() || f[2].size() >= sizeof p->address || f[5].size() >= sizeof p->protocol ||
        !num(f[3], &p->program) || !num(f[4], &p->version) || !num(f[6], &p->port) ||
        p->port > 65535) {
        errno = ZPX_ERR_EXCHANGE_BAD_KEY;
        return -1;
    }
    strcpy(p->host, f[1].c_str());
    strcpy(p->address, f[2].c_str());
    strcpy(p->protocol, f[5].c_str());
    return 0;
}

char *zpxRpcKey(uint32_t program, uint32_t version, int protocol, ZPX_RPC_DISPATCH dispatcher,
                int portmapperUsed, SVCXPRT **pTransport)
{
    if (protocol != IPPROTO_TCP || dispatcher == nullptr) {
        errno = ZPX_ERR_EXCHANGE_TRANSPORT_UNSUPPORTED;
        return nullptr;
    }
    if (portmapperUsed) {
        // The options are set before a listener is made, as rpcSvcTcpCreate takes no port or mode
        // of its own.
        rpcInit(0);
    } else {
        // One listener port, chosen by the system, published only in the key.
        rpcInit(RPC_OPT_FIXED_PORT);
        rpcSvcPortSet(0);
    }
    SVCXPRT *xprt = pTransport ? *pTransport : nullptr;
    // Records whether the transport is ours, so that a failed registration destroys only a
    // listener made here and never one the caller supplied.
    bool made = false;
    if (xprt == nullptr) {
        xprt = rpcSvcTcpCreate(RPC_ANYSOCK, 0, 0);
        if (xprt == nullptr) {
            errno = ZPX_ERR_API_CANT_OPEN_SOCKET;
            return nullptr;
        }
        made = true;
    }
    if (program == 0) {
        // a transient program number (0x40000000 ..); with the portmapper,
        // one that nobody holds there
        uint32_t p = 0x40000000u + (uint32_t(getpid()) & 0x00ffffffu);
        if (portmapperUsed) {
            struct sockaddr_in local {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // pmap_getport answers 0 when no such program is registered for this version, which
            // ends the search at a free number.
            for (int i = 0; i < 1000 && pmap_getport(&local, p, version, IPPROTO_TCP) != 0; i++)
                p++;
        }
        program = p;
    }
    if (!rpcSvcRegister(xprt, program, version, dispatcher, IPPROTO_TCP)) {
        if (made)
            svc_destroy(xprt);
        errno = ZPX_ERR_API_SERVICE_NOT_REGISTERED;
        return nullptr;
    }
    char host[256] = "localhost";
    // One byte is held back and set to zero below, because gethostname need not terminate a name
    // that it had to cut.
    if (gethostname(host, sizeof host - 1) != 0)
        strcpy(host, "localhost");
    host[sizeof host - 1] = '\0';
    struct in_addr a;
    char addr[INET_ADDRSTRLEN] = "127.0.0.1";
    // If the host's own name does not resolve, the key keeps the loopback address, which serves
    // clients on the same machine.
    if (resolve(host, &a))
        inet_ntop(AF_INET, &a, addr, sizeof addr);
    // Asked of the transport, because with listener port 0 the number is known only once the
    // system has chosen it.
    int port = rpcSvcPortGet(xprt);
    char key[512];
    if (zpxRpcKeyFormat(key, sizeof key, host, addr, program, version, uint32_t(port)) != 0) {
        errno = ZPX_ERR_EXCHANGE_BAD_KEY;
        return nullptr;
    }
    if (pTransport)
        *pTransport = xprt;
    return strdup(key);
}

/* ---- direct calls ---- */

void zpxSymListFree(ZPX_SYM_LIST *list)
{
    if (list == nullptr)
        return;
    ZPX_SYMBOL *s = list->pSymbol;
    while (s) {
        // The link is read before the node that holds it is freed.
        ZPX_SYMBOL *next = s->next;
        free(s->name);
        free(s->moduleName);
        free(s);
        s = next;
    }
    // The list head belongs to the caller; emptying it makes a second call harmless.
    list->pSymbol = nullptr;
}

const char *zpxEventToStrType(uint32_t t)
{
    // Indexed by the event number, so the order must follow the event values: 1 gives
    // "ZPX_EVENT_CTX_START". A new name in the middle would shift those after it.
    static const char *const names[] = {
        "ZPX_EVENT_NONE", "ZPX_EVENT_CTX_START", "ZPX_EVENT_CTX_EXIT", "ZPX_EVENT_TEXT_ACCESS",
        "ZPX_EVENT_DATA_ACCESS", "ZPX_EVENT_EXCEPTION", "ZPX_EVENT_VIO_WRITE", "ZPX_EVENT_HW_BP",
        "ZPX_EVENT_CALL_RET", "ZPX_EVENT_USER", "ZPX_EVENT_UNKNOWN", "ZPX_EVENT_TGT_RESET",
        "ZPX_EVENT_SYM_ADDED", "ZPX_EVENT_SYM_REMOVED", "ZPX_EVENT_OBJ_LOADED",
        "ZPX_EVENT_OBJ_UNLOADED", "ZPX_EVENT_TOOL_ATTACH", "ZPX_EVENT_TOOL_DETACH",
        "ZPX_EVENT_TOOL_MSG", "ZPX_EVENT_TS_KILLED", "ZPX_EVENT_EVTPT_ADDED",
        "ZPX_EVENT_EVTPT_DELETED",
    };
    if (t < sizeof names / sizeof names[0])
        return names[t];
    // These two values are compared on their own because they are not covered by the table's index
    // range.
    if (t == ZPX_EVENT_OTHER)
        return "ZPX_EVENT_OTHER";
    if (t == ZPX_EVENT_INVALID)
        return "ZPX_EVENT_INVALID";
    return nullptr;
}

}  // extern "C"
