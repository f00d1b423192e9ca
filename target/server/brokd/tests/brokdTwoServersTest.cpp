// Two target servers attached to one simulated board, as a debugger and a
// shell each through a server of its own: each server sees the events of
// its own acts (the end of its calls, the hits of its breakpoints), both
// see what the target does of itself, and a host that never reads its
// events can neither make the agent grow past its bound nor hold up the
// servers.
#include "celvane/brokdTest.h"

#include <zdbProto.h>

#include <rpc/rpc.h>

#include <csignal>
#include <fstream>

using namespace brokdtest;

namespace {

#define XP(f) ((xdrproc_t)(void (*)(void))(f))

// A host of the agent that is no target server: its own UDP socket, its
// own calls, and events only when it asks for them.
struct AgentPeer {
    CLIENT *c = nullptr;
    int sock = RPC_ANYSOCK;
    explicit AgentPeer(int port)
    {
        struct sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        struct timeval wait = {1, 0};
        c = clntudp_bufcreate(&a, ZDB_PROG, ZDB_VERS, wait, &sock, ZDB_MTU_UDP, ZDB_MTU_UDP);
    }
    ~AgentPeer()
    {
        if (c)
            clnt_destroy(c);   // closes the socket it opened
    }
    bool call(uint32_t proc, xdrproc_t xa, void *a, xdrproc_t xr, void *r)
    {
        struct timeval t = {10, 0};
        return c && clnt_call(c, proc, xa, (caddr_t)a, xr, (caddr_t)r, t) == RPC_SUCCESS;
    }
    bool connect(uint32_t session)
    {
        ZDB_CONNECT_ARGS a{session, const_cast<char *>("peer")};
        ZDB_TGT_INFO_REPLY r{};
        bool ok = call(ZDB_CONNECT, XP(xdr_ZDB_CONNECT_ARGS), &a, XP(xdr_ZDB_TGT_INFO_REPLY), &r) &&
                  r.status == 0;
        xdr_free(XP(xdr_ZDB_TGT_INFO_REPLY), (char *)&r);
        return ok;
    }
    std::string command(const std::string &text)
    {
        ZDB_STRING_ARGS a{const_cast<char *>(text.c_str())};
        ZDB_STRING_REPLY r{};
        std::string answer = call(ZDB_COMMAND, XP(xdr_ZDB_STRING_ARGS), &a, XP(xdr_ZDB_STRING_REPLY), &r) &&
                                     r.text
                                 ? r.text
                                 : "(no answer)";
        xdr_free(XP(xdr_ZDB_STRING_REPLY), (char *)&r);
        return answer;
    }
    bool write(uint32_t addr, const void *data, uint32_t n)
    {
        ZDB_MEM_WRITE_ARGS a{};
        a.addr = addr;
        a.width = 4;
        a.numBytes = n;
        a.data = (uint8_t *)const_cast<void *>(data);
        ZDB_STATUS_REPLY r{};
        return call(ZDB_MEM_WRITE, XP(xdr_ZDB_MEM_WRITE_ARGS), &a, XP(xdr_ZDB_STATUS_REPLY), &r) &&
               r.status == 0;
    }
    uint32_t createTask(uint32_t entry)
    {
        ZDB_CTX_CREATE_ARGS a{};
        a.ctxType = ZDB_CTX_TASK;
        a.name = const_cast<char *>("writer");
        a.entry = entry;
        ZDB_VALUE_REPLY r{};
        bool ok = call(ZDB_CTX_CREATE, XP(xdr_ZDB_CTX_CREATE_ARGS), &a, XP(xdr_ZDB_VALUE_REPLY), &r);
        return ok && r.status == 0 ? r.value : 0;
    }
    // Takes one event: the count of its events the agent has dropped when
    // that is what the agent says first, else `known`.
    uint64_t lostSoFar(uint64_t known)
    {
        ZDB_VALUE_ARGS a{1};
        ZDB_EVENT_GET_REPLY r{};
        if (call(ZDB_EVENT_GET, XP(xdr_ZDB_VALUE_ARGS), &a, XP(xdr_ZDB_EVENT_GET_REPLY), &r) &&
            r.numEvents == 1 && r.events[0].evtType == ZDB_EVT_USER && r.events[0].text &&
            strncmp(r.events[0].text, "EVENTS_LOST ", 12) == 0)
            known = strtoull(r.events[0].text + 12, nullptr, 10);
        xdr_free(XP(xdr_ZDB_EVENT_GET_REPLY), (char *)&r);
        return known;
    }
    // The texts of the USER events waiting for this host, and how many
    // events and bytes of data were waiting in all.
    std::vector<std::string> takeAll(size_t &events, size_t &bytes)
    {
        std::vector<std::string> users;
        events = bytes = 0;
        for (int round = 0; round < 2000; round++) {
            ZDB_VALUE_ARGS a{0};
            ZDB_EVENT_GET_REPLY r{};
            if (!call(ZDB_EVENT_GET, XP(xdr_ZDB_VALUE_ARGS), &a, XP(xdr_ZDB_EVENT_GET_REPLY), &r))
                break;
            for (uint32_t i = 0; i < r.numEvents; i++) {
                events++;
                bytes += r.events[i].numBytes;
                if (r.events[i].evtType == ZDB_EVT_USER && r.events[i].text)
                    users.push_back(r.events[i].text);
            }
            bool more = r.numPending > 0 && r.numEvents > 0;
            xdr_free(XP(xdr_ZDB_EVENT_GET_REPLY), (char *)&r);
            if (!more)
                break;
        }
        return users;
    }
};

// Kilobytes of memory the process holds now.
long rssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

class TwoServers : public Server {
protected:
    std::unique_ptr<Process> second;
    Tool a, b;   // through the first server and through the second
    void SetUp() override
    {
        Server::SetUp();
        rig.name = "one";
        ASSERT_TRUE(rig.up());
        rig.name = "two";
        second = rig.makeServer();
        second->start();
        bool registered = rig.waitRegistered(true);
        rig.name = "one";
        ASSERT_TRUE(registered) << second->log();
        ASSERT_TRUE(a.attach("one@" + hostName(), "first"));
        ASSERT_TRUE(b.attach("two@" + hostName(), "second"));
        a.drain();
        b.drain();
    }
    // Starts square(x) as a call; its id, 0 on failure.
    static uint32_t callSquare(Tool &t, uint32_t x)
    {
        ZPX_MSG_CONTEXT_DESC fc{};
        fc.contextType = CONTEXT_TASK;
        fc.entry = symbol("square");
        fc.args[0] = x;
        fc.name = const_cast<char *>("sq");
        ZPX_MSG_RESULT r{};
        return t.call(ZPX_FUNC_CALL, fc, r) == 0 ? r.val.value.v_uint32 : 0;
    }
    static uint32_t createTask(Tool &t, uint32_t entry)
    {
        ZPX_MSG_CONTEXT_DESC cc{};
        cc.contextType = CONTEXT_TASK;
        cc.entry = entry;
        cc.args[0] = 3;
        cc.name = const_cast<char *>("task");
        ZPX_MSG_CONTEXT ctx{};
        return t.call(ZPX_CONTEXT_CREATE, cc, ctx) == 0 ? ctx.contextId : 0;
    }
    // Reads t's event lines into `seen` until one holds `want` (true) or
    // the deadline passes.
    static bool until(Tool &t, const std::string &want, std::vector<std::string> &seen, int ms = 10000)
    {
        auto end = std::chrono::steady_clock::now() + milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            std::vector<std::string> got = t.drain();
            seen.insert(seen.end(), got.begin(), got.end());
            for (const std::string &l : got)
                if (l.find(want) != std::string::npos)
                    return true;
            if (got.empty())
                std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }
    static int count(const std::vector<std::string> &lines, const std::string &what)
    {
        int n = 0;
        for (const std::string &l : lines)
            n += l.find(what) != std::string::npos;
        return n;
    }
    static std::string callRet(uint32_t id, uint32_t value)
    {
        char s[80];
        snprintf(s, sizeof s, "ZPX_EVENT_CALL_RET 0x%x 0x%x", id, value);
        return s;
    }
};

TEST_F(TwoServers, CallsThroughEachServerReturnToTheirOwnCaller)
{
    std::vector<std::string> seenA, seenB;
    for (uint32_t round = 1; round <= 6; round++) {
        uint32_t x = 10 + round, y = 40 + round;
        uint32_t idA = callSquare(a, x), idB = callSquare(b, y);
        ASSERT_NE(idA, 0u);
        ASSERT_NE(idB, 0u);
        EXPECT_TRUE(until(a, callRet(idA, x * x), seenA)) << "round " << round;
        EXPECT_TRUE(until(b, callRet(idB, y * y), seenB)) << "round " << round;
        // Neither server is handed the other's call.
        char idOfA[40], idOfB[40];
        snprintf(idOfA, sizeof idOfA, "CALL_RET 0x%x ", idA);
        snprintf(idOfB, sizeof idOfB, "CALL_RET 0x%x ", idB);
        EXPECT_EQ(count(seenB, idOfA), 0) << "round " << round;
        EXPECT_EQ(count(seenA, idOfB), 0) << "round " << round;
    }
}

TEST_F(TwoServers, BreakpointSetThroughOneServerStopsAndIsReportedToItOnly)
{
    uint32_t square = symbol("square");
    ASSERT_EQ(a.stopAt(square), 0u);

    // Tasks that the second server creates hit the first one's breakpoint.
    AgentPeer peer(rig.udp);
    std::vector<std::string> seenA, seenB;
    for (int i = 0; i < 3; i++) {
        uint32_t id = createTask(b, square);
        ASSERT_NE(id, 0u);
        char hit[64];
        snprintf(hit, sizeof hit, "ZPX_EVENT_TEXT_ACCESS 0x3 0x%x", id);
        EXPECT_TRUE(until(a, hit, seenA)) << hit;
        std::string tasks = peer.command("tasks");
        EXPECT_NE(tasks.find(std::to_string(id) + " task stopped"), std::string::npos) << tasks;
    }
    // A line the target raises reaches both: once the second server has
    // it, what came before it has come too.
    EXPECT_EQ(peer.command("event MARK-after-hits"), "queued");
    EXPECT_TRUE(until(b, "MARK-after-hits", seenB));
    EXPECT_TRUE(until(a, "MARK-after-hits", seenA));
    EXPECT_EQ(count(seenA, "ZPX_EVENT_TEXT_ACCESS"), 3);
    EXPECT_EQ(count(seenB, "ZPX_EVENT_TEXT_ACCESS"), 0);
}

TEST_F(TwoServers, ServerThatGoesAwayTakesItsEventPointsWithIt)
{
    ASSERT_EQ(a.stopAt(symbol("square")), 0u);
    AgentPeer peer(rig.udp);
    ASSERT_NE(peer.command("evtpts"), "");
    rig.server->stop();
    // Nobody is left to be told of its hits: tasks of the other server run through.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.command("evtpts") != "" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(peer.command("evtpts"), "");
    uint32_t id = callSquare(b, 9);
    std::vector<std::string> seen;
    EXPECT_TRUE(until(b, callRet(id, 81), seen)) << "the call stopped at a breakpoint nobody owns";
}

TEST_F(TwoServers, BurstOfNewHostsPushesNoServerOut)
{
    ASSERT_EQ(a.stopAt(symbol("add3")), 0u);
    // More hosts than the agent keeps, in a burst shorter than a
    // server's poll.
    std::vector<std::unique_ptr<AgentPeer>> crowd;
    for (int i = 0; i < 40; i++) {
        crowd.push_back(std::make_unique<AgentPeer>(rig.udp));
        ASSERT_TRUE(crowd.back()->connect(0x6000 + i)) << i;
    }
    EXPECT_NE(crowd.back()->command("evtpts"), "") << "the first server's breakpoint is gone";
    uint32_t ida = callSquare(a, 5), idb = callSquare(b, 6);
    std::vector<std::string> seen;
    EXPECT_TRUE(until(a, callRet(ida, 25), seen));
    EXPECT_TRUE(until(b, callRet(idb, 36), seen));
}

// The two servers hold the board's two host pools: a newcomer gets none
// while both live, and the pool of one that was killed (and so never said
// goodbye) goes to a newcomer once it has been silent for long, so that a
// server started again after a crash is not left without memory.
TEST_F(TwoServers, PoolOfAKilledServerGoesToANewcomerOnceItIsSilent)
{
    ASSERT_TRUE(rig.sim->waitForLine("holds host pool 1")) << rig.sim->log();
    AgentPeer early(rig.udp);
    ASSERT_TRUE(early.connect(0x7001));
    EXPECT_TRUE(rig.sim->waitForLine("all 2 host pools are held, none for it")) << rig.sim->log();
    rig.server->signal(SIGKILL);
    rig.server->wait();
    // Ask again and again until the silent server has given its pool up:
    // the agent holds it for 30 seconds of silence.
    std::vector<std::unique_ptr<AgentPeer>> late;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool given = false;
    while (!given && std::chrono::steady_clock::now() < end) {
        late.push_back(std::make_unique<AgentPeer>(rig.udp));
        ASSERT_TRUE(late.back()->connect(0x7100 + (uint32_t)late.size()));
        given = rig.sim->waitForLine("dropped (its host pool wanted)", milliseconds(2000));
    }
    EXPECT_TRUE(given) << rig.sim->log();
    std::string log = rig.sim->log();
    size_t first = log.find("holds host pool 0");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("holds host pool 0", first + 1), std::string::npos) << log;
    // The living server was never asked to give its pool up.
    uint32_t id = callSquare(b, 4);
    std::vector<std::string> seen;
    EXPECT_TRUE(until(b, callRet(id, 16), seen));
}

