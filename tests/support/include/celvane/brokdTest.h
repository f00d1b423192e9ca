// Test helpers for anything tested through a real target server: a
// registry, a simulated target and a brokd of the test's own, and tools
// attached through the client library (link zpxapi).
#pragma once

#include "celvane/wireTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brokdtest {

using namespace celvane::test;
using namespace wiretest;

// A PowerPC image for the simulator, built once with the cross compiler:
// small routines to call, a counter, and a routine that loops until its
// flag is cleared (for breakpoints in a running context).
inline std::string targetImage()
{
    static std::string path;
    static TempDir dir;
    if (!path.empty())
        return path;
    std::string src = dir.write("img.c",
        "int counter = 5;\n"
        "volatile int flag = 1;\n"
        "int add3(int a, int b, int c) { return a + b + c; }\n"
        "int square(int x) { return x * x; }\n"
        "int spin(void) { int n = 0; while (flag) n++; return n; }\n"
        "int syncSymStart(void) { return -1; }\n");
    std::string out = dir.file("img.elf");
    std::string cmd = "powerpc-linux-gnu-gcc -O1 -nostdlib -static -Wl,-Ttext=0x110000 "
                      "-Wl,-e,add3 -o " + out + " " + src + " 2>" + dir.file("cc.log");
    if (system(cmd.c_str()) == 0)
        path = out;
    return path;
}

inline std::string hostName()
{
    char h[256] = "";
    gethostname(h, sizeof h - 1);
    return h;
}

struct Rig {
    RegistryDaemon reg;
    TempDir dir;
    int udp = freeUdpPort();
    std::string name;
    std::unique_ptr<Process> sim, server;
    std::vector<std::string> wrapper;   // runs the server under it (e.g. prlimit ... --)
    std::string base;                   // the server's ZORVAN_BASE (default: the build tree)
    std::map<std::string, std::string> env;   // more of the server's environment

    explicit Rig(std::string serverName = "t1") : name(std::move(serverName)) {}
    std::string fullName() const { return name + "@" + hostName(); }

    bool startRegistry() { return reg.start(); }
    // The free port is only free when asked: another test running at the
    // same time may bind it first, so a simulator that finds it taken is
    // started again on a new one (the server is started after, with `udp`).
    bool startSim(std::vector<std::string> extra = {})
    {
        for (int attempt = 0; attempt < 5; attempt++) {
            std::vector<std::string> argv = {program("tgtsim"), "-p", std::to_string(udp), "-c",
                                             targetImage()};
            argv.insert(argv.end(), extra.begin(), extra.end());
            sim = std::make_unique<Process>("tgtsim", argv);
            sim->start();
            if (sim->waitForLine("tgtsim ready", milliseconds(20000)))
                return true;
            if (sim->log().find("Address already in use") == std::string::npos)
                return false;
            udp = freeUdpPort();
        }
        return false;
    }
    std::unique_ptr<Process> makeServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> argv = {program("brokd"), "-p", std::to_string(udp), "-n", name,
                                         "-c", targetImage(), "-Bt", "1", "-Br", "2"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("localhost");
        argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
        Process::Options o;
        o.env = registryEnv(reg.port);
        o.env["HOME"] = dir.path();
        o.env["ZORVAN_BASE"] = base.empty() ? buildBase() : base;
        for (const auto &[k, v] : env)
            o.env[k] = v;
        return std::make_unique<Process>("brokd", argv, o);
    }
    // Starts brokd and waits until the registry lists it.
    bool startServer(std::vector<std::string> extra = {})
    {
        server = makeServer(extra);
        server->start();
        return waitRegistered(true);
    }
    bool waitRegistered(bool want, int ms = 20000)
    {
        HZPX h = nullptr;
        zpxInitialize(&h);
        bool ok = false;
        for (int i = 0; i < ms / 100 && !ok; i++) {
            ZPX_SVR_DESC *d = zpxInfoQ(h, ("^" + name + "@").c_str(), "^brokd$", nullptr);
            ok = (d != nullptr) == want;
            if (d)
                zpxResultFree(h, d);
            if (!ok)
                std::this_thread::sleep_for(milliseconds(100));
        }
        zpxTerminate(h);
        return ok;
    }
    bool up(std::vector<std::string> extra = {})
    {
        return startRegistry() && startSim() && startServer(extra);
    }
};

