// Exchanges: one TCP connection to a service key, one RPC call at a time.
#include "zpxInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zpxi {

bool resolve(const char *host, struct in_addr *out)
{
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

int connectWithin(const struct sockaddr_in &addr, uint32_t ms)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0)
        return -1;
    int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(s, reinterpret_cast<const struct sockaddr *>(&addr), sizeof addr);
    if (rc != 0 && errno == EINPROGRESS) {
        struct pollfd p = {s, POLLOUT, 0};
        rc = poll(&p, 1, int(ms));
        if (rc == 1) {
            int soerr = 0;
            socklen_t len = sizeof soerr;
            getsockopt(s, SOL_SOCKET, SO_ERROR, &soerr, &len);
            rc = soerr == 0 ? 0 : -1;
            errno = soerr;
        } else {
            if (rc == 0)
                errno = ETIMEDOUT;
            rc = -1;
        }
    }
    if (rc != 0) {
        int e = errno;
        close(s);
        errno = e;
        return -1;
    }
    fcntl(s, F_SETFL, flags);
    return s;
}

}  // namespace zpxi

using namespace zpxi;

namespace {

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

struct timeval msToTv(uint32_t ms)
{
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Holds SIGPIPE back from the calling thread while it writes to a server:
// a server that went away must give the tool an error, not end it.  A
// SIGPIPE raised meanwhile is taken off; one pending before stays.  A
// process that ignores SIGPIPE (most tools do) needs none of that: one look
// at the disposition replaces the four system calls of the guard, which
// were about half of what a small request cost the tool.
class PipeGuard {
public:
    PipeGuard()
    {
        struct sigaction now;
        if (sigaction(SIGPIPE, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == SIG_IGN) {
            active_ = false;
            return;
        }
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~PipeGuard()
    {
        if (!active_)
            return;
        if (!wasPending_) {
            struct timespec zero = {0, 0};
            while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipe_, old_;
    bool wasPending_ = false;
    bool active_ = true;
};

// No arguments or no results (the null procedure).
bool_t xdrNothing(XDR *, void *) { return TRUE; }

}  // namespace

extern "C" {

/* ---- exchanges ---- */

HEXCHANGE zpxExchangeCreate(const char *key, uint32_t *pErr)
{
    uint32_t dummy;
    uint32_t &err = pErr ? *pErr : dummy;
    ZPX_RPC_KEY_PARTS parts;
    if (key == nullptr || zpxRpcKeySplit(key, &parts) != 0) {
        err = ZPX_ERR_EXCHANGE_BAD_KEY;
        return nullptr;
    }
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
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
    // A call is one record written at once and then answered: Nagle's
    // algorithm would hold back the fragments that follow the first one
    // until the server's delayed acknowledgement comes. Record buffers of
    // 64 KB keep a memory block to a few fragments (the default is ~4 KB).
    int one = 1;
    (void)setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const u_int bufSize = 64 * 1024;
    CLIENT *clnt = clnttcp_create(&addr, parts.program, parts.version, &sock, bufSize, bufSize);
    if (clnt == nullptr) {
        close(sock);
        err = ZPX_ERR_EXCHANGE_TRANSPORT_ERROR;
        return nullptr;
    }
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
    std::lock_guard<std::mutex> g(ex->lock);
    if ((xdrIn && in == nullptr) || (xdrOut && out == nullptr)) {
        ex->err = ZPX_ERR_EXCHANGE_INVALID_ARG;
        errno = int(ex->err);
        return -1;
    }
    if (ex->clnt == nullptr) {
        ex->err = ZPX_ERR_EXCHANGE_NO_TRANSPORT;
        errno = int(ex->err);
        return -1;
    }
    xdrproc_t pin = reinterpret_cast<xdrproc_t>(xdrIn ? xdrIn : xdrNothing);
    xdrproc_t pout = reinterpret_cast<xdrproc_t>(xdrOut ? xdrOut : xdrNothing);
    enum clnt_stat st;
    {
        PipeGuard noPipe;
        st = clnt_call(ex->clnt, procedure, pin, static_cast<char *>(in), pout,
                       static_cast<char *>(out), msToTv(ex->timeoutMs));
    }
    ex->err = rpcStatusCode(st);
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
    xdr_free(reinterpret_cast<xdrproc_t>(d->xdrOut), static_cast<char *>(out));
    return 0;
}

int zpxExchangeControl(HEXCHANGE ex, int request, uint32_t *pMs)
{
    if (ex == nullptr || pMs == nullptr) {
        errno = ZPX_ERR_EXCHANGE_INVALID_ARG;
        return -1;
    }
    std::lock_guard<std::mutex> g(ex->lock);
    if (request == ZPX_EXCHANGE_TIMEOUT_GET) {
        *pMs = ex->timeoutMs;
        return 0;
    }
    if (request == ZPX_EXCHANGE_TIMEOUT_SET && *pMs > 0) {
        ex->timeoutMs = *pMs;
        return 0;
    }
    errno = ZPX_ERR_EXCHANGE_INVALID_ARG;
    return -1;
}

}  // extern "C"
