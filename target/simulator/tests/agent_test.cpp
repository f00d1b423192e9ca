// End to end: the simulated agent's requests through the UDP back end,
// with cross-compiled target code run by the simulator's CPU.
#include "simharness.h"

#include <map>

using namespace simtest;

namespace {

// Load address for every fixture. It equals the default Config::memBase, so the code sits at the
// very start of the simulated RAM. Tests that place data at 0x120000 and above rely on the
// routines staying below that.
const uint32_t kRam = 0x100000;

// One row per processor family. The same C routines are built for each, so a test can loop over
// the rows and expect the same numbers everywhere.
struct CpuCase {
    const char *fixture;   // <fixture>.bin / .syms
    const char *cpu;       // tgtsim -cpu
    const char *endian;
    bool thumb;
};
// The order matters: tests pick rows by index, [0] for big-endian PowerPC, [1] for little-endian
// ARM and [2] for Thumb. Add new rows at the end.
const CpuCase kCpus[] = {
    {"ppc", "ppc603", "big", false},
    {"arm", "arm", "little", false},
    {"thumb", "thumb", "little", true},
    {"mips", "mips", "big", false},
    {"sparc", "sparc", "big", false},
    {"m68k", "mc68020", "big", false},
    {"x86", "i386", "little", false},
};

// Converts a word between host and target order. It is its own inverse, so the same call serves
// for writing and for reading back. It assumes a little-endian host: tgtWord(true, 12) gives
// 0x0c000000, which lies in memory as 00 00 00 0c.
uint32_t tgtWord(bool big, uint32_t v) { return big ? __builtin_bswap32(v) : v; }

// A running simulator with the test's host already attached and connected. Each instance has its
// own simulator, so memory, tasks and event points left by one test or loop round do not reach the
// next.
class Target {
public:
    // The argument list is built inside the initializer because sim_ starts with it before the
    // body runs. Options in extra follow the processor options. A constructor cannot use the
    // ASSERT macros, so a failed attach or connect is recorded and the test body still runs.
    explicit Target(const CpuCase &c, std::vector<std::string> extra = {})
        : cpu_(c), sim_(SimOptions{[&] {
              std::vector<std::string> a = {"-cpu", c.cpu, "-endian", c.endian};
              a.insert(a.end(), extra.begin(), extra.end());
              return a;
          }(), false, false})
    {
        Attached a = attach("zdbrpc", backendOptions("zdbrpc", sim_));
        EXPECT_EQ(a.status, OK);
        EXPECT_EQ(connect(), 0u);
    }
    // Must run before any routine from at() is called. An ASSERT that fails here leaves this
    // method but not the calling test. Width 0 sends the file's bytes as they are, since the code
    // is already in target order.
    void load()
    {
        std::vector<uint8_t> code = readBytes(fixture(std::string(cpu_.fixture) + ".bin"));
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(zdbMemWrite(kRam, code.data(), (uint32_t)code.size(), 0), 0u);
    }
    // Address to call a routine at. Thumb code is entered with bit 0 set, which selects the Thumb
    // state: a routine at offset 0x40 gives 0x100041 there and 0x100040 on the other processors.
    // Use it as an entry, not as a data address.
    uint32_t at(const char *routine)
    {
        return (kRam + routineOffset(cpu_.fixture, routine)) | (cpu_.thumb ? 1u : 0u);
    }
    bool big() const { return std::string(cpu_.endian) == "big"; }
    Sim &sim() { return sim_; }

private:
    CpuCase cpu_;
    Sim sim_;
};

TEST(TargetCode, CrossCompiledRoutinesReturnTheRightValues)
{
    // A fresh simulator for each processor, so a failure in one family does not disturb the next.
    for (const CpuCase &c : kCpus) {
        SCOPED_TRACE(c.fixture);
        Target t(c);
        t.load();
        uint32_t v = 0;
        // 6 * 7 + 5 = 47. Three different values would show arguments passed in the wrong order.
        ASSERT_EQ(directCall(t.at("mulAdd"), {6, 7, 5}, v), 0u);
        EXPECT_EQ(v, 47u);
        // Each argument is multiplied by its position, 1*1 + 2*2 + ... + 10*10 = 385, so two
        // swapped or lost arguments change the sum.
        ASSERT_EQ(directCall(t.at("weighted10"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, v), 0u);
        EXPECT_EQ(v, 385u);   // arguments beyond the registers come from the stack
        ASSERT_EQ(directCall(t.at("fib"), {20}, v), 0u);
        EXPECT_EQ(v, 6765u);
        // 1000 + 2000 + 3000 + 4000 = 10000. The words are converted before the write because the
        // transfer does not swap them, whatever the width.
        uint32_t words[4];
        for (int i = 0; i < 4; i++)
            words[i] = tgtWord(t.big(), 1000u * (i + 1));
        ASSERT_EQ(zdbMemWrite(0x140000, words, sizeof words, 4), 0u);
        ASSERT_EQ(directCall(t.at("sumWords"), {0x140000, 4}, v), 0u);
        EXPECT_EQ(v, 10000u);
        // callThrough calls its first argument with the other three and adds 1 to the result,
        // hence 47 + 1 = 48. The extra 1 proves that control came back through it. Later tests use
        // it to reach host routines from target code.
        ASSERT_EQ(directCall(t.at("callThrough"), {t.at("mulAdd"), 6, 7, 5}, v), 0u);
        EXPECT_EQ(v, 48u);

        // Asynchronous: the result comes back as an event with the call id.
        // A long loop runs over many scheduling slices, each ending wherever
        // its time or instruction count ran out: resuming must lose nothing.
        const uint32_t rounds = 200000;
        uint32_t expected = 0;
        // Works out fib(rounds) on the host. At the top of round i, a holds fib(i): the pairs (a,
        // b) run (0,1), (1,1), (1,2), (2,3). The sums wrap modulo 2^32, as they do in the target's
        // 32-bit registers, so the two results can be compared.
        for (uint32_t i = 0, a = 0, b = 1; i <= rounds; i++, b += a, a = b - a)
            expected = a;
        uint32_t callId = 0;
        // Twice: the second call runs code the emulator has translated
        // and chained already, and must resume each slice where it stopped.
        Ev ev{};
        for (int again = 0; again < 2; again++) {
            ASSERT_EQ(funcCall(t.at("fib"), {rounds}, callId), 0u);
            EXPECT_NE(callId, 0u);
            ASSERT_TRUE(waitEvent([&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, &ev));
            // callId was overwritten by the latest funcCall, so in the second round a stale event
            // from the first would fail here.
            EXPECT_EQ(ev.callId, callId);
            EXPECT_EQ(ev.retLo, expected);
        }

        // A double result comes back as its high and low words (pi here).
        uint32_t hi = 0;
        // The low word comes back in v and the high word through the last argument. Direct and
        // asynchronous calls have their own constants for the result type, ZDB_DCALL_RET_DBL here
        // and ZDB_CALL_RET_DBL for funcCall.
        ASSERT_EQ(directCall(t.at("bitsToDouble"), {0x400921fb, 0x54442d18}, v, ZDB_DCALL_RET_DBL, &hi), 0u);
        EXPECT_EQ(hi, 0x400921fbu);
        EXPECT_EQ(v, 0x54442d18u);
        // High word 0x3ff00000 with low word 7 is a double just above 1.0. The low word is not
        // zero, so a lost or rounded low half would show.
        ASSERT_EQ(funcCall(t.at("bitsToDouble"), {0x3ff00000, 7}, callId, ZDB_CALL_RET_DBL), 0u);
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, &ev));
        EXPECT_EQ(ev.retHi, 0x3ff00000u);
        EXPECT_EQ(ev.retLo, 7u);
    }
}

// Adds an execution breakpoint that applies to any task. Returns the protocol status. The id is
// assigned on failure too, so it has a meaning only when the status is 0.
uint32_t addBreakpoint(uint32_t addr, uint32_t action, uint32_t &id)
{
    // The argument list is passed as a pointer, so the address needs a variable that outlives the
    // call.
    uint32_t arg = addr;
    ZDB_EVTPT_ADD_ARGS a{};
    a.evtType = ZDB_EVT_TEXT_ACCESS;
    a.numArgs = 1;
    a.args = &arg;
    a.ctx = {ZDB_CTX_ANY_TASK, 0};
    a.actionType = action;
    ZDB_VALUE_REPLY r{};
    uint32_t st = zdbCall(ZDB_EVTPT_ADD, (xdrproc_t)xdr_ZDB_EVTPT_ADD_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r);
    id = r.value;
    return st;
}

// Sends any request whose argument is just a task context: status, suspend, resume, continue or
// kill.
uint32_t contextOp(uint32_t proc, uint32_t ctxId, uint32_t *value = nullptr)
{
    ZDB_CONTEXT c{ZDB_CTX_TASK, ctxId};
    ZDB_VALUE_REPLY r{};
    // The reply decoder depends on the request: the status query carries a value, the others a
    // bare status. Both decode into the same r, so with the others r.value keeps its initial 0 and
    // value, if given, receives 0.
    uint32_t st = zdbCall(proc, (xdrproc_t)xdr_ZDB_CONTEXT, &c,
                          proc == ZDB_CTX_STATUS_GET ? (xdrproc_t)xdr_ZDB_VALUE_REPLY
                                                     : (xdrproc_t)xdr_ZDB_STATUS_REPLY,
                          &r);
    if (value)
        *value = r.value;
    return st;
}

// Reads the start of a task's integer register block as host-order words. A failed request is
// recorded and gives an empty vector, so check for empty before indexing.
std::vector<uint32_t> registers(uint32_t ctxId, bool big)
{
    ZDB_REGS_GET_ARGS a{ZDB_REG_SET_IU, {ZDB_CTX_TASK, ctxId}, 0, 0};
    // 17 words are 68 bytes from offset 0. A register that a family keeps beyond word 16 cannot be
    // read through this helper.
    a.numBytes = 17 * 4;   // the smallest block (ARM) fits every family's start
    ZDB_BYTES_REPLY r{};
    EXPECT_EQ(zdbCall(ZDB_REGS_GET, (xdrproc_t)xdr_ZDB_REGS_GET_ARGS, &a,
                      (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r),
              0u);
    std::vector<uint32_t> words(r.numBytes / 4);
    for (size_t i = 0; i < words.size(); i++) {
        uint32_t w;
        // Copied bytewise because the reply data is a byte buffer with no promise of word
        // alignment.
        memcpy(&w, r.data + 4 * i, 4);
        words[i] = tgtWord(big, w);
    }
    // The decoder allocated r.data, and this releases it. The words have been copied out by now,
    // so the order must stay.
    xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
    return words;
}

// The raw text of a routine built for each CPU's floating-point unit,
// compiled now by the cross compiler; the routine starts the text. It uses
// no constant from memory, so its text runs wherever it is placed.
std::vector<uint8_t> buildFpRoutine(const std::string &cpu, const std::string &dir)
{
    // Keyed by CpuCase::fixture. There is no row for ppc or sparc, and at() below throws for an
    // unknown key, so callers must skip those two. The softfp setting on ARM uses floating-point
    // instructions but keeps the integer-register calling convention.
    static const std::map<std::string, std::string> compilers = {
        {"arm", "arm-linux-gnueabi-gcc -marm -mfloat-abi=softfp -mfpu=vfpv3-d16"},
        {"thumb", "arm-linux-gnueabi-gcc -march=armv7-a -mthumb -mfloat-abi=softfp -mfpu=vfpv3-d16"},
        {"mips", "mips-linux-gnu-gcc -mno-abicalls -G0 -mhard-float"},
        {"m68k", "m68k-linux-gnu-gcc -mcpu=68040 -mhard-float"},
        {"x86", "x86_64-linux-gnu-gcc -m32 -msse2 -mfpmath=sse"},
    };
    std::string src = dir + "/fp.c", obj = dir + "/fp-" + cpu + ".o", bin = dir + "/fp-" + cpu + ".bin";
    // The stream is a temporary, so the file is closed and flushed at the end of this statement,
    // before the compiler reads it. A named stream still open at that point could leave the source
    // incomplete.
    std::ofstream(src) << "int fpMix(int a, int b, int c) { float x = a, y = b; double z = c;"
                          " return (int)((x / y) * z); }\n";
    std::string cc = compilers.at(cpu);
    // Everything before "gcc" is the toolchain prefix: "arm-linux-gnueabi-gcc -marm ..." gives
    // "arm-linux-gnueabi-", to which "objcopy" is added so that both tools come from the same
    // toolchain.
    std::string prefix = cc.substr(0, cc.find("gcc"));
    // Compiled without linking. objcopy then takes the bare .text bytes, with no headers or
    // relocations applied, which is why the routine must not refer to anything outside itself.
    std::string cmd = cc + " -O2 -ffreestanding -nostdlib -fno-pic -fno-asynchronous-unwind-tables -c " + src +
                      " -o " + obj + " && " + prefix + "objcopy -O binary -j .text " + obj + " " + bin;
    // Records a failed build with its command line but still returns what can be read. The caller
    // asserts that the bytes are not empty.
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return readBytes(bin);
}

// Calls and tasks start with floating point enabled, as an RTOS task made
// for floating point does: a routine built for the FPU that does not enable
// it itself gives the right result. (PowerPC's routine needs constants from
// memory, so it is loaded as a module by the target shell's tests; the
// emulator runs SPARC code in user mode, where the enable bit cannot be set.)
TEST(TargetCode, HardFloatRoutinesStartWithFloatingPointOn)
{
    TempDir dir;
    for (const CpuCase &c : kCpus) {
        // These two have no compiler row in buildFpRoutine, so they must be skipped before it is
        // called.
        if (std::string(c.fixture) == "ppc" || std::string(c.fixture) == "sparc")
            continue;
        SCOPED_TRACE(c.fixture);
        std::vector<uint8_t> code = buildFpRoutine(c.fixture, dir.path());
        ASSERT_FALSE(code.empty());
        Target t(c);
        ASSERT_EQ(zdbMemWrite(kRam, code.data(), (uint32_t)code.size(), 0), 0u);
        // The routine begins the text, so its entry is the load address itself, with bit 0 set for
        // Thumb.
        uint32_t entry = kRam | (c.thumb ? 1u : 0u);
        uint32_t v = 0;
        // 1 / 3 * 1000 is 333.33..., cut to 333. An integer division would have given 0, so the
        // result shows that real floating point ran.
        EXPECT_EQ(directCall(entry, {1, 3, 1000}, v), 0u);
        EXPECT_EQ(v, 333u);
        uint32_t callId = 0;
        // -22 / 7 * 1000 is about -3142.86, and the conversion to int cuts toward zero, giving
        // -3142. The argument travels as an unsigned word, and the result is cast back to signed
        // below.
        ASSERT_EQ(funcCall(entry, {-22u, 7, 1000}, callId), 0u);
        Ev ev{};
        EXPECT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, &ev));
        EXPECT_EQ(int32_t(ev.retLo), -3142);
    }
}

