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

// Compiles the routines once (the fixture `routines`, and the test's own
// C text `generated`, with `flags` beside the CPU's), links them as a
// tgtsim image starting at `entry` and as a Linux program around them
// (the fixture `linuxMain`), and runs that under qemu-user.
Built build(const Cpu &c, TempDir &dir, const std::string &tag, const std::string &flags, const char *routines,
            const std::string &generated, const char *linuxMain, const char *entry)
{
    Built b;
    std::string base = std::string(c.name) + "-" + tag;
    std::string genC = dir.write(base + "-gen.c", generated);
    std::string cc = std::string(c.compiler) + " -O1 -ffreestanding -nostdlib -fno-pic -fno-stack-protector "
                     "-fno-asynchronous-unwind-tables -I" + fixture("") + " " + c.flags + " " + flags;
    std::string o = dir.file(base + ".o");
    std::string out = run(cc + " -c " + fixture(routines) + " -o " + o);
    out += run(cc + " -c " + genC + " -o " + o + ".gen.o");
    out += run(cc + " -c " + fixture(linuxMain) + " -o " + o + ".linux.o");
    b.image = dir.file(base + ".elf");
    std::string linux = dir.file(base + "-linux");
    out += run(std::string(c.compiler) + " -nostdlib -static " + c.ldFlags + " -Wl,-N -Wl,-Ttext=0x100000 "
               "-Wl,-e," + entry + " -Wl,--no-warn-rwx-segments -o " + b.image + " " + o + " " + o + ".gen.o");
    out += run(std::string(c.compiler) + " -nostdlib -static " + c.ldFlags + " -Wl,-e,_start -o " + linux + " " +
               o + ".linux.o " + o + " " + o + ".gen.o");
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

Built build(const Cpu &c, TempDir &dir)
{
    std::string args = "const int fpconvArgs[] = {";
    for (int k : kArgs)
        args += std::to_string(k) + ",";
    args += "}; const int fpconvArgCount = " + std::to_string(sizeof kArgs / sizeof kArgs[0]) + ";\n";
    return build(c, dir, "fpconv", "", "fpconv.c", args, "fpconv-linux.c", "cvtd");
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

// Calls with floating-point arguments among integer ones, each argument a
// kind ('i' an int, 'd' a double, 'f' a float, '-' a word of fill, as the
// target shell leaves before a double it aligns) and a value.
struct FpArg {
    char kind;
    double value;
};
struct FpCall {
    const char *routine;
    std::vector<FpArg> args;
};
const FpCall kFpCalls[] = {
    {"fa1", {{'i', 7}, {'d', 2.5}}},
    {"fa1", {{'i', -3}, {'-', 0}, {'d', -1.0e-300}}},
    {"fa2", {{'d', 1.5}, {'i', 2}, {'d', 3.25}, {'i', 4}}},
    {"fa3", {{'d', 1}, {'d', 2}, {'d', 3}, {'d', 4}, {'d', 5.5}}},
    {"fa4", {{'i', 1}, {'i', 2}, {'i', 3}, {'d', 4.5}, {'i', 5}}},
    {"fa5", {{'f', 1.5}, {'i', 2}, {'f', 3.25}}},
    {"fa6", {{'f', 1.5}, {'d', 2.25}, {'f', 3.5}}},
    {"fa7", {{'d', 0.1}, {'f', 0.2f}, {'i', 9}}},
    {"fa8", {{'i', 1}, {'i', 2}, {'i', 3}, {'i', 4}, {'i', 5}, {'d', 6.5}, {'i', 7}}},
};

// The argument words of a call in target order, and their kinds.
void callWords(const std::vector<FpArg> &args, bool bigEndian, std::vector<uint32_t> &words, uint32_t &kinds)
{
    words.clear();
    kinds = 0;
    for (const FpArg &a : args) {
        size_t i = words.size();
        if (a.kind == 'i') {
            words.push_back((uint32_t)(int32_t)a.value);
        } else if (a.kind == '-') {
            words.push_back(0);
            kinds |= ZDB_ARG_NONE << (2 * i);
        } else if (a.kind == 'f') {
            float f = (float)a.value;
            uint32_t w;
            memcpy(&w, &f, sizeof w);
            words.push_back(w);
            kinds |= ZDB_ARG_FLT << (2 * i);
        } else {
            uint64_t bits;
            memcpy(&bits, &a.value, sizeof bits);
            uint32_t hi = (uint32_t)(bits >> 32), lo = (uint32_t)bits;
            words.push_back(bigEndian ? hi : lo);
            words.push_back(bigEndian ? lo : hi);
            kinds |= (ZDB_ARG_DBL << (2 * i)) | (ZDB_ARG_NONE << (2 * (i + 1)));
        }
    }
}

// The same calls as C, for the Linux program: fpargsRun stores each result.
std::string callsInC()
{
    std::string c = "#include \"fpargs.h\"\nunsigned fpargsResults[" + std::to_string(std::size(kFpCalls)) +
                    "];\nconst int fpargsCount = " + std::to_string(std::size(kFpCalls)) +
                    ";\nvoid fpargsRun(void)\n{\n";
    int k = 0;
    for (const FpCall &call : kFpCalls) {
        c += "    fpargsResults[" + std::to_string(k++) + "] = (unsigned)" + call.routine + "(";
        const char *sep = "";
        for (const FpArg &a : call.args) {
            if (a.kind == '-')
                continue;
            char v[64];
            if (a.kind == 'i')
                snprintf(v, sizeof v, "%d", (int)a.value);
            else
                snprintf(v, sizeof v, "%s%a", a.kind == 'f' ? "(float)" : "", a.value);
            c += std::string(sep) + v;
            sep = ", ";
        }
        c += ");\n";
    }
    return c + "}\n";
}

class FpArgs : public ::testing::TestWithParam<Cpu> {};

// Floating-point arguments where each CPU's calling convention puts them:
// for routines built hard float (the agent told so, as the server tells
// it from a module's build attributes) and, where the convention differs,
// soft float. The values are the words the routines give under qemu-user;
// a direct call and a task call of each must give the same.
TEST_P(FpArgs, ArgumentsWhereTheConventionPutsThem)
{
    const Cpu &c = GetParam();
    bool differs = !strcmp(c.name, "ppc") || !strcmp(c.name, "arm") || !strcmp(c.name, "mips");
    bool bigEndian = !strcmp(c.endian, "big");
    for (bool soft : {false, true}) {
        if (soft && !differs)
            continue;
        SCOPED_TRACE(soft ? "soft float" : "hard float");
        TempDir dir;
        std::string flags = soft ? (!strcmp(c.name, "arm") ? "-mfloat-abi=soft -DSOFT" : "-msoft-float -DSOFT") : "";
        Built b = build(c, dir, soft ? "soft" : "hard", flags, "fpargs.c", callsInC(), "fpargs-linux.c", "fa1");
        ASSERT_TRUE(b.failure.empty()) << b.failure;
        ASSERT_EQ(b.cpuWords.size(), std::size(kFpCalls)) << c.qemu << " printed something else";

        Sim sim(SimOptions{{"-cpu", c.simCpu, "-endian", c.endian, "-c", b.image}, false, false});
        ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
        ASSERT_EQ(connect(), 0u);
        uint32_t fpRegs = soft ? 0 : ZDB_ARGS_FP_REGS;
        for (size_t k = 0; k < std::size(kFpCalls); k++) {
            const FpCall &call = kFpCalls[k];
            std::vector<uint32_t> words;
            uint32_t kinds = 0;
            callWords(call.args, bigEndian, words, kinds);
            uint32_t v = 0;
            ASSERT_EQ(directCall(b.syms[call.routine], words, v, 0, nullptr, kinds | fpRegs), 0u) << call.routine;
            EXPECT_EQ(v, b.cpuWords[k]) << c.name << " " << call.routine << " (call " << k << "): tgtsim " << std::hex
                                        << v << ", the CPU " << b.cpuWords[k];
            uint32_t callId = 0;
            ASSERT_EQ(funcCall(b.syms[call.routine], words, callId, ZDB_CALL_RET_INT, kinds | fpRegs), 0u);
            Ev ev{};
            ASSERT_TRUE(waitEvent([&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET && e.callId == callId; }, &ev));
            EXPECT_EQ(ev.retLo, b.cpuWords[k]) << c.name << " task " << call.routine << " (call " << k << ")";
        }
        if (soft || !c.fpuRuns)
            continue;
        // Results computed from floating-point arguments, in the same
        // register that may have carried one in (PowerPC f1, ARM d0).
        std::vector<uint32_t> words;
        uint32_t kinds = 0, lo = 0, hi = 0;
        callWords({{'i', 3}, {'d', 2.5}}, bigEndian, words, kinds);
        ASSERT_EQ(directCall(b.syms["fd1"], words, lo, ZDB_DCALL_RET_DBL, &hi, kinds | fpRegs), 0u);
        uint64_t bits = (uint64_t)hi << 32 | lo;
        double d;
        memcpy(&d, &bits, sizeof d);
        EXPECT_EQ(d, 7.5);
        callWords({{'f', 1.5}, {'i', 3}}, bigEndian, words, kinds);
        uint32_t callId = 0;
        ASSERT_EQ(funcCall(b.syms["ff1"], words, callId, ZDB_CALL_RET_FLT, kinds | fpRegs), 0u);
        Ev ev{};
        ASSERT_TRUE(waitEvent([&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET && e.callId == callId; }, &ev));
        float f;
        memcpy(&f, &ev.retLo, sizeof f);
        EXPECT_EQ(f, 4.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCpu, FpArgs, ::testing::ValuesIn(kCpus),
                         [](const ::testing::TestParamInfo<Cpu> &i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryCpu, Fpu, ::testing::ValuesIn(kCpus),
                         [](const ::testing::TestParamInfo<Cpu> &i) { return std::string(i.param.name); });

}  // namespace
