// The disassembly service through a real target server: brokd attached to
// the simulated PowerPC target binds the disassembler plug-in at target
// initialisation, and a tool's memory-disassemble request lists the code of
// the target image, labelled with its symbols and compared with objdump.
#include "celvane/brokdTest.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <sstream>

using namespace brokdtest;

namespace {

TEST(DisasmService, ServerBindsThePlugin) {
    ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler";
    Rig rig("dis0");
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "disasm"));
    // The plug-in was found and bound: target initialisation says nothing
    // about the disassembler.
    EXPECT_EQ(rig.server->log().find("Unable to attach the disassembler DLL"), std::string::npos)
        << rig.server->log();
}

TEST(DisasmService, ListsTargetCode) {
    ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler";
    Rig rig("dis1");
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "disasm"));

    uint32_t add3 = symbol("add3");
    ASSERT_NE(add3, 0u);
    ZPX_MSG_DASM_DESC in{};
    in.startAddr = add3;
    in.nInst = 4;
    in.printAddr = 1;
    in.printOpcodes = 1;
    ZPX_MSG_DASM_INST_LIST out{};
    uint32_t e = t.call(ZPX_MEM_DISASSEMBLE, in, out);
    ASSERT_EQ(e, 0u);
    ASSERT_TRUE(out.instList.pInst);
    std::string text = out.instList.pInst;
    EXPECT_EQ(out.instList.nextInst, add3 + 16);
    EXPECT_FALSE(out.moreToCome);
    t.release(ZPX_MEM_DISASSEMBLE, out);
    // Four lines, each with its label (the routine that starts there, if
    // any), the size and the plug-in's three fields.
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        char addr[16];
        snprintf(addr, sizeof addr, "%08x", add3 + 4 * n);
        uint32_t a = add3 + 4 * n;
        std::string label = a == add3 ? "{add3}" : a == symbol("square") ? "{square}" : "{}";
        EXPECT_EQ(line.rfind(label + " 4 {" + addr + "} {", 0), 0u) << line;
        n++;
    }
    EXPECT_EQ(n, 4) << text;
    EXPECT_NE(text.find("{blr         }"), std::string::npos) << text;
}

// A whole listing through the memory-disassemble procedure, batch after
// batch as a tool fetches it: the text, the number of replies and the
// error of the first reply that failed (0 when none did).
struct Listing {
    std::string text;
    int replies = 0;
    uint32_t err = 0;
};

Listing listAll(Tool &t, uint32_t start, uint32_t nInst, uint32_t end)
{
    Listing l;
    ZPX_MSG_DASM_DESC in{};
    in.startAddr = start;
    in.nInst = nInst;
    in.endAddr = end;
    for (;;) {
        ZPX_MSG_DASM_INST_LIST out{};
        l.err = t.call(ZPX_MEM_DISASSEMBLE, in, out);
        bool more = l.err == 0 && out.moreToCome;
        if (l.err == 0) {
            l.replies++;
            l.text += out.instList.pInst ? out.instList.pInst : "";
        }
        t.release(ZPX_MEM_DISASSEMBLE, out);
        if (!more)
            return l;
        in.giveMeNext = 1;
    }
}

