// hostilebench: what hostile peers cost the daemons.
//   hostilebench serverName registryPort brokdPid
// 1. 200 sequential connects (connect, then close) to brokd, to zpxregd and
//    to a plain accept loop of our own: mean and worst time, and how many
//    took a SYN retry (over half a second).
// 2. brokd's resident memory before and after 1,000 memory writes that claim
//    more bytes than they carry.
// 3. brokd's resident memory after 200 tools are attached and abandoned
//    (their connections closed) and three 1 MiB events are added, and the
//    same with 200 idle tools still connected.
// 4. 400 connections attach tools until the server refuses, then close at
//    once: how many it took, how long until a new connection's tool is
//    attached, and brokd's resident memory before, at the peak and after.
// 5. zpxregd: registrations per second into a table of 100 entries and
//    into one of 3,800, in the same run (their ratio is what counts).
#include <zpxapi.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long rssKiB(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct ConnectFigures {
    double meanUs = 0, worstUs = 0;
    int retried = 0;
};

ConnectFigures connects(int port, int n)
{
    ConnectFigures f;
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < n; i++) {
        auto t0 = Clock::now();
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0)
            perror("connect");
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        close(s);
        f.meanUs += us / n;
        if (us > f.worstUs)
            f.worstUs = us;
        if (us > 500000)
            f.retried++;
    }
    return f;
}

// The reference: a plain loop that accepts and closes.
struct PlainAcceptor {
    int ls = -1, port = 0;
    std::atomic<bool> stop{false};
    std::thread th;
    PlainAcceptor()
    {
        ls = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        bind(ls, reinterpret_cast<struct sockaddr *>(&a), sizeof a);
        listen(ls, SOMAXCONN);
        getsockname(ls, reinterpret_cast<struct sockaddr *>(&a), &l);
        port = ntohs(a.sin_port);
        th = std::thread([this] {
            while (!stop) {
                int s = accept(ls, nullptr, nullptr);
                if (s >= 0)
                    close(s);
            }
        });
    }
    ~PlainAcceptor()
    {
        stop = true;
        shutdown(ls, SHUT_RDWR);
        close(ls);
        th.join();
    }
};