TEST(TargetCode, BreakpointStopsTheTaskAndContinueFinishesTheCall)
{
    // The register block is laid out differently in each family. On PowerPC the first argument is
    // r3, on ARM it is r0 and pc is r15. A pcReg of -1 skips the pc check, for a block whose pc is
    // not among the words read.
    struct {
        const CpuCase &cpu;
        int argReg, pcReg;   // word index of the first argument and of pc in the IU block
    } cases[] = {{kCpus[0], 3, -1}, {kCpus[1], 0, 15}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cpu.fixture);
        Target t(c.cpu);
        t.load();
        uint32_t fib = t.at("fib");
        uint32_t bp = 0;
        // Placed before the call is started, so the task cannot slip past the entry. STOP suspends
        // the task that arrives and NOTIFY asks for the event.
        ASSERT_EQ(addBreakpoint(fib, ZDB_ACTION_STOP | ZDB_ACTION_NOTIFY, bp), 0u);
        uint32_t callId = 0;
        ASSERT_EQ(funcCall(fib, {10}, callId), 0u);
        Ev hit{};
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_TEXT_ACCESS; }, &hit));
        EXPECT_EQ(hit.evtptId, bp);
        EXPECT_EQ(hit.pc, fib);
        EXPECT_EQ(hit.ctxType, (uint32_t)ZDB_CTX_TASK);
        uint32_t status = 0;
        // The event names the stopped task in ctxId, and that id is what the register, step and
        // continue requests below work on.
        ASSERT_EQ(contextOp(ZDB_CTX_STATUS_GET, hit.ctxId, &status), 0u);
        EXPECT_EQ(status, (uint32_t)ZDB_CTX_STATUS_SUSPENDED);
        // Stopped before its first instruction: the argument is still there.
        std::vector<uint32_t> regs = registers(hit.ctxId, t.big());
        ASSERT_FALSE(regs.empty());
        EXPECT_EQ(regs[c.argReg], 10u);
        if (c.pcReg >= 0) {
            EXPECT_EQ(regs[c.pcReg], fib);
        }
        // Its argument changed while it stands there: fib(12) instead.
        uint32_t twelve = tgtWord(t.big(), 12);
        // The block is addressed by byte offset: word index times 4, so 12 for PowerPC's r3 and 0
        // for ARM's r0, and 4 bytes long to leave the neighbours alone.
        ZDB_REGS_SET_ARGS set{ZDB_REG_SET_IU, {ZDB_CTX_TASK, hit.ctxId}, (uint32_t)c.argReg * 4, 4,
                              (uint8_t *)&twelve};
        ZDB_STATUS_REPLY setr{};
        ASSERT_EQ(zdbCall(ZDB_REGS_SET, (xdrproc_t)xdr_ZDB_REGS_SET_ARGS, &set,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &setr),
                  0u);
        EXPECT_EQ(registers(hit.ctxId, t.big())[c.argReg], 12u);
        // Stays stopped: no result while it stands there.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // A short timeout of 100 ms is enough here, as the sleep above has already given a wrongly
        // running task time to finish.
        EXPECT_FALSE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, nullptr, nullptr, 100));

        // One step moves it off the breakpoint and reports where it is.
        ZDB_CTX_STEP_ARGS step{{ZDB_CTX_TASK, hit.ctxId}, 0, 0};
        ZDB_STATUS_REPLY sr{};
        ASSERT_EQ(zdbCall(ZDB_CTX_STEP, (xdrproc_t)xdr_ZDB_CTX_STEP_ARGS, &step,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr),
                  0u);
        Ev stepped{};
        // The end of a step is reported with the same event type as a breakpoint. An event point
        // id of 0 tells them apart, since a hit carries the breakpoint's own id.
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_TEXT_ACCESS && e.evtptId == 0; }, &stepped));
        EXPECT_NE(stepped.pc, fib);

        // The breakpoint is still in place. The call can finish because the task already stands
        // beyond fib's entry and fib loops without entering itself again.
        ASSERT_EQ(contextOp(ZDB_CTX_CONT, hit.ctxId), 0u);
        Ev done{};
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, &done));
        EXPECT_EQ(done.callId, callId);
        // fib(12) = 144. The argument the call was made with would have given fib(10) = 55, so
        // this proves that the register write reached the running code.
        EXPECT_EQ(done.retLo, 144u);

        // Deleted, it no longer stops anything; deleting again is an error.
        ZDB_EVTPT_DELETE_ARGS del{ZDB_EVT_TEXT_ACCESS, bp};
        ZDB_STATUS_REPLY dr{};
        EXPECT_EQ(zdbCall(ZDB_EVTPT_DELETE, (xdrproc_t)xdr_ZDB_EVTPT_DELETE_ARGS, &del,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &dr),
                  0u);
        EXPECT_EQ(zdbCall(ZDB_EVTPT_DELETE, (xdrproc_t)xdr_ZDB_EVTPT_DELETE_ARGS, &del,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &dr),
                  (uint32_t)ZDB_ERR_INVALID_EVENTPOINT);
        ASSERT_EQ(funcCall(fib, {11}, callId), 0u);
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, &done));
        // fib(11) = 89, reached with no continue request, so the entry no longer stops the task.
        EXPECT_EQ(done.retLo, 89u);
    }
}

