// The object-module library: symbol tables, module records, segment layout,
// commons, core files, fully linked files and asynchronous loads, against an
// in-memory PowerPC target and objects from the cross toolchain.
#include "celvane/testsupport.h"
#include "crossTools.h"
#include "dorn.h"
#include "fakeTarget.h"
#include "modload.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

using celvane::test::TempDir;

namespace {

// ---- symbol tables ----------------------------------------------------------

TEST(SymTbl, LookupsByNameValueAndType)
{
    // The second argument of 1 admits repeated names, which the two alphas below need. The next
    // test passes 0 and expects a clash.
    SYMTAB_ID t = symTblCreate(8, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->magic, SYMTBL_MAGIC);
    struct {
        const char *name;
        TGT_ADDR_T v;
        SYM_TYPE type;
        uint16_t group;
    } syms[] = {
        {"alpha", 0x1000, SYM_TEXT | SYM_GLOBAL, 1}, {"beta", 0x1000, SYM_TEXT, 1},
        {"gamma", 0x2000, SYM_DATA | SYM_GLOBAL, 2}, {"alpha", 0x3000, SYM_DATA, 2},
        {"_under", 0x4000, SYM_BSS | SYM_GLOBAL, 2},
    };
    // The order of adding matters: the data alpha at 0x3000 goes in after the text alpha at
    // 0x1000, so it counts as the newest.
    for (auto &s : syms)
        ASSERT_EQ(symAdd(t, s.name, s.v, s.type, s.group), OK);
    EXPECT_EQ(t->symCount, 5);

    TGT_ADDR_T v;
    SYM_TYPE ty;
    char *name = nullptr;
    // By name: the newest, or the newest of a type.
    ASSERT_EQ(symFindByName(t, "alpha", &v, &ty), OK);
    EXPECT_EQ(v, 0x3000u);
    // With SYM_GLOBAL as both type and mask, the newer alpha is passed over because it is not
    // global, and the older one at 0x1000 is found.
    ASSERT_EQ(symFindByNameAndType(t, "alpha", &v, &ty, SYM_GLOBAL, SYM_GLOBAL), OK);
    EXPECT_EQ(v, 0x1000u);
    EXPECT_EQ(symFindByName(t, "delta", &v, &ty), ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND);
    // C names with the target's leading character.
    loadLeadingCharSet('_');
    ASSERT_EQ(symFindByCName(t, "under", &v, &ty), OK);
    EXPECT_EQ(v, 0x4000u);
    // The leading character is set without naming a table, so it outlives this one and has to be
    // put back.
    loadLeadingCharSet(0);
    // By value: exact, nearest below, nearest below of a type.
    ASSERT_EQ(symFindByValue(t, 0x2000, &name, &v, &ty), OK);
    EXPECT_STREQ(name, "gamma");
    // A successful lookup by value hands out a name that the caller frees.
    free(name);
    EXPECT_EQ(symFindByValue(t, 0x2004, &name, &v, &ty), ERROR);
    // 0x2fff lies one below the data alpha at 0x3000, so the nearest symbol at or below it is
    // gamma at 0x2000.
    ASSERT_EQ(symByValueFind(t, 0x2fff, &name, &v, &ty), OK);
    EXPECT_STREQ(name, "gamma");
    free(name);
    // Asking for text skips gamma, which is data. Both alpha and beta sit at 0x1000, so the value
    // is checked and the name is left open.
    ASSERT_EQ(symByValueAndTypeFind(t, 0x2fff, &name, &v, &ty, SYM_TEXT, SYM_BASIC_MASK), OK);
    EXPECT_EQ(v, 0x1000u);
    free(name);
    // 0xfff is below the lowest symbol, so there is nothing to fall back to.
    EXPECT_EQ(symByValueFind(t, 0xfff, &name, &v, &ty), ERROR);
    // Walks run oldest first and stop when the routine says so.
    std::vector<std::string> seen;
    symEach(
        t,
        [](char *n, TGT_ADDR_T, SYM_TYPE, void *arg, uint16_t) -> int {
            auto *s = static_cast<std::vector<std::string> *>(arg);
            s->push_back(n);
            // A nonzero answer continues the walk. The fourth call answers 0, so _under is never
            // visited.
            return s->size() < 4;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "beta", "gamma", "alpha"}));
    // Removal by name and type, and by group.
    EXPECT_EQ(symRemove(t, "alpha", SYM_DATA), OK);
    ASSERT_EQ(symFindByName(t, "alpha", &v, &ty), OK);
    EXPECT_EQ(v, 0x1000u);
    // The data alpha of group 2 is already gone, so gamma and _under are the two removed. The text
    // alpha and beta of group 1 remain.
    EXPECT_EQ(symRemoveGroup(t, 2), 2);
    EXPECT_EQ(t->symCount, 2);
    // A second argument of 0 refuses a table that still holds symbols; 1 deletes it together with
    // them.
    EXPECT_EQ(symTblDelete(t, 0), ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_SYMTBL_TABLE_NOT_EMPTY);
    EXPECT_EQ(symTblDelete(t, 1), OK);
}

