// The record routines: round trips of records with strings, buffers,
// arrays, chains, unions and optional parts; truncated and hostile input;
// the procedure table, the error names and keys.
#include "zpxapi.h"
#include "zpxInternal.h"

#include <gtest/gtest.h>

#include "celvane/testsupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer holds 65536 bytes, so a record whose wire form is longer cannot go through here. A
// routine that fails is recorded as a test failure but does not stop the call, and the bytes
// written so far are returned, cut to the stream's position.
template <typename T>
std::vector<char> encode(bool_t (*rtn)(XDR *, T *), T *rec)
{
    std::vector<char> buf(1 << 16);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    EXPECT_TRUE(rtn(&x, rec));
    buf.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return buf;
}

// `buf` is taken by value because xdrmem_create wants a writable pointer. That copy ends with the
// call, so the record must not keep pointers into it; what the routine allocated stays with the
// caller until `release`.
template <typename T>
bool decode(bool_t (*rtn)(XDR *, T *), std::vector<char> buf, T *rec)
{
    // XDR routines take a null pointer as the request to allocate, and after a failure the zeros
    // mark the parts never reached. The old contents are overwritten, so a record that still owns
    // memory has to be released before it is decoded into again.
    memset(rec, 0, sizeof *rec);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_DECODE);
    bool ok = rtn(&x, rec);
    xdr_destroy(&x);
    return ok;
}

// xdr_free runs the same routine once more with x_op set to XDR_FREE. It frees what the record
// points to, not the record itself, which is a local variable in these tests.
template <typename T>
void release(bool_t (*rtn)(XDR *, T *), T *rec)
{
    xdr_free(reinterpret_cast<xdrproc_t>(rtn), reinterpret_cast<char *>(rec));
}

// Every shorter prefix of an encoded record must fail to decode, and what
// was decoded up to the failure must still be releasable.
template <typename T>
void expectPrefixesFail(bool_t (*rtn)(XDR *, T *), const std::vector<char> &full)
{
    // XDR data comes in units of 4 bytes, so the cuts fall between units. The empty prefix is
    // tried as well, the full length is not.
    for (size_t n = 0; n < full.size(); n += 4) {
        std::vector<char> cut(full.begin(), full.begin() + long(n));
        T rec;
        EXPECT_FALSE(decode(rtn, cut, &rec)) << "prefix of " << n << " bytes decoded";
        // Works on a half-filled record only because `decode` zeroed it first: pointers not
        // reached are null.
        release(rtn, &rec);
    }
}

TEST(ZpxXdr, TargetServerInfoWithToolChainAndRegions)
{
    // The chain is built from its end, as t1 needs the address of t2. Each tool leaves other
    // strings null, so present and absent strings alternate within one node.
    ZPX_MEM_REGION regions[2] = {{0x1000, 0x100, 1}, {0x8000, 0x200, 2}};
    ZPX_TOOL_DESC t2{2, const_cast<char *>("shell"), nullptr, nullptr, const_cast<char *>("bob"), 0, nullptr};
    ZPX_TOOL_DESC t1{1, const_cast<char *>("browser"), const_cast<char *>("-x"), nullptr, nullptr, 0, &t2};
    ZPX_MSG_TS_INFO in{};
    in.zpxCore = {5, 0, ZPX_PROT_VERSION};
    in.tgtLink = {const_cast<char *>("udp"), 255, 9600};
    in.tgtInfo.agentInfo = {const_cast<char *>("agent 2.0"), 1500, AGENT_MODE_TASK};
    in.tgtInfo.rtInfo.endian = 4321;
    in.tgtInfo.rtInfo.numRegions = 2;
    in.tgtInfo.rtInfo.memRegion = regions;
    in.toolList = &t1;
    in.version = const_cast<char *>("Celvane 0.1");
    in.lockMsg = nullptr;

    auto wire = encode(xdr_ZPX_MSG_TS_INFO, &in);
    ZPX_MSG_TS_INFO out;
    ASSERT_TRUE(decode(xdr_ZPX_MSG_TS_INFO, wire, &out));
    EXPECT_EQ(out.zpxCore.objId, 5u);
    EXPECT_STREQ(out.tgtLink.name, "udp");
    EXPECT_EQ(out.tgtLink.speed, 9600u);
    EXPECT_STREQ(out.tgtInfo.agentInfo.agentVersion, "agent 2.0");
    EXPECT_EQ(out.tgtInfo.rtInfo.endian, 4321u);
    ASSERT_EQ(out.tgtInfo.rtInfo.numRegions, 2u);
    // The second element is checked because it shows that the routine steps by the size of a whole
    // region.
    EXPECT_EQ(out.tgtInfo.rtInfo.memRegion[1].baseAddr, 0x8000u);
    ASSERT_NE(out.toolList, nullptr);
    EXPECT_STREQ(out.toolList->toolName, "browser");
    EXPECT_STREQ(out.toolList->toolArgv, "-x");
    EXPECT_EQ(out.toolList->toolVersion, nullptr);   // absent stays absent
    ASSERT_NE(out.toolList->next, nullptr);
    EXPECT_STREQ(out.toolList->next->userName, "bob");
    EXPECT_EQ(out.toolList->next->next, nullptr);
    EXPECT_EQ(out.lockMsg, nullptr);
    release(xdr_ZPX_MSG_TS_INFO, &out);
    // Freeing also resets the pointer, so a second release would find nothing left to free.
    EXPECT_EQ(out.toolList, nullptr);
    expectPrefixesFail(xdr_ZPX_MSG_TS_INFO, wire);
}

