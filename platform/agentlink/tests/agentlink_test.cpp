// The back-end library without a target: trace log, calls without a link,
// the checksum and the wire form of the records.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <semaphore.h>
#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

#include "agentlink.h"
#include "dorn.h"
#include "celvane/testsupport.h"

using namespace celvane::test;

namespace {

uint32_t readWithoutLink()
{
    ZDB_MEM_READ_ARGS a{0x1000, 4, 0};
    ZDB_BYTES_REPLY r{};
    uint32_t st = zdbCall(ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r);
    xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
    return st;
}

TEST(BackendLog, TracesCallsWithFilterSizeLimitAndSafeOpen)
{
    TempDir d;
    EXPECT_EQ(bkendLogInit(nullptr, 0), OK);   // no file: nothing to do
    EXPECT_EQ(bkendLogInit("", 0), OK);

    // A symbolic link at the name is not followed.
    ASSERT_EQ(symlink(d.file("target").c_str(), d.file("link").c_str()), 0);
    EXPECT_EQ(bkendLogInit(d.file("link").c_str(), 0), ERROR);
    struct stat st;
    EXPECT_NE(stat(d.file("target").c_str(), &st), 0);

    std::string log = d.file("zdb.log");
    ASSERT_EQ(bkendLogInit(log.c_str(), 0, "MEM_READ"), OK);
    EXPECT_EQ(bkendLogInit(d.file("other.log").c_str(), 0), ERROR);
    EXPECT_EQ(errnoGet(), BKEND_ERR_LOG_IN_USE);
    EXPECT_EQ(readWithoutLink(), (uint32_t)ZDB_ERR_NO_CONNECTION);
    EXPECT_EQ(zdbCall(ZDB_MODE_GET, (xdrproc_t)(void (*)(void))xdr_void, nullptr,
                      (xdrproc_t)(void (*)(void))xdr_void, nullptr),
              (uint32_t)ZDB_ERR_NO_CONNECTION);
    bkendLogClose();
    std::string text = readFile(log);
    EXPECT_NE(text.find("ZDB_MEM_READ"), std::string::npos) << text;
    EXPECT_EQ(text.find("ZDB_MODE_GET"), std::string::npos) << "filtered out";
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // With a maximum size the file starts again instead of growing.
    ASSERT_EQ(bkendLogInit(log.c_str(), 300), OK);
    for (int i = 0; i < 50; i++)
        readWithoutLink();
    bkendLogClose();
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_LE(st.st_size, 300);
    EXPECT_GT(st.st_size, 0);
}

TEST(BackendLibrary, DsaRoutineAndLoadFailures)
{
    auto rtn = [](int) { return 0; };
    EXPECT_EQ(bkendDsaEnable(rtn), nullptr);
    EXPECT_EQ(bkendDsaGet(), (BKEND_DSA_RTN)rtn);
    EXPECT_EQ(bkendDsaEnable(nullptr), (BKEND_DSA_RTN)rtn);
    BKEND_DESC d;
    BKEND_LINK_DESC l;
    EXPECT_EQ(bkendInitialize("t", &d, &l), ERROR);   // nothing loaded
    EXPECT_EQ(bkendAttach("no-such-backend"), ERROR);
    EXPECT_EQ(errnoGet(), BKEND_ERR_CANT_OPEN_SHARED_FILE);
    EXPECT_EQ(bkendFlagGet(), nullptr);
    EXPECT_EQ(rpcCoreActive(), 0);
}

TEST(Protocol, ChecksumAndNames)
{
    const uint8_t rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(zdbChecksum(rfc, sizeof rfc), 0x220du);
    const uint8_t odd[] = {0x12, 0x34, 0x56};
    EXPECT_EQ(zdbChecksum(odd, 3), (~(0x1234u + 0x5600u)) & 0xffff);
    EXPECT_STREQ(zdbErrName(0x100ca), "ZPX_ERR_AGENT_MEM_ACCESS_ERROR");
    EXPECT_STREQ(zdbErrName(0x100de), "ZPX_ERR_AGENT_COMMUNICATION_ERROR");
    EXPECT_EQ(zdbErrName(0x100da), nullptr);
    EXPECT_STREQ(zdbProcName(ZDB_EVENT_GET), "ZDB_EVENT_GET");
    EXPECT_EQ(zdbCpuFamily(ZDB_CPU_THUMB), ZDB_FAMILY_ARM);
    EXPECT_EQ(zdbCpuFamily(ZDB_CPU_MIPS32), ZDB_FAMILY_MIPS);
    EXPECT_EQ(ZDB_XFER_MAX(1500), 1400u);
    EXPECT_EQ(ZDB_XFER_MAX(8192), 8096u);
}

// Encodes with one routine and decodes with the same: the wire form is a
// fixed sequence of words, so also check the word positions the
// documentation gives.
TEST(Protocol, TargetInfoAndEventsTravelFieldByField)
{
    ZDB_MEM_REGION regions[2] = {{0x100000, 0x400000, 7}, {0x500000, 0x84000, 0x13}};
    ZDB_TGT_INFO_REPLY in{};
    in.info = {(char *)"agent 1", 1500, 1, 1, (char *)"5.3", ZDB_CPU_PPC603, 0, 1, 4096,
               ZDB_ENDIAN_BIG, (char *)"bsp", nullptr, 0x100000, 0x400000, 2, regions,
               0x400000, 0x100000};
    char buf[1024];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ASSERT_TRUE(xdr_ZDB_TGT_INFO_REPLY(&x, &in));
    u_int len = XDR_GETPOS(&x);
    // status, "agent 1" (length word + 8 bytes), mtu ...
    EXPECT_EQ(ntohl(((uint32_t *)buf)[0]), 0u);
    EXPECT_EQ(ntohl(((uint32_t *)buf)[1]), 7u);
    EXPECT_EQ(ntohl(((uint32_t *)buf)[4]), 1500u);
    ZDB_TGT_INFO_REPLY out{};
    xdrmem_create(&x, buf, len, XDR_DECODE);
    ASSERT_TRUE(xdr_ZDB_TGT_INFO_REPLY(&x, &out));
    EXPECT_STREQ(out.info.agentVersion, "agent 1");
    EXPECT_STREQ(out.info.bootline, "");   // absent travels as empty
    EXPECT_EQ(out.info.numRegions, 2u);
    EXPECT_EQ(out.info.memRegion[1].attribute, 0x13u);
    EXPECT_EQ(out.info.hostPoolSize, 0x100000u);
    xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO_REPLY, (char *)&out);

