// libagentlink: loading of the back end, the back-end trace log and the RPC
// core that carries every agent request over the back end's client.
#include "agentlink.h"
#include "zpxRpcStatus.h"
#include "zpxRpcWire.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <regex.h>
#include <string>
#include <arpa/inet.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>
#include <sys/socket.h>
#include <poll.h>

namespace {

// ---- back end ------------------------------------------------------------
std::mutex gLoadMutex;
std::string gBkendName;
BKEND_FLAGS_GET_RTN gFlagsGet = nullptr;
BKEND_INIT_RTN gInit = nullptr;
BKEND_DSA_RTN gDsa = nullptr;

// ---- RPC core ------------------------------------------------------------
// One recursive lock serialises every call: the serial and pipe clients have
// one buffer, and a resend must not interleave with another request.
std::recursive_mutex gCallMutex;
CLIENT *gClient = nullptr;
int gTimeoutMs = 3000;
uint32_t gLinkId = 0;
std::atomic<uint32_t> gMtu{ZDB_MTU_SERIAL};   // set under gCallMutex, read without it
int gCoreTag;   // what coreState points at: proof that the core filled the descriptor
struct timeval gLastTimeout = {-1, 0};   // the total time-out last set on gClient

// ---- the agent's pending-event state -------------------------------------
// Every reply of our agents carries, in its verifier (AUTH_NONE with a
// 4-byte body), the number of events queued when it was encoded. The core
// reads it through the client's authenticator and keeps the last one, so
// that the event poll after a request costs no round trip while nothing is
// pending. A reply without it (another agent) leaves the state unknown.
AUTH gPendingAuth;
__auth::auth_ops gPendingOps;
bool gVerfSeen = false;
uint32_t gVerfPending = 0;
bool gPendingKnown = false;      // the last call's reply told its state
uint32_t gPending = 0;
struct timespec gLastReplyAt = {0, 0};

int pendingValidate(AUTH *, struct opaque_auth *verf)
{
    if (verf != nullptr && verf->oa_flavor == AUTH_NONE && verf->oa_length == 4 &&
        verf->oa_base != nullptr) {
        uint32_t word;
        memcpy(&word, verf->oa_base, 4);
        gVerfPending = ntohl(word);
        gVerfSeen = true;
    }
    return TRUE;   // any verifier is accepted, as with AUTH_NONE
}

void pendingDestroy(AUTH *) {}   // static: outlives every client

// Puts the core's authenticator on `client` (the client's own AUTH_NONE is
// shared and needs no release).
void pendingAuthInstall(CLIENT *client)
{
    if (gPendingAuth.ah_ops == nullptr) {
        AUTH *none = authnone_create();
        gPendingAuth = *none;
        gPendingOps = *none->ah_ops;
        gPendingOps.ah_validate = pendingValidate;
        gPendingOps.ah_destroy = pendingDestroy;
        gPendingAuth.ah_ops = &gPendingOps;
    }
    client->cl_auth = &gPendingAuth;
}

// ---- trace log -----------------------------------------------------------
std::mutex gLogMutex;
int gLogFd = -1;
// Whether the log is open, for a look without the lock: every agent call
// would otherwise take it (and read the clock twice) to find it closed.
std::atomic<bool> gLogOn{false};
long gLogMax = 0;
long gLogPos = 0;
bool gLogHasFilter = false;
regex_t gLogFilter;
// The log's name, and whether a failed write has been told since it was
// opened: the first one is told on standard error (file and reason), so
// that a log on a full disk or a device that refuses it (/dev/full) is
// not lost in silence; the ones after it would only repeat it.
std::string gLogName;
bool gLogFailTold = false;

// Writes the whole line, or tells the first failure.
void logWrite(const char *line, size_t n)
{
    while (n > 0) {
        ssize_t w = write(gLogFd, line, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            int e = w < 0 ? errno : EIO;
            if (!gLogFailTold)
                dornLogWarn("Cannot write backend log %s: %s; lines that cannot be written are lost\n",
                            gLogName.c_str(), strerror(e));
            gLogFailTold = true;
            return;
        }
        gLogPos += w;
        line += w;
        n -= size_t(w);
    }
}

void logLine(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char *fmt, ...)
{
    if (!gLogOn.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gLogFd < 0)
        return;
    char line[512];
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tm;
    localtime_r(&tv.tv_sec, &tm);
    int n = (int)strftime(line, sizeof line, "%H:%M:%S", &tm);
    n += snprintf(line + n, sizeof line - n, ".%03ld ", (long)(tv.tv_usec / 1000));
    va_list ap;
    va_start(ap, fmt);
    int m = vsnprintf(line + n, sizeof line - n, fmt, ap);
    va_end(ap);
    if (m < 0)
        return;
    n += m;
    if (n >= (int)sizeof line)
        n = (int)sizeof line - 1;
    if (gLogHasFilter && regexec(&gLogFilter, line, 0, nullptr, 0) != 0)
        return;
    if (gLogMax > 0 && gLogPos + n > gLogMax) {
        // Start again from the top rather than grow beyond the limit.
        if (ftruncate(gLogFd, 0) == 0 && lseek(gLogFd, 0, SEEK_SET) == 0)
            gLogPos = 0;
    }
    logWrite(line, size_t(n));
}

uint32_t mapRpcStatus(enum clnt_stat st)
{
    switch (st) {
    case RPC_SUCCESS:
        return 0;
    case RPC_CANTENCODEARGS:
    case RPC_CANTDECODEARGS:
        return ZDB_ERR_INVALID_PARAMS;
    case RPC_PROCUNAVAIL:
    case RPC_PROGUNAVAIL:
    case RPC_PROGVERSMISMATCH:
        return ZDB_ERR_UNSUPPORTED_REQUEST;
    default:
        // Time-out, send, receive or decode failure: the link is broken.
        return ZDB_ERR_COMMUNICATION_ERROR;
    }
}

// A ZDB_BYTES_REPLY decoded straight into the caller's buffer: the bytes of
// a memory read go from the client's receive buffer to their place in one
// copy, with nothing allocated per transfer. A reply carrying more than
// `room` bytes fails to decode (the link is then in doubt).
struct BytesInto {
    uint32_t status;   // first, as in every reply record
    uint8_t *dest;
    uint32_t room;
    uint32_t got;
};

bool_t xdrBytesInto(XDR *x, BytesInto *r)
{
    if (x->x_op == XDR_FREE)
        return TRUE;   // nothing was allocated
    if (x->x_op != XDR_DECODE)
        return FALSE;
    // status and count, then the bytes, each in one piece where the stream lends it
    if (int32_t *b = XDR_INLINE(x, 2 * BYTES_PER_XDR_UNIT)) {
        r->status = IXDR_GET_U_INT32(b);
        r->got = IXDR_GET_U_INT32(b);
    } else if (!xdr_u_int(x, &r->status) || !xdr_u_int(x, &r->got)) {
        return FALSE;
    }
    if (r->got > r->room)
        return FALSE;
    if (r->got == 0)
        return TRUE;
    if (int32_t *b = XDR_INLINE(x, RNDUP(r->got))) {
        memcpy(r->dest, b, r->got);
        return TRUE;
    }
    return xdr_opaque(x, (char *)r->dest, r->got);
}

// ---- memory reads with several transfers in flight -----------------------
// On a datagram link a read of many transfers keeps up to kWindow calls in
// flight instead of one: the agent answers the next call while this side
// takes in the last reply, so a large read no longer waits a full round
// trip per transfer. The calls are the client's own kind (its xids, its
// credentials), so the agent's reply cache answers a resent one as it would
// the client's; calls without a reply within the client's retry interval
// are sent again, and the read fails as a call would when no reply came for
// the whole time-out.
constexpr uint32_t kWindow = 8;

struct Datagram {
    int fd = -1;
    struct sockaddr_storage peer;
    socklen_t peerLen = 0;
    int retryMs = 1000;
};

// The client's socket and agent address when the link is a datagram one.
bool datagramLink(Datagram &d)
{
    int fd = -1, type = 0;
    socklen_t tl = sizeof type;
    if (!clnt_control(gClient, CLGET_FD, (char *)&fd) || fd < 0 ||
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tl) != 0 || type != SOCK_DGRAM)
        return false;
    memset(&d.peer, 0, sizeof d.peer);
    if (!clnt_control(gClient, CLGET_SERVER_ADDR, (char *)&d.peer) || d.peer.ss_family != AF_INET)
        return false;
    d.peerLen = sizeof(struct sockaddr_in);
    struct timeval rt;
    if (clnt_control(gClient, CLGET_RETRY_TIMEOUT, (char *)&rt))
        d.retryMs = (int)(rt.tv_sec * 1000 + rt.tv_usec / 1000);
    if (d.retryMs <= 0)
        d.retryMs = 1000;
    // room for the replies of a whole window (the system may grant less: a
    // reply it drops is asked for again, never taken wrong)
    int want = (int)(kWindow * (ZDB_MTU_UDP + 1024));
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
    d.fd = fd;
    return true;
}