TEST(TargetCode, ImageFromTheCoreFileGivesCodeAndSymbols)
{
    // No processor or byte order is given on the command line, so both must come from the ELF
    // file.
    Sim sim(SimOptions{{"-c", fixture("ppc.elf")}, false, false});
    ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
    ZDB_TGT_INFO info{};
    ASSERT_EQ(connect(&info), 0u);
    EXPECT_EQ(info.cpuType, (uint32_t)ZDB_CPU_PPC603);   // from the image's machine
    EXPECT_EQ(info.endian, (uint32_t)ZDB_ENDIAN_BIG);
    // The decoder allocated the variable-size parts of info, so it is released once the checks are
    // done.
    xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO, (char *)&info);
    std::string addr;
    ASSERT_EQ(command("sym fib", addr), 0u);
    // The "sym" command answers in hexadecimal text. The address must be the load address plus the
    // routine's offset in the raw binary, which ties the ELF file and the .bin file together.
    EXPECT_EQ(std::stoul(addr, nullptr, 16), kRam + routineOffset("ppc", "fib"));
    uint32_t v = 0;
    ASSERT_EQ(directCall((uint32_t)std::stoul(addr, nullptr, 16), {12}, v), 0u);
    EXPECT_EQ(v, 144u);
    // The image names a routine the agent provides: calls to its address
    // reach the host routine.
    ASSERT_EQ(command("sym eventRaise", addr), 0u);
    uint32_t raise = (uint32_t)std::stoul(addr, nullptr, 16);
    EXPECT_EQ(raise, 0x100800u);
    // 14 characters and the terminating zero make 15 bytes. The routine gets just an address, so
    // the zero has to be in target memory.
    ASSERT_EQ(zdbMemWrite(0x150000, "from the image", 15, 0), 0u);
    // callThrough passes the string's address on as the first argument of eventRaise. The result 1
    // is eventRaise's 0 plus the 1 that callThrough adds.
    ASSERT_EQ(directCall(kRam + routineOffset("ppc", "callThrough"), {raise, 0x150000, 0, 0}, v), 0u);
    EXPECT_EQ(v, 1u);
    Ev ev{};
    ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_USER; }, &ev));
    EXPECT_EQ(ev.text, "from the image");

    // A reset reloads the image: code overwritten is back afterwards.
    uint32_t zero[4] = {};
    // Wipes the first 16 bytes of the code, where mulAdd begins. The call after the reset would
    // fail if the image were not loaded again.
    ASSERT_EQ(zdbMemWrite(kRam, zero, sizeof zero, 0), 0u);
    ZDB_STATUS_REPLY r{};
    // To the caller a reset looks like a broken link: this error is the expected outcome, and the
    // host must connect again before its next request.
    EXPECT_EQ(zdbCall(ZDB_TGT_RESET, kXdrVoid, nullptr, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r),
              (uint32_t)ZDB_ERR_COMMUNICATION_ERROR);
    ASSERT_EQ(connect(), 0u);
    ASSERT_EQ(directCall(kRam, {6, 7, 5}, v), 0u);   // mulAdd is at the start
    EXPECT_EQ(v, 47u);
}