    ZDB_EVENT ev[2] = {};
    ev[0].evtType = ZDB_EVT_CALL_RET;
    ev[0].callId = 9;
    ev[0].retValLo = 55;
    ev[1].evtType = ZDB_EVT_VIO_WRITE;
    ev[1].vioChannel = 4;
    ev[1].numBytes = 3;
    ev[1].data = (uint8_t *)"abc";
    ZDB_EVENT_GET_REPLY er{0, 5, 2, ev};
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ASSERT_TRUE(xdr_ZDB_EVENT_GET_REPLY(&x, &er));
    len = XDR_GETPOS(&x);
    ZDB_EVENT_GET_REPLY eo{};
    xdrmem_create(&x, buf, len, XDR_DECODE);
    ASSERT_TRUE(xdr_ZDB_EVENT_GET_REPLY(&x, &eo));
    ASSERT_EQ(eo.numEvents, 2u);
    EXPECT_EQ(eo.numPending, 5u);
    EXPECT_EQ(eo.events[0].retValLo, 55u);
    EXPECT_EQ(eo.events[1].vioChannel, 4u);
    EXPECT_EQ(std::string((char *)eo.events[1].data, eo.events[1].numBytes), "abc");
    xdr_free((xdrproc_t)xdr_ZDB_EVENT_GET_REPLY, (char *)&eo);

    // A buffer longer than any decoder accepts is refused, not allocated.
    uint32_t huge[2] = {0, htonl(ZDB_BYTES_MAX + 1)};
    ZDB_BYTES_REPLY br{};
    xdrmem_create(&x, (char *)huge, sizeof huge, XDR_DECODE);
    EXPECT_FALSE(xdr_ZDB_BYTES_REPLY(&x, &br));
    xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&br);
}

// ---- the agent link over UDP, against a scripted agent ------------------
// The agent is a UDP socket in a thread of the test that runs one step per
// datagram received; the RPC core talks to it through a datagram client as
// the UDP back end builds one.
using Bytes = std::vector<uint8_t>;

class ScriptedAgent
{
public:
    // A step sees the datagram received and answers through reply().
    using Step = std::function<void(ScriptedAgent &, const Bytes &)>;