// Encodes one call as the client would: its header (xid, program, version,
// procedure, the client's credentials and verifier) and the arguments.
// Answers the length, 0 when it does not fit in `size`.
u_int encodeCall(char *buf, u_int size, uint32_t xid, uint32_t proc, xdrproc_t xdrIn, void *in)
{
    XDR x;
    xdrmem_create(&x, buf, size, XDR_ENCODE);
    struct rpc_msg m;
    memset(&m, 0, sizeof m);
    m.rm_xid = xid;
    m.rm_direction = CALL;
    m.rm_call.cb_rpcvers = RPC_MSG_VERSION;
    m.rm_call.cb_prog = ZDB_PROG;
    m.rm_call.cb_vers = ZDB_VERS;
    m.rm_call.cb_proc = proc;
    m.rm_call.cb_cred = gClient->cl_auth->ah_cred;
    m.rm_call.cb_verf = gClient->cl_auth->ah_verf;
    bool ok = zpxCallPut(&x, &m) && xdrIn(&x, in);
    u_int len = XDR_GETPOS(&x);
    XDR_DESTROY(&x);
    return ok ? len : 0;
}

bool sendReadCall(const Datagram &d, uint32_t xid, uint32_t addr, uint32_t n, uint32_t width)
{
    char buf[256];
    ZDB_MEM_READ_ARGS args = {addr, n, width};
    u_int len = encodeCall(buf, sizeof buf, xid, ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &args);
    return len != 0 &&
           sendto(d.fd, buf, len, 0, (struct sockaddr *)&d.peer, d.peerLen) == (ssize_t)len;
}

long monotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

long sinceMs(const struct timespec &t)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
}

// ---- calls on a datagram link without the client -------------------------
// The RPC library's datagram client blocks every signal around each call
// and each control request (two signal-mask changes apiece) and polls
// before it reads. On a datagram link the core sends its calls itself: it
// keeps the client's socket and agent address, follows the client's xids
// (fetched once), encodes the call with the same XDR routines into a buffer
// of its own, sends it with one sendto and takes the reply with one blocking
// recvfrom (the socket's receive time-out is the resend interval), after
// asking without waiting for a bounded while (dornSpinUsGet), so a small
// request costs two system calls and the reads of the spin. The bytes on the wire are those the
// client would send; a call without a reply within the resend interval is
// sent again with the same xid (the agent's reply cache answers it), and
// the call fails with a time-out after the total time, as the client's does.
struct DirectLink {
    bool probed = false;     // the client was looked at since rpcCoreInit
    bool usable = false;     // a datagram link: calls go through here
    Datagram d;
    uint32_t xid = 0;        // the last xid sent
    int recvTimeoMs = 0;     // SO_RCVTIMEO on the socket, 0 when not set
    std::vector<char> out;   // one encoded call
    std::vector<char> in;    // one reply
};
DirectLink gDirect;

constexpr size_t kDatagramMax = 65536;   // no reply can be larger

