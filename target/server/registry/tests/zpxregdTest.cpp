// The registry daemon, end to end: real zpxregd processes on a port of the
// test's own, driven through the client library, raw RPC records, rpcinfo
// and the database files.
#include "celvane/wireTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

using namespace wiretest;

namespace {

struct Entry {
    std::string name, type, key;
};

std::vector<Entry> query(HZPX h, const char *n, const char *t = nullptr, const char *k = nullptr)
{
    std::vector<Entry> out;
    ZPX_SVR_DESC *l = zpxInfoQ(h, n, t, k);
    for (ZPX_SVR_DESC *d = l; d; d = d->next)
        out.push_back({d->dornName, d->dornType, d->dornKey});
    if (l)
        zpxResultFree(h, l);
    return out;
}

std::vector<std::string> names(const std::vector<Entry> &v)
{
    std::vector<std::string> n;
    for (auto &e : v)
        n.push_back(e.name);
    return n;
}

// A socket of `type` listening on a loopback port of its own (answered in
// `port`) that never accepts unless asked; -1 when none could be made.
int loopbackListener(int type, int &port)
{
    int ls = socket(AF_INET, type, 0);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t al = sizeof a;
    if (ls < 0 || bind(ls, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0 || listen(ls, 64) != 0 ||
        getsockname(ls, reinterpret_cast<struct sockaddr *>(&a), &al) != 0) {
        if (ls >= 0)
            close(ls);
        return -1;
    }
    port = ntohs(a.sin_port);
    return ls;
}

class Registry : public ::testing::Test {
protected:
    RegistryDaemon reg;
    HZPX h = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(reg.start());
        ASSERT_EQ(zpxInitialize(&h), 0);
    }
    void TearDown() override
    {
        if (h)
            zpxTerminate(h);
    }
    std::string dbFile() const
    {
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        return reg.dbDir() + "/zpxregd." + host;
    }
};

TEST_F(Registry, RegisterQueryInfoAndUnregister)
{
    ASSERT_NE(zpxRegister(h, "box", "tool", "rpc/a/1.2.3.4/1/1/tcp/1"), nullptr);
    ASSERT_NE(zpxRegister(h, "alpha", "tool", "rpc/a/1.2.3.4/2/1/tcp/2"), nullptr);
    ASSERT_NE(zpxRegister(h, "xeno", "shell", "rpc/b/5.6.7.8/3/1/tcp/3"), nullptr);

    // patterns are unanchored extended expressions; results in name order
    EXPECT_EQ(names(query(h, "o")), (std::vector<std::string>{"box", "xeno"}));
    EXPECT_EQ(names(query(h, nullptr, "^tool$")), (std::vector<std::string>{"alpha", "box"}));
    EXPECT_EQ(names(query(h, nullptr, nullptr, "5\\.6")), (std::vector<std::string>{"xeno"}));
    auto all = query(h, nullptr);
    ASSERT_EQ(all.size(), 4u);   // the daemon's own entry is listed too
    EXPECT_EQ(all[2].name, "xeno");
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const Entry &e) { return e.type == "registry"; }),
              all.end());

    EXPECT_EQ(zpxInfoQ(h, "(", nullptr, nullptr), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_BAD_PATTERN));
    EXPECT_EQ(zpxInfoQ(h, "nomatch", nullptr, nullptr), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));

    ZPX_SVR_DESC *d = zpxInfoGet(h, "alpha");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->dornKey, "rpc/a/1.2.3.4/2/1/tcp/2");
    EXPECT_EQ(zpxResultFree(h, d), 0);
    EXPECT_NE(zpxResultFree(h, d), 0);   // not handed out any more

    // a live name is not taken over
    EXPECT_EQ(zpxRegister(h, "box", "tool", "rpc/c/9.9.9.9/9/1/tcp/9"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_CLASH));

    EXPECT_EQ(zpxUnregister(h, "box"), 0);
    EXPECT_EQ(zpxInfoGet(h, "box"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));
    EXPECT_NE(zpxUnregister(h, "box"), 0);
}

// Only its registrant (or root) takes a live entry away; entries restored
// from the file, whose registrant is unknown, stay open to everyone.
TEST_F(Registry, UnregisterOnlyByTheRegistrant)
{
    auto call = [&](int uid, uint32_t proc, void *in, void *out) {
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(reg.port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sock = RPC_ANYSOCK;
        CLIENT *c = clnttcp_create(&a, ZPXREGD_PROG, 1, &sock, 0, 0);
        EXPECT_NE(c, nullptr);
        c->cl_auth = authunix_create(const_cast<char *>("h"), uid, uid, 0, nullptr);
        const ZPX_PROC_DESC *d = zpxProcDescGet(proc);
        struct timeval tv = {10, 0};
        EXPECT_EQ(clnt_call(c, proc, reinterpret_cast<xdrproc_t>(d->xdrIn), static_cast<char *>(in),
                            reinterpret_cast<xdrproc_t>(d->xdrOut), static_cast<char *>(out), tv),
                  RPC_SUCCESS);
        auth_destroy(c->cl_auth);
        clnt_destroy(c);
    };
    auto reg1 = [&](int uid, const char *name) {
        ZPX_MSG_SVR_DESC in{}, out{};
        in.dornName = const_cast<char *>(name);
        in.dornType = const_cast<char *>("tool");
        in.dornKey = const_cast<char *>("rpc/h/1.2.3.4/1/1/tcp/1");
        call(uid, ZPX_REGISTER, &in, &out);
        EXPECT_EQ(out.zpxCore.errCode, 0u);
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_SVR_DESC), reinterpret_cast<char *>(&out));
    };
    auto unreg = [&](int uid, const char *name) {
        ZPX_MSG_PARAM in{};
        in.param.valueType = V_PCHAR;
        in.param.value.v_pchar = const_cast<char *>(name);
        ZPX_MSG_RESULT out{};
        call(uid, ZPX_UNREGISTER, &in, &out);
        return out.val.value.v_uint32;
    };
    reg1(23450, "alices");
    reg1(23450, "alices2");
    EXPECT_EQ(unreg(24242, "alices"), 0xffffffffu);
    EXPECT_TRUE(reg.proc->waitForLine("Unregistering alices refused to uid 24242"));
    EXPECT_EQ(unreg(23450, "alices"), 0u);
    EXPECT_EQ(unreg(0, "alices2"), 0u);
    // the daemon's own entry is the daemon's
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(unreg(24242, (std::string("zpxregd@") + host).c_str()), 0xffffffffu);

    reg1(23450, "restored");
    reg.stop(15);
    ASSERT_TRUE(reg.start());
    EXPECT_EQ(unreg(24242, "restored"), 0u);
}

