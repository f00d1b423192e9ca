// The target server end to end: a registry, the simulated PowerPC target
// and brokd as real processes; tools attached through the client library.
#include "brokdTest.h"

#include <agentlink.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace brokdtest;

namespace {

class Server : public ::testing::Test {
protected:
    Rig rig;
    void SetUp() override
    {
        if (targetImage().empty())
            GTEST_SKIP() << "no PowerPC cross compiler";
    }
};

TEST_F(Server, RegistersDescribesTargetAndUnregistersOnExit)
{
    ASSERT_TRUE(rig.up());
    Tool a, b;
    ASSERT_TRUE(a.attach(rig.fullName(), "shell"));
    ASSERT_TRUE(b.attach(rig.fullName(), "browser"));
    EXPECT_NE(a.id(), b.id());

    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    ASSERT_EQ(a.call(ZPX_TS_INFO_GET, in, info), 0u);
    EXPECT_EQ(info.tgtInfo.rtInfo.cpuType, 21u);
    EXPECT_EQ(info.tgtInfo.rtInfo.endian, 1234u);
    EXPECT_EQ(std::string(info.lockMsg), "unreserved");
    // -c replaces the boot line the target reports.
    EXPECT_EQ(std::string(info.tgtInfo.rtInfo.bootline), targetImage());
    int n = 0;
    for (ZPX_TOOL_DESC *t = info.toolList; t; t = t->next)
        n++;
    EXPECT_EQ(n, 2);
    a.release(ZPX_TS_INFO_GET, info);

    // The second attach was announced to the first tool only.
    EXPECT_NE(a.waitEvent("ZPX_EVENT_TOOL_ATTACH browser"), "");
    EXPECT_EQ(b.drain(), std::vector<std::string>{});

    // A launcher-type tool shares id 0x1000 and is not listed.
    Tool l;
    ASSERT_TRUE(l.attach(rig.fullName(), "-launcher"));
    EXPECT_EQ(l.id(), 0x1000u);
    ZPX_MSG_PARAM p{};
    p.param.valueType = V_PCHAR;
    p.param.value.v_pchar = const_cast<char *>("zpxToolNumGet");
    uint32_t count = 0;
    EXPECT_EQ(a.result(ZPX_COMMAND_SEND, p, &count), 0u);
    EXPECT_EQ(count, 2u);

    // The small tool of the demonstration reads the same.
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    Process tool("tgtinfo", {program("tgtinfo"), rig.fullName(), std::to_string(symbol("counter")), "4"},
                 o);
    tool.start();
    EXPECT_EQ(tool.wait(milliseconds(20000)), 0);
    EXPECT_NE(tool.log().find("cpu         21 big-endian"), std::string::npos) << tool.log();
    EXPECT_NE(tool.log().find("00 00 00 05"), std::string::npos) << tool.log();

    rig.server->signal(SIGTERM);
    EXPECT_NE(rig.server->wait(milliseconds(15000)), -1);
    EXPECT_TRUE(rig.waitRegistered(false));
}

TEST_F(Server, MemoryProcedures)
{
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "mem"));
    const uint32_t base = 0x200000;

    // Write, read back (the destination word comes back unchanged), and a
    // block larger than one agent transfer.
    std::string big(20000, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char(i * 7 + 3);
    ASSERT_EQ(t.write(base, big), 0u);
    std::string got;
    ASSERT_EQ(t.read(base, (uint32_t)big.size(), got, 0xdeadbeef), 0u);
    EXPECT_EQ(got, big);

    // Width read of words keeps the target's byte order.
    ASSERT_EQ(t.write(base, std::string("\x12\x34\x56\x78", 4)), 0u);
    ZPX_MSG_MEM_WIDTH_READ_DESC wr{};
    wr.source = base;
    wr.numBytes = 4;
    wr.width = 4;
    ZPX_MSG_MEM_WIDTH_COPY_DESC wout{};
    ASSERT_EQ(t.call(44, wr, wout), 0u);
    EXPECT_EQ(be32(std::string(wout.source, 4)), 0x12345678u);
    t.release(44, wout);

    // Fill, then move a piece, then scan for it.
    ZPX_MSG_MEM_SET_DESC set{};
    set.startAddr = base + 0x100;
    set.numItems = 16;
    set.value = 0xab;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(ZPX_MEM_SET, set, r), 0u);
    ZPX_MSG_MEM_MOVE_DESC mv{};
    mv.source = base + 0x100;
    mv.destination = base + 0x400;
    mv.numBytes = 16;
    ASSERT_EQ(t.call(ZPX_MEM_MOVE, mv, r), 0u);
    ASSERT_EQ(t.read(base + 0x400, 16, got), 0u);
    EXPECT_EQ(got, std::string(16, '\xab'));
    ZPX_MSG_MEM_SCAN_DESC scan{};
    scan.match = 1;
    scan.startAddr = base + 0x200;
    scan.endAddr = base + 0x1000;
    scan.numBytes = 4;
    scan.pattern = const_cast<char *>("\xab\xab\xab\xab");
    ZPX_MSG_RESULT sr{};
    ASSERT_EQ(t.call(ZPX_MEM_SCAN, scan, sr), 0u);
    EXPECT_EQ(sr.val.valueType, uint32_t(V_TGT_ADDR));
    EXPECT_EQ(sr.val.value.v_tgt_addr, base + 0x400);

    // Not found, and the first place where the pattern is not.
    scan.pattern = const_cast<char *>("\x01\x02\x03\x04");
    EXPECT_EQ(t.call(ZPX_MEM_SCAN, scan, sr), 0x100d7u);
    scan.match = 0;
    scan.startAddr = base + 0x400;
    scan.pattern = const_cast<char *>("\xab\xab\xab\xab");
    ASSERT_EQ(t.call(ZPX_MEM_SCAN, scan, sr), 0u);
    EXPECT_EQ(sr.val.value.v_tgt_addr, base + 0x400 + 13);

    // The checksum is the agent's over the same bytes.
    ZPX_MSG_MEM_SET_DESC ck{};
    ck.startAddr = base;
    ck.numItems = 1000;
    ZPX_MSG_RESULT cr{};
    ASSERT_EQ(t.call(ZPX_MEM_CHECKSUM, ck, cr), 0u);
    ASSERT_EQ(t.read(base, 1000, got), 0u);
    EXPECT_EQ(cr.val.value.v_uint32, zdbChecksum((const uint8_t *)got.data(), 1000));

    // Errors: an address the target does not have, an absurd size, and
    // the reply of a failed read carries no data.
    ZPX_MSG_MEM_READ_DESC bad{};
    bad.source = 0xf0000000;
    bad.numBytes = 16;
    ZPX_MSG_MEM_COPY_DESC bout{};
    EXPECT_EQ(t.call(ZPX_MEM_READ, bad, bout), 0x100cau);
    EXPECT_EQ(bout.numBytes, 0u);
    t.release(ZPX_MEM_READ, bout);
    EXPECT_EQ(t.read(base, 0x7fffffff, got), 0x10007u);
    EXPECT_EQ(t.write(0xf0000000, "x"), 0x100cau);

    // The tools' pool: alloc, info, realloc keeps the bytes, align, free.
    uint32_t a1 = 0, a2 = 0, a3 = 0;
    ASSERT_EQ(t.param(ZPX_MEM_ALLOC, 100, &a1), 0u);
    EXPECT_NE(a1, 0u);
    ASSERT_EQ(t.write(a1, "pool bytes"), 0u);
    ZPX_MSG_MEM_BLOCK_DESC blk{};
    blk.startAddr = a1;
    blk.numBytes = 5000;
    ZPX_MSG_RESULT br{};
    ASSERT_EQ(t.call(ZPX_MEM_REALLOC, blk, br), 0u);
    a2 = br.val.value.v_tgt_addr;
    ASSERT_EQ(t.read(a2, 10, got), 0u);
    EXPECT_EQ(got, "pool bytes");
    blk.startAddr = 256;
    blk.numBytes = 64;
    ASSERT_EQ(t.call(ZPX_MEM_ALIGN, blk, br), 0u);
    a3 = br.val.value.v_tgt_addr;
    EXPECT_EQ(a3 % 256, 0u);
    ZPX_MSG_TOOL_ID ti{};
    ZPX_MSG_MEM_INFO mi{};
    ASSERT_EQ(t.call(ZPX_MEM_INFO_GET, ti, mi), 0u);
    EXPECT_EQ(mi.curBlocksAlloc, 2u);
    EXPECT_GE(mi.curBytesAllocated, 5064u);
    EXPECT_EQ(t.param(ZPX_MEM_FREE, a2), 0u);
    EXPECT_EQ(t.param(ZPX_MEM_FREE, 12345), 0u);   // any value succeeds
    EXPECT_EQ(t.param(ZPX_MEM_ALLOC, 0x7fffffff), 0x10046u);
}

