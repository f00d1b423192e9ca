// The target server's file system as target code sees it: a PowerPC routine
// in the simulator calls the file host routines, the requests travel to
// brokd as agent events, and brokd answers them from its -Root directory.
#include "celvane/brokdTest.h"

#include <cerrno>
#include <sys/stat.h>

using namespace brokdtest;

namespace {

// The routines reach the host routines at their fixed slots of the
// agent's page (16 bytes each, from 0x1000).
const char *const kTargetSource = R"(
int tsfsOpen(const char *name, int flags, int mode);
int tsfsRead(int fd, void *buf, int n);
int tsfsWrite(int fd, const void *buf, int n);
int tsfsClose(int fd);
int tsfsIoctl(int fd, int request, int arg);
int tsfsDelete(const char *name);

char names[4][256];
unsigned char buf[4096];
char entry[256];

/* The byte at `off` of the file (seeking there first), or the error. */
int byteAt(const char *name, int off)
{
    unsigned char c;
    int fd = tsfsOpen(name, 0, 0);
    if (fd < 0)
        return fd;
    int rc = tsfsIoctl(fd, 0, off);
    if (rc == 0)
        rc = tsfsRead(fd, &c, 1);
    tsfsClose(fd);
    if (rc < 0)
        return rc;
    return rc == 1 ? c : -1000;
}

/* Reads the whole file (at most 4096 bytes) into buf: the count read. */
int readAll(const char *name)
{
    int fd = tsfsOpen(name, 0, 0);
    if (fd < 0)
        return fd;
    int n = tsfsRead(fd, buf, sizeof buf);
    int size = tsfsIoctl(fd, 3, 0);
    tsfsClose(fd);
    return n == size ? n : -2000;
}

/* Creates the file with n bytes of a pattern: the count written. */
int writeFile(const char *name, int n)
{
    for (int i = 0; i < n && i < (int)sizeof buf; i++)
        buf[i] = (unsigned char)(i * 7 + 3);
    int fd = tsfsOpen(name, 0x601, 0644);
    if (fd < 0)
        return fd;
    int k = tsfsWrite(fd, buf, n);
    tsfsClose(fd);
    return k;
}

int removeFile(const char *name)
{
    return tsfsDelete(name);
}

/* Counts the entries of a directory; the last name stays in entry. */
int countEntries(const char *name)
{
    int fd = tsfsOpen(name, 0, 0);
    if (fd < 0)
        return fd;
    int n = 0;
    while (tsfsIoctl(fd, 4, (int)entry) > 0)
        n++;
    tsfsClose(fd);
    return n;
}
)";

const char *const kHookSyms[] = {"tsfsOpen=0x1060",  "tsfsRead=0x1070",  "tsfsWrite=0x1080",
                                 "tsfsClose=0x1090", "tsfsIoctl=0x10a0", "tsfsDelete=0x10b0"};

std::string fsImage()
{
    static std::string path;
    static TempDir dir;
    if (!path.empty())
        return path;
    std::string src = dir.write("fs.c", kTargetSource);
    std::string out = dir.file("fs.elf");
    std::string cmd = "powerpc-linux-gnu-gcc -O1 -ffreestanding -nostdlib -static "
                      "-Wl,-Ttext=0x110000 -Wl,-e,byteAt";
    for (const char *s : kHookSyms)
        cmd += std::string(" -Wl,--defsym,") + s;
    cmd += " -o " + out + " " + src + " 2>" + dir.file("cc.log");
    if (system(cmd.c_str()) == 0)
        path = out;
    return path;
}

uint32_t fsSymbol(const std::string &name)
{
    return symbol(name, fsImage());
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)(uint8_t)(i * 7 + 3);
    return s;
}

// A simulator with the file routines' image and a server whose -Root is a
// directory of the test's own ("root"), next to a file that must stay out
// of reach ("secret").
class ServerFs : public ::testing::Test {
protected:
    RegistryDaemon reg;
    TempDir dir;
    std::string root;
    int udp = freeUdpPort();
    std::unique_ptr<Process> sim, server;
    Tool tool;

    void SetUp() override
    {
        ASSERT_FALSE(fsImage().empty()) << "no PowerPC cross compiler (powerpc-linux-gnu-gcc)";
        root = dir.path() + "/root";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
        dir.write("root/hello.txt", "hello, target");
        dir.write("root/big.bin", pattern(3000));
        dir.write("root/sub/inner.txt", "inner");
        dir.write("secret", "top secret");
        ASSERT_EQ(symlink((dir.path() + "/secret").c_str(), (root + "/link").c_str()), 0);
        ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
    }

    void up(bool readWrite)
    {
        ASSERT_TRUE(reg.start());
        sim = std::make_unique<Process>(
            "tgtsim", std::vector<std::string>{program("tgtsim"), "-p", std::to_string(udp), "-c",
                                               fsImage()});
        sim->start();
        ASSERT_TRUE(sim->waitForLine("tgtsim ready", milliseconds(20000)));
        std::vector<std::string> argv = {program("brokd"), "-p", std::to_string(udp), "-n", "fs",
                                         "-c", fsImage(), "-Bt", "1", "-Br", "2", "-Root", root};
        if (readWrite)
            argv.push_back("-RW");
        argv.push_back("localhost");
        Process::Options o;
        o.env = registryEnv(reg.port);
        o.env["HOME"] = dir.path();
        o.env["ZORVAN_BASE"] = buildBase();
        server = std::make_unique<Process>("brokd", argv, o);
        server->start();
        bool listed = false;
        HZPX h = nullptr;
        zpxInitialize(&h);
        for (int i = 0; i < 200 && !listed; i++) {
            ZPX_SVR_DESC *d = zpxInfoQ(h, "^fs@", "^brokd$", nullptr);
            listed = d != nullptr;
            if (d)
                zpxResultFree(h, d);
            else
                std::this_thread::sleep_for(milliseconds(100));
        }
        zpxTerminate(h);
        ASSERT_TRUE(listed) << "the server never registered";
        ASSERT_TRUE(tool.attach("fs@" + hostName(), "fs-test"));
        tool.drain();
    }

