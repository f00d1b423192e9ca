// zpxbench - requests per second through zpxExchange against the target
// server's service engine, beside bare ONC RPC null calls to a plain
// single-loop server in the same run; 1 and 32 concurrent clients, each on
// a connection of its own.  Every reply is checked against its request, so
// a lost or mixed reply fails the run.
//
//   zpxbench [-t seconds per figure] [-c client counts, comma-separated]
#include "rpcOpts.h"
#include "tsRpc.h"
#include "zpxapi.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kBareProg = 0x3ffffff0;

void *memRead(void *in, void *out)
{
    auto *rq = static_cast<ZPX_MSG_MEM_READ_DESC *>(in);
    auto *rp = static_cast<ZPX_MSG_MEM_COPY_DESC *>(out);
    rp->source = static_cast<char *>(malloc(rq->numBytes ? rq->numBytes : 1));
    for (uint32_t i = 0; i < rq->numBytes; i++)
        rp->source[i] = char((rq->source + i) & 0xff);
    rp->numBytes = rq->numBytes;
    rp->destination = rq->destination;
    return rp;
}

void install(TGT_RPC_SVC_ADD_RTN add)
{
    const ZPX_PROC_DESC *d = zpxProcDescGet(ZPX_MEM_READ);
    add(ZPX_MEM_READ, memRead, d->xdrIn, d->xdrOut, nullptr);
}

bool_t xdrNone(XDR *, void *) { return TRUE; }

void bareDispatch(struct svc_req *, SVCXPRT *transp)
{
    svc_sendreply(transp, reinterpret_cast<xdrproc_t>(xdrNone), nullptr);
}

// Starts a server in a child; answers its pid and writes what it prints
// first (its key or port) to `line`.
pid_t serve(bool engine, std::string &line)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        if (engine) {
            TS_RPC_HOOKS hooks{};
            hooks.svcInstall = install;
            tgtRpcHooksSet(&hooks);
            char *key = tgtRpcSvcKey(0);
            out = key ? key : "";
        } else {
            SVCXPRT *x = svctcp_create(RPC_ANYSOCK, 0, 0);
            if (x && svc_register(x, kBareProg, 1, bareDispatch, 0))
                out = std::to_string(rpcSvcPortGet(x));
        }
        out += "\n";
        if (write(fds[1], out.data(), out.size()) < 0)
            _exit(1);
        close(fds[1]);
        if (engine)
            tgtRpcSvcRun(0);
        else
            svc_run();
        _exit(0);
    }
    close(fds[1]);
    char buf[512];
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 1) {
        kill(pid, SIGKILL);
        return -1;
    }
    buf[n - 1] = '\0';
    line = buf;
    return pid;
}

struct Result {
    double perSecond;
    long bad;
};

// Runs `clients` threads for `seconds`: each opens its connection with
// open(index) (nullptr: a failure), then calls once(conn, index, i) until
// told to stop (false: a bad reply), then close(conn).
template <typename Conn>
Result measure(int clients, double seconds, Conn *(*open)(const void *, int), const void *arg,
               bool (*once)(Conn *, int, uint32_t), void (*closeConn)(Conn *))
{
    std::atomic<long> total{0}, bad{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> ts;
    for (int c = 0; c < clients; c++)
        ts.emplace_back([&, c] {
            Conn *conn = open(arg, c);
            if (conn == nullptr) {
                bad++;
                return;
            }
            long n = 0;
            for (uint32_t i = 0; !stop.load(std::memory_order_relaxed); i++, n++)
                if (!once(conn, c, i))
                    bad++;
            total += n;
            closeConn(conn);
        });
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto &t : ts)
        t.join();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {double(total) / s, bad};
}

zpx_exchange *engineOpen(const void *key, int)
{
    uint32_t err;
    return zpxExchangeCreate(static_cast<const char *>(key), &err);
}

// A memory read whose reply must carry what this request asked for.
bool engineOnce(zpx_exchange *ex, int c, uint32_t i)
{
    ZPX_MSG_MEM_READ_DESC rd{};
    rd.source = uint32_t(c) * 7919u + i;
    rd.destination = uint32_t(c) << 20 | (i & 0xfffff);
    rd.numBytes = 16;
    ZPX_MSG_MEM_COPY_DESC cp{};
    bool ok = zpxExchange(ex, ZPX_MEM_READ, &rd, &cp) == 0 && cp.destination == rd.destination &&
              cp.numBytes == 16 && uint8_t(cp.source[15]) == uint8_t((rd.source + 15) & 0xff);
    zpxExchangeFree(ex, ZPX_MEM_READ, &cp);
    return ok;
}

CLIENT *bareOpen(const void *port, int)
{
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(*static_cast<const int *>(port)));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int sock = RPC_ANYSOCK;
    return clnttcp_create(&a, kBareProg, 1, &sock, 0, 0);
}

bool bareOnce(CLIENT *cl, int, uint32_t)
{
    struct timeval tv = {10, 0};
    return clnt_call(cl, NULLPROC, reinterpret_cast<xdrproc_t>(xdrNone), nullptr,
                     reinterpret_cast<xdrproc_t>(xdrNone), nullptr, tv) == RPC_SUCCESS;
}

void bareClose(CLIENT *cl) { clnt_destroy(cl); }

}  // namespace

int main(int argc, char **argv)
{
    double seconds = 3;
    std::vector<int> counts = {1, 32};
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-t") && i + 1 < argc) {
            seconds = atof(argv[++i]);
        } else if (!strcmp(argv[i], "-c") && i + 1 < argc) {
            counts.clear();
            for (char *tok = strtok(argv[++i], ","); tok; tok = strtok(nullptr, ","))
                counts.push_back(atoi(tok));
        } else {
            fprintf(stderr, "usage: zpxbench [-t seconds] [-c n1,n2,...]\n");
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    std::string key, bare;
    pid_t engine = serve(true, key);
    pid_t plain = serve(false, bare);
    if (engine < 0 || plain < 0) {
        fprintf(stderr, "zpxbench: cannot start the servers\n");
        return 1;
    }
    int failures = 0;
    printf("%-8s %16s %16s %8s\n", "clients", "zpxExchange/s", "bare null/s", "ratio");
    for (int n : counts) {
        int barePort = atoi(bare.c_str());
        Result e = measure<zpx_exchange>(n, seconds, engineOpen, key.c_str(), engineOnce,
                                         zpxExchangeDelete);
        Result b = measure<CLIENT>(n, seconds, bareOpen, &barePort, bareOnce, bareClose);
        printf("%-8d %16.0f %16.0f %8.2f\n", n, e.perSecond, b.perSecond,
               b.perSecond > 0 ? e.perSecond / b.perSecond : 0.0);
        if (e.bad || b.bad) {
            printf("  %ld bad engine replies, %ld failed null calls\n", e.bad, b.bad);
            failures++;
        }
    }
    kill(engine, SIGKILL);
    kill(plain, SIGKILL);
    waitpid(engine, nullptr, 0);
    waitpid(plain, nullptr, 0);
    return failures ? 1 : 0;
}
