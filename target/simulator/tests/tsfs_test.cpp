// The agent's side of target file requests, driven over the UDP back end as
// the target server would: the request event, the waiting task, the reply
// procedure, pieces of a large read, and replies that find nobody waiting.
#include "simharness.h"

#include <cerrno>
#include <cstring>

using namespace simtest;

namespace {

const char *const kSource = R"(
int tsfsOpen(const char *name, int flags, int mode);
int tsfsRead(int fd, void *buf, int n);

char name[64];
unsigned char buf[4096];

int openIt(int flags) { return tsfsOpen(name, flags, 0644); }
int readIt(int fd, int n) { return tsfsRead(fd, buf, n); }
)";

struct Image {
    TempDir dir;
    std::string path;
    Image()
    {
        std::string src = dir.write("fs.c", kSource);
        std::string out = dir.file("fs.elf");
        std::string cmd = "powerpc-linux-gnu-gcc -O1 -ffreestanding -nostdlib -static "
                          "-Wl,-Ttext=0x110000 -Wl,-e,openIt -Wl,--defsym,tsfsOpen=0x1060 "
                          "-Wl,--defsym,tsfsRead=0x1070 -o " + out + " " + src + " 2>" +
                          dir.file("cc.log");
        if (system(cmd.c_str()) == 0)
            path = out;
    }
    uint32_t symbol(const std::string &sym) const
    {
        return nmSymbol("powerpc-linux-gnu-nm", path, sym);
    }
};

uint32_t reply(uint32_t reqId, int32_t result, const std::string &data = "")
{
    ZDB_TSFS_REPLY_ARGS a{reqId, (uint32_t)result, (uint32_t)data.size(),
                          (uint8_t *)const_cast<char *>(data.data())};
    ZDB_STATUS_REPLY r{};
    return zdbCall(ZDB_TSFS_REPLY, (xdrproc_t)xdr_ZDB_TSFS_REPLY_ARGS, &a,
                   (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
}

bool isRequest(const Ev &e) { return e.type == ZDB_EVT_TSFS_REQUEST; }

class AgentFiles : public ::testing::Test {
protected:
    Image img;
    std::unique_ptr<Sim> sim;

    void SetUp() override
    {
        ASSERT_FALSE(img.path.empty()) << "no PowerPC cross compiler (powerpc-linux-gnu-gcc)";
        sim = std::make_unique<Sim>(SimOptions{{"-c", img.path}, false, false});
        ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", *sim)).status, OK);
        ASSERT_EQ(connect(), 0u);
        std::string n = std::string("dir/f.txt") + '\0';
        ASSERT_EQ(zdbMemWrite(img.symbol("name"), n.data(), (uint32_t)n.size(), 0), 0u);
    }

    // Starts `routine` as a call and answers the call id.
    uint32_t start(const char *routine, std::vector<uint32_t> args)
    {
        uint32_t callId = 0;
        EXPECT_EQ(funcCall(img.symbol(routine), std::move(args), callId), 0u);
        return callId;
    }
    int32_t result(uint32_t callId)
    {
        Ev e{};
        EXPECT_TRUE(waitEvent([&](const Ev &x) { return x.type == ZDB_EVT_CALL_RET && x.callId == callId; },
                              &e));
        return (int32_t)e.retLo;
    }
};

TEST_F(AgentFiles, TaskWaitsForTheHostsAnswer)
{
    uint32_t call = start("openIt", {0x201});
    Ev req{};
    ASSERT_TRUE(waitEvent(isRequest, &req));
    EXPECT_EQ(req.ctxType, (uint32_t)ZDB_CTX_TASK);
    EXPECT_NE(req.callId, 0u);
    EXPECT_EQ(req.retHi, 0x201u);          // flags
    EXPECT_EQ(req.retLo, 0644u);           // mode
    EXPECT_EQ(req.data, std::string("dir/f.txt") + '\0');
    std::string tasks;
    ASSERT_EQ(command("tasks", tasks), 0u);
    EXPECT_NE(tasks.find("waiting"), std::string::npos) << tasks;

    EXPECT_EQ(reply(req.callId + 1000, 3), (uint32_t)ZDB_ERR_INVALID_PARAMS);
    EXPECT_EQ(reply(req.callId, 7), 0u);
    EXPECT_EQ(result(call), 7);
    EXPECT_EQ(reply(req.callId, 7), (uint32_t)ZDB_ERR_INVALID_PARAMS);   // answered already

    // A failure comes back as the host's negated errno.
    call = start("openIt", {0});
    ASSERT_TRUE(waitEvent(isRequest, &req));
    EXPECT_EQ(reply(req.callId, -EACCES), 0u);
    EXPECT_EQ(result(call), -EACCES);
}

TEST_F(AgentFiles, LargeReadArrivesInPiecesAndEndsShort)
{
    // 2500 bytes asked: pieces of 1024 under one request id; the host has
    // only 1500, so the second piece comes back short and the task gets 1500.
    uint32_t call = start("readIt", {5, 2500});
    std::string file(1500, '\0');
    for (size_t i = 0; i < file.size(); i++)
        file[i] = (char)(i * 13);
    Ev req{};
    ASSERT_TRUE(waitEvent(isRequest, &req));
    EXPECT_EQ(req.retHi, 5u);
    EXPECT_EQ(req.retLo, 1024u);
    uint32_t id = req.callId;
    EXPECT_EQ(reply(id, 1024, file.substr(0, 1024)), 0u);
    ASSERT_TRUE(waitEvent(isRequest, &req));
    EXPECT_EQ(req.callId, id);
    EXPECT_EQ(req.retLo, 1024u);
    EXPECT_EQ(reply(id, 476, file.substr(1024)), 0u);
    EXPECT_EQ(result(call), 1500);
    std::vector<char> got(1500);
    ASSERT_EQ(zdbMemRead(img.symbol("buf"), got.data(), 1500, 0), 0u);
    EXPECT_EQ(std::string(got.data(), got.size()), file);

    // An error after some bytes moved answers the count moved.
    call = start("readIt", {5, 2048});
    ASSERT_TRUE(waitEvent(isRequest, &req));
    EXPECT_EQ(reply(req.callId, 1024, std::string(1024, 'x')), 0u);
    ASSERT_TRUE(waitEvent(isRequest, &req));
    EXPECT_EQ(reply(req.callId, -EIO), 0u);
    EXPECT_EQ(result(call), 1024);
}

TEST_F(AgentFiles, AnswersWithoutAWaitingTaskAreRefused)
{
    // A task killed while the host serves its request.
    start("openIt", {0});
    Ev req{};
    ASSERT_TRUE(waitEvent(isRequest, &req));
    ZDB_CONTEXT ctx{ZDB_CTX_TASK, req.ctxId};
    ZDB_STATUS_REPLY r{};
    ASSERT_EQ(zdbCall(ZDB_CTX_KILL, (xdrproc_t)xdr_ZDB_CONTEXT, &ctx,
                      (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r),
              0u);
    EXPECT_EQ(reply(req.callId, 3), (uint32_t)ZDB_ERR_INVALID_CONTEXT);

    // A direct call cannot wait: the routine fails at once.
    uint32_t value = 0;
    ASSERT_EQ(directCall(img.symbol("openIt"), {0}, value), 0u);
    EXPECT_EQ((int32_t)value, -EDEADLK);
}

}  // namespace
