// End to end through the real back ends and a real simulator: attaching,
// target information, memory across transports, resends, broken links and
// the framing and pipe rules of the serial and pipe links.
#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <thread>
#include <set>
#include <map>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <termios.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "simharness.h"
#include "rpcOpts.h"

using namespace simtest;

namespace {

const char *const kBackends[] = {"zdbrpc", "zdbserial", "zdbpipe"};

SimOptions allTransports() { return SimOptions{{}, true, true}; }

TEST(Backends, EachAttachesAndReadsTargetInfo)
{
    Sim sim(allTransports());
    struct Want {
        const char *backend;
        const char *name;
        int type, speed;
        uint32_t mtu;
    } wants[] = {
        {"zdbrpc", "ZDB Agent RPC", 255, 0, ZDB_MTU_UDP},
        {"zdbserial", "ZDB Agent across serial line", 2, 38400, ZDB_MTU_SERIAL},
        {"zdbpipe", "ZDB Agent across named pipe", 255, 0, ZDB_MTU_SERIAL},
    };
    // Each link is a host of its own, and each host gets a pool of its
    // own: the first at the top of RAM, the next right below it, the
    // third none (two by default), and never two that overlap.
    std::vector<std::pair<uint32_t, uint32_t>> pools;
    for (const Want &w : wants) {
        SCOPED_TRACE(w.backend);
        Attached a = attach(w.backend, backendOptions(w.backend, sim));
        ASSERT_EQ(a.status, OK) << std::hex << a.error;
        EXPECT_STREQ(a.desc.name, w.name);
        EXPECT_EQ(a.desc.linkType, w.type);
        EXPECT_EQ(a.desc.linkSpeed, w.speed);
        EXPECT_NE(a.desc.coreValue, 0u);
        EXPECT_EQ(a.link.flags, 0x20000u);
        EXPECT_EQ(a.link.version, 1u);
        EXPECT_EQ(a.link.coreValue, a.desc.coreValue);

        ZDB_TGT_INFO info{};
        ASSERT_EQ(connect(&info), 0u);
        EXPECT_EQ(info.mtu, w.mtu);
        EXPECT_EQ(info.cpuType, (uint32_t)ZDB_CPU_PPC603);
        EXPECT_EQ(info.endian, (uint32_t)ZDB_ENDIAN_BIG);
        EXPECT_EQ(info.memBase, 0x100000u);
        EXPECT_EQ(info.memSize, 0x400000u);
        EXPECT_EQ(info.hostPoolBase + info.hostPoolSize,
                  info.memBase + info.memSize - 0x100000u * (uint32_t)std::min<size_t>(pools.size(), 1));
        EXPECT_EQ(info.hostPoolSize, pools.size() < 2 ? 0x100000u : 0u);
        EXPECT_GE(info.hostPoolBase, info.memBase);
        for (const auto &[base, size] : pools)
            EXPECT_TRUE(info.hostPoolSize == 0 || base + size <= info.hostPoolBase ||
                        info.hostPoolBase + info.hostPoolSize <= base)
                << std::hex << info.hostPoolBase << " overlaps " << base;
        pools.push_back({info.hostPoolBase, info.hostPoolSize});
        // The memory map lists every pool the board has, each held one
        // once, with its holder: the hosts so far hold exactly the pools
        // they were given, and the rest are free.
        std::string map;
        ASSERT_EQ(command("regions", map), 0u);
        std::istringstream lines(map);
        std::vector<uint32_t> held;
        int listed = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("pool ", 0) != 0)
                continue;
            listed++;
            std::istringstream words(line.substr(5));
            std::string base, size, state;
            words >> base >> size >> state;
            EXPECT_EQ(std::stoul(size, nullptr, 16), 0x100000u) << line;
            if (state == "held")
                held.push_back((uint32_t)std::stoul(base, nullptr, 16));
            else
                EXPECT_EQ(state, "free") << line;
        }
        EXPECT_EQ(listed, 2) << map;
        std::vector<uint32_t> given;
        for (const auto &[base, size] : pools)
            if (size != 0)
                given.push_back(base);
        EXPECT_EQ(held, given) << map;
        EXPECT_EQ(info.mode, (uint32_t)ZDB_MODE_TASK);
        ASSERT_GE(info.numRegions, 1u);
        EXPECT_EQ(info.memRegion[0].baseAddr, 0x100000u);
        EXPECT_STREQ(info.bspName, "tgtsim");
        EXPECT_EQ(zdbXferMax(), ZDB_XFER_MAX(w.mtu));
        xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO, (char *)&info);
        rpcCoreEnd();
    }
}

TEST(Backends, MemoryWrittenThroughOneTransportReadsBackThroughAnother)
{
    Sim sim(allTransports());
    // Larger than one transfer on every link, with SLIP's special bytes in it.
    std::vector<uint8_t> pattern(5000);
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = (uint8_t)(i * 7 + (i % 3 == 0 ? 0xC0 : i % 5 == 0 ? 0xDB : 0));
    const uint32_t addr = 0x180000;
    for (size_t k = 0; k < 3; k++) {
        const char *writer = kBackends[k], *reader = kBackends[(k + 1) % 3];
        SCOPED_TRACE(std::string(writer) + " -> " + reader);
        for (auto &b : pattern)
            b ^= 0x5a;
        ASSERT_EQ(attach(writer, backendOptions(writer, sim)).status, OK);
        ASSERT_EQ(connect(), 0u);
        ASSERT_EQ(zdbMemWrite(addr, pattern.data(), (uint32_t)pattern.size(), 0), 0u);
        ASSERT_EQ(attach(reader, backendOptions(reader, sim)).status, OK);
        ASSERT_EQ(connect(), 0u);
        std::vector<uint8_t> back(pattern.size());
        ASSERT_EQ(zdbMemRead(addr, back.data(), (uint32_t)back.size(), 0), 0u);
        EXPECT_EQ(back, pattern);
        rpcCoreEnd();
    }
}

