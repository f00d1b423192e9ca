// The request records the parsers build and the results the formatters
// make, checked field by field: these shapes travel to the server and are
// parsed by scripts, so a wrong byte here is a wrong request there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../zpxtclInt.h"

namespace {

class ZpxTclBindings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    void SetUp() override
    {
        interp = Tcl_CreateInterp();
        ASSERT_EQ(zpxTclInit(interp), TCL_OK);
    }
    void TearDown() override { Tcl_DeleteInterp(interp); }

    // Runs a parser on words; answers its status, the record in `rec`.
    template <typename R>
    int parse(ZPX_TCL_PARSE_RTN p, const char *cmd, std::vector<const char *> words, R *rec)
    {
        memset(rec, 0, sizeof *rec);
        Tcl_ResetResult(interp);
        return p(interp, cmd, nullptr, static_cast<int>(words.size()), words.data(), rec);
    }
    std::string result() { return Tcl_GetStringResult(interp); }
    std::string eval(const char *script)
    {
        EXPECT_EQ(Tcl_Eval(interp, script), TCL_OK) << Tcl_GetStringResult(interp);
        return result();
    }
    template <typename R>
    std::string format(ZPX_TCL_FORMAT_RTN f, R *rec, ZPX_CONN conn = nullptr, int *rc = nullptr)
    {
        Tcl_ResetResult(interp);
        int r = f(interp, rec, conn);
        if (rc)
            *rc = r;
        return result();
    }

    Tcl_Interp *interp = nullptr;
};

TEST_F(ZpxTclBindings, MemScanSendsPatternWithoutTerminator)
{
    ZPX_MSG_MEM_SCAN_DESC r;
    ASSERT_EQ(parse(tpMemScan, "zpxMemScan", {"-notmatch", "0x100", "0x200", "-string", "abc"}, &r), 0);
    EXPECT_EQ(r.match, 0u);
    EXPECT_EQ(r.startAddr, 0x100u);
    EXPECT_EQ(r.endAddr, 0x200u);
    EXPECT_EQ(r.numBytes, 3u);
    EXPECT_EQ(std::string(r.pattern, 3), "abc");
    tpMemScanF(&r);

    // A NUL of the script's text (Tcl's 0xc0 0x80) is one zero byte; other
    // characters keep their UTF-8 bytes.
    ASSERT_EQ(parse(tpMemScan, "zpxMemScan", {"1", "2", "-string", "a\xc0\x80" "b\xc3\xa9"}, &r), 0);
    EXPECT_EQ(std::string(r.pattern, r.numBytes), std::string("a\0b\xc3\xa9", 5));
    tpMemScanF(&r);

    // The block's bytes are the request's own copy: the block may change
    // or go while the request is under way.
    std::string blk = eval("set b [memBlockCreate 4]; memBlockSet $b 0 1 2 3 4; set b");
    ASSERT_EQ(parse(tpMemScan, "zpxMemScan", {"1", "2", "-memblk", blk.c_str()}, &r), 0);
    eval(("memBlockSet " + blk + " 0 9 9 9 9").c_str());
    EXPECT_EQ(r.match, 1u);
    EXPECT_EQ(r.numBytes, 4u);
    EXPECT_EQ(std::string(r.pattern, r.numBytes), std::string("\1\2\3\4", 4));
    tpMemScanF(&r);

    EXPECT_EQ(parse(tpMemScan, "zpxMemScan", {"1", "2", "-memblk", "nosuch"}, &r), 1);
    EXPECT_EQ(result(), "block not found");
    EXPECT_EQ(parse(tpMemScan, "zpxMemScan", {"1", "2", "-string"}, &r), 1);
    EXPECT_EQ(result(), "usage: zpxMemScan [-notmatch] startAddr endAddr {-string string | -memblk mblk}");
}