TEST_F(Server, CallsContextsAndEventPoints)
{
    ASSERT_TRUE(rig.up());
    Tool t, other;
    ASSERT_TRUE(t.attach(rig.fullName(), "dbg"));
    ASSERT_TRUE(other.attach(rig.fullName(), "watcher"));
    other.drain();
    uint32_t add3 = symbol("add3"), square = symbol("square"), spin = symbol("spin");
    uint32_t flag = symbol("flag"), counter = symbol("counter");
    ASSERT_NE(add3, 0u);

    // A direct call runs to completion; a function call answers an id and
    // its result arrives as an event line.
    ZPX_MSG_CONTEXT_DESC dc{};
    dc.entry = add3;
    dc.args[0] = 1, dc.args[1] = 2, dc.args[2] = 39;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(ZPX_DIRECT_CALL, dc, r), 0u);
    EXPECT_EQ(r.val.value.v_uint32, 42u);
    ZPX_MSG_CONTEXT_DESC fc{};
    fc.contextType = CONTEXT_TASK;
    fc.entry = square;
    fc.args[0] = 12;
    fc.name = const_cast<char *>("sq");
    ASSERT_EQ(t.call(111, fc, r), 0u);
    uint32_t callId = r.val.value.v_uint32;
    EXPECT_NE(callId, 0u);
    char want[64];
    snprintf(want, sizeof want, "ZPX_EVENT_CALL_RET 0x%x 0x90", callId);
    EXPECT_NE(t.waitEvent(want), "") << want;

    // Gopher: the counter's word.
    ZPX_MSG_PARAM gp{};
    gp.param.valueType = V_PCHAR;
    std::string prog = std::to_string(counter) + " @";
    gp.param.value.v_pchar = const_cast<char *>(prog.c_str());
    ZPX_MSG_GOPHER_TAPE tape{};
    ASSERT_EQ(t.call(110, gp, tape), 0u);
    ASSERT_EQ(tape.tape.len, 5u);
    EXPECT_EQ(tape.tape.data[0], 0);
    EXPECT_EQ(be32(std::string(tape.tape.data + 1, 4)), 5u);
    t.release(110, tape);

    // Event points: numbered by the server from 1, never reused; the other
    // tool hears of each addition and deletion.
    ZPX_MSG_EVTPT_DESC v1{};
    v1.evtpt.event.eventType = ZPX_EVENT_TEXT_ACCESS;
    v1.evtpt.event.eventArg = spin;
    v1.evtpt.context.contextType = CONTEXT_ANY_TASK;
    v1.evtpt.action.actionType = ZPX_ACTION_NOTIFY | ZPX_ACTION_STOP;
    ASSERT_EQ(t.call(20, v1, r), 0u);
    EXPECT_EQ(r.val.value.v_uint32, 1u);
    ZPX_MSG_EVTPT_DESC_2 v2{};
    uint32_t arg = square;
    v2.evtpt.event.eventType = ZPX_EVENT_TEXT_ACCESS;
    v2.evtpt.event.numArgs = 1;
    v2.evtpt.event.args = &arg;
    v2.evtpt.context.contextType = CONTEXT_ANY_TASK;
    v2.evtpt.action.actionType = ZPX_ACTION_NOTIFY;
    ASSERT_EQ(t.call(23, v2, r), 0u);
    EXPECT_EQ(r.val.value.v_uint32, 2u);
    snprintf(want, sizeof want, "ZPX_EVENT_EVTPT_ADDED 0x1 0x4 0x0 0x6");
    EXPECT_NE(other.waitEvent(want), "");
    EXPECT_EQ(t.param(21, 2), 0u);
    EXPECT_NE(other.waitEvent("ZPX_EVENT_EVTPT_DELETED 0x2"), "");
    EXPECT_EQ(t.param(21, 77), 0x10002u);
    ASSERT_EQ(t.call(23, v2, r), 0u);
    EXPECT_EQ(r.val.value.v_uint32, 3u);
    ZPX_MSG_TOOL_ID ti{};
    ZPX_MSG_EVTPT_LIST_2 l2{};
    ASSERT_EQ(t.call(24, ti, l2), 0u);
    ASSERT_EQ(l2.nEvtpt, 2u);
    EXPECT_EQ(l2.pEvtptInfo[0].evtptNum, 1u);
    EXPECT_EQ(l2.pEvtptInfo[0].evtpt.event.numArgs, 1u);
    EXPECT_EQ(l2.pEvtptInfo[0].evtpt.event.args[0], spin);
    EXPECT_EQ(l2.pEvtptInfo[0].toolId, t.id());
    t.release(24, l2);

    // A context that runs into the breakpoint stops there; its status says
    // so; clearing the flag and continuing lets it end.
    ZPX_MSG_CONTEXT_DESC cc{};
    cc.contextType = CONTEXT_TASK;
    cc.entry = spin;
    cc.name = const_cast<char *>("spinner");
    ZPX_MSG_CONTEXT ctx{};
    ASSERT_EQ(t.call(ZPX_CONTEXT_CREATE, cc, ctx), 0u);
    EXPECT_NE(ctx.contextId, 0u);
    EXPECT_NE(t.waitEvent("ZPX_EVENT_TEXT_ACCESS 0x3"), "");
    ZPX_MSG_CONTEXT st{};
    st.contextType = CONTEXT_TASK;
    st.contextId = ctx.contextId;
    ZPX_MSG_RESULT sr{};
    ASSERT_EQ(t.call(ZPX_CONTEXT_STATUS_GET, st, sr), 0u);
    EXPECT_EQ(sr.val.valueType, uint32_t(V_INT32));
    EXPECT_EQ(sr.val.value.v_int32, 1);
    ASSERT_EQ(t.write(flag, std::string(4, '\0')), 0u);
    EXPECT_EQ(t.param(21, 1), 0u);
    ASSERT_EQ(t.call(ZPX_CONTEXT_CONT, st, sr), 0u);
    EXPECT_EQ(t.call(ZPX_CONTEXT_KILL, st, sr) == 0 || sr.zpxCore.errCode == 0x100cd, true);
    st.contextId = 0x7777;
    ZPX_MSG_RESULT bad{};
    EXPECT_EQ(t.call(ZPX_CONTEXT_STATUS_GET, st, bad), 0x100cdu);
    EXPECT_EQ(bad.val.valueType, 0u);

    // Registers of a task: the pc word of the PowerPC block.
    ASSERT_EQ(t.write(flag, std::string("\0\0\0\1", 4)), 0u);
    ASSERT_EQ(t.call(ZPX_CONTEXT_CREATE, cc, ctx), 0u);
    ASSERT_EQ(t.call(ZPX_CONTEXT_SUSPEND, st = {{}, CONTEXT_TASK, ctx.contextId}, sr), 0u);
    ZPX_MSG_REG_READ rr{};
    rr.regSetType = REG_SET_IU;
    rr.context = {CONTEXT_TASK, ctx.contextId};
    rr.memRegion = {0, 38 * 4, 0};
    ZPX_MSG_MEM_XFER_DESC regs{};
    ASSERT_EQ(t.call(50, rr, regs), 0u);
    ASSERT_EQ(regs.memXfer.numBytes, 38u * 4);
    uint32_t pc = be32(std::string(regs.memXfer.source + 35 * 4, 4));
    EXPECT_GE(pc, spin);
    EXPECT_LT(pc, spin + 0x100);
    t.release(50, regs);
    ZPX_MSG_REG_WRITE rw{};
    rw.regSetType = REG_SET_IU;
    rw.context = {CONTEXT_TASK, ctx.contextId};
    rw.memXfer.destination = 3 * 4;   // r3
    rw.memXfer.numBytes = 4;
    rw.memXfer.source = const_cast<char *>("\x00\x00\x12\x34");
    ASSERT_EQ(t.call(51, rw, sr), 0u);
    rr.memRegion = {3 * 4, 4, 0};
    ASSERT_EQ(t.call(50, rr, regs), 0u);
    EXPECT_EQ(be32(std::string(regs.memXfer.source, 4)), 0x1234u);
    t.release(50, regs);

    // Agent mode.
    ZPX_MSG_RESULT mr{};
    ASSERT_EQ(t.call(118, ti, mr), 0u);
    EXPECT_EQ(mr.val.value.v_int32, AGENT_MODE_TASK);
    EXPECT_EQ(t.param(117, 7), 0x100c9u);
}