DirectLink *directLink()
{
    if (!gDirect.probed) {
        gDirect.probed = true;
        gDirect.usable = false;
        Datagram d;
        uint32_t last = 0;
        if (datagramLink(d) && clnt_control(gClient, CLGET_XID, (char *)&last)) {
            gDirect.d = d;
            gDirect.xid = last;
            struct timeval rt = {d.retryMs / 1000, (d.retryMs % 1000) * 1000};
            gDirect.recvTimeoMs =
                setsockopt(d.fd, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt) == 0 ? d.retryMs : 0;
            // The RPC library leaves its datagram socket non-blocking, where
            // the receive time-out means nothing: the "blocking" recvfrom
            // answered EAGAIN at once, and a call whose reply was not there
            // yet went round that loop on the CPU until the first
            // millisecond of the resend interval was over and it polled.
            int fl = fcntl(d.fd, F_GETFL);
            if (gDirect.recvTimeoMs != 0 && fl >= 0 && (fl & O_NONBLOCK) &&
                fcntl(d.fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
                gDirect.recvTimeoMs = 0;
            gDirect.out.resize(kDatagramMax);
            gDirect.in.resize(kDatagramMax);
            gDirect.usable = true;
        }
    }
    return gDirect.usable ? &gDirect : nullptr;
}

bool sameAgent(const struct sockaddr_storage &from, socklen_t len, const Datagram &d)
{
    if (len < sizeof(struct sockaddr_in) || from.ss_family != AF_INET)
        return false;
    auto *a = (const struct sockaddr_in *)&from;
    auto *b = (const struct sockaddr_in *)&d.peer;
    return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
}

// One call over the direct link: RPC_SUCCESS with `out` decoded, or the
// status the client would have answered.
enum clnt_stat directCall(DirectLink &L, uint32_t proc, xdrproc_t xdrIn, void *in,
                          xdrproc_t xdrOut, void *out, int timeoutMs)
{
    const Datagram &d = L.d;
    uint32_t callXid = ++L.xid;
    u_int len = encodeCall(L.out.data(), (u_int)L.out.size(), callXid, proc, xdrIn, in);
    if (len == 0)
        return RPC_CANTENCODEARGS;
    uint32_t xid = htonl(callXid);
    // One look at the clock per round: the first send's time is the start's.
    long startMs = monotonicMs(), lastSendMs = startMs, now = startMs;
    bool resend = true, spin = true, first = true;
    for (;;) {
        if (!first)
            now = monotonicMs();
        if (resend) {
            if (sendto(d.fd, L.out.data(), len, 0, (const struct sockaddr *)&d.peer, d.peerLen) !=
                (ssize_t)len)
                return RPC_CANTSEND;
            lastSendMs = now;
            resend = false;
        }
        first = false;
        long left = timeoutMs - (now - startMs);
        if (left <= 0)
            return RPC_TIMEDOUT;
        long retryLeft = d.retryMs - (now - lastSendMs);
        if (retryLeft <= 0) {
            resend = true;
            continue;
        }
        long wait = retryLeft < left ? retryLeft : left;
        int flags = 0;
        if (L.recvTimeoMs == 0 || wait < L.recvTimeoMs) {
            // less than the socket's own time-out is left: wait here first
            struct pollfd p = {d.fd, POLLIN, 0};
            int r = poll(&p, 1, (int)wait);
            if (r < 0 && errno != EINTR)
                return RPC_CANTRECV;
            if (r <= 0)
                continue;
            flags = MSG_DONTWAIT;
        }
        struct sockaddr_storage from;
        socklen_t fromLen = sizeof from;
        ssize_t k;
        if (spin && flags == 0) {
            // the agent answers a small call within tens of microseconds:
            // asked for on the CPU first, the reply needs no wake-up
            spin = false;
            k = dornRecvFromWait(d.fd, L.in.data(), L.in.size(), (struct sockaddr *)&from, &fromLen,
                                 dornSpinUsGet());
        } else {
            spin = false;
            k = recvfrom(d.fd, L.in.data(), L.in.size(), flags, (struct sockaddr *)&from, &fromLen);
        }
        if (k < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return RPC_CANTRECV;
        }
        // another sender's datagram, a short one or a reply of an earlier call
        if (k < 4 || !sameAgent(from, fromLen, d) || memcmp(L.in.data(), &xid, 4) != 0)
            continue;
        char verf[MAX_AUTH_BYTES];
        struct rpc_msg r;
        memset(&r, 0, sizeof r);
        r.acpted_rply.ar_verf.oa_base = verf;
        r.acpted_rply.ar_results.where = (caddr_t)out;
        r.acpted_rply.ar_results.proc = xdrOut;
        XDR x;
        xdrmem_create(&x, L.in.data(), (u_int)k, XDR_DECODE);
        bool ok = zpxReplyGet(&x, &r);
        XDR_DESTROY(&x);
        if (!ok)
            return RPC_CANTDECODERES;
        if (r.rm_direction != REPLY)
            continue;
        if (r.rm_reply.rp_stat != MSG_ACCEPTED || r.acpted_rply.ar_stat != SUCCESS)
            return zpxRpcReplyStatus(r);
        pendingValidate(nullptr, &r.acpted_rply.ar_verf);
        return RPC_SUCCESS;
    }
}

// Reads numBytes at addr in transfers of `chunk`, several in flight; 0 or
// the code of the first failure.
uint32_t windowedRead(uint32_t addr, uint8_t *out, uint32_t numBytes,
                      uint32_t width, uint32_t chunk)
{
    uint32_t count = (numBytes + chunk - 1) / chunk;
    DirectLink &L = gDirect;
    const Datagram &d = L.d;
    uint32_t base = L.xid + 1;   // the transfers' xids: base .. base + count - 1
    L.xid = base + count - 1;    // the next call follows them
    auto sizeOf = [&](uint32_t i) { return i + 1 < count ? chunk : numBytes - i * chunk; };
    std::vector<char> done(count, 0);
    std::vector<char> rbuf(ZDB_MTU_UDP + 1024);
    uint32_t sent = 0, received = 0, code = 0;
    struct timespec start, progress, lastSend;
    clock_gettime(CLOCK_MONOTONIC, &start);
    progress = lastSend = start;
    while (code == 0 && received < count) {
        while (code == 0 && sent < count && sent < received + kWindow) {
            if (sendReadCall(d, base + sent, addr + sent * chunk, sizeOf(sent), width))
                sent++;
            else
                code = ZDB_ERR_COMMUNICATION_ERROR;
            clock_gettime(CLOCK_MONOTONIC, &lastSend);
        }
        if (code != 0)
            break;
        // no reply of ours for the whole time-out, whatever else came
        if (sinceMs(progress) >= gTimeoutMs) {
            code = ZDB_ERR_COMMUNICATION_ERROR;
            break;
        }
        struct pollfd p = {d.fd, POLLIN, 0};
        long wait = d.retryMs - sinceMs(lastSend);
        int r = poll(&p, 1, wait > 0 ? (int)wait : 0);
        if (r < 0 && errno != EINTR) {
            code = ZDB_ERR_COMMUNICATION_ERROR;
            break;
        }
        if (r <= 0 || sinceMs(lastSend) >= d.retryMs) {
            // nothing of ours within the retry interval: the calls in flight again
            for (uint32_t i = received; i < sent && code == 0; i++)
                if (!done[i] && !sendReadCall(d, base + i, addr + i * chunk, sizeOf(i), width))
                    code = ZDB_ERR_COMMUNICATION_ERROR;
            clock_gettime(CLOCK_MONOTONIC, &lastSend);
            continue;
        }
        ssize_t k = recv(d.fd, rbuf.data(), rbuf.size(), 0);
        if (k < 4)
            continue;
        uint32_t xid;
        memcpy(&xid, rbuf.data(), 4);
        uint32_t i = ntohl(xid) - base;
        if (i >= sent || done[i])
            continue;   // a reply of another call, or one answered already
        BytesInto into = {0, out + i * chunk, sizeOf(i), 0};
        char verf[MAX_AUTH_BYTES];
        struct rpc_msg m;
        memset(&m, 0, sizeof m);
        m.acpted_rply.ar_verf.oa_base = verf;
        m.acpted_rply.ar_results.where = (caddr_t)&into;
        m.acpted_rply.ar_results.proc = (xdrproc_t)xdrBytesInto;
        XDR x;
        xdrmem_create(&x, rbuf.data(), (u_int)k, XDR_DECODE);
        bool ok = zpxReplyGet(&x, &m);
        XDR_DESTROY(&x);
        if (!ok || m.rm_direction != REPLY)
            continue;   // nothing we can read: as if lost
        if (m.rm_reply.rp_stat != MSG_ACCEPTED || m.acpted_rply.ar_stat != SUCCESS) {
            code = m.rm_reply.rp_stat == MSG_ACCEPTED && m.acpted_rply.ar_stat == PROC_UNAVAIL
                       ? ZDB_ERR_UNSUPPORTED_REQUEST
                       : ZDB_ERR_COMMUNICATION_ERROR;
            break;
        }
        gVerfSeen = false;
        pendingValidate(nullptr, &m.acpted_rply.ar_verf);
        gPendingKnown = gVerfSeen;
        gPending = gVerfPending;
        if (gPendingKnown)
            clock_gettime(CLOCK_MONOTONIC, &gLastReplyAt);
        if (into.status != 0)
            code = into.status;
        else if (into.got != sizeOf(i))
            code = ZDB_ERR_COMMUNICATION_ERROR;
        done[i] = 1;
        while (received < sent && done[received])
            received++;
        clock_gettime(CLOCK_MONOTONIC, &progress);
    }
    if (code == 0)
        logLine("%-22s ok %u transfers %ldms\n", zdbProcName(ZDB_MEM_READ), (unsigned)count,
                sinceMs(start));
    else
        logLine("%-22s status %#x after %u of %u transfers %ldms\n", zdbProcName(ZDB_MEM_READ),
                (unsigned)code, (unsigned)received, (unsigned)count, sinceMs(start));
    return code;
}

std::string baseName(const char *name)
{
    std::string s = name;
    size_t slash = s.rfind('/');
    if (slash != std::string::npos)
        s = s.substr(slash + 1);
    if (s.size() > 3 && s.compare(s.size() - 3, 3, ".so") == 0)
        s.resize(s.size() - 3);
    return s;
}

}  // namespace

extern "C" {

STATUS bkendAttach(const char *name)
{
    if (name == nullptr || *name == '\0') {
        errnoSet(BKEND_ERR_CANT_OPEN_SHARED_FILE);
        return ERROR;
    }
    std::string base = baseName(name);
    char *path = dynlkPathFind(name);
    if (path == nullptr) {
        dornLogErr("Backend %s not found\n", name);
        errnoSet(BKEND_ERR_CANT_OPEN_SHARED_FILE);
        return ERROR;
    }
    free(path);
    std::string flagsName = base + "FlagsGet";
    std::string initName = base + "Initialize";
    DYNLK_FV table[2] = {{flagsName.c_str(), nullptr}, {initName.c_str(), nullptr}};
    void *handle = nullptr;
    if (dynlkFvBind(name, table, 2, &handle) != 2) {
        dornLogErr("Backend %s lacks %s or %s\n", name, flagsName.c_str(), initName.c_str());
        errnoSet(BKEND_ERR_CANT_BIND_FUNCTION);
        return ERROR;
    }
    // An earlier back end stays mapped: a client it built may still be in
    // the RPC core, and its operations live in that object.
    std::lock_guard<std::mutex> lock(gLoadMutex);
    gBkendName = base;
    gFlagsGet = (BKEND_FLAGS_GET_RTN)table[0].func;
    gInit = (BKEND_INIT_RTN)table[1].func;
    return OK;
}

FLAG_DESC *bkendFlagGet(void)
{
    std::lock_guard<std::mutex> lock(gLoadMutex);
    return gFlagsGet ? gFlagsGet() : nullptr;
}

const char *bkendNameGet(void)
{
    std::lock_guard<std::mutex> lock(gLoadMutex);
    return gFlagsGet ? gBkendName.c_str() : nullptr;
}

STATUS bkendInitialize(const char *tgtName, BKEND_DESC *pDesc, BKEND_LINK_DESC *pLink)
{
    BKEND_INIT_RTN init;
    {
        std::lock_guard<std::mutex> lock(gLoadMutex);
        init = gInit;
    }
    if (init == nullptr || pDesc == nullptr || pLink == nullptr) {
        errnoSet(BKEND_ERR_CANT_OPEN_SHARED_FILE);
        return ERROR;
    }
    memset(pDesc, 0, sizeof *pDesc);
    memset(pLink, 0, sizeof *pLink);
    errnoSet(0);
    if (init((char *)(tgtName ? tgtName : ""), pDesc, pLink) != OK) {
        if (errnoGet() == 0)
            errnoSet(ZDB_ERR_NO_CONNECTION);
        logLine("attach %s through %s failed: %#x\n", tgtName ? tgtName : "",
                gBkendName.c_str(), (unsigned)errnoGet());
        return ERROR;
    }
    logLine("attach %s through %s: %s\n", tgtName ? tgtName : "", gBkendName.c_str(),
            pDesc->name ? pDesc->name : "");
    return OK;
}

BKEND_DSA_RTN bkendDsaEnable(BKEND_DSA_RTN routine)
{
    std::lock_guard<std::mutex> lock(gLoadMutex);
    BKEND_DSA_RTN old = gDsa;
    gDsa = routine;
    return old;
}

int bkendDsaCapable(void)
{
    // Every back end of ours carries the agent's events, among them its
    // requests for service groups: loading one is enough.
    std::lock_guard<std::mutex> lock(gLoadMutex);
    return gBkendName.empty() ? 0 : 1;
}

BKEND_DSA_RTN bkendDsaGet(void)
{
    std::lock_guard<std::mutex> lock(gLoadMutex);
    return gDsa;
}

STATUS bkendLogInit(const char *fileName, int maxSize, const char *filter)
{
    if (fileName == nullptr || *fileName == '\0')
        return OK;
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gLogFd >= 0) {
        errnoSet(BKEND_ERR_LOG_IN_USE);
        return ERROR;
    }
    regex_t re;
    bool hasFilter = filter != nullptr && *filter != '\0';
    if (hasFilter && regcomp(&re, filter, REG_EXTENDED | REG_NOSUB) != 0) {
        dornLogErr("Bad backend log filter \"%s\"\n", filter);
        errnoSet(EINVAL);
        return ERROR;
    }
    int fd = open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        int e = errno;
        if (hasFilter)
            regfree(&re);
        dornLogErr("Cannot open backend log %s: %s\n", fileName, strerror(e));
        errnoSet(e);
        return ERROR;
    }
    gLogFd = fd;
    gLogName = fileName;
    gLogFailTold = false;
    gLogOn = true;
    gLogMax = maxSize > 0 ? maxSize : 0;
    gLogPos = 0;
    gLogHasFilter = hasFilter;
    if (hasFilter)
        gLogFilter = re;
    return OK;
}