TEST_F(Registry, GeneratedNamesAndVerticalTabs)
{
    ZPX_SVR_DESC *a = zpxRegister(h, nullptr, nullptr, nullptr);
    ZPX_SVR_DESC *b = zpxRegister(h, nullptr, nullptr, nullptr);
    ZPX_SVR_DESC *c = zpxRegister(h, nullptr, "brokd", "rpc/x/127.0.0.1/1/1/tcp/1");
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->dornName, "unspecified1");
    EXPECT_STREQ(a->dornType, "unspecified");
    EXPECT_STREQ(b->dornName, "unspecified2");
    EXPECT_STREQ(c->dornName, "brokd3");   // one counter for every type
    ZPX_SVR_DESC *v = zpxRegister(h, "tab\vname", "t\vy", "k\vey");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->dornName, "tab name");
    EXPECT_STREQ(v->dornType, "t y");
    EXPECT_STREQ(v->dornKey, "k ey");
}

TEST_F(Registry, RestartRestoresEntriesFromSafeFiles)
{
    const std::string longKey = "rpc/h/1.2.3.4/7/1/tcp/" + std::string(512 - 22, '9');
    ASSERT_NE(zpxRegister(h, "o'brien \"quoted\"", "tool", "rpc/h/1.2.3.4/5/1/tcp/5"), nullptr);
    ASSERT_NE(zpxRegister(h, "long", "tool", longKey.c_str()), nullptr);
    ASSERT_NE(zpxRegister(h, "gone", "tool", "rpc/h/1.2.3.4/6/1/tcp/6"), nullptr);
    ASSERT_EQ(zpxUnregister(h, "gone"), 0);

    // every change is journaled before it is answered: a kill loses nothing
    reg.stop(9);
    ASSERT_TRUE(reg.start());
    auto all = query(h, nullptr, "tool");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "long");
    EXPECT_EQ(all[0].key, longKey);
    EXPECT_EQ(all[1].name, "o'brien \"quoted\"");
    EXPECT_FALSE(reg.proc->log().find("Can not restore item") != std::string::npos);
    EXPECT_NE(access((dbFile() + ".restore").c_str(), F_OK), 0);
    // the restore folded the journal into the file
    EXPECT_EQ(readFile(dbFile()), "long\vtool\v" + longKey + "\n" +
                                      "o'brien \"quoted\"\vtool\vrpc/h/1.2.3.4/5/1/tcp/5\n");
    EXPECT_EQ(readFile(dbFile() + ".journal"), "");
    for (const std::string &f : {dbFile(), dbFile() + ".journal"}) {
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << f;
    }
    struct stat st;
    ASSERT_EQ(stat(reg.dbDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    // a clean stop saves as well, and the next start has them again
    reg.stop(15);
    ASSERT_TRUE(reg.start());
    EXPECT_EQ(query(h, nullptr, "tool").size(), 2u);
}

// A registration is acknowledged only once it is on disk, and costs the
// same whatever the table holds: the journal takes each change, and is
// folded into the file only once it outgrows the table.  A daemon killed
// right after an acknowledgement finds every entry at its next start,
// across a fold and with removals and replacements in the journal.
TEST_F(Registry, KilledRightAfterARegistrationLosesNothing)
{
    const int n = 300;   // past the journal's first fold
    for (int i = 0; i < n; i++) {
        std::string name = "svc" + std::to_string(1000 + i);
        ASSERT_NE(zpxRegister(h, name.c_str(), "tool", ("k" + std::to_string(i)).c_str()), nullptr);
    }
    ASSERT_EQ(zpxUnregister(h, "svc1000"), 0);
    ASSERT_EQ(zpxUnregister(h, "svc1001"), 0);
    ASSERT_NE(zpxRegister(h, "svc1001", "tool", "again"), nullptr);
    ASSERT_NE(zpxRegister(h, "last", "tool", "k-last"), nullptr);
    reg.stop(9);   // right after the last reply

    ASSERT_TRUE(reg.start());
    auto all = query(h, nullptr, "^tool$");
    ASSERT_EQ(all.size(), size_t(n));
    EXPECT_EQ(all.front().name, "last");
    EXPECT_EQ(all[1].name, "svc1001");
    EXPECT_EQ(all[1].key, "again");
    EXPECT_EQ(all.back().name, "svc" + std::to_string(1000 + n - 1));
}

// A name, type or key past its bound is refused with the bad-field code, and
// the table holds at most -maxEntries entries (its own included): past
// that a registration gets ZPX_ERR_REGISTRY_FULL, while replacing an
// entry or registering after a removal still works.
TEST_F(Registry, FieldsAndEntriesAreBounded)
{
    struct Case {
        std::string name, type, key;
        bool accepted;
    } cases[] = {{std::string(256, 'n'), "tool", "k", true},
                 {std::string(257, 'n'), "tool", "k", false},
                 {std::string(100000, 'n'), "tool", "k", false},
                 {"t256", std::string(256, 't'), "k", true},
                 {"t257", std::string(257, 't'), "k", false},
                 {"k512", "tool", std::string(512, 'k'), true},
                 {"k513", "tool", std::string(513, 'k'), false}};
    for (auto &c : cases) {
        ZPX_SVR_DESC *d = zpxRegister(h, c.name.c_str(), c.type.c_str(), c.key.c_str());
        EXPECT_EQ(d != nullptr, c.accepted) << c.name.substr(0, 8) << " " << c.name.size();
        if (!c.accepted) {
            EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_BAD_FIELD)) << c.name.substr(0, 8);
        }
    }

    reg.stop(15);
    ASSERT_TRUE(reg.start({"-maxEntries", "6"}));   // 3 restored, the own entry: room for 2
    ASSERT_EQ(query(h, nullptr).size(), 4u);
    ASSERT_NE(zpxRegister(h, "a", "tool", "k"), nullptr);
    ASSERT_NE(zpxRegister(h, "b", "tool", "k"), nullptr);
    EXPECT_EQ(zpxRegister(h, "c", "tool", "k"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_FULL));
    EXPECT_STREQ(zpxErrName(ZPX_ERR_REGISTRY_FULL), "ZPX_ERR_REGISTRY_FULL");
    ASSERT_EQ(zpxUnregister(h, "a"), 0);
    EXPECT_NE(zpxRegister(h, "c", "tool", "k"), nullptr);
    EXPECT_EQ(query(h, nullptr).size(), 6u);
}

