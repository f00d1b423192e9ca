// The COFF loader with its ARM and i960 relocators, in one process against
// the in-memory target, on modules laid out by the test itself. Loaded ARM
// code is read back by the ARM disassembler of binutils.
#include "fmt_writer.h"
#include "objcoff.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

using namespace fmtfix;

namespace {

struct CoffScn {
    std::string name;
    uint32_t vaddr = 0;
    std::string data;        // raw data; empty with size for bss
    uint32_t size;
    uint32_t flags;
    uint32_t align;          // written only in the long (i960) layout
    std::string relocs;
    uint16_t nreloc = 0;

    CoffScn(std::string n, uint32_t va, std::string d, uint32_t sz, uint32_t fl, uint32_t al = 4)
        : name(std::move(n)), vaddr(va), data(std::move(d)), size(sz), flags(fl), align(al)
    {
    }
};

struct CoffSym {
    std::string name;
    uint32_t value;
    int16_t scnum;
    uint8_t sclass;
    uint8_t numaux = 0;
};

struct CoffModule {
    bool big = false;
    uint16_t magic = 0x0a00;
    bool longLayout = false;   // i960: 44-byte sections, 24-byte symbols
    std::vector<CoffScn> scns;
    std::vector<CoffSym> syms;

    std::string build() const
    {
        uint32_t scnSize = longLayout ? 44 : 40, symSize = longLayout ? 24 : 18;
        uint32_t at = 20 + scnSize * static_cast<uint32_t>(scns.size());
        std::vector<uint32_t> raw, rel;
        for (const CoffScn &s : scns) {
            raw.push_back(s.data.empty() ? 0 : at);
            at += static_cast<uint32_t>(s.data.size());
        }
        for (const CoffScn &s : scns) {
            rel.push_back(s.relocs.empty() ? 0 : at);
            at += static_cast<uint32_t>(s.relocs.size());
        }
        uint32_t nsyms = 0;
        for (const CoffSym &s : syms)
            nsyms += 1 + s.numaux;
        Bytes f(big);
        f.u16(magic).u16(static_cast<uint32_t>(scns.size())).u32(0).u32(at).u32(nsyms).u16(0).u16(0);
        for (size_t i = 0; i < scns.size(); i++) {
            const CoffScn &s = scns[i];
            uint32_t size = s.data.empty() ? s.size : static_cast<uint32_t>(s.data.size());
            f.name8(s.name).u32(s.vaddr).u32(s.vaddr).u32(size).u32(raw[i]).u32(rel[i]).u32(0);
            f.u16(s.nreloc).u16(0).u32(s.flags);
            if (longLayout)
                f.u32(s.align);
        }
        for (const CoffScn &s : scns)
            f.raw(s.data);
        for (const CoffScn &s : scns)
            f.raw(s.relocs);
        StrTab st;
        for (const CoffSym &s : syms) {
            if (s.name.size() <= 8)
                f.name8(s.name);
            else
                f.u32(0).u32(st.add(s.name));
            f.u32(s.value).u16(static_cast<uint16_t>(s.scnum));
            if (longLayout)
                f.u16(0).u32(0).u8(s.sclass).u8(s.numaux).u16(0);
            else
                f.u16(0).u8(s.sclass).u8(s.numaux);
            f.zeros(size_t(symSize) * s.numaux);
        }
        return f.b + st.bytes(big);
    }
};

std::string armRel(bool big, uint32_t vaddr, uint32_t sym, uint16_t type)
{
    return Bytes(big).u32(vaddr).u32(sym).u16(type).u32(0).b;
}

std::string i960Rel(bool big, uint32_t vaddr, uint32_t sym, uint16_t type)
{
    return Bytes(big).u32(vaddr).u32(sym).u16(type).u16(0).b;
}

constexpr TGT_ADDR_T T = 0x200000, D = 0x210000, B = 0x220000, S = 0x00F00000;
constexpr int kSwapBig = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

Loaded at(const std::string &image, int flags = LOAD_ALL_SYMBOLS)
{
    Loaded want;
    want.t = T;
    want.d = D;
    want.b = B;
    return loadImage(image, flags, want);
}

// The ARM module of the relocation table: .text of 16 words at 0, .data of
// 4 words at 0x40; symbols: 0 "ext" (undefined, S), 1 "thumbfn" (Thumb
// function at 0x20), 2 "tbl" (static, .data + 4), 3 "lowsym" (undefined,
// 0x1234), 4 "far_away_symbol" (undefined, 48 MiB up), 5 "tiny" (0x34).
struct ArmCase {
    uint32_t off;
    uint32_t sym;
    uint16_t type;
    uint32_t before, after;
};

const ArmCase kArmCases[] = {
    {0x00, 0, 2, 0x10, S + 0x10},                     // word
    {0x04, 1, 2, 0x20, T + 0x21},                     // word against Thumb: odd
    {0x08, 0, 3, 0xEBFFFFFE, 0xEB000000 | ((S - (T + 8) - 8) >> 2)},   // bl ext
    {0x0C, 3, 1, 0xAAAA0010, 0xAAAA1244},             // halfword (low half, little-endian)
    {0x10, 1, 14, 0xFFFEF7FF, 0xF806F000},            // Thumb bl pair to thumbfn
    {0x14, 2, 2, 0x4C, D + 0xC},                      // word against a static in .data
    {0x18, 3, 7, 0x12345678, 0x12345678},             // nothing to do
    {0x1C, 5, 0, 0xBBBBBB10, 0xBBBBBB44},             // byte: 0x10 + 0x34
};

CoffModule armModule(bool big, const ArmCase *cases, size_t n)
{
    CoffModule m;
    m.big = big;
    Bytes text(big);
    for (uint32_t i = 0; i < 16; i++)
        text.u32(0);
    for (size_t i = 0; i < n; i++)
        text.put32(cases[i].off, cases[i].before);
    CoffScn t{".text", 0, text.b, 0, COFF_STYP_TEXT};
    for (size_t i = 0; i < n; i++) {
        t.relocs += armRel(big, cases[i].off, cases[i].sym, cases[i].type);
        t.nreloc++;
    }
    m.scns = {t, {".data", 0x40, words(big, {0, 0, 0, 0}), 0, COFF_STYP_DATA},
              {".bss", 0x50, "", 16, COFF_STYP_BSS}};
    m.syms = {{"ext", 0, 0, COFF_C_EXT},        {"thumbfn", 0x20, 1, COFF_C_THUMBEXTFUNC},
              {"tbl", 0x44, 2, 3},              {"lowsym", 0, 0, COFF_C_EXT},
              {"far_away_symbol", 0, 0, COFF_C_EXT}, {"tiny", 0, 0, COFF_C_EXT}};
    return m;
}

class Coff : public ::testing::Test {
protected:
    void SetUp() override { arm(); }
    void TearDown() override { loadLibExit(); }
    static void arm(bool big = false)
    {
        ASSERT_TRUE(targetFor("ARM", big, "armCoff", "coff"));
        thumbEnabled = 1;
        SYMTAB_ID tbl = loadSymTblGet();
        ASSERT_EQ(symAdd(tbl, "ext", S, SYM_TEXT | SYM_GLOBAL, 0), OK);
        ASSERT_EQ(symAdd(tbl, "lowsym", 0x1234, SYM_ABS | SYM_GLOBAL, 0), OK);
        ASSERT_EQ(symAdd(tbl, "far_away_symbol", T + 0x3000000, SYM_TEXT | SYM_GLOBAL, 0), OK);
        ASSERT_EQ(symAdd(tbl, "tiny", 0x34, SYM_ABS | SYM_GLOBAL, 0), OK);
    }
    static void i960()
    {
        ASSERT_TRUE(targetFor("i960", false, "i960Coff", "coff"));
        ASSERT_EQ(symAdd(loadSymTblGet(), "_ext", S, SYM_TEXT | SYM_GLOBAL, 0), OK);
    }
};

// Every ARM relocation kind that applies, in both byte orders.
TEST_F(Coff, ArmRelocationKinds)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        arm(big);
        size_t n = sizeof kArmCases / sizeof kArmCases[0];
        std::vector<ArmCase> cases(kArmCases, kArmCases + n);
        if (big) {
            // The halfword is the word's high half, the Thumb pair's first
            // instruction too.
            cases[3] = {0x0C, 3, 1, 0x0010AAAA, 0x1244AAAA};
            cases[4] = {0x10, 1, 14, 0xF7FFFFFE, 0xF000F806};
            cases[7] = {0x1C, 5, 0, 0x10BBBBBB, 0x44BBBBBB};
        }
        Loaded l = at(armModule(big, cases.data(), n).build());
        ASSERT_NE(l.m, nullptr) << std::hex << l.err;
        for (const ArmCase &c : cases)
            EXPECT_EQ(targetWord(T + c.off, big), c.after)
                << "type " << c.type << " at 0x" << std::hex << c.off;
        // A Thumb function: added at its even address with the Thumb bit.
        TGT_ADDR_T v;
        SYM_TYPE t;
        ASSERT_TRUE(symValue("thumbfn", &v, &t));
        EXPECT_EQ(v, T + 0x20);
        EXPECT_EQ(t, SYM_TEXT | SYM_GLOBAL | SYM_THUMB);
        ASSERT_TRUE(symValue("tbl", &v, &t));
        EXPECT_EQ(v, D + 4);
        EXPECT_EQ(t, SYM_DATA);
        EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    }
}

