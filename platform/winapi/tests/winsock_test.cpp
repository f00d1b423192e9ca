// WinSock's notifications as window messages, on real loopback sockets
// with the window layer's loop turning (headless): accept, read in parts,
// urgent data, the peer's close told once and after the data, a reset,
// events switched off; host names looked up asynchronously and cancelled.
#include "winapi/winsock.h"

#include "celvane/timelimit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
const UINT kNotify = WM_USER + 201, kLookup = WM_USER + 202;

// A window that keeps the notifications it gets and runs a handler on each.
struct Sink : CWnd {
    struct Got {
        UINT msg;
        WPARAM w;
        int event, error;
    };
    std::vector<Got> got;
    std::function<void(const Got &)> onGot;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == kNotify || msg == kLookup) {
            got.push_back(Got {msg, w, WSAGETSELECTEVENT(l), WSAGETSELECTERROR(l)});
            if (onGot)
                onGot(got.back());
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
};

struct WinSockTest : ::testing::Test {
    Sink sink;
    WSADATA data;
    void SetUp() override
    {
        unsetenv("DISPLAY");
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        ASSERT_TRUE(sink.CreateEx(0, "test", "sink", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    }
    void TearDown() override
    {
        sink.DestroyWindow();
        WSACleanup();
    }
    // the loop turns until `done` or ten seconds went
    bool until(const std::function<bool()> &done)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        winapi::runModal([&] { return done() || std::chrono::steady_clock::now() > limit; });
        return done();
    }
    // the loop turns for a quarter of a second: nothing more should come
    void settle()
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        winapi::runModal([&] { return std::chrono::steady_clock::now() > end; });
    }
    // a listening socket on a free loopback port
    static int listener(int &port)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, (sockaddr *)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(s, (sockaddr *)&a, &n);
        port = ntohs(a.sin_port);
        listen(s, 4);
        return s;
    }
    static int connectTo(int port)
    {
        int c = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons((uint16_t)port);
        EXPECT_EQ(connect(c, (sockaddr *)&a, sizeof a), 0);
        return c;
    }
    size_t count(int event) const
    {
        size_t n = 0;
        for (auto &g : sink.got)
            n += g.msg == kNotify && g.event == event;
        return n;
    }
};

