// The a.out loader with its SPARC, 680x0 and x86 relocators, in one process
// against the in-memory target, on modules laid out by the test itself.
#include "fmt_writer.h"
#include "objaout.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

using namespace fmtfix;

namespace {

struct AoutSym {
    std::string name;
    uint8_t type;
    uint32_t value;
};

struct AoutModule {
    bool big = true;
    uint32_t machine = 3;
    std::string text, data;
    uint32_t bss = 0;
    std::vector<AoutSym> syms;
    std::string trel, drel;

    std::string build() const
    {
        Bytes h(big);
        StrTab st;
        Bytes symBytes(big);
        for (const AoutSym &s : syms)
            symBytes.u32(st.add(s.name)).u8(s.type).u8(0).u16(0).u32(s.value);
        h.u32(machine << 16 | AOUT_MAGIC)
            .u32(static_cast<uint32_t>(text.size()))
            .u32(static_cast<uint32_t>(data.size()))
            .u32(bss)
            .u32(static_cast<uint32_t>(symBytes.size()))
            .u32(0)
            .u32(static_cast<uint32_t>(trel.size()))
            .u32(static_cast<uint32_t>(drel.size()));
        return h.b + text + data + trel + drel + symBytes.b + st.bytes(big);
    }
};

// A SPARC entry: address; symbol number, external flag and type; addend.
std::string sparcRel(bool big, uint32_t addr, uint32_t index, bool ext, uint32_t type,
                     int32_t addend)
{
    uint32_t info = big ? index << 8 | uint32_t(ext) << 7 | type
                        : index | uint32_t(ext) << 24 | type << 27;
    return words(big, {addr, info, static_cast<uint32_t>(addend)});
}

// A 680x0/x86 entry: address; symbol number, PC-relative, length, external.
std::string classicRel(bool big, uint32_t addr, uint32_t index, bool pcrel, uint32_t length,
                       bool ext)
{
    uint32_t info = big ? index << 8 | uint32_t(pcrel) << 7 | length << 5 | uint32_t(ext) << 4
                        : index | uint32_t(pcrel) << 24 | length << 25 | uint32_t(ext) << 27;
    return words(big, {addr, info});
}

constexpr TGT_ADDR_T T = 0x200000, D = 0x210000, B = 0x220000, S = 0x00F00000;
constexpr uint8_t EXT = AOUT_N_EXT;
// The swap flag of a big-endian module on this host.
constexpr int kSwapBig = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

class Aout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(targetFor("SPARC", true, "sunaoutc", "aout")); }
    void TearDown() override { loadLibExit(); }

    static void defineS()
    {
        ASSERT_EQ(symAdd(loadSymTblGet(), "_ext", S, SYM_TEXT | SYM_GLOBAL, 0), OK);
    }
    static Loaded at(const std::string &image, int flags = LOAD_ALL_SYMBOLS)
    {
        Loaded want;
        want.t = T;
        want.d = D;
        want.b = B;
        return loadImage(image, flags, want);
    }
};

