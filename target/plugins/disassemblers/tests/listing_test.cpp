// The target server's disassembly listing against a fake target: its
// memory, its symbol table and its tools belong to this test; the
// disassembler is the real plug-in, loaded as the server binds it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brokdInt.h"
#include "tsSymLk.h"
#include "celvane/testsupport.h"

extern "C" {
int tsMemDisassemble(ZPX_DASM_INST_LIST *result, TGT_ADDR_T startAddr, uint32_t nInst,
                     TGT_ADDR_T endAddr, int printAddr, int printOpcodes, int hexAddr);
unsigned int tsSymbolicAddr(unsigned int address, char *text);
char *tsDemangle(const char *name, int mode, const char *style);
void *tsMemDisassembleReply(void *request, void *reply);
extern uint32_t dsmBufferSize;
}

namespace {

uint32_t g_base = 0;
std::vector<uint8_t> g_mem;
std::map<uint32_t, std::string> g_syms;
TGT_INFO g_info;
bool g_attached = true;
char g_lead = 0;
TS_TOOL g_tool;
bool g_loadRunning = false;
std::string g_logged;

}  // namespace

// ---- what the server's libraries give the listing, played by the test ----
extern "C" {
void *dsmPrintRtn = nullptr;
void *dsmCountRtn = nullptr;

int tgtMemRead(TGT_ADDR_T src, void *buf, uint32_t n) {
    if (src < g_base || (uint64_t)src + n > (uint64_t)g_base + g_mem.size()) return -1;
    memcpy(buf, g_mem.data() + (src - g_base), n);
    return 0;
}
const TGT_INFO *tgtInfoGet(void) { return g_attached ? &g_info : nullptr; }
char tgtLeadingCharGet(void) { return g_lead; }
void *tgtSymTblIdGet(void) { return &g_syms; }
int symByValueFind(SYMTAB_ID, TGT_ADDR_T value, char **pName, TGT_ADDR_T *pValue, SYM_TYPE *pType) {
    auto it = g_syms.upper_bound(value);
    if (it == g_syms.begin()) return -1;
    --it;
    *pName = strdup(it->second.c_str());
    *pValue = it->first;
    *pType = 0x5;
    return 0;
}
TS_TOOL *tsEvtToolFind(uint32_t id) { return id == g_tool.id ? &g_tool : nullptr; }
void tsMsgErrSet(ZPX_CORE *core, uint32_t code) { core->errCode = code; }
int tsObjModLoadRunning(uint32_t) { return g_loadRunning; }
void tsObjModPendingFree(struct ts_tool *t) {
    free(t->pending);
    t->pending = nullptr;
}
void dornLogErr(const char *fmt, ...) { g_logged += fmt; }
void dornLogWarn(const char *fmt, ...) { g_logged += fmt; }
}

namespace {

void bindPlugin(const std::string &name) {
    std::string path = celvane::test::buildBase() + "/host/lib/disassembler/" + name + ".so";
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_TRUE(h) << dlerror();
    dsmPrintRtn = dlsym(h, (name + "InstGet").c_str());
    dsmCountRtn = dlsym(h, (name + "InstSizeGet").c_str());
    ASSERT_TRUE(dsmPrintRtn && dsmCountRtn);
}

// A big-endian PowerPC target with `words` at `base`.
void target(uint32_t base, std::vector<uint32_t> words, uint32_t endian = 1234) {
    g_base = base;
    g_mem.clear();
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) g_mem.push_back((uint8_t)(w >> s));
    memset(&g_info, 0, sizeof g_info);
    g_info.endian = endian;
    g_attached = true;
    g_syms.clear();
    g_lead = 0;
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0, nl;
    while ((nl = text.find('\n', at)) != std::string::npos) {
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    EXPECT_EQ(at, text.size()) << "text does not end with a newline";
    return out;
}

struct Listing {
    int rc;
    int err;
    std::string text;
    uint32_t next, size;
};

Listing list(uint32_t start, uint32_t n, uint32_t end, int printAddr = 1, int printOpcodes = 1,
             int hexAddr = 0) {
    ZPX_DASM_INST_LIST r = {nullptr, 0, 0};
    errno = 0;
    Listing l;
    l.rc = tsMemDisassemble(&r, start, n, end, printAddr, printOpcodes, hexAddr);
    l.err = errno;
    l.text = r.pInst ? r.pInst : "";
    l.next = r.nextInst;
    l.size = r.listSize;
    if (l.rc == 0) {
        EXPECT_EQ(l.size, l.text.size());
    }
    free(r.pInst);
    return l;
}

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override { bindPlugin("disPpc"); }
};

