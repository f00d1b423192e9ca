// readbench: memory reads through the target server, beside what the same
// reads cost elsewhere in one run:
//  - the two-hop floor: a bare TCP echo whose server relays every message to
//    a bare UDP echo and back (tool -> server -> agent, with no work done,
//    each peer waiting for its next message as its part of the road does);
//  - gdbserver on loopback, holding a small host program, driven by a
//    minimal remote-protocol client ('m' packets, no acknowledgements).
// Small reads (4 and 256 bytes) are counted per second, one at a time;
// bulk reads in MiB/s.
//   readbench serverName gdbserverPort inferiorAddress [seconds]
#include <agentlink.h>
#include <dorn.h>
#include <zpxapi.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const uint32_t TARGET_ADDR = 0x200000;
const uint32_t BULK = 4u << 20;   // the simulator's RAM is 8 MiB in the rig

[[noreturn]] void die(const char *what)
{
    fprintf(stderr, "readbench: %s\n", what);
    exit(1);
}

bool writeAll(int fd, const void *p, size_t n)
{
    auto *c = static_cast<const char *>(p);
    while (n) {
        ssize_t r = write(fd, c, n);
        if (r <= 0)
            return false;
        c += r;
        n -= size_t(r);
    }
    return true;
}

int tcpConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (sockaddr *)&a, sizeof a) != 0)
        die("cannot connect on loopback");
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Runs `once` repeatedly for `seconds`; answers calls per second.
template <typename F>
double perSecond(double seconds, F once)
{
    long n = 0;
    auto t0 = Clock::now();
    do {
        for (int i = 0; i < 64; i++, n++)
            if (!once())
                die("a read failed");
    } while (since(t0) < seconds);
    return double(n) / since(t0);
}

// ---- the two-hop floor -----------------------------------------------------
// Each echo peer waits for its next message as the part it stands for does,
// so that the floor differs from the real road only by the work done on it:
// the relay (the server's place) asks on the CPU for a while before it
// sleeps, on the tool's connection and for the agent's answer alike, in the
// short slices the connection threads run in, and the UDP echo (the
// agent's place) answers like the simulator; the benchmark's own reads of
// the floor wait like the tool library's.

// One message's bytes from a stream, waiting as the server's connection
// thread and the tool library do.
bool recvAll(int fd, void *p, size_t n)
{
    auto *c = static_cast<char *>(p);
    while (n) {
        ssize_t r = dornRecvWait(fd, c, n, dornSpinUsGet());
        if (r <= 0)
            return false;
        c += r;
        n -= size_t(r);
    }
    return true;
}

// A child process: a UDP echo, and a TCP server that passes each message of
// `size` bytes to it and writes the answer back. Answers the TCP port.
int floorStart(pid_t &child)
{
    int lsn = socket(AF_INET, SOCK_STREAM, 0);
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(lsn, (sockaddr *)&a, sizeof a) || listen(lsn, 4) || bind(udp, (sockaddr *)&a, sizeof a))
        die("cannot start the echo servers");
    getsockname(lsn, (sockaddr *)&a, &len);
    int tcpPort = ntohs(a.sin_port);
    sockaddr_in u{};
    len = sizeof u;
    getsockname(udp, (sockaddr *)&u, &len);
    child = fork();
    if (child == 0)
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // gone with the benchmark, whatever ends it
    if (child != 0) {
        close(lsn);
        close(udp);
        return tcpPort;
    }
    std::thread([udp] {
        // as the simulator serving UDP alone: a spin for the next call,
        // then a blocking wait
        char buf[65536];
        for (;;) {
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = dornRecvFromWait(udp, buf, sizeof buf, (sockaddr *)&from, &fl, dornSpinUsGet());
            if (n >= 0)
                sendto(udp, buf, size_t(n), 0, (sockaddr *)&from, fl);
        }
    }).detach();
    int out = socket(AF_INET, SOCK_DGRAM, 0);
    if (connect(out, (sockaddr *)&u, sizeof u) != 0)
        _exit(1);
    // the relay runs in the slices the server's connection threads ask for
    dornThreadShortSlice();
    for (;;) {
        int c = accept(lsn, nullptr, nullptr);
        if (c < 0)
            continue;
        int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        uint32_t size;
        std::vector<char> buf;
        while (recvAll(c, &size, 4)) {
            buf.resize(size);
            if (!recvAll(c, buf.data(), size))
                break;
            // as the server's connection thread, beside its client on a
            // machine with no CPU to spare
            dornThreadBesidePeer(c);
            if (send(out, buf.data(), size, 0) < 0)
                break;
            if (dornRecvWait(out, buf.data(), size, dornSpinUsGet()) != ssize_t(size) || !writeAll(c, buf.data(), size))
                break;
        }
        close(c);
    }
}

