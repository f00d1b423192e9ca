// The back-end library without a target: trace log, calls without a link,
// the checksum and the wire form of the records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agentlink.h"
#include "celvane/testsupport.h"

using namespace celvane::test;

namespace {

uint32_t readWithoutLink()
{
    ZDB_MEM_READ_ARGS a{0x1000, 4, 0};
    ZDB_BYTES_REPLY r{};
    uint32_t st = zdbCall(ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r);
    xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
    return st;
}

TEST(BackendLog, TracesCallsWithFilterSizeLimitAndSafeOpen)
{
    TempDir d;
    EXPECT_EQ(bkendLogInit(nullptr, 0), OK);   // no file: nothing to do
    EXPECT_EQ(bkendLogInit("", 0), OK);

    // A symbolic link at the name is not followed.
    ASSERT_EQ(symlink(d.file("target").c_str(), d.file("link").c_str()), 0);
    EXPECT_EQ(bkendLogInit(d.file("link").c_str(), 0), ERROR);
    struct stat st;
    EXPECT_NE(stat(d.file("target").c_str(), &st), 0);

    std::string log = d.file("zdb.log");
    ASSERT_EQ(bkendLogInit(log.c_str(), 0, "MEM_READ"), OK);
    EXPECT_EQ(bkendLogInit(d.file("other.log").c_str(), 0), ERROR);
    EXPECT_EQ(errnoGet(), BKEND_ERR_LOG_IN_USE);
    EXPECT_EQ(readWithoutLink(), (uint32_t)ZDB_ERR_NO_CONNECTION);
    EXPECT_EQ(zdbCall(ZDB_MODE_GET, (xdrproc_t)(void (*)(void))xdr_void, nullptr,
                      (xdrproc_t)(void (*)(void))xdr_void, nullptr),
              (uint32_t)ZDB_ERR_NO_CONNECTION);
    bkendLogClose();
    std::string text = readFile(log);
    EXPECT_NE(text.find("ZDB_MEM_READ"), std::string::npos) << text;
    EXPECT_EQ(text.find("ZDB_MODE_GET"), std::string::npos) << "filtered out";
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // With a maximum size the file starts again instead of growing.
    ASSERT_EQ(bkendLogInit(log.c_str(), 300), OK);
    for (int i = 0; i < 50; i++)
        readWithoutLink();
    bkendLogClose();
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_LE(st.st_size, 300);
    EXPECT_GT(st.st_size, 0);
}

TEST(BackendLibrary, DsaRoutineAndLoadFailures)
{
    auto rtn = [](int) { return 0; };
    EXPECT_EQ(bkendDsaEnable(rtn), nullptr);
    EXPECT_EQ(bkendDsaGet(), (BKEND_DSA_RTN)rtn);
    EXPECT_EQ(bkendDsaEnable(nullptr), (BKEND_DSA_RTN)rtn);
    BKEND_DESC d;
    BKEND_LINK_DESC l;
    EXPECT_EQ(bkendInitialize("t", &d, &l), ERROR);   // nothing loaded
    EXPECT_EQ(bkendAttach("no-such-backend"), ERROR);
    EXPECT_EQ(errnoGet(), BKEND_ERR_CANT_OPEN_SHARED_FILE);
    EXPECT_EQ(bkendFlagGet(), nullptr);
    EXPECT_EQ(rpcCoreActive(), 0);
}

TEST(Protocol, ChecksumAndNames)
{
    const uint8_t rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(zdbChecksum(rfc, sizeof rfc), 0x220du);
    const uint8_t odd[] = {0x12, 0x34, 0x56};
    EXPECT_EQ(zdbChecksum(odd, 3), (~(0x1234u + 0x5600u)) & 0xffff);
    EXPECT_STREQ(zdbErrName(0x100ca), "ZPX_ERR_AGENT_MEM_ACCESS_ERROR");
    EXPECT_STREQ(zdbErrName(0x100de), "ZPX_ERR_AGENT_COMMUNICATION_ERROR");
    EXPECT_EQ(zdbErrName(0x100da), nullptr);
    EXPECT_STREQ(zdbProcName(ZDB_EVENT_GET), "ZDB_EVENT_GET");
    EXPECT_EQ(zdbCpuFamily(ZDB_CPU_THUMB), ZDB_FAMILY_ARM);
    EXPECT_EQ(zdbCpuFamily(ZDB_CPU_MIPS32), ZDB_FAMILY_MIPS);
    EXPECT_EQ(ZDB_XFER_MAX(1500), 1400u);
    EXPECT_EQ(ZDB_XFER_MAX(8192), 8096u);
}

// Encodes with one routine and decodes with the same: the wire form is a
// fixed sequence of words, so also check the word positions the
// documentation gives.
TEST(Protocol, TargetInfoAndEventsTravelFieldByField)
{
    ZDB_MEM_REGION regions[2] = {{0x100000, 0x400000, 7}, {0x500000, 0x84000, 0x13}};
    ZDB_TGT_INFO_REPLY in{};
    in.info = {(char *)"agent 1", 1500, 1, 1, (char *)"5.3", ZDB_CPU_PPC603, 0, 1, 4096,
               ZDB_ENDIAN_BIG, (char *)"bsp", nullptr, 0x100000, 0x400000, 2, regions,
               0x400000, 0x100000};
    char buf[1024];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ASSERT_TRUE(xdr_ZDB_TGT_INFO_REPLY(&x, &in));
    u_int len = XDR_GETPOS(&x);
    // status, "agent 1" (length word + 8 bytes), mtu ...
    EXPECT_EQ(ntohl(((uint32_t *)buf)[0]), 0u);
    EXPECT_EQ(ntohl(((uint32_t *)buf)[1]), 7u);
    EXPECT_EQ(ntohl(((uint32_t *)buf)[4]), 1500u);
    ZDB_TGT_INFO_REPLY out{};
    xdrmem_create(&x, buf, len, XDR_DECODE);
    ASSERT_TRUE(xdr_ZDB_TGT_INFO_REPLY(&x, &out));
    EXPECT_STREQ(out.info.agentVersion, "agent 1");
    EXPECT_STREQ(out.info.bootline, "");   // absent travels as empty
    EXPECT_EQ(out.info.numRegions, 2u);
    EXPECT_EQ(out.info.memRegion[1].attribute, 0x13u);
    EXPECT_EQ(out.info.hostPoolSize, 0x100000u);
    xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO_REPLY, (char *)&out);

