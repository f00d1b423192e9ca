// The target server under hostile peers: each attack goes through a real
// brokd (with its registry and the simulated target) the way a tool on the
// network could make it, and the server must stay sound and keep serving.
#include "celvane/brokdTest.h"

#include <targetctl.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <future>
#include <sstream>
#include <sys/stat.h>

using namespace brokdtest;

namespace {

// A figure of the server process from /proc ("VmRSS", "VmSize"), in KiB.
long procKb(pid_t pid, const std::string &field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return atol(line.c_str() + field.size() + 1);
    return -1;
}

// CPU time (user + system) the process used so far, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = all.rfind(')');
    if (p == std::string::npos)
        return -1;
    std::istringstream rest(all.substr(p + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> f; i++) {
        if (i == 14)
            utime = atol(f.c_str());
        if (i == 15)
            stime = atol(f.c_str());
    }
    return utime + stime;
}

uint32_t openFile(Tool &t, const std::string &name, uint32_t flags, uint32_t mode, int32_t *fd)
{
    ZPX_MSG_OPEN_DESC o{};
    o.filename = const_cast<char *>(name.c_str());
    o.flags = flags;
    o.mode = mode;
    o.channel = 0xffffffffu;
    ZPX_MSG_RESULT r{};
    uint32_t e = t.call(ZPX_OPEN, o, r);
    if (fd)
        *fd = e == 0 ? r.val.value.v_int32 : -1;
    t.release(ZPX_OPEN, r);
    return e;
}

// The tools the server lists (names).
std::vector<std::string> toolNames(Tool &t)
{
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    std::vector<std::string> v;
    if (t.call(ZPX_TS_INFO_GET, in, info) == 0)
        for (ZPX_TOOL_DESC *d = info.toolList; d; d = d->next)
            v.push_back(d->toolName ? d->toolName : "");
    t.release(ZPX_TS_INFO_GET, info);
    return v;
}

uint32_t attachRaw(ForeignClient &c, const char *name)
{
    ZPX_MSG_TOOL_DESC in{}, out{};
    in.toolDesc.toolName = const_cast<char *>(name);
    uint32_t id = c.call(ZPX_TOOL_ATTACH, in, out) == 0 ? out.toolDesc.id : 0;
    c.release(ZPX_TOOL_ATTACH, out);
    return id;
}

// A memory write whose count claims `claimed` bytes and whose record ends
// after `sent` of them: the server's decoder fails half-way.
struct ShortWrite {
    uint32_t claimed, sent;
};

bool_t xdrShortWrite(XDR *x, ShortWrite *w)
{
    static std::vector<char> bytes;
    bytes.assign(w->sent, 'A');
    uint32_t zero = 0, addr = 0x110000;
    return xdr_u_int(x, &zero) && xdr_u_int(x, &zero) && xdr_u_int(x, &zero) &&
           xdr_u_int(x, &w->claimed) && xdr_opaque(x, bytes.data(), w->sent) &&
           (w->sent < w->claimed || xdr_u_int(x, &addr));
}

class Hostile : public Server {};

}  // namespace

