// The service engine end to end: a small server built on it (the test
// server program), found through a real registry, reached by the client
// library and by raw RPC clients with chosen credentials.
#include "celvane/wireTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace wiretest;

namespace {

std::string testServer() { return buildBase() + "/host/tests/tsrpcTestServer"; }

// Runs one test server process and keeps the key it printed, from which raw clients learn port,
// program and version.
struct TestServer {
    std::unique_ptr<Process> proc;
    std::string key;
    // The arguments become program, name, then the extras. The registry's settings go in first,
    // and a map's insert keeps what is there, so env can add variables but not replace those.
    bool start(int registryPort, const std::string &name, std::vector<std::string> extra = {},
               std::map<std::string, std::string> env = {})
    {
        std::vector<std::string> argv = {testServer(), name};
        argv.insert(argv.end(), extra.begin(), extra.end());
        Process::Options o;
        o.env = registryEnv(registryPort);
        o.env.insert(env.begin(), env.end());
        proc = std::make_unique<Process>("tsrpcTestServer", argv, o);
        proc->start();
        // The key is cut out of the log only after this line, so the server has to print it before
        // "ready".
        if (!proc->waitForLine("ready", milliseconds(20000)))
            return false;
        std::string log = proc->log();
        size_t k = log.find("key ");
        // Takes the text between "key " and the end of its line: for "key abc" at k = 0 the
        // newline is at 7, so 7 - 0 - 4 = 3 characters from position 4.
        key = log.substr(k + 4, log.find('\n', k) - k - 4);
        return true;
    }
};

// A raw RPC client on a server key with a credential of our choice.
struct RawClient {
    CLIENT *clnt = nullptr;
    // Takes over auth once the client exists: the destructor releases it. The checks are EXPECTs
    // because a constructor cannot use ASSERT, so clnt may stay null after a failure.
    RawClient(const std::string &key, AUTH *auth)
    {
        ZPX_RPC_KEY_PARTS p;
        EXPECT_EQ(zpxRpcKeySplit(key.c_str(), &p), 0);
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(p.port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sock = RPC_ANYSOCK;
        clnt = clnttcp_create(&a, p.program, p.version, &sock, 0, 0);
        EXPECT_NE(clnt, nullptr);
        if (clnt)
            clnt->cl_auth = auth;
    }
    // The credential is reached through the client handle, so it has to go first.
    ~RawClient()
    {
        if (clnt) {
            auth_destroy(clnt->cl_auth);
            clnt_destroy(clnt);
        }
    }
    // Returns the RPC status alone; a refusal by the service itself arrives as RPC_SUCCESS with an
    // errCode in the reply. in and out must be the record types that the procedure's descriptor
    // names, or a tool id and a plain result where it has none.
    enum clnt_stat call(uint32_t proc, void *in, void *out)
    {
        const ZPX_PROC_DESC *d = zpxProcDescGet(proc);
        ZPX_XDR_RTN xin = d ? d->xdrIn : reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_TOOL_ID);
        ZPX_XDR_RTN xout = d ? d->xdrOut : reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_RESULT);
        struct timeval tv = {10, 0};
        return clnt_call(clnt, proc, reinterpret_cast<xdrproc_t>(xin), static_cast<char *>(in),
                         reinterpret_cast<xdrproc_t>(xout), static_cast<char *>(out), tv);
    }
    // errCode of a memory read of 4 bytes (0 when it went through)
    uint32_t memReadErr()
    {
        ZPX_MSG_MEM_READ_DESC in{};
        in.numBytes = 4;
        ZPX_MSG_MEM_COPY_DESC out{};
        EXPECT_EQ(call(ZPX_MEM_READ, &in, &out), RPC_SUCCESS);
        uint32_t e = out.zpxCore.errCode;
        // Releases what the decoder allocated inside out; the record itself is on the stack.
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_MEM_COPY_DESC), reinterpret_cast<char *>(&out));
        return e;
    }
    // The lock time travels in lockType. With 0 the lock has no timer and stays until unlock, as
    // the timed lock test relies on.
    uint32_t lock(uint32_t seconds)
    {
        ZPX_MSG_TS_LOCK in{};
        in.lockType = seconds;
        ZPX_MSG_RESULT out{};
        EXPECT_EQ(call(ZPX_TS_LOCK, &in, &out), RPC_SUCCESS);
        return out.zpxCore.errCode;
    }
    uint32_t unlock()
    {
        ZPX_MSG_TS_UNLOCK in{};
        ZPX_MSG_RESULT out{};
        EXPECT_EQ(call(ZPX_TS_UNLOCK, &in, &out), RPC_SUCCESS);
        return out.zpxCore.errCode;
    }
};

