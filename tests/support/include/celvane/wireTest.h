// Test helpers of the tool-exchange wire: a registry daemon of the test's
// own (private directory, free port), and raw ONC RPC records on a socket.
#pragma once

#include "celvane/testsupport.h"
#include "zpxapi.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace wiretest {

using namespace celvane::test;

// The client library in this process talks to the registry on `port`.
inline void useRegistry(int port)
{
    setenv("ZORVAN_REGISTRY", "127.0.0.1", 1);
    setenv("ZORVAN_REGISTRY_PORT", std::to_string(port).c_str(), 1);
}

inline std::map<std::string, std::string> registryEnv(int port)
{
    return {{"ZORVAN_REGISTRY", "127.0.0.1"}, {"ZORVAN_REGISTRY_PORT", std::to_string(port)}};
}

struct RegistryDaemon {
    TempDir dir;
    int port = freeTcpPort();
    std::unique_ptr<Process> proc;
    std::map<std::string, std::string> env;   // added to the daemon's

    std::string dbDir() const { return dir.path() + "/db"; }

    std::unique_ptr<Process> make(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> argv = {program("zpxregd"), "-d", dbDir()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        Process::Options o;
        o.env = registryEnv(port);
        o.env.insert(env.begin(), env.end());
        return std::make_unique<Process>("zpxregd", argv, o);
    }
    // Starts and waits until it serves; false when it did not come up.
    bool start(std::vector<std::string> extra = {})
    {
        proc = make(extra);
        proc->start();
        useRegistry(port);
        return proc->waitForLine("Installing ... succeeded", milliseconds(20000));
    }
    void stop(int sig = 15)
    {
        if (proc)
            proc->stop(sig);
    }
};

// An XDR word stream, big-endian on the wire whatever the host.
struct Words {
    std::vector<uint32_t> w;
    Words &operator<<(uint32_t v)
    {
        w.push_back(v);
        return *this;
    }
    std::string bytes(bool lastFragment = true) const
    {
        std::string out(4, '\0');
        uint32_t mark = uint32_t(w.size() * 4) | (lastFragment ? 0x80000000u : 0);
        mark = htonl(mark);
        memcpy(&out[0], &mark, 4);
        for (uint32_t v : w) {
            uint32_t be = htonl(v);
            out.append(reinterpret_cast<char *>(&be), 4);
        }
        return out;
    }
};

// A call header: xid, CALL, RPC version 2, program, version, procedure,
// credential and verifier AUTH_NONE.
inline Words callHeader(uint32_t xid, uint32_t prog, uint32_t vers, uint32_t proc)
{
    Words w;
    w << xid << 0 << 2 << prog << vers << proc << 0 << 0 << 0 << 0;
    return w;
}

// (`rcvbuf`, when given: the receive buffer, set before the connection
// is made so that the window the peer sees is that small.)
inline int connectTo(int port, int rcvbuf = 0)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (rcvbuf > 0)
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    struct timeval tv = {10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

// Reads one reply record; returns its words (after the record mark), or
// an empty vector when the connection closed or timed out.
inline std::vector<uint32_t> readReply(int s)
{
    uint32_t mark;
    if (recv(s, &mark, 4, MSG_WAITALL) != 4)
        return {};
    uint32_t len = ntohl(mark) & 0x7fffffff;
    std::vector<uint32_t> out(len / 4);
    if (len && recv(s, out.data(), len, MSG_WAITALL) != ssize_t(len))
        return {};
    for (auto &v : out)
        v = ntohl(v);
    return out;
}

// accept_stat of an accepted reply (words: xid, REPLY, MSG_ACCEPTED,
// verifier flavour, verifier length, accept_stat ...); -1 otherwise.
inline int acceptStat(const std::vector<uint32_t> &r)
{
    if (r.size() < 6 || r[1] != 1 || r[2] != 0)
        return -1;
    return int(r[5]);
}

}  // namespace wiretest