// Host files a tool opens under -Root: permission bits only, never set-id;
// no FIFO makes the serving thread wait; a directory swapped for a link
// while opening never leads outside the root.
TEST_F(Hostile, ToolFilesStayUnderTheRootWithPlainBits)
{
    TempDir root, outside;
    ASSERT_TRUE(rig.up({"-R", root.path()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "files"));

    umask(022);
    struct Case {
        const char *name;
        uint32_t mode, want;
    } cases[] = {{"suid", 04755, 0755}, {"sgid", 02775, 0755}, {"sticky", 01777, 0755},
                 {"plain", 0640, 0640}};
    for (auto &c : cases) {
        int32_t fd = -1;
        ASSERT_EQ(openFile(t, c.name, 0x1401, c.mode, &fd), 0u) << c.name;
        EXPECT_EQ(t.param(ZPX_CLOSE, (uint32_t)fd), 0u);
        struct stat st;
        ASSERT_EQ(stat(root.file(c.name).c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.want) << c.name;
    }

    // FIFOs, read or write: refused at once, not waited on.
    ASSERT_EQ(mkfifo(root.file("fifo").c_str(), 0600), 0);
    for (uint32_t flags : {0x1000u, 0x1001u}) {
        auto answer = std::async(std::launch::async, [&] {
            Tool other;
            return other.attach(rig.fullName(), "fifo") ? openFile(other, "fifo", flags, 0, nullptr)
                                                        : 1u;
        });
        bool done = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!done) {   // let the stuck thread go before failing
            int w = ::open(root.file("fifo").c_str(), O_RDWR | O_NONBLOCK);
            answer.wait();
            close(w);
        }
        ASSERT_TRUE(done) << "the server waited on a FIFO (flags " << flags << ")";
        EXPECT_NE(answer.get(), 0u) << "a FIFO was opened (flags " << flags << ")";
    }

    // A local user swaps a directory of the root for a link to the outside
    // in a loop while the tool opens through it.
    outside.write("secret", "outside");
    mkdir(root.file("d").c_str(), 0700);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        std::string d = root.file("d"), real = root.file("d.real");
        while (!stop) {
            rename(d.c_str(), real.c_str());
            symlink(outside.path().c_str(), d.c_str());
            unlink(d.c_str());
            rename(real.c_str(), d.c_str());
        }
    });
    int escaped = 0, tries = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (; tries < 1500 && std::chrono::steady_clock::now() < until; tries++) {
        int32_t fd = -1;
        const char *name = tries % 2 ? "d/secret" : "d/made";
        if (openFile(t, name, tries % 2 ? 0x1000 : 0x1401, 0600, &fd) == 0) {
            t.param(ZPX_CLOSE, (uint32_t)fd);
            escaped += tries % 2;   // d/secret exists only outside
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(tries, 100);
    EXPECT_EQ(escaped, 0) << "of " << tries << " opens";
    EXPECT_NE(access(outside.file("made").c_str(), F_OK), 0) << "a file was created outside";
}

// The notification socket connects back only to the requesting host: a
// peer coming from another address cannot aim it at a port of this host.
TEST_F(Hostile, NotificationGoesOnlyToTheCallersAddress)
{
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "owner"));
    ForeignClient far(zpxServerKeyGet(t.h), (int)getuid(), "127.0.0.2");
    ASSERT_NE(far.clnt, nullptr);
    uint32_t id = attachRaw(far, "far");
    ASSERT_NE(id, 0u);

    auto enable = [&](const std::string &addr, int port) {
        std::string cmd = "zpxAsyncNotifyEnable " + addr + " " + std::to_string(port);
        ZPX_MSG_PARAM in{};
        in.zpxCore.objId = id;
        in.param.valueType = V_PCHAR;
        in.param.value.v_pchar = const_cast<char *>(cmd.c_str());
        ZPX_MSG_RESULT out{};
        uint32_t e = far.call(ZPX_COMMAND_SEND, in, out);
        far.release(ZPX_COMMAND_SEND, out);
        return e;
    };
    NotifyListener local;   // on 127.0.0.1: this host's, not the caller's
    EXPECT_EQ(enable("127.0.0.1", local.port), uint32_t(ZPX_ERR_SVR_ACCESS_DENIED));
    EXPECT_TRUE(rig.server->waitForLine("not the requesting host"));

    // its own address is fine
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    socklen_t al = sizeof a;
    ASSERT_EQ(bind(ls, (struct sockaddr *)&a, sizeof a), 0);
    ASSERT_EQ(listen(ls, 1), 0);
    getsockname(ls, (struct sockaddr *)&a, &al);
    EXPECT_EQ(enable("127.0.0.2", ntohs(a.sin_port)), 0u);
    close(ls);
}

