// The target server's procedures on target memory, calls, contexts, event
// points and registers, and the request log, against the simulated PowerPC
// target.
#include "celvane/brokdMemory.h"

#include <agentlink.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace brokdtest;

namespace {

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


// Every thread's slice (the scheduler's se.slice, ns) of a process, the
// main thread's first.
std::vector<long long> threadSlices(pid_t pid)
{
    std::vector<long long> v;
    std::string dir = "/proc/" + std::to_string(pid) + "/task/";
    std::vector<std::string> tids = {std::to_string(pid)};
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != tids[0])
            tids.push_back(e.path().filename());
    for (const std::string &tid : tids) {
        std::ifstream in(dir + tid + "/sched");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("se.slice", 0) == 0)
                v.push_back(std::stoll(line.substr(line.find(':') + 1)));
    }
    return v;
}

// A tool's connection thread runs in the short slices ZORVAN_SLICE_US asks
// for (100 us to 100 ms; unset or 0 leaves it as the rest): woken on a CPU
// a busy program holds, it answers at once instead of after that
// program's slice.
TEST(ServerSlices, ConnectionThreadsRunInShortSlices)
{
    ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler (powerpc-linux-gnu-gcc)";
    struct Case {
        const char *env;        // ZORVAN_SLICE_US, nullptr: unset
        long long connSliceNs;  // 0: the main thread's
    };
    for (Case c : {Case{nullptr, 0}, Case{"250", 250000}, Case{"50", 100000}, Case{"0", 0}}) {
        SCOPED_TRACE(c.env ? c.env : "unset");
        Rig r;
        if (c.env)
            r.env["ZORVAN_SLICE_US"] = c.env;
        ASSERT_TRUE(r.up());
        Tool t;
        ASSERT_TRUE(t.attach(r.fullName(), "slices"));
        std::string b;
        ASSERT_EQ(t.read(symbol("counter"), 4, b), 0u);
        std::vector<long long> slices = threadSlices(r.server->pid());
        ASSERT_GE(slices.size(), 2u);
        long long want = c.connSliceNs ? c.connSliceNs : slices[0];
        EXPECT_NE(slices[0], 100000) << "the main thread is left as it is";
        EXPECT_GE(std::count(slices.begin() + 1, slices.end(), want), 1)
            << "no thread with a slice of " << want << " ns";
        if (!c.connSliceNs) {
            EXPECT_EQ(std::count(slices.begin(), slices.end(), want), long(slices.size()));
        }
    }
}