// A tool attached to a server through the client library.
struct Tool {
    HZPX h = nullptr;
    HEXCHANGE ex = nullptr;
    uint32_t lastErr = 0;

    bool attach(const std::string &server, const std::string &toolName)
    {
        if (zpxInitialize(&h) != 0)
            return false;
        if (zpxToolAttach(h, server.c_str(), toolName.c_str()) != 0)
            return false;
        ex = zpxExchangeHandleGet(h);
        return ex != nullptr;
    }
    ~Tool()
    {
        if (h) {
            zpxToolDetach(h);
            zpxTerminate(h);
        }
    }
    uint32_t id() const { return zpxToolIdGet(h); }
    // A breakpoint at `addr` for every task: it stops the task and tells of
    // it. Answers the reply's errCode.
    uint32_t stopAt(uint32_t addr)
    {
        ZPX_MSG_EVTPT_DESC_2 bp{};
        bp.evtpt.event.eventType = ZPX_EVENT_TEXT_ACCESS;
        bp.evtpt.event.numArgs = 1;
        bp.evtpt.event.args = &addr;
        bp.evtpt.context.contextType = CONTEXT_ANY_TASK;
        bp.evtpt.action.actionType = ZPX_ACTION_NOTIFY | ZPX_ACTION_STOP;
        ZPX_MSG_RESULT r{};
        return call(ZPX_EVENTPOINT_ADD, bp, r);
    }
    // One exchange; answers the reply's errCode, or the exchange's error.
    template <class In, class Out> uint32_t call(uint32_t proc, In &in, Out &out)
    {
        ZPX_CORE *core = reinterpret_cast<ZPX_CORE *>(&in);
        *core = *zpxMsgCoreGet(h);
        if (zpxExchange(ex, proc, &in, &out) != 0)
            return lastErr = zpxExchangeErrGet(ex) ? zpxExchangeErrGet(ex) : 0xffffffffu;
        return lastErr = reinterpret_cast<ZPX_CORE *>(&out)->errCode;
    }
    template <class Out> void release(uint32_t proc, Out &out) { zpxExchangeFree(ex, proc, &out); }
    // Adds the procedure `handler` (with its record routines `xdrIn`,
    // `xdrOut`) from `file` of the server's plug-in directory; answers the
    // reply's errCode and sets *number to the new procedure's number.
    uint32_t serviceAdd(const char *file, const char *handler, const char *xdrIn,
                        const char *xdrOut, uint32_t *number)
    {
        ZPX_ZPX_SERVICE_DESC d{};
        d.svcObjFile = const_cast<char *>(file);
        d.svcProcName = const_cast<char *>(handler);
        d.inProcName = const_cast<char *>(xdrIn);
        d.outProcName = const_cast<char *>(xdrOut);
        ZPX_MSG_SERVICE_DESC in{};
        in.pZpxSvcDesc = &d;
        ZPX_MSG_RESULT r{};
        uint32_t e = call(ZPX_SERVICE_ADD, in, r);
        if (number)
            *number = r.val.value.v_uint32;
        release(ZPX_SERVICE_ADD, r);
        return e;
    }

