// Object modules through the target server: a registry, the simulated
// PowerPC target and brokd as real processes, a tool attached through the
// client library. Modules are compiled by the cross compiler, loaded by the
// server, run by the simulator, listed, searched and unloaded.
#include "celvane/brokdMemory.h"

#include <set>

using namespace brokdtest;

namespace {

// Compiles a PowerPC relocatable object; answers its path.
std::string ppcObject(TempDir &dir, const std::string &name, const std::string &src)
{
    std::string c = dir.write(name + ".c", src), o = dir.file(name + ".o");
    std::string cmd = "powerpc-linux-gnu-gcc -O1 -fno-pic -msdata=none -G0 "
                      "-fno-asynchronous-unwind-tables -c " + c + " -o " + o + " 2>" +
                      dir.file(name + ".log");
    EXPECT_EQ(system(cmd.c_str()), 0) << readFile(dir.file(name + ".log"));
    return o;
}

class ObjMod : public ::testing::Test {
protected:
    Rig rig{"om"};
    TempDir dir;
    void SetUp() override
    {
        ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler";
        ASSERT_TRUE(rig.up());
    }

    // Loads a file by name (procedure 77, synchronous).
    static uint32_t load(Tool &t, const std::string &path, ZPX_MSG_LD_M_FILE_DESC &out,
                         uint32_t flags = LOAD_GLOBAL_SYMBOLS)
    {
        ZPX_MSG_FILE_LOAD_DESC in{};
        in.fileDesc.filename = const_cast<char *>(path.c_str());
        in.fileDesc.loadFlag = flags;
        return t.call(ZPX_OBJ_MODULE_LOAD, in, out);
    }

    // Starts an asynchronous load of a file by name (procedure 77).
    static uint32_t loadAsync(Tool &t, const std::string &path)
    {
        ZPX_MSG_FILE_LOAD_DESC in{};
        in.fileDesc.filename = const_cast<char *>(path.c_str());
        in.fileDesc.loadFlag = LOAD_GLOBAL_SYMBOLS;
        in.flags = ZPX_LOAD_ASYNCHRONOULSY;
        ZPX_MSG_LD_M_FILE_DESC out{};
        uint32_t e = t.call(ZPX_OBJ_MODULE_LOAD, in, out);
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        return e;
    }

    // The identifiers of the module list, in its order.
    static std::vector<uint32_t> moduleIds(Tool &t)
    {
        ZPX_MSG_TOOL_ID none{};
        ZPX_MSG_MODULE_LIST list{};
        EXPECT_EQ(t.call(ZPX_OBJ_MODULE_LIST, none, list), 0u);
        std::vector<uint32_t> ids(list.modIdList, list.modIdList + list.numObjMod);
        t.release(ZPX_OBJ_MODULE_LIST, list);
        return ids;
    }

    static uint32_t directCall(Tool &t, uint32_t entry, uint32_t arg, uint32_t *result)
    {
        ZPX_MSG_CONTEXT_DESC dc{};
        dc.entry = entry;
        dc.args[0] = arg;
        ZPX_MSG_RESULT r{};
        uint32_t e = t.call(ZPX_DIRECT_CALL, dc, r);
        *result = r.val.value.v_uint32;
        t.release(ZPX_DIRECT_CALL, r);
        return e;
    }

    static uint32_t find(Tool &t, const char *name, uint32_t *value, BOOL32 exact = TRUE,
                         std::string *found = nullptr)
    {
        ZPX_MSG_SYMBOL_DESC in{}, out{};
        in.symbol.name = const_cast<char *>(name);
        in.symbol.exactName = exact;
        uint32_t e = t.call(ZPX_SYM_FIND, in, out);
        *value = out.symbol.value;
        if (found)
            *found = out.symbol.name ? out.symbol.name : "";
        t.release(ZPX_SYM_FIND, out);
        return e;
    }
};

// A module built as Debian's cross compiler builds by default (position-
// independent code) is refused with a word the user can act on.
TEST_F(ObjMod, PositionIndependentModuleIsRefusedWithTheReason)
{
    std::string c = dir.write("pic.c", "extern int counter;\nint picRead(void) { return counter; }\n");
    std::string o = dir.file("pic.o");
    std::string cmd = "powerpc-linux-gnu-gcc -O2 -fPIC -c " + c + " -o " + o;
    ASSERT_EQ(system(cmd.c_str()), 0);
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "pic"));
    ZPX_MSG_LD_M_FILE_DESC out{};
    EXPECT_EQ(load(t, o, out), uint32_t(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY));
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    EXPECT_TRUE(rig.server->waitForLine("(R_PPC_REL16_HA) in section .text: position-independent "
                                        "code; build the module with -fno-pic"))
        << rig.server->log();
    // the tool gets the same words, from the server, for its last failure
    std::string said = zpxErrTextGet(t.h);
    EXPECT_NE(said.find("(R_PPC_REL16_HA) in section .text: position-independent code; build "
                        "the module with -fno-pic"),
              std::string::npos)
        << said;
    // a request that succeeds keeps it; one that fails with nothing to say clears it
    uint32_t v = 0;
    EXPECT_EQ(find(t, "picRead", &v), uint32_t(ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND));
    EXPECT_STREQ(zpxErrTextGet(t.h), "");
}