TEST(TargetCode, HostRoutinesServeTargetCode)
{
    Target t(kCpus[0]);
    t.load();
    std::string hooks;
    ASSERT_EQ(command("hooks", hooks), 0u);
    // Finds a host routine's address in the text of the "hooks" command: the name followed by a
    // blank, then the next "0x" after it. The blank keeps a name from matching the start of a
    // longer one. On a miss the whole list is printed.
    auto hookAddr = [&](const std::string &name) {
        size_t p = hooks.find(name + " ");
        EXPECT_NE(p, std::string::npos) << hooks;
        return (uint32_t)std::stoul(hooks.substr(hooks.find("0x", p)), nullptr, 16);
    };
    // Host to target: VIO data the target reads through vioRead.
    ZDB_VIO_WRITE_ARGS w{3, 5, (uint8_t *)"hello"};
    ZDB_VALUE_REPLY wr{};
    ASSERT_EQ(zdbCall(ZDB_VIO_WRITE, (xdrproc_t)xdr_ZDB_VIO_WRITE_ARGS, &w,
                      (xdrproc_t)xdr_ZDB_VALUE_REPLY, &wr),
              0u);
    EXPECT_EQ(wr.value, 5u);
    uint32_t v = 0;
    // vioRead(3, 0x150000, 16) has room for 16 bytes but returns the 5 that are waiting, and
    // callThrough makes that 6.
    ASSERT_EQ(directCall(t.at("callThrough"), {hookAddr("vioRead"), 3, 0x150000, 16}, v), 0u);
    EXPECT_EQ(v, 6u);
    // Six zeroed bytes for a five-byte read: the last one stays 0 and ends the string.
    char got[6] = {};
    ASSERT_EQ(zdbMemRead(0x150000, got, 5, 0), 0u);
    EXPECT_STREQ(got, "hello");
    // Target to host: what the target writes arrives as a VIO event.
    ASSERT_EQ(directCall(t.at("callThrough"), {hookAddr("vioWrite"), 4, 0x150000, 5}, v), 0u);
    EXPECT_EQ(v, 6u);
    Ev ev{};
    ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_VIO_WRITE; }, &ev));
    EXPECT_EQ(ev.channel, 4u);
    EXPECT_EQ(ev.data, "hello");
    // 27 characters and the terminating zero. The text has several words, and all of it must
    // arrive as one event.
    ASSERT_EQ(zdbMemWrite(0x150100, "SYNC_DONE t SYM_ADDED foo 0", 28, 0), 0u);
    ASSERT_EQ(directCall(t.at("callThrough"), {hookAddr("eventRaise"), 0x150100, 0, 0}, v), 0u);
    ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_USER; }, &ev));
    EXPECT_EQ(ev.text, "SYNC_DONE t SYM_ADDED foo 0");
}