TEST_F(ZpxTclBindings, MemWriteAreaOfBlock)
{
    // Bytes 0..15, so that an area shows by its first byte where it began.
    std::string blk = eval("set b [memBlockCreate 16]; for {set i 0} {$i < 16} {incr i} "
                           "{memBlockSet $b $i $i}; set b");
    const char *b = blk.c_str();
    struct Case {
        std::vector<const char *> words;
        int rc;
        uint32_t n;
        long offset;
        const char *msg;
    } cases[] = {
        {{b, "0x2000"}, 0, 16, 0, ""},
        {{b, "0x2000", "8"}, 0, 8, 8, ""},
        {{b, "0x2000", "8", "4", "extra"}, 0, 4, 8, ""},
        {{b, "0x2000", "8", "16"}, 1, 0, 0, "attempt to write nonexistent area of block"},
        {{b, "0x2000", "17"}, 1, 0, 0, "attempt to write nonexistent area of block"},
        {{b, "0x2000", "-1"}, 1, 0, 0, "invalid offset"},
        {{"nosuch", "0x2000"}, 1, 0, 0, "block not found"},
        {{"nosuch", "zz"}, 1, 0, 0, "expected integer but got \"zz\""},
        {{b}, 1, 0, 0, "usage: zpxMemWrite blockId address [offset] [nBytes]"},
    };
    for (const Case &c : cases) {
        ZPX_MSG_MEM_COPY_DESC r;
        EXPECT_EQ(parse(tpMemCopy, "zpxMemWrite", c.words, &r), c.rc) << result();
        if (c.rc == 0) {
            EXPECT_EQ(r.destination, 0x2000u);
            ASSERT_EQ(r.numBytes, c.n);
            for (uint32_t i = 0; i < c.n; i++)
                EXPECT_EQ(r.source[i], static_cast<char>(c.offset + i)) << i;
            tpMemCopyF(&r);
        } else {
            EXPECT_EQ(result(), c.msg);
        }
    }
    ZPX_MSG_MEM_WIDTH_COPY_DESC w;
    EXPECT_EQ(parse(tpMemWidthCopy, "zpxMemWidthWrite", {b, "0x10", "3"}, &w), 1);
    EXPECT_EQ(result(), "width = 1 | 2 | 4");
    EXPECT_EQ(parse(tpMemWidthCopy, "zpxMemWidthWrite", {"nosuch", "zz"}, &w), 1);
    EXPECT_EQ(result(), "block not found");
    ASSERT_EQ(parse(tpMemWidthCopy, "zpxMemWidthWrite", {b, "0x10", "2", "4", "6"}, &w), 0);
    EXPECT_EQ(w.width, 2);
    ASSERT_EQ(w.numBytes, 6u);
    EXPECT_EQ(std::string(w.source, 6), std::string("\4\5\6\7\10\11", 6));
    tpMemWidthCopyF(&w);
}

// A write request is sent after its parser returns, when the store's lock
// is no longer held: another interpreter may delete the block, or grow it
// to new storage, meanwhile. The request keeps the bytes it was given.
TEST_F(ZpxTclBindings, WriteRequestsOutliveTheirBlock)
{
    const char *fill = "set b [memBlockCreate 16]; for {set i 0} {$i < 16} {incr i} "
                       "{memBlockSet $b $i [expr {0x40 + $i}]}; set b";
    const std::string want("@ABCDEFGHIJKLMNO", 16);
    // The block goes and its storage is taken again by a block of other bytes.
    auto gone = [&](const std::string &blk) {
        eval(("memBlockDelete " + blk + "; memBlockCreate 16 0xee").c_str());
    };
    std::string blk = eval(fill);
    ZPX_MSG_MEM_COPY_DESC m;
    ASSERT_EQ(parse(tpMemCopy, "zpxMemWrite", {blk.c_str(), "0x2000"}, &m), 0);
    gone(blk);
    EXPECT_EQ(std::string(m.source, m.numBytes), want);
    tpMemCopyF(&m);

    blk = eval(fill);
    ZPX_MSG_MEM_WIDTH_COPY_DESC w;
    ASSERT_EQ(parse(tpMemWidthCopy, "zpxMemWidthWrite", {blk.c_str(), "0x2000", "4"}, &w), 0);
    gone(blk);
    EXPECT_EQ(std::string(w.source, w.numBytes), want);
    tpMemWidthCopyF(&w);

    blk = eval(fill);
    ZPX_MSG_REG_WRITE g;
    ASSERT_EQ(parse(tpRegWrite, "zpxRegsSet",
                    {"CONTEXT_TASK", "1", "REG_SET_IU", "0", "16", blk.c_str()}, &g), 0)
        << result();
    gone(blk);
    EXPECT_EQ(std::string(g.memXfer.source, g.memXfer.numBytes), want);
    tpRegWriteF(&g);

    blk = eval(fill);
    EXPECT_EQ(parse(tpRegWrite, "zpxRegsSet",
                    {"CONTEXT_TASK", "1", "REG_SET_IU", "0", "17", blk.c_str()}, &g), 1);
    EXPECT_EQ(result(), "block to small to write that many registers");
}