TEST(ZpxXdr, ValuesKeepTheirTypes)
{
    // The tag stands both beside the value and inside it; the outer one is what the decoded tag is
    // compared with and what a failure prints.
    struct Case {
        uint32_t type;
        ZPX_VALUE v;
    } cases[] = {
        {V_INT8, {V_INT8, {.v_int8 = -5}}},
        {V_INT16, {V_INT16, {.v_int16 = -30000}}},
        {V_UINT32, {V_UINT32, {.v_uint32 = 0xfffffffeu}}},
        {V_DOUBLE, {V_DOUBLE, {.v_double = 3.141592653589793}}},
        {V_TGT_ADDR, {V_TGT_ADDR, {.v_tgt_addr = 0x80001234u}}},
        {V_PVOID, {V_PVOID, {.v_raw = 0x123456789abcdef0ull}}},
    };
    for (auto &c : cases) {
        // Nothing is released in this loop, since these values lie in the union itself and own no
        // memory.
        ZPX_MSG_PARAM in{};
        in.param = c.v;
        ZPX_MSG_PARAM out;
        ASSERT_TRUE(decode(xdr_ZPX_MSG_PARAM, encode(xdr_ZPX_MSG_PARAM, &in), &out)) << c.type;
        EXPECT_EQ(out.param.valueType, c.type);
        // The comparison spans the whole union and not just the member in use, so a narrow value
        // such as the V_INT8 -5 must also leave the remaining bytes as they are in the source.
        EXPECT_EQ(memcmp(&out.param.value, &c.v.value, sizeof c.v.value), 0) << c.type;
    }
    // A string is tested apart from the table: its union member is a pointer, and the decoded copy
    // has another address, so the text has to be compared and the copy released.
    ZPX_MSG_PARAM in{}, out;
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>("it's \"quoted\"");
    ASSERT_TRUE(decode(xdr_ZPX_MSG_PARAM, encode(xdr_ZPX_MSG_PARAM, &in), &out));
    EXPECT_STREQ(out.param.value.v_pchar, "it's \"quoted\"");
    release(xdr_ZPX_MSG_PARAM, &out);
}