// A relocation section that names no section of code or data (999, or the
// symbol table) is refused as a bad module, with the reason, and leaves no
// module and no symbol behind.
TEST_F(ObjMod, MalformedRelocationSectionIsRefusedAndLeavesNothing)
{
    std::string good = readFile(ppcObject(dir, "mal", "int malValue = 5;\nint malRead(void) { return malValue; }\n"));
    ASSERT_FALSE(good.empty());
    auto be32 = [](const std::string &b, size_t o) {
        return uint32_t(uint8_t(b[o])) << 24 | uint32_t(uint8_t(b[o + 1])) << 16 |
               uint32_t(uint8_t(b[o + 2])) << 8 | uint8_t(b[o + 3]);
    };
    uint32_t shoff = be32(good, 32);
    unsigned shnum = (uint8_t(good[48]) << 8) | uint8_t(good[49]);
    size_t rela = 0, symtab = 0;
    for (unsigned i = 1; i < shnum; i++) {
        uint32_t type = be32(good, shoff + i * 40 + 4);
        if (type == 4 && rela == 0)
            rela = shoff + i * 40;
        if (type == 2)
            symtab = i;
    }
    ASSERT_NE(rela, 0u);
    ASSERT_NE(symtab, 0u);
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "mal"));
    ZPX_MSG_TOOL_ID lin{};
    ZPX_MSG_MODULE_LIST before{};
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LIST, lin, before), 0u);
    uint32_t modules = before.numObjMod;
    t.release(ZPX_OBJ_MODULE_LIST, before);
    for (uint32_t info : {999u, uint32_t(symtab)}) {
        SCOPED_TRACE(info);
        std::string image = good;
        for (int k = 0; k < 4; k++)
            image[rela + 28 + k] = char(info >> (24 - 8 * k));
        std::string path = dir.write("mal" + std::to_string(info) + ".o", image);
        ZPX_MSG_LD_M_FILE_DESC out{};
        EXPECT_EQ(load(t, path, out), uint32_t(ZPX_ERR_LOADER_BAD_FORMAT));
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        EXPECT_NE(std::string(zpxErrTextGet(t.h)).find("which is not one of code or data"),
                  std::string::npos);
        uint32_t v = 0;
        EXPECT_EQ(find(t, "malRead", &v), uint32_t(ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND));
        ZPX_MSG_MODULE_LIST after{};
        ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LIST, lin, after), 0u);
        EXPECT_EQ(after.numObjMod, modules);
        t.release(ZPX_OBJ_MODULE_LIST, after);
    }
}

// A load that fails leaves no trace a tool can see: no module in the
// list, no identifier or group used up, so that the next module is
// numbered right after the last one loaded (a listing of two modules
// loaded with failures between them has no hole), and no module under the
// failed one's number or name. Each case fails inside the loader, after it
// has begun on the module.
TEST_F(ObjMod, FailedLoadLeavesNoIdentifierBehind)
{
    std::string pic = dir.write("pic.c", "extern int counter;\nint picRead(void) { return counter; }\n");
    std::string cmd = "powerpc-linux-gnu-gcc -O2 -fPIC -c " + pic + " -o " + dir.file("pic.o");
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string first = ppcObject(dir, "first", "int firstValue = 1;\n");
    std::string second = ppcObject(dir, "second", "int secondValue = 2;\n");
    std::string elsewhere = ppcObject(dir, "elsewhere", "int elsewhere(void) { return 3; }\n");
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "failing"));
    auto info = [&](uint32_t id, uint32_t *group) {
        ZPX_MSG_MOD_NAME_OR_ID q{};
        q.moduleId = id;
        ZPX_MSG_MODULE_INFO out{};
        uint32_t e = t.call(ZPX_OBJ_MODULE_INFO_GET, q, out);
        if (group)
            *group = out.group;
        t.release(ZPX_OBJ_MODULE_INFO_GET, out);
        return e;
    };
    auto listed = [&]() { return moduleIds(t); };
    std::vector<uint32_t> want = listed();   // the core file's, if any
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(load(t, first, out), 0u);
    uint32_t firstId = out.moduleId, firstGroup = 0;
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    ASSERT_EQ(info(firstId, &firstGroup), 0u);

    struct Failing {
        std::string path;
        uint32_t text;   // where the tool asks for the text; 0: anywhere
        uint32_t error;
    } failing[] = {
        {dir.file("pic.o"), 0, ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY},
        {elsewhere, 0x90000000, ZPX_ERR_AGENT_MEM_ACCESS_ERROR},   // no memory there
    };
    for (const Failing &f : failing) {
        SCOPED_TRACE(f.path);
        LD_M_SECTION at{};
        at.addr = f.text;
        ZPX_MSG_FILE_LOAD_DESC in{};
        in.fileDesc.filename = const_cast<char *>(f.path.c_str());
        in.fileDesc.loadFlag = LOAD_GLOBAL_SYMBOLS;
        if (f.text != 0) {
            in.fileDesc.nSections = 1;
            in.fileDesc.section = &at;
        }
        out = {};
        EXPECT_EQ(t.call(ZPX_OBJ_MODULE_LOAD, in, out), f.error) << zpxErrTextGet(t.h);
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        EXPECT_EQ(info(firstId + 1, nullptr), uint32_t(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND));
        ZPX_MSG_MOD_NAME_OR_ID byName{};
        std::string base = f.path.substr(f.path.rfind('/') + 1);
        byName.filename = const_cast<char *>(base.c_str());
        ZPX_MSG_MOD_NAME_OR_ID found{};
        EXPECT_EQ(t.call(ZPX_OBJ_MODULE_FIND, byName, found), uint32_t(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND));
        t.release(ZPX_OBJ_MODULE_FIND, found);
    }

    ASSERT_EQ(load(t, second, out), 0u);
    uint32_t secondId = out.moduleId, secondGroup = 0;
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    EXPECT_EQ(secondId, firstId + 1);
    ASSERT_EQ(info(secondId, &secondGroup), 0u);
    EXPECT_EQ(secondGroup, firstGroup + 1);
    want.push_back(firstId);
    want.push_back(secondId);
    EXPECT_EQ(listed(), want);
}