// ---- a minimal gdb remote-protocol client ----------------------------------
struct Gdb {
    int fd = -1;
    std::string in;
    size_t packetSize = 4096;

    void send(const std::string &body)
    {
        unsigned sum = 0;
        for (unsigned char c : body)
            sum += c;
        char tail[4];
        snprintf(tail, sizeof tail, "#%02x", sum & 0xff);
        std::string pkt = "$" + body + tail;
        if (!writeAll(fd, pkt.data(), pkt.size()))
            die("gdbserver closed the connection");
    }
    // The next packet's body (acknowledgements skipped).
    std::string recv()
    {
        for (;;) {
            size_t start = in.find('$');
            size_t hash = start == std::string::npos ? std::string::npos : in.find('#', start);
            if (hash != std::string::npos && in.size() >= hash + 3) {
                // Runs come compressed: "c*N" is c and N - 29 more of it.
                std::string body;
                for (size_t i = start + 1; i < hash; i++) {
                    if (in[i] == '*' && !body.empty() && i + 1 < hash) {
                        body.append(size_t(in[i + 1] - 29), body.back());
                        i++;
                    } else {
                        body += in[i];
                    }
                }
                in.erase(0, hash + 3);
                return body;
            }
            char buf[65536];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                die("gdbserver closed the connection");
            in.append(buf, size_t(n));
        }
    }
    std::string ask(const std::string &body)
    {
        send(body);
        return recv();
    }
    void open(int port)
    {
        fd = tcpConnect(port);
        std::string feat = ask("qSupported");
        size_t at = feat.find("PacketSize=");
        if (at != std::string::npos)
            packetSize = strtoul(feat.c_str() + at + 11, nullptr, 16);
        if (!writeAll(fd, "+", 1) || ask("QStartNoAckMode") != "OK")
            die("gdbserver refused no-ack mode");
        // The stop reply makes the stopped thread the current one, which
        // memory reads go through.
        if (ask("?").empty())
            die("gdbserver has no stopped thread");
    }
    // Reads n bytes at addr in packets of the largest size gdbserver takes.
    bool readMem(uint64_t addr, uint32_t n, std::vector<uint8_t> &out)
    {
        out.resize(n);
        uint32_t chunk = uint32_t((packetSize - 32) / 2);
        for (uint32_t done = 0; done < n;) {
            uint32_t k = std::min(chunk, n - done);
            char req[64];
            snprintf(req, sizeof req, "m%llx,%x", (unsigned long long)(addr + done), k);
            std::string hex = ask(req);
            if (hex.size() != 2 * size_t(k)) {
                fprintf(stderr, "readbench: gdbserver answered \"%.40s\" to %s\n", hex.c_str(), req);
                return false;
            }
            for (uint32_t i = 0; i < k; i++)
                out[done + i] = uint8_t(strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
            done += k;
        }
        return true;
    }
};


// ---- where a path's time goes --------------------------------------------
// The scheduler's counts for every thread of a process (its time on a CPU,
// its time runnable without one, the times it was put on one), summed; in
// /proc/<pid>/task/<tid>/schedstat. Taken around each slice of a path, they
// tell per call how long each program of the road ran, how long it waited
// for a CPU after being woken or taken off one, and how often it was run.
struct SchedCounts {
    long long cpuNs = 0, waitNs = 0, runs = 0;
    // from /proc/<pid>/task/<tid>/sched: the times the thread was moved to
    // another CPU, and taken off its CPU while it could have run on
    long long migrations = 0, preempted = 0;