TEST(ZpxXdr, MemoryWriteDecodersOwnership)
{
    char data[5] = {1, 2, 3, 4, 5};
    ZPX_MSG_MEM_COPY_DESC in{};
    in.source = data;
    in.destination = 0x4000;
    in.numBytes = 5;
    auto wire = encode(xdr_ZPX_MSG_MEM_COPY_DESC, &in);

    // Both records are decoded from the same bytes and must look alike; the two routines differ
    // only in what happens to `source` when the record is released.
    ZPX_MSG_MEM_COPY_DESC plain, alloc;
    ASSERT_TRUE(decode(xdr_ZPX_MSG_MEM_COPY_DESC, wire, &plain));
    ASSERT_TRUE(decode(xdr_MEM_COPY_ALLOC, wire, &alloc));
    for (auto *r : {&plain, &alloc}) {
        EXPECT_EQ(r->numBytes, 5u);
        EXPECT_EQ(r->destination, 0x4000u);
        ASSERT_NE(r->source, nullptr);
        EXPECT_EQ(memcmp(r->source, data, 5), 0);
    }
    release(xdr_ZPX_MSG_MEM_COPY_DESC, &plain);
    EXPECT_EQ(plain.source, nullptr);
    // the allocating decoder's buffer belongs to the handler, not to XDR_FREE
    char *kept = alloc.source;
    release(xdr_MEM_COPY_ALLOC, &alloc);
    EXPECT_EQ(alloc.source, kept);
    // The buffer is returned with free(), so the allocating decoder has to obtain it from malloc
    // or a relative of it.
    free(kept);

    // a count without its bytes (a read naming its size) sends zeros: a
    // decoded record always holds the bytes its count announces
    ZPX_MSG_VIO_COPY_DESC rd{};
    rd.channel = 3;
    rd.maxBytes = 5000;   // more than one block of zeros, not a multiple of 4
    ZPX_MSG_VIO_COPY_DESC got;
    ASSERT_TRUE(decode(xdr_ZPX_MSG_VIO_COPY_DESC, encode(xdr_ZPX_MSG_VIO_COPY_DESC, &rd), &got));
    EXPECT_EQ(got.channel, 3u);
    ASSERT_EQ(got.maxBytes, 5000u);
    ASSERT_NE(got.baseAddr, nullptr);
    // Compared as strings of explicit length, because a C string comparison would stop at the
    // first zero byte.
    EXPECT_EQ(std::string(got.baseAddr, 5000), std::string(5000, '\0'));
    release(xdr_ZPX_MSG_VIO_COPY_DESC, &got);
}

TEST(ZpxXdr, SymbolMatchUnionAndServiceOptionals)
{
    ZPX_MSG_SYM_MATCH_DESC in{};
    in.stringToMatch = const_cast<char *>("^main");
    // byModuleName selects the member of `module` that is sent: the name when TRUE, the number
    // when FALSE. Flag and member have to change together, or the encoder would take a number such
    // as 77 for a string pointer.
    in.byModuleName = TRUE;
    in.module.moduleName = const_cast<char *>("app.o");
    in.giveMeNext = TRUE;
    ZPX_MSG_SYM_MATCH_DESC out;
    ASSERT_TRUE(decode(xdr_ZPX_MSG_SYM_MATCH_DESC, encode(xdr_ZPX_MSG_SYM_MATCH_DESC, &in), &out));
    EXPECT_STREQ(out.module.moduleName, "app.o");
    EXPECT_EQ(out.giveMeNext, 1u);
    // Has to come before `out` is used again, since `decode` clears it and the name would be lost.
    // The free pass reads the decoded byModuleName to learn that there is a string to free.
    release(xdr_ZPX_MSG_SYM_MATCH_DESC, &out);

    in.byModuleName = FALSE;
    in.module.moduleId = 77;
    ASSERT_TRUE(decode(xdr_ZPX_MSG_SYM_MATCH_DESC, encode(xdr_ZPX_MSG_SYM_MATCH_DESC, &in), &out));
    EXPECT_EQ(out.module.moduleId, 77u);
    release(xdr_ZPX_MSG_SYM_MATCH_DESC, &out);

    ZPX_ZDB_SERVICE_DESC zdb{9, const_cast<char *>("svc"), nullptr, const_cast<char *>("init")};
    ZPX_MSG_SERVICE_DESC sin{}, sout;
    // Only one of the two optional descriptions is set; the other stays null from the initializer
    // and must come back null.
    sin.pZdbSvcDesc = &zdb;
    auto wire = encode(xdr_ZPX_MSG_SERVICE_DESC, &sin);
    ASSERT_TRUE(decode(xdr_ZPX_MSG_SERVICE_DESC, wire, &sout));
    EXPECT_EQ(sout.pZpxSvcDesc, nullptr);
    ASSERT_NE(sout.pZdbSvcDesc, nullptr);
    EXPECT_EQ(sout.pZdbSvcDesc->rpcNum, 9u);
    EXPECT_STREQ(sout.pZdbSvcDesc->initRtnName, "init");
    release(xdr_ZPX_MSG_SERVICE_DESC, &sout);
    EXPECT_EQ(sout.pZdbSvcDesc, nullptr);
    expectPrefixesFail(xdr_ZPX_MSG_SERVICE_DESC, wire);
}