bool_t xdrNone(XDR *, void *) { return TRUE; }

// The uid doubles as group id and there are no further groups. The handle is meant for a
// RawClient, which destroys it.
AUTH *asUser(int uid) { return authunix_create(const_cast<char *>("testhost"), uid, uid, 0, nullptr); }

// Members are destroyed in reverse order, so the server goes before the registry it is entered in.
// TearDown runs ahead of both and closes the client handle while they are still up.
class Engine : public ::testing::Test {
protected:
    RegistryDaemon reg;
    TestServer srv;
    HZPX h = nullptr;
    // The registry must be up first, because the server is started with its port. Anything placed
    // in reg.env has to be there before this call.
    void startAll(std::vector<std::string> regArgs = {}, std::vector<std::string> srvArgs = {},
                  std::map<std::string, std::string> srvEnv = {})
    {
        ASSERT_TRUE(reg.start(regArgs));
        ASSERT_TRUE(srv.start(reg.port, "ts1", srvArgs, srvEnv));
        ASSERT_EQ(zpxInitialize(&h), 0);
    }
    void TearDown() override
    {
        // h is still null when startAll gave up before zpxInitialize.
        if (h)
            zpxTerminate(h);
    }
};

TEST_F(Engine, ToolAttachesByNameAndExchanges)
{
    startAll();
    ASSERT_EQ(zpxToolAttach(h, "ts1", "tester"), 0) << zpxErrMsgGet(h);
    EXPECT_STREQ(zpxTargetNameGet(h), "ts1");
    EXPECT_STREQ(zpxToolNameGet(h), "tester");
    // The first tool of a fresh server gets id 1. The same number sits in the handle's message
    // core, which is copied into the request below and comes back in the reply.
    EXPECT_EQ(zpxToolIdGet(h), 1u);
    EXPECT_EQ(zpxMsgCoreGet(h)->objId, 1u);
    HEXCHANGE ex = zpxExchangeHandleGet(h);

    ZPX_MSG_MEM_READ_DESC rd{};
    rd.zpxCore = *zpxMsgCoreGet(h);
    rd.source = 0x1f0;
    rd.destination = 0xabc;
    rd.numBytes = 300;
    ZPX_MSG_MEM_COPY_DESC copy{};
    ASSERT_EQ(zpxExchange(ex, ZPX_MEM_READ, &rd, &copy), 0) << zpxErrCodeMsg(zpxExchangeErrGet(ex));
    ASSERT_EQ(copy.numBytes, 300u);
    EXPECT_EQ(copy.destination, 0xabcu);
    EXPECT_EQ(copy.zpxCore.objId, 1u);
    // The expected byte is the low byte of its address: 0xf0 for i = 0, and 0x00 for i = 16
    // (address 0x200). 300 bytes run through all 256 values, so a shifted or cut block shows.
    for (uint32_t i = 0; i < 300; i++)
        ASSERT_EQ(uint8_t(copy.source[i]), uint8_t((0x1f0 + i) & 0xff)) << i;
    zpxExchangeFree(ex, ZPX_MEM_READ, &copy);

    // a write travels through the allocating decoder
    std::string data(1000, '\x03');
    ZPX_MSG_MEM_COPY_DESC wr{};
    wr.source = data.data();
    wr.numBytes = uint32_t(data.size());
    ZPX_MSG_RESULT res{};
    ASSERT_EQ(zpxExchange(ex, ZPX_MEM_WRITE, &wr, &res), 0);
    // 1000 bytes of value 3 add up to 3000, so a lost or altered byte would change the answer.
    EXPECT_EQ(res.val.value.v_uint32, 3000u);

    // a reply string and a tool chain that the server allocated and released
    ZPX_MSG_PARAM cmd{};
    cmd.param.valueType = V_PCHAR;
    cmd.param.value.v_pchar = const_cast<char *>("hello");
    ASSERT_EQ(zpxExchange(ex, ZPX_COMMAND_SEND, &cmd, &res), 0);
    EXPECT_STREQ(res.val.value.v_pchar, "echo:hello");
    // The string belongs to the decoded reply and is released with the procedure's own descriptor.
    zpxExchangeFree(ex, ZPX_COMMAND_SEND, &res);
    ZPX_MSG_TOOL_ID id{};
    ZPX_MSG_TS_INFO info{};
    ASSERT_EQ(zpxExchange(ex, ZPX_TS_INFO_GET, &id, &info), 0);
    ASSERT_NE(info.toolList, nullptr);
    EXPECT_STREQ(info.toolList->toolName, "listed");
    zpxExchangeFree(ex, ZPX_TS_INFO_GET, &info);

    // records the routines need must be there
    EXPECT_NE(zpxExchange(ex, ZPX_TS_INFO_GET, &id, nullptr), 0);
    EXPECT_EQ(zpxExchangeErrGet(ex), uint32_t(ZPX_ERR_EXCHANGE_INVALID_ARG));

    // time-out control
    uint32_t ms = 0;
    EXPECT_EQ(zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_GET, &ms), 0);
    EXPECT_EQ(ms, 10000u);
    ms = 2500;
    EXPECT_EQ(zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_SET, &ms), 0);
    // Zeroed so that the 2500 checked below must come from the exchange and not from the value
    // just passed in.
    ms = 0;
    zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_GET, &ms);
    EXPECT_EQ(ms, 2500u);

    // a procedure the server has no slot for
    ZPX_MSG_TOOL_ID tid{};
    ZPX_MSG_RESULT r2{};
    EXPECT_NE(zpxExchangeRaw(ex, 123, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_TOOL_ID), &tid,
                             reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_RESULT), &r2), 0);
    // RPC-level failures show up in the exchange's error as the plain RPC status number.
    EXPECT_EQ(zpxExchangeErrGet(ex), uint32_t(RPC_PROCUNAVAIL));
    EXPECT_TRUE(srv.proc->waitForLine("Invalid RPC request (123)"));
    EXPECT_EQ(zpxToolDetach(h), 0);

    // unknown server names
    EXPECT_NE(zpxToolAttach(h, "nosuch", "tester"), 0);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_API_SERVER_NOT_FOUND));
}