// A raw RPC client over UDP, so the test controls the transaction ids.
class RawUdp {
public:
    explicit RawUdp(int port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        memset(&to_, 0, sizeof to_);
        to_.sin_family = AF_INET;
        to_.sin_port = htons((uint16_t)port);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~RawUdp() { close(fd_); }

    // Encodes a call; `truncate` cuts bytes off its end (a malformed call).
    std::vector<char> encode(uint32_t xid, uint32_t proc, xdrproc_t xargs, void *args, size_t truncate = 0)
    {
        std::vector<char> buf(9000);
        XDR x;
        xdrmem_create(&x, buf.data(), (u_int)buf.size(), XDR_ENCODE);
        struct rpc_msg m{};
        m.rm_xid = xid;
        m.rm_direction = CALL;
        m.rm_call.cb_rpcvers = 2;
        m.rm_call.cb_prog = ZDB_PROG;
        m.rm_call.cb_vers = ZDB_VERS;
        m.rm_call.cb_proc = proc;
        m.rm_call.cb_cred = _null_auth;
        m.rm_call.cb_verf = _null_auth;
        EXPECT_TRUE(xdr_callmsg(&x, &m));
        EXPECT_TRUE(xargs(&x, args));
        buf.resize(XDR_GETPOS(&x) - truncate);
        return buf;
    }

    void sendRaw(const std::vector<char> &msg)
    {
        sendto(fd_, msg.data(), msg.size(), 0, (struct sockaddr *)&to_, sizeof to_);
    }
    // The next datagram as it came (empty when none came within 5 s).
    std::vector<char> receiveRaw()
    {
        struct pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return {};
        std::vector<char> buf(65536);
        ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? (size_t)n : 0);
        return buf;
    }

    // Sends and waits for the reply to xid; decodes its body with xres.
    // Answers the accept status, or -1 when nothing came.
    int exchange(const std::vector<char> &call, uint32_t xid, xdrproc_t xres, void *res)
    {
        sendto(fd_, call.data(), call.size(), 0, (struct sockaddr *)&to_, sizeof to_);
        for (;;) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return -1;
            char buf[9000];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            XDR x;
            xdrmem_create(&x, buf, (u_int)n, XDR_DECODE);
            struct rpc_msg m{};
            char verf[MAX_AUTH_BYTES];   // the agent's pending-event word lands here
            m.acpted_rply.ar_verf = _null_auth;
            m.acpted_rply.ar_verf.oa_base = verf;
            m.acpted_rply.ar_results.where = (caddr_t)res;
            m.acpted_rply.ar_results.proc = xres;
            if (!xdr_replymsg(&x, &m))
                return -2;
            if (m.rm_xid != xid)
                continue;
            return m.rm_reply.rp_stat == MSG_ACCEPTED ? (int)m.acpted_rply.ar_stat : -3;
        }
    }

private:
    int fd_;
    struct sockaddr_in to_;
};

TEST(Agent, ResentCallsAreAnsweredFromTheReplyCacheNotRunAgain)
{
    Sim sim;
    RawUdp raw(sim.udpPort());
    uint8_t first[4] = {1, 1, 1, 1}, second[4] = {2, 2, 2, 2};
    ZDB_MEM_WRITE_ARGS w1{0x100100, 0, 4, first}, w2{0x100100, 0, 4, second};
    auto call1 = raw.encode(0x1111, ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, &w1);
    auto call2 = raw.encode(0x2222, ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, &w2);
    ZDB_STATUS_REPLY st{};
    ASSERT_EQ(raw.exchange(call1, 0x1111, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &st), SUCCESS);
    ASSERT_EQ(raw.exchange(call2, 0x2222, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &st), SUCCESS);
    // The first call again, as a client resends it: answered, not redone.
    ASSERT_EQ(raw.exchange(call1, 0x1111, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &st), SUCCESS);
    EXPECT_EQ(st.status, 0u);
    ZDB_MEM_READ_ARGS r{0x100100, 4, 0};
    ZDB_BYTES_REPLY got{};
    auto read = raw.encode(0x3333, ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &r);
    ASSERT_EQ(raw.exchange(read, 0x3333, (xdrproc_t)xdr_ZDB_BYTES_REPLY, &got), SUCCESS);
    ASSERT_EQ(got.numBytes, 4u);
    EXPECT_EQ(memcmp(got.data, second, 4), 0);
    xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&got);

    // A resent function call starts one call, not two.
    ZDB_CTX_CREATE_ARGS c{};
    c.entry = 0x100100;   // bytes 02020202: never reached, the call is killed below
    c.name = (char *)"dup";
    auto fcall = raw.encode(0x4444, ZDB_FUNC_CALL, (xdrproc_t)xdr_ZDB_CTX_CREATE_ARGS, &c);
    ZDB_VALUE_REPLY v1{}, v2{};
    ASSERT_EQ(raw.exchange(fcall, 0x4444, (xdrproc_t)xdr_ZDB_VALUE_REPLY, &v1), SUCCESS);
    ASSERT_EQ(raw.exchange(fcall, 0x4444, (xdrproc_t)xdr_ZDB_VALUE_REPLY, &v2), SUCCESS);
    EXPECT_EQ(v1.value, v2.value);
    ZDB_STRING_ARGS cmd{(char *)"tasks"};
    ZDB_STRING_REPLY tasks{};
    auto tcall = raw.encode(0x5555, ZDB_COMMAND, (xdrproc_t)xdr_ZDB_STRING_ARGS, &cmd);
    ASSERT_EQ(raw.exchange(tcall, 0x5555, (xdrproc_t)xdr_ZDB_STRING_REPLY, &tasks), SUCCESS);
    std::string list = tasks.text;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    xdr_free((xdrproc_t)xdr_ZDB_STRING_REPLY, (char *)&tasks);
}

