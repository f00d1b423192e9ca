// The request log walks the procedure table: every procedure the server
// serves is logged under its table name with a request and a reply printer
// of its own records, so that a procedure added to the table is logged with
// no edit of the logger. A few records are checked field by field against
// lines written out by hand.
#include "celvane/testsupport.h"

#include <brokd.h>
#include <zpxMsg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The logger's header names the server's command line.
extern "C" char **brokdArgvGet(void)
{
    static char prog[] = "brokd";
    static char *argv[] = {prog, nullptr};
    return argv;
}

namespace {

using celvane::test::TempDir;

struct Row {
    uint32_t number;
    const char *name, *request, *reply;
};
#define TEST_ROW(number, id, name, in, out, handler) {number, name, #in, #out},
const Row rows[] = {ZPX_PROC_TABLE(TEST_ROW)};
#undef TEST_ROW

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The title line a record's printer starts with: the records of a bare core
// and value print no title of their own, the allocating decoders' records
// print as the records they decode.
std::string titleOf(const std::string &record)
{
    if (record == "ZPX_MSG_RESULT" || record == "ZPX_MSG_PARAM" || record == "ZPX_MSG_EVENT_COUNT")
        return "ZPX_CORE";
    if (record == "MEM_COPY_ALLOC")
        return "ZPX_MSG_MEM_COPY_DESC";
    if (record == "MEM_WIDTH_COPY_ALLOC")
        return "ZPX_MSG_MEM_WIDTH_COPY_DESC";
    return record;
}

// The lines of one logged entry that follow its "In" or "Out" line, up to the
// next such line or entry.
std::vector<std::string> section(const std::string &entry, const std::string &head)
{
    std::vector<std::string> lines;
    std::istringstream in(entry);
    std::string line;
    bool on = false;
    while (std::getline(in, line)) {
        if (line.rfind("    In", 0) == 0 || line.rfind("    Out", 0) == 0) {
            on = line.rfind(head, 0) == 0;
            continue;
        }
        if (on && !line.empty())
            lines.push_back(line);
    }
    return lines;
}

class RequestLog : public ::testing::Test {
protected:
    TempDir dir;
    std::string file = dir.file("requests.log");
    void SetUp() override { ASSERT_EQ(zpxLogInit(file.c_str(), 0, "^no procedure has this name$"), 0); }
    void TearDown() override { zpxLogClose(); }
    // The entries of the log, split at their blank-line separators.
    std::vector<std::string> entries()
    {
        std::string text = slurp(file);
        std::vector<std::string> out;
        size_t at = text.find("\n\n\n");
        while (at != std::string::npos) {
            size_t next = text.find("\n\n\n", at + 3);
            out.push_back(text.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
            at = next;
        }
        return out;
    }
};

TEST_F(RequestLog, EveryProcedureOfTheTableIsLoggedByNameWithItsRecords)
{
    // zeroed records: no pointers to follow, every printer's plain path
    alignas(8) unsigned char area[ZPX_MSG_AREA_SIZE] = {};
    for (const Row &r : rows) {
        zpxLog(r.number, area, 1, 0, 7);
        zpxLog(r.number, area, 0, 0, 7);
    }
    std::vector<std::string> logged = entries();
    ASSERT_EQ(logged.size(), std::size(rows));
    for (size_t i = 0; i < logged.size(); i++) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.name);
        const std::string &e = logged[i];
        EXPECT_EQ(e.rfind(std::to_string(i) + "\t7    " + r.name + " ", 0), 0u) << e.substr(0, 80);
        std::vector<std::string> in = section(e, "    In"), out = section(e, "    Out");
        ASSERT_FALSE(in.empty());
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(in[0], "\t   " + titleOf(r.request));
        EXPECT_EQ(out[0], "\t   " + titleOf(r.reply));
        // every record holds its core, printed in full
        std::string objId = "\t" + std::string(titleOf(r.request) == "ZPX_CORE" ? 6 : 9, ' ') + "objId\t\t0x0";
        EXPECT_NE(std::find(in.begin(), in.end(), objId), in.end());
    }
    // The table has every procedure the protocol serves, once.
    EXPECT_EQ(std::size(rows), size_t(zpxProcTableSize));
}