TEST_F(Engine, CredentialsUsersAndAttachState)
{
    // The directory object must outlive the server's use of the file, and the file must exist
    // before the server starts.
    TempDir d;
    startAll({}, {"-users", d.write("users", "1234\n")});
    // Attaching succeeds for all three, the stranger included; the user list is felt only at the
    // memory read. Uid 0 passes although the file does not list it.
    struct Case {
        const char *who;
        AUTH *auth;
        uint32_t attachErr, memErr;
    } cases[] = {
        {"authorised user", asUser(1234), 0, 0},
        {"stranger", asUser(24242), 0, ZPX_ERR_SVR_ACCESS_DENIED},
        {"root", asUser(0), 0, 0},
    };
    for (auto &c : cases) {
        RawClient cl(srv.key, c.auth);
        ZPX_MSG_TOOL_DESC in{}, out{};
        in.toolDesc.toolName = const_cast<char *>("raw");
        ASSERT_EQ(cl.call(ZPX_TOOL_ATTACH, &in, &out), RPC_SUCCESS) << c.who;
        EXPECT_EQ(out.zpxCore.errCode, c.attachErr) << c.who;
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_TOOL_DESC), reinterpret_cast<char *>(&out));
        EXPECT_EQ(cl.memReadErr(), c.memErr) << c.who;
    }
    EXPECT_TRUE(srv.proc->waitForLine("Target Server access attempt by unknown user (uid = 24242)"));

    // even the exempt procedures need AUTH_UNIX
    RawClient none(srv.key, authnone_create());
    ZPX_MSG_TOOL_DESC in{}, out{};
    // Without AUTH_UNIX the call is turned down by RPC itself, so there is no reply record with an
    // errCode, unlike the stranger's case above.
    EXPECT_EQ(none.call(ZPX_TOOL_ATTACH, &in, &out), RPC_AUTHERROR);
    EXPECT_TRUE(srv.proc->waitForLine("Authorization not AUTH_UNIX"));
    // the null procedure needs nothing
    struct timeval tv = {5, 0};
    // Made directly rather than through call(), which would send a tool id for a procedure without
    // a descriptor; here nothing is sent or decoded.
    EXPECT_EQ(clnt_call(none.clnt, NULLPROC, reinterpret_cast<xdrproc_t>(xdrNone), nullptr,
                        reinterpret_cast<xdrproc_t>(xdrNone), nullptr, tv),
              RPC_SUCCESS);
}