    explicit ScriptedAgent(std::vector<Step> steps) : steps_(std::move(steps))
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, (struct sockaddr *)&a, sizeof a), 0);
        socklen_t l = sizeof addr_;
        getsockname(fd_, (struct sockaddr *)&addr_, &l);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedAgent()
    {
        finish();
        close(fd_);
    }
    // Stops the agent (at once when its steps have run); `received` is
    // the caller's afterwards.
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    struct sockaddr_in addr() const { return addr_; }
    void reply(const Bytes &b)
    {
        sendto(fd_, b.data(), b.size(), 0, (struct sockaddr *)&peer_, peerLen_);
    }
    // The same from a socket of its own (another port).
    void replyFromElsewhere(const Bytes &b)
    {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sendto(s, b.data(), b.size(), 0, (struct sockaddr *)&peer_, peerLen_);
        close(s);
    }
    std::vector<Bytes> received;   // every datagram, in order
    size_t stepsRun() const { return done_; }

private:
    void run()
    {
        while (!stop_ && done_ < steps_.size()) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            Bytes b(65536);
            peerLen_ = sizeof peer_;
            ssize_t k = recvfrom(fd_, b.data(), b.size(), 0, (struct sockaddr *)&peer_, &peerLen_);
            if (k < 0)
                continue;
            b.resize((size_t)k);
            received.push_back(b);
            steps_[done_](*this, b);
            done_++;
        }
    }
    std::vector<Step> steps_;
    int fd_ = -1;
    struct sockaddr_in addr_ = {};
    struct sockaddr_in peer_ = {};
    socklen_t peerLen_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> done_{0};
    std::thread thread_;
};

// Attaches the RPC core to `agent` with a resend interval of 200 ms and a
// total time-out of 4 s.
void coreAttach(const ScriptedAgent &agent)
{
    struct sockaddr_in a = agent.addr();
    int sock = RPC_ANYSOCK;
    CLIENT *c = clntudp_bufcreate(&a, ZDB_PROG, ZDB_VERS, {0, 200000}, &sock, 65536, 65536);
    ASSERT_NE(c, nullptr);
    BKEND_DESC d;
    ASSERT_EQ(rpcCoreInit(c, 4, 1, &d), OK);
}

