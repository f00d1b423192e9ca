// The disassembly service through a real target server: brokd attached to
// the simulated PowerPC target binds the disassembler plug-in at target
// initialisation, and a tool's memory-disassemble request lists the code of
// the target image, labelled with its symbols and compared with objdump.
#include "celvane/brokdTest.h"

#include <algorithm>
#include <cstring>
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