TEST(Agent, RequestsAnswerTheirErrorCodes)
{
    Target t(kCpus[0]);
    t.load();
    // End of mapped memory: the default RAM of 0x400000 bytes at 0x100000, then 33 blocks of
    // 0x4000, which gives 0x584000. If the simulator's memory layout changes, this sum must change
    // with it.
    const uint32_t stacksEnd = kRam + 0x400000 + 33 * 0x4000;
    struct Case {
        const char *what;
        std::function<uint32_t()> call;
        uint32_t want;
    };
    uint8_t buf[16];
    // Sends one read request with its arguments untouched, so that bad widths and sizes reach the
    // agent. The reply is freed on errors too, which works because it starts zeroed.
    auto read = [&](uint32_t addr, uint32_t n, uint32_t width) {
        ZDB_MEM_READ_ARGS a{addr, n, width};
        ZDB_BYTES_REPLY r{};
        uint32_t st = zdbCall(ZDB_MEM_READ, (xdrproc_t)xdr_ZDB_MEM_READ_ARGS, &a,
                              (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r);
        xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
        return st;
    };
    // Returns the status alone. The tape is dropped here; GopherItemsAndLimits checks its
    // contents.
    auto gopher = [](const char *prog) {
        ZDB_STRING_ARGS a{(char *)prog};
        ZDB_BYTES_REPLY r{};
        uint32_t st = zdbCall(ZDB_GOPHER_EVAL, (xdrproc_t)xdr_ZDB_STRING_ARGS, &a,
                              (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r);
        xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
        return st;
    };
    // For requests answered with a value where the status alone matters. The caller supplies the
    // matching encoder for its argument struct.
    auto value = [](uint32_t proc, xdrproc_t x, void *a) {
        ZDB_VALUE_REPLY r{};
        return zdbCall(proc, x, a, (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r);
    };
    std::string text;
    // All cases run in turn against one simulator, so each also checks that the refusals before it
    // did no harm. Some work at edges: a read 2 bytes before the end of memory has half its bytes
    // mapped, and a write of 4 bytes at 0xfffffffe runs past the top of the 32-bit address space.
    Case cases[] = {
        {"read of unmapped memory", [&] { return read(0x0, 4, 0); }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"read across the end of memory", [&] { return read(stacksEnd - 2, 4, 0); }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"write to the agent's page", [&] { return zdbMemWrite(0x1000, buf, 4, 0); }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"write beyond memory", [&] { return zdbMemWrite(0xfffffffe, buf, 4, 0); }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"unaligned width-4 read", [&] { return read(kRam + 2, 4, 4); }, ZDB_ERR_INVALID_PARAMS},
        {"bad width", [&] { return read(kRam, 4, 3); }, ZDB_ERR_INVALID_PARAMS},
        {"read beyond the transfer size", [&] { return read(kRam, zdbXferMax() + 8, 0); }, ZDB_ERR_INVALID_PARAMS},
        {"unknown context", [&] { return contextOp(ZDB_CTX_STATUS_GET, 999); }, ZDB_ERR_INVALID_CONTEXT},
        {"continue a running context", [&] { return contextOp(ZDB_CTX_CONT, 999); }, ZDB_ERR_INVALID_CONTEXT},
        {"gopher syntax", [&] { return gopher("0x100000 @ }"); }, ZDB_ERR_GOPHER_SYNTAX},
        {"gopher fault", [&] { return gopher("0 @"); }, ZDB_ERR_GOPHER_FAULT},
        {"scan finds nothing", [&] {
             // Searches 0x1000 bytes that this test never writes, so the pattern cannot be there.
             ZDB_MEM_SCAN_ARGS a{1, kRam + 0x200000, kRam + 0x201000, 4, (uint8_t *)"\x12\x34\x56\x78"};
             return value(ZDB_MEM_SCAN, (xdrproc_t)xdr_ZDB_MEM_SCAN_ARGS, &a);
         }, ZDB_ERR_PATTERN_NOT_FOUND},
        {"bad mode", [&] {
             ZDB_VALUE_ARGS a{7};
             ZDB_STATUS_REPLY r{};
             return zdbCall(ZDB_MODE_SET, (xdrproc_t)xdr_ZDB_VALUE_ARGS, &a, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
         }, ZDB_ERR_INVALID_PARAMS},
        {"unknown command", [&] { return command("frobnicate", text); }, ZDB_ERR_UNSUPPORTED_REQUEST},
        {"direct call of a bad instruction", [&] { uint32_t v; return directCall(kRam + 0x300000, {}, v); }, ZDB_ERR_PROC_FAILED},
        {"direct call into nowhere", [&] { uint32_t v; return directCall(0x0fff0000, {}, v); }, ZDB_ERR_PROC_FAILED},
        {"huge fill of unmapped memory", [&] {
             // The count is in units of the width, so this asks for 0x4000000 * 4 bytes, 256 MB.
             // The agent has to refuse it with an error and still answer in time.
             ZDB_MEM_FILL_ARGS a{0x20000000, 0x4000000, 4, 0};
             ZDB_STATUS_REPLY r{};
             return zdbCall(ZDB_MEM_FILL, (xdrproc_t)xdr_ZDB_MEM_FILL_ARGS, &a, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
         }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"checksum of unmapped memory", [&] {
             ZDB_MEM_BLOCK_ARGS a{0x20000000, 0x8000000};
             return value(ZDB_MEM_CHECKSUM, (xdrproc_t)xdr_ZDB_MEM_BLOCK_ARGS, &a);
         }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"move into the agent's page", [&] {
             // The source is valid and the destination is not, so the check has to cover both ends
             // of a move.
             ZDB_MEM_MOVE_ARGS a{kRam, 0x1000, 16};
             ZDB_STATUS_REPLY r{};
             return zdbCall(ZDB_MEM_MOVE, (xdrproc_t)xdr_ZDB_MEM_MOVE_ARGS, &a, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
         }, ZDB_ERR_MEM_ACCESS_ERROR},
        {"breakpoint on unmapped memory", [&] { uint32_t id; return addBreakpoint(0x8000, ZDB_ACTION_STOP, id); }, ZDB_ERR_MEM_ACCESS_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
    // Still serving, and target code still runs.
    uint32_t v = 0;
    // 2 * 3 + 4 = 10. This shows that the failed direct calls above left the processor usable.
    ASSERT_EQ(directCall(t.at("mulAdd"), {2, 3, 4}, v), 0u);
    EXPECT_EQ(v, 10u);
}

TEST(Agent, MemoryOperationsFollowTheTargetByteOrder)
{
    // One big-endian and one little-endian processor, the two cases that tgtWord distinguishes.
    for (const CpuCase &c : {kCpus[0], kCpus[1]}) {
        SCOPED_TRACE(c.fixture);
        Target t(c);
        ZDB_STATUS_REPLY sr{};
        // Four units of two bytes, so 8 bytes in all. The value 0x1234 must lie as 12 34 on
        // PowerPC and as 34 12 on ARM.
        ZDB_MEM_FILL_ARGS fill{0x120000, 4, 2, 0x1234};
        ASSERT_EQ(zdbCall(ZDB_MEM_FILL, (xdrproc_t)xdr_ZDB_MEM_FILL_ARGS, &fill,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr),
                  0u);
        uint8_t got[8];
        ASSERT_EQ(zdbMemRead(0x120000, got, 8, 2), 0u);
        uint8_t hi = t.big() ? 0x12 : 0x34, lo = t.big() ? 0x34 : 0x12;
        EXPECT_EQ(got[0], hi);
        EXPECT_EQ(got[1], lo);
        // Byte 6 is the first byte of the fourth and last unit, so this checks that the fill
        // counted units and not bytes.
        EXPECT_EQ(got[6], hi);

        // Overlapping move, then scans both ways and the checksum.
        ASSERT_EQ(zdbMemWrite(0x121000, "abcdefgh", 8, 0), 0u);
        // Moves 8 bytes up by 2, onto themselves. The first two stay, giving "ab" + "abcdefgh". A
        // simple copy from the low end would overwrite its own source and give "ababababab".
        ZDB_MEM_MOVE_ARGS mv{0x121000, 0x121002, 8};
        ASSERT_EQ(zdbCall(ZDB_MEM_MOVE, (xdrproc_t)xdr_ZDB_MEM_MOVE_ARGS, &mv,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr),
                  0u);
        char moved[11] = {};
        ASSERT_EQ(zdbMemRead(0x121000, moved, 10, 0), 0u);
        EXPECT_STREQ(moved, "ababcdefgh");
        ZDB_VALUE_REPLY vr{};
        // "ab" now lies at 0x121000 and at 0x121002. Scanning upward must find the lower one
        // first.
        ZDB_MEM_SCAN_ARGS up{1, 0x121000, 0x121010, 2, (uint8_t *)"ab"};
        ASSERT_EQ(zdbCall(ZDB_MEM_SCAN, (xdrproc_t)xdr_ZDB_MEM_SCAN_ARGS, &up,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &vr),
                  0u);
        EXPECT_EQ(vr.value, 0x121000u);
        // A start above the end makes the scan run downward, so the same pattern is found at the
        // higher place, 0x121002. The end lies one below the block's first byte.
        ZDB_MEM_SCAN_ARGS down{1, 0x121008, 0x120fff, 2, (uint8_t *)"ab"};
        ASSERT_EQ(zdbCall(ZDB_MEM_SCAN, (xdrproc_t)xdr_ZDB_MEM_SCAN_ARGS, &down,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &vr),
                  0u);
        EXPECT_EQ(vr.value, 0x121002u);
        // The agent's sum over target memory must match the one zdbChecksum makes on the host from
        // the same ten bytes, for either byte order.
        ZDB_MEM_BLOCK_ARGS blk{0x121000, 10};
        ASSERT_EQ(zdbCall(ZDB_MEM_CHECKSUM, (xdrproc_t)xdr_ZDB_MEM_BLOCK_ARGS, &blk,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &vr),
                  0u);
        EXPECT_EQ(vr.value, zdbChecksum((const uint8_t *)moved, 10));

        // Write protection holds for the host until lifted.
        ZDB_MEM_PROTECT_ARGS prot{0x122000, 0x1000, 1};
        ASSERT_EQ(zdbCall(ZDB_MEM_PROTECT, (xdrproc_t)xdr_ZDB_MEM_PROTECT_ARGS, &prot,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr),
                  0u);
        // The write covers 0x122ffe to 0x123001, so two of its bytes are inside the protected page
        // and two are beyond it. Touching the page at all is enough for a refusal.
        EXPECT_EQ(zdbMemWrite(0x122ffe, "xyzw", 4, 0), (uint32_t)ZDB_ERR_MEM_ACCESS_ERROR);
        prot.protect = 0;
        ASSERT_EQ(zdbCall(ZDB_MEM_PROTECT, (xdrproc_t)xdr_ZDB_MEM_PROTECT_ARGS, &prot,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr),
                  0u);
        EXPECT_EQ(zdbMemWrite(0x122ffe, "xyzw", 4, 0), 0u);

        // A gopher walk of a linked list {next, value}.
        uint32_t nodes[6] = {tgtWord(t.big(), 0x123008), tgtWord(t.big(), 11),
                             tgtWord(t.big(), 0x123010), tgtWord(t.big(), 22), 0, tgtWord(t.big(), 33)};
        ASSERT_EQ(zdbMemWrite(0x123000, nodes, sizeof nodes, 4), 0u);
        // In each round "<" keeps the node's address, "+4 @" records its value, ">" returns to the
        // node and "*" follows its next pointer. The braces repeat until the pointer is 0.
        ZDB_STRING_ARGS prog{(char *)"0x123000 { < +4 @ > * }"};
        ZDB_BYTES_REPLY tape{};
        ASSERT_EQ(zdbCall(ZDB_GOPHER_EVAL, (xdrproc_t)xdr_ZDB_STRING_ARGS, &prog,
                          (xdrproc_t)xdr_ZDB_BYTES_REPLY, &tape),
                  0u);
        // Three items, each a tag byte and a four-byte value: 3 * 5 = 15. The values are in target
        // order, hence the conversion below.
        ASSERT_EQ(tape.numBytes, 15u);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(tape.data[5 * i], 0);   // tag 0: a 32-bit value
            uint32_t w;
            memcpy(&w, tape.data + 5 * i + 1, 4);
            EXPECT_EQ(tgtWord(t.big(), w), 11u * (i + 1));
        }
        xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&tape);
    }
}

// In this mode requests that deal with tasks are refused, while direct calls, which need no task,
// still run. Going back to task mode must lift the refusal without a new connection.
TEST(Agent, ExternModeRefusesTaskRequests)
{
    Target t(kCpus[0]);
    t.load();
    ZDB_VALUE_ARGS m{ZDB_MODE_EXTERN};
    ZDB_STATUS_REPLY sr{};
    ASSERT_EQ(zdbCall(ZDB_MODE_SET, (xdrproc_t)xdr_ZDB_VALUE_ARGS, &m, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr), 0u);
    ZDB_VALUE_REPLY vr{};
    ASSERT_EQ(zdbCall(ZDB_MODE_GET, kXdrVoid, nullptr, (xdrproc_t)xdr_ZDB_VALUE_REPLY, &vr), 0u);
    EXPECT_EQ(vr.value, (uint32_t)ZDB_MODE_EXTERN);
    uint32_t id;
    EXPECT_EQ(funcCall(t.at("fib"), {3}, id), (uint32_t)ZDB_ERR_AGENT_MODE_ERROR);
    // The mode is what the answer must name, not the context: the same request with a bad task id
    // in task mode gives ZDB_ERR_INVALID_CONTEXT.
    EXPECT_EQ(contextOp(ZDB_CTX_SUSPEND, 1), (uint32_t)ZDB_ERR_AGENT_MODE_ERROR);
    uint32_t v = 0;
    ASSERT_EQ(directCall(t.at("fib"), {7}, v), 0u);   // the agent itself still calls
    EXPECT_EQ(v, 13u);
    m.value = ZDB_MODE_TASK;
    ASSERT_EQ(zdbCall(ZDB_MODE_SET, (xdrproc_t)xdr_ZDB_VALUE_ARGS, &m, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &sr), 0u);
    EXPECT_EQ(funcCall(t.at("fib"), {3}, id), 0u);
}

// Both connects go through the same back end and differ only in session number and name. The
// second is refused until the first session has disconnected.
TEST(Agent, ExclusiveAgentRefusesASecondHost)
{
    Sim sim(SimOptions{{"-exclusive"}, false, false});
    ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
    ASSERT_EQ(zdbConnect(1, "first", nullptr), 0u);
    EXPECT_EQ(zdbConnect(2, "second", nullptr), (uint32_t)ZDB_ERR_CONNECTION_BUSY);
    // The disconnect repeats the number and name used to connect.
    ZDB_CONNECT_ARGS bye{1, (char *)"first"};
    ZDB_STATUS_REPLY r{};
    ASSERT_EQ(zdbCall(ZDB_DISCONNECT, (xdrproc_t)xdr_ZDB_CONNECT_ARGS, &bye,
                      (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r),
              0u);
    EXPECT_EQ(zdbConnect(2, "second", nullptr), 0u);
}

}  // namespace

namespace {

// Starts a task at entry and returns the status, with the new task's id in id. Every field not set
// here stays 0, including the unused arguments. The number of arguments is not checked against the
// size of a.args, so keep the list short.
uint32_t createTask(uint32_t entry, std::vector<uint32_t> args, uint32_t &id)
{
    ZDB_CTX_CREATE_ARGS a{};
    a.ctxType = ZDB_CTX_TASK;
    a.name = (char *)"tSpin";
    a.entry = entry;
    for (size_t i = 0; i < args.size(); i++)
        a.args[i] = args[i];
    ZDB_VALUE_REPLY r{};
    uint32_t st = zdbCall(ZDB_CTX_CREATE, (xdrproc_t)xdr_ZDB_CTX_CREATE_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r);
    id = r.value;
    return st;
}

TEST(Tasks, RunningTaskIsControlledAndRequestsStayPrompt)
{
    for (const CpuCase &c : {kCpus[0], kCpus[2]}) {
        SCOPED_TRACE(c.fixture);
        Target t(c);
        t.load();
        // A task's exit is reported through an event point, so one is set before the first task
        // starts. It covers any task, and its id must come back in the event.
        ZDB_EVTPT_ADD_ARGS onExit{};
        onExit.evtType = ZDB_EVT_CTX_EXIT;
        onExit.ctx = {ZDB_CTX_ANY_TASK, 0};
        onExit.actionType = ZDB_ACTION_NOTIFY;
        ZDB_VALUE_REPLY er{};
        ASSERT_EQ(zdbCall(ZDB_EVTPT_ADD, (xdrproc_t)xdr_ZDB_EVTPT_ADD_ARGS, &onExit,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &er),
                  0u);
        // status starts at 9 so that a reply which never filled it in cannot pass for a real
        // state.
        uint32_t flag = 0x160000, zero = 0, id = 0, status = 9;
        ASSERT_EQ(zdbMemWrite(flag, &zero, 4, 4), 0u);
        ASSERT_EQ(createTask(t.at("spin"), {flag}, id), 0u);

        // The task spins for ever, yet requests are answered at once.
        auto t0 = std::chrono::steady_clock::now();
        // Fifty requests in under five seconds, while the task uses every slice it is given.
        for (int i = 0; i < 50; i++) {
            ASSERT_EQ(contextOp(ZDB_CTX_STATUS_GET, id, &status), 0u);
            EXPECT_EQ(status, (uint32_t)ZDB_CTX_STATUS_RUNNING);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

        ASSERT_EQ(contextOp(ZDB_CTX_SUSPEND, id), 0u);
        ASSERT_EQ(contextOp(ZDB_CTX_STATUS_GET, id, &status), 0u);
        EXPECT_EQ(status, (uint32_t)ZDB_CTX_STATUS_SUSPENDED);
        ASSERT_EQ(contextOp(ZDB_CTX_RESUME, id), 0u);
        // A second resume is an error because the first has already set the task running.
        EXPECT_EQ(contextOp(ZDB_CTX_RESUME, id), (uint32_t)ZDB_ERR_INVALID_CONTEXT);

        // Setting the flag lets it return; its exit is reported.
        uint32_t one = 1;
        ASSERT_EQ(zdbMemWrite(flag, &one, 4, 4), 0u);
        Ev ev{};
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CTX_EXIT; }, &ev));
        EXPECT_EQ(ev.ctxId, id);
        EXPECT_EQ(ev.evtptId, er.value);
        // Once the exit is reported, the id is no longer valid.
        EXPECT_EQ(contextOp(ZDB_CTX_STATUS_GET, id, &status), (uint32_t)ZDB_ERR_INVALID_CONTEXT);

        // A spinning task can be killed.
        ASSERT_EQ(zdbMemWrite(flag, &zero, 4, 4), 0u);
        ASSERT_EQ(createTask(t.at("spin"), {flag}, id), 0u);
        ASSERT_EQ(contextOp(ZDB_CTX_KILL, id), 0u);
        EXPECT_EQ(contextOp(ZDB_CTX_STATUS_GET, id, &status), (uint32_t)ZDB_ERR_INVALID_CONTEXT);
    }
}

}  // namespace

namespace {

TEST(TargetCode, EventPointCallRoutineDecidesWhetherToStop)
{
    Target t(kCpus[0]);
    t.load();
    uint32_t fib = t.at("fib"), mulAdd = t.at("mulAdd");
    // The routine gets callArg: fib(1) answers 1 (carry on), fib(0) answers 0 (stop).
    for (uint32_t callArg : {1u, 0u}) {
        SCOPED_TRACE(callArg);
        uint32_t arg = mulAdd;
        ZDB_EVTPT_ADD_ARGS a{};
        a.evtType = ZDB_EVT_TEXT_ACCESS;
        a.numArgs = 1;
        a.args = &arg;
        a.ctx = {ZDB_CTX_ANY_TASK, 0};
        // With CALL and STOP together, callRtn runs first and its result decides: 0 stops the
        // task, anything else here lets it go on. NOTIFY is not set, yet a stop is still reported
        // as an event.
        a.actionType = ZDB_ACTION_CALL | ZDB_ACTION_STOP;
        a.callRtn = fib;
        a.callArg = callArg;
        ZDB_VALUE_REPLY r{};
        ASSERT_EQ(zdbCall(ZDB_EVTPT_ADD, (xdrproc_t)xdr_ZDB_EVTPT_ADD_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r),
                  0u);
        uint32_t callId;
        ASSERT_EQ(funcCall(mulAdd, {3, 4, 5}, callId), 0u);
        std::vector<Ev> seen;
        Ev ev{};
        // Events passed over on the way are kept in seen. When the routine says carry on, the wait
        // may last 15 s. When it says stop, no result will come, so the wait is cut to 1.5 s.
        bool finished = waitEvent([](const Ev &e) { return e.type == ZDB_EVT_CALL_RET; }, &ev, &seen,
                                  callArg ? 15000 : 1500);
        bool stopped = std::any_of(seen.begin(), seen.end(),
                                   [](const Ev &e) { return e.type == ZDB_EVT_TEXT_ACCESS; });
        if (callArg) {
            EXPECT_TRUE(finished);
            // 3 * 4 + 5 = 17: the call made from the event point must not have changed the task's
            // registers.
            EXPECT_EQ(ev.retLo, 17u);
            EXPECT_FALSE(stopped);
        } else {
            EXPECT_FALSE(finished);
            EXPECT_TRUE(stopped);
        }
        // The next round sets a new event point at the same address, so the old one has to go
        // first.
        ZDB_EVTPT_DELETE_ARGS del{ZDB_EVT_TEXT_ACCESS, r.value};
        ZDB_STATUS_REPLY dr{};
        ASSERT_EQ(zdbCall(ZDB_EVTPT_DELETE, (xdrproc_t)xdr_ZDB_EVTPT_DELETE_ARGS, &del,
                          (xdrproc_t)xdr_ZDB_STATUS_REPLY, &dr),
                  0u);
    }
}

TEST(Agent, GopherItemsAndLimits)
{
    Target t(kCpus[0]);   // big-endian
    // Laid out for all item types: a word at offset 0, the string "hi" with its zero at 4, and at
    // 7 the bytes 3f 80 00 00, the big-endian float 1.0.
    const uint8_t mem[] = {0x12, 0x34, 0x56, 0x78, 'h', 'i', 0, 0x3f, 0x80, 0, 0};
    ASSERT_EQ(zdbMemWrite(0x130000, mem, sizeof mem, 0), 0u);
    // A tape item is a tag byte and its data: 0 a word or the pointer itself ("!"), 1 a string
    // with its zero, 2 two bytes, 3 one byte, 4 a float, 5 a double. Reading advances the pointer,
    // so "@w @b" takes offsets 0 to 1 and then 2. "+4 -2 !" records 0x130002. With an error
    // status, tape holds what was recorded before the error.
    struct Case {
        const char *program;
        uint32_t status;
        std::vector<uint8_t> tape;
    } cases[] = {
        {"0x130000 @", 0, {0, 0x12, 0x34, 0x56, 0x78}},
        {"0x130000 @w @b", 0, {2, 0x12, 0x34, 3, 0x56}},
        {"0x130004 $", 0, {1, 'h', 'i', 0}},
        {"0x130007 @f", 0, {4, 0x3f, 0x80, 0, 0}},
        {"0x130000 +4 -2 !", 0, {0, 0, 0x13, 0, 2}},
        {"0x130000 <+4 $> @b", 0, {1, 'h', 'i', 0, 3, 0x12}},
        {"0x130000{@b}", ZDB_ERR_GOPHER_TRUNCATED, {}},   // never reaches 0: stopped by the tape limit
        {"0x130000 @ 0 @", ZDB_ERR_GOPHER_FAULT, {0, 0x12, 0x34, 0x56, 0x78}},
        {"0x130000 { @", ZDB_ERR_GOPHER_SYNTAX, {}},
        {"0x130000 @q", ZDB_ERR_GOPHER_SYNTAX, {}},
        {"", ZDB_ERR_GOPHER_SYNTAX, {}},
        // Without blanks (as the host's bindings send them): a word ends
        // where the next character cannot continue it.
        {"0x130000@", 0, {0, 0x12, 0x34, 0x56, 0x78}},
        {"0x130000@@", 0, {0, 0x12, 0x34, 0x56, 0x78, 0, 'h', 'i', 0, 0x3f}},
        {"0x130000@w@b", 0, {2, 0x12, 0x34, 3, 0x56}},
        {"0x130000@d", 0, {5, 0x12, 0x34, 0x56, 0x78, 'h', 'i', 0, 0x3f}},
        {"0x13000a-3@b", 0, {3, 0x3f}},   // a hex digit, then a sign
        {"0x130000+4-2!", 0, {0, 0, 0x13, 0, 2}},
        {"0x130000<+4$>@b", 0, {1, 'h', 'i', 0, 3, 0x12}},
        {"1245184@b", 0, {3, 0x12}},   // decimal
        {"0x130000\t@w\n@b", 0, {2, 0x12, 0x34, 3, 0x56}},
        {"0x130000@b@q", ZDB_ERR_GOPHER_SYNTAX, {3, 0x12}},
        {"1245184ab@", ZDB_ERR_GOPHER_SYNTAX, {}},
        {"0x@", ZDB_ERR_GOPHER_SYNTAX, {}},
        {"0x130000+@", ZDB_ERR_GOPHER_SYNTAX, {}},
        {"0x130000@}", ZDB_ERR_GOPHER_SYNTAX, {0, 0x12, 0x34, 0x56, 0x78}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        ZDB_STRING_ARGS a{(char *)c.program};
        ZDB_BYTES_REPLY r{};
        EXPECT_EQ(zdbCall(ZDB_GOPHER_EVAL, (xdrproc_t)xdr_ZDB_STRING_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r),
                  c.status);
        // Copied before the reply is freed. A failed program may have no items at all, which gives
        // an empty vector.
        std::vector<uint8_t> tape(r.data, r.data + r.numBytes);
        // A truncated tape is checked by size alone, because its length depends on the transfer
        // limit in force. The empty tape in that row is not compared.
        if (c.status != ZDB_ERR_GOPHER_TRUNCATED)
            EXPECT_EQ(tape, c.tape);
        else
            EXPECT_LE(tape.size(), zdbXferMax());
        xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
    }
}

}  // namespace

namespace {

// CPUs the emulator cannot run still serve memory and events, and say so
// for everything that would run code.
TEST(Agent, TargetWithoutCodeExecutionServesMemoryOnly)
{
    Sim sim(SimOptions{{"-cpu", "i960"}, false, false});
    ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
    ZDB_TGT_INFO info{};
    ASSERT_EQ(connect(&info), 0u);
    EXPECT_EQ(info.cpuType, (uint32_t)ZDB_CPU_I960CA);
    // No -endian option is given, so the byte order comes from the processor type.
    EXPECT_EQ(info.endian, (uint32_t)ZDB_ENDIAN_LITTLE);
    xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO, (char *)&info);
    // Written and read back without conversion: the test is that the bytes survive, not how the
    // target would read them.
    uint32_t w = 0x11223344, back = 0;
    ASSERT_EQ(zdbMemWrite(kRam, &w, 4, 4), 0u);
    ASSERT_EQ(zdbMemRead(kRam, &back, 4, 4), 0u);
    EXPECT_EQ(back, w);
    uint32_t v, id;
    // Both ways of running code, direct and as a task, must give the same refusal, rather than a
    // failure once started.
    EXPECT_EQ(directCall(kRam, {}, v), (uint32_t)ZDB_ERR_UNSUPPORTED_REQUEST);
    EXPECT_EQ(funcCall(kRam, {}, id), (uint32_t)ZDB_ERR_UNSUPPORTED_REQUEST);
    std::string text;
    // The "event" command posts the rest of its line as a user event, which tests event delivery
    // without running any target code.
    ASSERT_EQ(command("event still here", text), 0u);
    Ev ev{};
    ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_USER; }, &ev));
    EXPECT_EQ(ev.text, "still here");
}

}  // namespace

namespace {

TEST(Tasks, FaultsStopTheTaskAndAreReported)
{
    Target t(kCpus[0]);
    t.load();
    // cause is the number expected in the event's retLo. A cause of 0 marks a row whose task must
    // not be created at all.
    struct Case {
        const char *what;
        uint32_t entry;
        std::vector<uint32_t> args;
        uint32_t cause, addr;
    } cases[] = {
        {"read of unmapped memory", t.at("sumWords"), {0x20000000, 2}, 1, 0x20000000},
        {"bad instruction", kRam + 0x300000, {}, 5, 0},
        {"entry outside memory", 0x30000000 - 0x10, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t id = 0;
        ZDB_CTX_CREATE_ARGS a{};
        a.ctxType = ZDB_CTX_TASK;
        a.name = (char *)"tFault";
        a.entry = c.entry;
        // Arguments not listed stay 0 from the initialisation above.
        for (size_t i = 0; i < c.args.size(); i++)
            a.args[i] = c.args[i];
        ZDB_VALUE_REPLY r{};
        uint32_t st = zdbCall(ZDB_CTX_CREATE, (xdrproc_t)xdr_ZDB_CTX_CREATE_ARGS, &a,
                              (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r);
        if (c.cause == 0) {
            // An entry outside memory is refused before anything runs.
            EXPECT_EQ(st, (uint32_t)ZDB_ERR_INVALID_PARAMS);
            continue;
        }
        ASSERT_EQ(st, 0u);
        id = r.value;
        Ev ev{};
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.type == ZDB_EVT_EXCEPTION; }, &ev));
        EXPECT_EQ(ev.ctxId, id);
        EXPECT_EQ(ev.retLo, c.cause);
        EXPECT_NE(ev.text.find("exception"), std::string::npos);
        uint32_t status = 0;
        // A fault suspends the task instead of removing it, so it can still be examined, and it
        // stays until it is killed.
        ASSERT_EQ(contextOp(ZDB_CTX_STATUS_GET, id, &status), 0u);
        EXPECT_EQ(status, (uint32_t)ZDB_CTX_STATUS_SUSPENDED);
        // Removes the stopped task so that the next row starts without it.
        ASSERT_EQ(contextOp(ZDB_CTX_KILL, id), 0u);
    }
}

TEST(Agent, FullEventQueueDropsTheOldestAndSaysSo)
{
    Sim sim;
    ASSERT_EQ(attach("zdbrpc", backendOptions("zdbrpc", sim)).status, OK);
    ASSERT_EQ(connect(), 0u);
    std::string text;
    // 1100 lines are more than the queue's 1024, and none is read while they are being posted.
    for (int i = 0; i < 1100; i++)
        ASSERT_EQ(command("event n" + std::to_string(i), text), 0u);
    std::vector<Ev> seen;
    // The predicate never accepts, so this collects everything waiting until 300 ms pass. Its
    // result says nothing and is not checked.
    waitEvent([](const Ev &) { return false; }, nullptr, &seen, 300);
    ASSERT_LE(seen.size(), 1024u);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const Ev &e) { return e.text.rfind("EVENTS_LOST", 0) == 0; }));
    // Events come out in the order they were posted, so the last one read must be the last one
    // sent.
    EXPECT_EQ(seen.back().text, "n1099");   // the newest are kept
}

