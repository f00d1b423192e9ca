// libtargetctl in-process: the host cache and its modes, word batches, the
// pool and partitions, the file-system root, tool event queues and the CPU
// table, against a target held in this process's memory.
#include "../src/internal.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace tgt;
using celvane::test::TempDir;

namespace {

// A target of 1 MiB at 0x100000 with a small transfer unit, counting the
// requests that reach it.
struct MemAgent : Agent {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x100000);
    uint32_t base = 0x100000, cpu = TGT_CPU_PPC603, endian = TGT_ENDIAN_BIG;
    std::string boot = "sim(0,0)host:images/core.elf h=1.2.3.4";   // the boot line it reports
    int reads = 0, writes = 0;
    uint32_t largest = 0;

    bool inside(uint32_t a, uint32_t n) const { return a >= base && (uint64_t)a + n <= base + mem.size(); }
    int connect() override { return 0; }
    int disconnect() override { return 0; }
    int info(TGT_INFO &i) override {
        i = TGT_INFO{};
        i.cpuType = cpu;
        i.endian = endian;
        i.mtu = 1500;
        i.memBase = base;
        i.memSize = (uint32_t)mem.size();
        i.hostPoolBase = 0x180000;
        i.hostPoolSize = 0x10000;
        i.bootline = strdup(boot.c_str());
        return 0;
    }
    int linkDesc(TGT_LINK_DESC &d) override { d = {"mem", 255, 0}; return 0; }
    uint32_t maxXfer() override { return 1400; }
    int memRead(uint32_t a, void *b, uint32_t n, int) override {
        reads++;
        largest = std::max(largest, n);
        if (!inside(a, n))
            return TGT_ERR_AGENT_MEM_ACCESS;
        memcpy(b, &mem[a - base], n);
        return 0;
    }
    int memWrite(uint32_t a, const void *b, uint32_t n, int) override {
        writes++;
        largest = std::max(largest, n);
        if (!inside(a, n))
            return TGT_ERR_AGENT_MEM_ACCESS;
        memcpy(&mem[a - base], b, n);
        return 0;
    }
    int ctxCreate(const AgentCallDesc &, uint32_t &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int ctxOp(int, uint32_t, uint32_t) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int ctxStep(uint32_t, uint32_t, uint32_t, uint32_t) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int ctxStatus(uint32_t, uint32_t, uint32_t &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int evtptAdd(const AgentEvtpt &, uint32_t &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int evtptDelete(uint32_t) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int regsGet(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, std::vector<uint8_t> &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int regsSet(uint32_t, uint32_t, uint32_t, uint32_t, const void *, uint32_t) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int funcCall(const AgentCallDesc &, uint32_t &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int directCall(uint32_t, uint32_t, const uint32_t *, uint32_t, uint32_t &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int directCallFp(uint32_t, uint32_t, const uint32_t *, uint32_t, double &) override { return TGT_ERR_AGENT_UNSUPPORTED; }
    int vioWrite(uint32_t, const void *, uint32_t n, uint32_t &w) override { w = n; return 0; }
    int modeSet(uint32_t) override { return 0; }
    int modeGet(uint32_t &m) override { m = 1; return 0; }
    int reset() override { return TGT_ERR_AGENT_COMM_ERROR; }
    int eventGet(AgentEvent &, bool &got) override { got = false; return 0; }
    int command(const std::string &, std::string &r) override { r = "unknown command"; return TGT_ERR_AGENT_UNSUPPORTED; }
};

class Lib : public ::testing::Test {
protected:
    MemAgent *a = new MemAgent;
    void SetUp() override {
        agentInstall(a);
        tgtMemCacheMaxSet(0x100000);
        ASSERT_EQ(tgtMemInit(0x180000, 0x10000), 0);
    }
    void TearDown() override { agentInstall(nullptr); }
    std::string target(uint32_t addr, size_t n) { return std::string((char *)&a->mem[addr - a->base], n); }
};

TEST_F(Lib, TransfersAreSplitToTheAgentUnitAndFaultsReported)
{
    std::string big(10000, 'q');
    ASSERT_EQ(tgtMemWrite(big.data(), 0x101000, (uint32_t)big.size()), 0);
    std::string back(big.size(), 0);
    ASSERT_EQ(tgtMemRead(0x101000, back.data(), (uint32_t)back.size()), 0);
    EXPECT_EQ(back, big);
    EXPECT_LE(a->largest, 1400u);
    char c;
    EXPECT_EQ(tgtMemRead(0x90000, &c, 1), -1);
    EXPECT_EQ(errno, TGT_ERR_AGENT_MEM_ACCESS);
}

TEST_F(Lib, CacheModes)
{
    // Mode 2 keeps writes on the host until the flush; reads see them.
    ASSERT_EQ(tgtMemCacheSet(0x110000, 0x1000, TGT_CACHE_BUFFER, 0), 0);
    int writes = a->writes;
    ASSERT_EQ(tgtMemWrite("loaded", 0x110010, 6), 0);
    ASSERT_EQ(tgtMemWriteInt(0x110020, 0x11223344), 0);
    EXPECT_EQ(a->writes, writes);
    EXPECT_EQ(target(0x110010, 6), std::string(6, '\0'));
    char buf[6];
    ASSERT_EQ(tgtMemRead(0x110010, buf, 6), 0);
    EXPECT_EQ(std::string(buf, 6), "loaded");
    // Unwritten bytes of the area come from the target.
    a->mem[0x110100 - a->base] = 0x5a;
    ASSERT_EQ(tgtMemRead(0x110100, buf, 1), 0);
    EXPECT_EQ(buf[0], 0x5a);
    // Mode 3 with flush 1 sends what was buffered, then keeps text cached.
    ASSERT_EQ(tgtMemCacheSet(0x110000, 0x1000, TGT_CACHE_TEXT, 1), 0);
    EXPECT_EQ(target(0x110010, 6), "loaded");
    EXPECT_EQ(target(0x110020, 4), std::string("\x11\x22\x33\x44", 4));   // target order
    int reads = a->reads;
    ASSERT_EQ(tgtMemRead(0x110000, buf, 4), 0);
    ASSERT_EQ(tgtMemRead(0x110000, buf, 4), 0);
    EXPECT_LE(a->reads, reads + 1);
    // Writes to a text area go through and keep the copy coherent.
    ASSERT_EQ(tgtMemWrite("XY", 0x110010, 2), 0);
    EXPECT_EQ(target(0x110010, 2), "XY");
    ASSERT_EQ(tgtMemRead(0x110010, buf, 2), 0);
    EXPECT_EQ(std::string(buf, 2), "XY");
    // Mode 0 drops the area; an area beyond the maximum is refused.
    ASSERT_EQ(tgtMemCacheSet(0x110000, 0x1000, TGT_CACHE_NONE, 1), 0);
    tgtMemCacheMaxSet(0x800);
    EXPECT_EQ(tgtMemCacheSet(0x120000, 0x1000, TGT_CACHE_BUFFER, 0), -1);
}

TEST_F(Lib, WordBatchesAndByteOrder)
{
    for (uint32_t i = 0; i < 300; i++)
        ASSERT_EQ(tgtMemWriteManyInts(0x130000 + 4 * i, i), 0);
    ASSERT_EQ(tgtMemWriteManyInts(0x140000, 7), 0);   // not contiguous: the batch goes
    ASSERT_EQ(tgtMemWriteManyInts((TGT_ADDR_T)-1, 0), 0);
    EXPECT_EQ(target(0x130000 + 4 * 299, 4), std::string("\0\0\x01\x2b", 4));
    EXPECT_EQ(target(0x140000, 4), std::string("\0\0\0\x07", 4));
    uint32_t v;
    ASSERT_EQ(tgtMemReadInt(0x130004, &v), 0);
    EXPECT_EQ(v, 1u);
    // A little-endian target stores the other way round.
    a->endian = TGT_ENDIAN_LITTLE;
    infoReset();
    ASSERT_EQ(tgtMemWriteShort(0x150000, 0x1234), 0);
    EXPECT_EQ(target(0x150000, 2), "\x34\x12");
}

TEST_F(Lib, ScanRangesEndBeforeTheirEndAddress)
{
    ASSERT_EQ(tgtMemWrite("xyz", 0x170010, 3), 0);
    struct Case {
        uint32_t start, end;
        int rc;
        uint32_t at;
    } cases[] = {{0x170000, 0x170013, 0, 0x170010}, {0x170000, 0x170012, 0x100d7, 0},
                 {0x170020, 0x170000, 0, 0x170010}, {0x170020, 0x170010, 0x100d7, 0}};
    for (auto &c : cases) {
        uint32_t found = 0;
        EXPECT_EQ(memScan(true, c.start, c.end, (const uint8_t *)"xyz", 3, found), c.rc)
            << std::hex << c.start << " " << c.end;
        if (c.rc == 0) {
            EXPECT_EQ(found, c.at);
        }
    }
}

TEST_F(Lib, PoolAndPartitions)
{
    TGT_ADDR_T b1 = tgtMemMalloc(100), b2 = tgtMemMalloc(100);
    ASSERT_NE(b1, 0u);
    ASSERT_NE(b2, 0u);
    EXPECT_GE(b2, b1 + 100);
    EXPECT_EQ(tgtMemAlign(0x1000, 16) % 0x1000, 0u);
    EXPECT_EQ(tgtMemMalloc(0x20000), 0u);
    EXPECT_EQ(errno, TGT_ERR_TGTMEM_NOT_ENOUGH);
    // Realloc moves the bytes when the block must grow.
    ASSERT_EQ(tgtMemWrite("keep", b1, 4), 0);
    TGT_ADDR_T b3 = tgtMemRealloc(b1, 4000);
    ASSERT_NE(b3, 0u);
    char buf[4];
    ASSERT_EQ(tgtMemRead(b3, buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "keep");
    // Freeing everything merges the pool back into one block.
    tgtMemFree(b2);
    tgtMemFree(b3);
    uint32_t info[10];
    ASSERT_EQ(tgtMemPartInfoGet(tgtMemPartIdGet(), info), 0);
    EXPECT_EQ(info[4], 1u);          // the aligned block
    EXPECT_EQ(info[2], 104u + 104u + 16u + 4000u);   // cumulative, rounded up to 8
    // A partition over its own area; "after" places a block above another.
    TGT_PART_ID p = tgtMemPartCreate(0x160000, 0x1000);
    ASSERT_NE(p, 0u);
    TGT_ADDR_T s1 = tgtMemPartAlloc(p, 0x100, 0), s2 = tgtMemPartAlloc(p, 0x100, 0x160800);
    EXPECT_EQ(s1, 0x160000u);
    EXPECT_GT(s2, 0x160800u);
    EXPECT_EQ(tgtMemPartAlloc(p, 0x2000, 0), 0u);
    EXPECT_EQ(tgtMemPartAlloc(999, 8, 0), 0u);
}

TEST_F(Lib, FileSystemNamesStayUnderTheRoot)
{
    TempDir root, outside;
    mkdir(root.file("sub").c_str(), 0700);
    root.write("sub/file.txt", "inside");
    outside.write("secret", "no");
    symlink(outside.path().c_str(), root.file("escape").c_str());
    mkfifo(root.file("fifo").c_str(), 0600);
    ASSERT_EQ(tsfsVioInit(root.path().c_str(), 0), 0);
    struct Case {
        const char *name;
        bool ok;
    } cases[] = {{"sub/file.txt", true}, {"/sub/./file.txt", true}, {"sub/../sub/file.txt", true},
                 {"../x", false}, {"sub/../../x", false}, {"escape/secret", false},
                 {"escape", false}, {"fifo", false}};
    for (auto &c : cases) {
        int fd = tsfsOpen(c.name, O_RDONLY, 0);
        EXPECT_EQ(fd >= 0, c.ok) << c.name;
        if (fd >= 0)
            close(fd);
    }
    // Read-only: opening for writing is refused; reading works.
    int32_t h = tsfsRequest(0, 1, 0644, 0, "sub/new", 8, nullptr, nullptr);
    EXPECT_EQ(h, -EROFS);
    h = tsfsRequest(0, 0, 0, 0, "sub/file.txt", 13, nullptr, nullptr);
    ASSERT_GT(h, 0);
    char data[32];
    uint32_t len = sizeof data;
    EXPECT_EQ(tsfsRequest(1, (uint32_t)h, 32, 0, nullptr, 0, data, &len), 6);
    EXPECT_EQ(std::string(data, len), "inside");
    EXPECT_EQ(tsfsRequest(3, (uint32_t)h, 0, 0, nullptr, 0, nullptr, nullptr), 0);
    // A target reset leaves the target no handle: the server closes them.
    h = tsfsRequest(0, 0, 0, 0, "sub/file.txt", 13, nullptr, nullptr);
    ASSERT_GT(h, 0);
    tgtReset();
    len = sizeof data;
    EXPECT_EQ(tsfsRequest(1, (uint32_t)h, 32, 0, nullptr, 0, data, &len), -EBADF);
    tsfsVioInit(nullptr, 0);
}

TEST_F(Lib, ToolQueuesPatternsAndLineLimits)
{
    TS_TOOL t1{}, t2{};
    ASSERT_EQ(tsEvtToolAdd(&t1), 0);
    ASSERT_EQ(tsEvtToolAdd(&t2), 0);
    EXPECT_NE(t1.id, t2.id);
    ASSERT_EQ(tsEvtRegister(t2.id, "^KEEP"), 0);
    tsEvtPutAllButMe("KEEP a", t1.id, 0, nullptr);
    tsEvtPutAll("DROP b", 0, nullptr);
    std::string longLine(1000, 'x');
    tsEvtPutAll(("KEEP " + longLine).c_str(), 0, nullptr);
    char line[TS_EVT_LINE_MAX];
    ASSERT_EQ(tsEvtGet(t1.id, line), 0);
    EXPECT_STREQ(line, "DROP b");
    ASSERT_EQ(tsEvtGet(t2.id, line), 0);
    EXPECT_STREQ(line, "KEEP a");
    ASSERT_EQ(tsEvtGet(t2.id, line), 0);
    EXPECT_EQ(strlen(line), TS_EVT_LINE_MAX - 1u);
    ASSERT_EQ(tsEvtGet(t2.id, line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(tsEvtGet(0x999, line), -1);
    // Field appenders never run past the line.
    strcpy(line, "EV");
    tsEvtIntFieldAdd(line, 0x2a);
    tsEvtStrFieldAdd(line, "name");
    EXPECT_STREQ(line, "EV 0x2a name");
    // A queue keeps the newest lines, and the tool is told first how many
    // went (the long line t1 left unread and ten more).
    for (int i = 0; i < TS_EVT_QUEUE_MAX + 10; i++)
        tsEvtPutAll(("N " + std::to_string(i)).c_str(), 0, nullptr);
    ASSERT_EQ(tsEvtGet(t1.id, line), 0);
    EXPECT_STREQ(line, TS_EVT_LOST_LINE " 11");
    ASSERT_EQ(tsEvtGet(t1.id, line), 0);
    EXPECT_STREQ(line, "N 10");
    tsEvtToolRemove(t1.id);
    tsEvtToolRemove(t2.id);
}

// The first exchange that finds the link broken makes the target count as
// not attached: what is queued behind it fails at once without reaching
// the agent, the information already read is still answered, the tools
// are told once, and the connection that reaches the target again reads it
// afresh and tells them so.
TEST_F(Lib, ABrokenLinkIsToldOnceRefusedAtOnceAndTakenUpAgain)
{
    struct Mute : MemAgent {
        bool silent = false;
        int connects = 0;
        int connect() override { connects++; return silent ? TGT_ERR_AGENT_COMM_ERROR : 0; }
        int memRead(uint32_t a, void *b, uint32_t n, int w) override {
            return silent ? (reads++, TGT_ERR_AGENT_COMM_ERROR) : MemAgent::memRead(a, b, n, w);
        }
    } *m = new Mute;
    agentInstall(m);
    a = m;
    targetAttachedSet(1);
    ASSERT_NE(tgtInfoGet(), nullptr);
    TS_TOOL tool{};
    ASSERT_EQ(tsEvtToolAdd(&tool), 0);
    char b[4], line[TS_EVT_LINE_MAX];
    ASSERT_EQ(tgtMemRead(0x100000, b, 4), 0);
    EXPECT_EQ(tgtLinkLostGet(), 0);

    m->silent = true;
    EXPECT_EQ(tgtMemRead(0x100000, b, 4), -1);
    EXPECT_EQ(errno, TGT_ERR_AGENT_COMM_ERROR);
    EXPECT_EQ(tgtLinkLostGet(), TGT_ERR_AGENT_COMM_ERROR);
    EXPECT_EQ(targetAttachedGet(), 0);
    int reads = m->reads;
    EXPECT_EQ(tgtMemRead(0x100000, b, 4), -1);
    EXPECT_EQ(errno, TGT_ERR_NOT_ATTACHED);
    EXPECT_EQ(m->reads, reads) << "a request behind the broken exchange reached the agent";
    EXPECT_NE(tgtInfoGet(), nullptr);
    TGT_LINK_DESC d{};
    EXPECT_NE(tgtLinkDescGet(&d), 0);
    tgtBkEndEventGet();
    tgtBkEndEventGet();
    ASSERT_EQ(tsEvtGet(tool.id, line), 0);
    EXPECT_STREQ(line, TGT_LINK_DOWN_LINE " 0x100de");
    ASSERT_EQ(tsEvtGet(tool.id, line), 0);
    EXPECT_STREQ(line, "") << "told twice";

    m->silent = false;
    ASSERT_EQ(tgtConnect(), 0);
    EXPECT_EQ(tgtLinkLostGet(), 0);
    EXPECT_EQ(targetAttachedGet(), 1);
    EXPECT_EQ(tgtLinkDescGet(&d), 0);
    EXPECT_STREQ(d.name, "mem");
    ASSERT_EQ(tsEvtGet(tool.id, line), 0);
    EXPECT_STREQ(line, TGT_LINK_UP_LINE);
    EXPECT_EQ(tgtMemRead(0x100000, b, 4), 0);
    tsEvtToolRemove(tool.id);
    targetAttachedSet(0);
}

// What a full queue keeps of call ends and other lines, and what its tool
// is told: each case puts its lines ('C' a call end the server made, 'O'
// any other line, a count before it repeating it) and lists what the tool
// then takes, in order.
TEST_F(Lib, CallEndsOutlastOtherLinesInAFullQueue)
{
    const int Q = TS_EVT_QUEUE_MAX;
    struct Case {
        const char *what;
        std::vector<std::pair<char, int>> put;
        std::vector<std::string> taken;   // the first lines taken, then the count of the rest
        size_t rest;
    } cases[] = {
        {"a flood of other lines keeps the call end, oldest others go",
         {{'C', 1}, {'O', Q + 4}},
         {TS_EVT_LOST_LINE " 5", "C 0", "O 5"}, size_t(Q - 2)},
        {"call ends merge back in arrival order",
         {{'O', 1}, {'C', 1}, {'O', 1}, {'C', 1}},
         {"O 0", "C 0", "O 1", "C 1"}, 0},
        {"a queue of call ends alone drops the arriving other line",
         {{'C', Q}, {'O', 3}},
         {TS_EVT_LOST_LINE " 3", "C 0"}, size_t(Q - 1)},
        {"call ends alone past the bound lose their oldest",
         {{'C', Q + 2}},
         {TS_EVT_LOST_LINE " 2", "C 2"}, size_t(Q - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TS_TOOL t{};
        ASSERT_EQ(tsEvtToolAdd(&t), 0);
        int n[2] = {0, 0};
        for (auto [kind, count] : c.put)
            for (int i = 0; i < count; i++) {
                std::string l = std::string(1, kind) + " " + std::to_string(n[kind == 'C']++);
                kind == 'C' ? callEndPutAll(l.c_str()) : tsEvtPutAll(l.c_str(), 0, nullptr);
            }
        char line[TS_EVT_LINE_MAX];
        for (const std::string &want : c.taken) {
            ASSERT_EQ(tsEvtGet(t.id, line), 0);
            EXPECT_EQ(line, want);
        }
        size_t rest = 0;
        while (tsEvtGet(t.id, line) == 0 && line[0])
            rest++;
        EXPECT_EQ(rest, c.rest);
        tsEvtToolRemove(t.id);
    }
}

TEST_F(Lib, CpuTableNamesRoutines)
{
    struct Row {
        uint32_t cpu;
        const char *format, *dis, *print, *seg, *verify;
        char lead;
    } rows[] = {
        {TGT_CPU_PPC603, nullptr, "disPpc", "disPpcInstGet", "ppcElfSegReloc", "ppcElfModuleVerify", 0},
        {TGT_CPU_MIPS32, nullptr, "disMips", "disMipsInstGet", "mipsElfSegReloc", "mipsElfModuleVerify", 0},
        {TGT_CPU_SPARC, "aout", "disSparc", "disSparcInstGet", "sunaoutcSegReloc", "sunaoutcModuleVerify", '_'},
        {TGT_CPU_THUMB, nullptr, "disArmThumb", "disArmThumbInstGet", "armCoffSegReloc", "armCoffModuleVerify", 0},
        {TGT_CPU_MC68020, nullptr, "dis68k", "dis68kInstGet", "m68kaoutSegReloc", "m68kaoutModuleVerify", '_'},
    };
    for (auto &r : rows) {
        a->cpu = r.cpu;
        infoReset();
        tgtObjFormatSet(r.format);
        EXPECT_STREQ(tgtDisassemblerNameGet(), r.dis);
        EXPECT_STREQ(tgtDasmPrintRtnNameGet(), r.print);
        EXPECT_STREQ(tgtSegRelocatorRtnNameGet(), r.seg);
        EXPECT_STREQ(tgtModuleVerifyRtnNameGet(), r.verify);
        EXPECT_EQ(tgtLeadingCharGet(), r.lead);
    }
    tgtObjFormatSet(nullptr);
    a->cpu = TGT_CPU_THUMB;
    infoReset();
    EXPECT_EQ(tgtCpuThumbEnabled(), 1);
    a->cpu = 99;
    infoReset();
    EXPECT_EQ(tgtCpuNameGet(), nullptr);
    // The core file comes from the boot line: the path up to the first
    // parameter, blanks in it included.
    struct Boot {
        const char *line, *core;
    } boots[] = {
        {"sim(0,0)host:images/core.elf h=1.2.3.4", "images/core.elf"},
        {"sim(0,0)host:/a/my images/d\u00e9mo core.elf", "/a/my images/d\u00e9mo core.elf"},
        {"sim(0,0)host:/a/my core.elf  h=1.2.3.4 e=5.6.7.8 u=me", "/a/my core.elf"},
        {"sim(0,0)host:/a/core.elf ", "/a/core.elf"},
    };
    for (const Boot &b : boots) {
        a->boot = b.line;
        infoReset();
        char *core = nullptr;
        ASSERT_EQ(tgtCoreParams(&core, nullptr), 0);
        EXPECT_STREQ(core, b.core) << b.line;
    }
}

}  // namespace