TEST(SymTbl, NameClashesRefusedWhenNamesMustBeUniqueAndBadInput)
{
    SYMTAB_ID t = symTblCreate(4, 0);
    ASSERT_EQ(symAdd(t, "x", 1, SYM_DATA, 0), OK);
    EXPECT_EQ(symAdd(t, "x", 2, SYM_DATA, 0), ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_SYMTBL_NAME_CLASH);
    EXPECT_EQ(symAdd(t, std::string(300, 'n').c_str(), 2, SYM_DATA, 0), ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_SYMTBL_SYMBOL_NAME_TOO_LONG);
    // Neither the clash nor the overlong name may leave a trace in the count.
    EXPECT_EQ(t->symCount, 1);
    // This table did not come from symTblCreate, so it serves as an invalid handle.
    SYMTBL bogus{};
    EXPECT_EQ(symAdd(&bogus, "y", 1, SYM_DATA, 0), ERROR);
    EXPECT_EQ(errnoGet(), ZPX_ERR_SYMTBL_INVALID_SYMTBL);
    // A node made by symAlloc is the caller's until the table takes it.
    SYMBOL_ID n = symAlloc(t, "z", 5, SYM_TEXT, 0);
    ASSERT_NE(n, nullptr);
    n->ext = 0x3;
    ASSERT_EQ(symTblAdd(t, n), OK);
    EXPECT_EQ(symFree(t, n), ERROR);   // the table holds it
    // The refused symFree left the node with the table, so deleting the table by force is what
    // disposes of it.
    EXPECT_EQ(symTblDelete(t, 1), OK);
}

// ---- loads -------------------------------------------------------------------

class ModLoad : public ::testing::Test {
protected:
    // Declared before log, whose initializer calls dir.file: members are initialized in the order
    // of their declaration.
    TempDir dir;
    std::string log = dir.file("log");
    const cross::Cpu &ppc = cross::cpus()[0];

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, without a
        // loadLibInit from this SetUp before it.
        if (!cross::have(ppc))
            GTEST_SKIP() << "no PowerPC cross toolchain";
        // The target, the library and its symbol table live as long as the process. Each test
        // therefore starts from a fresh target, a closed and reopened library and a symbol table
        // cleared of earlier loads. The format name is the one that tgtObjFormatGet reports.
        fake::target().reset(ppc.family, true);
        loadLibExit();
        symRemoveGroup(loadSymTblGet(), 0);
        ASSERT_EQ(loadLibInit(nullptr, "elf"), OK);
        dornLogFileSet(log.c_str());
    }
    void TearDown() override
    {
        // The log file lies in dir, which goes away with the fixture, so logging lets go of it
        // first.
        dornLogFileSet(nullptr);
        loadLibExit();
    }

    std::string tool(const std::string &t) { return std::string(ppc.prefix) + "-" + t; }

    std::string build(const std::string &cmd)
    {
        std::string out;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A
        // failed tool marks the test as failed, yet the test goes on to its load.
        EXPECT_EQ(cross::run(cmd, &out), 0) << cmd << "\n" << out;
        return out;
    }

    std::string object(const std::string &src, const std::string &name)
    {
        // The name given here becomes the file name of the object, and tests later look the module
        // up by it, as with "rec.o".
        std::string c = dir.write(name + ".c", src), o = dir.file(name + ".o");
        build(tool("gcc") + " " + cross::commonFlags() + " " + ppc.cflags + " -c " + c + " -o " + o);
        return o;
    }

    std::string assembled(const std::string &src, const std::string &name)
    {
        // Assembler source fixes section sizes and alignments exactly, which the layout tests need
        // for their arithmetic; compiled code would leave them to the compiler.
        std::string s = dir.write(name + ".s", src), o = dir.file(name + ".o");
        build(tool("as") + " " + s + " -o " + o);
        return o;
    }

    MODULE_ID load(const std::string &path, int flags, TGT_ADDR_T *t = nullptr,
                   TGT_ADDR_T *d = nullptr, TGT_ADDR_T *b = nullptr)
    {
        int fd = open(path.c_str(), O_RDONLY);
        // Ties the path to the descriptor for the length of the load. The tie is undone before the
        // close because the next open may return the same number.
        pathFdBind(fd, path.c_str());
        MODULE_ID m = loadModuleAt(fd, flags, t, d, b);
        pathFdBind(fd, nullptr);
        close(fd);
        return m;
    }

    // Searches the whole log since it was last emptied. Tests that check a message per case
    // therefore clear the file before each one.
    bool logged(const char *text) { return cross::slurp(log).find(text) != std::string::npos; }
};

