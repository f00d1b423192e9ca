// A server that goes away in the middle of an exchange must give the tool an
// error, whatever the tool does with SIGPIPE: left at its default it would
// end the tool, ignored it is not needed, and a tool's own handler must not
// be called for a write the library made.
#include "zpxapi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t handlerCalls = 0;
void countPipe(int) { handlerCalls = handlerCalls + 1; }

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
        int lsn = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(lsn, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(bind(lsn, (sockaddr *)&a, sizeof a), 0);
        ASSERT_EQ(listen(lsn, 1), 0);
        ASSERT_EQ(getsockname(lsn, (sockaddr *)&a, &len), 0);
        std::string key = "rpc/localhost/127.0.0.1/1/1/tcp/" + std::to_string(ntohs(a.sin_port));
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