TEST_F(Registry, LeftoverTempFileWinsAndBadLinesAreKept)
{
    reg.stop(9);
    std::ofstream(dbFile()) << "fromdb\vtool\vrpc/h/1.2.3.4/1/1/tcp/1\n";
    std::ofstream(dbFile() + ".temp") << "fromtemp\vtool\vrpc/h/1.2.3.4/2/1/tcp/2\n"
                                      << "broken line without tabs\n";
    ASSERT_TRUE(reg.start());
    EXPECT_EQ(names(query(h, nullptr, "tool")), (std::vector<std::string>{"fromtemp"}));
    EXPECT_TRUE(reg.proc->waitForLine("Can not restore item broken line without tabs"));
    EXPECT_NE(access((dbFile() + ".temp").c_str(), F_OK), 0);
    // the restore copy stays behind for the user to look at
    EXPECT_NE(readFile(dbFile() + ".restore").find("broken line"), std::string::npos);
}

TEST_F(Registry, RestoreDropsSilentServicesOfThisHostOnly)
{
    auto own = query(h, nullptr, "^registry$");
    ASSERT_EQ(own.size(), 1u);
    ZPX_RPC_KEY_PARTS k;
    ASSERT_EQ(zpxRpcKeySplit(own[0].key.c_str(), &k), 0);
    reg.stop(9);
    int deadPort = freeTcpPort();
    std::ofstream(dbFile()) << "here\vbrokd\vrpc/h/" << k.address << "/1073741825/1/tcp/" << deadPort
                            << "\n"
                            << "there\vbrokd\vrpc/far/192.0.2.1/1073741825/1/tcp/" << deadPort << "\n";
    reg.env["ZORVAN_REGISTRY_SVR_CONNECT_TIMEOUT"] = "1";
    ASSERT_TRUE(reg.start());
    EXPECT_EQ(names(query(h, nullptr, "brokd")), (std::vector<std::string>{"there"}));
    EXPECT_EQ(readFile(dbFile()), "there\vbrokd\vrpc/far/192.0.2.1/1073741825/1/tcp/" +
                                      std::to_string(deadPort) + "\n");
}

