// Static constructors and destructors of a real C++-style module (tables
// named __ctors and __dtors, as the munching step makes them), run through
// the module-loading library into an in-memory PowerPC target.
#include "celvane/testsupport.h"
#include "crossTools.h"
#include "dorn.h"
#include "fakeTarget.h"
#include "modload.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A module with n constructors c0.. and m destructors d0.. in its tables.
std::string moduleSource(int n, int m, bool tables = true)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "volatile int hit" + std::to_string(i) + "; void c" + std::to_string(i) +
             "(void) { hit" + std::to_string(i) + " = 1; }\n";
    for (int i = 0; i < m; i++)
        s += "volatile int gone" + std::to_string(i) + "; void d" + std::to_string(i) +
             "(void) { gone" + std::to_string(i) + " = 1; }\n";
    if (!tables)
        return s;
    s += "void (*__ctors[])(void) = {";
    for (int i = 0; i < n; i++)
        s += "c" + std::to_string(i) + ", ";
    s += "0};\nvoid (*__dtors[])(void) = {";
    for (int i = 0; i < m; i++)
        s += "d" + std::to_string(i) + ", ";
    return s + "0};\n";
}

class Ctorsup : public ::testing::Test {
protected:
    celvane::test::TempDir dir;
    std::string log = dir.file("log");

    void SetUp() override
    {
        const cross::Cpu &c = cross::cpus()[0];
        if (!cross::have(c))
            GTEST_SKIP() << "no PowerPC cross compiler";
        fake::target().reset(c.family, true);
        loadLibExit();
        symRemoveGroup(loadSymTblGet(), 0);
        ASSERT_EQ(loadLibInit(nullptr, "elf"), OK);
        dornLogFileSet(log.c_str());
    }
    void TearDown() override { dornLogFileSet(nullptr); }

    // Addresses of the named functions, in the order given.
    static std::vector<TGT_ADDR_T> addrs(const char *prefix, std::vector<int> which)
    {
        std::vector<TGT_ADDR_T> v;
        for (int i : which) {
            TGT_ADDR_T a = 0;
            SYM_TYPE t;
            EXPECT_EQ(symFindByName(loadSymTblGet(), (prefix + std::to_string(i)).c_str(), &a, &t),
                      OK);
            v.push_back(a);
        }
        return v;
    }

    // Compiles and loads the module; answers the target calls the load made.
    std::vector<TGT_ADDR_T> loadCalls(const std::string &src, int flags, MODULE_ID *pm)
    {
        const cross::Cpu &c = cross::cpus()[0];
        std::string cfile = dir.write("m.c", src), obj = dir.file("m.o"), out;
        EXPECT_EQ(cross::run(std::string(c.prefix) + "-gcc " + cross::commonFlags() + " " +
                                 c.cflags + " -c " + cfile + " -o " + obj,
                             &out),
                  0)
            << out;
        fake::target().calls.clear();
        int fd = open(obj.c_str(), O_RDONLY);
        *pm = loadModuleAt(fd, flags, nullptr, nullptr, nullptr);
        close(fd);
        EXPECT_NE(*pm, nullptr);
        return fake::target().calls;
    }

    static std::vector<TGT_ADDR_T> unloadCalls(MODULE_ID m)
    {
        fake::target().calls.clear();
        EXPECT_EQ(unldByModuleId(m, 0), OK);
        return fake::target().calls;
    }

    // The target's own strategy variable, in target memory.
    static void targetStrategy(uint32_t v)
    {
        symRemove(loadSymTblGet(), "cplusXtorStrategy", SYM_DATA | SYM_GLOBAL);
        ASSERT_EQ(symAdd(loadSymTblGet(), "cplusXtorStrategy", 0x18000, SYM_DATA | SYM_GLOBAL, 0), OK);
        fake::target().putWord(0x18000, v);
    }
};

TEST_F(Ctorsup, ConstructorsInOrderAfterLoadDestructorsReversedBeforeUnload)
{
    MODULE_ID m;
    auto calls = loadCalls(moduleSource(3, 2), LOAD_GLOBAL_SYMBOLS | LOAD_CPLUS_XTOR_AUTO, &m);
    EXPECT_EQ(calls, addrs("c", {0, 1, 2}));
    EXPECT_NE(m->ctors, 0u);
    EXPECT_NE(m->dtors, 0u);
    auto dtors = addrs("d", {1, 0});
    EXPECT_EQ(unloadCalls(m), dtors);
}

