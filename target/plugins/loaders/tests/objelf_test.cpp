// The ELF loader end to end in one process: real objects from the cross
// compilers, loaded through libmodload into an in-memory target, checked
// against the same objects linked by the cross linker at the same addresses.
#include "celvane/testsupport.h"
#include "crossTools.h"
#include "dorn.h"
#include "fakeTarget.h"
#include "modload.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using celvane::test::TempDir;
using cross::Cpu;

namespace {

const char *kModule = R"(
extern int extCounter;
extern int extFunc(int);
static int table[4] = {1, 2, 3, 4};
int gdata = 42;
int *gptr = &gdata;
int (*fptr)(int) = extFunc;
static const int ro[3] = {7, 8, 9};
int bssArr[16];
static int localFn(int v) { return v * 3; }
int sum(int n) { int s = 0; for (int i = 0; i < n; i++) s += table[i & 3] + ro[i % 3]; return s; }
int callExt(int x) { return extFunc(x) + extCounter + gdata + bssArr[x & 15] + localFn(x); }
int *addrOf(void) { return &bssArr[3]; }
const char *msg(void) { return "hello"; }
int (*localPtr)(int) = localFn;
)";

constexpr TGT_ADDR_T kExtCounter = 0x00F00000, kExtFunc = 0x00F00100;

struct Loaded {
    MODULE_ID m = nullptr;
    TGT_ADDR_T t = LD_NO_ADDRESS, d = LD_NO_ADDRESS, b = LD_NO_ADDRESS;
};

class ObjElf : public ::testing::Test {
protected:
    TempDir dir;

    void target(const Cpu &c, bool big = true)
    {
        fake::target().reset(c.family, big);
        loadLibExit();
        symRemoveGroup(loadSymTblGet(), 0);
        ASSERT_EQ(loadLibInit(nullptr, "elf"), OK);
    }

    std::string compile(const Cpu &c, const std::string &src, const std::string &name,
                        const std::string &extra = "")
    {
        std::string cfile = dir.write(name + ".c", src);
        std::string obj = dir.file(name + ".o"), out;
        std::string cmd = std::string(c.prefix) + "-gcc " + cross::commonFlags() + " " + c.cflags +
                          " " + extra + " -c " + cfile + " -o " + obj;
        EXPECT_EQ(cross::run(cmd, &out), 0) << cmd << "\n" << out;
        return obj;
    }

    Loaded load(const std::string &path, int flags, Loaded want = {})
    {
        int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        pathFdBind(fd, path.c_str());
        Loaded l = want;
        l.m = loadModuleAt(fd, flags, &l.t, &l.d, &l.b);
        pathFdBind(fd, nullptr);
        close(fd);
        return l;
    }

    // The cross linker's bytes of one output section.
    std::string linked(const Cpu &c, const std::string &obj, const Loaded &l, const char *scn)
    {
        char script[512];
        snprintf(script, sizeof script,
                 "SECTIONS {\n .text 0x%x : { *(.text .text.* .rodata .rodata.*) }\n"
                 " .data 0x%x : { *(.data .data.*) }\n .bss 0x%x : { *(.bss .bss.*) }\n"
                 " /DISCARD/ : { *(.comment .note.* .MIPS.abiflags .reginfo .pdr "
                 ".gnu.attributes .mdebug.*) }\n}\n",
                 l.t, l.d, l.b);
        std::string ld = dir.write("link.ld", script), exe = dir.file("linked"), out;
        char defs[128];
        snprintf(defs, sizeof defs, " --defsym extCounter=0x%x --defsym extFunc=0x%x ", kExtCounter,
                 kExtFunc);
        std::string cmd = std::string(c.prefix) + "-ld " + c.ldflags + " -T " + ld + defs + obj +
                          " -o " + exe;
        EXPECT_EQ(cross::run(cmd, &out), 0) << cmd << "\n" << out;
        std::string bin = dir.file(std::string("section") + scn);
        cmd = std::string(c.prefix) + "-objcopy -O binary -j " + scn + " " + exe + " " + bin;
        EXPECT_EQ(cross::run(cmd, &out), 0) << cmd << "\n" << out;
        return cross::slurp(bin);
    }