// A host whose call has ended but who reads its events slowly, while a
// flood of the target's own lines (for every host) overruns its queue: it
// is told that events were lost, but the answer to its call is still
// there, whether the call ended before the flood or amid it.
TEST(Agent, EventFloodNeverPushesOutTheEndOfACall)
{
    Target t(kCpus[0]);
    t.load();
    std::string text;
    // With 0 the call's end is the oldest event in the queue. With 600 it stands behind other
    // lines, so it has to be kept from the middle as well.
    for (int before : {0, 600}) {
        SCOPED_TRACE(std::to_string(before) + " lines before the call");
        for (int i = 0; i < before; i++)
            ASSERT_EQ(command("event early" + std::to_string(i), text), 0u);
        uint32_t callId = 0;
        ASSERT_EQ(funcCall(t.at("mulAdd"), {6, 7, 5}, callId), 0u);
        // Ended: no task of the call is left.
        for (int i = 0; i < 500 && (command("tasks", text), text.find(" call ") != std::string::npos); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The flood may start only when the call has ended. Otherwise its end could be posted
        // late, near the tail, and survive without any special treatment.
        ASSERT_EQ(text.find(" call "), std::string::npos) << text;
        // 2100 lines are more than twice the queue's 1024, so every ordinary event older than the
        // flood is pushed out.
        for (int i = 0; i < 2100; i++)
            ASSERT_EQ(command("event flood" + std::to_string(i), text), 0u);
        // Everything waiting, up to the newest line, which is kept too.
        std::vector<Ev> seen;
        // Reading up to the last line also empties the queue for the second round.
        ASSERT_TRUE(waitEvent([](const Ev &e) { return e.text == "flood2099"; }, nullptr, &seen));
        // Matched by call id as well as by type, so the answer to another call cannot stand in for
        // this one.
        auto ret = std::find_if(seen.begin(), seen.end(),
                                [&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET && e.callId == callId; });
        ASSERT_NE(ret, seen.end()) << "the call's answer was dropped for events";
        EXPECT_EQ(ret->retLo, 47u);
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                                [](const Ev &e) { return e.text.rfind("EVENTS_LOST", 0) == 0; }));
        EXPECT_LE(seen.size(), 1024u);
    }
}