// Memory a peer makes the server hold: failed decodes, abandoned tools,
// event copies, announced transfers.
TEST_F(Hostile, PeersCannotMakeTheServerHoldMemory)
{
    ASSERT_TRUE(rig.up());
    pid_t pid = rig.server->pid();
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "owner"));
    std::string key = zpxServerKeyGet(t.h);

    // 1,000 memory writes that claim more than they carry: refused, and
    // nothing of them stays.
    {
        ForeignClient c(key, (int)getuid());
        ASSERT_NE(c.clnt, nullptr);
        ShortWrite w{100000, 99996};
        ZPX_MSG_RESULT out{};
        struct timeval tv = {20, 0};
        EXPECT_EQ(clnt_call(c.clnt, ZPX_MEM_WRITE, (xdrproc_t)xdrShortWrite, (char *)&w,
                            (xdrproc_t)xdr_ZPX_MSG_RESULT, (char *)&out, tv),
                  RPC_CANTDECODEARGS);
        long before = procKb(pid, "VmRSS");
        for (int i = 0; i < 1000; i++)
            clnt_call(c.clnt, i % 2 ? ZPX_MEM_WRITE : ZPX_MEM_WIDTH_WRITE, (xdrproc_t)xdrShortWrite,
                      (char *)&w, (xdrproc_t)xdr_ZPX_MSG_RESULT, (char *)&out, tv);
        long grew = procKb(pid, "VmRSS") - before;
        EXPECT_LT(grew, 16 * 1024) << "KiB kept after 1,000 failed writes";
    }

    // Tools attached on connections that then close are detached with
    // them; only the attaching user (or root) detaches a tool.
    {
        ForeignClient c(key, (int)getuid());
        for (int i = 0; i < 20; i++)
            ASSERT_NE(attachRaw(c, "abandoned"), 0u);
        auto listed = toolNames(t);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "abandoned"), 20);
    }
    for (int i = 0; i < 100 && toolNames(t).size() != 1; i++)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(toolNames(t), std::vector<std::string>{"owner"});
    {
        ForeignClient stranger(key, 4242);
        ZPX_MSG_TOOL_ID in{};
        in.zpxCore.objId = t.id();
        ZPX_MSG_RESULT out{};
        EXPECT_EQ(stranger.call(ZPX_TOOL_DETACH, in, out), uint32_t(ZPX_ERR_SVR_ACCESS_DENIED));
        stranger.release(ZPX_TOOL_DETACH, out);
        EXPECT_EQ(toolNames(t), std::vector<std::string>{"owner"});
    }

    // Fifty idle tools that never read their events, and a peer that adds
    // 1 MiB events: every event is held once, whatever the number of tools.
    {
        std::vector<std::unique_ptr<ForeignClient>> idle;
        for (int i = 0; i < 50; i++) {
            idle.push_back(std::make_unique<ForeignClient>(key, (int)getuid()));
            ASSERT_NE(attachRaw(*idle.back(), "idle"), 0u);
        }
        long before = procKb(pid, "VmRSS");
        std::string data(1 << 20, 'E');
        for (int i = 0; i < 5; i++) {
            ZPX_MSG_EVENT_DESC in{};
            in.eventDesc.event = const_cast<char *>("FLOOD");
            in.eventDesc.addlDataLen = (uint32_t)data.size();
            in.eventDesc.addlData = data.data();
            ZPX_MSG_RESULT out{};
            EXPECT_EQ(t.call(ZPX_EVENT_ADD, in, out), 0u);
            t.release(ZPX_EVENT_ADD, out);
        }
        long grew = procKb(pid, "VmRSS") - before;
        EXPECT_LT(grew, 48 * 1024) << "KiB held for 5 MiB of events and 50 tools";
    }

    // Ten tools announce a 256 MiB module and send its first packet only:
    // the server holds what came, not what was announced.
    {
        long before = procKb(pid, "VmSize");
        std::vector<std::unique_ptr<ForeignClient>> loaders;
        std::string packet(8192, 'M');
        for (int i = 0; i < 10; i++) {
            loaders.push_back(std::make_unique<ForeignClient>(key, (int)getuid()));
            uint32_t id = attachRaw(*loaders.back(), "loader");
            ZPX_MSG_FILE_LOAD_DESC in{};
            in.zpxCore.objId = id;
            in.fileDesc.filename = const_cast<char *>("big.o");
            in.buffer = packet.data();
            in.numItems = (uint32_t)packet.size();
            in.fileSize = 256u << 20;
            in.numPacket = 1;
            ZPX_MSG_LD_M_FILE_DESC out{};
            EXPECT_EQ(loaders.back()->call(ZPX_OBJ_MODULE_LOAD, in, out), 0u);
            loaders.back()->release(ZPX_OBJ_MODULE_LOAD, out);
        }
        long grew = procKb(pid, "VmSize") - before;
        EXPECT_LT(grew, 512 * 1024) << "KiB of address space for ten announced transfers";
    }
}