TEST_F(Server, EventsReachToolsByPatternAndNotificationSocket)
{
    ASSERT_TRUE(rig.up());
    Tool sender, all, filtered;
    ASSERT_TRUE(sender.attach(rig.fullName(), "sender"));
    ASSERT_TRUE(all.attach(rig.fullName(), "all"));
    ASSERT_TRUE(filtered.attach(rig.fullName(), "filtered"));
    sender.drain();
    all.drain();
    filtered.drain();
    ZPX_MSG_EVENT_REG_DESC reg{};
    reg.evtRegExp = const_cast<char *>("^MINE ");
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(filtered.call(101, reg, r), 0u);
    reg.evtRegExp = const_cast<char *>("(");
    EXPECT_EQ(filtered.call(101, reg, r), 0x10007u);

    for (const char *line : {"MINE one", "OTHER two", "MINE three"}) {
        ZPX_MSG_EVENT_DESC ev{};
        ev.eventDesc.event = const_cast<char *>(line);
        ASSERT_EQ(sender.call(103, ev, r), 0u);
    }
    // The sender does not get its own lines; the filtered tool only the
    // lines its pattern matches; the list form takes them all at once.
    EXPECT_EQ(sender.drain(), std::vector<std::string>{});
    EXPECT_EQ(filtered.drain(), (std::vector<std::string>{"MINE one", "MINE three"}));
    ZPX_MSG_PARAM p{};
    p.param.valueType = V_UINT32;
    p.param.value.v_uint32 = 0xffffffff;
    ZPX_MSG_EVENT_LIST l{};
    ASSERT_EQ(all.call(104, p, l), 0u);
    std::vector<std::string> got;
    for (ZPX_EVENT_NODE *n = l.pEventList; n; n = n->pNext)
        got.push_back(n->event.event);
    all.release(104, l);
    EXPECT_EQ(got, (std::vector<std::string>{"MINE one", "OTHER two", "MINE three"}));

    // Text the target raises reaches the tools as it is.
    EXPECT_EQ(sender.command("event MINE from target"), 0u);
    EXPECT_NE(all.waitEvent("MINE from target"), "");
    EXPECT_NE(filtered.waitEvent("MINE from target"), "");
    // Unregistering the pattern lets everything through again.
    reg.evtRegExp = const_cast<char *>("^MINE ");
    ASSERT_EQ(filtered.call(102, reg, r), 0u);
    EXPECT_EQ(sender.command("event OTHER again"), 0u);
    EXPECT_NE(filtered.waitEvent("OTHER again"), "");

    // An identifier that no tool holds.
    ZPX_MSG_TOOL_ID in{};
    in.zpxCore.objId = 0x4242;
    ZPX_MSG_EVENT_DESC out{};
    zpxExchange(all.ex, ZPX_EVENT_GET, &in, &out);
    EXPECT_EQ(out.zpxCore.errCode, 0x10018u);
    zpxExchangeFree(all.ex, ZPX_EVENT_GET, &out);

    // Asynchronous notification: the server connects back to our socket
    // and writes each line as it is queued; a foreign address is refused.
    all.drain();
    NotifyListener n;
    ASSERT_NE(n.port, 0);
    EXPECT_EQ(all.command("zpxAsyncNotifyEnable 10.1.2.3 " + std::to_string(n.port)), 0x10015u);
    EXPECT_EQ(all.command("zpxAsyncNotifyEnable nonsense 80"), 0x10015u);
    ASSERT_TRUE(n.enable(all));
    ZPX_MSG_EVENT_DESC ev{};
    ev.eventDesc.event = const_cast<char *>("PUSHED line");
    ASSERT_EQ(sender.call(103, ev, r), 0u);
    EXPECT_EQ(n.readUntil("\n"), "PUSHED line\n");
    EXPECT_EQ(all.command("zpxAsyncNotifyDisable"), 0u);
}

}  // namespace