// A memory read's call and reply byte for byte, as the protocol lays them
// out: the reply's verifier carries the events pending, then SUCCESS, the
// status, the count and the bytes padded to a word; a refused read carries
// no bytes. Every read is run again when it is resent (none is kept).
TEST(Agent, MemoryReadsTravelAsTheProtocolsBytes)
{
    Sim sim;
    RawUdp raw(sim.udpPort());
    ZDB_MEM_WRITE_ARGS w{0x100200, 0, 7, (uint8_t *)"ABCDEFG"};
    ZDB_STATUS_REPLY st{};
    ASSERT_EQ(raw.exchange(raw.encode(0x10, ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, &w), 0x10,
                           (xdrproc_t)xdr_ZDB_STATUS_REPLY, &st),
              SUCCESS);
    using W = std::vector<uint32_t>;
    auto bytes = [](W words, const std::string &tail = "") {
        std::vector<char> b;
        for (uint32_t v : words)
            for (int s = 24; s >= 0; s -= 8)
                b.push_back(char((v >> s) & 0xff));
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // xid, CALL, RPC 2, the program, version 1, ZDB_MEM_READ, then the
    // credentials and verifier, then address, count and width
    auto call = [&](uint32_t xid, W cred, W args) {
        W head = {xid, 0, 2, ZDB_PROG, ZDB_VERS, ZDB_MEM_READ};
        head.insert(head.end(), cred.begin(), cred.end());
        head.push_back(0);   // AUTH_NONE verifier
        head.push_back(0);
        head.insert(head.end(), args.begin(), args.end());
        return bytes(head);
    };
    const W none = {0, 0}, unix = {AUTH_UNIX, 20, 1, 2, 0x766d0000, 0, 0};   // stamp, "vm", uid, gid
    auto ok = [&](uint32_t xid, uint32_t pending, uint32_t status, uint32_t n, const std::string &tail) {
        return bytes({xid, 1, 0, AUTH_NONE, 4, pending, SUCCESS, status, n}, tail);
    };
    const uint32_t access = ZDB_ERR_MEM_ACCESS_ERROR, invalid = ZDB_ERR_INVALID_PARAMS;
    struct Case {
        std::vector<char> call, reply;
    } cases[] = {
        {call(0x21, none, {0x100200, 5, 0}), ok(0x21, 0, 0, 5, std::string("ABCDE\0\0\0", 8))},
        {call(0x22, unix, {0x100200, 4, 4}), ok(0x22, 0, 0, 4, "ABCD")},
        {call(0x23, none, {0x100201, 0, 0}), ok(0x23, 0, 0, 0, "")},
        {call(0x24, none, {0x10, 4, 0}), ok(0x24, 0, access, 0, "")},          // below the RAM
        {call(0x25, none, {0x100201, 4, 4}), ok(0x25, 0, invalid, 0, "")},     // unaligned for its width
        {call(0x26, none, {0x100200, 65000, 0}), ok(0x26, 0, invalid, 0, "")}, // more than a reply holds
        {call(0x27, none, {0x100200, 4, 3}), ok(0x27, 0, invalid, 0, "")},     // no such width
        // arguments cut short: GARBAGE_ARGS with an empty verifier
        {call(0x28, none, {0x100200, 4}), bytes({0x28, 1, 0, AUTH_NONE, 0, GARBAGE_ARGS})},
    };
    auto exchange = [&](const std::vector<char> &c) {
        raw.sendRaw(c);
        return raw.receiveRaw();
    };
    for (const Case &c : cases)
        EXPECT_EQ(exchange(c.call), c.reply) << "call of " << c.call.size() << " bytes, xid "
                                             << (int)c.call[3];
    // the same call again after a write reads the new bytes; the reply's
    // verifier counts an event queued meanwhile
    ZDB_MEM_WRITE_ARGS w2{0x100200, 0, 4, (uint8_t *)"wxyz"};
    ASSERT_EQ(raw.exchange(raw.encode(0x11, ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, &w2), 0x11,
                           (xdrproc_t)xdr_ZDB_STATUS_REPLY, &st),
              SUCCESS);
    ZDB_STRING_ARGS cmd{(char *)"event hello"};
    ZDB_STRING_REPLY queued{};
    ASSERT_EQ(raw.exchange(raw.encode(0x12, ZDB_COMMAND, (xdrproc_t)xdr_ZDB_STRING_ARGS, &cmd), 0x12,
                           (xdrproc_t)xdr_ZDB_STRING_REPLY, &queued),
              SUCCESS);
    xdr_free((xdrproc_t)xdr_ZDB_STRING_REPLY, (char *)&queued);
    EXPECT_EQ(exchange(cases[1].call), ok(0x22, 1, 0, 4, "wxyz"));
}

TEST(Agent, MalformedAndUnknownCallsGetErrorReplies)
{
    Sim sim;
    RawUdp raw(sim.udpPort());
    ZDB_MEM_WRITE_ARGS w{0x100000, 0, 8, (uint8_t *)"12345678"};
    // Arguments cut short: the agent answers GARBAGE_ARGS.
    auto bad = raw.encode(0x77, ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, &w, 6);
    EXPECT_EQ(raw.exchange(bad, 0x77, kXdrVoid, nullptr), GARBAGE_ARGS);
    auto unknown = raw.encode(0x78, 99, kXdrVoid, nullptr);
    EXPECT_EQ(raw.exchange(unknown, 0x78, kXdrVoid, nullptr), PROC_UNAVAIL);
    // The agent still serves, and the RPC core maps the unknown procedure.
    ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
    EXPECT_EQ(connect(), 0u);
    EXPECT_EQ(zdbCall(99, kXdrVoid, nullptr, kXdrVoid, nullptr),
              (uint32_t)ZDB_ERR_UNSUPPORTED_REQUEST);
}

TEST(Backends, SimulatorKilledMidSessionGivesLinkBrokenWithoutHanging)
{
    for (const char *backend : kBackends) {
        SCOPED_TRACE(backend);
        Sim sim(allTransports());
        ASSERT_EQ(attach(backend, backendOptions(backend, sim)).status, OK);
        ASSERT_EQ(connect(), 0u);
        sim.process().signal(SIGKILL);
        sim.process().wait();
        auto t0 = std::chrono::steady_clock::now();
        uint8_t buf[64];
        EXPECT_EQ(zdbMemRead(0x100000, buf, sizeof buf, 0), (uint32_t)ZDB_ERR_COMMUNICATION_ERROR);
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0);
        EXPECT_LE(secs.count(), 10);   // -Bt 1 -Br 3: about 3 s
        rpcCoreEnd();
    }
}