TEST_F(TwoServers, AnEventNoHostCausedReachesBoth)
{
    // A task that starts in data (no instruction) faults at once: the target's
    // own event, for every host, whichever server made the task.
    uint32_t id = createTask(a, symbol("counter"));
    ASSERT_NE(id, 0u);
    char fault[64];
    snprintf(fault, sizeof fault, "ZPX_EVENT_EXCEPTION 0x3 0x%x", id);
    std::vector<std::string> seenA, seenB;
    EXPECT_TRUE(until(a, fault, seenA)) << fault;
    EXPECT_TRUE(until(b, fault, seenB)) << fault;
}

TEST_F(TwoServers, HostThatNeverReadsCannotGrowTheAgentNorStallTheServers)
{
    // A host starts a task that writes 1 KiB to a VIO channel over and
    // over: every line is its own task's output, for it alone, and it
    // never asks for any.
    AgentPeer silent(rig.udp);
    ASSERT_TRUE(silent.connect(0x5151));
    long before = rssKb(rig.sim->pid());
    ASSERT_GT(before, 0);
    const uint32_t code = 0x380000;
    const uint32_t loop[] = {
        0x38600001,   // li    r3,1           channel
        0x3c800038,   // lis   r4,0x38
        0x38841000,   // addi  r4,r4,0x1000   buffer
        0x38a00400,   // li    r5,0x400       1 KiB
        0x39201010,   // li    r9,0x1010      the agent's vioWrite
        0x7d2903a6,   // mtctr r9
        0x4e800421,   // bctrl
        0x4bffffe4,   // b     back to the start
    };
    std::vector<uint32_t> words;
    for (uint32_t w : loop)
        words.push_back(htonl(w));
    ASSERT_TRUE(silent.write(code, words.data(), sizeof loop));
    uint32_t writer = silent.createTask(code);
    ASSERT_NE(writer, 0u);

    // Calls through both servers return all the while, until the agent
    // has dropped 40 MB of what was meant for that host.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint64_t lost = 0;
    long grown = 0;
    for (uint32_t x = 2; lost < 40000 && std::chrono::steady_clock::now() < end; x++) {
        Tool &t = x % 2 ? a : b;
        uint32_t id = callSquare(t, x);
        std::vector<std::string> seen;
        ASSERT_TRUE(id != 0 && until(t, callRet(id, x * x), seen, 20000)) << "call " << x;
        lost = silent.lostSoFar(lost);
        grown = rssKb(rig.sim->pid()) - before;
        ASSERT_LT(grown, 64 * 1024) << "kB more after " << x << " calls";
    }
    EXPECT_GE(lost, 40000u) << "no events lost: the host's events are kept without bound";
    EXPECT_LT(grown, 24 * 1024) << before << " kB before";
    // What it gets once the task is gone is at most its bound.
    ZDB_CONTEXT kill{ZDB_CTX_TASK, writer};
    ZDB_STATUS_REPLY killed{};
    ASSERT_TRUE(silent.call(ZDB_CTX_KILL, XP(xdr_ZDB_CONTEXT), &kill, XP(xdr_ZDB_STATUS_REPLY), &killed));
    EXPECT_EQ(killed.status, 0u);
    size_t events = 0, bytes = 0;
    silent.takeAll(events, bytes);
    EXPECT_GT(events, 100u);
    EXPECT_LE(bytes, 1u << 20);
}

}  // namespace