// A daemon killed while it restores finds every entry at its next start.
// The restore pings each entry; a listener that takes connections and never
// answers makes every ping last its whole time-out, which leaves the time
// to kill the daemon half-way.
TEST_F(Registry, KilledDuringRestoreLosesNothing)
{
    reg.stop(9);
    int squatter = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.2");   // another "host" than ours
    ASSERT_EQ(bind(squatter, reinterpret_cast<struct sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(squatter, 16), 0);
    socklen_t len = sizeof a;
    getsockname(squatter, reinterpret_cast<struct sockaddr *>(&a), &len);
    std::string lines;
    for (int i = 0; i < 6; i++)
        lines += "slow" + std::to_string(i) + "\vtool\vrpc/other/127.0.0.2/1073741825/1/tcp/" +
                 std::to_string(ntohs(a.sin_port)) + "\n";
    std::ofstream(dbFile()) << lines;

    reg.env["ZORVAN_REGISTRY_SVR_CONNECT_TIMEOUT"] = "1";
    reg.proc = reg.make({});
    reg.proc->start();
    ASSERT_TRUE(reg.proc->waitForLine("restoring data base from file"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(reg.proc->log().find("Installing"), std::string::npos) << "restore ended too soon";
    reg.stop(9);
    close(squatter);   // the next restore's pings fail at once

    ASSERT_TRUE(reg.start());
    EXPECT_EQ(query(h, "^slow").size(), 6u);
    EXPECT_EQ(readFile(dbFile()), lines);
}

TEST_F(Registry, SecondDaemonOnTheSamePortIsRefused)
{
    auto second = reg.make({});
    second->start();
    int status = second->wait(milliseconds(20000));
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_NE(second->log().find("Celvane Registry daemon already running on host 127.0.0.1"),
              std::string::npos);
    // the first one still serves
    EXPECT_NE(zpxRegister(h, "still", "tool", "rpc/h/1.2.3.4/1/1/tcp/1"), nullptr);
}

TEST_F(Registry, GarbageAndHostileRecordsGetErrorsAndTheDaemonKeepsServing)
{
    // an oversized string in a register call: the decode error goes back
    int s = connectTo(reg.port);
    ASSERT_GE(s, 0);
    Words big = callHeader(7, ZPXREGD_PROG, 1, ZPX_REGISTER);
    big << 0 << 0 << 0 << 1 << 0x7fffffff;
    std::string rec = big.bytes();
    ASSERT_EQ(send(s, rec.data(), rec.size(), 0), ssize_t(rec.size()));
    auto r = readReply(s);
    EXPECT_EQ(acceptStat(r), 4);   // GARBAGE_ARGS
    // an unknown procedure on the same connection
    rec = callHeader(8, ZPXREGD_PROG, 1, 205).bytes();
    ASSERT_EQ(send(s, rec.data(), rec.size(), 0), ssize_t(rec.size()));
    r = readReply(s);
    EXPECT_EQ(acceptStat(r), 3);   // PROC_UNAVAIL
    close(s);
    EXPECT_TRUE(reg.proc->waitForLine("Unknown registry request (205)."));

    // plain garbage, and a record cut short by a closing peer
    for (std::string junk : {std::string("\x80\x00\x00\x08garbage!", 12), std::string(64, '\xff'),
                             callHeader(9, ZPXREGD_PROG, 1, ZPX_REGISTER).bytes().substr(0, 20)}) {
        int g = connectTo(reg.port);
        ASSERT_GE(g, 0);
        send(g, junk.data(), junk.size(), MSG_NOSIGNAL);
        close(g);
    }
    // peers that say nothing, or half a record, do not hold the others up
    int idle = connectTo(reg.port);
    int half = connectTo(reg.port);
    ASSERT_GE(idle, 0);
    ASSERT_GE(half, 0);
    std::string part = callHeader(10, ZPXREGD_PROG, 1, ZPX_REGISTER).bytes().substr(0, 24);
    send(half, part.data(), part.size(), MSG_NOSIGNAL);
    uint32_t ms = 0;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_NE(zpxRegister(h, "after", "tool", "rpc/h/1.2.3.4/1/1/tcp/1"), nullptr);
    EXPECT_EQ(names(query(h, "after")), (std::vector<std::string>{"after"}));
    ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    EXPECT_LT(ms, 5000u);
    close(idle);
    close(half);
}

TEST_F(Registry, AnswersAnIndependentNullCall)
{
    std::string uaddr = "127.0.0.1." + std::to_string(reg.port / 256) + "." + std::to_string(reg.port % 256);
    std::string cmd = "rpcinfo -a " + uaddr + " -T tcp 570425344 1 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512] = "";
    std::string out;
    while (fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_NE(out.find("ready and waiting"), std::string::npos) << out;
    EXPECT_EQ(zpxProbe(nullptr), 1);
}

TEST(RegistryStartup, NameOptionNamesTheEntryAndTheFiles)
{
    RegistryDaemon reg;
    ASSERT_TRUE(reg.start({"-n", "myreg"}));
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    HZPX h;
    ASSERT_EQ(zpxInitialize(&h), 0);
    auto own = query(h, nullptr, "^registry$");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].name, std::string("myreg@") + host);
    ZPX_RPC_KEY_PARTS k;
    ASSERT_EQ(zpxRpcKeySplit(own[0].key.c_str(), &k), 0);
    EXPECT_EQ(k.program, uint32_t(ZPXREGD_PROG));
    EXPECT_EQ(k.port, uint32_t(reg.port));
    zpxTerminate(h);
    EXPECT_EQ(access((reg.dbDir() + "/myreg." + host).c_str(), F_OK), 0);
}

// A -d folder that is not there is made, folders above it too, and the log
// says so: a mistyped path must not turn into a new, empty registry without
// a word. A folder that is there (the next start) is taken without one.
TEST(RegistryStartup, MissingDirectoryIsMadeAndSaid)
{
    const std::string said = "did not exist and was made: the registry starts empty";
    struct Case {
        std::string sub;   // below the daemon's own temp folder; empty: its default db folder
    } cases[] = {{""}, {"typo/of/a/path"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.sub);
        RegistryDaemon reg;
        std::string dir = c.sub.empty() ? reg.dbDir() : reg.dir.path() + "/" + c.sub;
        std::vector<std::string> extra;
        if (!c.sub.empty())
            extra = {"-d", dir};   // the last -d is the one taken
        ASSERT_NE(access(dir.c_str(), F_OK), 0);
        ASSERT_TRUE(reg.start(extra)) << reg.proc->log();
        std::string log = reg.proc->log();
        EXPECT_NE(log.find("Registry data base directory \"" + dir + "\" " + said +
                           " (check -d if another was meant)."),
                  std::string::npos)
            << log;
        // the initialising line stays whole ahead of it
        EXPECT_NE(log.find("Celvane Registry initializing ... succeeded.\n"), std::string::npos) << log;
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        reg.stop();
        ASSERT_TRUE(reg.start(extra)) << reg.proc->log();
        EXPECT_EQ(reg.proc->log().find(said), std::string::npos) << reg.proc->log();
        reg.stop();
    }
    // Without -d the folder is $ZORVAN_BASE/.zorvan: made and said, with no
    // word of -d.
    TempDir base;
    Process::Options o;
    o.env = registryEnv(freeTcpPort());
    o.env["ZORVAN_BASE"] = base.path() + "/inst";
    Process p("zpxregd", {program("zpxregd")}, o);
    p.start();
    ASSERT_TRUE(p.waitForLine("Installing ... succeeded", milliseconds(20000))) << p.log();
    EXPECT_NE(p.log().find("Registry data base directory \"" + base.path() + "/inst/.zorvan\" " + said + ".\n"),
              std::string::npos)
        << p.log();
    p.stop();
}

TEST(RegistryStartup, DirectoryProblemsAndUnknownOptions)
{
    TempDir d;
    std::string file = d.write("notadir", "x");
    // 1018 characters of folders: the path fits, its file names (1023 at most) do not
    std::string longPath = d.path();
    while (longPath.size() + 201 < 1018)
        longPath += "/" + std::string(200, 'l');
    longPath += "/" + std::string(1018 - longPath.size() - 1, 'l');
    std::string longer = longPath + "/" + std::string(200, 'l');
    // a port held by something that is no registry
    int port = freeTcpPort();
    int squatter = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ASSERT_EQ(bind(squatter, reinterpret_cast<struct sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(squatter, 1), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::string portText;   // ZORVAN_REGISTRY_PORT; empty: the squatter's port
    } cases[] = {
        // which folder of the path, and why
        {{"-d", file + "/sub"},
         "Cannot access Registry DataBase directory \"" + file + "/sub\": " + file + " is not a directory"},
        {{"-d", "/proc/self/no/db"},
         "Cannot access Registry DataBase directory \"/proc/self/no/db\": /proc/self/no: No such file or directory"},
        {{"-d", longPath}, "Cannot access Registry DataBase directory \"" + longPath +
                               "\": the path is too long for the database file names"},
        // longer than the daemon holds: not cut short into another folder
        {{"-d", longer}, "Cannot access Registry DataBase directory \"" + longer.substr(0, 1023) +
                             "\": the path is too long for the database file names"},
        {{"-d", d.path() + "/db", "-bogus"}, "Option -bogus unknown."},
        {{"-d", d.path() + "/db", "-me", "0"}, "-maxEntries 0: the registry holds its own entry, so 1 at least"},
        {{"-d", d.path() + "/db", "-n", "a/b"}, "-name \"a/b\": the name is also the database file's"},
        {{"-d", d.path() + "/db", "-n", ""}, "-name \"\": the name is also the database file's"},
        {{"-d", d.path() + "/db", "-pd", "-5"}, "-pd -5 is out of range: the number must be 0 or more."},
        {{"-d", d.path() + "/db", "-pn", "-1"}, "-pn -1 is out of range: the number must be 0 or more."},
        {{"-d", d.path() + "/db", "-dr", "-1"}, "-drain -1 is out of range: the number must be 0 or more."},
        {{"-d", d.path() + "/db", "-po", "-1"}, "-peerOutput -1 is out of range: the number must be 0 or more."},
        {{"-d", d.path() + "/db", "-mh", "-2"}, "-maxHeld -2 is out of range: the number must be 0 or more."},
        {{"-d", d.path() + "/db"}, "Unable to register zpxregd with portmap service."},
        // the port and the reason, not only the failure
        {{"-d", d.path() + "/db"}, "Can not listen on TCP port " + std::to_string(port) + ": Address already in use"},
        // a port that names none must not put the daemon on the fixed one
        {{"-d", d.path() + "/db"}, "ZORVAN_REGISTRY_PORT (abc) is not a TCP port", "abc"},
        {{"-d", d.path() + "/db"}, "ZORVAN_REGISTRY_PORT (99999) is not a TCP port", "99999"},
        {{"-d", d.path() + "/db"}, "ZORVAN_REGISTRY_PORT (0) is not a TCP port", "0"},
    };
    for (auto &c : cases) {
        std::vector<std::string> argv = {program("zpxregd")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process::Options o;
        o.env = registryEnv(port);
        if (!c.portText.empty())
            o.env["ZORVAN_REGISTRY_PORT"] = c.portText;
        Process p("zpxregd", argv, o);
        p.start();
        int status = p.wait(milliseconds(20000));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.message;
        EXPECT_NE(p.log().find(c.message), std::string::npos) << p.log();
    }
    // none of the long paths' folders was made
    EXPECT_NE(access((d.path() + "/" + std::string(200, 'l')).c_str(), F_OK), 0);
    close(squatter);
}

// Asked for, the help and the version are the run's whole work: when they
// cannot be written (a full disk, here /dev/full) the daemon says so and
// fails; it used to end with status 0.
TEST(RegistryStartup, HelpThatCannotBeWrittenFailsTheRun)
{
    for (const char *ask : {"-h", "-v"}) {
        for (bool full : {true, false}) {
            Process p("zpxregd", {"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" >") + (full ? "/dev/full" : "/dev/null"),
                                  program("zpxregd"), ask});
            p.start();
            int status = p.wait(milliseconds(20000));
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, full ? 1 : 0) << ask << p.log();
            EXPECT_EQ(p.log().find("zpxregd: the output could not be written: No space left on device\n") !=
                          std::string::npos,
                      full)
                << ask << p.log();
        }
    }
}

// With -use_portmapper the daemon registers at the local portmapper and
// the client library finds it there.  The test runs itself again inside
// private mount and network namespaces with an rpcbind of its own, so that
// it neither needs nor disturbs a portmapper of the machine.
TEST(RegistryPortmapper, RegistersAtTheLocalPortmapper)
{
    if (getenv("ZPXREGD_TEST_IN_NAMESPACE") == nullptr) {
        ASSERT_EQ(access("/usr/sbin/rpcbind", X_OK), 0) << "rpcbind (a peer that setup installs)";
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = '\0';
        Process::Options o;
        o.env = {{"ZPXREGD_TEST_IN_NAMESPACE", "1"}, {"ZORVAN_BASE", buildBase()}};
        Process inner("namespace", {"/usr/bin/unshare", "-mn", "--", self,
                                    "--gtest_filter=RegistryPortmapper.*"}, o);
        inner.start();
        int status = inner.wait(milliseconds(90000));
        ASSERT_EQ(inner.log().find("unshare failed"), std::string::npos)
            << "cannot make private namespaces here: " << inner.log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << inner.log();
        return;
    }
    ASSERT_EQ(system("ip link set lo up"), 0);
    // rpcbind's socket and lock live in /run: a private one
    ASSERT_EQ(mount("tmpfs", "/run", "tmpfs", 0, "mode=0755"), 0) << strerror(errno);
    Process rpcbind("rpcbind", {"/usr/sbin/rpcbind", "-f"});
    rpcbind.start();
    ASSERT_TRUE(rpcbind.waitForPort(111, milliseconds(20000)));

    TempDir d;
    unsetenv("ZORVAN_REGISTRY_PORT");
    setenv("ZORVAN_REGISTRY", "127.0.0.1", 1);
    Process::Options o;
    o.env = {{"ZORVAN_REGISTRY", "127.0.0.1"}};
    o.unsetEnv = {"ZORVAN_REGISTRY_PORT"};
    Process reg("zpxregd", {program("zpxregd"), "-use_portmapper", "-d", d.path() + "/db"}, o);
    reg.start();
    ASSERT_TRUE(reg.waitForLine("Installing ... succeeded", milliseconds(20000)));

    FILE *p = popen("rpcinfo -p 127.0.0.1 2>&1", "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    EXPECT_NE(out.find("570425344"), std::string::npos) << out;

    HZPX h;
    ASSERT_EQ(zpxInitialize(&h), 0);
    EXPECT_EQ(zpxProbe(nullptr), 1);
    ASSERT_NE(zpxRegister(h, "viapmap", "tool", "rpc/h/1.2.3.4/1/1/tcp/1"), nullptr) << zpxErrMsgGet(h);
    EXPECT_EQ(names(query(h, "viapmap")), (std::vector<std::string>{"viapmap"}));
    zpxTerminate(h);

    // a second daemon finds the first through the portmapper as well
    Process second("zpxregd", {program("zpxregd"), "-use_portmapper", "-d", d.path() + "/db2"}, o);
    second.start();
    int status = second.wait(milliseconds(20000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_NE(second.log().find("already running"), std::string::npos) << second.log();
}

}  // namespace

// ---- hostile peers --------------------------------------------------------

// Half-sent records of any size hold up only their own sender: a non-last
// fragment header announcing 1 MiB, and a 100 KiB record cut after 70 KiB.
TEST_F(Registry, HalfSentRecordsOfAnySizeStallNobody)
{
    std::string fragmentHeader("\x00\x10\x00\x00", 4);
    std::string bigRecord = callHeader(11, ZPXREGD_PROG, 1, ZPX_REGISTER).bytes().substr(0, 44);
    uint32_t mark = htonl(0x80000000u | (100u << 10));
    memcpy(&bigRecord[0], &mark, 4);
    bigRecord.append(70u << 10, 'x');
    for (const std::string &attack : {fragmentHeader, bigRecord}) {
        int s = connectTo(reg.port);
        ASSERT_GE(s, 0);
        ASSERT_EQ(send(s, attack.data(), attack.size(), MSG_NOSIGNAL), ssize_t(attack.size()));
        auto answer = std::async(std::launch::async, [] {
            HZPX other = nullptr;
            zpxInitialize(&other);
            ZPX_SVR_DESC *d = zpxInfoQ(other, nullptr, "^registry$", nullptr);
            bool ok = d != nullptr;
            if (d)
                zpxResultFree(other, d);
            zpxTerminate(other);
            return ok;
        });
        bool done = answer.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
        close(s);   // lets a stalled daemon go on before the verdict
        EXPECT_TRUE(done) << "a half-sent record of " << attack.size() << " bytes stalled the registry";
        EXPECT_TRUE(answer.get());
    }
}

// Names, types and keys with control characters are refused: a newline
// would have made a second line of the database file and replaced another
// entry at the next start.
TEST_F(Registry, ControlCharactersCannotForgeEntries)
{
    const std::string victimKey = "rpc/h/192.0.2.7/1/1/tcp/1";
    ASSERT_NE(zpxRegister(h, "victim@host", "tool", victimKey.c_str()), nullptr);
    struct Case {
        const char *name, *type, *key;
    } cases[] = {{"a\nvictim@host", "tool", "rpc/evil/192.0.2.66/9/1/tcp/9"},
                 {"cr\r", "tool", "k"},
                 {"n", "t\x01", "k"},
                 {"n", "t", "k\x7f"},
                 {"n", "t", "key\nvictim@host\vbrokd\vrpc/evil"}};
    for (auto &c : cases) {
        EXPECT_EQ(zpxRegister(h, c.name, c.type, c.key), nullptr) << c.name;
        EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_BAD_FIELD)) << c.name;
    }
    reg.stop(15);
    // a line with a control character inside a field is not restored
    std::ofstream(dbFile(), std::ios::app) << "sneaky\vtool\vkey\x01" << "\n";
    reg.env["ZORVAN_REGISTRY_SVR_CONNECT_TIMEOUT"] = "1";
    ASSERT_TRUE(reg.start());
    EXPECT_TRUE(reg.proc->waitForLine("Can not restore item sneaky"));
    auto all = query(h, nullptr, "tool");
    ASSERT_EQ(names(all), std::vector<std::string>{"victim@host"});
    EXPECT_EQ(all[0].key, victimKey);
}

// Query patterns are weighed before they are compiled: nested counts that
// would expand to millions of states, and overlong patterns, are refused.
TEST_F(Registry, HeavyPatternsAreRefused)
{
    struct Case {
        std::string pattern;
        bool accepted;
    } cases[] = {{"(((a{1,40}){1,40}){1,40}){1,40}", false},
                 {"a{1000}", false},
                 {std::string(2000, 'a'), false},
                 {"^zpxregd@", true},
                 {"(re|zpx)g{1,2}d[^x]{0,3}", true}};
    for (auto &c : cases) {
        ZPX_SVR_DESC *d = zpxInfoQ(h, c.pattern.c_str(), nullptr, nullptr);
        EXPECT_EQ(d != nullptr, c.accepted) << c.pattern.substr(0, 40);
        if (d)
            zpxResultFree(h, d);
        else
            EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_BAD_PATTERN)) << c.pattern.substr(0, 40);
    }
}

// A registered target server that takes connections and never answers
// costs its ping time-out to the request that asked about it, and nothing
// to the other peers.
TEST_F(Registry, SilentServerHoldsUpOnlyItsOwnRequest)
{
    int port = 0;
    int ls = loopbackListener(SOCK_STREAM, port);
    ASSERT_GE(ls, 0);
    std::string key = "rpc/h/127.0.0.1/1073741825/1/tcp/" + std::to_string(port);
    ASSERT_NE(zpxRegister(h, "silent", "brokd", key.c_str()), nullptr);
    ASSERT_NE(zpxRegister(h, "other", "tool", "rpc/h/1.2.3.4/1/1/tcp/1"), nullptr);

    std::atomic<bool> silentDone{false};
    auto slow = std::async(std::launch::async, [&] {
        HZPX other = nullptr;
        zpxInitialize(&other);
        ZPX_SVR_DESC *d = zpxInfoGet(other, "silent");
        uint32_t err = zpxErrGet(other);
        if (d)
            zpxResultFree(other, d);
        zpxTerminate(other);
        silentDone = true;
        return err;
    });
    std::this_thread::sleep_for(milliseconds(300));   // its ping is under way
    EXPECT_EQ(names(query(h, "^other$")), std::vector<std::string>{"other"});
    EXPECT_FALSE(silentDone) << "the other query waited for the silent server's ping";
    EXPECT_EQ(slow.get(), uint32_t(ZPX_ERR_SVR_DOESNT_RESPOND));
    close(ls);
}

// Entries of target servers of this host whose ports refuse are left out
// of a listing and dropped. Any peer may register, and entries cannot make
// the registry a hammer: however many name one port, a listing tries it
// once (the listener here counts the connections it gets).
TEST_F(Registry, ListingDropsRefusingServersAndTriesEachPortOnce)
{
    int port = 0;
    int ls = loopbackListener(SOCK_STREAM | SOCK_NONBLOCK, port);
    ASSERT_GE(ls, 0);
    const int n = 60;
    std::vector<std::string> live;
    for (int i = 0; i < n; i++) {
        char name[16];
        snprintf(name, sizeof name, "live%02d", i);
        std::string key = "rpc/h/127.0.0.1/1073741825/1/tcp/" + std::to_string(port);
        ASSERT_NE(zpxRegister(h, name, "brokd", key.c_str()), nullptr);
        live.push_back(name);
        // a port of this host nothing listens on
        snprintf(name, sizeof name, "dead%02d", i);
        key = "rpc/h/127.0.0.1/1073741825/1/tcp/" + std::to_string(freeTcpPort());
        ASSERT_NE(zpxRegister(h, name, "brokd", key.c_str()), nullptr);
    }
    EXPECT_EQ(names(query(h, nullptr, "^brokd$")), live);
    int taken = 0;
    for (int c; (c = accept(ls, nullptr, nullptr)) >= 0; taken++)
        close(c);
    EXPECT_EQ(taken, 1) << "connections for one listing";
    EXPECT_EQ(zpxInfoGet(h, "dead07"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));
    close(ls);
}

// A full table makes room from the servers of this host that died without
// unregistering (their ports refuse) before it refuses a newcomer; a
// server of another host whose port refuses the registry stays, as a
// firewall may stand between the two.
TEST_F(Registry, FullTableMakesRoomFromServersWhosePortsRefuse)
{
    reg.stop(15);
    ASSERT_TRUE(reg.start({"-maxEntries", "3"}));   // the own entry: room for 2
    std::string closed = std::to_string(freeTcpPort());
    ASSERT_NE(zpxRegister(h, "gone", "brokd", ("rpc/h/127.0.0.1/1073741825/1/tcp/" + closed).c_str()), nullptr);
    ASSERT_NE(zpxRegister(h, "far", "brokd", ("rpc/far/192.0.2.1/1073741825/1/tcp/" + closed).c_str()), nullptr);
    EXPECT_NE(zpxRegister(h, "new", "tool", "k"), nullptr) << zpxErrGet(h);
    EXPECT_EQ(zpxRegister(h, "newer", "tool", "k"), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_FULL));
    auto all = names(query(h, "^(gone|far|new)$"));
    EXPECT_EQ(all, (std::vector<std::string>{"far", "new"}));
}