TEST(Backends, UnknownTargetAndMissingDeviceAreFatalCodes)
{
    Attached a = attach("zdbrpc", {"-p", "1"}, "no-such-host.invalid");
    EXPECT_EQ(a.status, ERROR);
    EXPECT_EQ(a.error, BKEND_ERR_TARGET_UNKNOWN);
    TempDir d;
    Attached s = attach("zdbserial", {"-d", d.file("missing"), "-Br", "1"});
    EXPECT_EQ(s.status, ERROR);
    EXPECT_EQ(s.error, BKEND_ERR_INVALID_DEVICE);
    EXPECT_EQ(bkendAttach("no-such-backend"), ERROR);
    EXPECT_EQ(errnoGet(), BKEND_ERR_CANT_OPEN_SHARED_FILE);
}

// Writes raw bytes on the host end of the serial line.
void lineWrite(const std::string &tty, const std::vector<uint8_t> &bytes)
{
    int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
}

TEST(Serial, FramingEdgeCasesAreDroppedAndTheLineKeepsWorking)
{
    Sim sim(SimOptions{{"-noudp"}, true, false});
    ASSERT_EQ(attach("zdbserial", backendOptions("zdbserial", sim)).status, OK);
    ASSERT_EQ(connect(), 0u);
    // Data that begins and ends with the bytes SLIP escapes: the escapes
    // then sit right at the frame edges.
    std::vector<uint8_t> edgy = {0xC0, 0xDB, 0x11, 0xDB, 0xC0, 0xDB, 0xDC, 0xC0};
    ASSERT_EQ(zdbMemWrite(0x101000, edgy.data(), (uint32_t)edgy.size(), 0), 0u);
    std::vector<uint8_t> back(edgy.size());
    ASSERT_EQ(zdbMemRead(0x101000, back.data(), (uint32_t)back.size(), 0), 0u);
    EXPECT_EQ(back, edgy);

    std::vector<uint8_t> header(28, 0);
    header[0] = 0x45;
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"header-only frame", [&] { auto f = header; f.insert(f.begin(), 0xC0); f.push_back(0xC0); return f; }()},
        {"short frame", {0xC0, 0x45, 0x00, 0x01, 0xC0}},
        {"repeated ENDs", {0xC0, 0xC0, 0xC0, 0xC0}},
        {"bad escape", [&] { auto f = header; f.insert(f.begin(), 0xC0); f.push_back(0xDB); f.push_back(0x01); f.push_back(0xC0); return f; }()},
        {"escape then END", [&] { auto f = header; f.insert(f.begin(), 0xC0); f.push_back(0xDB); f.push_back(0xC0); return f; }()},
        {"line noise", [] { std::vector<uint8_t> n; for (int i = 0; i < 3000; i++) n.push_back((uint8_t)(i * 131 + 7)); n.push_back(0xC0); return n; }()},
        {"garbage message", [&] { auto f = header; f.insert(f.begin(), 0xC0); for (int i = 0; i < 40; i++) f.push_back(0x11); f.push_back(0xC0); return f; }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lineWrite(sim.hostTty(), c.bytes);
        uint32_t v = 0;
        ASSERT_EQ(zdbMemRead(0x101000, &v, 4, 4), 0u);
        EXPECT_TRUE(sim.process().running());
    }
}