TEST_F(ModLoad, OneBlockLayoutPadsSegmentsToTheirAlignment)
{
    // .text of 10 bytes (alignment 4), .data of 4 (alignment 8), .bss of 20
    // (alignment 16): text 10 + 6, data 4 + 12, bss 20.
    std::string o = assembled(".text\n.p2align 2\n.byte 1,2,3,4,5,6,7,8,9,10\n"
                              ".data\n.p2align 3\n.long 5\n.bss\n.p2align 4\n.skip 20\n",
                              "layout");
    // LD_NO_ADDRESS leaves the placement to the loader, and the variables hold the chosen
    // addresses afterwards.
    TGT_ADDR_T t = LD_NO_ADDRESS, d = LD_NO_ADDRESS, b = LD_NO_ADDRESS;
    MODULE_ID m = load(o, LOAD_GLOBAL_SYMBOLS, &t, &d, &b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(d - t, 16u);
    EXPECT_EQ(b - d, 16u);
    // The block has to meet the strictest of the three alignments, the 16 of .bss, although text
    // stands first and needs only 4.
    EXPECT_EQ(t % 16, 0u);
    EXPECT_EQ(fake::target().live.size(), 1u);   // one block
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(m, &info), OK);
    // The sizes include the padding: text counts 16 instead of 10 and data 16 instead of 4.
    // Nothing follows .bss, so it keeps its 20.
    EXPECT_EQ(info.textSize, 16u);
    EXPECT_EQ(info.dataSize, 16u);
    EXPECT_EQ(info.bssSize, 20u);
    EXPECT_EQ(unldByModuleId(m, 0), OK);
    EXPECT_TRUE(fake::target().live.empty());

    // A given text address: the other segments get blocks of their own and
    // no padding is added.
    t = 0x60000;
    // 0x60000 is inside memory but below the pool, so the two live blocks expected below are those
    // of data and bss.
    d = b = LD_NO_ADDRESS;
    m = load(o, LOAD_GLOBAL_SYMBOLS, &t, &d, &b);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(moduleInfoGet(m, &info), OK);
    EXPECT_EQ(info.textAddr, 0x60000u);
    EXPECT_EQ(info.textSize, 10u);
    EXPECT_EQ(info.dataSize, 4u);
    EXPECT_EQ(fake::target().live.size(), 2u);
    EXPECT_EQ(unldByModuleId(m, 0), OK);
}