// A peer that asks for a listing of megabytes and reads none of it holds
// up nobody: the reply is sent from a snapshot of the table without the
// lock, so another peer's queries are answered at once all along; once the
// drain time (-drain 2) is over the silent peer loses its connection.
// The daemon's database file of 4,000 entries of 750 bytes: a listing of
// everything is about 3 MB. Answers the file's bytes.
std::string largeTable(const std::string &file)
{
    std::string lines;
    for (int i = 0; i < 4000; i++) {
        char name[16];
        snprintf(name, sizeof name, "e%05d", i);
        // keys not in the rpc form are not pinged at the restore
        lines += std::string(name) + std::string(240, 'n') + "\vtool\v" + std::string(500, 'k') + "\n";
    }
    std::ofstream(file) << lines;
    return lines;
}

// A connection that has sent `calls` queries of everything, with a small
// receive buffer: it reads nothing unless asked.
int listingPeer(int port, int calls = 1)
{
    int s = connectTo(port, 2048);
    if (s < 0)
        return -1;
    std::string bytes;
    for (int i = 0; i < calls; i++) {
        Words call = callHeader(7 + uint32_t(i), ZPXREGD_PROG, 1, ZPX_INFO_Q_GET);
        call << 0 << 0 << 0 << 0 << 0 << 0;   // core, three absent patterns: everything
        bytes += call.bytes();
    }
    send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return s;
}

