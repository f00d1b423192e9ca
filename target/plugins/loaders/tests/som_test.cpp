// The SOM loader with the HP-PA relocator, in one process against the
// in-memory target, on modules laid out by the test itself. Relocated
// instructions are read back by the HP-PA disassembler of binutils.
#include "fmt_writer.h"
#include "objsom.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

using namespace fmtfix;

namespace {

struct SomSub {
    std::string name;
    int space;               // -1: none
    bool loadable;
    uint32_t start;          // address in the file
    std::string data;        // initial data (empty: nothing to load)
    uint32_t length;
    uint32_t align;
    std::string fixups;
};

struct SomSym {
    std::string name;
    uint32_t type, scope, subspace, value;
    uint32_t argBits = 0;
    bool hidden = false;
};

struct SomModule {
    uint16_t systemId = 0x210;
    uint16_t magic = 0x106;
    uint32_t version = SOM_VERSION_ID;
    std::vector<std::string> spaces = {"$TEXT$", "$PRIVATE$"};
    std::vector<SomSub> subs;
    std::vector<SomSym> syms;

    std::string build() const
    {
        const bool big = true;   // the HP-PA's order
        StrTab spStr, symStr;
        std::vector<uint32_t> spName, subName, symName;
        for (auto &s : spaces)
            spName.push_back(spStr.add(s));
        for (auto &s : subs)
            subName.push_back(spStr.add(s.name));
        for (auto &s : syms)
            symName.push_back(symStr.add(s.name));
        std::string sps = spStr.bytes(big), sys = symStr.bytes(big), fix;
        std::vector<uint32_t> fixAt;
        for (auto &s : subs) {
            fixAt.push_back(static_cast<uint32_t>(fix.size()));
            fix += s.fixups;
        }
        uint32_t spLoc = SOM_HDR_SIZE;
        uint32_t subLoc = spLoc + SOM_SPACE_SIZE * static_cast<uint32_t>(spaces.size());
        uint32_t symLoc = subLoc + SOM_SUBSPACE_SIZE * static_cast<uint32_t>(subs.size());
        uint32_t spStrLoc = symLoc + SOM_SYMBOL_SIZE * static_cast<uint32_t>(syms.size());
        uint32_t symStrLoc = spStrLoc + static_cast<uint32_t>(sps.size());
        uint32_t fixLoc = symStrLoc + static_cast<uint32_t>(sys.size());
        uint32_t dataLoc = fixLoc + static_cast<uint32_t>(fix.size());
        Bytes f(big);
        uint32_t hdr[32] = {};
        hdr[0] = uint32_t(systemId) << 16 | magic;
        hdr[1] = version;
        hdr[11] = spLoc;
        hdr[12] = static_cast<uint32_t>(spaces.size());
        hdr[13] = subLoc;
        hdr[14] = static_cast<uint32_t>(subs.size());
        hdr[17] = spStrLoc;
        hdr[18] = static_cast<uint32_t>(sps.size());
        hdr[23] = symLoc;
        hdr[24] = static_cast<uint32_t>(syms.size());
        hdr[25] = fixLoc;
        hdr[26] = static_cast<uint32_t>(fix.size());
        hdr[27] = symStrLoc;
        hdr[28] = static_cast<uint32_t>(sys.size());
        for (uint32_t w : hdr)
            f.u32(w);
        for (uint32_t n : spName)
            f.u32(n).zeros(32);
        uint32_t at = dataLoc;
        for (size_t i = 0; i < subs.size(); i++) {
            const SomSub &s = subs[i];
            f.u32(static_cast<uint32_t>(s.space)).u32(s.loadable ? SOM_SUBSPACE_LOADABLE : 0);
            f.u32(s.data.empty() ? 0 : at).u32(static_cast<uint32_t>(s.data.size()));
            f.u32(s.start).u32(s.length).u32(s.align).u32(subName[i]);
            f.u32(fixAt[i]).u32(static_cast<uint32_t>(s.fixups.size()));
            at += static_cast<uint32_t>(s.data.size());
        }
        for (size_t i = 0; i < syms.size(); i++) {
            const SomSym &s = syms[i];
            f.u32((s.hidden ? 1u << 31 : 0) | s.type << 24 | s.scope << 20 | s.argBits);
            f.u32(symName[i]).u32(0).u32(s.subspace).u32(s.value);
        }
        f.raw(sps).raw(sys).raw(fix);
        for (auto &s : subs)
            f.raw(s.data);
        return f.b;
    }
};

constexpr TGT_ADDR_T T = 0x200000, D = 0x210000, B = 0x220000;
constexpr TGT_ADDR_T FAR = T + 0x200000, EXT = 0x00E00000;
constexpr uint32_t NOP = 0x08000240;   // or r0,r0,r0

// The module of the fixup table: $CODE$ of 0x50 bytes at file address 0,
// $DATA$ of 0x20 at 0x1000, $BSS$ of 16 at 0x2000. Symbols: 0 $global$
// (data + 0x10), 1 base (code + 0), 2 far (external), 3 near (code + 0x40),
// 4 var (data + 4), 5 ext (external).
SomModule fixupModule(const std::vector<uint32_t> &code, const std::string &fixups,
                      bool withGlobal = true, uint32_t nearBits = 0)
{
    SomModule m;
    std::vector<uint32_t> w(20, NOP);
    std::copy(code.begin(), code.end(), w.begin());
    Bytes c(true);
    for (uint32_t x : w)
        c.u32(x);
    m.subs = {{"$CODE$", 0, true, 0, c.b, 0x50, 4, fixups},
              {"$DATA$", 1, true, 0x1000, words(true, {1, 2, 3, 4, 5, 6, 7, 8}), 0x20, 8, ""},
              {"$BSS$", 1, true, 0x2000, "", 16, 8, ""}};
    m.syms = {{withGlobal ? "$global$" : "$notglobal$", SOM_ST_DATA, SOM_SS_UNIVERSAL, 1, 0x1010},
              {"base", SOM_ST_CODE, SOM_SS_LOCAL, 0, 0},
              {"far", SOM_ST_CODE, SOM_SS_UNSAT, 0, 0},
              {"near", SOM_ST_ENTRY, SOM_SS_UNIVERSAL, 0, 0x40, nearBits},
              {"var", SOM_ST_DATA, SOM_SS_UNIVERSAL, 1, 0x1004},
              {"ext", SOM_ST_DATA, SOM_SS_UNSAT, 0, 0}};
    return m;
}

std::string bytes(std::initializer_list<int> bs)
{
    std::string s;
    for (int b : bs)
        s.push_back(static_cast<char>(b));
    return s;
}

// The disassembly of n words of target memory at a.
std::vector<std::string> disasm(TGT_ADDR_T a, uint32_t n)
{
    celvane::test::TempDir dir;
    auto raw = fake::target().raw(a, 4 * n);
    std::string bin = dir.write("code.bin", std::string(raw.begin(), raw.end()));
    char cmd[512];
    snprintf(cmd, sizeof cmd, "objdump -D -z -b binary -m hppa1.0 -EB --adjust-vma=0x%x %s 2>&1", a,
             bin.c_str());
    FILE *p = popen(cmd, "r");
    std::vector<std::string> out;
    char line[512];
    while (fgets(line, sizeof line, p) != nullptr) {
        std::string l = line;
        size_t tab = l.find('\t', l.find('\t') + 1);
        if (l.find(":\t") == std::string::npos || tab == std::string::npos)
            continue;
        l = l.substr(tab + 1);
        while (!l.empty() && (l.back() == '\n' || l.back() == ' '))
            l.pop_back();
        out.push_back(l);
    }
    pclose(p);
    return out;
}

class Som : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(targetFor("HP-PA", true, "relsompa", "som"));
        SYMTAB_ID tbl = loadSymTblGet();
        ASSERT_EQ(symAdd(tbl, "far", FAR, SYM_TEXT | SYM_GLOBAL, 0), OK);
        ASSERT_EQ(symAdd(tbl, "ext", EXT, SYM_DATA | SYM_GLOBAL, 0), OK);
    }
    void TearDown() override { loadLibExit(); }
    static Loaded at(const std::string &image, int flags = LOAD_ALL_SYMBOLS)
    {
        Loaded want;
        want.t = T;
        want.d = D;
        want.b = B;
        return loadImage(image, flags, want);
    }
};