TEST_F(ListingTest, LinesCarryLabelSizeAndThePluginsFields) {
    target(0x1000, {0x60000000, 0x48000008, 0x4e800020, 0x60000000});
    g_syms = {{0x1000, "start"}, {0x1008, "done"}};
    Listing l = list(0x1000, 0, 0x1010);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.text,
              "{start} 4 {00001000} {60000000} {nop         }\n"
              "{} 4 {00001004} {48000008} {b           done + 0x4}\n"
              "{done} 4 {00001008} {4e800020} {blr         }\n"
              "{} 4 {0000100c} {60000000} {nop         }\n");
    EXPECT_EQ(l.next, 0x1010u);
    // hexAddr: operands as numbers, labels still there.
    l = list(0x1000, 2, 0, 0, 0, 1);
    EXPECT_EQ(l.text, "{start} 4 {} {} {nop         }\n{} 4 {} {} {b           0x100c}\n");
    EXPECT_EQ(l.next, 0x1008u);
}

TEST_F(ListingTest, CountModeIgnoresTheEndAndRangeModeStopsThere) {
    std::vector<uint32_t> nops(64, 0x60000000);
    target(0x2000, nops);
    Listing l = list(0x2000, 3, 0x2100);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(lines(l.text).size(), 3u);
    EXPECT_EQ(l.next, 0x200cu);
    // An empty range lists nothing.
    l = list(0x2010, 0, 0x2010);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.text, "");
    EXPECT_EQ(l.size, 0u);
    EXPECT_EQ(l.next, 0x2010u);
    // So does a range whose end lies before its start.
    l = list(0x2010, 0, 0x2000);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.text, "");
    l = list(0x2000, 0, 0x2020);
    EXPECT_EQ(lines(l.text).size(), 8u);
}

TEST_F(ListingTest, SymbolInsideAnInstructionGetsItsOwnLine) {
    target(0x1000, {0x60000000, 0x60000000, 0x60000000, 0x60000000});
    g_syms = {{0x1000, "a"}, {0x1006, "odd"}};
    Listing l = list(0x1000, 0, 0x100c, 1, 0);
    ASSERT_EQ(l.rc, 0);
    auto ls = lines(l.text);
    // 0x1004 is skipped: "odd" starts inside it; the walk restarts at
    // 0x1006 and goes on to the end of the range.
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(ls[0], "{a} 4 {00001000} {} {nop         }");
    EXPECT_EQ(ls[1].rfind("{odd} 4 {00001006}", 0), 0u) << ls[1];
    EXPECT_EQ(ls[2].rfind("{} 4 {0000100a}", 0), 0u) << ls[2];
    EXPECT_EQ(l.next, 0x100eu);
}

TEST_F(ListingTest, SymbolicAddressesWithinFourKilobytes) {
    target(0x1000, {});
    g_syms = {{0x4000, "base"}};
    char text[256];
    struct C {
        uint32_t address;
        const char *expected;
    } cases[] = {{0x4000, "base"}, {0x4010, "base + 0x10"}, {0x5000, "base + 0x1000"},
                 {0x5001, "0x5001"}, {0x3fff, "0x3fff"}};
    for (auto &c : cases) {
        strcpy(text, "x=");
        EXPECT_EQ(tsSymbolicAddr(c.address, text), c.address);
        EXPECT_EQ(std::string(text), std::string("x=") + c.expected);
    }
}