// Whether the peer's connection ended (the daemon dropped it): what is
// left to read ends within the time.
bool peerDropped(int s, size_t whole)
{
    struct timeval tv = {10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    size_t got = 0;
    char buf[65536];
    ssize_t r;
    while ((r = recv(s, buf, sizeof buf, 0)) > 0 && got < whole)
        got += size_t(r);
    return (r == 0 || (r < 0 && errno == ECONNRESET)) && got < whole;
}

// How long each of another peer's queries of one entry took (ms), one
// every `gap` for 3 s, in the order they were made.
std::vector<long> queryTimes(HZPX h, milliseconds gap)
{
    auto start = std::chrono::steady_clock::now();
    std::vector<long> ms;
    while (std::chrono::steady_clock::now() - start < milliseconds(3000)) {
        auto t0 = std::chrono::steady_clock::now();
        auto got = query(h, "^e01234");
        ms.push_back(long(std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - t0).count()));
        EXPECT_EQ(got.size(), 1u) << "query " << ms.size() << " after " << ms.back() << " ms";
        std::this_thread::sleep_for(gap);
    }
    return ms;
}

long vmKiB(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return atol(line.c_str() + strlen(field));
    return -1;
}

TEST_F(Registry, UnreadLargeListingStallsNobodyAndItsPeerIsDropped)
{
    reg.stop(15);
    std::string lines = largeTable(dbFile());
    ASSERT_TRUE(reg.start({"-drain", "2"}));
    ASSERT_EQ(names(query(h, "^e00007")).size(), 1u);

    int s = listingPeer(reg.port);
    ASSERT_GE(s, 0);
    // another peer's queries all along, until past the drain time
    std::vector<long> ms = queryTimes(h, milliseconds(50));
    // Typically all within 100 ms; a loaded machine may deschedule the
    // daemon now and then, while a stalled registry answers nothing until
    // the drain time (2 s) is over.
    std::vector<long> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted[sorted.size() / 2], 100) << "median of " << ms.size() << " queries";
    EXPECT_LT(sorted.back(), 1000) << "slowest of " << ms.size() << " queries";

    // the silent peer was dropped: what it reads now ends before the listing
    EXPECT_TRUE(reg.proc->waitForLine("left its reply unread", milliseconds(10000)));
    EXPECT_TRUE(peerDropped(s, lines.size())) << "the silent peer's connection is still open";
    close(s);
}