// The ARM disassembler of binutils reads the relocated calls as calls to
// the symbols' addresses.
TEST_F(Coff, ArmCallsReadBackByObjdump)
{
    if (system("command -v objdump >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no objdump";
    size_t n = sizeof kArmCases / sizeof kArmCases[0];
    Loaded l = at(armModule(false, kArmCases, n).build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    celvane::test::TempDir dir;
    auto bytes = fake::target().raw(T, 0x40);
    std::string bin = dir.write("text.bin", std::string(bytes.begin(), bytes.end()));
    auto dis = [&](const char *extra, uint32_t start) {
        char cmd[512];
        snprintf(cmd, sizeof cmd,
                 "objdump -D -b binary -m arm %s --adjust-vma=0x%x --start-address=0x%x "
                 "--stop-address=0x%x %s 2>&1",
                 extra, T, start, start + 4, bin.c_str());
        FILE *p = popen(cmd, "r");
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p) != nullptr)
            out += buf;
        pclose(p);
        return out;
    };
    char want[64];
    snprintf(want, sizeof want, "bl\t0x%x", S);
    EXPECT_NE(dis("", T + 8).find(want), std::string::npos) << dis("", T + 8);
    snprintf(want, sizeof want, "bl\t0x%x", T + 0x20);
    EXPECT_NE(dis("-M force-thumb", T + 0x10).find(want), std::string::npos)
        << dis("-M force-thumb", T + 0x10);
}

// Entries that fail: the relocator applies the rest and answers ERROR with
// the entry's code; through the loader, nothing of the module stays.
TEST_F(Coff, ArmFailingEntries)
{
    struct Bad {
        ArmCase c;
        int err;
    } bads[] = {
        {{0x00, 3, 0, 0x000000F0, 0x000000F0}, ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE},
        {{0x00, 0, 1, 0x00000010, 0x00000010}, ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE},
        {{0x00, 4, 3, 0xEBFFFFFE, 0xEBFFFFFE}, ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE},
        {{0x00, 4, 14, 0xFFFEF7FF, 0xFFFEF7FF}, ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE},
        {{0x00, 0, 12, 1, 1}, ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE},
        {{0x00, 0, 13, 1, 1}, ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE},
        {{0x00, 0, 99, 1, 1}, ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY},
        {{0x00, 9, 2, 1, 1}, ZPX_ERR_LOADER_RELOCATION_ERROR},   // no symbol 9
        {{0x3E, 0, 2, 1, 1}, ZPX_ERR_LOADER_RELOCATION_ERROR},   // past the section
    };
    void *h = dlopen((celvane::test::buildBase() + "/host/lib/armCoff.so").c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto reloc = reinterpret_cast<COFF_SEG_RELOC_RTN>(dlsym(h, "armCoffSegReloc"));
    ASSERT_NE(reloc, nullptr);
    COFF_SYM syms[6] = {};
    COFF_SYM_INFO values[6] = {{5, 0}, {S, 1}, {0, 0}, {0, 0}, {0x1234, 3}, {T + 0x3000000, 5}};
    syms[1].sclass = syms[4].sclass = syms[5].sclass = COFF_C_EXT;
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.c.type);
        ArmCase cases[2] = {b.c, {0x20, 0, 2, 0, S}};
        std::string rel = armRel(false, b.c.off, b.c.sym, b.c.type) + armRel(false, 0x20, 0, 2);
        COFF_SCN scn{};
        scn.size = 0x40;
        scn.nreloc = 2;
        TGT_ADDR_T addr = T;
        if (b.c.off < 0x3C)
            fake::target().putWord(T + b.c.off, b.c.before);
        fake::target().putWord(T + 0x20, 0);
        errnoSet(0);
        EXPECT_EQ(reloc(0, rel.data(), &scn, &addr, values + 1, syms + 1, nullptr, nullptr, 0),
                  ERROR);
        EXPECT_EQ(errnoGet(), b.err);
        if (b.c.off < 0x3C) {
            EXPECT_EQ(targetWord(T + b.c.off, false), b.c.after);
        }
        EXPECT_EQ(targetWord(T + 0x20, false), S);

        Residue before = Residue::now();
        Loaded l = at(armModule(false, cases, 2).build());
        EXPECT_EQ(l.m, nullptr);
        EXPECT_EQ(l.err, b.err);
        EXPECT_TRUE(Residue::now() == before);
    }
    dlclose(h);
}