TEST_F(ZpxTclBindings, ModuleWordIsIdentifierOnlyWhenShortHex)
{
    struct {
        const char *word;
        uint32_t id;
        bool byName;
    } cases[] = {
        {"0x1f2e", 0x1f2e, false},   {"0xFFFFFFFF", 0xffffffff, false},
        {"0x1g", 0, true},           {"0x123456789", 0, true},
        {"mod.o", 0, true},          {"0x", 0, true},
    };
    for (auto &c : cases) {
        ZPX_MSG_MOD_NAME_OR_ID r;
        ASSERT_EQ(parse(tpModNameId, "zpxObjModuleFind", {c.word}, &r), 0);
        EXPECT_EQ(r.moduleId, c.id) << c.word;
        EXPECT_EQ(r.filename != nullptr, c.byName) << c.word;
    }
    ZPX_MSG_MOD_NAME_OR_ID r;
    ASSERT_EQ(parse(tpModNameId_2, "zpxObjModuleInfoAndPathGet", {"0x40"}, &r), 0);
    EXPECT_STREQ(r.filename, "ZPX_OBJ_MODULE_PATHNAME_GET");
    EXPECT_EQ(r.moduleId, 0x40u);
}

TEST_F(ZpxTclBindings, CommandStringJoinsWordsWithSingleBlanks)
{
    ZPX_MSG_PARAM r;
    ASSERT_EQ(parse(tpMsgString, "zpxCommandSend", {"zpxTsLock", "30", "x"}, &r), 0);
    EXPECT_EQ(r.param.valueType, uint32_t(V_PCHAR));
    EXPECT_STREQ(r.param.value.v_pchar, "zpxTsLock 30 x");
    tpMsgStringF(&r);
    ASSERT_EQ(parse(tpMsgString, "zpxCommandSend", {"one"}, &r), 0);
    EXPECT_STREQ(r.param.value.v_pchar, "one");
    tpMsgStringF(&r);
    ASSERT_EQ(parse(tpGProg, "zpxGopherEval", {" 0x100 @l\t+4 *\n@ "}, &r), 0);
    EXPECT_STREQ(r.param.value.v_pchar, "0x100@l+4*@");
    tpGProgF(&r);
}

TEST_F(ZpxTclBindings, ContextWords)
{
    ZPX_MSG_CONTEXT_STEP_DESC s;
    EXPECT_EQ(parse(tpCtxStepD, "zpxContextStep", {"5", "0x10", "0x20"}, &s), 1);
    EXPECT_EQ(result(), "usage: zpxContextStep [CONTEXT_TYPE] contextId [startAddr endAddr]");
    ASSERT_EQ(parse(tpCtxStepD, "zpxContextStep", {"task", "5", "0x10", "0x20"}, &s), 0);
    EXPECT_EQ(s.context.contextType, 3u);
    EXPECT_EQ(s.endAddr, 0x20u);
    ASSERT_EQ(parse(tpCtxStepD, "zpxContextStep", {"7"}, &s), 0);
    EXPECT_EQ(s.context.contextType, 3u);
    EXPECT_EQ(s.context.contextId, 7u);

    ZPX_MSG_CONTEXT_DESC byName, byNumber;
    ASSERT_EQ(parse(tpCtxDesc, "zpxContextCreate",
                    {"CONTEXT_TASK", "tTest", "100", "FP_TASK|super", "0", "4096", "0x1000", "0",
                     "1", "7", "8"},
                    &byName),
              0);
    ASSERT_EQ(parse(tpCtxDesc, "zpxContextCreate",
                    {"3", "tTest", "100", "9", "0", "4096", "0x1000", "0", "1", "7", "8"}, &byNumber),
              0);
    EXPECT_EQ(byName.options, 9u);
    EXPECT_EQ(byName.options, byNumber.options);
    EXPECT_EQ(byName.args[1], 8u);
    EXPECT_EQ(byName.args[2], 0u);
    EXPECT_STREQ(byName.name, "tTest");
}