TEST_F(ModLoad, ProtectedTextFromThePoolOwnsWholePages)
{
    // The target protects whole 4 KB pages: pool-placed text starts on a
    // page and nothing else shares its pages, so protecting it leaves the
    // module's data and later allocations writable.
    fake::target().info.hasWriteProtect = 1;
    // These settings hold for this test alone, since the reset in SetUp clears the target
    // information.
    fake::target().info.pageSize = 0x1000;
    std::string o = assembled(".text\n.p2align 2\n.byte 1,2,3,4,5,6,7,8,9,10\n"
                              ".data\n.p2align 3\n.long 5\n.bss\n.p2align 4\n.skip 20\n",
                              "pages");
    using P = fake::Target::Protect;
    struct {
        const char *what;
        bool dataGiven;
    } cases[] = {{"one block", false}, {"text block of its own", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fake::target().protects.clear();
        // The pool pointer now stands at 0x100234, so an aligned t cannot come about by chance:
        // the next page starts at 0x101000. It is set in each round because emptying the pool
        // moves the pointer back to its base.
        fake::target().poolNext = fake::target().poolBase + 0x234;   // off a page
        TGT_ADDR_T t = LD_NO_ADDRESS, d = c.dataGiven ? 0x70000 : LD_NO_ADDRESS,
                   b = LD_NO_ADDRESS;
        MODULE_ID m = load(o, LOAD_GLOBAL_SYMBOLS, &t, &d, &b);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(t % 0x1000, 0u);
        MODULE_INFO info;
        ASSERT_EQ(moduleInfoGet(m, &info), OK);
        if (!c.dataGiven) {
            // The recorded text size is still the 16 bytes padded for .data, but the data itself
            // moves a full page on from the text.
            EXPECT_EQ(d - t, 0x1000u);   // data on the next page
            EXPECT_EQ(b - d, 16u);
            EXPECT_EQ(info.textSize, 16u);
        } else {
            // The block takes the whole page while the module records the 10 bytes it really has.
            EXPECT_EQ(fake::target().live.at(t), 0x1000u);   // the page is the text's
            EXPECT_EQ(info.textSize, 10u);
        }
        // The next allocation starts past the text's page.
        TGT_ADDR_T next = tgtMemAlign(1, 4);
        // The probe asks for 4 bytes with alignment 1, so it would land in any remainder of the
        // page that the loader had left in the pool.
        EXPECT_GE(next, t + 0x1000);
        tgtMemFree(next);
        EXPECT_EQ(fake::target().protects, (std::vector<P>{{t, info.textSize, 1}}));
        EXPECT_EQ(unldByModuleId(m, 0), OK);
        // The list is compared as a whole and in order: unloading has to lift the protection from
        // exactly the range that was protected, with no further requests.
        EXPECT_EQ(fake::target().protects,
                  (std::vector<P>{{t, info.textSize, 1}, {t, info.textSize, 0}}));
        EXPECT_TRUE(fake::target().live.empty());
    }
}

TEST_F(ModLoad, CommonsAreRoundedAllocatedAndMatched)
{
    // The two data words refer to the commons, so after relocation they show which addresses the
    // module was bound to.
    std::string o = assembled(".comm shared,12,8\n.comm other,3,1\n"
                              ".data\n.long shared\n.long other\n",
                              "commons");
    TGT_ADDR_T d = LD_NO_ADDRESS;
    MODULE_ID m = load(o, LOAD_GLOBAL_SYMBOLS, nullptr, &d, nullptr);
    ASSERT_NE(m, nullptr);
    TGT_ADDR_T shared, other;
    SYM_TYPE ty;
    ASSERT_EQ(symFindByName(loadSymTblGet(), "shared", &shared, &ty), OK);
    EXPECT_EQ(ty, SYM_BSS | SYM_GLOBAL);
    ASSERT_EQ(symFindByName(loadSymTblGet(), "other", &other, &ty), OK);
    EXPECT_EQ(fake::target().live.at(shared), 16u);   // 12 rounded to its alignment 8
    EXPECT_EQ(shared % 8, 0u);
    EXPECT_EQ(fake::target().word(d), shared);
    EXPECT_EQ(fake::target().word(d + 4), other);

    // A second module with the same common: by default it gets its own,
    // with LOAD_COMMON_MATCH_ALL it shares the first one's.
    struct {
        int flag;
        bool same;
    } cases[] = {{0, false}, {LOAD_COMMON_MATCH_NONE, false}, {LOAD_COMMON_MATCH_USER, true},
                 {LOAD_COMMON_MATCH_ALL, true}};
    // Each round unloads its module again, so the next one finds the first module's commons as the
    // sole candidates to match.
    for (auto &k : cases) {
        TGT_ADDR_T d2 = LD_NO_ADDRESS;
        MODULE_ID m2 = load(o, LOAD_GLOBAL_SYMBOLS | k.flag, nullptr, &d2, nullptr);
        ASSERT_NE(m2, nullptr);
        // The first data word holds the address of the shared that this module uses; equality
        // means it took over the first module's copy.
        EXPECT_EQ(fake::target().word(d2) == shared, k.same) << k.flag;
        EXPECT_EQ(unldByModuleId(m2, 0), OK);
    }
    EXPECT_EQ(unldByModuleId(m, 0), OK);
    // The blocks made for commons must be freed with their module, just like its segments.
    EXPECT_TRUE(fake::target().live.empty());
    // Conflicting matching rules are refused.
    EXPECT_EQ(load(o, LOAD_COMMON_MATCH_ALL | LOAD_COMMON_MATCH_NONE), nullptr);
    // The log is checked along with the error code because a load that is not fully linked is
    // refused with the same code.
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION);
    EXPECT_TRUE(logged("Illegal combination of flags\n"));
}