// Adds the event "FLOOD i" with `data` for every other tool; the errCode.
uint32_t addFlood(Tool &t, int i, const std::string &data)
{
    std::string line = "FLOOD " + std::to_string(i);
    ZPX_MSG_EVENT_DESC in{};
    in.eventDesc.event = const_cast<char *>(line.c_str());
    in.eventDesc.addlDataLen = (uint32_t)data.size();
    in.eventDesc.addlData = const_cast<char *>(data.data());
    ZPX_MSG_RESULT out{};
    uint32_t e = t.call(ZPX_EVENT_ADD, in, out);
    t.release(ZPX_EVENT_ADD, out);
    return e;
}

// One tool floods the others with events while a second has made calls
// and does not read yet: each flood overruns the caller's queue, by lines
// or by bytes. The caller still finds the answer to every call, is told
// first how many lines it lost, holds no more than its queue's bound, and
// the flooder is served throughout.
TEST_F(Hostile, AFloodOfEventsNeverPushesOutTheAnswersToCalls)
{
    ASSERT_TRUE(rig.up());
    pid_t pid = rig.server->pid();
    uint32_t square = symbol("square");
    ASSERT_NE(square, 0u);
    struct Flood {
        const char *what;
        int lines;
        size_t dataBytes;
    } floods[] = {
        {"more lines than a queue holds", TS_EVT_QUEUE_MAX + 200, 0},
        {"more bytes than a queue holds", 6, size_t(1) << 20},
    };
    for (const Flood &f : floods) {
        SCOPED_TRACE(f.what);
        Tool caller, flooder;
        ASSERT_TRUE(caller.attach(rig.fullName(), "caller"));
        ASSERT_TRUE(flooder.attach(rig.fullName(), "flooder"));
        ZPX_MSG_EVENT_REG_DESC pat{};
        pat.evtRegExp = const_cast<char *>("^ZPX_EVENT_CALL_RET ");
        ZPX_MSG_RESULT patOut{};
        ASSERT_EQ(flooder.call(ZPX_REGISTER_FOR_EVENT, pat, patOut), 0u);
        flooder.release(ZPX_REGISTER_FOR_EVENT, patOut);

        // Three calls; the flooder hears their ends, so they wait in the
        // caller's queue before the flood begins.
        std::vector<std::string> answers;
        for (uint32_t x : {3u, 5u, 7u}) {
            ZPX_MSG_CONTEXT_DESC fc{};
            fc.contextType = CONTEXT_TASK;
            fc.entry = square;
            fc.args[0] = x;
            fc.name = const_cast<char *>("sq");
            ZPX_MSG_RESULT r{};
            ASSERT_EQ(caller.call(ZPX_FUNC_CALL, fc, r), 0u);
            char want[64];
            snprintf(want, sizeof want, "ZPX_EVENT_CALL_RET 0x%x 0x%x ", r.val.value.v_uint32, x * x);
            answers.push_back(want);
            caller.release(ZPX_FUNC_CALL, r);
        }
        size_t heard = 0;
        for (int i = 0; i < 200 && heard < answers.size(); i++) {
            std::vector<std::string> got = flooder.drain();
            heard += got.size();
            if (got.empty())
                std::this_thread::sleep_for(milliseconds(50));
        }
        ASSERT_EQ(heard, answers.size()) << "the calls never ended";

        long before = procKb(pid, "VmRSS");
        std::string data(f.dataBytes, 'E');
        for (int i = 0; i < f.lines; i++)
            ASSERT_EQ(addFlood(flooder, i, data), 0u) << "the flooder was not served";
        long grew = procKb(pid, "VmRSS") - before;
        EXPECT_LT(grew, 24 * 1024) << "KiB held for one tool's unread queue";

        std::vector<std::string> got = caller.drain();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].rfind(TS_EVT_LOST_LINE " ", 0), 0u) << got[0];
        EXPECT_LE(got.size(), size_t(TS_EVT_QUEUE_MAX) + 1);
        for (const std::string &want : answers)
            EXPECT_NE(std::find_if(got.begin(), got.end(),
                                   [&](const std::string &l) { return l.rfind(want, 0) == 0; }),
                      got.end())
                << want << " lost";
        EXPECT_EQ(got.back(), "FLOOD " + std::to_string(f.lines - 1));
    }
}