TEST_F(ListingTest, DemanglingModesAndTheLeadingCharacter) {
    target(0x1000, {});
    g_lead = '_';
    struct C {
        const char *name;
        int mode;
        const char *expected;
    } cases[] = {
        {"__ZN2ns4funcEic", 2, "ns::func(int, char)"},
        {"__ZN2ns4funcEic", 1, "ns::func"},
        {"__ZN2ns4funcEic", 0, "__ZN2ns4funcEic"},
        {"__ZNK1A3getEv", 1, "A::get"},
        {"_plain", 2, "_plain"},          // not mangled: the name as given
        {"i", 2, "i"},                    // a C name that reads as a type code
        {"__ZN2ns4funcEic", 3, "__ZN2ns4funcEic"},
    };
    for (auto &c : cases) {
        char *d = tsDemangle(c.name, c.mode, "gnu");
        ASSERT_TRUE(d);
        EXPECT_STREQ(d, c.expected) << c.name << " mode " << c.mode;
        free(d);
    }
    EXPECT_NE(g_logged.find("Unknown demangling mode"), std::string::npos);
    char *d = tsDemangle("__ZN2ns4funcEic", 2, "arm");   // the old scheme maps to today's
    EXPECT_STREQ(d, "ns::func(int, char)");
    free(d);
    d = tsDemangle("__ZN2ns4funcEic", 2, "other");
    EXPECT_STREQ(d, "__ZN2ns4funcEic");
    free(d);
    // Labels of the listing are demangled.
    target(0x1000, {0x60000000});
    g_lead = '_';
    g_syms = {{0x1000, "__ZN2ns4funcEic"}};
    Listing l = list(0x1000, 1, 0, 0, 0);
    EXPECT_EQ(l.text, "{ns::func(int, char)} 4 {} {} {nop         }\n");
}

TEST_F(ListingTest, FailuresAnswerTheirErrors) {
    target(0x1000, {0x60000000, 0x60000000});
    Listing l = list(0x1000, 3, 0);   // the third needs memory past the end
    EXPECT_EQ(l.rc, -1);
    EXPECT_EQ(l.err, 0x100ca);
    l = list(0x1000, 0, 0x1100);      // the range is not readable whole
    EXPECT_EQ(l.rc, -1);
    EXPECT_EQ(l.err, 0x100ca);
    g_attached = false;
    l = list(0x1000, 1, 0);
    EXPECT_EQ(l.rc, -1);
    EXPECT_EQ(l.err, 0x10001);
    g_attached = true;
    l = list(0x1000, 0, 0x1000 + (64u << 20));   // more than one request may read
    EXPECT_EQ(l.rc, -1);
    EXPECT_EQ(l.err, 0x10007);
}

TEST_F(ListingTest, ALongLineGrowsTheChunkSize) {
    target(0x1000, {0x60000000, 0x60000000});
    std::string longName(12000, 'x');
    g_syms = {{0x1004, longName}};
    uint32_t before = dsmBufferSize;
    ASSERT_EQ(before, 10240u);
    Listing l = list(0x1000, 2, 0, 1, 1);
    ASSERT_EQ(l.rc, 0);
    auto ls = lines(l.text);
    ASSERT_EQ(ls.size(), 2u);
    size_t lineLen = ls[1].size() + 1;
    EXPECT_EQ(dsmBufferSize, 10240u + 10 * lineLen);
    EXPECT_EQ(ls[1].substr(0, 3), "{xx");
}

TEST_F(ListingTest, ThumbPrefixWithoutItsSecondHalf) {
    bindPlugin("disArmThumb");
    g_base = 0x1000;
    g_mem = {0x00, 0xf0, 0x05, 0x20, 0x00, 0xbf, 0x00, 0x00};   // BL prefix, MOV, ...
    g_mem.resize(64, 0);
    memset(&g_info, 0, sizeof g_info);
    g_info.endian = 4321;
    g_syms.clear();
    Listing l = list(0x1000, 2, 0);
    ASSERT_EQ(l.rc, 0);
    // The prefix line carries both lines of the plug-in; the size steps 4.
    EXPECT_EQ(l.text,
              "{} 4 {00001000} {f000} {first half of BL instruction}{00001002} {2005} {MOV      r0,#5}\n"
              "{} 2 {00001004} {bf00} {Undefined}\n");
}