// Each case: code words, a fixup stream, the words expected at the start of
// the code afterwards (by value or as the disassembler reads them).
struct FixCase {
    const char *what;
    std::vector<uint32_t> code;
    std::string fixups;
    std::vector<uint32_t> words;        // expected words from T (empty: not checked)
    std::vector<std::string> text;      // expected disassembly from T
};

TEST_F(Som, FixupRequests)
{
    const FixCase cases[] = {
        {"no relocation 0x05 skips 24 bytes", {0, 0, 0, 0, 0, 0, 0x20200000}, bytes({0x05, 0x84}),
         {}, {"", "", "", "", "", "", "ldil L%210000,r1"}},
        {"no relocation 0x1f 00 00 07 skips 8 bytes", {0, 0, 0x10},
         bytes({0x1f, 0, 0, 7, 0x25, 5}), {0, 0, EXT + 0x10}, {}},
        {"zeroes insert words and move the rest up", {1, 2, 3}, bytes({0x01, 0x20, 0x00}),
         {1, 2, 0, 3}, {}},
        {"repeated init replicates the unit", {7, 0x11, 0, 0, 9}, bytes({0x00, 0x2a, 0x01, 0x24}),
         {7, 0x11, 0x11, 0x11, 9 + T}, {}},
        {"data one symbol and plabel", {0x10, 0x55}, bytes({0x25, 4, 0x27, 3}),
         {D + 4 + 0x10, T + 0x40}, {}},
        {"pcrel call in reach", {0xE8400000}, bytes({0x30, 3}), {}, {"b,l 0x200040,rp"}},
        {"code symbol with L' and R'", {0x20200000, 0x34210000}, bytes({0xa0, 5, 0x80 + 5}), {},
         {"ldil L%e00000,r1", "ldo 0(r1),r1"}},
        {"R mode rounds the constant for L' and keeps the rest for R'",
         {0x20200000, 0x34210000},
         bytes({0xc8, 0xcb, 0x18, 0x00, 0xa0, 5, 0xcb, 0x18, 0x00, 0xa0, 5}), {},
         {"ldil L%e02000,r1", "ldo -800(r1),r1"}},
        {"selector override holds for one request", {0x34210000, 0x34210000},
         bytes({0xc3, 0xa0, 3, 0xa0, 3}), {}, {"ldo 0(r1),r1", "ldo 40(r1),r1"}},
        {"previous fixup repeats the request at the next word", {0x34210000, 0x34210000},
         bytes({0xa0, 4, 0xd3}), {}, {"ldo 4(r1),r1", "ldo 4(r1),r1"}},
        {"dp relative", {0x34210000}, bytes({0x54}), {}, {"ldo 7f4(r1),r1"}},   // R' of -12
        {"expression stack", {100, 200},
         bytes({0xd0, 0x05, 0xd0, 0x62, 0xc0, 0xd0, 0x05, 0xd0, 0x02, 0xd0, 0x60, 0xd0, 0xc5,
                0xd0, 0x43, 0xc0}),
         {120, 215}, {}},
        {"comp3 pushes its operand", {1}, bytes({0xd2, 0x02, 0, 0, 0x12, 0x34, 0xc0}), {0x1235},
         {}},
        {"breakpoint clears the word", {0xFFFFFFFF, 5}, bytes({0xb2}), {0, 5}, {}},
        {"absolute call", {0xE4202000}, bytes({0x40, 3}), {}, {"be,l 40(sr4,r1),sr0,r31"}},
        {"millicode relative to symbol 1", {0x34210000}, bytes({0xae, 3}), {},
         {"ldo 40(r1),r1"}},
        {"code plabel", {0x34210000}, bytes({0xb0, 4}), {}, {"ldo 4(r1),r1"}},
        {"uninitialised bytes insert like zeroes", {1, 2}, bytes({0x22, 0x00}), {0, 1, 2}, {}},
        {"comp2 pushes a symbol's address and constants",
         {0, 0}, bytes({0xd1, 0x80, 0, 0, 4, 0xc0, 0xd1, 0xc0, 0, 0, 3, 0xc0}),
         {D + 4, static_cast<uint32_t>(-3)}, {}},
        {"code expression", {0x34210000}, bytes({0xd0, 0x08, 0xc1}), {}, {"ldo 8(r1),r1"}},
        {"markers are passed over with their operands; R_TRANSLATED only logs",
         {0x10}, bytes({0xb9, 0x77, 0xd7, 0xce, 0xb5, 0x25, 5}), {EXT + 0x10}, {}},
    };
    for (const FixCase &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = at(fixupModule(c.code, c.fixups).build());
        ASSERT_NE(l.m, nullptr) << std::hex << l.err;
        for (size_t i = 0; i < c.words.size(); i++)
            EXPECT_EQ(targetWord(T + 4 * static_cast<uint32_t>(i), true), c.words[i]) << "word " << i;
        if (!c.text.empty()) {
            auto dis = disasm(T, static_cast<uint32_t>(c.text.size()));
            ASSERT_EQ(dis.size(), c.text.size());
            for (size_t i = 0; i < c.text.size(); i++)
                if (!c.text[i].empty()) {
                    EXPECT_EQ(dis[i], c.text[i]) << "word " << i;
                }
        }
        EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    }
}