TEST_F(ZpxTclBindings, FunctionCallOptionsOnlyInTheirOrder)
{
    ZPX_MSG_CONTEXT_DESC r;
    ASSERT_EQ(parse(tpCallP, "zpxFuncCall",
                    {"-double", "-pri", "50", "-rIn", "3", "-opt", "0x8", "0x4000", "1", "2"}, &r),
              0);
    EXPECT_EQ(r.returnType, 1u);
    EXPECT_EQ(r.priority, 50u);
    EXPECT_EQ(r.redirIn, 3u);
    EXPECT_EQ(r.redirOut, 1u);
    EXPECT_EQ(r.options, 8u);
    EXPECT_EQ(r.entry, 0x4000u);
    EXPECT_EQ(r.args[1], 2u);
    EXPECT_EQ(r.contextType, 0u);

    // "-opt" before "-rIn" leaves "-rIn" to be read as the function address.
    EXPECT_EQ(parse(tpCallP, "zpxFuncCall", {"-opt", "1", "-rIn", "3", "0x4000"}, &r), 1);
    EXPECT_EQ(result(), "expected integer but got \"-rIn\"");

    ASSERT_EQ(parse(tpCallP, "zpxFuncCall", {"0x10"}, &r), 0);
    EXPECT_EQ(r.priority, 4u);
    EXPECT_EQ(r.redirOut, 1u);
    EXPECT_EQ(parse(tpCallP, "zpxFuncCall",
                    {"0x10", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, &r),
              1);
    EXPECT_EQ(result().rfind("usage: zpxFuncCall [-int", 0), 0u);
}

TEST_F(ZpxTclBindings, EventWords)
{
    ZPX_MSG_PARAM p;
    for (auto words : {std::vector<const char *>{}, std::vector<const char *>{"ZPX_ALL_EVENTS"}}) {
        ASSERT_EQ(parse(tpMsgP_2, "zpxEventListGet", words, &p), 0);
        EXPECT_EQ(p.param.value.v_uint32, 0xffffffffu);
    }
    ASSERT_EQ(parse(tpMsgP_2, "zpxEventListGet", {"12"}, &p), 0);
    EXPECT_EQ(p.param.value.v_uint32, 12u);
    EXPECT_EQ(parse(tpMsgP_2, "zpxEventListGet", {"all"}, &p), 1);
    EXPECT_EQ(result(), "usage: zpxEventListGet [nEvents]");

    ZPX_MSG_EVTPT_DESC_2 e;
    ASSERT_EQ(parse(tpEvtPt_2, "zpxEventpointAdd",
                    {"tacc", "0x100", "0x104", "CONTEXT_ANY", "0", "stop|notify", "0", "0", "0"}, &e),
              0);
    EXPECT_EQ(e.evtpt.event.eventType, 3u);
    ASSERT_EQ(e.evtpt.event.numArgs, 2u);
    EXPECT_EQ(e.evtpt.event.args[1], 0x104u);
    EXPECT_EQ(e.evtpt.context.contextType, 2u);
    EXPECT_EQ(e.evtpt.action.actionType, 6u);
    tpEvtPt_2F(&e);
    EXPECT_EQ(parse(tpEvtPt_2, "zpxEventpointAdd",
                    {"tacc", "0x100", "CONTEXT_ANY", "0", "jump", "0", "0", "0"}, &e),
              1);
    EXPECT_EQ(result(), "expecting ACTION_TYPE but got \"jump\"");
}

TEST_F(ZpxTclBindings, SymbolAndMiscWords)
{
    ZPX_MSG_SYMBOL_DESC s;
    ASSERT_EQ(parse(tpSymFind, "zpxSymFind", {"-exact", "-name", "main", "-type", "0x105"}, &s), 0);
    EXPECT_EQ(s.symbol.exactName, 1u);
    EXPECT_STREQ(s.symbol.name, "main");
    EXPECT_EQ(s.symbol.type, 5);
    EXPECT_EQ(s.symbol.typeMask, 0xff);
    EXPECT_EQ(parse(tpSymFind, "zpxSymFind", {"-exact", "-nome", "x"}, &s), 1);
    EXPECT_EQ(result(), "expecting -name or -value");
    EXPECT_EQ(parse(tpSymFind, "zpxSymFind", {"-value", "0x10", "-type"}, &s), 1);
    EXPECT_EQ(result(), "expecting -type <type>");

    ZPX_MSG_OPEN_DESC o;
    ASSERT_EQ(parse(tpOpenD, "zpxOpen", {"/tmp/x", "wronly|create", "0644"}, &o), 0);
    EXPECT_EQ(o.channel, 0xffffffffu);
    EXPECT_EQ(o.flags, 0x1401u);
    EXPECT_EQ(o.mode, 0644u);
    EXPECT_EQ(parse(tpOpenD, "zpxOpen", {"-channel", "3", "/tmp/x", "rdonly"}, &o), 1);
    EXPECT_EQ(result(), "expecting: filename, flags, mode");

    ZPX_MSG_VIO_COPY_DESC v;
    EXPECT_EQ(parse(tpVioCopyR, "x", {"1", "262145"}, &v), 1);
    EXPECT_EQ(result(), "VIO reads limited to 256K");

    ZPX_MSG_REG_WRITE rw;
    std::string blk = eval("memBlockCreate 8");
    EXPECT_EQ(parse(tpRegWrite, "zpxRegsSet", {"task", "1", "iu", "0", "12", blk.c_str()}, &rw), 1);
    EXPECT_EQ(result(), "block to small to write that many registers");

    ZPX_MSG_CONSOLE_DESC c;
    unsetenv("DISPLAY");
    EXPECT_EQ(parse(tpConsD, "zpxConsoleCreate", {"con"}, &c), 1);
    EXPECT_EQ(result(), "No $DISPLAY variable found:  you must specify a display");
}

TEST_F(ZpxTclBindings, ResultValuesByType)
{
    struct {
        uint32_t type;
        uint64_t raw;
        const char *text;
    } cases[] = {
        {V_UINT32, 0, "0"},      {V_UINT32, 255, "0xff"}, {V_INT8, 0xff, "-1"},
        {V_BOOL32, 42, "1"},     {V_INT16, 0x8000, "-32768"}, {V_UINT8, 0x7f, "0x7f"},
        {V_TGT_ADDR, 0x1000, "0x1000"},
    };
    for (auto &c : cases) {
        ZPX_MSG_RESULT r{};
        r.val.valueType = c.type;
        r.val.value.v_raw = c.raw;
        EXPECT_EQ(format(tfMsgResult, &r), c.text) << c.type;
    }
    ZPX_MSG_RESULT d{};
    d.val.valueType = V_DOUBLE;
    d.val.value.v_double = 0.1;
    EXPECT_EQ(format(tfMsgResult, &d), "0.1");
    ZPX_MSG_RESULT bad{};
    bad.val.valueType = 12;
    int rc;
    EXPECT_EQ(format(tfMsgResult, &bad, nullptr, &rc), "unknown ZPX value format");
    EXPECT_EQ(rc, 1);
}

TEST_F(ZpxTclBindings, SymbolReplies)
{
    ZPX_MSG_SYMBOL_DESC s{};
    s.symbol.name = const_cast<char *>("ghost");
    EXPECT_EQ(format(tfSymDesc, &s), "");
    s.symbol.value = 0x1234;
    s.symbol.type = 5;
    EXPECT_EQ(format(tfSymDesc, &s), "ghost 0x1234 0x5 0 0 \"\"");
    s.symbol.moduleName = const_cast<char *>("mod.o");
    s.symbol.group = 3;
    EXPECT_EQ(format(tfSymDesc, &s), "ghost 0x1234 0x5 0 3 mod.o");
}

TEST_F(ZpxTclBindings, GopherTapeInTargetByteOrder)
{
    ZPX_CONN little = nullptr;
    ASSERT_EQ(zpxInitialize(&little), 0);
    zpxTclEndianRemember(little, 1);
    unsigned char tape[] = {0, 0, 0, 1, 0, 1, 'h', 'i', 0, 2, 0x12, 0x34, 3, 0x7f, 9};
    ZPX_MSG_GOPHER_TAPE t{};
    t.tape.len = sizeof tape;
    t.tape.data = reinterpret_cast<char *>(tape);
    EXPECT_EQ(format(tfGTape, &t), "0x100 hi 0x1234 0x7f");
    EXPECT_EQ(format(tfGTape, &t, little), "0x10000 hi 0x3412 0x7f");

    // Doubles: tag 5 right behind the tag; tag 6 inside 10 bytes, 2 bytes
    // later on a little-endian target. A truncated item ends the listing.
    unsigned char be[] = {5, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0, 6, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xaa, 0xbb, 0};
    t.tape.len = sizeof be;
    t.tape.data = reinterpret_cast<char *>(be);
    EXPECT_EQ(format(tfGTape, &t), "1.5 2");
    unsigned char le[] = {6, 0xaa, 0xbb, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f, 4, 0, 0, 0x80};
    t.tape.len = sizeof le;
    t.tape.data = reinterpret_cast<char *>(le);
    EXPECT_EQ(format(tfGTape, &t, little), "1.5");
    zpxTerminate(little);
}

TEST_F(ZpxTclBindings, EventListsAndPoints)
{
    ZPX_EVENT_NODE second{{const_cast<char *>("CTX_EXIT 0x2"), 0, nullptr}, nullptr};
    ZPX_EVENT_NODE first{{const_cast<char *>("CTX_START 0x1"), 0, nullptr}, nullptr};
    ZPX_MSG_EVENT_LIST l{};
    l.pEventList = &first;
    EXPECT_EQ(format(tfEvtList, &l), "{CTX_START 0x1}");
    first.pNext = &second;
    EXPECT_EQ(format(tfEvtList, &l), "{{CTX_START 0x1} {CTX_EXIT 0x2}}");
    l.pEventList = nullptr;
    EXPECT_EQ(format(tfEvtList, &l), "");

    uint32_t args[2] = {0x100, 0x104};
    ZPX_EVTPT_INFO info{};
    info.evtpt.event = {3, 2, args};
    info.evtpt.context = {3, 0x20};
    info.evtpt.action = {4, 0, 0, 0};
    info.toolId = 0x1001;
    info.evtptNum = 7;
    ZPX_MSG_EVTPT_LIST_2 pts{};
    pts.nEvtpt = 1;
    pts.pEvtptInfo = &info;
    std::string line = format(tfEvtPtL_2, &pts);
    EXPECT_EQ(line, "{{ZPX_EVENT_TEXT_ACCESS 0x100 0x104} {CONTEXT_TASK 0x20} {ACTION_STOP 0} 0x1001 7}");
    Tcl_Obj *o = Tcl_NewStringObj(line.c_str(), -1);
    int n = 0;
    Tcl_IncrRefCount(o);
    ASSERT_EQ(Tcl_ListObjLength(interp, o, &n), TCL_OK);
    Tcl_DecrRefCount(o);
    EXPECT_EQ(n, 1);
}

TEST_F(ZpxTclBindings, MemoryRepliesBecomeBlocks)
{
    ZPX_CONN little = nullptr;
    ASSERT_EQ(zpxInitialize(&little), 0);
    zpxTclEndianRemember(little, 1);
    char bytes[4] = {1, 2, 3, 4};
    ZPX_MSG_MEM_COPY_DESC r{};
    r.source = bytes;
    r.numBytes = 4;
    std::string name = format(tfMemCopy, &r, little);
    Tcl_SetVar(interp, "b", name.c_str(), 0);
    EXPECT_EQ(eval("memBlockGet -l $b"), "0x04030201 ");
    EXPECT_EQ(eval("memBlockInfo $b"), "4 4 L 0x00");
    r.numBytes = 0;
    int rc;
    EXPECT_EQ(format(tfMemCopy, &r, little, &rc), "unable to create Tcl memory block");
    EXPECT_EQ(rc, 1);
    zpxTerminate(little);
}

}  // namespace

