// The target server's TCP transport: every accepted tool connection gets a
// thread of its own, which reads and answers that connection's calls one
// after the other with no time-out.  Connection transports are never
// entered in the RPC library's table: no select loop serves them.
#include "tsRpc.h"

#include "dorn.h"
#include "zpxRpcWire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/svc_mt.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

struct ConnPriv {
    enum xprt_stat strmStat;
    uint32_t xid;
    XDR xdrs;
    long long replyDeadline;   // monotonic ms by which the reply must be out; 0 none
    bool localPeer;            // the tool runs on this machine
    char verfBody[MAX_AUTH_BYTES];
};

std::atomic<int> connCount{0};
std::atomic<bool> outOfFds{false};
// Only the listener's thread reads and writes this.
std::chrono::steady_clock::time_point lastOutOfFdsWarning;
const auto kOutOfFdsQuiet = std::chrono::seconds(30);
std::atomic<unsigned> replyDrainMs{0};

long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Whether the connection's peer runs on this machine: only such a tool has
// a CPU here that this thread could share. It comes from a loopback
// address, or from the very address it reached (a connection to one of
// the machine's own addresses is sent from that address).
bool peerIsLocal(int sock)
{
    sockaddr_storage peer{}, own{};
    socklen_t peerLen = sizeof peer, ownLen = sizeof own;
    if (getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr *>(&own), &ownLen) != 0 || peer.ss_family != own.ss_family)
        return false;
    if (peer.ss_family == AF_INET) {
        in_addr_t p = reinterpret_cast<sockaddr_in *>(&peer)->sin_addr.s_addr;
        return (ntohl(p) >> 24) == 127 || p == reinterpret_cast<sockaddr_in *>(&own)->sin_addr.s_addr;
    }
    if (peer.ss_family == AF_INET6) {
        const in6_addr &p = reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_addr;
        const in6_addr &o = reinterpret_cast<sockaddr_in6 *>(&own)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&p) || (IN6_IS_ADDR_V4MAPPED(&p) && p.s6_addr[12] == 127) ||
               IN6_ARE_ADDR_EQUAL(&p, &o);
    }
    return false;
}