TEST(ZpxXdr, LongChainsDecodeWithoutRecursion)
{
    // a symbol list far longer than a recursive decoder's stack would take
    const int n = 200000;
    // The vector gets its full size at once, so the addresses stored in the `next` fields stay
    // valid.
    std::vector<ZPX_SYMBOL> syms(n);
    for (int i = 0; i < n; i++) {
        syms[i] = {};
        syms[i].value = uint32_t(i);
        syms[i].next = i + 1 < n ? &syms[i + 1] : nullptr;
    }
    ZPX_MSG_SYM_LIST in{};
    in.symList.pSymbol = &syms[0];
    // `encode` has room for 65536 bytes only, so this test brings its own buffer: 200000 symbols
    // at 64 bytes each make 12.8 million bytes, later cut to what was written.
    std::vector<char> buf(size_t(n) * 64);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    ASSERT_TRUE(xdr_ZPX_MSG_SYM_LIST(&x, &in));
    buf.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    ZPX_MSG_SYM_LIST out;
    ASSERT_TRUE(decode(xdr_ZPX_MSG_SYM_LIST, buf, &out));
    int count = 0;
    // Each value is the symbol's index, so the walk proves the order of the chain as well as its
    // length.
    for (ZPX_SYMBOL *s = out.symList.pSymbol; s; s = s->next)
        EXPECT_EQ(s->value, uint32_t(count++));
    EXPECT_EQ(count, n);
    // Frees the decoded copy alone; the source symbols belong to the vector.
    zpxSymListFree(&out.symList);
    EXPECT_EQ(out.symList.pSymbol, nullptr);
}

TEST(ZpxXdr, HostileCountsAreRefused)
{
    // core, then a buffer count far above the limit and no bytes
    struct Case {
        const char *what;
        // The first three words are the core. The counts are also awkward in 32-bit arithmetic:
        // 0x7fffffff rounded up to a multiple of 4 is 0x80000000, negative as an int, and
        // 0x40000000 elements of 4 bytes make 2^32, which wraps to 0.
        std::vector<uint32_t> words;
        ZPX_XDR_RTN rtn;
    } cases[] = {
        {"string length", {0, 0, 0, 1, 0x7fffffff}, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_EVENT_REG_DESC)},
        {"buffer count", {0, 0, 0, 0xfffffff0, 0}, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_MEM_COPY_DESC)},
        {"array count", {0, 0, 0, 0x40000000}, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_MODULE_LIST)},
    };
    for (auto &c : cases) {
        std::vector<char> buf(c.words.size() * 4);
        for (size_t i = 0; i < c.words.size(); i++) {
            // XDR words are big-endian, whatever the byte order of the host.
            uint32_t be = htonl(c.words[i]);
            memcpy(&buf[i * 4], &be, 4);
        }
        // One raw area serves the different record types, so it needs the size and alignment of
        // any of them. It starts as zeros for the same reason as in `decode`.
        alignas(16) unsigned char rec[ZPX_MSG_AREA_SIZE] = {};
        XDR x;
        xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_DECODE);
        EXPECT_FALSE(c.rtn(&x, rec)) << c.what;
        xdr_destroy(&x);
        // A refused record is released too: the free pass must cope with a record whose contents
        // were never read.
        xdr_free(reinterpret_cast<xdrproc_t>(c.rtn), reinterpret_cast<char *>(rec));
    }
}