// A connection as user uid (AUTH_UNIX; -1: this process's own).
CLIENT *client(const ZPX_RPC_KEY_PARTS &k, int uid = -1)
{
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(k.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int sock = RPC_ANYSOCK;
    CLIENT *c = clnttcp_create(&a, k.program, k.version, &sock, 0, 0);
    if (c)
        c->cl_auth = uid < 0 ? authunix_create_default()
                             : authunix_create(const_cast<char *>("bench"), uid, uid, 0, nullptr);
    return c;
}

void clientFree(CLIENT *c)
{
    auth_destroy(c->cl_auth);
    clnt_destroy(c);
}

// A memory write that claims 100,000 bytes and carries 99,996.
bool_t xdrShortWrite(XDR *x, void *)
{
    static std::vector<char> bytes(99996, 'A');
    uint32_t zero = 0, claimed = 100000;
    return xdr_u_int(x, &zero) && xdr_u_int(x, &zero) && xdr_u_int(x, &zero) &&
           xdr_u_int(x, &claimed) && xdr_opaque(x, bytes.data(), u_int(bytes.size()));
}

template <class In, class Out> uint32_t call(CLIENT *c, uint32_t proc, In &in, Out &out)
{
    const ZPX_PROC_DESC *d = zpxProcDescGet(proc);
    struct timeval tv = {30, 0};
    if (clnt_call(c, proc, (xdrproc_t)d->xdrIn, (char *)&in, (xdrproc_t)d->xdrOut, (char *)&out,
                  tv) != RPC_SUCCESS)
        return 0xffffffffu;
    return reinterpret_cast<ZPX_CORE *>(&out)->errCode;
}

template <class Out> void release(uint32_t proc, Out &out)
{
    xdr_free((xdrproc_t)zpxProcDescGet(proc)->xdrOut, (char *)&out);
}

uint32_t attach(CLIENT *c)
{
    ZPX_MSG_TOOL_DESC in{}, out{};
    in.toolDesc.toolName = const_cast<char *>("bench");
    uint32_t id = call(c, ZPX_TOOL_ATTACH, in, out) == 0 ? out.toolDesc.id : 0;
    release(ZPX_TOOL_ATTACH, out);
    return id;
}

void events(CLIENT *c, uint32_t tool)
{
    std::string data(1 << 20, 'E');
    for (int i = 0; i < 3; i++) {
        ZPX_MSG_EVENT_DESC in{};
        in.zpxCore.objId = tool;
        in.eventDesc.event = const_cast<char *>("BENCH_EVENT");
        in.eventDesc.addlDataLen = uint32_t(data.size());
        in.eventDesc.addlData = data.data();
        ZPX_MSG_RESULT out{};
        call(c, ZPX_EVENT_ADD, in, out);
        release(ZPX_EVENT_ADD, out);
    }
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: hostilebench serverName registryPort brokdPid\n");
        return 2;
    }
    int pid = atoi(argv[3]);
    HZPX h = nullptr;
    if (zpxInitialize(&h) != 0 || zpxToolAttach(h, argv[1], "hostilebench") != 0) {
        fprintf(stderr, "hostilebench: cannot attach to %s\n", argv[1]);
        return 1;
    }
    ZPX_RPC_KEY_PARTS k{};
    if (zpxRpcKeySplit(zpxServerKeyGet(h), &k) != 0)
        return 1;

    const int N = 200;
    PlainAcceptor plain;
    ConnectFigures ref = connects(plain.port, N);
    ConnectFigures b = connects(int(k.port), N);
    ConnectFigures r = connects(atoi(argv[2]), N);
    printf("%d sequential connects      mean us   worst us  retried   mean/plain\n", N);
    printf("  plain accept loop      %9.1f  %9.1f  %7d   1.00\n", ref.meanUs, ref.worstUs, ref.retried);
    printf("  brokd                  %9.1f  %9.1f  %7d   %.2f\n", b.meanUs, b.worstUs, b.retried,
           b.meanUs / ref.meanUs);
    printf("  zpxregd                %9.1f  %9.1f  %7d   %.2f\n", r.meanUs, r.worstUs, r.retried,
           r.meanUs / ref.meanUs);

    long start = rssKiB(pid);
    {
        CLIENT *c = client(k);
        struct timeval tv = {30, 0};
        ZPX_MSG_RESULT out{};
        for (int i = 0; i < 1000; i++)
            clnt_call(c, ZPX_MEM_WRITE, (xdrproc_t)xdrShortWrite, nullptr,
                      (xdrproc_t)xdr_ZPX_MSG_RESULT, (char *)&out, tv);
        clientFree(c);
    }
    settle();
    long afterWrites = rssKiB(pid);
    printf("brokd RSS: start %ld KiB; after 1,000 short writes of 100 KB %ld KiB (+%ld)\n", start,
           afterWrites, afterWrites - start);

    // (users of 20 tools each: one user attaches a quarter of the places at most)
    for (int i = 0; i < N; i++) {
        CLIENT *c = client(k, 30000 + i / 20);
        attach(c);
        clientFree(c);   // abandoned: the connection closes, the tool stays attached
    }
    settle();
    events(client(k), zpxToolIdGet(h));
    settle();
    long afterAbandoned = rssKiB(pid);
    printf("brokd RSS: after %d abandoned tools and three 1 MiB events %ld KiB (+%ld)\n", N,
           afterAbandoned, afterAbandoned - afterWrites);

    std::vector<CLIENT *> idle;
    for (int i = 0; i < N; i++) {
        idle.push_back(client(k, 31000 + i / 20));
        attach(idle.back());
    }
    events(idle.front(), zpxToolIdGet(h));
    settle();
    long afterIdle = rssKiB(pid);
    printf("brokd RSS: with %d idle tools connected and three 1 MiB events %ld KiB (+%ld)\n", N,
           afterIdle, afterIdle - afterAbandoned);
    for (CLIENT *c : idle)
        clientFree(c);
    settle();

    {
        long before = rssKiB(pid);
        std::vector<CLIENT *> crowd;
        int tools = 0;
        for (int i = 0; i < 400; i++) {
            crowd.push_back(client(k, 32000 + i / 2));
            while (crowd.back() && attach(crowd.back()) != 0)
                tools++;
        }
        long peak = rssKiB(pid);
        for (CLIENT *c : crowd)
            if (c)
                clientFree(c);
        auto closed = Clock::now();
        CLIENT *fresh = client(k);
        double firstUs = 0;
        for (int i = 0; i < 2000; i++) {
            auto t0 = Clock::now();
            uint32_t id = attach(fresh);
            if (i == 0)
                firstUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            if (id != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double placeMs = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
        clientFree(fresh);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));   // the idle trim
        long after = rssKiB(pid);
        printf("400 connections took %d tools; after they closed a new tool attached in %.1f ms "
               "(first answer %.0f us)\n", tools, placeMs, firstUs);
        printf("brokd RSS: before %ld KiB, with them %ld KiB, 2.5 s after %ld KiB (%.2f of before)\n",
               before, peak, after, double(after) / double(before));
    }

    {
        auto rate = [&](int from, int n) {
            auto t0 = Clock::now();
            for (int i = from; i < from + n; i++) {
                std::string name = "bench" + std::to_string(i);
                zpxRegister(h, name.c_str(), "bench", ("k" + std::to_string(i)).c_str());
            }
            return n / std::chrono::duration<double>(Clock::now() - t0).count();
        };
        double small = rate(0, 100);
        for (int i = 100; i < 3800; i += 100)
            rate(i, 100);
        double large = rate(3800, 100);
        for (int i = 0; i < 3900; i++)
            zpxUnregister(h, ("bench" + std::to_string(i)).c_str());
        printf("zpxregd registrations/s: into 100 entries %.0f, into 3,800 entries %.0f (%.2f)\n",
               small, large, large / small);
    }
    zpxToolDetach(h);
    zpxTerminate(h);
    return 0;
}