// A call out of reach goes through one long-branch stub behind the code;
// a second call to the same symbol with the same bits reuses it.
TEST_F(Som, LongBranchStubs)
{
    Loaded l = at(fixupModule({0xE8400000, NOP, 0xE8400000}, bytes({0x30, 2, 0x00, 0x30, 2})).build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(l.m, &info), OK);
    EXPECT_EQ(info.textSize, 0x50u + 8);   // one stub for "far"
    auto dis = disasm(T, 3);
    EXPECT_EQ(dis[0], "b,l 0x200050,rp");
    EXPECT_EQ(dis[2], "b,l 0x200050,rp");
    auto stub = disasm(T + 0x50, 2);
    EXPECT_EQ(stub[0], "ldil L%400000,r1");
    EXPECT_EQ(stub[1], "be,n 0(sr4,r1)");
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

// Calls whose argument bits disagree with the symbol's go through an
// argument-relocation stub in target memory, registered with the module.
TEST_F(Som, ArgumentRelocationStubs)
{
    auto stubOf = [](MODULE_ID m) {
        for (MODULE_SEGMENT *s = moduleSegFirst(m); s != nullptr; s = moduleSegNext(s))
            if (s->type == SEGMENT_TEXT && s->size == 0)
                return s->address;
        return TGT_ADDR_T(0);
    };
    // Absolute call: the return field of the call is 3, the symbol's 1.
    Loaded l = at(fixupModule({0xE4202000}, bytes({0x4a, 0x03, 3}), true, 0x001).build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    TGT_ADDR_T A = stubOf(l.m);
    ASSERT_NE(A, 0u);
    char want[64];
    snprintf(want, sizeof want, "be,l %x(sr4,r1),sr0,r31", A & 0x7FF);
    EXPECT_EQ(disasm(T, 1)[0], want);
    EXPECT_EQ(targetWord(A, true), 0x2FD01227u);
    auto tail = disasm(A + 12, 2);
    EXPECT_EQ(tail[0], "ldil L%200000,r1");
    EXPECT_EQ(tail[1], "be,n 40(sr4,r1)");
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    EXPECT_EQ(fake::target().live.count(A), 0u);   // given back with the module

    // A call in reach with disagreeing bits: through a long-branch stub to
    // the argument-relocation stub.
    l = at(fixupModule({0xE8400000}, bytes({0x3a, 0x03, 3}), true, 0x001).build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    A = stubOf(l.m);
    EXPECT_EQ(disasm(T, 1)[0], "b,l 0x200058,rp");
    snprintf(want, sizeof want, "ldil L%%%x,r1", A & ~0x7FFu);
    EXPECT_EQ(disasm(T + 0x58, 1)[0], want);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);

    // Bits that no stub can reconcile: the load fails.
    Residue before = Residue::now();
    l = at(fixupModule({0xE4202000}, bytes({0x42, 3}), true, 0x001).build());
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(l.err, ZPX_ERR_LOADER_RELOCATION_ERROR);
    EXPECT_TRUE(Residue::now() == before);
}

// The module of the fixups, linked at 0x300000 (text), 0x310000 (data) and
// 0x320000 (bss).
SomModule linkedModule()
{
    SomModule m = fixupModule({0x11111111}, "");
    m.subs[0].start = 0x300000;
    m.subs[1].start = 0x310000;
    m.subs[2].start = 0x320000;
    m.syms[3].value = 0x300040;   // near
    m.syms[4].value = 0x310004;   // var
    return m;
}

// A fully linked module keeps its addresses; a core file writes nothing.
TEST_F(Som, FullyLinkedAndCoreFile)
{
    SomModule m = linkedModule();
    fake::target().putWord(0x320000, 0xFFFFFFFF);
    Loaded l = loadImage(m.build(), LOAD_FULLY_LINKED | LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    EXPECT_EQ(l.t, 0x300000u);
    EXPECT_EQ(l.d, 0x310000u);
    EXPECT_EQ(l.b, 0x320000u);
    EXPECT_EQ(targetWord(0x300000, true), 0x11111111u);
    EXPECT_EQ(targetWord(0x310004, true), 2u);
    EXPECT_EQ(targetWord(0x320000, true), 0u);
    TGT_ADDR_T v;
    SYM_TYPE t;
    ASSERT_TRUE(symValue("near", &v, &t));
    EXPECT_EQ(v, 0x300040u);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);

    uint64_t sent = fake::target().bytesSent;
    l = loadImage(m.build(), LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    EXPECT_EQ(fake::target().bytesSent, sent);
    ASSERT_TRUE(symValue("var", &v, &t));
    EXPECT_EQ(v, 0x310004u);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

// Procedure entry and exit build the unwind table, registered as a
// segment of the module.
// A core file's text the server will not take into its cache fails the
// load with the server's error instead of reporting a loaded module.
TEST_F(Som, CoreFileTextWriteFailureFailsTheLoad)
{
    SomModule m = linkedModule();
    EXPECT_EQ(coreTextWriteFailureFails(m.build(), 0x300000), "");
}

// A fully linked module whose data runs past the end of the target's
// memory is refused with the memory-access error before its text, which
// fits, is written.
TEST_F(Som, FullyLinkedModulePastTheEndWritesNothing)
{
    const TGT_ADDR_T end = memoryEnd();
    SomModule m = fixupModule({0x11111111}, "");
    m.subs[0].start = 0x300000;
    m.subs[1].start = end - 4;
    m.subs[2].start = 0x320000;
    m.syms[3].value = 0x300040;   // near
    m.syms[4].value = end;        // var
    EXPECT_EQ(linkedPastTheEndRefused(m.build(), 0x300000), "");
}

TEST_F(Som, UnwindTable)
{
    std::string f = bytes({0xb3, 0x18, 0, 0, 0x01, 0, 0, 0, 0x02, 0x03, 0xb6, 0x01, 0xb3, 0, 0, 0, 5,
                           0, 0, 0, 6, 0x00, 0xb6});
    Loaded l = at(fixupModule({}, f).build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    MODULE_SEGMENT *u = nullptr;
    for (MODULE_SEGMENT *s = moduleSegFirst(l.m); s != nullptr; s = moduleSegNext(s))
        if (s->type == 256)
            u = s;
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->size, 32u);
    uint32_t want[8] = {T, T + 12, 0x00000001, 0x00000002, T + 24, T + 24, 5, 6};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(targetWord(u->address + 4 * i, true), want[i]) << i;
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

// Failing requests: the rest still applies in the relocator, the load fails
// as a whole and leaves nothing behind.
TEST_F(Som, FailingRequests)
{
    struct Bad {
        const char *what;
        std::string fixups;
        bool withGlobal;
        int err;
    } bads[] = {
        {"no $global$", bytes({0x54}), false, ZPX_ERR_LOADER_RELOCATION_ERROR},
        {"unknown request", bytes({0x2e}), true, ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY},
        {"request cut short", bytes({0xa1, 0}), true, ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY},
        {"stack underflow", bytes({0xc0}), true, ZPX_ERR_LOADER_RELOCATION_ERROR},
        {"division by zero", bytes({0xd0, 1, 0xd0, 0, 0xd0, 0x46}), true,
         ZPX_ERR_LOADER_RELOCATION_ERROR},
        {"symbol beyond the dictionary", bytes({0xa0, 77}), true, ZPX_ERR_LOADER_RELOCATION_ERROR},
        {"field beyond the subspace", bytes({0x1c, 0, 0x40, 0xa0, 4}), true,
         ZPX_ERR_LOADER_RELOCATION_ERROR},
        {"empty queue", bytes({0xd4}), true, ZPX_ERR_LOADER_RELOCATION_ERROR},
        {"space reference", bytes({0x29}), true, ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE},
    };
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.what);
        Residue before = Residue::now();
        Loaded l = at(fixupModule({}, b.fixups, b.withGlobal).build());
        EXPECT_EQ(l.m, nullptr);
        EXPECT_EQ(l.err, b.err);
        EXPECT_TRUE(Residue::now() == before);
    }
}

// Layout of the text: $LIT$ first, then $CODE$ with room for its stubs.
TEST_F(Som, LayoutSymbolsAndArgumentBits)
{
    SomModule m;
    Bytes code(true);
    for (int i = 0; i < 25; i++)
        code.u32(NOP);
    Bytes calls(true);   // three calls to three symbols: three stubs at most
    m.subs = {{"$LIT$", 0, true, 0, std::string(20, 'L'), 20, 8, ""},
              {"$CODE$", 0, true, 0x100, code.b, 100, 4, bytes({0x30, 0, 0x30, 1, 0x30, 2})},
              {"$DATA$", 1, true, 0x1000, words(true, {9}), 4, 8, ""},
              {"$BSS$", 1, true, 0x2000, "", 8, 8, ""}};
    m.syms = {{"exported", SOM_ST_ENTRY, SOM_SS_UNIVERSAL, 1, 0x103, 0x2A5},
              {"helper", SOM_ST_CODE, SOM_SS_LOCAL, 1, 0x110, 0x001},
              {"far", SOM_ST_CODE, SOM_SS_UNSAT, 0, 0},
              {"counter", SOM_ST_DATA, SOM_SS_UNIVERSAL, 2, 0x1000},
              {"zeroed", SOM_ST_DATA, SOM_SS_UNIVERSAL, 3, 0x2004},
              {"hiddenone", SOM_ST_DATA, SOM_SS_UNIVERSAL, 2, 0x1000, 0, true},
              {"L$local", SOM_ST_CODE, SOM_SS_LOCAL, 1, 0x104},
              {"blk", SOM_ST_STORAGE, SOM_SS_UNSAT, 0, 24},
              {"nowhere", SOM_ST_CODE, SOM_SS_UNSAT, 0, 0}};
    Residue before = Residue::now();
    Loaded l = loadImage(m.build(), LOAD_ALL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(l.m, &info), OK);
    // $LIT$ at 0 (20 bytes), $CODE$ at 20, 100 bytes and 3 stubs of 8.
    EXPECT_EQ(info.textSize, 144u);
    EXPECT_EQ(fake::target().raw(l.t, 4), std::vector<unsigned char>(4, 'L'));
    EXPECT_EQ(targetWord(l.t + 20, true), NOP);
    TGT_ADDR_T v;
    SYM_TYPE t;
    ASSERT_TRUE(symValue("exported", &v, &t));
    EXPECT_EQ(v, l.t + 20);                     // privilege bits cleared
    EXPECT_EQ(t, 0x45);                          // global text, bits 6-7: 01
    ASSERT_TRUE(symValue("helper", &v, &t));
    EXPECT_EQ(v, l.t + 20 + 0x10);
    EXPECT_EQ(t, SYM_TEXT | 0x40);
    ASSERT_TRUE(symValue("counter", &v, &t));
    EXPECT_EQ(v, l.d);
    EXPECT_EQ(t, SYM_DATA | SYM_GLOBAL);
    EXPECT_EQ(targetWord(l.d, true), 9u);
    ASSERT_TRUE(symValue("zeroed", &v, &t));
    EXPECT_EQ(v, l.b + 4);
    EXPECT_EQ(t, SYM_BSS | SYM_GLOBAL);
    ASSERT_TRUE(symValue("hiddenone", &v, &t));
    EXPECT_EQ(t, SYM_DATA);   // hidden: local
    EXPECT_FALSE(symValue("L$local", &v, &t));
    ASSERT_TRUE(symValue("blk", &v, &t));
    EXPECT_EQ(fake::target().raw(v, 24), std::vector<unsigned char>(24, 0));
    ASSERT_EQ(moduleUndefSymCount(l.m), 1);
    EXPECT_STREQ(moduleUndefSymGet(l.m, 0), "nowhere");

    // The loader's resolver gives the ten argument-relocation bits back.
    void *h = dlopen((celvane::test::buildBase() + "/host/lib/objsom.so").c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto resolve = reinterpret_cast<int (*)(SYMTAB_ID, const char *, SOM_SYMBOL *)>(
        dlsym(h, "externSomSymResolve"));
    ASSERT_NE(resolve, nullptr);
    SOM_SYMBOL rec{};
    EXPECT_EQ(resolve(loadSymTblGet(), "exported", &rec), OK);
    EXPECT_EQ(rec.flags & SOM_SYM_ARG_RELOC, 0x2A5u);
    EXPECT_EQ(rec.value, l.t + 20);
    EXPECT_EQ(resolve(loadSymTblGet(), "nowhere", &rec), ERROR);
    dlclose(h);

    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    EXPECT_TRUE(Residue::now() == before);
}

// Modules that are not right for the loader.
TEST_F(Som, RefusedModules)
{
    SomModule good = fixupModule({}, bytes({0x01}));
    struct Bad {
        const char *what;
        SomModule m;
        int err;
    } bads[] = {
        {"bad magic", good, ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE},
        {"wrong version", good, ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE},
        {"unknown subspace name", good, ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE},
        {"another system", good, MODLOAD_ERR_BAD_FORMAT},
    };
    bads[0].m.magic = 0x10b;
    bads[1].m.version = 1;
    bads[2].m.subs[1].name = "$MILLICODE$";
    bads[3].m.systemId = 0x14c;
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.what);
        Residue before = Residue::now();
        Loaded l = at(b.m.build());
        EXPECT_EQ(l.m, nullptr);
        EXPECT_EQ(l.err, b.err);
        EXPECT_TRUE(Residue::now() == before);
    }
    // Counts and offsets that point past the file.
    std::string img = good.build();
    struct Corruption {
        const char *what;
        size_t at;
        uint32_t value;
    } cuts[] = {
        {"subspace count", 14 * 4, 0x10000},
        {"symbol count", 24 * 4, 0x10000000},
        {"fixup total", 26 * 4, 0x100000},
        {"symbol string offset", 0, 0x7000},
        {"subspace data offset", 0, 0x7FFFFFF0},
    };
    uint32_t symLoc = 0, subLoc = 0;
    for (int i = 0; i < 4; i++) {
        symLoc = symLoc << 8 | static_cast<unsigned char>(img[23 * 4 + i]);
        subLoc = subLoc << 8 | static_cast<unsigned char>(img[13 * 4 + i]);
    }
    cuts[3].at = symLoc + 4;
    cuts[4].at = subLoc + 8;
    for (const Corruption &c : cuts) {
        SCOPED_TRACE(c.what);
        Bytes b(true);
        b.b = img;
        b.put32(c.at, c.value);
        Residue before = Residue::now();
        Loaded l = at(b.b);
        EXPECT_EQ(l.m, nullptr);
        EXPECT_EQ(l.err, MODLOAD_ERR_BAD_FORMAT);
        EXPECT_TRUE(Residue::now() == before);
    }
}

// Every byte of a module damaged in turn: a load succeeds or leaves nothing.
TEST_F(Som, DamagedModulesNeverHalfLoad)
{
    std::string f = bytes({0x30, 2, 0x00, 0xa0, 4, 0xb3, 0, 0, 0, 1, 0, 0, 0, 2, 0xd3, 0xb6, 0x25,
                           5, 0x20, 0x00, 0x54});
    std::string problem;
    int failed = everyByteCorrupted(fixupModule({0xE8400000, 0x34210000}, f).build(),
                                    {0x00, 0xFF},
                                    [](const std::string &img) { return at(img); }, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_GT(failed, 0);
}

}  // namespace