// A module still loading is nobody's yet: another tool's listing and
// lookups do not show it until its load has succeeded. The simulator is
// held (SIGSTOP) so that the load waits on the target with its text
// written to the server's cache, after the loader has begun on it.
TEST_F(ObjMod, ModuleStillLoadingIsNotListed)
{
    rig.server->stop();
    ASSERT_TRUE(rig.startServer({"-Bt", "20"})) << rig.server->log();   // the load waits on the held target
    std::string o = ppcObject(dir, "slow", "int slow(int x) { return x + 11; }\n");
    Tool loader, other;
    ASSERT_TRUE(loader.attach(rig.fullName(), "loader"));
    ASSERT_TRUE(other.attach(rig.fullName(), "other"));
    auto listed = [&]() { return moduleIds(other); };
    std::vector<uint32_t> before = listed();
    // Progress reports until the loader has written the text (phase 3).
    auto report = [&](uint32_t *moduleId, uint32_t *phase) {
        ZPX_MSG_FILE_LOAD_DESC progress{};
        progress.flags = ZPX_LOAD_PROGRESS_REPORT;
        ZPX_MSG_LD_M_FILE_DESC out{};
        uint32_t e = loader.call(ZPX_OBJ_MODULE_LOAD, progress, out);
        *moduleId = out.loadFlag == 0x1003a ? 0 : out.moduleId;
        *phase = out.loadFlag == 0x1003a && out.nSections == 1 ? out.section[0].flags : 0;
        loader.release(ZPX_OBJ_MODULE_LOAD, out);
        return e;
    };
    rig.sim->signal(SIGSTOP);
    ZPX_MSG_FILE_LOAD_DESC in{};
    in.fileDesc.filename = const_cast<char *>(o.c_str());
    in.fileDesc.loadFlag = LOAD_GLOBAL_SYMBOLS;
    in.flags = ZPX_LOAD_ASYNCHRONOULSY;
    ZPX_MSG_LD_M_FILE_DESC started{};
    uint32_t e = loader.call(ZPX_OBJ_MODULE_LOAD, in, started);
    loader.release(ZPX_OBJ_MODULE_LOAD, started);
    uint32_t moduleId = 0, phase = 0;
    for (int i = 0; e == 0 && i < 400 && moduleId == 0 && phase != 3; i++) {
        e = report(&moduleId, &phase);
        if (phase != 3)
            std::this_thread::sleep_for(milliseconds(25));
    }
    bool held = e == 0 && moduleId == 0 && phase == 3;
    std::vector<uint32_t> whileLoading = listed();
    ZPX_MSG_MOD_NAME_OR_ID byName{};
    byName.filename = const_cast<char *>("slow.o");
    ZPX_MSG_MOD_NAME_OR_ID found{};
    uint32_t findErr = other.call(ZPX_OBJ_MODULE_FIND, byName, found);
    other.release(ZPX_OBJ_MODULE_FIND, found);
    rig.sim->signal(SIGCONT);
    ASSERT_TRUE(held) << std::hex << e << " " << moduleId << " " << phase;
    EXPECT_EQ(whileLoading, before);
    EXPECT_EQ(findErr, uint32_t(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND));
    for (int i = 0; e == 0 && i < 400 && moduleId == 0; i++) {
        e = report(&moduleId, &phase);
        if (moduleId == 0)
            std::this_thread::sleep_for(milliseconds(25));
    }
    ASSERT_EQ(e, 0u);
    ASSERT_NE(moduleId, 0u);
    before.push_back(moduleId);
    EXPECT_EQ(listed(), before);
}

// A server that stops takes the write protection of its modules' text
// with it, as it takes its breakpoints: the next server on the same target
// starts its pool anew, loads where the first had its text and the routine
// runs. A server still running keeps its text protected when another one
// comes and goes.
TEST_F(ObjMod, NextServerLoadsWhereTheStoppedOneHadItsText)
{
    std::string o = ppcObject(dir, "again", "int again(int x) { return x * 7; }\n");
    const std::string word(4, '\0');
    uint32_t text = 0;
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "first"));
        ZPX_MSG_LD_M_FILE_DESC out{};
        ASSERT_EQ(load(t, o, out), 0u);
        text = out.section[0].addr;
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        EXPECT_EQ(t.write(text, word), uint32_t(ZPX_ERR_AGENT_MEM_ACCESS_ERROR));

        const std::string name = rig.name;
        rig.name = "passing";
        std::unique_ptr<Process> passing = rig.makeServer();
        passing->start();
        bool registered = rig.waitRegistered(true);
        rig.name = name;
        ASSERT_TRUE(registered) << passing->log();
        passing->stop();
        ASSERT_TRUE(rig.sim->waitForLine("dropped (disconnected)")) << rig.sim->log();
        EXPECT_EQ(t.write(text, word), uint32_t(ZPX_ERR_AGENT_MEM_ACCESS_ERROR));
    }
    rig.server->stop();
    ASSERT_TRUE(rig.startServer()) << rig.server->log();
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "next"));
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(load(t, o, out), 0u) << zpxErrTextGet(t.h);
    EXPECT_EQ(out.section[0].addr, text);
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    uint32_t again = 0, result = 0;
    ASSERT_EQ(find(t, "again", &again), 0u);
    ASSERT_EQ(directCall(t, again, 3, &result), 0u);
    EXPECT_EQ(result, 21u);
}