    ZDB_EVENT ev[2] = {};
    ev[0].evtType = ZDB_EVT_CALL_RET;
    ev[0].callId = 9;
    ev[0].retValLo = 55;
    ev[1].evtType = ZDB_EVT_VIO_WRITE;
    ev[1].vioChannel = 4;
    ev[1].numBytes = 3;
    ev[1].data = (uint8_t *)"abc";
    ZDB_EVENT_GET_REPLY er{0, 5, 2, ev};
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ASSERT_TRUE(xdr_ZDB_EVENT_GET_REPLY(&x, &er));
    len = XDR_GETPOS(&x);
    ZDB_EVENT_GET_REPLY eo{};
    xdrmem_create(&x, buf, len, XDR_DECODE);
    ASSERT_TRUE(xdr_ZDB_EVENT_GET_REPLY(&x, &eo));
    ASSERT_EQ(eo.numEvents, 2u);
    EXPECT_EQ(eo.numPending, 5u);
    EXPECT_EQ(eo.events[0].retValLo, 55u);
    EXPECT_EQ(eo.events[1].vioChannel, 4u);
    EXPECT_EQ(std::string((char *)eo.events[1].data, eo.events[1].numBytes), "abc");
    xdr_free((xdrproc_t)xdr_ZDB_EVENT_GET_REPLY, (char *)&eo);

    // A buffer longer than any decoder accepts is refused, not allocated.
    uint32_t huge[2] = {0, htonl(ZDB_BYTES_MAX + 1)};
    ZDB_BYTES_REPLY br{};
    xdrmem_create(&x, (char *)huge, sizeof huge, XDR_DECODE);
    EXPECT_FALSE(xdr_ZDB_BYTES_REPLY(&x, &br));
    xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&br);
}

}  // namespace