namespace {

class ServerIo : public Server {};

TEST_F(ServerIo, VirtualIoBothWaysAndHostFilesUnderTheRoot)
{
    TempDir root;
    ASSERT_TRUE(rig.up({"-R", root.path()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "vio"));

    auto open = [&](const char *name, uint32_t flags, uint32_t channel, int32_t *fd) {
        ZPX_MSG_OPEN_DESC o{};
        o.filename = const_cast<char *>(name);
        o.flags = flags;
        o.mode = 0644;
        o.channel = channel;
        ZPX_MSG_RESULT r{};
        uint32_t e = t.call(60, o, r);
        if (fd)
            *fd = r.val.value.v_int32;
        return e;
    };
    // Target output on channel 5 lands in a host file created under the root.
    int32_t fd = -1;
    ASSERT_EQ(open("out.txt", 0x1401, 5, &fd), 0u);
    EXPECT_GE(fd, 0);
    ASSERT_EQ(t.command("vio 5 hello from target"), 0u);
    std::string content;
    for (int i = 0; i < 100 && content.empty(); i++) {
        std::this_thread::sleep_for(milliseconds(50));
        content = readFile(root.file("out.txt"));
    }
    EXPECT_EQ(content, "hello from target\n");
    // Output on a channel nobody redirected reaches the tools as a line
    // with the bytes as additional data.
    ASSERT_EQ(t.command("vio 9 loose"), 0u);
    EXPECT_NE(t.waitEvent("ZPX_EVENT_VIO_WRITE 0x9 0x6"), "");

    // Host to target: the bytes wait in the channel's input queue.
    ZPX_MSG_VIO_COPY_DESC w{};
    w.channel = 6;
    w.maxBytes = 4;
    w.baseAddr = const_cast<char *>("ping");
    ZPX_MSG_RESULT wr{};
    ASSERT_EQ(t.call(62, w, wr), 0u);
    EXPECT_EQ(wr.val.value.v_uint32, 4u);
    std::string queued;
    ASSERT_EQ(t.command("vioin 6", &queued), 0u);
    EXPECT_NE(queued.find("ping"), std::string::npos) << queued;

    // A file opened for reading feeds its channel on the target.
    {
        std::ofstream(root.file("in.txt")) << "typed";
    }
    int32_t infd = -1;
    ASSERT_EQ(open("in.txt", 0x1000, 7, &infd), 0u);
    for (int i = 0; i < 100; i++) {
        t.command("vioin 7", &queued);
        if (queued.find("typed") != std::string::npos)
            break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_NE(queued.find("typed"), std::string::npos) << queued;

    // The descriptor list, close, and a second close.
    ZPX_MSG_TOOL_ID ti{};
    ZPX_MSG_VIO_FILE_LIST fl{};
    ASSERT_EQ(t.call(65, ti, fl), 0u);
    int n = 0;
    for (ZPX_VIO_FILE_DESC *f = fl.pVioFileList; f; f = f->next)
        n += std::string(f->name) == "out.txt" && f->channel == 5;
    EXPECT_EQ(n, 1);
    t.release(65, fl);
    EXPECT_EQ(t.param(63, (uint32_t)fd), 0u);
    EXPECT_EQ(t.param(63, (uint32_t)fd), 0x10006u);

    // Refusals: names that leave the root, a symbolic link, command pipes
    // without -allowPipes, the read-write bit, and VIO reads.
    EXPECT_EQ(open("../escape.txt", 0x1401, 0xffffffff, nullptr), 0x10015u);
    symlink("/etc/passwd", root.file("link").c_str());
    EXPECT_EQ(open("link", 0x1000, 0xffffffff, nullptr), 0x10015u);
    EXPECT_EQ(open("|touch /tmp/should-not-exist", 0, 0xffffffff, nullptr), 0x10015u);
    EXPECT_EQ(open("|true", 0x1400, 0xffffffff, nullptr), 0x10005u);
    EXPECT_EQ(open("x", 0x2, 0xffffffff, nullptr), 0x10005u);
    ZPX_MSG_VIO_COPY_DESC vr{}, vout{};
    vr.channel = 5;
    EXPECT_EQ(t.call(61, vr, vout), 0x10017u);
    t.release(61, vout);

    // Channels are handed out from 3 on and given back.
    uint32_t ch = 0;
    ASSERT_EQ(t.call(66, ti, wr), 0u);
    ch = wr.val.value.v_uint32;
    EXPECT_EQ(ch, 3u);
    EXPECT_EQ(t.param(67, ch), 0u);
    EXPECT_EQ(t.param(67, ch), 0x10007u);

    // Console kill signals only consoles the server started.
    EXPECT_EQ(t.param(116, 1), 0x10009u);
    EXPECT_EQ(t.param(116, (uint32_t)getpid()), 0x10009u);
}

TEST_F(ServerIo, CommandPipesRunOnlyWhenAllowed)
{
    TempDir root;
    ASSERT_TRUE(rig.up({"-R", root.path(), "-allowPipes"}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "pipes"));
    std::string cmd = "|cat > " + root.file("piped.txt");
    ZPX_MSG_OPEN_DESC o{};
    o.filename = const_cast<char *>(cmd.c_str());
    o.flags = 0x1001;
    o.channel = 8;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(60, o, r), 0u);
    int fd = r.val.value.v_int32;
    ASSERT_EQ(t.command("vio 8 through a pipe"), 0u);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(t.param(63, (uint32_t)fd), 0u);   // waits for the command
    EXPECT_EQ(readFile(root.file("piped.txt")), "through a pipe\n");
}

TEST_F(Server, CommandsLogFilesAndKillWords)
{
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "cmd"));
    std::string answer;
    // Free text goes to the agent.
    ASSERT_EQ(t.command("sym add3", &answer), 0u);
    EXPECT_EQ(strtoul(answer.c_str(), nullptr, 0), symbol("add3"));
    ASSERT_EQ(t.command("zpxTargetIpAddressGet", &answer), 0u);
    EXPECT_EQ(answer, "127.0.0.1");
    EXPECT_EQ(t.command("zpxObjKillNow"), 0x10017u);
    // A word nobody knows: the target link's own answer comes back.
    ASSERT_EQ(t.command("frobnicate now", &answer), 0u);
    EXPECT_EQ(answer, "unknown command");

    // Request logs named by a tool live under the server's log directory.
    ASSERT_EQ(t.command("zpxLoggingOn mine.log 0x10000 ZPX_EVENT_GET"), 0u);
    EXPECT_EQ(t.command("zpxLoggingOn other.log"), 0x1000eu);
    ASSERT_EQ(t.command("sym square"), 0u);
    ASSERT_EQ(t.command("zpxLoggingOff"), 0u);
    std::string log = readFile(rig.dir.path() + "/.zorvan/log/mine.log");
    EXPECT_NE(log.find("ZPX_COMMAND_SEND"), std::string::npos);
    EXPECT_NE(log.find("sym square"), std::string::npos);
    EXPECT_EQ(t.command("zpxLoggingOn /tmp/anywhere.log"), 0x10015u);
    EXPECT_EQ(t.command("zpxLoggingOn ../up.log"), 0x10015u);
    symlink("/tmp", (rig.dir.path() + "/.zorvan/log/sneaky").c_str());
    EXPECT_EQ(t.command("zpxLoggingOn sneaky/x.log"), 0x10015u);