TEST(Serial, ReplyWithAnOldTransactionIdIsDroppedByTheClient)
{
    Sim sim(SimOptions{{"-noudp"}, true, false});
    ASSERT_EQ(attach("zdbserial", backendOptions("zdbserial", sim)).status, OK);
    ASSERT_EQ(connect(), 0u);
    // A request the back end did not send: its reply (another xid) reaches
    // the back end first and must be passed over.
    RawUdp enc(1);
    ZDB_MEM_READ_ARGS r{0x100000, 4, 0};
    auto call = enc.encode(0xdead0001, ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &r);
    std::vector<uint8_t> frame = {0xC0, 0x45};
    frame.resize(29, 0);
    for (char ch : call) {
        uint8_t c = (uint8_t)ch;
        if (c == 0xC0) { frame.push_back(0xDB); frame.push_back(0xDC); }
        else if (c == 0xDB) { frame.push_back(0xDB); frame.push_back(0xDD); }
        else frame.push_back(c);
    }
    frame.push_back(0xC0);
    uint8_t data[4] = {9, 8, 7, 6};
    ASSERT_EQ(zdbMemWrite(0x100200, data, 4, 0), 0u);
    lineWrite(sim.hostTty(), frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // its reply is on the line
    uint8_t got[4] = {};
    ASSERT_EQ(zdbMemRead(0x100200, got, 4, 0), 0u);
    EXPECT_EQ(memcmp(got, data, 4), 0);
}

TEST(Pipes, FifosArePrivateAndUnsafeNamesAreRefused)
{
    TempDir d;
    std::string dir = d.file("p");
    setenv("ZORVAN_PIPE_DIR", dir.c_str(), 1);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string h2t = dir + "/pvsim_h2t_" + std::to_string(getuid());
    std::string t2h = dir + "/pvsim_t2h_" + std::to_string(getuid());

    // Nothing there: both FIFOs are made, mode 0600, and nothing waits.
    Attached a = attach("zdbpipe", {"-Br", "1"});
    ASSERT_EQ(a.status, OK);
    for (const std::string &p : {h2t, t2h}) {
        struct stat st;
        ASSERT_EQ(lstat(p.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
    }
    // A second server of the same user is refused by the lock.
    pid_t child = fork();
    if (child == 0) {
        Attached b = attach("zdbpipe", {"-Br", "1"});
        _exit(b.status == ERROR && b.error == BKEND_ERR_INVALID_DEVICE ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    rpcCoreEnd();

    // A regular file or a symbolic link at a pipe's name is not used.
    unlink(t2h.c_str());
    {
        std::ofstream(t2h) << "keep";
    }
    EXPECT_EQ(attach("zdbpipe", {"-Br", "1"}).status, ERROR);
    EXPECT_EQ(readFile(t2h), "keep");
    unlink(t2h.c_str());
    ASSERT_EQ(symlink(d.file("elsewhere").c_str(), t2h.c_str()), 0);
    EXPECT_EQ(attach("zdbpipe", {"-Br", "1"}).status, ERROR);
    struct stat st;
    EXPECT_NE(stat(d.file("elsewhere").c_str(), &st), 0) << "the link was followed";
    unlink(t2h.c_str());

    // A directory others may enter but not change, or a sticky one like
    // /tmp, is used: the FIFOs carry the checks. One where others may
    // replace the pipes is refused, and so is a FIFO of another user.
    struct Case {
        mode_t mode;
        bool ok;
    } cases[] = {{0755, true}, {01777, true}, {0757, false}, {0700, true}};
    for (auto &c : cases) {
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
        EXPECT_EQ(attach("zdbpipe", {"-Br", "1"}).status == OK, c.ok) << std::oct << c.mode;
        rpcCoreEnd();
    }
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    ASSERT_EQ(chown(t2h.c_str(), 4242, 4242), 0);
    EXPECT_EQ(attach("zdbpipe", {"-Br", "1"}).status, ERROR);
}

TEST(Pipes, SecondSimulatorOnTheSamePipesIsRefused)
{
    Sim sim(SimOptions{{"-noudp"}, false, true});
    Process second("tgtsim2", {program("tgtsim"), "-noudp", "-pipedir", sim.pipeDir()});
    second.start();
    EXPECT_NE(second.wait(), -1);
    EXPECT_NE(second.log().find("already served by another simulator"), std::string::npos) << second.log();
    EXPECT_NE(second.exitStatus(), 0);
    // The first still serves.
    ASSERT_EQ(attach("zdbpipe", backendOptions("zdbpipe", sim)).status, OK);
    EXPECT_EQ(connect(), 0u);
}

}  // namespace

namespace {

// The UDP back end makes its client through the RPC options: under the
// fixed-port option its socket is bound to the configured port, as the
// server's own listener would be.
TEST(Backends, UdpClientFollowsTheRpcPortOptions)
{
    Sim sim;
    int fixed = freeUdpPort();
    rpcInit(RPC_OPT_FIXED_PORT);
    rpcSvcPortSet(fixed);
    Attached a = attach("zdbrpc", {"-p", std::to_string(sim.udpPort()), "-Br", "1"});
    rpcInit(0);
    ASSERT_EQ(a.status, OK);
    EXPECT_EQ(connect(), 0u);
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(fixed));
    EXPECT_NE(bind(probe, reinterpret_cast<struct sockaddr *>(&at), sizeof at), 0)
        << "the back end's socket is not on the configured port";
    EXPECT_EQ(errno, EADDRINUSE);
    close(probe);
    rpcCoreEnd();
}

TEST(Backends, UdpPortUsesItsLow16BitsOnly)
{
    Sim sim;
    Attached a = attach("zdbrpc", {"-p", std::to_string(sim.udpPort() + 0x10000), "-Br", "1"});
    ASSERT_EQ(a.status, OK);
    EXPECT_EQ(connect(), 0u);
}

// The serial client's own entries, reached in the plug-in as the back end
// uses them.
TEST(Serial, ClientSetsUpTheLineAndAnswersItsControls)
{
    Sim sim(SimOptions{{"-noudp"}, true, false});
    void *so = dlopen((buildBase() + "/host/lib/zdbserial.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(so, nullptr) << dlerror();
    auto baud = (int (*)(int))dlsym(so, "clnttty_BaudConstGet");
    auto create = (CLIENT * (*)(const char *, int, int, rpcprog_t, rpcvers_t, struct timeval))
        dlsym(so, "clnttty_create");
    ASSERT_TRUE(baud && create);
    struct {
        int rate, constant;
    } speeds[] = {{150, B150}, {9600, B9600}, {38400, B38400}, {50, -1}, {57600, -1}, {0, -1}};
    for (auto s : speeds)
        EXPECT_EQ(baud(s.rate), s.constant) << s.rate;

    // A 30 s retry wait: VTIME keeps the low byte of 300 tenths (44).
    CLIENT *c = create(sim.hostTty().c_str(), 19200, 0, ZDB_PROG, ZDB_VERS, {30, 0});
    ASSERT_NE(c, nullptr);
    int fd = open(sim.hostTty().c_str(), O_RDONLY | O_NOCTTY);
    struct termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(t.c_cc[VTIME], 44);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(cfgetospeed(&t), (speed_t)B19200);
    EXPECT_EQ(t.c_cflag & (CS8 | CREAD | CLOCAL), (tcflag_t)(CS8 | CREAD | CLOCAL));

    struct timeval tv = {5, 0}, got{};
    EXPECT_TRUE(clnt_control(c, 1, (char *)&tv));
    EXPECT_TRUE(clnt_control(c, 2, (char *)&got));
    EXPECT_EQ(got.tv_sec, 5);
    EXPECT_TRUE(clnt_control(c, 4, (char *)&tv));
    EXPECT_TRUE(clnt_control(c, 5, (char *)&got));
    EXPECT_FALSE(clnt_control(c, 3, (char *)&got));
    EXPECT_FALSE(clnt_control(c, 99, (char *)&got));

    // A zero time-out sends one way: answered as timed out at once, though
    // the agent does get the request.
    uint8_t data[4] = {4, 3, 2, 1};
    ZDB_MEM_WRITE_ARGS w{0x100300, 0, 4, data};
    ZDB_STATUS_REPLY r{};
    struct timeval zero = {0, 0};
    struct timeval unset = {-1, -1};
    clnt_control(c, 1, (char *)&unset);
    EXPECT_EQ(clnt_call(c, ZDB_MEM_WRITE, (xdrproc_t)xdr_ZDB_MEM_WRITE_ARGS, (caddr_t)&w,
                        (xdrproc_t)xdr_ZDB_STATUS_REPLY, (caddr_t)&r, zero),
              RPC_TIMEDOUT);
    // An ordinary call on the same client works, and passes over the reply
    // to the one-way request still on the line.
    ZDB_MEM_READ_ARGS rd{0x100300, 4, 0};
    ZDB_BYTES_REPLY br{};
    struct timeval five = {5, 0};
    ASSERT_EQ(clnt_call(c, ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, (caddr_t)&rd,
                        (xdrproc_t)xdr_ZDB_BYTES_REPLY, (caddr_t)&br, five),
              RPC_SUCCESS);
    ASSERT_EQ(br.numBytes, 4u);
    EXPECT_EQ(memcmp(br.data, data, 4), 0);
    clnt_freeres(c, (xdrproc_t)xdr_ZDB_BYTES_REPLY, (caddr_t)&br);
    clnt_destroy(c);
    dlclose(so);
}

TEST(Pipes, StaleAndMalformedPacketsAreDropped)
{
    Sim sim(SimOptions{{"-noudp"}, false, true});
    std::string t2h = sim.pipeDir() + "/pvsim_t2h_" + std::to_string(getuid());
    std::string h2t = sim.pipeDir() + "/pvsim_h2t_" + std::to_string(getuid());
    // Bytes a former session left for the host: flushed at attach.
    int stale = open(t2h.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(stale, 0);
    ASSERT_EQ(write(stale, "\x20\x00garbage-left-behind", 21), 21);
    ASSERT_EQ(attach("zdbpipe", backendOptions("zdbpipe", sim)).status, OK);
    close(stale);
    ASSERT_EQ(connect(), 0u);
    // Packets the agent cannot use: too short, too long, not RPC.
    int in = open(h2t.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    auto packet = [&](int16_t len, size_t body) {
        std::vector<char> p(2 + body, 0x11);
        memcpy(p.data(), &len, 2);
        ASSERT_EQ(write(in, p.data(), p.size()), (ssize_t)p.size());
        uint32_t v;
        EXPECT_EQ(zdbMemRead(0x100000, &v, 4, 0), 0u);
    };
    packet(5, 5);
    packet(30000, 64);
    packet(28 + 40, 28 + 40);
    packet(-3, 8);
    close(in);
    EXPECT_TRUE(sim.process().running());
}

}  // namespace

namespace {

// rpcinfo, a client that is not ours, sees the program and its version.
TEST(Agent, IndependentRpcClientSeesTheProgram)
{
    Sim sim;
    int p = sim.udpPort();
    std::string addr = "127.0.0.1." + std::to_string(p / 256) + "." + std::to_string(p % 256);
    struct {
        const char *version;
        const char *want;
    } cases[] = {{"1", "program 1431655765 version 1 ready and waiting"},
                 {"2", "version 2 is not available"}};
    for (const auto &c : cases) {
        Process rpcinfo("rpcinfo", {"/usr/sbin/rpcinfo", "-a", addr, "-T", "udp", "1431655765", c.version});
        rpcinfo.start();
        ASSERT_NE(rpcinfo.wait(std::chrono::milliseconds(10000)), -1);
        EXPECT_NE(rpcinfo.log().find(c.want), std::string::npos) << rpcinfo.log();
    }
}

TEST(Agent, SimulatorWithNothingToServeRefusesToStart)
{
    Process p("tgtsim", {program("tgtsim"), "-noudp"});
    p.start();
    ASSERT_NE(p.wait(), -1);
    EXPECT_NE(p.log().find("nothing to serve"), std::string::npos) << p.log();
    EXPECT_NE(p.exitStatus(), 0);
}

// A wrong value names the option, the value and what the option takes; a
// word that is no option at all is told as such, with the usage.
TEST(Agent, WrongOptionValuesAreNamedWithWhatTheyTake)
{
    const struct {
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {{"-p", "abc"}, "tgtsim: -p abc: the UDP port is a number from 0 to 65535"},
        {{"-p", "70000"}, "tgtsim: -p 70000: the UDP port is a number from 0 to 65535"},
        {{"-mtu", "10"}, "tgtsim: -mtu 10: the largest message is a number from 512 to "},
        {{"-pool", "big"}, "tgtsim: -pool big: the size is a number of bytes"},
        {{"-poolhosts", "0"}, "tgtsim: -poolhosts 0: the number of hosts is from 1 to 32"},
        {{"-mem", "0x100000:abc"}, "tgtsim: -mem 0x100000:abc: the RAM is BASE:SIZE, two numbers"},
        {{"-mem", "0x100000"}, "tgtsim: -mem 0x100000: the RAM is BASE:SIZE, two numbers"},
        {{"-endian", "middle"}, "tgtsim: -endian middle: the byte order is big or little"},
        {{"-svcgroups", "1,x"}, "tgtsim: -svcgroups 1,x: the service groups are numbers separated by commas"},
        {{"-cpu", "z80"}, "tgtsim: unknown CPU z80: give one of ppc ppc603 ppc604 "},
        {{"-p"}, "tgtsim: -p needs an argument"},
        {{"-xyz"}, "tgtsim: bad option -xyz\nusage: tgtsim [options]"},
    };
    for (const auto &r : rows) {
        std::vector<std::string> argv = {program("tgtsim")};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        Process p("tgtsim", argv);
        p.start();
        ASSERT_NE(p.wait(), -1) << r.args[0];
        EXPECT_NE(p.log().find(r.says), std::string::npos) << p.log();
        EXPECT_EQ(p.log().find("tgtsim ready"), std::string::npos) << p.log();
        EXPECT_TRUE(WIFEXITED(p.exitStatus()) && WEXITSTATUS(p.exitStatus()) == 2) << p.log();
    }
    // The address to serve on is a dotted address or a host name, as the
    // server's target is; one that names nothing is told as such.
    Process bad("tgtsim", {program("tgtsim"), "-p", "0", "-a", "no.such.host.invalid"});
    bad.start();
    ASSERT_NE(bad.wait(), -1);
    EXPECT_NE(bad.log().find("tgtsim: cannot serve UDP on no.such.host.invalid:0: no.such.host.invalid is no "
                             "IPv4 address nor a host name known here"),
              std::string::npos)
        << bad.log();
    Process named("tgtsim", {program("tgtsim"), "-p", "0", "-a", "localhost"});
    named.start();
    EXPECT_TRUE(named.waitForLine("tgtsim ready", std::chrono::milliseconds(20000))) << named.log();
}

// An image that cannot be read is named with the system's reason, so the
// user knows whether the path, the kind of file or the permission is wrong.
TEST(Agent, ImageThatCannotBeReadIsNamedWithTheReason)
{
    TempDir d;
    std::string object = d.file("mod.o");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -c -o " + object + " " +
                      d.write("mod.c", "int twice(int x) { return 2 * x; }\n"))
                         .c_str()),
              0);
    const struct {
        std::string path, says;
    } rows[] = {
        {d.file("none.elf"), "tgtsim: cannot open " + d.file("none.elf") + ": No such file or directory"},
        {d.path(), "tgtsim: cannot open " + d.path() + ": Is a directory"},
        {d.write("text.elf", "int x;\n"), "is not an ELF file"},
        {object, object + " is a relocatable object, not a linked image: link it"},
    };
    // An image of one processor given with the -cpu or -endian of another.
    std::string ppc = d.file("ppc.elf");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -nostdlib -static -Wl,-Ttext=0x110000 -Wl,-e,twice -o " + ppc +
                      " " + d.file("mod.c"))
                         .c_str()),
              0);
    const struct {
        std::vector<std::string> args;
        std::string says;
    } mismatches[] = {
        {{"-cpu", "mips"}, "tgtsim: the image is built for PowerPC, not for the MIPS of -cpu"},
        {{"-cpu", "arm"}, "tgtsim: the image is built for PowerPC, not for the ARM of -cpu"},
        {{"-cpu", "mips", "-endian", "little"}, "tgtsim: the image is built for PowerPC"},
        {{"-cpu", "ppc", "-endian", "little"}, "tgtsim: the image is big-endian, -endian names the other order"},
    };
    for (const auto &m : mismatches) {
        std::vector<std::string> argv = {program("tgtsim"), "-p", "0", "-c", ppc};
        argv.insert(argv.end(), m.args.begin(), m.args.end());
        Process p("tgtsim", argv);
        p.start();
        ASSERT_NE(p.wait(), -1) << m.says;
        EXPECT_NE(p.log().find(m.says), std::string::npos) << p.log();
        EXPECT_EQ(p.log().find("tgtsim ready"), std::string::npos) << p.log();
    }
    // The image's own CPU named again, or another of its family, is taken.
    for (const char *cpu : {"ppc603", "ppc860"}) {
        Process p("tgtsim", {program("tgtsim"), "-p", "0", "-c", ppc, "-cpu", cpu, "-endian", "big"});
        p.start();
        EXPECT_TRUE(p.waitForLine("tgtsim ready", std::chrono::milliseconds(20000))) << p.log();
    }
    for (const auto &r : rows) {
        Process p("tgtsim", {program("tgtsim"), "-p", "0", "-c", r.path});
        p.start();
        ASSERT_NE(p.wait(), -1) << r.path;
        EXPECT_NE(p.log().find(r.says), std::string::npos) << p.log();
        EXPECT_NE(p.exitStatus(), 0) << r.path;
    }
}

}  // namespace

namespace {

TEST(Backends, TransfersFollowASmallerAgentMtu)
{
    Sim sim(SimOptions{{"-mtu", "600"}, false, true});
    for (const char *backend : {"zdbrpc", "zdbpipe"}) {
        SCOPED_TRACE(backend);
        ASSERT_EQ(attach(backend, backendOptions(backend, sim)).status, OK);
        ZDB_TGT_INFO info{};
        ASSERT_EQ(connect(&info), 0u);
        EXPECT_EQ(info.mtu, 600u);
        xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO, (char *)&info);
        EXPECT_EQ(zdbXferMax(), 504u);
        std::vector<uint8_t> data(3000), back(3000);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = (uint8_t)(i ^ 0x5a);
        ASSERT_EQ(zdbMemWrite(0x110000, data.data(), 3000, 0), 0u);
        ASSERT_EQ(zdbMemRead(0x110000, back.data(), 3000, 0), 0u);
        EXPECT_EQ(back, data);
        rpcCoreEnd();
    }
}

}  // namespace