    // Writes the name into the image's name buffer `slot` and answers its address.
    uint32_t name(int slot, const std::string &text)
    {
        uint32_t addr = fsSymbol("names") + 256u * (uint32_t)slot;
        EXPECT_EQ(tool.write(addr, text + std::string(1, '\0')), 0u);
        return addr;
    }

    // Calls the routine as a task (a function call) and answers its result.
    int32_t call(const std::string &routine, uint32_t a0, uint32_t a1 = 0)
    {
        ZPX_MSG_CONTEXT_DESC fc{};
        fc.contextType = CONTEXT_TASK;
        fc.entry = fsSymbol(routine);
        fc.args[0] = a0, fc.args[1] = a1;
        fc.name = const_cast<char *>(routine.c_str());
        ZPX_MSG_RESULT r{};
        EXPECT_EQ(tool.call(111, fc, r), 0u) << routine;
        uint32_t callId = r.val.value.v_uint32;
        tool.release(111, r);
        char want[64];
        snprintf(want, sizeof want, "ZPX_EVENT_CALL_RET 0x%x ", callId);
        std::string line = tool.waitEvent(want, 30000);
        EXPECT_NE(line, "") << routine << ": no result";
        unsigned v = 0xdeadbeef;
        sscanf(line.c_str() + strlen(want), "%x", &v);
        return (int32_t)v;
    }

    std::string targetBytes(const std::string &symbol, uint32_t n)
    {
        std::string got;
        EXPECT_EQ(tool.read(fsSymbol(symbol), n, got), 0u);
        return got;
    }
};

TEST_F(ServerFs, ReadOnlyRootServesReadsAndRefusesTheRest)
{
    ASSERT_NO_FATAL_FAILURE(up(false));

    // A byte after a seek, and a file larger than one request carries.
    EXPECT_EQ(call("byteAt", name(0, "hello.txt"), 7), 't');
    EXPECT_EQ(call("byteAt", name(0, "/sub/inner.txt"), 0), 'i');
    EXPECT_EQ(call("readAll", name(0, "big.bin")), 3000);
    EXPECT_EQ(targetBytes("buf", 3000), pattern(3000));
    EXPECT_EQ(call("countEntries", name(0, "sub")), 1);
    EXPECT_EQ(std::string(targetBytes("entry", 10).c_str()), "inner.txt");

    // Names that leave the root, links, missing files; and without -RW
    // neither writing nor deleting.
    struct Case {
        const char *routine;
        const char *name;
        int32_t want;
    } cases[] = {
        {"byteAt", "../secret", -EACCES},
        {"byteAt", "sub/../../secret", -EACCES},
        {"byteAt", "link", -EACCES},
        {"byteAt", "missing.txt", -ENOENT},
        {"byteAt", "fifo", -EACCES},   // would block the server's event poll
        {"writeFile", "new.bin", -EROFS},
        {"writeFile", "hello.txt", -EROFS},
        {"removeFile", "hello.txt", -EROFS},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.routine, name(1, c.name), 10), c.want) << c.routine << " " << c.name;
    EXPECT_FALSE(exists(root + "/new.bin"));
    EXPECT_EQ(slurp(root + "/hello.txt"), "hello, target");

    // A direct call runs while the server waits for it: a file request from
    // it cannot be answered and fails at once instead of hanging the link.
    ZPX_MSG_CONTEXT_DESC dc{};
    dc.entry = fsSymbol("byteAt");
    dc.args[0] = name(0, "hello.txt");
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(tool.call(ZPX_DIRECT_CALL, dc, r), 0u);
    EXPECT_EQ((int32_t)r.val.value.v_uint32, -EDEADLK);
    tool.release(ZPX_DIRECT_CALL, r);

    // No tool hears of the requests themselves.
    for (const std::string &line : tool.drain())
        EXPECT_EQ(line.find("0x200"), std::string::npos) << line;
}

TEST_F(ServerFs, ReadWriteRootTakesWritesAndDeletes)
{
    ASSERT_NO_FATAL_FAILURE(up(true));

    EXPECT_EQ(call("writeFile", name(0, "out.bin"), 2500), 2500);
    EXPECT_EQ(slurp(root + "/out.bin"), pattern(2500));
    EXPECT_EQ(call("writeFile", name(0, "sub/small.bin"), 5), 5);
    EXPECT_EQ(slurp(root + "/sub/small.bin"), pattern(5));
    EXPECT_EQ(call("readAll", name(0, "out.bin")), 2500);

    // Read-write does not widen the root.
    EXPECT_EQ(call("writeFile", name(1, "../escape.bin"), 4), -EACCES);
    EXPECT_FALSE(exists(dir.path() + "/escape.bin"));
    EXPECT_EQ(call("writeFile", name(1, "link"), 4), -EACCES);
    EXPECT_EQ(slurp(dir.path() + "/secret"), "top secret");
    EXPECT_EQ(call("removeFile", name(1, "../secret")), -EACCES);
    EXPECT_TRUE(exists(dir.path() + "/secret"));

    EXPECT_EQ(call("removeFile", name(0, "out.bin")), 0);
    EXPECT_FALSE(exists(root + "/out.bin"));
    EXPECT_EQ(call("removeFile", name(0, "out.bin")), -ENOENT);
}

}  // namespace