    static std::string memory(TGT_ADDR_T a, size_t n)
    {
        auto v = fake::target().raw(a, static_cast<uint32_t>(n));
        return std::string(v.begin(), v.end());
    }

    void defineExternals()
    {
        ASSERT_EQ(symAdd(loadSymTblGet(), "extCounter", kExtCounter, SYM_DATA | SYM_GLOBAL, 0), OK);
        ASSERT_EQ(symAdd(loadSymTblGet(), "extFunc", kExtFunc, SYM_TEXT | SYM_GLOBAL, 0), OK);
    }
};

const char *kSmallData = R"(
int small1 = 5;
short small2 = 7;
int sbss1;
const int konst[2] = {11, 12};
int get(int i) { return small1 + small2 + sbss1 + konst[i & 1]; }
void set(int v) { sbss1 = v; small1 = v + 1; }
)";

// Small data: the core file gives the two areas (bases and sizes), the
// module's .sdata/.sbss and .sdata2 go into them, and @sda21 references
// become offsets from the bases in r13 and r2, as the cross linker makes them.
TEST_F(ObjElf, SmallDataAreasMatchTheCrossLinker)
{
    const Cpu &c = cross::cpus()[0];
    if (!cross::have(c))
        GTEST_SKIP() << "no PowerPC cross compiler";
    constexpr TGT_ADDR_T kSdaBase = 0x300000, kSda2Base = 0x340000;
    std::string eabi = "-meabi -msdata=eabi -G 8";
    std::string obj = compile(c, kSmallData, "small", eabi);

    // With the PowerPC relocator, a module that uses small data is refused.
    target(c);
    std::string log = dir.file("sdalog");
    dornLogFileSet(log.c_str());
    Loaded l = load(obj, LOAD_GLOBAL_SYMBOLS);
    EXPECT_EQ(l.m, nullptr);
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_SYMBOL_NOT_FROM_SDA_SECTION);
    EXPECT_NE(cross::slurp(log).find("Referenced symbol does not belong to SDA/SDA2."),
              std::string::npos);
    EXPECT_TRUE(fake::target().live.empty());
    dornLogFileSet(nullptr);

    // With a relocator whose verifier asks for the small-data areas.
    std::string plugins = celvane::test::buildBase() + "/host/tests/plugins";
    setenv("ZORVAN_PLUGIN_PATH", plugins.c_str(), 1);
    fake::target().reset(c.family, true);
    fake::target().segReloc = "sdaTestElfSegReloc";
    fake::target().verify = "sdaTestElfModuleVerify";
    fake::target().init = "sdaTestElfRelocInit";
    loadLibExit();
    symRemoveGroup(loadSymTblGet(), 0);
    ASSERT_EQ(loadLibInit(nullptr, "elf"), OK);
    unsetenv("ZORVAN_PLUGIN_PATH");

    // The core file names the areas; their sizes are words in target memory.
    std::string coreObj = compile(c, "int main(void) { return 0; }", "core");
    std::string core = dir.file("core.x"), out;
    char defs[256];
    snprintf(defs, sizeof defs,
             " --defsym SDA_BASE=0x%x --defsym SDA2_BASE=0x%x --defsym SDA_SIZE=0x18000"
             " --defsym SDA2_SIZE=0x18004 ",
             kSdaBase, kSda2Base);
    ASSERT_EQ(cross::run(std::string(c.prefix) + "-ld -Ttext=0x20000 -e main" + defs + coreObj +
                             " -o " + core, &out), 0) << out;
    fake::target().putWord(0x18000, 0x10000);
    fake::target().putWord(0x18004, 0x10000);
    Loaded k = load(core, LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(k.m, nullptr) << std::hex << errnoGet();
    ASSERT_EQ(fake::target().parts.size(), 2u);
    EXPECT_EQ(fake::target().parts[0].base, kSdaBase);
    EXPECT_EQ(fake::target().parts[1].size, 0x10000u);

    l = load(obj, LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr) << std::hex << errnoGet();
    ASSERT_EQ(fake::target().parts[0].live.size(), 1u);
    ASSERT_EQ(fake::target().parts[1].live.size(), 1u);
    TGT_ADDR_T sdata = *fake::target().parts[0].live.begin();
    TGT_ADDR_T sdata2 = *fake::target().parts[1].live.begin();
    TGT_ADDR_T v;
    SYM_TYPE t;
    ASSERT_EQ(symFindByName(loadSymTblGet(), "small1", &v, &t), OK);
    EXPECT_EQ(t, SYM_DATA | SYM_GLOBAL | SYM_SDA);
    EXPECT_GE(v, sdata);
    ASSERT_EQ(symFindByName(loadSymTblGet(), "konst", &v, &t), OK);
    EXPECT_EQ(t, SYM_DATA | SYM_GLOBAL | SYM_SDA2);
    EXPECT_EQ(v, sdata2);

    // The same object linked with the areas where the loader put them:
    // .sdata (8 bytes) then .sbss in the first block, .sdata2 in the second.
    char script[512];
    snprintf(script, sizeof script,
             "SECTIONS {\n .text 0x%x : { *(.text) }\n .data 0x%x : { *(.data) }\n"
             " .sdata 0x%x : { *(.sdata) }\n .sbss 0x%x : { *(.sbss) }\n"
             " .sdata2 0x%x : { *(.sdata2) }\n /DISCARD/ : { *(.comment .note.*) }\n}\n",
             l.t, l.d, sdata, sdata + 8, sdata2);
    std::string ld = dir.write("sda.ld", script), exe = dir.file("sda.x");
    snprintf(defs, sizeof defs, " --defsym _SDA_BASE_=0x%x --defsym _SDA2_BASE_=0x%x ", kSdaBase,
             kSda2Base);
    ASSERT_EQ(cross::run(std::string(c.prefix) + "-ld -T " + ld + defs + obj + " -o " + exe, &out),
              0) << out;
    for (auto [scn, addr] : {std::pair<const char *, TGT_ADDR_T>{".text", l.t},
                             {".sdata", sdata}, {".sdata2", sdata2}}) {
        std::string bin = dir.file(std::string("sda") + scn);
        ASSERT_EQ(cross::run(std::string(c.prefix) + "-objcopy -O binary -j " + scn + " " + exe +
                                 " " + bin, &out), 0) << out;
        std::string want = cross::slurp(bin);
        ASSERT_FALSE(want.empty()) << scn;
        EXPECT_EQ(memory(addr, want.size()), want) << scn;
    }
    EXPECT_EQ(memory(sdata + 8, 4), std::string(4, '\0'));   // .sbss cleared
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    EXPECT_TRUE(fake::target().parts[0].live.empty());
    EXPECT_EQ(unldByModuleId(k.m, 0), OK);
}