    // Kill with an unknown request word keeps the server; destroy ends it.
    ZPX_MSG_KILL_DESC k{};
    k.request = 3;
    ZPX_MSG_RESULT r{};
    EXPECT_EQ(t.call(120, k, r), 0x10007u);
    EXPECT_TRUE(rig.server->running());
    k.request = ZPX_OBJ_KILL_DESTROY;
    EXPECT_EQ(t.call(120, k, r), 0u);
    int st = rig.server->wait(milliseconds(15000));
    ASSERT_NE(st, -1);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_TRUE(rig.waitRegistered(false));
}

TEST_F(Server, RestartRegistersAgainAndServes)
{
    ASSERT_TRUE(rig.up());
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "restarter"));
        ZPX_MSG_KILL_DESC k{};
        k.request = ZPX_OBJ_KILL_RESTART;
        ZPX_MSG_RESULT r{};
        EXPECT_EQ(t.call(120, k, r), 0u);
    }
    ASSERT_TRUE(rig.server->waitForLine("restarting", milliseconds(15000)));
    Tool t;
    bool ok = false;
    for (int i = 0; i < 100 && !ok; i++) {
        ok = rig.waitRegistered(true, 1000) && t.attach(rig.fullName(), "again");
        if (!ok)
            std::this_thread::sleep_for(milliseconds(200));
    }
    ASSERT_TRUE(ok);
    std::string got;
    EXPECT_EQ(t.read(symbol("counter"), 4, got), 0u);
    EXPECT_EQ(be32(got), 5u);
    EXPECT_TRUE(rig.server->running());
}

TEST_F(Server, AttachesWhenTheTargetComesLateAndSurvivesItsLoss)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startServer());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "early"));
    std::string got;
    EXPECT_EQ(t.read(0x100000, 4, got), 0x10001u);
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    EXPECT_EQ(t.call(ZPX_TS_INFO_GET, in, info), 0x10001u);
    t.release(ZPX_TS_INFO_GET, info);
    ZPX_MSG_RESULT ar{};
    EXPECT_EQ(t.call(ZPX_TARGET_ATTACH, in, ar), 0x10001u);

    // A tool's attach request, or the retry thread within a few of its
    // 2-second rounds, attaches once the target answers.
    ASSERT_TRUE(rig.startSim());
    EXPECT_EQ(t.call(ZPX_TARGET_ATTACH, in, ar), 0u);
    uint32_t e = 1;
    for (int i = 0; i < 100 && e; i++) {
        e = t.read(symbol("counter"), 4, got);
        if (e)
            std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_EQ(e, 0u);
    EXPECT_EQ(be32(got), 5u);

    // The target goes away: requests fail with the link code, the server
    // stays up; the target comes back on its port and is served again.
    rig.sim->stop();
    EXPECT_EQ(t.read(symbol("counter"), 4, got), 0x100deu);
    EXPECT_TRUE(rig.server->running());
    ASSERT_TRUE(rig.startSim());
    e = 1;
    for (int i = 0; i < 100 && e; i++) {
        e = t.read(symbol("counter"), 4, got);
        if (e)
            std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_EQ(e, 0u);
    // The server connected to it again and told the tools.
    EXPECT_NE(t.waitEvent("TARGET_LINK_UP"), "");
}

}  // namespace