// The lines a notification socket brings, each with its additional data
// skipped ("\001<length> <line>\n" and the bytes), until the line `last`
// or the end of the socket (its time-out included).
std::vector<std::string> notifiedLines(int s, const std::string &last)
{
    std::vector<std::string> lines;
    std::string buf;
    size_t skip = 0;
    char chunk[65536];
    for (;;) {
        size_t nl;
        while (skip == 0 && (nl = buf.find('\n')) != std::string::npos) {
            std::string line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            if (!line.empty() && line[0] == '\001') {
                size_t blank = line.find(' ');
                skip = strtoul(line.c_str() + 1, nullptr, 10);
                line.erase(0, blank == std::string::npos ? line.size() : blank + 1);
            }
            lines.push_back(line);
            size_t now = std::min(skip, buf.size());
            buf.erase(0, now);
            skip -= now;
            if (line == last)
                return lines;
        }
        ssize_t k = recv(s, chunk, sizeof chunk, 0);
        if (k <= 0)
            return lines;
        size_t now = std::min(skip, (size_t)k);
        skip -= now;
        buf.append(chunk + now, (size_t)k - now);
    }
}

// A tool that stops reading its notification socket while another floods
// events: the flooder is answered at once all along, the socket is kept,
// and once its tool reads again it gets, without another event, the
// notice of what it lost and then the newest lines.
TEST_F(Hostile, AToolThatStopsReadingItsSocketHoldsUpNobody)
{
    ASSERT_TRUE(rig.up());
    Tool stuck, flooder;
    ASSERT_TRUE(stuck.attach(rig.fullName(), "stuck"));
    ASSERT_TRUE(flooder.attach(rig.fullName(), "flooder"));
    NotifyListener nl;
    int small = 4096;
    setsockopt(nl.ls, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(nl.enable(stuck));

    const int events = 24;   // 24 MiB: past every socket buffer and the queue
    std::string data(size_t(1) << 20, 'E');
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < events; i++) {
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(addFlood(flooder, i, data), 0u);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - t0);
    }
    // A write that waited on the unread socket took the send time-out (2 s)
    // or more; an add answered in less was never held, even on a loaded
    // machine where 1 MiB takes a while to travel.
    EXPECT_LT(slowest, milliseconds(1900)) << "an event was held up by the unread socket";

    std::string last = "FLOOD " + std::to_string(events - 1);
    std::vector<std::string> got = notifiedLines(nl.s, last);
    ASSERT_FALSE(got.empty()) << "the socket was closed";
    EXPECT_EQ(got.back(), last);
    auto notice = std::find_if(got.begin(), got.end(), [](const std::string &l) {
        return l.rfind(TS_EVT_LOST_LINE " ", 0) == 0;
    });
    ASSERT_NE(notice, got.end()) << "never told of the lines lost";
    EXPECT_LT(notice - got.begin(), (long)got.size() - 1);
}