struct Placement {
    const char *name;
    Loaded want;   // all ones: the library allocates
};

// The oracle: for every CPU (and both byte orders on MIPS), with the library choosing one block and with
// given addresses (the data address has bit 15 set in its low half, so that
// the high-adjusted and HI16/LO16 pairs carry).
TEST_F(ObjElf, BytesInTargetEqualCrossLinkedImage)
{
    const Placement placements[] = {
        {"one block", {}},
        {"given addresses", {nullptr, 0x200000, 0x218000, 0x30FFF0}},
    };
    for (const Cpu &c : cross::cpus()) {
        if (!cross::have(c)) {
            ADD_FAILURE() << "no cross compiler for " << c.family;
            continue;
        }
        for (const Placement &p : placements) {
            SCOPED_TRACE(std::string(c.label ? c.label : c.family) + ", " + p.name);
            target(c, c.big);
            defineExternals();
            std::string obj = compile(c, kModule, "module");
            Loaded l = load(obj, LOAD_GLOBAL_SYMBOLS, p.want);
            ASSERT_NE(l.m, nullptr) << std::hex << errnoGet();
            EXPECT_EQ(moduleUndefSymCount(l.m), 0);
            std::string text = linked(c, obj, l, ".text");
            std::string data = linked(c, obj, l, ".data");
            ASSERT_FALSE(text.empty());
            ASSERT_FALSE(data.empty());
            EXPECT_EQ(memory(l.t, text.size()), text);
            EXPECT_EQ(memory(l.d, data.size()), data);
            // bss is cleared on the target.
            EXPECT_EQ(memory(l.b, 64), std::string(64, '\0'));
            // Nothing stays in the host cache but the text.
            for (auto &a : fake::target().areas)
                EXPECT_EQ(a.mode, TGT_CACHE_TEXT);
            EXPECT_EQ(unldByModuleId(l.m, 0), OK);
        }
    }
}