TEST_F(Engine, DetachedTargetRefusesAllButTheToolProcedures)
{
    startAll({}, {"-detached"});
    // Root passes the user check, so the refusal below can only stem from the target's state.
    RawClient cl(srv.key, asUser(0));
    ZPX_MSG_TOOL_DESC in{}, out{};
    ASSERT_EQ(cl.call(ZPX_TOOL_ATTACH, &in, &out), RPC_SUCCESS);
    EXPECT_EQ(out.zpxCore.errCode, 0u);
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_TOOL_DESC), reinterpret_cast<char *>(&out));
    EXPECT_EQ(cl.memReadErr(), uint32_t(ZPX_ERR_SVR_TARGET_NOT_ATTACHED));
}

TEST_F(Engine, TimedLockClearsOnlyTheLockItSet)
{
    TempDir d;
    // Both users are on the list, so any denial in this test comes from the lock and not from the
    // list.
    startAll({}, {"-users", d.write("users", "23450\n1234\n")});
    RawClient a(srv.key, asUser(23450)), b(srv.key, asUser(1234));

    // a timed lock ends by itself
    EXPECT_EQ(a.lock(1), 0u);
    EXPECT_EQ(b.memReadErr(), uint32_t(ZPX_ERR_SVR_ACCESS_DENIED));
    EXPECT_TRUE(srv.proc->waitForLine("Target Server locked by unknown user (uid = 23450)"));
    EXPECT_EQ(a.memReadErr(), 0u);
    // 2.5 s leaves a wide margin after the one-second lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(b.memReadErr(), 0u);

    // a lock taken again after the timed one must outlive the old timer
    EXPECT_EQ(a.lock(2), 0u);
    EXPECT_EQ(a.unlock(), 0u);
    EXPECT_EQ(a.lock(0), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(b.memReadErr(), uint32_t(ZPX_ERR_SVR_ACCESS_DENIED));
    RawClient root(srv.key, asUser(0));
    EXPECT_EQ(root.memReadErr(), 0u);   // root passes any lock
    EXPECT_EQ(a.unlock(), 0u);
    EXPECT_EQ(b.memReadErr(), 0u);
}

TEST_F(Engine, ConnectionsAreServedInParallelWithoutMixedReplies)
{
    startAll();
    // 16 threads with 150 reads each make 2400 calls; each thread has its own handle and thus its
    // own connection.
    const int nThreads = 16, nCalls = 150;
    std::atomic<int> bad{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < nThreads; t++)
        ts.emplace_back([&, t] {
            HZPX th;
            zpxInitialize(&th);
            if (zpxToolAttach(th, "ts1", "worker") != 0) {
                bad++;
                zpxTerminate(th);
                return;
            }
            HEXCHANGE ex = zpxExchangeHandleGet(th);
            for (int i = 0; i < nCalls; i++) {
                ZPX_MSG_MEM_READ_DESC rd{};
                rd.source = uint32_t(t * 1000 + i);
                // A tag no other call has: thread 3, call 5 sends 0x30005. The server returns it
                // unchanged, so a reply that belongs to another call is caught here even if its
                // data byte happens to match.
                rd.destination = uint32_t(t << 16 | i);
                rd.numBytes = 8;
                ZPX_MSG_MEM_COPY_DESC c{};
                // The order matters: c.source is looked at only when the exchange worked and the
                // tag is right, as c is otherwise still empty or someone else's.
                if (zpxExchange(ex, ZPX_MEM_READ, &rd, &c) != 0 || c.destination != rd.destination ||
                    uint8_t(c.source[0]) != uint8_t(rd.source & 0xff))
                    bad++;
                zpxExchangeFree(ex, ZPX_MEM_READ, &c);
            }
            zpxTerminate(th);
        });
    // a connection that sends garbage dies alone
    int g = connectTo(std::stoi(srv.key.substr(srv.key.rfind('/') + 1)));
    ASSERT_GE(g, 0);
    // Read as a record mark, the first four bytes announce a fragment of 0x7f7f7f7f (2139062143)
    // bytes that is not the last one.
    std::string junk(100, '\x7f');
    // The server may already have closed the connection; MSG_NOSIGNAL turns that into an error
    // return instead of a SIGPIPE that would end the test program.
    send(g, junk.data(), junk.size(), MSG_NOSIGNAL);
    for (auto &t : ts)
        t.join();
    close(g);
    EXPECT_EQ(bad.load(), 0);
}

// The test server reports its live connection threads in the information
// reply: idle connections keep theirs, and closing them ends them.
TEST_F(Engine, IdleConnectionsKeepTheirThreadsUntilClosed)
{
    startAll();
    RawClient cl(srv.key, asUser(0));
    // The question travels over cl's own connection, which is therefore in the count: 1 when
    // alone, 6 with five idle ones.
    auto threads = [&] {
        ZPX_MSG_TOOL_ID id{};
        ZPX_MSG_TS_INFO info{};
        EXPECT_EQ(cl.call(ZPX_TS_INFO_GET, &id, &info), RPC_SUCCESS);
        // The count arrives in pReserved and is copied out before the record is released.
        uint32_t n = info.pReserved;
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_TS_INFO), reinterpret_cast<char *>(&info));
        return n;
    };
    EXPECT_EQ(threads(), 1u);
    int port = std::stoi(srv.key.substr(srv.key.rfind('/') + 1));
    std::vector<int> idle;
    for (int i = 0; i < 5; i++)
        idle.push_back(connectTo(port));
    // connect() returns as soon as the kernel has queued the connection, and a close is noticed
    // later still, so the count is polled: up to 500 rounds of 20 ms, about 10 s. The last count
    // is returned, so a failed check prints it.
    auto until = [&](uint32_t want) {
        for (int i = 0; i < 500 && threads() != want; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return threads();
    };
    EXPECT_EQ(until(6), 6u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(threads(), 6u);   // no time-out ends them
    for (int s : idle)
        close(s);
    // connThread lowers connCount before it waits in the pool, so a count taken there falls even
    // while the thread lives on for another connection.
    EXPECT_EQ(until(1), 1u);
}

TEST_F(Engine, HostileRecordsGetRpcErrorsOnTheirOwnConnection)
{
    startAll();
    int port = std::stoi(srv.key.substr(srv.key.rfind('/') + 1));
    ZPX_RPC_KEY_PARTS k;
    ASSERT_EQ(zpxRpcKeySplit(srv.key.c_str(), &k), 0);
    int s = connectTo(port);
    ASSERT_GE(s, 0);
    // AUTH_UNIX credential of root, empty machine name, no groups
    auto header = [&](uint32_t xid, uint32_t proc) {
        Words w;
        // After the call header come flavour 1 and a 20-byte credential, that is five zero words:
        // stamp, name length, uid, gid and group count. The last two zeros are the empty verifier.
        w << xid << 0 << 2 << k.program << 1 << proc << 1 << 20 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
        return w;
    };
    // stat is the accept status of the reply: 4 means arguments that could not be decoded, 3 a
    // procedure that is not available. The first case claims a string of 0x7fffffff bytes and
    // sends none of them.
    struct Case {
        const char *what;
        Words call;
        int stat;
    } cases[] = {
        {"oversized string", header(1, ZPX_COMMAND_SEND) << 0 << 0 << 0 << V_PCHAR << 1 << 0x7fffffff, 4},
        {"record cut inside the request", header(2, ZPX_MEM_READ) << 0 << 0, 4},
        {"procedure without a slot", header(3, 123), 3},
        {"procedure beyond the table", header(4, 501), 3},
    };
    // All cases share one socket, so each reply also proves that the bad record before it left the
    // stream in step.
    for (auto &c : cases) {
        std::string rec = c.call.bytes();
        ASSERT_EQ(send(s, rec.data(), rec.size(), MSG_NOSIGNAL), ssize_t(rec.size())) << c.what;
        EXPECT_EQ(acceptStat(readReply(s)), c.stat) << c.what;
    }
    EXPECT_TRUE(srv.proc->waitForLine("Invalid RPC request (501)"));
    close(s);
    // everyone else is served as before
    ASSERT_EQ(zpxToolAttach(h, "ts1", "after"), 0) << zpxErrMsgGet(h);
}

TEST_F(Engine, TableLimitsAndTheUserServiceLibrary)
{
    startAll({}, {}, {{"ZORVAN_PLUGIN_PATH", buildBase() + "/host/tests/usrsvc"}});
    // Each refused addition comes back as -1 with its error code. 501 is also the number that the
    // hostile record test uses as beyond the table.
    EXPECT_TRUE(srv.proc->waitForLine("add501 -1 0x1000b"));
    EXPECT_TRUE(srv.proc->waitForLine("addNull -1 0x1000b"));
    EXPECT_TRUE(srv.proc->waitForLine("ZPX service table overflow."));
    ASSERT_EQ(zpxToolAttach(h, "ts1", "tester"), 0) << zpxErrMsgGet(h);
    HEXCHANGE ex = zpxExchangeHandleGet(h);
    // a procedure the library added, and one it replaced
    ZPX_MSG_PARAM in{};
    in.param.valueType = V_UINT32;
    in.param.value.v_uint32 = 21;
    ZPX_MSG_RESULT out{};
    // Sent raw because the caller names the XDR routines itself; 21 has to come back doubled as
    // 42.
    ASSERT_EQ(zpxExchangeRaw(ex, ZPX_USER_SVC_FIRST, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in,
                             reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_RESULT), &out),
              0);
    EXPECT_EQ(out.val.value.v_uint32, 42u);
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>("hi");
    ASSERT_EQ(zpxExchange(ex, ZPX_COMMAND_SEND, &in, &out), 0);
    // The built-in routine would answer "echo:hi", as the first test shows, so the prefix tells
    // which one ran.
    EXPECT_STREQ(out.val.value.v_pchar, "user:hi");
    zpxExchangeFree(ex, ZPX_COMMAND_SEND, &out);
}

