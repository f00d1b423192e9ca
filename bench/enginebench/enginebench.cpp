// Round trips per second through the engine kstrndb, started as the
// navigator starts it (private run directory, three SEQPACKET sockets), for
// "fdb_name", for "fdb_set" (answered by the dispatch itself) and for a
// 100000-byte request; the reference is a bare
// SEQPACKET pair whose other end answers each record at once with a record
// of the same size as the engine's answer, measured in the same run.
//
//   enginebench <kstrndb> <resource dir ending in "/"> [seconds per case]
#include "../lib/enginewire.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using enginewire::record;

// Sends the request and waits for one record, for `seconds`; answers the
// round trips per second and the size of the answer.
double rate(int in, int out, const std::string &req, double seconds, size_t *answer)
{
    std::vector<char> buf(200000);
    long n = 0;
    auto start = Clock::now();
    auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (send(in, req.data(), req.size(), 0) != ssize_t(req.size()))
            return -1;
        ssize_t r = recv(out, buf.data(), buf.size(), 0);
        if (r <= 0)
            return -1;
        *answer = size_t(r);
        n++;
    }
    return n / std::chrono::duration<double>(Clock::now() - start).count();
}

// The reference: the other end of a socket pair answers each record with
// a record of the given size.
double echoRate(const std::string &req, size_t answerSize, double seconds)
{
    int sv[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv);
    int big = 512 * 1024;
    for (int s : sv) {
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    }
    std::thread peer([&] {
        std::vector<char> buf(200000);
        std::string answer(answerSize, 'a');
        while (recv(sv[1], buf.data(), buf.size(), 0) > 0)
            send(sv[1], answer.data(), answer.size(), 0);
    });
    size_t got = 0;
    double r = rate(sv[0], sv[0], req, seconds, &got);
    shutdown(sv[0], SHUT_RDWR);
    peer.join();
    close(sv[0]);
    close(sv[1]);
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: enginebench <kstrndb> <resource dir/> [seconds]\n");
        return 2;
    }
    double seconds = argc > 3 ? atof(argv[3]) : 3;
    enginewire::Engine engine;
    if (!engine.start(argv[1], argv[2]))
        return 1;
    int i = engine.i, o = engine.o;
    struct Case {
        const char *name;
        std::string req;
    } cases[] = {
        {"fdb_name", record("fdb_name", "")},
        {"fdb_set", record("fdb_set", "")},
        {"100000-byte request", record("fdb_set", std::string(100000 - 33, 'x'))},
    };
    printf("%-22s %14s %14s %8s\n", "request", "engine rt/s", "echo rt/s", "ratio");
    int status = 0;
    for (auto &k : cases) {
        size_t answer = 0;
        double e = rate(i, o, k.req, seconds, &answer);
        double r = echoRate(k.req, answer, seconds);
        if (e <= 0 || r <= 0) {
            fprintf(stderr, "enginebench: %s failed\n", k.name);
            status = 1;
            continue;
        }
        printf("%-22s %14.0f %14.0f %8.2f\n", k.name, e, r, e / r);
    }
    engine.stop();
    return status;
}