void bkendLogClose(void)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gLogFd >= 0)
        close(gLogFd);
    gLogFd = -1;
    gLogOn = false;
    if (gLogHasFilter)
        regfree(&gLogFilter);
    gLogHasFilter = false;
}

STATUS rpcCoreInit(CLIENT *client, int timeoutSec, int retry, BKEND_DESC *pDesc)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    if (gClient != nullptr && gClient != client)
        clnt_destroy(gClient);
    gClient = client;
    if (gClient != nullptr)
        pendingAuthInstall(gClient);
    gLastTimeout = {-1, 0};
    gDirect.probed = false;
    gPendingKnown = false;
    if (timeoutSec < 1)
        timeoutSec = 1;
    if (retry < 1)
        retry = 1;
    gTimeoutMs = timeoutSec * retry * 1000;
    gMtu = ZDB_MTU_SERIAL;
    if (++gLinkId == 0)
        gLinkId = 1;
    if (pDesc != nullptr) {
        pDesc->coreState = &gCoreTag;
        pDesc->coreReserved = nullptr;
        pDesc->coreValue = gLinkId;
    }
    return OK;
}

void rpcCoreEnd(void)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    if (gClient != nullptr)
        clnt_destroy(gClient);
    gClient = nullptr;
    gDirect.probed = false;
}