    SchedCounts &operator+=(const SchedCounts &o)
    {
        cpuNs += o.cpuNs;
        waitNs += o.waitNs;
        runs += o.runs;
        migrations += o.migrations;
        preempted += o.preempted;
        return *this;
    }
    SchedCounts operator-(const SchedCounts &o) const
    {
        return {cpuNs - o.cpuNs, waitNs - o.waitNs, runs - o.runs, migrations - o.migrations,
                preempted - o.preempted};
    }
};

// The counter named `key` in a thread's sched file, 0 where it is missing.
long long schedField(const char *text, const char *key)
{
    const char *at = strstr(text, key);
    if (at == nullptr || (at = strchr(at, ':')) == nullptr)
        return 0;
    return atoll(at + 1);
}

// Every thread's counts by its id: a thread that ended within a slice
// must not take its whole life's counts off the others'.
using ThreadCounts = std::map<long, SchedCounts>;

ThreadCounts processSched(pid_t pid)
{
    ThreadCounts all;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return all;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        FILE *f = fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r");
        if (f == nullptr)
            continue;
        long long c = 0, w = 0, r = 0;
        bool ok = fscanf(f, "%lld %lld %lld", &c, &w, &r) == 3;
        fclose(f);
        if (!ok)
            continue;
        SchedCounts n{c, w, r};
        if ((f = fopen((dir + "/" + e->d_name + "/sched").c_str(), "r")) != nullptr) {
            char text[4096];
            size_t k = fread(text, 1, sizeof text - 1, f);
            text[k] = '\0';
            fclose(f);
            n.migrations = schedField(text, "se.nr_migrations");
            n.preempted = schedField(text, "nr_involuntary_switches");
        }
        all[atol(e->d_name)] = n;
    }
    closedir(d);
    return all;
}

// What the threads alive at `after` did since `before` (all of it for one
// that started in between).
SchedCounts schedSince(const ThreadCounts &before, const ThreadCounts &after)
{
    SchedCounts sum;
    for (const auto &[tid, c] : after) {
        auto was = before.find(tid);
        sum += was == before.end() ? c : c - was->second;
    }
    return sum;
}

// The programs watched: this one, the floor's, and those named in
// READBENCH_WATCH ("name=pid ...", the rig passes brokd's and tgtsim's).
struct Watched {
    std::string name;
    pid_t pid;
};

std::vector<Watched> watchedPrograms(pid_t floorPid)
{
    std::vector<Watched> w = {{"bench", getpid()}, {"floor", floorPid}};
    const char *e = getenv("READBENCH_WATCH");
    std::string list = e ? e : "";
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(' ', at);
        std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t eq = item.find('=');
        if (eq != std::string::npos && eq > 0)
            w.push_back({item.substr(0, eq), pid_t(atoi(item.c_str() + eq + 1))});
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return w;
}