// A write, fill or move whose range runs past the end of the target's
// memory is refused before any byte of it is written: the target goes out
// in pieces, so a late refusal would leave the image overwritten up to
// the end. Each case names a word the refused request would have changed.
// Word batches come from a plug-in inside the server, as relocators write;
// the agent's link is small (600 bytes), so that a batch of 1 KB goes out
// in pieces too.
TEST_F(Server, MemoryRequestsPastTheEndWriteNothing)
{
    TempDir svc;
    std::filesystem::copy_file(buildBase() + "/host/tests/brokd_words_svc.so", svc.file("words.so"));
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim({"-mtu", "600"}));
    ASSERT_TRUE(rig.startServer({"-svcDir", svc.path()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "mem"));
    uint32_t wordsProc = 0;
    ASSERT_EQ(t.serviceAdd("words.so", "wordsHandler", "wordsIn", "wordsOut", &wordsProc), 0u);
    uint32_t ramStart = 0;
    const uint64_t end = memoryEnd(t, &ramStart);
    ASSERT_GT(end, 0x110000u);
    ASSERT_LT(end, 0xf0000000u);
    const uint32_t text = 0x110000, ramEnd = (uint32_t)end;   // the image's text, the end
    // Requests go to the target in pieces (64 KB and less): the guarded
    // word lies a few pieces before the end the request runs past.
    const uint32_t nearEnd = ramEnd - 0x28000;
    const std::string mark("\xc0\xff\xee\x42", 4);
    ASSERT_EQ(t.write(nearEnd, mark), 0u);
    // A full batch (256 words) whose last word is the first past the end.
    const uint32_t batchStart = ramEnd - 255 * 4;
    std::string image;
    ASSERT_EQ(t.read(text, 4, image), 0u);

    // One request answered by a result record; gives the reply's error.
    auto ask = [&](uint32_t proc, auto &in) {
        ZPX_MSG_RESULT r{};
        uint32_t e = t.call(proc, in, r);
        t.release(proc, r);
        return e;
    };
    auto fill = [&](uint32_t addr, uint32_t n) {
        ZPX_MSG_MEM_SET_DESC in{};
        in.startAddr = addr;
        in.numItems = n;
        return ask(ZPX_MEM_SET, in);
    };
    auto move = [&](uint32_t src, uint32_t dst, uint32_t n) {
        ZPX_MSG_MEM_MOVE_DESC in{};
        in.source = src;
        in.destination = dst;
        in.numBytes = n;
        return ask(ZPX_MEM_MOVE, in);
    };
    // numWords words of 0x5a5a5a5a from addr through the plug-in's batch.
    auto words = [&](uint32_t addr, uint32_t numWords) {
        ZPX_MSG_MEM_SET_DESC in{};
        in.zpxCore = *zpxMsgCoreGet(t.h);
        in.startAddr = addr;
        in.numItems = numWords;
        in.value = 0x5a5a5a5a;
        ZPX_MSG_RESULT out{};
        if (zpxExchangeRaw(t.ex, wordsProc, (ZPX_XDR_RTN)xdr_ZPX_MSG_MEM_SET_DESC, &in,
                           (ZPX_XDR_RTN)xdr_ZPX_MSG_RESULT, &out) != 0)
            return zpxExchangeErrGet(t.ex) ? zpxExchangeErrGet(t.ex) : 0xffffffffu;
        return out.zpxCore.errCode;
    };
    const std::string block(0x30000, '\x5a');
    auto widthWrite = [&](uint32_t dst) {
        ZPX_MSG_MEM_WIDTH_COPY_DESC in{};
        in.source = const_cast<char *>(block.data());
        in.destination = dst;
        in.numBytes = (uint32_t)block.size();
        in.width = 4;
        return ask(ZPX_MEM_WIDTH_WRITE, in);
    };
    struct Case {
        const char *what;
        std::function<uint32_t()> request;
        uint32_t guarded;
        std::string before;
    } cases[] = {
        {"fill from RAM's start to 2 GB", [&] { return fill(ramStart, 0x7fffffff); }, text, image},
        {"fill from the text past the end", [&] { return fill(text, ramEnd - text + 1); }, text, image},
        {"fill wrapping past 4 GB", [&] { return fill(text, 0xffffffffu); }, text, image},
        {"write across the end", [&] { return t.write(nearEnd, block); }, nearEnd, mark},
        {"width write across the end", [&] { return widthWrite(nearEnd); }, nearEnd, mark},
        {"move out of the text across the end",
         [&] { return move(text, nearEnd, 0x30000); }, nearEnd, mark},
        {"move into the text from across the end",
         [&] { return move(ramEnd - 0x10000, text, 0x30000); }, text, image},
        {"word batch across the end", [&] { return words(batchStart, 256); }, batchStart, mark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same words, so that one case's damage
        // does not hide or fake another's.
        ASSERT_EQ(t.write(text, image), 0u);
        ASSERT_EQ(t.write(nearEnd, mark), 0u);
        ASSERT_EQ(t.write(batchStart, mark), 0u);
        EXPECT_EQ(c.request(), (uint32_t)ZPX_ERR_AGENT_MEM_ACCESS_ERROR);
        std::string now;
        ASSERT_EQ(t.read(c.guarded, 4, now), 0u);
        EXPECT_EQ(now, c.before);
    }

    // A fill that ends exactly at the end of memory is still done.
    EXPECT_EQ(fill(ramEnd - 16, 16), 0u);
    std::string now;
    ASSERT_EQ(t.read(ramEnd - 4, 4, now), 0u);
    EXPECT_EQ(now, std::string(4, '\0'));
    // So is a word batch.
    EXPECT_EQ(words(ramEnd - 256 * 4, 256), 0u);
    ASSERT_EQ(t.read(ramEnd - 4, 4, now), 0u);
    EXPECT_EQ(now, std::string(4, '\x5a'));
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