// Waits until the socket takes more bytes or the reply's time is over.
bool waitWritable(int fd, long long deadline)
{
    for (;;) {
        long long left = deadline - nowMs();
        if (left <= 0)
            return false;
        struct pollfd p = {fd, POLLOUT, 0};
        int n = poll(&p, 1, int(left > 1000 ? 1000 : left));
        if (n > 0)
            return (p.revents & (POLLERR | POLLNVAL)) == 0;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

int readTcp(void *arg, void *buf, int len)
{
    SVCXPRT *xprt = static_cast<SVCXPRT *>(arg);
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    // A tool usually sends its next call within tens of microseconds of
    // the last answer: asking on the CPU a while first spares this thread
    // the wake-up, which on a busy machine waits for a free core.
    ssize_t n = dornRecvWait(xprt->xp_fd, buf, size_t(len), dornSpinUsGet());
    if (n > 0)
        return int(n);
    cd->strmStat = XPRT_DIED;   // closed by the peer, or broken
    return -1;
}

int writeTcp(void *arg, void *buf, int len)
{
    SVCXPRT *xprt = static_cast<SVCXPRT *>(arg);
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    const char *p = static_cast<const char *>(buf);
    // With a drain limit the socket is never waited on past the reply's
    // deadline: a peer that asks and does not read loses its connection
    // instead of holding a thread and a reply for ever.
    int flags = MSG_NOSIGNAL | (cd->replyDeadline != 0 ? MSG_DONTWAIT : 0);
    for (int left = len; left > 0;) {
        ssize_t n = send(xprt->xp_fd, p, size_t(left), flags);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && cd->replyDeadline != 0) {
            if (waitWritable(xprt->xp_fd, cd->replyDeadline))
                continue;
            dornLogWarn("A peer left its reply unread for %u ms: connection dropped\n",
                        replyDrainMs.load());
            shutdown(xprt->xp_fd, SHUT_RDWR);
            cd->strmStat = XPRT_DIED;
            return -1;
        }
        if (n <= 0) {
            cd->strmStat = XPRT_DIED;
            return -1;
        }
        p += n;
        left -= int(n);
    }
    return len;
}

bool_t connRecv(SVCXPRT *xprt, struct rpc_msg *msg)
{
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    XDR *xdrs = &cd->xdrs;
    xdrs->x_op = XDR_DECODE;
    (void)xdrrec_skiprecord(xdrs);
    if (zpxCallGet(xdrs, msg)) {
        cd->xid = msg->rm_xid;
        // the tool now sleeps until the answer: on a full machine this
        // thread, and the agent hop it wakes in turn, run on its CPU
        if (cd->localPeer)
            dornThreadBesidePeer(xprt->xp_fd);
        return TRUE;
    }
    // a record that is no call: the stream cannot be trusted any more
    cd->strmStat = XPRT_DIED;
    return FALSE;
}

enum xprt_stat connStat(SVCXPRT *xprt)
{
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    if (cd->strmStat == XPRT_DIED)
        return XPRT_DIED;
    if (xdrrec_eof(&cd->xdrs))
        return XPRT_IDLE;
    return XPRT_MOREREQS;
}

bool_t connGetArgs(SVCXPRT *xprt, xdrproc_t xdrArgs, void *args)
{
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    return (*xdrArgs)(&cd->xdrs, args, 0);
}

bool_t connFreeArgs(SVCXPRT *, xdrproc_t xdrArgs, void *args)
{
    XDR xdrs;
    memset(&xdrs, 0, sizeof xdrs);
    xdrs.x_op = XDR_FREE;
    return (*xdrArgs)(&xdrs, args, 0);
}

bool_t connReply(SVCXPRT *xprt, struct rpc_msg *msg)
{
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    XDR *xdrs = &cd->xdrs;
    xdrs->x_op = XDR_ENCODE;
    msg->rm_xid = cd->xid;
    unsigned drain = replyDrainMs.load();
    cd->replyDeadline = drain != 0 ? nowMs() + drain : 0;
    bool_t ok = zpxReplyPut(xdrs, msg);
    (void)xdrrec_endofrecord(xdrs, TRUE);
    cd->replyDeadline = 0;
    return ok && cd->strmStat != XPRT_DIED;
}

void connDestroy(SVCXPRT *xprt)
{
    ConnPriv *cd = static_cast<ConnPriv *>(xprt->xp_p1);
    close(xprt->xp_fd);
    XDR_DESTROY(&cd->xdrs);
    free(cd);
    free(xprt->xp_p3);
    free(xprt->xp_rtaddr.buf);
    free(xprt);
}

bool_t connControl(SVCXPRT *, const u_int, void *) { return FALSE; }

// The operation tables are declared inside the transport record.
using XpOps = struct __rpc_svcxprt::xp_ops;
using XpOps2 = struct __rpc_svcxprt::xp_ops2;
const XpOps connOps = {connRecv, connStat, connGetArgs, connReply, connFreeArgs, connDestroy};
const XpOps2 connOps2 = {connControl};

XpOps listenerOps;
u_int listenSendSize = 0, listenRecvSize = 0;

// Record buffers of a tool connection. The RPC library's default (about
// 4 KB) cuts a memory block into hundreds of fragments, one send() each.
const u_int kConnBufSize = 32 * 1024;

// Connection threads that served their connection wait a while for the
// next one instead of ending: after hundreds of connections closed at once,
// a new one was answered only once a thread could be created among all
// those ending (about 150 ms on a busy machine).
std::mutex poolMutex;
std::condition_variable poolWake;
std::deque<SVCXPRT *> poolWaiting;   // accepted, no thread took them yet
int poolIdle = 0;                     // threads waiting for a connection
const int kPoolIdleMax = 16;
const auto kPoolIdleTime = std::chrono::seconds(30);

void connThread(void *arg)
{
    SVCXPRT *conn = static_cast<SVCXPRT *>(arg);
    // A call is tens of microseconds of work between two sleeps: in short
    // slices (where ZORVAN_SLICE_US asks for them), woken on a CPU that a
    // busy program holds, the thread is run at once instead of after that
    // program's slice.
    dornThreadShortSlice();
    for (;;) {
        connCount++;
        tgtRpcClientsServe(conn);
        connCount--;
        dornThreadBesidePeer(-1);   // a pooled thread waits for any tool
        std::unique_lock<std::mutex> g(poolMutex);
        if (poolIdle >= kPoolIdleMax)
            return;
        poolIdle++;
        bool got = poolWake.wait_for(g, kPoolIdleTime, [] { return !poolWaiting.empty(); });
        poolIdle--;
        if (!got)
            return;
        conn = poolWaiting.front();
        poolWaiting.pop_front();
    }
}

// Hands the connection to a waiting thread, or to a new one.
bool connHandOff(SVCXPRT *conn)
{
    {
        std::lock_guard<std::mutex> g(poolMutex);
        if (poolIdle > int(poolWaiting.size())) {
            poolWaiting.push_back(conn);
            poolWake.notify_one();
            return true;
        }
    }
    return _beginthread(connThread, 0, conn) == OK;
}

// The listener's receive operation: accept one connection and hand it to
// a thread of its own.  The listener itself never carries a call.
bool_t rendezvousRequest(SVCXPRT *listener, struct rpc_msg *)
{
    struct sockaddr_in6 peer;
    socklen_t len;
    int sock;
    do {
        len = sizeof peer;
        sock = accept4(listener->xp_fd, reinterpret_cast<struct sockaddr *>(&peer), &len,
                       SOCK_CLOEXEC);
    } while (sock < 0 && errno == EINTR);
    if (sock < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            // Out of descriptors: the waiting connection stays in the
            // backlog and the listener stays readable, so back off instead
            // of spinning; say so once until a connection is accepted again.
            // A descriptor the server frees for a moment lets one more in
            // and the limit is met again at once: such a spell repeats the
            // warning only after a quiet while, not every time.
            if (!outOfFds.exchange(true)) {
                auto now = std::chrono::steady_clock::now();
                if (now - lastOutOfFdsWarning >= kOutOfFdsQuiet ||
                    lastOutOfFdsWarning == std::chrono::steady_clock::time_point{}) {
                    lastOutOfFdsWarning = now;
                    dornLogWarn("Out of file descriptors: tool connections wait until one closes\n");
                }
            }
            usleep(100 * 1000);
        }
        return FALSE;
    }
    outOfFds = false;
    // Every answer is written as one or more record fragments right after
    // the call was read: with Nagle's algorithm on, a fragment that follows
    // an unacknowledged one waits for the tool's delayed acknowledgement,
    // which is what made large reads slow and erratic.
    int one = 1;
    (void)setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SVCXPRT *conn = tgtRpcConnCreate(sock, listenSendSize, listenRecvSize);
    if (conn == nullptr) {
        close(sock);
        return FALSE;
    }
    memcpy(&conn->xp_raddr, &peer, len < sizeof conn->xp_raddr ? len : sizeof conn->xp_raddr);
    conn->xp_addrlen = int(len);
    conn->xp_rtaddr.buf = malloc(len);
    if (conn->xp_rtaddr.buf) {
        memcpy(conn->xp_rtaddr.buf, &peer, len);
        conn->xp_rtaddr.len = conn->xp_rtaddr.maxlen = len;
    }
    if (!connHandOff(conn)) {
        dornLogErr("Cannot start a thread for a tool connection\n");
        connDestroy(conn);   // closes the socket: the tool sees the refusal
    }
    return FALSE;
}

}  // namespace