// A hundred peers that ask for three listings of 3 MB each, half of them
// reading none of it and half a trickle: the daemon holds one snapshot of
// the table for all of them, not a copy each (its peak resident memory
// stays in tens of megabytes, where copies took half a gigabyte), and
// another peer's queries are answered all along.
TEST_F(Registry, HundredSlowPeersHoldLittleAndStallNobody)
{
    reg.stop(15);
    largeTable(dbFile());
    ASSERT_TRUE(reg.start());
    ASSERT_EQ(names(query(h, "^e00007")).size(), 1u);
    pid_t pid = reg.proc->pid();
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";   // the peak from here on
    std::vector<int> silent, trickling;
    for (int i = 0; i < 100; i++) {
        int s = listingPeer(reg.port, 3);
        ASSERT_GE(s, 0);
        (i % 2 ? trickling : silent).push_back(s);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        char buf[512];
        while (!stop) {
            for (int s : trickling)
                recv(s, buf, sizeof buf, MSG_DONTWAIT);
            std::this_thread::sleep_for(milliseconds(100));
        }
    });
    std::vector<long> ms = queryTimes(h, milliseconds(20));
    long peak = vmKiB(pid, "VmHWM:");
    stop = true;
    trickle.join();
    for (int s : silent)
        close(s);
    for (int s : trickling)
        close(s);
    // Loose bounds for a loaded machine (bench/regslowbench has the
    // figures): a registry that copies each listing, or answers under the
    // table's lock, misses both by far.
    std::sort(ms.begin(), ms.end());
    EXPECT_LT(ms[ms.size() / 2], 100) << "median of " << ms.size() << " queries";
    EXPECT_LT(ms.back(), 1000) << "slowest of " << ms.size() << " queries";
    EXPECT_LT(peak, 64 * 1024) << "KiB resident at the peak";
    EXPECT_EQ(names(query(h, "^e00007")).size(), 1u);
}