namespace {

// A UDP relay between the back end and the simulator that loses some of the
// agent's replies (the first reply of every `dropEvery`-th call, once) and
// counts how many calls were in flight at once.
//
// Whether a second call leaves before the first reply comes back must not
// depend on how the processes happen to run: on a loaded machine the relay
// and the agent may answer each call before the client, preempted, sends
// the next one. Once holdFirstReply() is called, the next reply is kept
// back until another call comes (a client that keeps calls in flight sends
// it without waiting) or, for a client that waits for each reply, until
// kHold has passed, well within the client's resend interval.
class LossyRelay {
public:
    static constexpr auto kHold = std::chrono::milliseconds(500);

    LossyRelay(int simPort, uint32_t dropEvery) : dropEvery_(dropEvery)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, (struct sockaddr *)&a, sizeof a) != 0 ||
            getsockname(fd_, (struct sockaddr *)&a, &len) != 0)
            ADD_FAILURE() << "relay socket";
        port_ = ntohs(a.sin_port);
        sim_ = a;
        sim_.sin_port = htons((uint16_t)simPort);
        thread_ = std::thread([this] { run(); });
    }
    ~LossyRelay()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    int maxInFlight() const { return maxInFlight_; }
    int dropped() const { return dropped_; }
    void holdFirstReply() { hold_ = true; }