int rpcCoreActive(void)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    return gClient != nullptr;
}

int rpcCoreTimeoutGet(void)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    return gTimeoutMs;
}

void rpcCoreTimeoutSet(int ms)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    gTimeoutMs = ms > 0 ? ms : 1;
}

uint32_t zdbCallTimed(uint32_t proc, xdrproc_t xdrIn, void *in, xdrproc_t xdrOut, void *out,
                      int timeoutMs)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    if (gClient == nullptr) {
        errnoSet(ZDB_ERR_NO_CONNECTION);
        logLine("%-22s no connection\n", zdbProcName(proc));
        return ZDB_ERR_NO_CONNECTION;
    }
    if (timeoutMs <= 0)
        timeoutMs = gTimeoutMs;
    // the call's time, for the log only
    bool logged = gLogOn.load(std::memory_order_relaxed);
    struct timeval t0 = {0, 0}, t1 = {0, 0};
    if (logged)
        gettimeofday(&t0, nullptr);
    gVerfSeen = false;
    enum clnt_stat st;
    if (DirectLink *L = directLink()) {
        st = directCall(*L, proc, xdrIn, in, xdrOut, out, timeoutMs);
    } else {
        struct timeval total = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // The total time-out is set on the client (control request 1),
        // which then ignores the argument of clnt_call; set it whenever it
        // differs from the last call's, so that a call with its own time-out
        // does not leak it to the next.
        if (total.tv_sec != gLastTimeout.tv_sec || total.tv_usec != gLastTimeout.tv_usec) {
            clnt_control(gClient, CLSET_TIMEOUT, (char *)&total);
            gLastTimeout = total;
        }
        st = clnt_call(gClient, proc, xdrIn, (caddr_t)in, xdrOut, (caddr_t)out, total);
    }
    if (logged)
        gettimeofday(&t1, nullptr);
    gPendingKnown = st == RPC_SUCCESS && gVerfSeen;
    gPending = gVerfPending;
    if (gPendingKnown)
        clock_gettime(CLOCK_MONOTONIC, &gLastReplyAt);
    long ms = (t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_usec - t0.tv_usec) / 1000;
    uint32_t code = mapRpcStatus(st);
    if (st == RPC_SUCCESS) {
        if (reinterpret_cast<void (*)(void)>(xdrOut) != reinterpret_cast<void (*)(void)>(xdr_void) &&
            out != nullptr)
            code = *(uint32_t *)out;   // every reply record begins with its status
        if (code == 0)
            logLine("%-22s ok %ldms\n", zdbProcName(proc), ms);
        else
            logLine("%-22s status %#x %s %ldms\n", zdbProcName(proc), (unsigned)code,
                    zdbErrName(code) ? zdbErrName(code) : "", ms);
    } else {
        logLine("%-22s rpc %s -> %#x %ldms\n", zdbProcName(proc), clnt_sperrno(st),
                (unsigned)code, ms);
    }
    errnoSet((int)code);
    return code;
}

