// Floating point on every CPU the simulator runs, against the CPU itself:
// the same objects run by tgtsim and by qemu-user (Debian's emulators of
// each CPU running a Linux program). Float-to-integer conversions past
// the integer range give what the architecture defines (saturation on
// PowerPC, ARM, SPARC and 680x0, 0x7fffffff for any invalid MIPS
// conversion, the "integer indefinite" 0x80000000 on x86); routines
// built for hard float return their float and double results where the
// calling convention puts them. The emulator keeps the SPARC's unit off
// (PSR.EF, which it gives no way to set): SPARC code that uses it fails
// with an exception, as the README says.
#include "simharness.h"

#include <map>
#include <regex>
#include <sstream>

using namespace simtest;

namespace {

struct Cpu {
    const char *name;
    const char *compiler;
    std::string flags;      // compiling the routines (hard float)
    std::string ldFlags;    // linking (the 32-bit emulation where the compiler's default is 64-bit)
    const char *qemu;
    const char *simCpu, *endian;
    bool fpuRuns;           // the emulator runs floating-point instructions
};
void PrintTo(const Cpu &c, std::ostream *os) { *os << c.name; }
const Cpu kCpus[] = {
    {"ppc", "powerpc-linux-gnu-gcc", "-mhard-float", "", "qemu-ppc", "ppc603", "big", true},
    {"arm", "arm-linux-gnueabi-gcc", "-marm -mfloat-abi=hard -mfpu=vfpv3", "", "qemu-arm", "arm", "little", true},
    {"mips", "mips-linux-gnu-gcc", "-mno-abicalls -G0 -mhard-float", "", "qemu-mips", "mips", "big", true},
    {"sparc", "sparc64-linux-gnu-gcc", "-m32 -mcpu=v8", "-m32 -Wl,-melf32_sparc", "qemu-sparc", "sparc", "big",
     false},
    {"m68k", "m68k-linux-gnu-gcc", "-mcpu=68020", "", "qemu-m68k", "mc68020", "big", true},
    {"x86", "x86_64-linux-gnu-gcc", "-m32", "-m32 -Wl,-melf_i386", "qemu-i386", "i386", "little", true},
};
const int kArgs[] = {7, -7, 2, -2, 3, -3, 100, -100, 0, 1, 4, 5};

std::string run(const std::string &cmd)
{
    std::string out;
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return "";
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    int st = pclose(p);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? out : "FAILED: " + cmd + "\n" + out;
}

struct Built {
    std::string image;                      // for tgtsim -c
    std::map<std::string, uint32_t> syms;
    std::vector<uint32_t> cpuWords;         // what qemu-user printed
    std::string failure;
};

// Compiles the routines once, links them as a tgtsim image and as a Linux
// program around them, and runs that under qemu-user.
Built build(const Cpu &c, TempDir &dir)
{
    Built b;
    std::string args = "const int fpconvArgs[] = {";
    for (int k : kArgs)
        args += std::to_string(k) + ",";
    args += "}; const int fpconvArgCount = " + std::to_string(sizeof kArgs / sizeof kArgs[0]) + ";\n";
    std::string argsC = dir.write(std::string(c.name) + "-args.c", args);
    std::string cc = std::string(c.compiler) + " -O1 -ffreestanding -nostdlib -fno-pic -fno-stack-protector "
                     "-fno-asynchronous-unwind-tables " + c.flags;
    std::string o = dir.file(std::string(c.name) + "-fpconv.o");
    std::string out = run(cc + " -c " + fixture("fpconv.c") + " -o " + o);
    out += run(cc + " -c " + argsC + " -o " + o + ".args.o");
    out += run(cc + " -c " + fixture("fpconv-linux.c") + " -o " + o + ".linux.o");
    b.image = dir.file(std::string(c.name) + ".elf");
    std::string linux = dir.file(std::string(c.name) + "-linux");
    out += run(std::string(c.compiler) + " -nostdlib -static " + c.ldFlags + " -Wl,-N -Wl,-Ttext=0x100000 "
               "-Wl,-e,cvtd -Wl,--no-warn-rwx-segments -o " + b.image + " " + o + " " + o + ".args.o");
    out += run(std::string(c.compiler) + " -nostdlib -static " + c.ldFlags + " -Wl,-e,_start -o " + linux + " " +
               o + ".linux.o " + o + " " + o + ".args.o");
    if (out.find("FAILED") != std::string::npos) {
        b.failure = out;
        return b;
    }
    std::istringstream nm(run(std::string(c.compiler).substr(0, std::string(c.compiler).size() - 3) + "nm " +
                              b.image));
    std::string value, type, name;
    while (nm >> value >> type >> name)
        b.syms[name] = (uint32_t)std::stoul(value, nullptr, 16);
    std::istringstream words(run(std::string(c.qemu) + " " + linux));
    for (std::string w; words >> w;)
        b.cpuWords.push_back((uint32_t)std::stoul(w, nullptr, 16));
    return b;
}

class Fpu : public ::testing::TestWithParam<Cpu> {};

TEST_P(Fpu, ConversionsAndResultsAsTheCpuGivesThem)
{
    const Cpu &c = GetParam();
    TempDir dir;
    Built b = build(c, dir);
    ASSERT_TRUE(b.failure.empty()) << b.failure;
    const size_t n = sizeof kArgs / sizeof kArgs[0];
    ASSERT_EQ(b.cpuWords.size(), 3 * n) << c.qemu << " printed something else";

    Sim sim(SimOptions{{"-cpu", c.simCpu, "-endian", c.endian, "-c", b.image}, false, false});
    ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
    ASSERT_EQ(connect(), 0u);
    const char *routines[] = {"cvtd", "cvtf", "cvtu"};
    if (!c.fpuRuns) {
        uint32_t v = 0;
        EXPECT_EQ(directCall(b.syms["cvtd"], {7}, v), (uint32_t)ZDB_ERR_PROC_FAILED);
        return;
    }
    for (size_t i = 0; i < n; i++)
        for (int r = 0; r < 3; r++) {
            uint32_t v = 0;
            ASSERT_EQ(directCall(b.syms[routines[r]], {(uint32_t)kArgs[i]}, v), 0u) << routines[r];
            EXPECT_EQ(v, b.cpuWords[3 * i + r])
                << c.name << " " << routines[r] << "(" << kArgs[i] << "): tgtsim " << std::hex << v << ", the CPU "
                << b.cpuWords[3 * i + r];
        }

    // Results of hard-float routines, by a direct call and by a task.
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(directCall(b.syms["dhalf"], {5}, lo, ZDB_DCALL_RET_DBL, &hi), 0u);
    uint64_t bits = (uint64_t)hi << 32 | lo;
    double d;
    memcpy(&d, &bits, sizeof d);
    EXPECT_EQ(d, 2.5);
    ASSERT_EQ(directCall(b.syms["fthird"], {1}, lo, ZDB_DCALL_RET_FLT), 0u);
    float f;
    memcpy(&f, &lo, sizeof f);
    EXPECT_EQ(f, 1 / 3.0f);
    uint32_t callId = 0;
    ASSERT_EQ(funcCall(b.syms["dhalf"], {(uint32_t)-9}, callId, ZDB_CALL_RET_DBL), 0u);
    Ev ev{};
    ASSERT_TRUE(waitEvent([&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET && e.callId == callId; }, &ev));
    bits = (uint64_t)ev.retHi << 32 | ev.retLo;
    memcpy(&d, &bits, sizeof d);
    EXPECT_EQ(d, -4.5);
    ASSERT_EQ(funcCall(b.syms["fthird"], {2}, callId, ZDB_CALL_RET_FLT), 0u);
    ASSERT_TRUE(waitEvent([&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET && e.callId == callId; }, &ev));
    memcpy(&f, &ev.retLo, sizeof f);
    EXPECT_EQ(f, 2 / 3.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryCpu, Fpu, ::testing::ValuesIn(kCpus),
                         [](const ::testing::TestParamInfo<Cpu> &i) { return std::string(i.param.name); });

}  // namespace