TEST_F(Engine, AgentBusyAnswerEndsTheServerAfterTheReply)
{
    startAll();
    RawClient cl(srv.key, asUser(0));
    ZPX_MSG_PARAM in{};
    ZPX_MSG_RESULT out{};
    // The error is in the record while the call itself succeeds: the server must send its answer
    // before it goes down.
    ASSERT_EQ(cl.call(ZPX_AGENT_MODE_SET, &in, &out), RPC_SUCCESS);
    EXPECT_EQ(out.zpxCore.errCode, uint32_t(ZPX_ERR_AGENT_CONNECTION_BUSY));
    int status = srv.proc->wait(milliseconds(20000));
    // A normal exit with status 0 is required; death by a signal fails here. The log can then be
    // searched at once, as the process has ended.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(srv.proc->log().find("Target Server exiting"), std::string::npos);
}

TEST_F(Engine, OneAnsweredPingClearsTheFailureRun)
{
    reg.env["ZORVAN_REGISTRY_SVR_CONNECT_TIMEOUT"] = "1";
    startAll({"-pd", "1", "-pn", "2"});
    // a stopped server takes the connection and never answers
    srv.proc->signal(SIGSTOP);
    // Failure one of a run. The stopped process accepts nothing, but the kernel still completes
    // the connection, so it is the missing answer that counts.
    EXPECT_EQ(zpxInfoGet(h, "ts1"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_DOESNT_RESPOND));
    srv.proc->signal(SIGCONT);
    // The answered ping in the middle. Without it the sequence is that of
    // RegistryDropsASilentServerAfterTheAllowedPings, which ends in ZPX_ERR_SVR_IS_DEAD.
    ZPX_SVR_DESC *d = zpxInfoGet(h, "ts1");
    ASSERT_NE(d, nullptr) << zpxErrMsgGet(h);
    srv.proc->signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    // had the run not been cleared, this would be the second failure of a
    // run longer than the allowed period
    EXPECT_EQ(zpxInfoGet(h, "ts1"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_DOESNT_RESPOND));
    srv.proc->signal(SIGCONT);
    EXPECT_EQ(reg.proc->log().find("is dead"), std::string::npos);
}

