// Exchanges against a peer that misbehaves.  A server that goes away in the
// middle of an exchange must give the tool an error, whatever the tool does
// with SIGPIPE: left at its default it would end the tool, ignored it is not
// needed, and a tool's own handler must not be called for a write the
// library made.  A server that answers late costs a time-out, not the
// connection.
#include "zpxapi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t handlerCalls = 0;
void countPipe(int) { handlerCalls = handlerCalls + 1; }

// A listener on a loopback port of its own; `key` names it as a service.
int listenLoopback(std::string &key)
{
    int lsn = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (lsn < 0 || bind(lsn, (sockaddr *)&a, sizeof a) != 0 || listen(lsn, 1) != 0 ||
        getsockname(lsn, (sockaddr *)&a, &len) != 0) {
        if (lsn >= 0)
            close(lsn);
        return -1;
    }
    key = "rpc/localhost/127.0.0.1/1/1/tcp/" + std::to_string(ntohs(a.sin_port));
    return lsn;
}

struct Disposition {
    const char *name;
    void (*handler)(int);
};

TEST(ZpxExchangePipe, ServerGoneIsAnErrorWhateverSigpipeDoes)
{
    const Disposition cases[] = {
        {"default", SIG_DFL},
        {"ignored", SIG_IGN},
        {"tool's handler", countPipe},
    };
    for (const Disposition &c : cases) {
        SCOPED_TRACE(c.name);
        std::string key;
        int lsn = listenLoopback(key);
        ASSERT_GE(lsn, 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(lsn);
            signal(SIGPIPE, c.handler);
            uint32_t err = 0;
            HEXCHANGE ex = zpxExchangeCreate(key.c_str(), &err);
            if (ex == nullptr)
                _exit(10);
            // The peer closes without reading: the first call finds the
            // connection reset, the next ones write to a closed socket.
            for (int i = 0; i < 3; i++)
                if (zpxExchangeRaw(ex, 0, nullptr, nullptr, nullptr, nullptr) == 0)
                    _exit(11);
            zpxExchangeDelete(ex);
            _exit(handlerCalls == 0 ? 0 : 12);
        }
        pollfd p = {lsn, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1) << "the tool never connected";
        int conn = accept(lsn, nullptr, nullptr);
        EXPECT_GE(conn, 0);
        close(conn);
        close(lsn);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "the tool was ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no exchange, 11: a call succeeded, "
                                                 "12: the tool's handler saw the library's SIGPIPE";
        }
    }
}

}  // namespace

namespace {

// Reads one call record (a single fragment) and answers its xid.
uint32_t callXid(int fd)
{
    unsigned char head[8];
    size_t got = 0;
    while (got < sizeof head) {
        ssize_t n = read(fd, head + got, sizeof head - got);
        if (n <= 0)
            return 0;
        got += size_t(n);
    }
    uint32_t len = (uint32_t(head[0] & 0x7f) << 24) | (uint32_t(head[1]) << 16) | (head[2] << 8) | head[3];
    std::vector<char> rest(len - 4);
    for (size_t done = 0; done < rest.size();) {
        ssize_t n = read(fd, rest.data() + done, rest.size() - done);
        if (n <= 0)
            return 0;
        done += size_t(n);
    }
    return (uint32_t(head[4]) << 24) | (uint32_t(head[5]) << 16) | (head[6] << 8) | head[7];
}

// The reply to a null call, written by hand: record mark, xid, REPLY,
// MSG_ACCEPTED, a null verifier, the accept status (0 SUCCESS, 3 PROC_UNAVAIL).
void answer(int fd, uint32_t xid, uint32_t status)
{
    const uint32_t words[] = {0x80000018u, xid, 1, 0, 0, 0, status};
    unsigned char b[sizeof words];
    for (size_t i = 0; i < 7; i++)
        for (int k = 0; k < 4; k++)
            b[4 * i + k] = (unsigned char)(words[i] >> (24 - 8 * k));
    ASSERT_EQ(write(fd, b, sizeof b), ssize_t(sizeof b));
}

// A call the server answers too late runs out of time; its late reply is
// not taken for the next call's.
TEST(ZpxExchangeTimeout, LateReplyIsSkippedByTheNextCall)
{
    std::string key;
    int lsn = listenLoopback(key);
    ASSERT_GE(lsn, 0);
    uint32_t err = 0;
    HEXCHANGE ex = zpxExchangeCreate(key.c_str(), &err);
    ASSERT_NE(ex, nullptr);
    int conn = accept(lsn, nullptr, nullptr);
    close(lsn);
    ASSERT_GE(conn, 0);
    uint32_t ms = 200;
    ASSERT_EQ(zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_SET, &ms), 0);
    std::thread late([&] {
        uint32_t first = callXid(conn);   // left unanswered until the second call comes
        uint32_t second = callXid(conn);
        answer(conn, first, 3);   // taken for the second call's, it would fail it
        answer(conn, second, 0);
    });
    EXPECT_NE(zpxExchangeRaw(ex, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(zpxExchangeErrGet(ex), uint32_t(ZPX_ERR_EXCHANGE_TIMEOUT));
    EXPECT_EQ(zpxExchangeRaw(ex, 0, nullptr, nullptr, nullptr, nullptr), 0)
        << "error " << std::hex << zpxExchangeErrGet(ex);
    late.join();
    zpxExchangeDelete(ex);
    close(conn);
}

}  // namespace