// With the descriptor limit reached by idle connections the server waits
// instead of spinning, says so once, and serves again when they close.
TEST_F(Hostile, OutOfDescriptorsBacksOffAndRecovers)
{
    rig.wrapper = {"/usr/bin/prlimit", "--nofile=48:48", "--"};
    ASSERT_TRUE(rig.up());

    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "first"));
    ZPX_RPC_KEY_PARTS parts{};
    ASSERT_EQ(zpxRpcKeySplit(zpxServerKeyGet(t.h), &parts), 0);
    std::vector<int> idle;
    for (int i = 0; i < 60; i++) {
        int s = connectTo((int)parts.port);
        if (s >= 0)
            idle.push_back(s);
    }
    ASSERT_TRUE(rig.server->waitForLine("Out of file descriptors"));
    pid_t pid = rig.server->pid();
    long t0 = cpuTicks(pid);
    std::this_thread::sleep_for(milliseconds(1000));
    long used = cpuTicks(pid) - t0;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "ticks of CPU in one second while out of descriptors";

    for (int s : idle)
        close(s);
    Tool later;
    EXPECT_TRUE(later.attach(rig.fullName(), "later"));
    std::string log = rig.server->log();
    size_t first = log.find("Out of file descriptors");
    EXPECT_EQ(log.find("Out of file descriptors", first + 1), std::string::npos) << log;
}

// Both daemons listen with the system's full backlog, so that tools that
// connect at once are not made to retry.
TEST_F(Hostile, ListenersUseTheFullBacklog)
{
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "backlog"));
    ZPX_RPC_KEY_PARTS parts{};
    ASSERT_EQ(zpxRpcKeySplit(zpxServerKeyGet(t.h), &parts), 0);
    for (int port : {(int)parts.port, rig.reg.port}) {
        std::string cmd = "ss -Hltn 'sport = :" + std::to_string(port) + "'";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512] = "";
        std::string out;
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
        std::istringstream in(out);
        std::string state, recvQ, sendQ;
        in >> state >> recvQ >> sendQ;
        EXPECT_EQ(state, "LISTEN") << out;
        EXPECT_GE(atol(sendQ.c_str()), 128) << "backlog of port " << port << ": " << out;
    }
}

// An empty register set comes back empty (nothing is copied from nowhere).
TEST_F(Hostile, EmptyRegisterSetReadsAsNoBytes)
{
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "regs"));
    ZPX_MSG_REG_READ in{};
    in.memRegion.size = 0;
    ZPX_MSG_MEM_XFER_DESC out{};
    EXPECT_EQ(t.call(ZPX_REGS_GET, in, out), 0u);
    EXPECT_EQ(out.memXfer.numBytes, 0u);
    t.release(ZPX_REGS_GET, out);
}

namespace {

TEST_F(Hostile, MemoryOfLargeRepliesGoesBackOnceTheServerIsIdle)
{
    ASSERT_TRUE(rig.up());
    pid_t pid = rig.server->pid();
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "reader"));
    std::string key = zpxServerKeyGet(t.h);
    long before = procKb(pid, "VmRSS");
    // Four tools reading 3 MiB at once, then tools that give up in the
    // middle of such reads and go away (their connections close while the
    // server is still answering).
    const uint32_t size = 3u << 20;
    std::vector<std::future<bool>> readers;
    for (int i = 0; i < 4; i++)
        readers.push_back(std::async(std::launch::async, [&] {
            Tool r;
            std::string b;
            bool ok = r.attach(rig.fullName(), "bulk");
            for (int k = 0; ok && k < 3; k++)
                ok = r.read(0x100000, size, b) == 0 && b.size() == size;
            return ok;
        }));
    for (int i = 0; i < 4; i++) {
        ForeignClient c(key, (int)getuid());
        ASSERT_NE(c.clnt, nullptr);
        ZPX_MSG_MEM_READ_DESC in{};
        in.source = 0x100000;
        in.numBytes = size;
        ZPX_MSG_MEM_COPY_DESC out{};
        struct timeval soon = {0, 1000};
        clnt_call(c.clnt, ZPX_MEM_READ, (xdrproc_t)xdr_ZPX_MSG_MEM_READ_DESC, (char *)&in,
                  (xdrproc_t)xdr_ZPX_MSG_MEM_COPY_DESC, (char *)&out, soon);
        xdr_free((xdrproc_t)xdr_ZPX_MSG_MEM_COPY_DESC, (char *)&out);
    }
    for (auto &r : readers)
        EXPECT_TRUE(r.get());
    long peak = procKb(pid, "VmRSS");
    // Once no request has come for a second, the server's timer gives the
    // memory back: within a few of its ticks the resident size is near
    // where it was before the reads (the bound is generous: on a loaded
    // machine the cut-off readers' replies may still be going out).
    long now = peak;
    for (int i = 0; i < 300 && now > before + 4 * 1024; i++) {
        std::this_thread::sleep_for(milliseconds(100));
        now = procKb(pid, "VmRSS");
    }
    EXPECT_LE(now, before + 4 * 1024) << "KiB before " << before << ", at the peak " << peak;
    // and the server still serves
    std::string b;
    EXPECT_EQ(t.read(0x100000, 4, b), 0u);
}

}  // namespace