    // Helpers over the common records.
    uint32_t result(uint32_t proc, ZPX_MSG_PARAM &in, uint32_t *value = nullptr)
    {
        ZPX_MSG_RESULT out{};
        uint32_t e = call(proc, in, out);
        if (value)
            *value = out.val.value.v_uint32;
        release(proc, out);
        return e;
    }
    uint32_t param(uint32_t proc, uint32_t v, uint32_t *value = nullptr)
    {
        ZPX_MSG_PARAM in{};
        in.param.valueType = V_UINT32;
        in.param.value.v_uint32 = v;
        return result(proc, in, value);
    }
    uint32_t command(const std::string &text, std::string *answer = nullptr)
    {
        ZPX_MSG_PARAM in{};
        in.param.valueType = V_PCHAR;
        in.param.value.v_pchar = const_cast<char *>(text.c_str());
        ZPX_MSG_RESULT out{};
        uint32_t e = call(ZPX_COMMAND_SEND, in, out);
        if (answer)
            *answer = out.val.valueType == V_PCHAR && out.val.value.v_pchar
                          ? out.val.value.v_pchar : "";
        release(ZPX_COMMAND_SEND, out);
        return e;
    }
    uint32_t write(uint32_t addr, const std::string &bytes)
    {
        ZPX_MSG_MEM_COPY_DESC in{};
        in.source = const_cast<char *>(bytes.data());
        in.destination = addr;
        in.numBytes = (uint32_t)bytes.size();
        ZPX_MSG_RESULT out{};
        uint32_t e = call(ZPX_MEM_WRITE, in, out);
        release(ZPX_MEM_WRITE, out);
        return e;
    }
    uint32_t read(uint32_t addr, uint32_t n, std::string &bytes, uint32_t dest = 0)
    {
        ZPX_MSG_MEM_READ_DESC in{};
        in.source = addr;
        in.numBytes = n;
        in.destination = dest;
        ZPX_MSG_MEM_COPY_DESC out{};
        uint32_t e = call(ZPX_MEM_READ, in, out);
        bytes.assign(out.source ? out.source : "", out.source ? out.numBytes : 0);
        if (e == 0 && dest) {
            EXPECT_EQ(out.destination, dest);
        }
        release(ZPX_MEM_READ, out);
        return e;
    }
    // Waits for an event line that contains `text` (polling ZPX_EVENT_GET).
    std::string waitEvent(const std::string &text, int ms = 10000)
    {
        for (int i = 0; i < ms / 50; i++) {
            ZPX_MSG_TOOL_ID in{};
            ZPX_MSG_EVENT_DESC out{};
            uint32_t e = call(ZPX_EVENT_GET, in, out);
            std::string line = e == 0 && out.eventDesc.event ? out.eventDesc.event : "";
            release(ZPX_EVENT_GET, out);
            if (e)
                return "";
            if (line.find(text) != std::string::npos)
                return line;
            if (line.empty())
                std::this_thread::sleep_for(milliseconds(50));
        }
        return "";
    }
    // Every line waiting now.
    std::vector<std::string> drain()
    {
        std::vector<std::string> v;
        for (;;) {
            ZPX_MSG_TOOL_ID in{};
            ZPX_MSG_EVENT_DESC out{};
            uint32_t e = call(ZPX_EVENT_GET, in, out);
            std::string line = e == 0 && out.eventDesc.event ? out.eventDesc.event : "";
            release(ZPX_EVENT_GET, out);
            if (line.empty())
                return v;
            v.push_back(line);
        }
    }
};

// A loopback listener for a tool's notification socket: the server
// connects to it and writes one event line after the other.
struct NotifyListener {
    int ls = -1, s = -1;
    int port = 0;
    NotifyListener()
    {
        ls = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(ls, (struct sockaddr *)&a, sizeof a) == 0 && listen(ls, 1) == 0) {
            socklen_t al = sizeof a;
            getsockname(ls, (struct sockaddr *)&a, &al);
            port = ntohs(a.sin_port);
        }
    }
    ~NotifyListener()
    {
        if (s >= 0)
            close(s);
        close(ls);
    }
    // Asks the server (through the tool) to connect here; true when it did.
    bool enable(Tool &t)
    {
        if (t.command("zpxAsyncNotifyEnable 127.0.0.1 " + std::to_string(port)) != 0)
            return false;
        s = accept(ls, nullptr, nullptr);
        struct timeval tv = {10, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return s >= 0;
    }
    // What arrived until `text` is in it (or the time-out).
    std::string readUntil(const std::string &text)
    {
        std::string got;
        char buf[512];
        while (got.find(text) == std::string::npos) {
            ssize_t k = recv(s, buf, sizeof buf, 0);
            if (k <= 0)
                break;
            got.append(buf, (size_t)k);
        }
        return got;
    }
};