TEST_F(Ctorsup, StrategyFromFlagsOrFromTheTarget)
{
    struct Case {
        const char *name;
        int flags;
        int targetValue;   // -1: the target has no strategy variable
        bool calls;
    } cases[] = {
        {"manual flag", LOAD_CPLUS_XTOR_MANUAL, 1, false},
        {"automatic flag beats the target", LOAD_CPLUS_XTOR_AUTO, 0, true},
        {"target says automatic", 0, 1, true},
        {"target says manual", 0, 0, false},
        {"other target value calls nothing", 0, 2, false},
        {"no strategy variable", 0, -1, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        symRemove(loadSymTblGet(), "cplusXtorStrategy", SYM_DATA | SYM_GLOBAL);
        if (k.targetValue >= 0)
            targetStrategy(static_cast<uint32_t>(k.targetValue));
        MODULE_ID m;
        auto calls = loadCalls(moduleSource(2, 2), LOAD_GLOBAL_SYMBOLS | k.flags, &m);
        auto expect = k.calls ? addrs("c", {0, 1}) : std::vector<TGT_ADDR_T>{};
        EXPECT_EQ(calls, expect);
        // The unload follows the strategy of the most recent load.
        auto dexpect = k.calls ? addrs("d", {1, 0}) : std::vector<TGT_ADDR_T>{};
        EXPECT_EQ(unloadCalls(m), dexpect);
    }
}

TEST_F(Ctorsup, TablesReadInBlocksAndFailingCallSkipsTheRestOfItsBlock)
{
    // A first load finds where the functions go; the pool hands the same
    // block out again once the module is unloaded.
    std::string src = moduleSource(150, 150);
    MODULE_ID m;
    auto calls = loadCalls(src, LOAD_GLOBAL_SYMBOLS | LOAD_CPLUS_XTOR_MANUAL, &m);
    EXPECT_TRUE(calls.empty());
    std::vector<int> all(150);
    for (int i = 0; i < 150; i++)
        all[i] = i;
    auto c = addrs("c", all);
    auto d = addrs("d", all);
    EXPECT_TRUE(unloadCalls(m).empty());   // manual: no destructors either

    fake::target().failCalls = {c[10], d[120]};
    calls = loadCalls(src, LOAD_GLOBAL_SYMBOLS | LOAD_CPLUS_XTOR_AUTO, &m);
    ASSERT_EQ(addrs("c", {10})[0], c[10]);
    // Entries 11..99 are skipped after the failure at 10; 100.. go on.
    std::vector<TGT_ADDR_T> want(c.begin(), c.begin() + 11);
    want.insert(want.end(), c.begin() + 100, c.end());
    EXPECT_EQ(calls, want);
    EXPECT_NE(cross::slurp(log).find("Can't call constructor on target\n"), std::string::npos);
    // Destructors: last block first, from its end (149..120, failing at 120
    // and skipping 119..100), then the first block 99..0.
    std::vector<TGT_ADDR_T> dwant;
    for (int i = 149; i >= 120; i--)
        dwant.push_back(d[i]);
    for (int i = 99; i >= 0; i--)
        dwant.push_back(d[i]);
    EXPECT_EQ(unloadCalls(m), dwant);
    EXPECT_NE(cross::slurp(log).find("Can't call destructor on target\n"), std::string::npos);
}

TEST_F(Ctorsup, NothingCalledWithoutTables)
{
    MODULE_ID m;
    EXPECT_TRUE(loadCalls(moduleSource(2, 2, false), LOAD_GLOBAL_SYMBOLS | LOAD_CPLUS_XTOR_AUTO, &m)
                    .empty());
    EXPECT_TRUE(unloadCalls(m).empty());
}

TEST_F(Ctorsup, UnknownTargetByteOrderCallsNothingAndWarns)
{
    std::string path = celvane::test::buildBase() + "/host/lib/ctorsup.so";
    void *h = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto fixup = reinterpret_cast<CPLUS_LOAD_FIXUP_RTN>(dlsym(h, "cplusLoadFixup"));
    ASSERT_NE(fixup, nullptr);
    MODULE_ID m = moduleCreate("x.o", "elf", 0);
    ASSERT_NE(m, nullptr);
    SYMTAB_ID tbl = loadSymTblGet();
    ASSERT_EQ(symAdd(tbl, "__ctors", 0x19000, SYM_DATA | SYM_GLOBAL, m->group), OK);
    fake::target().putWord(0x19000, 0x1000);
    fake::target().putWord(0x19004, 0);
    targetStrategy(1);
    fake::target().info.endian = 1111;
    fake::target().calls.clear();
    EXPECT_EQ(fixup(m, 0, tbl), 0);
    EXPECT_TRUE(fake::target().calls.empty());
    EXPECT_NE(cross::slurp(log).find("Unknown target endianness\n"), std::string::npos);
    symRemoveGroup(tbl, m->group);
    moduleDelete(m);
    dlclose(h);
}

}  // namespace