// A module whose data runs past the end of the target's memory is refused
// before any of it is written: its text, in RAM, comes first, and a late
// refusal would leave it there over whatever the memory held. Linked
// modules go where the file says, relocatable ones where the tool says.
TEST_F(ObjMod, ModuleRunningPastTheEndOfMemoryWritesNothing)
{
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "pastEnd"));
    const uint64_t end = memoryEnd(t);
    ASSERT_GT(end, 0x300000u);
    ASSERT_LT(end, 0xf0000000u);
    const uint32_t text = 0x280000, data = (uint32_t)end - 16;   // 64 bytes of data
    std::string o = ppcObject(dir, "pastEnd",
                              "int pastEndWords[16] = {1, 2, 3};\n"
                              "int pastEndRead(void) { return pastEndWords[0]; }\n");
    char link[512];
    snprintf(link, sizeof link,
             "powerpc-linux-gnu-ld -N -e pastEndRead -Ttext=0x%x -Tdata=0x%x -o %s %s 2>%s", text,
             data, dir.file("pastEnd.elf").c_str(), o.c_str(), dir.file("ld.log").c_str());
    ASSERT_EQ(system(link), 0) << readFile(dir.file("ld.log"));
    const std::string mark("\xc0\xff\xee\x42", 4);

    struct Case {
        const char *what;
        std::string file;
        uint32_t flags;
        bool placed;   // text, data and bss at the addresses given
    } cases[] = {
        {"linked", dir.file("pastEnd.elf"), LOAD_GLOBAL_SYMBOLS | LOAD_FULLY_LINKED, false},
        {"relocatable, placed", o, LOAD_GLOBAL_SYMBOLS, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(t.write(text, mark), 0u);
        LD_M_SECTION at[3] = {{0, text, 0}, {0, data, 0}, {0, text + 0x1000, 0}};
        ZPX_MSG_FILE_LOAD_DESC in{};
        in.fileDesc.filename = const_cast<char *>(c.file.c_str());
        in.fileDesc.loadFlag = c.flags;
        if (c.placed) {
            in.fileDesc.nSections = 3;
            in.fileDesc.section = at;
        }
        ZPX_MSG_LD_M_FILE_DESC out{};
        EXPECT_EQ(t.call(ZPX_OBJ_MODULE_LOAD, in, out), uint32_t(ZPX_ERR_AGENT_MEM_ACCESS_ERROR));
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        std::string now;
        ASSERT_EQ(t.read(text, 4, now), 0u);
        EXPECT_EQ(now, mark) << "the text was written before the data was refused";
        uint32_t v = 0;
        EXPECT_EQ(find(t, "pastEndRead", &v), uint32_t(ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND));
    }
}

TEST_F(ObjMod, LoadedRoutineRunsOnTheTargetAndUnloadTellsOtherTools)
{
    Tool t, other;
    ASSERT_TRUE(t.attach(rig.fullName(), "loader"));
    ASSERT_TRUE(other.attach(rig.fullName(), "watcher"));
    other.drain();
    // `counter` lives in the target image (5): the loader resolves it from
    // the core file's symbols.
    std::string o = ppcObject(dir, "calc",
                              "extern int counter;\n"
                              "static int table[3] = {10, 20, 30};\n"
                              "int scale = 3;\n"
                              "int calc(int i) { return table[i % 3] * scale + counter; }\n");
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(load(t, o, out), 0u);
    EXPECT_STREQ(out.filename, "calc.o");
    ASSERT_EQ(out.nSections, 3u);
    EXPECT_EQ(out.undefSymList.pSymbol, nullptr);
    uint32_t id = out.moduleId, text = out.section[0].addr;
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    EXPECT_NE(other.waitEvent("ZPX_EVENT_OBJ_LOADED"), "");

    uint32_t calc = 0, result = 0;
    ASSERT_EQ(find(t, "calc", &calc), 0u);
    EXPECT_EQ(calc, text);
    ASSERT_EQ(directCall(t, calc, 1, &result), 0u);
    EXPECT_EQ(result, 20u * 3 + 5);

    // Module information and the module list.
    ZPX_MSG_MOD_NAME_OR_ID q{};
    q.moduleId = id;
    ZPX_MSG_MODULE_INFO info{};
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_INFO_GET, q, info), 0u);
    EXPECT_STREQ(info.moduleName, "calc.o");
    EXPECT_STREQ(info.format, "elf");
    ASSERT_GE(info.nSegments, 3u);
    EXPECT_EQ(info.segment[0].addr, text);
    t.release(ZPX_OBJ_MODULE_INFO_GET, info);
    q.filename = const_cast<char *>("ZPX_OBJ_MODULE_PATHNAME_GET");
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_INFO_GET, q, info), 0u);
    EXPECT_EQ(std::string(info.moduleName), o);
    t.release(ZPX_OBJ_MODULE_INFO_GET, info);
    ZPX_MSG_TOOL_ID none{};
    ZPX_MSG_MODULE_LIST list{};
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LIST, none, list), 0u);
    bool listed = false;
    for (uint32_t i = 0; i < list.numObjMod; i++)
        listed |= list.modIdList[i] == id;
    EXPECT_TRUE(listed);
    t.release(ZPX_OBJ_MODULE_LIST, list);
    // Checksums of every module agree with the target.
    ZPX_MSG_MOD_NAME_OR_ID all{};
    all.moduleId = 1;
    ZPX_MSG_RESULT r{};
    EXPECT_EQ(t.call(ZPX_OBJ_MODULE_CHECKSUM, all, r), 0u);

    // Loading the same file again unloads the first copy first.
    other.drain();
    ASSERT_EQ(load(t, o, out), 0u);
    uint32_t id2 = out.moduleId;
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    EXPECT_NE(id2, id);
    char want[64];
    snprintf(want, sizeof want, "ZPX_EVENT_OBJ_UNLOADED 0x%x calc.o", id);
    EXPECT_NE(other.waitEvent(want), "") << want;

    // Unload by name: the symbols go, the others hear of it.
    ZPX_MSG_MOD_NAME_OR_ID u{};
    u.filename = const_cast<char *>("calc.o");
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_UNLOAD, u, r), 0u);
    snprintf(want, sizeof want, "ZPX_EVENT_OBJ_UNLOADED 0x%x calc.o", id2);
    EXPECT_NE(other.waitEvent(want), "") << want;
    EXPECT_EQ(find(t, "calc", &calc), (uint32_t)ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND);
    EXPECT_EQ(t.call(ZPX_OBJ_MODULE_UNLOAD, u, r), (uint32_t)ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
}