TEST_F(ModLoad, CoreFileGivesSymbolsAndCompilerButWritesNothing)
{
    // The two programs differ only in the name of their variable. The first is expected to be
    // recognized as built by rvcc, the second to be reported as unknown with a warning.
    struct {
        const char *name, *src, *builder;
        bool warns;
    } cases[] = {
        {"rvcc", "int rovuzi; int main(void) { return rovuzi; }", "rvcc", false},
        {"unknown", "int plain; int main(void) { return plain; }", "unknown", true},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        cross::spit(log, "");
        std::string o = object(k.src, k.name), exe = dir.file(std::string(k.name) + ".x");
        build(tool("ld") + " -Ttext=0x20000 -e main " + o + " -o " + exe);
        // Cleared here so that the check below counts the bytes of this load alone.
        fake::target().bytesSent = 0;
        int fd = open(exe.c_str(), O_RDONLY);
        MODULE_ID m = loadModule(fd, LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
        close(fd);
        ASSERT_NE(m, nullptr) << std::hex << errnoGet();
        EXPECT_STREQ(loadCoreBuilderGet(), k.builder);
        EXPECT_EQ(logged("Can't find compiler signature.\n"), k.warns);
        // The text went into the host cache only (the target's memory holds
        // other bytes here, hence the warning).
        EXPECT_EQ(fake::target().bytesSent, 0u);
        EXPECT_TRUE(logged("Core file checksums do not match.\n"));
        ASSERT_EQ(fake::target().areas.size(), 1u);
        EXPECT_EQ(fake::target().areas[0].addr, 0x20000u);
        // In the fake target, a write under any mode but TGT_CACHE_BUFFER reaches memory, and so
        // does a flush. Ending in TGT_CACHE_TEXT with no bytes sent thus means that the text was
        // stored in buffer mode and the mode changed without a flush.
        EXPECT_EQ(fake::target().areas[0].mode, TGT_CACHE_TEXT);
        // Symbols keep the values of the file.
        TGT_ADDR_T v;
        SYM_TYPE ty;
        ASSERT_EQ(symFindByName(loadSymTblGet(), "main", &v, &ty), OK);
        EXPECT_EQ(v, 0x20000u);
        EXPECT_EQ(ty, SYM_TEXT | SYM_GLOBAL);
        EXPECT_EQ(unldByModuleId(m, 0), OK);
        // Emptied by hand so that the next case counts just its own area.
        fake::target().areas.clear();
    }
    // The server refusing the text into its cache fails the load with its
    // error, leaving no module and no cache area.
    std::string exe = dir.file("rvcc.x");
    // This is the first address of the text, so the write that carries the start of the text
    // fails, even though it is bound for the cache.
    fake::target().failWriteAt = 0x20000;
    int fd = open(exe.c_str(), O_RDONLY);
    MODULE_ID m = loadModule(fd, LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
    close(fd);
    fake::target().failWriteAt = 0;
    EXPECT_EQ(m, nullptr);
    // The target's error must still be the current one after the loader has cleaned up.
    EXPECT_EQ(errnoGet(), TGT_ERR_AGENT_MEM_ACCESS);
    uint32_t ids[4];
    EXPECT_EQ(moduleIdListGet(ids, 4), 0);
    EXPECT_TRUE(fake::target().areas.empty());
}

// How a module's routines take floating-point arguments, from the build
// attributes the compiler wrote: the server passes a call's doubles in
// floating-point registers only to a routine of a hard-float module.
TEST_F(ModLoad, FloatAbiFromTheBuildAttributesByAddress)
{
    // The third function uses no floating point and gets no option for it, so its module is
    // expected to claim neither convention.
    struct {
        const char *name, *flags, *src;
        int abi;
    } cases[] = {
        {"hard", "-mhard-float", "double half(double a) { return a / 2; }", MODULE_FLOAT_HARD},
        {"soft", "-msoft-float", "double pick(int a, double b) { return a ? b : 0; }", MODULE_FLOAT_SOFT},
        {"nofp", "", "int twice(int a) { return 2 * a; }", MODULE_FLOAT_UNKNOWN},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        std::string c = dir.write(std::string(k.name) + ".c", k.src), o = dir.file(std::string(k.name) + ".o");
        build(tool("gcc") + " " + cross::commonFlags() + " " + ppc.cflags + " " + k.flags + " -c " + c + " -o " + o);
        TGT_ADDR_T t = LD_NO_ADDRESS, d = LD_NO_ADDRESS, b = LD_NO_ADDRESS;
        MODULE_ID m = load(o, LOAD_GLOBAL_SYMBOLS, &t, &d, &b);
        ASSERT_NE(m, nullptr) << std::hex << errnoGet();
        EXPECT_EQ(m->floatAbi, k.abi);
        // The lookup starts from an address in the text, as a caller has it that knows a routine
        // but not its module.
        EXPECT_EQ(moduleFloatAbiByAddr(t), k.abi);
        EXPECT_EQ(unldByModuleId(m, 0), OK);
        EXPECT_EQ(moduleFloatAbiByAddr(t), MODULE_FLOAT_UNKNOWN);   // gone with the module
    }
    // A fully linked image keeps its inputs' attributes, also with its code
    // in a writable segment (linked -N).
    std::string o = object("double third(double a) { return a / 3; } int main(void) { return 0; }", "image");
    std::string exe = dir.file("image.x");
    build(tool("ld") + " -N -Ttext=0x20000 -e main " + o + " -o " + exe);
    int fd = open(exe.c_str(), O_RDONLY);
    MODULE_ID m = loadModule(fd, LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
    close(fd);
    ASSERT_NE(m, nullptr) << std::hex << errnoGet();
    TGT_ADDR_T v;
    SYM_TYPE ty;
    // The address comes from the symbol third, so the lookup is tested inside the image and not
    // just at its start.
    ASSERT_EQ(symFindByName(loadSymTblGet(), "third", &v, &ty), OK);
    EXPECT_EQ(moduleFloatAbiByAddr(v), MODULE_FLOAT_HARD);
    EXPECT_EQ(unldByModuleId(m, 0), OK);
    fake::target().areas.clear();
}

TEST_F(ModLoad, FullyLinkedFileIsWrittenAtItsOwnAddresses)
{
    std::string o = object("int v = 0x11223344; int main(void) { return v; }", "linked");
    std::string exe = dir.file("linked.x"), bin = dir.file("linked.bin");
    // Both addresses are inside memory and below the pool, so an allocation by mistake would show
    // in the live blocks.
    build(tool("ld") + " -Ttext=0x40000 -Tdata=0x48000 -e main " + o + " -o " + exe);
    // The raw bytes of .text, extracted by objcopy, are a reference that does not depend on the
    // loader.
    build(tool("objcopy") + " -O binary -j .text " + exe + " " + bin);
    std::string text = cross::slurp(bin);
    // Text the host cache cannot hold still goes to the target, directly.
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "cache refuses the text" : "text through the cache");
        fake::target().cacheRefuses = refused;
        // Both rounds load the same file to the same place. Without this fill, text left by the
        // first round would pass for a successful write in the second.
        for (TGT_ADDR_T a = 0x40000; a < 0x40000 + text.size(); a += 4)
            fake::target().putWord(a, 0xA5A5A5A5);
        fake::target().putWord(0x48000, 0xA5A5A5A5);
        int fd = open(exe.c_str(), O_RDONLY);
        MODULE_ID m = loadModule(fd, LOAD_FULLY_LINKED | LOAD_GLOBAL_SYMBOLS);
        close(fd);
        // Taken back before the assertion, so that the unload below runs with the cache working
        // again.
        fake::target().cacheRefuses = false;
        ASSERT_NE(m, nullptr) << std::hex << errnoGet();
        // raw bypasses the host cache, so a match proves that the text reached target memory.
        auto mem = fake::target().raw(0x40000, static_cast<uint32_t>(text.size()));
        EXPECT_EQ(std::string(mem.begin(), mem.end()), text);
        EXPECT_EQ(fake::target().word(0x48000), 0x11223344u);
        EXPECT_TRUE(fake::target().live.empty());   // nothing allocated
        EXPECT_EQ(unldByModuleId(m, 0), OK);
    }
    // A relocatable file is refused for a fully linked load.
    cross::spit(log, "");
    EXPECT_EQ(load(o, LOAD_FULLY_LINKED), nullptr);
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION);
    EXPECT_TRUE(logged("Module is not fully linked.\n"));
}