std::vector<ThreadCounts> schedNow(const std::vector<Watched> &w)
{
    std::vector<ThreadCounts> v;
    for (const Watched &x : w)
        v.push_back(processSched(x.pid));
    return v;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: readbench serverName gdbserverPort inferiorAddress [seconds [udpPort]]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const char *server = argv[1];
    int gdbPort = atoi(argv[2]);
    uint64_t inferiorAddr = strtoull(argv[3], nullptr, 16);
    double seconds = argc > 4 ? atof(argv[4]) : 2.0;

    pid_t floorPid;
    int floorPort = floorStart(floorPid);   // before anything the child could inherit
    HZPX h = nullptr;
    if (zpxInitialize(&h) != 0 || zpxToolAttach(h, server, "readbench") != 0)
        die("cannot attach to the target server");
    int floorFd = tcpConnect(floorPort);
    // the back end alone, when the simulator's port is given
    bool backEndOk = false;
    if (argc > 5) {
        char *fargv[] = {(char *)"readbench", (char *)"-p", argv[5], nullptr};
        int fargc = 3;
        FLAG_DESC *flags = bkendAttach("zdbrpc") == 0 ? bkendFlagGet() : nullptr;
        if (flags)
            flagParse(flags, flagTableRows(flags), &fargc, fargv);
        BKEND_DESC desc{};
        BKEND_LINK_DESC link{};
        backEndOk = flags && bkendInitialize("localhost", &desc, &link) == 0 &&
                    zdbConnect(0x5eed, "readbench", nullptr) == 0;
        if (!backEndOk)
            fprintf(stderr, "readbench: the back end alone cannot reach the agent on port %s\n", argv[5]);
    }
    Gdb gdb;
    gdb.open(gdbPort);

    std::vector<uint8_t> buf(BULK), back;
    printf("%-12s %12s %12s %12s %10s %10s\n", "reads/s", "brokd", "two-hop", "gdbserver",
           "floor/brk", "brk/gdb");
    for (uint32_t size : {4u, 256u}) {
        double viaServer = perSecond(seconds, [&] {
            if (zpxMemRead(h, TARGET_ADDR, buf.data(), size) == 0)
                return true;
            fprintf(stderr, "readbench: server read: %s\n", zpxErrMsgGet(h));
            return false;
        });
        std::vector<char> msg(4 + size, 'x');
        memcpy(msg.data(), &size, 4);
        double floorRate = perSecond(seconds, [&] {
            if (writeAll(floorFd, msg.data(), 4 + size) && recvAll(floorFd, msg.data() + 4, size))
                return true;
            fprintf(stderr, "readbench: the echo servers stopped answering\n");
            return false;
        });
        double viaGdb = perSecond(seconds, [&] { return gdb.readMem(inferiorAddr, size, back); });
        // floor/brk: how far a read is from the two-hop floor's latency
        // (1.00 = the same); brk/gdb: reads per second against gdbserver's.
        printf("%-12s %12.0f %12.0f %12.0f %10.2f %10.2f\n",
               (std::to_string(size) + " bytes").c_str(), viaServer, floorRate, viaGdb,
               floorRate / viaServer, viaServer / viaGdb);
        printf("  latency us %10.1f %12.1f %12.1f\n", 1e6 / viaServer, 1e6 / floorRate,
               1e6 / viaGdb);
    }
    // 4-byte reads in five rounds of the four paths: through the server,
    // the back end alone (the same agent through the back-end library in
    // this process), the floor and gdbserver. Within a round the four take
    // turns in slices of about 20 ms until each had its half of `seconds`,
    // so that all four see the same minutes of a shared machine (another
    // build's burst, a CPU taken for a while) instead of one of them alone.
    // Each call is timed on its own. A round's figure for a path is its
    // median call, and the run's is the median of the rounds': the typical
    // read, which a few calls stalled for milliseconds by another program's
    // slice do not move. The means (what a tool reading in a loop sees per
    // call, tails and all) come on lines of their own, with each round's
    // 99th percentile, slowest call and the share of its time spent in
    // calls slower than four medians. The server's own share is its
    // latency less the back end's.
    if (backEndOk) {
        const int runs = 5;
        std::vector<char> msg(8, 'x');
        uint32_t four = 4;
        memcpy(msg.data(), &four, 4);
        struct Path {
            const char *name;
            std::function<bool()> once;
            std::vector<double> us;   // this round's calls
            double spent = 0;         // seconds in this round's calls
            std::vector<SchedCounts> sched;   // every round's, per program watched
            long calls = 0;                    // every round's
        };
        Path paths[4] = {
            {"brokd", [&] { return zpxMemRead(h, TARGET_ADDR, buf.data(), 4) == 0; }, {}, 0, {}, 0},
            {"back end", [&] { return zdbMemRead(TARGET_ADDR, buf.data(), 4, 0) == 0; }, {}, 0, {}, 0},
            {"two-hop", [&] { return writeAll(floorFd, msg.data(), 8) && recvAll(floorFd, msg.data() + 4, 4); },
             {}, 0, {}, 0},
            {"gdbserver", [&] { return gdb.readMem(inferiorAddr, 4, back); }, {}, 0, {}, 0}};
        auto quantile = [](std::vector<double> v, double q) {
            std::sort(v.begin(), v.end());
            return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
        };
        auto median = [&](const std::vector<double> &v) { return quantile(v, 0.5); };
        // per round: the four paths' figures, brokd against the floor, and
        // brokd less the back end alone
        struct Figures {
            std::vector<double> lat[4], ratio, share;
            void add(const double v[4])
            {
                for (int i = 0; i < 4; i++)
                    lat[i].push_back(v[i]);
                ratio.push_back(v[0] / v[2]);
                share.push_back(v[0] - v[1]);
            }
        } medians, means;
        auto row = [](const char *label, int r, const double v[4]) {
            char name[16];
            snprintf(name, sizeof name, r > 0 ? "%s %d" : "%s", label, r);
            printf("  %-10s %21.1f %9.1f %8.1f %10.1f %10.2f %15.1f\n", name, v[0], v[1], v[2], v[3],
                   v[0] / v[2], v[0] - v[1]);
        };
        auto summary = [&](const char *label, const Figures &f) {
            printf("  %-10s %21.1f %9.1f %8.1f %10.1f %10.2f %15.1f\n", label, median(f.lat[0]),
                   median(f.lat[1]), median(f.lat[2]), median(f.lat[3]), median(f.ratio), median(f.share));
            auto [lo, hi] = std::minmax_element(f.ratio.begin(), f.ratio.end());
            auto [slo, shi] = std::minmax_element(f.share.begin(), f.share.end());
            printf("  %-10s rounds: brk/floor %.2f-%.2f, brokd-back end %.1f-%.1f\n", label, *lo, *hi, *slo,
                   *shi);
        };
        printf("4-byte latency us, %d rounds, median call: brokd  back end  two-hop  gdbserver  brk/floor  "
               "brokd-back end\n",
               runs);
        std::vector<std::string> tails;
        std::vector<Watched> watched = watchedPrograms(floorPid);
        for (Path &p : paths)
            p.sched.assign(watched.size(), SchedCounts{});
        for (int r = 0; r < runs; r++) {
            for (Path &p : paths) {
                p.us.clear();
                p.spent = 0;
            }
            const double slice = 0.02, each = seconds / 2;
            for (bool more = true; more;) {
                more = false;
                for (Path &p : paths) {
                    if (p.spent >= each)
                        continue;
                    std::vector<ThreadCounts> before = schedNow(watched);
                    size_t calls0 = p.us.size();
                    auto t0 = Clock::now();
                    do {
                        auto t = Clock::now();
                        if (!p.once())
                            die("a read failed");
                        auto t1 = Clock::now();
                        p.us.push_back(std::chrono::duration<double, std::micro>(t1 - t).count());
                    } while (since(t0) < slice);
                    p.spent += since(t0);
                    std::vector<ThreadCounts> after = schedNow(watched);
                    for (size_t k = 0; k < watched.size(); k++)
                        p.sched[k] += schedSince(before[k], after[k]);
                    p.calls += long(p.us.size() - calls0);
                    more = more || p.spent < each;
                }
            }
            double p50[4], mean[4];
            char line[768];
            int at = snprintf(line, sizeof line, "  round %d tails:", r + 1);
            for (int i = 0; i < 4; i++) {
                Path &p = paths[i];
                p50[i] = median(p.us);
                mean[i] = 1e6 * p.spent / double(p.us.size());
                // the slow calls' time by their length: under half a
                // millisecond a wake-up or a wait behind a short task,
                // half a millisecond to two a spin's bound or part of a
                // slice, over two another program's whole slice (a yield
                // beside a busy program, or a woken hop waiting one out)
                double slow[3] = {0, 0, 0}, all = 0;
                for (double x : p.us) {
                    all += x;
                    if (x > 4 * p50[i])
                        slow[x < 500 ? 0 : x < 2000 ? 1 : 2] += x;
                }
                at += snprintf(line + at, sizeof line - size_t(at),
                               " %s mean %.1f p99 %.1f max %.0f slow %.0f%% (%.0f/%.0f/%.0f)", p.name, mean[i],
                               quantile(p.us, 0.99), quantile(p.us, 1.0),
                               100 * (slow[0] + slow[1] + slow[2]) / all, 100 * slow[0] / all,
                               100 * slow[1] / all, 100 * slow[2] / all);
                if (i < 3 && at < int(sizeof line))
                    at += snprintf(line + at, sizeof line - size_t(at), ";");
            }
            tails.push_back(line);
            medians.add(p50);
            means.add(mean);
            row("run", r + 1, p50);
        }
        summary("median", medians);
        printf("4-byte latency us, mean call of each round: brokd  back end  two-hop  gdbserver  brk/floor  "
               "brokd-back end\n");
        for (int r = 0; r < runs; r++) {
            double v[4] = {means.lat[0][r], means.lat[1][r], means.lat[2][r], means.lat[3][r]};
            row("mean", r + 1, v);
        }
        summary("median", means);
        // slow: the share of the round's time in calls over four medians,
        // then split by the calls' length: under 0.5 ms, 0.5-2 ms, over 2 ms
        for (const std::string &t : tails)
            printf("%s\n", t.c_str());
        // per call of each path, all rounds: each program's time on a CPU,
        // its time waiting for one, and how often it was put on one
        printf("per call, us on a CPU / us waiting for one / runs / moves to another CPU / preemptions:");
        for (const Watched &x : watched)
            printf(" %s", x.name.c_str());
        printf("\n");
        for (Path &p : paths) {
            printf("  %-10s", p.name);
            double n = double(std::max(1L, p.calls));
            for (const SchedCounts &c : p.sched)
                printf("  %6.1f / %6.1f / %4.2f / %4.2f / %4.2f", c.cpuNs / 1e3 / n, c.waitNs / 1e3 / n,
                       double(c.runs) / n, double(c.migrations) / n, double(c.preempted) / n);
            printf("\n");
        }
    }

    // Bulk: 4 MiB at a time. Each side first reads once untimed, so the
    // figures are of steady reads, not of the first touch of fresh pages
    // in either server.
    int rounds = 4, gdbRounds = 2;
    if (zpxMemRead(h, TARGET_ADDR, buf.data(), BULK) != 0)
        die("a bulk read through the server failed");
    if (!gdb.readMem(inferiorAddr, BULK, back))
        die("a bulk read from gdbserver failed");
    auto t0 = Clock::now();
    for (int r = 0; r < rounds; r++)
        if (zpxMemRead(h, TARGET_ADDR, buf.data(), BULK) != 0)
            die("a bulk read through the server failed");
    double svBulk = rounds * double(BULK) / (1 << 20) / since(t0);
    t0 = Clock::now();
    for (int r = 0; r < gdbRounds; r++)
        if (!gdb.readMem(inferiorAddr, BULK, back))
            die("a bulk read from gdbserver failed");
    double gdbBulk = gdbRounds * double(BULK) / (1 << 20) / since(t0);
    printf("%-12s %12.1f %12s %12.1f %10s %10.2f\n", "4 MiB MiB/s", svBulk, "-", gdbBulk, "-",
           svBulk / gdbBulk);

    gdb.send("k");
    close(gdb.fd);
    close(floorFd);
    kill(floorPid, SIGKILL);
    waitpid(floorPid, nullptr, 0);
    zpxToolDetach(h);
    zpxTerminate(h);
    return 0;
}