// 400 connections (two of each user) attach tools until the server refuses
// (32 a connection, 256 in all by default) with ZPX_ERR_SVR_TOO_MANY_TOOLS; then they all
// close at once.  Their tools are freed without stalling anyone: every
// request of a new tool is answered within 100 ms, it attaches as soon as
// places are free, and the server's resident memory comes back within 10%
// of where it was.
TEST_F(Hostile, ToolAttachesAreBoundedAndClosedConnectionsFreeTheirsAtOnce)
{
    ASSERT_TRUE(rig.up());
    pid_t pid = rig.server->pid();
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "owner"));
    std::string key = zpxServerKeyGet(t.h);
    auto attach = [](ForeignClient &c, uint32_t *err) {
        ZPX_MSG_TOOL_DESC in{}, out{};
        in.toolDesc.toolName = const_cast<char *>("crowd");
        *err = c.call(ZPX_TOOL_ATTACH, in, out);
        uint32_t id = *err == 0 ? out.toolDesc.id : 0;
        c.release(ZPX_TOOL_ATTACH, out);
        return id;
    };
    // a first round of connections warms the server's thread and memory
    // caches up, so that the figure compared after is the steady one
    for (int round = 0; round < 2; round++) {
        long before = procKb(pid, "VmRSS");
        std::vector<std::unique_ptr<ForeignClient>> conns;
        std::vector<int> perConn;
        int total = 1;
        for (int i = 0; i < 400; i++) {
            conns.push_back(std::make_unique<ForeignClient>(key, 20000 + i / 2));
            ASSERT_NE(conns.back()->clnt, nullptr) << "connection " << i;
            uint32_t err = 0;
            int n = 0;
            while (attach(*conns.back(), &err) != 0) {
                n++;
                ASSERT_LE(++total, 256) << "the server took more tools than its limit";
            }
            EXPECT_EQ(err, uint32_t(ZPX_ERR_SVR_TOO_MANY_TOOLS)) << "connection " << i;
            perConn.push_back(n);
        }
        EXPECT_EQ(total, 256);
        EXPECT_EQ(perConn.front(), 32);
        EXPECT_EQ(perConn.back(), 0);
        EXPECT_STREQ(zpxErrName(ZPX_ERR_SVR_TOO_MANY_TOOLS), "ZPX_ERR_SVR_TOO_MANY_TOOLS");

        conns.clear();   // every connection closes at once
        auto closed = std::chrono::steady_clock::now();
        // a new tool, on a new connection, while the server drops the old
        ForeignClient fresh(key, (int)getuid());
        ASSERT_NE(fresh.clnt, nullptr);
        uint32_t err = 0, id = 0;
        long slowest = 0;
        while (id == 0 && std::chrono::steady_clock::now() - closed < std::chrono::seconds(10)) {
            auto t0 = std::chrono::steady_clock::now();
            id = attach(fresh, &err);
            long took = (long)std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - t0).count();
            slowest = std::max(slowest, took);
            if (id == 0)
                std::this_thread::sleep_for(milliseconds(5));
        }
        ASSERT_NE(id, 0u) << "error " << std::hex << err;
        EXPECT_LT(slowest, 100) << "ms for one attach request while the closed tools went";
        long freedIn = (long)std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - closed).count();
        EXPECT_LT(freedIn, 1000) << "ms until a new tool found a place";
        ZPX_MSG_TOOL_ID tin{};
        tin.zpxCore.objId = id;
        ZPX_MSG_RESULT tout{};
        EXPECT_EQ(fresh.call(ZPX_TOOL_DETACH, tin, tout), 0u);
        fresh.release(ZPX_TOOL_DETACH, tout);
        if (round == 0)
            continue;
        // memory goes back once the server has been idle for a second
        long now = 0;
        for (int i = 0; i < 100; i++) {
            now = procKb(pid, "VmRSS");
            if (now <= before + before / 10)
                break;
            std::this_thread::sleep_for(milliseconds(100));
        }
        EXPECT_LE(now, before + before / 10) << "KiB resident, " << before << " before";
    }
}