TEST_F(ModLoad, ModuleRecordsFindAndUnload)
{
    std::string o = object("int f(void) { return 1; }", "rec");
    MODULE_ID m = load(o, LOAD_GLOBAL_SYMBOLS);
    ASSERT_NE(m, nullptr);
    EXPECT_GE(moduleIdGet(m), 2u);   // 1 means "every module" to tools
    EXPECT_EQ(moduleIdCheck(moduleIdGet(m)), m);
    // A bare file name and the full path both find the module, while the same file name in another
    // directory must not.
    EXPECT_EQ(moduleFindByName("rec.o"), m);
    EXPECT_EQ(moduleFindByName(o.c_str()), m);
    EXPECT_EQ(moduleFindByName("/elsewhere/rec.o"), nullptr);
    EXPECT_EQ(moduleIdFigure(std::to_string(moduleIdGet(m)).c_str()), m);
    EXPECT_EQ(moduleFindByGroup(m->group), m);
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(m, &info), OK);
    // The path in the record is the directory alone, without the file name.
    EXPECT_EQ(std::string(info.path), dir.path());
    EXPECT_STREQ(info.format, "elf");
    uint32_t h, t;
    ASSERT_EQ(moduleHostChecksumGet(m, &h), OK);
    ASSERT_EQ(moduleTargetChecksumGet(m, &t), OK);
    EXPECT_EQ(h, t);
    // Changing the target's text is seen by the checksums.
    fake::target().areas.clear();
    // With the cache areas gone, reads come from memory, where this flipped byte is visible. An
    // area still covering the text would answer with the host's unchanged copy.
    fake::target().at(info.textAddr, 1)[0] ^= 0xff;
    ASSERT_EQ(moduleTargetChecksumGet(m, &t), OK);
    EXPECT_NE(h, t);
    // Saved because the record m points to must not be read once the module is unloaded.
    uint32_t id = moduleIdGet(m);
    EXPECT_EQ(unld(&info, 0), OK);
    EXPECT_EQ(moduleIdCheck(id), nullptr);
    EXPECT_EQ(unldByModuleId(m, 0), ERROR);   // stale record
}