TEST(ZpxTables, ProceduresAndErrorNames)
{
    // The exact size is fixed here, so adding or removing a procedure means changing this number
    // as well.
    EXPECT_EQ(zpxProcTableSize, 75);
    struct {
        uint32_t n;
        const char *name;
    } procs[] = {{1, "ZPX_TOOL_ATTACH"},       {20, "ZPX_EVENTPOINT_ADD (V1)"},
                 {70, "ZPX_OBJ_MODULE_LOAD (V1)"}, {122, "ZPX_COMMAND_SEND"},
                 {80, "ZPX_SYM_TBL_CREATE"},    {121, "ZPX_OBJ_RESTART"},
                 {204, "ZPX_INFO_Q_GET"},       {123, "ZPX_ERR_TEXT_GET"},
                 {124, "NOT_FOUND"},
                 {9, "NOT_FOUND"}};
    for (auto &p : procs)
        EXPECT_STREQ(zpxProcName(p.n), p.name) << p.n;
    // Procedure 32 uses the allocating decoder, so its handler receives a buffer that it has to
    // free itself.
    EXPECT_EQ(zpxProcDescGet(32)->xdrIn, reinterpret_cast<ZPX_XDR_RTN>(xdr_MEM_COPY_ALLOC));
    EXPECT_EQ(zpxProcDescGet(80), nullptr);   // named, not served

    struct {
        uint32_t code;
        const char *name;
    } errs[] = {{0x10001, "ZPX_ERR_SVR_TARGET_NOT_ATTACHED"},
                {0x10014, "ZPX_ERR_SVR_NOT_ENOUGH_MEMORY"},
                {0x10020, "ZPX_ERR_REGISTRY_NAME_CLASH"},
                {0x1002f, "ZPX_ERR_LOADER_NULL_SIZE_OBJ_MODULE"},
                {0x100dd, "ZPX_ERR_AGENT_CONNECTION_BUSY"},
                {0x10136, "ZPX_ERR_API_REGISTRY_UNREACHABLE"},
                {0x1019d, "ZPX_ERR_EXCHANGE_NO_TRANSPORT"},
                {10, "RPC_PROCUNAVAIL"},
                {17, "RPC_UNKNOWNPROTO"},
                {0x1ffff, "ZPX_ERR_LAST"}};
    for (auto &e : errs)
        EXPECT_STREQ(zpxErrName(e.code), e.name) << std::hex << e.code;
    // Several of these lie right beside known codes, 16 before 17 and 0x10013 before 0x10014, so a
    // lookup that settles for the nearest entry fails here.
    for (uint32_t none : {0u, 16u, 0x10013u, 0x1002eu, 0x1006eu, 0x10138u})
        EXPECT_EQ(zpxErrName(none), nullptr) << std::hex << none;
    // Strictly rising codes rule out duplicates as well as entries added out of order.
    for (int i = 1; i < zpxErrNameTableSize; i++)
        EXPECT_LT(zpxErrNameTable[i - 1].code, zpxErrNameTable[i].code);
    EXPECT_STREQ(zpxErrCodeMsg(0x10015), "ZPX_ERR_SVR_ACCESS_DENIED");
    // zpxErrName answers null for this code; zpxErrCodeMsg puts the number into a text instead, so
    // its caller still has something to print.
    EXPECT_STREQ(zpxErrCodeMsg(0x1006e), "ZPX Error 0x1006e");
}

TEST(ZpxKeys, SplitAndFormat)
{
    char key[256];
    // The numbers are written in decimal, so program 0x22000000 becomes 570425344. The protocol is
    // no argument; the formatter supplies "tcp" itself.
    ASSERT_EQ(zpxRpcKeyFormat(key, sizeof key, "host1", "10.1.2.3", 0x22000000, 1, 2340), 0);
    EXPECT_STREQ(key, "rpc/host1/10.1.2.3/570425344/1/tcp/2340");
    ZPX_RPC_KEY_PARTS p;
    ASSERT_EQ(zpxRpcKeySplit(key, &p), 0);
    EXPECT_STREQ(p.host, "host1");
    EXPECT_STREQ(p.address, "10.1.2.3");
    EXPECT_EQ(p.program, 0x22000000u);
    EXPECT_EQ(p.version, 1u);
    EXPECT_STREQ(p.protocol, "tcp");
    EXPECT_EQ(p.port, 2340u);
    // In turn: nothing at all, too few parts, no port, a program that is no number, a wrong first
    // part, an empty host, a port above 65535 and one part too many.
    for (const char *bad : {"", "rpc", "rpc/h/a/1/1/tcp", "rpc/h/a/x/1/tcp/1", "xyz/h/a/1/1/tcp/1",
                            "rpc//a/1/1/tcp/1", "rpc/h/a/1/1/tcp/70000", "rpc/h/a/1/1/tcp/1/extra"})
        EXPECT_NE(zpxRpcKeySplit(bad, &p), 0) << bad;
    // An overlong host has to be refused, not shortened, because a shortened name would denote
    // another host.
    std::string longHost(300, 'h');
    EXPECT_NE(zpxRpcKeySplit(("rpc/" + longHost + "/a/1/1/tcp/1").c_str(), &p), 0);
}

}  // namespace