private:
    void run()
    {
        std::vector<char> buf(70000), held;
        uint32_t heldXid = 0;
        auto heldUntil = std::chrono::steady_clock::now();
        std::map<uint32_t, int> open;   // xid -> calls not yet answered
        std::set<uint32_t> seen, lost;
        auto release = [&] {
            open.erase(heldXid);
            sendto(fd_, held.data(), held.size(), 0, (struct sockaddr *)&client_, sizeof client_);
            held.clear();
        };
        while (!stop_) {
            if (!held.empty() && std::chrono::steady_clock::now() >= heldUntil)
                release();
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, held.empty() ? 50 : 10) <= 0)
                continue;
            struct sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, (struct sockaddr *)&from, &fl);
            if (n < 8)
                continue;
            uint32_t xid, dir;
            memcpy(&xid, buf.data(), 4);
            memcpy(&dir, buf.data() + 4, 4);
            if (ntohl(dir) == CALL) {
                client_ = from;
                if (seen.insert(xid).second && seen.size() % dropEvery_ == 0)
                    lost.insert(xid);
                open[xid]++;
                int inFlight = 0;
                for (auto &o : open)
                    inFlight += o.second > 0;
                maxInFlight_ = std::max(maxInFlight_.load(), inFlight);
                sendto(fd_, buf.data(), (size_t)n, 0, (struct sockaddr *)&sim_, sizeof sim_);
                if (!held.empty() && xid != heldXid)
                    release();   // the client did not wait for it
            } else {
                if (lost.erase(xid)) {
                    open.erase(xid);
                    dropped_++;
                    continue;
                }
                if (held.empty() && hold_.exchange(false)) {
                    held.assign(buf.data(), buf.data() + n);
                    heldXid = xid;
                    heldUntil = std::chrono::steady_clock::now() + kHold;
                    continue;
                }
                open.erase(xid);
                sendto(fd_, buf.data(), (size_t)n, 0, (struct sockaddr *)&client_, sizeof client_);
            }
        }
    }
    uint32_t dropEvery_;
    int fd_ = -1, port_ = 0;
    struct sockaddr_in sim_{}, client_{};
    std::thread thread_;
    std::atomic<bool> stop_{false}, hold_{false};
    std::atomic<int> maxInFlight_{0}, dropped_{0};
};