TEST_F(ObjMod, ConstructorsAndDestructorsRunInOrderOnTheTarget)
{
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "cplus"));
    uint32_t counter = symbol("counter");
    std::string o = ppcObject(dir, "xtors",
                              "extern int counter;\n"
                              "void c1(void) { counter = counter * 10 + 1; }\n"
                              "void c2(void) { counter = counter * 10 + 2; }\n"
                              "void d1(void) { counter = counter * 10 + 3; }\n"
                              "void d2(void) { counter = counter * 10 + 4; }\n"
                              "void (*__ctors[])(void) = {c1, c2, 0};\n"
                              "void (*__dtors[])(void) = {d1, d2, 0};\n");
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(load(t, o, out, LOAD_GLOBAL_SYMBOLS | LOAD_CPLUS_XTOR_AUTO), 0u);
    uint32_t id = out.moduleId;
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    std::string bytes;
    ASSERT_EQ(t.read(counter, 4, bytes), 0u);
    EXPECT_EQ(be32(bytes), 512u);   // 5, then c1, then c2
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.param(ZPX_OBJ_MODULE_UNLOAD_V1, id), 0u);
    (void)r;
    ASSERT_EQ(t.read(counter, 4, bytes), 0u);
    EXPECT_EQ(be32(bytes), 51243u);   // d2 before d1
}

TEST_F(ObjMod, FileSentInPacketsIsLoadedWithTheLastOne)
{
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "sender"));
    // A module of more than two packets.
    std::string src = "int big_total(void) { return 7; }\nint big_pad[5000] = {1};\n";
    for (int i = 0; i < 120; i++)
        src += "int big" + std::to_string(i) + "(int x) { return x * " + std::to_string(i + 2) +
               " + " + std::to_string(i) + "; }\n";
    std::string image = readFile(ppcObject(dir, "big", src));
    ASSERT_GT(image.size(), 2 * 8192u);
    uint32_t packets = (uint32_t)((image.size() + 8191) / 8192);

    auto packet = [&](uint32_t n, uint32_t offset, uint32_t len, ZPX_MSG_LD_M_FILE_DESC &out) {
        ZPX_MSG_FILE_LOAD_DESC in{};
        in.fileDesc.filename = const_cast<char *>("remote/big.o");
        in.fileDesc.loadFlag = LOAD_GLOBAL_SYMBOLS;
        in.buffer = const_cast<char *>(image.data() + offset);
        in.numItems = len;
        in.fileSize = (uint32_t)image.size();
        in.numPacket = n;
        return t.call(ZPX_OBJ_MODULE_LOAD, in, out);
    };
    // Out of sequence, or beyond the announced size: refused, nothing kept.
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(packet(1, 0, 8192, out), 0u);
    EXPECT_EQ(packet(3, 8192, 8192, out), 0x10007u);
    ASSERT_EQ(packet(1, 0, 8192, out), 0u);
    EXPECT_EQ(packet(2, 0, (uint32_t)image.size(), out), 0x10007u);

    for (uint32_t n = 1; n <= packets; n++) {
        uint32_t off = (n - 1) * 8192, len = std::min<uint32_t>(8192, (uint32_t)image.size() - off);
        out = {};
        ASSERT_EQ(packet(n, off, len, out), 0u) << n;
        if (n < packets) {
            EXPECT_EQ(out.moduleId, 0u);   // an empty success
        } else {
            EXPECT_STREQ(out.filename, "big.o");
            EXPECT_NE(out.moduleId, 0u);
        }
        t.release(ZPX_OBJ_MODULE_LOAD, out);
    }
    uint32_t fn = 0, result = 0;
    ASSERT_EQ(find(t, "big10", &fn), 0u);
    ASSERT_EQ(directCall(t, fn, 3, &result), 0u);
    EXPECT_EQ(result, 3u * 12 + 10);
}

