// RPC options and the RPC routines that follow them (see rpcOpts.h).
#include "rpcOpts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {

// Both words are read afresh on each call and without a lock, so set them before the first
// listener, registration or client. Keep the option the same between rpcSvcRegister and
// rpcSvcUnregister: the two decide separately, by its value at that moment, whether the portmapper
// is involved.
uint32_t rpcOptions = 0;
uint16_t rpcSvcListenerPort = 0;

int rpcInit(int options)
{
    rpcOptions = uint32_t(options);
    return 0;
}

int rpcSvcPortSet(int port)
{
    // The stored port and the answer differ above 65535: 70000 stores 4464 but returns 70000.
    rpcSvcListenerPort = uint16_t(port & 0xffff);
    return port;
}

int rpcEnd(int x) { return x; }

}  // extern "C"

namespace {

constexpr int kResvLow = 600;
constexpr int kResvCount = 424;   // 600 .. 1023
// Shared by every later search in the process and changed without a lock.
int resvNext = 0;                 // 0 until the first search

bool fixedPort() { return (rpcOptions & RPC_OPT_FIXED_PORT) != 0; }

}  // namespace

extern "C" {

int rpcResvPortNext(void) { return resvNext; }

int rpcBindResvPort(int sock, struct sockaddr_in *addr)
{
    struct sockaddr_in own;
    if (addr == nullptr) {
        memset(&own, 0, sizeof own);
        own.sin_family = AF_INET;
        addr = &own;
    } else if (addr->sin_family != AF_INET) {
        errno = EPFNOSUPPORT;
        return -1;
    }
    if (fixedPort()) {
        if (rpcSvcListenerPort == 0) {
            errno = EINVAL;
            return -1;
        }
        // The port is written into the caller's structure, here and in the search below, so after
        // a failure it still holds the last port tried.
        addr->sin_port = htons(rpcSvcListenerPort);
        return bind(sock, reinterpret_cast<struct sockaddr *>(addr), sizeof *addr);
    }
    // Processes with different pids mostly start at different ports; pid 1000 gives 600 + 152 =
    // 752.
    if (resvNext == 0)
        resvNext = kResvLow + getpid() % kResvCount;
    int rc = -1;
    for (int i = 0; i < kResvCount; i++) {
        int port = resvNext;
        // Advancing before the bind makes the next call start after the port tried here, even if
        // it was taken successfully. The wrap from 1023 to 600 lets 424 tries visit each port
        // once.
        resvNext = resvNext >= 1023 ? kResvLow : resvNext + 1;
        addr->sin_port = htons(uint16_t(port));
        rc = bind(sock, reinterpret_cast<struct sockaddr *>(addr), sizeof *addr);
        // Only a port in use is worth another try. An error such as EACCES would meet the other
        // ports too, so it ends the search with errno intact.
        if (rc == 0 || errno != EADDRINUSE)
            break;
    }
    return rc;
}

SVCXPRT *rpcSvcTcpCreate(int sock, u_int sendSize, u_int recvSize)
{
    // Remembers who owns the socket: on failure only one made here is closed, while a caller's
    // socket stays open.
    bool made = false;
    if (sock == RPC_ANYSOCK) {
        sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (sock < 0) {
            perror("svctcp_.c - tcp socket creation problem");
            return nullptr;
        }
        made = true;
    }
    // A fixed port that is already taken also ends up here, so callers must read the real port
    // from the transport, not assume rpcSvcListenerPort.
    if (rpcBindResvPort(sock, nullptr) != 0) {
        struct sockaddr_in any;
        memset(&any, 0, sizeof any);
        any.sin_family = AF_INET;
        (void)bind(sock, reinterpret_cast<struct sockaddr *>(&any), sizeof any);
    }
    struct sockaddr_in bound;
    socklen_t len = sizeof bound;
    if (getsockname(sock, reinterpret_cast<struct sockaddr *>(&bound), &len) != 0 ||
        listen(sock, SOMAXCONN) != 0) {
        perror("svctcp_.c - cannot getsockname or listen");
        if (made)
            close(sock);
        return nullptr;
    }
    SVCXPRT *xprt = svc_vc_create(sock, sendSize, recvSize);
    if (xprt == nullptr) {
        fprintf(stderr, "svctcp_create: out of memory\n");
        if (made)
            close(sock);
        return nullptr;
    }
    xprt->xp_port = ntohs(bound.sin_port);
    return xprt;
}

int rpcSvcPortGet(SVCXPRT *transport)
{
    if (transport == nullptr)
        return 0;
    struct sockaddr_in bound;
    socklen_t len = sizeof bound;
    if (getsockname(transport->xp_fd, reinterpret_cast<struct sockaddr *>(&bound), &len) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

}  // extern "C"

namespace {

// The dispatchers registered through us. The RPC library only ever sees
// the trampoline: its own unregistration always tells the portmapper,
// which under the fixed-port option must not be asked (another process
// may hold the program there), so an entry is removed here and the
// trampoline answers "program unavailable" for it.
using Dispatch = void (*)(struct svc_req *, SVCXPRT *);
std::mutex dispatchMutex;
std::map<std::pair<rpcprog_t, rpcvers_t>, Dispatch> dispatchers;

void trampoline(struct svc_req *rq, SVCXPRT *transport)
{
    Dispatch d = nullptr;
    {
        // The lock covers only the lookup. The dispatcher runs after its release, so it may
        // register or unregister programs itself without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> g(dispatchMutex);
        auto it = dispatchers.find({rq->rq_prog, rq->rq_vers});
        if (it != dispatchers.end())
            d = it->second;
    }
    if (d)
        d(rq, transport);
    else
        svcerr_noprog(transport);
}

}  // namespace

extern "C" {

int rpcSvcRegister(SVCXPRT *transport, rpcprog_t program, rpcvers_t version,
                   void (*dispatch)(struct svc_req *, SVCXPRT *), int protocol)
{
    {
        std::lock_guard<std::mutex> g(dispatchMutex);
        auto it = dispatchers.find({program, version});
        if (it != dispatchers.end() && it->second != dispatch)
            return 0;   // registered with another dispatcher
        // Entered before svc_register, so a call that arrives at once already finds its
        // dispatcher. Repeating the same dispatcher is allowed, for instance for a second
        // transport.
        dispatchers[{program, version}] = dispatch;
    }
    // Protocol 0 makes svc_register skip the portmapper and only enter the trampoline in the
    // library's own table.
    if (!svc_register(transport, program, version, trampoline, fixedPort() ? 0 : protocol)) {
        std::lock_guard<std::mutex> g(dispatchMutex);
        dispatchers.erase({program, version});
        return 0;
    }
    return 1;
}

void rpcSvcUnregister(rpcprog_t program, rpcvers_t version)
{
    {
        std::lock_guard<std::mutex> g(dispatchMutex);
        // A call that has already copied its dispatcher may still be running it after this
        // returns.
        dispatchers.erase({program, version});
    }
    // the portmapper is told only when there is one to tell
    if (!fixedPort())
        svc_unregister(program, version);
}

CLIENT *rpcClntUdpBufCreate(struct sockaddr_in *addr, rpcprog_t program, rpcvers_t version,
                            struct timeval wait, int *pSock, u_int sendSize, u_int recvSize)
{
    if (addr->sin_port == 0) {
        // Both sources give host order, and the port found is stored in the caller's addr.
        u_short port = fixedPort() ? rpcSvcListenerPort
                                   : pmap_getport(addr, program, version, IPPROTO_UDP);
        if (port == 0)
            return nullptr;
        addr->sin_port = htons(port);
    }
    if (*pSock == RPC_ANYSOCK) {
        // The RPC library receives an already open socket and so won't close it in clnt_destroy;
        // closing *pSock is up to the caller.
        int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s < 0)
            return nullptr;
        (void)rpcBindResvPort(s, nullptr);
        *pSock = s;
    }
    return clntudp_bufcreate(addr, program, version, wait, pSock, sendSize, recvSize);
}

}  // extern "C"
