// The fixed-port rule and the reserved-port search of our RPC routines.
#include "rpcOpts.h"

#include <gtest/gtest.h>

#include "celvane/testsupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An unbound socket, or a failed getsockname, gives 0 because the address starts zeroed. The
// result is in host byte order.
int boundPort(int s)
{
    struct sockaddr_in a {};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<struct sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

bool_t xdrNone(XDR *, void *) { return TRUE; }

struct Sock {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ~Sock() { close(fd); }
};

class RpcOpts : public ::testing::Test {
protected:
    // The options and the port are process-wide, so each test must hand them back as zero, also
    // when an ASSERT ended it early.
    void TearDown() override
    {
        rpcInit(0);
        rpcSvcPortSet(0);
    }
};

TEST_F(RpcOpts, FixedPortBindsExactlyThatPortOrFails)
{
    EXPECT_EQ(rpcInit(RPC_OPT_FIXED_PORT), 0);
    // 0x10005 is returned unchanged, while the port kept for the listener is 0x10005 & 0xffff = 5.
    EXPECT_EQ(rpcSvcPortSet(0x10000 + 5), 0x10000 + 5);   // low 16 bits kept
    EXPECT_EQ(rpcSvcListenerPort, 5);

    rpcSvcPortSet(0);
    Sock a;
    // Cleared first so that the EINVAL below can only come from this bind.
    errno = 0;
    EXPECT_EQ(rpcBindResvPort(a.fd, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);

    int port = celvane::test::freeTcpPort();
    rpcSvcPortSet(port);
    // b keeps the port until the test ends, which is what makes the bind of c fail.
    Sock b, c;
    ASSERT_EQ(rpcBindResvPort(b.fd, nullptr), 0);
    EXPECT_EQ(boundPort(b.fd), port);
    EXPECT_EQ(rpcBindResvPort(c.fd, nullptr), -1);   // busy: no search
    EXPECT_EQ(errno, EADDRINUSE);

    // The family is refused before any port matters; c is still unbound after its failed bind, so
    // it can be used again.
    struct sockaddr_in six {};
    six.sin_family = AF_INET6;
    EXPECT_EQ(rpcBindResvPort(c.fd, &six), -1);
    EXPECT_EQ(errno, EPFNOSUPPORT);
}

TEST_F(RpcOpts, ListenerUnderTheFixedPortOptionWithPortZero)
{
    // the bind fails, the system picks a port, and registering a service
    // needs no portmapper
    rpcInit(RPC_OPT_FIXED_PORT);
    rpcSvcPortSet(0);
    SVCXPRT *x = rpcSvcTcpCreate(RPC_ANYSOCK, 0, 0);
    ASSERT_NE(x, nullptr);
    int port = rpcSvcPortGet(x);
    EXPECT_GT(port, 1023);
    EXPECT_TRUE(celvane::test::tcpPortOpen(port));
    EXPECT_EQ(rpcSvcRegister(x, 0x3ffffff1, 1, [](struct svc_req *, SVCXPRT *) {}, IPPROTO_TCP), 1);
    rpcSvcUnregister(0x3ffffff1, 1);
    svc_destroy(x);
}

// Under the fixed-port option an unregistered service stops answering its
// callers although the portmapper is never asked; registering again takes.
TEST_F(RpcOpts, UnregisterUnderTheFixedPortOptionRemovesTheDispatcher)
{
    rpcInit(RPC_OPT_FIXED_PORT);
    rpcSvcPortSet(0);
    SVCXPRT *x = rpcSvcTcpCreate(RPC_ANYSOCK, 0, 0);
    ASSERT_NE(x, nullptr);
    // The dispatcher has to convert to a plain function pointer and so captures nothing; hence a
    // static counter, atomic because the server thread raises it while the test reads it.
    static std::atomic<int> calls{0};
    auto dispatch = [](struct svc_req *, SVCXPRT *t) {
        calls++;
        svc_sendreply(t, reinterpret_cast<xdrproc_t>(xdrNone), nullptr);
    };
    const rpcprog_t prog = 0x3ffffff2;
    ASSERT_EQ(rpcSvcRegister(x, prog, 1, dispatch, IPPROTO_TCP), 1);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            // The 50 ms limit lets the loop see stop without traffic. The poll set is read afresh
            // on each pass, since accepted and closed connections change it.
            int n = poll(svc_pollfd, svc_max_pollfd, 50);
            if (n > 0)
                svc_getreq_poll(svc_pollfd, n);
        }
    });
    // Each call opens a new connection. The port is filled in, so the client library has no need
    // to ask a portmapper for it.
    auto nullCall = [&] {
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(rpcSvcPortGet(x)));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sock = RPC_ANYSOCK;
        CLIENT *c = clnttcp_create(&a, prog, 1, &sock, 0, 0);
        if (c == nullptr)
            return RPC_FAILED;
        struct timeval tv = {5, 0};
        enum clnt_stat st = clnt_call(c, NULLPROC, reinterpret_cast<xdrproc_t>(xdrNone), nullptr, reinterpret_cast<xdrproc_t>(xdrNone),
                                      nullptr, tv);
        clnt_destroy(c);
        return st;
    };
    EXPECT_EQ(nullCall(), RPC_SUCCESS);
    EXPECT_EQ(calls, 1);
    rpcSvcUnregister(prog, 1);
    // The listener still accepts and answers; just the program is gone, so the count stays at 1.
    EXPECT_EQ(nullCall(), RPC_PROGUNAVAIL);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rpcSvcRegister(x, prog, 1, dispatch, IPPROTO_TCP), 1);
    EXPECT_EQ(nullCall(), RPC_SUCCESS);
    EXPECT_EQ(calls, 2);
    // The thread must be joined before the transport is destroyed, as it polls and serves that
    // transport.
    stop = true;
    server.join();
    rpcSvcUnregister(prog, 1);
    svc_destroy(x);
}

TEST_F(RpcOpts, ReservedPortSearchStartsFromTheProcessAndAdvances)
{
    rpcInit(0);
    Sock a, b;
    if (geteuid() != 0) {
        // only root binds reserved ports: the search gives up with the
        // system's refusal instead of taking another port
        EXPECT_NE(rpcBindResvPort(a.fd, nullptr), 0);
        EXPECT_EQ(errno, EACCES);
        return;
    }
    ASSERT_EQ(rpcBindResvPort(a.fd, nullptr), 0);
    int first = boundPort(a.fd);
    EXPECT_GE(first, 600);
    EXPECT_LE(first, 1023);
    int next = rpcResvPortNext();
    // The search wraps within 600 to 1023: after 700 comes 701, after 1023 comes 600.
    EXPECT_EQ(next, first == 1023 ? 600 : first + 1);
    ASSERT_EQ(rpcBindResvPort(b.fd, nullptr), 0);
    int second = boundPort(b.fd);
    // a still holds the first port. The second may lie further on than next if that one is busy,
    // so just the range is checked.
    EXPECT_NE(second, first);
    EXPECT_GE(second, 600);
    EXPECT_LE(second, 1023);
}

}  // namespace