namespace {

// A client of the server that claims another user's uid (AUTH_UNIX), as any
// host that reaches the port could.
struct ForeignClient {
    CLIENT *clnt = nullptr;
    ForeignClient(const std::string &key, int uid)
    {
        ZPX_RPC_KEY_PARTS parts{};
        if (zpxRpcKeySplit(key.c_str(), &parts) != 0)
            return;
        struct sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)parts.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sock = RPC_ANYSOCK;
        clnt = clnttcp_create(&a, parts.program, parts.version, &sock, 0, 0);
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

TEST_F(Server, ForeignUsersAreRefusedByTheUsersListAndTheLock)
{
    std::string users = rig.dir.write("users", "root\n4243\n");
    ASSERT_TRUE(rig.up({"-u", users}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "owner"));
    std::string key = zpxServerKeyGet(t.h);

    ForeignClient stranger(key, 4242), friendly(key, 4243);
    ASSERT_NE(stranger.clnt, nullptr);
    // Attach, detach and information pass for anyone; the rest is refused.
    ZPX_MSG_TOOL_DESC ad{}, aout{};
    ad.toolDesc.toolName = const_cast<char *>("intruder");
    EXPECT_EQ(stranger.call(ZPX_TOOL_ATTACH, ad, aout), 0u);
    stranger.release(ZPX_TOOL_ATTACH, aout);
    EXPECT_EQ(stranger.lockMsg(), "unauthorized");
    EXPECT_EQ(stranger.readCounter(), 0x10015u);
    EXPECT_EQ(friendly.readCounter(), 0u);
    EXPECT_EQ(friendly.lockMsg(), "unreserved");

    // A listed user takes the lock for 3 seconds: others are refused (root
    // passes any lock), the holder is told "reserved", others "locked".
    ZPX_MSG_TS_LOCK lk{};
    lk.lockType = 3;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(friendly.call(ZPX_TS_LOCK, lk, r), 0u);
    EXPECT_EQ(friendly.lockMsg(), "reserved");
    std::string rootMsg;
    {
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_TS_INFO out{};
        ASSERT_EQ(t.call(ZPX_TS_INFO_GET, in, out), 0u);
        rootMsg = out.lockMsg;
        t.release(ZPX_TS_INFO_GET, out);
    }
    EXPECT_EQ(rootMsg, "locked");
    std::string got;
    EXPECT_EQ(t.read(symbol("counter"), 4, got), 0u);
    // The refusals were logged with the stranger's uid.
    EXPECT_NE(rig.server->log().find("Target Server access attempt by unknown user (uid = 4242)"),
              std::string::npos);
    // The timed lock lapses by itself.
    std::this_thread::sleep_for(milliseconds(3500));
    EXPECT_EQ(friendly.lockMsg(), "unreserved");
}

// The request log, with the times, thread numbers and host pointers that
// change from run to run replaced by fixed words.
std::string normalisedLog(const std::string &path)
{
    std::ifstream f(path);
    std::string line, out, record;
    while (std::getline(f, line)) {
        if (line.rfind("Started", 0) == 0 || line.rfind("User Name", 0) == 0 ||
            line.rfind("Target Server", 0) == 0 || line.rfind("Host", 0) == 0 ||
            line.rfind("Target Name", 0) == 0)
            continue;
        // "<seq>\t<thread>    <NAME>    <date>"
        size_t tab = line.find('\t');
        if (!line.empty() && isdigit((unsigned char)line[0]) && tab != std::string::npos) {
            size_t sp = line.find("    ", tab);
            size_t end = line.find("    ", sp + 4);
            line = line.substr(0, tab) + "\tTHREAD    " +
                   line.substr(sp + 4, end == std::string::npos ? std::string::npos : end - sp - 4);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        }
        // A title line names the record whose fields follow.
        std::string body = line.substr(line.find_first_not_of("\t ") == std::string::npos
                                           ? line.size() : line.find_first_not_of("\t "));
        if (!body.empty() && body.find('\t') == std::string::npos &&
            (body.rfind("ZPX_MSG_", 0) == 0 || body == "ZPX_MEM_XFER"))
            record = body;
        // Host buffers (in the records that carry bytes), times, this host's
        // user: they change from run to run.
        bool hostBuffer = record.find("COPY_DESC") != std::string::npos ||
                          record == "ZPX_MEM_XFER" || record.find("VIO_COPY") != std::string::npos;
        for (const char *field : {"source\t\t", "baseAddr\t", "startTime\t", "accessTime\t",
                                  "userName\t", "bootline\t"}) {
            size_t p = line.find(field);
            if (p == std::string::npos || line.find("ZPX_") != std::string::npos)
                continue;
            std::string v = line.substr(p + strlen(field));
            bool isText = v.rfind("0x", 0) != 0;
            bool isBuffer = (std::string(field) == "source\t\t" || std::string(field) == "baseAddr\t") &&
                            hostBuffer;
            if (isText || isBuffer)
                line = line.substr(0, p + strlen(field)) + "X";
        }
        out += line + "\n";
    }
    return out;
}

TEST_F(Server, RequestLogMatchesItsGoldenFileAndHonoursFilterAndWrap)
{
    std::string logFile = rig.dir.file("requests.log");
    ASSERT_TRUE(rig.up({"-Wd", logFile}));
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "golden"));
        ASSERT_EQ(t.write(0x200000, "abcd"), 0u);
        std::string got;
        ASSERT_EQ(t.read(0x200000, 4, got, 0x55), 0u);
        EXPECT_EQ(t.read(0xf0000000, 4, got), 0x100cau);
        t.drain();   // ZPX_EVENT_GET: left out by the default filter
        ZPX_MSG_EVTPT_DESC_2 v2{};
        uint32_t arg = symbol("square");
        v2.evtpt.event.eventType = ZPX_EVENT_TEXT_ACCESS;
        v2.evtpt.event.numArgs = 1;
        v2.evtpt.event.args = &arg;
        v2.evtpt.context.contextType = CONTEXT_ANY_TASK;
        v2.evtpt.action.actionType = ZPX_ACTION_NOTIFY | ZPX_ACTION_STOP;
        ZPX_MSG_RESULT r{};
        ASSERT_EQ(t.call(23, v2, r), 0u);
        EXPECT_EQ(t.param(21, 99), 0x10002u);
        ZPX_MSG_CONTEXT_DESC cd{};
        cd.options = 0x1006;   // bits with and without names
        cd.redirIn = 0;
        cd.redirOut = 7;
        cd.entry = symbol("add3");
        ASSERT_EQ(t.call(ZPX_DIRECT_CALL, cd, r), 0u);
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_MEM_INFO mi{};
        ASSERT_EQ(t.call(ZPX_MEM_INFO_GET, in, mi), 0u);
    }
    std::this_thread::sleep_for(milliseconds(300));
    std::string got = normalisedLog(logFile);
    std::string golden = readFile(sourcePath("target/server/brokd/tests/golden/requestLog.txt"));
    if (getenv("BROKD_GOLDEN_UPDATE")) {
        std::ofstream(sourcePath("target/server/brokd/tests/golden/requestLog.txt")) << got;
        golden = got;
    }
    EXPECT_EQ(got, golden);
    {
        // Symbol and module records are printed field by field too.
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "symbols"));
        ZPX_MSG_SYMBOL_DESC sd{}, sout{};
        sd.symbol.name = const_cast<char *>("add3");
        sd.symbol.exactName = 1;
        t.call(85, sd, sout);
        t.release(85, sout);
        ZPX_MSG_MOD_NAME_OR_ID mn{}, mout{};
        mn.filename = const_cast<char *>("nothing.o");
        t.call(74, mn, mout);
        t.release(74, mout);
        // Bit sets print the names whose bits are all set, then what is left.
        for (uint32_t flags : {0x1006u, 0x80000u}) {
            ZPX_MSG_LD_M_FILE_DESC ld{}, lout{};
            ld.filename = const_cast<char *>("/nonexistent/none.o");
            ld.loadFlag = flags;
            t.call(70, ld, lout);
            t.release(70, lout);
        }
        std::string l = readFile(logFile);
        for (const char *field : {"ZPX_MSG_SYMBOL_DESC", "name\t\tadd3", "exactName\tTRUE",
                                  "ZPX_MSG_MOD_NAME_OR_ID", "filename\tnothing.o",
                                  "loadFlag\tLOAD_LOCAL_SYMBOLS | LOAD_GLOBAL_SYMBOLS | LOAD_BAL_OPTIM\n",
                                  "loadFlag\t0x80000\n"})
            EXPECT_NE(l.find(field), std::string::npos) << field;
    }
    rig.server->stop();

    // A second server with a filter on every memory procedure and a
    // maximum size: the file wraps and keeps its length bounded.
    Rig second("t2");
    ASSERT_TRUE(second.startRegistry());
    std::string wrapFile = rig.dir.file("wrap.log");
    ASSERT_TRUE(second.startSim());
    ASSERT_TRUE(second.startServer({"-Wd", wrapFile, "-Wm", "1000", "-Wf", "^ZPX_MEM_"}));
    Tool t;
    ASSERT_TRUE(t.attach(second.fullName(), "wrapper"));
    std::string got2;
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(t.read(0x200000, 4, got2), 0u);
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_RESULT r{};
        ASSERT_EQ(t.call(118, in, r), 0u);
    }
    std::string w = readFile(wrapFile);
    EXPECT_EQ(w.find("ZPX_MEM_READ"), std::string::npos);
    EXPECT_NE(w.find("ZPX_AGENT_MODE_GET"), std::string::npos);
    EXPECT_LT(w.size(), 1000u + 600u);
    EXPECT_NE(w.rfind("User Name", 0), 0u);   // the header was overwritten
}

}  // namespace