namespace {

struct BusyLog {
    std::vector<int> calls;
};

void busyRecord(ClientData cd, int busy)
{
    static_cast<BusyLog *>(cd)->calls.push_back(busy);
}

// Programs that attach connections themselves hand them to the interpreter;
// every request then runs between the busy call-back's 1 and 0, even when
// it fails.
TEST_F(ZpxTclBindings, GrantedHandlesAndBusyCallBack)
{
    HZPX a = nullptr, b = nullptr;
    ASSERT_EQ(zpxInitialize(&a), 0);
    ASSERT_EQ(zpxInitialize(&b), 0);
    const char *na = zpxTclHandleGrant(interp, a);
    ASSERT_NE(na, nullptr);
    std::string nameA = na;
    std::string nameB = zpxTclHandleGrant(interp, b);
    EXPECT_NE(nameA, nameB);
    EXPECT_EQ(zpxTclHandle(interp, nullptr), b);
    EXPECT_EQ(zpxTclHandle(interp, nameA.c_str()), a);
    EXPECT_EQ(eval("zpxHandle"), nameB + " " + nameA);

    BusyLog log;
    zpxTclBusyFuncSet(interp, busyRecord, &log);
    EXPECT_EQ(Tcl_Eval(interp, "zpxTsInfoGet"), TCL_ERROR);
    EXPECT_EQ(result().rfind("ZPX Error 0x", 0), 0u) << result();
    EXPECT_EQ(log.calls, (std::vector<int>{1, 0}));
    // A parser error sends nothing, so the call-back is not told.
    EXPECT_EQ(Tcl_Eval(interp, "zpxMemRead 1"), TCL_ERROR);
    EXPECT_EQ(log.calls.size(), 2u);

    EXPECT_EQ(zpxTclHandleRevoke(interp, b), TCL_OK);
    EXPECT_EQ(zpxTclHandleRevoke(interp, b), TCL_ERROR);
    EXPECT_EQ(result(), "could not find handle to unlink");
    EXPECT_EQ(eval("zpxHandle"), nameA);
    EXPECT_EQ(zpxTclHandleRevoke(interp, a), TCL_OK);
    zpxTerminate(a);
    zpxTerminate(b);
}

}  // namespace