TEST_F(ObjMod, AsynchronousLoadAndSymbolListsInBatches)
{
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "lister"));
    std::string src;
    for (int i = 0; i < 600; i++)
        src += "int lst_" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    std::string o = ppcObject(dir, "many", src);

    ASSERT_EQ(loadAsync(t, o), 0u);
    ZPX_MSG_LD_M_FILE_DESC out{};
    // Progress reports until the load has finished.
    ZPX_MSG_FILE_LOAD_DESC progress{};
    progress.flags = ZPX_LOAD_PROGRESS_REPORT;
    uint32_t moduleId = 0;
    for (int i = 0; i < 400 && moduleId == 0; i++) {
        out = {};
        ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LOAD, progress, out), 0u);
        if (out.loadFlag == 0x1003a)
            EXPECT_EQ(out.nSections, 1u);
        else
            moduleId = out.moduleId;
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        if (moduleId == 0)
            std::this_thread::sleep_for(milliseconds(25));
    }
    ASSERT_NE(moduleId, 0u);
    // Nothing left to report.
    EXPECT_EQ(t.call(ZPX_OBJ_MODULE_LOAD, progress, out), 0x10007u);

    // 600 matches arrive as 256, 256 and 88.
    ZPX_MSG_SYM_MATCH_DESC m{};
    m.matchString = TRUE;
    m.stringToMatch = const_cast<char *>("^lst_");
    std::vector<size_t> batches;
    std::set<std::string> names;
    for (int round = 0; round < 5; round++) {
        ZPX_MSG_SYM_LIST l{};
        ASSERT_EQ(t.call(ZPX_SYM_LIST_GET, m, l), 0u);
        size_t n = 0;
        for (ZPX_SYMBOL *s = l.symList.pSymbol; s; s = s->next, n++) {
            names.insert(s->name);
            EXPECT_STREQ(s->moduleName, "many.o");
        }
        batches.push_back(n);
        bool more = l.moreToCome;
        t.release(ZPX_SYM_LIST_GET, l);
        if (!more)
            break;
        m.giveMeNext = TRUE;
    }
    EXPECT_EQ(batches, (std::vector<size_t>{256, 256, 88}));
    EXPECT_EQ(names.size(), 600u);
    // The symbols of the module by its identifier, and around an address.
    ZPX_MSG_SYM_MATCH_DESC g{};
    g.module.moduleId = moduleId;
    ZPX_MSG_SYM_LIST l{};
    ASSERT_EQ(t.call(ZPX_SYM_LIST_GET, g, l), 0u);
    EXPECT_TRUE(l.moreToCome);
    t.release(ZPX_SYM_LIST_GET, l);
    uint32_t v100 = 0;
    ASSERT_EQ(find(t, "lst_100", &v100), 0u);
    ZPX_MSG_SYM_MATCH_DESC a{};
    a.adrs = v100;
    ASSERT_EQ(t.call(ZPX_SYM_LIST_GET, a, l), 0u);
    std::vector<std::pair<std::string, uint32_t>> around;
    for (ZPX_SYMBOL *s = l.symList.pSymbol; s; s = s->next)
        around.emplace_back(s->name, s->value);
    t.release(ZPX_SYM_LIST_GET, l);
    // The nearest symbol below, the one at the address, then those above
    // in increasing address order, at least 12 in all.
    ASSERT_GE(around.size(), 12u);
    EXPECT_EQ(around[0].second, v100 - 4);
    EXPECT_EQ(around[1].first, "lst_100");
    for (size_t i = 2; i < around.size(); i++)
        EXPECT_EQ(around[i].second, v100 + 4 * (i - 1)) << around[i].first;
    // An unknown module.
    g.module.moduleId = 0x7777;
    EXPECT_EQ(t.call(ZPX_SYM_LIST_GET, g, l), 0x10040u);

    // Adding and finding symbols; a leading underscore is tried.
    ZPX_MSG_SYMBOL_DESC add{};
    add.symbol.name = const_cast<char *>("_tool_sym");
    add.symbol.value = 0x123450;
    add.symbol.type = 0x7;   // global data
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(ZPX_SYM_ADD, add, r), 0u);
    uint32_t v = 0;
    std::string found;
    ASSERT_EQ(find(t, "tool_sym", &v, FALSE, &found), 0u);
    EXPECT_EQ(found, "_tool_sym");
    EXPECT_EQ(v, 0x123450u);
    EXPECT_NE(find(t, "tool_sym", &v, TRUE), 0u);
    ASSERT_EQ(t.call(ZPX_SYM_REMOVE, add, r), 0u);
    EXPECT_NE(find(t, "_tool_sym", &v), 0u);
    // Only the main table exists for tools.
    ZPX_MSG_PARAM p{};
    p.param.valueType = V_UINT32;
    p.param.value.v_uint32 = 0xdeadbeef;
    ZPX_MSG_SYM_TBL_INFO ti{};
    EXPECT_EQ(t.call(ZPX_SYM_TBL_INFO_GET, p, ti), 0x1006eu);
    p.param.value.v_uint32 = 0;
    ASSERT_EQ(t.call(ZPX_SYM_TBL_INFO_GET, p, ti), 0u);
    EXPECT_GE(ti.symNum, 600u);
}

TEST_F(ObjMod, FirstFormLoadsInformationOnlyModulesAndUndefinedSymbols)
{
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "v1"));
    // Procedure 70 with a module that references a symbol nobody defines:
    // the load succeeds and the reply lists the symbol.
    std::string o = ppcObject(dir, "undef", "extern int nowhere(void);\n"
                                            "int call(void) { return nowhere(); }\n");
    ZPX_MSG_LD_M_FILE_DESC in{}, out{};
    in.filename = const_cast<char *>(o.c_str());
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LOAD_V1, in, out), 0u);
    EXPECT_EQ(out.loadFlag, 4u);   // 0 means global symbols
    ASSERT_NE(out.undefSymList.pSymbol, nullptr);
    EXPECT_STREQ(out.undefSymList.pSymbol->name, "nowhere");
    uint32_t id = out.moduleId;
    t.release(ZPX_OBJ_MODULE_LOAD_V1, out);

    // Find by name; add an undefined symbol by group; list them.
    ZPX_MSG_MOD_NAME_OR_ID q{}, found{};
    q.filename = const_cast<char *>("undef.o");
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_FIND, q, found), 0u);
    EXPECT_EQ(found.moduleId, id);
    EXPECT_STREQ(found.filename, "undef.o");
    t.release(ZPX_OBJ_MODULE_FIND, found);
    ZPX_MSG_MOD_NAME_OR_ID byId{};
    byId.moduleId = id;
    ZPX_MSG_MODULE_INFO info{};
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_INFO_GET, byId, info), 0u);
    uint32_t group = info.group;
    t.release(ZPX_OBJ_MODULE_INFO_GET, info);
    ZPX_MSG_SYMBOL_DESC u{};
    u.symbol.name = const_cast<char *>("later");
    u.symbol.group = (uint16_t)group;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_UNDEF_SYM_ADD, u, r), 0u);
    ZPX_MSG_SYM_MATCH_DESC m{};
    m.module.moduleId = id;
    m.listUnknownSym = TRUE;
    ZPX_MSG_SYM_LIST l{};
    ASSERT_EQ(t.call(ZPX_SYM_LIST_GET, m, l), 0u);
    std::vector<std::string> undefs;
    for (ZPX_SYMBOL *s = l.symList.pSymbol; s; s = s->next)
        undefs.push_back(s->name);
    t.release(ZPX_SYM_LIST_GET, l);
    EXPECT_EQ(undefs, (std::vector<std::string>{"nowhere", "later"}));

    // Information only: a module already present, described by sections.
    LD_M_SECTION secs[4] = {{0, 0x120000, 0x100}, {0, 0x121000, 0x20}, {0, 0x122000, 0x10},
                            {7, 0x123000, 0x40}};
    ZPX_MSG_LD_M_FILE_DESC ionly{};
    ionly.filename = const_cast<char *>("/rom/resident.o");
    ionly.loadFlag = LOAD_MODULE_INFO_ONLY | LOAD_GLOBAL_SYMBOLS;
    ionly.nSections = 4;
    ionly.section = secs;
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LOAD_V1, ionly, out), 0u);
    uint32_t rid = out.moduleId;
    t.release(ZPX_OBJ_MODULE_LOAD_V1, out);
    byId.moduleId = rid;
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_INFO_GET, byId, info), 0u);
    EXPECT_STREQ(info.moduleName, "resident.o");
    ASSERT_EQ(info.nSegments, 4u);
    EXPECT_EQ(info.segment[0].addr, 0x120000u);
    EXPECT_EQ(info.segment[2].length, 0x10u);
    EXPECT_EQ(info.segment[3].flags, 16u);   // the fourth section's segment type
    EXPECT_EQ(info.segment[3].addr, 0x123000u);
    t.release(ZPX_OBJ_MODULE_INFO_GET, info);
    EXPECT_EQ(t.param(ZPX_OBJ_MODULE_UNLOAD_V1, rid), 0u);
    EXPECT_EQ(t.param(ZPX_OBJ_MODULE_UNLOAD_V1, id), 0u);
    EXPECT_EQ(t.param(ZPX_OBJ_MODULE_UNLOAD_V1, id), (uint32_t)ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
    // A file the server cannot open.
    in.filename = const_cast<char *>("/nonexistent/x.o");
    EXPECT_EQ(t.call(ZPX_OBJ_MODULE_LOAD_V1, in, out), (uint32_t)ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
}

}  // namespace