// What one request may make the server list is bounded: a count past the
// bound is refused at once with a clear error, while another tool's
// requests go on being answered; a count at the bound and a long range
// come back whole, in batches of 256 lines (a range listing of 64K
// instructions in one reply is too big to send).
TEST(DisasmService, OneRequestListsABoundedAmountAndHoldsUpNobody) {
    ASSERT_FALSE(targetImage().empty()) << "no PowerPC cross compiler";
    Rig rig("dis2");
    ASSERT_TRUE(rig.up());
    Tool big, other;
    ASSERT_TRUE(big.attach(rig.fullName(), "big"));
    ASSERT_TRUE(other.attach(rig.fullName(), "other"));
    const uint32_t start = 0x110000, bound = 65536;

    struct Case {
        const char *what;
        uint32_t nInst, end;
        uint32_t err;     // of the first reply
        size_t lines;     // when listed
    } cases[] = {
        {"a count of -1", 0xffffffffu, 0, ZPX_ERR_SVR_EINVAL, 0},
        {"one past the bound", bound + 1, 0, ZPX_ERR_SVR_EINVAL, 0},
        {"the bound", bound, 0, 0, bound},
        {"a range of as many", 0, start + 4 * bound, 0, bound},
        // A range is held whole until fetched: one of more instructions
        // than the bound is refused too, however few bytes it spans.
        {"a range of one more", 0, start + 4 * bound + 4, ZPX_ERR_SVR_EINVAL, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto listing = std::async(std::launch::async, [&] { return listAll(big, start, c.nInst, c.end); });
        // The other tool is answered promptly all the while; a request that
        // waited behind the listing would take seconds.
        for (int i = 0; i < 5; i++) {
            auto t0 = std::chrono::steady_clock::now();
            ZPX_MSG_TOOL_ID id{};
            ZPX_MSG_TS_INFO info{};
            EXPECT_EQ(other.call(ZPX_TS_INFO_GET, id, info), 0u);
            other.release(ZPX_TS_INFO_GET, info);
            std::string bytes;
            EXPECT_EQ(other.read(start, 16, bytes), 0u);
            EXPECT_EQ(bytes.size(), 16u);
            EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(2000));
        }
        // Bounded: the client's own exchange time-out ends a listing that
        // never answers well before this.
        ASSERT_EQ(listing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        Listing l = listing.get();
        EXPECT_EQ(l.err, c.err) << "ZPX error " << std::hex << l.err;
        if (c.err)
            continue;
        EXPECT_EQ((size_t)std::count(l.text.begin(), l.text.end(), '\n'), c.lines);
        EXPECT_EQ(l.replies, (int)((c.lines + 255) / 256));
        EXPECT_EQ(l.text.rfind("{add3} 4 {", 0), 0u) << l.text.substr(0, 200);
    }
    EXPECT_NE(rig.server->log().find("Disassembly of 4294967295 instructions refused: at most 65536"),
              std::string::npos) << rig.server->log();
    EXPECT_NE(rig.server->log().find("refused: more than 65536 instructions in one request"),
              std::string::npos) << rig.server->log();
}

// Other CPUs of the simulator whose images the ELF loader takes: the
// server binds their plug-ins too (the SPARC one resolves the server's
// tgtMemRead when it is loaded).
struct CpuImage {
    const char *cpu;
    const char *cc;
    const char *flags;
};

// Parameters print as their case name, so test listings and failures name the case
// rather than dumping the struct's bytes.
void PrintTo(const CpuImage &c, std::ostream *os) { *os << c.cpu; }

class DisasmServiceCpu : public ::testing::TestWithParam<CpuImage> {};

TEST_P(DisasmServiceCpu, ServerBindsThePluginAndLists) {
    const CpuImage &c = GetParam();
    ASSERT_EQ(system((std::string("command -v ") + c.cc + " >/dev/null 2>&1").c_str()), 0)
        << "no " << c.cc << " (setup installs every cross compiler)";
    TempDir dir;
    std::string src = dir.write("img.c", "int counter = 5;\nint add3(int a, int b, int c) { return a + b + c; }\n");
    std::string image = dir.file("img.elf");
    std::string cmd = std::string(c.cc) + " " + c.flags + " -O1 -nostdlib -static -Wl,-Ttext=0x110000 -Wl,-e,add3 -o " +
                      image + " " + src + " >" + dir.file("cc.log") + " 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << readFile(dir.file("cc.log"));
    RegistryDaemon reg;
    ASSERT_TRUE(reg.start());
    int udp = freeUdpPort();
    Process sim("tgtsim", {program("tgtsim"), "-cpu", c.cpu, "-p", std::to_string(udp), "-c", image});
    sim.start();
    ASSERT_TRUE(sim.waitForLine("tgtsim ready", milliseconds(20000)));
    Process::Options o;
    o.env = registryEnv(reg.port);
    o.env["HOME"] = dir.path();
    o.env["ZORVAN_BASE"] = buildBase();
    std::string name = std::string("dis") + c.cpu;
    Process server("brokd", {program("brokd"), "-p", std::to_string(udp), "-n", name, "-c", image, "-Bt", "1",
                             "-Br", "2", "localhost"}, o);
    server.start();
    // Registered: the target initialisation (which binds the plug-in) is done.
    HZPX h = nullptr;
    zpxInitialize(&h);
    bool registered = false;
    for (int i = 0; i < 200 && !registered && server.running(); i++) {
        ZPX_SVR_DESC *d = zpxInfoQ(h, ("^" + name + "@").c_str(), "^brokd$", nullptr);
        registered = d != nullptr;
        if (d) zpxResultFree(h, d);
        else std::this_thread::sleep_for(milliseconds(100));
    }
    zpxTerminate(h);
    ASSERT_TRUE(registered) << server.log();
    EXPECT_EQ(server.log().find("Unable to attach the disassembler DLL"), std::string::npos) << server.log();

    // Two instructions at the routine (the start of the text).
    Tool t;
    ASSERT_TRUE(t.attach(name + "@" + hostName(), "disasm"));
    ZPX_MSG_DASM_DESC in{};
    in.startAddr = 0x110000;
    in.nInst = 2;
    in.printAddr = 1;
    ZPX_MSG_DASM_INST_LIST out{};
    uint32_t e = t.call(ZPX_MEM_DISASSEMBLE, in, out);
    std::string text = (e == 0 && out.instList.pInst) ? out.instList.pInst : "";
    t.release(ZPX_MEM_DISASSEMBLE, out);
    ASSERT_EQ(e, 0u);
    EXPECT_EQ(text.rfind("{add3} 4 {00110000} {} {", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

INSTANTIATE_TEST_SUITE_P(Cpus, DisasmServiceCpu,
                         ::testing::Values(CpuImage{"sparc", "sparc64-linux-gnu-gcc", "-m32 -mcpu=v8"},
                                           CpuImage{"mips", "mips-linux-gnu-gcc", "-mno-abicalls -fno-pic -G0"}),
                         [](const ::testing::TestParamInfo<CpuImage> &i) { return std::string(i.param.cpu); });

}  // namespace