namespace {

// Start-up outcomes that need no target: each row starts brokd with its
// arguments and expects an exit status and lines of its output.
struct StartCase {
    const char *what;
    std::vector<std::string> args;
    bool registry;
    int status;                       // -1: keeps running
    std::vector<std::string> lines;   // expected in the output
    std::vector<std::string> absent;  // must not be in the output
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, OutcomeAndMessages)
{
    const StartCase &c = GetParam();
    Rig rig("s1");
    if (c.registry) {
        ASSERT_TRUE(rig.startRegistry());
    }
    std::vector<std::string> argv = {program("brokd")};
    for (const std::string &a : c.args)
        argv.push_back(a == "PORT" ? std::to_string(rig.udp) : a);
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    if (!c.registry) {
        o.env["ZORVAN_REGISTRY_PORT"] = std::to_string(freeTcpPort());
        o.env.erase("ZORVAN_REGISTRY");
        o.unsetEnv.push_back("ZORVAN_REGISTRY");
    }
    o.env["HOME"] = rig.dir.path();
    Process p("brokd", argv, o);
    p.start();
    if (c.status >= 0) {
        int st = p.wait(milliseconds(20000));
        ASSERT_NE(st, -1) << c.what;
        EXPECT_TRUE(WIFEXITED(st)) << c.what;
        EXPECT_EQ(WEXITSTATUS(st), c.status) << c.what;
    } else {
        for (const std::string &l : c.lines)
            EXPECT_TRUE(p.waitForLine(l, milliseconds(20000))) << c.what << ": " << l;
        EXPECT_TRUE(p.running()) << c.what;
    }
    std::string log = p.log();
    for (const std::string &l : c.lines)
        EXPECT_NE(log.find(l), std::string::npos) << c.what << ": " << l << "\n" << log;
    for (const std::string &l : c.absent)
        EXPECT_EQ(log.find(l), std::string::npos) << c.what << ": " << l;
}

INSTANTIATE_TEST_SUITE_P(
    Brokd, StartUp,
    ::testing::Values(
        StartCase{"no target", {"-n", "s1"}, true, 1, {"A target must be specified."}, {}},
        StartCase{"unknown option", {"-xyz", "t1"}, true, 0,
                  {"Option -xyz unknown.", "This command creates a host based target server."},
                  {}},
        // The back end's rows replace the server rows with the same names;
        // -port and -hfc are listed even though the default back end has
        // no -hfc row.
        StartCase{"help with the default back end", {"-h"}, true, 0,
                  {"ZDB RPC Backend request timeout", "-hfc\t\t\tInclude hardware flow control.",
                   "-p[ort] number", "-allowPipes"},
                  {"Backend timeout value (if available)"}},
        StartCase{"help with the serial back end", {"-B", "zdbserial", "-h"}, true, 0,
                  {"ZDB Serial Backend request timeout", "-d[evice] device"},
                  {"ZDB RPC Backend", "Backend timeout value (if available)"}},
        // Only "-B" is seen before parsing: the long form loads the
        // default back end and then attaches with the serial one.
        StartCase{"long form of -B", {"-Backend", "zdbserial", "-d", "/nonexistent/tty", "-h"},
                  true, 0, {"ZDB RPC Backend request timeout"}, {"ZDB Serial Backend"}},
        StartCase{"no registry", {"-p", "PORT", "localhost"}, false, 0,
                  {"Cannot contact Zorvan Registry on host: localhost"}, {}},
        StartCase{"unknown target host ends the server",
                  {"-p", "PORT", "no-such-host.invalid"}, true, 0,
                  {"Problem during Backend initialization"}, {}},
        StartCase{"no answer yet: the server waits for the target",
                  {"-p", "PORT", "localhost", "extra"}, true, -1,
                  {"Extra target name extra ignored."}, {}}),
    [](const ::testing::TestParamInfo<StartCase> &i) {
        std::string n = i.param.what;
        for (char &ch : n) {
            if (!isalnum((unsigned char)ch))
                ch = '_';
        }
        return n;
    });

TEST_F(Server, SecondServerWithTheSameNameIsRefused)
{
    ASSERT_TRUE(rig.up());
    auto second = rig.makeServer();
    second->start();
    int st = second->wait(milliseconds(20000));
    ASSERT_NE(st, -1);
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(second->log().find("Target Server name (" + rig.fullName() + ") already in use"),
              std::string::npos);
    EXPECT_TRUE(rig.server->running());
}

TEST_F(Server, TargetResetRestartsTheServer)
{
    ASSERT_TRUE(rig.up());
    // The watcher hears of the reset on its notification socket: the
    // queues go with the restart.
    Tool watcher;
    ASSERT_TRUE(watcher.attach(rig.fullName(), "watcher"));
    watcher.drain();
    NotifyListener n;
    ASSERT_TRUE(n.enable(watcher));
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "resetter"));
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_RESULT r{};
        EXPECT_EQ(t.call(ZPX_TARGET_RESET, in, r), 0u);
    }
    std::string text = n.readUntil("ZPX_EVENT_TGT_RESET\n");
    EXPECT_NE(text.find("ZPX_EVENT_TGT_RESET\n"), std::string::npos) << text;
    EXPECT_TRUE(rig.server->waitForLine("Target reboot in progress", milliseconds(10000)));
    EXPECT_TRUE(rig.server->waitForLine("restarting", milliseconds(10000)));
    Tool again;
    bool ok = false;
    for (int i = 0; i < 100 && !ok; i++) {
        ok = rig.waitRegistered(true, 1000) && again.attach(rig.fullName(), "after");
        if (!ok)
            std::this_thread::sleep_for(milliseconds(200));
    }
    EXPECT_TRUE(ok);
}

}  // namespace