// Placement: classes by flags, sizes and alignment, bss cleared, empty and
// unclassed sections at 0, commons, undefined symbols.
TEST_F(Coff, SectionsAndSymbols)
{
    CoffModule m;
    m.scns = {{".text", 0, std::string(10, '\x11'), 0, COFF_STYP_TEXT},
              {".comment", 0, "abc", 0, COFF_STYP_INFO},
              {".empty", 0x10, "", 0, COFF_STYP_DATA},
              {".data", 0x10, std::string(4, '\x22'), 0, COFF_STYP_DATA},
              {".bss", 0x14, "", 20, COFF_STYP_BSS}};
    m.syms = {{"main", 4, 1, COFF_C_EXT},        {"counter", 0x10, 4, COFF_C_EXT},
              {"buf", 0x18, 5, COFF_C_EXT},       {"local", 2, 1, 3},
              {"absval", 0x777, -1, COFF_C_EXT},  {"commonblock", 24, 0, COFF_C_EXT},
              {"missing", 0, 0, COFF_C_EXT},      {"dbg", 0, -2, 103},
              {"withaux", 8, 1, 3, 2},            {"after_the_aux", 6, 1, COFF_C_EXT}};
    Residue before = Residue::now();
    Loaded l = loadImage(m.build(), LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(l.m, &info), OK);
    EXPECT_EQ(info.textSize, 12u);   // 10, padded to the data's alignment
    EXPECT_EQ(info.dataSize, 4u);
    EXPECT_EQ(info.bssSize, 20u);
    EXPECT_EQ(l.d, l.t + 12);
    EXPECT_EQ(fake::target().raw(l.d, 4), std::vector<unsigned char>(4, 0x22));
    EXPECT_EQ(fake::target().raw(l.b, 20), std::vector<unsigned char>(20, 0));
    struct Want {
        const char *name;
        bool present;
        TGT_ADDR_T value;
        SYM_TYPE type;
    } wants[] = {
        {"main", true, l.t + 4, SYM_TEXT | SYM_GLOBAL},
        {"counter", true, l.d, SYM_DATA | SYM_GLOBAL},
        {"buf", true, l.b + 4, SYM_BSS | SYM_GLOBAL},
        {"absval", true, 0x777, SYM_ABS | SYM_GLOBAL},
        {"after_the_aux", true, l.t + 6, SYM_TEXT | SYM_GLOBAL},
        {"local", false, 0, 0},
        {"dbg", false, 0, 0},
    };
    for (const Want &w : wants) {
        TGT_ADDR_T v = 0;
        SYM_TYPE t = 0;
        EXPECT_EQ(symValue(w.name, &v, &t), w.present) << w.name;
        if (w.present) {
            EXPECT_EQ(v, w.value) << w.name;
            EXPECT_EQ(t, w.type) << w.name;
        }
    }
    TGT_ADDR_T v;
    SYM_TYPE t;
    ASSERT_TRUE(symValue("commonblock", &v, &t));
    EXPECT_EQ(fake::target().raw(v, 24), std::vector<unsigned char>(24, 0));
    ASSERT_EQ(moduleUndefSymCount(l.m), 1);
    EXPECT_STREQ(moduleUndefSymGet(l.m, 0), "missing");
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    EXPECT_TRUE(Residue::now() == before);
}