int zdbEventsMayBePending(int idleMs)
{
    std::lock_guard<std::recursive_mutex> lock(gCallMutex);
    if (gClient == nullptr || !gPendingKnown || gPending > 0)
        return 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long ms = (now.tv_sec - gLastReplyAt.tv_sec) * 1000 +
              (now.tv_nsec - gLastReplyAt.tv_nsec) / 1000000;
    return ms >= idleMs ? 1 : 0;
}

uint32_t zdbCall(uint32_t proc, xdrproc_t xdrIn, void *in, xdrproc_t xdrOut, void *out)
{
    return zdbCallTimed(proc, xdrIn, in, xdrOut, out, 0);
}

uint32_t zdbConnect(uint32_t sessionId, const char *hostName, ZDB_TGT_INFO *info)
{
    ZDB_CONNECT_ARGS args = {sessionId, (char *)(hostName ? hostName : "")};
    ZDB_TGT_INFO_REPLY reply;
    memset(&reply, 0, sizeof reply);
    uint32_t code = zdbCall(ZDB_CONNECT, (xdrproc_t)xdr_ZDB_CONNECT_ARGS, &args,
                            (xdrproc_t)xdr_ZDB_TGT_INFO_REPLY, &reply);
    if (code == 0) {
        std::lock_guard<std::recursive_mutex> lock(gCallMutex);
        if (reply.info.mtu >= 256)
            gMtu = reply.info.mtu;
    }
    if (code == 0 && info != nullptr) {
        *info = reply.info;   // ownership moves to the caller
    } else {
        xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO_REPLY, (char *)&reply);
        if (info != nullptr)
            memset(info, 0, sizeof *info);
    }
    errnoSet((int)code);
    return code;
}