TEST(Backends, LargeUdpReadsKeepTransfersInFlightAndSurviveLostReplies)
{
    Sim sim(SimOptions{});
    LossyRelay relay(sim.udpPort(), 13);
    ASSERT_EQ(attach("zdbrpc", {"-p", std::to_string(relay.port()), "-Bt", "1", "-Br", "3"}).status, OK);
    ASSERT_EQ(connect(), 0u);
    ASSERT_EQ(zdbXferMax(), ZDB_XFER_MAX(ZDB_MTU_UDP));
    // 1 MiB: 17 transfers, the 13th call's reply lost once
    const uint32_t size = 1u << 20, addr = 0x200000;
    std::vector<uint8_t> data(size), back(size, 0);
    for (size_t i = 0; i < size; i++)
        data[i] = (uint8_t)((i * 2654435761u) >> 13);
    ASSERT_EQ(zdbMemWrite(addr, data.data(), size, 0), 0u);
    relay.holdFirstReply();
    ASSERT_EQ(zdbMemRead(addr, back.data(), size, 0), 0u);
    EXPECT_TRUE(back == data) << "the bytes read differ from those written";
    EXPECT_GE(relay.dropped(), 1);
    EXPECT_GT(relay.maxInFlight(), 1) << "one transfer at a time";
    // The calls after it take new transaction ids: a small read of other
    // bytes is answered for itself, never from the agent's cache of the
    // large read's transfers.
    for (uint32_t at : {addr + 8u, addr + 70000u, addr + size - 4}) {
        uint8_t word[4] = {};
        ASSERT_EQ(zdbMemRead(at, word, 4, 0), 0u);
        EXPECT_EQ(memcmp(word, &data[at - addr], 4), 0) << std::hex << at;
    }
    rpcCoreEnd();
}

}  // namespace