// ---- the memory-disassemble procedure: batches of 256 lines ----

struct Reply {
    uint32_t err;
    std::string text;
    bool more;
    uint32_t next, size;
};

Reply request(uint32_t start, uint32_t n, bool next) {
    ZPX_MSG_DASM_DESC in;
    memset(&in, 0, sizeof in);
    in.zpxCore.objId = g_tool.id;
    in.startAddr = start;
    in.nInst = n;
    in.printAddr = 1;
    in.printOpcodes = 1;
    in.giveMeNext = next;
    ZPX_MSG_DASM_INST_LIST out;
    memset(&out, 0, sizeof out);
    tsMemDisassembleReply(&in, &out);
    Reply r{out.zpxCore.errCode, out.instList.pInst ? out.instList.pInst : "", out.moreToCome != 0,
            out.instList.nextInst, out.instList.listSize};
    free(out.instList.pInst);
    return r;
}

TEST_F(ListingTest, ThreeHundredInstructionsComeInTwoBatches) {
    std::vector<uint32_t> nops(400, 0x60000000);
    target(0x10000, nops);
    memset(&g_tool, 0, sizeof g_tool);
    g_tool.id = 7;
    g_loadRunning = false;
    Reply r = request(0x10000, 300, false);
    ASSERT_EQ(r.err, 0u);
    EXPECT_TRUE(r.more);
    EXPECT_EQ(lines(r.text).size(), 256u);
    EXPECT_EQ(r.next, 0x10000u + 300 * 4);
    ASSERT_NE(g_tool.pending, nullptr);
    uint32_t total = r.size;
    Reply r2 = request(0, 0, true);
    ASSERT_EQ(r2.err, 0u);
    EXPECT_FALSE(r2.more);
    auto ls = lines(r2.text);
    ASSERT_EQ(ls.size(), 44u);
    EXPECT_EQ(ls[0].rfind("{} 4 {00010400}", 0), 0u) << ls[0];
    EXPECT_EQ(r2.next, r.next);
    EXPECT_EQ(r2.size, total);
    EXPECT_EQ(g_tool.pending, nullptr);
    // Nothing pending any more: an empty answer with nothing to come.
    Reply r3 = request(0, 0, true);
    EXPECT_EQ(r3.err, 0u);
    EXPECT_EQ(r3.text, "");
    EXPECT_FALSE(r3.more);
    // 256 or fewer: one reply.
    r = request(0x10000, 256, false);
    EXPECT_FALSE(r.more);
    EXPECT_EQ(lines(r.text).size(), 256u);
    EXPECT_EQ(g_tool.pending, nullptr);
    // A new listing drops the rest of an earlier one.
    r = request(0x10000, 300, false);
    ASSERT_TRUE(r.more);
    r = request(0x10000, 10, false);
    EXPECT_EQ(lines(r.text).size(), 10u);
    EXPECT_EQ(g_tool.pending, nullptr);
    EXPECT_EQ(request(0, 0, true).text, "");
}

TEST_F(ListingTest, RefusedWhileTheToolsLoadRunsOrForAnUnknownTool) {
    target(0x10000, std::vector<uint32_t>(8, 0x60000000));
    memset(&g_tool, 0, sizeof g_tool);
    g_tool.id = 9;
    g_loadRunning = true;
    Reply r = request(0x10000, 2, false);
    EXPECT_EQ(r.err, 0x1003au);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(g_tool.pending, nullptr);
    g_loadRunning = false;
    g_tool.id = 10;
    ZPX_MSG_DASM_DESC in;
    memset(&in, 0, sizeof in);
    in.zpxCore.objId = 11;
    ZPX_MSG_DASM_INST_LIST out;
    memset(&out, 0, sizeof out);
    tsMemDisassembleReply(&in, &out);
    EXPECT_EQ(out.zpxCore.errCode, 0x10018u);
    // A failed listing answers its error and keeps nothing.
    r = request(0x20000, 2, false);
    EXPECT_EQ(r.err, 0x100cau);
    EXPECT_EQ(g_tool.pending, nullptr);
}

}  // namespace
