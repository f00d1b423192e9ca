// The client library's direct calls against a live target server on the
// simulator: what a C tool sees without the Tcl bindings.
#include "celvane/brokdTest.h"
#include "zpxapi.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <set>

using namespace brokdtest;

namespace {

// A PowerPC relocatable module with one defined routine, a variable and a
// reference that nothing defines.
std::string moduleObject(TempDir &dir)
{
    std::string c = dir.write("mod.c",
                              "int modValue = 42;\n"
                              "extern int notDefinedAnywhere(void);\n"
                              "int modTwice(int x) { return 2 * x; }\n"
                              "int modCalls(void) { return notDefinedAnywhere(); }\n");
    std::string o = dir.file("mod.o");
    std::string cmd = "powerpc-linux-gnu-gcc -O1 -fno-pic -msdata=none -G0 "
                      "-fno-asynchronous-unwind-tables -c " + c + " -o " + o + " 2>" +
                      dir.file("cc.log");
    EXPECT_EQ(system(cmd.c_str()), 0) << readFile(dir.file("cc.log"));
    return o;
}

std::set<std::string> names(const ZPX_SYM_LIST *l)
{
    std::set<std::string> s;
    for (const ZPX_SYMBOL *p = l ? l->pSymbol : nullptr; p; p = p->next)
        s.insert(p->name);
    return s;
}

class DirectCalls : public ::testing::Test {
protected:
    Rig rig{"dc"};
    TempDir dir;
    Tool t;
    void SetUp() override
    {
        ASSERT_FALSE(targetImage().empty()) << "the PowerPC cross compiler must be installed";
        ASSERT_TRUE(rig.up());
        ASSERT_TRUE(t.attach(rig.fullName(), "direct"));
    }
};

TEST_F(DirectCalls, TargetFactsCpuTableAndDisassembly)
{
    EXPECT_EQ(zpxTargetEndianGet(t.h), 0);     // PowerPC: most significant byte first
    int cpu = zpxTargetCpuTypeGet(t.h);
    ASSERT_GT(cpu, 0);
    // Facts of the CPU table, from the client library's own copy.
    char *name = zpxCpuInfoGet((uint32_t)cpu, 4);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::string(name).find("PPC"), std::string::npos) << name;
    free(name);
    char *arch = zpxCpuInfoGet((uint32_t)cpu, 1);
    ASSERT_NE(arch, nullptr);
    EXPECT_STREQ(arch, "ppc");
    free(arch);
    EXPECT_EQ(zpxCpuInfoGet((uint32_t)cpu, 9), nullptr);
    EXPECT_EQ(zpxCpuInfoGet(0xdead, 4), nullptr);

    // Three instructions of add3, as three brace-delimited lines.
    uint32_t add3 = symbol("add3");
    char *text = zpxMemDisassemble(t.h, add3, 3, 0, 1, 1, 1);
    ASSERT_NE(text, nullptr) << zpxErrMsgGet(t.h);
    std::string s = text;
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 3) << s;
    char addr[32];
    snprintf(addr, sizeof addr, "%x", add3);
    EXPECT_NE(s.find(addr), std::string::npos) << s;
    EXPECT_EQ(zpxResultFree(t.h, text), 0);
    // A result is released once; a second release is refused.
    EXPECT_EQ(zpxResultFree(t.h, text), -1);
    // A range by end address instead of a count.
    text = zpxMemDisassemble(t.h, add3, 0, add3 + 8, 0, 0, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::count(text, text + strlen(text), '\n'), 2) << text;
}