namespace {

// The same round trip for the other ELF CPUs: a target image of the CPU for
// the simulator and the server, a module compiled for it, loaded by the
// server, its routine called on the simulated CPU.
struct OtherCpu {
    const char *name, *gcc, *cflags;
};

// Parameters print as their case name, so test listings and failures name the case
// rather than dumping the struct's bytes.
void PrintTo(const OtherCpu &c, std::ostream *os) { *os << c.name; }

class ObjModCpu : public ::testing::TestWithParam<OtherCpu> {};

TEST_P(ObjModCpu, LoadedRoutineReturnsTheRightValue)
{
    const OtherCpu &c = GetParam();
    TempDir dir;
    std::string flags = std::string(c.cflags) + " -O1 -fno-pic -fno-asynchronous-unwind-tables ";
    std::string img = dir.file("img.elf"), log = dir.file("cc.log");
    std::string src = dir.write("img.c", "int counter = 5;\nint idle(void) { return counter; }\n");
    std::string cmd = std::string(c.gcc) + " " + flags + "-nostdlib -static -Wl,-Ttext=0x110000 "
                      "-Wl,-e,idle -o " + img + " " + src + " 2>" + log;
    ASSERT_EQ(system(cmd.c_str()), 0) << "no " << c.name << " cross compiler: " << readFile(log);
    std::string mod = dir.write("calc.c", "extern int counter;\n"
                                          "static int factor = 3;\n"
                                          "int *where = &counter;\n"
                                          "int calc(int x) { return x * factor + *where; }\n");
    std::string obj = dir.file("calc.o");
    cmd = std::string(c.gcc) + " " + flags + "-c " + mod + " -o " + obj + " 2>" + log;
    ASSERT_EQ(system(cmd.c_str()), 0) << readFile(log);

    Rig rig{std::string("om") + c.name};
    ASSERT_TRUE(rig.startRegistry());
    rig.sim = std::make_unique<Process>(
        "tgtsim", std::vector<std::string>{program("tgtsim"), "-p", std::to_string(rig.udp), "-c", img});
    rig.sim->start();
    ASSERT_TRUE(rig.sim->waitForLine("tgtsim ready", milliseconds(20000)));
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    o.env["HOME"] = rig.dir.path();
    rig.server = std::make_unique<Process>(
        "brokd",
        std::vector<std::string>{program("brokd"), "-p", std::to_string(rig.udp), "-n", rig.name,
                                 "-c", img, "-Bt", "1", "-Br", "2", "localhost"},
        o);
    rig.server->start();
    ASSERT_TRUE(rig.waitRegistered(true));

    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "loader"));
    ZPX_MSG_FILE_LOAD_DESC in{};
    in.fileDesc.filename = const_cast<char *>(obj.c_str());
    in.fileDesc.loadFlag = LOAD_GLOBAL_SYMBOLS;
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(t.call(ZPX_OBJ_MODULE_LOAD, in, out), 0u);
    EXPECT_EQ(out.undefSymList.pSymbol, nullptr);
    t.release(ZPX_OBJ_MODULE_LOAD, out);
    ZPX_MSG_SYMBOL_DESC f{}, fo{};
    f.symbol.name = const_cast<char *>("calc");
    f.symbol.exactName = TRUE;
    ASSERT_EQ(t.call(ZPX_SYM_FIND, f, fo), 0u);
    uint32_t entry = fo.symbol.value;
    t.release(ZPX_SYM_FIND, fo);
    ZPX_MSG_CONTEXT_DESC dc{};
    dc.entry = entry;
    dc.args[0] = 4;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(ZPX_DIRECT_CALL, dc, r), 0u);
    EXPECT_EQ(r.val.value.v_uint32, 4u * 3 + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cpus, ObjModCpu,
    ::testing::Values(OtherCpu{"mips", "mips-linux-gnu-gcc", "-mno-abicalls -G0"},
                      OtherCpu{"sparc", "sparc64-linux-gnu-gcc", "-m32 -mcpu=v8"}),
    [](const ::testing::TestParamInfo<OtherCpu> &i) { return std::string(i.param.name); });