TEST_F(ObjElf, SymbolsGetTypesGroupsAndRelocatedValues)
{
    const Cpu &c = cross::cpus()[0];
    target(c);
    defineExternals();
    std::string obj = compile(c, kModule, "module");
    SYMTAB_ID tbl = loadSymTblGet();
    int before = tbl->symCount;
    Loaded l = load(obj, LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr);
    struct Row {
        const char *name;
        SYM_TYPE type;
        TGT_ADDR_T base;
    } rows[] = {
        {"sum", SYM_TEXT | SYM_GLOBAL, l.t},
        {"gdata", SYM_DATA | SYM_GLOBAL, l.d},
        {"bssArr", SYM_BSS | SYM_GLOBAL, l.b},
    };
    for (auto &r : rows) {
        TGT_ADDR_T v;
        SYM_TYPE t;
        ASSERT_EQ(symFindByName(tbl, r.name, &v, &t), OK) << r.name;
        EXPECT_EQ(t, r.type) << r.name;
        EXPECT_GE(v, r.base) << r.name;
    }
    // Local symbols are left out with LOAD_GLOBAL_SYMBOLS alone, yet
    // relocation used their addresses: localPtr holds localFn's address.
    TGT_ADDR_T v, localPtr;
    SYM_TYPE t;
    EXPECT_NE(symFindByName(tbl, "localFn", &v, &t), OK);
    EXPECT_NE(symFindByName(tbl, "table", &v, &t), OK);
    ASSERT_EQ(symFindByName(tbl, "localPtr", &localPtr, &t), OK);
    uint32_t fnAddr = fake::target().word(localPtr);
    EXPECT_GE(fnAddr, l.t);
    EXPECT_LT(fnAddr, l.d);
    // Every symbol of the module carries its group; unloading removes them.
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(l.m, &info), OK);
    EXPECT_STREQ(info.name, "module.o");
    EXPECT_EQ(tbl->symCount, before + 9);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
    EXPECT_EQ(tbl->symCount, before);

    // With local symbols too: a static object is local data, a static
    // function local text.
    l = load(obj, LOAD_ALL_SYMBOLS);
    ASSERT_NE(l.m, nullptr);
    ASSERT_EQ(symFindByName(tbl, "table", &v, &t), OK);
    EXPECT_EQ(t, SYM_TEXT);   // never written: the compiler made it read-only data
    ASSERT_EQ(symFindByName(tbl, "localFn", &v, &t), OK);
    EXPECT_EQ(t, SYM_TEXT);
    ASSERT_EQ(symFindByName(tbl, "localPtr", &localPtr, &t), OK);
    EXPECT_EQ(v, fake::target().word(localPtr));
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

TEST_F(ObjElf, UndefinedSymbolIsRecordedAndRelocatesAgainstZero)
{
    const Cpu &c = cross::cpus()[0];
    target(c);
    std::string obj = compile(c, "extern int missing; int *p = &missing; int *q = &missing;", "undef");
    Loaded l = load(obj, LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(l.m, nullptr);
    ASSERT_EQ(moduleUndefSymCount(l.m), 1);   // recorded once per symbol
    EXPECT_STREQ(moduleUndefSymGet(l.m, 0), "missing");
    EXPECT_EQ(fake::target().word(l.d), 0u);
    EXPECT_EQ(unldByModuleId(l.m, 0), OK);
}

}  // namespace