// Shared by the test and the loading thread, hence atomic. They stand outside the tests because
// onWrite is a plain function pointer, which cannot carry captured variables.
std::atomic<bool> writeSeen{false}, releaseWrites{false};

// Called from tgtMemWrite, it holds the loading thread inside its first write until the test lets
// go. Once releaseWrites is set, later writes pass without waiting.
void blockingWrite()
{
    writeSeen = true;
    while (!releaseWrites)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ModLoad, AsynchronousLoadReportsProgressAndCanBeCancelled)
{
    std::string o = object("int g = 3; int f(void) { return g; }", "async");
    std::string image = cross::slurp(o);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        cross::spit(log, "");
        // Both flags are reset before the hook is installed and the load starts; a releaseWrites
        // left over from the previous round would let the writes through.
        writeSeen = false;
        releaseWrites = false;
        fake::target().onWrite = blockingWrite;
        // The module comes from the image in memory, so there is no descriptor to pass, and the
        // name is given separately.
        ASYNC_LOAD_CTX ctx = asyncLoadModuleAt(-1, "async.o", image.data(), image.size(),
                                               LOAD_GLOBAL_SYMBOLS, nullptr, nullptr, nullptr);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(asyncLoadContextVerify(ctx), OK);
        // From here on the loader is known to be held in a write, which makes the running state
        // below certain and not a matter of timing.
        while (!writeSeen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASYNC_LOAD_REPORT r;
        ASSERT_EQ(asyncLoadReport(ctx, &r), OK);
        EXPECT_EQ(r.state, ASYNC_LOAD_RUNNING);
        EXPECT_EQ(r.progress[2], image.size());
        if (cancel) {
            EXPECT_EQ(asyncLoadCancel(ctx), OK);
        }
        // Released after the cancel request, so the request is sure to arrive before the load can
        // finish.
        releaseWrites = true;
        // The report that shows a final state also ends the life of ctx, so the loop must stop at
        // it and not ask again.
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_EQ(asyncLoadReport(ctx, &r), OK);
        } while (r.state == ASYNC_LOAD_RUNNING);
        // The hook is removed once the load has ended, when no loading thread can be calling it.
        fake::target().onWrite = nullptr;
        EXPECT_EQ(asyncLoadContextVerify(ctx), ERROR);   // released by the final report
        if (cancel) {
            EXPECT_EQ(r.state, ASYNC_LOAD_FAILED);
            EXPECT_EQ(r.errCode, ZPX_ERR_LOADER_LOAD_CANCELED);
            // A requested cancel is an ordinary outcome and must not be logged as trouble.
            EXPECT_FALSE(logged("Unrecoverable trouble"));
            EXPECT_TRUE(fake::target().live.empty());
            EXPECT_EQ(moduleFindByName("async.o"), nullptr);
        } else {
            ASSERT_EQ(r.state, ASYNC_LOAD_DONE);
            ASSERT_NE(r.module, nullptr);
            EXPECT_STREQ(r.module->name, "async.o");
            EXPECT_NE(r.textAddr, LD_NO_ADDRESS);
            EXPECT_EQ(unldByModuleId(r.module, 0), OK);
        }
    }
}