extern "C" {

SVCXPRT *tgtRpcConnCreate(int sock, u_int sendSize, u_int recvSize)
{
    SVCXPRT *xprt = static_cast<SVCXPRT *>(calloc(1, sizeof *xprt));
    ConnPriv *cd = static_cast<ConnPriv *>(calloc(1, sizeof *cd));
    SVCXPRT_EXT *ext = static_cast<SVCXPRT_EXT *>(calloc(1, sizeof *ext));
    if (xprt == nullptr || cd == nullptr || ext == nullptr) {
        fprintf(stderr, "svc_tcp: makefd_xprt: out of memory\n");
        free(xprt);
        free(cd);
        free(ext);
        return nullptr;
    }
    cd->strmStat = XPRT_IDLE;
    xdrrec_create(&cd->xdrs, sendSize != 0 ? sendSize : kConnBufSize,
                  recvSize != 0 ? recvSize : kConnBufSize, xprt, readTcp, writeTcp);
    xprt->xp_p1 = cd;
    xprt->xp_p3 = ext;
    xprt->xp_verf.oa_base = cd->verfBody;
    xprt->xp_ops = &connOps;
    xprt->xp_ops2 = &connOps2;
    xprt->xp_fd = sock;
    xprt->xp_port = 0;
    cd->localPeer = peerIsLocal(sock);
    return xprt;
}

void tgtRpcListenerSetup(SVCXPRT *listener)
{
    // every tool connection holds a descriptor: allow as many as the
    // system lets this process have
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &rl);
    }
    // the acceptor waits in accept(): a listener left non-blocking by the
    // RPC library's record options would make the serving loop spin
    int flags = fcntl(listener->xp_fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        fcntl(listener->xp_fd, F_SETFL, flags & ~O_NONBLOCK);
    listenerOps = *listener->xp_ops;
    listenerOps.xp_recv = rendezvousRequest;
    listener->xp_ops = &listenerOps;
}

int tgtRpcConnCount(void) { return connCount.load(); }

void tgtRpcReplyDrainSet(unsigned ms) { replyDrainMs = ms; }

}  // extern "C"