// Call ends are kept before other events, but not without bound: a host
// that starts calls and never reads their ends loses the oldest of them
// (and is told), and its queue stays within its bound.
TEST(Agent, UnreadCallEndsStayBounded)
{
    Target t(kCpus[0]);
    t.load();
    uint32_t last = 0;
    // Each call leaves one unread end behind, and 1100 of them exceed the bound of 1024 although
    // nothing else is posted.
    for (int i = 0; i < 1100; i++) {
        ASSERT_EQ(funcCall(t.at("mulAdd"), {6, 7, 5}, last), 0u);
        // one at a time: the task table is not what is under test. The
        // wait is bounded by time, not by a count of asks, so that a
        // loaded machine's slower asks cannot end it early.
        std::string text;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The comma expression fetches a fresh task list before each look at it. A task belonging
        // to a call shows as " call " in that list.
        while ((command("tasks", text), text.find(" call ") != std::string::npos) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(text.find(" call "), std::string::npos) << "call " << i << " never ended: " << text;
    }
    std::vector<Ev> seen;
    // The newest call's end must be among those kept, so what was dropped was older.
    ASSERT_TRUE(waitEvent([&](const Ev &e) { return e.type == ZDB_EVT_CALL_RET && e.callId == last; }, nullptr,
                          &seen));
    EXPECT_LE(seen.size(), 1024u);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const Ev &e) { return e.text.rfind("EVENTS_LOST", 0) == 0; }));
}

}  // namespace

