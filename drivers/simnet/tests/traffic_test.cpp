// Real IP traffic across a crossover pair of the driver: two TUN devices,
// one in a private network namespace and one in a namespace nested in it,
// each bridged to one unit of the pair. A TCP transfer and UDP datagrams
// of every size cross from one namespace to the other, one way through
// DL_UNITDATA_REQ and the other through M_DATA and the write service.
//
// Where the system refuses namespaces or TUN devices, the same units and
// bridges carry checksummed packets to socket-pair peers instead; the test
// says which way it ran.

#include <arpa/inet.h>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include "flows.h"
#include "netns.h"
#include "packet.h"
#include "sha256.h"

using namespace simnet_test;

namespace {

sockaddr_in addr(const char *ip, int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, ip, &sa.sin_addr);
    return sa;
}

void timeouts(int fd, int seconds)
{
    struct timeval tv = {seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

struct Flow {
    std::string sentHash, gotHash, bad;
    size_t sent = 0, got = 0;
};

// Sends `total` seeded bytes and then half-closes; receives to the end.
void tcpSide(int fd, unsigned seed, size_t total, Flow &out, Flow &in)
{
    std::thread sender([&] {
        std::mt19937 rng(seed);
        Sha256 h;
        std::vector<uint8_t> buf(64 * 1024);
        while (out.sent < total) {
            size_t n = std::min(buf.size(), total - out.sent);
            for (size_t i = 0; i < n; i++)
                buf[i] = uint8_t(rng());
            h.update(buf.data(), n);
            for (size_t off = 0; off < n;) {
                ssize_t w = send(fd, buf.data() + off, n - off, MSG_NOSIGNAL);
                if (w <= 0) {
                    out.bad = "send failed after " + std::to_string(out.sent + off);
                    return;
                }
                off += (size_t)w;
            }
            out.sent += n;
        }
        out.sentHash = h.hex();
        shutdown(fd, SHUT_WR);
    });
    Sha256 h;
    std::vector<uint8_t> buf(64 * 1024);
    for (;;) {
        ssize_t r = recv(fd, buf.data(), buf.size(), 0);
        if (r == 0)
            break;
        if (r < 0) {
            in.bad = "receive failed after " + std::to_string(in.got);
            break;
        }
        h.update(buf.data(), (size_t)r);
        in.got += (size_t)r;
    }
    in.gotHash = h.hex();
    sender.join();
}

void tcpTransfer(const TunNet &net)
{
    constexpr size_t kTotal = 6u << 20;
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    timeouts(client, 30);
    sockaddr_in to = addr("192.0.2.2", 5001);
    ASSERT_EQ(connect(client, (sockaddr *)&to, sizeof to), 0) << strerror(errno);
    struct pollfd p = {net.listenB, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    int server = accept4(net.listenB, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(server, 0);
    timeouts(server, 30);
    Flow up, down;   // up: namespace A to B, down: B to A
    std::thread serverSide([&] { tcpSide(server, 7, kTotal, down, up); });
    tcpSide(client, 3, kTotal, up, down);
    serverSide.join();
    close(client);
    close(server);
    for (Flow *f : {&up, &down}) {
        EXPECT_EQ(f->bad, "");
        EXPECT_EQ(f->sent, kTotal);
        EXPECT_EQ(f->got, kTotal);
        EXPECT_EQ(f->sentHash, f->gotHash) << "SHA-256 of the data differs between the ends";
    }
    std::printf("TCP: %zu bytes each way, SHA-256 equal at both ends\n", kTotal);
}

// Every UDP payload size from 0 to the MTU's, in bursts of 32, each
// datagram to arrive once and intact.
void udpEverySize(int from, int to, const sockaddr_in &dest, const char *direction)
{
    SCOPED_TRACE(direction);
    std::map<size_t, int> seen;
    std::vector<uint8_t> buf(2048);
    for (size_t first = 0; first <= kMaxUdpPayload; first += 32) {
        size_t last = std::min(first + 32, kMaxUdpPayload + 1);
        for (size_t len = first; len < last; len++) {
            Packet p = payloadFor(uint32_t(len), len);
            ASSERT_EQ(sendto(from, p.data(), p.size(), 0, (const sockaddr *)&dest, sizeof dest), (ssize_t)len);
        }
        for (size_t got = 0; got < last - first; got++) {
            struct pollfd pf = {to, POLLIN, 0};
            ASSERT_EQ(poll(&pf, 1, 5000), 1) << "burst from size " << first << ": " << got << " arrived";
            ssize_t n = recv(to, buf.data(), buf.size(), 0);
            ASSERT_GE(n, 0);
            size_t len = (size_t)n;
            EXPECT_EQ(Packet(buf.begin(), buf.begin() + n), payloadFor(uint32_t(len), len));
            EXPECT_EQ(++seen[len], 1) << "datagram of " << len << " bytes arrived twice";
        }
    }
    EXPECT_EQ(seen.size(), kMaxUdpPayload + 1);
}

void udpBursts(const TunNet &net)
{
    int a = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in here = addr("192.0.2.1", 5003);
    ASSERT_EQ(bind(a, (sockaddr *)&here, sizeof here), 0) << strerror(errno);
    udpEverySize(a, net.udpB, addr("192.0.2.2", 5002), "192.0.2.1 to 192.0.2.2");
    udpEverySize(net.udpB, a, here, "192.0.2.2 to 192.0.2.1");
    close(a);
    std::printf("UDP: every payload size 0..%zu both ways, each once and intact\n", kMaxUdpPayload);
}

class TrafficTest : public DriverTest {};

TEST_F(TrafficTest, IpCrossesTheCrossoverPair)
{
    TunNet net;
    makeTunNet(net);   // first: the process is still single-threaded
    if (!net.why.empty()) {
        ASSERT_TRUE(net.refused) << net.why;
        std::printf("FALLBACK: %s; the packets cross to socket-pair peers instead\n", net.why.c_str());
        RecordProperty("path", "socket-pair peers: " + net.why);
        int spA[2], spB[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, spA), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, spB), 0);
        {
            BridgedPair bp(spA[0], spB[0]);
            exchangeChecksummedPackets(spA[1], spB[1]);
            bp.settleAndCheck();
        }
        for (int fd : {spA[0], spA[1], spB[0], spB[1]})
            close(fd);
        return;
    }
    std::printf("TUN devices sna (192.0.2.1) and snb (192.0.2.2, nested namespace), MTU 1024\n");
    RecordProperty("path", "TUN devices in private network namespaces");
    BridgedPair bp(net.tunA, net.tunB);
    tcpTransfer(net);
    udpBursts(net);
    bp.settleAndCheck();
}

}  // namespace