Bytes xidOf(const Bytes &call) { return Bytes(call.begin(), call.begin() + 4); }

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(AgentLinkUdp, WireBytesResendsStaleRepliesAndRejections)
{
    // A successful reply: REPLY, MSG_ACCEPTED, verifier AUTH_NONE carrying
    // "0 events pending", SUCCESS, then the bytes reply (status 0, 4 bytes).
    const Bytes acceptedHead = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4,
                                0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes bytesBody = {0, 0, 0, 0, 0, 0, 0, 4, 0xde, 0xad, 0xbe, 0xef};
    ScriptedAgent agent({
        [](ScriptedAgent &, const Bytes &) {},   // the first send is lost
        [&](ScriptedAgent &a, const Bytes &call) {
            // a late reply to some other call comes first, then one with
            // the right xid from another sender, then ours
            const Bytes wrongBody = {0, 0, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4};
            Bytes other = xidOf(call);
            other[3] ^= 0x55;
            a.reply(cat({other, acceptedHead, wrongBody}));
            a.replyFromElsewhere(cat({xidOf(call), acceptedHead, wrongBody}));
            a.reply(cat({xidOf(call), acceptedHead, bytesBody}));
        },
        [](ScriptedAgent &a, const Bytes &call) {
            // REPLY, MSG_ACCEPTED, null verifier, PROC_UNAVAIL
            a.reply(cat({xidOf(call), {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}}));
        },
    });
    coreAttach(agent);
    uint8_t buf[4] = {};
    EXPECT_EQ(zdbMemRead(0x1000, buf, 4, 4), 0u);
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes({0xde, 0xad, 0xbe, 0xef}));
    EXPECT_EQ(zdbEventsMayBePending(60000), 0) << "the verifier said none pending";
    EXPECT_EQ(zdbMemRead(0x2000, buf, 4, 0), (uint32_t)ZDB_ERR_UNSUPPORTED_REQUEST);
    EXPECT_EQ(zdbEventsMayBePending(60000), 1) << "a rejected call tells nothing";
    rpcCoreEnd();
    agent.finish();
    ASSERT_EQ(agent.received.size(), 3u);
    const Bytes &first = agent.received[0];
    ASSERT_EQ(first.size(), 52u);
    // CALL, RPC version 2, program 0x55555555 version 1, procedure 10,
    // AUTH_NONE credentials and verifier, then address, count and width.
    EXPECT_EQ(Bytes(first.begin() + 4, first.end()),
              Bytes({0, 0, 0, 0, 0, 0, 0, 2, 0x55, 0x55, 0x55, 0x55, 0, 0, 0, 1,
                     0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     0, 0, 0x10, 0, 0, 0, 0, 4, 0, 0, 0, 4}));
    EXPECT_EQ(agent.received[1], first) << "a resend is the same datagram";
    const Bytes &second = agent.received[2];
    uint32_t x1, x2;
    memcpy(&x1, first.data(), 4);
    memcpy(&x2, second.data(), 4);
    EXPECT_EQ(ntohl(x2), ntohl(x1) + 1);
    EXPECT_EQ(Bytes(second.begin() + 40, second.end()),
              Bytes({0, 0, 0x20, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
}

// The state letter of thread `tid` of this process ('R' running, 'S' asleep).
char threadState(pid_t tid)
{
    std::string stat = readFile("/proc/self/task/" + std::to_string(tid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// A call whose reply is slow sleeps after its bounded spin: the agent answers
// only once the calling thread is asleep, and the call used no more CPU than
// the spin. (The client's socket is non-blocking, and a receive that relied
// on the socket's time-out went round on the CPU until the first millisecond
// of the resend interval was over.)
TEST(AgentLinkUdp, ACallWhoseReplyIsSlowSleepsAfterItsSpin)
{
    pid_t caller = gettid();
    const Bytes okReply = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto whenAsleep = [&](ScriptedAgent &a, const Bytes &call) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (threadState(caller) != 'S' && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        a.reply(cat({xidOf(call), okReply}));
    };
    ScriptedAgent agent({whenAsleep, whenAsleep, whenAsleep});
    coreAttach(agent);
    for (int i = 0; i < 3; i++) {
        timespec c0{}, c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        ZDB_STATUS_REPLY r = {0};
        EXPECT_EQ(zdbCall(ZDB_MODE_GET, (xdrproc_t)(void (*)(void))xdr_void, nullptr,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r),
                  0u);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        long cpuUs = (c1.tv_sec - c0.tv_sec) * 1000000L + (c1.tv_nsec - c0.tv_nsec) / 1000;
        // A call that kept spinning would hold its CPU for the agent's whole
        // two-second wait; the margin over the spin is for a loaded machine's
        // page faults and preemptions, not for waiting.
        EXPECT_LT(cpuUs, long(dornSpinUsGet()) + 3000) << "call " << i << " kept its CPU while it waited";
    }
    rpcCoreEnd();
    agent.finish();
    EXPECT_EQ(agent.stepsRun(), 3u);
}

// The core sends and receives with the caller's signal mask: a signal sent
// to the calling thread while it waits for the agent runs its handler then,
// not only after the reply.
std::atomic<bool> gSignalSeen{false};
sem_t gSignalPosted;   // posted by the handler (safe in a signal handler)
void noteSignal(int)
{
    gSignalSeen = true;
    sem_post(&gSignalPosted);
}

TEST(AgentLinkUdp, SignalsReachTheCallerWhileItWaits)
{
    struct sigaction sa = {}, old = {};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    gSignalSeen = false;
    sem_init(&gSignalPosted, 0, 0);
    pthread_t caller = pthread_self();
    bool seenBeforeReply = false;
    ScriptedAgent agent({
        [&](ScriptedAgent &a, const Bytes &call) {
            pthread_kill(caller, SIGUSR1);
            // the handler runs at once unless the call blocked the signal
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_sec += 2;
            while (sem_timedwait(&gSignalPosted, &until) != 0 && errno == EINTR) {
            }
            seenBeforeReply = gSignalSeen;
            // REPLY, MSG_ACCEPTED, null verifier, SUCCESS, status 0
            a.reply(cat({xidOf(call), {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0}}));
        },
    });
    coreAttach(agent);
    ZDB_STATUS_REPLY r = {0};
    EXPECT_EQ(zdbCall(ZDB_MODE_GET, (xdrproc_t)(void (*)(void))xdr_void, nullptr,
                      (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r),
              0u);
    rpcCoreEnd();
    agent.finish();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(agent.stepsRun(), 1u);
    EXPECT_TRUE(seenBeforeReply);
}

}  // namespace