// A server killed outright leaves its port refusing: its tools learn it
// from their next exchange, and the registry drops it the first time it
// is looked up, so that nobody is handed its address again.
TEST_F(Engine, RegistryDropsAKilledServerAtItsFirstLookUp)
{
    startAll();
    ZPX_SVR_DESC *d = zpxInfoGet(h, "ts1");
    ASSERT_NE(d, nullptr) << zpxErrMsgGet(h);
    EXPECT_STREQ(d->dornType, "brokd");
    // A second handle, attached before the kill, so that an open connection meets the server's
    // death while h only asks the registry.
    HZPX tool;
    ASSERT_EQ(zpxInitialize(&tool), 0);
    ASSERT_EQ(zpxToolAttach(tool, "ts1", "victim"), 0);
    // Signal 9 cannot be caught, so the server has no chance to sign off from the registry.
    srv.proc->stop(9);
    // a tool whose server died learns it from its next exchange
    ZPX_MSG_TOOL_ID id{};
    ZPX_MSG_TS_INFO info{};
    EXPECT_NE(zpxExchange(zpxExchangeHandleGet(tool), ZPX_TS_INFO_GET, &id, &info), 0);
    EXPECT_EQ(zpxExchangeErrGet(zpxExchangeHandleGet(tool)), uint32_t(ZPX_ERR_EXCHANGE_TRANSPORT_DISCONNECT));
    zpxTerminate(tool);
    EXPECT_EQ(zpxInfoGet(h, "ts1"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_IS_DEAD));
    EXPECT_TRUE(reg.proc->waitForLine("Target server ts1 is gone"));
    // The look-up before reported a dead server and removed it; now the name itself is unknown,
    // hence the different error.
    EXPECT_EQ(zpxInfoQ(h, "ts1", nullptr, nullptr), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));
}