namespace {

// The shapes scripts parse: server information with its tool lines, module
// information with segments, VIO files, consoles, pool counters, events
// with data, and the enumerations' unknown values.
TEST_F(ZpxTclBindings, ReplyShapes)
{
    ZPX_TOOL_DESC t2{0x1002, const_cast<char *>("tarlo"), const_cast<char *>("-q x"), nullptr,
                     const_cast<char *>("ann"), 0, nullptr};
    ZPX_TOOL_DESC t1{0x1001, const_cast<char *>("zpxtcl"), nullptr, const_cast<char *>("2.0"),
                     const_cast<char *>("bob"), 0, &t2};
    ZPX_MSG_TS_INFO ts{};
    ts.tgtLink = {const_cast<char *>("ZDB Agent RPC"), 255, 0};
    ts.tgtInfo.agentInfo.agentVersion = const_cast<char *>("1.0");
    ZPX_RT_INFO &rt = ts.tgtInfo.rtInfo;
    rt.rtType = 1;
    rt.rtVersion = const_cast<char *>("5.3 sim");
    rt.cpuType = 21;
    rt.hasFpp = 1;
    rt.pageSize = 4096;
    rt.endian = 1234;
    rt.bspName = const_cast<char *>("bsp");
    rt.memBase = 0x100000;
    rt.memSize = 4096;
    rt.hostPoolBase = 0;
    rt.hostPoolSize = 16;
    ts.toolList = &t1;
    ts.version = const_cast<char *>("Celvane 0.1.0");
    ts.userName = const_cast<char *>("root");
    ts.lockMsg = const_cast<char *>("unreserved");
    EXPECT_EQ(format(tfTsInfo, &ts),
              "{ZDB Agent RPC} {255 0} {21 1 0 4096 1234}  {1 {5.3 sim}} bsp {} {0x100000 4096} "
              "{0 16} root {} {} unreserved 0 {Celvane 0.1.0} 1.0\n"
              "{0x1001 zpxtcl {} 2.0 bob}\n{0x1002 tarlo {-q x} {} ann}\n");

    OBJ_SEGMENT segs[2] = {{0, 0x400000, 0x64, 0, 0}, {0x10, 0x500000, 8, 0, 0}};
    ZPX_MSG_MODULE_INFO mi{};
    mi.moduleId = 0x101;
    mi.moduleName = const_cast<char *>("mod.o");
    mi.format = const_cast<char *>("elf");
    mi.loadFlag = 6;
    mi.nSegments = 2;
    mi.segment = segs;
    EXPECT_EQ(format(tfModInfo, &mi), "0x101 mod.o elf 0 0x6 {0 0x400000 0x64}  {0x10 0x500000 0x8} ");

    ZPX_VIO_FILE_DESC f2{const_cast<char *>("b c"), 4, 2, 0, 1, 1, 1, 0, nullptr};
    ZPX_VIO_FILE_DESC f1{const_cast<char *>("a"), 3, 0xffffffff, 0, 0, 0, 1, 7, &f2};
    ZPX_MSG_VIO_FILE_LIST vl{};
    vl.pVioFileList = &f1;
    EXPECT_EQ(format(tfVioFList, &vl), "{a 3 -1 0 0 0 1 7}\n{b c 4 2 0 1 1 1 0}");

    ZPX_MSG_CONSOLE_DESC cd{};
    cd.consDesc = {5, 6, 1234, const_cast<char *>("con 1"), const_cast<char *>(":0"), 0};
    EXPECT_EQ(format(tfConsD, &cd), "{con 1} :0 1234 5 6");

    ZPX_MSG_MEM_INFO pool{};
    pool.curBytesFree = 4000000000u;
    pool.biggestBlockSize = 7;
    EXPECT_EQ(format(tfMemInfo, &pool), "4000000000 0 0 0 0 0 0 0 0 7 0");

    uint32_t ids[3] = {0x100, 0x101, 0};
    ZPX_MSG_MODULE_LIST ml{};
    ml.numObjMod = 3;
    ml.modIdList = ids;
    EXPECT_EQ(format(tfModList, &ml), "0x100 0x101 0");

    char data[2] = {0x12, 0x34};
    ZPX_MSG_EVENT_DESC ev{};
    ev.eventDesc = {const_cast<char *>("USER x"), 2, data};
    std::string withData = format(tfEvent, &ev);
    ASSERT_EQ(withData.rfind("USER x mblk", 0), 0u) << withData;
    Tcl_SetVar(interp, "b", withData.substr(7).c_str(), 0);
    EXPECT_EQ(eval("memBlockGet -w $b"), "0x1234 ");

    ZPX_MSG_RESULT mode{};
    mode.val.value.v_uint32 = 5;
    EXPECT_EQ(format(tfAgentMode, &mode), "5?");
    mode.val.value.v_uint32 = 1;
    EXPECT_EQ(format(tfCtxStatus, &mode), "CONTEXT_SUSPENDED");

    LD_M_SECTION sec[3] = {{0, 0x300000, 0}, {0, 0x301000, 0}, {0, 0x302000, 0}};
    ZPX_SYMBOL u2{0, 0, const_cast<char *>("printf"), 0, 0, 0, 0, 0, nullptr, 0, nullptr};
    ZPX_SYMBOL u1{0, 0, const_cast<char *>("malloc"), 0, 0, 0, 0, 0, nullptr, 0, &u2};
    ZPX_MSG_LD_M_FILE_DESC ld{};
    ld.moduleId = 0x102;
    ld.nSections = 3;
    ld.section = sec;
    ld.undefSymList.pSymbol = &u1;
    EXPECT_EQ(format(tfLdMFile, &ld), "0x102 0x300000 0x301000 0x302000\nmalloc\nprintf");
}

}  // namespace