TEST(WinSock, NothingBeforeStartup)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(WSAAsyncSelect(s, nullptr, kNotify, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    close(s);
    WSADATA d;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &d), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    EXPECT_EQ(d.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(d.wHighVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSAAsyncSelect(1000, nullptr, kNotify, 0), SOCKET_ERROR) << "not a descriptor";
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(WinSockTest, AcceptThenReadInPartsThenTheCloseOnce)
{
    celvane::test::TimeLimit limit(std::chrono::seconds(60));
    int port;
    int l = listener(port);
    ASSERT_EQ(WSAAsyncSelect(l, sink.m_hWnd, kNotify, FD_READ | FD_OOB | FD_ACCEPT | FD_CLOSE), 0);
    settle();
    EXPECT_TRUE(sink.got.empty()) << "nothing before a peer";

    int data = -1;
    std::string read;
    // each read takes four bytes at most: the rest is told again at once
    sink.onGot = [&](const Sink::Got &g) {
        if (g.event == FD_ACCEPT) {
            data = accept(l, nullptr, nullptr);
            WSAAsyncSelect(data, sink.m_hWnd, kNotify, FD_READ | FD_OOB | FD_CLOSE);
        } else if (g.event == FD_READ) {
            EXPECT_EQ((int)g.w, data);
            char buf[4];
            ssize_t n = recv(data, buf, sizeof buf, 0);
            if (n > 0)
                read.append(buf, (size_t)n);
        }
    };
    int c = connectTo(port);
    ASSERT_TRUE(until([&] { return data >= 0; }));
    EXPECT_EQ(count(FD_ACCEPT), 1u);
    EXPECT_EQ((int)sink.got[0].w, l);

    const std::string sent = "event records!";
    ASSERT_EQ(send(c, sent.data(), sent.size(), 0), (ssize_t)sent.size());
    ASSERT_TRUE(until([&] { return read == sent; })) << read;
    EXPECT_EQ(count(FD_READ), 4u) << "14 bytes, 4 a read";
    settle();
    EXPECT_EQ(count(FD_READ), 4u) << "no read told without data";

    // the peer closes after more data: the data first, then the close, once
    ASSERT_EQ(send(c, "tail", 4, 0), 4);
    close(c);
    ASSERT_TRUE(until([&] { return count(FD_CLOSE) == 1; }));
    EXPECT_EQ(read, sent + "tail");
    EXPECT_EQ(sink.got.back().event, FD_CLOSE);
    EXPECT_EQ(sink.got.back().error, 0);
    settle();
    EXPECT_EQ(count(FD_CLOSE), 1u);
    closesocket(data);
    closesocket(l);
}

TEST_F(WinSockTest, UrgentDataResetAndNoEvents)
{
    celvane::test::TimeLimit limit(std::chrono::seconds(60));
    int port;
    int l = listener(port);
    int c = connectTo(port);
    int data = accept(l, nullptr, nullptr);
    ASSERT_GE(data, 0);
    ASSERT_EQ(WSAAsyncSelect(data, sink.m_hWnd, kNotify, FD_READ | FD_OOB | FD_CLOSE), 0);

    // the urgent byte: FD_OOB, again after handling until it is taken
    int oobs = 0;
    sink.onGot = [&](const Sink::Got &g) {
        if (g.event == FD_OOB && ++oobs == 2) {
            char b;
            EXPECT_EQ(recv(data, &b, 1, MSG_OOB), 1);
            EXPECT_EQ(b, '0');
        }
    };
    ASSERT_EQ(send(c, "0", 1, MSG_OOB), 1);
    ASSERT_TRUE(until([&] { return oobs == 2; }));
    settle();
    EXPECT_EQ(oobs, 2) << "taken: not told again";

    // switched off: data waits untold; back on, it is told
    ASSERT_EQ(WSAAsyncSelect(data, sink.m_hWnd, 0, 0), 0);
    sink.got.clear();
    ASSERT_EQ(send(c, "x", 1, 0), 1);
    settle();
    EXPECT_TRUE(sink.got.empty());
    sink.onGot = [&](const Sink::Got &g) {
        char b;
        if (g.event == FD_READ)
            recv(data, &b, 1, 0);
    };
    ASSERT_EQ(WSAAsyncSelect(data, sink.m_hWnd, kNotify, FD_READ | FD_CLOSE), 0);
    ASSERT_TRUE(until([&] { return count(FD_READ) == 1; }));

    // a reset: the close with the error
    linger lg {1, 0};
    setsockopt(c, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(c);
    ASSERT_TRUE(until([&] { return count(FD_CLOSE) == 1; }));
    EXPECT_EQ(sink.got.back().error, WSAECONNRESET);
    closesocket(data);
    closesocket(l);
}

// the host name of 127.0.0.1 as the system's resolver tells it to getent
std::string getentName()
{
    FILE *p = popen("getent hosts 127.0.0.1", "r");
    char line[512] = "";
    if (p) {
        if (!fgets(line, sizeof line, p))
            line[0] = 0;
        pclose(p);
    }
    char addr[64], name[256];
    return sscanf(line, "%63s %255s", addr, name) == 2 ? name : "";
}

TEST_F(WinSockTest, HostNamesLookedUpAndCancelled)
{
    celvane::test::TimeLimit limit(std::chrono::seconds(60));
    std::string want = getentName();
    ASSERT_FALSE(want.empty()) << "getent knows no name of 127.0.0.1";
    in_addr a;
    inet_pton(AF_INET, "127.0.0.1", &a);
    alignas(hostent) char buf[MAXGETHOSTSTRUCT];
    memset(buf, 0, sizeof buf);
    HANDLE h = WSAAsyncGetHostByAddr(sink.m_hWnd, kLookup, (const char *)&a, 4, AF_INET, buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until([&] { return !sink.got.empty(); }));
    EXPECT_EQ(sink.got[0].w, (WPARAM)h);
    EXPECT_EQ(sink.got[0].error, 0);
    auto *he = (hostent *)buf;
    EXPECT_EQ(std::string(he->h_name), want);
    EXPECT_EQ(he->h_addrtype, AF_INET);
    ASSERT_EQ(he->h_length, 4);
    ASSERT_NE(he->h_addr_list[0], nullptr);
    EXPECT_EQ(memcmp(he->h_addr_list[0], &a, 4), 0);
    EXPECT_EQ(he->h_addr_list[1], nullptr);
    EXPECT_EQ(he->h_aliases[0], nullptr);
    EXPECT_GE(buf + sizeof buf, he->h_name + strlen(he->h_name) + 1) << "everything inside the buffer";
    EXPECT_EQ(WSACancelAsyncRequest(h), SOCKET_ERROR) << "already handled";

    // cancelled at once: no message, the buffer untouched
    sink.got.clear();
    memset(buf, 0x55, sizeof buf);
    h = WSAAsyncGetHostByAddr(sink.m_hWnd, kLookup, (const char *)&a, 4, AF_INET, buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WSACancelAsyncRequest(h), 0);
    settle();
    settle();
    EXPECT_TRUE(sink.got.empty());
    for (char c : buf)
        ASSERT_EQ(c, 0x55);

    // a buffer too small for the answer: the length it needs
    alignas(hostent) char small[32];
    h = WSAAsyncGetHostByAddr(sink.m_hWnd, kLookup, (const char *)&a, 4, AF_INET, small, sizeof small);
    ASSERT_TRUE(until([&] { return !sink.got.empty(); }));
    EXPECT_EQ(sink.got[0].error, WSAENOBUFS);
    EXPECT_GT(sink.got[0].event, 32) << "the length the answer needs";
}
}  // namespace