namespace {

// Holds the latest handle and code only, while `calls` counts, so a test can tell one call from
// several.
struct Seen {
    HZPX h = nullptr;
    uint32_t code = 0;
    int calls = 0;
};

// `arg` is the pointer given at registration, so the `Seen` behind it must outlive the
// registration.
void recordError(HZPX h, uint32_t code, void *arg)
{
    auto *s = static_cast<Seen *>(arg);
    s->h = h;
    s->code = code;
    s->calls++;
}

TEST(ZpxClient, ErrorDispatchHandlersAndResults)
{
    HZPX h;
    ASSERT_EQ(zpxInitialize(&h), 0);
    Seen seen;
    // Registration names no handle; the handler learns from its first argument which one the error
    // belongs to.
    ASSERT_EQ(zpxErrHandlerAdd(recordError, &seen), 0);
    EXPECT_EQ(zpxErrDispatch(h, ZPX_ERR_SVR_ACCESS_DENIED), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.h, h);
    EXPECT_EQ(seen.code, uint32_t(ZPX_ERR_SVR_ACCESS_DENIED));
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_ACCESS_DENIED));
    EXPECT_STREQ(zpxErrMsgGet(h), "ZPX_ERR_SVR_ACCESS_DENIED");
    // A handler is removed by the same function and argument it was added with. The second removal
    // fails because the pair is gone.
    EXPECT_EQ(zpxErrHandlerRemove(recordError, &seen), 0);
    EXPECT_NE(zpxErrHandlerRemove(recordError, &seen), 0);
    // Without a handler the code is still stored in the handle: the message changes while the call
    // count stays at 1.
    zpxErrDispatch(h, 2);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_STREQ(zpxErrMsgGet(h), "RPC_CANTDECODERES");

    // A stack variable never came from the library, so zpxResultFree has to refuse it without
    // freeing it.
    int notOurs = 0;
    EXPECT_NE(zpxResultFree(h, &notOurs), 0);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_API_INVALID_ARG));
    // A handle that was initialized but never attached has no exchange and no target name, and
    // detaching it is an error of its own.
    EXPECT_EQ(zpxExchangeHandleGet(h), nullptr);
    EXPECT_EQ(zpxTargetNameGet(h), nullptr);
    EXPECT_NE(zpxToolDetach(h), 0);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_API_NOT_CONNECTED));
    zpxTerminate(h);
}

TEST(ZpxClient, NoRegistryAnswers)
{
    int port = celvane::test::freeTcpPort();   // nobody listens there
    setenv("ZORVAN_REGISTRY", "127.0.0.1", 1);
    setenv("ZORVAN_REGISTRY_PORT", std::to_string(port).c_str(), 1);
    // The port follows the environment at the time of the call: it answers the new value here and
    // the fallback after the later setenv.
    EXPECT_EQ(zpxRegistryPort(), port);
    EXPECT_EQ(zpxProbe(nullptr), 0);
    HZPX h;
    ASSERT_EQ(zpxInitialize(&h), 0);
    EXPECT_NE(zpxToolAttach(h, "anything", "tool"), 0);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_API_REGISTRY_UNREACHABLE));
    // A null list is the only sign of failure in the return value; the reason has to be fetched
    // from the handle.
    EXPECT_EQ(zpxInfoQ(h, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_API_REGISTRY_UNREACHABLE));
    zpxTerminate(h);
    // a port outside the range falls back to the fixed one
    setenv("ZORVAN_REGISTRY_PORT", "99999", 1);
    EXPECT_EQ(zpxRegistryPort(), ZPXREGD_PORT);
    // With a null handle there is nowhere to store the error, so it comes through errno, which
    // must be read before another call changes it.
    EXPECT_NE(zpxExchange(nullptr, ZPX_TOOL_DETACH, nullptr, nullptr), 0);
    EXPECT_EQ(errno, ZPX_ERR_EXCHANGE_INVALID_HANDLE);
    uint32_t err = 0;
    // No handle exists yet here either, so the reason comes back through the pointer. The key is
    // refused because it ends before its port.
    EXPECT_EQ(zpxExchangeCreate("rpc/h/1.2.3.4/1/1/tcp", &err), nullptr);
    EXPECT_EQ(err, uint32_t(ZPX_ERR_EXCHANGE_BAD_KEY));
}

}  // namespace