// One user (one uid, on any number of connections) takes at most its share
// of the tool places, a quarter of them by default (-maxToolsPerUser sets
// it): past it an attach fails with ZPX_ERR_SVR_USER_TOO_MANY_TOOLS and the
// log names the limit, while other users still attach; a closed connection
// gives its user's places back.
TEST(HostileUsers, OneUserCannotTakeEveryToolPlace)
{
    ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler (powerpc-linux-gnu-gcc)";
    struct Case {
        const char *name;
        std::vector<std::string> flags;
        int perUser;
    } cases[] = {
        {"default: a quarter of 256", {}, 64},
        {"set", {"-maxToolsPerUser", "20"}, 20},
        {"default of a small server: at least 8", {"-maxTools", "12"}, 8},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.up(c.flags));
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "owner"));
        std::string key = zpxServerKeyGet(t.h);
        const int hog = 4242;
        std::vector<std::unique_ptr<ForeignClient>> conns;
        int taken = 0;
        uint32_t err = 0;
        for (int i = 0; i < 8 && err == 0; i++) {
            conns.push_back(std::make_unique<ForeignClient>(key, hog));
            ASSERT_NE(conns.back()->clnt, nullptr);
            for (int n = 0; n < 32 && err == 0; n++) {
                ZPX_MSG_TOOL_DESC in{}, out{};
                in.toolDesc.toolName = const_cast<char *>("hog");
                err = conns.back()->call(ZPX_TOOL_ATTACH, in, out);
                conns.back()->release(ZPX_TOOL_ATTACH, out);
                if (err == 0)
                    taken++;
            }
        }
        EXPECT_EQ(taken, c.perUser);
        EXPECT_EQ(err, uint32_t(ZPX_ERR_SVR_USER_TOO_MANY_TOOLS)) << std::hex << err;
        EXPECT_STREQ(zpxErrName(err), "ZPX_ERR_SVR_USER_TOO_MANY_TOOLS");
        EXPECT_TRUE(rig.server->waitForLine("Tool attach refused: uid 4242 has " + std::to_string(c.perUser) +
                                            " tools attached, the most for one user"))
            << rig.server->log();
        // another user still attaches
        ForeignClient other(key, 4343);
        EXPECT_NE(attachRaw(other, "other"), 0u);
        // the hog's first connection closes: its places come back to it
        conns.front().reset();
        ForeignClient again(key, hog);
        uint32_t id = 0;
        for (int i = 0; i < 200 && id == 0; i++) {
            id = attachRaw(again, "hog again");
            if (id == 0)
                std::this_thread::sleep_for(milliseconds(20));
        }
        EXPECT_NE(id, 0u) << "the user's places did not come back";
    }
}