uint32_t zdbXferMax(void)
{
    uint32_t mtu = gMtu.load(std::memory_order_relaxed);
    return ZDB_XFER_MAX(mtu);
}

uint32_t zdbMemRead(uint32_t addr, void *buf, uint32_t numBytes, uint32_t width)
{
    uint8_t *out = (uint8_t *)buf;
    uint32_t chunk = zdbXferMax();
    if (numBytes > chunk) {
        std::lock_guard<std::recursive_mutex> lock(gCallMutex);
        if (gClient != nullptr && directLink() != nullptr) {
            uint32_t code = windowedRead(addr, out, numBytes, width, chunk);
            errnoSet((int)code);
            return code;
        }
    }
    uint32_t done = 0;
    while (done < numBytes) {
        uint32_t n = numBytes - done < chunk ? numBytes - done : chunk;
        ZDB_MEM_READ_ARGS args = {addr + done, n, width};
        BytesInto reply = {0, out + done, n, 0};
        uint32_t code = zdbCall(ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &args,
                                (xdrproc_t)xdrBytesInto, &reply);
        if (code == 0 && reply.got != n)
            code = ZDB_ERR_COMMUNICATION_ERROR;
        if (code != 0) {
            errnoSet((int)code);
            return code;
        }
        done += n;
    }
    return 0;
}

uint32_t zdbMemWrite(uint32_t addr, const void *buf, uint32_t numBytes, uint32_t width)
{
    const uint8_t *in = (const uint8_t *)buf;
    uint32_t chunk = zdbXferMax();
    uint32_t done = 0;
    while (done < numBytes) {
        uint32_t n = numBytes - done < chunk ? numBytes - done : chunk;
        ZDB_MEM_WRITE_ARGS args = {addr + done, width, n, (uint8_t *)(in + done)};
        ZDB_STATUS_REPLY reply = {0};
        uint32_t code = zdbCall(ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, &args,
                                (xdrproc_t)xdr_ZDB_STATUS_REPLY, &reply);
        if (code != 0)
            return code;
        done += n;
    }
    return 0;
}

}  // extern "C"
