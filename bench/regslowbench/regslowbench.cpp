// regslowbench: what peers that read their listings slowly, or never, cost
// the registry and everyone else.
//   regslowbench --table file        writes the table of 4,000 entries
//   regslowbench registryPort pid    measures
// Each round starts a crowd of slow peers, each of which sends three
// listing queries (the whole table, about 3 MB each) at once: those that
// never read, and those that trickle (a receive buffer of 2 KB, 512 bytes
// read every 100 ms). Meanwhile another peer queries one entry every 10 ms
// for 5 s: the median, 99th percentile and slowest of its answers, and the
// daemon's peak resident memory in the round (VmHWM, reset before it).
#include <zpxapi.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int kEntries = 4000;

long statusKiB(int pid, const char *field)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0)
            return strtol(line.c_str() + strlen(field), nullptr, 10);
    return -1;
}

void be32(std::string &s, uint32_t v)
{
    v = htonl(v);
    s.append(reinterpret_cast<const char *>(&v), 4);
}

// Three calls of the registry's query of everything, one record each.
std::string listingCalls()
{
    std::string all;
    for (uint32_t xid = 1; xid <= 3; xid++) {
        std::string body;
        be32(body, xid);
        be32(body, 0);            // call
        be32(body, 2);            // RPC version
        be32(body, 0x22000000);   // the registry's program
        be32(body, 1);
        be32(body, 204);          // query
        for (int i = 0; i < 4; i++)
            be32(body, 0);        // no credentials, no verifier
        for (int i = 0; i < 6; i++)
            be32(body, 0);        // core, three absent patterns
        be32(all, 0x80000000u | uint32_t(body.size()));
        all += body;
    }
    return all;
}

int connectTo(int port, bool smallWindow)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (smallWindow) {
        int small = 2048;
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

struct Round {
    double p50 = 0, p99 = 0, worst = 0;
    long peakKiB = 0;
    size_t queries = 0, failed = 0;
};

Round round(int port, int pid, int silent, int trickling)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";   // resets VmHWM
    std::string calls = listingCalls();
    std::vector<int> quiet, slow;
    for (int i = 0; i < silent + trickling; i++) {
        int s = connectTo(port, true);
        if (s < 0)
            continue;
        send(s, calls.data(), calls.size(), MSG_NOSIGNAL);
        (i < silent ? quiet : slow).push_back(s);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        char buf[512];
        while (!stop) {
            for (int s : slow)
                recv(s, buf, sizeof buf, MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    HZPX h = nullptr;
    zpxInitialize(&h);
    std::vector<double> ms;
    Round r;
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(5)) {
        auto t0 = Clock::now();
        ZPX_SVR_DESC *d = zpxInfoQ(h, "^e01234", nullptr, nullptr);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (d)
            zpxResultFree(h, d);
        else
            r.failed++;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.peakKiB = statusKiB(pid, "VmHWM:");
    stop = true;
    trickle.join();
    zpxTerminate(h);
    for (int s : quiet)
        close(s);
    for (int s : slow)
        close(s);
    std::sort(ms.begin(), ms.end());
    r.queries = ms.size();
    r.p50 = ms[ms.size() / 2];
    r.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    r.worst = ms.back();
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--table") == 0) {
        std::ofstream out(argv[2]);
        for (int i = 0; i < kEntries; i++) {
            char name[16];
            snprintf(name, sizeof name, "e%05d", i);
            out << name << std::string(240, 'n') << "\vtool\v" << std::string(500, 'k') << "\n";
        }
        return out ? 0 : 1;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: regslowbench registryPort pid | --table file\n");
        return 2;
    }
    int port = atoi(argv[1]), pid = atoi(argv[2]);
    printf("registry of %d entries (a listing of %d KB); RSS at start %ld KiB\n", kEntries, kEntries * 760 / 1000,
           statusKiB(pid, "VmRSS:"));
    printf("slow peers (never read + trickle)   queries  p50 ms  p99 ms  worst ms  peak RSS MiB\n");
    struct {
        int silent, trickling;
    } rounds[] = {{0, 0}, {1, 0}, {0, 1}, {50, 50}, {100, 0}};
    for (auto &c : rounds) {
        Round r = round(port, pid, c.silent, c.trickling);
        printf("  %3d + %3d                         %7zu  %6.1f  %6.1f  %8.1f  %12.1f%s\n", c.silent, c.trickling,
               r.queries, r.p50, r.p99, r.worst, r.peakKiB / 1024.0,
               r.failed ? (" (" + std::to_string(r.failed) + " failed)").c_str() : "");
        fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}