// Every SPARC relocation kind on one module: text of 16 words, data of 4,
// bss of 32 bytes; symbol 0 is the external "_ext" at S.
TEST_F(Aout, SparcEveryRelocationKind)
{
    defineS();
    struct Case {
        uint32_t off, type, index;
        bool ext;
        int32_t addend;
        uint32_t before, after;
    } cases[] = {
        {0, 2, 0, true, 8, 0xAAAAAAAA, S + 8},                        // 32
        {4, 1, 0, true, 4, 0xAAAAAAAA, 0x0004AAAA},                   // 16
        {8, 0, 0, true, 0x12, 0xAAAAAAAA, 0x12AAAAAA},                // 8
        {12, 5, AOUT_N_TEXT, false, 0x30, 0xAAAAAAAA, 0x30},          // DISP32
        {16, 4, 0, true, 0x1234, 0xAAAAAAAA, 0x1234AAAA},             // DISP16
        {20, 3, AOUT_N_DATA, false, 0x105, 0xAAAAAAAA, 0xC5AAAAAA},   // DISP8
        {24, 6, 0, true, -24, 0x40000000, 0x40000000 | ((S - 24 - T) >> 2)},   // WDISP30
        {28, 7, AOUT_N_TEXT, false, 8, 0x10800000, 0x10800002},       // WDISP22
        {32, 8, 0, true, 0x123, 0x03000000, 0x03000000 | ((S + 0x123) >> 10)}, // HI22
        {36, 9, AOUT_N_BSS, false, 0x60, 0xFFC00000, 0xFFC00000 | ((B - 0x50 + 0x60) & 0x3FFFFF)},
        {40, 10, 0, true, 0x1ABC, 0xFFFFE000, 0xFFFFFABC},            // 13
        {44, 11, 0, true, 0x3FF, 0x90122000, 0x901223FF},             // LO10
    };
    AoutModule m;
    Bytes text(true);
    for (uint32_t i = 0; i < 16; i++)
        text.u32(i < sizeof cases / sizeof cases[0] ? cases[i].before : 0x01000000);
    m.text = text.b;
    m.data = words(true, {0, 0x44, 0, 0});
    m.bss = 32;
    m.syms = {{"_ext", EXT, 0}, {"_f", EXT | AOUT_N_TEXT, 0x10}, {"_d", EXT | AOUT_N_DATA, 0x44}};
    for (const Case &c : cases)
        m.trel += sparcRel(true, c.off, c.index, c.ext, c.type, c.addend);
    // Data: a pointer to "_f" by the text segment, and one to "_ext".
    m.drel = sparcRel(true, 4, AOUT_N_TEXT, false, 2, 0x10) + sparcRel(true, 8, 0, true, 2, 0);
    Loaded l = at(m.build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    for (const Case &c : cases)
        EXPECT_EQ(targetWord(T + c.off, true), c.after) << "type " << c.type;
    EXPECT_EQ(targetWord(D + 4, true), T + 0x10);
    EXPECT_EQ(targetWord(D + 8, true), S);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

// A relocator goes on after a bad entry and then answers ERROR; the loader
// fails the load as a whole and leaves nothing behind.
TEST_F(Aout, SparcBadEntriesFailTheLoadAfterApplyingTheRest)
{
    defineS();
    struct Bad {
        std::string entry;
        int err;
    } bads[] = {
        {sparcRel(true, 4, 0, true, 12, 0), ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY},
        {sparcRel(true, 4, AOUT_N_ABS, false, 2, 0), ZPX_ERR_LOADER_CANT_GET_SEGMENT_ADDRESSES},
        {sparcRel(true, 4, 7, true, 2, 0), ZPX_ERR_LOADER_RELOCATION_ERROR},   // no symbol 7
        {sparcRel(true, 0x40, 0, true, 2, 0), ZPX_ERR_LOADER_RELOCATION_ERROR}, // past the text
        {sparcRel(true, 4, 0, true, 2, 0).substr(0, 8), ZPX_ERR_LOADER_RELOCATION_ERROR},
    };
    void *h = dlopen((celvane::test::buildBase() + "/host/lib/sunaout.so").c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto reloc = reinterpret_cast<AOUT_SEG_RELOC_RTN>(dlsym(h, "sunaoutcSegReloc"));
    ASSERT_NE(reloc, nullptr);
    for (const Bad &b : bads) {
        // Straight to the relocator: the good entry after the bad one lands.
        std::string entries = b.entry + sparcRel(true, 8, 0, true, 2, 1);
        if (entries.size() % 12 == 0) {
            SEG_INFO seg{};
            seg.addrText = T;
            seg.sizeText = 0x40;
            seg.addrData = D;
            TGT_ADDR_T values[2] = {1, S};
            fake::target().putWord(T + 8, 0);
            errnoSet(0);
            EXPECT_EQ(reloc(static_cast<uint32_t>(entries.size()), &seg, T, values + 1,
                            entries.data(), kSwapBig),
                      ERROR);
            EXPECT_EQ(errnoGet(), b.err);
            EXPECT_EQ(targetWord(T + 8, true), S + 1);
        }
        // Through the loader: nothing stays.
        AoutModule m;
        m.text = std::string(0x40, '\0');
        m.syms = {{"_ext", EXT, 0}, {"_g", EXT | AOUT_N_TEXT, 0}};
        m.trel = entries;
        Residue before = Residue::now();
        Loaded l = at(m.build());
        EXPECT_EQ(l.m, nullptr);
        EXPECT_EQ(l.err, b.err);
        EXPECT_TRUE(Residue::now() == before);
        TGT_ADDR_T v;
        SYM_TYPE t;
        EXPECT_FALSE(symValue("_g", &v, &t));
    }
    dlclose(h);
}

// The 680x0 and x86 relocators share one routine: the same module in each
// byte order gives the same words.
TEST_F(Aout, M68kAndX86GiveTheSameResults)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "680x0" : "x86");
        ASSERT_TRUE(targetFor(big ? "680x0" : "x86", big, big ? "m68kaout" : "x86aout", "aout"));
        defineS();
        AoutModule m;
        m.big = big;
        m.machine = big ? 2 : 100;
        m.text = words(big, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
        m.data = words(big, {0x104, 0x28});
        m.bss = 16;
        m.syms = {{"_ext", EXT, 0}, {"_main", EXT | AOUT_N_TEXT, 4}};
        m.trel = classicRel(big, 0, 0, false, 2, true) +            // S + 0x10
                 classicRel(big, 4, 0, true, 2, true) +             // S + 0x20 - T
                 classicRel(big, 8, AOUT_N_TEXT, false, 2, false) +  // T + 0x30
                 classicRel(big, 12, AOUT_N_DATA, false, 2, false) + // D - 0x20 + 0x40
                 classicRel(big, 16, AOUT_N_BSS, false, 2, false) +  // B - 0x28 + 0x50
                 classicRel(big, 20, AOUT_N_ABS, false, 2, false) +  // as it is
                 classicRel(big, 24, AOUT_N_TEXT, true, 2, false);   // as it is
        m.drel = classicRel(big, 0, AOUT_N_DATA, false, 2, false) +
                 classicRel(big, 4, 0, false, 2, true);
        Loaded l = at(m.build());
        ASSERT_NE(l.m, nullptr) << std::hex << l.err;
        uint32_t want[] = {S + 0x10, S + 0x20 - T, T + 0x30, D - 0x20 + 0x40, B - 0x28 + 0x50,
                           0x60, 0x70, 0x80};
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(targetWord(T + 4 * i, big), want[i]) << "word " << i;
        EXPECT_EQ(targetWord(D, big), D - 0x20 + 0x104);
        EXPECT_EQ(targetWord(D + 4, big), S + 0x28);
        TGT_ADDR_T v;
        SYM_TYPE t;
        ASSERT_TRUE(symValue("_main", &v, &t));
        EXPECT_EQ(v, T + 4);
        EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    }
}

// A field of another length is refused; the entries after it still apply.
TEST_F(Aout, M68kNonLongEntryIsRefused)
{
    ASSERT_TRUE(targetFor("680x0", true, "m68kaout", "aout"));
    defineS();
    void *h = dlopen((celvane::test::buildBase() + "/host/lib/m68kaout.so").c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto reloc = reinterpret_cast<AOUT_SEG_RELOC_RTN>(dlsym(h, "m68kaoutSegReloc"));
    std::string e = classicRel(true, 0, 0, false, 1, true) + classicRel(true, 4, 0, false, 2, true) +
                    classicRel(true, 8, 10, false, 2, false);  // segment 10: unknown
    SEG_INFO seg{};
    seg.addrText = T;
    seg.sizeText = 16;
    TGT_ADDR_T values[2] = {1, S};
    fake::target().putWord(T, 7);
    fake::target().putWord(T + 4, 5);
    fake::target().putWord(T + 8, 3);
    EXPECT_EQ(reloc(static_cast<uint32_t>(e.size()), &seg, T, values + 1, e.data(), kSwapBig), ERROR);
    EXPECT_EQ(targetWord(T, true), 7u);
    EXPECT_EQ(targetWord(T + 4, true), S + 5);
    EXPECT_EQ(targetWord(T + 8, true), 3u);
    dlclose(h);
}

// Layout, symbols of every kind, commons and undefined symbols.
TEST_F(Aout, LayoutAndSymbols)
{
    defineS();
    AoutModule m;
    m.text = std::string(10, '\x01');
    m.data = std::string(4, '\x02');
    m.bss = 8;
    m.syms = {{"_text", EXT | AOUT_N_TEXT, 2},  {"_data", EXT | AOUT_N_DATA, 12},
              {"_bss", EXT | AOUT_N_BSS, 15},   {"_abs", EXT | AOUT_N_ABS, 0x777},
              {"_local", AOUT_N_TEXT, 6},       {"_common", EXT, 24},
              {"_ext", EXT, 0},                 {"_missing", EXT, 0},
              {"gcc2_compiled.", AOUT_N_TEXT, 0}, {"_stab", 0x24, 0}};
    Residue before = Residue::now();
    Loaded l = loadImage(m.build(), LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    // One block: text padded to the target's 4-byte alignment (10 -> 12);
    // data 4, and 12 + 4 is aligned already.
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(l.m, &info), OK);
    EXPECT_EQ(info.textSize, 12u);
    EXPECT_EQ(info.dataSize, 4u);
    EXPECT_EQ(info.bssSize, 8u);
    EXPECT_EQ(l.d, l.t + 12);
    EXPECT_EQ(l.b, l.d + 4);
    EXPECT_EQ(fake::target().raw(l.t, 12), std::vector<unsigned char>({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(fake::target().raw(l.b, 8), std::vector<unsigned char>(8, 0));
    struct Want {
        const char *name;
        bool present;
        TGT_ADDR_T value;
        SYM_TYPE type;
    } wants[] = {
        {"_text", true, l.t + 2, SYM_TEXT | SYM_GLOBAL},
        {"_data", true, l.d + 2, SYM_DATA | SYM_GLOBAL},   // values count from the text start
        {"_bss", true, l.b + 1, SYM_BSS | SYM_GLOBAL},
        {"_abs", true, 0x777, SYM_ABS | SYM_GLOBAL},
        {"_local", false, 0, 0},                             // no LOAD_LOCAL_SYMBOLS
        {"gcc2_compiled.", false, 0, 0},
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
    ASSERT_TRUE(symValue("_common", &v, &t));
    EXPECT_EQ(t, SYM_BSS | SYM_GLOBAL);
    EXPECT_EQ(fake::target().raw(v, 24), std::vector<unsigned char>(24, 0));
    ASSERT_EQ(moduleUndefSymCount(l.m), 1);
    EXPECT_STREQ(moduleUndefSymGet(l.m, 0), "_missing");
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    EXPECT_TRUE(Residue::now() == before);
}

// Byte order from the magic number, as the host reads the first word.
TEST_F(Aout, ByteOrderFromTheMagicNumber)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian module" : "little-endian module");
        ASSERT_TRUE(targetFor("SPARC", big, "sunaoutc", "aout"));
        AoutModule m;
        m.big = big;
        m.text = words(big, {0, 0});
        m.syms = {{"_f", EXT | AOUT_N_TEXT, 4}};
        m.trel = sparcRel(big, 0, AOUT_N_TEXT, false, 2, 4);
        Loaded l = at(m.build());
        ASSERT_NE(l.m, nullptr) << std::hex << l.err;
        EXPECT_EQ(targetWord(T, big), T + 4);
        TGT_ADDR_T v;
        SYM_TYPE t;
        ASSERT_TRUE(symValue("_f", &v, &t));
        EXPECT_EQ(v, T + 4);
        unldByModuleId(l.m, 0);
    }
    // Another CPU's machine type, and no a.out magic at all.
    AoutModule other;
    other.machine = 2;
    Loaded l = at(other.build());
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(l.err, ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
    std::string junk(64, '\x55');
    l = at(junk);
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(l.err, MODLOAD_ERR_BAD_FORMAT);
}

// The server's -format option spells the format "a.out".
TEST_F(Aout, FormatNameWithTheDot)
{
    ASSERT_TRUE(targetFor("SPARC", true, "sunaoutc", "a.out"));
    AoutModule m;
    m.text = words(true, {0, 0});
    m.syms = {{"_f", EXT | AOUT_N_TEXT, 4}};
    Loaded l = at(m.build());
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

// Fully linked modules take their addresses from _etext, _edata and _end.
TEST_F(Aout, FullyLinkedAddressesFromEndSymbols)
{
    AoutModule m;
    m.text = words(true, {0x11111111, 0x22222222});
    m.data = words(true, {0x33333333});
    m.bss = 8;
    m.syms = {{"_etext", EXT | AOUT_N_TEXT, 0x300008}, {"_edata", EXT | AOUT_N_DATA, 0x300104},
              {"_end", EXT | AOUT_N_BSS, 0x300208}, {"_start", EXT | AOUT_N_TEXT, 0x300000}};
    fake::target().putWord(0x300200, 0xFFFFFFFF);
    Loaded l = loadImage(m.build(), LOAD_FULLY_LINKED | LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << l.err;
    EXPECT_EQ(l.t, 0x300000u);
    EXPECT_EQ(l.d, 0x300100u);
    EXPECT_EQ(l.b, 0x300200u);
    EXPECT_EQ(targetWord(0x300004, true), 0x22222222u);
    EXPECT_EQ(targetWord(0x300100, true), 0x33333333u);
    EXPECT_EQ(targetWord(0x300200, true), 0u);   // bss cleared
    TGT_ADDR_T v;
    SYM_TYPE t;
    ASSERT_TRUE(symValue("_start", &v, &t));
    EXPECT_EQ(v, 0x300000u);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);

    m.syms.erase(m.syms.begin() + 2);   // no _end
    l = loadImage(m.build(), LOAD_FULLY_LINKED | LOAD_GLOBAL_SYMBOLS);
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(l.err, ZPX_ERR_LOADER_CANT_GET_SEGMENT_ADDRESSES);
}

// A core file's text the server will not take into its cache fails the
// load with the server's error instead of reporting a loaded module.
TEST_F(Aout, CoreFileTextWriteFailureFailsTheLoad)
{
    AoutModule m;
    m.text = words(true, {0x11111111, 0x22222222});
    m.data = words(true, {0x33333333});
    m.syms = {{"_etext", EXT | AOUT_N_TEXT, 0x300008}, {"_edata", EXT | AOUT_N_DATA, 0x300104},
              {"_end", EXT | AOUT_N_BSS, 0x300208}, {"_start", EXT | AOUT_N_TEXT, 0x300000}};
    EXPECT_EQ(coreTextWriteFailureFails(m.build(), 0x300000), "");
}

// A fully linked module whose data runs past the end of the target's
// memory is refused with the memory-access error before its text, which
// fits, is written.
TEST_F(Aout, FullyLinkedModulePastTheEndWritesNothing)
{
    const TGT_ADDR_T end = memoryEnd();
    AoutModule m;
    m.text = words(true, {0x11111111, 0x22222222});
    m.data = words(true, {0x33333333, 0x44444444});
    m.syms = {{"_etext", EXT | AOUT_N_TEXT, 0x300008}, {"_edata", EXT | AOUT_N_DATA, end + 4},
              {"_end", EXT | AOUT_N_BSS, end + 4}, {"_start", EXT | AOUT_N_TEXT, 0x300000}};
    EXPECT_EQ(linkedPastTheEndRefused(m.build(), 0x300000), "");
}

// Headers and tables that do not fit the file give a clear error and
// leave nothing behind.
TEST_F(Aout, CorruptModulesAreRefused)
{
    AoutModule good;
    good.text = words(true, {1, 2});
    good.syms = {{"_f", EXT | AOUT_N_TEXT, 0}};
    std::string img = good.build();
    struct Corruption {
        const char *what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"text size past the file", 4, 0x10000},
        {"symbol table size past the file", 16, 0x1200},
        {"symbol table size not whole entries", 16, 13},
        {"text relocations past the file", 24, 0x7FFFFFF0},
        {"name offset past the strings", 32 + 8, 0x400},
        {"string table size past the file", 32 + 8 + 12, 0x900},
    };
    for (const Corruption &c : cases) {
        std::string bad = img;
        Bytes b(true);
        b.b = bad;
        b.put32(c.at, c.value);
        Residue before = Residue::now();
        Loaded l = at(b.b);
        EXPECT_EQ(l.m, nullptr) << c.what;
        EXPECT_EQ(l.err, MODLOAD_ERR_BAD_FORMAT) << c.what;
        EXPECT_TRUE(Residue::now() == before) << c.what;
    }
    Loaded l = at(img.substr(0, 20));
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(l.err, MODLOAD_ERR_BAD_FORMAT);
}

// Every byte of a module damaged in turn: a load succeeds or leaves nothing.
TEST_F(Aout, DamagedModulesNeverHalfLoad)
{
    defineS();
    AoutModule m;
    m.text = words(true, {0, 0, 0x40000000, 0});
    m.data = words(true, {0, 0x44});
    m.bss = 8;
    m.syms = {{"_ext", EXT, 0}, {"_f", EXT | AOUT_N_TEXT, 4}, {"_c", EXT, 8}};
    m.trel = sparcRel(true, 0, 0, true, 2, 4) + sparcRel(true, 8, 0, true, 6, -8);
    m.drel = sparcRel(true, 4, AOUT_N_TEXT, false, 2, 0);
    std::string problem;
    int failed = everyByteCorrupted(m.build(), {0x00, 0x7F, 0xFF},
                                    [](const std::string &img) { return at(img); }, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_GT(failed, 0);
}

}  // namespace