// A server that takes connections and never answers (stopped here) may
// only be busy: it stays listed until its pings have failed the allowed
// number of times over the dead period.
TEST_F(Engine, RegistryDropsASilentServerAfterTheAllowedPings)
{
    reg.env["ZORVAN_REGISTRY_SVR_CONNECT_TIMEOUT"] = "1";
    startAll({"-pd", "1", "-pn", "2"});
    ZPX_SVR_DESC *d = zpxInfoGet(h, "ts1");
    ASSERT_NE(d, nullptr) << zpxErrMsgGet(h);
    srv.proc->signal(SIGSTOP);
    // first failures: not answering, still listed
    EXPECT_EQ(zpxInfoGet(h, "ts1"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_DOESNT_RESPOND));
    ZPX_SVR_DESC *q = zpxInfoQ(h, "ts1", nullptr, nullptr);
    ASSERT_NE(q, nullptr);   // a query within -pd of the last ping does not ping
    zpxResultFree(h, q);
    // two failures over more than 2 x 1 seconds (whole seconds): dead and gone
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    EXPECT_EQ(zpxInfoGet(h, "ts1"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_IS_DEAD));
    EXPECT_TRUE(reg.proc->waitForLine("Target server ts1 is dead"));
    EXPECT_EQ(zpxInfoQ(h, "ts1", nullptr, nullptr), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));
    srv.proc->signal(SIGCONT);
}

}  // namespace