TEST_F(RequestLog, RecordsPrintFieldByField)
{
    // A virtual-I/O read's reply is the copy record with the buffer's
    // address, never the bytes a peer sent (which need not end).
    char bytes[8] = {'n', 'o', ' ', 'e', 'n', 'd', '!', '!'};
    ZPX_MSG_VIO_COPY_DESC vio{};
    vio.channel = 3;
    vio.maxBytes = 8;
    vio.baseAddr = bytes;
    zpxLog(ZPX_VIO_READ, &vio, 0, 0, 1);
    // The request of an event list that asks for every event.
    ZPX_MSG_EVENT_COUNT all{};
    all.zpxCore.objId = 0x12;
    all.zpxCore.protVersion = 2;
    all.param.valueType = V_UINT32;
    all.param.value.v_uint32 = ZPX_ALL_EVENTS;
    zpxLog(ZPX_EVENT_LIST_GET, &all, 1, 0, 1);
    // A memory read and an eventpoint with its enumerations.
    ZPX_MSG_MEM_READ_DESC rd{};
    rd.zpxCore.objId = 1;
    rd.source = 0x200000;
    rd.destination = 0x55;
    rd.numBytes = 256;
    zpxLog(ZPX_MEM_READ, &rd, 1, 0, 1);
    ZPX_MSG_EVTPT_DESC_2 ev{};
    ev.evtpt.event.eventType = ZPX_EVENT_TEXT_ACCESS;
    ev.evtpt.context.contextType = CONTEXT_TASK;
    ev.evtpt.context.contextId = 0x8000;
    ev.evtpt.action.actionType = ZPX_ACTION_NOTIFY | ZPX_ACTION_STOP;
    zpxLog(ZPX_EVENTPOINT_ADD, &ev, 1, 0, 1);

    std::string text = slurp(file);
    char addr[32];
    snprintf(addr, sizeof addr, "%#lx", (unsigned long)(uintptr_t)bytes);
    const std::string expected[] = {
        "    Out\tstatus\t\tOk\n"
        "\t   ZPX_MSG_VIO_COPY_DESC\n"
        "\t      ZPX_CORE\n"
        "\t         objId\t\t0x0\n"
        "\t         errCode\t\t0\n"
        "\t         protVersion\t0\n"
        "\t      channel\t\t3\n"
        "\t      maxBytes\t8\n"
        "\t      baseAddr\t" + std::string(addr) + "\n",
                "    In\n"
        "\t   ZPX_CORE\n"
        "\t      objId\t\t0x12\n"
        "\t      errCode\t\t0\n"
        "\t      protVersion\t2\n"
        "\t   ZPX_VALUE\n"
        "\t      valueType\tUINT32\n"
        "\t      value\t\tZPX_ALL_EVENTS\n",
        "    In\n"
        "\t   ZPX_MSG_MEM_READ_DESC\n"
        "\t      ZPX_CORE\n"
        "\t         objId\t\t0x1\n"
        "\t         errCode\t\t0\n"
        "\t         protVersion\t0\n"
        "\t      source\t\t0x200000\n"
        "\t      destination\t0x55\n"
        "\t      numBytes\t256\n",
        "\t   ZPX_MSG_EVTPT_DESC_2\n"
        "\t      ZPX_CORE\n"
        "\t         objId\t\t0x0\n"
        "\t         errCode\t\t0\n"
        "\t         protVersion\t0\n"
        "\t      ZPX_EVENT_2\n"
        "\t         eventType\tZPX_EVENT_TEXT_ACCESS\n"
        "\t         numArgs\t\t0\n"
        "\t      ZPX_CONTEXT\n"
        "\t         contextType\tCONTEXT_TASK\n"
        "\t         contextId\t0x8000\n"
        "\t      ZPX_ACTION\n"
        "\t         actionType\tZPX_ACTION_NOTIFY | ZPX_ACTION_STOP\n",
    };
    for (const std::string &want : expected)
        EXPECT_NE(text.find(want), std::string::npos) << "missing:\n" << want << "\nin:\n" << text;
}

TEST(RequestLogNames, EnumerationsAndCodesPrintByTheirOneTable)
{
    char buf[128];
    EXPECT_STREQ(zpxLogEnumToString("EVENT_TYPE", ZPX_EVENT_EVTPT_DELETED, buf, sizeof buf),
                 "ZPX_EVENT_EVTPT_DELETED");
    EXPECT_STREQ(zpxLogEnumToString("EVENT_TYPE", 0xFFFFFFFFu, buf, sizeof buf), "ZPX_EVENT_INVALID");
    EXPECT_STREQ(zpxLogEnumToString("EVENT_TYPE", 99, buf, sizeof buf), "?99");
    EXPECT_STREQ(zpxLogEnumToString("LOAD_FLAG", 0x6 | 0x20 | 0x80000000u, buf, sizeof buf),
                 "LOAD_LOCAL_SYMBOLS | LOAD_GLOBAL_SYMBOLS | LOAD_FULLY_LINKED | 0x80000000");
    EXPECT_STREQ(zpxLogEnumToString("ERROR_TYPE", 0x10015, buf, sizeof buf),
                 "ZPX_ERR_SVR_ACCESS_DENIED");
    EXPECT_STREQ(zpxLogEnumToString("CONTEXT_TYPE", 6, buf, sizeof buf), "CONTEXT_ISR_ANY");
    EXPECT_STREQ(zpxLogEnumToString("no such type", 1, buf, sizeof buf), "");
}

}  // namespace
