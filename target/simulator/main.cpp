// tgtsim: the built-in target simulator. One process serves the target
// agent over UDP, over a serial line (SLIP) and over the two named pipes,
// and runs the target's tasks on a scheduler thread.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "agentlink.h"
#include "dorn.h"
#include "sim.h"

using namespace sim;

namespace {

const uint8_t END = 0xC0, ESC = 0xDB, ESC_END = 0xDC, ESC_ESC = 0xDD;
const size_t HDR = 28;

std::atomic<bool> quit{false};

// The usage: on standard output when asked for, on standard error after a
// bad option.
void usage(FILE *to = stderr)
{
    fprintf(to,
            "usage: tgtsim [options]\n"
            "  -cpu NAME|NUMBER   ppc603 ppc604 ppc860 ppc403 mips arm thumb sparc m68k i386 i960 parisc\n"
            "                     or a CPU type number (default: from the image, else ppc603)\n"
            "  -endian big|little byte order (default: from the image or the CPU)\n"
            "  -c FILE            ELF image of the target: loaded into memory, symbols kept\n"
            "  -mem BASE:SIZE     RAM (default 0x100000:0x400000)\n"
            "  -pool SIZE         a host's pool, at the top of RAM (default 0x100000)\n"
            "  -poolhosts N       hosts that may hold a pool at once, each its own below the\n"
            "                     one before, while RAM clear of the image lasts (default 2)\n"
            "  -p PORT            UDP port of the agent (default 0x4321; 0 picks a free one)\n"
            "  -a ADDRESS         address or host name the UDP port is bound to (default 127.0.0.1)\n"
            "  -noudp             no UDP service\n"
            "  -tty PATH          serve the agent with SLIP on this serial line\n"
            "  -pipes             serve the agent on the named pipes\n"
            "  -pipedir DIR       directory of the pipes (private, mode 0700)\n"
            "  -mtu N             largest message on every transport\n"
            "  -exclusive         refuse a second host while one is connected\n"
            "  -svcgroups N,M...  service groups the agent asks the host to install at connect\n"
            "  -bsp NAME          BSP name reported in the target information\n"
            "  -v                 log every request\n");
}

struct CpuName {
    const char *name;
    uint32_t type;
} cpuNames[] = {
    {"ppc", ZDB_CPU_PPC603},   {"ppc603", ZDB_CPU_PPC603}, {"ppc604", ZDB_CPU_PPC604},
    {"ppc860", ZDB_CPU_PPC860}, {"ppc403", ZDB_CPU_PPC403}, {"mips", ZDB_CPU_MIPS32},
    {"arm", ZDB_CPU_ARM},      {"thumb", ZDB_CPU_THUMB},   {"sparc", ZDB_CPU_SPARC},
    {"sparclite", ZDB_CPU_SPARCLITE}, {"m68k", ZDB_CPU_MC68020}, {"mc68000", ZDB_CPU_MC68000},
    {"mc68020", ZDB_CPU_MC68020}, {"mc68040", ZDB_CPU_MC68040}, {"i386", ZDB_CPU_I386},
    {"i486", ZDB_CPU_I486},    {"i960", ZDB_CPU_I960CA},   {"parisc", ZDB_CPU_PARISC},
};

bool parseNum(const char *s, uint32_t &v)
{
    char *end;
    errno = 0;
    unsigned long x = strtoul(s, &end, 0);
    if (*s == '\0' || *end != '\0' || errno != 0 || x > 0xffffffffUL)
        return false;
    v = (uint32_t)x;
    return true;
}

// ---- UDP -------------------------------------------------------------------
// The socket of the agent's UDP service, bound to -a: a dotted address or
// a host name ("localhost", as a user types it for brokd as well). -1 with
// *why set when it cannot be had.
int udpOpen(const char *addr, uint32_t port, int &boundPort, std::string &why)
{
    struct sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    if (inet_pton(AF_INET, addr, &sa.sin_addr) != 1) {
        struct addrinfo hints, *found = nullptr;
        memset(&hints, 0, sizeof hints);
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        int rc = getaddrinfo(addr, nullptr, &hints, &found);
        if (rc != 0 || found == nullptr) {
            why = std::string(addr) + " is no IPv4 address nor a host name known here (" +
                  (rc != 0 ? gai_strerror(rc) : "no address") + ")";
            return -1;
        }
        sa.sin_addr = reinterpret_cast<struct sockaddr_in *>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
        why = strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    getsockname(fd, (struct sockaddr *)&sa, &len);
    boundPort = ntohs(sa.sin_port);
    return fd;
}

// A datagram peer's name, for the reply cache and the log: made again only
// when the peer changes, as a host sends its calls from one port.
struct PeerName {
    struct sockaddr_in addr = {};
    std::string text;

    const std::string &of(const struct sockaddr_in &p)
    {
        if (text.empty() || p.sin_addr.s_addr != addr.sin_addr.s_addr || p.sin_port != addr.sin_port) {
            char who[64];
            snprintf(who, sizeof who, "%s:%u", inet_ntoa(p.sin_addr), ntohs(p.sin_port));
            text = who;
            addr = p;
        }
        return text;
    }
};

// Answers datagrams on fd as long as they follow each other closely: a
// host that reads memory word by word sends its next call within tens of
// microseconds of our answer, which a bounded spin takes without the
// wake-up of this thread (as the host's end of the link does for our
// answers). The first call is waited for (`wait`) or spun for like the
// rest. After a run of them the serial line and the pipes get their turn,
// so they wait at most that run and one spin. Serving UDP alone (`alone`),
// a spin that finds nothing goes on to wait in recvfrom itself, without the
// empty look more that a stand-down of the spin would cost. Answers whether
// the run ended with calls still coming (the next run should spin for its
// first).
bool udpServe(int fd, bool wait, bool alone)
{
    const int kRun = 64;
    static uint8_t buf[65536];
    static PeerName peer;
    static std::vector<uint8_t> reply;   // keeps its room from call to call
    for (int i = 0; i < kRun; i++) {
        struct sockaddr_in from;
        socklen_t plen = sizeof from;
        ssize_t n = i == 0 && wait ? recvfrom(fd, buf, sizeof buf, 0, (struct sockaddr *)&from, &plen)
                    : alone        ? dornRecvFromWait(fd, buf, sizeof buf, (struct sockaddr *)&from,
                                                      &plen, dornSpinUsGet())
                                   : dornRecvSpin(fd, buf, sizeof buf, (struct sockaddr *)&from, &plen,
                                                  dornSpinUsGet());
        if (n <= 0)
            return false;
        if (agentHandle(T_UDP, peer.of(from), buf, (size_t)n, reply))
            sendto(fd, reply.data(), reply.size(), 0, (struct sockaddr *)&from, plen);
        agentAfterReply();
        if (quit)
            return false;
    }
    return true;
}

// ---- serial line (SLIP) ----------------------------------------------------------
struct Slip {
    int fd = -1;
    std::vector<uint8_t> frame;
    bool esc = false;
    bool discard = false;   // skipping to the next END after a bad frame
};

void writeAll(int fd, const uint8_t *p, size_t n)
{
    size_t done = 0;
    int stalls = 0;
    while (done < n) {
        ssize_t w = write(fd, p + done, n - done);
        if (w > 0) {
            done += (size_t)w;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno == EAGAIN && stalls++ < 100) {
            struct pollfd pfd = {fd, POLLOUT, 0};
            poll(&pfd, 1, 50);
            continue;
        }
        logf("write on the line failed; reply dropped");
        return;
    }
}

void slipSend(int fd, const std::vector<uint8_t> &msg)
{
    std::vector<uint8_t> out;
    out.reserve(2 * (msg.size() + HDR) + 2);
    uint8_t hdr[HDR] = {0x45};
    hdr[9] = 17;
    hdr[22] = 0x43;
    hdr[23] = 0x21;
    out.push_back(END);
    auto put = [&](uint8_t c) {
        if (c == END) {
            out.push_back(ESC);
            out.push_back(ESC_END);
        } else if (c == ESC) {
            out.push_back(ESC);
            out.push_back(ESC_ESC);
        } else {
            out.push_back(c);
        }
    };
    for (uint8_t c : hdr)
        put(c);
    for (uint8_t c : msg)
        put(c);
    out.push_back(END);
    writeAll(fd, out.data(), out.size());
}

void slipFrameDone(Slip &s)
{
    std::vector<uint8_t> frame;
    frame.swap(s.frame);
    bool bad = s.discard || s.esc;
    s.esc = false;
    s.discard = false;
    if (bad) {
        logf("serial: bad frame dropped");
        return;
    }
    if (frame.empty())
        return;   // END between frames
    if (frame.size() <= HDR) {
        logf("serial: frame of %zu bytes without a message dropped", frame.size());
        return;
    }
    std::vector<uint8_t> reply;
    if (agentHandle(T_SERIAL, "serial", frame.data() + HDR, frame.size() - HDR, reply))
        slipSend(s.fd, reply);
    agentAfterReply();
}

void slipServe(Slip &s)
{
    uint8_t buf[4096];
    ssize_t n = read(s.fd, buf, sizeof buf);
    if (n <= 0)
        return;
    for (ssize_t i = 0; i < n; i++) {
        uint8_t c = buf[i];
        if (c == END) {
            slipFrameDone(s);
            continue;
        }
        if (s.discard)
            continue;
        if (s.esc) {
            s.esc = false;
            if (c == ESC_END)
                c = END;
            else if (c == ESC_ESC)
                c = ESC;
            else {
                s.discard = true;   // bad escape: the frame is not trusted
                continue;
            }
        } else if (c == ESC) {
            s.esc = true;
            continue;
        }
        if (s.frame.size() >= HDR + gConfig.mtuSerial) {
            s.discard = true;   // longer than any message: line noise
            s.frame.clear();
            continue;
        }
        s.frame.push_back(c);
    }
}

int ttyOpen(const char *path)
{
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CREAD | CLOCAL;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// ---- pipes ------------------------------------------------------------------------
struct Pipes {
    int h2t = -1, t2h = -1;
    std::vector<uint8_t> in;
};

void pipeSend(Pipes &p, const std::vector<uint8_t> &msg)
{
    std::vector<uint8_t> pkt(2 + HDR + msg.size(), 0);
    int16_t len = (int16_t)(HDR + msg.size());
    memcpy(pkt.data(), &len, 2);
    pkt[2] = 0x45;
    pkt[2 + 9] = 17;
    pkt[2 + 22] = 0x43;
    pkt[2 + 23] = 0x21;
    memcpy(pkt.data() + 2 + HDR, msg.data(), msg.size());
    // One write of at most PIPE_BUF bytes is atomic; when nobody drains the
    // pipe it is full and the reply is dropped rather than block the agent.
    if (write(p.t2h, pkt.data(), pkt.size()) != (ssize_t)pkt.size())
        logf("pipe: reply dropped (%s)", strerror(errno));
}

void pipeServe(Pipes &p)
{
    uint8_t buf[8192];
    ssize_t n = read(p.h2t, buf, sizeof buf);
    if (n <= 0)
        return;
    p.in.insert(p.in.end(), buf, buf + n);
    for (;;) {
        if (p.in.size() < 2)
            return;
        int16_t len;
        memcpy(&len, p.in.data(), 2);
        if (len < (int16_t)HDR || (size_t)len > HDR + gConfig.mtuSerial) {
            // No way to find the next packet in a byte stream: start afresh.
            logf("pipe: bad packet length %d; input dropped", (int)len);
            p.in.clear();
            return;
        }
        if (p.in.size() < 2 + (size_t)len)
            return;
        std::vector<uint8_t> reply;
        bool send = (size_t)len > HDR &&
                    agentHandle(T_PIPE, "pipe", p.in.data() + 2 + HDR, (size_t)len - HDR, reply);
        p.in.erase(p.in.begin(), p.in.begin() + 2 + len);
        if (send)
            pipeSend(p, reply);
        agentAfterReply();
    }
}

void onSignal(int) { quit = true; }

}  // namespace

int main(int argc, char **argv)
{
    std::string udpAddr = "127.0.0.1";
    uint32_t udpPort = ZDB_DEFAULT_PORT;
    bool udp = true, pipes = false;
    std::string tty;
    uint32_t mtu = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> const char * {
            if (i + 1 >= argc) {
                fprintf(stderr, "tgtsim: %s needs an argument\n", a.c_str());
                exit(2);
            }
            return argv[++i];
        };
        uint32_t v;
        // An option whose value is wrong is named with the value and what
        // it takes: "bad option -p" would send the user after the option.
        auto number = [&](uint32_t lo, uint32_t hi, const char *what) -> uint32_t {
            const char *text = next();
            uint32_t n;
            if (!parseNum(text, n) || n < lo || n > hi) {
                fprintf(stderr, "tgtsim: %s %s: %s\n", a.c_str(), text, what);
                exit(2);
            }
            return n;
        };
        if (a == "-cpu") {
            const char *n = next();
            uint32_t t = 0;
            for (const CpuName &c : cpuNames)
                if (strcmp(c.name, n) == 0)
                    t = c.type;
            if (t == 0 && (!parseNum(n, t) || zdbCpuFamily(t) == ZDB_FAMILY_NONE)) {
                fprintf(stderr, "tgtsim: unknown CPU %s: give one of", n);
                for (const CpuName &c : cpuNames)
                    fprintf(stderr, " %s", c.name);
                fprintf(stderr, ", or a CPU type number\n");
                return 2;
            }
            gConfig.cpuType = t;
        } else if (a == "-endian") {
            std::string e = next();
            if (e == "big") gConfig.endian = ZDB_ENDIAN_BIG;
            else if (e == "little") gConfig.endian = ZDB_ENDIAN_LITTLE;
            else {
                fprintf(stderr, "tgtsim: -endian %s: the byte order is big or little\n", e.c_str());
                return 2;
            }
        } else if (a == "-c") {
            gConfig.coreFile = next();
        } else if (a == "-mem") {
            std::string m = next();
            size_t colon = m.find(':');
            uint32_t base, size;
            if (colon == std::string::npos || !parseNum(m.substr(0, colon).c_str(), base) ||
                !parseNum(m.substr(colon + 1).c_str(), size)) {
                fprintf(stderr, "tgtsim: -mem %s: the RAM is BASE:SIZE, two numbers (such as 0x100000:0x400000)\n",
                        m.c_str());
                return 2;
            }
            gConfig.memBase = base;
            gConfig.memSize = size;
        } else if (a == "-pool") {
            gConfig.poolSize = number(0, 0xffffffff, "the size is a number of bytes");
        } else if (a == "-poolhosts") {
            gConfig.poolHosts = number(1, 32, "the number of hosts is from 1 to 32");
        } else if (a == "-p") {
            udpPort = number(0, 0xffff, "the UDP port is a number from 0 to 65535 (0 picks a free one)");
        } else if (a == "-a") {
            udpAddr = next();
        } else if (a == "-noudp") {
            udp = false;
        } else if (a == "-tty") {
            tty = next();
        } else if (a == "-pipes") {
            pipes = true;
        } else if (a == "-pipedir") {
            setenv("ZORVAN_PIPE_DIR", next(), 1);
            pipes = true;
        } else if (a == "-mtu") {
            static const std::string mtuRange =
                "the largest message is a number from 512 to " + std::to_string(ZDB_MTU_UDP);
            mtu = number(512, ZDB_MTU_UDP, mtuRange.c_str());
        } else if (a == "-exclusive") {
            gConfig.exclusive = true;
        } else if (a == "-svcgroups") {
            std::string list = next();
            for (size_t i = 0; i <= list.size();) {
                size_t j = list.find(',', i);
                if (j == std::string::npos)
                    j = list.size();
                if (!parseNum(list.substr(i, j - i).c_str(), v)) {
                    fprintf(stderr, "tgtsim: -svcgroups %s: the service groups are numbers separated by "
                                    "commas (such as 1,2)\n",
                            list.c_str());
                    return 2;
                }
                gConfig.serviceGroups.push_back(v);
                i = j + 1;
            }
        } else if (a == "-bsp") {
            gConfig.bspName = next();
        } else if (a == "-v") {
            gConfig.verbose = true;
        } else if (a == "-h" || a == "-help" || a == "--help") {
            usage(stdout);
            // a usage that never reached its reader fails the run
            return dornStdoutCheck();
        } else {
            fprintf(stderr, "tgtsim: bad option %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    if (!udp && tty.empty() && !pipes) {
        fprintf(stderr, "tgtsim: nothing to serve: -noudp without -tty or -pipes\n");
        return 2;
    }
    if (mtu) {
        gConfig.mtuUdp = mtu;
        gConfig.mtuSerial = std::min<uint32_t>(mtu, ZDB_MTU_SERIAL);
    }

    Image img;
    std::string err;
    if (!gConfig.coreFile.empty() && !imageRead(gConfig.coreFile, img, err)) {
        fprintf(stderr, "tgtsim: %s\n", err.c_str());
        return 1;
    }
    if (!machineInit(gConfig.coreFile.empty() ? nullptr : &img, err)) {
        fprintf(stderr, "tgtsim: %s\n", err.c_str());
        return 1;
    }
    // A target server started without -c reads the core file the boot line
    // names: that is the image this target runs, by a path the host can
    // open, or no file at all (a made-up one makes the server give up).
    std::string booted;
    if (!gConfig.coreFile.empty()) {
        char *full = realpath(gConfig.coreFile.c_str(), nullptr);
        booted = full ? full : gConfig.coreFile;
        free(full);
    }
    gConfig.bootline = "sim(0,0)host:" + booted;

    int udpFd = -1, udpBound = 0;
    if (udp) {
        std::string why;
        udpFd = udpOpen(udpAddr.c_str(), udpPort, udpBound, why);
        if (udpFd < 0) {
            fprintf(stderr, "tgtsim: cannot serve UDP on %s:%u: %s\n", udpAddr.c_str(), udpPort,
                    why.c_str());
            return 1;
        }
    }
    Slip slip;
    if (!tty.empty()) {
        slip.fd = ttyOpen(tty.c_str());
        if (slip.fd < 0) {
            fprintf(stderr, "tgtsim: cannot open %s: %s\n", tty.c_str(), strerror(errno));
            return 1;
        }
    }
    Pipes pp;
    char h2tPath[1100] = "", t2hPath[1100] = "";
    if (pipes) {
        if (zdbPipePathsGet(h2tPath, t2hPath, sizeof h2tPath) != OK)
            return 1;
        pp.h2t = zdbFifoOpen(h2tPath);
        pp.t2h = pp.h2t >= 0 ? zdbFifoOpen(t2hPath) : -1;
        if (pp.h2t < 0 || pp.t2h < 0)
            return 1;
        // One simulator per pair of pipes: the lock lasts while we hold h2t.
        if (lockf(pp.h2t, F_TLOCK, 0) != 0) {
            fprintf(stderr, "tgtsim: the pipes are already served by another simulator\n");
            return 1;
        }
        fcntl(pp.h2t, F_SETFL, O_NONBLOCK);
        fcntl(pp.t2h, F_SETFL, O_NONBLOCK);
        uint8_t sink[4096];
        while (read(pp.h2t, sink, sizeof sink) > 0) {
            // stale requests of an earlier session
        }
    }

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::thread scheduler([] {
        while (!quit) {
            bool ran;
            {
                std::lock_guard<std::recursive_mutex> lock(gLock);
                ran = scheduleOnce();
            }
            if (!ran)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (int i = 0; gWaiting > 0 && i < 1000; i++)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    printf("tgtsim ready cpu=%u endian=%s udp=%d tty=%s pipes=%s\n", cpuType(),
           bigEndian() ? "big" : "little", udp ? udpBound : -1, tty.empty() ? "-" : tty.c_str(),
           pipes ? h2tPath : "-");
    fflush(stdout);

    // With UDP alone the calls are waited for in recvfrom itself, as the
    // host waits for our answers: a wait in poll and then the read would
    // cost a system call more on every call that finds this thread asleep.
    // The receive time-out lets the loop see a stop within as long as the
    // wait in poll would.
    bool udpOnly = udpFd >= 0 && slip.fd < 0 && pp.h2t < 0, udpBusy = false;
    if (udpOnly) {
        struct timeval tv = {0, 200 * 1000};
        udpOnly = setsockopt(udpFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
    }
    while (!quit) {
        if (udpOnly) {
            udpBusy = udpServe(udpFd, !udpBusy, true);
            continue;
        }
        struct pollfd fds[3];
        int n = 0;
        int iUdp = -1, iTty = -1, iPipe = -1;
        if (udpFd >= 0) { iUdp = n; fds[n++] = {udpFd, POLLIN, 0}; }
        if (slip.fd >= 0) { iTty = n; fds[n++] = {slip.fd, POLLIN, 0}; }
        if (pp.h2t >= 0) { iPipe = n; fds[n++] = {pp.h2t, POLLIN, 0}; }
        int r = poll(fds, (nfds_t)n, udpBusy ? 0 : 200);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0 && !udpBusy)
            continue;
        if (iUdp >= 0 && ((fds[iUdp].revents & POLLIN) || udpBusy))
            udpBusy = udpServe(udpFd, !udpBusy, false);
        if (r <= 0)
            continue;
        if (iTty >= 0 && fds[iTty].revents) {
            if (fds[iTty].revents & POLLIN)
                slipServe(slip);
            else if (fds[iTty].revents & (POLLHUP | POLLERR)) {
                // The other end of the line went away; wait for it to return.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (iPipe >= 0 && (fds[iPipe].revents & POLLIN))
            pipeServe(pp);
    }
    quit = true;
    scheduler.join();
    fprintf(stderr, "tgtsim: stopped\n");
    return 0;
}