// A fully linked module keeps its addresses: written there, its symbols
// as they stand, nothing relocated.
TEST_F(Coff, FullyLinkedModule)
{
    CoffModule m;
    CoffScn text(".text", 0x300000, words(false, {0xE1A00000, 0xEAFFFFFE}), 0, COFF_STYP_TEXT);
    text.relocs = armRel(false, 0x300004, 0, 3);   // must stay untouched
    text.nreloc = 1;
    m.scns = {text, {".data", 0x310000, words(false, {7}), 0, COFF_STYP_DATA},
              {".bss", 0x320000, "", 8, COFF_STYP_BSS}};
    m.syms = {{"start", 0x300000, 1, COFF_C_EXT}, {"value", 0x310000, 2, COFF_C_EXT}};
    fake::target().putWord(0x320000, 0xFFFFFFFF);
    Loaded l = loadImage(m.build(), LOAD_FULLY_LINKED | LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    EXPECT_EQ(l.t, 0x300000u);
    EXPECT_EQ(l.d, 0x310000u);
    EXPECT_EQ(l.b, 0x320000u);
    EXPECT_EQ(targetWord(0x300004, false), 0xEAFFFFFEu);
    EXPECT_EQ(targetWord(0x310000, false), 7u);
    EXPECT_EQ(targetWord(0x320000, false), 0xFFFFFFFFu);   // bss left alone
    TGT_ADDR_T v;
    SYM_TYPE t;
    ASSERT_TRUE(symValue("value", &v, &t));
    EXPECT_EQ(v, 0x310000u);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

// A fully linked module whose data runs past the end of the target's
// memory is refused with the memory-access error before its text, which
// comes first and fits, is written.
TEST_F(Coff, FullyLinkedModulePastTheEndWritesNothing)
{
    const TGT_ADDR_T end = memoryEnd();
    CoffModule m;
    m.scns = {{".text", 0x300000, words(false, {0xE1A00000, 0xEAFFFFFE}), 0, COFF_STYP_TEXT},
              {".data", end - 4, words(false, {7, 8}), 0, COFF_STYP_DATA}};
    m.syms = {{"start", 0x300000, 1, COFF_C_EXT}};
    EXPECT_EQ(linkedPastTheEndRefused(m.build(), 0x300000), "");
}

// A core file's text the server will not take into its cache fails the
// load with the server's error instead of reporting a loaded module.
TEST_F(Coff, CoreFileTextWriteFailureFailsTheLoad)
{
    CoffModule m;
    m.scns = {{".text", 0x300000, words(false, {0xE1A00000, 0xEAFFFFFE}), 0, COFF_STYP_TEXT},
              {".data", 0x310000, words(false, {7}), 0, COFF_STYP_DATA}};
    m.syms = {{"start", 0x300000, 1, COFF_C_EXT}};
    EXPECT_EQ(coreTextWriteFailureFails(m.build(), 0x300000), "");
}

// Headers and tables that do not fit the file.
TEST_F(Coff, CorruptModulesAreRefused)
{
    CoffModule m = armModule(false, kArmCases, 1);
    std::string good = m.build();
    ASSERT_NE(at(good).m, nullptr);
    struct Corruption {
        const char *what;
        size_t at;
        uint32_t value;
        int bytes;
    } cases[] = {
        {"section count", 2, 0x300, 2},
        {"symbol count", 12, 0x1000000, 4},
        {"symbol table offset", 8, 0xFFFFFF00, 4},
        {"raw data offset", 20 + 20, 0x10000, 4},
        {"relocation count", 20 + 32, 0x2000, 2},
        {"section number of a symbol", 0, 0x4000, 2},   // patched below
        {"relocations of the bss section", 20 + 80 + 32, 1, 2},
        {"relocations of a section of no class", 20 + 80 + 36, 0, 4},
    };
    uint32_t symptr = 0;
    for (int i = 3; i >= 0; i--)
        symptr = symptr << 8 | static_cast<unsigned char>(good[8 + i]);
    for (Corruption c : cases) {
        Bytes b(false);
        b.b = good;
        if (std::string(c.what) == "section number of a symbol")
            c.at = symptr + 18 + 12;   // "thumbfn"
        if (std::string(c.what).rfind("relocations of", 0) == 0) {
            // the text's relocations, claimed by the third section
            b.b.replace(20 + 80 + 24, 4, good.substr(20 + 24, 4));
            b.b[20 + 80 + 32] = 1;
        }
        if (c.bytes == 2) {
            b.b[c.at] = static_cast<char>(c.value);
            b.b[c.at + 1] = static_cast<char>(c.value >> 8);
        } else {
            b.put32(c.at, c.value);
        }
        Residue before = Residue::now();
        Loaded l = at(b.b);
        EXPECT_EQ(l.m, nullptr) << c.what;
        EXPECT_EQ(l.err, MODLOAD_ERR_BAD_FORMAT) << c.what;
        EXPECT_TRUE(Residue::now() == before) << c.what;
    }
    Loaded l = at(std::string("\x4c\x01", 2) + std::string(40, '\0'));   // another CPU's magic
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(l.err, MODLOAD_ERR_BAD_FORMAT);
}

// The i960: long headers through the header hook, leaf procedures through
// the symbol hook, and its relocation kinds.
TEST_F(Coff, I960RelocationKindsAndLeafCalls)
{
    for (int run = 0; run < 4; run++) {
        bool optimise = run & 1, bigHeaders = run & 2;
        SCOPED_TRACE(optimise ? "with call optimisation" : "without");
        SCOPED_TRACE(bigHeaders ? "headers most significant byte first" : "headers in host order");
        i960();
        CoffModule m;
        m.big = bigHeaders;   // target words stay least significant byte first
        m.magic = 0x160;
        m.longLayout = true;
        Bytes text(false);
        uint32_t init[16] = {0x10,       0x09FFFFFC, 0x09FFFFFC, 0,          0x09FFFFF0, 0,
                             0x8C803000, 0x100,      0x44,       0,          0,          0,
                             0,          0,          0,          0};
        for (uint32_t w : init)
            text.u32(w);
        CoffScn t{".text", 0, text.b, 0, COFF_STYP_TEXT, 4};
        struct {
            uint32_t off, sym;
            uint16_t type;
        } rel[] = {{0x00, 0, 17}, {0x04, 0, 25}, {0x08, 1, 25}, {0x10, 1, 27},
                   {0x18, 1, 28}, {0x20, 4, 17}};
        for (auto &r : rel) {
            t.relocs += i960Rel(bigHeaders, r.off, r.sym, r.type);
            t.nreloc++;
        }
        m.scns = {t, {".data", 0x40, words(false, {0, 0}), 0, COFF_STYP_DATA, 16}};
        m.syms = {{"_ext", 0, 0, COFF_C_EXT},           {"_leaf", 0x30, 1, COFF_C_LEAFEXT},
                  {"leaf.lf", 0x38, 1, COFF_C_EXT},     {"_plain", 0x3C, 1, COFF_C_EXT},
                  {"_table", 0x44, 2, 3}};
        int flags = LOAD_ALL_SYMBOLS | (optimise ? LOAD_BAL_OPTIM : 0);
        Loaded l = loadImage(m.build(), flags);
        ASSERT_NE(l.m, nullptr) << std::hex << l.err;
        EXPECT_EQ(l.d % 16, 0u);   // the data's alignment came through the hook
        TGT_ADDR_T Lf = l.t + 0x30, L = l.t + 0x38, tbl = l.d + 4;
        uint32_t want[] = {
            S + 0x10,                                          // 17
            0x09000000 | ((0xFFFFFFFCu + S - l.t) & 0xFFFFFF),   // 25 to an undefined external
            0x09FFFFFC,                                        // 25 to a defined symbol: as is
            0,
            optimise ? 0x0B000000 | ((0xFFFFFFF0u + L - Lf) & 0xFFFFFF) : 0x09FFFFF0,   // 27
            0,
            optimise ? 0x85F03000u : 0x8C803000u,              // 28
            optimise ? 0x100 + (L - Lf) : 0x100,
            tbl,                                               // 17 against a static
        };
        for (uint32_t i = 0; i < sizeof want / 4; i++)
            EXPECT_EQ(targetWord(l.t + 4 * i, false), want[i]) << "word " << i;
        TGT_ADDR_T v;
        SYM_TYPE ty;
        ASSERT_TRUE(symValue("_leaf", &v, &ty));
        EXPECT_EQ(ty, SYM_TEXT | SYM_GLOBAL | SYM_LEAF);
        ASSERT_TRUE(symValue("_plain", &v, &ty));
        EXPECT_EQ(ty, SYM_TEXT | SYM_GLOBAL);
        EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    }
}

// The i960 relocator never writes back a word it could not read; its
// header hook refuses kinds it does not know.
TEST_F(Coff, I960ReadFailureAndHookKinds)
{
    i960();
    void *h = dlopen((celvane::test::buildBase() + "/host/lib/i960Coff.so").c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto reloc = reinterpret_cast<COFF_SEG_RELOC_RTN>(dlsym(h, "i960CoffSegReloc"));
    auto field = reinterpret_cast<COFF_FIELD_SET_RTN>(dlsym(h, "i960CoffFieldSet"));
    auto bal = reinterpret_cast<COFF_SYM_HOOK_RTN>(dlsym(h, "i960CoffBalTest"));
    ASSERT_TRUE(reloc && field && bal);

    std::string rel = i960Rel(false, 0, 0, 17) + i960Rel(false, 4, 0, 99);
    COFF_SCN scn{};
    scn.size = 8;
    scn.nreloc = 2;
    TGT_ADDR_T nowhere = 0xF0000000;   // outside target memory
    COFF_SYM syms[2] = {};
    COFF_SYM_INFO values[2] = {{1, 0}, {S, 1}};
    uint64_t sent = fake::target().bytesSent;
    errnoSet(0);
    EXPECT_EQ(reloc(0, rel.data(), &scn, &nowhere, values + 1, syms + 1, nullptr, nullptr, 0),
              ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);   // the last failure
    EXPECT_EQ(fake::target().bytesSent, sent);

    uint32_t word = 0;
    const unsigned char src[4] = {1, 2, 3, 4};
    for (int kind : {1, 2, 3, 4, 5})
        EXPECT_EQ(field(kind, &word, src), OK) << kind;
    errnoSet(0);
    EXPECT_EQ(field(6, &word, src), ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_UNKNOWN_COMMAND_FLAG);
    for (auto [sclass, leaf] : {std::pair{108, true}, {113, true}, {2, false}, {3, false}}) {
        COFF_SYM s{};
        s.sclass = static_cast<uint8_t>(sclass);
        SYM_TYPE ty = SYM_TEXT;
        EXPECT_EQ(bal(&s, &ty), OK);
        EXPECT_EQ(ty, leaf ? SYM_TEXT | SYM_LEAF : SYM_TEXT) << sclass;
    }
    dlclose(h);
}

// Every byte of a module damaged in turn: a load succeeds or leaves nothing.
TEST_F(Coff, DamagedModulesNeverHalfLoad)
{
    std::string problem;
    int failed = everyByteCorrupted(armModule(false, kArmCases, 4).build(), {0x00, 0x7F, 0xFF},
                                    [](const std::string &img) { return at(img); }, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_GT(failed, 0);
    i960();
    CoffModule m;
    m.magic = 0x160;
    m.longLayout = true;
    CoffScn t(".text", 0, words(false, {0x10, 0x09FFFFFC, 0}), 0, COFF_STYP_TEXT);
    t.relocs = i960Rel(false, 0, 0, 17) + i960Rel(false, 4, 0, 25);
    t.nreloc = 2;
    m.scns = {t};
    m.syms = {{"_ext", 0, 0, COFF_C_EXT}, {"_leaf", 8, 1, COFF_C_LEAFEXT}};
    failed = everyByteCorrupted(m.build(), {0x00, 0xFF},
                                [](const std::string &img) {
                                    return loadImage(img, LOAD_ALL_SYMBOLS | LOAD_BAL_OPTIM);
                                },
                                &problem);
    EXPECT_EQ(problem, "");
    EXPECT_GT(failed, 0);
}

}  // namespace