namespace {

TEST_F(Server, ServiceAddLoadsOnlyFromThePluginDirectory)
{
    TempDir svc;
    std::string plugin = buildBase() + "/host/tests/brokd_echo_svc.so";
    ASSERT_EQ(system(("cp " + plugin + " " + svc.file("echo.so")).c_str()), 0);
    ASSERT_TRUE(rig.up({"-svcDir", svc.path()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "svc"));

    auto add = [&](const char *file, uint32_t *number) {
        ZPX_ZPX_SERVICE_DESC d{};
        d.svcObjFile = const_cast<char *>(file);
        d.svcProcName = const_cast<char *>("echoHandler");
        d.inProcName = const_cast<char *>("echoIn");
        d.outProcName = const_cast<char *>("echoOut");
        ZPX_MSG_SERVICE_DESC in{};
        in.pZpxSvcDesc = &d;
        ZPX_MSG_RESULT r{};
        uint32_t e = t.call(112, in, r);
        if (number)
            *number = r.val.value.v_uint32;
        return e;
    };
    // Paths and files outside the directory are refused before anything
    // is loaded.
    EXPECT_EQ(add(plugin.c_str(), nullptr), 0x10015u);
    EXPECT_EQ(add("../echo.so", nullptr), 0x10015u);
    EXPECT_EQ(add("missing.so", nullptr), 0x10064u);
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(add("echo.so", &n1), 0u);
    EXPECT_EQ(n1, 301u);
    ASSERT_EQ(add("echo.so", &n2), 0u);
    EXPECT_EQ(n2, 302u);

    ZPX_MSG_PARAM in{};
    in.zpxCore = *zpxMsgCoreGet(t.h);
    in.param.valueType = V_UINT32;
    in.param.value.v_uint32 = 41;
    ZPX_MSG_RESULT out{};
    ASSERT_EQ(zpxExchangeRaw(t.ex, 301, (ZPX_XDR_RTN)xdr_ZPX_MSG_PARAM, &in,
                             (ZPX_XDR_RTN)xdr_ZPX_MSG_RESULT, &out), 0);
    EXPECT_EQ(out.val.value.v_uint32, 42u);
}

}  // namespace

namespace {

TEST_F(Server, ConsolesAreNamedCountedAndKilledByTheirRecord)
{
    Xvfb x;
    // -Console starts one at once, with the target's global I/O on it.
    ASSERT_TRUE(rig.up({"-C", "-redirectIO", "-display", x.display()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "consoles"));
    std::vector<uint32_t> pids;
    for (const char *want : {"target console1", "target console2"}) {
        ZPX_MSG_CONSOLE_DESC in{}, out{};
        in.consDesc.display = const_cast<char *>(x.display().c_str());
        ASSERT_EQ(t.call(115, in, out), 0u);
        EXPECT_EQ(std::string(out.consDesc.name ? out.consDesc.name : ""), want);
        EXPECT_EQ(out.consDesc.fdIn, out.consDesc.fdOut);
        EXPECT_GT(out.consDesc.pid, 1u);
        pids.push_back(out.consDesc.pid);
        t.release(115, out);
    }
    ZPX_MSG_TOOL_ID ti{};
    ZPX_MSG_VIO_FILE_LIST fl{};
    ASSERT_EQ(t.call(65, ti, fl), 0u);
    int consoles = 0, startup = 0;
    for (ZPX_VIO_FILE_DESC *f = fl.pVioFileList; f; f = f->next) {
        consoles += f->addlInfo == pids[0] || f->addlInfo == pids[1];
        startup += std::string(f->name) == rig.fullName() && f->channel == 2;
    }
    t.release(65, fl);
    EXPECT_EQ(consoles, 2);
    EXPECT_EQ(startup, 1);
    // Killing a console removes its descriptor; killing it again finds no
    // console and signals nothing.
    EXPECT_EQ(t.param(116, pids[0]), 0u);
    EXPECT_EQ(t.param(116, pids[0]), 0x10009u);
    // A display nobody serves: the terminal cannot start.
    ZPX_MSG_CONSOLE_DESC bad{}, bout{};
    bad.consDesc.display = const_cast<char *>(":9999");
    bad.consDesc.name = const_cast<char *>("nowhere");
    EXPECT_EQ(t.call(115, bad, bout), 0x10008u);
    t.release(115, bout);
}

}  // namespace

namespace {

TEST_F(Server, CoreFileNamesExpandAndBadOnesEndTheServer)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    // "~/" is the home directory of the server's user.
    ASSERT_EQ(system(("cp " + targetImage() + " " + rig.dir.file("home.elf")).c_str()), 0);
    auto argsWithCore = [&](const std::string &core) {
        std::vector<std::string> a = {program("brokd"), "-p", std::to_string(rig.udp), "-n",
                                      rig.name, "-c", core, "localhost"};
        Process::Options o;
        o.env = registryEnv(rig.reg.port);
        o.env["HOME"] = rig.dir.path();
        o.env["ZORVAN_BASE"] = buildBase();
        return std::make_unique<Process>("brokd", a, o);
    };
    {
        auto p = argsWithCore("~/home.elf");
        p->start();
        EXPECT_TRUE(rig.waitRegistered(true));
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "core"));
        // The event a tool adds for the symbol synchronisation is reported
        // in the server's log.
        ZPX_MSG_EVENT_DESC ev{};
        ev.eventDesc.event = const_cast<char *>("SYNC_DONE t SYM_ADDED myRoutine 0");
        ZPX_MSG_RESULT r{};
        ASSERT_EQ(t.call(103, ev, r), 0u);
        EXPECT_TRUE(p->waitForLine("    Added myRoutine              to target............done"));
        p->stop();
    }
    EXPECT_TRUE(rig.waitRegistered(false));
    {
        auto p = argsWithCore("~nosuchuser/image.elf");
        p->start();
        int st = p->wait(milliseconds(20000));
        ASSERT_NE(st, -1);
        EXPECT_NE(p->log().find("Unknown user 'nosuchuser' in corefile name"), std::string::npos)
            << p->log();
        EXPECT_NE(p->log().find("Error during target server core initialization"),
                  std::string::npos);
    }
}

}  // namespace

namespace {

TEST_F(Server, SymbolSynchronisationStartsOnTheTarget)
{
    // A tool attached before the target is: it hears what the target
    // initialisation starts.
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startServer({"-s"}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "sync"));
    t.drain();
    ASSERT_TRUE(rig.startSim());
    std::string got;
    uint32_t e = 1;
    for (int i = 0; i < 200 && e; i++) {
        e = t.read(symbol("counter"), 4, got);
        if (e)
            std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_EQ(e, 0u);
    std::string line = t.waitEvent("SYNC_START", 20000);
    // The target got the server's full name from target memory.
    EXPECT_NE(line.find("SYNC_START " + rig.fullName()), std::string::npos) << line;
}

}  // namespace

namespace {

TEST_F(Server, LockAndReadWriteRootReserveTheServerForItsCreator)
{
    TempDir root;
    for (std::vector<std::string> opts :
         {std::vector<std::string>{"-L"}, std::vector<std::string>{"-RW", "-R", root.path()}}) {
        Rig r("lk");
        ASSERT_TRUE(r.up(opts));
        Tool t;
        ASSERT_TRUE(t.attach(r.fullName(), "creator"));
        ForeignClient other(zpxServerKeyGet(t.h), 4242);
        EXPECT_EQ(other.readCounter(), 0x10015u) << opts[0];
        EXPECT_EQ(other.lockMsg(), "locked") << opts[0];
        std::string got;
        EXPECT_EQ(t.read(symbol("counter"), 4, got), 0u) << opts[0];
    }
}

}  // namespace

namespace {

TEST_F(Server, SerialBackEndTakesItsOwnOptionsAndServes)
{
    std::string socat;
    if (FILE *p = popen("command -v socat", "r")) {
        char buf[256] = "";
        if (fgets(buf, sizeof buf, p))
            socat = std::string(buf, strcspn(buf, "\n"));
        pclose(p);
    }
    if (socat.empty())
        GTEST_SKIP() << "no socat";
    // A pseudo-terminal pair stands for the serial line.
    TempDir line;
    Process wire("socat", {socat, "pty,raw,echo=0,link=" + line.file("target"),
                           "pty,raw,echo=0,link=" + line.file("host")});
    wire.start();
    for (int i = 0; i < 100 && access(line.file("host").c_str(), F_OK) != 0; i++)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_EQ(access(line.file("target").c_str(), F_OK), 0);
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim({"-noudp", "-tty", line.file("target")}));
    // "-B zdbserial" before parsing: the serial back end's -device row
    // takes the line.
    ASSERT_TRUE(rig.startServer({"-B", "zdbserial", "-d", line.file("host")}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "serial"));
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    ASSERT_EQ(t.call(ZPX_TS_INFO_GET, in, info), 0u);
    EXPECT_EQ(info.tgtLink.type, 2u);
    EXPECT_EQ(info.tgtLink.speed, 9600u);
    EXPECT_EQ(info.tgtInfo.agentInfo.mtu, 1500u);
    t.release(ZPX_TS_INFO_GET, info);
    // A block larger than one serial frame.
    std::string data(5000, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i * 13);
    ASSERT_EQ(t.write(0x200000, data), 0u);
    std::string got;
    ASSERT_EQ(t.read(0x200000, (uint32_t)data.size(), got), 0u);
    EXPECT_EQ(got, data);
}

}  // namespace