// A load of a name another tool is loading at that moment replaces that
// module, as a load of a name already loaded does: one copy stays, the
// newest, and the tool whose load was replaced is told its module is gone
// rather than given one that no longer exists.
TEST_F(ObjMod, LoadOfANameBeingLoadedReplacesItInsteadOfAddingACopy)
{
    // Enough data that its load is still running when the other starts.
    std::string src = "int big[98304] = {1};\nint bigRead(void) { return big[0]; }\n";
    std::string o = ppcObject(dir, "big", src);
    Tool first, second;
    ASSERT_TRUE(first.attach(rig.fullName(), "first"));
    ASSERT_TRUE(second.attach(rig.fullName(), "second"));
    auto copies = [&]() {
        int n = 0;
        for (uint32_t id : moduleIds(second)) {
            ZPX_MSG_MOD_NAME_OR_ID q{};
            q.moduleId = id;
            ZPX_MSG_MODULE_INFO info{};
            if (second.call(ZPX_OBJ_MODULE_INFO_GET, q, info) == 0 && info.moduleName &&
                std::string(info.moduleName).find("big.o") != std::string::npos)
                n++;
            second.release(ZPX_OBJ_MODULE_INFO_GET, info);
        }
        return n;
    };
    ASSERT_EQ(loadAsync(first, o), 0u);
    ZPX_MSG_FILE_LOAD_DESC progress{};
    progress.flags = ZPX_LOAD_PROGRESS_REPORT;
    ZPX_MSG_LD_M_FILE_DESC out{};
    ASSERT_EQ(first.call(ZPX_OBJ_MODULE_LOAD, progress, out), 0u);
    bool running = out.loadFlag == 0x1003a;
    first.release(ZPX_OBJ_MODULE_LOAD, out);
    ASSERT_TRUE(running) << "the first load ended before the second began";

    out = {};
    ASSERT_EQ(load(second, o, out), 0u) << zpxErrTextGet(second.h);
    uint32_t newest = out.moduleId;
    second.release(ZPX_OBJ_MODULE_LOAD, out);
    EXPECT_EQ(copies(), 1);
    uint32_t entry = 0, result = 0;
    ASSERT_EQ(find(second, "bigRead", &entry), 0u);
    EXPECT_EQ(directCall(second, entry, 0, &result), 0u);
    EXPECT_EQ(result, 1u);

    // The first tool's load finished, and was replaced.
    uint32_t e = 0;
    for (int i = 0; i < 400; i++) {
        out = {};
        e = first.call(ZPX_OBJ_MODULE_LOAD, progress, out);
        running = e == 0 && out.loadFlag == 0x1003a;
        EXPECT_TRUE(running || e != 0 || out.moduleId == newest) << out.moduleId;
        first.release(ZPX_OBJ_MODULE_LOAD, out);
        if (!running)
            break;
        std::this_thread::sleep_for(milliseconds(25));
    }
    EXPECT_EQ(e, uint32_t(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND));
    EXPECT_EQ(copies(), 1);
}

// Two servers on one board, a debugger's and a shell's: each keeps the
// modules it loads in a pool of target memory of its own, so a module
// loaded through one is never written over by one loaded through the
// other, and both still run. A third server that finds every pool of the
// board taken is told so at start and refuses to load rather than share.
TEST_F(ObjMod, ServersOnOneBoardLoadIntoPoolsOfTheirOwn)
{
    rig.name = "om2";
    std::unique_ptr<Process> second = rig.makeServer();
    second->start();
    ASSERT_TRUE(rig.waitRegistered(true)) << second->log();
    Tool one, two;
    ASSERT_TRUE(one.attach("om@" + hostName(), "debugger"));
    ASSERT_TRUE(two.attach("om2@" + hostName(), "shell"));

    struct Loaded {
        uint32_t text = 0, length = 0;
        std::string bytes;
    };
    auto loadInto = [&](Tool &t, const std::string &name, uint32_t value, Loaded &m) {
        std::string o = ppcObject(dir, name,
                                  "int " + name + "(int x) { return x * 3 + " + std::to_string(value) + "; }\n");
        ZPX_MSG_LD_M_FILE_DESC out{};
        ASSERT_EQ(load(t, o, out), 0u) << zpxErrTextGet(t.h);
        ASSERT_GE(out.nSections, 1u);
        m.text = out.section[0].addr;
        m.length = out.section[0].length;
        t.release(ZPX_OBJ_MODULE_LOAD, out);
        ASSERT_EQ(t.read(m.text, m.length, m.bytes), 0u);
    };
    Loaded a, b;
    loadInto(one, "viaOne", 1000, a);
    loadInto(two, "viaTwo", 2000, b);
    EXPECT_TRUE(a.text + a.length <= b.text || b.text + b.length <= a.text)
        << std::hex << a.text << "+" << a.length << " and " << b.text << "+" << b.length;
    std::string now;
    ASSERT_EQ(one.read(a.text, a.length, now), 0u);
    EXPECT_EQ(now, a.bytes) << "the first server's module was written over";
    uint32_t result = 0, entry = 0;
    ASSERT_EQ(find(one, "viaOne", &entry), 0u);
    ASSERT_EQ(directCall(one, entry, 7, &result), 0u);
    EXPECT_EQ(result, 1021u);
    ASSERT_EQ(find(two, "viaTwo", &entry), 0u);
    ASSERT_EQ(directCall(two, entry, 7, &result), 0u);
    EXPECT_EQ(result, 2021u);

    // The board's pools are all held: a third server gets none and says so.
    rig.name = "om3";
    std::unique_ptr<Process> third = rig.makeServer();
    third->start();
    ASSERT_TRUE(rig.waitRegistered(true)) << third->log();
    EXPECT_TRUE(third->waitForLine("no target memory pool for this server")) << third->log();
    Tool three;
    ASSERT_TRUE(three.attach("om3@" + hostName(), "late"));
    std::string o = ppcObject(dir, "viaThree", "int viaThree(void) { return 3; }\n");
    ZPX_MSG_LD_M_FILE_DESC out{};
    EXPECT_NE(load(three, o, out), 0u);
    three.release(ZPX_OBJ_MODULE_LOAD, out);
    ASSERT_EQ(one.read(a.text, a.length, now), 0u);
    EXPECT_EQ(now, a.bytes);
    ASSERT_EQ(two.read(b.text, b.length, now), 0u);
    EXPECT_EQ(now, b.bytes);
    third->stop();
    second->stop();
    rig.name = "om";
}

}  // namespace