namespace {

// Big-endian words and raw bytes, written by hand from the record layouts
// (fields in order, a count before its contents, strings as a presence
// word and an XDR string, chains as (TRUE, node) pairs ended by FALSE).
struct Bytes {
    std::vector<char> b;
    // Returning the object lets a record be written as one chain of calls in wire order. The value
    // 0x110000 becomes the bytes 00 11 00 00.
    Bytes &w(uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(char((v >> s) & 0xff));
        return *this;
    }
    // The padding is worked out from the total size, which is right because each earlier piece
    // ended on a multiple of 4. "ABCDE" takes 8 bytes, three of them zeros.
    Bytes &text(const char *t, size_t n)   // n bytes padded to a multiple of 4
    {
        b.insert(b.end(), t, t + n);
        while (b.size() % 4)
            b.push_back(0);
        return *this;
    }
    // "hi" gives the words 1 and 2, then 'h', 'i' and two zeros: 12 bytes.
    Bytes &str(const char *s) { return w(1).w(uint32_t(strlen(s))).text(s, strlen(s)); }
};

}  // namespace

// A round trip cannot notice an encoder and a decoder that share the same mistake in field order;
// fixed bytes can.
TEST(ZpxXdr, RecordsMatchHandWrittenBytes)
{
    ZPX_MSG_MEM_READ_DESC rd{};
    rd.zpxCore = {1, 2, 3};
    rd.source = 0x110000;
    rd.destination = 0x20;
    rd.numBytes = 4;
    EXPECT_EQ(encode(xdr_ZPX_MSG_MEM_READ_DESC, &rd),
              Bytes().w(1).w(2).w(3).w(0x110000).w(0x20).w(4).b);

    ZPX_MSG_MEM_COPY_DESC cp{};
    cp.source = const_cast<char *>("ABCDE");
    cp.numBytes = 5;
    cp.destination = 0x110004;
    // The destination follows the padded contents, although it was a plain field before them in
    // the read request above.
    std::vector<char> cpBytes = Bytes().w(0).w(0).w(0).w(5).text("ABCDE", 5).w(0x110004).b;
    EXPECT_EQ(encode(xdr_ZPX_MSG_MEM_COPY_DESC, &cp), cpBytes);
    ZPX_MSG_MEM_COPY_DESC back{};
    ASSERT_TRUE(decode(xdr_ZPX_MSG_MEM_COPY_DESC, cpBytes, &back));
    EXPECT_EQ(std::string(back.source, back.numBytes), "ABCDE");
    EXPECT_EQ(back.destination, 0x110004u);
    release(xdr_ZPX_MSG_MEM_COPY_DESC, &back);

    ZPX_MSG_PARAM text{}, number{};
    text.param.valueType = V_PCHAR;
    text.param.value.v_pchar = const_cast<char *>("hi");
    // The word after the core is the value's type, 8 for V_PCHAR here and 5 for V_UINT32 below,
    // and it decides how the rest is read.
    EXPECT_EQ(encode(xdr_ZPX_MSG_PARAM, &text), Bytes().w(0).w(0).w(0).w(8).str("hi").b);
    number.param.valueType = V_UINT32;
    number.param.value.v_uint32 = 7;
    EXPECT_EQ(encode(xdr_ZPX_MSG_PARAM, &number), Bytes().w(0).w(0).w(0).w(5).w(7).b);

    ZPX_MSG_TOOL_DESC tool{};
    tool.zpxCore.objId = 9;
    tool.toolDesc.id = 4;
    tool.toolDesc.toolName = const_cast<char *>("ab");
    tool.toolDesc.toolVersion = const_cast<char *>("1");
    // The zero between the two strings is the missing toolArgv. The last three stand for the
    // missing user name, a number left at zero and the end of the chain.
    EXPECT_EQ(encode(xdr_ZPX_MSG_TOOL_DESC, &tool),
              Bytes().w(9).w(0).w(0).w(4).str("ab").w(0).str("1").w(0).w(0).w(0).b);

    ZPX_VIO_FILE_DESC file{};
    file.name = const_cast<char *>("f");
    file.fd = 3;
    file.channel = 5;
    file.type = 1;
    file.mode = 2;
    ZPX_MSG_VIO_FILE_LIST list{};
    list.pVioFileList = &file;
    // The 1 after the core announces a node and the final 0 says that no other follows. The other
    // zeros are fields that `file` leaves unset.
    std::vector<char> listBytes =
        Bytes().w(0).w(0).w(0).w(1).str("f").w(3).w(5).w(0).w(1).w(2).w(0).w(0).w(0).b;
    EXPECT_EQ(encode(xdr_ZPX_MSG_VIO_FILE_LIST, &list), listBytes);
    ZPX_MSG_VIO_FILE_LIST listBack{};
    ASSERT_TRUE(decode(xdr_ZPX_MSG_VIO_FILE_LIST, listBytes, &listBack));
    ASSERT_NE(listBack.pVioFileList, nullptr);
    EXPECT_STREQ(listBack.pVioFileList->name, "f");
    EXPECT_EQ(listBack.pVioFileList->channel, 5u);
    EXPECT_EQ(listBack.pVioFileList->next, nullptr);
    release(xdr_ZPX_MSG_VIO_FILE_LIST, &listBack);
}