namespace {

// A task that never blocks, and whose loop asks the agent for the clock
// tick and counts its rounds. A slice of such a task is mostly host
// routines, so it lasts far longer than its instruction count suggests; the
// agent must still answer at once, without the back end having to resend.
TEST(Tasks, BusyTaskCallingHostRoutinesLeavesRequestsPrompt)
{
    // Set up by hand rather than through Target, because the attach below needs its own timeout
    // and retry options.
    Sim sim(SimOptions{{"-cpu", "ppc603", "-endian", "big"}, false, false});
    // One try of two seconds: a late reply fails the request.
    ASSERT_EQ(attach("zdbrpc", {"-p", std::to_string(sim.udpPort()), "-Bt", "2", "-Br", "0"}).status,
              OK);
    ASSERT_EQ(connect(), 0u);
    // These addresses are also built into the instructions below: lis r10,0x14 with offset 0x100
    // makes 0x140100. Change both together. The counter lies well beyond the 32 bytes of code.
    const uint32_t code = 0x140000, counter = 0x140100;
    // Runs for ever: the last branch goes back 28 bytes, seven instructions, to the first. The
    // counter is kept in memory so that the host can watch the rounds go by.
    const uint32_t loop[] = {
        0x39201050,   // li    r9,0x1050      the agent's sysClkTickGet
        0x7d2903a6,   // mtctr r9
        0x4e800421,   // bctrl
        0x3d400014,   // lis   r10,0x14
        0x816a0100,   // lwz   r11,0x100(r10)
        0x396b0001,   // addi  r11,r11,1
        0x916a0100,   // stw   r11,0x100(r10)
        0x4bffffe4,   // b     back to the li
    };
    std::vector<uint32_t> words;
    for (uint32_t w : loop)
        words.push_back(tgtWord(true, w));
    uint32_t zero = 0;
    ASSERT_EQ(zdbMemWrite(counter, &zero, 4, 4), 0u);
    ASSERT_EQ(zdbMemWrite(code, words.data(), (uint32_t)(words.size() * 4), 4), 0u);
    uint32_t id = 0;
    ASSERT_EQ(createTask(code, {}, id), 0u);

    // The slowest single read is what counts. An average would hide one reply that came late.
    auto slowest = std::chrono::steady_clock::duration::zero();
    uint32_t first = 0, last = 0;
    for (int i = 0; i < 40; i++) {
        uint32_t v = 0;
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(zdbMemRead(counter, &v, 4, 4), 0u) << "read " << i;
        slowest = std::max(slowest, std::chrono::steady_clock::now() - t0);
        // The counter was stored by big-endian code, so it is swapped before the comparison.
        v = __builtin_bswap32(v);
        if (i == 0)
            first = v;
        last = v;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Guards the timing check: quick replies would prove nothing if the task had not been running
    // in the meantime.
    EXPECT_GT(last, first) << "the task did not run between the reads";
    // Well below the two seconds of the single try, so slow replies are noticed before they become
    // failed requests.
    EXPECT_LT(slowest, std::chrono::milliseconds(750))
        << "slowest read took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
    uint32_t status = 0;
    ASSERT_EQ(contextOp(ZDB_CTX_STATUS_GET, id, &status), 0u);
    EXPECT_EQ(status, (uint32_t)ZDB_CTX_STATUS_RUNNING);
    EXPECT_EQ(contextOp(ZDB_CTX_KILL, id), 0u);
}

}  // namespace