// Listings of tables that changed in between each keep a snapshot of their
// own: past -maxHeld bytes the peer whose reply has waited longest is
// dropped first, and only as many as needed.
TEST_F(Registry, PastTheHeldLimitTheSlowestPeerIsDroppedFirst)
{
    reg.stop(15);
    std::string lines = largeTable(dbFile());
    ASSERT_TRUE(reg.start({"-maxHeld", std::to_string(8 << 20)}));   // two snapshots of 3.3 MB fit
    std::vector<int> peers;
    for (int i = 0; i < 3; i++) {
        // a change between listings: the next one is of a new snapshot
        ASSERT_NE(zpxRegister(h, ("new" + std::to_string(i)).c_str(), "tool", "k"), nullptr);
        int s = listingPeer(reg.port);
        ASSERT_GE(s, 0);
        // its reply is on its way once its first bytes are
        struct pollfd p = {s, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1);
        peers.push_back(s);
    }
    EXPECT_TRUE(reg.proc->waitForLine("A peer slow to read its listing was dropped", milliseconds(10000)))
        << reg.proc->log();
    EXPECT_TRUE(peerDropped(peers[0], lines.size())) << "the oldest peer is still served";
    // the two newer ones are still being answered
    for (int i = 1; i < 3; i++) {
        char c;
        EXPECT_NE(recv(peers[i], &c, 1, MSG_DONTWAIT), 0) << "peer " << i << " was dropped";
    }
    std::string log = reg.proc->log();
    size_t drops = 0;
    for (size_t at = 0; (at = log.find("slow to read its listing", at)) != std::string::npos; at++)
        drops++;
    EXPECT_EQ(drops, 1u) << log;
    for (int s : peers)
        close(s);
    EXPECT_EQ(names(query(h, "^new2$")), std::vector<std::string>{"new2"});
}