namespace {

// Big-endian field access on a PowerPC object image.
uint32_t be32(const std::string &b, size_t o)
{
    return uint32_t(uint8_t(b[o])) << 24 | uint32_t(uint8_t(b[o + 1])) << 16 |
           uint32_t(uint8_t(b[o + 2])) << 8 | uint8_t(b[o + 3]);
}
void put32(std::string &b, size_t o, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[o + i] = char(v >> (24 - 8 * i));
}
void put16(std::string &b, size_t o, uint16_t v)
{
    b[o] = char(v >> 8);
    b[o + 1] = char(v);
}
// File offset of the header of the first section of the type.
size_t shdrOf(const std::string &b, uint32_t type)
{
    uint32_t shoff = be32(b, 32);
    unsigned shnum = (uint8_t(b[48]) << 8) | uint8_t(b[49]);
    for (unsigned i = 1; i < shnum; i++)
        if (be32(b, shoff + i * 40 + 4) == type)
            return shoff + i * 40;
    return 0;
}
size_t firstRela(const std::string &b)
{
    return be32(b, shdrOf(b, 4) + 16);
}

struct BadCase {
    const char *name;
    void (*mutate)(std::string &image, fake::Target &t);
    int code;
    const char *message;
};

const BadCase kBad[] = {
    {"truncated to 20 bytes", [](std::string &b, fake::Target &) { b.resize(20); },
     MODLOAD_ERR_BAD_FORMAT, "not an elf module for the PowerPC architecture"},
    {"truncated to half", [](std::string &b, fake::Target &) { b.resize(b.size() / 2); },
     MODLOAD_ERR_BAD_FORMAT, "lies beyond the end of the file"},
    {"last bytes missing", [](std::string &b, fake::Target &) { b.resize(b.size() - 9); },
     MODLOAD_ERR_BAD_FORMAT, "lies beyond the end of the file"},
    {"not ELF", [](std::string &b, fake::Target &) { b[1] = 'X'; }, MODLOAD_ERR_BAD_FORMAT,
     "not an elf module"},
    {"bad header size", [](std::string &b, fake::Target &) { put16(b, 40, 60); },
     MODLOAD_ERR_BAD_FORMAT, "Incorrect ELF header size: 60"},
    {"bad section header size", [](std::string &b, fake::Target &) { put16(b, 46, 32); },
     MODLOAD_ERR_BAD_FORMAT, "Incorrect section header size: 32"},
    {"section data outside the file",
     [](std::string &b, fake::Target &) { put32(b, shdrOf(b, 1) + 16, 0x7ffffff0); },
     MODLOAD_ERR_BAD_FORMAT, "lies beyond the end of the file"},
    {"bad alignment", [](std::string &b, fake::Target &) { put32(b, shdrOf(b, 1) + 32, 12); },
     MODLOAD_ERR_BAD_FORMAT, "has a wrong alignment value: 12"},
    {"symbol entry size", [](std::string &b, fake::Target &) { put32(b, shdrOf(b, 2) + 36, 20); },
     MODLOAD_ERR_BAD_FORMAT, "Incorrect symbol entry size: 20"},
    {"relocation symbol out of range",
     [](std::string &b, fake::Target &) { put32(b, firstRela(b) + 4, 0xFFFF00 << 8 | 1); },
     ZPX_ERR_LOADER_RELOCATION_ERROR, "beyond the symbol table"},
    {"relocation offset outside its section",
     [](std::string &b, fake::Target &) { put32(b, firstRela(b), 0x00FFFFF0); },
     ZPX_ERR_LOADER_RELOCATION_ERROR, "is outside its section"},
    {"relocation section naming no section",
     [](std::string &b, fake::Target &) { put32(b, shdrOf(b, 4) + 28, 999); },
     MODLOAD_ERR_BAD_FORMAT, "applies to section 999, which is not one of code or data"},
    {"relocation section naming the symbol table",
     [](std::string &b, fake::Target &) {
         put32(b, shdrOf(b, 4) + 28, uint32_t((shdrOf(b, 2) - be32(b, 32)) / 40));
     },
     MODLOAD_ERR_BAD_FORMAT, "which is not one of code or data"},
    {"unknown relocation type",
     [](std::string &b, fake::Target &) { b[firstRela(b) + 7] = char(200); },
     ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY, "Unsupported relocation type 200"},
    {"wrong machine", [](std::string &b, fake::Target &) { put16(b, 18, 8); },
     ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE, "not an elf module for the PowerPC"},
    {"target of the other byte order",
     [](std::string &, fake::Target &t) { t.info.endian = TGT_ENDIAN_LITTLE; },
     MODLOAD_ERR_BAD_FORMAT, "not an elf module for the PowerPC"},
    {"target allocation fails", [](std::string &, fake::Target &t) { t.failAllocAbove = 8; },
     ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY, "Can't allocate"},
    {"target write fails", [](std::string &, fake::Target &t) { t.failWriteAt = 0x100010; },
     TGT_ERR_AGENT_MEM_ACCESS, "Unrecoverable trouble while loading object module"},
};

TEST_F(ObjElf, BadModulesFailCleanlyWithCodeAndMessage)
{
    const Cpu &c = cross::cpus()[0];
    target(c);
    std::string obj = compile(c, kModule, "module");
    const std::string good = cross::slurp(obj);
    std::string log = dir.file("log");
    dornLogFileSet(log.c_str());
    for (const BadCase &bc : kBad) {
        SCOPED_TRACE(bc.name);
        target(c);
        defineExternals();
        std::string image = good;
        bc.mutate(image, fake::target());
        cross::spit(log, "");
        SYMTAB_ID tbl = loadSymTblGet();
        int before = tbl->symCount;
        Loaded l = load(dir.write("bad.o", image), LOAD_ALL_SYMBOLS);
        EXPECT_EQ(l.m, nullptr);
        EXPECT_EQ(errnoGet(), bc.code) << std::hex << errnoGet();
        EXPECT_NE(cross::slurp(log).find(bc.message), std::string::npos) << cross::slurp(log);
        // Nothing half-loaded: no symbol, no module, no target memory, no
        // byte sent to the target, no cache left open.
        EXPECT_EQ(tbl->symCount, before);
        uint32_t ids[4];
        EXPECT_EQ(moduleIdListGet(ids, 4), 0);
        EXPECT_TRUE(fake::target().live.empty());
        EXPECT_EQ(fake::target().bytesSent, 0u);
        EXPECT_TRUE(fake::target().areas.empty());
    }
    dornLogFileSet(nullptr);
}

// Corrupted modules, many at once: whatever a flipped byte does, the load
// either succeeds or fails, and a failure leaves nothing behind.
TEST_F(ObjElf, RandomlyCorruptedModulesNeverCrashOrLeaveAnythingBehind)
{
    const Cpu &c = cross::cpus()[0];
    target(c);
    std::string obj = compile(c, kModule, "module");
    const std::string good = cross::slurp(obj);
    dornLogFileSet(dir.file("noise").c_str());   // keep the messages out of the test output
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int failed = 0;
    for (int round = 0; round < 400; round++) {
        fake::target().reset(c.family, true);
        defineExternals();
        std::string image = good;
        int flips = 1 + int(next() % 4);
        for (int i = 0; i < flips; i++)
            image[next() % image.size()] = char(next());
        if (next() % 8 == 0)
            image.resize(next() % image.size());
        SYMTAB_ID tbl = loadSymTblGet();
        int before = tbl->symCount;
        Loaded l = load(dir.write("noisy.o", image), LOAD_ALL_SYMBOLS);
        if (l.m != nullptr) {
            EXPECT_EQ(unldByModuleId(l.m, 0), OK);
        } else {
            failed++;
            EXPECT_NE(errnoGet(), 0);
        }
        EXPECT_EQ(tbl->symCount, before) << "round " << round;
        EXPECT_TRUE(fake::target().live.empty()) << "round " << round;
        EXPECT_TRUE(fake::target().areas.empty() || l.m != nullptr) << "round " << round;
        symRemoveGroup(tbl, 0);
    }
    dornLogFileSet(nullptr);
    EXPECT_GT(failed, 0);
}

}  // namespace