TEST_F(DirectCalls, LoadsListsAndBackgroundLoads)
{
    std::string obj = moduleObject(dir);
    // Read here and sent in packets (third word 0).
    ZPX_LD_M_FILE_DESC d{};
    d.filename = const_cast<char *>(obj.c_str());
    d.loadFlag = LOAD_GLOBAL_SYMBOLS;
    ZPX_LD_M_FILE_DESC *m = zpxObjModuleLoad(t.h, &d);
    ASSERT_NE(m, nullptr) << zpxErrMsgGet(t.h);
    EXPECT_NE(m->moduleId, 0u);
    ASSERT_GE(m->nSections, 1u);
    EXPECT_NE(m->section[0].addr, 0u);
    EXPECT_EQ(names(&m->undefSymList), std::set<std::string>{"notDefinedAnywhere"});
    uint32_t id = m->moduleId;

    // The module's symbols, by identifier and by name; its undefined ones.
    ZPX_SYM_LIST *l = zpxSymListByModuleIdGet(t.h, id, "^mod", 0, 0);
    ASSERT_NE(l, nullptr) << zpxErrMsgGet(t.h);
    EXPECT_EQ(names(l), (std::set<std::string>{"modValue", "modTwice", "modCalls"}));
    l = zpxSymListByModuleNameGet(t.h, "mod.o", "Twice", 0, 0);
    ASSERT_NE(l, nullptr) << zpxErrMsgGet(t.h);
    EXPECT_EQ(names(l), std::set<std::string>{"modTwice"});
    l = zpxSymListByModuleIdGet(t.h, id, nullptr, 0, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(names(l), std::set<std::string>{"notDefinedAnywhere"});
    EXPECT_EQ(zpxSymListByModuleIdGet(t.h, 0x7777, nullptr, 0, 0), nullptr);
    EXPECT_NE(zpxErrGet(t.h), 0u);

    // The loaded routine runs: its code is where the load put it.
    uint32_t twice = 0;
    for (ZPX_SYMBOL *s = zpxSymListGet(t.h, "^modTwice$")->pSymbol; s; s = s->next)
        twice = s->value;
    ASSERT_NE(twice, 0u);
    ZPX_SYMBOL *at = zpxSymFindByValue(t.h, twice);
    ASSERT_NE(at, nullptr);
    EXPECT_STREQ(at->name, "modTwice");

    // Opened by the server by name (third word nonzero), in the background.
    ZPX_LD_M_FILE_DESC b{};
    b.filename = const_cast<char *>(obj.c_str());
    b.loadFlag = LOAD_GLOBAL_SYMBOLS;
    b.moduleId = 1;
    ASSERT_EQ(zpxObjModuleLoadStart(t.h, &b), 0) << zpxErrMsgGet(t.h);
    ZPX_LOAD_REPORT *r = nullptr;
    for (int i = 0; i < 200; i++) {
        r = zpxObjModuleLoadProgressReport(t.h);
        ASSERT_NE(r, nullptr) << zpxErrMsgGet(t.h);
        if (r->loadState != 0)
            break;
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_EQ(r->loadState, 1u);
    EXPECT_NE(r->fileDesc.moduleId, 0u);
    EXPECT_NE(r->fileDesc.moduleId, id);
    EXPECT_EQ(names(&r->fileDesc.undefSymList), std::set<std::string>{"notDefinedAnywhere"});
    // Nothing runs any more: a report is refused, and so is a cancel
    // (nothing to cancel) without harming the connection.
    EXPECT_EQ(zpxObjModuleLoadProgressReport(t.h), nullptr);
    zpxObjModuleLoadCancel(t.h);
    EXPECT_EQ(zpxTargetEndianGet(t.h), 0);

    // A file that is not there, a bad descriptor.
    ZPX_LD_M_FILE_DESC missing{};
    missing.filename = const_cast<char *>("/nonexistent/x.o");
    EXPECT_EQ(zpxObjModuleLoad(t.h, &missing), nullptr);
    EXPECT_EQ(zpxErrGet(t.h), (uint32_t)ZPX_ERR_API_FILE_NOT_FOUND);
    EXPECT_EQ(zpxObjModuleLoad(t.h, nullptr), nullptr);
    EXPECT_EQ(zpxErrGet(t.h), (uint32_t)ZPX_ERR_API_INVALID_ARG);
}

TEST_F(DirectCalls, MemorySymbolsAndEventsWithTheirData)
{
    uint32_t counter = symbol("counter");
    uint8_t word[4] = {};
    ASSERT_EQ(zpxMemRead(t.h, counter, word, 4), 0);
    EXPECT_EQ(word[3], 5);   // int counter = 5, big-endian
    const uint8_t seven[4] = {0, 0, 0, 7};
    ASSERT_EQ(zpxMemWrite(t.h, seven, counter, 4), 0);
    std::string back;
    ASSERT_EQ(t.read(counter, 4, back), 0u);
    EXPECT_EQ(be32(back), 7u);

    TGT_ADDR_T block = zpxMemAlloc(t.h, 64);
    ASSERT_NE(block, 0u);
    ASSERT_EQ(zpxSymAdd(t.h, "fromTheLibrary", block, 9), 0);
    ZPX_SYM_LIST *l = zpxSymListGet(t.h, "^fromThe");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->pSymbol, nullptr);
    EXPECT_EQ(l->pSymbol->value, block);
    EXPECT_EQ(zpxSymAdd(t.h, "", block, 9), -1);

    // Events from the queue first, then pushed on the notification socket:
    // the output bytes of a channel arrive with their line either way.
    ASSERT_EQ(t.command("vio 9 queued"), 0u);
    ZPX_EVENT_DESC *e = nullptr;
    for (int i = 0; i < 100; i++) {
        e = zpxAsyncEventGet(t.h);
        if (e && strstr(e->event, "VIO_WRITE"))
            break;
        if (!e)
            std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->addlData, e->addlDataLen), "queued\n");

    ASSERT_EQ(zpxAsyncNotifyEnable(t.h), 0) << zpxErrMsgGet(t.h);
    ASSERT_EQ(t.command("vio 9 pushed one"), 0u);
    ASSERT_EQ(t.command("vio 3 and two"), 0u);
    std::vector<std::string> got;
    for (int i = 0; i < 200 && got.size() < 2; i++) {
        e = zpxAsyncEventGet(t.h);
        if (e && strstr(e->event, "VIO_WRITE"))
            got.push_back(std::string(e->event) + "|" + std::string(e->addlData, e->addlDataLen));
        else if (!e)
            std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "ZPX_EVENT_VIO_WRITE 0x9 0xb|pushed one\n");
    EXPECT_EQ(got[1], "ZPX_EVENT_VIO_WRITE 0x3 0x8|and two\n");
    // Nothing else waits, and a line without data comes without any.
    ASSERT_EQ(zpxSymAdd(t.h, "another", block + 8, 9), 0);   // seen by other tools only
    EXPECT_EQ(zpxAsyncEventGet(t.h), nullptr);
    EXPECT_EQ(zpxErrGet(t.h), 0u);

    // Bytes to a channel's input queue on the target.
    ASSERT_EQ(zpxVioWrite(t.h, 6, "typed\n", 6), 0);
    std::string queued;
    ASSERT_EQ(t.command("vioin 6", &queued), 0u);
    EXPECT_NE(queued.find("typed"), std::string::npos) << queued;

    ASSERT_EQ(zpxAsyncNotifyDisable(t.h), 0);
    ASSERT_EQ(t.command("vio 9 back in the queue"), 0u);
    e = nullptr;
    for (int i = 0; i < 100 && !e; i++) {
        e = zpxAsyncEventGet(t.h);
        if (!e)
            std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->addlData, e->addlDataLen), "back in the queue\n");
}

// Raw bytes of the notification socket, read by hand: the framing the
// server writes for a line with data.
TEST_F(DirectCalls, NotificationSocketFramesDataAfterItsLine)
{
    NotifyListener l;
    ASSERT_TRUE(l.enable(t));
    ASSERT_EQ(t.command("vio 4 ab"), 0u);
    std::string got = l.readUntil("ab\n");
    EXPECT_NE(got.find(std::string("\001" "3 ZPX_EVENT_VIO_WRITE 0x4 0x3\nab\n")), std::string::npos)
        << got;
}

}  // namespace