inline uint32_t be32(const std::string &b, size_t off = 0)
{
    return (uint32_t)(uint8_t)b[off] << 24 | (uint32_t)(uint8_t)b[off + 1] << 16 |
           (uint32_t)(uint8_t)b[off + 2] << 8 | (uint8_t)b[off + 3];
}

// The address of a symbol of the image (the server tests' own by default).
inline uint32_t symbol(const std::string &name, const std::string &image = targetImage())
{
    return nmSymbol("powerpc-linux-gnu-nm", image, name);
}

// Every test of the server needs the PowerPC image of the simulator.
class Server : public ::testing::Test {
protected:
    Rig rig;
    void SetUp() override
    {
        // setup installs the cross compilers: without one this fails
        ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler (powerpc-linux-gnu-gcc)";
    }
};

// A client of the server that claims another user's uid (AUTH_UNIX), as any
// host that reaches the port could; `from` (a loopback address such as
// 127.0.0.2) makes it come from another address than the server's.
struct ForeignClient {
    CLIENT *clnt = nullptr;
    ForeignClient(const std::string &key, int uid, const char *from = nullptr)
    {
        ZPX_RPC_KEY_PARTS parts{};
        if (zpxRpcKeySplit(key.c_str(), &parts) != 0)
            return;
        struct sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)parts.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sock = RPC_ANYSOCK;
        if (from) {
            sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            struct sockaddr_in src{};
            src.sin_family = AF_INET;
            inet_pton(AF_INET, from, &src.sin_addr);
            if (bind(sock, (struct sockaddr *)&src, sizeof src) != 0 ||
                connect(sock, (struct sockaddr *)&a, sizeof a) != 0) {
                close(sock);
                return;
            }
        }
        clnt = clnttcp_create(&a, parts.program, parts.version, &sock, 0, 0);
        if (clnt && from)
            clnt_control(clnt, CLSET_FD_CLOSE, nullptr);
        if (clnt)
            clnt->cl_auth = authunix_create(const_cast<char *>("elsewhere"), uid, uid, 0, nullptr);
    }
    ~ForeignClient()
    {
        if (clnt) {
            auth_destroy(clnt->cl_auth);
            clnt_destroy(clnt);
        }
    }
    template <class In, class Out> uint32_t call(uint32_t proc, In &in, Out &out)
    {
        const ZPX_PROC_DESC *d = zpxProcDescGet(proc);
        struct timeval tv = {20, 0};
        if (clnt_call(clnt, proc, (xdrproc_t)d->xdrIn, (char *)&in, (xdrproc_t)d->xdrOut,
                      (char *)&out, tv) != RPC_SUCCESS)
            return 0xffffffffu;
        return reinterpret_cast<ZPX_CORE *>(&out)->errCode;
    }
    template <class Out> void release(uint32_t proc, Out &out)
    {
        xdr_free((xdrproc_t)zpxProcDescGet(proc)->xdrOut, (char *)&out);
    }
    uint32_t readCounter()
    {
        ZPX_MSG_MEM_READ_DESC in{};
        in.source = symbol("counter");
        in.numBytes = 4;
        ZPX_MSG_MEM_COPY_DESC out{};
        uint32_t e = call(ZPX_MEM_READ, in, out);
        release(ZPX_MEM_READ, out);
        return e;
    }
    std::string lockMsg()
    {
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_TS_INFO out{};
        std::string m = call(ZPX_TS_INFO_GET, in, out) == 0 && out.lockMsg ? out.lockMsg : "?";
        release(ZPX_TS_INFO_GET, out);
        return m;
    }
};


}  // namespace brokdtest
