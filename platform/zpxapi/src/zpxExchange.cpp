// Exchanges: one TCP connection to a service key, one RPC call at a time.
#include "zpxInternal.h"
#include "zpxRpcStatus.h"
#include "zpxRpcWire.h"

#include "dorn.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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
    case RPC_INTR:
        return ZPX_ERR_EXCHANGE_INTERRUPTED;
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

// No arguments or no results (the null procedure).
bool_t xdrNothing(XDR *, void *) { return TRUE; }

// A call is written and its reply read on the client's socket directly:
// the RPC library's stream client blocks every signal around each call and
// polls before it reads, and a write it makes to a server that went away
// raises SIGPIPE, which the tool had to be guarded against with four more
// signal calls.  Here a write is a send() that never raises SIGPIPE and a
// read a bounded spin and then a blocking recv() (dornRecvWait) under the
// socket's time-outs: a small request costs the tool one send and one recv
// besides the spin's empty looks.  The records are those the client
// writes (its xids, its credentials); a reply of an earlier call that ran
// out of time is skipped by its xid.
int streamWrite(void *arg, void *buf, int len)
{
    auto *ex = static_cast<zpx_exchange *>(arg);
    const char *p = static_cast<const char *>(buf);
    for (int left = len; left > 0;) {
        ssize_t n = send(ex->fd, p, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ex->timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return -1;
        }
        p += n;
        left -= int(n);
    }
    return len;
}

int streamRead(void *arg, void *buf, int len)
{
    auto *ex = static_cast<zpx_exchange *>(arg);
    // The server answers a small request within tens of microseconds:
    // asked for on the CPU first, the reply needs no wake-up of this
    // thread, which costs tens of microseconds more where CPUs sleep.
    ssize_t n = dornRecvWait(ex->fd, buf, size_t(len), dornSpinUsGet());
    if (n > 0)
        return int(n);
    ex->timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    ex->interrupted = n < 0 && errno == EINTR;
    return -1;
}

// The call header the client writes before the credentials (xid,
// direction, RPC version, program, version, procedure), in one piece of the
// record's buffer where it lends one.
bool_t callHeadPut(XDR *x, struct rpc_msg &call, u_int32_t proc)
{
    if (int32_t *b = XDR_INLINE(x, 6 * BYTES_PER_XDR_UNIT)) {
        IXDR_PUT_U_INT32(b, call.rm_xid);
        IXDR_PUT_ENUM(b, call.rm_direction);
        IXDR_PUT_U_INT32(b, call.rm_call.cb_rpcvers);
        IXDR_PUT_U_INT32(b, call.rm_call.cb_prog);
        IXDR_PUT_U_INT32(b, call.rm_call.cb_vers);
        IXDR_PUT_U_INT32(b, proc);
        return TRUE;
    }
    return xdr_callhdr(x, &call) && xdr_u_int32_t(x, &proc);
}

enum clnt_stat streamCall(zpx_exchange *ex, uint32_t procedure, xdrproc_t xdrIn, void *in,
                          xdrproc_t xdrOut, void *out)
{
    if (ex->timeoutOnSocketMs != ex->timeoutMs) {
        struct timeval tv = msToTv(ex->timeoutMs);
        setsockopt(ex->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(ex->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        ex->timeoutOnSocketMs = ex->timeoutMs;
    }
    XDR *x = &ex->rec;
    ex->timedOut = false;
    ex->interrupted = false;
    struct rpc_msg call;
    memset(&call, 0, sizeof call);
    call.rm_xid = ++ex->xid;
    call.rm_direction = CALL;
    call.rm_call.cb_rpcvers = RPC_MSG_VERSION;
    call.rm_call.cb_prog = ex->program;
    call.rm_call.cb_vers = ex->version;
    u_int32_t proc = procedure;
    x->x_op = XDR_ENCODE;
    if (!callHeadPut(x, call, proc) || !AUTH_MARSHALL(ex->clnt->cl_auth, x) || !xdrIn(x, in)) {
        (void)xdrrec_endofrecord(x, TRUE);
        return ex->timedOut ? RPC_TIMEDOUT : RPC_CANTENCODEARGS;
    }
    if (!xdrrec_endofrecord(x, TRUE))
        return ex->timedOut ? RPC_TIMEDOUT : RPC_CANTSEND;
    x->x_op = XDR_DECODE;
    for (;;) {
        struct rpc_msg r;
        memset(&r, 0, sizeof r);
        char verf[MAX_AUTH_BYTES];
        r.acpted_rply.ar_verf = _null_auth;
        r.acpted_rply.ar_verf.oa_base = verf;
        r.acpted_rply.ar_results.where = nullptr;
        r.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(xdrNothing);
        // Given up on a signal, the reply is skipped by its xid when the
        // next call reads.
        if (!xdrrec_skiprecord(x) || !zpxReplyGet(x, &r))
            return ex->interrupted ? RPC_INTR : ex->timedOut ? RPC_TIMEDOUT : RPC_CANTRECV;
        if (r.rm_xid != call.rm_xid || r.rm_direction != REPLY)
            continue;   // a reply to a call that ran out of time
        enum clnt_stat st = zpxRpcReplyStatus(r);
        if (st == RPC_SUCCESS && !AUTH_VALIDATE(ex->clnt->cl_auth, &r.acpted_rply.ar_verf))
            st = RPC_AUTHERROR;
        if (st != RPC_SUCCESS)
            return st;
        if (!xdrOut(x, out))
            return ex->timedOut ? RPC_TIMEDOUT : RPC_CANTDECODERES;
        return RPC_SUCCESS;
    }
}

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
    ex->fd = sock;
    ex->program = parts.program;
    ex->version = parts.version;
    (void)clnt_control(clnt, CLGET_XID, reinterpret_cast<char *>(&ex->xid));
    xdrrec_create(&ex->rec, bufSize, bufSize, ex, streamRead, streamWrite);
    ex->recMade = true;
    err = 0;
    return ex;
}

void zpxExchangeDelete(HEXCHANGE ex)
{
    if (ex == nullptr)
        return;
    if (ex->recMade)
        XDR_DESTROY(&ex->rec);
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
    enum clnt_stat st = streamCall(ex, procedure, pin, in, pout, out);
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