// A memory-read reply decoded straight into the caller's buffer: the bytes
// land in place, and a reply with more bytes than asked for fails to decode
// without writing past the room it was given.
TEST(ZpxXdr, MemoryReadReplyDecodesIntoTheCallersBuffer)
{
    // core {1, 0, 2}, count 5, "ABCDE" padded, destination 0x55
    std::vector<char> reply = Bytes().w(1).w(0).w(2).w(5).text("ABCDE", 5).w(0x55).b;
    char area[16];
    zpxi::MemReadInto into{};
    // `into` is rebuilt for each attempt and stays readable afterwards. The reply has 28 bytes: 12
    // of core, 4 of count, 8 of padded data and 4 of destination. A length of 18 therefore ends
    // two bytes into the data, and 24 just before the destination.
    auto readInto = [&](size_t length, char *at, uint32_t room) {
        into = {};
        into.rec.source = at;
        into.room = room;
        XDR x;
        xdrmem_create(&x, reply.data(), u_int(length), XDR_DECODE);
        bool ok = zpxi::xdrMemReadInto(&x, &into);
        xdr_destroy(&x);
        return ok;
    };
    memset(area, '.', sizeof area);
    ASSERT_TRUE(readInto(reply.size(), area + 4, 5));
    // The dots on both sides would show a stray write. The three padding bytes have to be consumed
    // without landing in the area, as only five bytes of room were given.
    EXPECT_EQ(std::string(area, sizeof area), "....ABCDE.......");
    EXPECT_EQ(into.rec.numBytes, 5u);
    EXPECT_EQ(into.rec.destination, 0x55u);
    EXPECT_EQ(into.rec.zpxCore.objId, 1u);
    release(zpxi::xdrMemReadInto, &into);   // nothing allocated, nothing freed

    memset(area, '.', sizeof area);
    EXPECT_FALSE(readInto(reply.size(), area + 4, 4));
    // With room for 4 and a count of 5, not even the bytes that would fit are copied: the count is
    // checked before the data is touched.
    EXPECT_EQ(std::string(area, sizeof area), "................");
    // a reply cut short (in its bytes, or before its destination) fails
    for (size_t cut : {size_t(18), size_t(24)})
        EXPECT_FALSE(readInto(cut, area, 5)) << cut;
}