TEST_F(ModLoad, AbandonedLoadIsCancelledAndReleasedWhenItEnds)
{
    std::string o = object("int g = 3; int f(void) { return g; }", "gone");
    std::string image = cross::slurp(o);
    writeSeen = false;
    releaseWrites = false;
    fake::target().onWrite = blockingWrite;
    ASYNC_LOAD_CTX ctx = asyncLoadModuleAt(-1, "gone.o", image.data(), image.size(),
                                           LOAD_GLOBAL_SYMBOLS, nullptr, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    while (!writeSeen)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loader is still blocked in its write here, so this call has to return without waiting
    // for the load to end.
    EXPECT_EQ(asyncLoadAbandon(ctx), OK);
    EXPECT_EQ(asyncLoadContextVerify(ctx), OK);   // still running
    releaseWrites = true;
    // No report is collected after abandoning, so the test watches for the context to vanish. The
    // limit of 5000 rounds of at least 1 ms turns a context that is never released into a failed
    // check instead of a hang.
    for (int i = 0; i < 5000 && asyncLoadContextVerify(ctx) == OK; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fake::target().onWrite = nullptr;
    EXPECT_EQ(asyncLoadContextVerify(ctx), ERROR);
    // The load was abandoned before it could finish, so it must leave neither a module record nor
    // allocated memory.
    EXPECT_EQ(moduleFindByName("gone.o"), nullptr);
    EXPECT_TRUE(fake::target().live.empty());
}

TEST_F(ModLoad, FileOutputWritesTheRelocatedModuleAndLeavesTheTargetAlone)
{
    std::string o = object("int v = 7; int *p = &v; int f(void) { return *p; }", "out");
    setenv("MODLOAD_OUTPUT_DIR", dir.path().c_str(), 1);
    TGT_ADDR_T t = LD_NO_ADDRESS, d = LD_NO_ADDRESS, b = LD_NO_ADDRESS;
    MODULE_ID m = load(o, LOAD_GLOBAL_SYMBOLS | LOAD_FILE_OUTPUT, &t, &d, &b);
    // Removed before the assertion, so that a failed load does not leave the variable set for
    // later tests.
    unsetenv("MODLOAD_OUTPUT_DIR");
    ASSERT_NE(m, nullptr) << std::hex << errnoGet();
    std::string file = cross::slurp(dir.file("out.o.out"));
    MODULE_INFO info;
    ASSERT_EQ(moduleInfoGet(m, &info), OK);
    // The file holds text followed by data, each with its padding; bss contributes no bytes.
    ASSERT_EQ(file.size(), size_t(info.textSize) + info.dataSize);
    // The data word p points at v, relocated; nothing reached the target
    // and no host cache stays open.
    TGT_ADDR_T v, p;
    SYM_TYPE ty;
    ASSERT_EQ(symFindByName(loadSymTblGet(), "v", &v, &ty), OK);
    ASSERT_EQ(symFindByName(loadSymTblGet(), "p", &p, &ty), OK);
    uint32_t word;
    // The text comes first in the file, so the offset of p within data is added to the text size:
    // with 32 bytes of text and p 4 bytes into data, the word is read at 36.
    memcpy(&word, file.data() + info.textSize + (p - info.dataAddr), 4);
    // The file is in the target's big-endian order, so the word is swapped before it is compared
    // with the address of v.
    EXPECT_EQ(__builtin_bswap32(word), v);
    EXPECT_EQ(fake::target().bytesSent, 0u);
    EXPECT_TRUE(fake::target().areas.empty());
    EXPECT_EQ(unldByModuleId(m, 0), OK);
}

TEST_F(ModLoad, EmptyOrUnreadableInput)
{
    std::string empty = dir.write("empty.o", "");
    EXPECT_EQ(load(empty, LOAD_GLOBAL_SYMBOLS), nullptr);
    // An empty file has an error of its own, distinct from the one for a missing object below.
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_NULL_SIZE_OBJ_MODULE);
    EXPECT_EQ(loadModuleAtFromFileName("x.o", nullptr, 0, 0, nullptr, nullptr, nullptr), nullptr);
    // A descriptor of -1 is what a failed open returns, so the load has to refuse it with a clear
    // error.
    EXPECT_EQ(loadModule(-1, LOAD_GLOBAL_SYMBOLS), nullptr);
    EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
}

}  // namespace
